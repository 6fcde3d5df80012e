#pragma once
// One ICMP echo over a datagram ICMP socket (IPv4 or IPv6), which Linux grants only to the groups
// of net.ipv4.ping_group_range: a refused socket ends the echo at once.
#include <cstdint>
#include <string>

namespace Sockets
{
struct EchoResult
{
    // The round trip in milliseconds, or -1.
    int32_t timeMs = -1;
    // Why it failed (empty on success).
    std::string error;
    // The failure carries a system error (`systemError`): it is printed, not logged.
    bool printed = false;
    int systemError = 0;
};

// The 64-byte echo request: type 8 (IPv4) or 128 (IPv6), 'X' from byte 8 to 62, the Internet
// checksum in bytes 2 and 3 for IPv4.
void BuildEchoRequest(uint8_t (&packet)[64], bool ipv6);
uint16_t InternetChecksum(const uint8_t* data, size_t length);

// Resolves `host` (a dotted IPv4, an IPv6 text or a name), sends one request and waits up to 1 s
// for the answer. IPv4-mapped IPv6 addresses are refused.
EchoResult Echo(const char* host);
} // namespace Sockets
