/*
 * Renders the scene as a flat mirror would show it and hands the picture to the mirror's
 * materials. The will-render callback passes the current camera to RenderReflection, which checks
 * its input, takes the static rendering flag, and prepares the texture and a helper camera. It
 * then sets view matrix, clip plane and projection in that order, because each is computed from
 * the one before. Texture and helper cameras are kept between renders and made again when missing,
 * which is what lets OnDisable drop them.
 */
#include "Game/Scripts/Scene/PlanarMirror.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::PlanarMirror, "", Game::Names::kPlanarMirrorClass)
{
    // The name strings are independent of the C++ identifiers: renaming a method does not change
    // the name it is registered under.
    t.Method<&PlanarMirror::OnWillRenderObject>("OnWillRenderObject", qv::kMethodAttrPrivate);
    t.Method<&PlanarMirror::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Camera;
using TarvoEngine::Matrix4x4;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

namespace
{
Vector4 RowOf(const Matrix4x4& m, int32_t r)
{
    return Vector4{m.get_Item(r, 0), m.get_Item(r, 1), m.get_Item(r, 2), m.get_Item(r, 3)};
}

// One NaN or infinity would spread to whatever the matrix multiplies, so ObliqueProjection tests
// its result here before it replaces the caller's matrix.
bool FiniteMatrix(const Matrix4x4& m)
{
    for (int32_t i = 0; i < 16; ++i)
        if (!std::isfinite(m.get_Item(i)))
            return false;
    return true;
}

// Whatever step fails, the next mirror (and the next frame) starts from a clean guard, the
// authored pixel-light count and normal culling.
struct RenderScope
{
    // A reference to the static flag itself, so that the destructor releases the guard for every
    // mirror.
    bool& inside;
    bool restoreLights = false;
    int32_t pixelLights = 0;
    // True only between the two SetRevertBackfacing calls in RenderReflection, so an exit before
    // or after them leaves culling alone.
    bool reverted = false;
    explicit RenderScope(bool& flag) : inside(flag) { inside = true; }
    ~RenderScope()
    {
        if (reverted)
            TarvoEngine::GL::SetRevertBackfacing(false);
        if (restoreLights)
            TarvoEngine::QualitySettings::set_pixelLightCount(pixelLights);
        inside = false;
    }
    // A copy would run the destructor a second time and release the guard while the reflection is
    // still rendering.
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;
};
} // namespace

// `reported` is one of the component's own flags, passed by reference and set before the warning
// goes out. A bad setting would otherwise log again on each render.
void PlanarMirror::ReportOnce(bool& reported, const char* text)
{
    if (reported)
        return;
    reported = true;
    GameDebug::Warn(System::String::Concat(System::String::FromUtf8(text), get_gameObject()->get_name()),
                    get_gameObject());
}

void PlanarMirror::OnWillRenderObject()
{
    RenderReflection(Camera::get_current());
}

void PlanarMirror::RenderReflection(qv::Ref<Camera> current)
{
    if (!get_enabled())
        return;
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (!qv::IsLive(renderer.get()) || !qv::IsLive(renderer->get_sharedMaterial().get()) || !renderer->get_enabled())
        return;
    // A nested call leaves here, before a RenderScope exists. Its destructor would otherwise clear
    // the flag that the outer render still holds.
    if (!qv::IsLive(current.get()) || S().s_InsideRendering)
        return;
    if (textureSize < 1 || textureSize > kMaxTextureSize)
    {
        ReportOnce(sizeReported, Names::kMirrorBadTextureSize);
        return;
    }
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    const Vector3 lossy = self->get_lossyScale();
    // The matrix for the materials divides by each axis of this scale further down, so a zero or
    // non-finite axis has to stop the render here.
    if (lossy.x == 0.0f || lossy.y == 0.0f || lossy.z == 0.0f || !TarvoEngine::IsFinite(lossy))
    {
        // The flag is shared with the failed projection below, so whichever of the two happens
        // first is the one that gets logged.
        ReportOnce(degenerateReported, Names::kMirrorDegenerate);
        return;
    }
    RenderScope scope(S().s_InsideRendering);

    qv::Ref<Camera> reflection;
    EnsureReflectionObjects(current, reflection);
    const Vector3 p = self->get_position();
    const Vector3 n = self->TransformDirection(normal);

    // The count is saved before it is set to 0, and restoreLights goes up only after the change,
    // so the scope writes back a value only when there is one to undo.
    scope.pixelLights = TarvoEngine::QualitySettings::get_pixelLightCount();
    if (disablePixelLights)
    {
        TarvoEngine::QualitySettings::set_pixelLightCount(0);
        scope.restoreLights = true;
    }
    CopyCameraSettings(current, reflection);

    // The plane is stored as (n, d) with dot(n, x) + d = 0, moved along the normal by
    // clipPlaneOffset. With n = (0, 1, 0), p.y = 2 and an offset of 0.07, d is -2.07 and the
    // mirror plane lies at y = 2.07.
    const Vector4 plane{n.x, n.y, n.z, -Vector3::Dot(n, p) - clipPlaneOffset};
    Matrix4x4 r = Matrix4x4::get_identity();
    ReflectionMatrix(r, plane);
    const Vector3 o = current->get_transform()->get_position();
    // World points are reflected first and then seen through the current camera's view. This must
    // come before CameraSpacePlane, which reads the matrix back from the reflection camera.
    reflection->set_worldToCameraMatrix(current->get_worldToCameraMatrix() * r);

    const Vector4 clip = CameraSpacePlane(reflection, p, n, 1.0f);
    Matrix4x4 projection = current->get_projectionMatrix();
    // On failure `projection` is unchanged and nothing has been drawn. Returning is enough, since
    // the scope restores the light count and the guard.
    if (!ObliqueProjection(projection, clip))
    {
        ReportOnce(degenerateReported, Names::kMirrorDegenerate);
        return;
    }
    reflection->set_projectionMatrix(projection);
    // Mask 16 is bit 4, so the default of -1 becomes every layer except layer 4.
    reflection->set_cullingMask(reflectLayers & ~kHiddenLayerMask);
    reflection->set_targetTexture(reflectionTexture);

    // A reflection reverses the winding of triangles, so without this the front faces would be
    // culled and the back faces drawn.
    TarvoEngine::GL::SetRevertBackfacing(true);
    scope.reverted = true;
    qv::Ref<TarvoEngine::Transform> reflectionTransform = reflection->get_transform();
    reflectionTransform->set_position(r.MultiplyPoint(o));
    const Vector3 euler = current->get_transform()->get_eulerAngles();
    reflectionTransform->set_eulerAngles(Vector3{0.0f, euler.y, euler.z});
    reflection->Render();
    reflectionTransform->set_position(o);
    TarvoEngine::GL::SetRevertBackfacing(false);
    scope.reverted = false;

    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials = renderer->get_sharedMaterials();
    qv::Ref<System::String> textureProperty = System::String::FromUtf8(Names::kMirrorReflectionTextureProperty);
    for (int32_t i = 0; i < materials->Length(); ++i)
        if ((*materials)[i]->HasProperty(textureProperty))
            (*materials)[i]->SetTexture(textureProperty, reflectionTexture);

    // Maps clip space to texture space: -1 * 0.5 + 0.5 = 0 and 1 * 0.5 + 0.5 = 1.
    const Matrix4x4 toTexture =
        Matrix4x4::TRS(Vector3{0.5f, 0.5f, 0.5f}, TarvoEngine::Quaternion::get_identity(), Vector3{0.5f, 0.5f, 0.5f});
    // Cancels the scale held in the local-to-world matrix: an axis scaled by 2 is multiplied by
    // 0.5, leaving rotation and position.
    const Matrix4x4 unscaled =
        self->get_localToWorldMatrix() * Matrix4x4::Scale(Vector3{1.0f / lossy.x, 1.0f / lossy.y, 1.0f / lossy.z});
    // Read from right to left: mirror space, world, view of the current camera, clip, texture. The
    // current camera's ordinary projection is used here, not the oblique one.
    const Matrix4x4 m = toTexture * current->get_projectionMatrix() * current->get_worldToCameraMatrix() * unscaled;
    qv::Ref<System::String> matrixProperty = System::String::FromUtf8(Names::kMirrorProjectionMatrixProperty);
    for (int32_t i = 0; i < materials->Length(); ++i)
        (*materials)[i]->SetMatrix(matrixProperty, m);
}

void PlanarMirror::EnsureReflectionObjects(qv::Ref<Camera> current, qv::Ref<Camera>& reflectionCamera)
{
    // Handled before the camera lookup, because that lookup returns early when it finds a camera
    // and a changed textureSize would then go unnoticed.
    if (!qv::IsLive(reflectionTexture.get()) || builtTextureSize != textureSize)
    {
        if (qv::IsLive(reflectionTexture.get()))
            TarvoEngine::Object::DestroyImmediate(reflectionTexture);
        reflectionTexture = TarvoEngine::RenderTexture::Create(textureSize, textureSize, kDepthBits);
        reflectionTexture->set_name(
            System::String::FromUtf8(std::string(Names::kMirrorTextureName) + std::to_string(GetInstanceID())));
        reflectionTexture->set_isPowerOfTwo(true);
        reflectionTexture->set_hideFlags(TarvoEngine::HideFlags::DontSave);
        builtTextureSize = textureSize;
    }
    // A missing entry and a destroyed camera both fail the live test, and the new camera then
    // takes the entry for `current`.
    qv::Ref<Camera> found = qv::As<Camera>(reflectionCameras->get_Item(current));
    if (qv::IsLive(found.get()))
    {
        reflectionCamera = found;
        return;
    }
    const std::string name = std::string(Names::kMirrorCameraName) + std::to_string(GetInstanceID()) +
                             Names::kMirrorCameraNameFor + std::to_string(current->GetInstanceID());
    qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(System::String::FromUtf8(name));
    reflectionCamera = go->AddComponent<Camera>();
    // CopyCameraSettings only fills in a skybox component that already exists on the helper
    // camera, so it is added here.
    go->AddComponent<TarvoEngine::Skybox>();
    // Disabled so that it draws only when RenderReflection calls Render.
    reflectionCamera->set_enabled(false);
    qv::Ref<TarvoEngine::Transform> at = go->get_transform();
    at->set_position(get_transform()->get_position());
    at->set_rotation(get_transform()->get_rotation());
    go->set_hideFlags(TarvoEngine::HideFlags::HideAndDontSave);
    reflectionCameras->set_Item(current, reflectionCamera);
}

void PlanarMirror::CopyCameraSettings(qv::Ref<Camera> source, qv::Ref<Camera> destination)
{
    if (!qv::IsLive(destination.get()))
        return;
    const TarvoEngine::CameraClearFlags flags = source->get_clearFlags();
    destination->set_clearFlags(flags);
    if (flags == TarvoEngine::CameraClearFlags::Skybox)
    {
        qv::Ref<TarvoEngine::Skybox> from = source->get_gameObject()->GetComponent<TarvoEngine::Skybox>();
        qv::Ref<TarvoEngine::Skybox> to = destination->get_gameObject()->GetComponent<TarvoEngine::Skybox>();
        if (qv::IsLive(to.get()))
        {
            // A source with no usable skybox material switches the helper's skybox off, so one
            // copied on an earlier render does not linger.
            if (!qv::IsLive(from.get()) || !qv::IsLive(from->get_material().get()))
                to->set_enabled(false);
            else
            {
                to->set_enabled(true);
                to->set_material(from->get_material());
            }
        }
    }
    destination->set_farClipPlane(source->get_farClipPlane());
    destination->set_nearClipPlane(source->get_nearClipPlane());
    destination->set_orthographic(source->get_orthographic());
    destination->set_fieldOfView(source->get_fieldOfView());
    destination->set_aspect(source->get_aspect());
    destination->set_orthographicSize(source->get_orthographicSize());
    // The one setting that comes from the mirror instead of the source camera.
    destination->set_backgroundColor(clearColour);
}

// Computes x - 2 * (dot(n, x) + d) * n, which is a true reflection only for a normal of length 1.
// With n = (0, 1, 0) and d = -2.07, m11 is -1 and m13 is 4.14, so a point at y = 3 lands at y =
// 1.14.
void PlanarMirror::ReflectionMatrix(Matrix4x4& m, Vector4 plane)
{
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    m.m00 = 1.0f - 2.0f * a * a;
    m.m01 = -2.0f * a * b;
    m.m02 = -2.0f * a * c;
    m.m03 = -2.0f * a * d;
    m.m10 = -2.0f * a * b;
    m.m11 = 1.0f - 2.0f * b * b;
    m.m12 = -2.0f * b * c;
    m.m13 = -2.0f * b * d;
    m.m20 = -2.0f * a * c;
    m.m21 = -2.0f * b * c;
    m.m22 = 1.0f - 2.0f * c * c;
    m.m23 = -2.0f * c * d;
    m.m30 = 0.0f;
    m.m31 = 0.0f;
    m.m32 = 0.0f;
    m.m33 = 1.0f;
}

// The offset is the same one used for the reflection plane, so the clip plane coincides with it.
// `side` is 1 or -1 and selects which half-space is kept; RenderReflection passes 1.
Vector4 PlanarMirror::CameraSpacePlane(qv::Ref<Camera> camera, Vector3 position, Vector3 planeNormal, float side)
{
    const Vector3 q = position + planeNormal * clipPlaneOffset;
    const Matrix4x4 w = camera->get_worldToCameraMatrix();
    const Vector3 cp = w.MultiplyPoint(q);
    const Vector3 cn = w.MultiplyVector(planeNormal).get_normalized() * side;
    return Vector4{cn.x, cn.y, cn.z, -Vector3::Dot(cp, cn)};
}

bool PlanarMirror::ObliqueProjection(Matrix4x4& projection, Vector4 clipPlane)
{
    // The far corner of the view volume on the side the clip plane faces, taken from clip space
    // back to camera space.
    const Vector4 q = projection.get_inverse() * Vector4{SignOf(clipPlane.x), SignOf(clipPlane.y), 1.0f, 1.0f};
    const float divisor = Vector4::Dot(clipPlane, q);
    if (divisor == 0.0f || !std::isfinite(divisor))
        return false;
    // The scale makes the plane's dot product with q equal to 2, which puts the new far plane
    // through that corner. Near depth is row 3 plus row 2, so row 2 becomes c - row3 and the near
    // plane becomes c.
    const Vector4 c = clipPlane * (2.0f / divisor);
    const Vector4 row3 = RowOf(projection, 3);
    // Worked on a copy so that a non-finite result leaves the caller's projection as it was.
    Matrix4x4 result = projection;
    result.SetRow(2, c - row3);
    if (!FiniteMatrix(result))
        return false;
    projection = result;
    return true;
}

void PlanarMirror::OnDisable()
{
    if (qv::IsLive(reflectionTexture.get()))
        TarvoEngine::Object::DestroyImmediate(reflectionTexture);
    reflectionTexture = nullptr;
    // No accepted textureSize is 0, so the next render cannot take the old size for a match.
    builtTextureSize = 0;
    // The whole game object goes, since it was created just to carry the camera and its skybox.
    // The table is cleared after the loop because changing it would invalidate the enumerator.
    System::Collections::Hashtable::Enumerator e(reflectionCameras);
    while (e.MoveNext())
        if (qv::Ref<Camera> camera = qv::As<Camera>(e.get_Current().get_Value()); qv::IsLive(camera.get()))
            TarvoEngine::Object::DestroyImmediate(camera->get_gameObject());
    reflectionCameras->Clear();
}
} // namespace Game
