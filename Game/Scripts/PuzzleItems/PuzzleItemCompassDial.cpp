/*
 * Each drag step lets the base turn the dial, then turns the new angle into a notch index and
 * raises the callbacks. Letting go sets `returning`, and UpdateUntouched then steers the base's
 * velocity until the dial is near zero and clears the flag.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemCompassDial.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemCompassDialCallback, "", "Callback", Game::PuzzleItemCompassDial)
QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemCompassDialNotchCallback, "", "NotchCallback", Game::PuzzleItemCompassDial)
QV_DEFINE_TYPE(Game::PuzzleItemCompassDial, "", Game::Names::kPuzzleItemCompassDialClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Eye Compass/Compass Dial");
    t.Method<&PuzzleItemCompassDial::FingerPoint>("FingerPoint");
}

namespace Game
{
void PuzzleItemCompassDial::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    PuzzleItemRotate::OnTouchUpdate(touch);
    TestNotches();
    // Last, so that handlers read the notch already tested for this step.
    if (!Moved.IsNull())
        Moved->Invoke();
}

void PuzzleItemCompassDial::TestNotches()
{
    // Scene data: a zone as wide as the spacing overlaps its neighbours. Said once, not every frame.
    if (notchCount < 1 || !(notchTolerance < 360.0f / float(notchCount)))
    {
        if (!m_NotchesReported)
            GameDebug::AssertAndWarnWithContext(Describe(Names::kCompassDialBadNotches), get_gameObject());
        m_NotchesReported = true;
        // The spacing below divides by the count. Zones that are too wide are still tested, and
        // the lowest matching index wins.
        if (notchCount < 1)
            return;
    }
    float a = angle + notchOffset;
    if (a > 360.0f)
        a -= 360.0f;
    // With 4 notches, offset 135 and tolerance 20, angle 300 gives 435, wrapped to 75; the spacing
    // is 90, so notch 1 is 15 degrees away and matches.
    const float s = 360.0f / float(notchCount);
    for (int32_t i = 0; i < notchCount; ++i)
    {
        const float d = a - float(i) * s;
        // The second test catches notch 0 from below the full turn: 350 is over 340.
        if (std::fabs(d) < notchTolerance || d > 360.0f - notchTolerance)
        {
            if (atNotch && i == currentNotch)
                return;
            // Raised before the fields change, so a handler calling get_CurrentNotch still reads
            // the previous notch.
            if (!NotchReached.IsNull())
                NotchReached->Invoke(i);
            atNotch = true;
            currentNotch = i;
            return;
        }
        // Leaving the zone re-arms the notch: coming back to it raises NotchReached again.
        if (i == currentNotch)
            atNotch = false;
    }
}

void PuzzleItemCompassDial::OnTouchRemoved(qv::Ref<TouchInfo> touch)
{
    PuzzleItemRotate::OnTouchRemoved(touch);
    returning = true;
    if (!Released.IsNull())
        Released->Invoke();
}

void PuzzleItemCompassDial::UpdateUntouched()
{
    if (!returning)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    const float a = angle;
    // At 270 the 90 degrees left forward win; at 90 it turns back. Exactly 180 turns back too.
    if (360.0f - a < a)
        velocity = (360.0f - a) * returnSpeed * dt;
    else
        velocity = -(a * returnSpeed * dt);
    // Zero lies at both ends of the turn: one coming forward rests just short of 360.
    if (std::fmin(std::fabs(a), std::fabs(360.0f - a)) <= kRestTolerance)
    {
        // Replaces the velocity just computed. The angle isn't snapped, so the dial may rest at
        // 359.6.
        velocity = 0.0f;
        returning = false;
    }
}
} // namespace Game
