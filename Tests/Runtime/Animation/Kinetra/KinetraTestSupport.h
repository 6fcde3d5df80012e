#pragma once
// Constants and arrays for the runtime's tests: a constant from a list of types (each entry
// indexed by its position among its kind), owned records released at the end of the scope.
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/ValueArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace kinetra_test
{
using namespace kinetra;

inline memory::KinetraAllocator& TestAllocator()
{
    static memory::KinetraAllocator allocator(kMemAnimation);
    return allocator;
}

struct ConstantDeleter
{
    void operator()(ValueArrayConstant* c) const { DestroyValueArrayConstant(c, TestAllocator()); }
};
struct ArrayDeleter
{
    void operator()(ValueArray* v) const { DestroyValueArray(v, TestAllocator()); }
};
struct MaskDeleter
{
    void operator()(ValueArrayMask* m) const { DestroyValueArrayMask(m, TestAllocator()); }
};
struct WeightDeleter
{
    void operator()(ValueArrayWeight* w) const { DestroyValueArrayWeight(w, TestAllocator()); }
};
using ConstantPtr = std::unique_ptr<ValueArrayConstant, ConstantDeleter>;
using ArrayPtr = std::unique_ptr<ValueArray, ArrayDeleter>;
using MaskPtr = std::unique_ptr<ValueArrayMask, MaskDeleter>;
using WeightPtr = std::unique_ptr<ValueArrayWeight, WeightDeleter>;

// Entry i gets identifier 100 + i, the type given and the next index of its kind.
inline ConstantPtr MakeConstant(std::initializer_list<uint32_t> types)
{
    ValueArrayConstant* c = CreateValueArrayConstant(kLastType, static_cast<uint32_t>(types.size()), TestAllocator());
    uint32_t next[16] = {};
    uint32_t i = 0;
    for (uint32_t type : types)
    {
        ValueConstant& e = c->m_ValueArray[i];
        e.m_ID = 100 + i;
        e.m_Type = type;
        // Bools and triggers share one array.
        const uint32_t kind = type == kTriggerType ? kBoolType : type;
        e.m_Index = kind < 16 ? next[kind]++ : 0;
        ++i;
    }
    return ConstantPtr(c);
}

inline ArrayPtr MakeArray(const ValueArrayConstant* c)
{
    return ArrayPtr(CreateValueArray(c, TestAllocator()));
}
inline MaskPtr MakeMask(const ValueArrayConstant* c, bool value)
{
    MaskPtr m(CreateValueArrayMask(c, TestAllocator()));
    SetValueArrayMask(m.get(), value);
    return m;
}
inline WeightPtr MakeWeight(const ValueArrayConstant* c)
{
    return WeightPtr(CreateValueArrayWeight(c, TestAllocator()));
}
} // namespace kinetra_test
