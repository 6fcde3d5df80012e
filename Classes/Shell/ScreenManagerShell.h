#pragma once
// The platform half of the screen manager. The physical screen and its orientation belong to the
// shell, so this keeps the state record the shell writes and the engine reads (sizes, orientation,
// script requests), answers the screen manager's platform operations from it, owns the pending
// events that the screen-events player-loop step turns into script messages, and holds the
// engine-side touch-screen keyboard request that is shown at the next repaint. The engine's
// screen manager class forwards its platform operations to `GetShellScreen()`. Main thread only.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

struct ShellResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

// Orientation values shared by the shell and the engine: 1 portrait, 2 portrait upside down,
// 3 and 4 the two landscape orientations, 5 auto-rotation (requests only), 0 none yet.
enum ShellOrientation : int32_t
{
    kOrientationUnknown = 0,
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeLeft = 3,
    kOrientationLandscapeRight = 4,
    kOrientationAutoRotation = 5,
};

class ShellScreen
{
  public:
    // --- state (zero at start, requests -1) ---
    int32_t effectiveWidth = 0;
    int32_t effectiveHeight = 0;
    int32_t physicalWidth = 0;
    int32_t physicalHeight = 0;
    int32_t currentOrientation = 0;
    int32_t requestedWidth = -1;
    int32_t requestedHeight = -1;
    int32_t requestedOrientation = 0;
    bool orientationRequestPending = false;
    bool autorotationRequested = false;
    // Orientations the device may rotate to: bit (orientation - 1).
    uint32_t allowedOrientations = 0;

    // --- screen-manager platform operations ---
    // Records the requested rendering size, fitted to the pending or current orientation. The
    // shell applies it when it next rebuilds its surface.
    void RequestResolution(int32_t width, int32_t height);
    // The size was recorded by RequestResolution: nothing to do here.
    bool SetResolutionImmediate() const { return true; }
    ShellResolution GetCurrentResolution() const { return {effectiveWidth, effectiveHeight, 60}; }
    int32_t GetWidth() const { return effectiveWidth; }
    int32_t GetHeight() const { return effectiveHeight; }
    float GetDPI() const;
    // 15 while the device may sleep, -1 when it is kept awake.
    int32_t GetSleepTimeout() const;
    // -1 keeps the device awake; any other value lets it sleep again.
    void SetSleepTimeout(int32_t value);
    void RequestOrientation(int32_t orientation);
    int32_t GetScreenOrientation() const { return currentOrientation; }
    // The orientation belongs to the shell: reported on the console, nothing changes.
    void SetScreenOrientation(int32_t orientation);
    void SetOrientationEnabled(uint32_t orientationBits, bool enabled);

    // --- shell side ---
    // The shell reports the screen size and orientation (layout, rotation); answers the
    // orientation corrected to the size's shape.
    int32_t SetScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation);
    // After the main surface changed.
    void SetScreenSizeFromSurface(int32_t width, int32_t height);
    // The requested orientation while a request is pending, else the current one.
    int32_t GetOrientationForShell() const
    {
        return orientationRequestPending ? requestedOrientation : currentOrientation;
    }
    void ClearOrientationRequest()
    {
        orientationRequestPending = false;
        requestedOrientation = 0;
    }
    // Whether an orientation 1-4 is enabled in the allowed mask.
    bool IsOrientationEnabled(int32_t orientation) const;
    // The size the main surface should have: the request where there is one, else the screen.
    void GetRenderSurfaceSize(int32_t* width, int32_t* height) const;
    // Swaps the requested size to the shape of orientation 1-4; other values change nothing.
    void FitRequestedSizeToOrientation(int32_t orientation);

    // --- pending events ---
    void MarkDisplayListChanged() { m_DisplayListChanged = true; }
    void QueuePauseMessage() { m_PauseMessagePending = true; }
    void QueueUnpauseMessage() { m_UnpauseMessagePending = true; }
    bool IsDisplayListChanged() const { return m_DisplayListChanged; }
    bool IsPauseMessageQueued() const { return m_PauseMessagePending; }
    bool IsUnpauseMessageQueued() const { return m_UnpauseMessagePending; }
    // Once per frame: the display list to scripts, then OnApplicationPause(true), then (false).
    void ScreenEventsStep();

    // --- the engine-side touch-screen keyboard ---
    // Configures the shell keyboard at once and shows it at the next repaint.
    void QueueKeyboardUpdate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert,
                             const char* text, const char* placeholder);
    bool IsKeyboardUpdatePending() const { return m_KeyboardUpdatePending; }
    // Called by the view's repaint: shows a keyboard configured since the last repaint.
    void RunQueuedKeyboardUpdate();

    // Seams to the engine entry API and the render manager; null ones are skipped.
    void (*displayListChanged)() = nullptr;
    void (*refreshCameraSetups)() = nullptr;
    // Sends OnApplicationPause to every object; the default reaches every active game object.
    void (*sendApplicationPause)(bool paused) = nullptr;

  private:
    bool m_DisplayListChanged = false;
    bool m_PauseMessagePending = false;
    bool m_UnpauseMessagePending = false;
    bool m_KeyboardUpdatePending = false;
};

// The engine-side object behind one scripting touch-screen keyboard: keeps the request (type,
// flags, placeholder), configures the shell keyboard at once and has it shown at the next repaint;
// its queries read the shell keyboard (false, empty text, selection (0, 0) when none exists).
class TouchScreenKeyboardRequest
{
  public:
    TouchScreenKeyboardRequest(const char* text, int32_t type, bool autocorrection, bool multiline, bool secure,
                               bool alert, const char* placeholder);
    // Releases the placeholder text.
    void Destroy();

    int32_t GetType() const { return m_Type; }
    const core::string& GetPlaceholder() const { return m_Placeholder; }
    bool GetAutocorrection() const { return m_Flags[0] != 0; }
    bool GetMultiline() const { return m_Flags[1] != 0; }
    bool GetSecure() const { return m_Flags[2] != 0; }
    bool GetAlert() const { return m_Flags[3] != 0; }

    static bool IsActive();
    static bool IsDone();
    static bool WasCanceled();
    static void SetHideInput(bool hidden);
    static core::string GetText();
    static void SetText(const char* text);
    // True shows the keyboard, false hides it (also how scene loading hides it).
    static void SetActive(bool active);
    static bool CanGetSelection();
    static void GetSelection(int32_t* start, int32_t* length);

  private:
    int32_t m_Type;
    core::string m_Placeholder;
    uint8_t m_Flags[4]; // autocorrection, multiline, secure, alert
};

// The process-wide screen record (created on first use, lives for the process).
ShellScreen& GetShellScreen();
// Sends OnApplicationPause(paused) to every active game object.
void SendApplicationPauseToEveryone(bool paused);
