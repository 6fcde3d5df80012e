/*
 * Checks the network manager's stored settings, logging, message table, player bookkeeping, send
 * timing and handling of server and proxy replies. Packet tests hand raw bytes to Feed, which
 * queues them on the manager's peer and runs one update, so the effects can be checked on the next
 * line. Time moves through Advance, which makes the rate and timeout checks repeatable.
 * TakeScriptMessages empties the log it reads, so each check covers what was sent since the one
 * before it.
 */
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/StoredFormTestSupport.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include <cstring>

namespace
{
std::vector<uint8_t> Hello()
{
    return {kMsgClientHello, 0, 0, 0, 1};
}

// A stored form with only the send rate, as an older writer might have left it.
struct SendrateOnly
{
    float m_Sendrate = 40.0f;
    static const char* GetTypeString() { return "NetworkManager"; }
    // The type string and this field name tie the record to the manager's own field; 40 is not the
    // default rate, so a skipped field would show.
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Sendrate, "m_Sendrate");
    }
};

void AppendU32(std::vector<uint8_t>& out, uint32_t v)
{
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &v, 4);
}
} // namespace

TEST_F(NetworkManagerTest, SettingsStoredFormAndReaders)
{
    // Empty: the two settings and a zero count, 12 bytes.
    std::vector<uint8_t> empty = WriteStoredForm(*m_Manager);
    ASSERT_EQ(empty.size(), 12u);
    // Starts after the four bytes of the debug level: 0x41700000, low byte first, is 15.0f, the
    // default send rate, and the last four zeros are the element count.
    EXPECT_EQ(std::vector<uint8_t>(empty.begin() + 4, empty.end()),
              (std::vector<uint8_t>{0x00, 0x00, 0x70, 0x41, 0, 0, 0, 0}));

    // Two elements of one GUID: the first stays.
    std::vector<uint8_t> twice;
    AppendU32(twice, 2); // debug level
    const float rate = 30.0f;
    twice.resize(8);
    std::memcpy(twice.data() + 4, &rate, 4);
    // The element count. Each element takes 16 bytes of GUID, 4 of file ID and 8 of path ID, so
    // the buffer ends at 12 + 2 * 28 = 68 bytes.
    AppendU32(twice, 2);
    for (uint32_t element = 0; element < 2; ++element)
    {
        for (uint32_t word : {7u, 8u, 9u, 10u})
            AppendU32(twice, word);
        AppendU32(twice, 0);                      // file ID
        AppendU32(twice, element == 0 ? 11 : 12); // path ID, low word
        AppendU32(twice, 0);
    }
    const TypeTree tree = StoredTypeTree(*m_Manager, "NetworkManager");
    for (StoredReadKind kind : {StoredReadKind::Stream, StoredReadKind::Tolerant})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // Clears what the previous reader left, or the second pass could succeed on the first
        // one's values.
        m_Manager->ResetDefaults();
        ReadStoredForm(twice, *m_Manager, kind, &tree);
        EXPECT_EQ(m_Manager->GetDebugLevel(), 2);
        EXPECT_EQ(m_Manager->GetSendrate(), 30.0f);
        ASSERT_EQ(m_Manager->GetAssetToPrefab().size(), 1u);
        const auto& [guid, prefab] = *m_Manager->GetAssetToPrefab().begin();
        EXPECT_EQ(guid.data[0], 7u);
        EXPECT_EQ(guid.data[3], 10u);
        // Read back as one entry of 28 bytes (the prefab reference resolves through the persistent
        // manager, absent here).
        EXPECT_EQ(WriteStoredForm(*m_Manager).size(), 12u + 28u);
    }

    // Only "m_Sendrate" stored: the rest keeps its defaults under the version-tolerant reader.
    SendrateOnly old;
    const std::vector<uint8_t> oldBytes = WriteStoredRecord(old, "NetworkManager");
    TypeTree oldTree;
    GenerateTypeTree(old, "NetworkManager", oldTree, 0);
    // The loop above left level 2, rate 30 and one entry; without the reset the checks for kept
    // defaults would fail.
    m_Manager->ResetDefaults();
    ReadStoredForm(oldBytes, *m_Manager, StoredReadKind::Tolerant, &oldTree);
    EXPECT_EQ(m_Manager->GetSendrate(), 40.0f);
    EXPECT_EQ(m_Manager->GetDebugLevel(), 0);
    EXPECT_TRUE(m_Manager->GetAssetToPrefab().empty());
}

// The levels add up: errors print from 0, info from 1 and detail from 2, while -1 silences all
// three. At level 1, for example, "error 1" and "info 1" must appear and "detail 1" must not.
TEST_F(NetworkManagerTest, TheLoggersFollowTheDebugLevel)
{
    struct Case
    {
        int level;
        bool error, info, detail;
    };
    const Case cases[] = {
        {-1, false, false, false}, {0, true, false, false}, {1, true, true, false}, {2, true, true, true}};
    for (const Case& c : cases)
    {
        m_Manager->SetDebugLevel(c.level);
        ConsoleCapture console;
        m_Manager->NetworkError(nullptr, "error %d", c.level);
        m_Manager->NetworkInfo(nullptr, "info %d", c.level);
        m_Manager->NetworkLog(nullptr, "detail %d", c.level);
        EXPECT_EQ(console.Contains("error " + std::to_string(c.level)), c.error) << c.level;
        EXPECT_EQ(console.Contains("info " + std::to_string(c.level)), c.info) << c.level;
        EXPECT_EQ(console.Contains("detail " + std::to_string(c.level)), c.detail) << c.level;
    }
}

TEST_F(NetworkManagerTest, OnConnectedToServerIsTheOnlyMessageWithoutAnArgument)
{
    const char* names[] = {"OnFailedToConnectToMasterServer",
                           "OnDisconnectedFromMasterServer",
                           "OnMasterServerEvent",
                           "OnServerInitialized",
                           "OnPlayerConnected",
                           "OnConnectedToServer",
                           "OnPlayerDisconnected",
                           "OnDisconnectedFromServer",
                           "OnFailedToConnect"};
    for (const char* name : names)
    {
        const MessageDescriptor* found = nullptr;
        for (size_t i = 0; i < GetMessageCount(); ++i)
            if (std::strcmp(GetMessageDescriptor(static_cast<int>(i))->name, name) == 0)
                found = GetMessageDescriptor(static_cast<int>(i));
        ASSERT_NE(found, nullptr) << name;
        // Compares two booleans, so it fails both when OnConnectedToServer has a parameter type
        // and when another name lacks one.
        EXPECT_EQ(found->parameterType == nullptr, std::strcmp(name, "OnConnectedToServer") == 0) << name;
    }
}

// Messages the manager does not handle, short timestamped ones among them, are logged and dropped.
TEST_F(NetworkManagerTest, UnhandledMessagesAreLogged)
{
    // Each packet with the ID the log must name. A leading 27 is followed by an 8-byte time, and
    // the real ID is the tenth byte: 200 in the sixth case. The first two packets have 8 and 9
    // bytes, too short to hold one, so 27 itself is reported.
    const std::pair<std::vector<uint8_t>, int> cases[] = {
        {{27, 0, 0, 0, 0, 0, 0, 5}, 27},
        {{27, 0, 0, 0, 0, 0, 0, 0, 5}, 27},
        {{kMsgProxiedClientHello, 0, 0, 0, 1}, 132},
        {{kMsgProxiedState}, 133},
        {{kMsgRelayToProxy, 1, 2}, 134},
        {{27, 0, 0, 0, 0, 0, 0, 0, 9, 200}, 200},
        {{201}, 201},
    };
    for (const auto& [bytes, id] : cases)
    {
        ConsoleCapture console;
        Feed(bytes);
        EXPECT_TRUE(console.Contains("Unhandled message " + std::to_string(id) + " from 127.0.0.1:5000"))
            << id << ": " << console.Text();
    }
    EXPECT_TRUE(TakeScriptMessages().empty());
}

TEST_F(NetworkManagerTest, PlayerIDsAndInitialStateIndices)
{
    ConsoleCapture console; // the fake clients never answer: the sends fail and are logged
    ASSERT_EQ(m_Manager->InitializeServer(8, 0), 0);
    EXPECT_EQ(TakeScriptMessages(), std::vector<std::string>{"script:OnServerInitialized"});
    for (uint16_t port : {5001, 5002, 5003})
        Feed(Hello(), port);
    ASSERT_EQ(m_Manager->GetPlayers().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        // IDs start at 1, as the server itself is player 0, while the initial state indices start
        // at 0.
        EXPECT_EQ(m_Manager->GetPlayers()[i].playerIndex, i + 1);
        EXPECT_EQ(m_Manager->GetPlayers()[i].initIndex, i);
    }
    EXPECT_EQ(TakeScriptMessages().size(), 3u);
    // The second leaves: its index is the lowest free one for the next client, whose ID grows on.
    Feed({RakNet::ID_DISCONNECTION_NOTIFICATION}, 5002);
    EXPECT_EQ(TakeScriptMessages(), std::vector<std::string>{"script:OnPlayerDisconnected"});
    ASSERT_EQ(m_Manager->GetPlayers().size(), 2u);
    Feed(Hello(), 5004);
    // Players 1 and 3 still hold indices 0 and 2, so the newcomer gets index 1, but its ID is 4:
    // the ID of the player who left is not given out again.
    EXPECT_EQ(m_Manager->GetPlayers().back().playerIndex, 4);
    EXPECT_EQ(m_Manager->GetPlayers().back().initIndex, 1);
    Feed({RakNet::ID_CONNECTION_LOST}, 5009);
    EXPECT_TRUE(console.Contains("A client which was not in the connected player list disconnected. ???"));
    // After a disconnect IDs start again from 1.
    m_Manager->Disconnect(0, true);
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
    ASSERT_EQ(m_Manager->InitializeServer(8, 0), 0);
    Feed(Hello(), 5005);
    EXPECT_EQ(m_Manager->GetPlayers().back().playerIndex, 1);
    EXPECT_EQ(m_Manager->GetPlayers().back().initIndex, 0);
}

TEST_F(NetworkManagerTest, StatePassesFollowTheSendRateAndNeedAPlayer)
{
    ConsoleCapture console;
    ASSERT_EQ(m_Manager->InitializeServer(8, 0), 0);
    m_Manager->SetSendrate(15.0f);
    for (int i = 0; i < 30; ++i)
    {
        Advance(0.01);
        m_Manager->NetworkUpdate();
    }
    // -1 is the value before any pass. The 30 updates span 0.3 s, over four intervals of 1/15 s,
    // so the rate alone would have let passes through.
    EXPECT_EQ(m_Manager->GetLastSendTime(), -1.0f) << "no pass without a player";
    Feed(Hello(), 5001);
    std::vector<float> passes;
    for (int i = 0; i < 100; ++i)
    {
        Advance(0.01);
        m_Manager->NetworkUpdate();
        if (passes.empty() || passes.back() != m_Manager->GetLastSendTime())
            passes.push_back(m_Manager->GetLastSendTime());
    }
    // With steps of 0.01 s, a gap of at least 1/15 s takes seven steps, or 0.07 s, which allows
    // about 14 passes in the second. The 1e-4 below covers rounding in the float times.
    ASSERT_GE(passes.size(), 10u);
    for (size_t i = 1; i < passes.size(); ++i)
        EXPECT_GE(passes[i] - passes[i - 1], 1.0f / 15.0f - 1e-4f) << i;
}

// The limit is strict: nothing happens at 5.0 s and the failure comes at 5.5 s. The update
// repeated at the same time, and the one 10 s later, show that the failure is not reported again.
TEST_F(NetworkManagerTest, UnansweredNATPingsFailOnceAfterFiveSeconds)
{
    ConsoleCapture console;
    m_Manager->StartNATPing();
    Advance(5.0);
    m_Manager->NetworkUpdate();
    EXPECT_TRUE(TakeScriptMessages().empty()) << "five seconds are not more than five";
    Advance(0.5);
    m_Manager->NetworkUpdate();
    m_Manager->NetworkUpdate();
    Advance(10.0);
    m_Manager->NetworkUpdate();
    EXPECT_EQ(TakeScriptMessages(), std::vector<std::string>{"script:OnFailedToConnect"});
    EXPECT_EQ(console.Count("Unable to connect internally to NAT target(s), no response."), 1u);
}

TEST_F(NetworkManagerTest, TheProxysRelayReplyStoresItsPort)
{
    m_Manager->SetDebugLevel(2);
    struct Case
    {
        uint16_t port;
        const char* log;
    };
    // The failing reply comes first, since the last check reads the port the final case left. Both
    // replies send OnServerInitialized, even the one with port 0.
    const Case cases[] = {
        {0, "Failed to initialize relay service from proxy server. No available ports reported."},
        {7000, "Successfully initialized relay service from proxy server. Using port 7000."},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream reply;
        reply.Write(uint8_t{kMsgProxyServerInit});
        reply.WriteNetworkOrder(int32_t{3});
        reply.WriteNetworkOrder(c.port);
        ConsoleCapture console;
        Feed(reply, 10746);
        EXPECT_TRUE(console.Contains(c.log)) << console.Text();
        EXPECT_TRUE(console.Contains("Proxy version 3"));
        EXPECT_EQ(TakeScriptMessages(), std::vector<std::string>{"script:OnServerInitialized"});
    }
    EXPECT_EQ(m_Manager->GetRelayPort(), 7000);
}

TEST_F(NetworkManagerTest, ShutdownOutsideAQuitDoesNothing)
{
    ConsoleCapture console;
    ASSERT_EQ(m_Manager->InitializeServer(8, 0), 0);
    Feed(Hello(), 5001);
    // Drops the messages from the start and the join, so the last check sees only what the
    // shutdown call sends.
    TakeScriptMessages();
    m_Manager->NetworkShutdown();
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkServer);
    EXPECT_EQ(m_Manager->GetPlayers().size(), 1u);
    EXPECT_TRUE(m_Manager->GetPeer().IsActive());
    EXPECT_TRUE(TakeScriptMessages().empty());
}

// Peer counts are believed only as far as the bytes are there (a hostile server).
TEST_F(NetworkManagerTest, AnInitializationCountPastItsPacketIsRefused)
{
    // One batch ID follows the count, so 3 claims twelve bytes where four are left; -1 tests the
    // sign and 0x7FFFFFFF a value whose size in bytes overflows 32 bits.
    for (const int32_t count : {3, -1, 0x7FFFFFFF})
    {
        RakNet::BitStream init;
        init.Write(uint8_t{kMsgClientInitialization});
        for (int32_t v : {1, 0, 1, 50})
            init.WriteNetworkOrder(v);
        init.WriteNetworkOrder(count);
        init.WriteNetworkOrder(uint32_t{2});
        ConsoleCapture console;
        Feed(init);
        EXPECT_EQ(m_Manager->GetPeerType(), kNetworkDisconnected) << count;
        EXPECT_TRUE(console.Contains("view ID batches it does not hold")) << count;
        EXPECT_TRUE(TakeScriptMessages().empty());
    }
    // The same manager accepts a well-formed packet after three refusals. Its values give player
    // ID 7, a batch size of 50 and a count of 2, which matches the two batch IDs 4 and 5 behind
    // it.
    RakNet::BitStream good;
    good.Write(uint8_t{kMsgClientInitialization});
    for (int32_t v : {1, 0, 7, 50, 2, 4, 5})
        good.WriteNetworkOrder(v);
    Feed(good);
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkClient);
    EXPECT_EQ(m_Manager->GetPlayerID(), 7);
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(TakeScriptMessages(), std::vector<std::string>{"script:OnConnectedToServer"});
}
