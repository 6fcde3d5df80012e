#pragma once
// The playables that combine their inputs: the mixer (weighted accumulation, weights as they are),
// the state-machine mixer (current state, next state and a pose input, rearranged by transitions),
// the layer mixer (each layer into its own result, masked, over the layers below it) and the pose
// playable (a stored result). The offset playable only stores a position and a rotation.
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Kinetra/Controller.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class AnimationMixerPlayable : public AnimationPlayable
{
  public:
    void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                          AnimationEvalOutput& output) override;
};

class AnimationPosePlayable;

class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable
{
  public:
    // Inputs 0 the current state's mixer (weight 1), 1 the next state's (0), 2 the pose (0).
    int32_t GetPoseInputIndex() const { return m_PoseInputIndex; }
    void BeginInterruptedTransition(bool footIK);
    void EndTransition();
    void RestoreInterruptedArrangement(bool interrupted, bool footIK);

  private:
    AnimationPosePlayable* PoseAt(int32_t index) const;
    void Reconnect(Playable* source, int32_t index);

    int32_t m_PoseInputIndex = 2;
};

struct LayerMixerInfo
{
    const kinetra::human::HumanPoseMask* bodyMask = nullptr;
    float layerWeight = 0.0f;
    bool additive = false;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
  public:
    ~AnimationLayerMixerPlayable() override;

    bool SetInputConnection(Playable* source, int32_t index) override;
    void SetInputWeight(int32_t index, float weight) override;
    void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                          AnimationEvalOutput& output) override;
    void CollectClipEvents(dynamic_array<AnimationClipEventRecord>& events, float weight) override;
    void AllocateBindings(const AnimationEvalConstant& constant) override;
    void DeallocateBindings() override;

    // Forwards to OnDestroy.
    virtual void ReleaseMixer() { OnDestroy(); }
    // The index-th layer's info; the index must be below GetLayerInfoCount().
    virtual LayerMixerInfo& GetLayerInfo(int32_t index) { return m_LayerInfo[size_t(index)]; }
    virtual LayerMixerInfo& GetLayerInfoForUpdate(int32_t index) { return m_LayerInfo[size_t(index)]; }
    size_t GetLayerInfoCount() const { return m_LayerInfo.size(); }
    // Set by the controller playable; null for a script-made layer mixer.
    void SetLayerConstants(const kinetra::ControllerConstant* constants) { m_LayerConstants = constants; }
    const kinetra::ValueArrayMask* GetLayerMask(int32_t index) const
    {
        return size_t(index) < m_LayerMasks.size() ? m_LayerMasks[size_t(index)] : nullptr;
    }
    // The index-th layer's own result; null before bindings exist.
    const kinetra::AnimationEvalResult* GetLayerResult(int32_t index) const
    {
        return size_t(index) < m_LayerResults.size() ? m_LayerResults[size_t(index)] : nullptr;
    }
    bool LayerDrivesRoot(int32_t index) const
    {
        return size_t(index) < m_DrivesRoot.size() && m_DrivesRoot[size_t(index)] != 0;
    }

  private:
    void DestroyLayerResults();

    dynamic_array<kinetra::AnimationEvalResult*> m_LayerResults{kMemDynamicArray};
    dynamic_array<kinetra::ValueArrayMask*> m_LayerMasks{kMemDynamicArray};
    dynamic_array<uint8_t> m_DrivesRoot{kMemDynamicArray};
    dynamic_array<LayerMixerInfo> m_LayerInfo{kMemDynamicArray};
    const kinetra::ControllerConstant* m_LayerConstants = nullptr;
};

class AnimationPosePlayable : public AnimationPlayable
{
  public:
    ~AnimationPosePlayable() override;
    void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                          AnimationEvalOutput& output) override;
    void CapturePoses(const AnimationEvalConstant& constant, const kinetra::AnimationEvalResult* result) override;
    void AllocateBindings(const AnimationEvalConstant& constant) override;
    void DeallocateBindings() override;

    bool m_CaptureRequested = false;
    bool m_FootIK = false;

  private:
    kinetra::AnimationEvalResult* m_Result = nullptr;
};

class AnimationOffsetPlayable : public AnimationPlayable
{
  public:
    math::float4 GetPosition() const { return m_Position; }
    void SetPosition(const math::float4& position) { m_Position = {position.x, position.y, position.z, 0.0f}; }
    // Normalised; the identity when its squared length is at most 1e-30.
    math::float4 GetRotation() const;
    void SetRotation(const math::float4& rotation) { m_Rotation = rotation; }

  private:
    math::float4 m_Position;
    math::float4 m_Rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

// One layer's result over the output (the layer mixer per layer, the Animator per bound source).
// A null body mask stands for the input's.
void BlendLayerResult(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                      AnimationEvalOutput& output, const AnimationEvalOutput& layer, bool additive,
                      bool rootMotionAllowed, const kinetra::human::HumanPoseMask* bodyMask, float weight);
