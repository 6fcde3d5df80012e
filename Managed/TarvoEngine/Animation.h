#pragma once
// Legacy animation as scripts see it: the Animation component, its states (tracked references to
// the native states), clips and the event record the engine fills when it fires an event. The
// natives are in Runtime/Bindings/AnimationBindings.cpp.
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{
class Animation;
class AnimationClip;
class AnimationState;

// The Animator's records as an event carries them (their members come with the Animator).
struct AnimatorStateInfo
{
    QV_STRUCT(AnimatorStateInfo)
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;
};
static_assert(sizeof(AnimatorStateInfo) == 36);

struct AnimatorClipInfo
{
    QV_STRUCT(AnimatorClipInfo)
    int32_t m_ClipInstanceID;
    float m_Weight;
};
static_assert(sizeof(AnimatorClipInfo) == 8);
} // namespace TarvoEngine

// The members of the classes below, from Animation.api.
#include "Managed/TarvoEngine/Animation.api.h"

namespace TarvoEngine
{
class AnimationClip : public Object
{
    QV_CLASS(AnimationClip, Object)
    QV_API_TarvoEngine_AnimationClip AnimationClip() = default;
};

// One playing clip of an Animation; the engine makes these (no constructor) and zeroes m_Ptr when
// the native state goes.
class AnimationState final : public TrackedReference
{
    QV_CLASS(AnimationState, TrackedReference)
    QV_API_TarvoEngine_AnimationState AnimationState() = default;
    // The native state's address for the binding adaptors (0 once it is gone).
    intptr_t GetNativeOperation() const { return m_Ptr; }
};

class Animation : public Behaviour
{
    QV_CLASS(Animation, Behaviour)
    QV_API_TarvoEngine_Animation Animation() = default;

    // A new enumerator over the states; it asks for the count on every MoveNext, so states added
    // meanwhile are visited.
    qv::Ref<System::Collections::IEnumerator> GetEnumerator();
    // The clip of the state of that name; null when there is none.
    qv::Ref<AnimationClip> GetClip(qv::Ref<System::String> name);
};

// The state-machine animation component (members to come with its native class).
class Animator : public Behaviour
{
    QV_CLASS(Animator, Behaviour)
    QV_API_TarvoEngine_Animator Animator() = default;
};

#define TARVO_ANIMATION_ENUMERATOR_FIELDS(F)                                                                           \
    F(private, qv::Ref<Animation>, m_Outer, )                                                                          \
    F(private, int32_t, m_CurrentIndex, -1)
// Managed name "Animation/Enumerator".
class AnimationEnumerator final : public System::Object, public System::Collections::IEnumerator
{
    QV_CLASS(AnimationEnumerator, System::Object)
    QV_FIELDS(AnimationEnumerator, TARVO_ANIMATION_ENUMERATOR_FIELDS)
  public:
    explicit AnimationEnumerator(qv::Ref<Animation> outer) : AnimationEnumerator() { m_Outer = outer; }
    qv::Ref<System::Object> get_Current() override { return m_Outer->GetStateAtIndex(m_CurrentIndex); }
    bool MoveNext() override
    {
        const int32_t count = m_Outer->GetStateCount();
        return ++m_CurrentIndex < count;
    }
    void Reset() override { m_CurrentIndex = -1; }
    int32_t CurrentIndex() const { return m_CurrentIndex; }
};
#undef TARVO_ANIMATION_ENUMERATOR_FIELDS

// The record of a fired event. The engine fills the fields in this order and width in one piece,
// so they are fixed; scripts read them through the properties.
#define TARVO_ANIMATION_EVENT_FIELDS(F)                                                                                \
    F(private, float, m_Time, )                                                                                        \
    F(private, qv::Ref<System::String>, m_FunctionName, QV_STR(u""))                                                   \
    F(private, qv::Ref<System::String>, m_StringParameter, QV_STR(u""))                                                \
    F(private, qv::Ref<TarvoEngine::Object>, m_ObjectReferenceParameter, )                                             \
    F(private, float, m_FloatParameter, )                                                                              \
    F(private, int32_t, m_IntParameter, )                                                                              \
    F(private, SendMessageOptions, m_MessageOptions, )                                                                 \
    F(private, int32_t, m_Source, )                                                                                    \
    F(private, qv::Ref<AnimationState>, m_StateSender, )                                                               \
    F(private, AnimatorStateInfo, m_AnimatorStateInfo, )                                                               \
    F(private, AnimatorClipInfo, m_AnimatorClipInfo, )
class AnimationEvent final : public System::Object
{
    QV_CLASS(AnimationEvent, System::Object)
    QV_FIELDS(AnimationEvent, TARVO_ANIMATION_EVENT_FIELDS)
  public:
    // Who fired it: 1 a legacy Animation, 2 an Animator.
    enum Source : int32_t
    {
        kSourceNone = 0,
        kSourceLegacy = 1,
        kSourceAnimator = 2,
    };
    // The state that fired it (an error is logged first unless a legacy Animation did).
    qv::Ref<AnimationState> get_animationState();
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    // 33 times the function name's hash plus the time's bits (wrapping).
    int32_t GetHash();

    // What the engine writes when it fires an event (Runtime/Bindings).
    void FillFired(float time, qv::Ref<System::String> functionName, qv::Ref<System::String> stringParameter,
                   qv::Ref<TarvoEngine::Object> objectReference, float floatParameter, int32_t intParameter,
                   SendMessageOptions options, int32_t source, qv::Ref<AnimationState> sender);

    QV_API_TarvoEngine_AnimationEvent
};
#undef TARVO_ANIMATION_EVENT_FIELDS
} // namespace TarvoEngine
