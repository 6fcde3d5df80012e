/*
 * Drives a TimeManager with a hand-set clock and checks frame time, fixed steps, setters and
 * loaded settings. Frame advances the clock, calls Update once and then calls AdvanceFixedStep
 * until it answers false, which is the order a real frame needs. The first two updates after a
 * reset ignore real time, so many tests spend two empty frames before they measure anything. Load
 * brings in settings through the serialized form and so gets past the checks in the setters.
 */
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// Global because the manager is given a plain function as its clock, which can carry no state;
// SetUp puts it back to 100 for each test of the fixture.
double g_FakeNow = 0.0;
double FakeClock()
{
    return g_FakeNow;
}

// The four stored settings, written as the manager's serialized form.
struct StoredTimeSettings
{
    float fixedStep, maximum, scale, particle;
    static const char* GetTypeString() { return "TimeManager"; }
    // The order and types of these calls shape the stream. The binary reader in Load is given no
    // type tree to match names with, so they have to agree with what the manager reads.
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(fixedStep, "Fixed Timestep");
        t.Transfer(maximum, "Maximum Allowed Timestep");
        t.Transfer(scale, "m_TimeScale");
        t.Transfer(particle, "Maximum Particle Timestep");
    }
};

class TimeManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_FakeNow = 100.0;
        tm = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The clock is installed before the reset, so that the origin is taken from the fake 100.0
        // and times start at 0.
        tm->SetPlatformClock(&FakeClock);
        tm->ResetTime(true);
    }
    void TearDown() override { DestroySingleObject(tm); }

    // One frame of `seconds` real time, then the fixed-step loop; answers the number of steps.
    int Frame(double seconds, int limit = 1000)
    {
        g_FakeNow += seconds;
        tm->Update();
        int steps = 0;
        // The limit turns a loop that would not end into a failed expectation instead of a hanging
        // test.
        while (steps < limit && tm->AdvanceFixedStep())
            ++steps;
        return steps;
    }
    void Load(StoredTimeSettings settings)
    {
        LabelVector<uint8_t> bytes;
        BinaryStreamWriter writer(0, bytes);
        writer.TransferRoot(settings, "TimeManager");
        BinaryStreamReader reader(0);
        MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
        reader.GetCursor().Begin(source, 0, bytes.size());
        tm->TransferBinaryStreamReader(reader);
        // Reading only copies the stored values in; the repair and the after-load call follow in
        // this order, as for a loaded object.
        tm->CheckConsistency();
        tm->OnAfterLoad(0);
    }
    TimeManager* tm = nullptr;
};
} // namespace

TEST_F(TimeManagerTest, FirstFramesAfterAResetSkipThenStepNominallyThenFollowRealTime)
{
    tm->SetTimeScale(0.5f);
    tm->Update();
    EXPECT_EQ(0.0, tm->GetCurTime());
    EXPECT_FLOAT_EQ(0.02f, tm->GetDeltaTime());
    EXPECT_EQ(1, tm->GetFrameCount());

    g_FakeNow += 5.0; // ignored: the second frame is nominal
    tm->Update();
    // The nominal 0.02 is scaled by 0.5, giving 0.01. The next frame adds 0.1 * 0.5 = 0.05, hence
    // 0.06 in all and an inverse delta of 20.
    EXPECT_FLOAT_EQ(0.01f, static_cast<float>(tm->GetCurTime()));
    EXPECT_FLOAT_EQ(0.01f, tm->GetDeltaTime());
    EXPECT_FLOAT_EQ(0.01f, tm->GetSmoothDeltaTime()); // first smoothed value is the delta

    g_FakeNow += 0.1;
    tm->Update();
    EXPECT_NEAR(0.06, tm->GetCurTime(), 1e-7);
    EXPECT_NEAR(0.05f, tm->GetDeltaTime(), 1e-6f);
    EXPECT_NEAR(20.0f, tm->GetInverseDeltaTime(), 1e-3f);
    // Unscaled time does count the 5.0 s that the nominal frame ignored: 5.0 + 0.1.
    EXPECT_NEAR(5.1, tm->GetUnscaledTime(), 1e-9);
}

TEST_F(TimeManagerTest, TheMaximumDeltaDropsTheExcessForGood)
{
    // These two frames use up the skipped and the nominal update, so that the 2.0 s below are
    // measured as real time and meet the maximum.
    Frame(0.0);
    Frame(0.0);
    const double before = tm->GetCurTime();
    Frame(2.0);
    EXPECT_FLOAT_EQ(0.33333334f, tm->GetDeltaTime());
    EXPECT_NEAR(before + 0.33333334, tm->GetCurTime(), 1e-7);
    Frame(0.1); // the 1.67 s lost never come back
    EXPECT_NEAR(before + 0.43333334, tm->GetCurTime(), 1e-6);
    // With scale 1 the frame time is the platform clock minus the origin, exactly.
    const double t = tm->GetCurTime();
    Frame(0.25);
    EXPECT_EQ(t + 0.25, tm->GetCurTime());
}

TEST_F(TimeManagerTest, FixedStepsFitBetweenFixedTimeAndFrameTime)
{
    EXPECT_EQ(1, Frame(0.0)); // the pending first step, without advancing
    EXPECT_EQ(0.0, tm->GetFixedTime());
    EXPECT_EQ(1, Frame(0.0)); // nominal 0.02: fixed time meets frame time
    EXPECT_EQ(tm->GetFrameTime(), tm->GetFixedTime());
    const double fixedBefore = tm->GetFixedTime();

    // 0.05 holds two steps of 0.02 and leaves 0.01. With the 0.015 of the later frame that makes
    // 0.025, enough for one more step.
    g_FakeNow += 0.05;
    tm->Update();
    EXPECT_TRUE(tm->IsFixedStepDue());
    EXPECT_TRUE(tm->AdvanceFixedStep());
    EXPECT_TRUE(tm->IsInFixedStep());
    EXPECT_FLOAT_EQ(0.02f, tm->GetDeltaTime()); // the active clock is the fixed clock
    EXPECT_TRUE(tm->AdvanceFixedStep());
    // The call that finds no step due also leaves the fixed step and makes the frame clock active
    // again, so a caller has to go on until it gets false.
    EXPECT_FALSE(tm->AdvanceFixedStep());
    EXPECT_FALSE(tm->IsInFixedStep());
    EXPECT_NEAR(fixedBefore + 0.04, tm->GetFixedTime(), 1e-7);

    EXPECT_EQ(1, Frame(0.015)); // the remaining 0.01 carried over

    struct Case
    {
        float fixedStep;
        double frame;
        int steps;
    };
    // 0.35 holds three steps of 0.1, 0.3 holds one of 0.25, and an empty frame holds none. The
    // extra 0.0001 keeps rounding away from a step's edge, and the maximum of 1.0 lets 0.35 pass
    // uncut.
    for (const Case& c : {Case{0.1f, 0.35, 3}, Case{0.25f, 0.3, 1}, Case{0.02f, 0.0, 0}})
    {
        tm->SetFixedDeltaTime(c.fixedStep);
        tm->SetMaximumDeltaTime(1.0f);
        tm->ResetTime(true);
        Frame(0.0);
        Frame(0.0);
        EXPECT_EQ(c.steps, Frame(c.frame + 0.0001)) << c.fixedStep << " " << c.frame;
    }
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsTimeAndFixedSteps)
{
    tm->SetTimeScale(0.0f);
    // The pending first step after a reset runs even at scale 0. Later frames have a delta of 0,
    // for which the inverse is given as 1 instead of a division by zero.
    EXPECT_EQ(1, Frame(0.0));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0, Frame(0.1));
        EXPECT_EQ(0.0, tm->GetCurTime());
        EXPECT_EQ(1.0f, tm->GetInverseDeltaTime());
    }
}

TEST_F(TimeManagerTest, TimeSinceLevelLoadRestartsAtTheLevelLoad)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.3);
    tm->OnLevelLoaded();
    EXPECT_EQ(0.0, tm->GetTimeSinceLevelLoad());
    // A level load restarts the skip and nominal sequence: this frame adds nothing and the next
    // adds 0.02, although 0.1 s of real time passes in each.
    Frame(0.1);
    EXPECT_EQ(0.0, tm->GetTimeSinceLevelLoad());
    Frame(0.1);
    EXPECT_NEAR(0.02, tm->GetTimeSinceLevelLoad(), 1e-7);
}

TEST_F(TimeManagerTest, SettersValidateTheirValues)
{
    tm->SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(0.0001f, tm->GetFixedDeltaTime());
    tm->SetFixedDeltaTime(20.0f);
    EXPECT_FLOAT_EQ(10.0f, tm->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(10.0f, tm->GetMaximumDeltaTime()); // raised to the fixed step
    tm->SetFixedDeltaTime(0.02f);
    tm->SetMaximumDeltaTime(0.001f);
    EXPECT_FLOAT_EQ(0.02f, tm->GetMaximumDeltaTime());

    tm->SetTimeScale(100.0f);
    EXPECT_EQ(100.0f, tm->GetTimeScale());
    // Unlike the step lengths above, which are clamped, a bad scale is refused and the old one
    // kept. NaN compares false with both limits, so a test for "too small or too large" alone
    // would let it in.
    for (float bad : {100.5f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        ConsoleCapture log;
        tm->SetTimeScale(bad);
        EXPECT_EQ(1, log.Count("Time.timeScale is out of range. Needs to be between 0 and 100."));
        EXPECT_EQ(100.0f, tm->GetTimeScale());
    }
    // Non-finite steps and maxima keep the old value.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        ConsoleCapture log;
        tm->SetFixedDeltaTime(bad);
        tm->SetMaximumDeltaTime(bad);
        EXPECT_FLOAT_EQ(0.02f, tm->GetFixedDeltaTime());
        EXPECT_FLOAT_EQ(0.02f, tm->GetMaximumDeltaTime());
        EXPECT_EQ(2, log.Count("must be a finite number"));
    }
}

TEST_F(TimeManagerTest, LoadedSettingsAreMadeSaneAndNeverHangTheFixedStepLoop)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        StoredTimeSettings stored;
        float fixedStep, maximum, scale, particle;
    };
    // Values that are not finite become the defaults. Others are clamped, and both maxima are then
    // raised to the fixed step: in the fourth row 50 becomes 10, which lifts the maximum and the
    // particle maximum from 1 to 10.
    const Case cases[] = {
        {{nan, nan, nan, nan}, 0.02f, 0.33333334f, 1.0f, 0.03f},
        {{inf, inf, inf, -inf}, 0.02f, 0.33333334f, 1.0f, 0.03f},
        {{0.0f, 0.0f, -5.0f, 0.0f}, 0.0001f, 0.0001f, 0.0f, 0.0001f},
        {{50.0f, 1.0f, 1e9f, 1.0f}, 10.0f, 10.0f, 100.0f, 10.0f},
        {{0.05f, 0.5f, 2.0f, 0.01f}, 0.05f, 0.5f, 2.0f, 0.05f},
    };
    for (const Case& c : cases)
    {
        Load(c.stored);
        EXPECT_FLOAT_EQ(c.fixedStep, tm->GetFixedDeltaTime());
        EXPECT_FLOAT_EQ(c.maximum, tm->GetMaximumDeltaTime());
        EXPECT_FLOAT_EQ(c.scale, tm->GetTimeScale());
        EXPECT_FLOAT_EQ(c.particle, tm->GetMaximumParticleDeltaTime());
        tm->ResetTime(true);
        Frame(0.0);
        Frame(0.0);
        EXPECT_LT(Frame(0.2, 100000), 100000);
        EXPECT_TRUE(std::isfinite(tm->GetCurTime()));
    }
}

TEST_F(TimeManagerTest, AClockThatIsNotFiniteStopsTime)
{
    Frame(0.0);
    Frame(0.0);
    const double t = tm->GetCurTime();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        g_FakeNow = bad;
        tm->Update();
        int steps = 0;
        while (steps < 1000 && tm->AdvanceFixedStep())
            ++steps;
        EXPECT_LT(steps, 1000);
        EXPECT_TRUE(std::isfinite(tm->GetCurTime()));
        // The bound covers both bad clocks together: time may grow by at most about one maximum
        // delta of 0.33333334 from t.
        EXPECT_LE(tm->GetCurTime(), t + 0.34);
    }
}

TEST(TimeManagerClock, RealClockIsMonotonic)
{
    TimeManager* tm =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    tm->ResetTime(true);
    double last = tm->GetRealtimeSinceStartup();
    EXPECT_GE(last, 0.0);
    for (int i = 0; i < 1000; ++i)
    {
        // Two readings may fall on the same clock tick, so equal values are allowed and only a
        // step back fails.
        const double now = tm->GetRealtimeSinceStartup();
        EXPECT_GE(now, last);
        last = now;
    }
    DestroySingleObject(tm);
}
