#pragma once
// "Toggle Visibility": shows, hides or flips whole objects, through their VisibilityController when
// they carry one (its vetoes hold), else through their Renderer with a warning naming the object.
// Each call raises its event once, also when no entry could change; a null list raises
// NullReferenceException before anything changes.
#include "Game/VisualScripting/Actions/FocusAndFlashNodes.h"

namespace Game
{
#define GAME_VISIBILITY_NODE_FIELDS(F)                                                                                 \
    F(private_nonserialized, qv::Ref<Handler>, Shown, )                                                                \
    F(private_nonserialized, qv::Ref<Handler>, Hidden, )                                                               \
    F(private_nonserialized, qv::Ref<Handler>, Toggled, )
class VisibilityNode final : public LogicNode
{
    QV_CLASS(VisibilityNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(VisibilityNode, GAME_VISIBILITY_NODE_FIELDS)
    GAME_NODE_EVENT(Shown)
    GAME_NODE_EVENT(Hidden)
    GAME_NODE_EVENT(Toggled)
  public:
    void Show(qv::Ref<NodeTargets> Target);
    void Hide(qv::Ref<NodeTargets> Target);
    void Toggle(qv::Ref<NodeTargets> Target);
    bool get_Out() const { return true; }

  private:
    enum class Change
    {
        Show,
        Hide,
        Flip
    };
    void Apply(const qv::Ref<NodeTargets>& targets, Change change);
};
#undef GAME_VISIBILITY_NODE_FIELDS
#define GAME_VISIBILITY_NODE_WITH_HANDLER_CLASSES(X) X(VisibilityNode)
} // namespace Game
