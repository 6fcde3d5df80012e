/*
 * Runs the front end as a set of numbered screens, one of them current, and fades between them
 * through their panel groups. Awake creates the services the menu needs, Start hides everything,
 * and Update picks the first screen once the screen fader is done. ShowScreen is the common way to
 * change screens: it records the target and a phase (1 fades the old screen out, 2 fades the new
 * one in), and Update carries the phases on and enables input at the end. The button handlers act
 * on the progress, save or level services and mostly finish with ShowScreen. Between transitions
 * Update also watches for a conflicting cloud save.
 */
#include "Game/Scripts/Screens/MainMenu.h"

#include "Game/Core/Cloud/CloudSave.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Screens/CreditsScreen.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/Scripts/Screens/OptionsScreen.h"
#include "Game/Scripts/Screens/SelectGameScreen.h"
#include "Game/Scripts/Screens/SelectLevelScreen.h"
#include "Game/Scripts/Screens/SelectSlotScreen.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::MainMenu, "", "MainMenu")
{
    t.Method<&MainMenu::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&MainMenu::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MainMenu::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&MainMenu::ShowScreen>("ShowScreen");
    t.Method<&MainMenu::SelectSlot>("SelectSlot");
    t.Method<&MainMenu::SelectLevel>("SelectLevel");
    t.Method<&MainMenu::CreateSlotFromName>("CreateSlotFromName");
    t.Method<&MainMenu::ContinueGame>("ContinueGame");
    t.Method<&MainMenu::OnOpenCredits>("OnOpenCredits");
    t.Method<&MainMenu::OnOpenOptions>("OnOpenOptions");
    t.Method<&MainMenu::OnOpenScreen2>("OnOpenScreen2");
    t.Method<&MainMenu::OnBackToSlots>("OnBackToSlots");
    t.Method<&MainMenu::OnBackToSlotsAfterSave>("OnBackToSlotsAfterSave");
    t.Method<&MainMenu::OnDeleteSlot>("OnDeleteSlot");
    t.Method<&MainMenu::OnOpenScreen9>("OnOpenScreen9");
    t.Method<&MainMenu::OnOpenGameMenu>("OnOpenGameMenu");
    t.Method<&MainMenu::OnCloseOptions>("OnCloseOptions");
    t.Method<&MainMenu::OnOpenScreen8>("OnOpenScreen8");
    t.Method<&MainMenu::OnResetProgress>("OnResetProgress");
    t.Method<&MainMenu::OnOpenLevelSelection>("OnOpenLevelSelection");
    t.Method<&MainMenu::OnBackToLevelSelection>("OnBackToLevelSelection");
    t.Method<&MainMenu::OnConfirmSlotName>("OnConfirmSlotName");
    t.Method<&MainMenu::OnContinue>("OnContinue");
    t.Method<&MainMenu::OnPlay>("OnPlay");
    t.Method<&MainMenu::OnNewGame>("OnNewGame");
    t.Method<&MainMenu::OnStartLevel>("OnStartLevel");
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
namespace
{
constexpr char kNoGroup[] = "MainMenu: no PanelGroupAlpha on screen ";

// Accepts a null or destroyed component and answers null, which callers treat as having no
// animation.
qv::Ref<TarvoEngine::Animation> AnimationOf(const qv::Ref<TarvoEngine::Component>& c)
{
    return qv::IsLive(c.get()) ? c->get_gameObject()->GetComponent<TarvoEngine::Animation>() : nullptr;
}

// A legacy clip from its start (forwards) or its end (backwards); a missing clip plays nothing.
void PlayClip(const qv::Ref<TarvoEngine::Animation>& animation, qv::Ref<System::String> clip, bool forwards)
{
    if (!qv::IsLive(animation.get()))
        return;
    qv::Ref<TarvoEngine::AnimationState> state = animation->get_Item(clip);
    if (!qv::IsLive(state.get()))
        return;
    state->set_speed(forwards ? 1.0f : -1.0f);
    // Backwards play has to begin at the clip's end; at speed -1 from time 0 there would be
    // nothing left to play.
    state->set_time(forwards ? 0.0f : state->get_length());
    animation->Play(clip);
}
} // namespace

qv::Ref<TarvoEngine::Component> MainMenu::Screen(int32_t index)
{
    // The array comes from scene data and may be missing or shorter than kScreenCount, so both
    // limits are checked. A destroyed entry is returned as plain null, leaving callers a single
    // null test.
    if (index < 0 || index >= kScreenCount || screens.IsNull() || index >= screens->Length())
        return nullptr;
    qv::Ref<TarvoEngine::Component> screen = screens->Data()[index];
    return qv::IsLive(screen.get()) ? screen : nullptr;
}

qv::Ref<PanelGroupAlpha> MainMenu::GroupOf(int32_t index)
{
    qv::Ref<TarvoEngine::Component> screen = Screen(index);
    return screen.IsNull() ? nullptr : screen->get_gameObject()->GetComponent<PanelGroupAlpha>();
}

qv::Ref<PanelGroupAlpha> MainMenu::CheckedGroup(int32_t index)
{
    qv::Ref<PanelGroupAlpha> group = GroupOf(index);
    const bool found = qv::IsLive(group.get());
    GameDebug::Assert(found, System::String::FromUtf8(kNoGroup + std::to_string(index)));
    // For paths that cannot go on without a group: after the assert it throws instead of returning
    // null. ShowScreen tests GroupOf first, so an index without a group is turned away there.
    if (!found)
        qv::ThrowNullReference();
    return group;
}

void MainMenu::ShowScreenObject(int32_t index)
{
    qv::Ref<TarvoEngine::Component> screen = Screen(index);
    if (screen.IsNull())
        return;
    qv::Ref<TarvoEngine::GameObject> go = screen->get_gameObject();
    // Counted before the fade in begins, so FadeInTime sees 1 during the first showing.
    if (index == kGameMenuScreen)
        ++gameMenuShows;
    // The first component found decides how the screen opens, and its own Show does the work. The
    // slot and level screens also receive this menu. A screen with none of these components just
    // has its whole object tree activated.
    if (qv::Ref<SelectSlotScreen> slots = go->GetComponent<SelectSlotScreen>(); qv::IsLive(slots.get()))
        slots->Show(this);
    else if (qv::Ref<SelectLevelScreen> levels = go->GetComponent<SelectLevelScreen>(); qv::IsLive(levels.get()))
        levels->Show(this);
    else if (qv::Ref<OptionsScreen> options = go->GetComponent<OptionsScreen>(); qv::IsLive(options.get()))
        options->Show();
    else if (qv::Ref<SelectGameScreen> game = go->GetComponent<SelectGameScreen>(); qv::IsLive(game.get()))
        game->Show();
    else if (qv::Ref<SlotNameScreen> naming = go->GetComponent<SlotNameScreen>(); qv::IsLive(naming.get()))
        naming->Show();
    else if (qv::Ref<CreditsScreen> credits = go->GetComponent<CreditsScreen>(); qv::IsLive(credits.get()))
        credits->Show();
    else
        SceneUtil::SetActiveRecursively(go, true);
}

void MainMenu::HideScreenObject(int32_t index)
{
    if (qv::Ref<TarvoEngine::Component> screen = Screen(index); !screen.IsNull())
        SceneUtil::SetActiveRecursively(screen->get_gameObject(), false);
}

float MainMenu::FadeInTime(int32_t index)
{
    if (index == kGameMenuScreen)
        if (qv::Ref<TarvoEngine::Component> screen = Screen(index); !screen.IsNull())
            if (qv::Ref<SelectGameScreen> game = screen->get_gameObject()->GetComponent<SelectGameScreen>();
                qv::IsLive(game.get()))
            {
                // Passed by reference with the ordinary fade time as its starting value, which
                // remains the result if the call leaves it untouched.
                float duration = fadeTime;
                game->GetFirstFadeInDuration(duration);
                return duration;
            }
    // Reached for a game menu without a live SelectGameScreen: its first showing uses the special
    // fade time, later ones the ordinary one.
    if (index == kGameMenuScreen && gameMenuShows <= 1)
        return gameMenuFadeTime;
    if (index == kLevelScreen)
        if (qv::Ref<TarvoEngine::Component> screen = Screen(index); !screen.IsNull())
            if (qv::Ref<SelectLevelScreen> levels = screen->get_gameObject()->GetComponent<SelectLevelScreen>();
                qv::IsLive(levels.get()))
                return levels->GetTransitionTime();
    return fadeTime;
}

void MainMenu::SetInputEnabled(bool on)
{
    if (qv::IsLive(inputComponent.get()))
        inputComponent->set_enabled(on);
}

void MainMenu::Awake()
{
    // A loader or music manager is created only if none is alive, so entering the menu again
    // reuses the existing one. LoadingScreen::Create makes the same kind of check itself.
    if (!qv::IsLive(LevelLoader::get_Instance().get()) && qv::IsLive(levelLoaderPrefab.get()))
        TarvoEngine::Object::Instantiate(levelLoaderPrefab);
    ScreenFader::EnsureInstance();
    if (!qv::IsLive(MusicManager::get_Instance().get()) && qv::IsLive(musicManagerPrefab.get()))
        MusicManager::Create(musicManagerPrefab);
    if (qv::IsLive(loadingScreenPrefab.get()))
        LoadingScreen::Create(loadingScreenPrefab);
    cloudAlertShown = false;
    // Holds back the first screen until Update finds the screen fader finished.
    waitingForFader = true;
}

void MainMenu::Start()
{
    for (int32_t i = 0; i < kScreenCount; ++i)
        HideScreenObject(i);
    if (qv::IsLive(titleObject.get()))
        SceneUtil::SetActiveRecursively(titleObject->get_gameObject(), false);
    // Every group starts transparent, so the first fade in begins from 0.
    for (int32_t i = 0; i < kScreenCount; ++i)
        if (qv::Ref<PanelGroupAlpha> group = GroupOf(i); qv::IsLive(group.get()))
            group->SetAlpha(0.0f, true);
    currentScreen = kNoScreen;
    SetInputEnabled(false);
    // Update starts the theme when this countdown crosses zero; a delay of zero or less never
    // starts counting, so no theme is started from here.
    musicCountdown = musicDelay;
}

void MainMenu::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (musicCountdown > 0)
    {
        musicCountdown -= dt;
        if (musicCountdown <= 0)
            if (qv::Ref<MusicManager> music = MusicManager::get_Instance(); qv::IsLive(music.get()))
                music->PlayTheme();
    }
    // The title stays active while its clip runs backwards and is hidden once the clip stops, or
    // at once if it has no animation.
    if (titleReversing)
        if (qv::Ref<TarvoEngine::Animation> a = AnimationOf(titleObject);
            !qv::IsLive(a.get()) || !a->IsPlaying(L::MainMenuTitleClip()))
        {
            titleReversing = false;
            SceneUtil::SetActiveRecursively(titleObject->get_gameObject(), false);
        }
    if (waitingForFader)
    {
        qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
        // A missing fader counts as finished, so the menu does not wait forever.
        if (!qv::IsLive(fader.get()) || !fader->IsFading())
        {
            // The animated transition this may start is picked up further down in the same Update.
            StartFrontEnd();
            waitingForFader = false;
        }
    }
    // Cloud changes are looked at only between transitions, so the alert never appears in the
    // middle of a fade.
    if (transition == 0)
    {
        CheckCloudChange();
        return;
    }
    // Both phases work on the current screen's group: the outgoing screen in phase 1, the incoming
    // one in phase 2, since currentScreen changes between them.
    qv::Ref<PanelGroupAlpha> group = CheckedGroup(currentScreen);
    float alpha = group->get_Alpha();
    if (transition == 1)
    {
        // With a fade time of 0.5 and a frame of 0.1 seconds, alpha falls by 0.2 per frame. A fade
        // time of zero or less ends the phase in one frame and avoids the division.
        alpha -= fadeTime > 0 ? dt / fadeTime : 1.0f;
        if (alpha > 0)
        {
            group->SetAlpha(alpha, false);
            return;
        }
        group->SetAlpha(0.0f, false);
        // The swap happens while the old screen is fully transparent. The new one begins its fade
        // on the next Update.
        HideScreenObject(currentScreen);
        ShowScreenObject(nextScreen);
        currentScreen = nextScreen;
        nextScreen = kNoScreen;
        transition = 2;
        PlayTitleAnimation(currentScreen, 2);
        return;
    }
    // The game menu stays at its present alpha until the title's intro has stopped. The flag set
    // afterwards is static, so later menus play the title clip in place of the intro.
    if (introWaiting)
    {
        if (qv::Ref<TarvoEngine::Animation> a = AnimationOf(titleObject); qv::IsLive(a.get()) && a->get_isPlaying())
            return;
        introWaiting = false;
        S().s_IntroPlayed = true;
    }
    const float t = FadeInTime(currentScreen);
    alpha += t > 0 ? dt / t : 1.0f;
    if (alpha < 1)
    {
        group->SetAlpha(alpha, false);
        return;
    }
    group->SetAlpha(1.0f, false);
    // Input comes back only here for animated changes, once the new screen is fully opaque.
    transition = 0;
    SetInputEnabled(true);
}

void MainMenu::ShowScreen(int32_t index, bool animated)
{
    // A place the scene left without its screen (bad scene data): the menu stays where it is, usable,
    // and the place is warned about once.
    if (!qv::IsLive(GroupOf(index).get()))
    {
        // One bit per screen, for example 1 << 3 = 8 for screen 3, so each screen in range gets
        // its own single warning.
        const int32_t bit = index >= 0 && index < kScreenCount ? 1 << index : 0;
        GameDebug::Assert(false, System::String::FromUtf8(kNoGroup + std::to_string(index)));
        if ((missingScreensWarned & bit) == 0)
            GameDebug::Warn(
                System::String::FromUtf8(kNoGroup + std::to_string(index) + "; the menu stays on its screen"), this);
        missingScreensWarned |= bit;
        return;
    }
    // The immediate path swaps the screens within this call and leaves input enabled; no title
    // animation is played.
    if (!animated)
    {
        HideScreenObject(currentScreen);
        ShowScreenObject(index);
        currentScreen = index;
        CheckedGroup(index)->SetAlpha(1.0f, true);
        SetInputEnabled(true);
        return;
    }
    // With no screen to fade out, phase 1 is skipped. Input needs no change, as Start turned it
    // off and Update enables it when the fade ends.
    if (currentScreen == kNoScreen)
    {
        ShowScreenObject(index);
        currentScreen = index;
        nextScreen = kNoScreen;
        transition = 2;
        CheckedGroup(index)->SetAlpha(0.0f, true);
        PlayTitleAnimation(index, 2);
        return;
    }
    nextScreen = index;
    transition = 1;
    // Keeps the menu's input off for both phases, until Update finishes the fade in.
    SetInputEnabled(false);
    PlayTitleAnimation(currentScreen, 1);
}

void MainMenu::StartFrontEnd()
{
    ScreenFader::EnsureInstance();
    // Covered in opaque black first, so the fade to clear begun by ChooseFirstScreen starts from
    // black and the screens are set up behind it.
    ScreenFader::get_Instance()->SetCovered(TarvoEngine::Color{0, 0, 0, 1});
    ChooseFirstScreen();
    if (qv::IsLive(backgroundObject.get()))
        SceneUtil::SetActiveRecursively(backgroundObject->get_gameObject(), true);
    if (qv::IsLive(menuBackground.get()))
        SceneUtil::SetActiveRecursively(menuBackground->get_gameObject(), true);
}

void MainMenu::ChooseFirstScreen()
{
    ScreenFader::EnsureInstance();
    ScreenFader::get_Instance()->FadeClear(nullptr, false, kFirstFadeTime);
    titleShown = false;
    // The loader's return reason selects the opening screen: 0 the level selection, 1 and 2 the
    // game menu, 3 the slots, and 4 the only used slot if there is exactly one. Any other value
    // shows no screen.
    switch (LevelLoader::get_Instance()->get_ReturnReason())
    {
    case 0:
        ShowScreen(kLevelScreen, true);
        break;
    case 1:
    case 2:
        ShowScreen(kGameMenuScreen, true);
        break;
    case 3:
        ShowScreen(kSlotScreen, true);
        break;
    case 4:
    {
        qv::Ref<GameProgress> progress = GameProgress::get_Instance();
        // A single slot whose file could not be read has no game to open: the slots show instead,
        // or the menu would show no screen at all.
        if (progress->get_Ready() && progress->UsedSlotCount() == 1 &&
            !progress->GetSlot(progress->GetUsedSlotIndex(0)).IsNull())
            SelectSlot(progress->GetUsedSlotIndex(0));
        else
            ShowScreen(kSlotScreen, false);
        break;
    }
    default:
        break;
    }
}

void MainMenu::PlayTitleAnimation(int32_t index, int32_t phase)
{
    // Only the game menu carries the title; calls for other screens do nothing.
    if (index != kGameMenuScreen || !qv::IsLive(titleObject.get()))
        return;
    qv::Ref<TarvoEngine::Animation> animation = AnimationOf(titleObject);
    if (phase == 2)
    {
        if (titleShown)
            return;
        titleShown = true;
        // Cancels a reverse run still in progress; otherwise Update would hide the title again
        // when that clip stopped.
        titleReversing = false;
        SceneUtil::SetActiveRecursively(titleObject->get_gameObject(), true);
        if (S().s_IntroPlayed)
            PlayClip(animation, L::MainMenuTitleClip(), true);
        else
        {
            introWaiting = true;
            PlayClip(animation, L::MainMenuIntroClip(), true);
        }
        return;
    }
    if (!titleShown)
        return;
    // Leaving plays the title clip backwards, even if the intro was what brought the title in. The
    // object stays active until Update sees the clip end.
    titleShown = false;
    PlayClip(animation, L::MainMenuTitleClip(), false);
    titleReversing = true;
}

void MainMenu::SelectSlot(int32_t slot)
{
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    // An empty slot leads to the naming screen; nothing is created until CreateSlotFromName runs.
    if (progress->HasState(slot, SlotState::Empty))
    {
        ShowScreen(kCreateSlotScreen, true);
        return;
    }
    // If progress is not ready or the slot has no data, the choice is ignored and the menu stays
    // where it is.
    if (!progress->get_Ready() || progress->GetSlot(slot).IsNull())
        return;
    // Must come before the options are read, because they are taken from the current slot.
    progress->SetCurrentSlot(slot);
    ShowScreen(kGameMenuScreen, true);
    if (qv::Ref<GameOptions> options = progress->get_CurrentSlot()->options; !options.IsNull())
        options->ApplyVolume();
}

void MainMenu::SelectLevel(int32_t level)
{
    // Remembered until OnStartLevel passes it to the loader; choosing a level does not start it.
    selectedLevel = level;
    ShowScreen(kLevelChosenScreen, true);
}

void MainMenu::CreateSlotFromName()
{
    qv::Ref<System::String> name;
    qv::Ref<TarvoEngine::Component> screen = Screen(kCreateSlotScreen);
    qv::Ref<SlotNameScreen> naming =
        screen.IsNull() ? nullptr : screen->get_gameObject()->GetComponent<SlotNameScreen>();
    // The naming screen supplies the name if it has its component; otherwise the name is read from
    // the label of a text input below it, inactive children included.
    if (qv::IsLive(naming.get()))
        name = naming->GetName();
    else if (!screen.IsNull())
        if (qv::Ref<TextInputWidget> input = screen->get_gameObject()->GetComponentInChildren<TextInputWidget>(true);
            qv::IsLive(input.get()) && qv::IsLive(input->get_Label().get()))
        {
            name = input->get_Label()->GetText();
            // The label shows the default text while nothing was typed.
            if (!name.IsNull() && System::String::Equals(name, input->GetDefaultText()))
                name = nullptr;
        }
    // Trimmed before the checks, so a name of blanks counts as empty and outer spaces cannot tell
    // two names apart.
    if (!name.IsNull())
        name = name->Trim();
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    // An empty or already used name creates nothing and returns to the slots. The null test has to
    // come first, since the others use the name.
    if (name.IsNull() || name->Length() == 0 || progress->SlotNameExists(name))
    {
        ShowScreen(kSlotScreen, true);
        return;
    }
    const int32_t index = progress->CreateSlot(name);
    // A negative index means no slot was created.
    if (index < 0)
    {
        ShowScreen(kSlotScreen, true);
        return;
    }
    // The new slot has to be current before the save, which writes the current slot.
    progress->SetCurrentSlot(index);
    progress->SaveCurrentSlot(false);
    ShowScreen(kGameMenuScreen, true);
}

void MainMenu::ContinueGame()
{
    qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
    // Single-level mode goes to the level selection. Otherwise, once the furthest level equals the
    // last index (9 and 9, say), the last-level screen appears; in the remaining cases the loader
    // continues the game.
    if (loader->IsSingleLevelMode())
        ShowScreen(kLevelScreen, true);
    else if (GameProgress::get_Instance()->get_FurthestLevel() + 1 == loader->get_LastLevelIndex() + 1)
        ShowScreen(kLastLevelScreen, true);
    else
        loader->ContinueGame();
}

void MainMenu::CheckCloudChange()
{
    // While the alert is up, only its dismissal is polled; once it is dismissed the player is sent
    // to the slots.
    if (cloudAlertShown)
    {
        if (CloudSave::IsSaveChangedAlertDismissed())
        {
            cloudAlertShown = false;
            ShowScreen(kSlotScreen, true);
        }
        return;
    }
    // No alert is raised while the loading screen is active.
    if (qv::Ref<LoadingScreen> loading = LoadingScreen::get_Instance();
        qv::IsLive(loading.get()) && loading->get_gameObject()->get_activeSelf())
        return;
    if (!CloudSave::IsAvailable())
        return;
    // Only these screens may raise the alert; on any other the check ends here and is tried again
    // on a later Update.
    switch (currentScreen)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 8:
    case 9:
        break;
    default:
        return;
    }
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    const int32_t slot = progress->get_CurrentIndex();
    // A negative index means that no slot is current, so there is nothing to compare.
    if (slot < 0)
        return;
    if (!progress->HasState(slot, SlotState::Conflicted))
    {
        progress->ClearReloadNeeded(slot);
        return;
    }
    // Takes the call's result, so an alert that could not be shown is tried again on the next
    // Update.
    cloudAlertShown = CloudSave::ShowSaveChangedAlert(System::Utf8OrEmpty(L::SaveChangedAlertTitleKey()),
                                                      System::Utf8OrEmpty(L::SaveChangedAlertMessageKey()),
                                                      System::Utf8OrEmpty(L::SaveChangedAlertButtonKey()));
}

void MainMenu::OnBackToSlotsAfterSave()
{
    if (qv::Ref<SaveManager> saver = SaveManager::get_Instance(); qv::IsLive(saver.get()) && saver->IsSaveRequested())
    {
        // The first wait lets a write already running finish, the tick handles the requested save,
        // and the second wait covers a write the tick may have started. The slots are shown only
        // after that.
        saver->WaitForWriter();
        saver->Tick();
        saver->WaitForWriter();
    }
    ShowScreen(kSlotScreen, true);
}

void MainMenu::OnDeleteSlot()
{
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    progress->DeleteSlot(progress->get_CurrentIndex());
    ShowScreen(kSlotScreen, true);
}

void MainMenu::OnCloseOptions()
{
    // This only starts the fade, so the options screen is still in place when its changes are
    // saved below.
    ShowScreen(kGameMenuScreen, true);
    if (qv::Ref<TarvoEngine::Component> screen = Screen(kOptionsScreen); !screen.IsNull())
        if (qv::Ref<OptionsScreen> options = screen->get_gameObject()->GetComponent<OptionsScreen>();
            qv::IsLive(options.get()))
            options->SaveIfChanged();
}

void MainMenu::OnResetProgress()
{
    LevelLoader::get_Instance()->ResetSlot();
    ShowScreen(kGameMenuScreen, true);
}

void MainMenu::OnBackToLevelSelection()
{
    // Drops the remembered choice; -1 stands for no level selected.
    selectedLevel = -1;
    ShowScreen(kLevelScreen, true);
}

void MainMenu::OnPlay()
{
    // The loader takes over from here, so input stays off and the player cannot press another
    // button meanwhile. Unlike ContinueGame, this goes to the loader without the single-level and
    // last-level checks.
    SetInputEnabled(false);
    LevelLoader::get_Instance()->ContinueGame();
}

void MainMenu::OnNewGame()
{
    SetInputEnabled(false);
    LevelLoader::get_Instance()->NewGame();
}

void MainMenu::OnStartLevel()
{
    SetInputEnabled(false);
    // Relies on SelectLevel having stored a level beforehand.
    LevelLoader::get_Instance()->PlayLevel(selectedLevel);
}
} // namespace Game
