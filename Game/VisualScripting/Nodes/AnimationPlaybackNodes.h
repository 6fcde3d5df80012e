/*
 * Declares two groups of nodes. The playing nodes remember one target and clip between calls: the
 * play method fills that state, and Update polls it and clears it before raising an event, so a
 * cleared target means nothing is being watched. The rewind and set-state nodes act at once and
 * remember nothing about the animation. Event handlers are kept in fields marked as not
 * serialized, unlike the watch state. The class list at the end drives the type definitions in the
 * source file.
 */
#pragma once
// Animation playback nodes over the legacy Animation component, by animation name: play (plain,
// additive over mixing transforms, cross-fading) and hear the end or the "play next" point, rewind,
// and set a state's layer, normalised time or speed.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/Animation.h"

namespace Game
{
using AnimationTargets = qv::Array<qv::Ref<TarvoEngine::GameObject>>;
// The playing nodes' start of a clip's state: the speed (a factor of exactly 0 plays at 1), the
// optional stop-all (the default clip, stopping every other), a backward play from the end, the
// wrap mode.
qv::Ref<TarvoEngine::AnimationState> PrepareAnimationState(qv::Ref<TarvoEngine::Animation> animation,
                                                           qv::Ref<System::String> name, float speedFactor,
                                                           int32_t wrapMode, bool stopOthers);
// The end and "play next" watch the additive and cross-fading nodes share.
struct PlayNextWatch;

// "Play Animation".
#define GAME_PLAY_NAMED_ANIMATION_FIELDS(F)                                                                            \
    F(private, qv::Ref<TarvoEngine::GameObject>, currentTarget, )                                                      \
    F(private, qv::Ref<System::String>, animationName, )                                                               \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
// Watches a single play at a time. Finished is raised from Update, at the first poll that finds
// the clip no longer playing.
class PlayNamedAnimationNode final : public LogicNode
{
    QV_CLASS(PlayNamedAnimationNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(PlayNamedAnimationNode, GAME_PLAY_NAMED_ANIMATION_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    // Accepts several targets, but CurrentTarget and Finished concern the last one that was
    // actually started.
    void In(qv::Ref<AnimationTargets> target, qv::Ref<System::String> animation, float speedFactor, int32_t wrapMode,
            bool stopOtherAnimation);
    // Raises Finished at most once per call to In, because the target is cleared first.
    void Update();
    // Constant, so it does not tell whether a clip was started or has ended; Finished reports the
    // end.
    bool get_Out() const { return true; }
    // Null before the first play and again once the end has been noticed.
    qv::Ref<TarvoEngine::GameObject> get_CurrentTarget() const { return currentTarget; }
};
#undef GAME_PLAY_NAMED_ANIMATION_FIELDS

// "Play Animation (Additive)".
#define GAME_PLAY_ANIMATION_ADDITIVE_FIELDS(F)                                                                         \
    F(private, qv::Ref<TarvoEngine::GameObject>, currentTarget, )                                                      \
    F(private, qv::Ref<System::String>, animationName, )                                                               \
    F(private, float, playNextTime, )                                                                                  \
    F(private, bool, playNextRaised, )                                                                                 \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )                                                             \
    F(private_nonserialized, qv::Ref<Handler>, PlayNext, )                                                             \
    F(private_nonserialized, qv::Ref<Handler>, Stopped, )
// playNextTime is the distance before the clip's end at which PlayNext is due, and playNextRaised
// records that this play has already raised it or was stopped. Stopped comes directly from Stop,
// while the other two events come from Update.
class PlayAnimationAdditiveNode final : public LogicNode
{
    QV_CLASS(PlayAnimationAdditiveNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(PlayAnimationAdditiveNode, GAME_PLAY_ANIMATION_ADDITIVE_FIELDS)
    GAME_NODE_EVENT(Finished)
    GAME_NODE_EVENT(PlayNext)
    GAME_NODE_EVENT(Stopped)
  public:
    // Takes one target; the array holds the objects whose transforms limit the mix. The array must
    // not be null when the target is alive, and neither may its entries.
    void Play(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation,
              qv::Ref<AnimationTargets> mixingTransform, float speedFactor, float blendWeight, float fadeLength,
              float playNextTimeValue, int32_t setToLayer, int32_t wrapMode);
    // Has the same parameters as Play but reads only target, mixingTransform, fadeLength and
    // setToLayer. The clip is the one last played, so Play has to come first.
    void Stop(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation,
              qv::Ref<AnimationTargets> mixingTransform, float speedFactor, float blendWeight, float fadeLength,
              float playNextTimeValue, int32_t setToLayer, int32_t wrapMode);
    // After the "play next" point has been reached the watch ends, and Finished is not raised for
    // that play.
    void Update();
    bool get_Out() const { return true; }

  private:
    // The shared watch reads and writes the private fields directly, so renaming one means
    // changing the watch and the cross-fading node as well.
    friend struct PlayNextWatch;
};
#undef GAME_PLAY_ANIMATION_ADDITIVE_FIELDS

// "Play Animation (Cross Fading)".
#define GAME_PLAY_ANIMATION_CROSS_FADING_FIELDS(F)                                                                     \
    F(private, qv::Ref<TarvoEngine::GameObject>, currentTarget, )                                                      \
    F(private, float, playNextTime, )                                                                                  \
    F(private, qv::Ref<System::String>, animationName, )                                                               \
    F(private, bool, playNextRaised, )                                                                                 \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )                                                             \
    F(private_nonserialized, qv::Ref<Handler>, PlayNext, )
// Follows the same watch as the additive node but takes a list of targets and has no Stopped
// event. Its Finished also depends on Update being called after In.
class PlayAnimationCrossFadingNode final : public LogicNode
{
    QV_CLASS(PlayAnimationCrossFadingNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(PlayAnimationCrossFadingNode, GAME_PLAY_ANIMATION_CROSS_FADING_FIELDS)
    GAME_NODE_EVENT(Finished)
    GAME_NODE_EVENT(PlayNext)
  public:
    // fadeLength is handed to CrossFade, while playNextTimeValue only sets when PlayNext is due;
    // the two are independent. A value of 0 for the latter leaves Finished as the only event.
    void In(qv::Ref<AnimationTargets> target, qv::Ref<System::String> animation, float speedFactor, float fadeLength,
            float playNextTimeValue, int32_t wrapMode, bool stopOtherAnimation);
    // Ends the watch by raising PlayNext early, or Finished at the end, followed by PlayNext if
    // the early point was missed.
    void Update();
    bool get_Out() const { return true; }

  private:
    // Gives the watch access to the same set of private fields as in the additive node.
    friend struct PlayNextWatch;
};
#undef GAME_PLAY_ANIMATION_CROSS_FADING_FIELDS

// "Rewind Animation": an empty name rewinds every animation of each target.
class RewindAnimationNode final : public LogicNode
{
    // Raises no event, but still declares a Handler because the type definition macro refers to
    // one for every listed class.
    QV_CLASS(RewindAnimationNode, LogicNode)
    GAME_NODE_HANDLER
  public:
    RewindAnimationNode() = default;
    // Targets are handled independently, and null or destroyed entries are passed over.
    void In(qv::Ref<AnimationTargets> target, qv::Ref<System::String> animationName);
    bool get_Out() const { return true; }
};

// The set-state nodes: look the state up, set one property, raise Out.
#define GAME_SET_ANIMATION_STATE_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, Out, )
// Here Out is an event, not the constant property of the playing nodes, so it is raised only after
// the layer was set.
class SetAnimationLayerNode final : public LogicNode
{
    QV_CLASS(SetAnimationLayerNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(SetAnimationLayerNode, GAME_SET_ANIMATION_STATE_FIELDS)
    GAME_NODE_EVENT(Out)
  public:
    // The target must be alive and have an Animation component; there is no skip as in the
    // list-taking nodes.
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation, int32_t layer);
};
// "Normalized Position" clamped to [0, 1]; NaN is not set.
class SetNormalizedAnimationPositionNode final : public LogicNode
{
    QV_CLASS(SetNormalizedAnimationPositionNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(SetNormalizedAnimationPositionNode, GAME_SET_ANIMATION_STATE_FIELDS)
    GAME_NODE_EVENT(Out)
  public:
    // The position is a fraction of the clip: 0 is its start and 1 its end, whatever its length in
    // seconds.
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation, float normalizedPosition);
};
// The speed as given (0 stays 0).
class SetAnimationSpeedNode final : public LogicNode
{
    QV_CLASS(SetAnimationSpeedNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(SetAnimationSpeedNode, GAME_SET_ANIMATION_STATE_FIELDS)
    GAME_NODE_EVENT(Out)
  public:
    // Changes the speed only; a negative factor does not move the time to the end as the playing
    // nodes do.
    void In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation, float speedFactor);
};
#undef GAME_SET_ANIMATION_STATE_FIELDS

// A class left out of this list gets neither its type definition nor its Handler delegate
// definition, since the source file expands both from here.
#define GAME_ANIMATION_PLAYBACK_NODE_CLASSES(X)                                                                        \
    X(PlayNamedAnimationNode)                                                                                          \
    X(PlayAnimationAdditiveNode)                                                                                       \
    X(PlayAnimationCrossFadingNode)                                                                                    \
    X(RewindAnimationNode) X(SetAnimationLayerNode) X(SetNormalizedAnimationPositionNode) X(SetAnimationSpeedNode)
} // namespace Game
