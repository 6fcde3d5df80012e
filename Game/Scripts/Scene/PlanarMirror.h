#pragma once
// A flat renderer that shows a real-time reflection. Whenever a camera is about to draw the mirror,
// a hidden reflection camera of its own (one per rendering camera) renders the scene mirrored in the
// mirror's plane, with an oblique near plane so that nothing behind the mirror is drawn, into one
// square render texture shared by all of them; the texture and the matrix from mirror space to
// texture coordinates go to the renderer's materials. Layer 4 never shows in the reflection. One
// static guard stops a mirror seen by a reflection camera from recursing; it, the pixel-light count
// and the culling order are restored on every exit, a failing step included. A texture size outside
// 1-4096, a zero scale axis or a degenerate projection render nothing and leave the materials as
// they were (one warning each).
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/ClassLibrary/System/Collections/Hashtable.h"

namespace Game
{
#define GAME_PLANAR_MIRROR_FIELDS(F)                                                                                   \
    F(public, TarvoEngine::Vector3, normal, TarvoEngine::Vector3::get_up())                                            \
    F(public, TarvoEngine::Color, clearColour, TarvoEngine::Color::get_black())                                        \
    F(public, bool, disablePixelLights, true)                                                                          \
    F(public, int32_t, textureSize, 256)                                                                               \
    F(public, float, clipPlaneOffset, 0.07f)                                                                           \
    F(public, int32_t, reflectLayers, -1)                                                                              \
    F(private_nonserialized, qv::Ref<System::Collections::Hashtable>, reflectionCameras,                               \
      qv::New<System::Collections::Hashtable>())                                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::RenderTexture>, reflectionTexture, )                                 \
    F(private_nonserialized, int32_t, builtTextureSize, )                                                              \
    F(private_nonserialized, bool, sizeReported, )                                                                     \
    F(private_nonserialized, bool, degenerateReported, )
#define GAME_PLANAR_MIRROR_STATICS(F) F(private, bool, s_InsideRendering, )
class PlanarMirror final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PlanarMirror, TarvoEngine::GameBehaviour)
    QV_FIELDS(PlanarMirror, GAME_PLANAR_MIRROR_FIELDS)
    QV_STATICS(PlanarMirror, GAME_PLANAR_MIRROR_STATICS)
  public:
    // The layer that never shows in a reflection.
    static constexpr int32_t kHiddenLayerMask = 16;
    static constexpr int32_t kMaxTextureSize = 4096;
    static constexpr int32_t kDepthBits = 16;

    // The renderer's will-render callback: the reflection for the current camera.
    void OnWillRenderObject();
    // The reflection for `current`, as the callback renders it.
    void RenderReflection(qv::Ref<TarvoEngine::Camera> current);
    // Releases the texture and the reflection cameras (they come back on the next render).
    void OnDisable();

    // The shared texture (remade when textureSize changed) and the reflection camera for `current`.
    void EnsureReflectionObjects(qv::Ref<TarvoEngine::Camera> current, qv::Ref<TarvoEngine::Camera>& reflectionCamera);
    void CopyCameraSettings(qv::Ref<TarvoEngine::Camera> source, qv::Ref<TarvoEngine::Camera> destination);
    // The reflection in the plane (a, b, c, d).
    static void ReflectionMatrix(TarvoEngine::Matrix4x4& m, TarvoEngine::Vector4 plane);
    // The plane through `position` pushed along `normal` by clipPlaneOffset, in the camera's space.
    TarvoEngine::Vector4 CameraSpacePlane(qv::Ref<TarvoEngine::Camera> camera, TarvoEngine::Vector3 position,
                                          TarvoEngine::Vector3 normal, float side);
    // The projection with its near plane replaced by `clipPlane` (camera space). False, and the
    // projection unchanged, when the plane is degenerate for it (divisor 0 or a result not finite).
    static bool ObliqueProjection(TarvoEngine::Matrix4x4& projection, TarvoEngine::Vector4 clipPlane);
    static float SignOf(float value) { return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f; }

    static bool get_InsideRendering() { return S().s_InsideRendering; }
    qv::Ref<System::Collections::Hashtable> get_ReflectionCameras() const { return reflectionCameras; }
    qv::Ref<TarvoEngine::RenderTexture> get_ReflectionTexture() const { return reflectionTexture; }

  private:
    void ReportOnce(bool& reported, const char* text);
};
#undef GAME_PLANAR_MIRROR_FIELDS
#undef GAME_PLANAR_MIRROR_STATICS
} // namespace Game
