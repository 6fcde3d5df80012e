// The 2D physics API's natives: the settings' gravity, query switch and layer matrix, the line and
// ray casts and 3D-ray intersections, the lookups by instance ID by hand, the rigid body's calls
// generated from Managed/TarvoEngine/Physics2D.api, and the managed Collision2D of the contact
// messages.
#include "Runtime/Bindings/Physics2DBindings.h"

#include "Managed/TarvoEngine/Physics2D.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManagedHooks.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/WorldContactFilter2D.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace TarvoEngine
{
// The target is made with qv::NewUninit, so no constructor has run and its fields hold no
// defaults. Fill therefore assigns each of these members, using neutral values such as 0 or a zero
// vector where there is nothing to report.
struct Collision2DAccess
{
    // The order of ids is fixed: other collider, own collider, other body, own body, seen from the
    // receiver. The caller must have applied the receiver's sign to relativeVelocity already,
    // because it is stored here as given.
    static void Fill(Collision2D& c, const int32_t ids[4], qv::Ref<qv::Array<ContactPoint2D>> contacts,
                     const Vector2& relativeVelocity, int32_t enabled)
    {
        c.m_Collider = ids[0];
        c.m_OtherCollider = ids[1];
        c.m_Rigidbody = ids[2];
        c.m_OtherRigidbody = ids[3];
        c.m_Contacts = contacts;
        c.m_RelativeVelocity = relativeVelocity;
        c.m_Enabled = enabled;
    }
};
} // namespace TarvoEngine

namespace
{
constexpr const char* kPhysics2DEngineAssembly = "TarvoEngine.dll";

Physics2DScriptingClasses* g_Physics2DClasses = nullptr;

// The class found by name wins, and the compiled type info stands in when the lookup gave null, so
// an object or array can still be made without a script-side class.
ScriptingClassPtr Physics2DClassOrCompiled(ScriptingClassPtr found, const qv::TypeInfo* compiled)
{
    return found != nullptr ? found : compiled;
}

// A missing collider or body becomes ID 0, the same value Physics2DObjectFromInstanceID turns back
// into null, so absence survives the round trip through an integer.
int32_t InstanceIDOf2D(const Object* o)
{
    return o != nullptr ? o->GetInstanceID() : 0;
}

// The sign is 1 to keep a vector or -1 to turn it to the other side's view: (3, -2) with -1 gives
// (-3, 2). Positions must be passed with 1, since a point is the same for both colliders.
TarvoEngine::Vector2 Managed2D(const b2Vec2& v, float sign)
{
    return TarvoEngine::Vector2{v.x * sign, v.y * sign};
}
// The native filter is the managed one's layout; the natives pass it on as the script gave it.
ContactFilter2D NativeFilterOf(const TarvoEngine::ContactFilter2D& f)
{
    // Each field is copied by name, with no clamping and no swapping of a minimum above its
    // maximum. A field added to the filter must be added here too, or queries will not see the
    // script's value.
    ContactFilter2D n;
    n.useTriggers = f.useTriggers;
    n.useLayerMask = f.useLayerMask;
    n.useDepth = f.useDepth;
    n.useOutsideDepth = f.useOutsideDepth;
    n.useNormalAngle = f.useNormalAngle;
    n.useOutsideNormalAngle = f.useOutsideNormalAngle;
    n.layerMask = f.layerMask.m_Mask;
    n.minDepth = f.minDepth;
    n.maxDepth = f.maxDepth;
    n.minNormalAngle = f.minNormalAngle;
    n.maxNormalAngle = f.maxNormalAngle;
    return n;
}

b2Vec2 NativeVector2D(const TarvoEngine::Vector2& v)
{
    return b2Vec2(v.x, v.y);
}

Ray NativeRayOf(const TarvoEngine::Ray& ray)
{
    return Ray(ToNative(ray.m_Origin), ToNative(ray.m_Direction));
}

// Engine objects of the expected class only: another object with the ID answers null.
template <typename Native, typename Managed> qv::Ref<Managed> Physics2DObjectFromInstanceID(int32_t instanceID)
{
    // ID 0 stands for no object, so it is answered before any lookup.
    if (instanceID == 0)
        return nullptr;
    // The lookup among objects already in memory comes first. Loading by ID is the fallback, so
    // this call can bring an object in and is not a pure table read.
    Object* object = InstanceIDToObjectNoLoad(instanceID);
    if (object == nullptr)
        object = LoadObjectByInstanceID(instanceID);
    // The type test runs on the native object before a wrapper is requested. A collider's ID given
    // to the rigid body lookup ends here with null instead of being wrapped as the wrong managed
    // type.
    if (object == nullptr || !object->IsDerivedFrom<Native>())
        return nullptr;
    return WrapperOf<Managed>(object);
}
} // namespace

// Replaces the whole record instead of patching it. References handed out earlier by
// GetPhysics2DScriptingClasses refer to the old record and must not be used after this runs.
void BuildPhysics2DScriptingClasses()
{
    Physics2DScriptingClasses* record = TARVO_NEW(Physics2DScriptingClasses, kMemScriptManager)();
    Physics2DScriptingClasses* previous = g_Physics2DClasses;
    g_Physics2DClasses = record; // current before the first lookup
    // The old record is freed after the global already points to the new one, so the global does
    // not refer to freed memory at any step.
    if (previous != nullptr)
        TARVO_DELETE(previous, kMemScriptManager);
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    // Without a script manager this gives null and reports nothing. The two classes looked up this
    // way serve as array elements, and their users fall back to the compiled types.
    auto plainClass = [&](const char* name) -> ScriptingClassPtr
    { return manager ? manager->GetScriptingClass(kPhysics2DEngineAssembly, "TarvoEngine", name) : nullptr; };
    record->collision = ScriptingClassNotFoundError(kPhysics2DEngineAssembly, "TarvoEngine", "Collision2D");
    record->contactPoint = plainClass("ContactPoint2D");
    record->raycast = ScriptingMethodNotFoundError(kPhysics2DEngineAssembly, "TarvoEngine", "Physics2D", "Raycast");
    record->getRayIntersectionAll =
        ScriptingMethodNotFoundError(kPhysics2DEngineAssembly, "TarvoEngine", "Physics2D", "GetRayIntersectionAll");
    record->raycastHit = plainClass("RaycastHit2D");
}

// Setting the pointer to null makes a second release harmless and lets the next call of the getter
// build a new record.
void ReleasePhysics2DScriptingClasses()
{
    if (g_Physics2DClasses != nullptr)
        TARVO_DELETE(g_Physics2DClasses, kMemScriptManager);
    g_Physics2DClasses = nullptr;
}

// The table is built on first use, and the build and release callbacks are registered at that
// moment, so later rebuilds come from the script manager. Take the reference anew for each
// operation: a rebuild or release frees the record behind it.
const Physics2DScriptingClasses& GetPhysics2DScriptingClasses()
{
    if (g_Physics2DClasses == nullptr)
    {
        BuildPhysics2DScriptingClasses();
        RegisterScriptingClassCallbacks(&BuildPhysics2DScriptingClasses, &ReleasePhysics2DScriptingClasses);
    }
    return *g_Physics2DClasses;
}

// The hit is converted field by field because the native record holds an engine collider pointer
// where the managed one holds a reference to a wrapper. Callers pass either the script's own
// struct or an element of a managed array, and both are written in place.
void ConvertHitCollider(const RaycastHit2D& in, TarvoEngine::RaycastHit2D& out)
{
    out.m_Centroid = ManagedValueOf(in.centroid);
    out.m_Point = ManagedValueOf(in.point);
    out.m_Normal = ManagedValueOf(in.normal);
    out.m_Distance = in.distance;
    out.m_Fraction = in.fraction;
    out.m_Collider = WrapperOf<TarvoEngine::Collider2D>(in.collider);
}

qv::Object* ConvertCollision2DToManaged(Collision2D& collision)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    // The memory is not initialised, so every path that returns this object must go through
    // Collision2DAccess::Fill first.
    qv::Ref<TarvoEngine::Collision2D> managed = qv::AsObject<TarvoEngine::Collision2D>(
        qv::NewUninit(Physics2DClassOrCompiled(classes.collision, qv::TypeOf<TarvoEngine::Collision2D>())).get());
    if (managed.IsNull())
        return nullptr;
    // A receiver equal to colliders[1] gives own 1, other 0 and sign -1. The IDs are then taken
    // from colliders[0], colliders[1], rigidbodies[0] and rigidbodies[1]. Any other receiver is
    // treated as the first side, with own 0 and sign 1.
    const int own = collision.receiver == collision.colliders[1] ? 1 : 0;
    const int other = 1 - own;
    const float sign = own == 1 ? -1.0f : 1.0f;
    const int32_t ids[4] = {InstanceIDOf2D(collision.colliders[other]), InstanceIDOf2D(collision.colliders[own]),
                            InstanceIDOf2D(collision.rigidbodies[other]), InstanceIDOf2D(collision.rigidbodies[own])};
    const int32_t enabled = collision.enabled ? 1 : 0;

    // The managed array has a fixed length, so the points are counted before it is made. Each
    // record adds between 0 and 2: point counts of 2, 0 and 1 make 3, a count of 5 adds 2, and a
    // negative one adds nothing.
    int32_t count = 0;
    for (const Collision2DContact& record : collision.contacts)
        count += record.pointCount > 0 ? (record.pointCount < 2 ? record.pointCount : 2) : 0;
    qv::Ref<qv::Array<TarvoEngine::ContactPoint2D>> contacts = qv::Array<TarvoEngine::ContactPoint2D>::New(
        count,
        qv::ArrayClassOf(Physics2DClassOrCompiled(classes.contactPoint, qv::TypeOf<TarvoEngine::ContactPoint2D>())));
    // This index runs on across the records, which flattens them into one array. The limits of the
    // inner loop must stay equal to the clamp used for counting, or the writes would pass the end
    // of the array or leave elements unfilled.
    int32_t at = 0;
    for (const Collision2DContact& record : collision.contacts)
        for (int32_t i = 0; i < record.pointCount && i < 2; ++i)
        {
            TarvoEngine::ContactPoint2D& point = contacts->Data()[at++];
            point.m_Point = Managed2D(record.points[i], 1.0f);
            // The normal is shared by the points of a record, while velocity, separation and
            // impulses belong to one point. Just the normal and the velocity depend on the viewing
            // side; separation and impulses are copied without a sign.
            point.m_Normal = Managed2D(record.normal, sign);
            point.m_RelativeVelocity = Managed2D(record.relativeVelocities[i], sign);
            point.m_Separation = record.separations[i];
            point.m_NormalImpulse = record.normalImpulses[i];
            point.m_TangentImpulse = record.tangentImpulses[i];
            // The collider and body IDs are the same for all points, since one collision describes
            // a single pair.
            point.m_Collider = ids[0];
            point.m_OtherCollider = ids[1];
            point.m_Rigidbody = ids[2];
            point.m_OtherRigidbody = ids[3];
            point.m_Enabled = enabled;
        }
    // The collision as a whole reports the velocity of the first point in the first record.
    // Without contacts it is zero, which also avoids reading element 0 of an empty list.
    const b2Vec2 relative =
        collision.contacts.empty() ? b2Vec2(0.0f, 0.0f) : collision.contacts[0].relativeVelocities[0];
    TarvoEngine::Collision2DAccess::Fill(*managed, ids, contacts, Managed2D(relative, sign), enabled);
    // The physics module sees managed objects only as opaque pointers.
    return reinterpret_cast<qv::Object*>(static_cast<System::Object*>(managed.get()));
}

void InstallPhysics2DScriptingHooks()
{
    SetManagedCollision2DFactory(&ConvertCollision2DToManaged);
}

// The layer numbers go on as the script gave them; nothing is checked or reordered at this level.
void Physics2D_IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    IgnoreLayerCollisionAndRefilter(layer1, layer2, ignore);
}

bool Physics2D_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    return GetIgnoreLayerCollisionFromSettings(layer1, layer2);
}

// The output is written on both paths, so a script reads zero gravity, not a leftover value, when
// there are no settings.
void Physics2D_INTERNAL_get_gravity(TarvoEngine::Vector2& value)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    value = settings != nullptr ? ManagedValueOf(settings->GetGravity()) : TarvoEngine::Vector2{0.0f, 0.0f};
}

void Physics2D_INTERNAL_set_gravity(TarvoEngine::Vector2& value)
{
    // Without settings the new gravity is dropped silently, and a later read gives zero.
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetGravity(ToNative(value));
}

bool Physics2D_get_queriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Missing settings count as the switch being off.
    return settings != nullptr && settings->GetQueriesHitTriggers();
}

int32_t Physics2D_INTERNAL_CALL_Internal_Linecast(TarvoEngine::Vector2& start, TarvoEngine::Vector2& end,
                                                  TarvoEngine::ContactFilter2D& contactFilter,
                                                  TarvoEngine::RaycastHit2D& raycastHit)
{
    Physics2DManager* manager = GetPhysics2DManager();
    RaycastHit2D hit;
    // The query gets room for one hit, so the count doubles as the answer: 1 for a hit, 0 for none
    // or for no manager.
    const int32_t count = manager != nullptr ? manager->Linecast(NativeVector2D(start), NativeVector2D(end),
                                                                 NativeFilterOf(contactFilter), &hit, 1)
                                             : 0;
    // On a miss the script's struct keeps its former contents, so the caller must look at the
    // count before reading it.
    if (count == 1)
        ConvertHitCollider(hit, raycastHit);
    return count;
}

int32_t Physics2D_INTERNAL_CALL_Internal_Raycast(TarvoEngine::Vector2& origin, TarvoEngine::Vector2& direction,
                                                 float distance, TarvoEngine::ContactFilter2D& contactFilter,
                                                 TarvoEngine::RaycastHit2D& raycastHit)
{
    Physics2DManager* manager = GetPhysics2DManager();
    RaycastHit2D hit;
    // The direction is passed on without normalising it here. The distance moves from third place
    // in the script's argument order to last in the manager's.
    const int32_t count = manager != nullptr ? manager->Raycast(NativeVector2D(origin), NativeVector2D(direction),
                                                                NativeFilterOf(contactFilter), &hit, 1, distance)
                                             : 0;
    if (count == 1)
        ConvertHitCollider(hit, raycastHit);
    return count;
}

int32_t Physics2D_INTERNAL_CALL_Internal_RaycastNonAlloc(TarvoEngine::Vector2& origin, TarvoEngine::Vector2& direction,
                                                         float distance, TarvoEngine::ContactFilter2D& contactFilter,
                                                         qv::Ref<qv::Array<TarvoEngine::RaycastHit2D>> results)
{
    Physics2DManager* manager = GetPhysics2DManager();
    // A null array is treated like one of length zero, and both give 0 without running a query.
    const int32_t capacity = results.IsNull() ? 0 : results->Length();
    if (manager == nullptr || capacity == 0)
        return 0;
    // The natives' records hold engine pointers: they are converted into the script's elements,
    // never written there raw. Elements past the count keep what they held.
    dynamic_array<RaycastHit2D> hits(static_cast<size_t>(capacity), kMemTempAlloc);
    // The capacity limits the query to what the script's array can take, and the loop below relies
    // on the count staying within it. With room for 8 and 3 hits, elements 0 to 2 are written.
    const int32_t count = manager->Raycast(NativeVector2D(origin), NativeVector2D(direction),
                                           NativeFilterOf(contactFilter), hits.data(), capacity, distance);
    for (int32_t i = 0; i < count; ++i)
        ConvertHitCollider(hits[static_cast<size_t>(i)], results->Data()[i]);
    return count;
}

int32_t Physics2D_INTERNAL_CALL_Internal_GetRayIntersection(TarvoEngine::Ray& ray, float distance, int32_t layerMask,
                                                            TarvoEngine::RaycastHit2D& hitInfo)
{
    Physics2DManager* manager = GetPhysics2DManager();
    RaycastHit2D hit;
    // A missing manager and a miss give the same answer, 0, and in both cases hitInfo is left as
    // it was.
    if (manager == nullptr || !manager->GetRayIntersection(NativeRayOf(ray), layerMask, hit, distance))
        return 0;
    ConvertHitCollider(hit, hitInfo);
    return 1;
}

qv::Ref<qv::Array<TarvoEngine::RaycastHit2D>>
Physics2D_INTERNAL_CALL_GetRayIntersectionAll(TarvoEngine::Ray& ray, float distance, int32_t layerMask)
{
    // The element class is settled before the query, because an array is returned even when
    // nothing was hit.
    const qv::TypeInfo* arrayClass = qv::ArrayClassOf(
        Physics2DClassOrCompiled(GetPhysics2DScriptingClasses().raycastHit, qv::TypeOf<TarvoEngine::RaycastHit2D>()));
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The hits are gathered in a growing temporary list first, as their number is unknown and a
    // managed array cannot grow. Without a manager the list stays empty and the script gets an
    // array of length 0, not null.
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->GetRayIntersectionAll(NativeRayOf(ray), layerMask, hits, distance);
    qv::Ref<qv::Array<TarvoEngine::RaycastHit2D>> result =
        qv::Array<TarvoEngine::RaycastHit2D>::New(static_cast<int32_t>(hits.size()), arrayClass);
    for (size_t i = 0; i < hits.size(); ++i)
        ConvertHitCollider(hits[i], result->Data()[i]);
    return result;
}

qv::Ref<TarvoEngine::Rigidbody2D> Physics2D_GetRigidbodyFromInstanceID(int32_t instanceID)
{
    // The native type is the one tested and the managed type is the one returned, so the two
    // template arguments must name the same kind of object.
    return Physics2DObjectFromInstanceID<Rigidbody2D, TarvoEngine::Rigidbody2D>(instanceID);
}

qv::Ref<TarvoEngine::Collider2D> Physics2D_GetColliderFromInstanceID(int32_t instanceID)
{
    return Physics2DObjectFromInstanceID<Collider2D, TarvoEngine::Collider2D>(instanceID);
}

#include "Managed/TarvoEngine/Physics2D.natives.inc"
