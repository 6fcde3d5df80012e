#pragma once
// The non-generic collection interfaces (ICollection, IList, IDictionary, IComparer,
// IDictionaryEnumerator), IComparable,
// DictionaryEntry, and the default object comparer that ArrayList.Sort uses.
#include "Platform/ClassLibrary/System/Collections/Generic/Enumerable.h"

namespace System
{
// Objects with a natural order (C# IComparable): CompareTo gives <0, 0 or >0, and raises
// ArgumentException for an object of a class it cannot compare with.
class IComparable
{
    QV_INTERFACE(IComparable)
  public:
    virtual int32_t CompareTo(qv::Ref<Object> other) = 0;

  protected:
    ~IComparable() = default;
};
} // namespace System

namespace System::Collections
{
// A sized enumerable that copies its elements into an array.
class ICollection : public IEnumerable
{
    QV_INTERFACE(ICollection)
  public:
    virtual int32_t get_Count() = 0;
    virtual void CopyTo(qv::Ref<System::Array> array, int32_t index) = 0;

  protected:
    ~ICollection() = default;
};

// Index-addressed and keyed collections; the members scripts call live on the classes for now.
class IList : public ICollection
{
    QV_INTERFACE(IList)
  protected:
    ~IList() = default;
};
class IDictionary : public ICollection
{
    QV_INTERFACE(IDictionary)
  protected:
    ~IDictionary() = default;
};

// Orders two objects (ArrayList.Sort(IComparer)).
class IComparer
{
    QV_INTERFACE(IComparer)
  public:
    virtual int32_t Compare(qv::Ref<Object> a, qv::Ref<Object> b) = 0;

  protected:
    ~IComparer() = default;
};

// A key and its value, as a Hashtable enumerates them.
struct DictionaryEntry
{
    QV_STRUCT(DictionaryEntry)
    qv::Ref<Object> _key;
    qv::Ref<Object> _value;
    qv::Ref<Object> get_Key() const { return _key; }
    qv::Ref<Object> get_Value() const { return _value; }
};

// A Hashtable's enumerator: Current is the boxed DictionaryEntry; Key, Value and Entry read it
// unboxed. All raise InvalidOperationException before the first MoveNext and after the last.
class IDictionaryEnumerator : public IEnumerator
{
    QV_INTERFACE(IDictionaryEnumerator)
  public:
    virtual qv::Ref<Object> get_Key() = 0;
    virtual qv::Ref<Object> get_Value() = 0;
    virtual DictionaryEntry get_Entry() = 0;

  protected:
    ~IDictionaryEnumerator() = default;
};
} // namespace System::Collections

namespace qv
{
// Comparer.Default on objects: null first; strings by the current culture; IComparable objects
// and boxed primitives and enums by their value (another class raises ArgumentException); anything
// else raises ArgumentException ("At least one object must implement IComparable.").
int32_t CompareObjects(Ref<System::Object> a, Ref<System::Object> b);
// Stores an object into element `index` of an array of any class: references with the array's
// covariance check, values unboxed from a box of exactly the element class (else
// InvalidCastException).
void StoreObjectElement(Ref<System::Array> array, int32_t index, Ref<System::Object> value);
// The shared argument checks of ICollection.CopyTo: null array, negative index, too little room.
void CheckCopyTo(Ref<System::Array> array, int32_t index, int32_t count);
} // namespace qv
