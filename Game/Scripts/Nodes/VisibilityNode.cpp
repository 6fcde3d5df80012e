/*
 * Changes the visibility of a list of objects and reports it to the graph. Show, Hide and Toggle
 * differ only in the Change they pass to Apply and the event they raise. The event comes after
 * Apply, so listeners run once the whole list has been handled, and an exception from Apply leaves
 * it unraised.
 */
#include "Game/Scripts/Nodes/VisibilityNode.h"

#include "Game/Camera/VisibilityController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::VisibilityNode::Handler, "", "Handler", Game::VisibilityNode)
QV_DEFINE_TYPE(Game::VisibilityNode, "", "VisibilityNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Toggle");
    t.Attr(&MetaFriendlyName::s_Type, "Toggle Visibility");
    t.Attr(&MetaDescription::s_Type, "Toggles the enabled state of the renderer");
    t.FieldAttr("Shown", &MetaFriendlyName::s_Type, "Turned On");
    t.FieldAttr("Hidden", &MetaFriendlyName::s_Type, "Turned Off");
    t.FieldAttr("Toggled", &MetaFriendlyName::s_Type, "Toggled");
    t.Method<&VisibilityNode::Show>("Show");
    t.Method<&VisibilityNode::Hide>("Hide");
    t.Method<&VisibilityNode::Toggle>("Toggle");
    t.Method<&VisibilityNode::get_Out>("get_Out");
    t.Method<&VisibilityNode::add_Shown>("add_Shown");
    t.Method<&VisibilityNode::remove_Shown>("remove_Shown");
    t.Method<&VisibilityNode::add_Hidden>("add_Hidden");
    t.Method<&VisibilityNode::remove_Hidden>("remove_Hidden");
    t.Method<&VisibilityNode::add_Toggled>("add_Toggled");
    t.Method<&VisibilityNode::remove_Toggled>("remove_Toggled");
}

namespace Game
{
void VisibilityNode::Show(qv::Ref<NodeTargets> Target)
{
    Apply(Target, Change::Show);
    RaiseEvent(Shown, this);
}

void VisibilityNode::Hide(qv::Ref<NodeTargets> Target)
{
    Apply(Target, Change::Hide);
    RaiseEvent(Hidden, this);
}

// The flip is decided for each object from its own state, so a mixed list stays mixed: shown and
// hidden become hidden and shown, unless a controller refuses.
void VisibilityNode::Toggle(qv::Ref<NodeTargets> Target)
{
    Apply(Target, Change::Flip);
    RaiseEvent(Toggled, this);
}

void VisibilityNode::Apply(const qv::Ref<NodeTargets>& targets, Change change)
{
    if (targets.IsNull())
        qv::ThrowNullReference();
    for (int32_t i = 0; i < targets->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = targets->Data()[i];
        // A dead entry is passed over without a warning, and the rest are still handled.
        if (!qv::IsLive(entry.get()))
            continue;
        qv::Ref<VisibilityController> controller = entry->GetComponent<VisibilityController>();
        if (qv::IsLive(controller.get()))
        {
            // Outside a flip the comparison itself is the value: Show gives true and Hide gives
            // false.
            controller->SetVisible(change == Change::Flip ? !controller->get_IsVisible() : change == Change::Show);
            // Going on to the renderer would bypass the controller's veto and warn about a
            // controller that is there.
            continue;
        }
        // The warning is given before the renderer lookup, so an object with neither component is
        // still named.
        qv::Ref<System::String> warning =
            System::String::Concat(GraphRuntimeLiterals::VisibilityNoController(), entry->get_name());
        // The flip names its object as the warning's context; show and hide carry the name only.
        if (change == Change::Flip)
            GameDebug::Warn(warning, entry);
        else
            TarvoEngine::Debug::LogWarning(warning);
        qv::Ref<TarvoEngine::Renderer> renderer = entry->GetComponent<TarvoEngine::Renderer>();
        if (!qv::IsLive(renderer.get()))
            continue;
        renderer->set_enabled(change == Change::Flip ? !renderer->get_enabled() : change == Change::Show);
    }
}
} // namespace Game
