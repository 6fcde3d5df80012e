/*
 * Moves a piece along one straight axis: a drag only writes the velocity, and the per-frame Update
 * integrates it, clicks at a notch change, pulls a released piece to its notch, damps, applies the
 * end stops and last tests for a solve. Start has to run first, because it derives the axis, the
 * spacing and both ends the rest measures with, and the `usable` flag that guards the division by
 * the spacing. Positions are in the parent's frame, counted from startPosition for notches and
 * from initialLocalPosition for the follower and the offset. A solve that locks disables the
 * component until SetTargetNotch enables it again.
 */
#include "Game/Camera/NotchedSlider.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/FloatToInt.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::NotchedSliderState, "", Game::Names::kNotchedSliderStateRecord) {}
QV_DEFINE_TYPE(Game::NotchEventArgs, "", "NotchEventArgs")
{
    t.Method<&NotchEventArgs::get_Notch>("get_Notch");
}
QV_DEFINE_DELEGATE(Game::NotchEventHandler, "", "NotchEventHandler")
QV_DEFINE_TYPE(Game::NotchedSlider, "", "NotchedSlider")
{
    t.Method<&NotchedSlider::Start>("Start");
    t.Method<&NotchedSlider::Update>("Update");
    t.Method<&NotchedSlider::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&NotchedSlider::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&NotchedSlider::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&NotchedSlider::SetSnapToNotches>("SetSnapToNotches");
    t.Method<&NotchedSlider::SetTargetNotch>("SetTargetNotch");
    t.Method<&NotchedSlider::GetNearestNotch>("GetNearestNotch");
    t.Method<&NotchedSlider::GetDistanceToNearestNotch>("GetDistanceToNearestNotch");
    t.Method<&NotchedSlider::GetOffsetAlongAxis>("GetOffsetAlongAxis");
    t.Method<&NotchedSlider::add_Released>("add_Released");
    t.Method<&NotchedSlider::remove_Released>("remove_Released");
}

namespace Game
{
using TarvoEngine::Vector3;

qv::Ref<NotchEventArgs> NotchEventArgs::Make(int32_t notch)
{
    qv::Ref<NotchEventArgs> args = qv::New<NotchEventArgs>();
    args->notch = notch;
    return args;
}

void NotchedSlider::Start()
{
    PuzzleItem::Start();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // Unit length matters: AlongAxis is a plain dot product, so it yields a distance only for a
    // normalised axis. The local rotation then turns the direction into the parent's frame, where
    // local positions live.
    slideDirection = Vector3::Normalize(slideDirection);
    axis = t->get_localRotation() * slideDirection;
    // Found first: an unusable slider still hands its touches back.
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    usable = notchCount >= 2 && length > 0.0f;
    if (!usable)
    {
        // Every notch is a share of the length between two notches at least.
        GameDebug::AssertAndWarnNaming(this, u"NotchedSlider: a notch count below 2 or a length of 0 or less on ");
        velocity = Vector3::get_zero();
        set_enabled(false);
        return;
    }
    // There is one gap fewer than there are notches: a length of 2 with 5 notches gives a spacing
    // of 0.5, with notch 0 at the start and notch 4 at the end.
    spacing = length / float(notchCount - 1);
    // Taken before the piece is moved to its start notch below, so the follower and
    // GetOffsetAlongAxis count from the place it had when Start ran.
    initialLocalPosition = t->get_localPosition();
    if (qv::IsLive(follower.get()))
        followerInitialLocalPosition = follower->get_localPosition();
    startPosition = initialLocalPosition;
    // Here the piece stands on its target notch, so the start lies that many gaps back: target 3
    // at a spacing of 0.5 puts the start 1.5 behind it. The end and the start notch are derived
    // from this, so it has to come first.
    if (placedAtTarget)
        startPosition = startPosition - axis * (spacing * float(targetNotch));
    endPosition = startPosition + axis * length;
    t->set_localPosition(startPosition + axis * (float(startNotch) * spacing));
    if (!slideSound.IsNull())
    {
        slideAudio = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        slideAudio->set_playOnAwake(false);
        slideAudio->set_loop(true);
        slideAudio->set_clip(slideSound);
        // Silent until FollowSlideLoop sets the volume from the speed; without a slide sound
        // slideAudio is left unset and the audio steps elsewhere are skipped.
        slideAudio->set_volume(0.0f);
    }
}

bool NotchedSlider::IsTouchHeld() const
{
    return qv::IsLive(touchReceiver.get()) && touchReceiver->get_TouchCount() > 0;
}

float NotchedSlider::AlongAxis(Vector3 localPoint) const
{
    return Vector3::Dot(localPoint - startPosition, axis);
}

int32_t NotchedSlider::NotchAt(float along) const
{
    // Adding a half before the truncation rounds to the nearest notch: at a spacing of 0.5, 0.7
    // along gives 1.9 and notch 1, 0.8 gives 2.1 and notch 2. The index is not clamped, so a piece
    // past the end can briefly read one beyond the last.
    return qv::FloatToInt32(double(along / spacing + 0.5f));
}

int32_t NotchedSlider::GetNearestNotch()
{
    if (!snapToNotches || !usable)
        return 0;
    return NotchAt(AlongAxis(get_transform()->get_localPosition()));
}

float NotchedSlider::GetDistanceToNearestNotch()
{
    // Measured as a full vector, so a piece lying off the axis is also at a distance. When not
    // snapping, the notch is 0 and this is the distance from the start.
    const Vector3 notch = startPosition + axis * (float(GetNearestNotch()) * spacing);
    return (get_transform()->get_localPosition() - notch).get_magnitude();
}

float NotchedSlider::GetOffsetAlongAxis()
{
    // Both in the parent's frame, so the parent's turn changes nothing: the rule every slider uses.
    return PuzzleItemSlider::OffsetAlongAxis(get_transform()->get_localPosition(), initialLocalPosition, axis);
}

void NotchedSlider::SetTargetNotch(int32_t notch)
{
    targetNotch = notch;
    Unsolve();
    // A locking solve switched the component off; without this Update would not run and new
    // touches would be handed back.
    set_enabled(true);
}

void NotchedSlider::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    // A solved and locked slider is disabled and gives the touch back here. The `usable` test is
    // still needed because SetTargetNotch can enable a slider that Start rejected.
    if (!get_enabled() || !usable)
    {
        if (qv::IsLive(touchReceiver.get()))
            touchReceiver->ReleaseTouch(touch);
        return;
    }
    // Grabbing a moving piece stops it at once, so old momentum doesn't carry into the drag.
    velocity = Vector3::get_zero();
    if (qv::IsLive(slideAudio.get()))
        slideAudio->Play();
}

bool NotchedSlider::AxisDragVelocity(const qv::Ref<TarvoEngine::Transform>& moved, Vector3 axisInParent,
                                     const qv::Ref<TouchInfo>& touch, Vector3& velocity)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return false;
    qv::Ref<TarvoEngine::Transform> parent = moved->get_parent();
    const Vector3 worldAxis = qv::IsLive(parent.get()) ? parent->get_rotation() * axisInParent : axisInParent;
    // This is the part of the camera's forward direction that is perpendicular to the axis. With
    // the axis on x and the camera looking along z it comes out as z, a plane holding the axis and
    // facing the camera.
    const Vector3 normal = Vector3::Cross(
        worldAxis, Vector3::Normalize(Vector3::Cross(camera->get_transform()->get_forward(), worldAxis)));
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A camera looking along the axis gives no plane, and a frame of no time no speed.
    if (normal.get_sqrMagnitude() < 1e-10f || !(dt > 0.0f))
        return false;
    const TarvoEngine::Plane plane = TarvoEngine::Plane::Make(normal, moved->get_position());
    auto hit = [&](TarvoEngine::Vector2 pixel, Vector3& point)
    {
        const TarvoEngine::Ray ray = ScreenPixelRay(camera, pixel);
        float enter = 0.0f;
        if (!plane.Raycast(ray, enter))
            return false;
        point = ray.GetPoint(enter);
        return true;
    };
    Vector3 now, before;
    if (!hit(touch->pixelPosition, now) || !hit(touch->previousPixelPosition, before))
        return false;
    // Only the motion along the axis counts; 0.05 along it in a frame of 0.02 s is a speed of 2.5.
    // The distance is measured in the world, but the result points along the parent-frame axis
    // because Update adds it to a local position.
    const Vector3 v = axisInParent * (Vector3::Dot(now - before, worldAxis) / dt);
    if (!TarvoEngine::IsFinite(v))
        return false;
    velocity = v;
    return true;
}

NotchedSlider::EndStop NotchedSlider::StopAtEnds(const qv::Ref<TarvoEngine::Transform>& moved, Vector3 axisInParent,
                                                 float along, float length, Vector3 start, Vector3 end,
                                                 Vector3& velocity)
{
    // The signed speed along the axis. Both position and heading must point outwards, so a piece
    // beyond an end can still be pulled back: with length 2 and 2.1 along, a heading of 0.5 stops
    // it and -0.5 leaves it alone.
    const float heading = Vector3::Dot(velocity, axisInParent);
    if (along > length && heading > 0.0f)
    {
        moved->set_localPosition(end);
        velocity = Vector3::get_zero();
        return EndStop::End;
    }
    if (along < 0.0f && heading < 0.0f)
    {
        moved->set_localPosition(start);
        velocity = Vector3::get_zero();
        return EndStop::Start;
    }
    return EndStop::None;
}

void NotchedSlider::FollowSlideLoop(const qv::Ref<TarvoEngine::AudioSource>& loop, Vector3 velocity, bool held,
                                    float fullVolumeSpeed)
{
    // A stopped loop is not restarted here; OnTouchAdded is what plays it.
    if (!qv::IsLive(loop.get()) || !loop->get_isPlaying())
        return;
    const float speed = velocity.get_magnitude();
    // While held, a resting piece keeps the loop playing at a low volume, so it swells again when
    // the finger moves. Otherwise a speed of 1.5 with a fullVolumeSpeed of 3 gives volume 0.5.
    if (speed < 0.01f && !held)
        loop->Stop();
    else
        loop->set_volume(fullVolumeSpeed > 0.0f ? TarvoEngine::Mathf::Clamp01(speed / fullVolumeSpeed) : 1.0f);
}

void NotchedSlider::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (usable)
        AxisDragVelocity(get_transform(), axis, touch, velocity);
}

void NotchedSlider::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    // The notch is read at the moment of release, before the spring and the snap blend have moved
    // the piece.
    const int32_t notch = GetNearestNotch();
    RaiseEvent(Released, this, [&] { return NotchEventArgs::Make(notch); });
}

void NotchedSlider::PlaceFollower()
{
    if (!qv::IsLive(follower.get()))
        return;
    // A length has no sign, so the follower moves the same way along followerDirection whichever
    // way the piece travels.
    const float travelled = (get_transform()->get_localPosition() - initialLocalPosition).get_magnitude();
    follower->set_localPosition(followerInitialLocalPosition + followerDirection * (travelled * followerScale));
}

void NotchedSlider::Update()
{
    // SetTargetNotch may have enabled a slider that Start rejected, whose spacing was never
    // computed and which NotchAt would divide by.
    if (!usable)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    PlaceFollower();
    Vector3 position = t->get_localPosition();
    // Read before the move, to be compared with the notch after it; the click below marks the
    // difference.
    const int32_t before = NotchAt(AlongAxis(position));
    position = position + velocity * dt;
    t->set_localPosition(position);
    const float along = AlongAxis(position);
    const int32_t after = GetNearestNotch();
    if (before != after && !notchSound.IsNull())
        SoundPool::PlayClip(notchSound, nullptr, 1.0f);

    const bool held = IsTouchHeld();
    if (!held)
    {
        const Vector3 target = startPosition + axis * (float(after) * spacing);
        velocity = velocity + axis * (Vector3::Dot(target - position, axis) * spring);
        // Closes a share of the gap directly, besides the spring's change of velocity: a snapSpeed
        // of 10 and a frame of 0.02 s cover 0.2 of it.
        t->set_localPosition(Vector3::Lerp(position, target, snapSpeed * dt));
    }
    // The share of speed kept is 1 - damping per second, whatever the frame rate: a damping of
    // 0.75 keeps a quarter after 1 s and half after 0.5 s.
    velocity = velocity * std::pow(1.0f - damping, dt);

    // After the snap blend, so that an end stop has the last word on the position. `along` was
    // measured before the blend.
    StopAtEnds(t, axis, along, length, startPosition, endPosition, velocity);
    // A base below 0 makes pow return NaN for a fractional time; this keeps such a velocity from
    // reaching the position next frame.
    if (!TarvoEngine::IsFinite(velocity))
        velocity = Vector3::get_zero();

    FollowSlideLoop(slideAudio, velocity, held, fullVolumeSpeed);
    SolveTest();
}

void NotchedSlider::SolveTest()
{
    // Negated so that a NaN distance also counts as not there yet.
    if (!(GetDistanceToNearestNotch() < solveTolerance))
        return;
    if (GetNearestNotch() != targetNotch)
    {
        // Resting on a wrong notch unsolves only while a finger holds the piece.
        if (IsTouchHeld())
            Unsolve();
        return;
    }
    // With lockOnSolve off the component stays enabled, so this is reached again in each Update
    // that finds the piece at its target.
    Solve();
    if (!lockOnSolve)
        return;
    SetState(0);
    set_enabled(false);
    // Update no longer runs once disabled, so nothing else would quieten the loop.
    if (qv::IsLive(slideAudio.get()))
        slideAudio->Stop();
}

qv::Ref<SavedState> NotchedSlider::CreateState()
{
    return qv::New<State>();
}

void NotchedSlider::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->snapToNotches = snapToNotches;
    s->initialLocalPosition = initialLocalPosition;
    s->localPosition = get_transform()->get_localPosition();
    const bool hasFollower = qv::IsLive(follower.get());
    s->followerInitialLocalPosition = hasFollower ? followerInitialLocalPosition : Vector3::get_zero();
    s->followerLocalPosition = hasFollower ? follower->get_localPosition() : Vector3::get_zero();
}

void NotchedSlider::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // Momentum from before the load would otherwise push the piece off its restored place.
    velocity = Vector3::get_zero();
    snapToNotches = s->snapToNotches;
    const bool finite = TarvoEngine::IsFinite(s->initialLocalPosition) && TarvoEngine::IsFinite(s->localPosition) &&
                        TarvoEngine::IsFinite(s->followerInitialLocalPosition) &&
                        TarvoEngine::IsFinite(s->followerLocalPosition);
    if (!finite)
        GameDebug::AssertAndWarnNaming(this, u"NotchedSlider: a saved position that is not finite (kept) on ");
    // Each position is tested by itself, so one bad value doesn't cost the others.
    if (TarvoEngine::IsFinite(s->initialLocalPosition))
        initialLocalPosition = s->initialLocalPosition;
    if (TarvoEngine::IsFinite(s->localPosition))
        get_transform()->set_localPosition(s->localPosition);
    if (!qv::IsLive(follower.get()))
        return;
    if (TarvoEngine::IsFinite(s->followerInitialLocalPosition))
        followerInitialLocalPosition = s->followerInitialLocalPosition;
    if (TarvoEngine::IsFinite(s->followerLocalPosition))
        follower->set_localPosition(s->followerLocalPosition);
}
} // namespace Game
