/*
 * Relays a path slider's point notification to logic graphs. Start looks up the slider on the same
 * object and subscribes OnSlidOverPoint to it; from then on each notification is turned into a
 * SlidOverPoint event whose args carry the point. The slider's handler passes just the object,
 * while the graph's handler takes a sender and an args object, so OnSlidOverPoint converts between
 * the two.
 */
#include "Game/Scripts/Nodes/PuzzleItemPathSliderSlidOverPointEvent.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::SlidOverPointEventArgs, "", "SlidOverPointEventArgs")
{
    t.Method<&SlidOverPointEventArgs::get_Point>("get_Point");
}
// The delegate is a namespace-level struct in C++ but is registered as the type Handler nested in
// the event class.
QV_DEFINE_NESTED_DELEGATE(Game::SlidOverPointHandler, "", "Handler", Game::PuzzleItemPathSliderSlidOverPointEvent)
QV_DEFINE_TYPE(Game::PuzzleItemPathSliderSlidOverPointEvent, "", "PuzzleItemPathSliderSlidOverPointEvent")
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Puzzle Item Path Slider Slid Over Point");
    t.Attr(&MetaDescription::s_Type,
           "Fired when the attached PuzzleItemPathSlider has slid over one of the puzzle points");
    // The same menu path as the inventory-drop event, as the designer lists it.
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Nodeloom/Events/Inventory Dropped On Receiver");
    // The string has to match the field's name in the header; a rename must change both.
    t.FieldAttr("SlidOverPoint", &MetaFriendlyName::s_Type, "Slid Over Point");
    t.Method<&PuzzleItemPathSliderSlidOverPointEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPathSliderSlidOverPointEvent::OnSlidOverPoint>("OnSlidOverPoint", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPathSliderSlidOverPointEvent::add_SlidOverPoint>("add_SlidOverPoint");
    t.Method<&PuzzleItemPathSliderSlidOverPointEvent::remove_SlidOverPoint>("remove_SlidOverPoint");
}

namespace Game
{
void PuzzleItemPathSliderSlidOverPointEvent::Start()
{
    qv::Ref<PuzzleItemPathSlider> item = get_gameObject()->GetComponent<PuzzleItemPathSlider>();
    if (!qv::IsLive(item.get()))
    {
        GameDebug::AssertAndWarn(Names::kSlidOverPointNoItem, get_gameObject());
        return;
    }
    // Every run of Start adds a subscription, so it should run once per component, or each point
    // would be relayed more than once.
    item->add_SlidOverPoint(
        qv::MakeDelegate<PuzzleItemPathSlider::Handler, &PuzzleItemPathSliderSlidOverPointEvent::OnSlidOverPoint>(
            this));
}

void PuzzleItemPathSliderSlidOverPointEvent::OnSlidOverPoint(qv::Ref<TarvoEngine::GameObject> point)
{
    RaiseEvent(SlidOverPoint, this,
               [&]
               {
                   // Built inside the lambda, so RaiseEvent decides whether the args are
                   // allocated. Each one is a new object, so a listener that keeps it does not see
                   // it change at the next point.
                   qv::Ref<SlidOverPointEventArgs> e = qv::New<SlidOverPointEventArgs>();
                   e->Point = point;
                   return e;
               });
}
} // namespace Game
