#pragma once
// The inventory, in least form so far: InventoryItem marks a collectable object; the one
// InventoryManager (set by its Awake) holds the items in the order they were taken, and the static
// RemoveItem takes one out.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class CameraController;
// Least form until its owner completes it.
#define GAME_INVENTORY_ITEM_FIELDS(F) F(public, qv::Ref<TarvoEngine::AudioClip>, ExamineSound, )
class InventoryItem final : public SaveableBehaviour
{
    QV_CLASS(InventoryItem, SaveableBehaviour)
    QV_FIELDS(InventoryItem, GAME_INVENTORY_ITEM_FIELDS)
  public:
    // Least form until its owner completes it.
    // The view camera controller of the examine view (here the first one below the item).
    qv::Ref<CameraController> get_ExamineTarget();
};
#undef GAME_INVENTORY_ITEM_FIELDS

using InventoryItemList = System::Collections::Generic::List<qv::Ref<InventoryItem>>;

#define GAME_INVENTORY_MANAGER_FIELDS(F) F(public, qv::Ref<InventoryItemList>, Items, qv::New<InventoryItemList>())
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
};
#undef GAME_INVENTORY_MANAGER_FIELDS
#undef GAME_INVENTORY_MANAGER_STATICS
} // namespace Game
