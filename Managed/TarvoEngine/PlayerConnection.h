#pragma once
// The hub through which the engine hands scripts the messages and connection changes of a
// connected development peer: a hidden scriptable-object singleton whose subscriptions are keyed
// by message-type GUID. The engine reaches it through three static methods it finds by name
// (ConnectedCallbackInternal, DisconnectedCallback, MessageCallbackInternal); nothing here calls
// them yet.
#include "Managed/TarvoEngine/Events.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Guid.h"

#include <cstdint>

namespace TarvoEngine::Networking::PlayerConnection
{
class PlayerMessageEventArgs final : public System::Object
{
    QV_CLASS(PlayerMessageEventArgs, System::Object)
#define TARVO_PLAYER_MESSAGE_EVENT_ARGS_FIELDS(F)                                                                      \
    F(public, int32_t, playerId, )                                                                                     \
    F(public, qv::Ref<qv::Array<uint8_t>>, data, )
    QV_FIELDS(PlayerMessageEventArgs, TARVO_PLAYER_MESSAGE_EVENT_ARGS_FIELDS)
#undef TARVO_PLAYER_MESSAGE_EVENT_ARGS_FIELDS
};

class PlayerMessageEvent final : public Events::TarvoEventOf<qv::Ref<PlayerMessageEventArgs>>
{
    QV_CLASS(PlayerMessageEvent, Events::TarvoEventOf<qv::Ref<PlayerMessageEventArgs>>)
  public:
    PlayerMessageEvent() = default;
};

class PlayerConnectionChangeEvent final : public Events::TarvoEventOf<int32_t>
{
    QV_CLASS(PlayerConnectionChangeEvent, Events::TarvoEventOf<int32_t>)
  public:
    PlayerConnectionChangeEvent() = default;
};

class MessageTypeSubscription final : public System::Object
{
    QV_CLASS(MessageTypeSubscription, System::Object)
#define TARVO_MESSAGE_TYPE_SUBSCRIPTION_FIELDS(F)                                                                      \
    F(private, qv::Ref<System::String>, m_MessageTypeId, )                                                             \
    F(public, int32_t, subscriberCount, )                                                                              \
    F(public, qv::Ref<PlayerMessageEvent>, messageCallback, )
    QV_FIELDS(MessageTypeSubscription, TARVO_MESSAGE_TYPE_SUBSCRIPTION_FIELDS)
#undef TARVO_MESSAGE_TYPE_SUBSCRIPTION_FIELDS
  public:
    void Constructor()
    {
        messageCallback = qv::New<PlayerMessageEvent>();
    }
    // Parsed from the stored text on every read (a malformed text raises FormatException).
    System::Guid get_MessageTypeId()
    {
        return System::Guid::Parse(m_MessageTypeId);
    }
    // The stored text form (the serialized field's writer).
    void SetMessageTypeIdText(qv::Ref<System::String> text)
    {
        m_MessageTypeId = text;
    }
};

class PlayerMessageEvents final : public System::Object
{
    QV_CLASS(PlayerMessageEvents, System::Object)
  public:
    using Subscriptions = System::Collections::Generic::List<qv::Ref<MessageTypeSubscription>>;
#define TARVO_PLAYER_MESSAGE_EVENTS_FIELDS(F)                                                                          \
    F(public, qv::Ref<Subscriptions>, messageTypeSubscribers, )                                                        \
    F(public, qv::Ref<PlayerConnectionChangeEvent>, connectionEvent, )                                                 \
    F(public, qv::Ref<PlayerConnectionChangeEvent>, disconnectionEvent, )
    QV_FIELDS(PlayerMessageEvents, TARVO_PLAYER_MESSAGE_EVENTS_FIELDS)
#undef TARVO_PLAYER_MESSAGE_EVENTS_FIELDS
  public:
    void Constructor();
    // Every subscription of the type, in list order, gets one shared arguments object; a type
    // nobody subscribed to logs one error and is dropped. A null subscription raises
    // NullReferenceException when reached; a callback's exception propagates.
    void InvokeMessageIdSubscribers(System::Guid messageId, qv::Ref<qv::Array<uint8_t>> data, int32_t playerId);
};

class PlayerConnection final : public ScriptableObject
{
    QV_CLASS(PlayerConnection, ScriptableObject)
  public:
    using PlayerList = System::Collections::Generic::List<int32_t>;
#define TARVO_PLAYER_CONNECTION_FIELDS(F)                                                                              \
    F(public, qv::Ref<PlayerMessageEvents>, m_PlayerMessageEvents, )                                                   \
    F(public, qv::Ref<PlayerList>, m_ConnectedPlayers, )
    QV_FIELDS(PlayerConnection, TARVO_PLAYER_CONNECTION_FIELDS)
#undef TARVO_PLAYER_CONNECTION_FIELDS
#define TARVO_PLAYER_CONNECTION_STATICS(F) F(private, qv::Ref<PlayerConnection>, s_Instance, )
    QV_STATICS(PlayerConnection, TARVO_PLAYER_CONNECTION_STATICS)
#undef TARVO_PLAYER_CONNECTION_STATICS
  public:
    void Constructor();

    // The singleton; made again when it is null or the engine destroyed it.
    static qv::Ref<PlayerConnection> get_instance();
    // A new hidden instance (HideAndDontSave), kept as the singleton.
    static qv::Ref<PlayerConnection> CreateInstance();
    // Forgets the singleton (the runtime's statics go at shut-down; tests forget it between cases).
    static void ReleaseStatics()
    {
        S().s_Instance = nullptr;
    }

    // Called by the engine by name.
    static void ConnectedCallbackInternal(int32_t playerId);
    // The player stays in m_ConnectedPlayers.
    static void DisconnectedCallback(int32_t playerId);
    // Copies `size` bytes of `data` (none for 0: subscribers get null) and delivers them to the
    // subscribers of the message type `messageId` names; the low 32 bits of `guid` are the player.
    static void MessageCallbackInternal(qv::IntPtr data, uint64_t size, uint64_t guid,
                                        qv::Ref<System::String> messageId);
};
} // namespace TarvoEngine::Networking::PlayerConnection
