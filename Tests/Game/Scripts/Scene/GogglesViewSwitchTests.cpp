// The goggles view switch: arming captures the mask in use, the flicker sequence's end switches
// the view only while a switch waits, unarmed requests only assert, stopping the animation returns
// to the normal view, and the switch sounds leave the last of several clips out.
#include "Game/Camera/Goggles.h"
#include "Game/Scripts/Scene/GogglesViewSwitch.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Tests/Game/PuzzleTestSupport.h"

namespace GameTest::ViewSwitch
{
// Takes the view switch through arming, switching in and switching out with a real goggles
// component, and reads the result from the main camera's culling mask, the switch's state and the
// sounds played. A request starts a flicker sequence, and the switch happens when the goggles
// report its end, which the tests bring about by updating the goggles until their frames run out.
// SwitchInNow and SwitchOutNow do without the sequence.
class GogglesViewSwitchTest : public PuzzleFixture
{
  protected:
    // The two masks share no bit, so a mask that was combined instead of replaced would show.
    static constexpr int32_t kStartMask = 0x0F, kViewMask = 0x100;

    void SetUp() override
    {
        PuzzleFixture::SetUp();
        camera = TarvoEngine::Camera::get_main();
        // Set before Start, which saves the camera's mask for the first time.
        camera->set_cullingMask(kStartMask);
        goggles = Add<Game::Goggles>(Make("Goggles"));
        goggles->frameTextures = qv::Array<qv::Ref<TarvoEngine::Texture>>::New(4);
        qv::Ref<TarvoEngine::GameObject> go = Make("View Switch");
        Add<TarvoEngine::Animation>(go);
        viewSwitch = Add<Game::GogglesViewSwitch>(go);
        viewSwitch->ViewMask = TarvoEngine::LayerMask::FromInt(kViewMask);
        clips = Game::ViewSwitchClips::New(3);
        for (int32_t i = 0; i < 3; ++i)
            clips->Data()[i] = Clip(("switch" + std::to_string(i) + ".wav").c_str(), 0.25f);
        viewSwitch->Clips = clips;
        viewSwitch->Start();
    }
    // Ends a flicker sequence the way the eyepiece does: its frames run out in its Update.
    void FinishSequence()
    {
        // One frame is played and at most four updates follow, so a sequence that never ends fails
        // the check below instead of hanging the test.
        goggles->PlayLastFrames(1);
        for (int i = 0; i < 4 && goggles->get_FramesPlaying(); ++i)
            goggles->Update();
        ASSERT_FALSE(goggles->get_FramesPlaying());
    }
    // Summed over all the clips, because the switch picks one of several and a test cannot know
    // which.
    int32_t Switches() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < clips->Length(); ++i)
            n += PooledWith(clips->Data()[i]);
        return n;
    }

    qv::Ref<TarvoEngine::Camera> camera;
    qv::Ref<Game::Goggles> goggles;
    qv::Ref<Game::GogglesViewSwitch> viewSwitch;
    qv::Ref<Game::ViewSwitchClips> clips;
};

TEST_F(GogglesViewSwitchTest, ArmingCapturesTheMaskInUseThenAndTheSequenceSwitchesInAndOut)
{
    EXPECT_EQ(viewSwitch->get_SavedMask().get_value(), kStartMask);
    // Changed between Start and arming, so the saved mask tells which of the two moments counts.
    camera->set_cullingMask(0x30);
    viewSwitch->SetArmed(true);
    EXPECT_EQ(viewSwitch->get_SavedMask().get_value(), 0x30) << "the mask of the arming moment";
    viewSwitch->StartSwitchIn(1);
    EXPECT_EQ(viewSwitch->get_State(), Game::GogglesViewSwitch::kEntering);
    EXPECT_EQ(camera->get_cullingMask(), 0x30) << "nothing switches before the sequence ends";
    FinishSequence();
    EXPECT_EQ(viewSwitch->get_State(), Game::GogglesViewSwitch::kSecond);
    // The view mask replaces the camera's mask: the result is 0x100 and not 0x130.
    EXPECT_EQ(camera->get_cullingMask(), kViewMask);
    EXPECT_EQ(Switches(), 1);
    viewSwitch->StartSwitchOut(1);
    FinishSequence();
    EXPECT_EQ(viewSwitch->get_State(), Game::GogglesViewSwitch::kNormal);
    // Back to 0x30 as saved on arming, not to the 0x0F that Start had found.
    EXPECT_EQ(camera->get_cullingMask(), 0x30);
    EXPECT_EQ(Switches(), 2);
}

TEST_F(GogglesViewSwitchTest, ASequenceEndingWithNoSwitchWaitingLogsAndLeavesTheView)
{
    viewSwitch->SetArmed(true);
    for (bool second : {false, true})
    {
        SCOPED_TRACE(second ? "second view" : "normal view");
        // Enters the second view without a sequence, so no switch is left waiting when the next
        // one ends.
        if (second)
            viewSwitch->SwitchInNow();
        const int32_t mask = camera->get_cullingMask();
        const int32_t state = viewSwitch->get_State();
        const int32_t sounds = Switches();
        // Cleared after the switch and the readings, so the single line expected below comes from
        // the end of the sequence.
        LogLines().clear();
        FinishSequence();
        ASSERT_EQ(LogLines().size(), 1u);
        EXPECT_EQ(LogLines()[0].substr(0, 2), "0 ");
        EXPECT_EQ(camera->get_cullingMask(), mask);
        EXPECT_EQ(viewSwitch->get_State(), state);
        EXPECT_EQ(Switches(), sounds);
    }
}

TEST_F(GogglesViewSwitchTest, UnarmedRequestsOnlyAssert)
{
    FailedAsserts asserts;
    viewSwitch->StartSwitchIn(2);
    viewSwitch->StartSwitchOut(2);
    viewSwitch->SwitchInNow();
    viewSwitch->SwitchOutNow();
    // One assert for each of the four requests, so none is passed over silently.
    EXPECT_EQ(asserts.size(), 4u);
    EXPECT_EQ(viewSwitch->get_State(), Game::GogglesViewSwitch::kNormal);
    EXPECT_EQ(camera->get_cullingMask(), kStartMask);
    EXPECT_FALSE(goggles->get_FramesPlaying()) << "no sequence started";
    EXPECT_EQ(Switches(), 0);
    // A refused request is reported by its assert and adds no log line.
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(GogglesViewSwitchTest, StoppingTheAnimationOutsideTheNormalViewRestoresTheSavedMask)
{
    viewSwitch->SetArmed(true);
    viewSwitch->PlayAnimation(false);
    // Stopping in the normal view must not play a switch sound, although it asks for the view that
    // is already there.
    EXPECT_EQ(Switches(), 0) << "already normal: no switch";
    viewSwitch->SwitchInNow();
    ASSERT_EQ(camera->get_cullingMask(), kViewMask);
    viewSwitch->PlayAnimation(false);
    EXPECT_EQ(viewSwitch->get_State(), Game::GogglesViewSwitch::kNormal);
    EXPECT_EQ(camera->get_cullingMask(), kStartMask);
    // Here the switch is still waiting and the camera has not changed, so the stop has to reset
    // the state and not just the mask.
    viewSwitch->StartSwitchIn(1);
    viewSwitch->PlayAnimation(false);
    EXPECT_EQ(viewSwitch->get_State(), Game::GogglesViewSwitch::kNormal) << "a waiting switch is dropped too";
}

TEST_F(GogglesViewSwitchTest, OfThreeClipsOnlyTheFirstTwoArePlayed)
{
    viewSwitch->SetArmed(true);
    // Each call plays a sound even when the second view is already on. If both clips are equally
    // likely, the chance that 40 picks miss one of them is about 2 in a million million.
    for (int i = 0; i < 40; ++i)
        viewSwitch->SwitchInNow();
    EXPECT_EQ(PooledWith(clips->Data()[2]), 0);
    EXPECT_GT(PooledWith(clips->Data()[0]), 0);
    EXPECT_GT(PooledWith(clips->Data()[1]), 0);
}

TEST_F(GogglesViewSwitchTest, TheControlledObjectsAreHiddenAndShown)
{
    viewSwitch->Controlled = qv::New<Game::VisibilityControllerList>();
    qv::Ref<Game::VisibilityController> a = Add<Game::VisibilityController>(Make("A"));
    viewSwitch->Controlled->Add(a);
    // An empty entry in the list must be skipped by both calls. The switch is not armed here, so
    // hiding and showing do not depend on arming.
    viewSwitch->Controlled->Add(nullptr);
    viewSwitch->HideControlled();
    EXPECT_FALSE(a->get_IsVisible());
    viewSwitch->ShowControlled();
    EXPECT_TRUE(a->get_IsVisible());
}
} // namespace GameTest::ViewSwitch
