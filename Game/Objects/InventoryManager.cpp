#include "Game/Objects/InventoryManager.h"

#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::InventoryItem, "", "InventoryItem") {}
// Least form until its owner completes it.
QV_DEFINE_TYPE(Game::InventoryItemRenderer, "", "InventoryItemRenderer") {}
QV_DEFINE_TYPE(Game::InventoryEventArgs, "", "InventoryEventArgs") {}
QV_DEFINE_NESTED_DELEGATE(Game::InventoryManager::ExamineHandler, "", "ExamineHandler", Game::InventoryManager)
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

// Least form until its owner completes it.
void InventoryManager::AddItem(qv::Ref<InventoryItem> item, qv::Ref<HUD::Callback> callback, bool suppressMessage)
{
    qv::Ref<InventoryManager> manager = S().s_Instance;
    const bool present = qv::IsLive(manager.get());
    GameDebug::Assert(present, QV_STR(u"InventoryManager: there is no inventory manager"));
    if (!present || item.IsNull())
        return;
    manager->AddItemInternal(item, callback, suppressMessage);
}

void InventoryManager::AddItemInternal(qv::Ref<InventoryItem> item, qv::Ref<HUD::Callback> callback,
                                       bool suppressMessage)
{
    if (Items->Contains(item))
        return;
    Items->Add(item);
    if (!suppressMessage)
        m_PromptCallback = callback;
}
} // namespace Game
