#pragma once
// One ICMP echo measurement, shared by its queue and the job that runs it (reference counted). The
// job ends every run with a time (-1 on failure) and done set, under the record's mutex.
#include "Runtime/Core/Strings/String.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class PingTime
{
  public:
    // One reference, the caller's.
    static PingTime* Create(const char* address);
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // At the last reference the record goes.
    void Release();

    core::string GetIP() const;
    // Milliseconds, or -1 (not yet measured, or failed).
    int32_t GetTime() const;
    bool IsDone() const;

    // The job's body: measures, stores the outcome and releases the job's reference once.
    void Run();
    static void RunJob(void* record) { static_cast<PingTime*>(record)->Run(); }

  private:
    explicit PingTime(const char* address) : m_Address(address) {}
    ~PingTime() = default;
    void Finish(int32_t timeMs);

    mutable std::mutex m_Mutex;
    int32_t m_Time = -1;
    bool m_Done = false;
    core::string m_Address;
    std::atomic<int32_t> m_References{1};
};
