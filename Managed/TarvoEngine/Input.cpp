/*
 * Registers the input types with the runtime and holds the input logic that isn't plain
 * forwarding. Touches and acceleration samples are gathered by asking for a count and then
 * fetching the items one by one into a new array. The gyroscope object is kept in the class's
 * static state. An on-screen keyboard goes from Open through the constructor, which packs its
 * options into a record for the native helper, and ends in Destroy, which the finalizer also
 * calls.
 */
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
    // The registered name has a small m after the underscore, unlike the C++ member, so a lookup
    // by name must use this spelling.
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

namespace TarvoEngine
{
// The index is asked for only while the static slot is null; later calls return the stored object
// without asking again.
qv::Ref<Gyroscope> Input::get_gyro()
{
    Statics& s = S();
    if (s.m_MainGyro.IsNull())
        s.m_MainGyro = qv::New<Gyroscope>(mainGyroIndex_Internal());
    return s.m_MainGyro;
}

qv::Ref<qv::Array<Touch>> Input::get_touches()
{
    // The count is read once, so the array's length and the loop's limit agree.
    const int32_t count = get_touchCount();
    // A negative count raises the overflow error before it can be used as an array length.
    if (count < 0)
        qv::ThrowOverflow();
    qv::Ref<qv::Array<Touch>> touches = qv::Array<Touch>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*touches)[i] = GetTouch(i);
    return touches;
}

qv::Ref<qv::Array<AccelerationEvent>> Input::get_accelerationEvents()
{
    // Same pattern as get_touches: one count, a check for a negative value, then one fetch per
    // index. A count of 0 gives an empty array.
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
    // The flags travel as 32-bit fields holding exactly 0 or 1, and the two strings go beside the
    // record, not in it. The helper call comes last because it needs the filled record.
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}

// Acts as a try/finally: the base finalizer runs whether or not Destroy raises, and an exception
// is raised again only after it has run.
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
    // A platform value that isn't listed answers false, so support for a new platform needs its
    // own case here.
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
    // Starts from 0, 0 because the call fills the two fields by reference; if it writes nothing,
    // that pair is the answer.
    Selection selection{0, 0};
    GetSelectionInternal(selection.start, selection.length);
    return selection;
}
} // namespace TarvoEngine

// The forwarding methods generated from Input.api.
#include "Managed/TarvoEngine/Input.api.inc"
