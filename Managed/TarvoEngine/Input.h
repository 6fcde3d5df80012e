#pragma once
// Input as scripts see it: keys, the mouse, axes, touches, accelerometer samples, the device
// orientation, text composition, the gyroscope, full-screen movies and the on-screen keyboard.
// Nearly every member is a native (Runtime/Bindings/InputBindings.cpp), which checks the key
// codes, names, buttons and indices; the managed logic is the cached gyroscope, the arrays of
// touches and samples, and the keyboard's argument packing, overloads and platform test.
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{

struct Touch;
// The keyboard request's arguments as they cross to the native: five 32-bit fields.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    QV_STRUCT(TouchScreenKeyboard_InternalConstructorHelperArguments)
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 20);

class Gyroscope;
class TouchScreenKeyboard;
} // namespace TarvoEngine

// The members of the classes below, from Input.api.
#include "Managed/TarvoEngine/Input.api.h"

namespace TarvoEngine
{
// One touch of the frame: the shell's 68-byte record, copied whole. Only some fields have
// accessors; the rest keep their places.
struct Touch
{
    QV_STRUCT(Touch)
    QV_API_TarvoEngine_Touch int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    TouchPhase m_Phase;
    TouchType m_Type;
    float m_Pressure;
    float m_MaximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;
};
static_assert(sizeof(Touch) == 68);

class Input : public System::Object
{
    QV_CLASS(Input, System::Object)
  public:
    QV_API_TarvoEngine_Input
        // The main gyroscope, made on the first call and the same object ever after.
        static qv::Ref<Gyroscope>
        get_gyro();
    // New arrays on every call (scripts that poll every frame use touchCount with GetTouch).
    static qv::Ref<qv::Array<Touch>> get_touches();
    static qv::Ref<qv::Array<AccelerationEvent>> get_accelerationEvents();
};

// A gyroscope by its index (the platform has one set of motion sensors: every index starts and
// stops the same ones).
#define TARVO_GYROSCOPE_FIELDS(F) F(private, int32_t, m_Index, )
class Gyroscope : public System::Object
{
    QV_CLASS(Gyroscope, System::Object)
    QV_FIELDS(Gyroscope, TARVO_GYROSCOPE_FIELDS)
  public:
    explicit Gyroscope(int32_t index) : m_Index(index) {}
    QV_API_TarvoEngine_Gyroscope
};
#undef TARVO_GYROSCOPE_FIELDS

class Handheld : public System::Object
{
    QV_CLASS(Handheld, System::Object)
  public:
    QV_API_TarvoEngine_Handheld
};

// The platform's on-screen keyboard. The object owns a native request from its constructor until
// Destroy or its finalizer; without one its reads answer empty text and false.
#define TARVO_TOUCH_SCREEN_KEYBOARD_FIELDS(F) F(private, qv::IntPtr, m_NativeKeyboard, )
class TouchScreenKeyboard : public System::Object
{
    QV_CLASS(TouchScreenKeyboard, System::Object)
    QV_FIELDS(TouchScreenKeyboard, TARVO_TOUCH_SCREEN_KEYBOARD_FIELDS)
  public:
    static constexpr bool kHasFinalizer = true;
    TouchScreenKeyboard(qv::Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                        bool multiline, bool secure, bool alert, qv::Ref<System::String> textPlaceholder);
    void Finalize() override;

    static qv::Ref<TouchScreenKeyboard> Open(qv::Ref<System::String> text,
                                             TouchScreenKeyboardType keyboardType = TouchScreenKeyboardType::Default,
                                             bool autocorrection = true, bool multiline = false, bool secure = false,
                                             bool alert = false, qv::Ref<System::String> textPlaceholder = QV_STR(u""));
    // True on the platforms with an on-screen keyboard (this player's among them).
    static bool get_isSupported();
    // (start, length) of the selection; 0, 0 without a keyboard.
    struct Selection
    {
        int32_t start;
        int32_t length;
    };
    Selection get_selection();

    // The request's address for the natives (0 once it is gone).
    qv::IntPtr GetNativeKeyboard() const { return m_NativeKeyboard; }
    void SetNativeKeyboard(qv::IntPtr keyboard) { m_NativeKeyboard = keyboard; }

    QV_API_TarvoEngine_TouchScreenKeyboard
};
#undef TARVO_TOUCH_SCREEN_KEYBOARD_FIELDS
} // namespace TarvoEngine
