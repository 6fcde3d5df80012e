#include "Runtime/Network/MasterServerInterface.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Platform/Sockets/LocalAddress.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr const char* kResolveError = "Cannot resolve master server address, you must be connected to the internet "
                                      "before using it or set the address to something accessible to you.";
constexpr int kMasterConnectAttempts = NetworkManager::kConnectAttempts;
constexpr unsigned kMasterConnectIntervalMs = NetworkManager::kConnectIntervalMs;
// A registration at most this often (seconds).
constexpr double kRegistrationInterval = 2.0;
// An idle query connection closes after this long.
constexpr double kIdleQuerySeconds = 20.0;
constexpr size_t kAddressSlot = 16;
constexpr size_t kMaxAddresses = 10;
constexpr uint8_t kUpdateMode = 1;

// Indices of the host row's cells.
enum HostCell
{
    kCellNat,
    kCellGameName,
    kCellConnectedPlayers,
    kCellPlayerLimit,
    kCellPasswordProtected,
    kCellIPAddress,
    kCellPort,
    kCellComment,
};

void Tell(const MessageDescriptor& message, int32_t value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SendToScripts(message, &value);
    else
    {
        MessageData data = MessageData::FromInt(value);
        SendMessageToEveryone(message, data);
    }
}

template <typename... Args> void MasterInfo(const char* format, Args... args)
{
    if (const NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkInfo(nullptr, format, args...);
}

template <typename... Args> void MasterLog(const char* format, Args... args)
{
    if (const NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkLog(nullptr, format, args...);
}

// The device's IPv4 addresses in 16-byte zero-padded slots.
std::vector<uint8_t> LocalIPv4Slots()
{
    std::vector<uint8_t> slots;
    for (const std::string& address : Sockets::InterfaceIPv4Addresses(kMaxAddresses))
    {
        const size_t at = slots.size();
        slots.resize(at + kAddressSlot, 0);
        std::memcpy(slots.data() + at, address.data(), std::min(address.size(), kAddressSlot - 1));
    }
    return slots;
}

bool HasText(const RakNet::DatabaseCell& cell)
{
    return !cell.isEmpty && cell.type == RakNet::kDatabaseString;
}

// A numeric cell from the master server as an int: NaN is 0, a number beyond the range its nearest
// end (a plain conversion is undefined there).
int32_t CellInt(const RakNet::DatabaseCell& cell)
{
    const double value = cell.numeric;
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// A host port: 1 to 65535.
bool IsHostPort(const RakNet::DatabaseCell& cell)
{
    const int32_t port = CellInt(cell);
    return port > 0 && port <= 65535;
}
} // namespace

MasterServerInterface::MasterServerInterface(MemLabel label)
    : GlobalGameManager(label), m_Peer(RakNet::RakPeerInterface::GetInstance()),
      m_HostUpdateClient(new RakNet::LightweightDatabaseClient()), m_Clock(&NetworkMonotonicSeconds)
{
    static const char* const kColumns[kHostCellCount] = {
        "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment",
    };
    for (int i = 0; i < kHostCellCount; ++i)
    {
        m_HostCells[i].columnName = kColumns[i];
        m_HostCells[i].cell.type = i == kCellGameName || i == kCellComment ? RakNet::kDatabaseString
                                   : i == kCellIPAddress                   ? RakNet::kDatabaseBinary
                                                                           : RakNet::kDatabaseNumeric;
    }
}

MasterServerInterface::~MasterServerInterface()
{
    if (m_Peer != nullptr)
        RakNet::RakPeerInterface::DestroyInstance(m_Peer);
    delete m_HostUpdateClient;
}

void MasterServerInterface::ReleaseBeforeDestroy()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->GetPeer().DetachPlugin(m_HostUpdateClient);
    if (m_Peer != nullptr)
    {
        RakNet::RakPeerInterface::DestroyInstance(m_Peer);
        m_Peer = nullptr;
    }
    GlobalGameManager::ReleaseBeforeDestroy();
}

void MasterServerInterface::SetClock(Clock clock)
{
    m_Clock = clock != nullptr ? clock : &NetworkMonotonicSeconds;
}

void MasterServerInterface::ResolveAddress()
{
    ResolveDefaultHost(m_MasterServerAddress, GetPlatformSettings().masterServerHost.c_str(), kResolveError);
}

// --- queries -----------------------------------------------------------------------------------------

void MasterServerInterface::QueryHostList(const char* gameType)
{
    m_LastQueryTime = Now();
    if (m_PendingQuery)
        return;
    if (gameType == nullptr || *gameType == '\0')
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveAddress();
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(m_RequestPrefix, m_GameType.c_str(), nullptr, m_MasterServerAddress, false);
        return;
    }
    ConnectForQuery();
    m_PendingQuery = true;
}

void MasterServerInterface::ConnectForQuery()
{
    ResolveAddress();
    RakNet::SocketDescriptor socket;
    socket.hostAddress = GetPlatformSettings().netBind;
    if (!m_Peer->IsActive() && m_Peer->Startup(1, socket) != RakNet::RAKNET_STARTED)
        Tell(kOnFailedToConnectToMasterServer, -2);
    m_Peer->AttachPlugin(&m_QueryClient);
    if (m_Peer->Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0,
                        kMasterConnectAttempts, kMasterConnectIntervalMs))
        return;
    if (m_Peer->IsActive() && m_Peer->NumberOfConnections() >= m_Peer->GetMaximumNumberOfPeers())
        ErrorString("Internal error while connecting to master server. Too many connected peers.");
    else
    {
        ErrorString("Internal error while attempting to connect to master server.");
        Tell(kOnFailedToConnectToMasterServer, -3);
    }
}

// --- registration ------------------------------------------------------------------------------------

bool MasterServerInterface::EnsureUpdateConnection()
{
    ResolveAddress();
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && manager->GetPeer().IsActive() && manager->GetPeer().IsConnected(m_MasterServerAddress))
        return true;
    ConnectForUpdates();
    return false;
}

void MasterServerInterface::ConnectForUpdates()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const std::string host = m_MasterServerAddress.ToString(false);
    if (manager == nullptr || !manager->GetPeer().Connect(host.c_str(), m_MasterServerAddress.port, nullptr, 0,
                                                          kMasterConnectAttempts, kMasterConnectIntervalMs))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        Tell(kOnFailedToConnectToMasterServer, -5);
    }
    MasterInfo("Attempting to connect to master server at %s:%d", host.c_str(),
               static_cast<int>(m_MasterServerAddress.port));
    m_PendingRegistration = true;
}

void MasterServerInterface::RegisterHost(const char* gameType, const char* gameName, const char* comment)
{
    if (m_PendingRegistration || m_LastHostUpdateTime > Now() - kRegistrationInterval)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType == nullptr || *gameType == '\0')
    {
        ErrorString("Empty game type given during host registration, aborting");
        Tell(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName == nullptr || *gameName == '\0')
    {
        ErrorString("Empty game name given during host registration, aborting");
        Tell(kOnMasterServerEvent, 1);
        return;
    }
    if (manager == nullptr || manager->GetLocalPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        Tell(kOnMasterServerEvent, 2);
        return;
    }
    // The texts may be the stored ones (a registration repeated on connection): copy first.
    const core::string type = gameType;
    const core::string name = gameName;
    const core::string text = comment != nullptr ? comment : "";
    m_GameType = type;
    m_GameName = name;
    m_Comment = text;
    manager->GetPeer().AttachPlugin(m_HostUpdateClient);
    if (!EnsureUpdateConnection())
        return;
    UpdateHostCells();
    m_LastHostUpdateTime = Now();
    SendUpdate(nullptr);
    const bool password = m_HostCells[kCellPasswordProtected].cell.numeric != 0.0;
    MasterLog(
        "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
        manager->UsesNat() ? "" : "non-", m_GameName.c_str(),
        static_cast<int>(m_HostCells[kCellConnectedPlayers].cell.numeric),
        static_cast<int>(m_HostCells[kCellPlayerLimit].cell.numeric),
        password ? "password protected" : "not password protected", m_Comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendUpdate(const uint32_t* rowID)
{
    m_HostUpdateClient->UpdateRow(m_RequestPrefix, m_GameType.c_str(), nullptr, kUpdateMode, rowID, m_HostCells,
                                  kHostCellCount, m_MasterServerAddress, false);
}

void MasterServerInterface::SendHostUpdate()
{
    if (!EnsureUpdateConnection() || !UpdateHostCells())
        return;
    m_LastHostUpdateTime = Now();
    if (m_RowID == -1)
    {
        SendUpdate(nullptr);
        MasterInfo("Sent new host update to master server");
    }
    else
    {
        const uint32_t row = static_cast<uint32_t>(m_RowID);
        SendUpdate(&row);
        MasterInfo("Sent host update to master server with identifier %d", m_RowID);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && manager->GetPeer().IsConnected(m_MasterServerAddress))
        m_HostUpdateClient->RemoveRow(m_GameType.c_str(), nullptr, static_cast<uint32_t>(m_RowID),
                                      m_MasterServerAddress, false);
    if (manager != nullptr && manager->GetPeerType() == kNetworkServer)
        manager->GetPeer().DetachPlugin(m_HostUpdateClient);
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::NetworkDisconnected()
{
    UnregisterHost();
    m_Peer->Shutdown(200);
    m_Peer->DetachPlugin(&m_QueryClient);
}

bool MasterServerInterface::UpdateHostCells()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    std::vector<uint8_t> addresses = LocalIPv4Slots();
    if (addresses.empty())
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    const int self = m_DedicatedServer ? 0 : 1;
    RakNet::DatabaseCell values[kHostCellCount] = {
        RakNet::DatabaseCell::Numeric(manager != nullptr && manager->UsesNat() ? 1 : 0),
        RakNet::DatabaseCell::Text(m_GameName.c_str()),
        RakNet::DatabaseCell::Numeric(
            static_cast<double>((manager != nullptr ? manager->GetPlayers().size() : 0) + self)),
        RakNet::DatabaseCell::Numeric((manager != nullptr ? manager->GetMaxConnections() : 0) + self),
        RakNet::DatabaseCell::Numeric(manager != nullptr && manager->GetPeer().HasIncomingPassword() ? 1 : 0),
        RakNet::DatabaseCell::Binary(std::move(addresses)),
        RakNet::DatabaseCell::Numeric(manager != nullptr ? manager->GetLocalPort() : 0),
        RakNet::DatabaseCell::Text(m_Comment.c_str()),
    };
    bool changed = false;
    for (int i = 0; i < kHostCellCount; ++i)
        changed = changed || !(values[i] == m_HostCells[i].cell);
    if (!changed)
        return false;
    for (int i = 0; i < kHostCellCount; ++i)
        m_HostCells[i].cell = std::move(values[i]);
    return true;
}

// --- the frame and the packets -----------------------------------------------------------------------

void MasterServerInterface::NetworkUpdate()
{
    if (m_Peer == nullptr)
        return;
    const double now = Now();
    if (m_UpdateRate >= 1 && m_Registered && now - m_LastHostUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_PendingRegistration)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    if (!m_Registered && !m_PendingRegistration && now - m_LastQueryTime > kIdleQuerySeconds)
        m_Peer->Shutdown(50);
    while (RakNet::Packet* packet = m_Peer->Receive())
    {
        ProcessPacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::NetworkShutdown()
{
    m_Peer->Shutdown(100);
    m_HostList.clear();
    m_MasterServerAddress = RakNet::SystemAddress{0, kDefaultPort};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegistration = false;
    m_PendingQuery = false;
    m_RowID = -1;
    m_Registered = false;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

void MasterServerInterface::ProcessPacket(RakNet::Packet& packet)
{
    const uint8_t id = packet.length > 0 ? packet.data[0] : 0;
    const std::string from = packet.systemAddress.ToString(true);
    NetworkManager* manager = GetNetworkManagerPtr();
    switch (id)
    {
    case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
        MasterInfo("Connected to master server at %s", from.c_str());
        if (m_PendingRegistration)
        {
            m_PendingRegistration = false;
            RegisterHost(m_GameType.c_str(), m_GameName.c_str(), m_Comment.c_str());
        }
        if (m_PendingQuery)
        {
            m_PendingQuery = false;
            const core::string type = m_GameType;
            QueryHostList(type.c_str());
        }
        return;
    case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
        ErrorFormat("Failed to connect to master server at %s", from.c_str());
        Tell(kOnFailedToConnectToMasterServer, id);
        m_PendingRegistration = false;
        m_Registered = false;
        return;
    case RakNet::ID_ALREADY_CONNECTED:
        if (manager != nullptr)
            manager->NetworkError(nullptr, "Already connected to the master server, the server probably hasn't "
                                           "cleaned up because of an abrupt disconnection.");
        Tell(kOnFailedToConnectToMasterServer, id);
        m_PendingQuery = false;
        return;
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
        MasterInfo("Disconnected from master server");
        Tell(kOnDisconnectedFromMasterServer, id);
        m_PendingQuery = false;
        return;
    case RakNet::ID_CONNECTION_LOST:
        if (manager != nullptr && manager->GetPeerType() == kNetworkServer)
        {
            MasterInfo("Lost connection to master server, reconnecting and resending host info");
            m_PendingRegistration = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            ErrorString("Connection with master server lost");
            Tell(kOnDisconnectedFromMasterServer, id);
            m_PendingQuery = false;
        }
        return;
    case RakNet::ID_CONNECTION_BANNED:
        ErrorString("Temporarily banned from the master server");
        Tell(kOnFailedToConnectToMasterServer, id);
        return;
    case RakNet::ID_DATABASE_QUERY_REPLY:
        ReceiveHostList(packet);
        return;
    case RakNet::ID_DATABASE_UNKNOWN_TABLE:
        ErrorString("Unkown game type");
        return;
    case RakNet::ID_DATABASE_INCORRECT_PASSWORD:
        ErrorString("Incorrect master server password");
        return;
    case kMsgMasterRowID:
    {
        RakNet::BitStream in(packet.data, packet.length);
        uint32_t row = 0;
        if (!in.IgnoreBytes(1) || !in.ReadNetworkOrder(row))
        {
            ErrorString("Received a short row identifier from the master server; it was ignored.");
            return;
        }
        MasterInfo("Received identifier %u from master server", row);
        Tell(kOnMasterServerEvent, 3);
        m_RowID = static_cast<int32_t>(row);
        return;
    }
    case kMsgMasterRedirect:
        Redirect(packet);
        return;
    case kMsgMasterText:
    {
        RakNet::BitStream in(packet.data, packet.length);
        int32_t length = 0;
        in.IgnoreBytes(1);
        // A length is believed only as far as the packet holds it.
        if (!in.ReadNetworkOrder(length) || length < 1 ||
            static_cast<uint64_t>(length) * 8 > in.GetNumberOfUnreadBits())
            return;
        std::string text(static_cast<size_t>(length), '\0');
        in.ReadBytes(text.data(), static_cast<uint32_t>(length));
        LogFormat("Message from master server: %s", text.c_str());
        return;
    }
    default:
        if (manager != nullptr)
            manager->NetworkError(nullptr, "Unknown message from master server (%s) %d", from.c_str(), id);
        return;
    }
}

void MasterServerInterface::ReceiveHostList(RakNet::Packet& packet)
{
    MasterInfo("Incoming host list query response from master server.");
    RakNet::BitStream in(packet.data, packet.length);
    in.IgnoreBytes(1);
    RakNet::DatabaseTable table;
    m_HostList.clear();
    if (RakNet::DecodeQueryReply(in, table))
        for (const std::vector<RakNet::DatabaseCell>& row : table.rows)
        {
            if (row.size() < 13 || !HasText(row[5]) || row[9].isEmpty || row[9].bytes.empty() || row[10].isEmpty ||
                !IsHostPort(row[10]) || !HasText(row[12]))
            {
                ErrorString("Received malformed data in the host list from the master server\n");
                continue;
            }
            HostData host;
            host.useNat = CellInt(row[4]);
            host.gameType = m_GameType;
            host.gameName = row[5].text.c_str();
            host.connectedPlayers = CellInt(row[6]);
            host.playerLimit = CellInt(row[7]);
            host.passwordProtected = row[8].numeric != 0.0 && !std::isnan(row[8].numeric);
            host.port = CellInt(row[10]);
            host.comment = HasText(row[11]) ? row[11].text.c_str() : "";
            host.guid = row[12].text.c_str();
            const std::vector<uint8_t>& slots = row[9].bytes;
            if (slots.size() % kAddressSlot != 0)
                ErrorFormat("Malformed data inside IP information packet. Size was %f",
                            static_cast<double>(slots.size()));
            else
                for (size_t at = 0; at < slots.size(); at += kAddressSlot)
                {
                    // A full slot has no terminator: at most its 16 bytes.
                    const char* slot = reinterpret_cast<const char*>(slots.data() + at);
                    const size_t length = strnlen(slot, kAddressSlot);
                    if (length == 0)
                        break;
                    host.IP.emplace_back(std::string(slot, length).c_str());
                }
            m_HostList.push_back(std::move(host));
        }
    Tell(kOnMasterServerEvent, 4);
}

void MasterServerInterface::Redirect(RakNet::Packet& packet)
{
    RakNet::BitStream in(packet.data, packet.length);
    in.IgnoreBytes(1);
    RakNet::SystemAddress master;
    RakNet::SystemAddress facilitator;
    if (!ReadEngineAddress(in, master) || !ReadEngineAddress(in, facilitator))
    {
        ErrorString("Received a short redirect from the master server; it was ignored.");
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    const RakNet::SystemAddress old = m_MasterServerAddress;
    if (manager != nullptr)
    {
        manager->ChangeFacilitator(facilitator);
        manager->SetMasterServerAddress(old);
    }
    m_MasterServerAddress = master;
    m_PendingRegistration = false;
    m_Registered = false;
    if (manager != nullptr && manager->GetPeerType() == kNetworkServer)
    {
        manager->GetPeer().CloseConnection(old, true);
        MasterInfo("Redirecting master server host updates to %s", master.ToString(true).c_str());
        MasterInfo("Changing facilitator location to %s", facilitator.ToString(true).c_str());
        SendHostUpdate();
        return;
    }
    MasterInfo("Redirecting master server host list queries to %s", master.ToString(true).c_str());
    MasterInfo("Changing facilitator location to %s", facilitator.ToString(true).c_str());
    m_Peer->Shutdown(200);
    m_Peer->DetachPlugin(&m_QueryClient);
    const core::string type = m_GameType;
    QueryHostList(type.c_str());
}

// --- class -------------------------------------------------------------------------------------------

MasterServerInterface* GetMasterServerInterfacePtr()
{
    Object* manager = GetManagerByIndex(kMasterServerInterface);
    return manager != nullptr && manager->IsDerivedFrom<MasterServerInterface>()
               ? static_cast<MasterServerInterface*>(manager)
               : nullptr;
}

void MasterServerUpdateStep()
{
    if (!IsGamePlayingThisFrame())
        return;
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->NetworkUpdate();
}

namespace
{
Object* ProduceMasterServerInterface(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(MasterServerInterface), alignof(MasterServerInterface), label))
        MasterServerInterface(label);
}
} // namespace

void RegisterMasterServerInterfaceClass()
{
    CompleteNativeClass({&TypeContainer<MasterServerInterface>::rtti, TypeOf<GlobalGameManager>(),
                         "MasterServerInterface", "", 155, sizeof(MasterServerInterface), &ProduceMasterServerInterface,
                         false, false, nullptr, nullptr, nullptr});
}
