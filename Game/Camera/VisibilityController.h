#pragma once
// Shows and hides a group of renderers as one unit: the object's own renderer, or with
// includeChildren every renderer below it that no nested controller owns. A nested controller
// follows its parent's hiding and returns to its own request when the parent shows again; a
// component on a renderer's object takes that renderer over by marking the visibility message
// handled. The shown and requested values are saved.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{
class VisibilityMessage;

#define GAME_VISIBILITY_CONTROLLER_STATE_FIELDS(F)                                                                     \
    F(public, bool, shown, )                                                                                           \
    F(public, bool, requested, )
class VisibilityControllerState final : public SavedState
{
    QV_CLASS(VisibilityControllerState, SavedState)
    QV_FIELDS(VisibilityControllerState, GAME_VISIBILITY_CONTROLLER_STATE_FIELDS)
};
#undef GAME_VISIBILITY_CONTROLLER_STATE_FIELDS

class VisibilityController;
using RendererList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Renderer>>;
using ControllerList = System::Collections::Generic::List<qv::Ref<VisibilityController>>;
#define GAME_VISIBILITY_CONTROLLER_FIELDS(F)                                                                           \
    F(public, bool, visible, true)                                                                                     \
    F(public, bool, includeChildren, )                                                                                 \
    F(public, bool, followParent, true)                                                                                \
    F(private_nonserialized, qv::Ref<RendererList>, m_Renderers, qv::New<RendererList>())                              \
    F(private_nonserialized, qv::Ref<ControllerList>, m_Nested, qv::New<ControllerList>())                             \
    F(private_nonserialized, qv::Ref<VisibilityMessage>, m_Message, )                                                  \
    F(private_nonserialized, bool, m_Requested, )                                                                      \
    F(private_nonserialized, bool, m_Shown, )                                                                          \
    F(private_nonserialized, bool, m_Effective, )                                                                      \
    F(private_nonserialized, bool, m_EffectiveValid, )
class VisibilityController final : public SaveableBehaviour
{
    QV_CLASS(VisibilityController, SaveableBehaviour)
    QV_FIELDS(VisibilityController, GAME_VISIBILITY_CONTROLLER_FIELDS)
  public:
    // Collects the renderers, applies the effective visibility, then keeps its own request.
    void Start();
    void SetVisible(bool v);
    bool IsVisible() const { return m_Shown; }
    bool get_IsVisible() const { return m_Shown; }
    bool get_Requested() const { return m_Requested; }
    // Computed once: hidden when a followed ancestor controller is.
    bool IsEffectivelyVisible();
    // The visibility message from the controller above (it marks the message handled).
    void OnParentVisibility(qv::Ref<VisibilityMessage> message);
    qv::Ref<RendererList> get_Renderers() const { return m_Renderers; }
    // The renderers, and beside each the controller on its object when that is another one (found
    // once here, so SetVisible asks no object for its components).
    void CollectRenderers();

    qv::Ref<SavedState> CreateState() override { return qv::New<VisibilityControllerState>(); }
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_VISIBILITY_CONTROLLER_FIELDS
} // namespace Game
