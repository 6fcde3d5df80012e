#pragma once
// The least equipment model the widget layer's item slots, storage and equipment helpers use: item
// templates in databases found by id (database number in the high 16 bits, item number in the low
// 16), items made from a template with a quality and a level, an equipment object with one item a
// slot kind, and the storage interface a storage slot observes.
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
#define GAME_ITEM_TEMPLATE_FIELDS(F)                                                                                   \
    F(public, int32_t, id, )                                                                                           \
    F(public, qv::Ref<System::String>, name, )                                                                         \
    F(public, qv::Ref<System::String>, description, )                                                                  \
    F(public, int32_t, slot, )                                                                                         \
    F(public, int32_t, minItemLevel, 1)                                                                                \
    F(public, int32_t, maxItemLevel, 1)                                                                                \
    F(public, TarvoEngine::Color, color, (TarvoEngine::Color{1, 1, 1, 1}))                                             \
    F(public, qv::Ref<WidgetAtlas>, iconAtlas, )                                                                       \
    F(public, qv::Ref<System::String>, iconName, )
class ItemTemplate final : public System::Object
{
    QV_CLASS(ItemTemplate, System::Object)
    QV_FIELDS(ItemTemplate, GAME_ITEM_TEMPLATE_FIELDS)
};
#undef GAME_ITEM_TEMPLATE_FIELDS
using ItemTemplateList = System::Collections::Generic::List<qv::Ref<ItemTemplate>>;

class ItemDatabase;
using ItemDatabaseList = System::Collections::Generic::List<qv::Ref<ItemDatabase>>;
#define GAME_ITEM_DATABASE_FIELDS(F)                                                                                   \
    F(public, int32_t, databaseId, )                                                                                   \
    F(public, qv::Ref<ItemTemplateList>, items, qv::New<ItemTemplateList>())
#define GAME_ITEM_DATABASE_STATICS(F) F(private, qv::Ref<ItemDatabaseList>, databases, qv::New<ItemDatabaseList>())
// Every enabled database is listed, first enabled first.
class ItemDatabase final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ItemDatabase, TarvoEngine::GameBehaviour)
    QV_FIELDS(ItemDatabase, GAME_ITEM_DATABASE_FIELDS)
    QV_STATICS(ItemDatabase, GAME_ITEM_DATABASE_STATICS)
  public:
    static qv::Ref<ItemDatabaseList> get_List() { return S().databases; }
    static qv::Ref<ItemTemplate> FindById(int32_t id);
    void OnEnable() { S().databases->Add(this); }
    void OnDisable() { S().databases->Remove(this); }
};
#undef GAME_ITEM_DATABASE_FIELDS
#undef GAME_ITEM_DATABASE_STATICS

#define GAME_EQUIPMENT_ITEM_FIELDS(F)                                                                                  \
    F(public, int32_t, id, )                                                                                           \
    F(public, qv::Ref<ItemTemplate>, baseItem, )                                                                       \
    F(public, int32_t, quality, )                                                                                      \
    F(public, int32_t, itemLevel, 1)
class EquipmentItem final : public System::Object
{
    QV_CLASS(EquipmentItem, System::Object)
    QV_FIELDS(EquipmentItem, GAME_EQUIPMENT_ITEM_FIELDS)
  public:
    static qv::Ref<EquipmentItem> Make(int32_t itemId, qv::Ref<ItemTemplate> item)
    {
        qv::Ref<EquipmentItem> made = qv::New<EquipmentItem>();
        made->id = itemId;
        made->baseItem = item;
        return made;
    }
    qv::Ref<System::String> get_Name() const { return baseItem ? baseItem->name : nullptr; }
    TarvoEngine::Color get_Color() const { return baseItem ? baseItem->color : TarvoEngine::Color{1, 1, 1, 1}; }
    // A random quality (0 to 11) and a level between the template's minimum and maximum, both included.
    void Randomize();
};
#undef GAME_EQUIPMENT_ITEM_FIELDS
using EquipmentItemArray = qv::Array<qv::Ref<EquipmentItem>>;

#define GAME_EQUIPMENT_FIELDS(F) F(public, qv::Ref<EquipmentItemArray>, items, )
// One item a slot kind (0 and up).
class Equipment final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Equipment, TarvoEngine::GameBehaviour)
    QV_FIELDS(Equipment, GAME_EQUIPMENT_FIELDS)
  public:
    static constexpr int32_t kSlots = 8;
    // Into its template's slot; the item that was there comes back.
    qv::Ref<EquipmentItem> Equip(qv::Ref<EquipmentItem> item);
    // A slot outside 0..7 stores nothing and hands the item back.
    qv::Ref<EquipmentItem> Replace(int32_t slot, qv::Ref<EquipmentItem> item);
    qv::Ref<EquipmentItem> GetItem(int32_t slot);
};
#undef GAME_EQUIPMENT_FIELDS

// What a storage slot observes: numbered places holding items.
class ItemStorage : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ItemStorage, TarvoEngine::GameBehaviour)
  public:
    ItemStorage() = default;
    virtual qv::Ref<EquipmentItem> GetItem(int32_t slot) = 0;
    // The item that was there; a place it cannot hold hands the item back.
    virtual qv::Ref<EquipmentItem> Replace(int32_t slot, qv::Ref<EquipmentItem> item) = 0;
};
} // namespace Game
