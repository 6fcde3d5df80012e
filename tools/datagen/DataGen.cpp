// tarvo-datagen: writes the player's Data folder with the engine's own classes and serialized-file
// writer: the global managers, "globalgamemanagers.assets" with its preload data, the script
// asset and the shaders found by name, "level0" (a small scene whose root carries the check
// script), "sharedassets0.assets" and "tarvo default resources" with the built-in error and clear
// shaders and the built-in font.
// Runs are deterministic: fixed path IDs, no time stamps, a clock that does not move; the same
// options give the same bytes.
// Broken variants (--variant NAME) let the tests start the player on real generated files.
#include "Classes/GameRegistration.h"
#include "Classes/Host/FixedFrameClock.h"
#include "Classes/PlayerStartup.h"
#include "Classes/Shell/DeviceInfo.h"
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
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
#include "Game/Camera/SnapshotImpostors.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/Cutscene/CutsceneActions.h"
#include "Game/Core/Cutscene/CutsceneCharacter.h"
#include "Game/Core/Cutscene/CutsceneReceivers.h"
#include "Game/Core/Cutscene/CutsceneSupport.h"
#include "Game/Core/Cutscene/CutsceneTriggers.h"
#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Core/Mechanisms/PresentationHelpers.h"
#include "Game/Graphs/Boat/Boat.graph.h"
#include "Game/Graphs/Check/CutsceneExtrasCheck.h"
#include "Game/Graphs/Check/FaderCheck.h"
#include "Game/Graphs/Check/GameRoomCheck.graph.h"
#include "Game/Graphs/Check/GraphStartCheck.graph.h"
#include "Game/Graphs/Check/HudCheck.h"
#include "Game/Graphs/Check/HudMessageCheck.h"
#include "Game/Graphs/Check/IndicatorCheck.h"
#include "Game/Graphs/Check/ListWebCheck.graph.h"
#include "Game/Graphs/Check/LoadingScreenCheck.h"
#include "Game/Graphs/Check/MessageBoxCheck.h"
#include "Game/Graphs/Check/MoveRayCheck.graph.h"
#include "Game/Graphs/Check/NetworkCheck.graph.h"
#include "Game/Graphs/Check/PreferenceRandomCheck.graph.h"
#include "Game/Graphs/Check/QueryCheck.graph.h"
#include "Game/Graphs/Check/QuitCheck.graph.h"
#include "Game/Graphs/Check/ReceiverCheck.graph.h"
#include "Game/Graphs/Check/SaveCheck.graph.h"
#include "Game/Graphs/Check/SliderCheck.graph.h"
#include "Game/Graphs/Check/UtilityCheck.graph.h"
#include "Game/Graphs/Check/ValueNodesCheck.graph.h"
#include "Game/Graphs/Check/ValueNodesCheck.h"
#include "Game/Graphs/Tutorial/tutorial.graph.h"
#include "Game/Objects/AnimationTriggers.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/HintManager.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Objects/LightingRampTexture.h"
#include "Game/Objects/SceneEffects.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/AspectPillarbox.h"
#include "Game/Scripts/DepthBlurEffect.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/TouchInventoryNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPlank.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Screens/LevelEndScreen.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/Scripts/Screens/MainMenu.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/CheckboxWidget.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/PanelReveal.h"
#include "Game/UI/Widgets/SavedOption.h"
#include "Game/UI/Widgets/ScrollBarWidget.h"
#include "Game/UI/Widgets/SliderWidget.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/TableLayout.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/VisualScripting/Events/NetworkEvents.h"
#include "Game/VisualScripting/Nodes/LineCastRendererNodes.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/PlayerCheck/BundleStreamCheck.h"
#include "Managed/PlayerCheck/CameraTextureCheck.h"
#include "Managed/PlayerCheck/CanvasCheck.h"
#include "Managed/PlayerCheck/ComputeCheck.h"
#include "Managed/PlayerCheck/FlareCheck.h"
#include "Managed/PlayerCheck/FrameCounter.h"
#include "Managed/PlayerCheck/GUICheck.h"
#include "Managed/PlayerCheck/GraphicCheck.h"
#include "Managed/PlayerCheck/MouseCheck.h"
#include "Managed/PlayerCheck/MovieCheck.h"
#include "Managed/PlayerCheck/NetworkStateCheck.h"
#include "Managed/PlayerCheck/ParticleCheck.h"
#include "Managed/PlayerCheck/Physics2DCheck.h"
#include "Managed/PlayerCheck/Physics2DQueryCheck.h"
#include "Managed/PlayerCheck/ProceduralCheck.h"
#include "Managed/PlayerCheck/RebuildCheck.h"
#include "Managed/PlayerCheck/ReflectionProbeCheck.h"
#include "Managed/PlayerCheck/RenderTextureCheck.h"
#include "Managed/PlayerCheck/ScriptDrawCheck.h"
#include "Managed/PlayerCheck/StateEntryCheck.h"
#include "Managed/PlayerCheck/TextFieldCheck.h"
#include "Managed/PlayerCheck/TextGeneratorCheck.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Managed/PlayerCheck/UiMessageCheck.h"
#include "Managed/PlayerCheck/WebCheck.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Managed/UI/Events/EventSystem.h"
#include "Managed/UI/Events/GraphicRaycaster.h"
#include "Managed/UI/Events/StandaloneInputModule.h"
#include "Managed/UI/Rendering/Image.h"
#include "Managed/UI/Rendering/RectClipping.h"
#include "Managed/UI/Rendering/StencilMasking.h"
#include "Runtime/Analytics/ConnectSettings.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Flares/Flare.h"
#include "Runtime/Core/Format/EngineVersion.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Startup/EngineStaticInit.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Persistence/ObjectWriting.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/SortingGroup.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/ScriptableObjectCreation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "tools/datagen/content/BoatRoom.h"
#include "tools/datagen/content/BoxSpinnerRoom.h"
#include "tools/datagen/content/CardTableRoom.h"
#include "tools/datagen/content/ComputeKernels.h"
#include "tools/datagen/content/DialsMazeRoom.h"
#include "tools/datagen/content/EffectShaders.h"
#include "tools/datagen/content/EffectsRoom.h"
#include "tools/datagen/content/FrontEndScene.h"
#include "tools/datagen/content/GridTracksRoom.h"
#include "tools/datagen/content/HumanoidAvatar.h"
#include "tools/datagen/content/ImageEffectShaders.h"
#include "tools/datagen/content/LabMechanismsRoom.h"
#include "tools/datagen/content/LabWholeReplay.h"
#include "tools/datagen/content/LocomotionController.h"
#include "tools/datagen/content/MachinePartsRoom.h"
#include "tools/datagen/content/MakeObject.h"
#include "tools/datagen/content/MechanismsBRoom.h"
#include "tools/datagen/content/MechanismsCRoom.h"
#include "tools/datagen/content/MechanismsRoom.h"
#include "tools/datagen/content/MirrorRoom.h"
#include "tools/datagen/content/MovieFile.h"
#include "tools/datagen/content/NetworkViewsScene.h"
#include "tools/datagen/content/ObjectRename.h"
#include "tools/datagen/content/PuzzleExtrasRoom.h"
#include "tools/datagen/content/RoomFrame.h"
#include "tools/datagen/content/RotatingItemsRoom.h"
#include "tools/datagen/content/SceneScriptsRoom.h"
#include "tools/datagen/content/SkinnedStrip.h"
#include "tools/datagen/content/SlidesAndPathsRoom.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TitleScene.h"
#include "tools/datagen/content/TouchRoomBuilder.h"
#include "tools/datagen/content/TouchRoomSink.h"
#include "tools/datagen/content/TutorialPlaythrough.h"
#include "tools/datagen/content/TutorialRoom.h"
#include "tools/datagen/content/UiControlsRoom.h"
#include "tools/datagen/content/UiEventsRoom.h"
#include "tools/datagen/content/UiFormsRoom.h"
#include "tools/datagen/content/ViewEffectShaders.h"
#include "tools/datagen/content/WidgetItemsRoom.h"
#include "tools/datagen/content/WidgetShaders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
struct Variant
{
    const char* name = nullptr;
    const char* meaning;
    // A room on the game library whose case measures edges by their multisampled coverage.
    bool measuresEdges = false;
};
constexpr bool kMeasuresEdges = true;
const Variant kVariants[] = {
    {"good", "the default data"},
    {"no-type-trees", "every file without type trees (still loads)"},
    {"no-globalgamemanagers", "no globalgamemanagers file"},
    {"old-build-version", "build settings made by version 4.6.0f1"},
    {"wrong-manager", "a tag manager where the input manager belongs"},
    {"garbage-managers", "globalgamemanagers is not a serialized file"},
    {"truncated-managers", "globalgamemanagers cut short"},
    {"no-preload-data", "globalgamemanagers.assets without its preload data"},
    {"analytics", "connect settings in test mode: the client talks to --connect-url"},
    {"no-level", "no level0"},
    {"truncated-level", "level0 cut short"},
    {"foreign-version", "files without type trees from another engine version"},
    {"streamed-textures", "sharedassets0.assets with 40 textures streamed from its .resS file and their inline twins"},
    {"audio", "the default data plus a listener and a looping 440 Hz source 2 units ahead"},
    {"camera", "the default data plus a camera clearing the middle of the screen to green"},
    {"two-cameras", "a camera clearing the screen red and one over its right half clearing depth only"},
    {"animation", "the default data plus a cube that a legacy clip turns 90 degrees about Y over 1 s"},
    {"network-views", "the default data plus a kinematic box with a rigid body, the animation variant's turning cube "
                      "and a script packing its own state (NetworkStateCheck), each observed by a network view of the "
                      "scene (tools/datagen/content/NetworkViewsScene.h)"},
    {"network-graph", "the network-views data plus the prefab \"NetworkViews.Prefab\" (a root with a network view) "
                      "in the network manager's prefab table, the master object with the network's server-player and "
                      "client-connection event components, and the NetworkCheck graph logging their events"},
    {"avatar", "the default data plus the humanoid avatar \"Humanoid\" of 15 bones and its clips \"HumanoidWalk\" and "
               "\"HumanoidRun\" and the controller \"HumanoidLocomotion\" blending them, its state \"Move\" with a "
               "StateEntryCheck behaviour, in the scene's preload list "
               "(--preset broken adds avatars with a parent after its child, a bone index 999 and a NaN pose lane, "
               "a clip whose key names a curve it lacks and a controller leaving for a state it lacks)"},
    {"smoke-room", "the default data plus the smoke room: a camera, an unlit cube, a lit sphere, a textured quad and "
                   "two translucent quads; Metal listed first, its shaders with Metal programs (--preset broken adds "
                   "three cubes whose "
                   "shaders' Metal programs are a cut blob, a construct outside the subset and a bind index of 31)"},
    {"smoke-room-es2", "the smoke room with OpenGL ES 2 as the only graphics API"},
    {"capture", "the smoke room (Metal listed first) plus a script asking for the screenshot \"shot.png\" at frame 5 "
                "and \"big.png\" at super-size 2 at frame 10, then frames 13-18 for shots taken or refused"},
    {"mesh-collider", "the default data with the unit box's collider a mesh collider over the smoke room's 24-vertex "
                      "cube, plus a script casting a ray at it along each axis (--preset broken: the cube with "
                      "70,000 vertices, all but 24 unused)"},
    {"metal-comparison", "Metal listed first; a camera before a lit box, mipmapped boxes sampled trilinear and "
                         "repeating, anisotropic and clamped, alpha-blended quads, particles and a quad showing a "
                         "4-sample render texture an off-screen camera draws a cube into, and an overlay canvas whose "
                         "stencil mask (a white image) cuts the text generator's \"Tarvo\"; every shader with Metal "
                         "programs"},
    {"partial-clear", "a camera clearing the screen red, then one over its middle whose script clears its viewport "
                      "green with GL.Clear"},
    {"multisampled-target", "an off-screen camera clearing a 4-sample render texture, shown on a quad"},
    {"render-texture-readback", "Metal listed first; an off-screen camera clearing a 64 x 64 render texture red, a "
                                "screen camera clearing to (0.25, 0.5, 0.75) and a script reading the texture back"},
    {"compute", "the default scene with a compute shader (an ES 3.1 kernel at level 3) loaded at start-up and one "
                "preloaded shader variant collection in the graphics settings"},
    {"procedural",
     "five quads of procedural materials of one package: generated (a gradient), baked, baked and "
     "discarded, generated with the output cache (noise), and animated by its $time input; a check script "
     "reports the outputs the kit computed and sets the gradient's first colour on a tap"},
    {"compute-no-variant", "the compute variant whose shader has only a desktop variant"},
    {"compute-slot-16", "the compute variant whose kernel samples a texture at slot 16"},
    {"compute-value-past", "the compute variant whose constant buffer holds a value past its end"},
    {"mouse-events", "the multisampled-target scene plus a box collider before the quad's middle whose script "
                     "reports its mouse messages"},
    {"four-lights", "a lit quad under four equal point lights at one place"},
    {"five-lights", "a lit quad under five equal point lights at one place (one more than the pixel lights)"},
    {"point-falloff", "a lit quad under one point light whose range ends on the quad"},
    {"shadow-room", "an orthographic camera looking down on a unit box on a floor under the sun, with hard "
                    "shadows"},
    {"shadow-room-spot", "the shadow room under a spot light straight above the box instead of the sun"},
    {"deferred-room", "boxes and spheres on a floor under a directional, three point and a spot light, seen by a "
                      "camera on the deferred path (forward without --deferred-shading on), eight pixel lights"},
    {"camera-depth", "a camera whose script asks for its depth texture before a plane 4 units away that shows the "
                     "texture's depth at its pixels"},
    {"motion-vectors", "a camera asking for motion vectors before a box its script moves 0.1 a frame along x and a "
                       "wall, a quad before it showing the motion-vector texture"},
    {"motion-vectors-camera", "the motion-vector room with the camera moving 0.1 a frame along x instead"},
    {"reflection-probe", "a room with a red +x wall, a green -x wall and a blue ceiling, a realtime reflection probe "
                         "at its centre and a mirror sphere there; a script reads the probe's faces back"},
    {"deferred-room-hostile", "the deferred room whose sun has an infinite cookie size and whose red point light a "
                              "NaN range, as stored"},
    {"shadow-room-point", "the shadow room under a point light straight above the box instead of the sun"},
    {"shadow-cascades-1", "a perspective camera over a row of unit boxes on a long floor under the sun, its hard "
                          "shadows collected on the screen from one cascade"},
    {"shadow-cascades-2", "the row of boxes with the sun's shadows in two cascades"},
    {"shadow-cascades-4", "the row of boxes with the sun's shadows in four cascades"},
    {"shadow-field", "the row's view over a field of 500 boxes under the sun, their shadows in four cascades fitted "
                     "stably (the frame benchmark's)"},
    {"shadow-cascades-stable", "the row of boxes with the sun's shadows in four cascades fitted stably (in the "
                               "view's culling sphere, by the split spheres)"},
    {"soft-vegetation", "a quad whose only pass asks for soft vegetation, at the \"Fantastic\" level (which has it)"},
    {"soft-vegetation-off", "the soft-vegetation quad at a current level without soft vegetation, as \"Fastest\""},
    {"reflective-sphere", "a sphere under a one-colour sky showing the sky's generated reflection"},
    {"hdr-lightmap", "a quad whose shader shows its RGBM lightmap decoded"},
    {"light-scissor", "a point light's additive pass marking the light's screen rectangle on a quad"},
    {"vertex-lit", "a vertex-lit camera before a quad lit by one point light through its \"Vertex\" pass"},
    {"vertex-lit-lightmap", "a vertex-lit camera before a lightmapped quad whose renderer's lightmap scale and offset "
                            "pick the right half of its lightmap"},
    {"occlusion-bias", "three lit quads near, at and beyond the shadow distance under a mixed directional light, "
                       "inside light probes that occlude three quarters of it, with the distance shadow mask"},
    {"light-keywords", "a quad whose passes show their per-light shadow-mask keywords, under a mixed directional "
                       "light with its shadows in the shadow mask and a realtime point light"},
    {"builtin-resources", "a spot light without a cookie on a lit quad and a quad whose shader compiles nowhere"},
    {"skinned-strip", "the default data plus a camera and a two-bone strip that a legacy clip bends 90 degrees"},
    {"image-filter", "a camera clearing the screen red whose script image effect inverts the colours"},
    {"quality-switch", "the camera data plus a script that sets the quality level to 5 (\"Fantastic\", 2 samples) "
                       "at frame 1, 0 at frame 3, 5 at frame 6 and 0 again at frame 9"},
    {"image-filter-order", "an object whose script adds a camera clearing red at its start, after two image effects "
                           "joined it: an inversion (execution order 10) before a halving (order -10)"},
    {"image-effects-a",
     "cameras in cells of a 4 x 4 grid, each drawing the generated test card "
     "(tools/datagen/content/ImageEffectShaders.h) through one camera image effect: colour ramp, grayscale, "
     "sepia, colour edges, twirl, vortex, blur, glow, vignette with chromatic aberration, fisheye, image "
     "antialiasing (mode 5), geometry edges, coloured noise, ambient occlusion, contrast stretch and "
     "accumulation motion blur over a flat card switching from red to blue at frame 10; textures at their "
     "own anisotropy"},
    {"image-effects-b",
     "the image-effects cells of the curve colour correction (a red boost, then also red swapped for blue), the "
     "unsharp-mask contrast over the test card and the crease over a box on a floor; then a room of a near box, a "
     "far wall, the sky and a sun light, plain, through distance fog, sun shafts and tilt shift; bloom over the "
     "test card, then also with lens flares; depth of field focused on the room's box; curves by depth over the "
     "room; the depth blur fading in over the room beyond its box; depth of field with bokeh"},
    {"image-effects-bad", "the test card's cells with effects that cannot run: a blur and a vignette each missing a "
                          "shader, a motion blur whose blur amount is not a number, a three-pass ambient occlusion "
                          "and a grayscale without its shader"},
    {"image-effects-b-bad",
     "the second family's effects on bad data: curves missing their red curve over the test "
     "card, a depth of field asking for bokeh without a bokeh shader and distance fog from a "
     "start distance of 0, both over the room of image-effects-b, and a depth blur of fade time 0 "
     "without its shader over the card"},
    {"web", "the default data plus a script that fetches the URL of the preference \"PlayerCheck.webURL\""},
    {"bundle-stream", "the default data plus a script that downloads the bundle of the preference "
                      "\"PlayerCheck.bundleURL\" through the download cache and loads its scene \"BundleCube\" "
                      "(the smoke room without Metal) beside its own; the bundle, written as LZMA chunks, is "
                      "\"cube.bundle\" beside Data/, the CRC of its files in \"cube.bundle.crc\""},
    {"input", "the default data plus a script that opens the on-screen keyboard, reports each frame's touches and "
              "quits once the keyboard is done"},
    {"graph-start", "the default data plus the graph master object and the graph start check graph, which logs its "
                    "start, its late start and the end of a 1 s delay"},
    {"touch-pick", "the default data plus a main camera facing a box whose parent holds a touch receiver, and the "
                   "touch-screen controls with a receiver of their own, ray mask 1"},
    {"touch-pick-unmasked", "the touch-pick data with the controls' ray mask left at 0"},
    {"receive-inventory", "the default data plus a main camera with the camera side's touch receiver facing a keyhole "
                          "receiver item with a message, the game controller, the HUD and the receiver check graph"},
    {"physics2d",
     "the default data plus the 2D physics settings, a camera and a quad with a dynamic rigid body at y = 3 "
     "(no collider) whose script reports the fixed steps and its height"},
    {"physics2d-query", "the physics2d data with a script on the quad that asks the 2D world the scripting API's "
                        "casts, builds filters and looks objects up by instance ID in its first frame"},
    {"particles", "the default data plus a particle system emitting 50 a second (lifetime 10 s) with a child "
                  "system below it, and a script that reads both, stops them at frame 12 and clears them at 24"},
    {"particle-extras", "the default data plus a particle system emitting along +z into a trigger box (z 2 to 4) "
                        "with an enter callback, a child system whose emission rate a legacy clip ramps from 0 to "
                        "100 a second over 1 s, and a script that reports the entered particles, the particles "
                        "past the box's near face and the child's rate and count; before a camera clearing "
                        "black, four resting particles lit by copies of a disabled point light above a grey floor "
                        "(tools/datagen/content/SmokeRoom.h)"},
    {"particle-extras-unlit", "the particle-extras data with the particle lights module off"},
    {"particle-frame", "the default data plus a camera clearing black before red alpha-blended billboards (a cone "
                       "at 200 a second), green cube particles and blue trails, all with fixed seeds"},
    {"movie", "the default data plus a movie stored inside a larger file (PlayerCheck::MovieCheckData) that a "
              "script plays through the custom scheme over the whole screen, its tone through an audio source "
              "beside a listener, seeking to 1.0 s at its 40th update"},
    {"ongui", "the two-cameras scene plus a script whose OnGUI draws the built-in skin's button style at (16, 16, "
              "96, 32), active while a press on it holds its control hot (or, with the preference "
              "PlayerCheck.onguiClip 1 or 2, a button half outside a group and \"Hg\" as a label or as a text "
              "mesh)"},
    {"gui-controls", "the two-cameras scene plus a script whose OnGUI draws a horizontal slider and a scroll view "
                     "of 20 labels in the built-in skin"},
    {"gui-layout", "the two-cameras scene plus a script whose OnGUI lays out the developer menu's shape (or, with the "
                   "preference PlayerCheck.guiLayoutWindow 1, a window of a label and a slider) in the built-in skin"},
    {"text-field", "the two-cameras scene plus a script whose OnGUI draws a text field at (16, 16, 160, 28) in the "
                   "built-in skin, edited through the on-screen keyboard"},
    {"text-field-label", "the two-cameras scene plus a script whose OnGUI draws \"Tarvo\" with GUI.Label in the "
                         "built-in skin's text field style at (16, 16, 160, 28)"},
    {"canvas", "the default data plus the canvas shader \"UI/Default\" and a script that draws a 4 x 4 texture on an "
               "overlay canvas's quad, over a camera clearing to blue"},
    {"canvas-clip", "the canvas data with the quad's renderer clipping to the quad's left half"},
    {"ui-rebuild", "the default data plus the canvas shader and an overlay canvas whose check script queues a "
                   "three-level tree of logged layout groups every 10 frames and builds a red and a green quad "
                   "through one shared vertex helper and mesh into two canvas renderers, over a camera clearing to "
                   "blue"},
    {"ui-graphics", "the default data plus the canvas shader, an overlay canvas with a graphic raycaster over a red "
                    "and a white quad graphic (the white one fades to blue when clicked), a camera canvas whose quad "
                    "is behind a box collider, and an event system with a standalone input module (--preset broken "
                    "stores a NaN colour, a missing material, a raycaster without a canvas and blocking 9)"},
    {"ui-masks",
     "the default data plus the canvas shader over a camera clearing to dark blue: an overlay canvas "
     "with a rect mask over a red image and a blue one wholly outside it, a disc stencil mask over a "
     "white image, two nested disc masks over a yellow one, a sliced frame, a tiled checker, a quarter "
     "fill, and a disc image refusing taps on its transparent pixels above a green one; Metal listed first, the "
     "canvas shader with Metal programs (--preset broken "
     "stores a missing sprite, kind 9, fill shape -1, a NaN fill fraction, fill start 9 and a 0 x 0 "
     "sprite)"},
    {"ui-masks-es2", "the ui-masks data with OpenGL ES 2 as the only graphics API"},
    {"text-generator", "the default data plus a script that lays \"Tarvo\" out with a text generator (the built-in "
                       "font at 24, centred in 200 x 60) and draws its vertices with the font's material on an overlay "
                       "canvas, over a camera clearing to black; Metal listed first, the text shader with Metal "
                       "programs, anisotropic filtering only where a texture asks"},
    {"save-checkpoint", "the default data plus the graph master object, the game controller, level loader, game "
                        "progress, save manager and hint manager, and the save check graph, which reaches a "
                        "checkpoint and asks for a save at its late start"},
    {"sprites", "the default data plus an orthographic camera (one unit a pixel, clearing blue) over widget panels: "
                "sliced, filled and simple sprites of one atlas, texture widgets with and without a scene material, "
                "a row under a hard clip, one under a soft clip and a sprite on a panel at half alpha"},
    {"labels", "the default data plus an orthographic camera (one unit a pixel, clearing blue) over one widget "
               "panel of labels drawn with a bitmap font packed into an atlas: plain, colour-coded (and with "
               "codes off), shadowed, wrapped and centred on an odd line width"},
    {"ui-buttons", "the default data plus an orthographic UI camera (one unit a pixel) with the widget event camera "
                   "over two buttons with box colliders on the UI layer: A at x 61..139 and B at x 141..219 (y "
                   "100..140), under a panel whose clip (x 60..180) hides B's right half; each reports its UI "
                   "messages"},
    {"slider", "the default data plus a main camera facing a drawer slider (solved at its middle) and a push "
               "button, each with a touch receiver, the touch-screen controls, the save path's services and the "
               "slider check graph, which saves at a checkpoint when the drawer is solved"},
    {"pillarbox", "a full-screen camera clearing blue under (depth 1) a camera clearing red whose 16:9 pillarbox "
                  "narrows its viewport on wider screens"},
    {"cutscene", "the default data plus a red cube before a main camera and a track camera, and a cutscene played on "
                 "start whose property track moves the track camera 2 units right over 1 s"},
    {"device-profiles", "the default data plus the game controller, which applies the device settings (the "
                        "profile file of the persistent data folder, else the built-in list, which holds only other "
                        "models) at its start"},
    {"device-profiles-builtin", "the device-profiles data whose built-in list holds a profile of this host's model "
                                "(shader level 300, 240 x 180, 60 frames a second)"},
    {"loading-screen", "the smoke room plus the loading screen (its backdrop and six language captions from the "
                       "resources), the music manager (two moods, an intro and a theme) and a script that asks for "
                       "the calm mood and fades the loading screen in at start"},
    {"message-box", "the default data plus the touch-screen controls, a message box whose box carries its show and "
                    "hide clips, and the message box check, which shows a message at its start and logs its timing"},
    {"fader", "the default data plus a main camera clearing red, a listener and a looping 440 Hz tone (2D), the "
              "screen fader's white texture in the resources and the fader check, which fades to black over 1 s "
              "from its tenth frame (the preference \"FaderCheck.mode\" chooses the overlay, audio or time-scale "
              "run)"},
    {"game-room", "a main camera with its camera controller facing two faces (a red cube, with an orbiting view "
                  "and a green push button, and a blue cube to its right, with a fixed view), the game "
                  "controller, the HUD and the inventory, and the game room check graph, which logs the "
                  "button's press; a yellow fading indicator above the button, spinning, which its check "
                  "turns on at frame 20 and off at frame 80"},
    {"hud", "the default data plus a face with an inventory receiver (a grey box right of the middle), the HUD (a "
            "three-slot strip at y 180 from x 60, a back button at (600, 180), the item prompt in the middle), two "
            "items with icon rigs (a red cube, a blue sphere) and the HUD check, which adds the red one (prompted) "
            "and the blue one (silent) at frame 5 and logs the inventory's events; on the face one pickup of each "
            "kind below the middle (a green plain pickup, a yellow repeat pickup, a magenta collection piece) and a "
            "chime whose clip event calls Trigger to ring a bell with an animation saver"},
    {"levels", "level0 a front-end stand-in (the default data) holding the level loader, level1 the loader scene, "
               "level2 a game room with the game controller, level3 a game room cut short; the loader's levels: "
               "the game room, a scene the build lacks and the cut level"},
    {"tutorial", "the default data plus the tutorial room: every object the tutorial graph looks up by name, with "
                 "the components of its role and the clips played on it, a main camera with its controller, the "
                 "game controller, HUD and inventory on their named objects, the HUD's text line drawn in white "
                 "blocks by a UI camera, the master object and the tutorial "
                 "graph (flag12 preset true, its three sound clips set); level1 the loader scene, level2 the front "
                 "end with the level loader listing the tutorial"},
    {"widget-controls", "the default data plus an orthographic UI camera (one unit a pixel) with the widget event "
                        "camera over a volume slider with a thumb (bound to the sound volume), a scroll bar, a table "
                        "of four cells and a saved checkbox"},
    {"cutscene-kit", "a main camera before a red and a blue cube, and a cutscene that a play-on-start trigger plays "
                     "after 0.5 s: the red cube's Set Position X 0 to 2 over 1 s, a cue hiding the blue cube at 1 s, "
                     "Set Fade Value 0 to 0.5 red from 1.5 to 2 s and subtitles at 2 s for 1 s (--preset broken adds "
                     "a cue naming a missing method, a spawn without prefab and a trigger on the key \"nokey\")"},
    {"cutscene-extras",
     "the cutscene kit's camera before an invisible floor (top y -1): a capsule character (its red cube model, 2 "
     "high) walking at z 3 from x -3 to its mark at x 3; a box (the blue cube) that a cutscene moves from x -2 to 2 "
     "(y 0.25, z -4) from 4 to 6 s while the camera, lent by its mount at 4 s, rides on it and is given back at 5.5 "
     "s; the camera's culling-mask saver; a lighting ramp that the check hands to a toon-lit sphere (radius 1 at "
     "(-4, 2.5, 0)); a UI camera over a message panel whose white content (200 x 100 centred at (160, 60)) a panel "
     "reveal opens from its top over 1 s of real time after 0.5 s, and again from frame 372, when the check pauses "
     "the game (time scale 0) (--preset broken adds a character without a capsule, a ramp of size 0 and a panel "
     "reveal whose duration is not a number)"},
    {"cutscene-extras-save",
     "the cutscene extras plus a save manager on \"Extras.Saves\", whose save and load the check's messages "
     "ask for (the director's check hides a named layer from the main camera's culling mask and logs the mask)"},
    {"impostors",
     "a player camera before a cube on layer 9 orbiting the origin and an angle impostor whose one view, at the "
     "player camera's place, renders the layer into a picture filling the view behind the cube (--preset "
     "broken adds a view without camera and a fade time that is not a number)"},
    {"boat", "the default data plus the Boat room (tools/datagen/content/BoatRoom.h): the graph's twenty objects "
             "(named from Boat.literals.inc) with the components its chains reach, drawn boxes, faces with views, "
             "the HUD and inventory, the level loader and end panel; its replay in boat.touches"},
    {"ui-controls", "a UI root of fixed height 720 with an orthographic UI camera and the widget event camera over a "
                    "button that colours and grows while pressed, a ticked checkbox and a toggle sliding a drawer "
                    "out and back, each reporting its UI messages (--preset broken adds a button with nothing to "
                    "colour, a volume tween without a source and a position tween ending at NaN)"},
    {"widget-items", "a UI root of fixed height 720 with an orthographic UI camera and the widget event camera over "
                     "two equipment slots (the first holding a gem at start), a two-cell storage grid, the cursor, "
                     "an image button, a typewriter label, a flip-book, a centring list and a draggable map "
                     "camera, each slot and the button reporting their UI messages (--preset broken adds "
                     "storages without cells or slot prefab, a typewriter without label, a flip-book without "
                     "atlas and a map camera without content; tools/datagen/content/WidgetItemsRoom.h)"},
    {"tutorial-resume", "the tutorial with flag12 preset false: the level start takes the resume branch"},
    {"ui-forms",
     "a UI root of fixed height 240 with an orthographic UI camera and the widget event camera over a "
     "saved name field (key \"playerName\", the person's-name validator), a three-item popup and a "
     "clipped 20-row grid list with a vertical bar, the field and popup reporting their UI messages "
     "(--preset broken adds a draggable panel without a panel, paging without a grid, a lone "
     "validator, a relay aimed at its own object and a grid step that is not a number)",
     kMeasuresEdges},
    {"ui-events", "an event system with a standalone input module and a rectangle raycaster over two logged "
                  "receivers and a logged parent (tools/datagen/content/UiEventsRoom.h; --preset broken stores a "
                  "drag threshold of 2^31 - 1 and repeat timings that are not numbers)"},
    {"rotating-items", "a main camera before a segment dial, a two-stop lever, a turn key and a free wheel on one "
                       "face (tools/datagen/content/RotatingItemsRoom.h), the touch-screen controls, the save path's "
                       "services and the rotating check, which saves at the key's solve; its replay in turn.touches "
                       "(--preset broken adds five items with bad scene data)"},
    {"tutorial-renamed-object", "the tutorial with one pointer object renamed, so the graph finds no object "
                                "of that name; its replay is the default playthrough's"},
    {"mechanisms", "a main camera held on one face by the camera controller, before a notched slider of three "
                   "notches, a track slider driving a panel and three toggles under a toggle combination "
                   "(tools/datagen/content/MechanismsRoom.h), the touch-screen controls, the save path's services "
                   "and the mechanisms check, which saves at the combination's solve; its replay in "
                   "mechanisms.touches (--preset broken adds five items with bad scene data)"},
    {"lab-mechanisms", "a main camera before a four-point track with a sliding section and its token, and a point "
                       "slider with two chained indicator lamps (tools/datagen/content/LabMechanismsRoom.h), the "
                       "touch-screen controls, the save path's services and the lab check, which saves at a fixed "
                       "frame; its replay in lab.touches; a door and an eye compass with three letter wheels and "
                       "their check, with their replay in lab.replay"},
    {"lab-mechanisms-bad", "lab-mechanisms plus a token without InitialTo and an opposing plate of 0 segments, a "
                           "clock whose startHours is not a number and a compass with a null letter wheel"},
    {"machine-parts", "a main camera before an 8-node rope hanging from its anchor and a 9 x 9 soft surface that "
                      "dents under a fast rub (tools/datagen/content/MachinePartsRoom.h), the touch-screen controls, "
                      "the save path's services and the machine check, the typewriter's parts "
                      "(tools/datagen/content/TypewriterPreset.h); the rub and a spinner drag in rub.replay"},
    {"machine-parts-broken", "the machine parts with a rope whose gravity is not a number, whose iterations are "
                             "10^9 and whose link misses a node, a surface without a collider, a scroller "
                             "with 0 degrees per repeat and a paper without a platen"},
    {"grid-and-tracks", "a main camera before a 3 x 3 grid of cells with two sliding blocks and a junction track "
                        "with two tokens and a blocker (tools/datagen/content/GridTracksRoom.h), the touch-screen "
                        "controls, the save path's services and the grid check, which saves at a fixed frame; its "
                        "replay in grid.touches"},
    {"grid-and-tracks-bad", "grid-and-tracks, for saves with bad records read back"},
    {"card-table", "a main camera looking down on a table with a tarot card area of three slots, two cards, a "
                   "card receiver and a keypad of three keys (tools/datagen/content/CardTableRoom.h), the "
                   "touch-screen controls, the save path's services and the card table check, which saves at "
                   "the keypad's solve; its replay in cards.touches"},
    {"card-table-broken", "the card table plus an area whose first slot has no bounds, a keypad whose key has "
                          "no collider, a dial-stop button of 0 segments and a button maze of two tiles"},
    {"box-spinner", "a main camera before a box spinner of four segments, two sliders onto their targets and a "
                    "snap lever (tools/datagen/content/BoxSpinnerRoom.h), the touch-screen controls, the save "
                    "path's services and the box check, which saves at the lever's solve; its replay in box.replay "
                    "(--preset broken adds items with bad scene data)"},
    {"puzzle-extras", "a main camera before a two-axis swivel, a message item, the rotary and segment dials, a "
                      "gravity slider on a Y-shaped track and a start button over two timer stages with needles "
                      "and doors (tools/datagen/content/PuzzleExtrasRoom.h), the touch-screen controls, the save "
                      "path's services and the extras check, which starts the timer at the button and saves "
                      "mid-countdown, and a clock; its replay in extras.replay (--preset broken adds objects with "
                      "bad scene data)"},
    {"scene-scripts", "a main camera before a rack driving a gear (with a transform saver) and a slide, a doorway "
                      "and a bell, two environment zones with a cubemap and a light each (the first with a sky), "
                      "a sphere drawn from the zone globals, a full-screen picture "
                      "(tools/datagen/content/SceneScriptsRoom.h), the touch-screen controls, the save path's "
                      "services and the scene scripts check, which opens the second zone and the picture at the "
                      "doorway and saves after the drag; its replay in scripts.replay (--preset broken adds "
                      "objects with bad scene data)"},
    {"effects-room", "a main camera drawing through the screen overlay, with the corner logo, before a localised "
                     "sign and a particle fountain under a particle player (tools/datagen/content/EffectsRoom.h), "
                     "the save path's services and the effects check, which switches the particles off and saves"},
    {"effects-room-bad", "the effects room plus a localised sign whose texture is missing"},
    {"title", "the first scene (level0): the title sequence with its title camera (depth 1, red), its two "
              "screens and the level loader and loading screen it copies; the front-end stand-in (level1): a camera "
              "clearing to the marker colour (tools/datagen/content/TitleScene.h)"},
    {"banner", "the title variant plus the promotional banner over it: a text manager holding one empty "
               "language (\"English\"), a camera on layer 5 with its event camera, and the banner with its two "
               "texture widgets and collider, downloading from --banner-host (the key from --download-key)"},
    {"game", "the game from its title: the title (level0) handing over to the front end (level1: the main menu, "
             "the save slots, the new slot's name, the game screen and the other places, "
             "tools/datagen/content/FrontEndScene.h), the loader scene (level2), the tutorial (level3) as in the "
             "tutorial variant and the whole Lab (level4) as in the lab variant, each with its level-end screen; "
             "the replay that plays them by touches and typed text, game.touches"},
    {"game-missing-screen", "the game with its front end's options place left without its screen"},
    {"game-missing-level", "the game whose level list names a scene the build does not hold, \"Nowhere\", "
                           "before the tutorial and the Lab"},
    {"mirror", "a camera looking down at a planar mirror quad with an unlit red cube above it, a green one on layer 4 "
               "above it and a blue one below its plane (tools/datagen/content/MirrorRoom.h)"},
    {"mechanisms-b", "a main camera before a pause-animation item and a trace board with its check lever "
                     "(tools/datagen/content/MechanismsBRoom.h), the touch-screen controls, the save path's services "
                     "and the room's check, which saves at a fixed frame; its replay in mechanisms-b.touches"},
    {"mechanisms-b-broken", "mechanisms-b plus a segment combination watcher whose combination is shorter than its "
                            "dials"},
    {"dials-and-maze", "a main camera before a switch and a rotate maze of three segments on a turning board "
                       "(tools/datagen/content/DialsMazeRoom.h), the touch-screen controls, the save path's services "
                       "and the dials check, which saves at the maze's solve; its replay in dials.replay"},
    {"dials-and-maze-broken", "dials-and-maze plus a maze corner whose world place is not finite"},
    {"slides-and-paths", "a main camera before a pull rod linked to a button item and a notched trigger slider "
                         "(tools/datagen/content/SlidesAndPathsRoom.h), the touch-screen controls, the save path's "
                         "services and the slides check, which saves at a fixed frame; its replay in "
                         "slides-and-paths.touches"},
    {"slides-and-paths-broken", "slides-and-paths plus a trigger slider of one notch"},
    {"mechanisms-c", "a main camera before a sliding board, a wipe surface with its scrape relay and a tilt slider "
                     "(tools/datagen/content/MechanismsCRoom.h), the touch-screen controls, the save path's services "
                     "and the room's check, which saves at a fixed frame; its replay in mechanisms-c.touches"
                     "; a typewriter whose keys the replay taps"},
    {"node-prefs-random", "the default data plus the graph master object, a main camera before a red cube and the "
                          "preference and random check graph, which counts its runs in the preferences, stores a "
                          "Vector3 and a Rect, logs three draws after seeding 7 and moves the cube out and back"},
    {"value-nodes", "the default data plus the graph master object, a main camera before a red ball with a rigid "
                    "body resting on a grey floor, and the value nodes check graph, which logs a list's last "
                    "element, a sum, its clamp and a screen rectangle at its start and pushes the ball up at each "
                    "touch (the ball logs its height 30 fixed steps after the first)"},
    {"node-move-ray", "the default data plus the graph master object, a main camera facing +z before box A (layer 0, "
                      "z 10) and box B (layer 8, z 5), a red cube off its axis and the move and ray check graph, "
                      "which moves the cube 2 units and turns it 90 degrees in one second, logging its place, and "
                      "casts from the pointer past layer 8 at each touch"},
    {"node-lists-web", "the default data plus the graph master object, a main camera before a red cube, the list and "
                       "web check graph, which builds and walks a list, replaces a value, downloads the text at the "
                       "preference Check.url, types it out and loads level 1 in the background; level1 a scene "
                       "holding one object"},
    {"node-utility", "the default data plus the graph master object, a main camera before a blue cutout quad and a "
                     "box's object, the vertex-colour shader found by name and the utility check graph, which turns "
                     "red linear fog on, sets quality level 0, lowers the quad's cutout, draws a line, prints a text "
                     "for 1 s, logs a digest, a 2D line cast and the quality names, and runs four refused inputs"},
    {"node-queries", "the default data plus the graph master object, a main camera before a red cube, a parent with "
                     "three children, a light of intensity 2.5, a falling rigid body, a cube a legacy clip turns "
                     "over 1 s and the query check graph, which logs the siblings, the intensity, the clip's "
                     "position, the pointer and the held key at frame 30 and the body's speed at frame 60"},
    {"node-quit", "the default data plus the graph master object, a main camera before a red cube and the quit "
                  "check graph, which quits at frame 10"},
    {"mechanisms-c-broken", "mechanisms-c plus a board of one column, a wipe surface without a mask and a tilt slider "
                            "whose track has no length"
                            "; a typewriter without paper gears"},
    {"gi-room", "a quad showing the realtime lightmap of a room's floor under a 1 x 1 emissive ceiling panel, "
                "solved by the realtime GI module from the scene's GI data folder"},
    {"gi-room-hostile", "the GI room's quad with three damaged systems instead of the floor: a count past the "
                        "data, an atlas offset outside the atlas, a wrong magic"},
    {"splash", "the start-up splash screen (background (0.1, 0.2, 0.3), two logo sprites of 1 s and the engine "
               "logo) before a lit cube"},
    {"splash-off", "the splash data with the splash screen off: the lit cube from the first frame"},
    {"script-draw", "a script's immediate-mode quad and line strip over a camera's viewport, its line renderer of "
                    "three points 0.1 to 0.5 wide and its mesh written through SetVertices and SetTriangles"},
    {"sorting-groups", "a sorting group of order 1 holding a red and a green quad, both behind a blue quad of "
                       "order 0 without a group, all three transparent"},
    {"flares", "a camera with a flare layer 10 units before a blue point light at (2, 1.5, 0) with a halo and a "
               "flare of a red element at the light and a green one mirrored through the screen centre; a box "
               "collider on a slider that touches drag across the light's ray"},
    {"flares-bad", "flares plus a flare of 10^6 elements, one of image index 2^31, a flare layer without a camera "
                   "and culling groups handed NaN spheres, bands and reference points"},
};

// The names the game code looks objects up by: the runtime's master object and the check graph's.
#define GRAPH_RUNTIME_LITERAL(id, text, role) constexpr const char* kRuntime##id = text;
#include "Game/VisualScripting/Runtime/RuntimeLiterals.inc"
#undef GRAPH_RUNTIME_LITERAL
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##graph##id = text;
#include "Game/Graphs/Boat/Boat.literals.inc"
#include "Game/Graphs/Check/GameRoomCheck.literals.inc"
#include "Game/Graphs/Check/GraphStartCheck.literals.inc"
#include "Game/Graphs/Check/ListWebCheck.literals.inc"
#include "Game/Graphs/Check/MoveRayCheck.literals.inc"
#include "Game/Graphs/Check/NetworkCheck.literals.inc"
#include "Game/Graphs/Check/PreferenceRandomCheck.literals.inc"
#include "Game/Graphs/Check/QueryCheck.literals.inc"
#include "Game/Graphs/Check/QuitCheck.literals.inc"
#include "Game/Graphs/Check/ReceiverCheck.literals.inc"
#include "Game/Graphs/Check/SaveCheck.literals.inc"
#include "Game/Graphs/Check/SliderCheck.literals.inc"
#include "Game/Graphs/Check/UtilityCheck.literals.inc"
#include "Game/Graphs/Check/ValueNodesCheck.literals.inc"
#undef GRAPH_LITERAL
// The query check's light, whose intensity its graph logs.
constexpr float kQueryCheckLightIntensity = 2.5f;

constexpr int kStreamedTextureCount = 40;
// The effect shaders' path IDs in the shared assets (the other named shaders hold 50 and on).
constexpr int64_t kEffectShaderFirstPathID = 7500;
// The reflection probes' three cube filters in "globalgamemanagers.assets" (the probe room only).
constexpr int64_t kCubeFilterShaderFirstPathID = 33;
// The signed downloads' key resource (given at generation only), clear of every variant's assets.
constexpr int64_t kDownloadKeyPathID = 99001;
// The compute variants' shader and preloaded variant collection in "globalgamemanagers.assets".
constexpr int64_t kComputeShaderPathID = 99101;
constexpr int64_t kVariantCollectionPathID = 99102;
constexpr const char* kStreamFileName = "sharedassets0.assets.resS";

struct Options
{
    std::string out;
    std::string variant = "good";
    // "broken": bad scene data in the variants that describe it.
    std::string preset = "good";
    // --rename-object: a name of the room's graph whose object is named otherwise.
    std::string renameObject;
    // --connect-url: the analytics service the "analytics" variant's connect settings name.
    std::string connectUrl = "http://127.0.0.1:9";
    // --app-version: the "analytics" variant's application version.
    std::string appVersion = "1.0";
    // --download-key: the signed downloads' public key (XML key form), written as the key resource;
    // without one no key is written and every signed download fails.
    std::string downloadKey;
    // --banner-host: the "banner" variant's download server (host or host:port, https).
    std::string bannerHost = "127.0.0.1:8443";
};

// The operator's public key: the whole file, refused when it is empty, lacks a modulus or an
// exponent, or holds a private part (the generator never ships a key pair).
bool ReadPublicKey(const char* path, std::string& out)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: --download-key: cannot read '%s'\n", path);
        return false;
    }
    out.clear();
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && out.size() <= 65536;)
        out.append(buffer, n);
    std::fclose(file);
    const bool parts = out.find("<Modulus>") != std::string::npos && out.find("<Exponent>") != std::string::npos;
    bool secret = false;
    for (const char* part : {"<D>", "<P>", "<Q>", "<DP>", "<DQ>", "<InverseQ>"})
        secret = secret || out.find(part) != std::string::npos;
    if (out.size() > 65536 || !parts || secret)
    {
        std::fprintf(stderr, "tarvo-datagen: --download-key: '%s' is not a public key in the XML key form%s\n", path,
                     secret ? " (it holds private parts)" : "");
        return false;
    }
    return true;
}

void PrintUsage(FILE* to)
{
    std::fprintf(to,
                 "Usage: tarvo-datagen --out DIR [--variant NAME] [--preset good|broken] [--rename-object NAME]\n"
                 "                     [--connect-url URL] [--app-version TEXT] [--download-key FILE]\n"
                 "                     [--banner-host HOST[:PORT]]\n"
                 "Writes DIR/Data for tarvo-player (run it as: tarvo-player --data DIR).\n"
                 "--rename-object NAME names otherwise the object that NAME, a reference or literal of the\n"
                 "room's graph, looks up (the lab-* rooms with a graph), so the graph finds nothing.\n"
                 "--connect-url URL is the analytics variant's service (URL/config, URL/v1/events).\n"
                 "--app-version TEXT is the analytics variant's application version (default 1.0).\n"
                 "--download-key FILE is the public key (the XML key form) the signed downloads are checked\n"
                 "against, written as the key resource; a file with private parts is refused.\n"
                 "--banner-host HOST[:PORT] is the banner variant's https server (letters, digits, '.', '-', ':').\n"
                 "Variants:\n");
    for (const Variant& v : kVariants)
        std::fprintf(to, "  %-22s %s\n", v.name, v.meaning);
    for (const RoomFrame::Variant& v : RoomFrame::AllVariants())
        std::fprintf(to, "  %-22s %s\n", v.name, v.meaning);
}

const Variant* FindVariant(const std::string& name)
{
    for (const Variant& v : kVariants)
        if (name == v.name)
            return &v;
    return nullptr;
}

bool IsVariant(const std::string& name)
{
    return FindVariant(name) != nullptr || RoomFrame::FindCorner(name) != nullptr;
}

using DataGen::Make;

// One file of the folder: its stream, its objects in path-ID order, the streams it references.
struct FileToWrite
{
    const char* name = nullptr;
    int stream = -1;
    std::vector<std::pair<int64_t, Object*>> objects;
    std::vector<int> externals;
    // Script references of behaviours: (object path ID, file ID of the script's file, script path ID).
    struct ScriptRef
    {
        int64_t objectPathID;
        int32_t fileID;
        int64_t scriptPathID;
    };
    std::vector<ScriptRef> scripts;
    // Shaders whose record bytes are given (the engine's writer does not store program blobs).
    std::map<int64_t, const std::vector<uint8_t>*> raw;
};

// The cutscene extras' timing, camera distance and the depth of the character's walk (behind the
// default data's unit box at the origin); the player case uses the same numbers.
constexpr float kExtrasCameraDistance = 10.0f;
constexpr float kExtrasWalkZ = 3.0f;
constexpr float kExtrasRideStart = 4.0f;
constexpr float kExtrasRideLength = 2.0f;
constexpr float kExtrasRideEnd = 5.5f;
constexpr float kExtrasMessageAt[2] = {160.0f, 60.0f};
constexpr float kExtrasMessageSize[2] = {200.0f, 100.0f};
constexpr float kExtrasRevealDelay = 0.5f;
constexpr float kExtrasRevealDuration = 1.0f;
constexpr int32_t kExtrasPauseFrame = 372;

// The particle-extras trigger box along the emitter's +z, its particles' size, and the rate clip's peak.
constexpr float kExtrasTriggerBoxNear = 2.0f;
constexpr float kExtrasTriggerBoxDepth = 2.0f;
constexpr float kExtrasParticleSize = 0.02f;
constexpr float kExtrasRatePeak = 100.0f;

// A cube that a legacy clip (`clipName`, shared path ID `clipID`) turns 90 degrees about Y over one
// second, played on load; the cube, its transform and animation join the level from `objectID` on.
Animation* AddTurningCube(const char* name, FileToWrite& shared, FileToWrite& level, int64_t clipID, int64_t objectID,
                          const char* clipName = "Turn")
{
    auto* clip = Make<AnimationClip>();
    GameObject& cube = CreateGameObject(name, {"Transform", "Animation"});
    Animation* animation = cube.QueryComponent<Animation>();
    if (clip == nullptr || animation == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the animation cannot be made\n");
        return nullptr;
    }
    clip->SetName(clipName);
    clip->m_Legacy = true;
    clip->m_WrapMode = 1;
    Vector3Curve turn;
    for (float t : {0.0f, 1.0f})
    {
        KeyframeTpl<Vector3f> key(t, Vector3f(0.0f, 90.0f * t, 0.0f));
        key.inSlope = key.outSlope = Vector3f(0.0f, 90.0f, 0.0f);
        turn.curve.GetKeys().push_back(key);
    }
    clip->m_EulerCurves.push_back(turn);
    dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
    clips.push_back(PPtr<AnimationClip>(clip));
    animation->SetClips(clips);
    animation->SetClip(clip);
    shared.objects.push_back({clipID, clip});
    level.objects.push_back({objectID, &cube});
    level.objects.push_back({objectID + 1, cube.QueryTransform()});
    level.objects.push_back({objectID + 2, animation});
    level.externals.push_back(shared.stream);
    return animation;
}

// A scene network view (delta-compressed) on `go` observing `observed`; it joins the level at `objectID`.
bool AddSceneView(GameObject& go, Component* observed, uint32_t viewID, FileToWrite& level, int64_t objectID)
{
    core::string error;
    auto* view = static_cast<NetworkView*>(AddComponentByName(go, "NetworkView", &error));
    if (view == nullptr || observed == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the network view of %s cannot be made: %s\n", go.GetName(), error.c_str());
        return false;
    }
    view->SetObserved(observed);
    view->SetViewID({0, viewID, NetworkViewID::kScene});
    level.objects.push_back({objectID, view});
    return true;
}

// The network-views scene (tools/datagen/content/NetworkViewsScene.h) from level path ID 30 on.
bool AddNetworkViews(FileToWrite& shared, FileToWrite& level)
{
    GameObject& box = CreateGameObject(NetworkViewsScene::kBox, {"Transform", "BoxCollider", "Rigidbody"});
    auto* body = box.QueryComponent<Rigidbody>();
    if (body == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the network views' box cannot be made\n");
        return false;
    }
    // Moved by its owner only: no gravity, no forces.
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    level.objects.push_back({30, &box});
    level.objects.push_back({31, box.QueryTransform()});
    level.objects.push_back({32, box.QueryComponent<BoxCollider>()});
    level.objects.push_back({33, body});
    Animation* animation = AddTurningCube(NetworkViewsScene::kCube, shared, level, 3, 35);
    return AddSceneView(box, body, NetworkViewsScene::kBoxViewID, level, 34) && animation != nullptr &&
           AddSceneView(animation->GetGameObject(), animation, NetworkViewsScene::kCubeViewID, level, 38);
}

// A touch room's scripts and placed objects: the scripts of `classes` join the asset file at the
// given path IDs; objects placed and scripts added join the level from `pathID` on.
struct TouchRoom
{
    FileToWrite& assets;
    FileToWrite& level;
    ScriptRuntimeManager& scripts;
    std::vector<const qv::TypeInfo*> classes;
    std::vector<int64_t> scriptIDs;
    int64_t pathID;
    core::string error;

    // False (with the message) when a script cannot be made.
    bool MakeScripts(const char* what)
    {
        for (size_t i = 0; i < classes.size(); ++i)
        {
            GameScript* script = CreateGameScriptForClass(classes[i]);
            if (script == nullptr)
            {
                std::fprintf(stderr, "tarvo-datagen: the %s scripts cannot be made\n", what);
                return false;
            }
            scripts.GetScripts().push_back(script->GetInstanceID());
            assets.objects.push_back({scriptIDs[i], script});
        }
        return true;
    }
    // The script of classes[index] added to the object; null when it cannot be added.
    Component* AddScript(GameObject& go, size_t index)
    {
        Component* c = AddComponent(go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(classes[index]), &error);
        if (c == nullptr)
            return nullptr;
        level.objects.push_back({pathID, c});
        level.scripts.push_back({pathID, 1, scriptIDs[index]});
        ++pathID;
        return c;
    }
    // Its managed instance.
    ScriptingObjectPtr AddScriptInstance(GameObject& go, size_t index)
    {
        Component* c = AddScript(go, index);
        return c != nullptr ? static_cast<GameBehaviour*>(c)->GetInstance() : nullptr;
    }
    void Place(GameObject& go, Vector3f position)
    {
        go.QueryTransform()->SetPosition(position);
        level.objects.push_back({pathID++, &go});
        level.objects.push_back({pathID++, go.QueryTransform()});
    }
    // A plain object (a transform only) placed at `position`.
    GameObject& Plain(const std::string& name, Vector3f position = Vector3f())
    {
        GameObject& go = CreateGameObject(name.c_str(), {"Transform"});
        Place(go, position);
        return go;
    }
    // The level's end panel (BuildLevelEndPanel) of the scripts `scripts` on `layer`, or null.
    Game::LevelEndPanel* LevelEndPanel(const std::string& name, const LevelEndScripts& scripts, int layer)
    {
        return BuildLevelEndPanel([this](const std::string& objectName) -> GameObject& { return Plain(objectName); },
                                  [this](GameObject& go, size_t i) { return AddScriptInstance(go, i); }, name, scripts,
                                  layer);
    }
    // A main camera clearing to its colour over the whole screen, facing +z.
    GameObject& AddMainCamera(const char* name, Vector3f position)
    {
        GameObject& cameraObject = CreateGameObject(name, {"Transform", "Camera"});
        cameraObject.SetTag(5); // "MainCamera"
        Camera* camera = cameraObject.QueryComponent<Camera>();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
        Place(cameraObject, position);
        level.objects.push_back({pathID++, camera});
        return cameraObject;
    }
    // An object with a rect transform (and the named component, if any) under `parent`, all in the
    // level.
    GameObject& AddUIElement(const char* name, const char* component, GameObject* parent)
    {
        GameObject& go = component == nullptr ? CreateGameObject(name, {"RectTransform"})
                                              : CreateGameObject(name, {"RectTransform", component});
        if (parent != nullptr)
            go.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
        level.objects.push_back({pathID++, &go});
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            level.objects.push_back({pathID++, &go.GetComponentAtIndex(i)});
        return go;
    }
    // The same at `position` from the parent's lower left (anchors and pivot there), `size` large.
    GameObject& AddUIElement(const char* name, const char* component, GameObject* parent, Vector2f position,
                             Vector2f size)
    {
        GameObject& go = AddUIElement(name, component, parent);
        auto* rect = static_cast<RectTransform*>(go.QueryTransform());
        rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
        rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
        rect->SetPivot(Vector2f(0.0f, 0.0f));
        rect->SetAnchoredPosition(position);
        rect->SetSizeDelta(size);
        return go;
    }
    // A box collider's object, placed.
    GameObject& AddBox(const char* name, Vector3f position)
    {
        GameObject& box = CreateGameObject(name, {"Transform", "BoxCollider"});
        Place(box, position);
        level.objects.push_back({pathID++, &box.GetComponentAtIndex(1)});
        return box;
    }
};

// The network-graph additions to the network-views scene: the prefab (globalgamemanagers.assets
// 5300-5302) in the network manager's prefab table, the master object with the network's event
// components and the NetworkCheck graph's object (level 50 on, their scripts at 5210 on).
bool AddNetworkGraph(FileToWrite& assets, FileToWrite& level, ScriptRuntimeManager& scripts, NetworkManager& network)
{
    GameObject& prefab = CreateGameObject(NetworkViewsScene::kPrefab, {"Transform"});
    core::string error;
    auto* view = static_cast<NetworkView*>(AddComponentByName(prefab, "NetworkView", &error));
    if (view == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the network prefab's view cannot be made: %s\n", error.c_str());
        return false;
    }
    view->SetObserved(prefab.QueryTransform());
    assets.objects.push_back({5300, &prefab});
    assets.objects.push_back({5301, prefab.QueryTransform()});
    assets.objects.push_back({5302, view});
    SerializedGUID guid;
    std::copy(std::begin(NetworkViewsScene::kPrefabGUID), std::end(NetworkViewsScene::kPrefabGUID), guid.data);
    network.GetAssetToPrefab()[guid] = PPtr<GameObject>(&prefab);

    TouchRoom room{assets,
                   level,
                   scripts,
                   {&Game::GraphMasterComponent::s_Type, &Game::NetworkServerPlayerEvent::s_Type,
                    &Game::NetworkClientConnectionEvent::s_Type, &Game::NetworkCheckComponent::s_Type},
                   {5210, 5211, 5212, 5213},
                   50,
                   {}};
    if (!room.MakeScripts("network graph"))
        return false;
    GameObject& master = room.Plain(kRuntimeMasterObjectName);
    GameObject& check = room.Plain(kNetworkCheckCheckObject);
    if (room.AddScript(master, 0) == nullptr || room.AddScript(master, 1) == nullptr ||
        room.AddScript(master, 2) == nullptr || room.AddScript(check, 3) == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the network graph's scripts cannot be added: %s\n", room.error.c_str());
        return false;
    }
    return true;
}

// A UI check room: the scripts of `classes` in the assets at path IDs 27010 on, the level's objects
// from 27100, and a main camera clearing to dark blue; none when a script cannot be made.
std::optional<TouchRoom> MakeUiRoom(FileToWrite& assets, FileToWrite& level, ScriptRuntimeManager& scripts,
                                    std::vector<const qv::TypeInfo*> classes, const char* what, const char* cameraName,
                                    Camera*& camera)
{
    std::vector<int64_t> scriptIDs;
    for (size_t i = 0; i < classes.size(); ++i)
        scriptIDs.push_back(27010 + int64_t(i));
    std::optional<TouchRoom> room(std::in_place, assets, level, scripts, std::move(classes), std::move(scriptIDs),
                                  27100);
    if (!room->MakeScripts(what))
        return std::nullopt;
    camera = room->AddMainCamera(cameraName, Vector3f(0.0f, 0.0f, 0.0f)).QueryComponent<Camera>();
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.5f, 1.0f));
    return room;
}

// The campaign a touch room's level belongs to: the whole Lab's, between the tutorial and a later
// level; any other level alone.
void ListCampaign(Game::LevelLoader& loader, const char* levelName)
{
    if (RoomFrame::Whole())
        ListLevels(loader, RoomFrame::SelectedCampaign());
    else
        ListOneLevel(loader, levelName);
}

// A touch room as a campaign level: its loader (the object `loaderObjectID`, its script two IDs on)
// made the prefab its game controller copies at the level's start, under an inactive holder where
// it never wakes, named as the game names the loader and listing the one level `levelName`, which
// must be the controller's. False with the reason logged.
bool MakeLoaderPrefab(FileToWrite& level, TouchRoom& room, int64_t loaderObjectID, const char* levelName)
{
    auto objectOf = [&](int64_t id) -> Object*
    {
        for (const auto& entry : level.objects)
            if (entry.first == id)
                return entry.second;
        return nullptr;
    };
    auto* loaderObject = dynamic_cast<GameObject*>(objectOf(loaderObjectID));
    auto* loaderScript = dynamic_cast<GameBehaviour*>(objectOf(loaderObjectID + 2));
    qv::Ref<Game::LevelLoader> loader =
        loaderScript == nullptr ? nullptr : qv::AsObject<Game::LevelLoader>(loaderScript->GetInstance());
    qv::Ref<Game::GameController> controller;
    for (const auto& entry : level.objects)
        if (auto* behaviour = dynamic_cast<GameBehaviour*>(entry.second); behaviour != nullptr && controller.IsNull())
            controller = qv::AsObject<Game::GameController>(behaviour->GetInstance());
    if (loaderObject == nullptr || loader.IsNull() || controller.IsNull() ||
        System::Utf8OrEmpty(controller->levelName) != levelName)
    {
        std::fprintf(stderr, "tarvo-datagen: the level %s has no loader or no controller of its name\n", levelName);
        return false;
    }
    GameObject& holder = CreateGameObject((std::string(levelName) + " Prefabs").c_str(), {"Transform"});
    holder.SetActive(false);
    room.Place(holder, Vector3f(0.0f, 0.0f, 0.0f));
    loaderObject->SetName(kRuntimeLevelLoaderObject);
    loaderObject->QueryTransform()->SetParent(holder.QueryTransform(), Transform::kLocalPositionStays);
    ListCampaign(*loader, levelName);
    controller->levelLoaderPrefab = loader;
    return true;
}

// For one file's write, its game objects list only the components that some file holds. Scripts wake
// as the rooms add them, and a component one of them adds then (an event source, a sound source) is
// no content: the game adds it again when the scene wakes. Listed, it would name an object no file
// holds, which the player's load reports and drops as broken data. (What the engine adds with a
// component, such as a particle system's renderer, is content: its room writes it.)
class UnwrittenComponentsLeftOut
{
  public:
    UnwrittenComponentsLeftOut(PathNamePersistentManager& pm, const FileToWrite& file)
    {
        for (const auto& entry : file.objects)
        {
            auto* go = dynamic_cast<GameObject*>(entry.second);
            if (go == nullptr)
                continue;
            const dynamic_array<ComponentPair>& list = go->GetComponentContainer();
            std::vector<ComponentPair> written;
            for (const ComponentPair& pair : list)
            {
                int32_t fileID = 0;
                int64_t pathID = 0;
                if (pair.component != nullptr &&
                    pm.InstanceIDToFileAndPathID(pair.component->GetInstanceID(), &fileID, &pathID))
                    written.push_back(pair);
            }
            if (written.size() == list.size())
                continue;
            m_Edited.push_back({go, std::vector<ComponentPair>(list.begin(), list.end())});
            go->GetComponentContainerInternal().assign(written.begin(), written.end());
        }
    }
    ~UnwrittenComponentsLeftOut()
    {
        for (auto& [go, full] : m_Edited)
            go->GetComponentContainerInternal().assign(full.begin(), full.end());
    }
    UnwrittenComponentsLeftOut(const UnwrittenComponentsLeftOut&) = delete;
    UnwrittenComponentsLeftOut& operator=(const UnwrittenComponentsLeftOut&) = delete;

  private:
    std::vector<std::pair<GameObject*, std::vector<ComponentPair>>> m_Edited;
};

// `bytes`: the file is written there instead of to its name.
bool WriteFile(PathNamePersistentManager& pm, FileToWrite& file, bool typeTrees, const char* version,
               std::vector<uint8_t>* bytes = nullptr)
{
    // Variants pick their path IDs by hand: two objects on one ID would write a file whose second
    // object is read as the first one's class.
    std::set<int64_t> pathIDs;
    for (const auto& entry : file.objects)
        if (!pathIDs.insert(entry.first).second)
        {
            std::fprintf(stderr, "tarvo-datagen: two objects share path ID %lld in %s\n",
                         static_cast<long long>(entry.first), file.name);
            return false;
        }
    SerializedFileWriter writer(false, typeTrees);
    if (version != nullptr)
        writer.SetVersionString(version);
    pm.SetFileIDMapping(file.stream, file.stream, 0);
    for (int external : file.externals)
        AddExternalStream(writer, pm, file.stream, external);
    pm.SetActiveStream(file.stream);
    const UnwrittenComponentsLeftOut leftOut(pm, file);
    bool ok = true;
    for (auto& [pathID, object] : file.objects)
    {
        if (auto raw = file.raw.find(pathID); raw != file.raw.end())
        {
            TypeTree tree(kMemTypeTree);
            GenerateTypeTree(*static_cast<Shader*>(object), "Shader", tree, 0);
            const int type = writer.AddType(TypeOf<Shader>()->persistentTypeID, tree);
            ok = ok && writer.AddRawObject(pathID, type, raw->second->data(), raw->second->size());
            continue;
        }
        int16_t scriptIndex = -1;
        for (const FileToWrite::ScriptRef& s : file.scripts)
            if (s.objectPathID == pathID)
                scriptIndex = static_cast<int16_t>(writer.AddScriptReference(s.fileID, s.scriptPathID));
        ok = ok && WriteObject(writer, pathID, *object, kReadWriteFromSerializedFile, scriptIndex);
    }
    pm.SetActiveStream(-1);
    if (bytes == nullptr)
        ok = ok && writer.WriteToFile(file.name);
    else
    {
        LabelVector<uint8_t> buffer{LabelAllocator<uint8_t>(kMemTempAlloc)};
        ok = ok && writer.WriteToBuffer(buffer);
        bytes->assign(buffer.begin(), buffer.end());
    }
    if (!ok)
        std::fprintf(stderr, "tarvo-datagen: writing '%s' failed\n", file.name);
    return ok;
}

// A streamed-scene bundle's files (its shared assets first, then the scene) written into one archive
// of LZMA chunks at `path`, their CRC-32 in decimal in `path` + ".crc".
bool WriteBundleArchive(PathNamePersistentManager& pm, std::vector<FileToWrite>& files, bool typeTrees,
                        const std::string& path)
{
    ArchiveStorageWriter writer;
    bool ok = writer.Open(path.c_str(), true) && writer.BeginBlock(false, kCompressionLzma, 5, 0x10000);
    uint64_t offset = 0;
    for (FileToWrite& file : files)
    {
        std::vector<uint8_t> bytes;
        ok = ok && WriteFile(pm, file, typeTrees, nullptr, &bytes);
        const char* node = std::strrchr(file.name, '/') + 1;
        ok = ok && writer.AddData(bytes.data(), bytes.size()) &&
             writer.AddNode(node, kNodeFlagSerializedFile, offset, bytes.size());
        offset += bytes.size();
    }
    uint32_t crc = 0;
    ok = ok && writer.Finalize(&crc);
    if (ok)
    {
        FILE* out = std::fopen((path + ".crc").c_str(), "w");
        ok = out != nullptr && std::fprintf(out, "%u\n", crc) > 0;
        if (out != nullptr)
            ok = std::fclose(out) == 0 && ok;
    }
    if (!ok)
        std::fprintf(stderr, "tarvo-datagen: the bundle '%s' cannot be written\n", path.c_str());
    return ok;
}

// The two shaders below share their vertex stage and the fragment stage's inputs: the vertex colour
// as "tint" and the first texture coordinates as "uv".
#define TARVO_TINT_UV_VERTEX_ES3                                                                                       \
    "#ifdef VERTEX\n"                                                                                                  \
    "#version 300 es\n"                                                                                                \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "in highp vec4 in_POSITION0;\n"                                                                                    \
    "in lowp vec4 in_COLOR0;\n"                                                                                        \
    "in highp vec2 in_TEXCOORD0;\n"                                                                                    \
    "out lowp vec4 tint;\n"                                                                                            \
    "out highp vec2 uv;\n"                                                                                             \
    "void main() {\n"                                                                                                  \
    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"                                       \
    "    tint = in_COLOR0;\n"                                                                                          \
    "    uv = in_TEXCOORD0;\n"                                                                                         \
    "}\n"                                                                                                              \
    "#endif\n"                                                                                                         \
    "#ifdef FRAGMENT\n"                                                                                                \
    "#version 300 es\n"                                                                                                \
    "uniform lowp sampler2D _MainTex;\n"                                                                               \
    "in lowp vec4 tint;\n"                                                                                             \
    "in highp vec2 uv;\n"                                                                                              \
    "out mediump vec4 SV_Target0;\n"
#define TARVO_TINT_UV_VERTEX_ES2                                                                                       \
    "#ifdef VERTEX\n"                                                                                                  \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "attribute highp vec4 _glesVertex;\n"                                                                              \
    "attribute lowp vec4 _glesColor;\n"                                                                                \
    "attribute highp vec2 _glesMultiTexCoord0;\n"                                                                      \
    "varying lowp vec4 tint;\n"                                                                                        \
    "varying highp vec2 uv;\n"                                                                                         \
    "void main() {\n"                                                                                                  \
    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"                                        \
    "    tint = _glesColor;\n"                                                                                         \
    "    uv = _glesMultiTexCoord0;\n"                                                                                  \
    "}\n"                                                                                                              \
    "#endif\n"                                                                                                         \
    "#ifdef FRAGMENT\n"                                                                                                \
    "uniform lowp sampler2D _MainTex;\n"                                                                               \
    "varying lowp vec4 tint;\n"                                                                                        \
    "varying highp vec2 uv;\n"

// The built-in font's material shader "GUI/Text Shader" ("Font.shader", 10101): the vertex colour
// with the glyph coverage (the texture's alpha) as its alpha, blended.
const char* const kFontTextEs3 =
    TARVO_TINT_UV_VERTEX_ES3 "void main() { SV_Target0 = vec4(tint.rgb, tint.a * texture(_MainTex, uv).a); }\n"
                             "#endif\n";
const char* const kFontTextEs2 =
    TARVO_TINT_UV_VERTEX_ES2 "void main() { gl_FragColor = vec4(tint.rgb, tint.a * texture2D(_MainTex, uv).a); }\n"
                             "#endif\n";
// The Metal twins' vertex stage of the tinted texts: "tint" (the vertex colour) and "uv" passed on;
// VOUT adds fields to VOut, EXTRA lines to the function.
#define TARVO_TINT_UV_METAL_VERTEX(VOUT, EXTRA)                                                                        \
    TARVO_TOOLS_METAL_VERTEX("    float4 color [[attribute(2)]];\n    float2 uv [[attribute(3)]];\n",                  \
                             "    float4 tint;\n    float2 uv;\n" VOUT,                                                \
                             "    o.tint = in.color;\n    o.uv = in.uv;\n" EXTRA)
const MetalProgramsForTools kFontTextMetal = {
    TARVO_TINT_UV_METAL_VERTEX("", "") "fragment float4 frag(VOut in [[stage_in]], texture2d<float> _MainTex "
                                       "[[texture(0)]], sampler s [[sampler(0)]])\n{\n"
                                       "    return float4(in.tint.rgb, in.tint.a * _MainTex.sample(s, in.uv).a);\n}\n"};

// The sprites scene on a 320 x 240 screen: an orthographic camera at (160, 120) one unit a pixel,
// clearing blue, over four widget panels at the origin (world units are pixels from the bottom
// left). The atlas texture (64 x 64, point sampled) holds "frame" (16 x 16 at the top left, 4-pixel
// red borders round a green centre), "yellow" and "white" (16 x 16 each beside it). Widgets sit on
// their centres, sized by their scale:
// - main panel: the frame sliced to 100 x 40 at x 10..110, y 190..230 and again without its centre at
//   x 130..230; yellow 40 x 40 filled horizontally to 0.5 at x 10..50 (inverted at 60..100), radially
//   (360) to 0.25 at 110..150, to 0 at 160..200 and inverted to 0.25 at 210..250, all at y 140..180;
//   white 10 x 10 at (300, 230); the 2 x 2 texture (texels red, green / white, magenta from the bottom
//   left) without a material at x 260..300, y 140..180, and twice 20 x 20 under one scene material at
//   (20, 20) and (60, 20);
// - hard clip (mode 1, region centre (60, 110), 60 x 40): a white row x 10..110, y 100..120;
// - soft clip (mode 3, region centre (60.5, 70), 60 x 40, softness 10): a white row x 10..110, y 60..80;
// - alpha 0.5: white 40 x 40 at x 160..200, y 90..130.
bool AddSpriteScene(FileToWrite& assets, FileToWrite& level, ScriptRuntimeManager& scripts, ScriptMapper& mapper)
{
    TouchRoom room{assets,
                   level,
                   scripts,
                   {&Game::WidgetAtlas::s_Type, &Game::WidgetPanel::s_Type, &Game::SpriteWidget::s_Type,
                    &Game::TextureWidget::s_Type},
                   {130, 131, 132, 133},
                   700,
                   {}};
    if (!room.MakeScripts("sprites"))
        return false;
    Shader* widgetShader = mapper.FindShaderByName(kRuntimeWidgetShader);
    auto* atlasTexture = Make<Texture2D>();
    auto* pointTexture = Make<Texture2D>();
    auto* atlasMaterial = Make<Material>();
    auto* sceneMaterial = Make<Material>();
    if (widgetShader == nullptr || atlasTexture == nullptr || pointTexture == nullptr || atlasMaterial == nullptr ||
        sceneMaterial == nullptr || !atlasTexture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1, 0) ||
        !pointTexture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0))
    {
        std::fprintf(stderr, "tarvo-datagen: the sprite scene's shader, textures or materials cannot be made\n");
        return false;
    }
    // Data row 0 is the texture's bottom; the atlas measures its rectangles from the top row.
    atlasTexture->SetName("Sprites Atlas");
    atlasTexture->GetSettingsForEdit().m_FilterMode = 0;
    uint8_t* texels = atlasTexture->GetCPUImage()->GetData();
    std::memset(texels, 0, 64 * 64 * 4);
    for (int row = 48; row < 64; ++row)
        for (int x = 0; x < 48; ++x)
        {
            uint8_t* t = texels + (row * 64 + x) * 4;
            const int fx = x, fy = row - 48;
            const bool border = fx < 4 || fx >= 12 || fy < 4 || fy >= 12;
            const uint8_t frame[3] = {uint8_t(border ? 255 : 0), uint8_t(border ? 0 : 255), 0};
            const uint8_t yellow[3] = {255, 255, 0};
            const uint8_t white[3] = {255, 255, 255};
            const uint8_t* rgb = x < 16 ? frame : x < 32 ? yellow : white;
            t[0] = rgb[0];
            t[1] = rgb[1];
            t[2] = rgb[2];
            t[3] = 255;
        }
    pointTexture->SetName("Sprites Point Texture");
    pointTexture->GetSettingsForEdit().m_FilterMode = 0;
    const uint8_t quadrants[16] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 255, 255, 0, 255, 255};
    std::memcpy(pointTexture->GetCPUImage()->GetData(), quadrants, sizeof quadrants);
    const FastPropertyName mainTex("_MainTex");
    atlasMaterial->SetName("Sprites Atlas");
    atlasMaterial->SetShader(widgetShader);
    atlasMaterial->GetSavedProperties().m_TexEnvs[mainTex].m_Texture = atlasTexture;
    sceneMaterial->SetName("Sprites Scene Material");
    sceneMaterial->SetShader(widgetShader);
    sceneMaterial->GetSavedProperties().m_TexEnvs[mainTex].m_Texture = pointTexture;
    assets.objects.push_back({134, atlasTexture});
    assets.objects.push_back({135, pointTexture});
    assets.objects.push_back({136, atlasMaterial});
    assets.objects.push_back({137, sceneMaterial});

    GameObject& cameraObject = CreateGameObject("Sprites.Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(120.0f);
    room.Place(cameraObject, Vector3f(160.0f, 120.0f, -10.0f));
    level.objects.push_back({room.pathID++, camera});

    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
    GameObject& atlasObject = CreateGameObject("Sprites.Atlas", {"Transform"});
    room.Place(atlasObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* atlas = static_cast<Game::WidgetAtlas*>(room.AddScriptInstance(atlasObject, 0));
    if (atlas == nullptr)
        return false;
    atlas->material = qv::AsObject<TarvoEngine::Material>(wrap(atlasMaterial));
    const struct
    {
        const char* name;
        TarvoEngine::Rect outer, inner;
    } records[] = {{"frame", {0, 0, 16, 16}, {4, 4, 8, 8}},
                   {"yellow", {16, 0, 16, 16}, {16, 0, 16, 16}},
                   {"white", {32, 0, 16, 16}, {32, 0, 16, 16}}};
    for (const auto& r : records)
    {
        qv::Ref<Game::AtlasSprite> sprite = qv::New<Game::AtlasSprite>();
        sprite->name = System::String::FromUtf8(r.name);
        sprite->outerRect = r.outer;
        sprite->innerRect = r.inner;
        atlas->sprites->Add(sprite);
    }

    auto panel = [&](const char* name) -> Game::WidgetPanel*
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        room.Place(go, Vector3f(0.0f, 0.0f, 0.0f));
        return static_cast<Game::WidgetPanel*>(room.AddScriptInstance(go, 1));
    };
    // A widget of the script `index` on a child of the panel, centred at (x, y), w x h pixels.
    auto widget = [&](Game::WidgetPanel* parent, size_t index, float x, float y, float w, float h) -> ScriptingObjectPtr
    {
        GameObject& go = CreateGameObject("Sprites.Widget", {"Transform"});
        auto* parentTransform = static_cast<Transform*>(GetCachedNativePointer(parent->get_transform().get()));
        go.QueryTransform()->SetParent(parentTransform, Transform::kLocalPositionStays);
        go.QueryTransform()->SetLocalScale(Vector3f(w, h, 1.0f));
        room.Place(go, Vector3f(x, y, 0.0f));
        return room.AddScriptInstance(go, index);
    };
    auto sprite = [&](Game::WidgetPanel* parent, const char* name, Game::SpriteType type, float x, float y, float w,
                      float h) -> Game::SpriteWidget*
    {
        auto* s = static_cast<Game::SpriteWidget*>(widget(parent, 2, x, y, w, h));
        if (s != nullptr)
        {
            s->atlas = atlas;
            s->spriteName = System::String::FromUtf8(name);
            s->type = type;
        }
        return s;
    };
    Game::WidgetPanel* main = panel("Sprites.Panel");
    Game::WidgetPanel* hard = panel("Sprites.HardClip");
    Game::WidgetPanel* soft = panel("Sprites.SoftClip");
    Game::WidgetPanel* faded = panel("Sprites.HalfAlpha");
    if (main == nullptr || hard == nullptr || soft == nullptr || faded == nullptr)
        return false;
    hard->SetClipMode(1);
    hard->SetClipRegion(TarvoEngine::Vector4{60.0f, 110.0f, 60.0f, 40.0f});
    soft->SetClipMode(3);
    soft->SetClipRegion(TarvoEngine::Vector4{60.5f, 70.0f, 60.0f, 40.0f});
    soft->SetClipSoftness(TarvoEngine::Vector2{10.0f, 10.0f});
    faded->SetAlpha(0.5f);
    using Game::FillDirection;
    using Game::SpriteType;
    Game::SpriteWidget* made[] = {
        sprite(main, "frame", SpriteType::Sliced, 60, 210, 100, 40),
        sprite(main, "frame", SpriteType::Sliced, 180, 210, 100, 40),
        sprite(main, "yellow", SpriteType::Filled, 30, 160, 40, 40),
        sprite(main, "yellow", SpriteType::Filled, 80, 160, 40, 40),
        sprite(main, "yellow", SpriteType::Filled, 130, 160, 40, 40),
        sprite(main, "yellow", SpriteType::Filled, 180, 160, 40, 40),
        sprite(main, "yellow", SpriteType::Filled, 230, 160, 40, 40),
        sprite(main, "white", SpriteType::Simple, 300, 230, 10, 10),
        sprite(hard, "white", SpriteType::Simple, 60, 110, 100, 20),
        sprite(soft, "white", SpriteType::Simple, 60, 70, 100, 20),
        sprite(faded, "white", SpriteType::Simple, 180, 110, 40, 40),
    };
    if (std::find(std::begin(made), std::end(made), nullptr) != std::end(made))
    {
        std::fprintf(stderr, "tarvo-datagen: the sprites cannot be added: %s\n", room.error.c_str());
        return false;
    }
    made[1]->fillCenter = false;
    const struct
    {
        FillDirection direction;
        float amount;
        bool invert;
    } fills[] = {{FillDirection::Horizontal, 0.5f, false},
                 {FillDirection::Horizontal, 0.5f, true},
                 {FillDirection::Radial360, 0.25f, false},
                 {FillDirection::Radial360, 0.0f, false},
                 {FillDirection::Radial360, 0.25f, true}};
    for (size_t i = 0; i < std::size(fills); ++i)
    {
        made[2 + i]->fillDirection = fills[i].direction;
        made[2 + i]->fillAmount = fills[i].amount;
        made[2 + i]->invert = fills[i].invert;
    }
    auto* own = static_cast<Game::TextureWidget*>(widget(main, 3, 280, 160, 40, 40));
    auto* sharedA = static_cast<Game::TextureWidget*>(widget(main, 3, 20, 20, 20, 20));
    auto* sharedB = static_cast<Game::TextureWidget*>(widget(main, 3, 60, 20, 20, 20));
    if (own == nullptr || sharedA == nullptr || sharedB == nullptr)
        return false;
    own->texture = qv::AsObject<TarvoEngine::Texture>(wrap(pointTexture));
    for (Game::TextureWidget* t : {sharedA, sharedB})
        t->set_Material(qv::AsObject<TarvoEngine::Material>(wrap(sceneMaterial)));
    return true;
}

// A bitmap font of solid blocks: a white 64 x 64 atlas (point sampled, the widget shader) whose
// sprite "font" is its 16 x 16 top left, as the assets `assetID` (texture) and the next (material),
// and the objects PREFIX.Atlas and PREFIX.Font with the room's scripts `atlasScript` and
// `fontScript`. Its size is 10, each glyph the caller's (BlockGlyph). Null, told why, when it cannot
// be made.
Game::WidgetFont* AddBlockFont(TouchRoom& room, ScriptMapper& mapper, const char* prefix, int64_t assetID,
                               size_t atlasScript, size_t fontScript)
{
    const std::string name(prefix);
    Shader* widgetShader = mapper.FindShaderByName(kRuntimeWidgetShader);
    auto* atlasTexture = Make<Texture2D>();
    auto* atlasMaterial = Make<Material>();
    if (widgetShader == nullptr || atlasTexture == nullptr || atlasMaterial == nullptr ||
        !atlasTexture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1, 0))
    {
        std::fprintf(stderr, "tarvo-datagen: the %s font's shader, texture or material cannot be made\n", prefix);
        return nullptr;
    }
    atlasTexture->SetName((name + " Atlas").c_str());
    atlasTexture->GetSettingsForEdit().m_FilterMode = 0;
    std::memset(atlasTexture->GetCPUImage()->GetData(), 255, 64 * 64 * 4);
    atlasMaterial->SetName((name + " Atlas").c_str());
    atlasMaterial->SetShader(widgetShader);
    atlasMaterial->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = atlasTexture;
    room.assets.objects.push_back({assetID, atlasTexture});
    room.assets.objects.push_back({assetID + 1, atlasMaterial});

    GameObject& atlasObject = CreateGameObject((name + ".Atlas").c_str(), {"Transform"});
    room.Place(atlasObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* atlas = static_cast<Game::WidgetAtlas*>(room.AddScriptInstance(atlasObject, atlasScript));
    GameObject& fontObject = CreateGameObject((name + ".Font").c_str(), {"Transform"});
    room.Place(fontObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* font = static_cast<Game::WidgetFont*>(room.AddScriptInstance(fontObject, fontScript));
    if (atlas == nullptr || font == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the %s font cannot be added: %s\n", prefix, room.error.c_str());
        return nullptr;
    }
    atlas->material = qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(atlasMaterial));
    qv::Ref<Game::AtlasSprite> fontSprite = qv::New<Game::AtlasSprite>();
    fontSprite->name = System::String::FromUtf8("font");
    fontSprite->outerRect = TarvoEngine::Rect{0, 0, 16, 16};
    fontSprite->innerRect = TarvoEngine::Rect{0, 0, 16, 16};
    atlas->sprites->Add(fontSprite);
    font->spriteAtlas = atlas;
    qv::Ref<Game::BitmapFont> data = font->glyphData;
    data->CharSize = 10;
    data->TexWidth = 16;
    data->TexHeight = 16;
    data->SpriteName = System::String::FromUtf8("font");
    return font;
}

// A block font's glyph: `width` x 8 (none when 0) one pixel down and `offsetX` right of the pen,
// which advances `advance`.
qv::Ref<Game::BitmapGlyph> BlockGlyph(Game::WidgetFont& font, char16_t code, int32_t width, int32_t offsetX,
                                      int32_t advance)
{
    qv::Ref<Game::BitmapGlyph> g = font.glyphData->GetGlyph(code, true);
    g->Width = width;
    g->Height = width > 0 ? 8 : 0;
    g->OffsetX = offsetX;
    g->OffsetY = width > 0 ? 1 : 0;
    g->Advance = advance;
    return g;
}

// The game's text font: a block font (AddBlockFont) whose space advances 4 and every other printable
// ASCII glyph is 5 x 8 advancing 6.
Game::WidgetFont* AddTextFont(TouchRoom& room, ScriptMapper& mapper, const char* prefix, int64_t assetID,
                              size_t atlasScript, size_t fontScript)
{
    Game::WidgetFont* font = AddBlockFont(room, mapper, prefix, assetID, atlasScript, fontScript);
    if (font == nullptr)
        return nullptr;
    BlockGlyph(*font, u' ', 0, 0, 4);
    for (char16_t c = u'!'; c <= u'~'; ++c)
        BlockGlyph(*font, c, 5, 0, 6);
    return font;
}

// The labels scene on a 320 x 240 screen: the sprites scene's camera over one panel. The atlas
// texture (64 x 64, point sampled) is white; its sprite "font" (16 x 16 at the top left) holds the
// font's texture. Every glyph is a solid block of it (the font's size 10, its texture 16 x 16): "A"
// 5 x 8 one pixel right and down of the pen advancing 8, "B" 5 x 8 one down advancing 7 and kerned
// -1 after "A", the space advancing 4, "[", "]", "-", "F" and "0" 4 x 8 one down advancing 6. Labels
// (scale 10, so one font pixel is one screen pixel; pivot top left unless told) at their transform:
// - "ABA" white at (20, 220);
// - "[FF0000]A[-]B" green at (20, 190), and with codes off at (120, 190);
// - "A" white with a red shadow at distance (1, 1) at (20, 160);
// - "AB AB" white, line width 20 (between "AB", 14, and "AB AB", 32), at (20, 130);
// - "AB" white, pivot top, line width 21 (odd), at (250, 220).
bool AddLabelScene(FileToWrite& assets, FileToWrite& level, ScriptRuntimeManager& scripts, ScriptMapper& mapper)
{
    TouchRoom room{
        assets,
        level,
        scripts,
        {&Game::WidgetAtlas::s_Type, &Game::WidgetPanel::s_Type, &Game::WidgetFont::s_Type, &Game::LabelWidget::s_Type},
        {130, 131, 132, 133},
        700,
        {}};
    if (!room.MakeScripts("labels"))
        return false;
    GameObject& cameraObject = CreateGameObject("Labels.Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(120.0f);
    room.Place(cameraObject, Vector3f(160.0f, 120.0f, -10.0f));
    level.objects.push_back({room.pathID++, camera});

    Game::WidgetFont* font = AddBlockFont(room, mapper, "Labels", 134, 0, 2);
    GameObject& panelObject = CreateGameObject("Labels.Panel", {"Transform"});
    room.Place(panelObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* panel = static_cast<Game::WidgetPanel*>(room.AddScriptInstance(panelObject, 1));
    if (font == nullptr || panel == nullptr)
        return false;
    BlockGlyph(*font, u'A', 5, 1, 8);
    BlockGlyph(*font, u'B', 5, 0, 7)->SetKerning(u'A', -1);
    BlockGlyph(*font, u' ', 0, 0, 4);
    for (char16_t c : {u'[', u']', u'-', u'F', u'0'})
        BlockGlyph(*font, c, 4, 0, 6);

    struct LabelPlace
    {
        const char* text;
        float x, y;
        TarvoEngine::Color colour;
        bool encoding;
        int32_t effect, lineWidth;
        Game::WidgetPivot pivot;
    };
    const TarvoEngine::Color white{1, 1, 1, 1}, green{0, 1, 0, 1};
    const LabelPlace places[] = {
        {"ABA", 20, 220, white, true, 0, 0, Game::WidgetPivot::TopLeft},
        {"[FF0000]A[-]B", 20, 190, green, true, 0, 0, Game::WidgetPivot::TopLeft},
        {"[FF0000]A[-]B", 120, 190, green, false, 0, 0, Game::WidgetPivot::TopLeft},
        {"A", 20, 160, white, true, 1, 0, Game::WidgetPivot::TopLeft},
        {"AB AB", 20, 130, white, true, 0, 20, Game::WidgetPivot::TopLeft},
        {"AB", 250, 220, white, true, 0, 21, Game::WidgetPivot::Top},
    };
    for (const LabelPlace& p : places)
    {
        GameObject& go = CreateGameObject("Labels.Label", {"Transform"});
        go.QueryTransform()->SetParent(panelObject.QueryTransform(), Transform::kLocalPositionStays);
        go.QueryTransform()->SetLocalScale(Vector3f(10.0f, 10.0f, 1.0f));
        room.Place(go, Vector3f(p.x, p.y, 0.0f));
        auto* label = static_cast<Game::LabelWidget*>(room.AddScriptInstance(go, 3));
        if (label == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the labels cannot be added: %s\n", room.error.c_str());
            return false;
        }
        label->font = font;
        label->text = System::String::FromUtf8(p.text);
        label->encoding = p.encoding;
        label->effectStyle = p.effect;
        label->effectColor = TarvoEngine::Color{1, 0, 0, 1};
        label->lineWidth = p.lineWidth;
        label->SetColor(p.colour);
        label->set_Pivot(p.pivot);
        go.QueryTransform()->SetPosition(Vector3f(p.x, p.y, 0.0f)); // the pivot setter keeps the drawn place
    }
    return true;
}

// The ui-buttons scene on a 320 x 240 screen: an orthographic camera at (160, 120) one unit a pixel
// with the event camera, and a panel at the origin clipping (mode 1) to x 60..180, y 20..220. Below
// it two buttons on the UI layer (5), box colliders sized by their scale: A centred (100, 120) and B
// centred (180, 120), each 78 x 40; B's right half lies outside the clip. Both carry the check
// that reports their UI messages.
bool AddUiButtonScene(FileToWrite& level, FileToWrite& assets, ScriptRuntimeManager& scripts)
{
    constexpr int kUiLayer = 5;
    TouchRoom room{assets,
                   level,
                   scripts,
                   {&Game::WidgetEventCamera::s_Type, &Game::WidgetPanel::s_Type, &PlayerCheck::UiMessageCheck::s_Type},
                   {140, 141, 142},
                   760,
                   {}};
    if (!room.MakeScripts("ui-buttons"))
        return false;
    GameObject& cameraObject = CreateGameObject("UiButtons.Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(120.0f);
    camera->SetCullingMask(1u << kUiLayer);
    room.Place(cameraObject, Vector3f(160.0f, 120.0f, -10.0f));
    level.objects.push_back({room.pathID++, camera});
    if (room.AddScript(cameraObject, 0) == nullptr)
        return false;
    GameObject& panelObject = CreateGameObject("UiButtons.Panel", {"Transform"});
    panelObject.SetLayer(kUiLayer);
    room.Place(panelObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* panel = static_cast<Game::WidgetPanel*>(room.AddScriptInstance(panelObject, 1));
    if (panel == nullptr)
        return false;
    panel->SetClipMode(1);
    panel->SetClipRegion(TarvoEngine::Vector4{120.0f, 120.0f, 120.0f, 200.0f});
    for (const auto& [name, x] : {std::pair<const char*, float>{"A", 100.0f}, {"B", 180.0f}})
    {
        GameObject& button = CreateGameObject(name, {"Transform", "BoxCollider"});
        button.SetLayer(kUiLayer);
        button.QueryTransform()->SetParent(panelObject.QueryTransform(), Transform::kLocalPositionStays);
        button.QueryTransform()->SetLocalScale(Vector3f(78.0f, 40.0f, 1.0f));
        room.Place(button, Vector3f(x, 120.0f, 0.0f));
        level.objects.push_back({room.pathID++, &button.GetComponentAtIndex(1)});
        if (room.AddScript(button, 2) == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the ui-buttons checks cannot be added: %s\n", room.error.c_str());
            return false;
        }
    }
    return true;
}

// The widget-controls scene on a 320 x 240 screen: the ui-buttons camera (orthographic, one unit a
// pixel, layer 5, the event camera, clearing black) over one panel at the origin. The atlas (64 x
// 64, point sampled) holds "frame" (16 x 16, 4-pixel red borders round a green centre) and "white".
// - the volume slider (its object at (60, 200), a box collider over x 60..260, y 190..210): a white
//   fill 200 x 16 from x 60 (pivot left) scaled by the value, a framed thumb 12 x 24 with a collider
//   at the fill's end; its value is the sound volume (SoundVolumeSlider);
// - the scroll bar (object at (60, 140)): a framed track 200 x 20 from x 60 with a collider and a
//   white bar of a quarter of the free track at value 0;
// - a table of four white 16 x 16 cells, three columns, 2 units apart, from (60, 90);
// - the saved checkbox "Music" at (290, 200): a frame 24 x 24 with a collider and a white 12 x 12
//   check mark, ticked unless the preferences say otherwise (SavedOption).
bool AddWidgetControlsScene(FileToWrite& assets, FileToWrite& level, ScriptRuntimeManager& scripts,
                            ScriptMapper& mapper)
{
    constexpr int kUiLayer = 5;
    TouchRoom room{assets,
                   level,
                   scripts,
                   {&Game::WidgetEventCamera::s_Type, &Game::WidgetPanel::s_Type, &Game::WidgetAtlas::s_Type,
                    &Game::SpriteWidget::s_Type, &Game::SliderWidget::s_Type, &Game::SoundVolumeSlider::s_Type,
                    &Game::ScrollBarWidget::s_Type, &Game::TableLayout::s_Type, &Game::CheckboxWidget::s_Type,
                    &Game::SavedOption::s_Type},
                   {180, 181, 182, 183, 184, 185, 186, 187, 188, 189},
                   2000,
                   {}};
    if (!room.MakeScripts("widget-controls"))
        return false;
    enum
    {
        kEventCamera,
        kPanel,
        kAtlas,
        kSprite,
        kSlider,
        kVolume,
        kScrollBar,
        kTable,
        kCheckbox,
        kSavedOption
    };
    Shader* widgetShader = mapper.FindShaderByName(kRuntimeWidgetShader);
    auto* atlasTexture = Make<Texture2D>();
    auto* atlasMaterial = Make<Material>();
    if (widgetShader == nullptr || atlasTexture == nullptr || atlasMaterial == nullptr ||
        !atlasTexture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1, 0))
    {
        std::fprintf(stderr, "tarvo-datagen: the widget-controls atlas cannot be made\n");
        return false;
    }
    atlasTexture->SetName("Widget Controls Atlas");
    atlasTexture->GetSettingsForEdit().m_FilterMode = 0;
    uint8_t* texels = atlasTexture->GetCPUImage()->GetData();
    std::memset(texels, 0, 64 * 64 * 4);
    // Data row 0 is the bottom; the atlas measures from the top row.
    for (int row = 48; row < 64; ++row)
        for (int x = 0; x < 32; ++x)
        {
            uint8_t* t = texels + (row * 64 + x) * 4;
            const int fy = row - 48;
            const bool border = x < 4 || (x >= 12 && x < 16) || fy < 4 || fy >= 12;
            const bool white = x >= 16;
            t[0] = uint8_t(white || border ? 255 : 0);
            t[1] = uint8_t(white || !border ? 255 : 0);
            t[2] = uint8_t(white ? 255 : 0);
            t[3] = 255;
        }
    atlasMaterial->SetName("Widget Controls Atlas");
    atlasMaterial->SetShader(widgetShader);
    atlasMaterial->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = atlasTexture;
    assets.objects.push_back({190, atlasTexture});
    assets.objects.push_back({191, atlasMaterial});

    GameObject& cameraObject = CreateGameObject("WidgetControls.Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(120.0f);
    camera->SetCullingMask(1u << kUiLayer);
    room.Place(cameraObject, Vector3f(160.0f, 120.0f, -10.0f));
    level.objects.push_back({room.pathID++, camera});
    if (room.AddScript(cameraObject, kEventCamera) == nullptr)
        return false;

    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
    auto managedTransform = [&](GameObject& go)
    { return qv::AsObject<TarvoEngine::Transform>(wrap(go.QueryTransform())); };
    GameObject& atlasObject = CreateGameObject("WidgetControls.Atlas", {"Transform"});
    room.Place(atlasObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* atlas = static_cast<Game::WidgetAtlas*>(room.AddScriptInstance(atlasObject, kAtlas));
    if (atlas == nullptr)
        return false;
    atlas->material = qv::AsObject<TarvoEngine::Material>(wrap(atlasMaterial));
    const struct
    {
        const char* name;
        TarvoEngine::Rect outer, inner;
    } records[] = {{"frame", {0, 0, 16, 16}, {4, 4, 8, 8}}, {"white", {16, 0, 16, 16}, {16, 0, 16, 16}}};
    for (const auto& r : records)
    {
        qv::Ref<Game::AtlasSprite> entry = qv::New<Game::AtlasSprite>();
        entry->name = System::String::FromUtf8(r.name);
        entry->outerRect = r.outer;
        entry->innerRect = r.inner;
        atlas->sprites->Add(entry);
    }

    GameObject& panelObject = CreateGameObject("WidgetControls.Panel", {"Transform"});
    panelObject.SetLayer(kUiLayer);
    room.Place(panelObject, Vector3f(0.0f, 0.0f, 0.0f));
    if (room.AddScriptInstance(panelObject, kPanel) == nullptr)
        return false;
    // An object on the UI layer under `parent`, at the world point, with its scale and an optional
    // box collider of the given size and centre (local units).
    auto object = [&](const char* name, GameObject& parent, Vector3f at, Vector3f scale, bool collider,
                      Vector3f size = Vector3f(1, 1, 1), Vector3f centre = Vector3f(0, 0, 0)) -> GameObject&
    {
        GameObject& go =
            collider ? CreateGameObject(name, {"Transform", "BoxCollider"}) : CreateGameObject(name, {"Transform"});
        go.SetLayer(kUiLayer);
        go.QueryTransform()->SetParent(parent.QueryTransform(), Transform::kLocalPositionStays);
        go.QueryTransform()->SetLocalScale(scale);
        room.Place(go, at);
        if (collider)
        {
            auto* box = go.QueryComponent<BoxCollider>();
            box->SetSize(size);
            box->SetCenter(centre);
            level.objects.push_back({room.pathID++, box});
        }
        return go;
    };
    auto sprite = [&](GameObject& go, const char* name, Game::SpriteType type,
                      Game::WidgetPivot pivot) -> Game::SpriteWidget*
    {
        auto* s = static_cast<Game::SpriteWidget*>(room.AddScriptInstance(go, kSprite));
        if (s != nullptr)
        {
            s->atlas = atlas;
            s->spriteName = System::String::FromUtf8(name);
            s->type = type;
            // The pivot setter keeps the drawn place; the object stays where it was placed.
            const Vector3f at = go.QueryTransform()->GetPosition();
            s->set_Pivot(pivot);
            go.QueryTransform()->SetPosition(at);
            s->set_Depth(1);
        }
        return s;
    };
    using Game::SpriteType;
    using Game::WidgetPivot;

    // The volume slider.
    GameObject& sliderObject = object("Volume", panelObject, Vector3f(60, 200, 0), Vector3f(1, 1, 1), true,
                                      Vector3f(200, 20, 1), Vector3f(100, 0, 0));
    GameObject& fill = object("Volume.Fill", sliderObject, Vector3f(60, 200, 0), Vector3f(200, 16, 1), false);
    GameObject& thumb = object("Volume.Thumb", sliderObject, Vector3f(260, 200, -1), Vector3f(12, 24, 1), true);
    Game::SpriteWidget* fillSprite = sprite(fill, "white", SpriteType::Simple, WidgetPivot::Left);
    Game::SpriteWidget* thumbSprite = sprite(thumb, "frame", SpriteType::Sliced, WidgetPivot::Center);
    auto* slider = static_cast<Game::SliderWidget*>(room.AddScriptInstance(sliderObject, kSlider));
    if (fillSprite == nullptr || thumbSprite == nullptr || slider == nullptr ||
        room.AddScriptInstance(sliderObject, kVolume) == nullptr)
        return false;
    thumbSprite->set_Depth(2);
    slider->foreground = managedTransform(fill);
    slider->thumb = managedTransform(thumb);

    // The scroll bar.
    GameObject& barObject = object("Scroll", panelObject, Vector3f(60, 140, 0), Vector3f(1, 1, 1), false);
    GameObject& track = object("Scroll.Track", barObject, Vector3f(60, 140, 0), Vector3f(200, 20, 1), true,
                               Vector3f(1, 1, 1), Vector3f(0.5f, 0, 0));
    GameObject& bar = object("Scroll.Bar", barObject, Vector3f(60, 140, -1), Vector3f(56, 20, 1), false);
    Game::SpriteWidget* trackSprite = sprite(track, "frame", SpriteType::Sliced, WidgetPivot::Left);
    Game::SpriteWidget* barSprite = sprite(bar, "white", SpriteType::Sliced, WidgetPivot::Left);
    auto* scrollBar = static_cast<Game::ScrollBarWidget*>(room.AddScriptInstance(barObject, kScrollBar));
    if (trackSprite == nullptr || barSprite == nullptr || scrollBar == nullptr)
        return false;
    barSprite->set_Depth(2);
    scrollBar->background = trackSprite;
    scrollBar->foreground = barSprite;
    scrollBar->barSize = 0.25f;
    scrollBar->scrollValue = 0.0f;

    // The table.
    GameObject& tableObject = object("Table", panelObject, Vector3f(60, 90, 0), Vector3f(1, 1, 1), false);
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "Table.Cell" + std::to_string(i);
        GameObject& cell = object(name.c_str(), tableObject, Vector3f(60, 90, 0), Vector3f(16, 16, 1), false);
        if (sprite(cell, "white", SpriteType::Simple, WidgetPivot::Center) == nullptr)
            return false;
    }
    auto* table = static_cast<Game::TableLayout*>(room.AddScriptInstance(tableObject, kTable));
    if (table == nullptr)
        return false;
    table->columns = 3;
    table->spacing = TarvoEngine::Vector2{2.0f, 2.0f};

    // The saved checkbox.
    GameObject& music =
        object("Music", panelObject, Vector3f(290, 200, 0), Vector3f(1, 1, 1), true, Vector3f(24, 24, 1));
    GameObject& box = object("Music.Box", music, Vector3f(290, 200, 0), Vector3f(24, 24, 1), false);
    GameObject& mark = object("Music.Mark", music, Vector3f(290, 200, -1), Vector3f(12, 12, 1), false);
    Game::SpriteWidget* boxSprite = sprite(box, "frame", SpriteType::Sliced, WidgetPivot::Center);
    Game::SpriteWidget* markSprite = sprite(mark, "white", SpriteType::Simple, WidgetPivot::Center);
    auto* checkbox = static_cast<Game::CheckboxWidget*>(room.AddScriptInstance(music, kCheckbox));
    if (boxSprite == nullptr || markSprite == nullptr || checkbox == nullptr ||
        room.AddScriptInstance(music, kSavedOption) == nullptr)
        return false;
    markSprite->set_Depth(2);
    checkbox->checkMark = markSprite;
    return true;
}

// The hud scene on the 640 x 360 screen. Its 3D part (SmokeRoom::BuildHudRoom) is shared assets and
// scene objects from 1300; the project's layers 10 and 11 are the inventory's shown and hidden
// ones. An orthographic UI camera (one unit a pixel, depth only, layer 5) carries the event camera;
// its panel holds the strip's three 64 x 64 slots centred at (60, 180), (140, 180) and (220, 180)
// (inactive until they show an entry), the drag icon, the back button (48 x 48 at (600, 180)) and
// the item prompt (a grey 220 x 220 backdrop and the 200 x 200 picture in the middle). The
// controller's object holds the touch-screen controls and their receiver, the inventory manager
// (first, so it is there for the renderers' Awake), the game controller and the eyepiece.
// The components that scripts added while the scene was made (the controller's touch interface and
// audio source, a camera's GUI layer): written after the rest, from `pathID` on.
void WriteAddedComponents(FileToWrite& level, int64_t& pathID)
{
    std::set<Object*> written;
    for (auto& e : level.objects)
        written.insert(e.second);
    std::vector<Object*> added;
    for (auto& e : level.objects)
        if (auto* go = dynamic_cast<GameObject*>(e.second))
            for (size_t c = 0; c < go->GetComponentCount(); ++c)
                if (!written.count(&go->GetComponentAtIndex(int(c))))
                    added.push_back(&go->GetComponentAtIndex(int(c)));
    for (Object* component : added)
        level.objects.push_back({pathID++, component});
}

bool AddHudScene(SmokeRoom::Content& room3d, FileToWrite& level, FileToWrite& assets, FileToWrite& shared,
                 ScriptRuntimeManager& scripts, TagManager& tags)
{
    using SmokeRoom::kHudIconLayer;
    constexpr int kUiLayer = 5;
    SmokeRoom::HudRoom hud;
    if (!SmokeRoom::BuildHudRoom(room3d, hud))
        return false;
    tags.RegisterLayer(kHudIconLayer, kRuntimeInventoryShownLayer);
    tags.RegisterLayer(kHudIconLayer + 1, kRuntimeInventoryHiddenLayer);
    int64_t pathID = 1300;
    for (size_t i = 0; i < room3d.shaders.size(); ++i)
    {
        shared.raw[pathID] = &room3d.shaderBytes[i];
        shared.objects.push_back({pathID++, room3d.shaders[i]});
    }
    for (Object* asset : room3d.assets)
        shared.objects.push_back({pathID++, asset});
    auto* grey = Make<Texture2D>();
    if (grey == nullptr || !grey->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0))
        return false;
    grey->SetName("Hud.Grey");
    std::memset(grey->GetCPUImage()->GetData(), 160, 4 * 4 * 4);
    shared.objects.push_back({pathID++, grey});
    int64_t hudClipPathID = pathID;
    pathID = 1300;
    for (Object* object : room3d.scene)
        level.objects.push_back({pathID++, object});
    level.externals.push_back(shared.stream);

    TouchRoom room{assets,
                   level,
                   scripts,
                   {&Game::InventoryManager::s_Type,
                    &Game::ControlManagerIOS::s_Type,
                    &Game::TouchReceiver::s_Type,
                    &Game::GameController::s_Type,
                    &Game::Goggles::s_Type,
                    &Game::HUD::s_Type,
                    &Game::WidgetEventCamera::s_Type,
                    &Game::WidgetPanel::s_Type,
                    &Game::TextureWidget::s_Type,
                    &Game::HUDFlash::s_Type,
                    &Game::InventorySlot::s_Type,
                    &Game::InventoryViewer::s_Type,
                    &Game::HUDButton::s_Type,
                    &Game::ItemPrompt::s_Type,
                    &Game::LabelWidget::s_Type,
                    &Game::InventoryItem::s_Type,
                    &Game::InventoryItemRenderer::s_Type,
                    &Game::Face::s_Type,
                    &Game::PuzzleItemReceiveInventory::s_Type,
                    &Game::CameraController::s_Type,
                    &Game::CameraLimitsFixed::s_Type,
                    &Game::HudCheck::s_Type,
                    &Game::InventoryItemPickup::s_Type,
                    &Game::InventoryItemRepeatPickup::s_Type,
                    &Game::InventoryCollectionPickup::s_Type,
                    &Game::VisibilityController::s_Type,
                    &Game::AnimEventTriggerAnim::s_Type,
                    &Game::AnimationSaver::s_Type},
                   {300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313,
                    314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 326, 327},
                   1500,
                   {}};
    enum : size_t
    {
        kManager,
        kControls,
        kReceiver,
        kController,
        kGoggles,
        kHud,
        kEventCamera,
        kPanel,
        kTexture,
        kFlash,
        kSlot,
        kViewer,
        kButton,
        kPrompt,
        kLabel,
        kItem,
        kRenderer,
        kFace,
        kKeyhole,
        kCameraController,
        kLimits,
        kCheck,
        kPickup,
        kRepeatPickup,
        kCollectionPickup,
        kVisibility,
        kTrigger,
        kSaver
    };
    if (!room.MakeScripts("hud"))
        return false;
    bool ok = true;
    auto add = [&](GameObject& go, size_t index) -> ScriptingObjectPtr
    {
        ScriptingObjectPtr made = room.AddScriptInstance(go, index);
        if (made == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: a hud script cannot be added: %s\n", room.error.c_str());
            ok = false;
        }
        return made;
    };
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
    auto object = [&](size_t index) -> GameObject& { return *static_cast<GameObject*>(room3d.scene[index]); };

    GameObject& controls = CreateGameObject("Hud.Controller", {"Transform"});
    room.Place(controls, Vector3f(0.0f, 0.0f, 0.0f));
    auto* manager = static_cast<Game::InventoryManager*>(add(controls, kManager));
    add(controls, kControls);
    add(controls, kReceiver);
    auto* controller = static_cast<Game::GameController*>(add(controls, kController));
    add(controls, kGoggles);
    if (!ok)
        return false;
    (void)manager;
    controller->mainCamera = qv::AsObject<TarvoEngine::Transform>(wrap(object(hud.mainCamera).QueryTransform()));
    // The receiver sits on the default layer; the controller's item search looks there.
    controller->faceLayerMask = 1;

    // The UI camera and its panel.
    GameObject& uiCamera = CreateGameObject("Hud.UICamera", {"Transform", "Camera"});
    Camera* ui = uiCamera.QueryComponent<Camera>();
    ui->SetClearFlags(kCameraClearDepthOnly);
    ui->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    ui->SetOrthographic(true);
    ui->SetOrthographicSize(180.0f);
    ui->SetCullingMask(1u << kUiLayer);
    ui->SetDepth(1.0f);
    room.Place(uiCamera, Vector3f(320.0f, 180.0f, -10.0f));
    level.objects.push_back({room.pathID++, ui});
    add(uiCamera, kEventCamera);
    GameObject& panelObject = CreateGameObject("Hud.Panel", {"Transform"});
    panelObject.SetLayer(kUiLayer);
    room.Place(panelObject, Vector3f(0.0f, 0.0f, 0.0f));
    add(panelObject, kPanel);
    // A child of `parent` on the UI layer, centred at (x, y), w x h pixels.
    auto child = [&](GameObject& parent, const char* name, float x, float y, float w, float h,
                     bool collider) -> GameObject&
    {
        GameObject& go =
            collider ? CreateGameObject(name, {"Transform", "BoxCollider"}) : CreateGameObject(name, {"Transform"});
        go.SetLayer(kUiLayer);
        go.QueryTransform()->SetParent(parent.QueryTransform(), Transform::kLocalPositionStays);
        go.QueryTransform()->SetLocalScale(Vector3f(w, h, 1.0f));
        room.Place(go, Vector3f(x, y, 0.0f));
        if (collider)
            level.objects.push_back({room.pathID++, &go.GetComponentAtIndex(1)});
        return go;
    };
    auto texture = [&](GameObject& go, Texture2D* t, int depth) -> Game::TextureWidget*
    {
        auto* w = static_cast<Game::TextureWidget*>(add(go, kTexture));
        if (w != nullptr)
        {
            if (t != nullptr)
                w->texture = qv::AsObject<TarvoEngine::Texture>(wrap(t));
            w->set_Depth(depth);
        }
        return w;
    };

    // The strip (the viewer's object, so the slots find it above them): slots, drag icon, viewer.
    GameObject& stripObject = child(panelObject, "Hud.Strip", 0.0f, 0.0f, 1, 1, false);
    qv::Ref<Game::InventorySlotList> slots = qv::New<Game::InventorySlotList>();
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "Hud.Slot" + std::to_string(i);
        GameObject& slotObject = child(stripObject, name.c_str(), 60.0f + 80.0f * float(i), 180.0f, 64, 64, true);
        Game::TextureWidget* icon = texture(slotObject, nullptr, 1);
        auto* flash = static_cast<Game::HUDFlash*>(add(slotObject, kFlash));
        auto* slot = static_cast<Game::InventorySlot*>(add(slotObject, kSlot));
        if (!ok)
            return false;
        flash->set_enabled(false);
        slot->Icon = icon;
        slot->Flash = flash;
        slots->Add(slot);
        slotObject.SetActive(false);
    }
    GameObject& dragObject = child(stripObject, "Hud.DragIcon", 60.0f, 180.0f, 128, 128, false);
    // Left active: it wakes with the scene, and the strip hides it in its first update.
    Game::TextureWidget* dragIcon = texture(dragObject, nullptr, 10);
    auto* viewer = static_cast<Game::InventoryViewer*>(add(stripObject, kViewer));
    if (!ok)
        return false;
    viewer->Slots = slots;
    viewer->DragIcon = dragIcon;
    viewer->UICamera = qv::AsObject<TarvoEngine::Camera>(wrap(ui));

    // The back button.
    GameObject& back = child(panelObject, "Hud.Back", 600.0f, 180.0f, 48, 48, true);
    texture(back, grey, 1);
    auto* backRelay = static_cast<Game::HUDButton*>(add(back, kButton));
    if (!ok)
        return false;
    backRelay->Action = Game::HUDButton::kBack;

    // The item prompt.
    GameObject& promptObject = child(panelObject, "Hud.Prompt", 320.0f, 180.0f, 1, 1, false);
    GameObject& backdrop = child(promptObject, "Hud.PromptBackdrop", 320.0f, 180.0f, 220, 220, false);
    texture(backdrop, grey, 2);
    GameObject& picture = child(promptObject, "Hud.PromptPicture", 320.0f, 180.0f, 200, 200, false);
    Game::TextureWidget* pictureWidget = texture(picture, nullptr, 3);
    GameObject& name = child(promptObject, "Hud.PromptName", 320.0f, 60.0f, 1, 1, false);
    auto* nameLabel = static_cast<Game::LabelWidget*>(add(name, kLabel));
    GameObject& tap = child(promptObject, "Hud.PromptTap", 320.0f, 40.0f, 1, 1, false);
    auto* tapFlash = static_cast<Game::HUDFlash*>(add(tap, kFlash));
    auto* prompt = static_cast<Game::ItemPrompt*>(add(promptObject, kPrompt));
    if (!ok)
        return false;
    prompt->NameLabel = nameLabel;
    prompt->PictureTarget = pictureWidget;
    prompt->TapIndicator = tapFlash;

    GameObject& hudObject = CreateGameObject("Hud.HUD", {"Transform"});
    room.Place(hudObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* hudScript = static_cast<Game::HUD*>(add(hudObject, kHud));
    if (!ok)
        return false;
    hudScript->InputHost = qv::AsObject<TarvoEngine::Camera>(wrap(ui));
    hudScript->BackButton = qv::AsObject<TarvoEngine::GameObject>(wrap(&back));
    hudScript->Viewer = viewer;
    hudScript->ItemPrompt = prompt;
    hudScript->HudLayer = kUiLayer;

    // The items and their renderers.
    Game::InventoryItem* items[2] = {};
    const char* itemNames[2] = {"Red", "Blue"};
    for (int i = 0; i < 2; ++i)
    {
        auto* renderer = static_cast<Game::InventoryItemRenderer*>(add(object(hud.models[i]), kRenderer));
        GameObject& itemObject = CreateGameObject(itemNames[i], {"Transform"});
        room.Place(itemObject, Vector3f(0.0f, -20.0f, 0.0f));
        items[i] = static_cast<Game::InventoryItem*>(add(itemObject, kItem));
        if (!ok)
            return false;
        renderer->IconCamera =
            qv::AsObject<TarvoEngine::Camera>(wrap(object(hud.iconCameras[i]).QueryComponent<Camera>()));
        items[i]->Renderer = renderer;
        items[i]->DisplayNameKey = System::String::FromUtf8(i == 0 ? "ITEM_RED" : "ITEM_BLUE");
    }

    // The face, its receiver and the camera's target.
    GameObject& keyhole = object(hud.keyhole);
    auto* receiver = static_cast<Game::PuzzleItemReceiveInventory*>(add(keyhole, kKeyhole));
    GameObject& faceObject = CreateGameObject("Hud.Face", {"Transform"});
    room.Place(faceObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* face = static_cast<Game::Face*>(add(faceObject, kFace));
    GameObject& target = CreateGameObject("Hud.FaceTarget", {"Transform", "Camera"});
    room.Place(target, Vector3f(0.0f, 0.0f, -10.0f));
    Camera* targetCamera = target.QueryComponent<Camera>();
    targetCamera->SetEnabled(false);
    level.objects.push_back({room.pathID++, targetCamera});
    add(target, kLimits);
    auto* cameraController = static_cast<Game::CameraController*>(add(object(hud.mainCamera), kCameraController));
    // One pickup of each kind on the face, each with its touch receiver and visibility controller:
    // the plain one gives the green item, the repeat one the yellow item (its message while held),
    // the collection piece reveals the magenta cube and prompts for the magenta item.
    const char* pickupItems[3] = {"Green", "Yellow", "Magenta"};
    const char* pickupKeys[3] = {"ITEM_GREEN", "ITEM_YELLOW", "ITEM_PIECES_1"};
    Game::InventoryItem* pickupItem[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        GameObject& holder = i < 2 ? object(hud.pickups[i]) : CreateGameObject(pickupItems[i], {"Transform"});
        if (i == 2)
            room.Place(holder, Vector3f(0.0f, -20.0f, 0.0f));
        auto* renderer = static_cast<Game::InventoryItemRenderer*>(add(object(hud.models[2 + i]), kRenderer));
        pickupItem[i] = static_cast<Game::InventoryItem*>(add(holder, kItem));
        if (!ok)
            return false;
        renderer->IconCamera =
            qv::AsObject<TarvoEngine::Camera>(wrap(object(hud.iconCameras[2 + i]).QueryComponent<Camera>()));
        pickupItem[i]->Renderer = renderer;
        pickupItem[i]->DisplayNameKey = System::String::FromUtf8(pickupKeys[i]);
    }
    // Made before the piece that refers to it: the level's references point back only.
    auto* revealed = static_cast<Game::VisibilityController*>(add(object(hud.revealed), kVisibility));
    if (!ok)
        return false;
    revealed->visible = false;
    const size_t pickupKinds[3] = {kPickup, kRepeatPickup, kCollectionPickup};
    Game::PuzzleItem* pickups[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        GameObject& go = object(hud.pickups[i]);
        add(go, kReceiver);
        add(go, kVisibility);
        pickups[i] = static_cast<Game::PuzzleItem*>(add(go, pickupKinds[i]));
        if (!ok)
            return false;
        pickups[i]->SetState(2);
        face->Items->Add(qv::AsObject<TarvoEngine::Transform>(wrap(go.QueryTransform())));
    }
    static_cast<Game::InventoryItemRepeatPickup*>(pickups[1])->AlreadyHeldMessage =
        System::String::FromUtf8("HUD_ALREADY_HELD");
    auto* piece = static_cast<Game::InventoryCollectionPickup*>(pickups[2]);
    piece->CollectionItem = pickupItem[2];
    piece->CollectionNameKey = System::String::FromUtf8("ITEM_PIECES_1");
    piece->RevealedObjects = revealed;

    // A chime whose clip, played on load, calls Trigger by its event at 0.25 s: its trigger entry
    // starts the bell's clip, which the bell's saver records.
    auto makeClip = [&](const char* name, const char* trigger) -> AnimationClip*
    {
        auto* clip = Make<AnimationClip>();
        if (clip == nullptr)
            return nullptr;
        clip->SetName(name);
        clip->m_Legacy = true;
        clip->m_WrapMode = 1;
        Vector3Curve still;
        for (float t : {0.0f, 0.5f})
            still.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(t, Vector3f(0.0f, -20.0f, 0.0f)));
        clip->m_PositionCurves.push_back(still);
        if (trigger != nullptr)
        {
            AnimationEvent event;
            event.time = 0.25f;
            event.functionName = Game::AnimEventTriggerAnim::kTriggerMethod;
            event.data = trigger;
            clip->m_Events.push_back(event);
        }
        shared.objects.push_back({hudClipPathID++, clip});
        return clip;
    };
    AnimationClip* swing = makeClip("Hud.ChimeSwing", "Ring");
    AnimationClip* ring = makeClip("Hud.BellRing", nullptr);
    GameObject& chime = CreateGameObject("Hud.Chime", {"Transform", "Animation"});
    GameObject& bell = CreateGameObject("Hud.Bell", {"Transform", "Animation"});
    if (swing == nullptr || ring == nullptr)
        return false;
    room.Place(chime, Vector3f(0.0f, -20.0f, 0.0f));
    room.Place(bell, Vector3f(0.0f, -20.0f, 0.0f));
    for (auto [go, clip, autoPlay] : {std::tuple{&chime, swing, true}, std::tuple{&bell, ring, false}})
    {
        Animation* animation = go->QueryComponent<Animation>();
        dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
        clips.push_back(PPtr<AnimationClip>(clip));
        animation->SetClips(clips);
        if (autoPlay)
            animation->SetClip(clip);
        level.objects.push_back({room.pathID++, animation});
    }
    auto* trigger = static_cast<Game::AnimEventTriggerAnim*>(add(chime, kTrigger));
    add(bell, kSaver);
    if (!ok)
        return false;
    qv::Ref<Game::AnimationTriggerEntry> entry = qv::New<Game::AnimationTriggerEntry>();
    entry->EventName = System::String::FromUtf8("Ring");
    entry->Target = qv::AsObject<TarvoEngine::Animation>(wrap(bell.QueryComponent<Animation>()));
    entry->ClipName = System::String::FromUtf8("Hud.BellRing");
    trigger->Triggers->Add(entry);

    GameObject& checkObject = CreateGameObject("Hud.Check", {"Transform"});
    room.Place(checkObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* check = static_cast<Game::HudCheck*>(add(checkObject, kCheck));
    if (!ok)
        return false;
    receiver->items->Add(items[1]);
    receiver->SetState(2);
    face->Items->Add(qv::AsObject<TarvoEngine::Transform>(wrap(keyhole.QueryTransform())));
    check->red = items[0];
    check->blue = items[1];
    check->face = face;
    check->receiver = receiver;
    check->cameraController = cameraController;
    check->target = qv::AsObject<TarvoEngine::Camera>(wrap(targetCamera));
    check->prompt = prompt;
    check->dragIcon = dragIcon;
    check->backButton = qv::AsObject<TarvoEngine::GameObject>(wrap(&back));
    check->pickup = static_cast<Game::InventoryItemPickup*>(pickups[0]);
    check->collectionPiece = piece;
    check->bell = entry->Target;
    check->bellClip = entry->ClipName;

    // Components the engine adds by itself on the way (the main camera's GUI layer) are written too.
    WriteAddedComponents(level, room.pathID);
    return true;
}

// The built-in font "Arial.ttf" (10102): a dynamic font over the bytes of DejaVu Sans, with its own
// Alpha8 texture (10103) and the face's metrics at its size, read as the engine reads them; the
// descent is what the ascent leaves of the line height (negative: below the baseline), so that a
// line's box holds its descenders. Null when the font file cannot be read.
Font* MakeBuiltinFont(Texture2D*& texture)
{
    FILE* in = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
    if (in == nullptr)
        return nullptr;
    std::vector<char> bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    auto* font = Make<Font>();
    texture = Make<Texture2D>();
    if (font == nullptr || texture == nullptr || bytes.empty() ||
        !texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, -1, 0))
        return nullptr;
    std::memset(texture->GetCPUImage()->GetData(), 0, 256 * 256);
    texture->SetName("Font Texture");
    font->SetName("Arial");
    font->m_FontSize = 16;
    font->m_Texture = PPtr<Texture>(texture);
    FontImpl& d = font->GetImpl();
    d.m_ConvertCase = kFontConvertCaseDynamic;
    d.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    // Setting the font up puts the face's family first among the names; the stored font keeps its own.
    font->SetupDynamicFont();
    d.CloseFaces();
    d.m_FontNames.assign(1, core::string("Arial", kMemFont));
    if (d.m_Ascent <= 0.0f || font->m_LineSpacing <= d.m_Ascent)
        return nullptr;
    d.m_Descent = d.m_Ascent - font->m_LineSpacing;
    return font;
}

// The built-in skin "GameSkin/GameSkin.guiskin" (11000, script 12001): the twenty styles with their
// backgrounds (11001..11026, 4 x 4 solid textures in the engine's table order), the built-in font
// and two custom styles. The button's normal, hover and active backgrounds differ plainly, so a
// pressed button shows in a frame.
struct BuiltinSkin
{
    std::vector<Texture2D*> textures;
    GameScript* script = nullptr;
    GameBehaviour* behaviour = nullptr;
    qv::Ref<TarvoEngine::GUISkin> skin;
};

bool MakeBuiltinSkin(Font& font, BuiltinSkin& out)
{
    // Backgrounds in table order (11001 + i), with the grey of their solid colour.
    static const struct
    {
        const char* name;
        uint8_t grey;
    } kTextures[26] = {{"box", 90},
                       {"button active", 40},
                       {"button hover", 170},
                       {"button on hover", 190},
                       {"button on", 110},
                       {"button", 140},
                       {"horizontal scrollbar thumb", 120},
                       {"horizontal scrollbar", 70},
                       {"horizontalslider", 70},
                       {"slider thumb active", 60},
                       {"slider thumb", 150},
                       {"slidert humb hover", 180},
                       {"toggle active", 50},
                       {"toggle hover", 160},
                       {"toggle on hover", 200},
                       {"toggle on", 220},
                       {"toggle on active", 100},
                       {"toggle", 130},
                       {"vertical scrollbar thumb", 120},
                       {"vertical scrollbar", 70},
                       {"verticalslider", 70},
                       {"window on", 100},
                       {"window", 80},
                       {"textfield", 30},
                       {"textfield on", 45},
                       {"textfield hover", 35}};
    for (const auto& t : kTextures)
    {
        Texture2D* texture = Make<Texture2D>();
        if (texture == nullptr || !texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0))
            return false;
        texture->SetName(t.name);
        uint8_t* pixels = texture->GetCPUImage()->GetData();
        for (int i = 0; i < 16; ++i)
        {
            pixels[i * 4 + 0] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = t.grey;
            pixels[i * 4 + 3] = 255;
        }
        out.textures.push_back(texture);
    }
    out.script = CreateGameScriptForClass(&TarvoEngine::GUISkin::s_Type);
    if (out.script == nullptr)
        return false;
    out.skin = qv::AsObject<TarvoEngine::GUISkin>(
        CreateScriptableObjectOfClass(qv::GetTypeObject(&TarvoEngine::GUISkin::s_Type).get(), true));
    if (out.skin.IsNull())
        return false;
    out.behaviour = static_cast<GameBehaviour*>(GetCachedNativePointer(out.skin.get()));
    if (out.behaviour == nullptr)
        return false;
    out.behaviour->SetScriptInstanceIDInternal(out.script->GetInstanceID());
    out.behaviour->SetName("GameSkin");
    auto id = [&](int tableIndex) { return out.textures[size_t(tableIndex)]->GetInstanceID(); };
    // Per style: registered name, then normal, hover, active, on normal, on hover, on active (table
    // index, -1 for none), the text grey and the alignment.
    struct SkinStyleRow
    {
        const char* name;
        int backgrounds[6];
        float text;
        int32_t alignment;
    };
    const SkinStyleRow kStyles[20] = {
        {"box", {0, -1, -1, 0, -1, -1}, 0.8f, 1},
        {"button", {5, 2, 1, 4, 3, 1}, 0.9f, 4},
        {"toggle", {17, 13, 12, 15, 14, 16}, 0.9f, 3},
        {"label", {-1, -1, -1, -1, -1, -1}, 0.9f, 0},
        {"window", {22, -1, -1, 21, -1, -1}, 1.0f, 1},
        {"textfield", {23, 25, 24, 24, -1, -1}, 0.8f, 0},
        {"textarea", {23, 25, 24, 24, -1, -1}, 0.8f, 0},
        {"horizontalslider", {8, -1, -1, -1, -1, -1}, 0.0f, 0},
        {"horizontalsliderthumb", {10, 11, 9, -1, -1, -1}, 0.0f, 0},
        {"verticalslider", {20, -1, -1, -1, -1, -1}, 0.0f, 0},
        {"verticalsliderthumb", {10, 11, 9, -1, -1, -1}, 0.0f, 0},
        {"horizontalscrollbar", {7, -1, -1, -1, -1, -1}, 0.0f, 0},
        {"horizontalscrollbarthumb", {6, -1, -1, -1, -1, -1}, 0.0f, 0},
        {"horizontalscrollbarleftbutton", {-1, -1, -1, -1, -1, -1}, 0.0f, 0},
        {"horizontalscrollbarrightbutton", {-1, -1, -1, -1, -1, -1}, 0.0f, 0},
        {"verticalscrollbar", {19, -1, -1, -1, -1, -1}, 0.0f, 0},
        {"verticalscrollbarthumb", {18, -1, -1, -1, -1, -1}, 0.0f, 0},
        {"verticalscrollbarupbutton", {-1, -1, -1, -1, -1, -1}, 0.0f, 0},
        {"verticalscrollbardownbutton", {-1, -1, -1, -1, -1, -1}, 0.0f, 0},
        {"scrollview", {-1, -1, -1, -1, -1, -1}, 0.0f, 0},
    };
    static const int kStateOf[6] = {kGUIStyleNormal,   kGUIStyleHover,   kGUIStyleActive,
                                    kGUIStyleOnNormal, kGUIStyleOnHover, kGUIStyleOnActive};
    auto makeStyle = [&](const SkinStyleRow& row)
    {
        qv::Ref<TarvoEngine::GUIStyle> style = qv::New<TarvoEngine::GUIStyle>();
        style->set_name(System::String::FromUtf8(row.name));
        GUIStyle& record = *reinterpret_cast<GUIStyle*>(style->GetNativeOperation());
        for (int k = 0; k < 6; ++k)
            if (row.backgrounds[k] >= 0)
                record.states[kStateOf[k]].background = id(row.backgrounds[k]);
        for (GUIStyleState& state : record.states)
            state.textColor = ColorRGBAf(row.text, row.text, row.text, 1.0f);
        record.offsets[kGUIStylePadding] = {4, 4, 3, 3};
        record.SetAlignment(row.alignment);
        return style;
    };
    qv::Ref<TarvoEngine::GUISkin>& skin = out.skin;
    skin->set_box(makeStyle(kStyles[0]));
    skin->set_button(makeStyle(kStyles[1]));
    skin->set_toggle(makeStyle(kStyles[2]));
    skin->set_label(makeStyle(kStyles[3]));
    skin->set_window(makeStyle(kStyles[4]));
    skin->set_textField(makeStyle(kStyles[5]));
    skin->set_textArea(makeStyle(kStyles[6]));
    skin->set_horizontalSlider(makeStyle(kStyles[7]));
    skin->set_horizontalSliderThumb(makeStyle(kStyles[8]));
    skin->set_verticalSlider(makeStyle(kStyles[9]));
    skin->set_verticalSliderThumb(makeStyle(kStyles[10]));
    skin->set_horizontalScrollbar(makeStyle(kStyles[11]));
    skin->set_horizontalScrollbarThumb(makeStyle(kStyles[12]));
    skin->set_horizontalScrollbarLeftButton(makeStyle(kStyles[13]));
    skin->set_horizontalScrollbarRightButton(makeStyle(kStyles[14]));
    skin->set_verticalScrollbar(makeStyle(kStyles[15]));
    skin->set_verticalScrollbarThumb(makeStyle(kStyles[16]));
    skin->set_verticalScrollbarUpButton(makeStyle(kStyles[17]));
    skin->set_verticalScrollbarDownButton(makeStyle(kStyles[18]));
    skin->set_scrollView(makeStyle(kStyles[19]));
    auto custom = qv::Array<qv::Ref<TarvoEngine::GUIStyle>>::New(2);
    custom->Data()[0] = makeStyle({"header", {0, -1, -1, -1, -1, -1}, 1.0f, 4});
    custom->Data()[1] = makeStyle({"caption", {-1, -1, -1, -1, -1, -1}, 0.7f, 6});
    skin->set_customStyles(custom);
    skin->set_font(qv::AsObject<TarvoEngine::Font>(GetOrCreateScriptingWrapper(&font)));
    return true;
}

// A point-filtered texture whose texel (x, y) `paint` colours (RGBA) and the sprite over all of it
// (100 pixels per unit, the given border), named `name`; null when either cannot be made.
Sprite* MakePaintedSprite(const char* name, int width, int height,
                          const std::function<void(int x, int y, uint8_t* rgba)>& paint, Texture2D*& texture,
                          Vector4f border = Vector4f(0.0f, 0.0f, 0.0f, 0.0f))
{
    texture = Make<Texture2D>();
    Sprite* sprite = Make<Sprite>();
    if (texture == nullptr || sprite == nullptr || !texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0))
        return nullptr;
    texture->SetName(name);
    texture->GetSettingsForEdit().m_FilterMode = 0;
    uint8_t* pixels = texture->GetCPUImage()->GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            paint(x, y, pixels + (y * width + x) * 4);
    sprite->SetName(name);
    sprite->m_Rect = Rectf{0, 0, static_cast<float>(width), static_cast<float>(height)};
    sprite->m_Pivot = Vector2f(0.5f, 0.5f);
    sprite->m_Border = border;
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = texture;
    rd.textureRect = sprite->m_Rect;
    return sprite;
}

// A texture of one colour and the sprite over all of it.
Sprite* MakeSolidSprite(const char* name, int width, int height, const uint8_t (&rgba)[4], Texture2D*& texture)
{
    return MakePaintedSprite(
        name, width, height, [&](int, int, uint8_t* texel) { std::memcpy(texel, rgba, 4); }, texture);
}

// The splash data's logos (64 x 64, shown 1 s each, so 2 s) over the background (0.1, 0.2, 0.3),
// with the fixed zoom, in the shared assets of the global managers (path IDs 9100 and on).
constexpr uint8_t kSplashLogoColors[2][4] = {{230, 60, 40, 255}, {40, 200, 90, 255}};
bool AddSplashLogos(PlayerSettings& player, FileToWrite& assets, bool shown)
{
    SplashScreenSettings& splash = player.GetSplashScreenSettings();
    splash.m_ShowTarvoSplashScreen = shown;
    splash.m_ShowTarvoSplashLogo = true;
    splash.m_SplashScreenAnimation = SplashScreenSettings::kAnimationFixed;
    splash.m_SplashScreenLogoStyle = SplashScreenSettings::kLogoStyleLightOnDark;
    splash.m_SplashScreenBackgroundColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f);
    for (int i = 0; i < 2; ++i)
    {
        Texture2D* texture = nullptr;
        Sprite* logo = MakeSolidSprite(i == 0 ? "SplashLogo1" : "SplashLogo2", 64, 64, kSplashLogoColors[i], texture);
        if (logo == nullptr)
            return false;
        assets.objects.push_back({9100 + 2 * i, texture});
        assets.objects.push_back({9101 + 2 * i, logo});
        SplashScreenLogo entry;
        entry.logo = PPtr<Sprite>(logo);
        entry.duration = 1.0f;
        splash.m_SplashScreenLogos.push_back(entry);
    }
    return true;
}

// "tarvo default resources": the error shader (local ID 17), the clear shader (68), the soft spot
// cookie "Soft.psd" (10001) and the built-in font with its texture (10102, 10103) and its material
// (10100) over the text shader (10101); with `metal` the error and text shaders with Metal programs
// (for the variants drawn on Metal), with `volumeMeshes` the deferred volumes' meshes too. The
// shaders' records carry program blobs, which the engine's writer does not store, so their bytes
// are assembled here.
bool WriteDefaultResources(PathNamePersistentManager& pm, bool typeTrees, bool splashLogo, bool metal,
                           bool volumeMeshes)
{
    std::vector<uint8_t> errorShader, clearShader;
    if (!WriteErrorShaderForTools(errorShader, metal) || !WriteClearShaderForTools(clearShader))
        return false;
    Object* prototype = Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (prototype == nullptr)
        return false;
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*static_cast<Shader*>(prototype), "Shader", tree, 0);
    DestroySingleObject(prototype);
    SerializedFileWriter writer(false, typeTrees);
    const int type = writer.AddType(TypeOf<Shader>()->persistentTypeID, tree);
    // "Soft.psd" (10001): the spot cookie of lights without one, white with a soft round falloff
    // that is 0 on its border and clamped, so that nothing outside the cone is lit.
    Texture2D* soft = Make<Texture2D>();
    if (soft == nullptr || !soft->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, 0))
        return false;
    soft->SetName("Soft");
    soft->GetSettingsForEdit().m_WrapMode = 1;
    uint8_t* pixels = soft->GetCPUImage()->GetData();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const float dx = (static_cast<float>(x) + 0.5f - 8.0f) / 7.5f,
                        dy = (static_cast<float>(y) + 0.5f - 8.0f) / 7.5f;
            const float falloff = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            uint8_t* p = pixels + (y * 16 + x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(falloff * 255.0f + 0.5f);
        }
    Texture2D* fontTexture = nullptr;
    Font* font = MakeBuiltinFont(fontTexture);
    if (font == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the built-in font cannot be made (DejaVuSans.ttf)\n");
        return false;
    }
    // The font's material: the text shader drawing the font texture.
    std::vector<uint8_t> fontShaderBytes;
    GlslShaderForTools fontShaderDesc{"GUI/Text Shader", kFontTextEs3, kFontTextEs2, "", "Transparent", true};
    if (metal)
        fontShaderDesc.metal = &kFontTextMetal;
    auto* fontShader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Material* fontMaterial = Make<Material>();
    if (fontShader == nullptr || fontMaterial == nullptr || !WriteGlslShaderForTools(fontShaderDesc, fontShaderBytes))
    {
        std::fprintf(stderr, "tarvo-datagen: the built-in font's material cannot be made\n");
        return false;
    }
    fontShader->SetName(fontShaderDesc.name);
    fontMaterial->SetName("Font Material");
    fontMaterial->SetShader(fontShader);
    fontMaterial->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = fontTexture;
    font->m_DefaultMaterial = PPtr<Material>(fontMaterial);
    BuiltinSkin skin;
    if (!MakeBuiltinSkin(*font, skin))
    {
        std::fprintf(stderr, "tarvo-datagen: the built-in skin cannot be made\n");
        return false;
    }
    // The font refers to its texture, the skin to its script, font and backgrounds inside the file.
    const int stream = pm.InsertPathName("tarvo default resources", true);
    pm.BindForWrite(font->GetInstanceID(), stream, 10102);
    pm.BindForWrite(fontTexture->GetInstanceID(), stream, 10103);
    pm.BindForWrite(fontMaterial->GetInstanceID(), stream, 10100);
    pm.BindForWrite(fontShader->GetInstanceID(), stream, 10101);
    pm.BindForWrite(skin.behaviour->GetInstanceID(), stream, 11000);
    for (size_t i = 0; i < skin.textures.size(); ++i)
        pm.BindForWrite(skin.textures[i]->GetInstanceID(), stream, 11001 + static_cast<int64_t>(i));
    pm.BindForWrite(skin.script->GetInstanceID(), stream, 12001);
    // The splash data's engine logo "TarvoSplash-cube.png" (10403, its sprite 10404): 32 x 16 white.
    Texture2D* engineLogoTexture = nullptr;
    Sprite* engineLogo = nullptr;
    if (splashLogo)
    {
        static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
        engineLogo = MakeSolidSprite("TarvoSplash-cube", 32, 16, kWhite, engineLogoTexture);
        if (engineLogo == nullptr)
            return false;
        pm.BindForWrite(engineLogoTexture->GetInstanceID(), stream, 10403);
        pm.BindForWrite(engineLogo->GetInstanceID(), stream, 10404);
    }
    const std::vector<std::pair<int64_t, Mesh*>> volumes =
        volumeMeshes ? SmokeRoom::MakeVolumeMeshes() : std::vector<std::pair<int64_t, Mesh*>>();
    if (volumeMeshes && volumes.empty())
        return false;
    for (const auto& [id, mesh] : volumes)
        pm.BindForWrite(mesh->GetInstanceID(), stream, id);
    pm.SetFileIDMapping(stream, stream, 0);
    pm.SetActiveStream(stream);
    bool ok = writer.AddRawObject(17, type, errorShader.data(), errorShader.size()) &&
              writer.AddRawObject(68, type, clearShader.data(), clearShader.size()) &&
              WriteObject(writer, 10001, *soft) && WriteObject(writer, 10102, *font, kReadWriteFromSerializedFile) &&
              WriteObject(writer, 10103, *fontTexture, kReadWriteFromSerializedFile) &&
              WriteObject(writer, 10100, *fontMaterial) &&
              writer.AddRawObject(10101, type, fontShaderBytes.data(), fontShaderBytes.size());
    for (size_t i = 0; ok && i < skin.textures.size(); ++i)
        ok = WriteObject(writer, 11001 + static_cast<int64_t>(i), *skin.textures[i]);
    if (engineLogo != nullptr)
        ok = ok && WriteObject(writer, 10403, *engineLogoTexture) && WriteObject(writer, 10404, *engineLogo);
    for (const auto& [id, mesh] : volumes)
        ok = ok && WriteObject(writer, id, *mesh);
    ok = ok && WriteObject(writer, 12001, *skin.script) &&
         WriteObject(writer, 11000, *skin.behaviour, kReadWriteFromSerializedFile,
                     static_cast<int16_t>(writer.AddScriptReference(0, 12001))) &&
         writer.WriteToFile("tarvo default resources");
    pm.SetActiveStream(-1);
    DestroySingleObject(soft);
    DestroySingleObject(font);
    DestroySingleObject(fontTexture);
    DestroySingleObject(fontMaterial);
    DestroySingleObject(fontShader);
    for (const auto& volume : volumes)
        DestroySingleObject(volume.second);
    if (engineLogo != nullptr)
    {
        DestroySingleObject(engineLogo);
        DestroySingleObject(engineLogoTexture);
    }
    if (!ok)
        std::fprintf(stderr, "tarvo-datagen: writing 'tarvo default resources' failed\n");
    return ok;
}

bool TruncateFile(const std::string& path, double keep)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::vector<char> bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * keep));
    f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool WriteGarbage(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // A fixed pseudo-random sequence: the same bytes on every run.
    uint32_t x = 0x2545F491u;
    for (int i = 0; i < 4096; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::fputc(static_cast<int>(x & 0xff), f);
    }
    return std::fclose(f) == 0;
}

// Textures whose pixels live in the stream file (path IDs 2..41, not readable, no blob) and their
// twins with the same pixels inline (42..81): RGBA32 of several sizes, odd ones included.
bool AddStreamedTextures(FileToWrite& shared, const std::string& dataFolder)
{
    static const int kSizes[][2] = {{4, 4}, {16, 8}, {3, 5}, {64, 64}, {7, 1}, {32, 32}, {2, 2}, {128, 16}};
    std::vector<uint8_t> stream;
    std::vector<std::pair<int64_t, Object*>> inlined;
    for (int i = 0; i < kStreamedTextureCount; ++i)
    {
        const int width = kSizes[i % 8][0], height = kSizes[i % 8][1];
        Texture2D* twins[2] = {Make<Texture2D>(), Make<Texture2D>()};
        for (int k = 0; k < 2; ++k)
        {
            if (twins[k] == nullptr || !twins[k]->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0))
                return false;
            twins[k]->SetName((std::string(k == 0 ? "streamed" : "inline") + std::to_string(i)).c_str());
            uint8_t* pixels = twins[k]->GetCPUImage()->GetData();
            for (int b = 0; b < width * height * 4; ++b)
                pixels[b] = static_cast<uint8_t>(b * 7 + i * 13 + b / 5);
        }
        const uint32_t size = static_cast<uint32_t>(width * height * 4);
        const uint32_t offset = static_cast<uint32_t>(stream.size());
        const uint8_t* pixels = twins[0]->GetCPUImage()->GetData();
        stream.insert(stream.end(), pixels, pixels + size);
        twins[0]->ReleaseCPUImage();
        twins[0]->SetIsReadable(false);
        twins[0]->GetStreamDataForEdit() = {offset, size, core::string(kStreamFileName)};
        shared.objects.push_back({2 + i, twins[0]});
        inlined.push_back({2 + kStreamedTextureCount + i, twins[1]});
    }
    shared.objects.insert(shared.objects.end(), inlined.begin(), inlined.end());
    FILE* f = std::fopen((dataFolder + "/" + kStreamFileName).c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(stream.data(), 1, stream.size(), f) == stream.size();
    return std::fclose(f) == 0 && written;
}

// One second of a 440 Hz sine at half scale, 16-bit mono 48000 Hz WAV (whole periods: it loops
// without a seam). Answers the file's size, 0 on failure.
uint64_t WriteToneResource(const char* name)
{
    constexpr uint32_t kRate = 48000;
    std::vector<uint8_t> bytes;
    auto put32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
    tag("RIFF");
    put32(36 + kRate * 2);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(kRate * 2);
    for (uint32_t i = 0; i < kRate; ++i)
        put16(static_cast<uint16_t>(
            static_cast<int16_t>(std::lround(16383.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate)))));
    FILE* f = std::fopen(name, "wb");
    if (f == nullptr)
        return 0;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok ? bytes.size() : 0;
}

// The loading screen and the music manager as their prefabs hold them, in the smoke room, and the
// check script on an object of its own (asset IDs from 170, scene objects from 2000, clips in the
// shared file from 900):
// - the backdrop, a white 4 x 4 texture stored under its resource path, which the screen tints black;
// - six captions, one a language (256 x 32 plates of dark ink, so an opaque screen is black all
//   over), children of the screen's object at the viewport point (0.5, 0.25), each also stored under
//   the caption prefix and its language;
// - the moods "Calm" and "Tense", the intro and the theme: the one-second tone of the audio variant.
bool AddLoadingScreenScene(FileToWrite& assets, FileToWrite& level, FileToWrite& shared, ScriptRuntimeManager& scripts,
                           ResourceManager& resources, const std::string& dataFolder)
{
    TouchRoom room{assets,
                   level,
                   scripts,
                   {&Game::LoadingScreen::s_Type, &Game::LoadingScreenImage::s_Type, &Game::MusicManager::s_Type,
                    &Game::LoadingScreenCheck::s_Type},
                   {170, 171, 172, 173},
                   2000,
                   {}};
    if (!room.MakeScripts("loading screen"))
        return false;
    auto lower = [](std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return core::string(text.c_str());
    };
    auto texture = [&](const std::string& name, int width, int height, int64_t pathID) -> Texture2D*
    {
        auto* t = Make<Texture2D>();
        if (t == nullptr || !t->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0))
            return nullptr;
        t->SetName(name.c_str());
        assets.objects.push_back({pathID, t});
        resources.GetContainer().insert(std::make_pair(lower(name), PPtr<Object>(t->GetInstanceID())));
        return t;
    };
    Texture2D* backdrop = texture(kRuntimeLoadingBackdropResource, 4, 4, 175);
    if (backdrop == nullptr)
        return false;
    std::memset(backdrop->GetCPUImage()->GetData(), 255, 4 * 4 * 4);
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };

    // The screen's and the manager's wake-ups belong to the player: both objects stay inactive while
    // their scripts are added (a woken screen would be written inactive, and never wake again).
    GameObject& screenObject = CreateGameObject(kRuntimeLoadingScreenObject, {"Transform"});
    screenObject.SetActive(false);
    room.Place(screenObject, Vector3f(0.5f, 0.25f, 0.0f));
    const char* languages[] = {kRuntimeDefaultLanguage, kRuntimeLanguageFrench,  kRuntimeLanguageGerman,
                               kRuntimeLanguageItalian, kRuntimeLanguageSpanish, kRuntimeLanguagePortuguese};
    // The captions first: a reference is written to an object already placed.
    Game::LoadingScreenImage* captions[Game::LoadingScreen::kCaptionCount] = {};
    for (int i = 0; i < Game::LoadingScreen::kCaptionCount; ++i)
    {
        const std::string name = std::string(kRuntimeLoadingCaptionPrefix) + languages[i];
        Texture2D* plate = texture(name, 256, 32, 176 + i);
        if (plate == nullptr)
            return false;
        // Ink in every other 4-texel column of the middle rows; transparent elsewhere.
        uint8_t* texels = plate->GetCPUImage()->GetData();
        std::memset(texels, 0, 256 * 32 * 4);
        for (int row = 8; row < 24; ++row)
            for (int x = 0; x < 256; ++x)
                texels[(row * 256 + x) * 4 + 3] = (x / 4) % 2 == 0 ? 255 : 0;
        GameObject& captionObject = CreateGameObject(name.c_str(), {"Transform"});
        captionObject.QueryTransform()->SetParent(screenObject.QueryTransform(), Transform::kLocalPositionStays);
        room.Place(captionObject, Vector3f(0.5f, 0.25f, 0.0f));
        auto* caption = static_cast<Game::LoadingScreenImage*>(room.AddScriptInstance(captionObject, 1));
        if (caption == nullptr)
            return false;
        caption->texture = qv::AsObject<TarvoEngine::Texture2D>(wrap(plate));
        captions[i] = caption;
    }
    auto* screen = static_cast<Game::LoadingScreen*>(room.AddScriptInstance(screenObject, 0));
    if (screen == nullptr)
        return false;
    screen->captionDefault = captions[0];
    screen->captionFrench = captions[1];
    screen->captionGerman = captions[2];
    screen->captionItalian = captions[3];
    screen->captionSpanish = captions[4];
    screen->captionPortuguese = captions[5];

    const uint64_t size = WriteToneResource((dataFolder + "/sharedassets0.resource").c_str());
    if (size == 0)
        return false;
    auto clip = [&](const char* name, int64_t pathID) -> AudioClip*
    {
        auto* c = Make<AudioClip>();
        if (c == nullptr)
            return nullptr;
        c->SetName(name);
        c->m_Channels = 1;
        c->m_Frequency = 48000;
        c->m_BitsPerSample = 16;
        c->m_Length = 1.0f;
        c->m_Resource.m_Source = "sharedassets0.resource";
        c->m_Resource.m_Size = size;
        shared.objects.push_back({pathID, c});
        return c;
    };
    GameObject& musicObject = CreateGameObject(kRuntimeMusicManagerObject, {"Transform"});
    musicObject.SetActive(false);
    room.Place(musicObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* music = static_cast<Game::MusicManager*>(room.AddScriptInstance(musicObject, 2));
    AudioClip* clips[] = {clip(kRuntimeMusicMoodCalm, 900), clip(kRuntimeMusicMoodTense, 901),
                          clip(kRuntimeMusicIntroClip, 902), clip(kRuntimeMusicThemeClip, 903)};
    if (music == nullptr || std::find(std::begin(clips), std::end(clips), nullptr) != std::end(clips))
        return false;
    for (int i = 0; i < 2; ++i)
    {
        qv::Ref<Game::MusicTrack> track = qv::New<Game::MusicTrack>();
        track->name = System::String::FromUtf8(i == 0 ? kRuntimeMusicMoodCalm : kRuntimeMusicMoodTense);
        track->clip = qv::AsObject<TarvoEngine::AudioClip>(wrap(clips[i]));
        music->tracks->Add(track);
    }
    music->introClip = qv::AsObject<TarvoEngine::AudioClip>(wrap(clips[2]));
    music->themeClip = qv::AsObject<TarvoEngine::AudioClip>(wrap(clips[3]));
    GameObject& ear = CreateGameObject("LoadingScreen.Ear", {"Transform", "AudioListener"});
    room.Place(ear, Vector3f(0.0f, 0.0f, 0.0f));
    level.objects.push_back({room.pathID++, ear.QueryComponent<AudioListener>()});

    screenObject.SetSelfActiveFromData(true);
    musicObject.SetSelfActiveFromData(true);
    GameObject& checkObject = CreateGameObject("LoadingScreen.Check", {"Transform"});
    room.Place(checkObject, Vector3f(0.0f, 0.0f, 0.0f));
    return room.AddScriptInstance(checkObject, 3) != nullptr;
}

// The screen fader's white texture in the assets at `pathID`, under its resource name. Uniform, it
// samples the same under any filter, so it takes the cheapest: point, anisotropy off (under a quality
// level's forced anisotropy one full-screen fade cost the software driver ~25 ms at 1280 x 720).
bool AddWhiteTexture(FileToWrite& assets, ResourceManager& resources, int64_t pathID, const char* name)
{
    auto* white = Make<Texture2D>();
    if (white == nullptr || !white->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0))
        return false;
    white->SetName(name);
    white->GetSettingsForEdit().m_FilterMode = 0;
    white->GetSettingsForEdit().m_Aniso = 0;
    std::memset(white->GetCPUImage()->GetData(), 255, 4 * 4 * 4);
    assets.objects.push_back({pathID, white});
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    resources.GetContainer().insert(std::make_pair(core::string(key.c_str()), PPtr<Object>(white->GetInstanceID())));
    return true;
}

bool AddFaderWhiteTexture(FileToWrite& assets, ResourceManager& resources, int64_t pathID)
{
    return AddWhiteTexture(assets, resources, pathID, kRuntimeScreenFaderTexture);
}

// "fader": a main camera clearing red, a non-positional looping tone heard by a listener, the
// fader's white texture under its resource name and the fader check.
bool AddFaderScene(FileToWrite& assets, FileToWrite& level, FileToWrite& shared, ScriptRuntimeManager& scripts,
                   ResourceManager& resources, const std::string& dataFolder)
{
    TouchRoom room{assets, level, scripts, {&Game::FaderCheck::s_Type}, {170}, 2000, {}};
    if (!room.MakeScripts("fader"))
        return false;
    if (!AddFaderWhiteTexture(assets, resources, 171))
        return false;

    GameObject& cameraObject = room.AddMainCamera("FaderCheck.Camera", Vector3f(0.0f, 0.0f, -10.0f));
    cameraObject.QueryComponent<Camera>()->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));

    const uint64_t size = WriteToneResource((dataFolder + "/sharedassets0.resource").c_str());
    auto* clip = Make<AudioClip>();
    if (size == 0 || clip == nullptr)
        return false;
    clip->SetName("FaderCheck.Tone");
    clip->m_Channels = 1;
    clip->m_Frequency = 48000;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 1.0f;
    clip->m_Resource.m_Source = "sharedassets0.resource";
    clip->m_Resource.m_Size = size;
    shared.objects.push_back({900, clip});
    level.externals.push_back(shared.stream);
    GameObject& ear = CreateGameObject("FaderCheck.Ear", {"Transform", "AudioListener"});
    room.Place(ear, Vector3f(0.0f, 0.0f, 0.0f));
    level.objects.push_back({room.pathID++, ear.QueryComponent<AudioListener>()});
    GameObject& tone = CreateGameObject("FaderCheck.Tone", {"Transform", "AudioSource"});
    room.Place(tone, Vector3f(0.0f, 0.0f, 0.0f));
    AudioSource* source = tone.QueryComponent<AudioSource>();
    source->m_AudioClip = clip;
    source->m_Loop = true;
    source->m_PlayOnAwake = true;
    source->SetSpatialBlend(0.0f);
    level.objects.push_back({room.pathID++, source});

    GameObject& checkObject = CreateGameObject("FaderCheck.Check", {"Transform"});
    room.Place(checkObject, Vector3f(0.0f, 0.0f, 0.0f));
    return room.AddScriptInstance(checkObject, 0) != nullptr;
}

// "camera": one camera clearing the middle of the screen (viewport 0.25, 0.25, 0.5, 0.5) to green.
// "two-cameras": a red solid-colour camera over the whole screen, then (depth 1) one over the right
// half that clears depth only, so the red stays on both halves.
void AddCameras(FileToWrite& level, bool two)
{
    struct CameraSetup
    {
        const char* name;
        uint32_t clearFlags;
        ColorRGBAf color;
        Rectf viewport;
        float depth;
    };
    const CameraSetup one[] = {{"PlayerCheck.Camera", kCameraClearSolidColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f),
                                Rectf{0.25f, 0.25f, 0.5f, 0.5f}, 0.0f}};
    const CameraSetup pair[] = {{"PlayerCheck.Camera", kCameraClearSolidColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f),
                                 Rectf{0.0f, 0.0f, 1.0f, 1.0f}, 0.0f},
                                {"PlayerCheck.DepthCamera", kCameraClearDepthOnly, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f),
                                 Rectf{0.5f, 0.0f, 0.5f, 1.0f}, 1.0f}};
    int64_t pathID = 100;
    for (const CameraSetup& setup : two ? std::span<const CameraSetup>(pair) : std::span<const CameraSetup>(one))
    {
        GameObject& go = CreateGameObject(setup.name, {"Transform", "Camera"});
        Camera* camera = go.QueryComponent<Camera>();
        camera->SetClearFlags(setup.clearFlags);
        camera->SetBackgroundColor(setup.color);
        camera->SetNormalizedViewportRect(setup.viewport);
        camera->SetDepth(setup.depth);
        level.objects.push_back({pathID++, &go});
        level.objects.push_back({pathID++, go.QueryTransform()});
        level.objects.push_back({pathID++, camera});
    }
}

// "render-texture-readback": far above the default scene, an off-screen camera (depth -1) clears a
// 64 x 64 render texture to red and the screen's camera clears to (0.25, 0.5, 0.75); the check
// script on the screen camera reads the texture back. Nothing is drawn, so every graphics back end
// gives the same frames.
bool AddRenderTextureReadback(FileToWrite& assets, FileToWrite& shared, FileToWrite& level,
                              ScriptRuntimeManager& scripts)
{
    auto* target = Make<RenderTexture>();
    GameScript* script = CreateGameScriptForClass(&PlayerCheck::RenderTextureCheck::s_Type);
    if (target == nullptr || script == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the readback objects cannot be made\n");
        return false;
    }
    target->SetName("ReadbackTarget");
    target->SetWidth(64);
    target->SetHeight(64);
    target->SetDepthFormat(0);
    shared.objects.push_back({2, target});
    level.externals.push_back(shared.stream);
    struct CameraDesc
    {
        const char* name;
        ColorRGBAf colour;
        RenderTexture* target;
        float depth;
    };
    const CameraDesc cameras[] = {{"Readback.Offscreen", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), target, -1.0f},
                                  {"Readback.Camera", ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), nullptr, 0.0f}};
    int64_t pathID = 100;
    Component* check = nullptr;
    for (const CameraDesc& c : cameras)
    {
        GameObject& go = CreateGameObject(c.name, {"Transform", "Camera"});
        go.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 100.0f, -6.0f));
        Camera* camera = go.QueryComponent<Camera>();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(c.colour);
        camera->SetDepth(c.depth);
        if (c.target != nullptr)
            camera->SetTargetTexture(c.target);
        level.objects.push_back({pathID++, &go});
        level.objects.push_back({pathID++, go.QueryTransform()});
        level.objects.push_back({pathID++, camera});
        if (c.target == nullptr)
        {
            core::string error;
            check = AddComponent(go, TypeOf<GameBehaviour>(), &PlayerCheck::RenderTextureCheck::s_Type, &error);
            if (check == nullptr)
            {
                std::fprintf(stderr, "tarvo-datagen: the readback script cannot be added: %s\n", error.c_str());
                return false;
            }
            auto* instance =
                static_cast<PlayerCheck::RenderTextureCheck*>(static_cast<GameBehaviour*>(check)->GetInstance());
            instance->target = qv::AsObject<TarvoEngine::RenderTexture>(GetOrCreateScriptingWrapper(target));
            level.objects.push_back({pathID, check});
            level.scripts.push_back({pathID, 1, 96});
            ++pathID;
        }
    }
    scripts.GetScripts().push_back(script->GetInstanceID());
    assets.objects.push_back({96, script});
    return true;
}

// The movie variant's file and its player: the movie inside a larger file in the Data folder, and an
// object with a listener, an audio source and the check script that plays it.
bool AddMovieCheck(const std::string& dataFolder, FileToWrite& assets, FileToWrite& level,
                   ScriptRuntimeManager& scripts)
{
    using namespace PlayerCheck::MovieCheckData;
    MovieContents movie;
    movie.width = kMovieWidth;
    movie.height = kMovieHeight;
    movie.framesPerSecond = kMovieFramesPerSecond;
    for (uint32_t n = 0; n < kMovieFrames; ++n)
    {
        const double t = static_cast<double>(n) / 20.0;
        const uint8_t bgra[4] = {128, static_cast<uint8_t>(std::lround((1.0 - t) * 255.0)),
                                 static_cast<uint8_t>(std::lround(t * 255.0)), 255};
        std::vector<uint8_t> frame(static_cast<size_t>(kMovieWidth) * kMovieHeight * 4);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = bgra[i % 4];
        movie.frames.push_back(std::move(frame));
    }
    movie.channels = 2;
    movie.sampleRate = kMovieSampleRate;
    const size_t samples = static_cast<size_t>(kMovieSampleRate) * kMovieFrames / kMovieFramesPerSecond;
    for (size_t i = 0; i < samples; ++i)
    {
        const double phase = 2.0 * 3.14159265358979323846 * kMovieToneHertz * static_cast<double>(i) / kMovieSampleRate;
        const auto value = static_cast<int16_t>(std::lround(kMovieToneLevel * 32767.0 * std::sin(phase)));
        movie.audio.push_back(value);
        movie.audio.push_back(value);
    }
    const std::vector<uint8_t> bytes = WriteMovieFile(movie);
    // Sized once and filled in place: growing the exactly-full padding by a range insert made the
    // optimiser warn (-Warray-bounds) about the reallocation's empty tail move.
    std::vector<uint8_t> bundle(kMovieOffset + bytes.size() + kMovieTail, 0xA5);
    std::fill_n(bundle.begin(), kMovieOffset, uint8_t{0x5A});
    std::copy(bytes.begin(), bytes.end(), bundle.begin() + kMovieOffset);
    const std::string bundlePath = dataFolder + "/" + kMovieBundle;
    FILE* out = std::fopen(bundlePath.c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(bundle.data(), 1, bundle.size(), out) == bundle.size();
    if (out != nullptr && std::fclose(out) != 0)
        return false;
    GameScript* script = CreateGameScriptForClass(&PlayerCheck::MovieCheck::s_Type);
    if (!written || script == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the movie or its script cannot be made\n");
        return false;
    }
    GameObject& go = CreateGameObject("PlayerCheck.Movie", {"Transform", "AudioListener", "AudioSource"});
    AudioSource* source = go.QueryComponent<AudioSource>();
    source->m_Volume = kMovieSourceVolume;
    source->SetSpatialBlend(0.0f);
    core::string error;
    Component* check = AddComponent(go, TypeOf<GameBehaviour>(), &PlayerCheck::MovieCheck::s_Type, &error);
    if (check == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the movie script cannot be added: %s\n", error.c_str());
        return false;
    }
    auto* instance = static_cast<PlayerCheck::MovieCheck*>(static_cast<GameBehaviour*>(check)->GetInstance());
    instance->path = System::String::FromUtf8(kMovieBundle);
    instance->offset = kMovieOffset;
    instance->size = static_cast<int64_t>(bytes.size());
    instance->source = qv::AsObject<TarvoEngine::AudioSource>(GetOrCreateScriptingWrapper(source));
    AddCameras(level, false);
    scripts.GetScripts().push_back(script->GetInstanceID());
    assets.objects.push_back({47, script});
    level.objects.push_back({210, &go});
    level.objects.push_back({211, go.QueryTransform()});
    level.objects.push_back({212, go.QueryComponent<AudioListener>()});
    level.objects.push_back({213, source});
    level.objects.push_back({214, check});
    level.scripts.push_back({214, 1, 47});
    return true;
}

// The flare variant's halo and flare vertices, in view space (the drawing sets an identity view):
// their colour and first texture coordinates passed on.
#define TARVO_FLARE_VERTEX_ES3                                                                                         \
    "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 tarvo_ObjectToWorld;\nuniform highp mat4 tarvo_MatrixVP;\n"    \
    "in highp vec4 in_POSITION0;\nin lowp vec4 in_COLOR0;\nin highp vec2 in_TEXCOORD0;\n"                              \
    "out lowp vec4 color;\nout highp vec2 uv;\n"                                                                       \
    "void main() {\n    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"                        \
    "    color = in_COLOR0;\n    uv = in_TEXCOORD0;\n}\n#endif\n"

// The image-filter variant's effect: the colours of "_MainTex" inverted.
const char* const kInvertEs3 =
    TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n"
                              "#version 300 es\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "in highp vec2 uv;\n"
                              "out mediump vec4 SV_Target0;\n"
                              "void main() { SV_Target0 = vec4(1.0 - texture(_MainTex, uv).rgb, 1.0); }\n"
                              "#endif\n";
const char* const kInvertEs2 =
    TARVO_TOOLS_UV_VERTEX_ES2 "#ifdef FRAGMENT\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "varying highp vec2 uv;\n"
                              "void main() { gl_FragColor = vec4(1.0 - texture2D(_MainTex, uv).rgb, 1.0); }\n"
                              "#endif\n";
// The image-filter-order variant's second effect: the colours of "_MainTex" halved.
const char* const kHalveEs3 =
    TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n"
                              "#version 300 es\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "in highp vec2 uv;\n"
                              "out mediump vec4 SV_Target0;\n"
                              "void main() { SV_Target0 = vec4(0.5 * texture(_MainTex, uv).rgb, 1.0); }\n"
                              "#endif\n";
const char* const kHalveEs2 =
    TARVO_TOOLS_UV_VERTEX_ES2 "#ifdef FRAGMENT\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "varying highp vec2 uv;\n"
                              "void main() { gl_FragColor = vec4(0.5 * texture2D(_MainTex, uv).rgb, 1.0); }\n"
                              "#endif\n";

#undef TARVO_TINT_UV_VERTEX_ES3
#undef TARVO_TINT_UV_VERTEX_ES2

// The canvas variants' "UI/Default": "_MainTex" times the vertex colour, blended. With
// "_UseClipRect" set, nothing outside "_ClipRect" (min x, min y, max x, max y in the canvas's
// space, where the batch's vertices lie) is drawn: the minimum edges are inside, the maximum ones
// outside, so clip rectangles that share an edge never both draw a pixel. With the alpha-clip
// keyword (a stencil mask's copy) transparent fragments are dropped, so they write no stencil.
const char* const kCanvasDefaultEs3 =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "in lowp vec4 in_COLOR0;\n"
    "in highp vec2 in_TEXCOORD0;\n"
    "out lowp vec4 tint;\n"
    "out highp vec2 uv;\n"
    "out highp vec2 canvasPos;\n"
    "void main() {\n"
    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
    "    tint = in_COLOR0;\n"
    "    uv = in_TEXCOORD0;\n"
    "    canvasPos = in_POSITION0.xy;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp sampler2D _MainTex;\n"
    "uniform highp vec4 _ClipRect;\n"
    "uniform mediump float _UseClipRect;\n"
    "in lowp vec4 tint;\n"
    "in highp vec2 uv;\n"
    "in highp vec2 canvasPos;\n"
    "out mediump vec4 SV_Target0;\n"
    "void main() {\n"
    "    if (_UseClipRect > 0.5 && (any(lessThan(canvasPos, _ClipRect.xy)) ||\n"
    "                               any(greaterThanEqual(canvasPos, _ClipRect.zw))))\n"
    "        discard;\n"
    "    SV_Target0 = texture(_MainTex, uv) * tint;\n"
    "#ifdef UI_ALPHA_CLIP\n"
    "    if (SV_Target0.a < 0.001)\n"
    "        discard;\n"
    "#endif\n"
    "}\n"
    "#endif\n";
const char* const kCanvasDefaultEs2 =
    "#ifdef VERTEX\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "attribute highp vec4 _glesVertex;\n"
    "attribute lowp vec4 _glesColor;\n"
    "attribute highp vec2 _glesMultiTexCoord0;\n"
    "varying lowp vec4 tint;\n"
    "varying highp vec2 uv;\n"
    "varying highp vec2 canvasPos;\n"
    "void main() {\n"
    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
    "    tint = _glesColor;\n"
    "    uv = _glesMultiTexCoord0;\n"
    "    canvasPos = _glesVertex.xy;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp sampler2D _MainTex;\n"
    "uniform highp vec4 _ClipRect;\n"
    "uniform mediump float _UseClipRect;\n"
    "varying lowp vec4 tint;\n"
    "varying highp vec2 uv;\n"
    "varying highp vec2 canvasPos;\n"
    "void main() {\n"
    "    if (_UseClipRect > 0.5 && (any(lessThan(canvasPos, _ClipRect.xy)) ||\n"
    "                               any(greaterThanEqual(canvasPos, _ClipRect.zw))))\n"
    "        discard;\n"
    "    gl_FragColor = texture2D(_MainTex, uv) * tint;\n"
    "#ifdef UI_ALPHA_CLIP\n"
    "    if (gl_FragColor.a < 0.001)\n"
    "        discard;\n"
    "#endif\n"
    "}\n"
    "#endif\n";

// The Metal twin of the texts above.
const MetalProgramsForTools kCanvasDefaultMetal = {TARVO_TINT_UV_METAL_VERTEX(
    "    float2 canvasPos;\n",
    "    o.canvasPos = in.position.xy;\n") "struct FGlobals\n{\n    float4 _ClipRect;\n    float _UseClipRect;\n};\n"
                                           "fragment float4 frag(VOut in [[stage_in]], constant FGlobals& g "
                                           "[[buffer(0)]],\n"
                                           "                     texture2d<float> _MainTex [[texture(0)]], sampler s "
                                           "[[sampler(0)]])\n{\n"
                                           "    if (g._UseClipRect > 0.5 && (in.canvasPos.x < g._ClipRect.x || "
                                           "in.canvasPos.y < g._ClipRect.y ||\n"
                                           "                                   in.canvasPos.x >= g._ClipRect.z || "
                                           "in.canvasPos.y >= g._ClipRect.w))\n"
                                           "        discard_fragment();\n"
                                           "    float4 c = _MainTex.sample(s, in.uv) * in.tint;\n"
                                           "#ifdef UI_ALPHA_CLIP\n"
                                           "    if (c.a < 0.001)\n"
                                           "        discard_fragment();\n"
                                           "#endif\n"
                                           "    return c;\n}\n"};

// "UI/Default" itself: the texts above, translucent, its stencil state, colour mask and alpha clip
// bound to the properties the UI library's stencil masks set (named once in its literals); with
// `withMetal` also its Metal programs.
GlslShaderForTools CanvasDefaultShader(bool withMetal = false)
{
    namespace L = TarvoEngine::UI::Literals;
    static const StencilPropertiesForTools stencil{L::kStencilRefPropertyUtf8,       L::kStencilCompPropertyUtf8,
                                                   L::kStencilOpPropertyUtf8,        L::kStencilReadMaskPropertyUtf8,
                                                   L::kStencilWriteMaskPropertyUtf8, L::kColorMaskPropertyUtf8};
    GlslShaderForTools desc{"UI/Default", kCanvasDefaultEs3, kCanvasDefaultEs2, "", "Transparent", true};
    desc.keywords = {L::kAlphaClipKeywordUtf8};
    desc.floats = {L::kAlphaClipPropertyUtf8};
    desc.stencilProperties = &stencil;
    if (withMetal)
        desc.metal = &kCanvasDefaultMetal;
    return desc;
}

// A stored field of a managed component as scene data holds it, written without its setter (which
// would mark the object for rebuilding); the field is looked up on the class declaring it.
template <class T> T& StoredField(System::Object* object, const qv::TypeInfo& declaring, const char* name)
{
    const qv::FieldInfo* field = declaring.FindField(name);
    if (field == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: no stored field %s\n", name);
        std::abort();
    }
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + field->offset);
}

// "UI/Default" (with `withMetal` its Metal programs too) written into `bytes`, stored in the assets
// at path ID 45 and known by its name; false (with the reason on stderr) when it cannot be made.
bool AddCanvasShader(FileToWrite& assets, ScriptMapper& mapper, std::vector<uint8_t>& bytes, bool withMetal = false)
{
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (shader == nullptr || !WriteGlslShaderForTools(CanvasDefaultShader(withMetal), bytes))
    {
        std::fprintf(stderr, "tarvo-datagen: the canvas shader cannot be made\n");
        return false;
    }
    shader->SetName("UI/Default");
    mapper.AddShader(shader->GetInstanceID(), "UI/Default");
    assets.objects.push_back({45, shader});
    assets.raw[45] = &bytes;
    return true;
}

// The built-in device profile list, written by the game's own profile writer: a profile of the large
// tablet, and with `forHost` one of the model this host reports.
bool BuiltinDeviceProfiles(bool forHost, std::string& text)
{
    struct Row
    {
        const char* model;
        int32_t shaderLod, width, height;
    } const rows[] = {{"TabletL 3", 600, 1368, 1026}, {TarvoDeviceModel(), 300, 240, 180}};
    qv::Ref<Game::DeviceProfileList> list = qv::New<Game::DeviceProfileList>();
    for (const Row& row : rows)
    {
        if (!forHost && &row != &rows[0])
            continue;
        qv::Ref<Game::DeviceProfile> p = qv::New<Game::DeviceProfile>();
        p->Model = System::String::FromUtf8(row.model);
        p->OverrideShaderLod = true;
        p->OverrideResolution = true;
        p->Settings = qv::New<Game::DeviceQualitySettings>();
        p->Settings->ShaderLod = row.shaderLod;
        p->Settings->Width = row.width;
        p->Settings->Height = row.height;
        p->Settings->DepthOfField = true;
        p->Settings->HighFrameRate = true;
        list->Add(p);
    }
    std::string error;
    if (Game::DeviceProfileDatabase::Format(list, text, error))
        return true;
    std::fprintf(stderr, "tarvo-datagen: the built-in device profiles cannot be written: %s\n", error.c_str());
    return false;
}

bool MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    std::fprintf(stderr, "tarvo-datagen: cannot create '%s': %s\n", path.c_str(), std::strerror(errno));
    return false;
}

// A further scene file (levelN) and its shared assets holding only their preload data; the scene
// starts with its lightmap settings and refers to the build's assets.
void OpenSceneFile(FileToWrite& scene, FileToWrite& sharedFile, const char* name, const char* sharedName,
                   const FileToWrite& assets, PathNamePersistentManager& pm)
{
    scene.name = name;
    sharedFile.name = sharedName;
    scene.stream = pm.InsertPathName(scene.name, true);
    sharedFile.stream = pm.InsertPathName(sharedFile.name, true);
    sharedFile.objects.push_back({1, Make<PreloadData>()});
    Object* lightmaps = Object::Produce(FindTypeByName("LightmapSettings", 0), 0, kMemBaseObject, kCreateObjectDefault);
    lightmaps->ResetDefaults();
    scene.objects.push_back({20, lightmaps});
    scene.externals = {assets.stream};
}

// The one-level campaign's further scenes after its level (level0, the scene `levelName`): the
// empty loader scene (level1) and the front end (level2) with the level loader listing the level.
// `loaderScriptID` is the loader script's path ID in assets.
bool AddCampaignLevels(const FileToWrite& assets, int64_t loaderScriptID, const char* levelName, BuildSettings& build,
                       PathNamePersistentManager& pm, std::vector<FileToWrite>& files)
{
    static_assert(std::string_view(kRuntimeFrontEndScene) == "FrontEnd" &&
                  std::string_view(kRuntimeLoaderScene) == "Loader");
    build.scenes.clear();
    for (const char* name : {levelName, kRuntimeLoaderScene, kRuntimeFrontEndScene})
        build.scenes.push_back(core::string("Scenes/") + name + ".level");
    files.resize(4);
    FileToWrite& loaderScene = files[0];
    FileToWrite& frontEnd = files[1];
    OpenSceneFile(loaderScene, files[2], "level1", "sharedassets1.assets", assets, pm);
    OpenSceneFile(frontEnd, files[3], "level2", "sharedassets2.assets", assets, pm);
    GameObject& empty = CreateGameObject("Loader Scene", {"Transform"});
    loaderScene.objects.push_back({1, &empty});
    loaderScene.objects.push_back({2, empty.QueryTransform()});
    GameObject& loaderObject = CreateGameObject(kRuntimeLevelLoaderObject, {"Transform"});
    core::string error;
    Component* loader = AddComponent(loaderObject, TypeOf<GameBehaviour>(), &Game::LevelLoader::s_Type, &error);
    if (loader == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the front end's level loader cannot be made: %s\n", error.c_str());
        return false;
    }
    auto* instance = static_cast<Game::LevelLoader*>(static_cast<GameBehaviour*>(loader)->GetInstance());
    ListCampaign(*instance, levelName);
    frontEnd.objects.push_back({1, &loaderObject});
    frontEnd.objects.push_back({2, loaderObject.QueryTransform()});
    frontEnd.objects.push_back({3, loader});
    frontEnd.scripts.push_back({3, 1, loaderScriptID});
    return true;
}

// The levels variant: the level loader in level0 (its list: the game room, a scene the build lacks,
// the cut level), then the loader scene (level1), the game room with the game controller (level2)
// and its copy that is cut short after writing (level3), each with shared assets holding only their
// preload data. The build's scene list names the four.
bool AddLevelScenes(FileToWrite& assets, FileToWrite& level, ScriptRuntimeManager& scripts, BuildSettings& build,
                    PathNamePersistentManager& pm, std::vector<FileToWrite>& files)
{
    constexpr int64_t kLoaderScriptID = 1310, kControllerScriptID = 1311, kLoaderObjectID = 1300;
    const char* const sceneNames[] = {"FrontEnd", "Loader", "GameRoom", "Broken"};
    build.scenes.clear();
    for (const char* name : sceneNames)
        build.scenes.push_back(core::string("Scenes/") + name + ".level");
    static_assert(std::string_view(kRuntimeFrontEndScene) == "FrontEnd" &&
                  std::string_view(kRuntimeLoaderScene) == "Loader");
    GameScript* loaderScript = CreateGameScriptForClass(&Game::LevelLoader::s_Type);
    GameScript* controllerScript = CreateGameScriptForClass(&Game::GameController::s_Type);
    GameObject& loaderObject = CreateGameObject(kRuntimeLevelLoaderObject, {"Transform"});
    core::string error;
    Component* loader = loaderScript == nullptr
                            ? nullptr
                            : AddComponent(loaderObject, TypeOf<GameBehaviour>(), &Game::LevelLoader::s_Type, &error);
    if (loader == nullptr || controllerScript == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the level loader cannot be made: %s\n", error.c_str());
        return false;
    }
    for (GameScript* script : {loaderScript, controllerScript})
        scripts.GetScripts().push_back(script->GetInstanceID());
    assets.objects.push_back({kLoaderScriptID, loaderScript});
    assets.objects.push_back({kControllerScriptID, controllerScript});
    auto* instance = static_cast<Game::LevelLoader*>(static_cast<GameBehaviour*>(loader)->GetInstance());
    const char* const entries[][2] = {{"GameRoom", "Game Room"}, {"Unbuilt", "Unbuilt Scene"}, {"Broken", "Cut Level"}};
    instance->levels = Game::LevelEntryArray::New(3);
    for (int i = 0; i < 3; ++i)
    {
        qv::Ref<Game::LevelEntry> entry = qv::New<Game::LevelEntry>();
        entry->sceneName = System::String::FromUtf8(entries[i][0]);
        entry->label = System::String::FromUtf8(entries[i][1]);
        instance->levels->Data()[i] = entry;
    }
    level.objects.push_back({kLoaderObjectID, &loaderObject});
    level.objects.push_back({kLoaderObjectID + 1, loaderObject.QueryTransform()});
    level.objects.push_back({kLoaderObjectID + 2, loader});
    level.scripts.push_back({kLoaderObjectID + 2, 1, kLoaderScriptID});

    files.resize(6);
    for (int i = 1; i <= 3; ++i)
    {
        static const char* const levelNames[] = {"level1", "level2", "level3"};
        static const char* const sharedNames[] = {"sharedassets1.assets", "sharedassets2.assets",
                                                  "sharedassets3.assets"};
        FileToWrite& scene = files[size_t(i - 1)];
        OpenSceneFile(scene, files[size_t(i + 2)], levelNames[i - 1], sharedNames[i - 1], assets, pm);
        if (i == 1)
        {
            GameObject& go = CreateGameObject("Loader Scene", {"Transform"});
            scene.objects.push_back({1, &go});
            scene.objects.push_back({2, go.QueryTransform()});
            continue;
        }
        GameObject& go = CreateGameObject("Game Controller", {"Transform"});
        Component* controller = AddComponent(go, TypeOf<GameBehaviour>(), &Game::GameController::s_Type, &error);
        if (controller == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the game room cannot be made: %s\n", error.c_str());
            return false;
        }
        // The controller names its level as the loader's list does.
        static_cast<Game::GameController*>(static_cast<GameBehaviour*>(controller)->GetInstance())->levelName =
            System::String::FromUtf8(sceneNames[i]);
        scene.objects.push_back({1, &go});
        scene.objects.push_back({2, go.QueryTransform()});
        scene.objects.push_back({3, controller});
        scene.scripts.push_back({3, 1, kControllerScriptID});
    }
    return true;
}

// The title scene (tools/datagen/content/TitleScene.h) into `level`: its scripts at 8500 on, its
// objects from `firstPathID`, the loading screen's backdrop (8510) in the resources; `listLevels`
// fills its loader's level list (unset: none).
bool AddTitleScene(FileToWrite& assets, FileToWrite& level, ScriptRuntimeManager& scripts, ResourceManager& resources,
                   int64_t firstPathID, std::function<void(Game::LevelLoader&)> listLevels)
{
    std::vector<int64_t> scriptIDs;
    for (size_t i = 0; i < TitleScene::ScriptClasses().size(); ++i)
        scriptIDs.push_back(8500 + int64_t(i));
    TouchRoom room{assets, level, scripts, TitleScene::ScriptClasses(), scriptIDs, firstPathID, {}};
    if (!room.MakeScripts("title") || !AddWhiteTexture(assets, resources, 8510, kRuntimeLoadingBackdropResource))
        return false;
    TitleScene::Sink sink{[&](GameObject& go, Vector3f at) { room.Place(go, at); },
                          [&](Object* c) {
                              level.objects.push_back({room.pathID++, c});
                          },
                          [&](GameObject& go, size_t i) { return room.AddScriptInstance(go, i); },
                          std::move(listLevels)};
    std::string why;
    if (!TitleScene::BuildTitle(sink, why))
    {
        std::fprintf(stderr, "tarvo-datagen: the title: %s (%s)\n", why.c_str(), room.error.c_str());
        return false;
    }
    return true;
}

// A second scene (level1, "ListWebSecond") holding one object, "ListWeb.Second", for a check that
// loads a level beside the first.
void AddSecondScene(const FileToWrite& assets, BuildSettings& build, PathNamePersistentManager& pm,
                    std::vector<FileToWrite>& files)
{
    build.scenes.push_back(core::string("Scenes/ListWebSecond.level"));
    files.resize(2);
    OpenSceneFile(files[0], files[1], "level1", "sharedassets1.assets", assets, pm);
    GameObject& second = CreateGameObject("ListWeb.Second", {"Transform"});
    files[0].objects.push_back({1, &second});
    files[0].objects.push_back({2, second.QueryTransform()});
}

// The title variant (tools/datagen/content/TitleScene.h): the first scene's objects from 8600 and
// its scripts at 8500 on, the loading screen's backdrop (8510) and the fader's white texture (8511)
// in the resources, and the front-end stand-in as level1 with its shared assets.
// With a banner base URL, the banner's scripts at 8520 on, its language at 8530 and its objects
// after the title's.
bool AddTitleScenes(FileToWrite& assets, FileToWrite& level, ScriptRuntimeManager& scripts, BuildSettings& build,
                    ResourceManager& resources, PathNamePersistentManager& pm, std::vector<FileToWrite>& files,
                    const std::string& bannerBase)
{
    build.scenes.clear();
    for (const char* name : {TitleScene::kTitleSceneName, kRuntimeFrontEndScene})
        build.scenes.push_back(core::string("Scenes/") + name + ".level");
    if (!AddTitleScene(assets, level, scripts, resources, 8600, {}) || !AddFaderWhiteTexture(assets, resources, 8511))
        return false;
    if (!bannerBase.empty())
    {
        std::vector<int64_t> scriptIDs;
        for (size_t i = 0; i < TitleScene::BannerScriptClasses().size(); ++i)
            scriptIDs.push_back(8520 + int64_t(i));
        int64_t next = 0;
        for (const auto& entry : level.objects)
            next = std::max(next, entry.first + 1);
        TouchRoom room{assets, level, scripts, TitleScene::BannerScriptClasses(), scriptIDs, next, {}};
        auto* language = Make<TextAsset>();
        if (!room.MakeScripts("banner") || language == nullptr)
            return false;
        language->SetName(TitleScene::kBannerLanguage);
        assets.objects.push_back({8530, language});
        TitleScene::Sink sink{[&](GameObject& go, Vector3f at) { room.Place(go, at); },
                              [&](Object* c) {
                                  level.objects.push_back({room.pathID++, c});
                              },
                              [&](GameObject& go, size_t i) { return room.AddScriptInstance(go, i); },
                              {}};
        std::string why;
        if (!TitleScene::BuildBanner(sink, bannerBase, *language, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the banner: %s (%s)\n", why.c_str(), room.error.c_str());
            return false;
        }
    }
    files.resize(2);
    OpenSceneFile(files[0], files[1], "level1", "sharedassets1.assets", assets, pm);
    int64_t id = 1;
    for (Object* o : TitleScene::BuildFrontEnd())
        files[0].objects.push_back({id++, o});
    return true;
}

// The game variant's scenes before the tutorial (level3, the `level` file): the title (level0, as
// the title variant's, its loader listing the tutorial), the front end (level1,
// tools/datagen/content/FrontEndScene.h: scripts from 26000, its block font's atlas at 26100 in the
// assets, objects from 100) and the empty loader scene (level2), each with shared assets holding
// only their preload data. The loading screen's backdrop is 8510 in the resources.
bool AddGameScenes(FileToWrite& assets, ScriptRuntimeManager& scripts, BuildSettings& build, ResourceManager& resources,
                   ScriptMapper& mapper, PathNamePersistentManager& pm, std::vector<FileToWrite>& files,
                   bool missingScreen, bool missingLevel)
{
    build.scenes.clear();
    for (const char* name :
         {TitleScene::kTitleSceneName, kRuntimeFrontEndScene, kRuntimeLoaderScene, "Tutorial", "Lab"})
        build.scenes.push_back(core::string("Scenes/") + name + ".level");
    files.resize(6);
    OpenSceneFile(files[0], files[1], "level0", "sharedassets0.assets", assets, pm);
    OpenSceneFile(files[2], files[3], "level1", "sharedassets1.assets", assets, pm);
    OpenSceneFile(files[4], files[5], "level2", "sharedassets2.assets", assets, pm);
    FileToWrite& title = files[0];
    FileToWrite& frontEnd = files[2];

    std::vector<std::string> levels = FrontEndScene::kGameLevels;
    if (missingLevel)
        levels.insert(levels.begin(), "Nowhere");
    if (!AddTitleScene(assets, title, scripts, resources, 100,
                       [&levels](Game::LevelLoader& loader) { ListLevels(loader, levels); }))
        return false;

    std::vector<int64_t> frontIDs;
    for (size_t i = 0; i < FrontEndScene::ScriptClasses().size(); ++i)
        frontIDs.push_back(26000 + int64_t(i));
    TouchRoom frontRoom{assets, frontEnd, scripts, FrontEndScene::ScriptClasses(), frontIDs, 100, {}};
    if (!frontRoom.MakeScripts("front end"))
        return false;
    Game::WidgetFont* font =
        AddTextFont(frontRoom, mapper, "Front End", 26100, FrontEndScene::kAtlasScript, FrontEndScene::kFontScript);
    if (font == nullptr)
        return false;
    std::string why;
    FrontEndScene::Sink frontSink{[&](GameObject& go, Vector3f at) { frontRoom.Place(go, at); },
                                  [&](Object* c) {
                                      frontEnd.objects.push_back({frontRoom.pathID++, c});
                                  },
                                  [&](GameObject& go, size_t i) { return frontRoom.AddScriptInstance(go, i); }, font};
    if (!FrontEndScene::Build(frontSink, levels, why, missingScreen ? Game::MainMenu::kOptionsScreen : -1))
    {
        std::fprintf(stderr, "tarvo-datagen: the front end: %s (%s)\n", why.c_str(), frontRoom.error.c_str());
        return false;
    }
    GameObject& empty = CreateGameObject("Loader Scene", {"Transform"});
    files[4].objects.push_back({1, &empty});
    files[4].objects.push_back({2, empty.QueryTransform()});
    return true;
}

// The whole Lab as the game's level after the tutorial (`level`, level4), what the game adds to it:
// the level-end screen (as the tutorial's: its title, a rating prompt and "NEXT" and "MENU", white
// labels on colliders 240 and 300 pixels from the top, on a layer of its own seen by its own camera
// with the event camera) and the HUD's eyepiece button at the top left (kLabGogglesX, kLabGogglesY
// from the bottom left: a yellow label "EYE" that flashes over a collider, hidden until the eyepiece
// is given), in its own block font; scripts from 27000, the font's atlas at 27100 in the assets,
// objects after the room's. False with the reason logged.
constexpr float kLabGogglesX = 40.0f, kLabGogglesY = 320.0f;
bool AddLabGameScreens(FileToWrite& assets, FileToWrite& level, ScriptRuntimeManager& scripts, ScriptMapper& mapper,
                       RoomFrame::Built& built)
{
    enum : size_t
    {
        kAtlas,
        kFont,
        kEventCamera,
        kPanel,
        kGroup,
        kLabel,
        kSend,
        kEndScreen,
        kHudButton,
        kFlash
    };
    const std::vector<const qv::TypeInfo*> classes = {&Game::WidgetAtlas::s_Type,       &Game::WidgetFont::s_Type,
                                                      &Game::WidgetEventCamera::s_Type, &Game::WidgetPanel::s_Type,
                                                      &Game::PanelGroupAlpha::s_Type,   &Game::LabelWidget::s_Type,
                                                      &Game::ButtonMessage::s_Type,     &Game::LevelEndScreen::s_Type,
                                                      &Game::HUDButton::s_Type,         &Game::HUDFlash::s_Type};
    std::vector<int64_t> scriptIDs;
    for (size_t i = 0; i < classes.size(); ++i)
        scriptIDs.push_back(27000 + int64_t(i));
    int64_t firstID = 0;
    for (const auto& entry : level.objects)
        firstID = std::max(firstID, entry.first + 1);
    TouchRoom room{assets, level, scripts, classes, scriptIDs, firstID, {}};
    if (!room.MakeScripts("Lab's game screens"))
        return false;
    Game::WidgetFont* font = AddTextFont(room, mapper, "Lab Screens", 27100, kAtlas, kFont);
    if (font == nullptr)
        return false;
    auto wrap = [](Object* o) { return qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(o)); };
    auto fail = [&](const char* what)
    {
        std::fprintf(stderr, "tarvo-datagen: the Lab's %s cannot be made: %s\n", what, room.error.c_str());
        return false;
    };
    // The room's controller and HUD among its scripts.
    Game::GameController* controller = nullptr;
    Game::HUD* hud = nullptr;
    for (const auto& entry : level.objects)
        if (auto* behaviour = dynamic_cast<GameBehaviour*>(entry.second))
        {
            ScriptingObjectPtr instance = behaviour->GetInstance();
            if (auto* c = dynamic_cast<Game::GameController*>(instance))
                controller = c;
            if (auto* h = dynamic_cast<Game::HUD*>(instance))
                hud = h;
        }
    GameObject* panel = nullptr;
    for (const auto& entry : level.objects)
        if (auto* go = dynamic_cast<GameObject*>(entry.second);
            go != nullptr && std::string(go->GetName()) == "Lab.Panel")
            panel = go;
    if (controller == nullptr || hud == nullptr || panel == nullptr)
        return fail("controller, HUD or HUD panel");
    auto label = [&](GameObject& go, const char* words, const TarvoEngine::Color& colour) -> Game::LabelWidget*
    {
        auto* text = static_cast<Game::LabelWidget*>(room.AddScriptInstance(go, kLabel));
        if (text != nullptr)
        {
            text->font = font;
            text->text = System::String::FromUtf8(words);
            text->SetColor(colour);
        }
        return text;
    };

    // The level-end screen over the room.
    constexpr int kEndLayer = 6;
    const Vector3f origin(0.0f, 2000.0f, 0.0f);
    GameObject& cameraObject = CreateGameObject("Lab Level End Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearDepthOnly);
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(RoomFrame::kScreenHeight / 2.0f);
    camera->SetCullingMask(1u << kEndLayer);
    camera->SetDepth(2.0f);
    room.Place(cameraObject,
               origin + Vector3f(RoomFrame::kScreenWidth / 2.0f, RoomFrame::kScreenHeight / 2.0f, -10.0f));
    level.objects.push_back({room.pathID++, camera});
    GameObject& root = CreateGameObject("Lab Level End Screen", {"Transform"});
    root.SetLayer(kEndLayer);
    room.Place(root, origin);
    auto* group = static_cast<Game::PanelGroupAlpha*>(room.AddScriptInstance(root, kGroup));
    if (room.AddScriptInstance(cameraObject, kEventCamera) == nullptr ||
        room.AddScriptInstance(root, kPanel) == nullptr || group == nullptr)
        return fail("level-end screen");
    auto endLabel = [&](const char* name, const char* words, Vector3f at, bool collider) -> GameObject*
    {
        GameObject& go =
            collider ? CreateGameObject(name, {"Transform", "BoxCollider"}) : CreateGameObject(name, {"Transform"});
        go.SetLayer(kEndLayer);
        go.QueryTransform()->SetParent(root.QueryTransform(), Transform::kLocalPositionStays);
        go.QueryTransform()->SetLocalScale(Vector3f(20.0f, 20.0f, 1.0f));
        room.Place(go, origin + at);
        if (collider)
        {
            go.QueryComponent<BoxCollider>()->SetSize(Vector3f(12.0f, 2.0f, 1.0f));
            level.objects.push_back({room.pathID++, go.QueryComponent<BoxCollider>()});
        }
        return label(go, words, TarvoEngine::Color{1, 1, 1, 1}) != nullptr ? &go : nullptr;
    };
    GameObject* title = endLabel("Lab Level End Title", "LEVEL COMPLETE", Vector3f(320, 300, 0), false);
    GameObject* prompt = endLabel("Lab Level End Rating", "RATE THE GAME", Vector3f(320, 240, 0), false);
    GameObject* next = endLabel("Lab Level End Next", "NEXT", Vector3f(320, 120, 0), true);
    GameObject* leave = endLabel("Lab Level End Menu", "MENU", Vector3f(320, 60, 0), true);
    auto* endScreen = static_cast<Game::LevelEndScreen*>(room.AddScriptInstance(root, kEndScreen));
    if (title == nullptr || prompt == nullptr || next == nullptr || leave == nullptr || endScreen == nullptr)
        return fail("level-end screen");
    for (const auto& [button, message] :
         {std::pair<GameObject*, const char*>{next, "OnNextLevel"}, {leave, "OnLeaveLevel"}})
    {
        auto* send = static_cast<Game::ButtonMessage*>(room.AddScriptInstance(*button, kSend));
        if (send == nullptr)
            return fail("level-end screen");
        send->target = wrap(&root);
        send->messageName = System::String::FromUtf8(message);
    }
    endScreen->ratingPrompt = wrap(prompt);
    endScreen->firstButton = wrap(next);
    endScreen->secondButton = wrap(leave);
    controller->levelEndScreen = endScreen;

    // The eyepiece's button on the HUD's panel, a control the replay's spreads keep off.
    const Vector3f at(kLabGogglesX, kLabGogglesY, 0.0f);
    GameObject& button = CreateGameObject("Lab.Goggles", {"Transform"});
    button.SetLayer(RoomFrame::kHudLayer);
    button.QueryTransform()->SetParent(panel->QueryTransform(), Transform::kLocalPositionStays);
    room.Place(button, at);
    GameObject& words = CreateGameObject("Lab.GogglesLabel", {"Transform"});
    words.SetLayer(RoomFrame::kHudLayer);
    words.QueryTransform()->SetParent(button.QueryTransform(), Transform::kLocalPositionStays);
    words.QueryTransform()->SetLocalScale(Vector3f(20.0f, 20.0f, 1.0f));
    room.Place(words, at);
    GameObject& hit = CreateGameObject("Lab.GogglesHit", {"Transform", "BoxCollider"});
    hit.SetLayer(RoomFrame::kHudLayer);
    hit.QueryTransform()->SetParent(button.QueryTransform(), Transform::kLocalPositionStays);
    hit.QueryTransform()->SetLocalScale(Vector3f(48.0f, 48.0f, 1.0f));
    room.Place(hit, at);
    level.objects.push_back({room.pathID++, &hit.GetComponentAtIndex(1)});
    Game::LabelWidget* text = label(words, "EYE", TarvoEngine::Color{1, 1, 0, 1});
    auto* flash = static_cast<Game::HUDFlash*>(room.AddScriptInstance(words, kFlash));
    auto* relay = static_cast<Game::HUDButton*>(room.AddScriptInstance(hit, kHudButton));
    if (text == nullptr || flash == nullptr || relay == nullptr)
        return fail("eyepiece button");
    flash->set_enabled(false);
    relay->Action = Game::HUDButton::kGoggles;
    hud->GogglesButton = wrap(&button);
    hud->GogglesFlashTarget = wrap(&words);
    built.hudControls.push_back(Rectf{kLabGogglesX - 24.0f, kLabGogglesY - 24.0f, 48.0f, 48.0f});
    WriteAddedComponents(level, room.pathID);
    return true;
}

// The object text --rename-object names in the literal table of the variant's room graph; false
// with the reason logged.
bool ResolveRenamedObject(const Options& options, std::string& text)
{
    const std::string& v = options.variant;
    const RoomFrame::Corner* corner = RoomFrame::FindCorner(v);
    const std::vector<ObjectRename::Literal>* table = corner != nullptr ? &corner->literals : nullptr;
    std::string why = "the variant '" + v + "' has no room graph to rename an object of";
    if (table != nullptr && ObjectRename::Resolve(*table, options.renameObject, text, why))
        return true;
    std::fprintf(stderr, "tarvo-datagen: --rename-object: %s\n", why.c_str());
    return false;
}

int Generate(const Options& options)
{
    const std::string& v = options.variant;
    // The game from its title, and its variants with bad front-end data.
    const bool game = v == "game" || v == "game-missing-screen" || v == "game-missing-level";
    // A bad name writes nothing.
    std::string renamedText;
    if (!options.renameObject.empty() && !ResolveRenamedObject(options, renamedText))
        return 1;
    const std::string dataFolder = options.out + "/Data";
    if (!MakeFolder(options.out) || !MakeFolder(dataFolder) || !MakeFolder(dataFolder + "/Managed"))
        return 1;
    // Stale files of an earlier run (another variant) must not survive.
    for (const char* name :
         {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets", kStreamFileName,
          "sharedassets0.resource", "tarvo default resources", "level1", "level2", "level3", "level4",
          "sharedassets1.assets", "sharedassets2.assets", "sharedassets3.assets", "sharedassets4.assets"})
        std::remove((dataFolder + "/" + name).c_str());
    const std::string bundlePath = options.out + "/cube.bundle";
    std::remove(bundlePath.c_str());
    std::remove((bundlePath + ".crc").c_str());
    SetCurrentDirectoryPath(dataFolder.c_str());

    // The managers of the build.
    auto* player = Make<PlayerSettings>();
    player->GetSplashScreenSettings().m_ShowTarvoSplashScreen = false;
    player->m_ActiveColorSpace = 0;
    player->defaultScreenOrientation = 3; // landscape left
    // The game's informational lines are one line each, as a shipped game writes them; warnings,
    // errors and exceptions keep their script stacks. "-stackTraceLogType" still overrides all.
    player->m_StackTraceTypes[kLogTypeLog] = kStackTraceLogNone;
    auto* build = Make<BuildSettings>();
    build->scenes.push_back(core::string("Scenes/PlayerCheck.level"));
    build->m_Version = v == "old-build-version" ? "4.6.0f1" : kEngineVersionString;
    // A device that offers Metal runs the readback data on it; elsewhere the probe falls through.
    if (v == "render-texture-readback" || v == "smoke-room" || v == "metal-comparison" || v == "ui-masks" ||
        v == "text-generator" || v == "capture")
        build->m_GraphicsAPIs.push_back(16);
    if (v != "smoke-room-es2" && v != "ui-masks-es2")
        build->m_GraphicsAPIs.push_back(11);
    build->m_GraphicsAPIs.push_back(8);
    Object* input = Object::Produce(FindTypeByName("InputManager", 0), 0, kMemBaseObject, kCreateObjectDefault);
    Object* tags = Object::Produce(FindTypeByName("TagManager", 0), 0, kMemBaseObject, kCreateObjectDefault);
    Object* time = Object::Produce(FindTypeByName("TimeManager", 0), 0, kMemBaseObject, kCreateObjectDefault);
    Object* calls = Object::Produce(FindTypeByName("DelayedCallManager", 0), 0, kMemBaseObject, kCreateObjectDefault);
    Object* resources = Object::Produce(FindTypeByName("ResourceManager", 0), 0, kMemBaseObject, kCreateObjectDefault);
    Object* initOnLoad =
        Object::Produce(FindTypeByName("RuntimeInitializeOnLoadManager", 0), 0, kMemBaseObject, kCreateObjectDefault);
    Object* physics = Object::Produce(FindTypeByName("PhysicsManager", 0), 0, kMemBaseObject, kCreateObjectDefault);
    Object* audio = Object::Produce(FindTypeByName("AudioManager", 0), 0, kMemBaseObject, kCreateObjectDefault);
    // The network manager with its defaults: the player reads its settings at every start.
    Object* network = Object::Produce(FindTypeByName("NetworkManager", 0), 0, kMemBaseObject, kCreateObjectDefault);
    // The scene's lightmap settings (level manager slot 27) as a scene without baked lighting has them.
    Object* lightmaps = Object::Produce(FindTypeByName("LightmapSettings", 0), 0, kMemBaseObject, kCreateObjectDefault);
    // Cameras whose rendering path is the tier's draw forward (path 0 would be vertex-lit).
    auto* graphics = Make<GraphicsSettings>();
    for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        graphics->GetTierSettingsForEdit(tier).renderingPath = 1;
    // The six built-in quality levels, "Fantastic" current. The smoke room draws without
    // multisampling: OpenGL ES 2 has none here, and both of its variants match one reference frame.
    auto* quality = Make<QualitySettings>();
    if (v == "smoke-room" || v == "smoke-room-es2" || v == "loading-screen" || v == "metal-comparison" ||
        v == "capture")
        quality->GetLevelsForEdit()[quality->GetCurrentIndex()].antiAliasing = 0;
    // Anisotropic filtering where a texture asks for it, not forced: the forced mode raises the Metal
    // comparison's trilinear texture and the image effects' script-made render textures, which the
    // software rasteriser blurs even when copying.
    if (v == "metal-comparison" || v == "text-generator" || v == "image-effects-a" || v == "image-effects-b" ||
        v == "image-effects-bad" || v == "image-effects-b-bad")
        quality->GetLevelsForEdit()[quality->GetCurrentIndex()].anisotropicTextures = 1;
    if (v == "soft-vegetation-off")
        quality->GetLevelsForEdit()[quality->GetCurrentIndex()].softVegetation = false;
    if (v == "occlusion-bias")
        quality->GetLevelsForEdit()[quality->GetCurrentIndex()].shadowDistance =
            SmokeRoom::kOcclusionBiasShadowDistance;
    if (v == "deferred-room" || v == "deferred-room-hostile")
    {
        // Every light per pixel on the forward path, and no multisampling, so that both paths draw
        // the same edges.
        QualitySetting& level = quality->GetLevelsForEdit()[quality->GetCurrentIndex()];
        level.pixelLightCount = 8;
        level.antiAliasing = 0;
        // The spot light's hard shadow, one map fitted to the receivers.
        level.shadows = 1;
        level.shadowProjection = 0;
        level.shadowCascades = 1;
        level.shadowDistance = 20.0f;
    }
    if (v == "shadow-room" || v == "shadow-room-spot" || v == "shadow-room-point")
    {
        // Hard shadows, one map fitted closely to the receivers.
        QualitySetting& level = quality->GetLevelsForEdit()[quality->GetCurrentIndex()];
        level.shadows = 1;
        level.shadowProjection = 0;
        level.shadowCascades = 1;
        level.shadowDistance = 20.0f;
    }
    // The row of boxes: hard shadows fitted closely to the receivers (or stably) in the variant's
    // cascades, which every tier collects on the screen with the graphics settings' shader.
    const bool shadowRow = v == "shadow-cascades-1" || v == "shadow-cascades-2" || v == "shadow-cascades-4" ||
                           v == "shadow-cascades-stable" || v == "shadow-field";
    // A shader object named `name` for the bytes a writer made (`written`); null, with a message
    // naming `what`, when either fails.
    auto makeWrittenShader = [](const char* name, bool written, const char* what) -> Shader*
    {
        auto* shader =
            written ? static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault))
                    : nullptr;
        if (shader == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the %s shader cannot be made\n", what);
            return nullptr;
        }
        shader->SetName(name);
        return shader;
    };
    std::vector<uint8_t> screenSpaceShadowBytes;
    Shader* screenSpaceShadows = nullptr;
    if (shadowRow)
    {
        QualitySetting& level = quality->GetLevelsForEdit()[quality->GetCurrentIndex()];
        level.shadows = 1;
        const bool stable = v == "shadow-cascades-stable" || v == "shadow-field";
        level.shadowProjection = stable ? 1 : 0;
        level.shadowCascades = stable ? 4 : v.back() - '0';
        level.shadowDistance = 45.0f;
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            graphics->GetTierSettingsForEdit(tier).useCascadedShadowMaps = true;
        screenSpaceShadows =
            makeWrittenShader(SmokeRoom::kScreenSpaceShadowShaderName,
                              SmokeRoom::WriteScreenSpaceShadowShader(screenSpaceShadowBytes), "screen-space shadow");
        if (screenSpaceShadows == nullptr)
            return 1;
        graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader = screenSpaceShadows;
    }
    // The deferred room's lighting: the graphics settings' deferred shading shader.
    std::vector<uint8_t> deferredShadingBytes, stencilWriteBytes, combineBytes;
    Shader* deferredShading = nullptr;
    Shader* stencilWrite = nullptr;
    Shader* combineDepthNormals = nullptr;
    if (v == "deferred-room" || v == "deferred-room-hostile")
    {
        deferredShading =
            makeWrittenShader(kDeferredShadingShaderNameForTools,
                              WriteDeferredShadingShaderForTools(deferredShadingBytes), "deferred shading");
        stencilWrite = makeWrittenShader(SmokeRoom::kStencilWriteShaderName,
                                         SmokeRoom::WriteStencilWriteShader(stencilWriteBytes), "stencil write");
        if (deferredShading == nullptr || stencilWrite == nullptr)
            return 1;
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader = deferredShading;
    }
    // The plain deferred room's camera asks for depth-normals, combined from its G-buffer.
    if (v == "deferred-room")
    {
        combineDepthNormals =
            makeWrittenShader(kCombineDepthNormalsShaderNameForTools,
                              WriteCombineDepthNormalsShaderForTools(combineBytes), "depth-normals combine");
        if (combineDepthNormals == nullptr)
            return 1;
    }
    // The motion-vector rooms' pass: the graphics settings' motion-vector shader.
    const bool motionVectorRoom = v == "motion-vectors" || v == "motion-vectors-camera";
    std::vector<uint8_t> motionVectorBytes;
    Shader* motionVectors = nullptr;
    if (motionVectorRoom)
    {
        motionVectors = makeWrittenShader(kMotionVectorShaderNameForTools,
                                          WriteMotionVectorShaderForTools(motionVectorBytes), "motion-vector");
        if (motionVectors == nullptr)
            return 1;
        graphics->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = motionVectors;
    }
    // The probe room's refresh: the reflection probes' cube filters, found by name.
    std::vector<uint8_t> cubeFilterBytes[3];
    Shader* cubeFilters[3] = {};
    if (v == "reflection-probe")
        for (int kind = 0; kind < 3; ++kind)
        {
            cubeFilters[kind] =
                makeWrittenShader(CubeFilterShaderNameForTools(kind),
                                  WriteCubeFilterShaderForTools(kind, cubeFilterBytes[kind]), "cube filter");
            if (cubeFilters[kind] == nullptr)
                return 1;
        }
    // The shaders found by name: the blits' plain copy, stored with the preload assets.
    auto* mapper = Make<ScriptMapper>();
    std::vector<uint8_t> blitCopyBytes;
    auto* blitCopy = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mapper == nullptr || blitCopy == nullptr || !WriteBlitCopyShaderForTools(blitCopyBytes))
    {
        std::fprintf(stderr, "tarvo-datagen: the blit copy shader cannot be made\n");
        return 1;
    }
    blitCopy->SetName("Hidden/BlitCopy");
    mapper->AddShader(blitCopy->GetInstanceID(), "Hidden/BlitCopy");
    if (stencilWrite != nullptr)
        mapper->AddShader(stencilWrite->GetInstanceID(), SmokeRoom::kStencilWriteShaderName);
    if (combineDepthNormals != nullptr)
        mapper->AddShader(combineDepthNormals->GetInstanceID(), kCombineDepthNormalsShaderNameForTools);
    for (Shader* filter : cubeFilters)
        if (filter != nullptr)
            mapper->AddShader(filter->GetInstanceID(), filter->GetName());
    // The six-sided sky (passes 0-5, one per cube face), found by name like the blit copy.
    std::vector<uint8_t> skyBytes;
    auto* sky = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (sky == nullptr || !WriteSixSidedSkyShaderForTools("Skybox/6 Sided", skyBytes))
    {
        std::fprintf(stderr, "tarvo-datagen: the six-sided sky shader cannot be made\n");
        return 1;
    }
    sky->SetName("Skybox/6 Sided");
    mapper->AddShader(sky->GetInstanceID(), "Skybox/6 Sided");
    // Graphics.DrawTexture's shader when it is given no material.
    std::vector<uint8_t> guiTextureBytes;
    auto* guiTexture = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (guiTexture == nullptr || !WriteGUITextureShaderForTools(guiTextureBytes))
    {
        std::fprintf(stderr, "tarvo-datagen: the GUI texture shader cannot be made\n");
        return 1;
    }
    guiTexture->SetName("Hidden/Internal-GUITexture");
    mapper->AddShader(guiTexture->GetInstanceID(), "Hidden/Internal-GUITexture");
    // The engine's lit, unlit, textured and transparent shaders, found by name from scripts, then the
    // widget layer's UI shader, its clip variants and its depth-only shader.
    std::vector<GlslShaderForTools> namedShaders = SmokeRoom::ShadersFoundByName();
    for (const GlslShaderForTools& widgetShader : WidgetShaders::ShadersFoundByName())
        namedShaders.push_back(widgetShader);
    // The effect shaders after them, on path IDs of their own (50 and on are the first eight's).
    const size_t firstEffectShader = namedShaders.size();
    for (const GlslShaderForTools& effectShader : ViewEffectShaders::ShadersFoundByName())
        namedShaders.push_back(effectShader);
    for (const GlslShaderForTools& effectShader : EffectShaders::ShadersFoundByName())
        namedShaders.push_back(effectShader);
    for (const GlslShaderForTools& effectShader : EffectsRoom::ShadersFoundByName())
        namedShaders.push_back(effectShader);
    std::vector<std::vector<uint8_t>> namedShaderBytes(namedShaders.size());
    std::vector<Shader*> namedShaderObjects;
    for (size_t i = 0; i < namedShaders.size(); ++i)
    {
        auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (shader == nullptr || !WriteGlslShaderForTools(namedShaders[i], namedShaderBytes[i]))
        {
            std::fprintf(stderr, "tarvo-datagen: the shader '%s' cannot be made\n", namedShaders[i].name);
            return 1;
        }
        shader->SetName(namedShaders[i].name);
        mapper->AddShader(shader->GetInstanceID(), namedShaders[i].name);
        namedShaderObjects.push_back(shader);
    }
    // The progressive blur's four-pass blit shader, found by name like them.
    {
        auto* blur = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        namedShaderBytes.emplace_back();
        if (blur == nullptr || !ViewEffectShaders::WriteBlurShader(namedShaderBytes.back()))
        {
            std::fprintf(stderr, "tarvo-datagen: the blur shader cannot be made\n");
            return 1;
        }
        blur->SetName(Game::Names::kBlurShader);
        mapper->AddShader(blur->GetInstanceID(), Game::Names::kBlurShader);
        namedShaderObjects.push_back(blur);
    }
    // The scene scripts' zones make their skybox material from the zone skybox shader, found by name.
    if (v == "scene-scripts")
    {
        auto* sky = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        namedShaderBytes.emplace_back();
        if (sky == nullptr || !WriteGlslShaderForTools(SceneScriptsRoom::ZoneSkyShader(), namedShaderBytes.back()))
        {
            std::fprintf(stderr, "tarvo-datagen: the zone skybox shader cannot be made\n");
            return 1;
        }
        sky->SetName(Game::Names::kZoneSkyboxShader);
        mapper->AddShader(sky->GetInstanceID(), Game::Names::kZoneSkyboxShader);
        namedShaderObjects.push_back(sky);
    }
    // The immediate-mode GUI's clipped shaders, found by name like the GUI texture's.
    std::vector<uint8_t> guiClipBytes[kGUIClipShaderCount];
    Shader* guiClip[kGUIClipShaderCount] = {};
    for (int kind = 0; kind < kGUIClipShaderCount; ++kind)
    {
        guiClip[kind] =
            static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (guiClip[kind] == nullptr || !WriteGUIClipShaderForTools(kind, guiClipBytes[kind]))
        {
            std::fprintf(stderr, "tarvo-datagen: the GUI clip shader '%s' cannot be made\n", kGUIClipShaderNames[kind]);
            return 1;
        }
        guiClip[kind]->SetName(kGUIClipShaderNames[kind]);
        mapper->AddShader(guiClip[kind]->GetInstanceID(), kGUIClipShaderNames[kind]);
    }
    // The screen fader's colour, found by name like them.
    std::vector<uint8_t> faderBytes;
    auto* fader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (fader == nullptr || !WriteColourRectShaderForTools(kRuntimeScreenFaderShader, faderBytes))
    {
        std::fprintf(stderr, "tarvo-datagen: the screen fader's shader cannot be made\n");
        return 1;
    }
    fader->SetName(kRuntimeScreenFaderShader);
    mapper->AddShader(fader->GetInstanceID(), kRuntimeScreenFaderShader);
    auto* scripts = Make<ScriptRuntimeManager>();
    scripts->GetAssemblyNames().push_back(core::string("TarvoEngine.dll"));
    scripts->GetAssemblyNames().push_back(core::string("TarvoPlayerCheck.dll"));
    if (v == "graph-start" || v == "save-checkpoint" || v == "slider" || v == "sprites" || v == "pillarbox" ||
        v == "device-profiles" || v == "device-profiles-builtin" || v == "labels" || v == "ui-buttons" ||
        v == "loading-screen" || v == "cutscene" || v == "game-room" || v == "levels" || v == "node-prefs-random" ||
        v == "value-nodes" || v == "node-move-ray" || v == "node-lists-web" || v == "flares" || v == "flares-bad" ||
        v == "node-utility" || v == "node-quit" || v == "node-queries")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    const bool touchPick = v == "touch-pick" || v == "touch-pick-unmasked";
    if (touchPick || v == "receive-inventory" || v == "message-box" || v == "hud")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "fader")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "network-graph")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "tutorial" || v == "widget-controls" || v == "cutscene-kit" || v == "cutscene-extras" ||
        v == "cutscene-extras-save" || v == "impostors" || v == "boat" || v == "tutorial-resume" ||
        v == "tutorial-renamed-object" || game)
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "ui-controls" || v == "widget-items")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "ui-forms")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "ui-events" || v == "ui-rebuild" || v == "ui-graphics" || v == "ui-masks" || v == "ui-masks-es2" ||
        v == "metal-comparison")
        scripts->GetAssemblyNames().push_back(core::string("TarvoEngine.UI.dll"));
    if (v == "rotating-items")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "mechanisms")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "lab-mechanisms" || v == "lab-mechanisms-bad")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "machine-parts" || v == "machine-parts-broken")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "grid-and-tracks" || v == "grid-and-tracks-bad")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "card-table" || v == "card-table-broken")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "box-spinner")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "puzzle-extras")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "scene-scripts")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "effects-room" || v == "effects-room-bad")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "title" || v == "banner")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "mirror")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "mechanisms-b" || v == "mechanisms-b-broken")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "dials-and-maze" || v == "dials-and-maze-broken")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "slides-and-paths" || v == "slides-and-paths-broken")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "mechanisms-c" || v == "mechanisms-c-broken")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    if (v == "image-effects-a" || v == "image-effects-b" || v == "image-effects-bad" || v == "image-effects-b-bad")
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    // The game's level list holds the whole Lab after the tutorial, built as the Lab's variant builds it.
    const bool labInGame = game;
    const bool roomCorner = RoomFrame::Select(labInGame ? "lab" : v);
    if (roomCorner && !labInGame)
        scripts->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
    scripts->OnAfterLoad(0);
    for (Object* o : {input, tags, time, calls, resources, initOnLoad, physics, audio, network, lightmaps,
                      static_cast<Object*>(graphics), static_cast<Object*>(quality)})
        if (o == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: a manager class cannot be made\n");
            return 1;
        }
    // The rooms on the game library draw without multisampling at every level: the software rasteriser
    // gives 4 samples for the level's 2 and most of a game run's CPU goes to it, while their cases check
    // pixels inside shapes. The engine's probes keep the level's samples (their cases check sample counts
    // and edge blends), as does a game-library room whose case measures edges by their coverage.
    bool gameLibrary = false;
    for (const core::string& assembly : scripts->GetAssemblyNames())
        gameLibrary = gameLibrary || assembly == "TarvoGame.dll";
    const Variant* row = FindVariant(v);
    if (gameLibrary && (row == nullptr || !row->measuresEdges))
        for (QualitySetting& level : quality->GetLevelsForEdit())
            level.antiAliasing = 0;
    // Adding the script component schedules its start with these, as in a running player.
    SetManagerByIndex(kPlayerSettings, player);
    SetManagerByIndex(kBuildSettings, build);
    SetManagerByIndex(kTimeManager, time);
    // Scripts wake as their components are added and may keep a clock reading in a serialized field:
    // the clock stays at its first frame (real time 0, one fixed local time) for the whole run.
    InstallFixedFrameClock(1.0 / 60.0);
    SetManagerByIndex(kDelayedCallManager, calls);
    SetManagerByIndex(kPhysicsManager, physics);
    // The UI event camera reads the mouse as it wakes.
    SetManagerByIndex(kInputManager, input);
    // The game controller reads its layers' names as it wakes.
    SetManagerByIndex(kTagManager, tags);

    // The script asset and the scene.
    GameScript* script = CreateGameScriptForClass(&PlayerCheck::FrameCounter::s_Type);
    if (script == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the check script's asset cannot be made\n");
        return 1;
    }
    scripts->GetScripts().push_back(script->GetInstanceID());
    auto* preload = Make<PreloadData>();
    preload->GetAssets().push_back(PPtr<Object>(script->GetInstanceID()));
    auto* scenePreload = Make<PreloadData>();
    ComputeKernels::Fault computeFault = ComputeKernels::Fault::None;
    ComputeShader* compute = nullptr;
    ShaderVariantCollection* collection = nullptr;
    if (ComputeKernels::FaultOfVariant(v, computeFault))
    {
        // The kernel loads with the preload data (after the device); the collection warms the
        // colour-rect shader's pass up as the graphics settings load.
        compute = ComputeKernels::Make(computeFault);
        collection = Make<ShaderVariantCollection>();
        if (compute == nullptr || collection == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the compute objects cannot be made\n");
            return 1;
        }
        collection->SetName("PreloadedVariants");
        collection->AddVariant(fader, ShaderKeywordSet(), 0);
        preload->GetAssets().push_back(PPtr<Object>(compute->GetInstanceID()));
        ForeignReference<VariantCollectionTag> preloaded;
        preloaded.instanceID = collection->GetInstanceID();
        graphics->m_PreloadedShaders.push_back(preloaded);
    }

    GameObject& root = CreateGameObject("PlayerCheck", {"Transform"});
    GameObject& child = CreateGameObject("PlayerCheck.Child", {"Transform"});
    child.QueryTransform()->SetParent(root.QueryTransform(), Transform::kLocalPositionStays);
    // A unit box at the origin: the check script casts a ray at it.
    GameObject& target =
        CreateGameObject("PlayerCheck.Target", {"Transform", v == "mesh-collider" ? "MeshCollider" : "BoxCollider"});
    core::string error;
    Component* counter = AddComponent(root, TypeOf<GameBehaviour>(),
                                      const_cast<qv::TypeInfo*>(&PlayerCheck::FrameCounter::s_Type), &error);
    if (counter == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the check script cannot be added: %s\n", error.c_str());
        return 1;
    }

    PathNamePersistentManager pm;
    SetPersistentManager(&pm);
    FileToWrite managers;
    managers.name = "globalgamemanagers";
    FileToWrite assets;
    assets.name = "globalgamemanagers.assets";
    // The game variant's tutorial follows its title, front end and loader scenes.
    FileToWrite level;
    level.name = game ? "level3" : "level0";
    FileToWrite shared;
    shared.name = game ? "sharedassets3.assets" : "sharedassets0.assets";
    for (FileToWrite* f : {&managers, &assets, &level, &shared})
        f->stream = pm.InsertPathName(f->name, true);

    // Global managers: the manager of table index i is local ID i + 1.
    const bool wrongManager = v == "wrong-manager";
    managers.objects = {{1, player},
                        {2, wrongManager ? tags : input},
                        {3, wrongManager ? input : tags},
                        {4, audio},
                        {5, mapper},
                        {6, scripts},
                        {7, graphics},
                        {8, time},
                        {9, calls},
                        {10, physics},
                        {11, build},
                        {12, quality},
                        {13, resources},
                        {14, network},
                        {20, initOnLoad}};
    if (v == "physics2d" || v == "physics2d-query")
    {
        auto* physics2d = Make<Physics2DSettings>();
        if (physics2d == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the 2D physics settings cannot be made\n");
            return 1;
        }
        managers.objects.push_back({17, physics2d});
    }
    if (v == "analytics")
    {
        auto* connect = Make<TarvoConnectSettings>();
        if (connect == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the connect settings cannot be made\n");
            return 1;
        }
        connect->testMode = true;
        player->bundleVersion = core::string(options.appVersion.c_str());
        connect->testConfigUrl = core::string((options.connectUrl + "/config").c_str());
        connect->testEventUrl = core::string((options.connectUrl + "/v1/events").c_str());
        managers.objects.push_back({kTarvoConnectSettings + 1, connect});
    }
    managers.externals = {assets.stream};
    if (v != "no-preload-data")
        assets.objects.push_back({1, preload});
    assets.objects.push_back({2, script});
    if (compute != nullptr)
    {
        assets.objects.push_back({kComputeShaderPathID, compute});
        assets.objects.push_back({kVariantCollectionPathID, collection});
    }
    assets.objects.push_back({3, blitCopy});
    assets.raw[3] = &blitCopyBytes;
    assets.objects.push_back({6, sky});
    assets.raw[6] = &skyBytes;
    assets.objects.push_back({40, guiTexture});
    assets.raw[40] = &guiTextureBytes;
    if (screenSpaceShadows != nullptr)
    {
        assets.objects.push_back({41, screenSpaceShadows});
        assets.raw[41] = &screenSpaceShadowBytes;
    }
    if (deferredShading != nullptr)
    {
        assets.objects.push_back({47, deferredShading});
        assets.raw[47] = &deferredShadingBytes;
    }
    if (motionVectors != nullptr)
    {
        assets.objects.push_back({38, motionVectors});
        assets.raw[38] = &motionVectorBytes;
    }
    if (stencilWrite != nullptr)
    {
        assets.objects.push_back({39, stencilWrite});
        assets.raw[39] = &stencilWriteBytes;
    }
    if (combineDepthNormals != nullptr)
    {
        assets.objects.push_back({37, combineDepthNormals});
        assets.raw[37] = &combineBytes;
    }
    for (int kind = 0; kind < 3; ++kind)
        if (cubeFilters[kind] != nullptr)
        {
            assets.objects.push_back({kCubeFilterShaderFirstPathID + kind, cubeFilters[kind]});
            assets.raw[kCubeFilterShaderFirstPathID + kind] = &cubeFilterBytes[kind];
        }
    for (size_t i = 0; i < namedShaderObjects.size(); ++i)
    {
        const int64_t pathID = i < firstEffectShader
                                   ? 50 + static_cast<int64_t>(i)
                                   : kEffectShaderFirstPathID + static_cast<int64_t>(i - firstEffectShader);
        assets.objects.push_back({pathID, namedShaderObjects[i]});
        assets.raw[pathID] = &namedShaderBytes[i];
    }
    for (int kind = 0; kind < kGUIClipShaderCount; ++kind)
    {
        assets.objects.push_back({kGUIClipShaderFirstPathID + kind, guiClip[kind]});
        assets.raw[kGUIClipShaderFirstPathID + kind] = &guiClipBytes[kind];
    }
    assets.objects.push_back({kColourRectShaderPathID, fader});
    assets.raw[kColourRectShaderPathID] = &faderBytes;
    level.objects = {{1, &root},
                     {2, root.QueryTransform()},
                     {3, counter},
                     {4, &child},
                     {5, child.QueryTransform()},
                     {6, &target},
                     {7, target.QueryTransform()},
                     {8, &target.GetComponentAtIndex(1)}};
    lightmaps->ResetDefaults();
    level.objects.push_back({20, lightmaps});
    level.externals = {assets.stream};
    level.scripts = {{3, 1, 2}};
    shared.objects = {{1, scenePreload}};
    if (v == "streamed-textures" && !AddStreamedTextures(shared, dataFolder))
    {
        std::fprintf(stderr, "tarvo-datagen: the streamed textures cannot be written\n");
        return 1;
    }
    if (v == "audio")
    {
        // The ear at the origin, a looping tone 2 units ahead: logarithmic roll-off gives half level.
        const uint64_t size = WriteToneResource((dataFolder + "/sharedassets0.resource").c_str());
        auto* clip = Make<AudioClip>();
        if (size == 0 || clip == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the audio clip cannot be made\n");
            return 1;
        }
        clip->SetName("Tone440");
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 1.0f;
        clip->m_Resource.m_Source = "sharedassets0.resource";
        clip->m_Resource.m_Size = size;
        GameObject& ear = CreateGameObject("PlayerCheck.Ear", {"Transform", "AudioListener"});
        GameObject& tone = CreateGameObject("PlayerCheck.Tone", {"Transform", "AudioSource"});
        tone.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 2.0f));
        AudioSource* source = tone.QueryComponent<AudioSource>();
        source->m_AudioClip = clip;
        source->m_Loop = true;
        source->m_PlayOnAwake = true;
        source->SetSpatialBlend(1.0f);
        shared.objects.push_back({2, clip});
        level.objects.push_back({9, &ear});
        level.objects.push_back({10, ear.QueryTransform()});
        level.objects.push_back({11, ear.QueryComponent<AudioListener>()});
        level.objects.push_back({12, &tone});
        level.objects.push_back({13, tone.QueryTransform()});
        level.objects.push_back({14, source});
        level.externals.push_back(shared.stream);
    }

    if (v == "camera" || v == "two-cameras" || v == "quality-switch")
        AddCameras(level, v == "two-cameras");
    if (v == "render-texture-readback" && !AddRenderTextureReadback(assets, shared, level, *scripts))
        return 1;
    if (v == "mesh-collider")
    {
        // The box collides through the renderer's cube (four vertices of its own per face); the broken
        // preset's cube carries 69,976 unused vertices more, past what welding takes (scripts cannot
        // make such a mesh, stored data can hold one).
        Mesh* cube = SmokeRoom::MakeUnitCube();
        if (cube == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the collider's cube cannot be made\n");
            return 1;
        }
        if (options.preset == "broken")
            cube->SetVertexCount(70000, cube->GetChannelMask());
        target.QueryComponent<MeshCollider>()->SetSharedMesh(PPtr<Mesh>(cube));
        shared.objects.push_back({2, cube});
        level.externals.push_back(shared.stream);
    }
    // One script object of its own: the quality switch, the capture check or the collider's rays.
    const struct
    {
        const char* variant;
        const qv::TypeInfo* type;
        const char* object;
    } scriptObjects[] = {
        {"quality-switch", &PlayerCheck::QualitySwitch::s_Type, "PlayerCheck.QualitySwitch"},
        {"capture", &PlayerCheck::CaptureCheck::s_Type, "PlayerCheck.CaptureCheck"},
        {"mesh-collider", &PlayerCheck::ColliderRays::s_Type, "PlayerCheck.ColliderRays"},
    };
    for (const auto& scriptObject : scriptObjects)
    {
        if (v != scriptObject.variant)
            continue;
        const qv::TypeInfo* type = scriptObject.type;
        GameScript* script = CreateGameScriptForClass(type);
        GameObject& go = CreateGameObject(scriptObject.object, {"Transform"});
        Component* component = script == nullptr
                                   ? nullptr
                                   : AddComponent(go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(type), &error);
        if (component == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the %s script cannot be added: %s\n", v.c_str(), error.c_str());
            return 1;
        }
        scripts->GetScripts().push_back(script->GetInstanceID());
        assets.objects.push_back({75, script});
        // Past the smoke room's scene objects (from 100).
        const int64_t first = v == "capture" ? 900 : 200;
        level.objects.push_back({first, &go});
        level.objects.push_back({first + 1, go.QueryTransform()});
        level.objects.push_back({first + 2, component});
        level.scripts.push_back({first + 2, 1, 75});
    }
    // A red full-screen camera with the inverting script effect; its shader found by name.
    std::vector<uint8_t> invertBytes;
    if (v == "image-filter")
    {
        GameScript* effectScript = CreateGameScriptForClass(&PlayerCheck::InvertEffect::s_Type);
        auto* invert = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        GameObject& go = CreateGameObject("PlayerCheck.Camera", {"Transform", "Camera"});
        Camera* camera = go.QueryComponent<Camera>();
        Component* effect = effectScript == nullptr || invert == nullptr
                                ? nullptr
                                : AddComponent(go, TypeOf<GameBehaviour>(),
                                               const_cast<qv::TypeInfo*>(&PlayerCheck::InvertEffect::s_Type), &error);
        if (effect == nullptr || !WriteBlitShaderForTools("PlayerCheck/Invert", kInvertEs3, kInvertEs2, invertBytes))
        {
            std::fprintf(stderr, "tarvo-datagen: the image effect cannot be made: %s\n", error.c_str());
            return 1;
        }
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
        invert->SetName("PlayerCheck/Invert");
        mapper->AddShader(invert->GetInstanceID(), "PlayerCheck/Invert");
        scripts->GetScripts().push_back(effectScript->GetInstanceID());
        assets.objects.push_back({4, effectScript});
        assets.objects.push_back({5, invert});
        assets.raw[5] = &invertBytes;
        level.objects.push_back({100, &go});
        level.objects.push_back({101, go.QueryTransform()});
        level.objects.push_back({102, camera});
        level.objects.push_back({103, effect});
        level.scripts.push_back({103, 1, 4});
    }
    // Two effects on a camera-less object, the later one first in execution order, and the script
    // that adds the camera at its start.
    std::vector<uint8_t> orderInvertBytes, halveBytes;
    if (v == "image-filter-order")
    {
        const qv::TypeInfo* classes[3] = {&PlayerCheck::InvertEffect::s_Type, &PlayerCheck::HalveEffect::s_Type,
                                          &PlayerCheck::LateCamera::s_Type};
        const int32_t orders[3] = {10, -10, 0};
        GameObject& go = CreateGameObject("PlayerCheck.LateCamera", {"Transform"});
        level.objects.push_back({100, &go});
        level.objects.push_back({101, go.QueryTransform()});
        for (int i = 0; i < 3; ++i)
        {
            GameScript* script = CreateGameScriptForClass(classes[i]);
            Component* component = script == nullptr ? nullptr
                                                     : AddComponent(go, TypeOf<GameBehaviour>(),
                                                                    const_cast<qv::TypeInfo*>(classes[i]), &error);
            if (component == nullptr)
            {
                std::fprintf(stderr, "tarvo-datagen: the ordered effects cannot be made: %s\n", error.c_str());
                return 1;
            }
            script->SetExecutionOrder(orders[i]);
            scripts->GetScripts().push_back(script->GetInstanceID());
            assets.objects.push_back({75 + i, script});
            level.objects.push_back({102 + i, component});
            level.scripts.push_back({102 + i, 1, 75 + i});
        }
        const struct
        {
            const char* name;
            const char* es3;
            const char* es2;
            std::vector<uint8_t>* bytes;
        } shaders[2] = {{"PlayerCheck/Invert", kInvertEs3, kInvertEs2, &orderInvertBytes},
                        {"PlayerCheck/Halve", kHalveEs3, kHalveEs2, &halveBytes}};
        for (int i = 0; i < 2; ++i)
        {
            auto* shader =
                static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
            if (shader == nullptr ||
                !WriteBlitShaderForTools(shaders[i].name, shaders[i].es3, shaders[i].es2, *shaders[i].bytes))
            {
                std::fprintf(stderr, "tarvo-datagen: the shader %s cannot be made\n", shaders[i].name);
                return 1;
            }
            shader->SetName(shaders[i].name);
            mapper->AddShader(shader->GetInstanceID(), shaders[i].name);
            assets.objects.push_back({78 + i, shader});
            assets.raw[78 + i] = shaders[i].bytes;
        }
    }
    // The image-effects variants: one camera a cell of a 4 x 4 grid (160 x 120 at 640 x 480), the test card
    // drawn first (execution order -100), then the cell's effect with its shaders and textures; assets and
    // objects from 46500.
    std::vector<std::vector<uint8_t>> effectShaderBytes(ImageEffectShaders::kKindCount);
    SmokeRoom::Content occlusionScene;
    if (v == "image-effects-a" || v == "image-effects-b" || v == "image-effects-bad" || v == "image-effects-b-bad")
    {
        using namespace ImageEffectShaders;
        Shader* effectShaders[kKindCount] = {};
        for (int k = 0; k < kKindCount; ++k)
        {
            effectShaders[k] =
                static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
            if (effectShaders[k] == nullptr || !Write(Kind(k), effectShaderBytes[size_t(k)]))
            {
                std::fprintf(stderr, "tarvo-datagen: the effect shader %s cannot be made\n", Name(Kind(k)));
                return 1;
            }
            effectShaders[k]->SetName(Name(Kind(k)));
            // The first forty below the textures, the rest after the depth scene's assets.
            const int64_t id = k < 40 ? 46500 + k : 46650 + (k - 40);
            assets.objects.push_back({id, effectShaders[k]});
            assets.raw[id] = &effectShaderBytes[size_t(k)];
        }
        const auto shaderOf = [&](Kind k)
        { return qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(effectShaders[k])); };
        // A unit box on a wide floor, both of render type "Opaque", so that the depth-and-normals texture
        // (the graphics settings' shader) holds them.
        occlusionScene.shaderBytes.resize(2);
        Shader* opaque = Make<Shader>();
        Shader* depthNormals = Make<Shader>();
        if (opaque == nullptr || depthNormals == nullptr || !WriteOpaqueUnlitShader(occlusionScene.shaderBytes[0]) ||
            !WriteDepthNormalsShader(occlusionScene.shaderBytes[1]))
        {
            std::fprintf(stderr, "tarvo-datagen: the occlusion scene's shaders cannot be made\n");
            return 1;
        }
        opaque->SetName(kOpaqueUnlitShaderName);
        depthNormals->SetName(kDepthNormalsShaderName);
        occlusionScene.shaders = {opaque, depthNormals};
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader = depthNormals;
        if (SmokeRoom::AddUnlitBox(occlusionScene, "PlayerCheck.OcclusionFloor", Vector3f(0.0f, -0.05f, 0.0f),
                                   Vector3f(20.0f, 0.1f, 20.0f), kOcclusionFloorColor, false) == nullptr ||
            SmokeRoom::AddUnlitBox(occlusionScene, "PlayerCheck.OcclusionBox", Vector3f(0.0f, 0.5f, 0.0f),
                                   Vector3f(1.0f, 1.0f, 1.0f), kOcclusionBoxColor, false) == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the occlusion scene cannot be made\n");
            return 1;
        }
        // The distance cells' room: the far wall, the near box and the sun.
        Transform* sun = nullptr;
        if (v == "image-effects-b" || v == "image-effects-b-bad")
        {
            const Vector3f wallAt(kRoomCamera[0], kRoomWallTop - 8.0f, kRoomWallZ + 0.5f);
            const Vector3f boxSize(kRoomBoxMax[0] - kRoomBoxMin[0], kRoomBoxMax[1] - kRoomBoxMin[1], 1.0f);
            const Vector3f boxAt(kRoomBoxMin[0] + 0.5f * boxSize.x, kRoomBoxMin[1] + 0.5f * boxSize.y,
                                 kRoomBoxZ + 0.5f);
            if (SmokeRoom::AddUnlitBox(occlusionScene, "PlayerCheck.RoomWall", wallAt, Vector3f(40.0f, 16.0f, 1.0f),
                                       kRoomWallColor, false) == nullptr ||
                SmokeRoom::AddUnlitBox(occlusionScene, "PlayerCheck.RoomBox", boxAt, boxSize, kRoomBoxColor, false) ==
                    nullptr)
            {
                std::fprintf(stderr, "tarvo-datagen: the effects room cannot be made\n");
                return 1;
            }
            GameObject& sunObject = CreateGameObject("PlayerCheck.RoomSun", {"Transform", "Light"});
            sun = sunObject.QueryTransform();
            sun->SetLocalPosition(Vector3f(kRoomSun[0], kRoomSun[1], kRoomSun[2]));
            auto* light = sunObject.QueryComponent<Light>();
            light->SetType(1); // directional
            occlusionScene.scene.insert(occlusionScene.scene.end(), {&sunObject, sun, light});
        }
        for (size_t i = 0; i < occlusionScene.shaders.size(); ++i)
        {
            assets.objects.push_back({46600 + int64_t(i), occlusionScene.shaders[i]});
            assets.raw[46600 + int64_t(i)] = &occlusionScene.shaderBytes[i];
        }
        for (size_t i = 0; i < occlusionScene.assets.size(); ++i)
            assets.objects.push_back({46610 + int64_t(i), occlusionScene.assets[i]});
        for (size_t i = 0; i < occlusionScene.scene.size(); ++i)
            level.objects.push_back({46700 + int64_t(i), occlusionScene.scene[i]});
        // The lookup textures of the ramps and the noise.
        Texture2D* effectTextures[kTextureKindCount] = {};
        for (int k = 0; k < kTextureKindCount; ++k)
        {
            const TextureImage image = MakeTexture(TextureKind(k));
            effectTextures[k] = Make<Texture2D>();
            if (effectTextures[k] == nullptr ||
                !effectTextures[k]->InitTexture(image.width, image.height, kTexFormatRGBA32, 0, 1, -1, 0))
            {
                std::fprintf(stderr, "tarvo-datagen: the effect texture %s cannot be made\n", image.name);
                return 1;
            }
            effectTextures[k]->SetName(image.name);
            effectTextures[k]->GetSettingsForEdit().m_WrapMode = k == kRampTexture || k == kBokehTexture ? 1 : 0;
            std::memcpy(effectTextures[k]->GetCPUImage()->GetData(), image.rgba.data(), image.rgba.size());
            assets.objects.push_back({46540 + k, effectTextures[k]});
        }
        const auto textureOf = [&](TextureKind k)
        { return qv::AsObject<TarvoEngine::Texture2D>(GetOrCreateScriptingWrapper(effectTextures[k])); };
        const bool bad = v == "image-effects-bad";
        const bool second = v == "image-effects-b";
        const bool secondBad = v == "image-effects-b-bad";
        const std::vector<const qv::TypeInfo*> cells =
            secondBad
                ? std::vector<const qv::TypeInfo*>{&Game::ColorCorrectionCurves::s_Type, &Game::DepthOfField::s_Type,
                                                   &Game::GlobalFog::s_Type, &Game::DepthBlurEffect::s_Type}
            : second ? std::vector<const qv::TypeInfo*>{&Game::ColorCorrectionCurves::s_Type,
                                                        &Game::ColorCorrectionCurves::s_Type,
                                                        &Game::ContrastEnhance::s_Type,
                                                        &Game::Crease::s_Type,
                                                        nullptr,
                                                        &Game::GlobalFog::s_Type,
                                                        &Game::SunShafts::s_Type,
                                                        &Game::TiltShift::s_Type,
                                                        &Game::BloomAndLensFlares::s_Type,
                                                        &Game::BloomAndLensFlares::s_Type,
                                                        &Game::DepthOfField::s_Type,
                                                        &Game::ColorCorrectionCurves::s_Type,
                                                        &Game::DepthBlurEffect::s_Type,
                                                        &Game::DepthOfField::s_Type}
            : bad    ? std::vector<const qv::TypeInfo*>{nullptr,
                                                        &Game::Blur::s_Type,
                                                        &Game::MotionBlurAccumulation::s_Type,
                                                        &Game::ScreenSpaceAmbientOcclusion::s_Type,
                                                        &Game::VignetteAndChromaticAberration::s_Type,
                                                        &Game::Grayscale::s_Type}
                     : std::vector<const qv::TypeInfo*>{&Game::ColorCorrectionRamp::s_Type,
                                                        &Game::Grayscale::s_Type,
                                                        &Game::SepiaTone::s_Type,
                                                        &Game::EdgeDetectionColor::s_Type,
                                                        &Game::Twirl::s_Type,
                                                        &Game::Vortex::s_Type,
                                                        &Game::Blur::s_Type,
                                                        &Game::Glow::s_Type,
                                                        &Game::VignetteAndChromaticAberration::s_Type,
                                                        &Game::Fisheye::s_Type,
                                                        &Game::ImageAntialiasing::s_Type,
                                                        &Game::EdgeDetectionGeometry::s_Type,
                                                        &Game::Noise::s_Type,
                                                        &Game::ScreenSpaceAmbientOcclusion::s_Type,
                                                        &Game::ContrastStretch::s_Type,
                                                        &Game::MotionBlurAccumulation::s_Type};
        // That last cell's card is flat, red until frame 10 and blue from then, for the motion blur's trail.
        const size_t switchingCell = bad || second || secondBad ? cells.size() : 15;
        std::vector<const qv::TypeInfo*> classes = {&PlayerCheck::TestCard::s_Type};
        for (const qv::TypeInfo* type : cells)
            if (type != nullptr && std::find(classes.begin(), classes.end(), type) == classes.end())
                classes.push_back(type);
        std::map<const qv::TypeInfo*, int64_t> scriptIDs;
        for (const qv::TypeInfo* type : classes)
        {
            GameScript* script = CreateGameScriptForClass(type);
            if (script == nullptr)
            {
                std::fprintf(stderr, "tarvo-datagen: no script for the class %s\n", type->name);
                return 1;
            }
            if (type == &PlayerCheck::TestCard::s_Type)
                script->SetExecutionOrder(-100);
            scriptIDs[type] = 46560 + int64_t(scriptIDs.size());
            scripts->GetScripts().push_back(script->GetInstanceID());
            assets.objects.push_back({scriptIDs[type], script});
        }
        int64_t pathID = 46500;
        for (size_t cell = 0; cell < cells.size(); ++cell)
        {
            GameObject& go =
                CreateGameObject(("PlayerCheck.EffectCell" + std::to_string(cell)).c_str(), {"Transform", "Camera"});
            Camera* camera = go.QueryComponent<Camera>();
            camera->SetClearFlags(kCameraClearSolidColor);
            camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
            camera->SetNormalizedViewportRect(
                Rectf{0.25f * float(cell % 4), 0.75f - 0.25f * float(cell / 4), 0.25f, 0.25f});
            camera->SetDepth(float(cell));
            // The cells that read the depth-and-normals texture look down on the box and its floor instead.
            const bool onScene =
                !bad && (cells[cell] == &Game::ScreenSpaceAmbientOcclusion::s_Type ||
                         cells[cell] == &Game::EdgeDetectionGeometry::s_Type || cells[cell] == &Game::Crease::s_Type);
            // The second variant's distance cells look into the room, the fifth without an effect.
            const bool inRoom = (second || secondBad) &&
                                (cells[cell] == nullptr || cells[cell] == &Game::GlobalFog::s_Type ||
                                 cells[cell] == &Game::SunShafts::s_Type || cells[cell] == &Game::TiltShift::s_Type ||
                                 cells[cell] == &Game::DepthOfField::s_Type || (second && cell == 11) ||
                                 (second && cells[cell] == &Game::DepthBlurEffect::s_Type));
            if (inRoom)
            {
                go.QueryTransform()->SetLocalPosition(Vector3f(kRoomCamera[0], kRoomCamera[1], kRoomCamera[2]));
                camera->SetFar(kRoomFar);
                camera->SetBackgroundColor(ColorRGBAf(kRoomSky[0], kRoomSky[1], kRoomSky[2], 1.0f));
            }
            if (onScene)
            {
                go.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 6.0f, 0.0f));
                go.QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(1.5707964f, 0.0f, 0.0f)));
                camera->SetFar(20.0f);
                // The crease reads raw depth: near and far close about the box keep its steps apart in 8 bits.
                if (cells[cell] == &Game::Crease::s_Type)
                {
                    camera->SetNear(4.0f);
                    camera->SetFar(8.0f);
                }
            }
            level.objects.push_back({pathID++, &go});
            level.objects.push_back({pathID++, go.QueryTransform()});
            level.objects.push_back({pathID++, camera});
            std::vector<const qv::TypeInfo*> parts;
            if (!onScene && !inRoom)
                parts.push_back(&PlayerCheck::TestCard::s_Type);
            if (cells[cell] != nullptr)
                parts.push_back(cells[cell]);
            for (const qv::TypeInfo* type : parts)
            {
                Component* c = AddComponent(go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(type), &error);
                if (c == nullptr)
                {
                    std::fprintf(stderr, "tarvo-datagen: the effect cell cannot be made: %s\n", error.c_str());
                    return 1;
                }
                System::Object* instance = static_cast<GameBehaviour*>(c)->GetInstance();
                if (type == &PlayerCheck::TestCard::s_Type)
                {
                    auto* card = static_cast<PlayerCheck::TestCard*>(instance);
                    card->shader = shaderOf(cell == switchingCell ? kFlatCard : kCard);
                    card->switchFrame = cell == switchingCell ? 10 : 0;
                }
                else if (type == &Game::Blur::s_Type && !bad)
                    static_cast<Game::Blur*>(instance)->blurShader = shaderOf(kBlurCone);
                else if (type == &Game::Glow::s_Type)
                {
                    auto* glow = static_cast<Game::Glow*>(instance);
                    glow->downsampleShader = shaderOf(kGlowDownsample);
                    glow->blurShader = shaderOf(kGlowCone);
                    glow->compositeShader = shaderOf(kGlowComposite);
                    glow->glowTint = TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f};
                }
                else if (type == &Game::VignetteAndChromaticAberration::s_Type)
                {
                    auto* vignette = static_cast<Game::VignetteAndChromaticAberration*>(instance);
                    vignette->vignetteShader = shaderOf(kVignette);
                    vignette->separableBlurShader = shaderOf(kSeparableBlur);
                    if (!bad)
                        vignette->chromaticAberrationShader = shaderOf(kChromaticAberration);
                }
                else if (type == &Game::MotionBlurAccumulation::s_Type)
                {
                    auto* trail = static_cast<Game::MotionBlurAccumulation*>(instance);
                    trail->shader = shaderOf(kAccumulation);
                    if (bad)
                        trail->blurAmount = std::numeric_limits<float>::quiet_NaN();
                }
                else if (type == &Game::ContrastStretch::s_Type)
                {
                    auto* stretch = static_cast<Game::ContrastStretch*>(instance);
                    stretch->shaderLum = shaderOf(kStretchLuminance);
                    stretch->shaderReduce = shaderOf(kStretchReduce);
                    stretch->shaderAdapt = shaderOf(kStretchAdapt);
                    stretch->shaderApply = shaderOf(kStretchApply);
                }
                else if (type == &Game::ScreenSpaceAmbientOcclusion::s_Type)
                    static_cast<Game::ScreenSpaceAmbientOcclusion*>(instance)->ssaoShader =
                        shaderOf(bad ? kThreePassOcclusion : kOcclusion);
                else if (type == &Game::ColorCorrectionRamp::s_Type)
                {
                    auto* ramp = static_cast<Game::ColorCorrectionRamp*>(instance);
                    ramp->shader = shaderOf(kRamp);
                    ramp->textureRamp = textureOf(kRampTexture);
                }
                else if (type == &Game::Grayscale::s_Type && !bad)
                {
                    auto* grey = static_cast<Game::Grayscale*>(instance);
                    grey->shader = shaderOf(kGrayscale);
                    grey->textureRamp = textureOf(kRampTexture);
                    grey->rampOffset = 0.1f;
                }
                else if (type == &Game::SepiaTone::s_Type)
                    static_cast<Game::SepiaTone*>(instance)->shader = shaderOf(kSepia);
                else if (type == &Game::EdgeDetectionColor::s_Type)
                    static_cast<Game::EdgeDetectionColor*>(instance)->shader = shaderOf(kColorEdges);
                else if (type == &Game::Twirl::s_Type)
                {
                    auto* twirl = static_cast<Game::Twirl*>(instance);
                    twirl->shader = shaderOf(kTwirl);
                    twirl->center = TarvoEngine::Vector2{0.5f, 0.75f};
                }
                else if (type == &Game::Vortex::s_Type)
                {
                    auto* vortex = static_cast<Game::Vortex*>(instance);
                    vortex->shader = shaderOf(kVortex);
                    vortex->center = TarvoEngine::Vector2{0.5f, 0.75f};
                }
                else if (type == &Game::Fisheye::s_Type)
                {
                    auto* fisheye = static_cast<Game::Fisheye*>(instance);
                    fisheye->fisheyeShader = shaderOf(kFisheye);
                    fisheye->strengthX = fisheye->strengthY = 0.5f;
                }
                else if (type == &Game::ImageAntialiasing::s_Type)
                {
                    // Mode 5's three passes; every mode's shader assigned, so that none is reported missing.
                    auto* antialiasing = static_cast<Game::ImageAntialiasing*>(instance);
                    antialiasing->mode = 5;
                    for (auto* field :
                         {&antialiasing->shaderMode0, &antialiasing->shaderMode1, &antialiasing->shaderMode2,
                          &antialiasing->shaderMode3, &antialiasing->shaderMode4, &antialiasing->shaderMode5})
                        *field = shaderOf(kAntialiasing);
                }
                else if (type == &Game::EdgeDetectionGeometry::s_Type)
                    static_cast<Game::EdgeDetectionGeometry*>(instance)->edgeShader = shaderOf(kGeometryEdges);
                else if (type == &Game::ColorCorrectionCurves::s_Type)
                {
                    // Red raised to 0.25 + 0.75 red, green and blue as they are; the second also swaps red
                    // for blue.
                    auto* curves = static_cast<Game::ColorCorrectionCurves*>(instance);
                    const auto line = [](float v0, float v1)
                    {
                        qv::Ref<qv::Array<TarvoEngine::Keyframe>> keys = qv::Array<TarvoEngine::Keyframe>::New(2);
                        keys->Data()[0] = TarvoEngine::Keyframe{0.0f, v0, v1 - v0, v1 - v0};
                        keys->Data()[1] = TarvoEngine::Keyframe{1.0f, v1, v1 - v0, v1 - v0};
                        return qv::New<TarvoEngine::AnimationCurve>(keys);
                    };
                    curves->redChannel = secondBad ? nullptr : line(0.25f, 1.0f);
                    curves->greenChannel = line(0.0f, 1.0f);
                    curves->blueChannel = line(0.0f, 1.0f);
                    curves->simpleColorCorrectionCurvesShader = shaderOf(kCurves);
                    curves->colorCorrectionCurvesShader = shaderOf(kCurves);
                    curves->colorCorrectionSelectiveShader = shaderOf(kSelectiveColor);
                    curves->selectiveCc = cell == 1;
                    curves->selectiveFromColor = TarvoEngine::Color{1.0f, 0.0f, 0.0f, 1.0f};
                    curves->selectiveToColor = TarvoEngine::Color{0.0f, 0.0f, 1.0f, 1.0f};
                    // The room's cell by depth: plain near, blue halved at the far plane, the depth weight the
                    // depth itself.
                    if (second && cell == 11)
                    {
                        curves->redChannel = line(0.0f, 1.0f);
                        curves->useDepthCorrection = true;
                        curves->colorCorrectionCurvesShader = shaderOf(kCurvesByDepth);
                        curves->zCurve = line(0.0f, 1.0f);
                        curves->depthRedChannel = line(0.0f, 1.0f);
                        curves->depthGreenChannel = line(0.0f, 1.0f);
                        curves->depthBlueChannel = line(0.0f, 0.5f);
                    }
                }
                else if (type == &Game::ContrastEnhance::s_Type)
                {
                    auto* contrast = static_cast<Game::ContrastEnhance*>(instance);
                    contrast->separableBlurShader = shaderOf(kSeparableBlur);
                    contrast->contrastCompositeShader = shaderOf(kContrastComposite);
                }
                else if (type == &Game::Crease::s_Type)
                {
                    auto* crease = static_cast<Game::Crease*>(instance);
                    crease->blurShader = shaderOf(kSeparableBlur);
                    crease->depthFetchShader = shaderOf(kDepthFetch);
                    crease->creaseApplyShader = shaderOf(kCreaseApply);
                    crease->spread = 8.0f;
                    crease->softness = 3;
                }
                else if (type == &Game::GlobalFog::s_Type)
                {
                    // Distance fog only, from 5 units on, at 0.05 a unit.
                    auto* fog = static_cast<Game::GlobalFog*>(instance);
                    fog->fogShader = shaderOf(kGlobalFog);
                    fog->fogMode = 1;
                    fog->startDistance = secondBad ? 0.0f : 5.0f;
                    fog->globalDensity = 5.0f;
                }
                else if (type == &Game::SunShafts::s_Type)
                {
                    auto* shafts = static_cast<Game::SunShafts*>(instance);
                    shafts->sunShaftsShader = shaderOf(kSunShafts);
                    shafts->simpleClearShader = shaderOf(kSimpleClear);
                    shafts->sunTransform = qv::AsObject<TarvoEngine::Transform>(GetOrCreateScriptingWrapper(sun));
                }
                else if (type == &Game::TiltShift::s_Type)
                {
                    // Focused on the box's front.
                    auto* tilt = static_cast<Game::TiltShift*>(instance);
                    tilt->tiltShiftShader = shaderOf(kTiltShift);
                    tilt->focalPoint = kRoomBoxZ;
                }
                else if (type == &Game::DepthBlurEffect::s_Type)
                {
                    // The room's blur beyond 6 units (past the box), in full 2 units further on; the bad
                    // variant's of fade time 0 without its shader.
                    auto* blur = static_cast<Game::DepthBlurEffect*>(instance);
                    if (secondBad)
                        blur->fadeTime = 0.0f;
                    else
                    {
                        blur->shader = shaderOf(kDepthBlur);
                        blur->valueA = blur->valueATarget = 6.0f;
                        blur->valueB = blur->valueBTarget = 0.5f;
                    }
                }
                else if (type == &Game::DepthOfField::s_Type)
                {
                    // Focused on the box; bokeh asked for without a bokeh shader (off, silently), the last
                    // cell's with it: the wall's texels (luminance 0.56) above the default threshold, the sky's
                    // (0.52) below.
                    auto* focus = static_cast<Game::DepthOfField*>(instance);
                    focus->dofShader = shaderOf(kDofMain);
                    focus->dofBlurShader = shaderOf(kDofBlur);
                    focus->focalPoint = kRoomBoxZ + 0.5f;
                    focus->bokehEnabled = true;
                    if (second && cell == 13)
                    {
                        focus->bokehShader = shaderOf(kBokeh);
                        focus->bokehTexture = textureOf(kBokehTexture);
                    }
                }
                else if (type == &Game::BloomAndLensFlares::s_Type)
                {
                    // The second also with stretched flares, their vignette and the four-colour ghosts.
                    auto* bloom = static_cast<Game::BloomAndLensFlares*>(instance);
                    bloom->screenBlendShader = shaderOf(kBloomScreenBlend);
                    bloom->brightPassShader = shaderOf(kBrightPass);
                    bloom->separableBlurShader = shaderOf(kSeparableBlur);
                    bloom->vignetteShader = shaderOf(kBloomVignette);
                    bloom->lensFlareShader = shaderOf(kLensFlare);
                    bloom->addShader = shaderOf(kBloomAdd);
                    bloom->anamorphicFlareShader = shaderOf(kAnamorphicFlare);
                    bloom->lensFlares = cell == 9;
                    bloom->lensFlareMode = 2;
                }
                else if (type == &Game::Noise::s_Type)
                {
                    // Coloured grain (the YUV form) of fixed intensities from flat textures, so that each
                    // frame's random offsets and draws leave one colour to check.
                    auto* noise = static_cast<Game::Noise*>(instance);
                    noise->shaderRGB = shaderOf(kNoiseRGB);
                    noise->shaderYUV = shaderOf(kNoiseYUV);
                    noise->grainTexture = textureOf(kGrainTexture);
                    noise->scratchTexture = textureOf(kScratchTexture);
                    noise->monochrome = false;
                    noise->grainIntensityMin = noise->grainIntensityMax = 0.2f;
                    noise->scratchIntensityMin = noise->scratchIntensityMax = 0.1f;
                }
                level.objects.push_back({pathID, c});
                level.scripts.push_back({pathID++, 1, scriptIDs[type]});
            }
        }
    }
    if (v == "partial-clear")
    {
        // The first camera clears everything red; the second, over the middle, clears nothing
        // itself: its script's GL.Clear after it has drawn makes its viewport green.
        AddCameras(level, true);
        GameScript* clearScript = CreateGameScriptForClass(&PlayerCheck::PartialClear::s_Type);
        GameObject& go = CreateGameObject("PlayerCheck.ClearCamera", {"Transform", "Camera"});
        Camera* camera = go.QueryComponent<Camera>();
        Component* clear = clearScript == nullptr
                               ? nullptr
                               : AddComponent(go, TypeOf<GameBehaviour>(),
                                              const_cast<qv::TypeInfo*>(&PlayerCheck::PartialClear::s_Type), &error);
        if (clear == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the clearing script cannot be added: %s\n", error.c_str());
            return 1;
        }
        camera->SetClearFlags(kCameraClearNothing);
        camera->SetNormalizedViewportRect(Rectf{0.25f, 0.25f, 0.5f, 0.5f});
        camera->SetDepth(2.0f);
        scripts->GetScripts().push_back(clearScript->GetInstanceID());
        assets.objects.push_back({9, clearScript});
        level.objects.push_back({200, &go});
        level.objects.push_back({201, go.QueryTransform()});
        level.objects.push_back({202, camera});
        level.objects.push_back({203, clear});
        level.scripts.push_back({203, 1, 9});
    }
    if (v == "script-draw")
    {
        // The screen's camera 6 units before the origin clearing black, the line renderer and the mesh
        // object the script fills, and the script's camera over the upper right eighth of the screen,
        // clearing nothing and drawing no object, after the first.
        GameObject& main = CreateGameObject("ScriptDraw.Camera", {"Transform", "Camera"});
        main.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -6.0f));
        Camera* mainCamera = main.QueryComponent<Camera>();
        mainCamera->SetClearFlags(kCameraClearSolidColor);
        mainCamera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        GameObject& line = CreateGameObject("ScriptDraw.Line", {"Transform", "LineRenderer"});
        GameObject& meshObject = CreateGameObject("ScriptDraw.Mesh", {"Transform", "MeshFilter", "MeshRenderer"});
        GameScript* drawScript = CreateGameScriptForClass(&PlayerCheck::ScriptDrawCheck::s_Type);
        GameObject& go = CreateGameObject("ScriptDraw.GLCamera", {"Transform", "Camera"});
        Camera* camera = go.QueryComponent<Camera>();
        Component* draw = drawScript == nullptr
                              ? nullptr
                              : AddComponent(go, TypeOf<GameBehaviour>(),
                                             const_cast<qv::TypeInfo*>(&PlayerCheck::ScriptDrawCheck::s_Type), &error);
        if (draw == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the drawing script cannot be added: %s\n", error.c_str());
            return 1;
        }
        camera->SetClearFlags(kCameraClearNothing);
        camera->SetNormalizedViewportRect(Rectf{0.625f, 0.625f, 0.25f, 0.25f});
        camera->SetCullingMask(0);
        camera->SetDepth(2.0f);
        scripts->GetScripts().push_back(drawScript->GetInstanceID());
        assets.objects.push_back({9120, drawScript});
        int64_t pathID = 210;
        for (Object* object : std::initializer_list<Object*>{
                 &main, main.QueryTransform(), mainCamera, &line, line.QueryTransform(), &line.GetComponentAtIndex(1),
                 &meshObject, meshObject.QueryTransform(), &meshObject.GetComponentAtIndex(1),
                 &meshObject.GetComponentAtIndex(2), &go, go.QueryTransform(), camera, draw})
            level.objects.push_back({pathID++, object});
        level.scripts.push_back({pathID - 1, 1, 9120});
    }
    if (v == "flares" || v == "flares-bad")
    {
        // Both drawn added over the black clear: the halo's colour times the falloff texture's alpha,
        // each flare element's colour times its image.
        const char* const haloText =
            TARVO_FLARE_VERTEX_ES3 "#ifdef FRAGMENT\n#version 300 es\nuniform lowp sampler2D _HaloFalloff;\n"
                                   "in lowp vec4 color;\nin highp vec2 uv;\nout mediump vec4 SV_Target0;\n"
                                   "void main() { SV_Target0 = color * texture(_HaloFalloff, uv).a; }\n#endif\n";
        const char* const flareText =
            TARVO_FLARE_VERTEX_ES3 "#ifdef FRAGMENT\n#version 300 es\nuniform lowp sampler2D _FlareTexture;\n"
                                   "in lowp vec4 color;\nin highp vec2 uv;\nout mediump vec4 SV_Target0;\n"
                                   "void main() { SV_Target0 = color * texture(_FlareTexture, uv); }\n#endif\n";
        static std::vector<uint8_t> haloBytes, flareBytes;
        Shader* halo = makeWrittenShader(
            "Hidden/Internal-Halo",
            WriteIndexedBlitShaderForTools("Hidden/Internal-Halo", haloText, nullptr, {2}, haloBytes), "halo");
        Shader* lensFlare = makeWrittenShader(
            "Hidden/Internal-Flare",
            WriteIndexedBlitShaderForTools("Hidden/Internal-Flare", flareText, nullptr, {2}, flareBytes), "lens flare");
        auto* texture = Make<Texture2D>();
        if (halo == nullptr || lensFlare == nullptr || texture == nullptr ||
            !texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0))
        {
            std::fprintf(stderr, "tarvo-datagen: the flare scene's shaders or texture cannot be made\n");
            return 1;
        }
        graphics->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader = halo;
        graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader = lensFlare;
        texture->SetName("Flare Texture");
        std::memset(texture->GetCPUImage()->GetData(), 255, 4 * 4 * 4);
        // A flare of the texture: `count` elements of image `image` and size `size` at `position` (0 at
        // the light, 1 at the screen centre), in one colour, not faded, zoomed or turned.
        auto makeFlare = [&](const char* name, int32_t layout, size_t count, uint32_t image, float position, float size,
                             ColorRGBAf color) -> Flare*
        {
            auto* flare = Make<Flare>();
            if (flare == nullptr)
                return nullptr;
            flare->SetName(name);
            flare->SetTexture(texture);
            flare->SetTextureLayout(layout);
            flare->SetUseFog(false);
            FlareElement e;
            e.m_ImageIndex = image;
            e.m_Position = position;
            e.m_Size = size;
            e.m_Color = color;
            e.m_UseLightColor = e.m_Rotate = e.m_Zoom = e.m_Fade = false;
            flare->GetElements().clear(); // no reset element
            flare->GetElements().resize_initialized(count, e);
            return flare;
        };
        Flare* flare = makeFlare("Two Elements", 0, 2, 0, 0.0f, 10.0f, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        if (flare == nullptr)
            return 1;
        flare->GetElements()[1].m_Position = 2.0f;
        flare->GetElements()[1].m_Color = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
        // The touch room's scripts: the box's receiver and slider, the controls' interface and the
        // check that gives it the ray mask 1.
        TouchRoom room{assets,
                       level,
                       *scripts,
                       {&Game::TouchReceiver::s_Type, &Game::ControlManagerIOS::s_Type, &Game::PuzzleItemSlider::s_Type,
                        &PlayerCheck::TouchPickCheck::s_Type},
                       {9135, 9136, 9137, 9129},
                       9200,
                       {}};
        if (!room.MakeScripts("flare scene's touch"))
            return 1;
        GameObject& cameraObject = CreateGameObject("Flares.Camera", {"Transform", "Camera"});
        cameraObject.SetTag(5); // "MainCamera": the touches' rays start from it
        cameraObject.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -10.0f));
        Camera* camera = cameraObject.QueryComponent<Camera>();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        Component* layer = AddComponentUnchecked(cameraObject, TypeOf<FlareLayer>());
        GameScript* checkScript = CreateGameScriptForClass(&PlayerCheck::FlareCheck::s_Type);
        Component* check = checkScript == nullptr
                               ? nullptr
                               : AddComponent(cameraObject, TypeOf<GameBehaviour>(),
                                              const_cast<qv::TypeInfo*>(&PlayerCheck::FlareCheck::s_Type), &error);
        GameObject& lightObject = CreateGameObject("Flares.Light", {"Transform", "Light"});
        lightObject.QueryTransform()->SetLocalPosition(Vector3f(2.0f, 1.5f, 0.0f));
        Light* light = lightObject.QueryComponent<Light>();
        if (layer == nullptr || check == nullptr || light == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the flare scene's camera, check or light cannot be made: %s\n",
                         error.c_str());
            return 1;
        }
        scripts->GetScripts().push_back(checkScript->GetInstanceID());
        light->SetType(kLightPoint);
        light->SetRange(1.0f);
        light->SetColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
        light->SetDrawHalo(true);
        light->SetFlare(flare->GetInstanceID());
        assets.objects.insert(assets.objects.end(),
                              {{9130, halo}, {9131, lensFlare}, {9132, texture}, {9133, flare}, {9134, checkScript}});
        assets.raw[9130] = &haloBytes;
        assets.raw[9131] = &flareBytes;
        int64_t pathID = 9140;
        for (Object* object :
             std::initializer_list<Object*>{&cameraObject, cameraObject.QueryTransform(), camera, layer, &lightObject,
                                            lightObject.QueryTransform(), light, check})
            level.objects.push_back({pathID++, object});
        level.scripts.push_back({pathID - 1, 1, 9134});
        // The box (a collider, no renderer) on a slider along +x from x -1 to 3, at y 0.75 and z -5,
        // where the ray to the light crosses x 1; the replayed touches drag it.
        GameObject& box = room.AddBox("Flares.Box", Vector3f(-1.0f, 0.75f, -5.0f));
        GameObject& controls = CreateGameObject("Flares.Controller", {"Transform"});
        room.Place(controls, Vector3f(0.0f, 0.0f, 0.0f));
        ScriptingObjectPtr slider = nullptr, pick = nullptr;
        if (room.AddScript(box, 0) == nullptr || (slider = room.AddScriptInstance(box, 2)) == nullptr ||
            room.AddScript(controls, 1) == nullptr || (pick = room.AddScriptInstance(controls, 3)) == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the flare scene's box cannot be made: %s\n", room.error.c_str());
            return 1;
        }
        auto* boxSlider = static_cast<Game::PuzzleItemSlider*>(slider);
        boxSlider->slideAxis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        boxSlider->slideLength = 4.0f;
        boxSlider->damping = 1.0f; // no glide: the box stays where the finger leaves it
        boxSlider->SetState(2);
        static_cast<PlayerCheck::TouchPickCheck*>(pick)->raycastMask = 1;
        if (v == "flares-bad")
        {
            // A flare of 10^6 small elements at the screen centre (its light below the box's track), one whose
            // image index is 2^31 at its light (above it), a flare layer on an object without a camera;
            // the check hands its culling groups NaN spheres, bands and reference points.
            static_cast<PlayerCheck::FlareCheck*>(static_cast<GameBehaviour*>(check)->GetInstance())->nonFiniteInputs =
                true;
            Flare* many =
                makeFlare("Million Elements", 0, 1000000, 0, 1.0f, 2.0f, ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
            Flare* farImage =
                makeFlare("Image 2^31", 3, 1, 0x80000000u, 0.0f, 10.0f, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
            GameObject& manyLight = CreateGameObject("FlaresBad.ManyLight", {"Transform", "Light"});
            GameObject& imageLight = CreateGameObject("FlaresBad.ImageLight", {"Transform", "Light"});
            GameObject& lone = CreateGameObject("FlaresBad.Layer", {"Transform"});
            Component* loneLayer = AddComponentUnchecked(lone, TypeOf<FlareLayer>());
            if (many == nullptr || farImage == nullptr || loneLayer == nullptr)
                return 1;
            assets.objects.insert(assets.objects.end(), {{9138, many}, {9139, farImage}});
            const std::pair<GameObject*, Flare*> lights[] = {{&manyLight, many}, {&imageLight, farImage}};
            manyLight.QueryTransform()->SetLocalPosition(Vector3f(-3.0f, -2.0f, 0.0f));
            imageLight.QueryTransform()->SetLocalPosition(Vector3f(-3.0f, 3.0f, 0.0f));
            for (const auto& [go, f] : lights)
            {
                Light* l = go->QueryComponent<Light>();
                l->SetType(kLightPoint);
                l->SetRange(1.0f);
                l->SetFlare(f->GetInstanceID());
                level.objects.insert(
                    level.objects.end(),
                    {{room.pathID, go}, {room.pathID + 1, go->QueryTransform()}, {room.pathID + 2, l}});
                room.pathID += 3;
            }
            level.objects.insert(
                level.objects.end(),
                {{room.pathID, &lone}, {room.pathID + 1, lone.QueryTransform()}, {room.pathID + 2, loneLayer}});
            room.pathID += 3;
        }
    }
    if (v == "sorting-groups")
    {
        // Back to front the blue quad, nearest, would draw last; the group's order puts its two after it.
        Shader* transparent = mapper->FindShaderByName("Unlit/Transparent");
        Mesh* cube = SmokeRoom::MakeUnitCube();
        if (transparent == nullptr || cube == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the sorting scene's shader or mesh cannot be made\n");
            return 1;
        }
        GameObject& cameraObject = CreateGameObject("Sorting.Camera", {"Transform", "Camera"});
        cameraObject.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -10.0f));
        Camera* camera = cameraObject.QueryComponent<Camera>();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        GameObject& groupObject = CreateGameObject("Sorting.Group", {"Transform"});
        auto* group = static_cast<SortingGroup*>(AddComponentUnchecked(groupObject, TypeOf<SortingGroup>()));
        if (group == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the sorting group cannot be made\n");
            return 1;
        }
        group->SetSortingOrder(1);
        std::vector<Object*> objects = {&cameraObject, cameraObject.QueryTransform(), camera,
                                        &groupObject,  groupObject.QueryTransform(),  group};
        const struct
        {
            const char* name;
            ColorRGBAf color;
            Vector3f position, scale;
            bool grouped;
        } quads[] = {{"Sorting.Red", ColorRGBAf(1, 0, 0, 1), Vector3f(-1, 0, 2), Vector3f(2, 2, 0.01f), true},
                     {"Sorting.Green", ColorRGBAf(0, 1, 0, 1), Vector3f(1, 0, 2), Vector3f(2, 2, 0.01f), true},
                     {"Sorting.Blue", ColorRGBAf(0, 0, 1, 1), Vector3f(0, 0, -1), Vector3f(6, 1, 0.01f), false}};
        int64_t assetID = 9150;
        assets.objects.push_back({assetID++, cube});
        for (const auto& q : quads)
        {
            auto* material = Make<Material>();
            GameObject& go = CreateGameObject(q.name, {"Transform", "MeshFilter", "MeshRenderer"});
            if (material == nullptr)
                return 1;
            material->SetName(q.name);
            material->SetShader(transparent);
            material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = q.color;
            Transform* transform = go.QueryTransform();
            transform->SetLocalPosition(q.position);
            transform->SetLocalScale(q.scale);
            if (q.grouped)
                transform->SetParent(groupObject.QueryTransform(), Transform::kLocalPositionStays);
            go.QueryComponent<MeshFilter>()->SetSharedMesh(cube->GetInstanceID());
            MeshRenderer* renderer = go.QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(0, material->GetInstanceID());
            assets.objects.push_back({assetID++, material});
            objects.insert(objects.end(), {&go, transform, go.QueryComponent<MeshFilter>(), renderer});
        }
        int64_t pathID = 9160;
        for (Object* object : objects)
            level.objects.push_back({pathID++, object});
    }
    // One script of that class on an object of its own: the script asset at `scriptID`, the object,
    // its transform and the script component from `objectID` on.
    auto addScriptObject = [&](const char* name, const qv::TypeInfo* type, int64_t scriptID, int64_t objectID)
    {
        GameScript* objectScript = CreateGameScriptForClass(type);
        GameObject& go = CreateGameObject(name, {"Transform"});
        Component* component = objectScript == nullptr
                                   ? nullptr
                                   : AddComponent(go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(type), &error);
        if (component == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the object %s and its script cannot be made: %s\n", name,
                         error.c_str());
            return false;
        }
        scripts->GetScripts().push_back(objectScript->GetInstanceID());
        assets.objects.push_back({scriptID, objectScript});
        level.objects.push_back({objectID, &go});
        level.objects.push_back({objectID + 1, go.QueryTransform()});
        level.objects.push_back({objectID + 2, component});
        level.scripts.push_back({objectID + 2, 1, scriptID});
        return true;
    };
    // A particle system on `go` with its renderer; null (with the message) when either cannot be made.
    auto addParticleSystem = [](GameObject& go) -> ParticleSystem*
    {
        auto* ps = static_cast<ParticleSystem*>(AddComponentUnchecked(go, TypeOf<ParticleSystem>()));
        if (ps == nullptr || go.QueryComponent<ParticleSystemRenderer>() == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the particle system cannot be made\n");
            return nullptr;
        }
        return ps;
    };
    // The pillarbox: a blue full-screen camera, then a red one narrowed by its AspectPillarbox (16:9).
    if (v == "pillarbox")
    {
        GameScript* pillarboxScript = CreateGameScriptForClass(&Game::AspectPillarbox::s_Type);
        struct PillarboxCamera
        {
            const char* name;
            ColorRGBAf color;
            float depth;
        } const cameras[] = {{"Pillarbox.Full", ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 0.0f},
                             {"Pillarbox.Band", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f}};
        int64_t pathID = 700;
        Component* pillarbox = nullptr;
        for (const PillarboxCamera& setup : cameras)
        {
            GameObject& go = CreateGameObject(setup.name, {"Transform", "Camera"});
            Camera* camera = go.QueryComponent<Camera>();
            camera->SetClearFlags(kCameraClearSolidColor);
            camera->SetBackgroundColor(setup.color);
            camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
            camera->SetDepth(setup.depth);
            level.objects.push_back({pathID++, &go});
            level.objects.push_back({pathID++, go.QueryTransform()});
            level.objects.push_back({pathID++, camera});
            if (setup.depth > 0.0f && pillarboxScript != nullptr)
                pillarbox = AddComponent(go, TypeOf<GameBehaviour>(),
                                         const_cast<qv::TypeInfo*>(&Game::AspectPillarbox::s_Type), &error);
        }
        if (pillarbox == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the pillarbox cannot be made: %s\n", error.c_str());
            return 1;
        }
        scripts->GetScripts().push_back(pillarboxScript->GetInstanceID());
        assets.objects.push_back({70, pillarboxScript});
        level.objects.push_back({pathID, pillarbox});
        level.scripts.push_back({pathID, 1, 70});
    }
    const bool deviceProfiles = v == "device-profiles" || v == "device-profiles-builtin";
    if (deviceProfiles && !addScriptObject("Game Controller", &Game::GameController::s_Type, 80, 230))
        return 1;
    // The built-in profile list: a text resource the game loads by its name.
    if (deviceProfiles)
    {
        std::string text;
        auto* profiles = Make<TextAsset>();
        if (profiles == nullptr || !BuiltinDeviceProfiles(v == "device-profiles-builtin", text))
            return 1;
        profiles->SetName(kRuntimeDeviceProfileResource);
        profiles->SetScriptText(core::string(text.data(), text.size()));
        assets.objects.push_back({160, profiles});
        static_cast<ResourceManager*>(resources)->GetContainer().insert(
            {ToLower(core::string(kRuntimeDeviceProfileResource)), PPtr<Object>(profiles->GetInstanceID())});
    }
    // The signed downloads' key, only when the generation was given one.
    if (!options.downloadKey.empty())
    {
        auto* key = Make<TextAsset>();
        if (key == nullptr)
            return 1;
        key->SetName(kRuntimeDownloadKeyResource);
        key->SetScriptText(core::string(options.downloadKey.data(), options.downloadKey.size()));
        assets.objects.push_back({kDownloadKeyPathID, key});
        static_cast<ResourceManager*>(resources)->GetContainer().insert(
            {ToLower(core::string(kRuntimeDownloadKeyResource)), PPtr<Object>(key->GetInstanceID())});
    }
    // The compute check dispatches the start-up kernel on its second frame over the target its
    // quad shows (given to it below, with the quad).
    PlayerCheck::ComputeCheck* computeCheck = nullptr;
    if (compute != nullptr && computeFault == ComputeKernels::Fault::None)
    {
        if (!addScriptObject("PlayerCheck.Compute", &PlayerCheck::ComputeCheck::s_Type, 41, 200))
            return 1;
        computeCheck = static_cast<PlayerCheck::ComputeCheck*>(
            static_cast<GameBehaviour*>(level.objects.back().second)->GetInstance());
    }
    // The procedural check reports the kit's computed outputs and sets an input on a tap.
    if (v == "procedural" && !addScriptObject("PlayerCheck.Procedural", &PlayerCheck::ProceduralCheck::s_Type, 41, 200))
        return 1;
    // The web check reads its URL from the preferences.
    if (v == "web" && !addScriptObject("PlayerCheck.Web", &PlayerCheck::WebCheck::s_Type, 41, 200))
        return 1;
    if (v == "input" && !addScriptObject("PlayerCheck.Input", &PlayerCheck::InputCheck::s_Type, 8, 200))
        return 1;
    // Particles: the check script's object carries a system, a child object another; both play on
    // awake. Each keeps the renderer a system gets when it is added.
    if (v == "particles")
    {
        if (!addScriptObject("PlayerCheck.Particles", &PlayerCheck::ParticleCheck::s_Type, 49, 220))
            return 1;
        auto* parent = static_cast<GameObject*>(level.objects[level.objects.size() - 3].second);
        GameObject& child = CreateGameObject("PlayerCheck.ParticlesChild", {"Transform"});
        child.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
        int64_t pathID = 223;
        for (GameObject* go : {parent, &child})
        {
            ParticleSystem* ps = addParticleSystem(*go);
            if (ps == nullptr)
                return 1;
            auto* renderer = go->QueryComponent<ParticleSystemRenderer>();
            ps->GetSettings().autoRandomSeed = false;
            ps->GetSettings().randomSeed = 7;
            ps->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 50.0f);
            ps->GetModules().initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 10.0f);
            if (go == &child)
            {
                level.objects.push_back({pathID++, go});
                level.objects.push_back({pathID++, go->QueryTransform()});
            }
            level.objects.push_back({pathID++, ps});
            level.objects.push_back({pathID++, renderer});
        }
    }
    // Particle extras: the check script's object emits along +z into a trigger box with an enter
    // callback; its child's emission rate is driven by a legacy clip through the particle
    // property binding.
    const bool particleExtras = v == "particle-extras" || v == "particle-extras-unlit";
    if (particleExtras)
    {
        if (!addScriptObject("PlayerCheck.ParticleExtras", &PlayerCheck::ParticleExtrasCheck::s_Type, 49, 220))
            return 1;
        qv::Ref<PlayerCheck::ParticleExtrasCheck> check = qv::AsObject<PlayerCheck::ParticleExtrasCheck>(
            static_cast<GameBehaviour*>(level.objects.back().second)->GetInstance());
        // The trigger takes a particle in once its sphere (half its size across) touches the face.
        check->boxNear = kExtrasTriggerBoxNear - 0.5f * kExtrasParticleSize;
        auto* parent = static_cast<GameObject*>(level.objects[level.objects.size() - 3].second);
        GameObject& child = CreateGameObject("PlayerCheck.ParticleExtrasRate", {"Transform", "Animation"});
        child.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
        child.QueryTransform()->SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
        GameObject& box = CreateGameObject("PlayerCheck.ParticleExtrasBox", {"Transform", "BoxCollider"});
        box.QueryTransform()->SetLocalPosition(
            Vector3f(0.0f, 0.0f, kExtrasTriggerBoxNear + 0.5f * kExtrasTriggerBoxDepth));
        auto* boxCollider = box.QueryComponent<BoxCollider>();
        boxCollider->SetSize(Vector3f(1.0f, 1.0f, kExtrasTriggerBoxDepth));
        boxCollider->SetIsTrigger(true);
        int64_t pathID = 223;
        level.objects.push_back({pathID++, &box});
        level.objects.push_back({pathID++, box.QueryTransform()});
        level.objects.push_back({pathID++, boxCollider});
        for (GameObject* go : {parent, &child})
        {
            ParticleSystem* ps = addParticleSystem(*go);
            if (ps == nullptr)
                return 1;
            auto* renderer = go->QueryComponent<ParticleSystemRenderer>();
            ps->GetSettings().autoRandomSeed = false;
            ps->GetSettings().randomSeed = 11;
            ParticleModuleSet& modules = ps->GetModules();
            // Straight along the system's +z from its centre, long-lived.
            modules.shapeModule.enabled = false;
            modules.initialModule.startSpeed.Reset(MinMaxCurveMode::Constant, 1.0f);
            modules.initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 30.0f);
            modules.initialModule.startSize.Reset(MinMaxCurveMode::Constant, kExtrasParticleSize);
            if (go == parent)
            {
                modules.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 10.0f);
                modules.initialModule.startSpeed.Reset(MinMaxCurveMode::Constant, 4.0f);
                TriggerModule& trigger = modules.triggerModule;
                trigger.enabled = true;
                trigger.inside = trigger.outside = trigger.exit = static_cast<int32_t>(ParticleTriggerAction::Ignore);
                trigger.enter = static_cast<int32_t>(ParticleTriggerAction::Callback);
                trigger.collisionShapes[0] = PPtr<Component>(boxCollider);
            }
            else
            {
                modules.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
                modules.initialModule.maxNumParticles = 10000;
                level.objects.push_back({pathID++, go});
                level.objects.push_back({pathID++, go->QueryTransform()});
            }
            level.objects.push_back({pathID++, ps});
            level.objects.push_back({pathID++, renderer});
        }
        // The rate: 0 to 100 a second over the first second, then held (clamp forever).
        auto* clip = Make<AnimationClip>();
        Animation* animation = child.QueryComponent<Animation>();
        if (clip == nullptr || animation == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the rate clip cannot be made\n");
            return 1;
        }
        clip->SetName("ParticleExtras.RateRamp");
        clip->m_Legacy = true;
        clip->m_WrapMode = 8;
        FloatCurve rate;
        rate.attribute = "EmissionModule.rateOverTime.scalar";
        rate.classID.type = TypeOf<ParticleSystem>();
        for (float t : {0.0f, 1.0f})
        {
            Keyframe key(t, kExtrasRatePeak * t);
            key.inSlope = key.outSlope = kExtrasRatePeak;
            rate.curve.m_Curve.push_back(key);
        }
        clip->m_FloatCurves.push_back(rate);
        dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
        clips.push_back(PPtr<AnimationClip>(clip));
        animation->SetClips(clips);
        animation->SetClip(clip);
        level.objects.push_back({pathID++, clip});
        level.objects.push_back({pathID++, animation});
    }
    // OnGUI: the red full-screen camera pair and a script drawing the built-in skin's button.
    if (v == "movie" && !AddMovieCheck(dataFolder, assets, level, *scripts))
        return 1;
    if (v == "ongui")
    {
        AddCameras(level, true);
        if (!addScriptObject("PlayerCheck.GUI", &PlayerCheck::GUICheck::s_Type, 47, 210))
            return 1;
    }
    if (v == "gui-controls")
    {
        AddCameras(level, true);
        if (!addScriptObject("PlayerCheck.GUIControls", &PlayerCheck::GUIControlsCheck::s_Type, 47, 210))
            return 1;
    }
    if (v == "gui-layout")
    {
        AddCameras(level, true);
        if (!addScriptObject("PlayerCheck.GUILayout", &PlayerCheck::GUILayoutCheck::s_Type, 47, 210))
            return 1;
    }
    if (v == "text-field" || v == "text-field-label")
    {
        AddCameras(level, true);
        const bool field = v == "text-field";
        if (!addScriptObject(field ? "PlayerCheck.TextField" : "PlayerCheck.TextFieldLabel",
                             field ? &PlayerCheck::TextFieldCheck::s_Type : &PlayerCheck::TextFieldLabelCheck::s_Type,
                             47, 210))
            return 1;
    }
    // An overlay canvas with one element, 80 x 80 at its centre, whose script gives it its mesh and
    // texture; the canvas shader its default material is made from.
    std::vector<uint8_t> canvasShaderBytes;
    if (v == "canvas" || v == "canvas-clip")
    {
        auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        const GlslShaderForTools desc = CanvasDefaultShader();
        GameScript* checkScript = CreateGameScriptForClass(&PlayerCheck::CanvasCheck::s_Type);
        GameObject& root = CreateGameObject("PlayerCheck.Canvas", {"RectTransform", "Canvas"});
        GameObject& quad = CreateGameObject("PlayerCheck.Quad", {"RectTransform", "CanvasRenderer"});
        auto* rootRect = static_cast<RectTransform*>(root.QueryTransform());
        auto* quadRect = static_cast<RectTransform*>(quad.QueryTransform());
        Component* check = checkScript == nullptr || shader == nullptr
                               ? nullptr
                               : AddComponent(quad, TypeOf<GameBehaviour>(),
                                              const_cast<qv::TypeInfo*>(&PlayerCheck::CanvasCheck::s_Type), &error);
        if (check == nullptr || !WriteGlslShaderForTools(desc, canvasShaderBytes))
        {
            std::fprintf(stderr, "tarvo-datagen: the canvas check cannot be made: %s\n", error.c_str());
            return 1;
        }
        static_cast<PlayerCheck::CanvasCheck*>(static_cast<GameBehaviour*>(check)->GetInstance())->clipLeftHalf =
            v == "canvas-clip";
        root.QueryComponent<Canvas>()->SetRenderMode(kCanvasOverlay);
        quadRect->SetParent(rootRect, Transform::kLocalPositionStays);
        quadRect->SetSizeDelta(Vector2f(80.0f, 80.0f));
        shader->SetName("UI/Default");
        mapper->AddShader(shader->GetInstanceID(), "UI/Default");
        scripts->GetScripts().push_back(checkScript->GetInstanceID());
        assets.objects.push_back({45, shader});
        assets.raw[45] = &canvasShaderBytes;
        assets.objects.push_back({46, checkScript});
        level.objects.push_back({200, &root});
        level.objects.push_back({201, rootRect});
        level.objects.push_back({202, root.QueryComponent<Canvas>()});
        level.objects.push_back({203, &quad});
        level.objects.push_back({204, quadRect});
        level.objects.push_back({205, quad.QueryComponent<CanvasRenderer>()});
        level.objects.push_back({206, check});
        level.scripts.push_back({206, 1, 46});
    }
    // The ui-rebuild canvas: an overlay canvas (the check script on it) holding the red and the green
    // element and the logged layout tree root > middle > leaf; the canvas shader its default material
    // is made from.
    std::vector<uint8_t> rebuildShaderBytes;
    if (v == "ui-rebuild")
    {
        auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        const GlslShaderForTools desc = CanvasDefaultShader();
        GameScript* checkScript = CreateGameScriptForClass(&PlayerCheck::RebuildCheck::s_Type);
        GameScript* logScript = CreateGameScriptForClass(&PlayerCheck::LayoutLog::s_Type);
        if (shader == nullptr || checkScript == nullptr || logScript == nullptr ||
            !WriteGlslShaderForTools(desc, rebuildShaderBytes))
        {
            std::fprintf(stderr, "tarvo-datagen: the ui-rebuild scripts or shader cannot be made\n");
            return 1;
        }
        shader->SetName("UI/Default");
        mapper->AddShader(shader->GetInstanceID(), "UI/Default");
        scripts->GetScripts().push_back(checkScript->GetInstanceID());
        scripts->GetScripts().push_back(logScript->GetInstanceID());
        assets.objects.push_back({45, shader});
        assets.raw[45] = &rebuildShaderBytes;
        assets.objects.push_back({46, checkScript});
        assets.objects.push_back({48, logScript});
        int64_t pathID = 200;
        // An object with a rect transform (and the named component, if any) under `parent`.
        auto place = [&](const char* name, const char* component, GameObject* parent)
        {
            GameObject& go = component == nullptr ? CreateGameObject(name, {"RectTransform"})
                                                  : CreateGameObject(name, {"RectTransform", component});
            if (parent != nullptr)
                go.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
            level.objects.push_back({pathID++, &go});
            for (size_t i = 0; i < go.GetComponentCount(); ++i)
                level.objects.push_back({pathID++, &go.GetComponentAtIndex(i)});
            return &go;
        };
        auto script = [&](GameObject& go, const qv::TypeInfo& klass, int64_t scriptID)
        {
            Component* c = AddComponent(go, TypeOf<GameBehaviour>(), const_cast<qv::TypeInfo*>(&klass), &error);
            if (c == nullptr)
                return false;
            level.objects.push_back({pathID, c});
            level.scripts.push_back({pathID++, 1, scriptID});
            return true;
        };
        GameObject* canvas = place("PlayerCheck.RebuildCanvas", "Canvas", nullptr);
        canvas->QueryComponent<Canvas>()->SetRenderMode(kCanvasOverlay);
        place("PlayerCheck.RebuildRed", "CanvasRenderer", canvas);
        place("PlayerCheck.RebuildGreen", "CanvasRenderer", canvas);
        GameObject* root = place("PlayerCheck.RebuildRoot", nullptr, canvas);
        GameObject* middle = place("PlayerCheck.RebuildMiddle", nullptr, root);
        GameObject* leaf = place("PlayerCheck.RebuildLeaf", nullptr, middle);
        if (!script(*canvas, PlayerCheck::RebuildCheck::s_Type, 46) ||
            !script(*root, PlayerCheck::LayoutLog::s_Type, 48) ||
            !script(*middle, PlayerCheck::LayoutLog::s_Type, 48) || !script(*leaf, PlayerCheck::LayoutLog::s_Type, 48))
        {
            std::fprintf(stderr, "tarvo-datagen: the ui-rebuild check cannot be made: %s\n", error.c_str());
            return 1;
        }
    }
    // The ui-graphics scene: a main camera clearing to dark blue; an overlay canvas with a graphic
    // raycaster holding the quad graphics R (red, x 100..300, y 100..200 from the bottom left) and G
    // (white, x 200..400, drawn over R), which fades to blue when clicked; a camera canvas 10 units
    // before the camera with a raycaster blocked by 3D colliders, holding the quad Q (x 20..80,
    // y 240..300) behind a box collider; the event system with its input module and the check,
    // which turns G's raycast target off at frame 20 and Q's canvas's blocking off at frame 40.
    // --preset broken stores a NaN colour in R, a material reference that loads as missing in G, a
    // raycaster on the event system's object (no canvas) and blocking 9 on the camera canvas.
    std::vector<uint8_t> graphicsShaderBytes;
    if (v == "ui-graphics")
    {
        if (!AddCanvasShader(assets, *mapper, graphicsShaderBytes))
            return 1;
        enum : size_t
        {
            kQuad,
            kClickLog,
            kFade,
            kCheck,
            kRaycaster,
            kEventSystem,
            kInputModule,
        };
        const std::vector<const qv::TypeInfo*> classes = {&PlayerCheck::QuadGraphic::s_Type,
                                                          &PlayerCheck::ClickLog::s_Type,
                                                          &PlayerCheck::FadeOnClick::s_Type,
                                                          &PlayerCheck::GraphicCheck::s_Type,
                                                          &TarvoEngine::UI::GraphicRaycaster::s_Type,
                                                          &TarvoEngine::UI::EventSystem::s_Type,
                                                          &TarvoEngine::UI::StandaloneInputModule::s_Type};
        Camera* camera = nullptr;
        std::optional<TouchRoom> made =
            MakeUiRoom(assets, level, *scripts, classes, "ui-graphics", "UiGraphics.Camera", camera);
        if (!made)
            return 1;
        TouchRoom& room = *made;
        // A quad graphic at (x, y, w, h) from its canvas's lower left; its managed instance.
        auto quad = [&](const char* name, GameObject& canvas, float x, float y, float w, float h,
                        TarvoEngine::Color color, size_t logScript) -> PlayerCheck::QuadGraphic*
        {
            GameObject& go = room.AddUIElement(name, "CanvasRenderer", &canvas, Vector2f(x, y), Vector2f(w, h));
            auto* graphic = static_cast<PlayerCheck::QuadGraphic*>(room.AddScriptInstance(go, kQuad));
            if (graphic != nullptr)
                graphic->SetStoredColor(color);
            room.AddScriptInstance(go, logScript);
            return graphic;
        };
        const bool broken = options.preset == "broken";
        GameObject& overlay = room.AddUIElement("UiGraphics.Overlay", "Canvas", nullptr);
        overlay.QueryComponent<Canvas>()->SetRenderMode(kCanvasOverlay);
        room.AddScriptInstance(overlay, kRaycaster);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        quad("R", overlay, 100, 100, 200, 100, TarvoEngine::Color{broken ? nan : 1.0f, 0, 0, 1}, kClickLog);
        PlayerCheck::QuadGraphic* g = quad("G", overlay, 200, 100, 200, 100, TarvoEngine::Color{1, 1, 1, 1}, kFade);
        GameObject& cameraCanvas = room.AddUIElement("UiGraphics.CameraCanvas", "Canvas", nullptr);
        Canvas* canvas = cameraCanvas.QueryComponent<Canvas>();
        canvas->SetRenderMode(kCanvasCamera);
        canvas->SetCamera(camera);
        canvas->SetPlaneDistance(10.0f);
        auto* blocked =
            static_cast<TarvoEngine::UI::GraphicRaycaster*>(room.AddScriptInstance(cameraCanvas, kRaycaster));
        quad("Q", cameraCanvas, 20, 240, 60, 60, TarvoEngine::Color{1, 1, 0, 1}, kClickLog);
        // Halfway to Q along the camera's view of Q's centre (screen (50, 270) of 480 x 320, 60
        // degrees high at 10 units: 0.036 units a pixel there).
        GameObject& box = room.AddBox("UiGraphics.Blocker", Vector3f(-3.43f, 1.98f, 5.0f));
        box.QueryComponent<BoxCollider>()->SetSize(Vector3f(3.0f, 3.0f, 0.5f));
        GameObject& system = room.AddUIElement("UiGraphics.EventSystem", nullptr, nullptr);
        room.AddScriptInstance(system, kEventSystem);
        room.AddScriptInstance(system, kInputModule);
        auto* check = static_cast<PlayerCheck::GraphicCheck*>(room.AddScriptInstance(system, kCheck));
        if (g == nullptr || blocked == nullptr || check == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the ui-graphics scene cannot be made: %s\n", room.error.c_str());
            return 1;
        }
        check->noTarget = g;
        check->blocking = blocked;
        blocked->set_blockingObjects(broken ? TarvoEngine::UI::BlockerKind(9)
                                            : TarvoEngine::UI::BlockerKind::Physics3D);
        if (broken)
        {
            room.AddScriptInstance(system, kRaycaster);
            // A material that is never written: the reference loads as missing.
            auto* lost =
                static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
            g->SetStoredMaterial(qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(lost)));
        }
    }
    // The ui-masks scene (positions from the canvas's lower left, on 480 x 320): a rect mask at
    // (100, 100, 200, 100) over the red image R (0..400 x 0..300) and the blue B (420..470 x
    // 250..300, wholly outside: culled); a disc stencil mask M (10..110 x 210..310, its graphic not
    // drawn) over the white W covering it; the disc masks O (130..230) and, inside it, I (180..280)
    // (both y 210..310) over the yellow Y (130..280); the frame F sliced to 310..410 x 220..260; the
    // checker T tiled over 400..464 x 20..84; P (200..280 x 10..90) filled a quarter of a clockwise
    // sweep from the bottom; the green image G (10..90 x 10..90) below the disc
    // image D (the same rectangle, alpha threshold 0.5); the event system with its input module.
    std::vector<uint8_t> masksShaderBytes;
    if (v == "ui-masks" || v == "ui-masks-es2")
    {
        if (!AddCanvasShader(assets, *mapper, masksShaderBytes, v == "ui-masks"))
            return 1;
        enum : size_t
        {
            kImage,
            kRectMask,
            kMask,
            kClickLog,
            kCullLog,
            kHitThreshold,
            kRaycaster,
            kEventSystem,
            kInputModule,
        };
        const std::vector<const qv::TypeInfo*> classes = {&TarvoEngine::UI::Image::s_Type,
                                                          &TarvoEngine::UI::RectMask2D::s_Type,
                                                          &TarvoEngine::UI::Mask::s_Type,
                                                          &PlayerCheck::ClickLog::s_Type,
                                                          &PlayerCheck::CullLog::s_Type,
                                                          &PlayerCheck::HitThreshold::s_Type,
                                                          &TarvoEngine::UI::GraphicRaycaster::s_Type,
                                                          &TarvoEngine::UI::EventSystem::s_Type,
                                                          &TarvoEngine::UI::StandaloneInputModule::s_Type};
        Camera* camera = nullptr;
        std::optional<TouchRoom> made =
            MakeUiRoom(assets, level, *scripts, classes, "ui-masks", "UiMasks.Camera", camera);
        if (!made)
            return 1;
        TouchRoom& room = *made;
        // The readable sprites, in the shared assets from 27050: a white disc of radius 50 in 100 x
        // 100, a 16 x 16 frame (green border 4 wide around grey), an 8 x 8 checker of 4 x 4 black
        // and white squares and a white one; with --preset broken also a 0 x 0 one.
        const bool broken = options.preset == "broken";
        Texture2D* textures[5] = {};
        Sprite* sprites[5] = {};
        sprites[0] = MakePaintedSprite(
            "UiMasks.Disc", 100, 100,
            [](int x, int y, uint8_t* texel)
            {
                const float dx = float(x) - 49.5f, dy = float(y) - 49.5f;
                std::memset(texel, 255, 3);
                texel[3] = dx * dx + dy * dy < 2500.0f ? 255 : 0;
            },
            textures[0]);
        sprites[1] = MakePaintedSprite(
            "UiMasks.Frame", 16, 16,
            [](int x, int y, uint8_t* texel)
            {
                const bool edge = x < 4 || y < 4 || x >= 12 || y >= 12;
                const uint8_t rgba[4] = {uint8_t(edge ? 0 : 128), uint8_t(edge ? 255 : 128), uint8_t(edge ? 0 : 128),
                                         255};
                std::memcpy(texel, rgba, 4);
            },
            textures[1], Vector4f(4.0f, 4.0f, 4.0f, 4.0f));
        sprites[2] = MakePaintedSprite(
            "UiMasks.Checker", 8, 8,
            [](int x, int y, uint8_t* texel)
            {
                std::memset(texel, ((x / 4) + (y / 4)) % 2 == 0 ? 0 : 255, 3);
                texel[3] = 255;
            },
            textures[2]);
        const uint8_t opaqueWhite[4] = {255, 255, 255, 255};
        sprites[3] = MakeSolidSprite("UiMasks.White", 8, 8, opaqueWhite, textures[3]);
        if (broken)
            sprites[4] = MakeSolidSprite("UiMasks.Empty", 1, 1, opaqueWhite, textures[4]);
        const int madeSprites = broken ? 5 : 4;
        for (int i = 0; i < madeSprites; ++i)
        {
            if (sprites[i] == nullptr)
            {
                std::fprintf(stderr, "tarvo-datagen: the ui-masks sprites cannot be made\n");
                return 1;
            }
            assets.objects.push_back({27050 + 2 * i, textures[i]});
            assets.objects.push_back({27051 + 2 * i, sprites[i]});
        }
        if (broken)
            sprites[4]->m_Rect = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
        using TarvoEngine::UI::Image;
        // An image at (x, y, w, h) from its parent's lower left, in a colour, with one of the sprites
        // (or none), its stored fields written as scene data holds them.
        struct Placed
        {
            GameObject* go = nullptr;
            Image* image = nullptr;
        };
        auto image = [&](const char* name, GameObject& parent, float x, float y, float w, float h,
                         TarvoEngine::Color color, int sprite) -> Placed
        {
            GameObject& go = room.AddUIElement(name, "CanvasRenderer", &parent, Vector2f(x, y), Vector2f(w, h));
            auto* made = static_cast<Image*>(room.AddScriptInstance(go, kImage));
            if (made == nullptr)
                return {};
            StoredField<TarvoEngine::Color>(made, TarvoEngine::UI::Graphic::s_Type, "m_Color") = color;
            if (sprite >= 0)
                StoredField<qv::Ref<TarvoEngine::Sprite>>(made, Image::s_Type, "m_Sprite") =
                    qv::AsObject<TarvoEngine::Sprite>(GetOrCreateScriptingWrapper(sprites[sprite]));
            return {&go, made};
        };
        // A disc stencil mask whose graphic is not drawn.
        auto discMask = [&](const char* name, GameObject& parent, float x, float y) -> GameObject*
        {
            const Placed disc = image(name, parent, x, y, 100, 100, TarvoEngine::Color{1, 0, 1, 1}, 0);
            auto* mask = disc.go == nullptr
                             ? nullptr
                             : static_cast<TarvoEngine::UI::Mask*>(room.AddScriptInstance(*disc.go, kMask));
            if (mask == nullptr)
                return nullptr;
            StoredField<bool>(mask, TarvoEngine::UI::Mask::s_Type, "m_RenderMaskGraphic") = false;
            return disc.go;
        };
        const TarvoEngine::Color white{1, 1, 1, 1};
        GameObject& overlay = room.AddUIElement("UiMasks.Overlay", "Canvas", nullptr);
        overlay.QueryComponent<Canvas>()->SetRenderMode(kCanvasOverlay);
        room.AddScriptInstance(overlay, kRaycaster);
        GameObject& rectMask =
            room.AddUIElement("UiMasks.RectMask", nullptr, &overlay, Vector2f(100, 100), Vector2f(200, 100));
        room.AddScriptInstance(rectMask, kRectMask);
        image("R", rectMask, -100, -100, 400, 300, TarvoEngine::Color{1, 0, 0, 1}, -1);
        const Placed blue = image("B", rectMask, 320, 150, 50, 50, TarvoEngine::Color{0, 0, 1, 1}, -1);
        GameObject* single = discMask("M", overlay, 10, 210);
        if (single != nullptr)
            image("W", *single, 0, 0, 100, 100, white, -1);
        GameObject* outer = discMask("O", overlay, 130, 210);
        GameObject* inner = outer == nullptr ? nullptr : discMask("I", *outer, 50, 0);
        if (inner != nullptr)
            image("Y", *inner, -50, 0, 150, 100, TarvoEngine::Color{1, 1, 0, 1}, -1);
        const Placed frame = image("F", overlay, 310, 220, 100, 40, white, 1);
        const Placed checker = image("T", overlay, 400, 20, 64, 64, white, 2);
        const Placed pie = image("P", overlay, 200, 10, 80, 80, white, 3);
        const Placed below = image("G", overlay, 10, 10, 80, 80, TarvoEngine::Color{0, 1, 0, 1}, -1);
        const Placed disc = image("D", overlay, 10, 10, 80, 80, TarvoEngine::Color{1, 0.5f, 0, 1}, 0);
        GameObject& system = room.AddUIElement("UiMasks.EventSystem", nullptr, nullptr);
        room.AddScriptInstance(system, kEventSystem);
        room.AddScriptInstance(system, kInputModule);
        auto* threshold =
            disc.go == nullptr
                ? nullptr
                : static_cast<PlayerCheck::HitThreshold*>(room.AddScriptInstance(*disc.go, kHitThreshold));
        if (blue.go == nullptr || single == nullptr || inner == nullptr || frame.go == nullptr ||
            checker.go == nullptr || pie.go == nullptr || below.go == nullptr || threshold == nullptr ||
            room.AddScriptInstance(*blue.go, kCullLog) == nullptr ||
            room.AddScriptInstance(*below.go, kClickLog) == nullptr ||
            room.AddScriptInstance(*disc.go, kClickLog) == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the ui-masks scene cannot be made: %s\n", room.error.c_str());
            return 1;
        }
        threshold->threshold = 0.5f;
        StoredField<TarvoEngine::UI::ImageKind>(frame.image, Image::s_Type, "m_Kind") =
            TarvoEngine::UI::ImageKind::NineSliced;
        StoredField<TarvoEngine::UI::ImageKind>(checker.image, Image::s_Type, "m_Kind") =
            TarvoEngine::UI::ImageKind::Tiled;
        // A quarter of a full clockwise sweep from the bottom: the bottom-left quadrant.
        StoredField<TarvoEngine::UI::ImageKind>(pie.image, Image::s_Type, "m_Kind") =
            TarvoEngine::UI::ImageKind::Filled;
        StoredField<float>(pie.image, Image::s_Type, "m_FillFraction") = 0.25f;
        if (broken)
        {
            // A sprite reference that loads as missing, a kind and fill no setter would store, and
            // the frame's sprite of no size.
            StoredField<qv::Ref<TarvoEngine::Sprite>>(below.image, Image::s_Type, "m_Sprite") =
                qv::AsObject<TarvoEngine::Sprite>(GetOrCreateScriptingWrapper(Make<Sprite>()));
            StoredField<TarvoEngine::UI::ImageKind>(checker.image, Image::s_Type, "m_Kind") =
                TarvoEngine::UI::ImageKind(9);
            StoredField<TarvoEngine::UI::FillShape>(checker.image, Image::s_Type, "m_FillShape") =
                TarvoEngine::UI::FillShape(-1);
            StoredField<float>(checker.image, Image::s_Type, "m_FillFraction") =
                std::numeric_limits<float>::quiet_NaN();
            // A start outside the full sweep's four, which loading resets to the bottom.
            StoredField<int32_t>(pie.image, Image::s_Type, "m_FillStart") = 9;
            StoredField<qv::Ref<TarvoEngine::Sprite>>(frame.image, Image::s_Type, "m_Sprite") =
                qv::AsObject<TarvoEngine::Sprite>(GetOrCreateScriptingWrapper(sprites[4]));
        }
    }
    // An overlay canvas with one element, 200 x 60 at its centre, whose script lays "Tarvo" out with
    // a text generator and draws the mesh of its vertices with the built-in font's material.
    if (v == "text-generator")
    {
        GameScript* checkScript = CreateGameScriptForClass(&PlayerCheck::TextGeneratorCheck::s_Type);
        GameObject& root = CreateGameObject("PlayerCheck.TextCanvas", {"RectTransform", "Canvas"});
        GameObject& text = CreateGameObject("PlayerCheck.Text", {"RectTransform", "CanvasRenderer"});
        auto* rootRect = static_cast<RectTransform*>(root.QueryTransform());
        auto* textRect = static_cast<RectTransform*>(text.QueryTransform());
        Component* check =
            checkScript == nullptr
                ? nullptr
                : AddComponent(text, TypeOf<GameBehaviour>(),
                               const_cast<qv::TypeInfo*>(&PlayerCheck::TextGeneratorCheck::s_Type), &error);
        if (check == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the text generator check cannot be made: %s\n", error.c_str());
            return 1;
        }
        root.QueryComponent<Canvas>()->SetRenderMode(kCanvasOverlay);
        textRect->SetParent(rootRect, Transform::kLocalPositionStays);
        textRect->SetSizeDelta(Vector2f(200.0f, 60.0f));
        scripts->GetScripts().push_back(checkScript->GetInstanceID());
        assets.objects.push_back({49, checkScript});
        level.objects.push_back({200, &root});
        level.objects.push_back({201, rootRect});
        level.objects.push_back({202, root.QueryComponent<Canvas>()});
        level.objects.push_back({203, &text});
        level.objects.push_back({204, textRect});
        level.objects.push_back({205, text.QueryComponent<CanvasRenderer>()});
        level.objects.push_back({206, check});
        level.scripts.push_back({206, 1, 49});
    }
    // The comparison's masked text, in the lower left of its 96 x 72 overlay canvas: a white image
    // (2..46 x 2..22) whose stencil mask cuts the text generator's "Tarvo", centred on it, drawn by
    // the check through the canvas shader's stencil-testing copy.
    std::vector<uint8_t> comparisonCanvasShaderBytes;
    if (v == "metal-comparison")
    {
        enum : size_t
        {
            kImage,
            kMask,
            kText,
        };
        if (!AddCanvasShader(assets, *mapper, comparisonCanvasShaderBytes, true))
            return 1;
        TouchRoom room{
            assets,
            level,
            *scripts,
            {&TarvoEngine::UI::Image::s_Type, &TarvoEngine::UI::Mask::s_Type, &PlayerCheck::TextGeneratorCheck::s_Type},
            {27010, 27011, 27012},
            27100,
            {}};
        if (!room.MakeScripts("masked text"))
            return 1;
        GameObject& overlay = room.AddUIElement("Comparison.Canvas", "Canvas", nullptr);
        overlay.QueryComponent<Canvas>()->SetRenderMode(kCanvasOverlay);
        GameObject& maskObject =
            room.AddUIElement("Comparison.Mask", "CanvasRenderer", &overlay, Vector2f(2, 2), Vector2f(44, 20));
        GameObject& textObject =
            room.AddUIElement("Comparison.Text", "CanvasRenderer", &maskObject, Vector2f(22, 10), Vector2f(200, 60));
        if (room.AddScriptInstance(maskObject, kImage) == nullptr ||
            room.AddScriptInstance(maskObject, kMask) == nullptr ||
            room.AddScriptInstance(textObject, kText) == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the comparison's masked text cannot be made: %s\n",
                         room.error.c_str());
            return 1;
        }
    }
    // The master object with the runtime's component, and the check graph's component on an object
    // of its own; the graph adds the start event component to the master object.
    if (v == "graph-start" &&
        (!addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 60, 300) ||
         !addScriptObject(kGraphStartCheckCheckObject, &Game::GraphStartCheckComponent::s_Type, 61, 303)))
        return 1;
    // The save check: the services the save path calls, each on an object of its own, and the graph.
    if (v == "save-checkpoint")
    {
        struct SaveObject
        {
            const char* name;
            const qv::TypeInfo* type;
            int64_t scriptID, objectID;
        } const saveObjects[] = {
            {kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 60, 300},
            {kSaveCheckCheckObject, &Game::SaveCheckComponent::s_Type, 62, 303},
            {"Game Controller", &Game::GameController::s_Type, 80, 306},
            {"Level Loader", &Game::LevelLoader::s_Type, 81, 309},
            {"Game Progress", &Game::GameProgress::s_Type, 82, 312},
            {"Save Manager", &Game::SaveManager::s_Type, 83, 315},
            {"Hints", &Game::HintManager::s_Type, 84, 318},
        };
        for (const SaveObject& o : saveObjects)
            if (!addScriptObject(o.name, o.type, o.scriptID, o.objectID))
                return 1;
    }
    if (v == "mouse-events")
    {
        // A unit box collider 4 units before the screen camera's target quad: a tap in the screen's
        // middle lands on it, and its script reports the messages.
        GameScript* boxScript = CreateGameScriptForClass(&PlayerCheck::MouseCheck::s_Type);
        GameObject& box = CreateGameObject("MouseEvents.Box", {"Transform", "BoxCollider"});
        Component* check = boxScript == nullptr
                               ? nullptr
                               : AddComponent(box, TypeOf<GameBehaviour>(), &PlayerCheck::MouseCheck::s_Type, &error);
        if (check == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the mouse-events box cannot be made: %s\n", error.c_str());
            return 1;
        }
        box.QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, -2.0f));
        scripts->GetScripts().push_back(boxScript->GetInstanceID());
        assets.objects.push_back({95, boxScript});
        level.objects.push_back({250, &box});
        level.objects.push_back({251, box.QueryTransform()});
        level.objects.push_back({252, &box.GetComponentAtIndex(1)});
        level.objects.push_back({253, check});
        level.scripts.push_back({253, 1, 95});
    }
    if (touchPick)
    {
        // A main camera at (3, 0, -10) facing +z: the screen's middle looks at the box at (3, 0, 0),
        // whose parent holds the receiver; the controls' object holds the other one.
        TouchRoom room{
            assets,
            level,
            *scripts,
            {&Game::TouchReceiver::s_Type, &Game::ControlManagerIOS::s_Type, &PlayerCheck::TouchPickCheck::s_Type},
            {70, 71, 72},
            300,
            {}};
        if (!room.MakeScripts("touch"))
            return 1;
        room.AddMainCamera("TouchPick.Camera", Vector3f(3.0f, 0.0f, -10.0f));
        GameObject& panel = CreateGameObject("TouchPick.Panel", {"Transform"});
        room.Place(panel, Vector3f(3.0f, 0.0f, 0.0f));
        GameObject& box = CreateGameObject("TouchPick.Box", {"Transform", "BoxCollider"});
        box.QueryTransform()->SetParent(panel.QueryTransform(), Transform::kLocalPositionStays);
        room.Place(box, Vector3f(3.0f, 0.0f, 0.0f));
        level.objects.push_back({room.pathID++, &box.GetComponentAtIndex(1)});
        GameObject& controls = CreateGameObject("TouchPick.Controller", {"Transform"});
        room.Place(controls, Vector3f(0.0f, 0.0f, 0.0f));
        Component* controlsCheck = nullptr;
        if (room.AddScript(panel, 0) == nullptr || room.AddScript(panel, 2) == nullptr ||
            room.AddScript(controls, 0) == nullptr || room.AddScript(controls, 1) == nullptr ||
            (controlsCheck = room.AddScript(controls, 2)) == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the touch scripts cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        auto* check =
            static_cast<PlayerCheck::TouchPickCheck*>(static_cast<GameBehaviour*>(controlsCheck)->GetInstance());
        check->raycastMask = v == "touch-pick" ? 1 : 0;
    }
    if (v == "receive-inventory" &&
        !addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 80, 400))
        return 1;
    if (v == "receive-inventory")
    {
        // A main camera at (3, 0, -10) facing +z, holding the camera side's receiver; the screen's
        // middle looks at the keyhole's box at (3, 0, 0). The controller's object holds the touch
        // interface (ray mask 1) and its own receiver; the check graph and the HUD's check watch.
        TouchRoom room{assets,
                       level,
                       *scripts,
                       {&Game::TouchReceiver::s_Type, &Game::ControlManagerIOS::s_Type,
                        &PlayerCheck::TouchPickCheck::s_Type, &Game::GameController::s_Type, &Game::HUD::s_Type,
                        &Game::PuzzleItemReceiveInventory::s_Type, &Game::InventoryItem::s_Type,
                        &Game::ReceiveInventoryTouchedEvent::s_Type, &Game::HudMessageCheck::s_Type,
                        &Game::ReceiverCheckComponent::s_Type},
                       {81, 82, 83, 84, 85, 86, 87, 88, 89, 90},
                       410,
                       {}};
        if (!room.MakeScripts("receiver"))
            return 1;
        auto addScript = [&](GameObject& go, size_t index) { return room.AddScriptInstance(go, index); };
        auto place = [&](GameObject& go, Vector3f position) { room.Place(go, position); };
        GameObject& cameraObject = room.AddMainCamera("Receiver.Camera", Vector3f(3.0f, 0.0f, -10.0f));
        GameObject& keyhole = room.AddBox(kReceiverCheckKeyholeObject, Vector3f(3.0f, 0.0f, 0.0f));
        GameObject& key = CreateGameObject("Receiver.Key", {"Transform"});
        place(key, Vector3f(0.0f, 5.0f, 0.0f));
        GameObject& controls = CreateGameObject("Receiver.Controller", {"Transform"});
        place(controls, Vector3f(0.0f, 0.0f, 0.0f));
        GameObject& hud = CreateGameObject("Receiver.HUD", {"Transform"});
        place(hud, Vector3f(0.0f, 0.0f, 0.0f));
        GameObject& checkObject = CreateGameObject(kReceiverCheckCheckObject, {"Transform"});
        place(checkObject, Vector3f(0.0f, 0.0f, 0.0f));
        // The key's item first: a reference is written to an object already placed.
        ScriptingObjectPtr receiverScripts[] = {
            addScript(key, 6),        addScript(cameraObject, 0), addScript(cameraObject, 2), addScript(keyhole, 0),
            addScript(keyhole, 5),    addScript(keyhole, 7),      addScript(controls, 0),     addScript(controls, 1),
            addScript(controls, 2),   addScript(controls, 3),     addScript(hud, 4),          addScript(hud, 8),
            addScript(checkObject, 9)};
        if (std::find(std::begin(receiverScripts), std::end(receiverScripts), nullptr) != std::end(receiverScripts))
        {
            std::fprintf(stderr, "tarvo-datagen: the receiver scripts cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        auto* item = static_cast<Game::PuzzleItemReceiveInventory*>(receiverScripts[4]);
        item->message = System::String::FromUtf8(kReceiverCheckMessage);
        item->items->Add(static_cast<Game::InventoryItem*>(receiverScripts[0]));
        item->SetState(2);
        static_cast<PlayerCheck::TouchPickCheck*>(receiverScripts[8])->raycastMask = 1;
        static_cast<Game::GameController*>(receiverScripts[9])->mainCamera =
            qv::AsObject<TarvoEngine::Transform>(GetOrCreateScriptingWrapper(cameraObject.QueryTransform()));
    }
    if (v == "message-box")
    {
        // The touch-screen controls, and the message box: its root holds the box (an animation with the
        // three show clips and the hide clip, each a short slide), the box the label and the continue
        // prompt. The check shows its message on the box at its start.
        TouchRoom room{assets,
                       level,
                       *scripts,
                       {&Game::ControlManagerIOS::s_Type, &Game::MessageBox::s_Type, &Game::LabelWidget::s_Type,
                        &Game::MessageBoxCheck::s_Type},
                       {81, 82, 83, 84},
                       410,
                       {}};
        if (!room.MakeScripts("message box"))
            return 1;
        GameObject& controls = CreateGameObject("MessageBox.Controller", {"Transform"});
        room.Place(controls, Vector3f(0.0f, 0.0f, 0.0f));
        GameObject& root = CreateGameObject("MessageBox.Root", {"Transform"});
        room.Place(root, Vector3f(0.0f, 0.0f, 0.0f));
        GameObject& boxObject = CreateGameObject("MessageBox.Box", {"Transform", "Animation"});
        boxObject.QueryTransform()->SetParent(root.QueryTransform());
        room.Place(boxObject, Vector3f(0.0f, 0.0f, 0.0f));
        Animation* animation = boxObject.QueryComponent<Animation>();
        level.objects.push_back({room.pathID++, animation});
        GameObject& labelObject = CreateGameObject("MessageBox.Label", {"Transform"});
        labelObject.QueryTransform()->SetParent(boxObject.QueryTransform());
        room.Place(labelObject, Vector3f(0.0f, 0.0f, 0.0f));
        GameObject& prompt = CreateGameObject("MessageBox.Prompt", {"Transform"});
        prompt.QueryTransform()->SetParent(boxObject.QueryTransform());
        room.Place(prompt, Vector3f(0.0f, 0.0f, 0.0f));
        dynamic_array<PPtr<AnimationClip>> boxClips(kMemAnimation);
        int64_t clipID = 40;
        for (const char* name : {kRuntimeMessageBoxShowClip0, kRuntimeMessageBoxShowClip1, kRuntimeMessageBoxShowClip2,
                                 kRuntimeMessageBoxHideClip})
        {
            auto* clip = Make<AnimationClip>();
            if (clip == nullptr)
            {
                std::fprintf(stderr, "tarvo-datagen: the message box's clips cannot be made\n");
                return 1;
            }
            clip->SetName(name);
            clip->m_Legacy = true;
            clip->m_WrapMode = 1;
            Vector3Curve slide;
            slide.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, -1.0f, 0.0f)));
            slide.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.25f, Vector3f(0.0f, 0.0f, 0.0f)));
            clip->m_PositionCurves.push_back(slide);
            boxClips.push_back(PPtr<AnimationClip>(clip));
            shared.objects.push_back({clipID++, clip});
        }
        animation->SetClips(boxClips);
        level.externals.push_back(shared.stream);
        // A reference is written to an object already placed: the label before the box, the box before the check.
        ScriptingObjectPtr added[] = {room.AddScriptInstance(controls, 0), room.AddScriptInstance(labelObject, 2),
                                      room.AddScriptInstance(root, 1), room.AddScriptInstance(controls, 3)};
        if (std::find(std::begin(added), std::end(added), nullptr) != std::end(added))
        {
            std::fprintf(stderr, "tarvo-datagen: the message box scripts cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        auto* box = static_cast<Game::MessageBox*>(added[2]);
        box->box = qv::AsObject<TarvoEngine::Animation>(GetOrCreateScriptingWrapper(animation));
        box->label = static_cast<Game::LabelWidget*>(added[1]);
        box->continuePrompt =
            qv::AsObject<TarvoEngine::Transform>(GetOrCreateScriptingWrapper(prompt.QueryTransform()));
        auto* check = static_cast<Game::MessageBoxCheck*>(added[3]);
        check->messageBox = box;
        check->message = System::String::FromUtf8("The door is locked.");
    }
    if (v == "slider")
    {
        // A main camera at (3, 0, -10) facing +z: the screen's middle looks at the drawer's unit box at
        // (3, 0, 0), which slides 2 units along +x and is solved at its middle; the push button's box
        // is at (7, 0, 0), clear of the default scene's objects. The controller's object holds the touch interface (ray
        // mask 1) and the game controller; the save path's services (as in the save check) save the drawer at its
        // solve.
        struct ServiceObject
        {
            const char* name;
            const qv::TypeInfo* type;
            int64_t scriptID, objectID;
        } const services[] = {
            {kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 60, 300},
            {kSliderCheckCheckObject, &Game::SliderCheckComponent::s_Type, 62, 303},
            {"Level Loader", &Game::LevelLoader::s_Type, 81, 309},
            {"Game Progress", &Game::GameProgress::s_Type, 82, 312},
            {"Save Manager", &Game::SaveManager::s_Type, 83, 315},
            {"Hints", &Game::HintManager::s_Type, 84, 318},
        };
        for (const ServiceObject& o : services)
            if (!addScriptObject(o.name, o.type, o.scriptID, o.objectID))
                return 1;
        TouchRoom room{assets,
                       level,
                       *scripts,
                       {&Game::TouchReceiver::s_Type, &Game::ControlManagerIOS::s_Type, &Game::GameController::s_Type,
                        &Game::PuzzleItemSlider::s_Type, &Game::PuzzleItemButton::s_Type,
                        &PlayerCheck::TouchPickCheck::s_Type},
                       {90, 91, 92, 93, 94, 95},
                       500,
                       {}};
        if (!room.MakeScripts("slider"))
            return 1;
        auto addScript = [&](GameObject& go, size_t index) { return room.AddScriptInstance(go, index); };
        auto place = [&](GameObject& go, Vector3f position) { room.Place(go, position); };
        GameObject& cameraObject = room.AddMainCamera("Slider.Camera", Vector3f(3.0f, 0.0f, -10.0f));
        GameObject& drawer = room.AddBox(kSliderCheckDrawerObject, Vector3f(3.0f, 0.0f, 0.0f));
        GameObject& button = room.AddBox(kSliderCheckButtonObject, Vector3f(7.0f, 0.0f, 0.0f));
        GameObject& controls = CreateGameObject("Game Controller", {"Transform"});
        place(controls, Vector3f(0.0f, 0.0f, 0.0f));
        ScriptingObjectPtr added[] = {addScript(drawer, 0),   addScript(drawer, 3),   addScript(button, 0),
                                      addScript(button, 4),   addScript(controls, 0), addScript(controls, 1),
                                      addScript(controls, 2), addScript(controls, 5)};
        if (std::find(std::begin(added), std::end(added), nullptr) != std::end(added))
        {
            std::fprintf(stderr, "tarvo-datagen: the slider scripts cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        auto* slider = static_cast<Game::PuzzleItemSlider*>(added[1]);
        slider->slideAxis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        slider->slideLength = 2.0f;
        slider->solvedPosition = 0.5f;
        slider->solveTolerance = 0.05f;
        slider->SetState(2);
        auto* push = static_cast<Game::PuzzleItemButton*>(added[3]);
        push->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        push->pressDistance = 0.1f;
        push->solveOnRelease = false;
        push->SetState(2);
        auto* controller = static_cast<Game::GameController*>(added[6]);
        controller->mainCamera =
            qv::AsObject<TarvoEngine::Transform>(GetOrCreateScriptingWrapper(cameraObject.QueryTransform()));
        static_cast<PlayerCheck::TouchPickCheck*>(added[7])->raycastMask = 1;
    }
    if (v == "sprites" && !AddSpriteScene(assets, level, *scripts, *mapper))
        return 1;
    if (v == "labels" && !AddLabelScene(assets, level, *scripts, *mapper))
        return 1;
    if (v == "ui-buttons" && !AddUiButtonScene(level, assets, *scripts))
        return 1;
    if (v == "widget-controls" && !AddWidgetControlsScene(assets, level, *scripts, *mapper))
        return 1;
    if (v == "animation" && AddTurningCube("PlayerCheck.Cube", shared, level, 3, 15) == nullptr)
        return 1;
    if (v == "network-views" || v == "network-graph")
    {
        // The script object (level 41-43, its script at 5200 in the assets) and its view at 44.
        if (!AddNetworkViews(shared, level) ||
            !addScriptObject(NetworkViewsScene::kScript, &PlayerCheck::NetworkStateCheck::s_Type, 5200, 41))
            return 1;
        Component* script = level.objects.back().second->IsDerivedFrom<Component>()
                                ? static_cast<Component*>(level.objects.back().second)
                                : nullptr;
        if (script == nullptr ||
            !AddSceneView(script->GetGameObject(), script, NetworkViewsScene::kScriptViewID, level, 44))
            return 1;
    }
    if (v == "network-graph" && !AddNetworkGraph(assets, level, *scripts, *static_cast<NetworkManager*>(network)))
        return 1;

    // The avatar's behaviour on "Move", kept until written.
    qv::Ref<System::Object> moveBehaviour;
    if (v == "avatar")
    {
        // Shared assets from 40: the humanoid, then the broken preset's hostile avatars.
        const std::pair<const char*, HumanoidAvatar::Fault> avatars[] = {
            {"Humanoid", HumanoidAvatar::Fault::kNone},
            {"ParentAfterChild", HumanoidAvatar::Fault::kParentAfterChild},
            {"BoneIndex999", HumanoidAvatar::Fault::kBoneIndex999},
            {"NaNPoseLane", HumanoidAvatar::Fault::kNaNPoseLane},
        };
        int64_t pathID = 40;
        for (const auto& [name, fault] : avatars)
        {
            if (fault != HumanoidAvatar::Fault::kNone && options.preset != "broken")
                break;
            auto* avatar = Make<Avatar>();
            if (avatar == nullptr || !HumanoidAvatar::Build(*avatar, name, fault))
            {
                std::fprintf(stderr, "tarvo-datagen: the avatar %s cannot be made\n", name);
                return 1;
            }
            shared.objects.push_back({pathID++, avatar});
            scenePreload->GetAssets().push_back(PPtr<Object>(avatar->GetInstanceID()));
        }
        // Shared assets from 50: the humanoid's walk (1 m/s) and run (2 m/s) clips.
        // The broken preset adds one whose key stream names a curve it does not have.
        const std::pair<const char*, float> walks[] = {
            {"HumanoidWalk", 1.0f}, {"HumanoidRun", 2.0f}, {"HumanoidBadKey", 1.0f}};
        std::vector<AnimationClip*> locomotionClips;
        pathID = 50;
        for (const auto& [name, speed] : walks)
        {
            const bool bad = std::strcmp(name, "HumanoidBadKey") == 0;
            if (bad && options.preset != "broken")
                break;
            auto* clip = Make<AnimationClip>();
            if (clip == nullptr || !HumanoidAvatar::BuildWalkClip(*clip, name, speed, bad))
            {
                std::fprintf(stderr, "tarvo-datagen: the clip %s cannot be made\n", name);
                return 1;
            }
            shared.objects.push_back({pathID++, clip});
            scenePreload->GetAssets().push_back(PPtr<Object>(clip->GetInstanceID()));
            locomotionClips.push_back(clip);
        }
        // Shared asset 62: the StateMachineBehaviour on "Move" (its script asset at 41).
        GameScript* entryScript = CreateGameScriptForClass(&PlayerCheck::StateEntryCheck::s_Type);
        if (entryScript != nullptr)
            moveBehaviour = qv::AsObject<System::Object>(
                CreateScriptableObjectOfClass(qv::GetTypeObject(&PlayerCheck::StateEntryCheck::s_Type).get(), true));
        auto* entryCheck =
            moveBehaviour.IsNull() ? nullptr : static_cast<GameBehaviour*>(GetCachedNativePointer(moveBehaviour.get()));
        if (entryCheck == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the behaviour on %s cannot be made\n", LocomotionController::kMove);
            return 1;
        }
        entryCheck->SetScriptInstanceIDInternal(entryScript->GetInstanceID());
        entryCheck->SetName(LocomotionController::kMoveBehaviour);
        scripts->GetScripts().push_back(entryScript->GetInstanceID());
        assets.objects.push_back({41, entryScript});
        shared.externals.push_back(assets.stream);
        shared.objects.push_back({62, entryCheck});
        shared.scripts.push_back({62, 1, 41});
        scenePreload->GetAssets().push_back(PPtr<Object>(entryCheck->GetInstanceID()));
        // Shared asset 60: the controller blending the walk and the run.
        auto* controller = Make<AnimatorController>();
        if (controller == nullptr || !LocomotionController::Build(*controller, locomotionClips[0], locomotionClips[1],
                                                                  PPtr<Object>(entryCheck->GetInstanceID())))
        {
            std::fprintf(stderr, "tarvo-datagen: the controller %s cannot be made\n", LocomotionController::kName);
            return 1;
        }
        shared.objects.push_back({60, controller});
        scenePreload->GetAssets().push_back(PPtr<Object>(controller->GetInstanceID()));
        // The broken preset's controller (at 61), refused when read.
        if (options.preset == "broken")
        {
            auto* broken = Make<AnimatorController>();
            if (broken == nullptr || !LocomotionController::Build(*broken, locomotionClips[0], locomotionClips[1],
                                                                  PPtr<Object>(entryCheck->GetInstanceID()), true))
                return 1;
            shared.objects.push_back({61, broken});
            scenePreload->GetAssets().push_back(PPtr<Object>(broken->GetInstanceID()));
        }
    }

    SmokeRoom::Content smokeRoom;
    if (v == "smoke-room" || v == "smoke-room-es2" || v == "loading-screen" || v == "capture")
    {
        if (!SmokeRoom::Build(smokeRoom, v == "smoke-room" || v == "capture",
                              v == "smoke-room" && options.preset == "broken"))
            return 1;
        // Shared assets from 100 (shaders first), scene objects from 100.
        int64_t pathID = 100;
        for (size_t i = 0; i < smokeRoom.shaders.size(); ++i)
        {
            shared.raw[pathID] = &smokeRoom.shaderBytes[i];
            shared.objects.push_back({pathID++, smokeRoom.shaders[i]});
        }
        for (Object* asset : smokeRoom.assets)
            shared.objects.push_back({pathID++, asset});
        pathID = 100;
        for (Object* object : smokeRoom.scene)
            level.objects.push_back({pathID++, object});
        level.externals.push_back(shared.stream);
    }

    // The streamed bundle: the smoke room (no Metal) as the scene of a streamed-scene bundle, its two
    // files named where the bundle mounts them (shared assets first: the mount follows the first
    // node), written as an archive after the data.
    SmokeRoom::Content bundleRoom;
    std::vector<FileToWrite> bundleFiles;
    const std::string bundleScene = std::string("archive:/BuildPlayer-") + PlayerCheck::BundleStreamCheck::kSceneName +
                                    "/BuildPlayer-" + PlayerCheck::BundleStreamCheck::kSceneName;
    const std::string bundleShared = bundleScene + ".sharedAssets";
    if (v == "bundle-stream")
    {
        if (!addScriptObject("PlayerCheck.BundleStream", &PlayerCheck::BundleStreamCheck::s_Type, 41, 200) ||
            !SmokeRoom::Build(bundleRoom, false))
            return 1;
        bundleFiles.resize(2);
        FileToWrite& sharedFile = bundleFiles[0];
        FileToWrite& sceneFile = bundleFiles[1];
        OpenSceneFile(sceneFile, sharedFile, bundleScene.c_str(), bundleShared.c_str(), assets, pm);
        auto* bundle =
            static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
        bundle->SetName("bundlecube");
        bundle->SetAssetBundleName("bundlecube");
        bundle->SetIsStreamedSceneAssetBundle(true);
        bundle->GetContainer().insert(
            {core::string("Assets/") + PlayerCheck::BundleStreamCheck::kSceneName + ".tarvo", AssetInfo()});
        sharedFile.objects.push_back({2, bundle});
        // Shared assets from 100 (shaders first), scene objects from 100.
        int64_t pathID = 100;
        for (size_t i = 0; i < bundleRoom.shaders.size(); ++i)
        {
            sharedFile.raw[pathID] = &bundleRoom.shaderBytes[i];
            sharedFile.objects.push_back({pathID++, bundleRoom.shaders[i]});
        }
        for (Object* asset : bundleRoom.assets)
            sharedFile.objects.push_back({pathID++, asset});
        pathID = 100;
        for (Object* object : bundleRoom.scene)
            sceneFile.objects.push_back({pathID++, object});
        sceneFile.externals.push_back(sharedFile.stream);
    }

    SmokeRoom::Content builtinChecks;
    if (v == "builtin-resources" || v == "multisampled-target" || v == "mouse-events" || v == "four-lights" ||
        v == "five-lights" || v == "point-falloff" || v == "soft-vegetation" || v == "soft-vegetation-off" ||
        v == "reflective-sphere" || v == "hdr-lightmap" || v == "light-scissor" || v == "vertex-lit" ||
        v == "light-keywords" || v == "occlusion-bias" || v == "vertex-lit-lightmap" || v == "procedural" ||
        computeCheck != nullptr)
    {
        RenderTexture* computeTarget = nullptr;
        const bool built =
            computeCheck != nullptr
                ? (computeTarget =
                       SmokeRoom::BuildComputeTarget(builtinChecks, PlayerCheck::ComputeCheckData::kSide)) != nullptr
            : v == "procedural"                                 ? SmokeRoom::BuildProcedural(builtinChecks)
            : v == "vertex-lit-lightmap"                        ? SmokeRoom::BuildVertexLitLightmap(builtinChecks)
            : v == "light-keywords"                             ? SmokeRoom::BuildLightKeywords(builtinChecks)
            : v == "occlusion-bias"                             ? SmokeRoom::BuildOcclusionBias(builtinChecks)
            : v == "reflective-sphere"                          ? SmokeRoom::BuildReflectiveSphere(builtinChecks)
            : v == "hdr-lightmap"                               ? SmokeRoom::BuildHDRLightmap(builtinChecks)
            : v == "light-scissor"                              ? SmokeRoom::BuildLightScissor(builtinChecks)
            : v == "vertex-lit"                                 ? SmokeRoom::BuildVertexLit(builtinChecks)
            : v == "builtin-resources"                          ? SmokeRoom::BuildBuiltinChecks(builtinChecks)
            : v == "multisampled-target" || v == "mouse-events" ? SmokeRoom::BuildMultisampledTarget(builtinChecks)
            : v.rfind("soft-vegetation", 0) == 0                ? SmokeRoom::BuildSoftVegetation(builtinChecks)
            : v == "point-falloff"
                ? SmokeRoom::BuildPointLights(builtinChecks, 1, 2.5f, 3.0f, 4.0f)
                : SmokeRoom::BuildPointLights(builtinChecks, v == "four-lights" ? 4 : 5, 1.5f, 6.0f, 0.25f);
        if (!built)
            return 1;
        if (computeTarget != nullptr)
            computeCheck->target = qv::AsObject<TarvoEngine::RenderTexture>(GetOrCreateScriptingWrapper(computeTarget));
        if (v == "light-keywords")
            static_cast<LightmapSettings*>(lightmaps)->SetShadowMaskMode(1);
        if (builtinChecks.lightProbes != nullptr)
            static_cast<LightmapSettings*>(lightmaps)->SetLightProbesInstanceID(
                builtinChecks.lightProbes->GetInstanceID());
        if (builtinChecks.lightmap != nullptr)
        {
            auto* settings = static_cast<LightmapSettings*>(lightmaps);
            dynamic_array<LightmapData> data(kMemTempAlloc);
            data.emplace_back();
            data.back().m_Lightmap = PPtr<Texture2D>(builtinChecks.lightmap->GetInstanceID());
            settings->SetLightmaps(data);
        }
        // Shared assets from 300 (shaders first), scene objects from 300.
        int64_t pathID = 300;
        for (size_t i = 0; i < builtinChecks.shaders.size(); ++i)
        {
            shared.raw[pathID] = &builtinChecks.shaderBytes[i];
            shared.objects.push_back({pathID++, builtinChecks.shaders[i]});
        }
        for (Object* asset : builtinChecks.assets)
            shared.objects.push_back({pathID++, asset});
        pathID = 300;
        for (Object* object : builtinChecks.scene)
            level.objects.push_back({pathID++, object});
        level.externals.push_back(shared.stream);
    }

    // The splash screen's logos in the managers' assets, the lit cube as the first scene behind it.
    SmokeRoom::Content litCube;
    if (v == "splash" || v == "splash-off")
    {
        if (!SmokeRoom::BuildLitCube(litCube) || !AddSplashLogos(*player, assets, v == "splash"))
        {
            std::fprintf(stderr, "tarvo-datagen: the splash screen's data cannot be made\n");
            return 1;
        }
        int64_t pathID = 300;
        for (size_t i = 0; i < litCube.shaders.size(); ++i)
        {
            shared.raw[pathID] = &litCube.shaderBytes[i];
            shared.objects.push_back({pathID++, litCube.shaders[i]});
        }
        for (Object* asset : litCube.assets)
            shared.objects.push_back({pathID++, asset});
        pathID = 300;
        for (Object* object : litCube.scene)
            level.objects.push_back({pathID++, object});
        level.externals.push_back(shared.stream);
    }

    SmokeRoom::Content giRoom;
    if (v == "gi-room" || v == "gi-room-hostile")
    {
        std::vector<SmokeRoom::GIRoomFile> giFiles;
        if (!SmokeRoom::BuildGIRoom(giRoom, lightmaps, v == "gi-room-hostile", giFiles))
            return 1;
        if (giRoom.lightProbes != nullptr)
            static_cast<LightmapSettings*>(lightmaps)->SetLightProbesInstanceID(giRoom.lightProbes->GetInstanceID());
        // The scene's GI data folder: its folder, "GI", its name.
        const std::string giFolder = dataFolder + "/Scenes/GI/PlayerCheck";
        if (!MakeFolder(dataFolder + "/Scenes") || !MakeFolder(dataFolder + "/Scenes/GI") || !MakeFolder(giFolder))
            return 1;
        for (const SmokeRoom::GIRoomFile& file : giFiles)
        {
            const std::string path = giFolder + "/" + file.path;
            if (!MakeFolder(path.substr(0, path.rfind('/'))))
                return 1;
            FILE* f = std::fopen(path.c_str(), "wb");
            const bool written =
                f != nullptr && std::fwrite(file.bytes.data(), 1, file.bytes.size(), f) == file.bytes.size();
            if (f == nullptr || std::fclose(f) != 0 || !written)
            {
                std::fprintf(stderr, "tarvo-datagen: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        // Shared assets from 300 (shaders first), scene objects from 300.
        int64_t pathID = 300;
        for (size_t i = 0; i < giRoom.shaders.size(); ++i)
        {
            shared.raw[pathID] = &giRoom.shaderBytes[i];
            shared.objects.push_back({pathID++, giRoom.shaders[i]});
        }
        for (Object* asset : giRoom.assets)
            shared.objects.push_back({pathID++, asset});
        pathID = 300;
        for (Object* object : giRoom.scene)
            level.objects.push_back({pathID++, object});
        level.externals.push_back(shared.stream);
    }

    SkinnedStrip::Content skinnedStrip;
    if (v == "skinned-strip")
    {
        if (!SkinnedStrip::Build(skinnedStrip))
            return 1;
        // Shared assets from 200 (the shader first), scene objects from 200.
        int64_t pathID = 200;
        shared.raw[pathID] = &skinnedStrip.shaderBytes;
        shared.objects.push_back({pathID++, skinnedStrip.shader});
        for (Object* asset : skinnedStrip.assets)
            shared.objects.push_back({pathID++, asset});
        pathID = 200;
        for (Object* object : skinnedStrip.scene)
            level.objects.push_back({pathID++, object});
        level.externals.push_back(shared.stream);
    }

    // A room of the content builders: its shaders, then its assets into the shared file and the
    // scene objects into the level, both numbered from `base`; answers the level's next path ID.
    auto placeRoom = [&](SmokeRoom::Content& content, int64_t base)
    {
        int64_t id = base;
        for (size_t i = 0; i < content.shaders.size(); ++i)
        {
            shared.raw[id] = &content.shaderBytes[i];
            shared.objects.push_back({id++, content.shaders[i]});
        }
        for (Object* asset : content.assets)
            shared.objects.push_back({id++, asset});
        id = base;
        for (Object* object : content.scene)
            level.objects.push_back({id++, object});
        return id;
    };

    SmokeRoom::Content shadowRoom;
    if (v == "shadow-room" || v == "shadow-room-spot" || v == "shadow-room-point" || shadowRow)
    {
        const SmokeRoom::ShadowRoomLight kind = v == "shadow-room-spot"    ? SmokeRoom::ShadowRoomLight::kSpot
                                                : v == "shadow-room-point" ? SmokeRoom::ShadowRoomLight::kPoint
                                                : v == "shadow-field"      ? SmokeRoom::ShadowRoomLight::kSunOverField
                                                : shadowRow                ? SmokeRoom::ShadowRoomLight::kSunOverRow
                                                                           : SmokeRoom::ShadowRoomLight::kSun;
        if (!SmokeRoom::BuildShadowRoom(shadowRoom, kind))
            return 1;
        // Shared assets from 520 (the shader first), scene objects from 520.
        placeRoom(shadowRoom, 520);
        level.externals.push_back(shared.stream);
    }

    SmokeRoom::Content deferredRoom;
    if (v == "deferred-room" || v == "deferred-room-hostile")
    {
        if (!SmokeRoom::BuildDeferredRoom(deferredRoom, v == "deferred-room-hostile"))
            return 1;
        // Shared assets from 520 (the shader first), scene objects from 520.
        const int64_t pathID = placeRoom(deferredRoom, 520);
        level.externals.push_back(shared.stream);
        // The plain room's camera asks for depth-normals (mode 2); its script at 97.
        if (v == "deferred-room")
        {
            if (!addScriptObject("DeferredRoom.Check", &PlayerCheck::CameraTextureCheck::s_Type, 97, pathID))
                return 1;
            auto* check = static_cast<PlayerCheck::CameraTextureCheck*>(
                static_cast<GameBehaviour*>(level.objects.back().second)->GetInstance());
            // The room's render settings come first, then the camera's object, transform and camera.
            check->camera = qv::AsObject<TarvoEngine::Camera>(GetOrCreateScriptingWrapper(deferredRoom.scene[3]));
            check->mode = 2;
        }
    }

    // The camera-texture rooms from 520, each with its script at 97: the depth room's asks for the
    // depth texture, the motion-vector room's for depth and motion vectors and moves the box (or the
    // camera) 0.1 a frame along x.
    SmokeRoom::Content cameraTextureRoom;
    if (v == "camera-depth" || motionVectorRoom)
    {
        const bool built = motionVectorRoom ? SmokeRoom::BuildMotionVectorRoom(cameraTextureRoom)
                                            : SmokeRoom::BuildCameraDepthRoom(cameraTextureRoom);
        if (!built)
            return 1;
        const int64_t pathID = placeRoom(cameraTextureRoom, 520);
        level.externals.push_back(shared.stream);
        if (!addScriptObject("CameraTextures.Check", &PlayerCheck::CameraTextureCheck::s_Type, 97, pathID))
            return 1;
        auto* check = static_cast<PlayerCheck::CameraTextureCheck*>(
            static_cast<GameBehaviour*>(level.objects.back().second)->GetInstance());
        auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
        check->camera = qv::AsObject<TarvoEngine::Camera>(wrap(cameraTextureRoom.scene[2]));
        check->mode = motionVectorRoom ? 1 | 4 : 1;
        if (motionVectorRoom)
        {
            check->mover =
                qv::AsObject<TarvoEngine::Transform>(wrap(cameraTextureRoom.scene[v == "motion-vectors" ? 4 : 1]));
            check->step = 0.1f;
        }
    }

    // The probe room from 520, its face check at 97 reading the probe's texture on the third frame.
    SmokeRoom::Content probeRoom;
    if (v == "reflection-probe")
    {
        Material* faces = nullptr;
        if (!SmokeRoom::BuildReflectionProbeRoom(probeRoom, faces))
            return 1;
        const int64_t pathID = placeRoom(probeRoom, 520);
        level.externals.push_back(shared.stream);
        if (!addScriptObject("ProbeRoom.Check", &PlayerCheck::ReflectionProbeCheck::s_Type, 97, pathID))
            return 1;
        auto* check = static_cast<PlayerCheck::ReflectionProbeCheck*>(
            static_cast<GameBehaviour*>(level.objects.back().second)->GetInstance());
        check->faces = qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(faces));
        check->probeName = System::String::FromUtf8(SmokeRoom::kProbeRoomProbeName);
        check->frame = 3;
    }

    SmokeRoom::Content comparison;
    if (v == "metal-comparison")
    {
        if (!SmokeRoom::BuildMetalComparison(comparison))
            return 1;
        // Shared assets from 500 (the shaders first), scene objects from 500.
        placeRoom(comparison, 500);
        level.externals.push_back(shared.stream);
    }

    SmokeRoom::Content particleScene;
    if (v == "particle-frame")
    {
        if (!SmokeRoom::BuildParticleScene(particleScene))
            return 1;
        // Shared assets from 500 (the shader first), scene objects from 500.
        placeRoom(particleScene, 500);
        level.externals.push_back(shared.stream);
    }

    // The particle extras' lit floor (the trigger and rate systems are placed with the scripts).
    SmokeRoom::Content particleLights;
    if (particleExtras)
    {
        if (!SmokeRoom::BuildParticleLights(particleLights, v == "particle-extras"))
            return 1;
        // Shared assets from 500 (the shader first), scene objects from 500.
        placeRoom(particleLights, 500);
        level.externals.push_back(shared.stream);
    }

    // The cutscene: the room's track camera rides a property track (its transform's local x, 0 to 2
    // over 1 s) and is the track's camera, so it shows only while the track plays; the main camera
    // shows the cube after that.
    SmokeRoom::Content cutsceneRoom;
    if (v == "cutscene")
    {
        if (!SmokeRoom::BuildCutsceneRoom(cutsceneRoom))
            return 1;
        // Shared assets from 950 (the shader first), scene objects from 950, the script at 97.
        int64_t pathID = placeRoom(cutsceneRoom, 950);
        level.externals.push_back(shared.stream);
        if (!addScriptObject(kRuntimeCutsceneDefaultName, &Game::Cutscene::s_Type, 97, pathID))
            return 1;
        auto* component = static_cast<GameBehaviour*>(level.objects.back().second);
        auto* cutscene = static_cast<Game::Cutscene*>(component->GetInstance());
        auto* trackTransform = static_cast<Transform*>(cutsceneRoom.scene[4]);
        auto* trackCamera = static_cast<Camera*>(cutsceneRoom.scene[5]);
        qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
        track->mode = Game::CutsceneTrack::kPropertyMode;
        track->target = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(cutsceneRoom.scene[3]));
        track->memberOwner = qv::AsObject<TarvoEngine::Object>(GetOrCreateScriptingWrapper(trackTransform));
        track->camera = qv::AsObject<TarvoEngine::Camera>(GetOrCreateScriptingWrapper(trackCamera));
        const std::string separator = kRuntimeCutscenePathSeparator;
        track->memberName =
            System::String::FromUtf8(("Transform" + separator + "localPosition" + separator + "x").c_str());
        track->start = 0.0f;
        track->duration = 1.0f;
        auto keys = qv::Array<TarvoEngine::Keyframe>::New(2);
        keys->Data()[0] = TarvoEngine::Keyframe{0.0f, 0.0f, 2.0f, 2.0f};
        keys->Data()[1] = TarvoEngine::Keyframe{1.0f, 2.0f, 2.0f, 2.0f};
        track->curve = qv::New<TarvoEngine::AnimationCurve>(keys);
        cutscene->tracks = Game::CutsceneTrackArray::New(1);
        cutscene->tracks->Data()[0] = track;
        cutscene->playOnStart = true;
        // Rewinding at the stop would evaluate time 0, where the track is active, and show its
        // camera again: the end of the run leaves it inactive instead.
        cutscene->rewindOnStop = false;
    }

    const bool brokenPreset = options.preset == "broken";
    auto wrapped = [](Object* o) { return GetOrCreateScriptingWrapper(o); };

    // The widget rooms, each from its own ID bases: scripts from scriptBase, the atlas texture and
    // material from assetBase, scene objects from objectBase (ui-controls: 24010-24021, 24000, 24100,
    // tools/datagen/content/UiControlsRoom.cpp; widget-items: 39010-39034, 39000, 39100,
    // WidgetItemsRoom.cpp). A room naming `fontPrefix` gets the text font (its script classes
    // fontScript and the frame's atlas; its texture and material at assetBase + 90 and + 91).
    auto buildWidgetRoom = [&](const char* name, const std::vector<const qv::TypeInfo*>& classes, int64_t scriptBase,
                               int64_t assetBase, int64_t objectBase,
                               bool (*build)(UiControlsRoom::Sink&, std::string&), const char* fontPrefix = nullptr,
                               size_t fontScript = 0) -> bool
    {
        std::vector<int64_t> scriptIDs;
        for (size_t i = 0; i < classes.size(); ++i)
            scriptIDs.push_back(scriptBase + int64_t(i));
        TouchRoom room{assets, level, *scripts, classes, scriptIDs, objectBase, {}};
        if (!room.MakeScripts(name))
            return false;
        int64_t assetID = assetBase;
        UiControlsRoom::Sink sink{[&](GameObject& go, Vector3f at) { room.Place(go, at); },
                                  [&](Object* c) {
                                      level.objects.push_back({room.pathID++, c});
                                  },
                                  [&](Object* a) {
                                      assets.objects.push_back({assetID++, a});
                                  },
                                  [&](GameObject& go, size_t i) { return room.AddScriptInstance(go, i); },
                                  mapper->FindShaderByName(kRuntimeWidgetShader),
                                  brokenPreset};
        if (fontPrefix != nullptr && (sink.font = AddTextFont(room, *mapper, fontPrefix, assetBase + 90,
                                                              UiControlsRoom::kFrameAtlas, fontScript)) == nullptr)
            return false;
        std::string why;
        if (!build(sink, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the %s room: %s (%s)\n", name, why.c_str(), room.error.c_str());
            return false;
        }
        return true;
    };
    if (v == "ui-controls" &&
        !buildWidgetRoom("ui-controls", UiControlsRoom::ScriptClasses(), 24010, 24000, 24100, &UiControlsRoom::Build))
        return 1;
    if (v == "widget-items" &&
        !buildWidgetRoom("widget-items", WidgetItemsRoom::ScriptClasses(), 39010, 39000, 39100, &WidgetItemsRoom::Build,
                         "WidgetItems.Text", WidgetItemsRoom::kFontScript))
        return 1;

    // The ui-forms room (tools/datagen/content/UiFormsRoom.cpp): scripts 25010-25025, the block
    // font's atlas texture and material 25000-25001, scene objects from 25100.
    if (v == "ui-forms")
    {
        std::vector<int64_t> scriptIDs;
        for (size_t i = 0; i < UiFormsRoom::ScriptClasses().size(); ++i)
            scriptIDs.push_back(25010 + int64_t(i));
        TouchRoom room{assets, level, *scripts, UiFormsRoom::ScriptClasses(), scriptIDs, 25100, {}};
        if (!room.MakeScripts("ui-forms"))
            return 1;
        Game::WidgetFont* font =
            AddBlockFont(room, *mapper, "UiForms", 25000, UiFormsRoom::kAtlasScript, UiFormsRoom::kFontScript);
        if (font == nullptr)
            return 1;
        for (char16_t c = 33; c < 127; ++c)
            BlockGlyph(*font, c, 5, 0, 6);
        BlockGlyph(*font, u' ', 0, 0, 4);
        UiFormsRoom::Sink sink{[&](GameObject& go, Vector3f at) { room.Place(go, at); },
                               [&](Object* c) {
                                   level.objects.push_back({room.pathID++, c});
                               },
                               [&](GameObject& go, size_t i) { return room.AddScriptInstance(go, i); }, font,
                               brokenPreset};
        std::string why;
        if (!UiFormsRoom::Build(sink, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the ui-forms room: %s (%s)\n", why.c_str(), room.error.c_str());
            return 1;
        }
    }

    // The ui-events scene (tools/datagen/content/UiEventsRoom.cpp): scripts 26010-26014, scene objects
    // from 26100.
    if (v == "ui-events")
    {
        std::vector<int64_t> scriptIDs;
        for (size_t i = 0; i < UiEventsRoom::ScriptClasses().size(); ++i)
            scriptIDs.push_back(26010 + int64_t(i));
        TouchRoom room{assets, level, *scripts, UiEventsRoom::ScriptClasses(), scriptIDs, 26100, {}};
        if (!room.MakeScripts("ui-events"))
            return 1;
        UiEventsRoom::Sink sink{[&](GameObject& go, Vector3f at) { room.Place(go, at); },
                                [&](GameObject& go, size_t i) { return room.AddScriptInstance(go, i); }, brokenPreset};
        std::string why;
        if (!UiEventsRoom::Build(sink, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the ui-events scene: %s (%s)\n", why.c_str(), room.error.c_str());
            return 1;
        }
    }

    // The cutscene kit: a play-on-start trigger plays the director's cutscene after 0.5 s (tracks:
    // the red cube's x 0 to 2 over its first second, the fade 0 to 0.5 from 1.5 to 2 s; cues: the blue
    // cube hidden at 1 s, the subtitles at 2 s for 1 s), its end kept (no rewind). The main camera
    // carries the overlay and flash effect, off.
    SmokeRoom::Content kitRoom;
    SmokeRoom::CutsceneKitRoom kit;
    if (v == "cutscene-kit")
    {
        if (!SmokeRoom::BuildCutsceneKitRoom(kitRoom, kit))
            return 1;
        // Shared assets and scene objects from 8000, scripts from 8100, placed objects from 8200.
        placeRoom(kitRoom, 8000);
        level.externals.push_back(shared.stream);
        TouchRoom room{assets,
                       level,
                       *scripts,
                       {&Game::Cutscene::s_Type, &Game::PlayOnStart::s_Type, &Game::SetPosition::s_Type,
                        &Game::SetObjectActiveState::s_Type, &Game::ScreenFade::s_Type, &Game::Subtitles::s_Type,
                        &Game::OverlayFlashEffect::s_Type, &Game::SpawnObject::s_Type, &Game::TriggerCutscene::s_Type},
                       {8100, 8101, 8102, 8103, 8104, 8105, 8106, 8107, 8108},
                       8200,
                       {}};
        if (!room.MakeScripts("cutscene kit"))
            return 1;
        auto* cameraObject = static_cast<GameObject*>(kitRoom.scene[0]);
        auto* red = static_cast<GameObject*>(kitRoom.scene[3]);
        auto* blue = static_cast<GameObject*>(kitRoom.scene[7]);
        GameObject& director = CreateGameObject("CutsceneKit.Director", {"Transform"});
        room.Place(director, Vector3f(0.0f, 0.0f, 0.0f));
        // The cues' receivers first: a reference is read back only to a component loaded before it.
        ScriptingObjectPtr added[7] = {};
        for (size_t i : {2u, 3u, 4u, 5u, 6u, 0u, 1u})
        {
            GameObject& on = i == 2 ? *red : i == 3 ? *blue : i == 6 ? *cameraObject : director;
            added[i] = room.AddScriptInstance(on, i);
        }
        if (std::find(std::begin(added), std::end(added), nullptr) != std::end(added))
        {
            std::fprintf(stderr, "tarvo-datagen: the cutscene kit's scripts cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        auto* cutscene = static_cast<Game::Cutscene*>(added[0]);
        static_cast<Game::PlayOnStart*>(added[1])->delay = 0.5f;
        auto* fade = static_cast<Game::ScreenFade*>(added[4]);
        fade->colour = TarvoEngine::Color{1.0f, 0.0f, 0.0f, 1.0f};
        auto* effect = static_cast<Game::OverlayFlashEffect*>(added[6]);
        effect->overlayMaterial = qv::AsObject<TarvoEngine::Material>(wrapped(kit.overlayMaterial));
        effect->flashMaterial = qv::AsObject<TarvoEngine::Material>(wrapped(kit.flashMaterial));
        // A linear track of a channel from `from` to `to` over [start, start + length].
        auto channel = [&](GameObject& target, const char* method, float start, float length, float from, float to)
        {
            qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
            track->target = qv::AsObject<TarvoEngine::GameObject>(wrapped(&target));
            track->memberName = System::String::FromUtf8(method);
            track->start = start;
            track->duration = length;
            const float slope = (to - from) / length;
            auto keys = qv::Array<TarvoEngine::Keyframe>::New(2);
            keys->Data()[0] = TarvoEngine::Keyframe{0.0f, from, slope, slope};
            keys->Data()[1] = TarvoEngine::Keyframe{length, to, slope, slope};
            track->curve = qv::New<TarvoEngine::AnimationCurve>(keys);
            return track;
        };
        cutscene->tracks = Game::CutsceneTrackArray::New(2);
        cutscene->tracks->Data()[0] = channel(*red, "SetPositionX", 0.0f, 1.0f, 0.0f, 2.0f);
        cutscene->tracks->Data()[1] = channel(director, "SetFadeValue", 1.5f, 0.5f, 0.0f, 0.5f);
        // A cue on a receiver; arguments as typed values.
        auto cue = [&](GameObject& owner, ScriptingObjectPtr receiver, const char* method, float time,
                       std::initializer_list<qv::Ref<Game::CutsceneValue>> arguments)
        {
            qv::Ref<Game::CutsceneCue> c = qv::New<Game::CutsceneCue>();
            c->owner = qv::AsObject<TarvoEngine::GameObject>(wrapped(&owner));
            c->receiver = qv::AsObject<TarvoEngine::Object>(receiver);
            c->methodName = System::String::FromUtf8(method);
            c->time = time;
            c->arguments = Game::CutsceneValueArray::New(int32_t(arguments.size()));
            int32_t i = 0;
            for (const qv::Ref<Game::CutsceneValue>& a : arguments)
                c->arguments->Data()[i++] = a;
            cutscene->AddCue(c);
        };
        qv::Ref<Game::CutsceneValue> hidden = qv::New<Game::CutsceneValue>();
        hidden->isBool = true;
        qv::Ref<Game::CutsceneValue> line = qv::New<Game::CutsceneValue>();
        line->isString = true;
        line->stringValue = System::String::FromUtf8("The lamp is lit");
        qv::Ref<Game::CutsceneValue> seconds = qv::New<Game::CutsceneValue>();
        seconds->isFloat = true;
        seconds->floatValue = 1.0f;
        cutscene->cues = Game::CutsceneCueArray::New(0);
        cue(*blue, added[3], "SetActive", 1.0f, {hidden});
        cue(director, added[5], "Show", 2.0f, {line, seconds});
        // The end of the run stays (a rewind would move the cube back and clear the fade).
        cutscene->rewindOnStop = false;
        if (brokenPreset)
        {
            cue(director, added[5], "NoSuchMethod", 0.5f, {});
            ScriptingObjectPtr spawner = room.AddScriptInstance(director, 7);
            ScriptingObjectPtr keyed = room.AddScriptInstance(director, 8);
            if (spawner == nullptr || keyed == nullptr)
            {
                std::fprintf(stderr, "tarvo-datagen: the broken kit's scripts cannot be added: %s\n",
                             room.error.c_str());
                return 1;
            }
            static_cast<Game::SpawnObject*>(spawner)->spawnOnStart = true;
            static_cast<Game::TriggerCutscene*>(keyed)->key = System::String::FromUtf8("nokey");
        }
    }

    // The cutscene extras on the kit's room: the red cube is the character's model, the blue cube the
    // box the camera rides on; a cutscene played on start moves the box and lends the camera through
    // the mount's cues. Shared assets and scene objects from 8500, scripts from 8600, placed objects
    // from 8700.
    SmokeRoom::Content extrasRoom;
    SmokeRoom::CutsceneKitRoom extrasKit;
    const bool extrasSave = v == "cutscene-extras-save";
    if (v == "cutscene-extras" || extrasSave)
    {
        if (!SmokeRoom::BuildCutsceneKitRoom(extrasRoom, extrasKit))
            return 1;
        const size_t sphereAt = extrasRoom.scene.size();
        if (!SmokeRoom::AddToonSphere(extrasRoom))
            return 1;
        placeRoom(extrasRoom, 8500);
        level.externals.push_back(shared.stream);
        TouchRoom room{assets,
                       level,
                       *scripts,
                       {&Game::Cutscene::s_Type, &Game::CutsceneCharacter::s_Type, &Game::CutsceneCameraMount::s_Type,
                        &Game::SetPosition::s_Type, &Game::CameraCullingMaskSaver::s_Type,
                        &Game::LightingRampTexture::s_Type, &Game::PanelReveal::s_Type, &Game::WidgetPanel::s_Type,
                        &Game::TextureWidget::s_Type, &Game::CutsceneExtrasCheck::s_Type},
                       {8600, 8601, 8602, 8603, 8604, 8605, 8606, 8607, 8608, 8609},
                       8700,
                       {}};
        if (extrasSave)
        {
            room.classes.push_back(&Game::SaveManager::s_Type);
            room.scriptIDs.push_back(8610);
        }
        if (!room.MakeScripts("cutscene extras"))
            return 1;
        auto* cameraObject = static_cast<GameObject*>(extrasRoom.scene[0]);
        auto* model = static_cast<GameObject*>(extrasRoom.scene[3]);
        auto* box = static_cast<GameObject*>(extrasRoom.scene[7]);
        auto placedComponent = [&](GameObject& go, const char* type) -> Component*
        {
            Component* c = AddComponentByName(go, type, &room.error);
            if (c != nullptr)
                level.objects.push_back({room.pathID++, c});
            return c;
        };
        // The floor: a static box whose top is y = -1, not drawn.
        GameObject& floor = CreateGameObject("Extras.Floor", {"Transform"});
        room.Place(floor, Vector3f(0.0f, -1.5f, 0.0f));
        auto* floorBox = static_cast<BoxCollider*>(placedComponent(floor, "BoxCollider"));
        // The character: body, capsule 2 high hovering 0.25 above the floor, the red cube (2 high, with
        // an Animation) as its model; the mark on the floor at x 3.
        GameObject& mark = CreateGameObject("Extras.Mark", {"Transform"});
        room.Place(mark, Vector3f(3.0f, -1.0f, kExtrasWalkZ));
        GameObject& figure = CreateGameObject("Extras.Character", {"Transform"});
        room.Place(figure, Vector3f(-3.0f, 0.25f, kExtrasWalkZ));
        Component* body = placedComponent(figure, "Rigidbody");
        auto* capsule = static_cast<CapsuleCollider*>(placedComponent(figure, "CapsuleCollider"));
        model->QueryTransform()->SetParent(figure.QueryTransform(), false);
        model->QueryTransform()->SetLocalPositionRotationAndScale(Vector3f(0, 0, 0), Quaternionf::identity(),
                                                                  Vector3f(1, 2, 1));
        Component* modelAnimation = placedComponent(*model, "Animation");
        // The box where the ride starts; the mount holds the camera where the kit placed it.
        box->QueryTransform()->SetLocalPosition(Vector3f(-2.0f, 0.25f, -4.0f));
        GameObject& mountObject = CreateGameObject("Extras.Mount", {"Transform"});
        room.Place(mountObject, Vector3f(0.0f, 0.0f, -kExtrasCameraDistance));
        cameraObject->QueryTransform()->SetParent(mountObject.QueryTransform(), true);
        GameObject& director = CreateGameObject("Extras.Director", {"Transform"});
        room.Place(director, Vector3f(0.0f, 0.0f, 0.0f));
        if (floorBox == nullptr || body == nullptr || capsule == nullptr || modelAnimation == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the cutscene extras' components cannot be added: %s\n",
                         room.error.c_str());
            return 1;
        }
        floorBox->SetSize(Vector3f(40.0f, 1.0f, 40.0f));
        capsule->SetHeight(2.0f);
        // The receivers before the cutscene that names them.
        ScriptingObjectPtr character = room.AddScriptInstance(figure, 1);
        ScriptingObjectPtr mount = room.AddScriptInstance(mountObject, 2);
        ScriptingObjectPtr mover = room.AddScriptInstance(*box, 3);
        ScriptingObjectPtr keeper = room.AddScriptInstance(*cameraObject, 4);
        ScriptingObjectPtr ramp = room.AddScriptInstance(director, 5);
        ScriptingObjectPtr cutsceneObject = room.AddScriptInstance(director, 0);
        if (character == nullptr || mount == nullptr || mover == nullptr || keeper == nullptr || ramp == nullptr ||
            cutsceneObject == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the cutscene extras' scripts cannot be added: %s\n",
                         room.error.c_str());
            return 1;
        }
        auto* walker = static_cast<Game::CutsceneCharacter*>(character);
        walker->initialTarget = qv::AsObject<TarvoEngine::Transform>(wrapped(mark.QueryTransform()));
        walker->walkSpeed = 4.0f;
        auto* cutscene = static_cast<Game::Cutscene*>(cutsceneObject);
        qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
        track->target = qv::AsObject<TarvoEngine::GameObject>(wrapped(box));
        track->memberName = System::String::FromUtf8("SetPositionX");
        track->start = kExtrasRideStart;
        track->duration = kExtrasRideLength;
        const float slope = 4.0f / kExtrasRideLength;
        auto keys = qv::Array<TarvoEngine::Keyframe>::New(2);
        keys->Data()[0] = TarvoEngine::Keyframe{0.0f, -2.0f, slope, slope};
        keys->Data()[1] = TarvoEngine::Keyframe{kExtrasRideLength, 2.0f, slope, slope};
        track->curve = qv::New<TarvoEngine::AnimationCurve>(keys);
        cutscene->tracks = Game::CutsceneTrackArray::New(1);
        cutscene->tracks->Data()[0] = track;
        cutscene->cues = Game::CutsceneCueArray::New(0);
        auto cue = [&](const char* method, float time, qv::Ref<Game::CutsceneValue> argument)
        {
            qv::Ref<Game::CutsceneCue> c = qv::New<Game::CutsceneCue>();
            c->owner = qv::AsObject<TarvoEngine::GameObject>(wrapped(&mountObject));
            c->receiver = qv::AsObject<TarvoEngine::Object>(mount);
            c->methodName = System::String::FromUtf8(method);
            c->time = time;
            c->arguments = Game::CutsceneValueArray::New(argument.IsNull() ? 0 : 1);
            if (!argument.IsNull())
                c->arguments->Data()[0] = argument;
            cutscene->AddCue(c);
        };
        qv::Ref<Game::CutsceneValue> rider = qv::New<Game::CutsceneValue>();
        rider->isObject = true;
        rider->objectValue = qv::AsObject<TarvoEngine::Object>(wrapped(box->QueryTransform()));
        cue("AttachCamera", kExtrasRideStart, rider);
        cue("DetachCamera", kExtrasRideEnd, nullptr);
        cutscene->playOnStart = true;
        cutscene->rewindOnStop = false;
        // The message panel: a UI camera (one unit a pixel) over a panel at (160, 120) whose white
        // content (200 x 100) the reveal opens from its top over 1 s after 0.5 s of real time.
        constexpr int kUiLayer = 5;
        cameraObject->QueryComponent<Camera>()->SetCullingMask(~(1u << kUiLayer));
        auto* white = Make<Texture2D>();
        if (white == nullptr || !white->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0))
        {
            std::fprintf(stderr, "tarvo-datagen: the cutscene extras' white texture cannot be made\n");
            return 1;
        }
        white->SetName("Extras.White");
        std::memset(white->GetCPUImage()->GetData(), 255, 4 * 4 * 4);
        assets.objects.push_back({8650, white});
        GameObject& uiCamera = CreateGameObject("Extras.UICamera", {"Transform", "Camera"});
        Camera* ui = uiCamera.QueryComponent<Camera>();
        ui->SetClearFlags(kCameraClearDepthOnly);
        ui->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
        ui->SetOrthographic(true);
        ui->SetOrthographicSize(120.0f);
        ui->SetCullingMask(1u << kUiLayer);
        ui->SetDepth(1.0f);
        room.Place(uiCamera, Vector3f(160.0f, 120.0f, -10.0f));
        level.objects.push_back({room.pathID++, ui});
        GameObject& message = CreateGameObject("Extras.Message", {"Transform"});
        message.SetLayer(kUiLayer);
        room.Place(message, Vector3f(kExtrasMessageAt[0], kExtrasMessageAt[1], 0.0f));
        GameObject& content = CreateGameObject("Extras.MessageContent", {"Transform"});
        content.SetLayer(kUiLayer);
        content.QueryTransform()->SetParent(message.QueryTransform(), Transform::kLocalPositionStays);
        content.QueryTransform()->SetLocalScale(Vector3f(kExtrasMessageSize[0], kExtrasMessageSize[1], 1.0f));
        room.Place(content, Vector3f(kExtrasMessageAt[0], kExtrasMessageAt[1], 0.0f));
        auto* messagePanel = static_cast<Game::WidgetPanel*>(room.AddScriptInstance(message, 7));
        auto* messageContent = static_cast<Game::TextureWidget*>(room.AddScriptInstance(content, 8));
        auto* reveal = static_cast<Game::PanelReveal*>(room.AddScriptInstance(message, 6));
        if (messagePanel == nullptr || messageContent == nullptr || reveal == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the cutscene extras' panel cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        messageContent->texture = qv::AsObject<TarvoEngine::Texture>(wrapped(white));
        messagePanel->SetClipRegion(TarvoEngine::Vector4{0.0f, 0.0f, kExtrasMessageSize[0] + 40.0f, 0.0f});
        reveal->content = qv::AsObject<Game::Widget>(static_cast<ScriptingObjectPtr>(messageContent));
        reveal->duration = kExtrasRevealDuration;
        reveal->delay = kExtrasRevealDelay;
        reveal->edge = 10.0f;
        // The check (after the reveal it names): the sphere samples the ramp once it is built; at
        // kExtrasPauseFrame the game pauses and the reveal opens the panel again.
        auto* rampCheck = static_cast<Game::CutsceneExtrasCheck*>(room.AddScriptInstance(director, 9));
        if (rampCheck == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the ramp check cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        rampCheck->ramp = qv::AsObject<Game::LightingRampTexture>(ramp);
        rampCheck->target = qv::AsObject<TarvoEngine::Renderer>(wrapped(extrasRoom.scene[sphereAt + 3]));
        rampCheck->reveal = qv::AsObject<Game::PanelReveal>(static_cast<ScriptingObjectPtr>(reveal));
        rampCheck->pauseFrame = kExtrasPauseFrame;
        if (brokenPreset)
        {
            GameObject& loose = CreateGameObject("Extras.NoCapsule", {"Transform"});
            room.Place(loose, Vector3f(0.0f, 10.0f, 20.0f));
            GameObject& looseModel = CreateGameObject("Extras.NoCapsuleModel", {"Transform"});
            room.Place(looseModel, Vector3f(0.0f, 10.0f, 20.0f));
            looseModel.QueryTransform()->SetParent(loose.QueryTransform(), true);
            Component* looseBody = placedComponent(loose, "Rigidbody");
            Component* looseAnimation = placedComponent(looseModel, "Animation");
            ScriptingObjectPtr looseCharacter = room.AddScriptInstance(loose, 1);
            ScriptingObjectPtr emptyRamp = room.AddScriptInstance(director, 5);
            ScriptingObjectPtr reveal = room.AddScriptInstance(director, 6);
            if (looseBody == nullptr || looseAnimation == nullptr || looseCharacter == nullptr ||
                emptyRamp == nullptr || reveal == nullptr)
            {
                std::fprintf(stderr, "tarvo-datagen: the broken extras cannot be added: %s\n", room.error.c_str());
                return 1;
            }
            static_cast<Game::LightingRampTexture*>(emptyRamp)->textureWidth = 0;
            static_cast<Game::PanelReveal*>(reveal)->duration = std::numeric_limits<float>::quiet_NaN();
        }
        // The save manager last, so every object before it keeps its path ID.
        if (extrasSave)
        {
            GameObject& saves = CreateGameObject("Extras.Saves", {"Transform"});
            room.Place(saves, Vector3f(0.0f, 0.0f, 0.0f));
            if (room.AddScriptInstance(saves, 10) == nullptr)
            {
                std::fprintf(stderr, "tarvo-datagen: the extras' save manager cannot be added: %s\n",
                             room.error.c_str());
                return 1;
            }
        }
    }

    // The impostors: the angle impostor's sphere (radius 2) at the origin, its one view at the
    // player camera's place; the cube orbits the origin (90 degrees a second), so a later frame shows
    // the first frame's picture only while the layer is out of the player camera's mask.
    SmokeRoom::Content impostorRoom;
    if (v == "impostors")
    {
        if (!SmokeRoom::BuildImpostorRoom(impostorRoom, 320, 240))
            return 1;
        // Shared assets and scene objects from 8500, scripts from 8600, placed objects from 8700.
        placeRoom(impostorRoom, 8500);
        level.externals.push_back(shared.stream);
        TouchRoom room{assets,       level, *scripts, {&Game::AngleImpostor::s_Type, &Game::Rotator::s_Type},
                       {8600, 8601}, 8700,  {}};
        if (!room.MakeScripts("impostor"))
            return 1;
        GameObject& holder = CreateGameObject("Impostors.Angle", {"Transform", "SphereCollider"});
        room.Place(holder, Vector3f(0.0f, 0.0f, 0.0f));
        auto* sphere = holder.QueryComponent<SphereCollider>();
        sphere->SetRadius(2.0f);
        level.objects.push_back({room.pathID++, sphere});
        // The cube orbits the origin on a spinning pivot.
        GameObject& pivot = CreateGameObject("Impostors.Pivot", {"Transform"});
        room.Place(pivot, Vector3f(0.0f, 0.0f, 0.0f));
        static_cast<GameObject*>(impostorRoom.scene[3])
            ->QueryTransform()
            ->SetParent(pivot.QueryTransform(), Transform::kLocalPositionStays);
        ScriptingObjectPtr impostorObject = room.AddScriptInstance(holder, 0);
        ScriptingObjectPtr spin = room.AddScriptInstance(pivot, 1);
        if (impostorObject == nullptr || spin == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the impostor's scripts cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        static_cast<Game::Rotator*>(spin)->axis = TarvoEngine::Vector3{0.0f, 0.0f, 90.0f};
        auto* impostor = static_cast<Game::AngleImpostor*>(impostorObject);
        impostor->layer = TarvoEngine::LayerMask::FromInt(1 << SmokeRoom::kImpostorLayer);
        impostor->playerCamera = qv::AsObject<TarvoEngine::Camera>(wrapped(impostorRoom.scene[2]));
        qv::Ref<Game::ImpostorView> view = qv::New<Game::ImpostorView>();
        view->marker = qv::AsObject<TarvoEngine::Transform>(wrapped(impostorRoom.scene[8]));
        view->snapshotCamera = qv::AsObject<TarvoEngine::Camera>(wrapped(impostorRoom.scene[9]));
        view->impostorRenderer = qv::AsObject<TarvoEngine::Renderer>(wrapped(impostorRoom.scene[13]));
        impostor->views = Game::ImpostorViewArray::New(brokenPreset ? 2 : 1);
        impostor->views->Data()[0] = view;
        if (brokenPreset)
        {
            GameObject& aside = CreateGameObject("Impostors.View1", {"Transform"});
            room.Place(aside, Vector3f(6.0f, 0.0f, 0.0f));
            qv::Ref<Game::ImpostorView> cameraless = qv::New<Game::ImpostorView>();
            cameraless->marker = qv::AsObject<TarvoEngine::Transform>(wrapped(aside.QueryTransform()));
            cameraless->impostorRenderer = view->impostorRenderer;
            impostor->views->Data()[1] = cameraless;
            impostor->fadeTime = std::nanf("");
        }
    }

    // The preference and random check: its room (shared assets and scene objects from 27000), the
    // master object and the graph's component (scripts 27100 and 27101).
    SmokeRoom::Content nodeCheckRoom;
    if (v == "node-prefs-random")
    {
        if (!SmokeRoom::BuildNodeCheckRoom(nodeCheckRoom, "PrefsRandom.MainCamera", kPreferenceRandomCheckCubeObject))
            return 1;
        placeRoom(nodeCheckRoom, 27000);
        level.externals.push_back(shared.stream);
        if (!addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 27100, 27200) ||
            !addScriptObject(kPreferenceRandomCheckCheckObject, &Game::PreferenceRandomCheckComponent::s_Type, 27101,
                             27203))
            return 1;
    }

    // The value nodes check: its room (shared assets and scene objects from 27300), the master
    // object and the graph's component (scripts 27400 and 27401), the ball's height check (27402).
    SmokeRoom::Content valueNodesRoom;
    if (v == "value-nodes")
    {
        size_t ballIndex = 0;
        if (!SmokeRoom::BuildValueNodesRoom(valueNodesRoom, "ValueNodes.MainCamera", "ValueNodes.Floor",
                                            kValueNodesCheckBallObject, ballIndex))
            return 1;
        auto& ballObject = *static_cast<GameObject*>(valueNodesRoom.scene[ballIndex]);
        GameScript* heightScript = CreateGameScriptForClass(&Game::BallHeightCheck::s_Type);
        Component* height = heightScript == nullptr
                                ? nullptr
                                : AddComponent(ballObject, TypeOf<GameBehaviour>(),
                                               const_cast<qv::TypeInfo*>(&Game::BallHeightCheck::s_Type), &error);
        if (height == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the ball's height check cannot be made: %s\n", error.c_str());
            return 1;
        }
        const int64_t heightID = placeRoom(valueNodesRoom, 27300);
        level.objects.push_back({heightID, height});
        scripts->GetScripts().push_back(heightScript->GetInstanceID());
        assets.objects.push_back({27402, heightScript});
        level.scripts.push_back({heightID, 1, 27402});
        level.externals.push_back(shared.stream);
        if (!addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 27400, 27500) ||
            !addScriptObject(kValueNodesCheckCheckObject, &Game::ValueNodesCheckComponent::s_Type, 27401, 27503))
            return 1;
    }

    // The move and ray check: its room (shared assets and scene objects from 27600), the master
    // object and the graph's component (scripts 27700 and 27701).
    SmokeRoom::Content moveRayRoom;
    if (v == "node-move-ray")
    {
        if (!SmokeRoom::BuildMoveRayRoom(moveRayRoom, kMoveRayCheckCameraObject, "MoveRay.BoxA", "MoveRay.BoxB",
                                         kMoveRayCheckCubeObject))
            return 1;
        placeRoom(moveRayRoom, 27600);
        level.externals.push_back(shared.stream);
        if (!addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 27700, 27800) ||
            !addScriptObject(kMoveRayCheckCheckObject, &Game::MoveRayCheckComponent::s_Type, 27701, 27803))
            return 1;
    }

    // The list and web check: its room (shared assets and scene objects from 27900), the master
    // object and the graph's component (scripts 28000 and 28001); its second scene below.
    SmokeRoom::Content listWebRoom;
    if (v == "node-lists-web")
    {
        if (!SmokeRoom::BuildNodeCheckRoom(listWebRoom, "ListWeb.MainCamera", "ListWeb.Cube"))
            return 1;
        placeRoom(listWebRoom, 27900);
        level.externals.push_back(shared.stream);
        if (!addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 28000, 28100) ||
            !addScriptObject(kListWebCheckCheckObject, &Game::ListWebCheckComponent::s_Type, 28001, 28103))
            return 1;
    }

    // The utility check: its room (shared assets and scene objects from 28200), the master object and
    // the graph's component (scripts 28300 and 28301).
    SmokeRoom::Content utilityRoom;
    std::vector<uint8_t> utilityLineShaderBytes;
    if (v == "node-utility")
    {
        if (!SmokeRoom::BuildUtilityRoom(utilityRoom, kUtilityCheckCameraObject, kUtilityCheckQuadObject,
                                         kUtilityCheckBoxObject))
            return 1;
        // The line's shader, found by name, in the main assets beside the scripts (28302).
        auto* line = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (line == nullptr ||
            !WriteGlslShaderForTools(SmokeRoom::VertexColourShader(Game::kLineRendererShader), utilityLineShaderBytes))
        {
            std::fprintf(stderr, "tarvo-datagen: the shader '%s' cannot be made\n", Game::kLineRendererShader);
            return 1;
        }
        line->SetName(Game::kLineRendererShader);
        mapper->AddShader(line->GetInstanceID(), Game::kLineRendererShader);
        assets.objects.push_back({28302, line});
        assets.raw[28302] = &utilityLineShaderBytes;
        placeRoom(utilityRoom, 28200);
        level.externals.push_back(shared.stream);
        if (!addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 28300, 28400) ||
            !addScriptObject(kUtilityCheckCheckObject, &Game::UtilityCheckComponent::s_Type, 28301, 28403))
            return 1;
    }

    // The quit check: the node check room (shared assets and scene objects from 28500), the master
    // object and the graph's component (scripts 28600 and 28601).
    SmokeRoom::Content quitRoom;
    if (v == "node-quit")
    {
        if (!SmokeRoom::BuildNodeCheckRoom(quitRoom, "Quit.MainCamera", "Quit.Cube"))
            return 1;
        placeRoom(quitRoom, 28500);
        level.externals.push_back(shared.stream);
        if (!addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 28600, 28700) ||
            !addScriptObject(kQuitCheckCheckObject, &Game::QuitCheckComponent::s_Type, 28601, 28703))
            return 1;
    }

    // The query check: the node check room and its objects (shared assets and scene objects from
    // 28800), the turning cube's clip (shared 28890, level objects from 28890), the master object
    // and the graph's component (scripts 28900 and 28901).
    SmokeRoom::Content queryRoom;
    if (v == "node-queries")
    {
        if (!SmokeRoom::BuildNodeCheckRoom(queryRoom, "Query.MainCamera", "Query.Cube"))
            return 1;
        GameObject& parent = CreateGameObject(kQueryCheckParentObject, {"Transform"});
        parent.QueryTransform()->SetLocalPosition(Vector3f(-5.0f, 0.0f, 0.0f));
        queryRoom.scene.insert(queryRoom.scene.end(), {&parent, parent.QueryTransform()});
        for (const char* name : {kQueryCheckTargetObject, kQueryCheckChildAObject, kQueryCheckChildBObject})
        {
            GameObject& child = CreateGameObject(name, {"Transform"});
            child.QueryTransform()->SetParent(parent.QueryTransform(), Transform::kLocalPositionStays);
            queryRoom.scene.insert(queryRoom.scene.end(), {&child, child.QueryTransform()});
        }
        GameObject& lightObject = CreateGameObject(kQueryCheckLightObject, {"Transform", "Light"});
        Light* light = lightObject.QueryComponent<Light>();
        GameObject& bodyObject = CreateGameObject(kQueryCheckBodyObject, {"Transform", "BoxCollider", "Rigidbody"});
        if (light == nullptr || bodyObject.QueryComponent<Rigidbody>() == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the query check's light or body cannot be made\n");
            return 1;
        }
        light->SetIntensity(kQueryCheckLightIntensity);
        // Clear of the cube and with nothing under it: it falls freely for the whole run.
        bodyObject.QueryTransform()->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        queryRoom.scene.insert(queryRoom.scene.end(), {&lightObject, lightObject.QueryTransform(), light});
        queryRoom.scene.insert(queryRoom.scene.end(),
                               {&bodyObject, bodyObject.QueryTransform(), bodyObject.QueryComponent<BoxCollider>(),
                                bodyObject.QueryComponent<Rigidbody>()});
        placeRoom(queryRoom, 28800);
        if (AddTurningCube(kQueryCheckClipObject, shared, level, 28890, 28890, kQueryCheckClip) == nullptr ||
            !addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 28900, 29000) ||
            !addScriptObject(kQueryCheckCheckObject, &Game::QueryCheckComponent::s_Type, 28901, 29003))
            return 1;
    }

    SmokeRoom::Content gameRoom;
    if (v == "game-room")
    {
        if (!SmokeRoom::BuildGameRoom(gameRoom))
            return 1;
        // Shared assets from 5000 (the shader first), scene objects from 5000, scripts from 5100.
        placeRoom(gameRoom, 5000);
        level.externals.push_back(shared.stream);
        for (const auto& service : {std::pair<const char*, const qv::TypeInfo*>{kRuntimeMasterObjectName,
                                                                                &Game::GraphMasterComponent::s_Type},
                                    {kGameRoomCheckCheckObject, &Game::GameRoomCheckComponent::s_Type}})
            if (!addScriptObject(service.first, service.second, service.first == kRuntimeMasterObjectName ? 5100 : 5101,
                                 service.first == kRuntimeMasterObjectName ? 5200 : 5203))
                return 1;
        TouchRoom room{assets,
                       level,
                       *scripts,
                       {&Game::TouchReceiver::s_Type, &Game::CameraController::s_Type, &Game::Face::s_Type,
                        &Game::CameraLimitsPitch::s_Type, &Game::CameraLimitsFixed::s_Type,
                        &Game::PuzzleItemButton::s_Type, &Game::HUD::s_Type, &Game::InventoryManager::s_Type,
                        &Game::LevelEndPanel::s_Type, &Game::GameController::s_Type, &Game::FaceView::s_Type,
                        &Game::WidgetPanel::s_Type, &Game::PanelGroupAlpha::s_Type},
                       {5110, 5111, 5112, 5113, 5114, 5115, 5116, 5117, 5118, 5119, 5120, 5121, 5122},
                       5300,
                       {}};
        if (!room.MakeScripts("game room"))
            return 1;
        auto* cameraObject = static_cast<GameObject*>(gameRoom.scene[0]);
        auto* faceA = static_cast<GameObject*>(gameRoom.scene[3]);
        auto* faceB = static_cast<GameObject*>(gameRoom.scene[8]);
        auto* button = static_cast<GameObject*>(gameRoom.scene[13]);
        auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
        // The first face's view orbits a pivot behind its cube, so a drag moves the cube on screen;
        // the second face's view holds 5 units before its cube.
        GameObject& pivot = CreateGameObject("GameRoom.PivotA", {"Transform"});
        room.Place(pivot, Vector3f(0.0f, 0.0f, 10.0f));
        GameObject* views[2] = {};
        const Vector3f viewAt[2] = {Vector3f(0.0f, 0.0f, -SmokeRoom::kGameRoomCameraDistance),
                                    SmokeRoom::kGameRoomSecondFaceAt + Vector3f(0.0f, 0.0f, -5.0f)};
        for (int i = 0; i < 2; ++i)
        {
            GameObject& view =
                CreateGameObject(i == 0 ? "GameRoom.FaceA.View" : "GameRoom.FaceB.View", {"Transform", "Camera"});
            view.QueryTransform()->SetParent((i == 0 ? faceA : faceB)->QueryTransform(),
                                             Transform::kLocalPositionStays);
            room.Place(view, viewAt[i]);
            Camera* viewCamera = view.QueryComponent<Camera>();
            viewCamera->SetEnabled(false);
            level.objects.push_back({room.pathID++, viewCamera});
            views[i] = &view;
        }
        ScriptingObjectPtr added[] = {
            room.AddScriptInstance(*cameraObject, 0), room.AddScriptInstance(*cameraObject, 1),
            room.AddScriptInstance(*button, 0),       room.AddScriptInstance(*button, 5),
            room.AddScriptInstance(*views[0], 3),     room.AddScriptInstance(*views[1], 4),
            room.AddScriptInstance(*faceA, 2),        room.AddScriptInstance(*faceB, 2)};
        // Each view object is its face's view, whose camera is the face's camera target.
        const ScriptingObjectPtr faceViews[] = {room.AddScriptInstance(*views[0], 10),
                                                room.AddScriptInstance(*views[1], 10)};
        if (std::find(std::begin(added), std::end(added), nullptr) != std::end(added) ||
            std::find(std::begin(faceViews), std::end(faceViews), nullptr) != std::end(faceViews))
        {
            std::fprintf(stderr, "tarvo-datagen: the game room scripts cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        GameObject& hud = CreateGameObject("GameRoom.HUD", {"Transform"});
        room.Place(hud, Vector3f(0.0f, 0.0f, 0.0f));
        GameObject& controls = CreateGameObject("Game Controller", {"Transform"});
        room.Place(controls, Vector3f(0.0f, 0.0f, 0.0f));
        // The level-end panel hides its own object at Awake: an object of its own (the list's
        // LevelEndPanel, PanelGroupAlpha and WidgetPanel).
        Game::LevelEndPanel* endPanel = room.LevelEndPanel("GameRoom.LevelEndPanel", {8, 12, 11}, 0);
        ScriptingObjectPtr services[] = {room.AddScriptInstance(hud, 6), room.AddScriptInstance(controls, 7),
                                         room.AddScriptInstance(controls, 0), endPanel,
                                         room.AddScriptInstance(controls, 9)};
        if (std::find(std::begin(services), std::end(services), nullptr) != std::end(services))
        {
            std::fprintf(stderr, "tarvo-datagen: the game room services cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        // Moves that settle within a second and a half.
        auto* rig = static_cast<Game::CameraController*>(added[1]);
        rig->moveRate = 8.0f;
        rig->startRate = 8.0f;
        auto* push = static_cast<Game::PuzzleItemButton*>(added[3]);
        push->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        push->pressDistance = 0.1f;
        push->SetState(2);
        static_cast<Game::CameraLimitsPitch*>(added[4])->pivot =
            qv::AsObject<TarvoEngine::Transform>(wrap(pivot.QueryTransform()));
        auto* first = static_cast<Game::Face*>(added[6]);
        auto* second = static_cast<Game::Face*>(added[7]);
        first->Locked = false;
        first->Items->Add(qv::AsObject<TarvoEngine::Transform>(wrap(button->QueryTransform())));
        second->Locked = false;
        // Each face makes the other tappable while it is current.
        first->AdjacentFaces->Add(qv::AsObject<TarvoEngine::Transform>(wrap(faceB->QueryTransform())));
        second->AdjacentFaces->Add(qv::AsObject<TarvoEngine::Transform>(wrap(faceA->QueryTransform())));
        auto* controller = static_cast<Game::GameController*>(services[4]);
        controller->mainCamera = qv::AsObject<TarvoEngine::Transform>(wrap(cameraObject->QueryTransform()));
        controller->startFace = first;
        controller->faceLayerMask = 1;
        controller->examineLayerMask = 1;
        controller->levelName = System::String::FromUtf8("GameRoom");
        controller->levelEndPanel = endPanel;
    }

    // The game room's fading indicator beside the button, on its own shader, with its check on the
    // same object (on at frame 20, off at frame 80).
    SmokeRoom::Content gameRoomIndicator;
    if (v == "game-room")
    {
        if (!SmokeRoom::BuildGameRoomIndicator(gameRoomIndicator, kRuntimeIndicatorFadeProperty))
            return 1;
        // Shared assets from 5060 (the shader first), scene objects from 5060, scripts 5130 and 5131.
        placeRoom(gameRoomIndicator, 5060);
        TouchRoom checks{assets,       level, *scripts, {&Game::FadingIndicator::s_Type, &Game::IndicatorCheck::s_Type},
                         {5130, 5131}, 5360,  {}};
        if (!checks.MakeScripts("game room indicator"))
            return 1;
        auto* indicatorObject = static_cast<GameObject*>(gameRoomIndicator.scene[0]);
        ScriptingObjectPtr indicator = checks.AddScriptInstance(*indicatorObject, 0);
        ScriptingObjectPtr check = checks.AddScriptInstance(*indicatorObject, 1);
        if (indicator == nullptr || check == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the game room indicator cannot be added: %s\n", checks.error.c_str());
            return 1;
        }
        static_cast<Game::IndicatorCheck*>(check)->indicator = static_cast<Game::FadingIndicator*>(indicator);
        // Adding the script ran its Awake here: the renderer's slot holds a copy of its own that is
        // no asset, and the renderer is off. The scene keeps the material and an enabled renderer;
        // the player's Awake switches it off again.
        auto* renderer = static_cast<MeshRenderer*>(gameRoomIndicator.scene[3]);
        renderer->SetMaterial(0, gameRoomIndicator.assets[1]->GetInstanceID());
        renderer->SetEnabled(true);
    }

    // The tutorial room (tools/datagen/content/TutorialRoom.cpp) with the services its graph needs:
    // scripts from 20000, the clips in the shared file from 20000, scene objects from 20000.
    int64_t tutorialLoaderScript = -1;
    TutorialRoom::Built gameTutorial;
    SmokeRoom::Content indicatorAssets; // its shader bytes are written with the shared file
    SmokeRoom::Content tutorialSeen;    // likewise
    SmokeRoom::Content tutorialSurface; // likewise
    std::vector<uint8_t> tutorialDepthBlurBytes;
    if (v == "tutorial" || v == "tutorial-resume" || v == "tutorial-renamed-object" || game)
    {
        level.externals.push_back(shared.stream);
        if (!addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 20000, 20000))
            return 1;
        std::vector<const qv::TypeInfo*> classes = TutorialRoom::ScriptClasses();
        const size_t services = classes.size();
        for (const qv::TypeInfo* t :
             {&Game::TouchReceiver::s_Type, &Game::HUD::s_Type, &Game::LevelEndPanel::s_Type,
              &Game::GameController::s_Type, &Game::tutorialComponent::s_Type, &Game::LevelLoader::s_Type,
              &Game::ControlManagerIOS::s_Type, &Game::DepthBlurEffect::s_Type, &Game::PanelGroupAlpha::s_Type})
            classes.push_back(t);
        // The game's level-end screen: its screen and its buttons' messages (its root's group the
        // services' group).
        const size_t endScreenScripts = classes.size();
        if (game)
            for (const qv::TypeInfo* t : {&Game::LevelEndScreen::s_Type, &Game::ButtonMessage::s_Type})
                classes.push_back(t);
        std::vector<int64_t> scriptIDs;
        for (size_t i = 0; i < classes.size(); ++i)
            scriptIDs.push_back(20010 + int64_t(i));
        tutorialLoaderScript = scriptIDs[services + 5];
        TouchRoom room{assets, level, *scripts, classes, scriptIDs, 20100, {}};
        if (!room.MakeScripts("tutorial"))
            return 1;
        int64_t clipID = 20000;
        // A script whose Awake adds a component of its own (a camera controller's GUI layer): that
        // component joins the level too, or the loaded object would hold a dangling entry.
        std::set<Object*> inLevel;
        auto addTutorialScript = [&](GameObject& go, size_t i)
        {
            ScriptingObjectPtr instance = room.AddScriptInstance(go, i);
            for (const auto& entry : level.objects)
                inLevel.insert(entry.second);
            for (size_t c = 0; instance != nullptr && c < go.GetComponentCount(); ++c)
                if (Object* component = &go.GetComponentAtIndex(c); inLevel.insert(component).second)
                    level.objects.push_back({room.pathID++, component});
            return instance;
        };
        TutorialRoom::Sink sink{[&](GameObject& go, Vector3f at) { room.Place(go, at); },
                                [&](Object* c) {
                                    level.objects.push_back({room.pathID++, c});
                                },
                                [&](Object* a) {
                                    shared.objects.push_back({clipID++, a});
                                },
                                [&](GameObject& go, size_t i) { return addTutorialScript(go, i); }};
        // The fading indicators' material with its shader, in the shared file from 20500.
        if (!SmokeRoom::BuildGameRoomIndicator(indicatorAssets, kRuntimeIndicatorFadeProperty))
            return 1;
        shared.raw[20500] = &indicatorAssets.shaderBytes[0];
        shared.objects.push_back({20500, indicatorAssets.shaders[0]});
        for (size_t i = 0; i < indicatorAssets.assets.size(); ++i)
            shared.objects.push_back({20501 + int64_t(i), indicatorAssets.assets[i]});
        sink.indicatorMaterial = indicatorAssets.assets[1];
        sink.touchReceiverScript = services + 0;
        // What the player sees: the game room's cube and lit shader with three colours, and the
        // backdrop's material, in the shared file from 20600 (the shader's bytes at 20600).
        if (!SmokeRoom::BuildGameRoom(tutorialSeen, true))
            return 1;
        shared.raw[20600] = &tutorialSeen.shaderBytes[0];
        shared.objects.push_back({20600, tutorialSeen.shaders[0]});
        shared.objects.push_back({20601, tutorialSeen.assets[0]});
        auto* firstColour = static_cast<Material*>(tutorialSeen.assets[1]);
        Material* colours[4] = {};
        const ColorRGBAf tints[4] = {ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f),
                                     ColorRGBAf() /* the backdrop's, below */, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)};
        // The backdrop (colour 3) is the rooms' lit surface, tiled: its shader's bytes at 20607, the
        // tiles' texture at 20608.
        const float backdropRgb[3] = {TutorialRoom::kBackdropAlbedo, TutorialRoom::kBackdropAlbedo,
                                      TutorialRoom::kBackdropAlbedo};
        colours[2] = SmokeRoom::AddSurfaceMaterial(tutorialSurface, "Tutorial Colour 3", backdropRgb,
                                                   SmokeRoom::SurfacePattern::kTiles, TutorialRoom::kBackdropTile);
        if (colours[2] == nullptr)
            return 1;
        for (int i = 0; i < 4; ++i)
        {
            if (i == 2)
            {
                shared.objects.push_back({20604, colours[2]});
                continue;
            }
            colours[i] = Make<Material>();
            if (colours[i] == nullptr)
                return 1;
            colours[i]->SetName(("Tutorial Colour " + std::to_string(i + 1)).c_str());
            colours[i]->SetShader(firstColour->GetShader());
            colours[i]->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = tints[i];
            shared.objects.push_back({20602 + int64_t(i), colours[i]});
        }
        shared.raw[20607] = &tutorialSurface.shaderBytes[0];
        shared.objects.push_back({20607, tutorialSurface.shaders[0]});
        shared.objects.push_back({20608, tutorialSurface.assets[0]});
        sink.cubeMesh = tutorialSeen.assets[0];
        sink.faceMaterial = colours[0];
        sink.markerMaterial = colours[1];
        sink.backdropMaterial = colours[2];
        sink.hiddenMaterial = colours[3];
        TutorialRoom::Built built;
        std::string why;
        if (!TutorialRoom::Build(sink, built, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the tutorial room: %s (%s)\n", why.c_str(), room.error.c_str());
            return 1;
        }
        GameObject& cameraObject = room.AddMainCamera("Main Camera", Vector3f(0.0f, 0.0f, -10.0f));
        // The clear colour the replay's frames are told from (the backdrop covers it at every face).
        cameraObject.QueryComponent<Camera>()->SetBackgroundColor(ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f));
        GameObject& host = CreateGameObject("Tutorial Graph", {"Transform"});
        room.Place(host, Vector3f(0.0f, 0.0f, 0.0f));
        // The camera controller is one of the room's classes (its items' examine cameras use it).
        const size_t cameraController = 15;
        // The controller's touch interface before the controller: its Awake would otherwise add one
        // of a class the room holds no script for, saved as a behaviour whose script is missing.
        if (addTutorialScript(*built.controller, services + 6) == nullptr)
            return 1;
        ScriptingObjectPtr added[] = {
            addTutorialScript(cameraObject, services + 0),      addTutorialScript(cameraObject, cameraController),
            addTutorialScript(*built.hud, services + 1),        addTutorialScript(*built.controller, services + 0),
            addTutorialScript(*built.controller, services + 3), addTutorialScript(host, services + 4)};
        if (std::find(std::begin(added), std::end(added), nullptr) != std::end(added))
        {
            std::fprintf(stderr, "tarvo-datagen: the tutorial services cannot be added: %s\n", room.error.c_str());
            return 1;
        }
        if (addTutorialScript(host, TutorialRoom::kGraphStateSaverScript) == nullptr)
            return 1;
        // The main camera's depth blur, which the eyepiece forbids while worn, on its shader in the shared
        // file at 20606. It starts where every view's limits keep it: focused on the face 5 units ahead
        // and blurring in full 1 unit behind it (the backdrop, an even grey, and nearer cubes' rims).
        Shader* depthBlurShader = Make<Shader>();
        if (depthBlurShader == nullptr ||
            !ImageEffectShaders::Write(ImageEffectShaders::kDepthBlur, tutorialDepthBlurBytes))
            return 1;
        depthBlurShader->SetName(ImageEffectShaders::Name(ImageEffectShaders::kDepthBlur));
        shared.raw[20606] = &tutorialDepthBlurBytes;
        shared.objects.push_back({20606, depthBlurShader});
        auto* depthBlur = static_cast<Game::DepthBlurEffect*>(addTutorialScript(cameraObject, services + 7));
        if (depthBlur == nullptr)
            return 1;
        depthBlur->shader = qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(depthBlurShader));
        depthBlur->valueA = depthBlur->valueATarget = TutorialRoom::kViewDistance;
        depthBlur->valueB = depthBlur->valueBTarget = 1.0f;
        auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
        // The HUD's layer, which the UI camera below draws.
        constexpr int kTutorialUiLayer = 5;
        auto* endPanel = BuildLevelEndPanel([&](const std::string& name) -> GameObject& { return room.Plain(name); },
                                            addTutorialScript, "Tutorial Level End Panel",
                                            {services + 2, services + 8, TutorialRoom::kPanelScript}, kTutorialUiLayer);
        if (endPanel == nullptr)
            return 1;
        // The HUD's inventory strip (the graph shows and hides it).
        GameObject& viewerObject = CreateGameObject("Tutorial Inventory Viewer", {"Transform"});
        room.Place(viewerObject, Vector3f(0.0f, 0.0f, 0.0f));
        auto* viewer =
            static_cast<Game::InventoryViewer*>(addTutorialScript(viewerObject, TutorialRoom::kViewerScript));
        if (viewer == nullptr)
            return 1;
        static_cast<Game::HUD*>(added[2])->Viewer = viewer;
        // The text line and the HUD's text box title it writes into, drawn in white blocks (every
        // printable character one 5 x 8 block, twice the font's size) by a UI camera one unit a pixel
        // on its own layer, far above the room so that no face's view sees it.
        const Vector3f uiOrigin(0.0f, 1000.0f, 0.0f);
        cameraObject.QueryComponent<Camera>()->SetCullingMask(~(1u << kTutorialUiLayer));
        GameObject& uiCameraObject = CreateGameObject("Tutorial UI Camera", {"Transform", "Camera"});
        Camera* uiCamera = uiCameraObject.QueryComponent<Camera>();
        uiCamera->SetClearFlags(kCameraClearDepthOnly);
        uiCamera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
        uiCamera->SetOrthographic(true);
        uiCamera->SetOrthographicSize(180.0f);
        uiCamera->SetCullingMask(1u << kTutorialUiLayer);
        uiCamera->SetDepth(1.0f);
        room.Place(uiCameraObject, uiOrigin + Vector3f(320.0f, 180.0f, -10.0f));
        level.objects.push_back({room.pathID++, uiCamera});
        Game::WidgetFont* font =
            AddTextFont(room, *mapper, "Tutorial", 20091, TutorialRoom::kAtlasScript, TutorialRoom::kFontScript);
        if (font == nullptr)
            return 1;
        GameObject& panelObject = CreateGameObject("Tutorial UI Panel", {"Transform"});
        panelObject.SetLayer(kTutorialUiLayer);
        room.Place(panelObject, uiOrigin);
        if (addTutorialScript(panelObject, TutorialRoom::kPanelScript) == nullptr)
            return 1;
        GameObject& textObject = CreateGameObject("Tutorial Text Line", {"Transform"});
        room.Place(textObject, Vector3f(0.0f, 0.0f, 0.0f));
        GameObject& boxObject = CreateGameObject("Tutorial Text Box", {"Transform"});
        boxObject.SetLayer(kTutorialUiLayer);
        boxObject.QueryTransform()->SetParent(panelObject.QueryTransform(), Transform::kLocalPositionStays);
        room.Place(boxObject, uiOrigin);
        // A line of the text box in white blocks, `y` pixels from the bottom; null when its label
        // cannot be added.
        auto boxLine = [&](const char* name, float y, GameObject*& line)
        {
            line = &CreateGameObject(name, {"Transform"});
            line->SetLayer(kTutorialUiLayer);
            line->QueryTransform()->SetParent(boxObject.QueryTransform(), Transform::kLocalPositionStays);
            line->QueryTransform()->SetLocalScale(Vector3f(20.0f, 20.0f, 1.0f));
            room.Place(*line, uiOrigin + Vector3f(320.0f, y, 0.0f));
            auto* label = static_cast<Game::LabelWidget*>(addTutorialScript(*line, TutorialRoom::kTextTitleScript));
            if (label != nullptr)
            {
                label->font = font;
                label->SetColor(TarvoEngine::Color{1, 1, 1, 1});
            }
            return label;
        };
        GameObject* titleObject = nullptr;
        auto* title = boxLine("Tutorial Text Box Title", 60.0f, titleObject);
        if (addTutorialScript(textObject, TutorialRoom::kTextLineScript) == nullptr || title == nullptr)
            return 1;
        static_cast<Game::HUD*>(added[2])->TextBoxTitle = title;
        static_cast<Game::HUD*>(added[2])->TextBox = qv::AsObject<TarvoEngine::GameObject>(wrap(&boxObject));
        // The box's detail line below the title (a hint's counter), shown only with a detail.
        GameObject* detailObject = nullptr;
        auto* detail = boxLine("Tutorial Text Box Detail", 30.0f, detailObject);
        if (detail == nullptr)
            return 1;
        static_cast<Game::HUD*>(added[2])->TextBoxDetail = detail;
        static_cast<Game::HUD*>(added[2])->TextBoxDetailRoot =
            qv::AsObject<TarvoEngine::GameObject>(wrap(detailObject));
        static_cast<Game::HUD*>(added[2])->TextBoxDetailKey = System::String::FromUtf8("HINT");
        // The message box: the box (switched off until a message shows) holds its label, in the same
        // blocks, and the continue prompt; a touch closes it.
        GameObject& messageRoot = CreateGameObject("Tutorial Message Box", {"Transform"});
        room.Place(messageRoot, uiOrigin);
        GameObject& messageBox = CreateGameObject("Tutorial Message Box Box", {"Transform", "Animation"});
        messageBox.SetLayer(kTutorialUiLayer);
        messageBox.QueryTransform()->SetParent(panelObject.QueryTransform(), Transform::kLocalPositionStays);
        room.Place(messageBox, uiOrigin);
        level.objects.push_back({room.pathID++, messageBox.QueryComponent<Animation>()});
        GameObject& messageLabel = CreateGameObject("Tutorial Message Box Label", {"Transform"});
        messageLabel.SetLayer(kTutorialUiLayer);
        messageLabel.QueryTransform()->SetParent(messageBox.QueryTransform(), Transform::kLocalPositionStays);
        messageLabel.QueryTransform()->SetLocalScale(Vector3f(20.0f, 20.0f, 1.0f));
        room.Place(messageLabel, uiOrigin + Vector3f(320.0f, 300.0f, 0.0f));
        GameObject& messagePrompt = CreateGameObject("Tutorial Message Box Prompt", {"Transform"});
        messagePrompt.QueryTransform()->SetParent(messageBox.QueryTransform(), Transform::kLocalPositionStays);
        room.Place(messagePrompt, uiOrigin);
        auto* messageText =
            static_cast<Game::LabelWidget*>(addTutorialScript(messageLabel, TutorialRoom::kTextTitleScript));
        auto* message = static_cast<Game::MessageBox*>(addTutorialScript(messageRoot, TutorialRoom::kMessageBoxScript));
        if (messageText == nullptr || message == nullptr)
            return 1;
        messageText->font = font;
        messageText->SetColor(TarvoEngine::Color{1, 1, 1, 1});
        message->box = qv::AsObject<TarvoEngine::Animation>(wrap(messageBox.QueryComponent<Animation>()));
        message->label = messageText;
        message->continuePrompt = qv::AsObject<TarvoEngine::Transform>(wrap(messagePrompt.QueryTransform()));
        static_cast<Game::HUD*>(added[2])->MessageBox = message;
        // The item prompt: the found item's name in the same blocks, above the message box's label;
        // it wakes switched off and a touch closes it.
        GameObject& promptRoot = CreateGameObject("Tutorial Item Prompt", {"Transform"});
        promptRoot.SetLayer(kTutorialUiLayer);
        promptRoot.QueryTransform()->SetParent(panelObject.QueryTransform(), Transform::kLocalPositionStays);
        room.Place(promptRoot, uiOrigin);
        GameObject& promptName = CreateGameObject("Tutorial Item Prompt Name", {"Transform"});
        promptName.SetLayer(kTutorialUiLayer);
        promptName.QueryTransform()->SetParent(promptRoot.QueryTransform(), Transform::kLocalPositionStays);
        promptName.QueryTransform()->SetLocalScale(Vector3f(20.0f, 20.0f, 1.0f));
        room.Place(promptName, uiOrigin + Vector3f(320.0f, 240.0f, 0.0f));
        auto* promptText =
            static_cast<Game::LabelWidget*>(addTutorialScript(promptName, TutorialRoom::kTextTitleScript));
        auto* prompt = static_cast<Game::ItemPrompt*>(addTutorialScript(promptRoot, TutorialRoom::kItemPromptScript));
        if (promptText == nullptr || prompt == nullptr)
            return 1;
        promptText->font = font;
        promptText->SetColor(TarvoEngine::Color{1, 1, 1, 1});
        prompt->NameLabel = promptText;
        static_cast<Game::HUD*>(added[2])->ItemPrompt = prompt;
        // The goggles button in the bottom right corner (TutorialRoom::kGogglesButtonX): a yellow label
        // that flashes and a collider the UI camera's touches hit; hidden until the goggles are given.
        if (addTutorialScript(uiCameraObject, TutorialRoom::kEventCameraScript) == nullptr)
            return 1;
        // A HUD button: its label in the blocks, flashing when asked, over a collider whose click
        // runs the HUD's action; false when a script cannot be added.
        auto hudButton = [&](const std::string& name, float x, float y, const char* text, TarvoEngine::Color colour,
                             int32_t action, qv::Ref<TarvoEngine::GameObject>& buttonField,
                             qv::Ref<TarvoEngine::GameObject>& flashField)
        {
            GameObject* button = &CreateGameObject(name.c_str(), {"Transform"});
            button->SetLayer(kTutorialUiLayer);
            button->QueryTransform()->SetParent(panelObject.QueryTransform(), Transform::kLocalPositionStays);
            const Vector3f buttonAt = uiOrigin + Vector3f(x, y, 0.0f);
            room.Place(*button, buttonAt);
            GameObject* label = &CreateGameObject((name + " Label").c_str(), {"Transform"});
            label->SetLayer(kTutorialUiLayer);
            label->QueryTransform()->SetParent(button->QueryTransform(), Transform::kLocalPositionStays);
            label->QueryTransform()->SetLocalScale(Vector3f(20.0f, 20.0f, 1.0f));
            room.Place(*label, buttonAt);
            GameObject& hit = CreateGameObject((name + " Hit").c_str(), {"Transform", "BoxCollider"});
            hit.SetLayer(kTutorialUiLayer);
            hit.QueryTransform()->SetParent(button->QueryTransform(), Transform::kLocalPositionStays);
            hit.QueryTransform()->SetLocalScale(Vector3f(48.0f, 48.0f, 1.0f));
            room.Place(hit, buttonAt);
            level.objects.push_back({room.pathID++, &hit.GetComponentAtIndex(1)});
            auto* labelText =
                static_cast<Game::LabelWidget*>(addTutorialScript(*label, TutorialRoom::kTextTitleScript));
            auto* flash = static_cast<Game::HUDFlash*>(addTutorialScript(*label, TutorialRoom::kHudFlashScript));
            auto* relay = static_cast<Game::HUDButton*>(addTutorialScript(hit, TutorialRoom::kHudButtonScript));
            if (labelText == nullptr || flash == nullptr || relay == nullptr)
                return false;
            labelText->font = font;
            labelText->text = System::String::FromUtf8(text);
            labelText->SetColor(colour);
            flash->set_enabled(false);
            relay->Action = action;
            buttonField = qv::AsObject<TarvoEngine::GameObject>(wrap(button));
            flashField = qv::AsObject<TarvoEngine::GameObject>(wrap(label));
            return true;
        };
        auto* hud = static_cast<Game::HUD*>(added[2]);
        if (!hudButton("Tutorial Goggles Button", TutorialRoom::kGogglesButtonX, TutorialRoom::kGogglesButtonY, "EYE",
                       TarvoEngine::Color{1, 1, 0, 1}, Game::HUDButton::kGoggles, hud->GogglesButton,
                       hud->GogglesFlashTarget))
            return 1;
        hud->InputHost = qv::AsObject<TarvoEngine::Camera>(wrap(uiCamera));
        // The hint button (cyan "?") above it, and the hint manager that shows it once a hint is
        // revealed.
        if (!hudButton("Tutorial Hint Button", TutorialRoom::kHintButtonX, TutorialRoom::kHintButtonY, "?",
                       TarvoEngine::Color{0, 1, 1, 1}, Game::HUDButton::kHint, hud->HintButton, hud->HintFlashTarget))
            return 1;
        GameObject& hintsObject = CreateGameObject("Hints", {"Transform"});
        room.Place(hintsObject, Vector3f(0.0f, 0.0f, 0.0f));
        if (addTutorialScript(hintsObject, TutorialRoom::kHintManagerScript) == nullptr)
            return 1;
        // The strip under the UI panel: its slots (a press on one drags its item's icon, dropped on
        // what lies under the release) and the drag icon, which it hides in its first update.
        viewerObject.SetLayer(kTutorialUiLayer);
        viewerObject.QueryTransform()->SetParent(panelObject.QueryTransform(), Transform::kLocalPositionStays);
        viewerObject.QueryTransform()->SetPosition(uiOrigin);
        for (int i = 0; i < TutorialRoom::kStripSlots; ++i)
        {
            GameObject& slotObject = CreateGameObject(("Tutorial Inventory Slot " + std::to_string(i)).c_str(),
                                                      {"Transform", "BoxCollider"});
            slotObject.SetLayer(kTutorialUiLayer);
            slotObject.QueryTransform()->SetParent(viewerObject.QueryTransform(), Transform::kLocalPositionStays);
            slotObject.QueryTransform()->SetLocalScale(Vector3f(64.0f, 64.0f, 1.0f));
            room.Place(slotObject,
                       uiOrigin + Vector3f(TutorialRoom::kStripSlotX + TutorialRoom::kStripSlotStep * float(i),
                                           TutorialRoom::kStripSlotY, 0.0f));
            level.objects.push_back({room.pathID++, &slotObject.GetComponentAtIndex(1)});
            auto* icon = static_cast<Game::TextureWidget*>(addTutorialScript(slotObject, TutorialRoom::kTextureScript));
            auto* flash = static_cast<Game::HUDFlash*>(addTutorialScript(slotObject, TutorialRoom::kHudFlashScript));
            auto* slot =
                static_cast<Game::InventorySlot*>(addTutorialScript(slotObject, TutorialRoom::kInventorySlotScript));
            if (icon == nullptr || flash == nullptr || slot == nullptr)
                return 1;
            icon->set_Depth(1);
            flash->set_enabled(false);
            slot->Icon = icon;
            slot->Flash = flash;
            slot->Viewer = viewer;
            viewer->Slots->Add(slot);
            slotObject.SetActive(false);
        }
        GameObject& dragObject = CreateGameObject("Tutorial Inventory Drag Icon", {"Transform"});
        dragObject.SetLayer(kTutorialUiLayer);
        dragObject.QueryTransform()->SetParent(viewerObject.QueryTransform(), Transform::kLocalPositionStays);
        dragObject.QueryTransform()->SetLocalScale(Vector3f(64.0f, 64.0f, 1.0f));
        room.Place(dragObject, uiOrigin + Vector3f(TutorialRoom::kStripSlotX, TutorialRoom::kStripSlotY, 0.0f));
        auto* dragIcon = static_cast<Game::TextureWidget*>(addTutorialScript(dragObject, TutorialRoom::kTextureScript));
        if (dragIcon == nullptr)
            return 1;
        dragIcon->set_Depth(10);
        viewer->DragIcon = dragIcon;
        viewer->UICamera = qv::AsObject<TarvoEngine::Camera>(wrap(uiCamera));
        auto* rig = static_cast<Game::CameraController*>(added[1]);
        rig->moveRate = 8.0f;
        rig->startRate = 8.0f;
        auto* controller = static_cast<Game::GameController*>(added[4]);
        controller->mainCamera = qv::AsObject<TarvoEngine::Transform>(wrap(cameraObject.QueryTransform()));
        controller->startFace = static_cast<Game::Face*>(built.startFace);
        controller->faceLayerMask = 1;
        controller->examineLayerMask = 1;
        controller->levelName = System::String::FromUtf8("Tutorial");
        controller->levelEndPanel = endPanel;
        // The game's level-end screen on a layer of its own, over the room, seen by its own camera
        // with the event camera (the HUD's takes no touches while the level's last block holds the
        // input): its title, a rating prompt and two buttons ("NEXT" 240 pixels from the top, "MENU"
        // 300), each a white label on a collider whose click sends the screen its message; the
        // controller shows it once the level has ended.
        if (game)
        {
            constexpr int kEndLayer = 6;
            const int kTutorialUiLayer = kEndLayer; // the labels below are on the screen's layer
            cameraObject.QueryComponent<Camera>()->SetCullingMask(~((1u << 5) | (1u << kEndLayer)));
            GameObject& endCameraObject = CreateGameObject("Tutorial Level End Camera", {"Transform", "Camera"});
            Camera* endCamera = endCameraObject.QueryComponent<Camera>();
            endCamera->SetClearFlags(kCameraClearDepthOnly);
            endCamera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
            endCamera->SetOrthographic(true);
            endCamera->SetOrthographicSize(180.0f);
            endCamera->SetCullingMask(1u << kEndLayer);
            endCamera->SetDepth(2.0f);
            room.Place(endCameraObject, uiOrigin + Vector3f(320.0f, 180.0f, -10.0f));
            level.objects.push_back({room.pathID++, endCamera});
            if (addTutorialScript(endCameraObject, TutorialRoom::kEventCameraScript) == nullptr)
                return 1;
            GameObject& endRoot = CreateGameObject("Tutorial Level End Screen", {"Transform"});
            endRoot.SetLayer(kTutorialUiLayer);
            room.Place(endRoot, uiOrigin);
            auto* endGroup = static_cast<Game::PanelGroupAlpha*>(addTutorialScript(endRoot, services + 8));
            if (addTutorialScript(endRoot, TutorialRoom::kPanelScript) == nullptr || endGroup == nullptr)
                return 1;
            auto endLabel = [&](const char* name, const char* words, Vector3f at, bool collider) -> GameObject*
            {
                GameObject& go = collider ? CreateGameObject(name, {"Transform", "BoxCollider"})
                                          : CreateGameObject(name, {"Transform"});
                go.SetLayer(kTutorialUiLayer);
                go.QueryTransform()->SetParent(endRoot.QueryTransform(), Transform::kLocalPositionStays);
                go.QueryTransform()->SetLocalScale(Vector3f(20.0f, 20.0f, 1.0f));
                room.Place(go, uiOrigin + at);
                if (collider)
                {
                    go.QueryComponent<BoxCollider>()->SetSize(Vector3f(12.0f, 2.0f, 1.0f));
                    level.objects.push_back({room.pathID++, go.QueryComponent<BoxCollider>()});
                }
                auto* text = static_cast<Game::LabelWidget*>(addTutorialScript(go, TutorialRoom::kTextTitleScript));
                if (text == nullptr)
                    return nullptr;
                text->font = font;
                text->text = System::String::FromUtf8(words);
                text->SetColor(TarvoEngine::Color{1, 1, 1, 1});
                return &go;
            };
            GameObject* endTitle = endLabel("Tutorial Level End Title", "LEVEL COMPLETE", Vector3f(320, 300, 0), false);
            GameObject* prompt = endLabel("Tutorial Level End Rating", "RATE THE GAME", Vector3f(320, 240, 0), false);
            GameObject* next = endLabel("Tutorial Level End Next", "NEXT", Vector3f(320, 120, 0), true);
            GameObject* leave = endLabel("Tutorial Level End Menu", "MENU", Vector3f(320, 60, 0), true);
            auto* endScreen = static_cast<Game::LevelEndScreen*>(addTutorialScript(endRoot, endScreenScripts));
            if (endTitle == nullptr || prompt == nullptr || next == nullptr || leave == nullptr || endScreen == nullptr)
                return 1;
            for (const auto& [button, message] :
                 {std::pair<GameObject*, const char*>{next, "OnNextLevel"}, {leave, "OnLeaveLevel"}})
            {
                auto* send = static_cast<Game::ButtonMessage*>(addTutorialScript(*button, endScreenScripts + 1));
                if (send == nullptr)
                    return 1;
                send->target = qv::AsObject<TarvoEngine::GameObject>(wrap(&endRoot));
                send->messageName = System::String::FromUtf8(message);
            }
            endScreen->ratingPrompt = qv::AsObject<TarvoEngine::GameObject>(wrap(prompt));
            endScreen->firstButton = qv::AsObject<TarvoEngine::GameObject>(wrap(next));
            endScreen->secondButton = qv::AsObject<TarvoEngine::GameObject>(wrap(leave));
            controller->levelEndScreen = endScreen;
        }
        // The level loader the controller copies when the level starts without the front end (a
        // prefab: under an inactive holder it never wakes), so that replay lines reach
        // "LevelLoader(Clone)" and start a campaign whose checkpoints write slot files.
        GameObject& prefabs = CreateGameObject("Tutorial Prefabs", {"Transform"});
        prefabs.SetActive(false);
        room.Place(prefabs, Vector3f(0.0f, 0.0f, 0.0f));
        GameObject& loaderPrefab = CreateGameObject(kRuntimeLevelLoaderObject, {"Transform"});
        loaderPrefab.QueryTransform()->SetParent(prefabs.QueryTransform(), Transform::kLocalPositionStays);
        room.Place(loaderPrefab, Vector3f(0.0f, 0.0f, 0.0f));
        auto* loaderCopy = static_cast<Game::LevelLoader*>(addTutorialScript(loaderPrefab, services + 5));
        if (loaderCopy == nullptr)
            return 1;
        ListOneLevel(*loaderCopy, "Tutorial");
        controller->levelLoaderPrefab = loaderCopy;
        // The inventory's icon layers and the fader's white texture.
        static_cast<TagManager*>(tags)->RegisterLayer(SmokeRoom::kHudIconLayer, kRuntimeInventoryShownLayer);
        static_cast<TagManager*>(tags)->RegisterLayer(SmokeRoom::kHudIconLayer + 1, kRuntimeInventoryHiddenLayer);
        if (!AddFaderWhiteTexture(assets, *static_cast<ResourceManager*>(resources), 20090))
            return 1;
        // The exposed preset: without flag12 the graph takes the resume branch at the level start.
        auto* tutorial = static_cast<Game::tutorialComponent*>(added[5]);
        tutorial->flag12 = v != "tutorial-resume";
        // The three play-sound clips: exposed values the graph's own code never writes.
        const uint64_t toneSize = WriteToneResource((dataFolder + "/sharedassets0.resource").c_str());
        if (toneSize == 0)
            return 1;
        qv::Ref<TarvoEngine::AudioClip> sounds[3];
        for (int i = 0; i < 3; ++i)
        {
            auto* clip = Make<AudioClip>();
            if (clip == nullptr)
                return 1;
            clip->SetName(("Tutorial Sound " + std::to_string(i + 1)).c_str());
            clip->m_Channels = 1;
            clip->m_Frequency = 48000;
            clip->m_BitsPerSample = 16;
            clip->m_Length = 1.0f;
            clip->m_Resource.m_Source = "sharedassets0.resource";
            clip->m_Resource.m_Size = toneSize;
            sink.addAsset(clip);
            sounds[i] = qv::AsObject<TarvoEngine::AudioClip>(wrap(clip));
        }
        tutorial->soundClip1 = sounds[0];
        tutorial->soundClip2 = sounds[1];
        tutorial->soundClip3 = sounds[2];
        // The music manager with the graph's three moods (its Awake runs in the player).
        GameObject& musicObject = CreateGameObject("Tutorial Music", {"Transform"});
        musicObject.SetActive(false);
        room.Place(musicObject, Vector3f(0.0f, 0.0f, 0.0f));
        auto* music = static_cast<Game::MusicManager*>(addTutorialScript(musicObject, TutorialRoom::kMusicScript));
        if (music == nullptr)
            return 1;
        int mood = 0;
        for (const TutorialRoom::Literal& literal : TutorialRoom::Literals())
            if (std::string_view(literal.role) == "mood")
            {
                qv::Ref<Game::MusicTrack> track = qv::New<Game::MusicTrack>();
                track->name = System::String::FromUtf8(literal.text);
                track->clip = sounds[mood++ % 3];
                music->tracks->Add(track);
            }
        musicObject.SetSelfActiveFromData(true);
        controller->defaultMood = music->tracks->get_Item(0)->name;
        // The light the room is drawn in.
        std::vector<Object*> light;
        if (!SmokeRoom::AddRoomLight(light, TutorialRoom::kLight, "Tutorial Sun"))
            return 1;
        for (Object* o : light)
            level.objects.push_back({room.pathID++, o});
        // Each lookup name names exactly one object of the level.
        std::map<std::string, int> named;
        for (const auto& entry : level.objects)
            if (auto* go = dynamic_cast<GameObject*>(entry.second))
                ++named[go->GetName()];
        for (const TutorialRoom::Literal& literal : TutorialRoom::Literals())
            if (std::string_view(literal.role) == "object" && named[literal.text] != 1)
            {
                std::fprintf(stderr, "tarvo-datagen: the tutorial name '%s' names %d objects\n", literal.text,
                             named[literal.text]);
                return 1;
            }
        // One pointer object renamed after the check (the graph's lookup then finds nothing).
        if (v == "tutorial-renamed-object" && !TutorialRoom::RenamePointerObject(built))
        {
            std::fprintf(stderr, "tarvo-datagen: the tutorial has no pointer object to rename\n");
            return 1;
        }
        // The playthrough's replay beside Data (tools/datagen/content/TutorialPlaythrough.cpp); the
        // game's from its title.
        if (game)
            gameTutorial = built; // the game's replay is written once the Lab after it is built
        else if (!TutorialPlaythrough::Write(built, v != "tutorial-resume", options.out, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the tutorial playthrough: %s\n", why.c_str());
            return 1;
        }
    }

    // The Boat room (tools/datagen/content/BoatRoom.h): the master object, the drawn boxes (shared
    // assets and scene objects from 9000), scripts 7001 on, placed objects from 7110; the inventory's
    // icon layers, the fader's white texture, and the replay that plays it next to the Data folder.
    SmokeRoom::Content boatShapes;
    if (v == "boat" && !addScriptObject(kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 7000, 7100))
        return 1;
    if (v == "boat")
    {
        if (!BoatRoom::BuildShapes(boatShapes))
            return 1;
        placeRoom(boatShapes, 9000);
        level.externals.push_back(shared.stream);
        std::vector<int64_t> scriptIDs;
        for (size_t i = 0; i < BoatRoom::ScriptClasses().size(); ++i)
            scriptIDs.push_back(7001 + int64_t(i));
        TouchRoom room{assets, level, *scripts, BoatRoom::ScriptClasses(), scriptIDs, 7110, {}};
        if (!room.MakeScripts("boat"))
            return 1;
        int64_t assetID = 9000 + int64_t(boatShapes.assets.size()) + 1;
        BoatRoom::Sink sink{{[&](GameObject& go, Vector3f at) { room.Place(go, at); },
                             [&](Object* c) {
                                 level.objects.push_back({room.pathID++, c});
                             },
                             [&](GameObject& go, size_t i) { return room.AddScriptInstance(go, i); }, nullptr},
                            [&](Object* a) {
                                shared.objects.push_back({assetID++, a});
                            }};
        BoatRoom::Built built;
        std::string why;
        if (!BoatRoom::Build(sink, boatShapes, built, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the boat room: %s (%s)\n", why.c_str(), room.error.c_str());
            return 1;
        }
        auto* tagManager = static_cast<TagManager*>(tags);
        tagManager->RegisterLayer(BoatRoom::kIconLayer, kRuntimeInventoryShownLayer);
        tagManager->RegisterLayer(BoatRoom::kIconLayer + 1, kRuntimeInventoryHiddenLayer);
        if (!AddFaderWhiteTexture(assets, *static_cast<ResourceManager*>(resources), 7090))
            return 1;
        WriteAddedComponents(level, room.pathID);
        if (!BoatRoom::WritePlaythrough(built, options.out, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the boat playthrough: %s\n", why.c_str());
            return 1;
        }
    }

    // A touch room on the game's save path: the save path's services, the room's shapes (shared
    // assets and scene objects from 9000), its scripts from 7001, its placed objects from 7110 and,
    // when the room has one, its replay next to the Data folder. The variants never meet, so they
    // share one content. A campaign level (`campaignLevel`, its scene's and its controller's level
    // name) keeps the services' loader as the controller's prefab under an inactive holder, named so
    // that a replay's lines reach its copy, listing the level; the loader and front-end scenes
    // follow the level in the build.
    SmokeRoom::Content touchShapes;
    const char* campaignLevel = nullptr;
    constexpr int64_t kTouchLoaderScriptID = 81, kTouchLoaderObjectID = 309;
    // A touch room's text font's atlas texture and material, after the room's scripts from 7001 and the fader's white
    // (7090).
    constexpr int64_t kTouchFontAssetID = 7096;
    auto buildTouchRoom =
        [&]<typename Built>(const char* what, bool bad, bool (*buildShapes)(SmokeRoom::Content&, bool),
                            const std::vector<const qv::TypeInfo*>& classes,
                            bool (*build)(TouchRoomSink&, const SmokeRoom::Content&, bool, Built&, std::string&),
                            std::type_identity_t<bool (*)(const Built&, const std::string&, std::string&)> writeReplay,
                            Built& built, const char* levelName = nullptr) -> bool
    {
        const struct
        {
            const char* name;
            const qv::TypeInfo* type;
            int64_t scriptID, objectID;
        } services[] = {
            {kRuntimeMasterObjectName, &Game::GraphMasterComponent::s_Type, 60, 300},
            {"Level Loader", &Game::LevelLoader::s_Type, kTouchLoaderScriptID, kTouchLoaderObjectID},
            {"Game Progress", &Game::GameProgress::s_Type, 82, 312},
            {"Save Manager", &Game::SaveManager::s_Type, 83, 315},
            {"Hints", &Game::HintManager::s_Type, 84, 318},
        };
        // A campaign level's progress is the loader's own (on its object, which a replay's lines reach).
        // In the game the title's loader made the one save manager, which every scene keeps.
        for (const auto& o : services)
            if ((levelName == nullptr || o.type != &Game::GameProgress::s_Type) &&
                (!labInGame || o.type != &Game::SaveManager::s_Type) &&
                !addScriptObject(o.name, o.type, o.scriptID, o.objectID))
                return false;
        campaignLevel = levelName;
        if (!buildShapes(touchShapes, bad))
            return false;
        placeRoom(touchShapes, 9000);
        level.externals.push_back(shared.stream);
        std::vector<int64_t> scriptIDs;
        for (size_t i = 0; i < classes.size(); ++i)
            scriptIDs.push_back(7001 + int64_t(i));
        TouchRoom room{assets, level, *scripts, classes, scriptIDs, 7110, {}};
        if (!room.MakeScripts(what))
            return false;
        TouchRoomSink sink{[&](GameObject& go, Vector3f at) { room.Place(go, at); },
                           [&](Object* c) {
                               level.objects.push_back({room.pathID++, c});
                           },
                           [&](GameObject& go, size_t i) { return room.AddScriptInstance(go, i); },
                           [&](const char* prefix, size_t atlas, size_t font)
                           { return AddTextFont(room, *mapper, prefix, kTouchFontAssetID, atlas, font); }};
        std::string why;
        if (!build(sink, touchShapes, bad, built, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the %s: %s (%s)\n", what, why.c_str(), room.error.c_str());
            return false;
        }
        if (levelName != nullptr && !MakeLoaderPrefab(level, room, kTouchLoaderObjectID, levelName))
            return false;
        WriteAddedComponents(level, room.pathID);
        if (writeReplay != nullptr && !writeReplay(built, options.out, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the %s's replay: %s\n", what, why.c_str());
            return false;
        }
        return true;
    };

    // The rotating items (tools/datagen/content/RotatingItemsRoom.h).
    if (v == "rotating-items")
    {
        RotatingItemsRoom::Built built;
        if (!buildTouchRoom("rotating items", options.preset == "broken", RotatingItemsRoom::BuildShapes,
                            RotatingItemsRoom::ScriptClasses(), RotatingItemsRoom::Build,
                            RotatingItemsRoom::WritePlaythrough, built))
            return 1;
    }

    // The mechanisms (tools/datagen/content/MechanismsRoom.h).
    if (v == "mechanisms")
    {
        MechanismsRoom::Built built;
        if (!buildTouchRoom("mechanisms", options.preset == "broken", MechanismsRoom::BuildShapes,
                            MechanismsRoom::ScriptClasses(), MechanismsRoom::Build, MechanismsRoom::WritePlaythrough,
                            built))
            return 1;
    }

    // The lab mechanisms (tools/datagen/content/LabMechanismsRoom.h).
    if (v == "lab-mechanisms" || v == "lab-mechanisms-bad")
    {
        LabMechanismsRoom::Built built;
        if (!buildTouchRoom("lab mechanisms", v == "lab-mechanisms-bad", LabMechanismsRoom::BuildShapes,
                            LabMechanismsRoom::ScriptClasses(), LabMechanismsRoom::Build,
                            LabMechanismsRoom::WritePlaythrough, built))
            return 1;
    }

    // The machine parts (tools/datagen/content/MachinePartsRoom.h).
    if (v == "machine-parts" || v == "machine-parts-broken")
    {
        MachinePartsRoom::Built built;
        if (!buildTouchRoom("machine parts", v == "machine-parts-broken", MachinePartsRoom::BuildShapes,
                            MachinePartsRoom::ScriptClasses(), MachinePartsRoom::Build, MachinePartsRoom::WriteRub,
                            built))
            return 1;
    }

    // The grid and tracks (tools/datagen/content/GridTracksRoom.h).
    if (v == "grid-and-tracks" || v == "grid-and-tracks-bad")
    {
        GridTracksRoom::Built built;
        if (!buildTouchRoom("grid and tracks", v == "grid-and-tracks-bad", GridTracksRoom::BuildShapes,
                            GridTracksRoom::ScriptClasses(), GridTracksRoom::Build, GridTracksRoom::WritePlaythrough,
                            built))
            return 1;
    }

    // The card table (tools/datagen/content/CardTableRoom.h).
    if (v == "card-table" || v == "card-table-broken")
    {
        CardTableRoom::Built built;
        if (!buildTouchRoom("card table", v == "card-table-broken", CardTableRoom::BuildShapes,
                            CardTableRoom::ScriptClasses(), CardTableRoom::Build, CardTableRoom::WritePlaythrough,
                            built))
            return 1;
    }

    // The box spinner (tools/datagen/content/BoxSpinnerRoom.h).
    if (v == "box-spinner")
    {
        BoxSpinnerRoom::Built built;
        if (!buildTouchRoom("box spinner", options.preset == "broken", BoxSpinnerRoom::BuildShapes,
                            BoxSpinnerRoom::ScriptClasses(), BoxSpinnerRoom::Build, BoxSpinnerRoom::WritePlaythrough,
                            built))
            return 1;
    }

    // The last puzzle items (tools/datagen/content/PuzzleExtrasRoom.h).
    if (v == "puzzle-extras")
    {
        PuzzleExtrasRoom::Built built;
        if (!buildTouchRoom("puzzle extras", options.preset == "broken", PuzzleExtrasRoom::BuildShapes,
                            PuzzleExtrasRoom::ScriptClasses(), PuzzleExtrasRoom::Build,
                            PuzzleExtrasRoom::WritePlaythrough, built))
            return 1;
    }

    // The scene scripts (tools/datagen/content/SceneScriptsRoom.h).
    if (v == "scene-scripts")
    {
        SceneScriptsRoom::Built built;
        if (!buildTouchRoom("scene scripts", options.preset == "broken", SceneScriptsRoom::BuildShapes,
                            SceneScriptsRoom::ScriptClasses(), SceneScriptsRoom::Build,
                            SceneScriptsRoom::WritePlaythrough, built))
            return 1;
        // Its picture fades the screen: the fader's texture, as the game's tutorial gives it.
        if (!AddFaderWhiteTexture(assets, *static_cast<ResourceManager*>(resources), 7090))
            return 1;
    }

    // The dials and the maze (tools/datagen/content/DialsMazeRoom.h).
    if (v == "dials-and-maze" || v == "dials-and-maze-broken")
    {
        DialsMazeRoom::Built built;
        if (!buildTouchRoom("dials and maze", v == "dials-and-maze-broken", DialsMazeRoom::BuildShapes,
                            DialsMazeRoom::ScriptClasses(), DialsMazeRoom::Build, DialsMazeRoom::WritePlaythrough,
                            built))
            return 1;
    }

    // The slides and paths (tools/datagen/content/SlidesAndPathsRoom.h).
    if (v == "slides-and-paths" || v == "slides-and-paths-broken")
    {
        SlidesAndPathsRoom::Built built;
        if (!buildTouchRoom("slides and paths", v == "slides-and-paths-broken", SlidesAndPathsRoom::BuildShapes,
                            SlidesAndPathsRoom::ScriptClasses(), SlidesAndPathsRoom::Build,
                            SlidesAndPathsRoom::WritePlaythrough, built))
            return 1;
    }

    // The third mechanisms room (tools/datagen/content/MechanismsCRoom.h).
    if (v == "mechanisms-c" || v == "mechanisms-c-broken")
    {
        MechanismsCRoom::Built built;
        if (!buildTouchRoom("mechanisms-c room", v == "mechanisms-c-broken", MechanismsCRoom::BuildShapes,
                            MechanismsCRoom::ScriptClasses(), MechanismsCRoom::Build, MechanismsCRoom::WritePlaythrough,
                            built))
            return 1;
    }

    // A room corner's sub-room or a room's whole level (tools/datagen/content/RoomFrame.h): the frame
    // and the selected corner.
    // In the game the Lab is a scene of its own after the tutorial's (level4 and its shared assets):
    // the tutorial's files are kept aside while the room's code fills `level` and `shared`.
    FileToWrite tutorialLevel, tutorialShared;
    RoomFrame::Built labBuilt;
    std::vector<FileToWrite> labFiles;
    if (labInGame)
    {
        tutorialLevel = std::move(level);
        tutorialShared = std::move(shared);
        level = FileToWrite{};
        shared = FileToWrite{};
        OpenSceneFile(level, shared, "level4", "sharedassets4.assets", assets, pm);
    }
    if (roomCorner)
    {
        RoomFrame::Built& built = labBuilt;
        if (!buildTouchRoom("lab corner room", false, RoomFrame::BuildShapes, RoomFrame::ScriptClasses(),
                            RoomFrame::Build, labInGame ? nullptr : RoomFrame::WritePlaythrough, built,
                            RoomFrame::Selected().levelName))
            return 1;
        // The game's tutorial registered the same icon layers.
        static_assert(RoomFrame::kIconLayer == SmokeRoom::kHudIconLayer);
        auto* tagManager = static_cast<TagManager*>(tags);
        if (!labInGame)
        {
            tagManager->RegisterLayer(RoomFrame::kIconLayer, kRuntimeInventoryShownLayer);
            tagManager->RegisterLayer(RoomFrame::kIconLayer + 1, kRuntimeInventoryHiddenLayer);
        }
        // The tone the corners' sound clips stream (RoomFrame::kToneResource).
        if (WriteToneResource((dataFolder + "/" + RoomFrame::kToneResource).c_str()) != RoomFrame::kToneBytes)
            return 1;
        // The game's tutorial gave the fader its texture.
        if (!labInGame && !AddFaderWhiteTexture(assets, *static_cast<ResourceManager*>(resources), 7090))
            return 1;
    }
    if (labInGame)
    {
        if (!AddLabGameScreens(assets, level, *scripts, *mapper, labBuilt))
            return 1;
        std::string why;
        // The Lab continued from the front end after its first corner, then at each corner's first
        // and last checkpoint (the first moment after it that a continued replay can begin at).
        const std::vector<std::string> resumeAt = {"lab-power:end",
                                                   "lab-power:first-placed",
                                                   "lab-kinet:arm-taken",
                                                   "lab-ferrofluid:dial-placed",
                                                   "lab-ferrofluid:pool-solved",
                                                   "lab-bench:key-placed",
                                                   "lab-bench:end",
                                                   "lab-cabinet:dial-free",
                                                   "lab-table:third-beam",
                                                   "lab-cabinet:last-checkpoint",
                                                   "lab-kinet:movie-seen",
                                                   "lab-table:beam-items",
                                                   "lab-table:moved-to-hub",
                                                   "lab-hub:revealed"};
        TutorialPlaythrough::NextLevel lab;
        lab.alignMoment = "lab:opening";
        lab.alignCycle = LabWholeReplay::kFixedStepCycle;
        LabWholeReplay::InGameSteps inGame;
        bool written = true;
        for (const auto& [movies, milliseconds] : labBuilt.movies)
            written = written && RoomFrame::WriteMovies(options.out, movies, milliseconds, why);
        written = written &&
                  LabWholeReplay::InGame(labBuilt, Vector3f(kLabGogglesX, kLabGogglesY, 0.0f), resumeAt, inGame, why);
        for (size_t k = 0; written && k < resumeAt.size(); ++k)
            lab.continues.push_back({resumeAt[k], inGame.continued[k]});
        lab.steps = inGame.steps;
        lab.scene = inGame.scene;
        lab.alignFrame = inGame.openingFrame;
        if (!written || !TutorialPlaythrough::WriteGame(gameTutorial, &lab, options.out, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the game's replays: %s\n", why.c_str());
            return 1;
        }
        // The Lab's files join the scenes after the tutorial's; the tutorial's are the level again.
        labFiles.push_back(std::move(level));
        labFiles.push_back(std::move(shared));
        level = std::move(tutorialLevel);
        shared = std::move(tutorialShared);
    }

    // The effects room (tools/datagen/content/EffectsRoom.h); the textures it loads by resource name
    // go in the assets from 7300.
    if (v == "effects-room" || v == "effects-room-bad")
    {
        EffectsRoom::Built built;
        if (!buildTouchRoom("effects room", v == "effects-room-bad", EffectsRoom::BuildShapes,
                            EffectsRoom::ScriptClasses(), EffectsRoom::Build, nullptr, built))
            return 1;
        int64_t resourceID = 7300;
        for (auto& [name, texture] : built.resources)
        {
            assets.objects.push_back({resourceID++, texture});
            std::string key = name;
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            static_cast<ResourceManager*>(resources)->GetContainer().insert(
                std::make_pair(core::string(key.c_str()), PPtr<Object>(texture->GetInstanceID())));
        }
    }

    // The second mechanisms room (tools/datagen/content/MechanismsBRoom.h).
    if (v == "mechanisms-b" || v == "mechanisms-b-broken")
    {
        MechanismsBRoom::Built built;
        if (!buildTouchRoom("mechanisms-b room", v == "mechanisms-b-broken", MechanismsBRoom::BuildShapes,
                            MechanismsBRoom::ScriptClasses(), MechanismsBRoom::Build, MechanismsBRoom::WritePlaythrough,
                            built))
            return 1;
    }

    // The mirror room (tools/datagen/content/MirrorRoom.h): the shapes (shared assets and scene
    // objects from 9000, the room's shaders first), its script 7001 and placed objects from 7110.
    SmokeRoom::Content mirrorShapes;
    if (v == "mirror")
    {
        if (!MirrorRoom::BuildShapes(mirrorShapes))
            return 1;
        placeRoom(mirrorShapes, 9000);
        level.externals.push_back(shared.stream);
        TouchRoom room{assets, level, *scripts, MirrorRoom::ScriptClasses(), {7001}, 7110, {}};
        if (!room.MakeScripts("mirror room"))
            return 1;
        TouchRoomSink sink{[&](GameObject& go, Vector3f at) { room.Place(go, at); },
                           [&](Object* c) {
                               level.objects.push_back({room.pathID++, c});
                           },
                           [&](GameObject& go, size_t i) { return room.AddScriptInstance(go, i); }, nullptr};
        std::string why;
        if (!MirrorRoom::Build(sink, mirrorShapes, why))
        {
            std::fprintf(stderr, "tarvo-datagen: the mirror room: %s (%s)\n", why.c_str(), room.error.c_str());
            return 1;
        }
        WriteAddedComponents(level, room.pathID);
    }

    SmokeRoom::Content hudRoom;
    if (v == "hud" && !AddHudScene(hudRoom, level, assets, shared, *scripts, *static_cast<TagManager*>(tags)))
        return 1;

    SmokeRoom::Content fallingQuad;
    if (v == "physics2d" || v == "physics2d-query")
    {
        if (!SmokeRoom::BuildFallingQuad(fallingQuad))
            return 1;
        // The check script on the quad's game object.
        constexpr int64_t kCheckScriptPathID = 74;
        const qv::TypeInfo* checkClass =
            v == "physics2d" ? &PlayerCheck::Physics2DCheck::s_Type : &PlayerCheck::Physics2DQueryCheck::s_Type;
        GameScript* checkScript = CreateGameScriptForClass(checkClass);
        auto* quad = static_cast<GameObject*>(fallingQuad.scene[fallingQuad.scene.size() - 5]);
        Component* check = checkScript == nullptr ? nullptr
                                                  : AddComponent(*quad, TypeOf<GameBehaviour>(),
                                                                 const_cast<qv::TypeInfo*>(checkClass), &error);
        if (check == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the 2D physics check script cannot be added: %s\n", error.c_str());
            return 1;
        }
        scripts->GetScripts().push_back(checkScript->GetInstanceID());
        assets.objects.push_back({kCheckScriptPathID, checkScript});
        // Shared assets from 400 (the shader first), scene objects from 400.
        int64_t pathID = placeRoom(fallingQuad, 400);
        level.objects.push_back({pathID, check});
        level.scripts.push_back({pathID, 1, kCheckScriptPathID});
        level.externals.push_back(shared.stream);
    }

    if (v == "loading-screen" &&
        !AddLoadingScreenScene(assets, level, shared, *scripts, *static_cast<ResourceManager*>(resources), dataFolder))
        return 1;

    if (v == "fader" &&
        !AddFaderScene(assets, level, shared, *scripts, *static_cast<ResourceManager*>(resources), dataFolder))
        return 1;

    // The levels data: the front end's loader and three more scenes with their shared assets.
    std::vector<FileToWrite> levelFiles;
    if (v == "levels" && !AddLevelScenes(assets, level, *scripts, *build, pm, levelFiles))
        return 1;
    if ((v == "tutorial" || v == "tutorial-resume" || v == "tutorial-renamed-object") &&
        !AddCampaignLevels(assets, tutorialLoaderScript, "Tutorial", *build, pm, levelFiles))
        return 1;
    if (campaignLevel != nullptr && !labInGame &&
        !AddCampaignLevels(assets, kTouchLoaderScriptID, campaignLevel, *build, pm, levelFiles))
        return 1;
    if (game && !AddGameScenes(assets, *scripts, *build, *static_cast<ResourceManager*>(resources), *mapper, pm,
                               levelFiles, v == "game-missing-screen", v == "game-missing-level"))
        return 1;
    for (FileToWrite& f : labFiles)
        levelFiles.push_back(std::move(f));
    if (v == "node-lists-web")
        AddSecondScene(assets, *build, pm, levelFiles);
    if ((v == "title" || v == "banner") &&
        !AddTitleScenes(assets, level, *scripts, *build, *static_cast<ResourceManager*>(resources), pm, levelFiles,
                        v == "banner" ? "https://" + options.bannerHost + "/" : std::string()))
        return 1;

    // --rename-object: the one object of the graph's name renamed, after the room and its replay.
    if (!renamedText.empty())
    {
        std::vector<GameObject*> named;
        for (const auto& entry : level.objects)
            if (auto* go = dynamic_cast<GameObject*>(entry.second); go != nullptr && renamedText == go->GetName())
                named.push_back(go);
        if (named.size() != 1)
        {
            std::fprintf(stderr, "tarvo-datagen: --rename-object: '%s' names %zu objects of the room\n",
                         renamedText.c_str(), named.size());
            return 1;
        }
        named.front()->SetName(ObjectRename::RenamedText(renamedText).c_str());
    }

    for (FileToWrite* f : {&managers, &assets, &level, &shared})
        for (auto& [pathID, object] : f->objects)
            pm.BindForWrite(object->GetInstanceID(), f->stream, pathID);
    for (std::vector<FileToWrite>* group : {&levelFiles, &bundleFiles})
        for (FileToWrite& f : *group)
            for (auto& [pathID, object] : f.objects)
                pm.BindForWrite(object->GetInstanceID(), f.stream, pathID);

    const bool typeTrees = v != "no-type-trees" && v != "foreign-version";
    const char* version = v == "foreign-version" ? "4.0.0f1" : nullptr;
    bool ok = true;
    if (v != "no-globalgamemanagers")
        ok = ok && WriteFile(pm, managers, typeTrees, version);
    ok = ok && WriteFile(pm, assets, typeTrees, version);
    if (v != "no-level")
        ok = ok && WriteFile(pm, level, typeTrees, version);
    ok = ok && WriteFile(pm, shared, typeTrees, version);
    for (FileToWrite& f : levelFiles)
        ok = ok && WriteFile(pm, f, typeTrees, version);
    if (!bundleFiles.empty())
        ok = ok && WriteBundleArchive(pm, bundleFiles, typeTrees, bundlePath);
    ok = ok &&
         WriteDefaultResources(pm, typeTrees, v == "splash" || v == "splash-off",
                               v == "smoke-room" || v == "metal-comparison" || v == "text-generator" || v == "capture",
                               v == "deferred-room" || v == "deferred-room-hostile");
    SetPersistentManager(nullptr);
    if (ok && v == "garbage-managers")
        ok = WriteGarbage(dataFolder + "/globalgamemanagers");
    if (ok && v == "truncated-managers")
        ok = TruncateFile(dataFolder + "/globalgamemanagers", 0.6);
    if (ok && v == "truncated-level")
        ok = TruncateFile(dataFolder + "/level0", 0.5);
    if (ok && v == "levels")
        ok = TruncateFile(dataFolder + "/level3", 0.5);
    if (!ok)
        return 1;
    std::printf("tarvo-datagen: wrote %s (%s)\n", dataFolder.c_str(), v.c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0)
        {
            PrintUsage(stdout);
            return 0;
        }
        if ((std::strcmp(argv[i], "--out") == 0 || std::strcmp(argv[i], "--variant") == 0) && i + 1 < argc)
        {
            (std::strcmp(argv[i], "--out") == 0 ? options.out : options.variant) = argv[i + 1];
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--connect-url") == 0 && i + 1 < argc)
        {
            options.connectUrl = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--app-version") == 0 && i + 1 < argc)
        {
            options.appVersion = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--download-key") == 0 && i + 1 < argc)
        {
            if (!ReadPublicKey(argv[++i], options.downloadKey))
                return 2;
            continue;
        }
        if (std::strcmp(argv[i], "--banner-host") == 0 && i + 1 < argc)
        {
            // Written into URLs: nothing that could change their path or scheme.
            const std::string host = argv[++i];
            if (host.empty() || host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                       "0123456789.-:") != std::string::npos)
            {
                std::fprintf(stderr, "tarvo-datagen: --banner-host: '%s' is not a host name or address\n",
                             host.c_str());
                return 2;
            }
            options.bannerHost = host;
            continue;
        }
        if (std::strcmp(argv[i], "--rename-object") == 0 && i + 1 < argc && argv[i + 1][0] != '\0')
        {
            options.renameObject = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--preset") == 0 && i + 1 < argc &&
            (std::strcmp(argv[i + 1], "good") == 0 || std::strcmp(argv[i + 1], "broken") == 0))
        {
            options.preset = argv[++i];
            continue;
        }
        std::fprintf(stderr, "tarvo-datagen: unexpected argument '%s'\n", argv[i]);
        PrintUsage(stderr);
        return 2;
    }
    if (options.out.empty() || !IsVariant(options.variant))
    {
        PrintUsage(stderr);
        return 2;
    }
    // The engine as the player starts it, without data: classes, messages, the managed runtime with
    // the check assembly (the script asset and the behaviour need their class).
    const char* engineArgs[] = {argv[0], "-batchmode"};
    EngineStaticInitialize(2, engineArgs);
    InstallPlayerRegistrations();
    if (!InitializeScriptingRuntime("Managed", "Managed", 2, engineArgs))
    {
        std::fprintf(stderr, "tarvo-datagen: the managed runtime did not start\n");
        return 1;
    }
    InitializeEngineNoGraphics();
    // The built-in resources are written here, not read: objects made before that file exists find
    // nothing in it and report nothing (the written references resolve in the player).
    InitializeEngineGraphics(false);
    const int status = Generate(options);
    // Process exit releases the rest; the data is written and nothing else depends on an orderly stop.
    std::fflush(stdout);
    std::_Exit(status);
}
