/*
 * Gives each receiver interface its runtime type record and holds the parts of event dispatch that
 * need no receiver type. The header's templates collect receivers into pooled lists and call them
 * in order; they come here for the list pool and for their failure paths. A wrong record or a
 * missing list raises, while a component that fails the receiver cast is only logged.
 */
#include "Managed/UI/Events/EventDispatch.h"

#include "Platform/ClassLibrary/System/Delegates.h"

#include <string>

QV_DEFINE_INTERFACE(TarvoEngine::UI::IEventReceiver, "TarvoEngine.UI", "IEventReceiver") {}
// Expands once per row of the kinds table, so a new row there is also registered here, with
// IEventReceiver as its base interface.
#define TARVO_UI_DEFINE_RECEIVER_(Kind, Iface, Operation, Record, Checked)                                             \
    QV_DEFINE_INTERFACE(TarvoEngine::UI::Iface, "TarvoEngine.UI", #Iface)                                              \
    {                                                                                                                  \
        t.Interface<TarvoEngine::UI::IEventReceiver>();                                                                \
    }
TARVO_UI_EVENT_KINDS(TARVO_UI_DEFINE_RECEIVER_)
#undef TARVO_UI_DEFINE_RECEIVER_

QV_DEFINE_TYPE(TarvoEngine::UI::EventDispatch, "TarvoEngine.UI", "EventDispatch")
{
    t.StaticField("s_ReceiverListPool", &TarvoEngine::UI::EventDispatch::Statics::s_ReceiverListPool,
                  qv::kFieldAttrPrivate);
}

namespace TarvoEngine::UI
{
void EventDispatch::StaticConstructorBody(Statics& s)
{
    // The lambda empties a list between uses: CallReceivers starts at index 0, so leftover entries
    // would be called as well.
    s.s_ReceiverListPool =
        qv::New<ReceiverListPool>(nullptr, qv::MakeDelegateFromLambda<System::Action<qv::Ref<ComponentList>>>(
                                               [](qv::Ref<ComponentList> l) { l->Clear(); }));
}

void EventDispatch::CollectAncestors(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TransformList> results)
{
    // Cleared before the null test, so a missing target leaves no ancestors from an earlier walk.
    results->Clear();
    if (target == nullptr)
        return;
    for (qv::Ref<TarvoEngine::Transform> t = target->get_transform(); t != nullptr; t = t->get_parent())
        results->Add(t);
}

// Must not return: CheckRecordType would then hand on a null record.
void EventDispatch::ThrowRecordType(const qv::TypeInfo* actual, const qv::TypeInfo* expected)
{
    const std::string message = std::string(Literals::kRecordTypePrefix) + qv::FullNameOf(actual) +
                                Literals::kRecordTypeMiddle + qv::FullNameOf(expected) + Literals::kRecordTypeSuffix;
    qv::ThrowArgument(message.c_str());
}

void EventDispatch::ThrowMissingList()
{
    // The message comes first, then the parameter name.
    qv::Raise(qv::New<System::ArgumentException>(System::String::FromUtf8(Literals::kReceiverListMissing),
                                                 System::String::FromUtf8(Literals::kReceiverListName)));
}

// Logs instead of raising, so CallReceivers can go on to the next entry. The entry must not be
// null, as its class is read.
void EventDispatch::LogNotAReceiver(qv::Ref<TarvoEngine::Component> entry, const qv::TypeInfo* receiver)
{
    const std::string message = std::string(Literals::kReceiverCastPrefix) + qv::FullNameOf(entry->GetClass()) +
                                Literals::kReceiverCastMiddle + qv::FullNameOf(receiver) +
                                Literals::kReceiverCastSuffix;
    qv::Ref<System::Exception> cause = qv::New<System::InvalidCastException>();
    TarvoEngine::Debug::LogException(qv::New<System::Exception>(System::String::FromUtf8(message), cause));
}
} // namespace TarvoEngine::UI
