#pragma once
// Three rendering behaviours of scene objects. PortalViewFollower places a second camera so that it
// sees through a portal's exit what the viewer would see through its entrance. ProgressiveBlurCapture
// renders a camera into a texture on request and blurs the result one step a frame (passes 2 and
// 3 of its shader), spreading a strong blur over several frames. RippleSurface runs an integer wave
// grid and turns it into a normal map every frame; random drops fall and touches splash.
//
// Each ripple surface owns its grid. Heights wrap in 32 bits; a splash radius of 0 or less splashes
// nothing; a resolution below 3 (no interior cell) is warned about at Start and the surface idles.
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Iterator.h"

namespace Game
{
class TouchInfo;

#define GAME_PORTAL_PAIR_FIELDS(F)                                                                                     \
    F(public, qv::Ref<TarvoEngine::Transform>, Entrance, ) F(public, qv::Ref<TarvoEngine::Transform>, Exit, )
// A portal's two surfaces: each transform gives its surface's pose.
class PortalPair final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PortalPair, TarvoEngine::GameBehaviour)
    QV_FIELDS(PortalPair, GAME_PORTAL_PAIR_FIELDS)
};
#undef GAME_PORTAL_PAIR_FIELDS

#define GAME_PORTAL_VIEW_FOLLOWER_FIELDS(F)                                                                            \
    F(public, qv::Ref<TarvoEngine::Transform>, Viewer, ) F(public, qv::Ref<PortalPair>, Portal, )
class PortalViewFollower final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PortalViewFollower, TarvoEngine::GameBehaviour)
    QV_FIELDS(PortalViewFollower, GAME_PORTAL_VIEW_FOLLOWER_FIELDS)
  public:
    // The viewer's pose relative to the entrance becomes this object's pose relative to the exit.
    void LateUpdate();
};
#undef GAME_PORTAL_VIEW_FOLLOWER_FIELDS

#define GAME_PROGRESSIVE_BLUR_CAPTURE_FIELDS(F)                                                                        \
    F(public, qv::Ref<TarvoEngine::Camera>, SourceCamera, )                                                            \
    F(public, qv::Ref<TarvoEngine::RenderTexture>, CaptureTarget, )                                                    \
    F(public, qv::Ref<TarvoEngine::RenderTexture>, Scratch, )                                                          \
    F(public, qv::Ref<TarvoEngine::RenderTexture>, Result, )                                                           \
    F(public, qv::Ref<TarvoEngine::Shader>, BlurShader, )                                                              \
    F(public, int32_t, Iterations, 10)                                                                                 \
    F(private_nonserialized, int32_t, stepsLeft, 0)                                                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, blurMaterial, )                                           \
    F(private_nonserialized, bool, capturePending, false)
class ProgressiveBlurCapture final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ProgressiveBlurCapture, TarvoEngine::GameBehaviour)
    QV_FIELDS(ProgressiveBlurCapture, GAME_PROGRESSIVE_BLUR_CAPTURE_FIELDS)
  public:
    static constexpr int32_t kFirstHalfPass = 2, kSecondHalfPass = 3;
    static constexpr int32_t kMaterialHideFlags = 52;
    // The material made from BlurShader on first use (not saved); false without a shader.
    bool EnsureMaterial();
    // Renders the source camera into CaptureTarget now; the next Update runs the first step. Nothing
    // without a shader.
    void Capture();
    void Update();
    // The made material goes with the component (it is not saved, so no scene unload takes it).
    void OnDestroy();
    int32_t get_StepsLeft() const { return stepsLeft; }
    bool get_CapturePending() const { return capturePending; }
    qv::Ref<TarvoEngine::Material> get_BlurMaterial() const { return blurMaterial; }
};
#undef GAME_PROGRESSIVE_BLUR_CAPTURE_FIELDS

using TarvoEngine::ColorArray;
using HeightArray = qv::Array<int32_t>;
#define GAME_RIPPLE_SURFACE_FIELDS(F)                                                                                  \
    F(public, int32_t, Resolution, 128)                                                                                \
    F(public, int32_t, TouchRadius, 6)                                                                                 \
    F(public, float, NormalScale, 0.05f)                                                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, normalMap, )                                             \
    F(private_nonserialized, int32_t, current, 0)                                                                      \
    F(private_nonserialized, int32_t, previous, 1)                                                                     \
    F(private_nonserialized, qv::Ref<ColorArray>, pixels, )                                                            \
    F(private_nonserialized, qv::Ref<HeightArray>, heights, )                                                          \
    F(private_nonserialized, int32_t, width, 0)                                                                        \
    F(private_nonserialized, int32_t, height, 0)
class RippleSurface final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RippleSurface, TarvoEngine::GameBehaviour)
    QV_FIELDS(RippleSurface, GAME_RIPPLE_SURFACE_FIELDS)
  public:
    static constexpr int32_t kPlatformIPhone = 8;
    static constexpr int32_t kRainRadius = 2, kSplashStrength = 300;

    void Start();
    // Flat heights in both buffers and transparent black pixels (Start makes it the texture's size).
    void CreateGrid(int32_t gridWidth, int32_t gridHeight);
    // The wave step, the packing and the upload of the normal map.
    void Update();
    // The wave step and the pixel packing alone (what Update does besides the upload); the buffers
    // then swap roles.
    void Step(int32_t platform);
    // Adds strength x sin(pi / radius x d) (truncated) at each cell within the radius, inside the grid.
    void Splash(int32_t x, int32_t y, int32_t radius, int32_t strength);
    // Through the main camera against this object's collider; off the surface nothing.
    void SplashAtScreenPoint(float screenX, float screenY);
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    qv::Ref<System::Collections::IEnumerator> Rain();
    // The made normal map goes with the component.
    void OnDestroy();

    // Cell (x, y) of buffer k (0 or 1).
    int32_t GetHeight(int32_t x, int32_t y, int32_t k) const;
    void SetHeight(int32_t x, int32_t y, int32_t k, int32_t value);
    int32_t get_Current() const { return current; }
    int32_t get_Width() const { return width; }
    int32_t get_GridHeight() const { return height; }
    qv::Ref<ColorArray> get_Pixels() const { return pixels; }
    qv::Ref<TarvoEngine::Texture2D> get_NormalMap() const { return normalMap; }

  private:
    int32_t Index(int32_t x, int32_t y, int32_t k) const { return (x * height + y) * 2 + k; }
};
#undef GAME_RIPPLE_SURFACE_FIELDS
} // namespace Game
