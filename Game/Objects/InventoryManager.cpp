/*
 * Keeps the held items and carries each change through to the HUD entries, the icons, the examine
 * view and the saved names. Awake claims the shared instance and registers renderers that woke
 * earlier; Start then hides the models and fills the HUD. The static AddItem and RemoveItem
 * forward to that instance. Selecting an item goes through the model layers, the game controller,
 * the event, the goggles and the HUD in a fixed order. A drop starts from an object name and a
 * screen point and ends at a receiver on the current face.
 */
#include "Game/Objects/InventoryManager.h"

#include "Game/Camera/Goggles.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_TYPE(Game::SavedItemState, Game::InventoryItem, "SavedItemState") {}
QV_DEFINE_TYPE(Game::InventoryItem, "", "InventoryItem")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Inventory/Inventory Item");
    t.Method<&InventoryItem::Start>("Start", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::InventoryEventArgs, "", "InventoryEventArgs") {}
QV_DEFINE_NESTED_DELEGATE(Game::InventoryExamineHandler, "", "ExamineHandler", Game::InventoryManager)
QV_DEFINE_NESTED_TYPE(Game::SavedInventory, Game::InventoryManager, "SavedInventory") {}
QV_DEFINE_TYPE(Game::InventoryManager, "", "InventoryManager")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Inventory/Inventory Manager");
    t.Method<&InventoryManager::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&InventoryManager::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&InventoryManager::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&InventoryManager::AddItem>("AddItem");
    t.Method<&InventoryManager::RemoveItem>("RemoveItem");
    t.Method<&InventoryManager::SetViewerVisible>("SetViewerVisible");
    t.Method<&InventoryManager::SelectItem>("SelectItem");
    t.Method<&InventoryManager::DeselectItem>("DeselectItem");
    t.Method<&InventoryManager::SelectItemByName>("SelectItemByName");
    t.Method<&InventoryManager::RefreshIcons>("RefreshIcons");
    t.Method<&InventoryManager::SetShowBackButton>("SetShowBackButton");
    t.Method<&InventoryManager::set_SelectionEnabled>("set_SelectionEnabled");
    t.Method<&InventoryManager::add_ItemExamined>("add_ItemExamined");
    t.Method<&InventoryManager::remove_ItemExamined>("remove_ItemExamined");
    t.Method<&InventoryManager::add_ExitExamined>("add_ExitExamined");
    t.Method<&InventoryManager::remove_ExitExamined>("remove_ExitExamined");
}

namespace Game
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
qv::Ref<System::String> InventoryNoManagerText()
{
    return QV_STR(u"InventoryManager: there is no inventory manager");
}

void InventoryPlayIfSet(const qv::Ref<TarvoEngine::AudioClip>& clip)
{
    if (qv::IsLive(clip.get()))
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

qv::Ref<HUD> InventoryLiveHud()
{
    qv::Ref<HUD> hud = HUD::get_Instance();
    // A destroyed HUD is turned into null, so callers need only a null test.
    return qv::IsLive(hud.get()) ? hud : nullptr;
}
} // namespace

void InventoryItem::Start()
{
    // A missing renderer is reported but not fatal: AddEntry then passes a null texture,
    // RefreshIcons skips the item and SelectItem ignores it.
    if (!qv::IsLive(Renderer.get()))
    {
        qv::Ref<System::String> text =
            System::String::Concat(QV_STR(u"InventoryItem: no renderer on "), get_gameObject()->get_name());
        GameDebug::AssertAndWarnWithContext(text, get_gameObject());
    }
}

qv::Ref<SavedState> InventoryItem::CreateState()
{
    return qv::New<SavedItemState>();
}

void InventoryItem::SaveState(qv::Ref<SavedState> state)
{
    if (qv::Ref<SavedItemState> s = qv::As<SavedItemState>(state))
        s->State = State;
}

void InventoryItem::LoadState(qv::Ref<SavedState> state, int32_t)
{
    if (qv::Ref<SavedItemState> s = qv::As<SavedItemState>(state))
        State = s->State.IsNull() ? System::String::Empty() : s->State;
}

void InventoryManager::Awake()
{
    // The first manager to wake keeps the role; a later one returns below without touching the
    // renderers. The instance has to be set before the loop, since Initialise finds the manager
    // through get_Instance in order to register.
    if (S().s_Instance == nullptr)
        S().s_Instance = this;
    // The renderers that woke before the manager register now (Initialise runs once each).
    if (S().s_Instance.get() != this)
        return;
    qv::Ref<qv::Array<qv::Ref<InventoryItemRenderer>>> early =
        TarvoEngine::Object::FindObjectsOfType<InventoryItemRenderer>();
    for (int32_t i = 0; early && i < early->get_Length(); ++i)
        (*early)[i]->Initialise();
}

void InventoryManager::OnDestroy()
{
    // A second manager that goes away must not clear the one in use.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void InventoryManager::Start()
{
    LinkedComponent = get_gameObject()->get_transform();
    GameDebug::Assert(qv::IsLive(LinkedComponent.get()), QV_STR(u"InventoryManager: no linked component"));
    m_GameController = GameController::get_Instance();
    GameDebug::Assert(qv::IsLive(m_GameController.get()), QV_STR(u"InventoryManager: there is no game controller"));
    m_Goggles = Goggles::get_Instance();
    GameDebug::Assert(qv::IsLive(m_Goggles.get()), QV_STR(u"InventoryManager: there is no eyepiece"));
    CollectSceneItems();
    // Hiding comes before the icons are drawn because RenderInto shows again whatever it found
    // shown; models still on the shown layer at this point would stay there.
    HideAllRenderers();
    for (int32_t i = 0; i < Items->get_Count(); ++i)
    {
        qv::Ref<InventoryItem> item = Items->get_Item(i);
        GameDebug::Assert(qv::IsLive(item.get()), QV_STR(u"InventoryManager: a held item is missing"));
        // Entries are added before the icons are drawn. AddEntry hands over the texture object,
        // and RefreshIcons below draws into that same object.
        if (qv::IsLive(item.get()))
            AddEntry(item);
    }
    RefreshIcons();
}

void InventoryManager::CollectSceneItems()
{
    SceneItems->Clear();
    qv::Ref<qv::Array<qv::Ref<InventoryItem>>> found = TarvoEngine::Object::FindObjectsOfType<InventoryItem>();
    for (int32_t i = 0; found && i < found->get_Length(); ++i)
        SceneItems->Add((*found)[i]);
}

void InventoryManager::AddEntry(qv::Ref<InventoryItem> item)
{
    qv::Ref<HUD> hud = InventoryLiveHud();
    if (hud.IsNull())
        return;
    qv::Ref<TarvoEngine::Texture> texture;
    if (qv::IsLive(item->Renderer.get()))
        texture = item->Renderer->get_Texture();
    // The object name given here is also what RemoveItemInternal uses to take the entry out, and
    // what drops and SelectItemByName use to find the item.
    hud->AddInventoryEntry(item->get_gameObject()->get_name(), texture);
}

void InventoryManager::AddItem(qv::Ref<InventoryItem> item, qv::Ref<HUD::Callback> onDismissed, bool suppressMessage)
{
    if (item.IsNull())
        qv::ThrowNullReference();
    qv::Ref<InventoryManager> manager = S().s_Instance;
    const bool present = qv::IsLive(manager.get());
    GameDebug::Assert(present, InventoryNoManagerText());
    if (present)
        manager->AddItemInternal(item, onDismissed, suppressMessage);
}

void InventoryManager::AddItemInternal(qv::Ref<InventoryItem> item, qv::Ref<HUD::Callback> onDismissed,
                                       bool suppressMessage)
{
    if (item.IsNull())
        qv::ThrowNullReference();
    if (Items->Contains(item))
        return;
    // The item joins the list before RefreshIcons, which draws the icons of listed items only, and
    // its icon is drawn before the prompt is asked to show it.
    Items->Add(item);
    RefreshIcons();
    if (!suppressMessage)
    {
        if (qv::Ref<HUD> hud = InventoryLiveHud())
            hud->ShowItemPrompt(item, onDismissed);
        InventoryPlayIfSet(AddSound);
    }
    // Suppressing the message leaves out the prompt and the sound but not the HUD entry.
    AddEntry(item);
}

bool InventoryManager::RemoveItem(qv::Ref<InventoryItem> item)
{
    qv::Ref<InventoryManager> manager = S().s_Instance;
    const bool present = qv::IsLive(manager.get());
    GameDebug::Assert(present, InventoryNoManagerText());
    // A null item ends here with false; passed on, it would make RemoveItemInternal throw.
    if (!present || item.IsNull())
        return false;
    return manager->RemoveItemInternal(item);
}

bool InventoryManager::RemoveItemInternal(qv::Ref<InventoryItem> item)
{
    if (item.IsNull())
        qv::ThrowNullReference();
    // The HUD entry is removed by name whether or not the item was held; only the result tells the
    // two cases apart. Selected is not changed.
    const bool removed = Items->Remove(item);
    if (qv::Ref<HUD> hud = InventoryLiveHud())
        hud->RemoveInventoryEntry(item->get_gameObject()->get_name());
    return removed;
}

void InventoryManager::SetViewerVisible(int32_t visible)
{
    if (qv::Ref<HUD> hud = InventoryLiveHud())
        hud->SetInventoryVisible(visible);
}

void InventoryManager::SelectItem(qv::Ref<InventoryItem> item)
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    if (qv::IsLive(controller.get()) && controller->get_IsInputBlocked())
        return;
    qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
    if (qv::IsLive(touches.get()) && touches->get_IsInputCaptured())
        return;
    if (!qv::IsLive(item.get()) || !qv::IsLive(item->Renderer.get()))
        return;
    // Only this item's model is left on the shown layer, and later icon refreshes put it back
    // there after each render.
    FocusRenderer(item->Renderer);
    if (qv::IsLive(controller.get()))
        controller->ExamineItem(item);
    // Selected is set before the event, so a handler that reads get_Selected sees the new item.
    // Going straight from one item to another raises ItemExamined for the new one and no
    // ExitExamined for the old.
    Selected = item;
    InventoryPlayIfSet(SelectSound);
    RaiseExamine(ItemExamined, item);
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
    {
        // DeselectItem gives the button back but does not switch the goggles on again.
        goggles->TurnOff();
        goggles->SetButtonHidden(true);
    }
    if (qv::Ref<HUD> hud = InventoryLiveHud())
        hud->ShowSelectedItem(item, ShowBackButton);
}

void InventoryManager::DeselectItem()
{
    // Unlike in SelectItem, the event goes out first, while Selected is still the item being left.
    // With nothing selected there is no event, but the sound, controller, goggles and HUD steps
    // still run.
    if (qv::IsLive(Selected.get()))
        RaiseExamine(ExitExamined, Selected);
    if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
        controller->ExamineItem(nullptr);
    InventoryPlayIfSet(DeselectSound);
    Selected = nullptr;
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
        goggles->SetButtonHidden(false);
    if (qv::Ref<HUD> hud = InventoryLiveHud())
        hud->HideSelectedItem();
    RefreshIcons();
}

void InventoryManager::RaiseExamine(qv::Ref<ExamineHandler>& list, qv::Ref<InventoryItem> item)
{
    // The handler list is read once, atomically, so a handler added or removed while the event is
    // being raised does not change this call.
    qv::Ref<ExamineHandler> handlers = std::atomic_ref<qv::Ref<ExamineHandler>>(list).load(std::memory_order_acquire);
    if (handlers.IsNull())
        return;
    qv::Ref<InventoryEventArgs> args = qv::New<InventoryEventArgs>();
    // Handlers get the item's object, not the component. The item is read unchecked, so callers
    // must pass a live one, as both do.
    args->Item = item->get_gameObject();
    handlers->Invoke(this, args);
}

void InventoryManager::SelectItemByName(qv::Ref<System::String> name)
{
    // The switch blocks this by-name route only, for deselecting as well as selecting; SelectItem
    // and DeselectItem do not look at it.
    if (!SelectionEnabled)
        return;
    // A copy: selecting changes nothing in the list, but a handler might.
    qv::Ref<InventoryItemList> held = qv::New<InventoryItemList>();
    for (int32_t i = 0; i < Items->get_Count(); ++i)
        held->Add(Items->get_Item(i));
    for (int32_t i = 0; i < held->get_Count(); ++i)
    {
        qv::Ref<InventoryItem> item = held->get_Item(i);
        if (!qv::IsLive(item.get()) || !System::String::Equals(item->get_gameObject()->get_name(), name))
            continue;
        if (item.get() == Selected.get())
            DeselectItem();
        else
            SelectItem(item);
    }
}

bool InventoryManager::HoldsName(qv::Ref<System::String> name)
{
    for (int32_t i = 0; i < Items->get_Count(); ++i)
    {
        qv::Ref<InventoryItem> item = Items->get_Item(i);
        if (qv::IsLive(item.get()) && System::String::Equals(item->get_gameObject()->get_name(), name))
            return true;
    }
    return false;
}

qv::Ref<InventoryItem> InventoryManager::FindHeld(qv::Ref<System::String> name)
{
    for (int32_t i = 0; i < Items->get_Count(); ++i)
    {
        qv::Ref<InventoryItem> item = Items->get_Item(i);
        if (qv::IsLive(item.get()) && System::String::Equals(item->get_gameObject()->get_name(), name))
            return item;
    }
    // A miss asserts here, so a caller that only wants to know whether a name is held uses
    // HoldsName, which answers false quietly. When names repeat, the first in the list is
    // returned.
    GameDebug::Assert(false, System::String::Concat(QV_STR(u"InventoryManager: no held item is named "),
                                                    name.IsNull() ? System::String::Empty() : name));
    return nullptr;
}

template <class T> qv::Ref<T> InventoryManager::ReceiverOfCurrentFace(Vector2 point, int32_t query)
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    if (!qv::IsLive(controller.get()))
        return nullptr;
    qv::Ref<T> receiver = controller->RaycastItem<T>(query, Vector3{point.x, point.y, 0.0f});
    if (!qv::IsLive(receiver.get()))
        return nullptr;
    // A hit alone is not enough: a receiver the query finds outside the current face is refused,
    // so nothing can be dropped on it.
    qv::Ref<Face> face = controller->get_CurrentFace();
    if (!qv::IsLive(face.get()) || !face->Owns(receiver->get_gameObject()))
        return nullptr;
    return receiver;
}

bool InventoryManager::CanDropItem(qv::Ref<System::String> name, Vector2 screenPoint)
{
    qv::Ref<InventoryItem> item = FindHeld(name);
    if (item.IsNull())
        return false;
    qv::Ref<PuzzleItemReceiveInventory> receiver =
        ReceiverOfCurrentFace<PuzzleItemReceiveInventory>(screenPoint, kHoverQuery);
    if (receiver.IsNull() || !receiver->items->Contains(item))
        return false;
    // An empty required state accepts any listed item. With a required state of "open", an item
    // whose State is "open" passes and one left at the default empty text does not.
    return System::String::IsNullOrEmpty(receiver->requiredState) ||
           System::String::Equals(receiver->requiredState, item->State);
}

void InventoryManager::DropItem(qv::Ref<System::String> name, Vector2 screenPoint)
{
    qv::Ref<InventoryItem> item = FindHeld(name);
    if (item.IsNull())
        return;
    // Acceptance is the receiver's (and its graph's) business: any held item is handed over.
    if (qv::Ref<PuzzleItemReceiveInventory> receiver =
            ReceiverOfCurrentFace<PuzzleItemReceiveInventory>(screenPoint, kDropQuery))
        receiver->DropItem(item, screenPoint);
}

void InventoryManager::RegisterRenderer(qv::Ref<InventoryItemRenderer> renderer)
{
    // Duplicates are not checked for; Initialise, which runs once per renderer, keeps the list
    // free of them.
    if (qv::IsLive(renderer.get()))
        Renderers->Add(renderer);
}

void InventoryManager::UnregisterRenderer(qv::Ref<InventoryItemRenderer> renderer)
{
    // Tested for null only, because the call comes from the renderer's OnDestroy: a renderer that
    // no longer counts as live must still leave the list.
    if (!renderer.IsNull())
        Renderers->Remove(renderer);
}

void InventoryManager::FocusRenderer(qv::Ref<InventoryItemRenderer> renderer)
{
    for (int32_t i = 0; i < Renderers->get_Count(); ++i)
    {
        qv::Ref<InventoryItemRenderer> r = Renderers->get_Item(i);
        if (!qv::IsLive(r.get()))
            continue;
        if (r.get() == renderer.get())
            r->ShowLayer();
        else
            r->HideLayer();
    }
}

void InventoryManager::HideAllRenderers()
{
    for (int32_t i = 0; i < Renderers->get_Count(); ++i)
        if (qv::Ref<InventoryItemRenderer> r = Renderers->get_Item(i); qv::IsLive(r.get()))
            r->HideLayer();
}

void InventoryManager::RefreshIcons()
{
    // Each render goes through the whole renderer list: 5 held items and 20 registered renderers
    // make 100 visibility checks per refresh. Layers are restored after each render, so a refresh
    // during examining does not hide the examined model.
    for (int32_t i = 0; i < Items->get_Count(); ++i)
    {
        qv::Ref<InventoryItem> item = Items->get_Item(i);
        if (qv::IsLive(item.get()) && qv::IsLive(item->Renderer.get()))
            item->Renderer->RenderIcon();
    }
}

void InventoryManager::SetShowBackButton(bool show)
{
    // Kept for the next SelectItem; the HUD is told at once only while an item is being examined.
    ShowBackButton = show;
    if (qv::IsLive(Selected.get()))
        if (qv::Ref<HUD> hud = InventoryLiveHud())
            hud->SetBackButtonVisible(show);
}

qv::Ref<SavedState> InventoryManager::CreateState()
{
    return qv::New<SavedInventory>();
}

void InventoryManager::SaveState(qv::Ref<SavedState> state)
{
    qv::Ref<SavedInventory> s = qv::As<SavedInventory>(state);
    if (s.IsNull())
        return;
    if (s->Items.IsNull())
        s->Items = qv::New<InventoryNameList>();
    // Names are appended, so the record is expected to be fresh from CreateState. Destroyed items
    // are left out.
    for (int32_t i = 0; i < Items->get_Count(); ++i)
        if (qv::Ref<InventoryItem> item = Items->get_Item(i); qv::IsLive(item.get()))
            s->Items->Add(item->get_gameObject()->get_name());
}

void InventoryManager::LoadState(qv::Ref<SavedState> state, int32_t)
{
    qv::Ref<SavedInventory> s = qv::As<SavedInventory>(state);
    if (s.IsNull())
        return;
    // Reached only with a record of the right type, so any other leaves the held list and the HUD
    // as they were.
    Items->Clear();
    qv::Ref<HUD> hud = InventoryLiveHud();
    if (hud)
        hud->ClearInventory();
    // A load may come before Start: the scene's items are gathered here too.
    if (SceneItems->get_Count() == 0)
        CollectSceneItems();
    bool badName = false;
    for (int32_t n = 0; s->Items && n < s->Items->get_Count(); ++n)
    {
        qv::Ref<System::String> name = s->Items->get_Item(n);
        if (System::String::IsNullOrEmpty(name))
        {
            badName = true;
            continue;
        }
        // The search does not stop at a match, so object names need to be unique among the scene's
        // items for a load to give back the saved list.
        for (int32_t i = 0; i < SceneItems->get_Count(); ++i)
        {
            qv::Ref<InventoryItem> item = SceneItems->get_Item(i);
            if (qv::IsLive(item.get()) && System::String::Equals(item->get_gameObject()->get_name(), name))
            {
                // Added directly instead of through AddItemInternal: a load shows no prompt, plays
                // no sound and draws the icons once, at the end.
                Items->Add(item);
                AddEntry(item);
            }
        }
    }
    if (badName)
        GameDebug::Warn(System::String::Concat(QV_STR(u"InventoryManager: a saved inventory holds an empty item name; "
                                                      u"skipped on "),
                                               get_gameObject()->get_name()),
                        get_gameObject());
    RefreshIcons();
}
} // namespace Game
