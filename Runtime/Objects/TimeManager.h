#pragma once
// The engine's clocks: the frame clock (advanced once per frame), the fixed clock (advanced in
// fixed steps) and the active clock everyone reads, a copy of whichever of the two is running.
// Times are seconds; points in time are doubles, durations floats. The platform clock is
// monotonic (never the wall clock).
#include "Runtime/Objects/GameManager.h"

#include <cstdint>

struct ClockState
{
    double time = 0.0;
    double previousTime = 0.0;
    double unscaledTime = 0.0;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float smoothingWeight = 0.0f;
    float inverseDeltaTime = 0.0f;
};

class TimeManager : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr float kNominalStep = 0.02f;
    static constexpr float kMinimumFixedStep = 0.0001f;
    static constexpr float kMaximumFixedStep = 10.0f;
    static constexpr float kMaximumTimeScale = 100.0f;

    explicit TimeManager(MemLabel label);
    ~TimeManager() override;

    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;

    // Advances the frame clock; once per frame, first thing.
    virtual void Update();
    // True when a fixed step is to run now (the fixed clock advanced and active); false when the
    // frame's fixed steps are done (the frame clock active again). Never true forever: it stops
    // when the clocks are not finite or a step no longer moves the fixed time.
    bool AdvanceFixedStep();
    bool IsFixedStepDue() const;

    void ResetTime(bool playing);
    void SetPause();
    void OnLevelLoaded();

    void SetTimeScale(float scale);
    void SetFixedDeltaTime(float step);
    void SetMaximumDeltaTime(float maximum);
    double GetRealtimeSinceStartup() const;

    // The active clock.
    double GetCurTime() const { return m_ActiveClock.time; }
    float GetDeltaTime() const { return m_ActiveClock.deltaTime; }
    double GetUnscaledTime() const { return m_ActiveClock.unscaledTime; }
    float GetUnscaledDeltaTime() const { return m_ActiveClock.unscaledDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveClock.smoothDeltaTime; }
    float GetInverseDeltaTime() const { return m_ActiveClock.inverseDeltaTime; }
    double GetFixedTime() const { return m_FixedClock.time; }
    double GetFrameTime() const { return m_FrameClock.time; }
    double GetTimeSinceLevelLoad() const { return m_ActiveClock.time + m_LevelLoadOffset; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_SecondFrameCount; }
    float GetFixedDeltaTime() const { return m_FixedClock.deltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }
    bool IsInFixedStep() const { return m_InFixedStep; }

    // Where "now" comes from: seconds, monotonic (by default CLOCK_MONOTONIC since the first
    // reading). Tests install a fake clock; call ResetTime afterwards.
    using PlatformClock = double (*)();
    void SetPlatformClock(PlatformClock clock) { m_Clock = clock; }
    // The step a reset reports and the first advance after a reset, load or pause takes
    // (kNominalStep unless set). A fixed platform clock sets its own step here, so those frames
    // keep to it too, a set step above the maximum allowed delta time advancing by that maximum as
    // later frames do. Not finite or not positive: kNominalStep.
    void SetNominalFrameStep(double step);
    double GetNominalFrameStep() const { return m_NominalFrameStep; }

    // Serialized form: "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale",
    // "Maximum Particle Timestep" (floats, no alignment between them).
    static const char* GetTypeString() { return "TimeManager"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    double Now() const { return m_Clock(); }
    // What a reset reports and a nominal advance takes at time scale 1.
    double NominalAdvance() const;
    // Settings from data or setters made sane: finite, inside their bounds.
    void SanitizeSettings();

    ClockState m_FixedClock;
    ClockState m_FrameClock;
    ClockState m_ActiveClock;
    bool m_SkipNextAdvance = false;
    bool m_NominalNextStep = false;
    double m_NominalFrameStep = kNominalStep;
    bool m_FirstFixedStepPending = false;
    int32_t m_FrameCount = 0;
    int32_t m_SecondFrameCount = 0;
    double m_ClockOrigin = 0.0;
    double m_StartTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    bool m_InFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
    float m_MaximumParticleTimestep = 0.03f;
    PlatformClock m_Clock;
};

TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
