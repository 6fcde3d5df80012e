#pragma once
// A bare kit peer on loopback for the network tests and the test servers (no test framework).
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakPeer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A remote call as a kit peer received it.
struct ReceivedRPC
{
    std::string name;
    bool timed = false;
    RakNet::Time time = 0;
    RakNet::BitStream parameters;
};
// Null unless `packet` is a well-formed remote call ([27, time,] 11, name, bit count, bits).
std::unique_ptr<ReceivedRPC> ParseRPC(const std::vector<uint8_t>& packet);

// A kit peer on loopback that keeps every packet it receives, first byte and all.
struct LoopbackPeer
{
    LoopbackPeer();
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;
    void Drain();
    // The remote calls received so far named `name`.
    std::vector<ReceivedRPC> Calls(const std::string& name) const;
    bool Received(uint8_t id) const;
    RakNet::SystemAddress Address() const { return peer->GetInternalID(); }

    RakNet::RakPeer* peer;
    std::vector<std::vector<uint8_t>> packets;
    // Who sent each packet.
    std::vector<RakNet::SystemAddress> senders;
};
