/*
 * Packs an event's name, value and sender into a new record per call and sends that record as the
 * argument of one shared message. Since the message name is the same for all events, receivers
 * tell them apart by the record's EventName. The component adds an entry that needs only a name:
 * it goes through the scene-wide send with its own object as sender and null as data.
 */
#include "Game/VisualScripting/Runtime/CustomEvents.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::CustomEventRecord, "", "CustomEventRecord") {}
QV_DEFINE_TYPE(Game::BroadcastCustomEventComponent, "", "BroadcastCustomEventComponent")
{
    t.Method<&BroadcastCustomEventComponent::Broadcast>("Broadcast");
}

namespace Game
{
qv::Ref<System::String> CustomEventRecord::MessageName()
{
    return GraphRuntimeLiterals::CustomEventMessage();
}

void CustomEventRecord::SendUpwards(qv::Ref<System::String> name, qv::Ref<System::Object> data,
                                    qv::Ref<TarvoEngine::GameObject> sender)
{
    qv::Ref<CustomEventRecord> record = qv::New<CustomEventRecord>(name, data, sender);
    sender->SendMessageUpwards(MessageName(), record, TarvoEngine::SendMessageOptions::DontRequireReceiver);
}

void CustomEventRecord::Broadcast(qv::Ref<System::String> name, qv::Ref<System::Object> data,
                                  qv::Ref<TarvoEngine::GameObject> sender)
{
    qv::Ref<CustomEventRecord> record = qv::New<CustomEventRecord>(name, data, sender);
    sender->BroadcastMessage(MessageName(), record, TarvoEngine::SendMessageOptions::DontRequireReceiver);
}

void CustomEventRecord::BroadcastCustomEvent(qv::Ref<System::String> name, qv::Ref<System::Object> data,
                                             qv::Ref<TarvoEngine::GameObject> sender)
{
    // Fetched once, before the first send; a null list counts as empty and nothing is sent.
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>> objects = ActiveSceneObjects();
    // Receivers share this one object, so a change one of them makes to it is seen by the later
    // ones.
    qv::Ref<CustomEventRecord> record = qv::New<CustomEventRecord>(name, data, sender);
    const int32_t n = objects.IsNull() ? 0 : objects->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = objects->Data()[i];
        // An earlier receiver may have destroyed it; only roots start a broadcast, so each object
        // hears the record once.
        if (!go || go->get_transform()->get_parent())
            continue;
        // With roots A and B and a child A1 of A, the sends start at A and B; A1 is reached
        // through A and skipped by the loop.
        go->BroadcastMessage(MessageName(), record, TarvoEngine::SendMessageOptions::DontRequireReceiver);
    }
}

void BroadcastCustomEventComponent::Broadcast(qv::Ref<System::String> name)
{
    CustomEventRecord::BroadcastCustomEvent(name, nullptr, get_gameObject());
}
} // namespace Game
