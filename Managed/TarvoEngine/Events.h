#pragma once
// Events that scene data wires up and code subscribes to. An event keeps serialized listeners
// (records of an engine object, a method name, an argument mode and stored arguments, turned into
// calls on the first invocation after the event was made or read) and runtime listeners (delegates
// added by code). Invoking calls the serialized listeners first, then the runtime ones, each group
// in the order of addition; a change during an invocation takes effect at the next one. Targets
// whose engine object is gone are skipped. Main thread only.
#include "Managed/TarvoEngine/Events.enums.h"
#include "Managed/TarvoEngine/GenericHelpers.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Reflection/MethodInfo.h"
#include "Platform/Qorvex/Box.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace TarvoEngine::Events
{
class EventAction final : public qv::DelegateOf<void()>
{
    QV_DELEGATE(EventAction, void())
};

using ObjectArray = qv::Array<qv::Ref<System::Object>>;

// One callable listener entry.
class EventCall : public System::Object
{
    QV_CLASS(EventCall, System::Object)
  public:
    EventCall() = default;
    // Null target or method: ArgumentNullException naming it.
    EventCall(qv::Ref<System::Object> target, qv::Ref<System::Reflection::MethodInfo> method);
    virtual void Invoke(qv::Ref<ObjectArray> args) = 0;
    virtual bool Matches(qv::Ref<System::Object> target, qv::Ref<System::Reflection::MethodInfo> method) = 0;
    // False only for a delegate whose target is a destroyed engine object (null raises). Inline:
    // every listener of every invocation asks.
    static bool CanInvoke(const qv::Ref<System::Delegate>& d)
    {
        if (d.IsNull())
            qv::ThrowNullReference();
        const qv::Ref<System::Object> target = d->get_Target();
        if (target.IsNull() || (target->GetClass()->flags & qv::kTypeEngineObject) == 0)
            return true;
        return static_cast<qv::EngineObject*>(target.get())->m_NativeObjectPtr != nullptr;
    }

  protected:
    // For Matches: the delegate's target is `target` (the same object) and its method `method`.
    static bool DelegateMatches(const qv::Ref<System::Delegate>& d, const qv::Ref<System::Object>& target,
                                const qv::Ref<System::Reflection::MethodInfo>& method);
};

// ArgumentException naming the argument's class and the expected one, unless null or a T.
template <class T> void CheckArgumentType(const qv::Ref<System::Object>& arg)
{
    CheckPersistentArgument<T>(arg);
}

// A listener without arguments.
#define TARVO_ACTION_CALL_FIELDS(F) F(private, qv::Ref<EventAction>, action, )
class ActionCall : public EventCall
{
    QV_CLASS(ActionCall, EventCall)
    QV_FIELDS(ActionCall, TARVO_ACTION_CALL_FIELDS)
  public:
    // A delegate for `method` on `target` (the class library raises when the method does not fit).
    ActionCall(qv::Ref<System::Object> target, qv::Ref<System::Reflection::MethodInfo> method);
    explicit ActionCall(qv::Ref<EventAction> action);
    void AddAction(qv::Ref<EventAction> d);
    void RemoveAction(qv::Ref<EventAction> d);
    void Invoke(qv::Ref<ObjectArray> args) override;
    bool Matches(qv::Ref<System::Object> target, qv::Ref<System::Reflection::MethodInfo> method) override;
};
#undef TARVO_ACTION_CALL_FIELDS

// A listener called with one stored argument of a class known only at run time (the stored object,
// int, float, string or bool of a serialized listener). The one class stands for every argument
// class: it keeps the class and calls the method through reflection.
#define TARVO_CONSTANT_ARGUMENT_CALL_FIELDS(F)                                                                         \
    F(private, qv::Ref<System::Object>, m_Target, )                                                                    \
    F(private, qv::Ref<System::Reflection::MethodInfo>, m_Method, )                                                    \
    F(private, qv::Ref<ObjectArray>, constantArguments, )
class ConstantArgumentCall : public EventCall
{
    QV_CLASS(ConstantArgumentCall, EventCall)
    QV_FIELDS(ConstantArgumentCall, TARVO_CONSTANT_ARGUMENT_CALL_FIELDS)
  public:
    // `argument` is the boxed value for a value class; the method must take one `argumentType`.
    ConstantArgumentCall(qv::Ref<TarvoEngine::Object> target, qv::Ref<System::Reflection::MethodInfo> method,
                         const qv::TypeInfo* argumentType, qv::Ref<System::Object> argument);
    // Ignores `args`: calls the method with the stored argument.
    void Invoke(qv::Ref<ObjectArray> args) override;
    bool Matches(qv::Ref<System::Object> target, qv::Ref<System::Reflection::MethodInfo> method) override;

  private:
    const qv::TypeInfo* m_ArgumentType = nullptr; // metadata, not a managed reference
};
#undef TARVO_CONSTANT_ARGUMENT_CALL_FIELDS

using EventCallItems = System::Collections::Generic::List<qv::Ref<EventCall>>;

#define TARVO_EVENT_CALL_LIST_FIELDS(F)                                                                                \
    F(private, qv::Ref<EventCallItems>, serializedCalls, )                                                             \
    F(private, qv::Ref<EventCallItems>, runtimeCalls, )                                                                \
    F(private, qv::Ref<EventCallItems>, executingCalls, )                                                              \
    F(private, bool, needsRebuild, )
class EventCallList : public System::Object
{
    QV_CLASS(EventCallList, System::Object)
    QV_FIELDS(EventCallList, TARVO_EVENT_CALL_LIST_FIELDS)
  public:
    void Constructor();
    void AddSerializedCall(qv::Ref<EventCall> call);
    void AddRuntimeCall(qv::Ref<EventCall> call);
    void RemoveRuntimeCalls(qv::Ref<System::Object> target, qv::Ref<System::Reflection::MethodInfo> method);
    void ClearRuntimeCalls();
    void ClearSerializedCalls();
    // Rebuilds the executing list after a change, then calls its entries in order (the count read
    // again at every step); an exception of an entry ends the invocation.
    void Invoke(qv::Ref<ObjectArray> args);
    // Invoke for an event that built `args` itself with exactly the argument classes of `Call`:
    // entries of that class are called without the virtual dispatch and the argument checks.
    template <class Call> void InvokeMatching(const qv::Ref<ObjectArray>& args)
    {
        if (needsRebuild)
            RebuildExecutingCalls();
        for (int32_t i = 0; i < executingCalls->get_Count(); ++i)
        {
            const qv::Ref<EventCall> call = executingCalls->get_Item(i);
            if (call->GetClass() == &Call::s_Type)
                static_cast<Call*>(call.get())->InvokeFromEvent(args);
            else
                call->Invoke(args);
        }
    }
    int32_t SerializedCount() const { return serializedCalls->get_Count(); }
    int32_t RuntimeCount() const { return runtimeCalls->get_Count(); }

  private:
    void RebuildExecutingCalls();
};
#undef TARVO_EVENT_CALL_LIST_FIELDS

#define TARVO_LISTENER_ARGUMENTS_FIELDS(F)                                                                             \
    F(private, qv::Ref<TarvoEngine::Object>, m_ObjectArgument, )                                                       \
    F(private, qv::Ref<System::String>, m_ObjectArgumentAssemblyTypeName, )                                            \
    F(private, int32_t, m_IntArgument, )                                                                               \
    F(private, float, m_FloatArgument, )                                                                               \
    F(private, qv::Ref<System::String>, m_StringArgument, )                                                            \
    F(private, bool, m_BoolArgument, )
class ListenerArguments final : public System::Object, public ISerializationCallbackReceiver
{
    QV_CLASS(ListenerArguments, System::Object)
    QV_FIELDS(ListenerArguments, TARVO_LISTENER_ARGUMENTS_FIELDS)
  public:
    qv::Ref<TarvoEngine::Object> get_objectArgument() const { return m_ObjectArgument; }
    qv::Ref<System::String> get_objectArgumentTypeName() const { return m_ObjectArgumentAssemblyTypeName; }
    int32_t get_intArgument() const { return m_IntArgument; }
    float get_floatArgument() const { return m_FloatArgument; }
    qv::Ref<System::String> get_stringArgument() const { return m_StringArgument; }
    bool get_boolArgument() const { return m_BoolArgument; }
    // Both keep only "Namespace.Type, Assembly" of an assembly-qualified name.
    void OnBeforeSerialize() override { TrimObjectArgumentTypeName(); }
    void OnAfterDeserialize() override { TrimObjectArgumentTypeName(); }
    void TrimObjectArgumentTypeName();

    // Tests and tools: a record with these values.
    void Set(qv::Ref<TarvoEngine::Object> object, qv::Ref<System::String> typeName, int32_t i, float f,
             qv::Ref<System::String> s, bool b);
};
#undef TARVO_LISTENER_ARGUMENTS_FIELDS

class TarvoEventBase;

#define TARVO_SERIALIZED_LISTENER_FIELDS(F)                                                                            \
    F(private, qv::Ref<TarvoEngine::Object>, m_Target, )                                                               \
    F(private, qv::Ref<System::String>, m_MethodName, )                                                                \
    F(private, ListenerArgumentMode, m_Mode, )                                                                         \
    F(private, qv::Ref<ListenerArguments>, m_Arguments, )                                                              \
    F(private, ListenerCallState, m_CallState, )
class SerializedListener final : public System::Object
{
    QV_CLASS(SerializedListener, System::Object)
    QV_FIELDS(SerializedListener, TARVO_SERIALIZED_LISTENER_FIELDS)
  public:
    void Constructor();
    SerializedListener(qv::Ref<TarvoEngine::Object> target, qv::Ref<System::String> methodName,
                       ListenerArgumentMode mode, ListenerCallState state = ListenerCallState::CallAtRuntime);
    qv::Ref<TarvoEngine::Object> get_target() const { return m_Target; }
    qv::Ref<System::String> get_methodName() const { return m_MethodName; }
    ListenerArgumentMode get_mode() const { return m_Mode; }
    qv::Ref<ListenerArguments> get_arguments() const { return m_Arguments; }
    // A live target and a method name.
    bool IsValid();
    // The entry for this listener on the event, or null (call state off, no method, unknown mode).
    qv::Ref<EventCall> CreateCall(qv::Ref<TarvoEventBase> event);
    // ConstantArgumentCall with the stored object (null unless it is of the stored type).
    static qv::Ref<EventCall> CreateObjectArgumentCall(qv::Ref<TarvoEngine::Object> target,
                                                       qv::Ref<System::Reflection::MethodInfo> method,
                                                       qv::Ref<ListenerArguments> arguments);
};
#undef TARVO_SERIALIZED_LISTENER_FIELDS

using SerializedListenerItems = System::Collections::Generic::List<qv::Ref<SerializedListener>>;

#define TARVO_SERIALIZED_LISTENER_GROUP_FIELDS(F) F(private, qv::Ref<SerializedListenerItems>, m_Calls, )
class SerializedListenerGroup final : public System::Object
{
    QV_CLASS(SerializedListenerGroup, System::Object)
    QV_FIELDS(SerializedListenerGroup, TARVO_SERIALIZED_LISTENER_GROUP_FIELDS)
  public:
    void Constructor();
    qv::Ref<SerializedListenerItems> Listeners() const { return m_Calls; }
    // Starts from an empty serialized list; a listener whose entry cannot be made (its delegate
    // does not fit the method) is left out with a logged error, and the others are still made.
    void CreateCalls(qv::Ref<EventCallList> list, qv::Ref<TarvoEventBase> event);
};
#undef TARVO_SERIALIZED_LISTENER_GROUP_FIELDS

#define TARVO_EVENT_BASE_FIELDS(F)                                                                                     \
    F(private, qv::Ref<EventCallList>, m_Calls, )                                                                      \
    F(private, qv::Ref<SerializedListenerGroup>, m_PersistentCalls, )                                                  \
    F(private, qv::Ref<System::String>, m_TypeName, )                                                                  \
    F(private, bool, m_CallsDirty, )
class TarvoEventBase : public System::Object, public ISerializationCallbackReceiver
{
    QV_CLASS(TarvoEventBase, System::Object)
    QV_FIELDS(TarvoEventBase, TARVO_EVENT_BASE_FIELDS)
  public:
    void Constructor();
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;
    void MarkSerializedCallsDirty();
    void RebuildSerializedCallsIfDirty()
    {
        if (m_CallsDirty)
            RebuildSerializedCalls();
    }
    void AddRuntimeCall(qv::Ref<EventCall> call);
    void RemoveRuntimeCalls(qv::Ref<System::Object> target, qv::Ref<System::Reflection::MethodInfo> method);
    void RemoveAllListeners();
    void Invoke(qv::Ref<ObjectArray> args);
    // Invoke(args) for the typed events' own argument array (see EventCallList::InvokeMatching).
    template <class Call> void InvokeMatching(const qv::Ref<ObjectArray>& args)
    {
        RebuildSerializedCallsIfDirty();
        m_Calls->InvokeMatching<Call>(args);
    }
    qv::Ref<System::String> ToString() override;

    qv::Ref<System::Reflection::MethodInfo> FindListenerMethod(qv::Ref<SerializedListener> listener);
    qv::Ref<System::Reflection::MethodInfo> FindMethodForMode(qv::Ref<System::String> name,
                                                              qv::Ref<System::Object> target, ListenerArgumentMode mode,
                                                              qv::Ref<System::Type> objectType);
    // An instance method of the target's class or a base (not System.Object) named `name` that the
    // argument types fit, primitive where they are primitive.
    static qv::Ref<System::Reflection::MethodInfo> FindCompatibleMethod(qv::Ref<System::Object> target,
                                                                        qv::Ref<System::String> name,
                                                                        const qv::TypeInfo* const* argumentTypes,
                                                                        size_t argumentCount);
    // Type lookup as listeners store names: a name without an assembly part is tried in the engine
    // assembly first.
    static qv::Ref<System::Type> FindTypeForListener(qv::Ref<System::String> name);

    virtual qv::Ref<System::Reflection::MethodInfo> FindEventDefinedMethod(qv::Ref<System::String> name,
                                                                           qv::Ref<System::Object> target) = 0;
    virtual qv::Ref<EventCall> CreateEventDefinedCall(qv::Ref<System::Object> target,
                                                      qv::Ref<System::Reflection::MethodInfo> method) = 0;

    // Data and tests: the serialized listeners (replacing them marks the entries dirty, as reading
    // the event does).
    qv::Ref<SerializedListenerGroup> SerializedListeners() const { return m_PersistentCalls; }
    void SetSerializedListeners(qv::Ref<SerializedListenerGroup> group);
    qv::Ref<EventCallList> Calls() const { return m_Calls; }
    qv::Ref<System::String> EventTypeName() const { return m_TypeName; }

  private:
    void RebuildSerializedCalls();
};
#undef TARVO_EVENT_BASE_FIELDS

// An event without arguments.
#define TARVO_EVENT_FIELDS(F) F(private, qv::Ref<ObjectArray>, m_InvokeArray, )
class TarvoEvent : public TarvoEventBase
{
    QV_CLASS(TarvoEvent, TarvoEventBase)
    QV_FIELDS(TarvoEvent, TARVO_EVENT_FIELDS)
  public:
    void Constructor();
    void AddListener(qv::Ref<EventAction> call) { AddRuntimeCall(CreateActionCall(call)); }
    void RemoveListener(qv::Ref<EventAction> call);
    void Invoke() { TarvoEventBase::Invoke(m_InvokeArray); }
    qv::Ref<System::Reflection::MethodInfo> FindEventDefinedMethod(qv::Ref<System::String> name,
                                                                   qv::Ref<System::Object> target) override;
    qv::Ref<EventCall> CreateEventDefinedCall(qv::Ref<System::Object> target,
                                              qv::Ref<System::Reflection::MethodInfo> method) override;
    static qv::Ref<EventCall> CreateActionCall(qv::Ref<EventAction> action);
};
#undef TARVO_EVENT_FIELDS

// ---- one to four arguments ----------------------------------------------------------------------

// The generic definitions, by argument count - 1.
extern qv::TypeInfo g_EventActionDefs[4];
extern qv::TypeInfo g_ActionCallDefs[4];
extern qv::TypeInfo g_TarvoEventDefs[4];
inline constexpr const char* kEventActionNames[4] = {"EventAction`1", "EventAction`2", "EventAction`3",
                                                     "EventAction`4"};
inline constexpr const char* kActionCallNames[4] = {"ActionCall`1", "ActionCall`2", "ActionCall`3", "ActionCall`4"};
inline constexpr const char* kTarvoEventNames[4] = {"TarvoEvent`1", "TarvoEvent`2", "TarvoEvent`3", "TarvoEvent`4"};

// An event argument's class, and whether the argument is a reference.
template <class T> struct EventArgument
{
    using Class = T;
    static constexpr bool kReference = false;
};
template <class T> struct EventArgument<qv::Ref<T>>
{
    using Class = T;
    static constexpr bool kReference = true;
};

template <class... A> class EventActionOf final : public qv::DelegateOf<void(A...)>
{
  public:
    using Self = EventActionOf;
    using Super = System::MulticastDelegate;
    explicit EventActionOf(qv::Uninit u) : qv::DelegateOf<void(A...)>(u) {}
    static qv::TypeInfo s_Type;
};
template <class... A>
qv::TypeInfo EventActionOf<A...>::s_Type(kEventActionNames[sizeof...(A) - 1], "TarvoEngine.Events",
                                         &System::MulticastDelegate::s_Type, uint32_t(sizeof(EventActionOf<A...>)),
                                         qv::kTypeDelegate | qv::kTypeInflated,
                                         qv::kTypeAttrPublic | qv::kTypeAttrSealed, qv::kElemClass, nullptr, nullptr,
                                         &qv::DescribeGenericDelegate<EventActionOf<A...>, A...>, nullptr,
                                         &qv::ConstructUninit<EventActionOf<A...>>, nullptr, nullptr,
                                         &g_EventActionDefs[sizeof...(A) - 1]);
template <class T0> using EventAction1 = EventActionOf<T0>;

// The argument of an invocation as T: a checked cast for a class, unboxing for a value (a null
// element raises NullReferenceException). A box of exactly T is read directly.
template <class T> T EventArgumentAs(const qv::Ref<System::Object>& arg)
{
    if constexpr (EventArgument<T>::kReference)
        return qv::Cast<typename EventArgument<T>::Class>(arg);
    else
    {
        if (arg.IsNull())
            qv::ThrowNullReference();
        if (arg->GetClass() != qv::TypeOf<T>())
            return qv::Unbox<T>(arg);
        T value;
        std::memcpy(&value, static_cast<qv::Box*>(arg.get())->Value(), sizeof(T));
        return value;
    }
}

// A listener with the event's own arguments.
template <class... A> class ActionCallOf final : public EventCall
{
  public:
    using Self = ActionCallOf;
    using Super = EventCall;
    using Action = EventActionOf<A...>;
    static constexpr int32_t kCount = int32_t(sizeof...(A));
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<ActionCallOf>& t)
    {
        (qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<A>()), ...);
        t.Field("Delegate", &ActionCallOf::action, qv::kFieldAttrPrivate);
    }
    explicit ActionCallOf(qv::Uninit u) : EventCall(u) {}
    ActionCallOf(qv::Ref<System::Object> target, qv::Ref<System::Reflection::MethodInfo> method)
        : EventCall(target, method)
    {
        qv::Ref<System::Delegate> d = System::CreateDelegate(qv::GetTypeObject(&Action::s_Type), target, method);
        action = qv::Cast<Action>(qv::Ref<System::Object>(d));
    }
    explicit ActionCallOf(qv::Ref<Action> a) { AddAction(a); }
    void AddAction(qv::Ref<Action> d)
    {
        qv::CasUpdate(action, [&](qv::Ref<Action> current) { return qv::Combine(current, d); });
    }
    void RemoveAction(qv::Ref<Action> d)
    {
        qv::CasUpdate(action, [&](qv::Ref<Action> current) { return qv::Remove(current, d); });
    }
    void Invoke(qv::Ref<ObjectArray> args) override
    {
        if (args.IsNull())
            qv::ThrowNullReference();
        if (args->Length() != kCount)
            qv::Raise(qv::New<System::ArgumentException>(
                QV_STR(u"The argument array does not hold one element for each argument of the listener"),
                qv::Ref<System::String>()));
        CheckAll(args, std::index_sequence_for<A...>());
        InvokeFromEvent(args);
    }
    // The event's own invocation: its array holds one element of each argument's class.
    void InvokeFromEvent(const qv::Ref<ObjectArray>& args)
    {
        if (CanInvoke(action))
            CallWith(args, std::index_sequence_for<A...>());
    }
    bool Matches(qv::Ref<System::Object> target, qv::Ref<System::Reflection::MethodInfo> method) override
    {
        return DelegateMatches(action, target, method);
    }

  private:
    template <size_t... I> static void CheckAll(const qv::Ref<ObjectArray>& args, std::index_sequence<I...>)
    {
        // A box of exactly the class passes without the general test.
        (((!args->Data()[I].IsNull() && args->Data()[I]->GetClass() == qv::TypeOf<typename EventArgument<A>::Class>())
              ? void()
              : CheckArgumentType<typename EventArgument<A>::Class>(args->Data()[I])),
         ...);
    }
    template <size_t... I> void CallWith(const qv::Ref<ObjectArray>& args, std::index_sequence<I...>)
    {
        action->Invoke(EventArgumentAs<A>(args->Data()[I])...);
    }

    qv::Ref<Action> action;
};
template <class... A>
qv::TypeInfo ActionCallOf<A...>::s_Type(kActionCallNames[sizeof...(A) - 1], "TarvoEngine.Events", &EventCall::s_Type,
                                        uint32_t(sizeof(ActionCallOf<A...>)), qv::kTypeInflated, 0u,
                                        qv::kElemGenericInst, nullptr, nullptr,
                                        &qv::DescribeThunk<ActionCallOf<A...>, &ActionCallOf<A...>::QvDescribe>,
                                        nullptr, &qv::ConstructUninit<ActionCallOf<A...>>, nullptr, nullptr,
                                        &g_ActionCallDefs[sizeof...(A) - 1]);
template <class T0> using ActionCall1 = ActionCallOf<T0>;

// An event with one to four arguments.
template <class... A> class TarvoEventOf : public TarvoEventBase
{
  public:
    using Self = TarvoEventOf;
    using Super = TarvoEventBase;
    using Action = EventActionOf<A...>;
    static constexpr int32_t kCount = int32_t(sizeof...(A));
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<TarvoEventOf>& t)
    {
        (qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<A>()), ...);
        t.Field("m_InvokeArray", &TarvoEventOf::m_InvokeArray, qv::kFieldAttrPrivate | qv::kFieldAttrNotSerialized);
        t.Field("m_Boxes", &TarvoEventOf::m_Boxes, qv::kFieldAttrPrivate | qv::kFieldAttrNotSerialized);
    }
    explicit TarvoEventOf(qv::Uninit u) : TarvoEventBase(u) {}
    TarvoEventOf()
    {
        m_InvokeArray = ObjectArray::New(kCount);
        m_Boxes = ObjectArray::New(kCount);
    }
    void AddListener(qv::Ref<Action> call) { AddRuntimeCall(CreateActionCall(call)); }
    void RemoveListener(qv::Ref<Action> call)
    {
        if (call.IsNull())
            qv::ThrowNullReference();
        RemoveRuntimeCalls(call->get_Target(), System::Reflection::MethodInfo::For(call->get_Method()));
    }
    // Value arguments reuse the boxes of the last invocation: invoking allocates nothing once the
    // entries are built. A listener that invokes the event again changes what later listeners of the
    // outer invocation receive.
    void Invoke(A... values)
    {
        Store(std::index_sequence_for<A...>(), values...);
        InvokeMatching<ActionCallOf<A...>>(m_InvokeArray);
    }
    qv::Ref<System::Reflection::MethodInfo> FindEventDefinedMethod(qv::Ref<System::String> name,
                                                                   qv::Ref<System::Object> target) override
    {
        const qv::TypeInfo* types[] = {qv::TypeOf<typename EventArgument<A>::Class>()...};
        return FindCompatibleMethod(target, name, types, sizeof...(A));
    }
    qv::Ref<EventCall> CreateEventDefinedCall(qv::Ref<System::Object> target,
                                              qv::Ref<System::Reflection::MethodInfo> method) override
    {
        return qv::New<ActionCallOf<A...>>(target, method);
    }
    static qv::Ref<EventCall> CreateActionCall(qv::Ref<Action> action) { return qv::New<ActionCallOf<A...>>(action); }

  private:
    template <size_t... I> void Store(std::index_sequence<I...>, const A&... values) { (StoreOne<I>(values), ...); }
    template <size_t I, class T> void StoreOne(const T& value)
    {
        if constexpr (EventArgument<T>::kReference)
            m_InvokeArray->Data()[I] = value;
        else
        {
            qv::Ref<System::Object>& box = m_Boxes->Data()[I];
            if (box.IsNull())
                box = qv::BoxOf(value);
            else
                std::memcpy(static_cast<qv::Box*>(box.get())->Value(), &value, sizeof(T));
            if (m_InvokeArray->Data()[I].get() != box.get())
                m_InvokeArray->Data()[I] = box;
        }
    }

    qv::Ref<ObjectArray> m_InvokeArray;
    qv::Ref<ObjectArray> m_Boxes;
};
template <class... A>
qv::TypeInfo TarvoEventOf<A...>::s_Type(kTarvoEventNames[sizeof...(A) - 1], "TarvoEngine.Events",
                                        &TarvoEventBase::s_Type, uint32_t(sizeof(TarvoEventOf<A...>)),
                                        qv::kTypeInflated,
                                        qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrAbstract,
                                        qv::kElemGenericInst, nullptr, nullptr,
                                        &qv::DescribeThunk<TarvoEventOf<A...>, &TarvoEventOf<A...>::QvDescribe>,
                                        nullptr, &qv::ConstructUninit<TarvoEventOf<A...>>, nullptr, nullptr,
                                        &g_TarvoEventDefs[sizeof...(A) - 1]);
template <class T0> using TarvoEvent1 = TarvoEventOf<T0>;
} // namespace TarvoEngine::Events
