/*
 * Passes a puzzle item's Solved event on to logic graphs. Start finds the item on the same object
 * and subscribes OnItemSolved, which raises OnSolved in its turn. Without a live item Start
 * reports the problem and subscribes nothing, so the component stays silent.
 */
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemSolvedEvent::Handler, "", "Handler", Game::PuzzleItemSolvedEvent)
QV_DEFINE_TYPE(Game::PuzzleItemSolvedEvent, "", "PuzzleItemSolvedEvent")
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Puzzle Item Solved");
    t.Attr(&MetaDescription::s_Type, "Fired when the attached PuzzleItem is solved.");
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Nodeloom/Events/PuzzleItemSolved");
    // Class data for the designer: adding the component does not add the item, so Start still checks.
    t.Attr(&TarvoEngine::RequiredComponentsAttribute::s_Type, "PuzzleItem, TarvoGame");
    t.FieldAttr("OnSolved", &MetaFriendlyName::s_Type, "On Solved");
    t.Method<&PuzzleItemSolvedEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemSolvedEvent::OnItemSolved>("OnItemSolved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemSolvedEvent::add_OnSolved>("add_OnSolved");
    t.Method<&PuzzleItemSolvedEvent::remove_OnSolved>("remove_OnSolved");
}

namespace Game
{
void PuzzleItemSolvedEvent::Start()
{
    qv::Ref<PuzzleItem> item = get_gameObject()->GetComponent<PuzzleItem>();
    bool present = qv::IsLive(item.get());
    // Built before the test because the assertion and the warning share it, so the text is put
    // together even when the item is present.
    qv::Ref<System::String> message =
        System::String::Concat(QV_STR(u"PuzzleItemSolvedEvent: no PuzzleItem on "), get_gameObject()->get_name());
    // Called on both paths with the result of the test; the branch below still has to return, as
    // the item is dereferenced after it.
    GameDebug::Assert(present, message);
    if (!present)
    {
        GameDebug::Warn(message, get_gameObject());
        return;
    }
    item->add_Solved(qv::MakeDelegate<PuzzleItem::Handler, &PuzzleItemSolvedEvent::OnItemSolved>(this));
}

// Both arguments are ignored, but the signature must match PuzzleItem::Handler for the delegate to
// bind.
void PuzzleItemSolvedEvent::OnItemSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    RaiseEvent(OnSolved, this);
}
} // namespace Game
