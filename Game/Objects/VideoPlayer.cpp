/*
 * Runs one movie at a time as a small state machine. A play request stores its settings in fields
 * and starts a fade, and the fader calls OnFaded at the end of both that fade and the later one
 * back. State tells the two calls apart: in kFadingOut the movie starts, otherwise the captured
 * touches are released. Between them Update counts Timer down and starts the fade back.
 */
#include "Game/Objects/VideoPlayer.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::VideoPlayer::Handler, "", "Handler", Game::VideoPlayer)
QV_DEFINE_TYPE(Game::VideoPlayer, "", "VideoPlayer")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Video/iOS Video Manager");
    t.Method<&VideoPlayer::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&VideoPlayer::Play>("Play");
    t.Method<&VideoPlayer::PlayWithColour>("PlayWithColour");
    t.Method<&VideoPlayer::Reset>("Reset");
    t.Method<&VideoPlayer::OnFaded>("OnFaded");
    t.Method<&VideoPlayer::add_Finished>("add_Finished");
    t.Method<&VideoPlayer::remove_Finished>("remove_Finished");
}

namespace Game
{
namespace
{
constexpr float kVideoFadeSeconds = 0.5f;
} // namespace

qv::Ref<System::String> VideoPlayer::MoviePathFor(qv::Ref<System::String> movie)
{
    // A null name stays null, so no folder is put in front of it.
    if (movie.IsNull())
        return movie;
    // Without a main camera the 4:3 folder: a name from data never reaches the platform as it stands
    // (a path outside the movie folders, or a web address it would fetch).
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    qv::Ref<System::String> folder = qv::IsLive(camera.get()) && camera->get_aspect() > kStandardAspect
                                         ? GraphRuntimeLiterals::MovieFolderWide()
                                         : GraphRuntimeLiterals::MovieFolderStandard();
    // The file-name part only: a name cannot climb out of the movie folders.
    const int32_t slash = std::max(movie->LastIndexOf(u'/'), movie->LastIndexOf(u'\\'));
    // With no separator both searches give -1, and Substring(0) keeps the whole name. For
    // "a/b\c.mp4" the later separator is at index 3, so "c.mp4" remains.
    return System::String::Concat(folder, QV_STR(u"/"), movie->Substring(slash + 1));
}

void VideoPlayer::Play(qv::Ref<System::String> movie, bool skippable, int32_t scalingMode, int32_t ignored)
{
    PlayWithColour(movie, skippable, scalingMode, ignored, TarvoEngine::Color::get_black());
}

void VideoPlayer::PlayWithColour(qv::Ref<System::String> movie, bool skippable, int32_t scalingMode, int32_t,
                                 TarvoEngine::Color colour)
{
    // The folder is chosen now, by the camera that is main at the request, not by the one that is
    // main when the fade ends.
    qv::Ref<System::String> path = MoviePathFor(movie);
    State = kFadingOut;
    FadeColour = colour;
    ScalingMode = scalingMode;
    ScreenFader::EnsureInstance();
    ScreenFader::get_Instance()->FadeTo(qv::MakeDelegate<ScreenFader::Callback, &VideoPlayer::OnFaded>(this), true,
                                        colour, kVideoFadeSeconds);
    MoviePath = path;
    Skippable = skippable;
    // OnCapturedTouch does nothing, so captured touches are swallowed until OnFaded releases them.
    if (qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance; qv::IsLive(touches.get()))
        touches->CaptureInput(qv::MakeDelegate<TouchInterface::Callback, &VideoPlayer::OnCapturedTouch>(this));
}

void VideoPlayer::OnFaded()
{
    // Only a fade that ends in kFadingOut starts the movie; if Reset has set kIdle meanwhile, the
    // call goes on to release the input.
    if (State == kFadingOut)
    {
        TarvoEngine::Debug::Log(System::String::Concat(GraphRuntimeLiterals::MoviePlaying(), MoviePath));
        TarvoEngine::Handheld::PlayFullScreenMovie(MoviePath, FadeColour,
                                                   Skippable ? TarvoEngine::FullScreenMovieControlMode::CancelOnInput
                                                             : TarvoEngine::FullScreenMovieControlMode::Hidden,
                                                   static_cast<TarvoEngine::FullScreenMovieScalingMode>(ScalingMode));
        MoviePath = nullptr;
        State = kPlayed;
        Timer = PostPlayDelay;
        return;
    }
    if (qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance; qv::IsLive(touches.get()))
        touches->ReleaseInput();
}

void VideoPlayer::Update()
{
    if (State != kPlayed)
        return;
    Timer -= TarvoEngine::Time::get_deltaTime();
    // Zero still waits: a delay of 1.0 at 0.25 a frame reaches 0 on the fourth frame and fades on
    // the fifth.
    if (!(Timer < 0.0f))
        return;
    // Leaving kPlayed stops the countdown, and OnFaded then takes its release branch.
    State = kFadingBack;
    ScreenFader::EnsureInstance();
    ScreenFader::get_Instance()->FadeClear(qv::MakeDelegate<ScreenFader::Callback, &VideoPlayer::OnFaded>(this), true,
                                           kVideoFadeSeconds);
    // Raised last, so a handler that starts another movie sets State after this method has, and
    // its value stands.
    RaiseEvent(Finished, this);
}
} // namespace Game
