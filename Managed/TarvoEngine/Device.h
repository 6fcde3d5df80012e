#pragma once
// Time, preferences, the screen, the cursor, displays and device facts as scripts see them. Almost
// every member is a native (Runtime/Bindings/DeviceBindings.cpp); the managed logic is the
// preference setters that raise, the display list the shell republishes, Display's size
// properties and RelativeMouseAt.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{

// 12 bytes, the screen manager's record.
struct Resolution
{
    QV_STRUCT(Resolution)
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t get_width() const { return m_Width; }
    int32_t get_height() const { return m_Height; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
};
static_assert(sizeof(Resolution) == 12);
} // namespace TarvoEngine

// The members of the classes below, from Device.api.
#include "Managed/TarvoEngine/Device.api.h"

namespace TarvoEngine
{
// Clocks of the time manager (the fixed step's while it runs); the setters clamp or refuse as the
// time manager does.
class Time : public System::Object
{
    QV_CLASS(Time, System::Object)
    QV_API_TarvoEngine_Time
};

// A preference store refused a value. (The exception macro names its base unqualified.)
using Exception = System::Exception;
class PlayerPrefsException : public Exception
{
    QV_EXCEPTION(PlayerPrefsException, Exception)
};

// Typed values by key, kept across runs ("@" and "_" in a key are one). A read of a missing key or
// of a value of another kind answers the default.
class PlayerPrefs : public System::Object
{
    QV_CLASS(PlayerPrefs, System::Object)
    QV_API_TarvoEngine_PlayerPrefs
        // Raise PlayerPrefsException when the store refuses the value.
        static void
        SetInt(qv::Ref<System::String> key, int32_t value);
    static void SetFloat(qv::Ref<System::String> key, float value);
    static void SetString(qv::Ref<System::String> key, qv::Ref<System::String> value);
};

// The screen manager's size, density and resolutions (none on this platform).
class Screen : public System::Object
{
    QV_CLASS(Screen, System::Object)
    QV_API_TarvoEngine_Screen
};

// The screen manager keeps the cursor; this platform has none (lock state 0).
class Cursor : public System::Object
{
    QV_CLASS(Cursor, System::Object)
    QV_API_TarvoEngine_Cursor
};

// One connected display by its shell handle (0: the placeholder before the shell publishes).
#define TARVO_DISPLAY_FIELDS(F) F(public, qv::IntPtr, nativeDisplay, )
class Display : public System::Object
{
    QV_CLASS(Display, System::Object)
    QV_FIELDS(Display, TARVO_DISPLAY_FIELDS)
  public:
    class DisplaysUpdatedDelegate : public qv::DelegateOf<void()>
    {
        QV_DELEGATE(DisplaysUpdatedDelegate, void())
    };

#define TARVO_DISPLAY_STATICS(F)                                                                                       \
    F(public, qv::Ref<qv::Array<qv::Ref<Display>>>, displays, )                                                        \
    F(public, qv::Ref<Display>, main, )                                                                                \
    F(public, qv::Ref<DisplaysUpdatedDelegate>, onDisplaysUpdated, )
    QV_STATICS(Display, TARVO_DISPLAY_STATICS)
#undef TARVO_DISPLAY_STATICS
    QV_API_TarvoEngine_Display explicit Display(qv::IntPtr display) : nativeDisplay(display) {}
    // The one placeholder display.
    static void StaticConstructorBody(Statics& s);

    // Asked of the shell on every read; the first read of a display builds its surface.
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    // (x, y, display) of a screen point relative to the display it falls on; x and y are cut
    // toward zero.
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);

    // Called by the engine (the shell's list changed): new objects for the handles, the
    // first the main display. An empty list keeps one placeholder display.
    static void RecreateDisplayList(qv::Ref<qv::Array<qv::IntPtr>> nativeDisplay);
    static void FireDisplaysUpdated();

  private:
    // The width or height that one of the two size queries answers for this display.
    int32_t Measure(void (*query)(qv::IntPtr, int32_t&, int32_t&), bool height);
};
#undef TARVO_DISPLAY_FIELDS

// The clock constants: the start of wall-clock time.
class SystemClock : public System::Object
{
    QV_CLASS(SystemClock, System::Object)
    QV_API_TarvoEngine_SystemClock
};

// Device, system and graphics facts.
class SystemInfo : public System::Object
{
    QV_CLASS(SystemInfo, System::Object)
    QV_API_TarvoEngine_SystemInfo
};
} // namespace TarvoEngine
