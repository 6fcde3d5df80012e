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
// The notched slider's, the turn token's and the path mover's record names, as saves write them,
// and the token's glow property.
inline constexpr char kNotchedSliderStateRecord[] = "NotchedSliderState";
inline constexpr char kTurnTokenStateRecord[] = "TurnTokenState";
inline constexpr char kPathMoverStateRecord[] = "PathMoverState";
inline constexpr char kTurnTokenGlowProperty[] = "_Glow";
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

// The typewriter's parts and the screen anchor: class names as scenes write them, the paper's
// default key and line separator, and the reports (the object's name or the save key follows).
inline constexpr char kSwingArmClass[] = "SwingArm";
inline constexpr char kCarriageFeedClass[] = "CarriageFeed";
inline constexpr char kPlatenRotatorClass[] = "PlatenRotator";
inline constexpr char kPrintedTextDisplayClass[] = "PrintedTextDisplay";
inline constexpr char kSpinnerTextureScrollerClass[] = "SpinnerTextureScroller";
inline constexpr char kWidgetAnchorClass[] = "WidgetAnchor";
inline constexpr char kPrintedTextDefaultKey[] = "TypewriterPaper";
inline constexpr char kPrintedTextLineSeparator[] = "\n";
inline constexpr char kSwingArmBadSpeed[] = "SwingArm: speed is not above 0, each move takes one frame, on ";
inline constexpr char kCarriageBadReturnSpeed[] =
    "CarriageFeed: return speed is not above 0, the return takes one frame, on ";
inline constexpr char kPlatenBadSpeed[] = "PlatenRotator: speed is not above 0, each turn takes one frame, on ";
inline constexpr char kPrintedTextNoPlaten[] = "PrintedTextDisplay: no platen, the text does not rise, on ";
inline constexpr char kPrintedTextNoKey[] = "PrintedTextDisplay: the display key is empty on ";
inline constexpr char kPrintedTextNoFirstLabel[] = "PrintedTextDisplay: no first label on ";
inline constexpr char kPrintedTextNoSecondLabel[] = "PrintedTextDisplay: no second label on ";
inline constexpr char kPrintedTextNullText[] = "PrintedTextDisplay: a saved text is missing, loaded as empty, in ";
inline constexpr char kCarriageBadOffset[] = "CarriageFeed: a saved offset that is not a number, loaded as 0, in ";
inline constexpr char kSpinnerScrollerNoProperty[] = "SpinnerTextureScroller: no texture property on ";
inline constexpr char kSpinnerScrollerNoSpinner[] = "SpinnerTextureScroller: no spinner, idle, on ";
inline constexpr char kSpinnerScrollerNoRenderer[] = "SpinnerTextureScroller: no renderer material, idle, on ";
inline constexpr char kSpinnerScrollerBadRepeat[] =
    "SpinnerTextureScroller: degrees per repeat is not above 0, idle, on ";
inline constexpr char kWidgetAnchorBadSide[] = "WidgetAnchor: side outside 0-8, anchored at the centre, on ";
inline constexpr char kWidgetAnchorNotFinite[] =
    "WidgetAnchor: clip region or offset is not finite, the object stays where it is, on ";
// The eye, the bolt and its target, the cone tint, the value relay and the animation cycle button,
// as scenes and saves write them.
inline constexpr char kEyeClass[] = "Eye";
inline constexpr char kEyeStateRecord[] = "EyeState";
inline constexpr char kProjectileClass[] = "Projectile";
inline constexpr char kPuzzleItemCrossbowTargetClass[] = "PuzzleItemCrossbowTarget";
inline constexpr char kParticleConeTintClass[] = "ParticleConeTint";
inline constexpr char kValueEventRelayClass[] = "ValueEventRelay";
// The relay's method a cutscene cue names to raise it (the cue's argument is the value).
inline constexpr char kValueEventRelayRaise[] = "Raise";
inline constexpr char kAnimationCycleButtonClass[] = "AnimationCycleButton";
// The sliding grid and the track tokens: class and record names as scenes and saves write them, and
// their reports (the object's name or the save key follows).
inline constexpr char kGridCellClass[] = "GridCell";
inline constexpr char kGridBlockClass[] = "GridBlock";
inline constexpr char kGridBlockStateRecord[] = "GridBlockState";
inline constexpr char kTrackNodeClass[] = "TrackNode";
inline constexpr char kNodeTrackSliderClass[] = "NodeTrackSlider";
inline constexpr char kTrackBlockerClass[] = "TrackBlocker";
inline constexpr char kTrackSliderTokenClass[] = "TrackSliderToken";
inline constexpr char kTrackSliderTokenStateRecord[] = "TrackSliderTokenState";
inline constexpr char kGridCellOtherOccupant[] = "GridBlock: a covered cell names another block; cleared: ";
inline constexpr char kGridBlockLeavesGrid[] = "GridBlock: an extent runs off the grid; the cover stops there on ";
inline constexpr char kGridBlockNoAnchor[] = "GridBlock: no anchor cell; the touch is let go and it stays put on ";
inline constexpr char kGridBlockBadRecord[] =
    "GridBlock: a saved position that is not a number; the block stays as it is: ";
inline constexpr char kGridBlockUnknownAnchor[] =
    "GridBlock: the saved anchor cell is not in the scene; the block rests without an anchor: ";
inline constexpr char kTrackTokenShortEdge[] = "TrackSliderToken: its edge is not longer than its radius on ";
inline constexpr char kTrackTokenBadRecord[] =
    "TrackSliderToken: a saved rotation that is not a number or zero; the token stays as it is: ";
inline constexpr char kTrackTokenNoParent[] = "TrackSliderToken: the saved parent is not in the scene; kept on ";
// The gravity turner, snap levers, spring and bell, winch, rotator-linked items and the box spinner:
// class and record names as scenes and saves write them, the zoom ring's two material properties and
// the winch's scrolled texture, and the reports (the object's name follows).
inline constexpr char kPuzzleItemGravityTurnerClass[] = "PuzzleItemGravityTurner";
inline constexpr char kPuzzleItemSnapLeverClass[] = "PuzzleItemSnapLever";
inline constexpr char kPuzzleItemAnimatedSnapLeverClass[] = "PuzzleItemAnimatedSnapLever";
inline constexpr char kPuzzleItemAnimatedSnapLeverStateRecord[] = "PuzzleItemAnimatedSnapLeverState";
inline constexpr char kPuzzleItemSpringRotatorClass[] = "PuzzleItemFreeRotateBetweenPointsWithSpring";
inline constexpr char kPuzzleItemBellClass[] = "PuzzleItemBell";
inline constexpr char kPuzzleItemBoatHandleClass[] = "PuzzleItemBoatHandle";
inline constexpr char kPuzzleItemZoomRingClass[] = "PuzzleItemZoomRing";
inline constexpr char kPuzzleItemSnapRotatorClass[] = "PuzzleItemSnapRotator";
inline constexpr char kPuzzleItemOpeningWatcherClass[] = "PuzzleItemOpeningWatcher";
inline constexpr char kPuzzleItemGatedSegmentSpinnerClass[] = "PuzzleItemGatedSegmentSpinner";
inline constexpr char kPuzzleItemBoxSpinnerSliderClass[] = "PuzzleItemBoxSpinnerSlider";
inline constexpr char kPuzzleItemBoxSpinnerSliderStateRecord[] = "PuzzleItemBoxSpinnerSliderState";
inline constexpr char kZoomRingMaterialProperty[] = "_ZoomAmount";
inline constexpr char kZoomRingScrollProperty[] = "_ZoomScroll";
inline constexpr char kBoatHandleScrollProperty[] = "_MainTex";
inline constexpr char kOpeningWatcherNoRotator[] = "PuzzleItemOpeningWatcher: no rotator; it does nothing, on ";
inline constexpr char kGatedSpinnerNoGate[] = "PuzzleItemGatedSegmentSpinner: no gateRotator; it stays frozen, on ";
inline constexpr char kBoatHandleNoRopeEnd[] = "PuzzleItemBoatHandle: no ropeTop or ropeBottom on ";
inline constexpr char kBoxSpinnerNoSliders[] = "PuzzleItemBoxSpinner: no sliders on ";
inline constexpr char kBoxSpinnerTargetCount[] =
    "PuzzleItemBoxSpinner: sliderTargets and sliders differ in count; the sliders are not watched, on ";
inline constexpr char kBoxSpinnerMissingSlider[] = "PuzzleItemBoxSpinner: a missing slider on ";
inline constexpr char kBoxSliderNoReceiver[] = "PuzzleItemBoxSpinnerSlider: no TouchReceiver on ";
inline constexpr char kBoxSliderNoMarkers[] = "PuzzleItemBoxSpinnerSlider: markerA or markerB is missing on ";
inline constexpr char kBoxSliderBadRecord[] =
    "PuzzleItemBoxSpinnerSlider: a saved value out of range or not a number; clamped or kept, on ";
// The material switch saver, the telemetry and their records, the texture flipbook, the title
// sequence and the Temple relays, as scenes and saves write them, and their fixed texts (the
// object's name or the save key follows a report).
inline constexpr char kSwitchMaterialSaverClass[] = "SwitchMaterialSaver";
inline constexpr char kSwitchMaterialSaverStateRecord[] = "SwitchMaterialSaverState";
inline constexpr char kPlainSaveableClass[] = "PlainSaveable";
inline constexpr char kTelemetryClass[] = "Telemetry";
inline constexpr char kTelemetryStateRecord[] = "TelemetryState";
inline constexpr char kSwitchMaterialSaverBadIndex[] =
    "SwitchMaterialSaver: initialIndex outside materials, the renderer keeps its material, on ";
inline constexpr char kTelemetryCheckpointEvent[] = "Checkpoint";
inline constexpr char kTelemetryLevelEvent[] = "LevelEvent";
inline constexpr char kTelemetryCheckpointKey[] = "checkpoint";
inline constexpr char kTelemetrySecondsKey[] = "seconds";
inline constexpr char kTelemetryHintLevelKey[] = "hintLevel";
inline constexpr char kTelemetryEventKey[] = "event";
inline constexpr char kTextureFlipbookClass[] = "TextureFlipbook";
inline constexpr char kTextureFlipbookDefaultProperty[] = "_MainTex";
inline constexpr char kTextureFlipbookBadGrid[] = "TextureFlipbook: rows or columns below 1, switched off, on ";
inline constexpr char kTitleSequenceClass[] = "TitleSequence";
inline constexpr char kPlainMenuScreenClass[] = "PlainMenuScreen";
inline constexpr char kStartupActivatorClass[] = "StartupActivator";
inline constexpr char kObjectListHolderClass[] = "ObjectListHolder";
inline constexpr char kTitleInformationAddress[] = "https://www.example.com/tarvo/devices";
inline constexpr char kTitleFrontEndNotStarted[] =
    "TitleSequence: the front end's load did not start; the title stays on ";
inline constexpr char kStartupActivatorNoTarget[] = "StartupActivator: no target on ";
inline constexpr char kObjectListHolderEmpty[] = "ObjectListHolder: the list is empty on ";
inline constexpr char kTempleCrossbowFiredEventClass[] = "TempleCrossbowFiredEvent";
inline constexpr char kTempleSliderMovedEventClass[] = "TempleSliderMovedEvent";
inline constexpr char kPuzzleItemCrossbowClass[] = "PuzzleItemCrossbow";
inline constexpr char kTempleCrossbowFiredNoCrossbow[] = "TempleCrossbowFiredEvent: no PuzzleItemCrossbow on ";
inline constexpr char kTempleSliderMovedNoSlider[] = "TempleSliderMovedEvent: no PuzzleItemPathSlider on ";
// The winder and its gauge, the laser lens and lever, the auto-rotating items, the ship wheel and
// the removable key: class and record names as scenes and saves write them, the beam's brightness
// property, and the reports (the object's name follows each).
inline constexpr char kPuzzleItemHandleWinderClass[] = "PuzzleItemHandleWinder";
inline constexpr char kPuzzleItemHandleWinderStateRecord[] = "PuzzleItemHandleWinderState";
inline constexpr char kPuzzleItemHandleWinderGaugeClass[] = "PuzzleItemHandleWinderGauge";
inline constexpr char kPuzzleItemLabLaserLensClass[] = "PuzzleItemLabLaserLens";
inline constexpr char kPuzzleItemLabLaserLensStateRecord[] = "PuzzleItemLabLaserLensState";
inline constexpr char kPuzzleItemLabLeverClass[] = "PuzzleItemLabLever";
inline constexpr char kPuzzleItemLabLeverStateRecord[] = "PuzzleItemLabLeverState";
inline constexpr char kPuzzleItemAutoRotateBetweenPointsClass[] = "PuzzleItemAutoRotateBetweenPoints";
inline constexpr char kPuzzleItemShipWheelHandleClass[] = "PuzzleItemShipWheelHandle";
inline constexpr char kPuzzleItemRemovableTurnKeyClass[] = "PuzzleItemRemovableTurnKey";
inline constexpr char kPuzzleItemPortalShipWheelClass[] = "PuzzleItemPortalShipWheel";
inline constexpr char kLaserBeamBrightnessProperty[] = "_BeamBrightness";
// The rotating items' reports read "<class>: <text> on <object>".
inline constexpr char kWinderNoDrum[] = "no drum; the handle is switched off,";
inline constexpr char kWinderNoWeight[] = "no weight; the handle is switched off,";
inline constexpr char kWinderNoGauge[] = "no gauge; the handle is switched off,";
inline constexpr char kWinderBadStepCount[] = "a stepCount below 1; the handle is switched off,";
inline constexpr char kWinderBadGearRatio[] = "a gearRatio of 0 (or not finite); the handle is switched off,";
inline constexpr char kWinderBadStage[] = "a saved stage outside the stage list, clamped,";
inline constexpr char kGaugeEqualStops[] = "equal (or non-finite) stops; the gauge is switched off,";
inline constexpr char kLaserLensBadTarget[] = "a saved target angle that is not a number, kept as it was,";
inline constexpr char kShipWheelHandleEqualStops[] = "equal (or non-finite) stops; the handle is switched off,";
inline constexpr char kRemovableKeyNoKeyObject[] = "no keyObject";
inline constexpr char kRemovableKeyNoVisibility[] = "no VisibilityController";
// The ship wheel's start-up report: the missing field's name, then the object's.
inline constexpr char kShipWheelMissing[] = "PuzzleItemPortalShipWheel: no ";
// The mesh blender, the planar mirror, the flicker and the small scene helpers: class and record
// names as scenes and saves write them, the mirror's shader and material properties (its shader
// samples the reflection through the projection matrix), the hidden objects' name parts and the
// reports (each is followed by the object's name, or by an index and the name).
inline constexpr char kMeshBlenderClass[] = "MeshBlender";
inline constexpr char kPlanarMirrorClass[] = "PlanarMirror";
inline constexpr char kMaterialLightFlickerClass[] = "MaterialLightFlicker";
inline constexpr char kMaterialSwitcherClass[] = "MaterialSwitcher";
inline constexpr char kMaterialSwitcherStateRecord[] = "MaterialSwitcherState";
inline constexpr char kSmallScreenLightBoostClass[] = "SmallScreenLightBoost";
inline constexpr char kSmallScreenTransformMatchClass[] = "SmallScreenTransformMatch";
inline constexpr char kSmallScreenScalerClass[] = "SmallScreenScaler";
inline constexpr char kSmallScreenScalerBadScale[] =
    "SmallScreenScaler: a scale that is not above 0 keeps the scale, on ";
inline constexpr char kFaceMainCameraClass[] = "FaceMainCamera";
inline constexpr char kMatchCameraCullingMaskClass[] = "MatchCameraCullingMask";
inline constexpr char kMirrorShader[] = "Tarvo/PlanarMirror";
// The reflection is the mirror material's main texture (every shader declares it).
inline constexpr char kMirrorReflectionTextureProperty[] = "_MainTex";
inline constexpr char kMirrorProjectionMatrixProperty[] = "_ProjMatrix";
inline constexpr char kMirrorTextureName[] = "__MirrorReflection";
inline constexpr char kMirrorCameraName[] = "Mirror Refl Camera id";
inline constexpr char kMirrorCameraNameFor[] = " for ";
inline constexpr char kMeshBlenderNullTarget[] = "MeshBlender: morph target ";
inline constexpr char kMeshBlenderNullTargetEnd[] = " is null, nothing is blended, on ";
inline constexpr char kMeshBlenderVertexCount[] = "MeshBlender: the vertex count of morph target ";
inline constexpr char kMeshBlenderVertexCountEnd[] = " differs from the source mesh, nothing is blended, on ";
inline constexpr char kMeshBlenderNoWeights[] = "MeshBlender: no weights, idle, on ";
inline constexpr char kMeshBlenderNoFilter[] = "MeshBlender: no mesh filter or source mesh, idle, on ";
inline constexpr char kMeshBlenderSlotCounts[] =
    "MeshBlender: targetSlots, targets and weights differ in length, the shortest counts, on ";
inline constexpr char kMeshBlenderNoShapes[] = "MeshBlender: no blend shapes, the mesh is left as it is, on ";
inline constexpr char kMeshBlenderBadWeight[] = "MeshBlender: a weight that is not a number counts as 0 on ";
inline constexpr char kMirrorBadTextureSize[] = "PlanarMirror: textureSize outside 1-4096, no reflection, on ";
inline constexpr char kMirrorDegenerate[] =
    "PlanarMirror: a zero scale axis or a degenerate projection, the materials are kept, on ";
inline constexpr char kFlickerNoRenderer[] = "MaterialLightFlicker: no renderer on its own object ";
inline constexpr char kFlickerSkippedObject[] = "MaterialLightFlicker: a renderer object that is missing or has no "
                                                "renderer is skipped, on ";
inline constexpr char kCullingMaskNoCamera[] = "MatchCameraCullingMask: no camera on its object, disabled: ";
inline constexpr char kNoMainCamera[] = "no main camera, skipped: ";
inline constexpr char kSwitcherNoRenderer[] = "MaterialSwitcher: no renderer on ";
inline constexpr char kSwitcherBadRecord[] =
    "MaterialSwitcher: a saved index outside its materials, kept as authored: ";
// The alternating dial combination, the meshed gears, the tilt slider, the view-from-angle item and
// the sliding-pieces board: class names as scenes write them and the reports (the object's name
// follows).
inline constexpr char kPuzzleItemAlternatingComboClass[] = "PuzzleItemAlternatingCombo";
inline constexpr char kPuzzleItemMeshedGearsClass[] = "PuzzleItemMeshedGears";
inline constexpr char kAlternatingComboShortCombination[] =
    "PuzzleItemAlternatingCombo: a combination shorter than its dials never matches, on ";
inline constexpr char kMeshedGearsCount[] = "PuzzleItemMeshedGears: two gears are meshed, the items list holds ";
inline constexpr char kMeshedGearsNoGear[] = "PuzzleItemMeshedGears: no free rotator between stops on the gear ";
inline constexpr char kPuzzleItemTiltSliderClass[] = "PuzzleItemTiltSlider";
inline constexpr char kTiltSliderMissingTrack[] =
    "PuzzleItemTiltSlider: a track end or the target is missing, the item stays off, on ";
inline constexpr char kTiltSliderZeroTrack[] = "PuzzleItemTiltSlider: the track has no length, the item stays off, on ";
inline constexpr char kPuzzleItemViewFromAngleClass[] = "PuzzleItemViewFromAngle";
inline constexpr char kViewFromAngleNoFace[] =
    "PuzzleItemViewFromAngle: no face or view point, the item stays off, on ";
// The written type names of the button maze's and the pattern keypad's records (nested "State"
// classes, written with their outer class's name).
inline constexpr char kPuzzleItemButtonMazeStateRecord[] = "PuzzleItemButtonMaze.State";
inline constexpr char kPuzzleItemPatternKeypadStateRecord[] = "PuzzleItemPatternKeypad.State";
inline constexpr char kPuzzleItemSlidingPiecesClass[] = "PuzzleItemSlidingPieces";
// The sliding-pieces board's cells: their holder under the board and "Cell <column>,<row>".
inline constexpr char kSlidingPiecesCellHolder[] = "Grid Cells";
inline constexpr char kSlidingPiecesCellName[] = "Cell ";
inline constexpr char kSlidingPiecesCellSeparator[] = ",";
inline constexpr char kSlidingPiecesNoGrid[] =
    "PuzzleItemSlidingPieces: no board, far corner or fewer than 2 columns or rows, no grid is built, on ";
inline constexpr char kSlidingPiecesBadTarget[] = "PuzzleItemSlidingPieces: a target outside the grid is left out, on ";
inline constexpr char kSlidingPiecesNoCell[] = "PuzzleItemSlidingPieces: no cell for the piece ";
inline constexpr char kSlidingPiecesNoBackLink[] = "PuzzleItemSlidingPieces: the cell ";
inline constexpr char kSlidingPiecesNoBackLinkTo[] = " is not linked back from its neighbour ";
// The notched and path sliders' items, the crossbow with its trigger and target, the swinging
// target and the scales: class and record names as scenes and saves write them, and their reports
// (each followed by the object's name).
inline constexpr char kPuzzleItemNotchedSliderClass[] = "PuzzleItemNotchedSlider";
inline constexpr char kPuzzleItemNotchedSliderStateRecord[] = "State";
inline constexpr char kNotchedSliderEventArgsClass[] = "NotchedSliderEventArgs";
inline constexpr char kPuzzleItemCrossbowStateRecord[] = "PuzzleItemCrossbowState";
inline constexpr char kPuzzleItemCrossbowTriggerClass[] = "PuzzleItemCrossbowTrigger";
inline constexpr char kSwingingTargetClass[] = "SwingingTarget";
inline constexpr char kSwingingTargetStateRecord[] = "SwingingTargetState";
inline constexpr char kScalesClass[] = "Scales";
inline constexpr char kScalesStateRecord[] = "ScalesState";
inline constexpr char kNotchedItemBadTrack[] =
    "PuzzleItemNotchedSlider: a notch count below 2 or a length of 0 or less, disabled, on ";
inline constexpr char kNotchedItemBadRecord[] =
    "PuzzleItemNotchedSlider: a saved position that is not a number, kept as it is, on ";
inline constexpr char kNotchedItemNoReceiver[] = "PuzzleItemNotchedSlider: no TouchReceiver on ";
inline constexpr char kScalesBadValue[] =
    "Scales: a weight, angle or position that is not a number, kept as it is, on ";
inline constexpr char kSwingingTargetNoAnchor[] = "SwingingTarget: no anchor, disabled, on ";
inline constexpr char kSwingingTargetNoCounterweight[] = "SwingingTarget: no counterweight, it swings alone, on ";
inline constexpr char kSwingingTargetBadHit[] = "SwingingTarget: a hit direction that is not a number, ignored, on ";
inline constexpr char kSwingingTargetBadRecord[] =
    "SwingingTarget: a saved position that is not a number, kept as it is, on ";
inline constexpr char kCrossbowNoBolt[] = "PuzzleItemCrossbow: no bolt, it never fires, on ";
inline constexpr char kCrossbowNoBlendTarget[] = "PuzzleItemCrossbow: no blendTarget, skipped, on ";
inline constexpr char kCrossbowNoFollower[] = "PuzzleItemCrossbow: no follower, skipped, on ";
inline constexpr char kCrossbowNoLinkedItem[] = "PuzzleItemCrossbow: no linkedItem, skipped, on ";
inline constexpr char kCrossbowTriggerNoCrossbow[] = "PuzzleItemCrossbowTrigger: no crossbow, nothing to release, on ";
inline constexpr char kBoltTipClass[] = "BoltTip";
// The chalkboard's record and its report on a saved riddle index it holds no riddle for (followed
// by the object's name).
inline constexpr char kPuzzleItemChalkboardStateRecord[] = "PuzzleItemChalkboardState";
inline constexpr char kChalkboardBadRecord[] =
    "PuzzleItemChalkboard: a saved riddle index past its riddles, taken as the first, on ";
// The door, winder and clock, the compass dial and eye compass, the crank, the flick slider and
// the flint, their records and their reports (each followed by the object's name).
inline constexpr char kPuzzleItemDoorClass[] = "PuzzleItemDoor";
inline constexpr char kPuzzleItemChronometerWinderClass[] = "PuzzleItemChronometerWinder";
inline constexpr char kPuzzleItemChronometerWinderStateRecord[] = "PuzzleItemChronometerWinderState";
inline constexpr char kPuzzleItemClockClass[] = "PuzzleItemClock";
inline constexpr char kPuzzleItemClockStateRecord[] = "PuzzleItemClockState";
inline constexpr char kPuzzleItemCompassDialClass[] = "PuzzleItemCompassDial";
inline constexpr char kPuzzleItemEyeCompassClass[] = "PuzzleItemEyeCompass";
inline constexpr char kPuzzleItemCrankClass[] = "PuzzleItemCrank";
inline constexpr char kPuzzleItemCrankStateRecord[] = "PuzzleItemCrankState";
inline constexpr char kPuzzleItemFlickSliderClass[] = "PuzzleItemFlickSlider";
inline constexpr char kPuzzleItemFlintClass[] = "PuzzleItemFlint";
inline constexpr char kClockBadStartHours[] = "a non-finite startHours, taken as -12,";
inline constexpr char kWinderBadArmedAngle[] = "a non-finite saved armedAngle, armed again where it stands,";
inline constexpr char kCompassDialBadNotches[] =
    "a notchTolerance not below the notch spacing (or no notches), the zones overlap,";
inline constexpr char kCrankBadSpeeds[] = "a fullChargeSpeed not above minChargeSpeed; the crank is switched off,";
inline constexpr char kCrankMissingParts[] = "a missing arc animation, arc renderer, arc light or charge effect is "
                                             "skipped,";
inline constexpr char kEyeCompassNoDial[] = "PuzzleItemEyeCompass: no dial, no input, on ";
inline constexpr char kEyeCompassNoWheels[] = "PuzzleItemEyeCompass: no letterSpinners on ";
inline constexpr char kEyeCompassNoEye[] = "PuzzleItemEyeCompass: no eye on ";
inline constexpr char kEyeCompassNoLetters[] = "PuzzleItemEyeCompass: no letters on ";
inline constexpr char kEyeCompassNoFace[] = "PuzzleItemEyeCompass: no face on ";
inline constexpr char kEyeCompassBadSolution[] =
    "PuzzleItemEyeCompass: a solution that is null or not as long as the letter wheels on ";
inline constexpr char kEyeCompassNullWheel[] = "PuzzleItemEyeCompass: a null letter wheel is skipped on ";
inline constexpr char kEyeCompassBadLetter[] = "PuzzleItemEyeCompass: a letter index past letters, the last taken, on ";
inline constexpr char kFlickSliderNoVisibility[] =
    "PuzzleItemFlickSlider: no requiredVisible, every fast push counts as hidden, on ";
// The pause-animation item, the traced strokes and their board, the light chain, the segment
// combination watcher and the plank: the watcher's text when nothing matches (its output is a
// LabelWidget field), and the reports (each followed by the object's name).
inline constexpr char kSegmentCombinationNoMatch[] = "-";
inline constexpr char kPauseAnimNoState[] = "PuzzleItemPauseAnim: no animation state to drive on ";
inline constexpr char kPauseAnimBadRecord[] = "PuzzleItemPauseAnim: a saved time or speed that is not a number, kept: ";
inline constexpr char kTraceStrokeNoReceiver[] = "PuzzleItemTraceStroke: no TouchReceiver on ";
inline constexpr char kTraceStrokeNoFilter[] = "PuzzleItemTraceStroke: no MeshFilter on ";
inline constexpr char kTraceStrokeNoMesh[] = "PuzzleItemTraceStroke: no mesh on ";
inline constexpr char kTraceSymbolNoButton[] = "PuzzleItemTraceSymbol: no check button on ";
inline constexpr char kTraceSymbolNoSymbol[] = "PuzzleItemTraceSymbol: no symbol set on ";
inline constexpr char kTraceSymbolNoExpected[] = "PuzzleItemTraceSymbol: no expected symbol, solved, on ";
inline constexpr char kTraceSymbolNoStroke[] = "PuzzleItemTraceSymbol: no stroke near the touch on ";
inline constexpr char kSegmentCombinationShort[] =
    "PuzzleItemSegmentCombination: a combination shorter than the dial list never matches, on ";
// The ferrofluid pool, the gyro item, the drawer handle, the lamp and the laser mirror: class names
// as scenes write them, the lamp's pointer marker, the mirror's target layer, and their fixed texts
// (each message is followed by the object's name).
inline constexpr char kPuzzleItemFerroFluidClass[] = "PuzzleItemFerroFluid";
inline constexpr char kPuzzleItemGyroClass[] = "PuzzleItemGyro";
inline constexpr char kPuzzleItemHingedDrawerHandleClass[] = "PuzzleItemHingedDrawerHandle";
inline constexpr char kPuzzleItemLampTurnerClass[] = "PuzzleItemLampTurner";
inline constexpr char kPuzzleItemLaserMirrorClass[] = "PuzzleItemLaserMirror";
inline constexpr char kLampPointerClass[] = "LampPointer";
inline constexpr char kLaserTargetLayer[] = "LaserTarget";
inline constexpr char kFerroFluidNoShapeSets[] = "PuzzleItemFerroFluid: no shape sets, the pool stays flat, on ";
inline constexpr char kFerroFluidNoAtlas[] = "PuzzleItemFerroFluid: a shape set without an atlas stays flat, on ";
inline constexpr char kFerroFluidUnreadableAtlas[] =
    "PuzzleItemFerroFluid: a shape set whose atlas pixels cannot be read stays flat, on ";
inline constexpr char kFerroFluidBadShapeSet[] =
    "PuzzleItemFerroFluid: a shape set index outside shapeSets, clamped, on ";
inline constexpr char kFerroFluidBadPosition[] =
    "PuzzleItemFerroFluid: a magnet position outside 0-16 draws no relief, on ";
inline constexpr char kDrawerMissing[] = "PuzzleItemHingedDrawerHandle: no ";
inline constexpr char kDrawerBadOpening[] =
    "PuzzleItemHingedDrawerHandle: a saved opening that is not a number, the drawer stays, on ";
inline constexpr char kLampMissing[] = "PuzzleItemLampTurner: no ";
inline constexpr char kLampPointerCount[] = "PuzzleItemLampTurner: not exactly one pointer under ";
inline constexpr char kLampHumTwice[] = "PuzzleItemLampTurner: a hum source made twice on ";
inline constexpr char kLampBadTarget[] = "PuzzleItemLampTurner: a target index outside targets, clamped, on ";
inline constexpr char kLampBadHumMode[] = "PuzzleItemLampTurner: a hum mode outside 0-2, clamped, on ";
inline constexpr char kMirrorMissing[] = "PuzzleItemLaserMirror: no ";
inline constexpr char kMirrorBadTarget[] = "PuzzleItemLaserMirror: a target index outside targets, clamped, on ";
inline constexpr char kTurnerNoPivot[] = ": no pivot, the rotation about it is skipped, on ";
inline constexpr char kMissingOn[] = " on ";
// The winders, drum, plates handle, safe dial and lock, small rotating items, wind-up items and
// rotation followers: class and record names as scenes and saves write them, the drum's glow
// properties (its two renderers', and the linked item's materials'), the wind-up done message and
// the texts of the bad scene and save data reports (each followed by the object's name).
inline constexpr char kPuzzleItemRotateBlendMeshClass[] = "PuzzleItemRotateBlendMesh";
inline constexpr char kPuzzleItemRotateMultipleClass[] = "PuzzleItemRotateMultiple";
inline constexpr char kPuzzleItemRotateDrumClass[] = "PuzzleItemRotateDrum";
inline constexpr char kPuzzleItemRotateDrumStateRecord[] = "PuzzleItemRotateDrumState";
inline constexpr char kRotateDrumGlowProperty[] = "_Glow";
inline constexpr char kRotateDrumLinkedGlowProperty[] = "_DrumGlow";
inline constexpr char kPuzzleItemRotateOpposingPlatesClass[] = "PuzzleItemRotateOpposingPlates";
inline constexpr char kPuzzleItemSafeDialClass[] = "PuzzleItemSafeDial";
inline constexpr char kPuzzleItemSafeLockClass[] = "PuzzleItemSafeLock";
inline constexpr char kPuzzleItemSafeHandleClass[] = "PuzzleItemSafeHandle";
inline constexpr char kPuzzleItemSpinToPointClass[] = "PuzzleItemSpinToPoint";
inline constexpr char kPuzzleItemSpringLeverClass[] = "PuzzleItemSpringLever";
inline constexpr char kPuzzleItemWindAnimationClass[] = "PuzzleItemWindAnimation";
inline constexpr char kPuzzleItemWindAnimationStateRecord[] = "PuzzleItemWindAnimationState";
inline constexpr char kPuzzleItemWindMultipleAnimationsClass[] = "PuzzleItemWindMultipleAnimations";
inline constexpr char kPuzzleItemUnscrewClass[] = "PuzzleItemUnscrew";
inline constexpr char kWindAnimationDoneMessage[] = "OnWindAnimationDone";
inline constexpr char kRotationDrivenAnimationClass[] = "RotationDrivenAnimation";
inline constexpr char kRotationDrivenTranslationClass[] = "RotationDrivenTranslation";
inline constexpr char kNotchedRotatorClass[] = "NotchedRotator";
inline constexpr char kOrbitRotatorClass[] = "OrbitRotator";
inline constexpr char kWinderBadMaxAngle[] = "a maxAngle of 0 or not finite; the item is switched off,";
inline constexpr char kWinderNoBlendTarget[] = "no blendTarget; no weight is written";
inline constexpr char kWinderBadBlendIndex[] = "a blendIndex outside the blend target's weights; no weight is written";
inline constexpr char kDrumBadGearRatio[] = "a gearRatio of 0 or not finite; the item is switched off,";
inline constexpr char kDrumNoLinkedItem[] = "no linkedItem; the item is switched off,";
inline constexpr char kDrumBadSavedValue[] = "a saved drumAngle or glow that is not a number, kept as it was";
inline constexpr char kPlatesNoPlate[] = "a missing plateA or plateB; that side drives nothing";
inline constexpr char kSafeDialNoAnimation[] = "a step without an animation; it is skipped";
inline constexpr char kSafeDialBadProgress[] = "a saved progress outside its steps, clamped";
inline constexpr char kSafeLockBadSegments[] =
    "a segmentCount below 1 or a gearRatio not finite; the item is switched off,";
inline constexpr char kSafeHandleNoLock[] = "no lockItem; the handle stays frozen";
inline constexpr char kWindBadTarget[] = "a targetAngle of 0 or not finite; the item is switched off,";
inline constexpr char kWindNoClip[] = "an entry without an animation or a clip; it is skipped";
inline constexpr char kDrivenAnimationBadRate[] =
    "RotationDrivenAnimation: a degreesPerSecond of 0 or not finite; disabled: ";
inline constexpr char kDrivenTranslationBadRange[] =
    "RotationDrivenTranslation: an angleRange of 0 or not finite; disabled: ";
inline constexpr char kNotchedRotatorBadData[] = "NotchedRotator: a notchCount below 1, an axisIndex outside 0-2 or a "
                                                 "speed not finite; disabled: ";
// The riddle tokens and their rings, the switch, the spin lock and the rotate maze: class and
// record names as scenes and saves write them, and the texts their assertions report (each is
// followed by the object's name).
inline constexpr char kRiddleSpinnerClass[] = "RiddleSpinner";
inline constexpr char kRotateSegmentsRatchetClass[] = "RotateSegmentsRatchet";
inline constexpr char kRiddleSpinnersClass[] = "PuzzleItemShipChestRiddleSpinners";
inline constexpr char kPuzzleItemSwitchClass[] = "PuzzleItemSwitch";
inline constexpr char kPuzzleItemSpinLockClass[] = "PuzzleItemSpinLock";
inline constexpr char kPuzzleItemSpinLockStateRecord[] = "State";
inline constexpr char kRotateMazeCornerClass[] = "RotateMazeCorner";
inline constexpr char kRotateMazeTokenClass[] = "RotateMazeToken";
inline constexpr char kPuzzleItemRotateMazeClass[] = "PuzzleItemRotateMaze";
inline constexpr char kPuzzleItemRotateMazeStateRecord[] = "PuzzleItemRotateMazeState";
inline constexpr char kRiddleSpinnerBadSlotCount[] = "a slotCount below 1; the item is switched off,";
inline constexpr char kRiddleSpinnersBadSlotCount[] =
    "PuzzleItemShipChestRiddleSpinners: a slotCount below 1; switched off, on ";
inline constexpr char kRiddleSpinnersSlotOutside[] =
    "PuzzleItemShipChestRiddleSpinners: a token slot outside the slot table counts as taken, on ";
inline constexpr char kSpinLockMissingPart[] =
    "a slider, keyItem or middleObject is missing; the item is switched off,";
inline constexpr char kSpinLockBadRecord[] = "PuzzleItemSpinLock: a saved mode or detent out of range, clamped, on ";
inline constexpr char kRotateMazeNoBoard[] = "PuzzleItemRotateMaze: no board among the children; switched off, on ";
inline constexpr char kRotateMazeNoToken[] =
    "PuzzleItemRotateMaze: no RotateMazeToken among the children; switched off, on ";
inline constexpr char kRotateMazeMissingCorner[] =
    "PuzzleItemRotateMaze: a saved corner name is not among the children; the token stays, on ";
inline constexpr char kRotateMazeBadPosition[] =
    "PuzzleItemRotateMaze: a saved position that is not a number or outside 0-1; kept or clamped, on ";
inline constexpr char kRotateMazeTokenNoSegment[] = "RotateMazeToken: from or to is missing; switched off, on ";
inline constexpr char kRotateMazeTokenShortSegment[] = "RotateMazeToken: a segment whose ends coincide, on ";
inline constexpr char kRotateMazeTokenNoPlane[] =
    "RotateMazeToken: no third corner for the drag plane; world up is used, on ";
inline constexpr char kRotateMazeCornerNotFinite[] = "RotateMazeCorner: a position that is not finite, on ";
// The notched trigger slider and the pull rod: class and record names as scenes and saves write
// them, and the texts their assertions report (each followed by the object's name).
inline constexpr char kPuzzleItemDarianNotchedSliderClass[] = "PuzzleItemDarianNotchedSlider";
inline constexpr char kPuzzleItemDarianNotchedSliderStateRecord[] = "PuzzleItemDarianNotchedSliderState";
inline constexpr char kPuzzleItemMultiSliderClass[] = "PuzzleItemMultiSlider";
inline constexpr char kPuzzleItemMultiSliderStateRecord[] = "State";
inline constexpr char kTriggerSliderBadTrack[] =
    "PuzzleItemDarianNotchedSlider: a notchCount below 2 or a length of 0 or less or not finite; disabled, on ";
inline constexpr char kTriggerSliderBadRecord[] =
    "PuzzleItemDarianNotchedSlider: a saved position that is not finite, kept as it is, on ";
inline constexpr char kMultiSliderBadTrack[] =
    "PuzzleItemMultiSlider: a length of 0 or less or not finite; disabled, on ";
inline constexpr char kMultiSliderNoReceiver[] = "PuzzleItemMultiSlider: no TouchReceiver; it cannot be moved, on ";
inline constexpr char kMultiSliderBadRecord[] =
    "PuzzleItemMultiSlider: a saved position that is not finite or a solvedPosition outside 0-1; kept or clamped, on ";
inline constexpr char kReturnSliderItemClass[] = "ReturnSliderItem";
inline constexpr char kSpringSliderPuzzleItemClass[] = "SpringSliderPuzzleItem";
inline constexpr char kSpringSliderPuzzleItemStateRecord[] = "State";
inline constexpr char kShipSwayClass[] = "ShipSway";
inline constexpr char kShipSwayStateRecord[] = "ShipSwayState";
inline constexpr char kShipSwayBadValue[] =
    "ShipSway: a rate, angle or axis that is not finite; that motion keeps its start pose, on ";
inline constexpr char kShipMarkerClass[] = "ShipMarker";
inline constexpr char kMechanismFlagClass[] = "MechanismFlag";
inline constexpr char kShipFlagClass[] = "ShipFlag";
inline constexpr char kRailSliderClass[] = "RailSlider";
inline constexpr char kShipRailSliderClass[] = "ShipRailSlider";
inline constexpr char kShipRailSliderShortRail[] =
    "ShipRailSlider: the rail is not longer than the slider's radius, on ";
inline constexpr char kPuzzleItemPathChaseClass[] = "PuzzleItemPathChase";
inline constexpr char kPuzzleItemPathChaseStateRecord[] = "PuzzleItemPathChaseState";
inline constexpr char kPathChaseNoCurrentPoint[] = "PuzzleItemPathChase: no currentPoint; switched off, on ";
inline constexpr char kPathChaseNoChaserPoint[] = "PuzzleItemPathChase: no chaserPoint; switched off, on ";
inline constexpr char kPathChaseNoChaser[] = "PuzzleItemPathChase: no chaser; switched off, on ";
inline constexpr char kPathChaseNoGatePoint[] = "PuzzleItemPathChase: no gatePoint; switched off, on ";
inline constexpr char kPathChaseNoMover[] =
    "PuzzleItemPathChase: the pathSlider is not an EndSnappingMover; switched off, on ";
inline constexpr char kPathChaseLostPoint[] =
    "PuzzleItemPathChase: a saved point key that finds no PathPoint; the current point stays, on ";
inline constexpr char kPathChaseBadState[] = "PuzzleItemPathChase: a saved chase state outside 0-2, clamped, on ";
inline constexpr char kPathChaseWalkStuck[] =
    "PuzzleItemPathChase: the walk home came back to a point or found no connection; put home, on ";
inline constexpr char kPathChaseMoveNotIdle[] = "PuzzleItemPathChase: the chaser's move starts while not idle, on ";
inline constexpr char kPathChaseMoveEndNotMoving[] =
    "PuzzleItemPathChase: the chaser's move ends while not moving, on ";
inline constexpr char kPuzzleItemPathTurntableClass[] = "PuzzleItemPathTurntable";
inline constexpr char kPuzzleItemPathJunctionsClass[] = "PuzzleItemPathJunctions";
inline constexpr char kPathTurntableArmMarkerClass[] = "PathTurntableArmMarker";
inline constexpr char kPathTurntableNoToken[] =
    "PuzzleItemPathTurntable: the pathSlider is not a TrackSliderToken; switched off, on ";
inline constexpr char kPathTurntableNoJunction[] = "PuzzleItemPathTurntable: no junction; switched off, on ";
// The track slider on linked segments, its segments, the coupling lever and its notch links:
// class and record names as scenes and saves write them, and their reports (each followed by the
// object's name).
inline constexpr char kSliderTrackSegmentClass[] = "SliderTrackSegment";
inline constexpr char kPuzzleItemTrackSliderClass[] = "PuzzleItemTrackSlider";
inline constexpr char kPuzzleItemTrackSliderStateRecord[] = "State";
inline constexpr char kPuzzleItemCouplingSliderClass[] = "PuzzleItemCouplingSlider";
inline constexpr char kNotchLinkClass[] = "NotchLink";
inline constexpr char kTrackSliderNoSegment[] = "PuzzleItemTrackSlider: no currentSegment, switched off, on ";
inline constexpr char kTrackSliderLostSegment[] =
    "PuzzleItemTrackSlider: a saved segment key that is not a SliderTrackSegment, the current one kept, on ";
inline constexpr char kTrackSliderLostParent[] =
    "PuzzleItemTrackSlider: a saved parent that is not in the scene, the current one kept, on ";
inline constexpr char kTrackSliderBadFrame[] =
    "PuzzleItemTrackSlider: a saved track frame that is not a number, the current one kept, on ";
inline constexpr char kNotchLinkNoCandidate[] =
    "NotchLink: no candidate for the lever's notch, next and previous cleared, on ";
// The wipe-clean surface and its scrape relay: class and record names as scenes and saves write
// them, the material property holding the mask (tools/datagen's surface shader samples it) and the
// reports (each followed by the object's name).
inline constexpr char kPuzzleItemWipeSurfaceClass[] = "PuzzleItemWipeSurface";
inline constexpr char kPuzzleItemScrapeRelayClass[] = "PuzzleItemScrapeRelay";
inline constexpr char kWipeSurfaceMaskProperty[] = "_WipeMask";
inline constexpr char kWipeSurfaceNoMask[] =
    "PuzzleItemWipeSurface: no surface renderer or no mask texture, nothing is wiped, on ";
inline constexpr char kWipeSurfaceUnreadableMask[] =
    "PuzzleItemWipeSurface: the mask texture is not readable, nothing is wiped, on ";
inline constexpr char kWipeSurfaceNoBox[] = "PuzzleItemWipeSurface: no box collider of a size, nothing is wiped, on ";
inline constexpr char kWipeSurfaceBadRecord[] =
    "PuzzleItemWipeSurface: a saved wipedDistance that is negative or not a number, taken as 0, on ";
inline constexpr char kScrapeRelayNoScraper[] = "PuzzleItemScrapeRelay: no scraper to hand touches to, on ";
inline constexpr char kScrapeRelayNoSurface[] = "PuzzleItemScrapeRelay: no wipe surface to hand touches to, on ";
// The typewriter and its keys: class names as scenes write them and the reports (the object's name
// follows).
inline constexpr char kPuzzleItemTypewriterClass[] = "PuzzleItemTypewriter";
inline constexpr char kPuzzleItemTypewriterButtonClass[] = "PuzzleItemTypewriterButton";
inline constexpr char kPuzzleItemTypewriterHammerButtonClass[] = "PuzzleItemTypewriterHammerButton";
inline constexpr char kTypewriterHammerKeyNoHammer[] =
    "PuzzleItemTypewriterHammerButton: no hammer, presses swing nothing, on ";
inline constexpr char kTypewriterNoHammerKey[] = "PuzzleItemTypewriter: no hammerKey on ";
inline constexpr char kTypewriterNoReturnKey[] = "PuzzleItemTypewriter: no returnKey on ";
inline constexpr char kTypewriterNoDaisyWheel[] = "PuzzleItemTypewriter: no daisyWheel on ";
inline constexpr char kTypewriterNoHammer[] = "PuzzleItemTypewriter: no hammer on ";
inline constexpr char kTypewriterNoCarriage[] = "PuzzleItemTypewriter: no carriage on ";
inline constexpr char kTypewriterNoPaperGears[] =
    "PuzzleItemTypewriter: paperGears is empty, the paper counts as never moving, on ";
inline constexpr char kTypewriterNoPaper[] = "PuzzleItemTypewriter: no paper on ";
inline constexpr char kTypewriterNoRelay[] =
    "PuzzleItemTypewriter: no MessageRelay, the machine's answers are dropped, on the part ";
inline constexpr char kTypewriterNullPaperGear[] = "PuzzleItemTypewriter: an empty entry in paperGears on ";
// The last puzzle items and the small scene components.
inline constexpr char kIdleBaseClip[] = "Idle";
inline constexpr char kIdleVariationsNoAnimation[] =
    "IdleAnimationVariations: no Animation on the object or its children, the component is removed: ";
inline constexpr char kIndexLabellerPrefix[] = "Entry ";
inline constexpr char kIndexLabellerNoTargets[] = "IndexLabeller: targets is not set";
inline constexpr char kIndexLabellerNoLabel[] = "IndexLabeller: no LabelWidget in the hierarchy of the target ";
inline constexpr char kSavedAngleNotFinite[] = "a saved angle that is not a number, loaded as the rest pose, on ";
inline constexpr char kRotaryDialDeprecated[] = "PuzzleItemRotaryDial is deprecated, still in use on ";
inline constexpr char kRotaryDialArcOrder[] = "PuzzleItemRotaryDial: blockedArcStart is not below blockedArcEnd on ";
inline constexpr char kRotaryDialGravityNoPivot[] =
    "PuzzleItemRotaryDial: useGravity without a pivotTransform, the dial turns without gravity: ";
inline constexpr char kRotateDialNoSegments[] =
    "PuzzleItemRotateDial: segmentCount outside 1..360, the dial stays still: ";
inline constexpr char kRotateDialSnapping[] = "PuzzleItemRotateDial snapping to segment ";
inline constexpr char kLinkedTrackNodeOneSided[] = "LinkedTrackNode: a one-sided link from ";
inline constexpr char kGravitySliderNoEdge[] = "GravitySlider: nodeA or nodeB is not set, the slider stays still: ";
inline constexpr char kTimerPuzzleTooManyEntries[] =
    "TimerPuzzle: more than two entries, only the first two are saved: ";
inline constexpr char kTimerPuzzleNoDoor[] = "TimerPuzzle: no door, the stage counts without one: ";
inline constexpr char kTimerPuzzleNoStage[] = "TimerPuzzle: no stage named ";
inline constexpr char kTimerPuzzleEntryIndex[] = "TimerPuzzle: SetEntryActive with an index past the entries on ";
inline constexpr char kOverlayLayerName[] = "Grid Layer";
inline constexpr char kOverlayDefaultGridSize[] = "16";
inline constexpr char kOverlayDefaultLayerCount[] = "4";
inline constexpr char kOverlayInvalid[] = "GraphicsTestOverlay: invalid ";
// The driven transforms and the transform saver.
inline constexpr char kTranslationDrivenRotationClass[] = "TranslationDrivenRotation";
inline constexpr char kTranslationDrivenTranslationClass[] = "TranslationDrivenTranslation";
inline constexpr char kTransformSaverClass[] = "TransformSaver";
inline constexpr char kTransformSavedStateRecord[] = "TransformSavedState";
inline constexpr char kDrivenTransformNoDriver[] = "Driven transform: no driver, the part keeps its pose, on ";
inline constexpr char kDrivenTransformBadFactor[] =
    "Driven transform: factor is not finite, the part keeps its pose, on ";
inline constexpr char kDrivenTransformBadAxis[] = "Driven transform: axis is not finite, the part keeps its pose, on ";
inline constexpr char kTransformSaverBadRecord[] =
    "TransformSaver: a saved position or rotation that is not finite (or a zero rotation) is kept out, on ";
// The environment zones' global shader state, skybox and keywords.
inline constexpr char kEnvironmentZoneClass[] = "EnvironmentZone";
inline constexpr char kZoneCubemapA[] = "_ZoneCubeA";
inline constexpr char kZoneCubemapB[] = "_ZoneCubeB";
inline constexpr char kZoneCubemapC[] = "_ZoneCubeC";
inline constexpr char kZoneIntensity[] = "_ZoneIntensity";
inline constexpr char kZoneRotation[] = "_ZoneRotation";
inline constexpr char kZonePublished[] = "_ZonePublished";
inline constexpr char kZoneGammaKeyword[] = "ZONE_GAMMA";
inline constexpr char kZoneLinearKeyword[] = "ZONE_LINEAR";
inline constexpr char kZoneSkyboxShader[] = "Game/Zone Skybox";
inline constexpr char kZoneSkyboxMaterial[] = "Zone Skybox";
inline constexpr char kZoneNoSkyboxShader[] = "EnvironmentZone: no shader \"Game/Zone Skybox\", the zone has no skybox";
inline constexpr char kZoneNoCubemaps[] = "EnvironmentZone: no cubemap, the zone publishes black, on ";
// The full-screen picture.
inline constexpr char kFullScreenImageClass[] = "FullScreenImage";
inline constexpr char kFullScreenImageBusy[] = "FullScreenImage: Show while a picture is showing, refused, on ";
inline constexpr char kFullScreenImageIndex[] = "FullScreenImage: Show with an index past the images, refused, on ";
// The small scene scripts.
inline constexpr char kSetActiveWhenOtherSolvedClass[] = "SetActiveWhenOtherSolved";
inline constexpr char kSetActiveWhenOtherSolvedMissing[] =
    "SetActiveWhenOtherSolved: no otherItem, or no PuzzleItem of its own, nothing follows, on ";
inline constexpr char kShakeEntryClass[] = "ShakeEntry";
inline constexpr char kShakeTriggerClass[] = "ShakeTrigger";
inline constexpr char kShakeTriggerIndex[] = "ShakeTrigger: Shake with an index past the shakes on ";
inline constexpr char kShakeTriggerNotFinite[] =
    "ShakeTrigger: a shake whose magnitude or duration is not finite is ignored, on ";
inline constexpr char kWidgetColourByNameClass[] = "WidgetColourByName";
// In the order of their colours: white, red, green, blue, yellow, cyan, magenta.
inline constexpr const char* kWidgetColourNames[] = {"white", "red", "green", "blue", "yellow", "cyan", "magenta"};
inline constexpr char kWidgetTextSetterClass[] = "WidgetTextSetter";
inline constexpr char kSegmentSelectorClass[] = "SegmentSelector";
inline constexpr char kSegmentSelectorIndex[] = "SegmentSelector: Select with an index past the segments on ";
inline constexpr char kSceneScriptWarningClass[] = "SceneScriptWarning";
inline constexpr char kSceneScriptWarningText[] = "This scene script is obsolete: nothing in the game calls it.";
// The shader utility components.
inline constexpr char kShaderDirectionDriverClass[] = "ShaderDirectionDriver";
inline constexpr char kShaderPlaneDriverClass[] = "ShaderPlaneDriver";
inline constexpr char kShaderTransformDriverClass[] = "ShaderTransformDriver";
inline constexpr char kShaderLodByQualityClass[] = "ShaderLodByQuality";
inline constexpr char kShaderWarmupTargetClass[] = "ShaderWarmupTarget";
inline constexpr char kShaderWarmupClass[] = "ShaderWarmup";
inline constexpr char kShaderPlaneNormal[] = "_PlaneNormal";
inline constexpr char kShaderPlaneDistance[] = "_PlaneDistance";
inline constexpr char kShaderDriverNoRenderer[] = "Shader driver: no Renderer, its materials are not driven, on ";
inline constexpr char kShaderDriverEmptySlot[] = "Shader driver: an empty material slot (or one without a shader) on ";
inline constexpr char kShaderWarmupNoRenderer[] = "ShaderWarmupTarget: no Renderer to warm up on ";
inline constexpr char kShaderWarmupIndex[] = "ShaderWarmupTarget: a material index past the renderer's materials on ";
inline constexpr char kShaderWarmupNoCamera[] =
    "ShaderWarmup: no warmupCamera, or no Renderer on previewObject, nothing is warmed up, on ";
inline constexpr char kShaderWarmupWarming[] = "Shader warm-up: ";
inline constexpr char kShaderWarmupTookBefore[] = "Shader warm-up took ";
inline constexpr char kShaderWarmupTookAfter[] = " ms";
} // namespace Game::Names
