#pragma once
// A drag-and-drop inventory of widgets. A slot shows its item's icon, name and colour, picks the
// item up on click or drag (it then follows the pointer as the cursor sprite), puts it down or
// swaps it on click or drop (a refused drop plays the refuse sound and the item stays held), and
// shows a tooltip with the item's name, level and slot. The held item is one for all slots, so an
// item picked up in one slot can be put down in any other. Concrete slots say which item they
// observe and how an item is put in: one slot of an equipment object, or one place of a storage.
#include "Game/UI/Widgets/Items/Items.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Managed/TarvoEngine/Audio.h"

namespace Game
{
#define GAME_ITEM_SLOT_WIDGET_FIELDS(F)                                                                                \
    F(public, qv::Ref<SpriteWidget>, iconSprite, )                                                                     \
    F(public, qv::Ref<Widget>, backgroundSprite, )                                                                     \
    F(public, qv::Ref<LabelWidget>, nameLabel, )                                                                       \
    F(public, qv::Ref<TarvoEngine::AudioClip>, pickUpSound, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, putDownSound, )                                                         \
    F(public, qv::Ref<TarvoEngine::AudioClip>, refuseSound, )                                                          \
    F(private_nonserialized, qv::Ref<EquipmentItem>, shownItem, )                                                      \
    F(private_nonserialized, qv::Ref<System::String>, emptyText, System::String::Empty())
#define GAME_ITEM_SLOT_WIDGET_STATICS(F) F(public, qv::Ref<EquipmentItem>, heldItem, )
class ItemSlotWidget : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ItemSlotWidget, TarvoEngine::GameBehaviour)
    QV_FIELDS(ItemSlotWidget, GAME_ITEM_SLOT_WIDGET_FIELDS)
    QV_STATICS(ItemSlotWidget, GAME_ITEM_SLOT_WIDGET_STATICS)
  public:
    // The item this slot observes.
    virtual qv::Ref<EquipmentItem> GetSlotItem() = 0;
    // Puts the item (or none) in the slot; what was there comes back.
    virtual qv::Ref<EquipmentItem> SwapItem(qv::Ref<EquipmentItem> item) = 0;

    static qv::Ref<EquipmentItem> get_HeldItem() { return S().heldItem; }
    static void set_HeldItem(qv::Ref<EquipmentItem> item) { S().heldItem = item; }
    // The held item's icon on the cursor, or the cursor's own sprite.
    static void RefreshCursor();

    void OnTooltip(bool show);
    void OnClick();
    void OnDrag(TarvoEngine::Vector2 delta);
    void OnDrop(qv::Ref<TarvoEngine::GameObject> dropped);
    void Update();

  private:
    void PutDown();
    void PickUp();
    void Play(const qv::Ref<TarvoEngine::AudioClip>& clip);
};
#undef GAME_ITEM_SLOT_WIDGET_FIELDS
#undef GAME_ITEM_SLOT_WIDGET_STATICS

#define GAME_EQUIPMENT_SLOT_WIDGET_FIELDS(F) F(public, qv::Ref<Equipment>, owner, ) F(public, int32_t, slotKind, )
// One slot of an equipment object; without an owner it observes nothing and hands items back.
class EquipmentSlotWidget final : public ItemSlotWidget
{
    QV_CLASS(EquipmentSlotWidget, ItemSlotWidget)
    QV_FIELDS(EquipmentSlotWidget, GAME_EQUIPMENT_SLOT_WIDGET_FIELDS)
  public:
    qv::Ref<EquipmentItem> GetSlotItem() override;
    qv::Ref<EquipmentItem> SwapItem(qv::Ref<EquipmentItem> item) override;
};
#undef GAME_EQUIPMENT_SLOT_WIDGET_FIELDS

#define GAME_STORAGE_SLOT_FIELDS(F) F(public, qv::Ref<ItemStorage>, storage, ) F(public, int32_t, slot, )
// One numbered place of a storage; without a storage it observes nothing and hands items back.
class StorageSlot final : public ItemSlotWidget
{
    QV_CLASS(StorageSlot, ItemSlotWidget)
    QV_FIELDS(StorageSlot, GAME_STORAGE_SLOT_FIELDS)
  public:
    qv::Ref<EquipmentItem> GetSlotItem() override;
    qv::Ref<EquipmentItem> SwapItem(qv::Ref<EquipmentItem> item) override;
};
#undef GAME_STORAGE_SLOT_FIELDS
} // namespace Game
