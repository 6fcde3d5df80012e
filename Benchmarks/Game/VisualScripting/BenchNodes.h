#pragma once
// Nodes of the benchmark graph: a step that adds through its out parameter, and a node whose input
// raises an event.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Game/VisualScripting/Runtime/NodeMath.h"

namespace GameBench
{
class StepNode final : public Game::LogicNode
{
    QV_CLASS(StepNode, Game::LogicNode)
  public:
    StepNode() = default;
    // In its own file, as the library's nodes are: both sides of the comparison make the same call.
    void In(int32_t a, int32_t b, int32_t& sum);
    bool get_Out() const { return true; }
};

#define GAME_BENCH_PULSE_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, Pulsed, )
class PulseNode final : public Game::LogicNode
{
    QV_CLASS(PulseNode, Game::LogicNode)
  public:
    struct Handler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
    {
        QV_DELEGATE(Handler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
    };
    QV_FIELDS(PulseNode, GAME_BENCH_PULSE_FIELDS)
  public:
    void add_Pulsed(qv::Ref<Handler> h)
    {
        qv::CasUpdate(Pulsed, [&](qv::Ref<Handler> c) { return qv::Combine<Handler>(c, h); });
    }
    void remove_Pulsed(qv::Ref<Handler> h)
    {
        qv::CasUpdate(Pulsed, [&](qv::Ref<Handler> c) { return qv::Remove<Handler>(c, h); });
    }
    void Fire() { Game::RaiseEvent(Pulsed, this); }
};
#undef GAME_BENCH_PULSE_FIELDS
} // namespace GameBench
