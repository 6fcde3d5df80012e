#pragma once
// Fixed pictures over the game view. ScreenOverlayEffect, an image effect on a camera, renders the
// camera image through its shader's material with an overlay texture (a frame or vignette) chosen
// at start for the screen's shape: the wide one (aspect 1.5) for 3:2 and wider, else the narrow one
// (4:3); the shader gets both aspects to fit it. LogoOverlay draws a texture from the resources with
// the immediate-mode GUI, anchored to a screen corner with pixel and percentage offsets.
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_SCREEN_OVERLAY_EFFECT_FIELDS(F)                                                                           \
    F(public, qv::Ref<TarvoEngine::Shader>, shader, )                                                                  \
    F(public, qv::Ref<System::String>, narrowTextureName, GraphRuntimeLiterals::FrameNarrowTexture())                  \
    F(public, qv::Ref<System::String>, wideTextureName, GraphRuntimeLiterals::FrameWideTexture())                      \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, material, )                                               \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, overlayTexture, )                                        \
    F(private_nonserialized, float, textureAspect, 1.0f)
class ScreenOverlayEffect final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScreenOverlayEffect, TarvoEngine::GameBehaviour)
    QV_FIELDS(ScreenOverlayEffect, GAME_SCREEN_OVERLAY_EFFECT_FIELDS)
  public:
    static constexpr float kWideAspect = 1.5f;
    static constexpr float kNarrowAspect = 4.0f / 3.0f;
    static constexpr float kAspectTolerance = 0.01f;

    void Start();
    // With a shader and no material yet, makes it (never saved) with the overlay texture; answers
    // whether a material exists.
    bool CheckResources();
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);
    float get_TextureAspect() const { return textureAspect; }
    qv::Ref<TarvoEngine::Texture2D> get_OverlayTexture() const { return overlayTexture; }
    qv::Ref<TarvoEngine::Material> get_Material() const { return material; }

  private:
    // The main camera's aspect; 1.5 without one.
    static float ScreenAspect();
};
#undef GAME_SCREEN_OVERLAY_EFFECT_FIELDS

#define GAME_LOGO_OVERLAY_FIELDS(F)                                                                                    \
    F(public, qv::Ref<TarvoEngine::Texture2D>, texture, )                                                              \
    F(public, TarvoEngine::Color, colour, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                                \
    F(public, TarvoEngine::Vector2, pixelOffset, )                                                                     \
    F(public, TarvoEngine::Vector2, percentOffset, )                                                                   \
    F(public, int32_t, anchor, 2)                                                                                      \
    F(public, TarvoEngine::Rect, rectangle, )
class LogoOverlay final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LogoOverlay, TarvoEngine::GameBehaviour)
    QV_FIELDS(LogoOverlay, GAME_LOGO_OVERLAY_FIELDS)
  public:
    static constexpr int32_t kTopLeft = 0;
    static constexpr int32_t kTopRight = 1;
    static constexpr int32_t kBottomLeft = 2;
    static constexpr int32_t kBottomRight = 3;

    void Awake();
    void OnGUI();
    // The rectangle in GUI pixels (y downwards) for the texture's size: at the anchor's corner of
    // the own camera's (else the main camera's) pixel size; another anchor keeps the position.
    void UpdateRectangle();
};
#undef GAME_LOGO_OVERLAY_FIELDS
} // namespace Game
