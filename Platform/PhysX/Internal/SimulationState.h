#pragma once
// Kit-internal state of one scene's step. simulate() copies what the step reads out of the actors
// and shapes (the snapshot), the step's tasks work on that copy alone, and fetchResults() writes the
// results back and delivers the events on the calling thread. So nothing the host touches is read
// or written by a worker; the host must still leave actors and shapes alone between the two calls,
// since their results would be overwritten by the write-back.
#include "Platform/PhysX/Internal/SceneSimulation.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxSimulationEvents.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace physx
{
struct SimBody
{
    PxRigidDynamic* actor = nullptr;
    PxTransform pose;    // actor pose
    PxTransform cmLocal; // centre of mass and inertia frame in the actor
    PxVec3 linearVelocity, angularVelocity;
    PxReal invMass = 0;
    PxVec3 invInertia; // mass space
    PxMat33 invInertiaWorld;
    PxVec3 linearAcceleration, angularAcceleration, linearImpulse, angularImpulse;
    PxVec3 biasLinear, biasAngular; // pseudo-velocities of the position correction (this step only)
    PxReal linearDamping = 0, angularDamping = 0;
    PxReal wakeCounter = 0, sleepThreshold = 0;
    PxU32 positionIterations = 4, velocityIterations = 1;
    PxTransform target;
    bool kinematic = false, gravity = true, sleeping = false, hasTarget = false, sendSleepNotifies = false;
    bool wasSleeping = false;

    PxTransform centreOfMass() const { return pose * cmLocal; }
    bool simulated() const { return !kinematic && invMass > 0; }
};

struct SimShape
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxI32 body = -1; // index into the bodies, -1 for a static actor
    PxGeometryHolder geometry;
    PxTransform world;
    PxBounds3 bounds;
    PxFilterData filter;
    PxU32 epoch = 0;
    PxFilterObjectAttributes attributes = 0;
    bool trigger = false;
    bool refilter = false;
    PxReal staticFriction = 0, dynamicFriction = 0, restitution = 0;
    PxCombineMode::Enum frictionCombine = PxCombineMode::eAVERAGE, restitutionCombine = PxCombineMode::eAVERAGE;
    PxReal contactOffset = 0, restOffset = 0;
    PxReal reach = 0; // distance the shape's body may cover in this step: contacts are looked for that far
};

struct SimContact
{
    PxVec3 position;
    PxVec3 normal; // from shape 1 towards shape 0
    PxReal separation = 0;
    PxReal normalImpulse = 0;
    PxReal tangentImpulse[2] = {0, 0};
};

struct SimPair
{
    PxShape* shape0 = nullptr; // in snapshot order at discovery
    PxShape* shape1 = nullptr;
    PxRigidActor* actor0 = nullptr;
    PxRigidActor* actor1 = nullptr;
    PxFilterFlags filterFlags = 0;
    PxPairFlags pairFlags = 0;
    PxU32 epoch0 = 0, epoch1 = 0;
    PxFilterObjectAttributes attributes0 = 0, attributes1 = 0;
    bool filtered = false; // killed or suppressed: no contacts, no reports
    bool trigger = false;
    bool touching = false; // a contact within the contact offsets (or an overlap for triggers)
    bool wasTouching = false;
    bool seen = false;              // found by this step's broad phase
    bool active = false;            // narrow phase ran this step
    PxI32 index0 = -1, index1 = -1; // into this step's shapes
    std::vector<SimContact> contacts;
};

struct SimContactEvent
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxContactPairHeaderFlags headerFlags = 0;
    PxShape* shapes[2] = {nullptr, nullptr};
    PxContactPairFlags flags = 0;
    PxPairFlags events = 0;
    std::vector<PxContactPairPoint> points;
};

// A removal reported while a step ran; applied once the step's work is done.
struct SimDeferredRemoval
{
    PxActor* actor = nullptr; // null for a single shape
    std::vector<PxShape*> shapes;
    bool wakeOnLostTouch = true;
};

class SceneSimulation
{
  public:
    explicit SceneSimulation(PxScene& scene);
    ~SceneSimulation();

    bool simulate(PxReal elapsedTime, PxBaseTask* completionTask);
    bool checkResults(bool block);
    bool fetchResults(bool block);

    void actorRemoved(PxActor& actor, bool wakeOnLostTouch);
    void shapeRemoved(PxShape& shape, bool wakeOnLostTouch);
    void shapeFilteringChanged(PxShape& shape);

    // The step's stages (on dispatcher threads).
    void broadPhase();
    void narrowPhase(PxU32 part, PxU32 parts);
    void solve();
    void workDone();

  private:
    void takeSnapshot(PxReal elapsedTime);
    void writeBack();
    void deliverEvents();
    void removeShapes(const std::vector<PxShape*>& shapes, bool wakeOnLostTouch, bool actorRemoved);
    void filterPair(SimPair& pair, const SimShape& s0, const SimShape& s1);
    void generateContacts(SimPair& pair);
    void emitContactEvent(const SimPair& pair, PxPairFlags events, bool lost);
    void wakeBody(SimBody& body);
    static void AppendTriggerPair(std::vector<PxTriggerPair>& out, const SimPair& pair, PxPairFlag::Enum status,
                                  PxTriggerPairFlags flags);
    static void snapshotBody(PxRigidDynamic& actor, SimBody& body);
    static void writeBackBody(PxRigidDynamic& actor, const SimBody& body);

    PxScene& m_Scene;

    // Snapshot (written by simulate, read by the tasks).
    PxReal m_Dt = 0;
    PxVec3 m_Gravity;
    PxReal m_BounceThreshold = 0;
    PxReal m_WakeCounterReset = 0.4f;
    PxSimulationFilterShader m_FilterShader = nullptr;
    const void* m_FilterShaderData = nullptr;
    PxU32 m_FilterShaderDataSize = 0;
    std::vector<SimBody> m_Bodies;
    std::vector<SimShape> m_Shapes;
    // References on the cooked meshes the step reads, so a shape removed meanwhile cannot free one
    // under the workers; dropped once the results are fetched.
    std::vector<PxRefCounted*> m_HeldMeshes;
    void releaseHeldMeshes();
    std::vector<PxShape*> m_Refilter; // shapes whose filtering changed since the last step

    // Persistent pair cache, keyed by the two shapes in address order.
    std::map<std::pair<PxShape*, PxShape*>, SimPair> m_Pairs;
    std::vector<SimPair*> m_Work; // pairs for the narrow phase
    std::vector<SimPair*> m_Seen; // pairs the broad phase found, in the scene's order

    // Step output.
    std::vector<SimContactEvent> m_StepContacts;
    std::vector<PxTriggerPair> m_StepTriggers;
    std::vector<PxActor*> m_Woken, m_Slept;
    PxU32 m_Faults = 0;

    // Events of removals between steps, delivered with the next results.
    std::vector<SimContactEvent> m_RemovalContacts;
    std::vector<PxTriggerPair> m_RemovalTriggers;
    std::vector<SimDeferredRemoval> m_Deferred;

    // Step in flight: m_Running is the host thread's, m_Done is guarded by the mutex.
    bool m_Running = false;
    std::mutex m_Mutex;
    std::condition_variable m_DoneSignal;
    bool m_Done = true;
    PxBaseTask* m_Completion = nullptr;

    class BroadTask;
    class NarrowTask;
    class SolveTask;
    BroadTask* m_BroadTask;
    std::vector<NarrowTask*> m_NarrowTasks;
    SolveTask* m_SolveTask;
};
} // namespace physx
