// The spring-return rotator and the bell on the user's path (fixed steps of 0.02 s, touches through
// the receiver): a spring of 0 is its base, the return to rest only when let go; the clapper's
// torque, strikes (one sound within the interval, the velocity changed each time, volume by speed)
// and pinned offsets with the clapper placed once a frame.
#include "Game/Scripts/PuzzleItems/PuzzleItemBell.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace BellTests
{
using TarvoEngine::Vector3;

class BellTest : public RotateFixture
{
  protected:
    template <class T> static void PlaceAt(const qv::Ref<T>& item, float degrees)
    {
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(item->CreateState());
        item->SaveState(record);
        record->angle = degrees;
        record->turns = 0;
        item->LoadState(record, 1);
        item->WakeUp();
    }
    // A bell at the origin turning about +z, its clapper at `clapperAt` weighted at `weightAt`.
    qv::Ref<Game::PuzzleItemBell> Bell(Vector3 clapperAt, Vector3 weightAt, float lower, float upper, bool start = true)
    {
        qv::Ref<Game::PuzzleItemBell> bell = Item<Game::PuzzleItemBell>("Bell");
        bell->lowerAngle = -90.0f;
        bell->upperAngle = 90.0f;
        bell->clapper = Make("Clapper")->get_transform();
        bell->clapper->set_position(clapperAt);
        bell->clapperWeight = Make("Weight")->get_transform();
        bell->clapperWeight->set_position(weightAt);
        bell->swingAxis = Vector3{0, 0, 1};
        bell->lowerOffset = lower;
        bell->upperOffset = upper;
        ring = Clip("ring.wav", 1.0f);
        bell->ringClips->Add(ring);
        return start ? Begin(bell) : bell;
    }
    // The volume of the last pool source given the ring clip (-1 without one).
    float RingVolume() const
    {
        qv::Ref<TarvoEngine::GameObject> root = Game::SoundPool::Root();
        float v = -1.0f;
        if (!qv::IsLive(root.get()))
            return v;
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::AudioSource>>> all = root->GetComponents<TarvoEngine::AudioSource>();
        for (int32_t i = 0; i < all->Length(); ++i)
            if (all->Data()[i]->get_clip().get() == ring.get())
                v = all->Data()[i]->get_volume();
        return v;
    }
    qv::Ref<TarvoEngine::AudioClip> ring;
};

TEST_F(BellTest, ASpringOfZeroMovesAsItsBaseAndReturnsTheLetGoItemToRestButNotTheHeldOne)
{
    qv::Ref<Game::PuzzleItemFreeRotateBetweenPoints> plain =
        Begin(Item<Game::PuzzleItemFreeRotateBetweenPoints>("Plain", Vector3{3, 0, 0}));
    qv::Ref<Game::PuzzleItemFreeRotateBetweenPointsWithSpring> unsprung =
        Item<Game::PuzzleItemFreeRotateBetweenPointsWithSpring>("Unsprung", Vector3{-3, 0, 0});
    unsprung->restAngle = 10.0f;
    Begin(unsprung);
    for (const qv::Ref<Game::PuzzleItemFreeRotateBetweenPoints>& item :
         {plain, qv::Ref<Game::PuzzleItemFreeRotateBetweenPoints>(unsprung)})
    {
        PlaceAt(item, 60.0f);
        item->set_Velocity(-30.0f);
        Step(item, 30);
    }
    EXPECT_FLOAT_EQ(unsprung->GetTotalAngle(), plain->GetTotalAngle());
    EXPECT_FLOAT_EQ(unsprung->get_Velocity(), plain->get_Velocity());

    for (bool held : {false, true})
    {
        qv::Ref<Game::PuzzleItemFreeRotateBetweenPointsWithSpring> lid =
            Item<Game::PuzzleItemFreeRotateBetweenPointsWithSpring>("Lid");
        lid->springStrength = 20.0f;
        lid->restAngle = 10.0f;
        lid->damping = 0.9f;
        Begin(lid);
        PlaceAt(lid, 60.0f);
        if (held)
            Grab(lid, Vector3{0.3f, 0, 0});
        Step(lid, 400);
        EXPECT_NEAR(lid->GetTotalAngle(), held ? 60.0f : 10.0f, 0.5f) << (held ? "held" : "let go");
    }
}

TEST_F(BellTest, TheClapperWeightBelowThePivotGivesNoTorqueAndBesideItSwingsTheClapper)
{
    qv::Ref<Game::PuzzleItemBell> below = Bell(Vector3{0, 0, 0}, Vector3{0, -1, 0}, -60.0f, 60.0f);
    Step(below, 5);
    EXPECT_EQ(below->get_SwingVelocity(), 0.0f);
    EXPECT_EQ(below->get_SwingAngle(), 0.0f);

    qv::Ref<Game::PuzzleItemBell> beside = Bell(Vector3{0, 0, 0}, Vector3{1, -1, 0}, -60.0f, 60.0f);
    Step(beside);
    // Lever (-1, 0, 0) under the default scale's upward force of 1000 turns it the negative way.
    EXPECT_NEAR(beside->get_SwingVelocity(), -20.0f * std::pow(0.1f, kStep), 1e-3f);
    EXPECT_TRUE(beside->get_enabled()) << "a swinging clapper keeps the bell awake";
}

TEST_F(BellTest, StrikesWithinTheIntervalSoundOnceChangeTheVelocityEachTimeAndTheVolumeFollowsTheSpeed)
{
    // Pinned (both offsets 0): every motion of the clapper against the bell is a strike.
    qv::Ref<Game::PuzzleItemBell> bell = Bell(Vector3{0, 0, 0}, Vector3{0, -1, 0}, 0.0f, 0.0f);
    Step(bell, 6); // past the first interval
    const float keep = std::pow(0.1f, kStep);
    bell->set_SwingVelocity(30.0f);
    Step(bell);
    EXPECT_EQ(PooledWith(ring), 1);
    EXPECT_FLOAT_EQ(RingVolume(), 1.0f);
    EXPECT_NEAR(bell->get_SwingVelocity(), 30.0f * keep * -0.3f, 1e-3f) << "reversed, restitution 0.3";
    bell->set_SwingVelocity(30.0f);
    Step(bell);
    EXPECT_EQ(PooledWith(ring), 1) << "within 0.1 s: silent";
    EXPECT_NEAR(bell->get_SwingVelocity(), 30.0f * keep * -0.3f, 1e-3f) << "the velocity still changes";
    EXPECT_EQ(bell->get_SwingAngle(), bell->GetTotalAngle()) << "pinned to the bell";

    const struct
    {
        float relative;
        int sounds;
    } cases[] = {{8.0f / 0.955f, 0}, {20.0f / 0.955f, 1}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemBell> b = Bell(Vector3{0, 0, 0}, Vector3{0, -1, 0}, 0.0f, 0.0f);
        Step(b, 6);
        b->set_SwingVelocity(c.relative);
        Step(b);
        EXPECT_EQ(PooledWith(ring), c.sounds) << c.relative;
        if (c.sounds > 0)
        {
            EXPECT_FLOAT_EQ(RingVolume(), 1.0f);
        }
    }
}

TEST_F(BellTest, ThePinnedClapperIsPlacedAtTheBellsAngleOnceAFrame)
{
    qv::Ref<Game::PuzzleItemBell> bell = Bell(Vector3{0, 1, 0}, Vector3{0, 0, 0}, 0.0f, 0.0f, false);
    bell->pivotOverride = Make("Pivot")->get_transform();
    Begin(bell);
    PlaceAt(bell, 30.0f);
    Step(bell);
    EXPECT_NEAR(bell->get_SwingAngle(), 30.0f, 1e-3f);
    EXPECT_NEAR(bell->clapper->get_position().y, 1.0f, 1e-5f) << "not moved before the late update";
    bell->LateUpdate();
    // About the override pivot at the origin: (0, 1) turned by 30 degrees.
    EXPECT_NEAR(bell->clapper->get_position().x, -0.5f, 1e-3f);
    EXPECT_NEAR(bell->clapper->get_position().y, 0.866f, 1e-3f);
}
} // namespace BellTests
} // namespace GameTest
