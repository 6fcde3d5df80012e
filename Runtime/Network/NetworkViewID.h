#pragma once
// The name of a networked object and its packed form in the state and RPC streams.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

namespace RakNet
{
class BitStream;
}

struct NetworkViewID
{
    enum Type : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = kAllocated;

    bool operator==(const NetworkViewID&) const = default;
    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    core::string ToString() const;

    static const char* GetTypeString() { return "NetworkViewID"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(type, "m_Type");
    }
};
static_assert(sizeof(NetworkViewID) == 12, "a view ID crosses to scripts as 12 bytes");

// 16 bits (scene: ID below 1024 and prefix up to 15; allocated: ID up to 16383) or 32 bits (scene:
// ID up to 16383, prefix up to 32767; allocated: ID up to 536870911). An ID outside every form
// writes nothing and answers false.
bool WritePackedViewID(RakNet::BitStream& stream, const NetworkViewID& viewID);
// False, with an all-zero ID, when the stream runs short or holds the never-written prefix 1 1.
bool ReadPackedViewID(RakNet::BitStream& stream, NetworkViewID& viewID);
