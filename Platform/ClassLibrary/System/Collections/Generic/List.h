/*
 * Keeps a growable sequence in one managed array whose used part is the first _size slots. Growth
 * runs through EnsureCapacity into set_Capacity, which swaps in another array, so a pointer into
 * the old one goes stale. Methods that change the contents bump _version, and both iteration
 * classes compare a saved copy with it to notice a change in mid-loop. Range-for over a Ref to the
 * list uses Enumerator through qv::begin, range-for over the list object itself uses Iterator, and
 * callers that know only IEnumerable<T> get a boxed Enumerator.
 */
#pragma once
// List<T>: item array, size and version, in that order (_items at byte 16, _size at 24, _version at
// 28): natives fill lists in place through this layout. IEnumerable<T> is a virtual base so that
// its part sits after the fields and the layout stays.
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Enumerable.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace qv
{
extern TypeInfo g_ListDef;
[[noreturn]] void ThrowCollectionModified();
[[noreturn]] void ThrowArgumentOutOfRangeIndex();
} // namespace qv

namespace System::Collections::Generic
{
template <class T>
requires qv::ManagedSlot<T>
class List final : public Object, public virtual IEnumerable<T>
{
  public:
    using Self = List;
    using Super = Object;
    static qv::TypeInfo s_Type;
    // The registered names and member pointers must stay in step with the fields declared below,
    // since code that works from the type description finds them here.
    static void QvDescribe(qv::TypeBuilder<List>& t)
    {
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>());
        t.template Interface<IEnumerable<T>>();
        t.Field("_items", &List::_items, qv::kFieldAttrPrivate);
        t.Field("_size", &List::_size, qv::kFieldAttrPrivate);
        t.Field("_version", &List::_version, qv::kFieldAttrPrivate);
        // Engine code that fills a list in place grows it through the list itself, so its item array
        // is always one the list made.
        t.template Method<&List::set_Capacity>("set_Capacity");
    }

    // Gives _size and _version no value itself, unlike the default constructor; the other methods
    // rely on both.
    explicit List(qv::Uninit u) : Object(u) {}
    List() : _items(nullptr), _size(0), _version(0) {}
    // Delegates first, so the fields are set before the check can throw. Capacity 0 allocates
    // nothing and leaves the same null _items as the default constructor.
    explicit List(int32_t capacity) : List()
    {
        if (capacity < 0)
            qv::ThrowArgumentOutOfRange("capacity");
        if (capacity > 0)
            _items = qv::Array<T>::New(capacity);
    }

    int32_t get_Count() const { return _size; }
    int32_t Count() const { return _size; }
    int32_t get_Capacity() const { return _items ? _items->Length() : 0; }
    void set_Capacity(int32_t value)
    {
        // _size is never negative in a consistent list, so this one test also turns away negative
        // capacities.
        if (value < _size)
            qv::ThrowArgumentOutOfRange("value");
        if (value == get_Capacity())
            return;
        // Only the array is replaced: _size and _version stay, so a pure capacity change does not
        // disturb a running enumeration. Capacity 0 goes back to a null _items, which get_Capacity
        // reports as 0.
        _items = value > 0 ? qv::Array<T>::NewFrom(_items.get(), _size, value) : nullptr;
    }

    // Returns a reference into the current array. Writing through it leaves _version alone,
    // whereas set_Item bumps it, and the reference no longer reaches the list's element once
    // growth has replaced _items.
    T& operator[](int32_t index)
    {
        // The unsigned comparison covers both bounds: -1 becomes 4294967295 and fails. On an empty
        // list every index fails, so a null _items is never dereferenced.
        if (uint32_t(index) >= uint32_t(_size))
            qv::ThrowArgumentOutOfRangeIndex();
        return _items->Data()[index];
    }
    T get_Item(int32_t index) { return (*this)[index]; }
    void set_Item(int32_t index, T value)
    {
        (*this)[index] = value;
        _version++;
    }

    // The item comes by value, so adding an element of this same list still works when growth
    // replaces the array it was read from.
    void Add(T item)
    {
        if (_items == nullptr || _size == _items->Length())
            EnsureCapacity(_size + 1);
        _items->Data()[_size++] = item;
        _version++;
    }
    void AddRange(qv::Ref<List> other)
    {
        if (other == nullptr)
            qv::ThrowArgumentNull("collection");
        // When other is this list, n was read before anything changed and EnsureCapacity swaps the
        // array for both, so the loop copies the first n slots behind themselves: [1,2] becomes
        // [1,2,1,2].
        qv::Ref<List> keep = other;
        int32_t n = other->_size;
        if (n == 0)
            return;
        EnsureCapacity(_size + n);
        for (int32_t i = 0; i < n; ++i)
            _items->Data()[_size + i] = keep->_items->Data()[i];
        _size += n;
        _version++;
    }
    // Any enumerable (a snapshot is taken first, so adding a list to itself works).
    void AddRange(qv::Ref<IEnumerable<T>> collection)
    {
        if (collection.IsNull())
            qv::ThrowArgumentNull("collection");
        // The source is read to its end before this list changes; otherwise enumerating this very
        // list would throw at the MoveNext after the first Add.
        qv::Ref<List> items = qv::New<List>();
        qv::Ref<IEnumerator<T>> e = collection->GetEnumerator();
        while (e->MoveNext())
            items->Add(e->Current());
        e->Dispose();
        // items is a Ref<List>, so this picks the overload above and does not recurse.
        AddRange(items);
    }
    void Insert(int32_t index, T item)
    {
        // index == _size is allowed and appends.
        if (uint32_t(index) > uint32_t(_size))
            qv::ThrowArgumentOutOfRangeIndex();
        if (_items == nullptr || _size == _items->Length())
            EnsureCapacity(_size + 1);
        T* d = _items->Data();
        // Shifts from the back so each slot is read before it is overwritten: inserting x at 1 in
        // [a,b,c] moves c to 3, b to 2, then stores x.
        for (int32_t i = _size; i > index; --i)
            d[i] = d[i - 1];
        d[index] = item;
        _size++;
        _version++;
    }
    void RemoveAt(int32_t index)
    {
        if (uint32_t(index) >= uint32_t(_size))
            qv::ThrowArgumentOutOfRangeIndex();
        // Lowering _size first makes it the index of the old last slot, which bounds the shift and
        // is then the slot to reset.
        _size--;
        T* d = _items->Data();
        for (int32_t i = index; i < _size; ++i)
            d[i] = d[i + 1];
        // The vacated slot goes back to the default so the array does not keep referring to a
        // removed object.
        d[_size] = T();
        _version++;
    }
    void RemoveRange(int32_t index, int32_t count)
    {
        // Subtracting avoids the overflow index + count could hit. With _size 5, index 3 and count
        // 3, 2 < 3 throws; an index past _size makes the left side negative and throws too.
        if (index < 0 || count < 0 || _size - index < count)
            qv::ThrowArgumentOutOfRangeIndex();
        if (count == 0)
            return;
        T* d = _items->Data();
        for (int32_t i = index; i + count < _size; ++i)
            d[i] = d[i + count];
        for (int32_t i = _size - count; i < _size; ++i)
            d[i] = T();
        _size -= count;
        _version++;
    }
    bool Remove(T item)
    {
        int32_t i = IndexOf(item);
        if (i < 0)
            return false;
        RemoveAt(i);
        return true;
    }
    // Compacts in one pass, keeping the order of the survivors. Removing even numbers from
    // [1,2,3,4]: free stops at 1, 3 moves to slot 1, slots 2 and 3 are reset, and 2 is returned.
    // With no match, _version is unchanged.
    int32_t RemoveAll(qv::Ref<Predicate<T>> match)
    {
        if (match == nullptr)
            qv::ThrowArgumentNull("match");
        qv::Ref<Predicate<T>> keep = match;
        int32_t free = 0;
        while (free < _size && !keep->Invoke(_items->Data()[free]))
            free++;
        if (free >= _size)
            return 0;
        int32_t current = free + 1;
        while (current < _size)
        {
            while (current < _size && keep->Invoke(_items->Data()[current]))
                current++;
            if (current < _size)
                _items->Data()[free++] = _items->Data()[current++];
        }
        for (int32_t i = free; i < _size; ++i)
            _items->Data()[i] = T();
        int32_t removed = _size - free;
        _size = free;
        _version++;
        return removed;
    }
    // Resets the used slots but keeps the array, so the capacity survives for refilling.
    void Clear()
    {
        for (int32_t i = 0; i < _size; ++i)
            _items->Data()[i] = T();
        _size = 0;
        _version++;
    }
    int32_t IndexOf(const T& item) const
    {
        for (int32_t i = 0; i < _size; ++i)
            if (qv::DefaultEquality<T>::Equals(_items->Data()[i], item))
                return i;
        return -1;
    }
    int32_t LastIndexOf(const T& item) const
    {
        for (int32_t i = _size - 1; i >= 0; --i)
            if (qv::DefaultEquality<T>::Equals(_items->Data()[i], item))
                return i;
        return -1;
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    // A miss returns the default value, which looks the same as finding a stored default;
    // FindIndex tells the two apart with -1.
    T Find(qv::Ref<Predicate<T>> match)
    {
        if (match == nullptr)
            qv::ThrowArgumentNull("match");
        for (int32_t i = 0; i < _size; ++i)
            if (match->Invoke(_items->Data()[i]))
                return _items->Data()[i];
        return T();
    }
    int32_t FindIndex(qv::Ref<Predicate<T>> match)
    {
        if (match == nullptr)
            qv::ThrowArgumentNull("match");
        for (int32_t i = 0; i < _size; ++i)
            if (match->Invoke(_items->Data()[i]))
                return i;
        return -1;
    }
    void Reverse()
    {
        for (int32_t i = 0, j = _size - 1; i < j; ++i, --j)
        {
            T t = _items->Data()[i];
            _items->Data()[i] = _items->Data()[j];
            _items->Data()[j] = t;
        }
        _version++;
    }
    // Introspective sort: not stable.
    void Sort()
    {
        // Besides skipping needless work, this keeps a null _items from being dereferenced.
        // _version is bumped even when nothing was sorted.
        if (_size > 1)
            qv::IntrospectiveSort(_items->Data(), 0, _size, _items->Length(),
                                  [](const T& a, const T& b) { return qv::DefaultOrder<T>::Compare(a, b); });
        _version++;
    }
    void Sort(qv::Ref<Comparison<T>> comparison)
    {
        if (comparison == nullptr)
            qv::ThrowArgumentNull("comparison");
        qv::Ref<Comparison<T>> keep = comparison;
        if (_size > 1)
            qv::IntrospectiveSort(_items->Data(), 0, _size, _items->Length(),
                                  [&](const T& a, const T& b) { return keep->Invoke(a, b); });
        _version++;
    }
    // The copy has exactly _size elements, not the capacity; an empty list gives an array of
    // length 0.
    qv::Ref<qv::Array<T>> ToArray() const
    {
        qv::Ref<qv::Array<T>> a = qv::Array<T>::New(_size);
        for (int32_t i = 0; i < _size; ++i)
            a->Data()[i] = _items->Data()[i];
        return a;
    }

    // C++ iteration with the managed enumerator's rule: changing the list while it is enumerated
    // throws InvalidOperationException.
    class Iterator
    {
      public:
        Iterator(qv::Ref<List> l, int32_t i) : m_List(l), m_Index(i), m_Version(l->_version) {}
        T& operator*() const { return m_List->_items->Data()[m_Index]; }
        Iterator& operator++()
        {
            if (m_Version != m_List->_version)
                qv::ThrowCollectionModified();
            ++m_Index;
            return *this;
        }
        bool operator!=(const Iterator& o) const
        {
            if (m_Version != m_List->_version)
                qv::ThrowCollectionModified();
            // The live _size ends the loop, since end() carries INT32_MAX, an index no element can
            // have.
            return m_Index < m_List->_size && m_Index != o.m_Index;
        }

      private:
        qv::Ref<List> m_List;
        int32_t m_Index;
        int32_t m_Version;
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, INT32_MAX); }

    // The struct enumerator of the class library: MoveNext throws InvalidOperationException once
    // the list changed; Current is the default value before the start and after the end.
    class Enumerator
    {
      public:
        explicit Enumerator(qv::Ref<List> list) : m_List(list), m_Index(0), m_Version(list->_version), m_Current() {}
        bool MoveNext()
        {
            qv::Ref<List> l = m_List;
            // m_Index is the next element to read, not the current one. A changed version skips
            // this branch and throws below, even if elements remain.
            if (m_Version == l->_version && uint32_t(m_Index) < uint32_t(l->_size))
            {
                m_Current = l->_items->Data()[m_Index];
                m_Index++;
                return true;
            }
            if (m_Version != l->_version)
                qv::ThrowCollectionModified();
            // One past _size marks the end apart from standing on the last element: with 3
            // elements m_Index is 3 after the last successful MoveNext and 4 after the failing
            // one. Further calls land here again and return false.
            m_Index = l->_size + 1;
            m_Current = T();
            return false;
        }
        T get_Current() const { return m_Current; }
        void Reset()
        {
            if (m_Version != m_List->_version)
                qv::ThrowCollectionModified();
            m_Index = 0;
            m_Current = T();
        }
        void Dispose() {}
        // An empty list counts as started once MoveNext has failed, because m_Index is then 1.
        bool Started() const { return m_Index != 0; }
        bool Ended() const { return m_Index == m_List->_size + 1; }

      private:
        qv::Ref<List> m_List;
        int32_t m_Index;
        int32_t m_Version;
        T m_Current;
    };

    // The managed enumerator (IEnumerator<T>; the non-generic Current boxes values).
    qv::Ref<IEnumerator<T>> GetEnumerator() override { return qv::BoxEnumerator(Enumerator(this)); }

    // Null while the capacity is 0, so code must check _size or the capacity before dereferencing
    // it.
    qv::Ref<qv::Array<T>> _items;
    int32_t _size;
    // Compared only for equality with a saved copy, so a new method that changes the contents must
    // bump it too.
    int32_t _version;

  private:
    void EnsureCapacity(int32_t min)
    {
        int32_t capacity = get_Capacity();
        if (capacity >= min)
            return;
        // Doubling keeps repeated Add cheap: 0, 4, 8, 16. A bulk add can need more: with capacity
        // 4 and min 14, doubling gives 8, so 14 is used.
        int32_t next = capacity == 0 ? 4 : capacity * 2;
        if (next < min)
            next = min;
        set_Capacity(next);
    }
};

// Each List<T> gets its own descriptor, while all of them point to the shared g_ListDef.
template <class T>
requires qv::ManagedSlot<T> qv::TypeInfo List<T>::s_Type
{
    "List`1", "System.Collections.Generic", &Object::s_Type, uint32_t(sizeof(List<T>)),
        qv::kTypeInflated | qv::kTypeRuntimeLayout, // the interface part follows the fields
        qv::kTypeAttrPublic | qv::kTypeAttrSerializable, qv::kElemGenericInst, nullptr, nullptr,
        &qv::DescribeThunk<List<T>, &List<T>::QvDescribe>, &qv::ConstructDefault<List<T>>,
        &qv::ConstructUninit<List<T>>, nullptr, nullptr, &qv::g_ListDef
};
} // namespace System::Collections::Generic
