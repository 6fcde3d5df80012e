#pragma once
// The first scene's sequence. On wake it makes sure the kept services exist (level loader, loading
// screen, screen fader). On a device of generation 1 to 9 it fades to black, swaps the first screen
// for the unsupported-device screen, fades back and arms the link: each press (the touch count rising
// from 0, or the mouse button going down) opens the information page once. On any other device it
// covers the screen with the loading screen, destroys the title object, loads the front end beside
// the first scene, lifts the loading screen and then starts the game-service sign-in, destroys itself
// and unloads unused assets. A front-end load that cannot start is logged once and the title keeps
// its first screen.
#include "Game/Core/LevelLoader.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/YieldInstructions.h"

namespace Game
{
#define GAME_TITLE_SEQUENCE_FIELDS(F)                                                                                  \
    F(public, qv::Ref<TarvoEngine::Component>, titleObject, )                                                          \
    F(public, qv::Ref<TarvoEngine::GameObject>, firstScreen, )                                                         \
    F(public, qv::Ref<TarvoEngine::GameObject>, unsupportedScreen, )                                                   \
    F(public, qv::Ref<LevelLoader>, levelLoaderPrefab, )                                                               \
    F(public, qv::Ref<LoadingScreen>, loadingOverlayPrefab, )                                                          \
    F(private_nonserialized, bool, linkActive, )                                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::AsyncOperation>, loadOperation, )                                    \
    F(private_nonserialized, int32_t, lastTouchCount, )
class TitleSequence final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TitleSequence, TarvoEngine::GameBehaviour)
    QV_FIELDS(TitleSequence, GAME_TITLE_SEQUENCE_FIELDS)
  public:
    // The device generations that get the unsupported-device screen.
    static constexpr int32_t kFirstUnsupportedGeneration = 1, kLastUnsupportedGeneration = 9;
    static constexpr float kFadeSeconds = 1.0f;

    void Awake();
    void Start();
    void Update();

    bool get_LinkActive() const { return linkActive; }
    qv::Ref<TarvoEngine::AsyncOperation> get_LoadOperation() const { return loadOperation; }

    // The completion callbacks: the loading screen has covered the screen, the fader is black, the
    // fader is clear again, the loading screen has lifted.
    void OnOverlayCovered();
    void OnScreenBlack();
    void OnScreenClear();
    void OnFrontEndShown();
};
#undef GAME_TITLE_SEQUENCE_FIELDS
} // namespace Game
