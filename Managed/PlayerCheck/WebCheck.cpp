/*
 * Reads an address from the player's preferences at the start and, when there is one, fetches it
 * in a coroutine that prints the error or the size of the body.
 */
#include "Managed/PlayerCheck/WebCheck.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/WWW.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::WebCheck, "PlayerCheck", "WebCheck")
{
    t.Method<&WebCheck::Start>("Start", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void WebCheck::Start()
{
    qv::Ref<System::String> url = TarvoEngine::PlayerPrefs::GetString(QV_STR(u"PlayerCheck.webURL"));
    if (System::String::IsNullOrEmpty(url))
    {
        PrintToConsole("WebCheck: no URL\n");
        return;
    }
    StartCoroutine(Fetch(url));
}

// Takes the string by value, so the coroutine holds its own reference after Start returns.
qv::Ref<System::Collections::IEnumerator> WebCheck::Fetch(qv::Ref<System::String> url)
{
    qv::Ref<TarvoEngine::WWW> www = qv::New<TarvoEngine::WWW>(url);
    qv::Ref<System::Object> wait = www;
    // Waits for the request; the error and the bytes are read only after this.
    co_yield wait;
    qv::Ref<System::String> error = www->get_error();
    if (!error.IsNull())
        PrintToConsole("WebCheck: the request failed: %s\n", error->ToUtf8().c_str());
    else
        PrintToConsole("WebCheck: the body holds %d bytes\n", static_cast<int>(www->get_bytes()->Length()));
    // Comes last, on both paths, because the body is read from `www`.
    www->Dispose();
}
} // namespace PlayerCheck
