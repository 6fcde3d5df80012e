/*
 * Starts animation clips by name on the targets' Animation components and reports their progress
 * through events. A play call stores the target and clip name; Update then polls that target and
 * raises the end events, so nothing is reported unless Update keeps being called. When a list of
 * targets is played, each accepted one is started but only the last is watched. A new play call
 * drops the earlier watch without raising Finished for it. The set-state nodes keep no watch and
 * raise Out within the call.
 */
#include "Game/VisualScripting/Nodes/AnimationPlaybackNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

#define GAME_DEFINE_ANIMATION_NODE_(Name)                                                                              \
    QV_DEFINE_TYPE(Game::Name, "", #Name) {}                                                                           \
    QV_DEFINE_NESTED_DELEGATE(Game::Name::Handler, "", "Handler", Game::Name)
// Each class gets its type definition and a nested Handler delegate of its own, so every class in
// the list must declare a Handler.
GAME_ANIMATION_PLAYBACK_NODE_CLASSES(GAME_DEFINE_ANIMATION_NODE_)
#undef GAME_DEFINE_ANIMATION_NODE_

namespace Game
{
namespace
{
using TarvoEngine::Animation;
using TarvoEngine::AnimationState;

// The component is looked up afresh on each call; the nodes store only the object.
qv::Ref<Animation> AnimationOf(qv::Ref<TarvoEngine::GameObject> target)
{
    return target->GetComponent<Animation>();
}

// The playing nodes' speed rule: a factor of exactly 0 plays at speed 1.
float PlaySpeed(float speedFactor)
{
    // Only zero is replaced, and -0.0 compares equal to it; small and negative factors pass
    // through unchanged.
    return speedFactor == 0.0f ? 1.0f : speedFactor;
}

} // namespace

// Readies the state but does not start the named clip; the caller follows with Play or CrossFade.
qv::Ref<AnimationState> PrepareAnimationState(qv::Ref<Animation> animation, qv::Ref<System::String> name,
                                              float speedFactor, int32_t wrapMode, bool stopOthers)
{
    qv::Ref<AnimationState> state = animation->get_Item(name);
    state->set_speed(PlaySpeed(speedFactor));
    // Has to come before the caller starts the named clip, since a later stop-all would stop that
    // clip too.
    if (stopOthers)
        animation->Play(TarvoEngine::PlayMode::StopAll);
    // A 2-second clip with factor -1 starts at time 2. For a forward play the state's time is not
    // touched here.
    if (speedFactor < 0.0f)
        state->set_time(state->get_length());
    state->set_wrapMode(static_cast<TarvoEngine::WrapMode>(wrapMode));
    return state;
}

// The watch of the cross-fading and additive nodes: at the "play next" point PlayNext alone, at the
// end Finished and then PlayNext when this play has not raised it yet.
struct PlayNextWatch
{
    // Works on any node that has the watch fields and both events under these names, and that
    // names this struct as a friend so the private ones can be read.
    template <class Node> static void Run(Node& node)
    {
        // The target also tests false once its object has been destroyed, so such a watch goes
        // quiet and raises nothing.
        if (!node.currentTarget)
            return;
        qv::Ref<Animation> animation = AnimationOf(node.currentTarget);
        qv::Ref<AnimationState> state = animation->get_Item(node.animationName);
        // With a 2-second clip and playNextTime 0.5 this holds from time 1.5 on. Zero or a
        // negative value turns the early point off.
        if (node.playNextTime > 0.0f && state->get_time() >= state->get_length() - node.playNextTime)
        {
            // Cleared before the event, so the point is reported once and a target stored by a
            // handler that starts a new play is not wiped afterwards.
            node.currentTarget = nullptr;
            if (HasSubscribers(node.PlayNext))
            {
                // Set before raising, because a handler that plays again resets the flag to false
                // and that reset must survive.
                node.playNextRaised = true;
                RaiseEvent(node.PlayNext, &node);
            }
            return;
        }
        if (animation->IsPlaying(node.animationName))
            return;
        node.currentTarget = nullptr;
        RaiseEvent(node.Finished, &node);
        // Reached when the clip ended between two polls: for a 2-second clip and playNextTime 0.1,
        // polls at 1.85 and 2.05 miss the point at 1.9, so PlayNext follows Finished.
        if (!node.playNextRaised && node.playNextTime > 0.0f && HasSubscribers(node.PlayNext))
        {
            node.playNextRaised = true;
            RaiseEvent(node.PlayNext, &node);
        }
    }
};

void PlayNamedAnimationNode::In(qv::Ref<AnimationTargets> target, qv::Ref<System::String> animation, float speedFactor,
                                int32_t wrapMode, bool stopOtherAnimation)
{
    // Forgets the earlier play first; if no target below has the clip, Update has nothing to
    // report.
    currentTarget = nullptr;
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = target->Data()[i];
        // A null reference throws, while a destroyed object is logged and skipped below. Entries
        // before a null one have already been started.
        if (entry.IsNull())
            qv::ThrowNullReference();
        if (!entry)
        {
            // A destroyed object has no name left to read: its text form says so.
            GraphRuntime::Log(System::String::Concat(QV_STR(u"Play Animation: the target "), entry->ToString(),
                                                     QV_STR(u" is gone; not playing "), animation),
                              1);
            continue;
        }
        qv::Ref<Animation> component = AnimationOf(entry);
        // A target without the clip is passed over and does not replace the one being watched.
        if (!component->GetClip(animation))
            continue;
        // Overwritten for each accepted entry: when A and then B are started, only B's end raises
        // Finished.
        currentTarget = entry;
        animationName = animation;
        PrepareAnimationState(component, animation, speedFactor, wrapMode, stopOtherAnimation);
        component->Play(animation);
    }
}

void PlayNamedAnimationNode::Update()
{
    // Stopping the clip by other means also counts as the end, since only IsPlaying is consulted.
    if (currentTarget && !AnimationOf(currentTarget)->IsPlaying(animationName))
    {
        currentTarget = nullptr;
        RaiseEvent(Finished, this);
    }
}

void PlayAnimationCrossFadingNode::In(qv::Ref<AnimationTargets> target, qv::Ref<System::String> animation,
                                      float speedFactor, float fadeLength, float playNextTimeValue, int32_t wrapMode,
                                      bool stopOtherAnimation)
{
    currentTarget = nullptr;
    playNextTime = playNextTimeValue;
    // Allows this play to raise PlayNext again after an earlier one did.
    playNextRaised = false;
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = target->Data()[i];
        // Skips null and destroyed entries alike, with no log line, unlike the plain play node.
        if (!entry)
            continue;
        currentTarget = entry;
        animationName = animation;
        qv::Ref<Animation> component = AnimationOf(entry);
        PrepareAnimationState(component, animation, speedFactor, wrapMode, stopOtherAnimation);
        component->CrossFade(animation, fadeLength);
    }
}

void PlayAnimationCrossFadingNode::Update()
{
    PlayNextWatch::Run(*this);
}

void PlayAnimationAdditiveNode::Play(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation,
                                     qv::Ref<AnimationTargets> mixingTransform, float speedFactor, float blendWeight,
                                     float fadeLength, float playNextTimeValue, int32_t setToLayer, int32_t wrapMode)
{
    currentTarget = nullptr;
    playNextTime = playNextTimeValue;
    playNextRaised = false;
    // With a null or destroyed target the node stays idle: the earlier watch is already cleared
    // and no event follows.
    if (!target)
        return;
    currentTarget = target;
    animationName = animation;
    qv::Ref<Animation> component = AnimationOf(target);
    qv::Ref<AnimationState> state = component->get_Item(animation);
    state->set_speed(PlaySpeed(speedFactor));
    // The time is always set, so a forward play restarts at 0; PrepareAnimationState would leave
    // it where it was.
    state->set_time(speedFactor < 0.0f ? state->get_length() : 0.0f);
    state->set_wrapMode(static_cast<TarvoEngine::WrapMode>(wrapMode));
    const int32_t n = mixingTransform->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> mix = mixingTransform->Data()[i];
        if (mix.IsNull())
            qv::ThrowNullReference();
        // Mixing transform, layer and blend are applied once per entry, with the same layer,
        // weight and fade length each time.
        state->AddMixingTransform(mix->get_transform(), true);
        state->set_layer(setToLayer);
        component->Blend(animation, blendWeight, fadeLength);
    }
}

void PlayAnimationAdditiveNode::Stop(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String>,
                                     qv::Ref<AnimationTargets> mixingTransform, float, float, float fadeLength, float,
                                     int32_t setToLayer, int32_t)
{
    currentTarget = nullptr;
    // Together with the cleared target this keeps the stopped play from raising PlayNext or
    // Finished.
    playNextRaised = true;
    if (target)
    {
        qv::Ref<Animation> component = AnimationOf(target);
        const int32_t n = mixingTransform->Length();
        for (int32_t i = 0; i < n; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> mix = mixingTransform->Data()[i];
            if (mix.IsNull())
                qv::ThrowNullReference();
            // Uses the name stored by the last Play; the animation argument is not read.
            qv::Ref<AnimationState> state = component->get_Item(animationName);
            state->RemoveMixingTransform(mix->get_transform());
            state->set_layer(setToLayer);
            // Fades the clip out by blending its weight to 0 over fadeLength.
            component->Blend(animationName, 0.0f, fadeLength);
        }
    }
    // Raised even when the target is gone, and without waiting for the fade to complete.
    RaiseEvent(Stopped, this);
}

void PlayAnimationAdditiveNode::Update()
{
    PlayNextWatch::Run(*this);
}

void RewindAnimationNode::In(qv::Ref<AnimationTargets> target, qv::Ref<System::String> animationName)
{
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = target->Data()[i];
        // Null and destroyed entries are skipped, so the remaining targets are still rewound.
        if (!entry)
            continue;
        if (!qv::StringEquals(animationName, QV_STR(u"")))
            AnimationOf(entry)->Rewind(animationName);
        else
            AnimationOf(entry)->Rewind();
    }
}

void SetAnimationLayerNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation,
                               int32_t layer)
{
    AnimationOf(target)->get_Item(animation)->set_layer(layer);
    RaiseEvent(Out, this);
}

void SetNormalizedAnimationPositionNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation,
                                            float normalizedPosition)
{
    qv::Ref<AnimationState> state = AnimationOf(target)->get_Item(animation);
    // NaN must be caught first: fmax(NaN, 0) returns 0, which would move the animation to its
    // start. Otherwise 1.7 becomes 1 and -0.2 becomes 0.
    if (!std::isnan(normalizedPosition))
        state->set_normalizedTime(std::fmin(std::fmax(normalizedPosition, 0.0f), 1.0f));
    // Out follows even when a NaN position was ignored.
    RaiseEvent(Out, this);
}

void SetAnimationSpeedNode::In(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> animation,
                               float speedFactor)
{
    // Does not go through PlaySpeed, so 0 holds the animation still instead of playing it at 1.
    AnimationOf(target)->get_Item(animation)->set_speed(speedFactor);
    RaiseEvent(Out, this);
}
} // namespace Game
