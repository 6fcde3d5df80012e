// The letter wheel at 1/60 s frames: the angle of each index with its click, the ease that settles
// exactly on its target (also home after Reset, silently), frames without time, and records that
// resume, keep their pose or fail their checks.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/LetterWheel.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <limits>

namespace GameTest::LetterWheelSuite
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Builds a started wheel in a tilted rest pose, drives it frame by frame through Update, and
// compares the angle it reports with the rotation it writes to its transform. Tests share `base`,
// the pose a wheel has when Start runs, and s_DeltaTime, which SetUp puts back to one frame before
// each test, so a test may set it to zero. Angles are compared exactly, rotations only up to
// rounding.
class LetterWheelTest : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        // A tilted pose rather than identity, so a wheel that wrote its turn without the base
        // rotation would fail the comparison with At.
        base = Quaternion::Euler(10.0f, 20.0f, 30.0f);
    }
    qv::Ref<Game::LetterWheel> NewWheel()
    {
        qv::Ref<Game::LetterWheel> wheel = Add<Game::LetterWheel>(Make("Letter Wheel"));
        // The pose must be in place before Start, because the wheel takes its base rotation from
        // it: the bad-record cases below save that base again unchanged.
        wheel->get_transform()->set_localRotation(base);
        wheel->clickSound = Clip("click.wav", 0.05f);
        wheel->Start();
        return wheel;
    }
    // Frames until it settles (at most `limit`); the frames it took.
    static int Settle(const qv::Ref<Game::LetterWheel>& wheel, int limit = 5000)
    {
        int n = 0;
        // The limit keeps a wheel that never settles from hanging the run. Reaching it is no
        // failure here, so a caller that needs the wheel at rest has to check get_Settled itself.
        while (!wheel->get_Settled() && n < limit)
        {
            wheel->Update();
            ++n;
        }
        return n;
    }
    // The turn is multiplied on the right, so it goes about the wheel's own z axis after the base
    // tilt. Swapping the factors would turn it about the parent's z axis.
    Quaternion At(float degrees) const { return base * Quaternion::AngleAxis(degrees, Vector3{0.0f, 0.0f, 1.0f}); }
    static bool Same(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
    // The same rotation up to rounding.
    static bool Near(Quaternion a, Quaternion b) { return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f; }
    // Searching backwards from position 0 can match only at the start of the line, so this counts
    // lines that begin with "0 " and also contain the text.
    size_t ErrorsWith(const std::string& text) const
    {
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [&](const std::string& l)
                                    { return l.rfind("0 ", 0) == 0 && l.find(text) != std::string::npos; }));
    }
    Quaternion base = Quaternion::get_identity();
};

TEST_F(LetterWheelTest, EachIndexEasesToItsStepsCappedAtAFullTurnWithOneClickAndSettlesExactlyThere)
{
    struct Case
    {
        int32_t index;
        float angle;
    };
    // The target is (index + 1) * 72 held between 0 and 360: index 2 gives 216, index 7 would give
    // 576 and stops at 360, index -3 would give -144 and stops at 0.
    for (const Case& c : {Case{0, 72.0f}, Case{4, 360.0f}, Case{7, 360.0f}, Case{2, 216.0f}, Case{-3, 0.0f}})
    {
        qv::Ref<Game::LetterWheel> wheel = NewWheel();
        wheel->ShowIndex(c.index);
        EXPECT_EQ(wheel->get_TargetAngle(), c.angle) << "index " << c.index;
        EXPECT_EQ(PooledWith(wheel->clickSound), 1) << "index " << c.index;
        // This holds for index -3 as well, where the wheel already stands at its target of 0:
        // ShowIndex leaves settling to a later Update.
        EXPECT_FALSE(wheel->get_Settled());
        const int frames = Settle(wheel);
        EXPECT_TRUE(wheel->get_Settled()) << "index " << c.index << " after " << frames << " frames";
        EXPECT_EQ(wheel->get_CurrentAngle(), c.angle);
        // Near takes the absolute dot product because q and -q are the same rotation. At 360
        // degrees the half angle is 180, so At returns about -base.
        EXPECT_TRUE(Near(wheel->get_transform()->get_localRotation(), At(c.angle))) << "index " << c.index;
    }
}

TEST_F(LetterWheelTest, ResetEasesHomeWithoutAClickAndAFrameWithoutTimeNeitherMovesNorSettlesIt)
{
    qv::Ref<Game::LetterWheel> wheel = NewWheel();
    wheel->ShowIndex(1);
    Settle(wheel);
    // ShowIndex has already clicked with the first clip. A fresh clip makes the count below belong
    // to Reset alone.
    wheel->clickSound = Clip("second-click.wav", 0.05f);
    wheel->Reset();
    EXPECT_EQ(PooledWith(wheel->clickSound), 0) << "silent";
    wheel->Update();
    const float eased = wheel->get_CurrentAngle();
    EXPECT_GT(eased, 0.0f);
    EXPECT_LT(eased, 144.0f);
    // With no time passed the ease must not advance, and standing still must not be mistaken for
    // having arrived.
    s_DeltaTime = 0.0f;
    for (int i = 0; i < 3; ++i)
        wheel->Update();
    EXPECT_EQ(wheel->get_CurrentAngle(), eased);
    EXPECT_FALSE(wheel->get_Settled());
    s_DeltaTime = 1.0f / 60.0f;
    Settle(wheel);
    EXPECT_EQ(wheel->get_CurrentAngle(), 0.0f);
    EXPECT_TRUE(Near(wheel->get_transform()->get_localRotation(), At(0.0f)));
}

TEST_F(LetterWheelTest, AnUnsettledRecordResumesEasingASettledOneKeepsThePoseAndABadOneKeepsTheWheel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Quaternion savedBase;
        float current, target;
        bool settled;
        bool applied;
        Quaternion loadedBase;
    };
    const Quaternion turned = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    // A base of length zero loads as identity and one of length 2 is scaled to length 1, while a
    // NaN in the angle or the base rejects the whole record.
    for (const Case& c :
         {Case{"unsettled", turned, 100.0f, 216.0f, false, true, turned},
          Case{"settled", turned, 216.0f, 216.0f, true, true, turned},
          Case{"zero base", Quaternion{0, 0, 0, 0}, 72.0f, 72.0f, true, true, Quaternion::get_identity()},
          Case{"long base", Quaternion{0, 0, 2, 0}, 72.0f, 72.0f, true, true, Quaternion{0, 0, 1, 0}},
          Case{"nan angle", turned, nan, 72.0f, false, false, Quaternion{}},
          Case{"nan base", Quaternion{nan, 0, 0, 1}, 0.0f, 72.0f, false, false, Quaternion{}}})
    {
        qv::Ref<Game::LetterWheel> wheel = NewWheel();
        qv::Ref<Game::LetterWheelState> record = qv::As<Game::LetterWheelState>(wheel->CreateState());
        ASSERT_FALSE(record.IsNull());
        EXPECT_EQ(Game::ClassNameOf(record)->ToUtf8(), Game::Names::kLetterWheelStateRecord);
        record->baseRotation = c.savedBase;
        record->currentAngle = c.current;
        record->targetAngle = c.target;
        record->settled = c.settled;
        const Quaternion before = wheel->get_transform()->get_localRotation();
        LogLines().clear();
        wheel->LoadState(record, 0);
        // LoadState leaves the transform alone even for a good record; a later Update on an
        // unsettled wheel is what turns it.
        EXPECT_TRUE(Same(wheel->get_transform()->get_localRotation(), before)) << c.what << ": the fields only";
        EXPECT_EQ(ErrorsWith(wheel->GetKey()->ToUtf8()), c.applied ? 0u : 1u) << c.what;
        qv::Ref<Game::LetterWheelState> saved = qv::As<Game::LetterWheelState>(wheel->CreateState());
        wheel->SaveState(saved);
        if (!c.applied)
        {
            EXPECT_EQ(saved->currentAngle, 0.0f) << c.what << ": the wheel as it was";
            EXPECT_TRUE(saved->settled == false && saved->targetAngle == 0.0f) << c.what;
            EXPECT_NEAR(Quaternion::Dot(saved->baseRotation, base), 1.0f, 1e-6f) << c.what;
            continue;
        }
        // The dot product is 1 only if the loaded base was normalized: an unscaled {0, 0, 2, 0}
        // would give 2 here.
        EXPECT_NEAR(std::fabs(Quaternion::Dot(saved->baseRotation, c.loadedBase)), 1.0f, 1e-6f) << c.what;
        EXPECT_EQ(saved->currentAngle, c.current) << c.what;
        wheel->Update();
        const Quaternion after = wheel->get_transform()->get_localRotation();
        // The settled records hold another base than the pose on screen, yet Update writes
        // nothing, so the transform keeps the rotation it had before the load.
        if (c.settled)
            EXPECT_TRUE(Same(after, before)) << c.what << ": a settled wheel keeps its pose";
        else
        {
            EXPECT_GT(wheel->get_CurrentAngle(), c.current) << c.what << ": easing on";
            Settle(wheel);
            EXPECT_TRUE(Near(wheel->get_transform()->get_localRotation(),
                             c.loadedBase * Quaternion::AngleAxis(c.target, Vector3{0.0f, 0.0f, 1.0f})))
                << c.what;
        }
    }
}
} // namespace GameTest::LetterWheelSuite
