#pragma once
// The legacy network manager (manager table index 13, class 149): one kit peer, the connected
// players, the network views it synchronizes and the per-frame message loop. Its settings
// ("m_DebugLevel", "m_Sendrate", "m_AssetToPrefab") load from the global managers file at every
// start; nothing in the player starts a peer, so the loop then runs idle and opens no socket.
// Main thread only (the kit's socket thread stays inside the peer).
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakPeer.h"
#include "Runtime/Core/Containers/DynamicBitset.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class ConnectionTester;
class GameObject;
class PingTime;
class NetworkView;
struct MessageDescriptor;

enum NetworkPeerType
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2,
};

// Engine messages (first byte after any timestamp).
enum NetworkMessageID : uint8_t
{
    kMsgStateUpdate = 127,
    kMsgInitialState = 128,
    kMsgClientInitialization = 129,
    kMsgRemoveRPCs = 130,
    kMsgClientHello = 131,
    kMsgProxiedClientHello = 132,
    kMsgProxiedState = 133,
    kMsgRelayToProxy = 134,
    kMsgRelayedFromProxy = 135,
    kMsgProxyServerInit = 136,
};

struct NetworkPlayerRecord
{
    int32_t playerIndex = -1;
    int32_t initIndex = 0;
    RakNet::SystemAddress address;
    uint32_t receiveGroups = 0xFFFFFFFFu;
    uint32_t sendGroups = 0xFFFFFFFFu;
    bool disconnected = false;
    bool relayed = false;
    core::string guid;
};

// Hands out view-ID batches (server) and keeps the batches received (client). Batch k holds the
// allocated IDs k x batch size to (k + 1) x batch size - 1.
class NetworkViewIDAllocator
{
  public:
    struct Range
    {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    void Initialize(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayerID, int32_t ownPlayerID);
    // The next batch index, owned by `playerID`.
    uint32_t AssignBatch(int32_t playerID);
    void FeedBatch(uint32_t batchIndex);
    // A scene ID is the server's; on a client an allocated ID of a batch it did not receive is the
    // server's too; on the server an ID beyond every assigned batch has no owner (-1).
    int32_t FindOwner(const NetworkViewID& viewID) const;
    // A requested batch arrived.
    void BatchRequestAnswered() { --m_OutstandingRequests; }
    int32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    int32_t GetOutstandingRequests() const { return m_OutstandingRequests; }
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    const std::vector<Range>& GetAvailableRanges() const { return m_AvailableRanges; }
    void Clear();

  private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<Range> m_AvailableRanges;
    int32_t m_BatchSize = 50;
    int32_t m_MinimumAvailable = 100;
    int32_t m_OutstandingRequests = 0;
    int32_t m_OwnPlayerID = -1;
    int32_t m_ServerPlayerID = 0;
};

// Receivers of a remote call (the low two bits) and whether the server keeps it for later joiners.
enum RPCMode : int32_t
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCBuffered = 4,
};

// A buffered remote call: re-sent, oldest first, to every client that joins later.
struct RPCBufferEntry
{
    core::string name;
    NetworkViewID viewID;
    int32_t playerID = -1;
    uint32_t group = 0;
    // The parameter bits, most significant first.
    std::vector<uint8_t> bytes;
    uint32_t bitCount = 0;
};

// The engine's own remote calls, registered with the peer at construction.
inline constexpr const char* kRPCNetworkInstantiate = "__RPCNetworkInstantiate";
inline constexpr const char* kRPCReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
inline constexpr const char* kRPCRequestViewIDBatch = "__RPCRequestViewIDBatch";
inline constexpr const char* kRPCNetworkDestroy = "__RPCNetworkDestroy";

struct GUIDLess
{
    bool operator()(const SerializedGUID& a, const SerializedGUID& b) const
    {
        for (int i = 0; i < 4; ++i)
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        return false;
    }
};

class NetworkManager : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // The protocol version in hellos and the initialization message.
    static constexpr int32_t kProtocolVersion = 1;
    // Every connection attempt of the engine: this many tries this far apart.
    static constexpr int kConnectAttempts = 12;
    static constexpr unsigned kConnectIntervalMs = 500;
    using AssetToPrefab = std::map<SerializedGUID, PPtr<GameObject>, GUIDLess>;

    explicit NetworkManager(MemLabel label);
    ~NetworkManager() override;

    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    void NetworkShutdown() override;
    void NetworkUpdate() override;

    static const char* GetTypeString() { return "NetworkManager"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Starting a server and connecting (for the test peer and later script operations; the player
    // never calls them). InitializeServer answers the kit's start-up result (0 started).
    int InitializeServer(int connections, uint16_t port);
    int Connect(const char* host, uint16_t port, const char* password);
    void Disconnect(uint32_t timeoutMs, bool reset);

    void ProcessPacket(uint8_t messageID);
    void RegisterNewClient(const RakNet::SystemAddress* relayed);
    void ReceiveInitialization();
    void ServerConnectionEnded(int reason);
    void ClientDisconnected(const RakNet::SystemAddress& address);
    uint32_t AllocateInitIndex();
    int32_t FindPlayerID(const RakNet::SystemAddress& address) const;
    NetworkPlayerRecord* FindPlayer(const RakNet::SystemAddress& address);
    bool IsSendingEnabled(const RakNet::SystemAddress& address, uint32_t group);
    void ReceiveState(const RakNet::SystemAddress& sender);
    NetworkView* FindView(const NetworkViewID& viewID) const;

    // Remote calls (a server relays by the mode's receivers and keeps buffered ones). A zero
    // timestamp sends none.
    void RelayRPC(const char* name, int32_t mode, const NetworkViewID& viewID, uint32_t group, RakNet::Time timestamp,
                  const RakNet::SystemAddress& sender, const RakNet::BitStream& parameters);
    // To every player but `excluded` that sends the group and is not leaving.
    void BroadcastRPC(const char* name, const RakNet::BitStream& parameters, RakNet::PacketPriority priority,
                      const RakNet::SystemAddress& excluded, RakNet::Time timestamp, uint32_t group);
    void AddRPCToBuffer(const char* name, int32_t playerID, const NetworkViewID& viewID, uint32_t group,
                        const RakNet::BitStream& parameters);
    // A client asks the server (message 130); the server removes the entries of the mask's groups
    // that match the view ID (all zero: any) and the player (-1: any).
    void RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);
    void SendBufferedRPCs(const NetworkPlayerRecord& player);
    const std::vector<RPCBufferEntry>& GetRPCBuffer() const { return m_RPCBuffer; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    NetworkPlayerRecord* FindPlayerByID(int32_t playerID);

    // The receiving side of a network instantiation: the prefab of the request's asset GUID cloned
    // at its pose, its views named by the request's IDs in hierarchy order, then awake and told
    // (OnNetworkInstantiate). The clone (the game object, or its component of the request's
    // index), or null with an error.
    Object* InstantiateFromRemote(RakNet::BitStream& request, const RakNet::SystemAddress& sender,
                                  RakNet::Time timestampMs);

    // A player's address (dotted, no port; "" when unknown or unassigned), port (0 then) and GUID
    // ("0" for no such player). -2 on a server behind the relay proxy is the proxy's.
    core::string GetPlayerIPAddress(int32_t playerID) const;
    uint16_t GetPlayerPort(int32_t playerID) const;
    core::string GetPlayerGUID(int32_t playerID) const;
    core::string GetExternalIP() const;
    uint16_t GetExternalPort() const;
    // The port of the running peer's own address, else 0.
    uint16_t GetLocalPort() const;
    core::string GetLocalGUID() const;

    // The connection test against `m_ConnectionTesterAddress` (mode 1: the NAT type; another
    // positive mode: the public port probe), updated every frame; its status while it lives, else -1.
    void StartConnectionTest(int32_t mode);
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }
    int32_t GetConnectionTesterStatus() const { return m_ConnectionTesterStatus; }
    void SetConnectionTesterAddress(const RakNet::SystemAddress& address) { m_ConnectionTesterAddress = address; }
    // Queues a ping (the queue takes a reference); one job at a time runs them, started by the update.
    void QueuePing(PingTime& ping);
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }
    void WaitForPing();

    // The master server moved the facilitator: the old connection closes, the new one opens when
    // the old one was still up.
    void ChangeFacilitator(const RakNet::SystemAddress& facilitator);
    // The master server before the last redirect.
    void SetMasterServerAddress(const RakNet::SystemAddress& address) { m_MasterServerAddress = address; }
    const RakNet::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    bool UsesNat() const { return m_UseNat; }
    int32_t GetMaxConnections() const { return m_MaxConnections; }
    // A script message (and the tools' line) with an optional argument.
    void SendToScripts(const MessageDescriptor& message, const int32_t* argument);

    // Views enter and leave as they are enabled and disabled.
    void AddView(NetworkView& view);
    void RemoveView(NetworkView& view);

    // Leveled loggers: errors at level 0 and up, information at 1, full detail at 2; below 0
    // nothing.
    void NetworkError(Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkInfo(Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkLog(Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    int32_t GetPeerType() const { return m_PeerType; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
    float GetSendrate() const { return m_Sendrate; }
    void SetSendrate(float rate) { m_Sendrate = rate; }
    float GetLastSendTime() const { return m_LastSendTime; }
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    AssetToPrefab& GetAssetToPrefab() { return m_AssetToPrefab; }
    const std::map<int32_t, SerializedGUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }
    const std::vector<NetworkPlayerRecord>& GetPlayers() const { return m_Players; }
    uint32_t GetInitIndexCount() const { return static_cast<uint32_t>(m_UsedInitIndices.size()); }
    RakNet::RakPeer& GetPeer() { return *m_Peer; }
    RakNet::BitStream& GetScratchStream() { return m_BitStream; }
    const RakNet::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    bool UsesProxy() const { return m_UseProxy; }
    const RakNet::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    const NetworkViewIDAllocator& GetViewIDAllocator() const { return m_ViewIDAllocator; }
    const std::vector<NetworkView*>& GetSources() const { return m_Sources; }
    // The packet being handled (null outside the update).
    RakNet::Packet* GetPacket() const { return m_Packet; }

    // The handlers of the engine's own remote calls.
    void HandleInstantiateRPC(const RakNet::RPCParameters& call);
    void HandleRequestViewIDBatchRPC(const RakNet::RPCParameters& call);
    void HandleReceiveViewIDBatchRPC(const RakNet::RPCParameters& call);
    void HandleDestroyRPC(const RakNet::RPCParameters& call);

    // Pings to a NAT target's internal addresses went out now (no pong within 5 s: -5).
    void StartNATPing();
    // The relay proxy's answer to a server's relay request.
    uint16_t GetRelayPort() const { return m_RelayPort; }

  private:
    void SendStatePass();
    void LogAt(int level, uint32_t mode, Object* context, const char* format, va_list args) const;
    bool IsFrom(const RakNet::SystemAddress& a) const;
    void HandleConnectionAccepted();
    void HandleDisconnection(uint8_t messageID);
    void HandleRelayed();
    void HandleProxyReply();
    // The packet's message copied into the scratch stream, read from `skipBytes` on.
    bool CopyPacketToStream(uint32_t skipBytes);
    // Message 130 on the server.
    void HandleRemoveRPCs();
    // A remote call to one player: directly, or through the proxy for a relayed one.
    bool SendRPCToPlayer(const NetworkPlayerRecord& player, const char* name, const RakNet::BitStream& parameters,
                         RakNet::PacketPriority priority, const RakNet::Time* timestamp);

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    float m_LastSendTime = -1.0f;
    int32_t m_PeerType = kNetworkDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int32_t m_MinimumAllocatableViewIDs = 100;
    RakNet::RakPeer* m_Peer = nullptr;
    RakNet::Packet* m_Packet = nullptr;
    RakNet::BitStream m_BitStream;
    RakNet::SystemAddress m_ServerAddress;
    core::string m_ServerPassword;
    RakNet::RakNetGUID m_NATTargetGUID;
    std::vector<NetworkView*> m_Sources;
    std::vector<NetworkView*> m_NonSyncSources;
    std::vector<NetworkView*> m_AllSources;
    std::vector<NetworkPlayerRecord> m_Players;
    int32_t m_DebugLevel = 0;
    NetworkViewIDAllocator m_ViewIDAllocator;
    uint32_t m_SendingEnabledGroups = 0;
    bool m_UseNat = false;
    RakNet::NatPunchthroughClient m_NatPunchthrough;
    RakNet::SystemAddress m_FacilitatorAddress;
    bool m_WaitingForNATPing = false;
    double m_NATPingTime = 0.0;
    RakNet::SystemAddress m_OldFacilitatorAddress;
    dynamic_bitset m_UsedInitIndices;
    int32_t m_ConnectionTesterStatus = -1;
    RakNet::SystemAddress m_ConnectionTesterAddress;
    int32_t m_MaxConnections = 0;
    RakNet::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    core::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    AssetToPrefab m_AssetToPrefab;
    std::map<int32_t, SerializedGUID> m_PrefabToAsset;
    std::vector<RPCBufferEntry> m_RPCBuffer;
    RakNet::SystemAddress m_MasterServerAddress;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    std::deque<PingTime*> m_PingQueue;
    JobFence m_PingJob;
};

// An address whose IPv4 is unset (0) takes the default host's (resolved; `errorText` logged as an
// error when that fails); a set address is left alone.
void ResolveDefaultHost(RakNet::SystemAddress& address, const char* defaultHost, const char* errorText);

// Seconds on the monotonic clock (the tester's and the master server's timers).
double NetworkMonotonicSeconds();

// The request InstantiateFromRemote reads, as a peer sends it in "__RPCNetworkInstantiate" (component
// index 255: the game object; the IDs for the clone's views in hierarchy order).
void WriteInstantiateRequest(RakNet::BitStream& stream, uint32_t group, const SerializedGUID& guid,
                             uint8_t componentIndex, const Vector3f& position, const Quaternionf& rotation,
                             const std::vector<NetworkViewID>& viewIDs);

// The machine's IPv4 address (the route towards the `netProbe` setting's address, or the first
// interface that is up, or "0.0.0.0"); never blocks.
core::string GetLocalIP();

// An address inside an engine message: the complemented IPv4 (network order as stored) and the port.
void WriteEngineAddress(RakNet::BitStream& stream, const RakNet::SystemAddress& address);
bool ReadEngineAddress(RakNet::BitStream& stream, RakNet::SystemAddress& address);
// Registers the engine's own remote calls with a peer.
void RegisterEngineRPCs(RakNet::RakPeer& peer);

// A tool's view of the loop (the network test peer prints it): one line for every message the
// update handles ("message <ID>") and every script message it sends ("<name>[ <argument>]"). Null
// (the player's) by default.
using NetworkEventListener = void (*)(const char* line);
void SetNetworkEventListener(NetworkEventListener listener);

// The manager in the manager table, or null.
NetworkManager* GetNetworkManagerPtr();
NetworkManager& GetNetworkManager();

void RegisterNetworkManagerClass();
