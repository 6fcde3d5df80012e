/*
 * Runs RakPeer instances against each other over loopback UDP inside one process and checks the
 * packets and state that come out. A test starts a listening peer, connects a client to it
 * directly or through a relay that drops and repeats datagrams, then polls Receive until the
 * expected event shows up or time runs out. The connect helper takes the connection events off
 * both queues first, so later reads start with the test's own traffic. Handlers without captures
 * hand their results back through static locals. The stress test drives the two peers from two
 * threads.
 */
#include "Platform/RakNet/RakPeer.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Tests/Common/ScopedGlobal.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace RakNet;

namespace
{
// Owns one peer for a scope. Pass it by reference: a copy would hold the same pointer and give it
// to DestroyInstance a second time.
struct PeerHandle
{
    RakPeer* peer = RakPeerInterface::GetInstance();
    ~PeerHandle() { RakPeerInterface::DestroyInstance(peer); }
    RakPeer* operator->() const { return peer; }
};

// Receives until a packet whose first byte is `id` arrives (others go to `others`), or 5 s pass.
std::vector<uint8_t> WaitFor(RakPeer* peer, uint8_t id, std::vector<std::vector<uint8_t>>* others = nullptr,
                             SystemAddress* from = nullptr)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until)
    {
        if (Packet* p = peer->Receive())
        {
            // The bytes are copied out, and the sender below too, because the packet may not be
            // touched once it goes back through DeallocatePacket.
            std::vector<uint8_t> bytes(p->data, p->data + p->length);
            // Written for each packet, matching or not. On success it holds the sender of the
            // match; after a timeout it holds the sender of the last other packet, if there was
            // one.
            if (from != nullptr)
                *from = p->systemAddress;
            peer->DeallocatePacket(p);
            if (!bytes.empty() && bytes[0] == id)
                return bytes;
            // Without `others`, packets that don't match are thrown away, so waiting for one event
            // also consumes whatever was queued before it. Wait for events in the order they
            // arrive.
            if (others != nullptr)
                others->push_back(bytes);
        }
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // An empty result can only mean a timeout, since a match holds at least its id byte.
    return {};
}

struct Server
{
    PeerHandle peer;
    uint16_t port = 0;
    explicit Server(uint16_t incoming = 4, const char* password = nullptr)
    {
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return from the function
        // and can't be used in a constructor.
        EXPECT_EQ(peer->Startup(8, SocketDescriptor{}), RAKNET_STARTED);
        peer->SetMaximumIncomingConnections(incoming);
        if (password != nullptr)
            peer->SetIncomingPassword(password, static_cast<int>(std::strlen(password)));
        // The descriptor names no port, so the number is known only after Startup has bound the
        // socket.
        port = peer->GetInternalID().port;
    }
};

// A client connected to `port` (both sides told).
void ConnectClient(PeerHandle& client, Server& server, uint16_t port = 0)
{
    // A failed ASSERT leaves only this function; the calling test runs on and fails at its next
    // step.
    ASSERT_EQ(client->Startup(1, SocketDescriptor{}), RAKNET_STARTED);
    ASSERT_TRUE(client->Connect("127.0.0.1", port != 0 ? port : server.port, nullptr, 0));
    ASSERT_FALSE(WaitFor(client.peer, ID_CONNECTION_REQUEST_ACCEPTED).empty());
    // Taking this event off the server's queue matters to tests that go on to count packets or
    // check the length of each one.
    ASSERT_FALSE(WaitFor(server.peer.peer, ID_NEW_INCOMING_CONNECTION).empty());
}

// A UDP relay between a client and a server that loses and repeats datagrams by a rule, as a bad
// network would; `cut` stops it forwarding anything.
class LossyRelay
{
  public:
    LossyRelay(uint16_t serverPort, std::function<int(uint64_t)> rule) : m_Rule(std::move(rule))
    {
        m_Fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The address was zeroed, so port 0 is requested and the system picks a free one;
        // getsockname then reads back which.
        bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(m_Fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        m_Server = a;
        m_Server.sin_port = htons(serverPort);
        // Started last, because Run uses m_Fd and m_Server without a lock and they must be set
        // before the thread exists.
        m_Thread = std::thread([this] { Run(); });
    }
    // The order matters: clear the flag, join, then close. Closing first would leave the thread
    // polling a descriptor number that might already belong to another socket.
    ~LossyRelay()
    {
        m_Running = false;
        m_Thread.join();
        close(m_Fd);
    }
    uint16_t port = 0;
    // Atomic because the test thread sets it while the relay thread reads it.
    std::atomic<bool> cut{false};

  private:
    void Run()
    {
        std::vector<uint8_t> buffer(65536);
        sockaddr_in client{};
        bool haveClient = false;
        while (m_Running)
        {
            pollfd p{m_Fd, POLLIN, 0};
            // The 5 ms limit lets the loop look at m_Running again when no traffic comes; an
            // endless poll would hang the destructor's join.
            if (poll(&p, 1, 5) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t n = sizeof from;
            const ssize_t got = recvfrom(m_Fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
            // While cut, datagrams are still read and then discarded, so none pile up in the
            // socket to be delivered later.
            if (got <= 0 || cut)
                continue;
            // The port alone tells the sides apart, since both are on loopback. Any other sender
            // counts as the client, and the latest one gets the replies, so a relay serves one
            // client at a time.
            const bool fromServer = from.sin_port == m_Server.sin_port;
            if (!fromServer)
            {
                client = from;
                haveClient = true;
            }
            if (fromServer && !haveClient)
                continue;
            const sockaddr_in& to = fromServer ? client : m_Server;
            // One counter covers both directions, so the rule also hits replies and
            // acknowledgements. The result is the number of copies sent: 0 loses the datagram, 2
            // repeats it.
            const int copies = m_Rule(m_Count++);
            for (int i = 0; i < copies; ++i)
                sendto(m_Fd, buffer.data(), static_cast<size_t>(got), 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to);
        }
    }
    std::function<int(uint64_t)> m_Rule;
    int m_Fd = -1;
    sockaddr_in m_Server{};
    std::atomic<bool> m_Running{true};
    uint64_t m_Count = 0;
    std::thread m_Thread;
};

// Five bytes: 200 as the message id, which the tests use to tell their own packets from events,
// then the number in host byte order. Both ends share a process, so no byte swap is needed.
std::vector<uint8_t> Message(uint32_t i)
{
    std::vector<uint8_t> m = {200, 0, 0, 0, 0};
    std::memcpy(&m[1], &i, 4);
    return m;
}
} // namespace

TEST(RakPeerTest, StartupBindsLoopbackByDefaultAndRefusesBadRequests)
{
    PeerHandle peer;
    EXPECT_FALSE(peer->IsActive());
    EXPECT_EQ(peer->Startup(0, SocketDescriptor{}), INVALID_MAX_CONNECTIONS);
    EXPECT_EQ(peer->Startup(RakPeer::kMaxConnections + 1, SocketDescriptor{}), INVALID_MAX_CONNECTIONS);
    // Names and addresses that are incomplete, out of range or followed by a space are refused.
    // None of these failures may leave the peer half started, as the same object is started for
    // real below.
    for (const char* bad : {"1.2.3", "localhost", "256.0.0.1", "127.0.0.1 "})
        EXPECT_EQ(peer->Startup(4, SocketDescriptor{0, bad}), INVALID_SOCKET_DESCRIPTORS) << bad;
    EXPECT_FALSE(peer->IsActive());
    ASSERT_EQ(peer->Startup(4, SocketDescriptor{}), RAKNET_STARTED);
    EXPECT_TRUE(peer->IsActive());
    EXPECT_EQ(peer->GetInternalID().ToString(false), "127.0.0.1");
    EXPECT_NE(peer->GetInternalID().port, 0);
    EXPECT_EQ(peer->Startup(4, SocketDescriptor{}), RAKNET_ALREADY_STARTED);
    PeerHandle second;
    EXPECT_EQ(second->Startup(4, SocketDescriptor{peer->GetInternalID().port, "127.0.0.1"}),
              SOCKET_PORT_ALREADY_IN_USE);
    peer->Shutdown(0);
    EXPECT_FALSE(peer->IsActive());
    EXPECT_EQ(peer->GetInternalID(), UNASSIGNED_SYSTEM_ADDRESS);
}

// How a connection attempt ends, by what the other side is.
TEST(RakPeerTest, ConnectionAttemptsReportTheKitsEvents)
{
    Server open;
    Server locked(4, "secret");
    // This server runs and answers but has no incoming slots, unlike the port below, where nothing
    // answers at all.
    Server full(0);
    PeerHandle nobody; // a port whose socket is gone
    // Starting and stopping a peer yields a port number that was just free, so nobody is expected
    // to listen there.
    ASSERT_EQ(nobody->Startup(1, SocketDescriptor{}), RAKNET_STARTED);
    const uint16_t gonePort = nobody->GetInternalID().port;
    nobody->Shutdown(0);
    struct Case
    {
        const char* name;
        uint16_t port;
        const char* password;
        uint8_t clientEvent;
    };
    const Case cases[] = {
        {"accepted", open.port, nullptr, ID_CONNECTION_REQUEST_ACCEPTED},
        {"right password", locked.port, "secret", ID_CONNECTION_REQUEST_ACCEPTED},
        {"wrong password", locked.port, "guess", ID_INVALID_PASSWORD},
        {"no room", full.port, nullptr, ID_NO_FREE_INCOMING_CONNECTIONS},
        {"no answer", gonePort, nullptr, ID_CONNECTION_ATTEMPT_FAILED},
    };
    for (const Case& c : cases)
    {
        PeerHandle client;
        ASSERT_EQ(client->Startup(1, SocketDescriptor{}), RAKNET_STARTED);
        ASSERT_TRUE(
            client->Connect("127.0.0.1", c.port, c.password, c.password ? int(std::strlen(c.password)) : 0, 3, 50));
        EXPECT_FALSE(client->Connect("127.0.0.1", c.port, nullptr, 0)) << c.name << ": an attempt runs already";
        SystemAddress from;
        EXPECT_FALSE(WaitFor(client.peer, c.clientEvent, nullptr, &from).empty()) << c.name;
        // The event names the address that was tried even when nothing answered from it.
        EXPECT_EQ(from.port, c.port) << c.name;
        EXPECT_EQ(client->IsConnected(from), c.clientEvent == ID_CONNECTION_REQUEST_ACCEPTED) << c.name;
    }
    // Removes the event left by the first case. Otherwise ConnectClient below would take it for
    // the new client's arrival and return too early.
    EXPECT_FALSE(WaitFor(open.peer.peer, ID_NEW_INCOMING_CONNECTION).empty());
    PeerHandle unstarted;
    EXPECT_FALSE(unstarted->Connect("127.0.0.1", open.port, nullptr, 0));
    PeerHandle client;
    ConnectClient(client, open);
    SystemAddress server;
    server.SetBinaryAddress("127.0.0.1");
    server.port = open.port;
    // Connecting again to a connected address isn't refused by the return value; the answer comes
    // as an event.
    ASSERT_TRUE(client->Connect("127.0.0.1", open.port, nullptr, 0));
    EXPECT_FALSE(WaitFor(client.peer, ID_ALREADY_CONNECTED).empty());
}

// Over a network that loses every third datagram and repeats every fifth, reliable messages
// arrive once each, in order; sequenced unreliable ones never go backwards.
TEST(RakPeerTest, TheReliableChannelResendsOrdersAndDropsDuplicates)
{
    Server server;
    // Counting from 0, datagrams 2, 5, 8, 11 and 14 are lost and 4 and 9 go out twice. Number 14
    // fits both rules, and loss is tested first. So 15 datagrams in give 12 out.
    LossyRelay relay(server.port, [](uint64_t n) { return n % 3 == 2 ? 0 : n % 5 == 4 ? 2 : 1; });
    PeerHandle client;
    ConnectClient(client, server, relay.port);
    constexpr uint32_t kCount = 500;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        const std::vector<uint8_t> m = Message(i);
        ASSERT_TRUE(client->Send(m.data(), 5, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_SYSTEM_ADDRESS, true));
        // Reliable messages carry 0 to 499 and sequenced ones 500 to 999, so the value alone tells
        // the receiver which kind it holds.
        const std::vector<uint8_t> u = Message(kCount + i);
        ASSERT_TRUE(client->Send(u.data(), 5, HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 0, UNASSIGNED_SYSTEM_ADDRESS, true));
    }
    uint32_t next = 0;
    uint32_t lastUnreliable = 0;
    size_t unreliable = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Stops at the last reliable message; sequenced ones still on the way are not counted.
    while (next < kCount && std::chrono::steady_clock::now() < until)
    {
        Packet* p = server.peer->Receive();
        if (p == nullptr)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ASSERT_EQ(p->length, 5u);
        uint32_t value = 0;
        std::memcpy(&value, p->data + 1, 4);
        server.peer->DeallocatePacket(p);
        if (value >= kCount)
        {
            // Strictly greater, so a repeated message fails as well as a late one.
            EXPECT_GT(value, lastUnreliable);
            lastUnreliable = value;
            ++unreliable;
            continue;
        }
        // One comparison catches a gap, a repeat and a swap: after 41 only 42 passes.
        ASSERT_EQ(value, next);
        ++next;
    }
    EXPECT_EQ(next, kCount);
    // Unreliable messages aren't resent, so some must be missing, yet some must get through.
    EXPECT_LT(unreliable, size_t{kCount});
    EXPECT_GT(unreliable, 0u);
}

TEST(RakPeerTest, ClosedAndSilentConnectionsAreReported)
{
    Server server;
    {
        PeerHandle client;
        ConnectClient(client, server);
        SystemAddress to;
        to.SetBinaryAddress("127.0.0.1");
        to.port = server.port;
        client->CloseConnection(to, true);
        // The closing side forgets the connection at once, while the server learns of it from the
        // notification.
        EXPECT_FALSE(client->IsConnected(to));
        EXPECT_FALSE(WaitFor(server.peer.peer, ID_DISCONNECTION_NOTIFICATION).empty());
    }
    {
        PeerHandle client;
        ConnectClient(client, server);
        client->Shutdown(100);
        EXPECT_FALSE(WaitFor(server.peer.peer, ID_DISCONNECTION_NOTIFICATION).empty());
    }
    // This relay forwards everything once; it is there to be cut, so that both ends fall silent
    // without a goodbye.
    LossyRelay relay(server.port, [](uint64_t) { return 1; });
    PeerHandle client;
    ConnectClient(client, server, relay.port);
    server.peer->SetTimeoutTime(300);
    client->SetTimeoutTime(300);
    relay.cut = true;
    const auto cutAt = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitFor(server.peer.peer, ID_CONNECTION_LOST).empty());
    EXPECT_FALSE(WaitFor(client.peer, ID_CONNECTION_LOST).empty());
    // WaitFor alone would allow 5 s for each side. The tighter bound shows that the timeouts set
    // above took effect.
    EXPECT_LT(std::chrono::steady_clock::now() - cutAt, std::chrono::seconds(2));
    EXPECT_EQ(server.peer->NumberOfConnections(), 0);
}

TEST(RakPeerTest, RemoteCallsByNameReachTheirHandler)
{
    // Static, so that the handler can reach them with an empty capture list.
    static std::vector<uint8_t> s_Bits;
    static uint32_t s_BitCount;
    static SystemAddress s_Sender;
    static Time s_Stamp;
    Server server;
    server.peer->RegisterAsRemoteProcedureCall("__RPCTest",
                                               [](RPCParameters* p)
                                               {
                                                   // Rounds bits up to whole bytes: 33 bits give (33 +
                                                   // 7) / 8 = 5.
                                                   s_Bits.assign(p->input, p->input + (p->numberOfBitsOfData + 7) / 8);
                                                   s_BitCount = p->numberOfBitsOfData;
                                                   s_Sender = p->sender;
                                                   s_Stamp = p->remoteTimestamp;
                                               });
    PeerHandle client;
    ConnectClient(client, server);
    BitStream parameters;
    // One set bit followed by -2 as 32 bits (31 ones and a zero) makes 32 ones and a zero. Padded
    // to bytes, that is FF FF FF FF 00, as checked below.
    parameters.Write1();
    parameters.WriteNetworkOrder(int32_t{-2});
    const Time stamp = 1500;
    ASSERT_TRUE(client->RPC("__RPCTest", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_SYSTEM_ADDRESS,
                            true, &stamp));
    SystemAddress from;
    const std::vector<uint8_t> packet = WaitFor(server.peer.peer, ID_TIMESTAMP, nullptr, &from);
    ASSERT_GE(packet.size(), 10u);
    // The id takes byte 0 and the time bytes 1 to 8, high byte first. 1500 is 0x05DC, so byte 8 is
    // 0xDC, and the RPC id follows at byte 9.
    EXPECT_EQ(packet[8], 0xDC);
    EXPECT_EQ(packet[9], ID_RPC);
    // Receive only hands the packet over; the registered handler runs inside this call. A null
    // result means success, anything else is the error text.
    EXPECT_EQ(server.peer->HandleRPCPacket(packet.data(), uint32_t(packet.size()), from), nullptr);
    EXPECT_EQ(s_BitCount, 33u);
    EXPECT_EQ(s_Bits, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(s_Sender, from);
    EXPECT_EQ(s_Stamp, stamp);

    BitStream unknown;
    unknown.Write(uint8_t{ID_RPC});
    StringCompressor::Instance()->EncodeString("__RPCMissing", 256, &unknown);
    unknown.WriteNetworkOrder(uint32_t{0});
    EXPECT_STREQ(server.peer->HandleRPCPacket(unknown.GetData(), unknown.GetNumberOfBytesUsed(), from),
                 "RPC __RPCMissing is not registered");
    BitStream lying; // more parameter bits announced than the packet holds
    lying.Write(uint8_t{ID_RPC});
    StringCompressor::Instance()->EncodeString("__RPCTest", 256, &lying);
    // 2^30 bits would be 128 MiB, so the announced count must be checked against the bytes present
    // before it is used.
    lying.WriteNetworkOrder(uint32_t{1u << 30});
    const uint8_t bare[] = {ID_RPC};
    EXPECT_STREQ(server.peer->HandleRPCPacket(lying.GetData(), lying.GetNumberOfBytesUsed(), from),
                 "RPC packet is malformed");
    EXPECT_STREQ(server.peer->HandleRPCPacket(bare, 1, from), "RPC packet is malformed");
}

// A sender faster than the reader fills the queue to its bound; the rest is dropped, with one
// warning in the second it happened.
TEST(RakPeerTest, TheReceiveQueueIsBounded)
{
    static std::atomic<int> s_Warnings{0};
    // Declared before the peers, so it is destroyed after them and the handler stays installed
    // while they shut down.
    ScopedGlobal<WarningHandler> warnings(
        &SetWarningHandler, [](const char*) { ++s_Warnings; }, nullptr);
    Server server;
    PeerHandle client;
    ConnectClient(client, server);
    const uint32_t total = RakPeer::kMaxQueuedPackets + 500;
    for (uint32_t i = 0; i < total; ++i)
    {
        const std::vector<uint8_t> m = Message(i);
        ASSERT_TRUE(client->Send(m.data(), 5, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_SYSTEM_ADDRESS, true));
        // The short pause every 256 messages gives the peers' threads time to keep up with this
        // loop.
        if (i % 256 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.peer->DroppedPacketCount() < 500 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Exact because the channel is reliable and nobody reads meanwhile: kMaxQueuedPackets + 500
    // messages arrive, and what doesn't fit is 500.
    EXPECT_EQ(server.peer->DroppedPacketCount(), 500u);
    EXPECT_EQ(s_Warnings.load(), 1);
    size_t queued = 0;
    while (Packet* p = server.peer->Receive())
    {
        ++queued;
        server.peer->DeallocatePacket(p);
    }
    EXPECT_EQ(queued, RakPeer::kMaxQueuedPackets);
}

TEST(RakPeerTest, PingsAndNatRequestsAreAnswered)
{
    Server server;
    PeerHandle client;
    ASSERT_EQ(client->Startup(1, SocketDescriptor{}), RAKNET_STARTED);
    ASSERT_TRUE(client->Ping("127.0.0.1", server.port));
    SystemAddress from;
    // The id byte plus eight more. No connection was made, so a ping works without one.
    EXPECT_EQ(WaitFor(client.peer, ID_PONG, nullptr, &from).size(), 9u);
    EXPECT_EQ(from.port, server.port);
    NatPunchthroughClient nat;
    // Fails until the plugin is attached to a peer it can send through.
    EXPECT_FALSE(nat.OpenNAT(RakNetGUID{42, 0}, from));
    client->AttachPlugin(&nat);
    ASSERT_TRUE(nat.OpenNAT(RakNetGUID{42, 0}, from));
    // The reply repeats the requested id as eight bytes, high byte first, which puts 42 last.
    EXPECT_EQ(WaitFor(client.peer, ID_NAT_TARGET_NOT_CONNECTED),
              (std::vector<uint8_t>{ID_NAT_TARGET_NOT_CONNECTED, 0, 0, 0, 0, 0, 0, 0, 42}));
    // `nat` is declared after `client` and so is destroyed first; detaching keeps the peer from
    // holding a dead plugin.
    client->DetachPlugin(&nat);
}

// The socket thread against the caller's thread: 10,000 messages each way while both sides send,
// receive and ask for their connections (run under the tsan preset). Each message arrives once, in
// order, unless the bounded queue dropped it.
TEST(RakPeerStressTest, TenThousandPacketsBothWays)
{
    Server server;
    PeerHandle client;
    ConnectClient(client, server);
    constexpr uint32_t kCount = 10000;
    // Until the join below use EXPECT, not ASSERT: an early return would destroy a joinable
    // std::thread, which ends the process. The thread also borrows this function's locals.
    std::thread serverSide(
        [&]
        {
            uint32_t got = 0;
            uint32_t sent = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // Received and dropped messages together must reach the total, and all of its own must
            // be sent; the deadline ends the loop if something is lost.
            while ((got + server.peer->DroppedPacketCount() < kCount || sent < kCount) &&
                   std::chrono::steady_clock::now() < until)
            {
                if (sent < kCount)
                {
                    const std::vector<uint8_t> m = Message(sent++);
                    server.peer->Send(m.data(), 5, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_SYSTEM_ADDRESS, true);
                }
                while (Packet* p = server.peer->Receive())
                {
                    // Events from the library can arrive here too and must not count as messages.
                    got += p->data[0] == 200 ? 1 : 0;
                    server.peer->DeallocatePacket(p);
                }
                (void)server.peer->NumberOfConnections();
            }
            EXPECT_EQ(got + server.peer->DroppedPacketCount(), kCount);
        });
    uint32_t got = 0;
    uint32_t next = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (uint32_t sent = 0;
         (got + client->DroppedPacketCount() < kCount || sent < kCount) && std::chrono::steady_clock::now() < until;)
    {
        if (sent < kCount)
        {
            const std::vector<uint8_t> m = Message(sent++);
            client->Send(m.data(), 5, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_SYSTEM_ADDRESS, true);
        }
        while (Packet* p = client->Receive())
        {
            if (p->data[0] == 200)
            {
                uint32_t value = 0;
                std::memcpy(&value, p->data + 1, 4);
                // Dropped messages leave gaps, so equality would be too strict. After 7, `next` is
                // 8: 12 passes, a second 7 fails.
                EXPECT_GE(value, next);
                next = value + 1;
                ++got;
            }
            client->DeallocatePacket(p);
        }
    }
    serverSide.join();
    EXPECT_EQ(got + client->DroppedPacketCount(), kCount);
}
