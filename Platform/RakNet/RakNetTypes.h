#pragma once
// Addresses, GUIDs, packets and the event IDs the kit reports.
#include <cstdint>
#include <string>

namespace RakNet
{
// Event IDs (the first byte of a packet the peer hands out).
enum MessageID : uint8_t
{
    ID_CONNECTED_PONG = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_TARGET_UNRESPONSIVE = 70,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    ID_DATABASE_UPDATE_ROW = 75,
    ID_DATABASE_REMOVE_ROW = 76,
    ID_DATABASE_QUERY_REQUEST = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
    ID_NAT_TYPE_DETECTION_REQUEST = 107,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
    ID_USER_PACKET_ENUM = 134,
};

enum PacketPriority
{
    IMMEDIATE_PRIORITY,
    HIGH_PRIORITY,
    MEDIUM_PRIORITY,
    LOW_PRIORITY,
};

enum PacketReliability
{
    UNRELIABLE,
    UNRELIABLE_SEQUENCED,
    RELIABLE,
    RELIABLE_ORDERED,
    RELIABLE_SEQUENCED,
};

// An IPv4 address as stored on the wire (network byte order in memory) and a port (host order).
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    // "a.b.c.d" or "a.b.c.d:port".
    std::string ToString(bool withPort = true) const;
    // Sets the IPv4 from dotted text; false (unchanged) for anything else.
    bool SetBinaryAddress(const char* text);
    bool operator==(const SystemAddress&) const = default;
};

struct RakNetGUID
{
    uint64_t g = ~0ull;
    uint16_t systemIndex = 0xFFFF;

    std::string ToString() const;
    bool operator==(const RakNetGUID& other) const { return g == other.g; }
};

inline constexpr SystemAddress UNASSIGNED_SYSTEM_ADDRESS{};
inline constexpr RakNetGUID UNASSIGNED_RAKNET_GUID{};

// A received message; its bytes belong to the packet (released through the peer).
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
};

// Milliseconds on the monotonic clock (shared by the processes of one machine).
using Time = uint64_t;
Time GetTime();
} // namespace RakNet
