#pragma once
// A grid container of items: `capacity` cells, shown by slot objects made from a prefab row by row
// (`rows` x `columns` at most), `cellPitch` apart inside a `margin`, with a frame scaled to the
// laid-out area. Storage slots made from the prefab are told this storage and their cell.
// Scene data is outside input: rows or columns of 0 or less, or a negative capacity, build no slots
// and warn once; so does a missing slot prefab.
#include "Game/UI/Widgets/Items/Items.h"
#include "Game/UI/Widgets/Widget.h"

namespace Game
{
using EquipmentItemList = System::Collections::Generic::List<qv::Ref<EquipmentItem>>;
#define GAME_ITEM_STORAGE_WIDGET_FIELDS(F)                                                                             \
    F(public, int32_t, capacity, 8)                                                                                    \
    F(public, int32_t, rows, 4)                                                                                        \
    F(public, int32_t, columns, 4)                                                                                     \
    F(public, qv::Ref<TarvoEngine::GameObject>, slotPrefab, )                                                          \
    F(public, qv::Ref<Widget>, frame, )                                                                                \
    F(public, int32_t, cellPitch, 128)                                                                                 \
    F(public, int32_t, margin, 10)                                                                                     \
    F(private_nonserialized, qv::Ref<EquipmentItemList>, contents, qv::New<EquipmentItemList>())
class ItemStorageWidget final : public ItemStorage
{
    QV_CLASS(ItemStorageWidget, ItemStorage)
    QV_FIELDS(ItemStorageWidget, GAME_ITEM_STORAGE_WIDGET_FIELDS)
  public:
    // Padded with empty cells up to the capacity.
    qv::Ref<EquipmentItemList> GetContents();
    qv::Ref<EquipmentItem> ItemAt(int32_t cell);
    // A cell at or past the capacity stores nothing and hands the item back.
    qv::Ref<EquipmentItem> PutItem(int32_t cell, qv::Ref<EquipmentItem> item);
    qv::Ref<EquipmentItem> GetItem(int32_t slot) override { return ItemAt(slot); }
    qv::Ref<EquipmentItem> Replace(int32_t slot, qv::Ref<EquipmentItem> item) override { return PutItem(slot, item); }
    void Start();
};
#undef GAME_ITEM_STORAGE_WIDGET_FIELDS
} // namespace Game
