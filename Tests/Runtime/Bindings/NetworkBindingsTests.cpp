// A script behaviour's own state through its network view: the managed stream in both directions,
// the cases that pack nothing, an exception inside the call and a stream kept past it.
#include "Managed/TarvoEngine/BitStream.h"
#include "Platform/RakNet/BitStream.h"
#include "Runtime/Bindings/NetworkBindings.h"
#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <vector>

namespace ManagedNetworkTest
{
// Packs (or unpacks into) one value of every kind; `throwAfterInt` raises after the int.
class StateScript : public TarvoEngine::GameBehaviour
{
    QV_CLASS(StateScript, TarvoEngine::GameBehaviour)
  public:
    void OnSerializeNetworkView(qv::Ref<TarvoEngine::BitStream> stream)
    {
        kept = stream;
        stream->Serialize(flag);
        stream->Serialize(count);
        if (throwAfterInt)
            qv::ThrowInvalidOperation("state trouble");
        stream->Serialize(speed);
        stream->Serialize(at);
        stream->Serialize(turn);
    }
    bool flag = false;
    int32_t count = 0;
    float speed = 0.0f;
    TarvoEngine::Vector3 at{0, 0, 0};
    TarvoEngine::Quaternion turn{0, 0, 0, 1};
    bool throwAfterInt = false;
    qv::Ref<TarvoEngine::BitStream> kept;
};
} // namespace ManagedNetworkTest

QV_DEFINE_TYPE(ManagedNetworkTest::StateScript, "ManagedNetworkTest", "StateScript")
{
    using S = ManagedNetworkTest::StateScript;
    t.Field("kept", &S::kept);
    t.Method<&S::OnSerializeNetworkView>("OnSerializeNetworkView");
}

namespace ManagedNetworkTest
{
namespace
{
const bool s_NetworkClasses = AddSuiteClassList(&RegisterNetworkClasses);

class ManagedNetworkState : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        InstallNetworkScriptingHooks();
    }
    // A game object with the script and a view observing it.
    StateScript* Scripted(const char* name, NetworkView** view)
    {
        GameObject* go = Make(name);
        GameBehaviour* behaviour = AddScript(go, StateScript::s_Type);
        *view = static_cast<NetworkView*>(AddComponent(*go, ::TypeOf<NetworkView>()));
        (*view)->SetObserved(behaviour);
        (*view)->SetViewID({0, 1, NetworkViewID::kScene});
        return static_cast<StateScript*>(behaviour->GetInstance());
    }
    // The state part of a packet the view packs (after 27, the time, the ID and the 16-bit view ID).
    static uint32_t StateBits(NetworkView& view, RakNet::BitStream& packet)
    {
        std::vector<uint8_t> state;
        view.Pack(packet, &state, nullptr, 0, 128);
        return packet.GetNumberOfBitsUsed() - 12 * 8;
    }
};

TEST_F(ManagedNetworkState, AScriptsValuesCrossAndTheStreamIsClearedAfterTheCall)
{
    NetworkView* sending = nullptr;
    NetworkView* receiving = nullptr;
    StateScript* sender = Scripted("Sender", &sending);
    StateScript* receiver = Scripted("Receiver", &receiving);
    sender->flag = true;
    sender->count = -7;
    sender->speed = 2.5f;
    sender->at = {1, 2, 3};
    sender->turn = {0, 0.6f, 0, 0.8f};
    RakNet::BitStream packet;
    // Delta against no base (every value against 0): one bit for the bool and each unchanged
    // component (the quaternion's x and z), a change bit and 32 for each other value.
    EXPECT_EQ(StateBits(*sending, packet), 1u + 33 + 33 + 3 * 33 + (2 * 33 + 2));
    ASSERT_TRUE(packet.IgnoreBytes(12));
    receiving->Unpack(packet, NetworkMessageInfo{}, 128);
    EXPECT_TRUE(receiver->flag);
    EXPECT_EQ(receiver->count, -7);
    EXPECT_EQ(receiver->speed, 2.5f);
    EXPECT_EQ(receiver->at.z, 3.0f);
    EXPECT_EQ(receiver->turn.y, 0.6f);
    ASSERT_FALSE(sender->kept.IsNull());
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { sender->kept->get_isWriting(); }).get())
                  .rfind("NullReferenceException", 0),
              0u)
        << "a kept stream reaches no packer";
}

TEST_F(ManagedNetworkState, InactiveObjectsPackNothingAndAnExceptionKeepsWhatWasPacked)
{
    NetworkView* view = nullptr;
    StateScript* script = Scripted("Script", &view);
    script->count = 5;
    RakNet::BitStream packet;
    view->GetGameObject().SetActive(false);
    EXPECT_EQ(StateBits(*view, packet), 0u) << "an inactive object's script is not called";
    view->GetGameObject().SetActive(true);
    script->throwAfterInt = true;
    ConsoleCapture console;
    EXPECT_EQ(StateBits(*view, packet), 1u + 33) << "the bool and the int before the exception stay";
    EXPECT_TRUE(console.Contains("state trouble")) << console.Text();
}
} // namespace
} // namespace ManagedNetworkTest
