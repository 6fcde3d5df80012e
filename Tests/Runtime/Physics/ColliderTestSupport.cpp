#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include "Platform/PhysX/PxFoundation.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxTask.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/PhysicsInterfaces.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cstdlib>

void RegisterPhysicsClasses();

namespace collider_test_support
{
const bool s_ClassesListed = AddSuiteClassList(&RegisterPhysicsClasses);

struct TestKitAllocator : physx::PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* pointer) override { std::free(pointer); }
};

struct TestKitErrors : physx::PxErrorCallback
{
    KitErrorLog* log = nullptr;
    void reportError(physx::PxErrorCode::Enum, const char* message, const char*, int) override
    {
        if (log != nullptr)
            log->messages.push_back(message != nullptr ? message : "");
    }
};

// Runs each kit task at once on the submitting thread.
struct InlineDispatcher : physx::PxCpuDispatcher
{
    void submitTask(physx::PxBaseTask& task) override
    {
        task.run();
        task.release();
    }
    physx::PxU32 getWorkerCount() const override { return 0; }
};

// Triggers report touches; everything else collides.
physx::PxFilterFlags TestFilterShader(physx::PxFilterObjectAttributes a0, physx::PxFilterData,
                                      physx::PxFilterObjectAttributes a1, physx::PxFilterData,
                                      physx::PxPairFlags& pairFlags, const void*, physx::PxU32)
{
    if (physx::PxFilterObjectIsTrigger(a0) || physx::PxFilterObjectIsTrigger(a1))
        pairFlags = physx::PxPairFlag::eNOTIFY_TOUCH_FOUND | physx::PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        pairFlags = physx::PxPairFlag::eSOLVE_CONTACT | physx::PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return physx::PxFilterFlag::eDEFAULT;
}

TestKitAllocator s_Allocator;
TestKitErrors s_Errors;
InlineDispatcher s_Dispatcher;
} // namespace collider_test_support

using namespace collider_test_support;

void PhysicsComponentTest::SetUp()
{
    (void)s_ClassesListed;
    s_Errors.log = &kitErrors;
    m_SavedSDK = GetPhysicsSDK();
    PhysicsSDK& sdk = GetPhysicsSDK();
    sdk.foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, s_Allocator, s_Errors);
    ASSERT_NE(nullptr, sdk.foundation);
    sdk.physics = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *sdk.foundation, physx::PxTolerancesScale());
    ASSERT_NE(nullptr, sdk.physics);
    ASSERT_NE(nullptr, sdk.physics->createMaterial(0.6f, 0.6f, 0.0f)); // the default material
    physx::PxSceneDesc desc(sdk.physics->getTolerancesScale());
    desc.gravity = physx::PxVec3(0, 0, 0);
    desc.filterShader = &TestFilterShader;
    desc.cpuDispatcher = &s_Dispatcher;
    sdk.scene = sdk.physics->createScene(desc);
    ASSERT_NE(nullptr, sdk.scene);
    manager = static_cast<PhysicsManager*>(
        Object::Produce(TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, manager);
    manager->ResetDefaults();
    SetManagerByIndex(kPhysicsManager, manager);
}

void PhysicsComponentTest::TearDown()
{
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* o = InstanceIDToObjectNoLoad(*it))
            DestroyGameObjectTree(static_cast<GameObject*>(o));
    m_Objects.clear();
    if (manager != nullptr)
    {
        SetManagerByIndex(kPhysicsManager, nullptr);
        DestroySingleObject(manager);
        manager = nullptr;
    }
    PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.scene != nullptr)
        sdk.scene->release();
    if (sdk.physics != nullptr)
        sdk.physics->release();
    if (sdk.foundation != nullptr)
        sdk.foundation->release();
    sdk = m_SavedSDK;
    s_Errors.log = nullptr;
}

GameObject* PhysicsComponentTest::MakeObject(const char* name, GameObject* parent, const Vector3f& position,
                                             bool active)
{
    GameObject* go = MakeGameObject(name, false);
    Transform* t = go->QueryTransform();
    if (parent != nullptr)
        t->SetParent(parent->QueryTransform(), 0);
    else
        m_Objects.push_back(go->GetInstanceID());
    t->SetLocalPosition(position);
    if (active)
        go->Activate();
    return go;
}

Component* PhysicsComponentTest::AddComponentOfType(GameObject* go, const TypeRecord* type)
{
    return AddComponent(*go, type);
}

void PhysicsComponentTest::DestroyComponent(Component* component)
{
    DestroyObjectChecked(component, false);
}

physx::PxU32 PhysicsComponentTest::StaticActorCount() const
{
    return Scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_STATIC);
}

physx::PxU32 PhysicsComponentTest::DynamicActorCount() const
{
    return Scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
}

void PhysicsComponentTest::Step(float dt)
{
    Scene().simulate(dt);
    Scene().fetchResults(true);
}
