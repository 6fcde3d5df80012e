#include "Managed/TarvoEngine/PlayerConnection.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"

#include <cstring>
#include <limits>

namespace PC = TarvoEngine::Networking::PlayerConnection;
QV_DEFINE_TYPE(PC::PlayerMessageEventArgs, "TarvoEngine.Networking.PlayerConnection", "PlayerMessageEventArgs") {}
QV_DEFINE_TYPE(PC::PlayerMessageEvent, "TarvoEngine.Networking.PlayerConnection", "PlayerMessageEvent") {}
QV_DEFINE_TYPE(PC::PlayerConnectionChangeEvent, "TarvoEngine.Networking.PlayerConnection",
               "PlayerConnectionChangeEvent")
{
}
QV_DEFINE_TYPE(PC::MessageTypeSubscription, "TarvoEngine.Networking.PlayerConnection", "MessageTypeSubscription") {}
QV_DEFINE_TYPE(PC::PlayerMessageEvents, "TarvoEngine.Networking.PlayerConnection", "PlayerMessageEvents")
{
    t.Method<&PC::PlayerMessageEvents::InvokeMessageIdSubscribers>("InvokeMessageIdSubscribers");
}
QV_DEFINE_TYPE(PC::PlayerConnection, "TarvoEngine.Networking.PlayerConnection", "PlayerConnection")
{
    t.Method<&PC::PlayerConnection::get_instance>("get_instance");
    t.Method<&PC::PlayerConnection::CreateInstance>("CreateInstance", qv::kMethodAttrPrivate);
    t.Method<&PC::PlayerConnection::ConnectedCallbackInternal>("ConnectedCallbackInternal", qv::kMethodAttrPrivate);
    t.Method<&PC::PlayerConnection::DisconnectedCallback>("DisconnectedCallback", qv::kMethodAttrPrivate);
    t.Method<&PC::PlayerConnection::MessageCallbackInternal>("MessageCallbackInternal", qv::kMethodAttrPrivate);
}

namespace TarvoEngine::Networking::PlayerConnection
{
namespace
{
// A peer names the size of what it sends: larger messages are refused rather than allocated.
constexpr uint64_t kMaxMessageBytes = 64u << 20;
} // namespace

void PlayerMessageEvents::Constructor()
{
    messageTypeSubscribers = qv::New<Subscriptions>();
    connectionEvent = qv::New<PlayerConnectionChangeEvent>();
    disconnectionEvent = qv::New<PlayerConnectionChangeEvent>();
}

void PlayerMessageEvents::InvokeMessageIdSubscribers(System::Guid messageId, qv::Ref<qv::Array<uint8_t>> data,
                                                     int32_t playerId)
{
    // The selection is walked lazily, as a filter would: entries past the first match are reached
    // only while delivering.
    const auto matches = [&](int32_t i)
    {
        qv::Ref<MessageTypeSubscription> subscription = messageTypeSubscribers->get_Item(i);
        if (subscription.IsNull())
            qv::ThrowNullReference();
        return subscription->get_MessageTypeId() == messageId;
    };
    int32_t first = 0;
    while (first < messageTypeSubscribers->get_Count() && !matches(first))
        ++first;
    if (first == messageTypeSubscribers->get_Count())
    {
        qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(1);
        args->Data()[0] = qv::BoxOf(messageId);
        Debug::LogError(System::String::Format(QV_STR(u"No subscriber for player connection message {0}"), args));
        return;
    }
    qv::Ref<PlayerMessageEventArgs> eventArgs = qv::New<PlayerMessageEventArgs>();
    eventArgs->playerId = playerId;
    eventArgs->data = data;
    for (int32_t i = first; i < messageTypeSubscribers->get_Count(); ++i)
        if (i == first || matches(i))
            messageTypeSubscribers->get_Item(i)->messageCallback->Invoke(eventArgs);
}

void PlayerConnection::Constructor()
{
    m_PlayerMessageEvents = qv::New<PlayerMessageEvents>();
    m_ConnectedPlayers = qv::New<PlayerList>();
}

qv::Ref<PlayerConnection> PlayerConnection::get_instance()
{
    const qv::Ref<PlayerConnection>& instance = S().s_Instance;
    if (instance.IsNull() || !instance->IsNativeObjectAlive())
        return CreateInstance();
    return instance;
}

qv::Ref<PlayerConnection> PlayerConnection::CreateInstance()
{
    qv::Ref<PlayerConnection> made = ScriptableObject::CreateInstance<PlayerConnection>();
    S().s_Instance = made;
    made->set_hideFlags(HideFlags::HideAndDontSave);
    return made;
}

void PlayerConnection::ConnectedCallbackInternal(int32_t playerId)
{
    qv::Ref<PlayerConnection> instance = get_instance();
    instance->m_ConnectedPlayers->Add(playerId);
    instance->m_PlayerMessageEvents->connectionEvent->Invoke(playerId);
}

void PlayerConnection::DisconnectedCallback(int32_t playerId)
{
    get_instance()->m_PlayerMessageEvents->disconnectionEvent->Invoke(playerId);
}

void PlayerConnection::MessageCallbackInternal(qv::IntPtr data, uint64_t size, uint64_t guid,
                                               qv::Ref<System::String> messageId)
{
    qv::Ref<qv::Array<uint8_t>> bytes;
    if (size != 0)
    {
        if (size > uint64_t(std::numeric_limits<int64_t>::max()))
            qv::ThrowOverflow();
        if (size > kMaxMessageBytes)
        {
            Debug::LogError(System::String::FromUtf8("Player connection message of " + std::to_string(size) +
                                                     " bytes refused: the limit is " +
                                                     std::to_string(kMaxMessageBytes) + " bytes."));
            return;
        }
        bytes = qv::Array<uint8_t>::New(int32_t(size));
        std::memcpy(bytes->Data(), reinterpret_cast<const void*>(static_cast<intptr_t>(data)), size_t(size));
    }
    qv::Ref<PlayerConnection> instance = get_instance();
    const System::Guid id = System::Guid::Parse(messageId);
    instance->m_PlayerMessageEvents->InvokeMessageIdSubscribers(id, bytes, int32_t(uint32_t(guid)));
}
} // namespace TarvoEngine::Networking::PlayerConnection
