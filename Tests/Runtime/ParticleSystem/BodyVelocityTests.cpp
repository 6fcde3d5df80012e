// The frame preparation's rigid body: the nearest one on the system's game object or above it, in
// world space only, through the physics module; kinematic bodies and missing modules give none.
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"

#include <gtest/gtest.h>

namespace body_velocity_tests
{
// Registered as a kind of Rigidbody: the physics stand-in below is the only reader.
class StandInBody : public Component
{
    // The C++ base is Component, not Rigidbody; the link to Rigidbody exists just in the
    // registration below, so a C++ cast between the two has nothing to go on.
    TARVO_DECLARE_OBJECT_CLASS(StandInBody, Component)
  public:
    explicit StandInBody(MemLabel label) : Component(label) {}
    Vector3f velocity{0.0f, 0.0f, 0.0f};
    bool kinematic = false;
};

void RegisterStandInBody()
{
    // Passing TypeOf<Rigidbody>() as the base is what lets a component query for Rigidbody return
    // a StandInBody. With Component there, PrepareFrame would find no body and the world space
    // case would fail.
    RegisterNativeClass({&TypeContainer<StandInBody>::rtti, TypeOf<Rigidbody>(), "StandInBody", "", 990813,
                         sizeof(StandInBody), &ProduceObjectOfClass<StandInBody>, false, false, nullptr, nullptr,
                         nullptr});
}
const bool s_StandInBody = AddSuiteClassList(&RegisterStandInBody);

class BodyPhysics final : public IPhysics
{
  public:
    // The reference really points at a StandInBody, so it is cast back before any member is read.
    // This holds as long as the bodies in this suite are StandInBody components; a real Rigidbody
    // passed here would be read with the wrong layout.
    static StandInBody& Of(Rigidbody& body) { return *reinterpret_cast<StandInBody*>(&body); }
    Vector3f GetGravity() override { return Vector3f(0, -9.81f, 0); }
    void OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, ::QueryTriggerInteraction,
                    IOverlapCallback&) override
    {
    }
    bool DescribeCollider(Collider&, ColliderDescription&) override { return false; }
    void CollectEnabledColliders(GameObject&, bool, bool, dynamic_array<Collider*>&) override {}
    void SetRigidbodyState(Rigidbody&, const RigidbodyState&) override {}
    void GetRigidbodyState(Rigidbody&, RigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override { return Of(body).velocity; }
    bool IsRigidbodyKinematic(Rigidbody& body) override { return Of(body).kinematic; }
    void SetCapsuleHeight(Collider&, float) override {}
    int32_t GetColliderMaterial(Collider&) override { return 0; }
    int32_t GetMeshColliderMesh(Collider&) override { return 0; }
    void* CreateKitMesh(Mesh&, bool, bool, const Matrix4x4f&, int32_t, float) override { return nullptr; }
    bool CookMeshToBytes(Mesh&, bool, bool, bool, dynamic_array<uint8_t>&) override { return false; }
    void ReleaseHeightField(physx::PxHeightField&) override {}
    physx::PxHeightField* CreateHeightField(const physx::PxHeightFieldDesc&) override { return nullptr; }
    void ReleaseTriangleMesh(physx::PxTriangleMesh&) override {}
    void ReleaseConvexMesh(physx::PxConvexMesh&) override {}
    void* CreateMeshFromBakedData(bool, const void*, uint32_t) override { return nullptr; }
    void FreeBlock(void*) override {}
    qv::Object* CreateManagedCollision(Collision&) override { return nullptr; }
};
} // namespace body_velocity_tests

using body_velocity_tests::BodyPhysics;
using body_velocity_tests::StandInBody;

TEST(ParticleBodyVelocity, TheNearestBodyAboveInWorldSpaceOnly)
{
    // Declared before the guard that publishes its address, so it is destroyed after the guard and
    // the global does not outlive the object it points to.
    BodyPhysics physics;
    const ScopedGlobal<IPhysics*> module(&SetPhysicsModule, &physics, GetPhysicsModule());
    GameObject* carrier = MakeGameObject("Carrier", true);
    GameObject* emitter = MakeGameObject("Emitter", true);
    // The body goes on the parent and the system on the child, so finding it takes a walk up the
    // hierarchy.
    emitter->QueryTransform()->SetParent(carrier->QueryTransform(), Transform::kWorldPositionStays);
    auto* body = AddComponent<StandInBody>(carrier);
    ParticleSystem* ps = AddComponent<ParticleSystem>(emitter);
    body->velocity = Vector3f(3.0f, 0.0f, 0.0f);
    carrier->QueryTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));

    // One row per reason to accept or refuse the body. In the space column 1 is world, 0 is local
    // and 2 is custom.
    struct Case
    {
        const char* what;
        int32_t space;
        bool kinematic;
        bool found;
    };
    for (const Case c : {Case{"world space", 1, false, true}, Case{"local space", 0, false, false},
                         Case{"custom space", 2, false, false}, Case{"kinematic", 1, true, false}})
    {
        ps->GetSettings().moveWithTransform = c.space;
        body->kinematic = c.kinematic;
        // Cleared before each row so that a body found by an earlier row cannot count as this
        // row's result, and so that a found body is treated as new.
        ps->GetState().hasRigidbody = false;
        ps->PrepareFrame();
        ParticlePlaybackState& st = ps->GetState();
        EXPECT_EQ(st.hasRigidbody, c.found) << c.what;
        if (c.found)
        {
            EXPECT_EQ(st.bodyVelocity.x, 3.0f) << c.what;
            EXPECT_EQ(st.currentBodyPosition.y, 2.0f) << c.what;
            EXPECT_EQ(st.previousBodyPosition.y, 2.0f) << c.what << ": a new body starts where it is";
        }
    }

    // Found again: the previous position is the last frame's.
    ps->GetSettings().moveWithTransform = 1;
    body->kinematic = false;
    // With this flag down and the last row of the table having left no body, the next frame finds
    // the body anew at y = 2. The frame after the move to y = 5 must then report 2 as previous and
    // 5 as current.
    ps->GetState().firstUpdateAfterPlay = false;
    ps->PrepareFrame();
    carrier->QueryTransform()->SetPosition(Vector3f(1.0f, 5.0f, 3.0f));
    ps->PrepareFrame();
    EXPECT_EQ(ps->GetState().previousBodyPosition.y, 2.0f);
    EXPECT_EQ(ps->GetState().currentBodyPosition.y, 5.0f);

    {
        // The inner guard replaces the module for this block alone; the body is still on the
        // carrier, so the missing module is the sole reason for the result.
        const ScopedGlobal<IPhysics*> stripped(&SetPhysicsModule, nullptr, GetPhysicsModule());
        ps->PrepareFrame();
        EXPECT_FALSE(ps->GetState().hasRigidbody) << "without the physics module nothing is a body";
    }
    // The emitter is a child of the carrier, so destroying the carrier's tree takes the system
    // with it.
    DestroyGameObjectTree(carrier);
}
