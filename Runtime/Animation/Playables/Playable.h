#pragma once
// A node of a playable graph: local time, speed, play state, weighted inputs and one output port.
// Created, connected and destroyed on the main thread; a graph whose playables all answer
// CanEvaluateOffMainThread() may be evaluated on a job worker (such playables run no managed code).
#include "Runtime/Animation/Playables/PlayableHandle.h"
#include "Runtime/Animation/Playables/PlayablePorts.h"
#include "Runtime/Animation/Playables/ScriptPlayable.h"
#include "Runtime/Core/Containers/IntrusiveList.h"

#include <cmath>
#include <cstdint>

class PlayableGraph;
struct PlayableFrameInfo;
struct PlayableVisit;

enum PlayableFlags : uint16_t
{
    kPlayableDestroyed = 0x001,
    kPlayableTimeSet = 0x002,
    kPlayableGraphStarted = 0x008,
    kPlayableGraphStopped = 0x010,
    kPlayableTimeJumped = 0x040,
    kPlayableConnectionsChanged = 0x080,
    kPlayableTraverseInputs = 0x100,
    // Mirrors m_ScriptObject != null in the walk's cache line.
    kPlayableHasScriptObject = 0x200,
    // The class replaces the walk's virtual (set at construction, cleared by CreatePlayable for a
    // class that inherits Playable's own): without the flag the walk runs Playable's body in place.
    kPlayableOwnAdvanceTime = 0x004,
    kPlayableOwnPrepareFrame = 0x020,
    kPlayableOwnPlayState = 0x400,
    kPlayableOwnWalkCalls = kPlayableOwnAdvanceTime | kPlayableOwnPrepareFrame | kPlayableOwnPlayState,
    // Its port block holds an input entry (ports never shrink): the walk reads a leaf's line only.
    kPlayableHasInputs = 0x800,
};

enum PlayableWrapMode : int32_t
{
    kPlayableWrapHold = 0,
    kPlayableWrapLoop = 1,
    kPlayableWrapNone = 2,
};

enum PlayablePlayState : int32_t
{
    kPlayablePaused = 0,
    kPlayablePlaying = 1,
};

// Accepted by every output.
constexpr int32_t kPlayableTypeGeneric = 3;

class alignas(64) Playable
{
  public:
    // The port pool must exist (the director creates it). A script class makes a managed object of
    // it through the scripting bridge.
    explicit Playable(int32_t playableType, ScriptPlayableClass* scriptClass = nullptr);
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    virtual bool CanEvaluateOffMainThread() const;
    virtual void SetInputWeight(int32_t index, float weight);
    virtual float GetInputWeight(int32_t index) const;
    virtual void PrepareFrame(const PlayableVisit& visit);
    virtual void SetDuration(double duration) { m_Duration = duration; }
    virtual double GetDuration() const { return m_Duration; }
    virtual void SetTime(double time);
    virtual double GetTime() const { return m_Time; }
    virtual void SetPlayState(int32_t state) { m_PlayState = SmallEnum(state); }
    virtual int32_t GetPlayState() const { return m_PlayState; }
    virtual void ForwardToInputs(uintptr_t a, uintptr_t b);
    virtual void ProcessFrame(const PlayableFrameInfo& info);
    virtual ScriptPlayableClass* GetScriptClass() const;
    virtual bool IsScriptClass(ScriptPlayableClass* scriptClass) const { return scriptClass == GetScriptClass(); }
    virtual void OnPlayStateChanged(int32_t) {}
    virtual void OnDestroy();
    // dt is already multiplied by the node's effective speed.
    virtual void AdvanceTime(double dt);
    virtual bool SetInputConnection(Playable* source, int32_t index);
    virtual bool SetOutputConnection(Playable* target, int32_t index);
    virtual void ClearInput(int32_t index);
    virtual void ClearOutput(int32_t index);

    PlayableHandle GetHandle();
    void SetSpeed(double speed) { m_Speed = speed; }
    double GetSpeed() const { return m_Speed; }
    double GetPreviousTime() const { return m_PreviousTime; }
    void SetWrapMode(int32_t mode) { m_WrapMode = SmallEnum(mode); }
    int32_t GetWrapMode() const { return m_WrapMode; }
    int32_t GetPlayableType() const { return m_PlayableType; }
    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    PlayableGraph* GetGraph() const { return m_Graph; }
    int32_t GetKindTag() const { return m_KindTag; }
    void SetKindTag(int32_t tag) { m_KindTag = tag; }
    int16_t GetScriptCallbacksIndex() const { return m_ScriptCallbacksIndex; }
    ScriptPlayableObject* GetScriptObject() const { return m_ScriptObject; }

    int32_t GetInputCount() const { return int32_t(m_Ports->inputs.size()); }
    int32_t GetOutputCount() const { return int32_t(m_Ports->outputs.size()); }
    // Null for an empty port or an index out of range.
    Playable* GetInput(int32_t index) const;
    Playable* GetOutput(int32_t index) const;
    const PlayablePortBlock& GetPorts() const { return *m_Ports; }

    // Connection changes end here: flag 0x080, and the graph counts the playable's walk cost and
    // main-thread answer again.
    void MarkConnectionsChanged();

    // Graph notifications of the evaluation walk.
    void NotifyGraphStart(const PlayableFrameInfo& info);
    void NotifyGraphStop(const PlayableFrameInfo& info);
    void NotifyPlayState(const PlayableFrameInfo& info, int32_t effectivePlayState)
    {
        if (effectivePlayState != m_NotifiedPlayState)
            NotifyPlayStateChange(info, effectivePlayState);
    }

    static bool Connect(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort);
    static void Disconnect(Playable* playable, int32_t inputIndex);
    static void DisconnectAllInputs(Playable* playable);
    static void DisconnectFromTargets(Playable* playable);

  protected:
    void InvokeScript(ScriptPlayableCallback callback, const PlayableFrameInfo* info, void* playerData,
                      const int32_t* state);

  private:
    friend class PlayableGraph;
    friend struct PlayableWalk;

    // What the evaluation walk calls: a virtual only when the class replaces it (or, for
    // PrepareFrame, when a script object may take the callback); otherwise Playable's body in place.
    void WalkAdvanceTime(double dt)
    {
        if ((m_Flags & kPlayableOwnAdvanceTime) != 0)
            AdvanceTime(dt);
        else
            AdvanceOwnTime(dt);
    }
    int32_t WalkPlayState() const { return (m_Flags & kPlayableOwnPlayState) != 0 ? GetPlayState() : m_PlayState; }
    bool WalkCallsPrepareFrame() const
    {
        return (m_Flags & (kPlayableOwnPrepareFrame | kPlayableHasScriptObject)) != 0;
    }
    void AdvanceOwnTime(double dt);

    const ScriptPlayableCallbacks& ResolveCallbacks();
    void NotifyPlayStateChange(const PlayableFrameInfo& info, int32_t effectivePlayState);

    // States and modes are small enumerations: held in 16 bits (out-of-range values saturate, so
    // they never read as another value).
    static int16_t SmallEnum(int32_t value) { return int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value); }

    // What every frame's walk reads and writes fills the first 64 bytes (one cache line: the class
    // is aligned to it).
    PlayablePortBlock* m_Ports = nullptr;
    uint64_t m_LastFrameId = ~uint64_t(0);
    double m_Time = 0.0;
    double m_PreviousTime = 0.0;
    double m_Duration = 1.7976931348623157e308;
    double m_Speed = 1.0;
    uint16_t m_Flags = kPlayableConnectionsChanged | kPlayableTraverseInputs | kPlayableOwnWalkCalls;
    int16_t m_PlayState = kPlayablePlaying;
    int16_t m_NotifiedPlayState = -1;
    int16_t m_WrapMode = kPlayableWrapNone;

    ScriptPlayableObject* m_ScriptObject = nullptr;
    int16_t m_ScriptCallbacksIndex = 0;
    // What the graph last counted for this playable (PlayableGraph::CountPlayable).
    uint8_t m_CountedWalkCost = 0;
    bool m_CountedMainThreadOnly = false;
    IntrusiveListNode<Playable> m_GraphLink;
    int32_t m_PlayableType;
    int32_t m_KindTag = 0;
    HandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph = nullptr;
    uint64_t m_LastNotifyWalk = 0;
};

inline void Playable::AdvanceOwnTime(double dt)
{
    double expected;
    if ((m_Flags & kPlayableTimeSet) != 0)
        expected = m_PreviousTime + dt;
    else
    {
        m_PreviousTime = m_Time;
        expected = m_Time + dt;
        switch (m_WrapMode)
        {
        case kPlayableWrapHold:
        case kPlayableWrapNone:
            // fmin, without the library call: a NaN duration leaves the expected time.
            m_Time = (expected < m_Duration || std::isnan(m_Duration)) ? expected : m_Duration;
            break;
        case kPlayableWrapLoop:
            if (expected < m_Duration)
                m_Time = expected;
            else if (std::fabs(m_Duration) <= 1e-6)
                m_Time = 0.0;
            else
                m_Time = std::fmod(expected, m_Duration);
            break;
        default:
            m_Time = expected;
            break;
        }
    }
    m_Flags &= uint16_t(~kPlayableTimeSet);
    SetFlag(kPlayableTimeJumped, std::fabs(expected - m_Time) > 1e-6);
}

// Error texts of the port operations, word for word.
extern const char* const kPlayableNoSuchOutputPortMessage;
extern const char* const kPlayableOutputConnectedFormat;
extern const char* const kPlayableInvalidInputFormat;
extern const char* const kPlayableInvalidOutputFormat;
extern const char* const kPlayableOtherGraphMessage;
