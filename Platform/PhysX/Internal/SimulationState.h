#pragma once
// Kit-internal state of one scene's step. Bullet simulates: each actor is one Bullet object per
// static shape, or one rigid body for a dynamic actor (its simulation shapes in a compound when it
// has several or they sit off its centre of mass); each trigger shape is an object of its own that
// never collides. simulate() brings what the host changed into that world on the host thread, one
// task steps it, and fetchResults() writes poses, velocities and sleep state back and delivers the
// events. Workers never touch the host's actors or shapes, so removals during a step only take
// effect once its work is done.
#include "Platform/PhysX/Internal/BulletBridge.h"
#include "Platform/PhysX/Internal/SceneSimulation.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxSimulationEvents.h"

#include <btBulletDynamicsCommon.h>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace physx
{
struct ActorRecord;

// What the step knows of one simulation or trigger shape, refreshed by every simulate.
struct ShapeInfo
{
    ~ShapeInfo();
    PxShape* shape = nullptr; // an identity only: never read by the step
    ActorRecord* owner = nullptr;
    PxU32 order = 0; // place in the scene's order
    PxGeometryHolder geometry;
    PxTransform world; // at the step's start
    PxFilterData filter;
    PxU32 epoch = 0;
    PxFilterObjectAttributes attributes = 0;
    bool trigger = false;
    bool oneSided = false;
    PxReal staticFriction = 0, dynamicFriction = 0, restitution = 0;
    PxCombineMode::Enum frictionCombine = PxCombineMode::eAVERAGE, restitutionCombine = PxCombineMode::eAVERAGE;
    PxReal contactOffset = 0;
    PxRefCounted* mesh = nullptr; // held while the Bullet shape uses it
    std::unique_ptr<btCollisionShape> bt;
    btCollisionObject* object = nullptr; // the Bullet object holding the shape
    std::unique_ptr<btCollisionObject> triggerObject;
};

// An actor in the Bullet world.
struct ActorRecord
{
    PxRigidActor* actor = nullptr;
    int kind = 0; // 0 static, 1 kinematic, 2 dynamic
    std::vector<std::unique_ptr<ShapeInfo>> shapes;
    std::vector<char> signature;                 // what the Bullet objects were made from
    PxU32 revision = 0, materialRevision = 0;    // the actor's and the materials' counts then
    PxU32 firstOrder = 0;                        // its first shape's place in the scene's order
    std::unique_ptr<btCollisionShape> bodyShape; // compound or empty shape of the body
    std::unique_ptr<btRigidBody> body;           // dynamic actors
    std::vector<std::unique_ptr<btRigidBody>> statics;
    PxTransform cmLocal;
    PxReal contactOffset = 0; // largest of the simulation shapes'
    // The actor's state as the step leaves it (and as last written back).
    PxTransform pose;
    PxVec3 linearVelocity, angularVelocity;
    PxReal mass = 0;
    PxVec3 inertia;
    PxReal wakeCounter = 0, sleepThreshold = 0, linearDamping = 0, angularDamping = 0;
    bool sleeping = false, wasSleeping = false, sendSleepNotifies = false, hasTarget = false, gravity = true;
    bool removed = false; // during a step: its actor left the scene
};

struct SimPair
{
    PxShape* shape0 = nullptr; // scene order at discovery
    PxShape* shape1 = nullptr;
    PxRigidActor* actor0 = nullptr;
    PxRigidActor* actor1 = nullptr;
    ShapeInfo* info0 = nullptr;
    ShapeInfo* info1 = nullptr;
    PxFilterFlags filterFlags = 0;
    PxPairFlags pairFlags = 0;
    PxU32 epoch0 = 0, epoch1 = 0;
    PxFilterObjectAttributes attributes0 = 0, attributes1 = 0;
    bool filtered = false; // killed or suppressed: no contacts, no reports
    bool trigger = false;
    bool touching = false;
    bool wasTouching = false;
    bool active = false;          // looked at in this step
    PxU64 seen = 0;               // the step that last found the pair
    PxU32 order0 = 0, order1 = 0; // the shapes' places in the scene's order then
    std::vector<PxContactPairPoint> points;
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

struct PairKeyHash
{
    size_t operator()(const std::pair<PxShape*, PxShape*>& key) const
    {
        const auto a = reinterpret_cast<std::uintptr_t>(key.first), b = reinterpret_cast<std::uintptr_t>(key.second);
        return std::hash<std::uintptr_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
    }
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

    // The step (on a dispatcher thread) and the world's callbacks into it.
    void startStep();
    void step();
    void readResults();
    void workDone();
    void nearPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
    // The pair of two shapes (`known` when it is theirs), filtered again when the shapes changed.
    SimPair* pairOf(ShapeInfo& a, ShapeInfo& b, SimPair* known = nullptr);
    PxReal stepTime() const { return m_Dt; }
    PxReal bounceThreshold() const { return m_BounceThreshold; }
    static void addPoint(SimPair& pair, const btPersistentManifold& manifold, const btManifoldPoint& point);

  private:
    void sync(ActorRecord& record, PxU32& order);
    void build(ActorRecord& record);
    void unbuild(ActorRecord& record);
    void readBack(ActorRecord& record);
    void updateSleep();
    void gatherContacts();
    void writeBack();
    void deliverEvents();
    void removeShapes(const std::vector<PxShape*>& shapes, const std::vector<PxShape*>& ofActors, bool wakeOnLostTouch);
    void dropRecord(PxActor& actor);
    void erasePair(SimPair& pair);
    void filterPair(SimPair& pair);
    SimContactEvent& emitContactEvent(const SimPair& pair, PxPairFlags events, bool lost,
                                      std::vector<SimContactEvent>* out = nullptr);
    void appendTriggerPair(std::vector<PxTriggerPair>& out, const SimPair& pair, PxPairFlag::Enum status,
                           PxTriggerPairFlags flags);
    bool awake(const ShapeInfo& info) const;
    // Emptied for the next pair: Bullet's array frees its room when cleared, and near pairs come by
    // the thousand each step (every array made anew was an allocation).
    btManifoldArray& nearManifolds()
    {
        m_NearManifolds.resize(0);
        return m_NearManifolds;
    }

    PxScene& m_Scene;
    PxReal m_Dt = 0;
    PxReal m_WakeCounterReset = 0.4f;
    PxReal m_BounceThreshold = 0;
    PxU64 m_StepCount = 0;
    PxSimulationFilterShader m_FilterShader = nullptr;
    const void* m_FilterShaderData = nullptr;
    PxU32 m_FilterShaderDataSize = 0;

    // Bullet's world; its objects are added in the scene's order.
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_World;
    std::unique_ptr<btOverlapFilterCallback> m_PairFilter;
    std::unordered_map<PxActor*, std::unique_ptr<ActorRecord>> m_Records;
    std::vector<ActorRecord*> m_Order; // this step's bodies (not statics) in the scene's order
    int m_Iterations = 0;
    std::vector<char> m_Signature; // scratch

    std::unordered_map<std::pair<PxShape*, PxShape*>, SimPair, PairKeyHash> m_Pairs;
    // Each shape's pairs, so that a removal visits its own pairs and not all of them.
    std::unordered_map<PxShape*, std::vector<SimPair*>> m_ShapePairs;
    std::vector<SimPair*> m_Active;  // pairs looked at in this step
    btManifoldArray m_NearManifolds; // scratch of nearPair

    // Step output.
    std::vector<SimContactEvent> m_StepContacts;
    std::vector<PxTriggerPair> m_StepTriggers;
    std::vector<PxActor*> m_Woken, m_Slept;
    PxU32 m_Faults = 0;

    // Events of removals between steps, delivered with the next results.
    std::vector<SimContactEvent> m_RemovalContacts;
    std::vector<PxTriggerPair> m_RemovalTriggers;
    struct DeferredRemoval
    {
        PxActor* actor = nullptr; // null for a single shape
        std::vector<PxShape*> shapes;
        bool wakeOnLostTouch = true;
    };
    std::vector<DeferredRemoval> m_Deferred;

    // Step in flight: m_Running is the host thread's, m_Done is guarded by the mutex.
    bool m_Running = false;
    std::mutex m_Mutex;
    std::condition_variable m_DoneSignal;
    bool m_Done = true;
    PxBaseTask* m_Completion = nullptr;
    class StepTask;
    std::unique_ptr<StepTask> m_StepTask, m_ResultsTask;
};
} // namespace physx
