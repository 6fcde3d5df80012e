/*
 * Registers the item types for reflection and implements template lookup, random rolls and slot
 * exchange. Enabled databases sit in one static list, which FindById walks to turn a packed id
 * into a template. An EquipmentItem refers to such a template; Equip reads the slot from it and
 * leaves the store itself to Replace, which also brings the item array up to size.
 */
#include "Game/UI/Widgets/Items/Items.h"

#include "Game/UI/SceneUtil.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

// Both are stored inside scene data (a database's templates, an equipment's items).
QV_DEFINE_TYPE_FULL(Game::ItemTemplate, "", "ItemTemplate", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::ItemDatabase, "", "ItemDatabase")
{
    t.Method<&ItemDatabase::get_List>("get_List");
    t.Method<&ItemDatabase::FindById>("FindById");
    t.Method<&ItemDatabase::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&ItemDatabase::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE_FULL(Game::EquipmentItem, "", "EquipmentItem", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
    t.Method<&EquipmentItem::get_Name>("get_Name");
    t.Method<&EquipmentItem::get_Color>("get_Color");
}
QV_DEFINE_TYPE(Game::Equipment, "", "Equipment")
{
    t.Method<&Equipment::Equip>("Equip");
    t.Method<&Equipment::Replace>("Replace");
    t.Method<&Equipment::GetItem>("GetItem");
}
QV_DEFINE_TYPE(Game::ItemStorage, "", "ItemStorage")
{
    t.Method<&ItemStorage::GetItem>("GetItem", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&ItemStorage::Replace>("Replace", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
}

namespace Game
{
qv::Ref<ItemTemplate> ItemDatabase::FindById(int32_t id)
{
    // The id 0x00020005 asks for item 5 of database 2.
    const int32_t database = id >> 16, item = id & 0xFFFF;
    qv::Ref<ItemDatabaseList> list = S().databases;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        qv::Ref<ItemDatabase> db = list->get_Item(i);
        // A match on the number does not end the search: if two databases share it, the later one
        // is tried when the earlier lacks the item.
        if (!qv::IsLive(db.get()) || db->databaseId != database || db->items.IsNull())
            continue;
        for (int32_t k = 0; k < db->items->get_Count(); ++k)
            if (qv::Ref<ItemTemplate> t = db->items->get_Item(k); t && t->id == item)
                return t;
    }
    return nullptr;
}

void EquipmentItem::Randomize()
{
    // The upper bound is exclusive. Quality is rolled even without a template; the level then
    // stays as it was.
    quality = TarvoEngine::Random::Range(0, 12);
    if (!baseItem)
        return;
    // Equal or reversed bounds skip the roll: a minimum of 10 with a maximum of 5 gives 10.
    itemLevel = baseItem->maxItemLevel > baseItem->minItemLevel
                    ? SceneUtil::RandomInclusive(baseItem->minItemLevel, baseItem->maxItemLevel)
                    : baseItem->minItemLevel;
}

qv::Ref<EquipmentItem> Equipment::Equip(qv::Ref<EquipmentItem> item)
{
    if (!item || !item->baseItem)
        return item;
    return Replace(item->baseItem->slot, item);
}

qv::Ref<EquipmentItem> Equipment::Replace(int32_t slot, qv::Ref<EquipmentItem> item)
{
    if (slot < 0 || slot >= kSlots)
        return item;
    // Scene data stores an equipment with no items as an empty array: it grows, keeping what it held.
    if (!items || items->Length() < kSlots)
    {
        qv::Ref<EquipmentItemArray> grown = EquipmentItemArray::New(kSlots);
        // With no array the loop copies nothing and the new slots stay null.
        for (int32_t i = 0; items && i < items->Length(); ++i)
            grown->Data()[i] = items->Data()[i];
        items = grown;
    }
    qv::Ref<EquipmentItem> previous = items->Data()[slot];
    // A null item is accepted here and empties the slot.
    items->Data()[slot] = item;
    return previous;
}

qv::Ref<EquipmentItem> Equipment::GetItem(int32_t slot)
{
    // Checked against the real length, not kSlots, since the array can be null or short until the
    // first Replace.
    return items && slot >= 0 && slot < items->Length() ? items->Data()[slot] : nullptr;
}
} // namespace Game
