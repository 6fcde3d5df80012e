#include "Platform/Sockets/LocalAddress.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Sockets
{
namespace
{
void PrintToStderr(const char* text, int error)
{
    if (error != 0)
        std::fprintf(stderr, "%s: %s\n", text, std::strerror(error));
    else
        std::fprintf(stderr, "%s\n", text);
}

// Atomic, so one thread may swap the printer while others print. It never holds null, which lets
// PrintError call it unchecked.
std::atomic<ErrorPrinter> g_Printer{&PrintToStderr};

// The first interface address, or `fallback`.
std::string FirstInterfaceAddress(const std::string& fallback)
{
    // An empty list means either that the query failed or that no interface qualified; both give
    // the fallback.
    const std::vector<std::string> addresses = InterfaceIPv4Addresses();
    return addresses.empty() ? fallback : addresses.front();
}
} // namespace

void SetErrorPrinter(ErrorPrinter printer)
{
    g_Printer.store(printer != nullptr ? printer : &PrintToStderr);
}

void PrintError(const char* text, int error)
{
    g_Printer.load()(text, error);
}

std::vector<std::string> InterfaceIPv4Addresses(size_t max)
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        PrintError("Error getting interface addresses", errno);
        return out;
    }
    // `max` limits the addresses accepted, not the entries visited; 0 gives an empty list.
    for (const ifaddrs* entry = list; entry != nullptr && out.size() < max; entry = entry->ifa_next)
    {
        // An interface can have no address at all, so the null test must come before the family is
        // read; the family test in turn makes the cast below valid.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        // The longest dotted address has 15 characters, plus the terminator.
        char text[16] = {};
        const in_addr& address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr)
        {
            std::printf("%s: inet_ntop failed!\n", entry->ifa_name);
            continue;
        }
        // Only this exact text is dropped; another address of the loopback range would stay in the
        // list.
        if (std::strcmp(text, "127.0.0.1") != 0)
            out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

std::string LocalIPv4Address(const char* probeAddress)
{
    const std::string unknown = "0.0.0.0";
    const int socketFD = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFD <= 0)
    {
        PrintError("GetLocalIP: Error setting socket", errno);
        if (socketFD == 0)
            close(socketFD);
        return unknown;
    }
    sockaddr_in probe{};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    // Connecting a UDP socket only picks the route: nothing is sent and nothing waits.
    const bool parsed = probeAddress != nullptr && inet_pton(AF_INET, probeAddress, &probe.sin_addr) == 1;
    // inet_pton does not set errno for malformed text, so a value is supplied for the message
    // below.
    if (!parsed)
        errno = EINVAL;
    if (!parsed || connect(socketFD, reinterpret_cast<const sockaddr*>(&probe), sizeof probe) != 0)
    {
        // errno is handed over before close, which could change it.
        PrintError("GetLocalIP: Error during connect", errno);
        close(socketFD);
        return FirstInterfaceAddress(unknown);
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(socketFD, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        PrintError("GetLocalIP: Error using getsockname", errno);
        close(socketFD);
        return FirstInterfaceAddress(unknown);
    }
    close(socketFD);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return text;
}
} // namespace Sockets
