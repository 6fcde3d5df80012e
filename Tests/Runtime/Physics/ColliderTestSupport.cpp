/*
 * Gives the physics component tests their common ground: a cooked triangle strip and the bodies of
 * the fixture's functions. SetUp notes how many static and dynamic actors the scene already holds,
 * then puts a new physics manager in the manager table; the two count functions later subtract
 * those baselines. MakeObject remembers root objects by instance ID, and a child is left to go
 * with its parent's tree. TearDown destroys the roots, then the manager, and last puts the earlier
 * manager back.
 */
#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include "Platform/PhysX/PxCooking.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <algorithm>
#include <cstring>

namespace collider_test_support
{
struct ByteStream : physx::PxOutputStream, physx::PxInputStream
{
    std::vector<uint8_t> bytes;
    size_t readAt = 0;
    physx::PxU32 write(const void* source, physx::PxU32 count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(source);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    physx::PxU32 read(void* destination, physx::PxU32 count) override
    {
        // A read past the end is cut short instead of failing: with 10 bytes stored and readAt at
        // 8, a request for 4 copies 2 and returns 2.
        const size_t n = std::min<size_t>(count, bytes.size() - readAt);
        std::memcpy(destination, bytes.data() + readAt, n);
        readAt += n;
        return static_cast<physx::PxU32>(n);
    }
};
} // namespace collider_test_support

physx::PxTriangleMesh* CookTestTriangleStrip(int squares, float z)
{
    std::vector<physx::PxVec3> points;
    std::vector<physx::PxU32> indices;
    for (int i = 0; i < squares; ++i)
    {
        const float x = static_cast<float>(i) * 2.0f;
        // Taken before the four pushes, so the indices point at this square's own corners: square
        // 1 has base 4 and triangles (4,5,6) and (6,5,7), both wound to face -z.
        const physx::PxU32 base = static_cast<physx::PxU32>(points.size());
        points.push_back({x, 0, z});
        points.push_back({x, 1, z});
        points.push_back({x + 1, 0, z});
        points.push_back({x + 1, 1, z});
        indices.insert(indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    physx::PxTriangleMeshDesc desc;
    desc.points = {static_cast<physx::PxU32>(points.size()), sizeof(physx::PxVec3), points.data()};
    desc.triangles = {static_cast<physx::PxU32>(indices.size() / 3), 3 * sizeof(physx::PxU32), indices.data()};
    const PhysicsSDK& sdk = GetPhysicsSDK();
    if (sdk.cooking == nullptr || sdk.physics == nullptr)
        return nullptr;
    // The cooked form passes through memory alone: cooking appends to the stream and creation
    // reads it from byte 0. The caller holds the returned mesh and must release it.
    collider_test_support::ByteStream stream;
    if (!sdk.cooking->cookTriangleMesh(desc, stream))
        return nullptr;
    return sdk.physics->createTriangleMesh(stream);
}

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
    // Newest roots go first. Looking each up by ID lets a test destroy an object itself, since an
    // ID that finds nothing is skipped.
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
    // Made inactive so that parent and position are in place before Activate; components are added
    // afterwards by the test.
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
    // The count is unsigned, so it is meaningful only while the baseline actors are still in the
    // scene.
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
