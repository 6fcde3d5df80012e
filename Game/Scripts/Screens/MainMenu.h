/*
 * Most behaviour is declared here and defined out of line, while the short handlers show how a
 * change of screen begins. Handlers that only open a screen pass its index to ShowScreen with
 * animation on, so that method is their common path. currentScreen, nextScreen and transition hold
 * the state of a change between calls, and outside code reads them through getters. Screens are
 * plain integers from 0 to 10, with 11 standing for none. The two macros list the fields and
 * statics once, feed QV_FIELDS and QV_STATICS inside the class, and are undefined at the end so
 * they do not leak into including files.
 */
#pragma once
// The front end: brings up the game's services, fades in from black, opens the screen the level
// loader's return reason asks for, switches among eleven screens by fading their PanelGroupAlpha
// out and in, plays the title clips around the game menu (screen 3), starts the theme after a
// delay, handles the screens' buttons and raises the save-changed alert when the current slot's
// cloud copy changed while a slot's screens show.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
// Forward declarations are enough because these types appear here only inside qv::Ref. Code that
// uses the object behind such a reference needs the type's own header.
class LevelLoader;
class MusicManager;
class LoadingScreen;
class PanelGroupAlpha;

// Each entry gives access, type, name and starting value; an empty last argument names no starting
// value. The 11 given to currentScreen and nextScreen is kNoScreen written as a literal, so it has
// to change whenever that constant does.
#define GAME_MAIN_MENU_FIELDS(F)                                                                                       \
    F(public, qv::Ref<LevelLoader>, levelLoaderPrefab, )                                                               \
    F(public, qv::Ref<TarvoEngine::Component>, titleObject, )                                                          \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Component>>>, screens, )                                          \
    F(public, qv::Ref<TarvoEngine::Behaviour>, inputComponent, )                                                       \
    F(public, qv::Ref<MusicManager>, musicManagerPrefab, )                                                             \
    F(public, qv::Ref<LoadingScreen>, loadingScreenPrefab, )                                                           \
    F(public, float, fadeTime, 0.25f)                                                                                  \
    F(public, float, gameMenuFadeTime, 2.0f)                                                                           \
    F(public, qv::Ref<TarvoEngine::Component>, backgroundObject, )                                                     \
    F(public, qv::Ref<TarvoEngine::Component>, menuBackground, )                                                       \
    F(public, float, musicDelay, 0.6f)                                                                                 \
    F(private_nonserialized, int32_t, currentScreen, 11)                                                               \
    F(private_nonserialized, int32_t, nextScreen, 11)                                                                  \
    F(private_nonserialized, int32_t, transition, )                                                                    \
    F(private_nonserialized, int32_t, selectedLevel, -1)                                                               \
    F(private_nonserialized, bool, cloudAlertShown, )                                                                  \
    F(private_nonserialized, bool, titleShown, )                                                                       \
    F(private_nonserialized, bool, titleReversing, )                                                                   \
    F(private_nonserialized, bool, introWaiting, )                                                                     \
    F(private_nonserialized, bool, waitingForFader, true)                                                              \
    F(private_nonserialized, float, musicCountdown, )                                                                  \
    F(private_nonserialized, int32_t, gameMenuShows, )                                                                 \
    F(private_nonserialized, int32_t, missingScreensWarned, )
// Held by the class and not by one menu object, so a value set through one MainMenu is still there
// for the next one created.
#define GAME_MAIN_MENU_STATICS(F) F(public, bool, s_IntroPlayed, )
class MainMenu final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MainMenu, TarvoEngine::GameBehaviour)
    QV_FIELDS(MainMenu, GAME_MAIN_MENU_FIELDS)
    QV_STATICS(MainMenu, GAME_MAIN_MENU_STATICS)
  public:
    static constexpr int32_t kScreenCount = 11;
    // Equal to kScreenCount and one past the last valid index, 10, so it can't name a real screen.
    // With a twelfth screen, 11 would become a real index, and this constant, kScreenCount and
    // both field defaults would have to become 12 together.
    static constexpr int32_t kNoScreen = 11;
    // The named indexes skip 2, 8 and 9, which the handlers below pass as literals. Renumbering
    // the screens therefore means checking those handlers as well as these constants.
    static constexpr int32_t kSlotScreen = 0;
    static constexpr int32_t kCreateSlotScreen = 1;
    static constexpr int32_t kGameMenuScreen = 3;
    static constexpr int32_t kLevelScreen = 4;
    static constexpr int32_t kLevelChosenScreen = 5;
    static constexpr int32_t kCreditsScreen = 6;
    static constexpr int32_t kLastLevelScreen = 7;
    static constexpr int32_t kOptionsScreen = 10;
    // A compile-time constant, unlike fadeTime (0.25 by default) and gameMenuFadeTime (2.0 by
    // default), which are fields and can differ from one menu object to another.
    static constexpr float kFirstFadeTime = 2.0f;

    void Awake();
    void Start();
    void Update();

    void ShowScreen(int32_t index, bool animated);
    void SelectSlot(int32_t slot);
    void SelectLevel(int32_t level);
    void CreateSlotFromName();
    void ContinueGame();

    // Button handlers, called by message name.
    void OnOpenCredits() { ShowScreen(kCreditsScreen, true); }
    // Because handlers are found by name, renaming one breaks its button without any compile
    // error.
    void OnOpenOptions() { ShowScreen(kOptionsScreen, true); }
    void OnOpenScreen2() { ShowScreen(2, true); }
    void OnBackToSlots() { ShowScreen(kSlotScreen, true); }
    void OnBackToSlotsAfterSave();
    void OnDeleteSlot();
    void OnOpenScreen9() { ShowScreen(9, true); }
    void OnOpenGameMenu() { ShowScreen(kGameMenuScreen, true); }
    void OnCloseOptions();
    void OnOpenScreen8() { ShowScreen(8, true); }
    void OnResetProgress();
    void OnOpenLevelSelection() { ShowScreen(kLevelScreen, true); }
    void OnBackToLevelSelection();
    // This handler and OnContinue only forward to public methods, so code that calls
    // CreateSlotFromName or ContinueGame directly takes the same path as the button.
    void OnConfirmSlotName() { CreateSlotFromName(); }
    void OnContinue() { ContinueGame(); }
    void OnPlay();
    void OnNewGame();
    void OnStartLevel();

    // Reads 11 (kNoScreen) on a fresh menu, as get_NextScreen does, so compare with kNoScreen
    // before using either result as an index.
    int32_t get_CurrentScreen() const { return currentScreen; }
    int32_t get_NextScreen() const { return nextScreen; }
    int32_t get_Transition() const { return transition; }
    // Starts at -1, which is no valid array index, so check for it before looking up a level.
    int32_t get_SelectedLevel() const { return selectedLevel; }
    bool get_CloudAlertShown() const { return cloudAlertShown; }
    bool get_IntroWaiting() const { return introWaiting; }
    // The screen's panel group, null when it has none.
    qv::Ref<PanelGroupAlpha> GroupOf(int32_t index);

  private:
    qv::Ref<TarvoEngine::Component> Screen(int32_t index);
    void ShowScreenObject(int32_t index);
    void HideScreenObject(int32_t index);
    float FadeInTime(int32_t index);
    qv::Ref<PanelGroupAlpha> CheckedGroup(int32_t index);
    void StartFrontEnd();
    void ChooseFirstScreen();
    void PlayTitleAnimation(int32_t index, int32_t phase);
    void CheckCloudChange();
    void SetInputEnabled(bool on);
};
#undef GAME_MAIN_MENU_FIELDS
#undef GAME_MAIN_MENU_STATICS
} // namespace Game
