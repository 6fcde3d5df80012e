/*
 * Builds the single scripting world that the game benchmarks share, and fills the quad mesh of
 * their test widget. A function-local static guards the build, so the first call does the work and
 * later calls return at once. The build runs in a fixed order: native classes, registration lists,
 * scripting runtime, assembly names, then the managers. The lists tie in the widget, whose type is
 * registered through the GameBench.dll entry.
 */
#include "Benchmarks/Game/GameBenchWorld.h"

#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Game/Bindings/GameInternalCallTables.h"
#include "Game/GameAssembly.h"
#include "Game/Graphs/GraphsAssembly.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Physics/PhysicsClassRegistration.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/Shaders/Shader.h"

#include <array>
#include <cstdlib>

QV_DEFINE_TYPE(GameBench::BenchQuadWidget, "GameBench", "BenchQuadWidget") {}

namespace GameBench
{
void BenchQuadWidget::OnFill(qv::Ref<Game::Vector3List> vertices, qv::Ref<Game::Vector2List> uvs,
                             qv::Ref<Game::Color32List> colors)
{
    // Only the alpha comes from the widget's colour; red, green and blue stay at 255. The cast
    // truncates, so an alpha of 0.5 gives 127.5 and is stored as 127. The alpha must lie in 0 to
    // 1, since converting an out-of-range float to uint8_t is undefined.
    const TarvoEngine::Color32 c{255, 255, 255, uint8_t(colour.a * 255.0f)};
    // A unit quad hanging down from the origin: top left, bottom left, bottom right, top right.
    // The UVs below follow the same order, so index 1, the corner at (0, -1), gets UV (0, 0).
    vertices->Add(TarvoEngine::Vector3{0.0f, 0.0f, 0.0f});
    vertices->Add(TarvoEngine::Vector3{0.0f, -1.0f, 0.0f});
    vertices->Add(TarvoEngine::Vector3{1.0f, -1.0f, 0.0f});
    vertices->Add(TarvoEngine::Vector3{1.0f, 0.0f, 0.0f});
    uvs->Add(TarvoEngine::Vector2{0.0f, 1.0f});
    uvs->Add(TarvoEngine::Vector2{0.0f, 0.0f});
    uvs->Add(TarvoEngine::Vector2{1.0f, 0.0f});
    uvs->Add(TarvoEngine::Vector2{1.0f, 1.0f});
    // One colour per vertex keeps the three lists in step, each growing by four.
    for (int i = 0; i < 4; ++i)
        colors->Add(c);
}

namespace
{
qv::Assembly* RegisterGameBenchAssembly()
{
    qv::Assembly* a = qv::GetOrCreateAssembly("GameBench.dll");
    qv::RegisterType(a, BenchQuadWidget::s_Type);
    return a;
}

// The trailing comma lets the two generated tables expand side by side into one array.
#define GAME_BENCH_TABLE_(Table, Name) {Name, &Table},
const InternalCallTable kGameBenchCalls[] = {QV_GENERATED_INTERNAL_CALL_TABLES(GAME_BENCH_TABLE_)
                                                 QV_GENERATED_GAME_INTERNAL_CALL_TABLES(GAME_BENCH_TABLE_)};
#undef GAME_BENCH_TABLE_
// TarvoGame.dll appears twice because two functions register types under that name. The size must
// match the entries: a larger one would leave null entries at the end.
const std::array<ManagedAssemblyEntry, 5> kGameBenchAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
    {"TarvoGame.dll", &Game::RegisterGameAssembly},
    {"GameBench.dll", &RegisterGameBenchAssembly},
    {"TarvoGame.dll", &Game::RegisterGraphsAssembly},
}};
// The first list is empty, hence the null pointer with a zero count. The others point into static
// arrays, which outlive every use.
const EngineRegistrationLists kGameBenchLists = {
    nullptr, 0, kGameBenchCalls, std::size(kGameBenchCalls), kGameBenchAssemblies.data(), kGameBenchAssemblies.size()};
} // namespace

void EnsureGameBenchWorld()
{
    static const bool built = []
    {
        StartSceneBenchEngine(
            []
            {
                RegisterScriptingNativeClasses();
                RegisterScriptAssetClasses();
                // The widget panels' meshes, renderers and materials.
                RegisterMeshClasses();
                RegisterRenderingClasses();
                RegisterShaderRuntimeClasses();
                // The rotating items' colliders, the main camera and its tag.
                RegisterPhysicsClasses();
                RegisterCameraClasses();
                RegisterClass_TagManager();
                // The cone tint's particle system and the renderer it adds.
                RegisterParticleSystemClass();
                RegisterParticleSystemRendererClass();
            });
        SetEngineRegistrationLists(&kGameBenchLists);
        const char* argv[] = {"tarvo_game_bench"};
        // A failed start ends the process, so no benchmark runs on a half-built world.
        if (!InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv))
            std::abort();
        auto* manager = MakeBenchObject<ScriptRuntimeManager>();
        // The names are added before OnAfterLoad is called on the manager.
        manager->GetAssemblyNames().push_back(core::string("TarvoEngine.dll"));
        manager->GetAssemblyNames().push_back(core::string("TarvoGame.dll"));
        manager->GetAssemblyNames().push_back(core::string("GameBench.dll"));
        manager->OnAfterLoad(0);
        // A manager already in its slot is kept; only an empty slot is filled.
        if (GetManagerByIndexUnchecked(kDelayedCallManager) == nullptr)
            SetManagerByIndex(kDelayedCallManager, MakeBenchObject<DelayedCallManager>());
        // Real time for the widget panels.
        if (GetManagerByIndexUnchecked(kTimeManager) == nullptr)
        {
            auto* time = MakeBenchObject<TimeManager>();
            // Reset before it goes into the slot, so a lookup there cannot find the manager before
            // its reset.
            time->ResetTime(true);
            SetManagerByIndex(kTimeManager, time);
        }
        return true;
    }();
    (void)built;
}
} // namespace GameBench
