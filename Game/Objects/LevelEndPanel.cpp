/*
 * Drives the end-of-level sequence as a small state machine held in Phase. Open activates the
 * panel, captures taps and starts at 0; Update runs the fades of phases 0, 2 and 3 and moves on
 * when one finishes; OnTap leaves the waiting phases 1 and 4. Phase 5 means that the level advance
 * has been requested, and nothing in Update or OnTap reacts to it. The fades keep no progress of
 * their own: each frame reads the group's current alpha and adds a step.
 */
#include "Game/Objects/LevelEndPanel.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HintManager.h"
#include "Game/Scripts/AchievementReporter.h"
#include "Game/Scripts/AppStoreRating.h"
#include "Game/UI/SceneUtil.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::LevelEndPanel, "", "LevelEndPanel")
{
    t.Method<&LevelEndPanel::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&LevelEndPanel::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LevelEndPanel::Open>("Open");
    t.Method<&LevelEndPanel::OnTap>("OnTap");
    t.Method<&LevelEndPanel::Continue>("Continue");
    t.Method<&LevelEndPanel::OnRateButton>("OnRateButton");
}

namespace Game
{
namespace
{
void LevelEndRequestAdvance()
{
    if (qv::Ref<GameController> controller = GameController::get_Instance(); qv::IsLive(controller.get()))
        controller->RequestLevelAdvance();
}

void LevelEndActivate(const qv::Ref<PanelGroupAlpha>& panel, bool active)
{
    if (qv::IsLive(panel.get()))
        SceneUtil::SetActiveRecursively(panel->get_gameObject(), active);
}

// A missing group (warned on wake) skips its fade rather than failing every frame.
bool LevelEndFade(const qv::Ref<PanelGroupAlpha>& panel, float delta)
{
    // True means finished, so a phase whose group is missing lasts a single Update.
    return !qv::IsLive(panel.get()) || LevelEndPanel::FadePanel(panel, delta);
}
} // namespace

void LevelEndPanel::Awake()
{
    // Bad scene data: warned once here; the stage of a missing group goes on without its fade.
    auto missing = [this](const qv::Ref<System::String>& what)
    {
        qv::Ref<System::String> text = System::String::Concat(what, get_gameObject()->get_name());
        GameDebug::Assert(false, text);
        GameDebug::Warn(text, get_gameObject());
    };
    Content = get_gameObject()->GetComponentInChildren<WidgetPanel>(true);
    if (!qv::IsLive(Content.get()))
        missing(QV_STR(u"LevelEndPanel: no widget panel below "));
    if (!qv::IsLive(FirstPanel.get()))
        missing(QV_STR(u"LevelEndPanel: no FirstPanel on "));
    if (!qv::IsLive(MessagePanel.get()))
        missing(QV_STR(u"LevelEndPanel: no MessagePanel on "));
    if (!qv::IsLive(FinalPanel.get()))
        missing(QV_STR(u"LevelEndPanel: no FinalPanel on "));
    if (!qv::IsLive(RateButton.get()))
        missing(QV_STR(u"LevelEndPanel: no rate button on "));
    // Hidden until the level ends; scene data may keep it inactive, so its first wake may come from
    // Open's activation, which must stand.
    if (!Opening)
        SceneUtil::SetActiveRecursively(get_gameObject(), false);
    Phase = 0;
}

void LevelEndPanel::Open()
{
    // A single level is played alone: the controller's advance takes it back at once.
    if (qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
        qv::IsLive(loader.get()) && loader->IsSingleLevelMode())
    {
        // Returns before the panel is activated, so this mode also leaves the hints alone,
        // captures no input and reports no achievement.
        LevelEndRequestAdvance();
        Phase = 5;
        return;
    }
    if (qv::Ref<HintManager> hints = HintManager::get_Instance(); qv::IsLive(hints.get()))
        hints->ClearAvailable();
    // Set just around the activation: an Awake that runs inside it must not hide the panel, while
    // one that runs at scene load must.
    Opening = true;
    SceneUtil::SetActiveRecursively(get_gameObject(), true);
    Opening = false;
    qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
    if (!qv::IsLive(touches.get()))
        qv::ThrowNullReference();
    touches->CaptureInput(qv::MakeDelegate<TouchInterface::Callback, &LevelEndPanel::OnTap>(this));
    if (qv::IsLive(Backdrop.get()))
        Backdrop->SetActive(true);
    LevelEndActivate(FirstPanel, true);
    LevelEndActivate(MessagePanel, true);
    LevelEndActivate(FinalPanel, false);
    // FadePanel continues from the alpha it finds, so the fade-in of phase 0 needs this start at
    // 0.
    if (qv::IsLive(FirstPanel.get()))
        FirstPanel->SetAlpha(0.0f, true);
    Phase = 0;
    if (qv::Ref<AchievementReporter> reporter = AchievementReporter::get_Instance(); qv::IsLive(reporter.get()))
    {
        // An empty name in the scene data switches that report off.
        if (!System::String::IsNullOrEmpty(AchievementA))
            reporter->ReportAchievement(AchievementA);
        if (!System::String::IsNullOrEmpty(AchievementB))
            reporter->ReportAchievement(AchievementB);
    }
}

void LevelEndPanel::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    switch (Phase)
    {
    case 0:
        // The step is the share of the fade time that this frame took: with FirstFadeTime 1 and
        // frames of 0.25 s the alpha goes 0.25, 0.5, 0.75, 1, and the fourth frame moves on to
        // phase 1.
        if (LevelEndFade(FirstPanel, dt / FirstFadeTime))
            Phase = 1;
        break;
    case 2:
        // A negative step fades out: with PanelFadeTime 0.5 and frames of 0.125 s the alpha drops
        // by 0.25 a frame, from 1 to 0 in four.
        if (LevelEndFade(MessagePanel, -dt / PanelFadeTime))
        {
            LevelEndActivate(FinalPanel, true);
            if (qv::IsLive(FinalPanel.get()))
                FinalPanel->SetAlpha(0.0f, true);
            // Set after the final panel's recursive activation, which would also switch on a
            // button placed below that panel.
            if (qv::IsLive(RateButton.get()))
                SceneUtil::SetActiveRecursively(RateButton, !AppStoreRating::HasRatedApp());
            Phase = 3;
        }
        break;
    case 3:
        if (LevelEndFade(FinalPanel, dt / PanelFadeTime))
            Phase = 4;
        break;
    default:
        break;
    }
}

void LevelEndPanel::OnTap(TarvoEngine::Vector2)
{
    // Taps during a fade are ignored, so no fade can be cut short from here. Moving to phase 5
    // keeps a second tap from requesting the advance again.
    if (Phase == 1)
        Phase = 2;
    else if (Phase == 4)
    {
        LevelEndRequestAdvance();
        Phase = 5;
    }
}

void LevelEndPanel::OnRateButton()
{
    // The button answers only once the final panel has fully faded in and before the advance is
    // requested.
    if (Phase == 4)
        AppStoreRating::RateApp();
}

float LevelEndPanel::PanelAlpha(qv::Ref<PanelGroupAlpha> panel)
{
    qv::Ref<WidgetPanel> first = panel->get_gameObject()->GetComponentInChildren<WidgetPanel>(true);
    return qv::IsLive(first.get()) ? first->get_Alpha() : 1.0f;
}

bool LevelEndPanel::FadePanel(qv::Ref<PanelGroupAlpha> panel, float delta)
{
    // A frame without elapsed time must not count as finished: a fade-in starts at alpha 0, which
    // the test at the end would take for a completed fade.
    if (delta == 0.0f)
        return false;
    if (!qv::IsLive(panel.get()))
        qv::ThrowNullReference();
    // A delta that is not a number (a fade time of 0 with no frame time) ends the fade.
    float alpha = PanelAlpha(panel) + delta;
    // Clamping lands exactly on 0 or 1, which is what makes the equality test below dependable. A
    // fade time of 0 with some frame time gives an infinite step and so ends in one frame.
    alpha = std::isnan(alpha) ? (delta > 0 ? 1.0f : 0.0f) : std::clamp(alpha, 0.0f, 1.0f);
    panel->SetAlpha(alpha, false);
    return alpha == 0.0f || alpha == 1.0f;
}
} // namespace Game
