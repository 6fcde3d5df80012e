#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/PhysicsInterfaces.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Tests/Common/ObjectTestSupport.h"

void PhysicsComponentTest::SetUp()
{
    const PhysicsSDK& sdk = GetPhysicsSDK();
    ASSERT_NE(nullptr, sdk.physics) << "the physics classes' init starts the kit";
    ASSERT_NE(nullptr, sdk.scene);
    m_StaticBaseline = Scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_STATIC);
    m_DynamicBaseline = Scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
    m_PreviousManager = GetManagerByIndex(kPhysicsManager);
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
        DestroySingleObject(manager);
        manager = nullptr;
    }
    SetManagerByIndex(kPhysicsManager, m_PreviousManager);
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
    return Scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_STATIC) - m_StaticBaseline;
}

physx::PxU32 PhysicsComponentTest::DynamicActorCount() const
{
    return Scene().getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC) - m_DynamicBaseline;
}

void PhysicsComponentTest::Step(float dt)
{
    Scene().simulate(dt);
    Scene().fetchResults(true);
}
