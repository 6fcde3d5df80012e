// Counters, gates and switches: each case is a sequence of inputs and what the graph sees after
// each (the written variable, the flags, the raised events).
#include "Game/VisualScripting/Nodes/FlowNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <functional>
#include <set>

namespace GameTest
{
namespace
{
using namespace Game;
using Strings = std::vector<std::string>;
using Texts = qv::Ref<qv::Array<qv::Ref<System::String>>>;

// Makes a handler that appends its label to Calls(), which puts raised events and the notes of a
// case into one ordered list. The lambda keeps the pointer, not a copy of the text, so pass a
// string literal or something that outlives the handler.
qv::Ref<GraphEventHandler> NoteSignal(const char* text)
{
    return qv::MakeDelegateFromLambda<GraphEventHandler>(
        [label = text](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Calls().push_back(label); });
}

// Writes the five comparison flags as digits in the order >, >=, ==, <=, <. A count of 3 against 3
// gives 01110, 1 against 3 gives 00011, and all zeros means that no comparison has been made.
std::string Order(const OrderFlagsNode& n)
{
    std::string s;
    for (bool f : {n.get_GreaterThan(), n.get_GreaterThanOrEqualTo(), n.get_EqualTo(), n.get_LessThanOrEqualTo(),
                   n.get_LessThan()})
        s += f ? '1' : '0';
    return s;
}

// Writes one digit for each output from 1 to 6, so 010000 means that just the second output is
// set.
std::string Outputs(const SixOutputsNode& n)
{
    std::string s;
    for (bool f :
         {n.get_Output1(), n.get_Output2(), n.get_Output3(), n.get_Output4(), n.get_Output5(), n.get_Output6()})
        s += f ? '1' : '0';
    return s;
}

// A case plays its inputs in run and returns what it saw as strings. The whole list is compared at
// once, so a wrong order or an extra event fails as well as a wrong value.
struct FlowCase
{
    const char* name;
    std::function<Strings(FrameClock&)> run;
    Strings expected;
};

class FlowNodeTest : public GameFixture
{
  protected:
    // One clock serves all the cases of a test and keeps its time from case to case, so a case may
    // rely on the time it steps itself, not on the absolute time.
    FrameClock clock;
};

TEST_F(FlowNodeTest, SequencesOfSignalsGiveWhatTheGraphsRelyOn)
{
    const FlowCase cases[] = {
        {"int counter from 0 to 3",
         [](FrameClock&)
         {
             auto n = qv::New<IntCounterNode>();
             Strings seen;
             int32_t value = -1;
             for (int i = 0; i < 3; ++i)
             {
                 // A counts on the first signal alone: it starts at 0, and later signals go on
                 // from the node's own count although 0 is passed again. The flags describe the
                 // new count, so the third signal gives 3 and 01110.
                 n->In(0, 3, value);
                 seen.push_back(std::to_string(value) + " " + Order(*n));
             }
             // Reset writes the new start value and clears all the flags without comparing. The
             // next In counts from there, giving 11.
             n->Reset(10, 3, value);
             seen.push_back("reset " + std::to_string(value) + " " + Order(*n));
             n->In(10, 3, value);
             seen.push_back(std::to_string(value) + " " + Order(*n));
             return seen;
         },
         {"1 00011", "2 00011", "3 01110", "reset 10 00000", "11 11000"}},
        {"int counter wraps at the top of the range",
         [](FrameClock&)
         {
             auto n = qv::New<IntCounterNode>();
             int32_t value = 0;
             // Adding one to the largest 32-bit value must give the smallest one, and the
             // comparison uses the wrapped result, which is below 0.
             n->In(2147483647, 0, value);
             return Strings{std::to_string(value) + " " + Order(*n)};
         },
         {"-2147483648 00011"}},
        {"int counter down from 2 stopping at zero",
         [](FrameClock&)
         {
             auto n = qv::New<IntCounterDownNode>();
             Strings seen;
             int32_t value = -1;
             for (int i = 0; i < 4; ++i)
             {
                 // The flags belong to the count before the step, unlike those of the counter
                 // going up. The second signal writes 0 but compares 1 with 0, giving 11000; the
                 // third compares 0 with 0, giving 01110, and the stop keeps the value at 0.
                 n->In(2, 0, true, value);
                 seen.push_back(std::to_string(value) + " " + Order(*n));
             }
             return seen;
         },
         {"1 11000", "0 11000", "0 01110", "0 01110"}},
        {"int counter down without the stop goes below zero",
         [](FrameClock&)
         {
             auto n = qv::New<IntCounterDownNode>();
             int32_t value = 0;
             // Without the stop, two signals from 0 give -1 and then -2.
             n->In(0, 0, false, value);
             n->In(0, 0, false, value);
             return Strings{std::to_string(value) + " " + Order(*n)};
         },
         {"-2 00011"}},
        {"float counter adds one to A first",
         [](FrameClock&)
         {
             auto n = qv::New<FloatCounterNode>();
             float value = 0;
             // 0.5 + 1 is exactly 1.5 in binary, so the equality flag can be relied on here.
             // std::to_string prints six decimals, hence 1.500000.
             n->In(0.5f, 1.5f, value);
             return Strings{std::to_string(value) + " " + Order(*n)};
         },
         {"1.500000 01110"}},
        {"gate: closed, opened, auto-closing after 2",
         [](FrameClock&)
         {
             auto n = qv::New<GateNode>();
             n->add_Out(NoteSignal("out"));
             // The variable starts as the opposite of the expected result, which shows that the
             // gate writes it even when the signal is stopped.
             bool open = true;
             n->In(false, 2, open);
             Calls().push_back(open ? "open" : "closed");
             // Open raises no Out of its own. Of the three signals that follow, the first passes
             // and leaves the gate open, the second passes and closes it because the limit is 2,
             // and the third is stopped.
             n->Open(false, 2, open);
             for (int i = 0; i < 3; ++i)
             {
                 n->In(false, 2, open);
                 Calls().push_back(open ? "open" : "closed");
             }
             return Calls();
         },
         {"closed", "out", "open", "out", "closed", "closed"}},
        {"gate: a first toggle stays closed, a second opens",
         [](FrameClock&)
         {
             auto n = qv::New<GateNode>();
             n->add_Out(NoteSignal("out"));
             bool open = true;
             // The first signal is a toggle here, and it leaves the gate closed even though Start
             // Open is true. It also uses up the first signal, so the next In stays silent.
             n->Toggle(true, 0, open);
             Calls().push_back(open ? "open" : "closed");
             n->In(true, 0, open); // Start Open counts only on the first signal
             n->Toggle(true, 0, open);
             Calls().push_back(open ? "open" : "closed");
             n->In(true, 0, open);
             return Calls();
         },
         {"closed", "open", "out"}},
        {"gate: start open without auto-close, then closed",
         [](FrameClock&)
         {
             auto n = qv::New<GateNode>();
             n->add_Out(NoteSignal("out"));
             bool open = false;
             // An auto-close count of 0 sets no limit, so both signals pass. After Close the next
             // one is stopped, since Start Open no longer has a say.
             n->In(true, 0, open);
             n->In(true, 0, open);
             n->Close(true, 0, open);
             n->In(true, 0, open);
             Calls().push_back(open ? "open" : "closed");
             return Calls();
         },
         {"out", "out", "closed"}},
        {"timed gate over 1.5 s",
         [](FrameClock& clock)
         {
             auto n = qv::New<TimedGateNode>();
             n->add_GateOpen(NoteSignal("gate open"));
             // No engine loop runs the node here, so each step of the clock must be followed by
             // Update for the node to notice the new time.
             auto frame = [&]
             {
                 clock.Step(0.5);
                 n->Update();
             };
             // The signals come at 0, 0.5 and 1.5 s with a duration of 1 s. The second falls
             // inside that second and finds the gate closed; the third comes after it and passes.
             n->In(1.0f, true);
             frame();
             n->In(1.0f, true);
             Calls().push_back(n->get_GateClosed() ? "closed" : "passed");
             frame();
             frame();
             n->In(1.0f, true);
             Calls().push_back(n->get_GateClosed() ? "closed" : "passed");
             return Calls();
         },
         {"gate open", "closed", "gate open", "passed"}},
        {"timed gate starting closed with duration 0 never opens",
         [](FrameClock& clock)
         {
             auto n = qv::New<TimedGateNode>();
             n->add_GateOpen(NoteSignal("gate open"));
             for (int i = 0; i < 3; ++i)
             {
                 // With a duration of 0 no waiting time ever runs out, so a gate that starts
                 // closed is still closed after 1.5 s and three signals.
                 n->In(0.0f, false);
                 clock.Step(0.5);
                 n->Update();
             }
             Calls().push_back(n->get_GateClosed() ? "closed" : "passed");
             return Calls();
         },
         {"closed"}},
        {"manual switch: 2, 7, 6",
         [](FrameClock&)
         {
             auto n = qv::New<ManualSwitchNode>();
             n->add_Output2(NoteSignal("output 2"));
             n->add_Output6(NoteSignal("output 6"));
             // Output 1 is watched although it must stay silent: it would reveal an input of 0 or
             // 7 being turned into 1. Likewise "output 6" appears once, so 7 isn't clamped to 6 as
             // it is in the looping switch below.
             n->add_Output1(NoteSignal("output 1"));
             for (int32_t output : {2, 7, 0, 6})
                 n->In(output);
             return Calls();
         },
         {"output 2", "output 6"}},
        {"switch of 2 without loop, then reset",
         [](FrameClock&)
         {
             auto n = qv::New<SwitchNode>();
             Strings seen;
             int32_t current = -1;
             for (int i = 0; i < 4; ++i)
             {
                 // Each signal sets the next output and clears the one before. Past the maximum of
                 // 2 no output is set, while the written number stays at 2.
                 n->In(false, 2, current);
                 seen.push_back(std::to_string(current) + " " + Outputs(*n));
             }
             // Reset writes 1 but sets no output; the next In is the one that fires output 1.
             n->Reset(false, 2, current);
             seen.push_back("reset " + std::to_string(current) + " " + Outputs(*n));
             n->In(false, 2, current);
             seen.push_back(std::to_string(current) + " " + Outputs(*n));
             return seen;
         },
         {"1 100000", "2 010000", "2 000000", "2 000000", "reset 1 000000", "1 100000"}},
        {"switch of 9 with loop clamps to 6",
         [](FrameClock&)
         {
             auto n = qv::New<SwitchNode>();
             std::string order;
             int32_t current = 0;
             for (int i = 0; i < 8; ++i)
             {
                 // The maximum of 9 is cut to the six outputs that exist. Eight signals are enough
                 // to see the count go round: 1 to 6, then 1 and 2.
                 n->In(true, 9, current);
                 order += std::to_string(current);
             }
             return Strings{order};
         },
         {"12345612"}},
        {"string switch: (x, y) against y and z",
         [](FrameClock&)
         {
             auto n = qv::New<StringSwitchNode>();
             Texts target = Texts::Element::New(2);
             target->Data()[0] = QV_STR(u"x");
             target->Data()[1] = QV_STR(u"y");
             // The digits stand for None, Any, All and then A to D. A is "y" and is found in the
             // array, B is "z" and is not, so Any is set and All is not. The null C and D match
             // nothing.
             n->In(target, QV_STR(u"y"), QV_STR(u"z"), nullptr, nullptr);
             std::string s;
             for (bool f : {n->get_None(), n->get_Any(), n->get_All(), n->get_AMatched(), n->get_BMatched(),
                            n->get_CMatched(), n->get_DMatched()})
                 s += f ? '1' : '0';
             // An empty array sets None, even though there is a string to look for.
             n->In(Texts::Element::New(0), QV_STR(u"y"), nullptr, nullptr, nullptr);
             s += ' ';
             for (bool f : {n->get_None(), n->get_Any(), n->get_All()})
                 s += f ? '1' : '0';
             return Strings{s};
         },
         {"0101000 100"}},
    };
    for (const FlowCase& c : cases)
    {
        // The gate and manual switch cases return the whole of Calls(), so entries left by the
        // case before would fail them.
        Calls().clear();
        EXPECT_EQ(c.run(clock), c.expected) << c.name;
    }
}

TEST_F(FlowNodeTest, ARandomSwitchDrawsFromOneToItsClampedMaximumWithTheEngineGenerator)
{
    TarvoEngine::Random::InitState(1234);
    qv::Ref<RandomSwitchNode> n = qv::New<RandomSwitchNode>();
    std::set<int32_t> drawn;
    std::string first;
    for (int i = 0; i < 200; ++i)
    {
        int32_t current = 0;
        n->In(9, current);
        ASSERT_GE(current, 1);
        ASSERT_LE(current, 6);
        // Exactly one digit may be set, at the place of the drawn number: a draw of 4 gives
        // 000100. The two range checks above end the test on failure, so the index stays inside
        // the string.
        std::string expected(6, '0');
        expected[current - 1] = '1';
        ASSERT_EQ(Outputs(*n), expected);
        drawn.insert(current);
        if (i < 8)
            first += std::to_string(current);
    }
    // With 200 draws, missing one of six equally likely numbers is practically impossible, and the
    // fixed seed makes each run draw the same numbers anyway.
    EXPECT_EQ(drawn.size(), 6u);
    // The seed repeats the draws.
    TarvoEngine::Random::InitState(1234);
    std::string again;
    for (int i = 0; i < 8; ++i)
    {
        int32_t current = 0;
        // The same node is used again after its 200 draws, so the match also shows that it carries
        // nothing over from them: the draws depend on the engine's generator.
        n->In(9, current);
        again += std::to_string(current);
    }
    EXPECT_EQ(again, first);
    for (int i = 0; i < 20; ++i)
    {
        int32_t current = 0;
        // A maximum of 0 is raised to 1, which leaves a single possible draw.
        n->In(0, current);
        ASSERT_EQ(current, 1);
    }
}

TEST_F(FlowNodeTest, AGateHandlerThatThrowsReachesTheCaller)
{
    qv::Ref<GateNode> gate = qv::New<GateNode>();
    gate->add_Out(qv::MakeDelegateFromLambda<GraphEventHandler>([](qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
                                                                { qv::ThrowInvalidOperation("handler failed"); }));
    // Handlers run in the order they were added. The exception of the first one ends the raise, so
    // this one must not be called and Calls() stays empty.
    gate->add_Out(NoteSignal("second handler"));
    bool open = false;
    qv::Ref<System::Exception> failure = qv::Catch([&] { gate->In(true, 0, open); });
    ASSERT_FALSE(failure.IsNull());
    EXPECT_STREQ(failure->GetClass()->name, "InvalidOperationException");
    EXPECT_TRUE(Calls().empty());

    qv::Ref<ManualSwitchNode> manual = qv::New<ManualSwitchNode>();
    // The manual switch raises its events the same way: an exception from the handler of output 3
    // comes out of In.
    manual->add_Output3(qv::MakeDelegateFromLambda<GraphEventHandler>(
        [](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { qv::ThrowInvalidOperation("handler failed"); }));
    EXPECT_FALSE(qv::Catch([&] { manual->In(3); }).IsNull());
    // A null array is an error for the string switch, unlike an empty one, which sets None.
    EXPECT_FALSE(
        qv::Catch([] { qv::New<StringSwitchNode>()->In(nullptr, nullptr, nullptr, nullptr, nullptr); }).IsNull());
}
} // namespace
} // namespace GameTest
