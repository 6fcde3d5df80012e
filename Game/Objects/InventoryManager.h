#pragma once
// The inventory, in least form so far: InventoryItem marks a collectable object; the one
// InventoryManager (set by its Awake) holds the items in the order they were taken, and the static
// RemoveItem takes one out.
#include "Game/Objects/HUD.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class InventoryItem final : public SaveableBehaviour
{
    QV_CLASS(InventoryItem, SaveableBehaviour)
  public:
    InventoryItem() = default;
};

using InventoryItemList = System::Collections::Generic::List<qv::Ref<InventoryItem>>;

#define GAME_INVENTORY_MANAGER_FIELDS(F)                                                                               \
    F(public, qv::Ref<InventoryItemList>, Items, qv::New<InventoryItemList>())                                         \
    F(private_nonserialized, qv::Ref<HUD::Callback>, m_PromptCallback, )
#define GAME_INVENTORY_MANAGER_STATICS(F) F(private, qv::Ref<InventoryManager>, s_Instance, )
class InventoryManager final : public SaveableBehaviour
{
    QV_CLASS(InventoryManager, SaveableBehaviour)
    QV_FIELDS(InventoryManager, GAME_INVENTORY_MANAGER_FIELDS)
    QV_STATICS(InventoryManager, GAME_INVENTORY_MANAGER_STATICS)
  public:
    static qv::Ref<InventoryManager> get_Instance() { return S().s_Instance; }
    void Awake();
    void OnDestroy();
    // Asserts that a manager exists; false without one, without an item or when it is not held.
    static bool RemoveItem(qv::Ref<InventoryItem> item);
    bool RemoveItemInternal(qv::Ref<InventoryItem> item);

    // Least form until its owner completes it: a held item changes nothing; a new one is appended
    // and, unless suppressed, its callback waits for the item prompt (kept until the prompt lands).
    static void AddItem(qv::Ref<InventoryItem> item, qv::Ref<HUD::Callback> callback, bool suppressMessage);
    void AddItemInternal(qv::Ref<InventoryItem> item, qv::Ref<HUD::Callback> callback, bool suppressMessage);
    qv::Ref<HUD::Callback> get_PromptCallback() const { return m_PromptCallback; }
};
#undef GAME_INVENTORY_MANAGER_FIELDS
#undef GAME_INVENTORY_MANAGER_STATICS
} // namespace Game
