// The animator state relay: each of the five state callbacks sends its message, with the relay's
// value and requiring a receiver, to the animator's own scene object.
#include "Game/VisualScripting/Runtime/AnimatorStateRelay.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <string>
#include <vector>

class Animator; // registered without an implementation yet

namespace GameTest
{
namespace AnimatorRelayTest
{
using Game::AnimatorStateRelay;
namespace Literals = Game::GraphRuntimeLiterals;

// The engine's Animator class has no implementation yet: while a test runs, its record makes a
// plain behaviour that reports the Animator's class, so a real game object can carry one.
class AnimatorStandIn final : public Behaviour
{
  public:
    explicit AnimatorStandIn(MemLabel label) : Behaviour(label) {}
    const TypeRecord* GetTypeRecord() const override { return ::TypeOf<::Animator>(); }
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// "<object name> <message> <value's text or none> <options>" of each intercepted SendMessage.
std::vector<std::string>& SentMessages()
{
    static std::vector<std::string> sent;
    return sent;
}

void RecordSendMessage(qv::Ref<TarvoEngine::GameObject> self, qv::Ref<System::String> name,
                       qv::Ref<System::Object> value, TarvoEngine::SendMessageOptions options)
{
    qv::Ref<System::String> text = qv::As<System::String>(value);
    SentMessages().push_back(self->get_name()->ToUtf8() + " " + name->ToUtf8() + " " +
                             (text.IsNull() ? std::string("none") : text->ToUtf8()) + " " +
                             std::to_string(int32_t(options)));
}

class AnimatorStateRelayTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        m_AnimatorFactory = TypeContainer<::Animator>::rtti.factory;
        TypeContainer<::Animator>::rtti.factory = &ProduceObjectOfClass<AnimatorStandIn>;
        Calls().clear();
        SentMessages().clear();
    }
    void TearDown() override
    {
        if (!relay.IsNull())
            DestroySingleObject(GetCachedNativePointer(relay.get()));
        relay = nullptr;
        GameFixture::TearDown();
        TypeContainer<::Animator>::rtti.factory = m_AnimatorFactory;
    }
    // The relay under test (its native host is destroyed after the test).
    qv::Ref<AnimatorStateRelay> MakeRelay(const char* value)
    {
        relay = TarvoEngine::ScriptableObject::CreateInstance<AnimatorStateRelay>();
        relay->value = value != nullptr ? Text(value) : nullptr;
        return relay;
    }
    // A scene object with an Animator and, when asked, a receiver of the relay's messages.
    qv::Ref<TarvoEngine::Animator> Animated(const char* name, bool withReceiver)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        if (withReceiver)
            Add<AnimatorStateProbe>(go);
        return go->AddComponent<TarvoEngine::Animator>();
    }
    // All five callbacks, in a fixed order.
    void CallEveryCallback(qv::Ref<TarvoEngine::Animator> animator)
    {
        const TarvoEngine::AnimatorStateInfo state{};
        relay->OnStateEnter(animator, state, 0);
        relay->OnStateExit(animator, state, 0);
        relay->OnStateUpdate(animator, state, 1);
        relay->OnStateMove(animator, state, 0);
        relay->OnStateIK(animator, state, 2);
    }

    qv::Ref<AnimatorStateRelay> relay;
    ObjectFactory m_AnimatorFactory = nullptr; // the registered one, back after the test
};

TEST_F(AnimatorStateRelayTest, EachCallbackSendsItsMessageWithTheValueToTheAnimatorsObjectOnly)
{
    qv::Ref<TarvoEngine::Animator> animator = Animated("Animated", true);
    ASSERT_FALSE(animator.IsNull());
    Add<AnimatorStateProbe>(Make("Bystander"));
    MakeRelay("payload");
    CallEveryCallback(animator);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"enter payload", "exit payload", "update payload", "move payload",
                                                 "ik payload"}));
}

TEST_F(AnimatorStateRelayTest, MessagesRequireAReceiverAndANullAnimatorRaises)
{
    qv::Ref<TarvoEngine::Animator> animator = Animated("Silent", false);
    ASSERT_FALSE(animator.IsNull());
    MakeRelay(nullptr);
    {
        ScopedInternalCall<decltype(TarvoEngine::icall::GameObject_SendMessage)> intercepted{
            TarvoEngine::icall::GameObject_SendMessage, &RecordSendMessage};
        CallEveryCallback(animator);
    }
    const std::string require = " none " + std::to_string(int32_t(TarvoEngine::SendMessageOptions::RequireReceiver));
    EXPECT_EQ(SentMessages(), (std::vector<std::string>{
                                  "Silent " + Literals::AnimatorStateEnterMessage()->ToUtf8() + require,
                                  "Silent " + Literals::AnimatorStateExitMessage()->ToUtf8() + require,
                                  "Silent " + Literals::AnimatorStateUpdateMessage()->ToUtf8() + require,
                                  "Silent " + Literals::AnimatorStateMoveMessage()->ToUtf8() + require,
                                  "Silent " + Literals::AnimatorStateIKMessage()->ToUtf8() + require,
                              }));
    EXPECT_THROW(relay->OnStateEnter(nullptr, TarvoEngine::AnimatorStateInfo{}, 0), System::NullReferenceException*);
}
} // namespace AnimatorRelayTest
} // namespace GameTest
