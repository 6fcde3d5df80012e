/*
 * Registers the slider node's labels and methods, then bridges one puzzle component to the graphs.
 * Start looks the component up once and subscribes OnSliderMoved to it; from then on each
 * notification goes out through RaiseEvent. Start has to run before the first movement a graph
 * should hear about, and a component added later is not picked up.
 */
#include "Game/Scripts/Nodes/TempleSliderMovedEvent.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::TempleSliderMovedEvent::Handler, "", "Handler", Game::TempleSliderMovedEvent)
QV_DEFINE_TYPE(Game::TempleSliderMovedEvent, "", "TempleSliderMovedEvent")
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Temple slider moved");
    t.Attr(&MetaDescription::s_Type, "Custom event for the slider puzzle in the Temple in Kestrelle, that reveals the "
                                     "crossbow trigger. Fired when one of the sliders moves.");
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Nodeloom/Events/TempleSliderMovedEvent");
    t.FieldAttr("Moved", &MetaFriendlyName::s_Type, "On move");
    t.Method<&TempleSliderMovedEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TempleSliderMovedEvent::OnSliderMoved>("OnSliderMoved", qv::kMethodAttrPrivate);
    t.Method<&TempleSliderMovedEvent::add_Moved>("add_Moved");
    t.Method<&TempleSliderMovedEvent::remove_Moved>("remove_Moved");
}

namespace Game
{
void TempleSliderMovedEvent::Start()
{
    qv::Ref<PuzzleItemPathSlider> slider = get_gameObject()->GetComponent<PuzzleItemPathSlider>();
    // A dead or missing component ends Start before the subscription, which would need a live
    // object to hook to.
    if (!qv::IsLive(slider.get()))
    {
        GameDebug::AssertAndWarn(Names::kTempleSliderMovedNoSlider, get_gameObject());
        return;
    }
    slider->add_SlidOverPoint(
        qv::MakeDelegate<PuzzleItemPathSlider::Handler, &TempleSliderMovedEvent::OnSliderMoved>(this));
}

// The point is left unnamed and dropped: listeners learn that a slider moved, not where it went.
void TempleSliderMovedEvent::OnSliderMoved(qv::Ref<TarvoEngine::GameObject>)
{
    RaiseEvent(Moved, this);
}
} // namespace Game
