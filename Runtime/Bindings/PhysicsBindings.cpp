/*
 * Connects the managed 3D physics API to the native engine: gravity, ray and capsule queries,
 * collision ignoring, collider calls, and the objects passed to collision and controller messages.
 * A query converts the script's vectors, reduces the direction to unit length, runs the native
 * call and writes the hit back with a managed wrapper in place of the collider pointer. Messages
 * go the other way: the physics module calls the converters installed by
 * InstallPhysicsScriptingHooks, which build managed objects from native records. The converters
 * and RaycastAll share one table of script classes, built on first use and replaced as a whole on
 * a rebuild.
 */
#include "Runtime/Bindings/PhysicsBindings.h"

#include "Managed/TarvoEngine/Physics.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManagedHooks.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cmath>

namespace TarvoEngine
{
// The native side fills collisions without a constructor, as the engine makes them.
struct CollisionAccess
{
    // The values must already be seen from the receiver: body and collider are the other side's,
    // and the relative velocity has its final sign. Nothing is turned round here.
    static void Fill(Collision& c, const Vector3& impulse, const Vector3& relativeVelocity, qv::Ref<Rigidbody> body,
                     qv::Ref<Collider> collider, qv::Ref<qv::Array<ContactPoint>> contacts)
    {
        c.m_Impulse = impulse;
        c.m_RelativeVelocity = relativeVelocity;
        c.m_Rigidbody = body;
        c.m_Collider = collider;
        c.m_Contacts = contacts;
    }
};

// This object also starts as uninitialised memory, so a field left out here would show the script
// whatever the memory held.
struct ControllerColliderHitAccess
{
    static void Fill(ControllerColliderHit& h, qv::Ref<CharacterController> controller, qv::Ref<Collider> collider,
                     const Vector3& point, const Vector3& normal, const Vector3& moveDirection, float moveLength)
    {
        h.m_Controller = controller;
        h.m_Collider = collider;
        h.m_Point = point;
        h.m_Normal = normal;
        h.m_MoveDirection = moveDirection;
        h.m_MoveLength = moveLength;
        // The native record has no value for this field, so it is given a defined zero.
        h.m_Push = 0;
    }
};
} // namespace TarvoEngine

namespace
{
// These checks stop the build when the native and managed hit structs drift apart in size or in
// the place of the face index, UV or collider. A field changed on one side has to be changed on
// the other as well.
static_assert(sizeof(::RaycastHit) == sizeof(TarvoEngine::RaycastHit));
static_assert(offsetof(::RaycastHit, faceIndex) == offsetof(TarvoEngine::RaycastHit, m_FaceID));
static_assert(offsetof(::RaycastHit, u) == offsetof(TarvoEngine::RaycastHit, m_UV));
static_assert(offsetof(::RaycastHit, collider) == offsetof(TarvoEngine::RaycastHit, m_Collider));

// A direction whose length is not above this gives no hit.
constexpr float kPhysicsMinQueryDirection = 1e-5f;
constexpr const char* kPhysicsEngineAssembly = "TarvoEngine.dll";

PhysicsScriptingClasses* g_PhysicsClasses = nullptr;

// The unit direction of a query, false when the direction is degenerate (NaN included).
bool PhysicsUnitDirection(const TarvoEngine::Vector3& direction, Vector3f& unit)
{
    // For (0, 3, 4) the length is 5 and the unit direction becomes (0, 0.6, 0.8). A zero vector
    // has length 0 and is refused below, which also prevents a division by zero.
    const float m = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // The test is written as a negation on purpose: a comparison with NaN is false, so a NaN
    // length is refused too. A plain "less than or equal" test would let it through. On refusal
    // unit is left unwritten.
    if (!(m > kPhysicsMinQueryDirection))
        return false;
    unit = Vector3f(direction.x / m, direction.y / m, direction.z / m);
    return true;
}

// A native hit in managed form: the collider pointer becomes its managed object.
void PhysicsWriteManagedHit(const ::RaycastHit& in, TarvoEngine::RaycastHit& out)
{
    // Each field is assigned separately even though the layouts match, because the collider needs
    // a real conversion: raw bytes would put an engine pointer where the script expects a managed
    // reference.
    out.m_Point = ManagedValueOf(in.point);
    out.m_Normal = ManagedValueOf(in.normal);
    out.m_FaceID = in.faceIndex;
    out.m_Distance = in.distance;
    out.m_UV = TarvoEngine::Vector2{in.u, in.v};
    out.m_Collider = WrapperOf<TarvoEngine::Collider>(in.collider);
}

::QueryTriggerInteraction PhysicsTriggersToNative(TarvoEngine::QueryTriggerInteraction q)
{
    // The cast goes through the integer value, so it depends on both enums giving the same number
    // to the same choice. Reordering one of them would silently change how queries treat triggers.
    return static_cast<::QueryTriggerInteraction>(static_cast<int32_t>(q));
}

// Contacts carry colliders as integers, so an absent one is given as 0.
int32_t PhysicsInstanceIDOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : 0;
}

// Used for the element classes of arrays. The collision and controller hit classes have no such
// fallback: their converters give null when the class was not found.
ScriptingClassPtr PhysicsClassOrCompiled(ScriptingClassPtr found, const qv::TypeInfo* compiled)
{
    return found != nullptr ? found : compiled;
}
} // namespace

// ---- the class table --------------------------------------------------------------------------------------

void BuildPhysicsScriptingClasses()
{
    // The new record starts with its entries unset and is filled by the lookups below. Anyone
    // still holding a reference to the previous record must fetch it again.
    PhysicsScriptingClasses* record = TARVO_NEW(PhysicsScriptingClasses, kMemScriptManager)();
    PhysicsScriptingClasses* previous = g_PhysicsClasses;
    g_PhysicsClasses = record; // current before the first lookup
    // Freed after the swap, so the global goes from one live record straight to the next.
    if (previous != nullptr)
        TARVO_DELETE(previous, kMemScriptManager);
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    // A quiet lookup for the two element classes, where null is acceptable because
    // PhysicsClassOrCompiled covers it. The collision and controller hit classes go through the
    // reporting lookup, since without them their messages get no object.
    auto plainClass = [&](const char* name) -> ScriptingClassPtr
    { return manager ? manager->GetScriptingClass(kPhysicsEngineAssembly, "TarvoEngine", name) : nullptr; };
    record->collision = ScriptingClassNotFoundError(kPhysicsEngineAssembly, "TarvoEngine", "Collision");
    record->contactPoint = plainClass("ContactPoint");
    record->controllerColliderHit =
        ScriptingClassNotFoundError(kPhysicsEngineAssembly, "TarvoEngine", "ControllerColliderHit");
    record->raycast = ScriptingMethodNotFoundError(kPhysicsEngineAssembly, "TarvoEngine", "Physics", "Raycast");
    record->raycastAll = ScriptingMethodNotFoundError(kPhysicsEngineAssembly, "TarvoEngine", "Physics", "RaycastAll");
    record->raycastHit = plainClass("RaycastHit");
}

void ReleasePhysicsScriptingClasses()
{
    // The pointer is cleared after the delete, so a repeated release finds nothing to free and a
    // later getter call starts from an empty state.
    if (g_PhysicsClasses != nullptr)
        TARVO_DELETE(g_PhysicsClasses, kMemScriptManager);
    g_PhysicsClasses = nullptr;
}

const PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    // The callbacks are registered together with the first build, not at startup, so a program
    // that never asks for this table never registers it. The reference returned lasts until the
    // next rebuild or release.
    if (g_PhysicsClasses == nullptr)
    {
        BuildPhysicsScriptingClasses();
        RegisterScriptingClassCallbacks(&BuildPhysicsScriptingClasses, &ReleasePhysicsScriptingClasses);
    }
    return *g_PhysicsClasses;
}

// ---- TarvoEngine.Physics ----------------------------------------------------------------------------------

void Physics_INTERNAL_get_gravity(TarvoEngine::Vector3& value)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The script's variable is assigned even without a manager, and then receives zero gravity.
    value = manager != nullptr ? ManagedValueOf(manager->GetGravity()) : TarvoEngine::Vector3{0, 0, 0};
}
void Physics_INTERNAL_set_gravity(TarvoEngine::Vector3& value)
{
    // A set without a manager has no effect and gives the script no sign of it.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SetGravity(ToNative(value));
}

qv::Ref<qv::Array<TarvoEngine::RaycastHit>>
Physics_INTERNAL_CALL_RaycastAll(TarvoEngine::Vector3& origin, TarvoEngine::Vector3& direction, float maxDistance,
                                 int32_t layermask, TarvoEngine::QueryTriggerInteraction queryTriggerInteraction)
{
    // The class is resolved before the direction is tested, because the early return for a
    // degenerate direction needs it as well.
    const ScriptingClassPtr hitClass =
        PhysicsClassOrCompiled(GetPhysicsScriptingClasses().raycastHit, qv::TypeOf<TarvoEngine::RaycastHit>());
    const qv::TypeInfo* arrayClass = qv::ArrayClassOf(hitClass);
    Vector3f unit;
    // A direction too short to normalise gives an empty array instead of null, so a script can
    // loop over the result without a test.
    if (!PhysicsUnitDirection(direction, unit))
        return qv::Array<TarvoEngine::RaycastHit>::New(0, arrayClass);
    // The native query appends to temporary memory, and the managed array is made afterwards with
    // exactly that length. Three hits give an array of 3, in the order in which the query
    // delivered them.
    dynamic_array<::RaycastHit> hits(kMemTempAlloc);
    PhysXRaycast query;
    query.RaycastAll(ToNative(origin), unit, maxDistance, layermask, PhysicsTriggersToNative(queryTriggerInteraction),
                     hits);
    qv::Ref<qv::Array<TarvoEngine::RaycastHit>> result =
        qv::Array<TarvoEngine::RaycastHit>::New(int32_t(hits.size()), arrayClass);
    for (size_t i = 0; i < hits.size(); ++i)
        PhysicsWriteManagedHit(hits[i], result->Data()[i]);
    return result;
}

void Physics_IgnoreCollision(qv::Ref<TarvoEngine::Collider> collider1, qv::Ref<TarvoEngine::Collider> collider2,
                             bool ignore)
{
    // Both colliders are resolved before the manager is looked up, so a bad argument is handled in
    // the same way whether or not physics is running.
    Collider& a = NativeReceiverOf<Collider>(collider1);
    Collider& b = NativeReceiverOf<Collider>(collider2);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->IgnoreCollision(a, b, ignore);
}
void Physics_IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->IgnoreLayerCollision(layer1, layer2, ignore);
}
bool Physics_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a manager no pair of layers counts as ignored.
    return manager != nullptr && manager->GetIgnoreLayerCollision(layer1, layer2);
}

bool Physics_INTERNAL_CALL_Internal_Raycast(TarvoEngine::Vector3& origin, TarvoEngine::Vector3& direction,
                                            TarvoEngine::RaycastHit& hitInfo, float maxDistance, int32_t layermask,
                                            TarvoEngine::QueryTriggerInteraction queryTriggerInteraction)
{
    // Cleared before anything can fail, so after a miss or a refused direction the script finds a
    // null collider and not one from an earlier query. The other fields keep their old values on
    // these paths.
    hitInfo.m_Collider = nullptr;
    Vector3f unit;
    if (!PhysicsUnitDirection(direction, unit))
        return false;
    ::RaycastHit hit{};
    // The query fills a native record of its own, and the script's struct is written after success
    // alone, so a failed query cannot leave a half-written hit there.
    PhysXRaycast query;
    if (!query.Raycast(ToNative(origin), unit, hit, maxDistance, layermask,
                       PhysicsTriggersToNative(queryTriggerInteraction)))
        return false;
    PhysicsWriteManagedHit(hit, hitInfo);
    return true;
}

bool Physics_INTERNAL_CALL_Internal_CapsuleCast(TarvoEngine::Vector3& point1, TarvoEngine::Vector3& point2,
                                                float radius, TarvoEngine::Vector3& direction,
                                                TarvoEngine::RaycastHit& hitInfo, float maxDistance, int32_t layermask,
                                                TarvoEngine::QueryTriggerInteraction queryTriggerInteraction)
{
    // Follows the same steps as the ray cast: clear the collider, normalise the direction, query
    // into a native record, convert on a hit. The two end points and the radius are passed on
    // without a check here.
    hitInfo.m_Collider = nullptr;
    Vector3f unit;
    if (!PhysicsUnitDirection(direction, unit))
        return false;
    ::RaycastHit hit{};
    if (!CapsuleCast(ToNative(point1), ToNative(point2), radius, unit, hit, maxDistance, layermask,
                     PhysicsTriggersToNative(queryTriggerInteraction)))
        return false;
    PhysicsWriteManagedHit(hit, hitInfo);
    return true;
}

// Answers yes or no without producing a hit, so there is no record to convert and no output to
// clear. A degenerate direction counts as no hit, in agreement with the other queries.
bool Physics_INTERNAL_CALL_Internal_RaycastTest(TarvoEngine::Vector3& origin, TarvoEngine::Vector3& direction,
                                                float maxDistance, int32_t layermask,
                                                TarvoEngine::QueryTriggerInteraction queryTriggerInteraction)
{
    Vector3f unit;
    if (!PhysicsUnitDirection(direction, unit))
        return false;
    return RaycastAny(ToNative(origin), unit, maxDistance, layermask, PhysicsTriggersToNative(queryTriggerInteraction));
}

// ---- TarvoEngine.ContactPoint -----------------------------------------------------------------------------

// Only a collider answers: the result is typed, so another object with the ID gives null.
qv::Ref<TarvoEngine::Collider> ContactPoint_ColliderFromInstanceId(int32_t instanceID)
{
    return qv::AsObject<TarvoEngine::Collider>(GetScriptingWrapperFromInstanceID(instanceID));
}

// ---- TarvoEngine.Collider ---------------------------------------------------------------------------------

void Collider_INTERNAL_CALL_ClosestPointOnBounds(qv::Ref<TarvoEngine::Collider> self, TarvoEngine::Vector3& position,
                                                 TarvoEngine::Vector3& value)
{
    Vector3f point(0, 0, 0);
    // The native call also delivers the squared distance. The script API has no place for it, so
    // it is received and dropped.
    float sqrDistance = 0;
    NativeReceiverOf<Collider>(self).ClosestPointOnBounds(ToNative(position), point, sqrDistance);
    value = ManagedValueOf(point);
}
void Collider_INTERNAL_get_bounds(qv::Ref<TarvoEngine::Collider> self, TarvoEngine::Bounds& value)
{
    // Center and extents are separate outputs of the native call, and both start at zero so that
    // the script's bounds are built from defined values.
    Vector3f center(0, 0, 0);
    Vector3f extents(0, 0, 0);
    NativeReceiverOf<Collider>(self).GetBounds(center, extents);
    value.m_Center = ManagedValueOf(center);
    value.m_Extents = ManagedValueOf(extents);
}
bool Collider_INTERNAL_CALL_Internal_Raycast(qv::Ref<TarvoEngine::Collider> col, TarvoEngine::Ray& ray,
                                             TarvoEngine::RaycastHit& hitInfo, float maxDistance)
{
    hitInfo.m_Collider = nullptr;
    Collider& collider = NativeReceiverOf<Collider>(col);
    ::RaycastHit hit{};
    // The ray's direction is passed as stored, without the length test and normalising that the
    // queries of the Physics class apply first.
    if (!collider.Raycast(ToNative(ray.m_Origin), ToNative(ray.m_Direction), hit, maxDistance))
        return false;
    PhysicsWriteManagedHit(hit, hitInfo);
    return true;
}

// ---- collisions for the collision messages ----------------------------------------------------------------

qv::Object* ConvertCollisionToManaged(Collision& collision)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    // Without the managed class there is nothing to build, and the caller gets null. This differs
    // from the contact array below, whose element class can fall back to the compiled one.
    if (classes.collision == nullptr)
        return nullptr;
    qv::Ref<TarvoEngine::Collision> managed =
        qv::AsObject<TarvoEngine::Collision>(qv::NewUninit(classes.collision).get());
    if (managed.IsNull())
        return nullptr;

    // The record describes a pair of bodies, and receiverSide says which of them gets the message.
    // The two indices always differ, so arrays indexed with other give what the receiver ran into.
    const int receiver = collision.receiverSide ? 1 : 0;
    const int other = 1 - receiver;
    // The record keeps body 0's velocity minus body 1's; the receiver sees the other's minus its own.
    Vector3f relative = collision.relativeVelocity;
    // With body 0 at (5, 0, 0) and body 1 at (2, 0, 0) the record holds (3, 0, 0). Body 0 must see
    // 2 - 5 = -3, so the sign is turned; body 1 sees 5 - 2 = 3, which is the stored value.
    if (receiver == 0)
        relative = -relative;

    const ScriptingClassPtr contactClass =
        PhysicsClassOrCompiled(classes.contactPoint, qv::TypeOf<TarvoEngine::ContactPoint>());
    // Each contact record holds one point here, so the array length is the number of records. A
    // collision without contacts gets an empty array, not null.
    qv::Ref<qv::Array<TarvoEngine::ContactPoint>> contacts =
        qv::Array<TarvoEngine::ContactPoint>::New(int32_t(collision.contacts.size()), qv::ArrayClassOf(contactClass));
    for (size_t i = 0; i < collision.contacts.size(); ++i)
    {
        const ContactRecord& record = collision.contacts[i];
        TarvoEngine::ContactPoint& point = contacts->Data()[i];
        point.m_Point = ManagedValueOf(record.point);
        // The normal is turned for receiver 1, the reverse of the condition for the relative
        // velocity above. The two rules are independent and must not be merged into one shared
        // sign.
        const Vector3f n = receiver == 0 ? record.normal : -record.normal;
        point.m_Normal = ManagedValueOf(n);
        const int32_t idA = PhysicsInstanceIDOf(record.colliderA);
        const int32_t idB = PhysicsInstanceIDOf(record.colliderB);
        // The IDs are swapped so that "this" names the receiver's collider. They are read per
        // contact, since a body can have several colliders and contacts of one collision may
        // involve different ones.
        point.m_ThisColliderInstanceID = receiver == 0 ? idA : idB;
        point.m_OtherColliderInstanceID = receiver == 0 ? idB : idA;
        point.m_Separation = record.separation;
    }

    qv::Ref<TarvoEngine::Rigidbody> body = WrapperOf<TarvoEngine::Rigidbody>(collision.bodies[other]);
    qv::Ref<TarvoEngine::Collider> collider = WrapperOf<TarvoEngine::Collider>(collision.colliders[other]);
    // The impulse is passed on with the sign it has in the record for both receivers; the
    // velocity, by contrast, has been adjusted above.
    TarvoEngine::CollisionAccess::Fill(*managed, ManagedValueOf(collision.impulse), ManagedValueOf(relative), body,
                                       collider, contacts);
    // The physics module sees managed objects only as opaque pointers.
    return reinterpret_cast<qv::Object*>(static_cast<System::Object*>(managed.get()));
}

// ---- hits for the controller messages ---------------------------------------------------------------------

qv::Object* ConvertControllerHitToManaged(CharacterController& controller, const ControllerColliderHitRecord& record)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    // A missing class means no managed hit, and null is returned before any memory is requested.
    if (classes.controllerColliderHit == nullptr)
        return nullptr;
    qv::Ref<TarvoEngine::ControllerColliderHit> managed =
        qv::AsObject<TarvoEngine::ControllerColliderHit>(qv::NewUninit(classes.controllerColliderHit).get());
    if (managed.IsNull())
        return nullptr;
    // The uninitialised object is filled in a single call before its pointer leaves this function.
    // No side has to be chosen, as the controller is always the one that moved and the record
    // holds the collider it met.
    TarvoEngine::ControllerColliderHitAccess::Fill(*managed, WrapperOf<TarvoEngine::CharacterController>(&controller),
                                                   WrapperOf<TarvoEngine::Collider>(record.collider),
                                                   ManagedValueOf(record.point), ManagedValueOf(record.normal),
                                                   ManagedValueOf(record.moveDirection), record.moveLength);
    // The pointer leaves as an opaque one, so the caller needs no knowledge of the managed types.
    return reinterpret_cast<qv::Object*>(static_cast<System::Object*>(managed.get()));
}

// Until this has run, the physics module does not have these two converters. They are plain
// function pointers without state of their own and fetch the class table anew at each call, so a
// rebuild of the table needs no second installation.
void InstallPhysicsScriptingHooks()
{
    SetManagedCollisionFactory(&ConvertCollisionToManaged);
    SetManagedControllerHitFactory(&ConvertControllerHitToManaged);
}

// The native adaptors and table generated from Physics.api.
#include "Managed/TarvoEngine/Physics.natives.inc"
