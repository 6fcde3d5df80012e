#pragma once
// The playable that runs a controller asset: it owns the controller's runtime records (input,
// memory, scratch), builds an internal tree mirroring the controller (layer mixer -> one
// state-machine mixer per layer -> current and next state mixers -> clip playables), advances the
// state machines in its frame preparation and evaluates the tree as its input 0. Parameters are
// reached by ID (the CRC-32 of the name) and answer status codes; layers, states, transitions and
// clip infos are queried by layer index; GotoState requests are carried out at the next update.
// Main thread, except evaluation, which may run on a worker when the controller allows it.
#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorQueries.h"
#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Animation/Kinetra/Controller.h"
#include "Runtime/Animation/StateMachineBehaviourMessenger.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

class RuntimeAnimatorController;
namespace kinetra
{
struct StateMachineInput;
}

// The status bits of the parameter operations.
enum ControllerParameterStatus : int32_t
{
    kParameterSucceeded = 1,
    kParameterTypeMismatch = 2,
    kParameterDoesNotExist = 4,
    kParameterNotInitialized = 8,
    kParameterControlledByCurve = 16,
};

enum ControllerStateSlot : int32_t
{
    kCurrentStateSlot = 0,
    kNextStateSlot = 1,
    kExitStateSlot = 2,
    kInterruptedStateSlot = 3,
};

struct AnimatorTransitionInfoRecord
{
    uint32_t m_FullPathID = 0;
    uint32_t m_UserID = 0;
    uint32_t m_NameID = 0;
    float m_NormalizedTime = 0.0f;
    bool m_AnyState = false;
    uint32_t m_TransitionType = 0;
};

class AnimatorControllerPlayable : public AnimationPlayable, public IStateMachineBehaviourSender
{
  public:
    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    bool CanEvaluateOffMainThread() const override { return m_CanEvaluateOffMainThread; }
    void PrepareFrame(const PlayableVisit& visit) override;
    void OnDestroy() override;
    void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                          AnimationEvalOutput& output) override;
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectClipEvents(dynamic_array<AnimationClipEventRecord>& events, float weight) override;
    void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables) override;
    void AllocateBindings(const AnimationEvalConstant& constant) override;
    void DeallocateBindings() override;
    void CapturePoses(const AnimationEvalConstant& constant, const kinetra::AnimationEvalResult* result) override;
    void AddObjectUsers(UserList& users) override;
    Object* GetAnimatedAsset() const override;

    // A different controller: its records, the internal tree and the bindings made again.
    void SetAnimatorController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetAnimatorController() const { return m_Controller; }
    bool IsInitialized() const override { return m_Memory != nullptr; }

    // The controller's behaviours for this playable: shared ones (no script class, or marked shared
    // between Animators) as they are, a clone of each other one (hide flags 61). True when there
    // are some, or when not initialised or already made. A behaviour whose Awake resets the
    // controller ends the walk with an error and no behaviours.
    bool CreateBehaviours();
    // Destroys the clones and forgets every behaviour.
    void DestroyBehaviours();
    bool HasBehaviours() const override { return !m_Behaviours.empty(); }
    const dynamic_array<int32_t>& GetBehaviours() const override { return m_Behaviours; }
    StateMachineBehaviourIndices GetBehaviourIndices(uint32_t id, int32_t layer) const override;
    // The state messages of the last update whose bits `mask` holds (7: enter, exit, update; 8:
    // move; 16: IK), each layer's current, interrupted and next state in turn; nothing before the
    // first evaluation, and nothing more once a callback reset or replaced the controller. True
    // when some behaviour was told.
    bool FireStateMachineBehaviourMessages(int32_t mask);
    // After the owner's first evaluation with time passing, states no longer count as entered.
    void EndFirstEvaluation();
    // The owning Animator (whose managed object the messages carry), from the evaluation constant.
    void SetMessengerAnimator(Object* animator) { m_Messenger.animator = animator; }
    StateMachineBehaviourMessenger& GetMessenger() { return m_Messenger; }
    const kinetra::ControllerMemory* GetControllerMemory() const { return m_Memory; }
    kinetra::ControllerInput* GetControllerInput() { return m_Input; }

    // Parameters by ID; each answers a status (bits of ControllerParameterStatus).
    int32_t GetFloat(uint32_t id, float& value) const;
    int32_t SetFloat(uint32_t id, float value);
    int32_t GetInteger(uint32_t id, int32_t& value) const;
    int32_t SetInteger(uint32_t id, int32_t value);
    int32_t GetBool(uint32_t id, bool& value) const;
    int32_t SetBool(uint32_t id, bool value);
    int32_t SetTrigger(uint32_t id) { return SetBool(id, true); }
    int32_t ResetTrigger(uint32_t id) { return SetBool(id, false); }
    int32_t IsParameterControlledByCurve(uint32_t id) const;
    // One message per failing bit (2, 4, 8, 16), naming `name`.
    void ReportParameterStatus(int32_t status, const char* name) const;
    // The same naming the parameter "Hash <id>".
    void ReportParameterStatus(int32_t status, uint32_t id) const;
    dynamic_array<AnimatorControllerParameterRecord> GetParameters() const;

    int32_t GetLayerCount() const;
    core::string GetLayerName(int32_t layer) const;
    int32_t GetLayerIndex(const char* name) const;
    float GetLayerWeight(int32_t layer) const;
    void SetLayerWeight(int32_t layer, float weight);
    bool IsInTransition(int32_t layer) const;
    bool HasState(int32_t layer, uint32_t id) const;
    core::string ResolveHash(uint32_t id) const;

    bool GetAnimatorStateInfo(int32_t layer, int32_t slot, ClipStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfoRecord& info) const;
    int32_t GetAnimatorClipInfoCount(int32_t layer, bool current) const;
    void GetAnimatorClipInfo(int32_t layer, bool current, dynamic_array<AnimatorClipInfoRecord>& infos) const;

    // A jump to a state (by ID) on a layer (-1: the layer holding it), at `time` (normalised, or
    // seconds when `fixed`; -infinity: keep a state already playing, else start at 0), blending
    // over `transitionDuration`. False when refused.
    bool GotoState(int32_t layer, int32_t stateID, bool fixed, float time, float transitionDuration,
                   float transitionTime);
    bool Play(int32_t stateID, int32_t layer, float normalizedTime)
    {
        return GotoState(layer, stateID, false, normalizedTime, 0.0f, 0.0f);
    }
    bool PlayInFixedTime(int32_t stateID, int32_t layer, float fixedTime)
    {
        return GotoState(layer, stateID, true, fixedTime, 0.0f, 0.0f);
    }
    bool CrossFade(int32_t stateID, float duration, int32_t layer, float normalizedTime)
    {
        return GotoState(layer, stateID, false, normalizedTime, duration, 0.0f);
    }
    bool CrossFadeInFixedTime(int32_t stateID, float duration, int32_t layer, float fixedTime)
    {
        return GotoState(layer, stateID, true, fixedTime, duration, 0.0f);
    }
    // The controller's clips changed (overridden): the states' clip playables take them again, the
    // current side's only outside the interrupted arrangement.
    void ReassignStateClips();

    // One update of every state machine by `deltaTime` (the frame preparation's, or the Animator's).
    void UpdateStateMachines(float deltaTime);
    // The internal tree's root while it is still input 0; null otherwise.
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    // The state-machine mixer of a state machine's motion set; null for none.
    AnimationStateMachineMixerPlayable* GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const;

  private:
    struct MixerSet
    {
        AnimationStateMachineMixerPlayable** mixers = nullptr;
        uint32_t count = 0;
    };

    void CreateControllerData();
    void FreeControllerData();
    void BuildTree();
    void DestroyTree();
    void ApplyLayerWeights();
    // On the main thread (construction, the rebind walk, an override): the controller's clip table
    // and muscle constants, which the state machines then read on any thread.
    void RefreshClipTable();
    // False when no layer owns the state machine.
    bool FillStateMachineInput(uint32_t stateMachine, float deltaTime, kinetra::StateMachineInput& input);
    bool ValidLayer(int32_t layer) const;
    int32_t ParameterIndex(uint32_t id) const;
    int32_t CheckParameter(uint32_t id, bool setter, uint32_t typeA, uint32_t typeB, int32_t& index) const;
    AnimationMixerPlayable* SideMixer(int32_t layer, bool current) const;
    float SideWeight(int32_t layer, bool current) const;

    RuntimeAnimatorController* m_Controller = nullptr;
    const kinetra::ControllerConstant* m_Constant = nullptr;
    kinetra::ControllerInput* m_Input = nullptr;
    kinetra::ControllerMemory* m_Memory = nullptr;
    kinetra::ControllerScratch* m_Scratch = nullptr;
    int32_t* m_CurveParameterMap = nullptr;
    kinetra::ValueArray* m_CurveValues = nullptr;
    PlayableHandle m_LayerMixer = kNullPlayableHandle; // versioned: the mixer may go first

    MixerSet* m_StateMachineMixers = nullptr;
    uint32_t m_StateMachineCount = 0;
    const ClipSet* m_ClipTable = nullptr;
    kinetra::BlendTreeClipList m_ClipList;
    bool m_CanEvaluateOffMainThread = true;
    dynamic_array<int32_t> m_Behaviours;
    StateMachineBehaviourMessenger m_Messenger;
    uint32_t m_DataVersion = 0; // counts the controller records freed
};
