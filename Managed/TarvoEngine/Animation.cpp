/*
 * Registers the animation types with the runtime and implements the methods that do more than
 * forward to a native. Enumeration and clip lookup both go through the states of an Animation. For
 * events, FillFired stores the values together with their source, and the three record getters
 * later compare that source with the one they expect. A mismatch logs an error but still returns
 * the stored field, so callers get a value either way.
 */
#include "Managed/TarvoEngine/Animation.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Transform.h"

#include <cstring>

QV_DEFINE_TYPE(TarvoEngine::Animation, "TarvoEngine", "Animation") {}
QV_DEFINE_TYPE(TarvoEngine::AnimationState, "TarvoEngine", "AnimationState") {}
QV_DEFINE_TYPE(TarvoEngine::AnimationClip, "TarvoEngine", "AnimationClip") {}
QV_DEFINE_TYPE(TarvoEngine::AnimationEvent, "TarvoEngine", "AnimationEvent") {}
QV_DEFINE_TYPE(TarvoEngine::Animator, "TarvoEngine", "Animator") {}
// Managed name "Animation/Enumerator".
QV_DEFINE_NESTED_TYPE(TarvoEngine::AnimationEnumerator, TarvoEngine::Animation, "Enumerator")
{
    // The macro names just the class and its outer type, so the interface it implements has to be
    // registered here.
    t.Interface<System::Collections::IEnumerator>();
}
QV_DEFINE_STRUCT(TarvoEngine::AnimatorStateInfo, "TarvoEngine", "AnimatorStateInfo", qv::kTypeAttrPublic)
{
    using S = TarvoEngine::AnimatorStateInfo;
    // The nine fields registered here are four bytes wide each, which gives the 36 bytes the
    // header asserts.
    t.Field("m_Name", &S::m_Name, qv::kFieldAttrPrivate).Field("m_Path", &S::m_Path, qv::kFieldAttrPrivate);
    t.Field("m_FullPath", &S::m_FullPath, qv::kFieldAttrPrivate);
    t.Field("m_NormalizedTime", &S::m_NormalizedTime, qv::kFieldAttrPrivate);
    t.Field("m_Length", &S::m_Length, qv::kFieldAttrPrivate).Field("m_Speed", &S::m_Speed, qv::kFieldAttrPrivate);
    t.Field("m_SpeedMultiplier", &S::m_SpeedMultiplier, qv::kFieldAttrPrivate);
    t.Field("m_Tag", &S::m_Tag, qv::kFieldAttrPrivate).Field("m_Loop", &S::m_Loop, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::AnimatorClipInfo, "TarvoEngine", "AnimatorClipInfo", qv::kTypeAttrPublic)
{
    using S = TarvoEngine::AnimatorClipInfo;
    t.Field("m_ClipInstanceID", &S::m_ClipInstanceID, qv::kFieldAttrPrivate);
    t.Field("m_Weight", &S::m_Weight, qv::kFieldAttrPrivate);
}

namespace TarvoEngine
{
qv::Ref<System::Collections::IEnumerator> Animation::GetEnumerator()
{
    // The enumerator starts at index -1, so MoveNext must run before the first get_Current. With
    // two states it yields indices 0 and 1, then stops because 2 < 2 is false.
    return qv::New<AnimationEnumerator>(qv::Ref<Animation>(this));
}

qv::Ref<AnimationClip> Animation::GetClip(qv::Ref<System::String> name)
{
    qv::Ref<AnimationState> state = GetState(name);
    // A missing state ends the lookup here, before get_clip is called on it.
    if (!TrackedReference::op_Implicit(state))
        return nullptr;
    return state->get_clip();
}

qv::Ref<AnimationState> AnimationEvent::get_animationState()
{
    // The check reports misuse without stopping the caller: the stored sender is returned even
    // when an Animator fired the event.
    if (m_Source != kSourceLegacy)
        Debug::LogError(QV_STR(u"AnimationEvent.animationState is only set for events fired by an Animation"));
    return m_StateSender;
}

AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    if (m_Source != kSourceAnimator)
        Debug::LogError(QV_STR(u"AnimationEvent.animatorStateInfo is only set for events fired by an Animator"));
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    if (m_Source != kSourceAnimator)
        Debug::LogError(QV_STR(u"AnimationEvent.animatorClipInfo is only set for events fired by an Animator"));
    return m_AnimatorClipInfo;
}

int32_t AnimationEvent::GetHash()
{
    // The time's bits are copied, not its numeric value, and the sum is unsigned because signed
    // overflow is undefined in C++. With a name hash of 2 and a time of 1.0 (bits 1065353216) the
    // result is 66 + 1065353216 = 1065353282.
    uint32_t timeBits = 0;
    std::memcpy(&timeBits, &m_Time, sizeof timeBits);
    return static_cast<int32_t>(33u * static_cast<uint32_t>(m_FunctionName->GetHashCode()) + timeBits);
}

void AnimationEvent::FillFired(float time, qv::Ref<System::String> functionName,
                               qv::Ref<System::String> stringParameter, qv::Ref<TarvoEngine::Object> objectReference,
                               float floatParameter, int32_t intParameter, SendMessageOptions options, int32_t source,
                               qv::Ref<AnimationState> sender)
{
    m_Time = time;
    m_FunctionName = functionName;
    m_StringParameter = stringParameter;
    m_ObjectReferenceParameter = objectReference;
    m_FloatParameter = floatParameter;
    m_IntParameter = intParameter;
    m_MessageOptions = options;
    // Decides which getters accept the event: 1 lets get_animationState pass without an error, 2
    // the two Animator getters. The Animator records themselves are not written by this method.
    m_Source = source;
    m_StateSender = sender;
}
} // namespace TarvoEngine

// The forwarding methods generated from Animation.api.
#include "Managed/TarvoEngine/Animation.api.inc"
