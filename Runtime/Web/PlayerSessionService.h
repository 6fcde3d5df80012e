#pragma once
// The player session of the analytics system: a 63-bit session id, the time spent in the
// foreground during the session, and when the application last went to the background. Kept over
// restarts in three preferences; a new session begins when there is none, after more than 30
// minutes in the background, or when the stored session never gathered foreground time. Every
// accepted change is raised on the global session-state callbacks (state, id, elapsed).
//
// One object, made at static initialisation, listening to the pause, player-quit and scene-loaded
// notices and to the scripts' PlayerPrefs.DeleteAll (around which it keeps its keys and the cloud
// user id). Foreground time is measured on the monotonic clock; the wall clock only places the
// background moment across restarts (a clock stepped back counts as no time). Main thread only.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

enum SessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionBackground = 2,
    kSessionForeground = 3,
};

inline constexpr char kSessionIdKey[] = "tarvo.player_sessionid";
inline constexpr char kSessionElapsedTimeKey[] = "tarvo.player_session_elapsed_time";
inline constexpr char kSessionBackgroundTimeKey[] = "tarvo.player_session_background_time";
inline constexpr char kCloudUserIdKey[] = "tarvo.cloud_userid";

// The preferences the service reads and writes (installed by the shell).
struct SessionPreferenceStore
{
    core::string (*getString)(const char* key, const char* defaultValue);
    bool (*setString)(const char* key, const char* value);
};
// The clocks (tests inject their own): milliseconds since 1970 and monotonic nanoseconds.
struct SessionClocks
{
    uint64_t (*wallMilliseconds)();
    uint64_t (*monotonicNanoseconds)();
};

class TarvoConnectService
{
  public:
    TarvoConnectService();
    ~TarvoConnectService();
    TarvoConnectService(const TarvoConnectService&) = delete;
    TarvoConnectService& operator=(const TarvoConnectService&) = delete;

    void OnStateChange(int32_t requested);
    // Elapsed foreground time, including the running stretch in states 1 and 3.
    uint64_t GetElapsedTime() const;
    uint64_t GenerateSessionId() const;
    static uint64_t SessionIdFromTicks(uint32_t lowNanoseconds);

    int32_t GetState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    bool IsRegistered() const { return m_Registered; }
    // Back to state 0 with nothing loaded (tests).
    void Reset();

  private:
    uint64_t MonotonicMilliseconds() const;
    void Store(const char* key, uint64_t value) const;
    uint64_t Load(const char* key) const;

    bool m_Registered = false;
    int32_t m_State = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_Elapsed = 0;
    uint64_t m_ForegroundStart = 0; // monotonic milliseconds + 1 (0: none)
    uint64_t m_BackgroundTime = 0;  // wall-clock milliseconds since 1970
};

TarvoConnectService& GetTarvoConnectService();
// Null members restore the defaults (no store: nothing is read or written).
void SetSessionPreferenceStore(const SessionPreferenceStore& store);
void SetSessionClocks(const SessionClocks& clocks);
