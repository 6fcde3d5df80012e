/*
 * Implements a first-in first-out and a last-in first-out collection over managed arrays that are
 * allocated on the first insertion. Queue uses its array as a ring starting at _head, while Stack
 * fills its array from slot 0 and keeps the top at _size - 1. Removing an item overwrites its slot
 * with T(), so the array stops holding a reference to it. Insertions, removals and Clear advance
 * _version, which ForEach compares after each callback to detect a change made during the walk.
 */
#pragma once
// Queue<T> (circular buffer) and Stack<T>, growing as the class library does.
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"

namespace qv
{
extern TypeInfo g_QueueDef;
extern TypeInfo g_StackDef;
[[noreturn]] void ThrowCollectionModified();
[[noreturn]] void ThrowEmptyQueue();
[[noreturn]] void ThrowEmptyStack();
} // namespace qv

namespace System::Collections::Generic
{
template <class T>
requires qv::ManagedSlot<T>
class Queue final : public Object
{
  public:
    using Self = Queue;
    using Super = Object;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<Queue>& t) { qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>()); }

    explicit Queue(qv::Uninit u) : Object(u) {}
    Queue() : _array(nullptr), _head(0), _tail(0), _size(0), _version(0) {}

    int32_t get_Count() const { return _size; }
    int32_t Count() const { return _size; }
    void Enqueue(T item)
    {
        // A null array counts as capacity 0, so the first Enqueue takes the growth path and _array
        // is set before it is used below.
        int32_t capacity = _array ? _array->Length() : 0;
        if (_size == capacity)
        {
            // Capacity doubles but grows by at least 4: 0 gives 4, 4 gives 8, 8 gives 16. The
            // product is taken in 64 bits because capacity * 200 leaves the int32_t range at about
            // 10.7 million.
            int32_t next = int32_t(int64_t(capacity) * 200 / 100);
            if (next < capacity + 4)
                next = capacity + 4;
            SetCapacity(next);
        }
        _array->Data()[_tail] = item;
        // Wraps at the end of the array: with length 4, a tail of 3 moves to 0.
        _tail = (_tail + 1) % _array->Length();
        _size++;
        _version++;
    }
    T Dequeue()
    {
        if (_size == 0)
            qv::ThrowEmptyQueue();
        T r = _array->Data()[_head];
        _array->Data()[_head] = T();
        _head = (_head + 1) % _array->Length();
        _size--;
        _version++;
        return r;
    }
    T Peek()
    {
        if (_size == 0)
            qv::ThrowEmptyQueue();
        return _array->Data()[_head];
    }
    bool Contains(const T& item) const
    {
        // Logical position i is slot (_head + i) % length: with head 3 and length 4, the second
        // item is in slot 0. An empty queue never enters the loop, so a null array is not touched.
        for (int32_t i = 0; i < _size; ++i)
            if (qv::DefaultEquality<T>::Equals(_array->Data()[(_head + i) % _array->Length()], item))
                return true;
        return false;
    }
    void Clear()
    {
        // Only occupied slots are reset, and the array is kept, so the capacity survives a Clear.
        for (int32_t i = 0; i < _size; ++i)
            _array->Data()[(_head + i) % _array->Length()] = T();
        _head = _tail = _size = 0;
        _version++;
    }
    template <class F> void ForEach(F&& f)
    {
        int32_t version = _version;
        for (int32_t i = 0; i < _size; ++i)
        {
            f(_array->Data()[(_head + i) % _array->Length()]);
            // Checked straight after the callback, before another slot is read, so a change made
            // while visiting the last item also throws.
            if (version != _version)
                qv::ThrowCollectionModified();
        }
    }

  private:
    // Unrolls the ring into a new array, oldest item first: slots [c, d, a, b] with head 2 become
    // [a, b, c, d, ...] with head 0 and tail 4. The capacity must be above zero and not below
    // _size.
    void SetCapacity(int32_t capacity)
    {
        qv::Ref<qv::Array<T>> a = qv::Array<T>::New(capacity);
        for (int32_t i = 0; i < _size; ++i)
            a->Data()[i] = _array->Data()[(_head + i) % _array->Length()];
        _array = a;
        _head = 0;
        // A completely full array has its next free slot at 0, not one past the end.
        _tail = _size == capacity ? 0 : _size;
        _version++;
    }

    qv::Ref<qv::Array<T>> _array;
    int32_t _head;
    int32_t _tail;
    // Needed besides the two indexes, because _head equals _tail both when the queue is empty and
    // when it is full.
    int32_t _size;
    int32_t _version;
};

template <class T>
requires qv::ManagedSlot<T> qv::TypeInfo Queue<T>::s_Type
{
    "Queue`1", "System.Collections.Generic", &Object::s_Type, uint32_t(sizeof(Queue<T>)), qv::kTypeInflated,
        qv::kTypeAttrPublic | qv::kTypeAttrSerializable, qv::kElemGenericInst, nullptr, nullptr,
        &qv::DescribeThunk<Queue<T>, &Queue<T>::QvDescribe>, &qv::ConstructDefault<Queue<T>>,
        &qv::ConstructUninit<Queue<T>>, nullptr, nullptr, &qv::g_QueueDef
};

template <class T>
requires qv::ManagedSlot<T>
class Stack final : public Object
{
  public:
    using Self = Stack;
    using Super = Object;
    static qv::TypeInfo s_Type;
    static void QvDescribe(qv::TypeBuilder<Stack>& t) { qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>()); }

    explicit Stack(qv::Uninit u) : Object(u) {}
    Stack() : _array(nullptr), _size(0), _version(0) {}

    int32_t get_Count() const { return _size; }
    int32_t Count() const { return _size; }
    void Push(T item)
    {
        int32_t capacity = _array ? _array->Length() : 0;
        if (_size == capacity)
        {
            // On the first Push the source is null with a count of 0, and the capacity becomes 4;
            // later growth doubles it.
            _array = qv::Array<T>::NewFrom(_array.get(), _size, capacity == 0 ? 4 : capacity * 2);
        }
        _array->Data()[_size++] = item;
        _version++;
    }
    T Pop()
    {
        if (_size == 0)
            qv::ThrowEmptyStack();
        // Advanced only after the empty check, so a failed Pop leaves the version as it was.
        _version++;
        T r = _array->Data()[--_size];
        _array->Data()[_size] = T();
        return r;
    }
    T Peek()
    {
        if (_size == 0)
            qv::ThrowEmptyStack();
        return _array->Data()[_size - 1];
    }
    bool Contains(const T& item) const
    {
        for (int32_t i = _size - 1; i >= 0; --i)
            if (qv::DefaultEquality<T>::Equals(_array->Data()[i], item))
                return true;
        return false;
    }
    void Clear()
    {
        for (int32_t i = 0; i < _size; ++i)
            _array->Data()[i] = T();
        _size = 0;
        _version++;
    }
    // Top first, as the managed enumerator walks.
    template <class F> void ForEach(F&& f)
    {
        int32_t version = _version;
        for (int32_t i = _size - 1; i >= 0; --i)
        {
            f(_array->Data()[i]);
            if (version != _version)
                qv::ThrowCollectionModified();
        }
    }

  private:
    qv::Ref<qv::Array<T>> _array;
    // Live items occupy slots 0 to _size - 1; this is also the slot the next Push fills.
    int32_t _size;
    int32_t _version;
};

template <class T>
requires qv::ManagedSlot<T> qv::TypeInfo Stack<T>::s_Type
{
    "Stack`1", "System.Collections.Generic", &Object::s_Type, uint32_t(sizeof(Stack<T>)), qv::kTypeInflated,
        qv::kTypeAttrPublic | qv::kTypeAttrSerializable, qv::kElemGenericInst, nullptr, nullptr,
        &qv::DescribeThunk<Stack<T>, &Stack<T>::QvDescribe>, &qv::ConstructDefault<Stack<T>>,
        &qv::ConstructUninit<Stack<T>>, nullptr, nullptr, &qv::g_StackDef
};
} // namespace System::Collections::Generic
