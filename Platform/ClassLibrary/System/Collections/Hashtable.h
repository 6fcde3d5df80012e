#pragma once
// Hashtable: object keys (Equals and GetHashCode) to object values over a Dictionary<object,
// object>, whose entry array the collector scans. A null key raises ArgumentNullException; reading a
// missing key gives null; enumeration yields DictionaryEntry and a change meanwhile makes the next
// MoveNext throw InvalidOperationException. The order of enumeration is not part of the contract.
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/NonGeneric.h"

namespace System::Collections
{
template <bool IsKeys> class HashtableView;

class Hashtable : public Object, public IDictionary
{
    QV_CLASS(Hashtable, Object)
  public:
    using Table = Generic::Dictionary<qv::Ref<Object>, qv::Ref<Object>>;
    using KeyCollection = HashtableView<true>;
    using ValueCollection = HashtableView<false>;

    Hashtable();
    explicit Hashtable(int32_t capacity);

    int32_t get_Count() override { return m_Table->get_Count(); }
    int32_t Count() { return m_Table->get_Count(); }
    // Null when the key is absent.
    qv::Ref<Object> get_Item(qv::Ref<Object> key);
    // Adds or replaces.
    void set_Item(qv::Ref<Object> key, qv::Ref<Object> value) { m_Table->set_Item(key, value); }
    // ArgumentException when the key is present.
    void Add(qv::Ref<Object> key, qv::Ref<Object> value);
    // Nothing when the key is absent.
    void Remove(qv::Ref<Object> key) { m_Table->Remove(key); }
    bool Contains(qv::Ref<Object> key) { return m_Table->ContainsKey(key); }
    bool ContainsKey(qv::Ref<Object> key) { return m_Table->ContainsKey(key); }
    bool ContainsValue(qv::Ref<Object> value) { return m_Table->ContainsValue(value); }
    void Clear() { m_Table->Clear(); }
    // Live views: they follow later changes of the table.
    qv::Ref<KeyCollection> get_Keys();
    qv::Ref<ValueCollection> get_Values();
    // DictionaryEntry values (boxed into an object[], as they are into a DictionaryEntry[]).
    void CopyTo(qv::Ref<System::Array> array, int32_t index) override;
    // An IDictionaryEnumerator.
    qv::Ref<IEnumerator> GetEnumerator() override;
    qv::Ref<IDictionaryEnumerator> GetDictionaryEnumerator();

    // The struct enumerator of range-for: for (DictionaryEntry e : table) { ... }
    class Enumerator
    {
      public:
        explicit Enumerator(qv::Ref<Hashtable> t) : m_E(t->m_Table) {}
        bool MoveNext() { return m_E.MoveNext(); }
        DictionaryEntry get_Current() const
        {
            Generic::KeyValuePair<qv::Ref<Object>, qv::Ref<Object>> kv = m_E.get_Current();
            return DictionaryEntry{kv.key, kv.value};
        }
        void Reset() { m_E.Reset(); }
        void Dispose() {}
        bool Started() const { return m_E.Started(); }
        bool Ended() const { return m_E.Ended(); }

      private:
        Table::Enumerator m_E;
    };

  private:
    template <bool> friend class HashtableView;
    qv::Ref<Table> m_Table;
    qv::Ref<KeyCollection> m_Keys;
    qv::Ref<ValueCollection> m_Values;
};

// The managed enumerator of a Hashtable (Hashtable+HashtableEnumerator).
class HashtableEnumerator final : public Object, public IDictionaryEnumerator
{
  public:
    // Made only by its table (no Uninit construction: the enumerator needs its table).
    using Self = HashtableEnumerator;
    using Super = Object;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<HashtableEnumerator>& t);
    explicit HashtableEnumerator(qv::Ref<Hashtable> t) : m_E(t) {}
    bool MoveNext() override { return m_E.MoveNext(); }
    qv::Ref<Object> get_Current() override;
    void Reset() override { m_E.Reset(); }
    qv::Ref<Object> get_Key() override { return get_Entry()._key; }
    qv::Ref<Object> get_Value() override { return get_Entry()._value; }
    DictionaryEntry get_Entry() override;

  private:
    Hashtable::Enumerator m_E;
};

// The keys or the values of a Hashtable as a live collection.
template <bool IsKeys> class HashtableView final : public Object, public ICollection
{
  public:
    using Self = HashtableView;
    using Super = Object;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<HashtableView>& t)
    {
        t.template Interface<ICollection>();
        t.Field("_hashtable", &HashtableView::m_Table, qv::kFieldAttrPrivate);
    }
    explicit HashtableView(qv::Uninit u) : Object(u) {}
    explicit HashtableView(qv::Ref<Hashtable> t) : m_Table(t) {}

    using Inner = Hashtable::Table::template EntryEnumerator<IsKeys ? 1 : 2>;
    class Enumerator : public Inner
    {
      public:
        explicit Enumerator(qv::Ref<HashtableView> v) : Inner(v->m_Table->m_Table) {}
    };
    int32_t get_Count() override { return m_Table->Count(); }
    int32_t Count() { return m_Table->Count(); }
    void CopyTo(qv::Ref<System::Array> array, int32_t index) override
    {
        qv::CheckCopyTo(array, index, get_Count());
        Enumerator e(this);
        while (e.MoveNext())
            qv::StoreObjectElement(array, index++, e.get_Current());
    }
    qv::Ref<IEnumerator> GetEnumerator() override { return qv::BoxEnumerator(Enumerator(this)); }

  private:
    qv::Ref<Hashtable> m_Table;
};

template <bool IsKeys>
qv::TypeInfo HashtableView<IsKeys>::s_Type{
    IsKeys ? "KeyCollection" : "ValueCollection",
    "",
    &Object::s_Type,
    uint32_t(sizeof(HashtableView<IsKeys>)),
    0,
    qv::kTypeAttrNestedPublic | qv::kTypeAttrSealed,
    qv::kElemClass,
    &Hashtable::s_Type,
    nullptr,
    &qv::DescribeThunk<HashtableView<IsKeys>, &HashtableView<IsKeys>::QvDescribe>,
    nullptr,
    &qv::ConstructUninit<HashtableView<IsKeys>>,
    nullptr};
} // namespace System::Collections
