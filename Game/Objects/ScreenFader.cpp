/*
 * Runs the fades as a small state machine in which Progress is the opacity of the cover, 0 clear
 * and 1 covered. FadeTo, FadeClear and SetCovered first drop the running fade. The two fades then
 * go through Begin, which stores the callbacks and the time left and activates the object. Update
 * moves Progress, colour and volume towards their ends, and Finish settles the state before it
 * calls back. OnGUI only draws what these fields say. EnsureInstance must have made the object,
 * and Awake registered it, before the instance is used.
 */
#include "Game/Objects/ScreenFader.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_NESTED_DELEGATE(Game::ScreenFader::Callback, "", "Callback", Game::ScreenFader)
QV_DEFINE_TYPE(Game::ScreenFader, "", "ScreenFader")
{
    t.Method<&ScreenFader::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&ScreenFader::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&ScreenFader::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&ScreenFader::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
    t.Method<&ScreenFader::EnsureInstance>("EnsureInstance");
    t.Method<&ScreenFader::FadeTo>("FadeTo");
    t.Method<&ScreenFader::FadeClear>("FadeClear");
    t.Method<&ScreenFader::SetCovered>("SetCovered");
    t.Method<&ScreenFader::SetOverlay>("SetOverlay");
    t.Method<&ScreenFader::IsFading>("IsFading");
    t.Method<&ScreenFader::IsFadingClear>("IsFadingClear");
    t.Method<&ScreenFader::IsFadingToColour>("IsFadingToColour");
}

namespace Game
{
namespace L = GraphRuntimeLiterals;

namespace
{
// The fader shader's passes (the generator's colour rectangle): blended by source alpha, opaque.
constexpr int32_t kBlendedPass = 0;
constexpr int32_t kOpaquePass = 1;
} // namespace

void ScreenFader::EnsureInstance()
{
    // A reference to a destroyed fader is not live either, so a new one is made in that case too.
    // The static is not set here: Awake of the added component does it.
    if (qv::IsLive(S().s_Instance.get()))
        return;
    qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(L::ScreenFaderObject());
    go->AddComponent<ScreenFader>();
}

void ScreenFader::Awake()
{
    S().s_Instance = this;
    // State starts at kClear, and Update logs an error for that state, so the object has to be
    // inactive until a fade or SetCovered wakes it.
    get_gameObject()->SetActive(false);
    FadeTexture = TarvoEngine::Resources::Load<TarvoEngine::Texture2D>(L::ScreenFaderTexture());
    qv::Ref<System::String> missing = System::String::Concat(L::ScreenFaderTextureMissing(), L::ScreenFaderTexture());
    GameDebug::Assert(!FadeTexture.IsNull(), missing);
    if (FadeTexture.IsNull())
        GameDebug::Warn(missing, get_gameObject());
    // May be null; DrawCover then tints FadeTexture instead.
    FadeMaterial = MakeCoverMaterial();
    TarvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    CurrentColour = TarvoEngine::Color{0.0f, 0.0f, 0.0f, 1.0f};
}

qv::Ref<TarvoEngine::Material> ScreenFader::MakeCoverMaterial()
{
    qv::Ref<TarvoEngine::Shader> shader = TarvoEngine::Shader::Find(L::ScreenFaderShader());
    if (shader.IsNull())
        return nullptr;
    qv::Ref<TarvoEngine::Material> material = TarvoEngine::Material::Create(shader);
    material->set_hideFlags(TarvoEngine::HideFlags::DontSave);
    return material;
}

void ScreenFader::DrawCover(TarvoEngine::Rect area, qv::Ref<TarvoEngine::Texture> texture, TarvoEngine::Color colour,
                            qv::Ref<TarvoEngine::Material> material)
{
    // Set ahead of the early return, so the GUI colour is changed even when nothing gets drawn.
    TarvoEngine::GUI::set_color(colour);
    // A cover of alpha 0 leaves every pixel as it is; one of alpha 1 replaces them, blended or not.
    // Drawn on repaint alone (as the GUI's own textures): OnGUI hears the layout event too.
    const uint8_t alpha = TarvoEngine::Color32::FromColor(colour).a;
    // A null texture draws nothing, even when the material is live.
    if (texture.IsNull() || alpha == 0 ||
        TarvoEngine::Event::get_current()->get_type() != TarvoEngine::EventType::Repaint)
        return;
    // The alpha byte picks the pass: 255 takes the opaque one, while 1 to 254 are blended.
    if (qv::IsLive(material.get()))
        TarvoEngine::Graphics::DrawTexture(area, texture, TarvoEngine::Rect{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, colour,
                                           material, alpha == 255 ? kOpaquePass : kBlendedPass);
    else
        TarvoEngine::GUI::DrawTexture(area, texture);
}

void ScreenFader::OnDestroy()
{
    // Another fader may have registered itself since, and its entry must survive the destruction
    // of this one.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
    if (qv::IsLive(FadeMaterial.get()))
        TarvoEngine::Object::Destroy(FadeMaterial);
    FadeMaterial = nullptr;
}

void ScreenFader::DropPending()
{
    // A covered or clear fader has no pending callback to tell, so nothing is counted.
    if (!IsFading())
        return;
    ++ReplacedFades;
    // Both callbacks are cleared before the handler runs, so a handler that starts a fade itself
    // comes back here without being invoked a second time.
    qv::Ref<Callback> dropped = OnDropped;
    OnDropped = nullptr;
    OnComplete = nullptr;
    if (!dropped.IsNull())
        dropped->Invoke();
}

void ScreenFader::Begin(qv::Ref<Callback> onComplete, qv::Ref<Callback> onDropped, int32_t state, float seconds)
{
    // Progress is left alone, so a new fade goes on from whatever cover is showing. A time of 0 or
    // less is stored as it is, and Update finishes such a fade.
    TimeLeft = seconds;
    OnComplete = onComplete;
    OnDropped = onDropped;
    State = state;
    get_gameObject()->SetActive(true);
}

void ScreenFader::FadeTo(qv::Ref<Callback> onComplete, bool fadeAudio, TarvoEngine::Color colour, float seconds,
                         qv::Ref<Callback> onDropped)
{
    // The replaced fade hears of it before any state of the new one is visible to its handler.
    DropPending();
    TargetColour = colour;
    // With no cover showing, the colour is taken at once and only the opacity ramps. Over a
    // partial cover the colour blends from the present one instead.
    if (Progress == 0.0f)
        CurrentColour = colour;
    FadeAudio = fadeAudio;
    // FadeClear takes no volume of its own: it scales the one last saved here, or 1 if there was
    // none.
    if (fadeAudio)
        SavedVolume = TarvoEngine::AudioListener::get_volume();
    Begin(onComplete, onDropped, kFadingToColour, seconds);
    // Written as a negation so that a NaN time also counts as no time, here and in Update.
    if (!(seconds > 0.0f))
    {
        Progress = 1.0f;
        CurrentColour = colour;
    }
}

void ScreenFader::FadeClear(qv::Ref<Callback> onComplete, bool fadeAudio, float seconds, qv::Ref<Callback> onDropped)
{
    DropPending();
    // The colour is not touched, so the cover thins out in the colour it has.
    FadeAudio = fadeAudio;
    Begin(onComplete, onDropped, kFadingClear, seconds);
    if (!(seconds > 0.0f))
        Progress = 0.0f;
}

void ScreenFader::SetCovered(TarvoEngine::Color colour)
{
    // Covering has no completion callback, and it leaves the listener's volume as it is.
    DropPending();
    State = kCovered;
    CurrentColour = colour;
    get_gameObject()->SetActive(true);
    Progress = 1.0f;
}

void ScreenFader::SetOverlay(qv::Ref<TarvoEngine::Texture> texture, TarvoEngine::Vector2 size)
{
    // The size is in units of a 1024 x 768 screen and is scaled in OnGUI. A null texture turns the
    // overlay off.
    OverlayTexture = texture;
    OverlayWidth = size.x;
    OverlayHeight = size.y;
}

// The end of the running fade: its end values, the audio, then the callback (which may start the
// next fade).
void ScreenFader::Finish()
{
    TimeLeft = 0.0f;
    if (State == kFadingToColour)
    {
        Progress = 1.0f;
        CurrentColour = TargetColour;
        // The state leaves fading before the callback runs, so a fade started from the callback
        // does not count this one as replaced.
        State = kCovered;
    }
    else
    {
        Progress = 0.0f;
        State = kClear;
        get_gameObject()->SetActive(false);
    }
    // Lands exactly on silence when covered and on SavedVolume when clear.
    if (FadeAudio)
        TarvoEngine::AudioListener::set_volume((1.0f - Progress) * SavedVolume);
    // Cleared before the callback, since a fade started there stores its own handler in this
    // field.
    OnDropped = nullptr;
    if (!OnComplete.IsNull())
        OnComplete->Invoke();
}

void ScreenFader::Update()
{
    // A fade with no time left (one of 0 s, or one whose time ran out to the frame) ends here, even
    // at time scale 0.
    if ((State == kFadingToColour || State == kFadingClear) && !(TimeLeft > 0.0f))
    {
        Finish();
        return;
    }
    const float dt = TarvoEngine::Time::get_deltaTime();
    switch (State)
    {
    case kFadingToColour:
    case kFadingClear:
    {
        // Each frame moves the fraction dt / time-left of the remaining way: a straight ramp that
        // lands on the target when the time runs out. The fraction is at most the whole way.
        const float step = std::min(dt / TimeLeft, 1.0f);
        if (State == kFadingToColour)
        {
            // With 1 s left and frames of 0.25 s, the first step is 0.25 / 1 and gives 0.25; the
            // next is 0.25 / 0.75 of the remaining 0.75 and gives 0.5.
            Progress += step * (1.0f - Progress);
            CurrentColour = TarvoEngine::Color{CurrentColour.r + (TargetColour.r - CurrentColour.r) * step,
                                               CurrentColour.g + (TargetColour.g - CurrentColour.g) * step,
                                               CurrentColour.b + (TargetColour.b - CurrentColour.b) * step,
                                               CurrentColour.a + (TargetColour.a - CurrentColour.a) * step};
        }
        else
            Progress -= step * Progress;
        TimeLeft -= dt;
        // Time that lands exactly on 0 is not caught here but by the check at the top of the next
        // Update.
        if (TimeLeft < 0.0f)
        {
            Finish();
            return;
        }
        if (FadeAudio)
            TarvoEngine::AudioListener::set_volume((1.0f - Progress) * SavedVolume);
        return;
    }
    case kCovered:
        return;
    // Reached by kClear, in which the object should be inactive and get no Update.
    default:
        TarvoEngine::Debug::LogError(L::ScreenFaderClearError());
        return;
    }
}

void ScreenFader::OnGUI()
{
    TarvoEngine::GUI::set_depth(GuiDepth);
    if (TarvoEngine::Event::get_current()->get_type() != TarvoEngine::EventType::Repaint)
        return;
    const float width = static_cast<float>(TarvoEngine::Screen::get_width());
    const float height = static_cast<float>(TarvoEngine::Screen::get_height());
    TarvoEngine::Rect area{0.0f, 0.0f, width, height};
    const float reference = ReferenceWidth / ReferenceHeight;
    if (height > 0.0f && width / height > reference)
    {
        // A 2560 x 1080 screen has the ratio 2.37, so a is 0.75 and the strip is 1920 wide,
        // starting at x = 320.
        const float a = reference / (width / height);
        area = TarvoEngine::Rect{width * (1.0f - a) * 0.5f, 0.0f, width * a, height};
    }
    // Opacity comes from Progress alone, so the alpha of a caller's colour has no effect on the
    // picture.
    CurrentColour.a = Progress;
    DrawCover(area, FadeTexture, CurrentColour, FadeMaterial);
    if (OverlayTexture.IsNull() || !(Progress > 0.5f))
        return;
    // The overlay appears in the upper half of the fade and reaches half opacity at most: Progress
    // 0.75 gives 0.25, and 1 gives 0.5.
    TarvoEngine::GUI::set_color(TarvoEngine::Color{1.0f, 1.0f, 1.0f, (Progress - 0.5f) * 2.0f * 0.5f});
    // Width and height scale separately, so the overlay stretches with the screen's shape: a width
    // of 512 becomes 960 on a screen 1920 wide.
    const float w = OverlayWidth * (width / 1024.0f);
    const float h = OverlayHeight * (height / 768.0f);
    TarvoEngine::GUI::DrawTexture(TarvoEngine::Rect{width * 0.5f - w * 0.5f, height * 0.5f - h * 0.5f, w, h},
                                  OverlayTexture);
}
} // namespace Game
