/*
 * Measures one echo time in a job while other holders poll the record through locked getters. Run
 * clears the outcome, sends the echo and ends in Finish, which publishes time and done flag
 * together and then drops a reference, so one must be held for each Run.
 */
#include "Runtime/Network/PingTime.h"

#include "Platform/Sockets/IcmpEcho.h"
#include "Platform/Sockets/LocalAddress.h"
#include "Runtime/Core/Logging/Log.h"

PingTime* PingTime::Create(const char* address)
{
    return new PingTime(address != nullptr ? address : "");
}

void PingTime::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

core::string PingTime::GetIP() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Address;
}

int32_t PingTime::GetTime() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Done;
}

void PingTime::Finish(int32_t timeMs)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Time = timeMs;
        m_Done = true;
    }
    // Outside the lock's scope, since the last release deletes the record with its mutex. Run must
    // touch no member after Finish.
    Release();
}

void PingTime::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Time = -1;
        m_Done = false;
    }
    // GetIP locks the same non-recursive mutex, hence the scope closed above. The echo then runs
    // unlocked, so pollers do not wait for it.
    const core::string address = GetIP();
    if (address.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        Finish(-1);
        return;
    }
    const Sockets::EchoResult result = Sockets::Echo(address.c_str());
    if (!result.error.empty())
    {
        if (result.printed)
            Sockets::PrintError(result.error.c_str(), result.systemError);
        else
            ErrorString(result.error.c_str());
    }
    Finish(result.timeMs);
}
