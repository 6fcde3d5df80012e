#pragma once
// The inventory. InventoryItem marks a collectable object: its icon renderer, its state text (saved),
// its display name and sounds. The one InventoryManager (set by its Awake) holds the items in the
// order they were taken, selects one to examine, resolves an icon dragged from the HUD's strip onto
// a receiver of the current face, and saves the held items by object name. Outside the held list an
// item is known by its object's name. Graphs, nodes and pickups go through the static AddItem and
// RemoveItem.
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class Goggles;
class GameController;

#define GAME_SAVED_ITEM_STATE_FIELDS(F) F(public, qv::Ref<System::String>, State, )
// Written as "InventoryItem.SavedItemState".
class SavedItemState final : public SavedState
{
    QV_CLASS(SavedItemState, SavedState)
    QV_FIELDS(SavedItemState, GAME_SAVED_ITEM_STATE_FIELDS)
};
#undef GAME_SAVED_ITEM_STATE_FIELDS

#define GAME_INVENTORY_ITEM_FIELDS(F)                                                                                  \
    F(public, qv::Ref<InventoryItemRenderer>, Renderer, )                                                              \
    F(public, qv::Ref<System::String>, State, System::String::Empty())                                                 \
    F(public, qv::Ref<System::String>, DisplayNameKey, System::String::Empty())                                        \
    F(public, bool, ShowNameWhenSelected, true)                                                                        \
    F(public, qv::Ref<TarvoEngine::AudioClip>, UseSound, )                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, ExamineSound, )
class InventoryItem final : public SaveableBehaviour
{
    QV_CLASS(InventoryItem, SaveableBehaviour)
    QV_FIELDS(InventoryItem, GAME_INVENTORY_ITEM_FIELDS)
  public:
    using SavedItemState = Game::SavedItemState;
    // Asserts (with the object as context, and warns) that the renderer is set.
    void Start();
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A record without a state text leaves State empty.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_INVENTORY_ITEM_FIELDS

using InventoryItemList = System::Collections::Generic::List<qv::Ref<InventoryItem>>;
using InventoryItemRendererList = System::Collections::Generic::List<qv::Ref<InventoryItemRenderer>>;
using InventoryNameList = System::Collections::Generic::List<qv::Ref<System::String>>;

#define GAME_INVENTORY_EVENT_ARGS_FIELDS(F) F(public, qv::Ref<TarvoEngine::GameObject>, Item, )
class InventoryEventArgs final : public System::EventArgs
{
    QV_CLASS(InventoryEventArgs, System::EventArgs)
    QV_FIELDS(InventoryEventArgs, GAME_INVENTORY_EVENT_ARGS_FIELDS)
};
#undef GAME_INVENTORY_EVENT_ARGS_FIELDS

struct InventoryExamineHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<InventoryEventArgs>)>
{
    QV_DELEGATE(InventoryExamineHandler, void(qv::Ref<System::Object>, qv::Ref<InventoryEventArgs>))
};

#define GAME_SAVED_INVENTORY_FIELDS(F) F(public, qv::Ref<InventoryNameList>, Items, qv::New<InventoryNameList>())
// Written as "InventoryManager.SavedInventory": the held items' object names in order.
class SavedInventory final : public SavedState
{
    QV_CLASS(SavedInventory, SavedState)
    QV_FIELDS(SavedInventory, GAME_SAVED_INVENTORY_FIELDS)
};
#undef GAME_SAVED_INVENTORY_FIELDS

#define GAME_INVENTORY_MANAGER_FIELDS(F)                                                                               \
    F(public, qv::Ref<InventoryItemList>, Items, qv::New<InventoryItemList>())                                         \
    F(public, qv::Ref<TarvoEngine::AudioClip>, AddSound, )                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, SelectSound, )                                                          \
    F(public, qv::Ref<TarvoEngine::AudioClip>, DeselectSound, )                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, LinkedComponent, )                                       \
    F(private_nonserialized, qv::Ref<Goggles>, m_Goggles, )                                                            \
    F(private_nonserialized, qv::Ref<InventoryItem>, Selected, )                                                       \
    F(private_nonserialized, qv::Ref<GameController>, m_GameController, )                                              \
    F(public, bool, SelectionEnabled, true)                                                                            \
    F(public, bool, ShowBackButton, true)                                                                              \
    F(private_nonserialized, qv::Ref<InventoryItemRendererList>, Renderers, qv::New<InventoryItemRendererList>())      \
    F(private_nonserialized, qv::Ref<InventoryItemList>, SceneItems, qv::New<InventoryItemList>())                     \
    F(private_nonserialized, qv::Ref<InventoryExamineHandler>, ItemExamined, )                                         \
    F(private_nonserialized, qv::Ref<InventoryExamineHandler>, ExitExamined, )
#define GAME_INVENTORY_MANAGER_STATICS(F) F(private, qv::Ref<InventoryManager>, s_Instance, )
class InventoryManager final : public SaveableBehaviour
{
    QV_CLASS(InventoryManager, SaveableBehaviour)
    QV_FIELDS(InventoryManager, GAME_INVENTORY_MANAGER_FIELDS)
    QV_STATICS(InventoryManager, GAME_INVENTORY_MANAGER_STATICS)
  public:
    using ExamineHandler = InventoryExamineHandler;
    using SavedInventory = Game::SavedInventory;
    // The touch-target query kinds of the drop test and of the drop.
    static constexpr int32_t kHoverQuery = 3;
    static constexpr int32_t kDropQuery = 2;

    static qv::Ref<InventoryManager> get_Instance() { return S().s_Instance; }
    void Awake();
    void Start();
    void OnDestroy();

    // Assert that a manager exists (nothing happens without one); a null item raises
    // NullReferenceException first.
    static void AddItem(qv::Ref<InventoryItem> item, qv::Ref<HUD::Callback> onDismissed, bool suppressMessage);
    // False without a manager, without an item or when the item was not held.
    static bool RemoveItem(qv::Ref<InventoryItem> item);
    static void SetViewerVisible(int32_t visible);

    // A held item is not added again: no sound, prompt or entry, and its callback is never called.
    // Suppressed, the callback is dropped (only the prompt would call it).
    void AddItemInternal(qv::Ref<InventoryItem> item, qv::Ref<HUD::Callback> onDismissed, bool suppressMessage);
    bool RemoveItemInternal(qv::Ref<InventoryItem> item);
    // Ignored while input is blocked or captured, and for an item without a live renderer.
    void SelectItem(qv::Ref<InventoryItem> item);
    void DeselectItem();
    // Toggles examining of the held items of this object name.
    void SelectItemByName(qv::Ref<System::String> name);
    void DropItem(qv::Ref<System::String> name, TarvoEngine::Vector2 screenPoint);
    bool CanDropItem(qv::Ref<System::String> name, TarvoEngine::Vector2 screenPoint);
    void RegisterRenderer(qv::Ref<InventoryItemRenderer> renderer);
    void UnregisterRenderer(qv::Ref<InventoryItemRenderer> renderer);
    // The renderer's model on the shown layer, every other one on the hidden layer.
    void FocusRenderer(qv::Ref<InventoryItemRenderer> renderer);
    void HideAllRenderers();
    void RefreshIcons();
    void SetShowBackButton(bool show);
    void set_SelectionEnabled(bool enabled) { SelectionEnabled = enabled; }
    bool get_SelectionEnabled() const { return SelectionEnabled; }
    qv::Ref<InventoryItemRendererList> get_Renderers() const { return Renderers; }
    qv::Ref<TarvoEngine::Component> get_LinkedComponent() const { return LinkedComponent; }
    qv::Ref<InventoryItem> get_Selected() const { return Selected; }
    qv::Ref<InventoryItemList> get_Items() const { return Items; }
    // Whether an item of this object name is held.
    bool HoldsName(qv::Ref<System::String> name);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Restores the held list by name from the scene's items (names no scene item has, and null or
    // empty names, are skipped; one warning for the latter); the selection and the events stay.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

    QV_EVENT_ACCESSORS(ItemExamined, ExamineHandler)
    QV_EVENT_ACCESSORS(ExitExamined, ExamineHandler)

  private:
    qv::Ref<InventoryItem> FindHeld(qv::Ref<System::String> name);
    void CollectSceneItems();
    // The receiver under the point that the current face owns, else null.
    template <class T> qv::Ref<T> ReceiverOfCurrentFace(TarvoEngine::Vector2 point, int32_t query);
    static void AddEntry(qv::Ref<InventoryItem> item);
    void RaiseExamine(qv::Ref<ExamineHandler>& list, qv::Ref<InventoryItem> item);
};
#undef GAME_INVENTORY_MANAGER_FIELDS
#undef GAME_INVENTORY_MANAGER_STATICS
} // namespace Game
