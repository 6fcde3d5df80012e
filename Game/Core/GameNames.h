#pragma once
// The game's fixed names as C strings: save files (prefix + slot number + extension, one default
// file for play outside the slots, named level states in one subfolder per level), the class whose
// saved record a level state applies last, the name of a new slot. The one table is
// RuntimeLiterals.inc, which tools/datagen reads too.
namespace Game::Names
{
#define GRAPH_RUNTIME_LITERAL(id, text, role) inline constexpr char k##id[] = text;
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL

// The rotating puzzle items' class names and the record name, as scenes and saves write them.
inline constexpr char kPuzzleItemRotateClass[] = "PuzzleItemRotate";
inline constexpr char kPuzzleItemRotateStateRecord[] = "PuzzleItemRotateState";
inline constexpr char kPuzzleItemFreeRotateClass[] = "PuzzleItemFreeRotate";
inline constexpr char kPuzzleItemFreeRotateBetweenPointsClass[] = "PuzzleItemFreeRotateBetweenPoints";
inline constexpr char kPuzzleItemFreeRotateToAngleClass[] = "PuzzleItemFreeRotateToAngle";
inline constexpr char kPuzzleItemRotateBetweenPointsClass[] = "PuzzleItemRotateBetweenPoints";
inline constexpr char kPuzzleItemRotateBetweenPointsWithSegmentsClass[] = "PuzzleItemRotateBetweenPointsWithSegments";
inline constexpr char kPuzzleItemRotateSegmentsClass[] = "PuzzleItemRotateSegments";
inline constexpr char kPuzzleItemTurnKeyClass[] = "PuzzleItemTurnKey";
// The gear train's, the item holder's and the followers' class names and record names, as scenes
// and saves write them.
inline constexpr char kDrivenElementClass[] = "DrivenElement";
inline constexpr char kDrivenElementStateRecord[] = "DrivenElementState";
inline constexpr char kGearWheelClass[] = "GearWheel";
inline constexpr char kDrivenSlideClass[] = "DrivenSlide";
inline constexpr char kDrivenSlideStateRecord[] = "DrivenSlideState";
inline constexpr char kDrivenCogClass[] = "DrivenCog";
inline constexpr char kDrivenCogStateRecord[] = "DrivenCogState";
inline constexpr char kItemHolderClass[] = "ItemHolder";
inline constexpr char kItemHolderStateRecord[] = "ItemHolderState";
inline constexpr char kItemHolderEventClass[] = "ItemHolderEvent";
inline constexpr char kDrivenRelativeTransformClass[] = "DrivenRelativeTransform";
inline constexpr char kDrivenRotationClass[] = "DrivenRotation";
inline constexpr char kDrivenRotationScaledClass[] = "DrivenRotationScaled";
inline constexpr char kDrivenRotationClampedClass[] = "DrivenRotationClamped";
inline constexpr char kDrivenRotationDeflectClass[] = "DrivenRotationDeflect";
inline constexpr char kDrivenPositionClass[] = "DrivenPosition";
// The eye, the bolt and its target, the cone tint, the value relay and the animation cycle button,
// as scenes and saves write them.
inline constexpr char kEyeClass[] = "Eye";
inline constexpr char kEyeStateRecord[] = "EyeState";
inline constexpr char kProjectileClass[] = "Projectile";
inline constexpr char kPuzzleItemCrossbowTargetClass[] = "PuzzleItemCrossbowTarget";
inline constexpr char kParticleConeTintClass[] = "ParticleConeTint";
inline constexpr char kValueEventRelayClass[] = "ValueEventRelay";
inline constexpr char kAnimationCycleButtonClass[] = "AnimationCycleButton";
} // namespace Game::Names
