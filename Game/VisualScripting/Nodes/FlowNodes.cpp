/*
 * Counts signals, holds them back or sends them down one of several outputs. Results leave in two
 * ways: the gates and the manual switch raise events while In is still running, whereas the
 * counters and the other switches store flags that are read after the call. Most nodes carry state
 * from one In to the next, and their Reset, Open, Close or Toggle methods change what the next In
 * will do. The timed gate also depends on Update running every frame, since that is what opens it
 * again.
 */
#include "Game/VisualScripting/Nodes/FlowNodes.h"

#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

namespace
{
// The switches' six outputs as the designer shows them.
const char* const kOutputSocketNames[] = {"Output 1", "Output 2", "Output 3", "Output 4", "Output 5", "Output 6"};
} // namespace

// Registered without a designer name or path, unlike the three counters that follow.
QV_DEFINE_TYPE(Game::CounterNode, "", "CounterNode") {}
QV_DEFINE_TYPE(Game::FloatCounterNode, "", "FloatCounterNode")
{
    DescribeNode(t, "Float Counter", "Conditions/Counter");
}
QV_DEFINE_TYPE(Game::IntCounterNode, "", "IntCounterNode")
{
    DescribeNode(t, "Int Counter", "Conditions/Counter");
}
QV_DEFINE_TYPE(Game::IntCounterDownNode, "", "IntCounterDownNode")
{
    DescribeNode(t, "Int Counter (Down)", "Conditions/Counter");
}
QV_DEFINE_TYPE(Game::GateNode, "", "GateNode")
{
    DescribeNode(t, "Gate", "Conditions/Gates");
    t.FieldAttr("Out", &MetaFriendlyName::s_Type, "Out");
}
QV_DEFINE_TYPE(Game::TimedGateNode, "", "TimedGateNode")
{
    DescribeNode(t, "Timed Gate", "Conditions/Gates");
    // The two links differ in kind: GateOpen is an event raised inside In, while m_GateClosed is a
    // flag left for reading afterwards.
    t.FieldAttr("GateOpen", &MetaFriendlyName::s_Type, "Gate Open");
    t.FieldAttr("m_GateClosed", &MetaFriendlyName::s_Type, "Gate Closed");
    t.Method<&Game::TimedGateNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}
QV_DEFINE_TYPE(Game::ManualSwitchNode, "", "ManualSwitchNode")
{
    DescribeNode(t, "Manual Switch", "Conditions/Switches");
    // The digit at index 6 picks the label: "Output3" gives '3' - '1' = 2, which is "Output 3".
    // The names must keep this length and a digit from 1 to 6.
    for (const char* name : {"Output1", "Output2", "Output3", "Output4", "Output5", "Output6"})
        t.FieldAttr(name, &MetaFriendlyName::s_Type, kOutputSocketNames[name[6] - '1']);
}
QV_DEFINE_TYPE(Game::SixOutputsNode, "", "SixOutputsNode")
{
    // Same lookup, but the "m_" prefix moves the digit to index 8. The random and plain switches,
    // which use this class's Select, add no socket names of their own.
    for (const char* name : {"m_Output1", "m_Output2", "m_Output3", "m_Output4", "m_Output5", "m_Output6"})
        t.FieldAttr(name, &MetaFriendlyName::s_Type, kOutputSocketNames[name[8] - '1']);
}
QV_DEFINE_TYPE(Game::RandomSwitchNode, "", "RandomSwitchNode")
{
    DescribeNode(t, "Random Switch", "Conditions/Switches");
}
QV_DEFINE_TYPE(Game::SwitchNode, "", "SwitchNode")
{
    DescribeNode(t, "Switch", "Conditions/Switches");
}
QV_DEFINE_TYPE(Game::StringSwitchNode, "", "StringSwitchNode")
{
    DescribeNode(t, "String Switch", "Conditions/Switches");
    t.FieldAttr("m_AMatched", &MetaFriendlyName::s_Type, "A Matched");
    t.FieldAttr("m_BMatched", &MetaFriendlyName::s_Type, "B Matched");
    t.FieldAttr("m_CMatched", &MetaFriendlyName::s_Type, "C Matched");
    t.FieldAttr("m_DMatched", &MetaFriendlyName::s_Type, "D Matched");
}

namespace Game
{
namespace
{
// The new list is built from the value passed to the lambda rather than from `list`, so it always
// matches the value being replaced.
void AddFlowHandler(qv::Ref<GraphEventHandler>& list, qv::Ref<GraphEventHandler> h)
{
    qv::CasUpdate(list, [&](qv::Ref<GraphEventHandler> c) { return qv::Combine<GraphEventHandler>(c, h); });
}
void RemoveFlowHandler(qv::Ref<GraphEventHandler>& list, qv::Ref<GraphEventHandler> h)
{
    qv::CasUpdate(list, [&](qv::Ref<GraphEventHandler> c) { return qv::Remove<GraphEventHandler>(c, h); });
}
// Output numbers start at 1: 0 or a negative number becomes 1, and 9 becomes 6.
int32_t ClampOutput(int32_t n)
{
    return std::clamp(n, 1, 6);
}
} // namespace

// Counts first and compares after. With a reset pending, a = 0 and b = 3, successive calls hand
// Order the pairs (1, 3), (2, 3) and (3, 3), so equality comes on the third signal.
void FloatCounterNode::In(float a, float b, float& currentValue)
{
    ClearOrder();
    if (m_ResetPending)
    {
        m_Value = a;
        m_ResetPending = false;
    }
    // A float stops growing at 16777216, where adding 1 rounds back to the same value.
    m_Value += 1.0f;
    currentValue = m_Value;
    Order(m_Value, b);
}

// Only marks the reset. currentValue shows this call's a at once, but the count restarts from the
// a given to the next In, which may differ.
void FloatCounterNode::Reset(float a, float, float& currentValue)
{
    m_ResetPending = true;
    ClearOrder();
    currentValue = a;
}

void IntCounterNode::In(int32_t a, int32_t b, int32_t& currentValue)
{
    ClearOrder();
    if (m_ResetPending)
    {
        m_Value = a;
        m_ResetPending = false;
    }
    // A plain addition past 2147483647 would be undefined behaviour for a signed integer, hence
    // the helper.
    m_Value = NodeMath::WrapAdd(m_Value, 1);
    currentValue = m_Value;
    Order(m_Value, b);
}

void IntCounterNode::Reset(int32_t a, int32_t, int32_t& currentValue)
{
    m_ResetPending = true;
    ClearOrder();
    currentValue = a;
}

// Compares before it counts, the opposite of the upward counters. With a reset pending, a = 3 and
// b = 1, Order sees 3, 2 and 1 while currentValue reports 2, 1 and 0, so the equal signal is the
// one that reports 0.
void IntCounterDownNode::In(int32_t a, int32_t b, bool stopAtZero, int32_t& currentValue)
{
    ClearOrder();
    if (m_ResetPending)
    {
        m_Value = a;
        m_ResetPending = false;
    }
    Order(m_Value, b);
    // With stopAtZero a value already at or below zero stays put: 0 remains 0, and a start of -2
    // remains -2.
    if (m_Value > 0 || !stopAtZero)
        m_Value = NodeMath::WrapSub(m_Value, 1);
    currentValue = m_Value;
}

void IntCounterDownNode::Reset(int32_t a, int32_t, bool, int32_t& currentValue)
{
    m_ResetPending = true;
    ClearOrder();
    currentValue = a;
}

void GateNode::add_Out(qv::Ref<GraphEventHandler> h)
{
    AddFlowHandler(Out, h);
}
void GateNode::remove_Out(qv::Ref<GraphEventHandler> h)
{
    RemoveFlowHandler(Out, h);
}

void GateNode::In(bool startOpen, int32_t autoCloseCount, bool& isOpen)
{
    // startOpen counts only while no In, Close or Toggle has happened yet; afterwards it is
    // ignored.
    if (startOpen && m_FirstSignal)
    {
        m_Open = true;
        isOpen = true;
    }
    m_FirstSignal = false;
    // A count below 1 switches counting off. A positive count is taken only when counting was off,
    // so repeating the same socket value on each signal does not refill it. With a count of 2, two
    // signals pass and the third is blocked.
    if (autoCloseCount < 1)
    {
        m_AutoClose = false;
        m_Remaining = 0;
    }
    else if (!m_AutoClose)
    {
        m_AutoClose = true;
        m_Remaining = autoCloseCount;
    }
    if (m_Open)
    {
        // Without counting, each signal passes. With counting on and nothing left, as after Open
        // with a negative count on a used-up gate, the signal closes the gate and is not passed
        // on.
        if (!m_AutoClose)
            RaiseEvent(Out, this);
        else if (m_Remaining == 0)
            m_Open = false;
        else
        {
            // Spent before the event and checked again after it, so a handler that calls Open with
            // a new count finds the gate still open afterwards.
            --m_Remaining;
            RaiseEvent(Out, this);
            if (m_Remaining == 0)
                m_Open = false;
        }
    }
    // Reports the state after the signal, so the last permitted signal is passed on and still
    // gives false.
    isOpen = m_Open;
}

void GateNode::Open(bool, int32_t autoCloseCount, bool& isOpen)
{
    m_Open = true;
    isOpen = true;
    // A positive count restarts counting, 0 turns it off, and a negative one leaves the current
    // counting as it is.
    if (autoCloseCount >= 0)
    {
        m_AutoClose = autoCloseCount > 0;
        m_Remaining = autoCloseCount;
    }
}

void GateNode::Close(bool, int32_t, bool& isOpen)
{
    m_Open = false;
    // Without this, a first In with startOpen set would reopen a gate that was just closed.
    m_FirstSignal = false;
    isOpen = false;
}

void GateNode::Toggle(bool, int32_t autoCloseCount, bool& isOpen)
{
    m_Open = !m_Open;
    // If this is the gate's first signal, the result is closed whatever the flip above produced.
    if (m_FirstSignal)
    {
        m_FirstSignal = false;
        m_Open = false;
    }
    isOpen = m_Open;
    if (!m_Open)
        return;
    // Reached only when the toggle opened the gate; the count follows the same rules as in Open.
    if (autoCloseCount > 0)
    {
        m_AutoClose = true;
        m_Remaining = autoCloseCount;
    }
    else if (autoCloseCount == 0)
    {
        m_AutoClose = false;
        m_Remaining = 0;
    }
}

void TimedGateNode::add_GateOpen(qv::Ref<GraphEventHandler> h)
{
    AddFlowHandler(GateOpen, h);
}
void TimedGateNode::remove_GateOpen(qv::Ref<GraphEventHandler> h)
{
    RemoveFlowHandler(GateOpen, h);
}

void TimedGateNode::In(float closedDuration, bool startOpen)
{
    // startOpen matters on the first call alone. A gate that starts closed begins its wait here,
    // and this same signal is then blocked below.
    if (!m_FirstSeen)
    {
        m_Open = startOpen;
        m_FirstSeen = true;
        if (!startOpen)
            m_Remaining = closedDuration;
    }
    m_GateClosed = false;
    if (!m_Open)
    {
        m_GateClosed = true;
        return;
    }
    // The gate is shut and its timer set before handlers run, so a handler that calls In again is
    // blocked instead of raising the event in a loop.
    m_Open = false;
    m_Remaining = closedDuration;
    RaiseEvent(GateOpen, this);
}

void TimedGateNode::Update()
{
    // Written as a negated test so that NaN also stops here. Signals blocked in the meantime do
    // not restart the wait.
    if (!(m_Remaining > 0.0f))
        return;
    m_Remaining -= TarvoEngine::Time::get_deltaTime();
    // Opening raises nothing; it only lets the next In through.
    if (m_Remaining <= 0.0f)
        m_Open = true;
}

#define GAME_MANUAL_SWITCH_EVENT_(N)                                                                                   \
    void ManualSwitchNode::add_Output##N(qv::Ref<GraphEventHandler> h)                                                 \
    {                                                                                                                  \
        AddFlowHandler(Output##N, h);                                                                                  \
    }                                                                                                                  \
    void ManualSwitchNode::remove_Output##N(qv::Ref<GraphEventHandler> h)                                              \
    {                                                                                                                  \
        RemoveFlowHandler(Output##N, h);                                                                               \
    }
GAME_MANUAL_SWITCH_EVENT_(1)
GAME_MANUAL_SWITCH_EVENT_(2)
GAME_MANUAL_SWITCH_EVENT_(3)
GAME_MANUAL_SWITCH_EVENT_(4)
GAME_MANUAL_SWITCH_EVENT_(5)
GAME_MANUAL_SWITCH_EVENT_(6)
#undef GAME_MANUAL_SWITCH_EVENT_

void ManualSwitchNode::In(int32_t outputToUse)
{
    // Recorded even when it is out of range and no event follows.
    m_Output = outputToUse;
    qv::Ref<GraphEventHandler>* outputs[] = {&Output1, &Output2, &Output3, &Output4, &Output5, &Output6};
    // Keeps the index within 0 to 5; 0 or 7 raises nothing.
    if (outputToUse >= 1 && outputToUse <= 6)
        RaiseEvent(*outputs[outputToUse - 1], this);
}

// Sets at most one flag and clears the rest, so any number outside 1 to 6 clears all; the callers
// use 0 for that.
void SixOutputsNode::Select(int32_t n)
{
    m_Output1 = n == 1;
    m_Output2 = n == 2;
    m_Output3 = n == 3;
    m_Output4 = n == 4;
    m_Output5 = n == 5;
    m_Output6 = n == 6;
}

void RandomSwitchNode::In(int32_t maxOutputUsed, int32_t& currentOutput)
{
    Select(0);
    const int32_t m = ClampOutput(maxOutputUsed);
    // The upper bound is exclusive, hence m + 1: with 3 outputs the draw is 1, 2 or 3.
    m_Current = TarvoEngine::Random::Range(1, m + 1);
    Select(m_Current);
    currentOutput = m_Current;
}

void SwitchNode::In(bool loop, int32_t maxOutputUsed, int32_t& currentOutput)
{
    Select(0);
    const int32_t m = ClampOutput(maxOutputUsed);
    // After a finished run without loop, no output is selected, but currentOutput still reports
    // the last one until Reset.
    if (!m_Enabled)
    {
        currentOutput = m_Current;
        return;
    }
    const int32_t n = m_Current;
    if (n < 1 || n > 6)
    {
        currentOutput = 0;
        return;
    }
    currentOutput = n;
    Select(n);
    // With 3 outputs the order is 1, 2, 3, then 1 again if looping. If the maximum drops to 3
    // while output 5 is due, 5 is still selected once before the wrap or stop.
    if (n < m)
        m_Current = n + 1;
    else if (loop)
        m_Current = 1;
    else
        m_Enabled = false;
}

// Selects nothing itself; the reported 1 is the output the next In will use.
void SwitchNode::Reset(bool, int32_t, int32_t& currentOutput)
{
    Select(0);
    m_Current = 1;
    currentOutput = 1;
    m_Enabled = true;
}

// Checks which of the four keys occur anywhere in the array. Results are gathered locally and
// stored after the scan, so an empty array gives None and no matches.
void StringSwitchNode::In(qv::Ref<qv::Array<qv::Ref<System::String>>> target, qv::Ref<System::String> a,
                          qv::Ref<System::String> b, qv::Ref<System::String> c, qv::Ref<System::String> d)
{
    bool matched[4] = {};
    const qv::Ref<System::String> keys[4] = {a, b, c, d};
    const int32_t count = target->Length();
    for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
            if (!matched[k] && System::String::Equals(target->Data()[i], keys[k]))
                matched[k] = true;
    m_AMatched = matched[0];
    m_BMatched = matched[1];
    m_CMatched = matched[2];
    m_DMatched = matched[3];
    m_Any = matched[0] || matched[1] || matched[2] || matched[3];
    m_None = !m_Any;
    // All means that every key was found, not that every element matched. For {"red", "blue"} with
    // keys red, green, blue and red, A, C and D match, so Any is true and All is false.
    m_All = matched[0] && matched[1] && matched[2] && matched[3];
}
} // namespace Game
