#pragma once
// Arrays of pointer-free elements that a native call writes whole at once: the heap does not clear
// their memory first (clearing a fresh 46 kB block of colours cost a third of a texture block
// read). The caller writes every element before the array reaches anything else.
#include "Platform/Qorvex/Array.h"

namespace qv
{
// An array of `arrayClass` (of `elementSize`-byte elements the collector does not scan), of the C++
// type recorded for the class, its elements as the heap left them.
System::Array* AllocArrayToFill(const TypeInfo* arrayClass, int32_t length, size_t elementSize);

template <class T>
requires(ManagedSlot<T> && !kSlotHasRefs<T>) qv::Ref<Array<T>> NewArrayToFill(int32_t length)
{
    return static_cast<Array<T>*>(AllocArrayToFill(TypeOf<Array<T>>(), length, sizeof(T)));
}
} // namespace qv
