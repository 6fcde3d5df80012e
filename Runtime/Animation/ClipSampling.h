#pragma once
// Clip work outside the legacy component's blending: sampling one clip onto a game object
// (TarvoEngine.AnimationClip.SampleAnimation), the Animator's entry for it, and the events an
// Animator state's clip fires between two of its times.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstdint>

class Animator;
class AnimationClip;
class Component;
class GameObject;
struct AnimationEvent;
class AnimationState;

// Writes every usable curve of the clip at its wrapped time onto the game object's hierarchy,
// through the game object's Animator when it has one that samples the clip.
void SampleAnimation(AnimationClip& clip, GameObject& gameObject, float time);

// The Animator's operations that the legacy side calls. The Animator comes with its runtime; until
// then sampling through it is not available (false).
namespace AnimatorOperations
{
bool SampleClip(Animator& animator, AnimationClip& clip, float time);
}

// One Animator clip's step, as the Animator hands it over.
struct AnimatorClipEventInfo
{
    float currentTime;
    float previousTime;
    float speed;
    // Keeps events at time 0 on the last of several wrapped passes.
    bool fireEventsAtZeroOnLastPass;
};

// Indices of the clip's events between the two times, in firing order. Only the loop passes whose
// shifted event times can fall in the window are visited, so a tiny duration or a long-playing
// state costs no more than the events it fires.
void CollectAnimatorClipEvents(const AnimationClip& clip, float duration, bool looping,
                               const AnimatorClipEventInfo& info, dynamic_array<int32_t>& out);
// Fires them on the scripts of the animator's game object.
void FireAnimatorClipEvents(AnimationClip& clip, const AnimatorClipEventInfo& info, Component& animator);

// Calls the event's method on every script of the game object (state: the firing legacy state).
void FireAnimationEventOnScripts(GameObject* gameObject, AnimationEvent& event, AnimationState* state);
// Every event fired (legacy states and the Animator) goes through the dispatcher when its game object
// is active. The dispatcher is FireAnimationEventOnScripts unless replaced (tests watch the events
// this way); null restores it. Answers the previous one. Main thread.
using AnimationEventDispatcher = void (*)(GameObject* gameObject, AnimationEvent& event, AnimationState* state);
AnimationEventDispatcher SetAnimationEventDispatcher(AnimationEventDispatcher dispatcher);
void DispatchAnimationEvent(GameObject* gameObject, AnimationEvent& event, AnimationState* state);

// A handler whose one parameter is of `eventClass` gets a managed event record made by `make` for
// that call. The scripting bindings install these; without them such a handler is refused like any
// parameter events cannot pass.
struct AnimationEventScriptingHooks
{
    ScriptingClassPtr eventClass = nullptr;
    ScriptingObjectPtr (*make)(const AnimationEvent& event, AnimationState* state) = nullptr;
};
void SetAnimationEventScriptingHooks(const AnimationEventScriptingHooks& hooks);
const AnimationEventScriptingHooks& GetAnimationEventScriptingHooks();
