/*
 * Keeps one shared record of what scripts ask of the screen and what the shell reports about it.
 * Both sides meet in FitRequestedSizeToOrientation, which turns the requested size to the shape of
 * an orientation; the effective size then comes from the request, or from the screen where there
 * is none. Pause, resume and display-list events are held as flags until ScreenEventsStep delivers
 * them in a fixed order. A keyboard request configures the shell keyboard at once, but showing it
 * waits for RunQueuedKeyboardUpdate.
 */
#include "Classes/Shell/ScreenManagerShell.h"

#include "Classes/Shell/DeviceInfo.h"
#include "Classes/Shell/Keyboard.h"
#include "Classes/Shell/PlatformServices.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"

#include <utility>

namespace
{
bool IsPortraitOrientation(int32_t o)
{
    return o == kOrientationPortrait || o == kOrientationPortraitUpsideDown;
}
bool IsLandscapeOrientation(int32_t o)
{
    return o == kOrientationLandscapeLeft || o == kOrientationLandscapeRight;
}
} // namespace

void SendApplicationPauseToEveryone(bool paused)
{
    MessageData data = MessageData::FromBool(paused);
    SendMessageToEveryone(kOnApplicationPause, data);
}

ShellScreen& GetShellScreen()
{
    static ShellScreen screen;
    return screen;
}

void ShellScreen::FitRequestedSizeToOrientation(int32_t o)
{
    // Sizes of zero or less mean "no request" (both start at -1), so there is nothing to turn.
    if (requestedWidth <= 0 || requestedHeight <= 0)
        return;
    // A 1920x1080 request becomes 1080x1920 for portrait and stays as it is for landscape. Square
    // sizes, orientation 0 and auto-rotation match neither test.
    if ((IsPortraitOrientation(o) && requestedHeight < requestedWidth) ||
        (IsLandscapeOrientation(o) && requestedWidth < requestedHeight))
        std::swap(requestedWidth, requestedHeight);
}

void ShellScreen::RequestResolution(int32_t width, int32_t height)
{
    requestedWidth = width;
    requestedHeight = height;
    // A pending orientation takes precedence over the current one, so the size already has the
    // shape the screen is about to turn to. With auto-rotation pending the size is kept as given.
    FitRequestedSizeToOrientation(orientationRequestPending ? requestedOrientation : currentOrientation);
}

float ShellScreen::GetDPI() const
{
    return TarvoScreenDPI();
}

int32_t ShellScreen::GetSleepTimeout() const
{
    // The record holds no timeout, just the allowed state: after SetSleepTimeout(30) this still
    // answers 15.
    return IsScreenSleepAllowed() ? 15 : -1;
}

void ShellScreen::SetSleepTimeout(int32_t value)
{
    SetScreenSleepAllowed(value != -1);
}

void ShellScreen::RequestOrientation(int32_t orientation)
{
    requestedOrientation = orientation;
    autorotationRequested = orientation == kOrientationAutoRotation;
    orientationRequestPending = true;
    // A size requested earlier is turned along with the new orientation, so the two script calls
    // can come in either order.
    FitRequestedSizeToOrientation(orientation);
}

void ShellScreen::SetScreenOrientation(int32_t)
{
    PrintToConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

// Takes a mask, not an orientation value: landscape left (3) is bit 2, so its mask is 4. Several
// orientations can be changed in one call.
void ShellScreen::SetOrientationEnabled(uint32_t orientationBits, bool enabled)
{
    if (enabled)
        allowedOrientations |= orientationBits;
    else
        allowedOrientations &= ~orientationBits;
}

bool ShellScreen::IsOrientationEnabled(int32_t orientation) const
{
    // The range check also protects the shift below, which orientation 0 would make negative.
    if (orientation < kOrientationPortrait || orientation > kOrientationLandscapeRight)
        return false;
    return (allowedOrientations & (1u << (orientation - 1))) != 0;
}

int32_t ShellScreen::SetScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation)
{
    physicalWidth = width;
    physicalHeight = height;
    // Recorded before the early return, so an unknown orientation is stored too; the effective
    // size and the request then keep their previous values.
    currentOrientation = orientation;
    if (orientation == kOrientationUnknown)
        return 0;
    // The size's shape wins over a stale orientation.
    if (height < width && IsPortraitOrientation(orientation))
        orientation = orientation == kOrientationPortrait ? kOrientationLandscapeLeft : kOrientationLandscapeRight;
    else if (width < height && IsLandscapeOrientation(orientation))
        orientation = orientation == kOrientationLandscapeLeft ? kOrientationPortraitUpsideDown : kOrientationPortrait;
    // Stored again because the shape test may have changed it: 1920x1080 reported as portrait (1)
    // becomes landscape left (3).
    currentOrientation = orientation;
    // The request has to be fitted before the effective size is taken from it. With 1280x720
    // requested, a 1080x1920 portrait report gives an effective size of 720x1280.
    FitRequestedSizeToOrientation(orientation);
    effectiveWidth = requestedWidth > 0 ? requestedWidth : width;
    effectiveHeight = requestedHeight > 0 ? requestedHeight : height;
    return currentOrientation;
}

void ShellScreen::SetScreenSizeFromSurface(int32_t width, int32_t height)
{
    // The sizes are stored before the callback runs, so cameras refreshed by it read the new ones.
    // The physical and requested sizes are not touched.
    effectiveWidth = width;
    effectiveHeight = height;
    if (refreshCameraSetups != nullptr)
        refreshCameraSetups();
}

void ShellScreen::GetRenderSurfaceSize(int32_t* width, int32_t* height) const
{
    // Either pointer may be null when just one dimension is wanted.
    if (width != nullptr)
        *width = requestedWidth > 0 ? requestedWidth : effectiveWidth;
    if (height != nullptr)
        *height = requestedHeight > 0 ? requestedHeight : effectiveHeight;
}

// Events are flags, not a queue: several pauses queued before one step send a single message, and
// a pause and an unpause queued together go out as pause first, whichever was queued first.
void ShellScreen::ScreenEventsStep()
{
    if (m_DisplayListChanged)
    {
        if (displayListChanged != nullptr)
            displayListChanged();
        m_DisplayListChanged = false;
    }
    void (*send)(bool) = sendApplicationPause != nullptr ? sendApplicationPause : &SendApplicationPauseToEveryone;
    if (m_PauseMessagePending)
    {
        send(true);
        m_PauseMessagePending = false;
    }
    if (m_UnpauseMessagePending)
    {
        send(false);
        m_UnpauseMessagePending = false;
    }
}

void ShellScreen::QueueKeyboardUpdate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert,
                                      const char* text, const char* placeholder)
{
    TarvoKeyboardCreate(type, autocorrection, multiline, secure, alert, text, placeholder);
    // Several requests before one repaint each configure the keyboard, but it is shown once.
    m_KeyboardUpdatePending = true;
}

void ShellScreen::RunQueuedKeyboardUpdate()
{
    if (!m_KeyboardUpdatePending)
        return;
    TarvoKeyboardShow();
    m_KeyboardUpdatePending = false;
}

TouchScreenKeyboardRequest::TouchScreenKeyboardRequest(const char* text, int32_t type, bool autocorrection,
                                                       bool multiline, bool secure, bool alert, const char* placeholder)
    : m_Type(type),
      m_Placeholder(placeholder != nullptr ? placeholder : "", kMemString), m_Flags{uint8_t(autocorrection),
                                                                                    uint8_t(multiline), uint8_t(secure),
                                                                                    uint8_t(alert)}
{
    // The placeholder is passed from the member, where null has already become an empty string;
    // the initial text is handed on as given and not kept here.
    GetShellScreen().QueueKeyboardUpdate(type, autocorrection, multiline, secure, alert, text, m_Placeholder.c_str());
}

void TouchScreenKeyboardRequest::Destroy()
{
    m_Placeholder = core::string(kMemString);
}

bool TouchScreenKeyboardRequest::IsActive()
{
    return TarvoKeyboardIsActive();
}
bool TouchScreenKeyboardRequest::IsDone()
{
    return TarvoKeyboardIsDone();
}
bool TouchScreenKeyboardRequest::WasCanceled()
{
    return TarvoKeyboardWasCanceled();
}
void TouchScreenKeyboardRequest::SetHideInput(bool hidden)
{
    TarvoKeyboardSetInputHidden(hidden);
}
core::string TouchScreenKeyboardRequest::GetText()
{
    // Asks for existence first, so without a keyboard the answer is an empty string and the shell
    // is not asked for text.
    return TarvoKeyboardExists() ? TarvoKeyboardGetText() : core::string(kMemString);
}
void TouchScreenKeyboardRequest::SetText(const char* text)
{
    TarvoKeyboardSetText(text);
}
// Acts on the shell keyboard immediately, unlike the constructor, whose request waits for the
// repaint.
void TouchScreenKeyboardRequest::SetActive(bool active)
{
    if (active)
        TarvoKeyboardShow();
    else
        TarvoKeyboardHide();
}
bool TouchScreenKeyboardRequest::CanGetSelection()
{
    return TarvoKeyboardExists();
}
void TouchScreenKeyboardRequest::GetSelection(int32_t* start, int32_t* length)
{
    TarvoKeyboardGetSelection(start, length);
}
