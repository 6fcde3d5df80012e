// The spring-return compass dial and the eye compass on the user's path (fixed steps of 0.02 s,
// touches through the dial's receiver): the notch zones and their reports (once a pass, again on
// re-entry, straight to the next), the return to zero either way and through a grab, a zone as wide
// as the spacing reported once; the word spelt by the dial's notches onto the letter wheels, the
// right word solved only on the eye's arrival, a wrong or empty word, a full word, an inactive
// compass, a letter index past the letters, and missing parts reported at start and skipped.
#include "Game/Scripts/PuzzleItems/PuzzleItemEyeCompass.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace GameTest
{
namespace CompassDialTests
{
using TarvoEngine::Vector3;

class CompassTest : public RotateFixture
{
  protected:
    // Turned there at rest (the transform too), as a restored record puts it.
    static void PlaceDial(const qv::Ref<Game::PuzzleItemCompassDial>& dial, float degrees)
    {
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(dial->CreateState());
        dial->SaveState(record);
        record->angle = degrees;
        record->turns = 0;
        dial->LoadState(record, 1);
        dial->WakeUp();
    }
    // A dial whose notch reports and releases are noted.
    qv::Ref<Game::PuzzleItemCompassDial> Dial()
    {
        qv::Ref<Game::PuzzleItemCompassDial> dial = Begin(Item<Game::PuzzleItemCompassDial>("Dial"));
        dial->NotchReached = qv::MakeDelegateFromLambda<Game::PuzzleItemCompassDial::NotchCallback>(
            [this](int32_t notch) { notches.push_back(notch); });
        dial->Released = qv::MakeDelegateFromLambda<Game::PuzzleItemCompassDial::Callback>([this] { ++releases; });
        return dial;
    }
    // The finger, held on the dial, moves while the dial stands at each angle in turn.
    void PointThrough(const qv::Ref<Game::PuzzleItemCompassDial>& dial, const qv::Ref<Game::TouchInfo>& touch,
                      std::initializer_list<float> angles)
    {
        for (float a : angles)
        {
            PlaceDial(dial, a);
            Drag(dial, touch, Vector3{0.3f, 0.01f, 0});
        }
    }
    static bool NearZero(float angle) { return std::fmin(std::fabs(angle), std::fabs(360.0f - angle)) <= 0.5f; }

    // The compass with three wheels, the solution "OWL" and the default dial's four notches lettered
    // O, W, L, E; its events and the sounds noted.
    qv::Ref<Game::PuzzleItemEyeCompass> Compass(bool start = true)
    {
        dial = Dial();
        compass = Add<Game::PuzzleItemEyeCompass>(Make("Compass"));
        compass->dial = dial;
        eye = Add<Game::Eye>(Make("Eye"));
        eye->get_transform()->set_position(Vector3{0, -3, 0});
        eye->Start();
        compass->eye = eye;
        // The face with its one view.
        qv::Ref<TarvoEngine::GameObject> faceObject = Make("Face");
        Add<Game::FaceView>(Make("View"))->get_transform()->SetParent(faceObject->get_transform());
        compass->face = Add<Game::Face>(faceObject);
        compass->letters = Game::CompassLetterArray::New(4);
        const char16_t* letters[] = {u"O", u"W", u"L", u"E"};
        for (int32_t i = 0; i < 4; ++i)
            compass->letters->Data()[i] = System::String::FromUtf16(letters[i]);
        compass->letterSpinners = Game::LetterWheelArray::New(3);
        for (int32_t i = 0; i < 3; ++i)
            compass->letterSpinners->Data()[i] = Add<Game::LetterWheel>(Make("Wheel"));
        compass->solution = QV_STR(u"OWL");
        right = Clip("right.wav", 1.0f);
        wrong = Clip("wrong.wav", 1.0f);
        compass->correctSound = right;
        compass->incorrectSound = wrong;
        compass->add_IncorrectSolutionEntered(
            qv::MakeDelegateFromLambda<Game::PuzzleItemEyeCompass::IncorrectSolutionEnteredHandler>(
                [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++incorrect; }));
        compass->add_DialMovedWhenInactive(
            qv::MakeDelegateFromLambda<Game::PuzzleItemEyeCompass::DialMovedWhenInactiveHandler>(
                [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++inactive; }));
        if (start)
        {
            compass->Start();
            compass->SetState(2);
        }
        return compass;
    }
    // The dial's angle at notch i of four.
    static float NotchAngle(int32_t i) { return std::fmod(225.0f + 90.0f * float(i), 360.0f); }
    // One drag through the notches of the word's letters (O 0, W 1, L 2, E 3), then let go.
    void Spell(std::initializer_list<int32_t> word)
    {
        qv::Ref<Game::TouchInfo> touch = Grab(dial, Vector3{0.3f, 0.0f, 0});
        for (int32_t i : word)
            PointThrough(dial, touch, {NotchAngle(i), NotchAngle(i) + 25.0f});
        Lift(dial, touch);
    }
    std::vector<float> WheelTargets() const
    {
        std::vector<float> targets;
        for (int32_t i = 0; i < compass->letterSpinners->Length(); ++i)
            if (qv::IsLive(compass->letterSpinners->Data()[i].get()))
                targets.push_back(compass->letterSpinners->Data()[i]->get_TargetAngle());
        return targets;
    }
    // Frames of the eye until it has come to rest (at most two seconds).
    void EyeFrames()
    {
        s_DeltaTime = 1.0f / 60.0f;
        for (int i = 0; i < 120 && !eye->get_Arrived(); ++i)
            eye->Update();
    }

    std::vector<int32_t> notches;
    int releases = 0, incorrect = 0, inactive = 0;
    qv::Ref<Game::PuzzleItemCompassDial> dial;
    qv::Ref<Game::PuzzleItemEyeCompass> compass;
    qv::Ref<Game::Eye> eye;
    qv::Ref<TarvoEngine::AudioClip> right, wrong;
};

TEST_F(CompassTest, TheDefaultNotchesLieAtTheirCentresAndEachZoneIsReportedOnEntry)
{
    const struct
    {
        std::vector<float> angles;
        std::vector<int32_t> reported;
    } cases[] = {
        {{225.0f}, {0}},
        {{315.0f}, {1}},
        {{45.0f}, {2}},
        {{135.0f}, {3}},
        {{206.0f, 244.0f}, {0}},                 // both edges of notch 0's zone
        {{250.0f, 180.0f}, {}},                  // between zones
        {{300.0f, 305.0f, 315.0f, 330.0f}, {1}}, // a slow pass: once
        {{300.0f, 340.0f, 320.0f}, {1, 1}},      // left and entered again
        {{330.0f, 45.0f}, {1, 2}},               // straight from zone 1 to 2
        {{224.0f, 226.0f}, {0}},                 // across the turn's end inside notch 0's zone
    };
    for (const auto& c : cases)
    {
        notches.clear();
        qv::Ref<Game::PuzzleItemCompassDial> d = Dial();
        qv::Ref<Game::TouchInfo> touch = Grab(d, Vector3{0.3f, 0, 0});
        for (float a : c.angles)
            PointThrough(d, touch, {a});
        EXPECT_EQ(notches, c.reported) << c.angles.front();
    }
}

TEST_F(CompassTest, LetGoTheDialTurnsTheShorterWayBackToZeroAndAGrabDuringTheReturnKeepsIt)
{
    const struct
    {
        float from;
        bool forwards;
    } cases[] = {{350.0f, true}, {10.0f, false}, {200.0f, true}, {90.0f, false}};
    for (const auto& c : cases)
    {
        releases = 0;
        qv::Ref<Game::PuzzleItemCompassDial> d = Dial();
        PlaceDial(d, c.from);
        Lift(d, Grab(d, Vector3{0.3f, 0, 0}));
        EXPECT_TRUE(d->get_Returning()) << c.from;
        Step(d);
        EXPECT_EQ(d->get_Velocity() > 0.0f, c.forwards) << c.from;
        Step(d, 400);
        EXPECT_TRUE(NearZero(d->get_Angle())) << c.from << " rests at " << d->get_Angle();
        EXPECT_FALSE(d->get_Returning()) << c.from;
        EXPECT_EQ(releases, 1) << c.from;
    }

    releases = 0;
    qv::Ref<Game::PuzzleItemCompassDial> d = Dial();
    PlaceDial(d, 90.0f);
    Lift(d, Grab(d, Vector3{0.3f, 0, 0}));
    Step(d, 5);
    qv::Ref<Game::TouchInfo> touch = Grab(d, Vector3{0.3f, 0, 0});
    Step(d, 5);
    EXPECT_TRUE(d->get_Returning()) << "a grab does not cancel the return";
    Lift(d, touch);
    EXPECT_EQ(releases, 2);
    Step(d, 400);
    EXPECT_TRUE(NearZero(d->get_Angle()));
}

TEST_F(CompassTest, ACatchZoneAsWideAsTheSpacingIsReportedOnceNotEveryDragFrame)
{
    FailedAsserts asserts;
    for (int32_t count : {4, 0})
    {
        qv::Ref<Game::PuzzleItemCompassDial> d = Item<Game::PuzzleItemCompassDial>("Wide");
        d->notchCount = count;
        d->notchTolerance = 90.0f;
        Begin(d);
        qv::Ref<Game::TouchInfo> touch = Grab(d, Vector3{0.3f, 0, 0});
        PointThrough(d, touch, {10.0f, 20.0f, 30.0f, 40.0f, 50.0f});
    }
    EXPECT_EQ(asserts.size(), 2u);
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("notchTolerance"), std::string::npos);
    EXPECT_NE(warnings[0].find("on Wide"), std::string::npos);
}

TEST_F(CompassTest, TheRightWordLocksTheDialAndSolvesOnlyWhenTheEyeHasTurnedBackUp)
{
    Compass();
    qv::Ref<Game::TouchInfo> touch = Grab(dial, Vector3{0.3f, 0.0f, 0});
    PointThrough(dial, touch, {NotchAngle(0)});
    EXPECT_EQ(eye->get_Target().x, dial->FingerPoint().x) << "the eye follows the finger";
    for (int32_t i : {1, 2})
        PointThrough(dial, touch, {NotchAngle(i) - 25.0f, NotchAngle(i)});
    EXPECT_EQ(compass->get_Entered()->ToUtf8(), "OWL");
    EXPECT_EQ(WheelTargets(), (std::vector<float>{72.0f, 144.0f, 216.0f})) << "wheel n shows letter n's index";
    EyeFrames();
    Lift(dial, touch);
    EXPECT_EQ(PooledWith(right), 1);
    EXPECT_EQ(PooledWith(wrong), 0);
    EXPECT_EQ(dial->get_State(), 0) << "locked";
    EXPECT_FALSE(compass->get_IsSolved()) << "not before the eye has arrived";
    EXPECT_EQ(compass->get_Entered()->ToUtf8(), "");
    EyeFrames();
    ASSERT_TRUE(eye->get_Arrived());
    EXPECT_TRUE(compass->get_IsSolved());
    EXPECT_EQ(incorrect, 0);
}

TEST_F(CompassTest, AWrongEmptyOrFullWordIsJudgedByWhatWasEntered)
{
    const struct
    {
        std::vector<int32_t> word;
        bool correct;
    } cases[] = {{{0, 2, 1}, false}, {{}, false}, {{0, 1}, false}, {{0, 1, 2, 3}, true}, {{3, 0, 1}, false}};
    for (const auto& c : cases)
    {
        Compass();
        qv::Ref<Game::TouchInfo> touch = Grab(dial, Vector3{0.3f, 0.0f, 0});
        for (int32_t i : c.word)
            PointThrough(dial, touch, {NotchAngle(i), NotchAngle(i) + 25.0f});
        EyeFrames();
        Lift(dial, touch);
        EyeFrames();
        const std::string what = std::to_string(c.word.size()) + " letters";
        EXPECT_EQ(compass->get_IsSolved(), c.correct) << what;
        EXPECT_EQ(PooledWith(right), c.correct ? 1 : 0) << what;
        EXPECT_EQ(PooledWith(wrong), c.correct ? 0 : 1) << what;
        EXPECT_EQ(incorrect, c.correct ? 0 : 1) << what;
        EXPECT_EQ(dial->get_State(), c.correct ? 0 : 2) << what;
        EXPECT_TRUE(eye->get_Arrived()) << what << ": the eye turns back up either way";
        if (!c.correct)
        {
            EXPECT_EQ(WheelTargets(), (std::vector<float>{0.0f, 0.0f, 0.0f})) << what;
        }
        incorrect = 0;
    }
}

TEST_F(CompassTest, LetGoWhileInactiveOnlyTellsTheGraphAndKeepsTheWord)
{
    Compass();
    qv::Ref<Game::TouchInfo> touch = Grab(dial, Vector3{0.3f, 0.0f, 0});
    PointThrough(dial, touch, {NotchAngle(0), NotchAngle(1)});
    compass->SetState(1);
    PointThrough(dial, touch, {NotchAngle(2)});
    Lift(dial, touch);
    EXPECT_EQ(inactive, 1);
    EXPECT_EQ(incorrect, 0);
    EXPECT_EQ(PooledWith(right) + PooledWith(wrong), 0);
    EXPECT_EQ(compass->get_Entered()->ToUtf8(), "OW") << "no letter while inactive, nothing cleared";
    EXPECT_EQ(dial->get_State(), 2);
}

TEST_F(CompassTest, ALetterPastTheLettersTakesTheLastAndNullPartsAreReportedAtStartAndSkipped)
{
    FailedAsserts asserts;
    Compass();
    compass->OnLetterSelected(9);
    EXPECT_EQ(asserts.size(), 1u);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("letter index past letters"), std::string::npos);
    EXPECT_EQ(compass->get_Entered()->ToUtf8(), "E");
    EXPECT_EQ(WheelTargets().front(), 4.0f * 72.0f);

    // A null wheel: reported once at start; its letter is entered but shown nowhere.
    asserts.clear();
    Compass(false);
    compass->letterSpinners->Data()[1] = nullptr;
    compass->Start();
    compass->SetState(2);
    ASSERT_EQ(Warnings().size(), 2u);
    EXPECT_NE(Warnings()[1].find("null letter wheel"), std::string::npos);
    EXPECT_NE(Warnings()[1].find("Compass"), std::string::npos);
    Spell({0, 1, 2});
    EyeFrames();
    EXPECT_TRUE(compass->get_IsSolved());

    // A null solution: reported, and no word matches it, not even the empty one.
    Compass(false);
    compass->solution = nullptr;
    compass->Start();
    compass->SetState(2);
    EXPECT_EQ(Warnings().size(), 3u);
    Spell({});
    EXPECT_EQ(incorrect, 1);
    EXPECT_FALSE(compass->get_IsSolved());

    // Nothing set: each part reported, then releases and letters do nothing worse than that.
    qv::Ref<Game::PuzzleItemEyeCompass> bare = Add<Game::PuzzleItemEyeCompass>(Make("Bare"));
    bare->solution = QV_STR(u"");
    bare->Start();
    bare->SetState(2);
    EXPECT_EQ(Warnings().size(), 3u + 5u) << "dial, wheels, eye, letters and face";
    bare->OnLetterSelected(0);
    bare->OnDialMoved();
    bare->OnDialReleased();
    EXPECT_FALSE(bare->get_IsSolved()) << "no eye, so no arrival";
}
} // namespace CompassDialTests
} // namespace GameTest
