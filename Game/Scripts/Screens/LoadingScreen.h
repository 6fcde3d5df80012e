#pragma once
// The loading screen that covers level loads: a black full-screen backdrop and a few textures (a
// caption in the player's language, a turning emblem) drawn with the immediate-mode GUI. One
// instance, made from a prefab and kept across scene loads: FadeIn darkens the screen and calls back
// once it is opaque (the loader then starts the load), FadeOut lifts it again and deactivates it.
#include "Game/Core/DebugMenu.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
#define GAME_LOADING_SCREEN_IMAGE_FIELDS(F)                                                                            \
    F(public, int32_t, guiDepth, )                                                                                     \
    F(public, qv::Ref<TarvoEngine::Texture2D>, texture, )                                                              \
    F(public, float, turnSpeed, )                                                                                      \
    F(public, float, baseAngle, )                                                                                      \
    F(public, TarvoEngine::Vector2, pivot, (TarvoEngine::Vector2{0.5f, 0.5f}))                                         \
    F(public, TarvoEngine::Vector2, fadeRange, (TarvoEngine::Vector2{0.0f, 1.0f}))                                     \
    F(private_nonserialized, float, angle, )                                                                           \
    F(private_nonserialized, float, alpha, 1.0f)                                                                       \
    F(private_nonserialized, bool, paused, )                                                                           \
    F(private_nonserialized, int32_t, depthOffset, )
// One texture of the loading screen, laid out on a reference screen 1024 units wide: its parent's
// world position is a viewport point (y up), its own local offset is in screen widths.
class LoadingScreenImage final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LoadingScreenImage, TarvoEngine::GameBehaviour)
    QV_FIELDS(LoadingScreenImage, GAME_LOADING_SCREEN_IMAGE_FIELDS)
  public:
    bool get_Paused() const { return paused; }
    void set_Paused(bool value) { paused = value; }
    int32_t get_DepthOffset() const { return depthOffset; }
    void set_DepthOffset(int32_t value) { depthOffset = value; }
    float get_Alpha() const { return alpha; }
    float get_Angle() const { return angle; }
    // alpha = the fade's inverse interpolation over the fade range (clamped to 0..1).
    void SetFade(float fade);
    // The drawn rectangle on a W x H screen (GUI coordinates, y down).
    TarvoEngine::Rect ScreenRect(float screenWidth, float screenHeight);
    void OnGUI();
};
#undef GAME_LOADING_SCREEN_IMAGE_FIELDS

struct LoadingScreenCallback final : qv::DelegateOf<void()>
{
    QV_DELEGATE(LoadingScreenCallback, void())
};

using LoadingScreenImageArray = qv::Array<qv::Ref<LoadingScreenImage>>;

#define GAME_LOADING_SCREEN_FIELDS(F)                                                                                  \
    F(public, int32_t, guiDepth, -10)                                                                                  \
    F(public, float, fadeInBackdropStart, 0.0f)                                                                        \
    F(public, float, fadeInBackdropEnd, 0.5f)                                                                          \
    F(public, float, fadeInImageStart, 0.5f)                                                                           \
    F(public, float, fadeInImageEnd, 1.0f)                                                                             \
    F(public, float, fadeOutImageStart, 0.0f)                                                                          \
    F(public, float, fadeOutImageEnd, 0.5f)                                                                            \
    F(public, float, fadeOutBackdropStart, 0.5f)                                                                       \
    F(public, float, fadeOutBackdropEnd, 2.5f)                                                                         \
    F(public, qv::Ref<LoadingScreenImage>, captionDefault, )                                                           \
    F(public, qv::Ref<LoadingScreenImage>, captionFrench, )                                                            \
    F(public, qv::Ref<LoadingScreenImage>, captionGerman, )                                                            \
    F(public, qv::Ref<LoadingScreenImage>, captionItalian, )                                                           \
    F(public, qv::Ref<LoadingScreenImage>, captionSpanish, )                                                           \
    F(public, qv::Ref<LoadingScreenImage>, captionPortuguese, )                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture2D>, backdrop, )                                              \
    F(private_nonserialized, int32_t, state, 1)                                                                        \
    F(private_nonserialized, float, elapsed, )                                                                         \
    F(private_nonserialized, float, duration, )                                                                        \
    F(private_nonserialized, float, backdropAlpha, )                                                                   \
    F(private_nonserialized, float, imageAlpha, )                                                                      \
    F(private_nonserialized, qv::Ref<LoadingScreenImageArray>, images, )                                               \
    F(private_nonserialized, qv::Ref<LoadingScreenCallback>, callback, )                                               \
    F(private_nonserialized, qv::Ref<DebugMenuPage>, debugPage, )
#define GAME_LOADING_SCREEN_STATICS(F)                                                                                 \
    F(private, qv::Ref<LoadingScreen>, s_Instance, )                                                                   \
    F(private, qv::Ref<DebugMenuItemCallback>, s_FadeInItem, )                                                         \
    F(private, qv::Ref<DebugMenuItemCallback>, s_FadeOutItem, )
class LoadingScreen final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LoadingScreen, TarvoEngine::GameBehaviour)
    QV_FIELDS(LoadingScreen, GAME_LOADING_SCREEN_FIELDS)
    QV_STATICS(LoadingScreen, GAME_LOADING_SCREEN_STATICS)
  public:
    using Callback = LoadingScreenCallback;
    static constexpr int32_t kFadingIn = 0;
    static constexpr int32_t kIdle = 1;
    static constexpr int32_t kFadingOut = 2;
    static constexpr int32_t kBroken = 3;
    static constexpr int32_t kCaptionCount = 6;

    static qv::Ref<LoadingScreen> get_Instance() { return S().s_Instance; }
    // Instantiates the prefab when no instance exists.
    static void Create(qv::Ref<LoadingScreen> prefab);

    // Shows the stored language's caption, activates the screen and fades in; the callback (kept
    // until the next fade replaces it) runs once the fade has ended.
    void FadeIn(qv::Ref<Callback> done);
    // Fades out from the start; the screen is deactivated before the callback runs.
    void FadeOut(qv::Ref<Callback> done);
    // Backdrop and image alpha at t seconds into the current fade; every image gets the image alpha.
    void SetFade(float t);
    // Only the caption of the stored language is enabled (the default one for an absent or unknown
    // language); a caption the prefab lacks is skipped.
    void ShowLanguageCaption();
    // The caption of identifier order i (default, French, German, Italian, Spanish, Portuguese).
    qv::Ref<LoadingScreenImage> Caption(int32_t i) const;

    void Awake();
    void Start();
    void Update();
    void OnGUI();
    void OnDestroy();

    int32_t get_State() const { return state; }
    // Development aid (the error state 3 or a state outside 0-3).
    void set_State(int32_t value) { state = value; }
    float get_Elapsed() const { return elapsed; }
    float get_Duration() const { return duration; }
    float get_BackdropAlpha() const { return backdropAlpha; }
    float get_ImageAlpha() const { return imageAlpha; }
    qv::Ref<TarvoEngine::Texture2D> get_Backdrop() const { return backdrop; }
    qv::Ref<LoadingScreenImageArray> get_Images() const { return images; }
    qv::Ref<DebugMenuPage> get_DebugPage() const { return debugPage; }

    static DebugMenuAction OnFadeInItem(qv::Ref<DebugMenuItem> item);
    static DebugMenuAction OnFadeOutItem(qv::Ref<DebugMenuItem> item);
};
#undef GAME_LOADING_SCREEN_FIELDS
#undef GAME_LOADING_SCREEN_STATICS

#define GAME_LOAD_LEVEL_ON_START_FIELDS(F) F(public, qv::Ref<System::String>, sceneName, )
// In the boot scene: loads the first real scene by name (replacing the boot scene).
class LoadLevelOnStart final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LoadLevelOnStart, TarvoEngine::GameBehaviour)
    QV_FIELDS(LoadLevelOnStart, GAME_LOAD_LEVEL_ON_START_FIELDS)
  public:
    void Start();
};
#undef GAME_LOAD_LEVEL_ON_START_FIELDS
} // namespace Game
