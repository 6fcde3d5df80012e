#pragma once
// The base of every UI component: the engine messages UI components handle, as overridable no-ops
// (a derived class runs the base version first), and the active and destroyed tests.
#include "Managed/TarvoEngine/Object.h"

namespace TarvoEngine::UI
{
class UIBehaviourBase : public TarvoEngine::GameBehaviour
{
    QV_CLASS(UIBehaviourBase, TarvoEngine::GameBehaviour)
  public:
    UIBehaviourBase() = default;
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The engine's active-and-enabled state (already false inside the disable handler).
    virtual bool IsActive() { return get_isActiveAndEnabled(); }
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}
    // True once the native object is gone.
    virtual bool IsDestroyed() { return !IsNativeObjectAlive(); }
};
} // namespace TarvoEngine::UI
