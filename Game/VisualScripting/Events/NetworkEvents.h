/*
 * Declares the components that receive network messages and the args objects that carry the
 * message data to graphs. Most components come as a pair: an args class filled once by its
 * constructor and read through getters, then an event class with a nested Handler type, private
 * delegate fields, accessors for subscribing and one method per engine message. Control runs from
 * the engine's call on that method, through the delegate field, to the subscribed handlers. The
 * field-list macros exist only around their own class and are undefined right after it.
 */
#pragma once
// The legacy network's engine messages as graph events: client connection and failures,
// instantiation, the master server, view serialization, the server's start and its players. Each
// message raises one event with the message's argument in a new args object, only when a graph
// listens; only the client connection turns its argument (a disconnection code) into a text.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/BitStream.h"
#include "Managed/TarvoEngine/Network.h"

// Inside an event component's body: its Handler delegate type, taking (sender, Args).
#define GAME_NETWORK_EVENT_HANDLER(Args)                                                                               \
  public:                                                                                                              \
    struct Handler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<Args>)>                                \
    {                                                                                                                  \
        QV_DELEGATE(Handler, void(qv::Ref<System::Object>, qv::Ref<Args>))                                             \
    };

namespace Game
{
// One F entry per field gives access, type and name, with the last argument left empty. QV_FIELDS
// expands the list inside the class, so a field added here is both declared and known to
// reflection.
#define GAME_NETWORK_CLIENT_CONNECTION_EVENT_ARGS_FIELDS(F) F(private, qv::Ref<System::String>, m_ReasonForFailure, )
class NetworkClientConnectionEventArgs final : public System::EventArgs
{
    QV_CLASS(NetworkClientConnectionEventArgs, System::EventArgs)
    QV_FIELDS(NetworkClientConnectionEventArgs, GAME_NETWORK_CLIENT_CONNECTION_EVENT_ARGS_FIELDS)
  public:
    // Declaring this constructor suppresses the implicit default one, so the default constructor
    // it delegates to comes from the class macros. A delegating constructor may have no other
    // initializers, which is why the field is assigned in the body. The other args classes follow
    // the same pattern.
    explicit NetworkClientConnectionEventArgs(qv::Ref<System::String> reason) : NetworkClientConnectionEventArgs()
    {
        m_ReasonForFailure = reason;
    }
    // Holds one of the disconnection texts, or the empty string when the args report a successful
    // connection.
    qv::Ref<System::String> get_ReasonForFailure() const { return m_ReasonForFailure; }
};
#undef GAME_NETWORK_CLIENT_CONNECTION_EVENT_ARGS_FIELDS

// Handler is not a type at this point. The name is looked up where QV_FIELDS expands the list, so
// inside the class the handler macro has to stand before QV_FIELDS.
#define GAME_NETWORK_CLIENT_CONNECTION_EVENT_FIELDS(F)                                                                 \
    F(private_nonserialized, qv::Ref<Handler>, OnConnectedToServerEvent, )                                             \
    F(private_nonserialized, qv::Ref<Handler>, OnDisconnectedFromServerEvent, )
// Both events share one Handler and one args type, so a single handler can be subscribed to
// either; the reason text is meaningful for the disconnection.
class NetworkClientConnectionEvent final : public EventNode
{
    QV_CLASS(NetworkClientConnectionEvent, EventNode)
    GAME_NETWORK_EVENT_HANDLER(NetworkClientConnectionEventArgs)
    QV_FIELDS(NetworkClientConnectionEvent, GAME_NETWORK_CLIENT_CONNECTION_EVENT_FIELDS)
  public:
    // The delegate fields are private, so subscribing and unsubscribing go through these
    // accessors.
    QV_EVENT_ACCESSORS(OnConnectedToServerEvent, Handler)
    QV_EVENT_ACCESSORS(OnDisconnectedFromServerEvent, Handler)
    void OnConnectedToServer();
    // The code itself does not reach the graph, only the text chosen for it: 20, for instance,
    // arrives as "Lost Connection".
    void OnDisconnectedFromServer(int32_t code);
};
#undef GAME_NETWORK_CLIENT_CONNECTION_EVENT_FIELDS

// Stored as int32_t and not as an enumeration, so a value without a known name is kept as it came.
#define GAME_NETWORK_FAILED_CONNECTION_EVENT_ARGS_FIELDS(F) F(private, int32_t, m_ConnectionError, )
class NetworkFailedConnectionEventArgs final : public System::EventArgs
{
    QV_CLASS(NetworkFailedConnectionEventArgs, System::EventArgs)
    QV_FIELDS(NetworkFailedConnectionEventArgs, GAME_NETWORK_FAILED_CONNECTION_EVENT_ARGS_FIELDS)
  public:
    explicit NetworkFailedConnectionEventArgs(int32_t error) : NetworkFailedConnectionEventArgs()
    {
        m_ConnectionError = error;
    }
    int32_t get_ConnectionError() const { return m_ConnectionError; }
};
#undef GAME_NETWORK_FAILED_CONNECTION_EVENT_ARGS_FIELDS

#define GAME_NETWORK_FAILED_CONNECTION_EVENT_FIELDS(F)                                                                 \
    F(private_nonserialized, qv::Ref<Handler>, OnFailedToConnectEvent, )                                               \
    F(private_nonserialized, qv::Ref<Handler>, OnFailedToConnectToMasterServerEvent, )
// Keeps failures of an ordinary server and of the master server apart by field, since the args
// carry just the error number and not its source.
class NetworkFailedConnectionEvent final : public EventNode
{
    QV_CLASS(NetworkFailedConnectionEvent, EventNode)
    GAME_NETWORK_EVENT_HANDLER(NetworkFailedConnectionEventArgs)
    QV_FIELDS(NetworkFailedConnectionEvent, GAME_NETWORK_FAILED_CONNECTION_EVENT_FIELDS)
  public:
    // Field and method need different names, because a C++ class cannot have a data member and a
    // member function with the same one: hence OnFailedToConnectEvent beside OnFailedToConnect.
    QV_EVENT_ACCESSORS(OnFailedToConnectEvent, Handler)
    QV_EVENT_ACCESSORS(OnFailedToConnectToMasterServerEvent, Handler)
    void OnFailedToConnect(int32_t error);
    void OnFailedToConnectToMasterServer(int32_t error);
};
#undef GAME_NETWORK_FAILED_CONNECTION_EVENT_FIELDS

#define GAME_NETWORK_INSTANTIATE_EVENT_ARGS_FIELDS(F)                                                                  \
    F(private, TarvoEngine::NetworkMessageInfo, m_NetworkMessageInfo, )
// Keeps the message information in a field of its own, so the getter returns the value received
// when the args were made.
class NetworkInstantiateEventArgs final : public System::EventArgs
{
    QV_CLASS(NetworkInstantiateEventArgs, System::EventArgs)
    QV_FIELDS(NetworkInstantiateEventArgs, GAME_NETWORK_INSTANTIATE_EVENT_ARGS_FIELDS)
  public:
    explicit NetworkInstantiateEventArgs(TarvoEngine::NetworkMessageInfo info) : NetworkInstantiateEventArgs()
    {
        m_NetworkMessageInfo = info;
    }
    TarvoEngine::NetworkMessageInfo get_NetworkMessageInfo() const { return m_NetworkMessageInfo; }
};
#undef GAME_NETWORK_INSTANTIATE_EVENT_ARGS_FIELDS

#define GAME_NETWORK_INSTANTIATE_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, OnNetworkInstantiateEvent, )
// Raises its event once per message and remembers nothing, so a graph that subscribes later does
// not hear of earlier instantiations.
class NetworkInstantiateEvent final : public EventNode
{
    QV_CLASS(NetworkInstantiateEvent, EventNode)
    GAME_NETWORK_EVENT_HANDLER(NetworkInstantiateEventArgs)
    QV_FIELDS(NetworkInstantiateEvent, GAME_NETWORK_INSTANTIATE_EVENT_FIELDS)
  public:
    QV_EVENT_ACCESSORS(OnNetworkInstantiateEvent, Handler)
    void OnNetworkInstantiate(TarvoEngine::NetworkMessageInfo info);
};
#undef GAME_NETWORK_INSTANTIATE_EVENT_FIELDS

// A plain number, like the connection error: the meaning of each status is left to the graph that
// reads it.
#define GAME_NETWORK_MASTER_SERVER_EVENT_ARGS_FIELDS(F) F(private, int32_t, m_MasterServerEvent, )
class NetworkMasterServerEventArgs final : public System::EventArgs
{
    QV_CLASS(NetworkMasterServerEventArgs, System::EventArgs)
    QV_FIELDS(NetworkMasterServerEventArgs, GAME_NETWORK_MASTER_SERVER_EVENT_ARGS_FIELDS)
  public:
    explicit NetworkMasterServerEventArgs(int32_t masterServerEvent) : NetworkMasterServerEventArgs()
    {
        m_MasterServerEvent = masterServerEvent;
    }
    int32_t get_MasterServerEvent() const { return m_MasterServerEvent; }
};
#undef GAME_NETWORK_MASTER_SERVER_EVENT_ARGS_FIELDS

// The engine message is already called OnMasterServerEvent, so the field cannot take that name and
// ends in Message instead.
#define GAME_NETWORK_MASTER_SERVER_EVENT_FIELDS(F) F(private_nonserialized, qv::Ref<Handler>, OnMasterServerMessage, )
class NetworkMasterServerEvent final : public EventNode
{
    QV_CLASS(NetworkMasterServerEvent, EventNode)
    GAME_NETWORK_EVENT_HANDLER(NetworkMasterServerEventArgs)
    QV_FIELDS(NetworkMasterServerEvent, GAME_NETWORK_MASTER_SERVER_EVENT_FIELDS)
  public:
    QV_EVENT_ACCESSORS(OnMasterServerMessage, Handler)
    void OnMasterServerEvent(int32_t masterServerEvent);
};
#undef GAME_NETWORK_MASTER_SERVER_EVENT_FIELDS

#define GAME_NETWORK_SERIALIZATION_EVENT_ARGS_FIELDS(F)                                                                \
    F(private, qv::Ref<TarvoEngine::BitStream>, m_BitStream, )                                                         \
    F(private, TarvoEngine::NetworkMessageInfo, m_NetworkMessageInfo, )
// Carries a reference to the engine's stream together with the message information. Keeping these
// args after the handler returns also keeps that reference, although the stream may be used only
// during the call.
class NetworkSerializationEventArgs final : public System::EventArgs
{
    QV_CLASS(NetworkSerializationEventArgs, System::EventArgs)
    QV_FIELDS(NetworkSerializationEventArgs, GAME_NETWORK_SERIALIZATION_EVENT_ARGS_FIELDS)
  public:
    // The parameter order, stream then info, is also the order in which OnSerializeNetworkView
    // hands its data to RaiseWith.
    NetworkSerializationEventArgs(qv::Ref<TarvoEngine::BitStream> stream, TarvoEngine::NetworkMessageInfo info)
        : NetworkSerializationEventArgs()
    {
        m_BitStream = stream;
        m_NetworkMessageInfo = info;
    }
    // Returns the same stream object on each call, so what one caller does to it is seen by the
    // next.
    qv::Ref<TarvoEngine::BitStream> get_BitStream() const { return m_BitStream; }
    TarvoEngine::NetworkMessageInfo get_NetworkMessageInfo() const { return m_NetworkMessageInfo; }
};
#undef GAME_NETWORK_SERIALIZATION_EVENT_ARGS_FIELDS

#define GAME_NETWORK_SERIALIZATION_EVENT_FIELDS(F)                                                                     \
    F(private_nonserialized, qv::Ref<Handler>, OnSerializeNetworkViewEvent, )
class NetworkSerializationEvent final : public EventNode
{
    QV_CLASS(NetworkSerializationEvent, EventNode)
    GAME_NETWORK_EVENT_HANDLER(NetworkSerializationEventArgs)
    QV_FIELDS(NetworkSerializationEvent, GAME_NETWORK_SERIALIZATION_EVENT_FIELDS)
  public:
    QV_EVENT_ACCESSORS(OnSerializeNetworkViewEvent, Handler)
    // The stream is the engine's for this call only: a graph reads or writes it inside its relay.
    void OnSerializeNetworkView(qv::Ref<TarvoEngine::BitStream> stream, TarvoEngine::NetworkMessageInfo info);
};
#undef GAME_NETWORK_SERIALIZATION_EVENT_FIELDS

#define GAME_NETWORK_SERVER_INITIALIZED_EVENT_FIELDS(F)                                                                \
    F(private_nonserialized, qv::Ref<Handler>, OnServerInitializedEvent, )
// The one component here without an args class of its own: its Handler is built on
// System::EventArgs, so a graph is told that the server started and nothing more.
class NetworkServerInitializedEvent final : public EventNode
{
    QV_CLASS(NetworkServerInitializedEvent, EventNode)
    GAME_NETWORK_EVENT_HANDLER(System::EventArgs)
    QV_FIELDS(NetworkServerInitializedEvent, GAME_NETWORK_SERVER_INITIALIZED_EVENT_FIELDS)
  public:
    QV_EVENT_ACCESSORS(OnServerInitializedEvent, Handler)
    void OnServerInitialized();
};
#undef GAME_NETWORK_SERVER_INITIALIZED_EVENT_FIELDS

#define GAME_NETWORK_SERVER_PLAYER_EVENT_ARGS_FIELDS(F) F(private, TarvoEngine::NetworkPlayer, m_NetworkPlayer, )
// Used for arrival and departure alike, with nothing in it to tell them apart, so a handler
// subscribed to both events cannot learn from the args which one was raised.
class NetworkServerPlayerEventArgs final : public System::EventArgs
{
    QV_CLASS(NetworkServerPlayerEventArgs, System::EventArgs)
    QV_FIELDS(NetworkServerPlayerEventArgs, GAME_NETWORK_SERVER_PLAYER_EVENT_ARGS_FIELDS)
  public:
    explicit NetworkServerPlayerEventArgs(TarvoEngine::NetworkPlayer player) : NetworkServerPlayerEventArgs()
    {
        m_NetworkPlayer = player;
    }
    TarvoEngine::NetworkPlayer get_NetworkPlayer() const { return m_NetworkPlayer; }
};
#undef GAME_NETWORK_SERVER_PLAYER_EVENT_ARGS_FIELDS

#define GAME_NETWORK_SERVER_PLAYER_EVENT_FIELDS(F)                                                                     \
    F(private_nonserialized, qv::Ref<Handler>, OnPlayerConnectedEvent, )                                               \
    F(private_nonserialized, qv::Ref<Handler>, OnPlayerDisconnectedEvent, )
// Keeps no list of players. A graph that needs to know who is present has to track it from the two
// events, starting from the moment it subscribes.
class NetworkServerPlayerEvent final : public EventNode
{
    QV_CLASS(NetworkServerPlayerEvent, EventNode)
    GAME_NETWORK_EVENT_HANDLER(NetworkServerPlayerEventArgs)
    QV_FIELDS(NetworkServerPlayerEvent, GAME_NETWORK_SERVER_PLAYER_EVENT_FIELDS)
  public:
    QV_EVENT_ACCESSORS(OnPlayerConnectedEvent, Handler)
    QV_EVENT_ACCESSORS(OnPlayerDisconnectedEvent, Handler)
    void OnPlayerConnected(TarvoEngine::NetworkPlayer player);
    void OnPlayerDisconnected(TarvoEngine::NetworkPlayer player);
};
#undef GAME_NETWORK_SERVER_PLAYER_EVENT_FIELDS
} // namespace Game
#undef GAME_NETWORK_EVENT_HANDLER
