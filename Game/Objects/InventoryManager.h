#pragma once
// The inventory, in least form so far: InventoryItem marks a collectable object; the one
// InventoryManager (set by its Awake) holds the items in the order they were taken, and the static
// RemoveItem takes one out.
#include "Game/Objects/HUD.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class InventoryItemRenderer;
// Least form until its owner completes it: the item's icon renderer.
#define GAME_INVENTORY_ITEM_FIELDS(F) F(public, qv::Ref<InventoryItemRenderer>, Renderer, )
class InventoryItem final : public SaveableBehaviour
{
    QV_CLASS(InventoryItem, SaveableBehaviour)
    QV_FIELDS(InventoryItem, GAME_INVENTORY_ITEM_FIELDS)
};
#undef GAME_INVENTORY_ITEM_FIELDS

using InventoryItemList = System::Collections::Generic::List<qv::Ref<InventoryItem>>;

class InventoryEventArgs;                                                                                              \
#define GAME_INVENTORY_MANAGER_FIELDS(F)                                                                               \
    F(public, qv::Ref<InventoryItemList>, Items, qv::New<InventoryItemList>())                                         \
    /* Least form until its owner completes it. */                                                                     \
    F(private_nonserialized, qv::Ref<ExamineHandler>, ItemExamined, )                                                  \
    F(private_nonserialized, qv::Ref<ExamineHandler>, ExitExamined, )                                                  \
    F(private_nonserialized, qv::Ref<HUD::Callback>, m_PromptCallback, )
#define GAME_INVENTORY_MANAGER_STATICS(F) F(private, qv::Ref<InventoryManager>, s_Instance, )
class InventoryManager final : public SaveableBehaviour
{
    QV_CLASS(InventoryManager, SaveableBehaviour)
  public:
    // Least form until its owner completes it.
    struct ExamineHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<InventoryEventArgs>)>
    {
        QV_DELEGATE(ExamineHandler, void(qv::Ref<System::Object>, qv::Ref<InventoryEventArgs>))
    };
    QV_FIELDS(InventoryManager, GAME_INVENTORY_MANAGER_FIELDS)
    QV_STATICS(InventoryManager, GAME_INVENTORY_MANAGER_STATICS)
  public:
    static qv::Ref<InventoryManager> get_Instance() { return S().s_Instance; }
    void Awake();
    void OnDestroy();
    // Asserts that a manager exists; false without one, without an item or when it is not held.
    static bool RemoveItem(qv::Ref<InventoryItem> item);
    bool RemoveItemInternal(qv::Ref<InventoryItem> item);

    // Least form until its owner completes it: the examine listeners.
    void add_ItemExamined(qv::Ref<ExamineHandler> h)
    {
        qv::CasUpdate(ItemExamined, [&](qv::Ref<ExamineHandler> c) { return qv::Combine<ExamineHandler>(c, h); });
    }
    void remove_ItemExamined(qv::Ref<ExamineHandler> h)
    {
        qv::CasUpdate(ItemExamined, [&](qv::Ref<ExamineHandler> c) { return qv::Remove<ExamineHandler>(c, h); });
    }
    void add_ExitExamined(qv::Ref<ExamineHandler> h)
    {
        qv::CasUpdate(ExitExamined, [&](qv::Ref<ExamineHandler> c) { return qv::Combine<ExamineHandler>(c, h); });
    }
    void remove_ExitExamined(qv::Ref<ExamineHandler> h)
    {
        qv::CasUpdate(ExitExamined, [&](qv::Ref<ExamineHandler> c) { return qv::Remove<ExamineHandler>(c, h); });
    }

    // Least form until its owner completes it: a held item changes nothing; a new one is appended
    // and, unless suppressed, its callback waits for the item prompt (kept until the prompt lands).
    static void AddItem(qv::Ref<InventoryItem> item, qv::Ref<HUD::Callback> callback, bool suppressMessage);
    void AddItemInternal(qv::Ref<InventoryItem> item, qv::Ref<HUD::Callback> callback, bool suppressMessage);
    qv::Ref<HUD::Callback> get_PromptCallback() const { return m_PromptCallback; }
};
#undef GAME_INVENTORY_MANAGER_FIELDS
#undef GAME_INVENTORY_MANAGER_STATICS

// Least form until its owner completes it: the item's icon and examine-view renderer.
class InventoryItemRenderer final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(InventoryItemRenderer, TarvoEngine::GameBehaviour)
  public:
    InventoryItemRenderer() = default;
};

// Least form until its owner completes it: the examine events' arguments.
#define GAME_INVENTORY_EVENT_ARGS_FIELDS(F) F(public, qv::Ref<TarvoEngine::GameObject>, Item, )
class InventoryEventArgs final : public System::EventArgs
{
    QV_CLASS(InventoryEventArgs, System::EventArgs)
    QV_FIELDS(InventoryEventArgs, GAME_INVENTORY_EVENT_ARGS_FIELDS)
};
#undef GAME_INVENTORY_EVENT_ARGS_FIELDS
} // namespace Game
