/*
 * Drives the master-server client against a test server in the same process, with its own clock
 * and a listener that records the events it raises. Tests that need traffic go through Run, which
 * updates the client and lets the server answer until a condition holds; tests of single packets
 * build the bytes and hand them straight to ProcessPacket. Time moves only when a test adds to
 * g_MasterNow, so pacing limits are crossed without waiting. Events collect in g_Lines until
 * TakeLines empties it, so each check sees what happened since the one before.
 */
#include "Platform/RakNet/StringCompressor.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Platform/Sockets/LocalAddress.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"
#include "Tests/Runtime/Network/Servers/TestMasterServer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// In seconds. SetUp puts it back to 1000, so a test does not inherit the time another one added.
double g_MasterNow = 1000.0;
double MasterClock()
{
    return g_MasterNow;
}

std::vector<std::string> g_Lines;
void KeepLine(const char* line)
{
    // rfind with position 0 can match at the start alone, which makes it a prefix test: lines
    // beginning with "message " are dropped.
    if (std::string(line).rfind("message ", 0) != 0)
        g_Lines.emplace_back(line);
}

std::vector<std::string> TakeLines()
{
    // The swap hands over the lines and leaves the global list empty in one step.
    std::vector<std::string> out;
    out.swap(g_Lines);
    return out;
}

// A reply row: the master server's four cells, the host's eight, its GUID.
std::vector<RakNet::DatabaseCell> HostRow(const char* name, std::vector<uint8_t> ip, double port, const char* guid)
{
    // With these four in front, the host's cells have indices 4 to 11: NAT flag, name, connected
    // players, player limit, password flag, IP bytes, port, comment. The GUID is cell 12.
    std::vector<RakNet::DatabaseCell> row = {RakNet::DatabaseCell::Numeric(1), RakNet::DatabaseCell::Numeric(0),
                                             RakNet::DatabaseCell::Text("127.0.0.1"), RakNet::DatabaseCell::Numeric(1)};
    for (const RakNet::DatabaseCell& cell :
         {RakNet::DatabaseCell::Numeric(0), RakNet::DatabaseCell::Text(name), RakNet::DatabaseCell::Numeric(2),
          RakNet::DatabaseCell::Numeric(5), RakNet::DatabaseCell::Numeric(1),
          RakNet::DatabaseCell::Binary(std::move(ip)), RakNet::DatabaseCell::Numeric(port),
          RakNet::DatabaseCell::Text("a comment")})
        row.push_back(cell);
    // Without a GUID the cell is a number, so its type is wrong for the place it stands in.
    row.push_back(guid != nullptr ? RakNet::DatabaseCell::Text(guid) : RakNet::DatabaseCell::Numeric(0));
    return row;
}

// Lays addresses out in slots of 16 bytes, padded with zeroes. Text of 16 characters or more is
// cut to fill its slot and has no terminator.
std::vector<uint8_t> Slots(std::initializer_list<const char*> addresses)
{
    std::vector<uint8_t> out;
    for (const char* address : addresses)
    {
        const size_t at = out.size();
        out.resize(at + 16, 0);
        std::memcpy(out.data() + at, address, std::min<size_t>(std::strlen(address), 16));
    }
    return out;
}

// Adds a master-server client to the network manager's fixture, registered in the manager slot and
// pointed at the local test server.
class MasterServerTest : public NetworkManagerTest
{
  protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        g_MasterNow = 1000.0;
        g_Lines.clear();
        SetNetworkEventListener(&KeepLine);
        m_Master = static_cast<MasterServerInterface*>(
            Object::Produce(TypeOf<MasterServerInterface>(), 0, kMemNetwork, kCreateObjectDefault));
        SetManagerByIndex(kMasterServerInterface, m_Master);
        // The clock and address are set before a test can register or query, so no request is
        // timed by the real clock or goes to another server.
        m_Master->SetClock(&MasterClock);
        m_Master->SetMasterServerAddress(m_Server.Address());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the listener and the manager slot are cleared before the object is
        // destroyed, so neither leads to a dead client.
        SetNetworkEventListener(nullptr);
        SetManagerByIndex(kMasterServerInterface, nullptr);
        DestroySingleObject(m_Master);
        NetworkManagerTest::TearDown();
    }

    // Updates both managers and serves until `done` holds.
    bool Run(const std::function<bool()>& done)
    {
        // The updates sit inside the condition, so every check of `done` comes after a fresh step
        // of client and server.
        return Pump(
            [&]
            {
                m_Master->NetworkUpdate();
                m_Server.Serve();
                return done();
            },
            {});
    }

    bool Registered()
    {
        // A failed ASSERT in the helper leaves the helper alone, so the row identifier is checked
        // again to report the outcome to the caller.
        RegisterHostAndWait("Lab host");
        return m_Master->GetRowID() != -1;
    }

    // Returns void because ASSERT_TRUE needs that to leave the function.
    void RegisterHostAndWait(const char* name)
    {
        m_Master->RegisterHost("tarvo-test", name, "a comment");
        ASSERT_TRUE(Run([&] { return m_Master->GetRowID() != -1; }));
    }

    // A master server's packet handled as it arrives.
    void Handle(const RakNet::BitStream& message)
    {
        // A copy that can be written to, since the packet holds a plain pointer to its data; it
        // lives until ProcessPacket has returned.
        std::vector<uint8_t> bytes(message.GetData(), message.GetData() + message.GetNumberOfBytesUsed());
        RakNet::Packet packet;
        // The packet has to carry the master server's address as its sender.
        packet.systemAddress = m_Server.Address();
        packet.data = bytes.data();
        packet.length = static_cast<uint32_t>(bytes.size());
        m_Master->ProcessPacket(packet);
    }

    ConsoleCapture m_Console;
    TestMasterServer m_Server;
    MasterServerInterface* m_Master = nullptr;
};
} // namespace

TEST_F(MasterServerTest, AHostRegistersAndAClientListsIt)
{
    if (Sockets::InterfaceIPv4Addresses().empty())
        GTEST_SKIP() << "a host row needs an IPv4 address besides loopback";
    m_Manager->SetDebugLevel(2);
    StartServer();
    ASSERT_TRUE(Registered());
    EXPECT_TRUE(m_Master->IsRegistered());
    const std::vector<std::string> lines = TakeLines();
    // Searched rather than compared whole, because starting the server and registering may raise
    // other events too.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OnMasterServerEvent 3"), lines.end());
    // The 1 and 9 are the connected players and the player limit, which the listed row must show
    // again below.
    EXPECT_TRUE(m_Console.Contains("Sent host registration to master server, registering a non-NAT assisted game as\n "
                                   "\"Lab host\", 1, 9, not password protected, \"a comment\""));

    m_Master->QueryHostList("tarvo-test");
    ASSERT_TRUE(Run([&] { return !m_Master->GetHostList().empty(); }));
    const HostData& host = m_Master->GetHostList()[0];
    EXPECT_EQ(host.gameName, "Lab host");
    EXPECT_EQ(host.gameType, "tarvo-test");
    // The listed port is the game server's, not the master server's.
    EXPECT_EQ(host.port, m_ServerPort);
    EXPECT_EQ(host.connectedPlayers, 1);
    EXPECT_EQ(host.playerLimit, 9);
    EXPECT_EQ(host.comment, "a comment");
    EXPECT_EQ(host.guid, m_Manager->GetLocalGUID());
    ASSERT_FALSE(host.IP.empty());
    EXPECT_EQ(host.IP[0].c_str(), Sockets::InterfaceIPv4Addresses()[0]);
    // The registration's lines were taken earlier, so the list event must stand here alone.
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"OnMasterServerEvent 4"});

    // A disconnect withdraws the row.
    m_Manager->Disconnect(100, true);
    // The withdrawal travels as a message, so the server has to be served until the row is gone.
    ASSERT_TRUE(Run([&] { return m_Server.Rows("tarvo-test").empty(); }));
    EXPECT_EQ(m_Master->GetRowID(), -1);
}

TEST_F(MasterServerTest, RegistrationsAndUpdatesKeepTheirPace)
{
    StartServer();
    RegisterHostAndWait("A");
    EXPECT_EQ(m_Server.UpdatesReceived(), 1);
    // Within 2 s of the last: ignored, whatever it names.
    g_MasterNow += 1.5;
    m_Master->RegisterHost("tarvo-test", "Other", "");
    // The server's row starts with the host's own cells, so index 1 is the name.
    EXPECT_EQ(m_Server.Rows("tarvo-test").begin()->second.cells[1].cell.text, "A");
    // A changed host with a one-character name is never updated.
    m_Master->SetDedicatedServer(true);
    // Three steps of 11 s each pass the 10 s interval, giving a periodic update three chances to
    // go out.
    for (int i = 0; i < 3; ++i)
    {
        g_MasterNow += 11.0;
        m_Master->NetworkUpdate();
    }
    // Sent at once the cells changed: so the periodic one never went, nor the name "Other".
    m_Master->SendHostUpdate();
    // One update for the registration and one for the explicit call make 2; a periodic one would
    // have made the count larger.
    ASSERT_TRUE(Run([&] { return m_Server.UpdatesReceived() == 2; }));
    EXPECT_EQ(m_Server.Rows("tarvo-test").begin()->second.cells[1].cell.text, "A");

    // Two characters: updated every 10 s when something changed, with the row's identifier.
    m_Manager->Disconnect(100, true);
    StartServer();
    // Keeps the new registration clear of the 2 s window.
    g_MasterNow += 3.0;
    RegisterHostAndWait("AB");
    // Counted from here, because the first half of the test has already sent updates.
    const int updates = m_Server.UpdatesReceived();
    // 9 s is short of the interval, so the change has to wait; the 2 s added below bring it to 11
    // and the update goes out.
    g_MasterNow += 9.0;
    m_Master->SetDedicatedServer(false);
    m_Master->NetworkUpdate();
    g_MasterNow += 2.0;
    m_Master->NetworkUpdate();
    ASSERT_TRUE(Run([&] { return m_Server.UpdatesReceived() == updates + 1; }));
    EXPECT_EQ(m_Server.Rows("tarvo-test").size(), 1u) << "the same row";
    g_MasterNow += 11.0;
    m_Master->NetworkUpdate(); // nothing changed: nothing sent
    // An empty game type is refused with event 0, and the update count below stays the same.
    m_Master->RegisterHost("", "x", "");
    EXPECT_EQ(TakeLines().back(), "OnMasterServerEvent 0");
    EXPECT_EQ(m_Server.UpdatesReceived(), updates + 1);
}

// Thirteen rows go in and four come out: "good", "forty", "full slot" and "huge counts". The rest
// lack a usable port, GUID or IP cell, or end after the first cell.
TEST_F(MasterServerTest, HostRowsAreCheckedCellByCell)
{
    m_Master->QueryHostList("tarvo-test"); // stores the game type
    RakNet::DatabaseTable table;
    table.rows.push_back(HostRow("good", Slots({"10.0.0.1", "10.0.0.2"}), 7000, "11"));
    // 40 is not a multiple of the 16-byte slot, so the IP list stays empty and is reported, but
    // the row itself is kept.
    table.rows.push_back(HostRow("forty", std::vector<uint8_t>(40, '1'), 7001, "12"));
    table.rows.push_back(HostRow("no port", Slots({"10.0.0.3"}), 0, "13"));
    table.rows.push_back(HostRow("no guid", Slots({"10.0.0.4"}), 7003, nullptr));
    // Sixteen characters without a terminator: reading must stop at the slot's end.
    table.rows.push_back(HostRow("full slot", std::vector<uint8_t>(16, '7'), 7004, "14"));
    // A row with one cell, too short for the indices a host row is read by.
    table.rows.push_back({RakNet::DatabaseCell::Numeric(1)});
    table.rows.push_back(HostRow("no IP bytes", {}, 7005, "15"));
    // A port no host can have; numbers beyond an int32 (a plain conversion is undefined there).
    for (double port : {std::nan(""), 1e20, -5.0, 70000.0, 0.5})
        table.rows.push_back(HostRow("bad port", Slots({"10.0.0.5"}), port, "15"));
    std::vector<RakNet::DatabaseCell> huge = HostRow("huge counts", Slots({"10.0.0.6"}), 7005, "16");
    // Numbers out of range are clamped: -1e20 becomes INT32_MIN and 1e20 INT32_MAX, while NaN
    // becomes 0, or false for the password flag.
    huge[4] = RakNet::DatabaseCell::Numeric(-1e20);
    huge[6] = RakNet::DatabaseCell::Numeric(1e20);
    huge[7] = RakNet::DatabaseCell::Numeric(std::nan(""));
    huge[8] = RakNet::DatabaseCell::Numeric(std::nan(""));
    table.rows.push_back(huge);
    RakNet::BitStream reply;
    reply.Write(static_cast<uint8_t>(RakNet::ID_DATABASE_QUERY_REPLY));
    RakNet::EncodeQueryReply(table, reply);
    // Discards earlier lines so that the check below sees the reply's event alone.
    TakeLines();
    Handle(reply);
    const std::vector<HostData>& hosts = m_Master->GetHostList();
    ASSERT_EQ(hosts.size(), 4u);
    EXPECT_EQ(hosts[0].gameName, "good");
    ASSERT_EQ(hosts[0].IP.size(), 2u);
    EXPECT_EQ(hosts[0].IP[1], "10.0.0.2");
    // HostRow puts 1 into the password cell.
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].guid, "11");
    EXPECT_EQ(hosts[1].gameName, "forty");
    EXPECT_TRUE(hosts[1].IP.empty());
    EXPECT_TRUE(m_Console.Contains("Malformed data inside IP information packet. Size was 40.000000"));
    EXPECT_EQ(hosts[2].IP, std::vector<core::string>{"7777777777777777"}) << "a full slot read within its 16 bytes";
    EXPECT_EQ(hosts[3].gameName, "huge counts");
    EXPECT_EQ(hosts[3].useNat, INT32_MIN);
    EXPECT_EQ(hosts[3].connectedPlayers, INT32_MAX);
    EXPECT_EQ(hosts[3].playerLimit, 0);
    EXPECT_FALSE(hosts[3].passwordProtected) << "a NaN flag asks no password";
    EXPECT_TRUE(m_Console.Contains("Received malformed data in the host list from the master server"));
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"OnMasterServerEvent 4"});

    // A reply that does not decode: an empty list, still the event.
    const uint8_t hostile[] = {RakNet::ID_DATABASE_QUERY_REPLY, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0};
    RakNet::BitStream bad(hostile, sizeof hostile);
    Handle(bad);
    // The four hosts of the previous reply must be gone too, not left standing.
    EXPECT_TRUE(m_Master->GetHostList().empty());
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"OnMasterServerEvent 4"});
}

TEST_F(MasterServerTest, EngineMessagesFromTheMasterServer)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* log;
        // The identifier expected after the message. The client is shared by the cases, so a value
        // set by one carries over to the next and their order matters.
        int32_t rowID;
    };
    // The message type, a length of four bytes with the highest first, then that many characters:
    // 0, 0, 0, 5 announces "hello".
    std::vector<uint8_t> text = {kMsgMasterText, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'};
    // The first three texts are dropped without a log: length zero, a length with all bits set,
    // and 9 announced with one byte present. Identifier bytes 0, 0, 1, 2 read as 1 * 256 + 2 =
    // 258, which the later cases leave unchanged.
    const Case cases[] = {
        {{kMsgMasterText, 0, 0, 0, 0}, nullptr, -1},
        {{kMsgMasterText, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}, nullptr, -1},
        {{kMsgMasterText, 0, 0, 0, 9, 'x'}, nullptr, -1}, // longer than its packet
        {text, "Message from master server: hello", -1},
        {{kMsgMasterRowID, 0, 0}, "Received a short row identifier from the master server; it was ignored.", -1},
        {{kMsgMasterRowID, 0, 0, 1, 2}, nullptr, 258},
        {{kMsgMasterRedirect, 1, 2}, "Received a short redirect from the master server; it was ignored.", 258},
        {{RakNet::ID_DATABASE_UNKNOWN_TABLE}, "Unkown game type", 258},
        {{RakNet::ID_DATABASE_INCORRECT_PASSWORD}, "Incorrect master server password", 258},
        {{99}, "Unknown message from master server (127.0.0.1:", 258},
        {{}, "Unknown message from master server", 258},
    };
    for (const Case& c : cases)
    {
        // The conditional yields an int, so the trace shows the message type as a number; -1 marks
        // the empty packet.
        SCOPED_TRACE(c.bytes.empty() ? -1 : c.bytes[0]);
        // Otherwise text logged by an earlier case could satisfy this one.
        m_Console.Clear();
        RakNet::BitStream message(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        Handle(message);
        if (c.log != nullptr)
        {
            EXPECT_TRUE(m_Console.Contains(c.log));
        }
        else
            EXPECT_FALSE(m_Console.Contains("Message from master server"));
        EXPECT_EQ(m_Master->GetRowID(), c.rowID);
    }
}

TEST_F(MasterServerTest, QueriesWaitingForTheirConnection)
{
    m_Master->QueryHostList("first");
    // Nothing has been pumped yet, so the query waits for its connection.
    EXPECT_TRUE(m_Master->IsQueryPending());
    g_MasterNow += 5.0;
    m_Master->QueryHostList("second");
    EXPECT_EQ(m_Master->GetLastQueryTime(), g_MasterNow) << "only the time";
    ASSERT_TRUE(Run([&] { return !m_Server.QueriedTables().empty(); }));
    // The waiting query keeps its own game type: "second" moved the time but did not replace
    // "first" or queue behind it.
    EXPECT_EQ(m_Server.QueriedTables(), std::vector<std::string>{"first"});
    // No host registered under "first", so the server answers that the table is unknown.
    ASSERT_TRUE(Run([&] { return m_Console.Contains("Unkown game type"); }));
    // An idle query connection closes after 20 s.
    EXPECT_TRUE(m_Master->GetPeer().IsActive());
    // One second past the idle limit; a single update is enough to close the peer.
    g_MasterNow += 21.0;
    m_Master->NetworkUpdate();
    EXPECT_FALSE(m_Master->GetPeer().IsActive());
}

TEST_F(MasterServerTest, AQueryPeerThatCannotStartFailsTwice)
{
    PlatformSettings settings = GetPlatformSettings();
    settings.netBind = "192.0.2.254"; // no interface has it: the socket cannot bind
    {
        // Limited to this block, so the unusable bind address is gone again before the checks and
        // the tear-down.
        const ScopedGlobal<PlatformSettings> scoped(&SetPlatformSettings, settings, GetPlatformSettings());
        m_Master->QueryHostList("tarvo-test");
    }
    // One query raises both events, -2 first and then -3.
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"OnFailedToConnectToMasterServer -2", "OnFailedToConnectToMasterServer -3"}));
    EXPECT_TRUE(m_Console.Contains("Internal error while attempting to connect to master server."));
}

TEST_F(MasterServerTest, AnUnsetAddressIsResolvedFromTheSetting)
{
    PlatformSettings settings = GetPlatformSettings();
    const uint16_t port = m_Server.Address().port;
    // Address 0 means unset, while the port is kept and joined to whatever address the setting
    // resolves to.
    m_Master->SetMasterServerAddress(RakNet::SystemAddress{0, port});
    settings.masterServerHost = "127.0.0.1";
    {
        const ScopedGlobal<PlatformSettings> scoped(&SetPlatformSettings, settings, GetPlatformSettings());
        m_Master->QueryHostList("tarvo-test");
        EXPECT_EQ(m_Master->GetMasterServerAddress().ToString(true), "127.0.0.1:" + std::to_string(port));
        // Set now: never resolved again, whatever the setting says.
        settings.masterServerHost = "not a host name";
        // The scope still puts the earlier settings back at the end of the block, whatever was set
        // in between.
        SetPlatformSettings(settings);
        // Ends the first query's connection, so that the next query starts anew with the address
        // given below.
        m_Master->NetworkShutdown();
        m_Master->SetMasterServerAddress(m_Server.Address());
        m_Master->QueryHostList("tarvo-test");
        EXPECT_FALSE(m_Console.Contains("Cannot resolve master server address"));
        // Unset again: resolved, and this host name does not resolve.
        m_Master->NetworkShutdown();
        // Back to address 0, which makes the query turn to the setting, now a name that cannot be
        // resolved.
        m_Master->SetMasterServerAddress(RakNet::SystemAddress{0, port});
        m_Master->QueryHostList("tarvo-test");
    }
    EXPECT_TRUE(m_Console.Contains("Cannot resolve master server address"));
}
