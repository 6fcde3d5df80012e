#include "Game/Objects/InventoryManager.h"

#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::InventoryItem, "", "InventoryItem") {}
QV_DEFINE_TYPE(Game::InventoryManager, "", "InventoryManager")
{
    t.Method<&InventoryManager::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&InventoryManager::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&InventoryManager::RemoveItem>("RemoveItem");
}

namespace Game
{
void InventoryManager::Awake()
{
    if (S().s_Instance == nullptr)
        S().s_Instance = this;
}

void InventoryManager::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

bool InventoryManager::RemoveItem(qv::Ref<InventoryItem> item)
{
    qv::Ref<InventoryManager> manager = S().s_Instance;
    const bool present = qv::IsLive(manager.get());
    GameDebug::Assert(present, QV_STR(u"InventoryManager: there is no inventory manager"));
    if (!present || item.IsNull())
        return false;
    return manager->RemoveItemInternal(item);
}

bool InventoryManager::RemoveItemInternal(qv::Ref<InventoryItem> item)
{
    return Items->Remove(item);
}
} // namespace Game

#include "Game/Camera/CameraController.h"

namespace Game
{
// Least form until its owner completes it.
qv::Ref<CameraController> InventoryItem::get_ExamineTarget()
{
    return get_gameObject()->GetComponentInChildren<CameraController>(true);
}
} // namespace Game
