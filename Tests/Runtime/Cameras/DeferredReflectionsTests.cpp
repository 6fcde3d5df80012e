// The deferred reflections' probe order and per-probe volumes: quad, back faces or stencil mark by
// the clip planes the grown box reaches, and boxes of hostile size.
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/RenderLoops/DeferredReflections.h"
#include "Runtime/Core/Logging/Log.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// A cube given by its half extent, so its edge is twice `half`.
DeferredProbeBox Box(const Vector3f& center, float half)
{
    return DeferredProbeBox{center, Vector3f(half, half, half)};
}

TEST(DeferredReflections, ProbeVolumesFollowTheClipPlanesTheGrownBoxReaches)
{
    const Vector3f forward(0.0f, 0.0f, 1.0f);
    // Planned with near 0.3, far 100 and the camera at depth 0. The box at 20 keeps clear of both
    // planes and is marked; the one at 99 with half extent 1 reaches depth 100, which counts as
    // the far plane. An unmarked probe tests bit 7 alone (0x80, 128), a marked one also the mark
    // in bit 4 (0x90, 144).
    const struct
    {
        const char* name;
        DeferredProbeBox box;
        bool asQuad, mark, backFaces;
        int cull, depth, readMask, writeMask, reference;
    } cases[] = {
        {"holding the camera and passing the far plane", Box({0, 0, 0}, 200.0f), true, false, false, 2, 4, 0x80, 0xFF,
         128},
        {"holding only the near plane", Box({0, 0, 0}, 2.0f), false, false, true, 1, 5, 0x80, 0xFF, 128},
        {"inside the depth range", Box({0, 0, 20}, 1.0f), false, true, false, 2, 4, 0x90, 0x10, 144},
        {"reaching only the far plane", Box({0, 0, 99}, 1.0f), false, false, false, 2, 4, 0x80, 0xFF, 128},
    };
    for (const auto& c : cases)
    {
        const DeferredProbePlan plan = PlanDeferredProbe(c.box, 0.0f, 0.3f, 100.0f, forward, 0.0f);
        EXPECT_EQ(plan.asQuad, c.asQuad) << c.name;
        EXPECT_EQ(plan.mark, c.mark) << c.name;
        EXPECT_EQ(plan.backFaces, c.backFaces) << c.name;
        EXPECT_EQ(plan.cullMode, c.cull) << c.name;
        EXPECT_EQ(plan.depthFunc, c.depth) << c.name;
        EXPECT_EQ(plan.stencil.readMask, c.readMask) << c.name;
        EXPECT_EQ(plan.stencil.writeMask, c.writeMask) << c.name;
        EXPECT_EQ(plan.stencil.frontFunc, 3) << c.name;
        EXPECT_EQ(plan.stencil.frontPass, c.mark ? 1 : 0) << c.name;
        EXPECT_EQ(plan.stencilReference, c.reference) << c.name;
    }
    // The blend distance grows the box: a box just inside the range reaches the near plane with it.
    EXPECT_TRUE(PlanDeferredProbe(Box({0, 0, 3}, 1.0f), 0.0f, 0.3f, 100.0f, forward, 0.0f).mark);
    // The grown box has half extent 2 and spans depths 1 to 5, still beyond 0.3. Its half
    // diagonal, about 3.46, does reach the plane: 3 - 3.46 = -0.46. The expected result therefore
    // needs a reach wider than the extent along the view.
    const DeferredProbePlan grown = PlanDeferredProbe(Box({0, 0, 3}, 1.0f), 1.0f, 0.3f, 100.0f, forward, 0.0f);
    EXPECT_TRUE(grown.backFaces);
    EXPECT_FLOAT_EQ(grown.world.Get(0, 0), 4.0f) << "the unit cube scaled to twice the grown half extents";
    EXPECT_FLOAT_EQ(grown.world.Get(2, 2), 4.0f);
    // Growing leaves the centre where it was.
    EXPECT_FLOAT_EQ(grown.world.Get(2, 3), 3.0f);
    // The camera's own depth along its view moves the range with it.
    EXPECT_TRUE(PlanDeferredProbe(Box({0, 0, 20}, 1.0f), 0.0f, 0.3f, 100.0f, forward, 19.0f).backFaces);
}

TEST(DeferredReflections, ProbesDrawByAscendingImportanceAndOfEqualOnesTheLargerFirst)
{
    ReflectionProbe big, small, important;
    big.name = "Big";
    big.size = Vector3f(20, 20, 20);
    small.name = "Small";
    small.size = Vector3f(2, 2, 2);
    important.name = "Important";
    important.importance = 2;
    // The smallest box has the highest importance, so the order fails if size is compared first.
    important.size = Vector3f(1, 1, 1);
    std::vector<const ReflectionProbe*> probes = {&important, &small, nullptr, &big};
    SortDeferredProbes(probes.data(), probes.size());
    // The null entry ties with Big and Small on importance 1 and comes after them by size 0, but
    // before the importance of 2.
    const std::vector<const ReflectionProbe*> expected = {&big, &small, nullptr, &important};
    EXPECT_EQ(probes, expected) << "a missing probe counts importance 1 and size 0";
}

TEST(DeferredReflections, ANegativeBoxSizeIsDrawnByItsAbsoluteValueWithOneWarning)
{
    ReflectionProbe probe;
    probe.name = "Inside out";
    probe.size = Vector3f(-4, 2, -6);
    probe.centerOffset = Vector3f(1, 0, 0);
    probe.localToWorld.SetTranslate(Vector3f(0, 5, 0));
    ClearLogMessageOnceHistory();
    ConsoleCapture console;
    DeferredProbeBox box = GetDeferredProbeBox(probe);
    // Asked twice on purpose: the box is the same, but the warning must not repeat.
    box = GetDeferredProbeBox(probe);
    EXPECT_EQ(console.Count("Reflection probe 'Inside out' has a negative box size"), 1u) << console.Text();
    // Half of the absolute size: -4, 2 and -6 become 2, 1 and 3. The centre is the offset (1, 0,
    // 0) moved by the translation to (1, 5, 0).
    EXPECT_FLOAT_EQ(box.halfExtents.x, 2.0f);
    EXPECT_FLOAT_EQ(box.halfExtents.y, 1.0f);
    EXPECT_FLOAT_EQ(box.halfExtents.z, 3.0f);
    EXPECT_FLOAT_EQ(box.center.x, 1.0f);
    EXPECT_FLOAT_EQ(box.center.y, 5.0f);
    // The camera depth of -20 puts the box centre 20 in front of the camera, well between the
    // planes.
    const DeferredProbePlan plan = PlanDeferredProbe(box, 0.0f, 0.3f, 100.0f, Vector3f(0, 0, 1), -20.0f);
    EXPECT_TRUE(plan.mark);
    // A mirrored scale on an odd number of axes would turn the faces' winding and swap which ones
    // are culled.
    EXPECT_GT(plan.world.Get(0, 0), 0.0f);
}
} // namespace
