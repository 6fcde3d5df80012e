/*
 * Builds small unit graphs through the FMOD API, mixes blocks on demand and compares the samples
 * that come out with the products and sums the graph should give. Several tests start from the
 * fixture's one chain, some with a further group hung below it; the others build graphs of their
 * own. A test has to start the system before it builds anything, then changes links, groups or
 * units, and calls Mix to hear the result. Besides the sound, the tests check link counts, group
 * parents and the callback counters of the test units.
 */
#include "KitTestSupport.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// master <- group "A" <- gain unit (added to A) <- source 0.5 (fed to A before the gain came).
struct GainGraph
{
    // The TestUnit records hold the counters the tests read; the DSP pointers below are the
    // graph's handles for the same two units.
    TestUnit* source = nullptr;
    TestUnit* gain = nullptr;
    FMOD::ChannelGroup* group = nullptr;
    FMOD::DSP* sourceUnit = nullptr;
    FMOD::DSP* gainUnit = nullptr;
    // Handed out when the source was linked to the head. It still sets the source's level after
    // the gain has come between them, as the "link mix" case shows.
    FMOD::DSPConnection* sourceLink = nullptr;
};

class KitGraphTest : public KitTest
{
  protected:
    // A fatal assertion returns from Build alone: the failure is recorded, but the calling test
    // goes on with whatever pointers were filled in by then.
    void Build(GainGraph& graph)
    {
        graph.source = &Unit(TestUnit::Source, 0.5f);
        graph.gain = &Unit(TestUnit::Gain, 3.0f);
        ASSERT_EQ(system->createChannelGroup("A", &graph.group), FMOD_OK);
        graph.sourceUnit = MakeUnit(*graph.source, "source");
        graph.gainUnit = MakeUnit(*graph.gain, "gain");
        FMOD::DSP* head = nullptr;
        graph.group->getDSPHead(&head);
        // The source has to be linked first, so that addDSP must move it below the gain. In the
        // other order both would hang side by side under the head and the source would bypass the
        // gain.
        ASSERT_EQ(head->addInput(graph.sourceUnit, &graph.sourceLink), FMOD_OK);
        ASSERT_EQ(graph.group->addDSP(graph.gainUnit, nullptr), FMOD_OK);
    }

    // The graph of Build, with a group "child" below its group.
    FMOD::ChannelGroup* BuildWithChild(GainGraph& graph)
    {
        Build(graph);
        FMOD::ChannelGroup* child = nullptr;
        // EXPECT, because a fatal assertion can't return from a function that has a result;
        // callers check the returned pointer for null.
        EXPECT_EQ(system->createChannelGroup("child", &child), FMOD_OK);
        EXPECT_EQ(graph.group->addGroup(child), FMOD_OK);
        return child;
    }
};

TEST_F(KitGraphTest, BlocksCarryTheGainsOfUnitsLinksAndGroups)
{
    struct Case
    {
        const char* what;
        // Runs once the graph is built and before its only block is mixed, so the whole block
        // carries the change.
        std::function<void(GainGraph&, FMOD::ChannelGroup* master)> change;
        float expected;
    };
    // All follow from 0.5 * 3 = 1.5. A factor of 0.5 on group or link gives 0.75, a bypassed or
    // released gain lets the 0.5 through, and an inactive unit also silences what lies below it. A
    // second source is summed before the gain: (0.5 + 0.25) * 3 = 2.25.
    const Case cases[] = {
        {"as built", [](GainGraph&, FMOD::ChannelGroup*) {}, 1.5f},
        {"group volume", [](GainGraph& g, FMOD::ChannelGroup*) { g.group->setVolume(0.5f); }, 0.75f},
        {"master volume", [](GainGraph&, FMOD::ChannelGroup* m) { m->setVolume(2.0f); }, 3.0f},
        {"group muted", [](GainGraph& g, FMOD::ChannelGroup*) { g.group->setMute(true); }, 0.0f},
        {"link mix", [](GainGraph& g, FMOD::ChannelGroup*) { g.sourceLink->setMix(0.5f); }, 0.75f},
        {"gain bypassed", [](GainGraph& g, FMOD::ChannelGroup*) { g.gainUnit->setBypass(true); }, 0.5f},
        {"gain inactive", [](GainGraph& g, FMOD::ChannelGroup*) { g.gainUnit->setActive(false); }, 0.0f},
        {"source inactive", [](GainGraph& g, FMOD::ChannelGroup*) { g.sourceUnit->setActive(false); }, 0.0f},
        {"second source",
         [this](GainGraph& g, FMOD::ChannelGroup*)
         { g.gainUnit->addInput(MakeUnit(Unit(TestUnit::Source, 0.25f), "second"), nullptr); },
         2.25f},
        {"gain released", [](GainGraph& g, FMOD::ChannelGroup*) { g.gainUnit->release(); }, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new system for each case, so no volume, mute or link carries over from the one before.
        ASSERT_NE(Start(), nullptr);
        GainGraph graph;
        Build(graph);
        c.change(graph, Master());
        Mix(1);
        // Read while the system is still open: the block has to be in the file as soon as Mix
        // returns.
        const WavFileContents wav = ReadWavFile(wavPath);
        ASSERT_EQ(wav.frames, 64);
        for (float sample : wav.samples)
            ASSERT_FLOAT_EQ(sample, c.expected);
        system->release();
        // The next turn starts its own system; the member must not go on naming the released one.
        system = nullptr;
    }
}

TEST_F(KitGraphTest, AddedUnitsSitBelowTheHeadNewestFirstAndReleaseSplicesThemOut)
{
    ASSERT_NE(Start(), nullptr);
    GainGraph graph;
    Build(graph);
    FMOD::DSP* otherUnit = MakeUnit(Unit(TestUnit::Gain, 2.0f), "other");
    ASSERT_EQ(graph.group->addDSP(otherUnit, nullptr), FMOD_OK);

    // head <- other <- gain <- source
    FMOD::DSP* head = nullptr;
    graph.group->getDSPHead(&head);
    FMOD::DSP* walk = head;
    std::vector<std::string> chain;
    while (walk != nullptr)
    {
        FMOD::DSP* below = nullptr;
        // The source has no input 0, so a failing getInput is how the walk normally ends.
        if (walk->getInput(0, &below, nullptr) != FMOD_OK)
            break;
        chain.push_back(KitUnitName(below));
        walk = below;
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"other", "gain", "source"}));
    FMOD::DSP* parent = nullptr;
    ASSERT_EQ(head->getOutput(0, &parent, nullptr), FMOD_OK);
    FMOD::DSP* masterHead = nullptr;
    Master()->getDSPHead(&masterHead);
    EXPECT_EQ(parent, masterHead);
    Mix(1);
    // 0.5 * 3 * 2 = 3.
    EXPECT_FLOAT_EQ(LastSample(), 3.0f);

    ASSERT_EQ(graph.gainUnit->release(), FMOD_OK);
    EXPECT_EQ(graph.gain->releases.load(), 1);
    FMOD::DSP* below = nullptr;
    ASSERT_EQ(otherUnit->getInput(0, &below, nullptr), FMOD_OK);
    // The source has to be relinked to the unit above the released gain, which leaves 0.5 * 2 = 1.
    EXPECT_EQ(below, graph.sourceUnit);
    Mix(1);
    EXPECT_FLOAT_EQ(LastSample(), 1.0f);

    // Adding a unit again moves it: still one link, now at the top of another group.
    FMOD::ChannelGroup* second = nullptr;
    ASSERT_EQ(system->createChannelGroup("B", &second), FMOD_OK);
    ASSERT_EQ(second->addDSP(otherUnit, nullptr), FMOD_OK);
    int outputs = 0;
    otherUnit->getNumOutputs(&outputs);
    EXPECT_EQ(outputs, 1);
    ASSERT_EQ(head->getInput(0, &below, nullptr), FMOD_OK);
    // The move also has to close the gap in the old group: its head now pulls the source directly.
    EXPECT_EQ(below, graph.sourceUnit);
}

TEST_F(KitGraphTest, LoopsAndSecondLinksBetweenTheSameUnitsAreRefused)
{
    ASSERT_NE(Start(), nullptr);
    GainGraph graph;
    FMOD::ChannelGroup* child = BuildWithChild(graph);
    ASSERT_NE(child, nullptr);
    FMOD::DSP* head = nullptr;
    graph.group->getDSPHead(&head);

    // The head already pulls the source through the gain, so this link would make the head its own
    // input.
    EXPECT_EQ(graph.sourceUnit->addInput(head, nullptr), FMOD_ERR_DSP_CONNECTION);
    EXPECT_EQ(graph.sourceUnit->addInput(graph.sourceUnit, nullptr), FMOD_ERR_DSP_CONNECTION);
    EXPECT_EQ(graph.gainUnit->addInput(graph.sourceUnit, nullptr), FMOD_ERR_DSP_CONNECTION);
    EXPECT_EQ(child->addGroup(graph.group), FMOD_ERR_DSP_CONNECTION);
    EXPECT_EQ(child->addGroup(child), FMOD_ERR_DSP_CONNECTION);
    // The master is refused as a parameter, with a different error from the loops above.
    EXPECT_EQ(child->addGroup(Master()), FMOD_ERR_INVALID_PARAM);
    Mix(1);
    // Refused calls must leave the graph as it was, still at 1.5.
    EXPECT_FLOAT_EQ(LastSample(), 1.5f);
}

TEST_F(KitGraphTest, TheLoopCheckWalksEachUnitOnceHoweverManyPathsLeadToIt)
{
    ASSERT_NE(Start(), nullptr);
    // 40 diamonds on top of each other: 2^40 paths from the top to the bottom.
    auto mixer = [this]
    {
        FMOD::DSP* unit = nullptr;
        EXPECT_EQ(system->createDSPByType(FMOD_DSP_TYPE_MIXER, &unit), FMOD_OK);
        return unit;
    };
    FMOD::DSP* top = mixer();
    FMOD::DSP* joint = top;
    for (int level = 0; level < 40; ++level)
    {
        // Three new units a level, so 40 levels need only 121 mixers. A search that followed every
        // path would not finish.
        FMOD::DSP* left = mixer();
        FMOD::DSP* right = mixer();
        FMOD::DSP* below = mixer();
        ASSERT_EQ(joint->addInput(left, nullptr), FMOD_OK);
        ASSERT_EQ(joint->addInput(right, nullptr), FMOD_OK);
        ASSERT_EQ(left->addInput(below, nullptr), FMOD_OK);
        ASSERT_EQ(right->addInput(below, nullptr), FMOD_OK);
        joint = below;
    }
    EXPECT_EQ(joint->addInput(top, nullptr), FMOD_ERR_DSP_CONNECTION);
    // Mixed once per block each, too.
    FMOD::DSP* head = nullptr;
    Master()->getDSPHead(&head);
    ASSERT_EQ(head->addInput(top, nullptr), FMOD_OK);
    ASSERT_EQ(joint->addInput(MakeUnit(Unit(TestUnit::Source, 1.0f)), nullptr), FMOD_OK);
    Mix(1);
    // Each joint sums two equal branches, so every level doubles the source's 1.0: 2, then 4, up
    // to 2^40. Powers of two are exact in a float.
    EXPECT_FLOAT_EQ(LastSample(), std::pow(2.0f, 40.0f));
}

TEST_F(KitGraphTest, ReleasingAGroupMovesItsChildrenToTheMasterAndLeavesItsUnitsToTheirOwner)
{
    ASSERT_NE(Start(), nullptr);
    GainGraph graph;
    FMOD::ChannelGroup* child = BuildWithChild(graph);
    ASSERT_NE(child, nullptr);
    FMOD::ChannelGroup* parent = nullptr;
    child->getParentGroup(&parent);
    EXPECT_EQ(parent, graph.group);
    int masterChildren = 0;
    Master()->getNumGroups(&masterChildren);
    // Only direct children count: the child is below the group, not the master.
    EXPECT_EQ(masterChildren, 1);

    ASSERT_EQ(graph.group->release(), FMOD_OK);
    child->getParentGroup(&parent);
    EXPECT_EQ(parent, Master());
    Master()->getNumGroups(&masterChildren);
    // Still one, but another: the group has gone and its child has taken its place.
    EXPECT_EQ(masterChildren, 1);
    FMOD::ChannelGroup* first = nullptr;
    Master()->getGroup(0, &first);
    EXPECT_EQ(KitGroupName(first), "child");
    EXPECT_EQ(graph.gain->releases.load(), 0);
    // Starts at -1 so that a call that writes nothing can't pass for a count of 0.
    int links = -1;
    graph.gainUnit->getNumOutputs(&links);
    EXPECT_EQ(links, 0);
    graph.gainUnit->getNumInputs(&links);
    EXPECT_EQ(links, 0);
    Mix(1);
    // The source lost its way to the master along with the group, so the block is silent.
    EXPECT_FLOAT_EQ(LastSample(), 0.0f);
    EXPECT_EQ(Master()->release(), FMOD_ERR_UNSUPPORTED);
}

TEST_F(KitGraphTest, TheFirstUpdateMakesASilentReverbBesideTheMasterGroup)
{
    ASSERT_NE(Start(), nullptr);
    GainGraph graph;
    Build(graph);
    FMOD::DSP* output = nullptr;
    ASSERT_EQ(system->getDSPHead(&output), FMOD_OK);
    int inputs = 0;
    output->getNumInputs(&inputs);
    EXPECT_EQ(inputs, 1);
    ASSERT_EQ(system->update(), FMOD_OK);
    // The second update must not add another reverb; the count below stays at 2.
    ASSERT_EQ(system->update(), FMOD_OK);
    output->getNumInputs(&inputs);
    ASSERT_EQ(inputs, 2);
    FMOD::DSP* reverb = nullptr;
    output->getInput(1, &reverb, nullptr);
    EXPECT_EQ(KitUnitName(reverb), "SFX Reverb");
    FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
    reverb->getType(&type);
    EXPECT_EQ(type, FMOD_DSP_TYPE_SFXREVERB);
    // Fed the whole mix, it still adds nothing.
    ASSERT_EQ(reverb->addInput(graph.sourceUnit, nullptr), FMOD_OK);
    Mix(1);
    // The source now reaches the output by two ways, yet only the chain's 0.5 * 3 is heard.
    EXPECT_FLOAT_EQ(LastSample(), 1.5f);
    EXPECT_EQ(reverb->release(), FMOD_ERR_UNSUPPORTED);
    EXPECT_EQ(output->release(), FMOD_ERR_UNSUPPORTED);
}

TEST_F(KitGraphTest, CustomUnitsGetTheirCallbacksWithTheirUserData)
{
    ASSERT_NE(Start(), nullptr);
    TestUnit& unit = Unit(TestUnit::Silent);
    FMOD::DSP* dsp = MakeUnit(unit, "silent");
    EXPECT_EQ(unit.creates.load(), 1);
    void* userData = nullptr;
    dsp->getUserData(&userData);
    EXPECT_EQ(userData, &unit);

    // Clamped to the parameter's range, then handed on; the text comes back cut to its buffer.
    ASSERT_EQ(dsp->setParameter(0, 5.0f), FMOD_OK);
    EXPECT_EQ(unit.lastParameter, 2.0f);
    float value = 0.0f;
    // Room for two characters and the terminator.
    char text[3] = {};
    ASSERT_EQ(dsp->getParameter(0, &value, text, sizeof text), FMOD_OK);
    EXPECT_EQ(value, 2.0f);
    EXPECT_STREQ(text, "se");
    int parameters = 0;
    dsp->getNumParameters(&parameters);
    EXPECT_EQ(parameters, 1);

    // A unit that writes nothing passes its input on.
    ASSERT_EQ(dsp->addInput(MakeUnit(Unit(TestUnit::Source, 0.125f)), nullptr), FMOD_OK);
    FMOD::DSP* head = nullptr;
    Master()->getDSPHead(&head);
    ASSERT_EQ(head->addInput(dsp, nullptr), FMOD_OK);
    Mix(2);
    // One read for each of the two blocks.
    EXPECT_EQ(unit.reads.load(), 2);
    EXPECT_FLOAT_EQ(LastSample(), 0.125f);

    ASSERT_EQ(dsp->release(), FMOD_OK);
    EXPECT_EQ(unit.releases.load(), 1);
    Mix(1);
    // The count stands still, since a released unit is not called for the next block.
    EXPECT_EQ(unit.reads.load(), 2);

    // A create callback's refusal is the answer, and no unit is left behind.
    TestUnit& refusing = Unit();
    refusing.createResult = FMOD_ERR_UNSUPPORTED;
    const FMOD_DSP_DESCRIPTION description = TestUnitDescription(refusing);
    // Starts as a non-null pointer that is never followed, so the null check below proves that
    // createDSP cleared it.
    FMOD::DSP* made = reinterpret_cast<FMOD::DSP*>(&refusing);
    EXPECT_EQ(system->createDSP(&description, &made), FMOD_ERR_UNSUPPORTED);
    EXPECT_EQ(made, nullptr);
    // A unit whose create callback failed gets no release callback.
    EXPECT_EQ(refusing.releases.load(), 0);
}
} // namespace
