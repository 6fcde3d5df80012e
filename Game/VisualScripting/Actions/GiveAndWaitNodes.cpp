/*
 * Hands items, lenses and checkpoints to the game's singletons, and waits for a touch or branches
 * on device settings. The inventory, goggles and touch nodes pass a callback along from In, and
 * that callback raises the node's event when it is called. The two device conditions instead read
 * a setting and raise one of their two events before In returns. In stores nothing on the node
 * about what it asked for, so another signal makes another request, and the handlers do not tell
 * apart which request they answer.
 */
#include "Game/VisualScripting/Actions/GiveAndWaitNodes.h"

#include "Game/Camera/Goggles.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::AddToInventoryNode::Handler, "", "Handler", Game::AddToInventoryNode)
QV_DEFINE_TYPE(Game::AddToInventoryNode, "", "AddToInventoryNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Add to inventory");
    t.Attr(&MetaDescription::s_Type, "Add the target to the inventory");
    // The event is raised from the dismissal callback, not at the moment the item goes in, which
    // is what the label tells the script's author.
    t.FieldAttr("Added", &MetaFriendlyName::s_Type, "On Dismissed");
    t.Method<&AddToInventoryNode::In>("In");
    t.Method<&AddToInventoryNode::get_Out>("get_Out");
    t.Method<&AddToInventoryNode::add_Added>("add_Added");
    t.Method<&AddToInventoryNode::remove_Added>("remove_Added");
    t.Method<&AddToInventoryNode::OnItemDismissed>("OnItemDismissed", qv::kMethodAttrPrivate);
}
QV_DEFINE_NESTED_DELEGATE(Game::AddToGogglesNode::Handler, "", "Handler", Game::AddToGogglesNode)
QV_DEFINE_TYPE(Game::AddToGogglesNode, "", "AddToGogglesNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Add to Goggles");
    t.Attr(&MetaDescription::s_Type, "Add the target to the goggles");
    t.FieldAttr("Dismissed", &MetaFriendlyName::s_Type, "On Dismissed");
    t.Method<&AddToGogglesNode::In>("In");
    t.Method<&AddToGogglesNode::get_Out>("get_Out");
    t.Method<&AddToGogglesNode::add_Dismissed>("add_Dismissed");
    t.Method<&AddToGogglesNode::remove_Dismissed>("remove_Dismissed");
    t.Method<&AddToGogglesNode::OnDismissed>("OnDismissed", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::AddTelemetryCheckpointNode, "", "AddTelemetryCheckpointNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Add Telemetry Checkpoint");
    t.Attr(&MetaDescription::s_Type, "Register a checkpoint hit with the telemetry");
    t.Method<&AddTelemetryCheckpointNode::In>("In");
    t.Method<&AddTelemetryCheckpointNode::get_Out>("get_Out");
}
QV_DEFINE_NESTED_DELEGATE(Game::AreMobileCamerasEnabledNode::Handler, "", "Handler", Game::AreMobileCamerasEnabledNode)
QV_DEFINE_TYPE(Game::AreMobileCamerasEnabledNode, "", "AreMobileCamerasEnabledNode")
{
    t.Attr(&MetaNodePath::s_Type, "Conditions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Are Mobile Cameras Enabled");
    t.Attr(&MetaDescription::s_Type, "Tests if mobile cameras are enabled");
    // The condition registers no get_Out: a script goes on from whichever of the two events is
    // raised.
    t.FieldAttr("MobileCamerasEnabled", &MetaFriendlyName::s_Type, "Mobile Cameras Enabled");
    t.FieldAttr("MobileCamerasDisabled", &MetaFriendlyName::s_Type, "Mobile Cameras Disabled");
    t.Method<&AreMobileCamerasEnabledNode::In>("In");
    t.Method<&AreMobileCamerasEnabledNode::add_MobileCamerasEnabled>("add_MobileCamerasEnabled");
    t.Method<&AreMobileCamerasEnabledNode::remove_MobileCamerasEnabled>("remove_MobileCamerasEnabled");
    t.Method<&AreMobileCamerasEnabledNode::add_MobileCamerasDisabled>("add_MobileCamerasDisabled");
    t.Method<&AreMobileCamerasEnabledNode::remove_MobileCamerasDisabled>("remove_MobileCamerasDisabled");
}
QV_DEFINE_NESTED_DELEGATE(Game::CheckSmallScreenNode::Handler, "", "Handler", Game::CheckSmallScreenNode)
QV_DEFINE_TYPE(Game::CheckSmallScreenNode, "", "CheckSmallScreenNode")
{
    t.Attr(&MetaNodePath::s_Type, "Conditions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Check Small Screen");
    t.Attr(&MetaDescription::s_Type, "Tests if the device has a small screen");
    t.FieldAttr("SmallScreen", &MetaFriendlyName::s_Type, "Small Screen");
    t.FieldAttr("LargeScreen", &MetaFriendlyName::s_Type, "Large Screen");
    t.Method<&CheckSmallScreenNode::In>("In");
    t.Method<&CheckSmallScreenNode::add_SmallScreen>("add_SmallScreen");
    t.Method<&CheckSmallScreenNode::remove_SmallScreen>("remove_SmallScreen");
    t.Method<&CheckSmallScreenNode::add_LargeScreen>("add_LargeScreen");
    t.Method<&CheckSmallScreenNode::remove_LargeScreen>("remove_LargeScreen");
}
QV_DEFINE_NESTED_DELEGATE(Game::WaitForTouchNode::Handler, "", "Handler", Game::WaitForTouchNode)
QV_DEFINE_TYPE(Game::WaitForTouchNode, "", "WaitForTouchNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Wait For Touch");
    t.Attr(&MetaDescription::s_Type, "Wait for the player to touch the screen");
    t.FieldAttr("Touched", &MetaFriendlyName::s_Type, "On Touch");
    t.Method<&WaitForTouchNode::In>("In");
    t.Method<&WaitForTouchNode::get_Out>("get_Out");
    t.Method<&WaitForTouchNode::add_Touched>("add_Touched");
    t.Method<&WaitForTouchNode::remove_Touched>("remove_Touched");
    t.Method<&WaitForTouchNode::OnTouch>("OnTouch", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// Turns a missing singleton into a null reference exception at the point of use and hands a live
// one back, so a call can be chained on the result. It suits In, where nothing has been requested
// yet; OnTouch runs later, when the singleton may be gone, and tests for itself instead.
template <class T> qv::Ref<T> RequiredInstance(qv::Ref<T> instance)
{
    if (!qv::IsLive(instance.get()))
        qv::ThrowNullReference();
    return instance;
}
} // namespace

// One signal can add several items, each with its own delegate to the same handler. A list without
// a usable entry registers no callback, so no Added follows from that signal.
void AddToInventoryNode::In(qv::Ref<NodeTargets> Target, bool SuppressMessage)
{
    for (int32_t i = 0; i < Target->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = Target->Data()[i];
        if (!qv::IsLive(entry.get()))
            continue;
        qv::Ref<InventoryItem> item = entry->GetComponent<InventoryItem>();
        // A dead entry is passed over silently, a live one without an InventoryItem is reported;
        // either way the entries after it are still added.
        if (!AssertEntryHas(qv::IsLive(item.get()), u"Add to inventory: ", entry, u" has no InventoryItem"))
            continue;
        // The callback is handed over whether or not SuppressMessage is set.
        InventoryManager::AddItem(item, qv::MakeDelegate<HUD::Callback, &AddToInventoryNode::OnItemDismissed>(this),
                                  SuppressMessage);
    }
}

// Listeners are given only the node, so with several targets the event does not say which item was
// dismissed.
void AddToInventoryNode::OnItemDismissed()
{
    RaiseEvent(Added, this);
}

void AddToGogglesNode::In(qv::Ref<System::String> LensName)
{
    qv::Ref<Goggles> goggles = RequiredInstance(Goggles::get_Instance());
    // One delegate serves both branches below, so a script waits on the same Dismissed whichever
    // request was made.
    qv::Ref<Goggles::CompletionCallback> callback =
        qv::MakeDelegate<Goggles::CompletionCallback, &AddToGogglesNode::OnDismissed>(this);
    // The name chooses the request: null or empty asks for the goggles themselves, other text for
    // the symbol of that name. The text is not checked here, so a mistyped name reaches
    // UnlockSymbol as it is.
    if (!System::String::IsNullOrEmpty(LensName))
        goggles->UnlockSymbol(LensName, callback);
    else
        goggles->MakeAvailable(callback);
}

void AddToGogglesNode::OnDismissed()
{
    RaiseEvent(Dismissed, this);
}

void AddTelemetryCheckpointNode::In(qv::Ref<System::String> CheckpointName)
{
    // The name goes on unchanged, null or empty included. Without a GameProgress the node throws
    // instead of dropping the checkpoint silently.
    RequiredInstance(GameProgress::get_Instance())->AddCheckpoint(CheckpointName);
}

void AreMobileCamerasEnabledNode::In()
{
    // The flag is read at each signal and exactly one event is raised, so a later change of the
    // setting shows only when the node is signalled again.
    if (DeviceSettings::get_Instance()->PreferenceFlagA)
        RaiseEvent(MobileCamerasEnabled, this);
    else
        RaiseEvent(MobileCamerasDisabled, this);
}

void CheckSmallScreenNode::In()
{
    // SmallScreen is two things here: the tested setting on DeviceSettings and the node's own
    // event of the same name.
    if (DeviceSettings::get_Instance()->SmallScreen)
        RaiseEvent(SmallScreen, this);
    else
        RaiseEvent(LargeScreen, this);
}

void WaitForTouchNode::In()
{
    // In only files the request and returns. The capture it leads to lasts until OnTouch releases
    // it, so the two calls belong together: without the release, this node would go on holding the
    // input.
    RequiredInstance(TouchInterface::S().s_Instance)
        ->CaptureInputWhenFree(qv::MakeDelegate<TouchInterface::Callback, &WaitForTouchNode::OnTouch>(this));
}

// The touch position is dropped: a captured touch counts wherever it lands.
void WaitForTouchNode::OnTouch(TarvoEngine::Vector2)
{
    // The release comes before the event, so a Touched listener that signals another wait files
    // its request after this capture was given back. If the interface is gone by now, the release
    // is skipped and Touched is still raised.
    if (qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance; qv::IsLive(touches.get()))
        touches->ReleaseInput();
    RaiseEvent(Touched, this);
}
} // namespace Game
