/*
 * Turns drops and touches on one object into events, a HUD message or camera movement. Start
 * caches the object's touch receiver, without which no touch can be handed on. A new touch raises
 * Touched and then, depending on message, stays here or moves to the camera's receiver; later
 * updates and the lift are judged by whether the finger is over the object's own collider. Drops
 * take a separate path that uses none of that touch state.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"

#include "Game/Core/GameController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemReceiveInventoryItemHandler, "", "ItemHandler",
                          Game::PuzzleItemReceiveInventory)
QV_DEFINE_TYPE(Game::PuzzleItemReceiveInventory, "", "PuzzleItemReceiveInventory")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Receive Inventory");
    t.Method<&PuzzleItemReceiveInventory::Start>("Start");
    t.Method<&PuzzleItemReceiveInventory::DropItem>("DropItem", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&PuzzleItemReceiveInventory::ForwardSolve>("ForwardSolve");
    t.Method<&PuzzleItemReceiveInventory::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemReceiveInventory::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemReceiveInventory::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemReceiveInventory::add_ItemDropped>("add_ItemDropped");
    t.Method<&PuzzleItemReceiveInventory::remove_ItemDropped>("remove_ItemDropped");
    t.Method<&PuzzleItemReceiveInventory::add_Touched>("add_Touched");
    t.Method<&PuzzleItemReceiveInventory::remove_Touched>("remove_Touched");
}

namespace Game
{
void PuzzleItemReceiveInventory::DropItem(qv::Ref<TarvoEngine::Component> item, TarvoEngine::Vector2)
{
    // Loads the handler list once, so the null test and the call use the same list even if a
    // subscriber comes or goes in between. With no subscribers, item is not dereferenced at all.
    qv::Ref<ItemHandler> handlers = std::atomic_ref<qv::Ref<ItemHandler>>(ItemDropped).load(std::memory_order_acquire);
    if (!handlers.IsNull())
        handlers->Invoke(item->get_gameObject());
}

void PuzzleItemReceiveInventory::Start()
{
    PuzzleItem::Start();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    // A null or empty list fails only the first check: the loop is skipped and noNull stays true,
    // so one mistake gives one warning.
    const bool some = !items.IsNull() && items->get_Count() > 0;
    bool noNull = true;
    for (int32_t i = 0; some && i < items->get_Count(); ++i)
        noNull = noNull && qv::IsLive(items->get_Item(i).get());
    const struct
    {
        bool holds;
        const char16_t* text;
    } checks[] = {{some, u"PuzzleItemReceiveInventory: no inventory items are meant for "},
                  {noNull, u"PuzzleItemReceiveInventory: an empty inventory item entry on "}};
    for (const auto& check : checks)
    {
        qv::Ref<System::String> text = System::String::Concat(
            System::String::FromUtf16(std::u16string_view(check.text)), get_gameObject()->get_name());
        GameDebug::AssertWithContext(check.holds, text, get_gameObject());
        if (!check.holds)
            GameDebug::Warn(text, get_gameObject());
    }
}

void PuzzleItemReceiveInventory::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    RaiseEvent(Touched, this);
    // With a message the touch is kept here, for OnTouchRemoved to judge.
    if (!System::String::IsNullOrEmpty(message))
        return;
    PassToCamera(touch);
}

void PuzzleItemReceiveInventory::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    // Applies with a message too: a finger that slides off the collider starts to drive the camera
    // instead of pressing the button.
    if (!IsOverOwnCollider(touch))
        PassToCamera(touch);
}

void PuzzleItemReceiveInventory::OnTouchRemoved(qv::Ref<TouchInfo> touch)
{
    if (System::String::IsNullOrEmpty(message) || !IsOverOwnCollider(touch))
        return;
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (qv::IsLive(hud.get()))
        hud->ShowMessage(message, nullptr, 0, 0.0f);
}

bool PuzzleItemReceiveInventory::CanTouch(TarvoEngine::Ray ray, int32_t queryKind)
{
    // Kinds 2 and 3 skip this refusal, as does an item with a message or a LockedTouch listener;
    // the base test still has the last word.
    if (queryKind != 2 && queryKind != 3 && System::String::IsNullOrEmpty(message) && !get_HasLockedTouchListeners())
        return false;
    return PuzzleItem::CanTouch(ray, queryKind);
}

bool PuzzleItemReceiveInventory::IsOverOwnCollider(const qv::Ref<TouchInfo>& touch)
{
    // The call fills this in, but only its yes or no answer is used.
    TarvoEngine::RaycastHit hit{};
    return TouchHitsCollider(touch, get_gameObject()->GetComponent<TarvoEngine::Collider>(), hit);
}

void PuzzleItemReceiveInventory::PassToCamera(const qv::Ref<TouchInfo>& touch)
{
    if (!qv::IsLive(touchReceiver.get()))
        return;
    qv::Ref<GameController> controller = GameController::get_Instance();
    qv::Ref<TouchReceiver> camera = qv::IsLive(controller.get()) ? controller->get_CameraTouchReceiver() : nullptr;
    if (!camera.IsNull())
        touchReceiver->TransferTouch(touch, camera);
}
} // namespace Game
