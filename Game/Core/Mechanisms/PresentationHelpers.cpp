/*
 * Puts things on the screen, or poses an object, when asked by name. The overlay effect and the
 * subtitles only store state in their calls: OnRenderImage reads the flash index and the on switch
 * for the next image, and OnGUI tests the line's end time on each pass. The fade relay hands its
 * calls straight to the shared screen fader and keeps no progress of its own. Setup takes the
 * saved animation's clip and save choice from a cutscene track, and SetAnimTime then uses them.
 */
#include "Game/Core/Mechanisms/PresentationHelpers.h"

#include "Game/Core/Cutscene/CutsceneActions.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/ScreenFader.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <string>

QV_DEFINE_TYPE(Game::OverlayFlashEffect, "", "OverlayFlashEffect")
{
    t.Method<&OverlayFlashEffect::Enable>("Enable");
    t.Method<&OverlayFlashEffect::Disable>("Disable");
    t.Method<&OverlayFlashEffect::SetFlash>("SetFlash");
    t.Method<&OverlayFlashEffect::EnableWithFlash>("EnableWithFlash");
    t.Method<&OverlayFlashEffect::DisableWithFlash>("DisableWithFlash");
}
QV_DEFINE_TYPE(Game::ScreenFadeRelay, "", "ScreenFadeRelay")
{
    t.Method<&ScreenFadeRelay::FadeOut>("FadeOut");
    t.Method<&ScreenFadeRelay::FadeIn>("FadeIn");
}
QV_DEFINE_TYPE(Game::Subtitles, "", "Subtitles")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Subtitles", "Subtitles");
    t.Method<&Subtitles::Show>("Show");
}
QV_DEFINE_TYPE(Game::PlaySavedAnimation, "", "PlaySavedAnimation")
{
    DescribeCutsceneClass(t, "Cutscene/Actions/Vanterre/Play Saved Animation", "Play Saved Animation");
    t.Method<&PlaySavedAnimation::SetAnimTime>("SetAnimTime");
    t.Attr(&CutsceneChannelAttribute::s_Type, "Set Anim Time");
}

namespace Game
{
using TarvoEngine::Material;
using TarvoEngine::RenderTexture;

namespace
{
qv::Ref<System::String> PresentationText(const char* s)
{
    return System::String::FromUtf8(s);
}

TarvoEngine::Vector4 AsVector4(TarvoEngine::Vector3 v)
{
    return TarvoEngine::Vector4{v.x, v.y, v.z, 0.0f};
}

// The main camera's aspect; the source's own without a main camera.
float PictureAspect(const qv::Ref<RenderTexture>& source)
{
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    if (qv::IsLive(main.get()))
        return main->get_aspect();
    if (!qv::IsLive(source.get()) || source->get_height() <= 0)
        return 1.0f;
    // The casts come before the division: 1920 by 1080 gives about 1.78, where whole numbers would
    // give 1.
    return float(source->get_width()) / float(source->get_height());
}
} // namespace

// ---- overlay and flash ----------------------------------------------------------------------------

void OverlayFlashEffect::EnableWithFlash(int32_t frame)
{
    on = true;
    flashFrame = frame;
}

void OverlayFlashEffect::DisableWithFlash(int32_t frame)
{
    // The overlay is off at once, yet the flash still draws, because OnRenderImage tests
    // flashFrame before on; the image after it is the plain picture.
    on = false;
    flashFrame = frame;
}

// The caller passes the flag for its own cause, so a failed flash does not silence a later warning
// about a missing overlay material. An index of -1 stands for the overlay case.
void OverlayFlashEffect::Report(bool& reported, int32_t index)
{
    if (reported)
        return;
    reported = true;
    GameDebug::Warn(
        System::String::Concat(
            PresentationText((std::string(Names::kOverlayNoFlash) + std::to_string(index) + " on ").c_str()),
            get_gameObject()->get_name()),
        get_gameObject());
}

void OverlayFlashEffect::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    if (flashFrame != -1)
    {
        // The request is cleared before anything can fail, so a bad index costs one image and is
        // not retried on the next.
        const int32_t index = flashFrame;
        flashFrame = -1;
        const int32_t count = flashFrames.IsNull() ? 0 : flashFrames->get_Count();
        // With three frames, 0 to 2 pick one; 3 or -2 gives null and takes the copy-through branch
        // below. -1 does not get here, as it means no flash is pending.
        qv::Ref<TarvoEngine::Texture> frame = index >= 0 && index < count ? flashFrames->get_Item(index) : nullptr;
        if (!qv::IsLive(frame.get()) || !qv::IsLive(flashMaterial.get()))
        {
            Report(reportedFlash, index);
            TarvoEngine::Graphics::Blit(source, destination);
            return;
        }
        flashMaterial->SetFloat(PresentationText(Names::kOverlayAspectProperty), PictureAspect(source));
        flashMaterial->SetTexture(PresentationText(Names::kFlashTexture), frame);
        flashMaterial->SetFloat(PresentationText(Names::kFlashIntensity), 1.0f);
        TarvoEngine::Graphics::Blit(source, destination, flashMaterial, 0);
        return;
    }
    if (!on)
    {
        TarvoEngine::Graphics::Blit(source, destination);
        return;
    }
    if (!qv::IsLive(overlayMaterial.get()))
    {
        Report(reportedOverlay, -1);
        TarvoEngine::Graphics::Blit(source, destination);
        return;
    }
    qv::Ref<Material> m = overlayMaterial;
    m->SetFloat(PresentationText(Names::kOverlayAspectProperty), PictureAspect(source));
    m->SetTexture(PresentationText(Names::kOverlayFirstTexture), firstOverlay);
    m->SetTexture(PresentationText(Names::kOverlaySecondTexture), secondOverlay);
    m->SetFloat(PresentationText(Names::kOverlayFirstParameter), firstParameter);
    m->SetFloat(PresentationText(Names::kOverlaySecondParameter), secondParameter);
    m->SetFloat(PresentationText(Names::kOverlayThirdParameter), thirdParameter);
    m->SetVector(PresentationText(Names::kOverlayFirstVector), AsVector4(firstVector));
    m->SetVector(PresentationText(Names::kOverlaySecondVector), AsVector4(secondVector));
    TarvoEngine::Graphics::Blit(source, destination, m, 0);
}

// ---- screen fade relay ----------------------------------------------------------------------------

void ScreenFadeRelay::FadeOut(float seconds)
{
    ScreenFader::EnsureInstance();
    if (qv::Ref<ScreenFader> fader = ScreenFader::get_Instance(); qv::IsLive(fader.get()))
        fader->FadeTo(nullptr, false, colour, seconds);
}

void ScreenFadeRelay::FadeIn(float seconds)
{
    ScreenFader::EnsureInstance();
    if (qv::Ref<ScreenFader> fader = ScreenFader::get_Instance(); qv::IsLive(fader.get()))
        fader->FadeClear(nullptr, false, seconds);
}

// ---- subtitles --------------------------------------------------------------------------------------

void Subtitles::Show(qv::Ref<System::String> line, float seconds)
{
    text = line;
    duration = seconds;
    // The end is fixed once, in level time: a line shown at 12 for 3 seconds ends at 15. A second
    // call replaces the line and its times; there is no queue.
    startTime = TarvoEngine::Time::get_timeSinceLevelLoad();
    endTime = startTime + seconds;
}

bool Subtitles::IsShowing()
{
    // The end itself still counts as showing, and a null or empty line never shows, whatever its
    // times.
    return !System::String::IsNullOrEmpty(text) && !(TarvoEngine::Time::get_timeSinceLevelLoad() > endTime);
}

float Subtitles::ScaleFor(float screenHeight)
{
    if (!scaleWithScreen)
        return 1.0f;
    // Written as a negated comparison so that NaN fails it too; infinity needs the second test,
    // since it is above 0.
    if (!(referenceHeight > 0.0f) || !std::isfinite(referenceHeight))
    {
        if (!reportedHeight)
        {
            reportedHeight = true;
            GameDebug::Warn(
                System::String::Concat(PresentationText(Names::kSubtitlesBadHeight), get_gameObject()->get_name()),
                get_gameObject());
        }
        return 1.0f;
    }
    return screenHeight / referenceHeight;
}

TarvoEngine::Rect Subtitles::BandFor(float screenWidth, float screenHeight)
{
    const float scale = ScaleFor(screenHeight);
    // Dividing by the scale cancels the matrix OnGUI sets, so the band keeps its size in pixels
    // while the text grows. On a screen 1200 high with a reference of 600 and a band of 100, the
    // scale is 2: y is 550 and the height 50, which land on pixels 1100 to 1200. At the top the
    // band starts one band height down, at pixel 100.
    const float y = atBottom ? (screenHeight - bandHeight) / scale : bandHeight / scale;
    return TarvoEngine::Rect{0.0f, y, screenWidth / scale, bandHeight / scale};
}

void Subtitles::OnGUI()
{
    if (!IsShowing())
        return;
    TarvoEngine::GUI::set_skin(skin);
    const float w = float(TarvoEngine::Screen::get_width());
    const float h = float(TarvoEngine::Screen::get_height());
    const float scale = ScaleFor(h);
    const bool scaled = scale != 1.0f;
    if (scaled)
        TarvoEngine::GUI::set_matrix(TarvoEngine::Matrix4x4::TRS(TarvoEngine::Vector3::get_zero(),
                                                                 TarvoEngine::Quaternion::get_identity(),
                                                                 TarvoEngine::Vector3{scale, scale, 1.0f}));
    TarvoEngine::GUI::Label(BandFor(w, h), text);
    // Skin and matrix are GUI-wide state, so both go back to their defaults before other GUI code
    // draws.
    TarvoEngine::GUI::set_skin(nullptr);
    if (scaled)
        TarvoEngine::GUI::set_matrix(TarvoEngine::Matrix4x4::get_identity());
}

// ---- saved animation --------------------------------------------------------------------------------

void PlaySavedAnimation::Setup(qv::Ref<CutsceneTrack> track)
{
    if (track.IsNull())
        return;
    clipOverride =
        qv::As<TarvoEngine::AnimationClip>(track->GetObjectParameter(PresentationText(Names::kCutsceneClipParameter)));
    qv::Ref<System::String> saveKey = PresentationText(Names::kCutsceneSaveParameter);
    // A track without the parameter saves; only a parameter that is present can turn saving off.
    save = !track->HasParameter(saveKey) || track->GetBoolParameter(saveKey);
}

void PlaySavedAnimation::SetAnimTime(float v)
{
    if (!AcceptFiniteCutsceneValue(*this, warnedNotFinite, v))
        return;
    qv::Ref<TarvoEngine::Animation> animation = GetComponent<TarvoEngine::Animation>();
    if (!qv::IsLive(animation.get()))
        return;
    currentClip = qv::IsLive(clipOverride.get()) ? clipOverride : clip;
    if (!qv::IsLive(clip.get()) || !qv::IsLive(currentClip.get()))
        return;
    // Added under its own name only when the component has no such state, so repeated calls do not
    // add it again.
    if (animation->GetState(currentClip->get_name()).IsNull())
        animation->AddClip(currentClip, currentClip->get_name());
    // A clip 4 seconds long at v = 0.25 is sampled at 1 second.
    currentClip->SampleAnimation(get_gameObject(), currentClip->get_length() * v);
    // Outside play mode the object is posed but nothing is recorded.
    if (!TarvoEngine::Application::get_isPlaying() || !save)
        return;
    if (qv::Ref<AnimationSaver> saver = GetComponent<AnimationSaver>(); qv::IsLive(saver.get()))
        saver->Record(currentClip->get_name(), savedFlag, 0);
}
} // namespace Game
