// One mouse-events pass (SendMouseEvents.DoSendMouseEvents over 2 screen cameras, the pointer over
// one of 100 colliders, a button held) against the two cameras' event raycasts alone
// (Camera.RaycastTry and RaycastTry2D through their internal calls). Both sides ask the same ray
// query: a stand-in that tests the ray against 100 unit spheres, so the ratio is the cost of the
// pass around the raycasts.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Managed/TarvoEngine/SendMouseEvents.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/RegistrationLists.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int kColliders = 100;

// 100 unit spheres in a row along x at z = 10; the nearest one the ray passes through is hit.
class SphereRowRaycast final : public IRaycast
{
  public:
    // Entry i belongs to sphere i. Raycast indexes this without a check, so it must hold
    // kColliders entries before the first ray is cast.
    std::vector<GameObject*> owners;

    // Projects the vector to each centre onto the ray, which needs a direction of unit length. For
    // a ray from the origin along +z, sphere 50 at (0, 0, 10) gives along 10 and away 0, a hit;
    // sphere 51 at (2, 0, 10) gives away 104 - 100 = 4, a miss. The layer mask and trigger setting
    // are ignored.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float maxDistance, int32_t,
                 QueryTriggerInteraction) override
    {
        // Starting from the limit makes the one comparison below reject spheres at or past
        // maxDistance as well as those behind a nearer hit. On a tie the lower index stays.
        float best = maxDistance;
        m_Hit = nullptr;
        for (int i = 0; i < kColliders; ++i)
        {
            // Sphere 0 sits at x = -100, sphere 50 at 0 and sphere 99 at 98. A spacing of 2 means
            // that neighbours of radius 1 just touch.
            const Vector3f centre(static_cast<float>(i - kColliders / 2) * 2.0f, 0.0f, 10.0f);
            const Vector3f to(centre.x - origin.x, centre.y - origin.y, centre.z - origin.z);
            const float along = to.x * direction.x + to.y * direction.y + to.z * direction.z;
            // The squared distance from the centre to the ray's line, by Pythagoras; comparing it
            // with the squared radius, 1, avoids a square root.
            const float away = to.x * to.x + to.y * to.y + to.z * to.z - along * along;
            if (along > 0.0f && away <= 1.0f && along < best)
            {
                best = along;
                m_Hit = owners[static_cast<size_t>(i)];
            }
        }
        hit = RaycastHit{};
        // This is the distance to the point on the ray closest to the centre, not to the surface:
        // 10, not 9, for a ray from the origin straight at sphere 50. On a miss it holds
        // maxDistance.
        hit.distance = best;
        return m_Hit != nullptr;
    }
    void RaycastAll(const Vector3f&, const Vector3f&, float, int32_t, QueryTriggerInteraction,
                    dynamic_array<RaycastHit>&) override
    {
    }
    // Answers from the last Raycast and ignores the hit passed in, so it has to be asked before
    // another ray is cast; after a miss it returns null.
    GameObject* GetHitGameObject(const RaycastHit&) const override { return m_Hit; }
    void CollideParticleSegments(const ParticleSegmentBlock*, size_t, int32_t, dynamic_array<ParticleCollisionHit>&,
                                 int32_t, QueryTriggerInteraction, int32_t, bool, bool) override
    {
    }
    void TestParticleTriggers(TriggerQueryBlock*, size_t, Component* const*, size_t) override {}

  private:
    GameObject* m_Hit = nullptr;
};

// Turns each entry of the generated list into one {name, table address} element, so the array
// follows the list without edits here.
#define MOUSE_BENCH_TABLE_(Table, Name) {Name, &Table},
const InternalCallTable kMouseBenchCalls[] = {QV_GENERATED_INTERNAL_CALL_TABLES(MOUSE_BENCH_TABLE_)};
#undef MOUSE_BENCH_TABLE_
const std::array<ManagedAssemblyEntry, 2> kMouseBenchAssemblies = {{
    {"mscorlib.dll", &qv::RegisterClassLibrary},
    {"TarvoEngine.dll", &RegisterTarvoEngineAssembly},
}};
// Holds pointers into the two arrays above, which have static storage and so outlive the runtime's
// use of them.
const EngineRegistrationLists kMouseBenchLists = {nullptr,
                                                  0,
                                                  kMouseBenchCalls,
                                                  std::size(kMouseBenchCalls),
                                                  kMouseBenchAssemblies.data(),
                                                  kMouseBenchAssemblies.size()};

// The device, the screen surface and the ray query are members whose addresses are handed to the
// engine. The world must therefore not move or be destroyed while a benchmark runs, which is why
// MouseBenchWorld() never deletes it.
struct MouseWorld
{
    GfxDeviceNull device;
    RenderSurfaceBase screen{};
    SphereRowRaycast rays;
    InputManager* input = nullptr;
    qv::Ref<TarvoEngine::Camera>* cameras = nullptr;

    MouseWorld()
    {
        GetMemoryManager().InitializeMainThread();
        ObjectModelStaticInit();
        RegisterAllNativeClasses();
        RegisterScriptingNativeClasses();
        RegisterScriptAssetClasses();
        RegisterClass_InputManager();
        RegisterTextureClasses();
        RegisterGraphicsClasses();
        RegisterShaderRuntimeClasses();
        RegisterMeshClasses();
        RegisterRenderingClasses();
        RegisterCameraClasses();
        // Follows every class registration above; a class added to this benchmark has to be
        // registered before this point to get an index with the others.
        AssignRuntimeTypeIndices(*GetTypeRegistry());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        InitializeManagerContextTypes();
        CallTypeInitCallbacks(*GetTypeRegistry());
        GetMessageHandler().Build();
        SetGfxDevice(&device);
        // Set before InitializeScriptingRuntime, whose own arguments carry just directories and
        // the command line, no assemblies or call tables.
        SetEngineRegistrationLists(&kMouseBenchLists);
        const char* argv[] = {"tarvo_bindings_bench"};
        // Nothing below can work without the runtime, so a failed start ends the process here.
        if (!InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv))
            std::abort();
        auto* manager = static_cast<ScriptRuntimeManager*>(
            Object::Produce(TypeOf<ScriptRuntimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The assembly name has to be in the list before OnAfterLoad runs on the manager.
        manager->GetAssemblyNames().push_back(core::string("TarvoEngine.dll"));
        manager->OnAfterLoad(0);
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerByIndex(kInputManager, input);
        CreateRenderManager();
        SetRaycastInterface(&rays);

        // 1024 by 768 puts the screen's middle at (512, 384), the pointer position used here and
        // in the baseline. Changing the size means changing both.
        screen.width = 1024;
        screen.height = 768;
        screen.colorSurface = 1;
        // Raw room for two references; the loop constructs each one in place before assigning to
        // it.
        cameras =
            static_cast<qv::Ref<TarvoEngine::Camera>*>(qv::Heap::AllocRoot(2 * sizeof(qv::Ref<TarvoEngine::Camera>)));
        for (int i = 0; i < 2; ++i)
        {
            new (&cameras[i]) qv::Ref<TarvoEngine::Camera>();
            GameObject& go = CreateGameObject(i == 0 ? "Near" : "Far", {"Transform"});
            auto* camera =
                static_cast<Camera*>(Object::Produce(TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
            camera->ResetDefaults();
            // Near gets depth 0 and Far depth 1, so the two cameras have a definite order.
            camera->SetDepth(static_cast<float>(i));
            camera->SetClearFlags(i == 0 ? 2 : 3);
            RenderSurfaceHandle color = &screen;
            // Both cameras draw to the one screen surface.
            camera->SetTargetBuffers(&color, 1, nullptr);
            go.AddComponentInternal(camera);
            // Comes after the camera is configured and attached, so that activation finds it
            // complete.
            go.Activate();
            cameras[i] = qv::AsObject<TarvoEngine::Camera>(GetOrCreateScriptingWrapper(camera));
        }
        // These objects have no colliders or positions of their own; where they "are" comes from
        // the formula in Raycast, and they just serve as the objects it reports.
        for (int i = 0; i < kColliders; ++i)
            rays.owners.push_back(&CreateGameObject("Collider", {"Transform"}));
        // The pointer in the middle of the screen, over the collider in front of the cameras.
        input->SetMousePosition(512.0f, 384.0f);
        // Nothing releases the button again, so it is still held in every later pass.
        input->SetKeyState(InputManager::kMouseButton0, true);
    }
};

MouseWorld& MouseBenchWorld()
{
    static MouseWorld* world = new MouseWorld();
    return *world;
}

void BM_DoSendMouseEvents(benchmark::State& state)
{
    // Called for its setup alone: the pass takes no cameras or pointer as arguments and works from
    // the engine state the world installed.
    MouseBenchWorld();
    for (auto _ : state)
        TarvoEngine::SendMouseEvents::DoSendMouseEvents(1);
    // One item is a whole pass over both cameras, and in the baseline one round of both cameras'
    // raycasts, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoSendMouseEvents);

// Baseline: the event raycasts of both cameras, as the pass asks them, and nothing else.
void BM_CameraRaycastTryAlone(benchmark::State& state)
{
    MouseWorld& world = MouseBenchWorld();
    // Written out, since the baseline doesn't read the input manager; it must equal the position
    // MouseWorld sets.
    const TarvoEngine::Vector3 pointer{512.0f, 384.0f, 0.0f};
    for (auto _ : state)
        for (int i = 0; i < 2; ++i)
        {
            qv::Ref<TarvoEngine::Camera>& camera = world.cameras[i];
            // Made once for a camera and used by both queries, so a round costs two rays and four
            // raycasts.
            TarvoEngine::Ray ray = camera->ScreenPointToRay(pointer);
            benchmark::DoNotOptimize(
                TarvoEngine::icall::Camera_INTERNAL_CALL_RaycastTry(camera, ray, 1000.0f, -1).get());
            benchmark::DoNotOptimize(
                TarvoEngine::icall::Camera_INTERNAL_CALL_RaycastTry2D(camera, ray, 1000.0f, -1).get());
        }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraRaycastTryAlone);
} // namespace
