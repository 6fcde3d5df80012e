// The natives of Application and TextAsset (Application.api).
#include "Runtime/Bindings/ApplicationBindings.h"

#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Application.raisers.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Graphics/ScreenCapture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Scripting/PlatformIdentity.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/TextAsset.h"

#include <algorithm>
#include <cstring>

void Application_Quit()
{
    // Only sets a flag and returns, so the script code after the call still runs.
    GetInputManager().SetShouldQuit(true);
}

bool Application_get_isPlaying()
{
    return IsGamePlaying();
}

bool Application_get_isEditor()
{
    // A constant, so script branches meant for the editor are not taken in this player.
    return false;
}

int32_t Application_get_platform()
{
    return GetRuntimePlatform();
}

void Application_CaptureScreenshot(qv::Ref<System::String> filename, int32_t superSize)
{
    // A NUL would cut the name short where the file system reads it: refused, as a climb out is.
    if (!filename.IsNull() && std::find(filename->Chars(), filename->Chars() + filename->Length(), u'\0') !=
                                  filename->Chars() + filename->Length())
    {
        ErrorString("Screenshot refused: the file name holds a NUL character");
        return;
    }
    // A null name skips the check above and goes through the conversion like any other. The
    // converted text is a temporary that ends with this statement, so the capture request must
    // copy the name if it needs it later.
    RequestScreenCapture(ScriptingStringObjectToCoreString(filename.get()).c_str(), superSize);
}

qv::Ref<System::String> Application_get_dataPath()
{
    return System::String::FromUtf8(GetDataPath().c_str());
}

qv::Ref<System::String> Application_get_persistentDataPath()
{
    return System::String::FromUtf8(GetPersistentDataPath().c_str());
}

void Application_OpenURL(qv::Ref<System::String> url)
{
    // Scripts and data choose the text: it is noted, never handed to a program.
    const core::string text = ScriptingStringObjectToCoreString(url.get());
    LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeLog, 0, "OpenURL: %s (not opened by this player)", text.c_str());
}

int32_t Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int32_t value)
{
    SetTargetFrameRateValue(value);
}

TarvoEngine::SystemLanguage Application_get_systemLanguage()
{
    const ScriptingShellQueries& shell = GetScriptingShellQueries();
    // 42 is the fallback in two cases: when the shell installed no query, and when its answer lies
    // outside 0 to 42. So -1 and 43 both become 42, while 10 stays 10, and the cast below gets no
    // number beyond that range.
    const int32_t language = shell.systemLanguage != nullptr ? shell.systemLanguage() : 42;
    return static_cast<TarvoEngine::SystemLanguage>(language >= 0 && language <= 42 ? language : 42);
}

qv::Ref<System::String> TextAsset_get_text(qv::Ref<TarvoEngine::TextAsset> self)
{
    const core::string& bytes = NativeReceiverOf<::TextAsset>(self).GetScript();
    // Reads up to the first NUL: an asset of the five bytes a, b, NUL, c, d gives the text "ab",
    // while TextAsset_get_bytes returns all five.
    return System::String::FromUtf8(bytes.c_str());
}

qv::Ref<qv::Array<uint8_t>> TextAsset_get_bytes(qv::Ref<TarvoEngine::TextAsset> self)
{
    const core::string& bytes = NativeReceiverOf<::TextAsset>(self).GetScript();
    // A new copy on each call, so scripts can change the array without touching the asset. An
    // empty asset gives a zero-length array, not null.
    qv::Ref<qv::Array<uint8_t>> result = qv::Array<uint8_t>::New(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(result->begin(), bytes.data(), bytes.size());
    return result;
}

// The tables generated from Application.api.
#include "Managed/TarvoEngine/Application.natives.inc"

void InstallApplicationScriptingHooks()
{
    static bool s_Registered = false;
    // The flag keeps the result of Register, not the mere fact of a call: after a failed
    // registration the next call tries again, and after a successful one the callback is not added
    // twice.
    if (!s_Registered)
        s_Registered =
            GetGlobalCallbacks().lowMemory.Register([] { TarvoEngine::ManagedRaise::Application_CallLowMemory(); });
}
