#pragma once
// The playables that produce animation and the output that ties one to an Animator. Traversals
// see a playable of type 0 as an animation playable; any other type is transparent and stands for
// the playable behind its input 0. Evaluation fills an AnimationEvalResult (values, defined mask,
// root motion, human pose) from the subtree. All Kinetra data of a playable comes from its own
// allocator (label 25); the playables themselves use the director's label.
#include "Runtime/Animation/Kinetra/AvatarPasses.h"
#include "Runtime/Animation/Kinetra/HumanPoseBlend.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Runtime/Animation/Playables/PlayableGraph.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

class AnimationClip;
class AnimationClipPlayable;
class Animator;
class Object;
class UserList;
struct ClipSet;
struct GenericBinding;

// The Animator's per-frame record.
struct AnimationFrameRecord
{
    float m_DeltaTime = 0.0f;
    int32_t m_TargetBodyIndex = -1;
    float m_TargetNormalizedTime = 0.0f;
    bool m_KeepVelocities = false; // clear: clips scale velocities by the delta time
};

// What the Animator hands every playable of its trees.
struct AnimationEvalConstant
{
    const kinetra::ValueArrayConstant* m_Values = nullptr;
    const kinetra::ValueArray* m_DefaultValues = nullptr;
    int32_t m_RootMotionNode = -1;   // of the avatar; -1 for none
    uint32_t m_RootMotionNodeID = 0; // its path identifier in the avatar's skeleton; 0 for none
    // A generic avatar's root-motion chain and the values bound to its nodes (one per avatar node);
    // clips take the root motion out of the root-motion node through them.
    const kinetra::AvatarConstant* m_Avatar = nullptr;
    const kinetra::NodeValueBinding* m_NodeBindings = nullptr;
    const ClipSet* m_ClipBindings = nullptr;
    // The bound floats' bindings: value i of m_Values is fed through binding i (null for none).
    const GenericBinding* m_FloatBindings = nullptr;
    uint32_t m_FloatBindingCount = 0;
    int32_t m_GravityWeightIndex = -1;
    uint32_t m_IntegerStride = 4;
    bool m_ConstantCurvesTrimmed = false; // a clip's curve count is its binding entry's
    bool m_HasRootMotion = false;
    bool m_IsHuman = false;
    bool m_OmitSecondPose = false;
    bool m_AllSourcesSubtreeFlag = false;
};

// Copied and changed by mixers on the way down.
struct AnimationEvalInput
{
    const AnimationFrameRecord* m_Frame = nullptr;
    bool m_Additive = false;
    bool m_AccumulateCycles = false;
    kinetra::human::HumanPoseMask m_BodyMask = kinetra::human::FullHumanPoseMask();
    const kinetra::ValueArray* m_DefaultValues = nullptr; // null: the constant's
    const kinetra::ValueArray* m_BaseValues = nullptr;    // everything beneath the current layer
};

struct AnimationEvalOutput
{
    kinetra::AnimationEvalResult* m_Result = nullptr;
    bool m_FootIK = false;
};

// The state driving a clip playable, as its state machine last set it.
struct ClipStateInfo
{
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    float m_Speed = 0.0f;
    float m_SpeedMultiplier = 0.0f;
    uint32_t m_TagID = 0;
    bool m_Loop = false;
};

// One clip's event window of a frame, as the clip playable collects it; the Animator fires it
// through CollectAnimatorClipEvents and FireAnimatorClipEvents (ClipSampling.h).
struct AnimationClipEventRecord
{
    AnimationClip* clip = nullptr;
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
    float speed = 1.0f;
    float currentTime = 0.0f; // seconds
    float previousTime = 0.0f;
    bool endInclusive = true;
    ClipStateInfo stateInfo;
};

class AnimationPlayable : public Playable
{
  public:
    explicit AnimationPlayable(int32_t playableType = 0);

    virtual void PrepareBindings(const AnimationEvalConstant& constant) { AllocateBindings(constant); }
    // Base: every input in port order, so the last connected input's result is what remains.
    virtual void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                  AnimationEvalOutput& output);
    virtual void CollectAnimationClips(dynamic_array<AnimationClip*>& clips);
    virtual void CapturePoses(const AnimationEvalConstant& constant, const kinetra::AnimationEvalResult* result);
    virtual void CollectClipEvents(dynamic_array<AnimationClipEventRecord>& events, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables);
    virtual void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables);
    // Base: forwards; the controller playable links its controller's users first.
    virtual void AddObjectUsers(UserList& users);
    virtual void AllocateBindings(const AnimationEvalConstant& constant);
    virtual void DeallocateBindings();
    virtual bool HasTopologyChanged() const;
    virtual bool HasSubtreeFlag() const;
    virtual Object* GetAnimatedAsset() const { return nullptr; }
    virtual void SetClipEventMode(int32_t) {}

    bool SetInputConnection(Playable* source, int32_t index) override;
    void OnDestroy() override;

    // Through transparent playables (their input 0, repeatedly); null for nothing or a cycle.
    static AnimationPlayable* ResolveAnimation(Playable* playable);
    AnimationPlayable* GetAnimationInput(int32_t index) const { return ResolveAnimation(GetInput(index)); }

    // ProcessAnimation guarded against a cycle: what mixers call on their inputs.
    void Evaluate(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);
    // The rebind walk the Animator runs on a bound source.
    void Rebind(const AnimationEvalConstant& constant);
    // The preparation and evaluation of one bound source into `output`.
    void EvaluateSource(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                        AnimationEvalOutput& output);

    kinetra::memory::KinetraAllocator& GetAllocator() { return m_Allocator; }
    bool m_InputsChanged = false;
    bool m_PoseCaptureRequested = false;
    bool m_BindingsDirty = false;
    bool m_RebindRequested = false;
    bool m_BindingsAllocated = false;

  protected:
    // Marks a playable while a walk is inside it, so that a cycle of connections ends the walk.
    struct WalkGuard
    {
        explicit WalkGuard(bool& flag) : m_Flag(flag), entered(!flag) { m_Flag = true; }
        ~WalkGuard()
        {
            if (entered)
                m_Flag = false;
        }
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;
        bool& m_Flag;
        const bool entered;
    };
    mutable bool m_Walking = false;

  private:
    kinetra::memory::KinetraAllocator m_Allocator{kMemAnimation};
};

// The result's default values and mask after every bound source: undefined values take the
// constant's defaults; the motion's delta time is the frame's, velocities per second again.
void FinishAnimatorEvalResult(const AnimationEvalConstant& constant, const AnimationFrameRecord& frame,
                              kinetra::AnimationEvalResult& result);

// The evaluation callbacks of an animation output, installed by the Animator's frame evaluation;
// null answers no callback for that pass.
struct AnimatorOutputPasses
{
    PlayableOutputCallback update = nullptr;
    PlayableOutputCallback evaluate = nullptr;
};
void SetAnimatorOutputPasses(const AnimatorOutputPasses& passes);
const AnimatorOutputPasses& GetAnimatorOutputPasses();

class AnimationPlayableOutput : public PlayableOutput
{
  public:
    AnimationPlayableOutput(PlayableGraph* graph, uint32_t nameHash);
    ~AnimationPlayableOutput() override;

    void ReleaseResources() override;
    int32_t GetAcceptedPlayableType() const override { return 0; }
    void GetEvaluationCallbacks(dynamic_array<PlayableEvaluationCallback>& list) override;
    bool SetSourcePlayable(Playable* playable) override;
    void OnTargetDestroyed(void* object) override;
    void OnSourceChanged() override;

    Animator* GetTarget() const { return m_Target; }
    void SetTarget(Animator* target);

  private:
    void Bind();
    void Unbind();

    Animator* m_Target = nullptr;
};

// The Animator's own output name (sic).
extern const char* const kAnimatorOutputName;
