#include "Game/GameAssembly.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/ImageEffects/AmbientOcclusion.h"
#include "Game/Camera/ImageEffects/BloomAndLensFlares.h"
#include "Game/Camera/ImageEffects/BlurEffects.h"
#include "Game/Camera/ImageEffects/ContrastMotionNoise.h"
#include "Game/Camera/ImageEffects/CurvesContrastCrease.h"
#include "Game/Camera/ImageEffects/DepthOfField.h"
#include "Game/Camera/ImageEffects/ImageEffect.h"
#include "Game/Camera/ImageEffects/PostEffect.h"
#include "Game/Camera/ImageEffects/ShaftsTiltFog.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cloud/CloudSave.h"
#include "Game/Core/Cutscene/Curve.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/Data/FlatList.h"
#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Game/Core/DebugMenu.h"
#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Core/Mechanisms/Eye.h"
#include "Game/Core/Mechanisms/ParticleConeTint.h"
#include "Game/Core/Mechanisms/Projectile.h"
#include "Game/Core/Mechanisms/SceneHelpers.h"
#include "Game/Core/SignatureCheck.h"
#include "Game/Core/SignedDownload.h"
#include "Game/Objects/AnimationPlayer.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/ExamineCameraRestore.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/FadeScreenNode.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/GogglesFX.h"
#include "Game/Objects/GogglesVisibility.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/HintManager.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Objects/LightingRampTexture.h"
#include "Game/Objects/PropertyDrivers.h"
#include "Game/Objects/RealTimeBehaviour.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Objects/ViewEffects.h"
#include "Game/Scripts/AchievementReporter.h"
#include "Game/Scripts/AppStoreRating.h"
// The pickups, the animation savers and triggers, the tween base and the motion components.
#include "Game/Objects/AnimationTriggers.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Scripts/AspectPillarbox.h"
#include "Game/Scripts/DepthBlurEffect.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/FadingIndicator.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Lab/LabItemSlots.h"
#include "Game/Scripts/Lab/LabMachinery.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/Nodes/CameraCullingMaskNode.h"
#include "Game/Scripts/Nodes/CompareInventoryItemNode.h"
#include "Game/Scripts/Nodes/CompareSwitchStateNode.h"
#include "Game/Scripts/Nodes/FaceCutsceneNodes.h"
#include "Game/Scripts/Nodes/HudOffNode.h"
#include "Game/Scripts/Nodes/LevelEndNodes.h"
#include "Game/Scripts/Nodes/MechanismNodes.h"
#include "Game/Scripts/Nodes/MoodAndStopNodes.h"
#include "Game/Scripts/Nodes/PlayAnimationNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemNodes.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/Nodes/TextNodes.h"
#include "Game/Scripts/Nodes/TouchInventoryNodes.h"
#include "Game/Scripts/Nodes/VisibilityNode.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemBoxSpinner.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCombo.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbowTarget.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCardReceiver.h"
#include "Game/Scripts/PuzzleItems/TutorialMechanisms.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/Scripts/Scene/GogglesViewSwitch.h"
#include "Game/Scripts/Scene/GraphicsTestOverlay.h"
#include "Game/Scripts/Scene/IdleVariationsAndClock.h"
#include "Game/Scripts/Scene/IndexLabeller.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Game/Scripts/Scene/Portal.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/Scene/VisibilityMessage.h"
#include "Game/Scripts/ScreenTextDisplay.h"
#include "Game/Scripts/Screens/CreditsScreen.h"
#include "Game/Scripts/Screens/LevelEndScreen.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/Scripts/Screens/MainMenu.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/Scripts/Screens/OptionsScreen.h"
#include "Game/Scripts/Screens/PauseMenu.h"
#include "Game/Scripts/Screens/PromoBanner.h"
#include "Game/Scripts/Screens/SelectGameScreen.h"
#include "Game/Scripts/Screens/SelectLevelScreen.h"
#include "Game/Scripts/Screens/SelectSlotScreen.h"
#include "Game/Scripts/SpringPosition.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/DebugLineOverlay.h"
#include "Game/UI/LanguageManager.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/TextLineReader.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Typewriter/CarriageFeed.h"
#include "Game/UI/Typewriter/PlatenRotator.h"
#include "Game/UI/Typewriter/PrintedTextDisplay.h"
#include "Game/UI/Typewriter/SpinnerTextureScroller.h"
#include "Game/UI/Typewriter/SwingArm.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/ButtonColor.h"
#include "Game/UI/Widgets/ButtonKeys.h"
#include "Game/UI/Widgets/ButtonMotion.h"
#include "Game/UI/Widgets/CenterOnChild.h"
#include "Game/UI/Widgets/CheckboxWidget.h"
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/PopupListWidget.h"
#include "Game/UI/Widgets/SavedOption.h"
#include "Game/UI/Widgets/ScrollBarWidget.h"
#include "Game/UI/Widgets/SliderWidget.h"
#include "Game/UI/Widgets/Spin.h"
#include "Game/UI/Widgets/SpringPanel.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/StretchComponent.h"
#include "Game/UI/Widgets/TableLayout.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/TextListWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/TooltipWidget.h"
#include "Game/UI/Widgets/Tweens.h"
#include "Game/UI/Widgets/UrlTexture.h"
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetAnchor.h"
#include "Game/UI/Widgets/WidgetDrawCall.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetEventListener.h"
#include "Game/UI/Widgets/WidgetGeometry.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/UI/Widgets/WidgetRoot.h"
#include "Game/UI/Widgets/WidgetTween.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Game/VisualScripting/Actions/FocusAndFlashNodes.h"
#include "Game/VisualScripting/Actions/GiveAndWaitNodes.h"
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Events/NetworkEvents.h"
#include "Game/VisualScripting/Events/ReceiveSignalEvent.h"
#include "Game/VisualScripting/Nodes/AdditionNodes.h"
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Game/VisualScripting/Nodes/ClampNodes.h"
#include "Game/VisualScripting/Nodes/ComparisonNodes.h"
#include "Game/VisualScripting/Nodes/EngineQueryNodes.h"
#include "Game/VisualScripting/Nodes/EngineServiceNodes.h"
#include "Game/VisualScripting/Nodes/EventSendingNodes.h"
#include "Game/VisualScripting/Nodes/FilterUtilityNodes.h"
#include "Game/VisualScripting/Nodes/FlowNodes.h"
#include "Game/VisualScripting/Nodes/ForceNodes.h"
#include "Game/VisualScripting/Nodes/GameObjectActionNodes.h"
#include "Game/VisualScripting/Nodes/GameObjectNodes.h"
#include "Game/VisualScripting/Nodes/GlobalGetNodes.h"
#include "Game/VisualScripting/Nodes/HashFormNodes.h"
#include "Game/VisualScripting/Nodes/InterpolationNodes.h"
#include "Game/VisualScripting/Nodes/LineCastRendererNodes.h"
#include "Game/VisualScripting/Nodes/ListAccessNodes.h"
#include "Game/VisualScripting/Nodes/ListIterationNodes.h"
#include "Game/VisualScripting/Nodes/ListMembershipNodes.h"
#include "Game/VisualScripting/Nodes/ListModificationNodes.h"
#include "Game/VisualScripting/Nodes/ListReplaceNodes.h"
#include "Game/VisualScripting/Nodes/LoadingNodes.h"
#include "Game/VisualScripting/Nodes/MoveAndLookNodes.h"
#include "Game/VisualScripting/Nodes/OrbitAndRotateNodes.h"
#include "Game/VisualScripting/Nodes/ParticleEmitterNodes.h"
#include "Game/VisualScripting/Nodes/PhysicsGetNodes.h"
#include "Game/VisualScripting/Nodes/PreferenceNodes.h"
#include "Game/VisualScripting/Nodes/QualitySettingsNodes.h"
#include "Game/VisualScripting/Nodes/RandomValueNodes.h"
#include "Game/VisualScripting/Nodes/RaycastNodes.h"
#include "Game/VisualScripting/Nodes/RelativeRectNodes.h"
#include "Game/VisualScripting/Nodes/RenderSettingsNodes.h"
#include "Game/VisualScripting/Nodes/RendererMaterialNodes.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Game/VisualScripting/Nodes/StringMathListWebNodes.h"
#include "Game/VisualScripting/Nodes/TransformGetNodes.h"
#include "Game/VisualScripting/Runtime/AnimatorStateRelay.h"
#include "Game/VisualScripting/Runtime/CustomEvents.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/Interpolator.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"
// The inventory, its icons, strip and prompt, the HUD, the level-end panel and the input set-up.
#include "Game/Objects/InputSetup.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Scripts/AchievementReporter.h"
#include "Game/Scripts/AppStoreRating.h"
// The cutscene kit: actions, cue receivers, triggers, presenters, the camera cut and the impostors.
#include "Game/Camera/CameraCutTrigger.h"
#include "Game/Camera/SnapshotImpostors.h"
#include "Game/Core/Cutscene/CutsceneActions.h"
#include "Game/Core/Cutscene/CutsceneCharacter.h"
#include "Game/Core/Cutscene/CutsceneReceivers.h"
#include "Game/Core/Cutscene/CutsceneSupport.h"
#include "Game/Core/Cutscene/CutsceneTriggers.h"
#include "Game/Core/Mechanisms/PresentationHelpers.h"
#include "Game/UI/Widgets/PanelReveal.h"
#include "Game/UI/Widgets/RealtimeReveal.h"

// The scene effects, animation-event sounds and the fader, the door, relay, flag pair and snapping
// mover with the path slider (least form), the video player and the update dispatcher.
#include "Game/Objects/AnimationEventSounds.h"
#include "Game/Objects/DoorsAndRelays.h"
#include "Game/Objects/MenuBehaviours.h"
#include "Game/Objects/SceneEffects.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/Objects/VideoPlayer.h"
#include "Game/Scripts/PuzzleItems/PathSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPlank.h"
#include "Game/UI/Widgets/DragAndDrop.h"
#include "Game/UI/Widgets/DragObject.h"
#include "Game/UI/Widgets/DragPanelContents.h"
#include "Game/UI/Widgets/DraggableCamera.h"
#include "Game/UI/Widgets/ImageButtonWidget.h"
#include "Game/UI/Widgets/ItemSlotWidget.h"
#include "Game/UI/Widgets/ItemStorageWidget.h"
#include "Game/UI/Widgets/LabelTypewriter.h"
#include "Game/UI/Widgets/SpriteAnimation.h"
#include "Game/UI/Widgets/UpdateDispatcher.h"
#include "Game/UI/Widgets/WidgetCursor.h"
#include "Game/UI/Widgets/WidgetGrid.h"
// The rotating puzzle items: the one-axis base, free rotators, two-stop items, the segment dial
// and the turn key.
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTurnKey.h"
// The gravity turner and snap levers, spring and bell, winch and rotator-linked items.
#include "Game/Scripts/PuzzleItems/PuzzleItemBell.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemBoatHandle.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSnapLever.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemZoomRing.h"
// The notched slider, the token path pieces and the toggle combination.
#include "Game/Camera/NotchedSlider.h"
#include "Game/Core/Mechanisms/ToggleCombination.h"
#include "Game/Core/Mechanisms/TokenPath.h"
// The gear train, the item holder and the followers.
#include "Game/Core/Mechanisms/DrivenCog.h"
#include "Game/Core/Mechanisms/DrivenTransforms.h"
#include "Game/Core/Mechanisms/GearWheel.h"
#include "Game/Core/Mechanisms/ItemHolder.h"
#include "Game/Objects/DrivenElement.h"

// The path slider's puzzle item and relay, the savers and their node, the point slider and the plate.
#include "Game/Scripts/Nodes/MoveHeirarchyToLayerNode.h"
#include "Game/Scripts/Nodes/PuzzleItemPathSliderSlidOverPointEvent.h"
#include "Game/Scripts/PuzzleItems/OpposingPlate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPointSlider.h"
#include "Game/Scripts/Saving/LayerSaver.h"

// The Verlet rope and the touch-dented surface.
#include "Game/Camera/VerletRope.h"
#include "Game/Scripts/Scene/TouchDentMesh.h"

// The Lab's light surge and the letter wheel.
#include "Game/Scripts/Lab/LabLightSurge.h"
#include "Game/Scripts/PuzzleItems/LetterWheel.h"
// The device-class layouts, the language list and localised textures, the effect components, the
// smoothed followers and the screen overlays.
#include "Game/Scripts/Scene/LagPosition.h"
#include "Game/Scripts/Scene/PanWithMouse.h"
#include "Game/Scripts/Scene/ParticlePlayer.h"
#include "Game/Scripts/Scene/PlaneProjectionMaterial.h"
#include "Game/Scripts/Scene/ScreenOverlayEffect.h"
#include "Game/Scripts/Scene/ScreenPresentation.h"
#include "Game/UI/LanguageSelection.h"
#include "Game/UI/LayoutByDevice.h"
#include "Game/UI/LocalizeTexture.h"

// The sliding grid and the track tokens.
#include "Game/Scripts/PuzzleItems/GridBlock.h"
#include "Game/Scripts/PuzzleItems/TrackSliderToken.h"

// The tarot cards and their area, the riddle board, the journal entry and the keypad.
#include "Game/Scripts/PuzzleItems/PuzzleItemChalkboard.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemJournalEntry.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemKeypad.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCard.h"

// The savers and telemetry, the texture flipbook and the Temple relays with the crossbow's least form.
#include "Game/Scripts/Nodes/TempleCrossbowFiredEvent.h"
#include "Game/Scripts/Nodes/TempleSliderMovedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/Scripts/Saving/PlainSaveable.h"
#include "Game/Scripts/Saving/SwitchMaterialSaver.h"
#include "Game/Scripts/Saving/Telemetry.h"
#include "Game/Scripts/Scene/TextureFlipbook.h"
// The title sequence and the screen activation helpers.
#include "Game/Scripts/Screens/StartupActivator.h"
#include "Game/Scripts/Screens/TitleSequence.h"
// The winder and its gauge, the laser lens and lever, the auto-rotating items, the removable key and
// the portal ship wheel.
#include "Game/Scripts/PuzzleItems/PuzzleItemAutoRotateBetweenPoints.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemHandleWinder.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLabLaserLens.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPortalShipWheel.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRemovableTurnKey.h"

// The mesh blender, the planar mirror, the flicker and the small scene helpers.
#include "Game/Scripts/Scene/FaceMainCamera.h"
#include "Game/Scripts/Scene/MatchCameraCullingMask.h"
#include "Game/Scripts/Scene/MaterialLightFlicker.h"
#include "Game/Scripts/Scene/MaterialSwitcher.h"
#include "Game/Scripts/Scene/MeshBlender.h"
#include "Game/Scripts/Scene/PlanarMirror.h"
#include "Game/Scripts/Scene/SmallScreenLightBoost.h"
// The pause-animation item, the traced strokes and their board, the light chain and the segment
// combination watcher.
#include "Game/Scripts/PuzzleItems/GravitySlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLightChain.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPauseAnim.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotaryDial.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSegmentCombination.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwivel.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTouch.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTraceStroke.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTraceSymbol.h"
#include "Game/Scripts/PuzzleItems/TimerPuzzle.h"

// The ferrofluid pool, the gyro item, the drawer handle, the lamp and the laser mirror.
#include "Game/Scripts/PuzzleItems/PuzzleItemFerroFluid.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemGyro.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemHingedDrawerHandle.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"

// The alternating dial combination, the meshed gears, the tilt slider, the view-from-angle item and
// the sliding-pieces board.
#include "Game/Scripts/PuzzleItems/PuzzleItemAlternatingCombo.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemMeshedGears.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlidingPieces.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTiltSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemViewFromAngle.h"

// The wipe-clean surface and its scrape relay.
#include "Game/Scripts/PuzzleItems/PuzzleItemScrapeRelay.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemWipeSurface.h"

// The dial-stop button, the button-raised lid, the button maze and the pattern keypad.
#include "Game/Scripts/PuzzleItems/PuzzleItemButtonMaze.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemDialStopButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLid.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPatternKeypad.h"

// The notched slider item, the crossbow's trigger, the swinging target and the scales; the door,
// winder and clock, the compass dial and eye compass, the crank, the flick slider and the flint.
#include "Game/Scripts/PuzzleItems/PuzzleItemCrank.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemDoor.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemEyeCompass.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFlickSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemNotchedSlider.h"
#include "Game/Scripts/Scene/MechanismFlag.h"
#include "Game/Scripts/Scene/RailSlider.h"
#include "Game/Scripts/Scene/Scales.h"
#include "Game/Scripts/Scene/SwingingTarget.h"
#include "Game/Scripts/Ship/ShipScripts.h"
#include "Game/Scripts/Ship/ShipSway.h"
#include "Game/Scripts/Ship/SpringSliderPuzzleItem.h"

// The winders, the drum, the plates handle, the safe dial and lock, the small rotators, the wind-up
// items and the rotation followers.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateBlendMesh.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateDrum.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateMultiple.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateOpposingPlates.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeDial.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeHandle.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSafeLock.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSpinToPoint.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSpringLever.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemWindAnimation.h"
#include "Game/Scripts/Scene/NotchedRotator.h"
#include "Game/Scripts/Scene/OrbitRotator.h"
#include "Game/Scripts/Scene/RotationDrivenAnimation.h"

// The switch, the spin lock, the riddle tokens and rings and the rotate maze.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateMaze.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemShipChestRiddleSpinners.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSpinLock.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"
#include "Game/Scripts/PuzzleItems/RiddleSpinner.h"
// The typewriter and its keys.
#include "Game/Scripts/PuzzleItems/PuzzleItemTypewriter.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTypewriterButton.h"

// The notched trigger slider and the pull rod.
#include "Game/Scripts/PuzzleItems/PuzzleItemDarianNotchedSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemMultiSlider.h"
#include "Game/Scripts/PuzzleItems/ReturnSliderItem.h"

// The path chase, the path turntable and the junction set.
#include "Game/Scripts/PuzzleItems/PuzzleItemPathChase.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathJunctions.h"

// The track slider on linked segments and the coupling lever with its notch links.
#include "Game/Scripts/PuzzleItems/PuzzleItemCouplingSlider.h"

// The Ship chest's water puzzle: its elements, their groups and the mechanism.
#include "Game/Scripts/Ship/WaterPuzzleMechanism.h"

// The driven transforms and their saver, the environment zones and the full-screen picture.
#include "Game/Scripts/Scene/DrivenTransforms.h"
#include "Game/Scripts/Scene/EnvironmentZone.h"
#include "Game/Scripts/Scene/FullScreenImage.h"
#include "Game/Scripts/Scene/ShaderUtilities.h"
#include "Game/Scripts/Scene/SmallSceneScripts.h"

namespace Game
{
qv::Assembly* RegisterGameAssembly()
{
    qv::Assembly* assembly = qv::GetOrCreateAssembly("TarvoGame.dll");
    if (assembly == nullptr)
        return nullptr;
    for (qv::TypeInfo* type :
         {&LogicNode::s_Type, &EventNode::s_Type, &GraphComponent::s_Type, &GraphRuntime::s_Type,
          &GraphMasterComponent::s_Type, &CustomEventRecord::s_Type, &BroadcastCustomEventComponent::s_Type,
          &ReceiveSignalEvent::s_Type, &GameController::s_Type, &CloudSave::s_Type, &GraphEventHandler::s_Type,
          &LevelLoadEventHandler::s_Type, &GraphStartEvent::s_Type, &GraphLifecycleEvent::s_Type,
          &GameObjectLifecycleEvent::s_Type, &LevelLoadEventArgs::s_Type, &LevelLoadEvent::s_Type, &DelayNode::s_Type})
        qv::RegisterType(assembly, *type);
    // The legacy network's event components, their handlers and args.
    for (qv::TypeInfo* type : {&NetworkClientConnectionEventArgs::s_Type,
                               &NetworkClientConnectionEvent::s_Type,
                               &NetworkClientConnectionEvent::Handler::s_Type,
                               &NetworkFailedConnectionEventArgs::s_Type,
                               &NetworkFailedConnectionEvent::s_Type,
                               &NetworkFailedConnectionEvent::Handler::s_Type,
                               &NetworkInstantiateEventArgs::s_Type,
                               &NetworkInstantiateEvent::s_Type,
                               &NetworkInstantiateEvent::Handler::s_Type,
                               &NetworkMasterServerEventArgs::s_Type,
                               &NetworkMasterServerEvent::s_Type,
                               &NetworkMasterServerEvent::Handler::s_Type,
                               &NetworkSerializationEventArgs::s_Type,
                               &NetworkSerializationEvent::s_Type,
                               &NetworkSerializationEvent::Handler::s_Type,
                               &NetworkServerInitializedEvent::s_Type,
                               &NetworkServerInitializedEvent::Handler::s_Type,
                               &NetworkServerPlayerEventArgs::s_Type,
                               &NetworkServerPlayerEvent::s_Type,
                               &NetworkServerPlayerEvent::Handler::s_Type})
        qv::RegisterType(assembly, *type);
    // Assertions and math, the flat list, touches and the sound pool.
    for (qv::TypeInfo* type :
         {&GameAssertCallback::s_Type, &GameAssertWithContextCallback::s_Type, &GameDebug::s_Type,
          &AnalyticsStub::s_Type, &MathUtil::s_Type, &g_FlatListDef, &TouchInfo::s_Type, &TouchInterface::s_Type,
          &TouchInterface::Callback::s_Type, &TouchInterface::PositionFilter::s_Type,
          &TouchInterface::TouchVeto::s_Type, &ControlManagerIOS::s_Type, &ControlManagerPC::s_Type,
          &TouchReceiver::s_Type, &SoundPool::s_Type})
        qv::RegisterType(assembly, *type);
    // The value tree: its node kinds, settings enums, pair sequence and text entry point.
    for (qv::TypeInfo* type : {&qv::TypeOfTraits<NodeKind>::s_Type, &qv::TypeOfTraits<TextLayout>::s_Type,
                               &qv::TypeOfTraits<ContainerKind>::s_Type, &ValueNode::s_Type, &ArrayNode::s_Type,
                               &ObjectNode::s_Type, &StringNode::s_Type, &NumberNode::s_Type, &BoolNode::s_Type,
                               &NullNode::s_Type, &PendingNode::s_Type, &PairSequence::s_Type, &ValueTree::s_Type})
        qv::RegisterType(assembly, *type);
    // Saving, hints, the eyepiece, the puzzle-item base and its solved event.
    for (qv::TypeInfo* type :
         {&SaveableAttribute::s_Type, &SavedFieldValue::s_Type, &SavedState::s_Type, &SaveableBehaviour::s_Type,
          &SaveKey::s_Type, &HintInfo::s_Type, &HintProvider::s_Type, &HintEntry::s_Type, &HintManager::s_Type,
          &Goggles::s_Type, &PuzzleItemState::s_Type, &PuzzleItem::s_Type, &PuzzleItem::Handler::s_Type,
          &PuzzleItemHintSet::s_Type, &PuzzleItemSolvedEvent::s_Type, &PuzzleItemSolvedEvent::Handler::s_Type})
        qv::RegisterType(assembly, *type);
    // Faces, the inventory, the HUD and the animation saver, portals and the
    // inventory receiver.
    for (qv::TypeInfo* type :
         {&Face::s_Type, &Face::Handler::s_Type, &InventoryItem::s_Type, &InventoryManager::s_Type, &HUD::s_Type,
          &SavedAnimationEntry::s_Type, &AnimationSaver::s_Type, &VisibilityMessage::s_Type, &PortalDestination::s_Type,
          &PortalSurface::s_Type, &PortalCameraAnimator::s_Type, &PuzzleItemReceiveInventory::s_Type,
          &PuzzleItemReceiveInventory::ItemHandler::s_Type})
        qv::RegisterType(assembly, *type);
    // The save manager, its documents and records, the services it calls, and the
    // checkpoint-save and flash nodes.
    for (qv::TypeInfo* type : {&LevelStateDocument::s_Type, &SaveManager::s_Type, &SaveManager::Handler::s_Type,
                               &GameOptions::s_Type, &SlotRecord::s_Type, &GameProgress::s_Type, &LevelLoader::s_Type,
                               &ScreenFader::s_Type, &ScreenFader::Callback::s_Type, &SaveProgressNode::s_Type,
                               &SaveProgressAndCheckpointNode::s_Type, &ScreenFlashNode::s_Type})
        qv::RegisterType(assembly, *type);
    // The level list's record and the start-up switch.
    for (qv::TypeInfo* type : {&LevelEntry::s_Type, &GameStartup::s_Type})
        qv::RegisterType(assembly, *type);
    // The slider, the push buttons, the compound item, the ambient clip player and the small
    // components and helpers.
    for (qv::TypeInfo* type :
         {&PuzzleItemSliderState::s_Type, &PuzzleItemSlider::s_Type, &PuzzleItemButton::s_Type,
          &PuzzleItemButtonLevered::s_Type, &PuzzleItemButtonLevered::Callback::s_Type, &PuzzleItemCombo::s_Type,
          &RandomClipPlayerState::s_Type, &RandomClipPlayer::s_Type, &GameLoadedEvent::s_Type,
          &GameLoadedEvent::Handler::s_Type, &MaterialToggleButton::s_Type, &CooldownNode::s_Type,
          &CooldownNode::Handler::s_Type, &TextureScroller::s_Type, &SimpleImageEffect::s_Type, &GameUtil::s_Type})
        qv::RegisterType(assembly, *type);
    // The scene and UI tools, the widget math, the line overlay, localised text and the language
    // choice, the developer menu and the pillarbox camera.
    for (qv::TypeInfo* type :
         {&SceneUtil::s_Type, &WidgetMath::s_Type, &DebugLineOverlay::s_Type, &TextLineReader::s_Type,
          &TextManager::s_Type, &LanguageManager::s_Type, &LanguageManager::Handler::s_Type,
          &qv::TypeOfTraits<DebugMenuAction>::s_Type, &DebugMenuEntry::s_Type, &DebugMenuItem::s_Type,
          &DebugMenuItem::Callback::s_Type, &DebugMenuPage::s_Type, &DebugMenu::s_Type, &AspectPillarbox::s_Type})
        qv::RegisterType(assembly, *type);
    // The signed download service and the device and quality profiles.
    for (qv::TypeInfo* type : {&SignatureKey::s_Type, &SignatureCheck::s_Type, &SignedDownload::s_Type,
                               &SignedDownload::Callback::s_Type, &DeviceQualitySettings::s_Type,
                               &DeviceProfile::s_Type, &DeviceProfileDatabase::s_Type, &DeviceSettings::s_Type})
        qv::RegisterType(assembly, *type);
    // The camera limits and their state records, the camera controller, the pause manager and the
    // depth-of-field effect (least form).
    for (qv::TypeInfo* type :
         {&CameraLimitsState::s_Type, &CameraLimits::s_Type, &CameraLimitsFixedState::s_Type,
          &CameraLimitsFixed::s_Type, &CameraLimitsOutwardPitchState::s_Type, &CameraLimitsOutwardPitch::s_Type,
          &CameraLimitsOutwardPitchAndYawState::s_Type, &CameraLimitsOutwardPitchAndYaw::s_Type,
          &CameraLimitsPitchState::s_Type, &CameraLimitsPitch::s_Type, &CameraLimitsRadialState::s_Type,
          &CameraLimitsRadial::s_Type, &CameraController::FocusDoneHandler::s_Type,
          &CameraController::CutsceneDoneHandler::s_Type, &CameraController::PinchHandler::s_Type,
          &CameraController::DoubleTapHandler::s_Type, &CameraController::s_Type, &PauseManager::s_Type,
          &DepthBlurEffect::s_Type})
        qv::RegisterType(assembly, *type);
    // The widget base, its geometry, the draw calls, the panels, their group alpha and the spring.
    for (qv::TypeInfo* type :
         {&qv::TypeOfTraits<WidgetPivot>::s_Type, &WidgetGeometry::s_Type, &Widget::s_Type, &WidgetDrawCall::s_Type,
          &WidgetPanel::s_Type, &WidgetPanel::ChangeHandler::s_Type, &PanelGroupAlpha::s_Type, &SpringPosition::s_Type})
        qv::RegisterType(assembly, *type);
    // Sprite atlases, the sprite widgets and the texture widget.
    for (qv::TypeInfo* type :
         {&qv::TypeOfTraits<AtlasUnits>::s_Type, &AtlasSprite::s_Type, &WidgetAtlas::s_Type,
          &qv::TypeOfTraits<SpriteType>::s_Type, &qv::TypeOfTraits<FillDirection>::s_Type, &SpriteWidget::s_Type,
          &SlicedSpriteWidget::s_Type, &TiledSpriteWidget::s_Type, &TextureWidget::s_Type})
        qv::RegisterType(assembly, *type);
    // Bitmap fonts, widget fonts, labels and their localize component.
    for (qv::TypeInfo* type : {&BitmapGlyph::s_Type, &BitmapFont::s_Type, &BitmapSymbol::s_Type, &WidgetFont::s_Type,
                               &LabelWidget::s_Type, &TextInputWidget::s_Type, &LocalizeComponent::s_Type})
        qv::RegisterType(assembly, *type);
    // The text field's delegates, its saved form and the validator; the event listener's other
    // slots and the event relay.
    for (qv::TypeInfo* type :
         {&TextInputWidget::SubmitCallback::s_Type, &TextInputWidget::CharFilter::s_Type, &SavedTextInputWidget::s_Type,
          &InputValidator::s_Type, &WidgetEventListener::NoArgCallback::s_Type,
          &WidgetEventListener::AmountCallback::s_Type, &WidgetEventListener::DroppedCallback::s_Type,
          &WidgetEventListener::TextCallback::s_Type, &WidgetEventListener::KeyCallback::s_Type,
          &ForwardEvents::s_Type})
        qv::RegisterType(assembly, *type);
    // The UI event camera, its pointers and highlight counts.
    for (qv::TypeInfo* type : {&qv::TypeOfTraits<ClickMode>::s_Type, &Pointer::s_Type, &HighlightEntry::s_Type,
                               &CustomInputHandler::s_Type, &WidgetEventCamera::s_Type})
        qv::RegisterType(assembly, *type);
    // The loading screen, its images and the boot scene's first load; the music manager.
    for (qv::TypeInfo* type : {&LoadingScreenImage::s_Type, &LoadingScreenCallback::s_Type, &LoadingScreen::s_Type,
                               &LoadLevelOnStart::s_Type, &MusicTrack::s_Type, &MusicManager::s_Type})
        qv::RegisterType(assembly, *type);
    // The cutscene library: the timeline, its typed values and attributes, curve paths and following.
    for (qv::TypeInfo* type :
         {&CutsceneValue::s_Type, &CutsceneTrackParameter::s_Type, &CutsceneTrack::s_Type, &CutsceneCue::s_Type,
          &CutsceneAction::s_Type, &CutsceneEvent::s_Type, &CutsceneChannelAttribute::s_Type,
          &CutsceneDisplayNameAttribute::s_Type, &CutsceneFieldAttribute::s_Type, &CutsceneCallQueue::s_Type,
          &Cutscene::s_Type, &CurvePoint::s_Type, &Curve::s_Type, &Target::s_Type, &FollowCurve::s_Type})
        qv::RegisterType(assembly, *type);
    // The message box, the options screen, the locked-touch event and the level-end nodes.
    for (qv::TypeInfo* type : {&MessageBox::s_Type, &MessageBox::DismissedCallback::s_Type, &OptionsScreen::s_Type,
                               &LockedTouchEvent::s_Type, &LockedTouchEvent::Handler::s_Type,
                               &LevelCompleteNode::s_Type, &LevelCompleteDemoNode::s_Type})
        qv::RegisterType(assembly, *type);
    // Faces and their views, hint sources and the saved records of both, the text line,
    // real-time behaviours, the animation player, the examine camera restorer and the frame-rate
    // display; the inventory's examine events and icon renderer.
    for (qv::TypeInfo* type :
         {&FaceView::s_Type, &FaceState::s_Type, &HintManagerState::s_Type, &HintSourceState::s_Type,
          &HintSource::s_Type, &ScreenTextDisplay::s_Type, &RealTimeBehaviour::s_Type,
          &qv::TypeOfTraits<PlayDirection>::s_Type, &qv::TypeOfTraits<InactiveTargetRule>::s_Type,
          &qv::TypeOfTraits<DeactivateRule>::s_Type, &AnimationPlayer::s_Type,
          &AnimationPlayer::FinishedHandler::s_Type, &InventoryItemRenderer::s_Type, &InventoryEventArgs::s_Type,
          &InventoryManager::ExamineHandler::s_Type, &ExamineCameraRestore::s_Type, &FrameRateDisplay::s_Type})
        qv::RegisterType(assembly, *type);
    // The fader's node, the eyepiece's event arguments, the eyepiece-driven components and the HUD's
    // callback.
    for (qv::TypeInfo* type :
         {&FadeScreenNode::s_Type, &FadeScreenNode::Handler::s_Type, &GogglesEventArgs::s_Type,
          &Goggles::Handler::s_Type, &GogglesVisibility::s_Type, &GogglesVisibilityLights::s_Type,
          &GogglesVisibilityUI::s_Type, &GogglesFX::s_Type, &GogglesNullSymbol::s_Type, &HUD::Callback::s_Type})
        qv::RegisterType(assembly, *type);
    // The pause menu, the level-end screen, the achievement reporter, the store rating, the front
    // end's main menu and its slot, level and credits screens.
    for (qv::TypeInfo* type :
         {&PauseMenu::s_Type, &LevelEndScreen::s_Type, &AchievementReportResult::s_Type, &AchievementReporter::s_Type,
          &AppStoreRating::s_Type, &CenterOnChild::s_Type, &LevelListEntry::s_Type, &SelectLevelScreen::s_Type,
          &SelectSlotScreen::s_Type, &SelectGameScreen::s_Type, &SlotNameScreen::s_Type, &CreditsScreen::s_Type,
          &PromoBanner::s_Type, &UrlTexture::s_Type, &MainMenu::s_Type})
        qv::RegisterType(assembly, *type);
    // The game controller's handlers and blocker, the level-end screen and panel, the eyepiece with
    // its records, effect and symbol, the visibility controller and the
    // developer menu's spinner and text entries.
    for (qv::TypeInfo* type :
         {&GameController::Handler::s_Type, &RaycastBlocker::s_Type, &FaceChangedHandler::s_Type,
          &CutsceneFinishedHandler::s_Type, &LevelEndPanel::s_Type, &GogglesSymbol::s_Type, &GogglesState::s_Type,
          &Goggles::EventHandler::s_Type, &Goggles::CompletionCallback::s_Type, &VisibilityControllerState::s_Type,
          &VisibilityController::s_Type, &DebugMenuIntItem::s_Type, &DebugMenuIntItem::Callback::s_Type,
          &DebugMenuTextItem::s_Type, &DebugMenuTextItem::Callback::s_Type, &DebugMenuPage::Handler::s_Type})
        qv::RegisterType(assembly, *type);
#define GAME_REGISTER_CLASS_(Name) qv::RegisterType(assembly, Name::s_Type);
#define GAME_REGISTER_NODE_WITH_HANDLER_(Name) GAME_REGISTER_CLASS_(Name) GAME_REGISTER_CLASS_(Name::Handler)
    GAME_EVENT_SENDING_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_AUDIO_SOURCE_NODE_CLASSES(GAME_REGISTER_CLASS_)
#define GAME_REGISTER_HANDLER_(Name) GAME_REGISTER_CLASS_(Name::Handler)
    GAME_AUDIO_SOURCE_NODE_HANDLERS(GAME_REGISTER_HANDLER_)
#undef GAME_REGISTER_HANDLER_
    GAME_ANIMATION_PLAYBACK_NODE_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_PLAY_ANIMATION_NODE_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_TOUCH_INVENTORY_NODE_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_GAME_OBJECT_ACTION_NODE_WITH_HANDLER_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_ENGINE_SERVICE_NODE_WITH_HANDLER_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_FOCUS_AND_FLASH_NODE_WITH_HANDLER_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_GIVE_AND_WAIT_NODE_WITH_HANDLER_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_VISIBILITY_NODE_WITH_HANDLER_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_FACE_CUTSCENE_NODE_WITH_HANDLER_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_COMPARE_INVENTORY_ITEM_NODE_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_MOVE_AND_LOOK_NODE_WITH_HANDLER_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_LOADING_NODE_WITH_HANDLER_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
    GAME_STRING_MATH_LIST_WEB_NODE_WITH_HANDLER_CLASSES(GAME_REGISTER_NODE_WITH_HANDLER_)
#undef GAME_REGISTER_NODE_WITH_HANDLER_
    GAME_COMPARISON_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_FLOW_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_SETTER_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_GAME_OBJECT_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_GAME_OBJECT_ACTION_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_ENGINE_SERVICE_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_PARTICLE_EMITTER_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_PREFERENCE_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_RANDOM_VALUE_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_MOVE_AND_LOOK_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_ORBIT_AND_ROTATE_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_RAYCAST_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_HASH_FORM_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_LINE_CAST_RENDERER_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_RENDERER_MATERIAL_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_FILTER_UTILITY_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_GLOBAL_GET_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_TRANSFORM_GET_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_ENGINE_QUERY_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_PHYSICS_GET_NODE_CLASSES(GAME_REGISTER_CLASS_)
#define GAME_REGISTER_SETTING_ROW_(Name, ...) GAME_REGISTER_CLASS_(Name)
#define GAME_REGISTER_SETTING_PAIR_(Getter, Setter, ...) GAME_REGISTER_CLASS_(Getter) GAME_REGISTER_CLASS_(Setter)
    GAME_QUALITY_GETTER_ROWS(GAME_REGISTER_SETTING_ROW_)
    GAME_QUALITY_SETTER_ROWS(GAME_REGISTER_SETTING_ROW_)
    GAME_QUALITY_SETTINGS_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_RENDER_SETTING_ROWS(GAME_REGISTER_SETTING_PAIR_)
#undef GAME_REGISTER_SETTING_PAIR_
#undef GAME_REGISTER_SETTING_ROW_
    GAME_REGISTER_CLASS_(Interpolator)
    GAME_REGISTER_CLASS_(InterpolationNode)
#define GAME_REGISTER_INTERPOLATION_ROW_(Name, ...) GAME_REGISTER_CLASS_(Name)
    GAME_INTERPOLATION_NODE_ROWS(GAME_REGISTER_INTERPOLATION_ROW_)
#undef GAME_REGISTER_INTERPOLATION_ROW_
#define GAME_REGISTER_LIST_ROW_(Name, ...) GAME_REGISTER_CLASS_(Name)
    GAME_LIST_ACCESS_KINDS(GAME_REGISTER_LIST_ROW_)
    GAME_LIST_MEMBERSHIP_KINDS(GAME_REGISTER_LIST_ROW_)
    GAME_MODIFY_LIST_KINDS(GAME_REGISTER_LIST_ROW_)
    GAME_MODIFY_LIST_BY_INDEX_KINDS(GAME_REGISTER_LIST_ROW_)
    GAME_REPLACE_AT_INDEX_KINDS(GAME_REGISTER_LIST_ROW_)
    GAME_REPLACE_IN_LIST_KINDS(GAME_REGISTER_LIST_ROW_)
    GAME_FOR_EACH_IN_LIST_KINDS(GAME_REGISTER_LIST_ROW_)
    GAME_FOR_EACH_IN_LIST_AUTO_KINDS(GAME_REGISTER_LIST_ROW_)
    GAME_LIST_SIZE_KINDS(GAME_REGISTER_LIST_ROW_)
#undef GAME_REGISTER_LIST_ROW_
    GAME_LOADING_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_STRING_MATH_LIST_WEB_NODE_CLASSES(GAME_REGISTER_CLASS_)
    qv::RegisterType(assembly, qv::TypeOfTraits<TrimType>::s_Type);
#define GAME_REGISTER_LOAD_ASSET_ROW_(Name, ...) GAME_REGISTER_CLASS_(Name)
    GAME_LOAD_ASSET_NODES(GAME_REGISTER_LOAD_ASSET_ROW_)
#undef GAME_REGISTER_LOAD_ASSET_ROW_
    GAME_ADDITION_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_CLAMP_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_RELATIVE_RECT_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_FORCE_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_FOCUS_AND_FLASH_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_GIVE_AND_WAIT_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_NODE_METADATA_CLASSES(GAME_REGISTER_CLASS_)
    GAME_FACE_CUTSCENE_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_PUZZLE_ITEM_NODE_CLASSES(GAME_REGISTER_CLASS_)
    GAME_REGISTER_CLASS_(SetCameraCullingMaskNode)
#undef GAME_REGISTER_CLASS_
    // The inventory's records, events, icon renderer and strip, the HUD's flash and button relay,
    // the item prompt, the level-end panel and the input set-up.
    for (qv::TypeInfo* type : {&SavedItemState::s_Type, &SavedInventory::s_Type, &InventoryViewerEntry::s_Type,
                               &InventorySlot::s_Type, &InventoryViewer::s_Type, &HUDFlash::s_Type, &HUDButton::s_Type,
                               &ItemPrompt::Callback::s_Type, &ItemPrompt::s_Type, &InputSetup::s_Type})
        qv::RegisterType(assembly, *type);
    // The inventory pickups and the dropped-on-receiver event, the animation saver's record, the
    // animation-event triggers and clip-time keeper, the tween base, the spin and spring motion
    // components and the draggable panel (least form).
    for (qv::TypeInfo* type : {&InventoryItemPickup::s_Type,
                               &InventoryItemPickup::Handler::s_Type,
                               &InventoryItemRepeatPickup::s_Type,
                               &InventoryCollectionPickup::s_Type,
                               &InventoryCollectionPickup::Handler::s_Type,
                               &InventoryDroppedEventArgs::s_Type,
                               &InventoryDroppedOnReceiverEvent::s_Type,
                               &InventoryDroppedOnReceiverEvent::ItemDroppedHandler::s_Type,
                               &InventoryDroppedOnReceiverEvent::ItemDroppedInactiveHandler::s_Type,
                               &SavedAnimations::s_Type,
                               &AnimationTriggerEntry::s_Type,
                               &AnimEventTriggerAnim::s_Type,
                               &AnimationTimeKeeper::s_Type,
                               &qv::TypeOfTraits<TweenMethod>::s_Type,
                               &qv::TypeOfTraits<TweenStyle>::s_Type,
                               &WidgetTween::s_Type,
                               &WidgetTween::FinishedCallback::s_Type,
                               &Spin::s_Type,
                               &SpinWithMouse::s_Type,
                               &SpringPanel::s_Type,
                               &SpringPanel::FinishedCallback::s_Type,
                               &SpringPosition::FinishedCallback::s_Type,
                               &DraggablePanelWidget::s_Type})
        qv::RegisterType(assembly, *type);
    // The text, mood and animation-stop nodes, the swap-box and tarot-card relays and their least
    // sources, the fading indicator and the Lab components the graphs call.
    for (qv::TypeInfo* type : {&ShowTextNode::s_Type,
                               &ShowTextNode::Handler::s_Type,
                               &ShowTextLinesNode::s_Type,
                               &SwitchAmbientMoodNode::s_Type,
                               &StopAndFadeInAmbientNode::s_Type,
                               &StopSavedAnimationNode::s_Type,
                               &StopSavedAnimationNode::Handler::s_Type,
                               &SwapBoxesEvent::s_Type,
                               &SwapBoxesEvent::Handler::s_Type,
                               &TarotCardPlacedEvent::s_Type,
                               &TarotCardPlacedEvent::Handler::s_Type,
                               &PuzzleItemBoxSpinner::s_Type,
                               &PuzzleItemTarotCardReceiver::s_Type,
                               &FadingIndicator::s_Type,
                               &LabRotor::s_Type,
                               &LabRotorSequenceState::s_Type,
                               &LabRotorSequence::s_Type,
                               &LabRotorSequence::Handler::s_Type,
                               &LabCog::s_Type,
                               &LabCogTrain::s_Type,
                               &LabCurveFlash::s_Type,
                               &LabMaterialFloatSwitchState::s_Type,
                               &LabMaterialFloatSwitch::s_Type,
                               &LabColourGrid::s_Type,
                               &LabCorruptionEffectState::s_Type,
                               &LabCorruptionEffect::s_Type,
                               &LabItemSlots::s_Type})
        qv::RegisterType(assembly, *type);
    // The Lab's rotor record, light surge, grid links, scale feed and rotary animation; the letter wheel.
    for (qv::TypeInfo* type :
         {&LabRotorState::s_Type, &LabLightSurge::s_Type, &LabColourGridLink::s_Type, &LabScaleToMaterial::s_Type,
          &LabRotaryAnimation::s_Type, &LetterWheelState::s_Type, &LetterWheel::s_Type})
        qv::RegisterType(assembly, *type);
    // The goggles view switch, the HUD-off node and the tutorial's spinner, code lock and switch
    // targets.
    for (qv::TypeInfo* type :
         {&GogglesViewSwitch::s_Type, &HudOffNode::s_Type, &SoundLayerItem::s_Type, &SymbolCodePuzzle::s_Type,
          &SymbolCodePuzzle::WrongCodeHandler::s_Type, &SymbolCodePuzzle::CheckedWhileInactiveHandler::s_Type,
          &SwitchTarget::s_Type, &SwitchTargetVisibility::s_Type})
        qv::RegisterType(assembly, *type);
    // The widget controls (tooltip, viewport camera, slider, colour ramp, volume slider, scroll bar,
    // table, text list, stretch, saved option) and the least forms they use: the event listener,
    // the root, the popup list and the checkbox.
    for (qv::TypeInfo* type : {&WidgetEventListener::s_Type,
                               &WidgetEventListener::FlagCallback::s_Type,
                               &WidgetEventListener::DeltaCallback::s_Type,
                               &WidgetRoot::s_Type,
                               &PopupSelectionHandler::s_Type,
                               &PopupListWidget::s_Type,
                               &CheckboxStateChanged::s_Type,
                               &CheckboxWidget::s_Type,
                               &SliderValueChanged::s_Type,
                               &SliderWidget::s_Type,
                               &SliderColorRamp::s_Type,
                               &SoundVolumeSlider::s_Type,
                               &ScrollBarWidget::OnScrollBarChange::s_Type,
                               &ScrollBarWidget::OnDragFinished::s_Type,
                               &ScrollBarWidget::s_Type,
                               &TableLayout::OnReposition::s_Type,
                               &TableLayout::s_Type,
                               &TextListWidget::Paragraph::s_Type,
                               &TextListWidget::s_Type,
                               &StretchComponent::s_Type,
                               &SavedOption::s_Type,
                               &TooltipWidget::s_Type,
                               &ViewportCamera::s_Type})
        qv::RegisterType(assembly, *type);
    // The material and widget property drivers, the portal view follower, the progressive blur
    // capture and the ripple surface.
    for (qv::TypeInfo* type :
         {&qv::TypeOfTraits<PropertyKind>::s_Type, &MaterialPropertyDriver::s_Type, &MaterialSlotPropertyDriver::s_Type,
          &SharedMaterialPropertyDriver::s_Type, &WidgetAlphaDriver::s_Type, &WidgetColourDriver::s_Type,
          &WidgetGroupColourDriver::s_Type, &PortalPair::s_Type, &PortalViewFollower::s_Type,
          &ProgressiveBlurCapture::s_Type, &RippleSurface::s_Type})
        qv::RegisterType(assembly, *type);
    // The cutscene kit: actions, cue receivers and triggers, the presenters, the camera cut through
    // black and the snapshot impostors with their saved records.
    for (qv::TypeInfo* type : {&CutsceneMaterialCache::s_Type,
                               &AudioProperties::s_Type,
                               &ParticleProperties::s_Type,
                               &PlayAnimation::s_Type,
                               &Rotator::s_Type,
                               &ScreenFade::s_Type,
                               &SetMaterialColor::s_Type,
                               &SetMaterialFloat::s_Type,
                               &SetMaterialVector::s_Type,
                               &SetPosition::s_Type,
                               &SetRotation::s_Type,
                               &AddTorque::s_Type,
                               &AddVelocity::s_Type,
                               &DestroyObject::s_Type,
                               &LoadLevel::s_Type,
                               &SetComponentEnabledState::s_Type,
                               &SetMaterialTexture::s_Type,
                               &SetObjectActiveState::s_Type,
                               &SetTorque::s_Type,
                               &SetVelocity::s_Type,
                               &SpawnObject::s_Type,
                               &PlayOnStart::s_Type,
                               &TriggerCutscene::s_Type,
                               &TriggerCutsceneContinuous::s_Type,
                               &OverlayFlashEffect::s_Type,
                               &ScreenFadeRelay::s_Type,
                               &Subtitles::s_Type,
                               &PlaySavedAnimation::s_Type,
                               &CameraCutTrigger::s_Type,
                               &CameraCutEventArgs::s_Type,
                               &CameraCutTrigger::CutEventHandler::s_Type,
                               &AngleImpostorState::s_Type,
                               &DistanceImpostorState::s_Type,
                               &ImpostorView::s_Type,
                               &FaceImpostorView::s_Type,
                               &AngleImpostor::s_Type,
                               &FaceImpostor::s_Type,
                               &DistanceImpostor::s_Type})
        qv::RegisterType(assembly, *type);
    // The culling-mask saver and its record, the slider-position node and the text-list input.
    for (qv::TypeInfo* type : {&CameraCullingMaskSaver::s_Type, &CameraCullingMaskSaverSavedState::s_Type,
                               &SetSliderPositionNode::s_Type, &TextListInput::s_Type})
        qv::RegisterType(assembly, *type);
    // The lighting ramp texture, the panel reveal and the real-time title reveal with its followers.
    for (qv::TypeInfo* type :
         {&LightingRampTexture::s_Type, &PanelReveal::s_Type, &ClipRevealTitle::s_Type, &RealtimeFollower::s_Type})
        qv::RegisterType(assembly, *type);
    // The cutscene character with its walk order, the camera mount, the key mover and the notes.
    for (qv::TypeInfo* type :
         {&CutsceneCharacter::s_Type, &CutsceneCharacterMoveOrder::s_Type, &CutsceneCameraMount::s_Type,
          &RigidbodyKeyMover::s_Type, &CutsceneNote::s_Type, &CutsceneComment::s_Type})
        qv::RegisterType(assembly, *type);
    // The animator state relay.
    qv::RegisterType(assembly, AnimatorStateRelay::s_Type);
    // The scene effects, animation-event sounds and the fader, the door, relay, flag pair and
    // snapping mover with the path slider and the plank (least forms), the video player, the update
    // dispatcher, the menu behaviours and the small effect and motion components.
    for (qv::TypeInfo* type : {&AnimationRewinder::s_Type,
                               &PerlinLightFlicker::s_Type,
                               &SpringSwing::s_Type,
                               &MaterialScroller::s_Type,
                               &AnimEventPlayClip::s_Type,
                               &AnimEventPlayMultiClips::s_Type,
                               &RandomEventSound::s_Type,
                               &AudioSourceFader::s_Type,
                               &AudioSourceFaderSavedFade::s_Type,
                               &AnimatedDoor::s_Type,
                               &AnimatedDoorSavedDoor::s_Type,
                               &MessageRelay::s_Type,
                               &MessageRelayEnded::s_Type,
                               &SavedFlagPair::s_Type,
                               &PathPoint::s_Type,
                               &PathGatePoint::s_Type,
                               &PathSlider::s_Type,
                               &PathSliderReachedPoint::s_Type,
                               &EndSnappingMover::s_Type,
                               &VideoPlayer::s_Type,
                               &VideoPlayer::Handler::s_Type,
                               &UpdateCallback::s_Type,
                               &UpdateEntry::s_Type,
                               &DestroyEntry::s_Type,
                               &UpdateDispatcher::s_Type,
                               &WidgetEdgeFollower::s_Type,
                               &BackdropCrossFader::s_Type,
                               &ViewYawFollower::s_Type,
                               &MotionTilt::s_Type,
                               &EffectSwitch::s_Type,
                               &WidgetPulse::s_Type,
                               &AfterimageEffect::s_Type,
                               &DragTilt::s_Type,
                               &ShaderOverlay::s_Type,
                               &TremblingGaugeState::s_Type,
                               &TremblingGauge::s_Type,
                               &LookAtCamera::s_Type,
                               &PuzzleItemPlank::s_Type})
        qv::RegisterType(assembly, *type);
    // The nine tweens, the button colour and motion, the triggered actions, key navigation and
    // bindings, the checkbox's followers and the orthographic camera of the root.
    for (qv::TypeInfo* type : {&TweenAlpha::s_Type,
                               &TweenColor::s_Type,
                               &TweenFieldOfView::s_Type,
                               &TweenOrthoSize::s_Type,
                               &TweenPosition::s_Type,
                               &TweenRotation::s_Type,
                               &TweenScale::s_Type,
                               &TweenTransform::s_Type,
                               &TweenVolume::s_Type,
                               &ButtonColor::s_Type,
                               &WidgetButton::s_Type,
                               &ButtonOffset::s_Type,
                               &ButtonRotation::s_Type,
                               &ButtonScale::s_Type,
                               &qv::TypeOfTraits<ButtonTrigger>::s_Type,
                               &qv::TypeOfTraits<PlayTrigger>::s_Type,
                               &ButtonActivate::s_Type,
                               &ButtonMessage::s_Type,
                               &ButtonSound::s_Type,
                               &ButtonPlayAnimation::s_Type,
                               &ButtonTween::s_Type,
                               &ButtonKeys::s_Type,
                               &ButtonKeyBinding::s_Type,
                               &CheckboxControlledComponent::s_Type,
                               &CheckboxControlledObject::s_Type,
                               &WidgetOrthoCamera::s_Type})
        qv::RegisterType(assembly, *type);
    // The grid, the draggable panel's modes and callback, and the content forwarder.
    for (qv::TypeInfo* type : {&GridChild::s_Type, &WidgetGrid::s_Type, &qv::TypeOfTraits<ReboundMode>::s_Type,
                               &qv::TypeOfTraits<ScrollBarVisibility>::s_Type,
                               &DraggablePanelWidget::DragFinished::s_Type, &DragPanelContents::s_Type})
        qv::RegisterType(assembly, *type);
    // The rotating puzzle items.
    for (qv::TypeInfo* type : {&PuzzleItemRotateState::s_Type, &PuzzleItemRotate::s_Type, &PuzzleItemFreeRotate::s_Type,
                               &PuzzleItemFreeRotateBetweenPoints::s_Type, &PuzzleItemFreeRotateToAngle::s_Type,
                               &PuzzleItemRotateBetweenPoints::s_Type, &RotateSegmentChangedArgs::s_Type,
                               &RotateSegmentHandler::s_Type, &PuzzleItemRotateBetweenPointsWithSegments::s_Type,
                               &PuzzleItemRotateSegments::s_Type, &PuzzleItemTurnKey::s_Type})
        qv::RegisterType(assembly, *type);
    // The graph state saver, its record and the saved-field class.
    for (qv::TypeInfo* type : {&g_SavedGraphFieldDef, &GraphStateSaverState::s_Type, &GraphStateSaver::s_Type,
                               &GraphStateSaver::Handler::s_Type})
        qv::RegisterType(assembly, *type);
    // The notched slider, the token path pieces and the toggle combination, with their records.
    for (qv::TypeInfo* type :
         {&NotchedSliderState::s_Type, &NotchEventArgs::s_Type, &NotchEventHandler::s_Type, &NotchedSlider::s_Type,
          &TurnTokenState::s_Type, &TurnTokenHandler::s_Type, &TurnTokenPressHandler::s_Type,
          &MechanismCallback::s_Type, &TurnToken::s_Type, &PushPlate::s_Type, &PathMoverState::s_Type,
          &PathMover::s_Type, &LinkSet::s_Type, &ToggleCombination::s_Type})
        qv::RegisterType(assembly, *type);
    // The gear train (driven elements, wheel, slide, cog), the item holder and its event, and the
    // followers.
    for (qv::TypeInfo* type : {&DrivenElementState::s_Type,
                               &DrivenElement::s_Type,
                               &GearWheel::s_Type,
                               &DrivenSlideState::s_Type,
                               &DrivenSlide::Handler::s_Type,
                               &DrivenSlide::s_Type,
                               &DrivenCogState::s_Type,
                               &DrivenCogPassedHomeHandler::s_Type,
                               &DrivenCogFullTurnHandler::s_Type,
                               &DrivenCog::s_Type,
                               &ItemHolderState::s_Type,
                               &ItemHolderCallback::s_Type,
                               &ItemHolder::s_Type,
                               &ItemHolderEvent::Handler::s_Type,
                               &ItemHolderEvent::s_Type,
                               &DrivenRelativeTransform::s_Type,
                               &DrivenRotation::s_Type,
                               &DrivenRotationScaled::s_Type,
                               &DrivenRotationClamped::s_Type,
                               &DrivenRotationDeflect::s_Type,
                               &DrivenPosition::s_Type})
        qv::RegisterType(assembly, *type);
    // The sliding track point and the path slider's record, the path slider's puzzle item and its
    // relay, the layer and light savers and their node, the point slider, its indicators and the
    // opposing plate.
    for (qv::TypeInfo* type :
         {&SlidingPathPoint::s_Type, &PathSliderState::s_Type, &PuzzleItemPathSliderHandler::s_Type,
          &PuzzleItemPathSlider::s_Type, &SlidOverPointEventArgs::s_Type, &SlidOverPointHandler::s_Type,
          &PuzzleItemPathSliderSlidOverPointEvent::s_Type, &LayerSaverState::s_Type, &LayerSaver::s_Type,
          &LightSaverState::s_Type, &LightSaver::s_Type, &MoveHeirarchyToLayerNode::s_Type,
          &PuzzleItemPointSliderState::s_Type, &PuzzleItemPointSlider::s_Type, &SliderPointIndicator::s_Type,
          &OpposingPlateState::s_Type, &OpposingPlate::s_Type})
        qv::RegisterType(assembly, *type);
    // The Verlet rope and the touch-dented surface.
    for (qv::TypeInfo* type :
         {&VerletRopeNode::s_Type, &VerletRopeLink::s_Type, &VerletRope::s_Type, &TouchDentMesh::s_Type})
        qv::RegisterType(assembly, *type);
    // The typewriter's machine parts and the screen anchor.
    for (qv::TypeInfo* type : {&SwingArm::ReachedEndHandler::s_Type, &SwingArm::ReturnStartedHandler::s_Type,
                               &SwingArm::s_Type, &CarriageFeed::ReturnedHandler::s_Type, &CarriageFeed::s_Type,
                               &PlatenRotator::s_Type, &PrintedTextDisplay::s_Type, &SpinnerTextureScroller::s_Type,
                               &qv::TypeOfTraits<AnchorSide>::s_Type, &WidgetAnchor::s_Type})
        qv::RegisterType(assembly, *type);
    // The eye and its record, the bolt and its target (least form), the cone tint, the value relay,
    // the animation cycle button, the small mechanism nodes and the switch test.
    for (qv::TypeInfo* type :
         {&EyeState::s_Type, &Eye::ArrivedCallback::s_Type, &Eye::s_Type, &PuzzleItemCrossbowTarget::s_Type,
          &Projectile::s_Type, &ParticleConeTint::s_Type, &ValueEventArgs::s_Type, &ValueEventRelay::Handler::s_Type,
          &ValueEventRelay::s_Type, &AnimationCycleButton::s_Type, &InventoryItemCheckNode::s_Type,
          &PuzzleItemFlagNode::s_Type, &AudioSourceControlNode::s_Type, &CopyTransformNode::s_Type,
          &SetZoomGesturesNode::s_Type, &CompareSwitchStateNode::s_Type})
        qv::RegisterType(assembly, *type);
    // The sliding grid's cells and blocks, the track nodes, tokens and blockers.
    for (qv::TypeInfo* type :
         {&GridCell::s_Type, &GridBlockState::s_Type, &GridBlock::s_Type, &TrackNode::s_Type, &NodeTrackSlider::s_Type,
          &TrackBlocker::s_Type, &TrackSliderTokenState::s_Type, &TrackSliderToken::s_Type})
        qv::RegisterType(assembly, *type);
    // The tarot cards, their area and its record, the card receiver's entry, the riddle board and its
    // record, the journal entry and the keypad and its record.
    for (qv::TypeInfo* type :
         {&PuzzleItemTarotCardAreaSlot::s_Type, &PuzzleItemTarotCardAreaState::s_Type, &PuzzleItemTarotCardArea::s_Type,
          &PuzzleItemTarotCard::s_Type, &PuzzleItemTarotCardReceiverEntry::s_Type, &ChalkboardRiddle::s_Type,
          &PuzzleItemChalkboardState::s_Type, &PuzzleItemChalkboard::s_Type, &PuzzleItemJournalEntry::s_Type,
          &PuzzleItemKeypadState::s_Type, &PuzzleItemKeypad::s_Type})
        qv::RegisterType(assembly, *type);
    // The gravity turner and snap levers, the box spinner's sliders and their record, the
    // rotator-linked items, the spring rotator, the bell and the winch.
    for (qv::TypeInfo* type :
         {&PuzzleItemGravityTurner::s_Type, &PuzzleItemSnapLever::s_Type, &PuzzleItemAnimatedSnapLeverState::s_Type,
          &PuzzleItemAnimatedSnapLever::s_Type, &PuzzleItemBoxSpinnerSliderState::s_Type,
          &PuzzleItemBoxSpinnerSliderCallback::s_Type, &PuzzleItemBoxSpinnerSlider::s_Type, &TwoValueEffect::s_Type,
          &PuzzleItemZoomRing::s_Type, &PuzzleItemSnapRotator::s_Type, &PuzzleItemOpeningWatcher::s_Type,
          &PuzzleItemGatedSegmentSpinner::s_Type, &PuzzleItemFreeRotateBetweenPointsWithSpring::s_Type,
          &PuzzleItemBell::s_Type, &PuzzleItemBoatHandle::s_Type})
        qv::RegisterType(assembly, *type);
    // The mesh blender and its shapes, the planar mirror, the flicker and the small scene helpers.
    for (qv::TypeInfo* type :
         {&MeshBlenderBlendVertex::s_Type, &MeshBlenderBlendShape::s_Type, &MeshBlender::s_Type, &PlanarMirror::s_Type,
          &MaterialLightFlicker::s_Type, &MaterialSwitcherState::s_Type, &MaterialSwitcher::s_Type,
          &SmallScreenLightBoost::s_Type, &SmallScreenTransformMatch::s_Type, &SmallScreenScaler::s_Type,
          &FaceMainCamera::s_Type, &MatchCameraCullingMask::s_Type})
        qv::RegisterType(assembly, *type);
    // The device-class layouts, the language list and localised textures, the effect components,
    // the smoothed followers and the screen overlays.
    for (qv::TypeInfo* type :
         {&LayoutByDeviceProfile::s_Type, &LayoutByDevice::s_Type, &LanguageSelection::s_Type,
          &LocalizeTextureSuffixSet::s_Type, &LocalizeTexture::s_Type, &ParticlePlayerState::s_Type,
          &ParticlePlayer::s_Type, &PanWithMouse::s_Type, &PlaneProjectionMaterial::s_Type, &ClipPlaneMaterials::s_Type,
          &LagPosition::s_Type, &LagRotation::s_Type, &LookAtTarget::s_Type, &ScaleByScreenPosition::s_Type,
          &StaggeredReveal::s_Type, &ScreenSpaceLineGlow::s_Type, &ScreenOverlayEffect::s_Type, &LogoOverlay::s_Type})
        qv::RegisterType(assembly, *type);
    // The telemetry sink's recorder, the savers and telemetry, the texture flipbook and the Temple
    // relays with the crossbow's least form.
    for (qv::TypeInfo* type :
         {&AnalyticsRecorder::s_Type, &SwitchMaterialSaverState::s_Type, &SwitchMaterialSaver::s_Type,
          &PlainSaveable::s_Type, &TelemetryState::s_Type, &Telemetry::s_Type, &TextureFlipbook::s_Type,
          &TempleCrossbowFiredEventArgs::s_Type, &TempleCrossbowFiredEventHandler::s_Type, &PuzzleItemCrossbow::s_Type,
          &TempleCrossbowFiredEvent::s_Type, &TempleSliderMovedEvent::Handler::s_Type, &TempleSliderMovedEvent::s_Type})
        qv::RegisterType(assembly, *type);
    // The title sequence and the screen activation helpers.
    for (qv::TypeInfo* type :
         {&TitleSequence::s_Type, &PlainMenuScreen::s_Type, &StartupActivator::s_Type, &ObjectListHolder::s_Type})
        qv::RegisterType(assembly, *type);
    // The winder and its gauge, the laser lens and lever, the auto-rotating items, the removable key
    // and the portal ship wheel, with their records.
    for (qv::TypeInfo* type :
         {&PuzzleItemHandleWinderState::s_Type, &PuzzleItemHandleWinder::s_Type, &PuzzleItemHandleWinderGauge::s_Type,
          &PuzzleItemLabLaserLensState::s_Type, &PuzzleItemLabLaserLens::s_Type, &PuzzleItemLabLeverState::s_Type,
          &PuzzleItemLabLever::s_Type, &PuzzleItemAutoRotateBetweenPoints::s_Type, &PuzzleItemShipWheelHandle::s_Type,
          &PuzzleItemRemovableTurnKey::s_Type, &PuzzleItemPortalShipWheel::s_Type})
        qv::RegisterType(assembly, *type);
    // The alternating dial combination and its record, the meshed gears, the tilt slider, the
    // view-from-angle item and the sliding-pieces board and its target.
    for (qv::TypeInfo* type :
         {&PuzzleItemAlternatingComboState::s_Type, &PuzzleItemAlternatingCombo::s_Type, &PuzzleItemMeshedGears::s_Type,
          &PuzzleItemTiltSlider::s_Type, &PuzzleItemViewFromAngle::s_Type, &PuzzleItemSlidingPiecesTarget::s_Type,
          &PuzzleItemSlidingPieces::s_Type})
        qv::RegisterType(assembly, *type);
    // The dial-stop button, the button-raised lid, the button maze and the pattern keypad, with
    // their records, keys, patterns, event arguments and handlers.
    for (qv::TypeInfo* type :
         {&PuzzleItemDialStopButton::s_Type, &PuzzleItemLid::s_Type, &PuzzleItemButtonMazeState::s_Type,
          &PuzzleItemButtonMaze::s_Type, &PuzzleItemPatternKeypadKey::s_Type, &PuzzleItemPatternKeypadSolution::s_Type,
          &PuzzleItemPatternKeypadState::s_Type, &PatternKeypadEventArgs::s_Type,
          &PatternKeypadSolutionEnteredHandler::s_Type, &PatternKeypadPressedWhileLockedHandler::s_Type,
          &PuzzleItemPatternKeypad::s_Type})
        qv::RegisterType(assembly, *type);
    // The notched slider item and its record, the crossbow's record and trigger, the bolt's tip,
    // the swinging target and the scales with their records.
    for (qv::TypeInfo* type :
         {&PuzzleItemNotchedSliderState::s_Type, &NotchedSliderEventArgs::s_Type,
          &PuzzleItemNotchedSliderHandler::s_Type, &PuzzleItemNotchedSlider::s_Type, &PuzzleItemCrossbowState::s_Type,
          &PuzzleItemCrossbowTrigger::s_Type, &BoltTip::s_Type, &SwingingTargetState::s_Type, &SwingingTarget::s_Type,
          &ScalesState::s_Type, &Scales::s_Type})
        qv::RegisterType(assembly, *type);
    // The door, winder and clock, the compass dial and eye compass, the crank, the flick slider and
    // the flint, with their records and callbacks.
    for (qv::TypeInfo* type :
         {&PuzzleItemDoor::s_Type, &PuzzleItemChronometerWinderState::s_Type, &PuzzleItemChronometerWinder::s_Type,
          &PuzzleItemClockState::s_Type, &PuzzleItemClock::s_Type, &PuzzleItemCompassDial::s_Type,
          &PuzzleItemCompassDial::Callback::s_Type, &PuzzleItemCompassDial::NotchCallback::s_Type,
          &PuzzleItemEyeCompass::s_Type, &PuzzleItemEyeCompass::IncorrectSolutionEnteredHandler::s_Type,
          &PuzzleItemEyeCompass::DialMovedWhenInactiveHandler::s_Type, &PuzzleItemCrankState::s_Type,
          &PuzzleItemCrank::s_Type, &PuzzleItemFlickSlider::s_Type, &PuzzleItemFlint::s_Type,
          &PuzzleItemFlint::SparkedHandler::s_Type})
        qv::RegisterType(assembly, *type);
    // The swivel, the inert, touch and message items, the older dials, and the small scene
    // components (idle variations, clock, revert markers, index labeller), the gravity slider with
    // the linked track node, and the timer stages with their needle, entries and record, and the fill-rate overlay.
    for (qv::TypeInfo* type : {&PuzzleItemSwivelState::s_Type,
                               &PuzzleItemSwivel::s_Type,
                               &PuzzleItemDoNothing::s_Type,
                               &PuzzleItemTouch::s_Type,
                               &PuzzleItemNoInteractionMessage::s_Type,
                               &PuzzleItemRotaryDial::s_Type,
                               &PuzzleItemReserved::s_Type,
                               &PuzzleItemRotateDial::s_Type,
                               &IdleAnimationVariations::s_Type,
                               &RealTimeClock::s_Type,
                               &PreventMaterialRevert::s_Type,
                               &PreventTransformRevert::s_Type,
                               &IndexLabeller::s_Type,
                               &GravitySlider::s_Type,
                               &LinkedTrackNode::s_Type,
                               &TimerPuzzleNeedle::s_Type,
                               &TimerPuzzleEntry::s_Type,
                               &TimerPuzzleSavedState::s_Type,
                               &TimerPuzzle::s_Type,
                               &GraphicsTestOverlay::s_Type})
        qv::RegisterType(assembly, *type);
    // The pause-animation item and its record, the traced strokes, their board and symbol, the light
    // chain and the segment combination watcher.
    for (qv::TypeInfo* type :
         {&PuzzleItemPauseAnimState::s_Type, &PuzzleItemPauseAnim::s_Type, &PuzzleItemTraceStroke::s_Type,
          &TraceSymbolDefinition::s_Type, &PuzzleItemTraceSymbol::s_Type, &PuzzleItemLightChain::s_Type,
          &SegmentCombination::s_Type, &PuzzleItemSegmentCombination::s_Type})
        qv::RegisterType(assembly, *type);
    // The ferrofluid pool, the gyro item, the drawer handle, the lamp and the laser mirror, with their
    // records.
    for (qv::TypeInfo* type :
         {&PuzzleItemFerroFluidCombination::s_Type, &PuzzleItemFerroFluidShapeSet::s_Type,
          &PuzzleItemFerroFluidState::s_Type, &PuzzleItemFerroFluid::s_Type, &PuzzleItemHingedDrawerHandleState::s_Type,
          &PuzzleItemHingedDrawerHandle::s_Type, &PuzzleItemGyro::s_Type, &LampPointer::s_Type,
          &PuzzleItemLampTurnerState::s_Type, &PuzzleItemLampTurner::s_Type, &PuzzleItemLaserMirrorState::s_Type,
          &PuzzleItemLaserMirror::s_Type})
        qv::RegisterType(assembly, *type);
    // The winders, the drum, the plates handle, the safe dial and lock, the small rotating items, the
    // wind-up items and the rotation followers, with their records.
    for (qv::TypeInfo* type : {&PuzzleItemRotateBlendMesh::s_Type,
                               &PuzzleItemRotateMultiple::s_Type,
                               &PuzzleItemRotateDrumState::s_Type,
                               &PuzzleItemRotateDrum::s_Type,
                               &PuzzleItemRotateOpposingPlates::s_Type,
                               &PuzzleItemRotateOpposingPlatesSolvedArgs::s_Type,
                               &PuzzleItemRotateOpposingPlatesHandler::s_Type,
                               &PuzzleItemSafeDial::s_Type,
                               &PuzzleItemSafeDialStep::s_Type,
                               &PuzzleItemSafeDialState::s_Type,
                               &NotchedRotator::s_Type,
                               &PuzzleItemSafeLock::s_Type,
                               &PuzzleItemSafeHandle::s_Type,
                               &PuzzleItemSpinToPoint::s_Type,
                               &PuzzleItemSpringLever::s_Type,
                               &PuzzleItemWindAnimationState::s_Type,
                               &PuzzleItemWindAnimation::s_Type,
                               &PuzzleItemWindMultipleAnimations::s_Type,
                               &PuzzleItemWindMultipleAnimationsEntry::s_Type,
                               &PuzzleItemUnscrew::s_Type,
                               &RotationDrivenAnimation::s_Type,
                               &RotationDrivenTranslation::s_Type,
                               &OrbitRotator::s_Type})
        qv::RegisterType(assembly, *type);
    // The switch, the rotate maze with its corners, token and record, the riddle tokens and rings, the
    // ratchet dial and the spin lock with its record.
    for (qv::TypeInfo* type :
         {&PuzzleItemSwitch::Handler::s_Type, &PuzzleItemSwitch::s_Type, &RotateMazeCorner::s_Type,
          &RotateMazeToken::s_Type, &PuzzleItemRotateMazeState::s_Type, &PuzzleItemRotateMaze::s_Type,
          &RiddleSpinner::Callback::s_Type, &RiddleSpinner::s_Type, &RotateSegmentsRatchet::s_Type,
          &PuzzleItemShipChestRiddleSpinners::s_Type, &PuzzleItemSpinLockState::s_Type, &PuzzleItemSpinLock::s_Type})
        qv::RegisterType(assembly, *type);
    // The notched trigger slider and the pull rod, with their records.
    for (qv::TypeInfo* type :
         {&PuzzleItemDarianNotchedSliderState::s_Type, &PuzzleItemDarianNotchedSlider::s_Type,
          &PuzzleItemMultiSliderState::s_Type, &PuzzleItemMultiSlider::s_Type, &ReturnSliderItem::s_Type})
        qv::RegisterType(assembly, *type);
    // The path chase with its record, the path turntable with its arm markers and the junction set.
    for (qv::TypeInfo* type :
         {&PuzzleItemPathChaseState::s_Type, &PuzzleItemPathChase::s_Type, &PathTurntableArmMarker::s_Type,
          &PathLinkTable::s_Type, &PuzzleItemPathTurntable::s_Type, &PuzzleItemPathJunctions::s_Type})
        qv::RegisterType(assembly, *type);
    // The track slider, its segments, record and handler, the coupling lever and its notch links.
    for (qv::TypeInfo* type :
         {&SliderTrackSegment::s_Type, &PuzzleItemTrackSliderState::s_Type, &PuzzleItemTrackSliderHandler::s_Type,
          &PuzzleItemTrackSlider::s_Type, &NotchLink::s_Type, &PuzzleItemCouplingSlider::s_Type})
        qv::RegisterType(assembly, *type);
    // The wipe-clean surface and its record, and the scrape relay.
    for (qv::TypeInfo* type :
         {&PuzzleItemWipeSurfaceState::s_Type, &PuzzleItemWipeSurface::s_Type, &PuzzleItemScrapeRelay::s_Type})
        qv::RegisterType(assembly, *type);
    // The typewriter, its word entry and handlers, and its keys with their callback.
    for (qv::TypeInfo* type : {&PuzzleItemTypewriterButtonCallback::s_Type, &PuzzleItemTypewriterButton::s_Type,
                               &PuzzleItemTypewriterHammerButton::s_Type, &PuzzleItemTypewriterWord::s_Type,
                               &PuzzleItemTypewriterWordHandler::s_Type, &PuzzleItemTypewriter::s_Type})
        qv::RegisterType(assembly, *type);
    // The Ship chest's water elements, their groups, the mechanism and its handler.
    for (qv::TypeInfo* type : {&WaterElement::s_Type, &WaterElementGroup::s_Type,
                               &WaterPuzzleMechanism::Handler::s_Type, &WaterPuzzleMechanism::s_Type})
        qv::RegisterType(assembly, *type);
    // The Ship's spring slider with its record, its sway with its record, the mechanism flag, the
    // rail slider and the Ship's small scripts.
    for (qv::TypeInfo* type : {&SpringSliderPuzzleItemState::s_Type, &SpringSliderPuzzleItem::s_Type,
                               &ShipSwayState::s_Type, &ShipSway::s_Type, &MechanismFlag::s_Type, &RailSlider::s_Type,
                               &ShipMarker::s_Type, &ShipFlag::s_Type, &ShipRailSlider::s_Type})
        qv::RegisterType(assembly, *type);
    // The first family of camera image effects.
    for (qv::TypeInfo* type : {&ImageEffect::s_Type, &ImageEffectUtil::s_Type, &ColorCorrectionRamp::s_Type,
                               &Grayscale::s_Type, &SepiaTone::s_Type, &EdgeDetectionColor::s_Type, &Twirl::s_Type,
                               &Vortex::s_Type, &Blur::s_Type, &Glow::s_Type, &ContrastStretch::s_Type,
                               &MotionBlurAccumulation::s_Type, &Noise::s_Type, &ScreenSpaceAmbientOcclusion::s_Type})
        qv::RegisterType(assembly, *type);
    // The second family of camera image effects.
    for (qv::TypeInfo* type :
         {&PostEffect::s_Type, &PostEffectUtil::s_Type, &CameraInfo::s_Type, &ImageAntialiasing::s_Type,
          &Fisheye::s_Type, &EdgeDetectionGeometry::s_Type, &VignetteAndChromaticAberration::s_Type,
          &ColorCorrectionCurves::s_Type, &ContrastEnhance::s_Type, &Crease::s_Type, &SunShafts::s_Type,
          &TiltShift::s_Type, &GlobalFog::s_Type, &BloomAndLensFlares::s_Type, &DepthOfField::s_Type,
          &BokehQuadMeshes::s_Type})
        qv::RegisterType(assembly, *type);
    // The driven transforms and their saver, the environment zones and the full-screen picture.
    for (qv::TypeInfo* type : {&TranslationDrivenRotation::s_Type,
                               &TranslationDrivenTranslation::s_Type,
                               &TransformSavedState::s_Type,
                               &TransformSaver::s_Type,
                               &EnvironmentZone::s_Type,
                               &FullScreenImage::s_Type,
                               &FullScreenImage::Handler::s_Type,
                               &SetActiveWhenOtherSolved::s_Type,
                               &ShakeEntry::s_Type,
                               &ShakeTrigger::s_Type,
                               &WidgetColourByName::s_Type,
                               &WidgetTextSetter::s_Type,
                               &SegmentSelector::s_Type,
                               &SceneScriptWarning::s_Type,
                               &ShaderDirectionDriver::s_Type,
                               &ShaderPlaneDriver::s_Type,
                               &ShaderTransformDriver::s_Type,
                               &ShaderLodByQuality::s_Type,
                               &ShaderWarmupTarget::s_Type,
                               &ShaderWarmup::s_Type})
        qv::RegisterType(assembly, *type);
    // The widget extras: the filled sprite, flip-books, typewriter labels, image buttons and the
    // cursor sprite.
    for (qv::TypeInfo* type : {&FilledSpriteWidget::s_Type, &SpriteAnimation::s_Type, &LabelTypewriter::s_Type,
                               &ImageButtonWidget::s_Type, &WidgetCursor::s_Type})
        qv::RegisterType(assembly, *type);
    // The draggable camera and its forwarder, the drag object.
    for (qv::TypeInfo* type : {&DraggableCamera::s_Type, &DragCamera::s_Type, &DragObject::s_Type})
        qv::RegisterType(assembly, *type);
    // Drag and drop of widget items, the least equipment model, item slots and storage.
    for (qv::TypeInfo* type :
         {&DropContainer::s_Type, &DragRoot::s_Type, &DraggableItem::s_Type, &DropSurface::s_Type, &EquipItems::s_Type,
          &EquipRandomItem::s_Type, &ItemTemplate::s_Type, &ItemDatabase::s_Type, &EquipmentItem::s_Type,
          &Equipment::s_Type, &ItemStorage::s_Type, &ItemSlotWidget::s_Type, &EquipmentSlotWidget::s_Type,
          &StorageSlot::s_Type, &ItemStorageWidget::s_Type})
        qv::RegisterType(assembly, *type);
    return assembly;
}
} // namespace Game
