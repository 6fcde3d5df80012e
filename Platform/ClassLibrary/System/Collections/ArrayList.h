#pragma once
// ArrayList: a list of objects (null allowed) over a List<object>, whose item array the collector
// scans. Items compare with their Equals; Sort uses Comparer.Default or an IComparer; changing the
// list while it is enumerated makes the next MoveNext throw InvalidOperationException.
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Collections/NonGeneric.h"

namespace System::Collections
{
class ArrayList : public Object, public IList
{
    QV_CLASS(ArrayList, Object)
  public:
    using Items = Generic::List<qv::Ref<Object>>;

    ArrayList();
    explicit ArrayList(int32_t capacity);
    // The elements of `c`, in its order (ArgumentNullException for null).
    static qv::Ref<ArrayList> FromCollection(qv::Ref<ICollection> c);

    int32_t get_Count() override { return m_List->_size; }
    int32_t Count() { return m_List->_size; }
    int32_t get_Capacity() { return m_List->get_Capacity(); }
    void set_Capacity(int32_t value) { m_List->set_Capacity(value); }
    qv::Ref<Object> get_Item(int32_t index) { return m_List->get_Item(index); }
    void set_Item(int32_t index, qv::Ref<Object> value) { m_List->set_Item(index, value); }

    // Index of the added item.
    int32_t Add(qv::Ref<Object> value);
    void AddRange(qv::Ref<ICollection> c);
    void Insert(int32_t index, qv::Ref<Object> value) { m_List->Insert(index, value); }
    void InsertRange(int32_t index, qv::Ref<ICollection> c);
    // Removes the first item equal to `obj`; nothing when there is none.
    void Remove(qv::Ref<Object> obj) { m_List->Remove(obj); }
    void RemoveAt(int32_t index) { m_List->RemoveAt(index); }
    void RemoveRange(int32_t index, int32_t count);
    int32_t IndexOf(qv::Ref<Object> value) { return m_List->IndexOf(value); }
    int32_t IndexOf(qv::Ref<Object> value, int32_t startIndex);
    int32_t LastIndexOf(qv::Ref<Object> value) { return m_List->LastIndexOf(value); }
    bool Contains(qv::Ref<Object> item) { return m_List->Contains(item); }
    void Clear() { m_List->Clear(); }
    void Reverse() { m_List->Reverse(); }
    // Introspective sort (not stable) with Comparer.Default; a failing comparison raises
    // InvalidOperationException with the cause as inner exception.
    void Sort() { Sort(nullptr); }
    void Sort(qv::Ref<IComparer> comparer);
    qv::Ref<qv::Array<qv::Ref<Object>>> ToArray() { return m_List->ToArray(); }
    // An array of the given element class (InvalidCastException for an item that does not fit).
    qv::Ref<System::Array> ToArray(const qv::TypeInfo* elementClass);
    void CopyTo(qv::Ref<System::Array> array, int32_t index) override;
    qv::Ref<IEnumerator> GetEnumerator() override;

    // The struct enumerator of range-for: the list's, so its version checks hold.
    class Enumerator : public Items::Enumerator
    {
      public:
        explicit Enumerator(qv::Ref<ArrayList> list) : Items::Enumerator(list->m_List) {}
    };

  private:
    qv::Ref<Items> m_List;
};
} // namespace System::Collections
