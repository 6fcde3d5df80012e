#pragma once
// The platform's screen manager: the engine's ScreenManager answered from the shell's screen
// record (size, DPI, orientation, idle timer, refresh 60). A resolution request is recorded by the
// shell and handed to the main display, which rebuilds its surface at that size after the next
// present. The orientation belongs to the shell: SetScreenOrientation only prints its refusal.
#include "Runtime/Graphics/ScreenManager.h"

class PlatformScreenManager : public ScreenManager
{
  public:
    void RequestResolution(int width, int height, bool fullscreen, int preferredRefreshRate) override;
    // The size was recorded by RequestResolution.
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    ScreenResolution GetCurrentResolution() const override;
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int value) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    void SetScreenOrientation(int orientation) override;

  protected:
    void OnAllowedOrientationsChanged() override;
};

// The service hooks' screen-manager pair: the platform's one is made at start-up and deleted at
// clean-up.
void CreatePlatformScreenManager();
void DestroyPlatformScreenManager();
