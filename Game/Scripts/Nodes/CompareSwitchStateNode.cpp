/*
 * Reads a live switch object's on-state into fields that get_On and get_Off answer from later, so
 * a graph has to call In before it asks for either output.
 */
#include "Game/Scripts/Nodes/CompareSwitchStateNode.h"

#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::CompareSwitchStateNode, "", "CompareSwitchStateNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Compare Switch State");
    t.Attr(&MetaDescription::s_Type, "Test whether a switch is on");
    t.Method<&CompareSwitchStateNode::In>("In");
    t.Method<&CompareSwitchStateNode::get_On>("get_On");
    t.Method<&CompareSwitchStateNode::get_Off>("get_Off");
}

namespace Game
{
void CompareSwitchStateNode::In(qv::Ref<TarvoEngine::GameObject> Switch, qv::Ref<System::String> node)
{
    read = qv::IsLive(Switch.get());
    if (!read)
    {
        qv::Ref<System::String> text = System::String::Concat(QV_STR(u"Compare Switch State: no switch object for "),
                                                              node != nullptr ? node : QV_STR(u"the node"));
        GameDebug::Assert(false, text);
        // The assertion repeats for each null switch, while the warning is given once per node,
        // since nothing here sets warned back to false.
        if (!warned)
            GameDebug::Warn(text, nullptr);
        warned = true;
        return;
    }
    qv::Ref<PuzzleItemSwitch> item = Switch->GetComponent<PuzzleItemSwitch>();
    // With on true from an earlier switch, a live object without the component leaves get_On true
    // and get_Off false.
    if (qv::IsLive(item.get()))
        on = item->get_IsOn();
}
} // namespace Game
