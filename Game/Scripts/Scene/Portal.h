#pragma once
// Portals. PortalSurface places the destination camera where the viewer stands relative to the
// window, frames the window with an off-axis projection, hands the surface material a
// projective-texture matrix and switches the destination camera on and off (with a one-second
// fade) by viewing side, eyepiece and focused face. PortalDestination marks the far frame and its
// window scale. PortalCameraAnimator, on the main camera, blends the camera into an animated
// camera while its clip plays, then out to an end transform placed so the portal looks as before.
#include "Game/Objects/Face.h"
#include "Game/Scripts/Scene/VisibilityMessage.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_PORTAL_DESTINATION_FIELDS(F) F(public, float, scale, 1.0f)
class PortalDestination final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PortalDestination, TarvoEngine::GameBehaviour)
    QV_FIELDS(PortalDestination, GAME_PORTAL_DESTINATION_FIELDS)
  public:
    // The scale, at least the smallest positive float.
    float EffectiveScale() const;
};
#undef GAME_PORTAL_DESTINATION_FIELDS

#define GAME_PORTAL_SURFACE_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::Transform>, window, )                                                               \
    F(public, qv::Ref<PortalDestination>, destination, )                                                               \
    F(public, TarvoEngine::Vector2, windowSize, (TarvoEngine::Vector2{1.0f, 1.0f}))                                    \
    F(public, qv::Ref<TarvoEngine::Animation>, portalAnimation, )                                                      \
    F(public, qv::Ref<System::String>, portalAnimationName, )                                                          \
    F(public, qv::Ref<TarvoEngine::Renderer>, surfaceRenderer, )                                                       \
    F(public, qv::Ref<TarvoEngine::Transform>, facingReference, )                                                      \
    F(public, bool, gogglesOnly, true)                                                                                 \
    F(public, qv::Ref<Face>, face, )                                                                                   \
    F(public, bool, active, true)                                                                                      \
    F(public, bool, fadingIn, true)                                                                                    \
    F(public, qv::Ref<TarvoEngine::Camera>, portalCamera, )                                                            \
    F(public, float, frustumLeft, )                                                                                    \
    F(public, float, frustumRight, )                                                                                   \
    F(public, float, frustumBottom, )                                                                                  \
    F(public, float, frustumTop, )                                                                                     \
    F(public, float, frustumNear, )                                                                                    \
    F(public, float, frustumFar, )                                                                                     \
    F(private_nonserialized, bool, m_WarnedProjection, )
class PortalSurface final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PortalSurface, TarvoEngine::GameBehaviour)
    QV_FIELDS(PortalSurface, GAME_PORTAL_SURFACE_FIELDS)
  public:
    void Start();
    void Update();
    // The destination camera follows the viewer; a frustum whose matrix would hold a non-finite
    // entry (a collapsed window) is stored but not set: the camera keeps its projection and one
    // warning names the surface.
    void UpdateProjection(qv::Ref<TarvoEngine::Camera> viewer);
    void UpdateVisibility();
    void OnVisibilityChanged(qv::Ref<VisibilityMessage> message);
    qv::Ref<TarvoEngine::Camera> GetPortalCamera();
    void OnFaceFocused(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnFaceUnfocused(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    float get_frustumLeft() const { return frustumLeft; }
    float get_frustumRight() const { return frustumRight; }
    float get_frustumBottom() const { return frustumBottom; }
    float get_frustumTop() const { return frustumTop; }
    float get_frustumNear() const { return frustumNear; }
    float get_frustumFar() const { return frustumFar; }
    // The standard off-axis perspective frustum.
    static TarvoEngine::Matrix4x4 OffAxisProjection(float left, float right, float bottom, float top, float near,
                                                    float far);
};
#undef GAME_PORTAL_SURFACE_FIELDS

#define GAME_PORTAL_CAMERA_ANIMATOR_FIELDS(F)                                                                          \
    F(public, qv::Ref<TarvoEngine::Behaviour>, controllerToDisable, )                                                  \
    F(public, qv::Ref<TarvoEngine::Transform>, portalTransform, )                                                      \
    F(public, bool, busy, )                                                                                            \
    F(public, qv::Ref<TarvoEngine::Transform>, approachTarget, )                                                       \
    F(public, qv::Ref<TarvoEngine::Transform>, endTransform, )                                                         \
    F(public, qv::Ref<TarvoEngine::Animation>, targetAnimation, )                                                      \
    F(public, qv::Ref<TarvoEngine::Camera>, targetCamera, )                                                            \
    F(public, float, blend, )                                                                                          \
    F(public, TarvoEngine::Vector3, portalOffset, )                                                                    \
    F(public, TarvoEngine::Quaternion, portalRotation, (TarvoEngine::Quaternion{0.0f, 0.0f, 0.0f, 1.0f}))              \
    F(public, float, blendSpeed, 1.0f)                                                                                 \
    F(public, bool, approachFirst, )                                                                                   \
    F(public, qv::Ref<System::String>, clipName, QV_STR(u""))
class PortalCameraAnimator final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PortalCameraAnimator, TarvoEngine::GameBehaviour)
    QV_FIELDS(PortalCameraAnimator, GAME_PORTAL_CAMERA_ANIMATOR_FIELDS)
  public:
    void PlayAnimation(qv::Ref<TarvoEngine::GameObject> animatedObject, qv::Ref<System::String> animationName,
                       qv::Ref<TarvoEngine::Transform> end, float speed);
    void Update();
    bool get_busy() const { return busy; }

  private:
    void RecordPortalPose();
    // One step towards the pose that shows the portal around endTransform; true on arrival.
    bool BlendOutStep();
    void Finish();
    bool TargetPlays();
};
#undef GAME_PORTAL_CAMERA_ANIMATOR_FIELDS
} // namespace Game
