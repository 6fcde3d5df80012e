/*
 * Runs a network session over one RakNet peer, as server or as client, and tells scripts of its
 * changes. Each frame NetworkUpdate drains the peer's packets through ProcessPacket, whose
 * handlers change the player list, the view-ID batches and the peer type, and then sends view
 * state when the send interval has passed. A client is admitted by a hello that RegisterNewClient
 * answers and ReceiveInitialization takes in, directly or wrapped by a proxy. Handlers share
 * m_Packet and the single m_BitStream, so a stream must be read out before a reply is built in it.
 * Disconnect returns the session to its idle state.
 */
#include "Runtime/Network/NetworkManager.h"

#include "Platform/RakNet/RakNetTypes.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PingTime.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// One bit for each of 32 groups, all set.
constexpr uint32_t kAllGroups = 0xFFFFFFFFu;
constexpr int kConnectAttempts = NetworkManager::kConnectAttempts;
constexpr unsigned kConnectIntervalMs = NetworkManager::kConnectIntervalMs;
// NAT pings unanswered this long fail the connection (monotonic seconds).
constexpr double kNATPingTimeout = 5.0;
// The least an initialization batch index takes in the stream (a 32-bit value).
constexpr uint32_t kBatchIndexBits = 32;

// A single listener for the whole process; null means that nobody listens.
NetworkEventListener g_Listener = nullptr;

// "<name>" or "<name> <value>" to the listener, when one is set.
void Tell(const char* name, const int32_t* value)
{
    if (g_Listener == nullptr)
        return;
    // Longer lines are cut at 127 characters. The buffer ends with this call, so a listener that
    // wants to keep the text must copy it.
    char line[128];
    if (value != nullptr)
        std::snprintf(line, sizeof line, "%s %d", name, *value);
    else
        std::snprintf(line, sizeof line, "%s", name);
    g_Listener(line);
}

// Without a time manager the time stands at 0, so the timeouts and send intervals measured with it
// do not run.
double RealtimeNow()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}

// A zero address with a fixed port marks a service whose host is not resolved yet;
// ResolveDefaultHost fills in only such addresses.
RakNet::SystemAddress AddressWithPort(uint16_t port)
{
    RakNet::SystemAddress address;
    address.binaryAddress = 0;
    address.port = port;
    return address;
}

const char* PlayerAddressText(const RakNet::SystemAddress& address, char (&buffer)[32])
{
    std::snprintf(buffer, sizeof buffer, "%s", address.ToString(true).c_str());
    return buffer;
}
} // namespace

// Four bytes of complemented address and two of port. HandleRelayed counts on these six bytes when
// it finds the inner message at offset 7, so a change of layout has to be made there too.
void WriteEngineAddress(RakNet::BitStream& stream, const RakNet::SystemAddress& address)
{
    stream.Write(~address.binaryAddress);
    stream.WriteNetworkOrder(address.port);
}

// The address is written only once both parts have been read, so a short stream leaves the
// caller's value alone.
bool ReadEngineAddress(RakNet::BitStream& stream, RakNet::SystemAddress& address)
{
    uint32_t complemented = 0;
    uint16_t port = 0;
    if (!stream.Read(complemented) || !stream.ReadNetworkOrder(port))
        return false;
    address.binaryAddress = ~complemented;
    address.port = port;
    return true;
}

// --- the manager -----------------------------------------------------------------------------------

NetworkManager::NetworkManager(MemLabel label) : GlobalGameManager(label)
{
    m_Peer = RakNet::RakPeerInterface::GetInstance();
    m_Peer->SetOccasionalPing(true);
    m_FacilitatorAddress = AddressWithPort(50005);
    m_ConnectionTesterAddress = AddressWithPort(10737);
    m_ProxyAddress = AddressWithPort(10746);
    // Batches of 50 IDs, at least 100 to be available, server ID 0 and no own ID yet.
    // InitializeServer or ReceiveInitialization sets it up again for a session.
    m_ViewIDAllocator.Initialize(50, 100, 0, -1);
    RegisterEngineRPCs(*m_Peer);
    m_UseNat = false;
    m_MinimumAllocatableViewIDs = 100;
    // Brings the session fields to the same idle state that a later disconnect leaves.
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    // ReleaseBeforeDestroy sets the pointer to null, so the peer is not destroyed a second time
    // here.
    if (m_Peer != nullptr)
        RakNet::RakPeerInterface::DestroyInstance(m_Peer);
}

void NetworkManager::ReleaseBeforeDestroy()
{
    // The running ping job is let finish before the manager's parts are taken down.
    WaitForJobFence(m_PingJob);
    // These pings were not handed to a job, so the reference taken in QueuePing is still the
    // queue's to drop.
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
    m_ConnectionTester.reset();
    if (m_Peer != nullptr)
    {
        RakNet::RakPeerInterface::DestroyInstance(m_Peer);
        m_Peer = nullptr;
    }
    m_Sources.clear();
    m_NonSyncSources.clear();
    m_AllSources.clear();
    GlobalGameManager::ReleaseBeforeDestroy();
}

// Only the map from asset to prefab is stored; the reverse one is built again after each load. If
// two assets name the same prefab, the later one in the map's order wins.
void NetworkManager::OnAfterLoad(uint32_t mode)
{
    GlobalGameManager::OnAfterLoad(mode);
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}

void NetworkManager::ResetDefaults()
{
    m_DebugLevel = 0;
    // At 15 sends a second, NetworkUpdate leaves about 0.067 seconds between state passes.
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
}

template <typename TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", 1);
}

TARVO_IMPLEMENT_TRANSFERS(NetworkManager)

// --- logging -----------------------------------------------------------------------------------------

void NetworkManager::LogAt(int level, uint32_t mode, Object* context, const char* format, va_list args) const
{
    // A message passes when its level is not above m_DebugLevel: at 1, errors (0) and infos (1)
    // are logged, while logs (2) are dropped before any formatting.
    if (m_DebugLevel < level)
        return;
    // Longer messages are cut to 4095 characters.
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    LogMessage(text, 0, __FILE_NAME__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}

// Level 0, so errors pass at the default debug level. The format is printf-style: text from
// outside belongs in an argument, as ProcessPacket does with "%s".
void NetworkManager::NetworkError(Object* context, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogAt(0, kLogModeError, context, format, args);
    va_end(args);
}

void NetworkManager::NetworkInfo(Object* context, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogAt(1, kLogModeLog, context, format, args);
    va_end(args);
}

void NetworkManager::NetworkLog(Object* context, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogAt(2, kLogModeLog, context, format, args);
    va_end(args);
}

// Replaces the earlier listener; null turns the reports off.
void SetNetworkEventListener(NetworkEventListener listener)
{
    g_Listener = listener;
}

// The listener hears of the message before the scripts do. Scripts may call back into the manager
// and change the players or the session, so callers copy what they need beforehand and look
// records up again afterwards. A null argument sends the message without data.
void NetworkManager::SendToScripts(const MessageDescriptor& message, const int32_t* argument)
{
    Tell(message.name, argument);
    MessageData data = argument != nullptr ? MessageData::FromInt(*argument) : MessageData();
    SendMessageToEveryone(message, data);
}

// --- views -------------------------------------------------------------------------------------------

void NetworkManager::AddView(NetworkView& view)
{
    // Adding a view twice would make it send its state twice in a pass.
    if (std::find(m_AllSources.begin(), m_AllSources.end(), &view) != m_AllSources.end())
        return;
    // Each view is in m_AllSources and in one of the other two lists. The synchronization mode is
    // read only here, so a view whose mode changes has to be removed and added again to move
    // between them.
    m_AllSources.push_back(&view);
    (view.GetStateSynchronization() != kNetworkStateOff ? m_Sources : m_NonSyncSources).push_back(&view);
    // Covers every init index handed out so far, including those that are free at the moment, so
    // the view has an entry when one is used again.
    for (uint32_t i = 0; i < m_UsedInitIndices.size(); ++i)
        view.CheckScope(i);
}

// Removing a view that is not listed does nothing; the others keep their order.
void NetworkManager::RemoveView(NetworkView& view)
{
    for (std::vector<NetworkView*>* list : {&m_AllSources, &m_Sources, &m_NonSyncSources})
        list->erase(std::remove(list->begin(), list->end(), &view), list->end());
}

// Searches the synchronized views first, then the rest, and gives null for an ID that no listed
// view has.
NetworkView* NetworkManager::FindView(const NetworkViewID& viewID) const
{
    for (const std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncSources})
        for (NetworkView* view : *list)
            if (view->GetViewID() == viewID)
                return view;
    return nullptr;
}

// --- players -----------------------------------------------------------------------------------------

int32_t NetworkManager::FindPlayerID(const RakNet::SystemAddress& address) const
{
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return player.playerIndex;
    // No player has this ID, so callers can take it as not found.
    return -1;
}

// The pointer leads into m_Players and holds only until a record is added or removed, which a
// script message can bring about.
NetworkPlayerRecord* NetworkManager::FindPlayer(const RakNet::SystemAddress& address)
{
    for (NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

NetworkPlayerRecord* NetworkManager::FindPlayerByID(int32_t playerID)
{
    for (NetworkPlayerRecord& player : m_Players)
        if (player.playerIndex == playerID)
            return &player;
    return nullptr;
}

bool NetworkManager::IsSendingEnabled(const RakNet::SystemAddress& address, uint32_t group)
{
    // The group is taken modulo 32. With sendGroups 5, which is bits 0 and 2, group 2 gives 1 and
    // is enabled, group 1 gives 0, and group 34 is read as group 2.
    if (const NetworkPlayerRecord* player = FindPlayer(address))
        return (player->sendGroups >> (group & 31u) & 1u) != 0;
    char text[32];
    NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected",
                PlayerAddressText(address, text));
    // An address without a record counts as disabled, so nothing is sent to it.
    return false;
}

// Gives a player the lowest free slot in which the views keep their per-player state. With slots 0
// and 2 in use it returns 1; with 0 to 2 all in use it adds and returns 3.
uint32_t NetworkManager::AllocateInitIndex()
{
    const size_t free = m_UsedInitIndices.find_first_clear();
    if (free < m_UsedInitIndices.size())
    {
        m_UsedInitIndices.set(free);
        // The views still hold what they noted for the slot's earlier player, which must not pass
        // to the new one.
        for (NetworkView* view : m_AllSources)
            view->ResetPlayerIndex(static_cast<uint32_t>(free));
        return static_cast<uint32_t>(free);
    }
    const uint32_t index = static_cast<uint32_t>(m_UsedInitIndices.size());
    m_UsedInitIndices.resize(index + 1, true);
    // A slot used for the first time has no entry in the views yet; it starts in scope for each of
    // them.
    for (NetworkView* view : m_AllSources)
        view->SetScope(index, true);
    return index;
}

// --- starting and ending -----------------------------------------------------------------------------

int NetworkManager::InitializeServer(int connections, uint16_t port)
{
    // Checked before the disconnect, so a bad count leaves a running session as it was.
    if (connections < 1 || connections > RakNet::RakPeer::kMaxConnections)
    {
        NetworkError(nullptr, "Cannot start a server for %d connections (1 to %d)", connections,
                     RakNet::RakPeer::kMaxConnections);
        return RakNet::INVALID_MAX_CONNECTIONS;
    }
    // Ends a running session, with its messages to scripts, and clears the incoming password as
    // well.
    Disconnect(0, true);
    RakNet::SocketDescriptor socket;
    socket.port = port;
    socket.hostAddress = GetPlatformSettings().netBind;
    const RakNet::StartupResult result = m_Peer->Startup(static_cast<uint16_t>(connections), socket);
    if (result != RakNet::RAKNET_STARTED)
    {
        NetworkError(nullptr, "Failed to initialize network interface. Is the listen port already in use?");
        return result;
    }
    // Startup only reserves the connections; RakNet accepts incoming ones up to this separate
    // limit.
    m_Peer->SetMaximumIncomingConnections(static_cast<uint16_t>(connections));
    m_MaxConnections = connections;
    m_PeerType = kNetworkServer;
    // The server is player 0. Clients count up from 1, because Disconnect has just set
    // m_HighestPlayerID to 0.
    m_PlayerID = 0;
    m_SendingEnabledGroups = kAllGroups;
    m_ViewIDAllocator.Initialize(50, m_MinimumAllocatableViewIDs, 0, 0);
    NetworkInfo(nullptr, "Running as server. Player ID is 0.");
    // HandleProxyReply sends the same message with -2 or -1 for the relay; 0 is the server itself
    // coming up.
    const int32_t self = 0;
    SendToScripts(kOnServerInitialized, &self);
    return RakNet::RAKNET_STARTED;
}

// A result of 0 only says that the request went out. Whether it succeeds arrives later as a
// packet, and the peer type stays unchanged until ReceiveInitialization. Failures give -2 for the
// proxy and -3 otherwise.
int NetworkManager::Connect(const char* host, uint16_t port, const char* password)
{
    // This is a connection to a known address, so punchthrough is taken off first; otherwise
    // HandleConnectionAccepted could still start one.
    if (m_UseNat)
    {
        m_UseNat = false;
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    }
    // A peer that is already running is used as it is; a fresh one gets room for a single
    // connection.
    if (!m_Peer->IsActive())
    {
        RakNet::SocketDescriptor socket;
        socket.hostAddress = GetPlatformSettings().netBind;
        if (m_Peer->Startup(1, socket) != RakNet::RAKNET_STARTED)
        {
            ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                        "existing connections.");
            return -3;
        }
    }
    const int passwordLength = password != nullptr ? static_cast<int>(std::strlen(password)) : 0;
    if (m_UseProxy)
    {
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             static_cast<int>(m_ProxyPassword.size()), kConnectAttempts, kConnectIntervalMs))
        {
            ErrorFormat("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString(true).c_str());
            return -2;
        }
        NetworkInfo(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString(true).c_str());
        // The request above goes to the proxy, so the real host is kept here for
        // HandleConnectionAccepted, which writes it into the hello that the proxy passes on.
        m_ServerAddress.SetBinaryAddress(host);
        m_ServerAddress.port = port;
        if (passwordLength > 0)
            m_ServerPassword = password;
    }
    else if (!m_Peer->Connect(host, port, password, passwordLength, kConnectAttempts, kConnectIntervalMs))
    {
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                    "connections.");
        return -3;
    }
    NetworkInfo(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

// Ends the session and resets its fields; reset also clears the incoming password. It may be
// called with no session running, in which case scripts are told nothing.
void NetworkManager::Disconnect(uint32_t timeoutMs, bool reset)
{
    // Goes before the shutdown, because the host's registration runs over this peer and could not
    // be withdrawn once it is closed.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->NetworkDisconnected();
    m_Peer->Shutdown(timeoutMs);
    // Tested before m_PeerType is reset, so the scripts are told only if there was a session, and
    // they still see its type and players.
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
    {
        const int32_t reason = RakNet::ID_DISCONNECTION_NOTIFICATION;
        SendToScripts(kOnDisconnectedFromServer, &reason);
    }
    if (reset)
        m_Peer->SetIncomingPassword("", 0);
    m_Players.clear();
    m_PeerType = kNetworkDisconnected;
    m_MessageQueueRunning = true;
    m_SendingEnabledGroups = 0;
    m_ServerAddress = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    // Lies before any realtime value, so the first state pass of the next session is not held back
    // by the last one's time.
    m_LastSendTime = -1.0f;
    m_WaitingForNATPing = false;
    m_UsedInitIndices.clear_storage();
    m_RPCBuffer.clear();
    // Views outlive the session, but what they sent to its players and the owner addresses they
    // held do not apply to the next one.
    for (NetworkView* view : m_AllSources)
    {
        view->FreeInitialStateSent();
        view->ClearOwnerAddress();
    }
}

void NetworkManager::NetworkShutdown()
{
    const InputManager* input = GetInputManagerPtr();
    // Goes on only when the application is really quitting; in other cases the session and its
    // settings stay.
    if (input == nullptr || !input->GetShouldQuit())
        return;
    // Gives the peer up to 100 milliseconds to get its closing notices out.
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    if (m_UseNat)
    {
        m_UseNat = false;
        m_Peer->DetachPlugin(&m_NatPunchthrough);
    }
    m_FacilitatorAddress = AddressWithPort(50005);
    m_ConnectionTesterAddress = AddressWithPort(10737);
    m_ConnectionTester.reset();
    m_ConnectionTesterStatus = -1;
    m_MaxConnections = 0;
    WaitForJobFence(m_PingJob);
    m_ProxyAddress = AddressWithPort(10746);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// Scripts hear the reason while the players are still listed. The peer is not shut down and fields
// such as the player ID keep their values; the complete reset is left to Disconnect.
void NetworkManager::ServerConnectionEnded(int reason)
{
    const int32_t argument = reason;
    SendToScripts(kOnDisconnectedFromServer, &argument);
    m_PeerType = kNetworkDisconnected;
    m_Players.clear();
}

void NetworkManager::ClientDisconnected(const RakNet::SystemAddress& address)
{
    NetworkPlayerRecord* player = FindPlayer(address);
    if (player == nullptr)
    {
        ErrorString("A client which was not in the connected player list disconnected. ???");
        return;
    }
    player->disconnected = true;
    // Copied out because the record may move or vanish while the scripts run.
    const int32_t id = player->playerIndex;
    SendToScripts(kOnPlayerDisconnected, &id);
    // A script may have changed the list: look the record up again.
    for (auto it = m_Players.begin(); it != m_Players.end(); ++it)
        if (it->address == address)
        {
            // Frees the slot for AllocateInitIndex. If a script has already disconnected
            // everything, the list is empty and the loop does not touch the cleared indices.
            m_UsedInitIndices.reset(static_cast<size_t>(it->initIndex));
            m_Players.erase(it);
            break;
        }
}

// Starts the five-second wait. The first pong ends it by connecting to its sender; without one,
// NetworkUpdate reports failure code -5.
void NetworkManager::StartNATPing()
{
    m_WaitingForNATPing = true;
    m_NATPingTime = RealtimeNow();
}

// --- the frame -----------------------------------------------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    m_Packet = nullptr;
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->Receive();
    // Judged before the packets are handled, so a pong taken in after the time is up no longer
    // opens a connection.
    if (m_WaitingForNATPing && RealtimeNow() - m_NATPingTime > kNATPingTimeout)
    {
        m_WaitingForNATPing = false;
        NetworkError(nullptr, "Unable to connect internally to NAT target(s), no response.");
        const int32_t code = -5;
        SendToScripts(kOnFailedToConnect, &code);
    }
    if (m_ConnectionTester != nullptr)
        m_ConnectionTesterStatus = m_ConnectionTester->Update();
    // One ping runs at a time: the next leaves the queue only when the fence of the last job is
    // done.
    if (!m_PingQueue.empty() && IsJobFenceDone(m_PingJob))
    {
        // The queue's reference goes with the record to the job, which releases it.
        PingTime* ping = m_PingQueue.front();
        m_PingQueue.pop_front();
        ClearJobFence(m_PingJob);
        ScheduleJob(m_PingJob, &PingTime::RunJob, ping);
    }
    while (m_Packet != nullptr)
    {
        const uint8_t* data = m_Packet->data;
        uint8_t id = m_Packet->length > 0 ? data[0] : 0;
        // A timestamped packet has the marker byte, eight bytes of time and then the real ID at
        // offset 9, so it needs ten bytes. A shorter one keeps the marker as its ID and ends up as
        // unhandled.
        if (id == RakNet::ID_TIMESTAMP)
            id = m_Packet->length >= 10 ? data[9] : static_cast<uint8_t>(RakNet::ID_TIMESTAMP);
        MasterServerInterface* master = GetMasterServerInterfacePtr();
        // Told apart by address alone. The manager is fetched again for each packet, since
        // handling the last one may have run scripts.
        if (master != nullptr && m_Packet->systemAddress == master->GetMasterServerAddress())
            master->ProcessPacket(*m_Packet);
        else
            ProcessPacket(id);
        const int32_t handled = id;
        Tell("message", &handled);
        m_Peer->DeallocatePacket(m_Packet);
        // The flag is read again, so a handler that stops the queue takes effect after the current
        // packet; the rest wait in the peer.
        m_Packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    }
    m_Packet = nullptr;
    // A handled packet may have led to a shutdown, which leaves nothing to send over.
    if (!m_Peer->IsActive())
        return;
    const double now = RealtimeNow();
    // At a rate of 15, a pass sent at 10.0 is followed by the next in the first frame after about
    // 10.067. Without players no pass is made and the time stays unchanged.
    if (now > m_LastSendTime + 1.0 / m_Sendrate && !m_Players.empty())
    {
        SendStatePass();
        m_LastSendTime = static_cast<float>(now);
    }
}

// A server sends every synchronized view whose group is enabled. A client sends only those whose
// owner address is its own, and only to the server.
void NetworkManager::SendStatePass()
{
    const RakNet::SystemAddress own = m_Peer->GetInternalID();
    // A view may leave the list while it sends (a script destroying it): walk a copy.
    const std::vector<NetworkView*> sources = m_Sources;
    for (NetworkView* view : sources)
    {
        if ((m_SendingEnabledGroups >> view->GetGroup() & 1u) == 0)
            continue;
        if (m_PeerType == kNetworkServer)
            view->SendState(view->GetOwner(), true);
        else if (m_PeerType == kNetworkClient && view->GetOwner() == own)
            view->SendState(m_ServerAddress, false);
    }
}

// Loads the whole packet and moves the read position past skipBytes; false means the packet is
// shorter than that. Whatever m_BitStream held before is lost.
bool NetworkManager::CopyPacketToStream(uint32_t skipBytes)
{
    m_BitStream.Reset();
    m_BitStream.WriteBytes(m_Packet->data, m_Packet->length);
    return m_BitStream.IgnoreBytes(skipBytes);
}

// False when no packet is being handled, as m_Packet is null outside the loop.
bool NetworkManager::IsFrom(const RakNet::SystemAddress& a) const
{
    return m_Packet != nullptr && m_Packet->systemAddress == a;
}

// The ID is passed in because NetworkUpdate has already looked behind a timestamp; the first byte
// of m_Packet may therefore differ from it.
void NetworkManager::ProcessPacket(uint8_t id)
{
    const RakNet::SystemAddress sender = m_Packet->systemAddress;
    char from[32];
    PlayerAddressText(sender, from);
    switch (id)
    {
    case RakNet::ID_CONNECTED_PONG:
        return;
    case RakNet::ID_RPC:
        // The call returns an error text, or null when the RPC was handled.
        if (const char* error = m_Peer->HandleRPCPacket(m_Packet->data, m_Packet->length, sender))
            NetworkError(nullptr, "%s", error);
        return;
    case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
        HandleConnectionAccepted();
        return;
    case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
    {
        ErrorFormat("The connection request to %s failed. Are you sure the server can be connected to?", from);
        // Scripts get the message ID itself as the failure code; the manager's own codes, such as
        // -5 for the ping timeout, are negative and cannot clash with one.
        const int32_t code = id;
        SendToScripts(kOnFailedToConnect, &code);
        return;
    }
    case RakNet::ID_ALREADY_CONNECTED:
    {
        NetworkError(nullptr,
                     "Failed to connect to %s because this system is already connected. This can occur when the "
                     "network connection is disconnected too quickly for the remote system to receive the disconnect "
                     "notification, for example when using Network.Disconnect(0).",
                     from);
        const int32_t code = id;
        SendToScripts(kOnFailedToConnect, &code);
        return;
    }
    case RakNet::ID_NEW_INCOMING_CONNECTION:
        if (sender == m_ConnectionTesterAddress)
        {
            // The tester reached this peer: its public address is open.
            if (m_ConnectionTester != nullptr)
            {
                m_ConnectionTester->SetStatus(2);
                m_ConnectionTesterStatus = 2;
                m_ConnectionTester->ShutdownPeer();
            }
            return;
        }
        if (m_PeerType == kNetworkServer)
            NetworkInfo(nullptr, "New connection established (%s)", from);
        else
        {
            // Only a server takes connections. The notification lets the other side know that it
            // was turned away.
            m_Peer->CloseConnection(sender, true);
            NetworkError(nullptr, "New incoming connection but not a server.");
        }
        return;
    case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
    case RakNet::ID_RSA_PUBLIC_KEY_MISMATCH:
    case RakNet::ID_CONNECTION_BANNED:
    case RakNet::ID_INVALID_PASSWORD:
    {
        // What remains after the three tests is the wrong password, and the sender's address tells
        // whether the proxy or the host refused it.
        if (id == RakNet::ID_NO_FREE_INCOMING_CONNECTIONS)
            ErrorString("The system we attempted to connect to is not accepting new connections.");
        else if (id == RakNet::ID_RSA_PUBLIC_KEY_MISMATCH)
            ErrorString("We preset an RSA public key which does not match what the system we connected to is using.");
        else if (id == RakNet::ID_CONNECTION_BANNED)
            ErrorString("We are banned from the system we attempted to connect to.");
        else if (sender == m_ProxyAddress)
            ErrorString("The proxy server is using a password and has refused our connection because we did not set it "
                        "correctly.");
        else
            ErrorString("The remote system is using a password and has refused our connection because we did not set "
                        "the correct password.");
        const int32_t code = id;
        SendToScripts(kOnFailedToConnect, &code);
        return;
    }
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
    case RakNet::ID_CONNECTION_LOST:
        HandleDisconnection(id);
        return;
    case RakNet::ID_MODIFIED_PACKET:
        ErrorString("A packet has been tampered with in transit.");
        return;
    case RakNet::ID_PONG:
        LogFormat("Received pong from %s", from);
        if (m_WaitingForNATPing)
        {
            // Cleared before connecting, so that pongs from further targets are only logged and do
            // not start a second connection.
            m_WaitingForNATPing = false;
            // Connects to the address that answered, with the password kept from earlier.
            Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword.c_str());
        }
        return;
    case RakNet::ID_NAT_TARGET_NOT_CONNECTED:
    case RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST:
    {
        uint64_t target = 0;
        // A message too short to hold the target's 64-bit GUID is still reported, with 0 as the
        // target.
        if (!CopyPacketToStream(1) || !m_BitStream.ReadNetworkOrder(target))
            target = 0;
        const std::string text = std::to_string(target);
        if (id == RakNet::ID_NAT_TARGET_NOT_CONNECTED)
            ErrorFormat("NAT target %s not connected to NAT facilitator %s\n", text.c_str(), from);
        else
            ErrorFormat("Connection to target %s lost\n", text.c_str());
        const int32_t code = id;
        SendToScripts(kOnFailedToConnect, &code);
        return;
    }
    case RakNet::ID_NAT_PUNCHTHROUGH_FAILED:
    {
        bool initiated = false;
        // Only the side that started the punchthrough tells its scripts. For the side that was its
        // target a failed attempt is just logged.
        if (CopyPacketToStream(1) && m_BitStream.ReadBit(initiated) && initiated)
        {
            ErrorFormat("Initiating NAT punchthrough attempt to target %s failed\n", m_Packet->guid.ToString().c_str());
            const int32_t code = id;
            SendToScripts(kOnFailedToConnect, &code);
        }
        else
            ErrorFormat("Receiving NAT punchthrough attempt from target %s failed\n",
                        m_Packet->guid.ToString().c_str());
        return;
    }
    case RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        // A nonzero second byte means this side started the punchthrough and must now connect; the
        // other side waits for that connection to come in.
        if (m_Packet->length > 1 && m_Packet->data[1] != 0)
        {
            NetworkInfo(nullptr, "Successfully performed NAT punchthrough to %s\n", from);
            // The punchthrough was requested by GUID, so this is where the server's address
            // becomes known.
            m_ServerAddress = sender;
            if (!m_Peer->Connect(m_ServerAddress.ToString(false).c_str(), m_ServerAddress.port,
                                 m_ServerPassword.c_str(), static_cast<int>(m_ServerPassword.size()), kConnectAttempts,
                                 kConnectIntervalMs))
                ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                            "existing connections.");
        }
        else
            NetworkInfo(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", from);
        return;
    case kMsgStateUpdate:
    case kMsgInitialState:
        // Nothing is skipped: ReceiveState finds the message ID still at the front of the stream.
        CopyPacketToStream(0);
        ReceiveState(sender);
        return;
    case kMsgClientInitialization:
        ReceiveInitialization();
        return;
    case kMsgRemoveRPCs:
        HandleRemoveRPCs();
        return;
    case kMsgClientHello:
        // Leaves the stream at the protocol version, which RegisterNewClient reads first. The null
        // argument marks a client connected without a proxy.
        CopyPacketToStream(1);
        RegisterNewClient(nullptr);
        return;
    case kMsgRelayedFromProxy:
        HandleRelayed();
        return;
    case kMsgProxyServerInit:
        HandleProxyReply();
        return;
    default:
        NetworkError(nullptr, "Unhandled message %d from %s", id, from);
        return;
    }
}

// Sorts out who accepted. The facilitator and, on a server, the relay are dealt with first; what
// is left is a client that has reached its server or proxy and now says hello. The tests must stay
// in this order, or a service would be greeted as the game server.
void NetworkManager::HandleConnectionAccepted()
{
    const RakNet::SystemAddress sender = m_Packet->systemAddress;
    const bool facilitator = sender == m_FacilitatorAddress;
    const bool proxy = sender == m_ProxyAddress;
    char from[32];
    PlayerAddressText(sender, from);
    if (m_UseNat && facilitator && m_PeerType != kNetworkServer)
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", from);
        NetworkInfo(nullptr, "Doing NAT punch through to %s using %s\n", m_NATTargetGUID.ToString().c_str(), from);
        // The outcome comes back as a punchthrough packet, and success there opens the real
        // connection.
        m_NatPunchthrough.OpenNAT(m_NATTargetGUID, m_FacilitatorAddress);
        return;
    }
    if (facilitator && m_PeerType == kNetworkServer)
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", from);
        return;
    }
    if (proxy && m_PeerType == kNetworkServer)
    {
        if (!m_UseProxy)
        {
            ErrorString("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // Asks the proxy to relay for this server; HandleProxyReply receives the port, or 0 for a
        // refusal.
        m_BitStream.Reset();
        m_BitStream.Write(static_cast<uint8_t>(kMsgProxyServerInit));
        m_BitStream.WriteNetworkOrder(kProtocolVersion);
        if (!m_Peer->Send(&m_BitStream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false))
            ErrorString("Failed to send server init to proxy server.");
        else
            NetworkInfo(nullptr, "Sending init req. to proxy server at %s", from);
        return;
    }
    m_BitStream.Reset();
    RakNet::SystemAddress target = sender;
    if (m_UseProxy)
    {
        m_BitStream.Write(static_cast<uint8_t>(kMsgProxiedClientHello));
        m_BitStream.WriteNetworkOrder(kProtocolVersion);
        WriteEngineAddress(m_BitStream, m_ServerAddress);
        // A flag comes first, and the length and the bytes follow only when there is a password,
        // so the reader has to branch the same way.
        m_BitStream.Write(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            // Widened to 64 bits so that the field has the same size on every platform.
            m_BitStream.WriteNetworkOrder(static_cast<uint64_t>(m_ServerPassword.size()));
            m_BitStream.WriteBytes(m_ServerPassword.data(), static_cast<uint32_t>(m_ServerPassword.size()));
        }
        m_BitStream.Write(m_UseNat);
        m_BitStream.WriteNetworkOrder(int32_t{1});
        target = m_ProxyAddress;
        NetworkInfo(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString(true).c_str());
    }
    else
    {
        // From here on this is where the client's state goes, as SendStatePass sends to
        // m_ServerAddress.
        m_ServerAddress = sender;
        m_BitStream.Write(static_cast<uint8_t>(kMsgClientHello));
        m_BitStream.WriteNetworkOrder(kProtocolVersion);
    }
    if (!m_Peer->Send(&m_BitStream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, target, false))
        ErrorString("Failed to send client init to server.");
    NetworkInfo(nullptr, "Connected to %s\n", from);
}

// Losing the facilitator, the tester or the proxy must be recognized before the general cases, or
// it would be taken for a client leaving or for the end of the session.
void NetworkManager::HandleDisconnection(uint8_t id)
{
    const RakNet::SystemAddress sender = m_Packet->systemAddress;
    char from[32];
    PlayerAddressText(sender, from);
    const bool server = m_PeerType == kNetworkServer;
    // ChangeFacilitator closed this connection on purpose, so it is not opened again.
    if (server && sender == m_OldFacilitatorAddress)
        return;
    if (sender == m_ConnectionTesterAddress)
        return;
    if (server && sender == m_FacilitatorAddress)
    {
        // A server stays reachable for punchthrough only while it is connected to the facilitator,
        // so it tries again at once.
        if (m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0,
                            kConnectAttempts, kConnectIntervalMs))
            LogString("Connection lost to NAT facilitator, reconnecting.\n");
        else
            ErrorFormat("Failed to reconnect to NAT facilitator at %s\n", from);
        return;
    }
    if (sender == m_ProxyAddress)
    {
        NetworkLog(nullptr, "Lost connection to proxy server at %s", from);
        if (m_PeerType == kNetworkClient)
        {
            const int32_t reason = id;
            SendToScripts(kOnDisconnectedFromServer, &reason);
        }
        return;
    }
    if (server)
    {
        // The player ID is looked up before ClientDisconnected removes the record.
        NetworkInfo(nullptr, "A client has disconnected from this server. Player ID %d, IP %s", FindPlayerID(sender),
                    from);
        ClientDisconnected(sender);
        return;
    }
    LogString("The server has disconnected from the client. Most likely the server has shut down.");
    ServerConnectionEnded(id);
}

// Expects m_BitStream to stand at the client's protocol version. It creates the player's record,
// answers with the ID and the view-ID batches, and then brings the client up to date with the
// buffered RPCs. A relayed client comes with its own address, while the packet's sender is the
// proxy.
void NetworkManager::RegisterNewClient(const RakNet::SystemAddress* relayed)
{
    // Counts up and does not go back when a player leaves, so an ID is not given twice within a
    // session; the init index, by contrast, is used again.
    const int32_t playerID = ++m_HighestPlayerID;
    int32_t version = 0;
    // Must be read before the reply is begun, because the reply is built in the same stream.
    m_BitStream.ReadNetworkOrder(version);
    NetworkLog(nullptr, "Network protocol version %d connected", version);
    NetworkPlayerRecord player;
    player.playerIndex = playerID;
    player.initIndex = static_cast<int32_t>(AllocateInitIndex());
    player.guid = m_Packet->guid.ToString().c_str();
    RakNet::BitStream& reply = m_BitStream;
    reply.Reset();
    if (relayed != nullptr)
    {
        player.address = *relayed;
        player.relayed = true;
        NetworkInfo(nullptr, "Registering new proxied client %s", relayed->ToString(true).c_str());
        // For a relayed client the ordinary reply is wrapped: this ID and the client's address go
        // in front, so that the proxy knows where to deliver the rest.
        reply.Write(static_cast<uint8_t>(kMsgRelayToProxy));
        WriteEngineAddress(reply, *relayed);
    }
    else
        player.address = m_Packet->systemAddress;
    m_Players.push_back(player);
    const int32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    // Rounds up to whole batches: a minimum of 100 with size 50 gives 99 / 50 + 1 = 2, and 120
    // gives 3. A batch size of 0 skips the division and gives one.
    const int32_t batches = (batchSize == 0 ? 0 : (m_MinimumAllocatableViewIDs - 1) / batchSize) + 1;
    reply.Write(static_cast<uint8_t>(kMsgClientInitialization));
    // From here the order is the one ReceiveInitialization reads: version, server ID, the client's
    // ID, batch size, batch count and the batch indices. Both sides have to change together.
    reply.WriteNetworkOrder(int32_t{1});
    reply.WriteNetworkOrder(m_PlayerID);
    reply.WriteNetworkOrder(playerID);
    reply.WriteNetworkOrder(batchSize);
    reply.WriteNetworkOrder(batches);
    for (int32_t i = 0; i < batches; ++i)
        reply.WriteNetworkOrder(m_ViewIDAllocator.AssignBatch(playerID));
    NetworkLog(nullptr, "Allocated %d batches of size %d for player %d", batches, batchSize, playerID);
    // Goes to the packet's sender, which is the client itself or the proxy that carries the
    // wrapped reply.
    if (m_Peer->Send(&reply, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_Packet->systemAddress, false))
        NetworkInfo(nullptr, "Sent initalization to player %d", playerID);
    else
        ErrorString("Failed to send initialization message to new client");
    // Sent after the initialization, so the client has its ID and batches by then, and before the
    // scripts are told, so what they send comes after the buffered calls.
    SendBufferedRPCs(m_Players.back());
    SendToScripts(kOnPlayerConnected, &playerID);
}

// The client's side of RegisterNewClient. All the fixed fields and the batch count are checked
// before anything is stored, so a rejected message leaves the session as it was.
void NetworkManager::ReceiveInitialization()
{
    CopyPacketToStream(1);
    int32_t version = 0;
    int32_t serverID = 0;
    int32_t ownID = 0;
    int32_t batchSize = 0;
    int32_t batchCount = 0;
    if (!m_BitStream.ReadNetworkOrder(version) || !m_BitStream.ReadNetworkOrder(serverID) ||
        !m_BitStream.ReadNetworkOrder(ownID) || !m_BitStream.ReadNetworkOrder(batchSize) ||
        !m_BitStream.ReadNetworkOrder(batchCount))
    {
        NetworkError(nullptr, "Received a short client initialization message; it was ignored.");
        return;
    }
    // A count from the peer is trusted only as far as its indices are really there.
    if (batchCount < 0 || static_cast<uint64_t>(batchCount) * kBatchIndexBits > m_BitStream.GetNumberOfUnreadBits())
    {
        NetworkError(nullptr,
                     "Received a client initialization message with %d view ID batches it does not hold; it "
                     "was ignored.",
                     batchCount);
        return;
    }
    m_PlayerID = ownID;
    // Must come before the batches are fed, since it clears them and sets the size from which
    // their ranges are worked out.
    m_ViewIDAllocator.Initialize(batchSize, m_MinimumAllocatableViewIDs, serverID, m_PlayerID);
    for (int32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        m_BitStream.ReadNetworkOrder(batch);
        m_ViewIDAllocator.FeedBatch(batch);
    }
    // The client lists the server as a player of its own, and without a record in m_Players
    // NetworkUpdate would not send any state.
    NetworkPlayerRecord server;
    server.playerIndex = serverID;
    server.initIndex = 0;
    server.address = m_Packet->systemAddress;
    m_Players.push_back(server);
    m_PeerType = kNetworkClient;
    m_SendingEnabledGroups = kAllGroups;
    // Behind a proxy the traffic for the server has to go to the proxy, so its address takes the
    // server's place.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Told last, when the player ID, the peer type and the batches are ready for a script to use.
    SendToScripts(kOnConnectedToServer, nullptr);
    NetworkInfo(nullptr, "Set player ID to %d\n", m_PlayerID);
}

// Unwraps a client's message that came through the proxy and handles it as if the client had sent
// it. Byte 0 is the outer ID, bytes 1 to 6 are the client's address, and the inner message starts
// at byte 7.
void NetworkManager::HandleRelayed()
{
    CopyPacketToStream(1);
    RakNet::SystemAddress client;
    const uint32_t length = m_Packet->length;
    if (!ReadEngineAddress(m_BitStream, client) || length <= 7)
    {
        NetworkError(nullptr, "Received a relayed message too short to hold one; it was ignored.");
        return;
    }
    // Whoever relays is taken as the proxy from now on, so replies and later address tests use
    // this sender.
    m_ProxyAddress = m_Packet->systemAddress;
    uint8_t relayedID = m_Packet->data[7];
    if (relayedID == RakNet::ID_TIMESTAMP)
    {
        // The inner timestamp marker sits at 7 and its time fills 8 to 15, so the real ID is at 16
        // and the message needs at least 17 bytes.
        if (length <= 16)
        {
            NetworkError(nullptr, "Received a relayed timestamped message too short to hold its ID; it was ignored.");
            return;
        }
        relayedID = m_Packet->data[16];
    }
    char text[32];
    PlayerAddressText(client, text);
    switch (relayedID)
    {
    case RakNet::ID_RPC:
        // The inner message is passed without its wrapper and with the client's address, so the
        // call counts as coming from the client and not from the proxy.
        if (const char* error = m_Peer->HandleRPCPacket(m_Packet->data + 7, length - 7, client))
            NetworkError(nullptr, "Error receiving proxy RPC: %s", error);
        return;
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
        NetworkInfo(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                    FindPlayerID(client), text);
        ClientDisconnected(client);
        return;
    case kMsgStateUpdate:
    case kMsgInitialState:
        NetworkLog(nullptr, "State update from client %s, through proxy", text);
        // The stream has been read up to the inner ID, which is just where ReceiveState finds a
        // direct packet.
        ReceiveState(client);
        return;
    case kMsgClientHello:
    {
        // Steps over the inner ID, so that the version comes next as in a direct hello.
        m_BitStream.IgnoreBytes(1);
        int32_t proxyVersion = 0;
        m_BitStream.ReadNetworkOrder(proxyVersion);
        NetworkLog(nullptr, "Proxy version %d", proxyVersion);
        RegisterNewClient(&client);
        return;
    }
    default:
    {
        char proxy[32];
        NetworkError(nullptr, "Unhandled relayed message %d from %s", relayedID,
                     PlayerAddressText(m_ProxyAddress, proxy));
        return;
    }
    }
}

// Scripts learn the result through the server-initialized message: -2 when the relay is ready, -1
// when the proxy had no port to give.
void NetworkManager::HandleProxyReply()
{
    CopyPacketToStream(1);
    int32_t proxyVersion = 0;
    uint16_t port = 0;
    m_BitStream.ReadNetworkOrder(proxyVersion);
    NetworkLog(nullptr, "Proxy version %d", proxyVersion);
    m_BitStream.ReadNetworkOrder(port);
    int32_t code = -1;
    if (port != 0)
    {
        // Kept for GetPlayerPort, which returns it for player -2 while the proxy is in use.
        m_RelayPort = port;
        NetworkLog(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", port);
        code = -2;
    }
    else
        NetworkLog(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
    SendToScripts(kOnServerInitialized, &code);
}

// --- class ------------------------------------------------------------------------------------------

NetworkManager* GetNetworkManagerPtr()
{
    Object* manager = GetManagerByIndex(kNetworkManager);
    // The type is checked before the cast, so an empty slot and one that holds another class both
    // give null.
    return manager != nullptr && manager->IsDerivedFrom<NetworkManager>() ? static_cast<NetworkManager*>(manager)
                                                                          : nullptr;
}

// For callers that know the manager exists: the pointer is not checked, so before the manager is
// in its table GetNetworkManagerPtr has to be used.
NetworkManager& GetNetworkManager()
{
    return *GetNetworkManagerPtr();
}

namespace
{
// Memory comes from the engine's allocator under the given label, and the object is then
// constructed in place. The creation mode makes no difference here.
Object* ProduceNetworkManager(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(NetworkManager), alignof(NetworkManager), label)) NetworkManager(label);
}
void NetworkClassStartup() {}
void NetworkClassCleanup() {}
} // namespace

// Hands the type system what it needs to create the class by type: the base class, the instance
// size and the factory above. The startup and cleanup hooks do nothing.
void RegisterNetworkManagerClass()
{
    CompleteNativeClass({&TypeContainer<NetworkManager>::rtti, TypeOf<GlobalGameManager>(), "NetworkManager", "", 149,
                         sizeof(NetworkManager), &ProduceNetworkManager, false, false, &NetworkClassStartup, nullptr,
                         &NetworkClassCleanup});
}
