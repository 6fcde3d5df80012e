/*
 * Runs two touch-driven dials that share one pattern: the touch handlers only set a velocity in
 * degrees per second, and Update turns it into an angle and a pose. The first dial spins freely
 * about a pivot, with an optional blocked arc, gravity and a solution angle. The second divides
 * the circle into segments, clicks as it crosses them and can snap to the nearest one, where it is
 * solved or unsolved. Neither settles while a finger holds it. Both save their angle in the same
 * record type, and angle and pose must be changed together.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemRotaryDial.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemRotaryDial, "", "PuzzleItemRotaryDial")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Depracated");
    t.Method<&PuzzleItemRotaryDial::Start>("Start");
    t.Method<&PuzzleItemRotaryDial::Update>("Update");
    t.Method<&PuzzleItemRotaryDial::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemRotaryDial::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::PuzzleItemReserved, "", "PuzzleItemReserved")
{
    t.Method<&PuzzleItemReserved::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemReserved::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::PuzzleItemRotateDial, "", "PuzzleItemRotateDial")
{
    t.Method<&PuzzleItemRotateDial::Start>("Start");
    t.Method<&PuzzleItemRotateDial::Update>("Update");
    t.Method<&PuzzleItemRotateDial::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemRotateDial::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
constexpr float kDegreesPerRadian = 57.29578f;

bool DialHeld(const qv::Ref<TouchReceiver>& receiver)
{
    // A dial without a live receiver counts as released, so it can still slow down and settle.
    return qv::IsLive(receiver.get()) && receiver->get_TouchCount() > 0;
}

// Once into [0, 360].
float WrapOnce(float degrees)
{
    // One correction is enough as long as a step stays under a full turn: 355 + 20 = 375 becomes
    // 15.
    if (degrees > 360.0f)
        return degrees - 360.0f;
    if (degrees < 0.0f)
        return degrees + 360.0f;
    return degrees;
}

Vector3 DialPivot(const qv::Ref<TarvoEngine::Transform>& pivot, const qv::Ref<TarvoEngine::Transform>& dial)
{
    // Without a pivot object the dial turns in place about its own position.
    return (qv::IsLive(pivot.get()) ? pivot : dial)->get_position();
}
} // namespace

Vector3 PuzzleItemRotaryDial::GetPivot()
{
    return DialPivot(pivotTransform, get_transform());
}

Vector3 PuzzleItemRotaryDial::GetAxis()
{
    // The axis is stored in the dial's local space and turned into world space here. Spinning
    // about this axis leaves its direction unchanged, so it can be read again on each frame.
    return get_transform()->get_rotation() * axis;
}

void PuzzleItemRotaryDial::Start()
{
    PuzzleItem::Start();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    if (useGravity && !qv::IsLive(pivotTransform.get()))
    {
        useGravity = false;
        GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kRotaryDialGravityNoPivot),
                                               get_gameObject()->get_name()),
                        get_gameObject());
    }
    if (hasBlockedArc)
    {
        blockedArcStart = MathUtil::WrapAngle360(blockedArcStart);
        blockedArcEnd = MathUtil::WrapAngle360(blockedArcEnd);
        // An end that comes out as 0 stands for the top of the circle: an arc from 270 to 0
        // becomes 270 to 360, which keeps the start below the end.
        if (blockedArcEnd == 0.0f)
            blockedArcEnd = 360.0f;
        // An arc across zero, such as 350 to 10, is reported here. It then blocks nothing, because
        // no angle is both above 350 and below 10.
        if (!(blockedArcStart < blockedArcEnd))
            GameDebug::AssertAndWarn(Names::kRotaryDialArcOrder, get_gameObject());
    }
    GameDebug::Assert(false, System::String::Concat(System::String::FromUtf8(Names::kRotaryDialDeprecated),
                                                    get_gameObject()->get_name()));
}

void PuzzleItemRotaryDial::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    const Vector3 pivot = GetPivot();
    const Vector3 along = GetAxis();
    dragCentre = pivot;
    TarvoEngine::RaycastHit hit{};
    // Slides the centre along the axis to the height of the touched point, so the drag plane
    // passes through the spot under the finger. The projection relies on an axis of length 1. If
    // the collider is missed, the plane goes through the pivot.
    if (TouchHitsCollider(touch, get_gameObject()->GetComponent<TarvoEngine::Collider>(), hit))
        dragCentre = pivot + along * Vector3::Dot(along, hit.get_point() - pivot);
    dragPlane = TarvoEngine::Plane::Make(along, dragCentre);
}

void PuzzleItemRotaryDial::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (touch.IsNull())
        return;
    TarvoEngine::Ray now{};
    TarvoEngine::Ray before{};
    float nowAt = 0.0f;
    float beforeAt = 0.0f;
    // Both rays must meet the drag plane to give an angle; otherwise the dial stops rather than
    // keep an outdated speed.
    if (!MainCameraRay(touch->pixelPosition, now) || !MainCameraRay(touch->previousPixelPosition, before) ||
        !dragPlane.Raycast(now, nowAt) || !dragPlane.Raycast(before, beforeAt))
    {
        velocity = 0.0f;
        return;
    }
    const Vector3 e = (now.GetPoint(nowAt) - dragCentre).get_normalized();
    const Vector3 o = (before.GetPoint(beforeAt) - dragCentre).get_normalized();
    // Clamping the dot product to 0..1 limits the turn read from one update to 90 degrees.
    const float a = MathUtil::SafeAcos(TarvoEngine::Mathf::Clamp(Vector3::Dot(e, o), 0.0f, 1.0f));
    // The cross product runs from the new direction to the old one, so a positive value means a
    // backward turn. About z, moving from x to y gives -1 and therefore a positive turn.
    const float s = Vector3::Dot(GetAxis(), Vector3::Cross(e, o));
    const float turned = (s > 0.0f ? -a : a) * kDegreesPerRadian / TarvoEngine::Time::get_deltaTime();
    // A zero frame time makes the quotient infinite or NaN; the previous velocity is then kept.
    if (std::isfinite(turned))
        velocity = turned;
}

void PuzzleItemRotaryDial::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    // Must come before the clamp, whose comparisons would let a NaN through and into the pose.
    if (!std::isfinite(velocity))
        velocity = 0.0f;
    velocity = TarvoEngine::Mathf::Clamp(velocity, -maxSpeed, maxSpeed);
    float correction = 0.0f;
    if (hasBlockedArc && dt > 0.0f)
    {
        // Tests where this step would land. The arc's edges themselves are allowed, and dt is
        // above zero here because the correction divides by it.
        const float next = MathUtil::WrapAngle360(angle + velocity * dt);
        const bool inside = blockedArcStart < next && next < blockedArcEnd;
        if (inside && velocity > 0.0f)
        {
            velocity = 0.0f;
            // Replaces the step by one that ends on the edge. With an arc from 100 to 200, angle
            // 95, velocity 300 and dt 0.05, the step would reach 110; the correction is 5 / 0.05 =
            // 100, so the dial turns 5 degrees and stops at 100.
            correction = (blockedArcStart - angle) / dt;
        }
        else if (inside && velocity < 0.0f)
        {
            velocity = 0.0f;
            correction = (blockedArcEnd - angle) / dt;
        }
    }
    const float turn = (correction + velocity) * dt;
    get_transform()->RotateAround(GetPivot(), GetAxis(), turn);
    angle = WrapOnce(angle + turn);
    // A held dial follows the finger but is neither solved nor unsolved, and gravity and damping
    // wait for the release.
    if (DialHeld(touchReceiver))
        return;
    // A negative solutionAngle means that the dial has no solution, so its solved state is left
    // alone here and at the end.
    if (solutionAngle >= 0.0f)
    {
        float miss = std::fabs(angle - solutionAngle);
        if (miss > 360.0f)
            miss -= 360.0f;
        if (miss < solveTolerance)
        {
            Solve();
            const bool back = angle > solutionAngle && angle - solutionAngle < 180.0f;
            // Draws the dial onto the exact angle in later frames. At 92 with a solution of 90 and
            // dt 0.02 this gives 2 * 0.02 * -180 = -7.2 degrees per second. Returning now keeps
            // gravity and damping from working against it.
            velocity = miss * dt * (back ? -180.0f : 180.0f);
            return;
        }
    }
    if (useGravity && qv::IsLive(pivotTransform.get()))
    {
        Vector3 r = get_transform()->get_position() - pivotTransform->get_position();
        // Only the horizontal offset from the pivot counts, so the pull fades to zero when the
        // dial is straight above or below it. The sign of side chooses the direction of the turn.
        r.y = 0.0f;
        const float side = Vector3::Dot(Vector3::Cross(r, GetAxis()), Vector3::get_up());
        const float pull = side < 0.0f ? -r.get_magnitude() : r.get_magnitude();
        velocity += dt * pull * gravityStrength * 1000.0f;
    }
    // Raising to the power dt makes the loss independent of frame rate: with damping 0.5, half the
    // speed is left after one second, however many frames it took.
    velocity *= std::pow(1.0f - damping, dt);
    if (solutionAngle >= 0.0f)
        Unsolve();
}

qv::Ref<SavedState> PuzzleItemRotaryDial::CreateState()
{
    return qv::New<PuzzleItemRotateState>();
}

void PuzzleItemRotaryDial::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    // A record of another type gets the base state only.
    if (qv::Ref<PuzzleItemRotateState> s = qv::As<PuzzleItemRotateState>(record); !s.IsNull())
        s->angle = angle;
}

void PuzzleItemRotaryDial::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<PuzzleItemRotateState> s = qv::As<PuzzleItemRotateState>(record);
    if (s.IsNull())
        return;
    // Cleared before the angle is checked, so a rejected angle still leaves the dial at rest in
    // its current pose.
    velocity = 0.0f;
    if (!std::isfinite(s->angle))
    {
        GameDebug::AssertAndWarn(Names::kSavedAngleNotFinite, get_gameObject());
        return;
    }
    // The pose always stands at `angle`: the turn between them brings it to the stored one.
    const float loaded = MathUtil::WrapAngle360(s->angle);
    get_transform()->RotateAround(GetPivot(), GetAxis(), loaded - angle);
    angle = loaded;
}

Vector3 PuzzleItemRotateDial::GetPivot()
{
    return DialPivot(pivotTransform, get_transform());
}

Vector3 PuzzleItemRotateDial::GetAxis()
{
    return get_transform()->get_rotation() * axis;
}

int32_t PuzzleItemRotateDial::SegmentAt(float degrees) const
{
    const float span = SegmentSpan();
    const int32_t step = static_cast<int32_t>(span);
    // Rounds to the nearest segment, and the remainder below brings the last half segment back to
    // 0. With 8 segments of 45 degrees, 350 gives 7, plus 1 because 35 is over 22.5, and 8 % 8 is
    // 0.
    const int32_t s = static_cast<int32_t>(degrees) / step + (std::fmod(degrees, span) > span * 0.5f ? 1 : 0);
    return s % segmentCount;
}

void PuzzleItemRotateDial::Start()
{
    PuzzleItem::Start();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    // Taken before the dial is turned, so it is the pose for angle 0. Update and LoadState build
    // on it.
    restRotation = get_transform()->get_localRotation();
    clickSource = get_gameObject()->GetComponent<TarvoEngine::AudioSource>();
    // Above 360 segments the rule's integer step is 0; below 1 there is no segment at all.
    m_NoSegments = segmentCount < 1 || segmentCount > 360;
    if (m_NoSegments)
    {
        GameDebug::AssertAndWarn(Names::kRotateDialNoSegments, get_gameObject());
        return;
    }
    angle = static_cast<float>(startSegment) * SegmentSpan();
    // Setting both to the same value keeps the first Update from clicking.
    currentSegment = lastSegment = startSegment;
}

void PuzzleItemRotateDial::OnTouchAdded(qv::Ref<TouchInfo>)
{
    // Wakes Update again after the dial has come to rest and disabled itself.
    set_enabled(true);
}

void PuzzleItemRotateDial::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (touch.IsNull() || !qv::IsLive(camera.get()))
        return;
    const Vector3 now = camera->ScreenToWorldPoint(Vector3{touch->pixelPosition.x, touch->pixelPosition.y, 100.0f});
    const Vector3 before =
        camera->ScreenToWorldPoint(Vector3{touch->previousPixelPosition.x, touch->previousPixelPosition.y, 100.0f});
    // The direction at right angles to both the view and the axis. Only the part of the swipe
    // along it turns the dial; movement along the axis does nothing.
    const Vector3 across = Vector3::Cross(camera->get_transform()->get_forward(), GetAxis()).get_normalized();
    const float swiped = dragGain * Vector3::Dot(across, now - before) * TarvoEngine::Time::get_deltaTime() * 10000.0f;
    if (std::isfinite(swiped))
        velocity = swiped;
}

void PuzzleItemRotateDial::Update()
{
    if (m_NoSegments)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (!std::isfinite(velocity))
        velocity = 0.0f;
    angle += velocity * dt;
    if (angle < 0.0f)
        angle += 360.0f;
    else if (angle >= 360.0f)
        angle -= 360.0f;
    // Found before Snap runs, which pulls towards this segment.
    currentSegment = SegmentAt(angle);
    if (currentSegment != lastSegment && qv::IsLive(clickSource.get()))
        clickSource->Play();
    lastSegment = currentSegment;
    if (!DialHeld(touchReceiver))
    {
        velocity *= std::pow(1.0f - damping, dt);
        if (snapToSegments)
            Snap(dt);
        else if (std::fabs(velocity) < 1.0f)
        {
            // Without snapping, a released dial slower than one degree per second is stopped and
            // its updates are switched off.
            velocity = 0.0f;
            set_enabled(false);
        }
    }
    // Built from the rest pose and the whole angle each time, so rounding errors do not add up.
    // Coming last, it also shows the final angle in the frame that disables the dial.
    get_transform()->set_localRotation(TarvoEngine::Quaternion::AngleAxis(angle, axis) * restRotation);
}

qv::Ref<SavedState> PuzzleItemRotateDial::CreateState()
{
    return qv::New<PuzzleItemRotateState>();
}

void PuzzleItemRotateDial::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    if (qv::Ref<PuzzleItemRotateState> s = qv::As<PuzzleItemRotateState>(record); !s.IsNull())
        s->angle = angle;
}

void PuzzleItemRotateDial::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<PuzzleItemRotateState> s = qv::As<PuzzleItemRotateState>(record);
    if (s.IsNull() || m_NoSegments)
        return;
    float loaded = s->angle;
    if (!std::isfinite(loaded))
    {
        GameDebug::AssertAndWarn(Names::kSavedAngleNotFinite, get_gameObject());
        // An unusable saved angle falls back to the start segment.
        loaded = static_cast<float>(startSegment) * SegmentSpan();
    }
    angle = MathUtil::WrapAngle360(loaded);
    velocity = 0.0f;
    currentSegment = lastSegment = SegmentAt(angle);
    get_transform()->set_localRotation(TarvoEngine::Quaternion::AngleAxis(angle, axis) * restRotation);
}

void PuzzleItemRotateDial::Snap(float dt)
{
    const float target = static_cast<float>(currentSegment) * SegmentSpan();
    // The signed shorter way round, so from 350 to 0 it is +10 and not -350.
    const float toward = TarvoEngine::Mathf::DeltaAngle(angle, target);
    const float step = snapSpeed * dt;
    // Moves at most one step and never past the target. At 50 with target 45, snapSpeed 90 and dt
    // 0.02, the step is 1.8 and the angle becomes 48.2.
    angle = std::fabs(toward) <= step ? angle + toward : angle + (toward > 0.0f ? step : -step);
    float miss = std::fabs(angle - target);
    // Measures across zero: 359.5 against target 0 becomes -0.5, which counts as arrived.
    if (miss > 180.0f)
        miss -= 360.0f;
    if (std::fabs(miss) < 1.0f)
    {
        set_enabled(false);
        // Judged only once the dial has settled, so segments passed on the way do not solve it. A
        // null list always ends in Unsolve.
        if (!solutionSegments.IsNull() && solutionSegments->Contains(currentSegment))
            Solve();
        else
            Unsolve();
    }
    TarvoEngine::Debug::Log(System::String::Concat(System::String::FromUtf8(Names::kRotateDialSnapping),
                                                   System::Int32::ToString(currentSegment)));
}
} // namespace Game
