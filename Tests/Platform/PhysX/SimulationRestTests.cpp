// Resting scenes of a stacking game over a minute at the module's 50 Hz: columns dropped with gaps,
// the 55-box pyramid and 100 columns stand and fall asleep; kept awake they stand too (the solver,
// not sleep, holds them); a character controller's touch wakes a column, which settles again; 500
// boxes poured into a mesh bowl stay inside it and fall asleep.
#include "Platform/PhysX/PxController.h"
#include "Tests/Platform/PhysX/GeometryTestSupport.h"
#include "Tests/Platform/PhysX/SimulationTestSupport.h"

#include <cmath>
#include <numbers>

namespace
{
using namespace simtest;

constexpr int kStepsPerSecond = 50;

struct Layout
{
    const char* name;
    std::vector<PxVec3> rest;  // where each box ends once settled
    std::vector<PxVec3> start; // where it is dropped from
    PxReal turn = 0;           // boxes turned about the vertical by up to this (rad)
};

// `columns` columns of ten boxes 3 m apart, each box dropped 0.2 m above the one below it and
// shifted and turned by up to `jitter` (m, rad) as a hand-placed stack would be.
Layout Columns(const char* name, int columns, PxReal jitter, PxReal gap = 0.2f)
{
    Layout layout{name, {}, {}, jitter};
    for (int c = 0; c < columns; ++c)
        for (int i = 0; i < 10; ++i)
        {
            const PxReal dx = jitter * static_cast<PxReal>((i * 7 + c) % 5 - 2) / 2;
            const PxReal dz = jitter * static_cast<PxReal>((i * 3 + c) % 5 - 2) / 2;
            const PxVec3 base(3.0f * static_cast<PxReal>(c % 10) + dx, 0, 3.0f * static_cast<PxReal>(c / 10) + dz);
            layout.rest.push_back(base + PxVec3(0, 0.5f + static_cast<PxReal>(i), 0));
            layout.start.push_back(base + PxVec3(0, 0.5f + (1 + gap) * static_cast<PxReal>(i), 0));
        }
    return layout;
}

Layout Pyramid()
{
    Layout layout{"pyramid of 55", {}, {}};
    for (int row = 0; row < 10; ++row)
        for (int i = 0; i < 10 - row; ++i)
            layout.rest.emplace_back(static_cast<PxReal>(i) - 0.5f * static_cast<PxReal>(9 - row),
                                     0.5f + static_cast<PxReal>(row), 0);
    layout.start = layout.rest;
    return layout;
}

class SimulationRestTest : public SimulationFixture
{
  protected:
    // A body as the module makes one: its solver counts, sleep threshold and contact offset.
    PxRigidDynamic* addModuleBox(const PxTransform& pose, bool keepAwake)
    {
        PxRigidDynamic* actor = physics->createRigidDynamic(pose);
        actor->createShape(PxBoxGeometry(PxVec3(0.5f)), *material)->setContactOffset(0.01f);
        PxRigidBodyExt::setMassAndUpdateInertia(*actor, 1.0f);
        actor->setSolverIterationCounts(6, 1);
        actor->setSleepThreshold(keepAwake ? 0.0f : 0.005f);
        return adopt(actor);
    }
    std::vector<PxRigidDynamic*> build(const Layout& layout, bool keepAwake)
    {
        makeScene(&inlineDispatcher);
        scene->setBounceThresholdVelocity(2.0f);
        PxRigidStatic* floor = addStaticBox(PxVec3(0, -0.5f, 0), PxVec3(100, 0.5f, 100));
        firstShape(floor)->setContactOffset(0.01f);
        std::vector<PxRigidDynamic*> boxes;
        for (size_t i = 0; i < layout.start.size(); ++i)
        {
            const PxReal turn = layout.turn * static_cast<PxReal>(static_cast<int>(i % 5) - 2) / 2;
            boxes.push_back(addModuleBox(PxTransform(layout.start[i], PxQuat(turn, PxVec3(0, 1, 0))), keepAwake));
        }
        return boxes;
    }
    // Steps for `seconds`, failing on the first box that moves more than `maxMove` from where it was
    // after the first four seconds (landing), ends more than `maxOff` from its place in the layout,
    // or tips; answers the time from which every box stayed asleep (-1 when some never slept).
    PxReal run(const Layout& layout, const std::vector<PxRigidDynamic*>& boxes, int seconds, PxReal maxMove = 0.02f,
               PxReal maxOff = 0.1f)
    {
        PxReal asleepSince = 0;
        std::vector<PxVec3> settled;
        for (int s = 1; s <= seconds * kStepsPerSecond; ++s)
        {
            step();
            const PxReal t = static_cast<PxReal>(s) / kStepsPerSecond;
            bool allAsleep = true;
            for (size_t i = 0; i < boxes.size(); ++i)
            {
                allAsleep &= boxes[i]->isSleeping();
                const PxTransform pose = boxes[i]->getGlobalPose();
                if (s == kStepsPerSecond * 4)
                    settled.push_back(pose.p);
                if (s < kStepsPerSecond * 4)
                    continue;
                const PxReal moved = (pose.p - settled[i]).magnitude(), off = (pose.p - layout.rest[i]).magnitude();
                // Tipping shows in the box's up axis; a turn about it is harmless.
                if (moved > maxMove || off > maxOff || pose.q.getBasisVector1().y < 0.999f)
                {
                    ADD_FAILURE() << layout.name << ": box " << i << " moved " << moved << " m, is " << off
                                  << " m off its place at " << t << " s";
                    return -1;
                }
            }
            if (!allAsleep)
                asleepSince = -1;
            else if (asleepSince < 0)
                asleepSince = t;
        }
        return asleepSince;
    }
};

TEST_F(SimulationRestTest, ColumnsAndThePyramidStandAMinuteAndFallAsleep)
{
    for (const Layout& layout : {Columns("column of ten", 1, 0), Pyramid(), Columns("100 columns", 100, 0.02f)})
    {
        const std::vector<PxRigidDynamic*> boxes = build(layout, false);
        const PxReal asleepSince = run(layout, boxes, 60);
        // Landing takes about two seconds; every body is asleep within ten more.
        EXPECT_GE(asleepSince, 0.0f) << layout.name;
        EXPECT_LE(asleepSince, 12.0f) << layout.name;
        EXPECT_EQ(errors.count(), 0u) << layout.name;
    }
}

// Kept awake (as while something keeps touching them), a column and the pyramid placed at rest
// stand: no box falls or tips, though one may wander a few centimetres on the one below it. (Many
// columns kept awake a minute see top boxes wander 20 cm: sleep is what holds those.)
TEST_F(SimulationRestTest, StacksKeptAwakeStandAMinute)
{
    for (const Layout& layout : {Columns("placed column of ten", 1, 0, 0), Pyramid()})
    {
        const std::vector<PxRigidDynamic*> boxes = build(layout, true);
        EXPECT_LT(run(layout, boxes, 60, 0.2f, 0.25f), 0) << layout.name << ": kept awake, yet slept";
    }
}

TEST_F(SimulationRestTest, AControllersTouchWakesItsColumnWhichSettlesAgain)
{
    const Layout layout = Columns("column of ten", 1, 0);
    const std::vector<PxRigidDynamic*> boxes = build(layout, false);
    ASSERT_GE(run(layout, boxes, 5), 0.0f);

    PxControllerManager* manager = PxCreateControllerManager(*scene);
    PxCapsuleControllerDesc desc;
    desc.position = PxExtendedVec3(-2.5, 1.05, 0);
    desc.radius = 0.4f;
    desc.height = 1.0f;
    desc.contactOffset = 0.05f;
    desc.stepOffset = 0.3f;
    desc.material = material;
    PxController* controller = manager->createController(desc);
    ASSERT_NE(controller, nullptr);
    // Walks up to the bottom box and stops against it.
    PxControllerFilters filters;
    for (int i = 0; i < 25; ++i)
    {
        controller->move(PxVec3(0.1f, -0.02f, 0), 0.001f, 0.02f, filters);
        step();
    }
    EXPECT_LT(controller->getPosition().x, -0.9);
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_FALSE(boxes[i]->isSleeping()) << "box " << i << " of the touched column";
    controller->move(PxVec3(-1, -0.02f, 0), 0.001f, 0.02f, filters);
    const PxReal asleepSince = run(layout, boxes, 15);
    EXPECT_GE(asleepSince, 0.0f);
    EXPECT_LE(asleepSince, 10.0f);
    manager->release();
    EXPECT_EQ(errors.count(), 0u);
}

// The lower part of a sphere of radius `radius` about (0, radius, 0), up to `rim` from the bottom
// (rad), its faces turned inwards.
void Bowl(PxReal radius, PxReal rim, int rings, int segments, std::vector<PxVec3>& vertices,
          std::vector<PxU32>& indices)
{
    const PxVec3 centre(0, radius, 0);
    vertices.push_back(PxVec3(0, 0, 0));
    for (int r = 1; r <= rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const PxReal polar = rim * static_cast<PxReal>(r) / static_cast<PxReal>(rings);
            const PxReal around =
                2 * std::numbers::pi_v<PxReal> * static_cast<PxReal>(s) / static_cast<PxReal>(segments);
            vertices.push_back(centre + PxVec3(std::sin(polar) * std::cos(around), -std::cos(polar),
                                               std::sin(polar) * std::sin(around)) *
                                            radius);
        }
    auto at = [&](int r, int s) { return r == 0 ? 0u : static_cast<PxU32>(1 + (r - 1) * segments + (s % segments)); };
    auto face = [&](PxU32 a, PxU32 b, PxU32 c)
    {
        // Front (counter-clockwise) towards the centre.
        const PxVec3 n = (vertices[b] - vertices[a]).cross(vertices[c] - vertices[a]);
        if (n.dot(centre - vertices[a]) < 0)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    };
    for (int s = 0; s < segments; ++s)
        face(at(0, 0), at(1, s), at(1, s + 1));
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            face(at(r, s), at(r + 1, s), at(r + 1, s + 1));
            face(at(r, s), at(r + 1, s + 1), at(r, s + 1));
        }
}

TEST_F(SimulationRestTest, FiveHundredBoxesPouredIntoAMeshBowlStayInsideAndSleep)
{
    constexpr PxReal kRadius = 5, kHalf = 0.2f;
    std::vector<PxVec3> vertices;
    std::vector<PxU32> indices;
    Bowl(kRadius, 1.2f, 12, 32, vertices, indices);
    const std::vector<PxU8> bytes = geometrytest::CookTriangles(geometrytest::TriangleDesc(vertices, indices));
    geometrytest::ByteInput input(bytes);
    PxTriangleMesh* mesh = physics->createTriangleMesh(input);
    ASSERT_NE(mesh, nullptr);
    makeScene(&inlineDispatcher);
    scene->setBounceThresholdVelocity(2.0f);
    PxRigidStatic* bowl = physics->createRigidStatic(PxTransform(PxVec3(0)));
    bowl->createShape(PxTriangleMeshGeometry(mesh), *material)->setContactOffset(0.01f);
    mesh->release();
    adopt(bowl);
    std::vector<PxRigidDynamic*> boxes;
    for (int i = 0; i < 500; ++i)
    {
        const PxVec3 at(0.6f * static_cast<PxReal>(i % 10) - 2.7f, 2 + 0.6f * static_cast<PxReal>(i / 100),
                        0.6f * static_cast<PxReal>(i / 10 % 10) - 2.7f);
        PxRigidDynamic* box =
            physics->createRigidDynamic(PxTransform(at, PxQuat(0.1f * static_cast<PxReal>(i % 7), PxVec3(0, 1, 0))));
        box->createShape(PxBoxGeometry(PxVec3(kHalf)), *material)->setContactOffset(0.01f);
        PxRigidBodyExt::setMassAndUpdateInertia(*box, 1.0f);
        box->setSolverIterationCounts(6, 1);
        box->setSleepThreshold(0.005f);
        boxes.push_back(adopt(box));
    }
    const PxVec3 centre(0, kRadius, 0);
    PxReal asleepAt = -1, deepest = 0;
    for (int s = 1; s <= 20 * kStepsPerSecond; ++s)
    {
        step();
        bool allAsleep = true;
        for (PxRigidDynamic* box : boxes)
            allAsleep &= box->isSleeping();
        if (allAsleep)
        {
            asleepAt = static_cast<PxReal>(s) / kStepsPerSecond;
            break;
        }
    }
    int escaped = 0, inWall = 0;
    for (PxRigidDynamic* box : boxes)
    {
        const PxTransform pose = box->getGlobalPose();
        escaped += (pose.p - centre).magnitude() > kRadius || pose.p.y < 0;
        // How far the box's deepest corner lies behind the bowl's surface.
        PxReal depth = 0;
        for (int corner = 0; corner < 8; ++corner)
        {
            const PxVec3 c = pose.transform(
                PxVec3(corner & 1 ? kHalf : -kHalf, corner & 2 ? kHalf : -kHalf, corner & 4 ? kHalf : -kHalf));
            depth = std::max(depth, (c - centre).magnitude() - kRadius);
        }
        deepest = std::max(deepest, depth);
        inWall += depth > 0.05f;
    }
    EXPECT_EQ(escaped, 0);
    EXPECT_EQ(inWall, 0) << "deepest corner " << deepest << " m behind the surface";
    EXPECT_GT(asleepAt, 0.0f) << "the pile still moves at 20 s";
    EXPECT_EQ(errors.count(), 0u);
}
} // namespace
