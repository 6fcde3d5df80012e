#pragma once
// A network manager in the manager table over a time manager on a fake clock, and a scripted
// behaviour on an active game object that records the script messages the manager sends.
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Network/Servers/LoopbackPeer.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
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

    // Updates the manager and drains the peers until `done` holds (false after 5 s).
    bool Pump(const std::function<bool()>& done, std::initializer_list<LoopbackPeer*> peers);
    // The manager as a loopback server that `client` joined (connected and said hello).
    void StartServer();
    void Join(LoopbackPeer& client);
    // The manager as the client of `server`, a bare kit peer that answers the hello with an
    // initialization (server player 0, this one 1, batches 0 and 1 of 50).
    void ConnectTo(LoopbackPeer& server);
    uint16_t m_ServerPort = 0;

    TimeManager* m_Time = nullptr;
    NetworkManager* m_Manager = nullptr;
    GameObject* m_Listener = nullptr;
};

// The manager as a loopback server with two players joined: A (player 1, batches 0 and 1) and B
// (player 2, batches 2 and 3); the console captured.
class NetworkServerTest : public NetworkManagerTest
{
  protected:
    void SetUp() override;

    ConsoleCapture m_Console;
    LoopbackPeer m_A;
    LoopbackPeer m_B;
};
