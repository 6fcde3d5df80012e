/*
 * Registers the UI base class with reflection as an abstract type, listing its overridable message
 * handlers and its two state tests by name. The handlers carry the family attribute, which is
 * protected access in .NET terms, although the C++ class declares them public.
 */
#include "Managed/UI/Events/UIBehaviourBase.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_ABSTRACT_TYPE(TarvoEngine::UI::UIBehaviourBase, "TarvoEngine.UI", "UIBehaviourBase")
{
    using B = TarvoEngine::UI::UIBehaviourBase;
    t.Method<&B::Awake>("Awake", qv::kMethodAttrFamily);
    t.Method<&B::OnEnable>("OnEnable", qv::kMethodAttrFamily);
    t.Method<&B::Start>("Start", qv::kMethodAttrFamily);
    t.Method<&B::OnDisable>("OnDisable", qv::kMethodAttrFamily);
    t.Method<&B::OnDestroy>("OnDestroy", qv::kMethodAttrFamily);
    // The state tests, this one and IsDestroyed, take the default attributes, unlike the handlers
    // around them.
    t.Method<&B::IsActive>("IsActive");
    t.Method<&B::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", qv::kMethodAttrFamily);
    t.Method<&B::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", qv::kMethodAttrFamily);
    t.Method<&B::OnTransformParentChanged>("OnTransformParentChanged", qv::kMethodAttrFamily);
    t.Method<&B::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", qv::kMethodAttrFamily);
    t.Method<&B::OnCanvasGroupChanged>("OnCanvasGroupChanged", qv::kMethodAttrFamily);
    t.Method<&B::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", qv::kMethodAttrFamily);
    t.Method<&B::IsDestroyed>("IsDestroyed");
}
