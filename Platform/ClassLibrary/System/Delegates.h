/*
 * Defines the generic delegate classes as thin final types over DelegateOf, which is given the
 * call signature. Each constructed class has a static descriptor built by GenericDelegateType,
 * which links it to its open definition and names the function that records its type arguments and
 * Invoke method. Action and Func choose their name and definition by the number of parameters.
 */
#pragma once
// The generic delegate types: Action, Func, Predicate, Comparison.
#include "Platform/Qorvex/Delegate.h"

namespace qv
{
// Indexed by parameter count, as are the name tables, so four parameters is the most that Action
// and Func have entries for.
extern TypeInfo g_ActionDefs[5];
extern TypeInfo g_FuncDefs[5];
extern TypeInfo g_PredicateDef;
inline constexpr const char* kActionNames[5] = {"Action", "Action`1", "Action`2", "Action`3", "Action`4"};
// The number in the name counts the result type too, so a Func without parameters is Func`1 at
// index 0.
inline constexpr const char* kFuncNames[5] = {"Func`1", "Func`2", "Func`3", "Func`4", "Func`5"};
extern TypeInfo g_ComparisonDef;

// Describe function of a constructed generic class: records its type arguments.
template <class... A> void DescribeGenericArgs(TypeInfo& t)
{
    (AppendMeta(t.genericArgs, TypeOf<A>()), ...);
}
// The same for a constructed generic delegate class, with its Invoke method.
template <class D, class... A> void DescribeGenericDelegate(TypeInfo& t)
{
    DescribeGenericArgs<A...>(t);
    DescribeDelegateInvoke<D>(t);
}

// The description of a constructed generic delegate class D with type arguments A (sized from D).
template <class D, class... A> constexpr TypeInfo GenericDelegateType(const char* name, const TypeInfo* definition)
{
    // Uses sizeof(D), so D must be a complete class where this is instantiated; the s_Type
    // definitions therefore follow their classes.
    return TypeInfo(name, "System", &System::MulticastDelegate::s_Type, uint32_t(sizeof(D)),
                    kTypeDelegate | kTypeInflated, kTypeAttrPublic | kTypeAttrSealed, kElemClass, nullptr, nullptr,
                    &DescribeGenericDelegate<D, A...>, nullptr, &ConstructUninit<D>, nullptr, nullptr, definition);
}
} // namespace qv

namespace System
{
template <class... A> class Action final : public qv::DelegateOf<void(A...)>
{
  public:
    using Self = Action;
    using Super = MulticastDelegate;
    explicit Action(qv::Uninit u) : qv::DelegateOf<void(A...)>(u) {}
    static qv::TypeInfo s_Type;
};
template <class... A>
qv::TypeInfo Action<A...>::s_Type = qv::GenericDelegateType<Action<A...>, A...>(qv::kActionNames[sizeof...(A)],
                                                                                &qv::g_ActionDefs[sizeof...(A)]);
// A full specialization inherits nothing from the primary template, so the s_Type template above
// does not cover it and this class needs its own non-template definition.
template <> class Action<> final : public qv::DelegateOf<void()>
{
  public:
    using Self = Action;
    using Super = MulticastDelegate;
    explicit Action(qv::Uninit u) : qv::DelegateOf<void()>(u) {}
    static qv::TypeInfo s_Type;
};

template <class R, class... A> class Func final : public qv::DelegateOf<R(A...)>
{
  public:
    using Self = Func;
    using Super = MulticastDelegate;
    explicit Func(qv::Uninit u) : qv::DelegateOf<R(A...)>(u) {}
    static qv::TypeInfo s_Type;
};
// The C++ template takes the result first, but the metadata lists it last, as C# does. Func<bool,
// int32_t, float> records int32_t, float, bool and is named Func`3 from index 2.
template <class R, class... A>
qv::TypeInfo Func<R, A...>::s_Type = qv::GenericDelegateType<Func<R, A...>, A..., R>(qv::kFuncNames[sizeof...(A)],
                                                                                     &qv::g_FuncDefs[sizeof...(A)]);

template <class T> class Predicate final : public qv::DelegateOf<bool(T)>
{
  public:
    using Self = Predicate;
    using Super = MulticastDelegate;
    explicit Predicate(qv::Uninit u) : qv::DelegateOf<bool(T)>(u) {}
    static qv::TypeInfo s_Type;
};
template <class T>
qv::TypeInfo Predicate<T>::s_Type = qv::GenericDelegateType<Predicate<T>, T>("Predicate`1", &qv::g_PredicateDef);

template <class T> class Comparison final : public qv::DelegateOf<int32_t(T, T)>
{
  public:
    using Self = Comparison;
    using Super = MulticastDelegate;
    explicit Comparison(qv::Uninit u) : qv::DelegateOf<int32_t(T, T)>(u) {}
    static qv::TypeInfo s_Type;
};
// T is recorded once although the signature takes two parameters of that type, because the generic
// class has a single type argument.
template <class T>
qv::TypeInfo Comparison<T>::s_Type = qv::GenericDelegateType<Comparison<T>, T>("Comparison`1", &qv::g_ComparisonDef);
} // namespace System
