#pragma once
// A network manager in the manager table over a time manager on a fake clock, and a scripted
// behaviour on an active game object that records the script messages the manager sends.
#include "Platform/RakNet/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class NetworkManagerTest : public ::testing::Test
{
  protected:
    static inline double s_Now = 100.0;
    static double FakeClock() { return s_Now; }

    void SetUp() override;
    void TearDown() override;

    // A packet from `from` (127.0.0.1 and the port) handled by one update.
    void Feed(const std::vector<uint8_t>& bytes, uint16_t fromPort = 5000);
    void Feed(const RakNet::BitStream& stream, uint16_t fromPort = 5000);
    static RakNet::SystemAddress Loopback(uint16_t port);
    // The script messages since the last call, "script:<name>" each.
    std::vector<std::string> TakeScriptMessages();
    void Advance(double seconds);

    TimeManager* m_Time = nullptr;
    NetworkManager* m_Manager = nullptr;
    GameObject* m_Listener = nullptr;
};
