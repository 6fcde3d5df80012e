// Physics in managed code: the overloads' defaults, the records that cross to scripts (layouts,
// plane and ray arithmetic), the natives' refusals (degenerate directions, null or destroyed
// receivers), the class table and the managed collision of a contact pair.
#include "Managed/TarvoEngine/Physics.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Bindings/PhysicsBindings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Physics/PhysicsManagedHooks.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace QueryTest;
using ManagedTriggers = TarvoEngine::QueryTriggerInteraction;
using TarvoEngine::Vector3;

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

std::string PhysicsExceptionClass(System::Exception* e)
{
    return e != nullptr ? std::string(e->GetClass()->name) : std::string("<none>");
}

std::string PhysicsExceptionText(System::Exception* e)
{
    // Class and message are joined by a colon and a space, so an exception with an empty message
    // reads "NullReferenceException: " with the trailing space.
    return e != nullptr ? std::string(e->GetClass()->name) + ": " + e->get_Message()->ToUtf8() : std::string("<none>");
}

bool SameVector(const Vector3& a, const Vector3& b)
{
    // Compares each component with a tolerance of 1e-5. A NaN on either side makes the comparison
    // false, so it cannot pass as equal.
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// ---- recording stand-ins for the query natives --------------------------------------------------------------

struct RecordedQuery
{
    std::string call;
    Vector3 origin{0, 0, 0};
    Vector3 point2{0, 0, 0};
    Vector3 direction{0, 0, 0};
    float radius = 0;
    float maxDistance = 0;
    int32_t layerMask = 0;
    // -1 is a value that no case expects, so a case whose native was not reached stands out.
    int32_t triggers = -1;
};
// Holds the latest call only. The recorders are plain functions without state of their own, so
// this global is how they report; the test clears it before each case.
RecordedQuery g_Recorded;

// The recorders are registered as untyped pointers, so the compiler cannot check them against the
// natives they replace. Parameters and return type have to be kept in step by hand.
bool RecordRaycastTest(Vector3& origin, Vector3& direction, float maxDistance, int32_t layerMask, ManagedTriggers q)
{
    g_Recorded = {"test", origin, {}, direction, 0, maxDistance, layerMask, int32_t(q)};
    return true;
}
bool RecordRaycast(Vector3& origin, Vector3& direction, TarvoEngine::RaycastHit& hit, float maxDistance,
                   int32_t layerMask, ManagedTriggers q)
{
    g_Recorded = {"hit", origin, {}, direction, 0, maxDistance, layerMask, int32_t(q)};
    // A recognisable value, with which the test later checks that the caller's own hit record is
    // the one written.
    hit.m_Distance = 7;
    return true;
}
bool RecordCapsuleCast(Vector3& point1, Vector3& point2, float radius, Vector3& direction, TarvoEngine::RaycastHit&,
                       float maxDistance, int32_t layerMask, ManagedTriggers q)
{
    // The first end of the capsule is stored as origin and the second as point2, which lets a
    // sphere cast be recognised by two equal ends.
    g_Recorded = {"capsule", point1, point2, direction, radius, maxDistance, layerMask, int32_t(q)};
    return true;
}
qv::Ref<qv::Array<TarvoEngine::RaycastHit>> RecordRaycastAll(Vector3& origin, Vector3& direction, float maxDistance,
                                                             int32_t layerMask, ManagedTriggers q)
{
    g_Recorded = {"all", origin, {}, direction, 0, maxDistance, layerMask, int32_t(q)};
    // An empty array rather than null, as the real native answers when nothing is hit.
    return qv::Array<TarvoEngine::RaycastHit>::New(0);
}

// Points the four query calls at the recorders for one scope; the real natives come back after.
class ScopedRecordingQueries
{
  public:
    ScopedRecordingQueries() { Point(&RecordRaycastTest, &RecordRaycast, &RecordCapsuleCast, &RecordRaycastAll); }
    ~ScopedRecordingQueries()
    {
        // Registers the module's whole table again, not just the four replaced entries, so no
        // separate list of the original pointers has to be kept.
        size_t count = 0;
        const qv::InternalCallEntry* real = PhysicsInternalCalls(&count);
        for (size_t i = 0; i < count; ++i)
            qv::RegisterInternalCall(real[i].name, real[i].function);
        ForgetResolved();
    }

  private:
    // Each call object remembers the function it resolved to. Registering another one under the
    // same name has no effect on it until Forget makes it look the name up again, so this must
    // follow every change of the registrations.
    static void ForgetResolved()
    {
        TarvoEngine::icall::Physics_INTERNAL_CALL_Internal_RaycastTest.Forget();
        TarvoEngine::icall::Physics_INTERNAL_CALL_Internal_Raycast.Forget();
        TarvoEngine::icall::Physics_INTERNAL_CALL_Internal_CapsuleCast.Forget();
        TarvoEngine::icall::Physics_INTERNAL_CALL_RaycastAll.Forget();
    }
    // The function types are template parameters so that each recorder keeps its own signature up
    // to the cast; the argument order alone ties it to its native.
    template <class A, class B, class C, class D> static void Point(A test, B hit, C capsule, D all)
    {
        using namespace TarvoEngine::icall;
        qv::RegisterInternalCall(Physics_INTERNAL_CALL_Internal_RaycastTest.Text(),
                                 reinterpret_cast<const void*>(test));
        qv::RegisterInternalCall(Physics_INTERNAL_CALL_Internal_Raycast.Text(), reinterpret_cast<const void*>(hit));
        qv::RegisterInternalCall(Physics_INTERNAL_CALL_Internal_CapsuleCast.Text(),
                                 reinterpret_cast<const void*>(capsule));
        qv::RegisterInternalCall(Physics_INTERNAL_CALL_RaycastAll.Text(), reinterpret_cast<const void*>(all));
        // Comes after the four registrations, so that the next use of each call resolves to its
        // recorder.
        ForgetResolved();
    }
};

// The collision factory the bindings install, for one scope.
class ScopedCollisionFactory
{
  public:
    // The setter returns the factory it replaces, which is kept for the destructor. The slot is
    // empty when the install call runs, so whatever stands there afterwards was put there by that
    // call.
    ScopedCollisionFactory() : m_Previous(SetManagedCollisionFactory(nullptr)) { InstallPhysicsScriptingHooks(); }
    ~ScopedCollisionFactory() { SetManagedCollisionFactory(m_Previous); }

  private:
    ManagedCollisionFactory m_Previous;
};

// The physics module as script messages reach it: only the managed collision is real.
class CollisionOnlyPhysics final : public IPhysics
{
  public:
    // The one override with real work. The others return neutral values, just enough to make the
    // class concrete, so a test using it must not depend on queries or rigid bodies.
    qv::Object* CreateManagedCollision(Collision& collision) override { return ConvertCollisionToManaged(collision); }
    void OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, ::QueryTriggerInteraction,
                    IOverlapCallback&) override
    {
    }
    bool DescribeCollider(Collider&, ColliderDescription&) override { return false; }
    void CollectEnabledColliders(GameObject&, bool, bool, dynamic_array<Collider*>&) override {}
    void SetRigidbodyState(Rigidbody&, const RigidbodyState&) override {}
    void GetRigidbodyState(Rigidbody&, RigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(Rigidbody&) override { return Vector3f(0, 0, 0); }
    Vector3f GetGravity() override { return Vector3f(0, 0, 0); }
    bool IsRigidbodyKinematic(Rigidbody&) override { return false; }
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
};

qv::Ref<TarvoEngine::Collision> AsManagedCollision(qv::Object* made)
{
    // The runtime's object pointer is viewed as a managed object and then as a Collision. The
    // tests check the result for null before they use it.
    return qv::AsObject<TarvoEngine::Collision>(reinterpret_cast<System::Object*>(made));
}
} // namespace

using PhysicsBindings = QueryFixture;

TEST_F(PhysicsBindings, QueryOverloadsPassTheirDefaultsToTheNatives)
{
    // Must be in place before the first query, and outlives the cases below; without it they would
    // run the real natives and leave g_Recorded empty.
    ScopedRecordingQueries recording;
    using P = TarvoEngine::Physics;
    const Vector3 o{1, 2, 3};
    // The length of 2 is deliberate in its effect: overloads that take a direction pass it on
    // unchanged, while those that take a Ray pass (0, 0, 1), because Ray::Make normalises.
    const Vector3 d{0, 0, 2};
    const TarvoEngine::Ray ray = TarvoEngine::Ray::Make(o, d);
    const Vector3 unitD{0, 0, 1};
    TarvoEngine::RaycastHit hit{};
    const auto collide = ManagedTriggers::Collide;
    struct Case
    {
        const char* name;
        // The lambdas capture the locals above by reference, so the list must not outlive this
        // test body.
        std::function<void()> run;
        RecordedQuery expected;
    };
    // An omitted distance arrives as infinity, an omitted mask as -5, which is ~(1 << 2) or all
    // layers but layer 2, and an omitted trigger mode as 0. Collide arrives as 2.
    const std::vector<Case> cases = {
        {"Raycast(o,d)", [&] { P::Raycast(o, d); }, {"test", o, {}, d, 0, kInf, -5, 0}},
        {"Raycast(o,d,max)", [&] { P::Raycast(o, d, 4.0f); }, {"test", o, {}, d, 0, 4, -5, 0}},
        {"Raycast(o,d,max,mask)", [&] { P::Raycast(o, d, 4.0f, 8); }, {"test", o, {}, d, 0, 4, 8, 0}},
        {"Raycast(o,d,max,mask,q)", [&] { P::Raycast(o, d, 4.0f, 8, collide); }, {"test", o, {}, d, 0, 4, 8, 2}},
        {"Raycast(o,d,hit)", [&] { P::Raycast(o, d, hit); }, {"hit", o, {}, d, 0, kInf, -5, 0}},
        {"Raycast(o,d,hit,max)", [&] { P::Raycast(o, d, hit, 4.0f); }, {"hit", o, {}, d, 0, 4, -5, 0}},
        {"Raycast(o,d,hit,max,mask)", [&] { P::Raycast(o, d, hit, 4.0f, 8); }, {"hit", o, {}, d, 0, 4, 8, 0}},
        {"Raycast(o,d,hit,max,mask,q)",
         [&] { P::Raycast(o, d, hit, 4.0f, 8, collide); },
         {"hit", o, {}, d, 0, 4, 8, 2}},
        {"Raycast(ray)", [&] { P::Raycast(ray); }, {"test", o, {}, unitD, 0, kInf, -5, 0}},
        {"Raycast(ray,max,mask,q)", [&] { P::Raycast(ray, 4.0f, 8, collide); }, {"test", o, {}, unitD, 0, 4, 8, 2}},
        {"Raycast(ray,hit)", [&] { P::Raycast(ray, hit); }, {"hit", o, {}, unitD, 0, kInf, -5, 0}},
        {"Raycast(ray,hit,max,mask)", [&] { P::Raycast(ray, hit, 4.0f, 8); }, {"hit", o, {}, unitD, 0, 4, 8, 0}},
        {"RaycastAll(o,d)", [&] { P::RaycastAll(o, d); }, {"all", o, {}, d, 0, kInf, -5, 0}},
        {"RaycastAll(o,d,max,mask)", [&] { P::RaycastAll(o, d, 4.0f, 8); }, {"all", o, {}, d, 0, 4, 8, 0}},
        {"RaycastAll(ray,max)", [&] { P::RaycastAll(ray, 4.0f); }, {"all", o, {}, unitD, 0, 4, -5, 0}},
        {"RaycastAll(ray,max,mask,q)",
         [&] { P::RaycastAll(ray, 4.0f, 8, collide); },
         {"all", o, {}, unitD, 0, 4, 8, 2}},
        // The segment's vector (not normalised here) and its length.
        {"Linecast",
         [&] {
             // The end minus the origin is (1, 5, 7) - (1, 2, 3) = (0, 3, 4), whose length of 5
             // becomes the maximum distance.
             P::Linecast(o, Vector3{1, 5, 7}, hit, 8);
         },
         {"hit", o, {}, {0, 3, 4}, 0, 5, 8, 0}},
        {"Linecast(q)",
         [&] {
             P::Linecast(o, Vector3{1, 5, 7}, hit, 8, collide);
         },
         {"hit", o, {}, {0, 3, 4}, 0, 5, 8, 2}},
        // A capsule whose two ends are the origin.
        {"SphereCast", [&] { P::SphereCast(o, 0.5f, d, hit, 4.0f); }, {"capsule", o, o, d, 0.5f, 4, -5, 0}},
        {"SphereCast(mask,q)",
         [&] { P::SphereCast(o, 0.5f, d, hit, 4.0f, 8, collide); },
         {"capsule", o, o, d, 0.5f, 4, 8, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so an overload that reaches no native is caught by its empty call
        // name instead of passing on the previous case's record.
        g_Recorded = {};
        c.run();
        const RecordedQuery& r = g_Recorded;
        EXPECT_EQ(r.call, c.expected.call);
        EXPECT_TRUE(SameVector(r.origin, c.expected.origin));
        EXPECT_TRUE(SameVector(r.direction, c.expected.direction));
        EXPECT_TRUE(SameVector(r.point2, c.expected.point2));
        EXPECT_EQ(r.radius, c.expected.radius);
        EXPECT_EQ(r.maxDistance, c.expected.maxDistance);
        EXPECT_EQ(r.layerMask, c.expected.layerMask);
        EXPECT_EQ(r.triggers, c.expected.triggers);
    }
    // The hit record the native filled reaches the caller.
    TarvoEngine::RaycastHit filled{};
    // Recorded queries return true, and the 7 written by RecordRaycast must come through the
    // overload to this variable.
    EXPECT_TRUE(P::Raycast(o, d, filled));
    EXPECT_EQ(filled.get_distance(), 7.0f);
}

TEST_F(PhysicsBindings, DegenerateDirectionsHitNothingAndClearTheRecord)
{
    using P = TarvoEngine::Physics;
    const Vector3 o{0, 0, 0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1e-5 is still degenerate; NaN never passes the length test.
    for (const Vector3& d : {Vector3{0, 0, 0}, Vector3{1e-5f, 0, 0}, Vector3{nan, 0, 0}, Vector3{0, 4e-6f, 4e-6f}})
    {
        // The trace shows x alone, so the zero vector and the last one both print 0. The last has
        // a length of about 5.7e-6, below the 1e-5 that is still refused.
        SCOPED_TRACE(d.x);
        TarvoEngine::RaycastHit hit{};
        // The record starts with a collider in it, so a null afterwards proves that the failed
        // query cleared the record and did not merely leave it alone.
        hit.m_Collider = qv::New<TarvoEngine::BoxCollider>();
        EXPECT_FALSE(P::Raycast(o, d));
        EXPECT_FALSE(P::Raycast(o, d, hit));
        EXPECT_TRUE(hit.get_collider().IsNull());
        // Filled again because the ray cast above has just emptied it; otherwise the sphere cast's
        // check would pass without any clearing.
        hit.m_Collider = qv::New<TarvoEngine::BoxCollider>();
        EXPECT_FALSE(P::SphereCast(o, 1.0f, d, hit, 10.0f));
        EXPECT_TRUE(hit.get_collider().IsNull());
        qv::Ref<qv::Array<TarvoEngine::RaycastHit>> all = P::RaycastAll(o, d);
        ASSERT_FALSE(all.IsNull());
        EXPECT_EQ(all->Length(), 0);
        // The empty array must still have the element class RaycastHit, not merely a length of 0.
        EXPECT_EQ(all->GetClass(), qv::ArrayClassOf(&TarvoEngine::RaycastHit::s_Type));
    }
    TarvoEngine::RaycastHit hit{};
    // Equal end points give a segment vector of zero length, which is refused like the directions
    // above.
    EXPECT_FALSE(P::Linecast(Vector3{3, 3, 3}, Vector3{3, 3, 3}, hit, -1));
}

TEST_F(PhysicsBindings, NullOrDestroyedReceiversRaiseNullReference)
{
    // Managed components without a native object stand for destroyed ones.
    qv::Ref<TarvoEngine::Rigidbody> body = qv::New<TarvoEngine::Rigidbody>();
    qv::Ref<TarvoEngine::BoxCollider> box = qv::New<TarvoEngine::BoxCollider>();
    qv::Ref<TarvoEngine::SphereCollider> sphere = qv::New<TarvoEngine::SphereCollider>();
    qv::Ref<TarvoEngine::CapsuleCollider> capsule = qv::New<TarvoEngine::CapsuleCollider>();
    const Vector3 v{1, 0, 0};
    TarvoEngine::RaycastHit hit{};
    const TarvoEngine::Ray ray = TarvoEngine::Ray::Make(Vector3{0, 0, 0}, v);
    // Each entry pairs a name for the failure trace with one call. A new member with a native
    // receiver can be covered by adding a line.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"velocity", [&] { body->get_velocity(); }},
        {"set velocity", [&] { body->set_velocity(v); }},
        {"angularVelocity", [&] { body->get_angularVelocity(); }},
        {"set angularVelocity", [&] { body->set_angularVelocity(v); }},
        {"mass", [&] { body->get_mass(); }},
        {"rotation", [&] { body->get_rotation(); }},
        {"MoveRotation",
         [&] {
             body->MoveRotation(TarvoEngine::Quaternion{0, 0, 0, 1});
         }},
        {"AddForce", [&] { body->AddForce(v); }},
        {"AddRelativeForce", [&] { body->AddRelativeForce(v, TarvoEngine::ForceMode::Impulse); }},
        {"AddTorque", [&] { body->AddTorque(v); }},
        {"AddRelativeTorque", [&] { body->AddRelativeTorque(v); }},
        {"AddForceAtPosition", [&] { body->AddForceAtPosition(v, v); }},
        {"enabled", [&] { box->get_enabled(); }},
        {"set enabled", [&] { box->set_enabled(false); }},
        {"attachedRigidbody", [&] { box->get_attachedRigidbody(); }},
        {"set isTrigger", [&] { box->set_isTrigger(true); }},
        {"ClosestPointOnBounds", [&] { box->ClosestPointOnBounds(v); }},
        {"bounds", [&] { box->get_bounds(); }},
        {"Collider.Raycast", [&] { box->Raycast(ray, hit, 10.0f); }},
        {"box center", [&] { box->get_center(); }},
        {"set box center", [&] { box->set_center(v); }},
        {"box size", [&] { box->get_size(); }},
        {"set box size", [&] { box->set_size(v); }},
        {"sphere center", [&] { sphere->get_center(); }},
        {"radius", [&] { sphere->get_radius(); }},
        {"height", [&] { capsule->get_height(); }},
        {"IgnoreCollision", [&] { TarvoEngine::Physics::IgnoreCollision(box, box); }},
        {"IgnoreCollision null", [&] { TarvoEngine::Physics::IgnoreCollision(nullptr, nullptr, false); }},
    };
    for (const auto& [name, call] : calls)
    {
        SCOPED_TRACE(name);
        // Class and message are compared together: the exception must be a NullReferenceException,
        // and its message must be empty.
        EXPECT_EQ(PhysicsExceptionText(qv::Catch(call).get()), "NullReferenceException: ");
    }
}

TEST_F(PhysicsBindings, AControllerWithoutANativeComponentIsANullReceiver)
{
    // A controller made by New has no native component behind it, so Move must raise before it can
    // do any work.
    qv::Ref<TarvoEngine::CharacterController> controller = qv::New<TarvoEngine::CharacterController>();
    EXPECT_EQ(PhysicsExceptionText(qv::Catch(
                                       [&] {
                                           controller->Move(Vector3{1, 0, 0});
                                       })
                                       .get()),
              "NullReferenceException: ");
}

TEST_F(PhysicsBindings, RecordLayoutsAreTheNativeOnes)
{
    struct Case
    {
        const qv::TypeInfo* type;
        const char* field;
        // Offsets count from the start of the box, whose header takes 16 bytes, so a record's
        // first field is at 16. For RaycastHit, a 12-byte point puts the normal at 28 and the face
        // ID at 40.
        uint32_t offset; // inside a box
    };
    const Case cases[] = {
        {&TarvoEngine::RaycastHit::s_Type, "m_Point", 16},
        {&TarvoEngine::RaycastHit::s_Type, "m_Normal", 28},
        {&TarvoEngine::RaycastHit::s_Type, "m_FaceID", 40},
        {&TarvoEngine::RaycastHit::s_Type, "m_Distance", 44},
        {&TarvoEngine::RaycastHit::s_Type, "m_UV", 48},
        {&TarvoEngine::RaycastHit::s_Type, "m_Collider", 56},
        {&TarvoEngine::ContactPoint::s_Type, "m_Point", 16},
        {&TarvoEngine::ContactPoint::s_Type, "m_Normal", 28},
        {&TarvoEngine::ContactPoint::s_Type, "m_ThisColliderInstanceID", 40},
        {&TarvoEngine::ContactPoint::s_Type, "m_OtherColliderInstanceID", 44},
        {&TarvoEngine::ContactPoint::s_Type, "m_Separation", 48},
        {&TarvoEngine::Ray::s_Type, "m_Direction", 28},
        {&TarvoEngine::Plane::s_Type, "m_Distance", 28},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        const qv::FieldInfo* f = c.type->FindField(c.field);
        // Asserted, since a field that is not found would be dereferenced on the next line.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->offset, c.offset);
    }
    // Header plus record: in RaycastHit the collider reference at 56 takes 8 bytes and ends at 64
    // = 16 + 48.
    EXPECT_EQ(TarvoEngine::RaycastHit::s_Type.instanceSize, 16u + 48u);
    // Two vectors of 12 bytes, two IDs and a separation of 4 bytes each make 36.
    EXPECT_EQ(TarvoEngine::ContactPoint::s_Type.instanceSize, 16u + 36u);
    // Every member is registered, in order.
    for (const qv::TypeInfo* t :
         {&TarvoEngine::RaycastHit::s_Type, &TarvoEngine::ContactPoint::s_Type, &TarvoEngine::Ray::s_Type,
          &TarvoEngine::Plane::s_Type, &TarvoEngine::Collision::s_Type, &TarvoEngine::ControllerColliderHit::s_Type,
          &TarvoEngine::Rigidbody::s_Type, &TarvoEngine::BoxCollider::s_Type, &TarvoEngine::Physics::s_Type})
    {
        std::string problems;
        // The problems text is filled by the validation and printed on failure, so the output
        // names the type and what is wrong with it.
        EXPECT_TRUE(qv::ValidateFields(t, &problems)) << t->name << ": " << problems;
    }
    // The collector sees the collider reference of a hit kept in an array.
    EXPECT_EQ(qv::ArrayClassOf(&TarvoEngine::RaycastHit::s_Type)->flags & qv::kTypeAtomic, 0u);
}

TEST_F(PhysicsBindings, PlaneAndRayArithmetic)
{
    // The normal (0, 2, 0) is normalised to (0, 1, 0). The distance is minus the dot product of
    // the normal and the point, so a plane through y = 3 has the distance -3.
    const TarvoEngine::Plane p = TarvoEngine::Plane::Make(Vector3{0, 2, 0}, Vector3{0, 3, 0});
    EXPECT_TRUE(SameVector(p.get_normal(), Vector3{0, 1, 0}));
    EXPECT_EQ(p.get_distance(), -3.0f);
    // Signed distance: the point's y of 1 plus the plane's distance of -3 is -2, negative on the
    // side the normal points away from.
    EXPECT_EQ(p.GetDistanceToPoint(Vector3{5, 1, 5}), -2.0f);
    struct Case
    {
        Vector3 origin, direction;
        bool hits;
        float enter;
    };
    // The ray parameter is -(normal . origin + distance) / (normal . direction). From y = 5 going
    // up this is -(5 - 3) / 1 = -2. A hit needs a value above zero, so a start on the plane itself
    // counts as a miss.
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}, true, 3},   // ahead
        {{0, 0, 0}, {1, 0, 0}, false, 0},  // parallel
        {{0, 5, 0}, {0, 1, 0}, false, -2}, // behind the origin
        {{0, 3, 0}, {0, 1, 0}, false, 0},  // starts on the plane
    };
    for (const Case& c : cases)
    {
        // Starts at 99, which no case expects, so the check also proves that enter is written when
        // the ray misses.
        float enter = 99;
        EXPECT_EQ(p.Raycast(TarvoEngine::Ray::Make(c.origin, c.direction), enter), c.hits);
        EXPECT_FLOAT_EQ(enter, c.enter);
    }
    // A zero normal stays zero; a ray keeps a degenerate direction as zero.
    EXPECT_TRUE(SameVector(TarvoEngine::Plane::Make(Vector3{0, 0, 0}, Vector3{1, 1, 1}).get_normal(), Vector3{}));
    // With a zero direction, GetPoint(10) is the origin plus 10 times nothing; normalising must
    // not divide by the zero length and spread NaN.
    const TarvoEngine::Ray still = TarvoEngine::Ray::Make(Vector3{1, 2, 3}, Vector3{0, 0, 0});
    EXPECT_TRUE(SameVector(still.GetPoint(10), Vector3{1, 2, 3}));
    EXPECT_TRUE(
        SameVector(TarvoEngine::Ray::Make(Vector3{}, Vector3{0, 3, 4}).get_direction(), Vector3{0, 0.6f, 0.8f}));
}

TEST_F(PhysicsBindings, ClassTableFindsTheRecordsAndIsRebuiltAfterRelease)
{
    // This reference is not used again after the release below; the table is fetched anew there.
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    EXPECT_EQ(classes.collision, &TarvoEngine::Collision::s_Type);
    EXPECT_EQ(classes.contactPoint, &TarvoEngine::ContactPoint::s_Type);
    EXPECT_EQ(classes.controllerColliderHit, &TarvoEngine::ControllerColliderHit::s_Type);
    EXPECT_EQ(classes.raycastHit, &TarvoEngine::RaycastHit::s_Type);
    ASSERT_FALSE(classes.raycast.IsNull());
    EXPECT_STREQ(classes.raycast.method->name, "Raycast");
    ASSERT_FALSE(classes.raycastAll.IsNull());
    EXPECT_STREQ(classes.raycastAll.method->name, "RaycastAll");
    // Drops the cached table. The next Get has to look the classes up again and arrive at the same
    // type.
    ReleasePhysicsScriptingClasses();
    EXPECT_EQ(GetPhysicsScriptingClasses().collision, &TarvoEngine::Collision::s_Type);
}

TEST_F(PhysicsBindings, ColliderFromInstanceIdAnswersOnlyColliders)
{
    // ID 0 stands for no object and gives a null collider.
    EXPECT_TRUE(TarvoEngine::icall::ContactPoint_ColliderFromInstanceId(0).IsNull());
    // A live object of another class is not a collider.
    GameObject* go = Make("not a collider");
    EXPECT_TRUE(TarvoEngine::icall::ContactPoint_ColliderFromInstanceId(go->GetInstanceID()).IsNull());
    TarvoEngine::ContactPoint contact{};
    // The other ID stays 0 from the initialiser, so the two accessors cover both failures: an
    // object of the wrong class and no object.
    contact.m_ThisColliderInstanceID = go->GetInstanceID();
    EXPECT_TRUE(contact.get_thisCollider().IsNull());
    EXPECT_TRUE(contact.get_otherCollider().IsNull());
}

TEST_F(PhysicsBindings, ManagedCollisionIsOrientedForItsReceiver)
{
    ScopedCollisionFactory factory;
    // Asserted, because the test calls through this slot below.
    ASSERT_EQ(GetManagedCollisionFactory(), &ConvertCollisionToManaged);
    Collision record;
    record.impulse = Vector3f(4, 5, 6);
    record.relativeVelocity = Vector3f(1, 2, 3); // body 0 minus body 1
    // A contact is given as two colliders, point, normal and separation. The colliders are null
    // here, which later has to show as instance ID 0.
    record.contacts.push_back({nullptr, nullptr, Vector3f(1, 0, 0), Vector3f(0, 1, 0), -0.25f});
    record.contacts.push_back({nullptr, nullptr, Vector3f(2, 0, 0), Vector3f(0, 0, 1), 0.5f});

    // False makes body 0 the receiver and true body 1. The same record is converted twice, so any
    // difference between the two results comes from this flag.
    record.receiverSide = false;
    qv::Ref<TarvoEngine::Collision> first = AsManagedCollision(GetManagedCollisionFactory()(record));
    record.receiverSide = true;
    qv::Ref<TarvoEngine::Collision> second = AsManagedCollision(GetManagedCollisionFactory()(record));
    ASSERT_FALSE(first.IsNull());
    ASSERT_FALSE(second.IsNull());

    // The other's velocity minus the receiver's: negatives of each other; one impulse for both.
    EXPECT_TRUE(SameVector(first->get_relativeVelocity(), Vector3{-1, -2, -3}));
    EXPECT_TRUE(SameVector(second->get_relativeVelocity(), Vector3{1, 2, 3}));
    EXPECT_TRUE(SameVector(first->get_impulse(), Vector3{4, 5, 6}));
    EXPECT_TRUE(SameVector(second->get_impulse(), Vector3{4, 5, 6}));
    // This accessor gives (1, 2, 3), the relative velocity, and not the impulse (4, 5, 6).
    EXPECT_TRUE(SameVector(second->get_totalImpactForce(), Vector3{1, 2, 3}));
    EXPECT_TRUE(SameVector(second->get_totalFrictionForce(), Vector3{0, 0, 0}));

    qv::Ref<qv::Array<TarvoEngine::ContactPoint>> a = first->get_contacts();
    qv::Ref<qv::Array<TarvoEngine::ContactPoint>> b = second->get_contacts();
    // Both lengths are asserted because the loop below indexes both arrays.
    ASSERT_EQ(a->Length(), 2);
    ASSERT_EQ(b->Length(), 2);
    EXPECT_EQ(a->GetClass(), qv::ArrayClassOf(&TarvoEngine::ContactPoint::s_Type));
    // The same array each time it is asked for.
    EXPECT_EQ(first->get_contacts().get(), a.get());
    // Between the two views the normal changes its sign, while point and separation stay the same.
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const Vector3 n = (*a)[i].get_normal();
        EXPECT_TRUE(SameVector((*b)[i].get_normal(), Vector3{-n.x, -n.y, -n.z}));
        EXPECT_TRUE(SameVector((*a)[i].get_point(), (*b)[i].get_point()));
        EXPECT_EQ((*a)[i].m_Separation, (*b)[i].m_Separation);
        EXPECT_EQ((*a)[i].m_ThisColliderInstanceID, 0); // no collider: ID 0
    }
    // The first view keeps the recorded normal although its relative velocity was negated; for the
    // second view it is the other way round. The two signs must not be tied together.
    EXPECT_TRUE(SameVector((*a)[1].get_normal(), Vector3{0, 0, 1}));
    EXPECT_EQ((*a)[0].m_Separation, -0.25f);

    // Neither side has a body or a collider: the accessors say so, gameObject raises.
    EXPECT_TRUE(first->get_rigidbody().IsNull());
    EXPECT_TRUE(first->get_collider().IsNull());
    EXPECT_TRUE(first->get_other().IsNull());
    // With neither body nor collider there is no object to take gameObject from, so this accessor
    // raises where the ones above answer null.
    EXPECT_EQ(PhysicsExceptionClass(qv::Catch([&] { first->get_gameObject(); }).get()), "NullReferenceException");
}

TEST_F(PhysicsBindings, HitAndControllerHitAccessorsOfMissingObjects)
{
    TarvoEngine::RaycastHit hit{};
    EXPECT_TRUE(hit.get_rigidbody().IsNull());
    // The reference itself is not null, but the object behind it is not alive, and the accessor
    // must treat that like a missing collider.
    hit.m_Collider = qv::New<TarvoEngine::BoxCollider>(); // no native object: not alive
    EXPECT_TRUE(hit.get_rigidbody().IsNull());

    qv::Ref<TarvoEngine::ControllerColliderHit> touch = qv::New<TarvoEngine::ControllerColliderHit>();
    EXPECT_FALSE(touch->get_push());
    touch->set_push(true);
    EXPECT_TRUE(touch->get_push());
    // Unlike the hit record, a controller hit does not check for its missing controller and raises
    // instead of answering null.
    EXPECT_EQ(PhysicsExceptionClass(qv::Catch([&] { touch->get_rigidbody(); }).get()), "NullReferenceException");
}

TEST_F(PhysicsBindings, SettingsWithoutAPhysicsManagerAreNeutral)
{
    // The expectations hold only while no manager exists. With one loaded, the calls below would
    // change its gravity and layer matrix.
    if (GetPhysicsManagerPtr() != nullptr)
        GTEST_SKIP() << "a physics manager is loaded";
    EXPECT_TRUE(SameVector(TarvoEngine::Physics::get_gravity(), Vector3{0, 0, 0}));
    TarvoEngine::Physics::set_gravity(Vector3{0, -1, 0});
    // Has nowhere to store the pair, so it must do nothing quietly; the false answer on the next
    // line shows that nothing was kept.
    TarvoEngine::Physics::IgnoreLayerCollision(1, 2);
    EXPECT_FALSE(TarvoEngine::Physics::GetIgnoreLayerCollision(1, 2));
}

TEST_F(PhysicsBindings, CollisionMessagesReachScriptsAsManagedCollisions)
{
    GameObject* go = Make("bumper");
    AddScript(go, Bumper::s_Type);
    go->UpdateMessageMask(); // as loading does once the script instance exists
    // OnCollisionEnter(Collision) is a message method: the object asks for contact reports.
    EXPECT_NE(go->GetMessageMask() & (1u << (kOnCollisionEnter.messageID % 32)), 0u);

    Collision record;
    record.contacts.push_back({nullptr, nullptr, Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f});
    record.contacts.push_back({nullptr, nullptr, Vector3f(1, 0, 0), Vector3f(0, 1, 0), 0.0f});
    {
        // Declared before the scoped global, so the module slot is restored before this object is
        // destroyed.
        CollisionOnlyPhysics physics;
        const ScopedGlobal<IPhysics*> module(&SetPhysicsModule, &physics, GetPhysicsModule());
        // The message is given the record's address, so the record is declared outside both blocks
        // and stays alive through both sends.
        MessageData data = MessageData::FromObject(::TypeOf<Collision>(), &record);
        go->SendMessage(kOnCollisionEnter, data);
    }
    {
        // Without a physics module the argument is null.
        const ScopedGlobal<IPhysics*> module(&SetPhysicsModule, nullptr, GetPhysicsModule());
        MessageData data = MessageData::FromObject(::TypeOf<Collision>(), &record);
        // The same record is sent again, so the null argument comes from the absent module and not
        // from the data.
        go->SendMessage(kOnCollisionEnter, data);
    }
    // The text holds both sends in order: first the collision with its two contacts and neither
    // collider nor body, then the null one.
    EXPECT_EQ(CallsText(), "collision: other null, no body, contacts 2, own collision: null");
}
