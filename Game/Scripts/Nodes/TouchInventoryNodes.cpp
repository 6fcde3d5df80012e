/*
 * Connects the graphs to touch receivers and the inventory. The two action nodes keep no state:
 * one passes touches between two receivers, the other resolves each target to its InventoryItem
 * and hands that to InventoryManager. The event node works the other way round, subscribing in
 * Start to the receiver beside it and raising OnTouched from the callback. The touch node skips
 * bad input silently, while the other two assert and warn when a component is missing.
 */
#include "Game/Scripts/Nodes/TouchInventoryNodes.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::ReassignTouchNode::Handler, "", "Handler", Game::ReassignTouchNode)
QV_DEFINE_TYPE(Game::ReassignTouchNode, "", "ReassignTouchNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Reassign Touch");
    t.Attr(&MetaDescription::s_Type, "Reassign touch to another object");
}
QV_DEFINE_NESTED_DELEGATE(Game::RemoveFromInventoryNode::Handler, "", "Handler", Game::RemoveFromInventoryNode)
QV_DEFINE_TYPE(Game::RemoveFromInventoryNode, "", "RemoveFromInventoryNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Remove from inventory");
    t.Attr(&MetaDescription::s_Type, "Remove the target from the inventory");
}
QV_DEFINE_NESTED_DELEGATE(Game::ReceiveInventoryTouchedEvent::Handler, "", "Handler",
                          Game::ReceiveInventoryTouchedEvent)
QV_DEFINE_TYPE(Game::ReceiveInventoryTouchedEvent, "", "ReceiveInventoryTouchedEvent")
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Receive Inventory Touched Event");
    t.Attr(&MetaDescription::s_Type, "Fired when the attached PuzzleItemReceiveInventory is touched.");
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Nodeloom/Events/ReceiveInventoryTouchedEvent");
    t.FieldAttr("OnTouched", &MetaFriendlyName::s_Type, "On Touched");
    t.Method<&ReceiveInventoryTouchedEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ReceiveInventoryTouchedEvent::OnReceiverTouched>("OnReceiverTouched", qv::kMethodAttrPrivate);
    t.Method<&ReceiveInventoryTouchedEvent::add_OnTouched>("add_OnTouched");
    t.Method<&ReceiveInventoryTouchedEvent::remove_OnTouched>("remove_OnTouched");
}

namespace Game
{
void ReassignTouchNode::In(qv::Ref<TarvoEngine::GameObject> TouchSource, qv::Ref<TarvoEngine::GameObject> TouchTarget)
{
    // Both objects are tested before GetComponent is called on either, and both receivers before
    // the transfer, so a missing half never leads to a partial change.
    if (!qv::IsLive(TouchSource.get()) || !qv::IsLive(TouchTarget.get()))
        return;
    qv::Ref<TouchReceiver> source = TouchSource->GetComponent<TouchReceiver>();
    qv::Ref<TouchReceiver> target = TouchTarget->GetComponent<TouchReceiver>();
    if (!qv::IsLive(source.get()) || !qv::IsLive(target.get()))
        return;
    // The call is made on the receiver that gives its touches up; swapping the two would move them
    // the wrong way.
    source->TransferAllTouches(target);
}

void RemoveFromInventoryNode::In(qv::Ref<InventoryTargets> Target)
{
    // A skipped entry does not end the loop: of a null, an item, a plain object and another item,
    // both items are still removed.
    for (int32_t i = 0; i < Target->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = Target->Data()[i];
        if (!qv::IsLive(entry.get()))
            continue;
        qv::Ref<InventoryItem> item = entry->GetComponent<InventoryItem>();
        const bool present = qv::IsLive(item.get());
        // Assert takes the message whether or not the check holds, so the text is built for each
        // live entry, not just the failing ones.
        qv::Ref<System::String> text = System::String::Concat(QV_STR(u"Remove from inventory: "), entry->get_name(),
                                                              QV_STR(u" has no InventoryItem"));
        GameDebug::Assert(present, text);
        if (!present)
        {
            GameDebug::Warn(text, entry);
            // The assertion does not replace this exit, which keeps a missing item from reaching
            // RemoveItem.
            continue;
        }
        InventoryManager::RemoveItem(item);
    }
}

void ReceiveInventoryTouchedEvent::Start()
{
    qv::Ref<PuzzleItemReceiveInventory> receiver = get_gameObject()->GetComponent<PuzzleItemReceiveInventory>();
    const bool present = qv::IsLive(receiver.get());
    qv::Ref<System::String> text = System::String::Concat(
        QV_STR(u"ReceiveInventoryTouchedEvent: no PuzzleItemReceiveInventory on "), get_gameObject()->get_name());
    GameDebug::Assert(present, text);
    if (!present)
    {
        GameDebug::Warn(text, get_gameObject());
        return;
    }
    // The delegate has PuzzleItem's handler type, not this node's own Handler, so
    // OnReceiverTouched has to keep the sender and arguments signature even though it uses
    // neither.
    receiver->add_Touched(
        qv::MakeDelegate<PuzzleItem::Handler, &ReceiveInventoryTouchedEvent::OnReceiverTouched>(this));
}

void ReceiveInventoryTouchedEvent::OnReceiverTouched(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    RaiseEvent(OnTouched, this);
}
} // namespace Game
