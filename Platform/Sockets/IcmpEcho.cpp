/*
 * Sends one 64-byte ICMP echo request to a host and times the answer. Echo resolves the name,
 * opens a datagram ICMP socket of the address's family, connects it, sends the packet that
 * BuildEchoRequest fills and waits in recv. EchoResources owns the address list and the socket, so
 * an early return needs no cleanup of its own. Failures leave through Failed with the time still
 * at -1, except a failing close, which keeps the measured time.
 */
#include "Platform/Sockets/IcmpEcho.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace Sockets
{
namespace
{
// The steady clock is used so that a change of the wall clock cannot distort a round trip; only
// differences of two readings mean anything.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Callers pass errno as an argument, so it is read before the EchoResources destructor runs close,
// which could overwrite it.
EchoResult Failed(const char* text, bool printed = false, int error = 0)
{
    EchoResult result;
    result.error = text;
    result.printed = printed;
    result.systemError = error;
    return result;
}

// Frees the resolved list and closes the socket on every way out.
struct EchoResources
{
    addrinfo* resolved = nullptr;
    int socketFD = -1;
    ~EchoResources()
    {
        if (socketFD >= 0)
            close(socketFD);
        if (resolved != nullptr)
            freeaddrinfo(resolved);
    }
};

bool IsIPv4Mapped(const addrinfo& entry)
{
    if (entry.ai_family != AF_INET6 || entry.ai_addr == nullptr)
        return false;
    const in6_addr& address = reinterpret_cast<const sockaddr_in6*>(entry.ai_addr)->sin6_addr;
    return IN6_IS_ADDR_V4MAPPED(&address);
}
} // namespace

uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(data[i]) << 8 | data[i + 1];
    // An odd last byte counts as the high half of a word whose low half is zero.
    if ((length & 1) != 0)
        sum += static_cast<uint32_t>(data[length - 1]) << 8;
    // Carries are folded back into the low 16 bits. The IPv4 request sums to 0x9B148, which folds
    // to 0xB151 and inverts to 0x4EAE. It loops because a fold can carry again: 0x1FFFF gives
    // 0x10000, then 1.
    while ((sum >> 16) != 0)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(uint8_t (&packet)[64], bool ipv6)
{
    // The checksum field must be zero while the sum is taken; byte 63 also stays zero.
    std::memset(packet, 0, sizeof packet);
    packet[0] = ipv6 ? 128 : 8;
    std::memset(packet + 8, 'X', 55);
    // An ICMPv6 checksum also covers the IP addresses, which are not known here; the kernel fills
    // it in.
    if (ipv6)
        return;
    const uint16_t checksum = InternetChecksum(packet, sizeof packet);
    packet[2] = static_cast<uint8_t>(checksum >> 8);
    packet[3] = static_cast<uint8_t>(checksum);
}

EchoResult Echo(const char* host)
{
    EchoResources resources;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    if (host == nullptr || getaddrinfo(host, nullptr, &hints, &resources.resolved) != 0 ||
        resources.resolved == nullptr)
        return Failed("Incorrectly formatted IP address.");
    const addrinfo& target = *resources.resolved;
    if (IsIPv4Mapped(target))
        return Failed("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
    const bool ipv6 = target.ai_family == AF_INET6;
    resources.socketFD =
        socket(target.ai_family, SOCK_DGRAM | SOCK_CLOEXEC, ipv6 ? static_cast<int>(IPPROTO_ICMPV6) : IPPROTO_ICMP);
    if (resources.socketFD < 0)
        // EACCES or EPERM: outside the ping group range; ends here like any other refusal.
        return Failed("Cannot open socket", false, errno);
    const int bufferSize = 61440;
    setsockopt(resources.socketFD, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    timeval timeout{1, 0};
    // Without this timeout recv could block forever, so its failure ends the echo, while a refused
    // buffer size above is ignored.
    if (setsockopt(resources.socketFD, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
        return Failed("Ping: Error setting socket options", false, errno);
    if (connect(resources.socketFD, target.ai_addr, target.ai_addrlen) != 0)
        return Failed("Ping: Error during connect", true, errno);
    uint8_t packet[64];
    BuildEchoRequest(packet, ipv6);
    const int64_t start = NowMs();
    if (send(resources.socketFD, packet, sizeof packet, 0) != static_cast<ssize_t>(sizeof packet))
        return Failed("Ping: Error sending ICMP packet", true, errno);
    uint8_t answer[64];
    const ssize_t received = recv(resources.socketFD, answer, sizeof answer, 0);
    if (received < 0)
        return Failed("Ping: Error receiving ICMP packet response. Possibly a timeout.", true, errno);
    if (received == 0)
        return Failed("Ping: Nothing to receive", true, 0);
    EchoResult result;
    // An answer within the same millisecond gives 0, which is a valid time.
    result.timeMs = static_cast<int32_t>(NowMs() - start);
    // The descriptor is taken out of the guard first, so that the destructor does not close it a
    // second time.
    const int socketFD = resources.socketFD;
    resources.socketFD = -1;
    if (close(socketFD) != 0)
    {
        result.error = "Ping: Error closing socket";
        result.printed = true;
        result.systemError = errno;
    }
    return result;
}
} // namespace Sockets
