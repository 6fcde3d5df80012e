/*
 * Spins a dial and, while its button is pressed, turns it onto a segment and compares that segment
 * with the solution. The angle lives in dialAngle and is written to the dial's transform each
 * frame, never read back. Start sets spinOnly, which keeps Update away from the division by
 * segmentCount when there are no segments.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemDialStopButton.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemDialStopButton, "", "PuzzleItemDialStopButton")
{
    t.Method<&PuzzleItemDialStopButton::Start>("Start");
    t.Method<&PuzzleItemDialStopButton::Update>("Update");
    t.Method<&PuzzleItemDialStopButton::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Mathf;

void PuzzleItemDialStopButton::Start()
{
    PuzzleItemButton::Start();
    spinOnly = segmentCount <= 0;
    if (spinOnly)
        GameDebug::AssertAndWarnNaming(this,
                                       u"PuzzleItemDialStopButton: segmentCount below 1, the dial only spins, on ");
    else if (solutionSegment < 0 || solutionSegment >= segmentCount)
        GameDebug::AssertAndWarnNaming(this, u"PuzzleItemDialStopButton: solutionSegment outside the segments on ");
}

int32_t PuzzleItemDialStopButton::SegmentAhead() const
{
    const float s = 360.0f / float(segmentCount);
    // With 8 segments of 45 degrees, a snapLead of 0.4 and forward spin, angle 100 gives 2.62 and
    // so segment 3, while 350 gives 8.18, which wraps to 0. The lead has to stay below 0.5, or a
    // dial resting on a segment would pick the next one.
    const float x = dialAngle / s + snapLead * Mathf::Sign(spinSpeed);
    const int32_t k = Mathf::RoundToInt(x);
    return k > segmentCount - 1 ? 0 : k;
}

void PuzzleItemDialStopButton::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (autoSpin && get_IsActive() && (!isPressed || spinOnly))
    {
        dialAngle = Mathf::Repeat(dialAngle + spinSpeed * dt, 360.0f);
        Unsolve();
    }
    else if (!spinOnly)
    {
        const int32_t k = SegmentAhead();
        dialAngle = Mathf::LerpAngle(dialAngle, 360.0f / float(segmentCount) * float(k), snapRate * dt);
        // Judged by the segment being approached, before the dial has arrived; an inactive item
        // still settles but keeps its solved state.
        if (get_IsActive())
        {
            if (k == solutionSegment)
                Solve();
            else
                Unsolve();
        }
    }
    if (qv::IsLive(dial.get()))
        dial->set_localRotation(TarvoEngine::Quaternion::AngleAxis(dialAngle, TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}));
}

void PuzzleItemDialStopButton::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    ReleaseButton(false);
    if (autoSpin && get_IsActive())
        Unsolve();
}
} // namespace Game
