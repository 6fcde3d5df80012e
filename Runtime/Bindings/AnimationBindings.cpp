// The natives of Animation, AnimationState and AnimationClip (Animation.api) and of AnimationCurve
// (AnimationCurve.api), and the managed event record the animation module hands to event handlers.
#include "Runtime/Bindings/AnimationBindings.h"

#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/AnimationCurve.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimatorQueries.h"
#include "Runtime/Animation/ClipSampling.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <algorithm>
#include <cstring>

namespace
{
// Every caller below uses c_str() on the returned temporary inside the same expression, so the
// text lives just until the native call returns. A callee that keeps the pointer would be left
// with freed memory.
core::string StateName(const qv::Ref<System::String>& text)
{
    return ScriptingStringObjectToCoreString(text.get());
}

// The one managed object of a native state while it lives (made without a constructor).
qv::Ref<TarvoEngine::AnimationState> StateWrapper(AnimationState* state)
{
    // Null passes straight through, so callers can hand over the result of a lookup without
    // testing it first.
    if (state == nullptr)
        return nullptr;
    // Has to be read before the next call, which fills the wrapper slot; afterwards a new object
    // could not be told from one that already existed.
    const bool fresh = !state->m_ManagedWrapper.HasTarget();
    ScriptingObjectPtr managed =
        GetOrCreateOwnedScriptingObject(&state->m_ManagedWrapper, &TarvoEngine::AnimationState::s_Type);
    // The record is not the state's first byte: the managed object points at the state itself.
    if (fresh || GetCachedNativePointer(managed) != reinterpret_cast<Object*>(state))
        SetCachedNativePointer(managed, state);
    return qv::AsObject<TarvoEngine::AnimationState>(managed);
}

// Yields a reference, so the natives below go on without a null test; a null or destroyed receiver
// has to be dealt with inside NativeReceiverOf.
Animation& AnimationOf(const qv::Ref<TarvoEngine::Animation>& self)
{
    return NativeReceiverOf<Animation>(self);
}

// Builds a new managed record on each call, so a handler that changes its event does not alter the
// native one or what the next handler gets.
ScriptingObjectPtr MakeManagedEvent(const AnimationEvent& event, AnimationState* state)
{
    qv::Ref<TarvoEngine::AnimationEvent> managed = qv::New<TarvoEngine::AnimationEvent>();
    // Read once into a plain pointer, so that the null test and the wrapper lookup below see the
    // same object.
    Object* reference = event.objectReferenceParameter;
    managed->FillFired(event.time, System::String::FromUtf8(event.functionName.c_str()),
                       System::String::FromUtf8(event.data.c_str()),
                       reference != nullptr ? WrapperOf<TarvoEngine::Object>(reference) : nullptr, event.floatParameter,
                       event.intParameter, static_cast<TarvoEngine::SendMessageOptions>(event.messageOptions),
                       TarvoEngine::AnimationEvent::kSourceLegacy, StateWrapper(state));
    return managed.get();
}
} // namespace

TarvoEngine::AnimatorClipInfo ConvertAnimatorClipInfoToScripting(const AnimatorClipInfoRecord& info)
{
    // Scripts get the clip as an ID, so no managed clip object has to be made here for each record
    // converted.
    TarvoEngine::AnimatorClipInfo out;
    out.m_ClipInstanceID = ResolveClipInfoInstanceID(info);
    out.m_Weight = info.m_Weight;
    return out;
}

void InstallAnimationScriptingHooks()
{
    // MakeManagedEvent is local to this unit; this pointer is how the animation module reaches it.
    SetAnimationEventScriptingHooks({&TarvoEngine::AnimationEvent::s_Type, &MakeManagedEvent});
}

// ---- Animation ------------------------------------------------------------------------------------

void Animation_set_clip(qv::Ref<TarvoEngine::Animation> self, qv::Ref<TarvoEngine::AnimationClip> value)
{
    Animation& animation = AnimationOf(self);
    // The reference itself is tested first, because the native pointer is read out of the managed
    // object.
    Object* clip = value.IsNull() ? nullptr : GetCachedNativePointer(value.get());
    // The type test guards the static_cast. A null reference, a destroyed clip and an object of
    // another type all end as SetClip(nullptr), which is how scripts clear the clip.
    animation.SetClip(clip != nullptr && clip->IsDerivedFrom<AnimationClip>() ? static_cast<AnimationClip*>(clip)
                                                                              : nullptr);
}

void Animation_Internal_StopByName(qv::Ref<TarvoEngine::Animation> self, qv::Ref<System::String> name)
{
    AnimationOf(self).StopByName(StateName(name).c_str());
}

void Animation_Internal_RewindByName(qv::Ref<TarvoEngine::Animation> self, qv::Ref<System::String> name)
{
    AnimationOf(self).RewindByName(StateName(name).c_str());
}

bool Animation_get_isPlaying(qv::Ref<TarvoEngine::Animation> self)
{
    // The cast makes the call through a const reference, so the const overload is chosen over any
    // non-const one.
    return static_cast<const Animation&>(AnimationOf(self)).IsPlaying();
}

bool Animation_IsPlaying(qv::Ref<TarvoEngine::Animation> self, qv::Ref<System::String> name)
{
    return AnimationOf(self).IsPlaying(StateName(name).c_str());
}

bool Animation_Play(qv::Ref<TarvoEngine::Animation> self, qv::Ref<System::String> animation, TarvoEngine::PlayMode mode)
{
    // The managed enum crosses as its bare number, so the values of PlayMode must stay equal to
    // those the animation module expects. CrossFade depends on the same match.
    AnimationOf(self).Play(StateName(animation).c_str(), static_cast<int>(mode));
    return true;
}

void Animation_CrossFade(qv::Ref<TarvoEngine::Animation> self, qv::Ref<System::String> animation, float fadeLength,
                         TarvoEngine::PlayMode mode)
{
    AnimationOf(self).CrossFade(StateName(animation).c_str(), fadeLength, static_cast<int>(mode));
}

void Animation_Blend(qv::Ref<TarvoEngine::Animation> self, qv::Ref<System::String> animation, float targetWeight,
                     float fadeLength)
{
    AnimationOf(self).Blend(StateName(animation).c_str(), targetWeight, fadeLength);
}

void Animation_AddClip(qv::Ref<TarvoEngine::Animation> self, qv::Ref<TarvoEngine::AnimationClip> clip,
                       qv::Ref<System::String> newName, int32_t firstFrame, int32_t lastFrame, bool addLoopFrame)
{
    Animation& animation = AnimationOf(self);
    // There is no null path here as there is in Animation_set_clip: the clip goes through the same
    // conversion as a receiver.
    AnimationClip& native = NativeReceiverOf<AnimationClip>(clip);
    animation.AddClip(&native, StateName(newName).c_str(), firstFrame, lastFrame, addLoopFrame);
}

void Animation_RemoveClip(qv::Ref<TarvoEngine::Animation> self, qv::Ref<TarvoEngine::AnimationClip> clip)
{
    Animation& animation = AnimationOf(self);
    animation.RemoveClip(&NativeReceiverOf<AnimationClip>(clip));
}

qv::Ref<TarvoEngine::AnimationState> Animation_GetState(qv::Ref<TarvoEngine::Animation> self,
                                                        qv::Ref<System::String> name)
{
    // When the lookup gives null, StateWrapper turns it into a null reference, so a script tests
    // the result; Animation_GetStateAtIndex raises an exception instead.
    return StateWrapper(AnimationOf(self).GetState(StateName(name).c_str()));
}

qv::Ref<TarvoEngine::AnimationState> Animation_GetStateAtIndex(qv::Ref<TarvoEngine::Animation> self, int32_t index)
{
    Animation& animation = AnimationOf(self);
    // Valid indices run from 0 to the count less one: with three states, 2 is accepted while 3 and
    // -1 raise the exception.
    if (index >= 0 && index < animation.GetStateCount())
        return StateWrapper(animation.GetStateAtIndex(index));
    // Must not return: no return statement follows, and running off the end of this function would
    // be undefined.
    RaiseTarvoException("Animation State out of bounds!");
}

// ---- AnimationState -------------------------------------------------------------------------------

void AnimationState_AddMixingTransform(qv::Ref<TarvoEngine::AnimationState> self, qv::Ref<TarvoEngine::Transform> mix,
                                       bool recursive)
{
    // A state is not an Object, so it is read as a plain record: the pointer that StateWrapper
    // stored. The transform is an Object and takes the receiver conversion.
    AnimationState& state = NativeRecordOf<AnimationState>(self);
    state.AddMixingTransform(NativeReceiverOf<Transform>(mix), recursive);
}

void AnimationState_RemoveMixingTransform(qv::Ref<TarvoEngine::AnimationState> self,
                                          qv::Ref<TarvoEngine::Transform> mix)
{
    AnimationState& state = NativeRecordOf<AnimationState>(self);
    state.RemoveMixingTransform(NativeReceiverOf<Transform>(mix));
}

qv::Ref<System::String> AnimationState_get_name(qv::Ref<TarvoEngine::AnimationState> self)
{
    // A reference to the state's own string, which is copied into the managed string before this
    // function ends.
    const core::string& name = NativeRecordOf<AnimationState>(self).GetName();
    // Built from pointer and length, so a NUL inside the name does not cut it short. The strings
    // in MakeManagedEvent come from c_str() and end at the first NUL.
    return System::String::FromUtf8(std::string_view(name.c_str(), name.size()));
}

// ---- AnimationClip --------------------------------------------------------------------------------

void AnimationClip_SampleAnimation(qv::Ref<TarvoEngine::AnimationClip> self, qv::Ref<TarvoEngine::GameObject> go,
                                   float time)
{
    // Resolved in a statement of its own, so the game object is looked at before the clip.
    GameObject& target = NativeReceiverOf<GameObject>(go);
    SampleAnimation(NativeReceiverOf<AnimationClip>(self), target, time);
}

float AnimationClip_get_length(qv::Ref<TarvoEngine::AnimationClip> self)
{
    // This is the end of the range, not its span: a range from 0.5 to 2 reads as 2, not 1.5.
    return NativeReceiverOf<AnimationClip>(self).GetRange().second;
}

// ---- AnimationCurve -------------------------------------------------------------------------------

void AnimationCurve_Init(qv::Ref<TarvoEngine::AnimationCurve> self, qv::Ref<qv::Array<TarvoEngine::Keyframe>> keys)
{
    // Clamped at both ends, the default rotation order, caches reset.
    auto* curve = TARVO_NEW(AnimationCurve, kMemScriptingNativeRuntime)();
    // From here the managed object carries the curve, and AnimationCurve_Cleanup deletes it. Both
    // sides must name the same memory label.
    self->SetNativeOperation(curve);
    if (!keys.IsNull())
    {
        // The managed elements are read as native keys without conversion, so the two Keyframe
        // types must keep the same size and field layout. AnimationCurve_GetKeys copies the other
        // way under the same rule.
        const auto* first = reinterpret_cast<const Keyframe*>(keys->Data());
        curve->Assign(first, first + keys->Length());
    }
    auto& stored = curve->GetKeys();
    // Scripts may pass keys in any order: times 1, 0, 0.5 are stored as 0, 0.5, 1. The sort is not
    // stable, so keys with equal times may change places.
    std::sort(stored.begin(), stored.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // Comes last because the assignment and the sort, which works on the curve's own key storage,
    // both change keys that the caches depend on.
    curve->InitCache();
}

void AnimationCurve_Cleanup(qv::Ref<TarvoEngine::AnimationCurve> self)
{
    if (self.IsNull())
        return;
    // A managed curve that holds no native one has nothing to free.
    if (AnimationCurve* curve = self->GetNative())
        TARVO_DELETE(curve, kMemScriptingNativeRuntime);
}

qv::Ref<qv::Array<TarvoEngine::Keyframe>> AnimationCurve_GetKeys(qv::Ref<TarvoEngine::AnimationCurve> self)
{
    const AnimationCurve& curve = NativeRecordOf<AnimationCurve>(self);
    const int32_t count = curve.GetKeyCount();
    // A new array on each call: changing its elements does not change the curve.
    qv::Ref<qv::Array<TarvoEngine::Keyframe>> keys = qv::Array<TarvoEngine::Keyframe>::New(count);
    // An empty curve returns a zero-length array. The copy is skipped then, since data() may be
    // null and memcpy must not be given a null pointer even for zero bytes.
    if (count > 0)
        std::memcpy(keys->Data(), curve.GetKeys().data(), sizeof(Keyframe) * static_cast<size_t>(count));
    return keys;
}

// The tables generated from Animation.api and AnimationCurve.api.
#include "Managed/TarvoEngine/Animation.natives.inc"
#include "Managed/TarvoEngine/AnimationCurve.natives.inc"
