/*
 * Runs a small connection protocol over one UDP socket, with a reliable ordered channel and an
 * unreliable one for each connection. Startup binds the socket and starts a thread that loops in
 * State::Run, where Handle takes in datagrams and Tick does the timed work: connection attempts,
 * resends, keep-alives and timeouts. Public calls work on the same State under its mutex. Messages
 * and events alike end up in one bounded queue, which the caller empties with Receive, giving each
 * packet back through DeallocatePacket. Connect, Ping and Send return false until Startup has
 * succeeded.
 */
#include "Platform/RakNet/RakPeer.h"

#include "Platform/RakNet/StringCompressor.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace RakNet
{
namespace
{
// Datagram kinds of the stand-in's own protocol (first byte of every datagram).
enum Kind : uint8_t
{
    kConnectRequest = 0xA0, // guid (8), password length (1), password
    kConnectAccept = 0xA1,  // guid (8)
    kConnectRefuse = 0xA2,  // the event ID the asker reports (1)
    kData = 0xA3,           // reliable (1), sequence number (4), the message
    kAck = 0xA4,            // sequence number (4)
    kDisconnect = 0xA5,
    kKeepAlive = 0xA6,
    kUnconnectedPing = 0xA7, // time (8)
    kUnconnectedPong = 0xA8, // the ping's time (8)
};

// An unacknowledged reliable datagram is sent again once this long has passed since its last
// sending.
constexpr Time kResendMs = 100;
constexpr Time kKeepAliveMs = 250;
// Twelve keep-alive intervals of 250 ms fit into this, so a few lost keep-alives do not end a
// connection.
constexpr uint32_t kDefaultTimeoutMs = 3000;
// Out-of-order reliable messages held at most this far ahead of the next one expected.
constexpr uint32_t kHoldWindow = 4096;
// The connect request carries the password's length in a single byte, hence 255.
constexpr size_t kMaxPasswordBytes = 255;

// Shared by all peers of the process, which have no lock in common, so it has to be atomic.
std::atomic<WarningHandler> g_WarningHandler{nullptr};

// Push calls this with the peer's mutex held. A handler must not call a method of that peer that
// locks, because the mutex is not recursive and the thread would wait for itself.
void Warn(const char* message)
{
    if (WarningHandler handler = g_WarningHandler.load())
        handler(message);
    else
        std::fprintf(stderr, "%s\n", message);
}

// Stores the most significant byte first whatever the host's order: 0x01020304 becomes 01 02 03
// 04. GetU32 reverses it.
void PutU32(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
}
uint32_t GetU32(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}
void PutU64(uint8_t* at, uint64_t v)
{
    PutU32(at, static_cast<uint32_t>(v >> 32));
    PutU32(at + 4, static_cast<uint32_t>(v));
}
uint64_t GetU64(const uint8_t* at)
{
    return (uint64_t(GetU32(at)) << 32) | GetU32(at + 4);
}

sockaddr_in ToSockaddr(const SystemAddress& address)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    // The address is already in network order and is copied as it stands; only the port needs
    // converting.
    out.sin_addr.s_addr = address.binaryAddress;
    out.sin_port = htons(address.port);
    return out;
}

// IPv4 of a dotted text or a host name (AF_INET only).
bool Resolve(const char* host, uint16_t port, SystemAddress& out)
{
    if (host == nullptr || *host == '\0')
        return false;
    in_addr parsed{};
    if (inet_pton(AF_INET, host, &parsed) != 1)
    {
        // Anything but dotted text goes to the system's resolver, which may block. Connect and
        // Ping therefore call Resolve before they take the mutex, so a slow lookup does not hold
        // up the network thread.
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
            return false;
        // Takes the first address found, and copies it before the list that holds it is freed.
        parsed = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    out.binaryAddress = parsed.s_addr;
    out.port = port;
    return true;
}

// Wrap-aware "a comes before b" for sequence numbers.
bool Before(uint32_t a, uint32_t b)
{
    // The signed difference survives the wrap: for a = 0xFFFFFFFF and b = 0 it is -1, so a comes
    // first. Equal numbers give false.
    return static_cast<int32_t>(a - b) < 0;
}
} // namespace

Time GetTime()
{
    timespec now{};
    // The monotonic clock is not moved by changes of the wall clock, so intervals and timeouts
    // hold.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<Time>(now.tv_sec) * 1000u + static_cast<Time>(now.tv_nsec / 1000000);
}

std::string SystemAddress::ToString(bool withPort) const
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = binaryAddress;
    inet_ntop(AF_INET, &address, text, sizeof text);
    return withPort ? std::string(text) + ":" + std::to_string(port) : std::string(text);
}

bool SystemAddress::SetBinaryAddress(const char* text)
{
    in_addr parsed{};
    if (text == nullptr || inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    binaryAddress = parsed.s_addr;
    return true;
}

std::string RakNetGUID::ToString() const
{
    return std::to_string(g);
}

void SetWarningHandler(WarningHandler handler)
{
    g_WarningHandler.store(handler);
}

// All that the caller's threads and the network thread share. The member functions do not lock;
// apart from Run, which locks for itself, they expect the caller to hold the mutex.
struct RakPeer::State
{
    // One remote address, found by Find whether connected or not. An entry with connected false is
    // an outgoing attempt still waiting for its answer; incoming ones are added already connected.
    struct Connection
    {
        SystemAddress address;
        RakNetGUID guid;
        bool connected = false;
        bool incoming = false;
        // An outgoing attempt.
        unsigned attemptsLeft = 0;
        unsigned intervalMs = 0;
        Time nextAttempt = 0;
        std::string password;
        // The channel.
        uint32_t nextReliableOut = 0;
        // The next sequence number to deliver; those before it have been delivered already.
        uint32_t nextReliableIn = 0;
        // Counted apart from the reliable numbers, so a lost unreliable message leaves no gap that
        // the reliable channel would wait for.
        uint32_t nextUnreliableOut = 0;
        uint32_t lastUnreliableIn = 0;
        // Needed because numbering starts at 0: without it the first message, number 0, would not
        // count as newer than the initial lastUnreliableIn of 0.
        bool anyUnreliableIn = false;
        struct Pending
        {
            // The whole datagram with its header, so a resend carries the same sequence number and
            // the receiver can recognise a duplicate.
            std::vector<uint8_t> datagram;
            Time sentAt;
        };
        // Reliable datagrams by sequence number. An entry stays until its ack arrives or the
        // connection is removed.
        std::map<uint32_t, Pending> unacked;
        // Reliable messages that arrived ahead of nextReliableIn, already acknowledged and waiting
        // for the gap to close.
        std::map<uint32_t, std::vector<uint8_t>> held;
        Time lastHeard = 0;
        // Set by SendRaw for a datagram of any kind to this address, acks and resends included.
        Time lastSent = 0;
    };

    mutable std::mutex mutex;
    int fd = -1;
    std::thread thread;
    std::atomic<bool> running{false};
    bool started = false;
    SystemAddress bound;
    RakNetGUID guid;
    uint16_t maxConnections = 0;
    // Zero until SetMaximumIncomingConnections is called, and with zero each new incoming request
    // is refused.
    uint16_t maxIncoming = 0;
    uint32_t timeoutMs = kDefaultTimeoutMs;
    std::string incomingPassword;
    // Held by pointer, so a Connection stays where it is when the vector shifts its elements.
    std::vector<std::unique_ptr<Connection>> connections;
    // Owns its packets until Receive hands them out; Shutdown frees those left over.
    std::deque<Packet*> queue;
    uint64_t dropped = 0;
    Time lastDropWarning = 0;
    bool warnedOnce = false;
    std::map<std::string, RPCFunction> rpcs;
    std::string rpcError;
    RakPeer* owner = nullptr;

    Connection* Find(const SystemAddress& address)
    {
        for (auto& c : connections)
            if (c->address == address)
                return c.get();
        return nullptr;
    }
    // Destroys the connection with its unacknowledged and held messages, so the caller's pointer
    // is dead afterwards.
    void Remove(Connection* connection)
    {
        for (auto it = connections.begin(); it != connections.end(); ++it)
            if (it->get() == connection)
            {
                connections.erase(it);
                return;
            }
    }
    void SendRaw(const SystemAddress& to, const uint8_t* bytes, size_t length)
    {
        const sockaddr_in target = ToSockaddr(to);
        // A full socket buffer loses the datagram as the network would; the reliable channel resends.
        (void)sendto(fd, bytes, length, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        // The target may have no entry, as with a ping or a refusal; then there is no time to
        // record.
        if (Connection* c = Find(to))
            c->lastSent = GetTime();
    }
    void SendKind(const SystemAddress& to, uint8_t kind) { SendRaw(to, &kind, 1); }
    void SendRequest(Connection& c)
    {
        // Ten bytes come before the password: kind, guid and length. A 5-byte password makes a
        // datagram of 15 bytes, and Handle insists on exactly that size.
        std::vector<uint8_t> d(10 + c.password.size());
        d[0] = kConnectRequest;
        PutU64(&d[1], guid.g);
        d[9] = static_cast<uint8_t>(c.password.size());
        std::memcpy(d.data() + 10, c.password.data(), c.password.size());
        SendRaw(c.address, d.data(), d.size());
    }
    void SendGuidKind(const SystemAddress& to, uint8_t kind)
    {
        uint8_t d[9] = {kind};
        PutU64(d + 1, guid.g);
        SendRaw(to, d, sizeof d);
    }
    void SendRefuse(const SystemAddress& to, uint8_t eventID)
    {
        const uint8_t d[2] = {kConnectRefuse, eventID};
        SendRaw(to, d, sizeof d);
    }

    // Queues a packet for Receive; beyond the bound it is dropped, with one warning a second.
    void Push(const uint8_t* data, uint32_t length, const SystemAddress& from, const RakNetGUID& sender)
    {
        // The packet that arrives last is the one dropped; those already waiting keep their
        // places. Events count against the same bound as messages.
        if (queue.size() >= kMaxQueuedPackets)
        {
            ++dropped;
            const Time now = GetTime();
            // The flag lets the first warning through even when the clock itself reads less than
            // 1000.
            if (!warnedOnce || now - lastDropWarning >= 1000)
            {
                warnedOnce = true;
                lastDropWarning = now;
                char text[160];
                std::snprintf(text, sizeof text,
                              "Network peer: more than %zu packets wait to be received; dropping (%llu so far)",
                              kMaxQueuedPackets, static_cast<unsigned long long>(dropped));
                Warn(text);
            }
            return;
        }
        Packet* packet = new Packet;
        packet->systemAddress = from;
        packet->guid = sender;
        packet->length = length;
        packet->bitSize = length * 8;
        // At least one byte is allocated, so data is a valid pointer even for an empty packet. The
        // bytes are copied because Run reuses its receive buffer.
        packet->data = new uint8_t[length > 0 ? length : 1];
        if (length > 0)
            std::memcpy(packet->data, data, length);
        queue.push_back(packet);
    }
    void PushEvent(uint8_t id, const Connection& c) { Push(&id, 1, c.address, c.guid); }

    // An empty message produces no packet, though its sequence number has been used up all the
    // same.
    void Deliver(Connection& c, const uint8_t* data, size_t length)
    {
        if (length > 0)
            Push(data, static_cast<uint32_t>(length), c.address, c.guid);
    }

    size_t IncomingCount() const
    {
        size_t n = 0;
        for (const auto& c : connections)
            n += c->incoming ? 1 : 0;
        return n;
    }

    // Takes one datagram from any sender, known or not, and checks its length before reading past
    // the first byte. Datagrams of a wrong size or an unknown kind are ignored. Branches that
    // remove c must not touch it afterwards.
    void Handle(const SystemAddress& from, const uint8_t* d, size_t length, Time now)
    {
        if (length == 0)
            return;
        Connection* c = Find(from);
        // Any datagram with content counts as a sign of life, whatever its kind, so this comes
        // before the switch.
        if (c != nullptr)
            c->lastHeard = now;
        switch (d[0])
        {
        case kConnectRequest:
        {
            // The first test makes d[9] readable for the second, which wants the password to fill
            // the rest exactly.
            if (length < 10 || length != 10u + d[9])
                return;
            if (c != nullptr)
            {
                // A repeated request of an accepted connection: its accept was lost.
                if (c->connected && c->incoming)
                    SendGuidKind(from, kConnectAccept);
                return;
            }
            const std::string password(reinterpret_cast<const char*>(d + 10), d[9]);
            // Checked before the free places, so a wrong password is reported as such even when
            // the peer is full.
            if (password != incomingPassword)
                return SendRefuse(from, ID_INVALID_PASSWORD);
            // Two limits apply: accepted incoming connections against maxIncoming, and all
            // entries, outgoing attempts included, against maxConnections.
            if (IncomingCount() >= maxIncoming || connections.size() >= maxConnections)
                return SendRefuse(from, ID_NO_FREE_INCOMING_CONNECTIONS);
            auto added = std::make_unique<Connection>();
            added->address = from;
            added->guid.g = GetU64(d + 1);
            added->guid.systemIndex = static_cast<uint16_t>(connections.size());
            added->connected = true;
            added->incoming = true;
            added->lastHeard = now;
            connections.push_back(std::move(added));
            SendGuidKind(from, kConnectAccept);
            PushEvent(ID_NEW_INCOMING_CONNECTION, *connections.back());
            return;
        }
        case kConnectAccept:
            // Once connected is set, a repeated accept falls through here, so the caller sees the
            // event a single time.
            if (c != nullptr && !c->connected && !c->incoming && length == 9)
            {
                c->connected = true;
                c->guid.g = GetU64(d + 1);
                PushEvent(ID_CONNECTION_REQUEST_ACCEPTED, *c);
            }
            return;
        case kConnectRefuse:
            if (c != nullptr && !c->connected && length == 2)
            {
                const uint8_t id = d[1];
                // Only these four IDs are passed on as received; any other value is reported as a
                // failed attempt.
                const bool known = id == ID_ALREADY_CONNECTED || id == ID_NO_FREE_INCOMING_CONNECTIONS ||
                                   id == ID_CONNECTION_BANNED || id == ID_INVALID_PASSWORD;
                // Remove destroys c, so the address is copied first for the event.
                const SystemAddress address = c->address;
                Remove(c);
                const uint8_t event = known ? id : static_cast<uint8_t>(ID_CONNECTION_ATTEMPT_FAILED);
                Push(&event, 1, address, UNASSIGNED_RAKNET_GUID);
            }
            return;
        case kData:
        {
            if (c == nullptr || !c->connected || length < 6)
                return;
            const bool reliable = d[1] != 0;
            const uint32_t seq = GetU32(d + 2);
            const uint8_t* message = d + 6;
            const size_t size = length - 6;
            if (!reliable)
            {
                // Only a message newer than the last one is delivered. If 8 arrives before 7, then
                // 7 is dropped, also for plain UNRELIABLE.
                if (!c->anyUnreliableIn || Before(c->lastUnreliableIn, seq))
                {
                    c->anyUnreliableIn = true;
                    c->lastUnreliableIn = seq;
                    Deliver(*c, message, size);
                }
                return;
            }
            // Too far ahead to hold: not acknowledged, so the sender sends it again later.
            if (!Before(seq, c->nextReliableIn) && seq - c->nextReliableIn >= kHoldWindow)
                return;
            // The ack goes out before the duplicate test on purpose: a duplicate often means that
            // the first ack was lost, and without a new one the sender would go on resending.
            uint8_t ack[5] = {kAck};
            PutU32(ack + 1, seq);
            SendRaw(from, ack, sizeof ack);
            if (Before(seq, c->nextReliableIn))
                return; // a duplicate
            if (seq != c->nextReliableIn)
            {
                // A second copy of a held number changes nothing, since emplace keeps the first.
                c->held.emplace(seq, std::vector<uint8_t>(message, message + size));
                return;
            }
            Deliver(*c, message, size);
            ++c->nextReliableIn;
            // Closes the gap. With 5 expected and 7 held, the arrival of 5 delivers it and moves
            // on to 6, which is not held. When 6 arrives, it is delivered, then 7 from held, and 8
            // is expected next.
            for (auto it = c->held.find(c->nextReliableIn); it != c->held.end(); it = c->held.find(c->nextReliableIn))
            {
                Deliver(*c, it->second.data(), it->second.size());
                c->held.erase(it);
                ++c->nextReliableIn;
            }
            return;
        }
        case kAck:
            if (c != nullptr && length == 5)
                c->unacked.erase(GetU32(d + 1));
            return;
        case kDisconnect:
            // The event is pushed first because it reads the address and guid from c.
            if (c != nullptr && c->connected)
            {
                PushEvent(ID_DISCONNECTION_NOTIFICATION, *c);
                Remove(c);
            }
            return;
        case kKeepAlive:
            // Nothing more to do: its arrival has already refreshed lastHeard above.
            return;
        case kUnconnectedPing:
            if (length == 9)
            {
                // Returns the asker's own time unchanged, so the asker needs only its own clock to
                // work out the round trip.
                uint8_t pong[9];
                std::memcpy(pong, d, 9);
                pong[0] = kUnconnectedPong;
                SendRaw(from, pong, sizeof pong);
            }
            return;
        case kUnconnectedPong:
            if (length == 9)
            {
                // The caller gets ID_PONG followed by the eight time bytes that Ping wrote, most
                // significant first.
                uint8_t event[9];
                std::memcpy(event, d, 9);
                event[0] = ID_PONG;
                Push(event, sizeof event, from, UNASSIGNED_RAKNET_GUID);
            }
            return;
        default:
            return;
        }
    }

    // Does the timed work for each connection and is called once in every round of Run. The index
    // advances only when the entry stays, because an erase moves the next one into its place.
    void Tick(Time now)
    {
        for (size_t i = 0; i < connections.size();)
        {
            Connection& c = *connections[i];
            if (!c.connected)
            {
                // With 3 attempts 500 ms apart, requests go out at about 0, 500 and 1000 ms and
                // the failure is reported at about 1500, so the last request gets a full interval
                // too.
                if (now >= c.nextAttempt)
                {
                    if (c.attemptsLeft == 0)
                    {
                        const uint8_t event = ID_CONNECTION_ATTEMPT_FAILED;
                        // Pushed before the erase, which leaves the reference c dangling.
                        Push(&event, 1, c.address, UNASSIGNED_RAKNET_GUID);
                        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
                        continue;
                    }
                    --c.attemptsLeft;
                    c.nextAttempt = now + c.intervalMs;
                    SendRequest(c);
                }
                ++i;
                continue;
            }
            // Applies to connected entries only; an attempt ends through its attempt count
            // instead.
            if (now - c.lastHeard > timeoutMs)
            {
                PushEvent(ID_CONNECTION_LOST, c);
                connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // There is no limit on resends: they stop when the ack arrives or the connection goes.
            for (auto& [seq, pending] : c.unacked)
                if (now - pending.sentAt >= kResendMs)
                {
                    pending.sentAt = now;
                    SendRaw(c.address, pending.datagram.data(), pending.datagram.size());
                }
            // A keep-alive has no sequence number and is not acknowledged.
            if (now - c.lastSent >= kKeepAliveMs)
                SendKind(c.address, kKeepAlive);
            ++i;
        }
    }

    // The network thread's loop. It reads fd without the lock while polling, which works because
    // Startup sets fd before the thread starts and Shutdown closes it only after the join.
    void Run()
    {
        // Larger than the largest UDP payload over IPv4, so no datagram is cut short.
        std::vector<uint8_t> buffer(65536);
        while (running.load())
        {
            pollfd p{fd, POLLIN, 0};
            // Waits without the mutex so that public calls can get in. The 10 ms limit keeps Tick
            // running on a quiet socket and lets the loop notice that running was cleared.
            const int ready = poll(&p, 1, 10);
            std::lock_guard<std::mutex> lock(mutex);
            const Time now = GetTime();
            if (ready > 0)
                for (;;)
                {
                    sockaddr_in from{};
                    socklen_t fromLength = sizeof from;
                    const ssize_t got = recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
                    // Reads until nothing is left. A result of 0 is an empty datagram, not the
                    // end, and Handle ignores it.
                    if (got < 0)
                        break;
                    SystemAddress sender;
                    sender.binaryAddress = from.sin_addr.s_addr;
                    sender.port = ntohs(from.sin_port);
                    Handle(sender, buffer.data(), static_cast<size_t>(got), now);
                }
            Tick(now);
        }
    }

    // Builds the datagram, sends it at once and, if reliable, keeps it for Tick to resend. The
    // three reliable kinds are treated alike: the receiver delivers them in order.
    bool SendMessage(Connection& c, const uint8_t* data, uint32_t length, PacketReliability reliability)
    {
        const bool reliable =
            reliability == RELIABLE || reliability == RELIABLE_ORDERED || reliability == RELIABLE_SEQUENCED;
        std::vector<uint8_t> d(6 + length);
        d[0] = kData;
        d[1] = reliable ? 1 : 0;
        const uint32_t seq = reliable ? c.nextReliableOut++ : c.nextUnreliableOut++;
        PutU32(&d[2], seq);
        std::memcpy(d.data() + 6, data, length);
        SendRaw(c.address, d.data(), d.size());
        // Moves the buffer into the map, so this has to come after the sending.
        if (reliable)
            c.unacked.emplace(seq, Connection::Pending{std::move(d), GetTime()});
        return true;
    }
};

RakPeer::RakPeer() : m_State(std::make_unique<State>())
{
    // Each draw gives 32 bits, so two make up the 64-bit guid. It is set here only and survives a
    // Shutdown and a new Startup.
    std::random_device random;
    m_State->guid.g = (static_cast<uint64_t>(random()) << 32) | random();
    m_State->guid.systemIndex = 0;
    m_State->owner = this;
}

RakPeer::~RakPeer()
{
    // The thread has to be joined before State goes, since destroying a joinable std::thread ends
    // the program. Without a running peer this does nothing.
    Shutdown(0);
}

StartupResult RakPeer::Startup(uint16_t maxConnections, const SocketDescriptor& socketDescriptor)
{
    State& s = *m_State;
    if (s.started)
        return RAKNET_ALREADY_STARTED;
    if (maxConnections == 0 || maxConnections > kMaxConnections)
        return INVALID_MAX_CONNECTIONS;
    SystemAddress bind;
    // An empty host means loopback, so other machines can connect only if the caller names an
    // address. Host names are not accepted here.
    if (!bind.SetBinaryAddress(socketDescriptor.hostAddress.empty() ? "127.0.0.1"
                                                                    : socketDescriptor.hostAddress.c_str()))
        return INVALID_SOCKET_DESCRIPTORS;
    bind.port = socketDescriptor.port;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SOCKET_FAILED_TO_BIND;
    sockaddr_in address = ToSockaddr(bind);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(fd);
        return error == EADDRINUSE ? SOCKET_PORT_ALREADY_IN_USE : SOCKET_FAILED_TO_BIND;
    }
    // With port 0 the system picks a free port; reading the address back gives bound the real one.
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fd = fd;
    s.bound.binaryAddress = address.sin_addr.s_addr;
    s.bound.port = ntohs(address.sin_port);
    s.maxConnections = maxConnections;
    s.connections.reserve(maxConnections);
    s.started = true;
    // Has to be set before the thread starts, or Run could find it false and return at once.
    s.running.store(true);
    s.thread = std::thread([&s] { s.Run(); });
    return RAKNET_STARTED;
}

// Tells connected peers once, stops the thread and frees what is left. It does not wait for acks.
// The incoming password and limit, the timeout and the registered RPCs stay for the next Startup.
void RakPeer::Shutdown(uint32_t, uint8_t, PacketPriority)
{
    State& s = *m_State;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.started)
            return;
        for (auto& c : s.connections)
            if (c->connected)
                s.SendKind(c->address, kDisconnect);
        s.running.store(false);
    }
    // The mutex is released by now: Run needs it to finish its round, so joining with it held
    // could wait for ever.
    s.thread.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    close(s.fd);
    s.fd = -1;
    s.started = false;
    s.bound = UNASSIGNED_SYSTEM_ADDRESS;
    s.connections.clear();
    for (Packet* p : s.queue)
    {
        delete[] p->data;
        delete p;
    }
    s.queue.clear();
}

bool RakPeer::IsActive() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->started;
}

void RakPeer::SetMaximumIncomingConnections(uint16_t count)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->maxIncoming = count;
}

void RakPeer::SetIncomingPassword(const char* password, int length)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    // A null password or a length of zero or less clears it. The length is taken as given, so zero
    // bytes may occur inside, and anything past 255 bytes is cut off.
    const size_t n = password != nullptr && length > 0 ? static_cast<size_t>(length) : 0;
    m_State->incomingPassword.assign(password != nullptr ? password : "",
                                     n < kMaxPasswordBytes ? n : kMaxPasswordBytes);
}

void RakPeer::SetTimeoutTime(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->timeoutMs = ms;
}

void RakPeer::SetOccasionalPing(bool)
{
    // Connections are kept alive and timed out whatever this says.
}

bool RakPeer::HasIncomingPassword() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return !m_State->incomingPassword.empty();
}

uint16_t RakPeer::GetMaximumNumberOfPeers() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->maxConnections;
}

// Only records the attempt, and the network thread does the sending. True therefore means accepted
// for trying; the outcome arrives later as a packet from Receive.
bool RakPeer::Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned attempts,
                      unsigned intervalMs)
{
    SystemAddress target;
    if (!Resolve(host, port, target))
        return false;
    State& s = *m_State;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started)
        return false;
    if (State::Connection* existing = s.Find(target))
    {
        // An attempt to this address is already under way; a second one is refused and the first
        // goes on.
        if (!existing->connected)
            return false;
        const uint8_t event = ID_ALREADY_CONNECTED;
        s.Push(&event, 1, target, existing->guid);
        return true;
    }
    if (s.connections.size() >= s.maxConnections)
        return false;
    auto c = std::make_unique<State::Connection>();
    c->address = target;
    // Zero attempts counts as one.
    c->attemptsLeft = attempts > 0 ? attempts : 1;
    c->intervalMs = intervalMs;
    // Zero is long past on the clock, so the next Tick sends the first request.
    c->nextAttempt = 0;
    const size_t n = password != nullptr && passwordLength > 0 ? static_cast<size_t>(passwordLength) : 0;
    c->password.assign(password != nullptr ? password : "", n < kMaxPasswordBytes ? n : kMaxPasswordBytes);
    s.connections.push_back(std::move(c));
    return true;
}

// Also cancels an attempt still under way. No event is queued on this side, and without the
// notification the other side finds out only by its timeout.
void RakPeer::CloseConnection(const SystemAddress& target, bool sendNotification, uint8_t, PacketPriority)
{
    State& s = *m_State;
    std::lock_guard<std::mutex> lock(s.mutex);
    State::Connection* c = s.Find(target);
    if (c == nullptr)
        return;
    if (sendNotification && c->connected)
        s.SendKind(target, kDisconnect);
    s.Remove(c);
}

bool RakPeer::IsConnected(const SystemAddress& target) const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    const State::Connection* c = m_State->Find(target);
    return c != nullptr && c->connected;
}

uint16_t RakPeer::NumberOfConnections() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    uint16_t n = 0;
    for (const auto& c : m_State->connections)
        n = static_cast<uint16_t>(n + (c->connected ? 1 : 0));
    return n;
}

// Needs no connection to the target. The answer, if one comes, is queued as an ID_PONG packet; a
// lost ping is not repeated.
bool RakPeer::Ping(const char* host, uint16_t port)
{
    SystemAddress target;
    if (!Resolve(host, port, target))
        return false;
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (!m_State->started)
        return false;
    uint8_t d[9] = {kUnconnectedPing};
    PutU64(d + 1, GetTime());
    m_State->SendRaw(target, d, sizeof d);
    return true;
}

// Sends whole bytes, so a receiver that needs the exact bit count must find it in the message, as
// WriteRPCPacket arranges.
bool RakPeer::Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability,
                   uint8_t orderingChannel, const SystemAddress& target, bool broadcast)
{
    return Send(stream->GetData(), stream->GetNumberOfBytesUsed(), priority, reliability, orderingChannel, target,
                broadcast);
}

// Priority and ordering channel are ignored: all reliable messages to one system share a single
// sequence. With broadcast set, target is the one left out, and an address that matches no
// connection leaves out none. True means sent to at least one system.
bool RakPeer::Send(const uint8_t* data, uint32_t length, PacketPriority, PacketReliability reliability, uint8_t,
                   const SystemAddress& target, bool broadcast)
{
    if (length == 0 || length > kMaxMessageBytes)
        return false;
    State& s = *m_State;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started)
        return false;
    bool sent = false;
    // SendMessage stands to the left of the || so that it runs for each match; the other way
    // round, the first success would skip the rest.
    for (auto& c : s.connections)
        if (c->connected && (broadcast ? !(c->address == target) : c->address == target))
            sent = s.SendMessage(*c, data, length, reliability) || sent;
    return sent;
}

// Does not wait: null means the queue is empty. The packet now belongs to the caller, who returns
// it through DeallocatePacket.
Packet* RakPeer::Receive()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (m_State->queue.empty())
        return nullptr;
    Packet* packet = m_State->queue.front();
    m_State->queue.pop_front();
    return packet;
}

void RakPeer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

// Registering a name again replaces its function.
void RakPeer::RegisterAsRemoteProcedureCall(const char* name, RPCFunction function)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->rpcs[name] = function;
}

namespace
{
constexpr uint32_t kMaxRPCName = 256;
}

// Layout: if a time is given, ID_TIMESTAMP and eight bytes of time; then ID_RPC, the name, the bit
// count and the parameter bits.
void RakPeer::WriteRPCPacket(BitStream& out, const char* name, const BitStream* parameters, const Time* timestamp)
{
    if (timestamp != nullptr)
    {
        out.Write(static_cast<uint8_t>(ID_TIMESTAMP));
        out.WriteNetworkOrder(*timestamp);
    }
    out.Write(static_cast<uint8_t>(ID_RPC));
    StringCompressor::Instance()->EncodeString(name, kMaxRPCName, &out);
    const uint32_t bits = parameters != nullptr ? parameters->GetNumberOfBitsUsed() : 0;
    // Packets travel as whole bytes, so 13 parameter bits need their count to be told from the
    // padding.
    out.WriteNetworkOrder(bits);
    if (parameters != nullptr)
        out.Write(*parameters);
}

bool RakPeer::RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
                  uint8_t orderingChannel, const SystemAddress& target, bool broadcast, const Time* timestamp)
{
    BitStream out;
    WriteRPCPacket(out, name, parameters, timestamp);
    return Send(&out, priority, reliability, orderingChannel, target, broadcast);
}

// Decodes what WriteRPCPacket wrote and calls the registered function on the caller's thread.
// Returns null on success, otherwise an error text that still belongs to the peer.
const char* RakPeer::HandleRPCPacket(const uint8_t* data, uint32_t length, const SystemAddress& sender)
{
    BitStream in(data, length);
    uint8_t id = 0;
    Time timestamp = 0;
    // Nine bytes are the ID and the time. A shorter packet with this ID skips the branch and then
    // fails the ID_RPC test below.
    if (length >= 9 && data[0] == ID_TIMESTAMP)
    {
        in.IgnoreBytes(1);
        in.ReadNetworkOrder(timestamp);
    }
    char name[kMaxRPCName];
    uint32_t bits = 0;
    if (!in.Read(id) || id != ID_RPC || !StringCompressor::Instance()->DecodeString(name, sizeof name, &in) ||
        !in.ReadNetworkOrder(bits) || bits > in.GetNumberOfUnreadBits())
        return "RPC packet is malformed";
    RPCFunction function = nullptr;
    {
        // Locked for the lookup only. The function is called after the release, so it can use Send
        // and other locking methods of recipient.
        std::lock_guard<std::mutex> lock(m_State->mutex);
        auto it = m_State->rpcs.find(name);
        if (it == m_State->rpcs.end())
        {
            m_State->rpcError = std::string("RPC ") + name + " is not registered";
            return m_State->rpcError.c_str();
        }
        function = it->second;
    }
    // Rounded up to whole bytes plus one, so the buffer is never empty: 13 bits give 3 bytes and 0
    // bits give 1. It lives only until the function returns.
    std::vector<uint8_t> input((bits + 7) / 8 + 1);
    in.ReadBits(input.data(), bits, false);
    RPCParameters parameters;
    parameters.input = input.data();
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    parameters.remoteTimestamp = timestamp;
    parameters.recipient = this;
    function(&parameters);
    return nullptr;
}

// No list of plugins is kept here; the plugin is just handed this peer's pointer.
void RakPeer::AttachPlugin(PluginInterface* plugin)
{
    if (plugin != nullptr)
        plugin->OnAttach(this);
}

void RakPeer::DetachPlugin(PluginInterface* plugin)
{
    if (plugin != nullptr)
        plugin->OnDetach();
}

// The address actually bound, with the real port; unassigned before Startup and after Shutdown.
SystemAddress RakPeer::GetInternalID() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->bound;
}

RakNetGUID RakPeer::GetMyGUID() const
{
    // Needs no lock, as the guid is written only in the constructor.
    return m_State->guid;
}

SystemAddress RakPeer::GetExternalID(const SystemAddress&) const
{
    // The argument is ignored and the locally bound address is returned.
    return GetInternalID();
}

// The unassigned address stands for this peer itself. An attempt not yet accepted gives the
// unassigned guid, because the remote one arrives with the accept.
RakNetGUID RakPeer::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    if (address == UNASSIGNED_SYSTEM_ADDRESS)
        return m_State->guid;
    std::lock_guard<std::mutex> lock(m_State->mutex);
    for (const auto& c : m_State->connections)
        if (c->address == address)
            return c->guid;
    return UNASSIGNED_RAKNET_GUID;
}

// Puts a packet into the local queue as if it had been received; nothing goes out on the network.
// The bytes are copied and the queue's bound applies.
void RakPeer::PushPacket(const uint8_t* data, uint32_t length, const SystemAddress& from)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->Push(data, length, from, UNASSIGNED_RAKNET_GUID);
}

// Counts over the peer's whole life; Shutdown does not reset it.
uint64_t RakPeer::DroppedPacketCount() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->dropped;
}

// Sends nothing: it queues a local ID_NAT_TARGET_NOT_CONNECTED packet with the target's guid in
// the eight bytes after the ID. True means only that this was passed to the queue.
bool NatPunchthroughClient::OpenNAT(RakNetGUID target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    uint8_t packet[9] = {ID_NAT_TARGET_NOT_CONNECTED};
    PutU64(packet + 1, target.g);
    m_Peer->PushPacket(packet, sizeof packet, facilitator);
    return true;
}
bool ResolveIPv4(const char* host, SystemAddress& address)
{
    // Resolve writes both fields, so the present port is passed in to keep it. On failure address
    // is unchanged.
    return Resolve(host, address.port, address);
}

// Send reaches connected systems only, so a connection to the tester has to exist first; otherwise
// the result is false.
bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    const uint8_t request = ID_NAT_TYPE_DETECTION_REQUEST;
    return m_Peer != nullptr && m_Peer->Send(&request, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, tester, false);
}
} // namespace RakNet
