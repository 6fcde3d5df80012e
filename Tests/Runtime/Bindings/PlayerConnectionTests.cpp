// The player connection hub as the engine would drive it through its three by-name callbacks:
// messages to the subscribers of their type (one shared arguments object, in order), connection
// changes, the singleton made on first use and again after the engine destroyed it, and the
// messages refused (too large, a size beyond 63 bits, a malformed type, nobody subscribed).
#include "Managed/TarvoEngine/PlayerConnection.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PlayerConnectionTest
{
namespace
{
using namespace TarvoEngine::Networking::PlayerConnection;

constexpr const char* kTypeA = "11111111-2222-3333-4444-555555555555";
constexpr const char* kTypeB = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";

qv::Ref<System::String> Text(const char* s)
{
    return System::String::FromUtf8(s);
}

qv::IntPtr Address(const void* p)
{
    return static_cast<qv::IntPtr>(reinterpret_cast<intptr_t>(p));
}

// What the subscribers saw: the arguments objects in delivery order, tagged by subscriber.
struct Deliveries
{
    std::vector<std::string> who;
    std::vector<qv::Ref<PlayerMessageEventArgs>> args;
};
Deliveries& Seen()
{
    static Deliveries d;
    return d;
}

// Listeners that note their name (and the player of a connection change).
qv::Ref<PlayerMessageEvent::Action> MessageListener(const char* name)
{
    return qv::MakeDelegateFromLambda<PlayerMessageEvent::Action>(
        [name](qv::Ref<PlayerMessageEventArgs> e)
        {
            Seen().who.push_back(name);
            Seen().args.push_back(e);
        });
}
qv::Ref<PlayerConnectionChangeEvent::Action> PlayerListener(const char* name)
{
    return qv::MakeDelegateFromLambda<PlayerConnectionChangeEvent::Action>(
        [name](int32_t id) { Seen().who.push_back(std::string(name) + ":" + std::to_string(id)); });
}

class PlayerConnectionHub : public ::QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        Seen() = {};
    }
    void TearDown() override
    {
        for (const qv::Ref<PlayerConnection>& made : m_Made)
            if (made->IsNativeObjectAlive())
                TarvoEngine::Object::DestroyImmediate(made);
        m_Made.clear();
        PlayerConnection::ReleaseStatics();
        Seen() = {};
        QueryFixture::TearDown();
    }
    qv::Ref<PlayerConnection> Hub()
    {
        qv::Ref<PlayerConnection> hub = PlayerConnection::get_instance();
        if (m_Made.empty() || m_Made.back().get() != hub.get())
            m_Made.push_back(hub);
        return hub;
    }
    // A subscription of `type` whose messages reach a listener called `name`.
    void Subscribe(const char* type, const char* name)
    {
        qv::Ref<MessageTypeSubscription> subscription = qv::New<MessageTypeSubscription>();
        subscription->SetMessageTypeIdText(Text(type));
        subscription->messageCallback->AddListener(MessageListener(name));
        Hub()->m_PlayerMessageEvents->messageTypeSubscribers->Add(subscription);
    }
    static std::string Raised(const std::function<void()>& call)
    {
        qv::Ref<System::Exception> e = qv::Catch(call);
        return e.IsNull() ? std::string("<none>") : std::string(e->GetClass()->name);
    }
    std::vector<qv::Ref<PlayerConnection>> m_Made;
};

TEST_F(PlayerConnectionHub, MessagesReachTheSubscribersOfTheirTypeSharingOneArgumentsObject)
{
    Subscribe(kTypeA, "first");
    Subscribe(kTypeB, "other");
    Subscribe(kTypeA, "second");
    const uint8_t payload[] = {1, 2, 3, 250};
    PlayerConnection::MessageCallbackInternal(Address(payload), sizeof(payload), 0x7FFFFFFF00000009ull, Text(kTypeA));
    ASSERT_EQ(Seen().who, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Seen().args[0].get(), Seen().args[1].get());
    EXPECT_EQ(Seen().args[0]->playerId, 9); // the low 32 bits of the peer's identifier
    ASSERT_FALSE(Seen().args[0]->data.IsNull());
    EXPECT_EQ(std::vector<uint8_t>(Seen().args[0]->data->Data(), Seen().args[0]->data->Data() + 4),
              std::vector<uint8_t>(payload, payload + 4));

    // An empty message arrives with no data; the type may be written in any of its text forms.
    Seen() = {};
    PlayerConnection::MessageCallbackInternal(Address(nullptr), 0, 3, Text("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"));
    ASSERT_EQ(Seen().who, (std::vector<std::string>{"other"}));
    EXPECT_TRUE(Seen().args[0]->data.IsNull());
    EXPECT_EQ(Seen().args[0]->playerId, 3);
}

TEST_F(PlayerConnectionHub, RefusedMessagesReachNoOne)
{
    Subscribe(kTypeA, "first");
    const uint8_t byte = 7;
    struct Case
    {
        const char* what;
        uint64_t size;
        const char* type;
        const char* raised; // the exception, or "<none>"
        const char* logged; // part of the error line, or "" for none
    } const cases[] = {
        {"a size beyond 63 bits", 1ull << 63, kTypeA, "OverflowException", ""},
        {"more than the hub accepts", (64ull << 20) + 1, kTypeA, "<none>",
         "67108865 bytes refused: the limit is 67108864"},
        {"a type that is no GUID", 1, "first", "FormatException", ""},
        {"a type nobody subscribed to", 1, kTypeB, "<none>",
         "No subscriber for player connection message "
         "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        EXPECT_EQ(Raised([&] { PlayerConnection::MessageCallbackInternal(Address(&byte), c.size, 1, Text(c.type)); }),
                  c.raised)
            << c.what;
        if (*c.logged)
            EXPECT_NE(console.Text().find(c.logged), std::string::npos) << c.what << ": " << console.Text();
        else
            EXPECT_EQ(console.Text(), "") << c.what;
    }
    EXPECT_TRUE(Seen().who.empty());

    // A null subscription raises when the walk reaches it, after the ones before it were served.
    Hub()->m_PlayerMessageEvents->messageTypeSubscribers->Add(nullptr);
    EXPECT_EQ(Raised([&] { PlayerConnection::MessageCallbackInternal(Address(&byte), 1, 1, Text(kTypeA)); }),
              "NullReferenceException");
    EXPECT_EQ(Seen().who, (std::vector<std::string>{"first"}));
}

TEST_F(PlayerConnectionHub, ConnectionChangesReachTheirEventsAndADisconnectedPlayerStaysListed)
{
    qv::Ref<PlayerConnection> hub = Hub();
    hub->m_PlayerMessageEvents->connectionEvent->AddListener(PlayerListener("connected"));
    hub->m_PlayerMessageEvents->disconnectionEvent->AddListener(PlayerListener("disconnected"));
    PlayerConnection::ConnectedCallbackInternal(4);
    PlayerConnection::ConnectedCallbackInternal(8);
    PlayerConnection::DisconnectedCallback(4);
    EXPECT_EQ(Seen().who, (std::vector<std::string>{"connected:4", "connected:8", "disconnected:4"}));
    ASSERT_EQ(hub->m_ConnectedPlayers->get_Count(), 2);
    EXPECT_EQ(hub->m_ConnectedPlayers->get_Item(0), 4);
    EXPECT_EQ(hub->m_ConnectedPlayers->get_Item(1), 8);
}

TEST_F(PlayerConnectionHub, TheSingletonIsMadeOnFirstUseHiddenAndRemadeAfterTheEngineDestroyedIt)
{
    PlayerConnection::ConnectedCallbackInternal(1);
    qv::Ref<PlayerConnection> first = Hub();
    EXPECT_EQ(first->m_ConnectedPlayers->get_Count(), 1);
    EXPECT_EQ(first->get_hideFlags(), TarvoEngine::HideFlags::HideAndDontSave);
    EXPECT_EQ(PlayerConnection::get_instance().get(), first.get());

    TarvoEngine::Object::DestroyImmediate(first);
    PlayerConnection::ConnectedCallbackInternal(2);
    qv::Ref<PlayerConnection> second = Hub();
    EXPECT_NE(second.get(), first.get());
    ASSERT_EQ(second->m_ConnectedPlayers->get_Count(), 1);
    EXPECT_EQ(second->m_ConnectedPlayers->get_Item(0), 2);
}

TEST_F(PlayerConnectionHub, TheEngineFindsTheThreeCallbacksByName)
{
    BuildCoreScriptingClasses();
    const CoreScriptingClasses& table = GetCoreScriptingClasses();
    EXPECT_NE(table.playerConnectedCallback.method, nullptr);
    EXPECT_NE(table.playerDisconnectedCallback.method, nullptr);
    EXPECT_NE(table.playerMessageCallback.method, nullptr);
}
} // namespace
} // namespace PlayerConnectionTest
