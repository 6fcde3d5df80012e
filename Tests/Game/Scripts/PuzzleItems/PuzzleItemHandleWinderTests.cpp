// The geared winding handle and its gauge, stepped as the engine steps them: drum steps and gauge
// clicks, the ratchet of an armed gauge, the stages an engaged handle advances on hard arrivals at
// its lower stop (visuals, sounds, particles, checkpoint save, final animation, the solve and the
// moved stop, again after a restore), the needle, and scene or save data it cannot run on.
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemHandleWinder.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace GameTest
{
namespace HandleWinderTests
{
using Game::PuzzleItemHandleWinder;
using Game::PuzzleItemHandleWinderGauge;
using TarvoEngine::Vector3;

// Initialised at namespace scope so that the particle classes are on the suite's list before a
// fixture creates objects; the stage particles in AddStages depend on it.
const bool s_WinderParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);
const bool s_WinderParticleRendererClass = AddSuiteClassList(&RegisterParticleSystemRendererClass);

// The counters are reached through functions because the replacements below are plain function
// pointers and cannot capture a test's locals.
int& WinderAnimationPlays()
{
    static int plays = 0;
    return plays;
}
int& WinderParticlePlays()
{
    static int plays = 0;
    return plays;
}
// Stands in for the engine's animation call with the same signature, so a play is counted without
// a clip being needed.
bool CountWinderAnimationPlay(qv::Ref<TarvoEngine::Animation>, TarvoEngine::PlayMode)
{
    ++WinderAnimationPlays();
    return true;
}
bool CountWinderParticlePlay(qv::Ref<TarvoEngine::ParticleSystem>)
{
    ++WinderParticlePlays();
    return false;
}

class HandleWinderTest : public RotateFixture
{
  protected:
    // The counters are shared by the whole process, so they go back to zero before each test.
    void SetUp() override
    {
        RotateFixture::SetUp();
        WinderAnimationPlays() = 0;
        WinderParticlePlays() = 0;
    }
    // Cleared here and not at the end of the test that sets them, so that a failed ASSERT, which
    // returns early, leaves no instance pointing at an object of a finished test.
    void TearDown() override
    {
        Game::GameProgress::S().s_Instance = nullptr;
        Game::SaveManager::S().s_Instance = nullptr;
        RotateFixture::TearDown();
    }
    // Holds its own references to the parts, so the gauge can still be driven after a test has set
    // the handle's gauge field to null.
    struct Rig
    {
        qv::Ref<PuzzleItemHandleWinder> handle;
        qv::Ref<PuzzleItemHandleWinderGauge> gauge;
        qv::Ref<TarvoEngine::Transform> drum;
    };
    // A handle with 16 steps at a ratio of 0.1 over ten turns, its weight on the drum's axis (no
    // pull), and its gauge; `configure` runs before either starts.
    Rig MakeRig(const char* name, const std::function<void(Rig&)>& configure = nullptr)
    {
        Rig r;
        const std::string base(name);
        r.handle = Item<PuzzleItemHandleWinder>(name);
        r.handle->upperAngle = 3600.0f;
        // High enough for the speeds used here: 2500 degrees a second is 50 degrees in a step of
        // 0.02 s.
        r.handle->maxSpeed = 5000.0f;
        r.drum = Make((base + " drum").c_str())->get_transform();
        r.handle->drum = r.drum;
        r.handle->weight = Make((base + " weight").c_str())->get_transform();
        // Placed five units from the handle so that a touch near x = 5.3 lands on the gauge alone.
        r.gauge = Item<PuzzleItemHandleWinderGauge>((base + " gauge").c_str(), Vector3{5, 0, 0});
        r.handle->gauge = r.gauge;
        // Runs after the defaults are wired and before Begin, so a test can add stages, change
        // limits or remove a part and have the start-up checks see it.
        if (configure)
            configure(r);
        Begin(r.gauge);
        Begin(r.handle);
        return r;
    }
    // Three stage visuals, sounds, the final animation and the stage particles.
    void AddStages(Rig& r, const char* name)
    {
        const std::string base(name);
        for (int i = 0; i < 3; ++i)
        {
            qv::Ref<Game::VisibilityController> v =
                Add<Game::VisibilityController>(Make((base + " stage " + std::to_string(i)).c_str()));
            v->Start();
            r.handle->stageVisuals->Add(v);
            r.handle->stageSounds->Add(Clip(("stage" + std::to_string(i) + ".wav").c_str(), 1.0f));
        }
        r.handle->finalAnimation = Add<TarvoEngine::Animation>(Make((base + " finale").c_str()));
        r.handle->stageParticles = Add<TarvoEngine::ParticleSystem>(Make((base + " sparks").c_str()));
    }
    // One digit per stage visual in list order, 1 for visible: "010" means that only stage 1 is
    // shown.
    static std::string Shown(const Rig& r)
    {
        std::string s;
        for (int32_t i = 0; i < r.handle->stageVisuals->get_Count(); ++i)
            s += r.handle->stageVisuals->get_Item(i)->IsVisible() ? '1' : '0';
        return s;
    }
    // The handle thrown down to land on its lower stop within a step, arriving at 1000 degrees a
    // second or more: the next step's impact, then it rebounds.
    static void Slam(const Rig& r)
    {
        r.handle->set_Velocity(-(r.handle->GetTotalAngle() - r.handle->lowerAngle) / kStep - 1000.0f);
        Step(r.handle, 2);
    }
    // Reads the turn about z from where the drum's local x axis points. The result lies between
    // -180 and 180 degrees, so a drum turned by 200 would read -160; the test stays at 50.
    static float DrumTurn(const Rig& r)
    {
        const Vector3 right = r.drum->get_localRotation() * Vector3{1, 0, 0};
        return std::atan2(right.y, right.x) * 57.29578f;
    }
};

// The speed is set once and has to carry on unchanged through all the steps, since the expected
// angles are plain multiples of 50 degrees.
TEST_F(HandleWinderTest, EachDrumStepReachedUpwardsClicksOnceOnTheGaugeButNotWhileTheGaugeIsTouched)
{
    Rig r = MakeRig("Winder");
    qv::Ref<TarvoEngine::AudioClip> click = Clip("click.wav", 0.1f);
    r.gauge->clickSounds->Add(click);
    // 360 degrees over 16 steps.
    EXPECT_FLOAT_EQ(r.handle->get_StepAngle(), 22.5f);
    r.handle->set_Velocity(2500.0f); // 50 degrees a step
    // 200 degrees of handle turn the drum by 20, just short of 22.5. The fifth step makes it 250
    // and 25, which is past the first drum step.
    Step(r.handle, 4);
    EXPECT_EQ(r.handle->get_CurrentStep(), 0);
    EXPECT_EQ(PooledWith(click), 0);
    Step(r.handle);
    EXPECT_EQ(r.handle->get_CurrentStep(), 1) << "225 degrees of handle is one step";
    EXPECT_EQ(PooledWith(click), 1);
    Step(r.handle, 5);
    EXPECT_EQ(r.handle->get_CurrentStep(), 2);
    EXPECT_EQ(PooledWith(click), 2) << "one click a step";
    EXPECT_NEAR(DrumTurn(r), 50.0f, 1e-3f);
    // The handle is at 500 degrees and the drum at 50. Two steps take up 45, which leaves 5 of the
    // next 22.5.
    EXPECT_NEAR(r.gauge->get_StepProgress(), 5.0f / 22.5f, 1e-4f);

    Grab(r.gauge, Vector3{5.3f, 0, 0});
    // On to 750 degrees, a drum angle of 75 and so step 3: the touch silences the click but the
    // count goes on.
    Step(r.handle, 5);
    EXPECT_EQ(r.handle->get_CurrentStep(), 3);
    EXPECT_EQ(PooledWith(click), 2) << "a touched gauge does not click";
}

// Both rigs make the same moves; the only difference is whether the gauge has been stepped before
// the handle turns back.
TEST_F(HandleWinderTest, AnArmedGaugeStopsTheHandleATenthOfADegreePastTheStepItHasReached)
{
    for (bool armed : {true, false})
    {
        Rig r = MakeRig(armed ? "Armed" : "Disarmed");
        r.handle->set_Velocity(2500.0f);
        Step(r.handle, 5); // 250: step 1
        ASSERT_EQ(r.handle->get_CurrentStep(), 1);
        if (!armed)
            Step(r.gauge); // the needle stands above its arming angle
        ASSERT_EQ(r.gauge->IsArmed(), armed);
        r.handle->set_Velocity(-360.0f);
        // Ten steps at 7.2 degrees would go from 250 down to 178. Step 1 begins at 225 degrees of
        // handle, so the armed gauge holds it at 225.1, where the drum still counts as on step 1;
        // at 178 the drum stands at 17.8 and is back on step 0.
        Step(r.handle, 10);
        if (armed)
        {
            EXPECT_NEAR(r.handle->GetTotalAngle(), 225.1f, 1e-3f);
            EXPECT_EQ(r.handle->get_CurrentStep(), 1);
        }
        else
        {
            EXPECT_NEAR(r.handle->GetTotalAngle(), 250.0f - 72.0f, 1e-3f);
            EXPECT_EQ(r.handle->get_CurrentStep(), 0);
        }
    }
}

TEST_F(HandleWinderTest, AnEngagedHandleAdvancesAStageOnEachHardArrivalAndTheLastSolvesItForGood)
{
    // Both replacements last until the end of the test, so the plays of the first rig and of the
    // restored one go into the same counters.
    ScopedInternalCall<decltype(TarvoEngine::icall::Animation_PlayDefaultAnimation)> animation{
        TarvoEngine::icall::Animation_PlayDefaultAnimation, &CountWinderAnimationPlay};
    ScopedInternalCall<decltype(TarvoEngine::icall::ParticleSystem_Internal_Play)> particles{
        TarvoEngine::icall::ParticleSystem_Internal_Play, &CountWinderParticlePlay};
    qv::Ref<Game::SaveManager> saver = Add<Game::SaveManager>(Make("Saver"));
    // The save manager has to be in place before the slams, because an advance asks it for the
    // checkpoint save checked below.
    Game::SaveManager::S().s_Instance = saver;
    Game::GameProgress::S().s_Instance = Add<Game::GameProgress>(Make("Progress"));
    Rig r = MakeRig("Winder", [this](Rig& rig) { AddStages(rig, "Winder"); });
    int solves = 0;
    r.handle->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
        [&solves](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solves; }));
    // The visuals as they stand after start-up, kept for comparison so that the check does not
    // assume which are shown before the first advance.
    const std::string before = Shown(r);

    Slam(r);
    EXPECT_EQ(r.handle->get_Stage(), 0) << "not engaged: nothing advances";
    EXPECT_EQ(Shown(r), before);
    EXPECT_FALSE(saver->IsSaveRequested());
    EXPECT_EQ(WinderParticlePlays(), 0);

    // Engaging is the only change between the slam that did nothing and the one that now advances.
    r.handle->Engage();
    Slam(r);
    EXPECT_EQ(r.handle->get_Stage(), 1);
    EXPECT_EQ(Shown(r), "010");
    // The sound belongs to the stage that was entered, not to the one that was left.
    EXPECT_EQ(PooledWith(r.handle->stageSounds->get_Item(1)), 1);
    EXPECT_EQ(WinderParticlePlays(), 1);
    EXPECT_TRUE(saver->IsSaveRequested()) << "a checkpoint save";
    EXPECT_EQ(WinderAnimationPlays(), 0);
    EXPECT_FALSE(r.handle->get_IsSolved());

    Slam(r);
    // Index 2 is the last of the three stages, so this one arrival also plays the final animation,
    // solves the item and lowers the stop.
    EXPECT_EQ(r.handle->get_Stage(), 2);
    EXPECT_EQ(Shown(r), "001");
    EXPECT_EQ(WinderAnimationPlays(), 1);
    EXPECT_TRUE(r.handle->get_IsSolved());
    EXPECT_EQ(r.handle->lowerAngle, -140.0f);

    // Down past its old stop to the new one, and resting away from the upper stop: still solved once.
    r.handle->set_Velocity(-1000.0f);
    // Ten steps at 1000 degrees a second cover up to 200 degrees, enough to pass the old stop and
    // meet the one at -140. The check at -130 leaves room for a rebound.
    Step(r.handle, 10);
    EXPECT_LT(r.handle->GetTotalAngle(), -130.0f);
    EXPECT_EQ(r.handle->get_Stage(), 2);
    EXPECT_EQ(WinderAnimationPlays(), 1);
    // Two, one for each advance: the arrival at the new stop adds none.
    EXPECT_EQ(WinderParticlePlays(), 2);
    EXPECT_TRUE(r.handle->get_IsSolved());
    EXPECT_EQ(solves, 1);

    qv::Ref<Game::SavedState> record = r.handle->CreateState();
    r.handle->SaveState(record);
    // This handle was never engaged or slammed, so what is checked after LoadState comes from the
    // record. Its stage list has the same length, so stage 2 is in range.
    Rig fresh = MakeRig("Fresh", [this](Rig& rig) { AddStages(rig, "Fresh"); });
    fresh.handle->LoadState(record, 1);
    EXPECT_TRUE(fresh.handle->get_IsSolved());
    EXPECT_TRUE(fresh.handle->get_Engaged());
    EXPECT_EQ(fresh.handle->get_Stage(), 2);
    EXPECT_EQ(Shown(fresh), "001");
    EXPECT_EQ(fresh.handle->lowerAngle, -140.0f) << "the moved stop comes back";
    // Still the single play from the first rig: restoring a finished handle does not play the
    // final animation again.
    EXPECT_EQ(WinderAnimationPlays(), 1);
}

TEST_F(HandleWinderTest, ASofterArrivalKnocksAtMostOncePerIntervalAndAdvancesNothing)
{
    Rig r = MakeRig("Knocker",
                    [this](Rig& rig)
                    {
                        AddStages(rig, "Knocker");
                        // Out of reach for any slam here, so every arrival counts as a soft one.
                        rig.handle->advanceImpact = 1e7f;
                        rig.handle->knockSound = Clip("knock.wav", 0.2f);
                        rig.handle->knockInterval = 0.5f;
                    });
    r.handle->Engage();
    // 30 steps are 0.6 s, longer than the 0.5 s interval, so the first knock is not held back by
    // the time since the start.
    Step(r.handle, 30);
    Slam(r);
    // A slam takes two steps, so this arrival follows the first by only about 0.04 s.
    Slam(r);
    EXPECT_EQ(PooledWith(r.handle->knockSound), 1) << "the second came within the interval";
    Step(r.handle, 30);
    Slam(r);
    EXPECT_EQ(PooledWith(r.handle->knockSound), 2);
    EXPECT_EQ(r.handle->get_Stage(), 0);
}

TEST_F(HandleWinderTest, TheNeedleNeverReadsBelowTheStepProgressAndDisarmsWithItsSoundOnRising)
{
    const struct
    {
        // Over these cases the needle follows the progress in a straight line from 16 at 0 to
        // 8.626785 at 1. Half way is 16 - 0.5 * 7.373215 = 12.3133925, whether the gauge stands at
        // 45 or 90 degrees.
        float gaugeAngle, progress, needle;
    } cases[] = {
        {0, 0, 16}, {90, 0, 16}, {90, 0.5f, 12.3133925f}, {90, 1, 8.626785f}, {45, 1, 8.626785f}, {45, 0, 16},
    };
    for (const auto& c : cases)
    {
        qv::Ref<PuzzleItemHandleWinderGauge> gauge = Item<PuzzleItemHandleWinderGauge>("Gauge");
        qv::Ref<TarvoEngine::Transform> needle = Make("Needle")->get_transform();
        gauge->needle = needle;
        gauge->disarmSound = Clip("disarm.wav", 0.2f);
        // Lifts the limit so that the gauge can reach its angle in a single step; 90 degrees in
        // 0.02 s needs 4500 degrees a second.
        gauge->maxSpeed = 1e5f;
        Begin(gauge);
        // Set before the step, because the step is what places the needle and decides whether the
        // gauge disarms.
        gauge->SetStepProgress(c.progress);
        gauge->set_Velocity(c.gaugeAngle / kStep);
        Step(gauge);
        const std::string what = std::to_string(c.gaugeAngle) + " " + std::to_string(c.progress);
        EXPECT_NEAR(gauge->get_NeedleAngle(), c.needle, 1e-3f) << what;
        EXPECT_NEAR(needle->get_eulerAngles().z, c.needle, 1e-3f) << what;
        // The small margin lets a needle that rests on the arming angle count as armed despite
        // rounding.
        const bool above = c.needle > gauge->needleArmAngle + 1e-4f;
        EXPECT_EQ(gauge->IsArmed(), !above) << what;
        EXPECT_EQ(PooledWith(gauge->disarmSound), above ? 1 : 0) << what;
        // Asked again without moving anything: with the needle above the angle the gauge must stay
        // disarmed.
        gauge->CheckArm();
        EXPECT_EQ(gauge->IsArmed(), !above) << what << ": CheckArm arms only at or below the arming angle";
    }
}

TEST_F(HandleWinderTest, DataTheHandleCannotRunOnIsWarnedAboutOnceAndSwitchesItOff)
{
    // Each case spoils one thing before the start. `text` is the part of the warning that has to
    // name the cause.
    const struct
    {
        const char* name;
        std::function<void(Rig&)> spoil;
        const char* text;
    } cases[] = {
        {"NoDrum", [](Rig& r) { r.handle->drum = nullptr; }, "no drum"},
        {"NoWeight", [](Rig& r) { r.handle->weight = nullptr; }, "no weight"},
        {"NoGauge", [](Rig& r) { r.handle->gauge = nullptr; }, "no gauge"},
        {"NoSteps", [](Rig& r) { r.handle->stepCount = 0; }, "stepCount"},
        {"NoRatio", [](Rig& r) { r.handle->gearRatio = 0.0f; }, "gearRatio"},
        {"FlatGauge", [](Rig& r) { r.gauge->upperAngle = r.gauge->lowerAngle; }, "equal"},
    };
    for (const auto& c : cases)
    {
        const size_t before = Warnings().size();
        Rig r = MakeRig(c.name, c.spoil);
        const std::vector<std::string> warnings = Warnings();
        // Exactly one warning for handle and gauge together, so a bad gauge is not reported by
        // both.
        ASSERT_EQ(warnings.size(), before + 1) << c.name;
        // The name is also the start of the gauge's name, so this holds whichever of the two gives
        // the warning.
        EXPECT_NE(warnings.back().find(c.name), std::string::npos) << c.name;
        EXPECT_NE(warnings.back().find(c.text), std::string::npos) << c.name;
        // Everything that could set the pair going again is tried, and the steps would need the
        // missing part if the handle were still running.
        r.handle->WakeUp();
        r.gauge->WakeUp();
        r.handle->set_Velocity(-500.0f);
        r.handle->Engage();
        Step(r.handle, 20);
        Step(r.gauge, 20);
        EXPECT_EQ(Warnings().size(), before + 1) << c.name << ": once";
    }
}

TEST_F(HandleWinderTest, ARestoredStageOutsideTheListIsClampedIntoItWithOneWarning)
{
    // With three stages 7 becomes 2 and -1 becomes 0. An empty list has no valid index, so 5
    // becomes 0, and 1 is kept without a warning.
    const struct
    {
        int32_t saved, stages, restored;
        bool warned;
    } cases[] = {{7, 3, 2, true}, {-1, 3, 0, true}, {5, 0, 0, true}, {1, 3, 1, false}};
    for (const auto& c : cases)
    {
        Rig r = MakeRig("Restored",
                        [&](Rig& rig)
                        {
                            if (c.stages > 0)
                                AddStages(rig, "Restored");
                        });
        qv::Ref<Game::PuzzleItemHandleWinderState> record =
            qv::As<Game::PuzzleItemHandleWinderState>(r.handle->CreateState());
        r.handle->SaveState(record);
        // Written after SaveState, which would otherwise replace it with the handle's own stage.
        record->stage = c.saved;
        // Counted after the rig is built, so that only warnings from LoadState are compared.
        const size_t before = Warnings().size();
        r.handle->LoadState(record, 1);
        EXPECT_EQ(r.handle->get_Stage(), c.restored) << c.saved;
        EXPECT_EQ(Warnings().size(), before + (c.warned ? 1 : 0)) << c.saved;
    }
}
} // namespace HandleWinderTests
} // namespace GameTest
