// State machines: exit times and conditions against the rules written out as tables, trigger
// consumption, the selector walk (its bound included) and the check of hostile constants.
#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraTestSupport.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// Parameters 100 float, 101 int, 102 bool, 103 trigger, 104 trigger (MakeConstant's identifiers).
struct Parameters
{
    // Declared before `values`, which is made from it; members are initialised in this order, so
    // swapping the two would pass an empty pointer to MakeArray.
    ConstantPtr constant = MakeConstant({kFloatType, kIntType, kBoolType, kTriggerType, kTriggerType});
    ArrayPtr values = MakeArray(constant.get());
    // The float and the int have one slot each, so no index is needed: 100 is slot 0 of the floats
    // and 101 slot 0 of the ints.
    float& Float() { return values->m_FloatValues.Get()[0]; }
    int32_t& Int() { return values->m_IntValues.Get()[0]; }
    // Bools and triggers share one array. Slot 0 is bool 102, slot 1 trigger 103 and slot 2
    // trigger 104; the `consumed` arrays in these tests use the same slots, which is why they have
    // three elements.
    bool& Bool(uint32_t i) { return values->m_BoolValues.Get()[i]; }
};

// Owns every record it makes.
struct Builder
{
    std::vector<ConditionConstant*> conditions;
    std::vector<TransitionConstant*> transitions;
    std::vector<SelectorTransitionConstant*> selectorTransitions;
    // A selector's position here is the number that a destination of kSelectorStateEncoding + i
    // refers to when this whole vector is given to Machine, so the order of the Selector calls
    // matters.
    std::vector<SelectorStateConstant*> selectors;
    std::vector<StateConstant*> states;
    std::vector<StateMachineConstant*> machines;

    // The returned pointer stays valid when the vector grows, because the vector holds pointers to
    // the records and not the records themselves.
    ConditionConstant* Condition(uint32_t mode, uint32_t id, float threshold = 0.0f)
    {
        return conditions.emplace_back(CreateConditionConstant(mode, id, threshold, TestAllocator()));
    }
    // The list is taken by value so that its `data()` gives the non-const pointer array the create
    // call is handed. The remaining settings are fixed here (0.25 as the duration, no offset, no
    // interruption); a test that needs others writes the fields of the returned record.
    TransitionConstant* Transition(uint32_t destination, std::vector<ConditionConstant*> list, bool hasExitTime = false,
                                   float exitTime = 0.0f)
    {
        return transitions.emplace_back(CreateTransitionConstant(list.data(), uint32_t(list.size()), destination, 0.25f,
                                                                 0.0f, exitTime, hasExitTime, false, kInterruptionNone,
                                                                 false, false, TestAllocator()));
    }
    // Each pair is a destination and the conditions that lead there; an empty condition list makes
    // a transition that holds whenever it is reached. Path IDs count up from 900 in the order of
    // the calls, so the first selector is 900 and the second 901. `entry` false makes an exit
    // node.
    SelectorStateConstant* Selector(bool entry, std::vector<std::pair<uint32_t, std::vector<ConditionConstant*>>> list)
    {
        std::vector<SelectorTransitionConstant*> made;
        for (auto& [destination, conds] : list)
            made.push_back(selectorTransitions.emplace_back(
                CreateSelectorTransitionConstant(destination, conds.data(), uint32_t(conds.size()), TestAllocator())));
        return selectors.emplace_back(CreateSelectorStateConstant(
            made.data(), uint32_t(made.size()), 900 + uint32_t(selectors.size()), entry, TestAllocator()));
    }
    // One number gives three identifiers: `id` is the name, `id + 1` the path and `id + 2` the
    // full path. Give states numbers at least three apart unless the overlap is wanted, as it is
    // in the lookup test. The state gets speed 1 and one motion set without a blend tree.
    StateConstant* State(uint32_t id, std::vector<TransitionConstant*> list = {})
    {
        return states.emplace_back(CreateStateConstant(list.data(), uint32_t(list.size()), 0, false, true, false, 0, 0,
                                                       1.0f, 0.0f, nullptr, 1, id, id + 1, id + 2, 0, true,
                                                       TestAllocator()));
    }
    // Builds a machine whose default state is 0 and which has one motion set. States, selectors
    // and any-state transitions are numbered by their place in the lists given, and destinations
    // refer to those places.
    StateMachineConstant* Machine(std::vector<StateConstant*> s, std::vector<SelectorStateConstant*> sel = {},
                                  std::vector<TransitionConstant*> any = {})
    {
        return machines.emplace_back(CreateStateMachineConstant(s.data(), uint32_t(s.size()), 0, any.data(),
                                                                uint32_t(any.size()), sel.data(), uint32_t(sel.size()),
                                                                1, TestAllocator()));
    }
    ~Builder()
    {
        // Destruction runs from the machines down to the conditions, the reverse of how the
        // records are built, so a record goes before the ones it was built from.
        for (auto* m : machines)
            DestroyStateMachineConstant(m, TestAllocator());
        for (auto* s : states)
            DestroyStateConstant(s, TestAllocator());
        for (auto* s : selectors)
            DestroySelectorStateConstant(s, TestAllocator());
        for (auto* t : selectorTransitions)
            DestroySelectorTransitionConstant(t, TestAllocator());
        for (auto* t : transitions)
            DestroyTransitionConstant(t, TestAllocator());
        for (auto* c : conditions)
            DestroyConditionConstant(c, TestAllocator());
    }
};
} // namespace

// Covers the two kinds of exit time: a point at or below 1 comes round again in later cycles,
// while one above 1 is a single moment on the whole time line. It also shows that a crossed exit
// point still needs the conditions to hold.
TEST(KinetraStateMachine, ExitTimesAreCrossedOncePerCycleOrOnceAboveOne)
{
    Parameters p;
    Builder b;
    struct Case
    {
        // The table lists the previous time before the current one, the reverse of the order in
        // which EvaluateTransitionConditions takes them.
        float exit, previous, current;
        bool conditions, pass;
        float overshoot;
    };
    // Worked through for the first row: 1.7 lies in cycle 1, so the exit point there is 1.75. The
    // time moves past it to 2.1, and the overshoot is 2.1 - 1.75 = 0.35.
    const Case cases[] = {
        {0.75f, 1.7f, 2.1f, false, true, 0.35f}, // the first cycle's 1.75 is crossed, 2.75 is not
        {0.75f, 2.5f, 2.74f, false, false, 0.0f},
        {0.75f, 2.5f, 2.75f, false, true, 0.0f},  // the exit point itself counts
        {0.75f, 0.75f, 0.9f, false, false, 0.0f}, // already past at the previous time
        {1.5f, 1.4f, 1.6f, false, true, 0.1f},
        {1.5f, 2.4f, 2.6f, false, false, 0.0f}, // above 1: never again in later cycles
        {0.5f, 0.4f, 0.6f, true, false, 0.0f},  // crossed, but the condition fails
    };
    for (const Case& c : cases)
    {
        std::vector<ConditionConstant*> conditions;
        // Bool 102 is still false throughout this loop, so this condition fails and shows that
        // crossing the exit point is not enough by itself.
        if (c.conditions)
            conditions.push_back(b.Condition(kConditionIf, 102));
        const TransitionConstant* t = b.Transition(0, conditions, true, c.exit);
        const TransitionCheck r = EvaluateTransitionConditions(*t, p.constant.get(), *p.values, c.current, c.previous);
        EXPECT_EQ(r.m_Pass, c.pass) << c.exit << " " << c.previous << " " << c.current;
        // The overshoot is compared only for a pass; the zeros in the failing rows are fillers.
        if (c.pass)
        {
            EXPECT_NEAR(r.m_Overshoot, c.overshoot, 1e-5f) << c.exit << " " << c.previous << " " << c.current;
        }
    }
    // Neither exit time nor conditions: never; conditions alone: when they hold.
    const TransitionConstant* bare = b.Transition(0, {});
    // The time runs from 0 to 5 here, so many cycle ends go by, and a transition with nothing to
    // wait for must still not be taken.
    EXPECT_FALSE(EvaluateTransitionConditions(*bare, p.constant.get(), *p.values, 5.0f, 0.0f).m_Pass);
    const TransitionConstant* onBool = b.Transition(0, {b.Condition(kConditionIf, 102)});
    EXPECT_FALSE(EvaluateTransitionConditions(*onBool, p.constant.get(), *p.values, 0.1f, 0.0f).m_Pass);
    // The same transition and the same times are checked again with only the bool changed, so the
    // change of result comes from the condition.
    p.Bool(0) = true;
    EXPECT_TRUE(EvaluateTransitionConditions(*onBool, p.constant.get(), *p.values, 0.1f, 0.0f).m_Pass);
}

namespace
{
// The exit rule with the library's floor: a point at or below 1 recurs in each cycle of both times.
TransitionCheck ExitRule(float e, float current, float previous)
{
    // A failed check returns this default value untouched. The edge tests compare the overshoot of
    // failures as well, so they rely on the library leaving the default there too.
    TransitionCheck r;
    // Above 1 the point is compared with the whole time, not with the part within a cycle. With an
    // exit at 1.5, going from 1.4 to 1.6 passes and going from 2.4 to 2.6 does not, as 2.4 is
    // already beyond it.
    if (e > 1.0f)
    {
        if (previous < e && e <= current)
            r = {true, current - e};
        return r;
    }
    // Both ends of the step are measured from the start of the previous time's cycle, then from
    // the start of the current time's cycle. For 0.75 and a step from 0.9 to 1.8, cycle 0 fails as
    // 0.9 is past the point; measured from cycle 1 the step runs from -0.1 to 0.8, so it passes
    // with 0.05.
    const float pc = std::floor(previous), cc = std::floor(current);
    // The earlier cycle wins when both points are crossed: from 1.7 to 2.8 with 0.75 the overshoot
    // is 1.05, counted from 1.75 and not from 2.75. An exit at 0 cannot pass here, since no time
    // lies below the start of its own cycle; it passes through the second branch when a new cycle
    // begins.
    if (previous - pc < e && e <= current - pc)
        r = {true, current - pc - e};
    else if (pc != cc && previous - cc < e && e <= current - cc)
        r = {true, current - cc - e};
    // NaN falls through to here without a test of its own, because each comparison with it is
    // false. The same happens when an infinity is subtracted from itself while finding the place
    // in its cycle.
    return r;
}
const float kInf = std::numeric_limits<float>::infinity();
// Times at the edges of the float range and of the first cycles.
const float kEdgeTimes[] = {-2.5f,       -1.0f,       -0.25f,      -0.0f, 0.0f,  0.2f,
                            0.99999994f, 1.0f,        1.00000012f, 2.7f,  3.25f, 8388607.5f,
                            8388608.0f,  16777216.0f, 3.0e9f,      kInf,  -kInf, std::nanf("")};
// One exit at the start of a cycle, two inside it, one exactly at 1, which still recurs, and one
// above 1, which does not.
const float kEdgeExits[] = {0.0f, 0.25f, 0.75f, 1.0f, 1.5f};
} // namespace

// The cycles of the two times are found without the library floor where it is safe: over negative,
// signed-zero, near-integer, huge and non-finite times the result is the rule's, bit for bit.
TEST(KinetraStateMachine, ExitTimesAtTheEdgesOfTheFloatRangeFollowTheCycleRule)
{
    Parameters p;
    Builder b;
    // Counts the passes so that the test can show at its end that the grid was not made up of
    // failures alone.
    int passes = 0;
    for (const float e : kEdgeExits)
    {
        // Exit time only, with no conditions, so the result depends on nothing but the two times.
        const TransitionConstant* t = b.Transition(0, {}, true, e);
        // Each time is paired with each other one and with itself, so steps of zero and steps
        // backwards are covered too. From 8388608, which is 2^23, a float has no fractional part
        // left, and 3.0e9 does not fit a 32-bit signed integer, so finding the cycle by converting
        // to one would go wrong there.
        for (const float previous : kEdgeTimes)
            for (const float current : kEdgeTimes)
            {
                const TransitionCheck expected = ExitRule(e, current, previous);
                const TransitionCheck r =
                    EvaluateTransitionConditions(*t, p.constant.get(), *p.values, current, previous);
                passes += r.m_Pass ? 1 : 0;
                EXPECT_EQ(r.m_Pass, expected.m_Pass) << e << " " << previous << " " << current;
                // Compared as bits because a float comparison takes 0.0 and -0.0 as equal and NaN
                // as unequal to itself. This also means that the library has to subtract in the
                // same order as ExitRule, since another order may round differently.
                EXPECT_EQ(std::bit_cast<uint32_t>(r.m_Overshoot), std::bit_cast<uint32_t>(expected.m_Overshoot))
                    << e << " " << previous << " " << current;
            }
    }
    // If the two sides agreed only on failures, the loop above would prove little; this makes sure
    // that many pairs really cross a point.
    EXPECT_GT(passes, 100) << "the cases cross exit points";
}

// Each parameter type accepts its own modes, and a mode that does not belong to the type makes the
// condition fail, as does a parameter that is not there.
TEST(KinetraStateMachine, ConditionsByParameterTypeAndMode)
{
    Parameters p;
    // The values are picked to sit exactly on some of the thresholds: 0.5 for the float equality
    // and 3 for the integer tests.
    p.Float() = 0.5f;
    p.Int() = 3;
    p.Bool(0) = true;
    struct Case
    {
        uint32_t mode, id;
        float threshold;
        bool holds;
    };
    // Rows expected to be refused mostly carry a threshold that the value would satisfy: 0.5 is
    // greater than -1, and the int is equal to 3. A false result then means that the mode or the
    // parameter was refused and not that a comparison happened to fail. The int is compared with a
    // float threshold, so 3 is greater than 2.5.
    const Case cases[] = {
        {kConditionGreater, 100, 0.25f, true},
        {kConditionLess, 100, 0.25f, false},
        {kConditionEquals, 100, 0.5f, false}, // floats know only greater and less
        {kConditionEquals, 101, 3.0f, true},
        {kConditionNotEqual, 101, 3.0f, false},
        {kConditionGreater, 101, 2.5f, true},
        {kConditionIf, 101, 0.0f, false},
        {kConditionIf, 102, 0.0f, true},
        {kConditionIfNot, 102, 0.0f, false},
        {kConditionIfNot, 103, 0.0f, true},
        {kConditionGreater, 102, -1.0f, false},
        {0, 100, -1.0f, false},
        {5, 101, 3.0f, false},
        {8, 102, 0.0f, false},
        {kConditionGreater, 555, -1.0f, false}, // no such parameter
    };
    for (const Case& c : cases)
    {
        // The condition is built in place, without a Builder, because EvaluateCondition needs just
        // the mode, the identifier and the threshold.
        const ConditionConstant condition{c.mode, c.id, c.threshold};
        EXPECT_EQ(EvaluateCondition(condition, p.constant.get(), *p.values), c.holds) << c.mode << " on " << c.id;
    }
}

// ConsumeTriggers marks the slots of the triggers in a `consumed` array instead of changing the
// values. It receives no values at all, so it depends on being called for conditions that are
// already known to hold.
TEST(KinetraStateMachine, OnlyIfConditionsOnTriggersAreConsumed)
{
    Parameters p;
    Builder b;
    const TransitionConstant* t = b.Transition(
        0, {b.Condition(kConditionIf, 103), b.Condition(kConditionIf, 104), b.Condition(kConditionIf, 102)});
    // Slot 0 belongs to bool 102, which is in the list as an "if" condition just like the
    // triggers, so that the test can tell the parameter type from the mode.
    bool consumed[3] = {false, false, false};
    ConsumeTriggers(t->m_ConditionConstantArray, t->m_ConditionConstantCount, p.constant.get(), consumed);
    EXPECT_FALSE(consumed[0]) << "a bool is no trigger";
    EXPECT_TRUE(consumed[1] && consumed[2]) << "both triggers of the transition";
    bool none[3] = {false, false, false};
    // An "if not" condition holds while the trigger is unset, so there is nothing to use up; slot
    // 1 has to stay false.
    const TransitionConstant* negated = b.Transition(0, {b.Condition(kConditionIfNot, 103)});
    ConsumeTriggers(negated->m_ConditionConstantArray, 1, p.constant.get(), none);
    EXPECT_FALSE(none[1]);
}

// ResolveDestination turns a transition's destination into a state index. A plain index is
// returned as it is, a selector is followed through its first transition that holds, and where the
// walk finds no way on the answer is state 0.
TEST(KinetraStateMachine, SelectorWalkEndsInAStateOrStateZero)
{
    Parameters p;
    // The trigger decides the way out of selector 0: set, it leads through selector 1 to state 1;
    // unset, the walk would end in state 2.
    p.Bool(1) = true; // trigger 103
    Builder b;
    // Selector 0 (entry): on trigger 103 to selector 1 (exit), else state 2; selector 1 to state 1.
    // Selector 2's only transition fails. Selectors 3 and 4 send each other back and forth.
    b.Selector(true, {{kSelectorStateEncoding + 1, {b.Condition(kConditionIf, 103)}}, {2, {}}});
    b.Selector(false, {{1, {}}});
    b.Selector(true, {{2, {b.Condition(kConditionIf, 102)}}});
    b.Selector(true, {{kSelectorStateEncoding + 4, {b.Condition(kConditionIfNot, 102)}}});
    b.Selector(true, {{kSelectorStateEncoding + 3, {}}});
    // Hands over the builder's whole selector list, so the numbers used in the destinations above
    // match the places in the machine.
    StateMachineConstant* m = b.Machine({b.State(10), b.State(20), b.State(30)}, b.selectors);
    core::string reason;
    // The loop between selectors 3 and 4 is accepted by the check, because both destinations
    // exist. Stopping it is therefore left to the walk itself.
    ASSERT_TRUE(CheckStateMachineConstant(*m, p.constant.get(), reason)) << reason.c_str();

    bool consumed[3] = {};
    // The walk adds to this value. It starts at 1, the type a fresh memory has, and each kind of
    // selector node passed adds its own bit.
    uint32_t type = 1;
    EXPECT_EQ(ResolveDestination(*m, p.constant.get(), *p.values, kSelectorStateEncoding, type, consumed), 1u);
    EXPECT_EQ(type, 7u) << "an entry and an exit node passed";
    // The walk uses up the trigger of the selector transition it follows, in the same way as a
    // state's transition does.
    EXPECT_TRUE(consumed[1]);
    EXPECT_EQ(ResolveDestination(*m, p.constant.get(), *p.values, 2, type, consumed), 2u);
    // kNoDestination names neither a state nor a selector, and it resolves to state 0.
    EXPECT_EQ(ResolveDestination(*m, p.constant.get(), *p.values, kNoDestination, type, consumed), 0u);
    {
        // Lives in its own block, so this capture ends before the next one begins and each sees
        // the output of its own walk.
        ConsoleCapture console;
        // Selector 2's way out needs bool 102, which is false.
        EXPECT_EQ(ResolveDestination(*m, p.constant.get(), *p.values, kSelectorStateEncoding + 2, type, consumed), 0u);
        EXPECT_TRUE(console.Text().empty()) << "all transitions failing is no error";
    }
    ConsoleCapture console;
    // Selector 3 leads to 4 because bool 102 is false, and 4 leads back to 3 without conditions.
    // Without a bound the walk would not end; with it the result is state 0 and a single message.
    EXPECT_EQ(ResolveDestination(*m, p.constant.get(), *p.values, kSelectorStateEncoding + 3, type, consumed), 0u);
    EXPECT_EQ(console.Count("selector walk"), 1u) << console.Text();
}

// Records what the walk tells the behaviours; `invalidAfter` sends make it report the controller
// gone (a callback reset it).
struct RecordingMessenger final : StateMachineMessenger
{
    // Stands for whether there are behaviours to tell. The walk still has to find its state when
    // this is false.
    bool sends = true;
    // Negative means that the controller stays valid. Zero makes it invalid from the start, and 1
    // makes it invalid once the first message has been sent.
    int invalidAfter = -1;
    // 64-bit elements hold both the unsigned path ID and the signed layer and bits without a
    // change of value.
    std::vector<std::array<int64_t, 3>> sent; // path ID, layer, bits
    // Validity is worked out from the number of messages recorded so far, so it changes by itself
    // in the middle of a walk.
    bool IsValid() const override { return invalidAfter < 0 || int(sent.size()) < invalidAfter; }
    bool SendsStateMachineMessages() const override { return sends; }
    bool SendStateMachineMessage(uint32_t pathID, int32_t layer, int32_t bits) override
    {
        // The message is recorded before validity is asked for again, so the very send that makes
        // the controller invalid is still in the list.
        sent.push_back({pathID, layer, bits});
        return true;
    }
};

TEST(KinetraStateMachine, SelectorWalkTellsTheBehavioursOfEachNodeItPasses)
{
    Parameters p;
    Builder b;
    // Selector 0 (entry, path 900) -> selector 1 (exit, path 901) -> state 1.
    b.Selector(true, {{kSelectorStateEncoding + 1, {}}});
    b.Selector(false, {{1, {}}});
    StateMachineConstant* m = b.Machine({b.State(10), b.State(20)}, b.selectors);
    using Sent = std::vector<std::array<int64_t, 3>>;
    // A row's `sent` holds path ID, layer and bits: entry nodes send 32 and exit nodes 64, and 3
    // is the layer given to the walk. When the controller becomes invalid after the entry's
    // message, the exit node is not told and the walk gives state 0 instead of state 1.
    struct Case
    {
        const char* name;
        bool sends;
        int invalidAfter;
        uint32_t state;
        Sent sent;
    } cases[] = {
        {"both nodes, entry then exit", true, -1, 1, {{900, 3, 32}, {901, 3, 64}}},
        {"no behaviours or evaluated off the main thread", false, -1, 1, {}},
        {"the entry's callback resets the controller", true, 1, 0, {{900, 3, 32}}},
        {"already reset", true, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, because both its validity and the comparison below depend
        // on the number of messages since it was made.
        RecordingMessenger messenger;
        messenger.sends = c.sends;
        messenger.invalidAfter = c.invalidAfter;
        bool consumed[3] = {};
        uint32_t type = 1;
        // Both selectors lead on without conditions, so the state reached depends on the messenger
        // alone.
        EXPECT_EQ(
            ResolveDestination(*m, p.constant.get(), *p.values, kSelectorStateEncoding, type, consumed, &messenger, 3),
            c.state)
            << c.name;
        EXPECT_EQ(messenger.sent, c.sent) << c.name;
    }
}

TEST(KinetraStateMachine, StatesAreFoundByFullPathThenPathThenName)
{
    Builder b;
    // Identifiers: name n, path n + 1, full path n + 2. States are searched in order.
    StateMachineConstant* m = b.Machine({b.State(19), b.State(20), b.State(40)});
    EXPECT_EQ(FindStateByID(*m, 20), 0) << "state 0's path before state 1's name";
    // 21 is the full path of state 0 and the path of state 1; the full path wins.
    EXPECT_EQ(FindStateByID(*m, 21), 0);
    EXPECT_EQ(FindStateByID(*m, 22), 1) << "state 1's full path";
    // 40 is only a name, which is enough when no path matches.
    EXPECT_EQ(FindStateByID(*m, 40), 2);
    EXPECT_EQ(FindStateByID(*m, 99), -1);
    StateMachineMemory* memory = CreateStateMachineMemory(*m, TestAllocator());
    ASSERT_NE(memory, nullptr);
    // A new memory stands in the machine's default state, which is 0 here. The -1 values below say
    // that no transition is running.
    EXPECT_EQ(memory->m_CurrentStateIndex, 0u);
    EXPECT_EQ(memory->m_TransitionIndex, -1);
    EXPECT_EQ(memory->m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(memory->m_TransitionType, 1u);
    // With a transition index of -1 there is no record to return, so callers have to expect null.
    EXPECT_EQ(GetCurrentTransition(*m, *memory), nullptr);
    DestroyStateMachineMemory(memory, TestAllocator());
}

// Starts from a machine that passes its check, breaks one thing and expects the check to fail with
// a reason that names the wrong number.
TEST(KinetraStateMachine, HostileConstantsFailTheirCheck)
{
    Parameters p;
    struct Case
    {
        const char* what;
        const char* reason;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer. They get the lists a machine is built from and may replace an entry or change a
        // record in place.
        void (*breakIt)(Builder& b, std::vector<StateConstant*>& states, std::vector<SelectorStateConstant*>& sel);
    };
    const Case cases[] = {
        {"a transition to state 12 of 2", "state 12 of 2",
         [](Builder& b, std::vector<StateConstant*>& s, std::vector<SelectorStateConstant*>&)
         { s[0] = b.State(1, {b.Transition(12, {b.Condition(kConditionIf, 102)})}); }},
        {"a condition on a parameter the controller lacks", "parameter 109",
         [](Builder& b, std::vector<StateConstant*>& s, std::vector<SelectorStateConstant*>&)
         { s[1] = b.State(2, {b.Transition(0, {b.Condition(kConditionIf, 109)})}); }},
        {"a selector to selector 5 of 1", "selector 5 of 1",
         [](Builder& b, std::vector<StateConstant*>&, std::vector<SelectorStateConstant*>& sel) {
             sel[0] = b.Selector(true, {{kSelectorStateEncoding + 5, {}}});
         }},
        {"a blend tree index past the trees", "blend tree 3 of 0",
         [](Builder&, std::vector<StateConstant*>& s, std::vector<SelectorStateConstant*>&)
         { s[0]->m_BlendTreeConstantIndexArray.Get()[0] = 3; }},
    };
    for (const Case& c : cases)
    {
        // A builder for each case keeps one case's broken records away from the next.
        Builder b;
        std::vector<StateConstant*> states = {b.State(1), b.State(2)};
        // Selector 0 leads to state 1, so the sound machine has a selector for the check to look
        // at as well.
        std::vector<SelectorStateConstant*> selectors = {b.Selector(true, {{1, {}}})};
        core::string reason;
        // The unbroken machine has to pass first; otherwise the failure below could have some
        // cause other than the break.
        ASSERT_TRUE(CheckStateMachineConstant(*b.Machine(states, selectors), p.constant.get(), reason))
            << reason.c_str();
        c.breakIt(b, states, selectors);
        // A second machine is built from the changed lists, since the three cases that replace an
        // entry alter only the local vectors.
        EXPECT_FALSE(CheckStateMachineConstant(*b.Machine(states, selectors), p.constant.get(), reason)) << c.what;
        // A failure for another reason would satisfy the line above, so the reason must contain
        // the expected text. "state 12 of 2" means index 12 where only 0 and 1 exist.
        EXPECT_NE(std::string(reason.c_str()).find(c.reason), std::string::npos) << c.what << ": " << reason.c_str();
    }
    Builder b;
    StateMachineConstant* m = b.Machine({b.State(1)});
    // The default state is an index as well: with one state, only 0 can be valid.
    m->m_DefaultState = 4;
    core::string reason;
    EXPECT_FALSE(CheckStateMachineConstant(*m, p.constant.get(), reason));
}

namespace
{
// A memory, output and scratch over one machine, searched as one frame would.
struct Frame
{
    // The input points to this object's request and the scratch to its `consumed` array, and the
    // memory is released in the destructor. A Frame must therefore stay where it was made and must
    // not be copied.
    Parameters p;
    StateMachineMemory* memory = nullptr;
    StateMachineOutput output;
    GotoStateRequest request;
    // Filled by a search when it takes a transition and not cleared by Frame itself, so a test
    // that reads it starts from a new Frame or clears it, as Runner does.
    bool consumed[3] = {};
    StateMachineScratch scratch;
    StateMachineInput input;
    // The memory comes from the same constant that is later passed to Search. Frame does not keep
    // the constant, so the caller has to pass the matching one.
    explicit Frame(const StateMachineConstant& m) : memory(CreateStateMachineMemory(m, TestAllocator()))
    {
        // Binds the parameters with no table set, so a Frame searches the constant until UseTable
        // is called.
        BindStateMachineParameters(scratch, p.constant.get());
        scratch.m_TriggerConsumed = consumed;
        input.m_Values = p.values.get();
        input.m_GotoStateRequest = &request;
        input.m_DeltaTime = 0.1f;
        memory->m_CurrentStateDuration = 2.0f;
        // By the time a search runs, this field already holds the time after the step. With the
        // default `before` of 0.1 the frame to be searched runs from 0.1 to 0.2 of a state that
        // lasts 2 s.
        memory->m_CurrentStatePreviousTime = 0.2f;
    }
    ~Frame() { DestroyStateMachineMemory(memory, TestAllocator()); }
    // Searches with `table` (null: none), bound as the controller binds its parameters.
    void UseTable(StateMachineTransitionTable* table)
    {
        // The table is set first and the parameters are bound after it, the same order as in
        // Runner's constructor. Tests call this with null before they destroy a table, so that the
        // scratch does not keep a pointer to it.
        scratch.m_Transitions = table;
        BindStateMachineParameters(scratch, scratch.m_Parameters);
    }
    // In the transition at `index` of `source`'s list towards `next`.
    void InTransition(int32_t source, int32_t index, uint32_t next)
    {
        // Writes by hand what a taken transition would have left behind. The transition's duration
        // is not among it, so a test that goes on to call AdvanceTransition has to set
        // m_TransitionDuration itself.
        memory->m_InTransition = true;
        memory->m_TransitionSourceStateIndex = source;
        memory->m_TransitionIndex = index;
        memory->m_NextStateIndex = next;
        memory->m_NextStateDuration = 1.0f;
    }
    // `before`: the current state's normalised time before the frame.
    TransitionSearch Search(const StateMachineConstant& m, float before = 0.1f)
    {
        // Whether a transition is running is read from the memory at the time of the call, so
        // InTransition has to come before Search.
        return SearchTransitions(m, input, output, *memory, scratch, before, memory->m_InTransition);
    }
};

// The same edges through a plain state's packed record, searched in the caller: state 0's exit
// point towards state 1 is taken exactly when the rule crosses it, with its overshoot's bits.
TEST(KinetraStateMachine, PackedExitTimesAtTheEdgesOfTheFloatRangeFollowTheCycleRule)
{
    int taken = 0;
    for (const float e : kEdgeExits)
    {
        Builder b;
        // The transition leads to another state and has no conditions, which leaves the exit time
        // as the only thing the search decides on.
        const StateMachineConstant* m = b.Machine({b.State(10, {b.Transition(1, {}, true, e)}), b.State(20)});
        for (const float previous : kEdgeTimes)
            for (const float current : kEdgeTimes)
            {
                // A new Frame for each pair, because a taken transition changes the memory and the
                // next search would then run inside a transition.
                Frame f(*m);
                StateMachineTransitionTable* table =
                    CreateStateMachineTransitionTable(*m, f.p.constant.get(), TestAllocator());
                ASSERT_NE(table, nullptr);
                // The packed record is used only for a state marked plain. Without this the test
                // could pass through the general search and say nothing about the packed one.
                ASSERT_TRUE(table->m_PackedStates[0].m_Plain);
                f.UseTable(table);
                // The two times take different ways in: the current one through the memory, the
                // previous one as the argument of Search.
                f.memory->m_CurrentStatePreviousTime = current;
                const TransitionSearch s = f.Search(*m, previous);
                // The scratch lets go of the table before it is destroyed on the next line.
                f.UseTable(nullptr);
                DestroyStateMachineTransitionTable(table, TestAllocator());
                const TransitionCheck expected = ExitRule(e, current, previous);
                taken += s.m_Taken ? 1 : 0;
                EXPECT_EQ(s.m_Taken, expected.m_Pass) << e << " " << previous << " " << current;
                // The last check has to agree with the decision: when nothing is taken it must be
                // a failed check with the default overshoot, not something left half written.
                EXPECT_EQ(s.m_LastCheck.m_Pass, expected.m_Pass) << e << " " << previous << " " << current;
                EXPECT_EQ(std::bit_cast<uint32_t>(s.m_LastCheck.m_Overshoot),
                          std::bit_cast<uint32_t>(expected.m_Overshoot))
                    << e << " " << previous << " " << current;
            }
    }
    EXPECT_GT(taken, 100) << "the cases cross exit points";
}

TransitionConstant* Interruptible(Builder& b, uint32_t destination, uint32_t source, bool ordered)
{
    // All of them wait for bool 102, so setting Bool(0) makes such a transition pass unless a test
    // has changed its condition.
    TransitionConstant* t = b.Transition(destination, {b.Condition(kConditionIf, 102)});
    t->m_InterruptionSource = source;
    t->m_OrderedInterruption = ordered;
    return t;
}
} // namespace

TEST(KinetraStateMachine, TakenTransitionStartsItAndWritesTheStartRequest)
{
    Builder b;
    // The default frame runs from 0.1 to 0.2, so an exit at 0.15 is crossed with an overshoot of
    // 0.05.
    TransitionConstant* exit = b.Transition(1, {}, true, 0.15f);
    exit->m_TransitionOffset = 0.3f;
    StateMachineConstant* m = b.Machine({b.State(10, {exit}), b.State(20)});
    Frame f(*m);
    const TransitionSearch s = f.Search(*m);
    ASSERT_TRUE(s.m_Taken);
    // No transition was running, so a new one begins and nothing is interrupted.
    EXPECT_FALSE(s.m_Interrupted);
    EXPECT_TRUE(f.memory->m_InTransition && f.memory->m_ActiveGotoState);
    EXPECT_EQ(f.memory->m_NextStateIndex, 1u);
    EXPECT_EQ(f.memory->m_TransitionIndex, 0);
    EXPECT_EQ(f.memory->m_TransitionSourceStateIndex, 0);
    EXPECT_EQ(f.memory->m_TransitionStartTime, 0.15f) << "the exit time";
    // ID 0 asks for no other state. The request serves here to carry the point at which the
    // entered state starts, and m_ActiveGotoState marks it as waiting to be used.
    EXPECT_EQ(f.request.m_StateID, 0);
    EXPECT_EQ(f.request.m_NormalizedTime, 0.3f);
    // The part of the frame after the exit point belongs to the next state: 0.05 of a 2 s state is
    // 0.1 s, given in seconds because the next state may have another length.
    EXPECT_NEAR(f.request.m_FixedTime, 0.05f * 2.0f, 1e-6f) << "overshoot times the state's duration";
    EXPECT_EQ(f.output.m_NextEventMode, kStateEnteredEventMode);
}

// Both transitions wait for the same bool and the self transition comes first in the list, so the
// index taken shows whether it was passed over.
TEST(KinetraStateMachine, SelfTransitionsAreSkippedOnlyWhileIdle)
{
    Builder b;
    TransitionConstant* self = b.Transition(0, {b.Condition(kConditionIf, 102)});
    // Its interruption source lets the source state's list be searched while this transition runs,
    // which the second half of the test needs.
    TransitionConstant* away = Interruptible(b, 1, kInterruptionSource, false);
    StateMachineConstant* m = b.Machine({b.State(10, {self, away}), b.State(20)});
    {
        Frame f(*m);
        f.p.Bool(0) = true;
        EXPECT_TRUE(f.Search(*m).m_Taken) << "the next transition instead";
        EXPECT_EQ(f.memory->m_TransitionIndex, 1) << "the self transition was passed over";
    }
    Frame f(*m);
    f.p.Bool(0) = true;
    // Running transition 1 of state 0 towards state 1. State 0 is now being left, so going back to
    // it is a real change and the self transition counts.
    f.InTransition(0, 1, 1);
    const TransitionSearch s = f.Search(*m);
    EXPECT_TRUE(s.m_Taken && s.m_Interrupted);
    EXPECT_EQ(f.memory->m_TransitionIndex, 0);
    EXPECT_EQ(f.memory->m_NextStateIndex, 0u) << "taken during a transition";
}

// The running transition T decides by its interruption source whether the any state and the
// source's own list are searched at all, and by its ordering how far into that list the search
// goes.
TEST(KinetraStateMachine, InterruptionSourcesAndOrderingDecideWhatInterrupts)
{
    struct Case
    {
        const char* what;
        uint32_t source;
        bool ordered;
        int passing; // index in state 0's list of the one passing transition besides T (index 1); -1: any state
        bool taken;
    };
    // With ordering on, only transitions that stand before T in the list may interrupt it: index 0
    // does, index 2 does not. A source of "none" shuts out the any-state list as well.
    const Case cases[] = {
        {"none: not even the any state", kInterruptionNone, false, -1, false},
        {"none: not the source either", kInterruptionNone, false, 0, false},
        {"source: the any state", kInterruptionSource, false, -1, true},
        {"source: before T", kInterruptionSource, false, 0, true},
        {"source: after T", kInterruptionSource, false, 2, true},
        {"ordered: before T", kInterruptionSource, true, 0, true},
        {"ordered: after T", kInterruptionSource, true, 2, false},
        {"destination: not the source's list", kInterruptionDestination, false, 0, false},
    };
    for (const Case& c : cases)
    {
        Builder b;
        // State 0: [a, T, c] with only the case's one passing (bool 102); T towards state 1, which
        // has no transitions; the any-state list holds one transition on trigger 103.
        TransitionConstant* list[3];
        for (int i = 0; i < 3; ++i)
            list[i] = b.Transition(2, {b.Condition(kConditionIf, i == c.passing ? 102 : 104)});
        // Takes the place of the transition made for index 1 in the loop; the builder still owns
        // the replaced one and frees it.
        list[1] = Interruptible(b, 1, c.source, c.ordered);
        // Interruptible waits for bool 102, which some cases set. Moving the condition to trigger
        // 104 keeps T from passing, so a taken transition cannot be T itself.
        list[1]->m_ConditionConstantArray[0]->m_EventID = 104;
        TransitionConstant* any = b.Transition(2, {b.Condition(kConditionIf, 103)});
        StateMachineConstant* m =
            b.Machine({b.State(10, {list[0], list[1], list[2]}), b.State(20), b.State(30)}, {}, {any});
        Frame f(*m);
        // A negative index sets slot 1, trigger 103, which only the any-state transition waits
        // for. Otherwise slot 0, bool 102, is set for the chosen entry of the list.
        f.p.Bool(c.passing < 0 ? 1 : 0) = true;
        f.InTransition(0, 1, 1);
        const TransitionSearch s = f.Search(*m);
        EXPECT_EQ(s.m_Taken, c.taken) << c.what;
        if (c.taken)
        {
            // T leads to state 1 and the others to state 2, so this shows that the new transition
            // replaced T.
            EXPECT_EQ(f.memory->m_NextStateIndex, 2u) << c.what;
        }
    }
}

// Conditions are tested one after another, so a trigger whose transition fails on a later
// condition must not be used up by the attempt.
TEST(KinetraStateMachine, TriggersAreConsumedOnlyByTheTakenTransition)
{
    Builder b;
    TransitionConstant* both = b.Transition(1, {b.Condition(kConditionIf, 103), b.Condition(kConditionIf, 104)});
    StateMachineConstant* m = b.Machine({b.State(10, {both}), b.State(20)});
    // With the second trigger unset the first one holds and the transition still fails. Both slots
    // of `consumed` have to stay false then, so that a later frame can still use the first
    // trigger.
    for (const bool second : {true, false})
    {
        Frame f(*m);
        f.p.Bool(1) = true;
        f.p.Bool(2) = second;
        EXPECT_EQ(f.Search(*m).m_Taken, second);
        EXPECT_EQ(f.consumed[1], second) << "the first trigger";
        EXPECT_EQ(f.consumed[2], second) << "the second trigger";
    }
}

// Follows a transition by hand through the calls a frame makes: the search starts it,
// AdvanceTransition moves its progress and CompleteTransition turns the next state into the
// current one once the progress is full.
TEST(KinetraStateMachine, ZeroDurationTransitionCompletesInTheFrameItStarts)
{
    Builder b;
    TransitionConstant* now = b.Transition(1, {b.Condition(kConditionIf, 102)});
    now->m_TransitionDuration = 0.0f;
    StateMachineConstant* m = b.Machine({b.State(10, {now}), b.State(20)});
    Frame f(*m);
    f.p.Bool(0) = true;
    const TransitionSearch s = f.Search(*m);
    ASSERT_TRUE(s.m_Taken);
    // Stands in for the next state's own time advance. The value differs from the current state's
    // 0.2, so the checks below can tell which time went where.
    f.memory->m_NextStatePreviousTime = 0.1f;
    AdvanceTransition(f.input, *f.memory, false, s);
    ASSERT_TRUE(CompleteTransition(f.output, *f.memory));
    EXPECT_TRUE(f.output.m_TransitionFinished);
    EXPECT_FALSE(f.memory->m_InTransition);
    EXPECT_EQ(f.memory->m_CurrentStateIndex, 1u);
    // The entered state keeps the time it has already reached; it does not start again at 0.
    EXPECT_EQ(f.memory->m_CurrentStatePreviousTime, 0.1f);
    // The state that was left and its time of 0.2 move to the exit fields, so they can still be
    // read after the current state has been overwritten.
    EXPECT_EQ(f.memory->m_ExitStateIndex, 0u);
    EXPECT_EQ(f.memory->m_ExitStatePreviousTime, 0.2f);
    EXPECT_EQ(f.memory->m_TransitionIndex, -1);
    EXPECT_TRUE(f.memory->m_CleanAfterTransition);
    EXPECT_EQ(f.output.m_CurrentEventMode, kStateLeftEventMode);

    // A quarter of the source's duration (2 s) at 0.1 s frames: 0.2 of the way per frame.
    Frame g(*m);
    // Enters the transition without a search. The default TransitionSearch passed below then
    // stands for a later frame, in which nothing has just been taken.
    g.InTransition(0, 0, 1);
    g.memory->m_TransitionDuration = 0.25f;
    AdvanceTransition(g.input, *g.memory, false, TransitionSearch());
    EXPECT_NEAR(g.memory->m_TransitionTime, 0.2f, 1e-6f);
    // A progress of 0.2 is not complete, so the call returns false and leaves the transition
    // running.
    EXPECT_FALSE(CompleteTransition(g.output, *g.memory));
    // Fixed: 0.25 s, so 0.4 per 0.1 s frame.
    AdvanceTransition(g.input, *g.memory, true, TransitionSearch());
    // Progress adds up over the calls: 0.2 from the first plus 0.1 / 0.25 = 0.4 from this one.
    EXPECT_NEAR(g.memory->m_TransitionTime, 0.6f, 1e-6f);
}

// The frame a transition starts it progresses by the normalised time its source ran past the exit
// point (in seconds when fixed: times the source's duration, when finite), later frames by the
// step; a zero duration completes at once. Source: 2 s, 0.1 s frames.
TEST(KinetraStateMachine, TransitionProgressIsTheOvershootThenTheStep)
{
    Builder b;
    StateMachineConstant* m = b.Machine({b.State(10), b.State(20)});
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // `passed` marks the frame in which the transition starts: it sets both the taken flag and
        // the passed check of the search result.
        bool fixed, passed;
        // Worked through: a later frame gives 0.1 / 2 / 0.25 = 0.2 and a first one 0.1 / 0.25 =
        // 0.4. When fixed, a later frame gives 0.1 / 0.25 = 0.4, and a first one 0.1 × 2 / 0.25 =
        // 0.8.
        float sourceDuration, duration, expected;
    } cases[] = {
        {"a later frame: the step over the source's duration", false, false, 2.0f, 0.25f, 0.2f},
        {"the first frame: 0.1 past the exit point", false, true, 2.0f, 0.25f, 0.4f},
        {"fixed, a later frame: the step in seconds", true, false, 2.0f, 0.25f, 0.4f},
        {"fixed, the first frame: the overshoot in seconds", true, true, 2.0f, 0.25f, 0.8f},
        {"fixed, an endless source: the overshoot as it is", true, true, inf, 0.25f, 0.4f},
        {"zero duration", false, true, 2.0f, 0.0f, 1.0f},
        {"negative zero duration", true, false, 2.0f, -0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        Frame f(*m);
        f.InTransition(0, 0, 1);
        // For an endless source, multiplying the overshoot by the duration would give infinity, so
        // that case expects the overshoot to be used unscaled.
        f.memory->m_CurrentStateDuration = c.sourceDuration;
        // Dividing by a duration of 0.0 would give infinity, and by -0.0 minus infinity. Both
        // cases expect a progress of exactly 1.
        f.memory->m_TransitionDuration = c.duration;
        TransitionSearch s;
        s.m_Taken = c.passed;
        s.m_LastCheck.m_Pass = c.passed;
        // Set in the later frames too, where nothing passed, so those cases also show that a
        // failed check's overshoot is ignored.
        s.m_LastCheck.m_Overshoot = 0.1f;
        AdvanceTransition(f.input, *f.memory, c.fixed, s);
        EXPECT_NEAR(f.memory->m_TransitionTime, c.expected, 1e-6f) << c.name;
    }
}

// Three kinds of request: ID 0 moves the time within the current state, a known ID starts a
// transition, and an unknown ID changes nothing and keeps waiting.
TEST(KinetraStateMachine, GotoStateRequests)
{
    Builder b;
    StateMachineConstant* m = b.Machine({b.State(10), b.State(20)});
    {
        // State ID 0: a start offset for the current state, no transition.
        Frame f(*m);
        f.memory->m_ActiveGotoState = true;
        // 0.6 is a normalised time and 0.5 is in seconds. In a 2 s state the seconds add 0.25,
        // which gives 0.85.
        f.request = {0, 0.6f, 0.0f, 0.0f, 0.5f, false};
        // False means that no transition was started. The request stays active, because
        // AdvanceStateTime is the one to use it up.
        EXPECT_FALSE(ExecuteGotoState(*m, f.input, f.output, *f.memory, false));
        float previous = 0.2f;
        // `previous` is passed by reference and rewritten. The requested point becomes the new
        // time as it is, without the step added, and `previous` is put one step before it: 0.85 -
        // 0.05 = 0.8. A search then sees a step of ordinary length and not the jump.
        const float t = AdvanceStateTime(*f.memory, &f.request, previous, 0.05f, 2.0f, false);
        EXPECT_NEAR(t, 0.85f, 1e-6f) << "the requested time plus 0.5 s of a 2 s state";
        EXPECT_NEAR(previous, 0.8f, 1e-6f);
        EXPECT_FALSE(f.memory->m_ActiveGotoState);
        EXPECT_FALSE(f.memory->m_InTransition);
        // The seconds are cleared once used, so they cannot be added a second time.
        EXPECT_EQ(f.request.m_FixedTime, 0.0f);
        EXPECT_NEAR(AdvanceStateTime(*f.memory, &f.request, previous, 0.05f, 2.0f, false), 0.85f, 1e-6f)
            << "later frames just step";
    }
    {
        // A state by its full path: a dynamic transition starts.
        Frame f(*m);
        f.memory->m_ActiveGotoState = true;
        // 22 is the full path of the state made with 20. The transition lasts 0.4 and is marked as
        // fixed.
        f.request = {22, 0.3f, 0.4f, 0.1f, 0.0f, true};
        // The last argument says that a transition was already running, which is why the output
        // reports an interruption below.
        ASSERT_TRUE(ExecuteGotoState(*m, f.input, f.output, *f.memory, true));
        EXPECT_TRUE(f.memory->m_InTransition && f.memory->m_InDynamicTransition);
        EXPECT_EQ(f.memory->m_NextStateIndex, 1u);
        // A dynamic transition comes from the request and not from a record of the machine, so
        // there is no index to keep.
        EXPECT_EQ(f.memory->m_TransitionIndex, -1);
        EXPECT_EQ(f.memory->m_TransitionDuration, 0.4f);
        // The transition starts at the current state's time, which Frame sets to 0.2.
        EXPECT_EQ(f.memory->m_TransitionStartTime, 0.2f);
        EXPECT_NEAR(f.memory->m_NextStatePreviousTime, 0.4f, 1e-6f);
        EXPECT_TRUE(f.output.m_TransitionInterrupted);
        EXPECT_EQ(f.output.m_NextEventMode, kStateEnteredEventMode);
        EXPECT_FALSE(f.Search(*m).m_Taken) << "no search during a dynamic transition";
    }
    Frame f(*m);
    f.memory->m_ActiveGotoState = true;
    // 77 is none of the identifiers here, which are 10 to 12 and 20 to 22.
    f.request.m_StateID = 77;
    EXPECT_FALSE(ExecuteGotoState(*m, f.input, f.output, *f.memory, false));
    EXPECT_TRUE(f.memory->m_ActiveGotoState) << "an unknown state stays pending";
}

// First the speed of a state with and without a parameter, then the workspaces that a scratch sets
// up for a machine with two motion sets.
TEST(KinetraStateMachine, StateSpeedFromItsParameterAndTheScratchPerMotionSet)
{
    Parameters p;
    p.Float() = 0.5f;
    struct Case
    {
        uint32_t parameter;
        float stateSpeed, expected, modifier;
    };
    // The speed is 1.5 × modifier × the magnitude of the state's speed. The second row gives 1.5 ×
    // 0.5 × 2 = 1.5, with the minus sign of -2 dropped. A parameter that is missing or not a float
    // leaves the modifier at 1.
    const Case cases[] = {
        {0, 2.0f, 3.0f, 1.0f},    // none named: 1.5 × 1 × 2
        {100, -2.0f, 1.5f, 0.5f}, // the float's value, the state speed's magnitude
        {101, 2.0f, 3.0f, 1.0f},  // an int is no speed
        {555, 2.0f, 3.0f, 1.0f},  // missing
    };
    Builder b;
    for (const Case& c : cases)
    {
        StateConstant* state = b.State(1);
        state->m_SpeedParamID = c.parameter;
        state->m_Speed = c.stateSpeed;
        // A new memory for each case, so the modifier of the current state is still 0 when it is
        // checked.
        StateMachineMemory memory;
        // The last argument selects the next state's side, so the modifier is stored there.
        EXPECT_FLOAT_EQ(ComputeStateSpeed(*state, p.constant.get(), *p.values, 1.5f, memory, true), c.expected)
            << c.parameter;
        EXPECT_EQ(memory.m_NextStateSpeedModifier, c.modifier) << c.parameter;
        EXPECT_EQ(memory.m_CurrentStateSpeedModifier, 0.0f) << "the other side is left alone";
    }

    // Two motion sets, one tree in the second: a workspace per motion set.
    BlendTreeConstant* tree = CreateSingleClipBlendTree(0, TestAllocator());
    BlendTreeConstant* trees[2] = {nullptr, tree};
    StateConstant* state = CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, trees, 2, 1, 2, 3,
                                               0, true, TestAllocator());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(GetStateBlendTree(*state, 0), nullptr);
    EXPECT_EQ(GetStateBlendTree(*state, 1), tree);
    // The machine's motion set count of 2 matches that of its state.
    StateMachineConstant* m = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 2, TestAllocator());
    core::string reason;
    EXPECT_TRUE(CheckStateMachineConstant(*m, p.constant.get(), reason)) << reason.c_str();
    StateMachineScratch* scratch = CreateStateMachineScratch(*m, 4, TestAllocator());
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->m_LeafCapacity, 4u);
    ASSERT_EQ(scratch->m_BlendTrees.m_MotionSetCount, 2u);
    // Motion set 0 has no tree and still gets its parameters and a scratch, and that scratch has
    // room for as many nodes as the tree of the other set.
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_NE(scratch->m_BlendTrees.m_Params[i], nullptr);
        ASSERT_NE(scratch->m_BlendTrees.m_Scratches[i], nullptr);
        EXPECT_GE(scratch->m_BlendTrees.m_Scratches[i]->m_Count, tree->m_NodeCount);
    }
    // From the user down to what it uses: the scratch, the machine, the state and last the tree.
    DestroyStateMachineScratch(scratch, TestAllocator());
    DestroyStateMachineConstant(m, TestAllocator());
    DestroyStateConstant(state, TestAllocator());
    DestroyBlendTree(tree, TestAllocator());
}

namespace
{
// What a search decided, from the result and everything it writes.
struct SearchOutcome
{
    // Of fills these fields by position, so their order here and the order of its initialisers
    // have to be changed together. Two neighbouring fields of the same type could otherwise be
    // swapped without an error.
    bool taken, interrupted, pass, inTransition, activeGotoState, fixed;
    float overshoot, duration, offset, startTime, requestTime, requestFixedTime;
    uint32_t next, type;
    int32_t index, source, nextEventMode;
    bool consumed[3];

    static SearchOutcome Of(const Frame& f, const TransitionSearch& s)
    {
        // Gathers values from the search result, the memory, the request, the output and the
        // consumed flags, so a difference in a side effect shows up and not just one in the
        // decision.
        const StateMachineMemory& m = *f.memory;
        return {s.m_Taken,
                s.m_Interrupted,
                s.m_LastCheck.m_Pass,
                m.m_InTransition,
                m.m_ActiveGotoState,
                m.m_FixedTransition,
                s.m_LastCheck.m_Overshoot,
                m.m_TransitionDuration,
                m.m_TransitionOffset,
                m.m_TransitionStartTime,
                f.request.m_NormalizedTime,
                f.request.m_FixedTime,
                m.m_NextStateIndex,
                m.m_TransitionType,
                m.m_TransitionIndex,
                m.m_TransitionSourceStateIndex,
                f.output.m_NextEventMode,
                {f.consumed[0], f.consumed[1], f.consumed[2]}};
    }
    // Compares all the fields, the floats by value. A NaN in any of them would make two equal
    // outcomes differ; the tests using this type give finite times.
    bool operator==(const SearchOutcome&) const = default;
};
} // namespace

// The packed search runs only while the scratch's table is bound to the constant searched and the
// parameters set: a packed record made to pass where its transition fails shows which search ran.
TEST(KinetraStateMachine, ThePackedSearchRunsOnlyWhileItsTableIsBoundToTheConstantAndParameters)
{
    Builder b;
    StateMachineConstant* m =
        b.Machine({b.State(10, {b.Transition(1, {b.Condition(kConditionGreater, 100, 0.5f)})}), b.State(20)});
    // Equal in content but a different object. A table belongs to the constant it was made from,
    // so it must not serve this one.
    StateMachineConstant* twin =
        b.Machine({b.State(10, {b.Transition(1, {b.Condition(kConditionGreater, 100, 0.5f)})}), b.State(20)});
    Parameters same; // the same layout in another array
    struct Case
    {
        const char* what;
        int bind; // 0 the table's parameters, 1 the other array's, 2 the other's then the table's again
        bool table;
        bool twinSearched;
        bool packed;
    };
    const Case cases[] = {
        {"bound to its parameters", 0, true, false, true},      {"bound to another array", 1, true, false, false},
        {"bound back to its parameters", 2, true, false, true}, {"the table removed", 0, false, false, false},
        {"another constant searched", 0, true, true, false},
    };
    for (const Case& c : cases)
    {
        Frame f(*m);
        // At 0 the condition "greater than 0.5" fails in the constant, so an honest search does
        // not take the transition.
        f.p.Float() = 0.0f;
        StateMachineTransitionTable* table = CreateStateMachineTransitionTable(*m, f.p.constant.get(), TestAllocator());
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(table->m_PackedStates[0].m_Plain);
        // The pointer difference turns m_First into an index, and the record is then written
        // through m_Packed. With a threshold of -1 the packed record passes at 0 where the
        // constant fails, so a taken transition shows that the packed search ran.
        table->m_Packed[table->m_PackedStates[0].m_First - table->m_Packed].m_Threshold = -1.0f; // passes at 0
        f.UseTable(table);
        // Binds another array while the table stays set. The values in the input do not change; it
        // is the identity of the bound array that no longer fits the table.
        if (c.bind != 0)
            BindStateMachineParameters(f.scratch, same.constant.get());
        // Binding the table's own array again has to bring the packed search back without setting
        // the table anew.
        if (c.bind == 2)
            BindStateMachineParameters(f.scratch, f.p.constant.get());
        if (!c.table)
            f.UseTable(nullptr);
        const TransitionSearch s = f.Search(c.twinSearched ? *twin : *m);
        EXPECT_EQ(s.m_Taken, c.packed) << c.what;
        // The table is changed in each case and belongs to one Frame's parameters, so it is
        // detached and destroyed before the next case makes its own.
        f.UseTable(nullptr);
        DestroyStateMachineTransitionTable(table, TestAllocator());
    }
}

// The transition table is a derived form of the constant: over conditions of every parameter type
// and mode, exit times, triggers, self transitions, selectors, the any-state list and each
// interruption source, searching with it decides and writes exactly what searching the constant does.
TEST(KinetraStateMachine, TheTransitionTableSearchesAsTheConstantDoes)
{
    Builder b;
    // One transition for each interruption source value from 0 to 4. Ordering is switched on for
    // one of them, so both ways of searching the source's list are compared.
    TransitionConstant* interruptible[5];
    for (uint32_t source = 0; source < 5; ++source)
        interruptible[source] = Interruptible(b, 1, source, source == kInterruptionSourceThenDestination);
    TransitionConstant* state0[] = {
        b.Transition(0, {b.Condition(kConditionIf, 104)}), // a self transition
        b.Transition(2, {b.Condition(kConditionGreater, 100, 0.25f), b.Condition(kConditionLess, 100, 0.75f)}),
        b.Transition(1, {b.Condition(kConditionEquals, 101, 3.0f)}),
        b.Transition(2, {b.Condition(kConditionNotEqual, 101, 3.0f), b.Condition(kConditionIfNot, 102)}),
        b.Transition(1, {b.Condition(kConditionGreater, 101, 2.5f), b.Condition(kConditionIf, 103)}),
        b.Transition(2, {b.Condition(kConditionIf, 103), b.Condition(kConditionIf, 104)}),
        b.Transition(1, {b.Condition(kConditionEquals, 100, 0.5f)}), // floats have no equality
        b.Transition(2, {b.Condition(kConditionIf, 101)}),           // nor ints "if"
        b.Transition(1, {b.Condition(5, 101, 3.0f)}),
        b.Transition(1, {b.Condition(kConditionGreater, 555, -1.0f)}), // no such parameter
        b.Transition(30000, {b.Condition(kConditionLess, 101, 0.0f)}), // through the selector
        b.Transition(2, {}, true, 0.75f),
        b.Transition(1, {b.Condition(kConditionIf, 102)}, true, 1.5f),
        b.Transition(1, {b.Condition(kConditionIf, 104)}, true, 0.5f),
    };
    std::vector<TransitionConstant*> list0(std::begin(state0), std::end(state0));
    // Inserted at index 2, so the transition with interruption source k stands at 2 + k in state
    // 0's list. The InTransition call in the loops below relies on this.
    list0.insert(list0.begin() + 2, std::begin(interruptible), std::end(interruptible));
    SelectorStateConstant* selector =
        b.Selector(true, {{1, {b.Condition(kConditionIf, 104)}}, {2, {b.Condition(kConditionGreater, 100, 0.1f)}}});
    StateMachineConstant* m = b.Machine(
        {b.State(10, list0),
         b.State(20, {b.Transition(0, {b.Condition(kConditionLess, 100, 0.5f)}), b.Transition(2, {}, true, 0.5f)}),
         b.State(30)},
        {selector}, {b.Transition(2, {b.Condition(kConditionIf, 103)})});
    // Each transition starts with its own duration, offset and duration kind.
    for (size_t i = 0; i < b.transitions.size(); ++i)
    {
        // Multiples of 1/8 and 1/16 are exact in a float, and no two transitions share a duration.
        // The duration in the outcome therefore tells which transition was started, even among
        // those that lead to the same state.
        b.transitions[i]->m_TransitionDuration = 0.25f + 0.125f * float(i);
        b.transitions[i]->m_TransitionOffset = 0.0625f * float(i);
        b.transitions[i]->m_HasFixedDuration = i % 2 == 1;
    }
    // One array for all searches, because the table made from it serves only while that very array
    // is bound. The parameters that each Frame brings along are not used in the loops.
    ConstantPtr parameters = MakeConstant({kFloatType, kIntType, kBoolType, kTriggerType, kTriggerType});
    StateMachineTransitionTable* table = CreateStateMachineTransitionTable(*m, parameters.get(), TestAllocator());
    ASSERT_NE(table, nullptr);

    // The loops make 3 × 3 × 8 × 3 × 2 × 6 = 2592 comparisons, each of them one search without the
    // table and one with it.
    int searches = 0, taken = 0;
    for (const float number : {0.0f, 0.5f, 0.6f})
        for (const int32_t integer : {-1, 3, 4})
            for (uint32_t bools = 0; bools < 8; ++bools)
                for (const float now : {0.3f, 0.8f, 1.6f})
                    for (const float before : {0.1f, 0.9f}) // 0.9 to 1.6 crosses 0.5 in the second cycle
                        for (int transition = -1; transition < 5; ++transition)
                        {
                            SearchOutcome outcomes[2];
                            for (const bool withTable : {false, true})
                            {
                                // Both searches start from a new Frame with the same values, so
                                // nothing the first one writes can reach the second.
                                Frame f(*m);
                                ArrayPtr values = MakeArray(parameters.get());
                                BindStateMachineParameters(f.scratch, parameters.get());
                                f.input.m_Values = values.get();
                                values->m_FloatValues.Get()[0] = number;
                                values->m_IntValues.Get()[0] = integer;
                                // Bit i of the counter is slot i, so the eight counts run through
                                // all combinations of the bool and the two triggers.
                                for (uint32_t i = 0; i < 3; ++i)
                                    values->m_BoolValues.Get()[i] = (bools >> i & 1u) != 0;
                                f.memory->m_CurrentStatePreviousTime = now;
                                // The next state gets the same time, since a transition that can
                                // be interrupted from its destination also has the next state's
                                // list searched.
                                f.memory->m_NextStatePreviousTime = now;
                                if (transition >= 0) // in state 0's interruptible transition towards state 1
                                    f.InTransition(0, 2 + transition, 1);
                                if (withTable)
                                    f.UseTable(table);
                                const TransitionSearch s = f.Search(*m, before);
                                f.UseTable(nullptr);
                                // The bool serves as the index: 0 holds the outcome from the
                                // constant and 1 the one from the table.
                                outcomes[withTable] = SearchOutcome::Of(f, s);
                            }
                            ++searches;
                            taken += outcomes[0].taken ? 1 : 0;
                            EXPECT_TRUE(outcomes[0] == outcomes[1])
                                << "float " << number << ", int " << integer << ", bools " << bools << ", time "
                                << before << " to " << now << ", in transition " << transition;
                        }
    // Together the two limits make sure that the grid contains frames that take a transition as
    // well as frames that do not. Equal outcomes would mean little if one kind were missing.
    EXPECT_GT(taken, searches / 4) << "the cases take transitions";
    EXPECT_LT(taken, searches) << "and pass some by";

    // Another machine's table is not read: it would take its state 0's transition towards state 1.
    StateMachineConstant* other =
        b.Machine({b.State(10, {b.Transition(1, {b.Condition(kConditionGreater, 100, -1.0f)})}), b.State(20)});
    Frame plain(*m), stale(*m);
    StateMachineTransitionTable* otherTable =
        CreateStateMachineTransitionTable(*other, stale.p.constant.get(), TestAllocator());
    ASSERT_NE(otherTable, nullptr);
    stale.UseTable(otherTable);
    const SearchOutcome expected = SearchOutcome::Of(plain, plain.Search(*m));
    EXPECT_TRUE(expected.taken && expected.next == 2u);
    EXPECT_TRUE(SearchOutcome::Of(stale, stale.Search(*m)) == expected);
    DestroyStateMachineTransitionTable(otherTable, TestAllocator());
    DestroyStateMachineTransitionTable(table, TestAllocator());
}

namespace
{
// What changes from frame to frame, the same for both machines of a pair.
struct FrameInput
{
    float step = 0.0f;
    float number = 0.0f;
    int32_t integer = 0;
    bool flags[3] = {}; // the bool, then triggers set this frame
    bool gotoState = false;
    GotoStateRequest request;
};

// One machine run frame after frame as the controller runs it: the time advance, a GotoState
// request, the search, the transition's progress and completion, then the used triggers cleared.
struct Runner : Frame
{
    // Separate from the values in Frame, because this array may follow a shorter layout than the
    // parameters that are bound.
    ArrayPtr values;
    TransitionSearch search;
    RecordingMessenger messenger;

    // `parameters` is what the scratch is bound to and `layout` is what the values are made from.
    // They are the same in most runs; where they differ, conditions refer to slots that the values
    // do not have.
    Runner(const StateMachineConstant& m, const ValueArrayConstant* parameters, const ValueArrayConstant* layout,
           StateMachineTransitionTable* table)
        : Frame(m), values(MakeArray(layout))
    {
        scratch.m_Transitions = table;
        BindStateMachineParameters(scratch, parameters);
        input.m_Values = values.get();
    }
    // Takes the table out of the scratch. Runner does not own the table, so whoever made it has to
    // destroy it.
    ~Runner() { UseTable(nullptr); }
    void Step(const StateMachineConstant& m, const FrameInput& in)
    {
        ValueArray& v = *values;
        // The counts are checked before each write because a short layout may have no floats or no
        // ints, and then there is no slot 0.
        if (v.m_FloatCount != 0)
            v.m_FloatValues.Get()[0] = in.number;
        if (v.m_IntCount != 0)
            v.m_IntValues.Get()[0] = in.integer;
        // The bool is overwritten each frame, while a trigger stays set until a transition uses
        // it: it is combined with its old value and cleared only at the end of a step.
        for (uint32_t i = 0; i < v.m_BoolCount && i < 3; ++i)
            v.m_BoolValues.Get()[i] = i == 0 ? in.flags[0] : (v.m_BoolValues.Get()[i] || in.flags[i]);
        if (in.gotoState)
        {
            request = in.request;
            memory->m_ActiveGotoState = true;
        }
        input.m_DeltaTime = in.step;
        output = StateMachineOutput();
        // A copy, since AdvanceStateTime rewrites it when a request moves the state's time. The
        // search then gets the adjusted value as the time before the frame.
        float before = memory->m_CurrentStatePreviousTime;
        memory->m_CurrentStatePreviousTime =
            AdvanceStateTime(*memory, &request, before, in.step, memory->m_CurrentStateDuration, false);
        // Read before ExecuteGotoState, which may start a transition itself. Read afterwards, the
        // new transition would look like one that had been running already.
        const bool wasInTransition = memory->m_InTransition;
        // A frame that carries out a request does not search. Without the reset, AdvanceTransition
        // would get the last frame's result and take the transition for one that a search has just
        // started.
        search = TransitionSearch();
        // This form writes into the `search` member, where SameFrame reads it, instead of
        // returning the result as the form used by Frame does.
        if (!ExecuteGotoState(m, input, output, *memory, wasInTransition))
            SearchTransitions(m, input, output, *memory, scratch, before, wasInTransition, search);
        // Also true for a transition that began a few lines above, so it progresses in its first
        // frame and one without duration completes at once.
        if (memory->m_InTransition)
        {
            // The states have no blend trees to take a length from, so each next state is given
            // 1.5 s, and its time moves by the step divided by that.
            memory->m_NextStateDuration = 1.5f;
            memory->m_NextStatePreviousTime += in.step / 1.5f;
            AdvanceTransition(input, *memory, memory->m_FixedTransition, search);
            CompleteTransition(output, *memory);
        }
        for (uint32_t i = 0; i < v.m_BoolCount && i < 3; ++i)
            if (consumed[i])
                v.m_BoolValues.Get()[i] = consumed[i] = false;
    }
};

template <typename T> bool SameBits(const T& a, const T& b)
{
    // Unlike ==, this tells 0.0 from -0.0 and takes two NaNs with the same bits as equal. It is
    // used on single floats, which have no padding bytes that could differ.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every field a frame writes, bit for bit: the memory (from the current state on, past its
// auto-weight array), the output, the search, the start request, the trigger flags and values.
::testing::AssertionResult SameFrame(const Runner& a, const Runner& b)
{
    // The range runs from m_CurrentStateIndex up to the first byte of m_ResetPlayableGraph and
    // depends on the order of the fields. A field added outside this range would not be compared.
    const size_t from = offsetof(StateMachineMemory, m_CurrentStateIndex);
    const size_t to = offsetof(StateMachineMemory, m_ResetPlayableGraph) + 1;
    if (std::memcmp(reinterpret_cast<const char*>(a.memory) + from, reinterpret_cast<const char*>(b.memory) + from,
                    to - from) != 0)
        return ::testing::AssertionFailure() << "memory differs";
    const StateMachineOutput &x = a.output, &y = b.output;
    // Compared field by field, so a new output field has to be added here before the test can
    // notice a difference in it.
    if (x.m_CurrentEventMode != y.m_CurrentEventMode || x.m_NextEventMode != y.m_NextEventMode ||
        x.m_InterruptedEventMode != y.m_InterruptedEventMode ||
        x.m_TransitionInterrupted != y.m_TransitionInterrupted || x.m_TransitionFinished != y.m_TransitionFinished)
        return ::testing::AssertionFailure() << "output differs";
    const TransitionSearch &s = a.search, &t = b.search;
    if (s.m_Taken != t.m_Taken || s.m_Interrupted != t.m_Interrupted || s.m_LastCheck.m_Pass != t.m_LastCheck.m_Pass ||
        !SameBits(s.m_LastCheck.m_Overshoot, t.m_LastCheck.m_Overshoot))
        return ::testing::AssertionFailure() << "search differs";
    const GotoStateRequest &r = a.request, &q = b.request;
    // A started transition writes its start into the request, so this is a result of the search as
    // well as an input to the step.
    if (r.m_StateID != q.m_StateID || !SameBits(r.m_NormalizedTime, q.m_NormalizedTime) ||
        !SameBits(r.m_TransitionDuration, q.m_TransitionDuration) ||
        !SameBits(r.m_TransitionTime, q.m_TransitionTime) || !SameBits(r.m_FixedTime, q.m_FixedTime) ||
        r.m_Fixed != q.m_Fixed)
        return ::testing::AssertionFailure() << "start request differs";
    // Both runners of a pair are made from the same layout, so one count serves for both arrays.
    for (uint32_t i = 0; i < a.values->m_BoolCount; ++i)
        if (a.values->m_BoolValues.Get()[i] != b.values->m_BoolValues.Get()[i])
            return ::testing::AssertionFailure() << "bool value " << i << " differs";
    if (a.messenger.sent != b.messenger.sent)
        return ::testing::AssertionFailure() << "messages differ";
    return ::testing::AssertionSuccess();
}
} // namespace

// The idle frame of a plain state is decided from the table's packed records alone; every other
// frame takes the general search. Over random machines (plain and not: two conditions, int
// tests, float equality, selectors, any-state lists, short value arrays), random steps crossing
// exit times, triggers, self transitions, zero durations and GotoState frames, without behaviours,
// with them, or with a controller already reset, and parameters bound from another array now and
// then, a machine searched with its table ends every frame exactly as one searched from its constant.
TEST(KinetraStateMachine, PackedStatesRunFrameForFrameAsTheGeneralSearch)
{
    // A fixed seed makes each run build the same machines, so a failure reported with its machine
    // and frame number can be found again.
    std::mt19937 random(233);
    // Gives a number below `n`, which must not be 0. The remainder is taken directly, because the
    // standard distributions may give different numbers on different libraries.
    const auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    ConstantPtr parameters = MakeConstant({kFloatType, kIntType, kBoolType, kTriggerType, kTriggerType});
    // Value arrays shorter than the parameters: no bools, or no floats and one trigger fewer.
    ConstantPtr shortLayout = MakeConstant({kFloatType});
    ConstantPtr noFloats = MakeConstant({kIntType, kBoolType, kTriggerType});
    // The same parameters in another array with the two triggers' slots swapped, bound for a frame
    // now and then: the table no longer serves, and one still used would test the other trigger.
    ConstantPtr rebound = MakeConstant({kFloatType, kIntType, kBoolType, kTriggerType, kTriggerType});
    // After the swap identifier 103 reads slot 2 and 104 reads slot 1, while types and identifiers
    // stay the same. Only a search that really follows the bound array sees the difference.
    std::swap(rebound->m_ValueArray[3].m_Index, rebound->m_ValueArray[4].m_Index);
    const float exits[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.5f, 2.25f};
    // A step of 1 covers a whole cycle of normalised time, and a step of 0 leaves the time where
    // it is, which must not cross an exit point twice.
    const float steps[] = {1.0f / 30.0f, 0.1f, 0.25f, 0.5f, 1.0f, 0.0f, 0.4f};
    int frames = 0, plainFrames = 0, generalFrames = 0, taken = 0;
    for (int machine = 0; machine < 80; ++machine)
    {
        Builder b;
        const uint32_t stateCount = 2 + pick(5);
        const bool anyState = pick(6) == 0, selector = pick(4) == 0;
        const auto condition = [&]()
        {
            // The modes are picked by adding 0 or 1, which relies on "less" following "greater"
            // and "if not" following "if". The thresholds 0.25 to 0.75 are values that the float
            // takes itself, so comparisons often fall exactly on the limit.
            const uint32_t id = 100 + pick(5);
            switch (id)
            {
            case 100: // a float: greater or less, now and then equality (never holds)
                return b.Condition(pick(10) == 0 ? kConditionEquals : kConditionGreater + pick(2), id,
                                   0.25f * float(1 + pick(3)));
            case 101:
                return b.Condition(pick(2) == 0 ? kConditionEquals : kConditionGreater + pick(2), id, 2.0f);
            default:
                return b.Condition(kConditionIf + pick(2), id);
            }
        };
        const auto transition = [&]()
        {
            std::vector<ConditionConstant*> list;
            const uint32_t count = pick(10);
            // Of ten picks three give no condition, six give one and one gives two. Plain states
            // are thus common, and a state with more conditions turns up often enough to need the
            // general search.
            for (uint32_t i = 0; i < (count < 3 ? 0u : count < 9 ? 1u : 2u); ++i)
                list.push_back(condition());
            // The bare encoding means selector 0, so it is used only when the machine gets a
            // selector.
            const uint32_t destination = selector && pick(8) == 0 ? kSelectorStateEncoding : pick(stateCount);
            const bool hasExit = pick(2) == 0;
            TransitionConstant* t = b.Transition(destination, list, hasExit, exits[pick(8)]);
            // Half of the transitions have no duration, and so has a quarter of the others, which
            // makes 5 in 8. Machines therefore return to a single state often and have many idle
            // frames to compare.
            t->m_TransitionDuration = pick(2) == 0 ? 0.0f : 0.1f * float(pick(4));
            t->m_TransitionOffset = 0.25f * float(pick(2));
            t->m_HasFixedDuration = pick(2) == 0;
            t->m_CanTransitionToSelf = pick(3) == 0;
            t->m_InterruptionSource = pick(5);
            t->m_OrderedInterruption = pick(2) == 0;
            return t;
        };
        std::vector<StateConstant*> states;
        for (uint32_t s = 0; s < stateCount; ++s)
        {
            std::vector<TransitionConstant*> list;
            for (uint32_t n = pick(5); n > 0; --n)
                list.push_back(transition());
            // The states get 10, 20, 30 and so on, so their full paths are 12, 22, 32. The
            // GotoState requests below are built from the same rule.
            states.push_back(b.State(10 * (s + 1), list));
        }
        std::vector<SelectorStateConstant*> selectors;
        if (selector)
            selectors.push_back(b.Selector(true, {{1, {b.Condition(kConditionIf, 103)}}, {0, {}}}));
        std::vector<TransitionConstant*> any;
        if (anyState)
            any.push_back(transition());
        const StateMachineConstant* m = b.Machine(states, selectors, any);
        StateMachineTransitionTable* table = CreateStateMachineTransitionTable(*m, parameters.get(), TestAllocator());
        ASSERT_NE(table, nullptr);
        // One machine in eight gets values with just a float, one in eight gets values without
        // floats, and the rest get the full array. Tables are made from the full parameters in
        // each case.
        const uint32_t shortness = pick(8);
        const ValueArrayConstant* layout = shortness == 0   ? shortLayout.get()
                                           : shortness == 1 ? noFloats.get()
                                                            : parameters.get();
        // The two runners share the machine, the parameters and the layout and differ only in the
        // table. They are declared after the builder, so they are destroyed before the records
        // they were made from.
        Runner general(*m, parameters.get(), layout, nullptr), packed(*m, parameters.get(), layout, table);
        const uint32_t told = pick(3); // no messenger, one, one whose controller was reset
        for (Runner* r : {&general, &packed})
        {
            r->messenger.invalidAfter = told == 2 ? 0 : -1;
            // Each runner records into its own messenger, so that the two lists of messages can be
            // compared.
            r->input.m_Messenger = told == 0 ? nullptr : &r->messenger;
        }
        for (int frame = 0; frame < 50; ++frame)
        {
            FrameInput in;
            in.step = steps[pick(7)];
            in.number = 0.25f * float(pick(5));
            in.integer = int32_t(pick(4));
            for (bool& flag : in.flags)
                flag = pick(3) == 0;
            in.gotoState = pick(20) == 0;
            // The full path of a random state of this machine, so the request always finds its
            // target, which may be the current state.
            in.request.m_StateID = int32_t(10 * (1 + pick(stateCount)) + 2);
            in.request.m_NormalizedTime = 0.1f;
            in.request.m_TransitionDuration = pick(2) == 0 ? 0.0f : 0.2f;
            in.request.m_Fixed = pick(2) == 0;
            // A reference to the live memory. The decision below has to be read from it before the
            // step changes it.
            const StateMachineMemory& now = *packed.memory;
            const uint32_t state = now.m_CurrentStateIndex;
            // Frames 3, 10, 17 and so on, seven of the fifty. They are spread out so that binding
            // back to the table's own array is tested as often as leaving it.
            const bool rebind = frame % 7 == 3;
            // Predicts which way the packed runner will take: an idle frame in a plain state with
            // the table's own array bound. It is used only for the counts, so the comparison of
            // the two runners does not depend on it.
            const bool plain = !in.gotoState && !rebind && now.m_TransitionIndex < 0 && !now.m_InTransition &&
                               !now.m_InDynamicTransition && state < stateCount && table->m_PackedStates[state].m_Plain;
            // Both runners are bound to the same array in each frame. On a swapped frame both must
            // read the triggers from the swapped slots, the packed one by leaving its table aside.
            for (Runner* r : {&general, &packed})
                BindStateMachineParameters(r->scratch, rebind ? rebound.get() : parameters.get());
            general.Step(*m, in);
            packed.Step(*m, in);
            ++frames;
            ++(plain ? plainFrames : generalFrames);
            taken += packed.search.m_Taken ? 1 : 0;
            // Stops at the first difference, because every later frame would start from memories
            // that already differ.
            ASSERT_TRUE(SameFrame(general, packed)) << "machine " << machine << ", frame " << frame;
        }
        DestroyStateMachineTransitionTable(table, TestAllocator());
    }
    // The three limits guard against a random mix in which one kind of frame hardly occurs. 80
    // machines of 50 frames give 4000, so more than 1000 must be plain, more than 400 general, and
    // more than 400 must take a transition.
    EXPECT_GT(plainFrames, frames / 4) << "the packed records decide many frames";
    EXPECT_GT(generalFrames, frames / 10) << "and the general search the others";
    EXPECT_GT(taken, frames / 10) << "transitions are taken";
}
