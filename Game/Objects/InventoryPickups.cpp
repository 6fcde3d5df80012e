/*
 * Turns a touch on a puzzle object into an inventory item and raises an event once the player
 * dismisses the prompt. In the plain pickup a touch either takes the item at once or starts a
 * clip, and Update then polls WaitingForAnimation until the clip has stopped. Both paths end in
 * the virtual TakeItem, so the repeat pickup replaces that step and inherits the touch and clip
 * handling. The collection pickup is a separate branch that shares only the IsHeld test and the
 * hiding helper. Each pickup hands out a delegate bound to itself, and the dismissal comes back
 * through OnMessageDismissed.
 */
#include "Game/Objects/InventoryPickups.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::InventoryItemPickup::Handler, "", "Handler", Game::InventoryItemPickup)
QV_DEFINE_TYPE(Game::InventoryItemPickup, "", "InventoryItemPickup")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Inventory/Inventory Item Pickup");
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, "InventoryItem, TarvoGame");
    t.FieldAttr("PickedUp", &MetaFriendlyName::s_Type, "On Message Dimissed");
    t.Method<&InventoryItemPickup::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&InventoryItemPickup::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&InventoryItemPickup::TakeItem>("TakeItem", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&InventoryItemPickup::OnMessageDismissed>("OnMessageDismissed");
    t.Method<&InventoryItemPickup::add_PickedUp>("add_PickedUp");
    t.Method<&InventoryItemPickup::remove_PickedUp>("remove_PickedUp");
}
QV_DEFINE_TYPE(Game::InventoryItemRepeatPickup, "", "InventoryItemRepeatPickup")
{
    t.Method<&InventoryItemRepeatPickup::TakeItem>("TakeItem", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
}
QV_DEFINE_NESTED_DELEGATE(Game::InventoryCollectionPickup::Handler, "", "Handler", Game::InventoryCollectionPickup)
QV_DEFINE_TYPE(Game::InventoryCollectionPickup, "", "InventoryCollectionPickup")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Inventory/Inventory Collection Pickup");
    t.FieldAttr("MessageDismissed", &MetaFriendlyName::s_Type, "On Message Dimissed");
    t.Method<&InventoryCollectionPickup::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&InventoryCollectionPickup::TakeItem>("TakeItem", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&InventoryCollectionPickup::OnMessageDismissed>("OnMessageDismissed");
    t.Method<&InventoryCollectionPickup::add_MessageDismissed>("add_MessageDismissed");
    t.Method<&InventoryCollectionPickup::remove_MessageDismissed>("remove_MessageDismissed");
}

namespace Game
{
namespace
{
// The pickup's own Animation; without one, an assertion and a warning naming the object.
qv::Ref<TarvoEngine::Animation> PickupAnimation(const qv::Ref<TarvoEngine::GameBehaviour>& pickup)
{
    qv::Ref<TarvoEngine::Animation> anim = pickup->get_gameObject()->GetComponent<TarvoEngine::Animation>();
    // The result is either a live component or null, so callers can test it with IsNull alone.
    if (qv::IsLive(anim.get()))
        return anim;
    qv::Ref<System::String> text =
        System::String::Concat(QV_STR(u"InventoryItemPickup: no Animation on "), pickup->get_gameObject()->get_name());
    GameDebug::AssertAndWarnWithContext(text, pickup->get_gameObject());
    return nullptr;
}

void HideOwnObject(const qv::Ref<TarvoEngine::GameBehaviour>& pickup)
{
    // An object without a VisibilityController is left as it is, with no warning.
    qv::Ref<VisibilityController> visibility = pickup->get_gameObject()->GetComponent<VisibilityController>();
    if (qv::IsLive(visibility.get()))
        visibility->SetVisible(false);
}
} // namespace

// -- the plain pickup -----------------------------------------------------------------------------

qv::Ref<InventoryItem> InventoryItemPickup::OwnItem()
{
    return get_gameObject()->GetComponent<InventoryItem>();
}

// Static because the collection pickup, which does not derive from this class, uses it too. A null
// item counts as not held.
bool InventoryItemPickup::IsHeld(const qv::Ref<InventoryItem>& item)
{
    qv::Ref<InventoryManager> manager = InventoryManager::get_Instance();
    return qv::IsLive(manager.get()) && !item.IsNull() && manager->get_Items()->Contains(item);
}

// Both versions of TakeItem pass this delegate, so the repeat pickup also raises PickedUp on
// dismissal.
qv::Ref<HUD::Callback> InventoryItemPickup::DismissedCallback()
{
    return qv::MakeDelegate<HUD::Callback, &InventoryItemPickup::OnMessageDismissed>(this);
}

void InventoryItemPickup::OnTouchAdded(qv::Ref<TouchInfo>)
{
    // AnimationSource supplies only a name; the component that plays is the pickup's own. With a
    // source named "Open", the pickup's Animation is told to play "Open".
    if (!qv::IsLive(AnimationSource.get()))
    {
        TakeItem();
        return;
    }
    qv::Ref<TarvoEngine::Animation> anim = PickupAnimation(this);
    if (anim.IsNull())
    {
        TakeItem();
        return;
    }
    anim->Play(AnimationSource->get_name());
    // From here Update finishes the pickup. If nothing is playing when it next runs, the item is
    // taken then.
    WaitingForAnimation = true;
}

void InventoryItemPickup::Update()
{
    if (!WaitingForAnimation)
        return;
    qv::Ref<TarvoEngine::Animation> anim = PickupAnimation(this);
    // An Animation that disappears during the wait counts as finished, so the item is still taken
    // and the helper's warning is not repeated every frame.
    if (!anim.IsNull() && anim->get_isPlaying())
        return;
    TakeItem();
    // Clearing the flag ends the polling; left set, TakeItem would run again on every later frame
    // with the clip stopped.
    WaitingForAnimation = false;
}

void InventoryItemPickup::TakeItem()
{
    InventoryManager::AddItem(OwnItem(), DismissedCallback(), false);
    HideOwnObject(this);
    SetState(0);
    Solve();
}

void InventoryItemPickup::OnMessageDismissed()
{
    RaiseEvent(PickedUp, this);
}

// -- the repeat pickup ----------------------------------------------------------------------------

void InventoryItemRepeatPickup::TakeItem()
{
    qv::Ref<InventoryItem> item = OwnItem();
    // A held item is not added twice: this branch returns even when there is no message or no HUD
    // to show it.
    if (IsHeld(item))
    {
        qv::Ref<HUD> hud = HUD::get_Instance();
        if (!System::String::IsNullOrEmpty(AlreadyHeldMessage) && qv::IsLive(hud.get()))
            hud->ShowMessage(AlreadyHeldMessage, nullptr, 0, 0.0f);
        return;
    }
    // Hiding and SetState are left out so that a later touch can give the item again once the
    // inventory no longer holds it. Solve runs on each such giving.
    InventoryManager::AddItem(item, DismissedCallback(), false);
    Solve();
}

// -- the collection pickup ------------------------------------------------------------------------

void InventoryCollectionPickup::OnTouchAdded(qv::Ref<TouchInfo>)
{
    TakeItem();
}

// Several pieces can share one CollectionItem. The first touched adds it; a second finds it held,
// skips the add, and only renames it and prompts again.
void InventoryCollectionPickup::TakeItem()
{
    if (qv::IsLive(RevealedObjects.get()))
        RevealedObjects->SetVisible(true);
    Solve();
    // No callback is passed because the prompt comes from ShowItemPrompt below, which carries the
    // dismissal delegate.
    if (!InventoryItemPickup::IsHeld(CollectionItem))
        InventoryManager::AddItem(CollectionItem, nullptr, true);
    HideOwnObject(this);
    SetState(0);
    // A missing item, or a missing HUD below, ends in a null-reference exception; by then the
    // piece is already revealed, solved, hidden and locked.
    if (CollectionItem.IsNull())
        qv::ThrowNullReference();
    // The name is set before the prompt is requested, so the HUD receives the item already
    // carrying this piece's key. The item keeps the key of the piece taken last.
    CollectionItem->DisplayNameKey = CollectionNameKey;
    qv::Ref<HUD> hud = HUD::get_Instance();
    if (!qv::IsLive(hud.get()))
        qv::ThrowNullReference();
    hud->ShowItemPrompt(CollectionItem,
                        qv::MakeDelegate<HUD::Callback, &InventoryCollectionPickup::OnMessageDismissed>(this));
}

void InventoryCollectionPickup::OnMessageDismissed()
{
    RaiseEvent(MessageDismissed, this);
}
} // namespace Game
