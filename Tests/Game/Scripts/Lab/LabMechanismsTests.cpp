// The Lab's machinery at 1/60 s frames: rotor ramps, the sequence's multiplier ramp and discharge,
// rotor and sequence records that fail their checks, the cog train's speed profile and its chain
// stopped at a cog without teeth, the light surge's frame pattern and settle, and the curve flash
// on its sibling effect (value, one sound a flash, delay changes, a curve without keys).
#include "Game/Core/GameNames.h"
#include "Game/Scripts/Lab/LabLightSurge.h"
#include "Game/Scripts/Lab/LabMachinery.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <cmath>
#include <limits>
#include <optional>

namespace GameTest::LabMechanismsSuite
{
using TarvoEngine::Vector3;

// Held outside the fixture because the function that stands in for the engine's frame counter is a
// plain one, with no object to read from. SetUp puts it back to 0 for each test.
int32_t s_LabFrame = 0;
int32_t LabFrameCount()
{
    return s_LabFrame;
}

// Shared ground for the machinery tests: besides a set frame time it replaces the engine's frame
// counter, so that time and frame number both move only when Step runs.
class LabMechanismsTest : public MaterialFixture
{
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    void SetUp() override
    {
        MaterialFixture::SetUp();
        s_DeltaTime = kFrame;
        s_LabFrame = 0;
        // The replacement lives in an optional so that its start and end can be placed exactly: it
        // begins after the base set-up and TearDown ends it before the base tear-down.
        frames.emplace(TarvoEngine::icall::Time_get_frameCount, &LabFrameCount);
    }
    void TearDown() override
    {
        frames.reset();
        MaterialFixture::TearDown();
    }
    // One frame: the clock moves on, then each enabled component updates.
    template <class... C> static void Step(int n, const qv::Ref<C>&... c)
    {
        for (int i = 0; i < n; ++i)
        {
            // The count goes up before the updates, so components stepped together see the same
            // new frame number. They update in the order they are passed, and one that has
            // switched itself off is passed over.
            ++s_LabFrame;
            (
                [&]
                {
                    if (c->get_enabled())
                        c->Update();
                }(),
                ...);
        }
    }
    size_t LinesWith(const std::string& text, const char* type) const
    {
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [&](const std::string& l)
                                    { return l.rfind(type, 0) == 0 && l.find(text) != std::string::npos; }));
    }
    qv::Ref<Game::LabRotor> NewRotor(const char* name)
    {
        qv::Ref<Game::LabRotor> rotor = Add<Game::LabRotor>(Make(name));
        rotor->Start();
        return rotor;
    }
    // A sequence of `n` started rotors and a discharge object with a renderer.
    qv::Ref<Game::LabRotorSequence> NewSequence(int n)
    {
        // The order matters: the rotors are started and added, and the discharge has its renderer,
        // before the sequence's own Start, which is expected to hide that renderer.
        qv::Ref<Game::LabRotorSequence> sequence = Add<Game::LabRotorSequence>(Make("Rotor Bank"));
        for (int i = 0; i < n; ++i)
            sequence->parts->Add(NewRotor(("Bank Rotor " + std::to_string(i)).c_str()));
        sequence->discharge = Make("Discharge");
        RendererOn(sequence->discharge, 1);
        sequence->Start();
        return sequence;
    }
    // A straight line through two keys.
    static qv::Ref<TarvoEngine::AnimationCurve> Line(float t0, float v0, float t1, float v1)
    {
        // Both keys carry the slope of the line as their tangents, which keeps the curve straight
        // between them: from 0 to 1 over 0.5 s the slope is 2. The two times must differ, or this
        // divides by zero.
        const float slope = (v1 - v0) / (t1 - t0);
        auto keys = qv::Array<TarvoEngine::Keyframe>::New(2);
        keys->Data()[0] = TarvoEngine::Keyframe{t0, v0, slope, slope};
        keys->Data()[1] = TarvoEngine::Keyframe{t1, v1, slope, slope};
        return qv::New<TarvoEngine::AnimationCurve>(keys);
    }
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_frameCount)>> frames;
};

// Speed and turning are checked apart: the multiplier scales how far the rotor turns but not how
// fast its speed climbs.
TEST_F(LabMechanismsTest, ARotorRampsAtItsAccelerationToItsTopSpeedAndTurnsByMultiplierTimesSpeed)
{
    struct Case
    {
        float seconds, multiplier, speed;
    };
    // The speed climbs by 100 a second: 1 s gives 100 and 5 s give 500, while 20 s would give 2000
    // and stop at 1080. The last row has multiplier 0, so the speed still reaches 100 but the
    // rotor stays where it was.
    for (const Case& c :
         {Case{1.0f, 1.0f, 100.0f}, Case{5.0f, 1.0f, 500.0f}, Case{20.0f, 1.0f, 1080.0f}, Case{1.0f, 0.0f, 100.0f}})
    {
        qv::Ref<Game::LabRotor> rotor = NewRotor("Ramp Rotor");
        EXPECT_FALSE(rotor->IsSpinning()) << "idle until something starts it";
        rotor->set_Multiplier(c.multiplier);
        rotor->Resume();
        const int n = static_cast<int>(std::lround(c.seconds * 60.0f));
        float turned = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            Step(1, rotor);
            // The sum takes the speed after the step, so the rotor must raise its speed before it
            // turns. Turning first would leave it 100 / 60, about 1.7 degrees, behind after one
            // second, more than the 0.5 allowed.
            turned += c.multiplier * rotor->get_Speed() * kFrame;
        }
        EXPECT_NEAR(rotor->get_Speed(), c.speed, 0.05f) << c.seconds << " s";
        EXPECT_EQ(rotor->IsAtTopSpeed(), c.speed == 1080.0f);
        // The turn about local x, compared round the circle.
        float angle = 0.0f;
        Vector3 axis;
        rotor->get_transform()->get_localRotation().ToAngleAxis(angle, axis);
        // The angle comes with an axis that may point either way along x, so the axis gives the
        // sign. The remainder then drops whole turns, since the running sum goes far beyond 360.
        const float signedAngle = axis.x >= 0.0f ? angle : -angle;
        EXPECT_LT(std::fabs(std::remainder(signedAngle - turned, 360.0f)), 0.5f) << c.seconds << " s";
    }
    // A multiplier that is not a number, or below 0, is kept out.
    qv::Ref<Game::LabRotor> rotor = NewRotor("Guarded Rotor");
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -1.0f, std::numeric_limits<float>::infinity()})
        rotor->set_Multiplier(bad);
    EXPECT_EQ(rotor->multiplier, 1.0f);
}

// The sequence is taken through its steps, its ramp and its discharge, and its saved record is
// then loaded into a fresh one.
TEST_F(LabMechanismsTest, AfterTheLastStepTheMultiplierRampsOneToFiveIn1p6SecondsAndTheDischargeTurnsOnceAllAreAtTop)
{
    FailedAsserts asserts;
    qv::Ref<Game::LabRotorSequence> sequence = NewSequence(3);
    qv::Ref<TarvoEngine::Renderer> shown = sequence->discharge->GetComponent<TarvoEngine::Renderer>();
    EXPECT_FALSE(shown->get_enabled()) << "hidden at start";
    int completed = 0;
    sequence->add_Completed(qv::MakeDelegateFromLambda<Game::LabRotorSequence::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++completed; }));
    sequence->Advance();
    sequence->Advance();
    // Two of the three rotors have been started, so half a second passes with the multiplier still
    // at 1.
    Step(30, sequence);
    EXPECT_EQ(sequence->get_Multiplier(), 1.0f) << "no ramp before the last rotor runs";
    sequence->Advance();
    EXPECT_EQ(completed, 1);
    // One step too many: it adds one failed assert and leaves the count at 3, and the last line on
    // completed shows that the event was not raised again.
    sequence->Advance();
    EXPECT_EQ(asserts.size(), 1u) << "a fourth step only asserts";
    EXPECT_EQ(sequence->get_Count(), 3);
    struct Sample
    {
        int frames;
        float multiplier;
    };
    int done = 0;
    // The frame numbers are totals since the last rotor started, so each pass steps only the
    // difference. The rise is 4 in 1.6 s, or 2.5 a second: 48 frames are 0.8 s and give 1 + 2 = 3,
    // 96 give 5, and at 200 it is still 5.
    for (const Sample& s : {Sample{48, 3.0f}, Sample{96, 5.0f}, Sample{200, 5.0f}})
    {
        Step(s.frames - done, sequence);
        done = s.frames;
        EXPECT_NEAR(sequence->get_Multiplier(), s.multiplier, 1e-3f) << s.frames << " frames";
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(sequence->parts->get_Item(i)->multiplier, sequence->get_Multiplier());
    }
    EXPECT_FALSE(shown->get_enabled()) << "the rotors are still spinning up";
    // Every rotor at top speed: shown, at a new random rotation each frame, the same for one seed.
    auto rotations = [&]
    {
        // Seeding anew in each call lets the two runs be compared frame by frame. Within a run the
        // rotations must still differ from one frame to the next.
        TarvoEngine::Random::InitState(157);
        std::vector<TarvoEngine::Quaternion> seen;
        for (int i = 0; i < 3; ++i)
        {
            Step(1, sequence);
            seen.push_back(sequence->discharge->get_transform()->get_rotation());
        }
        return seen;
    };
    // Top speed is written straight in, as only the sequence is being stepped here. Reaching it by
    // the rotor's own ramp of 100 a second would take 10.8 s.
    for (int32_t i = 0; i < 3; ++i)
        sequence->parts->get_Item(i)->speed = 1080.0f;
    const std::vector<TarvoEngine::Quaternion> first = rotations();
    EXPECT_TRUE(shown->get_enabled());
    EXPECT_FALSE(first[0] == first[1]);
    EXPECT_FALSE(first[1] == first[2]);
    const std::vector<TarvoEngine::Quaternion> again = rotations();
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(first[i] == again[i]) << "frame " << i;
    EXPECT_EQ(completed, 1);

    // A loaded full count resumes the ramp, without raising Completed again.
    qv::Ref<Game::LabRotorSequence> loaded = NewSequence(3);
    int loadedCompleted = 0;
    loaded->add_Completed(qv::MakeDelegateFromLambda<Game::LabRotorSequence::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++loadedCompleted; }));
    qv::Ref<Game::SavedState> record = sequence->CreateState();
    // SaveState fills the record that CreateState made, here with the full count of 3.
    sequence->SaveState(record);
    loaded->LoadState(record, 0);
    EXPECT_EQ(loaded->get_Count(), 3);
    // The ramp of the loaded sequence begins at 1 again, so 48 frames bring it to 3 although the
    // sequence it was saved from had already reached 5.
    Step(48, loaded);
    EXPECT_NEAR(loaded->get_Multiplier(), 3.0f, 1e-3f);
    EXPECT_EQ(loadedCompleted, 0);
}

TEST_F(LabMechanismsTest, RotorAndSequenceRecordsThatFailTheirChecksKeepOrClampWithOneErrorNamingTheKey)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        bool spinning;
        float speed, multiplier;
        bool spinsAfter;
        float speedAfter, multiplierAfter;
        size_t errors;
    };
    // A speed or multiplier that is not finite, or a multiplier below 0, drops the whole record:
    // the rotor stays idle at speed 0 and multiplier 1, even where the saved speed of 200 was
    // good. A finite speed out of range is only clamped, 5000 to 1080 and -3 to 0, and the
    // spinning flag is kept. Each bad record logs one error.
    for (const Case& c :
         {Case{true, 500.0f, 2.0f, true, 500.0f, 2.0f, 0}, Case{true, nan, 2.0f, false, 0.0f, 1.0f, 1},
          Case{true, 200.0f, inf, false, 0.0f, 1.0f, 1}, Case{true, 200.0f, -1.0f, false, 0.0f, 1.0f, 1},
          Case{true, 5000.0f, 1.0f, true, 1080.0f, 1.0f, 1}, Case{false, -3.0f, 1.0f, false, 0.0f, 1.0f, 1}})
    {
        qv::Ref<Game::LabRotor> rotor = NewRotor("Saved Rotor");
        qv::Ref<Game::LabRotorState> record = qv::As<Game::LabRotorState>(rotor->CreateState());
        // Stops here when the record is of another type, because its fields are used right after.
        ASSERT_FALSE(record.IsNull());
        EXPECT_EQ(record->multiplier, 1.0f) << "a new record's multiplier";
        EXPECT_EQ(Game::ClassNameOf(record)->ToUtf8(), Game::Names::kLabRotorStateRecord);
        record->spinning = c.spinning;
        record->speed = c.speed;
        record->multiplier = c.multiplier;
        LogLines().clear();
        rotor->LoadState(record, 0);
        EXPECT_EQ(rotor->IsSpinning(), c.spinsAfter) << c.speed << " " << c.multiplier;
        EXPECT_EQ(rotor->get_Speed(), c.speedAfter) << c.speed;
        EXPECT_EQ(rotor->multiplier, c.multiplierAfter) << c.multiplier;
        EXPECT_EQ(LinesWith(rotor->GetKey()->ToUtf8(), "0 "), c.errors) << c.speed << " " << c.multiplier;
        // What it saves back is what it runs with.
        qv::Ref<Game::LabRotorState> saved = qv::As<Game::LabRotorState>(rotor->CreateState());
        // Saved into a fresh record after the load, so a clamped or dropped value must not come
        // back in the next save.
        rotor->SaveState(saved);
        EXPECT_EQ(saved->spinning, c.spinsAfter);
        EXPECT_EQ(saved->speed, c.speedAfter);
    }
    struct Count
    {
        int32_t saved, loaded;
        size_t errors;
    };
    // With three rotors the valid counts are 0 to 3. A saved -1 loads as 0 and a 4 as 3, each with
    // one error, while 0 and 2 load as they are.
    for (const Count& c : {Count{2, 2, 0}, Count{0, 0, 0}, Count{-1, 0, 1}, Count{4, 3, 1}})
    {
        qv::Ref<Game::LabRotorSequence> sequence = NewSequence(3);
        qv::Ref<Game::LabRotorSequenceState> record = qv::New<Game::LabRotorSequenceState>();
        record->count = c.saved;
        LogLines().clear();
        sequence->LoadState(record, 0);
        EXPECT_EQ(sequence->get_Count(), c.loaded) << c.saved;
        EXPECT_EQ(LinesWith(sequence->GetKey()->ToUtf8(), "0 "), c.errors) << c.saved;
    }
}

TEST_F(LabMechanismsTest, TheCogTrainEasesInAndOutOverItsRunAndRestartsItsSoftStartOnRun)
{
    qv::Ref<Game::LabCogTrain> train = Add<Game::LabCogTrain>(Make("Cog Train"));
    qv::Ref<Game::LabCog> cog = qv::New<Game::LabCog>();
    cog->transform = Make("Drive Cog")->get_transform();
    cog->teeth = 12;
    train->gears->Add(cog);
    train->Start();
    EXPECT_FALSE(train->get_enabled());
    train->Run(true);
    struct Sample
    {
        int frames;
        float speed;
        bool running;
    };
    int done = 0;
    // The samples fit a change of 6 a frame at both ends: 30 frames give 180, the middle holds
    // 360, and 30 frames before the end of a 240-frame run it is at 180 again. Frame 241 is one
    // past that end, by when the train has stopped and switched itself off.
    for (const Sample& s :
         {Sample{30, 180.0f, true}, Sample{120, 360.0f, true}, Sample{210, 180.0f, true}, Sample{241, 0.0f, false}})
    {
        Step(s.frames - done, train);
        done = s.frames;
        EXPECT_NEAR(train->get_Speed(), s.speed, 0.5f) << s.frames << " frames";
        EXPECT_EQ(train->get_enabled(), s.running) << s.frames << " frames";
    }
    // Run while running starts the whole run again, soft start included.
    train->Run(true);
    Step(120, train);
    EXPECT_NEAR(train->get_Speed(), 360.0f, 0.5f);
    // This call comes at full speed. One frame later the speed is 6, where a speed carried over
    // would be near 360, and the argument false has turned the direction to -1.
    train->Run(false);
    Step(1, train);
    EXPECT_NEAR(train->get_Speed(), 6.0f, 0.5f) << "eased in again";
    EXPECT_EQ(train->get_Direction(), -1.0f);
}

TEST_F(LabMechanismsTest, ACogWithFewerThanOneToothIsReportedOnceAndItAndTheCogsAfterItStandStill)
{
    struct Case
    {
        std::vector<int32_t> teeth;
        std::vector<bool> turns;
    };
    // A bad cog stops the chain at its own place: 10, 0, 10 turns the first cog only, and a bad
    // first cog leaves none turning. The last row has two bad cogs and still gives one report.
    for (const Case& c : {Case{{10, 20, 10}, {true, true, true}}, Case{{10, 0, 10}, {true, false, false}},
                          Case{{0, 10}, {false, false}}, Case{{10, -4, 0}, {true, false, false}}})
    {
        FailedAsserts asserts;
        qv::Ref<Game::LabCogTrain> train = Add<Game::LabCogTrain>(Make("Toothless Train"));
        for (int32_t teeth : c.teeth)
        {
            qv::Ref<Game::LabCog> cog = qv::New<Game::LabCog>();
            cog->transform = Make("Cog")->get_transform();
            cog->teeth = teeth;
            train->gears->Add(cog);
        }
        LogLines().clear();
        train->Start();
        const bool broken = std::find(c.turns.begin(), c.turns.end(), false) != c.turns.end();
        EXPECT_EQ(asserts.size(), broken ? 1u : 0u);
        EXPECT_EQ(LinesWith("Toothless Train", "2 "), broken ? 1u : 0u);
        train->Run(true);
        Step(60, train);
        for (size_t i = 0; i < c.turns.size(); ++i)
        {
            const TarvoEngine::Quaternion q = train->gears->get_Item(int32_t(i))->transform->get_localRotation();
            // Checked before the comparison below, since a rotation that is not a number would
            // differ from identity too and pass for a turned cog.
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
            EXPECT_EQ(!(q == TarvoEngine::Quaternion::get_identity()), c.turns[i]) << "cog " << i;
        }
    }
}

// Steps one surge frame by frame from the trigger to rest, then runs it once more with no settle
// time.
TEST_F(LabMechanismsTest, ASurgeFlaresTwiceAroundAGapAndSettlesDownItsCurveToTheCapturedIntensities)
{
    FailedAsserts asserts;
    qv::Ref<Game::LabLightSurge> surge = Add<Game::LabLightSurge>(Make("Surge"));
    for (float intensity : {1.0f, 0.5f})
    {
        qv::Ref<TarvoEngine::Light> light = Add<TarvoEngine::Light>(Make("Surge Lamp"));
        light->set_intensity(intensity);
        surge->lights->Add(light);
    }
    // This lamp is in the list when Start captures the intensities and is destroyed straight
    // after, so the frames below have to pass over a dead entry.
    qv::Ref<TarvoEngine::GameObject> gone = Make("Gone Lamp");
    surge->lights->Add(Add<TarvoEngine::Light>(gone));
    // The visible flag is set before the controller's Start, so each one begins the surge in the
    // state the test names.
    auto controller = [&](const char* name, bool visible)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        RendererOn(go, 1);
        qv::Ref<Game::VisibilityController> c = Add<Game::VisibilityController>(go);
        c->visible = visible;
        c->Start();
        return c;
    };
    qv::Ref<Game::VisibilityController> sparks = controller("Sparks", false);
    qv::Ref<Game::VisibilityController> panel = controller("Lit Panel", true);
    qv::Ref<Game::VisibilityController> dark = controller("Dark Panel", false);
    surge->surgeGroup->Add(sparks);
    surge->normalGroup->Add(panel);
    surge->normalGroup->Add(dark);
    // The settle reads this from 1 down to 0, as the share of the flare that is left: lamp 0 goes
    // from 5 to 1, so halfway it stands at 1 + 4 x 0.5 = 3.
    surge->settleCurve = Line(0.0f, 1.0f, 1.0f, 0.0f);
    surge->sounds->Add(Clip("crackle.wav", 0.2f));
    surge->Start();
    EXPECT_FALSE(surge->get_enabled());
    TarvoEngine::Object::DestroyImmediate(gone);

    auto level = [&] { return surge->lights->get_Item(0)->get_intensity(); };
    surge->Trigger();
    EXPECT_EQ(PooledWith(surge->sounds->get_Item(0)), 1);
    // Frame by frame: flared (x5, sparks shown, the lit panel hidden) or normal.
    std::vector<bool> flared{level() == 5.0f};
    for (int i = 0; i < 9; ++i)
    {
        Step(1, surge);
        flared.push_back(level() > 1.0f);
        EXPECT_EQ(sparks->IsVisible(), flared.back()) << "frame " << i + 1;
        EXPECT_EQ(panel->IsVisible(), !flared.back()) << "frame " << i + 1;
        EXPECT_FALSE(dark->IsVisible()) << "hidden before, not touched";
    }
    EXPECT_NEAR(surge->lights->get_Item(1)->get_intensity(), 2.5f, 1e-5f) << "the second flare: the same 5x";
    EXPECT_EQ(flared, (std::vector<bool>{true, true, false, false, false, false, false, false, true, true}));
    // Refused during the second flare: it adds an assert, and the state that follows is the one
    // the surge had before the call.
    surge->Trigger();
    EXPECT_EQ(asserts.size(), 1u) << "a trigger mid-surge only asserts";
    EXPECT_EQ(surge->get_State(), Game::LabLightSurge::kSecondFlare);
    Step(1, surge);
    EXPECT_EQ(surge->get_State(), Game::LabLightSurge::kSettle);
    EXPECT_FALSE(sparks->IsVisible());
    // 0.2 s down the linear curve: halfway after 6 frames, back on the captured value after 12.
    Step(6, surge);
    EXPECT_NEAR(level(), 3.0f, 0.05f);
    // One frame more than the 12 of the settle, which leaves room for rounding. The intensities
    // are then compared exactly, so they must be the captured values and not the near result of a
    // calculation.
    Step(7, surge);
    EXPECT_EQ(level(), 1.0f);
    EXPECT_EQ(surge->lights->get_Item(1)->get_intensity(), 0.5f);
    EXPECT_EQ(surge->get_State(), Game::LabLightSurge::kIdle);
    Step(1, surge);
    EXPECT_FALSE(surge->get_enabled());

    // A settle time of 0 ends the settle at once.
    surge->settleTime = 0.0f;
    surge->Trigger();
    EXPECT_EQ(asserts.size(), 1u);
    // The settle is reached on the tenth frame and the eleventh ends it. The level must be exactly
    // 1, so a settle time of 0 may not reach the light as a division by zero.
    Step(11, surge);
    EXPECT_EQ(level(), 1.0f);
    EXPECT_EQ(surge->get_State(), Game::LabLightSurge::kIdle);
}

TEST_F(LabMechanismsTest, AFlashShowsOneMinusItsCurveOnTheSiblingEffectWithOneSoundInTheFrameSpanningItsTime)
{
    struct Case
    {
        float soundTime;
        int sounds;
    };
    // The first three times lie within the 0.5 s curve and give one sound each, though the flash
    // lasts some 31 frames. The last lies past the curve's end, so the flash is over before its
    // sound is due.
    for (const Case& c : {Case{0.0f, 1}, Case{0.25f, 1}, Case{0.45f, 1}, Case{0.9f, 0}})
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Flash");
        qv::Ref<Game::SimpleImageEffect> effect = Add<Game::SimpleImageEffect>(go);
        qv::Ref<Game::LabCurveFlash> flash = Add<Game::LabCurveFlash>(go);
        // The effect shows 1 minus this line: 1 at the start, 0.5 at 0.25 s and 0 at the end.
        flash->curve = Line(0.0f, 0.0f, 0.5f, 1.0f);
        flash->sounds->Add(Clip("thunder.wav", 0.1f));
        flash->soundTime = c.soundTime;
        flash->pattern = qv::Array<float>::New(1);
        flash->pattern->Data()[0] = 3.0f;
        // The effect is already on the object, because Start is where the flash looks for it.
        flash->Start();
        EXPECT_EQ(flash->get_Target().get(), effect.get());
        flash->NextPattern();
        Step(1, flash); // the countdown from 0 runs out: the flash plays from the next frame
        ASSERT_TRUE(flash->get_IsFlashing());
        size_t shown = 0;
        // The limit of 100 ends the loop should a flash never stop; the frame count after it would
        // then fail.
        while (flash->get_IsFlashing() && shown < 100)
        {
            // The time is taken before the count goes up, so the first frame is checked at time 0.
            // That makes 31 frames for 0.5 s: 30 steps and the one at 0, with one either way
            // allowed for rounding.
            const float t = float(shown++) * kFrame;
            Step(1, flash);
            EXPECT_NEAR(effect->value, 1.0f - std::clamp(t / 0.5f, 0.0f, 1.0f), 1e-4f) << "t " << t;
        }
        EXPECT_NEAR(double(shown), 31.0, 1.0) << "0.5 s of curve";
        EXPECT_EQ(PooledWith(flash->sounds->get_Item(0)), c.sounds) << "sound time " << c.soundTime;
        EXPECT_NEAR(flash->get_Delay(), 3.0f, 1e-6f) << "the selected delay again";
    }
}

TEST_F(LabMechanismsTest, ADelayChangeOnlyEverShortensTheCountdownAndAFlashWithoutKeysOrDelaysEndsAtOnce)
{
    struct Case
    {
        float first, second, after;
    };
    // Half a second into the wait, 5 has 4.5 left and a new delay of 2 cuts it to 2. From 2 there
    // is 1.5 left, which a 5 does not lengthen. A new delay of 0 does not count as a shorter one:
    // the 2.5 left of 3 stays.
    for (const Case& c : {Case{5.0f, 2.0f, 2.0f}, Case{2.0f, 5.0f, 2.0f - 0.5f}, Case{3.0f, 0.0f, 3.0f - 0.5f}})
    {
        qv::Ref<Game::LabCurveFlash> flash = Add<Game::LabCurveFlash>(Make("Delayed Flash"));
        Add<Game::SimpleImageEffect>(flash->get_gameObject());
        flash->curve = Line(0.0f, 0.0f, 0.1f, 1.0f);
        flash->pattern = qv::Array<float>::New(2);
        flash->pattern->Data()[0] = c.first;
        flash->pattern->Data()[1] = c.second;
        flash->Start();
        flash->NextPattern();
        // Runs through the first flash to its end, so the 30 frames after it fall wholly within
        // the wait. The first NextPattern chose entry 0 and the next one chooses entry 1.
        while (flash->get_Flashes() == 0 || flash->get_IsFlashing())
            Step(1, flash);
        Step(30, flash); // half a second into the wait
        flash->NextPattern();
        EXPECT_NEAR(flash->get_Delay(), c.after, 1e-3f) << c.first << " then " << c.second;
    }
    FailedAsserts asserts;
    // No effect is added to this object, so Start reports it once; the flash still runs its cycle
    // below without a target.
    qv::Ref<Game::LabCurveFlash> bare = Add<Game::LabCurveFlash>(Make("Keyless Flash"));
    LogLines().clear();
    bare->Start();
    EXPECT_EQ(asserts.size(), 1u) << "no sibling effect";
    EXPECT_EQ(LinesWith("Keyless Flash", "2 "), 1u);
    bare->curve = qv::New<TarvoEngine::AnimationCurve>(qv::Array<TarvoEngine::Keyframe>::New(0));
    bare->pattern = qv::Array<float>::New(1);
    bare->pattern->Data()[0] = 1.0f;
    bare->NextPattern();
    // The first frame only ends the countdown and starts the flash. The second plays it, finds no
    // keys and goes back to waiting the full 1 s.
    Step(1, bare);
    ASSERT_TRUE(bare->get_IsFlashing());
    Step(1, bare);
    EXPECT_FALSE(bare->get_IsFlashing()) << "no keys: the flash ends at once";
    EXPECT_EQ(bare->get_Delay(), 1.0f);
    // The delays emptied mid-flash: the cycle stops at the flash's end.
    bare->curve = Line(0.0f, 0.0f, 0.1f, 1.0f);
    // The wait of 1 s is about 60 frames, so a limit of 100 is ample and keeps the loop finite.
    for (int i = 0; i < 100 && !bare->get_IsFlashing(); ++i)
        Step(1, bare);
    ASSERT_TRUE(bare->get_IsFlashing());
    bare->pattern = qv::Array<float>::New(0);
    // Ten frames outlast the 0.1 s curve, about 6 frames. With no delay left to wait for, the
    // component switches itself off.
    Step(10, bare);
    EXPECT_FALSE(bare->get_IsFlashing());
    EXPECT_FALSE(bare->get_enabled());
}
} // namespace GameTest::LabMechanismsSuite
