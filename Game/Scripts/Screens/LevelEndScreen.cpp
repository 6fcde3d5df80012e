/*
 * Runs the screen shown at the end of a level. Start checks the scene setup and hides the screen;
 * Show clears the fade, lays out the buttons around the rating prompt, reports the achievement and
 * captures touch input. The two exit handlers share buttonsActive, which lets only one of them act
 * until the buttons are switched on again. In single-level mode Show goes straight back to the
 * menu and the screen stays hidden.
 */
#include "Game/Scripts/Screens/LevelEndScreen.h"

#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HintManager.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/AchievementReporter.h"
#include "Game/Scripts/AppStoreRating.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LevelEndScreen, "", "LevelEndScreen")
{
    t.Method<&LevelEndScreen::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LevelEndScreen::Show>("Show");
    t.Method<&LevelEndScreen::OnNextLevel>("OnNextLevel");
    t.Method<&LevelEndScreen::OnLeaveLevel>("OnLeaveLevel");
    t.Method<&LevelEndScreen::OnRate>("OnRate");
    t.Method<&LevelEndScreen::SetButtonsActive>("SetButtonsActive");
    t.Method<&LevelEndScreen::OnCapturedTouch>("OnCapturedTouch");
}

namespace Game
{
namespace
{
constexpr char16_t kNoRoot[] = u"LevelEndScreen: no PanelGroupAlpha on the screen";
constexpr char16_t kNoPrompt[] = u"LevelEndScreen: no rating prompt";

// Works in the parent's space and skips a button that is not set.
void MoveDown(const qv::Ref<TarvoEngine::GameObject>& button, float distance)
{
    if (!qv::IsLive(button.get()))
        return;
    qv::Ref<TarvoEngine::Transform> t = button->get_transform();
    TarvoEngine::Vector3 p = t->get_localPosition();
    p.y -= distance;
    t->set_localPosition(p);
}
} // namespace

// A missing part is asserted and warned about, but setup goes on, so the screen is still hidden
// and its buttons are ready.
void LevelEndScreen::Start()
{
    const bool root = qv::IsLive(get_gameObject()->GetComponent<PanelGroupAlpha>().get());
    GameDebug::Assert(root, qv::Ref<System::String>(QV_STR(kNoRoot)));
    if (!root)
        GameDebug::Warn(QV_STR(kNoRoot), this);
    const bool prompt = qv::IsLive(ratingPrompt.get());
    GameDebug::Assert(prompt, qv::Ref<System::String>(QV_STR(kNoPrompt)));
    if (!prompt)
        GameDebug::Warn(QV_STR(kNoPrompt), this);
    SceneUtil::SetActiveRecursively(get_gameObject(), false);
    buttonsActive = true;
}

void LevelEndScreen::Show()
{
    qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
    // Tested before anything else, so the fade, the hints, the achievement and the touch capture
    // are left alone in this mode.
    if (loader->IsSingleLevelMode())
    {
        loader->ReturnToMenu();
        return;
    }
    ScreenFader::get_Instance()->FadeClear(nullptr, false, 1.0f);
    // A level without hints has no manager to clear.
    if (qv::Ref<HintManager> hints = HintManager::get_Instance(); qv::IsLive(hints.get()))
        hints->ClearAvailable();
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    const bool onDevice = TarvoEngine::Application::get_platform() == AppStoreRating::kDevicePlatform;
    // HasRatedApp is asked only on the device platform. Elsewhere offerRating alone decides, so
    // the prompt can appear in the editor or on another platform even after a rating.
    const bool invite = offerRating && !(onDevice && AppStoreRating::HasRatedApp());
    // This has to follow the recursive activation above, which would otherwise switch a prompt
    // below this object back on.
    if (qv::IsLive(ratingPrompt.get()))
        SceneUtil::SetActiveRecursively(ratingPrompt, invite);
    // Without the prompt both buttons sit kPromptGap lower.
    if (!invite)
    {
        MoveDown(firstButton, kPromptGap);
        MoveDown(secondButton, kPromptGap);
    }
    // An empty or null id means the level has no achievement to report.
    if (!achievementId.IsNull() && achievementId->Length() > 0)
        if (qv::Ref<AchievementReporter> reporter = AchievementReporter::get_Instance(); qv::IsLive(reporter.get()))
            reporter->ReportAchievement(achievementId);
    // Captured touches go to a handler that does nothing, so they have no effect through this
    // callback.
    if (qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance; qv::IsLive(touches.get()))
        touches->CaptureInput(qv::MakeDelegate<TouchInterface::Callback, &LevelEndScreen::OnCapturedTouch>(this));
}

void LevelEndScreen::OnNextLevel()
{
    if (!buttonsActive)
        return;
    // Switched off before the request, so a second tap, or a tap on the other exit button, finds
    // buttonsActive false and returns.
    SetButtonsActive(false);
    GameController::get_Instance()->RequestLevelAdvance();
}

void LevelEndScreen::OnLeaveLevel()
{
    if (!buttonsActive)
        return;
    SetButtonsActive(false);
    LevelLoader::get_Instance()->ReturnToMenu();
}

// Leaves the buttons active, so the player can still go on to the next level or the menu after
// rating.
void LevelEndScreen::OnRate()
{
    if (buttonsActive)
        AppStoreRating::RateApp();
}

// The flag stops the handlers and the colliders stop the taps, so both change together. Passing
// true takes in colliders on inactive children, which would otherwise keep their old state when
// shown later.
void LevelEndScreen::SetButtonsActive(bool active)
{
    buttonsActive = active;
    auto colliders = get_gameObject()->GetComponentsInChildren<TarvoEngine::Collider>(true);
    for (int32_t i = 0; !colliders.IsNull() && i < colliders->Length(); ++i)
        if (qv::Ref<TarvoEngine::Collider> c = colliders->Data()[i]; qv::IsLive(c.get()))
            c->set_enabled(active);
}

// Deliberately empty: it is the target Show gives to CaptureInput.
void LevelEndScreen::OnCapturedTouch(TarvoEngine::Vector2) {}
} // namespace Game
