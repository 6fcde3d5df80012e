/*
 * Slides an object along one local axis between a rest and an end position and tells the puzzle
 * when it stands at the solved share of that track. Start lays out the track and sets `usable`,
 * which the later steps check before they move anything or divide by the length. Touch handlers
 * only deal with `velocity`; Update turns it into movement, then applies the spring, the end
 * stops, the slide sound and the solved test, in that order. `hold` and `returning` decide between
 * them whether a released item springs home.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemMultiSlider.h"

#include "Game/Camera/NotchedSlider.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemMultiSliderState, Game::PuzzleItemMultiSlider,
                      Game::Names::kPuzzleItemMultiSliderStateRecord)
{
}
QV_DEFINE_TYPE(Game::PuzzleItemMultiSlider, "", Game::Names::kPuzzleItemMultiSliderClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Multi Slider");
    // The strings are the names the methods are registered under and don't follow a rename of the
    // C++ method.
    t.Method<&PuzzleItemMultiSlider::Start>("Start");
    t.Method<&PuzzleItemMultiSlider::Update>("Update");
    t.Method<&PuzzleItemMultiSlider::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemMultiSlider::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemMultiSlider::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemMultiSlider::ForceReturn>("ForceReturn");
    t.Method<&PuzzleItemMultiSlider::GetNormalisedPosition>("GetNormalisedPosition");
}

namespace Game
{
using TarvoEngine::Vector3;

void PuzzleItemMultiSlider::Start()
{
    PuzzleItem::Start();
    // Travel is a dot product with this direction, so it is a true distance only if the axis has
    // length 1.
    axis = Vector3::Normalize(axis);
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // Turned by the local rotation, the axis lies in the parent's space, the same space as
    // localPosition. It is taken once, so turning the object later doesn't turn its track.
    localAxis = t->get_localRotation() * axis;
    restPosition = t->get_localPosition();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (!qv::IsLive(touchReceiver.get()))
        GameDebug::AssertAndWarnNaming(this, Names::kMultiSliderNoReceiver);
    // The travel is a share of the length everywhere.
    usable = length > 0.0f && std::isfinite(length);
    if (usable)
    {
        endPosition = restPosition + localAxis * length;
        // startPosition is a share of the length: 0.25 on a length of 0.4 puts the item 0.1 from
        // rest. restPosition stays where the object was placed.
        t->set_localPosition(restPosition + localAxis * (startPosition * length));
        slideSource = SoundPool::AddLoopSource(get_gameObject(), slideClip);
    }
    else
        GameDebug::AssertAndWarnNaming(this, Names::kMultiSliderBadTrack);
    set_enabled(false);
}

float PuzzleItemMultiSlider::Travel()
{
    // Projects the offset from rest onto the axis: sideways offset doesn't count, and a position
    // behind rest gives a negative travel.
    return Vector3::Dot(get_transform()->get_localPosition() - restPosition, localAxis);
}

bool PuzzleItemMultiSlider::IsTouchHeld() const
{
    return qv::IsLive(touchReceiver.get()) && touchReceiver->get_TouchCount() > 0;
}

bool PuzzleItemMultiSlider::AllLinkedSolved() const
{
    // A null or empty list counts as solved, and dead entries are skipped, so an item without
    // links is held as soon as it is solved.
    if (linkedItems.IsNull())
        return true;
    for (int32_t i = 0; i < linkedItems->get_Count(); ++i)
    {
        qv::Ref<PuzzleItem> item = linkedItems->get_Item(i);
        if (qv::IsLive(item.get()) && !item->get_IsSolved())
            return false;
    }
    return true;
}

float PuzzleItemMultiSlider::GetNormalisedPosition()
{
    // Not clamped: a position beyond either end gives a share below 0 or above 1.
    return usable ? Travel() / length : 0.0f;
}

void PuzzleItemMultiSlider::OnStateChanged(int32_t newState)
{
    PuzzleItem::OnStateChanged(newState);
    if (newState != 2)
    {
        if (qv::IsLive(slideSource.get()) && slideSource->get_isPlaying())
            slideSource->Stop();
        hold = false;
        set_enabled(false);
    }
    else if (usable)
        set_enabled(true);
}

void PuzzleItemMultiSlider::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (returning || !usable)
    {
        if (qv::IsLive(touchReceiver.get()))
            touchReceiver->ReleaseTouch(touch);
        return;
    }
    set_enabled(true);
    // Drops what is left of a spring-back, which would otherwise carry the item on under the
    // finger until the first drag.
    velocity = Vector3::get_zero();
    if (qv::IsLive(slideSource.get()))
        slideSource->Play();
}

void PuzzleItemMultiSlider::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (usable)
        NotchedSlider::AxisDragVelocity(get_transform(), localAxis, touch, velocity);
}

void PuzzleItemMultiSlider::OnTouchRemoved(qv::Ref<TouchInfo>) {}

void PuzzleItemMultiSlider::ForceReturn()
{
    if (!usable)
        return;
    set_enabled(true);
    // Set before the touches are released, so that OnTouchAdded already refuses a touch arriving
    // from here on.
    returning = true;
    if (qv::IsLive(touchReceiver.get()))
        touchReceiver->ReleaseAllTouches();
    hold = false;
}

void PuzzleItemMultiSlider::Update()
{
    if (!usable)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const bool held = IsTouchHeld();
    // A forced return overrides both `hold` and the platform test.
    const bool springs = returning || (!hold && TarvoEngine::Application::get_platform() == kSpringBackPlatform);
    // Let go with nothing to bring it home, it stays where it was left: the finger's last speed
    // would carry it on (to the far end, or home while held out).
    if (!held && !springs)
        velocity = Vector3::get_zero();
    // The item moves first, so the spring, the end stop and the solved test below all work from
    // this frame's travel.
    t->set_localPosition(t->get_localPosition() + velocity * dt);
    const float d = Travel();

    if (!held && springs)
    {
        if (d >= kHomeZone)
        {
            float v = Vector3::Dot(velocity, localAxis);
            // A return time of 0 or less (or not a number) reaches the top speed at once.
            if (v > -returnSpeed)
                v = returnTime > 0.0f ? std::max(v - dt * returnSpeed / returnTime, -returnSpeed) : -returnSpeed;
            // The spring changes only the speed along the axis; the next Update moves the item by
            // it. With returnSpeed 1, returnTime 0.5 and a frame of 0.02, each frame takes 0.02 *
            // 1 / 0.5 = 0.04 off v, so from standstill it reaches -1 after 25 frames, or 0.5
            // seconds.
            velocity = localAxis * v;
        }
        else
            returning = false;
    }

    // Stopped at home and let go, it rests disabled.
    if (NotchedSlider::StopAtEnds(t, localAxis, d, length, restPosition, endPosition, velocity) ==
            NotchedSlider::EndStop::Start &&
        !held)
        set_enabled(false);

    NotchedSlider::FollowSlideLoop(slideSource, velocity, held, fullVolumeSpeed);

    // With length 0.4, solvedPosition 1 and tolerance 0.01, travel between 0.39 and 0.41 counts. A
    // forced return is left out, or the item would be solved in passing on its way home.
    if (std::fabs(d - solvedPosition * length) < solveTolerance && !returning)
    {
        Solve();
        // Worked out anew each frame at the solved position, so a linked item that is solved later
        // still sets `hold`, and one that is unsolved clears it.
        hold = AllLinkedSolved();
    }
    else
        Unsolve();
}

qv::Ref<SavedState> PuzzleItemMultiSlider::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemMultiSlider::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->solvedPosition = solvedPosition;
    s->hold = hold;
    s->returning = returning;
    s->localPosition = get_transform()->get_localPosition();
}

void PuzzleItemMultiSlider::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // One warning covers both values, but each is then restored on its own: a bad position doesn't
    // stop a good solvedPosition from loading.
    const bool finite = TarvoEngine::IsFinite(s->localPosition) && std::isfinite(s->solvedPosition);
    if (!finite || s->solvedPosition < 0.0f || s->solvedPosition > 1.0f)
        GameDebug::AssertAndWarnNaming(this, Names::kMultiSliderBadRecord);
    if (std::isfinite(s->solvedPosition))
        solvedPosition = std::clamp(s->solvedPosition, 0.0f, 1.0f);
    hold = s->hold;
    returning = s->returning;
    if (TarvoEngine::IsFinite(s->localPosition))
        get_transform()->set_localPosition(s->localPosition);
    // The speed isn't part of the record; left over from before the load, it would push the item
    // off the restored position.
    velocity = Vector3::get_zero();
}
} // namespace Game
