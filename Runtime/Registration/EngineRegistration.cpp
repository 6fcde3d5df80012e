#include "Runtime/Registration/EngineRegistration.h"

#include "Managed/PlayerCheck/FrameCounter.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Managed/UI/UIAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Bindings/AnimationBindings.h"
#include "Runtime/Bindings/ApplicationBindings.h"
#include "Runtime/Bindings/AudioBindings.h"
#include "Runtime/Bindings/CameraBindings.h"
#include "Runtime/Bindings/CullingGroupBindings.h"
#include "Runtime/Bindings/IMGUIBindings.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Bindings/NetworkBindings.h"
#include "Runtime/Bindings/Physics2DBindings.h"
#include "Runtime/Bindings/PhysicsBindings.h"
#include "Runtime/Bindings/UIBindings.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxPluginEvents.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetalFactory.h"
#include "Runtime/GfxDevice/Metal/GraphicsMetalInterface.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/ParticleSystem/ParticleEmitter.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Procedural/ProceduralModule.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Scripting/PluginInterfaceRegistry.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/Video/VideoModule.h"

#include <array>
#include <iterator>

namespace
{
// Static modules in their fixed order: Animation, Audio, ParticleSystem, LegacyParticles, Physics,
// Physics2D, TextRendering, UI, IMGUI, Sprites, GI, Network, Procedural, then Video. Each adds its line here when its
// library lands (and the array's size with it).
const std::array<StaticModuleEntry, 14> kModules = {{
    {"Animation", &RegisterAnimationModule},
    {"Audio", &RegisterAudioModule},
    {"ParticleSystem", &RegisterParticleSystemModule},
    {"LegacyParticles", &RegisterLegacyParticlesModule},
    {"Physics", &RegisterPhysicsModule},
    {"Physics2D", &RegisterPhysics2DModule},
    {"TextRendering", &RegisterTextRenderingModule},
    {"UI", &RegisterUIModule},
    {"IMGUI", &RegisterIMGUIModule},
    {"Sprites", &RegisterSpritesModule},
    {"GI", &RegisterGIModule},
    {"Network", &RegisterNetworkModule},
    {"Procedural", &RegisterProceduralModule},
    {"Video", &RegisterVideoModule},
}};

// Every internal-call table the member lists generate (tools/gen-managed-api.py), one per class.
#define TARVO_REGISTRATION_TABLE_(Table, Name) {Name, &Table},
const InternalCallTable kInternalCallTables[] = {QV_GENERATED_INTERNAL_CALL_TABLES(TARVO_REGISTRATION_TABLE_)};
#undef TARVO_REGISTRATION_TABLE_

const std::array<ClassListEntry, 21> kClassLists = {{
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
    {"NetworkClasses", &RegisterNetworkClasses},
    {"ProceduralClasses", &RegisterProceduralClasses},
}};

// Managed assemblies: the class library first, then the engine's API and its UI library, then the
// player's check scripts (the generated default data runs them). The game's assembly is the
// player's to add (Classes/GameRegistration.h).
const std::array<ManagedAssemblyEntry, 4> kAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"TarvoEngine.UI.dll", &TarvoEngine::UI::RegisterUIAssembly},
    {"TarvoPlayerCheck.dll", &RegisterPlayerCheckAssembly},
}};

// Device back ends by renderer: OpenGL ES 2.0 (8), 3.x (11), Metal (16; null without the framework).
const std::array<GfxBackendEntry, 3> kGfxBackends = {{
    {8, &CreateGfxDeviceGLES},
    {11, &CreateGfxDeviceGLES},
    {16, &CreateGfxDeviceMetal},
}};

// The Metal back end's interface for native plug-ins, registered with the engine's own (order 0,
// after the registry is made).
void RegisterGraphicsMetalInterface(void*)
{
    GetPluginInterfaceRegistry()->RegisterInterfaceSplit(kGraphicsMetalInterfaceHigh, kGraphicsMetalInterfaceLow,
                                                         GetGraphicsMetalInterface());
}
const StaticInitRegistrar s_GraphicsMetalInterface(&RegisterGraphicsMetalInterface, nullptr, 0);

const EngineRegistrationLists kLists = {kModules.data(),     kModules.size(),
                                        kInternalCallTables, std::size(kInternalCallTables),
                                        kAssemblies.data(),  kAssemblies.size()};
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
    InstallPhysics2DScriptingHooks();
    InstallAudioScriptingHooks();
    InstallAnimationScriptingHooks();
    InstallNetworkScriptingHooks();
    InstallCameraScriptingHooks();
    InstallCullingGroupScriptingHooks();
    InstallApplicationScriptingHooks();
    InstallUIScriptingHooks();
    InstallIMGUIScriptingHooks();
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
