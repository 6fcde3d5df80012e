/*
 * Registers the non-generic collection types with the runtime's type system and implements
 * ArrayList, Hashtable and the object helpers they share. ArrayList works directly on the fields
 * of an inner generic list, and Hashtable forwards to an inner dictionary. Both CopyTo methods
 * validate through CheckCopyTo and then pass elements one by one to StoreObjectElement, which
 * enforces the class of the target array. CompareObjects supplies the order for ArrayList::Sort
 * when no comparer is given.
 */
#include "Platform/ClassLibrary/System/Collections/NonGeneric.h"

#include "Platform/ClassLibrary/System/Collections/ArrayList.h"
#include "Platform/ClassLibrary/System/Collections/Hashtable.h"

#include <cmath>
#include <string>

QV_DEFINE_INTERFACE(System::IComparable, "System", "IComparable")
{
    t.Method<&System::IComparable::CompareTo>("CompareTo",
                                              qv::kMethodAttrPublic | qv::kMethodAttrVirtual | qv::kMethodAttrAbstract);
}
QV_DEFINE_INTERFACE(System::Collections::ICollection, "System.Collections", "ICollection")
{
    // The interfaces listed in these descriptions repeat the C++ base classes, so a change to the
    // inheritance in the header has to be made here too.
    t.Interface<System::Collections::IEnumerable>();
}
QV_DEFINE_INTERFACE(System::Collections::IList, "System.Collections", "IList")
{
    t.Interface<System::Collections::ICollection>();
}
QV_DEFINE_INTERFACE(System::Collections::IDictionary, "System.Collections", "IDictionary")
{
    t.Interface<System::Collections::ICollection>();
}
QV_DEFINE_INTERFACE(System::Collections::IComparer, "System.Collections", "IComparer") {}
QV_DEFINE_INTERFACE(System::Collections::IDictionaryEnumerator, "System.Collections", "IDictionaryEnumerator")
{
    t.Interface<System::Collections::IEnumerator>();
}
QV_DEFINE_STRUCT(System::Collections::DictionaryEntry, "System.Collections", "DictionaryEntry",
                 qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
{
    t.Field("_key", &System::Collections::DictionaryEntry::_key, qv::kFieldAttrPrivate);
    t.Field("_value", &System::Collections::DictionaryEntry::_value, qv::kFieldAttrPrivate);
}
QV_DEFINE_TYPE_FULL(System::Collections::ArrayList, "System.Collections", "ArrayList", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
{
    t.Interface<System::Collections::IList>();
    t.Field("_list", &System::Collections::ArrayList::m_List, qv::kFieldAttrPrivate);
}
QV_DEFINE_TYPE_FULL(System::Collections::Hashtable, "System.Collections", "Hashtable", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
{
    t.Interface<System::Collections::IDictionary>();
    t.Field("_table", &System::Collections::Hashtable::m_Table, qv::kFieldAttrPrivate);
    // The two cached views are marked as not serialized; get_Keys and get_Values create them again
    // whenever the fields are null.
    t.Field("_keys", &System::Collections::Hashtable::m_Keys, qv::kFieldAttrPrivate | qv::kFieldAttrNotSerialized);
    t.Field("_values", &System::Collections::Hashtable::m_Values, qv::kFieldAttrPrivate | qv::kFieldAttrNotSerialized);
}
QV_DEFINE_NESTED_TYPE(System::Collections::HashtableEnumerator, System::Collections::Hashtable, "HashtableEnumerator")
{
    t.RuntimeLayout();
    t.Interface<System::Collections::IDictionaryEnumerator>();
}

namespace qv
{
namespace
{
[[noreturn]] void ThrowNotComparableTo(const TypeInfo* type)
{
    ThrowArgument(("Object must be of type " + std::string(type->name) + ".").c_str());
}

// Copies both values out of raw memory with memcpy, which avoids reading them through a pointer of
// an unrelated type.
template <class V> int32_t CompareNumbers(const void* a, const void* b)
{
    V x, y;
    std::memcpy(&x, a, sizeof(V));
    std::memcpy(&y, b, sizeof(V));
    return DefaultOrder<V>::Compare(x, y); // NaN lowest for floating point
}

// A boxed primitive or enum against another object of the same class.
int32_t CompareBoxedValues(const TypeInfo* type, const void* a, const void* b)
{
    // An enum is compared through its underlying type, so one based on uint8_t takes the kElemU1
    // case.
    const TypeInfo* t = type->IsEnum() && type->element != nullptr ? type->element : type;
    switch (t->elementKind)
    {
    case kElemBoolean:
        return CompareNumbers<bool>(a, b);
    case kElemChar:
        return CompareNumbers<char16_t>(a, b);
    case kElemI1:
        return CompareNumbers<int8_t>(a, b);
    case kElemU1:
        return CompareNumbers<uint8_t>(a, b);
    case kElemI2:
        return CompareNumbers<int16_t>(a, b);
    case kElemU2:
        return CompareNumbers<uint16_t>(a, b);
    case kElemI4:
        return CompareNumbers<int32_t>(a, b);
    case kElemU4:
        return CompareNumbers<uint32_t>(a, b);
    case kElemI8:
    // Native-sized integers share the 64-bit cases, signed here and unsigned below.
    case kElemI:
        return CompareNumbers<int64_t>(a, b);
    case kElemU8:
    case kElemU:
        return CompareNumbers<uint64_t>(a, b);
    case kElemR4:
        return CompareNumbers<float>(a, b);
    case kElemR8:
        return CompareNumbers<double>(a, b);
    default:
        ThrowArgument("At least one object must implement IComparable.");
    }
}

// Gate for CompareBoxedValues: only primitives and enums are compared by their raw bytes.
bool IsOrderedValueClass(const TypeInfo* t)
{
    return (t->flags & (kTypePrimitive | kTypeEnum)) != 0;
}
} // namespace

// Tries the rules in a fixed order: identity, null, string, the left object's IComparable, boxed
// values, then the right object's IComparable.
int32_t CompareObjects(Ref<System::Object> a, Ref<System::Object> b)
{
    // Also covers two nulls, and makes any object equal to itself even if its class has no order.
    if (a.get() == b.get())
        return 0;
    if (a.IsNull())
        return -1;
    if (b.IsNull())
        return 1;
    const TypeInfo* ta = a->GetClass();
    const TypeInfo* tb = b->GetClass();
    if (ta == &System::String::s_Type)
    {
        if (tb != &System::String::s_Type)
            ThrowNotComparableTo(ta);
        return CompareCurrentCulture(static_cast<System::String*>(a.get()), static_cast<System::String*>(b.get()));
    }
    if (auto* ca = dynamic_cast<System::IComparable*>(a.get()))
        return ca->CompareTo(b);
    if (IsOrderedValueClass(ta))
    {
        // The classes must match exactly, so two different enums are rejected even when their
        // underlying type is the same.
        if (tb != ta)
            ThrowNotComparableTo(ta);
        // The value inside a box is read 16 bytes from the start of the object, the same offset
        // StoreObjectElement uses.
        return CompareBoxedValues(ta, reinterpret_cast<const char*>(a.get()) + 16,
                                  reinterpret_cast<const char*>(b.get()) + 16);
    }
    // Only the right side knows an order, so it is asked with the operands swapped and the sign is
    // turned round: if b reports 1 against a, the result is -1.
    if (auto* cb = dynamic_cast<System::IComparable*>(b.get()))
        return -cb->CompareTo(a);
    // The left object has no order at this point, so the error names the class that a string,
    // primitive or enum on the right would have required.
    if (tb == &System::String::s_Type || IsOrderedValueClass(tb))
        ThrowNotComparableTo(tb);
    ThrowArgument("At least one object must implement IComparable.");
}

void StoreObjectElement(Ref<System::Array> array, int32_t index, Ref<System::Object> value)
{
    if (array.IsNull())
        ThrowNullReference();
    // The unsigned comparison rejects negative indexes as well: -1 becomes 4294967295, which is
    // above any length.
    if (uint32_t(index) >= uint32_t(array->Length()))
        ThrowIndexOutOfRange();
    const TypeInfo* element = array->GetClass()->element;
    if (element == nullptr || !element->IsValueType())
    {
        // A copy that cannot cast an element down to the array's class is a cast failure.
        if (element != nullptr && !value.IsNull() && !IsInstanceOf(value.get(), element))
            ThrowInvalidCast(value->GetClass(), element);
        StoreElement(array, index, value);
        return;
    }
    // There is no numeric widening: a boxed int32_t does not fit an int64_t element. A null is
    // reported as a failed cast from Object, since it has no class of its own.
    if (value.IsNull() || value->GetClass() != element)
        ThrowInvalidCast(value.IsNull() ? &System::Object::s_Type : value->GetClass(), element);
    int32_t size = element->ArrayElementSize();
    std::memcpy(array->ElementAddress(index, size), reinterpret_cast<const char*>(value.get()) + 16, size_t(size));
}

void CheckCopyTo(Ref<System::Array> array, int32_t index, int32_t count)
{
    if (array.IsNull())
        ThrowArgumentNull("array");
    if (index < 0)
        ThrowArgumentOutOfRange("arrayIndex");
    // Subtracting avoids the overflow that index + count could cause; index is already known not
    // to be negative. With length 5 and index 3, a count of 2 passes and 3 throws, and index 5 is
    // accepted for a count of 0.
    if (array->Length() - index < count)
        ThrowArgument("Destination array is not long enough to copy all the items in the collection. Check array "
                      "index and length.");
}
} // namespace qv

namespace System::Collections
{
// ---- ArrayList ----------------------------------------------------------------------------------
ArrayList::ArrayList() : m_List(qv::New<Items>()) {}
ArrayList::ArrayList(int32_t capacity) : m_List(qv::New<Items>(capacity)) {}

qv::Ref<ArrayList> ArrayList::FromCollection(qv::Ref<ICollection> c)
{
    // Checked here as well as in InsertRange because get_Count is called on the collection first.
    if (c.IsNull())
        qv::ThrowArgumentNull("c");
    qv::Ref<ArrayList> list = qv::New<ArrayList>(c->get_Count());
    list->AddRange(c);
    return list;
}

int32_t ArrayList::Add(qv::Ref<Object> value)
{
    m_List->Add(value);
    return m_List->_size - 1;
}

void ArrayList::AddRange(qv::Ref<ICollection> c)
{
    InsertRange(m_List->_size, c);
}

void ArrayList::InsertRange(int32_t index, qv::Ref<ICollection> c)
{
    if (c.IsNull())
        qv::ThrowArgumentNull("c");
    // An index equal to the size is allowed and appends, which is how AddRange uses this method.
    if (uint32_t(index) > uint32_t(m_List->_size))
        qv::ThrowArgumentOutOfRange("index");
    int32_t count = c->get_Count();
    // Nothing to insert leaves the version unchanged.
    if (count <= 0)
        return;
    // Copied first, so that a list inserted into itself inserts its old contents.
    qv::Ref<qv::Array<qv::Ref<Object>>> items = qv::Array<qv::Ref<Object>>::New(count);
    c->CopyTo(items, 0);
    qv::Ref<Items> list = m_List;
    // Grows to twice the capacity or to the exact need, whichever is larger: with size 3 and
    // capacity 4, adding 3 gives 8, while adding 10 gives 13.
    if (list->get_Capacity() < list->_size + count)
        list->set_Capacity(list->_size + count > 2 * list->get_Capacity() ? list->_size + count
                                                                          : 2 * list->get_Capacity());
    // Taken after the capacity change, so that the pointer refers to the array now in use.
    qv::Ref<Object>* d = list->_items->Data();
    // Moves the tail from its last item down, because going upwards would overwrite items not yet
    // moved. Inserting 1 item at index 0 of [a, b, c] moves c to 3, b to 2 and a to 1.
    for (int32_t i = list->_size - 1; i >= index; --i)
        d[i + count] = d[i];
    for (int32_t i = 0; i < count; ++i)
        d[index + i] = items->Data()[i];
    list->_size += count;
    list->_version++;
}

void ArrayList::RemoveRange(int32_t index, int32_t count)
{
    if (index < 0)
        qv::ThrowArgumentOutOfRange("index");
    if (count < 0)
        qv::ThrowArgumentOutOfRange("count");
    // Both arguments are known to be non-negative here, so the subtraction cannot overflow.
    if (m_List->_size - index < count)
        qv::ThrowArgument("Offset and length were out of bounds for the array or count is greater than the number of "
                          "elements from index to the end of the source collection.");
    m_List->RemoveRange(index, count);
}

int32_t ArrayList::IndexOf(qv::Ref<Object> value, int32_t startIndex)
{
    qv::Ref<Items> list = m_List;
    // A start equal to the size is valid and finds nothing, so searching an empty list from 0
    // returns -1.
    if (startIndex < 0 || startIndex > list->_size)
        qv::ThrowArgumentOutOfRange("startIndex");
    for (int32_t i = startIndex; i < list->_size; ++i)
        if (qv::DefaultEquality<qv::Ref<Object>>::Equals(list->_items->Data()[i], value))
            return i;
    return -1;
}

void ArrayList::Sort(qv::Ref<IComparer> comparer)
{
    qv::Ref<Items> list = m_List;
    // With fewer than two items no comparison is made, so a single object without an order does
    // not raise an exception. The version still advances below.
    if (list->_size > 1)
    {
        if (comparer.IsNull())
            qv::IntrospectiveSort(list->_items->Data(), 0, list->_size, list->_items->Length(),
                                  [](const qv::Ref<Object>& a, const qv::Ref<Object>& b)
                                  { return qv::CompareObjects(a, b); });
        else
            qv::IntrospectiveSort(list->_items->Data(), 0, list->_size, list->_items->Length(),
                                  [&](const qv::Ref<Object>& a, const qv::Ref<Object>& b)
                                  { return comparer->Compare(a, b); });
    }
    list->_version++;
}

qv::Ref<System::Array> ArrayList::ToArray(const qv::TypeInfo* elementClass)
{
    if (elementClass == nullptr)
        qv::ThrowArgumentNull("type");
    // The array has exactly the list's size, so the room check in CopyTo passes; an item that does
    // not fit elementClass raises the cast error from there.
    qv::Ref<System::Array> array = System::Array::CreateInstance(elementClass, m_List->_size);
    CopyTo(array, 0);
    return array;
}

void ArrayList::CopyTo(qv::Ref<System::Array> array, int32_t index)
{
    qv::Ref<Items> list = m_List;
    qv::CheckCopyTo(array, index, list->_size);
    // Items are stored one at a time, so a cast failure part of the way leaves the earlier ones in
    // the target array.
    for (int32_t i = 0; i < list->_size; ++i)
        qv::StoreObjectElement(array, index + i, list->_items->Data()[i]);
}

qv::Ref<IEnumerator> ArrayList::GetEnumerator()
{
    return qv::BoxEnumerator(Enumerator(this));
}

// ---- Hashtable ----------------------------------------------------------------------------------
Hashtable::Hashtable() : m_Table(qv::New<Table>()), m_Keys(nullptr), m_Values(nullptr) {}
Hashtable::Hashtable(int32_t capacity) : Hashtable()
{
    if (capacity < 0)
        qv::ThrowArgumentOutOfRange("capacity");
}

qv::Ref<Object> Hashtable::get_Item(qv::Ref<Object> key)
{
    // Starts as null and is returned that way for a missing key. A key stored with a null value
    // looks the same, so use ContainsKey to tell them apart.
    qv::Ref<Object> value;
    m_Table->TryGetValue(key, value); // null key: ArgumentNullException
    return value;
}

void Hashtable::Add(qv::Ref<Object> key, qv::Ref<Object> value)
{
    if (key.IsNull())
        qv::ThrowArgumentNull("key");
    // Tested before the inner Add so that the message can quote the key; the entry already stored
    // is left unchanged.
    if (m_Table->ContainsKey(key))
    {
        std::string k = qv::ValueToString(key)->ToUtf8();
        qv::ThrowArgument(
            ("Item has already been added. Key in dictionary: '" + k + "'  Key being added: '" + k + "'").c_str());
    }
    m_Table->Add(key, value);
}

qv::Ref<Hashtable::KeyCollection> Hashtable::get_Keys()
{
    // Created on first use and then reused, so repeated calls return the same view. The view
    // refers back to this table and reads it live, so it never needs rebuilding.
    if (m_Keys.IsNull())
        m_Keys = qv::New<KeyCollection>(this);
    return m_Keys;
}

qv::Ref<Hashtable::ValueCollection> Hashtable::get_Values()
{
    if (m_Values.IsNull())
        m_Values = qv::New<ValueCollection>(this);
    return m_Values;
}

void Hashtable::CopyTo(qv::Ref<System::Array> array, int32_t index)
{
    qv::CheckCopyTo(array, index, get_Count());
    Enumerator e(this);
    // Each entry is boxed as a DictionaryEntry, which StoreObjectElement keeps as a reference in
    // an object array and unpacks into a DictionaryEntry array.
    while (e.MoveNext())
        qv::StoreObjectElement(array, index++, qv::BoxOf(e.get_Current()));
}

qv::Ref<IEnumerator> Hashtable::GetEnumerator()
{
    return qv::New<HashtableEnumerator>(this).get();
}

qv::Ref<IDictionaryEnumerator> Hashtable::GetDictionaryEnumerator()
{
    return qv::New<HashtableEnumerator>(this).get();
}

DictionaryEntry HashtableEnumerator::get_Entry()
{
    // Key, Value and Current all go through this method, so this one check guards them all before
    // the first MoveNext and after the end.
    if (!m_E.Started() || m_E.Ended())
        qv::ThrowEnumerationNotStarted();
    return m_E.get_Current();
}

qv::Ref<Object> HashtableEnumerator::get_Current()
{
    return qv::BoxOf(get_Entry());
}
} // namespace System::Collections
