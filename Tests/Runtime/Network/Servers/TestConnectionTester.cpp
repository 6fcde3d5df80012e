/*
 * Answers the two kinds of request a connection tester gets, working through the peer's kept
 * packets. The index of the next packet outlives each call, so none is answered twice.
 */
#include "Tests/Runtime/Network/Servers/TestConnectionTester.h"

#include "Runtime/Network/ConnectionTester.h"

void TestConnectionTester::Serve()
{
    m_Peer.Drain();
    for (; m_Handled < m_Peer.packets.size(); ++m_Handled)
    {
        const std::vector<uint8_t>& packet = m_Peer.packets[m_Handled];
        const RakNet::SystemAddress& from = m_Peer.senders[m_Handled];
        if (packet.empty())
            continue;
        if (packet[0] == RakNet::ID_NAT_TYPE_DETECTION_REQUEST)
        {
            const uint8_t answer[] = {RakNet::ID_NAT_TYPE_DETECTION_RESULT, m_NATType};
            m_Peer.peer->Send(answer, sizeof answer, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, from, false);
        }
        else if (packet[0] == ConnectionTester::kPortProbeRequest && packet.size() >= 5)
        {
            // The port follows the ID byte as four bytes, highest first, hence the minimum size of
            // 5: 0, 0, 0x1F, 0x90 gives 8080.
            m_ProbedPorts.push_back(static_cast<uint32_t>(packet[1]) << 24 | static_cast<uint32_t>(packet[2]) << 16 |
                                    static_cast<uint32_t>(packet[3]) << 8 | packet[4]);
            const uint8_t answer[] = {ConnectionTester::kPortProbeAnswer};
            m_Peer.peer->Send(answer, sizeof answer, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, from, false);
        }
    }
}
