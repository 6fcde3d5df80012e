// The screen fader on frames of 1/8 s (exact in binary): the linear ramp and its callback in the first
// frame after the time, the colour blend while covered, time scale 0, fades of 0 or fewer seconds,
// replaced fades (told they were dropped, and counted), the listener's volume; and the fade node's
// input block, given back once whatever replaces its fade, and only to the controller that lent it.
#include "Game/Core/GameController.h"
#include "Game/Objects/FadeScreenNode.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>
#include <functional>

namespace ScreenFaderTests
{
using Game::FadeScreenNode;
using Game::GameController;
using Game::ScreenFader;
using TarvoEngine::Color;

const Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

// Counts the calls of one callback.
struct Calls
{
    int count = 0;
    qv::Ref<ScreenFader::Callback> callback = qv::MakeDelegateFromLambda<ScreenFader::Callback>([this] { ++count; });
};

class ScreenFaderTest : public GameTest::PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        s_DeltaTime = 0.125f;
        fader = Add<ScreenFader>(Make("Screen Fader"));
        TarvoEngine::AudioListener::set_volume(1.0f);
    }
    void TearDown() override
    {
        fader = nullptr;
        PuzzleFixture::TearDown();
    }
    // Frames of the fader's update while its object is active (an inactive fader gets none).
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            if (fader->get_gameObject()->get_activeSelf())
                fader->Update();
    }
    qv::Ref<GameController> Controller() { return Add<GameController>(Make("Game Controller")); }

    qv::Ref<ScreenFader> fader;
};

TEST_F(ScreenFaderTest, WakingRegistersTheInstanceDeactivatesAndStartsClearInBlack)
{
    EXPECT_EQ(ScreenFader::get_Instance(), fader);
    EXPECT_FALSE(fader->get_gameObject()->get_activeSelf());
    EXPECT_EQ(fader->get_State(), ScreenFader::kClear);
    EXPECT_EQ(fader->get_CurrentColour().r, 0.0f);
    EXPECT_EQ(fader->GuiDepth, -10);
    // The test world ships no texture: asserted (the default handler logs it) and warned about.
    EXPECT_EQ(std::count_if(GameTest::LogLines().begin(), GameTest::LogLines().end(),
                            [](const std::string& l) { return l.find("white texture is missing") != l.npos; }),
              2);
    // Made on demand only while there is none.
    ScreenFader::EnsureInstance();
    EXPECT_EQ(ScreenFader::get_Instance(), fader);
}

TEST_F(ScreenFaderTest, AFadeRampsLinearlyAndCallsBackInTheFirstFrameAfterItsTime)
{
    Calls done;
    fader->FadeTo(done.callback, false, kBlack, 1.0f);
    EXPECT_TRUE(fader->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(fader->IsFadingToColour());
    EXPECT_TRUE(fader->IsFading());
    for (int frame = 1; frame <= 8; ++frame)
    {
        Frames(1);
        EXPECT_NEAR(fader->get_Progress(), frame * 0.125f, 1e-6f) << frame;
        EXPECT_EQ(done.count, 0) << frame;
    }
    Frames(1);
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(fader->get_State(), ScreenFader::kCovered);
    EXPECT_EQ(fader->get_Progress(), 1.0f);
    Frames(5);
    EXPECT_EQ(done.count, 1) << "covered: nothing more";
    // And back: clear, deactivated, then the callback.
    Calls cleared;
    bool activeAtCall = true;
    fader->FadeClear(qv::MakeDelegateFromLambda<ScreenFader::Callback>(
                         [&]
                         {
                             ++cleared.count;
                             activeAtCall = fader->get_gameObject()->get_activeSelf();
                         }),
                     false, 0.5f);
    EXPECT_TRUE(fader->IsFadingClear());
    Frames(2);
    EXPECT_NEAR(fader->get_Progress(), 0.5f, 1e-6f);
    Frames(3);
    EXPECT_EQ(cleared.count, 1);
    EXPECT_FALSE(activeAtCall);
    EXPECT_EQ(fader->get_State(), ScreenFader::kClear);
    EXPECT_EQ(fader->get_Progress(), 0.0f);
}

TEST_F(ScreenFaderTest, ColourBlendsWhileCoveredAndNothingMovesAtTimeScaleZero)
{
    fader->SetCovered(kBlack);
    EXPECT_EQ(fader->get_State(), ScreenFader::kCovered);
    EXPECT_EQ(fader->get_Progress(), 1.0f);
    fader->FadeTo(nullptr, false, kRed, 1.0f);
    Frames(4);
    EXPECT_NEAR(fader->get_CurrentColour().r, 0.5f, 1e-6f);
    EXPECT_EQ(fader->get_Progress(), 1.0f);
    // From clear only the coverage moves: the colour is the target's at once.
    fader->SetCovered(kBlack);
    fader->FadeClear(nullptr, false, 0.0f);
    fader->FadeTo(nullptr, false, kRed, 1.0f);
    EXPECT_EQ(fader->get_CurrentColour().r, 1.0f);
    s_DeltaTime = 0.0f;
    Frames(10);
    EXPECT_EQ(fader->get_Progress(), 0.0f);
    EXPECT_TRUE(fader->IsFadingToColour());
    EXPECT_EQ(fader->get_TimeLeft(), 1.0f);
}

TEST_F(ScreenFaderTest, AFadeOfZeroOrFewerSecondsShowsItsEndValuesAtOnceAndCallsBackFromTheNextUpdate)
{
    for (float delta : {1.0f / 60.0f, 0.0f})
        for (float seconds : {0.0f, -1.0f})
        {
            SCOPED_TRACE(testing::Message() << seconds << " s at a frame of " << delta << " s");
            s_DeltaTime = delta;
            Calls covered, cleared;
            fader->FadeTo(covered.callback, false, kRed, seconds);
            EXPECT_EQ(covered.count, 0) << "not from inside the call";
            EXPECT_EQ(fader->get_Progress(), 1.0f);
            EXPECT_EQ(fader->get_CurrentColour().r, 1.0f);
            Frames(1);
            EXPECT_EQ(covered.count, 1);
            EXPECT_EQ(fader->get_State(), ScreenFader::kCovered);
            fader->FadeClear(cleared.callback, false, seconds);
            EXPECT_EQ(cleared.count, 0);
            EXPECT_EQ(fader->get_Progress(), 0.0f);
            Frames(1);
            EXPECT_EQ(cleared.count, 1);
            EXPECT_EQ(fader->get_State(), ScreenFader::kClear);
            EXPECT_FALSE(fader->get_gameObject()->get_activeSelf());
            EXPECT_EQ(covered.count, 1);
        }
}

TEST_F(ScreenFaderTest, AReplacedFadeIsToldItWasDroppedAndNeverCompletes)
{
    struct Case
    {
        const char* name;
        std::function<void(ScreenFader&)> replace;
    } const cases[] = {
        {"fade to colour", [](ScreenFader& f) { f.FadeTo(nullptr, false, kRed, 1.0f); }},
        {"fade clear", [](ScreenFader& f) { f.FadeClear(nullptr, false, 1.0f); }},
        {"set covered", [](ScreenFader& f) { f.SetCovered(kBlack); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fader->FadeClear(nullptr, false, 0.0f);
        Calls done, dropped;
        fader->FadeTo(done.callback, false, kBlack, 1.0f, dropped.callback);
        Frames(2);
        c.replace(*fader);
        EXPECT_EQ(dropped.count, 1);
        Frames(20);
        EXPECT_EQ(done.count, 0);
        EXPECT_EQ(dropped.count, 1);
    }
    // A fade that ended is not dropped by the next one.
    Calls done, dropped;
    fader->FadeTo(done.callback, false, kBlack, 0.25f, dropped.callback);
    Frames(3);
    fader->FadeClear(nullptr, false, 1.0f);
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(dropped.count, 0);
    // A clear started halfway reverses from the coverage reached.
    fader->SetCovered(kBlack);
    fader->FadeClear(nullptr, false, 1.0f);
    Frames(4);
    fader->FadeTo(nullptr, false, kBlack, 1.0f);
    EXPECT_NEAR(fader->get_Progress(), 0.5f, 1e-6f);
}

TEST_F(ScreenFaderTest, AnAudioFadeTakesTheListenerToSilenceAndTheClearBringsTheSavedVolumeBack)
{
    TarvoEngine::AudioListener::set_volume(0.8f);
    fader->FadeTo(nullptr, true, kBlack, 1.0f);
    EXPECT_FLOAT_EQ(fader->get_SavedVolume(), 0.8f);
    Frames(4);
    EXPECT_NEAR(TarvoEngine::AudioListener::get_volume(), 0.4f, 1e-5f);
    Frames(5);
    EXPECT_EQ(TarvoEngine::AudioListener::get_volume(), 0.0f);
    // The clear does not take the volume again: the one saved by the fade to colour comes back.
    TarvoEngine::AudioListener::set_volume(0.3f);
    fader->FadeClear(nullptr, true, 0.5f);
    Frames(2);
    EXPECT_NEAR(TarvoEngine::AudioListener::get_volume(), 0.4f, 1e-5f);
    Frames(3);
    EXPECT_EQ(fader->get_State(), ScreenFader::kClear);
    EXPECT_NEAR(TarvoEngine::AudioListener::get_volume(), 0.8f, 1e-5f);
    // Without the audio the listener is left alone.
    fader->FadeTo(nullptr, false, kBlack, 0.5f);
    Frames(5);
    EXPECT_NEAR(TarvoEngine::AudioListener::get_volume(), 0.8f, 1e-5f);
}

TEST_F(ScreenFaderTest, AnUpdateWhileClearIsLoggedAsAnError)
{
    GameTest::LogLines().clear();
    fader->Update();
    ASSERT_EQ(GameTest::LogLines().size(), 1u);
    EXPECT_EQ(GameTest::LogLines()[0].rfind("0 ", 0), 0u) << GameTest::LogLines()[0];
}

TEST_F(ScreenFaderTest, TheNodeHoldsTheInputUntilItsEventAndGivesEveryBlockBackOnce)
{
    qv::Ref<GameController> controller = Controller();
    // After the bare controller's own scene asserts: the node's fades assert nothing.
    GameTest::FailedAsserts asserts;
    qv::Ref<FadeScreenNode> node = qv::New<FadeScreenNode>();
    int outs = 0, ins = 0;
    bool blockedAtEvent = false;
    node->add_FadedOut(qv::MakeDelegateFromLambda<FadeScreenNode::Handler>(
        [&](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs>)
        {
            ++outs;
            EXPECT_EQ(sender.get(), node.get());
            blockedAtEvent = controller->IsInputBlocked();
        }));
    node->add_FadedIn(qv::MakeDelegateFromLambda<FadeScreenNode::Handler>(
        [&](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++ins; }));
    node->FadeOut(0.5f, kBlack);
    EXPECT_TRUE(node->get_Out());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(controller->InputBlockCount(), 1);
        Frames(1);
    }
    EXPECT_EQ(outs, 0);
    Frames(1);
    EXPECT_EQ(outs, 1);
    EXPECT_TRUE(blockedAtEvent) << "the event comes before the block is given back";
    EXPECT_EQ(controller->InputBlockCount(), 0);
    // A second fade-out during the first: one event, and the counter back at its start value.
    controller->BlockInput();
    node->FadeOut(1.0f, kBlack);
    Frames(2);
    node->FadeOut(0.5f, kRed);
    EXPECT_EQ(controller->InputBlockCount(), 2);
    Frames(20);
    EXPECT_EQ(outs, 2);
    EXPECT_EQ(controller->InputBlockCount(), 1);
    // A fade-in replaced by another caller's fade gives its block back and raises nothing.
    node->FadeIn(1.0f, kRed);
    fader->FadeTo(nullptr, false, kBlack, 0.25f);
    Frames(20);
    EXPECT_EQ(ins, 0);
    EXPECT_EQ(controller->InputBlockCount(), 1);
    // A fade of no time ends in the fader's next update, and its block goes back then.
    node->FadeIn(0.0f, kRed);
    EXPECT_EQ(ins, 0);
    EXPECT_EQ(controller->InputBlockCount(), 2);
    Frames(1);
    EXPECT_EQ(ins, 1);
    EXPECT_EQ(controller->InputBlockCount(), 1);
    controller->UnblockInput();
    EXPECT_TRUE(asserts.empty());
}

// A handler of the fade's end that throws: the exception goes on to the fader's caller, and the
// node's block goes back all the same, for a fade-out and a fade-in.
TEST_F(ScreenFaderTest, TheNodeGivesItsBlockBackWhenAHandlerOfItsEndThrows)
{
    qv::Ref<GameController> controller = Controller();
    qv::Ref<FadeScreenNode> node = qv::New<FadeScreenNode>();
    const auto throwing = [](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { qv::ThrowNullReference(); };
    node->add_FadedOut(qv::MakeDelegateFromLambda<FadeScreenNode::Handler>(throwing));
    node->add_FadedIn(qv::MakeDelegateFromLambda<FadeScreenNode::Handler>(throwing));
    for (bool in : {false, true})
    {
        if (in)
            node->FadeIn(0.1f, kBlack);
        else
            node->FadeOut(0.1f, kBlack);
        EXPECT_EQ(controller->InputBlockCount(), 1) << in;
        qv::Ref<System::Exception> e = qv::Catch([&] { Frames(10); });
        ASSERT_FALSE(e.IsNull()) << in;
        EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
        EXPECT_EQ(controller->InputBlockCount(), 0) << in;
    }
}

TEST_F(ScreenFaderTest, TheNodeWithoutAFaderFailsBeforeBlocking)
{
    qv::Ref<GameController> controller = Controller();
    fader->get_gameObject()->SetActive(true);
    TarvoEngine::Object::DestroyImmediate(fader->get_gameObject());
    fader = nullptr;
    qv::Ref<FadeScreenNode> node = qv::New<FadeScreenNode>();
    for (bool in : {true, false})
    {
        qv::Ref<System::Exception> e = qv::Catch(
            [&]
            {
                if (in)
                    node->FadeIn(1.0f, kBlack);
                else
                    node->FadeOut(1.0f, kBlack);
            });
        ASSERT_FALSE(e.IsNull());
        EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
        EXPECT_EQ(controller->InputBlockCount(), 0);
    }
}

TEST_F(ScreenFaderTest, AFadeOfAnUnloadedLevelReplacedByTheNextLevelsGivesTheNewControllerNothing)
{
    // The old level's node fades under its controller; the level goes (its controller with it) while
    // the fade runs, and the next level's node replaces it under the new controller.
    qv::Ref<GameController> old = Controller();
    qv::Ref<FadeScreenNode> leaving = qv::New<FadeScreenNode>();
    leaving->FadeIn(2.0f, kBlack);
    EXPECT_EQ(old->InputBlockCount(), 1);
    Frames(2);
    TarvoEngine::Object::DestroyImmediate(old->get_gameObject());
    old = nullptr;
    qv::Ref<GameController> next = Controller();
    GameTest::FailedAsserts asserts;
    EXPECT_EQ(fader->get_ReplacedFades(), 0);
    qv::Ref<FadeScreenNode> arriving = qv::New<FadeScreenNode>();
    arriving->FadeOut(0.0f, kBlack);
    EXPECT_EQ(fader->get_ReplacedFades(), 1);
    EXPECT_EQ(next->InputBlockCount(), 1) << "the dropped fade gave its block to a controller that never lent it";
    Frames(1);
    EXPECT_EQ(next->InputBlockCount(), 0);
    EXPECT_TRUE(asserts.empty());
    // A fade that ends by itself is no replacement.
    arriving->FadeIn(0.25f, kBlack);
    Frames(3);
    arriving->FadeOut(0.25f, kBlack);
    EXPECT_EQ(fader->get_ReplacedFades(), 1);
    Frames(3);
    EXPECT_EQ(next->InputBlockCount(), 0);
}
} // namespace ScreenFaderTests
