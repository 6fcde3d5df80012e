/*
 * Shows another place through a window and moves a camera along an animation into a portal.
 * PortalSurface places the destination's camera each frame where the viewer stands relative to the
 * window, gives it a frustum that passes through the window's edges, and then decides whether that
 * camera runs and how far the surface has faded in. Focus events and visibility messages only set
 * flags, which the next Update reads. PortalCameraAnimator follows an animated object and then
 * eases out so that its portal lands on a given end pose.
 */
#include "Game/Scripts/Scene/Portal.h"

#include "Game/Camera/Goggles.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::VisibilityMessage, "", "VisibilityMessage") {}
QV_DEFINE_TYPE(Game::PortalDestination, "", "PortalDestination")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Graphics/Portal Destination");
}
QV_DEFINE_TYPE(Game::PortalSurface, "", "PortalSurface")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Graphics/Portal Surface");
    t.Method<&PortalSurface::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PortalSurface::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PortalSurface::OnVisibilityChanged>("OnVisibilityChanged", qv::kMethodAttrPrivate);
    t.Method<&PortalSurface::GetPortalCamera>("GetPortalCamera");
    t.Method<&PortalSurface::OnFaceFocused>("OnFaceFocused", qv::kMethodAttrPrivate);
    t.Method<&PortalSurface::OnFaceUnfocused>("OnFaceUnfocused", qv::kMethodAttrPrivate);
    t.Method<&PortalSurface::get_frustumLeft>("get_frustumLeft");
    t.Method<&PortalSurface::get_frustumRight>("get_frustumRight");
    t.Method<&PortalSurface::get_frustumBottom>("get_frustumBottom");
    t.Method<&PortalSurface::get_frustumTop>("get_frustumTop");
    t.Method<&PortalSurface::get_frustumNear>("get_frustumNear");
    t.Method<&PortalSurface::get_frustumFar>("get_frustumFar");
}
QV_DEFINE_TYPE(Game::PortalCameraAnimator, "", "PortalCameraAnimator")
{
    t.Method<&PortalCameraAnimator::PlayAnimation>("PlayAnimation");
    t.Method<&PortalCameraAnimator::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Matrix4x4;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

namespace
{
// Reads the matrix as sixteen consecutive floats starting at m00, so it depends on the type
// holding just those, back to back. Their order does not matter, since each one is tested.
bool IsFiniteMatrix(const Matrix4x4& m)
{
    const float* f = &m.m00;
    return std::all_of(f, f + 16, [](float v) { return std::isfinite(v); });
}

// Turns a missing or destroyed renderer or material into null, so callers need just one null test.
// The shared material is returned, so writes to it show on whatever else uses that material.
qv::Ref<TarvoEngine::Material> SurfaceMaterial(const qv::Ref<TarvoEngine::Renderer>& renderer)
{
    if (!qv::IsLive(renderer.get()))
        return nullptr;
    qv::Ref<TarvoEngine::Material> material = renderer->get_sharedMaterial();
    return qv::IsLive(material.get()) ? material : nullptr;
}

bool WithinPerAxis(Vector3 a, Vector3 b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// Compares components, not rotations: q and -q are the same rotation but fail this test, which is
// why BlendOutStep tries both signs.
bool QuaternionWithin(Quaternion a, Quaternion b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance;
}
} // namespace

float PortalDestination::EffectiveScale() const
{
    // A scale of 0 or below would collapse or flip the frustum, so the factor is held at the
    // smallest positive step.
    return std::max(scale, TarvoEngine::Mathf::S().Epsilon);
}

// A perspective matrix for a camera looking down -z whose window need not be centred. With l = -1,
// r = 3 and n = 2, m00 is 1 and m02 is 0.5, so the point x = 3, z = -2 gives 3 - 1 = 2, divided by
// w = 2 is 1, the right edge. Equal l and r, b and t, or n and f divide by zero, so the caller
// must check the result.
Matrix4x4 PortalSurface::OffAxisProjection(float l, float r, float b, float t, float n, float f)
{
    Matrix4x4 m{};
    m.m00 = 2.0f * n / (r - l);
    m.m02 = (r + l) / (r - l);
    m.m11 = 2.0f * n / (t - b);
    m.m12 = (t + b) / (t - b);
    m.m22 = -(f + n) / (f - n);
    m.m23 = -2.0f * f * n / (f - n);
    m.m32 = -1.0f;
    return m;
}

void PortalSurface::Start()
{
    if (!qv::IsLive(face.get()))
        return;
    face->add_Focused(qv::MakeDelegate<Face::Handler, &PortalSurface::OnFaceFocused>(this));
    face->add_Unfocused(qv::MakeDelegate<Face::Handler, &PortalSurface::OnFaceUnfocused>(this));
    fadingIn = false;
}

void PortalSurface::OnFaceFocused(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    // Sets just the direction of the fade; UpdateVisibility moves the value itself.
    fadingIn = true;
}

void PortalSurface::OnFaceUnfocused(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    fadingIn = false;
}

void PortalSurface::Update()
{
    qv::Ref<TarvoEngine::Camera> viewer = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(viewer.get()))
        return;
    UpdateProjection(viewer);
    UpdateVisibility();
}

// Looks the camera up on first use and again if the kept one was destroyed. While the kept camera
// lives, a change of destination does not replace it. Destroyed cameras come back as null, which
// lets callers test with IsNull.
qv::Ref<TarvoEngine::Camera> PortalSurface::GetPortalCamera()
{
    if (!qv::IsLive(portalCamera.get()) && qv::IsLive(destination.get()))
        portalCamera = destination->get_gameObject()->GetComponentInChildren<TarvoEngine::Camera>(true);
    return qv::IsLive(portalCamera.get()) ? portalCamera : nullptr;
}

void PortalSurface::UpdateProjection(qv::Ref<TarvoEngine::Camera> viewer)
{
    qv::Ref<TarvoEngine::Camera> camera = GetPortalCamera();
    if (camera.IsNull() || !qv::IsLive(window.get()))
        return;
    qv::Ref<TarvoEngine::Transform> cameraTransform = camera->get_transform();
    // The viewer's position in window space is reused as the portal camera's local position, so
    // the camera stands to its parent as the viewer stands to the window.
    const Vector3 local = window->InverseTransformPoint(viewer->get_transform()->get_position());
    cameraTransform->set_localPosition(local);
    cameraTransform->set_localRotation(Quaternion::get_identity());

    // The window's centre as seen from the camera. The edges lie windowSize on either side of it,
    // so windowSize acts as a half extent: with local.x = 0.5, windowSize.x = 2 and scale 1, left
    // is -2.5 and right is 1.5.
    const Vector3 a{-local.x, -local.y, -local.z};
    const float s = qv::IsLive(destination.get()) ? destination->EffectiveScale() : 1.0f;
    frustumLeft = a.x - s * windowSize.x;
    frustumRight = a.x + s * windowSize.x;
    frustumBottom = a.y - s * windowSize.y;
    frustumTop = a.y + s * windowSize.y;
    // The near plane lies in the window itself, so what stands between camera and window is cut
    // away. A viewer at local z = -3 gives a near distance of 3.
    frustumNear = a.z;
    frustumFar = camera->get_farClipPlane();
    const Matrix4x4 projection =
        OffAxisProjection(frustumLeft, frustumRight, frustumBottom, frustumTop, frustumNear, frustumFar);

    // Takes points of this surface to world space and on into window space.
    Matrix4x4 texturing = window->get_worldToLocalMatrix() * get_transform()->get_localToWorldMatrix();
    texturing.m00 /= windowSize.x;
    texturing.m01 /= windowSize.x;
    texturing.m02 /= windowSize.x;
    texturing.m10 /= windowSize.y;
    texturing.m11 /= windowSize.y;
    texturing.m12 /= windowSize.y;
    // A window size of 0 ends up here, since dividing by it yields infinity or NaN. The camera's
    // pose and the frustum fields have already been updated by now; the projection and the
    // material's matrix keep their last good values.
    if (!IsFiniteMatrix(projection) || !IsFiniteMatrix(texturing))
    {
        if (!m_WarnedProjection)
            GameDebug::Warn(
                System::String::Concat(QV_STR(u"PortalSurface: the window of "), get_gameObject()->get_name(),
                                       QV_STR(u" collapses to no frustum; its camera keeps its projection")),
                get_gameObject());
        m_WarnedProjection = true;
        return;
    }
    // Cleared on success, so a later collapse is reported once more while a lasting one is
    // reported only once.
    m_WarnedProjection = false;
    camera->set_projectionMatrix(projection);
    qv::Ref<TarvoEngine::Material> material = SurfaceMaterial(surfaceRenderer);
    if (!material.IsNull())
        material->SetMatrix(GraphRuntimeLiterals::PortalMatrixProperty(), texturing);
}

void PortalSurface::UpdateVisibility()
{
    qv::Ref<TarvoEngine::Camera> camera = GetPortalCamera();
    if (camera.IsNull())
        return;
    // Three conditions must all hold: the last visibility message, the facing test and the goggles
    // test. Each one can only turn `shows` off.
    bool shows = active;
    qv::Ref<TarvoEngine::Camera> viewer = TarvoEngine::Camera::get_main();
    if (shows && qv::IsLive(facingReference.get()) && qv::IsLive(viewer.get()))
    {
        const Vector3 surface = get_transform()->get_position();
        // Positive or zero when the viewer and the reference point lie within 90 degrees of each
        // other as seen from the surface, so the viewer is on the reference's side. Without a live
        // reference or viewer the test is skipped and counts as passed.
        shows = Vector3::Dot(facingReference->get_position() - surface,
                             viewer->get_transform()->get_position() - surface) >= 0.0f;
    }
    if (shows && gogglesOnly)
    {
        qv::Ref<Goggles> goggles = Goggles::get_Instance();
        // Missing goggles count as switched off, so a goggles-only portal stays hidden.
        shows = qv::IsLive(goggles.get()) && goggles->IsOn();
    }
    qv::Ref<TarvoEngine::Material> material = SurfaceMaterial(surfaceRenderer);
    qv::Ref<System::String> fade = GraphRuntimeLiterals::PortalFadeProperty();
    // The frame of a switch only switches. Fade is set to 0 before the camera is enabled, so a
    // portal that reappears does not flash at its old strength, and fading starts on the next
    // Update.
    if (camera->get_enabled() != shows)
    {
        if (shows && !material.IsNull())
            material->SetFloat(fade, 0.0f);
        camera->set_enabled(shows);
        return;
    }
    if (!shows || material.IsNull())
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A full fade takes one second: at 0.02 s per frame the value goes from 0 to 1 in 50 frames.
    // Without focus it falls to 0, yet the camera stays enabled, since `shows` does not depend on
    // focus.
    const float value = material->GetFloat(fade) + (fadingIn ? dt : -dt);
    material->SetFloat(fade, std::clamp(value, 0.0f, 1.0f));
}

void PortalSurface::OnVisibilityChanged(qv::Ref<VisibilityMessage> message)
{
    if (message.IsNull())
        return;
    if (qv::IsLive(portalAnimation.get()) && !System::String::IsNullOrEmpty(portalAnimationName))
    {
        if (message->visible)
            portalAnimation->Play(portalAnimationName);
        else
            portalAnimation->Stop();
    }
    // Set with or without an animation. The camera itself is switched by the next
    // UpdateVisibility, not here.
    active = message->visible;
}

// Replaces target, clip, speed and end pose together, then records the portal pose before the clip
// starts. `animatedObject` must not be null, while a missing animation or camera on it is
// tolerated.
void PortalCameraAnimator::PlayAnimation(qv::Ref<TarvoEngine::GameObject> animatedObject,
                                         qv::Ref<System::String> animationName, qv::Ref<TarvoEngine::Transform> end,
                                         float speed)
{
    targetAnimation = animatedObject->GetComponent<TarvoEngine::Animation>();
    targetCamera = animatedObject->GetComponent<TarvoEngine::Camera>();
    clipName = animationName;
    blendSpeed = speed;
    endTransform = end;
    busy = true;
    RecordPortalPose();
    if (qv::IsLive(targetAnimation.get()))
        targetAnimation->Play(clipName);
}

// Stores where the portal sits relative to this object, for BlendOutStep to work back from.
// Without a live portal transform the previous values stay.
void PortalCameraAnimator::RecordPortalPose()
{
    if (!qv::IsLive(portalTransform.get()))
        return;
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    portalOffset = own->InverseTransformPoint(portalTransform->get_position());
    portalRotation = Quaternion::Inverse(own->get_rotation()) * portalTransform->get_rotation();
}

bool PortalCameraAnimator::TargetPlays()
{
    return qv::IsLive(targetAnimation.get()) && targetAnimation->IsPlaying(clipName);
}

void PortalCameraAnimator::Update()
{
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    if (approachFirst)
    {
        if (qv::IsLive(approachTarget.get()))
        {
            const Vector3 goal = approachTarget->get_position();
            const Vector3 position = own->get_position();
            // Covers a tenth of the remaining distance per frame, whatever the frame time. From 1
            // unit away on one axis, 0.9^44 is the first power under 0.01, so arrival takes 44
            // frames.
            own->set_position(position + (goal - position) * 0.1f);
            if (WithinPerAxis(own->get_position(), goal, 0.01f))
            {
                // Cleared on arrival, so the approach runs once and later frames take the branch
                // that waits for the clip to end.
                approachFirst = false;
                busy = true;
                RecordPortalPose();
                if (qv::IsLive(targetAnimation.get()))
                    targetAnimation->Play(clipName);
            }
        }
    }
    else if (qv::IsLive(targetAnimation.get()) && !TargetPlays())
    {
        // The clip is over. With no end pose the sequence finishes at once; otherwise one blend
        // step runs per frame until it reports arrival.
        if (!qv::IsLive(endTransform.get()) || BlendOutStep())
            Finish();
    }
    // Asked again because the code above may have just started the clip, which is then followed
    // from this same frame, or may have let Finish clear targetAnimation, which is read next.
    if (!TargetPlays())
        return;
    qv::Ref<TarvoEngine::Transform> animated = targetAnimation->get_transform();
    if (qv::IsLive(controllerToDisable.get()))
        controllerToDisable->set_enabled(false);
    // Grows by blendSpeed per second: at speed 2 it reaches 1 after half a second, and from then
    // on this object matches the animated one exactly. Each step starts from the pose already
    // reached, so the gap closes faster than `blend` alone suggests.
    blend = std::clamp(blend + TarvoEngine::Time::get_deltaTime() * blendSpeed, 0.0f, 1.0f);
    own->set_position(Vector3::Lerp(own->get_position(), animated->get_position(), blend));
    own->set_rotation(Quaternion::Lerp(own->get_rotation(), animated->get_rotation(), blend));
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    if (qv::IsLive(camera.get()) && qv::IsLive(targetCamera.get()))
        camera->set_nearClipPlane(
            TarvoEngine::Mathf::Lerp(camera->get_nearClipPlane(), targetCamera->get_nearClipPlane(), blend));
}

bool PortalCameraAnimator::BlendOutStep()
{
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    // Solves for the pose of this object that puts the portal on endTransform: r * portalRotation
    // gives the end rotation and p + r * portalOffset the end position. With r the identity, an
    // offset of (0, 0, 2) and an end at (5, 0, 0), p is (5, 0, -2). No scale is applied, so this
    // relies on the object having scale 1.
    const Quaternion r = endTransform->get_rotation() * Quaternion::Inverse(portalRotation);
    const Vector3 p = endTransform->get_position() - r * portalOffset;
    // Position closes 5% of the gap per frame and rotation 10%, so the position usually arrives
    // last: 90 frames from 1 unit away.
    own->set_position(Vector3::Lerp(own->get_position(), p, 0.05f));
    own->set_rotation(Quaternion::Lerp(own->get_rotation(), r, 0.1f));
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    if (qv::IsLive(camera.get()) && qv::IsLive(targetCamera.get()))
        camera->set_nearClipPlane(
            TarvoEngine::Mathf::Lerp(camera->get_nearClipPlane(), targetCamera->get_nearClipPlane(), 0.1f));
    const Quaternion now = own->get_rotation();
    // Lerp may settle on either sign of the same rotation, so both r and -r count as arrival.
    return WithinPerAxis(own->get_position(), p, 0.01f) &&
           (QuaternionWithin(now, r, 0.01f) || QuaternionWithin(now, Quaternion{-r.x, -r.y, -r.z, -r.w}, 0.01f));
}

void PortalCameraAnimator::Finish()
{
    if (qv::IsLive(targetAnimation.get()))
        targetAnimation->Stop();
    // With the target gone, Update neither blends out nor follows until PlayAnimation provides a
    // new one. It is cleared after Stop, which still needs it.
    targetAnimation = nullptr;
    if (qv::IsLive(controllerToDisable.get()))
        controllerToDisable->set_enabled(true);
    // The next animation must ease in from 0; a leftover 1 would make this object jump straight
    // onto the animated pose.
    blend = 0.0f;
    busy = false;
}
} // namespace Game
