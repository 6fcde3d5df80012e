/*
 * Turns the stored listener records of an event into callable entries and runs them together with
 * the delegates that code added. An invocation passes two stages: TarvoEventBase rebuilds the
 * serialized entries from its records when m_CallsDirty is set, then EventCallList flattens the
 * serialized and runtime entries into one executing list when needsRebuild is set, and calls them
 * in order. To make an entry, a record's method name is looked up on the target's class with the
 * argument types of its mode, and the result is wrapped in an ActionCall (a delegate) or a
 * ConstantArgumentCall (reflection with a stored value). The reflection data for these classes,
 * with the former serialized field names, is registered first.
 */
#include "Managed/TarvoEngine/Events.h"

#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/ClassLibrary/System/Reflection/TypeLookup.h"
#include "Platform/Qorvex/Primitives.h"

#include <climits>
#include <string>

using namespace TarvoEngine::Events;
using System::Reflection::MethodInfo;

namespace
{
// Former serialized names of the listener records (data written before the fields were renamed).
constexpr const char* kFormerNames[][2] = {
    {"m_ObjectArgument", "objectArgument"}, {"m_ObjectArgumentAssemblyTypeName", "objectArgumentAssemblyTypeName"},
    {"m_IntArgument", "intArgument"},       {"m_FloatArgument", "floatArgument"},
    {"m_StringArgument", "stringArgument"},
};

// Ties an old serialized name to the current field `field`. A template because each class is
// described through its own builder type. It may be called more than once for one field, which
// gives the field several former names.
template <class B> void AddFormerName(B& t, const char* field, const char* former)
{
    t.FieldAttr(field, &TarvoEngine::Serialization::FormerlySerializedAsAttribute::s_Type, former);
}
} // namespace

namespace TarvoEngine::Events
{
// Describes an open generic definition: it has the generic-definition flag and null in the
// remaining slots. The concrete s_Type of each template instance in Events.h points back at one of
// these records.
#define TARVO_EVENT_DEF(name, base, kind, attrs)                                                                       \
    qv::TypeInfo(name, "TarvoEngine.Events", base, 16, kind | qv::kTypeGenericDef, attrs, qv::kElemClass, nullptr,     \
                 nullptr, nullptr, nullptr, nullptr, nullptr)
#define TARVO_DELEGATE_DEF(name)                                                                                       \
    TARVO_EVENT_DEF(name, &System::MulticastDelegate::s_Type, qv::kTypeDelegate,                                       \
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed)
// Indexed by argument count minus one, in step with the name tables in Events.h:
// EventActionOf<int32_t, float> has two arguments, so it takes entry 1, "EventAction`2".
// Reordering the entries would tie instances to the wrong definition.
qv::TypeInfo g_EventActionDefs[4] = {TARVO_DELEGATE_DEF("EventAction`1"), TARVO_DELEGATE_DEF("EventAction`2"),
                                     TARVO_DELEGATE_DEF("EventAction`3"), TARVO_DELEGATE_DEF("EventAction`4")};
#define TARVO_CALL_DEF(name) TARVO_EVENT_DEF(name, &EventCall::s_Type, 0u, 0u)
qv::TypeInfo g_ActionCallDefs[4] = {TARVO_CALL_DEF("ActionCall`1"), TARVO_CALL_DEF("ActionCall`2"),
                                    TARVO_CALL_DEF("ActionCall`3"), TARVO_CALL_DEF("ActionCall`4")};
#define TARVO_TARVO_EVENT_DEF(name)                                                                                    \
    TARVO_EVENT_DEF(name, &TarvoEventBase::s_Type, 0u, qv::kTypeAttrPublic | qv::kTypeAttrAbstract)
qv::TypeInfo g_TarvoEventDefs[4] = {TARVO_TARVO_EVENT_DEF("TarvoEvent`1"), TARVO_TARVO_EVENT_DEF("TarvoEvent`2"),
                                    TARVO_TARVO_EVENT_DEF("TarvoEvent`3"), TARVO_TARVO_EVENT_DEF("TarvoEvent`4")};
#undef TARVO_TARVO_EVENT_DEF
#undef TARVO_CALL_DEF
#undef TARVO_DELEGATE_DEF
#undef TARVO_EVENT_DEF
} // namespace TarvoEngine::Events

QV_DEFINE_DELEGATE(TarvoEngine::Events::EventAction, "TarvoEngine.Events", "EventAction")
QV_DEFINE_TYPE_FULL(TarvoEngine::Events::EventCall, "TarvoEngine.Events", "EventCall", nullptr, 0u,
                    qv::kTypeAttrAbstract)
{
}
QV_DEFINE_TYPE_FULL(TarvoEngine::Events::ActionCall, "TarvoEngine.Events", "ActionCall", nullptr, 0u, 0u) {}
QV_DEFINE_TYPE_FULL(TarvoEngine::Events::ConstantArgumentCall, "TarvoEngine.Events", "ConstantArgumentCall", nullptr,
                    0u, 0u)
{
}
QV_DEFINE_TYPE_FULL(TarvoEngine::Events::EventCallList, "TarvoEngine.Events", "EventCallList", nullptr, 0u, 0u) {}
QV_DEFINE_TYPE_FULL(TarvoEngine::Events::ListenerArguments, "TarvoEngine.Events", "ListenerArguments", nullptr, 0u,
                    qv::kTypeAttrSerializable)
{
    t.Interface<TarvoEngine::ISerializationCallbackReceiver>();
    for (const auto& names : kFormerNames)
        AddFormerName(t, names[0], names[1]);
}
QV_DEFINE_TYPE_FULL(TarvoEngine::Events::SerializedListener, "TarvoEngine.Events", "SerializedListener", nullptr, 0u,
                    qv::kTypeAttrSerializable)
{
    AddFormerName(t, "m_Target", "instance");
    AddFormerName(t, "m_MethodName", "methodName");
    AddFormerName(t, "m_Mode", "mode");
    AddFormerName(t, "m_Arguments", "arguments");
    // This field was renamed twice, so both older names are registered for it.
    AddFormerName(t, "m_CallState", "m_Enabled");
    AddFormerName(t, "m_CallState", "enabled");
}
QV_DEFINE_TYPE_FULL(TarvoEngine::Events::SerializedListenerGroup, "TarvoEngine.Events", "SerializedListenerGroup",
                    nullptr, 0u, qv::kTypeAttrSerializable)
{
    AddFormerName(t, "m_Calls", "m_Listeners");
}
QV_DEFINE_TYPE_FULL(TarvoEngine::Events::TarvoEventBase, "TarvoEngine.Events", "TarvoEventBase", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrAbstract | qv::kTypeAttrSerializable)
{
    t.Interface<TarvoEngine::ISerializationCallbackReceiver>();
    AddFormerName(t, "m_PersistentCalls", "m_PersistentListeners");
}
QV_DEFINE_TYPE_FULL(TarvoEngine::Events::TarvoEvent, "TarvoEngine.Events", "TarvoEvent", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
{
}

namespace TarvoEngine::Events
{
namespace
{
[[noreturn]] void RaiseArgumentNull(const char16_t* parameter)
{
    qv::Raise(qv::New<System::ArgumentNullException>(System::String::FromUtf16(parameter)));
}

// False only for an engine object whose native side is gone; a reference that is not an engine
// object counts as live. Contrast IsEngineNull, which also reports a null reference.
bool IsLiveEngineObject(const qv::Ref<System::Object>& o)
{
    auto* engineObject = qv::AsObject<TarvoEngine::Object>(o.get()).get();
    return engineObject == nullptr || engineObject->IsNativeObjectAlive();
}

// An engine object that is null or destroyed.
bool IsEngineNull(const qv::Ref<TarvoEngine::Object>& o)
{
    return o.IsNull() || !o->IsNativeObjectAlive();
}

// "Namespace.Type, Assembly" of an event class (the engine's or a script assembly's).
qv::Ref<System::String> EventTypeNameOf(const qv::TypeInfo* type)
{
    // Only a type of the engine assembly gets an assembly part here; for other types the text
    // stays the bare full name.
    std::string text = qv::FullNameOf(type);
    if (type->assembly != nullptr && type->assembly == qv::FindAssembly("TarvoEngine.dll"))
        text += ", TarvoEngine";
    return System::String::FromUtf8(text);
}
} // namespace

// Checks the pair and stores nothing; each derived class keeps what it needs. Because a base
// constructor runs before the derived body, those bodies can use `method` and `target` without
// testing them again.
EventCall::EventCall(qv::Ref<System::Object> target, qv::Ref<MethodInfo> method)
{
    if (target.IsNull())
        RaiseArgumentNull(u"target");
    if (method.IsNull())
        RaiseArgumentNull(u"function");
}

// Compares the target by identity and the method by its runtime descriptor, so two different
// delegates made for the same object and method match each other. A null method matches nothing,
// while a null delegate raises.
bool EventCall::DelegateMatches(const qv::Ref<System::Delegate>& d, const qv::Ref<System::Object>& target,
                                const qv::Ref<MethodInfo>& method)
{
    if (d.IsNull())
        qv::ThrowNullReference();
    if (d->get_Target().get() != target.get())
        return false;
    return !method.IsNull() && d->get_Method() == method->Descriptor();
}

// ---- ActionCall ---------------------------------------------------------------------------------

ActionCall::ActionCall(qv::Ref<System::Object> target, qv::Ref<MethodInfo> method) : EventCall(target, method)
{
    // Raises when the method's signature does not fit EventAction. For a serialized listener
    // SerializedListenerGroup::CreateCalls catches that and leaves this one entry out.
    qv::Ref<System::Delegate> d = System::CreateDelegate(qv::GetTypeObject(&EventAction::s_Type), target, method);
    AddAction(qv::Cast<EventAction>(qv::Ref<System::Object>(d)));
}

ActionCall::ActionCall(qv::Ref<EventAction> a)
{
    AddAction(a);
}

void ActionCall::AddAction(qv::Ref<EventAction> d)
{
    // The new delegate is computed from `current`, the value the swap is checked against, and not
    // from the field. Reading `action` inside the lambda could lose a change made between the read
    // and the swap.
    qv::CasUpdate(action, [&](qv::Ref<EventAction> current) { return qv::Combine(current, d); });
}

void ActionCall::RemoveAction(qv::Ref<EventAction> d)
{
    qv::CasUpdate(action, [&](qv::Ref<EventAction> current) { return qv::Remove(current, d); });
}

void ActionCall::Invoke(qv::Ref<ObjectArray>)
{
    // A delegate whose engine target was destroyed is skipped silently, so the listeners after it
    // still run. The argument array is ignored because the delegate takes none.
    if (CanInvoke(action))
        action->Invoke();
}

bool ActionCall::Matches(qv::Ref<System::Object> target, qv::Ref<MethodInfo> method)
{
    return DelegateMatches(action, target, method);
}

// ---- ConstantArgumentCall -----------------------------------------------------------------------

ConstantArgumentCall::ConstantArgumentCall(qv::Ref<TarvoEngine::Object> target, qv::Ref<MethodInfo> method,
                                           const qv::TypeInfo* argumentType, qv::Ref<System::Object> argument)
    : EventCall(target, method), m_ArgumentType(argumentType)
{
    constantArguments = ObjectArray::New(1);
    m_Target = target;
    m_Method = method;
    // The check concerns the declared class, not the stored object, so a null argument passes
    // here. For example, a method taking TarvoEngine::Object accepts a stored class derived from
    // it, but a method taking the derived class refuses a stored class of TarvoEngine::Object,
    // since an arbitrary engine object could then reach it.
    const qv::MethodInfo* m = method->Descriptor();
    // The stored class may be the parameter's or derive from it.
    if (m->paramCount != 1 || argumentType == nullptr || !argumentType->IsSubclassOf(m->params[0]))
        qv::Raise(qv::New<System::ArgumentException>(QV_STR(u"The method does not take the stored argument's type"),
                                                     qv::Ref<System::String>()));
    (*constantArguments)[0] = argument;
}

void ConstantArgumentCall::Invoke(qv::Ref<ObjectArray>)
{
    // The argument is checked before the target, so a stored object of the wrong class raises even
    // when the target is already gone. Null passes this test and is dealt with below according to
    // the kind of type.
    const qv::Ref<System::Object> argument = (*constantArguments)[0];
    if (!argument.IsNull() && !qv::IsInstanceOf(argument.get(), m_ArgumentType))
        ThrowPersistentArgumentType(argument->GetClass(), m_ArgumentType);
    // The same rule as CanInvoke applies to delegates: a destroyed target makes the call a silent
    // no-op.
    if (!IsLiveEngineObject(m_Target))
        return;
    // The call convention of the reflection thunks: a reference as itself, a value by its address.
    void* slot = nullptr;
    // For an int argument the slot must point at the four bytes inside the box, not at the box
    // object. A null box has no such bytes, hence the raise; for a reference class null is a valid
    // argument.
    if (m_ArgumentType->IsValueType())
    {
        if (argument.IsNull())
            qv::ThrowNullReference();
        slot = static_cast<qv::Box*>(argument.get())->Value();
    }
    else
        slot = argument.get();
    void* args[] = {slot};
    // An exception of the called method comes back through this pointer instead of passing through
    // qv::Invoke. It is raised again below, so it ends the event's invocation just as one from a
    // delegate entry does.
    System::Exception* raised = nullptr; // lint: allow (the boundary's out parameter)
    qv::Invoke(m_Method->Descriptor(), m_Target.get(), args, &raised);
    if (raised != nullptr)
        qv::Raise(raised);
}

bool ConstantArgumentCall::Matches(qv::Ref<System::Object> target, qv::Ref<MethodInfo> method)
{
    // The stored argument takes no part in the match: entries that differ only in their argument
    // match the same target and method.
    return m_Target.get() == target.get() && !method.IsNull() && m_Method.get() == method.get();
}

// ---- EventCallList ------------------------------------------------------------------------------

void EventCallList::Constructor()
{
    // The first two lists are the sources; executingCalls is a flat copy of them that the loop
    // walks. Keeping the copy separate lets a listener add or remove entries without shifting the
    // list being walked.
    serializedCalls = qv::New<EventCallItems>();
    runtimeCalls = qv::New<EventCallItems>();
    executingCalls = qv::New<EventCallItems>();
    needsRebuild = true;
}

void EventCallList::AddSerializedCall(qv::Ref<EventCall> call)
{
    serializedCalls->Add(call);
    needsRebuild = true;
}

void EventCallList::AddRuntimeCall(qv::Ref<EventCall> call)
{
    runtimeCalls->Add(call);
    needsRebuild = true;
}

// Removes each runtime entry that matches, not just the first: if a listener was added twice, one
// removal drops both. Serialized entries are not searched.
void EventCallList::RemoveRuntimeCalls(qv::Ref<System::Object> target, qv::Ref<MethodInfo> method)
{
    // Matches are collected first and removed afterwards, so if Matches raises halfway,
    // runtimeCalls is still unchanged.
    qv::Ref<EventCallItems> matching = qv::New<EventCallItems>();
    for (int32_t i = 0; i < runtimeCalls->get_Count(); ++i)
        if (runtimeCalls->get_Item(i)->Matches(target, method))
            matching->Add(runtimeCalls->get_Item(i));
    // The lambda holds its own reference to `matching`, so the list is reachable for as long as
    // the delegate is.
    runtimeCalls->RemoveAll(qv::MakeDelegateFromLambda<System::Predicate<qv::Ref<EventCall>>>(
        [matching](qv::Ref<EventCall> call) { return matching->Contains(call); }));
    needsRebuild = true;
}

void EventCallList::ClearRuntimeCalls()
{
    runtimeCalls->Clear();
    needsRebuild = true;
}

// The executing list is left as it is, so an invocation in progress goes on with the old entries
// until a rebuild.
void EventCallList::ClearSerializedCalls()
{
    serializedCalls->Clear();
    needsRebuild = true;
}

void EventCallList::RebuildExecutingCalls()
{
    // The order of the two AddRange calls is what makes serialized listeners run before runtime
    // ones. The flag is cleared last: if copying raises, the next invocation rebuilds again.
    executingCalls->Clear();
    executingCalls->AddRange(serializedCalls);
    executingCalls->AddRange(runtimeCalls);
    needsRebuild = false;
}

void EventCallList::Invoke(qv::Ref<ObjectArray> args)
{
    // Tested once, before the loop. With [A, B] executing, if A adds C, this pass still runs A and
    // B, and C first runs at the next one. If A also invokes the event again, the nested call
    // rebuilds the list to [A, B, C], and the outer loop then goes on through B and C.
    if (needsRebuild)
        RebuildExecutingCalls();
    // The count is read again at every step: an entry may change the list (it takes effect at the
    // next rebuild, but a nested invocation rebuilds this same list).
    for (int32_t i = 0; i < executingCalls->get_Count(); ++i)
    {
        // A local reference, because a nested rebuild may clear the list while this entry is
        // running.
        const qv::Ref<EventCall> call = executingCalls->get_Item(i);
        // Nothing is caught here: an exception leaves the loop, and the entries after this one are
        // not called.
        call->Invoke(args);
    }
}

// ---- listener records ---------------------------------------------------------------------------

void ListenerArguments::TrimObjectArgumentTypeName()
{
    // Safe to repeat, as a name already trimmed contains no marker and stays the same. This
    // matters because it runs both before writing and after reading.
    if (m_ObjectArgumentAssemblyTypeName.IsNull() || m_ObjectArgumentAssemblyTypeName->Length() == 0)
        return;
    const std::u16string_view name(m_ObjectArgumentAssemblyTypeName->Chars(),
                                   static_cast<size_t>(m_ObjectArgumentAssemblyTypeName->Length()));
    // INT32_MAX stands for "no marker found". A string's length is an int32_t, so no real position
    // can equal it.
    size_t cut = INT32_MAX;
    for (std::u16string_view marker : {std::u16string_view(u", Version="), std::u16string_view(u", Culture="),
                                       std::u16string_view(u", PublicKeyToken=")})
    {
        const size_t at = name.find(marker);
        if (at != std::u16string_view::npos && at < cut)
            cut = at;
    }
    if (cut != INT32_MAX)
        m_ObjectArgumentAssemblyTypeName = System::String::FromUtf16(name.substr(0, cut));
}

void ListenerArguments::Set(qv::Ref<TarvoEngine::Object> object, qv::Ref<System::String> typeName, int32_t i, float f,
                            qv::Ref<System::String> s, bool b)
{
    m_ObjectArgument = object;
    // Stored as given; an assembly-qualified name is shortened only by the serialization
    // callbacks.
    m_ObjectArgumentAssemblyTypeName = typeName;
    m_IntArgument = i;
    m_FloatArgument = f;
    m_StringArgument = s;
    m_BoolArgument = b;
}

void SerializedListener::Constructor()
{
    m_Mode = ListenerArgumentMode::EventDefined;
    m_Arguments = qv::New<ListenerArguments>();
    m_CallState = ListenerCallState::CallAtRuntime;
}

SerializedListener::SerializedListener(qv::Ref<TarvoEngine::Object> target, qv::Ref<System::String> methodName,
                                       ListenerArgumentMode mode, ListenerCallState state)
    : m_Target(target), m_MethodName(methodName), m_Mode(mode), m_Arguments(qv::New<ListenerArguments>()),
      m_CallState(state)
{
}

bool SerializedListener::IsValid()
{
    // CreateCalls asks this before CreateCall, so a null target does not reach
    // FindCompatibleMethod, which would raise for it.
    return !IsEngineNull(m_Target) && !m_MethodName.IsNull() && m_MethodName->Length() > 0;
}

// Has two ways to fail: null for a listener that is off or whose method is not found, which the
// caller drops without a message, and an exception from building the entry, which the caller logs.
qv::Ref<EventCall> SerializedListener::CreateCall(qv::Ref<TarvoEventBase> event)
{
    if (event.IsNull() || m_CallState == ListenerCallState::CallOff)
        return nullptr;
    qv::Ref<MethodInfo> method = event->FindListenerMethod(this);
    if (method.IsNull())
        return nullptr;
    const qv::Ref<ListenerArguments>& a = m_Arguments;
    switch (m_Mode)
    {
    case ListenerArgumentMode::EventDefined:
        // Virtual, so the event decides: TarvoEvent makes an ActionCall, and an event with
        // arguments makes an entry typed for them.
        return event->CreateEventDefinedCall(m_Target, method);
    case ListenerArgumentMode::NoArgument:
        return qv::New<ActionCall>(m_Target, method);
    case ListenerArgumentMode::ObjectArgument:
        return CreateObjectArgumentCall(m_Target, method, a);
    case ListenerArgumentMode::IntArgument:
        // The class given here must be the one FindMethodForMode searched with for the same mode,
        // since the entry's constructor checks the method's parameter against it. A new mode needs
        // a case in both switches.
        return qv::New<ConstantArgumentCall>(m_Target, method, &qv::g_Int32Type, qv::BoxOf(a->get_intArgument()));
    case ListenerArgumentMode::FloatArgument:
        return qv::New<ConstantArgumentCall>(m_Target, method, &qv::g_SingleType, qv::BoxOf(a->get_floatArgument()));
    case ListenerArgumentMode::StringArgument:
        return qv::New<ConstantArgumentCall>(m_Target, method, &System::String::s_Type, a->get_stringArgument());
    case ListenerArgumentMode::BoolArgument:
        return qv::New<ConstantArgumentCall>(m_Target, method, &qv::g_BooleanType, qv::BoxOf(a->get_boolArgument()));
    }
    // Not reached for an unknown mode: FindMethodForMode finds no method for one, so the null test
    // above has already returned.
    return nullptr;
}

qv::Ref<EventCall> SerializedListener::CreateObjectArgumentCall(qv::Ref<TarvoEngine::Object> target,
                                                                qv::Ref<MethodInfo> method,
                                                                qv::Ref<ListenerArguments> arguments)
{
    // Falls back to the engine's Object when the type name is empty or not found, the same
    // fallback as in FindListenerMethod. The method found there and the class checked by the
    // entry's constructor therefore agree.
    const qv::TypeInfo* type = &TarvoEngine::Object::s_Type;
    qv::Ref<System::String> typeName = arguments->get_objectArgumentTypeName();
    if (!typeName.IsNull() && typeName->Length() > 0)
        if (const qv::TypeInfo* found = qv::ClassFromTypeObject(TarvoEventBase::FindTypeForListener(typeName)))
            type = found;
    // A stored object of another class would reach code typed for `type`: it is passed as null (a
    // destroyed one stays, and the call skips nothing for it).
    qv::Ref<TarvoEngine::Object> argument = arguments->get_objectArgument();
    // For example, with a stored type of Door and a stored object of class Lamp that does not
    // derive from it, the listener is still called, but with null.
    if (!IsEngineNull(argument) && !argument->GetClass()->IsSubclassOf(type))
        argument = nullptr;
    return qv::New<ConstantArgumentCall>(target, method, type, argument);
}

void SerializedListenerGroup::Constructor()
{
    m_Calls = qv::New<SerializedListenerItems>();
}

void SerializedListenerGroup::CreateCalls(qv::Ref<EventCallList> list, qv::Ref<TarvoEventBase> event)
{
    // A rebuild starts empty: entries of an earlier, interrupted rebuild never run twice.
    list->ClearSerializedCalls();
    for (qv::Ref<SerializedListener> listener : m_Calls)
    {
        if (!listener->IsValid())
            continue;
        qv::Ref<EventCall> call;
        // Each listener has its own catch, so one that does not fit cannot stop the ones after it
        // from being built. When it raises, `call` is still null.
        qv::Ref<System::Exception> refused = qv::Catch([&] { call = listener->CreateCall(event); });
        if (!refused.IsNull())
        {
            // Logged once: the entries are built once per change of the records.
            Debug::LogError(
                System::String::FromUtf8("The listener '" + listener->get_methodName()->ToUtf8() +
                                         "' cannot be called and is left out: " + refused->get_Message()->ToUtf8()),
                listener->get_target());
            continue;
        }
        if (!call.IsNull())
            list->AddSerializedCall(call);
    }
}

// ---- TarvoEventBase -----------------------------------------------------------------------------

void TarvoEventBase::Constructor()
{
    // Both objects are made here because the other methods use them without a null test. Starting
    // dirty makes the first invocation build entries from whatever records the event holds by
    // then.
    m_Calls = qv::New<EventCallList>();
    m_PersistentCalls = qv::New<SerializedListenerGroup>();
    m_CallsDirty = true;
    m_TypeName = EventTypeNameOf(GetClass());
}

void TarvoEventBase::OnAfterDeserialize()
{
    MarkSerializedCallsDirty();
    // Derived from the object's actual class, so it replaces whatever value was read for the
    // field.
    m_TypeName = EventTypeNameOf(GetClass());
}

void TarvoEventBase::MarkSerializedCallsDirty()
{
    // The old entries go at once, but new ones are built only by the next invocation. Runtime
    // listeners are kept.
    m_Calls->ClearSerializedCalls();
    m_CallsDirty = true;
}

void TarvoEventBase::RebuildSerializedCalls()
{
    // The dirty flag is cleared only after success. If CreateCalls raises, the event stays dirty
    // and the next invocation tries again.
    m_PersistentCalls->CreateCalls(m_Calls, this);
    m_CallsDirty = false;
}

void TarvoEventBase::AddRuntimeCall(qv::Ref<EventCall> call)
{
    m_Calls->AddRuntimeCall(call);
}

void TarvoEventBase::RemoveRuntimeCalls(qv::Ref<System::Object> target, qv::Ref<MethodInfo> method)
{
    m_Calls->RemoveRuntimeCalls(target, method);
}

void TarvoEventBase::RemoveAllListeners()
{
    // Despite the name, the serialized listeners stay: only those added by code are dropped.
    m_Calls->ClearRuntimeCalls();
}

void TarvoEventBase::Invoke(qv::Ref<ObjectArray> args)
{
    // Must come before the list's own Invoke: rebuilding changes the serialized entries and sets
    // needsRebuild, which Invoke then acts on. In the other order, this pass would run without the
    // new entries.
    RebuildSerializedCallsIfDirty();
    m_Calls->Invoke(args);
}

qv::Ref<System::String> TarvoEventBase::ToString()
{
    return System::String::FromUtf8(System::Object::ToString()->ToUtf8() + " " + qv::FullNameOf(GetClass()));
}

void TarvoEventBase::SetSerializedListeners(qv::Ref<SerializedListenerGroup> group)
{
    m_PersistentCalls = group;
    // Replacing the records has the same effect as reading the event, so the entries of the old
    // group are dropped here too.
    OnAfterDeserialize();
}

qv::Ref<System::Type> TarvoEventBase::FindTypeForListener(qv::Ref<System::String> name)
{
    if (name.IsNull())
        return nullptr;
    const std::string text = name->ToUtf8();
    // "Game.Door" is first tried as a type of the engine assembly and then as it stands.
    // "Game.Door, Game" already names its assembly and goes straight to the lookup below.
    if (!System::Reflection::HasAssemblyPart(text))
        if (qv::Ref<System::Type> engine = System::Reflection::GetTypeByName(
                text + ", TarvoEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
            !engine.IsNull())
            return engine;
    return System::Reflection::GetTypeByName(text);
}

qv::Ref<MethodInfo> TarvoEventBase::FindListenerMethod(qv::Ref<SerializedListener> listener)
{
    // Only ObjectArgument mode uses this type; in the other modes FindMethodForMode ignores it.
    qv::Ref<System::Type> objectType = qv::GetTypeObject(&TarvoEngine::Object::s_Type);
    qv::Ref<System::String> typeName = listener->get_arguments()->get_objectArgumentTypeName();
    if (!typeName.IsNull() && typeName->Length() > 0)
        if (qv::Ref<System::Type> found = FindTypeForListener(typeName); !found.IsNull())
            objectType = found;
    return FindMethodForMode(listener->get_methodName(), listener->get_target(), listener->get_mode(), objectType);
}

qv::Ref<MethodInfo> TarvoEventBase::FindMethodForMode(qv::Ref<System::String> name, qv::Ref<System::Object> target,
                                                      ListenerArgumentMode mode, qv::Ref<System::Type> objectType)
{
    const qv::TypeInfo* type = nullptr;
    switch (mode)
    {
    case ListenerArgumentMode::EventDefined:
        return FindEventDefinedMethod(name, target);
    case ListenerArgumentMode::NoArgument:
        // No argument types, so a null array is fine: its elements are read only for indices below
        // the count.
        return FindCompatibleMethod(target, name, nullptr, 0);
    case ListenerArgumentMode::ObjectArgument:
        type = objectType.IsNull() ? &TarvoEngine::Object::s_Type : qv::ClassFromTypeObject(objectType);
        break;
    case ListenerArgumentMode::IntArgument:
        type = &qv::g_Int32Type;
        break;
    case ListenerArgumentMode::FloatArgument:
        type = &qv::g_SingleType;
        break;
    case ListenerArgumentMode::StringArgument:
        type = &System::String::s_Type;
        break;
    case ListenerArgumentMode::BoolArgument:
        type = &qv::g_BooleanType;
        break;
    default:
        return nullptr;
    }
    const qv::TypeInfo* types[] = {type};
    return FindCompatibleMethod(target, name, types, 1);
}

qv::Ref<MethodInfo> TarvoEventBase::FindCompatibleMethod(qv::Ref<System::Object> target, qv::Ref<System::String> name,
                                                         const qv::TypeInfo* const* argumentTypes, size_t argumentCount)
{
    if (target.IsNull())
        qv::ThrowNullReference();
    const std::string text = name.IsNull() ? std::string() : name->ToUtf8();
    // Walks from the target's own class towards its bases, so a method of a derived class is
    // preferred to one of the same name in a base. The walk stops before System.Object, whose own
    // methods can't be bound.
    for (const qv::TypeInfo* type = target->GetClass(); type != nullptr && type != &System::Object::s_Type;
         type = type->parent)
    {
        const qv::MethodInfo* m =
            System::Reflection::FindInstanceMethod(type, text.c_str(), argumentTypes, argumentCount);
        if (m == nullptr)
            continue;
        // Argument and parameter must both be primitive or both not. An int argument against a
        // System.Object parameter is refused here, even if the lookup returned that method. A
        // refusal does not end the search: the loop goes on with the base class.
        bool acceptable = true;
        for (size_t i = 0; i < argumentCount && acceptable; ++i)
            acceptable = ((argumentTypes[i]->flags & qv::kTypePrimitive) != 0) ==
                         ((m->params[i]->flags & qv::kTypePrimitive) != 0);
        if (acceptable)
            return MethodInfo::For(m);
    }
    return nullptr;
}

// ---- TarvoEvent ---------------------------------------------------------------------------------

void TarvoEvent::Constructor()
{
    // One empty array serves each invocation, so calling the event allocates no argument array.
    m_InvokeArray = ObjectArray::New(0);
}

void TarvoEvent::RemoveListener(qv::Ref<EventAction> call)
{
    if (call.IsNull())
        qv::ThrowNullReference();
    // Matching is by target and method, not by delegate object: a newly made delegate for the same
    // method on the same object removes the listener added earlier.
    RemoveRuntimeCalls(call->get_Target(), MethodInfo::For(call->get_Method()));
}

qv::Ref<MethodInfo> TarvoEvent::FindEventDefinedMethod(qv::Ref<System::String> name, qv::Ref<System::Object> target)
{
    // Without event arguments, this is the same search as for NoArgument mode, so both modes bind
    // the same method.
    return FindCompatibleMethod(target, name, nullptr, 0);
}

qv::Ref<EventCall> TarvoEvent::CreateEventDefinedCall(qv::Ref<System::Object> target, qv::Ref<MethodInfo> method)
{
    return qv::New<ActionCall>(target, method);
}

qv::Ref<EventCall> TarvoEvent::CreateActionCall(qv::Ref<EventAction> action)
{
    // Each call makes a new entry, so a delegate added twice is invoked twice.
    return qv::New<ActionCall>(action);
}
} // namespace TarvoEngine::Events
