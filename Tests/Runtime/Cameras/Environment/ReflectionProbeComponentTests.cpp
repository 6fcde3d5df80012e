// The probe component's membership of the probe manager: it joins while enabled in an active
// object and takes the object's name and place, follows its transform at each rebuild, and leaves
// on disable, deactivation and destruction with its queued refreshes, so that nothing the manager
// keeps points at a probe that is gone.
#include "Runtime/Cameras/Environment/ReflectionProbeComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

#include <algorithm>

namespace
{
class ReflectionProbeComponentTest : public CameraTest
{
  protected:
    // An active object named `name` at `position` with a realtime probe added while inactive.
    ReflectionProbeComponent* MakeProbe(const char* name, const Vector3f& position)
    {
        GameObject* go = MakeGameObject(name, false);
        go->QueryTransform()->SetPosition(position);
        auto* probe = AddComponent<ReflectionProbeComponent>(go);
        probe->GetSettingsForEdit().mode = 1;
        go->Activate();
        return probe;
    }

    static bool Listed(const ReflectionProbeComponent& probe)
    {
        const dynamic_array<ReflectionProbe*>& probes = GetReflectionProbeManagerPtr()->GetProbes();
        return std::find(probes.begin(), probes.end(), &probe.GetRecord()) != probes.end();
    }
};
} // namespace

TEST_F(ReflectionProbeComponentTest, AnEnabledProbeJoinsWithItsObjectsNameAndPlaceAndFollowsItsTransform)
{
    ReflectionProbeManager* manager = GetReflectionProbeManagerPtr();
    ASSERT_NE(manager, nullptr);
    ReflectionProbeComponent* probe = MakeProbe("Hall Probe", Vector3f(1, 2, 3));
    ASSERT_TRUE(Listed(*probe));
    EXPECT_EQ(probe->GetRecord().name, "Hall Probe");
    EXPECT_EQ(probe->GetRecord().instanceID, probe->GetInstanceID());
    manager->Rebuild();
    ASSERT_EQ(manager->GetSnapshot().count, 1);
    EXPECT_EQ(manager->GetSnapshot().bounds[0].m_Center, Vector3f(1, 2, 3));
    // Moved after joining: the next rebuild reads the transform again.
    probe->GetGameObject().QueryTransform()->SetPosition(Vector3f(-4, 0, 5));
    manager->Rebuild();
    EXPECT_EQ(manager->GetSnapshot().bounds[0].m_Center, Vector3f(-4, 0, 5));
    EXPECT_EQ(manager->GetSnapshot().data[0].probeInstanceID, probe->GetInstanceID());
    DestroyGameObjectTree(&probe->GetGameObject());
}

TEST_F(ReflectionProbeComponentTest, DisablingDeactivatingOrDestroyingAProbeTakesItAndItsRefreshesOut)
{
    ReflectionProbeManager* manager = GetReflectionProbeManagerPtr();
    ASSERT_NE(manager, nullptr);
    ReflectionProbeComponent* probe = MakeProbe("Hall Probe", Vector3f(0, 0, 0));
    GameObject& go = probe->GetGameObject();
    // Each way out drops the queued faces, convolution and finish; the way back lists it again.
    const struct
    {
        const char* what;
        void (*leave)(ReflectionProbeComponent&);
        void (*back)(ReflectionProbeComponent&);
    } ways[] = {
        {"disabled", [](ReflectionProbeComponent& p) { p.SetEnabled(false); },
         [](ReflectionProbeComponent& p) { p.SetEnabled(true); }},
        {"deactivated", [](ReflectionProbeComponent& p) { p.GetGameObject().SetActive(false); },
         [](ReflectionProbeComponent& p) { p.GetGameObject().SetActive(true); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.what);
        manager->ScheduleProbeRefresh(probe->GetSettingsForEdit(), 0, 0, true);
        EXPECT_EQ(manager->GetSlicedRequestCount(), 3u);
        way.leave(*probe);
        EXPECT_FALSE(Listed(*probe));
        EXPECT_EQ(manager->GetSlicedRequestCount(), 0u);
        way.back(*probe);
        EXPECT_TRUE(Listed(*probe));
    }
    // Back after leaving mid-refresh: an unforced refresh (the every-frame kind) is queued again.
    manager->ScheduleProbeRefresh(probe->GetSettingsForEdit(), 2, 0, false);
    EXPECT_EQ(manager->GetImmediateRequestCount(), 1u);
    DestroyGameObjectTree(&go);
    EXPECT_TRUE(manager->GetProbes().empty());
    EXPECT_EQ(manager->GetImmediateRequestCount(), 0u);
    manager->Rebuild();
    EXPECT_EQ(manager->GetSnapshot().count, 0);
}
