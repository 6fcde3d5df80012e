#pragma once
// Delegates, multicast invocation lists and field-like events.
//
//   struct Handler : qv::DelegateOf<void(qv::Ref<System::Object>)> { QV_DELEGATE(Handler,
//   void(qv::Ref<System::Object>)) }; auto d = qv::MakeDelegate<Handler, &Face::OnHit>(face);       // method identity
//   = &qv::MethodOf<&Face::OnHit> auto l = qv::MakeDelegateFromLambda<Handler>([x](qv::Ref<System::Object> o) { ... });
//   // capture by value
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Reflection.h"

#include <atomic>
#include <type_traits>

namespace System
{
class Delegate : public Object
{
    QV_CLASS(Delegate, Object)
  public:
    qv::Ref<Object> get_Target() const { return m_Target; }
    const qv::MethodInfo* get_Method() const { return m_Method; }
    bool Equals(qv::Ref<Object> other) override;
    int32_t GetHashCode() override;
    // Appends b's invocation list to a's; null operands give the other.
    static qv::Ref<Delegate> Combine(qv::Ref<Delegate> a, qv::Ref<Delegate> b);
    // Removes the last occurrence of value's invocation list; null when nothing remains.
    static qv::Ref<Delegate> Remove(qv::Ref<Delegate> source, qv::Ref<Delegate> value);
    // Single delegates in call order.
    qv::Ref<qv::Array<qv::Ref<Delegate>>> GetInvocationList();
    int32_t InvocationCount() const { return m_List ? m_List->Length() : 1; }
    qv::Ref<Delegate> InvocationAt(int32_t i) { return m_List ? (*m_List)[i].get() : this; }

    // For the class library and the runtime only.
    void Bind(qv::Ref<Object> target, const qv::MethodInfo* method, void* fn)
    {
        m_Target = target;
        m_Method = method;
        m_Fn = fn;
    }
    void* RawFunction() const { return m_Fn; }

  protected:
    Delegate() : m_Target(nullptr), m_Method(nullptr), m_Fn(nullptr), m_List(nullptr) {}
    bool SameSingle(qv::Ref<Delegate> other) const;

    qv::Ref<Object> m_Target;
    const qv::MethodInfo* m_Method;
    void* m_Fn;                                   // typed call thunk
    qv::Ref<qv::Array<qv::Ref<Delegate>>> m_List; // null: single
};

class MulticastDelegate : public Delegate
{
    QV_CLASS(MulticastDelegate, Delegate)
  protected:
    MulticastDelegate() = default;
};
} // namespace System

namespace qv
{
template <class Sig> class DelegateOf;

template <class R, class... A> class DelegateOf<R(A...)> : public System::MulticastDelegate
{
  public:
    using Fn = R (*)(qv::Ref<System::Object> target, A... args);
    explicit DelegateOf(Uninit u) : MulticastDelegate(u) {}

    // Runs the invocation list in order; an exception stops it. The result is the last call's.
    R Invoke(A... args)
    {
        if (m_List == nullptr) [[likely]]
            return InvokeSingle(args...);
        return InvokeList(args...);
    }
    R operator()(A... args) { return Invoke(args...); }

  protected:
    DelegateOf() = default;

  private:
    R InvokeSingle(A... args)
    {
        if (m_Fn != nullptr) [[likely]]
            return reinterpret_cast<Fn>(m_Fn)(m_Target, args...);
        return InvokeThroughMethod(args...);
    }
    // The entries of a list are single delegates (Combine flattens), so this never recurses.
    // A list is never empty (Combine and Remove make single delegates of one entry, null of none):
    // a walk to the last entry, whose call is the result, with nothing else kept across the calls.
    [[gnu::noinline]] R InvokeList(A... args)
    {
        Ref<Array<Ref<System::Delegate>>> list = m_List;
        Ref<System::Delegate>* entry = list.get()->Data();
        Ref<System::Delegate>* const last = entry + (list.get()->Length() - 1);
        for (; entry != last; ++entry)
            static_cast<DelegateOf*>(entry->get())->InvokeSingle(args...);
        return static_cast<DelegateOf*>(last->get())->InvokeSingle(args...);
    }
    // A delegate made from a method descriptor at run time (Delegate.CreateDelegate) has no typed
    // thunk: the descriptor's invoker runs it with the runtime's argument convention.
    [[gnu::noinline]] R InvokeThroughMethod(A... args)
    {
        void* argv[sizeof...(A) + 1] = {ArgumentSlot<A>(args)..., nullptr};
        System::Object* result = m_Method->invoker(m_Method, m_Target.get(), argv);
        if constexpr (std::is_void_v<R>)
            (void)result;
        else if constexpr (kIsRefType<R>)
            return R(FromObject<typename R::Element>(result));
        else
            return Unbox<R>(result);
    }
    // By-value argument: the address of its value; reference: the object itself; by-reference
    // parameter: the address of the variable.
    template <class P, class V> static void* ArgumentSlot(V& value)
    {
        if constexpr (!std::is_lvalue_reference_v<P> && kIsRefType<std::remove_cv_t<P>>)
            return ToObject(value.get());
        else
            return const_cast<void*>(static_cast<const void*>(&value));
    }
};

// Declares a delegate class inside its body; the signature repeats the base's.
#define QV_DELEGATE(Name, ...)                                                                                         \
  public:                                                                                                              \
    using Self = Name;                                                                                                 \
    using Super = ::System::MulticastDelegate;                                                                         \
    static ::qv::TypeInfo s_Type;                                                                                      \
    explicit Name(::qv::Uninit u) : ::qv::DelegateOf<__VA_ARGS__>(u) {}                                                \
                                                                                                                       \
  private:

#define QV_DEFINE_DELEGATE(Cls, Ns, Name)                                                                              \
    ::qv::TypeInfo Cls::s_Type(Name, Ns, &::System::MulticastDelegate::s_Type, sizeof(Cls), ::qv::kTypeDelegate,       \
                               ::qv::kTypeAttrPublic | ::qv::kTypeAttrSealed, ::qv::kElemClass, nullptr, nullptr,      \
                               &::qv::DescribeDelegateInvoke<Cls>, nullptr, ::qv::UninitConstructorOf<Cls>(),          \
                               nullptr);
// A delegate class declared inside the class Outer.
#define QV_DEFINE_NESTED_DELEGATE(Cls, Ns, Name, Outer)                                                                \
    ::qv::TypeInfo Cls::s_Type(Name, Ns, &::System::MulticastDelegate::s_Type, sizeof(Cls), ::qv::kTypeDelegate,       \
                               ::qv::kTypeAttrNestedPublic | ::qv::kTypeAttrSealed, ::qv::kElemClass, &Outer::s_Type,  \
                               nullptr, &::qv::DescribeDelegateInvoke<Cls>, nullptr, ::qv::UninitConstructorOf<Cls>(), \
                               nullptr);

// A delegate class's "Invoke" method (its signature, for Delegate.CreateDelegate's checks): one
// descriptor per class, declared by it.
template <class D> void DescribeDelegateInvoke(TypeInfo& type)
{
    static MethodInfo invoke = *DescribeMethod<&D::Invoke>(&type, "Invoke", kMethodAttrPublic);
    invoke.declaring = &type;
    AddMethod(type, &invoke);
}

template <class D, class Sig> struct DelegateThunks;
template <class D, class R, class... A> struct DelegateThunks<D, R(A...)>
{
    template <auto M> static R CallMember(qv::Ref<System::Object> target, A... args)
    {
        using C = typename FnTraits<decltype(M)>::Class;
        return (FromObject<C>(target.get())->*M)(args...);
    }
    template <auto M> static R CallStatic(qv::Ref<System::Object>, A... args) { return M(args...); }
};

template <class D, class R, class... A> R (*SignatureProbe(DelegateOf<R(A...)>*))(A...);

template <class D> Ref<D> NewDelegateObject(qv::Ref<System::Object> target, const MethodInfo* method, void* fn)
{
    Ref<D> d = New<D>(Uninit{});
    d->Bind(target, method, fn);
    return d;
}

// A delegate to a member function (target non-null) or a static function (target null).
template <class D, auto M, class C = void> Ref<D> MakeDelegate(C* target = nullptr)
{
    using Probe = decltype(SignatureProbe<D>(static_cast<D*>(nullptr)));
    return [&]<class R, class... A>(R (*)(A...)) -> Ref<D>
    {
        using Thunks = DelegateThunks<D, R(A...)>;
        if constexpr (FnTraits<decltype(M)>::kStatic)
            return NewDelegateObject<D>(nullptr, &MethodOf<M>,
                                        reinterpret_cast<void*>(&Thunks::template CallStatic<M>));
        else
        {
            if (target == nullptr)
                ThrowArgumentNull("target");
            return NewDelegateObject<D>(ToObject(target), &MethodOf<M>,
                                        reinterpret_cast<void*>(&Thunks::template CallMember<M>));
        }
    }(Probe(nullptr));
}

// Closure objects hold the lambda (captured by value) on the collector's heap.
class ClosureBase : public System::Object
{
  public:
    using Self = ClosureBase;
    explicit ClosureBase(Uninit u) : Object(u) {}
};
extern TypeInfo g_ClosureType;

template <class F> class Closure final : public ClosureBase
{
  public:
    Closure(Uninit u, const F& f) : ClosureBase(u), m_F(f) {}
    F m_F;
    template <class R, class... A> static R Call(qv::Ref<System::Object> target, A... args)
    {
        return static_cast<Closure*>(target.get())->m_F(args...);
    }
};

template <class D, class F> Ref<D> MakeDelegateFromLambda(const F& f)
{
    static_assert(std::is_trivially_destructible_v<F>, "capture managed references and plain values by value only");
    using Probe = decltype(SignatureProbe<D>(static_cast<D*>(nullptr)));
    return [&]<class R, class... A>(R (*)(A...)) -> Ref<D>
    {
        void* mem = Heap::Alloc(sizeof(Closure<F>), true);
        ::qv::SetPendingClass(&g_ClosureType);
        auto* c = ::new (mem) Closure<F>(Uninit{}, f);
        constexpr auto call = &Closure<F>::template Call<R, A...>;
        return NewDelegateObject<D>(c, &MethodOf<call>, reinterpret_cast<void*>(call));
    }(Probe(nullptr));
}

// Typed Combine and Remove (C#'s `a + b`, `a - b` on delegates of one type).
template <class D> Ref<D> Combine(Ref<D> a, Ref<D> b)
{
    return static_cast<D*>(System::Delegate::Combine(a, b).get());
}
template <class D> Ref<D> Remove(Ref<D> source, Ref<D> value)
{
    return static_cast<D*>(System::Delegate::Remove(source, value).get());
}

// Atomic read-modify-write of a reference field (handler lists are updated by CAS loops).
template <class T, class F> void CasUpdate(Ref<T>& field, F&& update)
{
    std::atomic_ref<Ref<T>> ref(field);
    Ref<T> current = ref.load(std::memory_order_acquire);
    for (;;)
    {
        Ref<T> next = update(current);
        if (ref.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}

// Inside a class body: the add_ and remove_ pair of a field-like event whose handler list is the
// reference field Name of delegate type D (declared in the class's field table, so the collector
// sees it); both update the list atomically.
#define QV_EVENT_ACCESSORS(Name, D)                                                                                    \
    void add_##Name(qv::Ref<D> h)                                                                                      \
    {                                                                                                                  \
        qv::CasUpdate(Name, [&](qv::Ref<D> c) { return qv::Combine<D>(c, h); });                                       \
    }                                                                                                                  \
    void remove_##Name(qv::Ref<D> h)                                                                                   \
    {                                                                                                                  \
        qv::CasUpdate(Name, [&](qv::Ref<D> c) { return qv::Remove<D>(c, h); });                                        \
    }

// Calls the delegate a field holds, when it holds one (read once, atomically: handlers are added
// and removed by CAS loops on other threads).
template <class D, class... A> void InvokeIfAny(Ref<D>& field, A&&... args)
{
    Ref<D> handlers = std::atomic_ref<Ref<D>>(field).load(std::memory_order_acquire);
    if (!handlers.IsNull())
        handlers->Invoke(std::forward<A>(args)...);
}

// A field-like event.
template <class D> struct Event
{
    Ref<D> list;
    void Add(Ref<D> handler)
    {
        CasUpdate(list, [&](Ref<D> c) { return Ref<D>(static_cast<D*>(System::Delegate::Combine(c, handler).get())); });
    }
    void Remove(Ref<D> handler)
    {
        CasUpdate(list, [&](Ref<D> c) { return Ref<D>(static_cast<D*>(System::Delegate::Remove(c, handler).get())); });
    }
    template <class... A> void Raise(A&&... args) { InvokeIfAny(list, std::forward<A>(args)...); }
};
} // namespace qv
