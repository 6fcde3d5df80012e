// The wind-up and unscrew items on the user's path (fixed steps of 0.02 s, touches through the
// receiver): the ratchet holds and without it the key turns back to 0; the solve window is strict;
// the clip follows the angle while awake, a load shows the saved pose without playing (unless the
// done message came), and every entry of the multiple item is posed; the unscrew item travels in
// proportion to the angle between its stops, without inertia.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemWindAnimation.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <cmath>

namespace GameTest
{
namespace WindUpTests
{
using TarvoEngine::Vector3;

// Tests place a key at a total angle by loading a record, then turn it with a grabbed touch and a
// set velocity. The clips are native objects owned by the fixture, while the animations that use
// them belong to the world.
class WindUpTest : public RotateFixture
{
  protected:
    void TearDown() override
    {
        // The world goes first, because its Animation components still refer to the clips
        // destroyed below.
        RotateFixture::TearDown();
        for (::AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
    // An object whose Animation holds one 2-second clip "Wind" (position x eased from 0 to 1).
    qv::Ref<TarvoEngine::Animation> Rig(const char* name)
    {
        // The raw pointer is kept for TearDown. Rigs may share the clip name, since each call
        // makes its own clip and its own Animation.
        clips.push_back(MakeLegacyClip("Wind", 2.0f));
        qv::Ref<TarvoEngine::Animation> animation = Add<TarvoEngine::Animation>(Make(name));
        auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        used.push_back(PPtr<::AnimationClip>(clips.back()));
        native->SetClips(used);
        return animation;
    }
    static float PoseX(const qv::Ref<TarvoEngine::Animation>& a)
    {
        // The clip moves the object that carries the Animation, so its local x shows which pose
        // was sampled.
        return a->get_gameObject()->get_transform()->get_localPosition().x;
    }
    // The eased curve at a share of the clip.
    static float Eased(float u) { return u * u * (3.0f - 2.0f * u); }
    static qv::Ref<Game::PuzzleItemRotateState> At(const qv::Ref<Game::PuzzleItemRotate>& item, float degrees)
    {
        // The record comes from the item itself, so it has the item's own state type, and
        // SaveState fills the remaining fields before the angle is replaced.
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(item->CreateState());
        item->SaveState(record);
        // floor keeps the angle in 0 to 360 for negative totals too: -90 becomes turn -1 and angle
        // 270, while 718.5 becomes turn 1 and angle 358.5.
        const float turns = std::floor(degrees / 360.0f);
        record->angle = degrees - turns * 360.0f;
        record->turns = int32_t(turns);
        return record;
    }
    static void PlaceAt(const qv::Ref<Game::PuzzleItemRotate>& item, float degrees)
    {
        // The load alone leaves a clip unplayed, so WakeUp follows for tests that need the item
        // running.
        item->LoadState(At(item, degrees), 1);
        item->WakeUp();
    }
    static qv::Ref<System::String> Name() { return System::String::FromUtf8("Wind"); }
    std::vector<::AnimationClip*> clips;
};

TEST_F(WindUpTest, TheRatchetHoldsAndWithoutItTheKeyTurnsBackToZeroAndTheWindowIsStrict)
{
    for (bool ratchet : {true, false})
    {
        qv::Ref<Game::PuzzleItemWindAnimation> key = Item<Game::PuzzleItemWindAnimation>("Key");
        key->ratchet = ratchet;
        Begin(key);
        PlaceAt(key, 100.0f);
        Grab(key, Vector3{0.3f, 0, 0});
        key->set_Velocity(-300.0f);
        // 40 steps are 0.8 s. At a steady 300 degrees a second the key would cover 240 degrees,
        // well past the 100 it has, so a result of 0 also shows that it stops there.
        Step(key, 40);
        EXPECT_NEAR(key->GetTotalAngle(), ratchet ? 100.0f : 0.0f, 1e-3f) << ratchet;
    }
    const struct
    {
        float at;
        bool solved;
    } cases[] = {{718.0f, false}, {718.5f, true}, {720.0f, true}, {360.0f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemWindAnimation> key = Begin(Item<Game::PuzzleItemWindAnimation>("Key"));
        PlaceAt(key, c.at);
        Step(key);
        EXPECT_EQ(key->get_IsSolved(), c.solved) << c.at;
    }
}

TEST_F(WindUpTest, TheClipFollowsTheAngleAwakeAndALoadShowsThePoseWithoutPlayingUnlessDone)
{
    qv::Ref<Game::PuzzleItemWindAnimation> key = Item<Game::PuzzleItemWindAnimation>("Key");
    key->animation = Rig("Music Box");
    key->clipName = Name();
    Begin(key);
    EXPECT_TRUE(key->animation->IsPlaying(Name())) << "awake: playing at speed 0";
    EXPECT_FLOAT_EQ(key->animation->get_Item(Name())->get_speed(), 0.0f);
    Grab(key, Vector3{0.3f, 0, 0});
    key->set_Velocity(180.0f);
    // 10 steps of 0.02 s at 180 degrees a second turn the key 36 degrees. That is 36 / 720 of the
    // 2-second clip, or 0.1 s.
    Step(key, 10);
    EXPECT_NEAR(key->animation->get_Item(Name())->get_time(), 36.0f / 720.0f * 2.0f, 1e-4f);

    qv::Ref<Game::PuzzleItemWindAnimation> loaded = Item<Game::PuzzleItemWindAnimation>("Loaded Key");
    loaded->animation = Rig("Loaded Box");
    loaded->clipName = Name();
    Begin(loaded);
    // No WakeUp follows, so this is the load by itself: 360 of 720 degrees poses the clip at its
    // middle.
    loaded->LoadState(At(loaded, 360.0f), 1);
    EXPECT_NEAR(PoseX(loaded->animation), Eased(0.5f), 1e-3f);
    EXPECT_FALSE(loaded->animation->IsPlaying(Name()));

    loaded->get_gameObject()->SendMessage(System::String::FromUtf8(Game::Names::kWindAnimationDoneMessage), nullptr,
                                          TarvoEngine::SendMessageOptions::RequireReceiver);
    ASSERT_TRUE(loaded->get_AnimationDone());
    // The record is saved after the message, so it carries the done flag along with the full 720
    // degrees.
    qv::Ref<Game::PuzzleItemRotateState> done = At(loaded, 720.0f);
    ASSERT_TRUE(qv::As<Game::PuzzleItemWindAnimationState>(done)->animationDone);
    qv::Ref<Game::PuzzleItemWindAnimation> after = Item<Game::PuzzleItemWindAnimation>("Done Key");
    after->animation = Rig("Done Box");
    after->clipName = Name();
    Begin(after);
    after->LoadState(done, 1);
    EXPECT_TRUE(after->get_AnimationDone());
    // Posing the clip for 720 degrees would give x = 1, so 0 proves that the done flag kept the
    // load from touching the pose.
    EXPECT_NEAR(PoseX(after->animation), 0.0f, 1e-4f) << "the level's own pose stays";
}

TEST_F(WindUpTest, EveryEntryOfTheMultipleItemIsPosedOnLoad)
{
    qv::Ref<Game::PuzzleItemWindMultipleAnimations> crank = Item<Game::PuzzleItemWindMultipleAnimations>("Crank");
    // The new array's entries are null until the loop fills them, and that has to happen before
    // Begin.
    crank->clips = Game::WindAnimationEntryArray::New(2);
    for (int i = 0; i < 2; ++i)
    {
        qv::Ref<Game::PuzzleItemWindMultipleAnimations::Entry> e =
            qv::New<Game::PuzzleItemWindMultipleAnimations::Entry>();
        e->animation = Rig(i == 0 ? "Gear A" : "Gear B");
        e->clipName = Name();
        crank->clips->Data()[i] = e;
    }
    Begin(crank);
    crank->LoadState(At(crank, 180.0f), 1);
    for (int i = 0; i < 2; ++i)
    {
        // 180 / 720 is a quarter of the clip, where the eased pose is 0.15625.
        EXPECT_NEAR(PoseX(crank->clips->Data()[i]->animation), Eased(0.25f), 1e-3f) << i;
        EXPECT_FALSE(crank->clips->Data()[i]->animation->IsPlaying(Name())) << i;
    }
}

TEST_F(WindUpTest, AnUnscrewItemTravelsInProportionBetweenItsStopsWithoutInertia)
{
    const struct
    {
        float at, travel;
        bool solved;
    } cases[] = {{-360.0f, 1.0f, false}, {-720.0f, 2.0f, true}, {-90.0f, 0.25f, false}};
    for (const auto& c : cases)
    {
        qv::Ref<Game::PuzzleItemUnscrew> cap = Item<Game::PuzzleItemUnscrew>("Cap", Vector3{0, 0, 0});
        cap->moveDistance = 2.0f;
        Begin(cap);
        PlaceAt(cap, c.at);
        Step(cap);
        EXPECT_NEAR(cap->get_transform()->get_localPosition().y, c.travel, 1e-4f) << c.at;
        EXPECT_EQ(cap->get_IsSolved(), c.solved) << c.at;
    }
    qv::Ref<Game::PuzzleItemUnscrew> cap = Begin(Item<Game::PuzzleItemUnscrew>("Cap"));
    qv::Ref<Game::TouchInfo> touch = Grab(cap, Vector3{0.3f, 0, 0});
    // A positive velocity pushes against the stop at 0. Three free steps would have turned the cap
    // 6 degrees.
    cap->set_Velocity(100.0f);
    Step(cap, 3);
    EXPECT_NEAR(cap->GetTotalAngle(), 0.0f, 1e-3f) << "it stops at 0";
    cap->set_Velocity(-100.0f);
    Step(cap, 3);
    // The velocity is set while the finger is down, so the step after the lift shows whether it
    // survives the release.
    Lift(cap, touch);
    Step(cap);
    EXPECT_FLOAT_EQ(cap->get_Velocity(), 0.0f) << "no inertia";
}
} // namespace WindUpTests
} // namespace GameTest
