#pragma once
// Full-screen movies from scripts: the game's player pauses while the movie plays and resumes when
// it ends, fails or is cancelled by a touch. Movie paths come from scripts and data, so only a
// name that stays inside the bundle's "Data/Raw" folder (no "..", no absolute path) or an http or
// https URL is opened; anything else is refused with an error and the game goes on at once. A
// movie that cannot be opened, or fails while playing, also ends at once. Main thread only.
#include <string>

// Control modes: 0 full controls, 1 minimal, 2 hidden and cancelled by a touch, 3 hidden.
// Scaling modes: 0 none (fills), 1 aspect fit, 2 aspect fill, 3 fill.
void TarvoPlayFullScreenMovie(const char* path, float red, float green, float blue, float alpha, int controlMode,
                              int scalingMode);
bool TarvoIsFullScreenMoviePlaying();
// The application became active again: a movie that the system paused plays on.
void TarvoResumeFullScreenMovie();
// A touch began on the screen: ends a movie played with control mode 2.
void TarvoFullScreenMovieTouch();
// The scripts' entry: nothing for an empty path or while a movie plays; hides the on-screen
// keyboard first.
void PlayFullScreenMovieFromScript(const char* path, float red, float green, float blue, float alpha, int controlMode,
                                   int scalingMode);

// The URL a movie path opens: "<bundle>/Data/Raw/<path>" for a plain name inside that folder, the
// path itself for an http or https URL; false (with the reason) for anything else.
bool ResolveMovieURL(const std::string& bundlePath, const char* path, std::string& url, std::string& reason);

// What the current movie shows (tests and the compositor): the controls, the cancel-on-touch rule
// and the video gravity ("AVLayerVideoGravityResizeAspect", "...ResizeAspectFill", "...Resize").
struct FullScreenMovieState
{
    bool playing = false;
    bool presented = false;
    bool showControls = false;
    bool cancelOnTouch = false;
    std::string gravity;
    std::string url;
    float color[4] = {0, 0, 0, 1};
};
FullScreenMovieState GetFullScreenMovieState();
