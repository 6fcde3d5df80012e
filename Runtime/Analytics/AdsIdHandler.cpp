/*
 * Answers a request for the identifier within the call itself: the listener joins the list, the
 * shell's query fills the members, and Notify delivers them and empties the list before Request
 * returns.
 */
#include "Runtime/Analytics/AdsIdHandler.h"

#include "Runtime/Analytics/ConnectShell.h"

#include <chrono>

namespace TarvoEngine
{
namespace Connect
{
namespace
{
const float kPendingLimit = 120.0f;

float SecondsSinceStartup()
{
    // The clock starts at the first call, so that call gives about 0.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

bool AdsIdHandler::Request(IAdsIdListener* listener)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Listeners.push_back(listener);
    }
    const float now = SecondsSinceStartup();
    if (m_RequestPending && now - m_RequestStart <= kPendingLimit)
    {
        Notify();
        return m_Status != 1;
    }
    m_RequestPending = false;
    // The shell's query answers at once.
    m_Identifier.clear();
    // Both values are reset first, so without a shell query the listeners get an empty identifier
    // and false, not an earlier answer.
    m_TrackingEnabled = false;
    const ConnectShellQueries& shell = GetConnectShellQueries();
    if (shell.advertisingInfo != nullptr)
        shell.advertisingInfo(m_Identifier, m_TrackingEnabled);
    Notify();
    return m_Status != 1;
}

void AdsIdHandler::Notify()
{
    Mutex::AutoLock lock(m_Mutex);
    // A listener added twice is called twice, as Request does not look for duplicates.
    for (IAdsIdListener* listener : m_Listeners)
        listener->OnAdsIdRead(m_Identifier, m_TrackingEnabled, m_Error);
    m_Listeners.clear();
}

AdsIdHandler* GetAdsIdHandler()
{
    static AdsIdHandler handler;
    return &handler;
}
} // namespace Connect
} // namespace TarvoEngine
