/*
 * Runs a countdown that the graph drives: In loads the time left and settles whether the node
 * holds an input block, and Update, called frame by frame, counts down, reports the end and gives
 * the block back. Both outputs are flags that the next Update clears, so they have to be read in
 * between.
 */
#include "Game/VisualScripting/Actions/DelayNode.h"

#include "Game/Core/GameController.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::DelayNode, "", "DelayNode")
{
    DescribeNode(t, "Delay", "Actions/Time");
    t.Attr(&MetaToolTip::s_Type, "Delays execution of a script.");
    t.Attr(&MetaDescription::s_Type,
           "Delays execution of a script. Every signal on In starts the countdown again, so a "
           "node signalled more often than its Duration never reaches After Delay.");
    t.FieldAttr("m_Immediate", &MetaFriendlyName::s_Type, "Immediate");
    t.FieldAttr("m_AfterDelay", &MetaFriendlyName::s_Type, "After Delay");
    t.Method<&Game::DelayNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}

namespace Game
{
void DelayNode::In(float duration, bool singleFrame, bool blockInput)
{
    // Whether the running delay holds a block is decided before the fields are rewritten.
    const bool held = HoldsInputBlock();
    m_AfterDelay = false;
    m_Immediate = true;
    m_SingleFrame = singleFrame;
    // For a single frame the 1.0 only marks that no Update has come yet; it is not counted in
    // seconds.
    m_Remaining = singleFrame ? 1.0f : duration;
    if (m_Remaining > 0.0f && blockInput)
    {
        if (!held)
            GameController::get_Instance()->BlockInput();
        m_HoldsInputBlock = true;
        return;
    }
    if (held)
        GameController::get_Instance()->UnblockInput();
    m_HoldsInputBlock = false;
}

bool DelayNode::Update()
{
    m_AfterDelay = false;
    m_Immediate = false;
    if (m_SingleFrame)
    {
        // The first Update turns 1 into -1 and waits, the second fires. m_SingleFrame stays true
        // between them, so a restart there still sees the held block.
        if (m_Remaining > 0.0f)
        {
            m_Remaining = -1.0f;
            return true;
        }
        m_SingleFrame = false;
    }
    else
    {
        // The negated test also treats a NaN duration as idle.
        if (!(m_Remaining > 0.0f))
            return false;
        // A duration of 0.1 with frames of 0.04 leaves 0.06, 0.02, then -0.02: the third Update
        // fires.
        m_Remaining -= TarvoEngine::Time::get_deltaTime();
        if (m_Remaining > 0.0f)
            return true;
    }
    m_AfterDelay = true;
    // The flag stays set: the node is idle now, and the next In rewrites it.
    if (m_HoldsInputBlock)
        GameController::get_Instance()->UnblockInput();
    return true;
}
} // namespace Game

#include "Game/VisualScripting/Actions/DelayNode.api.inc"
