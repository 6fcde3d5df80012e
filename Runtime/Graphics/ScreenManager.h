#pragma once
// The engine's one record of the display: resolution requests from scripts (applied by the display
// step), width, height and DPI, orientation and the allowed orientations, sleep timeout, focus and
// cursor state. The base answers with the constant behaviour below; the platform shell derives its
// screen manager from it and installs it at start-up (the engine sits below the shell). Main
// thread only.
#include <cstdint>
#include <vector>

class LowerResBlitTexture;

struct ScreenResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

class ScreenManager
{
  public:
    ScreenManager() = default;
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the four requested values (-1 keeps a value).
    virtual void RequestResolution(int width, int height, bool fullscreen, int preferredRefreshRate);
    // The display step: when anything is pending, fills the missing parts from the current state,
    // calls SetResolutionImmediate once and clears the request; false when nothing was pending.
    virtual bool ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    // Called by the player before it renders each display.
    virtual void BeforeDisplayRender(int displayIndex) { (void)displayIndex; }
    virtual std::vector<ScreenResolution> GetResolutions() const { return {}; }
    virtual ScreenResolution GetCurrentResolution() const { return {GetWidth(), GetHeight(), 0}; }
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual int GetLockCursor() const { return 0; }
    virtual void SetLockCursor(int) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual bool GetIsFocused() const { return m_Focused; }
    virtual void SetIsFocused(bool focused);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // RequestResolution with the pending values, the current ones where none is pending.
    virtual void RequestCurrentResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetIsFullscreen() const { return m_Fullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    // Sets or clears the bit, then tells the platform (OnAllowedOrientationsChanged).
    virtual void SetAllowOrientation(uint32_t orientationBit, bool allowed);

    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    bool GetCursorVisibleFlag() const { return m_CursorVisible; }
    uint32_t GetAllowedOrientations() const { return m_AllowedOrientations; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    bool HasPendingResolution() const;
    // Bits 1, 2, 8 and 4 for the player settings' allowed-orientation flags 0-3.
    void SetAllowedOrientationsFromPlayerSettings(const bool allowed[4]);
    // 0 -> 1, 1 -> 2, 2 -> 4, 3 -> 3; other values request nothing.
    void RequestDefaultOrientation(int defaultOrientation);
    // Created on first use (hidden, not saved); made again when it was destroyed.
    LowerResBlitTexture* GetLowerResBlitTexture();

  protected:
    virtual void OnAllowedOrientationsChanged() {}
    bool m_Fullscreen = false;

  private:
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullscreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    bool m_CursorVisible = true;
    bool m_AllowCursorLock = true;
    bool m_Focused = false;
    uint32_t m_AllowedOrientations = 0;
    int32_t m_ScreenOrientation = 1;
    int32_t m_RequestedOrientation = 0;
    int32_t m_BlitTextureID = 0;
};

// The one screen manager: installed by the platform at start-up (ownership passes), deleted by
// CleanupScreenManager. Null before and after.
void InitScreenManager(ScreenManager* manager);
void CleanupScreenManager();
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();

// The display step (player-loop position kStepScreenFrameUpdate): applies a pending request.
void ScreenFrameUpdateStep();
