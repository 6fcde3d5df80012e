/*
 * Walks a graph of playables to bind, evaluate and inspect animation, and ties the root of such a
 * tree to an Animator through an output. The base methods mostly forward to each input that
 * resolves to an animation playable, and one flag per playable, shared by the guarded walks, stops
 * them at a cycle. EvaluateSource clears the result's mask and runs the walk;
 * FinishAnimatorEvalResult must follow, to fill the values nobody wrote and turn motion into
 * velocities. The output registers with its target while it has both a target and a source, by
 * unbinding before a change and binding after it.
 */
#include "Runtime/Animation/AnimationPlayable.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Objects/Object.h"

const char* const kAnimatorOutputName = "AnimatorOuput";

namespace
{
AnimatorOutputPasses g_OutputPasses;
} // namespace

AnimationPlayable::AnimationPlayable(int32_t playableType) : Playable(playableType) {}

AnimationPlayable* AnimationPlayable::ResolveAnimation(Playable* playable)
{
    // A chain of transparent playables longer than the graph could hold is a cycle.
    for (int guard = 0; playable != nullptr && guard < 1 << 20; ++guard)
    {
        // The cast relies on type 0 being carried by animation playables alone.
        if (playable->GetPlayableType() == 0)
            return static_cast<AnimationPlayable*>(playable);
        playable = playable->GetInput(0);
    }
    return nullptr;
}

void AnimationPlayable::ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                         AnimationEvalOutput& output)
{
    // Inputs are entered through Evaluate rather than ProcessAnimation, so that each passes its
    // own cycle guard.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->Evaluate(constant, input, output);
}

void AnimationPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    // The flag drops again when the walk leaves, so it stops cycles but not repeats: a playable
    // reached through two ports is visited twice and its clips can be appended twice.
    const WalkGuard guard(m_Walking);
    if (!guard.entered)
        return;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->CollectAnimationClips(clips);
}

void AnimationPlayable::CapturePoses(const AnimationEvalConstant& constant, const kinetra::AnimationEvalResult* result)
{
    const WalkGuard guard(m_Walking);
    if (!guard.entered)
        return;
    // Lowering the flag here ends the change that HasTopologyChanged reports; until a capture walk
    // passes, it keeps answering true.
    m_InputsChanged = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->CapturePoses(constant, result);
}

void AnimationPlayable::CollectClipEvents(dynamic_array<AnimationClipEventRecord>& events, float weight)
{
    const WalkGuard guard(m_Walking);
    if (!guard.entered)
        return;
    // Weights multiply on the way down: 0.4 coming in and 0.5 on the port reach the input as 0.2.
    // An input of weight 0 is still visited.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->CollectClipEvents(events, GetInputWeight(i) * weight);
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    const WalkGuard guard(m_Walking);
    if (!guard.entered)
        return;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->CollectControllerPlayables(playables);
}

void AnimationPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    const WalkGuard guard(m_Walking);
    if (!guard.entered)
        return;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->CollectClipPlayables(playables);
}

void AnimationPlayable::AddObjectUsers(UserList& users)
{
    const WalkGuard guard(m_Walking);
    if (!guard.entered)
        return;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->AddObjectUsers(users);
}

// The base holds no binding data, just the two flags Rebind tests. An override has to keep them up
// to date as well, or each Rebind builds its bindings again.
void AnimationPlayable::AllocateBindings(const AnimationEvalConstant&)
{
    m_BindingsAllocated = true;
    m_BindingsDirty = false;
}

void AnimationPlayable::DeallocateBindings()
{
    m_BindingsAllocated = false;
}

bool AnimationPlayable::HasTopologyChanged() const
{
    const WalkGuard guard(m_Walking);
    if (!guard.entered)
        return false;
    // The playable's own flag is tested first, and the loop ends at the first changed input.
    bool changed = m_InputsChanged;
    for (int32_t i = 0; i < GetInputCount() && !changed; ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            changed = in->HasTopologyChanged();
    return changed;
}

// The base has no flag of its own to report: true comes from an override somewhere below it.
bool AnimationPlayable::HasSubtreeFlag() const
{
    const WalkGuard guard(m_Walking);
    if (!guard.entered)
        return false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            if (in->HasSubtreeFlag())
                return true;
    return false;
}

bool AnimationPlayable::SetInputConnection(Playable* source, int32_t index)
{
    const bool connected = Playable::SetInputConnection(source, index);
    // Raised whatever the base class answered, so a refused connection counts as a change too.
    m_InputsChanged = true;
    return connected;
}

void AnimationPlayable::OnDestroy()
{
    // Released here, while the object is still complete, so the virtual call reaches a derived
    // class's version; from the base destructor it would not.
    DeallocateBindings();
    Playable::OnDestroy();
}

void AnimationPlayable::Rebind(const AnimationEvalConstant& constant)
{
    const WalkGuard guard(m_Walking);
    if (!guard.entered)
        return; // a cycle
    // Old bindings are released before new ones are allocated, and this playable is done before
    // its inputs.
    if (m_BindingsDirty || !m_BindingsAllocated)
    {
        DeallocateBindings();
        AllocateBindings(constant);
    }
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->Rebind(constant);
    m_RebindRequested = false;
}

void AnimationPlayable::Evaluate(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                 AnimationEvalOutput& output)
{
    const WalkGuard guard(m_Walking);
    if (guard.entered) // a cycle contributes nothing the second time round
        ProcessAnimation(constant, input, output);
}

void AnimationPlayable::EvaluateSource(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                       AnimationEvalOutput& output)
{
    // Capturing has to finish before Evaluate starts: both use the same walking flag, and a nested
    // walk would be cut off at once.
    if (m_PoseCaptureRequested)
        CapturePoses(constant, nullptr);
    kinetra::AnimationEvalResult& result = *output.m_Result;
    // An empty mask means no value is defined yet; what the walk leaves undefined gets its default
    // in FinishAnimatorEvalResult.
    kinetra::ClearValueArrayMask(result.m_ValueMask);
    if (constant.m_HasRootMotion || constant.m_IsHuman)
        kinetra::ResetEvalResult(result, constant.m_IsHuman);
    Evaluate(constant, input, output);
}

void FinishAnimatorEvalResult(const AnimationEvalConstant& constant, const AnimationFrameRecord& frame,
                              kinetra::AnimationEvalResult& result)
{
    // The mask marks the values that were written; inverted, it marks the ones to fill with
    // defaults. It stays inverted on return, so a second call would overwrite the written values
    // instead.
    kinetra::InvertValueArrayMask(result.m_ValueMask);
    kinetra::ValueArrayMaskedCopy(constant.m_DefaultValues, result.m_Values, result.m_ValueMask);
    if (!(constant.m_HasRootMotion || constant.m_IsHuman) || result.m_MotionResult == nullptr)
        return;
    kinetra::MotionResult& motion = *result.m_MotionResult;
    motion.m_DeltaTime = frame.m_DeltaTime;
    if (frame.m_KeepVelocities)
        return;
    const float dt = frame.m_DeltaTime;
    math::float4& v = motion.m_Velocity;
    math::float4& a = motion.m_AngularVelocity;
    // A frame without duration has no velocity, and dividing by it would give infinities or NaN.
    if (dt == 0.0f)
    {
        v = math::float4();
        a = math::float4();
        return;
    }
    // The fields hold the frame's movement until here: 0.05 over 0.02 seconds becomes 2.5 per
    // second.
    v = {v.x / dt, v.y / dt, v.z / dt, v.w / dt};
    a = {a.x / dt, a.y / dt, a.z / dt, a.w / dt};
}

void SetAnimatorOutputPasses(const AnimatorOutputPasses& passes)
{
    g_OutputPasses = passes;
}

const AnimatorOutputPasses& GetAnimatorOutputPasses()
{
    return g_OutputPasses;
}

// ---- the animation output

AnimationPlayableOutput::AnimationPlayableOutput(PlayableGraph* graph, uint32_t nameHash)
    : PlayableOutput(graph, nameHash)
{
}

// Without this the target would keep a pointer to a destroyed output.
AnimationPlayableOutput::~AnimationPlayableOutput()
{
    Unbind();
}

void AnimationPlayableOutput::ReleaseResources()
{
    Unbind();
    PlayableOutput::ReleaseResources();
}

void AnimationPlayableOutput::GetEvaluationCallbacks(dynamic_array<PlayableEvaluationCallback>& list)
{
    const AnimatorOutputPasses& passes = GetAnimatorOutputPasses();
    const bool physics = m_Target != nullptr && m_Target->GetUpdateMode() == Animator::kUpdateAnimatePhysics;
    // In each case the update number is below the evaluate number: 2 and 5 outside play, 0 and 1
    // for a physics-driven target in play, 3 and 4 otherwise. The physics mode makes no difference
    // outside play.
    int update = 2, evaluate = 5;
    if (IsGamePlaying())
    {
        update = physics ? 0 : 3;
        evaluate = physics ? 1 : 4;
    }
    list.push_back({passes.update, update});
    list.push_back({passes.evaluate, evaluate});
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    // Bind reads the source, so it has to come after the base class has stored it; when the base
    // refuses, the output is bound again with whatever source it is left with.
    Unbind();
    const bool accepted = PlayableOutput::SetSourcePlayable(playable);
    Bind();
    return accepted;
}

void AnimationPlayableOutput::OnTargetDestroyed(void* object)
{
    // The null test keeps an output without a target from matching a null object.
    if (object == nullptr || object != static_cast<void*>(m_Target))
        return;
    // Unbind calls into the target, so m_Target is cleared after it; the Bind that follows then
    // does nothing.
    Unbind();
    m_Target = nullptr;
    Bind();
}

void AnimationPlayableOutput::OnSourceChanged()
{
    if (m_Target != nullptr)
        m_Target->CheckSourceTree(GetSourcePlayable(), GetSourceInputPort());
}

void AnimationPlayableOutput::SetTarget(Animator* target)
{
    Unbind();
    m_Target = target;
    Bind();
}

void AnimationPlayableOutput::Bind()
{
    if (m_Target != nullptr && GetSourcePlayable() != nullptr)
        m_Target->AddBoundOutput(this);
}

// Runs for any target, even if Bind skipped registration for lack of a source, so
// RemoveBoundOutput is also called for outputs that are not registered.
void AnimationPlayableOutput::Unbind()
{
    if (m_Target != nullptr)
        m_Target->RemoveBoundOutput(this);
}
