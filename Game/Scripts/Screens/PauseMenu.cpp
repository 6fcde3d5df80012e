/*
 * Runs the pause menu as a small fade state machine. When fading, ShowPanel only sets up
 * CurrentPanel, NextPanel and FadeState; Update then moves the current panel's alpha frame by
 * frame and swaps panels once the old one is invisible. Open fades in the backdrop with the main
 * panel already active and pauses the game, while Close fades the backdrop out and resumes it.
 * Input goes off when a fade-out starts and returns only after the following fade-in has finished.
 */
#include "Game/Scripts/Screens/PauseMenu.h"

#include "Game/Core/LevelLoader.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/Scripts/Screens/OptionsScreen.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

// The strings are the names the buttons call, so a renamed handler needs the same change wherever
// a button refers to it.
QV_DEFINE_TYPE(Game::PauseMenu, "", "PauseMenu")
{
    t.Method<&PauseMenu::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&PauseMenu::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PauseMenu::Open>("Open");
    t.Method<&PauseMenu::Close>("Close");
    t.Method<&PauseMenu::ShowPanel>("ShowPanel");
    t.Method<&PauseMenu::Hide>("Hide");
    t.Method<&PauseMenu::OnQuit>("OnQuit");
    t.Method<&PauseMenu::OnQuitCancel>("OnQuitCancel");
    t.Method<&PauseMenu::OnQuitConfirm>("OnQuitConfirm");
    t.Method<&PauseMenu::OnRestart>("OnRestart");
    t.Method<&PauseMenu::OnRestartCancel>("OnRestartCancel");
    t.Method<&PauseMenu::OnRestartConfirm>("OnRestartConfirm");
    t.Method<&PauseMenu::OnSkipCancel>("OnSkipCancel");
    t.Method<&PauseMenu::OnSkipConfirm>("OnSkipConfirm");
    t.Method<&PauseMenu::OnHiddenTap>("OnHiddenTap");
    t.Method<&PauseMenu::OnOptions>("OnOptions");
    t.Method<&PauseMenu::OnOptionsBack>("OnOptionsBack");
}

namespace Game
{
namespace
{
constexpr char16_t kNoInput[] = u"PauseMenu: no WidgetEventCamera on the menu or below it";
constexpr char kMissingPanel[] = "PauseMenu: missing panel ";

bool ShowsOnScreen(const qv::Ref<TarvoEngine::Component>& c)
{
    // A missing instance counts as not showing, so Open still works without a loading screen or
    // fader.
    return qv::IsLive(c.get()) && c->get_gameObject()->get_activeSelf();
}
} // namespace

qv::Ref<TarvoEngine::Component> PauseMenu::Panel(int32_t index)
{
    // kNoPanel (6) fails this range check and gives null, which turns SetPanelActive and
    // SetPanelAlpha into no-ops for it. Update and ShowPanel rely on that when no panel is current
    // or next. The array set on the object may also be shorter than six.
    if (index < 0 || index >= kPanelCount || Panels.IsNull() || index >= Panels->Length())
        return nullptr;
    qv::Ref<TarvoEngine::Component> panel = Panels->Data()[index];
    return qv::IsLive(panel.get()) ? panel : nullptr;
}

qv::Ref<PanelGroupAlpha> PauseMenu::Group(int32_t index)
{
    qv::Ref<TarvoEngine::Component> panel = Panel(index);
    return panel.IsNull() ? nullptr : panel->get_gameObject()->GetComponent<PanelGroupAlpha>();
}

void PauseMenu::SetPanelAlpha(int32_t index, float alpha)
{
    if (qv::Ref<PanelGroupAlpha> group = Group(index); qv::IsLive(group.get()))
        group->SetAlpha(alpha, true);
}

void PauseMenu::SetPanelActive(int32_t index, bool on)
{
    qv::Ref<TarvoEngine::Component> panel = Panel(index);
    if (panel.IsNull())
        return;
    // Turning on the options panel goes through its OptionsScreen's own Show. Without that
    // component, and whenever a panel is turned off, the plain activation below is used.
    if (index == 2 && on)
    {
        if (qv::Ref<OptionsScreen> options = panel->get_gameObject()->GetComponent<OptionsScreen>();
            qv::IsLive(options.get()))
        {
            options->Show();
            return;
        }
    }
    SceneUtil::SetActiveRecursively(panel->get_gameObject(), on);
}

void PauseMenu::SetInputEnabled(bool on)
{
    // Awake may have found no input component; the menu then still fades, but has no input to
    // switch.
    if (qv::IsLive(InputComponent.get()))
        InputComponent->set_enabled(on);
}

void PauseMenu::Awake()
{
    for (int32_t i = 0; i < kPanelCount; ++i)
        if (qv::Ref<TarvoEngine::Component> panel = Panel(i); !panel.IsNull())
            SceneUtil::SetActiveRecursively(panel->get_gameObject(), false);
    // Open activates the main panel without setting its alpha, so on the first opening it is
    // visible because of this 1.
    for (int32_t i = 0; i < kPanelCount; ++i)
        SetPanelAlpha(i, 1.0f);
    CurrentPanel = kNoPanel;
    InputComponent = get_gameObject()->GetComponentInChildren<WidgetEventCamera>(true);
    const bool found = qv::IsLive(InputComponent.get());
    GameDebug::Assert(found, qv::Ref<System::String>(QV_STR(kNoInput)));
    if (!found)
    {
        GameDebug::Warn(QV_STR(kNoInput), this);
        return;
    }
    // Input stays off until Open, since no panel is showing yet.
    InputComponent->set_enabled(false);
    // The event camera hit-tests through its camera, as the HUD's does.
    if (InputComponent->get_gameObject()->GetComponent<TarvoEngine::Camera>().IsNull())
        InputComponent->get_gameObject()->AddComponent<TarvoEngine::Camera>();
}

void PauseMenu::Open()
{
    // Both refusals come before any state changes, so a refused Open neither pauses the game nor
    // starts a fade.
    if (qv::Ref<LoadingScreen> loading = LoadingScreen::get_Instance(); ShowsOnScreen(loading))
        return;
    if (qv::Ref<ScreenFader> fader = ScreenFader::get_Instance(); ShowsOnScreen(fader))
        return;
    // Starts the fade's clock here, so that the first step in Update does not include time from
    // before the opening.
    LastRealTime = TarvoEngine::Time::get_realtimeSinceStartup();
    SetInputEnabled(true);
    // The main panel is switched on directly and only the backdrop is faded in. CurrentPanel is
    // the backdrop until that fade ends, when Update moves it to 1.
    if (qv::Ref<TarvoEngine::Component> main = Panel(1); !main.IsNull())
        SceneUtil::SetActiveRecursively(main->get_gameObject(), true);
    if (qv::IsLive(ExtraObject.get()))
        SceneUtil::SetActiveRecursively(ExtraObject, true);
    ShowPanel(0, true);
    if (qv::Ref<PauseManager> pause = PauseManager::get_Instance(); qv::IsLive(pause.get()))
        pause->SetPaused(true, true);
    TapCount = 0;
    if (qv::IsLive(TitleLabel.get()))
        if (qv::Ref<LocalizeComponent> title = TitleLabel->GetComponent<LocalizeComponent>(); qv::IsLive(title.get()))
        {
            qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
            // Without a live loader the title falls back to TitleKeyA.
            const bool single = qv::IsLive(loader.get()) && loader->IsSingleLevelMode();
            title->key = single ? TitleKeyB : TitleKeyA;
            title->Localize();
        }
}

void PauseMenu::Close()
{
    // Once the menu is open the current panel is 1 or a later one, so the backdrop is named here
    // to make it the panel that fades out.
    CurrentPanel = 0;
    ShowPanel(kNoPanel, true);
    // The pause is lifted at once, while the fade-out is still to run in Update.
    if (qv::Ref<PauseManager> pause = PauseManager::get_Instance(); qv::IsLive(pause.get()))
        pause->SetPaused(false, true);
    SetInputEnabled(false);
}

void PauseMenu::ShowPanel(int32_t panel, bool fade)
{
    // Each panel change restarts the hidden tap count, so the taps must all fall within one stay
    // on a panel.
    TapCount = 0;
    // With a panel already up, the new one has to wait: Update activates NextPanel only after the
    // old panel reaches alpha 0. The new panel's alpha is set to 0 now so that it does not flash
    // at its old value when activated.
    if (fade && CurrentPanel != kNoPanel)
    {
        FadeState = kFadingOut;
        NextPanel = panel;
        if (panel != kNoPanel)
        {
            const bool exists = !Panel(panel).IsNull();
            GameDebug::Assert(exists, System::String::FromUtf8(std::string(kMissingPanel) + std::to_string(panel)));
            SetPanelAlpha(panel, 0.0f);
        }
        SetInputEnabled(false);
    }
    else if (fade)
    {
        // Nothing is showing, so there is no fade-out and the panel can be activated at once, at
        // alpha 0.
        SetPanelActive(panel, true);
        FadeState = kFadingIn;
        CurrentPanel = panel;
        NextPanel = kNoPanel;
        SetPanelAlpha(panel, 0.0f);
    }
    else
    {
        SetPanelActive(CurrentPanel, false);
        SetPanelActive(panel, true);
        CurrentPanel = panel;
        SetPanelAlpha(panel, 1.0f);
    }
}

void PauseMenu::Update()
{
    // The clock is read before the idle check. Otherwise a fade starting after a long idle stretch
    // would count all that time as its first step and finish in one frame.
    const float now = TarvoEngine::Time::get_realtimeSinceStartup();
    const float dt = now - LastRealTime;
    LastRealTime = now;
    if (FadeState == kIdle)
        return;
    qv::Ref<PanelGroupAlpha> group = Group(CurrentPanel);
    const bool exists = qv::IsLive(group.get());
    GameDebug::Assert(exists, System::String::FromUtf8(std::string(kMissingPanel) + std::to_string(CurrentPanel)));
    // Share of a full fade covered by this frame. With FadeDuration 0.25 and frames of 0.0625 s
    // the step is 0.25, so a fade-out goes 0.75, 0.5, 0.25, 0 and swaps on the fourth frame. A
    // duration of 0 or less finishes the fade in one step.
    const float step = FadeDuration > 0 ? dt / FadeDuration : 1.0f;
    float alpha = exists ? group->get_Alpha() : 0.0f;
    if (FadeState == kFadingOut)
    {
        alpha -= step;
        // A missing group starts at 0 and only goes down, so an alpha above 0 means that group is
        // live.
        if (alpha > 0)
        {
            group->SetAlpha(alpha, false);
            return;
        }
        if (exists)
            group->SetAlpha(0.0f, false);
        SetPanelActive(CurrentPanel, false);
        SetPanelActive(NextPanel, true);
        CurrentPanel = NextPanel;
        NextPanel = kNoPanel;
        // After a Close the next panel is kNoPanel, so the fade ends here and input stays off.
        // Otherwise the new panel starts fading in on the next frame.
        FadeState = CurrentPanel == kNoPanel ? kIdle : kFadingIn;
        return;
    }
    alpha += step;
    if (alpha < 1)
    {
        if (exists)
            group->SetAlpha(alpha, false);
        return;
    }
    // The last step may overshoot, so the final alpha is set to exactly 1.
    if (exists)
        group->SetAlpha(1.0f, false);
    FadeState = kIdle;
    SetInputEnabled(true);
    // The backdrop stays shown; the main panel counts as current from here on.
    if (CurrentPanel == 0)
        CurrentPanel = 1;
}

void PauseMenu::Hide()
{
    // Leaves panels and fade state as they are; the confirm handlers call this after asking for
    // another level or the menu, so that no further press gets through.
    SetInputEnabled(false);
    if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
        hud->SetInputComponentEnabled(false);
}

void PauseMenu::OnQuit()
{
    ShowPanel(4, true);
}

void PauseMenu::OnQuitCancel()
{
    ShowPanel(1, true);
}

void PauseMenu::OnQuitConfirm()
{
    // Needs live PauseManager and LevelLoader instances, while Open and Close skip a missing
    // PauseManager.
    PauseManager::get_Instance()->SetPaused(false, false);
    LevelLoader::get_Instance()->ReturnToMenu();
    Hide();
}

void PauseMenu::OnRestart()
{
    ShowPanel(3, true);
}

void PauseMenu::OnRestartCancel()
{
    ShowPanel(1, true);
}

void PauseMenu::OnRestartConfirm()
{
    PauseManager::get_Instance()->SetPaused(false, false);
    LevelLoader::get_Instance()->RestartLevel();
    Hide();
}

void PauseMenu::OnSkipCancel()
{
    ShowPanel(1, true);
}

void PauseMenu::OnSkipConfirm()
{
    LevelLoader::get_Instance()->SkipLevel();
    PauseManager::get_Instance()->SetPaused(false, true);
    Hide();
}

void PauseMenu::OnHiddenTap()
{
    qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
    // On the last level there is nothing to skip to, so taps are not even counted.
    if (loader->get_CurrentLevelIndex() >= loader->get_LastLevelIndex())
        return;
    // Taps one to four stop here; the fifth opens the skip confirmation.
    if (++TapCount < kHiddenTaps)
        return;
    TapCount = 0;
    ShowPanel(5, true);
}

void PauseMenu::OnOptions()
{
    ShowPanel(2, true);
}

void PauseMenu::OnOptionsBack()
{
    ShowPanel(1, true);
    // ShowPanel has only started the fade, so the options panel is still active while its settings
    // are saved; Update switches it off later.
    if (qv::Ref<TarvoEngine::Component> panel = Panel(2); !panel.IsNull())
        if (qv::Ref<OptionsScreen> options = panel->get_gameObject()->GetComponent<OptionsScreen>();
            qv::IsLive(options.get()))
            options->SaveIfChanged();
}
} // namespace Game
