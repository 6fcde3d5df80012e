/*
 * Runs culls of sphere groups against a single plane and checks the states and change events that
 * come out. The fixture installs RecordDelivery as the event callback; Make builds an enabled
 * group bound to a camera, and Cull empties the record and runs CullGroups, during which the
 * callback appends what is reported. The callback has no argument for the fixture, so two globals
 * lead it to the running fixture's members. A test can set onDelivery to change groups in the
 * middle of a delivery. Sphere arrays stay in sphereStore, where the groups keep reading them.
 */
#include "Runtime/Cameras/CullingGroup.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedJobWorkers.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr int32_t kCamera = 501;
constexpr int32_t kOtherCamera = 502;

struct Delivery
{
    CullingGroup* group;
    // Copied out of the callback's array, so a test can still read the events after the callback
    // has returned.
    std::vector<CullingGroupEvent> events;
};

// Both pointers are valid from the fixture's constructor to its destructor. RecordDelivery
// dereferences them unchecked, so it must not stay installed once they are null.
std::vector<Delivery>* g_Deliveries = nullptr;
std::function<void(CullingGroup&)>* g_OnDelivery = nullptr;

void RecordDelivery(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
{
    // Recorded before the hook runs, so a hook that destroys the group does not lose the call.
    g_Deliveries->push_back({&group, std::vector<CullingGroupEvent>(events, events + count)});
    // Calling an empty std::function throws, and tests without a hook leave it empty.
    if (*g_OnDelivery)
        (*g_OnDelivery)(group);
}

// Everything at z >= -radius is inside (one plane facing +z through the origin).
class CullingGroupTest : public ::testing::Test
{
  protected:
    CullingGroupTest()
    {
        g_Deliveries = &deliveries;
        g_OnDelivery = &onDelivery;
        SetCullingGroupSendEvents(&RecordDelivery);
        parameters.cullingPlanes[0] = Plane(Vector3f(0, 0, 1), 0);
        parameters.cullingPlaneCount = 1;
    }
    ~CullingGroupTest() override
    {
        // The groups go while the callback and its globals are still in place. A group that a test
        // has freed itself must have left `made`, or it would be destroyed twice here.
        for (CullingGroup* g : made)
            DestroyCullingGroup(g);
        SetCullingGroupSendEvents(nullptr);
        g_Deliveries = nullptr;
        g_OnDelivery = nullptr;
    }
    CullingGroup* Make(int32_t camera, std::vector<CullingGroupSphere> spheres = {})
    {
        CullingGroup* g = CreateCullingGroup();
        made.push_back(g);
        g->SetTargetCamera(camera);
        // The group refers to this array instead of copying it: later writes to its elements show
        // up at the next cull. Growing the outer vector moves the inner ones, which keeps their
        // element addresses.
        sphereStore.push_back(std::move(spheres));
        const auto& s = sphereStore.back();
        // An empty list passes count 0 with whatever data() returns, possibly null, and must be
        // accepted.
        EXPECT_TRUE(g->SetSpheres(s.data(), static_cast<int32_t>(s.size()), static_cast<int32_t>(s.size())));
        g->SetEnabled(true);
        return g;
    }
    void Cull(int32_t camera)
    {
        // Emptied first, so that `deliveries` describes one cull and not the sum of several.
        deliveries.clear();
        CullGroups(parameters, camera, JobFence());
    }

    CullingParameters parameters;
    std::vector<Delivery> deliveries;
    std::function<void(CullingGroup&)> onDelivery;
    std::vector<CullingGroup*> made;
    std::vector<std::vector<CullingGroupSphere>> sphereStore{};
};

TEST_F(CullingGroupTest, NoGroupDeliversNothingAndAGroupWithoutSpheresGetsTwoEmptyCalls)
{
    Cull(kCamera);
    EXPECT_TRUE(deliveries.empty());
    CullingGroup* g = Make(kCamera);
    Cull(kCamera);
    // An enabled group of the culled camera gets both calls even with nothing to report.
    ASSERT_EQ(deliveries.size(), 2u);
    for (const Delivery& d : deliveries)
    {
        EXPECT_EQ(d.group, g);
        EXPECT_TRUE(d.events.empty());
    }
}

TEST_F(CullingGroupTest, VisibleChangesComeFirstAndAnotherCameraClearsVisibilitySilently)
{
    sphereStore.reserve(4);
    // A sphere is inside when z >= -radius: 5 >= -1 holds, -5 >= -1 fails, and -0.5 >= -1 holds,
    // so spheres 0 and 2 become visible.
    CullingGroup* g = Make(kCamera, {{0, 0, 5, 1}, {0, 0, -5, 1}, {0, 0, -0.5f, 1}});
    Cull(kCamera);
    ASSERT_EQ(deliveries.size(), 2u);
    ASSERT_EQ(deliveries[0].events.size(), 2u);
    EXPECT_EQ(deliveries[0].events[0].index, 0);
    EXPECT_EQ(deliveries[0].events[0].prevState, 0);
    EXPECT_EQ(deliveries[0].events[0].thisState, kCullingGroupVisibleBit);
    EXPECT_EQ(deliveries[0].events[1].index, 2); // touching the plane is inside
    EXPECT_TRUE(deliveries[1].events.empty());

    Cull(kOtherCamera);
    EXPECT_TRUE(deliveries.empty());
    // The visible bit is gone from the state, but no event told of it. The last reported state
    // still has the bit, which is why the next cull for kCamera finds no difference.
    EXPECT_EQ(g->states[0], 0);

    // The state went back to what was reported: nothing to tell.
    Cull(kCamera);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_TRUE(deliveries[0].events.empty());
    EXPECT_TRUE(deliveries[1].events.empty());

    // Moving a sphere out: reported in the second call.
    sphereStore[0][0].z = -5;
    Cull(kCamera);
    ASSERT_EQ(deliveries[1].events.size(), 1u);
    EXPECT_EQ(deliveries[1].events[0].index, 0);
    EXPECT_EQ(deliveries[1].events[0].prevState, kCullingGroupVisibleBit);
    EXPECT_EQ(deliveries[1].events[0].thisState, 0);
}

TEST_F(CullingGroupTest, BandsCountThresholdsAndPastTheLastOneIsInvisibleUnlessKept)
{
    // Compared with squared distances: z = 3 gives 9, between 4 and 16, hence band 1, while z = 10
    // gives 100, past both, hence band 2. The band sits in the low bits of the state and 0x80 is
    // the visible bit. At z = -10 the plane still hides the sphere, whatever `keep` says.
    const float thresholds[] = {4, 16};
    struct Case
    {
        float z;
        bool keep;
        uint8_t state;
    } cases[] = {
        {1, false, 0x80 | 0}, {3, false, 0x80 | 1}, {10, false, 2}, {10, true, 0x80 | 2}, {-10, true, 2},
    };
    for (const Case& c : cases)
    {
        CullingGroup* g = Make(kCamera, {{0, 0, c.z, 0}});
        ASSERT_TRUE(g->SetBandThresholds(thresholds, 2));
        g->SetKeepVisibilityBeyondLastBand(c.keep);
        Cull(kCamera);
        EXPECT_EQ(g->states[0], c.state) << c.z << " " << c.keep;
        // Bound elsewhere: the band is kept up to date, the visible bit cleared.
        g->SetTargetCamera(kOtherCamera);
        Cull(kCamera);
        // For example 0x81 becomes 1: band 1 without the visible bit.
        EXPECT_EQ(g->states[0], c.state & kCullingGroupBandMask);
        // Disabled so that the next case culls its own group alone; the destructor frees it later.
        g->SetEnabled(false);
    }
}

TEST_F(CullingGroupTest, AGroupDisablingItselfIsReplacedByTheLastWhichWaitsForTheNextCull)
{
    CullingGroup* a = Make(kCamera);
    CullingGroup* b = Make(kCamera);
    CullingGroup* c = Make(kCamera);
    onDelivery = [a](CullingGroup& g)
    {
        // The hook runs in both of a's calls, so the second time it disables a group that is
        // already disabled.
        if (&g == a)
            a->SetEnabled(false);
    };
    Cull(kCamera);
    std::vector<CullingGroup*> order;
    for (const Delivery& d : deliveries)
        order.push_back(d.group);
    // The list goes from a, b, c to c, b: the last group fills the freed slot 0, which this cull
    // has already passed. So b is served next and c is not reached, while a still gets its second
    // call.
    EXPECT_EQ(order, (std::vector<CullingGroup*>{a, a, b, b}));
    EXPECT_EQ(GetCullingGroups()[0], c);
    EXPECT_EQ(c->listIndex, 0);
    Cull(kCamera);
    EXPECT_EQ(deliveries.size(), 4u); // c and b
}

TEST_F(CullingGroupTest, DisposingFromInsideDeliveryWaitsForItsEnd)
{
    CullingGroup* a = Make(kCamera, {{0, 0, 1, 1}});
    made.clear(); // freed by the test itself
    onDelivery = [](CullingGroup& g) { DestroyCullingGroup(&g); };
    Cull(kCamera);
    ASSERT_EQ(deliveries.size(), 1u); // no second pass for a group that is going
    // Compares addresses only; the group must not be dereferenced any more.
    EXPECT_EQ(deliveries[0].group, a);
    EXPECT_TRUE(GetCullingGroups().empty());
}

TEST_F(CullingGroupTest, SettersRefuseCountsPastTheArrayAndNonFiniteValues)
{
    ConsoleCapture console;
    CullingGroup* g = Make(kCamera, {{0, 0, 1, 1}, {0, 0, 2, 1}});
    const CullingGroupSphere bad[] = {{0, 0, 1, 1}, {NAN, 0, 0, 1}};
    const CullingGroupSphere infinite[] = {{0, 0, 1, INFINITY}};
    EXPECT_FALSE(g->SetSpheres(bad, 2, 2));
    EXPECT_FALSE(g->SetSpheres(infinite, 1, 1));
    EXPECT_FALSE(g->SetSpheres(sphereStore.back().data(), 3, 2));
    EXPECT_FALSE(g->SetSpheres(sphereStore.back().data(), -1, 2));
    // A refused call leaves the earlier spheres in place.
    EXPECT_EQ(g->sphereCount, 2u);
    EXPECT_TRUE(g->SetSpheres(bad, 1, 2)); // the NaN sphere lies past the count
    // Both state arrays shrink with the sphere count, so they stay parallel to the spheres.
    EXPECT_EQ(g->states.size(), 1u);
    EXPECT_EQ(g->reportedStates.size(), 1u);

    const float nanBand[] = {1, NAN};
    // 128 thresholds would make 128 the highest band, and that is 0x80, the visible bit.
    std::vector<float> tooMany(128, 1.0f);
    EXPECT_FALSE(g->SetBandThresholds(nanBand, 2));
    EXPECT_FALSE(g->SetBandThresholds(tooMany.data(), 128));
    EXPECT_EQ(g->GetBandCount(), 0);
    EXPECT_FALSE(g->SetReferencePoint(Vector3f(0, NAN, 0)));
    EXPECT_NE(console.Text().find("non-finite centre or radius"), std::string::npos);
}

TEST_F(CullingGroupTest, SpheresSplitOverJobsMatchOneSerialPass)
{
    const ScopedJobWorkers workers(4);
    // Uneven groups so that ranges cross group ends inside one job.
    const int sizes[] = {700, 1, 0, 2500, 333};
    std::vector<CullingGroup*> groups;
    sphereStore.reserve(8);
    for (int size : sizes)
    {
        std::vector<CullingGroupSphere> spheres(static_cast<size_t>(size));
        // z runs from -5.5 to 4.5 in steps of 1, so none lands on the edge at -0.25. Remainders 6
        // to 10 are visible: i = 2 gives 74 % 11 = 8 and z = 2.5.
        for (int i = 0; i < size; ++i)
            spheres[static_cast<size_t>(i)] = {0, 0, static_cast<float>((i * 37) % 11) - 5.5f, 0.25f};
        groups.push_back(Make(kCamera, spheres));
    }
    Cull(kCamera);
    size_t visible = 0, events = 0;
    for (size_t g = 0; g < groups.size(); ++g)
        for (int i = 0; i < sizes[g]; ++i)
        {
            const bool inside = sphereStore[g][static_cast<size_t>(i)].z >= -0.25f;
            visible += inside ? 1 : 0;
            ASSERT_EQ(groups[g]->states[static_cast<size_t>(i)], inside ? kCullingGroupVisibleBit : 0) << g << " " << i;
        }
    for (const Delivery& d : deliveries)
        events += d.events.size();
    // New groups start from state 0, so the first cull reports each visible sphere once and no
    // other.
    EXPECT_EQ(events, visible);

    // One sphere moved out in the middle of a long group: exactly its event, in the second call.
    sphereStore[3][1234].z = -50.0f;
    // Sphere 1234 was visible before: 1234 * 37 leaves remainder 8, so its z was 2.5.
    Cull(kCamera);
    std::vector<int32_t> changed;
    for (const Delivery& d : deliveries)
        for (const CullingGroupEvent& e : d.events)
            changed.push_back(e.index);
    EXPECT_EQ(changed, (std::vector<int32_t>{1234}));
}
} // namespace
