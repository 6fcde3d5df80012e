#include "Platform/RakNet/BitStream.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/StatePacker.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include <cmath>

using RakNet::BitStream;

TEST(NetworkViewIDTest, PackedFormsTakeSixteenOrThirtyTwoBits)
{
    struct Case
    {
        NetworkViewID id;
        uint32_t bits; // 0: cannot be written
    };
    const Case cases[] = {
        {{15, 1023, NetworkViewID::kScene}, 16},         {{15, 1024, NetworkViewID::kScene}, 32},
        {{16, 1023, NetworkViewID::kScene}, 32},         {{32767, 16383, NetworkViewID::kScene}, 32},
        {{32768, 5, NetworkViewID::kScene}, 0},          {{0, 16384, NetworkViewID::kScene}, 0},
        {{0, 16383, NetworkViewID::kAllocated}, 16},     {{0, 16384, NetworkViewID::kAllocated}, 32},
        {{0, 536870911, NetworkViewID::kAllocated}, 32}, {{0, 536870912, NetworkViewID::kAllocated}, 0},
        {{0, 0, NetworkViewID::kAllocated}, 16},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        EXPECT_EQ(WritePackedViewID(s, c.id), c.bits != 0) << c.id.ToString().c_str();
        EXPECT_EQ(s.GetNumberOfBitsUsed(), c.bits) << c.id.ToString().c_str();
        if (c.bits == 0)
            continue;
        NetworkViewID back{9, 9, 9};
        ASSERT_TRUE(ReadPackedViewID(s, back)) << c.id.ToString().c_str();
        EXPECT_EQ(back, c.id) << c.id.ToString().c_str();
    }
    // Short streams and the never-written prefix 1 1 fail with an all-zero ID.
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{0x40}, std::vector<uint8_t>{0xC0, 0, 0, 0}, std::vector<uint8_t>{0x80, 0, 0}})
    {
        BitStream s(bytes.data(), static_cast<uint32_t>(bytes.size()));
        NetworkViewID back{9, 9, 9};
        EXPECT_FALSE(ReadPackedViewID(s, back));
        EXPECT_EQ(back, NetworkViewID());
    }
    EXPECT_EQ((NetworkViewID{3, 7, NetworkViewID::kScene}).ToString(), "SceneID: 7 Level Prefix: 3");
    EXPECT_EQ((NetworkViewID{0, 12, NetworkViewID::kAllocated}).ToString(), "AllocatedID: 12");
}

namespace
{
// One float packed against a base holding `base`; the stream bits and the kept value.
std::pair<uint32_t, float> PackFloat(float value, float base, float tolerance)
{
    BitStream s;
    std::vector<uint8_t> next;
    StatePacker p = StatePacker::ForWriting(s, &next, reinterpret_cast<const uint8_t*>(&base), 4);
    p.Serialize(value, tolerance);
    float kept = 0;
    std::memcpy(&kept, next.data(), 4);
    return {s.GetNumberOfBitsUsed(), kept};
}
} // namespace

TEST(StatePackerTest, DeltaValuesCostAChangeBitAndKeepTheBaseWithinTheTolerance)
{
    // A move of exactly the tolerance is no change and keeps the base; beyond it, 33 bits.
    EXPECT_EQ(PackFloat(1.5f, 1.0f, 0.5f), std::make_pair(1u, 1.0f));
    EXPECT_EQ(PackFloat(1.5001f, 1.0f, 0.5f), std::make_pair(33u, 1.5001f));
    // Small moves summing past the tolerance become a change: the base never drifts.
    std::vector<uint8_t> base(4);
    float sent = 0.0f;
    std::memcpy(base.data(), &sent, 4);
    int changes = 0;
    for (int step = 1; step <= 10; ++step)
    {
        BitStream s;
        std::vector<uint8_t> next;
        float value = 0.3f * static_cast<float>(step);
        StatePacker p = StatePacker::ForWriting(s, &next, base.data(), 4);
        p.Serialize(value, 1.0f);
        changes += p.HasChanged() ? 1 : 0;
        base = next;
    }
    EXPECT_EQ(changes, 2) << "at 1.2 and 2.4, never on each 0.3 step";

    // A bool costs one bit in delta mode and counts as a change only when it differs.
    for (const bool previous : {false, true})
        for (const bool value : {false, true})
        {
            BitStream s;
            std::vector<uint8_t> next;
            const uint8_t b = previous ? 1 : 0;
            StatePacker p = StatePacker::ForWriting(s, &next, &b, 1);
            bool v = value;
            p.Serialize(v);
            EXPECT_EQ(s.GetNumberOfBitsUsed(), 1u);
            EXPECT_EQ(p.HasChanged(), previous != value);
        }

    // Reading past a shorter base gives 0; a change bit missing keeps the base value, not ok.
    {
        BitStream s;
        s.Write0();
        s.Write0();
        std::vector<uint8_t> next;
        const int32_t shortBase = 77;
        StatePacker p = StatePacker::ForReading(s, &next, reinterpret_cast<const uint8_t*>(&shortBase), 4);
        int32_t a = -1, b = -1, c = -1;
        p.Serialize(a);
        p.Serialize(b);
        EXPECT_EQ(a, 77);
        EXPECT_EQ(b, 0);
        EXPECT_TRUE(p.IsOk());
        p.Serialize(c);
        EXPECT_EQ(c, 0);
        EXPECT_FALSE(p.IsOk());
        EXPECT_EQ(next.size(), 12u);
    }
    // Writing against a base that ends inside a vector: the whole floats in it are the base, the rest 0.
    {
        BitStream s;
        std::vector<uint8_t> next;
        const uint8_t shortBase[6] = {0x00, 0x00, 0x00, 0x40, 0xAB, 0xCD}; // 2.0f, then two stray bytes
        {
            StatePacker p = StatePacker::ForWriting(s, &next, shortBase, 6);
            Vector3f v(2.0f, 0.0f, 5.0f);
            p.Serialize(v, 0.00001f);
        }
        EXPECT_EQ(s.GetNumberOfBitsUsed(), 1u + 1u + 33u) << "x and y unchanged, z new";
        float kept[3] = {};
        ASSERT_EQ(next.size(), sizeof kept);
        std::memcpy(kept, next.data(), sizeof kept);
        EXPECT_EQ(kept[0], 2.0f);
        EXPECT_EQ(kept[1], 0.0f);
        EXPECT_EQ(kept[2], 5.0f);
    }
    // Without a base every value is whole: floats and ints 32 bits big-endian.
    BitStream whole;
    StatePacker w = StatePacker::ForWriting(whole, nullptr, nullptr, 0);
    int32_t i = 0x01020304;
    w.Serialize(i);
    EXPECT_TRUE(w.HasChanged());
    EXPECT_EQ(std::vector<uint8_t>(whole.GetData(), whole.GetData() + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// A view observing a transform, on a server with one player that never answers (its sends fail
// and are logged): what a pass sends, by mode.
class NetworkViewTest : public NetworkManagerTest
{
  protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        m_Manager->SetDebugLevel(2);
        m_Box = MakeGameObject("Box", true);
        m_View = AddComponent<NetworkView>(m_Box);
        m_View->SetObserved(m_Box->QueryTransform());
        m_View->SetViewID({0, 1, NetworkViewID::kScene});
        m_View->SetEnabled(true);
    }
    void TearDown() override
    {
        DestroyGameObjectTree(m_Box);
        NetworkManagerTest::TearDown();
    }
    // How many passes of `count` sent a state update.
    int UpdatesSent(int count, const Vector3f& stepMove)
    {
        int sent = 0;
        for (int i = 0; i < count; ++i)
        {
            Transform& t = *m_Box->QueryTransform();
            t.SetLocalPosition(t.GetLocalPosition() + stepMove);
            ConsoleCapture console;
            m_View->SendState(RakNet::UNASSIGNED_SYSTEM_ADDRESS, true);
            sent += console.Contains("Sending generic state update") ? 1 : 0;
        }
        return sent;
    }
    GameObject* m_Box = nullptr;
    NetworkView* m_View = nullptr;
};

TEST_F(NetworkViewTest, DeltaModeSendsOnlyChangesAndUnreliableModeEveryPass)
{
    ConsoleCapture quiet;
    ASSERT_EQ(m_Manager->InitializeServer(4, 0), 0);
    ASSERT_EQ(m_Manager->GetSources().size(), 1u);
    {
        // The new player's first pass (in the update that registers it) is its initial state.
        ConsoleCapture console;
        Feed({kMsgClientHello, 0, 0, 0, 1}, 5001);
        EXPECT_TRUE(console.Contains("Sending generic initial state update")) << console.Text();
        EXPECT_FALSE(console.Contains("Sending generic state update"));
    }
    EXPECT_EQ(UpdatesSent(3, Vector3f(0, 0, 0)), 0) << "an unchanged state is not sent";
    EXPECT_EQ(UpdatesSent(3, Vector3f(0.000005f, 0, 0)), 1) << "three small moves pass the tolerance once";
    EXPECT_EQ(UpdatesSent(2, Vector3f(1, 0, 0)), 2);
    m_View->SetStateSynchronization(kNetworkStateUnreliable);
    EXPECT_EQ(UpdatesSent(3, Vector3f(0, 0, 0)), 3) << "unreliable mode sends every pass";
}

TEST_F(NetworkViewTest, ReceivedStatesNeedAnInitialStateAndApplyWithinTheTolerance)
{
    Transform& t = *m_Box->QueryTransform();
    // A state packed by a sender whose box stands at (1, 2, 3), rotated slightly.
    auto packed =
        [&](uint8_t id, const std::vector<uint8_t>* base, std::vector<uint8_t>* next, const Quaternionf& rotation)
    {
        GameObject* sender = MakeGameObject("Sender", true);
        NetworkView* view = AddComponent<NetworkView>(sender);
        Transform& st = *sender->QueryTransform();
        st.SetLocalPosition(Vector3f(1, 2, 3));
        st.SetLocalRotation(rotation);
        view->SetObserved(&st);
        view->SetViewID({0, 1, NetworkViewID::kScene});
        BitStream s;
        view->Pack(s, next, base != nullptr ? base->data() : nullptr, base != nullptr ? uint32_t(base->size()) : 0, id);
        DestroyGameObjectTree(sender);
        s.IgnoreBytes(10);
        NetworkViewID skipped;
        ReadPackedViewID(s, skipped);
        return s;
    };
    std::vector<uint8_t> senderState;
    const Quaternionf identity;
    {
        BitStream update = packed(kMsgStateUpdate, &senderState, &senderState, identity);
        ConsoleCapture console;
        m_View->Unpack(update, NetworkMessageInfo(), kMsgStateUpdate);
        EXPECT_TRUE(console.Contains("but no initial state has ever been sent. Ignoring message.")) << console.Text();
        EXPECT_EQ(t.GetLocalPosition(), Vector3f(0, 0, 0));
    }
    std::vector<uint8_t> initialState;
    BitStream initial = packed(kMsgInitialState, &initialState, &initialState, identity);
    m_View->Unpack(initial, NetworkMessageInfo(), kMsgInitialState);
    EXPECT_TRUE(m_View->HasReceivedInitialState());
    EXPECT_EQ(t.GetLocalPosition(), Vector3f(1, 2, 3));
    // A rotation within 0.0001 of the last one keeps the old one on the receiver.
    Quaternionf tilted = identity;
    tilted.x = 0.00009f;
    std::vector<uint8_t> next;
    BitStream small = packed(kMsgStateUpdate, &initialState, &next, tilted);
    m_View->Unpack(small, NetworkMessageInfo(), kMsgStateUpdate);
    EXPECT_EQ(t.GetLocalRotation().x, 0.0f);
    EXPECT_EQ(m_View->GetLastState(), initialState);
}
