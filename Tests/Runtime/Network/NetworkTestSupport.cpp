/*
 * Builds a network manager over a clock the tests move by hand, and gives two ways to drive it.
 * Feed puts a packet straight into the peer's queue and updates once; StartServer, Join and
 * ConnectTo work with a second peer over the loopback address and use Pump to wait for the
 * answers. SetUp must run first, as it creates the managers and the scripted listener, whose
 * messages come back through the shared event log.
 */
#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include "Runtime/Network/NetworkModule.h"

#include <chrono>
#include <thread>

namespace
{
// Registers the classes during static initialization, before any test runs; the variable exists
// only to make that call.
const bool s_NetworkClasses = AddSuiteClassList(&RegisterNetworkClasses);
}

void NetworkManagerTest::SetUp()
{
    // The clock is static and keeps the last test's time, so each test sets it back.
    s_Now = 100.0;
    m_Time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Time->SetPlatformClock(&FakeClock);
    m_Time->ResetTime(true);
    SetManagerByIndex(kTimeManager, m_Time);
    m_Manager =
        static_cast<NetworkManager*>(Object::Produce(TypeOf<NetworkManager>(), 0, kMemNetwork, kCreateObjectDefault));
    m_Manager->ResetDefaults();
    SetManagerByIndex(kNetworkManager, m_Manager);
    m_Listener = MakeGameObject("Listener", true);
    AddComponent<ScriptedComponent>(m_Listener)->scriptHasMethod = true;
    TestEventLog().clear();
}

void NetworkManagerTest::TearDown()
{
    DestroyGameObjectTree(m_Listener);
    DestroySingleObject(m_Manager);
    DestroySingleObject(m_Time);
    TestEventLog().clear();
}

RakNet::SystemAddress NetworkManagerTest::Loopback(uint16_t port)
{
    RakNet::SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

void NetworkManagerTest::Feed(const std::vector<uint8_t>& bytes, uint16_t fromPort)
{
    m_Manager->GetPeer().PushPacket(bytes.data(), static_cast<uint32_t>(bytes.size()), Loopback(fromPort));
    m_Manager->NetworkUpdate();
}

void NetworkManagerTest::Feed(const RakNet::BitStream& stream, uint16_t fromPort)
{
    Feed(std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()), fromPort);
}

std::vector<std::string> NetworkManagerTest::TakeScriptMessages()
{
    std::vector<std::string> out;
    for (const std::string& line : TestEventLog())
        if (line.rfind("script:", 0) == 0)
            out.push_back(line);
    TestEventLog().clear();
    return out;
}

void NetworkManagerTest::Advance(double seconds)
{
    s_Now += seconds;
    m_Time->Update();
}

// The wait is bounded by the real steady clock, because the fake one stands still here. Peers are
// drained before done is tested, so it sees what they received in this round.
bool NetworkManagerTest::Pump(const std::function<bool()>& done, std::initializer_list<LoopbackPeer*> peers)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until)
    {
        m_Manager->NetworkUpdate();
        for (LoopbackPeer* peer : peers)
            peer->Drain();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void NetworkManagerTest::StartServer()
{
    // Port 0 lets the system pick a free port, which the next line reads back for Join.
    ASSERT_EQ(m_Manager->InitializeServer(8, 0), 0);
    m_ServerPort = m_Manager->GetPeer().GetInternalID().port;
}

void NetworkManagerTest::Join(LoopbackPeer& client)
{
    // Taken before connecting, so the last wait works for a second client as well as the first: it
    // needs one more player here and the initialization at the client.
    const size_t players = m_Manager->GetPlayers().size();
    ASSERT_TRUE(client.peer->Connect("127.0.0.1", m_ServerPort, nullptr, 0));
    ASSERT_TRUE(Pump([&] { return client.Received(RakNet::ID_CONNECTION_REQUEST_ACCEPTED); }, {&client}));
    const uint8_t hello[] = {kMsgClientHello, 0, 0, 0, 1};
    ASSERT_TRUE(client.peer->Send(hello, sizeof hello, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                  Loopback(m_ServerPort), false));
    ASSERT_TRUE(Pump([&]
                     { return m_Manager->GetPlayers().size() > players && client.Received(kMsgClientInitialization); },
                     {&client}));
}

void NetworkManagerTest::ConnectTo(LoopbackPeer& server)
{
    const uint16_t port = server.Address().port;
    ASSERT_EQ(m_Manager->Connect("127.0.0.1", port, ""), 0);
    ASSERT_TRUE(Pump([&] { return server.Received(kMsgClientHello); }, {&server}));
    RakNet::BitStream init;
    init.Write(static_cast<uint8_t>(kMsgClientInitialization));
    for (int32_t value : {1, 0, 1, 50, 2, 0, 1})
        init.WriteNetworkOrder(value);
    ASSERT_TRUE(server.peer->Send(&init, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                  m_Manager->GetPeer().GetInternalID(), false));
    ASSERT_TRUE(Pump([&] { return m_Manager->GetPeerType() == kNetworkClient; }, {&server}));
}

void NetworkServerTest::SetUp()
{
    NetworkManagerTest::SetUp();
    StartServer();
    // A joins before B, since IDs follow the order of joining: A gets 1 and B gets 2.
    Join(m_A);
    Join(m_B);
}
