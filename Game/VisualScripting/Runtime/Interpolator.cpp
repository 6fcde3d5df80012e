/*
 * Steps a clock between zero and the duration, one step per Update call. Setup arms the state;
 * Update then reports the current position before it ends the pass, waits out a pause or advances.
 * The running flag and the remaining delay choose between these. Stop and Resume leave the elapsed
 * time alone, so a resumed pass continues from where it stood.
 */
#include "Game/VisualScripting/Runtime/Interpolator.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::Interpolator, "", "Interpolator") {}

namespace Game
{
void Interpolator::Setup(int32_t loopType, bool smooth, int32_t loopCount, float duration, float loopDelay)
{
    m_Elapsed = 0.0f;
    m_Duration = duration;
    m_LoopDelay = loopDelay;
    m_LoopIndex = 0;
    m_DelayRemaining = 0.0f;
    m_Smooth = smooth;
    m_LoopType = loopType;
    ClearFlags();
    Started = true;
    m_Reverse = false;
    m_Running = true;
    m_LoopCount = loopType == kNone ? 1 : loopCount;
    if (m_LoopCount != 0)
        m_LoopIndex = 1;
    else
        m_Running = false;
}

bool Interpolator::Update(float& fraction)
{
    ClearFlags();
    const float delta = TarvoEngine::Time::get_deltaTime();
    if (m_DelayRemaining > 0.0f)
    {
        m_DelayRemaining -= delta;
        if (m_DelayRemaining <= 0.0f)
        {
            m_Running = true;
            m_DelayRemaining = 0.0f;
        }
    }
    // A zero duration counts as a completed pass, which also avoids dividing by zero.
    fraction = m_Duration == 0.0f ? 1.0f : m_Elapsed / m_Duration;
    if (m_Smooth)
        fraction = TarvoEngine::Mathf::SmoothStep(0.0f, 1.0f, fraction);
    if (!m_Running)
        return m_DelayRemaining > 0.0f;
    // Clamp lands exactly on either end, so equality is enough: with duration 1 and steps of 0.4,
    // elapsed goes 0.4, 0.8, 1.0, and the fourth Update yields 1 and ends the pass.
    const bool passEnded = m_Reverse ? m_Elapsed == 0.0f : m_Elapsed == m_Duration;
    if (passEnded)
    {
        m_Running = false;
        if (m_LoopIndex == m_LoopCount && m_LoopCount != -1)
        {
            Finished = m_DelayRemaining == 0.0f;
            return true;
        }
        m_DelayRemaining = m_LoopDelay;
        if (m_LoopType == kRepeat || m_LoopType == kPingPong)
        {
            m_LoopIndex += 1;
            // Repeat rewinds before the pause, while ping-pong stays at its end and turns round,
            // so each direction counts as one pass.
            if (m_LoopType == kRepeat)
                m_Elapsed = m_Reverse ? m_Duration : 0.0f;
            else
                m_Reverse = !m_Reverse;
            if (m_LoopDelay != 0.0f)
                return true;
            // Without a pause the next pass takes its first step in this same call.
            m_Running = true;
        }
        else
        {
            Finished = m_LoopDelay == 0.0f;
            return true;
        }
    }
    Interpolating = true;
    m_Elapsed = TarvoEngine::Mathf::Clamp(m_Reverse ? m_Elapsed - delta : m_Elapsed + delta, 0.0f, m_Duration);
    return true;
}

void Interpolator::Stop()
{
    m_Running = false;
    ClearFlags();
    Stopped = true;
}

void Interpolator::Resume()
{
    ClearFlags();
    if (m_Elapsed < m_Duration)
    {
        m_Running = true;
        Started = true;
    }
    else
        Stopped = true;
}
} // namespace Game
