#pragma once

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRecord.h"

namespace DataGen
{
// A new object of T with its defaults, made as the player's loader makes one; null when T cannot be made.
template <typename T> T* Make()
{
    auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (o != nullptr)
        o->ResetDefaults();
    return o;
}
} // namespace DataGen
