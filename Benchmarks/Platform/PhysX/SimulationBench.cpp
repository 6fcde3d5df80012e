// The kit's step and scene queries against Bullet used directly on the same scenes: 1,000 boxes
// falling onto a plane, a pile of 40 hulls of 64 vertices, and the closest ray among 1,000 and
// 10,000 static shapes. The falling boxes run in Bullet twice: at its defaults and with the solver
// set up as the kit sets it (the goal is judged there: the rest is the kit's own work).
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

namespace
{
using namespace physx;

// Times the kit and Bullet on matching scenes of falling, piled and resting bodies and on closest
// rays. Kit and Bullet each own a world with ground at y = 0 and advance it by a sixtieth of a
// second per step. The falling and piling benchmarks build a world and take one step untimed, then
// time kSteps more. The ray benchmarks fill a world from Scatter once and cast its rays in turn,
// Bullet's in a bare collision world. RestingOnBox lets one body settle and then times single
// steps.
class BenchAllocator final : public PxAllocatorCallback
{
  public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // The size has to be a multiple of the alignment, so 33 bytes become 48.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* ptr) override { std::free(ptr); }
};

class BenchErrors final : public PxErrorCallback
{
  public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

// Apart from gravity, the scene and its bodies keep the kit's default settings.
struct Kit
{
    Kit()
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        material = physics->createMaterial(0.6f, 0.6f, 0);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        scene = physics->createScene(desc);
        // A plane's normal is its local +x axis; a quarter turn about z brings it to +y, so the
        // plane becomes the floor.
        PxRigidStatic* ground =
            physics->createRigidStatic(PxTransform(PxVec3(0), PxQuat(std::numbers::pi_v<PxReal> / 2, PxVec3(0, 0, 1))));
        ground->createShape(PxPlaneGeometry(), *material);
        scene->addActor(*ground);
    }
    ~Kit()
    {
        // A scene leaves its actors alive: they go first.
        std::vector<PxActor*> actors(
            scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
        // Fills the whole list before the first release, which would change what the scene
        // reports.
        scene->getActors(PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC,
                         actors.data(), static_cast<PxU32>(actors.size()));
        for (PxActor* actor : actors)
            actor->release();
        physics->release();
        foundation->release();
    }
    // The order counts: the shape has to be on the body before the mass is set, because the
    // inertia is derived from it.
    void add(const PxVec3& position, const PxGeometry& geometry)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(position));
        body->createShape(geometry, *material);
        PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
        scene->addActor(*body);
    }
    void step()
    {
        scene->simulate(1.0f / 60.0f);
        scene->fetchResults(true);
    }
    BenchAllocator allocator;
    BenchErrors errors;
    PxFoundation* foundation;
    PxPhysics* physics;
    PxMaterial* material;
    PxScene* scene;
};

struct Bullet
{
    Bullet() : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration)
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        // All members exist by the time this body runs, so ground can be used although it is
        // declared last.
        add(btVector3(0, 0, 0), &ground, 0);
    }
    // The solver as the kit sets it up for resting stacks: 20 iterations, every penetration pushed
    // out by split impulses, warm starting in full, friction along two directions.
    void useKitSolverSettings()
    {
        btContactSolverInfo& info = world.getSolverInfo();
        info.m_numIterations = 20;
        // Assigned rather than or-ed in, so a mode flag not named here is switched off.
        info.m_solverMode = SOLVER_USE_WARMSTARTING | SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_SIMD;
        info.m_splitImpulse = 1;
        // Bullet counts overlap as a negative distance, so a threshold of 0 takes in even the
        // slightest one.
        info.m_splitImpulsePenetrationThreshold = 0;
        info.m_warmstartingFactor = 1;
    }
    ~Bullet()
    {
        // From the end, because removing an object moves the last entry into its place and
        // shortens the array.
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
        {
            btCollisionObject* object = world.getCollisionObjectArray()[i];
            world.removeCollisionObject(object);
            delete object;
        }
    }
    // The shape is borrowed and must stay alive while the body is in use. With mass 0 the body is
    // static and its inertia stays zero.
    void add(const btVector3& position, btCollisionShape* shape, btScalar mass = 1)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        // Sets the position alone; the rotation stays the identity, as in the kit's add.
        info.m_startWorldTransform.setOrigin(position);
        info.m_friction = 0.6f;
        world.addRigidBody(new btRigidBody(info));
    }
    // Zero substeps make Bullet take one step of exactly this length.
    void step() { world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f); }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btStaticPlaneShape ground{btVector3(0, 1, 0), 0};
};

// One simulated second at the step of 1/60 used by both worlds.
constexpr int kSteps = 60;

// 1,000 boxes in a loose 10 x 10 x 10 block, dropped.
PxVec3 BoxStart(int i)
{
    // i runs along x, then z, then up: box 237 starts at (3.5, 4, -2.5). The spacing of 1.5 leaves
    // 0.5 between the 1 m boxes, and the lowest start 0.5 above the ground.
    return PxVec3(1.5f * static_cast<PxReal>(i % 10) - 7, 1 + 1.5f * static_cast<PxReal>(i / 100),
                  1.5f * static_cast<PxReal>(i / 10 % 10) - 7);
}

void BM_KitFallingBoxes(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto kit = std::make_unique<Kit>();
        for (int i = 0; i < 1000; ++i)
            kit->add(BoxStart(i), PxBoxGeometry(0.5f, 0.5f, 0.5f));
        kit->step(); // the first step makes the Bullet objects: Bullet's own are made untimed too
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
            kit->step();
        state.PauseTiming();
        // The world is torn down here, while the clock is paused, instead of at the end of the
        // scope.
        kit.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KitFallingBoxes)->Unit(benchmark::kMillisecond);

void BulletFallingBoxes(benchmark::State& state, bool kitSolverSettings)
{
    // One shape serves all the bodies of each iteration's world, so it is made before the loop and
    // outlives them.
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bullet = std::make_unique<Bullet>();
        // Applied before the first step, so the whole run is solved with one set of settings.
        if (kitSolverSettings)
            bullet->useKitSolverSettings();
        for (int i = 0; i < 1000; ++i)
        {
            const PxVec3 p = BoxStart(i);
            bullet->add(btVector3(p.x, p.y, p.z), &box);
        }
        bullet->step();
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
            bullet->step();
        state.PauseTiming();
        bullet.reset();
        state.ResumeTiming();
    }
}

void BM_BulletFallingBoxes(benchmark::State& state)
{
    BulletFallingBoxes(state, false);
}
BENCHMARK(BM_BulletFallingBoxes)->Unit(benchmark::kMillisecond);

void BM_BulletFallingBoxesKitSolver(benchmark::State& state)
{
    BulletFallingBoxes(state, true);
}
BENCHMARK(BM_BulletFallingBoxesKitSolver)->Unit(benchmark::kMillisecond);

// 64 points on a sphere of radius 0.5, the hull's corners.
std::vector<PxVec3> HullPoints()
{
    std::vector<PxVec3> points;
    // The golden angle, about 2.4 rad. Turning by it from point to point spreads the points evenly
    // round the sphere instead of lining them up.
    const PxReal golden = std::numbers::pi_v<PxReal> * (3 - std::sqrt(5.0f));
    for (int i = 0; i < 64; ++i)
    {
        // The half-step offset keeps the points off the poles: y runs from 0.984 down to -0.984,
        // so r stays above zero.
        const PxReal y = 1 - 2 * (static_cast<PxReal>(i) + 0.5f) / 64, r = std::sqrt(1 - y * y);
        points.emplace_back(0.5f * r * std::cos(golden * i), 0.5f * y, 0.5f * r * std::sin(golden * i));
    }
    return points;
}

// Three columns 1.1 apart, with layers 1.05 apart: hull 7 starts at (0, 2.7, 0.3). Hulls are about
// 1 across, so they start clear of each other. The shift in z alternates up a column, so each hull
// sits off the centre of the one beneath.
PxVec3 HullStart(int i)
{
    return PxVec3(1.1f * static_cast<PxReal>(i % 3) - 1.1f, 0.6f + 1.05f * static_cast<PxReal>(i / 3),
                  0.3f * static_cast<PxReal>(i % 2));
}

// Cooks the hull and reads it back through the kit, as a loaded collider would.
PxConvexMesh* CookHull(Kit& kit, const std::vector<PxVec3>& points)
{
    PxConvexMeshDesc desc;
    desc.points = {static_cast<PxU32>(points.size()), sizeof(PxVec3), points.data()};
    // The description has points but no faces, so the cooking has to compute the hull itself.
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    std::vector<PxU8> bytes;
    PxConvexMeshCookingResult::Enum result;
    std::string error;
    cooking::CookConvexMesh(desc, PxCookingParams(PxTolerancesScale()), bytes, result, error);
    struct HullBytes final : PxInputStream
    {
        const std::vector<PxU8>& bytes;
        size_t at = 0;
        explicit HullBytes(const std::vector<PxU8>& b) : bytes(b) {}
        PxU32 read(void* destination, PxU32 count) override
        {
            // Gives out no more than what is left: with 6 bytes remaining a request for 8 returns
            // 6, and the one after it 0.
            const size_t n = std::min<size_t>(count, bytes.size() - at);
            std::memcpy(destination, bytes.data() + at, n);
            at += n;
            return static_cast<PxU32>(n);
        }
    } input(bytes);
    // The caller receives a reference and has to release it once its shapes are made.
    return kit.physics->createConvexMesh(input);
}

void BM_KitHullPile(benchmark::State& state)
{
    const std::vector<PxVec3> points = HullPoints();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto kit = std::make_unique<Kit>();
        // Made anew in each iteration, because the mesh belongs to that iteration's physics and
        // goes with it.
        PxConvexMesh* hull = CookHull(*kit, points);
        for (int i = 0; i < 40; ++i)
            kit->add(HullStart(i), PxConvexMeshGeometry(hull));
        // The 40 shapes hold the mesh from here on, so it lasts until their actors are released.
        hull->release();
        kit->step(); // the first step makes the Bullet objects: Bullet's own are made untimed too
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
            kit->step();
        state.PauseTiming();
        kit.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KitHullPile)->Unit(benchmark::kMillisecond);

void BM_BulletHullPile(benchmark::State& state)
{
    const std::vector<PxVec3> points = HullPoints();
    // Bullet copies the points into the shape. The stride lets it step over PxVec3 elements,
    // starting from the first x.
    btConvexHullShape hull(&points[0].x, static_cast<int>(points.size()), sizeof(PxVec3));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bullet = std::make_unique<Bullet>();
        for (int i = 0; i < 40; ++i)
        {
            const PxVec3 p = HullStart(i);
            bullet->add(btVector3(p.x, p.y, p.z), &hull);
        }
        bullet->step();
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
            bullet->step();
        state.PauseTiming();
        bullet.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulletHullPile)->Unit(benchmark::kMillisecond);

// Static boxes, spheres and capsules scattered through a cube that grows with their number (the
// same density), and rays across it.
struct Scatter
{
    explicit Scatter(int count)
    {
        std::mt19937 random(11);
        // Half the cube's edge: 10 for 1,000 items and 21.54 for 10,000. Both give 0.125 items per
        // cubic metre, so the larger case adds items without crowding them.
        const PxReal side = 10 * std::cbrt(static_cast<PxReal>(count) / 1000);
        std::uniform_real_distribution<PxReal> place(-side, side), size(0.2f, 0.6f), unit(-1, 1);
        for (int i = 0; i < count; ++i)
            items.push_back({i % 3, PxVec3(place(random), place(random), place(random)), size(random)});
        // Starts lie 1 unit outside the cube, and the lean is at most 0.3 per unit of z on each
        // axis.
        for (int i = 0; i < 256; ++i)
            rays.emplace_back(PxVec3(place(random), place(random), -side - 1),
                              PxVec3(unit(random) * 0.3f, unit(random) * 0.3f, 1).getNormalized());
        // Long enough to cross: for side 10 it is 30, while the most slanted ray needs about 22.8
        // to reach the far face.
        length = 3 * side;
    }
    // size is a box's half-edge for kind 0 and a sphere's radius for kind 1; otherwise it is a
    // capsule's half-height, and the radius is half of it.
    struct Item
    {
        int kind;
        PxVec3 position;
        PxReal size;
    };
    std::vector<Item> items;
    std::vector<std::pair<PxVec3, PxVec3>> rays;
    PxReal length = 0;
};

void BM_KitClosestRay(benchmark::State& state)
{
    const Scatter scatter(static_cast<int>(state.range(0)));
    Kit kit;
    for (const Scatter::Item& item : scatter.items)
    {
        PxRigidStatic* actor = kit.physics->createRigidStatic(PxTransform(item.position));
        if (item.kind == 0)
            actor->createShape(PxBoxGeometry(PxVec3(item.size)), *kit.material);
        else if (item.kind == 1)
            actor->createShape(PxSphereGeometry(item.size), *kit.material);
        else
            actor->createShape(PxCapsuleGeometry(item.size * 0.5f, item.size), *kit.material);
        kit.scene->addActor(*actor);
    }
    PxRaycastBuffer hit;
    kit.scene->raycast(scatter.rays[0].first, scatter.rays[0].second, scatter.length, hit); // makes the trees
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& [origin, dir] = scatter.rays[i++ % scatter.rays.size()];
        benchmark::DoNotOptimize(kit.scene->raycast(origin, dir, scatter.length, hit));
        benchmark::DoNotOptimize(hit.block.distance);
    }
}
BENCHMARK(BM_KitClosestRay)->Arg(1000)->Arg(10000);

// Several casters at rest (a frame's mirrors, lamps and receivers): the same few rays in turn
// against an unchanged scene, each answered from the thread's recent rays.
void BM_KitClosestRaysAtRest(benchmark::State& state)
{
    const Scatter scatter(1000);
    Kit kit;
    for (const Scatter::Item& item : scatter.items)
    {
        PxRigidStatic* actor = kit.physics->createRigidStatic(PxTransform(item.position));
        // Each item becomes a box here, whatever its kind.
        actor->createShape(PxBoxGeometry(PxVec3(item.size)), *kit.material);
        kit.scene->addActor(*actor);
    }
    // The ring has just this many rays, so with 4 casters ray 0 comes back at every fourth query.
    // The count has to be above zero, since it is a divisor below.
    const size_t casters = static_cast<size_t>(state.range(0));
    PxRaycastBuffer hit;
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& [origin, dir] = scatter.rays[i++ % casters];
        benchmark::DoNotOptimize(kit.scene->raycast(origin, dir, scatter.length, hit));
        benchmark::DoNotOptimize(hit.block.distance);
    }
}
BENCHMARK(BM_KitClosestRaysAtRest)->Arg(1)->Arg(4)->Arg(8);

void BM_BulletRayTest(benchmark::State& state)
{
    const Scatter scatter(static_cast<int>(state.range(0)));
    // Queries need no solver or dynamics, so a plain collision world is used. It keeps pointers to
    // these objects, which are therefore declared before it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    // Declared after the world, so both vectors are destroyed before it; the loop at the end
    // detaches the objects for that reason.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const Scatter::Item& item : scatter.items)
    {
        // btCapsuleShapeX wants the full distance between the end centres, hence 2 * size against
        // the kit's half-height.
        if (item.kind == 0)
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(item.size, item.size, item.size)));
        else if (item.kind == 1)
            shapes.push_back(std::make_unique<btSphereShape>(item.size));
        else
            shapes.push_back(std::make_unique<btCapsuleShapeX>(item.size * 0.5f, 2 * item.size));
        auto& object = objects.emplace_back(std::make_unique<btCollisionObject>());
        object->setCollisionShape(shapes.back().get());
        // The position is set before the object is added, so the broadphase files it under its
        // real bounds.
        object->getWorldTransform().setOrigin(btVector3(item.position.x, item.position.y, item.position.z));
        world.addCollisionObject(object.get());
    }
    world.updateAabbs();
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& [origin, dir] = scatter.rays[i++ % scatter.rays.size()];
        const btVector3 from(origin.x, origin.y, origin.z);
        const btVector3 to = from + btVector3(dir.x, dir.y, dir.z) * scatter.length;
        // Made anew for each ray, because the closest fraction in it narrows the search and would
        // carry over to the next one.
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        world.rayTest(from, to, result);
        benchmark::DoNotOptimize(result.m_closestHitFraction);
    }
    // Takes the objects out while they and the world both exist; otherwise the world would be left
    // holding pointers to deleted objects.
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}
BENCHMARK(BM_BulletRayTest)->Arg(1000)->Arg(10000);
} // namespace

// One step of a body resting on a static box: a 64-vertex hull (the mesh collider's convex form)
// against a primitive box of about its size, each after a second of settling.
template <bool kHull> void RestingOnBox(benchmark::State& state)
{
    auto kit = std::make_unique<Kit>();
    // The table's centre is at 0.5 with a half-height of 0.5, so its top is at y = 1.
    PxRigidStatic* table = kit->physics->createRigidStatic(PxTransform(PxVec3(0, 0.5f, 0)));
    table->createShape(PxBoxGeometry(2, 0.5f, 2), *kit->material);
    kit->scene->addActor(*table);
    // The hull, with a radius of 0.5, starts almost touching the table; the box, with a half-edge
    // of 0.4, starts 0.1 above it. The steps before the loop let either settle.
    const PxVec3 start(0, 1.5f, 0);
    if constexpr (kHull)
    {
        const std::vector<PxVec3> points = HullPoints();
        PxConvexMesh* hull = CookHull(*kit, points);
        kit->add(start, PxConvexMeshGeometry(hull));
        hull->release();
    }
    else
        kit->add(start, PxBoxGeometry(0.4f, 0.4f, 0.4f));
    PxActor* body = nullptr;
    // add returns nothing, so the body is fetched from the scene. One slot is enough: the ground
    // and the table are static, which leaves a single dynamic actor.
    kit->scene->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, &body, 1);
    for (int s = 0; s < 60; ++s)
        kit->step();
    // Kept awake: a sleeping island would make both steps empty.
    for (auto _ : state)
    {
        // Called before each step, because the body could otherwise fall asleep during a long run.
        static_cast<PxRigidDynamic*>(body)->wakeUp();
        kit->step();
    }
}

void BM_KitConvexMeshRestingOnBox(benchmark::State& state)
{
    RestingOnBox<true>(state);
}
BENCHMARK(BM_KitConvexMeshRestingOnBox);

void BM_KitBoxRestingOnBox(benchmark::State& state)
{
    RestingOnBox<false>(state);
}
BENCHMARK(BM_KitBoxRestingOnBox);
