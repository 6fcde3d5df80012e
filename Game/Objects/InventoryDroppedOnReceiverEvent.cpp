/*
 * Turns an item drop on a PuzzleItemReceiveInventory of the same object into one of two events for
 * visual scripts. Start finds the receiver and subscribes OnItemDropped to it; each drop of a live
 * inventory item then raises ItemDropped or ItemDroppedInactive, depending on whether the receiver
 * is active at that moment.
 */
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::InventoryDroppedEventArgs, "", "InventoryDroppedEventArgs")
{
    t.Method<&InventoryDroppedEventArgs::get_Item>("get_Item");
}
QV_DEFINE_NESTED_DELEGATE(Game::InventoryDroppedOnReceiverEvent::ItemDroppedHandler, "", "ItemDroppedHandler",
                          Game::InventoryDroppedOnReceiverEvent)
QV_DEFINE_NESTED_DELEGATE(Game::InventoryDroppedOnReceiverEvent::ItemDroppedInactiveHandler, "",
                          "ItemDroppedInactiveHandler", Game::InventoryDroppedOnReceiverEvent)
QV_DEFINE_TYPE(Game::InventoryDroppedOnReceiverEvent, "", "InventoryDroppedOnReceiverEvent")
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Inventory Dropped on Receiver");
    t.Attr(&MetaDescription::s_Type, "Fired when the attached PuzzleItemReceiveInventory has an object dropped on it");
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Nodeloom/Events/Inventory Dropped On Receiver");
    t.FieldAttr("ItemDropped", &MetaFriendlyName::s_Type, "Item Dropped");
    t.FieldAttr("ItemDroppedInactive", &MetaFriendlyName::s_Type, "Item Dropped Inactive");
    t.Method<&InventoryDroppedOnReceiverEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&InventoryDroppedOnReceiverEvent::OnItemDropped>("OnItemDropped", qv::kMethodAttrPrivate);
    t.Method<&InventoryDroppedOnReceiverEvent::add_ItemDropped>("add_ItemDropped");
    t.Method<&InventoryDroppedOnReceiverEvent::remove_ItemDropped>("remove_ItemDropped");
    t.Method<&InventoryDroppedOnReceiverEvent::add_ItemDroppedInactive>("add_ItemDroppedInactive");
    t.Method<&InventoryDroppedOnReceiverEvent::remove_ItemDroppedInactive>("remove_ItemDroppedInactive");
}

namespace Game
{
void InventoryDroppedOnReceiverEvent::Start()
{
    m_Receiver = get_gameObject()->GetComponent<PuzzleItemReceiveInventory>();
    if (!qv::IsLive(m_Receiver.get()))
    {
        qv::Ref<System::String> text =
            System::String::Concat(QV_STR(u"InventoryDroppedOnReceiverEvent: no PuzzleItemReceiveInventory on "),
                                   get_gameObject()->get_name());
        GameDebug::AssertAndWarnWithContext(text, get_gameObject());
        // Without a receiver nothing is subscribed, so this component raises no events from drops.
        return;
    }
    // The delegate is bound to this object, so the receiver's drops arrive at this instance's
    // OnItemDropped.
    m_Receiver->add_ItemDropped(
        qv::MakeDelegate<PuzzleItemReceiveInventory::ItemHandler, &InventoryDroppedOnReceiverEvent::OnItemDropped>(
            this));
}

void InventoryDroppedOnReceiverEvent::OnItemDropped(qv::Ref<TarvoEngine::GameObject> dropped)
{
    // Objects that are destroyed or carry no InventoryItem raise neither event.
    if (!qv::IsLive(dropped.get()) || !qv::IsLive(dropped->GetComponent<InventoryItem>().get()))
        return;
    // Passed to RaiseEvent as a callable, which leaves building the arguments to it. It captures
    // the local parameter by reference, so it must not be kept beyond this call.
    auto args = [&]
    {
        qv::Ref<InventoryDroppedEventArgs> e = qv::New<InventoryDroppedEventArgs>();
        e->Item = dropped;
        return e;
    };
    // The state is read for each drop, not stored at Start. A receiver destroyed in the meantime
    // counts as inactive, and the liveness test must come first because get_IsActive is called on
    // it.
    if (qv::IsLive(m_Receiver.get()) && m_Receiver->get_IsActive())
        RaiseEvent(ItemDropped, this, args);
    else
        RaiseEvent(ItemDroppedInactive, this, args);
}
} // namespace Game
