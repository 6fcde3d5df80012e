/*
 * Registers the device-facing types and holds their managed logic: preference setters that turn a
 * refusal into an exception, and the list of displays. The displays, main and onDisplaysUpdated
 * statics are shared by the Display methods. They start with a placeholder, RecreateDisplayList
 * replaces the list and the main display together, and FireDisplaysUpdated tells the subscribers
 * in a separate call. Sizes are not cached; each property read goes through Measure to a native
 * query.
 */
#include "Managed/TarvoEngine/Device.h"

#include "Managed/TarvoEngine/MathTypes.h"

QV_DEFINE_STRUCT(TarvoEngine::Resolution, "TarvoEngine", "Resolution", qv::kTypeAttrPublic)
{
    using R = TarvoEngine::Resolution;
    // Private to reflection, although the C++ struct leaves the fields public.
    t.Field("m_Width", &R::m_Width, qv::kFieldAttrPrivate).Field("m_Height", &R::m_Height, qv::kFieldAttrPrivate);
    t.Field("m_RefreshRate", &R::m_RefreshRate, qv::kFieldAttrPrivate);
}
QV_DEFINE_TYPE(TarvoEngine::Time, "TarvoEngine", "Time") {}
QV_DEFINE_TYPE(TarvoEngine::PlayerPrefsException, "TarvoEngine", "PlayerPrefsException") {}
QV_DEFINE_TYPE(TarvoEngine::PlayerPrefs, "TarvoEngine", "PlayerPrefs") {}
QV_DEFINE_TYPE(TarvoEngine::Screen, "TarvoEngine", "Screen") {}
QV_DEFINE_TYPE(TarvoEngine::Cursor, "TarvoEngine", "Cursor") {}
QV_DEFINE_TYPE(TarvoEngine::Display, "TarvoEngine", "Display")
{
    // Registered as private, so reflection does not present these two engine entry points as
    // public API.
    t.Method<&TarvoEngine::Display::RecreateDisplayList>("RecreateDisplayList", qv::kMethodAttrPrivate);
    t.Method<&TarvoEngine::Display::FireDisplaysUpdated>("FireDisplaysUpdated", qv::kMethodAttrPrivate);
}
QV_DEFINE_NESTED_DELEGATE(TarvoEngine::Display::DisplaysUpdatedDelegate, "TarvoEngine", "DisplaysUpdatedDelegate",
                          TarvoEngine::Display)
QV_DEFINE_TYPE_FULL(TarvoEngine::SystemClock, "TarvoEngine", "SystemClock", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed | qv::kTypeAttrAbstract)
{
}
QV_DEFINE_TYPE(TarvoEngine::SystemInfo, "TarvoEngine", "SystemInfo") {}

namespace TarvoEngine
{
namespace
{
// One text for every refused preference (the store's reason is in the log).
qv::Ref<System::String> PreferenceRefusedText()
{
    return QV_STR(u"Could not store preference value");
}
} // namespace

void PlayerPrefs::SetInt(qv::Ref<System::String> key, int32_t value)
{
    // The native setter reports refusal as false; raising here keeps a script from missing a value
    // that was not stored.
    if (!TrySetInt(key, value))
        qv::Raise(qv::New<PlayerPrefsException>(PreferenceRefusedText()));
}

void PlayerPrefs::SetFloat(qv::Ref<System::String> key, float value)
{
    if (!TrySetFloat(key, value))
        qv::Raise(qv::New<PlayerPrefsException>(PreferenceRefusedText()));
}

void PlayerPrefs::SetString(qv::Ref<System::String> key, qv::Ref<System::String> value)
{
    if (!TrySetSetString(key, value))
        qv::Raise(qv::New<PlayerPrefsException>(PreferenceRefusedText()));
}

// ---- Display ----------------------------------------------------------------------------------

void Display::StaticConstructorBody(Statics& s)
{
    s.displays = qv::Array<qv::Ref<Display>>::New(1);
    (*s.displays)[0] = qv::New<Display>();
    // The same object as entry 0, not a second display; RecreateDisplayList keeps this rule.
    s.main = (*s.displays)[0];
    s.onDisplaysUpdated = nullptr;
}

int32_t Display::Measure(void (*query)(qv::IntPtr, int32_t&, int32_t&), bool height)
{
    // Both queries report width and height together, so one is dropped. The zeros are the answer
    // if the query writes nothing.
    int32_t sizes[2] = {0, 0};
    query(nativeDisplay, sizes[0], sizes[1]);
    return sizes[height ? 1 : 0];
}

int32_t Display::get_renderingWidth()
{
    return Measure(&GetRenderingExtImpl, false);
}

int32_t Display::get_renderingHeight()
{
    return Measure(&GetRenderingExtImpl, true);
}

int32_t Display::get_systemWidth()
{
    return Measure(&GetSystemExtImpl, false);
}

int32_t Display::get_systemHeight()
{
    return Measure(&GetSystemExtImpl, true);
}

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0, ry = 0;
    // Toward zero, saturating (NaN gives 0).
    const auto toInt = [](float v) { return v < 0.0f ? Mathf::CeilToInt(v) : Mathf::FloorToInt(v); };
    // 2.7 becomes 2 and -2.7 becomes -2; flooring alone would give -3. The input's z is not used.
    const int32_t display = RelativeMouseAtImpl(toInt(inputMouseCoordinates.x), toInt(inputMouseCoordinates.y), rx, ry);
    return Vector3{static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(display)};
}

void Display::RecreateDisplayList(qv::Ref<qv::Array<qv::IntPtr>> nativeDisplay)
{
    const int32_t count = nativeDisplay->Length(); // null raises NullReferenceException
    // An empty list would leave no main display: keep one placeholder instead.
    qv::Ref<qv::Array<qv::Ref<Display>>> displays = qv::Array<qv::Ref<Display>>::New(count > 0 ? count : 1);
    // Three handles give three displays in the same order; zero handles give one display without a
    // handle.
    for (int32_t i = 0; i < displays->Length(); ++i)
        (*displays)[i] = count > 0 ? qv::New<Display>((*nativeDisplay)[i]) : qv::New<Display>();
    // The statics change only after the whole array is filled, so a failure while building it
    // leaves the previous list and main display in place. Display objects that scripts already
    // hold are not updated.
    Statics& s = S();
    s.displays = displays;
    s.main = (*displays)[0];
}

void Display::FireDisplaysUpdated()
{
    // The local reference keeps the delegate alive through the call, even if a handler clears
    // onDisplaysUpdated. Without subscribers nothing happens.
    if (qv::Ref<DisplaysUpdatedDelegate> handlers = S().onDisplaysUpdated; !handlers.IsNull())
        handlers->Invoke();
}
} // namespace TarvoEngine

// The forwarding methods generated from Device.api.
#include "Managed/TarvoEngine/Device.api.inc"
