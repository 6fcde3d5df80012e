/*
 * Moves the game camera once per frame in one of three modes and passes touches on to the limits
 * of the current target camera. Update undoes the last shake offset, runs the step of the current
 * mode, then levels the camera, feeds the depth blur and adds a new shake. Focus calls and
 * StartCutscene only store goals and switch the mode; the steps do the moving and return to free
 * mode on arrival. Awake leaves the component disabled, so SetActive(true) has to come before any
 * of this runs.
 */
#include "Game/Camera/CameraController.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/DepthBlurEffect.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_NESTED_DELEGATE(Game::CameraController::FocusDoneHandler, "", "FocusDoneHandler", Game::CameraController)
QV_DEFINE_NESTED_DELEGATE(Game::CameraController::CutsceneDoneHandler, "", "CutsceneDoneHandler",
                          Game::CameraController)
QV_DEFINE_NESTED_DELEGATE(Game::CameraController::PinchHandler, "", "PinchHandler", Game::CameraController)
QV_DEFINE_NESTED_DELEGATE(Game::CameraController::DoubleTapHandler, "", "DoubleTapHandler", Game::CameraController)
QV_DEFINE_TYPE(Game::CameraController, "", "CameraController")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Camera/Camera Controller");
    // The engine messages and touch handlers are registered with the private attribute although
    // C++ declares them public. SetTargetOrDrop has no entry, so it is reached from C++ only.
    t.Method<&CameraController::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&CameraController::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&CameraController::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&CameraController::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&CameraController::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&CameraController::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
    t.Method<&CameraController::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&CameraController::SetActive>("SetActive");
    t.Method<&CameraController::FocusInstant>("FocusInstant");
    t.Method<&CameraController::Focus>("Focus");
    t.Method<&CameraController::SetTarget>("SetTarget");
    t.Method<&CameraController::StartCutscene>("StartCutscene");
    t.Method<&CameraController::SnapToCutsceneCamera>("SnapToCutsceneCamera");
    t.Method<&CameraController::SetShaking>("SetShaking");
    t.Method<&CameraController::IsInCutscene>("IsInCutscene");
    t.Method<&CameraController::get_TargetCamera>("get_TargetCamera");
    t.Method<&CameraController::get_ZoomGesturesEnabled>("get_ZoomGesturesEnabled");
    t.Method<&CameraController::set_ZoomGesturesEnabled>("set_ZoomGesturesEnabled");
}

namespace Game
{
using TarvoEngine::Camera;
using TarvoEngine::Mathf;
using TarvoEngine::Quaternion;
using TarvoEngine::Time;
using TarvoEngine::Transform;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
qv::Ref<System::String> NoCameraText()
{
    return QV_STR(u"Camera controller: the object has no Camera");
}
qv::Ref<System::String> NotInCutsceneText()
{
    return QV_STR(u"Camera controller: not in a cutscene");
}
qv::Ref<System::String> NoLimitsText()
{
    return QV_STR(u"Camera controller: a target camera without CameraLimits is not taken, on ");
}
qv::Ref<System::String> NoCutsceneCallbackText()
{
    return QV_STR(u"Camera controller: a cutscene ended without a done callback on ");
}

float Length(Vector3 v)
{
    return Vector3::Magnitude(v);
}

// Position, rotation and field of view toward a camera by one factor.
void BlendToward(const qv::Ref<Transform>& self, const qv::Ref<Camera>& own, const qv::Ref<Camera>& to, float e)
{
    // Each Lerp starts from the present pose, so repeated calls close a share of the remaining
    // gap: with a factor of 0.25, a gap of 4 units becomes 3, then 2.25. A null own camera still
    // gets its pose moved, just not its field of view.
    qv::Ref<Transform> goal = to->get_transform();
    self->set_position(Vector3::Lerp(self->get_position(), goal->get_position(), e));
    self->set_rotation(Quaternion::Lerp(self->get_rotation(), goal->get_rotation(), e));
    if (own)
        own->set_fieldOfView(Mathf::Lerp(own->get_fieldOfView(), to->get_fieldOfView(), e));
}
} // namespace

void CameraController::Awake()
{
    m_Camera = GetComponent<Camera>();
    GameDebug::Assert(static_cast<bool>(m_Camera), NoCameraText());
    // The flag is static, so the Awake of any controller turns zoom gestures back on for all of
    // them.
    set_ZoomGesturesEnabled(true);
    m_Receiver = GetComponent<TouchReceiver>();
    set_enabled(false);
    m_ZoomOffset = Vector3{0, 0, 0};
    m_Mode = kModeFree;
    // SetActive puts this local pose back when restorePoseOnActivate is set.
    m_InitialLocalRotation = get_transform()->get_localRotation();
    m_InitialLocalPosition = get_transform()->get_localPosition();
    if (m_Camera)
    {
        // These planes are the goal in ClipPlaneStep whenever the limits don't ask for those of
        // the target camera.
        m_InitialNear = m_Camera->get_nearClipPlane();
        m_InitialFar = m_Camera->get_farClipPlane();
    }
    // The legacy GUI layer every game camera carries (the HUD and pause cameras add theirs too).
    if (!GetComponent<TarvoEngine::GUILayer>())
        get_gameObject()->AddComponent<TarvoEngine::GUILayer>();
}

void CameraController::Start()
{
    DeviceSettings::Apply();
    // m_DepthBlur is filled by SetActive, not by Awake, so it is null here if SetActive has not
    // run yet. Apply comes first, before the profile's DepthOfField value is read.
    if (m_DepthBlur)
        m_DepthBlur->SetAllowedByProfile(DeviceSettings::get_Instance()->DepthOfField);
}

void CameraController::SetActive(bool active)
{
    set_enabled(active);
    if (m_Camera)
        m_Camera->set_enabled(active);
    if (qv::Ref<TarvoEngine::GUILayer> layer = GetComponent<TarvoEngine::GUILayer>())
        layer->set_enabled(active);
    // The active camera is the one that hears.
    if (qv::Ref<TarvoEngine::AudioListener> listener = GetComponent<TarvoEngine::AudioListener>())
        listener->set_enabled(active);
    // The effect is looked up again at each call, so one added to the object since then is picked
    // up. Deactivating passes false below and so fades the effect out.
    m_DepthBlur = GetComponent<DepthBlurEffect>();
    if (m_DepthBlur)
        ApplyDepthOfField(active && m_Limits && m_Limits->IsDepthOfFieldEnabled());
    if (active && restorePoseOnActivate)
    {
        get_transform()->set_localRotation(m_InitialLocalRotation);
        get_transform()->set_localPosition(m_InitialLocalPosition);
    }
}

void CameraController::ApplyDepthOfField(bool on)
{
    if (!m_DepthBlur)
        return;
    if (on)
        m_DepthBlur->SetActive(true);
    else
        m_DepthBlur->FadeOut();
}

void CameraController::Update()
{
    qv::Ref<PauseManager> pause = PauseManager::get_Instance();
    if (pause && pause->get_IsPaused())
        return;
    // A frame in which no game time passes leaves the pose alone, including any shake offset
    // already on it.
    if (Time::get_deltaTime() == 0)
        return;
    qv::Ref<Transform> self = get_transform();
    // The mode steps must start from the unshaken position; otherwise each frame's shake offset
    // would pile up on the last and the camera would drift.
    if (m_PreShakeStored)
        self->set_position(m_PreShakePosition);
    switch (m_Mode)
    {
    case kModeFree:
        FreeStep();
        break;
    case kModeTransition:
        TransitionStep();
        break;
    case kModeCutscene:
        CutsceneStep();
        break;
    default:
        break;
    }
    // Rebuilding the rotation from the forward direction and world up removes any roll that the
    // blends bring in. Cutscenes are left out so that a tilted cutscene camera keeps its roll.
    if (m_Mode != kModeCutscene)
        self->set_rotation(Quaternion::LookRotation(self->get_forward(), Vector3::get_up()));
    if (m_DepthBlur && m_TargetCamera && m_Limits)
        m_DepthBlur->SetFocusTargets(m_Limits->GetFocusDistance(), m_Limits->get_FocusSize());
    if (m_Shaking)
    {
        // The clean position is saved before the offset goes on, for the next Update to restore.
        // With an amplitude of 2, a noise value of 0.5 shifts the camera by 0.5 * 2 * 0.03 = 0.03
        // units on that axis.
        m_PreShakePosition = self->get_position();
        m_PreShakeStored = true;
        m_ShakeTime += Time::get_deltaTime();
        const float x = Mathf::PerlinNoise(m_ShakeTime * shakeFrequency, 0) * shakeAmplitude * 0.03f;
        const float y = Mathf::PerlinNoise(0, m_ShakeTime * shakeFrequency) * shakeAmplitude * 0.03f;
        self->set_position(self->get_position() + Vector3{x, y, 0});
    }
}

void CameraController::FreeStep()
{
    qv::Ref<Transform> self = get_transform();
    // m_ZoomOffset is held in the camera's own axes, hence the TransformDirection calls on both
    // sides of the limits update.
    ZoomStep();
    const bool zoomed = Length(m_ZoomOffset) > Mathf::S().Epsilon;
    if (zoomed)
        self->set_position(self->get_position() - self->TransformDirection(m_ZoomOffset));
    if (m_TargetCamera)
    {
        // The factor is a share of the remaining gap per frame: at the default moveRate of 0.2 and
        // a 0.02 s frame, 0.4 percent of it.
        if (qv::Ref<Camera> main = Camera::get_main())
            main->set_fieldOfView(Mathf::Lerp(main->get_fieldOfView(), m_TargetCamera->get_fieldOfView(),
                                              Time::get_deltaTime() * moveRate));
        ClipPlaneStep(Time::get_deltaTime() * moveRate);
    }
    if (m_Limits)
        m_Limits->UpdateCamera(m_LimitsState, self, moveRate);
    if (Length(m_ZoomOffset) > Mathf::S().Epsilon)
        self->set_position(self->get_position() + self->TransformDirection(m_ZoomOffset));
    // The start spacing comes from OnTouchAdded, and the minimum keeps the division away from
    // zero. Fingers that landed 0.2 apart and are now 0.3 apart report 1.5. This report does not
    // depend on ZoomGesturesEnabled.
    if (m_Receiver && m_Receiver->get_TouchCount() == 2 && pinchCallback && m_PinchStartSpacing >= kMinFingerSpacing)
    {
        qv::Ref<TouchInfo> a = m_Receiver->GetTouch(0);
        qv::Ref<TouchInfo> b = m_Receiver->GetTouch(1);
        pinchCallback->Invoke(a, b, Vector2::Distance(a->position, b->position) / m_PinchStartSpacing);
    }
}

void CameraController::ZoomStep()
{
    const float dt = Time::get_deltaTime();
    // With two fingers down the offset follows the pinch. In every other case, gestures being
    // disabled included, it shrinks toward zero: at a rate of 5 and a 0.02 s frame, it keeps 0.9
    // of its length.
    if (m_Receiver && m_Receiver->get_TouchCount() == 2 && get_ZoomGesturesEnabled())
    {
        qv::Ref<TouchInfo> a = m_Receiver->GetTouch(0);
        qv::Ref<TouchInfo> b = m_Receiver->GetTouch(1);
        const float current = Vector2::Distance(a->pixelPosition, b->pixelPosition);
        const float previous = Vector2::Distance(a->previousPixelPosition, b->previousPixelPosition);
        qv::Ref<Camera> main = Camera::get_main();
        // Coincident fingers measure no ratio (0 / 0 would make the pose NaN for good).
        if (current >= kMinFingerSpacing && previous >= kMinFingerSpacing && main)
        {
            // The ratio compares this frame with the previous one, not with the start of the
            // pinch. At a zoom factor of 1, fingers going from 200 to 220 pixels give 1.1 and add
            // 0.1 units along the ray through their midpoint. A ratio of 0.9 on an offset 0.5 long
            // scales it to 0.4, keeping its direction.
            const float ratio = current / previous;
            const Vector2 mid = (a->pixelPosition + b->pixelPosition) * 0.5f;
            const TarvoEngine::Ray ray = main->ScreenPointToRay(Vector3{mid.x, mid.y, 0});
            const Vector3 local = get_transform()->InverseTransformDirection(ray.get_direction());
            if (ratio >= 1)
                m_ZoomOffset = m_ZoomOffset + local * (pinchZoomFactor * (ratio - 1));
            else if (Length(m_ZoomOffset) > Mathf::S().Epsilon)
            {
                const float length = Length(m_ZoomOffset);
                // The max stops a strong pinch at zero length instead of pushing the offset out on
                // the opposite side. The Epsilon test above keeps this division valid.
                m_ZoomOffset = m_ZoomOffset * (std::max(0.0f, length + (ratio - 1) * pinchZoomFactor) / length);
            }
            else
                m_ZoomOffset = Vector3{0, 0, 0};
        }
    }
    else
        m_ZoomOffset = m_ZoomOffset * (1 - zoomReturnRate * dt);
    // The allowed zoom grows with the viewing distance: a distance of 10 and a reach of 0.3 cap
    // the offset at 3 units.
    if (m_Limits)
        m_ZoomOffset = Vector3::ClampMagnitude(m_ZoomOffset, m_Limits->get_Distance() * m_Limits->get_ZoomReach());
}

void CameraController::ClipPlaneStep(float factor)
{
    qv::Ref<Camera> main = Camera::get_main();
    if (!main)
        return;
    float nearGoal = m_InitialNear;
    float farGoal = m_InitialFar;
    // The target's planes are used only when its limits ask for them; otherwise the goal stays at
    // the planes recorded in Awake, so leaving such a target eases back to them.
    if (m_Limits && m_Limits->get_UseTargetClipPlanes() && m_TargetCamera)
    {
        nearGoal = m_TargetCamera->get_nearClipPlane();
        farGoal = m_TargetCamera->get_farClipPlane();
    }
    main->set_nearClipPlane(Mathf::Lerp(main->get_nearClipPlane(), nearGoal, factor));
    main->set_farClipPlane(Mathf::Lerp(main->get_farClipPlane(), farGoal, factor));
}

void CameraController::LateUpdate()
{
    // During a transition or a cutscene the step functions own the transform, so the limits must
    // not touch it.
    if (m_Mode == kModeFree && m_Limits)
        m_Limits->LateUpdateCamera(m_LimitsState, get_transform(), moveRate);
}

void CameraController::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    // The limits hear of new touches in every mode, while OnTouchUpdate passes on moves in free
    // mode only.
    if (m_Limits)
        m_Limits->OnTouchAdded(m_LimitsState, touch);
    // Measured once, when the count is two, as the base of the ratio that FreeStep reports.
    if (m_Receiver && m_Receiver->get_TouchCount() == 2)
        m_PinchStartSpacing = Vector2::Distance(m_Receiver->GetTouch(0)->position, m_Receiver->GetTouch(1)->position);
}

void CameraController::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    // Touches flagged as multi are not passed on as drags.
    if (!touch || touch->multi || m_Mode != kModeFree)
        return;
    if (m_Limits)
        m_Limits->OnTouchMoved(m_LimitsState, touch);
}

void CameraController::OnTouchRemoved(qv::Ref<TouchInfo> touch)
{
    if (!touch || !(touch->age < kTapAge))
        return;
    const float now = Time::get_realtimeSinceStartup();
    // The initial time of -1e9 keeps the very first tap from counting as a second one. After taps
    // at 10.0 and 10.3, the record still says 10.0: a third at 10.35 is a double tap again, while
    // one at 10.5 starts a new pair.
    if (now - m_LastTapTime < kDoubleTapGap)
    {
        // The record stays: a third quick tap is a double tap again.
        if (doubleTapCallback)
            doubleTapCallback->Invoke(touch, m_LastTapRay);
        return;
    }
    // The ray is taken now because the camera may have moved by the time the second tap reports
    // it.
    if (qv::Ref<Camera> main = Camera::get_main())
        m_LastTapRay = main->ScreenPointToRay(Vector3{touch->pixelPosition.x, touch->pixelPosition.y, 0});
    m_LastTapTime = now;
}

void CameraController::FocusInstant(qv::Ref<Camera> target)
{
    zoomOut = false;
    SetTarget(target, true, nullptr);
}

void CameraController::Focus(qv::Ref<Camera> target, bool zoomOutMove, qv::Ref<FocusDoneHandler> done)
{
    zoomOut = zoomOutMove;
    SetTarget(target, false, done);
}

void CameraController::ReleaseTwoTouches()
{
    if (!m_Receiver || m_Receiver->get_TouchCount() != 2)
        return;
    // Both touches are fetched before either is released, so the second lookup can't be affected
    // by the first release. The zoom offset is dropped too, but only if a pinch was under way.
    qv::Ref<TouchInfo> first = m_Receiver->GetTouch(0);
    qv::Ref<TouchInfo> second = m_Receiver->GetTouch(1);
    m_Receiver->ReleaseTouch(second);
    m_Receiver->ReleaseTouch(first);
    m_ZoomOffset = Vector3{0, 0, 0};
}

void CameraController::SetTarget(qv::Ref<Camera> target, bool instant, qv::Ref<FocusDoneHandler> done)
{
    SetTargetOrDrop(target, instant, done, nullptr);
}

void CameraController::SetTargetOrDrop(qv::Ref<Camera> target, bool instant, qv::Ref<FocusDoneHandler> done,
                                       qv::Ref<FocusDoneHandler> dropped)
{
    qv::Ref<CameraLimits> limits = target ? target->GetComponent<CameraLimits>() : nullptr;
    // On this path a move already under way goes on with its own callbacks, and the `dropped`
    // passed in is never run.
    if (!limits)
    {
        qv::Ref<System::String> text = System::String::Concat(NoLimitsText(), get_gameObject()->get_name());
        GameDebug::Assert(false, text);
        GameDebug::Warn(text, this);
        if (done)
            done->Invoke();
        return;
    }
    // A move that asked to hear of its replacement hears of it once the new target is set.
    qv::Ref<FocusDoneHandler> replaced = m_FocusDropped;
    if (replaced)
    {
        // Both are cleared before ApplyTarget stores the new pair. If move B replaces move A, A's
        // done never runs, and A's dropped runs after B is fully set up, so it may itself start
        // another move.
        m_FocusDone = nullptr;
        m_FocusDropped = nullptr;
    }
    ApplyTarget(target, limits, instant, done, dropped);
    if (replaced)
        replaced->Invoke();
}

void CameraController::ApplyTarget(qv::Ref<Camera> target, qv::Ref<CameraLimits> limits, bool instant,
                                   qv::Ref<FocusDoneHandler> done, qv::Ref<FocusDoneHandler> dropped)
{
    m_TargetCamera = target;
    ReleaseTwoTouches();
    // The old limits are kept because the exit waypoint below is asked of the target being left,
    // not of the new one.
    qv::Ref<CameraLimits> old = m_Limits;
    m_Limits = limits;
    // The state belongs to one set of limits, so a new one is made with each change of target.
    m_LimitsState = limits->CreateState();
    qv::Ref<Transform> self = get_transform();
    if (instant)
    {
        // A cut takes the target camera's own pose, while a timed move below asks the limits for a
        // goal with GetTargetPose.
        self->set_position(target->get_transform()->get_position());
        self->set_rotation(target->get_transform()->get_rotation());
        m_Mode = kModeFree;
        if (m_DepthBlur)
            ApplyDepthOfField(limits->IsDepthOfFieldEnabled());
        if (m_Camera)
            m_Camera->set_fieldOfView(target->get_fieldOfView());
        return;
    }
    m_TransitionTime = 0;
    m_Mode = kModeTransition;
    // Both goals start as the current pose, so they hold usable values before the limits are
    // asked.
    m_TargetPosition = self->get_position();
    m_TargetRotation = self->get_rotation();
    m_FocusDone = done;
    m_FocusDropped = dropped;
    limits->GetTargetPose(m_TargetPosition, m_TargetRotation);
    Vector3 waypoint{0, 0, 0};
    if (old && old->TryGetExitWaypoint(self, waypoint, m_TargetPosition, m_TargetRotation))
    {
        // The limits are asked a second time, now starting from the waypoint, so that the final
        // goal suits the place the camera will come from. The aim stays on the waypoint and
        // TransitionStep later slides it to the goal.
        m_TargetPosition = m_AimPosition = waypoint;
        limits->GetTargetPose(m_TargetPosition, m_TargetRotation);
    }
    else
        m_AimPosition = m_TargetPosition;
    if (transitionClip)
        SoundPool::PlayClip(transitionClip, nullptr, 1.0f);
}

void CameraController::TransitionStep()
{
    qv::Ref<Transform> self = get_transform();
    const float dt = Time::get_deltaTime();
    const float t = m_TransitionTime;
    const float speed = zoomOut ? moveRateZoomOut : moveRate;
    const float start = zoomOut ? startRateZoomOut : startRate;
    // The position rate ramps up over the first second. With the zoom-out defaults of 12 and 0.4,
    // it is 0.4 at t = 0, 6 at t = 0.5 and 12 from t = 1. The floor gets the camera moving in the
    // first frame, when speed * t is zero.
    const float positionRate = t < 1 ? std::max(start, speed * t) : speed;
    // For the first half second the camera heads for the waypoint alone. Then the aim slides to
    // the goal ever faster, which bends the path round instead of stopping at the waypoint.
    if (t > 0.5f)
        m_AimPosition = Vector3::Lerp(m_AimPosition, m_TargetPosition, speed * (t - 0.5f) * 2 * dt);
    // Squaring makes the turn lag behind the move: at t = 0.5 it runs at a quarter of its full
    // rate.
    const float k = std::min(1.0f, t) * std::min(1.0f, t);
    self->set_position(Vector3::Lerp(self->get_position(), m_AimPosition, positionRate * dt));
    self->set_rotation(Quaternion::Lerp(self->get_rotation(), m_TargetRotation, speed * k * dt));
    if (qv::Ref<Camera> main = Camera::get_main(); main && m_TargetCamera)
        main->set_fieldOfView(
            Mathf::Lerp(main->get_fieldOfView(), m_TargetCamera->get_fieldOfView(), positionRate * dt));
    ClipPlaneStep(dt * moveRate);
    // Arrival needs more than a second, a heading within about 41 degrees of the goal (cosine
    // 0.75) and less than 0.05 units to the aim. The rest of the turn is left undone when free
    // mode takes over.
    if (t > 1 && Vector3::Dot(self->get_forward(), m_TargetRotation * Vector3::get_forward()) > 0.75f &&
        Vector3::Distance(self->get_position(), m_AimPosition) < 0.05f)
    {
        m_Mode = kModeFree;
        if (m_Limits)
            m_Limits->OnArrived();
        // Dropped before the call, so that a callback starting the next move keeps its own.
        qv::Ref<FocusDoneHandler> done = m_FocusDone;
        m_FocusDone = nullptr;
        m_FocusDropped = nullptr;
        if (done)
            done->Invoke();
        // This runs after the callback and reads m_Limits afresh, so if the callback chose another
        // target, that target's setting applies.
        if (m_DepthBlur)
            ApplyDepthOfField(m_Limits && m_Limits->IsDepthOfFieldEnabled());
    }
    // Time advances last, so a move's first step sees t = 0. A move begun by the callback above
    // starts with this one frame already counted.
    m_TransitionTime += dt;
}

void CameraController::StartCutscene(qv::Ref<Cutscene> cutscene, qv::Ref<Camera> cutsceneCamera,
                                     qv::Ref<Camera> endCamera, qv::Ref<CutsceneDoneHandler> done, bool attach,
                                     bool depthOfField, float blendTime, float blendRate, float exitRate)
{
    // The target camera and its limits stay as they are until HandOver, which matters when no end
    // camera is given: they then take over again.
    m_Cutscene = cutscene;
    m_CutsceneCamera = cutsceneCamera;
    m_EndCamera = endCamera;
    m_CutsceneDone = done;
    m_Attach = attach;
    m_BlendTime = blendTime;
    m_BlendRate = blendRate;
    m_ExitRate = exitRate;
    m_CutsceneTime = 0;
    m_Mode = kModeCutscene;
    if (m_DepthBlur)
        ApplyDepthOfField(depthOfField);
    ReleaseTwoTouches();
}

void CameraController::CutsceneStep()
{
    qv::Ref<Transform> self = get_transform();
    const float dt = Time::get_deltaTime();
    if (m_Cutscene && m_Cutscene->IsPlaying())
    {
        // Without a cutscene camera the view holds still until the cutscene stops playing.
        if (!m_CutsceneCamera)
            return;
        // Attached, the camera copies the cutscene camera exactly in each frame, with no easing
        // and without using the blend values.
        if (m_Attach)
        {
            self->set_position(m_CutsceneCamera->get_transform()->get_position());
            self->set_rotation(m_CutsceneCamera->get_transform()->get_rotation());
            if (m_Camera)
                m_Camera->set_fieldOfView(m_CutsceneCamera->get_fieldOfView());
            return;
        }
        // The rate ramps up linearly: with a blend time and rate of 2, it is 0.5 after half a
        // second, 1 after one second and 2 from two seconds on. A blend time of 0 fails the
        // comparison and so never reaches the division.
        const float f = m_CutsceneTime < m_BlendTime ? m_BlendRate * (m_CutsceneTime / m_BlendTime) : m_BlendRate;
        BlendToward(self, m_Camera, m_CutsceneCamera, MathUtil::DampingFactor(f));
        m_CutsceneTime += dt;
        return;
    }
    if (!m_EndCamera)
    {
        HandOver();
        return;
    }
    qv::Ref<Transform> end = m_EndCamera->get_transform();
    // Close enough means within about 8 degrees (cosine 0.99) and 0.05 units, whose square is the
    // 0.0025 compared here.
    const bool there = Vector3::Dot(self->get_forward(), end->get_forward()) > 0.99f &&
                       Vector3::SqrMagnitude(self->get_position() - end->get_position()) < 0.0025f;
    // An exit rate of 0 means no closing move: control passes at once from wherever the camera
    // stands.
    if (there || MathUtil::ApproxEqualDefault(m_ExitRate, 0))
        HandOver();
    else
        BlendToward(self, m_Camera, m_EndCamera, MathUtil::DampingFactor(m_ExitRate));
}

void CameraController::HandOver()
{
    if (m_EndCamera)
    {
        // The end camera is taken over directly, not through SetTarget, so no transition starts.
        // It may lack CameraLimits; then limits and state are both null and free mode skips them.
        m_TargetCamera = m_EndCamera;
        m_Limits = m_EndCamera->GetComponent<CameraLimits>();
        m_LimitsState = m_Limits ? m_Limits->CreateState() : nullptr;
    }
    if (m_DepthBlur)
        ApplyDepthOfField(m_Limits && m_Limits->IsDepthOfFieldEnabled());
    if (m_Limits)
        m_Limits->OnArrived();
    // Mode and cameras are reset before the callback, so a callback that starts another cutscene
    // or move doesn't have its settings wiped afterwards.
    m_Mode = kModeFree;
    m_CutsceneCamera = nullptr;
    m_EndCamera = nullptr;
    if (m_CutsceneDone)
        m_CutsceneDone->Invoke();
    else
        TarvoEngine::Debug::LogWarning(System::String::Concat(NoCutsceneCallbackText(), get_gameObject()->get_name()));
}

void CameraController::SnapToCutsceneCamera()
{
    GameDebug::Assert(m_Mode == kModeCutscene, NotInCutsceneText());
    // HandOver clears this camera, so a call after the cutscene has ended changes nothing beyond
    // the assert.
    if (!m_CutsceneCamera)
        return;
    get_transform()->set_position(m_CutsceneCamera->get_transform()->get_position());
    get_transform()->set_rotation(m_CutsceneCamera->get_transform()->get_rotation());
    if (qv::Ref<Camera> main = Camera::get_main())
        main->set_fieldOfView(m_CutsceneCamera->get_fieldOfView());
}

void CameraController::SetShaking(bool on)
{
    m_Shaking = on;
    m_ShakeTime = 0;
    // Without this, Update would keep pulling the camera back to the position saved by the last
    // shake. Restarting the time also makes each shake begin at the same point of the noise.
    m_PreShakeStored = false;
}
} // namespace Game
