/*
 * Checks the socket helpers at two levels. The echo packet is built in memory and compared byte by
 * byte, while the address lookups run against the machine's real interfaces and routes.
 * Expectations therefore hold with or without a network.
 */
#include "Platform/Sockets/IcmpEcho.h"
#include "Platform/Sockets/LocalAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace
{
bool IsDottedIPv4(const std::string& text)
{
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}
} // namespace

TEST(IcmpEchoTest, RequestsCarryTheInternetChecksum)
{
    // The worked example of the checksum's definition: 0xddf2 summed, 0x220d complemented.
    const uint8_t example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(Sockets::InternetChecksum(example, sizeof example), 0x220d);
    // An odd last byte counts as the high half of a word: 0x01 sums as 0x0100, whose complement is
    // 0xFEFF.
    const uint8_t odd[] = {0x01};
    EXPECT_EQ(Sockets::InternetChecksum(odd, 1), 0xFEFF);

    uint8_t v4[64];
    Sockets::BuildEchoRequest(v4, false);
    EXPECT_EQ(v4[0], 8);
    EXPECT_EQ(v4[1], 0);
    EXPECT_EQ(v4[8], 'X');
    EXPECT_EQ(v4[62], 'X');
    EXPECT_EQ(v4[63], 0);
    EXPECT_EQ(Sockets::InternetChecksum(v4, sizeof v4), 0) << "a packet with its checksum sums to all ones";
    uint8_t v6[64];
    Sockets::BuildEchoRequest(v6, true);
    EXPECT_EQ(v6[0], 128);
    // ICMPv6 checksums also cover the IP addresses, which the builder is not given, so the field
    // stays zero.
    EXPECT_EQ(v6[2], 0);
    EXPECT_EQ(v6[3], 0);
}

TEST(IcmpEchoTest, AnIPv4MappedAddressIsRefused)
{
    const Sockets::EchoResult result = Sockets::Echo("::ffff:127.0.0.1");
    EXPECT_EQ(result.timeMs, -1);
    EXPECT_EQ(result.error, "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
}

TEST(LocalAddressTest, TheRouteOrTheInterfacesAnswerWithoutBlocking)
{
    const std::vector<std::string> interfaces = Sockets::InterfaceIPv4Addresses();
    EXPECT_LE(interfaces.size(), 10u);
    for (const std::string& address : interfaces)
    {
        EXPECT_TRUE(IsDottedIPv4(address)) << address;
        EXPECT_NE(address, "127.0.0.1");
    }
    EXPECT_LE(Sockets::InterfaceIPv4Addresses(1).size(), 1u);

    static std::vector<std::string> s_Printed;
    // The list is static so that the lambda can reach it without a capture.
    Sockets::SetErrorPrinter([](const char* text, int) { s_Printed.emplace_back(text); });
    // Towards loopback the route's own address is loopback.
    EXPECT_EQ(Sockets::LocalIPv4Address("127.0.0.1"), "127.0.0.1");
    EXPECT_TRUE(s_Printed.empty());
    // A probe that cannot be connected: the first interface, or "0.0.0.0".
    const std::string fallback = Sockets::LocalIPv4Address("not an address");
    EXPECT_EQ(fallback, interfaces.empty() ? "0.0.0.0" : interfaces.front());
    EXPECT_EQ(s_Printed, std::vector<std::string>{"GetLocalIP: Error during connect"});
    // Offline or not, an outside probe gives a dotted address.
    EXPECT_TRUE(IsDottedIPv4(Sockets::LocalIPv4Address("192.0.2.1")));
    // The printer is global and would otherwise stay set for later tests.
    Sockets::SetErrorPrinter(nullptr);
}
