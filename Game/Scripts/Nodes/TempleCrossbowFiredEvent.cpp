/*
 * Relays the firing of a crossbow to logic graphs. Start looks for the PuzzleItemCrossbow on the
 * same object and subscribes OnCrossbowFired, which raises this component's own Fired event. If
 * there is no live crossbow, Start asserts and warns with the object and subscribes nothing.
 */
#include "Game/Scripts/Nodes/TempleCrossbowFiredEvent.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::TempleCrossbowFiredEvent, "", "TempleCrossbowFiredEvent")
{
    t.Attr(&MetaNodePath::s_Type, "Events/Plinket Events");
    t.Attr(&MetaFriendlyName::s_Type, "Crossbow Fired");
    t.Attr(&MetaDescription::s_Type,
           "Custom event for the crossbow in the Temple in Kestrelle. Fired when the attached "
           "crossbow is fired.");
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Nodeloom/Events/TempleCrossbowFiredEvent");
    // The label belongs to the field named by the first string, so renaming Fired means changing
    // it here too.
    t.FieldAttr("Fired", &MetaFriendlyName::s_Type, "On Fired");
    t.Method<&TempleCrossbowFiredEvent::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TempleCrossbowFiredEvent::OnCrossbowFired>("OnCrossbowFired", qv::kMethodAttrPrivate);
    t.Method<&TempleCrossbowFiredEvent::add_Fired>("add_Fired");
    t.Method<&TempleCrossbowFiredEvent::remove_Fired>("remove_Fired");
}

namespace Game
{
void TempleCrossbowFiredEvent::Start()
{
    qv::Ref<PuzzleItemCrossbow> crossbow = get_gameObject()->GetComponent<PuzzleItemCrossbow>();
    if (!qv::IsLive(crossbow.get()))
    {
        GameDebug::AssertAndWarn(Names::kTempleCrossbowFiredNoCrossbow, get_gameObject());
        return;
    }
    // This class's own Handler type is used for the crossbow's event, so both events must keep the
    // same delegate type.
    crossbow->add_Fired(qv::MakeDelegate<Handler, &TempleCrossbowFiredEvent::OnCrossbowFired>(this));
}

void TempleCrossbowFiredEvent::OnCrossbowFired(qv::Ref<System::Object>, qv::Ref<TempleCrossbowFiredEventArgs> args)
{
    // The sender becomes this component, while the crossbow's args object is passed on as it came,
    // not copied.
    RaiseEvent(Fired, this, [&] { return args; });
}
} // namespace Game
