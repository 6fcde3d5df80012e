// The legacy network's event components as a graph hears them: each engine message, delivered by
// name, raises its own event with the message's data (the disconnection code as a text), with the
// component as the sender, and a removed handler hears nothing more.
#include "Game/VisualScripting/Events/NetworkEvents.h"
#include "Platform/Qorvex/Box.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <string>
#include <utility>
#include <vector>

namespace GameTest
{
namespace
{
using Strings = std::vector<std::string>;

// The sender and args of the last raise, and the stream a test hands on (static storage, which the
// collector scans).
qv::Ref<System::Object> g_NetworkSender;
// Set only by the handler for the server's start, which compares each new args object with the one
// before; Hear itself stores just the sender.
qv::Ref<System::EventArgs> g_NetworkArgs;
qv::Ref<TarvoEngine::BitStream> g_Stream;

// Makes a handler for component type C that notes the label and a text drawn from the args. C has
// to be named by the caller, as no parameter reveals it; the args type follows from its Handler.
// With the label "joined" and a player index of 2, the handler adds "joined 2" to Calls().
template <class C, class Describe> qv::Ref<typename C::Handler> Hear(const char* label, Describe describe)
{
    using Args = Game::HandlerArgsOf<typename C::Handler>;
    // The label is captured as a bare pointer, so it must outlive the handler; the tests pass
    // string literals. The describe function is copied in and runs at each raise, not when the
    // handler is made.
    return qv::MakeDelegateFromLambda<typename C::Handler>(
        [label, describe](qv::Ref<System::Object> sender, qv::Ref<Args> args)
        {
            g_NetworkSender = sender;
            Calls().push_back(std::string(label) + " " + describe(args));
        });
}

// The quotes keep an empty string, shown as '', apart from a missing one, shown as null.
std::string Utf8(const qv::Ref<System::String>& s)
{
    return s.IsNull() ? "null" : "'" + s->ToUtf8() + "'";
}

// std::to_string writes a floating-point time with six decimals, so a time of 2.5, sender 3 and
// view 7 give "2.500000 from 3 view 7". Of the view's fields only m_ID enters the text.
std::string InfoText(const TarvoEngine::NetworkMessageInfo& info)
{
    return std::to_string(info.m_TimeStamp) + " from " + std::to_string(info.m_Sender.index) + " view " +
           std::to_string(info.m_ViewID.m_ID);
}

class NetworkEventTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        host = Make("Network Host");
        g_NetworkSender = nullptr;
    }
    // The static references would keep this test's objects reachable for the collector, so they
    // are dropped before the base class tears the world down.
    void TearDown() override
    {
        g_NetworkSender = nullptr;
        g_NetworkArgs = nullptr;
        g_Stream = nullptr;
        GameFixture::TearDown();
    }
    // Delivers to the host by name, with one optional value. A receiver is required even where no
    // handler is subscribed, which the last test relies on when it expects an empty log.
    void Send(const char* message, qv::Ref<System::Object> value = nullptr)
    {
        host->SendMessage(Text(message), value, TarvoEngine::SendMessageOptions::RequireReceiver);
    }
    qv::Ref<TarvoEngine::GameObject> host;
};

TEST_F(NetworkEventTest, TheClientConnectionGivesAnEmptyReasonOrTheDisconnectionCodesText)
{
    using C = Game::NetworkClientConnectionEvent;
    qv::Ref<C> connection = Add<C>(host);
    // One describer serves both events, as connecting and disconnecting raise the same args type.
    auto reason = [](qv::Ref<Game::NetworkClientConnectionEventArgs> a) { return Utf8(a->get_ReasonForFailure()); };
    connection->add_OnConnectedToServerEvent(Hear<C>("connected", reason));
    // Kept in a variable because the same handler is removed later.
    qv::Ref<C::Handler> disconnected = Hear<C>("disconnected", reason);
    connection->add_OnDisconnectedFromServerEvent(disconnected);

    Send("OnConnectedToServer");
    EXPECT_EQ(g_NetworkSender, qv::Ref<System::Object>(connection));
    // Codes 19 and 20 have texts of their own. Zero, the neighbouring 21 and a negative value all
    // fall to 'Unknown'.
    for (int32_t code : {19, 20, 0, 21, -1})
        Send("OnDisconnectedFromServer", qv::BoxOf(code));
    EXPECT_EQ(Calls(), (Strings{"connected ''", "disconnected 'Disconnected'", "disconnected 'Lost Connection'",
                                "disconnected 'Unknown'", "disconnected 'Unknown'", "disconnected 'Unknown'"}));
    Calls().clear();
    connection->remove_OnDisconnectedFromServerEvent(disconnected);
    // Code 19 produced an entry above. The component still takes the message, but with its handler
    // removed nothing is noted.
    Send("OnDisconnectedFromServer", qv::BoxOf(int32_t{19}));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(NetworkEventTest, EachFailureReachesOnlyItsOwnEventWithTheCodeUnchanged)
{
    using C = Game::NetworkFailedConnectionEvent;
    qv::Ref<C> failed = Add<C>(host);
    auto code = [](qv::Ref<Game::NetworkFailedConnectionEventArgs> a)
    { return std::to_string(a->get_ConnectionError()); };
    // Both events carry the same args type, so the label alone tells which of them was raised. A
    // message that raised both would add a second entry and fail the comparison.
    failed->add_OnFailedToConnectEvent(Hear<C>("server", code));
    failed->add_OnFailedToConnectToMasterServerEvent(Hear<C>("master server", code));
    Send("OnFailedToConnect", qv::BoxOf(int32_t{15}));
    Send("OnFailedToConnectToMasterServer", qv::BoxOf(int32_t{-2}));
    Send("OnFailedToConnectToMasterServer", qv::BoxOf(int32_t{-3}));
    EXPECT_EQ(Calls(), (Strings{"server 15", "master server -2", "master server -3"}));
    EXPECT_EQ(g_NetworkSender, qv::Ref<System::Object>(failed));
}

TEST_F(NetworkEventTest, InstantiationMasterServerPlayersAndTheServersStartCarryTheirData)
{
    // Sent at time 2.5 by player 3 for the view whose m_ID is 7, the middle one of the three view
    // values.
    const TarvoEngine::NetworkMessageInfo info{2.5, {3}, {0, 7, 0}};
    qv::Ref<Game::NetworkInstantiateEvent> instantiate = Add<Game::NetworkInstantiateEvent>(host);
    instantiate->add_OnNetworkInstantiateEvent(
        Hear<Game::NetworkInstantiateEvent>("instantiated", [](qv::Ref<Game::NetworkInstantiateEventArgs> a)
                                            { return InfoText(a->get_NetworkMessageInfo()); }));
    qv::Ref<Game::NetworkMasterServerEvent> master = Add<Game::NetworkMasterServerEvent>(host);
    master->add_OnMasterServerMessage(
        Hear<Game::NetworkMasterServerEvent>("master server", [](qv::Ref<Game::NetworkMasterServerEventArgs> a)
                                             { return std::to_string(a->get_MasterServerEvent()); }));
    qv::Ref<Game::NetworkServerPlayerEvent> players = Add<Game::NetworkServerPlayerEvent>(host);
    // Shared by the joining and leaving events; the different indexes sent below, 2 and 5, keep
    // the two deliveries apart.
    auto player = [](qv::Ref<Game::NetworkServerPlayerEventArgs> a)
    { return std::to_string(a->get_NetworkPlayer().index); };
    players->add_OnPlayerConnectedEvent(Hear<Game::NetworkServerPlayerEvent>("joined", player));
    players->add_OnPlayerDisconnectedEvent(Hear<Game::NetworkServerPlayerEvent>("left", player));
    qv::Ref<Game::NetworkServerInitializedEvent> started = Add<Game::NetworkServerInitializedEvent>(host);
    // A new plain args object per raise, neither the shared empty one nor the last raise's.
    started->add_OnServerInitializedEvent(Hear<Game::NetworkServerInitializedEvent>(
        "started",
        [](qv::Ref<System::EventArgs> a)
        {
            // Compares before storing. At the first raise g_NetworkArgs is null, so only null and
            // the shared empty object are ruled out; at the second it holds the first raise's
            // args.
            const bool fresh = !a.IsNull() && a != System::EventArgs::get_Empty() && a != g_NetworkArgs;
            // Holding the last args also keeps that object alive, so a new one cannot take over
            // its address and look reused.
            g_NetworkArgs = a;
            return fresh ? "new args" : "reused args";
        }));

    Send("OnNetworkInstantiate", qv::BoxOf(info));
    Send("OnMasterServerEvent", qv::BoxOf(int32_t{4}));
    Send("OnPlayerConnected", qv::BoxOf(TarvoEngine::NetworkPlayer{2}));
    Send("OnPlayerDisconnected", qv::BoxOf(TarvoEngine::NetworkPlayer{5}));
    // Sent twice, because only a second raise can show whether the args object is made anew.
    Send("OnServerInitialized");
    Send("OnServerInitialized");
    EXPECT_EQ(Calls(), (Strings{"instantiated " + InfoText(info), "master server 4", "joined 2", "left 5",
                                "started new args", "started new args"}));
}

TEST_F(NetworkEventTest, SerializationHandsOnTheStreamAndACopyOfTheInfo)
{
    using C = Game::NetworkSerializationEvent;
    qv::Ref<C> serialization = Add<C>(host);
    // Stored in the static so that the describer, which captures nothing, can check that this very
    // stream arrives.
    g_Stream = qv::New<TarvoEngine::BitStream>();
    serialization->add_OnSerializeNetworkViewEvent(
        Hear<C>("serialized",
                [](qv::Ref<Game::NetworkSerializationEventArgs> a)
                {
                    return std::string(a->get_BitStream() == g_Stream ? "the stream " : "another stream ") +
                           InfoText(a->get_NetworkMessageInfo());
                }));
    // Called directly, since the message has two arguments and Send passes on only one value.
    serialization->OnSerializeNetworkView(g_Stream, TarvoEngine::NetworkMessageInfo{1.0, {1}, {0, 9, 1}});
    // The time 1.0 prints as 1.000000, and view 9 is the middle of the three view values.
    EXPECT_EQ(Calls(), (Strings{"serialized the stream 1.000000 from 1 view 9"}));
    EXPECT_EQ(g_NetworkSender, qv::Ref<System::Object>(serialization));
}

// The network manager sends its messages with an int: the player handle and the codes take it as is.
TEST_F(NetworkEventTest, TheEnginesMessagesReachTheComponentsWithTheirInts)
{
    qv::Ref<Game::NetworkServerPlayerEvent> players = Add<Game::NetworkServerPlayerEvent>(host);
    players->add_OnPlayerConnectedEvent(
        Hear<Game::NetworkServerPlayerEvent>("joined", [](qv::Ref<Game::NetworkServerPlayerEventArgs> a)
                                             { return std::to_string(a->get_NetworkPlayer().index); }));
    qv::Ref<Game::NetworkClientConnectionEvent> connection = Add<Game::NetworkClientConnectionEvent>(host);
    connection->add_OnDisconnectedFromServerEvent(
        Hear<Game::NetworkClientConnectionEvent>("disconnected", [](qv::Ref<Game::NetworkClientConnectionEventArgs> a)
                                                 { return Utf8(a->get_ReasonForFailure()); }));
    qv::Ref<Game::NetworkFailedConnectionEvent> failed = Add<Game::NetworkFailedConnectionEvent>(host);
    failed->add_OnFailedToConnectToMasterServerEvent(
        Hear<Game::NetworkFailedConnectionEvent>("master server", [](qv::Ref<Game::NetworkFailedConnectionEventArgs> a)
                                                 { return std::to_string(a->get_ConnectionError()); }));
    // The messages go through the native object behind the managed host, so its pointer is checked
    // before use.
    auto* native = reinterpret_cast<::GameObject*>(host->GetCachedPtr());
    ASSERT_NE(native, nullptr);
    // Done after the last component is added and before the first native send, so the mask covers
    // all three components.
    native->UpdateMessageMask();
    // Each int takes a different route: 3 becomes the player's index, 20 is turned into its text
    // 'Lost Connection', and -3 stays a plain number.
    const std::pair<MessageDescriptor*, int32_t> messages[] = {
        {&kOnPlayerConnected, 3}, {&kOnDisconnectedFromServer, 20}, {&kOnFailedToConnectToMasterServer, -3}};
    for (const auto& [message, value] : messages)
    {
        // The value travels as a raw int here, whereas Send hands over a boxed object.
        MessageData data = MessageData::FromInt(value);
        native->SendMessage(*message, data);
    }
    EXPECT_EQ(Calls(), (Strings{"joined 3", "disconnected 'Lost Connection'", "master server -3"}));
}

TEST_F(NetworkEventTest, WithoutSubscribersEveryMessageIsTakenQuietly)
{
    // The components are added but given no handlers, so each raise meets an empty subscription
    // list.
    Add<Game::NetworkClientConnectionEvent>(host);
    Add<Game::NetworkFailedConnectionEvent>(host);
    Add<Game::NetworkServerPlayerEvent>(host);
    Send("OnConnectedToServer");
    Send("OnDisconnectedFromServer", qv::BoxOf(int32_t{20}));
    Send("OnFailedToConnect", qv::BoxOf(int32_t{15}));
    Send("OnPlayerConnected", qv::BoxOf(TarvoEngine::NetworkPlayer{1}));
    EXPECT_TRUE(Calls().empty());
    // With no handler attached nothing adds to Calls(), so the empty log is what shows that the
    // messages passed without complaint.
    EXPECT_TRUE(LogLines().empty());
}
} // namespace
} // namespace GameTest
