/*
 * Stores keys and values in two chained hash tables whose items sit in one array in slot order,
 * with chains linked by index. A lookup hashes the key through KeyHashing, picks a bucket by
 * remainder and follows the chain; an insert takes a freed slot first, then an unused one, and
 * grows both arrays when neither is left. Removed slots form a free list threaded through the same
 * link field. Changes to the contents raise a version number that enumerations compare with the
 * one they started from. DictionaryView owns no items and reads its dictionary's entries directly.
 */
#pragma once
// Dictionary<K,V> and HashSet<T>: buckets plus an entries array plus a free list, the class
// library's own algorithm, so that enumeration order (entry order, reusing freed slots first) is
// the one managed code sees.
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Enumerable.h"
#include "Platform/ClassLibrary/System/Exceptions.h"

namespace qv
{
extern TypeInfo g_DictionaryDef;
extern TypeInfo g_HashSetDef;
extern TypeInfo g_HashEntryType; // class of the entry arrays (value type holding references)
extern TypeInfo g_KeyCollectionDef;
extern TypeInfo g_ValueCollectionDef;
int32_t HashPrime(int32_t min);
int32_t ExpandPrime(int32_t oldSize);
[[noreturn]] void ThrowCollectionModified();
[[noreturn]] void ThrowDuplicateKey();

// Hashing through an optional custom comparer.
template <class K> struct KeyHashing
{
    // Null selects DefaultEquality. Hash and Equals switch together, so a table does not mix the
    // two rules.
    qv::Ref<System::Collections::Generic::IEqualityComparer<K>> comparer;
    int32_t Hash(const K& k) const
    {
        // Clearing the sign bit keeps the remainder by the bucket count a valid index and leaves
        // -1 free to mark unused slots. A raw hash of -1 becomes 2147483647.
        return (comparer ? comparer->GetHashCode(k) : DefaultEquality<K>::Hash(k)) & 0x7FFFFFFF;
    }
    bool Equals(const K& a, const K& b) const
    {
        return comparer ? comparer->Equals(a, b) : DefaultEquality<K>::Equals(a, b);
    }
};

// Arrays of plain structs that may hold references: scanned by the collector.
template <class E> qv::Ref<Array<E>> NewEntryArray(int32_t n)
{
    return Array<E>::New(n, ArrayClassOf(&g_HashEntryType));
}
} // namespace qv

namespace System::Collections::Generic
{
template <class K, class V, bool IsKeys> class DictionaryView;

template <class K, class V>
requires qv::ManagedSlot<K> && qv::ManagedSlot<V>
class Dictionary final : public Object, public IEnumerable<KeyValuePair<K, V>>
{
  public:
    using Self = Dictionary;
    using Super = Object;
    static qv::TypeInfo s_Type;
    // The type arguments are appended in declaration order, K before V.
    static void QvDescribe(qv::TypeBuilder<Dictionary>& t)
    {
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<K>());
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<V>());
        t.template Interface<IEnumerable<KeyValuePair<K, V>>>();
    }
    struct Entry
    {
        int32_t hashCode; // -1: free
        // Next entry of the same bucket, or of the free list once the entry is freed; -1 ends
        // either chain.
        int32_t next;
        K key;
        V value;
    };

    explicit Dictionary(qv::Uninit u) : Object(u) {}
    explicit Dictionary(qv::Ref<IEqualityComparer<K>> comparer = nullptr)
        : m_Buckets(nullptr), m_Entries(nullptr), m_Count(0), m_Version(0), m_FreeList(-1), m_FreeCount(0),
          m_Comparer(comparer), m_Keys(nullptr), m_Values(nullptr)
    {
    }

    // m_Count includes freed entries, so they are subtracted: 5 slots used and 2 freed give 3.
    int32_t get_Count() const { return m_Count - m_FreeCount; }
    int32_t Count() const { return get_Count(); }

    void Add(K key, V value) { Insert(key, value, true); }
    void set_Item(K key, V value) { Insert(key, value, false); }
    V get_Item(K key)
    {
        int32_t i = FindEntry(key);
        if (i < 0)
            qv::ThrowKeyNotFound();
        return m_Entries->Data()[i].value;
    }
    bool TryGetValue(K key, V& value)
    {
        int32_t i = FindEntry(key);
        if (i < 0)
        {
            // A miss still assigns the output, so the caller does not keep an old value.
            value = V();
            return false;
        }
        value = m_Entries->Data()[i].value;
        return true;
    }
    bool ContainsKey(K key) { return FindEntry(key) >= 0; }
    bool ContainsValue(V value)
    {
        // A linear scan over the used slots. Freed ones must be skipped, because their value was
        // reset to V() and would match a search for null or zero.
        for (int32_t i = 0; i < m_Count; ++i)
            if (m_Entries->Data()[i].hashCode >= 0 && qv::DefaultEquality<V>::Equals(m_Entries->Data()[i].value, value))
                return true;
        return false;
    }
    bool Remove(K key)
    {
        if constexpr (qv::kIsRefType<K>)
            if (key.IsNull())
                qv::ThrowArgumentNull("key");
        // The arrays are made by the first insert, so before that there is nothing to remove.
        if (m_Buckets == nullptr)
            return false;
        qv::KeyHashing<K> h{m_Comparer};
        int32_t hashCode = h.Hash(key);
        int32_t bucket = hashCode % m_Buckets->Length();
        // Trails one step behind i; -1 means that the match is the head of its chain.
        int32_t last = -1;
        Entry* e = m_Entries->Data();
        for (int32_t i = m_Buckets->Data()[bucket]; i >= 0; last = i, i = e[i].next)
        {
            if (e[i].hashCode == hashCode && h.Equals(e[i].key, key))
            {
                // Unlinks the entry, through the bucket if it was the head, else through its
                // predecessor.
                if (last < 0)
                    m_Buckets->Data()[bucket] = e[i].next;
                else
                    e[last].next = e[i].next;
                // The slot becomes the head of the free list, so the last one freed is reused
                // first: after removing slots 2 and 5 in that order, the next new keys go to 5 and
                // then 2.
                e[i].hashCode = -1;
                e[i].next = m_FreeList;
                // Drops the references, since the collector scans this array and would keep the
                // removed objects alive.
                e[i].key = K();
                e[i].value = V();
                m_FreeList = i;
                m_FreeCount++;
                m_Version++;
                return true;
            }
        }
        return false;
    }
    void Clear()
    {
        // m_Count does not fall when keys are removed one by one, so a dictionary emptied that way
        // is still reset here. The early return leaves the version as it is.
        if (m_Count == 0)
            return;
        // Both arrays keep their size, so refilling to the same count needs no growth.
        for (int32_t i = 0; i < m_Buckets->Length(); ++i)
            m_Buckets->Data()[i] = -1;
        for (int32_t i = 0; i < m_Count; ++i)
            m_Entries->Data()[i] = Entry{0, 0, K(), V()};
        m_FreeList = -1;
        m_Count = 0;
        m_FreeCount = 0;
        m_Version++;
    }

    // Enumeration in entry order; changing the dictionary meanwhile throws.
    template <class F> void ForEach(F&& f)
    {
        int32_t version = m_Version;
        for (int32_t i = 0; i < m_Count; ++i)
        {
            if (version != m_Version)
                qv::ThrowCollectionModified();
            Entry& e = m_Entries->Data()[i];
            if (e.hashCode >= 0)
                f(e.key, e.value);
        }
        // Catches a change that f made during its last call, after which the loop does not test
        // again.
        if (version != m_Version)
            qv::ThrowCollectionModified();
    }

    // The struct enumerator of the class library: entry order; MoveNext throws
    // InvalidOperationException once the dictionary changed (Add, Remove, Clear, set_Item).
    // Kind picks what is enumerated: the pair (0), the key (1) or the value (2).
    template <int Kind> class EntryEnumerator
    {
        using R = std::conditional_t<Kind == 0, KeyValuePair<K, V>, std::conditional_t<Kind == 1, K, V>>;

      public:
        // Takes the version at creation, so a change made before the first MoveNext is caught too.
        explicit EntryEnumerator(qv::Ref<Dictionary> d)
            : m_Dictionary(d), m_Index(0), m_Version(d->m_Version), m_Current()
        {
        }
        bool MoveNext()
        {
            qv::Ref<Dictionary> d = m_Dictionary;
            if (m_Version != d->m_Version)
                qv::ThrowCollectionModified();
            // The index runs over used slots and passes freed ones silently, so one call may
            // advance it several places.
            while (uint32_t(m_Index) < uint32_t(d->m_Count))
            {
                // The index moves on before the entry is returned, so it is already above 0 on the
                // first item, which is what Started tests.
                const Entry& e = d->m_Entries->Data()[m_Index++];
                if (e.hashCode >= 0)
                {
                    m_Current = Select<Kind>(e);
                    return true;
                }
            }
            // One past m_Count marks the end. On the last item the index is at most m_Count, so
            // Ended can tell the two apart, and further calls fail the loop test and return false
            // again.
            m_Index = d->m_Count + 1;
            m_Current = R();
            return false;
        }
        R get_Current() const { return m_Current; }
        // Rewinds but keeps the original version, so an enumerator made stale by a change cannot
        // be revived.
        void Reset()
        {
            if (m_Version != m_Dictionary->m_Version)
                qv::ThrowCollectionModified();
            m_Index = 0;
            m_Current = R();
        }
        void Dispose() {}
        bool Started() const { return m_Index != 0; }
        bool Ended() const { return m_Index == m_Dictionary->m_Count + 1; }

      private:
        qv::Ref<Dictionary> m_Dictionary;
        int32_t m_Index;
        int32_t m_Version;
        R m_Current;
    };
    // Shared by the enumerators and by DictionaryView::CopyTo. Kind is resolved at compile time,
    // so the return type follows it.
    template <int Kind> static auto Select(const Entry& e)
    {
        if constexpr (Kind == 0)
            return KeyValuePair<K, V>{e.key, e.value};
        else if constexpr (Kind == 1)
            return e.key;
        else
            return e.value;
    }
    using Enumerator = EntryEnumerator<0>;
    using KeyCollection = DictionaryView<K, V, true>;
    using ValueCollection = DictionaryView<K, V, false>;

    qv::Ref<IEnumerator<KeyValuePair<K, V>>> GetEnumerator() override { return qv::BoxEnumerator(Enumerator(this)); }
    // Live views of the keys and values, in entry order (made once, as the class library does).
    qv::Ref<KeyCollection> get_Keys()
    {
        // Created on first request and then kept. The view reads through to this dictionary, so it
        // needs no refresh after changes.
        if (m_Keys.IsNull())
            m_Keys = qv::New<KeyCollection>(this);
        return m_Keys;
    }
    qv::Ref<ValueCollection> get_Values()
    {
        if (m_Values.IsNull())
            m_Values = qv::New<ValueCollection>(this);
        return m_Values;
    }

  private:
    template <class, class, bool> friend class DictionaryView;
    // Makes both arrays with the same length, so entries run out exactly when there are as many as
    // buckets. Capacity 0 gives 3 of each.
    void Initialize(int32_t capacity)
    {
        int32_t size = qv::HashPrime(capacity);
        m_Buckets = qv::Array<int32_t>::New(size);
        // 0 is a valid entry index, so an empty bucket has to be -1.
        for (int32_t i = 0; i < size; ++i)
            m_Buckets->Data()[i] = -1;
        m_Entries = qv::NewEntryArray<Entry>(size);
        m_FreeList = -1;
    }
    // Entries keep their indexes, so enumeration order survives growth. The chains are rebuilt
    // because the bucket depends on the length: hash 10 moves from 10 % 3 = 1 to 10 % 7 = 3.
    void Resize(int32_t newSize)
    {
        qv::Ref<qv::Array<int32_t>> buckets = qv::Array<int32_t>::New(newSize);
        for (int32_t i = 0; i < newSize; ++i)
            buckets->Data()[i] = -1;
        qv::Ref<qv::Array<Entry>> entries = qv::NewEntryArray<Entry>(newSize);
        for (int32_t i = 0; i < m_Count; ++i)
            entries->Data()[i] = m_Entries->Data()[i];
        for (int32_t i = 0; i < m_Count; ++i)
        {
            Entry& e = entries->Data()[i];
            if (e.hashCode >= 0)
            {
                int32_t bucket = e.hashCode % newSize;
                // Pushes the entry at the head of its new chain, replacing the link that was
                // copied with it.
                e.next = buckets->Data()[bucket];
                buckets->Data()[bucket] = i;
            }
        }
        // The fields change only once both new arrays are complete, so a failed allocation leaves
        // the old table as it was.
        m_Buckets = buckets.get();
        m_Entries = entries;
    }
    // Returns the entry's index or -1. The stored hash is compared first, so the possibly costly
    // Equals runs only when the full hashes match, not merely the buckets.
    int32_t FindEntry(const K& key) const
    {
        if constexpr (qv::kIsRefType<K>)
            if (key.IsNull())
                qv::ThrowArgumentNull("key");
        if (m_Buckets == nullptr)
            return -1;
        qv::KeyHashing<K> h{m_Comparer};
        int32_t hashCode = h.Hash(key);
        const Entry* e = m_Entries->Data();
        for (int32_t i = m_Buckets->Data()[hashCode % m_Buckets->Length()]; i >= 0; i = e[i].next)
            if (e[i].hashCode == hashCode && h.Equals(e[i].key, key))
                return i;
        return -1;
    }
    // Common path of Add and set_Item; `add` decides whether an existing key is an error or gets a
    // new value.
    void Insert(const K& key, const V& value, bool add)
    {
        if constexpr (qv::kIsRefType<K>)
            if (key.IsNull())
                qv::ThrowArgumentNull("key");
        if (m_Buckets == nullptr)
            Initialize(0);
        qv::KeyHashing<K> h{m_Comparer};
        int32_t hashCode = h.Hash(key);
        int32_t target = hashCode % m_Buckets->Length();
        for (int32_t i = m_Buckets->Data()[target]; i >= 0; i = m_Entries->Data()[i].next)
        {
            Entry& e = m_Entries->Data()[i];
            if (e.hashCode == hashCode && h.Equals(e.key, key))
            {
                // Thrown before any entry or the version changes, so a refused Add does not
                // disturb a running enumeration.
                if (add)
                    qv::ThrowDuplicateKey();
                e.value = value;
                // Replacing a value counts as a change, even though no entry moves.
                m_Version++;
                return;
            }
        }
        int32_t index;
        // Freed slots go first, so a new key can appear in the middle of the enumeration order.
        if (m_FreeCount > 0)
        {
            index = m_FreeList;
            m_FreeList = m_Entries->Data()[index].next;
            m_FreeCount--;
        }
        else
        {
            // No freed slot and no unused one is left, so the table has to grow.
            if (m_Count == m_Entries->Length())
            {
                Resize(qv::ExpandPrime(m_Count));
                // Growth changed the bucket count. With the old target the entry would be linked
                // into a chain that lookups of its key may not visit.
                target = hashCode % m_Buckets->Length();
            }
            index = m_Count;
            m_Count++;
        }
        // The new entry becomes the head of its chain. In 3 buckets, int keys 1 and 4 both fall in
        // bucket 1: entry 0 gets next -1, then entry 1 gets next 0 and the bucket holds 1.
        m_Entries->Data()[index] = Entry{hashCode, m_Buckets->Data()[target], key, value};
        m_Buckets->Data()[target] = index;
        m_Version++;
    }

    qv::Ref<qv::Array<int32_t>> m_Buckets;
    qv::Ref<qv::Array<Entry>> m_Entries;
    // Number of slots used so far, freed ones included; also the index of the next unused slot.
    int32_t m_Count;
    // Raised by each insert, replacement and removal, and by a Clear that had something to reset.
    int32_t m_Version;
    // Head of the free list. Insert consults m_FreeCount, not this field, to see whether a slot is
    // available.
    int32_t m_FreeList;
    int32_t m_FreeCount;
    qv::Ref<IEqualityComparer<K>> m_Comparer;
    qv::Ref<KeyCollection> m_Keys;
    qv::Ref<ValueCollection> m_Values;
};

template <class K, class V>
requires qv::ManagedSlot<K> && qv::ManagedSlot<V> qv::TypeInfo Dictionary<K, V>::s_Type
{
    "Dictionary`2", "System.Collections.Generic", &Object::s_Type, uint32_t(sizeof(Dictionary<K, V>)),
        qv::kTypeInflated, qv::kTypeAttrPublic | qv::kTypeAttrSerializable, qv::kElemGenericInst, nullptr, nullptr,
        &qv::DescribeThunk<Dictionary<K, V>, &Dictionary<K, V>::QvDescribe>, &qv::ConstructDefault<Dictionary<K, V>>,
        &qv::ConstructUninit<Dictionary<K, V>>, nullptr, nullptr, &qv::g_DictionaryDef
};

// The keys or values of a dictionary as a live collection: Count, CopyTo, enumeration in entry order.
template <class K, class V, bool IsKeys>
class DictionaryView final : public Object, public IEnumerable<std::conditional_t<IsKeys, K, V>>
{
    using D = Dictionary<K, V>;
    using R = std::conditional_t<IsKeys, K, V>;
    // Matches the Kind numbering of EntryEnumerator and Select.
    static constexpr int kKind = IsKeys ? 1 : 2;

  public:
    using Self = DictionaryView;
    using Super = Object;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<DictionaryView>& t)
    {
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<K>());
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<V>());
        t.template Interface<IEnumerable<R>>();
        t.Field("dictionary", &DictionaryView::m_Dictionary, qv::kFieldAttrPrivate);
    }
    explicit DictionaryView(qv::Uninit u) : Object(u) {}
    explicit DictionaryView(qv::Ref<D> d) : m_Dictionary(d)
    {
        if (d.IsNull())
            qv::ThrowArgumentNull("dictionary");
    }
    class Enumerator : public D::template EntryEnumerator<kKind>
    {
      public:
        explicit Enumerator(qv::Ref<DictionaryView> v) : D::template EntryEnumerator<kKind>(v->m_Dictionary) {}
    };
    // Asks the dictionary each time, so the count follows later changes.
    int32_t get_Count() { return m_Dictionary->get_Count(); }
    int32_t Count() { return get_Count(); }
    qv::Ref<IEnumerator<R>> GetEnumerator() override { return qv::BoxEnumerator(Enumerator(this)); }
    void CopyTo(qv::Ref<qv::Array<R>> array, int32_t index)
    {
        if (array.IsNull())
            qv::ThrowArgumentNull("array");
        // An index equal to the length passes this test; it is usable when the dictionary is empty
        // and no room is needed.
        if (index < 0 || index > array->Length())
            qv::ThrowArgumentOutOfRange("index");
        // Tested before the first write, so an array that is too short stays untouched.
        if (array->Length() - index < get_Count())
            qv::ThrowArgument("Destination array is not long enough to copy all the items in the collection.");
        qv::Ref<D> d = m_Dictionary;
        // Walks all used slots and packs the live ones, so freed slots leave no gaps in the
        // target.
        for (int32_t i = 0; i < d->m_Count; ++i)
            if (d->m_Entries->Data()[i].hashCode >= 0)
                array->Data()[index++] = D::template Select<kKind>(d->m_Entries->Data()[i]);
    }

  private:
    qv::Ref<D> m_Dictionary;
};

template <class K, class V, bool IsKeys>
qv::TypeInfo DictionaryView<K, V, IsKeys>::s_Type{
    IsKeys ? "KeyCollection" : "ValueCollection",
    "",
    &Object::s_Type,
    uint32_t(sizeof(DictionaryView<K, V, IsKeys>)),
    qv::kTypeInflated,
    qv::kTypeAttrNestedPublic | qv::kTypeAttrSealed | qv::kTypeAttrSerializable,
    qv::kElemGenericInst,
    &Dictionary<K, V>::s_Type,
    nullptr,
    &qv::DescribeThunk<DictionaryView<K, V, IsKeys>, &DictionaryView<K, V, IsKeys>::QvDescribe>,
    nullptr,
    &qv::ConstructUninit<DictionaryView<K, V, IsKeys>>,
    nullptr,
    nullptr,
    IsKeys ? &qv::g_KeyCollectionDef : &qv::g_ValueCollectionDef};

// Set built like Dictionary, with two differences in its bookkeeping: a bucket holds the slot
// index plus one, and m_Count counts live elements only, with m_LastIndex marking how far slots
// have been used. Null elements are not rejected; with the default equality they hash to 0.
template <class T>
requires qv::ManagedSlot<T>
class HashSet final : public Object
{
  public:
    using Self = HashSet;
    using Super = Object;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<HashSet>& t) { qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>()); }

    struct Slot
    {
        int32_t hashCode; // -1: free
        // A plain slot index without the plus one of the buckets; -1 ends the chain or the free
        // list.
        int32_t next;
        T value;
    };

    explicit HashSet(qv::Uninit u) : Object(u) {}
    explicit HashSet(qv::Ref<IEqualityComparer<T>> comparer = nullptr)
        : m_Buckets(nullptr), m_Slots(nullptr), m_Count(0), m_LastIndex(0), m_FreeList(-1), m_Version(0),
          m_Comparer(comparer)
    {
    }

    int32_t get_Count() const { return m_Count; }
    int32_t Count() const { return m_Count; }

    // True when added; false when already present.
    bool Add(T value)
    {
        if (m_Buckets == nullptr)
            Initialize(0);
        qv::KeyHashing<T> h{m_Comparer};
        int32_t hashCode = h.Hash(value);
        int32_t bucket = hashCode % m_Buckets->Length();
        // Subtracting 1 turns the bucket's content into a slot index; an empty bucket, 0, becomes
        // -1 and ends the loop at once.
        for (int32_t i = m_Buckets->Data()[bucket] - 1; i >= 0; i = m_Slots->Data()[i].next)
            if (m_Slots->Data()[i].hashCode == hashCode && h.Equals(m_Slots->Data()[i].value, value))
                return false;
        int32_t index;
        // Unlike Dictionary there is no free count, so m_FreeList must be exactly -1 when no slot
        // is free.
        if (m_FreeList >= 0)
        {
            index = m_FreeList;
            m_FreeList = m_Slots->Data()[index].next;
        }
        else
        {
            if (m_LastIndex == m_Slots->Length())
            {
                // No slot is free at this point, so m_Count equals m_LastIndex and the new size is
                // derived from a full table: 3 slots grow to 7.
                Resize(qv::ExpandPrime(m_Count));
                // The remainder changes with the bucket count, so the bucket must be worked out
                // again before linking.
                bucket = hashCode % m_Buckets->Length();
            }
            index = m_LastIndex;
            m_LastIndex++;
        }
        // For slot 0 in an empty bucket, next becomes 0 - 1 = -1 and the bucket then holds 1.
        m_Slots->Data()[index] = Slot{hashCode, m_Buckets->Data()[bucket] - 1, value};
        m_Buckets->Data()[bucket] = index + 1;
        m_Count++;
        m_Version++;
        return true;
    }
    bool Contains(const T& value) const
    {
        if (m_Buckets == nullptr)
            return false;
        qv::KeyHashing<T> h{m_Comparer};
        int32_t hashCode = h.Hash(value);
        for (int32_t i = m_Buckets->Data()[hashCode % m_Buckets->Length()] - 1; i >= 0; i = m_Slots->Data()[i].next)
            if (m_Slots->Data()[i].hashCode == hashCode && h.Equals(m_Slots->Data()[i].value, value))
                return true;
        return false;
    }
    bool Remove(const T& value)
    {
        if (m_Buckets == nullptr)
            return false;
        qv::KeyHashing<T> h{m_Comparer};
        int32_t hashCode = h.Hash(value);
        int32_t bucket = hashCode % m_Buckets->Length();
        int32_t last = -1;
        Slot* s = m_Slots->Data();
        for (int32_t i = m_Buckets->Data()[bucket] - 1; i >= 0; last = i, i = s[i].next)
        {
            if (s[i].hashCode == hashCode && h.Equals(s[i].value, value))
            {
                // Adds the 1 back for the bucket; if the removed slot ended the chain, -1 becomes
                // 0 and the bucket is empty.
                if (last < 0)
                    m_Buckets->Data()[bucket] = s[i].next + 1;
                else
                    s[last].next = s[i].next;
                s[i].hashCode = -1;
                // Releases the element, which the collector would otherwise still find in the slot
                // array.
                s[i].value = T();
                s[i].next = m_FreeList;
                m_Count--;
                m_Version++;
                // With the last element gone every chain is empty, so slots can be used from 0
                // again. The free list has to go at the same time, or its slots would be handed
                // out a second time by m_LastIndex.
                if (m_Count == 0)
                {
                    m_LastIndex = 0;
                    m_FreeList = -1;
                }
                else
                    m_FreeList = i;
                return true;
            }
        }
        return false;
    }
    void Clear()
    {
        // Slots beyond m_LastIndex hold nothing live, so only those below it are reset.
        if (m_LastIndex > 0)
        {
            for (int32_t i = 0; i < m_LastIndex; ++i)
                m_Slots->Data()[i] = Slot{0, 0, T()};
            for (int32_t i = 0; i < m_Buckets->Length(); ++i)
                m_Buckets->Data()[i] = 0;
            m_LastIndex = 0;
            m_Count = 0;
            m_FreeList = -1;
        }
        // The version rises even when the set was already empty, whereas Dictionary::Clear returns
        // early.
        m_Version++;
    }
    template <class F> void ForEach(F&& f)
    {
        int32_t version = m_Version;
        for (int32_t i = 0; i < m_LastIndex; ++i)
        {
            if (version != m_Version)
                qv::ThrowCollectionModified();
            if (m_Slots->Data()[i].hashCode >= 0)
                f(m_Slots->Data()[i].value);
        }
        // Covers a change made by f in its last call.
        if (version != m_Version)
            qv::ThrowCollectionModified();
    }

  private:
    template <class, class, bool> friend class DictionaryView;
    void Initialize(int32_t capacity)
    {
        int32_t size = qv::HashPrime(capacity);
        // Nothing is written to the new buckets here or before linking in Resize, so the code
        // depends on New returning zeroed arrays.
        m_Buckets = qv::Array<int32_t>::New(size); // 0: empty, else index + 1
        m_Slots = qv::NewEntryArray<Slot>(size);
    }
    // Called from Add when no slot is free, so each slot below m_LastIndex is live and its hash is
    // non-negative, as the remainder needs. Slots keep their indexes and only the chains are
    // rebuilt.
    void Resize(int32_t newSize)
    {
        qv::Ref<qv::Array<Slot>> slots = qv::NewEntryArray<Slot>(newSize);
        for (int32_t i = 0; i < m_LastIndex; ++i)
            slots->Data()[i] = m_Slots->Data()[i];
        qv::Ref<qv::Array<int32_t>> buckets = qv::Array<int32_t>::New(newSize);
        for (int32_t i = 0; i < m_LastIndex; ++i)
        {
            int32_t bucket = slots->Data()[i].hashCode % newSize;
            slots->Data()[i].next = buckets->Data()[bucket] - 1;
            buckets->Data()[bucket] = i + 1;
        }
        m_Slots = slots.get();
        m_Buckets = buckets;
    }

    qv::Ref<qv::Array<int32_t>> m_Buckets;
    qv::Ref<qv::Array<Slot>> m_Slots;
    int32_t m_Count;
    // One past the highest slot used since the set was last empty; enumeration and growth stop
    // here.
    int32_t m_LastIndex;
    int32_t m_FreeList;
    int32_t m_Version;
    qv::Ref<IEqualityComparer<T>> m_Comparer;
};

template <class T>
requires qv::ManagedSlot<T> qv::TypeInfo HashSet<T>::s_Type
{
    "HashSet`1", "System.Collections.Generic", &Object::s_Type, uint32_t(sizeof(HashSet<T>)), qv::kTypeInflated,
        qv::kTypeAttrPublic | qv::kTypeAttrSerializable, qv::kElemGenericInst, nullptr, nullptr,
        &qv::DescribeThunk<HashSet<T>, &HashSet<T>::QvDescribe>, &qv::ConstructDefault<HashSet<T>>,
        &qv::ConstructUninit<HashSet<T>>, nullptr, nullptr, &qv::g_HashSetDef
};
} // namespace System::Collections::Generic
