// The text nodes. "Show Message Box" over the HUD's real message box: the box after its delay
// (never under 0.1 s), Finished once per dismissal, nothing raised without subscribers.
// "Show Text" over the text-line display: lines in order and wrapping, random lines that never
// repeat (two alternate; four, seeded, each followed by every other), the default 2 s hold, an
// empty list, a one-line random list, a list that shrank under the index and a null list.
#include "Game/Scripts/Nodes/TextNodes.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Tests/Game/Scripts/TextLineTestSupport.h"

#include <map>
#include <set>
#include <vector>

namespace GameTest::TextNodesSuite
{
using Game::ShowTextLinesNode;
using Game::ShowTextNode;

// Drives the text nodes through In and moves time on by stepping the message box or the line
// display by hand. For the box, In hands the text to the HUD's MessageBox, the box's Update brings
// it up after the delay, and a touch on the TouchInterface closes it and leads to Finished on the
// node. For lines, In picks one from the list and requests it from the display, where the tests
// read the request, the alpha or the node's line index. The first fixture builds the box and
// touches it needs; the second needs just the base display.
class ShowTextNodeTest : public TextLineFixture
{
  protected:
    void SetUp() override
    {
        // Comes first because it provides `hud`, which is used at the end of this method, and so
        // that the frame time set next is the one that stays.
        TextLineFixture::SetUp();
        s_DeltaTime = 0.05f;
        touches = Add<Game::TouchInterface>(Make("Touches"));
        touches->Awake();
        qv::Ref<TarvoEngine::GameObject> root = Make("Message Box");
        boxObject = Make("Box");
        // The component sits on the root and the visible parts under this child, so the box can be
        // inactive without deactivating the object that carries its component.
        boxObject->get_transform()->SetParent(root->get_transform());
        qv::Ref<TarvoEngine::GameObject> label = Make("Label");
        label->get_transform()->SetParent(boxObject->get_transform());
        qv::Ref<TarvoEngine::GameObject> prompt = Make("Prompt");
        prompt->get_transform()->SetParent(boxObject->get_transform());
        box = Add<Game::MessageBox>(root);
        box->box = Add<TarvoEngine::Animation>(boxObject);
        box->label = Add<Game::LabelWidget>(label);
        box->continuePrompt = prompt->get_transform();
        box->Start();
        // The node is given no box and reaches it through the HUD, so this link has to be set
        // before the first In.
        hud->MessageBox = box;
    }
    void TearDown() override
    {
        // A test that ends with the box still open leaves the input captured; it is released here,
        // and only if held, before the singleton is cleared.
        if (touches->get_IsInputCaptured())
            touches->ReleaseInput();
        Game::TouchInterface::S().s_Instance = nullptr;
        TextLineFixture::TearDown();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            box->Update();
    }
    void Tap() { touches->TouchBegan(0, 10, 10); }
    qv::Ref<ShowTextNode> Node(int* finished)
    {
        qv::Ref<ShowTextNode> node = qv::New<ShowTextNode>();
        // The handler writes through the caller's pointer, so the counter has to outlive the last
        // Finished of this node.
        node->add_Finished(qv::MakeDelegateFromLambda<ShowTextNode::Handler>(
            [finished, raw = node.get()](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
            {
                EXPECT_EQ(sender.get(), raw);
                EXPECT_FALSE(args.IsNull());
                ++*finished;
            }));
        return node;
    }

    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<TarvoEngine::GameObject> boxObject;
    qv::Ref<Game::MessageBox> box;
};

TEST_F(ShowTextNodeTest, TheBoxShowsAfterItsDelayAndFinishedComesOncePerDismissal)
{
    int finished = 0;
    qv::Ref<ShowTextNode> node = Node(&finished);
    // Delay 0 is raised to 0.1 s, which is two frames of 0.05 s: hidden after one, shown on the
    // second. Delay 0.5 takes ten frames: hidden after nine, shown on the tenth.
    const struct
    {
        float delay;
        int hiddenFrames; // of 0.05 s
    } cases[] = {{0.0f, 1}, {0.5f, 9}};
    for (const auto& c : cases)
    {
        // The node and its counter are shared by both cases, so the checks compare with the count
        // at the start of the case.
        const int before = finished;
        node->In(Text("BOX_TEXT"), c.delay, 1);
        // Out is already true when In returns and the text is already set, although the box itself
        // is still hidden.
        EXPECT_TRUE(node->get_Out());
        EXPECT_EQ(box->get_Text()->ToUtf8(), "BOX_TEXT");
        Frames(c.hiddenFrames);
        EXPECT_FALSE(boxObject->get_activeSelf()) << c.delay;
        Frames(1);
        EXPECT_TRUE(boxObject->get_activeSelf()) << c.delay;
        EXPECT_EQ(finished, before) << "nothing before the player closes it";
        // Forty frames are two seconds, so the tap comes well after the box has appeared.
        Frames(40);
        Tap();
        EXPECT_EQ(finished, before + 1) << c.delay;
        Frames(40);
        Tap();
        EXPECT_EQ(finished, before + 1) << "a later touch closes nothing";
    }
}

TEST_F(ShowTextNodeTest, WithoutSubscribersTheBoxStillClosesAndWithoutAHudTheNodeRaises)
{
    // Made directly and not through Node(), so Finished has no subscriber when the box closes.
    qv::Ref<ShowTextNode> node = qv::New<ShowTextNode>();
    node->In(Text("BOX_TEXT"), 0.0f, 0);
    Frames(40);
    Tap();
    EXPECT_TRUE(box->get_Text().IsNull()) << "closed";
    EXPECT_FALSE(touches->get_IsInputCaptured());
    // Done last, as from here on In has no HUD to go through and raises.
    Game::HUD::S().s_Instance = nullptr;
    qv::Ref<System::Exception> e = qv::Catch([&] { node->In(Text("BOX_TEXT"), 0.0f, 0); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
}

class ShowTextLinesNodeTest : public TextLineFixture
{
  protected:
    static qv::Ref<Game::TextLineList> Lines(std::initializer_list<const char*> texts)
    {
        qv::Ref<Game::TextLineList> list = qv::New<Game::TextLineList>();
        for (const char* t : texts)
            list->Add(Text(t));
        return list;
    }
    // Each call's requested line.
    std::vector<std::string> Calls(const qv::Ref<ShowTextLinesNode>& node, const qv::Ref<Game::TextLineList>& list,
                                   bool randomise, int count)
    {
        std::vector<std::string> shown;
        for (int i = 0; i < count; ++i)
        {
            // The display is not updated between calls, so Requested reads what this call asked
            // for, before any fade or hold can matter.
            node->In(list, randomise, false, 0.0f, false);
            shown.push_back(Requested());
        }
        return shown;
    }
};

TEST_F(ShowTextLinesNodeTest, InSequenceTheLinesComeInOrderAndWrap)
{
    qv::Ref<ShowTextLinesNode> node = qv::New<ShowTextLinesNode>();
    EXPECT_EQ(Calls(node, Lines({"L0", "L1", "L2"}), false, 4), (std::vector<std::string>{"L0", "L1", "L2", "L0"}));
    // The index names the line to show next: the four calls used 0, 1, 2 and 0, which leaves 1.
    EXPECT_EQ(node->get_LineIndex(), 1);
}

TEST_F(ShowTextLinesNodeTest, RandomLinesNeverRepeatAndEveryOtherLineFollows)
{
    // A fixed seed makes the thousand picks below the same on every run.
    TarvoEngine::Random::InitState(1234);
    qv::Ref<ShowTextLinesNode> two = qv::New<ShowTextLinesNode>();
    // After the first line just one other is left to choose, so two lines must alternate whatever
    // the seed.
    EXPECT_EQ(Calls(two, Lines({"A", "B"}), true, 5), (std::vector<std::string>{"A", "B", "A", "B", "A"}));

    qv::Ref<ShowTextLinesNode> four = qv::New<ShowTextLinesNode>();
    // Four lines with three possible followers make 12 ordered pairs. A thousand calls give 999
    // pairs, about 83 for each if the picks are even, so a missing pair points to the picking and
    // not to chance.
    const std::vector<std::string> shown = Calls(four, Lines({"A", "B", "C", "D"}), true, 1000);
    std::map<std::string, std::set<std::string>> followers;
    for (size_t i = 1; i < shown.size(); ++i)
    {
        ASSERT_NE(shown[i], shown[i - 1]) << "call " << i;
        followers[shown[i - 1]].insert(shown[i]);
    }
    ASSERT_EQ(followers.size(), 4u);
    for (const auto& [line, next] : followers)
        EXPECT_EQ(next.size(), 3u) << line;

    // With one line there is no other to pick: line 0 every time.
    qv::Ref<ShowTextLinesNode> one = qv::New<ShowTextLinesNode>();
    EXPECT_EQ(Calls(one, Lines({"ONLY"}), true, 3), (std::vector<std::string>{"ONLY", "ONLY", "ONLY"}));
    EXPECT_EQ(one->get_LineIndex(), 0);
}

TEST_F(ShowTextLinesNodeTest, WithoutTheOverrideALineHoldsTwoSecondsWithItZeroHoldsUntilReplaced)
{
    qv::Ref<ShowTextLinesNode> node = qv::New<ShowTextLinesNode>();
    // Without the override the given duration is ignored: 7 and 0 both hold for 2 s, or 120
    // frames. With it, 1 s gives 60 frames, and 0 sets no end, so the line stays full for the rest
    // of the 400 frames.
    const struct
    {
        bool override;
        float duration;
        int fullFrames; // at 60 frames a second, of 400
    } cases[] = {{false, 7.0f, 120}, {false, 0.0f, 120}, {true, 1.0f, 60}, {true, 0.0f, 400 - 1 - 11}};
    for (const auto& c : cases)
    {
        node->In(Lines({"L0"}), false, c.override, c.duration, false);
        int full = 0;
        for (int i = 0; i < 400; ++i)
        {
            display->Update();
            // Counts only frames at full alpha, so the fades drop out and the sum measures the
            // hold alone.
            full += display->get_Alpha() >= 1.0f ? 1 : 0;
        }
        // Held for ever: all but the swap frame and the eleven rising ones.
        EXPECT_NEAR(full, c.fullFrames, 1) << c.override << " " << c.duration;
        // The zero-duration line would otherwise stay up; the empty list ends it, and twenty
        // frames let it fade so that the next case starts from a blank display.
        node->In(Lines({}), false, false, 0.0f, false);
        for (int i = 0; i < 20; ++i)
            display->Update();
        EXPECT_EQ(display->get_Alpha(), 0.0f) << "an empty list lets the line fade out";
    }
}

TEST_F(ShowTextLinesNodeTest, AnEmptyListKeepsThePlaceAShrunkListStartsAgainAndANullListRaises)
{
    qv::Ref<ShowTextLinesNode> node = qv::New<ShowTextLinesNode>();
    qv::Ref<Game::TextLineList> three = Lines({"L0", "L1", "L2"});
    Calls(node, three, false, 2);
    // No line is requested and the index stays at 2, where the two calls before left it, so an
    // empty list does not lose the place.
    node->In(Lines({}), false, true, 0.0f, false);
    EXPECT_EQ(node->get_LineIndex(), 2);
    EXPECT_TRUE(display->get_PendingText().IsNull());
    EXPECT_EQ(Calls(node, Lines({"S0", "S1"}), false, 2), (std::vector<std::string>{"S0", "S1"}))
        << "index 2 is past a two-line list";
    // A null list is not treated like an empty one: the empty list is accepted quietly, while null
    // raises.
    qv::Ref<System::Exception> e = qv::Catch([&] { node->In(nullptr, false, false, 0.0f, false); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
}
} // namespace GameTest::TextNodesSuite
