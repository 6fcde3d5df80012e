/*
 * Start reads the URL and the CRC from the preferences and, when both are usable, starts the Fetch
 * coroutine, which yields first on the download and then on the scene load. A failed step logs a
 * line and ends the run there. Fetch and Update share m_Loaded: Fetch raises it as its last act,
 * and a later Update answers with one garbage collection, which m_Collected keeps from repeating.
 */
#include "Managed/PlayerCheck/BundleStreamCheck.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Managed/TarvoEngine/WWW.h"
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

#include <cerrno>
#include <cstdlib>
#include <string>

QV_DEFINE_TYPE(PlayerCheck::BundleStreamCheck, "PlayerCheck", "BundleStreamCheck")
{
    t.Method<&BundleStreamCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&BundleStreamCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void BundleStreamCheck::Start()
{
    qv::Ref<System::String> url = TarvoEngine::PlayerPrefs::GetString(QV_STR(u"PlayerCheck.bundleURL"));
    if (System::String::IsNullOrEmpty(url))
    {
        PrintToConsole("BundleStreamCheck: no URL\n");
        return;
    }
    const std::string crcText = TarvoEngine::PlayerPrefs::GetString(QV_STR(u"PlayerCheck.bundleCRC"))->ToUtf8();
    char* end = nullptr;
    // strtoul leaves errno alone on success, so an error left over from an earlier call would make
    // a good CRC look out of range.
    errno = 0;
    const unsigned long crc = crcText.empty() ? 0 : std::strtoul(crcText.c_str(), &end, 10);
    // The empty test has to come first: strtoul was not called then and end is still null. "12x"
    // stops at the x and is refused. Where unsigned long has 64 bits, "4294967296" parses without
    // an error and only the last comparison catches it.
    if (!crcText.empty() && (errno != 0 || *end != '\0' || crc > 0xFFFFFFFFul))
    {
        PrintToConsole("BundleStreamCheck: the CRC '%s' is no 32-bit number\n", crcText.c_str());
        return;
    }
    StartCoroutine(Fetch(url, static_cast<uint32_t>(crc)));
}

void BundleStreamCheck::Update()
{
    // The scene load's handle keeps its native operation until the handle is finalized: once the
    // coroutine that held it has ended, it is collected here (from a frame of its own), so that the
    // run ends with nothing of the load left.
    if (!m_Loaded || m_Collected)
        return;
    m_Collected = true;
    qv::Heap::Collect();
    qv::Heap::InvokeFinalizers();
}

qv::Ref<System::Collections::IEnumerator> BundleStreamCheck::Fetch(qv::Ref<System::String> url, uint32_t crc)
{
    qv::Ref<TarvoEngine::WWW> www = qv::New<TarvoEngine::WWW>(url, kCacheVersion, crc);
    qv::Ref<System::Object> wait = www;
    co_yield wait;
    // Error and bundle are both taken before Dispose. The bundle is asked for only when there is
    // no error, so the error has to be tested first below: a null bundle alone does not tell the
    // two failures apart.
    qv::Ref<System::String> error = www->get_error();
    qv::Ref<TarvoEngine::Object> bundle = error.IsNull() ? www->get_assetBundle() : nullptr;
    www->Dispose();
    if (!error.IsNull())
        PrintToConsole("BundleStreamCheck: the download failed: %s\n", error->ToUtf8().c_str());
    else if (bundle.IsNull())
        PrintToConsole("BundleStreamCheck: the download is no bundle\n");
    else
    {
        PrintToConsole("BundleStreamCheck: the bundle is loaded\n");
        qv::Ref<System::Object> load = TarvoEngine::SceneManagement::SceneManager::LoadSceneAsync(
            System::String::FromUtf8(kSceneName), TarvoEngine::SceneManagement::LoadSceneMode::Additive);
        co_yield load;
        PrintToConsole("BundleStreamCheck: the scene is loaded\n");
        m_Loaded = true;
    }
}
} // namespace PlayerCheck
