#pragma once
// IEnumerable / IEnumerable<T> / IEnumerator<T>, KeyValuePair, the boxed form of the collections'
// struct enumerators, and C++ range-for over any managed enumerable:
//   for (Ref<Item> item : items) { if (item->done) break; ... }      // items: Ref<List<Ref<Item>>>
// keeps the shape of a C# foreach: GetEnumerator first, MoveNext before each body, Dispose on every
// way out (end, break, return, exception). A collection changed meanwhile throws
// InvalidOperationException at the next MoveNext, as its managed enumerator does.
//
// C++ cannot overload on return type, so the typed current element of IEnumerator<T> is
// `Current()` (the inherited non-generic `get_Current()` gives it boxed); struct enumerators of
// the collections name it `get_Current()` as C# does.
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"

#include <type_traits>

namespace qv
{
extern TypeInfo g_KeyValuePairDef;
extern TypeInfo g_IEnumerableDef;
extern TypeInfo g_IEnumeratorDef;
extern TypeInfo g_EnumeratorBoxType;
[[noreturn]] void ThrowEnumerationNotStarted();

// Text of a value of any slot type, as its managed ToString gives it ("" for null).
template <class T> qv::Ref<System::String> ValueToString(const T& v)
{
    if constexpr (kIsRefType<T>)
        return v.IsNull() ? System::String::Empty() : ToObject(v.get())->ToString();
    else if constexpr (std::is_arithmetic_v<T>)
        return BoxOf<T>(v)->ToString();
    else if constexpr (requires { v.ToString(); })
        return v.ToString();
    else
        return System::String::FromUtf8(TypeOf<T>()->name);
}

// Boxes a value of a slot type as an object reference (references pass through).
template <class T> qv::Ref<System::Object> ToObjectRef(const T& v)
{
    if constexpr (kIsRefType<T>)
        return ToObject(v.get());
    else
        return BoxOf<T>(v);
}
} // namespace qv

namespace System::Collections
{
// The non-generic enumerable (ArrayList, Hashtable).
class IEnumerable
{
    QV_INTERFACE(IEnumerable)
  public:
    virtual qv::Ref<IEnumerator> GetEnumerator() = 0;

  protected:
    ~IEnumerable() = default;
};
} // namespace System::Collections

namespace System::Collections::Generic
{
template <class T> class IEnumerator : public Collections::IEnumerator, public IDisposable
{
  public:
    using Self = IEnumerator;
    static inline qv::TypeInfo s_Type =
        qv::GenericInterfaceType("IEnumerator`1", "System.Collections.Generic", &qv::g_IEnumeratorDef);
    // The element at the current position (C# `Current` of IEnumerator<T>).
    virtual T Current() = 0;

  protected:
    ~IEnumerator() = default;
};

template <class T> class IEnumerable
{
  public:
    using Self = IEnumerable;
    static inline qv::TypeInfo s_Type =
        qv::GenericInterfaceType("IEnumerable`1", "System.Collections.Generic", &qv::g_IEnumerableDef);
    virtual qv::Ref<IEnumerator<T>> GetEnumerator() = 0;

  protected:
    ~IEnumerable() = default;
};

// KeyValuePair<K,V>: a value type; equality and hash field by field, text "[key, value]".
template <class K, class V>
requires qv::ManagedSlot<K> && qv::ManagedSlot<V>
struct KeyValuePair
{
    using Self = KeyValuePair;
    static qv::TypeInfo s_Type;
    static void Describe(qv::TypeInfo& t)
    {
        qv::AppendMeta(t.genericArgs, qv::TypeOf<K>());
        qv::AppendMeta(t.genericArgs, qv::TypeOf<V>());
        qv::AddField(t, qv::FieldInfo{"key", &t, qv::TypeOf<K>(), 16 + uint32_t(offsetof(KeyValuePair, key)),
                                      qv::kFieldAttrPrivate, nullptr, 0, uint16_t(sizeof(K)), uint16_t(alignof(K))});
        qv::AddField(t, qv::FieldInfo{"value", &t, qv::TypeOf<V>(), 16 + uint32_t(offsetof(KeyValuePair, value)),
                                      qv::kFieldAttrPrivate, nullptr, 0, uint16_t(sizeof(V)), uint16_t(alignof(V))});
    }

    K key;
    V value;

    K get_Key() const { return key; }
    V get_Value() const { return value; }
    bool Equals(const KeyValuePair& o) const
    {
        return qv::DefaultEquality<K>::Equals(key, o.key) && qv::DefaultEquality<V>::Equals(value, o.value);
    }
    int32_t GetHashCode() const { return qv::DefaultEquality<K>::Hash(key); }
    qv::Ref<String> ToString() const
    {
        qv::Ref<String> k = qv::ValueToString(key);
        qv::Ref<String> v = qv::ValueToString(value);
        return String::Concat(QV_STR(u"["), k, QV_STR(u", "), String::Concat(v, QV_STR(u"]")));
    }
};

template <class K, class V>
requires qv::ManagedSlot<K> && qv::ManagedSlot<V> qv::TypeInfo KeyValuePair<K, V>::s_Type
{
    "KeyValuePair`2", "System.Collections.Generic", &qv::g_ValueTypeType, uint32_t(16 + sizeof(KeyValuePair<K, V>)),
        qv::kTypeValueType | qv::kTypeInflated, qv::kTypeAttrPublic | qv::kTypeAttrSealed | qv::kTypeAttrSerializable,
        qv::kElemValueType, nullptr, nullptr, &KeyValuePair<K, V>::Describe, nullptr, nullptr, nullptr,
        &qv::g_BytewiseValueOps, &qv::g_KeyValuePairDef
};
} // namespace System::Collections::Generic

namespace qv
{
// A collection's struct enumerator E (MoveNext, get_Current, Reset, Dispose, Started, Ended) as a
// managed IEnumerator<T> object: what GetEnumerator of IEnumerable<T> hands out.
template <class E, class T>
class EnumeratorBox final : public System::Object, public System::Collections::Generic::IEnumerator<T>
{
  public:
    using Self = EnumeratorBox;
    using Super = System::Object;
    static TypeInfo s_Type;
    explicit EnumeratorBox(const E& e) : m_E(e) {}

    bool MoveNext() override { return m_E.MoveNext(); }
    T Current() override { return m_E.get_Current(); }
    // The non-generic Current refuses positions before the start and after the end.
    qv::Ref<System::Object> get_Current() override
    {
        if (!m_E.Started() || m_E.Ended())
            ThrowEnumerationNotStarted();
        return ToObjectRef(m_E.get_Current());
    }
    void Reset() override { m_E.Reset(); }
    void Dispose() override { m_E.Dispose(); }

  private:
    E m_E;
};

template <class E, class T>
TypeInfo EnumeratorBox<E, T>::s_Type{"Enumerator",
                                     "System.Collections.Generic",
                                     &System::Object::s_Type,
                                     uint32_t(sizeof(EnumeratorBox<E, T>)),
                                     kTypeInflated | kTypeRuntimeLayout,
                                     kTypeAttrNestedPublic | kTypeAttrSealed,
                                     kElemClass,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     &g_EnumeratorBoxType};

template <class E> auto BoxEnumerator(const E& e)
{
    using T = std::remove_cvref_t<decltype(std::declval<E&>().get_Current())>;
    return qv::Ref<System::Collections::Generic::IEnumerator<T>>(New<EnumeratorBox<E, T>>(e).get());
}

// ---- range-for over managed enumerables -----------------------------------------------------------
template <class C>
concept HasStructEnumerator = requires
{
    typename C::Enumerator;
}
&&std::is_constructible_v<typename C::Enumerator, Ref<C>>;
template <class C>
concept HasGetEnumerator = requires(C& c)
{
    c.GetEnumerator();
};

template <class E> decltype(auto) CurrentOf(E& e)
{
    if constexpr (!kIsRefType<E>)
        return e.get_Current();
    else if constexpr (requires { e->Current(); })
        return e->Current();
    else
        return e->get_Current();
}

struct ForEachEnd
{
};

// The loop state of one foreach: owns the enumerator and disposes of it when the loop is left.
template <class E> class ForEachCursor
{
  public:
    explicit ForEachCursor(E e) : m_E(e) { m_Live = Step(); }
    ForEachCursor(const ForEachCursor&) = delete;
    ForEachCursor& operator=(const ForEachCursor&) = delete;
    ~ForEachCursor()
    {
        if constexpr (kIsRefType<E>)
        {
            using I = typename E::Element;
            if constexpr (std::is_base_of_v<System::IDisposable, I>)
            {
                if (!m_E.IsNull())
                    m_E->Dispose();
            }
            else if (System::IDisposable* d = dynamic_cast<System::IDisposable*>(m_E.get()))
                d->Dispose();
        }
        else
            m_E.Dispose();
    }
    bool operator!=(ForEachEnd) const { return m_Live; }
    void operator++() { m_Live = Step(); }
    decltype(auto) operator*() { return CurrentOf(m_E); }

  private:
    bool Step()
    {
        if constexpr (kIsRefType<E>)
            return m_E->MoveNext();
        else
            return m_E.MoveNext();
    }
    E m_E;
    bool m_Live;
};

// Found by argument-dependent lookup for any Ref<C> range: a collection's own struct enumerator
// when it has one (no allocation), else its GetEnumerator(). A null collection raises
// NullReferenceException, as foreach over null does.
template <class C>
requires HasStructEnumerator<C> || HasGetEnumerator<C>
auto begin(Ref<C> c)
{
    if (c.IsNull())
        ThrowNullReference();
    if constexpr (HasStructEnumerator<C>)
        return ForEachCursor<typename C::Enumerator>(typename C::Enumerator(c));
    else
        return ForEachCursor<decltype(c->GetEnumerator())>(c->GetEnumerator());
}
template <class C>
requires HasStructEnumerator<C> || HasGetEnumerator<C> ForEachEnd end(Ref<C>)
{
    return {};
}
} // namespace qv
