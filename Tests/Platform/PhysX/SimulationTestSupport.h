/*
 * Drives a PhysX scene one step at a time and records what it reports, so that a test can check
 * the results afterwards. The fixture builds the foundation, physics object, material and scene in
 * that order and takes them down in reverse, actors first. Each step arms the completion task,
 * starts the simulation, drops the test's own reference, waits and then fetches the results. The
 * dispatcher given to the scene decides which thread its tasks run on, and the filter shader reads
 * bits in the shapes' filter data to choose which pairs reach the event recorder.
 */
#pragma once
// Shared pieces of the simulation tests: dispatchers (inline and on threads), a completion task
// that runs the way the engine's does, error capture, and a scene fixture.
#include "Platform/PhysX/PxFoundation.h"
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxRigidBodyExt.h"
#include "Platform/PhysX/PxScene.h"
#include "Platform/PhysX/PxSimulationEvents.h"
#include "Platform/PhysX/PxTask.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace simtest
{
using namespace physx;

// Runs tasks on a few threads of its own.
class ThreadDispatcher final : public PxCpuDispatcher
{
  public:
    explicit ThreadDispatcher(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i)
            m_Threads.emplace_back([this] { work(); });
    }
    ~ThreadDispatcher() override
    {
        {
            // The flag changes under the lock so that a worker between testing its condition and
            // falling asleep cannot miss the wake-up.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        for (std::thread& t : m_Threads)
            t.join();
    }
    void submitTask(PxBaseTask& task) override
    {
        ++submitted; // before the task can run and let a waiting test read the count
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Queue.push_back(&task);
        }
        m_Wake.notify_one();
    }
    PxU32 getWorkerCount() const override { return static_cast<PxU32>(m_Threads.size()); }
    std::atomic<int> submitted{0};

  private:
    void work()
    {
        for (;;)
        {
            PxBaseTask* task = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Wake.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
                // The wait ends on stop or on work, so an empty queue here means stop. Tasks still
                // queued at shutdown are run before the workers leave.
                if (m_Queue.empty())
                    return;
                task = m_Queue.front();
                m_Queue.pop_front();
            }
            // The lock is already dropped here, because run() or release() may submit more tasks
            // and submitTask() takes the same mutex. The task is not touched after release(), as
            // its owner may then reuse it.
            task->run();
            task->release();
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<PxBaseTask*> m_Queue;
    bool m_Stop = false;
    std::vector<std::thread> m_Threads;
};

// Runs every task at once on the submitting thread.
class InlineDispatcher final : public PxCpuDispatcher
{
  public:
    void submitTask(PxBaseTask& task) override
    {
        // A continuation set free by release() is submitted from within this call, so a chain of
        // tasks nests on the caller's stack and is finished when the outermost call returns.
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 1; }
};

// The engine's completion task: counts its runs and wakes the waiting thread.
class CompletionTask final : public PxLightCpuTask
{
  public:
    void run() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++runs;
        m_Done = true;
        // Notified with the lock held, so a waiter cannot return from wait() until run() has let
        // go of the mutex.
        m_Signal.notify_all();
    }
    const char* getName() const override { return "Test Completion"; }
    // Call it only once the previous run is over, since the flag is reset without the lock. The
    // caller holds the reference taken here and must drop it, or the task never runs. runs is not
    // reset and adds up over steps.
    void start(PxScene& scene)
    {
        m_Done = false;
        setContinuation(*scene.getTaskManager(), nullptr);
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The flag, not the signal, is what counts: if run() came first, this returns at once.
        m_Signal.wait(lock, [this] { return m_Done; });
    }
    bool done()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Done;
    }
    int runs = 0;

  private:
    std::mutex m_Mutex;
    std::condition_variable m_Signal;
    bool m_Done = false;
};

class RecordingErrors final : public PxErrorCallback
{
  public:
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        // PhysX may report errors from several threads at once. Each entry is the numeric code, a
        // colon and the text; file and line are dropped.
        std::lock_guard<std::mutex> lock(m_Mutex);
        messages.push_back(std::to_string(static_cast<int>(code)) + ": " + message);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return messages.size();
    }
    std::vector<std::string> messages;

  private:
    std::mutex m_Mutex;
};

class AlignedAllocator final : public PxAllocatorCallback
{
  public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // PhysX needs 16-byte alignment, and aligned_alloc wants a size that is a multiple of it:
        // 20 becomes 35 and is masked down to 32, while 16 stays 16.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* ptr) override { std::free(ptr); }
};

// A copy of one reported pair that outlasts the callback. The actor and shape pointers are not
// owned and go stale once those objects are released.
struct ContactRecord
{
    PxRigidActor* actors[2];
    PxContactPairHeaderFlags headerFlags;
    PxShape* shapes[2];
    PxContactPairFlags flags;
    PxPairFlags events;
    std::vector<PxContactPairPoint> points;
};

class RecordingEvents final : public PxSimulationEventCallback
{
  public:
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxActor** actors, PxU32 count) override { woken.insert(woken.end(), actors, actors + count); }
    void onSleep(PxActor** actors, PxU32 count) override { slept.insert(slept.end(), actors, actors + count); }
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count) override
    {
        // One entry per callback, not per pair, so a test can tell which thread delivered the
        // events.
        threads.push_back(std::this_thread::get_id());
        for (PxU32 i = 0; i < count; ++i)
        {
            ContactRecord& r = contacts.emplace_back();
            r.actors[0] = header.actors[0];
            r.actors[1] = header.actors[1];
            r.headerFlags = header.flags;
            r.shapes[0] = pairs[i].shapes[0];
            r.shapes[1] = pairs[i].shapes[1];
            r.flags = pairs[i].flags;
            r.events = pairs[i].events;
            r.points.resize(pairs[i].contactCount);
            // The buffer is first sized for every contact, then cut to the number actually
            // extracted.
            r.points.resize(pairs[i].extractContacts(r.points.data(), pairs[i].contactCount));
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override
    {
        threads.push_back(std::this_thread::get_id());
        triggers.insert(triggers.end(), pairs, pairs + count);
    }
    // Leaves threads as it is, so the thread record runs on across clears.
    void clear()
    {
        contacts.clear();
        triggers.clear();
        woken.clear();
        slept.clear();
    }
    std::vector<ContactRecord> contacts;
    std::vector<PxTriggerPair> triggers;
    std::vector<PxActor*> woken, slept;
    std::vector<std::thread::id> threads;
};

// Solid pairs touch and report found/lost (persists when word0 bit 1 is set on either shape);
// trigger pairs report found/lost; word0 bit 2 on either shape suppresses the pair.
inline PxFilterFlags ReportingFilterShader(PxFilterObjectAttributes attributes0, PxFilterData data0,
                                           PxFilterObjectAttributes attributes1, PxFilterData data1,
                                           PxPairFlags& pairFlags, const void*, PxU32)
{
    const PxU32 word = data0.word0 | data1.word0;
    // Tested first, so value 4 wins over everything else, triggers included: words 1 and 4 combine
    // to 5 and the pair is dropped.
    if (word & 4)
        return PxFilterFlag::eSUPPRESS;
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1))
    {
        pairFlags =
            PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eDETECT_DISCRETE_CONTACT;
        return PxFilterFlag::eDEFAULT;
    }
    pairFlags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    // Without value 1 on either shape, a solid pair is solved but gives no found, lost or contact
    // point reports.
    if (word & 1)
        pairFlags |=
            PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eNOTIFY_CONTACT_POINTS;
    if (word & 2)
        pairFlags |= PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
    return PxFilterFlag::eDEFAULT;
}

// Whether the build has the geometry routines the step stands on (a build with the placeholder
// narrow phase finds no overlap at all).
inline bool NarrowPhaseAvailable()
{
    PxVec3 direction;
    PxReal depth = 0;
    const PxSphereGeometry ball(1);
    // Two unit balls with centres 1 apart overlap by 1, so a working build must answer true to
    // both queries.
    return PxGeometryQuery::overlap(ball, PxTransform(PxVec3(0)), ball, PxTransform(PxVec3(1, 0, 0))) &&
           PxGeometryQuery::computePenetration(direction, depth, ball, PxTransform(PxVec3(0)), ball,
                                               PxTransform(PxVec3(1, 0, 0)));
}

// A foundation, physics object and one scene (gravity -9.81 along Y) for one test.
class SimulationFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Skipping leaves the pointers null, and TearDown() still runs, hence its null checks.
        if (!NarrowPhaseAvailable())
            GTEST_SKIP() << "this build has no narrow phase for the step to stand on";
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        makeScene(&inlineDispatcher);
    }
    void TearDown() override
    {
        releaseScene();
        if (physics)
            physics->release();
        if (foundation)
            foundation->release();
    }
    void makeScene(PxCpuDispatcher* dispatcher, PxSimulationFilterShader shader = ReportingFilterShader)
    {
        // This also releases every tracked actor, so actor pointers from before the call are dead.
        releaseScene();
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.cpuDispatcher = dispatcher;
        desc.filterShader = shader;
        desc.simulationEventCallback = &events;
        scene = physics->createScene(desc);
        // A failed assertion leaves only this helper; a test body that called it carries on with a
        // null scene.
        ASSERT_NE(scene, nullptr);
    }
    static PxShape* firstShape(PxRigidActor* actor)
    {
        // Stays null when the actor has no shape.
        PxShape* shape = nullptr;
        actor->getShapes(&shape, 1);
        return shape;
    }
    void releaseScene()
    {
        for (PxRigidActor* actor : actors)
            actor->release();
        actors.clear();
        if (scene)
            scene->release();
        scene = nullptr;
    }
    // One step the way the engine drives it.
    void step(PxReal dt = 1.0f / 50.0f)
    {
        completion.start(*scene);
        scene->simulate(dt, &completion);
        // Must come before wait(): while the test holds its reference the completion cannot run,
        // and the wait would not end.
        completion.removeReference();
        completion.wait();
        ASSERT_TRUE(scene->fetchResults(true));
    }
    // Actors made by a test are released with the fixture unless the test releases them itself.
    template <typename T> T* track(T* actor)
    {
        // Does not add the actor to the scene; adopt() does both. Track an actor once only, or it
        // is released twice.
        actors.push_back(actor);
        return actor;
    }
    template <typename T> T* adopt(T* actor)
    {
        scene->addActor(*actor);
        return track(actor);
    }
    void releaseActor(PxRigidActor* actor)
    {
        // Taken off the list first so that releaseScene() does not release it again.
        std::erase(actors, actor);
        actor->release();
    }
    PxRigidStatic* addStaticBox(const PxVec3& position, const PxVec3& half, PxMaterial* mat = nullptr)
    {
        PxRigidStatic* actor = physics->createRigidStatic(PxTransform(position));
        actor->createShape(PxBoxGeometry(half), mat ? *mat : *material);
        return adopt(actor);
    }
    PxRigidDynamic* addDynamic(const PxVec3& position, const PxGeometry& geometry, PxMaterial* mat = nullptr,
                               PxReal mass = 1.0f)
    {
        PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform(position));
        actor->createShape(geometry, mat ? *mat : *material);
        // Comes after createShape(), since the inertia is worked out from the attached shapes.
        PxRigidBodyExt::setMassAndUpdateInertia(*actor, mass);
        return adopt(actor);
    }

    // The foundation and scene refer to these callback objects, which is why they are fixture
    // members: they live until after TearDown().
    AlignedAllocator allocator;
    RecordingErrors errors;
    RecordingEvents events;
    InlineDispatcher inlineDispatcher;
    CompletionTask completion;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxMaterial* material = nullptr;
    PxScene* scene = nullptr;
    std::vector<PxRigidActor*> actors;
};
} // namespace simtest
