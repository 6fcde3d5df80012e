/*
 * Runs the tracing board: touches paint strokes, and the check lever compares the completed ones
 * with the expected symbol. OnTouchUpdate turns a touch into a board point for TraceAt, which
 * picks a stroke and tracks progress in currentStroke and previousStroke. Those two last for one
 * touch, while completion is kept in the strokes themselves, so a symbol can be drawn over several
 * touches. OnCheck reads that completion and then clears it.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemTraceSymbol.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::TraceSymbolDefinition, "", "TraceSymbolDefinition") {}
QV_DEFINE_TYPE(Game::PuzzleItemTraceSymbol, "", "PuzzleItemTraceSymbol")
{
    t.Method<&PuzzleItemTraceSymbol::Start>("Start");
    t.Method<&PuzzleItemTraceSymbol::SetExpectedSymbol>("SetExpectedSymbol");
    t.Method<&PuzzleItemTraceSymbol::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTraceSymbol::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTraceSymbol::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemTraceSymbol::OnCheck>("OnCheck");
    t.Method<&PuzzleItemTraceSymbol::MatchesSymbol>("MatchesSymbol");
}

namespace Game
{
using TarvoEngine::Vector3;

bool TraceSymbolDefinition::Contains(const qv::Ref<PuzzleItemTraceStroke>& stroke) const
{
    // Membership is by identity, so the definition must refer to the board's own stroke objects.
    if (strokes.IsNull())
        return false;
    for (int32_t i = 0; i < strokes->Length(); ++i)
        if ((*strokes)[i].get() == stroke.get())
            return true;
    return false;
}

void PuzzleItemTraceSymbol::Start()
{
    PuzzleItem::Start();
    if (!qv::IsLive(checkButton.get()))
    {
        // Never compared: the board cannot be solved, and the report says why.
        GameDebug::AssertAndWarn(Names::kTraceSymbolNoButton, get_gameObject());
        return;
    }
    // Combining keeps callbacks already attached to the lever; plain assignment would drop them.
    checkButton->Released = qv::Combine<PuzzleItemButtonLevered::Callback>(
        checkButton->Released,
        qv::MakeDelegate<PuzzleItemButtonLevered::Callback, &PuzzleItemTraceSymbol::OnCheck>(this));
}

void PuzzleItemTraceSymbol::SetExpectedSymbol(qv::Ref<TraceSymbolDefinition> symbol)
{
    if (!qv::IsLive(symbol.get()))
        GameDebug::AssertAndWarn(Names::kTraceSymbolNoSymbol, get_gameObject());
    // Stored even when it is not live; MatchesSymbol deals with that case at the check.
    expectedSymbol = symbol;
}

void PuzzleItemTraceSymbol::OnTouchAdded(qv::Ref<TouchInfo>)
{
    m_NoStrokeReported = false;
}

void PuzzleItemTraceSymbol::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    TarvoEngine::RaycastHit hit{};
    // A touch that misses the board's collider paints nothing and leaves the current stroke as it
    // was.
    if (TouchHitsCollider(touch, get_gameObject()->GetComponent<TarvoEngine::Collider>(), hit))
        TraceAt(hit.get_point());
}

void PuzzleItemTraceSymbol::TraceAt(Vector3 point)
{
    qv::Ref<PuzzleItemTraceStroke> nearest;
    float best = 0.0f;
    const int32_t count = strokes.IsNull() ? 0 : strokes->Length();
    for (int32_t i = 0; i < count; ++i)
    {
        const qv::Ref<PuzzleItemTraceStroke>& stroke = (*strokes)[i];
        if (!qv::IsLive(stroke.get()))
            continue;
        const float d = stroke->DistanceTo(point);
        // Ties keep the earlier stroke.
        if (nearest.IsNull() || d < best)
        {
            nearest = stroke;
            best = d;
        }
    }
    if (nearest.IsNull())
    {
        // Once a touch: the board has nothing to paint.
        if (!m_NoStrokeReported)
            GameDebug::AssertAndWarn(Names::kTraceSymbolNoStroke, get_gameObject());
        m_NoStrokeReported = true;
        return;
    }
    // Tested before previousStroke is updated below. When the finger first moves from A to B, B
    // gets this one dab; if A then proves complete, further paint on B needs A to list it.
    if (!qv::IsLive(previousStroke.get()) || previousStroke->Leads(nearest))
        nearest->Paint(point);
    if (nearest.get() != currentStroke.get())
    {
        if (qv::IsLive(currentStroke.get()))
        {
            // CheckComplete must run before the flag is read, as it is what sets it. A stroke that
            // fails is wiped and previousStroke stays as it was.
            currentStroke->CheckComplete();
            if (currentStroke->get_IsComplete())
                previousStroke = currentStroke;
        }
        currentStroke = nearest;
    }
}

void PuzzleItemTraceSymbol::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    const int32_t count = strokes.IsNull() ? 0 : strokes->Length();
    for (int32_t i = 0; i < count; ++i)
        if (qv::IsLive((*strokes)[i].get()))
            (*strokes)[i]->CheckComplete();
    // With no previous stroke, the next touch may begin on any stroke.
    currentStroke = nullptr;
    previousStroke = nullptr;
}

void PuzzleItemTraceSymbol::WipeAll()
{
    const int32_t count = strokes.IsNull() ? 0 : strokes->Length();
    for (int32_t i = 0; i < count; ++i)
        if (qv::IsLive((*strokes)[i].get()))
            (*strokes)[i]->Reset();
    currentStroke = nullptr;
    previousStroke = nullptr;
}

void PuzzleItemTraceSymbol::OnCheck()
{
    // The comparison must come before the wipe, which clears the completion flags it reads.
    if (MatchesSymbol())
        Solve();
    WipeAll();
}

bool PuzzleItemTraceSymbol::MatchesSymbol()
{
    if (!qv::IsLive(expectedSymbol.get()))
    {
        GameDebug::AssertAndWarn(Names::kTraceSymbolNoExpected, get_gameObject());
        return true;
    }
    const int32_t count = strokes.IsNull() ? 0 : strokes->Length();
    for (int32_t i = 0; i < count; ++i)
    {
        const qv::Ref<PuzzleItemTraceStroke>& stroke = (*strokes)[i];
        if (!qv::IsLive(stroke.get()))
            continue;
        // Membership and completion must agree for each live stroke. With strokes A, B and C and a
        // symbol of A and B, completing just A and B matches; leaving out B or adding C fails.
        if (expectedSymbol->Contains(stroke) != stroke->get_IsComplete())
            return false;
    }
    return true;
}
} // namespace Game
