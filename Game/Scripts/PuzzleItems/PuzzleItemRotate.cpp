/*
 * Turns a finger's drag into an angular velocity and, step by step, that velocity into a rotation
 * of the item's transform. The touch handlers set up a drag plane and write only velocity;
 * FixedUpdate then clamps it, asks the constraint hooks for a correction, turns the transform, and
 * keeps angle and turns in step with the pose. Start must run first, because it records the rest
 * pose that ResetRotation and LoadState return to. An idle item disables itself and WakeUp brings
 * it back, so code that gives a resting item speed has to wake it too.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <limits>
#include <string>

QV_DEFINE_TYPE(Game::PuzzleItemRotateState, "", Game::Names::kPuzzleItemRotateStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemRotate, "", Game::Names::kPuzzleItemRotateClass)
{
    // The attribute pair goes to the hooks the header declares virtual; the other methods
    // registered here take the default attributes.
    constexpr uint32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&PuzzleItemRotate::Start>("Start");
    t.Method<&PuzzleItemRotate::GetConstraintVelocity>("GetConstraintVelocity", kVirtual);
    t.Method<&PuzzleItemRotate::GetImpactVelocity>("GetImpactVelocity", kVirtual);
    t.Method<&PuzzleItemRotate::UpdateUntouched>("UpdateUntouched", kVirtual);
    t.Method<&PuzzleItemRotate::OnSleep>("OnSleep", kVirtual);
    t.Method<&PuzzleItemRotate::OnWake>("OnWake", kVirtual);
    t.Method<&PuzzleItemRotate::FixedUpdate>("FixedUpdate", kVirtual);
    t.Method<&PuzzleItemRotate::CanSleep>("CanSleep", kVirtual);
    t.Method<&PuzzleItemRotate::OnTouchAdded>("OnTouchAdded", kVirtual);
    t.Method<&PuzzleItemRotate::OnTouchUpdate>("OnTouchUpdate", kVirtual);
    t.Method<&PuzzleItemRotate::OnTouchRemoved>("OnTouchRemoved", kVirtual);
    t.Method<&PuzzleItemRotate::GetTotalAngle>("GetTotalAngle");
    t.Method<&PuzzleItemRotate::GetPivot>("GetPivot");
    t.Method<&PuzzleItemRotate::GetAxis>("GetAxis");
    t.Method<&PuzzleItemRotate::WakeUp>("WakeUp");
    t.Method<&PuzzleItemRotate::StopLoopSound>("StopLoopSound");
    t.Method<&PuzzleItemRotate::ResetRotation>("ResetRotation");
    t.Method<&PuzzleItemRotate::RotateToward>("RotateToward");
    t.Method<&PuzzleItemRotate::MeetHalfway>("MeetHalfway");
    t.Method<&PuzzleItemRotate::GetPointVelocity>("GetPointVelocity");
    t.Method<&PuzzleItemRotate::ApplyContact>("ApplyContact");
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
// The smallest positive float. A test written as !(x > kSmallest) catches zero, negative values
// and NaN together, which x <= 0 would not.
constexpr float kSmallest = std::numeric_limits<float>::denorm_min();

} // namespace

// Callers whose text ends in a clause close it with a comma, so that the joined message reads
// "..., the item is switched off, on <object>".
qv::Ref<System::String> PuzzleItemRotate::Describe(const char* text)
{
    return System::String::Concat(System::String::FromUtf8(ClassNameOf(this)->ToUtf8() + ": " + text + " on "),
                                  get_gameObject()->get_name());
}

void PuzzleItemRotate::WarnOnce(const char* what)
{
    GameDebug::Warn(Describe(what), get_gameObject());
}

// Only the first failure is reported. The flag goes up before the touches are released, so WakeUp
// already does nothing by then and cannot enable the item again; nothing in this class lowers the
// flag.
void PuzzleItemRotate::FailSetUp(const char* what)
{
    if (m_SetUpFailed)
        return;
    m_SetUpFailed = true;
    qv::Ref<System::String> message = Describe(what);
    GameDebug::AssertAndWarnWithContext(message, get_gameObject());
    set_enabled(false);
    ReleaseTouches();
}

void PuzzleItemRotate::Start()
{
    PuzzleItem::Start();
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    // A required component: the item brings its own receiver when the scene has none.
    if (!qv::IsLive(touchReceiver.get()))
        touchReceiver = get_gameObject()->AddComponent<TouchReceiver>();
    if (!loopSound.IsNull())
    {
        loopSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        loopSource->set_loop(true);
        loopSource->set_playOnAwake(false);
        loopSource->set_clip(loopSound);
    }
    // The rest pose has to be taken before anything turns the item: saved angles are measured from
    // it.
    const qv::Ref<TarvoEngine::Transform>& t = OwnTransform();
    restRotation = t->get_localRotation();
    m_RestPosition = t->get_localPosition();
    // The item starts asleep, and a touch, state 2 or a contact wakes it through WakeUp.
    set_enabled(false);
    if (!startSounds.IsNull() && startSounds->get_Count() > 0)
    {
        startSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
        startSource->set_clip(startSounds->get_Item(0));
        startSource->set_playOnAwake(false);
    }
    // Scene data is outside input: the item cannot turn about a zero or non-finite axis, nor clamp
    // by a non-finite top speed, nor be grabbed without a collider.
    if (!TarvoEngine::IsFinite(axis) || axis.get_sqrMagnitude() < 1e-10f)
        FailSetUp("a zero or non-finite axis; the item is switched off,");
    else if (!std::isfinite(maxSpeed))
        FailSetUp("a maxSpeed that is not finite; the item is switched off,");
    else if (!qv::IsLive(get_gameObject()->GetComponent<TarvoEngine::Collider>().get()))
        FailSetUp("no Collider; the item is switched off,");
}

void PuzzleItemRotate::OnStateChanged(int32_t newState)
{
    if (newState == 2)
        WakeUp();
}

Vector3 PuzzleItemRotate::GetPivot()
{
    qv::Ref<TarvoEngine::Transform> t = qv::IsLive(axisTransform.get()) ? axisTransform : OwnTransform();
    return t->get_position();
}

// The axis field is read in the space of the pivot transform, or of the item when there is none,
// so the world axis follows that transform. The result keeps the field's length; the projections
// in OnTouchAdded hold for length 1, like the default (0, 0, 1).
Vector3 PuzzleItemRotate::GetAxis()
{
    qv::Ref<TarvoEngine::Transform> t = qv::IsLive(axisTransform.get()) ? axisTransform : OwnTransform();
    return t->get_rotation() * axis;
}

// Moves only the pose. A caller that wants the turn counted must add the degrees to angle itself,
// as FixedUpdate and RotateToward do; LoadState does not, since its angle is already set.
void PuzzleItemRotate::Turn(float degrees)
{
    if (!std::isfinite(degrees) || degrees == 0.0f)
        return;
    const qv::Ref<TarvoEngine::Transform>& own = OwnTransform();
    // Pivoting on its own place the item only turns: there is no position to read back or move.
    if (!qv::IsLive(axisTransform.get()) || axisTransform.get() == own.get())
    {
        own->Rotate(axis, degrees, TarvoEngine::Space::Self);
        return;
    }
    own->RotateAround(axisTransform->get_position(), axisTransform->get_rotation() * axis, degrees);
}

// A correction in degrees per second that FixedUpdate adds to the turn of this one step without
// storing it in velocity. An override that limits the travel can return GetLowerStopVelocity or
// GetUpperStopVelocity; 0 leaves the item free.
float PuzzleItemRotate::GetConstraintVelocity()
{
    return 0.0f;
}

// The part of the correction that stays in velocity after the step, used only when the constraint
// velocity is not 0. An override can return something else to make the item bounce or lose speed
// at a stop.
float PuzzleItemRotate::GetImpactVelocity()
{
    return GetConstraintVelocity();
}

void PuzzleItemRotate::UpdateUntouched() {}
void PuzzleItemRotate::OnSleep() {}
void PuzzleItemRotate::OnWake() {}

bool PuzzleItemRotate::CanSleep()
{
    return true;
}

// The order matters: velocity is clamped and zeroed for a solved item before the hooks run,
// because the stop calculation predicts from it. The pose moves next, then the untouched hook
// shapes the velocity for the following step, and the sounds and the sleep test see the result.
void PuzzleItemRotate::FixedUpdate()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    limitSoundTimer += dt;
    if (!(dt > kSmallest))
        return;
    // Allows one knock in this step; StopVelocity sets the flag again when it plays one.
    m_StopSoundThisStep = false;
    velocity = TarvoEngine::Mathf::Clamp(velocity, -maxSpeed, maxSpeed);
    if (stopWhenSolved && solved)
        velocity = 0.0f;
    // Both hooks are asked before the item moves, so they judge the same angle and velocity. Asked
    // after the turn, the impact hook would predict from the new angle.
    const float c = GetConstraintVelocity();
    const float i = GetImpactVelocity();
    frameRotation = 0.0f;
    if (c != 0.0f || velocity != 0.0f)
    {
        const float rotation = (c + velocity) * dt;
        // A non-finite turn (a hostile velocity from outside) never reaches the transform.
        if (std::isfinite(rotation))
        {
            frameRotation = rotation;
            Turn(frameRotation);
            angle += frameRotation;
            if (c != 0.0f)
                velocity += i;
        }
        else
            velocity = 0.0f;
    }
    // The volume follows the speed: 90 degrees a second with a loopVolumeSpeed of 360 plays at
    // 0.25.
    if (qv::IsLive(loopSource.get()))
        loopSource->set_volume(TarvoEngine::Mathf::Clamp01(std::fabs(velocity) / loopVolumeSpeed));
    // Wrapping leaves GetTotalAngle unchanged: 365 with 0 turns becomes 5 with 1 turn, still 365
    // in all. One turn at most is carried per step, and exactly 360 stays 360.
    if (angle > 360.0f)
    {
        angle -= 360.0f;
        turns += 1;
    }
    else if (angle < 0.0f)
    {
        angle += 360.0f;
        turns -= 1;
    }
    const bool held = IsHeld();
    if (!held)
    {
        UpdateUntouched();
        // Damping alone only approaches 0. Setting the velocity to exactly 0 here is what lets the
        // start sound below recognise a start from rest.
        if (std::fabs(velocity) < kStopSpeed)
        {
            velocity = 0.0f;
            StopLoopSound();
        }
    }
    if (qv::IsLive(startSource.get()))
    {
        // Needs the jump within a single step: with startSoundSpeed 5, going from 0 to 6 counts,
        // while 0, 3, 6 over two steps does not, as the last velocity is then 3.
        const bool fromRest = startSounds->get_Count() > 0 && lastVelocity == 0.0f && velocity != 0.0f &&
                              std::fabs(velocity) >= startSoundSpeed;
        // Zero counts as positive here. Going from 4 to -2 changes sign by 6 and passes a
        // startSoundSpeed of 5; going from 2 to -2 changes by only 4 and stays silent.
        const bool reversed =
            (velocity >= 0.0f) != (lastVelocity >= 0.0f) && std::fabs(velocity - lastVelocity) >= startSoundSpeed;
        if ((fromRest || reversed) && !startSource->get_isPlaying() && startSounds->get_Count() > 0)
        {
            startSource->set_clip(startSounds->get_Item(TarvoEngine::Random::Range(0, startSounds->get_Count())));
            startSource->Play();
        }
        // A standstill cuts the start sound short and rewinds it.
        if (!(std::fabs(velocity) > kSmallest))
        {
            startSource->Stop();
            startSource->set_time(0.0f);
        }
    }
    lastVelocity = velocity;
    // Slow movement counts as idle as well, so an item creeping at 0.5 degrees a second falls
    // asleep after a second unless CanSleep refuses. This code leaves its velocity as it is.
    if (std::fabs(velocity) < kSleepSpeed && !held && CanSleep())
    {
        idleTime += dt;
        if (idleTime > kSleepTime)
        {
            // Disabled before the hook runs, so an OnSleep that calls WakeUp keeps the item awake.
            set_enabled(false);
            OnSleep();
        }
    }
    else
        idleTime = 0.0f;
}

void PuzzleItemRotate::ReleaseTouches()
{
    if (qv::IsLive(touchReceiver.get()))
        touchReceiver->ReleaseAllTouches();
}

// Picks the drag mode and fixes the plane on which OnTouchUpdate will follow the finger.
void PuzzleItemRotate::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    if (m_SetUpFailed)
    {
        if (qv::IsLive(touchReceiver.get()))
            touchReceiver->ReleaseTouch(touch);
        return;
    }
    WakeUp();
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    const Vector3 worldAxis = GetAxis();
    // The cosine is near 1 or -1 when the camera looks along the axis (face-on, active mode 0) and
    // near 0 when it looks across it (edge-on, active mode 1); the default threshold 0.4 switches
    // at about 66 degrees. The two numberings differ: dragMode 1 forces active mode 0 and dragMode
    // 2 forces active mode 1. Without a camera the cosine of 1 gives face-on.
    if (dragMode == 0)
    {
        const float cosine =
            qv::IsLive(camera.get()) ? Vector3::Dot(camera->get_transform()->get_forward(), worldAxis) : 1.0f;
        activeDragMode = std::fabs(cosine) < edgeOnThreshold ? 1 : 0;
    }
    else if (dragMode == 1)
        activeDragMode = 0;
    else if (dragMode == 2)
        activeDragMode = 1;

    TarvoEngine::RaycastHit hit{};
    bool hitItem = false;
    TarvoEngine::Ray ray{};
    if (qv::IsLive(camera.get()) && !touch.IsNull())
    {
        // Cast from where the finger landed, not where it is now, so a fast swipe still grabs the
        // point it touched. Only this item's collider is tested, so objects in front of it do not
        // block the grab.
        ray = ScreenPixelRay(camera, touch->startPixelPosition);
        qv::Ref<TarvoEngine::Collider> collider = get_gameObject()->GetComponent<TarvoEngine::Collider>();
        hitItem = qv::IsLive(collider.get()) && collider->Raycast(ray, hit, TarvoEngine::Mathf::Infinity);
    }
    const qv::Ref<TarvoEngine::Transform>& t = OwnTransform();
    const Vector3 pivot = GetPivot();
    if (activeDragMode == 1)
    {
        if (!hitItem)
        {
            // The drag is refused.
            ReleaseTouches();
            return;
        }
        // The radius is the hit's distance from the axis, not from the pivot: with the axis along
        // z, an offset of (3, 4, 5) gives 5. The plane faces the finger and stands that far in
        // front of the pivot.
        const Vector3 d = hit.m_Point - pivot;
        const float radius = (d - worldAxis * Vector3::Dot(d, worldAxis)).get_magnitude();
        planeNormal = ray.get_direction() * -1.0f;
        planePoint = pivot + planeNormal * radius;
    }
    else if (hitItem)
    {
        // The plane cuts the axis at the height of the hit: with the pivot at the origin and the
        // axis along z, a hit at (3, 4, 5) puts the plane point at (0, 0, 5). The grabbed point is
        // kept in local space so that it travels with the item.
        const Vector3 d = hit.m_Point - pivot;
        planePoint = pivot + worldAxis * Vector3::Dot(worldAxis, d);
        planeNormal = worldAxis;
        localGrabPoint = t->InverseTransformPoint(hit.m_Point);
    }
    else
    {
        planePoint = pivot;
        planeNormal = worldAxis;
    }
    localPlanePoint = t->InverseTransformPoint(planePoint);
    localPlaneNormal = t->InverseTransformDirection(planeNormal);
    if (qv::IsLive(loopSource.get()))
    {
        // Starts silent; FixedUpdate raises the volume with the speed, so a grab without movement
        // is not heard.
        loopSource->set_volume(0.0f);
        loopSource->Play();
    }
}

// Sets the velocity that would close the gap to the finger within one frame; the turning itself is
// left to FixedUpdate, where maxSpeed and the stops apply. Face-on compares the finger with the
// grabbed point, so a lag left by a clamped step is caught up later. Edge-on counts only the
// travel since the previous pixel position.
void PuzzleItemRotate::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (touch.IsNull() || !qv::IsLive(camera.get()))
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    const qv::Ref<TarvoEngine::Transform>& t = OwnTransform();
    const TarvoEngine::Ray ray = ScreenPixelRay(camera, touch->pixelPosition);
    float turned = 0.0f; // radians, signed
    if (activeDragMode == 0)
    {
        const Vector3 p = t->TransformPoint(localPlanePoint);
        const Vector3 n = t->TransformDirection(localPlaneNormal);
        float enter = 0.0f;
        if (!TarvoEngine::Plane::Make(n, p).Raycast(ray, enter))
        {
            velocity = 0.0f;
            return;
        }
        const Vector3 h = ray.GetPoint(enter);
        const Vector3 f = Vector3::Normalize(h - p);
        const Vector3 g0 = t->TransformPoint(localGrabPoint) - p;
        // Flattens the grab direction onto the plane, so only its direction around the axis is
        // compared with the finger's.
        const Vector3 g = Vector3::Normalize(g0 - n * Vector3::Dot(g0, n));
        fingerPoint = h;
        // A finger or a grab on the axis line has no direction around it: no turn, not a spurious 90.
        if (f.get_sqrMagnitude() == 0.0f || g.get_sqrMagnitude() == 0.0f)
        {
            velocity = 0.0f;
            return;
        }
        // The lower clamp of 0 caps the turn at 90 degrees per update, however far the finger has
        // run ahead.
        const float a = MathUtil::SafeAcos(TarvoEngine::Mathf::Clamp(Vector3::Dot(f, g), 0.0f, 1.0f));
        // The face-on plane's normal is the axis, turned with the item.
        const float s = Vector3::Dot(n, Vector3::Cross(f, g));
        // The item has to turn from g to f. With n along z, g along x and f along y, the cross
        // product points to -z, s is -1 and the turn is positive.
        turned = s > 0.0f ? -a : a;
    }
    else
    {
        // Unlike the face-on plane, this one is used in world space as it was at the touch, so it
        // does not swing round with the turning item.
        const Vector3 worldAxis = GetAxis();
        const TarvoEngine::Ray previous = ScreenPixelRay(camera, touch->previousPixelPosition);
        const TarvoEngine::Plane plane = TarvoEngine::Plane::Make(planeNormal, planePoint);
        float e1 = 0.0f, e2 = 0.0f;
        const float radius = (planePoint - GetPivot()).get_magnitude();
        // The travel is divided by the radius below, so a grab practically on the axis stops the
        // item instead of spinning it wildly.
        if (!plane.Raycast(ray, e1) || !plane.Raycast(previous, e2) || radius < 1e-5f)
        {
            velocity = 0.0f;
            return;
        }
        const Vector3 m = ray.GetPoint(e1) - previous.GetPoint(e2);
        // Travel along the axis turns nothing and is removed. The rest is treated as arc length:
        // 0.1 units at a radius of 0.5 is 0.2 radians, about 11.5 degrees, before dragGain.
        const Vector3 across = m - worldAxis * Vector3::Dot(m, worldAxis);
        const float a = across.get_magnitude() / radius * dragGain;
        const float s = Vector3::Dot(worldAxis, Vector3::Cross(across, ray.get_direction()));
        // The sign makes the near side follow the finger: with the axis along y and the ray along
        // z, travel towards -x gives s above 0 and a positive turn.
        turned = s < 0.0f ? -a : a;
    }
    // A frame of time 0 (time scale 0) would give an infinite velocity: the item keeps its own.
    if (!(dt > 0.0f))
        return;
    // A lag of 3 degrees in a frame of 0.02 seconds becomes 150 degrees a second.
    const float v = turned * kRadToDeg / dt;
    if (std::isfinite(v))
        velocity = v;
}

void PuzzleItemRotate::OnTouchRemoved(qv::Ref<TouchInfo>) {}

// Returns the velocity to add so that this step ends exactly on the bound, or 0 when it would not
// pass it. At a total of 350 with velocity 100, a step of 0.02 and an upper bound of 351, the
// prediction is 352 and the result is -50, which leaves a turn of 1 degree. An item already past
// the bound is brought back the same way. Bounds are total angles, whole turns included.
float PuzzleItemRotate::StopVelocity(float bound, bool upper)
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (!(dt > kSmallest))
        return 0.0f;
    const float total = GetTotalAngle();
    const float p = total + velocity * dt;
    if (upper ? p <= bound : p >= bound)
        return 0.0f;
    // Measured before the step. An item resting on its stop and still pushed against it has a
    // distance near 0 and makes no further knock.
    const float distance = upper ? bound - total : total - bound;
    // One knock per arrival: the impact query asks for the same stop again in the same step.
    if (!limitSound.IsNull() && limitSoundTimer >= limitSoundInterval && distance > 0.1f && !m_StopSoundThisStep)
    {
        SoundPool::PlayClip(limitSound, nullptr, 1.0f);
        limitSoundTimer = 0.0f;
        m_StopSoundThisStep = true;
    }
    return (bound - p) / dt;
}

float PuzzleItemRotate::GetLowerStopVelocity(float lower)
{
    return StopVelocity(lower, false);
}

float PuzzleItemRotate::GetUpperStopVelocity(float upper)
{
    return StopVelocity(upper, true);
}

// The damping is the share of speed lost per second, whatever the step length: at 0.8, a velocity
// of 100 is 20 after one second and about 44.7 after half a second.
float PuzzleItemRotate::Damp(float damping)
{
    const float base = 1.0f - damping;
    // A negative base has no real power: the item stops instead of turning NaN.
    velocity = base < 0.0f ? 0.0f : velocity * std::pow(base, TarvoEngine::Time::get_deltaTime());
    return velocity;
}

// The lever is the item's position relative to the centre, so an item sitting on the centre gets
// no pull. For strength 1, a lever of 0.1 along x, the axis along z and a step of 0.02, the torque
// is -100 and the velocity changes by -2.
void PuzzleItemRotate::AddGravityTorque(float strength, Vector3 centre)
{
    Vector3 r = OwnTransform()->get_position() - centre;
    r.y = 0.0f;
    const Vector3 force = Vector3{0.0f, -1.0f, 0.0f} * (strength * 1000.0f);
    const float dv = Vector3::Dot(Vector3::Cross(r, force), GetAxis()) * TarvoEngine::Time::get_deltaTime();
    if (std::isfinite(dv))
        velocity += dv;
}

// OnWake runs only when the item was asleep, and before it is enabled. An OnWake override must
// therefore not call WakeUp, or the two would call each other without end. On an item already
// awake this just restarts the idle time.
void PuzzleItemRotate::WakeUp()
{
    if (m_SetUpFailed)
        return;
    if (!get_enabled())
        OnWake();
    set_enabled(true);
    idleTime = 0.0f;
}

void PuzzleItemRotate::StopLoopSound()
{
    if (qv::IsLive(loopSource.get()) && loopSource->get_isPlaying())
        loopSource->Stop();
}

// Angle and turns are cleared together with the pose, so GetTotalAngle reads 0 at rest.
void PuzzleItemRotate::ResetRotation()
{
    OwnTransform()->set_localRotation(restRotation);
    turns = 0;
    angle = 0.0f;
}

// Turns the item at once, past velocity and stops, by the angle that leads from one point to the
// other around the plane point, at most 90 degrees. The sign works as in the face-on drag. The
// angle may leave 0..360 here; the next FixedUpdate wraps it.
void PuzzleItemRotate::RotateToward(Vector3 from, Vector3 to)
{
    const Vector3 p = OwnTransform()->TransformPoint(localPlanePoint);
    const Vector3 u = Vector3::Normalize(from - p);
    const Vector3 w = Vector3::Normalize(to - p);
    if (u.get_sqrMagnitude() == 0.0f || w.get_sqrMagnitude() == 0.0f)
        return;
    float a = MathUtil::SafeAcos(TarvoEngine::Mathf::Clamp(Vector3::Dot(w, u), 0.0f, 1.0f));
    const float s = Vector3::Dot(GetAxis(), Vector3::Cross(w, u));
    a = (s > 0.0f ? -a : a) * kRadToDeg;
    if (!std::isfinite(a))
        return;
    Turn(a);
    angle += a;
}

// Each item turns its own contact point towards the midpoint of the two, so the correction is
// shared. Both are woken so that their steps run afterwards.
void PuzzleItemRotate::MeetHalfway(qv::Ref<PuzzleItemRotate> other, Vector3 pointA, Vector3 pointB)
{
    if (!qv::IsLive(other.get()))
        return;
    WakeUp();
    other->WakeUp();
    const Vector3 m = (pointA + pointB) * 0.5f;
    RotateToward(pointA, m);
    other->RotateToward(pointB, m);
}

// The velocity goes in as degrees per second, so the result is about 57.3 times the linear speed
// in units per second. ApplyContact uses it in that same scale throughout.
Vector3 PuzzleItemRotate::GetPointVelocity(Vector3 point)
{
    return Vector3::Cross(GetAxis() * velocity, point - OwnTransform()->TransformPoint(localPlanePoint));
}

void PuzzleItemRotate::ApplyContact(qv::Ref<PuzzleItemRotate> other, Vector3 pointA, Vector3 pointB, Vector3 normal)
{
    if (!qv::IsLive(other.get()))
        return;
    WakeUp();
    other->WakeUp();
    // Positive when the other item's point moves along the normal relative to this one's.
    const float u = Vector3::Dot(other->GetPointVelocity(pointB) - GetPointVelocity(pointA), normal);
    if (!(u > 0.0f))
        return;
    // The velocity each contact point gains per unit of its item's angular velocity.
    const Vector3 a = Vector3::Cross(GetAxis(), pointA - OwnTransform()->TransformPoint(localPlanePoint));
    const Vector3 b =
        Vector3::Cross(other->GetAxis(), pointB - other->OwnTransform()->TransformPoint(other->localPlanePoint));
    // Chosen so that the exchange brings the relative speed along the normal to 0. If a and b both
    // have -1 along the normal and the velocities are 10 and 0, then u is 10, the denominator 2
    // and k 5, and both items end at 5.
    const float denominator = Vector3::Dot(a * -1.0f, normal) - Vector3::Dot(b, normal);
    const float k = u / denominator;
    // Contact points on the axes (or tangent to both turns) exchange nothing.
    if (denominator == 0.0f || !std::isfinite(k))
        return;
    velocity -= k;
    other->velocity += k;
}

qv::Ref<SavedState> PuzzleItemRotate::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemRotate::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // The live angle is repaired along with the record, so the item goes on from a usable value.
    if (!std::isfinite(angle))
    {
        GameDebug::Assert(false, Describe("an angle that is not a number, saved as 0,"));
        angle = 0.0f;
    }
    s->angle = angle;
    s->turns = turns;
}

// Needs the rest pose from Start. A record of another type leaves angle and turns alone, and the
// pose is rebuilt from them.
void PuzzleItemRotate::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        float loaded = s->angle;
        if (!std::isfinite(loaded))
        {
            GameDebug::Assert(false, Describe("a saved angle that is not a number, loaded as 0,"));
            loaded = 0.0f;
        }
        angle = loaded;
        turns = s->turns;
    }
    velocity = 0.0f;
    const qv::Ref<TarvoEngine::Transform>& t = OwnTransform();
    // Turn is relative, so the rest pose must come back first; otherwise the loaded angle would be
    // added to the present pose. Whole turns need no rotation: angle 90 with 2 turns looks the
    // same as 90.
    t->set_localRotation(restRotation);
    // Turning about a pivot off the item moves it too: the rest place comes back with the pose.
    t->set_localPosition(m_RestPosition);
    Turn(angle);
}
} // namespace Game
