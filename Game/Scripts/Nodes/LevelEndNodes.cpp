/*
 * Connects a puzzle item's locked touches to the graphs and lets graphs end the level. The event
 * component looks up its item once, in Start, and from then on each locked touch passes through
 * OnItemLockedTouch to the graph's subscribers. The two level-end nodes hold no state and both
 * finish in the controller's EndLevel; the demo one first compares its argument with a stored
 * preference.
 */
#include "Game/Scripts/Nodes/LevelEndNodes.h"

#include "Game/Core/GameController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::LockedTouchEvent::Handler, "", "Handler", Game::LockedTouchEvent)
QV_DEFINE_TYPE(Game::LockedTouchEvent, "", "LockedTouchEvent")
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Locked Touch");
    t.Attr(&MetaDescription::s_Type, "Fired when the attached PuzzleItem is touched while locked");
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Nodeloom/Events/Locked Touch");
    t.FieldAttr("OnLockedTouch", &MetaFriendlyName::s_Type, "On Locked Touch");
    // Reflection lists Start and the item handler as private although the C++ class declares them
    // public.
    t.Method<&LockedTouchEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LockedTouchEvent::OnItemLockedTouch>("OnItemLockedTouch", qv::kMethodAttrPrivate);
    t.Method<&LockedTouchEvent::add_OnLockedTouch>("add_OnLockedTouch");
    t.Method<&LockedTouchEvent::remove_OnLockedTouch>("remove_OnLockedTouch");
}
QV_DEFINE_TYPE(Game::LevelCompleteNode, "", "LevelCompleteNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Level Complete");
    t.Attr(&MetaDescription::s_Type, "Tell the game controller that the level is finished");
    t.Method<&LevelCompleteNode::In>("In");
}
QV_DEFINE_TYPE(Game::LevelCompleteDemoNode, "", "LevelCompleteDemoNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Level Complete Demo");
    t.Attr(&MetaDescription::s_Type, "Tell the game controller that the level is finished");
    t.Method<&LevelCompleteDemoNode::In>("In");
}

namespace Game
{
void LockedTouchEvent::Start()
{
    qv::Ref<PuzzleItem> item = get_gameObject()->GetComponent<PuzzleItem>();
    const bool present = qv::IsLive(item.get());
    // Built before the check because the assertion takes it in either case and the warning uses
    // the same text.
    qv::Ref<System::String> message =
        System::String::Concat(GraphRuntimeLiterals::LockedTouchNoItem(), get_gameObject()->get_name());
    GameDebug::Assert(present, message);
    if (!present)
    {
        GameDebug::Warn(message, get_gameObject());
        // Leaves Start before the subscription below, which would otherwise be made on a missing
        // item.
        qv::ThrowNullReference();
    }
    item->add_LockedTouch(qv::MakeDelegate<PuzzleItem::Handler, &LockedTouchEvent::OnItemLockedTouch>(this));
}

void LockedTouchEvent::OnItemLockedTouch(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    RaiseEvent(OnLockedTouch, this);
}

void LevelCompleteNode::In()
{
    GameController::get_Instance()->EndLevel();
}

void LevelCompleteDemoNode::In(int32_t endPoint)
{
    // With nothing stored the lookup yields 2, so In(2) ends the level and In(3) does nothing;
    // with 3 stored it is the other way round. A mismatch is silent.
    if (TarvoEngine::PlayerPrefs::GetInt(GraphRuntimeLiterals::DemoEndPointKey(), kDefaultEndPoint) == endPoint)
        GameController::get_Instance()->EndLevel();
}
} // namespace Game
