// The audio source nodes on the audio module over the kit's null output, mixed a fixed number of
// blocks per frame: clip ends are the mixer's, so Finished follows the real last stop. Dead targets,
// missing sources and sources destroyed while listed, the added sources' clean-up, the random picks
// from a seeded generator, and the listener switch.
#include "Game/VisualScripting/Nodes/AudioSourceNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Tests/Game/AudioTestSupport.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <algorithm>

namespace GameTest
{
namespace
{
using Game::GameObjectArray;
using TarvoEngine::AudioClip;
using TarvoEngine::AudioSource;

// Plays generated clips through the audio nodes and checks when the nodes notice that their
// sources have stopped. AudioFrame advances the mixing, and the node's Update then looks at its
// listed sources, drops the stopped ones and raises Finished when none is left, so the tests call
// them in that order. Event counts come from the shared call list and warnings from the shared
// log, and both add up within a test until they are cleared. Sources that a node added itself are
// destroyed at the end of the frame, which the fixture triggers by hand.
class AudioSourceNodesTest : public AudioFixture
{
  protected:
    // A scene object with a source holding `clip` (none when null).
    qv::Ref<TarvoEngine::GameObject> Speaker(const char* name, qv::Ref<AudioClip> clip)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        if (!clip.IsNull())
        {
            qv::Ref<AudioSource> source = go->AddComponent<AudioSource>();
            // Keeps the source quiet until a node starts it, so that whatever plays in a test was
            // started by the node.
            source->set_playOnAwake(false);
            source->set_clip(clip);
        }
        return go;
    }
    // Builds the managed array that the nodes take. Null entries are kept as they are, and an
    // empty list gives an array of length 0, which the nodes treat differently from a null array.
    static qv::Ref<GameObjectArray> Targets(std::initializer_list<qv::Ref<TarvoEngine::GameObject>> list)
    {
        qv::Ref<GameObjectArray> a = GameObjectArray::New(static_cast<int32_t>(list.size()));
        int32_t i = 0;
        for (const auto& go : list)
            a->Data()[i++] = go;
        return a;
    }
    // The object must be alive and have a source, because the component is dereferenced without a
    // check.
    static bool Playing(qv::Ref<TarvoEngine::GameObject> go)
    {
        return go->GetComponent<AudioSource>()->get_isPlaying();
    }
    // Deferred destruction at the end of the frame.
    static void EndOfFrame() { GetDelayedCallManager().Update(0x7fffffff); }
    // Counts the calls of all probes together, so in a test with two nodes the second node's
    // Finished adds to the first one's.
    size_t FinishedCount() const { return size_t(std::count(Calls().begin(), Calls().end(), "Finished")); }
    // The first character of a log line is its level, and 2 marks a warning. An empty line is not
    // counted, since index 0 then reads the terminating null character.
    static size_t WarningCount()
    {
        return size_t(
            std::count_if(LogLines().begin(), LogLines().end(), [](const std::string& l) { return l[0] == '2'; }));
    }
};

TEST_F(AudioSourceNodesTest, PlayServesTheTargetsWithSourcesAndFinishesAfterTheLastStops)
{
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<TarvoEngine::GameObject> shortOne = Speaker("short", Clip("short.wav", 0.1f));
    qv::Ref<TarvoEngine::GameObject> silent = Speaker("silent", nullptr);
    qv::Ref<TarvoEngine::GameObject> longOne = Speaker("long", Clip("long.wav", 0.3f));
    qv::Ref<Game::PlayAudioSourceNode> node = qv::New<Game::PlayAudioSourceNode>();
    node->add_Finished(qv::MakeDelegate<Game::PlayAudioSourceNode::Handler, &NodeEventProbe::Finished>(probe.get()));

    // Two of the three targets have a source. The third is left out of the list and costs one
    // warning that contains its name.
    node->Play(Targets({shortOne, silent, longOne}), nullptr);
    EXPECT_EQ(node->PlayingCount(), 2);
    EXPECT_EQ(WarningCount(), 1u);
    EXPECT_NE(LogLines()[0].find("silent"), std::string::npos) << LogLines()[0];

    bool shortEndedFirst = false;
    int frame = 0;
    for (; frame < 60 && FinishedCount() == 0; ++frame)
    {
        AudioFrame();
        // Looked at between mixing and Update, this records that there was a moment with the short
        // clip over and the long one still running.
        if (!Playing(shortOne) && Playing(longOne))
            shortEndedFirst = true;
        // Read before Update, so the expectation ties Finished to exactly the Update after the
        // frame in which the long source stopped, neither earlier nor a frame late.
        const bool longPlaying = Playing(longOne);
        node->Update();
        EXPECT_EQ(FinishedCount(), longPlaying ? 0u : 1u) << "frame " << frame;
    }
    EXPECT_TRUE(shortEndedFirst);
    // Rules out a Finished that came with the end of the 0.1 s clip.
    EXPECT_GT(frame, 5) << "0.3 s is about seven frames of mixing";
    // Further Updates with an empty list must not raise the event again.
    for (int i = 0; i < 5; ++i)
    {
        AudioFrame();
        node->Update();
    }
    EXPECT_EQ(FinishedCount(), 1u);
    EXPECT_EQ(node->PlayingCount(), 0);
}

TEST_F(AudioSourceNodesTest, StopInThePlayFrameFinishesInTheNextUpdateAndTwicePlayedFinishesOnce)
{
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<TarvoEngine::GameObject> a = Speaker("a", Clip("a.wav", 0.5f));
    qv::Ref<Game::PlayAudioSourceNode> node = qv::New<Game::PlayAudioSourceNode>();
    node->add_Finished(qv::MakeDelegate<Game::PlayAudioSourceNode::Handler, &NodeEventProbe::Finished>(probe.get()));
    node->Play(Targets({a}), nullptr);
    // The empty target list does not matter: the source stops because the node has it listed. No
    // audio was mixed since Play, so this also covers a stop within the starting frame.
    node->Stop(Targets({}), nullptr);
    EXPECT_FALSE(Playing(a));
    EXPECT_EQ(node->PlayingCount(), 1) << "Stop leaves the list to Update";
    node->Update();
    EXPECT_EQ(FinishedCount(), 1u);

    // The count below starts from 0 again, without the Finished of the first half.
    Calls().clear();
    node->Play(Targets({a}), nullptr);
    // The same source is now listed twice. Both entries stop at the same moment and leave in the
    // same Update, which gives one Finished and not two.
    node->Play(Targets({a}), nullptr);
    EXPECT_EQ(node->PlayingCount(), 2);
    for (int i = 0; i < 40; ++i)
    {
        AudioFrame();
        node->Update();
    }
    EXPECT_EQ(FinishedCount(), 1u);
}

TEST_F(AudioSourceNodesTest, ADestroyedListedSourceCountsAsStopped)
{
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<TarvoEngine::GameObject> doomed = Speaker("doomed", Clip("d.wav", 1.0f));
    qv::Ref<TarvoEngine::GameObject> kept = Speaker("kept", Clip("k.wav", 0.2f));
    qv::Ref<Game::PlayAudioSourceNode> node = qv::New<Game::PlayAudioSourceNode>();
    node->add_Finished(qv::MakeDelegate<Game::PlayAudioSourceNode::Handler, &NodeEventProbe::Finished>(probe.get()));
    node->Play(Targets({doomed, kept}), nullptr);
    AudioFrame();
    // The source goes away in the middle of its 1 s clip while the node still lists it.
    TarvoEngine::Object::DestroyImmediate(doomed);
    qv::Ref<System::Exception> failure = qv::Catch(
        [&]
        {
            // Drops the dead entry, which leaves the kept source as the one entry. Stop then ends
            // that one, and the second Update raises Finished.
            node->Update();
            EXPECT_EQ(node->PlayingCount(), 1);
            node->Stop(Targets({doomed}), nullptr); // a dead target is skipped, a dead listed source too
            node->Update();
        });
    // The streamed text is evaluated only when the expectation fails, so a null failure is not
    // dereferenced.
    EXPECT_TRUE(failure.IsNull()) << failure->GetClass()->name;
    EXPECT_EQ(FinishedCount(), 1u);

    // The added sources of Play Sound, with their target gone.
    qv::Ref<TarvoEngine::GameObject> host = Make("host");
    qv::Ref<Game::PlaySoundNode> sound = qv::New<Game::PlaySoundNode>();
    sound->add_Finished(qv::MakeDelegate<Game::PlaySoundNode::Handler, &NodeEventProbe::Finished>(probe.get()));
    sound->Play(Clip("s.wav", 1.0f), Targets({host}), 1.0f, false);
    // Destroying the host takes the added source with it, so the node's Update meets an entry that
    // is already dead and must still empty its list and raise Finished.
    TarvoEngine::Object::DestroyImmediate(host);
    EXPECT_TRUE(qv::Catch([&] { sound->Update(); }).IsNull());
    EXPECT_EQ(sound->get_Created()->get_Count(), 0);
    EXPECT_EQ(FinishedCount(), 2u);
}

TEST_F(AudioSourceNodesTest, PlaySoundAddsSourcesAndDestroysThemOnceStopped)
{
    qv::Ref<NodeEventProbe> probe = qv::New<NodeEventProbe>();
    qv::Ref<TarvoEngine::GameObject> host = Make("host");
    qv::Ref<Game::PlaySoundNode> node = qv::New<Game::PlaySoundNode>();
    node->add_Finished(qv::MakeDelegate<Game::PlaySoundNode::Handler, &NodeEventProbe::Finished>(probe.get()));

    // No live clip: nothing is added.
    qv::Ref<AudioClip> dead = Clip("dead.wav", 0.1f);
    // The clip is destroyed by hand, so its entry is removed from the fixture's list too. It is
    // the last entry because it was made just before.
    DestroySingleObject(clips.back());
    clips.pop_back();
    // Covers both ways of having no clip: a null reference, and a reference to a destroyed object.
    for (qv::Ref<AudioClip> clip : {qv::Ref<AudioClip>(), dead})
    {
        node->Play(clip, Targets({host}), 1.0f, false);
        EXPECT_EQ(node->get_Created()->get_Count(), 0);
    }
    EXPECT_TRUE(host->GetComponent<AudioSource>() == nullptr);
    // The clip is live here, so the exception comes from the null target list.
    EXPECT_STREQ(qv::Catch([&] { node->Play(Clip("x.wav", 0.1f), nullptr, 1.0f, false); })->GetClass()->name,
                 "NullReferenceException");

    // A looping sound never finishes by itself.
    node->Play(Clip("loop.wav", 0.1f), Targets({host}), 0.5f, true);
    ASSERT_EQ(node->get_Created()->get_Count(), 1);
    qv::Ref<AudioSource> added = node->get_Created()->get_Item(0);
    EXPECT_FLOAT_EQ(added->get_volume(), 0.5f);
    // The clip and the targets may be null, since the volume is applied to the sources the node
    // has created.
    node->UpdateVolume(nullptr, nullptr, 0.25f, false);
    EXPECT_FLOAT_EQ(added->get_volume(), 0.25f);
    // Twenty frames are several times the length of the 0.1 s clip, so a source that did not loop
    // would have stopped by now.
    for (int i = 0; i < 20; ++i)
    {
        AudioFrame();
        node->Update();
    }
    EXPECT_EQ(FinishedCount(), 0u);
    EXPECT_TRUE(added->get_isPlaying());

    // Stops the sound but leaves the source in the list. The Update below is what raises Finished
    // and empties it.
    node->Stop(nullptr, nullptr, 0.0f, false);
    EXPECT_EQ(node->get_Created()->get_Count(), 1);
    node->Update();
    EXPECT_EQ(FinishedCount(), 1u);
    EXPECT_EQ(node->get_Created()->get_Count(), 0);
    // The destruction is deferred, so the source is checked after this call. The reference is
    // still held then, but an engine object that was destroyed compares equal to null.
    EndOfFrame();
    EXPECT_TRUE(added == nullptr) << "the added source is destroyed";
    EXPECT_TRUE(host->GetComponent<AudioSource>() == nullptr);
}

TEST_F(AudioSourceNodesTest, PlaySoundRandomDrawsTheTargetBeforeTheClipAndOnlyLiveEntries)
{
    qv::Ref<TarvoEngine::GameObject> a = Make("a");
    qv::Ref<TarvoEngine::GameObject> b = Make("b");
    qv::Ref<qv::Array<qv::Ref<AudioClip>>> pair = qv::Array<qv::Ref<AudioClip>>::New(2);
    pair->Data()[0] = Clip("p0.wav", 0.1f);
    pair->Data()[1] = Clip("p1.wav", 0.1f);
    qv::Ref<Game::PlaySoundRandomNode> node = qv::New<Game::PlaySoundRandomNode>();
    qv::Ref<TarvoEngine::GameObject> chosenTarget;
    qv::Ref<AudioClip> chosenClip;
    // The test makes the two draws itself, target first, then seeds again so that the node sees
    // the same sequence. Range excludes its upper bound, so each draw is 0 or 1. A seed whose two
    // draws are equal could not reveal a swapped order, hence several seeds.
    for (int32_t seed : {1, 7, 42, 1234})
    {
        TarvoEngine::Random::InitState(seed);
        const int32_t targetDraw = TarvoEngine::Random::Range(0, 2);
        const int32_t clipDraw = TarvoEngine::Random::Range(0, 2);
        TarvoEngine::Random::InitState(seed);
        node->Play(pair, Targets({a, b}), 1.0f, false, chosenTarget, chosenClip);
        EXPECT_EQ(chosenTarget, targetDraw == 0 ? a : b) << "seed " << seed;
        EXPECT_EQ(chosenClip, pair->Data()[clipDraw]) << "seed " << seed;
    }

    // One live entry among dead ones is always the pick.
    qv::Ref<TarvoEngine::GameObject> gone = Make("gone");
    TarvoEngine::Object::DestroyImmediate(gone);
    // Slots 0 and 2 stay null, so the live clip is neither the first nor the last entry.
    qv::Ref<qv::Array<qv::Ref<AudioClip>>> one = qv::Array<qv::Ref<AudioClip>>::New(3);
    one->Data()[1] = pair->Data()[1];
    for (int i = 0; i < 20; ++i)
    {
        node->Play(one, Targets({gone, nullptr, b}), 1.0f, false, chosenTarget, chosenClip);
        EXPECT_EQ(chosenTarget, b);
        EXPECT_EQ(chosenClip, pair->Data()[1]);
    }
    // Four plays with seeds and twenty here make 24. Update is not called in this test, so nothing
    // has been cleaned up.
    EXPECT_EQ(node->get_Created()->get_Count(), 24);

    // No live target: a warning, nothing new, the earlier picks kept.
    LogLines().clear();
    node->Play(one, Targets({gone}), 1.0f, false, chosenTarget, chosenClip);
    EXPECT_EQ(WarningCount(), 1u);
    EXPECT_EQ(chosenTarget, b);
    EXPECT_EQ(node->get_Created()->get_Count(), 24);
}

TEST_F(AudioSourceNodesTest, SetActiveAudioListenerLeavesListenersAloneWithoutOneOnTheTarget)
{
    qv::Ref<TarvoEngine::GameObject> first = Make("first");
    qv::Ref<TarvoEngine::GameObject> second = Make("second");
    qv::Ref<TarvoEngine::AudioListener> l1 = first->AddComponent<TarvoEngine::AudioListener>();
    qv::Ref<TarvoEngine::AudioListener> l2 = second->AddComponent<TarvoEngine::AudioListener>();
    // Starting with one listener on and one off makes both outcomes visible: an untouched pair
    // stays on and off, a switch swaps them.
    l2->set_enabled(false);
    qv::Ref<Game::SetActiveAudioListenerNode> node = qv::New<Game::SetActiveAudioListenerNode>();

    // The target has no listener, so the running one is not turned off and the scene does not fall
    // silent.
    node->In(Make("bare"));
    EXPECT_TRUE(l1->get_enabled());
    EXPECT_FALSE(l2->get_enabled());

    node->In(second);
    EXPECT_FALSE(l1->get_enabled());
    EXPECT_TRUE(l2->get_enabled());
    EXPECT_TRUE(node->get_Out());
    // A null target throws, while a target without a listener is merely left alone.
    EXPECT_STREQ(qv::Catch([&] { node->In(nullptr); })->GetClass()->name, "NullReferenceException");
}
} // namespace
} // namespace GameTest
