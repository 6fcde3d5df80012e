/*
 * Plays one movie at a time over the paused game, from a file under Data/Raw or an http(s) URL. A
 * request is resolved to a URL, its modes are turned into player settings, and a heap-allocated
 * playback object becomes the current movie, held in `g_Movie`. Loading waits for a posted task;
 * after that the player's delegate callbacks start playback or end it. End of play, errors, a
 * cancelling tap and a replacing request all go through `Finish`, which deletes the object, so
 * `g_Movie` must be read afresh after a call that may finish the movie.
 */
#include "Classes/Movie/FullScreenMovie.h"

#include "Classes/EngineEntry.h"
#include "Classes/Movie/VideoPlayer.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/FileSystem/PlatformPaths.h"

#include <memory>

namespace
{
const char* const kGravityAspect = "AVLayerVideoGravityResizeAspect";
const char* const kGravityAspectFill = "AVLayerVideoGravityResizeAspectFill";
const char* const kGravityResize = "AVLayerVideoGravityResize";

// The current movie: one at most. It pauses the game when made and resumes it when finished.
class MoviePlayback : public VideoPlayerDelegate
{
  public:
    MoviePlayback(std::string url, const float color[4], bool showControls, const char* gravity, bool cancelOnTouch)
    {
        // Paused here rather than at the load, so the game does not run on while the start task
        // waits.
        TarvoPause(true);
        m_State.playing = true;
        m_State.url = std::move(url);
        for (int i = 0; i < 4; ++i)
            m_State.color[i] = color[i];
        m_State.showControls = showControls;
        m_State.gravity = gravity;
        m_State.cancelOnTouch = cancelOnTouch;
    }

    // On a later turn of the run loop. May finish (and so destroy) the movie before it returns.
    void ActuallyStartTheMovie()
    {
        m_Player = std::make_unique<VideoPlayer>();
        m_Player->SetDelegate(this);
        if (!m_Player->LoadVideo(m_State.url))
            Fail("cannot open the movie");
    }

    void OnPlayerReady() override
    {
        // The video's size is read here, once the player is ready, so the scaling is settled just
        // before play. Only the aspect mode can switch to aspect fill; the other two stay as
        // requested.
        const PlatformSettings& settings = GetPlatformSettings();
        if (m_State.gravity == kGravityAspect &&
            VideoPlayer::CheckScalingModeAspectFill(m_Player->VideoWidth(), m_Player->VideoHeight(),
                                                    settings.screen.width, settings.screen.height))
            m_State.gravity = kGravityAspectFill;
        m_Player->PlayVideoPlayer();
        m_State.presented = true;
    }
    void OnPlayerDidFinishPlayingVideo() override { Finish(); }
    void OnPlayerError(const char*) override { Finish(); }
    void TryResume()
    {
        // Null until the posted start has run, so a resume that comes earlier does nothing.
        if (m_Player != nullptr && !m_Player->IsPlaying())
            m_Player->Resume();
    }
    void HandleTap()
    {
        if (m_State.cancelOnTouch)
            Finish();
    }
    const FullScreenMovieState& State() const { return m_State; }

    // The movie goes and the game resumes. Destroys this object: callers touch nothing after it.
    void Finish();

  private:
    void Fail(const char* why)
    {
        PrintErrorToConsole("Full-screen movie '%s': %s\n", m_State.url.c_str(), why);
        Finish();
    }

    FullScreenMovieState m_State;
    std::unique_ptr<VideoPlayer> m_Player;
};

// A plain pointer: a movie still playing when the process ends is never destroyed after the
// engine's memory is gone.
MoviePlayback* g_Movie = nullptr;

// `g_Movie` is cleared before the delete so that it never points at the freed object. The lines
// after the delete call only free functions and must not touch members.
void MoviePlayback::Finish()
{
    if (m_Player != nullptr)
        m_Player->UnloadPlayer();
    // The last use of this object: the player goes with it.
    if (g_Movie == this)
        g_Movie = nullptr;
    delete this;
    if (TarvoIsPaused())
        TarvoPause(false);
}

void StartCurrentMovie(void* movie)
{
    // The movie may have been finished and deleted while the task waited, so the argument is only
    // compared as an address and never dereferenced.
    if (g_Movie != nullptr && g_Movie == movie)
        g_Movie->ActuallyStartTheMovie();
}

// Compares whole components between slashes: "a/../b" is caught at its second part, while "a..b"
// is a single part and passes.
bool HasDotDotComponent(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}
} // namespace

// On success only `url` is written, on failure only `reason`. With the bundle "/app", "intro.mp4"
// gives "/app/Data/Raw/intro.mp4"; whether the file exists is not checked here.
bool ResolveMovieURL(const std::string& bundlePath, const char* path, std::string& url, std::string& reason)
{
    const std::string text = path != nullptr ? path : "";
    if (text.empty())
    {
        reason = "no movie named";
        return false;
    }
    if (text.find("://") != std::string::npos)
    {
        if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0)
        {
            url = text;
            return true;
        }
        reason = "only http and https URLs are opened";
        return false;
    }
    if (text[0] == '/' || text[0] == '\\' || text.find('\0') != std::string::npos)
    {
        reason = "an absolute path is not opened; name a file inside Data/Raw";
        return false;
    }
    if (HasDotDotComponent(text) || text.find('\\') != std::string::npos)
    {
        reason = "the path leaves Data/Raw";
        return false;
    }
    url = bundlePath + "/Data/Raw/" + text;
    return true;
}

void TarvoPlayFullScreenMovie(const char* path, float red, float green, float blue, float alpha, int controlMode,
                              int scalingMode)
{
    std::string url, reason;
    // Resolved before the current movie is touched, so a refused path leaves that one playing.
    if (!ResolveMovieURL(GetPlatformBundlePath().c_str(), path, url, reason))
    {
        PrintErrorToConsole("Full-screen movie '%s' refused: %s\n", path != nullptr ? path : "", reason.c_str());
        return;
    }
    // Out-of-range modes fall back to 0, which keeps the table lookups in bounds: control mode 7
    // becomes 0, with controls shown and taps ignored. Only mode 2 lets a tap cancel.
    if (controlMode < 0 || controlMode > 3)
        controlMode = 0;
    if (scalingMode < 0 || scalingMode > 3)
        scalingMode = 0;
    static const bool kShowControls[4] = {true, true, false, false};
    static const bool kCancelOnTouch[4] = {false, false, true, false};
    static const char* const kGravity[4] = {kGravityAspectFill, kGravityAspect, kGravityAspectFill, kGravityResize};
    // Finished before the new object is made: the old movie's end resumes the game, and the new
    // constructor then pauses it again. In the other order the new movie would play over a running
    // game.
    if (g_Movie != nullptr)
        g_Movie->Finish();
    const float color[4] = {red, green, blue, alpha};
    g_Movie =
        new MoviePlayback(url, color, kShowControls[controlMode], kGravity[scalingMode], kCancelOnTouch[controlMode]);
    PostToMainRunLoop(&StartCurrentMovie, g_Movie);
}

bool TarvoIsFullScreenMoviePlaying()
{
    return g_Movie != nullptr;
}

void TarvoResumeFullScreenMovie()
{
    if (g_Movie != nullptr)
        g_Movie->TryResume();
}

void TarvoFullScreenMovieTouch()
{
    if (g_Movie != nullptr)
        g_Movie->HandleTap();
}

void PlayFullScreenMovieFromScript(const char* path, float red, float green, float blue, float alpha, int controlMode,
                                   int scalingMode)
{
    // Unlike `TarvoPlayFullScreenMovie`, which replaces the current movie, a script's request is
    // dropped while one is playing.
    if (path == nullptr || path[0] == '\0' || TarvoIsFullScreenMoviePlaying())
        return;
    TouchScreenKeyboardRequest::SetActive(false);
    TarvoPlayFullScreenMovie(path, red, green, blue, alpha, controlMode, scalingMode);
}

FullScreenMovieState GetFullScreenMovieState()
{
    // A copy, so it stays usable after the movie is deleted; a default state when there is none.
    return g_Movie != nullptr ? g_Movie->State() : FullScreenMovieState();
}
