#pragma once
// The machine's own IPv4 address as the operating system's sockets see it. Never blocks: the
// routing probe is a UDP socket connected to an outside address (no datagram goes out); offline,
// the interface list answers.
#include <cstddef>
#include <string>
#include <vector>

namespace Sockets
{
// The dotted IPv4 addresses of interfaces that are up, "127.0.0.1" left out, at most `max`, in the
// system's order. Failures go to `printError` (text, then the system's error description).
std::vector<std::string> InterfaceIPv4Addresses(size_t max = 10);

// The local address of a UDP socket connected to `probeAddress` (dotted IPv4) port 80; when that
// fails, the first interface address; else "0.0.0.0".
std::string LocalIPv4Address(const char* probeAddress);

// Where the layer's failures are printed: the text and the system's error description (the text
// alone for error 0); stderr by default.
using ErrorPrinter = void (*)(const char* text, int error);
void SetErrorPrinter(ErrorPrinter printer);
void PrintError(const char* text, int error);
} // namespace Sockets
