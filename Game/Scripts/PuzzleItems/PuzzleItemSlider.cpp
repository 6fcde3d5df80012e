/*
 * Moves a piece along a straight track by velocity alone: the touch handlers set a velocity, and
 * Update turns it into a position. Start must run first, since it takes the track from the piece's
 * pose and stores it in the parent's local space, where position, axis and velocity are all kept.
 * Update moves the piece first, then works out the next velocity and tests for the solved point
 * last. Solving can switch the component off, and ChangeSolvedPosition switches it on again.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"

#include "Game/Camera/NotchedSlider.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_NESTED_TYPE(Game::PuzzleItemSliderState, Game::PuzzleItemSlider, "State") {}
QV_DEFINE_TYPE(Game::PuzzleItemSlider, "", "PuzzleItemSlider")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Slider");
    t.Method<&PuzzleItemSlider::Start>("Start");
    t.Method<&PuzzleItemSlider::Update>("Update");
    t.Method<&PuzzleItemSlider::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemSlider::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemSlider::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemSlider::ChangeSolvedPosition>("ChangeSolvedPosition");
    t.Method<&PuzzleItemSlider::ForceMove>("ForceMove");
    t.Method<&PuzzleItemSlider::GetPosition>("GetPosition");
    t.Method<&PuzzleItemSlider::GetPredictedPosition>("GetPredictedPosition");
    t.Method<&PuzzleItemSlider::Reparent>("Reparent");
    t.Method<&PuzzleItemSlider::GetOffsetAlongAxis>("GetOffsetAlongAxis");
}

namespace Game
{
namespace
{
using TarvoEngine::Vector3;

// "<text><object name>", asserted (with the object as context when asked) and warned about.
void ReportSetUp(const qv::Ref<TarvoEngine::Component>& c, const char16_t* text, bool withContext = false)
{
    qv::Ref<System::String> message =
        System::String::Concat(System::String::FromUtf16(std::u16string_view(text)), c->get_gameObject()->get_name());
    if (withContext)
        GameDebug::AssertWithContext(false, message, c->get_gameObject());
    else
        GameDebug::Assert(false, message);
    GameDebug::Warn(message, c->get_gameObject());
}
} // namespace

void PuzzleItemSlider::Start()
{
    PuzzleItem::Start();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    slideAxis = Vector3::Normalize(slideAxis);
    // slideAxis is given in the piece's own frame, local positions in the parent's. A piece turned
    // 180 degrees about y with slideAxis (1, 0, 0) runs along (-1, 0, 0).
    axisInParent = t->get_localRotation() * slideAxis;
    // The pose found here is fraction 0 of the track, so it has to be read before startFraction
    // shifts the piece below. Moving the piece before Start shifts the whole track.
    startPoint = t->get_localPosition();
    endPoint = startPoint + axisInParent * slideLength;
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (!qv::IsLive(touchReceiver.get()))
        ReportSetUp(this, u"PuzzleItemSlider: no TouchReceiver on ");
    if (!(slideLength > 0.0f))
    {
        // Every position is a fraction of the length: the slider cannot run without one.
        ReportSetUp(this, u"PuzzleItemSlider: a track length of 0 or less on ", true);
        set_enabled(false);
        return;
    }
    t->set_localPosition(startPoint + axisInParent * (startFraction * slideLength));
    if (!slideLoopClip.IsNull())
    {
        slideAudio = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        slideAudio->set_playOnAwake(false);
        slideAudio->set_loop(true);
        slideAudio->set_clip(slideLoopClip);
        slideAudio->set_volume(0.0f);
    }
}

Vector3 PuzzleItemSlider::WorldAxis()
{
    qv::Ref<TarvoEngine::Transform> parent = get_transform()->get_parent();
    return qv::IsLive(parent.get()) ? parent->TransformDirection(axisInParent) : axisInParent;
}

bool PuzzleItemSlider::TouchPoint(const qv::Ref<TouchInfo>& touch, Vector3& point)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return false;
    const Vector3 axis = WorldAxis();
    // The normal is the view direction with its part along the track removed, so the plane holds
    // the track and faces the camera as squarely as it can. Axis (1, 0, 0) seen along (0, 0, 1)
    // gives side (0, 1, 0) and normal (0, 0, 1).
    const Vector3 side = Vector3::Normalize(Vector3::Cross(camera->get_transform()->get_forward(), axis));
    const Vector3 normal = Vector3::Cross(axis, side);
    // A track pointing at the camera gives no plane.
    if (normal.get_sqrMagnitude() < 1e-10f)
        return false;
    TarvoEngine::Plane plane = TarvoEngine::Plane::Make(normal, get_transform()->get_position());
    TarvoEngine::Ray ray = ScreenPixelRay(camera, touch->pixelPosition);
    float enter = 0.0f;
    if (!plane.Raycast(ray, enter))
        return false;
    point = ray.GetPoint(enter);
    return TarvoEngine::IsFinite(point);
}

bool PuzzleItemSlider::IsTouchHeld() const
{
    return qv::IsLive(touchReceiver.get()) && touchReceiver->get_TouchCount() > 0;
}

float PuzzleItemSlider::TrackDistance(Vector3 localPoint) const
{
    return OffsetAlongAxis(localPoint, startPoint, axisInParent);
}

float PuzzleItemSlider::GetOffsetAlongAxis()
{
    return TrackDistance(get_transform()->get_localPosition());
}

void PuzzleItemSlider::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    // While switched off or on a forced move, the slider gives a new touch back at once.
    if (!get_enabled() || forced)
    {
        if (qv::IsLive(touchReceiver.get()))
            touchReceiver->ReleaseTouch(touch);
        return;
    }
    velocity = Vector3::get_zero();
    if (qv::IsLive(slideAudio.get()))
        slideAudio->Play();
    Vector3 point;
    // Kept in the piece's own space, so the grabbed spot travels with the piece and can be
    // compared with the finger later.
    if (TouchPoint(touch, point))
        grabPoint = get_transform()->InverseTransformPoint(point);
}

void PuzzleItemSlider::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    Vector3 point;
    if (!TouchPoint(touch, point))
        return;
    // The gap along the track between the finger and the grabbed spot; dividing by dt gives the
    // velocity that closes it in one frame. A gap of 0.1 at dt 0.02 is a speed of 5, and Update
    // then moves the piece 5 * 0.02 = 0.1.
    const float d = Vector3::Dot(WorldAxis(), point - get_transform()->TransformPoint(grabPoint));
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A frame of time 0 (time scale 0) would give an infinite velocity and then NaN positions.
    if (!(dt > 0.0f))
        return;
    const Vector3 v = axisInParent * (d / dt);
    if (TarvoEngine::IsFinite(v))
        velocity = v;
}

// Left empty so that the last drag velocity survives the release and the piece glides on with it.
void PuzzleItemSlider::OnTouchRemoved(qv::Ref<TouchInfo>) {}

void PuzzleItemSlider::PlayEndKnock()
{
    qv::Ref<TarvoEngine::AudioClip> clip = endClip;
    if (!endClips.IsNull() && endClips->get_Count() > 0)
        clip = endClips->get_Item(TarvoEngine::Random::Range(0, endClips->get_Count()));
    if (!clip.IsNull())
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

void PuzzleItemSlider::Update()
{
    if (!(slideLength > 0.0f))
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // Overshoot counts as being at the end too. Comparing before and after the move gives one
    // knock per arrival: on a track of 1, going from 0.98 to 0.995 knocks, staying at 0.995 does
    // not.
    auto atEnd = [&](float d) { return d <= kEndZone || d >= slideLength - kEndZone; };
    Vector3 position = t->get_localPosition();
    const bool wasAtEnd = atEnd(TrackDistance(position));
    position = position + velocity * dt;
    t->set_localPosition(position);
    const float t1 = TrackDistance(position);
    if (!wasAtEnd && atEnd(t1))
        PlayEndKnock();

    const bool held = IsTouchHeld();
    // Self-sliding replaces damping. Otherwise damping is the share of speed lost per second,
    // raised to dt so the frame rate makes no difference: at 0.8 a fifth of the speed is left
    // after one second.
    if (autoSlide)
    {
        if (!held && t1 != 0.0f && t1 != slideLength)
        {
            float s = Vector3::Dot(velocity, axisInParent);
            // A forced move only asks whether forcedTarget is above 0: 0.3 heads for the end just
            // as 1 does. Unforced, the piece keeps its direction, and from rest it heads for the
            // end.
            const float heading = forced ? forcedTarget : (s >= 0.0f ? 1.0f : -1.0f);
            // With maxSlideSpeed 1, slideAccelerationTime 0.5 and dt 0.02 the step is 0.04, so top
            // speed takes 25 frames from rest.
            const float step =
                slideAccelerationTime > 0.0f ? dt * maxSlideSpeed / slideAccelerationTime : maxSlideSpeed;
            // Accelerated up to the top speed, never past it.
            if (heading > 0.0f)
            {
                if (s < maxSlideSpeed)
                    s = std::min(s + step, maxSlideSpeed);
            }
            else if (s > -maxSlideSpeed)
                s = std::max(s - step, -maxSlideSpeed);
            velocity = axisInParent * s;
        }
    }
    else
        velocity = velocity * std::pow(1.0f - damping, dt);

    NotchedSlider::StopAtEnds(t, axisInParent, t1, slideLength, startPoint, endPoint, velocity);

    NotchedSlider::FollowSlideLoop(slideAudio, velocity, held, fullVolumeSpeed);

    // Gravity counts by how far the track points down: a dip of 30 degrees gives 0.5, so at
    // gravityScale 1 the speed grows by 4.905 per second.
    if (!held && gravityScale != 0.0f)
        velocity =
            velocity + axisInParent * (gravityScale * Vector3::Dot(WorldAxis(), Vector3::get_down()) * dt * 9.81f);
    if (!TarvoEngine::IsFinite(velocity))
        velocity = Vector3::get_zero();

    // A held piece is then neither solved nor unsolved, so dragging it through the solved point
    // changes nothing.
    if (held && solveOnlyWhenReleased)
        return;
    // t1 was measured before StopAtEnds and may lie past an end; on a track of 1, 1.03 counts as 1
    // and still meets a solvedPosition of 1. solveTolerance is a distance, not a fraction: length
    // 2, solvedPosition 0.5 and tolerance 0.01 accept what lies between 0.99 and 1.01.
    const float along = std::clamp(t1, 0.0f, slideLength);
    if (std::fabs(along - solvedPosition * slideLength) < solveTolerance)
    {
        Solve();
        forced = false;
        if (disableWhenSolved)
        {
            SetState(0);
            set_enabled(false);
            if (qv::IsLive(slideAudio.get()))
                slideAudio->Stop();
        }
    }
    else if (unsolveWhenMoved)
        Unsolve();
}

void PuzzleItemSlider::ChangeSolvedPosition(float fraction)
{
    if (std::isfinite(fraction))
        solvedPosition = std::clamp(fraction, 0.0f, 1.0f);
    Unsolve();
    set_enabled(true);
}

void PuzzleItemSlider::ForceMove(float fraction)
{
    // Stays set until Update solves the piece or LoadState replaces it; until then OnTouchAdded
    // turns new touches away.
    forced = true;
    if (std::isfinite(fraction))
        forcedTarget = std::clamp(fraction, 0.0f, 1.0f);
    if (qv::IsLive(touchReceiver.get()))
        touchReceiver->ReleaseAllTouches();
}

float PuzzleItemSlider::GetPosition()
{
    return slideLength > 0.0f ? TrackDistance(get_transform()->get_localPosition()) / slideLength : 0.0f;
}

float PuzzleItemSlider::GetPredictedPosition()
{
    if (!(slideLength > 0.0f))
        return 0.0f;
    // Leaves the end stops out. At distance 1 on a track of 2, a speed of 0.5 and dt 0.1 give 1.05
    // / 2 = 0.525.
    return TrackDistance(get_transform()->get_localPosition() + velocity * TarvoEngine::Time::get_deltaTime()) /
           slideLength;
}

void PuzzleItemSlider::Reparent(qv::Ref<TarvoEngine::Transform> newParent)
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    qv::Ref<TarvoEngine::Transform> parent = t->get_parent();
    if (!qv::IsLive(parent.get()) || !qv::IsLive(newParent.get()))
    {
        ReportSetUp(this, u"PuzzleItemSlider: Reparent needs a parent and a new parent on ");
        return;
    }
    // The track goes through world space into the new parent's frame. Left in the old frame, it
    // would be measured against a local position from the new one, and TrackDistance would be
    // meaningless.
    startPoint = newParent->InverseTransformPoint(parent->TransformPoint(startPoint));
    endPoint = newParent->InverseTransformPoint(parent->TransformPoint(endPoint));
    axisInParent = newParent->InverseTransformDirection(parent->TransformDirection(axisInParent));
    // The velocity is in the parent's frame too: left as it was it would point off the track.
    velocity = newParent->InverseTransformDirection(parent->TransformDirection(velocity));
    t->SetParent(newParent, true);
}

qv::Ref<SavedState> PuzzleItemSlider::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemSlider::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->solvedPosition = solvedPosition;
    s->forced = forced;
    s->forcedTarget = forcedTarget;
    s->localPosition = get_transform()->get_localPosition();
}

void PuzzleItemSlider::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    // Done ahead of the cast, so the piece is at rest even when the record is not a State.
    velocity = Vector3::get_zero();
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    const bool finite =
        std::isfinite(s->solvedPosition) && std::isfinite(s->forcedTarget) && TarvoEngine::IsFinite(s->localPosition);
    // Decides only the report. Each value is tested again by itself below, so one bad value does
    // not cost the others: a solvedPosition of 1.2 becomes 1 while a good localPosition is still
    // applied.
    const bool inRange =
        s->solvedPosition >= 0.0f && s->solvedPosition <= 1.0f && s->forcedTarget >= 0.0f && s->forcedTarget <= 1.0f;
    if (!finite || !inRange)
    {
        qv::Ref<System::String> message =
            System::String::Concat(QV_STR(u"PuzzleItemSlider: a saved record out of range (kept or clamped) on "),
                                   get_gameObject()->get_name());
        GameDebug::Assert(false, message);
        GameDebug::Warn(message, get_gameObject());
    }
    if (std::isfinite(s->solvedPosition))
        solvedPosition = std::clamp(s->solvedPosition, 0.0f, 1.0f);
    if (std::isfinite(s->forcedTarget))
        forcedTarget = std::clamp(s->forcedTarget, 0.0f, 1.0f);
    forced = s->forced;
    if (TarvoEngine::IsFinite(s->localPosition))
        get_transform()->set_localPosition(s->localPosition);
}
} // namespace Game
