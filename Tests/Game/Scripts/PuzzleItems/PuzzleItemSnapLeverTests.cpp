// The gravity turner and the snap levers on the user's path (fixed steps of 0.02 s, touches through
// the receiver): the turner's solve past 90 degrees held or not and without a weight; the lever's
// fall into the nearer stop, its solve only when let go near the lower stop, the record taken while
// it settles or at rest, the halfway click one way only; the animated lever's pose from a restored
// record while it sleeps, and a hostile record.
#include "Game/Scripts/PuzzleItems/PuzzleItemSnapLever.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

namespace GameTest
{
namespace SnapLeverTests
{
using TarvoEngine::Vector3;

// Adds two things to the rotate fixture: a Place() that also wakes the item, and the native clips
// that the animated lever tests make and that must be destroyed by hand.
class SnapLeverTest : public RotateFixture
{
  protected:
    void TearDown() override
    {
        // The base tear-down goes first so that the clips outlive whatever it takes down,
        // including an Animation that still points at them.
        RotateFixture::TearDown();
        for (::AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
    // Turned there at rest (the transform too), as a restored record puts it.
    // Placed as a record puts it, then awake.
    template <class T> static void Place(const qv::Ref<T>& item, float degrees)
    {
        // The qualified name is needed: this Place hides the base's, and an unqualified call would
        // recurse. The item is woken afterwards because a sleeping one would not react to the
        // steps that follow.
        RotateFixture::Place(item, degrees);
        item->WakeUp();
    }
    std::vector<::AnimationClip*> clips;
};

TEST_F(SnapLeverTest, AGravityTurnerPastNinetyIsSolvedNextStepEvenHeldAndStaysSolved)
{
    // The angle is compared as it stands, not by the shorter way round: 339 counts as past 90
    // although it is the same pose as -21. Holding makes no difference to the result.
    const struct
    {
        float at;
        bool held, solved;
    } cases[] = {{91.0f, true, true}, {91.0f, false, true}, {45.0f, false, false}, {339.0f, true, true}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemGravityTurner> lid = Item<Game::PuzzleItemGravityTurner>("Lid");
        lid->weight = Make("Weight")->get_transform();
        Begin(lid);
        Place(lid, c.at);
        // Declared outside the if so that the reference to the touch lasts through the step.
        qv::Ref<Game::TouchInfo> touch;
        if (c.held)
            touch = Grab(lid, Vector3{0.3f, 0, 0});
        Step(lid);
        EXPECT_EQ(lid->get_IsSolved(), c.solved) << c.at << (c.held ? " held" : "");
        if (!c.solved)
            continue;
        // Put back well below 90 and stepped again, so a solve worked out afresh from the angle
        // each step would be lost here.
        Place(lid, 10.0f);
        Step(lid, 5);
        EXPECT_TRUE(lid->get_IsSolved()) << c.at << ": it never unsolves";
    }
}

TEST_F(SnapLeverTest, AGravityTurnerIsPulledByItsWeightAndWithoutOneAssertsOnceAndOnlyDamps)
{
    // Created before the first Begin, since the failed assert is raised while the turner without a
    // weight starts up.
    FailedAsserts asserts;
    qv::Ref<Game::PuzzleItemGravityTurner> bare = Begin(Item<Game::PuzzleItemGravityTurner>("Bare"));
    EXPECT_EQ(asserts.size(), 1u);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("Bare"), std::string::npos);
    Place(bare, 45.0f);
    bare->set_Velocity(100.0f);
    Step(bare);
    // Damping leaves the fraction 0.01 of the velocity after one second, so a step of 0.02 s
    // leaves 0.01 to the power 0.02, about 0.912: 100 becomes about 91.2. Any pull would show as a
    // further difference.
    EXPECT_NEAR(bare->get_Velocity(), 100.0f * std::pow(0.01f, kStep), 1e-3f) << "damped only";

    // A weight one unit along +x of an item turning about +z pulls it the negative way.
    qv::Ref<Game::PuzzleItemGravityTurner> lid = Item<Game::PuzzleItemGravityTurner>("Lid", Vector3{0, 3, 0});
    // With damping off, the velocity after one step is the pull alone.
    lid->damping = 0.0f;
    lid->weight = Make("Weight")->get_transform();
    // The item turns about (0, 3, 0), so the weight is one unit to the side and two above. Only
    // the sideways distance gives a downward pull any leverage, so the height does not enter the
    // result.
    lid->weight->set_position(Vector3{1, 5, 0});
    Begin(lid);
    Place(lid, 45.0f);
    Step(lid);
    // From rest, one step of 0.02 s at 1000 degrees per second squared gives -20.
    EXPECT_NEAR(lid->get_Velocity(), -kStep * 1000.0f, 1e-2f);
    // Still the one assert from the bare turner: an item with its weight set adds none.
    EXPECT_EQ(asserts.size(), 1u);
}

TEST_F(SnapLeverTest, ASnapLeverFallsIntoTheNearerStopAndSolvesOnlyLetGoNearTheLowerOne)
{
    // The stops are at 0 and -90, so the lever tips over at -45: -46 falls to the lower stop and
    // solves, -40 goes back to 0 and does not.
    const struct
    {
        float releasedAt, restsAt;
        bool solved;
    } cases[] = {{-50.0f, -90.0f, true}, {-40.0f, 0.0f, false}, {-46.0f, -90.0f, true}, {-10.0f, 0.0f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSnapLever> lever = Begin(Item<Game::PuzzleItemSnapLever>("Lever"));
        Place(lever, c.releasedAt);
        // 200 steps are 4 s, long enough for a lever to settle from any of these angles.
        Step(lever, 200);
        EXPECT_NEAR(lever->GetTotalAngle(), c.restsAt, 1.0f) << c.releasedAt;
        EXPECT_EQ(lever->get_IsSolved(), c.solved) << c.releasedAt;
        // Compared exactly, since a lever that has come to rest has its velocity set to zero and
        // not merely damped towards it.
        EXPECT_EQ(lever->get_Velocity(), 0.0f) << c.releasedAt << ": at rest";
    }
}

TEST_F(SnapLeverTest, ASnapLeverHeldAtItsLowerStopWaitsForTheFingerToLift)
{
    qv::Ref<Game::PuzzleItemSnapLever> lever = Begin(Item<Game::PuzzleItemSnapLever>("Lever"));
    // Already at the solving angle, so the finger is the only thing that can hold the solve back
    // during the 20 steps.
    Place(lever, -90.0f);
    qv::Ref<Game::TouchInfo> touch = Grab(lever, Vector3{0.3f, 0, 0});
    Step(lever, 20);
    EXPECT_FALSE(lever->get_IsSolved());
    Lift(lever, touch);
    // One step after the lift is enough; the solve is checked in the step, not in the lift itself.
    Step(lever);
    EXPECT_TRUE(lever->get_IsSolved());
}

TEST_F(SnapLeverTest, ALeversRecordHoldsNoVelocitySoOneTakenWhileItSettlesRestsElsewhereAndOneTakenAtRestStays)
{
    // Let go at -50 it is solved within 2 degrees of its stop, still falling; it rests within 1.
    qv::Ref<Game::PuzzleItemSnapLever> lever = Begin(Item<Game::PuzzleItemSnapLever>("Lever"));
    Place(lever, -50.0f);
    // Stops at the very step that solves the lever, while it is still moving. The bound of 200
    // keeps a lever that never solves from hanging the test; the assert below then reports it.
    for (int i = 0; i < 200 && !lever->get_IsSolved(); ++i)
        Step(lever);
    ASSERT_TRUE(lever->get_IsSolved());
    ASSERT_LT(lever->get_Velocity(), 0.0f) << "solved while falling";
    const float solvedAt = lever->GetTotalAngle();
    // If the lever were already within its last degree, both records would hold an angle it can
    // rest at and the two cases below could not be told apart.
    ASSERT_GT(std::fabs(solvedAt + 90.0f), 1.0f) << "beyond the 1 degree it rests within";
    qv::Ref<Game::PuzzleItemRotateState> settling = qv::As<Game::PuzzleItemRotateState>(lever->CreateState());
    lever->SaveState(settling);
    // Another 2 s let the same lever finish its fall, so the second record differs from the first
    // in being taken at rest.
    Step(lever, 100);
    ASSERT_EQ(lever->get_Velocity(), 0.0f);
    const float restsAt = lever->GetTotalAngle();
    qv::Ref<Game::PuzzleItemRotateState> resting = qv::As<Game::PuzzleItemRotateState>(lever->CreateState());
    lever->SaveState(resting);

    const struct
    {
        const char* name;
        qv::Ref<Game::PuzzleItemRotateState> record;
        bool restsWhereTheFirstDid;
    } cases[] = {{"settling", settling, false}, {"resting", resting, true}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSnapLever> loaded = Begin(Item<Game::PuzzleItemSnapLever>("Loaded"));
        loaded->LoadState(c.record, 1);
        // The velocity is zero straight after loading, for the settling record too, although it
        // was taken from a lever in motion.
        EXPECT_EQ(loaded->get_Velocity(), 0.0f) << c.name;
        Step(loaded, 100);
        EXPECT_TRUE(loaded->get_IsSolved()) << c.name;
        EXPECT_EQ(loaded->get_Velocity(), 0.0f) << c.name;
        EXPECT_LE(std::fabs(loaded->GetTotalAngle() + 90.0f), 1.0f) << c.name;
        // Falling from rest at the solve's angle it enters the last degree elsewhere.
        EXPECT_EQ(loaded->GetTotalAngle() == restsAt, c.restsWhereTheFirstDid)
            << c.name << ": " << loaded->GetTotalAngle() << " vs " << restsAt;
    }
}

TEST_F(SnapLeverTest, TheHalfwayClipPlaysPassingHalfwayDownwardsOnly)
{
    // At -200 degrees per second one step covers about 4 degrees, so -44 passes -45 at once. From
    // -40 at -100 it takes a few steps of about 2 degrees, well within the ten. From -46 upwards
    // it crosses the same angle and must stay silent.
    const struct
    {
        float from, velocity;
        int clicks;
    } cases[] = {{-44.0f, -200.0f, 1}, {-46.0f, 200.0f, 0}, {-40.0f, -100.0f, 1}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemSnapLever> lever = Item<Game::PuzzleItemSnapLever>("Lever");
        qv::Ref<TarvoEngine::AudioClip> click = Clip("click.wav", 1.0f);
        lever->halfwayClip = click;
        Begin(lever);
        Place(lever, c.from);
        Grab(lever, Vector3{0.3f, 0, 0});
        // Set after the grab, so that taking hold of the lever cannot replace the speed under
        // test.
        lever->set_Velocity(c.velocity);
        Step(lever, 10);
        EXPECT_EQ(PooledWith(click), c.clicks) << c.from << " at " << c.velocity;
    }
}

TEST_F(SnapLeverTest, ARestoredAnimatedLeverPosesItsStatesFromItsAngleWhileAsleep)
{
    clips.push_back(MakeLegacyClip("Up", 1.0f));
    clips.push_back(MakeLegacyClip("Side", 1.0f));
    qv::Ref<TarvoEngine::GameObject> rig = Make("Rig");
    qv::Ref<TarvoEngine::Animation> animation = rig->AddComponent<TarvoEngine::Animation>();
    // The clips are native objects, so they are handed to the native Animation behind the managed
    // one.
    auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
    dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
    for (::AnimationClip* c : clips)
        used.push_back(PPtr<::AnimationClip>(c));
    // The clips have to be in place before Begin, where the lever looks up its two states by name.
    native->SetClips(used);

    qv::Ref<Game::PuzzleItemAnimatedSnapLever> lever = Item<Game::PuzzleItemAnimatedSnapLever>("Lever");
    lever->animationObject = rig;
    lever->stateNameA = Text("Up");
    lever->stateNameB = Text("Side");
    lever->blend = 0.25f;
    Begin(lever);
    ASSERT_TRUE(qv::IsLive(lever->stateA.get()) && qv::IsLive(lever->stateB.get()));
    EXPECT_EQ(lever->stateB->get_layer(), 1);
    EXPECT_EQ(lever->stateA->get_wrapMode(), TarvoEngine::WrapMode::PingPong);

    qv::Ref<Game::PuzzleItemAnimatedSnapLeverState> record =
        qv::As<Game::PuzzleItemAnimatedSnapLeverState>(lever->CreateState());
    lever->SaveState(record);
    // The angle is stored within one turn beside a count of turns: 315 - 360 = -45. Of the way to
    // the lower stop at -90 that is a half, so a clip of one second is sampled at 0.5.
    record->angle = 315.0f; // -45, halfway down
    record->turns = -1;
    record->Enabled = false;
    record->lowerStop = -90.0f;
    lever->LoadState(record, 1);
    EXPECT_FALSE(lever->get_enabled());
    EXPECT_NEAR(rig->get_transform()->get_localPosition().x, 0.5f, 1e-3f) << "sampled at half the clip";
    EXPECT_FLOAT_EQ(lever->stateB->get_weight(), 0.25f);
    // The two weights add up to one: a blend of 0.25 goes to state B and the rest to A.
    EXPECT_FLOAT_EQ(lever->stateA->get_weight(), 0.75f);
    // The states are switched on only for the sample. Left on, the rig would go on playing while
    // the lever sleeps.
    EXPECT_FALSE(lever->stateA->get_enabled()) << "asleep, the states are off again";

    // A saved lower stop of 0 or not a number keeps the scene's, with one report.
    for (float bad : {0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        LogLines().clear();
        record->lowerStop = bad;
        lever->LoadState(record, 1);
        EXPECT_FLOAT_EQ(lever->lowerStop, -90.0f);
        EXPECT_EQ(Warnings().size(), 1u) << bad;
    }
}

TEST_F(SnapLeverTest, TheFingersPlaceBetweenThePointsBlendsTheStatesAndCoincidingPointsKeepTheBlend)
{
    clips.push_back(MakeLegacyClip("Up", 1.0f));
    clips.push_back(MakeLegacyClip("Side", 1.0f));
    qv::Ref<TarvoEngine::GameObject> rig = Make("Rig");
    qv::Ref<TarvoEngine::Animation> animation = rig->AddComponent<TarvoEngine::Animation>();
    auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
    dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
    for (::AnimationClip* c : clips)
        used.push_back(PPtr<::AnimationClip>(c));
    native->SetClips(used);
    // The finger ends at x = -1 in each case. From A at 1 to B at -0.6 it has gone 2 of 1.6 units,
    // a fraction of 1.25 that is clamped to 1. With both points in one place there is no length to
    // divide by.
    const struct
    {
        Vector3 a, b;
        float expected;
    } cases[] = {
        {Vector3{-1, 0.3f, 0}, Vector3{1, 0.3f, 0}, 0.0f},    // finger at A's end: state A alone
        {Vector3{1, 0.3f, 0}, Vector3{-0.6f, 0.3f, 0}, 1.0f}, // past B: clamped to state B alone
        {Vector3{0, 0, 0}, Vector3{0, 0, 0}, 0.4f},           // coinciding: the blend stays
    };
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemAnimatedSnapLever> lever = Item<Game::PuzzleItemAnimatedSnapLever>("Lever");
        lever->animationObject = rig;
        lever->stateNameA = Text("Up");
        lever->stateNameB = Text("Side");
        // Starts at a value that is neither end, so a blend that was changed and one that was left
        // alone can be told apart.
        lever->blend = 0.4f;
        lever->pointA = Make("A")->get_transform();
        lever->pointA->set_position(c.a);
        lever->pointB = Make("B")->get_transform();
        lever->pointB->set_position(c.b);
        Begin(lever);
        qv::Ref<Game::TouchInfo> touch = Grab(lever, Vector3{0.3f, 0.3f, 0});
        Drag(lever, touch, Vector3{-1.0f, 0.3f, 0});
        // The blend and the weights are read after a step, once the lever has taken in the
        // finger's new place.
        Step(lever);
        EXPECT_NEAR(lever->blend, c.expected, 0.05f) << c.expected;
        EXPECT_NEAR(lever->stateB->get_weight(), lever->blend, 1e-6f);
    }
}
} // namespace SnapLeverTests
} // namespace GameTest
