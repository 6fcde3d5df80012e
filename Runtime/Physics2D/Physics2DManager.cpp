/*
 * Owns the 2D physics world and moves poses between the solver and the transforms. The world
 * functions create and destroy a single holder with the solver world, its ground body and its
 * contact listener, and hook two steps into the player loop. The fixed step saves the old poses,
 * steps the solver, writes the new poses to the transforms parents first, and then sends the
 * contact messages. The frame step places interpolating bodies between or beyond those poses
 * without touching the stored ones. The queries forward to the query functions or to a particle
 * query made for the call.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ParticleIntersectQuery2D.h"
#include "Runtime/Physics2D/Physics2DManagedHooks.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <cmath>
#include <new>

namespace
{
// Set by CreatePhysicsWorld2D and cleared by DestroyPhysicsWorld2D; outside that span the
// accessors below return null, which callers must expect.
PhysicsWorld2D* g_PhysicsWorld2D = nullptr;

constexpr double kInterpolationMinDegreesPerSecond = 0.000001;
constexpr float kManagerRadiansToDegrees = 57.29578f;

// A quaternion holds half the angle: a quarter turn, 1.5708 radians, gives z and w of about
// 0.7071.
Quaternionf RotationZ(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

Transform* TransformOf(Rigidbody2D& rigidbody)
{
    GameObject* go = rigidbody.GetGameObjectPtr();
    return go != nullptr ? go->QueryTransform() : nullptr;
}

// The world z of a transform whose own and ancestors' rotations all turn about z alone (a 2D
// chain): such a rotation leaves z to the translations and z scales, and the world rotation has
// no tilt, so the write needs neither the world rotation nor the full world position. False for a
// tilted chain (or no hierarchy yet): the caller reads the world pose.
bool PlanarWorldZ(const Transform& transform, float& z)
{
    const TransformHierarchy* h = transform.GetHierarchy();
    if (h == nullptr)
        return false;
    int32_t node = transform.GetHierarchyIndex();
    const TransformTRS& own = h->m_LocalTRS[node];
    // An exact comparison with zero: the slightest tilt sends the caller to the full world pose,
    // which is slower but right for both cases.
    if (own.rotation.x != 0.0f || own.rotation.y != 0.0f)
        return false;
    float v = own.position.z;
    for (node = h->m_ParentIndices[node]; node != -1; node = h->m_ParentIndices[node])
    {
        const TransformTRS& trs = h->m_LocalTRS[node];
        if (trs.rotation.x != 0.0f || trs.rotation.y != 0.0f)
            return false;
        // A parent's z scale stretches the child's offset before its own z is added: a child at z
        // 2 under a parent at z 1 with z scale 3 ends at 1 + 3 * 2 = 7. The node's own scale plays
        // no part in its position.
        v = trs.position.z + trs.scale.z * v;
    }
    z = v;
    return true;
}

void Physics2DFixedUpdateStep()
{
    if (IPhysics2D* module = GetPhysics2DModule())
        module->FixedUpdate();
}

void Physics2DUpdateStep()
{
    if (IPhysics2D* module = GetPhysics2DModule())
        module->Interpolate();
}
} // namespace

// A quaternion and its negation are the same rotation. Choosing the one with w not negative keeps
// the result within minus pi to pi: a turn of 270 degrees (z 0.7071, w -0.7071) comes back as -90
// degrees, in radians.
float ZAngleOfRotation(const Quaternionf& rotation)
{
    const Quaternionf q = rotation.w < 0.0f ? -rotation : rotation;
    return 2.0f * std::atan2(q.z, q.w);
}

Quaternionf ComposeZRotation(const Quaternionf& rotation, float angle)
{
    // No tilt (every 2D body): the result is the z rotation itself.
    if (rotation.x == 0.0f && rotation.y == 0.0f)
        return RotationZ(angle);
    const Quaternionf q = rotation.w < 0.0f ? -rotation : rotation;
    const float current = 2.0f * std::atan2(q.z, q.w);
    // Turns by the difference about the world's z axis, which keeps the tilt: from 30 degrees to
    // 50 it adds 20. ZAngleOfRotation of the result gives the wanted angle again, up to full
    // turns.
    return RotationZ(angle - current) * q;
}

// ---------------------------------------------------------------------------------------------
// The world holder

PhysicsWorld2D* GetPhysicsWorld2D()
{
    return g_PhysicsWorld2D;
}

// ResetIfEmpty replaces the world and its ground body, so a pointer from here or from
// GetPhysics2DGroundBody must not be kept across it.
b2World* GetPhysics2DWorld()
{
    return g_PhysicsWorld2D != nullptr ? g_PhysicsWorld2D->world : nullptr;
}

IPhysics2D* GetPhysics2DInterface()
{
    return g_PhysicsWorld2D != nullptr ? g_PhysicsWorld2D->physicsInterface : nullptr;
}

b2Body* GetPhysics2DGroundBody()
{
    return g_PhysicsWorld2D != nullptr ? g_PhysicsWorld2D->groundBody : nullptr;
}

// Builds the world in labelled memory by placement new, so DestroyWorld has to run the destructor
// and free it under the same label. An earlier world must be gone already, as the pointer is
// simply overwritten.
void PhysicsWorld2D::CreateWorld(const b2Vec2& gravity)
{
    void* memory = MallocWithLabel(sizeof(b2World), 16, kMemPhysics2D, kAllocateOptionNone, "", __LINE__);
    world = new (memory) b2World(gravity);
    b2BodyDef def;
    def.type = b2_staticBody;
    def.allowSleep = true;
    def.awake = false;
    def.active = true;
    def.gravityScale = 1.0f;
    groundBody = world->CreateBody(&def);
    // The solver keeps these pointers to members of the holder, so the holder must stay in place
    // and outlive the world.
    world->SetContactListener(&listener);
    world->SetContactFilter(&filter);
}

void PhysicsWorld2D::DestroyWorld()
{
    if (world == nullptr)
        return;
    // The ground body goes while the world that allocated it still exists; destroying a body is a
    // call on a live world.
    if (groundBody != nullptr)
        world->DestroyBody(groundBody);
    groundBody = nullptr;
    world->~b2World();
    FreeWithLabel(world, kMemPhysics2D);
    world = nullptr;
    // Comes last, so that pairs recorded or changed while the world was taken down are dropped too
    // and none carry over into the next world.
    listener.Clear();
}

// Swaps in a fresh world with the gravity from the settings, but only when nothing would be lost.
// The ground body counts as a body, so a count of 1 means no others; a fixture or a joint on it
// also keeps the old world.
void PhysicsWorld2D::ResetIfEmpty()
{
    if (world == nullptr || world->GetBodyCount() > 1 || world->GetJointCount() > 0)
        return;
    if (groundBody != nullptr && (groundBody->GetFixtureCount() != 0 || groundBody->GetJointList() != nullptr))
        return;
    DestroyWorld();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
    CreateWorld(b2Vec2(gravity.x, gravity.y));
}

// A second call changes nothing. The module pointer is fetched once here, so the module has to be
// registered before. The world starts with the default gravity; the settings are not read here.
void CreatePhysicsWorld2D()
{
    if (g_PhysicsWorld2D != nullptr)
        return;
    void* memory = MallocWithLabel(sizeof(PhysicsWorld2D), 16, kMemPhysics2D, kAllocateOptionNone, "", __LINE__);
    g_PhysicsWorld2D = new (memory) PhysicsWorld2D();
    g_PhysicsWorld2D->physicsInterface = GetPhysics2DModule();
    g_PhysicsWorld2D->CreateWorld(b2Vec2(0.0f, -9.81f));
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    steps[kStepPhysics2DFixedUpdate] = &Physics2DFixedUpdateStep;
    steps[kStepPhysics2DUpdate] = &Physics2DUpdateStep;
}

void DestroyPhysicsWorld2D()
{
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    // Clears a slot only while it still holds this module's function, so a step put there by
    // someone else survives. This comes before the null check, so the hooks go even when there is
    // no world.
    if (steps[kStepPhysics2DFixedUpdate] == &Physics2DFixedUpdateStep)
        steps[kStepPhysics2DFixedUpdate] = nullptr;
    if (steps[kStepPhysics2DUpdate] == &Physics2DUpdateStep)
        steps[kStepPhysics2DUpdate] = nullptr;
    if (g_PhysicsWorld2D == nullptr)
        return;
    g_PhysicsWorld2D->DestroyWorld();
    g_PhysicsWorld2D->physicsInterface = nullptr;
    g_PhysicsWorld2D->~PhysicsWorld2D();
    FreeWithLabel(g_PhysicsWorld2D, kMemPhysics2D);
    g_PhysicsWorld2D = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The manager

Physics2DManager* GetPhysics2DManager()
{
    // The cast is unchecked: whatever is registered as the 2D physics module has to be a
    // Physics2DManager. Null stays null.
    return static_cast<Physics2DManager*>(GetPhysics2DModule());
}

// Collects the class indices of the collider types once, for SetColliderTransformMessages. A type
// registered after this point is not among them, so type registration has to come first.
Physics2DManager::Physics2DManager()
{
    std::vector<const TypeRecord*> colliderTypes;
    FindAllDerivedTypes(TypeOf<Collider2D>(), colliderTypes, 1);
    for (const TypeRecord* type : colliderTypes)
        m_ColliderClasses.push_back(type->runtimeTypeIndex);
}

// Rigid bodies never outlive the manager (objects are destroyed before the module shuts down):
// only the list heads are cleared.
Physics2DManager::~Physics2DManager()
{
    m_Interpolated.Clear();
    for (IntrusiveList<Rigidbody2D>& list : m_DepthLists)
        list.Clear();
}

// Files the body under its transform's depth, which is what lets WriteBackPoses go from parents to
// children. Depths past the last list share that list, and a body without a transform counts as
// depth 0. The dirty flag makes the next write-back rebuild the interpolation list.
void Physics2DManager::AddRigidbody(Rigidbody2D& rigidbody)
{
    Transform* transform = TransformOf(rigidbody);
    int depth = transform != nullptr ? transform->GetDepth() : 0;
    depth = depth > kDepthListCount - 1 ? kDepthListCount - 1 : depth;
    m_DepthLists[depth].PushFront(rigidbody.GetDepthNode());
    m_InterpolationListDirty = true;
}

// Both nodes are part of the body, so both must leave their lists before the body's memory goes;
// otherwise a later walk would step into it.
void Physics2DManager::RemoveRigidbody(Rigidbody2D& rigidbody)
{
    rigidbody.GetDepthNode().Unlink();
    rigidbody.GetInterpolation().node.Unlink();
    m_InterpolationListDirty = true;
}

// A plain switch, not a counter: passing true turns the messages on whatever their state was, so
// pairs of calls must not be nested.
void Physics2DManager::SetColliderTransformMessages(bool enabled)
{
    MessageHandler& handler = GetMessageHandler();
    for (uint32_t classIndex : m_ColliderClasses)
        handler.SetMessageEnabled(classIndex, kOnTransformChanged, enabled);
    m_ColliderTransformMessages = enabled;
}

Vector2f Physics2DManager::GetRigidbodyVelocity(const Rigidbody2D& rigidbody)
{
    return rigidbody.GetVelocity();
}

bool Physics2DManager::IsRigidbodyKinematic(const Rigidbody2D& rigidbody)
{
    return rigidbody.GetBodyType() == kRigidbodyKinematic;
}

// The order matters: the old pose has to be saved before the step, the write-back fills the new
// one, and contact messages go out last, when the transforms already show the result of the step.
void Physics2DManager::FixedUpdate()
{
    b2World* world = GetPhysics2DWorld();
    TimeManager* time = GetTimeManagerPtr();
    if (world == nullptr || time == nullptr)
        return;
    const float dt = time->GetFixedDeltaTime();

    m_Interpolated.ForEach(
        [](Rigidbody2DInterpolation& record)
        {
            if (!record.owner->GetSimulated())
                return;
            if (record.owner->GetInterpolate() != 0)
            {
                // What the last write-back stored becomes the start of the next blend. With
                // interpolation off the flag falls, so a body that turns it on later waits for a
                // saved pose before it is blended.
                record.previous = record.current;
                record.hasPreviousPose = true;
            }
            else
                record.hasPreviousPose = false;
        });

    const Physics2DSettings* settings = GetPhysics2DSettings();
    world->Step(dt, settings != nullptr ? settings->GetVelocityIterations() : 8,
                settings != nullptr ? settings->GetPositionIterations() : 3);

    WriteBackPoses();
    // Effectors and joint components do not exist yet: their lists are empty.
    if (PhysicsWorld2D* holder = GetPhysicsWorld2D())
        holder->listener.ProcessContacts(nullptr, true);
}

// Without an installed factory there is no managed object, and the result is null.
qv::Object* Physics2DManager::ConvertCollision(Collision2D& collision)
{
    const ManagedCollision2DFactory factory = GetManagedCollision2DFactory();
    return factory != nullptr ? factory(collision) : nullptr;
}

// Room for a single hit, so the count that comes back is 1 or 0.
bool Physics2DManager::GetRayIntersection(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance)
{
    return GetRayIntersection2D(ray, layerMask, nullptr, &hit, 1, distance) == 1;
}

// A collider attached to a rigid body reports the body's game object, which may be a parent of its
// own.
GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody(true))
        return rigidbody->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

// The bounds must be computed first, since the world's query is given m_Bounds and fills m_Proxies
// through ReportProxy. The query object is local, so concurrent jobs share no state through it.
// New hits are appended to those already in the caller's array.
void Physics2DManager::IntersectParticles(ParticleCollision2DArgs& args)
{
    const b2World* world = GetPhysics2DWorld();
    if (args.particleCount <= 0 || args.blocks == nullptr || args.hits == nullptr || world == nullptr)
        return;
    ParticleIntersectQuery2D query(args.layerMask, args.maxColliders, args.particleCount);
    query.ComputeBounds(args.blocks, args.blockCount);
    world->QueryAABBProxies(&query, query.m_Bounds);
    if (!query.m_Proxies.empty())
        query.CollideParticles(args.blocks, args.blockCount, *args.hits);
}

// The results are packed, so an index in the output does not match the index of its ID: for a
// collider's object, an unknown ID and another collider's object, entries 0 and 1 are written and
// 2 is returned. The output needs room for count pointers. Two IDs of one object give its collider
// twice.
int32_t Physics2DManager::GetCollidersFromInstanceIDs(const int32_t* ids, int32_t count, Collider2D** out)
{
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Loaded objects only: particle modules ask from their jobs, where no load may start.
        Object* object = InstanceIDToObjectThreadSafe(ids[i], kInstanceIDResolveThreadSafe);
        GameObject* go = nullptr;
        if (object != nullptr && object->IsDerivedFrom<GameObject>())
            go = static_cast<GameObject*>(object);
        else if (object != nullptr && object->IsDerivedFrom<Component>())
            go = static_cast<Component*>(object)->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (Collider2D* collider = go->QueryComponent<Collider2D>())
            out[written++] = collider;
    }
    return written;
}

int32_t Physics2DManager::Linecast(const b2Vec2& start, const b2Vec2& end, const ContactFilter2D& filter,
                                   RaycastHit2D* hits, int32_t capacity)
{
    return Linecast2D(start, end, filter, nullptr, false, hits, capacity);
}

int32_t Physics2DManager::Raycast(const b2Vec2& origin, const b2Vec2& direction, const ContactFilter2D& filter,
                                  RaycastHit2D* hits, int32_t capacity, float distance)
{
    return Raycast2D(origin, direction, filter, nullptr, false, hits, capacity, distance);
}

int32_t Physics2DManager::GetRayIntersectionAll(const Ray& ray, int32_t layerMask, dynamic_array<RaycastHit2D>& hits,
                                                float distance)
{
    return GetRayIntersectionAll2D(ray, layerMask, nullptr, hits, distance);
}

void Physics2DManager::TestParticleSegments(ParticleSegmentBatch2D* batches, int32_t batchCount,
                                            Collider2D* const* colliders, int32_t colliderCount)
{
    TestParticleSegments2D(batches, batchCount, colliders, colliderCount);
}

// Tells whether some body depends on the transform message during the write-back. Depth 0 is left
// out because nothing above it can move it. A kinematic or a sleeping dynamic body below a parent
// counts; a static one does not, since WriteBackPoses sets it back itself.
bool Physics2DManager::HasParentFollowers()
{
    // The bodies a write can move are below another transform; a body's own write is ignored by
    // its own message, and an awake dynamic body is written itself.
    for (int depth = 1; depth < kDepthListCount; ++depth)
        for (IntrusiveListNode<Rigidbody2D>* n = m_DepthLists[depth].head.next; n != &m_DepthLists[depth].head;
             n = n->next)
        {
            const Rigidbody2D& rigidbody = *n->owner;
            const b2Body* body = rigidbody.GetBody();
            if (body != nullptr && rigidbody.GetBodyType() != kRigidbodyStatic &&
                (rigidbody.GetBodyType() == kRigidbodyKinematic || !body->IsAwake()))
                return true;
        }
    return false;
}

// Copies the solver's poses to the transforms and, when bodies were added or removed, rebuilds the
// interpolation list in the same walk. Collider messages are off throughout, as these moves come
// from the solver and need no answer from the shapes.
void Physics2DManager::WriteBackPoses()
{
    SetColliderTransformMessages(false);
    // Without a body that follows its parent no rigid body acts on the message while physics
    // writes: it is switched off, so a written chain does not call every body below it.
    MessageHandler& handler = GetMessageHandler();
    const uint32_t bodyClass = TypeOf<Rigidbody2D>()->runtimeTypeIndex;
    const bool bodyMessagesOff = !HasParentFollowers();
    if (bodyMessagesOff)
        handler.SetMessageEnabled(bodyClass, kOnTransformChanged, false);
    if (m_InterpolationListDirty)
        m_Interpolated.Clear();
    // Parents come before children: the child's world pose is turned into a local one against its
    // parent, so moving the parent afterwards would carry the child away from the solver's pose.
    for (int depth = 0; depth < kDepthListCount; ++depth)
    {
        m_DepthLists[depth].ForEach(
            [this, depth](Rigidbody2D& rigidbody)
            {
                // The bodies lie apart in memory: the next one is fetched while this one is written.
                const IntrusiveListNode<Rigidbody2D>* ahead = rigidbody.GetDepthNode().next;
                // The list is a ring, and the head that follows the last body has no owner.
                if (ahead->owner != nullptr)
                {
                    __builtin_prefetch(ahead->owner);
                    __builtin_prefetch(&ahead->owner->GetInterpolation());
                }
                if (!rigidbody.GetSimulated())
                    return;
                // Applied before the awake test, so a sleeping body that is skipped below still
                // gets its waiting velocities.
                rigidbody.ApplyPendingLinearVelocity();
                rigidbody.ApplyPendingAngularVelocity();
                Rigidbody2DInterpolation& record = rigidbody.GetInterpolation();
                if (m_InterpolationListDirty && rigidbody.GetInterpolate() != 0)
                    m_Interpolated.PushFront(record.node);
                b2Body* body = rigidbody.GetBody();
                // A sleeping body has not moved, so its transform is left alone. A static body is
                // not awake either, but below a parent it may have been carried along by that
                // parent's write and is put back at its solver pose.
                if (body == nullptr ||
                    !(body->IsAwake() || (depth >= 1 && rigidbody.GetBodyType() == kRigidbodyStatic)))
                    return;
                Transform* transform = TransformOf(rigidbody);
                if (transform == nullptr)
                    return;
                b2Vec2 p = body->GetPosition();
                float angle = body->GetAngle();
                // A pose that is not finite would spread to the world poses of the children, so
                // the body is reset and its pose read again.
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(angle))
                {
                    rigidbody.ResetInvalidBody();
                    p = body->GetPosition();
                    angle = body->GetAngle();
                }
                Vector3f position(p.x, p.y, 0.0f);
                Quaternionf rotation;
                // The solver knows no z, so the transform's own world z is kept. On success the
                // rotation about z alone is complete; otherwise the tilt has to be read and kept.
                if (PlanarWorldZ(*transform, position.z))
                    rotation = RotationZ(angle);
                else
                {
                    Vector3f world;
                    transform->GetPositionAndRotation(world, rotation);
                    position.z = world.z;
                    rotation = ComposeZRotation(rotation, angle);
                }
                // Marks the change as the body's own for as long as the write lasts. It must be
                // cleared again, or a later move from outside would pass for one of physics.
                record.writingTransform = true;
                transform->SetPositionAndRotation(position, rotation);
                // Both from the locals: copying `current` back out of the stores just made to it
                // waits for them.
                record.current.position = position;
                record.current.rotation = rotation;
                // The stepped pose and the pose last put into the transform are equal here;
                // Interpolate later changes the second alone.
                record.lastWritten.position = position;
                record.lastWritten.rotation = rotation;
                record.writingTransform = false;
            });
    }
    // Cleared after the walk over the depths, because the bodies in the later lists still read it.
    m_InterpolationListDirty = false;
    if (bodyMessagesOff)
        handler.SetMessageEnabled(bodyClass, kOnTransformChanged, true);
    SetColliderTransformMessages(true);
}

// Runs between fixed steps and places bodies for display. The early returns stand before the
// messages are switched off, so they cannot leave them off.
void Physics2DManager::Interpolate()
{
    if (m_Interpolated.IsEmpty())
        return;
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    MessageHandler& handler = GetMessageHandler();
    const uint32_t bodyClass = TypeOf<Rigidbody2D>()->runtimeTypeIndex;
    SetColliderTransformMessages(false);
    handler.SetMessageEnabled(bodyClass, kOnTransformChanged, false);

    const double elapsed = time->GetCurTime() - time->GetFixedTime();
    const double step = time->GetFixedDeltaTime();
    // The share of the fixed step that has passed: 0.005 s into a step of 0.02 s gives 0.25. A
    // step of zero gives 1, the current pose. The clamp holds for blending only; extrapolation
    // uses the unclamped time.
    double ratio = step > 0.0 ? elapsed / step : 1.0;
    ratio = ratio < 0.0 ? 0.0 : ratio > 1.0 ? 1.0 : ratio;
    const float t = static_cast<float>(ratio);
    const float elapsedF = static_cast<float>(elapsed);

    m_Interpolated.ForEach(
        [t, elapsedF](Rigidbody2DInterpolation& record)
        {
            Rigidbody2D& rigidbody = *record.owner;
            b2Body* body = rigidbody.GetBody();
            const int32_t mode = rigidbody.GetInterpolate();
            if (!rigidbody.GetSimulated() || mode == 0 || !record.hasPreviousPose ||
                (body != nullptr && !body->IsAwake()))
                return;
            Transform* transform = TransformOf(rigidbody);
            if (transform == nullptr)
                return;
            Vector3f position;
            Quaternionf rotation;
            if (mode == 1)
            {
                const Vector3f& a = record.previous.position;
                const Vector3f& b = record.current.position;
                // Blends from the previous pose to the current one, so the display trails the
                // solver: x from 1.0 to 1.2 at 0.25 gives 1.05.
                position = Vector3f(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
                rotation = Slerp(record.previous.rotation, record.current.rotation, t);
            }
            else
            {
                const bool moving = body != nullptr && rigidbody.GetBodyType() != kRigidbodyStatic;
                Vector2f v;
                float w = 0.0f;
                if (moving)
                {
                    // A waiting velocity goes before the body's own, because the next write-back
                    // will hand it to the body.
                    v = record.linearVelocityPending
                            ? record.pendingLinearVelocity
                            : Vector2f(body->GetLinearVelocity().x, body->GetLinearVelocity().y);
                    w = record.angularVelocityPending ? record.pendingAngularVelocity : body->GetAngularVelocity();
                }
                const Vector3f& c = record.current.position;
                // Carries the stepped pose onward: x 1.2 at a speed of 10 gives 1.25 after 0.005
                // s. Starting from the stored pose rather than the transform keeps frames from
                // adding up.
                position = Vector3f(c.x + elapsedF * v.x, c.y + elapsedF * v.y, c.z);
                rotation = record.current.rotation;
                if (std::fabs(static_cast<double>(w * kManagerRadiansToDegrees)) > kInterpolationMinDegreesPerSecond)
                {
                    const float s = std::sin(elapsedF * w * 0.5f);
                    // An axis factor this small turns nothing.
                    if (std::fabs(s) >= 0.00001f)
                        rotation = Normalize(RotationZ(elapsedF * w) * record.current.rotation);
                }
            }
            // Replaces the z worked out above with the transform's present one, so a move along z
            // since the last step is not undone.
            position.z = transform->GetPosition().z;
            record.writingTransform = true;
            transform->SetPositionAndRotation(position, rotation);
            // The current pose stays as the solver left it; storing the displayed one there would
            // make the next blend start from a pose that was never simulated.
            record.lastWritten.position = position;
            record.lastWritten.rotation = rotation;
            record.writingTransform = false;
        });

    handler.SetMessageEnabled(bodyClass, kOnTransformChanged, true);
    SetColliderTransformMessages(true);
}
