#pragma once
// The delay: "Immediate" right after In, "After Delay" once Duration seconds (or one frame) have
// passed, optionally holding one block on the game controller's input counter meanwhile. A driven
// node: the graph calls Update while it answers true.
#include "Game/VisualScripting/Actions/DelayNode.api.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"

namespace Game
{
#define GAME_DELAY_NODE_FIELDS(F)                                                                                      \
    F(private, float, m_Remaining, )                                                                                   \
    F(private, bool, m_AfterDelay, )                                                                                   \
    F(private, bool, m_Immediate, )                                                                                    \
    F(private, bool, m_SingleFrame, )                                                                                  \
    F(private, bool, m_HoldsInputBlock, true)
class DelayNode final : public LogicNode
{
    QV_CLASS(DelayNode, LogicNode)
    QV_FIELDS(DelayNode, GAME_DELAY_NODE_FIELDS)
    QV_API_Game_DelayNode

        // Starts, or restarts, the delay. A delay holds at most one block: a restart that blocks keeps
        // the block it holds, one that does not (or that goes idle at once) gives it back now.
        void
        In(float duration, bool singleFrame, bool blockInput);
    // One frame: true while the delay runs and in the frame it fires, false once idle.
    bool Update();
    bool get_Immediate() const { return m_Immediate; }
    bool get_AfterDelay() const { return m_AfterDelay; }
    bool HoldsInputBlock() const { return m_HoldsInputBlock && Running(); }

  private:
    bool Running() const { return m_SingleFrame || m_Remaining > 0.0f; }
};
#undef GAME_DELAY_NODE_FIELDS
} // namespace Game
