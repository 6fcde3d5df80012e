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
// The Lab's rotors and the letter wheel: class and record names as scenes and saves write them.
inline constexpr char kLabRotorClass[] = "LabRotor";
inline constexpr char kLabRotorStateRecord[] = "LabRotorState";
inline constexpr char kLabRotorSequenceClass[] = "LabRotorSequence";
inline constexpr char kLabRotorSequenceStateRecord[] = "LabRotorSequenceState";
inline constexpr char kLetterWheelClass[] = "LetterWheel";
inline constexpr char kLetterWheelStateRecord[] = "LetterWheelState";

// Path points and sliders, savers, the point slider and the opposing plate: class and record names
// as scenes and saves write them, and their fixed texts (each message is followed by a name).
inline constexpr char kPathPointClass[] = "PathPoint";
inline constexpr char kSlidingPathPointClass[] = "SlidingPathPoint";
inline constexpr char kPathSliderClass[] = "PathSlider";
inline constexpr char kPathSliderStateRecord[] = "PathSliderState";
inline constexpr char kLayerSaverClass[] = "LayerSaver";
inline constexpr char kLayerSaverStateRecord[] = "LayerSaverState";
inline constexpr char kLightSaverClass[] = "LightSaver";
inline constexpr char kLightSaverStateRecord[] = "LightSaverState";
inline constexpr char kPuzzleItemPointSliderClass[] = "PuzzleItemPointSlider";
inline constexpr char kPuzzleItemPointSliderStateRecord[] = "PuzzleItemPointSliderState";
inline constexpr char kSliderPointIndicatorClass[] = "SliderPointIndicator";
inline constexpr char kOpposingPlateClass[] = "OpposingPlate";
inline constexpr char kOpposingPlateStateRecord[] = "OpposingPlateState";
inline constexpr char kLayerSaverDefaultLayer[] = "Default";
inline constexpr char kPathPointOneSided[] = "PathPoint: a connection that the other point does not list back: ";
inline constexpr char kSlidingPointNoDriver[] =
    "SlidingPathPoint: no Driver or EndMarker; its links stay as authored on ";
inline constexpr char kPathSliderNoEdge[] = "PathSlider: no InitialFrom or InitialTo; it stays still on ";
inline constexpr char kPathSliderBadRecord[] =
    "PathSlider: a saved position or target that is not a number; kept as authored: ";
inline constexpr char kPathSliderItemNoSlider[] = "PuzzleItemPathSlider: no pathSlider on ";
inline constexpr char kSlidOverPointNoItem[] = "PuzzleItemPathSliderSlidOverPointEvent: no PuzzleItemPathSlider on ";
inline constexpr char kLayerSaverUnknownLayer[] = "LayerSaver: no layer is named ";
inline constexpr char kMoveToLayerNoSaver[] = "MoveHeirarchyToLayer: no LayerSaver on ";
inline constexpr char kPointSliderNoLength[] = "PuzzleItemPointSlider: a length of 0 or less; it stays home on ";
inline constexpr char kPointSliderBadRecord[] =
    "PuzzleItemPointSlider: a saved position that is not a number; kept as authored: ";
inline constexpr char kOpposingPlateNoSegments[] = "OpposingPlate: Segments below 1, counted as 1, on ";
inline constexpr char kOpposingPlateBadRecord[] = "OpposingPlate: saved solutions out of range; kept as authored: ";
} // namespace Game::Names
