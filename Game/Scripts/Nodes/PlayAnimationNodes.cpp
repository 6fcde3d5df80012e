/*
 * Starts legacy animation clips from a logic graph and watches them until they end. In starts the
 * work and stores what to watch in target; Update polls it and, when the watch ends, gives back
 * the input block, clears target and raises Finished. A null target therefore means idle, and the
 * first test in Update relies on that. The blocking field goes into each HoldInputBlock call, so
 * In, Update and OnDestroy share one record of the block. The portal node follows the same scheme
 * but polls the camera animator instead of the clip.
 */
#include "Game/Scripts/Nodes/PlayAnimationNodes.h"

#include "Game/Core/GameController.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::PlayAnimationNode::Handler, "", "Handler", Game::PlayAnimationNode)
QV_DEFINE_TYPE(Game::PlayAnimationNode, "", "PlayAnimationNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Play Saved Animation");
    t.Attr(&MetaDescription::s_Type,
           "Play the specified animation on the target object and notifies any attached animation saver");
    t.Method<&PlayAnimationNode::add_Finished>("add_Finished");
    t.Method<&PlayAnimationNode::remove_Finished>("remove_Finished");
}
QV_DEFINE_NESTED_DELEGATE(Game::PlayPortalAnimationNode::Handler, "", "Handler", Game::PlayPortalAnimationNode)
QV_DEFINE_TYPE(Game::PlayPortalAnimationNode, "", "PlayPortalAnimationNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Play Portal Saved Animation");
    t.Attr(&MetaDescription::s_Type, "Play the specified animation on the portal camera");
    t.Method<&PlayPortalAnimationNode::add_Finished>("add_Finished");
    t.Method<&PlayPortalAnimationNode::remove_Finished>("remove_Finished");
}

namespace Game
{
namespace
{
// Turns a missing and a destroyed component into the same null, so callers need only IsNull. The
// object itself must be live, since it is dereferenced at once.
qv::Ref<TarvoEngine::Animation> LiveAnimationOf(const qv::Ref<TarvoEngine::GameObject>& go)
{
    qv::Ref<TarvoEngine::Animation> animation = go->GetComponent<TarvoEngine::Animation>();
    return qv::IsLive(animation.get()) ? animation : nullptr;
}

// For log text only: a null name is replaced, while an empty one is passed on as it is.
qv::Ref<System::String> NameOrNone(const qv::Ref<System::String>& text)
{
    return text.IsNull() ? QV_STR(u"(none)") : text;
}
} // namespace

void PlayAnimationNode::In(qv::Ref<AnimationTargets> targets, qv::Ref<System::String> animation, float speedFactor,
                           int32_t wrapMode, bool stopOtherAnimation, bool blockInput, bool shouldSave)
{
    // Cleared first so that a null target after the loop means nothing was started by this call.
    // It also drops an earlier watch, whose Finished is then not raised.
    target = nullptr;
    // Update gives the block back when the clip stops playing, which a looping clip does not do by
    // itself. The flag is cleared before the loop, so no target below can take the block.
    if (wrapMode == 2 && blockInput)
    {
        TarvoEngine::Debug::LogWarning(System::String::Concat(QV_STR(u"Play Saved Animation: "), NameOrNone(animation),
                                                              QV_STR(u" loops and never ends; input is not blocked")));
        blockInput = false;
    }
    // A null list counts as empty: the loop is skipped and the release after it still runs.
    const int32_t n = targets.IsNull() ? 0 : targets->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> entry = targets->Data()[i];
        if (!qv::IsLive(entry.get()))
        {
            GraphRuntime::Log(System::String::Concat(QV_STR(u"Play Saved Animation: a target is missing; not playing "),
                                                     NameOrNone(animation)),
                              1);
            continue;
        }
        qv::Ref<TarvoEngine::Animation> component = LiveAnimationOf(entry);
        // Tested before anything is recorded, blocked or stored, so a target that cannot play the
        // clip leaves no trace.
        if (component.IsNull() || !component->GetClip(animation))
            continue;
        // RecordPlay runs only when shouldSave is set, and a false result only warns: the clip
        // still plays. The direction is passed as a flag, so a speed of 1.5 gives true, while 0
        // and -1 give false.
        if (shouldSave && !AnimationSaver::RecordPlay(entry, animation, speedFactor > 0.0f, wrapMode))
            GameDebug::Warn(System::String::Concat(QV_STR(u"Play Saved Animation: "), entry->get_name(),
                                                   QV_STR(u" has no AnimationSaver; the play is not saved")),
                            entry);
        GameController::HoldInputBlock(blocking, blockInput);
        // Each started target overwrites the one before. With targets A, B and C where C lacks the
        // clip, all that Update watches is B, even if A plays longer.
        target = entry;
        animationName = animation;
        PrepareAnimationState(component, animation, speedFactor, wrapMode, stopOtherAnimation);
        component->Play(animation);
    }
    // Nothing to watch: a block held from an earlier play would never come back.
    if (target.IsNull())
        GameController::HoldInputBlock(blocking, false);
}

void PlayAnimationNode::Update()
{
    if (target.IsNull())
        return;
    // A destroyed target, or one that has lost its Animation component, falls through and counts
    // as finished, so the block cannot outlast it.
    if (qv::IsLive(target.get()))
    {
        qv::Ref<TarvoEngine::Animation> component = LiveAnimationOf(target);
        if (!component.IsNull() && component->IsPlaying(animationName))
            return;
    }
    GameController::HoldInputBlock(blocking, false);
    // Cleared before the event is raised, so a listener that calls In again sets a new target that
    // stays. Clearing it afterwards would wipe that new watch.
    target = nullptr;
    RaiseEvent(Finished, this);
}

// Gives back the block without raising Finished; with target cleared, a later Update would return
// at once.
void PlayAnimationNode::OnDestroy()
{
    GameController::HoldInputBlock(blocking, false);
    target = nullptr;
}

void PlayPortalAnimationNode::In(qv::Ref<PortalCameraAnimator> portalAnimator,
                                 qv::Ref<TarvoEngine::GameObject> animatedObject, qv::Ref<System::String> animation,
                                 qv::Ref<TarvoEngine::Transform> endTransform, float blendSpeed, bool blockInput, bool)
{
    // Dropped before the checks, so both early returns below leave Update with nothing to watch.
    target = nullptr;
    animator = portalAnimator;
    if (!qv::IsLive(animatedObject.get()) || !qv::IsLive(portalAnimator.get()))
    {
        // The name is read only from a live object; when just the animator is missing, the log
        // still tells which object was meant.
        qv::Ref<System::String> what =
            qv::IsLive(animatedObject.get()) ? animatedObject->get_name() : QV_STR(u"(no animated object)");
        GraphRuntime::Log(System::String::Concat(QV_STR(u"Play Portal Saved Animation: no animator or animated object "
                                                        u"for "),
                                                 what, QV_STR(u", "), NameOrNone(animation)),
                          1);
        GameController::HoldInputBlock(blocking, false);
        return;
    }
    qv::Ref<TarvoEngine::Animation> component = LiveAnimationOf(animatedObject);
    if (component.IsNull() || !component->GetClip(animation))
    {
        GameController::HoldInputBlock(blocking, false);
        return;
    }
    // Reached only once the object, animator and clip are known to be there, so a block is not
    // taken for a play that cannot start.
    GameController::HoldInputBlock(blocking, blockInput);
    target = animatedObject;
    portalAnimator->PlayAnimation(animatedObject, animation, endTransform, blendSpeed);
}

void PlayPortalAnimationNode::Update()
{
    if (target.IsNull())
        return;
    // The end is judged by the animator's busy state, not by the clip. If the animator alone is
    // destroyed while the object lives, the test fails and the watch ends with Finished.
    if (qv::IsLive(target.get()) && qv::IsLive(animator.get()) && animator->get_busy())
        return;
    GameController::HoldInputBlock(blocking, false);
    target = nullptr;
    RaiseEvent(Finished, this);
}

void PlayPortalAnimationNode::OnDestroy()
{
    GameController::HoldInputBlock(blocking, false);
    target = nullptr;
}
} // namespace Game
