// The camera cut: the first state above half weight frozen through the fade to black, the cut event
// raised once at black with its name, the state resumed 0.1 s on, the camera snapped and the fade
// back; without such a state or without a camera controller the fades still run (never a black
// screen); an empty name raises nothing; a fade time of 0 cuts at once with its event.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraCutTrigger.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Tests/Game/Core/Cutscene/CutsceneKitTestSupport.h"

namespace GameTest::CameraCutSuite
{
using Game::CameraCutTrigger;
using Game::ScreenFader;

class CameraCutTest : public CutsceneKitFixture
{
  protected:
    void SetUp() override
    {
        CutsceneKitFixture::SetUp();
        fader = Add<ScreenFader>(Make("Screen Fader"));
        go = Animated("shot", {Clip("A", 2.0f), Clip("B", 2.0f)});
        trigger = Add<CameraCutTrigger>(go);
        trigger->add_CameraCut(qv::MakeDelegateFromLambda<CameraCutTrigger::CutEventHandler>(
            [](qv::Ref<System::Object>, qv::Ref<Game::CameraCutEventArgs> args)
            { Cuts().push_back(args->get_CutName()->ToUtf8()); }));
        Cuts().clear();
        SetWeights(1.0f, 0.0f);
    }
    void TearDown() override
    {
        trigger = nullptr;
        fader = nullptr;
        go = nullptr;
        CutsceneKitFixture::TearDown();
    }
    static std::vector<std::string>& Cuts()
    {
        static std::vector<std::string> names;
        return names;
    }
    qv::Ref<TarvoEngine::AnimationState> State(const char* name)
    {
        return go->GetComponent<TarvoEngine::Animation>()->GetState(Text(name));
    }
    void SetWeights(float a, float b)
    {
        State("A")->set_weight(a);
        State("B")->set_weight(b);
        State("A")->set_speed(1.0f);
        State("A")->set_time(0.5f);
    }
    // A game controller whose main camera carries a camera controller (not in a cutscene, so a snap
    // shows as that controller's assertion).
    void WithController()
    {
        qv::Ref<TarvoEngine::GameObject> rig = Make("Rig");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        Add<Game::CameraController>(rig);
        Add<Game::GameController>(Make("Game Controller"))->mainCamera = rig->get_transform();
    }
    // Fader frames of 1/60 s until it is neither fading to colour nor covered, at most `limit`.
    int32_t FramesUntilFadedOut(int32_t limit = 100)
    {
        s_DeltaTime = 1.0f / 60.0f;
        int32_t n = 0;
        while (fader->IsFadingToColour() && n < limit)
        {
            if (!trigger->get_PausedState().IsNull())
            {
                EXPECT_EQ(State("A")->get_speed(), 0.0f) << "frozen through the fade-out";
            }
            EXPECT_TRUE(Cuts().empty());
            fader->Update();
            ++n;
        }
        return n;
    }
    static size_t Snaps(const FailedAsserts& asserts)
    {
        size_t n = 0;
        for (size_t i = 0; i < asserts.size(); ++i)
            n += asserts[i].find("not in a cutscene") != std::string::npos;
        return n;
    }

    qv::Ref<ScreenFader> fader;
    qv::Ref<TarvoEngine::GameObject> go;
    qv::Ref<CameraCutTrigger> trigger;
};

TEST_F(CameraCutTest, ACutFreezesFadesRaisesAtBlackResumesSnapsAndFadesBack)
{
    WithController();
    FailedAsserts asserts;
    trigger->OnCameraCut(Text("cutA"));
    EXPECT_EQ(trigger->get_PausedState().get(), State("A").get());
    EXPECT_FLOAT_EQ(fader->get_TimeLeft(), 0.3f);
    const int32_t frames = FramesUntilFadedOut();
    EXPECT_NEAR(frames, 18, 1);
    EXPECT_EQ(Cuts(), (std::vector<std::string>{"cutA"}));
    EXPECT_EQ(State("A")->get_speed(), 1.0f);
    EXPECT_NEAR(State("A")->get_time(), 0.6f, 1e-4f);
    EXPECT_EQ(Snaps(asserts), 1u);
    EXPECT_TRUE(fader->IsFadingClear());
    EXPECT_FLOAT_EQ(fader->get_TimeLeft(), 0.3f);
    FramesUntilFadedOut();
    EXPECT_EQ(Cuts().size(), 1u) << "raised once";
}

TEST_F(CameraCutTest, StatesAtExactlyHalfWeightAssertAndStillCut)
{
    WithController();
    SetWeights(0.5f, 0.5f);
    FailedAsserts asserts;
    trigger->OnCameraCut(Text("cutA"));
    EXPECT_TRUE(trigger->get_PausedState().IsNull());
    ASSERT_GE(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("above half weight"), std::string::npos);
    FramesUntilFadedOut();
    EXPECT_EQ(Cuts(), (std::vector<std::string>{"cutA"}));
    EXPECT_EQ(Snaps(asserts), 1u);
    EXPECT_TRUE(fader->IsFadingClear());
    EXPECT_EQ(WarningsWith("above half weight"), 1);
}

TEST_F(CameraCutTest, AnEmptyNameRaisesNothingAndWithoutAControllerTheScreenStillClears)
{
    FailedAsserts asserts;
    trigger->OnCameraCut(Text(""));
    FramesUntilFadedOut();
    EXPECT_TRUE(Cuts().empty());
    EXPECT_EQ(Snaps(asserts), 0u);
    EXPECT_EQ(WarningsWith("no camera controller"), 1);
    EXPECT_TRUE(fader->IsFadingClear()) << "never left black";
    EXPECT_EQ(State("A")->get_speed(), 1.0f);
}

TEST_F(CameraCutTest, AFadeTimeOfZeroCutsAtOnceWithItsEvent)
{
    WithController();
    for (float fade : {0.0f, -1.0f, std::nanf("")})
    {
        Cuts().clear();
        SetWeights(1.0f, 0.0f);
        FailedAsserts asserts;
        trigger->fadeTime = fade;
        trigger->OnCameraCut(Text("now"));
        EXPECT_EQ(Cuts(), (std::vector<std::string>{"now"})) << fade;
        EXPECT_EQ(State("A")->get_speed(), 1.0f) << fade;
        EXPECT_NEAR(State("A")->get_time(), 0.6f, 1e-4f) << fade;
        EXPECT_EQ(Snaps(asserts), 1u) << fade;
        EXPECT_TRUE(trigger->get_PendingName().IsNull()) << fade;
        EXPECT_EQ(fader->get_State(), ScreenFader::kClear) << "the screen is never covered: " << fade;
    }
}
} // namespace GameTest::CameraCutSuite
