// The network manager's diagnostics beside the connection: players' addresses, ports and GUIDs,
// the local address, the connection tester and the ping queue.
#include "Platform/Settings/PlatformSettings.h"
#include "Platform/Sockets/LocalAddress.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/PingTime.h"

#include <chrono>

namespace
{
// HandleProxyReply gives scripts this same number with the server-initialized message when the
// relay is up, so they can pass it back here to ask for the relay's address, port or GUID.
constexpr int32_t kProxyPlayer = -2;
}

// Only differences between two results mean anything, since the epoch of steady_clock is
// unspecified; in exchange the value does not jump when the system time is set.
double NetworkMonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A nonzero binaryAddress counts as already set and is kept, so the host name is looked up just
// while the address is still zero, as the manager's constructor leaves it.
void ResolveDefaultHost(RakNet::SystemAddress& address, const char* defaultHost, const char* errorText)
{
    if (address.binaryAddress != 0)
        return;
    if (!RakNet::ResolveIPv4(defaultHost, address))
        ErrorString(errorText);
}

void NetworkManager::ChangeFacilitator(const RakNet::SystemAddress& facilitator)
{
    // Has to be asked before the close and before m_FacilitatorAddress is overwritten, since both
    // change the answer.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // HandleDisconnection on a server drops the late notification from this address; without it
    // the old facilitator would be taken for a departing client.
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = facilitator;
    // The close above is asynchronous: the old connection still counts.
    if (wasConnected && !m_Peer->Connect(facilitator.ToString(false).c_str(), facilitator.port, nullptr, 0,
                                         kConnectAttempts, kConnectIntervalMs))
        ErrorString("Internal problem connecting to new facilitator address");
}

core::string GetLocalIP()
{
    return Sockets::LocalIPv4Address(GetPlatformSettings().netProbe.c_str()).c_str();
}

// An empty string stands both for an unknown player and for a record whose address is unassigned.
core::string NetworkManager::GetPlayerIPAddress(int32_t playerID) const
{
    if (playerID == kProxyPlayer && m_PeerType == kNetworkServer && m_UseProxy)
        return m_ProxyAddress.ToString(false).c_str();
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.playerIndex == playerID)
            return player.address == RakNet::UNASSIGNED_SYSTEM_ADDRESS
                       ? core::string()
                       : core::string(player.address.ToString(false).c_str());
    return core::string();
}

uint16_t NetworkManager::GetPlayerPort(int32_t playerID) const
{
    // Off a server, or without the proxy, the proxy's ID falls through to the list and is looked
    // up like another player's.
    if (playerID == kProxyPlayer && m_PeerType == kNetworkServer && m_UseProxy)
        return m_RelayPort;
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.playerIndex == playerID)
            return player.address == RakNet::UNASSIGNED_SYSTEM_ADDRESS ? 0 : player.address.port;
    return 0;
}

// An unknown player gives the text "0" and not an empty string, unlike GetPlayerIPAddress.
core::string NetworkManager::GetPlayerGUID(int32_t playerID) const
{
    if (playerID == kProxyPlayer && m_PeerType == kNetworkServer && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString().c_str();
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.playerIndex == playerID)
            return player.guid;
    return "0";
}

core::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).ToString(false).c_str();
}

uint16_t NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).port;
}

uint16_t NetworkManager::GetLocalPort() const
{
    // An inactive peer has no bound port to report, so 0 stands for none.
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

core::string NetworkManager::GetLocalGUID() const
{
    // RakNet answers the unassigned address with the peer's own GUID.
    return m_Peer->GetGuidFromSystemAddress(RakNet::UNASSIGNED_SYSTEM_ADDRESS).ToString().c_str();
}

// --- the tester and the pings ------------------------------------------------------------------------

void NetworkManager::StartConnectionTest(int32_t mode)
{
    // Assigning destroys an earlier tester, whether or not it had finished.
    m_ConnectionTester = std::make_unique<ConnectionTester>(m_ConnectionTesterAddress);
    m_ConnectionTester->Begin(mode);
    // Copied at once so that the status is current before the next NetworkUpdate refreshes it.
    m_ConnectionTesterStatus = m_ConnectionTester->GetStatus();
}

void NetworkManager::QueuePing(PingTime& ping)
{
    // The queue owns this reference until NetworkUpdate passes it to the job, or
    // ReleaseBeforeDestroy drops it for a ping that was not started.
    ping.Retain();
    m_PingQueue.push_back(&ping);
}

// Waits for the ping job already scheduled; pings still in the queue are not started by this.
void NetworkManager::WaitForPing()
{
    WaitForJobFence(m_PingJob);
}
