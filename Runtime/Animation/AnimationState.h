#pragma once
// AnimationState: the playback record of one clip inside an Animation component (time, speed,
// weight, wrap mode, layer, fades, mixing transforms and the next animation event). A plain record
// owned by its component; main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/ScriptingGCHandle.h"

#include <cstdint>
#include <utility>

class Animation;
class AnimationClip;
class Transform;
struct AnimationEvent;

enum AnimationWrapMode : int32_t
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

// The time inside [start, end) the wrap mode maps `time` to. A clip of length <= 0 (or not finite)
// rests on its start under loop and ping-pong.
float WrapAnimationTime(std::pair<float, float> range, int wrapMode, float time);

class AnimationState
{
  public:
    enum Flags : uint16_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kQueued = 0x8,
        kOwnsCurves = 0x10,
        kAutoFadeOutStarted = 0x20,
        kMarkedForDeletion = 0x40,
        kHasEvents = 0x80,
        kIsClone = 0x100,
        kEventSearchMask = 0x600,
    };
    // Event search state (two bits of the flags).
    enum EventSearch : uint16_t
    {
        kEventIndexValid = 0x000,
        kEventSearchAgain = 0x200,
        kEventNoneAhead = 0x400,
        kEventPaused = 0x600,
    };
    enum DirtyBits : int32_t
    {
        kDirtyBindings = 0x1,
        kDirtySortOrder = 0x2,
    };

    AnimationState() = default;
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const core::string& name, AnimationClip* clip, int wrapMode, bool isClone, double globalTime);

    // Time step of one update; true when the state stopped during it.
    bool UpdateAnimation(double globalTime, Animation& animation);
    // Fires the clip's events from the event index towards `target`; false when a handler changed
    // the state's time or speed.
    bool FireEvents(bool forward, float target, float cycleBase, double timeBase, bool reverse, Animation& animation);
    void SetupFade(float target, float length, bool stopWhenFaded);
    bool UpdateFading(float elapsed);
    bool UpdateFadeWeight(bool snap, float dt);

    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetTime(double t);
    double GetTime() const { return m_Time; }
    void SetNormalizedTime(float n);
    float GetNormalizedTime() const;
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    void SetEnabled(bool on);
    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    void Stop();

    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrappedTime(float t) { m_WrappedTime = t; }
    float GetStopWrappedTime() const { return m_StopWrappedTime; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer)
    {
        m_Layer = layer;
        m_DirtyMask |= kDirtySortOrder;
    }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    float GetLength() const { return m_ClipEnd; }
    float GetClipStart() const { return m_ClipStart; }
    float GetFadeLength() const { return m_FadeLength; }
    void SetFadeLength(float length) { m_FadeLength = length; }
    void SetLastGlobalTime(double t) { m_LastGlobalTime = t; }
    AnimationClip* GetClip() const { return m_Clip; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const core::string& name)
    {
        m_ParentName = name;
        m_Flags |= kIsClone;
    }

    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    uint16_t GetEventSearch() const { return m_Flags & kEventSearchMask; }
    void SetEventSearch(uint16_t search) { m_Flags = uint16_t((m_Flags & ~kEventSearchMask) | search); }
    int GetEventIndex() const { return m_EventIndex; }
    int32_t TakeDirtyMask()
    {
        const int32_t mask = m_DirtyMask;
        m_DirtyMask = 0;
        return mask;
    }

    // Mixing transforms: {instance ID -> recursive}; the first entry of a transform stays.
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    bool ShouldMixTransform(Transform& transform) const;

    // Called for every state of a changed clip's list; `clipStillExists` false when it goes away.
    void OnClipChanged(bool clipStillExists);

    // Curve table: one entry per curve target of the component, the clip curve that drives it or
    // null; owned by the state.
    const void* const* GetCurves() const { return m_Curves; }
    void SetOwnedCurves(const void** curves);
    void ReleaseCurves();

    // The intrusive list of the states that play one clip (its head is in the clip).
    // The managed state scripts hold (a strong handle; the bindings make it on first use). The
    // destructor zeroes its native pointer, so later script calls raise instead of reaching a dead
    // state.
    ScriptingGCHandle m_ManagedWrapper;
    AnimationState* m_ClipPrev = nullptr;
    AnimationState* m_ClipNext = nullptr;
    // Kept aside while the component samples a stopped state one last time.
    float m_SavedWeight = 0.0f;
    float m_SavedWrappedTime = 0.0f;

  private:
    void LinkToClip(AnimationClip* clip);
    void UnlinkFromClip();
    int PingPongCycle(double time) const;
    void RecomputeStopTime();

    const void** m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_AppliedSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeLength = 0.0f;
    float m_FadeTarget = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventIndex = -1;
    int32_t m_DirtyMask = 3;
    int32_t m_WrapMode = 0;
    int32_t m_BlendMode = 0;
    float m_FadeSpeed = 0.0f;
    float m_StopWrappedTime = 0.0f;
    float m_ClipStart = 0.0f;
    float m_ClipEnd = 0.0f;
    AnimationClip* m_Clip = nullptr;
    core::string m_Name;
    core::string m_ParentName;
    struct MixingTransform
    {
        int32_t instanceID;
        bool recursive;
    };
    // Ordered by instance ID.
    dynamic_array<MixingTransform> m_MixingTransforms{kMemAnimation};
};

// Walks a clip's state list (the clip-changed hook's handler).
void NotifyClipStates(AnimationClip* clip, void* stateList);
