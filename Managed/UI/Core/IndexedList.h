/*
 * Pairs a list that holds the order with a dictionary that holds each item's index, and keeps the
 * two in step. Lookups by item go through the dictionary, so the comparer chosen at construction
 * decides which items count as the same; reads by index go straight to the list. Additions append,
 * removals fill the hole from the end, and a sort rewrites the stored positions afterwards. Both
 * comparers treat null as a value with hash 0 and leave the actual storage to the collections.
 */
#pragma once
// An ordered list paired with a map from item to position: constant-time add, membership and removal
// (the last item moves into the hole, so removal changes the order). Items are compared by identity
// unless a list is given another equality.
// Callers iterate by index; enumeration and insertion at a position are refused.
#include "Managed/UI/Core/UILiterals.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

namespace TarvoEngine::UI
{
// The shared generic definitions, defined in Pools.cpp; each per-element type record below points
// back to its own.
extern qv::TypeInfo g_IndexedListDef;
extern qv::TypeInfo g_IdentityComparerDef;
extern qv::TypeInfo g_ElementEqualityComparerDef;

// Equality by identity, whatever the items' own Equals says.
template <class T>
requires qv::kIsRefType<T>
class IdentityComparer final : public System::Object, public System::Collections::Generic::IEqualityComparer<T>
{
  public:
    using Self = IdentityComparer;
    using Super = System::Object;
    static qv::TypeInfo s_Type;
    // Records the element type as the generic argument, which tells one instantiation's type
    // record from another's.
    static void QvDescribe(qv::TypeBuilder<IdentityComparer>& t)
    {
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>());
    }
    explicit IdentityComparer(qv::Uninit u) : Object(u) {}
    IdentityComparer() = default;
    bool Equals(T a, T b) override { return a.get() == b.get(); }
    // Hashes by identity too, because items that Equals treats as the same must share a hash; an
    // item's own GetHashCode plays no part.
    int32_t GetHashCode(T v) override { return v.IsNull() ? 0 : qv::IdentityHash(v.get()); }
    using Object::Equals;
    using Object::GetHashCode;
};

template <class T>
requires qv::kIsRefType<T> qv::TypeInfo IdentityComparer<T>::s_Type
{
    "IdentityComparer`1", "TarvoEngine.UI", &System::Object::s_Type, uint32_t(sizeof(IdentityComparer<T>)),
        qv::kTypeInflated, qv::kTypeAttrPublic, qv::kElemGenericInst, nullptr, nullptr,
        &qv::DescribeThunk<IdentityComparer<T>, &IdentityComparer<T>::QvDescribe>,
        &qv::ConstructDefault<IdentityComparer<T>>, &qv::ConstructUninit<IdentityComparer<T>>, nullptr, nullptr,
        &g_IdentityComparerDef
};

// Equality by the items' own Equals and GetHashCode (the rebuild queue, which holds at most one
// request per layout root).
template <class T>
requires qv::kIsRefType<T>
class ElementEqualityComparer final : public System::Object, public System::Collections::Generic::IEqualityComparer<T>
{
  public:
    using Self = ElementEqualityComparer;
    using Super = System::Object;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<ElementEqualityComparer>& t)
    {
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>());
    }
    explicit ElementEqualityComparer(qv::Uninit u) : Object(u) {}
    ElementEqualityComparer() = default;
    bool Equals(T a, T b) override
    {
        // T may be a reference to an interface such as IRebuildable, which declares no Equals, so
        // both sides are turned into plain object references before the virtual call.
        qv::Ref<System::Object> x = qv::ToObject(a.get());
        qv::Ref<System::Object> y = qv::ToObject(b.get());
        // Two nulls are equal and a null never equals an object. Settling this here also keeps the
        // call below from running on a null x.
        if (x.IsNull() || y.IsNull())
            return x.get() == y.get();
        return x->Equals(y);
    }
    int32_t GetHashCode(T v) override
    {
        qv::Ref<System::Object> x = qv::ToObject(v.get());
        // The 0 for null agrees with Equals, where null matches null.
        return x.IsNull() ? 0 : x->GetHashCode();
    }
    using Object::Equals;
    using Object::GetHashCode;
};

template <class T>
requires qv::kIsRefType<T> qv::TypeInfo ElementEqualityComparer<T>::s_Type
{
    "ElementEqualityComparer`1", "TarvoEngine.UI", &System::Object::s_Type,
        uint32_t(sizeof(ElementEqualityComparer<T>)), qv::kTypeInflated, qv::kTypeAttrPublic, qv::kElemGenericInst,
        nullptr, nullptr, &qv::DescribeThunk<ElementEqualityComparer<T>, &ElementEqualityComparer<T>::QvDescribe>,
        &qv::ConstructDefault<ElementEqualityComparer<T>>, &qv::ConstructUninit<ElementEqualityComparer<T>>, nullptr,
        nullptr, &g_ElementEqualityComparerDef
};

// Invariant between calls: for each index i, the map stores i under the item at m_List[i], and
// both collections have the same count. A change to one without the other makes later removals hit
// the wrong slot.
template <class T>
requires qv::kIsRefType<T>
class IndexedList final : public System::Object
{
  public:
    using Self = IndexedList;
    using Super = System::Object;
    using ItemList = System::Collections::Generic::List<T>;
    using IndexMap = System::Collections::Generic::Dictionary<T, int32_t>;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<IndexedList>& t)
    {
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>());
        t.Field("m_List", &IndexedList::m_List, qv::kFieldAttrPrivate);
        t.Field("m_IndexOf", &IndexedList::m_IndexOf, qv::kFieldAttrPrivate);
    }
    // Makes neither collection, unlike the two constructors below, so an object built this way
    // can't serve calls until both fields are set.
    explicit IndexedList(qv::Uninit u) : Object(u) {}
    IndexedList() : m_List(qv::New<ItemList>()), m_IndexOf(qv::New<IndexMap>(qv::New<IdentityComparer<T>>())) {}
    // Items compared by the given equality instead of identity.
    explicit IndexedList(qv::Ref<System::Collections::Generic::IEqualityComparer<T>> comparer)
        : m_List(qv::New<ItemList>()), m_IndexOf(qv::New<IndexMap>(comparer))
    {
    }

    // The item must not be present (the map refuses a duplicate with an argument error).
    void Add(T item)
    {
        // The map goes first: if it refuses a duplicate, the list is still untouched. Count is
        // read before the append, so with three items stored the new one is recorded at 3, the
        // slot it then takes.
        m_IndexOf->Add(item, m_List->Count());
        m_List->Add(item);
    }
    bool AddUnique(T item)
    {
        // A match leaves the stored item and its position as they are. Under value equality that
        // means the earlier object stays and the new, equal one is dropped.
        if (m_IndexOf->ContainsKey(item))
            return false;
        Add(item);
        return true;
    }
    bool Remove(T item)
    {
        int32_t index = -1;
        if (!m_IndexOf->TryGetValue(item, index))
            return false;
        RemoveAt(index);
        return true;
    }
    // A caller that removes while walking forward must look at the same index again, since the
    // former last item may now be there.
    void RemoveAt(int32_t index)
    {
        // Kept in a local because the slot may be overwritten below.
        T item = (*m_List)[index];
        m_IndexOf->Remove(item);
        const int32_t last = m_List->Count() - 1;
        // Removing index 1 from A, B, C, D moves D into slot 1, records D at 1 and drops slot 3,
        // leaving A, D, C. When the item is itself the last, this step must be skipped: set_Item
        // would put the key just removed back into the map.
        if (index != last)
        {
            T moved = (*m_List)[last];
            (*m_List)[index] = moved;
            m_IndexOf->set_Item(moved, index);
        }
        // Dropping the last slot shifts nothing, so the other recorded positions stay right.
        m_List->RemoveAt(last);
    }
    bool Contains(T item) { return m_IndexOf->ContainsKey(item); }
    int32_t IndexOf(T item)
    {
        int32_t index = -1;
        // The result flag decides, not the variable, because a failed lookup may overwrite it with
        // 0, which is a valid index.
        return m_IndexOf->TryGetValue(item, index) ? index : -1;
    }
    void Clear()
    {
        m_List->Clear();
        m_IndexOf->Clear();
    }
    void CopyTo(qv::Ref<qv::Array<T>> array, int32_t start)
    {
        if (array.IsNull())
            qv::ThrowArgumentNull("array");
        if (start < 0)
            qv::ThrowArgumentOutOfRange("arrayIndex");
        const int32_t n = m_List->Count();
        // Checked before the first write, so a refusal leaves the array unchanged. Length 5 and
        // start 3 leave room for 2, so three items are refused; a start beyond the end gives a
        // negative room and is refused even for an empty list.
        if (array->Length() - start < n)
            qv::ThrowArgument("Destination array was not long enough.");
        for (int32_t i = 0; i < n; ++i)
            array->Data()[start + i] = (*m_List)[i];
    }
    int32_t Count() const { return m_List->Count(); }
    bool IsReadOnly() const { return false; }
    T get_Item(int32_t index) { return m_List->get_Item(index); }
    // The new item must not be present elsewhere.
    void set_Item(int32_t index, T item)
    {
        T old = m_List->get_Item(index);
        // Removing the old key first lets an item be replaced by itself or by an equal one, which
        // Add would otherwise refuse.
        m_IndexOf->Remove(old);
        (*m_List)[index] = item;
        m_IndexOf->Add(item, index);
    }
    // The class library's list sort (not stable), then every item's new position.
    void Sort(qv::Ref<System::Comparison<T>> comparison)
    {
        // The map holds the old positions until the loop below ends, so the comparison must not
        // look up or change this list. If A, B, C becomes C, A, B, the loop stores C at 0, A at 1
        // and B at 2 under the existing keys.
        m_List->Sort(comparison);
        const int32_t n = m_List->Count();
        for (int32_t i = 0; i < n; ++i)
            m_IndexOf->set_Item((*m_List)[i], i);
    }
    // An insertion in the middle would shift each later item and invalidate its recorded position.
    [[noreturn]] void Insert(int32_t, T) { qv::ThrowNotSupported(Literals::kIndexedListInsert); }
    [[noreturn]] void GetEnumerator()
    {
        // A different exception type from Insert's, so a handler for one doesn't catch the other.
        qv::Raise(qv::New<System::NotImplementedException>(System::String::FromUtf8(Literals::kIndexedListEnumerate)));
    }

  private:
    // Both are made in the constructors and then changed in place, never replaced.
    qv::Ref<ItemList> m_List;
    qv::Ref<IndexMap> m_IndexOf;
};

template <class T>
requires qv::kIsRefType<T> qv::TypeInfo IndexedList<T>::s_Type
{
    "IndexedList`1", "TarvoEngine.UI", &System::Object::s_Type, uint32_t(sizeof(IndexedList<T>)), qv::kTypeInflated,
        qv::kTypeAttrPublic, qv::kElemGenericInst, nullptr, nullptr,
        &qv::DescribeThunk<IndexedList<T>, &IndexedList<T>::QvDescribe>, &qv::ConstructDefault<IndexedList<T>>,
        &qv::ConstructUninit<IndexedList<T>>, nullptr, nullptr, &g_IndexedListDef
};
} // namespace TarvoEngine::UI
