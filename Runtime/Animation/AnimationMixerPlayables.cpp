/*
 * Combines the results of connected animation playables into one evaluation result, and stores a
 * pose that can stand in for a live input. A blend evaluates an input into a separate result and
 * folds that into the output, while a lone input can be evaluated straight into the output. A
 * result's value mask tells which values were defined, and its motion and pose flags travel up
 * with it. The layer mixer and the pose playable need AllocateBindings before evaluation and give
 * an empty result without it. The state-machine mixer inherits the weighted blend and changes just
 * which playable sits at which input.
 */
#include "Runtime/Animation/AnimationMixerPlayables.h"

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/Kinetra/MotionResult.h"

#include <cmath>

namespace
{
using kinetra::AnimationEvalResult;
namespace human = kinetra::human;

// A human rig needs the motion result even when it has no root motion, so either flag is enough.
bool HasMotion(const AnimationEvalConstant& c)
{
    return c.m_HasRootMotion || c.m_IsHuman;
}

// Defaults supplied with one evaluation take precedence over those of the constant.
const kinetra::ValueArray* DefaultsOf(const AnimationEvalConstant& c, const AnimationEvalInput& in)
{
    return in.m_DefaultValues != nullptr ? in.m_DefaultValues : c.m_DefaultValues;
}

// A result made ready for an evaluation: nothing defined, motion and pose reset.
void PrepareResult(const AnimationEvalConstant& c, AnimationEvalResult& r)
{
    kinetra::ClearValueArrayMask(r.m_ValueMask);
    if (HasMotion(c))
        kinetra::ResetEvalResult(r, c.m_IsHuman);
}

// The mixer's inputs of weight above 0, in port order, up to a fixed count on the stack.
struct WeightedInput
{
    // Null when something is connected but ResolveAnimation yields no animation playable. The
    // entry is still counted, but the blend loop skips it and leaves its weight out of the total.
    AnimationPlayable* playable;
    float weight;
};
// Up to 64 inputs need no allocation for the list; a mixer with 65 takes it from the temporary
// heap instead.
constexpr size_t kStackInputs = 64;
} // namespace

void AnimationMixerPlayable::ProcessAnimation(const AnimationEvalConstant& c, const AnimationEvalInput& in,
                                              AnimationEvalOutput& out)
{
    const int32_t n = GetInputCount();
    WeightedInput local[kStackInputs];
    dynamic_array<WeightedInput> heap(kMemTempAlloc);
    WeightedInput* inputs = local;
    if (size_t(n) > kStackInputs)
    {
        heap.resize_uninitialized(size_t(n));
        inputs = heap.data();
    }
    size_t count = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const float w = GetInputWeight(i);
        Playable* port = GetInput(i);
        // Zero and negative weights are dropped here, and so is NaN, since it fails the
        // comparison.
        if (w > 0.0f && port != nullptr)
            inputs[count++] = {ResolveAnimation(port), w};
    }
    AnimationEvalResult& result = *out.m_Result;
    // A single input at exactly 1 needs no blend and writes directly into the caller's output,
    // which saves the scratch result. A single input at 0.5 takes the full path below.
    if (count == 1 && inputs[0].weight == 1.0f)
    {
        if (inputs[0].playable != nullptr)
            inputs[0].playable->Evaluate(c, in, out);
        return;
    }
    if (count == 0)
    {
        PrepareResult(c, result);
        return;
    }
    kinetra::memory::KinetraAllocator temp(kMemTempJobAlloc);
    // The accumulators are zeroed instead of prepared with PrepareResult, because the inputs are
    // added onto them.
    kinetra::ClearValueArrayMask(result.m_ValueMask);
    if (HasMotion(c) && result.m_MotionResult != nullptr)
        kinetra::ZeroMotionResult(*result.m_MotionResult);
    if (c.m_IsHuman && result.m_HumanPose != nullptr)
    {
        human::HumanPoseClearAccumulator(*result.m_HumanPose);
        if (result.m_SecondHumanPose != nullptr)
            human::HumanPoseClearAccumulator(*result.m_SecondHumanPose);
    }
    // Values carry weight records of their own through the accumulation and the final blend,
    // whereas motion and human poses are finished with the one total below.
    kinetra::ValueArrayWeight* weights = kinetra::CreateValueArrayWeight(c.m_Values, temp);
    AnimationEvalResult* scratch =
        kinetra::CreateEvalResult(c.m_Values, c.m_HasRootMotion, c.m_IsHuman, c.m_OmitSecondPose, temp);
    // If either allocation fails, the mixer gives up the whole blend and returns an empty result
    // rather than a partial one.
    if (weights == nullptr || scratch == nullptr)
    {
        kinetra::DestroyValueArrayWeight(weights, temp);
        kinetra::DestroyEvalResult(scratch, temp);
        PrepareResult(c, result);
        return;
    }
    kinetra::ClearValueArrayWeight(weights);
    float total = 0.0f;
    for (size_t k = 0; k < count; ++k)
    {
        if (inputs[k].playable == nullptr)
            continue;
        const float w = inputs[k].weight;
        // The sum is not forced to 1: weights 0.25 and 0.5 give 0.75, and the finishing calls
        // receive that number.
        total += w;
        // One scratch result serves the inputs in turn, so it must be reset first or the mask and
        // pose of the previous input would leak into this one.
        PrepareResult(c, *scratch);
        AnimationEvalOutput one{scratch, false};
        inputs[k].playable->Evaluate(c, in, one);
        // One input that asks for foot IK is enough to request it for the blend.
        out.m_FootIK = out.m_FootIK || one.m_FootIK;
        kinetra::ValueArrayAccumulate(result.m_Values, weights, result.m_ValueMask, scratch->m_Values,
                                      scratch->m_ValueMask, w);
        if (HasMotion(c) && result.m_MotionResult != nullptr)
            kinetra::AccumulateMotionResult(*result.m_MotionResult, *scratch->m_MotionResult, c.m_HasRootMotion,
                                            c.m_IsHuman, in.m_BodyMask, w);
        if (c.m_IsHuman && result.m_HumanPose != nullptr)
        {
            human::HumanPoseAccumulate(*result.m_HumanPose, *scratch->m_HumanPose, w);
            if (result.m_SecondHumanPose != nullptr && scratch->m_SecondHumanPose != nullptr)
                human::HumanPoseAccumulate(*result.m_SecondHumanPose, *scratch->m_SecondHumanPose, w);
        }
        result.m_HasRootMotion |= scratch->m_HasRootMotion;
        result.m_HasHumanPose |= scratch->m_HasHumanPose;
    }
    // An additive blend gets no defaults, since its values are offsets to be added to what lies
    // beneath and not full values to be completed.
    kinetra::ValueArrayCompleteBlend(result.m_Values, result.m_ValueMask, weights,
                                     in.m_Additive ? nullptr : DefaultsOf(c, in));
    if (HasMotion(c) && result.m_MotionResult != nullptr)
        kinetra::FinishMotionResult(*result.m_MotionResult, c.m_HasRootMotion, c.m_IsHuman, in.m_BodyMask, total);
    if (c.m_IsHuman && result.m_HumanPose != nullptr)
    {
        human::HumanPoseCompleteBlend(*result.m_HumanPose, &total);
        if (result.m_SecondHumanPose != nullptr)
            human::HumanPoseCompleteBlend(*result.m_SecondHumanPose, &total);
    }
    // Both come from the local allocator, so they have to be destroyed before it goes out of
    // scope.
    kinetra::DestroyEvalResult(scratch, temp);
    kinetra::DestroyValueArrayWeight(weights, temp);
}

// ---- state-machine mixer

AnimationPosePlayable* AnimationStateMachineMixerPlayable::PoseAt(int32_t index) const
{
    // Null when the port is empty or holds a playable of another type.
    return dynamic_cast<AnimationPosePlayable*>(GetInput(index));
}

void AnimationStateMachineMixerPlayable::Reconnect(Playable* source, int32_t index)
{
    Playable::Connect(source, this, 0, index);
}

// Swaps the pose with the current state: inputs current, next, pose become pose, next, current.
// Input 1 stays connected throughout. The pose must not be at input 0 already, which
// RestoreInterruptedArrangement checks before calling.
void AnimationStateMachineMixerPlayable::BeginInterruptedTransition(bool footIK)
{
    if (GetInputCount() < 3)
        return;
    AnimationPosePlayable* pose = PoseAt(m_PoseInputIndex);
    Playable* current = GetInput(0);
    // The stored pose hands this flag on when it is evaluated, so foot IK carries on as it was
    // requested for the interrupted blend.
    if (pose != nullptr)
        pose->m_FootIK = footIK;
    // Both pointers were read beforehand, because the ports are emptied here before either
    // playable is connected again.
    Playable::Disconnect(this, 0);
    Playable::Disconnect(this, m_PoseInputIndex);
    Reconnect(pose, 0);
    Reconnect(current, 2);
    // The former current state stops contributing; the pose at input 0 now stands in its place.
    SetInputWeight(2, 0.0f);
    m_PoseInputIndex = 0;
    m_InputsChanged = false;
}

// Makes the next state current. From current, next, pose it goes to next, current, pose; from the
// interrupted order pose, next, former it goes to next, former, pose. Both branches therefore end
// in the same arrangement, with the pose at input 2.
void AnimationStateMachineMixerPlayable::EndTransition()
{
    if (GetInputCount() < 3)
        return;
    if (m_PoseInputIndex != 0)
    {
        Playable* current = GetInput(0);
        Playable* next = GetInput(1);
        Playable::Disconnect(this, 0);
        Playable::Disconnect(this, 1);
        Reconnect(next, 0);
        Reconnect(current, 1);
        // The old current state's clips (all inputs of the new input 1 but its last) stop and let go
        // of their clips.
        if (current != nullptr)
            for (int32_t i = 0; i + 1 < current->GetInputCount(); ++i)
            {
                // With four inputs, 0 to 2 are silenced and input 3 is left alone.
                current->SetInputWeight(i, 0.0f);
                if (AnimationClipPlayable* clip = dynamic_cast<AnimationClipPlayable*>(current->GetInput(i)))
                    if (clip->GetClip() != nullptr)
                        clip->SetClip(nullptr);
            }
    }
    else
    {
        Playable* pose = GetInput(0);
        Playable* next = GetInput(1);
        Playable* former = GetInput(2);
        Playable::Disconnect(this, 0);
        Playable::Disconnect(this, 1);
        // The three ports are emptied before the first reconnection, since each of the three
        // playables moves to another index.
        Playable::Disconnect(this, 2);
        Reconnect(next, 0);
        Reconnect(former, 1);
        Reconnect(pose, 2);
        m_PoseInputIndex = 2;
        // The flag belonged to the interrupted transition that has just ended.
        if (AnimationPosePlayable* p = dynamic_cast<AnimationPosePlayable*>(pose))
            p->m_FootIK = false;
    }
    // Just the new current state at input 0 is left to contribute; its own weight is not changed
    // here.
    SetInputWeight(1, 0.0f);
    SetInputWeight(2, 0.0f);
    m_InputsChanged = false;
}

// Brings the inputs into the order that the flag asks for and does nothing when they already have
// it, so repeated calls with the same flag do not swap them back.
void AnimationStateMachineMixerPlayable::RestoreInterruptedArrangement(bool interrupted, bool footIK)
{
    if (!interrupted && m_PoseInputIndex == 0)
        EndTransition();
    else if (interrupted && m_PoseInputIndex != 0)
        BeginInterruptedTransition(footIK);
}

// ---- layer mixer

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    // DeallocateBindings returns early when there are no bindings, so the layer results get a call
    // of their own. If it did run, their list is already empty.
    DeallocateBindings();
    DestroyLayerResults();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* source, int32_t index)
{
    const bool connected = AnimationPlayable::SetInputConnection(source, index);
    // The info list grows with the inputs and is not shrunk. A new entry has weight 0 until
    // SetInputWeight is called, and CollectClipEvents passes it over until then.
    if (connected)
        while (m_LayerInfo.size() < size_t(GetInputCount()))
            m_LayerInfo.push_back(LayerMixerInfo());
    return connected;
}

void AnimationLayerMixerPlayable::SetInputWeight(int32_t index, float weight)
{
    AnimationPlayable::SetInputWeight(index, weight);
    // The layer's copy takes only weights of 0 or more: after 0.6, a call with -1 reaches the base
    // class but leaves 0.6 here.
    if (index >= 0 && size_t(index) < m_LayerInfo.size() && weight >= 0.0f)
        m_LayerInfo[size_t(index)].layerWeight = weight;
}

void AnimationLayerMixerPlayable::DestroyLayerResults()
{
    for (AnimationEvalResult* r : m_LayerResults)
        kinetra::DestroyEvalResult(r, GetAllocator());
    m_LayerResults.clear();
}

// Builds what evaluation needs for each input: a result, a value mask and the root flag. The
// skeleton mask is resolved into one flag per value here, so that evaluation only has to combine
// masks.
void AnimationLayerMixerPlayable::AllocateBindings(const AnimationEvalConstant& c)
{
    if (m_BindingsAllocated)
        return;
    const size_t n = size_t(GetInputCount());
    if (m_LayerResults.size() != n)
    {
        DestroyLayerResults();
        for (size_t i = 0; i < n; ++i)
            m_LayerResults.push_back(kinetra::CreateEvalResult(c.m_Values, c.m_HasRootMotion, c.m_IsHuman,
                                                               c.m_OmitSecondPose, GetAllocator()));
    }
    m_DrivesRoot.resize(n, 1);
    // Without layer constants the count is 0, so every input takes the path that admits all values
    // and lets the layer drive the root.
    const uint32_t layerCount = m_LayerConstants != nullptr ? m_LayerConstants->m_LayerCount : 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (m_LayerResults[i] != nullptr && c.m_DefaultValues != nullptr)
            kinetra::ValueArrayCopy(c.m_DefaultValues, m_LayerResults[i]->m_Values);
        kinetra::ValueArrayMask* mask = kinetra::CreateValueArrayMask(c.m_Values, GetAllocator());
        // Added even when creation failed, so that the mask index keeps matching the layer index;
        // users of the list check for null.
        m_LayerMasks.push_back(mask);
        const kinetra::LayerConstant* layer = i < layerCount ? m_LayerConstants->m_LayerArray.Get()[i].Get() : nullptr;
        if (layer == nullptr || mask == nullptr)
        {
            if (mask != nullptr)
                kinetra::SetValueArrayMask(mask, true);
            m_DrivesRoot[i] = 1;
            continue;
        }
        // Points into the layer constant instead of copying it, so the constants must outlive
        // their use by this mixer.
        if (i < m_LayerInfo.size())
            m_LayerInfo[i].bodyMask = &layer->m_BodyMask;
        const kinetra::SkeletonMask* skeleton = layer->m_SkeletonMask.Get();
        // A missing or empty skeleton mask restricts nothing, which differs from a mask whose
        // entries all have weight 0.
        if (skeleton == nullptr || skeleton->m_Data.size() == 0)
        {
            kinetra::SetValueArrayMask(mask, true);
            m_DrivesRoot[i] = 1;
            continue;
        }
        bool anyPositive = false;
        for (uint32_t e = 0; e < skeleton->m_Data.size(); ++e)
            anyPositive = anyPositive || skeleton->m_Data[e].m_Weight > 0.0f;
        // Floats always pass; other values when an entry of positive weight names their path (a
        // value of ID 0 as soon as any entry has a positive weight).
        const uint32_t values = c.m_Values != nullptr ? c.m_Values->m_ValueArray.size() : 0;
        for (uint32_t v = 0; v < values; ++v)
        {
            const kinetra::ValueConstant& entry = c.m_Values->m_ValueArray[v];
            bool admitted = entry.m_Type == kinetra::kFloatType;
            if (!admitted && entry.m_ID == 0)
                admitted = anyPositive;
            for (uint32_t e = 0; e < skeleton->m_Data.size() && !admitted; ++e)
                admitted = skeleton->m_Data[e].m_Weight > 0.0f && skeleton->m_Data[e].m_PathHash == entry.m_ID;
            // The index counts within the value's own type: a position value of index 3 sets
            // m_PositionValues[3]. An index beyond that type's count has no slot and is skipped.
            bool* slot = nullptr;
            switch (entry.m_Type)
            {
            case kinetra::kFloatType:
                slot = entry.m_Index < mask->m_FloatCount ? &mask->m_FloatValues[entry.m_Index] : nullptr;
                break;
            case kinetra::kIntType:
                slot = entry.m_Index < mask->m_IntCount ? &mask->m_IntValues[entry.m_Index] : nullptr;
                break;
            case kinetra::kPositionType:
                slot = entry.m_Index < mask->m_PositionCount ? &mask->m_PositionValues[entry.m_Index] : nullptr;
                break;
            case kinetra::kQuaternionType:
                slot = entry.m_Index < mask->m_QuaternionCount ? &mask->m_QuaternionValues[entry.m_Index] : nullptr;
                break;
            case kinetra::kScaleType:
                slot = entry.m_Index < mask->m_ScaleCount ? &mask->m_ScaleValues[entry.m_Index] : nullptr;
                break;
            default:
                break;
            }
            if (slot != nullptr)
                *slot = admitted;
        }
        // Whether the layer drives the root: the first entry naming the root-motion node decides;
        // none names it: only the bottom layer.
        m_DrivesRoot[i] = i == 0 ? 1 : 0;
        // If layer 2 names the root node with weight 1 it drives the root; if the bottom layer
        // names it with weight 0, that layer loses the root it would have had by default.
        for (uint32_t e = 0; e < skeleton->m_Data.size(); ++e)
            if (skeleton->m_Data[e].m_PathHash == c.m_RootMotionNodeID)
            {
                m_DrivesRoot[i] = skeleton->m_Data[e].m_Weight > 0.0f ? 1 : 0;
                break;
            }
    }
    m_BindingsAllocated = true;
    m_BindingsDirty = false;
}

// Destroys with the same allocator that AllocateBindings used. Layer info stays, as weights and
// additive flags belong to the connections and not to the bindings.
void AnimationLayerMixerPlayable::DeallocateBindings()
{
    if (!m_BindingsAllocated)
        return;
    for (kinetra::ValueArrayMask* mask : m_LayerMasks)
        kinetra::DestroyValueArrayMask(mask, GetAllocator());
    m_LayerMasks.clear();
    m_DrivesRoot.clear();
    DestroyLayerResults();
    m_BindingsAllocated = false;
}

// Works upwards from input 0: a layer is evaluated into its own result, cut down by its mask and
// blended over what the layers below have produced.
void AnimationLayerMixerPlayable::ProcessAnimation(const AnimationEvalConstant& c, const AnimationEvalInput& in,
                                                   AnimationEvalOutput& out)
{
    AnimationEvalResult& result = *out.m_Result;
    const int32_t n = GetInputCount();
    // Inputs added or removed since the bindings were made would put the per-layer lists out of
    // step, so the result stays empty until they are built again.
    if (!m_BindingsAllocated || m_LayerResults.size() != size_t(n))
    {
        PrepareResult(c, result);
        return;
    }
    const auto infoOf = [&](int32_t i)
    { return size_t(i) < m_LayerInfo.size() ? m_LayerInfo[size_t(i)] : LayerMixerInfo(); };
    // One layer that is not additive has nothing beneath it to blend with, so it is evaluated
    // straight into the output and masked there.
    if (n == 1 && !infoOf(0).additive)
        if (AnimationPlayable* only = GetAnimationInput(0))
        {
            AnimationEvalInput layerInput = in;
            if (infoOf(0).bodyMask != nullptr)
                layerInput.m_BodyMask = *infoOf(0).bodyMask;
            layerInput.m_Additive = false;
            // The layer's own result holds the defaults copied in by AllocateBindings, if there
            // were some, or the values that the previous evaluation stored below.
            layerInput.m_BaseValues = m_LayerResults[0] != nullptr ? m_LayerResults[0]->m_Values : nullptr;
            only->Evaluate(c, layerInput, out);
            if (m_LayerMasks[0] != nullptr)
                kinetra::AndValueArrayMask(result.m_ValueMask, m_LayerMasks[0]);
            if (c.m_IsHuman && result.m_HumanPose != nullptr)
                human::HumanPoseResetUnmasked(*result.m_HumanPose, layerInput.m_BodyMask);
            // This path bypasses the layer's own result, so the output is copied into it to keep
            // GetLayerResult up to date.
            if (m_LayerResults[0] != nullptr)
                kinetra::CopyEvalResult(result, *m_LayerResults[0], c.m_HasRootMotion, c.m_IsHuman,
                                        human::FullHumanPoseMask());
            return;
        }
    // The output mask reads "still default" while the layers go.
    kinetra::SetValueArrayMask(result.m_ValueMask, true);
    if (HasMotion(c))
        kinetra::ResetEvalResult(result, c.m_IsHuman);
    kinetra::memory::KinetraAllocator temp(kMemTempJobAlloc);
    // Holds the values as they stand below the layer being evaluated. It is separate from the
    // output, which the blend goes on changing.
    kinetra::ValueArray* beneath = n > 0 ? kinetra::CreateValueArray(c.m_Values, temp) : nullptr;
    if (beneath != nullptr)
        kinetra::ValueArrayCopy(result.m_Values, beneath);
    for (int32_t i = 0; i < n; ++i)
    {
        AnimationPlayable* layer = GetAnimationInput(i);
        AnimationEvalResult* own = m_LayerResults[size_t(i)];
        // Written as a negated comparison so that a NaN weight skips the layer too.
        if (!(GetInputWeight(i) > 0.0f) || layer == nullptr || own == nullptr)
            continue;
        const LayerMixerInfo info = infoOf(i);
        if (beneath != nullptr)
        {
            // The copy needs a mask of the values already written, the opposite of what the output
            // mask holds during the loop, so it is inverted for the copy and then turned back.
            kinetra::InvertValueArrayMask(result.m_ValueMask);
            kinetra::ValueArrayMaskedCopy(result.m_Values, beneath, result.m_ValueMask);
            kinetra::InvertValueArrayMask(result.m_ValueMask);
        }
        AnimationEvalInput layerInput = in;
        layerInput.m_Additive = info.additive;
        human::HumanPoseMask bodyMask = info.bodyMask != nullptr ? *info.bodyMask : in.m_BodyMask;
        layerInput.m_BodyMask = bodyMask;
        layerInput.m_BaseValues = beneath;
        PrepareResult(c, *own);
        AnimationEvalOutput layerOut{own, false};
        layer->Evaluate(c, layerInput, layerOut);
        // A value outside the layer's mask counts as undefined from here on, so whatever the lower
        // layers gave it remains.
        if (m_LayerMasks[size_t(i)] != nullptr)
            kinetra::AndValueArrayMask(own->m_ValueMask, m_LayerMasks[size_t(i)]);
        // With an empty body mask, a layer that produced no human pose leaves the pose from below
        // alone.
        if (!own->m_HasHumanPose)
            bodyMask = human::HumanPoseMask();
        // The subtree flag lets a layer with root motion through whatever its mask says; otherwise
        // its root flag decides.
        const bool rootAllowed = own->m_HasRootMotion && (c.m_AllSourcesSubtreeFlag || LayerDrivesRoot(i));
        BlendLayerResult(c, in, out, layerOut, info.additive, rootAllowed, &bodyMask, GetInputWeight(i));
        result.m_HasRootMotion |= own->m_HasRootMotion;
        result.m_HasHumanPose |= own->m_HasHumanPose;
    }
    kinetra::DestroyValueArray(beneath, temp);
    // Turns "still default" into "defined", the meaning that users of a result expect. A value no
    // layer wrote goes from true to false, a written one from false to true.
    kinetra::InvertValueArrayMask(result.m_ValueMask);
}

void AnimationLayerMixerPlayable::CollectClipEvents(dynamic_array<AnimationClipEventRecord>& events, float weight)
{
    // Stops the walk if this mixer is reached again while it is still collecting, as a loop in the
    // graph would cause.
    const WalkGuard guard(m_Walking);
    if (!guard.entered)
        return;
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        if (!(size_t(i) < m_LayerInfo.size() && m_LayerInfo[size_t(i)].layerWeight > 0.0f))
            continue;
        // Weights multiply on the way down: an input at 0.5 under an incoming weight of 0.8
        // collects with 0.4.
        if (AnimationPlayable* in = GetAnimationInput(i))
            in->CollectClipEvents(events, GetInputWeight(i) * weight);
    }
}

// Folds one evaluated layer into the output: values first, then motion, then the human poses. The
// output's value mask must be in its "still default" form, as the layer mixer sets it up.
void BlendLayerResult(const AnimationEvalConstant& c, const AnimationEvalInput& in, AnimationEvalOutput& out,
                      const AnimationEvalOutput& layer, bool additive, bool rootMotionAllowed,
                      const human::HumanPoseMask* bodyMask, float weight)
{
    AnimationEvalResult& result = *out.m_Result;
    const AnimationEvalResult& own = *layer.m_Result;
    out.m_FootIK = out.m_FootIK || layer.m_FootIK;
    kinetra::ValueArrayBlendLayer(DefaultsOf(c, in), own.m_Values, own.m_ValueMask, additive, result.m_Values,
                                  result.m_ValueMask, weight);
    const human::HumanPoseMask mask = bodyMask != nullptr ? *bodyMask : in.m_BodyMask;
    // An additive layer adds no motion. When root motion is not allowed, the call is still made so
    // that a human rig's part can blend under the mask.
    if (!additive && HasMotion(c) && result.m_MotionResult != nullptr && own.m_MotionResult != nullptr)
        kinetra::BlendMotionResult(*result.m_MotionResult, *own.m_MotionResult, c.m_HasRootMotion && rootMotionAllowed,
                                   c.m_IsHuman, mask, weight);
    if (c.m_IsHuman && result.m_HumanPose != nullptr && own.m_HumanPose != nullptr)
    {
        if (additive)
            human::HumanPoseAddLayer(*result.m_HumanPose, *own.m_HumanPose, mask, weight);
        else
            human::HumanPoseBlendLayer(*result.m_HumanPose, *own.m_HumanPose, mask, weight);
        // The second pose is blended only when the layer's mask covers the root.
        if (result.m_SecondHumanPose != nullptr && own.m_SecondHumanPose != nullptr && mask.Test(human::kMaskRootBit))
        {
            if (additive)
                human::HumanPoseAddLayer(*result.m_SecondHumanPose, *own.m_SecondHumanPose, mask, weight);
            else
                human::HumanPoseBlendLayer(*result.m_SecondHumanPose, *own.m_SecondHumanPose, mask, weight);
        }
    }
}

// ---- pose and offset

AnimationPosePlayable::~AnimationPosePlayable()
{
    DeallocateBindings();
}

void AnimationPosePlayable::AllocateBindings(const AnimationEvalConstant& c)
{
    if (m_BindingsAllocated)
        return;
    // If creation fails the bindings still count as allocated and it is not tried again;
    // ProcessAnimation then finds null and returns an empty result.
    m_Result =
        kinetra::CreateEvalResult(c.m_Values, c.m_HasRootMotion, c.m_IsHuman, c.m_OmitSecondPose, GetAllocator());
    m_BindingsAllocated = true;
    m_BindingsDirty = false;
}

void AnimationPosePlayable::DeallocateBindings()
{
    kinetra::DestroyEvalResult(m_Result, GetAllocator());
    // Cleared so that the destructor, or a second call, does not destroy the same result twice.
    m_Result = nullptr;
    m_BindingsAllocated = false;
}

void AnimationPosePlayable::CapturePoses(const AnimationEvalConstant& c, const kinetra::AnimationEvalResult* result)
{
    // A request is served once. It stays pending while there is no result to copy or no storage to
    // copy into.
    if (m_CaptureRequested && result != nullptr && m_Result != nullptr)
    {
        kinetra::CopyEvalResult(*result, *m_Result, c.m_HasRootMotion, c.m_IsHuman, human::FullHumanPoseMask());
        m_CaptureRequested = false;
    }
    AnimationPlayable::CapturePoses(c, result);
}

void AnimationPosePlayable::ProcessAnimation(const AnimationEvalConstant& c, const AnimationEvalInput& in,
                                             AnimationEvalOutput& out)
{
    AnimationEvalResult& result = *out.m_Result;
    if (m_Result == nullptr)
    {
        PrepareResult(c, result);
        return;
    }
    // The capture stored the full body; the caller's body mask is applied here, when the pose is
    // read back.
    kinetra::CopyEvalResult(*m_Result, result, c.m_HasRootMotion, c.m_IsHuman, in.m_BodyMask);
    // The flags come from the constant and not from the stored result, so a pose reports root
    // motion and a human pose wherever the rig has them.
    result.m_HasRootMotion = c.m_HasRootMotion;
    result.m_HasHumanPose = c.m_IsHuman;
    if (c.m_IsHuman)
        out.m_FootIK = m_FootIK;
}

// The stored rotation may have another length and is scaled on reading: (0, 0, 0, 2) has square 4
// and inverse 0.5, which gives (0, 0, 0, 1).
math::float4 AnimationOffsetPlayable::GetRotation() const
{
    const math::float4& q = m_Rotation;
    const float square = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The negated test catches NaN as well as a length near zero, so neither reaches the division.
    if (!(square > 1e-30f))
        return {0.0f, 0.0f, 0.0f, 1.0f};
    const float inverse = 1.0f / std::sqrt(square);
    return {q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}
