// The text line at 60 frames a second over a real HUD text box: the fade in, hold and fade out of
// one line, a request while a line is up (the old line falls to 0 first), a null request, the
// duration 0 hold, the pending path after the first update, and the HUD's alpha on every frame.
#include "Tests/Game/Scripts/TextLineTestSupport.h"

#include <string>
#include <vector>

namespace GameTest::ScreenTextDisplaySuite
{
using Game::ScreenTextDisplay;

// Runs the display against a real HUD one frame at a time. Tests that step through Frame or Frames
// also check on each frame that the HUD's title alpha equals the display's and that the text box
// is active exactly while that alpha is above 0.
class ScreenTextDisplayTest : public TextLineFixture
{
  protected:
    // One frame; the display's alpha, checked against the HUD's on the same frame.
    float Frame()
    {
        display->Update();
        const float alpha = display->get_Alpha();
        EXPECT_FLOAT_EQ(hud->TextBoxTitle->get_Alpha(), alpha);
        EXPECT_EQ(hud->TextBox->get_activeSelf(), alpha > 0.0f);
        return alpha;
    }
    std::vector<float> Frames(int n)
    {
        std::vector<float> alphas;
        for (int i = 0; i < n; ++i)
            alphas.push_back(Frame());
        return alphas;
    }
    std::string Current() const
    {
        // Keeps a null key apart from an empty one: null means no update has run yet, empty means
        // no line is up.
        return display->get_Current().IsNull() ? "<null>" : display->get_Current()->ToUtf8();
    }
};

TEST_F(ScreenTextDisplayTest, ATwoSecondLineRisesInTwelveFramesHoldsAHundredAndTwentyAndFallsInTwelve)
{
    EXPECT_EQ(Current(), "<null>");
    display->Show(Text("LINE_A"), nullptr, 2.0f);
    EXPECT_EQ(Title(), "LINE_A") << "the first request shows its text at once";
    EXPECT_EQ(Current(), "LINE_A");
    const std::vector<float> alphas = Frames(200);
    int rise = 0, full = 0, fall = 0;
    // Sorts each visible frame by phase: full alpha counts as full, partial alpha before the first
    // full frame as rise, partial alpha after it as fall, and zero adds nothing. Eleven partial
    // frames and a full twelfth therefore give rise 11.
    for (float a : alphas)
        (a >= 1.0f ? full : full == 0 ? rise : fall) += a > 0.0f ? 1 : 0;
    EXPECT_EQ(rise + 1, 12) << "full alpha on the twelfth frame";
    EXPECT_EQ(alphas[11], 1.0f);
    EXPECT_NEAR(full, 120, 1);
    EXPECT_NEAR(fall + 1, 12, 1) << "then 0 twelve frames later";
    for (size_t i = 1; i < 12; ++i)
        EXPECT_GT(alphas[i], alphas[i - 1]);
    EXPECT_EQ(alphas.back(), 0.0f);
    EXPECT_EQ(Current(), "") << "a faded line leaves the empty key, not null";
    EXPECT_FALSE(hud->TextBox->get_activeSelf());
}

TEST_F(ScreenTextDisplayTest, ARequestWhileALineIsUpFadesItToZeroThenTheNewLineRisesWithItsOwnDuration)
{
    display->Show(Text("LINE_A"), nullptr, 2.0f);
    // Twelve frames up and about 18 of the 120 held, so the next request arrives in the middle of
    // the hold.
    Frames(30);
    ASSERT_EQ(display->get_Alpha(), 1.0f);
    display->Show(Text("LINE_B"), Text("detail"), 0.5f);
    EXPECT_EQ(Title(), "LINE_A") << "the old line stays while it fades";
    EXPECT_EQ(display->get_PendingText()->ToUtf8(), "LINE_B");
    int down = 0;
    // The title changes on the swap frame, which ends the loop; the cap of 100 makes a line that
    // is never swapped fail instead of hanging.
    while (Title() == "LINE_A" && down < 100)
    {
        const float before = display->get_Alpha();
        const float after = Frame();
        EXPECT_LT(after, before);
        ++down;
    }
    EXPECT_NEAR(down, 13, 1) << "from full alpha down past 0";
    EXPECT_EQ(Current(), "LINE_B");
    EXPECT_EQ(hud->TextBoxDetail->GetText()->ToUtf8(), "MORE: detail") << "the second line came with it";
    EXPECT_EQ(display->get_Alpha(), 0.0f);
    EXPECT_TRUE(display->get_PendingText().IsNull());
    // 0.5 s replaces the first line's remaining hold: 12 up, 30 held, 12 down.
    const std::vector<float> alphas = Frames(80);
    int visible = 0;
    for (float a : alphas)
        visible += a > 0.0f ? 1 : 0;
    // The last frame of the fall is already at 0, so only 11 of its 12 count as visible. Had the
    // old hold of about 100 frames been kept, all 80 would be.
    EXPECT_NEAR(visible, 12 + 30 + 11, 2);
}

TEST_F(ScreenTextDisplayTest, DurationZeroHoldsUntilANullRequestLetsItFadeAndDropsAWaitingLine)
{
    display->Show(Text("LINE_A"), nullptr, 0.0f);
    Frames(600);
    EXPECT_EQ(display->get_Alpha(), 1.0f) << "held for ever";
    display->Show(Text("LINE_B"), nullptr, 1.0f);
    // The null text also ends the endless hold, and the 20 frames below are more than the 12 a
    // fade needs.
    display->Show(nullptr, nullptr, 3.0f);
    EXPECT_TRUE(display->get_PendingText().IsNull()) << "a null request drops the waiting line";
    const std::vector<float> alphas = Frames(20);
    EXPECT_EQ(alphas.back(), 0.0f);
    EXPECT_EQ(Title(), "LINE_A") << "the dropped line never showed";
    EXPECT_EQ(Current(), "");
}

TEST_F(ScreenTextDisplayTest, AfterTheFirstUpdateEveryRequestWaitsOneFrameAndShowLineHasNoSecondLine)
{
    // Only a null key lets a request show at once. This update makes the key empty, so the request
    // below goes through the pending text.
    Frames(1);
    EXPECT_EQ(Current(), "") << "the first update ends the null key";
    display->ShowLine(Text("LINE_A"), true, 1.0f);
    EXPECT_FALSE(hud->TextBox->get_activeSelf());
    EXPECT_EQ(Frame(), 0.0f) << "the swap frame";
    EXPECT_EQ(Title(), "LINE_A");
    EXPECT_GT(Frame(), 0.0f);
    display->ShowMessage(Text("LINE_B"), Text("more"), 1.0f);
    EXPECT_EQ(display->get_PendingText()->ToUtf8(), "LINE_B");
}

TEST_F(ScreenTextDisplayTest, WithoutAHudTheFirstRequestAndEveryUpdateRaiseNullReference)
{
    Game::HUD::S().s_Instance = nullptr;
    // The unary plus turns each lambda into a plain function pointer, giving the list one element
    // type.
    for (auto call : {+[](ScreenTextDisplay* d) { d->Show(Text("LINE_A"), nullptr, 1.0f); },
                      +[](ScreenTextDisplay* d) { d->Update(); }})
    {
        qv::Ref<System::Exception> e = qv::Catch([&] { call(display.get()); });
        ASSERT_FALSE(e.IsNull());
        EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
    }
    // An update that completes would have made this key empty, so null shows that both calls
    // raised before changing it.
    EXPECT_TRUE(display->get_Current().IsNull()) << "nothing was kept";
}
} // namespace GameTest::ScreenTextDisplaySuite
