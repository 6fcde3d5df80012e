// The mood nodes over a music manager with three moods on the mixer stand-in: the switch that
// carries the playback time over, the current mood changing nothing, an unknown mood, the stopping
// form silencing every other playing mood, no manager. "Stop Saved Animation" on legacy clips: the
// saver's record dropped and the clip stopped, a saver without the record, a dead target, a target
// without an animation. The swap-box and tarot-card relays: bound at Start, raised only with
// subscribers, and one assertion naming the object without their source.
#include "Game/Objects/AnimationSaver.h"
#include "Game/Scripts/Nodes/MoodAndStopNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemBoxSpinner.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCardReceiver.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"

namespace GameTest::MoodAndStopNodesSuite
{
using Game::MusicManager;

// Three fixtures cover the mood nodes, the node that stops a saved animation, and the two relays.
// The mood tests build a music manager and step it by hand with Frames, because fades run over
// several updates, then read its current index and its sources. The animation test starts clips on
// several objects, passes them to the node in one list, and checks the saver's records and the
// playback. The relay tests call Start themselves, since that is where a relay looks for its
// source. FailedAsserts and the log's warning lines show the failures that do not throw.
class MoodNodeTest : public PuzzleFixture
{
  protected:
    qv::Ref<MusicManager> Manager()
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Music Manager");
        // Kept inactive until the tracks are in, so that the manager is not activated with an
        // empty list.
        go->SetActive(false);
        qv::Ref<MusicManager> m = Add<MusicManager>(go);
        // The order here gives the indexes used by the tests: A is 0, B is 1, C is 2, both in
        // get_Current and in Mood.
        for (const char* name : {"A", "B", "C"})
        {
            qv::Ref<MusicManager::Track> track = qv::New<MusicManager::Track>();
            track->name = Text(name);
            track->clip = Clip((std::string(name) + ".wav").c_str(), 20.0f);
            m->tracks->Add(track);
        }
        go->SetActive(true);
        return m;
    }
    // Each step gives the manager half a second, so a count of 6 is 3 seconds and a count of 2 is
    // one.
    void Frames(const qv::Ref<MusicManager>& m, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            AudioFrame();
            s_DeltaTime = 0.5f;
            m->Update();
        }
    }
    static qv::Ref<TarvoEngine::AudioSource> Mood(const qv::Ref<MusicManager>& m, int32_t i)
    {
        return m->get_Sources()->get_Item(i);
    }
};

TEST_F(MoodNodeTest, ANewMoodStartsAtTheOldOnesTimeAndTheCurrentOneChangesNothing)
{
    FailedAsserts asserts;
    qv::Ref<MusicManager> m = Manager();
    qv::Ref<Game::SwitchAmbientMoodNode> node = qv::New<Game::SwitchAmbientMoodNode>();
    node->In(Text("A"));
    Frames(m, 6);
    // A value that 3 seconds of playing would not reach, yet inside the 20 second clip, so B can
    // have it only from A.
    Mood(m, 0)->set_time(7.5f);
    node->In(Text("B"));
    EXPECT_EQ(m->get_Current(), 1);
    EXPECT_NEAR(Mood(m, 1)->get_time(), 7.5f, 0.01);
    Frames(m, 1);
    // No frame runs between this reading and the comparison, so a restart or a new seek by the
    // second In would show as a changed time.
    const float time = Mood(m, 1)->get_time();
    node->In(Text("B"));
    EXPECT_EQ(m->get_Current(), 1);
    EXPECT_EQ(Mood(m, 1)->get_time(), time) << "the current mood is not set again";
    EXPECT_TRUE(Mood(m, 0)->get_isPlaying()) << "the old mood fades, the switch does not stop it";
    EXPECT_TRUE(asserts.empty());
}

TEST_F(MoodNodeTest, StopAndFadeInWithTheCurrentNameStopsEveryOtherPlayingMood)
{
    FailedAsserts asserts;
    qv::Ref<MusicManager> m = Manager();
    qv::Ref<Game::SwitchAmbientMoodNode> mood = qv::New<Game::SwitchAmbientMoodNode>();
    // A at full volume, then B for a second, then C: A and B are still fading out.
    for (auto [name, frames] : {std::pair{"A", 6}, std::pair{"B", 2}, std::pair{"C", 1}})
    {
        mood->In(Text(name));
        // The counts give A 3 seconds, B 1 and C a half. A has then faded for 1.5 seconds and B
        // for 0.5, which is too short for either to have ended.
        Frames(m, frames);
    }
    ASSERT_TRUE(Mood(m, 0)->get_isPlaying() && Mood(m, 1)->get_isPlaying()) << "A and B still fading out";
    // C is already current, so this shows that the others are stopped even when the mood does not
    // change. No frame follows, so the silence comes from the node and not from a fade running
    // out.
    qv::New<Game::StopAndFadeInAmbientNode>()->In(Text("C"));
    EXPECT_EQ(m->get_Current(), 2);
    EXPECT_FALSE(Mood(m, 0)->get_isPlaying());
    EXPECT_FALSE(Mood(m, 1)->get_isPlaying());
    EXPECT_TRUE(Mood(m, 2)->get_isPlaying());
    EXPECT_TRUE(asserts.empty());
}

TEST_F(MoodNodeTest, AnUnknownMoodAssertsAndKeepsTheCurrentOneAndNoManagerRaises)
{
    FailedAsserts asserts;
    qv::Ref<MusicManager> m = Manager();
    // Makes index 1 current, so that a node falling back to the first track would be noticed.
    qv::New<Game::SwitchAmbientMoodNode>()->In(Text("B"));
    // The plus turns each lambda into a plain function pointer. Both then have one type, which the
    // braced list needs.
    for (auto node : {+[](qv::Ref<System::String> n) { qv::New<Game::SwitchAmbientMoodNode>()->In(n); },
                      +[](qv::Ref<System::String> n) { qv::New<Game::StopAndFadeInAmbientNode>()->In(n); }})
    {
        node(Text("Storm"));
        EXPECT_EQ(m->get_Current(), 1);
    }
    ASSERT_EQ(asserts.size(), 2u);
    EXPECT_NE(asserts[0].find("Storm"), std::string::npos) << asserts[0];
    TarvoEngine::Object::DestroyImmediate(m->get_gameObject());
    // A missing manager throws, where an unknown name only asserts.
    qv::Ref<System::Exception> e = qv::Catch([&] { qv::New<Game::SwitchAmbientMoodNode>()->In(Text("A")); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
}

class StopSavedAnimationNodeTest : public AnimationFixture
{
  protected:
    // Counts lines that begin with "2 ". The cast makes the signed result comparable with the
    // unsigned numbers in the checks.
    size_t Warnings() const
    {
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [](const std::string& l) { return l.rfind("2 ", 0) == 0; }));
    }
};

TEST_F(StopSavedAnimationNodeTest, EachLiveTargetForgetsTheClipAndStopsItAndTheOthersAreStillHandled)
{
    FailedAsserts asserts;
    qv::Ref<TarvoEngine::GameObject> saved = Animated("saved", {Clip("open", 2.0f), Clip("spin", 2.0f)});
    qv::Ref<TarvoEngine::GameObject> unsaved = Animated("unsaved", {Clip("open", 2.0f)});
    qv::Ref<TarvoEngine::GameObject> gone = Animated("gone", {Clip("open", 2.0f)});
    qv::Ref<TarvoEngine::GameObject> still = Make("still");
    // The last entry belongs to "gone", the last object built with Animated; it leaves the list
    // before the object is destroyed and Frame runs.
    animations.pop_back();
    TarvoEngine::Object::DestroyImmediate(gone);
    qv::Ref<Game::AnimationSaver> saver = Add<Game::AnimationSaver>(saved);
    // Two records, so that dropping one by name can be told from clearing them all.
    saver->Record(Text("open"), true, 1);
    saver->Record(Text("spin"), true, 2);
    for (const auto& go : {saved, unsaved})
        go->GetComponent<TarvoEngine::Animation>()->Play(Text("open"));
    saved->GetComponent<TarvoEngine::Animation>()->Play(Text("spin"), TarvoEngine::PlayMode::StopAll);
    saved->GetComponent<TarvoEngine::Animation>()->Play(Text("open"));
    Frame();
    ASSERT_TRUE(IsPlaying(saved, "open") && IsPlaying(unsaved, "open"));
    // Drops what the setup logged, so the count of 3 below belongs to the node alone.
    LogLines().clear();

    qv::Ref<Game::StopSavedAnimationNode> node = qv::New<Game::StopSavedAnimationNode>();
    // The bad targets stand before and between the live ones: a loop that gave up at "still" would
    // leave "unsaved" playing.
    node->In(Targets({nullptr, gone, saved, still, unsaved}), Text("open"));
    EXPECT_TRUE(node->get_Out());
    EXPECT_TRUE(saver->Find(Text("open")).IsNull()) << "the record is dropped";
    EXPECT_FALSE(saver->Find(Text("spin")).IsNull()) << "only the named one";
    EXPECT_FALSE(IsPlaying(saved, "open"));
    EXPECT_FALSE(IsPlaying(unsaved, "open")) << "after the dead targets and the one without an animation";
    // A dead target only warns, while one without an animation warns and asserts: 2 + 1 warnings,
    // one assert. "unsaved", which has no saver, adds nothing.
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("still"), std::string::npos) << asserts[0];
    EXPECT_EQ(Warnings(), 3u) << "two dead targets (level 1) and the target without an animation";

    // A saver without the record warns, naming the clip and its object; the clip still stops.
    LogLines().clear();
    // The first In already dropped the record of "open", so playing the clip again is all this
    // case needs.
    saved->GetComponent<TarvoEngine::Animation>()->Play(Text("open"));
    node->In(Targets({saved}), Text("open"));
    EXPECT_FALSE(IsPlaying(saved, "open"));
    ASSERT_EQ(Warnings(), 1u);
    EXPECT_NE(LogLines()[0].find("open"), std::string::npos) << LogLines()[0];
    EXPECT_NE(LogLines()[0].find("saved"), std::string::npos) << LogLines()[0];

    // A null list throws, unlike a null entry in it, which is only warned about.
    qv::Ref<System::Exception> e = qv::Catch([&] { node->In(nullptr, Text("open")); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
}

class RelayTest : public PuzzleFixture
{
  protected:
    template <class Relay> void Subscribe(const qv::Ref<Relay>& relay, int* heard)
    {
        // The handler keeps a raw pointer, so a relay does not hold a reference to itself through
        // its own subscriber. The counter must outlive the calls to the relay.
        auto handler = qv::MakeDelegateFromLambda<typename Relay::Handler>(
            [heard, raw = relay.get()](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
            {
                // Subscribers see the relay as the sender, not the object passed to it, and get
                // arguments although the tests pass null for them.
                EXPECT_EQ(sender.get(), raw);
                EXPECT_FALSE(args.IsNull());
                ++*heard;
            });
        // The branch not taken is discarded for each type, so a relay needs only its own add
        // method.
        if constexpr (std::is_same_v<Relay, Game::SwapBoxesEvent>)
            relay->add_OnSwapBoxes(handler);
        else
            relay->add_OnCardPlaced(handler);
    }
};

TEST_F(RelayTest, TheRelaysBindToTheirSourceAndRaiseOnlyForSubscribers)
{
    FailedAsserts asserts;
    qv::Ref<TarvoEngine::GameObject> boxes = Make("Spinner Box");
    // The source goes on the same object before Start, which would otherwise assert as in the next
    // test.
    Add<Game::PuzzleItemBoxSpinner>(boxes);
    qv::Ref<Game::SwapBoxesEvent> swap = Add<Game::SwapBoxesEvent>(boxes);
    qv::Ref<TarvoEngine::GameObject> table = Make("Tarot Table");
    Add<Game::PuzzleItemTarotCardReceiver>(table);
    qv::Ref<Game::TarotCardPlacedEvent> card = Add<Game::TarotCardPlacedEvent>(table);
    swap->Start();
    card->Start();
    EXPECT_TRUE(asserts.empty());
    // Nothing listens yet: nothing is raised.
    swap->OnBoxesSwapped(nullptr, nullptr);
    card->OnItemCardPlaced(nullptr, nullptr);
    int swaps = 0, cards = 0;
    Subscribe(swap, &swaps);
    Subscribe(card, &cards);
    // The relay methods are called directly, without working the puzzle. One swap against two
    // cards keeps the counters from being mistaken for each other.
    swap->OnBoxesSwapped(boxes, nullptr);
    card->OnItemCardPlaced(table, nullptr);
    card->OnItemCardPlaced(table, nullptr);
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(cards, 2);
}

TEST_F(RelayTest, WithoutTheirSourceTheRelaysAssertOnceNamingTheObject)
{
    FailedAsserts asserts;
    qv::Ref<Game::SwapBoxesEvent> swap = Add<Game::SwapBoxesEvent>(Make("Bare Box"));
    qv::Ref<Game::TarotCardPlacedEvent> card = Add<Game::TarotCardPlacedEvent>(Make("Bare Table"));
    LogLines().clear();
    swap->Start();
    card->Start();
    // The asserts come in the order of the Start calls, so index 0 is the box and 1 the table;
    // stopping here on a wrong count keeps both indexes valid.
    ASSERT_EQ(asserts.size(), 2u);
    EXPECT_NE(asserts[0].find("Bare Box"), std::string::npos) << asserts[0];
    EXPECT_NE(asserts[1].find("Bare Table"), std::string::npos) << asserts[1];
    EXPECT_EQ(
        std::count_if(LogLines().begin(), LogLines().end(), [](const std::string& l) { return l.rfind("2 ", 0) == 0; }),
        2)
        << "and a warning on each";
}
} // namespace GameTest::MoodAndStopNodesSuite
