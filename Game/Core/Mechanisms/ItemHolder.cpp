/*
 * Moves an inventory item between the player's inventory and a holder, with heldItem as the state
 * the other methods branch on. DropItem fills an empty holder and TakeBack empties it; each
 * updates the driven element, model and inventory before raising its event last, so handlers see
 * the finished change. Touches are routed by the same field: empty goes to the receiver's
 * handling, occupied to TakeBack. Saving keeps the item's object name, and loading looks the
 * object up again. ItemHolderEvent subscribes to both events and raises them again as node events.
 */
#include "Game/Core/Mechanisms/ItemHolder.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ItemHolderState, "", Game::Names::kItemHolderStateRecord) {}
QV_DEFINE_NESTED_DELEGATE(Game::ItemHolderCallback, "", "Callback", Game::ItemHolder)
QV_DEFINE_TYPE(Game::ItemHolder, "", Game::Names::kItemHolderClass)
{
    t.Method<&ItemHolder::Start>("Start");
    t.Method<&ItemHolder::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&ItemHolder::TakeBack>("TakeBack");
    t.Method<&ItemHolder::add_ItemPlaced>("add_ItemPlaced");
    t.Method<&ItemHolder::remove_ItemPlaced>("remove_ItemPlaced");
    t.Method<&ItemHolder::add_ItemRemoved>("add_ItemRemoved");
    t.Method<&ItemHolder::remove_ItemRemoved>("remove_ItemRemoved");
}
QV_DEFINE_NESTED_DELEGATE(Game::ItemHolderEvent::Handler, "", "Handler", Game::ItemHolderEvent)
QV_DEFINE_TYPE(Game::ItemHolderEvent, "", Game::Names::kItemHolderEventClass)
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Item Holder");
    t.FieldAttr("OnItemPlaced", &MetaFriendlyName::s_Type, "Item Placed");
    t.FieldAttr("OnItemRemoved", &MetaFriendlyName::s_Type, "Item Removed");
    t.Method<&ItemHolderEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ItemHolderEvent::HandleItemPlaced>("HandleItemPlaced", qv::kMethodAttrPrivate);
    t.Method<&ItemHolderEvent::HandleItemRemoved>("HandleItemRemoved", qv::kMethodAttrPrivate);
    t.Method<&ItemHolderEvent::add_OnItemPlaced>("add_OnItemPlaced");
    t.Method<&ItemHolderEvent::remove_OnItemPlaced>("remove_OnItemPlaced");
    t.Method<&ItemHolderEvent::add_OnItemRemoved>("add_OnItemRemoved");
    t.Method<&ItemHolderEvent::remove_OnItemRemoved>("remove_OnItemRemoved");
}

namespace Game
{
namespace
{
// Takes one snapshot of the handler list and both tests and invokes that copy, so a handler
// removed in between cannot leave a null to call. A null list means nobody has subscribed.
void InvokeHolderCallback(qv::Ref<ItemHolderCallback>& list)
{
    qv::Ref<ItemHolderCallback> handlers =
        std::atomic_ref<qv::Ref<ItemHolderCallback>>(list).load(std::memory_order_acquire);
    if (!handlers.IsNull())
        handlers->Invoke();
}

qv::Ref<System::String> HolderText(const char16_t* text, qv::Ref<System::String> name)
{
    return System::String::Concat(System::String::FromUtf16(std::u16string_view(text)),
                                  name.IsNull() ? System::String::Empty() : name);
}
} // namespace

void ItemHolder::Report(qv::Ref<System::String> text)
{
    GameDebug::AssertWithContext(false, text, get_gameObject());
    GameDebug::Warn(text, get_gameObject());
}

// A missing component is reported but does not stop the set-up; the later uses test for a live
// reference and skip that part.
void ItemHolder::Start()
{
    drivenElement = get_gameObject()->GetComponent<DrivenElement>();
    if (!qv::IsLive(drivenElement.get()))
        Report(HolderText(u"ItemHolder: no DrivenElement on ", get_gameObject()->get_name()));
    visibilityController = get_gameObject()->GetComponent<VisibilityController>();
    if (!qv::IsLive(visibilityController.get()))
        Report(HolderText(u"ItemHolder: no VisibilityController on ", get_gameObject()->get_name()));
    PuzzleItemReceiveInventory::Start();
}

void ItemHolder::DropItem(qv::Ref<TarvoEngine::Component> dropped, TarvoEngine::Vector2)
{
    qv::Ref<InventoryItem> item = qv::As<InventoryItem>(dropped);
    // The occupied test is for null, not for a live object: a held item that has been destroyed
    // still blocks the holder until TakeBack clears it. A missing list of accepted items refuses
    // everything.
    if (!heldItem.IsNull() || !qv::IsLive(item.get()) || acceptedItems.IsNull() || !acceptedItems->Contains(item))
        return;
    if (driveWhenHeld && qv::IsLive(drivenElement.get()))
        drivenElement->driving = true;
    if (!item->UseSound.IsNull())
        SoundPool::PlayClip(item->UseSound, nullptr, 1.0f);
    // Set before the inventory call and the event, so a handler of ItemPlaced that reads
    // get_HeldItem finds the new item and may even call TakeBack.
    heldItem = item;
    InventoryManager::RemoveItem(item);
    if (qv::IsLive(visibilityController.get()))
        visibilityController->SetVisible(true);
    InvokeHolderCallback(ItemPlaced);
}

void ItemHolder::TakeBack()
{
    if (heldItem.IsNull())
        return;
    // The element is switched off whatever driveWhenHeld says; that flag matters when an item is
    // placed.
    if (qv::IsLive(drivenElement.get()))
        drivenElement->driving = false;
    qv::Ref<InventoryItem> item = heldItem;
    // A destroyed item is not handed back to the inventory, but the rest still runs, so the holder
    // becomes empty and usable again.
    if (qv::IsLive(item.get()))
        InventoryManager::AddItem(item, nullptr, true);
    // Cleared before ItemRemoved is raised, so a handler finds the holder empty and can place
    // another item at once.
    heldItem = nullptr;
    if (qv::IsLive(visibilityController.get()))
        visibilityController->SetVisible(false);
    if (!takeBackSound.IsNull())
        SoundPool::PlayClip(takeBackSound, nullptr, 1.0f);
    InvokeHolderCallback(ItemRemoved);
}

void ItemHolder::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    // The same null test as in CanTouch, so a touch let through by the plain test ends in TakeBack
    // and not in the receiver's handling.
    if (heldItem.IsNull())
    {
        PuzzleItemReceiveInventory::OnTouchAdded(touch);
        return;
    }
    TakeBack();
}

bool ItemHolder::CanTouch(TarvoEngine::Ray ray, int32_t queryKind)
{
    // While an item is held, the receiver's own test is bypassed by calling PuzzleItem directly.
    return heldItem.IsNull() ? PuzzleItemReceiveInventory::CanTouch(ray, queryKind)
                             : PuzzleItem::CanTouch(ray, queryKind);
}

qv::Ref<SavedState> ItemHolder::CreateState()
{
    return qv::New<State>();
}

void ItemHolder::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    // The item is stored by its object's name, so that name has to stay the same between saving
    // and loading. An empty holder and a destroyed item are both stored as null.
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->heldItemName = qv::IsLive(heldItem.get()) ? heldItem->get_gameObject()->get_name() : nullptr;
}

void ItemHolder::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // Emptied before the lookup, so a null name, a missing object and an object without an
    // InventoryItem all leave the holder empty instead of keeping the item held before the load. A
    // record of another type returns earlier and leaves heldItem as it was.
    heldItem = nullptr;
    if (System::String::IsNullOrEmpty(s->heldItemName))
        return;
    qv::Ref<TarvoEngine::GameObject> found = TarvoEngine::GameObject::Find(s->heldItemName);
    if (!qv::IsLive(found.get()))
    {
        Report(HolderText(u"ItemHolder: no saved held object named ", s->heldItemName));
        return;
    }
    qv::Ref<InventoryItem> item = found->GetComponent<InventoryItem>();
    if (!qv::IsLive(item.get()))
    {
        Report(HolderText(u"ItemHolder: no InventoryItem on the saved held object ", s->heldItemName));
        return;
    }
    heldItem = item;
}

void ItemHolderEvent::Start()
{
    m_Holder = get_gameObject()->GetComponent<ItemHolder>();
    // Without a live holder there is nothing to subscribe to, so this node then raises neither
    // event by itself.
    if (!qv::IsLive(m_Holder.get()))
    {
        qv::Ref<System::String> text = HolderText(u"ItemHolderEvent: no ItemHolder on ", get_gameObject()->get_name());
        GameDebug::AssertWithContext(false, text, get_gameObject());
        GameDebug::Warn(text, get_gameObject());
        return;
    }
    m_Holder->add_ItemPlaced(qv::MakeDelegate<ItemHolder::Callback, &ItemHolderEvent::HandleItemPlaced>(this));
    m_Holder->add_ItemRemoved(qv::MakeDelegate<ItemHolder::Callback, &ItemHolderEvent::HandleItemRemoved>(this));
}
} // namespace Game
