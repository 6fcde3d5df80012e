#pragma once
// A stack of reusable objects with optional actions on get and on release, and ListRecycler, one
// pool of lists per element type that clears a list when it comes back. A release of the object
// released last is refused with an error (pushing it twice would hand one object to two users).
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Collections/Generic/QueueStack.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Statics.h"
#include "Platform/Qorvex/String.h"

namespace TarvoEngine::UI
{
extern qv::TypeInfo g_RecyclePoolDef;
extern qv::TypeInfo g_ListRecyclerDef;

template <class T>
requires qv::ManagedSlot<T>
class RecyclePool final : public System::Object
{
  public:
    using Self = RecyclePool;
    using Super = System::Object;
    using Action = System::Action<T>;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<RecyclePool>& t)
    {
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>());
        t.Field("m_Stack", &RecyclePool::m_Stack, qv::kFieldAttrPrivate);
        t.Field("m_OnGet", &RecyclePool::m_OnGet, qv::kFieldAttrPrivate);
        t.Field("m_OnRelease", &RecyclePool::m_OnRelease, qv::kFieldAttrPrivate);
        t.Field("m_CreatedCount", &RecyclePool::m_CreatedCount, qv::kFieldAttrPrivate);
    }
    explicit RecyclePool(qv::Uninit u) : Object(u) {}
    RecyclePool() : RecyclePool(nullptr, nullptr) {}
    RecyclePool(qv::Ref<Action> onGet, qv::Ref<Action> onRelease)
        : m_Stack(qv::New<System::Collections::Generic::Stack<T>>()), m_OnGet(onGet), m_OnRelease(onRelease),
          m_CreatedCount(0)
    {
    }

    T Get()
    {
        T item;
        if (m_Stack->Count() == 0)
        {
            item = MakeItem();
            ++m_CreatedCount;
        }
        else
            item = m_Stack->Pop();
        if (!m_OnGet.IsNull())
            m_OnGet->Invoke(item);
        return item;
    }
    void Release(T item)
    {
        if (m_Stack->Count() > 0 && SameObject(m_Stack->Peek(), item))
        {
            TarvoEngine::Debug::LogError(System::String::FromUtf8(Literals::kDoubleRelease));
            return;
        }
        if (!m_OnRelease.IsNull())
            m_OnRelease->Invoke(item);
        m_Stack->Push(item);
    }
    int32_t GetCreatedCount() const { return m_CreatedCount; }
    // Free objects waiting in the pool.
    int32_t GetFreeCount() const { return m_Stack->Count(); }

  private:
    static T MakeItem()
    {
        if constexpr (qv::kIsRefType<T>)
            return qv::New<typename T::Element>();
        else
            return T();
    }
    static bool SameObject(const T& a, const T& b)
    {
        if constexpr (qv::kIsRefType<T>)
            return a.get() == b.get();
        else
            return false;
    }

    qv::Ref<System::Collections::Generic::Stack<T>> m_Stack;
    qv::Ref<Action> m_OnGet;
    qv::Ref<Action> m_OnRelease;
    int32_t m_CreatedCount;
};

template <class T>
requires qv::ManagedSlot<T> qv::TypeInfo RecyclePool<T>::s_Type
{
    "RecyclePool`1", "TarvoEngine.UI", &System::Object::s_Type, uint32_t(sizeof(RecyclePool<T>)), qv::kTypeInflated,
        qv::kTypeAttrPublic, qv::kElemGenericInst, nullptr, nullptr,
        &qv::DescribeThunk<RecyclePool<T>, &RecyclePool<T>::QvDescribe>, &qv::ConstructDefault<RecyclePool<T>>,
        &qv::ConstructUninit<RecyclePool<T>>, nullptr, nullptr, &g_RecyclePoolDef
};

// One pool of lists of T for the process, made on first use in a block the collector scans.
template <class T>
requires qv::ManagedSlot<T>
class ListRecycler
{
  public:
    using ItemList = System::Collections::Generic::List<T>;
    using Pool = RecyclePool<qv::Ref<ItemList>>;
    struct Statics
    {
        qv::Ref<Pool> s_ListPool;
    };
    static qv::Ref<ItemList> Get() { return S().s_ListPool->Get(); }
    static void Release(qv::Ref<ItemList> list) { S().s_ListPool->Release(list); }
    static qv::Ref<Pool> GetPool() { return S().s_ListPool; }
    static Statics& S()
    {
        static Statics& s = qv::CreateStatics<Statics>(&g_ListRecyclerDef, &Init);
        return s;
    }

  private:
    static void Init(Statics& s)
    {
        s.s_ListPool = qv::New<Pool>(nullptr, qv::MakeDelegateFromLambda<System::Action<qv::Ref<ItemList>>>(
                                                  [](qv::Ref<ItemList> l) { l->Clear(); }));
    }
};

// A list of the recycler for one scope, given back however the scope ends.
template <class E> struct ScopedList
{
    ScopedList() : list(ListRecycler<E>::Get()) {}
    ~ScopedList() { ListRecycler<E>::Release(list); }
    ScopedList(const ScopedList&) = delete;
    ScopedList& operator=(const ScopedList&) = delete;
    qv::Ref<System::Collections::Generic::List<E>> list;
};
} // namespace TarvoEngine::UI
