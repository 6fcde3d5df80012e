#pragma once
// The launch picture shown between launch and the game UI, and the activity indicator over it.
// The picture is chosen by the platform's naming rules (an asset by screen size, else a file name
// built from version, orientation, size and scale tags, of type "png" in the bundle); here it is
// only looked up and kept, nothing draws it. Main thread only.
#include "Runtime/Core/Strings/String.h"

struct SplashScreenFacts
{
    int idiom = 0; // 0 phone, 1 tablet, other values other devices
    int screenWidth = 0;
    int screenHeight = 0; // points
    float scale = 1.0f;
    bool portrait = true, portraitUpsideDown = true, landscapeRight = true, landscapeLeft = true;
};

// The splash follows the device (not a phone, or a screen side of 736 or 812 points).
bool IsSplashOrientable(const SplashScreenFacts& facts);
// "" when not orientable; else "-Portrait" or "-Landscape" for the orientation, falling back to
// the shape that is supported.
const char* SplashScreenOrientationName(const SplashScreenFacts& facts, int orientation);
// The asset tried first ("LaunchImage~667h" and so on).
core::string LaunchImageAssetName(const SplashScreenFacts& facts);
// The file name tried when the asset is missing (type "png").
core::string LaunchImageName(const SplashScreenFacts& facts, int orientation);

class SplashScreen
{
  public:
    // The asset under the bundle when it exists, else the built file name; the image path stays
    // empty when neither exists (no error).
    void UpdateOrientation(const SplashScreenFacts& facts, int orientation, const core::string& bundlePath);
    bool IsVisible() const { return m_Visible; }
    const core::string& ImageName() const { return m_ImageName; }
    const core::string& ImagePath() const { return m_ImagePath; }

  private:
    friend void ShowSplashScreen(const SplashScreenFacts&, const core::string&);
    friend void HideSplashScreen();
    bool m_Visible = false;
    core::string m_ImageName;
    core::string m_ImagePath;
};

// Made and shown once (createUI); null before and after.
void ShowSplashScreen(const SplashScreenFacts& facts, const core::string& bundlePath);
void HideSplashScreen();
SplashScreen* GetSplashScreen();

// The indicator over the splash: style -1 shows none.
void ShowActivityIndicator(int style);
void HideActivityIndicator();
bool IsActivityIndicatorShown();
