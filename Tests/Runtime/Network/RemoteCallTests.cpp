/*
 * Runs the network manager against loopback peers and checks which remote calls reach whom, which
 * stay in the buffer and how batches of view IDs are handed out. Most tests act on the manager as
 * a server with players A and B, while the last one connects it as a client. Calls go in directly,
 * over a peer or as hand-built packets, and the results are read from the peers' kept packets, the
 * call buffer and the console. Checks that a call did not arrive first wait for a marker sent
 * after it.
 */
#include "Platform/RakNet/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
RakNet::BitStream Parameters(int32_t value)
{
    RakNet::BitStream stream;
    stream.WriteNetworkOrder(value);
    return stream;
}

// Rewinds first, so the same call can be read again with the same result. No test sends -1, which
// therefore never passes for a received value.
int32_t FirstInt(ReceivedRPC& call)
{
    int32_t value = -1;
    call.parameters.ResetReadPointer();
    call.parameters.ReadNetworkOrder(value);
    return value;
}

// Reliable ordered: once the marker reached a peer, everything sent to it before has too.
constexpr const char* kMarker = "Marker";

class RemoteCallTest : public NetworkServerTest
{
  protected:
    void SendMarkerAndWait() { SendMarkerAndWait({&m_A, &m_B}); }
    // The wait looks at all packets a peer has kept, so an older marker would end it at once. A
    // test that waits repeatedly must clear the packets in between. A failed assertion leaves only
    // this helper, not the test that called it.
    void SendMarkerAndWait(std::initializer_list<LoopbackPeer*> peers)
    {
        m_Manager->BroadcastRPC(kMarker, Parameters(0), RakNet::HIGH_PRIORITY, RakNet::UNASSIGNED_SYSTEM_ADDRESS, 0, 0);
        ASSERT_TRUE(Pump(
            [&]
            {
                for (LoopbackPeer* peer : peers)
                    if (peer->Calls(kMarker).empty())
                        return false;
                return true;
            },
            peers));
    }
};
} // namespace

TEST_F(RemoteCallTest, ModesChooseRelayAndBuffer)
{
    struct Case
    {
        int32_t mode;
        bool relayed;
        bool buffered;
    };
    // The 4 in a mode adds buffering and the rest decides the relay: 4 alone is only buffered,
    // while 5 = 4 + 1 is relayed and buffered.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, false},
                          {4, false, true},  {5, true, true},  {6, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Drops the calls and the marker of the previous case, which would otherwise be counted
        // again and cut the wait short.
        m_A.packets.clear();
        m_B.packets.clear();
        // The buffer is not emptied between cases, so each is measured against its own start:
        // modes 4, 5 and 6 bring it to 1, 2 and 3 entries.
        const size_t buffered = m_Manager->GetRPCBuffer().size();
        m_Manager->RelayRPC("Call", c.mode, NetworkViewID{0, 7, NetworkViewID::kAllocated}, 3, 0, m_A.Address(),
                            Parameters(c.mode));
        SendMarkerAndWait();
        const std::vector<ReceivedRPC> atB = m_B.Calls("Call");
        EXPECT_EQ(atB.size(), c.relayed ? 1u : 0u);
        EXPECT_TRUE(m_A.Calls("Call").empty()) << "never back to its sender";
        ASSERT_EQ(m_Manager->GetRPCBuffer().size(), buffered + (c.buffered ? 1 : 0));
        if (c.buffered)
        {
            const RPCBufferEntry& entry = m_Manager->GetRPCBuffer().back();
            EXPECT_EQ(entry.name, "Call");
            EXPECT_EQ(entry.playerID, 1);
            EXPECT_EQ(entry.group, 3u);
            EXPECT_EQ(entry.viewID, (NetworkViewID{0, 7, NetworkViewID::kAllocated}));
            // One int32_t of parameters, 4 * 8 bits.
            EXPECT_EQ(entry.bitCount, 32u);
        }
    }
}

TEST_F(RemoteCallTest, ALateJoinerGetsTheBufferInOrderWithTheResendTime)
{
    // First sent a minute ago.
    const RakNet::Time first = RakNet::GetTime() - 60000;
    for (int32_t value : {10, 20, 30})
        m_Manager->RelayRPC("Buffered", kRPCAll | kRPCBuffered, NetworkViewID{}, 0, first, m_A.Address(),
                            Parameters(value));
    SendMarkerAndWait();
    std::vector<ReceivedRPC> atB = m_B.Calls("Buffered");
    ASSERT_EQ(atB.size(), 3u);
    EXPECT_EQ(atB[0].time, first) << "a relay keeps the caller's time";

    // Taken before the join as a lower bound. The calls were stamped a minute earlier, so a replay
    // with the old time would fail the comparison below.
    const RakNet::Time joining = RakNet::GetTime();
    LoopbackPeer late;
    // Discards the messages collected so far, so that the later comparison sees only what this
    // join caused.
    TakeScriptMessages();
    Join(late);
    ASSERT_TRUE(Pump([&] { return late.Calls("Buffered").size() == 3; }, {&late}));
    std::vector<ReceivedRPC> atLate = late.Calls("Buffered");
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(FirstInt(atLate[i]), static_cast<int32_t>(10 * (i + 1)));
        EXPECT_TRUE(atLate[i].timed);
        EXPECT_GE(atLate[i].time, joining);
        EXPECT_EQ(atLate[i].time, atLate[0].time) << "one time for the whole buffer";
    }
    EXPECT_EQ(TakeScriptMessages(), std::vector<std::string>{"script:OnPlayerConnected"});
    // A disconnect frees the buffer.
    m_Manager->Disconnect(0, true);
    EXPECT_TRUE(m_Manager->GetRPCBuffer().empty());
}

// An entry is removed only when player, view and group all match. Each row refills the buffer with
// the same four entries and compares the names left, in their order.
TEST_F(RemoteCallTest, RemovalMatchesGroupViewAndPlayer)
{
    const NetworkViewID view5{0, 5, NetworkViewID::kAllocated};
    // Has the same number as the view of entry c but is of the scene kind. The rows for view 6
    // thus show that the kind counts too.
    const NetworkViewID view6{0, 6, NetworkViewID::kScene};
    const NetworkViewID any{};
    struct Removal
    {
        // -1 matches every player, as the default ID matches every view.
        int32_t player;
        NetworkViewID view;
        // Bit n stands for group n: 0x1 selects group 0 and 0x80000000 group 31, so 0x7FFFFFFF
        // spares entry d.
        uint32_t mask;
        std::vector<std::string> left;
    };
    // Entries: a (player 1, view 5, group 0), b (player 2, view 5, group 1), c (player 1, view 6,
    // group 1), d (player 2, view 6 scene, group 31).
    const Removal removals[] = {
        {-1, any, 0xFFFFFFFFu, {}},
        {-1, any, 0x1u, {"b", "c", "d"}},
        {1, any, 0xFFFFFFFFu, {"b", "d"}},
        {-1, view5, 0xFFFFFFFFu, {"c", "d"}},
        {-1, NetworkViewID{0, 6, NetworkViewID::kAllocated}, 0xFFFFFFFFu, {"a", "b", "d"}},
        {2, view6, 0x80000000u, {"a", "b", "c"}},
        {2, view6, 0x7FFFFFFFu, {"a", "b", "c", "d"}},
    };
    for (const Removal& r : removals)
    {
        SCOPED_TRACE(r.left.size());
        m_Manager->RemoveRPCs(-1, any, 0xFFFFFFFFu);
        m_Manager->AddRPCToBuffer("a", 1, view5, 0, Parameters(1));
        m_Manager->AddRPCToBuffer("b", 2, view5, 1, Parameters(2));
        m_Manager->AddRPCToBuffer("c", 1, NetworkViewID{0, 6, NetworkViewID::kAllocated}, 1, Parameters(3));
        m_Manager->AddRPCToBuffer("d", 2, view6, 31, Parameters(4));
        m_Manager->RemoveRPCs(r.player, r.view, r.mask);
        std::vector<std::string> left;
        for (const RPCBufferEntry& entry : m_Manager->GetRPCBuffer())
            left.push_back(entry.name.c_str());
        EXPECT_EQ(left, r.left);
    }

    // Message 130 from a client: the server removes what it names; a short one changes nothing.
    m_Manager->AddRPCToBuffer("e", 1, view5, 2, Parameters(5));
    RakNet::BitStream command;
    command.Write(static_cast<uint8_t>(kMsgRemoveRPCs));
    command.WriteNetworkOrder(int32_t{1});
    WritePackedViewID(command, view5);
    // Copied before the mask is written, so this command ends after the view ID.
    RakNet::BitStream shortCommand = command;
    // Sent ahead of the full command on the same ordered channel. Once "e" is gone the short one
    // has been handled as well, and its console line needs no wait of its own.
    ASSERT_TRUE(m_A.peer->Send(&shortCommand, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                               Loopback(m_ServerPort), false));
    // Group 2 only. Entry a is also player 1's on view 5, but in group 0, so it stays.
    command.WriteNetworkOrder(uint32_t{1u << 2});
    ASSERT_TRUE(
        m_A.peer->Send(&command, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, Loopback(m_ServerPort), false));
    // Left before: a, b, c, d; "e" alone is player 1's in group 2.
    ASSERT_TRUE(Pump(
        [&] { return m_Manager->GetRPCBuffer().size() == 4 && m_Manager->GetRPCBuffer().back().name == "d"; }, {&m_A}));
    EXPECT_TRUE(m_Console.Contains("Received a short remove RPCs command; it was ignored."));
}

TEST_F(RemoteCallTest, APlayerLeavingGetsNoMoreRelays)
{
    // The listener is a lambda without captures, so it reaches the address through static storage.
    // The assignment is separate because a static initializer would run only once, even if the
    // test is repeated.
    static RakNet::SystemAddress s_Sender;
    s_Sender = m_B.Address();
    // While the scripts hear of A leaving, a call is relayed to everyone.
    LoopbackPeer c;
    Join(c);
    {
        const ScopedGlobal<NetworkEventListener> listener(
            &SetNetworkEventListener,
            [](const char* line)
            {
                // Searching from position 0 only makes this a test for the prefix.
                if (std::string(line).rfind("OnPlayerDisconnected", 0) == 0)
                    GetNetworkManager().RelayRPC("WhileLeaving", kRPCAll, NetworkViewID{}, 0, 0, s_Sender,
                                                 Parameters(1));
            },
            nullptr);
        const uint8_t leaving[] = {RakNet::ID_DISCONNECTION_NOTIFICATION};
        // Puts the notification into the server's own queue as if A had sent it, so the update
        // below handles the leaving and runs the listener.
        m_Manager->GetPeer().PushPacket(leaving, 1, m_A.Address());
        m_Manager->NetworkUpdate();
    }
    SendMarkerAndWait({&m_B, &c});
    // The wait above did not cover A, so its packets are collected here before checking that the
    // call is not among them.
    m_A.Drain();
    EXPECT_TRUE(m_A.Calls("WhileLeaving").empty());
    EXPECT_TRUE(m_B.Calls("WhileLeaving").empty()) << "its sender";
    EXPECT_EQ(c.Calls("WhileLeaving").size(), 1u);
    EXPECT_EQ(m_Manager->GetPlayers().size(), 2u);
}

TEST_F(RemoteCallTest, TheServerAnswersABatchRequestOfAPlayerOnly)
{
    m_Manager->SetDebugLevel(2);
    ASSERT_TRUE(m_A.peer->RPC(kRPCRequestViewIDBatch, nullptr, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                              Loopback(m_ServerPort), false));
    ASSERT_TRUE(Pump([&] { return !m_A.Calls(kRPCReceiveViewIDBatch).empty(); }, {&m_A}));
    std::vector<ReceivedRPC> answer = m_A.Calls(kRPCReceiveViewIDBatch);
    // A had batches 0 and 1, B 2 and 3.
    EXPECT_EQ(FirstInt(answer[0]), 4);
    // The index is the batch and the value its player: the new batch 4 belongs to player 1.
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetBatchOwners(), (std::vector<int32_t>{1, 1, 2, 2, 1}));
    EXPECT_TRUE(m_Console.Contains("Sent batch 4 of size 50 to 1"));
    // From an address without a player.
    RakNet::BitStream packet;
    RakNet::RakPeer::WriteRPCPacket(packet, kRPCRequestViewIDBatch, nullptr, nullptr);
    Feed(packet, 5999);
    EXPECT_TRUE(m_Console.Contains("Failed to send RPC batch to because he is not in the player list!"));
    // Still five owners, so the refused request used up no batch.
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetBatchOwners().size(), 5u);
}

TEST_F(NetworkManagerTest, ABatchIndexIsTakenFromTheServerOnly)
{
    ConsoleCapture console;
    LoopbackPeer server;
    ConnectTo(server);
    const uint16_t serverPort = server.Address().port;
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{0, 1}));
    struct Case
    {
        uint16_t from;
        bool withIndex;
        bool taken;
    };
    // A stranger with an index, the server without one, then the server with one. Only the last
    // may add batch 7.
    const Case cases[] = {{5999, true, false}, {serverPort, false, false}, {serverPort, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        console.Clear();
        RakNet::BitStream packet;
        const RakNet::BitStream index = Parameters(7);
        RakNet::RakPeer::WriteRPCPacket(packet, kRPCReceiveViewIDBatch, c.withIndex ? &index : nullptr, nullptr);
        Feed(packet, c.from);
        EXPECT_EQ(console.Contains("Failed receiving RPC batch index"), !c.taken);
    }
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{0, 1, 7}));
    ASSERT_EQ(m_Manager->GetViewIDAllocator().GetAvailableRanges().size(), 3u);
    // Batches hold 50 IDs, so batch 7 starts at 7 * 50 = 350.
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetAvailableRanges()[2].first, 350u);
    // Batch 7 was fed in without a request, which takes the count one below zero.
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetOutstandingRequests(), -1);

    // A client's removal goes to the server as message 130.
    m_Manager->RemoveRPCs(3, NetworkViewID{0, 9, NetworkViewID::kScene}, 0x10u);
    ASSERT_TRUE(Pump([&] { return server.Received(kMsgRemoveRPCs); }, {&server}));
    for (const std::vector<uint8_t>& bytes : server.packets)
        if (!bytes.empty() && bytes[0] == kMsgRemoveRPCs)
        {
            RakNet::BitStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
            in.IgnoreBytes(1);
            int32_t player = 0;
            NetworkViewID view;
            uint32_t mask = 0;
            // The operands are evaluated left to right, so the reads follow the order on the wire:
            // player, packed view ID, mask.
            ASSERT_TRUE(in.ReadNetworkOrder(player) && ReadPackedViewID(in, view) && in.ReadNetworkOrder(mask));
            EXPECT_EQ(player, 3);
            EXPECT_EQ(view, (NetworkViewID{0, 9, NetworkViewID::kScene}));
            EXPECT_EQ(mask, 0x10u);
        }
}
