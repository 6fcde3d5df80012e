#pragma once
// The game's growable list: the backing array and the live count are public, so that hot code
// fills the array directly and hands it to the engine without a copy. Capacity doubles from 32 and
// never shrinks on its own; Clear keeps the array. One definition serves reference elements and
// the value elements of widget geometry (Color32, Vector2, Vector3, Vector4).
#include "Platform/ClassLibrary/System/Collections/Generic/Enumerable.h"
#include "Platform/ClassLibrary/System/Delegates.h"
#include "Platform/Qorvex/Exception.h"

#include <algorithm>

namespace Game
{
extern qv::TypeInfo g_FlatListDef;

template <class T>
requires qv::ManagedSlot<T>
class FlatList final : public System::Object, public virtual System::Collections::Generic::IEnumerable<T>
{
  public:
    using Self = FlatList;
    using Super = System::Object;
    static qv::TypeInfo s_Type;
    static constexpr int32_t kMinimumCapacity = 32;
    static void QvDescribe(qv::TypeBuilder<FlatList>& t)
    {
        qv::AppendMeta(t.Type().genericArgs, qv::TypeOf<T>());
        t.template Interface<System::Collections::Generic::IEnumerable<T>>();
        t.Field("storage", &FlatList::storage, qv::kFieldAttrPublic);
        t.Field("used", &FlatList::used, qv::kFieldAttrPublic);
    }

    explicit FlatList(qv::Uninit u) : Object(u) {}
    FlatList() : storage(nullptr), used(0) {}

    // The index must lie within the array (not within `used`).
    T Get(int32_t i) { return Slot(i); }
    void Set(int32_t i, T value) { Slot(i) = value; }

    void Add(T item)
    {
        // The array and the count read once: hot geometry code adds in long runs.
        qv::Ref<qv::Array<T>> s = storage;
        const int32_t n = used;
        if (s.IsNull() || n == s->Length())
        {
            Grow();
            s = storage;
        }
        s->Data()[n] = item;
        used = n + 1;
    }
    // Before the element at index; at or past `used` appends, below 0 inserts at the front.
    void Insert(int32_t index, T item)
    {
        if (storage.IsNull() || used == storage->Length())
            Grow();
        if (index >= used)
        {
            Add(item);
            return;
        }
        if (index < 0)
            index = 0;
        T* data = storage->Data();
        for (int32_t i = used - 1; i >= index; --i)
            data[i + 1] = data[i];
        data[index] = item;
        ++used;
    }
    bool Contains(T item)
    {
        if (storage.IsNull() || used < 1)
            return false;
        for (int32_t i = 0; i < used; ++i)
            if (ElementEquals(storage->Data()[i], item))
                return true;
        return false;
    }
    bool Remove(T item)
    {
        if (storage.IsNull())
            return false;
        for (int32_t i = 0; i < used; ++i)
            if (DefaultEquals(storage->Data()[i], item))
            {
                RemoveSlot(i);
                return true;
            }
        return false;
    }
    // Outside the live elements (a negative index too), or without an array: nothing.
    void RemoveAt(int32_t index)
    {
        if (storage.IsNull() || index >= used || index < 0)
            return;
        RemoveSlot(index);
    }
    T Pop()
    {
        if (storage.IsNull() || used == 0)
            return T();
        --used;
        T item = storage->Data()[used];
        storage->Data()[used] = T();
        return item;
    }
    void Clear() { used = 0; }
    void Release()
    {
        used = 0;
        storage = nullptr;
    }
    void Trim()
    {
        if (used <= 0)
        {
            storage = nullptr;
            return;
        }
        if (used < storage->Length())
        {
            qv::Ref<qv::Array<T>> fitted = qv::Array<T>::New(used);
            for (int32_t i = 0; i < used; ++i)
                fitted->Data()[i] = storage->Data()[i];
            storage = fitted;
        }
    }
    // The array itself once it fits (no copy); null for an empty list.
    qv::Ref<qv::Array<T>> TrimmedStorage()
    {
        Trim();
        return storage;
    }
    // Bubble passes until one swaps nothing: stable; fewer than two elements call nothing.
    void Sort(qv::Ref<System::Comparison<T>> comparison)
    {
        bool changed = true;
        while (changed)
        {
            changed = false;
            for (int32_t i = 1; i < used; ++i)
            {
                T* data = storage->Data();
                if (comparison->Invoke(data[i - 1], data[i]) > 0)
                {
                    std::swap(data[i - 1], data[i]);
                    changed = true;
                }
            }
        }
    }

    // Live: `used` and `storage` are read at every step, so elements added meanwhile are yielded;
    // no modification check. It cannot be reset.
    class Enumerator
    {
      public:
        explicit Enumerator(qv::Ref<FlatList> list) : m_List(list) {}
        bool MoveNext()
        {
            FlatList& l = *m_List;
            if (m_Index < 0 || (m_Index == 0 && l.storage.IsNull()) || m_Index >= l.used)
            {
                m_Index = -1;
                m_Current = T();
                return false;
            }
            if (l.storage.IsNull())
                qv::ThrowNullReference();
            m_Current = l.storage->Data()[m_Index];
            ++m_Index;
            m_Started = true;
            return true;
        }
        T get_Current() const { return m_Current; }
        [[noreturn]] void Reset() { qv::ThrowNotSupported("FlatList enumeration cannot be reset"); }
        void Dispose()
        {
            m_Index = -1;
            m_Current = T();
        }
        bool Started() const { return m_Started; }
        bool Ended() const { return m_Index < 0; }

      private:
        qv::Ref<FlatList> m_List;
        int32_t m_Index = 0;
        bool m_Started = false;
        T m_Current{};
    };
    qv::Ref<System::Collections::Generic::IEnumerator<T>> GetEnumerator() override
    {
        return qv::BoxEnumerator(Enumerator(this));
    }

    qv::Ref<qv::Array<T>> storage;
    int32_t used;

  private:
    T& Slot(int32_t i)
    {
        if (storage.IsNull())
            qv::ThrowNullReference();
        if (i < 0 || i >= storage->Length())
            qv::ThrowIndexOutOfRange();
        return storage->Data()[i];
    }
    void Grow()
    {
        int32_t capacity = kMinimumCapacity;
        if (!storage.IsNull())
            capacity = std::max(storage->Length() * 2, kMinimumCapacity);
        // The whole array, not only `used`: slots past the count keep what direct fills wrote.
        const int32_t kept = !storage.IsNull() && used > 0 ? storage->Length() : 0;
        storage = qv::Array<T>::NewFrom(storage.get(), kept, capacity);
    }
    // The vacated last slot keeps the former last element.
    void RemoveSlot(int32_t index)
    {
        --used;
        T* data = storage->Data();
        data[index] = T();
        for (int32_t i = index; i < used; ++i)
            data[i] = data[i + 1];
    }
    // Contains: the element's own equality (an absent reference element raises).
    static bool ElementEquals(const T& element, const T& item)
    {
        if constexpr (qv::kIsRefType<T>)
        {
            if (element.IsNull())
                qv::ThrowNullReference();
            return element->Equals(item);
        }
        else
            return element.Equals(item);
    }
    // Remove: the platform's default equality (two absent references are equal).
    static bool DefaultEquals(const T& element, const T& item)
    {
        if constexpr (qv::kIsRefType<T>)
            return element.IsNull() ? item.IsNull() : element->Equals(item);
        else
            return element.Equals(item);
    }
};

template <class T>
requires qv::ManagedSlot<T> qv::TypeInfo FlatList<T>::s_Type
{
    "FlatList`1", "", &System::Object::s_Type, uint32_t(sizeof(FlatList<T>)),
        qv::kTypeInflated | qv::kTypeRuntimeLayout, // the interface part follows the fields
        qv::kTypeAttrPublic, qv::kElemGenericInst, nullptr, nullptr,
        &qv::DescribeThunk<FlatList<T>, &FlatList<T>::QvDescribe>, &qv::ConstructDefault<FlatList<T>>,
        &qv::ConstructUninit<FlatList<T>>, nullptr, nullptr, &g_FlatListDef
};
} // namespace Game
