// A network view's observed rigid body and animation through the real physics and animation
// modules (this target links both): a move below the tolerance costs only change bits, and an
// animation unpacks as many state records as the receiver has.
#include "Platform/RakNet/BitStream.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/PhysicsWorld.h"

#include <vector>

namespace NetworkObservedTest
{
namespace
{
const bool s_NetworkClasses = AddSuiteClassList(&RegisterNetworkClasses);
const bool s_AnimationClasses = AddSuiteClassList(&RegisterAnimationClasses);

// The bits of the observed state in a packet (after 27, the time, the ID and the 16-bit view ID).
constexpr uint32_t kHeaderBits = 12 * 8;

class NetworkObserved : public PhysicsWorld
{
  protected:
    NetworkView* ViewOf(GameObject* go, Component* observed, uint32_t id)
    {
        NetworkView* view = Add<NetworkView>(go);
        view->SetObserved(observed);
        view->SetViewID({0, id, NetworkViewID::kScene});
        return view;
    }
};

TEST_F(NetworkObserved, ARigidBodyMovedBelowTheToleranceWritesOnlyUnchangedBits)
{
    PhysicsModule module;
    const ScopedGlobal<IPhysics*> installed(&SetPhysicsModule, &module, GetPhysicsModule());
    GameObject* go = Make("body");
    Rigidbody* body = Add<Rigidbody>(go);
    NetworkView* view = ViewOf(go, body, 1);
    body->SetPosition(Vector3f(1, 2, 3));
    RakNet::BitStream packet;
    std::vector<uint8_t> first;
    EXPECT_TRUE(view->Pack(packet, &first, nullptr, 0, 128));

    struct Case
    {
        float move; // on every axis, from (1, 2, 3)
        bool changed;
        uint32_t bits; // position; rotation, velocity and angular velocity keep one bit per component
    };
    const Case cases[] = {{0.000005f, false, 3}, {0.00002f, true, 3 * 33}};
    for (const Case& c : cases)
    {
        body->SetPosition(Vector3f(1 + c.move, 2 + c.move, 3 + c.move));
        std::vector<uint8_t> next;
        EXPECT_EQ(view->Pack(packet, &next, first.data(), static_cast<uint32_t>(first.size()), 127), c.changed)
            << c.move;
        EXPECT_EQ(packet.GetNumberOfBitsUsed() - kHeaderBits, c.bits + 4 + 3 + 3) << c.move;
        // Within the tolerance the kept state is the base's: drift never adds up.
        EXPECT_EQ(next == first, !c.changed) << c.move;
    }
}

TEST_F(NetworkObserved, DifferingAnimationStateCountsUnpackTheReceiversCount)
{
    AnimationStateNetworkProvider provider;
    const ScopedGlobal<IAnimationStateNetworkProvider*> installed(&SetAnimationStateNetworkProvider, &provider,
                                                                  GetAnimationStateNetworkProvider());
    auto animated = [&](const char* name, int clips, uint32_t id, NetworkView** view)
    {
        GameObject* go = Make(name);
        Animation* animation = Add<Animation>(go);
        dynamic_array<PPtr<AnimationClip>> list(kMemAnimation);
        for (int i = 0; i < clips; ++i)
        {
            auto* clip = Keep(static_cast<AnimationClip*>(
                Object::Produce(::TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault)));
            clip->SetName(i == 0 ? "first" : "second");
            clip->m_Legacy = true;
            clip->OnAfterLoad(0);
            list.push_back(PPtr<AnimationClip>(clip));
        }
        animation->SetClips(list);
        EXPECT_EQ(animation->GetStateCount(), clips);
        *view = ViewOf(go, animation, id);
        return animation;
    };
    // Each record: the enabled bit, then a change bit and 32 bits for each of weight and time.
    constexpr uint32_t kRecordBits = 1 + 33 + 33;
    struct Case
    {
        int senderStates;
        int receiverStates;
    };
    for (const Case& c : {Case{2, 1}, Case{1, 2}})
    {
        NetworkView* sending = nullptr;
        NetworkView* receiving = nullptr;
        Animation* sender = animated("Sender", c.senderStates, 1, &sending);
        Animation* receiver = animated("Receiver", c.receiverStates, 2, &receiving);
        for (int i = 0; i < c.senderStates; ++i)
        {
            AnimationState* state = sender->GetStateAtIndex(i);
            state->SetEnabled(true);
            state->SetWeight(0.5f + i * 0.25f);
            state->SetTime(0.25 + i);
        }
        RakNet::BitStream packet;
        std::vector<uint8_t> state;
        sending->Pack(packet, &state, nullptr, 0, 128);
        ASSERT_EQ(packet.GetNumberOfBitsUsed() - kHeaderBits, kRecordBits * c.senderStates);
        ASSERT_TRUE(packet.IgnoreBytes(12));
        receiving->Unpack(packet, NetworkMessageInfo{}, 128);
        EXPECT_EQ(receiver->GetStateCount(), c.receiverStates) << "the receiver's states stay its own";
        const AnimationState* first = receiver->GetStateAtIndex(0);
        EXPECT_TRUE(first->IsEnabled());
        EXPECT_EQ(first->GetWeight(), 0.5f);
        EXPECT_EQ(first->GetTime(), 0.25);
        // A sender with more states leaves its extra records unread.
        EXPECT_EQ(packet.GetNumberOfUnreadBits(),
                  c.senderStates > c.receiverStates ? kRecordBits * (c.senderStates - c.receiverStates) : 0u);
    }
}
} // namespace
} // namespace NetworkObservedTest
