// The hung target in frames of a set time: a hit without energy loss swings inside the rope and
// never rises; with loss it rises, bounces at the shortest rope and rests while the counterweight
// sinks; the saved positions come back at rest; a missing anchor, a missing counterweight and a
// hit direction that is not finite are reported.
#include "Game/Scripts/Scene/SwingingTarget.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>
#include <cmath>

namespace GameTest
{
namespace SwingingTargetTests
{
using TarvoEngine::Vector3;

// Counts the captured log lines that begin with '2' and contain the name. The log keeps growing
// during a test, so a caller clears it before the step whose warnings it wants to count.
int32_t WarningsOnTarget(const std::string& name)
{
    return int32_t(std::count_if(LogLines().begin(), LogLines().end(),
                                 [&](const std::string& l)
                                 { return !l.empty() && l[0] == '2' && l.find(name) != std::string::npos; }));
}

// Holds one target with its anchor, counterweight and sound. Each call of Target() builds new
// objects and overwrites the members, so Frame, Position and FromAnchor work on the newest target.
class SwingingTargetTest : public PuzzleFixture
{
  protected:
    // Hung 10 below its anchor at (0, 10, 0); the counterweight at (5, 5, 0).
    qv::Ref<Game::SwingingTarget> Target(bool withAnchor = true, bool withCounterweight = true)
    {
        // Anchor and counterweight are created in every case and only their assignment to the
        // target depends on the flags, so the helpers can read them even when the target was not
        // given them.
        anchor = Make("Anchor")->get_transform();
        anchor->set_position(Vector3{0, 10, 0});
        weight = Make("Counterweight")->get_transform();
        weight->set_position(Vector3{5, 5, 0});
        target = Add<Game::SwingingTarget>(Make("Hung"));
        if (withAnchor)
            target->anchor = anchor;
        if (withCounterweight)
            target->counterweight = weight;
        hit = Clip("hit.wav", 0.2f);
        target->hitSound = hit;
        // Start comes after the fields are set, because it is there that a missing anchor or
        // counterweight is reported.
        target->Start();
        return target;
    }
    void Frame(float dt = 1.0f / 60.0f)
    {
        s_DeltaTime = dt;
        // A target that has switched itself off gets no Update, as in the running scene. A test
        // that wants to reach a disabled target calls Update itself.
        if (target->get_enabled())
            target->Update();
    }
    Vector3 Position() { return target->get_transform()->get_position(); }
    float FromAnchor() { return Vector3::Distance(Position(), anchor->get_position()); }

    qv::Ref<TarvoEngine::Transform> anchor;
    qv::Ref<TarvoEngine::Transform> weight;
    qv::Ref<Game::SwingingTarget> target;
    qv::Ref<TarvoEngine::AudioClip> hit;
};

TEST_F(SwingingTargetTest, WithoutEnergyLossItSwingsInsideItsRopeAndNeverRises)
{
    Target();
    target->Hit(Vector3{0.1f, 0, 0});
    EXPECT_TRUE(target->get_IsActive());
    EXPECT_EQ(PooledWith(hit), 1);
    float widest = 0.0f, farthest = 0.0f;
    // 600 frames of 1/60 s are ten seconds of swinging.
    for (int i = 0; i < 600; ++i)
    {
        Frame();
        widest = std::max(widest, std::fabs(Position().x));
        farthest = std::max(farthest, FromAnchor());
        // Compared exactly: with energyDecay left at its default, neither the energy nor the rope
        // may drift even by rounding. ASSERT stops at the first frame that differs instead of
        // repeating the failure hundreds of times.
        ASSERT_EQ(target->energy, 1.0f);
        ASSERT_EQ(target->ropeLength, 10.0f) << "frame " << i;
    }
    EXPECT_GT(widest, 1.0f) << "it swings";
    EXPECT_LE(farthest, 10.0f + 1e-3f) << "inside the rope's reach";
    EXPECT_TRUE(target->get_IsActive());
    EXPECT_FLOAT_EQ(weight->get_position().y, 5.0f) << "the counterweight stays";
}

TEST_F(SwingingTargetTest, LosingEnergyItRisesBouncesAtTheShortestRopeAndRests)
{
    Target();
    target->energyDecay = 1.0f;
    target->Hit(Vector3{0.1f, 0, 0});
    bool bounced = false;
    int frames = 0;
    // The loop normally ends when the target comes to rest; the limit of 2000 frames keeps a
    // target that never rests from hanging the test.
    for (; frames < 2000 && target->get_IsActive(); ++frames)
    {
        Frame();
        ASSERT_GE(target->ropeLength, target->minLength);
        // Kept once seen, since the rope's speed is negative only for a while after a bounce.
        bounced = bounced || target->ropeSpeed < 0.0f;
        // Both sides share one rope of 20. When the target's side goes from 10 to 5, the other
        // side grows from 10 to 15, which takes the counterweight from height 5 down to 0 as
        // checked below.
        EXPECT_NEAR(target->ropeLength + target->counterweightDrop, 20.0f, 1e-2f) << "one rope";
    }
    EXPECT_FALSE(target->get_IsActive()) << "at rest after " << frames << " frames";
    EXPECT_TRUE(bounced) << "the rope's speed reverses at its shortest";
    EXPECT_LT(target->energy, target->stopEnergy);
    EXPECT_LE(FromAnchor(), 5.0f + 1e-3f) << "drawn up to the shortest rope";
    // Placed before the last frame's bounce corrects the rope: within that frame's step.
    EXPECT_NEAR(weight->get_position().y, 0.0f, 0.1f) << "the counterweight sank";
    const Vector3 rest = Position();
    // More frames after the rest must leave the height exactly as it was.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Position().y, rest.y);
}

TEST_F(SwingingTargetTest, RestoredItStandsAtItsSavedPositionsAtRest)
{
    FailedAsserts asserted;
    Target();
    target->energyDecay = 1.0f;
    target->Hit(Vector3{0.1f, 0, 0});
    for (int i = 0; i < 40; ++i)
        Frame();
    qv::Ref<Game::SavedState> saved = target->CreateState();
    target->SaveState(saved);
    EXPECT_EQ(qv::FullNameOf(saved->GetClass()), "SwingingTargetState");
    const Vector3 at = Position();
    const Vector3 weightAt = weight->get_position();
    // Moves the target on from the saved moment, so that loading has something to bring back.
    for (int i = 0; i < 20; ++i)
        Frame();
    target->LoadState(saved, 1);
    EXPECT_FALSE(target->get_IsActive());
    // Loading also ends the swing: after ten more frames the positions still equal the saved ones
    // exactly.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Position().x, at.x);
    EXPECT_EQ(Position().y, at.y);
    EXPECT_EQ(weight->get_position().y, weightAt.y);
    EXPECT_TRUE(asserted.empty());

    // The same state object is used again with changed positions. One is bad and one is good,
    // which shows that each is judged by itself: the target stays where it is, while the
    // counterweight still goes to -3.
    auto hostile = qv::As<Game::SwingingTargetState>(saved);
    hostile->position = Vector3{std::nanf(""), 0, 0};
    hostile->counterweightPosition = Vector3{0, -3, 0};
    target->LoadState(hostile, 1);
    EXPECT_EQ(Position().x, at.x) << "a position that is not a number keeps the current one";
    EXPECT_EQ(weight->get_position().y, -3.0f);
    EXPECT_EQ(asserted.size(), 1u);
}

TEST_F(SwingingTargetTest, MissingPartsAndABadHitAreReportedOnceAndNeverCrash)
{
    FailedAsserts asserted;
    LogLines().clear();
    Target(false, true);
    EXPECT_FALSE(target->get_enabled()) << "no anchor";
    EXPECT_EQ(asserted.size(), 1u);
    EXPECT_EQ(WarningsOnTarget("Hung"), 1);
    // Hit and Update are called directly, past the check in Frame, so they have to cope with the
    // missing anchor themselves and leave the target at height 0.
    target->Hit(Vector3{1, 0, 0});
    target->Update();
    EXPECT_EQ(Position().y, 0.0f);

    asserted.clear();
    LogLines().clear();
    Target(true, false);
    EXPECT_TRUE(target->get_enabled());
    EXPECT_EQ(asserted.size(), 1u) << "no counterweight";
    EXPECT_EQ(WarningsOnTarget("Hung"), 1);
    // A missing counterweight is reported but does not switch the target off, so this hit still
    // has to move it.
    target->Hit(Vector3{0.1f, 0, 0});
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_NE(Position().x, 0.0f) << "swings alone";

    LogLines().clear();
    Target();
    for (const Vector3 bad : {Vector3{std::nanf(""), 0, 0}, Vector3{0, INFINITY, 0}})
    {
        target->Hit(bad);
        EXPECT_FALSE(target->get_IsActive());
        // This also catches a NaN left in the velocity, because a NaN never compares equal to 0.
        EXPECT_EQ(target->velocity.get_sqrMagnitude(), 0.0f);
    }
    EXPECT_EQ(WarningsOnTarget("Hung"), 2);
    // The last Target() call made a new clip, so the sound of the accepted hit before it is not
    // counted here.
    EXPECT_EQ(PooledWith(hit), 0);
}
} // namespace SwingingTargetTests
} // namespace GameTest
