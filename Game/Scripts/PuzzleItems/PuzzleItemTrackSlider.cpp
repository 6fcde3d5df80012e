/*
 * Moves a slider along a chain of segments whose free flags show which ones are taken. Update runs
 * the base slider's step, claims the current segment, hops through MoveTo at the ends, then goes
 * under the segment's parent and settles the solved state; in that order the last two steps work
 * on the segment chosen in the same frame. Start makes the first claim, and LoadState can replace
 * segment, parent and track frame before the base class loads its part of the record.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemTrackSlider.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::SliderTrackSegment, "", Game::Names::kSliderTrackSegmentClass) {}
QV_DEFINE_NESTED_TYPE(Game::PuzzleItemTrackSliderState, Game::PuzzleItemTrackSlider,
                      Game::Names::kPuzzleItemTrackSliderStateRecord)
{
}
QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemTrackSliderHandler, "", "Handler", Game::PuzzleItemTrackSlider)
QV_DEFINE_TYPE(Game::PuzzleItemTrackSlider, "", Game::Names::kPuzzleItemTrackSliderClass)
{
    t.Method<&PuzzleItemTrackSlider::Start>("Start");
    t.Method<&PuzzleItemTrackSlider::Update>("Update");
    t.Method<&PuzzleItemTrackSlider::IsInEndZone>("IsInEndZone");
    t.Method<&PuzzleItemTrackSlider::add_SegmentChanged>("add_SegmentChanged");
    t.Method<&PuzzleItemTrackSlider::remove_SegmentChanged>("remove_SegmentChanged");
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
// "<text><object name>" as a context assertion on the object, and as a warning on it.
void ReportOn(const qv::Ref<TarvoEngine::GameObject>& go, const char* text)
{
    GameDebug::AssertAndWarnWithContext(System::String::Concat(System::String::FromUtf8(text), go->get_name()), go);
}
} // namespace

void PuzzleItemTrackSlider::Start()
{
    PuzzleItemSlider::Start();
    // Every frame reads the segment: without one the slider cannot run.
    if (!qv::IsLive(currentSegment.get()))
    {
        ReportOn(get_gameObject(), Names::kTrackSliderNoSegment);
        set_enabled(false);
        return;
    }
    // Claimed at once, so the neighbour test of another slider on the same chain already finds it
    // taken.
    currentSegment->free = false;
}

bool PuzzleItemTrackSlider::IsInEndZone()
{
    // Both comparisons are strict: with endZone 0.1, positions 0.05 and 0.95 are in a zone, while
    // 0.1 itself is not.
    const float p = GetPosition();
    return p < endZone || p > 1.0f - endZone;
}

void PuzzleItemTrackSlider::MoveTo(const qv::Ref<SliderTrackSegment>& to)
{
    // The old segment is released while currentSegment still points to it, so it must be live, and
    // so must the new one. In this order a move to the same segment also ends with it taken.
    currentSegment->free = true;
    currentSegment = to;
    currentSegment->free = false;
}

void PuzzleItemTrackSlider::Update()
{
    PuzzleItemSlider::Update();
    // Switched back on (a moved solved point) after a start without a segment, or the segment gone.
    if (!qv::IsLive(currentSegment.get()))
        return;
    currentSegment->free = false;
    auto isFree = [](const qv::Ref<SliderTrackSegment>& s) { return qv::IsLive(s.get()) && s->free; };
    // Judged on the segment held before the hop below; the neighbours of a newly entered segment
    // count from the next Update.
    SetState(isFree(currentSegment->previous) || isFree(currentSegment->next) ? 2 : 1);

    // One reading serves both tests, so with endZone at 0.5 or less at most one hop is made in a
    // frame.
    const float p = GetPosition();
    if (p < endZone && qv::IsLive(currentSegment->previous.get()))
        MoveTo(currentSegment->previous);
    if (p > 1.0f - endZone && qv::IsLive(currentSegment->next.get()))
        MoveTo(currentSegment->next);

    qv::Ref<TarvoEngine::Transform> segmentParent = currentSegment->get_transform()->get_parent();
    // A segment at the scene's root has no parent to ride with: the slider stays where it is.
    if (!IsTouchHeld() && qv::IsLive(segmentParent.get()) && get_transform()->get_parent() != segmentParent)
    {
        Reparent(segmentParent);
        // Raised for a change of parent and not for the hop itself: two segments under one parent
        // pass without it.
        RaiseEvent(SegmentChanged, this);
    }

    if (currentSegment == solutionSegment)
        Solve();
    else
        Unsolve();
}

qv::Ref<SavedState> PuzzleItemTrackSlider::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemTrackSlider::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemSlider::SaveState(record);
    // For a record of another type the cast gives null, and just the base slider's fields are
    // written.
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->segmentKey = SaveKey::GetPath(currentSegment);
    qv::Ref<TarvoEngine::Transform> parent = get_transform()->get_parent();
    s->parentPath = SaveKey::GetObjectPath(qv::IsLive(parent.get()) ? parent->get_gameObject() : nullptr);
    s->axisInParent = axisInParent;
    s->startPoint = startPoint;
    s->endPoint = endPoint;
}

void PuzzleItemTrackSlider::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (!s.IsNull())
    {
        qv::Ref<SliderTrackSegment> segment = qv::As<SliderTrackSegment>(SaveKey::FindByPath(s->segmentKey));
        if (!qv::IsLive(segment.get()))
            ReportOn(get_gameObject(), Names::kTrackSliderLostSegment);
        else if (!qv::IsLive(currentSegment.get()))
        {
            // MoveTo writes to the old segment, which does not exist here, so the claim is made
            // directly.
            currentSegment = segment;
            currentSegment->free = false;
        }
        else if (segment != currentSegment)
            MoveTo(segment);

        qv::Ref<TarvoEngine::GameObject> parent = SaveKey::FindObjectByPath(s->parentPath);
        if (!qv::IsLive(parent.get()))
            ReportOn(get_gameObject(), Names::kTrackSliderLostParent);
        else if (parent->get_transform() != get_transform()->get_parent())
            Reparent(parent->get_transform());

        // Taken as a set: one non-finite vector keeps all three current values, so axis and end
        // points are not mixed from two frames. They are written after Reparent, so the saved
        // values have the last word.
        if (TarvoEngine::IsFinite(s->axisInParent) && TarvoEngine::IsFinite(s->startPoint) &&
            TarvoEngine::IsFinite(s->endPoint))
        {
            axisInParent = s->axisInParent;
            startPoint = s->startPoint;
            endPoint = s->endPoint;
        }
        else
            ReportOn(get_gameObject(), Names::kTrackSliderBadFrame);
    }
    PuzzleItemSlider::LoadState(record, version);
}
} // namespace Game
