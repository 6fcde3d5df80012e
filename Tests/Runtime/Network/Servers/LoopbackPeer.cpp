/*
 * Wraps a RakNet peer whose received packets are kept as raw bytes, and decodes remote calls from
 * them on demand. Drain moves what has arrived into the lists, and the queries look only at those
 * lists, so a caller must drain first.
 */
#include "Tests/Runtime/Network/Servers/LoopbackPeer.h"

#include "Platform/RakNet/StringCompressor.h"

#include <cstdio>
#include <cstdlib>

std::unique_ptr<ReceivedRPC> ParseRPC(const std::vector<uint8_t>& packet)
{
    RakNet::BitStream in(packet.data(), static_cast<uint32_t>(packet.size()));
    auto call = std::make_unique<ReceivedRPC>();
    uint8_t id = 0;
    if (!in.Read(id))
        return nullptr;
    // A timed call puts its time before the real message ID, so a second ID is read.
    if (id == RakNet::ID_TIMESTAMP)
    {
        call->timed = true;
        if (!in.ReadNetworkOrder(call->time) || !in.Read(id))
            return nullptr;
    }
    char name[256];
    uint32_t bits = 0;
    if (id != RakNet::ID_RPC || !RakNet::StringCompressor::Instance()->DecodeString(name, sizeof name, &in) ||
        !in.ReadNetworkOrder(bits) || bits > in.GetNumberOfUnreadBits())
        return nullptr;
    call->name = name;
    // Rounds up to whole bytes plus one spare, so a call without parameters still has a buffer: 0
    // bits give 1 byte, 32 bits give 5.
    std::vector<uint8_t> bytes((bits + 7) / 8 + 1);
    in.ReadBits(bytes.data(), bits, false);
    call->parameters.WriteBits(bytes.data(), bits, false);
    return call;
}

LoopbackPeer::LoopbackPeer() : peer(RakNet::RakPeerInterface::GetInstance())
{
    // Without its socket every test and server built on it is meaningless: stop at once, loudly.
    if (peer->Startup(4, RakNet::SocketDescriptor{}) != RakNet::RAKNET_STARTED)
    {
        std::fprintf(stderr, "LoopbackPeer: the kit peer could not start on loopback\n");
        std::abort();
    }
    peer->SetMaximumIncomingConnections(4);
}

LoopbackPeer::~LoopbackPeer()
{
    RakNet::RakPeerInterface::DestroyInstance(peer);
}

void LoopbackPeer::Drain()
{
    while (RakNet::Packet* p = peer->Receive())
    {
        // Copied before the packet is given back. Both lists grow together, so one index finds a
        // packet and its sender.
        packets.emplace_back(p->data, p->data + p->length);
        senders.push_back(p->systemAddress);
        peer->DeallocatePacket(p);
    }
}

std::vector<ReceivedRPC> LoopbackPeer::Calls(const std::string& name) const
{
    std::vector<ReceivedRPC> out;
    for (const std::vector<uint8_t>& packet : packets)
        if (std::unique_ptr<ReceivedRPC> call = ParseRPC(packet); call != nullptr && call->name == name)
            out.push_back(std::move(*call));
    return out;
}

bool LoopbackPeer::Received(uint8_t id) const
{
    for (const std::vector<uint8_t>& packet : packets)
        if (!packet.empty() && packet[0] == id)
            return true;
    return false;
}
