#pragma once
// The connection tester service of the tests, on a loopback kit peer: it answers a NAT-type
// request with the type it was given and a port probe request with the probe's answer.
#include "Tests/Runtime/Network/Servers/LoopbackPeer.h"

#include <cstdint>
#include <vector>

class TestConnectionTester
{
  public:
    explicit TestConnectionTester(uint8_t natType) : m_NATType(natType) {}
    // Answers what arrived since the last call.
    void Serve();
    RakNet::SystemAddress Address() const { return m_Peer.Address(); }
    // The ports the port probe requests named.
    const std::vector<uint32_t>& ProbedPorts() const { return m_ProbedPorts; }

  private:
    LoopbackPeer m_Peer;
    uint8_t m_NATType;
    size_t m_Handled = 0;
    std::vector<uint32_t> m_ProbedPorts;
};
