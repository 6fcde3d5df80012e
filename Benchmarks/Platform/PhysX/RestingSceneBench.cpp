// A stacking game's scenes, the kit against Bullet used directly (default deactivation, its own
// solver settings) in one process: 1,000 boxes placed at rest in 100 columns, the first ray after
// each step with one moving box among 10,000 static shapes and the step itself there, and 500 boxes
// poured into a mesh bowl. Figures: release preset, `tarvo_physx_bench`.
#include "Platform/PhysX/Internal/MeshCooking.h"
#include "Platform/PhysX/PxPhysics.h"
#include "Platform/PhysX/PxRigidBodyExt.h"
#include "Platform/PhysX/PxScene.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>

namespace restbench
{
using namespace physx;

// Times whole worlds, the kit's and Bullet's, through the same set-ups. KitWorld and BulletWorld
// wrap creation, adding bodies, one step and teardown, and the scene helpers place the same bodies
// in both. The benchmarks build a world, take its set-up steps untimed and then time a run of
// steps, single steps or one ray. Each step is this constant long, so 100 steps make two seconds.
// Shapes given to BulletWorld stay with the caller, while its destructor deletes the bodies.
constexpr PxReal kDt = 1.0f / 50.0f;

class Allocator final : public PxAllocatorCallback
{
  public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // PhysX expects 16-byte alignment, and aligned_alloc wants a size that is a multiple of
        // it, so the size is rounded up: 20 becomes 32, 32 stays 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* ptr) override { std::free(ptr); }
};

// The foundation needs an error callback; this one drops every report, so nothing is printed among
// the figures.
class Errors final : public PxErrorCallback
{
  public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

// The kit as the module sets it up (bounce threshold 2, bodies at 6 + 1 iterations, sleep 0.005).
struct KitWorld
{
    // The order follows the dependencies: physics needs the foundation, and the material and the
    // scene come from physics.
    KitWorld()
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        material = physics->createMaterial(0.6f, 0.6f, 0);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.bounceThresholdVelocity = 2.0f;
        scene = physics->createScene(desc);
    }
    ~KitWorld()
    {
        // The pointers are copied out first, because releasing an actor takes it out of the scene
        // being listed. The vector has to have its full size before getActors writes into it.
        std::vector<PxActor*> actors(
            scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
        scene->getActors(PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC,
                         actors.data(), static_cast<PxU32>(actors.size()));
        for (PxActor* actor : actors)
            actor->release();
        // Comes after the actors it created and before the foundation it was made from.
        physics->release();
        foundation->release();
    }
    void addStatic(const PxTransform& pose, const PxGeometry& geometry)
    {
        PxRigidStatic* actor = physics->createRigidStatic(pose);
        actor->createShape(geometry, *material);
        scene->addActor(*actor);
    }
    // half is half the edge: 0.5 gives a box 1 m wide.
    PxRigidDynamic* addBox(const PxTransform& pose, PxReal half)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(pose);
        body->createShape(PxBoxGeometry(PxVec3(half)), *material)->setContactOffset(0.01f);
        // Has to follow createShape, since the inertia is computed from the shapes on the body.
        PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
        body->setSolverIterationCounts(6, 1);
        body->setSleepThreshold(0.005f);
        scene->addActor(*body);
        return body;
    }
    // fetchResults(true) waits for the step to end, so a timed call covers all of its work and
    // poses can be read right after it.
    void step()
    {
        scene->simulate(kDt);
        scene->fetchResults(true);
    }
    // The foundation is given both callbacks. Members are destroyed after the destructor's body,
    // so they still exist when the foundation is released there.
    Allocator allocator;
    Errors errors;
    PxFoundation* foundation;
    PxPhysics* physics;
    PxMaterial* material;
    PxScene* scene;
};

struct BulletWorld
{
    BulletWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
    }
    ~BulletWorld()
    {
        // Runs backwards because a removal shortens the array and moves its last entry into the
        // gap; the indices still to be visited stay valid.
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
        {
            btCollisionObject* object = world.getCollisionObjectArray()[i];
            world.removeCollisionObject(object);
            delete object;
        }
    }
    // The shape is borrowed: many bodies may share one, and the caller keeps it alive while they
    // are simulated. Mass 0 makes a static body, whose inertia stays zero.
    btRigidBody* add(const btTransform& pose, btCollisionShape* shape, btScalar mass)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        // There is no motion state, so the body takes its starting pose from
        // m_startWorldTransform.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = pose;
        info.m_friction = 0.6f;
        auto* body = new btRigidBody(info);
        world.addRigidBody(body);
        return body;
    }
    // With 0 substeps Bullet advances by exactly the time passed in, as one step without
    // interpolation, which matches the kit's single step of kDt.
    void step() { world.stepSimulation(kDt, 0, kDt); }
    // The declaration order matters: the world keeps pointers to the four members above it, so it
    // must be built last and destroyed first.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
};

// i counts up a column, then along x, then along z: box 237 is the eighth of its column, at (9,
// 7.5, 6). The lowest centres are at 0.5 above a floor whose top is at 0, so the 1 m boxes touch
// without overlapping.
PxVec3 ColumnBox(int i)
{
    return PxVec3(3.0f * static_cast<PxReal>(i / 10 % 10), 0.5f + static_cast<PxReal>(i % 10),
                  3.0f * static_cast<PxReal>(i / 100));
}

// Two seconds of 1,000 boxes placed at rest (the kit's bodies fall asleep within it, Bullet's at
// its end), then a step once all sleep.
void BM_KitBoxesAtRest(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto kit = std::make_unique<KitWorld>();
        kit->addStatic(PxTransform(PxVec3(0, -0.5f, 0)), PxBoxGeometry(100, 0.5f, 100));
        for (int i = 0; i < 1000; ++i)
            kit->addBox(PxTransform(ColumnBox(i)), 0.5f);
        // One step outside the timing takes the one-off set-up with it; the figure covers the 100
        // steps after it.
        kit->step();
        state.ResumeTiming();
        for (int s = 0; s < 100; ++s)
            kit->step();
        state.PauseTiming();
        // Destroyed by hand while the clock is paused: left to the end of the scope, the teardown
        // would be timed.
        kit.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KitBoxesAtRest)->Unit(benchmark::kMillisecond);

void BM_BulletBoxesAtRest(benchmark::State& state)
{
    // Both shapes live outside the loop and so outlast each world built in it; all 1,000 bodies
    // share the one box.
    btBoxShape floor(btVector3(100, 0.5f, 100)), box(btVector3(0.5f, 0.5f, 0.5f));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bullet = std::make_unique<BulletWorld>();
        bullet->add(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)), &floor, 0);
        for (int i = 0; i < 1000; ++i)
        {
            const PxVec3 p = ColumnBox(i);
            bullet->add(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)), &box, 1);
        }
        bullet->step();
        state.ResumeTiming();
        for (int s = 0; s < 100; ++s)
            bullet->step();
        state.PauseTiming();
        bullet.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulletBoxesAtRest)->Unit(benchmark::kMillisecond);

// One step of the same boxes once every one sleeps (Bullet's after its two seconds).
template <bool kKit> void AsleepStep(benchmark::State& state)
{
    // Declared before the worlds, so they are destroyed after the bodies that point to them.
    btBoxShape floor(btVector3(100, 0.5f, 100)), box(btVector3(0.5f, 0.5f, 0.5f));
    std::unique_ptr<KitWorld> kit;
    std::unique_ptr<BulletWorld> bullet;
    // One world is built per instantiation. The other pointer stays null, and the constant kKit in
    // the conditionals below keeps it from being followed.
    if constexpr (kKit)
    {
        kit = std::make_unique<KitWorld>();
        kit->addStatic(PxTransform(PxVec3(0, -0.5f, 0)), PxBoxGeometry(100, 0.5f, 100));
        for (int i = 0; i < 1000; ++i)
            kit->addBox(PxTransform(ColumnBox(i)), 0.5f);
    }
    else
    {
        bullet = std::make_unique<BulletWorld>();
        bullet->add(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)), &floor, 0);
        for (int i = 0; i < 1000; ++i)
        {
            const PxVec3 p = ColumnBox(i);
            bullet->add(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)), &box, 1);
        }
    }
    // 250 steps are five seconds, well past the two seconds of low motion that Bullet waits by
    // default before it deactivates a body.
    for (int s = 0; s < 250; ++s)
        kKit ? kit->step() : bullet->step();
    for (auto _ : state)
        kKit ? kit->step() : bullet->step();
}
void BM_KitBoxesAsleepStep(benchmark::State& state)
{
    AsleepStep<true>(state);
}
BENCHMARK(BM_KitBoxesAsleepStep);
void BM_BulletBoxesAsleepStep(benchmark::State& state)
{
    AsleepStep<false>(state);
}
BENCHMARK(BM_BulletBoxesAsleepStep);

// 10,000 static boxes, spheres and capsules in a cube 21.5 m across, one box bouncing inside a
// room of its own among them, and rays across the cube.
struct Statics
{
    Statics()
    {
        // The fixed seed gives the kit and Bullet the same items and rays, though each benchmark
        // builds its own Statics.
        std::mt19937 random(11);
        std::uniform_real_distribution<PxReal> place(-side, side), size(0.2f, 0.6f), unit(-1, 1);
        // Counts the items kept, not the points drawn, so exactly 10,000 remain. The kind comes
        // from the same count, so rejected points do not disturb the turn of the three kinds.
        while (items.size() < 10000)
        {
            const PxVec3 p(place(random), place(random), place(random));
            // The distance is to the centre: a box with half-edge 0.6 can still reach 1.04 further
            // in with a corner.
            if (p.magnitude() > 4) // the moving box's room
                items.push_back({static_cast<int>(items.size() % 3), p, size(random)});
        }
        // Each ray starts 1 unit outside the face at z = -side and heads towards +z.
        for (int i = 0; i < 256; ++i)
            rays.emplace_back(PxVec3(place(random), place(random), -side - 1),
                              PxVec3(unit(random) * 0.3f, unit(random) * 0.3f, 1).getNormalized());
    }
    // What size means depends on kind: for 0 a box's half-edge, for 1 a sphere's radius, otherwise
    // a capsule's half-height, with half of it as the radius.
    struct Item
    {
        int kind;
        PxVec3 position;
        PxReal size;
    };
    // This is half the cube's edge: 10 * 2.154 = 21.54, so coordinates run from -21.54 to 21.54.
    // The initializer runs before the constructor's body, which depends on it.
    const PxReal side = 10 * std::cbrt(10.0f);
    std::vector<Item> items;
    std::vector<std::pair<PxVec3, PxVec3>> rays;
};

struct KitStatics : KitWorld
{
    explicit KitStatics(const Statics& statics)
    {
        for (const Statics::Item& item : statics.items)
        {
            if (item.kind == 0)
                addStatic(PxTransform(item.position), PxBoxGeometry(PxVec3(item.size)));
            else if (item.kind == 1)
                addStatic(PxTransform(item.position), PxSphereGeometry(item.size));
            else
                addStatic(PxTransform(item.position), PxCapsuleGeometry(item.size * 0.5f, item.size));
        }
        addStatic(PxTransform(PxVec3(0, -3.5f, 0)), PxBoxGeometry(3, 0.5f, 3));
        mover = addBox(PxTransform(PxVec3(0, 2, 0)), 0.3f);
    }
    // The box kept moving: thrown up again whenever it comes to rest.
    void stepMoving()
    {
        if (mover->getLinearVelocity().magnitude() < 0.5f)
            mover->setLinearVelocity(PxVec3(0.3f, 6, 0.2f));
        step();
    }
    PxRigidDynamic* mover;
};

struct BulletStatics : BulletWorld
{
    explicit BulletStatics(const Statics& statics) : ground(btVector3(3, 0.5f, 3)), box(btVector3(0.3f, 0.3f, 0.3f))
    {
        for (const Statics::Item& item : statics.items)
        {
            // Bullet's capsule takes the full distance between its end centres, where the kit
            // takes half of it: size 0.4 means radius 0.2 and height 0.8 here.
            if (item.kind == 0)
                shapes.push_back(std::make_unique<btBoxShape>(btVector3(item.size, item.size, item.size)));
            else if (item.kind == 1)
                shapes.push_back(std::make_unique<btSphereShape>(item.size));
            else
                shapes.push_back(std::make_unique<btCapsuleShapeX>(item.size * 0.5f, 2 * item.size));
            // The vector may move its pointers as it grows, but the shapes stay put on the heap,
            // so the raw pointer holds.
            add(btTransform(btQuaternion::getIdentity(), btVector3(item.position.x, item.position.y, item.position.z)),
                shapes.back().get(), 0);
        }
        add(btTransform(btQuaternion::getIdentity(), btVector3(0, -3.5f, 0)), &ground, 0);
        mover = add(btTransform(btQuaternion::getIdentity(), btVector3(0, 2, 0)), &box, 1);
        // Setting a velocity does not wake a sleeping Bullet body, so the mover is kept from
        // falling asleep at all.
        mover->setActivationState(DISABLE_DEACTIVATION);
    }
    void stepMoving()
    {
        if (mover->getLinearVelocity().length() < 0.5f)
            mover->setLinearVelocity(btVector3(0.3f, 6, 0.2f));
        step();
    }
    btBoxShape ground, box;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    btRigidBody* mover;
};

void BM_KitFirstRayAfterStep(benchmark::State& state)
{
    const Statics statics;
    KitStatics kit(statics);
    PxRaycastBuffer hit;
    size_t i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Moves the scene on before each ray, so that whatever a query has to refresh after a step
        // falls into the timed part.
        kit.stepMoving();
        state.ResumeTiming();
        const auto& [origin, dir] = statics.rays[i++ % statics.rays.size()];
        // The reach of 3 * side is about 64.6, while the longest slanted way to the far face is
        // about 48, so no ray stops short inside the cube.
        benchmark::DoNotOptimize(kit.scene->raycast(origin, dir, 3 * statics.side, hit));
    }
}
BENCHMARK(BM_KitFirstRayAfterStep);

void BM_BulletFirstRayAfterStep(benchmark::State& state)
{
    const Statics statics;
    BulletStatics bullet(statics);
    size_t i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        bullet.stepMoving();
        state.ResumeTiming();
        const auto& [origin, dir] = statics.rays[i++ % statics.rays.size()];
        const btVector3 from(origin.x, origin.y, origin.z);
        const btVector3 to = from + btVector3(dir.x, dir.y, dir.z) * (3 * statics.side);
        // A fresh result for each ray: its fraction starts at 1 and shrinks with closer hits, so a
        // reused one would hide farther hits of the next ray.
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        bullet.world.rayTest(from, to, result);
        benchmark::DoNotOptimize(result.m_closestHitFraction);
    }
}
BENCHMARK(BM_BulletFirstRayAfterStep);

void BM_KitStepAmongStatics(benchmark::State& state)
{
    const Statics statics;
    KitStatics kit(statics);
    kit.stepMoving(); // the first step builds the statics' tree: set-up, not timed
    for (auto _ : state)
        kit.stepMoving();
}
BENCHMARK(BM_KitStepAmongStatics)->Unit(benchmark::kMicrosecond);

void BM_BulletStepAmongStatics(benchmark::State& state)
{
    const Statics statics;
    BulletStatics bullet(statics);
    bullet.stepMoving(); // as the kit's: the first step's set-up is not timed
    for (auto _ : state)
        bullet.stepMoving();
}
BENCHMARK(BM_BulletStepAmongStatics)->Unit(benchmark::kMicrosecond);

// A bowl of 768 triangles (the lower part of a sphere of radius 5, faces turned in) and 500 boxes
// of 0.4 m poured into it: two seconds of the pour.
void Bowl(std::vector<PxVec3>& vertices, std::vector<PxU32>& indices)
{
    // These give 1 + 12 * 32 = 385 vertices and 32 + 11 * 64 = 736 triangles. kRim is an angle
    // from the bottom in radians, which puts the rim 3.19 up and 4.66 from the axis.
    constexpr int kRings = 12, kSegments = 32;
    constexpr PxReal kRadius = 5, kRim = 1.2f;
    const PxVec3 centre(0, kRadius, 0);
    vertices.push_back(PxVec3(0));
    for (int r = 1; r <= kRings; ++r)
        for (int s = 0; s < kSegments; ++s)
        {
            const PxReal polar = kRim * static_cast<PxReal>(r) / kRings;
            const PxReal around = 2 * std::numbers::pi_v<PxReal> * static_cast<PxReal>(s) / kSegments;
            vertices.push_back(centre + PxVec3(std::sin(polar) * std::cos(around), -std::cos(polar),
                                               std::sin(polar) * std::sin(around)) *
                                            kRadius);
        }
    // Ring 0 is the single bottom vertex whatever s is. Elsewhere s wraps, which closes the ring
    // without doubled vertices: at(2, 32) is at(2, 0), index 33.
    auto at = [](int r, int s) { return r == 0 ? 0u : static_cast<PxU32>(1 + (r - 1) * kSegments + s % kSegments); };
    auto face = [&](PxU32 a, PxU32 b, PxU32 c)
    {
        // A normal that points away from the centre gives a negative dot product; swapping two
        // corners turns it inwards, so the calls below need not care about winding.
        if ((vertices[b] - vertices[a]).cross(vertices[c] - vertices[a]).dot(centre - vertices[a]) < 0)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    };
    for (int s = 0; s < kSegments; ++s)
        face(at(0, 0), at(1, s), at(1, s + 1));
    // Starts at ring 1, since the fan above covers the bottom, and stops one ring early because r
    // + 1 is used.
    for (int r = 1; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s)
        {
            face(at(r, s), at(r + 1, s), at(r + 1, s + 1));
            face(at(r, s), at(r + 1, s + 1), at(r, s + 1));
        }
}

// Layers of 10 by 10, spaced 0.6: box 237 starts at (1.5, 3.2, -0.9), turned by 0.6 rad. A 0.4 m
// box is at most 0.57 across its diagonal, so neighbours stay apart at any turn.
PxTransform PourBox(int i)
{
    return PxTransform(PxVec3(0.6f * static_cast<PxReal>(i % 10) - 2.7f, 2 + 0.6f * static_cast<PxReal>(i / 100),
                              0.6f * static_cast<PxReal>(i / 10 % 10) - 2.7f),
                       PxQuat(0.1f * static_cast<PxReal>(i % 7), PxVec3(0, 1, 0)));
}

struct BowlBytes final : PxInputStream
{
    const std::vector<PxU8>& bytes;
    size_t at = 0;
    explicit BowlBytes(const std::vector<PxU8>& b) : bytes(b) {}
    PxU32 read(void* destination, PxU32 count) override
    {
        const size_t n = std::min<size_t>(count, bytes.size() - at);
        std::memcpy(destination, bytes.data() + at, n);
        at += n;
        return static_cast<PxU32>(n);
    }
};

void BM_KitBowlPour(benchmark::State& state)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    Bowl(vertices, indices);
    PxTriangleMeshDesc desc;
    desc.points = {static_cast<PxU32>(vertices.size()), sizeof(PxVec3), vertices.data()};
    desc.triangles = {static_cast<PxU32>(indices.size() / 3), 3 * sizeof(PxU32), indices.data()};
    std::vector<PxU8> bytes;
    std::string error;
    // Cooked once, outside the loop. Each iteration reads the bytes through a new BowlBytes, since
    // a stream that has been read stands at its end.
    cooking::CookTriangleMesh(desc, bytes, error);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto kit = std::make_unique<KitWorld>();
        BowlBytes input(bytes);
        PxTriangleMesh* mesh = kit->physics->createTriangleMesh(input);
        kit->addStatic(PxTransform(PxVec3(0)), PxTriangleMeshGeometry(mesh));
        // Gives up the creator's reference; the shape added above keeps the mesh in use until its
        // actor goes.
        mesh->release();
        for (int i = 0; i < 500; ++i)
            kit->addBox(PourBox(i), 0.2f);
        kit->step();
        state.ResumeTiming();
        for (int s = 0; s < 100; ++s)
            kit->step();
        state.PauseTiming();
        kit.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KitBowlPour)->Unit(benchmark::kMillisecond);

void BM_BulletBowlPour(benchmark::State& state)
{
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    Bowl(vertices, indices);
    // Bullet reads both vectors in place, so neither may grow or die while the tree is in use.
    btTriangleIndexVertexArray triangles(static_cast<int>(indices.size() / 3), reinterpret_cast<int*>(indices.data()),
                                         3 * sizeof(PxU32), static_cast<int>(vertices.size()), &vertices[0].x,
                                         sizeof(PxVec3));
    // The tree is built once, and each iteration's world borrows it.
    btBvhTriangleMeshShape bowl(&triangles, true);
    btBoxShape box(btVector3(0.2f, 0.2f, 0.2f));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bullet = std::make_unique<BulletWorld>();
        bullet->add(btTransform::getIdentity(), &bowl, 0);
        for (int i = 0; i < 500; ++i)
        {
            const PxTransform p = PourBox(i);
            // Both libraries order a quaternion x, y, z, w, so the turn carries over unchanged.
            bullet->add(btTransform(btQuaternion(p.q.x, p.q.y, p.q.z, p.q.w), btVector3(p.p.x, p.p.y, p.p.z)), &box, 1);
        }
        bullet->step();
        state.ResumeTiming();
        for (int s = 0; s < 100; ++s)
            bullet->step();
        state.PauseTiming();
        bullet.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulletBowlPour)->Unit(benchmark::kMillisecond);
} // namespace restbench
