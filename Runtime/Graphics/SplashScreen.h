#pragma once
// The start-up splash screen: a background (colour or sprite), the player settings' logo sprites
// one after another, each faded in and out and slowly zoomed, the engine logo with them or alone,
// then a short fade-out. The shell begins it after graphics start-up, holds the first scene's
// activation until the logos are done and draws it once per frame from the present step. One
// process-wide state; main thread.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

#include <cstdint>

class Sprite;
class Texture;
struct SplashScreenLogo;

enum SplashScreenPhase
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashFadingOut = 2,
    kSplashFinished = 3,
};

struct SplashScreenState
{
    int state = kSplashNotStarted;
    double splashStart = 0.0;
    double phaseStart = 0.0;
    float phaseDuration = 0.0f;
    bool paused = false;
    double pauseStart = 0.0;
    float backgroundZoomSpeed = 0.0f;
    float logoZoomSpeed = 0.0f;
    int32_t engineLogoID = 0; // the built-in sprite "TarvoSplash-cube.png"
    float engineLogoAspect = 1.0f;
    float totalDuration = 2.0f;
    bool showEngineLogoWithLogos = false;
    int currentIndex = 0;
    int32_t currentTextureID = 0; // 0: nothing drawn for the current logo
    float currentAspect = 1.0f;
    ColorRGBAf currentColor = ColorRGBAf(1, 1, 1, 1);
    Rectf currentUV = Rectf{0, 0, 1, 1};
};

constexpr float kSplashMinimumLogoSeconds = 2.0f;
constexpr float kSplashFadeOutSeconds = 0.5f;
constexpr float kSplashLogoFadeSeconds = 0.8f;
extern const ColorRGBAf kSplashLightColor; // (1, 1, 1, 1)
extern const ColorRGBAf kSplashDarkColor;  // (34, 44, 54, 255) / 255

// Seconds since start-up the splash reads: the time manager's real time (the fixed frame clock in
// automated runs), 0 without one. Tests put in a clock of their own (null: back to the default).
using SplashScreenClock = double (*)();
void SetSplashScreenClock(SplashScreenClock clock);

// Where BeginSplashScreen finds the engine logo: the built-in resource sprite "TarvoSplash-cube.png"
// by default; tests give their own (null: back to the default).
using SplashEngineLogoSource = Sprite* (*)();
void SetSplashEngineLogoSource(SplashEngineLogoSource source);

// The player settings' m_ShowTarvoSplashScreen.
bool IsSplashScreenEnabled();
void BeginSplashScreen();
// False (no logo texture) when `index` is past the entries.
bool StartSplashLogo(int index);
// The engine logo as the current logo; `entry` (or none) gives its duration.
void ShowEngineSplashLogo(const SplashScreenLogo* entry);
void AdvanceSplashScreen();
bool IsSplashScreenFinished();
void BeginSplashFadeOut();
bool IsSplashFadingOrDone();
// Pausing holds the phase clock; resuming moves the phase start on by the paused time.
void SetSplashScreenPaused(bool paused);
// The present step's call: the splash drawn (sRGB writes off) while it is not finished.
void DrawSplashScreenStep();
void DrawSplashScreen(bool clear);

// A logo's length: max(duration, 2) s; NaN, infinite or negative durations count as 2 s.
float SplashLogoDuration(float duration);
// The logo's alpha at `now` of a phase from `start` to `end`: faded in and out over 0.8 s.
float SplashLogoAlpha(double now, double start, double end);
// The screen rectangle DrawSplashLogo fills: the box (rect scaled by `scale`, zoomed in over the
// phase when `zoom`) reduced to the aspect and centred in `rect`.
Rectf SplashLogoRect(const Rectf& rect, bool zoom, float aspect, float scale, double now, double end);

ColorRGBAf GetSplashBackgroundColor();
// The settings' background sprite for a screen of W x H, or null.
Sprite* GetSplashBackgroundSprite(float width, float height);
Rectf GetSplashBackgroundUVRect(float width, float height);
// The sprite's texture rectangle in texture coordinates; (0, 0, 1, 1) without a texture.
Rectf GetSpriteUVRect(const Sprite& sprite);

const SplashScreenState& GetSplashScreenState();
// Back to not started, unpaused (tests, the player's shut-down).
void ResetSplashScreen();
