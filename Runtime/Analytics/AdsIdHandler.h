#pragma once
// The process's advertising identifier: listeners ask, the platform (through the shell's query) is
// asked, and every listener waiting at that moment hears the answer once. Without the platform's
// advertising framework the identifier is empty and tracking false, and the client sends nothing.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>
#include <list>

namespace TarvoEngine
{
namespace Connect
{
class IAdsIdListener
{
  public:
    virtual void OnAdsIdRead(const core::string& identifier, bool trackingEnabled, const core::string& error) = 0;
    virtual ~IAdsIdListener() = default;
};

class AdsIdHandler
{
  public:
    // Queries the platform and notifies every waiting listener (a listener must not ask again from
    // inside its notice). True unless the status is 1.
    bool Request(IAdsIdListener* listener);

    const core::string& GetIdentifier() const { return m_Identifier; }
    bool IsTrackingEnabled() const { return m_TrackingEnabled; }

  private:
    void Notify();

    core::string m_Identifier;
    bool m_TrackingEnabled = false;
    core::string m_Error;
    float m_RequestStart = 0;
    bool m_RequestPending = false;
    int32_t m_Status = 0;
    std::list<IAdsIdListener*> m_Listeners;
    Mutex m_Mutex;
};

AdsIdHandler* GetAdsIdHandler();
} // namespace Connect
} // namespace TarvoEngine
