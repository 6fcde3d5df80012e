#pragma once
// The kit's peer over UDP sockets. A socket thread receives datagrams, acknowledges and orders the
// reliable channel, resends what is not acknowledged, pings quiet connections and drops silent
// ones; everything a caller should see comes out of Receive on the caller's thread, in arrival
// order. The wire protocol below the messages is the stand-in's own (README.md).
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace RakNet
{
class RakPeer;
class PluginInterface;

struct SocketDescriptor
{
    uint16_t port = 0;
    // Dotted IPv4 the socket binds; empty: 127.0.0.1 (never every interface unless asked).
    std::string hostAddress;
};

enum StartupResult
{
    RAKNET_STARTED,
    RAKNET_ALREADY_STARTED,
    INVALID_SOCKET_DESCRIPTORS,
    INVALID_MAX_CONNECTIONS,
    SOCKET_PORT_ALREADY_IN_USE,
    SOCKET_FAILED_TO_BIND,
};

// What an RPC handler is given.
struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    // The sender's clock in milliseconds when the call went with a timestamp, else 0.
    Time remoteTimestamp = 0;
    RakPeer* recipient = nullptr;
};
using RPCFunction = void (*)(RPCParameters*);

class RakPeer
{
  public:
    // At most this many connections; a larger request is refused before anything is allocated.
    static constexpr uint16_t kMaxConnections = 64;
    // Packets waiting for Receive beyond this are dropped (one warning a second).
    static constexpr size_t kMaxQueuedPackets = 4096;
    // A datagram's payload limit (no fragmentation).
    static constexpr uint32_t kMaxMessageBytes = 60000;

    RakPeer();
    ~RakPeer();
    RakPeer(const RakPeer&) = delete;
    RakPeer& operator=(const RakPeer&) = delete;

    StartupResult Startup(uint16_t maxConnections, const SocketDescriptor& socket);
    // Closes every connection (with notice), waits up to `blockMs` for the notices to go, stops the
    // thread and the socket. Packets not yet received are dropped.
    void Shutdown(uint32_t blockMs, uint8_t orderingChannel = 0, PacketPriority priority = LOW_PRIORITY);
    bool IsActive() const;
    void SetMaximumIncomingConnections(uint16_t count);
    void SetIncomingPassword(const char* password, int length);
    bool HasIncomingPassword() const;
    // The connection limit of the last start-up (0 before).
    uint16_t GetMaximumNumberOfPeers() const;
    // Milliseconds of silence after which a connection counts as lost (ID_CONNECTION_LOST).
    void SetTimeoutTime(uint32_t ms);
    void SetOccasionalPing(bool on);

    // Starts a connection attempt; false when not started, the host does not resolve, an attempt to
    // it runs already, or the connection limit is reached. The outcome arrives as a packet.
    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned attempts = 12,
                 unsigned intervalMs = 500);
    void CloseConnection(const SystemAddress& target, bool sendNotification, uint8_t orderingChannel = 0,
                         PacketPriority priority = LOW_PRIORITY);
    bool IsConnected(const SystemAddress& target) const;
    uint16_t NumberOfConnections() const;
    // An unconnected ping: a listening peer there answers with ID_PONG.
    bool Ping(const char* host, uint16_t port);

    // To `target`, or with `broadcast` to every connection but `target`. False when nothing went.
    bool Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability, uint8_t orderingChannel,
              const SystemAddress& target, bool broadcast);
    bool Send(const uint8_t* data, uint32_t length, PacketPriority priority, PacketReliability reliability,
              uint8_t orderingChannel, const SystemAddress& target, bool broadcast);

    // The next packet, or null; release it with DeallocatePacket.
    Packet* Receive();
    void DeallocatePacket(Packet* packet);

    // Remote procedure calls by name. RPC sends an ID_RPC packet (the name, the bit count and the
    // bits, after a timestamp when asked); the receiver's Receive hands it out like any other and
    // HandleRPCPacket runs its handler.
    void RegisterAsRemoteProcedureCall(const char* name, RPCFunction function);
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             uint8_t orderingChannel, const SystemAddress& target, bool broadcast, const Time* timestamp = nullptr);
    // The packet RPC sends, appended to `out` (for a caller that wraps it, as a relay does).
    static void WriteRPCPacket(BitStream& out, const char* name, const BitStream* parameters, const Time* timestamp);
    // Null when the handler ran, else what was wrong.
    const char* HandleRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender);

    void AttachPlugin(PluginInterface* plugin);
    void DetachPlugin(PluginInterface* plugin);

    // The bound address (unassigned when not started) and this peer's GUID.
    SystemAddress GetInternalID() const;
    RakNetGUID GetMyGUID() const;
    // This peer's address as `target` sees it; the stand-in learns no outside address, so it is
    // the bound one (unassigned when not started).
    SystemAddress GetExternalID(const SystemAddress& target) const;
    // The GUID of the connection at `address`; this peer's own for the unassigned address;
    // unassigned for anything else.
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& address) const;

    // Queues a packet as if it had arrived from `from` (plugins report their outcomes so).
    void PushPacket(const uint8_t* data, uint32_t length, const SystemAddress& from);

    // How many packets the bounded queue dropped since start-up.
    uint64_t DroppedPacketCount() const;

  private:
    struct State;
    std::unique_ptr<State> m_State;
};

class PluginInterface
{
  public:
    virtual ~PluginInterface() = default;
    virtual void OnAttach(RakPeer* peer) { m_Peer = peer; }
    virtual void OnDetach() { m_Peer = nullptr; }

  protected:
    RakPeer* m_Peer = nullptr;
};

// NAT punch-through needs a facilitator the stand-in does not run: an open request is answered
// with the kit's failure packet ID_NAT_TARGET_NOT_CONNECTED (the target's GUID after the ID), from
// the facilitator's address.
class NatPunchthroughClient : public PluginInterface
{
  public:
    bool OpenNAT(RakNetGUID target, const SystemAddress& facilitator);
};

// NAT-type detection asks a tester peer: the request is the one byte ID_NAT_TYPE_DETECTION_REQUEST,
// sent reliably; the tester answers ID_NAT_TYPE_DETECTION_RESULT followed by the type (0 none, 1
// full cone, 2 address restricted, 3 port restricted, 4 symmetric).
class NatTypeDetectionClient : public PluginInterface
{
  public:
    bool DetectNATType(const SystemAddress& tester);
};

// The IPv4 of a dotted text or a host name into `address` (its port kept); false, unchanged, when
// it does not resolve.
bool ResolveIPv4(const char* host, SystemAddress& address);

// The factory the engine creates and destroys peers through.
class RakPeerInterface
{
  public:
    static RakPeer* GetInstance() { return new RakPeer(); }
    static void DestroyInstance(RakPeer* peer) { delete peer; }
};

// The stand-in's warnings (a queue overflow) go here; stderr by default.
using WarningHandler = void (*)(const char* message);
void SetWarningHandler(WarningHandler handler);
} // namespace RakNet
