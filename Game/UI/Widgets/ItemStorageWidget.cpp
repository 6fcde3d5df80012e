/*
 * Keeps items in a list indexed by cell and, at Start, lays out the slot objects that show them.
 * Reads and writes go through GetContents, which pads the list on demand, so the storage works
 * before Start and even when no slots are built.
 */
#include "Game/UI/Widgets/ItemStorageWidget.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/ItemSlotWidget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::ItemStorageWidget, "", "ItemStorageWidget")
{
    constexpr int32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&ItemStorageWidget::GetContents>("GetContents");
    t.Method<&ItemStorageWidget::ItemAt>("ItemAt");
    t.Method<&ItemStorageWidget::PutItem>("PutItem");
    t.Method<&ItemStorageWidget::GetItem>("GetItem", kVirtual);
    t.Method<&ItemStorageWidget::Replace>("Replace", kVirtual);
    t.Method<&ItemStorageWidget::Start>("Start", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;
namespace L = GraphRuntimeLiterals;

qv::Ref<EquipmentItemList> ItemStorageWidget::GetContents()
{
    // Only grows the list. If capacity drops from 8 to 4 after padding, cell 6 can still be read
    // through ItemAt, but PutItem hands the new item back.
    while (contents->get_Count() < capacity)
        contents->Add(nullptr);
    return contents;
}

qv::Ref<EquipmentItem> ItemStorageWidget::ItemAt(int32_t cell)
{
    qv::Ref<EquipmentItemList> list = GetContents();
    return cell >= 0 && cell < list->get_Count() ? list->get_Item(cell) : nullptr;
}

qv::Ref<EquipmentItem> ItemStorageWidget::PutItem(int32_t cell, qv::Ref<EquipmentItem> item)
{
    // Passing this check also makes the index valid below, since GetContents pads the list to at
    // least the capacity.
    if (cell < 0 || cell >= capacity)
        return item;
    qv::Ref<EquipmentItemList> list = GetContents();
    qv::Ref<EquipmentItem> previous = list->get_Item(cell);
    list->set_Item(cell, item);
    return previous;
}

void ItemStorageWidget::Start()
{
    // A capacity of 0 passes without a warning; the loops then simply make nothing.
    if (rows <= 0 || columns <= 0 || capacity < 0 || !qv::IsLive(slotPrefab.get()))
    {
        GameDebug::Warn(
            System::String::Concat(qv::IsLive(slotPrefab.get()) ? L::ItemStorageBadGrid() : L::ItemStorageNoPrefab(),
                                   SceneUtil::GetHierarchyName(get_gameObject())),
            this);
        return;
    }
    Vector3 low{0, 0, 0}, high{0, 0, 0};
    int32_t made = 0;
    // Both loops test the count: 8 cells in a 4 x 4 grid fill two rows and stop.
    for (int32_t y = 0; y < rows && made < capacity; ++y)
        for (int32_t x = 0; x < columns && made < capacity; ++x, ++made)
        {
            qv::Ref<TarvoEngine::GameObject> go = SceneUtil::AddChildFromPrefab(get_gameObject(), slotPrefab);
            // The loop still advances the count, so a failed instance leaves a gap and later slots
            // keep their cell numbers.
            if (!go)
                continue;
            // Places the cell's centre, with rows running downwards. With margin 10 and pitch 128,
            // cell 0 sits at (74, -74).
            go->get_transform()->set_localPosition(Vector3{float(margin) + (float(x) + 0.5f) * float(cellPitch),
                                                           -float(margin) - (float(y) + 0.5f) * float(cellPitch), 0});
            if (qv::Ref<StorageSlot> slot = go->GetComponent<StorageSlot>(); qv::IsLive(slot.get()))
            {
                slot->storage = this;
                slot->slot = made;
            }
            // Far corner of the cell with the margin counted on both sides. For 8 cells in 4
            // columns, the extremes are 532 and -276, giving a 532 x 276 frame.
            const Vector3 corner{2.0f * float(margin) + float(x + 1) * float(cellPitch),
                                 -2.0f * float(margin) - float(y + 1) * float(cellPitch), 0};
            low = Vector3::Min(low, corner);
            high = Vector3::Max(high, corner);
        }
    if (qv::IsLive(frame.get()))
        frame->get_transform()->set_localScale(high - low);
}
} // namespace Game
