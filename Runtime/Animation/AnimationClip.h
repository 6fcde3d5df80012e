#pragma once
// AnimationClip (class 74): the animation asset. A legacy clip holds typed curve lists, events and
// generic bindings; a clip for the Animator carries its muscle clip constant. Reading checks the
// constant and drops it (keeping the rest of the clip) when its invariants do not hold.
#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"

#include <cstdint>
#include <utility>

class AnimationClip : public Motion
{
    TARVO_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // Transfer flag: a compressed clip neither writes nor reads its compressed rotation curves.
    static constexpr uint32_t kSkipCompressedRotationCurves = 0x2000000;

    using QuaternionCurves = dynamic_array<QuaternionCurve>;
    using Vector3Curves = dynamic_array<Vector3Curve>;
    using FloatCurves = dynamic_array<FloatCurve>;
    using PPtrCurves = dynamic_array<PPtrCurve>;
    using Events = dynamic_array<AnimationEvent>;

    explicit AnimationClip(MemLabel label);
    ~AnimationClip() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void SetName(const char* name) override;

    float GetAverageDuration() override;
    float GetAverageAngularSpeed() override;
    Vector3f GetAverageSpeed() override;
    float GetApparentSpeed() override;
    bool IsHumanMotion() override;
    bool IsLooping() override;
    bool IsLegacy() override { return m_Legacy; }
    // The clip's own instance ID.
    dynamic_array<int32_t> GetAnimationClips() const;

    static const char* GetTypeString() { return "AnimationClip"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // (start, end), cached until the next load or change; (0, 1) for a clip with nothing in it.
    std::pair<float, float> GetRange();
    ClipMuscleConstant* GetMuscleClip() const { return HasMuscleClip() ? m_MuscleClip : nullptr; }
    bool HasMuscleClip() const { return m_MuscleClip != nullptr && m_MuscleClipSize != 0; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    kinetra::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }
    // A muscle clip made in the clip's allocator (generated clips); checked like a loaded one, so a
    // broken one is dropped with an error. False when it was.
    bool SetMuscleClip(ClipMuscleConstant* constant);

    // Empties the curve lists (events stay), then Cleanup(true).
    void ClearCurves();
    // Forgets the muscle clip and its blocks when asked, then tells states and dependents.
    void Cleanup(bool releaseMuscleClip);
    // Appends the source's curves between start and end (shifted to start at 0) to the destination.
    static void CopyCurveRange(const AnimationClip& source, AnimationClip& destination, bool addLoopFrame, float a,
                               float b);
    void BuildCompressedRotationCurves(dynamic_array<CompressedAnimationCurve>& out) const;
    void RestoreRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed);

    // Consecutive curves a transform binding takes (rotation 4, position, scale and Euler 3).
    static int GetTransformBindingCurveCount(uint32_t attribute);

    // Called with the clip (null when it goes away) and its state list when it changes; installed
    // by the legacy Animation class.
    using ClipChangedHook = void (*)(AnimationClip* clip, void* stateList);
    static void SetClipChangedHook(ClipChangedHook hook);
    void* GetStateList() { return &m_StateList; }

    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy = false;
    AnimationClipBindingConstant m_ClipBindingConstant;
    AABB m_Bounds;

  private:
    friend struct AnimationClipTestAccess;
    template <typename TransferFunction> void TransferRotationCurves(TransferFunction& transfer);
    template <typename TransferFunction> void TransferMuscleClip(TransferFunction& transfer);
    template <typename TransferFunction> void ConvertOldLayout(TransferFunction& transfer);
    ClipMuscleConstant* CreateDefaultMuscleClip(uint64_t reserveHint);
    void ValidateLoadedMuscleClip();
    void InvalidateRange();
    void NotifyStates(bool goingAway);

    kinetra::memory::ChainedAllocator m_ClipAllocator;
    // Head of the intrusive list of the states that play this clip (owned by the Animation side).
    struct StateListHead
    {
        void* first = nullptr;
        void* last = nullptr;
    } m_StateList;
    ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    std::pair<float, float> m_CachedRange;
};

// The clip's muscle clip constant, null for a missing clip or one without (the runtime's clip lists
// read clip lengths through it).
inline ClipMuscleConstant* GetClipMuscleConstant(const AnimationClip* clip)
{
    return clip != nullptr ? clip->GetMuscleClip() : nullptr;
}

// Completes Motion, AnimationClip (registering the clip's former field names) and Animation.
void RegisterAnimationClasses();
