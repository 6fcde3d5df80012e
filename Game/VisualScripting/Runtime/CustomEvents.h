#pragma once
// Custom events: a named signal with an optional value and its sender, delivered as the message
// ReceiveCustomEvent (one CustomEventRecord per delivery) up from the sender, down from it, or
// down from every root object. Receivers are not required anywhere.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_CUSTOM_EVENT_RECORD_FIELDS(F)                                                                             \
    F(public, qv::Ref<System::String>, EventName, QV_STR(u""))                                                         \
    F(public, qv::Ref<System::Object>, EventData, )                                                                    \
    F(public, qv::Ref<TarvoEngine::GameObject>, Sender, )
class CustomEventRecord final : public System::Object
{
    QV_CLASS(CustomEventRecord, System::Object)
    QV_FIELDS(CustomEventRecord, GAME_CUSTOM_EVENT_RECORD_FIELDS)
  public:
    CustomEventRecord(qv::Ref<System::String> name, qv::Ref<System::Object> data,
                      qv::Ref<TarvoEngine::GameObject> sender)
        : CustomEventRecord()
    {
        EventName = name;
        EventData = data;
        Sender = sender;
    }

    // The message every delivery sends.
    static qv::Ref<System::String> MessageName();
    // To the sender and its ancestors; a null sender raises NullReferenceException after the record
    // is built.
    static void SendUpwards(qv::Ref<System::String> name, qv::Ref<System::Object> data,
                            qv::Ref<TarvoEngine::GameObject> sender);
    // To the sender and all its descendants; a null sender raises as SendUpwards.
    static void Broadcast(qv::Ref<System::String> name, qv::Ref<System::Object> data,
                          qv::Ref<TarvoEngine::GameObject> sender);
    // Down from every active root object, one record for all; the sender is only recorded.
    static void BroadcastCustomEvent(qv::Ref<System::String> name, qv::Ref<System::Object> data,
                                     qv::Ref<TarvoEngine::GameObject> sender);
};
#undef GAME_CUSTOM_EVENT_RECORD_FIELDS

// Broadcasts a custom event without data from its own object to every scene hierarchy.
class BroadcastCustomEventComponent final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(BroadcastCustomEventComponent, TarvoEngine::GameBehaviour)
  public:
    BroadcastCustomEventComponent() = default;
    void Broadcast(qv::Ref<System::String> name);
};
} // namespace Game
