// The step on Bullet: the world and the callbacks that bring the kit's rules into it (which objects
// pair up, the filter shader per shape pair, contact offsets as the manifolds' reach, combined
// friction and restitution, one-sided meshes), then contacts, triggers, sleep and the events read
// from the world after its step.
#include "Platform/PhysX/Internal/SimulationState.h"
#include "Platform/PhysX/PxGeometryQuery.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <algorithm>
#include <mutex>

namespace physx
{
namespace simstep
{
constexpr PxReal kStaticFrictionSpeed = 0.1f; // below this sliding speed static friction holds
constexpr PxPairFlags kContactWanted = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT |
                                       PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS |
                                       PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eNOTIFY_CONTACT_POINTS;
constexpr int kTriggerObject = 1;

// The scene whose step runs on this thread (Bullet's contact callbacks are global), and the pair
// its narrow phase works on when the objects hold one shape each.
thread_local SceneSimulation* tl_Stepping = nullptr;
thread_local SimPair* tl_LastPair = nullptr;

// Bullet's contact callbacks are process-wide: the kit's own answer only on a thread stepping one of
// its scenes and hand every other call to what was installed before them.
ContactAddedCallback g_PreviousContactAdded = nullptr;
btShapePairCallback g_PreviousChildPair = nullptr;

ActorRecord* RecordOf(const btCollisionObject* object)
{
    return static_cast<ActorRecord*>(object->getUserPointer());
}

ShapeInfo* InfoOf(const btCollisionObjectWrapper* wrapper)
{
    for (; wrapper; wrapper = wrapper->m_parent)
        if (void* info = wrapper->getCollisionShape()->getUserPointer())
            return static_cast<ShapeInfo*>(info);
    return nullptr;
}

// Static, kinematic and dynamic objects pair as the kit's actors do: solids need a dynamic side, a
// trigger sees every non-static shape and statics when it moves itself, triggers ignore triggers.
struct KindFilter final : btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        const auto* o0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        const ActorRecord* r0 = RecordOf(o0);
        const ActorRecord* r1 = RecordOf(o1);
        if (r0 == r1 || o0->getUserIndex() < 0 || o1->getUserIndex() < 0)
            return false;
        const bool t0 = o0->getUserIndex2() == kTriggerObject, t1 = o1->getUserIndex2() == kTriggerObject;
        if (t0 && t1)
            return false;
        if (t0 || t1)
            return r0->kind != 0 || r1->kind != 0;
        return r0->kind == 2 || r1->kind == 2;
    }
};

// Contacts are looked for as far as the two objects' contact offsets plus the distance they may
// cover in the step: fast bodies meet speculative points the solver lets close, not more.
btScalar ContactReach(const btCollisionObject* b0, const btCollisionObject* b1, btScalar dt)
{
    btScalar speed = 0;
    for (const btCollisionObject* object : {b0, b1})
        if (const btRigidBody* body = btRigidBody::upcast(object))
            speed += body->getLinearVelocity().length();
    return RecordOf(b0)->contactOffset + RecordOf(b1)->contactOffset + speed * dt;
}

struct OffsetDispatcher final : btCollisionDispatcher
{
    using btCollisionDispatcher::btCollisionDispatcher;
    btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override
    {
        btPersistentManifold* manifold = btCollisionDispatcher::getNewManifold(b0, b1);
        manifold->setContactBreakingThreshold(ContactReach(b0, b1, stepDt));
        return manifold;
    }
    btScalar stepDt = 0;
};

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    tl_Stepping->nearPair(pair, dispatcher, info);
}

// Children of a compound collide only where their shape pair is wanted.
bool ChildPairWanted(const btCollisionShape* a, const btCollisionShape* b)
{
    if (!tl_Stepping)
        return !g_PreviousChildPair || g_PreviousChildPair(a, b);
    auto* infoA = static_cast<ShapeInfo*>(a->getUserPointer());
    auto* infoB = static_cast<ShapeInfo*>(b->getUserPointer());
    if (!infoA || !infoB)
        return true;
    const SimPair* pair = tl_Stepping->pairOf(*infoA, *infoB);
    return !pair->filtered && (pair->pairFlags & kContactWanted);
}

btVector3 VelocityAt(const btCollisionObject* object, const btVector3& point)
{
    const btRigidBody* body = btRigidBody::upcast(object);
    return body ? body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition()) : btVector3(0, 0, 0);
}

// The face a one-sided mesh's triangle turns outwards, in world space.
bool TriangleFront(const btCollisionObjectWrapper* wrapper, const ShapeInfo& info, btVector3& front)
{
    if (!info.oneSided || wrapper->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE)
        return false;
    const auto* triangle = static_cast<const btTriangleShape*>(wrapper->getCollisionShape());
    btVector3 n = (triangle->m_vertices1[1] - triangle->m_vertices1[0])
                      .cross(triangle->m_vertices1[2] - triangle->m_vertices1[0]);
    const PxMeshScale& scale = info.geometry.triangleMesh().scale;
    if (scale.scale.x * scale.scale.y * scale.scale.z < 0)
        n = -n; // a mirrored mesh keeps facing out
    if (n.fuzzyZero())
        return false;
    front = (wrapper->getWorldTransform().getBasis() * n).normalized();
    return true;
}

// Each new point learns its shape pair, the pair's combined friction and restitution, and, against
// a one-sided mesh, pushes out through the front.
bool ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int part0, int index0,
                  const btCollisionObjectWrapper* w1, int part1, int index1)
{
    if (!tl_Stepping)
        return g_PreviousContactAdded && g_PreviousContactAdded(point, w0, part0, index0, w1, part1, index1);
    ShapeInfo* a = InfoOf(w0);
    ShapeInfo* b = InfoOf(w1);
    if (!a || !b)
        return false;
    point.m_userPersistentData = tl_Stepping->pairOf(*a, *b, tl_LastPair);
    // A point at an edge inside a mesh pushes along the faces' normal, not across the edge.
    if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
        btAdjustInternalEdgeContacts(point, w1, w0, part1, index1);
    else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
        btAdjustInternalEdgeContacts(point, w0, w1, part0, index0);
    btVector3 front;
    if (TriangleFront(w1, *b, front) && point.m_normalWorldOnB.dot(front) < 0)
        point.m_normalWorldOnB = front;
    if (TriangleFront(w0, *a, front) && point.m_normalWorldOnB.dot(front) > 0)
        point.m_normalWorldOnB = -front;
    const btVector3 relative = VelocityAt(w0->getCollisionObject(), point.getPositionWorldOnA()) -
                               VelocityAt(w1->getCollisionObject(), point.getPositionWorldOnB());
    const btVector3 sliding = relative - point.m_normalWorldOnB * relative.dot(point.m_normalWorldOnB);
    const bool sticking = sliding.length2() < kStaticFrictionSpeed * kStaticFrictionSpeed;
    point.m_combinedFriction =
        PxMaterial::combine(sticking ? a->staticFriction : a->dynamicFriction, a->frictionCombine,
                            sticking ? b->staticFriction : b->dynamicFriction, b->frictionCombine);
    point.m_combinedRestitution =
        PxMaterial::combine(a->restitution, a->restitutionCombine, b->restitution, b->restitutionCombine);
    // A bounce the shapes reach within this step happens now, early by at most a step's travel; one
    // further away waits (a speculative point would take its energy).
    const btScalar approach = -relative.dot(point.m_normalWorldOnB);
    if (point.m_combinedRestitution > 0 && point.m_distance1 > 0 && approach > tl_Stepping->bounceThreshold())
    {
        if (point.m_distance1 < approach * tl_Stepping->stepTime())
        {
            // Touching, also for the refresh that measures the point again from its local anchors.
            point.m_positionWorldOnA = point.m_positionWorldOnB;
            point.m_localPointA = w0->getCollisionObject()->getWorldTransform().invXform(point.m_positionWorldOnB);
            point.m_distance1 = 0;
        }
        else
            point.m_combinedRestitution = 0;
    }
    return true;
}
} // namespace simstep

ShapeInfo::~ShapeInfo()
{
    if (mesh)
        mesh->release();
}

// Bullet's step, then the results read from the world (whose end sets the work done).
class SceneSimulation::StepTask final : public PxLightCpuTask
{
  public:
    StepTask(SceneSimulation& owner, bool results) : m_Owner(owner), m_Results(results) {}
    void run() override { m_Results ? m_Owner.readResults() : m_Owner.step(); }
    const char* getName() const override { return m_Results ? "PxScene.results" : "PxScene.step"; }
    void release() override
    {
        if (!m_Results)
            return PxLightCpuTask::release();
        // The owner may be freed as soon as it learns the work is done: nothing of it is touched after.
        mCont = nullptr;
        m_Owner.workDone();
    }

  private:
    SceneSimulation& m_Owner;
    bool m_Results;
};

SceneSimulation::SceneSimulation(PxScene& scene)
    : m_Scene(scene), m_Configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      m_Dispatcher(std::make_unique<simstep::OffsetDispatcher>(m_Configuration.get())),
      m_Broadphase(std::make_unique<btDbvtBroadphase>()),
      m_Solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      m_World(std::make_unique<btDiscreteDynamicsWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                                        m_Configuration.get())),
      m_PairFilter(std::make_unique<simstep::KindFilter>()), m_StepTask(std::make_unique<StepTask>(*this, false)),
      m_ResultsTask(std::make_unique<StepTask>(*this, true))
{
    // Installed once, on top of what another Bullet user in the process installed before.
    static std::once_flag installed;
    std::call_once(installed,
                   []
                   {
                       simstep::g_PreviousContactAdded = gContactAddedCallback;
                       simstep::g_PreviousChildPair = gCompoundChildShapePairCallback;
                       gContactAddedCallback = &simstep::ContactAdded;
                       gCompoundChildShapePairCallback = &simstep::ChildPairWanted;
                   });
    m_Dispatcher->setNearCallback(&simstep::NearCallback);
    m_World->getPairCache()->setOverlapFilterCallback(m_PairFilter.get());
    // Only moving objects get new boxes from Bullet; the step updates the ones it moves itself.
    m_World->setForceUpdateAllAabbs(false);
    m_World->setGravity(btVector3(0, 0, 0));
    // Resting contacts: every penetration is pushed out by split impulses (moving poses, adding no
    // velocity that would bounce a stack apart), last step's impulses are reused in full, and
    // friction holds along two directions (a pile in a bowl sleeps in 11 s, not 19 s, with it).
    btContactSolverInfo& solver = m_World->getSolverInfo();
    solver.m_solverMode = SOLVER_USE_WARMSTARTING | SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_SIMD;
    solver.m_splitImpulse = 1;
    solver.m_splitImpulsePenetrationThreshold = 0;
    solver.m_warmstartingFactor = 1;
}

void SceneSimulation::startStep()
{
    PxTaskManager& tm = *m_Scene.getTaskManager();
    m_ResultsTask->setContinuation(tm, nullptr);
    m_StepTask->setContinuation(tm, m_ResultsTask.get());
    m_ResultsTask->removeReference();
    m_StepTask->removeReference();
}

SceneSimulation::~SceneSimulation()
{
    // A step still running would use this object: its work is waited for (the host should have
    // fetched the results before releasing the scene).
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_DoneSignal.wait(lock, [this] { return m_Done; });
    }
    for (auto& [actor, record] : m_Records)
    {
        if (!record->removed)
            actor->m_SimulationRecord = nullptr; // the actor outlives its scene
        unbuild(*record);
    }
}

bool SceneSimulation::awake(const ShapeInfo& info) const
{
    // Kinematic bodies count as awake: a host may move one by its pose, which does not wake it, and
    // its triggers must still see the move.
    return info.owner->kind == 1 || (info.owner->kind == 2 && !info.owner->sleeping);
}

SimPair* SceneSimulation::pairOf(ShapeInfo& a, ShapeInfo& b, SimPair* known)
{
    bool inserted = false;
    if (!known || !((known->shape0 == a.shape && known->shape1 == b.shape) ||
                    (known->shape0 == b.shape && known->shape1 == a.shape)))
    {
        const auto key = std::minmax(a.shape, b.shape, std::less<PxShape*>());
        auto it = m_Pairs.try_emplace(std::make_pair(key.first, key.second));
        known = &it.first->second;
        inserted = it.second;
    }
    SimPair& pair = *known;
    const bool straight = inserted ? a.order < b.order : pair.shape0 == a.shape;
    pair.info0 = straight ? &a : &b;
    pair.info1 = straight ? &b : &a;
    if (inserted)
    {
        pair.shape0 = pair.info0->shape;
        pair.shape1 = pair.info1->shape;
        pair.actor0 = pair.info0->owner->actor;
        pair.actor1 = pair.info1->owner->actor;
        m_ShapePairs[pair.shape0].push_back(&pair);
        m_ShapePairs[pair.shape1].push_back(&pair);
    }
    if (pair.seen != m_StepCount)
    {
        pair.seen = m_StepCount;
        pair.order0 = pair.info0->order;
        pair.order1 = pair.info1->order;
        if (inserted || pair.epoch0 != pair.info0->epoch || pair.epoch1 != pair.info1->epoch ||
            pair.attributes0 != pair.info0->attributes || pair.attributes1 != pair.info1->attributes)
            filterPair(pair);
    }
    return &pair;
}

void SceneSimulation::filterPair(SimPair& pair)
{
    const ShapeInfo& s0 = *pair.info0;
    const ShapeInfo& s1 = *pair.info1;
    const PxPairFlags oldFlags = pair.pairFlags;
    const bool wasReporting = !pair.filtered && pair.touching;
    PxPairFlags flags = 0;
    // The scene always has a shader (its own default when the descriptor names none).
    pair.filterFlags = m_FilterShader(s0.attributes, s0.filter, s1.attributes, s1.filter, flags, m_FilterShaderData,
                                      m_FilterShaderDataSize);
    pair.pairFlags = flags;
    pair.filtered = (pair.filterFlags & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) != 0;
    pair.epoch0 = s0.epoch;
    pair.epoch1 = s1.epoch;
    pair.attributes0 = s0.attributes;
    pair.attributes1 = s1.attributes;
    pair.trigger = s0.trigger || s1.trigger;

    // A touching pair that the filter now drops ends as its old flags asked.
    if (pair.filtered && wasReporting)
    {
        if (oldFlags & PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            if (pair.trigger)
                appendTriggerPair(m_StepTriggers, pair, PxPairFlag::eNOTIFY_TOUCH_LOST, 0);
            else
                emitContactEvent(pair, PxPairFlag::eNOTIFY_TOUCH_LOST, true);
        }
        pair.touching = false;
    }
}

void SceneSimulation::nearPair(btBroadphasePair& broadphasePair, btCollisionDispatcher& dispatcher,
                               const btDispatcherInfo& info)
{
    auto* o0 = static_cast<btCollisionObject*>(broadphasePair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(broadphasePair.m_pProxy1->m_clientObject);
    const bool triggers =
        o0->getUserIndex2() == simstep::kTriggerObject || o1->getUserIndex2() == simstep::kTriggerObject;
    bool detect = false;
    const size_t first = m_Active.size();
    for (const auto& a : simstep::RecordOf(o0)->shapes)
    {
        if (a->object != o0)
            continue;
        for (const auto& b : simstep::RecordOf(o1)->shapes)
        {
            if (b->object != o1)
                continue;
            // Objects of one shape each keep their pair on Bullet's pair.
            SimPair& pair = *pairOf(*a, *b, static_cast<SimPair*>(broadphasePair.m_internalInfo1));
            broadphasePair.m_internalInfo1 = &pair;
            if (pair.filtered)
                continue;
            if (!triggers)
            {
                if (pair.pairFlags & simstep::kContactWanted)
                {
                    detect = true;
                    m_Active.push_back(&pair);
                }
                continue;
            }
            if (!(pair.pairFlags & (PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST)) ||
                !(awake(*a) || awake(*b)))
                continue;
            pair.active = true;
            pair.wasTouching = pair.touching;
            pair.touching = PxGeometryQuery::overlap(a->geometry.any(), a->world, b->geometry.any(), b->world);
            m_Active.push_back(&pair);
        }
    }
    if (triggers)
        return;
    if (!detect)
    {
        // Nothing wanted any more: old points must not reach the solver.
        if (broadphasePair.m_algorithm)
        {
            btManifoldArray& manifolds = nearManifolds();
            broadphasePair.m_algorithm->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i)
                manifolds[i]->clearManifold();
        }
        return;
    }
    // Pairs between resting bodies keep what they had.
    if (!dispatcher.needsCollision(o0, o1))
    {
        m_Active.resize(first);
        return;
    }
    for (size_t i = first; i < m_Active.size(); ++i)
    {
        m_Active[i]->active = true;
        m_Active[i]->wasTouching = m_Active[i]->touching;
        m_Active[i]->points.clear();
    }
    if (broadphasePair.m_algorithm)
    {
        btManifoldArray& manifolds = nearManifolds();
        broadphasePair.m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i)
            manifolds[i]->setContactBreakingThreshold(simstep::ContactReach(o0, o1, m_Dt));
    }
    simstep::tl_LastPair = m_Active.size() == first + 1 ? m_Active[first] : nullptr;
    btCollisionDispatcher::defaultNearCallback(broadphasePair, dispatcher, info);
    simstep::tl_LastPair = nullptr;
    // Points of pairs that only report never reach the solver.
    if (!broadphasePair.m_algorithm)
        return;
    btManifoldArray& manifolds = nearManifolds();
    broadphasePair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
        for (int j = manifolds[i]->getNumContacts() - 1; j >= 0; --j)
        {
            const btManifoldPoint& point = manifolds[i]->getContactPoint(j);
            auto* pair = static_cast<SimPair*>(point.m_userPersistentData);
            if (!pair || (pair->pairFlags & PxPairFlag::eSOLVE_CONTACT))
                continue;
            addPoint(*pair, *manifolds[i], point);
            manifolds[i]->removeContactPoint(j);
        }
}

void SceneSimulation::addPoint(SimPair& pair, const btPersistentManifold& manifold, const btManifoldPoint& point)
{
    const bool flip = manifold.getBody0() != pair.info0->object;
    PxContactPairPoint& out = pair.points.emplace_back();
    out.position = bullet::ToPx((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
    out.separation = point.getDistance();
    out.normal = bullet::ToPx(flip ? -point.m_normalWorldOnB : point.m_normalWorldOnB);
    out.impulse = out.normal * point.getAppliedImpulse();
}

void SceneSimulation::step()
{
    simstep::tl_Stepping = this;
    static_cast<simstep::OffsetDispatcher&>(*m_Dispatcher).stepDt = m_Dt;
    m_World->stepSimulation(m_Dt, 0, m_Dt);
    simstep::tl_Stepping = nullptr;
}

void SceneSimulation::readResults()
{
    for (ActorRecord* record : m_Order)
        readBack(*record);
    updateSleep();
    gatherContacts();
}

void SceneSimulation::readBack(ActorRecord& record)
{
    btRigidBody* body = record.body.get();
    if (!body || record.kind == 0)
        return;
    if (record.kind == 1)
    {
        // A kinematic body ends on its target, with the velocity that took it there.
        record.pose = bullet::ToPx(body->getWorldTransform()) * record.cmLocal.getInverse();
        record.linearVelocity = record.hasTarget ? bullet::ToPx(body->getLinearVelocity()) : PxVec3();
        record.angularVelocity = record.hasTarget ? bullet::ToPx(body->getAngularVelocity()) : PxVec3();
        return;
    }
    if (record.sleeping || record.mass <= 0)
        return;
    const PxTransform pose = bullet::ToPx(body->getWorldTransform()) * record.cmLocal.getInverse();
    const PxVec3 linear = bullet::ToPx(body->getLinearVelocity()), angular = bullet::ToPx(body->getAngularVelocity());
    if (!pose.isFinite() || !linear.isFinite() || !angular.isFinite())
    {
        // Put back and stopped; fetchResults reports it.
        ++m_Faults;
        body->setWorldTransform(bullet::ToBt(record.pose * record.cmLocal));
        body->setInterpolationWorldTransform(body->getWorldTransform());
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        record.linearVelocity = record.angularVelocity = PxVec3();
        return;
    }
    record.pose = pose;
    record.linearVelocity = linear;
    record.angularVelocity = angular;
}

void SceneSimulation::updateSleep()
{
    // Wake counters run down while a body stays below its energy threshold; an island of bodies
    // (Bullet's) sleeps once all of its counters ran out. Bullet wakes what an awake body touches.
    std::vector<char> restless(static_cast<size_t>(m_World->getNumCollisionObjects()) + 1, 0);
    auto islandOf = [](const btRigidBody& body) { return static_cast<size_t>(std::max(body.getIslandTag(), -1) + 1); };
    for (ActorRecord* record : m_Order)
    {
        btRigidBody* body = record->body.get();
        if (!body || record->kind == 0)
            continue;
        if (record->kind == 1)
        {
            if (!record->sleeping && !record->hasTarget)
            {
                record->wakeCounter = std::max(0.0f, record->wakeCounter - m_Dt);
                record->sleeping = record->wakeCounter <= 0;
            }
            continue;
        }
        if (record->mass <= 0)
            continue;
        if (record->sleeping && body->getActivationState() != ISLAND_SLEEPING)
        {
            record->sleeping = false;
            record->wakeCounter = std::max(record->wakeCounter, m_WakeCounterReset);
            body->forceActivationState(DISABLE_DEACTIVATION);
        }
        if (record->sleeping)
            continue;
        const PxVec3 w = record->pose.q.rotateInv(record->angularVelocity);
        const PxVec3 local = record->cmLocal.q.rotateInv(w);
        const PxReal energy = 0.5f * record->linearVelocity.magnitudeSquared() +
                              0.5f * local.multiply(local).dot(record->inertia) / record->mass;
        if (energy < record->sleepThreshold)
            record->wakeCounter = std::max(0.0f, record->wakeCounter - m_Dt);
        else
            record->wakeCounter = std::max(record->wakeCounter, m_WakeCounterReset);
        if (record->wakeCounter > 0)
            restless[islandOf(*body)] = 1;
    }
    for (ActorRecord* record : m_Order)
    {
        btRigidBody* body = record->body.get();
        if (!body || record->kind != 2 || record->mass <= 0 || record->sleeping || restless[islandOf(*body)])
            continue;
        record->sleeping = true;
        record->wakeCounter = 0;
        record->linearVelocity = record->angularVelocity = PxVec3();
        body->forceActivationState(ISLAND_SLEEPING);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    }
}

void SceneSimulation::gatherContacts()
{
    for (int i = 0, n = m_Dispatcher->getNumManifolds(); i < n; ++i)
    {
        const btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(i);
        for (int j = 0; j < manifold->getNumContacts(); ++j)
        {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            auto* pair = static_cast<SimPair*>(point.m_userPersistentData);
            if (pair && pair->active && !pair->trigger)
                addPoint(*pair, *manifold, point);
        }
    }
    for (SimPair* pair : m_Active)
    {
        if (pair->trigger)
            continue;
        const PxReal reach = pair->info0->contactOffset + pair->info1->contactOffset;
        pair->touching =
            std::any_of(pair->points.begin(), pair->points.end(),
                        [&](const PxContactPairPoint& p) { return p.separation <= reach || !p.impulse.isZero(); });
    }

    // Pairs whose boxes parted end (a touching pair reports the loss), then the others in the scene's
    // order.
    std::vector<SimPair*> ended;
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        if (it->second.seen == m_StepCount)
        {
            ++it;
            continue;
        }
        if (!it->second.filtered && it->second.touching && (it->second.pairFlags & PxPairFlag::eNOTIFY_TOUCH_LOST))
            ended.push_back(&it->second);
        else
        {
            SimPair& pair = (it++)->second;
            erasePair(pair);
            continue;
        }
        ++it;
    }
    // By the first shape's place, then the second's: one comparison of both (thousands of pairs a step).
    auto sceneOrder = [](const SimPair* a, const SimPair* b)
    { return (PxU64(a->order0) << 32 | a->order1) < (PxU64(b->order0) << 32 | b->order1); };
    std::sort(ended.begin(), ended.end(), sceneOrder);
    for (SimPair* pair : ended)
    {
        pair->touching = false;
        if (pair->trigger)
            appendTriggerPair(m_StepTriggers, *pair, PxPairFlag::eNOTIFY_TOUCH_LOST, 0);
        else
            emitContactEvent(*pair, PxPairFlag::eNOTIFY_TOUCH_LOST, true);
        erasePair(*pair);
    }
    std::sort(m_Active.begin(), m_Active.end(), sceneOrder);
    for (const SimPair* pair : m_Active)
    {
        const bool found = pair->touching && !pair->wasTouching, lost = !pair->touching && pair->wasTouching;
        if (pair->trigger)
        {
            const PxPairFlag::Enum status = found ? PxPairFlag::eNOTIFY_TOUCH_FOUND : PxPairFlag::eNOTIFY_TOUCH_LOST;
            if ((found || lost) && (pair->pairFlags & status))
                appendTriggerPair(m_StepTriggers, *pair, status, 0);
            continue;
        }
        PxPairFlags events = 0;
        if (found)
            events |= PxPairFlag::eNOTIFY_TOUCH_FOUND;
        if (pair->touching && pair->wasTouching)
            events |= PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        if (lost)
            events |= PxPairFlag::eNOTIFY_TOUCH_LOST;
        events &= pair->pairFlags;
        if (events)
            emitContactEvent(*pair, events, lost);
    }
    for (SimPair* pair : m_Active)
        pair->active = false;
    m_Active.clear();
}

SimContactEvent& SceneSimulation::emitContactEvent(const SimPair& pair, PxPairFlags events, bool lost,
                                                   std::vector<SimContactEvent>* out)
{
    SimContactEvent& e = (out ? *out : m_StepContacts).emplace_back();
    e.actors[0] = pair.actor0;
    e.actors[1] = pair.actor1;
    e.shapes[0] = pair.shape0;
    e.shapes[1] = pair.shape1;
    e.events = events;
    if (events & PxPairFlag::eNOTIFY_TOUCH_FOUND)
        e.flags |= PxContactPairFlag::eACTOR_PAIR_HAS_FIRST_TOUCH;
    if (lost)
        e.flags |= PxContactPairFlag::eACTOR_PAIR_LOST_TOUCH;
    if (!lost && (pair.pairFlags & PxPairFlag::eNOTIFY_CONTACT_POINTS))
    {
        if (pair.pairFlags & PxPairFlag::eSOLVE_CONTACT)
            e.flags |= PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
        e.points = pair.points;
    }
    return e;
}

void SceneSimulation::appendTriggerPair(std::vector<PxTriggerPair>& out, const SimPair& pair, PxPairFlag::Enum status,
                                        PxTriggerPairFlags flags)
{
    const bool firstIsTrigger = (pair.attributes0 & PxFilterObjectFlag::eTRIGGER) != 0;
    PxTriggerPair& t = out.emplace_back();
    t.triggerShape = firstIsTrigger ? pair.shape0 : pair.shape1;
    t.triggerActor = firstIsTrigger ? pair.actor0 : pair.actor1;
    t.otherShape = firstIsTrigger ? pair.shape1 : pair.shape0;
    t.otherActor = firstIsTrigger ? pair.actor1 : pair.actor0;
    t.status = status;
    t.flags = flags;
}
} // namespace physx
