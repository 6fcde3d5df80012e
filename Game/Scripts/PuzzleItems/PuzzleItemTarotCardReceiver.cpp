/*
 * Turns an inventory item dropped on the receiver into a card lying on the table. DropItem
 * searches the entries for the dropped item, reveals the paired card, lays it under the drop point
 * and finishes by raising CardPlaced for its listeners.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCardReceiver.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

// Scene data: the receiver's entries.
QV_DEFINE_TYPE_FULL(Game::PuzzleItemTarotCardReceiverEntry, "", "Entry", &Game::PuzzleItemTarotCardReceiver::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::PuzzleItemTarotCardReceiver, "", "PuzzleItemTarotCardReceiver")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Tarot Card Receiver");
    t.FieldAttr("CardPlaced", &TarvoEngine::TooltipAttribute::s_Type, "Card placed");
    t.Method<&PuzzleItemTarotCardReceiver::DropItem>("DropItem", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&PuzzleItemTarotCardReceiver::add_CardPlaced>("add_CardPlaced");
    t.Method<&PuzzleItemTarotCardReceiver::remove_CardPlaced>("remove_CardPlaced");
}

namespace Game
{
void PuzzleItemTarotCardReceiver::DropItem(qv::Ref<TarvoEngine::Component> dropped, TarvoEngine::Vector2 screenPoint)
{
    qv::Ref<InventoryItem> item = qv::As<InventoryItem>(dropped);
    // A drop that yields no live InventoryItem, or a receiver without a list, ends here with
    // nothing changed.
    if (!qv::IsLive(item.get()) || entries.IsNull())
        return;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        qv::Ref<Entry> entry = entries->get_Item(i);
        // Items are matched by identity. An entry whose card is gone is passed over, so a later
        // entry for the same item can still serve.
        if (entry.IsNull() || entry->item.get() != item.get() || !qv::IsLive(entry->card.get()))
            continue;
        qv::Ref<PuzzleItemTarotCard> card = entry->card;
        qv::Ref<VisibilityController> shown = card->get_gameObject()->GetComponent<VisibilityController>();
        // Showing, state, sound and removal hang together on the controller. Without one the item
        // stays in the inventory, yet the card is still laid and the event raised.
        if (qv::IsLive(shown.get()))
        {
            shown->SetVisible(true);
            card->SetState(2);
            if (!item->UseSound.IsNull())
                SoundPool::PlayClip(item->UseSound, nullptr, 1.0f);
            InventoryManager::RemoveItem(item);
        }
        if (TarvoEngine::Ray ray{}; MainCameraRay(screenPoint, ray))
        {
            qv::Ref<TarvoEngine::Transform> t = get_transform();
            const TarvoEngine::Plane plane = TarvoEngine::Plane::Make(t->get_forward(), t->get_position());
            float enter = 0.0f;
            if (plane.Raycast(ray, enter))
            {
                // The position must come first, so that DropIntoSlot starts from the drop point.
                // If the ray misses the plane, both are skipped.
                card->get_transform()->set_position(ray.GetPoint(enter));
                card->DropIntoSlot();
            }
        }
        RaiseEvent(CardPlaced, this);
        // One drop places at most one card, even if the item is listed twice.
        return;
    }
}
} // namespace Game
