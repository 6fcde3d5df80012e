#pragma once
// Animation (class 111): the legacy animation component. It owns a list of legacy clips and, built
// from it on first use, one AnimationState per clip; plays, cross-fades, blends and queues them;
// steps them every frame (or fixed step) from the module's update lists, fires their events, and
// blends the sampled curves onto its hierarchy. It can sleep while none of its renderers is visible.
// Main thread only.
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class AnimationClip;
class Animation;
class Renderer;
struct AnimationEvent;

class Animation : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    enum PlayMode : int
    {
        kStopSameLayer = 0,
        kQueueMode = 1,
        kStopAll = 4,
    };
    enum CullingType : int32_t
    {
        kCullAlwaysAnimate = 0,
        kCullBasedOnRenderers = 1,
    };
    static constexpr int kMaxActiveStates = 32;

    explicit Animation(MemLabel label);
    ~Animation() override;

    static const char* GetTypeString() { return "Animation"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- clips and states ------------------------------------------------------------------------
    AnimationClip* GetClip() const;
    void SetClip(AnimationClip* clip);
    int GetClipCount() const { return static_cast<int>(m_Animations.size()); }
    void SetClips(const dynamic_array<PPtr<AnimationClip>>& clips) { m_Animations = clips; }
    void BuildAnimationStates();
    AnimationState* GetState(const char* name);
    AnimationState* GetStateByClip(const AnimationClip* clip);
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);
    AnimationClip* ValidateLegacyClip(AnimationClip* clip);
    void AddClip(AnimationClip* clip, const char* newName, int firstFrame, int lastFrame, bool addLoopFrame);
    void RemoveClip(AnimationClip* clip);

    // ---- playback --------------------------------------------------------------------------------
    bool Play(const char* name, int mode);
    bool PlayDefaultAnimation(int mode);
    void CrossFade(const char* name, float fadeLength, int mode);
    void CrossFadeState(AnimationState& state, int mode, bool clearQueue, float fadeLength);
    void Blend(const char* name, float targetWeight, float fadeLength);
    void BlendState(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(const char* name, int playMode, float fadeLength);
    AnimationState* QueueCrossFadeState(AnimationState& state, int playMode, float fadeLength);
    AnimationState* CloneStateForQueue(AnimationState& state);
    void UpdateQueuedAnimations(bool& needsSample);
    void Stop();
    void StopByName(const char* name);
    void Rewind();
    void RewindByName(const char* name);
    bool IsPlaying(const char* name);
    bool IsPlaying() const;
    size_t GetQueueLength() const { return m_Queue.size(); }

    // ---- update, sampling, culling ---------------------------------------------------------------
    void UpdateAnimation(double globalTime);
    void Sample();
    void NotifyAnimatedTransforms();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    void RecomputeVisibility();
    void RegisterRendererCallbacks();
    void ClearRendererCallbacks();
    // Calls the event's method on the scripts of this game object (state: the firing state).
    void FireAnimationEvent(AnimationEvent& event, AnimationState* state);

    // ---- evaluation and binding (AnimationEvaluation.cpp, AnimationBinding.cpp) --------------------
    void EvaluateStates();
    bool BuildActiveStates();
    void BlendActiveStates();
    void BlendAllStates();
    void ApplyAdditiveStates();
    void ValidateCurveTargets();
    void RebuildBindings();
    void SortStates();

    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool on);
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type);
    const dynamic_array<CurveTarget>& GetCurveTargets() const { return m_CurveTargets; }
    const dynamic_array<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }
    uint32_t GetTransformChangeMask() const { return m_TransformChangeMask; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }
    const dynamic_array<Renderer*>& GetWatchedRenderers() const { return m_WatchedRenderers; }
    bool IsInUpdateList() const { return m_ListNode.IsLinked(); }

    // Membership in one of the module's two update lists (frame, physics).
    IntrusiveListNode<Animation> m_ListNode{this};

  private:
    struct QueuedAnimation
    {
        int playMode;
        float fadeLength;
        AnimationState* state;
    };

    void DeleteAllStates();
    void DeleteState(size_t index);
    void ReleaseCurveTargets();
    AnimationState* MakeState(const core::string& name, AnimationClip* clip, double globalTime);
    static void OnRendererEvent(void* userData, Object* sender, int eventKind);
    void BindAllKeys(struct CurveKeyTable& table);

    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    int32_t m_CullingType = 0;
    dynamic_array<Transform*> m_AnimatedTransforms{kMemAnimation};
    uint32_t m_TransformChangeMask = 0;
    dynamic_array<Renderer*> m_WatchedRenderers{kMemAnimation};
    dynamic_array<CurveTarget> m_CurveTargets{kMemAnimation};
    // The instance-ID map's removal count when the targets were last known alive.
    uint64_t m_ValidatedRemovals = 0;
    dynamic_array<AnimationState*> m_States{kMemAnimation};
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
    uint32_t m_DirtyMask = 0;
    PPtr<AnimationClip> m_Animation;
    dynamic_array<PPtr<AnimationClip>> m_Animations{kMemAnimation};
    dynamic_array<int32_t> m_OwnedClips{kMemAnimation};
    dynamic_array<QueuedAnimation> m_Queue{kMemAnimation};
    // While events fire (a state's FireEvents is on the stack) removed states leave the lists at
    // once but are freed only after the update's event pass.
    int m_FiringEvents = 0;
    dynamic_array<AnimationState*> m_RemovedWhileFiring{kMemAnimation};
    void FreeStatesRemovedWhileFiring();
};

// The module-wide update lists (frame and physics), made by the class's init callback.
IntrusiveList<Animation>* GetAnimationUpdateList(bool physics);
// The two player-loop steps: walk the physics list inside the fixed step, the frame list otherwise.
void AnimationUpdateListStep();
// Fills both positions with AnimationUpdateListStep (the class's init callback).
void InstallAnimationPlayerLoopSteps();
// Completes the Animation class record.
void RegisterAnimationComponentClass();
