// The natives of Time, PlayerPrefs, Screen, Cursor, Display and SystemInfo (Device.api).
#include "Runtime/Bindings/DeviceBindings.h"

#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Utf.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Callbacks/PreferenceCallbacks.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace
{
// Every pointer in the table is null until SetScriptingShellQueries fills it, so the natives below
// test each one before calling it and have a fallback for its absence.
ScriptingShellQueries g_ShellQueries{};

core::string Utf8Of(const qv::Ref<System::String>& text)
{
    return ScriptingStringObjectToCoreString(text.get());
}

// Null text becomes an empty managed string, so a native that returns through here can pass on a
// missing value without a check of its own.
qv::Ref<System::String> ManagedText(const char* utf8)
{
    return System::String::FromUtf8(utf8 != nullptr ? utf8 : "");
}

// A preference key as NUL-terminated UTF-8 with "@" mapped to "_" as the store does, on the stack
// for keys of ordinary length (scripts read preferences every frame).
class PreferenceKey
{
  public:
    // Takes one of three routes: more than 127 units go to the heap, plain ASCII is narrowed
    // straight into m_Stack, and other short keys are converted there. Each maps "@", so "a@b"
    // becomes "a_b" whichever route it takes.
    explicit PreferenceKey(const qv::Ref<System::String>& key)
    {
        // A null key counts as zero units and ends up as the empty key.
        const size_t units = key.IsNull() ? 0 : static_cast<size_t>(key->Length());
        if (units > kStackUnits)
        {
            m_Heap = Utf8Of(key);
            // Replacing byte by byte is correct in UTF-8, because every byte of a multi-byte
            // sequence is 0x80 or above and so can never equal "@".
            std::replace(m_Heap.data(), m_Heap.data() + m_Heap.size(), '@', '_');
            m_Text = m_Heap.c_str();
            return;
        }
        const char16_t* chars = units == 0 ? nullptr : key->Chars();
        // Keys are nearly always ASCII: one narrowing pass (eight units at a time), which also notes
        // whether any unit was not ASCII or NUL; only then the full converter or a length count.
        char16_t any = 0;
        bool nul = false;
        // Carried from the vector part into the plain loop below, which handles whatever is left,
        // or the whole key where SSE2 is absent.
        size_t i = 0;
#if defined(__SSE2__)
        // Gathers the OR of all units seen, while zeros marks lanes that held a NUL. Both are
        // examined once after the last group instead of in every pass.
        __m128i bits = _mm_setzero_si128();
        __m128i zeros = _mm_setzero_si128();
        auto eight = [&](size_t at)
        {
            // An unaligned load, since the characters, and above all the tail group, can start at
            // any even address.
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
            bits = _mm_or_si128(bits, v);
            zeros = _mm_or_si128(zeros, _mm_cmpeq_epi16(v, _mm_setzero_si128()));
            // The mask is all ones in lanes holding "@". The next line keeps the unit where it is
            // clear and puts "_" where it is set, as SSE2 has no blend instruction.
            const __m128i sign = _mm_cmpeq_epi16(v, _mm_set1_epi16('@'));
            const __m128i mapped = _mm_or_si128(_mm_andnot_si128(sign, v), _mm_and_si128(sign, _mm_set1_epi16('_')));
            // Packs eight units into eight bytes and stores just those. Units above 0xFF do not
            // survive the packing, which does no harm: such a key is converted again from its
            // original characters.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(m_Stack + at), _mm_packus_epi16(mapped, mapped));
        };
        for (; i + 8 <= units; i += 8)
            eight(i);
        // The last partial group again as the final eight units (writing the same bytes twice).
        if (i < units && units >= 8)
        {
            // For 20 units the loop covers 0 to 15 and this pass covers 12 to 19. It reads the
            // source characters and not m_Stack, so the overlap yields the same bytes, and OR-ing
            // the same units into bits and zeros again changes nothing.
            eight(units - 8);
            i = units;
        }
        // A lane with a bit at or above 0x80 set is not ASCII.
        const __m128i high = _mm_and_si128(bits, _mm_set1_epi16(-0x80));
        // The constant is 0xFF80 in each lane. If all eight lanes are zero under it, the byte mask
        // is 0xFFFF and the key is ASCII; otherwise any is set to 0x80, the lowest value that the
        // test further down takes as non-ASCII.
        any = _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF ? 0x80 : 0;
        nul = _mm_movemask_epi8(zeros) != 0;
#endif
        // With SSE2 this runs only for keys of fewer than eight units, as longer ones leave i
        // equal to units.
        for (; i < units; ++i)
        {
            // The OR reaches 0x80 exactly when some unit does, so one comparison after the loop
            // settles whether the key is ASCII.
            any |= chars[i];
            nul |= chars[i] == 0;
            m_Stack[i] = chars[i] == u'@' ? '_' : static_cast<char>(chars[i]);
        }
        size_t written = units;
        if (any >= 0x80)
        {
            // Starts over from the UTF-16 text and overwrites the narrowed bytes. The capacity is
            // one less than the buffer so that the terminator below always has a place.
            written = qv::ConvertUtf16ToUtf8(chars, units, m_Stack, sizeof m_Stack - 1);
            std::replace(m_Stack, m_Stack + written, '@', '_');
        }
        m_Stack[written] = '\0';
        m_Text = m_Stack;
        // The store's keys end at a NUL (they are C strings), so a read does too.
        m_Length = nul || any >= 0x80 ? strlen(m_Stack) : written;
    }
    // The pointer leads into this object's own storage, so it must not be used after the key is
    // gone.
    const char* c_str() const
    {
        return m_Text;
    }
    std::string_view view() const
    {
        // The heap route leaves m_Length at 0, so a filled m_Heap means the length has to be
        // measured here; strlen also ends such a key at its first NUL.
        return {m_Text, m_Heap.empty() ? m_Length : strlen(m_Text)};
    }

  private:
    // A UTF-16 unit needs at most three bytes in UTF-8 and a surrogate pair four for its two, so
    // 127 units take at most 381 of the buffer's 509 bytes.
    static constexpr size_t kStackUnits = 127;
    char m_Stack[4 * kStackUnits + 1];
    core::string m_Heap;
    const char* m_Text;
    size_t m_Length = 0;
};
} // namespace

// Returns the live table by reference, so a caller that keeps the reference sees later
// replacements.
const ScriptingShellQueries& GetScriptingShellQueries()
{
    return g_ShellQueries;
}

// Replaces the whole table: a query left null in the new one falls back to its default from the
// next call on. One pointer, getPreferenceInt, stands for the table when the installation is
// noted.
void SetScriptingShellQueries(const ScriptingShellQueries& queries)
{
    g_ShellQueries = queries;
    NoteSeamInstalled("SetScriptingShellQueries", queries.getPreferenceInt != nullptr);
}

// ---- Time -------------------------------------------------------------------------------------

float Time_get_time()
{
    // Scripts receive a float, whose steps widen with its size: from 131072 seconds, about 36
    // hours, neighbouring values are 1/64 second apart. The other absolute times cast below share
    // this limit; the delta times stay small and are not affected.
    return static_cast<float>(GetTimeManager().GetCurTime());
}

float Time_get_timeSinceLevelLoad()
{
    return static_cast<float>(GetTimeManager().GetTimeSinceLevelLoad());
}

float Time_get_deltaTime()
{
    return GetTimeManager().GetDeltaTime();
}

float Time_get_fixedTime()
{
    return static_cast<float>(GetTimeManager().GetFixedTime());
}

float Time_get_unscaledTime()
{
    return static_cast<float>(GetTimeManager().GetUnscaledTime());
}

float Time_get_unscaledDeltaTime()
{
    return GetTimeManager().GetUnscaledDeltaTime();
}

float Time_get_fixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}

void Time_set_fixedDeltaTime(float value)
{
    GetTimeManager().SetFixedDeltaTime(value);
}

float Time_get_maximumDeltaTime()
{
    return GetTimeManager().GetMaximumDeltaTime();
}

void Time_set_maximumDeltaTime(float value)
{
    GetTimeManager().SetMaximumDeltaTime(value);
}

float Time_get_smoothDeltaTime()
{
    return GetTimeManager().GetSmoothDeltaTime();
}

float Time_get_timeScale()
{
    return GetTimeManager().GetTimeScale();
}

void Time_set_timeScale(float value)
{
    GetTimeManager().SetTimeScale(value);
}

int32_t Time_get_frameCount()
{
    return GetTimeManager().GetFrameCount();
}

float Time_get_realtimeSinceStartup()
{
    return static_cast<float>(GetTimeManager().GetRealtimeSinceStartup());
}

// ---- PlayerPrefs ------------------------------------------------------------------------------

bool PlayerPrefs_TrySetInt(qv::Ref<System::String> key, int32_t value)
{
    // False means that no store is installed or that the store refused. The temporary key lives
    // until the end of the full expression, so its text stays valid for the whole call.
    return g_ShellQueries.setPreferenceInt != nullptr &&
           g_ShellQueries.setPreferenceInt(PreferenceKey(key).c_str(), value);
}

bool PlayerPrefs_TrySetFloat(qv::Ref<System::String> key, float value)
{
    return g_ShellQueries.setPreferenceFloat != nullptr &&
           g_ShellQueries.setPreferenceFloat(PreferenceKey(key).c_str(), value);
}

bool PlayerPrefs_TrySetSetString(qv::Ref<System::String> key, qv::Ref<System::String> value)
{
    // Only the key has "@" mapped; the value is stored with its characters as they are.
    return g_ShellQueries.setPreferenceString != nullptr &&
           g_ShellQueries.setPreferenceString(PreferenceKey(key).c_str(), Utf8Of(value).c_str());
}

int32_t PlayerPrefs_GetInt(qv::Ref<System::String> key, int32_t defaultValue)
{
    if (g_ShellQueries.getPreferenceInt == nullptr)
        return defaultValue;
    // Numeric reads pass a view, so the length found while building the key is used and the key is
    // not measured again.
    return g_ShellQueries.getPreferenceInt(PreferenceKey(key).view(), defaultValue);
}

float PlayerPrefs_GetFloat(qv::Ref<System::String> key, float defaultValue)
{
    if (g_ShellQueries.getPreferenceFloat == nullptr)
        return defaultValue;
    return g_ShellQueries.getPreferenceFloat(PreferenceKey(key).view(), defaultValue);
}

qv::Ref<System::String> PlayerPrefs_GetString(qv::Ref<System::String> key, qv::Ref<System::String> defaultValue)
{
    // Never null: a null default reads as "".
    const core::string fallback = Utf8Of(defaultValue);
    // Without a store the default still goes through UTF-8 and back, so the script gets a new
    // string and not the object it passed.
    if (g_ShellQueries.getPreferenceString == nullptr)
        return ManagedText(fallback.c_str());
    return ManagedText(g_ShellQueries.getPreferenceString(PreferenceKey(key).c_str(), fallback.c_str()).c_str());
}

bool PlayerPrefs_HasKey(qv::Ref<System::String> key)
{
    // Without a store no key exists.
    return g_ShellQueries.hasPreference != nullptr && g_ShellQueries.hasPreference(PreferenceKey(key).c_str());
}

void PlayerPrefs_DeleteKey(qv::Ref<System::String> key)
{
    if (g_ShellQueries.deletePreference != nullptr)
        g_ShellQueries.deletePreference(PreferenceKey(key).c_str());
}

// Listeners are called twice: with false while the old values can still be read, and with true
// once they are gone. Saving comes last, so anything a listener writes back in the second call is
// saved as well.
void PlayerPrefs_DeleteAll()
{
    CallbackArray<bool>& callbacks = GetPlayerPrefsDeleteAllCallbacks();
    callbacks.Invoke(false);
    if (g_ShellQueries.deleteAllPreferences != nullptr)
        g_ShellQueries.deleteAllPreferences();
    callbacks.Invoke(true);
    if (g_ShellQueries.savePreferences != nullptr)
        g_ShellQueries.savePreferences();
}

void PlayerPrefs_Save()
{
    if (g_ShellQueries.savePreferences != nullptr)
        g_ShellQueries.savePreferences();
}

// ---- Screen and Cursor ------------------------------------------------------------------------

qv::Ref<qv::Array<TarvoEngine::Resolution>> Screen_get_resolutions()
{
    // Stays empty when there is no screen manager, so scripts get an array of length 0 and never
    // null.
    std::vector<ScreenResolution> list;
    if (ScreenManager* screen = GetScreenManagerPtr())
        list = screen->GetResolutions();
    qv::Ref<qv::Array<TarvoEngine::Resolution>> result =
        qv::Array<TarvoEngine::Resolution>::New(static_cast<int32_t>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        (*result)[int32_t(i)] = {list[i].width, list[i].height, list[i].refreshRate};
    return result;
}

void Screen_SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    // A request without a screen manager is dropped silently.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, fullscreen, preferredRefreshRate);
}

int32_t Screen_get_width()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // A size of 0 means that there is no screen manager yet, so callers that divide by it must
    // allow for that.
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_get_height()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_get_dpi()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

void Cursor_set_visible(bool value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetShowCursor(value);
}

TarvoEngine::CursorLockMode Cursor_get_lockState()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // The engine's number is cast to the enum without a table, here and in the setter, so both
    // sides must keep the same numbering. Without a screen manager the value is 0.
    return static_cast<TarvoEngine::CursorLockMode>(screen != nullptr ? screen->GetLockCursor() : 0);
}

void Cursor_set_lockState(TarvoEngine::CursorLockMode value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetLockCursor(static_cast<int>(value));
}

// ---- Display ----------------------------------------------------------------------------------

namespace
{
// The shell looks the handle up among its connected displays; an unknown one (the placeholder's
// 0 among them) measures 0 x 0 and is never dereferenced.
void DisplaySize(bool (*query)(void*, int*, int*), qv::IntPtr display, int32_t& width, int32_t& height)
{
    int w = 0, h = 0;
    // Tested from left to right, so the query runs only when it exists and the handle is not zero.
    // A query that fails after writing one of the sizes still yields 0 x 0, and both outputs are
    // written on every path.
    if (query == nullptr || display == qv::IntPtr{} ||
        !query(reinterpret_cast<void*>(static_cast<intptr_t>(display)), &w, &h))
        w = h = 0;
    width = w;
    height = h;
}
} // namespace

void Display_GetSystemExtImpl(qv::IntPtr nativeDisplay, int32_t& width, int32_t& height)
{
    DisplaySize(g_ShellQueries.displaySystemSize, nativeDisplay, width, height);
}

void Display_GetRenderingExtImpl(qv::IntPtr nativeDisplay, int32_t& width, int32_t& height)
{
    DisplaySize(g_ShellQueries.displayRenderingSize, nativeDisplay, width, height);
}

int32_t Display_RelativeMouseAtImpl(int32_t, int32_t, int32_t& rx, int32_t& ry)
{
    // One touch screen: no point ever lies on another display.
    rx = ry = 0;
    return 0;
}

void PublishDisplaysToScripts(void* const* displays, int count, bool notify)
{
    // The display list is a managed array, so nothing can be published before the script runtime
    // exists.
    if (GetScriptRuntimeManagerPtr() == nullptr)
        return;
    if (count < 0)
        count = 0;
    // At most eight handles are passed on: a count of 10 publishes the first eight, and a negative
    // one an empty list.
    qv::Ref<qv::Array<qv::IntPtr>> handles = qv::Array<qv::IntPtr>::New(count > 8 ? 8 : count);
    for (int32_t i = 0; i < handles->Length(); ++i)
        (*handles)[i] = static_cast<qv::IntPtr>(reinterpret_cast<intptr_t>(displays[i]));
    // Typed calls at the boundary: an exception is logged and the engine goes on.
    RaiseInScripts(0, [&] { TarvoEngine::Display::RecreateDisplayList(handles); });
    // Raised after the list has been rebuilt, so handlers that look at the displays see the new
    // set.
    if (notify)
        RaiseInScripts(0, [&] { TarvoEngine::Display::FireDisplaysUpdated(); });
}

// ---- SystemInfo -------------------------------------------------------------------------------

qv::Ref<System::String> SystemInfo_get_operatingSystem()
{
    return ManagedText(g_ShellQueries.operatingSystem != nullptr ? g_ShellQueries.operatingSystem().c_str() : "");
}

TarvoEngine::OperatingSystemFamily SystemInfo_get_operatingSystemFamily()
{
    return TarvoEngine::OperatingSystemFamily::Other;
}

qv::Ref<System::String> SystemInfo_get_processorType()
{
    const char* type = g_ShellQueries.processorType != nullptr ? g_ShellQueries.processorType() : nullptr;
    // A missing query, a null and an empty name all read as "UNKNOWN", so scripts never see an
    // empty processor name.
    return ManagedText(type != nullptr && type[0] != '\0' ? type : "UNKNOWN");
}

int32_t SystemInfo_get_processorCount()
{
    return g_ShellQueries.processorCount != nullptr ? g_ShellQueries.processorCount() : 0;
}

int32_t SystemInfo_get_systemMemorySize()
{
    return g_ShellQueries.systemMemoryMB != nullptr ? g_ShellQueries.systemMemoryMB() : 0;
}

int32_t SystemInfo_get_graphicsMemorySize()
{
    return static_cast<int32_t>(GetGraphicsCaps().videoMemoryMB);
}

qv::Ref<System::String> SystemInfo_get_graphicsDeviceName()
{
    return ManagedText(GetGraphicsCaps().deviceName.c_str());
}

qv::Ref<System::String> SystemInfo_get_graphicsDeviceVendor()
{
    return ManagedText(GetGraphicsCaps().deviceVendor.c_str());
}

int32_t SystemInfo_get_graphicsDeviceID()
{
    return GetGraphicsCaps().deviceID;
}

int32_t SystemInfo_get_graphicsDeviceVendorID()
{
    return GetGraphicsCaps().vendorID;
}

qv::Ref<System::String> SystemInfo_get_graphicsDeviceVersion()
{
    return ManagedText(GetGraphicsCaps().deviceVersion.c_str());
}

int32_t SystemInfo_get_graphicsShaderLevel()
{
    return GetGraphicsCaps().shaderLevel;
}

bool SystemInfo_get_supportsShadows()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    // Build settings can only take shadows away. When they are not loaded, the device's
    // capabilities alone decide.
    if (build != nullptr && !build->hasShadows)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // All three capabilities are needed; one missing is enough to report no shadows.
    return caps.hasNativeShadowMaps && caps.reportedShadowFlag && caps.npotRenderTextures != 0;
}

bool SystemInfo_get_supportsRenderTextures()
{
    return true;
}

bool SystemInfo_get_supportsImageEffects()
{
    return GetGraphicsCaps().npotRenderTextures > 0;
}

bool SystemInfo_get_supports3DTextures()
{
    return GetGraphicsCaps().has3DTextures;
}

bool SystemInfo_get_supportsComputeShaders()
{
    return GetGraphicsCaps().hasComputeShaders;
}

bool SystemInfo_get_supportsInstancing()
{
    return GetGraphicsCaps().hasInstancing;
}

int32_t SystemInfo_get_supportedRenderTargetCount()
{
    return GetGraphicsCaps().maxRenderTargets;
}

bool SystemInfo_SupportsRenderTextureFormat(TarvoEngine::RenderTextureFormat format)
{
    const int32_t index = static_cast<int32_t>(format);
    // The format comes from a script and may be any integer cast to the enum. It is checked here
    // because it directly indexes the capability table, whose valid slots run from 0 to
    // kRenderTextureFormatSlotCount - 1.
    if (index < 0 || index >= kRenderTextureFormatSlotCount)
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    return GetGraphicsCaps().supportsRenderTextureFormat[index];
}

qv::Ref<System::String> SystemInfo_get_deviceUniqueIdentifier()
{
    // A missing query gives null, which ManagedText turns into an empty string; the device name
    // and model below do the same.
    return ManagedText(g_ShellQueries.deviceUniqueIdentifier != nullptr ? g_ShellQueries.deviceUniqueIdentifier()
                                                                        : nullptr);
}

qv::Ref<System::String> SystemInfo_get_deviceName()
{
    return ManagedText(g_ShellQueries.deviceName != nullptr ? g_ShellQueries.deviceName() : nullptr);
}

qv::Ref<System::String> SystemInfo_get_deviceModel()
{
    return ManagedText(g_ShellQueries.deviceModel != nullptr ? g_ShellQueries.deviceModel() : nullptr);
}

bool SystemInfo_get_supportsAccelerometer()
{
    // A fixed answer that asks neither the shell nor the device, as for the location service
    // below.
    return true;
}

bool SystemInfo_get_supportsGyroscope()
{
    // Unlike the accelerometer this depends on the shell, and reads false until its query is
    // installed.
    return g_ShellQueries.supportsGyroscope != nullptr && g_ShellQueries.supportsGyroscope();
}

bool SystemInfo_get_supportsLocationService()
{
    return true;
}

bool SystemInfo_get_supportsVibration()
{
    // Only phones vibrate.
    const char* model = g_ShellQueries.deviceModel != nullptr ? g_ShellQueries.deviceModel() : nullptr;
    // Compares just the first six characters, so "iPhone8,1" passes and "iPad5,3" does not. An
    // unknown model counts as not vibrating.
    return model != nullptr && std::strncmp(model, "iPhone", 6) == 0;
}

TarvoEngine::DeviceType SystemInfo_get_deviceType()
{
    return TarvoEngine::DeviceType::Handheld;
}

int32_t Device_get_generation()
{
    // The shell's number is handed on without interpretation; 0 stands for no query installed.
    return g_ShellQueries.deviceGeneration != nullptr ? g_ShellQueries.deviceGeneration() : 0;
}

// The tables generated from Device.api.
#include "Managed/TarvoEngine/Device.natives.inc"
