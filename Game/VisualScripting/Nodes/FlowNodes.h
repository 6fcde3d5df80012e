#pragma once
// Conditions that carry state from one signal to the next: counters, the gate and the timed gate,
// and switches that route a signal to one of six outputs (by number, at random, in turn or by
// string matches). The Gate, the Timed Gate and the Manual Switch raise events; the rest answer
// output flags. Integer counts wrap around in 32 bits.
#include "Game/VisualScripting/Events/GraphEvents.h"
#include "Game/VisualScripting/Nodes/ComparisonNodes.h"

namespace Game
{
#define GAME_COUNTER_FIELDS(F) F(protected, bool, m_ResetPending, true)
// The five comparisons of the counted value with B; the first In after building or Reset starts
// from A.
class CounterNode : public OrderFlagsNode
{
    QV_CLASS(CounterNode, OrderFlagsNode)
    QV_FIELDS(CounterNode, GAME_COUNTER_FIELDS)
};
#undef GAME_COUNTER_FIELDS

#define GAME_FLOAT_COUNTER_FIELDS(F) F(private, float, m_Value, )
class FloatCounterNode final : public CounterNode
{
    QV_CLASS(FloatCounterNode, CounterNode)
    QV_FIELDS(FloatCounterNode, GAME_FLOAT_COUNTER_FIELDS)
  public:
    void In(float a, float b, float& currentValue);
    void Reset(float a, float b, float& currentValue);
};
#undef GAME_FLOAT_COUNTER_FIELDS

#define GAME_INT_COUNTER_FIELDS(F) F(private, int32_t, m_Value, )
class IntCounterNode final : public CounterNode
{
    QV_CLASS(IntCounterNode, CounterNode)
    QV_FIELDS(IntCounterNode, GAME_INT_COUNTER_FIELDS)
  public:
    void In(int32_t a, int32_t b, int32_t& currentValue);
    void Reset(int32_t a, int32_t b, int32_t& currentValue);
};

// The flags describe the value before the step, Current Value the value after it; with Stop At
// Zero a value of 0 or below stays.
class IntCounterDownNode final : public CounterNode
{
    QV_CLASS(IntCounterDownNode, CounterNode)
    QV_FIELDS(IntCounterDownNode, GAME_INT_COUNTER_FIELDS)
  public:
    void In(int32_t a, int32_t b, bool stopAtZero, int32_t& currentValue);
    void Reset(int32_t a, int32_t b, bool stopAtZero, int32_t& currentValue);
};
#undef GAME_INT_COUNTER_FIELDS

#define GAME_GATE_FIELDS(F)                                                                                            \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, Out, )                                                        \
    F(private, bool, m_Open, )                                                                                         \
    F(private, int32_t, m_Remaining, )                                                                                 \
    F(private, bool, m_AutoClose, )                                                                                    \
    F(private, bool, m_FirstSignal, true)
// Lets In through (raising Out) while open; with an auto-close count it closes after that many.
// Start Open is read only by the first In; Open, Close and Toggle never raise Out. A handler that
// throws ends the input and reaches the graph's caller.
class GateNode final : public LogicNode
{
    QV_CLASS(GateNode, LogicNode)
    QV_FIELDS(GateNode, GAME_GATE_FIELDS)
  public:
    void add_Out(qv::Ref<GraphEventHandler> h);
    void remove_Out(qv::Ref<GraphEventHandler> h);
    void In(bool startOpen, int32_t autoCloseCount, bool& isOpen);
    void Open(bool startOpen, int32_t autoCloseCount, bool& isOpen);
    void Close(bool startOpen, int32_t autoCloseCount, bool& isOpen);
    void Toggle(bool startOpen, int32_t autoCloseCount, bool& isOpen);
};
#undef GAME_GATE_FIELDS

#define GAME_TIMED_GATE_FIELDS(F)                                                                                      \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, GateOpen, )                                                   \
    F(private, bool, m_Open, true)                                                                                     \
    F(private, bool, m_GateClosed, )                                                                                   \
    F(private, bool, m_FirstSeen, )                                                                                    \
    F(private, float, m_Remaining, )
// Passes at most one signal (raising GateOpen) per Closed Duration; the countdown runs in the
// driven Update. A Closed Duration of 0 or below never reopens a closed gate.
class TimedGateNode final : public LogicNode
{
    QV_CLASS(TimedGateNode, LogicNode)
    QV_FIELDS(TimedGateNode, GAME_TIMED_GATE_FIELDS)
  public:
    void add_GateOpen(qv::Ref<GraphEventHandler> h);
    void remove_GateOpen(qv::Ref<GraphEventHandler> h);
    void In(float closedDuration, bool startOpen);
    void Update();
    bool get_GateClosed() const { return m_GateClosed; }
};
#undef GAME_TIMED_GATE_FIELDS

#define GAME_MANUAL_SWITCH_FIELDS(F)                                                                                   \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, Output1, )                                                    \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, Output2, )                                                    \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, Output3, )                                                    \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, Output4, )                                                    \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, Output5, )                                                    \
    F(private_nonserialized, qv::Ref<GraphEventHandler>, Output6, )                                                    \
    F(private, int32_t, m_Output, 1)
// Raises the event of output 1 to 6; any other number raises nothing.
class ManualSwitchNode final : public LogicNode
{
    QV_CLASS(ManualSwitchNode, LogicNode)
    QV_FIELDS(ManualSwitchNode, GAME_MANUAL_SWITCH_FIELDS)
  public:
#define GAME_MANUAL_SWITCH_EVENT_(N)                                                                                   \
    void add_Output##N(qv::Ref<GraphEventHandler> h);                                                                  \
    void remove_Output##N(qv::Ref<GraphEventHandler> h);
    GAME_MANUAL_SWITCH_EVENT_(1)
    GAME_MANUAL_SWITCH_EVENT_(2)
    GAME_MANUAL_SWITCH_EVENT_(3)
    GAME_MANUAL_SWITCH_EVENT_(4)
    GAME_MANUAL_SWITCH_EVENT_(5)
    GAME_MANUAL_SWITCH_EVENT_(6)
#undef GAME_MANUAL_SWITCH_EVENT_
    void In(int32_t outputToUse);
};
#undef GAME_MANUAL_SWITCH_FIELDS

#define GAME_SIX_OUTPUTS_FIELDS(F)                                                                                     \
    F(protected, bool, m_Output1, )                                                                                    \
    F(protected, bool, m_Output2, )                                                                                    \
    F(protected, bool, m_Output3, )                                                                                    \
    F(protected, bool, m_Output4, )                                                                                    \
    F(protected, bool, m_Output5, )                                                                                    \
    F(protected, bool, m_Output6, )
// Six output flags, at most one set.
class SixOutputsNode : public LogicNode
{
    QV_CLASS(SixOutputsNode, LogicNode)
    QV_FIELDS(SixOutputsNode, GAME_SIX_OUTPUTS_FIELDS)
  public:
    bool get_Output1() const { return m_Output1; }
    bool get_Output2() const { return m_Output2; }
    bool get_Output3() const { return m_Output3; }
    bool get_Output4() const { return m_Output4; }
    bool get_Output5() const { return m_Output5; }
    bool get_Output6() const { return m_Output6; }

  protected:
    // Clears the six flags, then sets output n (1 to 6; any other n sets none).
    void Select(int32_t n);
};
#undef GAME_SIX_OUTPUTS_FIELDS

#define GAME_RANDOM_SWITCH_FIELDS(F) F(private, int32_t, m_Current, 1)
// A uniform draw from 1 to Max Output Used clamped to 1..6 (the engine's generator).
class RandomSwitchNode final : public SixOutputsNode
{
    QV_CLASS(RandomSwitchNode, SixOutputsNode)
    QV_FIELDS(RandomSwitchNode, GAME_RANDOM_SWITCH_FIELDS)
  public:
    void In(int32_t maxOutputUsed, int32_t& currentOutput);
};
#undef GAME_RANDOM_SWITCH_FIELDS

#define GAME_SWITCH_FIELDS(F)                                                                                          \
    F(private, int32_t, m_Current, 1)                                                                                  \
    F(private, bool, m_Enabled, true)
// Outputs 1, 2, ... in turn up to Max Output Used; then back to 1 with Loop, else disabled (each
// later In only repeats the last number) until Reset.
class SwitchNode final : public SixOutputsNode
{
    QV_CLASS(SwitchNode, SixOutputsNode)
    QV_FIELDS(SwitchNode, GAME_SWITCH_FIELDS)
  public:
    void In(bool loop, int32_t maxOutputUsed, int32_t& currentOutput);
    void Reset(bool loop, int32_t maxOutputUsed, int32_t& currentOutput);
};
#undef GAME_SWITCH_FIELDS

#define GAME_STRING_SWITCH_FIELDS(F)                                                                                   \
    F(private, bool, m_None, )                                                                                         \
    F(private, bool, m_Any, )                                                                                          \
    F(private, bool, m_All, )                                                                                          \
    F(private, bool, m_AMatched, )                                                                                     \
    F(private, bool, m_BMatched, )                                                                                     \
    F(private, bool, m_CMatched, )                                                                                     \
    F(private, bool, m_DMatched, )
// Which of A to D equal (ordinally) some element of Target; a null matches a null element.
class StringSwitchNode final : public LogicNode
{
    QV_CLASS(StringSwitchNode, LogicNode)
    QV_FIELDS(StringSwitchNode, GAME_STRING_SWITCH_FIELDS)
  public:
    void In(qv::Ref<qv::Array<qv::Ref<System::String>>> target, qv::Ref<System::String> a, qv::Ref<System::String> b,
            qv::Ref<System::String> c, qv::Ref<System::String> d);
    bool get_None() const { return m_None; }
    bool get_Any() const { return m_Any; }
    bool get_All() const { return m_All; }
    bool get_AMatched() const { return m_AMatched; }
    bool get_BMatched() const { return m_BMatched; }
    bool get_CMatched() const { return m_CMatched; }
    bool get_DMatched() const { return m_DMatched; }
};
#undef GAME_STRING_SWITCH_FIELDS
} // namespace Game

// Every class of this family, for the assembly's registration.
#define GAME_FLOW_NODE_CLASSES(X)                                                                                      \
    X(CounterNode)                                                                                                     \
    X(FloatCounterNode)                                                                                                \
    X(IntCounterNode)                                                                                                  \
    X(IntCounterDownNode)                                                                                              \
    X(GateNode)                                                                                                        \
    X(TimedGateNode)                                                                                                   \
    X(ManualSwitchNode)                                                                                                \
    X(SixOutputsNode)                                                                                                  \
    X(RandomSwitchNode)                                                                                                \
    X(SwitchNode)                                                                                                      \
    X(StringSwitchNode)
