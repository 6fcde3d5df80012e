/*
 * Turns a monotonic clock into game time. Update advances the frame clock by the real time passed,
 * scaled and capped; AdvanceFixedStep, called until it returns false, then moves the fixed clock
 * in equal steps up to the frame time. m_ActiveClock is a copy of the clock that moved last, and
 * m_InFixedStep tells which one that is. Flags set by a reset, a pause or a level load replace the
 * next measured advance with a nominal one, so waiting time does not enter game time.
 */
#include "Runtime/Objects/TimeManager.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <cmath>
#include <ctime>

namespace
{
constexpr float kMaximumTimestepDefault = 0.33333334f;
constexpr float kMaximumParticleTimestepDefault = 0.03f;
constexpr double kMinimumAdvance = 1e-5;
constexpr float kTimeScaleTolerance = 1e-6f;

double ReadMonotonicSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds since the first reading.
double MonotonicTimeSinceStartup()
{
    // Initialised on the first call, before the second reading below, so the result starts close
    // to zero.
    static const double s_Base = ReadMonotonicSeconds();
    return ReadMonotonicSeconds() - s_Base;
}

float ClampFixedStep(float v)
{
    // A NaN fails both comparisons and passes through, so callers test for finite values first.
    return v < TimeManager::kMinimumFixedStep   ? TimeManager::kMinimumFixedStep
           : v > TimeManager::kMaximumFixedStep ? TimeManager::kMaximumFixedStep
                                                : v;
}
} // namespace

TimeManager::TimeManager(MemLabel label) : GlobalGameManager(label), m_Clock(&MonotonicTimeSinceStartup)
{
    // Must precede ResetTime, which divides by the fixed step.
    m_FixedClock.deltaTime = kNominalStep;
    m_FixedClock.smoothDeltaTime = kNominalStep;
    m_FixedClock.inverseDeltaTime = 1.0f / kNominalStep;
    ResetTime(IsGamePlaying());
}

TimeManager::~TimeManager() = default;

void TimeManager::ResetDefaults()
{
    // Only settings go back to their defaults; the running times and frame counts stay.
    m_FixedClock.deltaTime = kNominalStep;
    m_FixedClock.smoothDeltaTime = kNominalStep;
    m_FixedClock.inverseDeltaTime = 1.0f / kNominalStep;
    m_TimeScale = 1.0f;
    m_MaximumTimestep = kMaximumTimestepDefault;
    m_MaximumParticleTimestep = kMaximumParticleTimestepDefault;
}

void TimeManager::SanitizeSettings()
{
    // Values from data are untrusted: a NaN step or scale would keep the fixed-step loop going.
    float step = m_FixedClock.deltaTime;
    if (!std::isfinite(step))
        step = kNominalStep;
    // The step is settled first because both maxima below are raised to it: with a step of 0.05, a
    // maximum of 0.02 becomes 0.05.
    m_FixedClock.deltaTime = ClampFixedStep(step);
    if (!std::isfinite(m_TimeScale))
        m_TimeScale = 1.0f;
    m_TimeScale = m_TimeScale < 0.0f ? 0.0f : m_TimeScale > kMaximumTimeScale ? kMaximumTimeScale : m_TimeScale;
    if (!std::isfinite(m_MaximumTimestep))
        m_MaximumTimestep = kMaximumTimestepDefault;
    if (m_MaximumTimestep < m_FixedClock.deltaTime)
        m_MaximumTimestep = m_FixedClock.deltaTime;
    if (!std::isfinite(m_MaximumParticleTimestep))
        m_MaximumParticleTimestep = kMaximumParticleTimestepDefault;
    if (m_MaximumParticleTimestep < m_FixedClock.deltaTime)
        m_MaximumParticleTimestep = m_FixedClock.deltaTime;
    // These two follow from the step and are not stored, so they are rebuilt here.
    m_FixedClock.smoothDeltaTime = m_FixedClock.deltaTime;
    m_FixedClock.inverseDeltaTime = 1.0f / m_FixedClock.deltaTime;
}

void TimeManager::CheckConsistency()
{
    SanitizeSettings();
}

void TimeManager::OnAfterLoad(uint32_t)
{
    // Also sanitised here: not every load path runs CheckConsistency first.
    SanitizeSettings();
}

void TimeManager::ResetTime(bool playing)
{
    m_FrameClock = ClockState();
    const float step = static_cast<float>(NominalAdvance());
    m_FrameClock.deltaTime = playing ? step : 0.0f;
    m_FrameClock.unscaledDeltaTime = playing ? step : 0.0f;
    m_FrameClock.inverseDeltaTime = playing ? 1.0f / step : 0.0f;

    m_FixedClock.time = 0.0;
    m_FixedClock.previousTime = 0.0;
    m_FixedClock.unscaledTime = 0.0;
    m_FixedClock.unscaledDeltaTime = m_FixedClock.deltaTime;
    m_FixedClock.inverseDeltaTime = 1.0f / m_FixedClock.deltaTime;

    m_ActiveClock = m_FrameClock;
    m_InFixedStep = false;
    // The first Update after a reset only takes its bearings; the second advances by the nominal
    // step, and measured time counts from the third.
    m_SkipNextAdvance = true;
    m_NominalNextStep = true;
    m_FirstFixedStepPending = true;
    m_FrameCount = 0;
    m_SecondFrameCount = 0;
    m_StartTime = Now();
    // The origin is kept so that now minus origin equals the game time, which is 0 here.
    m_ClockOrigin = m_StartTime;
    m_LevelLoadOffset = 0.0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_SecondFrameCount;
    const double now = Now();
    const double sinceStart = now - m_StartTime;
    // Taken before the skip test, so unscaled time also runs through a skipped frame.
    m_FrameClock.unscaledDeltaTime = static_cast<float>(sinceStart - m_FrameClock.unscaledTime);
    m_FrameClock.unscaledTime = sinceStart;
    if (m_SkipNextAdvance)
    {
        m_SkipNextAdvance = false;
        return;
    }

    const double t0 = m_FrameClock.time;
    const float scale = m_TimeScale;
    const bool nominal = m_NominalNextStep;
    double t;
    if (nominal)
    {
        // At scale 1 the step in full: a fixed clock's 1/60 stays exact, not its float.
        const double advance = NominalAdvance();
        t = scale == 1.0f ? t0 + advance : t0 + static_cast<double>(scale * static_cast<float>(advance));
    }
    else
    {
        // Real time since the last advancing Update: with an origin of 5, now at 7.016 and a game
        // time of 2, this is 0.016, and a scale of 0.5 moves the time to 2.008.
        const double elapsed = (now - m_ClockOrigin) - t0;
        // A long stall is cut to the maximum, and moving the origin below drops the rest instead
        // of catching up later.
        if (elapsed > m_MaximumTimestep)
            t = t0 + static_cast<double>(m_MaximumTimestep * scale);
        else if (elapsed < kMinimumAdvance)
            t = t0 + static_cast<double>(scale) * kMinimumAdvance;
        else if (std::fabs(scale - 1.0f) <= kTimeScaleTolerance)
            t = now - m_ClockOrigin; // exact: no float error accumulates
        else
            t = t0 + static_cast<double>(static_cast<float>(elapsed) * scale);
    }
    // A clock that is no longer finite stops rather than poisoning every reader.
    if (!std::isfinite(t))
        t = t0;

    ClockState& c = m_FrameClock;
    c.deltaTime = static_cast<float>(t - t0);
    // At scale 0 the delta is 0, so this avoids a division by zero.
    c.inverseDeltaTime = c.deltaTime > kMinimumAdvance ? 1.0f / c.deltaTime : 1.0f;
    // From a weight of 0 the first frame gets weight 0.2 and k = 1, so its delta is taken whole;
    // the next gets 0.36 and k of about 0.56. k then sinks towards 0.2, a steady moving average.
    c.smoothingWeight = c.smoothingWeight * 0.8f + 0.2f;
    const float k = 0.2f / c.smoothingWeight;
    c.smoothDeltaTime = c.deltaTime * k + c.smoothDeltaTime * (1.0f - k);
    c.previousTime = t0;
    c.time = t;
    m_ActiveClock = c;
    m_InFixedStep = false;
    // Without this, scaled or capped frames would leave a gap that the next frame counts as
    // elapsed time.
    m_ClockOrigin = now - t;
    if (nominal)
    {
        m_NominalNextStep = false;
        // Restarts the average, so the nominal step does not colour the measured ones that follow.
        c.smoothingWeight = 0.0f;
    }
}

void TimeManager::SetNominalFrameStep(double step)
{
    // Zero, negative and non-finite steps fall back to the default.
    m_NominalFrameStep = std::isfinite(step) && step > 0.0 ? step : static_cast<double>(kNominalStep);
}

double TimeManager::NominalAdvance() const
{
    // A set step above the maximum allowed advance takes the maximum, as every later frame of a
    // fixed clock that slow does; the default one stays as it is whatever the maximum.
    if (m_NominalFrameStep != static_cast<double>(kNominalStep) && m_NominalFrameStep > m_MaximumTimestep)
        return m_MaximumTimestep;
    return m_NominalFrameStep;
}

bool TimeManager::IsFixedStepDue() const
{
    return m_FixedClock.time + m_FixedClock.deltaTime <= m_FrameClock.time || m_FirstFixedStepPending;
}

bool TimeManager::AdvanceFixedStep()
{
    const double frameTime = m_FrameClock.time;
    const double fixedTime = m_FixedClock.time;
    const double next = fixedTime + m_FixedClock.deltaTime;
    // The first step after a reset runs at the current fixed time without moving it. With a step
    // of 0.02 and a frame time of 0.05, the steps fall at 0, 0.02 and 0.04, and the next call
    // returns false.
    if (!m_FirstFixedStepPending)
    {
        // Besides "the next step lies beyond the frame", stop when the clocks are not finite or
        // the step is too small to move the fixed time: either would loop forever.
        const bool due = std::isfinite(frameTime) && std::isfinite(next) && next <= frameTime && next > fixedTime;
        if (!due)
        {
            // Once the steps are used up, the frame clock becomes the active one again.
            m_ActiveClock = m_FrameClock;
            m_InFixedStep = false;
            return false;
        }
    }
    m_FixedClock.previousTime = fixedTime;
    if (!m_FirstFixedStepPending)
    {
        m_FixedClock.time = next;
        if (m_TimeScale != 0.0f)
        {
            const double oldUnscaled = m_FixedClock.unscaledTime;
            // Places the step behind the frame's unscaled time by its distance in real seconds:
            // 0.01 of game time at scale 0.5 is 0.02. Scale 0 would divide by zero, so the
            // unscaled values then stay.
            m_FixedClock.unscaledTime = m_FrameClock.unscaledTime + (next - frameTime) / m_TimeScale;
            m_FixedClock.unscaledDeltaTime = static_cast<float>(m_FixedClock.unscaledTime - oldUnscaled);
        }
    }
    m_ActiveClock = m_FixedClock;
    m_InFixedStep = true;
    m_FirstFixedStepPending = false;
    return true;
}

void TimeManager::SetPause()
{
    // The next advance is nominal, and Update then moves the origin, so the pause itself is never
    // counted.
    m_NominalNextStep = true;
}

void TimeManager::OnLevelLoaded()
{
    // Added to the frame time, this gives 0 at the moment of loading.
    m_LevelLoadOffset = -m_FrameClock.time;
    m_SkipNextAdvance = true;
    m_NominalNextStep = true;
}

void TimeManager::SetTimeScale(float scale)
{
    // A NaN fails the test as well, and the old scale stays.
    if (scale >= 0.0f && scale <= kMaximumTimeScale)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

void TimeManager::SetFixedDeltaTime(float step)
{
    if (!std::isfinite(step))
    {
        ErrorString("Time.fixedDeltaTime must be a finite number.");
        return;
    }
    step = ClampFixedStep(step);
    m_FixedClock.deltaTime = step;
    m_FixedClock.smoothDeltaTime = step;
    m_FixedClock.inverseDeltaTime = 1.0f / step;
    // Keeps the rule that the maximum is never below one fixed step; SetMaximumDeltaTime keeps it
    // from the other side.
    if (m_MaximumTimestep < step)
        m_MaximumTimestep = step;
}

void TimeManager::SetMaximumDeltaTime(float maximum)
{
    if (!std::isfinite(maximum))
    {
        ErrorString("Time.maximumDeltaTime must be a finite number.");
        return;
    }
    m_MaximumTimestep = maximum > m_FixedClock.deltaTime ? maximum : m_FixedClock.deltaTime;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    // Reads the clock afresh, so the value moves on within a frame; ResetTime starts it over.
    return Now() - m_StartTime;
}

template <typename TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // Of the fixed clock only the step is stored; SanitizeSettings checks it after loading and
        // rebuilds what depends on it.
        transfer.Transfer(m_FixedClock.deltaTime, "Fixed Timestep");
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
        transfer.Transfer(m_TimeScale, "m_TimeScale");
        transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
    }
}

TARVO_IMPLEMENT_TRANSFERS(TimeManager)

TimeManager& GetTimeManager()
{
    // Dereferenced without a test, so the manager must already exist.
    return *static_cast<TimeManager*>(GetManagerByIndex(kTimeManager));
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerByIndex(kTimeManager));
}

void RegisterClass_TimeManager()
{
    RegisterNativeClass({&TypeContainer<TimeManager>::rtti, TypeOf<GlobalGameManager>(), "TimeManager", "", 5,
                         sizeof(TimeManager), &ProduceObjectOfClass<TimeManager>, false, false, nullptr, nullptr,
                         nullptr});
}
