/*
 * Runs a network manager, the connection tester and pings against loopback addresses and checks
 * the addresses, statuses, times and log messages they report. Packets come either from peers on
 * the loopback or from PushPacket, which puts one into a peer's queue under a chosen sender
 * address; the next NetworkUpdate or Update then handles it. The tester tests read time from one
 * shared variable that they set by hand, so a timeout needs no waiting. A ping goes from Create
 * through QueuePing to NetworkUpdate, which starts it, and WaitForPing; the test releases its own
 * reference afterwards.
 */
#include "Platform/RakNet/RakPeer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/PingTime.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Runtime/Network/Servers/TestConnectionTester.h"

#include <arpa/inet.h>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The tester takes its clock as a plain function pointer, which can carry no state, so the time
// lives here. SetUp puts it back to 0, or the 1000.0 left by the timeout test would leak into a
// later one.
double g_TesterNow = 0.0;
double TesterClock()
{
    return g_TesterNow;
}

// The machine's own address is not known in advance, so the form alone is checked: inet_pton
// returns 1 for a well-formed dotted address, 0 for other text.
bool IsDottedIPv4(const char* text)
{
    in_addr parsed{};
    return inet_pton(AF_INET, text, &parsed) == 1;
}
} // namespace

TEST_F(NetworkManagerTest, PlayersAddressesPortsAndGUIDs)
{
    ConsoleCapture console;
    EXPECT_EQ(m_Manager->GetLocalPort(), 0) << "not running";
    StartServer();
    LoopbackPeer a;
    Join(a);
    // A player whose address is the unassigned one.
    const uint8_t hello[] = {kMsgClientHello, 0, 0, 0, 1};
    // Pushed rather than sent, because a real peer would arrive with a real address. The hello
    // makes it player 2, with a GUID but no address.
    m_Manager->GetPeer().PushPacket(hello, sizeof hello, RakNet::UNASSIGNED_SYSTEM_ADDRESS);
    m_Manager->NetworkUpdate();
    // An ASSERT, since the table below indexes players 0 and 1 and would read past the end after a
    // failed join.
    ASSERT_EQ(m_Manager->GetPlayers().size(), 2u);
    struct Case
    {
        int32_t player;
        std::string address;
        uint16_t port;
        std::string guid;
    };
    // An ID without a player, such as -2 or 7, gives an empty address, port 0 and the GUID text
    // "0"; player 2 differs from those in having a GUID of its own.
    const Case cases[] = {
        {1, "127.0.0.1", a.Address().port, m_Manager->GetPlayers()[0].guid.c_str()},
        {2, "", 0, m_Manager->GetPlayers()[1].guid.c_str()},
        {-2, "", 0, "0"}, // no proxy: an ID like any other
        {7, "", 0, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.player);
        EXPECT_EQ(m_Manager->GetPlayerIPAddress(c.player).c_str(), c.address);
        EXPECT_EQ(m_Manager->GetPlayerPort(c.player), c.port);
        EXPECT_EQ(m_Manager->GetPlayerGUID(c.player).c_str(), c.guid);
    }
    EXPECT_EQ(m_Manager->GetLocalPort(), m_ServerPort);
    EXPECT_EQ(m_Manager->GetExternalIP(), "127.0.0.1");
    EXPECT_EQ(m_Manager->GetExternalPort(), m_ServerPort);
    EXPECT_EQ(m_Manager->GetLocalGUID(), m_Manager->GetPeer().GetMyGUID().ToString().c_str());
    EXPECT_TRUE(IsDottedIPv4(GetLocalIP().c_str()));
}

// A tester of the tests that never answers: each case's packet is pushed into the tester's peer.
class ConnectionTesterTest : public NetworkManagerTest
{
  protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_Manager->SetDebugLevel(1);
        g_TesterNow = 0.0;
    }
    ConsoleCapture m_Console;
    // Supplies an address to connect to. It is not handed to Pump, whose peer list stays empty in
    // these tests.
    LoopbackPeer m_Silent;
};

TEST_F(ConnectionTesterTest, PacketsEndTheTestOrAreLoggedAndSkipped)
{
    struct Case
    {
        std::vector<uint8_t> packet;
        int32_t status;
        const char* log;
    };
    // Status -1 means the test is still running, -2 that it failed, and other values are results.
    // For packets starting with 108 the second byte picks the result: {108, 1} gives 7, while an
    // unlisted 5 and a missing byte both give -2.
    const Case cases[] = {
        {{17}, -1, "Received invalid message type 17 from connection tester at 127.0.0.1:"},
        {{21}, -1, "Received invalid message type 21 from connection tester at 127.0.0.1:"},
        {{16}, -1, "Already connected to connection tester, attempting to trigger new test."},
        {{15}, -2, "Failed to connect to connection tester at 127.0.0.1:"},
        {{18}, -2, "The connection tester is not accepting new connections, test finished."},
        {{19}, -2, "Disconnected from connection tester."},
        {{20}, -2, "Lost connection to connection tester."},
        {{22}, -2, "The connection tester has banned this connection."},
        {{108, 0}, 2, nullptr},
        {{108, 1}, 7, nullptr},
        {{108, 2}, 8, nullptr},
        {{108, 3}, 5, nullptr},
        {{108, 4}, 6, nullptr},
        {{108, 5}, -2, "Connection Tester returned invalid NAT type."},
        {{108}, -2, "Connection Tester returned invalid NAT type."},
        {{254}, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        // Cast because a uint8_t would be streamed as a character instead of a number.
        SCOPED_TRACE(static_cast<int>(c.packet[0]));
        // Two cases expect the same NAT type message, so text left from the first would satisfy
        // the second.
        m_Console.Clear();
        ConnectionTester tester(m_Silent.Address(), &TesterClock);
        ASSERT_TRUE(tester.Begin(1));
        tester.GetPeer().PushPacket(c.packet.data(), static_cast<uint32_t>(c.packet.size()), m_Silent.Address());
        // The connection's own acceptance may come first: it only starts the test.
        ASSERT_TRUE(Pump(
            [&]
            {
                // A case without a log ends the pumping after this one Update, so its pushed
                // packet must have been handled by then. The others go on until their message
                // appears or the status leaves -1.
                tester.Update();
                return c.log == nullptr || m_Console.Contains(c.log) || tester.GetStatus() != -1;
            },
            {}));
        EXPECT_EQ(tester.GetStatus(), c.status);
        if (c.log != nullptr)
        {
            EXPECT_TRUE(m_Console.Contains(c.log));
        }
        // Status, mode and peer change together: when a test ends, the mode returns to 0 and the
        // peer is shut down; a skipped packet leaves both as they were.
        const bool ended = c.status != -1;
        EXPECT_EQ(tester.GetMode(), ended ? 0 : 1);
        EXPECT_EQ(tester.GetPeer().IsActive(), !ended);
    }
}

TEST_F(ConnectionTesterTest, ARunningTestTimesOutAt61Seconds)
{
    ConnectionTester tester(m_Silent.Address(), &TesterClock);
    ASSERT_TRUE(tester.Begin(2));
    // Begin ran at time 0, so these are elapsed seconds: 60 still counts as running, 61 does not.
    g_TesterNow = 60.0;
    EXPECT_EQ(tester.Update(), -1);
    EXPECT_FALSE(m_Console.Contains("Timeout during connection test"));
    g_TesterNow = 61.0;
    EXPECT_EQ(tester.Update(), -2);
    EXPECT_TRUE(m_Console.Contains("Timeout during connection test"));
    g_TesterNow = 1000.0;
    EXPECT_EQ(tester.Update(), -2) << "the status stays";
}

TEST_F(ConnectionTesterTest, TheManagerRunsATestAgainstTheTester)
{
    StartServer();
    struct Case
    {
        int32_t mode;
        int32_t status;
    };
    // The expected statuses are those that the packets {108, 1} and {254} give in the table above.
    for (const Case c : {Case{1, 7}, Case{2, 3}})
    {
        SCOPED_TRACE(c.mode);
        // A new service for each mode keeps its list of probed ports to this run, so mode 2 can
        // expect exactly one entry, the server's port.
        TestConnectionTester service(1);
        m_Manager->SetConnectionTesterAddress(service.Address());
        m_Manager->StartConnectionTest(c.mode);
        EXPECT_EQ(m_Manager->GetConnectionTesterStatus(), -1);
        ASSERT_TRUE(Pump(
            [&]
            {
                // The service answers from this same thread, so it has to be served on each pass
                // or the status would stay at -1.
                service.Serve();
                return m_Manager->GetConnectionTesterStatus() != -1;
            },
            {}));
        EXPECT_EQ(m_Manager->GetConnectionTesterStatus(), c.status);
        if (c.mode == 2)
        {
            EXPECT_EQ(service.ProbedPorts(), std::vector<uint32_t>{m_ServerPort});
            EXPECT_TRUE(m_Console.Contains("Connection Tester requesting test on external IP and port"));
        }
        else
            EXPECT_TRUE(m_Console.Contains("Starting NAT connection test."));
    }
    // The tester connecting to this peer: the public address is open.
    TestConnectionTester service(1);
    m_Manager->SetConnectionTesterAddress(service.Address());
    m_Manager->StartConnectionTest(2);
    // This goes into the manager's own peer, not the tester's, and the service is not served here,
    // so the result 2 comes from the incoming connection rather than from an answer.
    const uint8_t incoming[] = {RakNet::ID_NEW_INCOMING_CONNECTION};
    m_Manager->GetPeer().PushPacket(incoming, 1, service.Address());
    m_Manager->NetworkUpdate();
    EXPECT_EQ(m_Manager->GetConnectionTesterStatus(), 2);
    EXPECT_FALSE(m_Manager->GetConnectionTester()->GetPeer().IsActive());
}

TEST_F(NetworkManagerTest, EveryPingFinishesWithATime)
{
    ConsoleCapture console;
    struct Case
    {
        const char* address;
        const char* error;
    };
    const Case cases[] = {
        {"", "No IP present in PingTime structure."},
        {"::ffff:127.0.0.1", "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses."},
        // Allowed to open an ICMP socket: a time; else refused at once.
        {"127.0.0.1", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        console.Clear();
        PingTime* ping = PingTime::Create(c.address);
        m_Manager->QueuePing(*ping);
        EXPECT_EQ(m_Manager->GetQueuedPingCount(), 1u);
        // Queuing alone does not run a ping: the count is 1 until NetworkUpdate takes it.
        // WaitForPing then blocks until it has finished, so the result can be read without
        // polling.
        m_Manager->NetworkUpdate();
        m_Manager->WaitForPing();
        EXPECT_EQ(m_Manager->GetQueuedPingCount(), 0u);
        EXPECT_TRUE(ping->IsDone());
        if (c.error != nullptr)
        {
            EXPECT_EQ(ping->GetTime(), -1);
            EXPECT_TRUE(console.Contains(c.error));
        }
        else if (ping->GetTime() == -1)
        {
            // Opening an ICMP socket depends on the rights of the account running the test, so -1
            // is accepted here as long as a reason was logged.
            EXPECT_TRUE(console.Contains("Cannot open socket") || console.Contains("Ping: Error"));
        }
        else
            EXPECT_GE(ping->GetTime(), 0);
        ping->Release();
    }
    // Queued pings not yet run go with the manager.
    PingTime* waiting = PingTime::Create("127.0.0.1");
    m_Manager->QueuePing(*waiting);
    // The queue holds its own reference, so the test may drop its one while the ping is still
    // waiting, and must not touch the pointer afterwards.
    waiting->Release();
}

TEST_F(NetworkManagerTest, PingsOnAWorkerWhileTheMainThreadReads)
{
    ConsoleCapture console;
    CreateJobSystemWithWorkers(2);
    std::vector<PingTime*> pings;
    for (int i = 0; i < 40; ++i)
    {
        // Both addresses are refused without any network traffic, so all 40 pings must end with -1
        // whatever the machine allows.
        pings.push_back(PingTime::Create(i % 2 == 0 ? "::ffff:10.0.0.1" : ""));
        m_Manager->QueuePing(*pings.back());
    }
    size_t done = 0;
    // The frame limit turns a ping that does not finish into a failed expectation instead of an
    // endless loop.
    for (int frame = 0; frame < 100000 && done < pings.size(); ++frame)
    {
        m_Manager->NetworkUpdate();
        // Counted afresh each frame; adding to the old sum would count a finished ping again and
        // reach 40 too early.
        done = 0;
        for (PingTime* ping : pings)
            done += ping->IsDone() && ping->GetTime() == -1 && ping->GetIP().size() < 32 ? 1 : 0;
    }
    // No ping may still be running on a worker when the references are released and the job system
    // is destroyed.
    m_Manager->WaitForPing();
    EXPECT_EQ(done, pings.size());
    for (PingTime* ping : pings)
        ping->Release();
    DestroyJobSystem();
}
