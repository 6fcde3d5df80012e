#pragma once
// One-dimensional managed arrays: header, bounds pointer (always null), int32 length at byte 24,
// elements from byte 32. The runtime class of an array is its header class ("T[]").
#include "Platform/Qorvex/New.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace System
{
class Array : public Object
{
    QV_CLASS(Array, Object)
  public:
    int32_t get_Length() const { return m_Length; }
    int32_t Length() const { return m_Length; }
    void* ElementAddress(int32_t i, int32_t elementSize)
    {
        return reinterpret_cast<char*>(this) + 32 + ptrdiff_t(i) * elementSize;
    }
    // Creates a zero-filled array of a class known at run time.
    static qv::Ref<Array> CreateInstance(const qv::TypeInfo* elementClass, int32_t length);

  protected:
    Array() : m_Bounds(nullptr), m_Length(0), m_Pad(0) {}
    void* m_Bounds;
    int32_t m_Length;
    int32_t m_Pad;
};
static_assert(sizeof(Array) == 32);
} // namespace System

namespace qv
{
[[noreturn]] void ThrowArgumentOutOfRange(const char* paramName);
[[noreturn]] void ThrowIndexOutOfRange();
[[noreturn]] void ThrowArrayTypeMismatch();
[[noreturn]] void ThrowOverflow();

// Element memory the collector must scan: anything but plain numbers, enums and pointer-free structs.
template <class T>
constexpr bool kSlotHasRefs = !std::is_arithmetic_v<T> && !std::is_enum_v<T> && !DeclaredPointerFree<T>;

template <class T>
requires ManagedSlot<T>
class Array final : public System::Array
{
  public:
    using Self = Array;
    using Element = T;
    explicit Array(Uninit) {}

    T* Data() { return std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(this) + 32)); }
    const T* Data() const { return std::launder(reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + 32)); }
    T& operator[](int32_t i)
    {
        if (uint32_t(i) >= uint32_t(m_Length))
            ThrowIndexOutOfRange();
        return Data()[i];
    }
    const T& operator[](int32_t i) const
    {
        if (uint32_t(i) >= uint32_t(m_Length))
            ThrowIndexOutOfRange();
        return Data()[i];
    }
    T* begin() { return Data(); }
    T* end() { return Data() + m_Length; }

    static qv::Ref<Array> New(int32_t length) { return New(length, ArrayClassOf(TypeOf<T>())); }
    static qv::Ref<Array> New(int32_t length, const TypeInfo* arrayClass);
    // A new array of `length` holding copies of `source`'s first `count` elements, the rest
    // default: a growing collection's step, which clears only the part it does not copy.
    static qv::Ref<Array> NewFrom(const Array* source, int32_t count, int32_t length);
};

template <class T>
requires ManagedSlot<T>
void ConstructArrayUninit(void* memory)
{
    ::new (memory) Array<T>(Uninit{});
}
// Records the C++ type of the arrays of an array class (the first record wins), so that arrays
// made from the class at run time (System.Array.CreateInstance) are objects of that type.
const TypeInfo* RecordArrayConstructor(const TypeInfo* arrayClass, Constructor construct);

template <class T>
requires ManagedSlot<T>
struct TypeOfTraits<Array<T>>
{
    static const TypeInfo* Get()
    {
        static const TypeInfo* const arrayClass =
            RecordArrayConstructor(ArrayClassOf(TypeOf<T>()), &ConstructArrayUninit<T>);
        return arrayClass;
    }
};

// `filled` leading elements are left for the caller to write (see Heap::Alloc).
void* AllocArrayMemory(const TypeInfo* arrayClass, int32_t length, size_t elementSize, bool hasRefs,
                       int32_t filled = 0);

template <class T>
requires ManagedSlot<T> qv::Ref<Array<T>> Array<T>::New(int32_t length, const TypeInfo* arrayClass)
{
    void* mem = AllocArrayMemory(arrayClass, length, sizeof(T), kSlotHasRefs<T>);
    ::qv::SetPendingClass(arrayClass);
    auto* a = ::new (mem) Array(Uninit{});
    a->m_Length = length;
    return a;
}

template <class T>
requires ManagedSlot<T> qv::Ref<Array<T>> Array<T>::NewFrom(const Array* source, int32_t count, int32_t length)
{
    if (count < 0 || count > length || (count > 0 && (source == nullptr || count > source->m_Length)))
        ThrowArgumentOutOfRange("count");
    const TypeInfo* arrayClass = ArrayClassOf(TypeOf<T>());
    void* mem = AllocArrayMemory(arrayClass, length, sizeof(T), kSlotHasRefs<T>, count);
    ::qv::SetPendingClass(arrayClass);
    auto* a = ::new (mem) Array(Uninit{});
    a->m_Length = length;
    T* data = a->Data();
    const T* from = count > 0 ? source->Data() : nullptr;
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        if (count > 0)
            std::memcpy(static_cast<void*>(data), static_cast<const void*>(from), sizeof(T) * size_t(count));
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
            data[i] = from[i];
    }
    return a;
}

// Reference element store with the covariance check of managed arrays: an array seen through a
// base element class (C# covariance) is handled as System::Array, never through another Array<T>.
void StoreElement(qv::Ref<System::Array> a, int32_t i, qv::Ref<System::Object> value);
} // namespace qv
