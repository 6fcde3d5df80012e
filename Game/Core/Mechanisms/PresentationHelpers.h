#pragma once
// Four small presenters, called by name (animation events, messages, cutscene tracks and cues):
// OverlayFlashEffect lays animated overlays over a camera's picture and can flash one texture of a
// list for exactly one image; ScreenFadeRelay fades the screen to its colour and back through the
// screen fader; Subtitles shows a line of text in a band for a time of level time; and
// PlaySavedAnimation poses its object from a clip and records the pose for the saved game.
#include "Game/Core/Cutscene/Cutscene.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using TextureList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Texture>>;

#define GAME_OVERLAY_FLASH_EFFECT_FIELDS(F)                                                                            \
    F(public, qv::Ref<TextureList>, flashFrames, qv::New<TextureList>())                                               \
    F(public, qv::Ref<TarvoEngine::Texture>, firstOverlay, )                                                           \
    F(public, qv::Ref<TarvoEngine::Texture>, secondOverlay, )                                                          \
    F(public, qv::Ref<TarvoEngine::Material>, flashMaterial, )                                                         \
    F(public, qv::Ref<TarvoEngine::Material>, overlayMaterial, )                                                       \
    F(public, int32_t, flashFrame, -1)                                                                                 \
    F(public, bool, on, )                                                                                              \
    F(public, float, firstParameter, 1.0f)                                                                             \
    F(public, float, secondParameter, 1.0f)                                                                            \
    F(public, float, thirdParameter, 1.0f)                                                                             \
    F(public, TarvoEngine::Vector3, firstVector, )                                                                     \
    F(public, TarvoEngine::Vector3, secondVector, )                                                                    \
    F(private_nonserialized, bool, reportedFlash, )                                                                    \
    F(private_nonserialized, bool, reportedOverlay, )
#define GAME_OVERLAY_FLASH_EFFECT_METHODS(M) M(private, OnRenderImage)
class OverlayFlashEffect final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(OverlayFlashEffect, TarvoEngine::GameBehaviour)
    QV_FIELDS(OverlayFlashEffect, GAME_OVERLAY_FLASH_EFFECT_FIELDS)
    QV_METHODS(OverlayFlashEffect, GAME_OVERLAY_FLASH_EFFECT_METHODS)
  public:
    void Enable() { on = true; }
    void Disable() { on = false; }
    void SetFlash(int32_t frame) { flashFrame = frame; }
    void EnableWithFlash(int32_t frame);
    void DisableWithFlash(int32_t frame);
    // A flash (on or off) replaces the overlay for one image; a flash that cannot be drawn (index
    // outside the list, a missing frame or material) and an overlay without its material are reported
    // once and the picture is copied through, so the frame is always written.
    void OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source, qv::Ref<TarvoEngine::RenderTexture> destination);

  private:
    void Report(bool& reported, int32_t index);
};
#undef GAME_OVERLAY_FLASH_EFFECT_FIELDS
#undef GAME_OVERLAY_FLASH_EFFECT_METHODS

#define GAME_SCREEN_FADE_RELAY_FIELDS(F) F(public, TarvoEngine::Color, colour, TarvoEngine::Color::get_black())
class ScreenFadeRelay final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScreenFadeRelay, TarvoEngine::GameBehaviour)
    QV_FIELDS(ScreenFadeRelay, GAME_SCREEN_FADE_RELAY_FIELDS)
  public:
    // Through the fader (made when there is none), without callback or audio fade.
    void FadeOut(float duration);
    void FadeIn(float duration);
};
#undef GAME_SCREEN_FADE_RELAY_FIELDS

#define GAME_SUBTITLES_FIELDS(F)                                                                                       \
    F(public, qv::Ref<TarvoEngine::GUISkin>, skin, )                                                                   \
    F(public, bool, atBottom, true)                                                                                    \
    F(public, float, bandHeight, 100.0f)                                                                               \
    F(public, bool, scaleWithScreen, )                                                                                 \
    F(public, float, referenceHeight, 600.0f)                                                                          \
    F(public, qv::Ref<System::String>, text, System::String::Empty())                                                  \
    F(public, float, startTime, )                                                                                      \
    F(public, float, endTime, )                                                                                        \
    F(public, float, duration, )                                                                                       \
    F(private_nonserialized, bool, reportedHeight, )
#define GAME_SUBTITLES_METHODS(M) M(private, OnGUI)
class Subtitles final : public CutsceneEvent
{
    QV_CLASS(Subtitles, CutsceneEvent)
    QV_FIELDS(Subtitles, GAME_SUBTITLES_FIELDS)
    QV_METHODS(Subtitles, GAME_SUBTITLES_METHODS)
  public:
    void Show(qv::Ref<System::String> line, float seconds);
    // Whether a line shows now (level time up to its end).
    bool IsShowing();
    // The GUI scale for a screen of that height: 1 unless scaling with the screen; a reference
    // height that is not above 0 (or not finite) draws at 1, with one warning.
    float ScaleFor(float screenHeight);
    // The band in GUI units (before the scale) for that screen.
    TarvoEngine::Rect BandFor(float screenWidth, float screenHeight);

  private:
    void OnGUI();
};
#undef GAME_SUBTITLES_FIELDS
#undef GAME_SUBTITLES_METHODS

#define GAME_PLAY_SAVED_ANIMATION_FIELDS(F)                                                                            \
    F(public, qv::Ref<TarvoEngine::AnimationClip>, clip, )                                                             \
    F(public, bool, save, true)                                                                                        \
    F(public, qv::Ref<TarvoEngine::AnimationClip>, clipOverride, )                                                     \
    F(public, qv::Ref<TarvoEngine::AnimationClip>, currentClip, )                                                      \
    F(public, bool, savedFlag, true)                                                                                   \
    F(private_nonserialized, bool, warnedNotFinite, )
class PlaySavedAnimation final : public CutsceneAction
{
    QV_CLASS(PlaySavedAnimation, CutsceneAction)
    QV_FIELDS(PlaySavedAnimation, GAME_PLAY_SAVED_ANIMATION_FIELDS)
  public:
    void Setup(qv::Ref<CutsceneTrack> track) override;
    // "Set Anim Time": poses the object at the normalised time v (not wrapped) and, in play mode
    // with save set, records the clip on the object's animation saver.
    void SetAnimTime(float v);
};
#undef GAME_PLAY_SAVED_ANIMATION_FIELDS
} // namespace Game
