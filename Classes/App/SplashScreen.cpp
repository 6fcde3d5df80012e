/*
 * Picks the launch picture for a device and keeps the one splash object and the indicator flag.
 * ShowSplashScreen chooses a starting orientation from the screen's shape, and UpdateOrientation
 * then tries the asset name before the built file name. The name functions depend only on the
 * facts and orientation passed in; the bundle is touched only by the file check.
 */
#include "Classes/App/SplashScreen.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace
{
SplashScreen* g_Splash = nullptr;
bool g_IndicatorShown = false;

bool HasSide(const SplashScreenFacts& f, int side)
{
    // Either side may match, so the answer is the same whichever way round the screen is reported.
    return f.screenWidth == side || f.screenHeight == side;
}

// "" up to 1, "@2x" up to 2, "@3x" above (at most `limit`).
const char* ScaleSuffix(float scale, int limit)
{
    // The limit caps the tag: a scale of 3 with limit 2 gives "@2x". Scales between steps go up,
    // so 1.5 also gives "@2x".
    const float s = std::min(scale, static_cast<float>(limit));
    return s <= 1.0f ? "" : s <= 2.0f ? "@2x" : "@3x";
}

bool BundleFileExists(const core::string& bundlePath, const core::string& name, const char* type)
{
    const core::string path = bundlePath + "/" + name + "." + type;
    return access(path.c_str(), R_OK) == 0;
}
} // namespace

bool IsSplashOrientable(const SplashScreenFacts& f)
{
    return f.idiom != 0 || HasSide(f, 736) || HasSide(f, 812);
}

const char* SplashScreenOrientationName(const SplashScreenFacts& f, int orientation)
{
    if (!IsSplashOrientable(f))
        return "";
    const bool portrait = f.portrait || f.portraitUpsideDown;
    const bool landscape = f.landscapeRight || f.landscapeLeft;
    if ((orientation == 1 || orientation == 2) && portrait)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscape)
        return "-Landscape";
    // Reached when the wanted shape is unsupported or the orientation is outside 1-4. Orientation
    // 3 with only portrait supported gives "-Portrait".
    return portrait ? "-Portrait" : "-Landscape";
}

core::string LaunchImageAssetName(const SplashScreenFacts& f)
{
    if (f.idiom == 1)
        return "LaunchImage~iPad";
    if (f.idiom != 0)
        return "LaunchImage";
    if (HasSide(f, 568))
        return "LaunchImage~568h";
    if (HasSide(f, 667))
        return "LaunchImage~667h";
    if (HasSide(f, 736))
        return "LaunchImage~736h";
    if (HasSide(f, 812))
        return "LaunchImage~2436h";
    return "LaunchImage";
}

core::string LaunchImageName(const SplashScreenFacts& f, int orientation)
{
    const char* name = SplashScreenOrientationName(f, orientation);
    char text[128];
    if (f.idiom == 1)
    {
        std::snprintf(text, sizeof text, "LaunchImage%s%s%s~ipad", "-700", name, ScaleSuffix(f.scale, 2));
        return text;
    }
    const char* version = "-700";
    const char* size = "";
    const char* scale = ScaleSuffix(f.scale, 3);
    if (HasSide(f, 568))
        size = "-568h";
    else if (HasSide(f, 667))
    {
        version = "-800";
        size = "-667h";
        // This size has no "@3x" name: 375 x 667 at scale 3 gives "LaunchImage-800-667h@2x".
        scale = f.scale > 2.0f ? "@2x" : scale;
    }
    else if (HasSide(f, 736))
    {
        version = "-800";
        size = "-736h";
    }
    else if (HasSide(f, 812))
    {
        version = "-1100";
        size = "-2436h";
        scale = f.scale < 3.0f ? "" : scale;
    }
    // A portrait 414 x 736 phone at scale 3 gives "LaunchImage-800-Portrait-736h@3x".
    std::snprintf(text, sizeof text, "LaunchImage%s%s%s%s", version, name, size, scale);
    return text;
}

void SplashScreen::UpdateOrientation(const SplashScreenFacts& facts, int orientation, const core::string& bundlePath)
{
    m_ImageName = LaunchImageAssetName(facts);
    if (!BundleFileExists(bundlePath, m_ImageName, "png"))
        m_ImageName = LaunchImageName(facts, orientation);
    // Cleared first so that a path from an earlier orientation does not survive a failed lookup.
    // The name still holds the last candidate tried.
    m_ImagePath.clear();
    if (BundleFileExists(bundlePath, m_ImageName, "png"))
        m_ImagePath = bundlePath + "/" + m_ImageName + ".png";
}

void ShowSplashScreen(const SplashScreenFacts& facts, const core::string& bundlePath)
{
    // A later call keeps the first splash and ignores its own facts until HideSplashScreen has
    // run.
    if (g_Splash != nullptr)
        return;
    g_Splash = TARVO_NEW(SplashScreen, kMemPermanent)();
    g_Splash->m_Visible = true;
    int orientation = facts.screenHeight >= facts.screenWidth ? 1 : 3;
    if (!IsSplashOrientable(facts))
        orientation = 1;
    g_Splash->UpdateOrientation(facts, orientation, bundlePath);
}

void HideSplashScreen()
{
    if (g_Splash == nullptr)
        return;
    // Pointers obtained from GetSplashScreen are dead after this.
    TARVO_DELETE(g_Splash, kMemPermanent);
    g_Splash = nullptr;
}

SplashScreen* GetSplashScreen()
{
    return g_Splash;
}

void ShowActivityIndicator(int style)
{
    // A negative style leaves an indicator that is already shown as it is; only
    // HideActivityIndicator clears the flag.
    if (!g_IndicatorShown && style >= 0)
        g_IndicatorShown = true;
}

void HideActivityIndicator()
{
    g_IndicatorShown = false;
}

bool IsActivityIndicatorShown()
{
    return g_IndicatorShown;
}
