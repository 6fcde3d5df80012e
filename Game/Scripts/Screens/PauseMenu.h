#pragma once
// The in-game pause screen: six panels (0 backdrop, 1 main, 2 options, 3 restart, 4 quit and 5 skip
// confirmations; 6 is none) cross-faded through their objects' PanelGroupAlpha on real time, so
// the frozen game clock never stops the menu that would resume it. Buttons call the handlers by
// name; five taps on a hidden spot open the skip panel before the last level.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_PAUSE_MENU_FIELDS(F)                                                                                      \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Component>>>, Panels, )                                           \
    F(public, qv::Ref<TarvoEngine::GameObject>, TitleLabel, )                                                          \
    F(public, qv::Ref<System::String>, TitleKeyA, )                                                                    \
    F(public, qv::Ref<System::String>, TitleKeyB, )                                                                    \
    F(public, qv::Ref<TarvoEngine::GameObject>, ExtraObject, )                                                         \
    F(public, float, FadeDuration, 0.25f)                                                                              \
    F(private_nonserialized, int32_t, CurrentPanel, 6)                                                                 \
    F(private_nonserialized, int32_t, NextPanel, 6)                                                                    \
    F(private_nonserialized, qv::Ref<TarvoEngine::Behaviour>, InputComponent, )                                        \
    F(private_nonserialized, int32_t, FadeState, )                                                                     \
    F(private_nonserialized, float, LastRealTime, )                                                                    \
    F(private_nonserialized, int32_t, TapCount, )
class PauseMenu final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PauseMenu, TarvoEngine::GameBehaviour)
    QV_FIELDS(PauseMenu, GAME_PAUSE_MENU_FIELDS)
  public:
    static constexpr int32_t kPanelCount = 6;
    static constexpr int32_t kNoPanel = 6;
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kFadingOut = 1;
    static constexpr int32_t kFadingIn = 2;
    static constexpr int32_t kHiddenTaps = 5;

    void Awake();
    void Update();
    // Refused while the loading screen or the screen fader shows.
    void Open();
    void Close();
    void ShowPanel(int32_t panel, bool fade);
    // Switches off the menu's input and the HUD's.
    void Hide();

    void OnQuit();
    void OnQuitCancel();
    void OnQuitConfirm();
    void OnRestart();
    void OnRestartCancel();
    void OnRestartConfirm();
    void OnSkipCancel();
    void OnSkipConfirm();
    void OnHiddenTap();
    void OnOptions();
    void OnOptionsBack();

    int32_t get_CurrentPanel() const { return CurrentPanel; }
    int32_t get_NextPanel() const { return NextPanel; }
    int32_t get_FadeState() const { return FadeState; }
    int32_t get_TapCount() const { return TapCount; }
    qv::Ref<TarvoEngine::Behaviour> get_InputComponent() const { return InputComponent; }

  private:
    qv::Ref<TarvoEngine::Component> Panel(int32_t index);
    qv::Ref<class PanelGroupAlpha> Group(int32_t index);
    void SetPanelAlpha(int32_t index, float alpha);
    void SetPanelActive(int32_t index, bool on);
    void SetInputEnabled(bool on);
};
#undef GAME_PAUSE_MENU_FIELDS
} // namespace Game
