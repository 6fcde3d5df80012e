/*
 * Turns finger drags into camera motion around a pivot and keeps the result within each kind's
 * limits. The touch handlers only write the two speeds in the state record; UpdateCamera of the
 * pivot kinds then turns the camera by them, lets them decay and eases the camera towards a
 * clamped goal pose. ClampRotation is the hook that ties the kinds together: the shared
 * CorrectSpeeds calls it on a predicted rotation, and the pivot kinds use it for their goals and
 * target poses. Awake must run first, since it sets the pivot and distance that these goals are
 * built from.
 */
#include "Game/Camera/CameraLimits.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::CameraLimitsState, "", "CameraLimitsState") {}
QV_DEFINE_NESTED_TYPE(Game::CameraLimitsFixedState, Game::CameraLimitsFixed, "State") {}
QV_DEFINE_NESTED_TYPE(Game::CameraLimitsOutwardPitchState, Game::CameraLimitsOutwardPitch, "State") {}
QV_DEFINE_NESTED_TYPE(Game::CameraLimitsOutwardPitchAndYawState, Game::CameraLimitsOutwardPitchAndYaw, "State") {}
QV_DEFINE_NESTED_TYPE(Game::CameraLimitsPitchState, Game::CameraLimitsPitch, "State") {}
QV_DEFINE_NESTED_TYPE(Game::CameraLimitsRadialState, Game::CameraLimitsRadial, "State") {}
QV_DEFINE_ABSTRACT_TYPE(Game::CameraLimits, "", "CameraLimits")
{
    t.Method<&CameraLimits::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&CameraLimits::OnValidate>("OnValidate", qv::kMethodAttrPrivate);
    t.Method<&CameraLimits::GetFocusDistance>("GetFocusDistance");
    t.Method<&CameraLimits::get_FocusSize>("get_FocusSize");
    t.Method<&CameraLimits::IsDepthOfFieldEnabled>("IsDepthOfFieldEnabled");
    t.Method<&CameraLimits::get_Pivot>("get_Pivot");
}
QV_DEFINE_TYPE(Game::CameraLimitsFixed, "", "CameraLimitsFixed")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Camera/Camera Limits Fixed");
}
QV_DEFINE_TYPE(Game::CameraLimitsOutwardPitch, "", "CameraLimitsOutwardPitch")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Camera/Camera Limits Outward Pitch");
    // Awake is not virtual, so this class registers its own, which hides the base one and has to
    // call it explicitly.
    t.Method<&CameraLimitsOutwardPitch::Awake>("Awake", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::CameraLimitsOutwardPitchAndYaw, "", "CameraLimitsOutwardPitchAndYaw")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Camera/Camera Limits Outward Pitch And Yaw");
    t.Method<&CameraLimitsOutwardPitchAndYaw::Awake>("Awake", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::CameraLimitsPitch, "", "CameraLimitsPitch")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Camera/Camera Limits Pitch");
}
QV_DEFINE_TYPE(Game::CameraLimitsRadial, "", "CameraLimitsRadial")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Camera/Camera Limits Radial");
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Transform;
using TarvoEngine::Vector3;

namespace
{
constexpr float kDegreesPerRadian = 57.29578f;
// The device family whose depth of field is always on, by the start of its graphics version text.
constexpr char kAlwaysDepthOfFieldPrefix[] = "Metal";
constexpr char kNameMarker[] = " [limits]";

qv::Ref<System::String> WrongStateText()
{
    return QV_STR(u"Camera limits: the state record is of another limits kind");
}
qv::Ref<System::String> YawRangeText()
{
    return QV_STR(u"Camera limits: the yaw range must be -180 < minYaw < 0 < maxYaw < 180");
}

float Dt()
{
    return TarvoEngine::Time::get_deltaTime();
}

// Degrees between the horizontal part of a direction and the direction itself.
float ElevationOf(Vector3 f)
{
    // The dot product with the normalised horizontal part is the cosine of the elevation: (0, 0.5,
    // 0.866) gives 0.866, so 30 degrees. The sign is lost here, and the callers restore it from
    // f.y.
    const Vector3 h = Vector3::Normalize(Vector3{f.x, 0, f.z});
    return MathUtil::SafeAcos(Vector3::Dot(h, f)) * kDegreesPerRadian;
}

float MainCameraAspect()
{
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    return main ? main->get_aspect() : 1.0f;
}
} // namespace

// The template is defined in this source file, so the kinds that call it have to be implemented
// here too, unless it is instantiated explicitly.
template <class T> bool CameraLimits::IsOwnState(const qv::Ref<State>& state)
{
    const bool own = qv::Is<T>(state);
    GameDebug::Assert(own, WrongStateText());
    return own;
}

void CameraLimits::Awake()
{
    // Without a pivot and without a parent, m_Pivot stays null and the distance is 0;
    // PivotPosition then falls back to the limits object's own position.
    m_Pivot = pivot ? pivot : get_transform()->get_parent();
    m_Distance = m_Pivot ? Vector3::Distance(get_transform()->get_position(), m_Pivot->get_position()) : 0.0f;
}

void CameraLimits::OnValidate()
{
    std::string name = get_gameObject()->get_name()->ToUtf8();
    // The name is written back only when the marker and the setting disagree. Removal loops, so a
    // name that holds the marker twice loses both; the - 1 in the erase leaves out the terminating
    // zero that sizeof counts.
    const bool has = name.find(kNameMarker) != std::string::npos;
    if (nameMarker && !has)
        name += kNameMarker;
    else if (!nameMarker && has)
        for (size_t at = name.find(kNameMarker); at != std::string::npos; at = name.find(kNameMarker))
            name.erase(at, sizeof(kNameMarker) - 1);
    else
        return;
    get_gameObject()->set_name(System::String::FromUtf8(name));
}

bool CameraLimits::TryGetExitWaypoint(qv::Ref<Transform> camera, Vector3& waypoint, Vector3 targetPosition, Quaternion)
{
    if (!exitWaypoint)
        return false;
    const Vector3 from = camera->get_position();
    const Vector3 d = targetPosition - from;
    const Vector3 w = exitWaypoint->get_position() - from;
    // Unless waypointAlways is set, the detour is taken only when the target is farther away than
    // the waypoint and the waypoint does not lie behind. With the waypoint 3 units ahead, a target
    // 10 units ahead passes (100 > 9), while one 2 units ahead is reached directly (4 <= 9).
    if (!waypointAlways && (Vector3::SqrMagnitude(d) <= Vector3::SqrMagnitude(w) || Vector3::Dot(d, w) <= 0))
        return false;
    // This test applies even with waypointAlways. The comparison is strict, so at the default of
    // 180 a waypoint exactly opposite the target is refused, and the negated form also refuses a
    // NaN angle.
    if (!(Vector3::Angle(d, w) < waypointMaxAngle))
        return false;
    waypoint = exitWaypoint->get_position();
    return true;
}

float CameraLimits::GetFocusDistance()
{
    if (focusDistance > 0)
        return focusDistance;
    // Resolved from the fields instead of m_Pivot and m_Distance, so the result follows objects
    // that have moved since Awake and does not depend on Awake having run.
    qv::Ref<Transform> centre = pivot ? pivot : get_transform()->get_parent();
    return centre ? Vector3::Distance(get_transform()->get_position(), centre->get_position()) : 0.0f;
}

bool CameraLimits::IsDepthOfFieldEnabled()
{
    qv::Ref<System::String> version = TarvoEngine::SystemInfo::get_graphicsDeviceVersion();
    // Searching backwards from position 0 can match only at the start of the text, which makes
    // this a prefix test.
    if (version && version->ToUtf8().rfind(kAlwaysDepthOfFieldPrefix, 0) == 0)
        return true;
    return depthOfField;
}

float CameraLimits::PitchDown(Quaternion rotation)
{
    const Vector3 f = rotation * Vector3::get_forward();
    const float angle = ElevationOf(f);
    // A view 30 degrees below the horizon gives 30, one 30 degrees above gives -30. The result
    // stays within 90 either way, so a view tipped past the vertical needs the extra check that
    // CameraLimitsPitch makes.
    return f.y > 0 ? -angle : angle;
}

float CameraLimits::PitchUpOutward(Quaternion rotation)
{
    const Vector3 f = rotation * Vector3::get_forward();
    float angle = ElevationOf(f);
    if (f.y < 0)
        angle = -angle;
    // Elevation alone falls again once the view tips over the top. At 10 degrees past straight up
    // it reads 80, and the flipped up vector turns that into 100, so a maxPitch of 90 still
    // catches it.
    if ((rotation * Vector3::get_up()).y < 0)
        angle = 180 - angle;
    return angle;
}

Vector3 CameraLimits::PivotPosition()
{
    return m_Pivot ? m_Pivot->get_position() : get_transform()->get_position();
}

void CameraLimits::CorrectSpeeds(const qv::Ref<State>& state, const qv::Ref<Transform>& camera, float dt)
{
    // The prediction must use the same axes and order as Turn: yaw about the world up, then pitch
    // about the right vector that the yaw has already moved. Otherwise the correction would be
    // worked out for a different pose.
    Quaternion predicted = Quaternion::AngleAxis(state->yawSpeed * dt, Vector3::get_up()) * camera->get_rotation();
    predicted = Quaternion::AngleAxis(state->pitchSpeed * dt, predicted * Vector3::get_right()) * predicted;
    Quaternion clamped = predicted;
    if (!ClampRotation(clamped) || dt <= 0)
        return;
    const Quaternion correction = Quaternion::Inverse(predicted) * clamped;
    // The overshoot divided by dt becomes a change of speed. With the pitch at 55, a limit of 60,
    // 600 degrees per second and dt 0.02, the prediction is 67; the excess of 7 takes off 350, and
    // the remaining 250 turns exactly 5 degrees. The early return above keeps dt from being 0
    // here.
    state->yawSpeed += MathUtil::TwistAngle(correction, correction * Vector3::get_up()) / dt;
    state->pitchSpeed += MathUtil::TwistAngle(correction, correction * Vector3::get_right()) / dt;
}

void CameraLimits::Turn(const qv::Ref<State>& state, const qv::Ref<Transform>& camera, float dt)
{
    const Vector3 p = PivotPosition();
    camera->RotateAround(p, Vector3::get_up(), state->yawSpeed * dt);
    // The right vector is read after the yaw has been applied, so the pitch axis belongs to the
    // turned camera.
    camera->RotateAround(p, camera->get_right(), state->pitchSpeed * dt);
}

void CameraLimits::Decay(const qv::Ref<State>& state, float dt)
{
    // At the default damping of 0.99, 0.01 of the speed is left after one second: two steps of 0.5
    // s keep 0.1 each, which gives the same 0.01. Damping has to stay between 0 (no slowing) and 1
    // (an immediate stop), because above 1 the base turns negative and a fractional power of it is
    // NaN.
    const float keep = std::pow(1 - damping, dt);
    state->yawSpeed *= keep;
    state->pitchSpeed *= keep;
}

void CameraLimits::SpeedsFromTouch(const qv::Ref<State>& state, const qv::Ref<TouchInfo>& touch, float sign)
{
    state->pitchSpeed = touchSensitivity * -768.0f * touch->velocity.y * sign;
    // Assigned, not added, so a drag sets the speed afresh on each move. With sensitivity 0.07,
    // velocity.x 0.5, aspect 1.5 and sign 1, the yaw speed is 53.76 degrees per second.
    state->yawSpeed = touchSensitivity * 1024.0f * touch->velocity.x * MainCameraAspect() * sign;
}

Vector3 CameraLimits::DirectionToPivot(const qv::Ref<Transform>& camera)
{
    const Vector3 d = camera->get_position() - PivotPosition();
    const float length = Vector3::Magnitude(d);
    // On the pivot there is no direction to it: keep looking where the camera looks.
    return length > 1e-6f ? d * (-1.0f / length) : camera->get_forward();
}

// ---- Fixed ----

bool CameraLimitsFixed::ClampRotation(Quaternion& rotation)
{
    // The incoming rotation is ignored and true is returned every time, as this kind allows a
    // single direction.
    rotation = Quaternion::LookRotation(get_transform()->get_forward(), Vector3::get_up());
    return true;
}

void CameraLimitsFixed::UpdateCamera(qv::Ref<State>, qv::Ref<Transform> camera, float rate)
{
    // followInLateUpdate picks which of the two update calls moves the camera, so Follow runs from
    // one of them and not from both.
    if (!followInLateUpdate)
        Follow(camera, rate);
}

void CameraLimitsFixed::LateUpdateCamera(qv::Ref<State>, qv::Ref<Transform> camera, float rate)
{
    if (followInLateUpdate)
        Follow(camera, rate);
}

void CameraLimitsFixed::Follow(const qv::Ref<Transform>& camera, float rate)
{
    const float dt = Dt();
    const Vector3 goalPosition = get_transform()->get_position();
    const Quaternion goalRotation = Quaternion::LookRotation(get_transform()->get_forward());
    if (smoothFollow)
    {
        // Covers a share of the remaining way per frame: at rate 5 and dt 0.02 that is a tenth, so
        // the camera slows down as it gets near.
        camera->set_position(Vector3::Lerp(camera->get_position(), goalPosition, dt * rate));
        camera->set_rotation(Quaternion::Lerp(camera->get_rotation(), goalRotation, dt * rate));
        return;
    }
    if (m_Blending)
    {
        m_BlendClock += dt;
        if (m_BlendClock > blendTime)
            m_Blending = false;
        else
        {
            // The share grows from 0 to 1 over blendTime and is applied to the camera's current
            // pose, not to a stored start pose. With blendTime 0.4, a clock of 0.1 moves it a
            // quarter of what is left, and the camera is on the goal by the time the share reaches
            // 1.
            const float k = m_BlendClock / blendTime;
            camera->set_position(Vector3::Slerp(camera->get_position(), goalPosition, k));
            camera->set_rotation(Quaternion::Slerp(camera->get_rotation(), goalRotation, k));
            return;
        }
    }
    camera->set_position(goalPosition);
    camera->set_rotation(goalRotation);
}

void CameraLimitsFixed::OnTouchAdded(qv::Ref<State> state, qv::Ref<TouchInfo>)
{
    if (!IsOwnState<CameraLimitsFixedState>(state))
        return;
    state->yawSpeed = state->pitchSpeed = 0;
}

void CameraLimitsFixed::OnTouchMoved(qv::Ref<State> state, qv::Ref<TouchInfo>)
{
    if (!IsOwnState<CameraLimitsFixedState>(state))
        return;
    state->yawSpeed = state->pitchSpeed = 0;
}

void CameraLimitsFixed::GetTargetPose(Vector3& position, Quaternion& rotation)
{
    position = get_transform()->get_position();
    rotation = get_transform()->get_rotation();
}

void CameraLimitsFixed::OnArrived()
{
    m_Blending = true;
    // The clock restarts with each arrival; without that, a second arrival would begin with a
    // spent clock and jump.
    m_BlendClock = 0;
}

// ---- Outward pitch (and yaw) ----

void CameraLimitsOutwardPitch::Awake()
{
    // Taken once in world space, so the point stays put if the limits object turns later.
    m_LookPoint = get_transform()->get_position() + get_transform()->get_forward();
    CameraLimits::Awake();
}

bool CameraLimitsOutwardPitch::ClampPitch(Quaternion& rotation)
{
    const float angle = PitchUpOutward(rotation);
    float limit;
    if (angle > maxPitch)
        limit = maxPitch;
    else if (angle < minPitch)
        limit = minPitch;
    else
        return false;
    // PitchUpOutward counts upwards while a positive turn about the right vector tips the view
    // down, hence angle minus limit: 100 against a limit of 90 turns 10 degrees down. A pitch
    // exactly on a limit counts as inside.
    rotation = Quaternion::AngleAxis(angle - limit, rotation * Vector3::get_right()) * rotation;
    return true;
}

bool CameraLimitsOutwardPitch::ClampRotation(Quaternion& rotation)
{
    return ClampPitch(rotation);
}

void CameraLimitsOutwardPitch::UpdateCamera(qv::Ref<State> state, qv::Ref<Transform> camera, float rate)
{
    // CameraLimitsOutwardPitchAndYaw inherits this method, and its state derives from
    // CameraLimitsOutwardPitchState so that it fits this check.
    if (!IsOwnState<CameraLimitsOutwardPitchState>(state))
        return;
    const float dt = Dt();
    // Order matters: the speeds are corrected against the pose before the turn, the turn uses the
    // corrected speeds, and the decay applies from the next frame on.
    CorrectSpeeds(state, camera, dt);
    Turn(state, camera, dt);
    Decay(state, dt);
    Quaternion r = camera->get_rotation();
    // CorrectSpeeds changes only the speeds, so a camera that is already outside the limits is
    // drawn back through this clamped goal.
    ClampRotation(r);
    const Vector3 goal = PivotPosition() + (r * Vector3::get_forward()) * m_Distance;
    camera->set_position(Vector3::Lerp(camera->get_position(), goal, dt * rate));
    camera->set_rotation(Quaternion::Lerp(camera->get_rotation(), r, dt * rate));
}

void CameraLimitsOutwardPitch::OnTouchAdded(qv::Ref<State> state, qv::Ref<TouchInfo>)
{
    if (!IsOwnState<CameraLimitsOutwardPitchState>(state))
        return;
    state->yawSpeed = state->pitchSpeed = 0;
}

void CameraLimitsOutwardPitch::OnTouchMoved(qv::Ref<State> state, qv::Ref<TouchInfo> touch)
{
    if (!IsOwnState<CameraLimitsOutwardPitchState>(state))
        return;
    // The sign is reversed because this camera looks away from the pivot, while the orbiting kinds
    // look towards it.
    SpeedsFromTouch(state, touch, -1.0f);
}

void CameraLimitsOutwardPitch::GetTargetPose(Vector3& position, Quaternion& rotation)
{
    const Vector3 p = PivotPosition();
    // Without the look point, the incoming position decides the side of the pivot on which the
    // camera ends up, so it is read before it is overwritten below.
    const Vector3 direction = useLookPoint ? m_LookPoint - p : position - p;
    Quaternion r = Quaternion::LookRotation(Vector3::Normalize(direction), Vector3::get_up());
    ClampRotation(r);
    rotation = r;
    position = p + (r * Vector3::get_forward()) * m_Distance;
}

void CameraLimitsOutwardPitchAndYaw::Awake()
{
    // ClampRotation measures yaw as a signed angle from -180 to 180, so limits beyond that range
    // would not take effect; 0, the object's own heading, has to lie inside.
    GameDebug::Assert(minYaw > -180 && minYaw < 0 && maxYaw > 0 && maxYaw < 180, YawRangeText());
    CameraLimitsOutwardPitch::Awake();
}

bool CameraLimitsOutwardPitchAndYaw::ClampRotation(Quaternion& rotation)
{
    // The pitch is clamped first, and the later turn about the world up leaves it unchanged, so
    // the second clamp cannot undo the first.
    const bool pitched = ClampPitch(rotation);
    const Vector3 f = rotation * Vector3::get_forward();
    const Vector3 v = Vector3::Normalize(Vector3{f.x, 0, f.z});
    const Vector3 of = get_transform()->get_forward();
    const Vector3 o = Vector3::Normalize(Vector3{of.x, 0, of.z});
    float yaw = MathUtil::SafeAcos(Vector3::Dot(o, v)) * kDegreesPerRadian;
    // The arc cosine gives an unsigned angle, and the cross product tells the side. For an object
    // facing +z and a view facing +x its y is 1, so the yaw is 90; a maxYaw of 60 then turns the
    // view back by 30.
    if (Vector3::Cross(o, v).y < 0)
        yaw = -yaw;
    float limit;
    if (yaw < 0 && yaw < minYaw)
        limit = minYaw;
    else if (yaw > 0 && yaw > maxYaw)
        limit = maxYaw;
    else
        return pitched;
    if (limit - yaw == 0)
        return pitched;
    rotation = Quaternion::AngleAxis(limit - yaw, Vector3::get_up()) * rotation;
    return true;
}

// ---- Pitch ----

bool CameraLimitsPitch::ClampRotation(Quaternion& rotation)
{
    // In relative mode the limits move with the object: if it looks 20 degrees down, a maxPitch of
    // 30 lets the view go down to 50.
    const float base = absolutePitch ? 0.0f : PitchDown(get_transform()->get_rotation());
    float c = PitchDown(rotation) - base;
    if (absolutePitch && (rotation * Vector3::get_up()).y < 0)
        c = 180 - c;
    float limit;
    if (c > maxPitch)
        limit = maxPitch;
    else if (c < minPitch)
        limit = minPitch;
    else
        return false;
    // Here the pitch counts downwards, the same way as a positive turn about the right vector, so
    // the difference is limit minus c, the reverse of ClampPitch.
    rotation = Quaternion::AngleAxis(limit - c, rotation * Vector3::get_right()) * rotation;
    return true;
}

void CameraLimitsPitch::UpdateCamera(qv::Ref<State> state, qv::Ref<Transform> camera, float rate)
{
    if (!IsOwnState<CameraLimitsPitchState>(state))
        return;
    const float dt = Dt();
    CorrectSpeeds(state, camera, dt);
    Turn(state, camera, dt);
    Decay(state, dt);
    const Vector3 p = PivotPosition();
    const Vector3 n = DirectionToPivot(camera);
    // The clamp works on the direction from the camera to the pivot, not on the camera's own
    // rotation, so it limits where on the orbit the camera may stand.
    Quaternion r = Quaternion::LookRotation(n);
    ClampRotation(r);
    const Vector3 goal = p - (r * Vector3::get_forward()) * m_Distance;
    camera->set_position(Vector3::Lerp(camera->get_position(), goal, dt * rate));
    // Aimed at the pivot without the clamp: the clamp acts through the position.
    camera->set_rotation(
        Quaternion::Lerp(camera->get_rotation(), Quaternion::LookRotation(n, get_transform()->get_up()), dt * rate));
}

void CameraLimitsPitch::OnTouchAdded(qv::Ref<State> state, qv::Ref<TouchInfo>)
{
    if (!IsOwnState<CameraLimitsPitchState>(state))
        return;
    state->yawSpeed = state->pitchSpeed = 0;
}

void CameraLimitsPitch::OnTouchMoved(qv::Ref<State> state, qv::Ref<TouchInfo> touch)
{
    if (!IsOwnState<CameraLimitsPitchState>(state))
        return;
    SpeedsFromTouch(state, touch, 1.0f);
}

void CameraLimitsPitch::GetTargetPose(Vector3& position, Quaternion& rotation)
{
    const Vector3 p = PivotPosition();
    // The pose keeps the camera's present side of the pivot as far as the clamp allows; the
    // distance becomes m_Distance whatever it was before.
    Quaternion r = Quaternion::LookRotation(Vector3::Normalize(p - position), Vector3::get_up());
    ClampRotation(r);
    rotation = r;
    position = p - (r * Vector3::get_forward()) * m_Distance;
}

// ---- Radial ----

bool CameraLimitsRadial::ClampRotation(Quaternion& rotation)
{
    const Quaternion own = get_transform()->get_rotation();
    const Quaternion local = Quaternion::Inverse(own) * rotation;
    float angle = 0;
    Vector3 axis{0, 0, 0};
    local.ToAngleAxis(angle, axis);
    // Folds the angle into -180 to 180, so that 350 degrees counts as 10 the other way instead of
    // breaking the cone.
    if (angle > 180)
        angle -= 360;
    if (!(maxAngle > 0 && std::fabs(angle) > maxAngle))
        return false;
    axis = Vector3::Normalize(axis);
    // The axis is kept and only the angle is cut, so the view stays on the side it strayed to:
    // with maxAngle 90, -120 becomes -90.
    rotation = own * Quaternion::AngleAxis(maxAngle * (angle < 0 ? -1.0f : 1.0f), axis);
    return true;
}

void CameraLimitsRadial::UpdateCamera(qv::Ref<State> state, qv::Ref<Transform> camera, float rate)
{
    if (!IsOwnState<CameraLimitsRadialState>(state))
        return;
    const float dt = Dt();
    Turn(state, camera, dt);
    Decay(state, dt);
    const Vector3 p = PivotPosition();
    // The object's own up is used, so the roll of a tilted limits object is not counted in the
    // angle that ClampRotation measures.
    const Vector3 up = get_transform()->get_up();
    Vector3 n = DirectionToPivot(camera);
    Quaternion r = Quaternion::LookRotation(n, up);
    const bool clamped = ClampRotation(r);
    const Vector3 goal = p - (r * Vector3::get_forward()) * m_Distance;
    if (clamped)
    {
        // This kind does not call CorrectSpeeds, so a turn can leave the cone; the camera is then
        // put straight onto the edge instead of being eased there. The direction is taken again
        // because the camera has moved.
        camera->set_rotation(r);
        camera->set_position(goal);
        n = DirectionToPivot(camera);
    }
    camera->set_position(Vector3::Lerp(camera->get_position(), goal, dt * rate));
    camera->set_rotation(Quaternion::Lerp(camera->get_rotation(), Quaternion::LookRotation(n, up), dt * rate));
}

void CameraLimitsRadial::OnTouchAdded(qv::Ref<State> state, qv::Ref<TouchInfo>)
{
    if (!IsOwnState<CameraLimitsRadialState>(state))
        return;
    state->yawSpeed = state->pitchSpeed = 0;
}

void CameraLimitsRadial::OnTouchMoved(qv::Ref<State> state, qv::Ref<TouchInfo> touch)
{
    if (!IsOwnState<CameraLimitsRadialState>(state))
        return;
    SpeedsFromTouch(state, touch, 1.0f);
}

void CameraLimitsRadial::GetTargetPose(Vector3& position, Quaternion& rotation)
{
    const Vector3 p = PivotPosition();
    Quaternion r = Quaternion::LookRotation(Vector3::Normalize(p - position), Vector3::get_up());
    ClampRotation(r);
    // Pulls the pose about a third of the way towards the cone's centre, so a transition ends
    // inside the cone and not on its edge. The position is worked out afterwards, so that it
    // matches the blended rotation.
    r = Quaternion::Lerp(r, get_transform()->get_rotation(), 0.3f);
    rotation = r;
    position = p - (r * Vector3::get_forward()) * m_Distance;
}
} // namespace Game
