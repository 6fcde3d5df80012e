/*
 * Runs a time-driven state machine kept in one global state and paints the screen from it.
 * Beginning the splash copies zoom speeds and durations out of the player settings; advancing
 * moves from logo to logo, then into the fade-out and to finished; drawing advances first and then
 * reads the state. Phase times are compared on the clock behind Now(), so a replaced clock drives
 * the whole sequence. The state holds sprites and textures as instance IDs that are looked up
 * again for drawing, and the settings are fetched afresh by the functions that need them, so a
 * missing object has to be handled at the point of use.
 */
#include "Runtime/Graphics/SplashScreen.h"

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GUITextureDrawing.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/SplashScreenSettings.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>

const ColorRGBAf kSplashLightColor(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kSplashDarkColor(0.13333334f, 0.17254902f, 0.21176471f, 1.0f);

namespace
{
SplashScreenState g_Splash;
SplashScreenClock g_Clock = nullptr;
SplashEngineLogoSource g_EngineLogoSource = nullptr;

// A source that has been set has the last word: when it returns null, the built-in resource is not
// tried.
Sprite* FindEngineLogo()
{
    if (g_EngineLogoSource != nullptr)
        return g_EngineLogoSource();
    return AreBuiltinResourcesInitialized() ? GetBuiltinResourceManager().GetResource<Sprite>("TarvoSplash-cube.png")
                                            : nullptr;
}

double Now()
{
    if (g_Clock != nullptr)
        return g_Clock();
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}

// The pointer leads into the player settings object itself, so callers fetch it anew and do not
// store it. It is null until player settings exist.
const SplashScreenSettings* Settings()
{
    const PlayerSettings* player = GetPlayerSettings();
    return player != nullptr ? &player->GetSplashScreenSettings() : nullptr;
}

Sprite* EngineLogo()
{
    return PPtr<Sprite>(g_Splash.engineLogoID).Dereference();
}

float SpriteAspect(const Sprite& sprite)
{
    const Rectf& r = sprite.GetRect();
    // A zero height or a ratio that is not finite counts as square, which keeps the divisions in
    // SplashLogoRect usable.
    return r.height > 0.0f && std::isfinite(r.width / r.height) ? r.width / r.height : 1.0f;
}

int32_t TextureIDOf(const Sprite* sprite)
{
    const Texture2D* texture = sprite != nullptr ? sprite->GetTexture() : nullptr;
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

float Smoothstep01(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // Eases in and out with zero slope at both ends: 0.25 gives 0.0625 * 2.5 = 0.15625, and 0.5
    // gives 0.5.
    return t * t * (3.0f - 2.0f * t);
}

void DrawSplashLogo(const Rectf& rect, Texture* texture, const Rectf& uv, bool zoom, const ColorRGBAf& color,
                    float aspect, float scale, double now, double start, double end)
{
    if (texture == nullptr)
        return;
    const float alpha = SplashLogoAlpha(now, start, end);
    if (alpha <= 0.0f)
        return;
    ColorRGBAf faded = color;
    // The fade replaces the tint's own alpha; it does not multiply it.
    faded.a = alpha;
    DrawGUITextureQuad(SplashLogoRect(rect, zoom, aspect, scale, now, end), texture, faded, uv);
}
} // namespace

void SetSplashScreenClock(SplashScreenClock clock)
{
    g_Clock = clock;
}

void SetSplashEngineLogoSource(SplashEngineLogoSource source)
{
    g_EngineLogoSource = source;
}

bool IsSplashScreenEnabled()
{
    const SplashScreenSettings* settings = Settings();
    return settings != nullptr && settings->m_ShowTarvoSplashScreen;
}

float SplashLogoDuration(float duration)
{
    return std::isfinite(duration) && duration > kSplashMinimumLogoSeconds ? duration : kSplashMinimumLogoSeconds;
}

float SplashLogoAlpha(double now, double start, double end)
{
    // The nearer end of the phase decides. For a phase from 10 to 12, time 10.4 gives 0.4 / 0.8 =
    // 0.5, time 11 gives 1.25 clamped to 1, and time 11.8 gives 0.25. Outside the phase the
    // distance is negative, so the result is 0.
    const double nearest = std::min(end - now, now - start);
    return std::clamp(static_cast<float>(nearest / kSplashLogoFadeSeconds), 0.0f, 1.0f);
}

// Besides its arguments this reads the logo zoom speed that BeginSplashScreen put in the global
// state.
Rectf SplashLogoRect(const Rectf& rect, bool zoom, float aspect, float scale, double now, double end)
{
    float f = scale;
    // The divisor shrinks to 1 as the end nears, so the logo grows towards exactly `scale`. With
    // scale 0.8, speed 0.6 and 2 s left, the factor is 0.8 / 1.06, about 0.755; at the end it is
    // 0.8.
    if (zoom)
        f *= 1.0f / (static_cast<float>(end - now) * g_Splash.logoZoomSpeed * 0.05f + 1.0f);
    const float boxWidth = f * rect.width, boxHeight = f * rect.height;
    // Fits the aspect inside the box by limiting each side by the other. A 400 x 300 box with
    // aspect 2 gives w = min(400, 600) = 400 and h = min(300, 200) = 200.
    const float w = std::min(boxWidth, boxHeight * aspect), h = std::min(boxHeight, boxWidth / aspect);
    return Rectf{rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h};
}

void BeginSplashScreen()
{
    const SplashScreenSettings* settings = Settings();
    g_Splash.state = kSplashShowingLogos;
    // Both clocks start from a single reading, so the first logo and the whole splash begin at the
    // same instant.
    g_Splash.splashStart = g_Splash.phaseStart = Now();
    g_Splash.phaseDuration = 0.0f;
    g_Splash.currentIndex = 0;
    g_Splash.currentTextureID = 0;
    const int animation = settings != nullptr ? settings->m_SplashScreenAnimation : 0;
    if (animation == SplashScreenSettings::kAnimationCustom)
    {
        g_Splash.backgroundZoomSpeed = settings->m_SplashScreenBackgroundAnimationZoom;
        g_Splash.logoZoomSpeed = settings->m_SplashScreenLogoAnimationZoom;
    }
    else if (animation == SplashScreenSettings::kAnimationFixed)
    {
        g_Splash.backgroundZoomSpeed = 0.2f;
        g_Splash.logoZoomSpeed = 0.6f;
    }
    else
        g_Splash.backgroundZoomSpeed = g_Splash.logoZoomSpeed = 0.0f;
    Sprite* engineLogo = FindEngineLogo();
    // Must be set before the entries are walked and StartSplashLogo is called, as both compare
    // entry IDs with it.
    g_Splash.engineLogoID = engineLogo != nullptr ? engineLogo->GetInstanceID() : 0;
    if (engineLogo == nullptr || settings == nullptr)
        return;
    g_Splash.engineLogoAspect = SpriteAspect(*engineLogo);
    float total = 0.0f;
    bool engineLogoIsEntry = false;
    for (const SplashScreenLogo& entry : settings->m_SplashScreenLogos)
    {
        // Sums the lengths after the 2 s minimum, because the phases run for those: entries of 1 s
        // and 3 s make 2 + 3 = 5 s.
        total += SplashLogoDuration(entry.duration);
        engineLogoIsEntry |= entry.logo.GetInstanceID() == g_Splash.engineLogoID;
    }
    // An empty list sums to 0 and gets the minimum. The total times the background zoom and the
    // engine logo that accompanies the others.
    g_Splash.totalDuration = std::max(total, kSplashMinimumLogoSeconds);
    // An engine logo that already has its own place in the list is not shown a second time beside
    // the other entries.
    g_Splash.showEngineLogoWithLogos = settings->m_ShowTarvoSplashLogo && !engineLogoIsEntry;
    StartSplashLogo(0);
    // With no entries the call above has only cleared the current logo, so the engine logo becomes
    // the single phase. The flag goes off so that it is not drawn twice.
    if (settings->m_SplashScreenLogos.empty() && settings->m_ShowTarvoSplashLogo)
    {
        g_Splash.showEngineLogoWithLogos = false;
        ShowEngineSplashLogo(nullptr);
    }
}

// Sets what is shown and for how long, but not when the phase began: the caller has to set
// phaseStart.
bool StartSplashLogo(int index)
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr || index < 0 || static_cast<size_t>(index) >= settings->m_SplashScreenLogos.size())
    {
        g_Splash.currentTextureID = 0;
        return false;
    }
    const SplashScreenLogo& entry = settings->m_SplashScreenLogos[static_cast<size_t>(index)];
    // The test for 0 keeps an entry without a sprite ID from matching an engine logo that was not
    // found.
    if (g_Splash.engineLogoID != 0 && entry.logo.GetInstanceID() == g_Splash.engineLogoID)
    {
        ShowEngineSplashLogo(&entry);
        return true;
    }
    // A missing sprite (or a reference to something else) draws nothing; its time still counts.
    const Sprite* sprite = entry.logo.Dereference();
    g_Splash.currentTextureID = TextureIDOf(sprite);
    g_Splash.currentAspect = sprite != nullptr ? SpriteAspect(*sprite) : 1.0f;
    g_Splash.currentUV = sprite != nullptr ? GetSpriteUVRect(*sprite) : Rectf{0, 0, 1, 1};
    // Entry logos are tinted white and so keep their own colours; the style setting affects only
    // the engine logo.
    g_Splash.currentColor = kSplashLightColor;
    g_Splash.phaseDuration = SplashLogoDuration(entry.duration);
    return true;
}

void ShowEngineSplashLogo(const SplashScreenLogo* entry)
{
    // Without an entry the 0 passed here is raised to the 2 s minimum.
    g_Splash.phaseDuration = SplashLogoDuration(entry != nullptr ? entry->duration : 0.0f);
    const Sprite* logo = EngineLogo();
    g_Splash.currentTextureID = TextureIDOf(logo);
    g_Splash.currentAspect = logo != nullptr ? SpriteAspect(*logo) : 1.0f;
    g_Splash.currentUV = logo != nullptr ? GetSpriteUVRect(*logo) : Rectf{0, 0, 1, 1};
    const SplashScreenSettings* settings = Settings();
    g_Splash.currentColor =
        settings != nullptr && settings->m_SplashScreenLogoStyle == 0 ? kSplashDarkColor : kSplashLightColor;
}

// Moves on by at most one phase per call, however much time has passed, so it has to be called
// repeatedly. While paused it changes nothing.
void AdvanceSplashScreen()
{
    if (g_Splash.paused)
        return;
    if (g_Splash.state == kSplashNotStarted)
    {
        // The first call only begins the splash; the phase clock is first checked on the next
        // call.
        BeginSplashScreen();
        return;
    }
    if (g_Splash.state == kSplashFinished)
        return;
    const double now = Now();
    if (now - g_Splash.phaseStart < g_Splash.phaseDuration)
        return;
    if (g_Splash.state == kSplashShowingLogos)
    {
        // The index is raised before the attempt, and a failed start means that the list is used
        // up.
        if (!StartSplashLogo(++g_Splash.currentIndex))
        {
            g_Splash.state = kSplashFadingOut;
            g_Splash.phaseDuration = kSplashFadeOutSeconds;
        }
    }
    else if (g_Splash.state == kSplashFadingOut)
        g_Splash.state = kSplashFinished;
    // The next phase starts when the change is noticed, not when the last one was due to end. A 2
    // s logo begun at 10 and checked at 12.3 gives the next logo its full time from 12.3.
    g_Splash.phaseStart = now;
}

// This query also drives the sequence, since it advances a splash that has begun. Before that it
// only reports: an enabled splash is unfinished, a disabled one counts as finished.
bool IsSplashScreenFinished()
{
    if (g_Splash.state == kSplashNotStarted)
        return !IsSplashScreenEnabled();
    AdvanceSplashScreen();
    return g_Splash.state == kSplashFinished;
}

// Skips the logos that remain and starts the fade from the present moment.
void BeginSplashFadeOut()
{
    g_Splash.state = kSplashFadingOut;
    g_Splash.phaseDuration = kSplashFadeOutSeconds;
    g_Splash.phaseStart = Now();
}

bool IsSplashFadingOrDone()
{
    // Relies on the order of the phase values, where fading out and finished come after showing
    // logos.
    return g_Splash.state > kSplashShowingLogos;
}

void SetSplashScreenPaused(bool paused)
{
    // A repeated pause must not overwrite pauseStart, or the time already spent paused would be
    // lost on resuming.
    if (paused == g_Splash.paused)
        return;
    // On resuming, a phase begun at 10 and paused from 11 to 14 gets its start moved to 13, so 1 s
    // of it has elapsed, just as when it was paused.
    const double now = Now();
    if (paused)
        g_Splash.pauseStart = now;
    else
        g_Splash.phaseStart += now - g_Splash.pauseStart;
    g_Splash.paused = paused;
}

void DrawSplashScreenStep()
{
    if (IsSplashScreenFinished())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool sRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    // During the fade-out the target is not cleared, so what it already holds shows through the
    // fading background.
    DrawSplashScreen(g_Splash.state < kSplashFadingOut);
    device.SetSRGBWrite(sRGB);
}

ColorRGBAf GetSplashBackgroundColor()
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr)
        return kSplashLightColor;
    const ScreenManager* screen = GetScreenManagerPtr();
    const float w = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 1.0f;
    const float h = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 1.0f;
    // A background sprite is drawn with this colour as its tint, so white leaves the picture
    // unchanged.
    if (GetSplashBackgroundSprite(w, h) != nullptr)
        return kSplashLightColor;
    ColorRGBAf c = settings->m_SplashScreenBackgroundColor;
    const float opacity = settings->GetOverlayOpacity();
    const float largest = std::max({c.r, c.g, c.b}), smallest = std::min({c.r, c.g, c.b});
    if (opacity > 0.0f && settings->m_SplashScreenLogoStyle == 1 && largest > 0.5f)
    {
        // Blends towards black just enough to bring the brightest channel down to 0.5 at full
        // opacity. For (0.8, 0.4, 0.2) and opacity 1, o = 1 - 0.625 = 0.375 and the result is
        // (0.5, 0.25, 0.125). The branch condition keeps the divisor above 0.5.
        const float o = (1.0f - 0.5f / largest) * opacity;
        c = ColorRGBAf(c.r * (1.0f - o), c.g * (1.0f - o), c.b * (1.0f - o), o + c.a * (1.0f - o));
    }
    else if (opacity > 0.0f && settings->m_SplashScreenLogoStyle != 1 && smallest < 0.5f)
    {
        // The mirror case blends towards white until the darkest channel reaches 0.5 at full
        // opacity: 0.2 gives o = 0.375 and 0.375 + 0.2 * 0.625 = 0.5.
        const float o = (1.0f - 0.5f / (1.0f - smallest)) * opacity;
        c = ColorRGBAf(o + c.r * (1.0f - o), o + c.g * (1.0f - o), o + c.b * (1.0f - o), o + c.a * (1.0f - o));
    }
    return c;
}

// The landscape sprite is required: a portrait sprite alone gives no background. A square screen
// takes the landscape one.
Sprite* GetSplashBackgroundSprite(float width, float height)
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr)
        return nullptr;
    // The stored references name sprites.
    Sprite* landscape = PPtr<Sprite>(settings->m_SplashScreenBackgroundLandscape.GetInstanceID()).Dereference();
    if (landscape == nullptr)
        return nullptr;
    Sprite* portrait = PPtr<Sprite>(settings->m_SplashScreenBackgroundPortrait.GetInstanceID()).Dereference();
    return portrait != nullptr && width < height ? portrait : landscape;
}

Rectf GetSplashBackgroundUVRect(float width, float height)
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr)
        return Rectf{0, 0, 1, 1};
    // This has to make the same choice as GetSplashBackgroundSprite, or the crop would belong to
    // the other picture.
    const bool portrait =
        PPtr<Sprite>(settings->m_SplashScreenBackgroundPortrait.GetInstanceID()).Dereference() != nullptr &&
        width < height;
    const float aspect = portrait ? settings->GetBackgroundPortraitAspect() : settings->GetBackgroundLandscapeAspect();
    const Rectf stored = portrait ? settings->GetBackgroundPortraitUvs() : settings->GetBackgroundLandscapeUvs();
    Rectf uv = stored;
    // Crops so that the picture covers the screen undistorted. With aspect 1.5 on 1200 x 600 the
    // picture is too tall, so the UV height is multiplied by 900 / 1200 = 0.75; a narrower screen
    // cuts the width instead.
    if (width > aspect * height)
        uv.height *= aspect * height / width;
    else
        uv.width *= width / (aspect * height);
    // Takes the cut equally from both sides, staying inside the stored rectangle.
    uv.x = stored.x + (stored.width - uv.width) * 0.5f;
    uv.y = stored.y + (stored.height - uv.height) * 0.5f;
    return uv;
}

Rectf GetSpriteUVRect(const Sprite& sprite)
{
    const Texture2D* texture = sprite.GetTexture();
    const float tw = texture != nullptr ? static_cast<float>(texture->GetDataWidth()) : 0.0f;
    const float th = texture != nullptr ? static_cast<float>(texture->GetDataHeight()) : 0.0f;
    if (!(tw > 0.0f) || !(th > 0.0f))
        return Rectf{0, 0, 1, 1};
    const Rectf& r = sprite.GetRenderData().textureRect;
    // Turns pixels into texture fractions: a 64 x 32 rectangle at (128, 0) in a 256 x 128 texture
    // becomes (0.5, 0, 0.25, 0.25).
    return Rectf{r.x / tw, r.y / th, r.width / tw, r.height / th};
}

void DrawSplashScreen(bool clear)
{
    // No virtual-reality device here shows a splash of its own.
    AdvanceSplashScreen();
    GfxDevice& device = GetGfxDevice();
    // The sequence has already advanced here, so the splash still runs its course while the device
    // cannot draw.
    if (!device.IsValidState())
    {
        device.HandleInvalidState();
        return;
    }
    // Only a frame opened here is ended here; a caller's own frame stays open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    const SplashScreenSettings* settings = Settings();
    if (clear && settings != nullptr)
    {
        const ColorRGBAf& c = settings->m_SplashScreenBackgroundColor;
        const float color[4] = {c.r, c.g, c.b, c.a};
        device.Clear(7, color, 1.0f, 0);
    }
    const ScreenManager* screen = GetScreenManagerPtr();
    const float W = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float H = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    // Copies of the caller's matrices, put back after drawing.
    const Matrix4x4f projection = device.GetProjectionMatrix(), view = device.GetViewMatrix(),
                     world = device.GetWorldMatrix();
    Matrix4x4f pixels, identity;
    // One unit is one pixel, so the rectangles below are in screen pixels.
    pixels.SetOrtho(0.0f, W, 0.0f, H, -1.0f, 100.0f);
    identity.SetIdentity();
    device.SetProjectionMatrix(pixels);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);

    const double now = Now();
    // A finished splash or a screen without size skips the drawing but still reaches the restore
    // and the end of the frame.
    if (g_Splash.state != kSplashFinished && W > 0.0f && H > 0.0f)
    {
        ColorRGBAf background = GetSplashBackgroundColor();
        if (g_Splash.state == kSplashFadingOut && !g_Splash.paused)
        {
            // Maps the 0.5 s fade to 0..1: after 0.25 s, t is 0.5 and the background alpha is 0.5.
            const float t =
                std::clamp(2.0f * std::min(static_cast<float>(now - g_Splash.phaseStart), 0.5f), 0.0f, 1.0f);
            background.a = 1.0f - Smoothstep01(t);
        }
        const Rectf whole{0, 0, W, H};
        if (Sprite* sprite = GetSplashBackgroundSprite(W, H))
        {
            Rectf uv = GetSplashBackgroundUVRect(W, H);
            const float z = g_Splash.backgroundZoomSpeed * 0.05f, T = g_Splash.totalDuration;
            // Shrinks the sampled part from 1 to 1 / (z * T + 1), which zooms the picture in. With
            // speed 0.2 and a total of 4 s, z is 0.01 and k ends at 1 / 1.04, about 0.96.
            const float k = (z * (T - static_cast<float>(now - g_Splash.splashStart)) + 1.0f) / (z * T + 1.0f);
            const float cx = uv.x + uv.width * 0.5f, cy = uv.y + uv.height * 0.5f;
            uv = Rectf{cx - uv.width * k * 0.5f, cy - uv.height * k * 0.5f, uv.width * k, uv.height * k};
            DrawGUITextureQuad(whole, sprite->GetTexture(), background, uv);
        }
        else
            DrawGUITextureQuad(whole, GetWhiteTexture(), background, Rectf{0, 0, 1, 1});

        if (g_Splash.state == kSplashShowingLogos)
        {
            const float m = std::min(W, H);
            // Centred, with the full shorter side and the mean of both sides along the longer one:
            // 1600 x 900 gives x = 175, y = 0 and 1250 x 900.
            const Rectf area{(W - m) / 4.0f, (H - m) / 4.0f, (W + m) / 2.0f, (H + m) / 2.0f};
            Texture* current = PPtr<Texture>(g_Splash.currentTextureID).Dereference();
            const double phaseEnd = g_Splash.phaseStart + g_Splash.phaseDuration;
            if (g_Splash.showEngineLogoWithLogos)
            {
                // The current logo takes the area's height from 0.25 to 1 and the engine logo the
                // band from 0.15 to 0.25, so the two do not overlap.
                DrawSplashLogo(Rectf{area.x, area.y + area.height * 0.25f, area.width, area.height * 0.75f}, current,
                               g_Splash.currentUV, true, g_Splash.currentColor, g_Splash.currentAspect, 0.8f, now,
                               g_Splash.phaseStart, phaseEnd);
                const Sprite* logo = EngineLogo();
                const bool dark = settings != nullptr && settings->m_SplashScreenLogoStyle == 0;
                // Timed by the whole splash instead of the current phase, so it fades in and out
                // once and stays steady while the other logos change.
                DrawSplashLogo(Rectf{area.x, area.y + area.height * 0.15f, area.width, area.height * 0.1f},
                               logo != nullptr ? logo->GetTexture() : nullptr,
                               logo != nullptr ? GetSpriteUVRect(*logo) : Rectf{0, 0, 1, 1}, false,
                               dark ? kSplashDarkColor : kSplashLightColor, g_Splash.engineLogoAspect, 1.0f, now,
                               g_Splash.splashStart, g_Splash.splashStart + g_Splash.totalDuration);
            }
            else
                DrawSplashLogo(area, current, g_Splash.currentUV, true, g_Splash.currentColor, g_Splash.currentAspect,
                               0.8f, now, g_Splash.phaseStart, phaseEnd);
        }
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    if (beganFrame)
        device.EndFrame();
}

const SplashScreenState& GetSplashScreenState()
{
    return g_Splash;
}

void ResetSplashScreen()
{
    // The clock and the engine logo source live outside this state and survive the reset.
    g_Splash = SplashScreenState();
}
