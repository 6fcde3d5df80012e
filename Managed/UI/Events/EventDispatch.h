#pragma once
// UI events reach components: a component receives a kind by implementing its receiver interface.
// EventDispatch finds the eligible receivers on an object and calls them (Execute), walks up the
// hierarchy until an object handles the kind (ExecuteUpHierarchy), or only finds that object
// (FindReceiverObject). A receiver's failure is logged and the next receiver still runs; the pooled
// lists go back to their pools on every path.
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/UI/Core/RecyclePool.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Managed/UI/Events/EventRecords.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

namespace TarvoEngine::UI
{
// The marker every receiver interface extends (virtually: a component may implement several).
class IEventReceiver
{
    QV_INTERFACE(IEventReceiver)
  protected:
    ~IEventReceiver() = default;
};

#define TARVO_UI_RECEIVER(Interface, Operation, Record)                                                                \
    class Interface : public virtual IEventReceiver                                                                    \
    {                                                                                                                  \
        QV_INTERFACE(Interface)                                                                                        \
      public:                                                                                                          \
        virtual void Operation(qv::Ref<Record> eventData) = 0;                                                         \
                                                                                                                       \
      protected:                                                                                                       \
        ~Interface() = default;                                                                                        \
    };
// Kind, interface, operation, record taken, whether the call table checks the record's type.
#define TARVO_UI_EVENT_KINDS(X)                                                                                        \
    X(PointerEnter, IPointerEnterReceiver, OnPointerEntered, PointerEvent, true)                                       \
    X(PointerExit, IPointerExitReceiver, OnPointerExited, PointerEvent, true)                                          \
    X(PointerDown, IPointerDownReceiver, OnPointerPressed, PointerEvent, true)                                         \
    X(PointerUp, IPointerUpReceiver, OnPointerReleased, PointerEvent, true)                                            \
    X(PointerClick, IPointerClickReceiver, OnPointerClicked, PointerEvent, true)                                       \
    X(PotentialDrag, IPotentialDragReceiver, OnPotentialDrag, PointerEvent, true)                                      \
    X(BeginDrag, IBeginDragReceiver, OnDragStarted, PointerEvent, true)                                                \
    X(Drag, IDragReceiver, OnDragged, PointerEvent, true)                                                              \
    X(EndDrag, IEndDragReceiver, OnDragEnded, PointerEvent, true)                                                      \
    X(Drop, IDropReceiver, OnDropped, PointerEvent, true)                                                              \
    X(Scroll, IScrollReceiver, OnScrolled, PointerEvent, true)                                                         \
    X(UpdateSelected, IUpdateSelectedReceiver, OnSelectedUpdate, UIEventData, false)                                   \
    X(Select, ISelectReceiver, OnSelected, UIEventData, false)                                                         \
    X(Deselect, IDeselectReceiver, OnDeselected, UIEventData, false)                                                   \
    X(Move, IMoveReceiver, OnMoved, MoveEventData, true)                                                               \
    X(Submit, ISubmitReceiver, OnSubmitted, UIEventData, false)                                                        \
    X(Cancel, ICancelReceiver, OnCancelled, UIEventData, false)
#define TARVO_UI_DECLARE_RECEIVER_(Kind, Interface, Operation, Record, Checked)                                        \
    TARVO_UI_RECEIVER(Interface, Operation, Record)
TARVO_UI_EVENT_KINDS(TARVO_UI_DECLARE_RECEIVER_)
#undef TARVO_UI_DECLARE_RECEIVER_
#undef TARVO_UI_RECEIVER

// One kind's entry of the call table: calls the receiver's operation with the record.
template <class R> using EventCall = void (*)(R* receiver, qv::Ref<UIEventData> eventData);

using ComponentList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Component>>;
using TransformList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Transform>>;

using ReceiverListPool = RecyclePool<qv::Ref<ComponentList>>;
#define TARVO_UI_EVENT_DISPATCH_STATICS(F) F(private, qv::Ref<ReceiverListPool>, s_ReceiverListPool, )
class EventDispatch final : public System::Object
{
    QV_CLASS(EventDispatch, System::Object)
    QV_STATICS(EventDispatch, TARVO_UI_EVENT_DISPATCH_STATICS)
  public:
    EventDispatch() = default;
    static void StaticConstructorBody(Statics& s);

    // The record as T: a missing record raises null reference, another type an argument failure
    // naming both types.
    template <class T> static qv::Ref<T> CheckRecordType(qv::Ref<UIEventData> record)
    {
        if (record.IsNull())
            qv::ThrowNullReference();
        qv::Ref<T> typed = qv::As<T>(record);
        if (typed.IsNull())
            ThrowRecordType(record->GetClass(), qv::TypeOf<T>());
        return typed;
    }

    // What an entry hands its receiver: checked for the pointer and move kinds.
    template <class T, bool Checked> static qv::Ref<T> PassRecord(qv::Ref<UIEventData> record)
    {
        if constexpr (Checked)
            return CheckRecordType<T>(record);
        else
            return record;
    }

#define TARVO_UI_CALL_ENTRY_(Kind, Interface, Operation, Record, Checked)                                              \
    static EventCall<Interface> Kind##Call()                                                                           \
    {                                                                                                                  \
        return [](Interface* receiver, qv::Ref<UIEventData> eventData)                                                 \
        { receiver->Operation(PassRecord<Record, Checked>(eventData)); };                                              \
    }
    TARVO_UI_EVENT_KINDS(TARVO_UI_CALL_ENTRY_)
#undef TARVO_UI_CALL_ENTRY_

    // A disabled behaviour receives nothing; a receiver that is no behaviour always receives.
    template <class R> static bool IsEligibleReceiver(qv::Ref<TarvoEngine::Component> component)
    {
        // The runtime's interface table, not a C++ cross cast (several times dearer per component).
        if (component.IsNull() || !qv::IsInstanceOf(component.get(), qv::TypeOf<R>()))
            return false;
        qv::Ref<TarvoEngine::Behaviour> behaviour = qv::As<TarvoEngine::Behaviour>(component);
        if (behaviour.IsNull() || !behaviour->IsNativeObjectAlive())
            return true;
        return behaviour->get_isActiveAndEnabled();
    }

    // Appends the object's eligible receivers of R in component order; nothing for a missing or
    // inactive object.
    template <class R>
    static void CollectReceivers(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<ComponentList> results)
    {
        CollectReceiversOf<R>(target, nullptr, results);
    }

    // True when the target had an eligible receiver, whatever the receivers did.
    template <class R>
    static bool Execute(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<UIEventData> eventData, EventCall<R> call)
    {
        return ExecuteOn<R>(target, nullptr, eventData, call);
    }

    // The first object from the root up whose Execute returned true; null when none did. The engine
    // finds that object and its eligible receivers in one walk; the receivers then run as Execute
    // runs them. Each call has a list of its own, so a receiver may dispatch up a hierarchy again.
    template <class R>
    static qv::Ref<TarvoEngine::GameObject> ExecuteUpHierarchy(qv::Ref<TarvoEngine::GameObject> root,
                                                               qv::Ref<UIEventData> eventData, EventCall<R> call)
    {
        if (root == nullptr)
            return nullptr;
        PooledReceivers receivers;
        qv::Ref<TarvoEngine::GameObject> go =
            root->GetEnabledComponentsUpwards(TarvoEngine::TypeObjectOf<R>(), receivers.list);
        if (go.IsNull())
            return nullptr;
        CallReceivers<R>(receivers.list, eventData, call);
        return go;
    }

    template <class R> static bool HasReceiver(qv::Ref<TarvoEngine::GameObject> target)
    {
        PooledReceivers receivers;
        CollectReceivers<R>(target, receivers.list);
        return receivers.list->Count() != 0;
    }

    // The first object from the root up with an eligible receiver of R; null when none has.
    template <class R> static qv::Ref<TarvoEngine::GameObject> FindReceiverObject(qv::Ref<TarvoEngine::GameObject> root)
    {
        if (root == nullptr)
            return nullptr;
        PooledReceivers receivers;
        return root->GetEnabledComponentsUpwards(TarvoEngine::TypeObjectOf<R>(), receivers.list);
    }

    // The object's transform, then its parents up to the root; empty for a missing object.
    static void CollectAncestors(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TransformList> results);

    // The pool of receiver lists (its counts show that every list came back).
    static qv::Ref<ReceiverListPool> GetReceiverListPool()
    {
        return S().s_ReceiverListPool;
    }

  private:
    // CollectReceivers and Execute given the target's transform when the caller has it (null: the
    // target's is asked for), which saves a look-up per object of a walk.
    template <class R>
    static void CollectReceiversOf(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TarvoEngine::Transform> transform,
                                   qv::Ref<ComponentList> results)
    {
        if (results.IsNull())
            ThrowMissingList();
        if (target == nullptr || !target->get_activeInHierarchy())
            return;
        // The engine's search keeps the object's component order and leaves out what cannot be an R,
        // so only the candidates get wrappers and the tests below. An empty list (every dispatch's
        // own) is filled by the search itself; otherwise the candidates come through a pooled list.
        const int32_t start = results->Count();
        if (transform.IsNull())
            transform = target->get_transform();
        if (start == 0)
            transform->GetComponents(TarvoEngine::TypeObjectOf<R>(), results);
        else
        {
            PooledList<qv::Ref<TarvoEngine::Component>> components;
            transform->GetComponents(TarvoEngine::TypeObjectOf<R>(), components.list);
            const int32_t found = components.list->Count();
            for (int32_t i = 0; i < found; ++i)
                results->Add((*components.list)[i]);
        }
        // The eligible candidates close up in order; the rest is cut off.
        const int32_t n = results->Count();
        int32_t kept = start;
        for (int32_t i = start; i < n; ++i)
        {
            qv::Ref<TarvoEngine::Component> c = (*results)[i];
            if (IsEligibleReceiver<R>(c))
                (*results)[kept++] = c;
        }
        if (kept < n)
            results->RemoveRange(kept, n - kept);
    }
    template <class R>
    static bool ExecuteOn(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TarvoEngine::Transform> transform,
                          qv::Ref<UIEventData> eventData, EventCall<R> call)
    {
        PooledReceivers receivers;
        CollectReceiversOf<R>(target, transform, receivers.list);
        CallReceivers<R>(receivers.list, eventData, call);
        return receivers.list->Count() > 0;
    }
    // Each receiver of the list in order; a failure is logged and the next one still runs.
    template <class R>
    static void CallReceivers(qv::Ref<ComponentList> receivers, qv::Ref<UIEventData> eventData, EventCall<R> call)
    {
        for (int32_t i = 0; i < receivers->Count(); ++i)
        {
            qv::Ref<TarvoEngine::Component> entry = (*receivers)[i];
            // One destroyed by an earlier receiver of this dispatch receives nothing.
            if (entry == nullptr)
                continue;
            R* receiver = dynamic_cast<R*>(entry.get());
            if (receiver == nullptr)
            {
                LogNotAReceiver(entry, qv::TypeOf<R>());
                continue;
            }
            try
            {
                if (call == nullptr)
                    qv::ThrowNullReference();
                call(receiver, eventData);
            }
            catch (System::Exception* e)
            {
                TarvoEngine::Debug::LogException(e);
            }
        }
    }

    // A pooled list, released when the scope ends however it ends.
    template <class E> struct PooledList
    {
        PooledList() : list(ListRecycler<E>::Get()) {}
        ~PooledList() { ListRecycler<E>::Release(list); }
        PooledList(const PooledList&) = delete;
        PooledList& operator=(const PooledList&) = delete;
        qv::Ref<System::Collections::Generic::List<E>> list;
    };
    struct PooledReceivers
    {
        PooledReceivers() : list(GetReceiverListPool()->Get()) {}
        ~PooledReceivers() { GetReceiverListPool()->Release(list); }
        PooledReceivers(const PooledReceivers&) = delete;
        PooledReceivers& operator=(const PooledReceivers&) = delete;
        qv::Ref<ComponentList> list;
    };
    [[noreturn]] static void ThrowRecordType(const qv::TypeInfo* actual, const qv::TypeInfo* expected);
    [[noreturn]] static void ThrowMissingList();
    static void LogNotAReceiver(qv::Ref<TarvoEngine::Component> entry, const qv::TypeInfo* receiver);
};
#undef TARVO_UI_EVENT_DISPATCH_STATICS
} // namespace TarvoEngine::UI
