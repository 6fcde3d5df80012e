// The scene's step as tasks on its dispatcher: a broad phase (with the filter shader), narrow-phase
// parts that run side by side, and the solver, which ends the work and hands the completion task its
// last reference. fetchResults() writes the results back and delivers the events on its thread.
#include "Platform/PhysX/Internal/SimulationState.h"
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Platform/PhysX/PxMeshes.h"

#include <algorithm>

namespace physx
{
namespace simtask
{
void ReportSimulationError(PxErrorCode::Enum code, int line, const char* message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(code, __FILE__, line, "%s", message);
}
} // namespace simtask

class SceneSimulation::BroadTask final : public PxLightCpuTask
{
  public:
    explicit BroadTask(SceneSimulation& owner) : m_Owner(owner) {}
    void run() override { m_Owner.broadPhase(); }
    const char* getName() const override { return "PxScene.broadPhase"; }
    std::vector<PxLightCpuTask*> m_Next; // started once the pairs are known

    void release() override
    {
        // The narrow-phase parts hold references only this task drops.
        for (PxLightCpuTask* next : m_Next)
            next->removeReference();
        PxLightCpuTask::release();
    }

  private:
    SceneSimulation& m_Owner;
};

class SceneSimulation::NarrowTask final : public PxLightCpuTask
{
  public:
    NarrowTask(SceneSimulation& owner, PxU32 part) : m_Owner(owner), m_Part(part) {}
    void run() override { m_Owner.narrowPhase(m_Part, m_Parts); }
    const char* getName() const override { return "PxScene.narrowPhase"; }
    PxU32 m_Parts = 1;

  private:
    SceneSimulation& m_Owner;
    PxU32 m_Part;
};

class SceneSimulation::SolveTask final : public PxLightCpuTask
{
  public:
    explicit SolveTask(SceneSimulation& owner) : m_Owner(owner) {}
    void run() override { m_Owner.solve(); }
    const char* getName() const override { return "PxScene.solve"; }
    void release() override
    {
        // The owner may be freed as soon as it learns the work is done: nothing of it is touched after.
        mCont = nullptr;
        m_Owner.workDone();
    }

  private:
    SceneSimulation& m_Owner;
};

SceneSimulation::SceneSimulation(PxScene& scene)
    : m_Scene(scene), m_BroadTask(new BroadTask(*this)), m_SolveTask(new SolveTask(*this))
{
}

SceneSimulation::~SceneSimulation()
{
    // A step still running would use this object: its work is waited for (the host should have
    // fetched the results before releasing the scene).
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_DoneSignal.wait(lock, [this] { return m_Done; });
    }
    releaseHeldMeshes();
    delete m_BroadTask;
    for (NarrowTask* task : m_NarrowTasks)
        delete task;
    delete m_SolveTask;
}

bool SceneSimulation::simulate(PxReal elapsedTime, PxBaseTask* completionTask)
{
    if (m_Running)
    {
        simtask::ReportSimulationError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                       "PxScene::simulate: the previous step's results have not been fetched");
        return false;
    }
    if (!(elapsedTime > 0) || !std::isfinite(elapsedTime))
    {
        simtask::ReportSimulationError(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                                       "PxScene::simulate: the elapsed time must be positive and finite");
        return false;
    }

    takeSnapshot(elapsedTime);
    m_Running = true;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done = false;
    }

    // The completion task gets a reference now and loses it when the work is done.
    m_Completion = completionTask;
    auto* lightCompletion = dynamic_cast<PxLightCpuTask*>(completionTask);
    if (lightCompletion)
        lightCompletion->addReference();

    PxTaskManager& tm = *m_Scene.getTaskManager();
    const PxCpuDispatcher* dispatcher = tm.getCpuDispatcher();
    const PxU32 parts = std::clamp<PxU32>(dispatcher ? dispatcher->getWorkerCount() : 1, 1, 4);
    while (m_NarrowTasks.size() < parts)
        m_NarrowTasks.push_back(new NarrowTask(*this, static_cast<PxU32>(m_NarrowTasks.size())));

    // References: the solver waits for the broad phase, every narrow part and this function; each
    // narrow part waits for the broad phase.
    m_SolveTask->setContinuation(tm, nullptr);
    m_BroadTask->setContinuation(tm, m_SolveTask);
    m_BroadTask->m_Next.clear();
    for (PxU32 i = 0; i < parts; ++i)
    {
        m_NarrowTasks[i]->m_Parts = parts;
        m_NarrowTasks[i]->setContinuation(tm, m_SolveTask);
        m_BroadTask->m_Next.push_back(m_NarrowTasks[i]);
    }
    m_BroadTask->removeReference();
    m_SolveTask->removeReference();
    return true;
}

void SceneSimulation::workDone()
{
    PxBaseTask* completion = m_Completion;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done = true;
        m_DoneSignal.notify_all();
    }
    if (!completion)
        return;
    if (auto* light = dynamic_cast<PxLightCpuTask*>(completion))
        light->removeReference();
    else if (PxTaskManager* tm = completion->getTaskManager())
        tm->submit(*completion);
    else
    {
        completion->run();
        completion->release();
    }
}

bool SceneSimulation::checkResults(bool block)
{
    if (!m_Running)
        return true;
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (block)
        m_DoneSignal.wait(lock, [this] { return m_Done; });
    return m_Done;
}

void SceneSimulation::releaseHeldMeshes()
{
    for (PxRefCounted* mesh : m_HeldMeshes)
        mesh->release();
    m_HeldMeshes.clear();
}

bool SceneSimulation::fetchResults(bool block)
{
    if (!m_Running)
        return false;
    if (!checkResults(block))
        return false;
    m_Running = false;

    if (m_Faults)
    {
        if (PxFoundation* foundation = PxGetFoundation())
            foundation->report(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__,
                               "PxScene::fetchResults: %u bodies reached a non-finite state and were stopped",
                               m_Faults);
        m_Faults = 0;
    }

    // Removals made while the step ran: their bodies are not written back and their events go.
    std::vector<SimDeferredRemoval> deferred;
    deferred.swap(m_Deferred);
    std::vector<PxShape*> removedShapes;
    for (const SimDeferredRemoval& removal : deferred)
    {
        removedShapes.insert(removedShapes.end(), removal.shapes.begin(), removal.shapes.end());
        if (removal.actor)
            for (SimBody& body : m_Bodies)
                if (body.actor == removal.actor)
                    body.actor = nullptr;
    }
    if (!removedShapes.empty())
    {
        auto removed = [&](PxShape* shape)
        { return std::find(removedShapes.begin(), removedShapes.end(), shape) != removedShapes.end(); };
        std::erase_if(m_StepContacts,
                      [&](const SimContactEvent& e) { return removed(e.shapes[0]) || removed(e.shapes[1]); });
        std::erase_if(m_StepTriggers,
                      [&](const PxTriggerPair& t) { return removed(t.triggerShape) || removed(t.otherShape); });
    }

    writeBack();
    for (const SimDeferredRemoval& removal : deferred)
        removeShapes(removal.shapes, removal.wakeOnLostTouch, removal.actor != nullptr);
    deliverEvents();
    releaseHeldMeshes();
    return true;
}

void SceneSimulation::takeSnapshot(PxReal elapsedTime)
{
    m_Dt = elapsedTime;
    m_Gravity = m_Scene.getGravity();
    m_BounceThreshold = m_Scene.getBounceThresholdVelocity();
    m_WakeCounterReset = m_Scene.m_WakeCounterResetValue;
    m_FilterShader = m_Scene.m_FilterShader;
    m_FilterShaderData = m_Scene.m_FilterShaderData;
    m_FilterShaderDataSize = m_Scene.m_FilterShaderDataSize;
    m_Bodies.clear();
    m_Shapes.clear();

    for (PxActor* actor : m_Scene.m_Actors)
    {
        auto* rigid = static_cast<PxRigidActor*>(actor);
        if (actor->getActorFlags() & PxActorFlag::eDISABLE_SIMULATION)
            continue;
        PxI32 bodyIndex = -1;
        bool kinematic = false;
        PxReal reach = 0;
        if (PxRigidDynamic* dynamic = actor->is<PxRigidDynamic>())
        {
            bodyIndex = static_cast<PxI32>(m_Bodies.size());
            SimBody& body = m_Bodies.emplace_back();
            body.actor = dynamic;
            snapshotBody(*dynamic, body);
            kinematic = body.kinematic;
            if (kinematic && body.hasTarget)
                reach = (body.target.p - body.pose.p).magnitude();
            else if (!kinematic && !body.sleeping)
            {
                const PxVec3 gain = (body.gravity ? m_Gravity : PxVec3()) + body.linearAcceleration;
                reach = ((body.linearVelocity + body.linearImpulse).magnitude() + gain.magnitude() * elapsedTime) *
                        elapsedTime;
            }
            if (!std::isfinite(reach))
                reach = 0;
        }
        for (PxShape* shape : rigid->m_Shapes)
        {
            const PxShapeFlags flags = shape->getFlags();
            const bool trigger = (flags & PxShapeFlag::eTRIGGER_SHAPE) != 0;
            if (!trigger && !(flags & PxShapeFlag::eSIMULATION_SHAPE))
                continue;
            SimShape& s = m_Shapes.emplace_back();
            s.shape = shape;
            s.actor = rigid;
            s.body = bodyIndex;
            s.geometry = shape->getGeometry();
            if (PxRefCounted* mesh = PxShapeMeshOf(s.geometry))
            {
                mesh->acquireReference();
                m_HeldMeshes.push_back(mesh);
            }
            s.world = rigid->getGlobalPose() * shape->getLocalPose();
            s.filter = shape->getSimulationFilterData();
            s.epoch = shape->m_FilterEpoch;
            s.trigger = trigger;
            s.attributes = static_cast<PxFilterObjectAttributes>(
                (bodyIndex < 0 ? PxFilterObjectType::eRIGID_STATIC : PxFilterObjectType::eRIGID_DYNAMIC) |
                (kinematic ? PxFilterObjectFlag::eKINEMATIC : 0u) | (trigger ? PxFilterObjectFlag::eTRIGGER : 0u));
            PxMaterial* material = nullptr;
            if (shape->getMaterials(&material, 1, 0) == 1 && material)
            {
                s.staticFriction = material->getStaticFriction();
                s.dynamicFriction = material->getDynamicFriction();
                s.restitution = material->getRestitution();
                s.frictionCombine = material->getFrictionCombineMode();
                s.restitutionCombine = material->getRestitutionCombineMode();
            }
            s.contactOffset = std::max(0.0f, shape->getContactOffset());
            s.restOffset = shape->getRestOffset();
            s.bounds = PxGeometryQuery::getWorldBounds(s.geometry.any(), s.world, 1.0f);
            s.reach = reach;
            s.bounds.fattenFast(s.contactOffset + reach);
        }
    }
    for (PxShape* shape : m_Refilter)
        for (SimShape& s : m_Shapes)
            if (s.shape == shape)
                s.refilter = true;
    m_Refilter.clear();
    m_StepContacts.clear();
    m_StepTriggers.clear();
    m_Woken.clear();
    m_Slept.clear();
}

void SceneSimulation::writeBack()
{
    for (SimBody& body : m_Bodies)
    {
        if (!body.actor)
            continue;
        writeBackBody(*body.actor, body);
        if (body.sendSleepNotifies && body.sleeping != body.wasSleeping)
            (body.sleeping ? m_Slept : m_Woken).push_back(body.actor);
    }
}

void SceneSimulation::deliverEvents()
{
    PxSimulationEventCallback* callback = m_Scene.getSimulationEventCallback();
    std::vector<SimContactEvent> contacts;
    contacts.swap(m_RemovalContacts);
    contacts.insert(contacts.end(), std::make_move_iterator(m_StepContacts.begin()),
                    std::make_move_iterator(m_StepContacts.end()));
    m_StepContacts.clear();
    std::vector<PxTriggerPair> triggers;
    triggers.swap(m_RemovalTriggers);
    triggers.insert(triggers.end(), m_StepTriggers.begin(), m_StepTriggers.end());
    m_StepTriggers.clear();
    if (!callback)
        return;

    if (!m_Woken.empty())
        callback->onWake(m_Woken.data(), static_cast<PxU32>(m_Woken.size()));
    if (!m_Slept.empty())
        callback->onSleep(m_Slept.data(), static_cast<PxU32>(m_Slept.size()));

    // One call per actor pair, its shape pairs together, in the order the pairs first appeared.
    std::vector<bool> sent(contacts.size(), false);
    std::vector<PxContactPair> pairs;
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        if (sent[i])
            continue;
        PxContactPairHeader header;
        header.actors[0] = contacts[i].actors[0];
        header.actors[1] = contacts[i].actors[1];
        header.flags = contacts[i].headerFlags;
        pairs.clear();
        for (size_t j = i; j < contacts.size(); ++j)
        {
            const SimContactEvent& e = contacts[j];
            if (sent[j] || e.actors[0] != header.actors[0] || e.actors[1] != header.actors[1] ||
                e.headerFlags != header.flags)
                continue;
            sent[j] = true;
            PxContactPair& pair = pairs.emplace_back();
            pair.shapes[0] = e.shapes[0];
            pair.shapes[1] = e.shapes[1];
            pair.contactCount = static_cast<PxU16>(std::min<size_t>(e.points.size(), 0xFFFF));
            pair.flags = e.flags;
            pair.events = e.events;
            pair.points = e.points.empty() ? nullptr : e.points.data();
        }
        callback->onContact(header, pairs.data(), static_cast<PxU32>(pairs.size()));
    }
    if (!triggers.empty())
        callback->onTrigger(triggers.data(), static_cast<PxU32>(triggers.size()));
}

void SceneSimulation::wakeBody(SimBody& body)
{
    body.sleeping = false;
    body.wakeCounter = std::max(body.wakeCounter, m_WakeCounterReset);
}

void SceneSimulation::removeShapes(const std::vector<PxShape*>& shapes, bool wakeOnLostTouch, bool actorRemoved)
{
    auto removed = [&](PxShape* shape) { return std::find(shapes.begin(), shapes.end(), shape) != shapes.end(); };
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        SimPair& pair = it->second;
        const bool removed0 = removed(pair.shape0), removed1 = removed(pair.shape1);
        if (!removed0 && !removed1)
        {
            ++it;
            continue;
        }
        if (pair.touching && !pair.filtered && (pair.pairFlags & PxPairFlag::eNOTIFY_TOUCH_LOST))
        {
            if (pair.trigger)
            {
                const bool firstIsTrigger = (pair.attributes0 & PxFilterObjectFlag::eTRIGGER) != 0;
                const bool triggerRemoved = firstIsTrigger ? removed0 : removed1;
                const bool otherRemoved = firstIsTrigger ? removed1 : removed0;
                AppendTriggerPair(
                    m_RemovalTriggers, pair, PxPairFlag::eNOTIFY_TOUCH_LOST,
                    static_cast<PxTriggerPairFlags>((triggerRemoved ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : 0) |
                                                    (otherRemoved ? PxTriggerPairFlag::eREMOVED_SHAPE_OTHER : 0)));
            }
            else
            {
                SimContactEvent& e = m_RemovalContacts.emplace_back();
                e.actors[0] = pair.actor0;
                e.actors[1] = pair.actor1;
                e.shapes[0] = pair.shape0;
                e.shapes[1] = pair.shape1;
                e.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
                e.flags = PxContactPairFlag::eACTOR_PAIR_LOST_TOUCH |
                          (removed0 ? PxContactPairFlag::eREMOVED_SHAPE_0 : 0) |
                          (removed1 ? PxContactPairFlag::eREMOVED_SHAPE_1 : 0);
                if (actorRemoved)
                    e.headerFlags = (removed0 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : 0) |
                                    (removed1 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_1 : 0);
            }
        }
        // A body resting on what went away starts moving again.
        if (wakeOnLostTouch && pair.touching && !pair.trigger)
        {
            PxRigidActor* survivor = removed0 ? (removed1 ? nullptr : pair.actor1) : pair.actor0;
            if (PxRigidDynamic* dynamic = survivor ? survivor->is<PxRigidDynamic>() : nullptr)
                if (dynamic->getScene() && dynamic->isSleeping())
                    dynamic->wakeUp();
        }
        it = m_Pairs.erase(it);
    }
}

void SceneSimulation::actorRemoved(PxActor& actor, bool wakeOnLostTouch)
{
    SimDeferredRemoval removal;
    removal.actor = &actor;
    removal.shapes = static_cast<PxRigidActor&>(actor).m_Shapes;
    removal.wakeOnLostTouch = wakeOnLostTouch;
    if (m_Running)
    {
        simtask::ReportSimulationError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                       "PxScene::removeActor: called while the scene is simulating");
        m_Deferred.push_back(std::move(removal));
        return;
    }
    removeShapes(removal.shapes, wakeOnLostTouch, true);
}

void SceneSimulation::shapeRemoved(PxShape& shape, bool wakeOnLostTouch)
{
    if (m_Running)
    {
        simtask::ReportSimulationError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                       "PxRigidActor::detachShape: called while the scene is simulating");
        SimDeferredRemoval removal;
        removal.shapes.push_back(&shape);
        removal.wakeOnLostTouch = wakeOnLostTouch;
        m_Deferred.push_back(std::move(removal));
        return;
    }
    removeShapes({&shape}, wakeOnLostTouch, false);
}

void SceneSimulation::shapeFilteringChanged(PxShape& shape)
{
    // Read by the next snapshot (simulate), never by a running step.
    if (std::find(m_Refilter.begin(), m_Refilter.end(), &shape) == m_Refilter.end())
        m_Refilter.push_back(&shape);
}

SceneSimulation* CreateSceneSimulation(PxScene& scene)
{
    return new SceneSimulation(scene);
}

void DestroySceneSimulation(SceneSimulation* simulation)
{
    delete simulation;
}

void OnActorAdded(PxScene&, PxActor&) {}

void OnActorRemoved(PxScene& scene, PxActor& actor, bool wakeOnLostTouch)
{
    if (scene.m_Simulation)
        scene.m_Simulation->actorRemoved(actor, wakeOnLostTouch);
}

void OnShapeRemoved(PxScene& scene, PxShape& shape, bool wakeOnLostTouch)
{
    if (scene.m_Simulation)
        scene.m_Simulation->shapeRemoved(shape, wakeOnLostTouch);
}

void OnShapeFilteringChanged(PxScene& scene, PxShape& shape)
{
    if (scene.m_Simulation)
        scene.m_Simulation->shapeFilteringChanged(shape);
}

void PxScene::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    if (!m_Simulation || !m_Simulation->simulate(elapsedTime, completionTask))
    {
        // Nothing started: the completion task is left to its owner's reference.
        return;
    }
}

bool PxScene::checkResults(bool block)
{
    return !m_Simulation || m_Simulation->checkResults(block);
}

bool PxScene::fetchResults(bool block)
{
    return m_Simulation && m_Simulation->fetchResults(block);
}
} // namespace physx
