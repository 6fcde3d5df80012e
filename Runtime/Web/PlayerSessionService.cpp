/*
 * Keeps one analytics session as a small state machine. The pause, quit and scene notices end in
 * OnStateChange, which loads, renews or saves the session and then raises the change. Stored
 * numbers travel as decimal text through g_Store and time comes through g_Clocks, so both can be
 * replaced. The delete-all notice works beside the state machine: it copies the preferences before
 * the wipe and writes them back after it.
 */
#include "Runtime/Web/PlayerSessionService.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PreferenceCallbacks.h"
#include "Runtime/Core/Callbacks/Seams.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>
#include <time.h>

namespace
{
uint64_t RealWallMilliseconds()
{
    timeval now;
    if (gettimeofday(&now, nullptr) != 0)
        return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u;
}

uint64_t RealMonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// With null functions Load gives 0, Store does nothing and the delete-all notice is ignored.
SessionPreferenceStore g_Store = {nullptr, nullptr};
SessionClocks g_Clocks = {&RealWallMilliseconds, &RealMonotonicNanoseconds};

constexpr uint64_t kNewSessionAfterMilliseconds = 1800000; // 30 minutes

void OnPauseChanged(bool paused)
{
    GetTarvoConnectService().OnStateChange(paused ? kSessionBackground : kSessionForeground);
}

void OnPlayerQuit()
{
    GetTarvoConnectService().OnStateChange(kSessionStopped);
}

void OnSceneLoaded(int, void*, int mode)
{
    if (mode == 2 || mode == 4)
        GetTarvoConnectService().OnStateChange(kSessionStarted);
}

// The values kept across a delete-all (made empty on first use).
struct ProtectedValues
{
    core::string cloudUserId;
    uint64_t sessionId = 0;
    uint64_t elapsed = 0;
    uint64_t background = 0;
};

ProtectedValues& Protected()
{
    static ProtectedValues s_Values;
    return s_Values;
}

uint64_t ParseUnsigned(const core::string& text)
{
    return std::strtoull(text.c_str(), nullptr, 10);
}

void OnPlayerPrefsDeleteAll(bool after)
{
    if (g_Store.getString == nullptr || g_Store.setString == nullptr)
        return;
    ProtectedValues& v = Protected();
    // The first notice comes while the preferences still exist, so the values are copied now; the
    // second one writes back these copies.
    if (!after)
    {
        v.cloudUserId = g_Store.getString(kCloudUserIdKey, "");
        v.sessionId = ParseUnsigned(g_Store.getString(kSessionIdKey, "0"));
        v.elapsed = ParseUnsigned(g_Store.getString(kSessionElapsedTimeKey, "0"));
        v.background = ParseUnsigned(g_Store.getString(kSessionBackgroundTimeKey, "0"));
        return;
    }
    if (!v.cloudUserId.empty())
        g_Store.setString(kCloudUserIdKey, v.cloudUserId.c_str());
    const std::pair<const char*, uint64_t> numbers[] = {
        {kSessionIdKey, v.sessionId}, {kSessionElapsedTimeKey, v.elapsed}, {kSessionBackgroundTimeKey, v.background}};
    // Zeros are not written back: a missing key reads as "0" anyway, so the wipe leaves the same
    // value without creating keys.
    for (const auto& n : numbers)
        if (n.second != 0)
        {
            // The largest 64-bit value has 20 digits, so 24 bytes hold it with its terminator.
            char text[24];
            std::snprintf(text, sizeof text, "%" PRIu64, n.second);
            g_Store.setString(n.first, text);
        }
}

TarvoConnectService s_Service;
} // namespace

TarvoConnectService& GetTarvoConnectService()
{
    return s_Service;
}

void SetSessionPreferenceStore(const SessionPreferenceStore& store)
{
    g_Store = store;
    NoteSeamInstalled("SetSessionPreferenceStore", store.getString != nullptr && store.setString != nullptr);
}

void SetSessionClocks(const SessionClocks& clocks)
{
    g_Clocks.wallMilliseconds = clocks.wallMilliseconds != nullptr ? clocks.wallMilliseconds : &RealWallMilliseconds;
    g_Clocks.monotonicNanoseconds =
        clocks.monotonicNanoseconds != nullptr ? clocks.monotonicNanoseconds : &RealMonotonicNanoseconds;
}

TarvoConnectService::TarvoConnectService()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.applicationPause.Register(&OnPauseChanged);
    callbacks.playerQuit.Register(&OnPlayerQuit);
    callbacks.sceneLoaded.Register(&OnSceneLoaded);
    GetPlayerPrefsDeleteAllCallbacks().Register(&OnPlayerPrefsDeleteAll);
    m_Registered = true;
}

TarvoConnectService::~TarvoConnectService()
{
    if (!m_Registered)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.applicationPause.Unregister(&OnPauseChanged);
    callbacks.playerQuit.Unregister(&OnPlayerQuit);
    callbacks.sceneLoaded.Unregister(&OnSceneLoaded);
    GetPlayerPrefsDeleteAllCallbacks().Unregister(&OnPlayerPrefsDeleteAll);
    m_Registered = false;
}

// Touches neither the callback registrations nor the stored preferences, so the next start loads
// the saved session again.
void TarvoConnectService::Reset()
{
    m_State = kSessionStopped;
    m_SessionId = m_Elapsed = m_ForegroundStart = m_BackgroundTime = 0;
}

uint64_t TarvoConnectService::MonotonicMilliseconds() const
{
    return g_Clocks.monotonicNanoseconds() / 1000000u;
}

void TarvoConnectService::Store(const char* key, uint64_t value) const
{
    if (g_Store.setString == nullptr)
        return;
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    g_Store.setString(key, text);
}

uint64_t TarvoConnectService::Load(const char* key) const
{
    return g_Store.getString != nullptr ? ParseUnsigned(g_Store.getString(key, "0")) : 0;
}

uint64_t TarvoConnectService::SessionIdFromTicks(uint32_t x)
{
    // The unsigned arithmetic wraps modulo 2^32 by design of the mixing. The result fills both
    // halves of the id, with bit 31 cleared in the upper one to stay within 63 bits: r =
    // 0x80000001 gives 0x0000000180000001.
    const uint32_t m = x * 0x6ab51b9du + 0x714acb3fu;
    const uint32_t t = x ^ (x << 11);
    const uint32_t r = m ^ t ^ (t >> 8) ^ (m >> 19);
    return (static_cast<uint64_t>(r & 0x7fffffffu) << 32) | r;
}

uint64_t TarvoConnectService::GenerateSessionId() const
{
    return SessionIdFromTicks(static_cast<uint32_t>(g_Clocks.monotonicNanoseconds()));
}

uint64_t TarvoConnectService::GetElapsedTime() const
{
    // The start is stored one too high, so one is added to the current time as well. A stretch
    // begun at 5000 is stored as 5001; at 8000 it adds 8001 - 5001 = 3000.
    if ((m_State == kSessionStarted || m_State == kSessionForeground) && m_ForegroundStart != 0)
        return m_Elapsed + (MonotonicMilliseconds() + 1 - m_ForegroundStart);
    return m_Elapsed;
}

void TarvoConnectService::OnStateChange(int32_t requested)
{
    // A repeated state is dropped, and from the stopped state just a start is accepted. A pause or
    // quit notice before the first start therefore neither stores nor raises anything.
    if (requested == m_State || (m_State == kSessionStopped && requested != kSessionStarted))
        return;
    const uint64_t now = g_Clocks.wallMilliseconds();
    const uint64_t monotonic = MonotonicMilliseconds();
    m_State = requested;
    if (requested == kSessionStarted || requested == kSessionForeground)
    {
        if (requested == kSessionStarted)
        {
            m_SessionId = Load(kSessionIdKey);
            m_Elapsed = Load(kSessionElapsedTimeKey);
            m_BackgroundTime = Load(kSessionBackgroundTimeKey);
        }
        // The added one keeps a start at clock value 0 apart from 0, which means no running
        // stretch.
        m_ForegroundStart = monotonic + 1;
        // A wall clock set back since the background moment counts as no time away.
        const uint64_t away = now > m_BackgroundTime ? now - m_BackgroundTime : 0;
        // The limit itself still continues the session: 1800000 ms away keeps the id, 1800001 ms
        // replaces it.
        if (m_SessionId == 0 || away > kNewSessionAfterMilliseconds || m_Elapsed == 0)
        {
            m_Elapsed = 0;
            m_SessionId = GenerateSessionId();
            // If the process ends before a background or stop is handled, the stored elapsed time
            // is still 0, and the next start replaces this id.
            Store(kSessionIdKey, m_SessionId);
            Store(kSessionElapsedTimeKey, m_Elapsed);
        }
    }
    else
    {
        // Going from background to stopped finds the start already 0, so the last stretch is not
        // added twice. The background time is still moved to the moment of the stop.
        if (m_ForegroundStart != 0)
            m_Elapsed += monotonic + 1 - m_ForegroundStart;
        m_ForegroundStart = 0;
        m_BackgroundTime = now;
        Store(kSessionElapsedTimeKey, m_Elapsed);
        Store(kSessionBackgroundTimeKey, m_BackgroundTime);
    }
    // Raised last, so listeners hear of the change after the members and preferences have been
    // updated.
    GetGlobalCallbacks().analyticsSessionChanged.Invoke(m_State, m_SessionId, m_Elapsed);
}
