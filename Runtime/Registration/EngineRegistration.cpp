#include "Runtime/Registration/EngineRegistration.h"

#include "Game/GameAssembly.h"
#include "Game/Graphs/GraphsAssembly.h"
#include "Managed/PlayerCheck/FrameCounter.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Bindings/AnimationBindings.h"
#include "Runtime/Bindings/AudioBindings.h"
#include "Runtime/Bindings/CameraBindings.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Bindings/PhysicsBindings.h"
#include "Runtime/Bindings/UIBindings.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxPluginEvents.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Runtime/Mesh.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Rendering/Camera/CameraRegistration.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Scripting/PluginInterfaceRegistry.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/Shaders/Runtime/Shader.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Runtime/Texture.h"
#include "Runtime/UI/UIModule.h"

#include <array>

namespace
{
// Static modules in their fixed order: Animation, Audio, ParticleSystem, LegacyParticles, Physics,
// Physics2D, TextRendering, UI, IMGUI. Each adds its line here when its library lands (and the
// array's size with it).
const std::array<StaticModuleEntry, 6> kModules = {{
    {"Animation", &RegisterAnimationModule},
    {"Audio", &RegisterAudioModule},
    {"ParticleSystem", &RegisterParticleSystemModule},
    {"Physics", &RegisterPhysicsModule},
    {"TextRendering", &RegisterTextRenderingModule},
    {"UI", &RegisterUIModule},
}};

// One line per class of the member lists (the registration test checks that none is missing).
const std::array<InternalCallTable, 81> kInternalCallTables = {{
    {"GameBehaviour", &GameBehaviourInternalCalls},
    {"Coroutine", &CoroutineInternalCalls},
    {"Object", &ObjectInternalCalls},
    {"Component", &ComponentInternalCalls},
    {"GameObject", &GameObjectInternalCalls},
    {"Behaviour", &BehaviourInternalCalls},
    {"Transform", &TransformInternalCalls},
    {"Vector3", &Vector3InternalCalls},
    {"Quaternion", &QuaternionInternalCalls},
    {"Matrix4x4", &Matrix4x4InternalCalls},
    {"Mathf", &MathfInternalCalls},
    {"Random", &RandomInternalCalls},
    {"LayerMask", &LayerMaskInternalCalls},
    {"ScriptableObject", &ScriptableObjectInternalCalls},
    {"Resources", &ResourcesInternalCalls},
    {"AsyncOperation", &AsyncOperationInternalCalls},
    {"SceneManager", &SceneManagerInternalCalls},
    {"AssetBundleCreateRequest", &AssetBundleCreateRequestInternalCalls},
    {"AssetBundleRequest", &AssetBundleRequestInternalCalls},
    {"Physics", &PhysicsInternalCalls},
    {"ContactPoint", &ContactPointInternalCalls},
    {"Rigidbody", &RigidbodyInternalCalls},
    {"Collider", &ColliderInternalCalls},
    {"BoxCollider", &BoxColliderInternalCalls},
    {"SphereCollider", &SphereColliderInternalCalls},
    {"CapsuleCollider", &CapsuleColliderInternalCalls},
    {"CharacterController", &CharacterControllerInternalCalls},
    {"AudioClip", &AudioClipInternalCalls},
    {"AudioListener", &AudioListenerInternalCalls},
    {"AudioSource", &AudioSourceInternalCalls},
    {"Time", &TimeInternalCalls},
    {"PlayerPrefs", &PlayerPrefsInternalCalls},
    {"Screen", &ScreenInternalCalls},
    {"Cursor", &CursorInternalCalls},
    {"Display", &DisplayInternalCalls},
    {"SystemInfo", &SystemInfoInternalCalls},
    {"Debug", &DebugInternalCalls},
    {"DebugLogHandler", &DebugLogHandlerInternalCalls},
    {"Animation", &AnimationInternalCalls},
    {"AnimationState", &AnimationStateInternalCalls},
    {"AnimationClip", &AnimationClipInternalCalls},
    {"Texture", &TextureInternalCalls},
    {"Texture2D", &Texture2DInternalCalls},
    {"Cubemap", &CubemapInternalCalls},
    {"Font", &FontInternalCalls},
    {"TextGenerator", &TextGeneratorInternalCalls},
    {"Shader", &ShaderInternalCalls},
    {"Material", &MaterialInternalCalls},
    {"Mesh", &MeshInternalCalls},
    {"MeshFilter", &MeshFilterInternalCalls},
    {"Renderer", &RendererInternalCalls},
    {"Gradient", &GradientInternalCalls},
    {"LineRenderer", &LineRendererInternalCalls},
    {"Camera", &CameraInternalCalls},
    {"Light", &LightInternalCalls},
    {"GL", &GLInternalCalls},
    {"Graphics", &GraphicsInternalCalls},
    {"GameCenterPlatform", &GameCenterPlatformInternalCalls},
    {"GcLeaderboard", &GcLeaderboardInternalCalls},
    {"QualitySettings", &QualitySettingsInternalCalls},
    {"Canvas", &CanvasInternalCalls},
    {"CanvasGroup", &CanvasGroupInternalCalls},
    {"CanvasRenderer", &CanvasRendererInternalCalls},
    {"AnimationCurve", &AnimationCurveInternalCalls},
    {"Event", &EventInternalCalls},
    {"RectOffset", &RectOffsetInternalCalls},
    {"GUIStyleState", &GUIStyleStateInternalCalls},
    {"GUIStyle", &GUIStyleInternalCalls},
    {"GUISettings", &GUISettingsInternalCalls},
    {"GUI", &GUIInternalCalls},
    {"GUIUtility", &GUIUtilityInternalCalls},
    {"GUIClip", &GUIClipInternalCalls},
    {"GUILayoutUtility", &GUILayoutUtilityInternalCalls},
    {"UnhandledExceptionHandler", &UnhandledExceptionHandlerInternalCalls},
    {"WWW", &WWWInternalCalls},
    {"Input", &InputInternalCalls},
    {"TouchScreenKeyboard", &TouchScreenKeyboardInternalCalls},
    {"Gyroscope", &GyroscopeInternalCalls},
    {"Handheld", &HandheldInternalCalls},
    {"Application", &ApplicationInternalCalls},
    {"TextAsset", &TextAssetInternalCalls},
}};

const std::array<ClassListEntry, 19> kClassLists = {{
    {"NativeClasses", &RegisterAllNativeClasses},
    {"InputManager", &RegisterClass_InputManager},
    {"TagManager", &RegisterClass_TagManager},
    {"PlayerSettings", &RegisterClass_PlayerSettings},
    {"BuildSettings", &RegisterClass_BuildSettings},
    {"AssetBundle", &RegisterClass_AssetBundle},
    {"PreloadData", &RegisterClass_PreloadData},
    {"ResourceManager", &RegisterClass_ResourceManager},
    {"ScriptingNativeClasses", &RegisterScriptingNativeClasses},
    {"ScriptAssetClasses", &RegisterScriptAssetClasses},
    {"RuntimeInitializeOnLoadManager", &RegisterClass_RuntimeInitializeOnLoadManager},
    {"ShaderRuntimeClasses", &RegisterShaderRuntimeClasses},
    {"TextureClasses", &RegisterTextureClasses},
    {"MeshClasses", &RegisterMeshClasses},
    {"GraphicsClasses", &RegisterGraphicsClasses},
    {"AnimationClasses", &RegisterAnimationClasses},
    {"RenderingClasses", &RegisterRenderingClasses},
    {"LightingClasses", &RegisterLightingClasses},
    {"CameraClasses", &RegisterCameraClasses},
}};

// Managed assemblies: the class library first, then the engine's API, then the player's check
// scripts (the generated default data runs them).
// The game's one assembly takes its hand-written classes, then its room graphs.
const std::array<ManagedAssemblyEntry, 5> kAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"TarvoPlayerCheck.dll", &RegisterPlayerCheckAssembly},
    {"TarvoGame.dll", &Game::RegisterGameAssembly},
    {"TarvoGame.dll", &Game::RegisterGraphsAssembly},
}};

// Device back ends by renderer: OpenGL ES 2.0 (8), 3.x (11). Metal (16) has no back end here.
const std::array<GfxBackendEntry, 2> kGfxBackends = {{
    {8, &CreateGfxDeviceGLES},
    {11, &CreateGfxDeviceGLES},
}};

const EngineRegistrationLists kLists = {
    kModules.data(),    kModules.size(),   kInternalCallTables.data(), kInternalCallTables.size(),
    kAssemblies.data(), kAssemblies.size()};
} // namespace

const EngineRegistrationLists& GetEngineRegistrations()
{
    return kLists;
}

const ClassListEntry* GetEngineClassLists(size_t* count)
{
    *count = kClassLists.size();
    return kClassLists.data();
}

void InstallEngineRegistrations()
{
    SetEngineRegistrationLists(&kLists);
    // The physics module makes the managed collisions and controller hits of its messages through
    // the bindings.
    InstallPhysicsScriptingHooks();
    InstallAudioScriptingHooks();
    InstallAnimationScriptingHooks();
    InstallCameraScriptingHooks();
    InstallUIScriptingHooks();
}

const GfxBackendEntry* GetEngineGfxBackends(size_t* count)
{
    *count = kGfxBackends.size();
    return kGfxBackends.data();
}

void InstallGfxBackends()
{
    for (const GfxBackendEntry& backend : kGfxBackends)
        SetGfxBackendFactory(backend.renderer, backend.factory);
    // Device events reach native plug-ins through the plug-in registry, above the device layer.
    SetGfxDeviceEventHook(&DispatchGraphicsDeviceEvent);
}

void RegisterEngineClassLists()
{
    size_t count = 0;
    const ClassListEntry* lists = GetEngineClassLists(&count);
    for (size_t i = 0; i < count; ++i)
        lists[i].registerClasses();
}
