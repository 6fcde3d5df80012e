#pragma once
// The two groups of player settings with records of their own: the start-up splash screen (its
// fields sit directly in the player settings record) and the VR device settings (a nested
// "VRSettings" node). Field names, types, order and alignment are the stored format.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstdint>

class PlayerSettings;
class Sprite;
class Texture2D;

struct SplashScreenLogo
{
    PPtr<Sprite> logo;
    float duration = 0.0f;

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(logo, "logo");
        transfer.Transfer(duration, "duration");
        transfer.Align();
    }
};

class SplashScreenSettings
{
  public:
    enum Animation
    {
        kAnimationNone = 0,
        kAnimationFixed = 1,
        kAnimationCustom = 2,
    };
    enum LogoStyle
    {
        kLogoStyleDarkOnLight = 0,
        kLogoStyleLightOnDark = 1,
    };
    enum DrawMode
    {
        kDrawModeSequential = 0,
        kDrawModeAllSequential = 1,
    };

    explicit SplashScreenSettings(PlayerSettings* owner);

    void ResetDefaults();

    bool GetShowSplashScreen() const { return m_ShowTarvoSplashScreen; }
    // Negative stored values answer 0 (the stored value is kept).
    float GetOverlayOpacity() const
    {
        return m_SplashScreenOverlayOpacity < 0.0f ? 0.0f : m_SplashScreenOverlayOpacity;
    }
    float GetBackgroundLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetBackgroundPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    const Rectf& GetBackgroundLandscapeUvs() const { return m_SplashScreenBackgroundLandscapeUvs; }
    const Rectf& GetBackgroundPortraitUvs() const { return m_SplashScreenBackgroundPortraitUvs; }
    PPtr<Texture2D> GetBackgroundLandscape() const { return m_SplashScreenBackgroundLandscape; }
    PPtr<Texture2D> GetBackgroundPortrait() const { return m_SplashScreenBackgroundPortrait; }
    PlayerSettings* GetOwner() const { return m_Owner; }

    // The seventeen fields, transferred into the enclosing record without a node of their own.
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Read directly by the splash screen.
    ColorRGBAf m_SplashScreenBackgroundColor;
    bool m_ShowTarvoSplashScreen = true;
    bool m_ShowTarvoSplashLogo = true;
    float m_SplashScreenOverlayOpacity = 1.0f;
    Animation m_SplashScreenAnimation = kAnimationFixed;
    LogoStyle m_SplashScreenLogoStyle = kLogoStyleLightOnDark;
    DrawMode m_SplashScreenDrawMode = kDrawModeSequential;
    float m_SplashScreenBackgroundAnimationZoom = 1.0f;
    float m_SplashScreenLogoAnimationZoom = 1.0f;
    float m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    float m_SplashScreenBackgroundPortraitAspect = 1.0f;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Texture2D> m_SplashScreenBackgroundLandscape;
    PPtr<Texture2D> m_SplashScreenBackgroundPortrait;
    PPtr<Texture2D> m_VirtualRealitySplashScreen;

  private:
    PlayerSettings* m_Owner;
};

template <typename TransferFunction> void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    transfer.Transfer(m_ShowTarvoSplashScreen, "m_ShowTarvoSplashScreen");
    transfer.Transfer(m_ShowTarvoSplashLogo, "m_ShowTarvoSplashLogo");
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    // The enumerations are stored as 32-bit ints.
    int32_t animation = m_SplashScreenAnimation;
    transfer.Transfer(animation, "m_SplashScreenAnimation");
    m_SplashScreenAnimation = static_cast<Animation>(animation);
    int32_t logoStyle = m_SplashScreenLogoStyle;
    transfer.Transfer(logoStyle, "m_SplashScreenLogoStyle");
    m_SplashScreenLogoStyle = static_cast<LogoStyle>(logoStyle);
    int32_t drawMode = m_SplashScreenDrawMode;
    transfer.Transfer(drawMode, "m_SplashScreenDrawMode");
    m_SplashScreenDrawMode = static_cast<DrawMode>(drawMode);
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

// One record per VR device kind; the two "Google" records differ in their fields, so stored
// trees are matched by field name.
struct VRDeviceNone
{
    static const char* GetTypeString() { return "DeviceNone"; }
    template <typename TransferFunction> void Transfer(TransferFunction&) {}
};

struct VRCardboardSettings
{
    int32_t depthFormat = 0;
    bool enableTransitionView = false;

    static const char* GetTypeString() { return "Google"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(depthFormat, "depthFormat");
        transfer.Align();
        transfer.Transfer(enableTransitionView, "enableTransitionView");
    }
};

struct VRDaydreamSettings
{
    int32_t depthFormat = 0;
    bool useSustainedPerformanceMode = false;

    static const char* GetTypeString() { return "Google"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(depthFormat, "depthFormat");
        transfer.Transfer(useSustainedPerformanceMode, "useSustainedPerformanceMode");
        transfer.Align();
    }
};

struct VRHoloLensSettings
{
    int32_t depthFormat = 1;

    static const char* GetTypeString() { return "HoloLens"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(depthFormat, "depthFormat");
    }
};

struct VRSettings
{
    VRDeviceNone none;
    VRCardboardSettings cardboard;
    VRDaydreamSettings daydream;
    VRHoloLensSettings hololens;

    void ResetDefaults() { *this = VRSettings(); }

    static const char* GetTypeString() { return "VRSettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(none, "none");
        transfer.Align();
        transfer.Transfer(cardboard, "cardboard");
        transfer.Align();
        transfer.Transfer(daydream, "daydream");
        transfer.Align();
        transfer.Transfer(hololens, "hololens");
        transfer.Align();
    }
};
