/*
 * Runs the title as a chain of callbacks: Start picks one of two paths, and each finished fade
 * starts the next step. The loading path leaves its operation in loadOperation for Update to poll,
 * while the unsupported-device path ends by setting linkActive, which Update also reads. Awake has
 * to come first, because Start uses the fader and the overlay it sets up. Without an overlay the
 * same callbacks are called directly, so the steps keep their order and only the fades drop out.
 */
#include "Game/Scripts/Screens/TitleSequence.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/AchievementReporter.h"
#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::TitleSequence, "", "TitleSequence")
{
    t.Method<&TitleSequence::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&TitleSequence::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TitleSequence::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&TitleSequence::OnOverlayCovered>("OnOverlayCovered", qv::kMethodAttrPrivate);
    t.Method<&TitleSequence::OnScreenBlack>("OnScreenBlack", qv::kMethodAttrPrivate);
    t.Method<&TitleSequence::OnScreenClear>("OnScreenClear", qv::kMethodAttrPrivate);
    t.Method<&TitleSequence::OnFrontEndShown>("OnFrontEndShown", qv::kMethodAttrPrivate);
}

namespace Game
{
void TitleSequence::Awake()
{
    // A loader that is already live is kept, so no second one is created beside it.
    if (!qv::IsLive(LevelLoader::get_Instance().get()) && qv::IsLive(levelLoaderPrefab.get()))
        TarvoEngine::Object::Instantiate(levelLoaderPrefab);
    if (qv::IsLive(loadingOverlayPrefab.get()))
        LoadingScreen::Create(loadingOverlayPrefab);
    ScreenFader::EnsureInstance();
}

void TitleSequence::Start()
{
    if (qv::IsLive(unsupportedScreen.get()))
        SceneUtil::SetActiveRecursively(unsupportedScreen, false);
    if (qv::IsLive(firstScreen.get()))
        SceneUtil::SetActiveRecursively(firstScreen, true);
    // A finger already down at this point is recorded, so it doesn't count as a new press until it
    // has been lifted.
    lastTouchCount = TarvoEngine::Input::get_touchCount();
    const int32_t generation = TarvoEngine::iOS::Device::get_generation();
    // Both bounds are included: 1 and 9 take this path, 0 and 10 load the front end. The return
    // keeps the paths apart, so loadOperation stays null here.
    if (generation >= kFirstUnsupportedGeneration && generation <= kLastUnsupportedGeneration)
    {
        ScreenFader::get_Instance()->FadeTo(
            qv::MakeDelegate<ScreenFader::Callback, &TitleSequence::OnScreenBlack>(this), false,
            TarvoEngine::Color{0, 0, 0, 1}, kFadeSeconds);
        return;
    }
    if (qv::Ref<LoadingScreen> overlay = LoadingScreen::get_Instance(); qv::IsLive(overlay.get()))
        overlay->FadeIn(qv::MakeDelegate<LoadingScreen::Callback, &TitleSequence::OnOverlayCovered>(this));
    else
        OnOverlayCovered();
}

void TitleSequence::OnOverlayCovered()
{
    qv::Ref<System::String> scene = GraphRuntimeLiterals::FrontEndScene();
    loadOperation = TarvoEngine::Application::LoadLevelAdditiveAsync(scene);
    if (loadOperation.IsNull())
    {
        // The first scene stays as it is: its title and first screen come back into view.
        TarvoEngine::Debug::LogError(System::String::FromUtf8(std::string(Names::kTitleFrontEndNotStarted) +
                                                              get_gameObject()->get_name()->ToUtf8() + " (scene \"" +
                                                              scene->ToUtf8() + "\")"),
                                     this);
        // No callback is passed, because OnFrontEndShown would destroy this object with no front
        // end to take over.
        if (qv::Ref<LoadingScreen> overlay = LoadingScreen::get_Instance(); qv::IsLive(overlay.get()))
            overlay->FadeOut(nullptr);
        return;
    }
    // Waits until the load has started, since the failure branch above still needs the title.
    if (qv::IsLive(titleObject.get()))
        TarvoEngine::Object::Destroy(titleObject->get_gameObject());
}

void TitleSequence::OnScreenBlack()
{
    // The screens are swapped while the fader is black, so the change itself isn't seen.
    if (qv::IsLive(firstScreen.get()))
        SceneUtil::SetActiveRecursively(firstScreen, false);
    if (qv::IsLive(unsupportedScreen.get()))
        SceneUtil::SetActiveRecursively(unsupportedScreen, true);
    ScreenFader::get_Instance()->FadeClear(qv::MakeDelegate<ScreenFader::Callback, &TitleSequence::OnScreenClear>(this),
                                           false, kFadeSeconds);
}

void TitleSequence::OnScreenClear()
{
    // Set only once the picture is back, so presses during the fades open nothing.
    linkActive = true;
}

void TitleSequence::Update()
{
    // One page a press: a held finger (or button) opens it on its first frame only.
    const int32_t touches = TarvoEngine::Input::get_touchCount();
    // Touch counts of 0, 1, 1, 2, 0, 1 over six frames give a press on the second and the sixth; a
    // second finger added to the first is not a new press.
    const bool pressed = (touches > 0 && lastTouchCount == 0) || TarvoEngine::Input::GetMouseButtonDown(0);
    // Updated even while the link is inactive, so a finger held since before then doesn't open the
    // page when the link is armed.
    lastTouchCount = touches;
    if (linkActive && pressed)
        TarvoEngine::Application::OpenURL(System::String::FromUtf8(Names::kTitleInformationAddress));
    if (loadOperation.IsNull() || !loadOperation->get_isDone())
        return;
    // The engine's handle goes back now rather than with the collector.
    loadOperation->Finalize();
    // Cleared before the fade starts, so the following frames stop at the null test above and the
    // fade is requested only once.
    loadOperation = nullptr;
    if (qv::Ref<LoadingScreen> overlay = LoadingScreen::get_Instance(); qv::IsLive(overlay.get()))
        overlay->FadeOut(qv::MakeDelegate<LoadingScreen::Callback, &TitleSequence::OnFrontEndShown>(this));
    else
        OnFrontEndShown();
}

void TitleSequence::OnFrontEndShown()
{
    if (qv::Ref<AchievementReporter> reporter = AchievementReporter::get_Instance(); qv::IsLive(reporter.get()))
        reporter->Authenticate();
    TarvoEngine::Object::Destroy(get_gameObject());
    // Nobody waits for the unload, so its handle is released at once instead of being kept and
    // polled like loadOperation.
    if (qv::Ref<TarvoEngine::AsyncOperation> unloading = TarvoEngine::Resources::UnloadUnusedAssets())
        unloading->Finalize();
}
} // namespace Game
