/*
 * Checks how view IDs map to owners and how remote instantiate and destroy requests are carried
 * out. An ID's number divided by the batch size gives its batch, and the batch's owner decides
 * which address a view reports. The fixture registers a two-view prefab under a GUID, builds
 * requests as bit streams and either hands them straight to InstantiateFromRemote or sends them
 * from player A through the server to player B. Clones are collected in m_Clones for TearDown, so
 * a test that destroys one itself must also take it off that list.
 */
#include "Platform/RakNet/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace
{
// Tests choose an owner by choosing the number: with batches of 50, ID 149 lies in batch 149 / 50
// = 2.
NetworkViewID Allocated(uint32_t id)
{
    return {0, id, NetworkViewID::kAllocated};
}
NetworkViewID Scene(uint32_t id, uint32_t prefix = 0)
{
    return {prefix, id, NetworkViewID::kScene};
}
} // namespace

TEST(NetworkViewIDAllocatorTest, OwnersByBatch)
{
    NetworkViewIDAllocator server;
    server.Initialize(50, 100, 0, 0);
    // AssignBatch takes an owner and gives it the next free batch: batches 0 and 1 go to player 1,
    // batch 2 to player 2.
    for (int32_t owner : {1, 1, 2})
        server.AssignBatch(owner);
    NetworkViewIDAllocator client;
    client.Initialize(50, 100, 0, 2);
    // FeedBatch, unlike AssignBatch, takes a batch number. Feeding 2 and 5 leaves a gap, so an ID
    // between two known batches can be tested too.
    client.FeedBatch(2);
    client.FeedBatch(5);
    struct Case
    {
        NetworkViewID id;
        int32_t onServer;
        int32_t onClient;
    };
    // The sides differ on an unknown batch: the server answers -1 for nobody, the client 0 for the
    // server. The last ID falls in batch 85899345, far past the end of the list, and must be
    // answered without reading there.
    const Case cases[] = {
        {Scene(149), 0, 0},      // a scene ID is the server's, on both sides
        {Allocated(0), 1, 0},    // batch 0
        {Allocated(99), 1, 0},   // batch 1
        {Allocated(149), 2, 2},  // batch 2
        {Allocated(150), -1, 0}, // batch 3: beyond the server's list; not received by the client
        {Allocated(250), -1, 2}, // batch 5
        {Allocated(0xFFFFFFFFu), -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id.ToString().c_str());
        EXPECT_EQ(server.FindOwner(c.id), c.onServer);
        EXPECT_EQ(client.FindOwner(c.id), c.onClient);
    }
    ASSERT_EQ(client.GetAvailableRanges().size(), 2u);
    // One range per fed batch, in the order fed: batch 5 starts at 5 * 50 = 250 and holds 50 IDs.
    EXPECT_EQ(client.GetAvailableRanges()[1].first, 250u);
    EXPECT_EQ(client.GetAvailableRanges()[1].count, 50u);
    // A batch size of 0 puts every ID in batch 0.
    NetworkViewIDAllocator none;
    // The batch cannot come from a division here, since dividing by 0 is undefined; ID 12345 must
    // still find the owner of the first batch.
    none.Initialize(0, 100, 0, 0);
    none.AssignBatch(4);
    EXPECT_EQ(none.FindOwner(Allocated(12345)), 4);
}

// A server with two players and a prefab "Ship" (a view on the root and one on its child
// "Turret") known by GUID {1, 2, 3, 4}.
class NetworkInstantiateTest : public NetworkServerTest
{
  protected:
    void SetUp() override
    {
        NetworkServerTest::SetUp();
        // Active as stored, never woken (as a prefab asset is).
        m_Prefab = MakeGameObject("Ship", false);
        m_Prefab->SetSelfActiveFromData(true);
        m_RootView = AddComponent<NetworkView>(m_Prefab);
        m_Turret = MakeGameObject("Turret", false);
        m_Turret->SetSelfActiveFromData(true);
        m_Turret->QueryTransform()->SetParent(m_Prefab->QueryTransform());
        m_TurretView = AddComponent<NetworkView>(m_Turret);
        // Requests name the prefab by GUID alone, so without this entry they would fail as an
        // asset that could not be found.
        m_Manager->GetAssetToPrefab()[kGUID] = PPtr<GameObject>(m_Prefab);
    }
    void TearDown() override
    {
        // A clone may be recorded as a component, and what has to go is the whole object tree it
        // belongs to.
        for (Object* clone : m_Clones)
            DestroyGameObjectTree(&CloneGameObject(*clone));
        DestroyGameObjectTree(m_Prefab);
        NetworkManagerTest::TearDown();
    }

    // Instantiating answers with a GameObject for index 255 and with a component for a real index;
    // both lead to the clone's object here.
    static GameObject& CloneGameObject(Object& clone)
    {
        return clone.IsDerivedFrom<GameObject>() ? static_cast<GameObject&>(clone)
                                                 : static_cast<Component&>(clone).GetGameObject();
    }

    // The request as a sender writes it at the pose (1, 2, 3); `count` in place of the IDs' own.
    static RakNet::BitStream Request(const SerializedGUID& guid, uint8_t component,
                                     const std::vector<NetworkViewID>& ids, int32_t count = kCountOfIDs)
    {
        RakNet::BitStream stream;
        WriteInstantiateRequest(stream, 0, guid, component, Vector3f(1, 2, 3), Quaternionf::identity(), ids);
        if (count == kCountOfIDs)
            return stream;
        // The count follows the group, the GUID, the index and the pose: whole bytes 49 to 52.
        std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        // The offset is 4 bytes of group, 16 of GUID, 1 of index, 12 of position and 16 of
        // rotation, 49 in all. The count is stored high byte first, so 0x7FFFFFFF becomes 7F FF FF
        // FF. The IDs behind it stay as written, which makes the count disagree with them.
        for (int i = 0; i < 4; ++i)
            bytes[49 + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (24 - 8 * i));
        RakNet::BitStream hostile;
        // The length is taken in bits from the first stream, because packed IDs need not end on a
        // whole byte. With false, the bits of a partial last byte are taken from its high end,
        // where the stream keeps them.
        hostile.WriteBits(bytes.data(), stream.GetNumberOfBitsUsed(), false);
        return hostile;
    }

    // Taken by value, since reading moves a stream's read position and the caller's request should
    // stay unread. Player A is given as the sender, and a clone is recorded for TearDown.
    Object* Instantiate(RakNet::BitStream request)
    {
        Object* clone = m_Manager->InstantiateFromRemote(request, m_A.Address(), 1234);
        if (clone != nullptr)
            m_Clones.push_back(clone);
        return clone;
    }

    // The clone's views in hierarchy order.
    static std::vector<NetworkView*> Views(GameObject& root)
    {
        std::vector<NetworkView*> out;
        out.push_back(root.QueryComponent<NetworkView>());
        out.push_back(root.QueryTransform()->GetChild(0).GetGameObject().QueryComponent<NetworkView>());
        return out;
    }

    static constexpr SerializedGUID kGUID{{1, 2, 3, 4}};
    // Stands for leaving the written count alone. It is a value no case asks for, so that -1 stays
    // free to be tested as a count.
    static constexpr int32_t kCountOfIDs = INT32_MIN;
    GameObject* m_Prefab = nullptr;
    GameObject* m_Turret = nullptr;
    NetworkView* m_RootView = nullptr;
    NetworkView* m_TurretView = nullptr;
    // Holds what TearDown still has to destroy. An entry left here after its clone is gone would
    // be destroyed a second time.
    std::vector<Object*> m_Clones;
};

TEST_F(NetworkInstantiateTest, ViewsTakeTheIDsInHierarchyOrder)
{
    // The prefab's own ID makes an unassigned view visible: a clone's turret that still shows 999
    // was given none.
    m_TurretView->SetViewID(Allocated(999));
    struct Case
    {
        std::vector<NetworkViewID> ids;
        bool mismatch;
        NetworkViewID root;
        NetworkViewID turret;
    };
    // A wrong number of IDs is logged but still clones. A surplus ID such as 102 is dropped, and a
    // view left without one keeps what the prefab had: 999 for the turret, the empty ID for the
    // root.
    const Case cases[] = {
        {{Allocated(100), Allocated(101)}, false, Allocated(100), Allocated(101)},
        {{Allocated(100), Allocated(101), Allocated(102)}, true, Allocated(100), Allocated(101)},
        {{Allocated(100)}, true, Allocated(100), Allocated(999)},
        {{}, true, NetworkViewID{}, Allocated(999)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ids.size());
        m_Console.Clear();
        Object* clone = Instantiate(Request(kGUID, 255, c.ids));
        ASSERT_NE(clone, nullptr);
        ASSERT_TRUE(clone->IsDerivedFrom<GameObject>());
        GameObject& go = static_cast<GameObject&>(*clone);
        EXPECT_STREQ(go.GetName(), "Ship(Clone)");
        EXPECT_TRUE(go.IsActive());
        EXPECT_EQ(go.QueryTransform()->GetPosition(), Vector3f(1, 2, 3));
        EXPECT_EQ(m_Console.Contains("Network.Instantiate received non-matching number of view id's"), c.mismatch);
        const std::vector<NetworkView*> views = Views(go);
        EXPECT_EQ(views[0]->GetViewID(), c.root);
        EXPECT_EQ(views[1]->GetViewID(), c.turret);
        // Awake with their IDs: the manager finds them.
        if (!c.ids.empty())
        {
            EXPECT_EQ(m_Manager->FindView(c.ids[0]), views[0]);
        }
        // The next case uses ID 100 again, and a clone still alive would leave two views with that
        // ID for FindView to choose from.
        DestroyGameObjectTree(&go);
        m_Clones.pop_back();
    }
}

// The index selects what is returned, not what is cloned: the answer is the root's view at index
// 1, yet the turret is there as well and has taken the second ID.
TEST_F(NetworkInstantiateTest, AComponentIndexClonesThePrefabAndAnswersThatComponent)
{
    Object* clone = Instantiate(Request(kGUID, 1, {Allocated(100), Allocated(101)}));
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->IsDerivedFrom<NetworkView>());
    GameObject& go = CloneGameObject(*clone);
    EXPECT_EQ(&go.GetComponentAtIndex(1), clone);
    EXPECT_STREQ(go.GetName(), "Ship(Clone)");
    EXPECT_EQ(Views(go)[1]->GetViewID(), Allocated(101));
}

TEST_F(NetworkInstantiateTest, BadRequestsCloneNothing)
{
    // An entry that is found but refers to no object, which must be reported differently from a
    // GUID that is missing from the map.
    m_Manager->GetAssetToPrefab()[SerializedGUID{{9, 9, 9, 9}}] = PPtr<GameObject>(0);
    struct Case
    {
        RakNet::BitStream request;
        const char* error;
    };
    RakNet::BitStream truncated = Request(kGUID, 255, {Allocated(100), Allocated(101)});
    // Cutting 3 bytes off the end leaves the count at 2 while the data for the IDs runs out.
    RakNet::BitStream shortRequest(truncated.GetData(), truncated.GetNumberOfBytesUsed() - 3);
    // Index 1 is the root's view, so 2 is the first one out of bounds. 254 is the highest value
    // still treated as an index, as 255 asks for the object itself.
    const Case cases[] = {
        {Request(SerializedGUID{{1, 2, 3, 5}}, 255, {Allocated(100)}),
         "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project"},
        {Request(SerializedGUID{{9, 9, 9, 9}}, 255, {Allocated(100)}),
         "Network.Instantiate sent component but found asset is not a prefab."},
        {Request(kGUID, 2, {Allocated(100)}), "Network.Instantiate component index is out of bounds."},
        {Request(kGUID, 254, {Allocated(100)}), "Network.Instantiate component index is out of bounds."},
        // A count the packet cannot hold, negative or past the end.
        {Request(kGUID, 255, {Allocated(100)}, 0x7FFFFFFF), "Network.Instantiate request is malformed"},
        {Request(kGUID, 255, {}, -1), "Network.Instantiate request is malformed"},
        {shortRequest, "Network.Instantiate request is malformed"},
    };
    // Compared again at the end: a refused request must not leave a view registered from a
    // half-made clone.
    const size_t views = m_Manager->GetSources().size();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        m_Console.Clear();
        RakNet::BitStream request = c.request;
        EXPECT_EQ(Instantiate(request), nullptr);
        EXPECT_TRUE(m_Console.Contains(c.error));
    }
    EXPECT_EQ(m_Manager->GetSources().size(), views);
}

// The request carries IDs of batch 2 but is sent by player 1. The buffered call is recorded under
// the sender, while the view's owner follows the batch and is player 2.
TEST_F(NetworkInstantiateTest, TheInstantiateCallRunsRelaysAndBuffersByTheSendersGroups)
{
    RakNet::BitStream packet;
    const RakNet::BitStream request = Request(kGUID, 255, {Allocated(100), Allocated(101)});
    const RakNet::Time sent = 777;
    RakNet::RakPeer::WriteRPCPacket(packet, kRPCNetworkInstantiate, &request, &sent);
    ASSERT_TRUE(
        m_A.peer->Send(&packet, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, Loopback(m_ServerPort), false));
    ASSERT_TRUE(Pump([&] { return !m_B.Calls(kRPCNetworkInstantiate).empty(); }, {&m_A, &m_B}));
    NetworkView* view = m_Manager->FindView(Allocated(100));
    ASSERT_NE(view, nullptr);
    // This clone was made by the received call and not by the Instantiate helper, so it has to be
    // recorded by hand.
    m_Clones.push_back(&view->GetGameObject());
    std::vector<ReceivedRPC> relayed = m_B.Calls(kRPCNetworkInstantiate);
    // The relay keeps the sender's timestamp and the exact bit length of the request, and the
    // sender gets no copy of its own call.
    EXPECT_EQ(relayed[0].time, sent);
    EXPECT_EQ(relayed[0].parameters.GetNumberOfBitsUsed(), request.GetNumberOfBitsUsed());
    EXPECT_TRUE(m_A.Calls(kRPCNetworkInstantiate).empty());
    ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].playerID, 1);
    // An owner on the server: the player of the batch, the own address for its own batch.
    EXPECT_EQ(view->GetOwner(), m_B.Address()) << "batch 2 is player 2's";
    EXPECT_EQ(view->GetScopeSize(), m_Manager->GetInitIndexCount());
}

TEST_F(NetworkInstantiateTest, ViewIDsGiveTheOwnersAddressAndOneScopeBitPerIndex)
{
    m_Manager->GetViewIDAllocator().AssignBatch(0); // batch 4: the server's own
    struct Case
    {
        NetworkViewID id;
        RakNet::SystemAddress owner;
    };
    // With batches of 50, ID 200 is in batch 4, 0 in batch 0 and 149 in batch 2. ID 250 is in
    // batch 5, which nobody has, so its owner is the unassigned address. Scene IDs and the
    // server's own batch give the peer's internal ID.
    const Case cases[] = {
        {Scene(3), m_Manager->GetPeer().GetInternalID()},
        {Allocated(200), m_Manager->GetPeer().GetInternalID()},
        {Allocated(0), m_A.Address()},
        {Allocated(149), m_B.Address()},
        {Allocated(250), RakNet::UNASSIGNED_SYSTEM_ADDRESS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id.ToString().c_str());
        // One view goes through all cases, so setting an ID must replace the owner derived from
        // the one before.
        m_TurretView->SetViewID(c.id);
        EXPECT_EQ(m_TurretView->GetOwner(), c.owner);
        EXPECT_EQ(m_TurretView->GetScopeSize(), 2u);
    }
}

TEST_F(NetworkManagerTest, OnAClientAnotherPlayersViewKeepsThePortOfItsOwner)
{
    ConsoleCapture console;
    LoopbackPeer server;
    ConnectTo(server);
    GameObject* go = MakeGameObject("Remote", true);
    NetworkView* view = AddComponent<NetworkView>(go);
    RakNet::SystemAddress before = Loopback(4321);
    // Set beforehand so that the next step can show what survives: a client does not know another
    // player's address, so the address becomes 0 while port 4321 stays.
    view->SetOwner(before);
    view->SetViewID(Allocated(170)); // batch 3: not this client's
    EXPECT_EQ(view->GetOwner().binaryAddress, 0u);
    EXPECT_EQ(view->GetOwner().port, 4321);
    view->SetViewID(Allocated(60)); // batch 1: its own
    EXPECT_EQ(view->GetOwner(), m_Manager->GetPeer().GetInternalID());
    // This object is not in any list that the test's fixture shows, so the test destroys it
    // itself.
    DestroyGameObjectTree(go);
}

TEST_F(NetworkInstantiateTest, ARemoteDestroyRemovesTheViewsObjectAndPassesOn)
{
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(
        Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Registered before any destroy call arrives, because the remote destroy is handed to this
    // manager instead of being done at once.
    SetManagerByIndex(kDelayedCallManager, calls);
    ASSERT_NE(Instantiate(Request(kGUID, 255, {Allocated(100), Allocated(101)})), nullptr);
    m_Clones.clear(); // the destroy takes it
    // Reliable and ordered on one channel, so the three calls reach the server in the order sent
    // and the two bad ones are handled while the view still exists.
    auto sendDestroy = [&](const RakNet::BitStream* id)
    {
        RakNet::BitStream packet;
        RakNet::RakPeer::WriteRPCPacket(packet, kRPCNetworkDestroy, id, nullptr);
        ASSERT_TRUE(
            m_A.peer->Send(&packet, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, Loopback(m_ServerPort), false));
    };
    RakNet::BitStream known;
    WritePackedViewID(known, Allocated(100));
    RakNet::BitStream unknown;
    WritePackedViewID(unknown, Allocated(555));
    RakNet::BitStream malformed;
    // A single bit is too short for a packed ID. The server then reports ID 0, which is what the
    // log check below looks for.
    malformed.Write(true);
    sendDestroy(&malformed);
    sendDestroy(&unknown);
    sendDestroy(&known);
    // Three calls are sent but two relays are expected at B, so one of them is not passed on.
    ASSERT_TRUE(Pump([&] { return m_B.Calls(kRPCNetworkDestroy).size() == 2; }, {&m_A, &m_B}));
    EXPECT_TRUE(m_Console.Contains("Couldn't perform remote Network.Destroy because the network view 'AllocatedID: "
                                   "555' could not be located."));
    EXPECT_TRUE(m_Console.Contains("the network view 'AllocatedID: 0' could not be located.")) << "the malformed one";
    EXPECT_NE(m_Manager->FindView(Allocated(100)), nullptr) << "at the delayed calls";
    // Carries out the pending destroy. The whole tree goes with the root, so the turret's view 101
    // disappears together with 100.
    calls->ClearAll();
    EXPECT_EQ(m_Manager->FindView(Allocated(100)), nullptr);
    EXPECT_EQ(m_Manager->FindView(Allocated(101)), nullptr);
    EXPECT_TRUE(m_A.Calls(kRPCNetworkDestroy).empty());
    DestroySingleObject(calls);
}
