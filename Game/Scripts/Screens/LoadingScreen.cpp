/*
 * Fades a full-screen backdrop and a set of images in and out as a small state machine drawn with
 * the immediate-mode GUI. FadeIn and FadeOut only record the state, length and callback; Update
 * then advances the clock and hands it to SetFade, which derives one alpha for the backdrop and
 * one for the images. The two OnGUI methods read those alphas when they paint. Awake and OnDestroy
 * keep the static instance through which the debug menu items reach the screen. LoadLevelOnStart
 * stands apart and just loads a named scene.
 */
#include "Game/Scripts/Screens/LoadingScreen.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/LanguageManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::LoadingScreenImage, "", "LoadingScreenImage")
{
    t.Method<&LoadingScreenImage::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
    t.Method<&LoadingScreenImage::SetFade>("SetFade");
}
QV_DEFINE_DELEGATE(Game::LoadingScreenCallback, "", "LoadingScreenCallback")
QV_DEFINE_TYPE(Game::LoadingScreen, "", "LoadingScreen")
{
    t.Method<&LoadingScreen::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&LoadingScreen::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LoadingScreen::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LoadingScreen::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
    t.Method<&LoadingScreen::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&LoadingScreen::Create>("Create");
    t.Method<&LoadingScreen::FadeIn>("FadeIn");
    t.Method<&LoadingScreen::FadeOut>("FadeOut");
    t.Method<&LoadingScreen::SetFade>("SetFade");
    t.Method<&LoadingScreen::ShowLanguageCaption>("ShowLanguageCaption");
    t.Method<&LoadingScreen::OnFadeInItem>("OnFadeInItem", qv::kMethodAttrPrivate);
    t.Method<&LoadingScreen::OnFadeOutItem>("OnFadeOutItem", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::LoadLevelOnStart, "", "LoadLevelOnStart")
{
    t.Method<&LoadLevelOnStart::Start>("Start", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;

void LoadingScreenImage::SetFade(float fade)
{
    // A range of (0.5, 1) keeps the image invisible until the fade value passes 0.5; a value of
    // 0.75 then gives alpha 0.5.
    alpha = TarvoEngine::Mathf::InverseLerp(fadeRange.x, fadeRange.y, fade);
}

TarvoEngine::Rect LoadingScreenImage::ScreenRect(float screenWidth, float screenHeight)
{
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    qv::Ref<TarvoEngine::Transform> parent = own->get_parent();
    // Without a parent the image sits at the viewport's origin, unscaled.
    const TarvoEngine::Vector3 anchor = parent ? parent->get_position() : TarvoEngine::Vector3{};
    const TarvoEngine::Vector3 parentScale = parent ? parent->get_localScale() : TarvoEngine::Vector3{1.0f, 1.0f, 1.0f};
    const TarvoEngine::Vector3 local = own->get_localPosition();
    const TarvoEngine::Vector3 scale = own->get_lossyScale();
    // Width and height both scale with the screen's width, so the aspect ratio survives any screen
    // shape: a 256-texel side at scale 1 on a 2048-wide screen becomes 2048 * 256 / 1024 = 512.
    // The texture must be set; OnGUI tests it before calling.
    const float width = screenWidth * static_cast<float>(texture->get_width()) / 1024.0f * scale.x;
    const float height = screenWidth * static_cast<float>(texture->get_height()) / 1024.0f * scale.y;
    const float x = screenWidth * anchor.x + screenWidth * local.x * parentScale.x - width / 2.0f;
    // The anchor's y is flipped because GUI coordinates grow downwards, so anchor y 1 lands at the
    // top edge. The local offset is taken in screen widths here too, which keeps spacing in
    // proportion to the image sizes.
    const float y = screenHeight * (1.0f - anchor.y) - screenWidth * local.y * parentScale.y - height / 2.0f;
    return TarvoEngine::Rect{x, y, width, height};
}

void LoadingScreenImage::OnGUI()
{
    TarvoEngine::GUI::set_depth(guiDepth + depthOffset);
    if (TarvoEngine::Event::get_current()->get_type() != TarvoEngine::EventType::Repaint || !texture)
        return;
    // Matrix and colour are shared GUI state, so both are put back after drawing; otherwise
    // whatever is drawn next would be rotated and tinted as well.
    const TarvoEngine::Matrix4x4 kept = TarvoEngine::GUI::get_matrix();
    const TarvoEngine::Color keptColour = TarvoEngine::GUI::get_color();
    TarvoEngine::GUI::set_color(TarvoEngine::Color{1.0f, 1.0f, 1.0f, alpha});
    const TarvoEngine::Rect r = ScreenRect(static_cast<float>(TarvoEngine::Screen::get_width()),
                                           static_cast<float>(TarvoEngine::Screen::get_height()));
    // The pivot is a fraction of the rectangle: (0.5, 0.5) turns the image about its centre.
    TarvoEngine::GUIUtility::RotateAroundPivot(
        angle + baseAngle, TarvoEngine::Vector2{r.m_XMin + pivot.x * r.m_Width, r.m_YMin + pivot.y * r.m_Height});
    // This is reached on repaint events only, so the other GUI events of a frame do not speed up
    // the turning. The new angle shows from the next repaint on.
    if (!paused && TarvoEngine::Application::get_isPlaying())
        angle += TarvoEngine::Time::get_deltaTime() * turnSpeed;
    TarvoEngine::GUI::DrawTexture(r, texture);
    TarvoEngine::GUI::set_matrix(kept);
    TarvoEngine::GUI::set_color(keptColour);
}

void LoadingScreen::Create(qv::Ref<LoadingScreen> prefab)
{
    if (!S().s_Instance)
        TarvoEngine::Object::Instantiate(prefab);
}

void LoadingScreen::Awake()
{
    Statics& s = S();
    // The newest screen to wake takes over the static slot, even if an older one is still
    // registered.
    s.s_Instance = this;
    get_gameObject()->SetActive(false);
    backdrop = TarvoEngine::Resources::Load<TarvoEngine::Texture2D>(L::LoadingBackdropResource());
    GameDebug::Assert(!backdrop.IsNull(),
                      System::String::Concat(L::LoadingBackdropMissing(), L::LoadingBackdropResource()));
    TarvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    if (!DebugMenu::get_Exists() || DebugMenu::get_Instance().IsNull())
        return;
    // The delegates are static and look up the instance when invoked, so items added by an earlier
    // screen still act on the current one.
    if (s.s_FadeInItem.IsNull())
        s.s_FadeInItem = qv::MakeDelegate<DebugMenuItem::Callback, &LoadingScreen::OnFadeInItem>();
    if (s.s_FadeOutItem.IsNull())
        s.s_FadeOutItem = qv::MakeDelegate<DebugMenuItem::Callback, &LoadingScreen::OnFadeOutItem>();
    debugPage = DebugMenu::get_Instance()->GetOrAddPage(L::LoadingMenuPage());
    // A second screen (after a scene load made one again) finds its items on the page already.
    if (debugPage->FindItem(L::LoadingMenuFadeIn()).IsNull())
        debugPage->AddItem(qv::New<DebugMenuItem>(L::LoadingMenuFadeIn(), s.s_FadeInItem));
    if (debugPage->FindItem(L::LoadingMenuFadeOut()).IsNull())
        debugPage->AddItem(qv::New<DebugMenuItem>(L::LoadingMenuFadeOut(), s.s_FadeOutItem));
}

void LoadingScreen::OnDestroy()
{
    // Only the registered screen clears the slot; an older one destroyed after its replacement
    // woke must leave the newer registration alone.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

DebugMenuAction LoadingScreen::OnFadeInItem(qv::Ref<DebugMenuItem>)
{
    if (qv::Ref<LoadingScreen> screen = S().s_Instance)
        screen->FadeIn(nullptr);
    return DebugMenuAction::None;
}

DebugMenuAction LoadingScreen::OnFadeOutItem(qv::Ref<DebugMenuItem>)
{
    if (qv::Ref<LoadingScreen> screen = S().s_Instance)
        screen->FadeOut(nullptr);
    return DebugMenuAction::None;
}

void LoadingScreen::Start()
{
    images = get_gameObject()->GetComponentsInChildren<LoadingScreenImage>(true);
    // The screen's depth becomes an offset for its images: with the default -10, an image of depth
    // 2 is drawn at -8.
    for (int32_t i = 0; i < images->Length(); ++i)
        images->Data()[i]->set_DepthOffset(guiDepth);
    SetFade(0.0f);
}

qv::Ref<LoadingScreenImage> LoadingScreen::Caption(int32_t i) const
{
    // These numbers are also the caption column of the table in ShowLanguageCaption, so the two
    // must change together.
    switch (i)
    {
    case 0:
        return captionDefault;
    case 1:
        return captionFrench;
    case 2:
        return captionGerman;
    case 3:
        return captionItalian;
    case 4:
        return captionSpanish;
    case 5:
        return captionPortuguese;
    default:
        return nullptr;
    }
}

void LoadingScreen::ShowLanguageCaption()
{
    for (int32_t i = 0; i < kCaptionCount; ++i)
        if (qv::Ref<LoadingScreenImage> caption = Caption(i))
            caption->set_enabled(false);
    const qv::Ref<System::String> stored = LanguageManager::GetStoredLanguage();
    // The comparison order: default, French, Italian, German, Portuguese, Spanish.
    const struct
    {
        qv::Ref<System::String> identifier;
        int32_t caption;
    } order[] = {{L::DefaultLanguage(), 0}, {L::LanguageFrench(), 1},     {L::LanguageItalian(), 3},
                 {L::LanguageGerman(), 2},  {L::LanguagePortuguese(), 5}, {L::LanguageSpanish(), 4}};
    // Stays 0, the default caption, when no entry matches the stored language.
    int32_t shown = 0;
    for (const auto& entry : order)
        if (qv::StringEquals(stored, entry.identifier))
        {
            shown = entry.caption;
            break;
        }
    if (qv::Ref<LoadingScreenImage> caption = Caption(shown))
        caption->set_enabled(true);
}

void LoadingScreen::FadeIn(qv::Ref<Callback> done)
{
    ShowLanguageCaption();
    // The fade lasts until the later of its two parts ends; the defaults give max(0.5, 1.0) = 1
    // second.
    duration = std::max(fadeInBackdropEnd, fadeInImageEnd);
    callback = done;
    state = kFadingIn;
    elapsed = 0.0f;
    // Activation comes last, so code that runs because of it already sees the new state and a
    // zeroed clock.
    get_gameObject()->SetActive(true);
}

void LoadingScreen::FadeOut(qv::Ref<Callback> done)
{
    // With the defaults this is max(2.5, 0.5) = 2.5 seconds. A fade still in progress is abandoned
    // and its callback is replaced without having run.
    duration = std::max(fadeOutBackdropEnd, fadeOutImageEnd);
    callback = done;
    state = kFadingOut;
    elapsed = 0.0f;
}

void LoadingScreen::SetFade(float t)
{
    using TarvoEngine::Mathf;
    if (state == kFadingIn)
    {
        // With the defaults, t = 0.25 gives backdrop alpha 0.5 while the images are still at 0;
        // they start once the backdrop is opaque.
        backdropAlpha = Mathf::InverseLerp(fadeInBackdropStart, fadeInBackdropEnd, t);
        imageAlpha = Mathf::InverseLerp(fadeInImageStart, fadeInImageEnd, t);
    }
    else
    {
        // Every state other than fading in takes this branch, idle included. With the defaults, t
        // = 1.5 gives backdrop alpha 1 - 1.0 / 2.0 = 0.5, the images being gone since 0.5.
        backdropAlpha = 1.0f - Mathf::InverseLerp(fadeOutBackdropStart, fadeOutBackdropEnd, t);
        imageAlpha = 1.0f - Mathf::InverseLerp(fadeOutImageStart, fadeOutImageEnd, t);
    }
    // The image list is null until Start has collected it.
    if (!images)
        return;
    for (int32_t i = 0; i < images->Length(); ++i)
        if (qv::Ref<LoadingScreenImage> image = images->Data()[i]; qv::IsLive(image.get()))
            image->SetFade(imageAlpha);
}

void LoadingScreen::Update()
{
    if (state == kBroken)
    {
        TarvoEngine::Debug::LogError(L::LoadingStateError());
        return;
    }
    if (state != kFadingIn && state != kFadingOut)
        return;
    SetFade(elapsed);
    elapsed += TarvoEngine::Time::get_deltaTime();
    if (elapsed <= duration)
        return;
    // Lands exactly on the end values despite the overshoot. It must precede the change to idle,
    // because SetFade picks its branch by state: after a default fade in, idle at t = 1 would give
    // backdrop alpha 0.75 instead of 1.
    SetFade(duration);
    const bool fadedOut = state == kFadingOut;
    // Idle is set before the callback runs, so a fade started by the callback is not overwritten.
    state = kIdle;
    if (fadedOut)
        get_gameObject()->SetActive(false);
    // The callback stays stored; a callback that starts the next fade replaces it.
    if (qv::Ref<Callback> done = callback)
        done->Invoke();
}

void LoadingScreen::OnGUI()
{
    TarvoEngine::GUI::set_depth(guiDepth);
    if (TarvoEngine::Event::get_current()->get_type() != TarvoEngine::EventType::Repaint || !backdrop)
        return;
    const TarvoEngine::Color kept = TarvoEngine::GUI::get_color();
    TarvoEngine::GUI::set_color(TarvoEngine::Color{0.0f, 0.0f, 0.0f, backdropAlpha});
    TarvoEngine::GUI::DrawTexture(TarvoEngine::Rect{0.0f, 0.0f, static_cast<float>(TarvoEngine::Screen::get_width()),
                                                    static_cast<float>(TarvoEngine::Screen::get_height())},
                                  backdrop);
    TarvoEngine::GUI::set_color(kept);
}

void LoadLevelOnStart::Start()
{
    // A null or empty name loads nothing and leaves the current scene in place.
    if (!System::String::IsNullOrEmpty(sceneName))
        TarvoEngine::SceneManagement::SceneManager::LoadScene(sceneName,
                                                              TarvoEngine::SceneManagement::LoadSceneMode::Single);
}
} // namespace Game
