/*
 * Forwards graph calls to the music manager and to the animations of a target list, and turns the
 * events of two kinds of puzzle item into graph events. The mood nodes share one lookup that
 * throws when no live manager exists. The stop node works target by target and carries on past a
 * bad one. The two relays subscribe in Start through a common lookup, so they hear nothing before
 * it has run; afterwards the item's event goes through their handler to RaiseEvent.
 */
#include "Game/Scripts/Nodes/MoodAndStopNodes.h"

#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemBoxSpinner.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCardReceiver.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::SwitchAmbientMoodNode, "", "SwitchAmbientMoodNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket/Audio");
    t.Attr(&MetaFriendlyName::s_Type, "Switch Ambient Mood");
    t.Attr(&MetaDescription::s_Type, "Switch the ambient track");
    t.Method<&SwitchAmbientMoodNode::In>("In");
    t.Method<&SwitchAmbientMoodNode::get_Out>("get_Out");
}
QV_DEFINE_TYPE(Game::StopAndFadeInAmbientNode, "", "StopAndFadeInAmbientNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket/Audio");
    t.Attr(&MetaFriendlyName::s_Type, "Stop Current and fade in ambient");
    t.Attr(&MetaDescription::s_Type, "Switch the ambient track");
    t.Method<&StopAndFadeInAmbientNode::In>("In");
}
QV_DEFINE_NESTED_DELEGATE(Game::StopSavedAnimationNode::Handler, "", "Handler", Game::StopSavedAnimationNode)
QV_DEFINE_TYPE(Game::StopSavedAnimationNode, "", "StopSavedAnimationNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Stop Saved Animation");
    t.Attr(&MetaDescription::s_Type,
           "Stop the specified animation on the target object and notifies any attached animation saver");
    t.Method<&StopSavedAnimationNode::In>("In");
}
QV_DEFINE_NESTED_DELEGATE(Game::SwapBoxesEvent::Handler, "", "Handler", Game::SwapBoxesEvent)
QV_DEFINE_TYPE(Game::SwapBoxesEvent, "", "SwapBoxesEvent")
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Swap boxes");
    t.Attr(&MetaDescription::s_Type, "Custom event for swapping the new/old boxes in the Temple in Kestrelle. Fired "
                                     "when the spinner puzzle is solved.");
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Nodeloom/Events/SwapBoxes");
    // The attribute is tied to the field by its name as a string, so the two have to be renamed
    // together.
    t.FieldAttr("OnSwapBoxes", &MetaFriendlyName::s_Type, "On swap boxes");
    t.Method<&SwapBoxesEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SwapBoxesEvent::OnBoxesSwapped>("OnBoxesSwapped", qv::kMethodAttrPrivate);
    t.Method<&SwapBoxesEvent::add_OnSwapBoxes>("add_OnSwapBoxes");
    t.Method<&SwapBoxesEvent::remove_OnSwapBoxes>("remove_OnSwapBoxes");
}
QV_DEFINE_NESTED_DELEGATE(Game::TarotCardPlacedEvent::Handler, "", "Handler", Game::TarotCardPlacedEvent)
QV_DEFINE_TYPE(Game::TarotCardPlacedEvent, "", "TarotCardPlacedEvent")
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Card placed");
    t.Attr(&MetaDescription::s_Type, "Fired when a tarot card is placed");
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Nodeloom/Events/Tarot Card Placed");
    t.FieldAttr("OnCardPlaced", &MetaFriendlyName::s_Type, "On Card Placed");
    t.Method<&TarotCardPlacedEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TarotCardPlacedEvent::OnItemCardPlaced>("OnItemCardPlaced", qv::kMethodAttrPrivate);
    t.Method<&TarotCardPlacedEvent::add_OnCardPlaced>("add_OnCardPlaced");
    t.Method<&TarotCardPlacedEvent::remove_OnCardPlaced>("remove_OnCardPlaced");
}

namespace Game
{
namespace
{
qv::Ref<MusicManager> RequiredMusic()
{
    qv::Ref<MusicManager> music = MusicManager::get_Instance();
    // Checked here once so that both mood nodes can call straight through the returned reference.
    if (!qv::IsLive(music.get()))
        qv::ThrowNullReference();
    return music;
}

qv::Ref<System::String> ClipOrNone(const qv::Ref<System::String>& name)
{
    // Stands in for a null clip name in messages only; the calls that act on the clip still
    // receive the name as the graph gave it.
    return name.IsNull() ? QV_STR(u"(none)") : name;
}

// The relays' source on their own object; none: one assertion and a warning naming the object.
template <class Item> qv::Ref<Item> RelaySource(const qv::Ref<TarvoEngine::GameObject>& go, const char16_t* what)
{
    // The item is looked up on the relay's own object alone, so relay and puzzle item have to sit
    // on the same object.
    qv::Ref<Item> item = go->GetComponent<Item>();
    const bool present = qv::IsLive(item.get());
    if (!present)
    {
        // The text is put together only on failure. For an object called Crate the swap-box relay
        // reports "SwapBoxesEvent: no box spinner on Crate".
        qv::Ref<System::String> message =
            System::String::Concat(System::String::FromUtf16(what), QV_STR(u" on "), go->get_name());
        GameDebug::Assert(false, message);
        GameDebug::Warn(message, go);
        // A plain null, also for a component that was found but is no longer live, so callers can
        // test the result directly instead of asking IsLive again.
        return nullptr;
    }
    return item;
}
} // namespace

void SwitchAmbientMoodNode::In(qv::Ref<System::String> ambientName)
{
    RequiredMusic()->SwitchMood(ambientName);
}

void StopAndFadeInAmbientNode::In(qv::Ref<System::String> ambientName)
{
    RequiredMusic()->SwitchMoodStopOthers(ambientName);
}

void StopSavedAnimationNode::In(qv::Ref<AnimationTargets> targets, qv::Ref<System::String> animation)
{
    // Only a null array is an error; an empty one passes through the loop without any effect.
    if (targets.IsNull())
        qv::ThrowNullReference();
    for (int32_t i = 0; i < targets->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> target = targets->Data()[i];
        if (!qv::IsLive(target.get()))
        {
            GraphRuntime::Log(System::String::Concat(QV_STR(u"Stop Saved Animation: a target is missing; not "
                                                            u"stopping "),
                                                     ClipOrNone(animation)),
                              1);
            // One missing target does not end the step: with three targets and the second
            // destroyed, the first and third are still stopped.
            continue;
        }
        // Comes before the search for the Animation, so the saver drops its record even when the
        // target turns out to have nothing to stop. An object without a saver is normal and is not
        // reported.
        if (qv::Ref<AnimationSaver> saver = target->GetComponent<AnimationSaver>(); qv::IsLive(saver.get()))
            saver->Forget(animation);
        qv::Ref<TarvoEngine::Animation> component = target->GetComponent<TarvoEngine::Animation>();
        if (!qv::IsLive(component.get()))
        {
            qv::Ref<System::String> message =
                System::String::Concat(QV_STR(u"Stop Saved Animation: no Animation on "), target->get_name(),
                                       QV_STR(u" to stop "), ClipOrNone(animation));
            // Unlike a missing target, which goes to the graph log, a live object without the
            // component is reported through GameDebug with the object as context.
            GameDebug::Assert(false, message);
            GameDebug::Warn(message, target);
            continue;
        }
        // Stops the named clip, not the whole component, so other clips playing on the target are
        // left running.
        component->Stop(animation);
    }
}

void SwapBoxesEvent::Start()
{
    // A null result makes the condition false, so Start returns normally without a subscription.
    // RelaySource has already reported the reason, and nothing is thrown.
    if (qv::Ref<PuzzleItemBoxSpinner> spinner =
            RelaySource<PuzzleItemBoxSpinner>(get_gameObject(), u"SwapBoxesEvent: no box "
                                                                u"spinner"))
        spinner->add_BoxesSwapped(qv::MakeDelegate<PuzzleItem::Handler, &SwapBoxesEvent::OnBoxesSwapped>(this));
}

void SwapBoxesEvent::OnBoxesSwapped(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // The spinner's sender and arguments are dropped; graphs see this component as the source,
    // whichever spinner raised the event.
    RaiseEvent(OnSwapBoxes, this);
}

void TarotCardPlacedEvent::Start()
{
    // Works like the swap-box relay with another item type; the handler type comes from
    // PuzzleItem, so both items' events take the same delegate.
    if (qv::Ref<PuzzleItemTarotCardReceiver> receiver =
            RelaySource<PuzzleItemTarotCardReceiver>(get_gameObject(), u"TarotCardPlacedEvent: no tarot card receiver"))
        receiver->add_CardPlaced(qv::MakeDelegate<PuzzleItem::Handler, &TarotCardPlacedEvent::OnItemCardPlaced>(this));
}

void TarotCardPlacedEvent::OnItemCardPlaced(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // Passes on each placement the receiver announces and keeps no record, so a graph that
    // subscribes later does not hear of earlier cards.
    RaiseEvent(OnCardPlaced, this);
}
} // namespace Game
