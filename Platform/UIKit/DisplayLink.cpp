/*
 * Gathers refresh ticks, even while paused, and spends them all on one target call.
 */
#include "Platform/UIKit/DisplayLink.h"

bool CADisplayLink::Tick(uint64_t ticks)
{
    m_TicksSinceCall += ticks;
    if (m_Target == nullptr || m_Paused || m_TicksSinceCall < static_cast<uint64_t>(m_FrameInterval))
        return false;
    m_TicksSinceCall = 0;
    m_Target(m_User);
    return true;
}
