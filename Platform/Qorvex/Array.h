#pragma once
// One-dimensional managed arrays: header, bounds pointer (always null), int32 length at byte 24,
// elements from byte 32. The runtime class of an array is its header class ("T[]").
#include "Platform/Qorvex/New.h"

#include <cstdint>
#include <cstring>
#include <new>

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
[[noreturn]] void ThrowIndexOutOfRange();
[[noreturn]] void ThrowArrayTypeMismatch();
[[noreturn]] void ThrowOverflow();

// Element memory the collector must scan: anything but plain numbers and enums.
template <class T> constexpr bool kSlotHasRefs = !std::is_arithmetic_v<T> && !std::is_enum_v<T>;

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

void* AllocArrayMemory(const TypeInfo* arrayClass, int32_t length, size_t elementSize, bool hasRefs);

template <class T>
requires ManagedSlot<T> qv::Ref<Array<T>> Array<T>::New(int32_t length, const TypeInfo* arrayClass)
{
    void* mem = AllocArrayMemory(arrayClass, length, sizeof(T), kSlotHasRefs<T>);
    ::qv::SetPendingClass(arrayClass);
    auto* a = ::new (mem) Array(Uninit{});
    a->m_Length = length;
    return a;
}

// Reference element store with the covariance check of managed arrays: an array seen through a
// base element class (C# covariance) is handled as System::Array, never through another Array<T>.
void StoreElement(qv::Ref<System::Array> a, int32_t i, qv::Ref<System::Object> value);
} // namespace qv
