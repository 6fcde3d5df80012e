#include "Managed/TarvoEngine/Input.h"

#include "Managed/TarvoEngine/Application.h"

QV_DEFINE_STRUCT(TarvoEngine::Touch, "TarvoEngine", "Touch", qv::kTypeAttrPublic)
{
    using T = TarvoEngine::Touch;
    t.Field("m_FingerId", &T::m_FingerId, qv::kFieldAttrPrivate)
        .Field("m_Position", &T::m_Position, qv::kFieldAttrPrivate);
    t.Field("m_RawPosition", &T::m_RawPosition, qv::kFieldAttrPrivate);
    t.Field("m_PositionDelta", &T::m_PositionDelta, qv::kFieldAttrPrivate);
    t.Field("m_TimeDelta", &T::m_TimeDelta, qv::kFieldAttrPrivate)
        .Field("m_TapCount", &T::m_TapCount, qv::kFieldAttrPrivate);
    t.Field("m_Phase", &T::m_Phase, qv::kFieldAttrPrivate).Field("m_Type", &T::m_Type, qv::kFieldAttrPrivate);
    t.Field("m_Pressure", &T::m_Pressure, qv::kFieldAttrPrivate);
    t.Field("m_maximumPossiblePressure", &T::m_MaximumPossiblePressure, qv::kFieldAttrPrivate);
    t.Field("m_Radius", &T::m_Radius, qv::kFieldAttrPrivate);
    t.Field("m_RadiusVariance", &T::m_RadiusVariance, qv::kFieldAttrPrivate);
    t.Field("m_AltitudeAngle", &T::m_AltitudeAngle, qv::kFieldAttrPrivate);
    t.Field("m_AzimuthAngle", &T::m_AzimuthAngle, qv::kFieldAttrPrivate);
}
QV_DEFINE_STRUCT(TarvoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments, "TarvoEngine",
                 "TouchScreenKeyboard_InternalConstructorHelperArguments", 0u)
{
    using A = TarvoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments;
    t.Field("keyboardType", &A::keyboardType).Field("autocorrection", &A::autocorrection);
    t.Field("multiline", &A::multiline).Field("secure", &A::secure).Field("alert", &A::alert);
}
QV_DEFINE_TYPE_FULL(TarvoEngine::Input, "TarvoEngine", "Input", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed | qv::kTypeAttrAbstract)
{
}
QV_DEFINE_TYPE(TarvoEngine::Gyroscope, "TarvoEngine", "Gyroscope") {}
QV_DEFINE_TYPE(TarvoEngine::Handheld, "TarvoEngine", "Handheld") {}
QV_DEFINE_TYPE(TarvoEngine::TouchScreenKeyboard, "TarvoEngine", "TouchScreenKeyboard") {}

QV_DEFINE_ENUM(TarvoEngine::KeyCode, "TarvoEngine", "KeyCode", qv::g_Int32Type,
               {{0, "None"},
                {8, "Backspace"},
                {9, "Tab"},
                {13, "Return"},
                {27, "Escape"},
                {32, "Space"},
                {273, "UpArrow"},
                {274, "DownArrow"},
                {275, "RightArrow"},
                {276, "LeftArrow"},
                {323, "Mouse0"},
                {324, "Mouse1"},
                {325, "Mouse2"},
                {326, "Mouse3"},
                {327, "Mouse4"},
                {328, "Mouse5"},
                {329, "Mouse6"}})
QV_DEFINE_ENUM(TarvoEngine::TouchPhase, "TarvoEngine", "TouchPhase", qv::g_Int32Type,
               {{0, "Began"}, {1, "Moved"}, {2, "Stationary"}, {3, "Ended"}, {4, "Canceled"}})
QV_DEFINE_ENUM(TarvoEngine::TouchType, "TarvoEngine", "TouchType", qv::g_Int32Type,
               {{0, "Direct"}, {1, "Indirect"}, {2, "Stylus"}})
QV_DEFINE_ENUM(TarvoEngine::DeviceOrientation, "TarvoEngine", "DeviceOrientation", qv::g_Int32Type,
               {{0, "Unknown"},
                {1, "Portrait"},
                {2, "PortraitUpsideDown"},
                {3, "LandscapeLeft"},
                {4, "LandscapeRight"},
                {5, "FaceUp"},
                {6, "FaceDown"}})
QV_DEFINE_ENUM(TarvoEngine::IMECompositionMode, "TarvoEngine", "IMECompositionMode", qv::g_Int32Type,
               {{0, "Auto"}, {1, "On"}, {2, "Off"}})
QV_DEFINE_ENUM(TarvoEngine::TouchScreenKeyboardType, "TarvoEngine", "TouchScreenKeyboardType", qv::g_Int32Type,
               {{0, "Default"},
                {1, "ASCIICapable"},
                {2, "NumbersAndPunctuation"},
                {3, "URL"},
                {4, "NumberPad"},
                {5, "PhonePad"},
                {6, "NamePhonePad"},
                {7, "EmailAddress"}})
QV_DEFINE_ENUM(TarvoEngine::FullScreenMovieControlMode, "TarvoEngine", "FullScreenMovieControlMode", qv::g_Int32Type,
               {{0, "Full"}, {1, "Minimal"}, {2, "CancelOnInput"}, {3, "Hidden"}})
QV_DEFINE_ENUM(TarvoEngine::FullScreenMovieScalingMode, "TarvoEngine", "FullScreenMovieScalingMode", qv::g_Int32Type,
               {{0, "None"}, {1, "AspectFit"}, {2, "AspectFill"}, {3, "Fill"}})

namespace TarvoEngine
{
qv::Ref<Gyroscope> Input::get_gyro()
{
    Statics& s = S();
    if (s.m_MainGyro.IsNull())
        s.m_MainGyro = qv::New<Gyroscope>(mainGyroIndex_Internal());
    return s.m_MainGyro;
}

qv::Ref<qv::Array<Touch>> Input::get_touches()
{
    const int32_t count = get_touchCount();
    if (count < 0)
        qv::ThrowOverflow();
    qv::Ref<qv::Array<Touch>> touches = qv::Array<Touch>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*touches)[i] = GetTouch(i);
    return touches;
}

qv::Ref<qv::Array<AccelerationEvent>> Input::get_accelerationEvents()
{
    const int32_t count = get_accelerationEventCount();
    if (count < 0)
        qv::ThrowOverflow();
    qv::Ref<qv::Array<AccelerationEvent>> events = qv::Array<AccelerationEvent>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*events)[i] = GetAccelerationEvent(i);
    return events;
}

TouchScreenKeyboard::TouchScreenKeyboard(qv::Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection, bool multiline, bool secure, bool alert,
                                         qv::Ref<System::String> textPlaceholder)
{
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::Finalize()
{
    try
    {
        Destroy();
    }
    catch (System::Exception* e)
    {
        System::Object::Finalize();
        qv::Raise(e);
    }
    System::Object::Finalize();
}

qv::Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(qv::Ref<System::String> text,
                                                       TouchScreenKeyboardType keyboardType, bool autocorrection,
                                                       bool multiline, bool secure, bool alert,
                                                       qv::Ref<System::String> textPlaceholder)
{
    return qv::New<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
}

bool TouchScreenKeyboard::get_isSupported()
{
    switch (Application::get_platform())
    {
    case 8:
    case 11:
    case 23:
    case 26:
    case 30:
    case 31:
    case 32:
        return true;
    default:
        return false;
    }
}

TouchScreenKeyboard::Selection TouchScreenKeyboard::get_selection()
{
    Selection selection{0, 0};
    GetSelectionInternal(selection.start, selection.length);
    return selection;
}
} // namespace TarvoEngine

// The forwarding methods generated from Input.api.
#include "Managed/TarvoEngine/Input.api.inc"
