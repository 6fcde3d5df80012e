#pragma once
// The rules of movement at one target camera: how drags turn the view and with what inertia,
// within which angles, where the camera stands, the pose a transition to them heads for, an exit
// waypoint for transitions leaving them, the depth-of-field values and the clip-plane choice.
// Limits are passive: each camera controller that arrives gets its own state record (the two turn
// speeds) and hands it back on every call. Five kinds: fixed, outward pitch, outward pitch and
// yaw, pitch (orbit) and radial (orbit within a cone).
#include "Game/Camera/TouchInterface.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_CAMERA_LIMITS_STATE_FIELDS(F)                                                                             \
    F(public, float, yawSpeed, )                                                                                       \
    F(public, float, pitchSpeed, )
// Degrees per second, both 0 when made. Each kind makes its own subclass.
class CameraLimitsState : public System::Object
{
    QV_CLASS(CameraLimitsState, System::Object)
    QV_FIELDS(CameraLimitsState, GAME_CAMERA_LIMITS_STATE_FIELDS)
};
#undef GAME_CAMERA_LIMITS_STATE_FIELDS

#define GAME_CAMERA_LIMITS_FIELDS(F)                                                                                   \
    F(public, bool, nameMarker, )                                                                                      \
    F(public, float, zoomReach, 0.3f)                                                                                  \
    F(public, qv::Ref<TarvoEngine::Transform>, pivot, )                                                                \
    F(public, float, focusDistance, -1.0f)                                                                             \
    F(public, float, focusSize, 1.0f)                                                                                  \
    F(public, bool, depthOfField, true)                                                                                \
    F(public, float, touchSensitivity, 0.07f)                                                                          \
    F(public, float, damping, 0.99f)                                                                                   \
    F(public, qv::Ref<TarvoEngine::Transform>, exitWaypoint, )                                                         \
    F(public, bool, waypointAlways, )                                                                                  \
    F(public, float, waypointMaxAngle, 180.0f)                                                                         \
    F(public, bool, useTargetClipPlanes, )                                                                             \
    F(protected_nonserialized, qv::Ref<TarvoEngine::Transform>, m_Pivot, )                                             \
    F(protected_nonserialized, float, m_Distance, )
class CameraLimits : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CameraLimits, TarvoEngine::GameBehaviour)
    QV_FIELDS(CameraLimits, GAME_CAMERA_LIMITS_FIELDS)
  public:
    using State = CameraLimitsState;

    // The resolved pivot (`pivot`, else the parent) and the distance to it, once.
    void Awake();
    // The editor's validation message: keeps the marker suffix on the name as `nameMarker` says.
    void OnValidate();

    virtual bool ClampRotation(TarvoEngine::Quaternion& rotation) = 0;
    virtual qv::Ref<State> CreateState() = 0;
    // The free-mode step (the controller's Update), with the controller's move rate.
    virtual void UpdateCamera(qv::Ref<State> state, qv::Ref<TarvoEngine::Transform> camera, float rate) = 0;
    // A finger landing stops the glide.
    virtual void OnTouchAdded(qv::Ref<State> state, qv::Ref<TouchInfo> touch) = 0;
    // A moving finger replaces the speeds.
    virtual void OnTouchMoved(qv::Ref<State> state, qv::Ref<TouchInfo> touch) = 0;
    // Turns the camera's pose into the pose a transition to these limits heads for.
    virtual void GetTargetPose(TarvoEngine::Vector3& position, TarvoEngine::Quaternion& rotation) = 0;
    virtual void LateUpdateCamera(qv::Ref<State>, qv::Ref<TarvoEngine::Transform>, float) {}
    // A transition or a cutscene hand-over has arrived here.
    virtual void OnArrived() {}
    // Asked of the limits a transition leaves; the target rotation is not used.
    virtual bool TryGetExitWaypoint(qv::Ref<TarvoEngine::Transform> camera, TarvoEngine::Vector3& waypoint,
                                    TarvoEngine::Vector3 targetPosition, TarvoEngine::Quaternion targetRotation);

    // `focusDistance` when above 0, else the distance to the pivot measured now.
    float GetFocusDistance();
    float get_FocusSize() const { return focusSize; }
    // Always on for one device family (by its graphics version text), else `depthOfField`.
    bool IsDepthOfFieldEnabled();
    qv::Ref<TarvoEngine::Transform> get_Pivot() const { return m_Pivot; }
    // The limits-to-pivot distance of Awake; the zoom offset may reach this times `zoomReach`.
    float get_Distance() const { return m_Distance; }
    float get_ZoomReach() const { return zoomReach; }
    bool get_UseTargetClipPlanes() const { return useTargetClipPlanes; }

    // The pitch of a rotation in degrees, positive looking down (orbit kinds).
    static float PitchDown(TarvoEngine::Quaternion rotation);
    // Positive looking up, and past the vertical when the view is upside down (outward kinds).
    static float PitchUpOutward(TarvoEngine::Quaternion rotation);

  protected:
    // Asserts that the record is the kind's own; false (the step skipped) otherwise.
    template <class T> static bool IsOwnState(const qv::Ref<State>& state);
    TarvoEngine::Vector3 PivotPosition();
    // Slows the speeds so that this frame's turn stops at the limit instead of passing it.
    void CorrectSpeeds(const qv::Ref<State>& state, const qv::Ref<TarvoEngine::Transform>& camera, float dt);
    // Yaw about the world up, then pitch about the camera's right, both around the pivot.
    void Turn(const qv::Ref<State>& state, const qv::Ref<TarvoEngine::Transform>& camera, float dt);
    // (1 - damping)^dt: the same glide at every frame rate.
    void Decay(const qv::Ref<State>& state, float dt);
    // The orbit kinds' speeds from a finger velocity (the outward kinds turn the other way).
    void SpeedsFromTouch(const qv::Ref<State>& state, const qv::Ref<TouchInfo>& touch, float sign);
    // The camera's direction to the pivot, or its own forward while it sits on the pivot.
    TarvoEngine::Vector3 DirectionToPivot(const qv::Ref<TarvoEngine::Transform>& camera);
};
#undef GAME_CAMERA_LIMITS_FIELDS

// The fixed kind's state record.
class CameraLimitsFixedState final : public CameraLimitsState
{
    QV_CLASS(CameraLimitsFixedState, CameraLimitsState)

  public:
    CameraLimitsFixedState() = default;
};

#define GAME_CAMERA_LIMITS_FIXED_FIELDS(F)                                                                             \
    F(public, bool, smoothFollow, true)                                                                                \
    F(public, bool, followInLateUpdate, )                                                                              \
    F(public, float, blendTime, 0.4f)                                                                                  \
    F(private_nonserialized, bool, m_Blending, )                                                                       \
    F(private_nonserialized, float, m_BlendClock, )
// Holds the camera at the limits object's own pose; drags do nothing.
class CameraLimitsFixed final : public CameraLimits
{
    QV_CLASS(CameraLimitsFixed, CameraLimits)
    QV_FIELDS(CameraLimitsFixed, GAME_CAMERA_LIMITS_FIXED_FIELDS)
  public:
    bool ClampRotation(TarvoEngine::Quaternion& rotation) override;
    qv::Ref<State> CreateState() override { return qv::New<CameraLimitsFixedState>(); }
    void UpdateCamera(qv::Ref<State> state, qv::Ref<TarvoEngine::Transform> camera, float rate) override;
    void OnTouchAdded(qv::Ref<State> state, qv::Ref<TouchInfo> touch) override;
    void OnTouchMoved(qv::Ref<State> state, qv::Ref<TouchInfo> touch) override;
    void GetTargetPose(TarvoEngine::Vector3& position, TarvoEngine::Quaternion& rotation) override;
    void LateUpdateCamera(qv::Ref<State> state, qv::Ref<TarvoEngine::Transform> camera, float rate) override;
    // Starts the blend of the hard follow.
    void OnArrived() override;
    bool get_IsBlending() const { return m_Blending; }

  private:
    void Follow(const qv::Ref<TarvoEngine::Transform>& camera, float rate);
};
#undef GAME_CAMERA_LIMITS_FIXED_FIELDS

// The outward pitch kind's state record.
class CameraLimitsOutwardPitchState : public CameraLimitsState
{
    QV_CLASS(CameraLimitsOutwardPitchState, CameraLimitsState)

  public:
    CameraLimitsOutwardPitchState() = default;
};

#define GAME_CAMERA_LIMITS_OUTWARD_PITCH_FIELDS(F)                                                                     \
    F(public, float, minPitch, -90.0f)                                                                                 \
    F(public, float, maxPitch, 90.0f)                                                                                  \
    F(public, bool, useLookPoint, true)                                                                                \
    F(protected_nonserialized, TarvoEngine::Vector3, m_LookPoint, )
// The camera stands at the pivot's distance looking away from it; yaw free, pitch clamped.
class CameraLimitsOutwardPitch : public CameraLimits
{
    QV_CLASS(CameraLimitsOutwardPitch, CameraLimits)
    QV_FIELDS(CameraLimitsOutwardPitch, GAME_CAMERA_LIMITS_OUTWARD_PITCH_FIELDS)
  public:
    // The look point one unit ahead, then the base step.
    void Awake();
    bool ClampRotation(TarvoEngine::Quaternion& rotation) override;
    qv::Ref<State> CreateState() override { return qv::New<CameraLimitsOutwardPitchState>(); }
    void UpdateCamera(qv::Ref<State> state, qv::Ref<TarvoEngine::Transform> camera, float rate) override;
    void OnTouchAdded(qv::Ref<State> state, qv::Ref<TouchInfo> touch) override;
    void OnTouchMoved(qv::Ref<State> state, qv::Ref<TouchInfo> touch) override;
    void GetTargetPose(TarvoEngine::Vector3& position, TarvoEngine::Quaternion& rotation) override;

  protected:
    bool ClampPitch(TarvoEngine::Quaternion& rotation);
};
#undef GAME_CAMERA_LIMITS_OUTWARD_PITCH_FIELDS

class CameraLimitsOutwardPitchAndYawState final : public CameraLimitsOutwardPitchState
{
    QV_CLASS(CameraLimitsOutwardPitchAndYawState, CameraLimitsOutwardPitchState)

  public:
    CameraLimitsOutwardPitchAndYawState() = default;
};

#define GAME_CAMERA_LIMITS_OUTWARD_PITCH_AND_YAW_FIELDS(F)                                                             \
    F(public, float, minYaw, -90.0f)                                                                                   \
    F(public, float, maxYaw, 90.0f)
// As outward pitch, and the yaw is clamped relative to the limits object's forward.
class CameraLimitsOutwardPitchAndYaw final : public CameraLimitsOutwardPitch
{
    QV_CLASS(CameraLimitsOutwardPitchAndYaw, CameraLimitsOutwardPitch)
    QV_FIELDS(CameraLimitsOutwardPitchAndYaw, GAME_CAMERA_LIMITS_OUTWARD_PITCH_AND_YAW_FIELDS)
  public:
    // Asserts -180 < minYaw < 0 < maxYaw < 180 (and goes on with the values as set).
    void Awake();
    bool ClampRotation(TarvoEngine::Quaternion& rotation) override;
    qv::Ref<State> CreateState() override { return qv::New<CameraLimitsOutwardPitchAndYawState>(); }
};
#undef GAME_CAMERA_LIMITS_OUTWARD_PITCH_AND_YAW_FIELDS

// The pitch kind's state record.
class CameraLimitsPitchState final : public CameraLimitsState
{
    QV_CLASS(CameraLimitsPitchState, CameraLimitsState)

  public:
    CameraLimitsPitchState() = default;
};

#define GAME_CAMERA_LIMITS_PITCH_FIELDS(F)                                                                             \
    F(public, float, minPitch, -90.0f)                                                                                 \
    F(public, float, maxPitch, 90.0f)                                                                                  \
    F(public, bool, absolutePitch, )
// The camera orbits the pivot looking at it; yaw free, pitch clamped (relative to the limits
// object's own pitch unless `absolutePitch`).
class CameraLimitsPitch final : public CameraLimits
{
    QV_CLASS(CameraLimitsPitch, CameraLimits)
    QV_FIELDS(CameraLimitsPitch, GAME_CAMERA_LIMITS_PITCH_FIELDS)
  public:
    bool ClampRotation(TarvoEngine::Quaternion& rotation) override;
    qv::Ref<State> CreateState() override { return qv::New<CameraLimitsPitchState>(); }
    void UpdateCamera(qv::Ref<State> state, qv::Ref<TarvoEngine::Transform> camera, float rate) override;
    void OnTouchAdded(qv::Ref<State> state, qv::Ref<TouchInfo> touch) override;
    void OnTouchMoved(qv::Ref<State> state, qv::Ref<TouchInfo> touch) override;
    void GetTargetPose(TarvoEngine::Vector3& position, TarvoEngine::Quaternion& rotation) override;
};
#undef GAME_CAMERA_LIMITS_PITCH_FIELDS

// The radial kind's state record.
class CameraLimitsRadialState final : public CameraLimitsState
{
    QV_CLASS(CameraLimitsRadialState, CameraLimitsState)

  public:
    CameraLimitsRadialState() = default;
};

#define GAME_CAMERA_LIMITS_RADIAL_FIELDS(F) F(public, float, maxAngle, 90.0f)
// The camera orbits the pivot looking at it within a cone around the limits object's rotation
// (`maxAngle` 0 or less: no cone).
class CameraLimitsRadial final : public CameraLimits
{
    QV_CLASS(CameraLimitsRadial, CameraLimits)
    QV_FIELDS(CameraLimitsRadial, GAME_CAMERA_LIMITS_RADIAL_FIELDS)
  public:
    bool ClampRotation(TarvoEngine::Quaternion& rotation) override;
    qv::Ref<State> CreateState() override { return qv::New<CameraLimitsRadialState>(); }
    void UpdateCamera(qv::Ref<State> state, qv::Ref<TarvoEngine::Transform> camera, float rate) override;
    void OnTouchAdded(qv::Ref<State> state, qv::Ref<TouchInfo> touch) override;
    void OnTouchMoved(qv::Ref<State> state, qv::Ref<TouchInfo> touch) override;
    void GetTargetPose(TarvoEngine::Vector3& position, TarvoEngine::Quaternion& rotation) override;
};
#undef GAME_CAMERA_LIMITS_RADIAL_FIELDS
} // namespace Game
