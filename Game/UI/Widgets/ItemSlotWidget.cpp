/*
 * Moves items between slots by exchange: SwapItem returns whatever the slot does not keep, and
 * that becomes the one held item shared through the statics. Click, drag and drop all end in
 * PickUp or PutDown, which store the held item before RefreshCursor reads it. Update polls
 * GetSlotItem and repaints when the reference differs from the last one shown, so the swap methods
 * never touch the widgets themselves. The concrete slots only forward to their equipment or
 * storage.
 */
#include "Game/UI/Widgets/ItemSlotWidget.h"

#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/TooltipWidget.h"
#include "Game/UI/Widgets/WidgetCursor.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/ClassLibrary/System/Text/StringBuilder.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::ItemSlotWidget, "", "ItemSlotWidget")
{
    constexpr int32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&ItemSlotWidget::GetSlotItem>("GetSlotItem", kVirtual);
    t.Method<&ItemSlotWidget::SwapItem>("SwapItem", kVirtual);
    t.Method<&ItemSlotWidget::RefreshCursor>("RefreshCursor");
    t.Method<&ItemSlotWidget::OnTooltip>("OnTooltip", qv::kMethodAttrPrivate);
    t.Method<&ItemSlotWidget::OnClick>("OnClick", qv::kMethodAttrPrivate);
    t.Method<&ItemSlotWidget::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&ItemSlotWidget::OnDrop>("OnDrop", qv::kMethodAttrPrivate);
    t.Method<&ItemSlotWidget::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::EquipmentSlotWidget, "", "EquipmentSlotWidget")
{
    constexpr int32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&EquipmentSlotWidget::GetSlotItem>("GetSlotItem", kVirtual);
    t.Method<&EquipmentSlotWidget::SwapItem>("SwapItem", kVirtual);
}
QV_DEFINE_TYPE(Game::StorageSlot, "", "StorageSlot")
{
    constexpr int32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&StorageSlot::GetSlotItem>("GetSlotItem", kVirtual);
    t.Method<&StorageSlot::SwapItem>("SwapItem", kVirtual);
}

namespace Game
{
using System::String;
namespace L = GraphRuntimeLiterals;

void ItemSlotWidget::RefreshCursor()
{
    // A held item without a base item has no icon to offer, so the cursor is cleared although the
    // item stays held.
    qv::Ref<EquipmentItem> held = S().heldItem;
    if (held && held->baseItem)
        WidgetCursor::Set(held->baseItem->iconAtlas, held->baseItem->iconName);
    else
        WidgetCursor::Clear();
}

void ItemSlotWidget::Play(const qv::Ref<TarvoEngine::AudioClip>& clip)
{
    if (qv::IsLive(clip.get()))
        SceneUtil::PlayUiSound(clip);
}

void ItemSlotWidget::OnTooltip(bool show)
{
    // A hide request is turned into a null item, so hiding, an empty slot and an item without a
    // template share the branch that passes null text.
    qv::Ref<EquipmentItem> item = show ? GetSlotItem() : nullptr;
    if (!item || !item->baseItem)
    {
        TooltipWidget::ShowText(nullptr);
        return;
    }
    qv::Ref<ItemTemplate> t = item->baseItem;
    qv::Ref<System::Text::StringBuilder> b = qv::New<System::Text::StringBuilder>();
    b->Append(L::ItemTooltipColourOpen());
    b->Append(SceneUtil::HexColorText(item->get_Color()));
    b->Append(L::ItemTooltipColourClose());
    b->Append(item->get_Name());
    b->Append(L::ItemTooltipNameEnd());
    b->Append(L::ItemTooltipLevel());
    b->Append(String::FromUtf8(std::to_string(item->itemLevel)));
    b->Append(L::ItemTooltipSeparator());
    b->Append(String::FromUtf8(std::to_string(t->slot)));
    if (!String::IsNullOrEmpty(t->description))
    {
        b->Append(L::ItemTooltipDescription());
        b->Append(t->description);
    }
    TooltipWidget::ShowText(b->ToString());
}

void ItemSlotWidget::PickUp()
{
    // Overwrites the held item, so callers must first check that nothing is held, or that item
    // would be lost. Swapping in null empties the slot; if it was already empty, null comes back
    // and no sound plays.
    S().heldItem = SwapItem(nullptr);
    if (S().heldItem)
        Play(pickUpSound);
    RefreshCursor();
}

void ItemSlotWidget::PutDown()
{
    qv::Ref<EquipmentItem> held = S().heldItem;
    qv::Ref<EquipmentItem> back = SwapItem(held);
    // The returned reference tells the outcome. Holding A: A back means the slot refused it, B
    // back means a swap that leaves B in hand, and null means A was placed and the hand is empty.
    Play(back.get() == held.get() ? refuseSound : back ? pickUpSound : putDownSound);
    S().heldItem = back;
    RefreshCursor();
}

void ItemSlotWidget::OnClick()
{
    if (S().heldItem)
        PutDown();
    else if (GetSlotItem())
        PickUp();
}

void ItemSlotWidget::OnDrag(TarvoEngine::Vector2)
{
    // Once the first drag step has picked the item up, the held check stops later steps of the
    // same drag from swapping again.
    if (S().heldItem || !shownItem)
        return;
    // Set before the pick-up: a click at the end of this drag would reach OnClick with the item
    // held and put it straight down.
    if (qv::Ref<Pointer> pointer = WidgetEventCamera::S().activePointer; pointer)
        pointer->clickMode = ClickMode::IfNotMoved;
    PickUp();
}

void ItemSlotWidget::OnDrop(qv::Ref<TarvoEngine::GameObject>)
{
    PutDown();
}

void ItemSlotWidget::Update()
{
    qv::Ref<EquipmentItem> item = GetSlotItem();
    // Compares references, so an item altered in place is not repainted. A slot that is empty from
    // the start also returns here and keeps the label, icon and colour set in the scene.
    if (item.get() == shownItem.get())
        return;
    shownItem = item;
    if (qv::IsLive(nameLabel.get()))
    {
        // Saves the label's own text before the first item name replaces it. A label reading
        // "Head" shows the item's name while filled and "Head" again once emptied.
        if (String::IsNullOrEmpty(emptyText))
            emptyText = nameLabel->GetText();
        nameLabel->SetText(item ? item->get_Name() : emptyText);
    }
    if (qv::IsLive(iconSprite.get()))
    {
        qv::Ref<ItemTemplate> t = item ? item->baseItem : nullptr;
        if (!t || !qv::IsLive(t->iconAtlas.get()))
            iconSprite->set_enabled(false);
        else
        {
            iconSprite->set_Atlas(t->iconAtlas);
            iconSprite->set_SpriteName(t->iconName);
            // An earlier empty state may have switched the icon off, so it has to be enabled
            // again.
            iconSprite->set_enabled(true);
            iconSprite->MakePixelPerfect();
        }
    }
    if (qv::IsLive(backgroundSprite.get()))
        backgroundSprite->SetColor(item ? item->get_Color() : TarvoEngine::Color{1, 1, 1, 1});
}

qv::Ref<EquipmentItem> EquipmentSlotWidget::GetSlotItem()
{
    return qv::IsLive(owner.get()) ? owner->GetItem(slotKind) : nullptr;
}

qv::Ref<EquipmentItem> EquipmentSlotWidget::SwapItem(qv::Ref<EquipmentItem> item)
{
    // Handing the item back unchanged is what PutDown recognises as a refusal, so without an owner
    // the item stays in hand.
    return qv::IsLive(owner.get()) ? owner->Replace(slotKind, item) : item;
}

qv::Ref<EquipmentItem> StorageSlot::GetSlotItem()
{
    return qv::IsLive(storage.get()) ? storage->GetItem(slot) : nullptr;
}

qv::Ref<EquipmentItem> StorageSlot::SwapItem(qv::Ref<EquipmentItem> item)
{
    // ItemStorageWidget also returns the item for a cell outside its capacity, so that case ends
    // as the same refusal.
    return qv::IsLive(storage.get()) ? storage->Replace(slot, item) : item;
}
} // namespace Game
