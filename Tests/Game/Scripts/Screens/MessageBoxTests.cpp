// The message box: the delay's minimum (also for negative, NaN and infinite delays), the hold and
// the continue prompt on the device and elsewhere, touches ignored until it may close, the callback
// cleared before it runs, the sounds on appearing and closing, the text through the label and its
// localize component, and the show and hide clips of the box.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedPlatform.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
using Game::MessageBox;

// Runs one message box without a player loop: the tests call Start and Update themselves, and one
// Update is one frame of s_DeltaTime. The component sits on the root with the box, label and
// prompt below it, so switching the box off leaves the component running. The animation has no
// clips here, so a dismissed box is off at once; the derived fixture adds clips.
class MessageBoxTest : public GameTest::PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        m_Platform.emplace(0);
        // Two frames of 0.05 s make up the minimum delay of 0.1 s, which is why tests with a delay
        // of 0 find the box up after the second frame.
        s_DeltaTime = 0.05f;
        touches = Add<Game::TouchInterface>(Make("Touches"));
        touches->Awake();
        qv::Ref<TarvoEngine::GameObject> root = Make("Message Box");
        boxObject = Make("Box");
        boxObject->get_transform()->SetParent(root->get_transform());
        qv::Ref<TarvoEngine::Animation> animation = Add<TarvoEngine::Animation>(boxObject);
        labelObject = Make("Label");
        labelObject->get_transform()->SetParent(boxObject->get_transform());
        promptObject = Make("Prompt");
        promptObject->get_transform()->SetParent(boxObject->get_transform());
        messageBox = Add<MessageBox>(root);
        messageBox->box = animation;
        messageBox->label = Add<Game::LabelWidget>(labelObject);
        messageBox->continuePrompt = promptObject->get_transform();
        messageBox->Start();
    }
    void TearDown() override
    {
        // A test may end with a message still up, as the sound test does, and that capture has to
        // be released while the touch interface is still there.
        if (touches->get_IsInputCaptured())
            touches->ReleaseInput();
        // The instance is static and would outlast the objects of this test.
        Game::TouchInterface::S().s_Instance = nullptr;
        m_Platform.reset();
        PuzzleFixture::TearDown();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            messageBox->Update();
    }
    // The touch goes to the touch interface, not to the box, so it reaches a message only while
    // that message has captured the input.
    void Tap() { touches->TouchBegan(0, 10, 10); }
    // The delegate keeps the bare pointer, so the counter must live until the callback has run or
    // been dropped.
    qv::Ref<MessageBox::DismissedCallback> Counting(int* count)
    {
        return qv::MakeDelegateFromLambda<MessageBox::DismissedCallback>([count] { ++*count; });
    }
    bool BoxShown() const { return boxObject->get_activeSelf(); }

    std::optional<GameTest::ScopedPlatform> m_Platform;
    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<TarvoEngine::GameObject> boxObject, labelObject, promptObject;
    qv::Ref<MessageBox> messageBox;
};

// Each row takes a message from Show to the closing tap, so it also relies on the row before
// having left no capture and no visible box behind.
TEST_F(MessageBoxTest, EveryDelayWaitsAtLeastTheMinimumAndNoneWaitsForEver)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        // The delay given to Show and the one that must result: 0.05 is raised to 0.1, 0.5 stays
        // as it is, and NaN and both infinities become 0.1, so the countdown can end.
        float asked, waited;
    } const cases[] = {{0.0f, 0.1f}, {-1.0f, 0.1f}, {std::nanf(""), 0.1f}, {inf, 0.1f},
                       {-inf, 0.1f}, {0.05f, 0.1f}, {0.5f, 0.5f},          {2.9f, 2.9f}};
    // At 0.04 s a frame the waits of 0.1, 0.5 and 2.9 s are 2.5, 12.5 and 72.5 frames, so rounding
    // in the summed time cannot move the frame in which the box appears.
    s_DeltaTime = 0.04f;
    for (const Case& c : cases)
    {
        EXPECT_EQ(MessageBox::CheckedDelay(c.asked), c.waited) << c.asked;
        int closed = 0;
        messageBox->Show(Text("Hello"), Counting(&closed), 0, c.asked);
        EXPECT_TRUE(touches->get_IsInputCaptured());
        // The frames that still fall short of the wait: 0.1 / 0.04 - 0.01 is 2.49, so after 2
        // frames (0.08 s) the box is hidden and the third (0.12 s) shows it. The 0.01 takes the
        // last frame off a wait that is an exact multiple of the frame.
        const int before = int(std::floor(c.waited / s_DeltaTime - 0.01f));
        Frames(before);
        EXPECT_FALSE(BoxShown()) << c.asked;
        Frames(1);
        EXPECT_TRUE(BoxShown()) << c.asked;
        // Ten frames are 0.4 s, longer than the 0.1 s hold of platform 0, so the tap is accepted.
        Frames(10);
        Tap();
        EXPECT_EQ(closed, 1) << c.asked;
        EXPECT_FALSE(touches->get_IsInputCaptured());
        EXPECT_FALSE(BoxShown());
    }
}

// Taps once in each stretch of a message: in the delay, in the hold and after it. Only the last
// tap may close the box and run the callback.
TEST_F(MessageBoxTest, TheHoldKeepsTheBoxUpAndThePromptHiddenAndIgnoresTouches)
{
    struct Case
    {
        int32_t platform;
        int holdFrames; // frames of 0.05 s after the one it appeared in
    } const cases[] = {{8, 20}, {7, 2}, {0, 2}};
    for (const Case& c : cases)
    {
        m_Platform->Set(c.platform);
        // The prompt starts switched on, so finding it off below shows that the message box hid
        // it.
        promptObject->SetActive(true);
        int closed = 0;
        messageBox->Show(Text("Hold"), Counting(&closed), 0, 0.0f);
        Tap(); // during the delay
        Frames(2);
        ASSERT_TRUE(BoxShown());
        EXPECT_FALSE(promptObject->get_activeSelf()) << c.platform;
        // A hold of 20 frames runs 19 here, 0.95 s, and the single frame after the tap completes
        // the 1 s. A hold of 2 runs one before the tap and one after.
        Frames(c.holdFrames - 1);
        Tap(); // one frame short of the hold
        EXPECT_EQ(closed, 0) << c.platform;
        EXPECT_TRUE(BoxShown());
        EXPECT_FALSE(promptObject->get_activeSelf()) << c.platform;
        EXPECT_FALSE(messageBox->get_IsClosable());
        Frames(1);
        EXPECT_TRUE(promptObject->get_activeSelf()) << c.platform;
        EXPECT_TRUE(messageBox->get_IsClosable());
        Tap();
        EXPECT_EQ(closed, 1) << c.platform;
        EXPECT_TRUE(messageBox->get_Text().IsNull());
        Tap(); // nothing captures now; a stray dismissal does nothing either
        messageBox->Dismiss();
        EXPECT_EQ(closed, 1);
    }
}

// The box has to let go of its callback before running it. Were it cleared afterwards, the
// callback that the inner Show has just stored would be wiped, and second would stay 0.
TEST_F(MessageBoxTest, ACallbackShowingAnotherMessageKeepsThatMessagesCallback)
{
    int first = 0, second = 0;
    qv::Ref<MessageBox::DismissedCallback> next = Counting(&second);
    messageBox->Show(Text("First"),
                     qv::MakeDelegateFromLambda<MessageBox::DismissedCallback>(
                         [&]
                         {
                             ++first;
                             // This runs in the middle of the first message's dismissal, so the
                             // box must already be ready for a new message at this point.
                             messageBox->Show(Text("Second"), next, 0, 0.0f);
                         }),
                     0, 0.0f);
    GameTest::FailedAsserts asserts;
    // Two frames of delay and three more, one beyond the hold, so the tap counts.
    Frames(5);
    Tap();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(touches->get_IsInputCaptured()); // the second message holds the touches
    EXPECT_TRUE(asserts.empty());                // the first capture was released before the callback ran
    EXPECT_EQ(messageBox->get_Text()->ToUtf8(), "Second");
    Frames(5);
    EXPECT_TRUE(BoxShown());
    Tap();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(touches->get_IsInputCaptured());
}

TEST_F(MessageBoxTest, SoundsOnAppearingOnceAndOnClosing)
{
    // The counts below are running totals over all three messages: the chime goes 1, 2, 2 and the
    // pop 1, 2.
    qv::Ref<TarvoEngine::AudioClip> chime = Clip("chime.wav", 0.2f);
    qv::Ref<TarvoEngine::AudioClip> pop = Clip("pop.wav", 0.2f);
    qv::Ref<TarvoEngine::AudioClip> close = Clip("close.wav", 0.2f);
    // Empty lists: only the show sound, and nothing on closing.
    messageBox->showSound = chime;
    messageBox->Show(Text("Quiet"), nullptr, 0, 0.0f);
    Frames(1);
    EXPECT_EQ(PooledWith(chime), 0); // not before the box appears
    Frames(1);
    EXPECT_EQ(PooledWith(chime), 1);
    Frames(4);
    EXPECT_EQ(PooledWith(chime), 1); // once per message
    Tap();
    EXPECT_EQ(PooledWith(chime), 1);
    EXPECT_EQ(PooledWith(close), 0);
    // With lists: one of each list (a one-entry list is that entry), and the show sound again.
    messageBox->showSounds->Add(pop);
    messageBox->dismissSounds->Add(close);
    messageBox->Show(Text("Loud"), nullptr, 0, 0.0f);
    // Two frames of delay and two of hold are over after six, so the next tap closes the message.
    Frames(6);
    EXPECT_EQ(PooledWith(pop), 1);
    EXPECT_EQ(PooledWith(chime), 2);
    Tap();
    EXPECT_EQ(PooledWith(close), 1);
    // No show sound at all: the list alone.
    messageBox->showSound = nullptr;
    messageBox->Show(Text("List"), nullptr, 0, 0.0f);
    Frames(6);
    EXPECT_EQ(PooledWith(pop), 2);
    EXPECT_EQ(PooledWith(chime), 2);
}

TEST_F(MessageBoxTest, TheTextGoesToTheLabelAndAsTheKeyToItsLocalizeComponent)
{
    messageBox->Show(Text("Plain words"), nullptr, 0, 0.0f);
    Frames(2);
    EXPECT_EQ(messageBox->label->GetText()->ToUtf8(), "Plain words");
    // These two frames are just the hold, so the tap closes the first message before the second is
    // shown.
    Frames(2);
    Tap();
    // The component is added after Start and after a whole message, so the box must look for it
    // again rather than rely on what it found at first.
    qv::Ref<Game::LocalizeComponent> localizer = Add<Game::LocalizeComponent>(labelObject);
    messageBox->Show(Text("HINT_DOOR"), nullptr, 0, 0.0f);
    Frames(2);
    ASSERT_FALSE(localizer->key.IsNull());
    EXPECT_EQ(localizer->key->ToUtf8(), "HINT_DOOR");
    EXPECT_FALSE(messageBox->label->GetText().IsNull());
}

TEST_F(MessageBoxTest, WithoutATouchInterfaceShowFailsAndKeepsNothing)
{
    // Show reaches the touch interface through the static instance, not through the fixture's
    // reference, so clearing the instance is enough to make it throw.
    Game::TouchInterface::S().s_Instance = nullptr;
    qv::Ref<System::Exception> e = qv::Catch([&] { messageBox->Show(Text("Lost"), nullptr, 0, 0.0f); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
    EXPECT_TRUE(messageBox->get_Text().IsNull());
    // Five frames are 0.25 s, past the 0.1 s delay: a message kept in spite of the exception would
    // have appeared by now.
    Frames(5);
    EXPECT_FALSE(BoxShown());
}

// The box's clips: each position's show clip, none for another position, and the hide clip, after
// which the box is switched off.
class MessageBoxClipTest : public MessageBoxTest
{
  protected:
    // The clips are native objects owned by the fixture. They go after the base has torn down the
    // objects, whose animation refers to them.
    void TearDown() override
    {
        MessageBoxTest::TearDown();
        for (::AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
    }
    ::AnimationClip* LegacyClip(const char* name, float length)
    {
        m_Clips.push_back(GameTest::MakeLegacyClip(name, length));
        return m_Clips.back();
    }
    ::Animation* Native() { return static_cast<::Animation*>(GetCachedNativePointer(messageBox->box.get())); }
    bool Playing(qv::Ref<System::String> clip) { return messageBox->box->IsPlaying(clip); }
    // The states take their start from the time manager's clock, which these frames move.
    void AnimatedFrames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The order matters: the clock moves first, then the animation states, then the box,
            // whose Update thus sees in the same frame that a clip has ended.
            m_Clock.Step(s_DeltaTime);
            Native()->UpdateAnimation(GetTimeManagerPtr()->GetCurTime());
            messageBox->Update();
        }
    }
    std::vector<::AnimationClip*> m_Clips;
    GameTest::FrameClock m_Clock;
};

TEST_F(MessageBoxClipTest, EachPositionPlaysItsShowClipAndHidingEndsWithTheBoxOff)
{
    using namespace Game::GraphRuntimeLiterals;
    dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
    for (const char* name :
         {Game::Names::kMessageBoxShowClip0, Game::Names::kMessageBoxShowClip1, Game::Names::kMessageBoxShowClip2})
        used.push_back(PPtr<::AnimationClip>(LegacyClip(name, 0.2f)));
    // The hide clip lasts six frames of 0.05 s: two frames after the tap it still plays, and eight
    // frames after it the box must be off.
    used.push_back(PPtr<::AnimationClip>(LegacyClip(Game::Names::kMessageBoxHideClip, 0.3f)));
    Native()->SetClips(used);
    qv::Ref<System::String> shows[] = {MessageBoxShowClip0(), MessageBoxShowClip1(), MessageBoxShowClip2()};
    // Position 3 has no clip of its own: the box still appears, and none of the three show clips
    // may play.
    for (int32_t position = 0; position < 4; ++position)
    {
        messageBox->Show(Text("Clip"), nullptr, position, 0.0f);
        AnimatedFrames(2);
        ASSERT_TRUE(BoxShown());
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(Playing(shows[i]), i == position) << position << " " << i;
        // Six frames, 0.3 s, outlast both the 0.2 s show clip and the hold, so the tap is
        // accepted.
        AnimatedFrames(6);
        Tap();
        EXPECT_TRUE(Playing(MessageBoxHideClip())) << position;
        AnimatedFrames(2);
        EXPECT_TRUE(BoxShown()) << "the hide clip still plays";
        AnimatedFrames(6);
        EXPECT_FALSE(BoxShown()) << position;
    }
}
} // namespace
