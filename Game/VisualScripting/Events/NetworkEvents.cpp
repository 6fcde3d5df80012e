/*
 * Relays the engine's network messages to graphs and registers the component, args and handler
 * types with reflection. A message arrives as a method call on its component, which raises one
 * delegate field; where the message carries data, an args object is built around it on the way. No
 * component here keeps state between messages, so they may come in any order and as often as the
 * engine sends them. The type definitions supply the designer names, tooltips and message names,
 * while the behaviour sits in the short methods at the end.
 */
#include "Game/VisualScripting/Events/NetworkEvents.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

using TarvoEngine::BitStream;
using TarvoEngine::NetworkMessageInfo;
using TarvoEngine::NetworkPlayer;

namespace
{
// Shared menu path of the components below, so they appear together in the designer.
constexpr const char* kNetworkEvents = "Events/Network Events";

// An args property's designer name and tooltip.
template <class B> void DescribeSocket(B& t, const char* field, const char* friendlyName, const char* toolTip)
{
    // The field is found by its string name, which has to match the m_ name in the header's field
    // list.
    t.FieldAttr(field, &Game::MetaFriendlyName::s_Type, friendlyName);
    t.FieldAttr(field, &Game::MetaToolTip::s_Type, toolTip);
}
} // namespace

QV_DEFINE_TYPE(Game::NetworkClientConnectionEventArgs, "", "NetworkClientConnectionEventArgs")
{
    // These three texts are the ones DisconnectionText returns; a change to either place has to be
    // made in both.
    DescribeSocket(t, "m_ReasonForFailure", "Reason for Failure",
                   "What happened if there is a connection failure - can be 'Disconnected', 'Lost Connection', or "
                   "'Unknown'.");
}
// Each component nests a delegate type with the same name, Handler, so the enclosing class is
// passed as well to tell them apart.
QV_DEFINE_NESTED_DELEGATE(Game::NetworkClientConnectionEvent::Handler, "", "Handler",
                          Game::NetworkClientConnectionEvent)
QV_DEFINE_TYPE(Game::NetworkClientConnectionEvent, "", "NetworkClientConnectionEvent")
{
    using C = Game::NetworkClientConnectionEvent;
    Game::DescribeNode(t, "Network Client Connection", kNetworkEvents);
    t.Attr(&Game::MetaDescription::s_Type,
           "Fires an event signal when the network client connects or disconnects from the server.");
    // These attributes go on the private delegate fields, whose names end in Event; the methods
    // registered below them carry the plain message names.
    t.FieldAttr("OnConnectedToServerEvent", &Game::MetaFriendlyName::s_Type, "On Connected to Server");
    t.FieldAttr("OnDisconnectedFromServerEvent", &Game::MetaFriendlyName::s_Type, "On Disconnected from Server");
    t.Method<&C::OnConnectedToServer>("OnConnectedToServer", qv::kMethodAttrPrivate);
    t.Method<&C::OnDisconnectedFromServer>("OnDisconnectedFromServer", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(Game::NetworkFailedConnectionEventArgs, "", "NetworkFailedConnectionEventArgs")
{
    // The args hold the result as a plain int32_t, so this tooltip is what tells a graph author
    // which enumeration the number belongs to.
    DescribeSocket(t, "m_ConnectionError", "Connection Error", "The TarvoEngine.NetworkConnectionError result.");
}
QV_DEFINE_NESTED_DELEGATE(Game::NetworkFailedConnectionEvent::Handler, "", "Handler",
                          Game::NetworkFailedConnectionEvent)
QV_DEFINE_TYPE(Game::NetworkFailedConnectionEvent, "", "NetworkFailedConnectionEvent")
{
    using C = Game::NetworkFailedConnectionEvent;
    Game::DescribeNode(t, "Network Failed Connection", kNetworkEvents);
    t.Attr(&Game::MetaDescription::s_Type,
           "Fires an event signal when the network client fails to connect to the server.");
    t.FieldAttr("OnFailedToConnectEvent", &Game::MetaFriendlyName::s_Type, "On Failed to Connect");
    t.FieldAttr("OnFailedToConnectToMasterServerEvent", &Game::MetaFriendlyName::s_Type,
                "On Failed to Connect to Master Server");
    t.Method<&C::OnFailedToConnect>("OnFailedToConnect", qv::kMethodAttrPrivate);
    t.Method<&C::OnFailedToConnectToMasterServer>("OnFailedToConnectToMasterServer", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(Game::NetworkInstantiateEventArgs, "", "NetworkInstantiateEventArgs")
{
    DescribeSocket(t, "m_NetworkMessageInfo", "Network Message Info",
                   "Contains information about the network that has been instantiated.");
}
QV_DEFINE_NESTED_DELEGATE(Game::NetworkInstantiateEvent::Handler, "", "Handler", Game::NetworkInstantiateEvent)
QV_DEFINE_TYPE(Game::NetworkInstantiateEvent, "", "NetworkInstantiateEvent")
{
    Game::DescribeNode(t, "Network Instantiate", kNetworkEvents);
    t.Attr(&Game::MetaDescription::s_Type, "Fires an event signal when the network is instantiated.");
    t.FieldAttr("OnNetworkInstantiateEvent", &Game::MetaFriendlyName::s_Type, "On Server Initialized");
    t.Method<&Game::NetworkInstantiateEvent::OnNetworkInstantiate>("OnNetworkInstantiate", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(Game::NetworkMasterServerEventArgs, "", "NetworkMasterServerEventArgs")
{
    DescribeSocket(t, "m_MasterServerEvent", "Master Server Event",
                   "Describes status messages from the master server.");
}
QV_DEFINE_NESTED_DELEGATE(Game::NetworkMasterServerEvent::Handler, "", "Handler", Game::NetworkMasterServerEvent)
QV_DEFINE_TYPE(Game::NetworkMasterServerEvent, "", "NetworkMasterServerEvent")
{
    Game::DescribeNode(t, "Network Master Server", kNetworkEvents);
    t.Attr(&Game::MetaDescription::s_Type, "Fires an event signal when a master server event takes place.");
    t.FieldAttr("OnMasterServerMessage", &Game::MetaFriendlyName::s_Type, "On Server Initialized");
    t.Method<&Game::NetworkMasterServerEvent::OnMasterServerEvent>("OnMasterServerEvent", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(Game::NetworkSerializationEventArgs, "", "NetworkSerializationEventArgs")
{
    // The only args type here with two values: the stream to work on and the information about the
    // message that brought it.
    DescribeSocket(t, "m_BitStream", "Bit Steam", "The serialized data.");
    DescribeSocket(t, "m_NetworkMessageInfo", "Network Message Info",
                   "Contains information about the network serialization.");
}
QV_DEFINE_NESTED_DELEGATE(Game::NetworkSerializationEvent::Handler, "", "Handler", Game::NetworkSerializationEvent)
QV_DEFINE_TYPE(Game::NetworkSerializationEvent, "", "NetworkSerializationEvent")
{
    Game::DescribeNode(t, "Network Serialization", kNetworkEvents);
    t.Attr(&Game::MetaDescription::s_Type, "Fires an event signal when network serialization takes place.");
    t.FieldAttr("OnSerializeNetworkViewEvent", &Game::MetaFriendlyName::s_Type, "On Serialize Network View");
    t.Method<&Game::NetworkSerializationEvent::OnSerializeNetworkView>("OnSerializeNetworkView",
                                                                       qv::kMethodAttrPrivate);
}

// There is no args type to register before this one, because the message has no data and its
// handler takes the base System::EventArgs.
QV_DEFINE_NESTED_DELEGATE(Game::NetworkServerInitializedEvent::Handler, "", "Handler",
                          Game::NetworkServerInitializedEvent)
QV_DEFINE_TYPE(Game::NetworkServerInitializedEvent, "", "NetworkServerInitializedEvent")
{
    Game::DescribeNode(t, "Network Server Initialized", kNetworkEvents);
    t.Attr(&Game::MetaDescription::s_Type, "Fires an event signal when a network server is initialized.");
    t.FieldAttr("OnServerInitializedEvent", &Game::MetaFriendlyName::s_Type, "On Server Initialized");
    t.Method<&Game::NetworkServerInitializedEvent::OnServerInitialized>("OnServerInitialized", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(Game::NetworkServerPlayerEventArgs, "", "NetworkServerPlayerEventArgs")
{
    // One text covers both cases because the same args type serves connecting and disconnecting
    // players.
    DescribeSocket(t, "m_NetworkPlayer", "Network Player", "The player who connected or disconnected");
}
QV_DEFINE_NESTED_DELEGATE(Game::NetworkServerPlayerEvent::Handler, "", "Handler", Game::NetworkServerPlayerEvent)
QV_DEFINE_TYPE(Game::NetworkServerPlayerEvent, "", "NetworkServerPlayerEvent")
{
    using C = Game::NetworkServerPlayerEvent;
    Game::DescribeNode(t, "Network Server Player", kNetworkEvents);
    t.Attr(&Game::MetaDescription::s_Type,
           "Fires an event signal when a player connects or disconnects from a server.");
    t.FieldAttr("OnPlayerConnectedEvent", &Game::MetaFriendlyName::s_Type, "On Player Connected");
    t.FieldAttr("OnPlayerDisconnectedEvent", &Game::MetaFriendlyName::s_Type, "On Player Disconnected");
    t.Method<&C::OnPlayerConnected>("OnPlayerConnected", qv::kMethodAttrPrivate);
    t.Method<&C::OnPlayerDisconnected>("OnPlayerDisconnected", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// Raises `list` with a new args object made from the message's data, only when it has subscribers.
template <class Args, class D, class... Data> void RaiseWith(qv::Ref<D>& list, EventNode* sender, const Data&... data)
{
    // Args is named by the caller and the rest is deduced. The data is passed to the constructor
    // in the order given, so a call must list it as the args class declares it: stream, then info,
    // for serialization. The lambda captures by reference, so the data must outlive the raise,
    // which the callers' parameters do.
    RaiseEvent(list, sender, [&] { return qv::New<Args>(data...); });
}

// A disconnection code as the graphs see it (the engine's 19 and 20; anything else is unknown).
qv::Ref<System::String> DisconnectionText(int32_t code)
{
    // Each int32_t value yields a text. 19 gives "Disconnected" and 20 gives "Lost Connection",
    // while 0, 21 or a negative code falls to the default, so a handler cannot tell such codes
    // apart.
    switch (code)
    {
    case 19:
        return QV_STR(u"Disconnected");
    case 20:
        return QV_STR(u"Lost Connection");
    default:
        return QV_STR(u"Unknown");
    }
}
} // namespace

void NetworkClientConnectionEvent::OnConnectedToServer()
{
    // A successful connection has no failure to report, yet it shares its args type with the
    // disconnection, so the reason is filled with the empty string object instead of being left
    // null.
    RaiseWith<NetworkClientConnectionEventArgs>(OnConnectedToServerEvent, this, System::String::Empty());
}
void NetworkClientConnectionEvent::OnDisconnectedFromServer(int32_t code)
{
    // The lambda is written out here because RaiseWith takes finished values: DisconnectionText
    // would then run before the subscriber check. This way the code is turned into text only when
    // the args are really made.
    RaiseEvent(OnDisconnectedFromServerEvent, this,
               [&] { return qv::New<NetworkClientConnectionEventArgs>(DisconnectionText(code)); });
}

void NetworkFailedConnectionEvent::OnFailedToConnect(int32_t error)
{
    // The error number is passed on unchanged; no value is filtered or translated.
    RaiseWith<NetworkFailedConnectionEventArgs>(OnFailedToConnectEvent, this, error);
}
void NetworkFailedConnectionEvent::OnFailedToConnectToMasterServer(int32_t error)
{
    // Same args type as the failure above, but a separate field, so a graph learns which server
    // could not be reached from the event it subscribed to.
    RaiseWith<NetworkFailedConnectionEventArgs>(OnFailedToConnectToMasterServerEvent, this, error);
}

void NetworkInstantiateEvent::OnNetworkInstantiate(NetworkMessageInfo info)
{
    // The message information goes into the args as a whole; its parts are not unpacked for the
    // graph.
    RaiseWith<NetworkInstantiateEventArgs>(OnNetworkInstantiateEvent, this, info);
}

void NetworkMasterServerEvent::OnMasterServerEvent(int32_t masterServerEvent)
{
    // The status is forwarded as the engine's number, whatever it is, so a graph that waits for
    // one particular status has to compare it itself.
    RaiseWith<NetworkMasterServerEventArgs>(OnMasterServerMessage, this, masterServerEvent);
}

void NetworkSerializationEvent::OnSerializeNetworkView(qv::Ref<BitStream> stream, NetworkMessageInfo info)
{
    // The args refer to the engine's own stream object and not to a copy, so what a handler reads
    // or writes acts directly on the data being serialized.
    RaiseWith<NetworkSerializationEventArgs>(OnSerializeNetworkViewEvent, this, stream, info);
}

void NetworkServerInitializedEvent::OnServerInitialized()
{
    // No args are built here, as the message brings nothing but the fact that it happened.
    RaiseEvent(OnServerInitializedEvent, this);
}

void NetworkServerPlayerEvent::OnPlayerConnected(NetworkPlayer player)
{
    // The args hold only the player and not whether he came or went; that is known from the field
    // raised here or in OnPlayerDisconnected.
    RaiseWith<NetworkServerPlayerEventArgs>(OnPlayerConnectedEvent, this, player);
}
void NetworkServerPlayerEvent::OnPlayerDisconnected(NetworkPlayer player)
{
    RaiseWith<NetworkServerPlayerEventArgs>(OnPlayerDisconnectedEvent, this, player);
}
} // namespace Game
