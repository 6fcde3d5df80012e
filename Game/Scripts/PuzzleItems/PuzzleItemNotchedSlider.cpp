/*
 * Drags a piece along a track of equal notches, pulls it into the nearest one on release and
 * solves the item at the solution notch. Start derives the spacing and both ends of the track, and
 * all notch arithmetic rests on those values. Touch handlers deal with `velocity`, while Update
 * moves the piece, plays the click, snaps, damps, stops it at the ends and finally calls
 * CheckSolved. CheckSolved may switch the item off, after which touches are handed back until
 * SetSolutionNotch enables it again.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemNotchedSlider.h"

#include "Game/Camera/NotchedSlider.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/FloatToInt.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemNotchedSliderState, Game::PuzzleItemNotchedSlider,
                      Game::Names::kPuzzleItemNotchedSliderStateRecord)
{
}
QV_DEFINE_TYPE(Game::NotchedSliderEventArgs, "", Game::Names::kNotchedSliderEventArgsClass)
{
    t.Method<&NotchedSliderEventArgs::get_Notch>("get_Notch");
}
QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemNotchedSliderHandler, "", "Handler", Game::PuzzleItemNotchedSlider)
QV_DEFINE_TYPE(Game::PuzzleItemNotchedSlider, "", Game::Names::kPuzzleItemNotchedSliderClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Notched Slider");
    t.Method<&PuzzleItemNotchedSlider::Start>("Start");
    t.Method<&PuzzleItemNotchedSlider::Update>("Update");
    t.Method<&PuzzleItemNotchedSlider::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemNotchedSlider::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemNotchedSlider::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemNotchedSlider::CheckSolved>("CheckSolved");
    t.Method<&PuzzleItemNotchedSlider::CurrentNotch>("CurrentNotch");
    t.Method<&PuzzleItemNotchedSlider::DistanceFromNotch>("DistanceFromNotch");
    t.Method<&PuzzleItemNotchedSlider::GetSlideDistance>("GetSlideDistance");
    t.Method<&PuzzleItemNotchedSlider::SetSolutionNotch>("SetSolutionNotch");
    t.Method<&PuzzleItemNotchedSlider::add_Released>("add_Released");
    t.Method<&PuzzleItemNotchedSlider::remove_Released>("remove_Released");
}

namespace Game
{
using TarvoEngine::Vector3;

qv::Ref<NotchedSliderEventArgs> NotchedSliderEventArgs::Make(int32_t notch)
{
    qv::Ref<NotchedSliderEventArgs> args = qv::New<NotchedSliderEventArgs>();
    args->m_Notch = notch;
    return args;
}

void PuzzleItemNotchedSlider::Start()
{
    PuzzleItem::Start();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    axis = Vector3::Normalize(axis);
    localAxis = t->get_localRotation() * axis;
    startLocalPosition = t->get_localPosition();
    // Found first: a disabled slider still hands its touches back.
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (!qv::IsLive(touchReceiver.get()))
        GameDebug::AssertAndWarn(Names::kNotchedItemNoReceiver, get_gameObject());
    // Every notch is a share of the length between two notches at least.
    usable = notchCount >= 2 && length > 0.0f && std::isfinite(length);
    if (!usable)
    {
        GameDebug::AssertAndWarn(Names::kNotchedItemBadTrack, get_gameObject());
        set_enabled(false);
        return;
    }
    // There is one gap fewer than there are notches: 10 notches on a length of 0.9 lie 0.1 apart.
    // The `usable` test above keeps the divisor at 1 or more.
    notchSpacing = length / float(notchCount - 1);
    minEnd = startLocalPosition;
    // The object was placed at its solution here, so notch 0 is found by going back from it: with
    // spacing 0.1 and solutionNotch 3, the track starts 0.3 behind the placed position.
    if (startsAtSolution)
        minEnd = startLocalPosition - localAxis * (notchSpacing * float(solutionNotch));
    maxEnd = minEnd + localAxis * length;
    // startNotch counts from minEnd, not from the placed position.
    t->set_localPosition(minEnd + localAxis * (notchSpacing * float(startNotch)));
    if (!slideClip.IsNull())
    {
        slideSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        slideSource->set_playOnAwake(false);
        slideSource->set_loop(true);
        slideSource->set_clip(slideClip);
        // Play in OnTouchAdded therefore starts the loop silently; Update hands the source to
        // FollowSlideLoop with the current speed.
        slideSource->set_volume(0.0f);
    }
}

bool PuzzleItemNotchedSlider::IsTouchHeld() const
{
    return qv::IsLive(touchReceiver.get()) && touchReceiver->get_TouchCount() > 0;
}

Vector3 PuzzleItemNotchedSlider::NotchPosition(int32_t notch) const
{
    // Doesn't check the range: a notch below 0 or past the last one gives a point beyond the
    // track.
    return minEnd + localAxis * (float(notch) * notchSpacing);
}

int32_t PuzzleItemNotchedSlider::NotchAt(Vector3 localPosition) const
{
    // Without a usable track notchSpacing was never worked out, so it must not be divided by.
    if (!usable)
        return 0;
    // With spacing 0.1, a distance of 0.26 gives 2.6 + 0.5 = 3.1 and so notch 3. The result isn't
    // clamped to the notch count.
    const float d = Vector3::Dot(localPosition - minEnd, localAxis);
    return qv::FloatToInt32(double(d / notchSpacing + 0.5f));
}

int32_t PuzzleItemNotchedSlider::CurrentNotch()
{
    return NotchAt(get_transform()->get_localPosition());
}

float PuzzleItemNotchedSlider::DistanceFromNotch()
{
    const Vector3 here = get_transform()->get_localPosition();
    // The full distance in space, so an offset to the side of the axis counts too.
    return Vector3::Distance(here, NotchPosition(NotchAt(here)));
}

float PuzzleItemNotchedSlider::GetSlideDistance()
{
    // The origin is the placed position, not notch 0; the two differ when startsAtSolution is set
    // and the solution isn't notch 0.
    return PuzzleItemSlider::OffsetAlongAxis(get_transform()->get_localPosition(), startLocalPosition, localAxis);
}

void PuzzleItemNotchedSlider::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (!get_enabled() || !usable)
    {
        if (qv::IsLive(touchReceiver.get()))
            touchReceiver->ReleaseTouch(touch);
        return;
    }
    // Removes the speed left by the snap, so the piece doesn't drift on before the first drag.
    velocity = Vector3::get_zero();
    if (qv::IsLive(slideSource.get()))
        slideSource->Play();
}

void PuzzleItemNotchedSlider::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (usable)
        NotchedSlider::AxisDragVelocity(get_transform(), localAxis, touch, velocity);
}

void PuzzleItemNotchedSlider::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    // Read before any handler runs, so the event reports the notch at release even if a handler
    // moves the piece.
    const int32_t notch = CurrentNotch();
    RaiseEvent(Released, this, [&] { return NotchedSliderEventArgs::Make(notch); });
}

void PuzzleItemNotchedSlider::Update()
{
    if (!usable)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // Must be read before the move below; comparing it with `after` is what detects a change of
    // notch.
    const int32_t before = CurrentNotch();
    velocity = Vector3::ClampMagnitude(velocity, maxSpeed);
    Vector3 position = t->get_localPosition() + velocity * dt;
    t->set_localPosition(position);

    const int32_t after = NotchAt(position);
    notchClipTimer += dt;
    // A change that comes too early is dropped, not delayed: the next frame compares from the new
    // notch. The timer restarts even if there is no clip to play.
    if (after != before && notchClipTimer >= notchClipInterval)
    {
        qv::Ref<TarvoEngine::AudioClip> clip = notchClip;
        // Entries in notchClips take the place of notchClip, which serves only when the list is
        // null or empty.
        if (!notchClips.IsNull() && notchClips->get_Count() > 0)
            clip = notchClips->get_Item(TarvoEngine::Random::Range(0, notchClips->get_Count()));
        if (qv::IsLive(clip.get()))
            SoundPool::PlayClip(clip, nullptr, 1.0f);
        notchClipTimer = 0.0f;
    }

    const bool held = IsTouchHeld();
    if (!held)
    {
        const Vector3 target = NotchPosition(after);
        // Two pulls work together. This one changes the speed and so acts from the next frame's
        // move; the Lerp below moves the piece at once and also draws in any sideways offset. With
        // snapRate 10 and a frame of 0.02 the Lerp closes a fifth of the gap.
        velocity = velocity + localAxis * (Vector3::Dot(target - position, localAxis) * snapStiffness);
        position = Vector3::Lerp(position, target, snapRate * dt);
        t->set_localPosition(position);
    }
    // `damping` is the share of speed lost per second: 0.75 leaves 0.25 to the power 0.5, or half
    // the speed, after half a second. A value above 1 gives a negative base and normally NaN,
    // which the finite check below catches.
    velocity = velocity * std::pow(1.0f - damping, dt);

    // Measured after the snap, so the end stop judges where the piece now stands.
    const float d = Vector3::Dot(position - minEnd, localAxis);
    NotchedSlider::StopAtEnds(t, localAxis, d, length, minEnd, maxEnd, velocity);
    // A non-finite damping or stiffness must not carry NaN into the transform next frame.
    if (!TarvoEngine::IsFinite(velocity))
        velocity = Vector3::get_zero();

    NotchedSlider::FollowSlideLoop(slideSource, velocity, held, fullVolumeSpeed);
    CheckSolved();
}

void PuzzleItemNotchedSlider::CheckSolved()
{
    if (!usable)
        return;
    const Vector3 here = get_transform()->get_localPosition();
    const Vector3 solution = NotchPosition(solutionNotch);
    // The nearest notch alone isn't enough; the piece must also have settled. With no speed and no
    // stiffness, a gap of 0.05 that shrinks by a fifth each frame gets within 0.0001 after 28
    // frames.
    const bool at = NotchAt(here) == solutionNotch && std::fabs(here.x - solution.x) <= solveTolerance &&
                    std::fabs(here.y - solution.y) <= solveTolerance &&
                    std::fabs(here.z - solution.z) <= solveTolerance;
    const bool held = IsTouchHeld();
    // With solveOnRelease, a piece held at the solution goes to the last branch and is unsolved
    // until let go, while one let go elsewhere keeps the state it had.
    if (at && !(solveOnRelease && held))
    {
        Solve();
        if (freezeWhenSolved)
        {
            SetState(0);
            set_enabled(false);
        }
        if (stopWhenSolved)
            velocity = Vector3::get_zero();
        // A frozen item gets no further Update to quieten the loop, so it is stopped here.
        if (qv::IsLive(slideSource.get()))
            slideSource->Stop();
    }
    else if (solveOnRelease && !held)
        return;
    else
        Unsolve();
}

void PuzzleItemNotchedSlider::SetSolutionNotch(int32_t notch)
{
    // The track isn't laid out again: minEnd keeps the value from Start even if startsAtSolution
    // is set.
    solutionNotch = notch;
    Unsolve();
    set_enabled(true);
}

qv::Ref<SavedState> PuzzleItemNotchedSlider::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemNotchedSlider::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    // Only the position is stored; the current notch follows from it.
    if (!s.IsNull())
        s->localPosition = get_transform()->get_localPosition();
}

void PuzzleItemNotchedSlider::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    if (!TarvoEngine::IsFinite(s->localPosition))
    {
        GameDebug::AssertAndWarn(Names::kNotchedItemBadRecord, get_gameObject());
        return;
    }
    get_transform()->set_localPosition(s->localPosition);
}
} // namespace Game
