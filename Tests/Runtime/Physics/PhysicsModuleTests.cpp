// Kit start-up, the scene, the module interface object and its registration.
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxMeshes.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Physics/PhysicsSimulation.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Keeps a test that installs its own module from disturbing the one in the global slot. The member
// initialiser reads the slot before the constructor body clears it, so the old pointer is not
// lost, and the destructor puts it back even when an ASSERT leaves the test early. Copying is
// deleted because each copy would restore the slot at the end of its own life.
class ScopedPhysicsModuleSlot
{
  public:
    ScopedPhysicsModuleSlot() : m_Previous(GetPhysicsModule()) { SetPhysicsModule(nullptr); }
    ~ScopedPhysicsModuleSlot() { SetPhysicsModule(m_Previous); }
    ScopedPhysicsModuleSlot(const ScopedPhysicsModuleSlot&) = delete;
    ScopedPhysicsModuleSlot& operator=(const ScopedPhysicsModuleSlot&) = delete;

  private:
    IPhysics* m_Previous;
};

// Starts nothing itself: it checks the state the class init left behind. The pointers dereferenced
// further down are checked with ASSERT; the cooking pointer is only compared, so EXPECT is enough
// there.
TEST(PhysicsStartUp, TheClassInitStartsTheKitTheSceneAndTheHooks)
{
    const PhysicsSDK& sdk = GetPhysicsSDK();
    ASSERT_NE(sdk.physics, nullptr);
    ASSERT_NE(sdk.foundation, nullptr);
    ASSERT_NE(sdk.scene, nullptr);
    EXPECT_NE(sdk.cooking, nullptr);
    EXPECT_TRUE(sdk.initialised);
    // Every bit is set except 0x80 and 0x02, as 0xFF - 0x80 - 0x02 = 0x7D in the lowest byte.
    EXPECT_EQ(sdk.foundation->getErrorLevel(), 0xFFFFFF7Du);
    // 516 = 512 + 4. The tests that rebuild the shared scene go back to this combination before
    // they end.
    EXPECT_EQ(sdk.scene->getFlags(), 516u); // CCD and PCM, no adaptive force
    EXPECT_EQ(sdk.scene->getGravity(), physx::PxVec3(0, -9.81f, 0));
    EXPECT_EQ(sdk.scene->getCpuDispatcher(), static_cast<physx::PxCpuDispatcher*>(sdk.jobDispatcher));
    EXPECT_EQ(sdk.scene->m_FilterShader, &SimulationFilterShader);
    // A live object of its own class (a freed one would be caught here).
    EXPECT_NE(dynamic_cast<PhysXRaycast*>(GetRaycastInterface()), nullptr);
    EXPECT_NE(GetDefaultKitMaterial(), nullptr);

    // The steps are installed as plain function pointers, so comparing addresses shows that the
    // right function sits in each slot, which a null check would not.
    const PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    EXPECT_EQ(steps[kStepPhysicsRestoreInterpolatedPoses], &PhysicsRestoreInterpolatedPosesStep);
    EXPECT_EQ(steps[kStepPhysicsFixedUpdate], &PhysicsFixedUpdateStep);
    EXPECT_EQ(steps[kStepPhysicsInterpolation], &PhysicsInterpolationStep);

    EXPECT_NE(TypeOf<PhysicsManager>()->factory, nullptr);
    EXPECT_NE(TypeOf<PhysicMaterial>()->factory, nullptr);
}

// Rebuilds the shared scene for every combination of the two flags and checks that the default
// material stays the same object while its values are reset.
TEST(PhysicsStartUp, SceneFlagsFollowTheRequestAndTheDefaultMaterialIsReset)
{
    PhysicsSDK& sdk = GetPhysicsSDK();
    physx::PxMaterial* first = GetDefaultKitMaterial();
    ASSERT_NE(first, nullptr);
    struct Case
    {
        bool adaptiveForce;
        bool pcm;
        physx::PxU32 flags;
    };
    // 4 is present in every case, adaptive force adds 16 and PCM adds 512, so both together give 4
    // + 16 + 512 = 532.
    for (const Case c : {Case{false, false, 4}, Case{true, false, 20}, Case{false, true, 516}, Case{true, true, 532}})
    {
        // Moves the material away from its start values first, so that the checks on 1.0 and 0.01
        // below can only pass if creating the scene resets it.
        first->setStaticFriction(0.3f);
        first->setRestitution(0.5f);
        // The release has to clear the pointer in the SDK struct as well, since sdk is a reference
        // to the shared state and the next line reads it.
        ReleasePhysicsScene();
        EXPECT_EQ(sdk.scene, nullptr);
        CreatePhysicsScene(c.adaptiveForce, c.pcm);
        ASSERT_NE(sdk.scene, nullptr);
        EXPECT_EQ(sdk.scene->getFlags(), c.flags);
        // The same first material, back to its start values.
        EXPECT_EQ(GetDefaultKitMaterial(), first);
        EXPECT_FLOAT_EQ(first->getStaticFriction(), 1.0f);
        EXPECT_FLOAT_EQ(first->getDynamicFriction(), 1.0f);
        EXPECT_FLOAT_EQ(first->getRestitution(), 0.01f);
    }
    // The loop ends with a scene whose flags are 532. The scene is shared by the suite, and other
    // tests expect 516, so it is rebuilt with PCM alone.
    ReleasePhysicsScene();
    CreatePhysicsScene(false, true);
}

// Drives a local registry through its callbacks in order, so only the functions registered here
// run. The slot guard is declared first and therefore destroyed last, after the registry is gone.
TEST(PhysicsModuleRegistration, StartUpInstallsTheInterfaceAndShutDownFreesIt)
{
    ScopedPhysicsModuleSlot slot;
    ModuleRegistry registry;
    RegisterPhysicsModuleCallbacks(registry);
    // Invoked while the slot is still empty, to show that the secondary callback installs nothing
    // and that the module found later comes from start-up.
    registry.moduleSecondary.Invoke(registry);
    EXPECT_EQ(GetPhysicsModule(), nullptr);
    registry.moduleStartup.Invoke(registry);
    IPhysics* module = GetPhysicsModule();
    ASSERT_NE(module, nullptr);
    // The object must sit on a 16-byte boundary: an address ending in 0x30 passes, one ending in
    // 0x38 does not.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(module) % 16, 0u);
    EXPECT_NE(dynamic_cast<PhysicsModule*>(module), nullptr);
    // After this call the local pointer must not be used any more; only the slot is read.
    registry.moduleShutdown.Invoke(registry);
    EXPECT_EQ(GetPhysicsModule(), nullptr);
}

// A made-up address that serves as a recognisable result. It is only passed through and compared,
// so nothing may dereference it.
qv::Object* s_FactoryResult = reinterpret_cast<qv::Object*>(0x1000);
Collision* s_FactoryArgument = nullptr;
// Notes the address of its argument, which lets the test tell the caller's own collision from a
// copy of it.
qv::Object* RecordingCollisionFactory(Collision& collision)
{
    s_FactoryArgument = &collision;
    return s_FactoryResult;
}

TEST(PhysicsModuleInterface, ManagedCollisionsComeFromTheInstalledFactoryOnly)
{
    PhysicsModule module;
    Collision collision;
    // The setter returns the factory it replaces. Keeping that value allows it to be restored at
    // the end, and installing null gives the first call below its starting state.
    const ManagedCollisionFactory previous = SetManagedCollisionFactory(nullptr);
    EXPECT_EQ(module.CreateManagedCollision(collision), nullptr);
    // What the setter answers is under test here.
    SetManagedCollisionFactory(&RecordingCollisionFactory); // NOLINT(scoped-global)
    EXPECT_EQ(module.CreateManagedCollision(collision), s_FactoryResult);
    EXPECT_EQ(s_FactoryArgument, &collision);
    // Restores the earlier factory and, in the same call, checks that the setter hands back the
    // one being replaced.
    EXPECT_EQ(SetManagedCollisionFactory(previous), &RecordingCollisionFactory); // NOLINT(scoped-global)
}

TEST_F(PhysicsManagerTest, TheInterfaceReadsTheManagersGravityAndAnswersNothingForMeshes)
{
    PhysicsModule module;
    // Three different components, so that a swapped or repeated axis would show.
    manager->SetGravity(Vector3f(1, 2, 3));
    const Vector3f g = module.GetGravity();
    EXPECT_EQ(g.x, 1.0f);
    EXPECT_EQ(g.y, 2.0f);
    EXPECT_EQ(g.z, 3.0f);
    // Back to the value that the start-up test reads from the scene.
    manager->SetGravity(Vector3f(0, -9.81f, 0));
    // No meshes exist: the mesh operations answer null or false and leave nothing behind.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.push_back(1);
    // Null data with a length of 64: the length alone must not lead to a read.
    EXPECT_EQ(module.CreateMeshFromBakedData(true, nullptr, 64), nullptr);
    const uint8_t garbage[16] = {0xde, 0xad, 0xbe, 0xef};
    {
        ConsoleCapture capture; // the kit may report the bad bytes
        // The same bytes are tried with both values of the first argument, so each path has to
        // reject them with null.
        EXPECT_EQ(module.CreateMeshFromBakedData(false, garbage, sizeof garbage), nullptr);
        EXPECT_EQ(module.CreateMeshFromBakedData(true, garbage, sizeof garbage), nullptr);
    }
    EXPECT_EQ(module.CreateHeightField(physx::PxHeightFieldDesc()), nullptr);
    module.FreeBlock(nullptr);
    // The block is handed over: the test does not free it afterwards. It comes from the global
    // operator new, so FreeBlock has to release it in a matching way.
    module.FreeBlock(::operator new(32));
}

TEST(PhysicsStartUpDeathTest, AKitThatCannotStartLeavesPhysicsOffWithAnError)
{
    // The block runs in a child process, so shutting the kit down there leaves the suite's kit
    // alone. The order matters: the module's foundation has to go first, because PhysX allows one
    // per process, and the other foundation must exist before InitializePhysics is called. The
    // manager is then used without a scene. Exit code 0 comes from the _exit at the end, which
    // skips static destructors.
    EXPECT_EXIT(
        {
            CleanupPhysics();
            CHILD_CHECK(GetPhysicsSDK().physics == nullptr);
            CHILD_CHECK(GetRaycastInterface() == nullptr);
            // A foundation that is not the module's makes the kit refuse a second one.
            struct : physx::PxErrorCallback
            {
                // Discards what it is given. The foundation keeps using this object and the
                // allocator, so both are locals that live until the child exits.
                void reportError(physx::PxErrorCode::Enum, const char*, const char*, int) override {}
            } errors;
            NovodexAllocator allocator;
            physx::PxFoundation* other = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, allocator, errors);
            CHILD_CHECK(other != nullptr);
            ConsoleCapture capture;
            InitializePhysics();
            CHILD_CHECK(capture.Contains("Couldn't load physics"));
            CHILD_CHECK(GetPhysicsSDK().physics == nullptr);
            CHILD_CHECK(GetPhysicsSDK().foundation == nullptr);
            CHILD_CHECK(!GetPhysicsSDK().initialised);
            // Every operation is skipped; the manager only keeps its values.
            PhysicsManager* manager = static_cast<PhysicsManager*>(
                Object::Produce(TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            manager->SetGravity(Vector3f(0, -1, 0));
            CHILD_CHECK(manager->GetGravity().y == -1.0f);
            manager->SetDefaultContactOffset(-1.0f);
            manager->Simulate(0.02f);
            manager->OnLevelUnloaded();
            DestroySingleObject(manager);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Checks the task by hand, without a simulation step.
TEST(PhysicsCompletionTask, StartsWithOneReferenceForTheSceneAndRunMarksItDone)
{
    CompletionTask task;
    EXPECT_STREQ(task.getName(), "Completion Task");
    physx::PxScene& scene = *GetPhysicsSDK().scene;
    task.Start(scene);
    EXPECT_EQ(task.getTaskManager(), scene.getTaskManager());
    EXPECT_EQ(task.getReference(), 1);
    // No continuation: nothing is chained after this task, so its own done state is what a waiting
    // thread can look at.
    EXPECT_EQ(task.getContinuation(), nullptr);
    EXPECT_FALSE(task.IsDone());
    EXPECT_EQ(task.GetScene(), &scene);
    // Called directly instead of through a dispatcher, so the change in IsDone comes from run
    // itself.
    task.run();
    EXPECT_TRUE(task.IsDone());
}
} // namespace
