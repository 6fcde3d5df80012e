#pragma once
// "Play Saved Animation" starts a legacy clip on each target, tells the target's animation saver
// and raises Finished once when the last started target's clip has stopped; "Play Portal Saved
// Animation" hands a clip to the portal camera animator and raises Finished once it is idle. Each
// holds at most one input block and gives it back exactly once: when the watch ends (also because
// the tracked object was destroyed), when an In leaves it nothing to watch or replaces the watch
// without blocking, and in OnDestroy (called by the owning graph).
#include "Game/Scripts/Scene/Portal.h"
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"

namespace Game
{
#define GAME_PLAY_ANIMATION_NODE_FIELDS(F)                                                                             \
    F(private, qv::Ref<TarvoEngine::GameObject>, target, )                                                             \
    F(private, qv::Ref<System::String>, animationName, )                                                               \
    F(private, bool, blocking, )                                                                                       \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
class PlayAnimationNode final : public LogicNode
{
    QV_CLASS(PlayAnimationNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(PlayAnimationNode, GAME_PLAY_ANIMATION_NODE_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    // A null or destroyed target warns (graph log, level 1) and is skipped; one without the clip is
    // skipped silently; a looping clip never holds the input.
    void In(qv::Ref<AnimationTargets> targets, qv::Ref<System::String> animation, float speedFactor, int32_t wrapMode,
            bool stopOtherAnimation, bool blockInput, bool shouldSave);
    void Update();
    void OnDestroy();
    bool get_Out() const { return true; }
    qv::Ref<TarvoEngine::GameObject> get_Target() const { return target; }
    bool get_Blocking() const { return blocking; }
};
#undef GAME_PLAY_ANIMATION_NODE_FIELDS

#define GAME_PLAY_PORTAL_ANIMATION_NODE_FIELDS(F)                                                                      \
    F(private, qv::Ref<TarvoEngine::GameObject>, target, )                                                             \
    F(private, bool, blocking, )                                                                                       \
    F(private, qv::Ref<PortalCameraAnimator>, animator, )                                                              \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
class PlayPortalAnimationNode final : public LogicNode
{
    QV_CLASS(PlayPortalAnimationNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(PlayPortalAnimationNode, GAME_PLAY_PORTAL_ANIMATION_NODE_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    // shouldSave is accepted and not used.
    void In(qv::Ref<PortalCameraAnimator> portalAnimator, qv::Ref<TarvoEngine::GameObject> animatedObject,
            qv::Ref<System::String> animation, qv::Ref<TarvoEngine::Transform> endTransform, float blendSpeed,
            bool blockInput, bool shouldSave);
    void Update();
    void OnDestroy();
    bool get_Out() const { return true; }
    bool get_Blocking() const { return blocking; }
};
#undef GAME_PLAY_PORTAL_ANIMATION_NODE_FIELDS

#define GAME_PLAY_ANIMATION_NODE_CLASSES(X) X(PlayAnimationNode) X(PlayPortalAnimationNode)
} // namespace Game
