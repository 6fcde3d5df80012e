#include "Platform/PhysX/PxGeometry.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Physics/ColliderTestSupport.h"

#include <cmath>

using PrimitiveColliderTest = PhysicsComponentTest;

namespace primitive_collider_tests
{
physx::PxBoxGeometry BoxOf(const BoxCollider* box)
{
    physx::PxBoxGeometry g;
    EXPECT_TRUE(box->GetShape()->getBoxGeometry(g));
    return g;
}

physx::PxCapsuleGeometry CapsuleOf(const CapsuleCollider* capsule)
{
    physx::PxCapsuleGeometry g;
    EXPECT_TRUE(capsule->GetShape()->getCapsuleGeometry(g));
    return g;
}

// The collider fields of every primitive, without the game-object link.
struct StoredColliderBase
{
    PPtr<PhysicMaterial> material;
    bool isTrigger = false;
    bool enabled = true;
    template <typename TF> void TransferBase(TF& t)
    {
        t.Transfer(material, "m_Material");
        t.Transfer(isTrigger, "m_IsTrigger");
        t.Transfer(enabled, "m_Enabled");
        t.Align();
    }
};

// The first box layout: half size in "m_Extents".
struct BoxColliderV1 : StoredColliderBase
{
    Vector3f extents{0.5f, 1.0f, 2.0f};
    Vector3f center{0, 1, 0};
    static const char* GetTypeString() { return "BoxCollider"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        TransferBase(t);
        t.Align();
        t.Transfer(extents, "m_Extents");
        t.Transfer(center, "m_Center");
    }
};

struct StoredCapsule : StoredColliderBase
{
    float radius = 0.5f;
    float height = 2.0f;
    int32_t direction = 1;
    Vector3f center;
    static const char* GetTypeString() { return "CapsuleCollider"; }
    template <typename TF> void Transfer(TF& t)
    {
        TransferBase(t);
        t.Align();
        t.Transfer(radius, "m_Radius");
        t.Transfer(height, "m_Height");
        t.Transfer(direction, "m_Direction");
        t.Transfer(center, "m_Center");
    }
};

template <typename Stored> void ReadInto(Stored& stored, Object& target)
{
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(kDontTransferComponentGameObject, bytes);
    writer.TransferRoot(stored, Stored::GetTypeString());
    TypeTree tree;
    GenerateTypeTree(stored, Stored::GetTypeString(), tree, kDontTransferComponentGameObject);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(kDontTransferComponentGameObject, TypeTreeIterator(&tree, 0), source, 0, bytes.size());
    target.TransferVersionTolerantReader(reader);
}
} // namespace primitive_collider_tests

TEST_F(PrimitiveColliderTest, BoxHalfExtentsArePositiveAndNegativeScaleWarnsOnlyForALiveShape)
{
    GameObject* go = MakeObject("Mirror");
    go->QueryTransform()->SetLocalScale(Vector3f(-1, 1, 1));
    BoxCollider* box = Add<BoxCollider>(go);
    box->SetSize(Vector3f(2, 2, 2));
    ASSERT_NE(nullptr, box->GetShape());
    EXPECT_NEAR(1.0f, primitive_collider_tests::BoxOf(box).halfExtents.x, 1e-6f);
    EXPECT_TRUE(box->IsNegativeScaleWarningQueued());
    // Rebuilding destroys the old shape first, so creation itself does not warn.
    box->RecreateShape();
    EXPECT_FALSE(box->IsNegativeScaleWarningQueued());
    go->QueryTransform()->SetLocalScale(Vector3f(-2, 1, 1));
    EXPECT_TRUE(box->IsNegativeScaleWarningQueued());
    EXPECT_NEAR(2.0f, primitive_collider_tests::BoxOf(box).halfExtents.x, 1e-6f);
    go->QueryTransform()->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_FALSE(box->IsNegativeScaleWarningQueued());
    box->SetSize(Vector3f(-4, 2, 2));
    EXPECT_TRUE(box->IsNegativeScaleWarningQueued());
    box->SetSize(Vector3f(4, 2, 2));
    EXPECT_FALSE(box->IsNegativeScaleWarningQueued());
    // Destroying the collider leaves no record in the manager's list.
    box->SetSize(Vector3f(-4, 2, 2));
    DestroyComponent(box);
}

TEST_F(PrimitiveColliderTest, ZeroSizeBoxGetsTheSmallestHalfExtent)
{
    BoxCollider* box = Add<BoxCollider>(MakeObject("Flat"));
    box->SetSize(Vector3f(0, 1, 0));
    const physx::PxBoxGeometry g = primitive_collider_tests::BoxOf(box);
    EXPECT_EQ(1.1920929e-7f, g.halfExtents.x);
    EXPECT_NEAR(0.5f, g.halfExtents.y, 1e-6f);
    EXPECT_EQ(1.1920929e-7f, g.halfExtents.z);
}

TEST_F(PrimitiveColliderTest, BoxCenterScalesWithTheObject)
{
    GameObject* go = MakeObject("Big", nullptr, Vector3f(1, 0, 0));
    go->QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    BoxCollider* box = Add<BoxCollider>(go);
    box->SetCenter(Vector3f(0, 1, 0));
    const physx::PxTransform pose = box->GetShape()->getActor()->getGlobalPose();
    EXPECT_NEAR(1.0f, pose.p.x, 1e-5f);
    EXPECT_NEAR(2.0f, pose.p.y, 1e-5f);
    EXPECT_NEAR(1.0f, primitive_collider_tests::BoxOf(box).halfExtents.x, 1e-5f);
}

TEST_F(PrimitiveColliderTest, SphereRadiusScalesWithTheLargestAxis)
{
    GameObject* go = MakeObject("Ball");
    go->QueryTransform()->SetLocalScale(Vector3f(1, 2, 0.5f));
    SphereCollider* sphere = Add<SphereCollider>(go);
    physx::PxSphereGeometry g;
    ASSERT_TRUE(sphere->GetShape()->getSphereGeometry(g));
    EXPECT_NEAR(1.0f, g.radius, 1e-6f);
    go->QueryTransform()->SetLocalScale(Vector3f(-3, 1, 1));
    ASSERT_TRUE(sphere->GetShape()->getSphereGeometry(g));
    EXPECT_NEAR(1.5f, g.radius, 1e-6f);
    sphere->SetRadius(0);
    ASSERT_TRUE(sphere->GetShape()->getSphereGeometry(g));
    EXPECT_EQ(1e-5f, g.radius);
    Vector3f center, extents;
    sphere->SetRadius(1);
    sphere->GetBounds(center, extents);
    EXPECT_NEAR(3.0f, extents.y, 1e-5f);
}

TEST_F(PrimitiveColliderTest, CapsuleGeometryFollowsItsAxisAndScale)
{
    GameObject* go = MakeObject("Pill");
    go->QueryTransform()->SetLocalScale(Vector3f(1, 2, 3));
    CapsuleCollider* capsule = Add<CapsuleCollider>(go);
    capsule->SetRadius(0.5f);
    capsule->SetHeight(4.0f);
    capsule->SetDirection(2);
    // Height along z scales by 3, radius by max(1, 2).
    physx::PxCapsuleGeometry g = primitive_collider_tests::CapsuleOf(capsule);
    EXPECT_NEAR(1.0f, g.radius, 1e-6f);
    EXPECT_NEAR((12.0f - 2.0f) * 0.5f, g.halfHeight, 1e-5f);
    // The kit's X axis is turned onto z.
    const physx::PxVec3 axis = capsule->GetShape()->getActor()->getGlobalPose().q.rotate(physx::PxVec3(1, 0, 0));
    EXPECT_NEAR(0.0f, axis.x, 1e-5f);
    EXPECT_NEAR(1.0f, std::fabs(axis.z), 1e-5f);

    // Shorter than two radii: a sphere-like capsule.
    go->QueryTransform()->SetLocalScale(Vector3f(1, 1, 1));
    capsule->SetDirection(1);
    capsule->SetHeight(0.5f);
    g = primitive_collider_tests::CapsuleOf(capsule);
    EXPECT_NEAR(0.5f, g.radius, 1e-6f);
    EXPECT_FLOAT_EQ(5e-6f, g.halfHeight);

    const physx::PxVec3 yAxis = capsule->GetShape()->getActor()->getGlobalPose().q.rotate(physx::PxVec3(1, 0, 0));
    EXPECT_NEAR(1.0f, std::fabs(yAxis.y), 1e-5f);

    capsule->SetDirection(7);
    EXPECT_EQ(1, capsule->GetDirection());
}

TEST_F(PrimitiveColliderTest, AxisRotationsLayTheCapsuleAlongEachAxis)
{
    const struct
    {
        int32_t direction;
        physx::PxVec3 axis;
    } cases[] = {{0, {1, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 1}}, {-4, {0, 1, 0}}, {3, {0, 1, 0}}};
    for (const auto& c : cases)
    {
        const Quaternionf q = CapsuleCollider::AxisRotation(c.direction);
        const physx::PxVec3 axis = physx::PxQuat(q.x, q.y, q.z, q.w).rotate(physx::PxVec3(1, 0, 0));
        EXPECT_NEAR(1.0f, std::fabs(axis.dot(c.axis)), 1e-5f) << c.direction;
    }
}

TEST_F(PrimitiveColliderTest, OldBoxDataStoresHalfSizes)
{
    primitive_collider_tests::BoxColliderV1 stored;
    BoxCollider* box =
        static_cast<BoxCollider*>(Object::Produce(TypeOf<BoxCollider>(), 0, kMemBaseObject, kCreateObjectDefault));
    box->ResetDefaults();
    primitive_collider_tests::ReadInto(stored, *box);
    EXPECT_EQ(Vector3f(1, 2, 4), box->GetSize());
    EXPECT_EQ(Vector3f(0, 1, 0), box->GetCenter());
    DestroySingleObject(box);
}

TEST_F(PrimitiveColliderTest, StoredCapsuleDirectionOutsideTheAxesBecomesY)
{
    const int32_t directions[] = {-1, 3, 1000000};
    for (int32_t direction : directions)
    {
        primitive_collider_tests::StoredCapsule stored;
        stored.direction = direction;
        CapsuleCollider* capsule = static_cast<CapsuleCollider*>(
            Object::Produce(TypeOf<CapsuleCollider>(), 0, kMemBaseObject, kCreateObjectDefault));
        ConsoleCapture console;
        primitive_collider_tests::ReadInto(stored, *capsule);
        EXPECT_EQ(1, capsule->GetDirection());
        EXPECT_NE(std::string::npos, console.Text().find("direction")) << console.Text();
        DestroySingleObject(capsule);
    }
}

TEST_F(PrimitiveColliderTest, ResetWithContextWithoutARendererGivesTheDefaults)
{
    GameObject* go = MakeObject("Fresh");
    CapsuleCollider* capsule = Add<CapsuleCollider>(go);
    EXPECT_EQ(0.5f, capsule->GetRadius());
    EXPECT_EQ(1.0f, capsule->GetHeight());
    EXPECT_EQ(1, capsule->GetDirection());
    BoxCollider* box = Add<BoxCollider>(MakeObject("FreshBox"));
    EXPECT_EQ(Vector3f(1, 1, 1), box->GetSize());
    EXPECT_EQ(Vector3f(0, 0, 0), box->GetCenter());
}

bool DescribePrimitiveCollider(Collider& collider, ColliderDescription& out);
void SetCapsuleColliderHeight(Collider& capsule, float height);

TEST_F(PrimitiveColliderTest, DescriptionsGiveWorldCentreRotationAndSize)
{
    GameObject* go = MakeObject("Described", nullptr, Vector3f(1, 0, 0));
    go->QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    BoxCollider* box = Add<BoxCollider>(go);
    box->SetSize(Vector3f(1, 2, 3));
    box->SetCenter(Vector3f(0, 1, 0));
    ColliderDescription d;
    ASSERT_TRUE(DescribePrimitiveCollider(*box, d));
    EXPECT_EQ(1, d.kind);
    EXPECT_EQ(box, d.collider);
    EXPECT_EQ(Vector3f(1, 2, 0), d.center);
    EXPECT_EQ(Vector3f(2, 4, 6), d.size);

    SphereCollider* sphere = Add<SphereCollider>(MakeObject("Ball"));
    sphere->SetRadius(1.5f);
    ASSERT_TRUE(DescribePrimitiveCollider(*sphere, d));
    EXPECT_EQ(2, d.kind);
    EXPECT_EQ(Vector3f(3, 3, 3), d.size);

    CapsuleCollider* capsule = Add<CapsuleCollider>(MakeObject("Pill"));
    capsule->SetDirection(0);
    SetCapsuleColliderHeight(*capsule, 4.0f);
    EXPECT_EQ(4.0f, capsule->GetHeight());
    ASSERT_TRUE(DescribePrimitiveCollider(*capsule, d));
    EXPECT_EQ(3, d.kind);
    EXPECT_NEAR(1.0f, d.size.x, 1e-5f);
    EXPECT_NEAR(4.0f, d.size.y, 1e-5f);
    // The description's Y axis lies along the capsule's X axis.
    const Vector3f up = RotateVectorByQuat(d.rotation, Vector3f(0, 1, 0));
    EXPECT_NEAR(1.0f, std::fabs(up.x), 1e-5f);
}
