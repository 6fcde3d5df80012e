#pragma once
// Value arrays: every animated value of one binding set (positions, quaternions, scales, floats,
// ints, bools and triggers), each addressed by a small index of its kind, with the constant that
// names them, the masks that say which values a source defines and the weight records of a blend.
// Records are made and freed through the allocator passed in (never kept); pointers inside are
// self-relative, so each record can be copied as bytes. Kernels allocate nothing, keep no state
// and check nothing: callers pass arrays made from one constant (ValueArrayCopy takes the smaller
// counts).
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/OffsetPtr.h"
#include "Runtime/Core/Math/Simd/Simd4.h"

#include <cstddef>
#include <cstdint>

namespace kinetra
{
// The m_Type codes; 2, 5 and anything else belong to no array and are skipped everywhere.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10,
};

struct ValueConstant
{
    uint32_t m_ID = 0; // a name identifier (NamedValues.h)
    uint32_t m_Type = kLastType;
    uint32_t m_Index = 0; // of the element in the array of its kind

    static const char* GetTypeString() { return "ValueConstant"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_ID, "m_ID");
        t.Transfer(m_Type, "m_Type");
        t.Transfer(m_Index, "m_Index");
    }
};
static_assert(sizeof(ValueConstant) == 12);

// The position of an entry is its value index (the maps of gather and scatter hold value indices).
struct ValueArrayConstant
{
    OffsetArray<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(m_ValueArray, "m_ValueArray"); }
};

// One 64-byte-aligned block: this header, then positions, quaternions and scales (16-aligned),
// floats, ints and bools back to back. Empty kinds hold null. Triggers share the bool array.
struct ValueArray
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;

    // The blob transfer routine (Memory.h).
    template <typename TF> void Transfer(TF& t);
};
static_assert(sizeof(ValueArray) == 96 && alignof(ValueArray) == 8);

// One flag per value; masks never cover bools or triggers. The flags lie in one block in the
// order of the fields; m_PositionValues addresses the block (also with no positions).
struct ValueArrayMask
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
};

// Per value the sum of the weights blended into it (for ints the largest weight seen). The int
// pair comes before the float pair here; the block holds positions, quaternions, scales, floats,
// ints, and m_PositionValues addresses it.
struct ValueArrayWeight
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

// The element counts a constant gives each kind (bools and triggers together).
struct ValueArrayCounts
{
    uint32_t position = 0, quaternion = 0, scale = 0, floats = 0, ints = 0, bools = 0;
};
ValueArrayCounts CountValueArrayConstant(const ValueArrayConstant& constant);
// The bytes of a value array block of these counts, computed in 64 bits.
uint64_t GetValueArrayBlockSize(const ValueArrayCounts& counts);

// ---- construction and release ----------------------------------------------------------------------

// `count` entries of the type, each with m_ID 0 and m_Index its own position; no entry block when
// the count is 0. Null when the allocator has no memory.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
// A constant of the first `count` entries of the source, copied as bytes.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* source, uint32_t count,
                                           memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

// Stored data (a controller's or an avatar's) is checked once, here: an index at or above its
// kind's count, or a value array block beyond 32 bits, refuses the constant with one error (null).
// Entries of unknown types are kept and skipped like everywhere else.
bool CheckValueArrayConstant(const ValueArrayConstant& constant);
// The block-size half of the check, on counts (one error when refused).
bool CheckValueArrayCounts(const ValueArrayCounts& counts);
ValueArrayConstant* CreateValueArrayConstantFromData(const ValueConstant* entries, uint32_t count,
                                                     memory::Allocator& allocator);

// Filled with the defaults: positions (0, 0, 0, 0), quaternions (0, 0, 0, 1), scales (1, 1, 1, 0),
// zeros elsewhere. Null when the allocator has no memory or the block would pass 32 bits.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator);

// ---- masks and weights -----------------------------------------------------------------------------

void SetValueArrayMask(ValueArrayMask* mask, bool value);
void ClearValueArrayMask(ValueArrayMask* mask);
// Destination counts.
void CopyValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source);
void AndValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source);
void InvertValueArrayMask(ValueArrayMask* mask);
void ClearValueArrayWeight(ValueArrayWeight* weights);
// The index of the first entry with the identifier; -1 for a null or empty constant or none. Inline:
// every condition of every transition looks its parameter up.
inline int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* entries = constant->m_ValueArray.data();
    for (uint32_t i = 0; i < constant->m_ValueArray.size(); ++i)
        if (entries[i].m_ID == id)
            return static_cast<int32_t>(i);
    return -1;
}

// ---- kernels ---------------------------------------------------------------------------------------

void ValueArrayCopy(const ValueArray* source, ValueArray* destination);
// map[i] is the source value feeding destination value i, or -1.
void ValueArrayGather(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                      const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map);
// map[i] is the destination value that source value i feeds, or -1.
void ValueArrayScatter(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                       const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map);
// Everything but bools, destination counts.
void ValueArrayMaskedCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);

// A weighted blend: ClearValueArrayMask(defined), one ValueArrayAccumulate per input of weight
// above 0, then ValueArrayCompleteBlend with the defaults. Quaternions join the running sum's
// hemisphere; ints take the input of the greatest weight (the earlier on a tie).
void ValueArrayAccumulate(ValueArray* destination, ValueArrayWeight* weights, ValueArrayMask* defined,
                          const ValueArray* source, const ValueArrayMask* sourceMask, float weight);
// Fills what the weights leave below 1 from the defaults (may be null), then normalises the masked
// quaternions.
void ValueArrayCompleteBlend(ValueArray* values, const ValueArrayMask* mask, const ValueArrayWeight* weights,
                             const ValueArray* defaults);
// One layer over the layers below it (bottom up; `untouched` starts all set and marks the values no
// layer wrote yet, which then start from the defaults). The layer's counts drive the loops.
void ValueArrayBlendLayer(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,
                          bool additive, ValueArray* output, ValueArrayMask* untouched, float weight);
// The target becomes its difference from the reference (target counts).
void ValueArraySubtract(const ValueArray* reference, ValueArray* target, const ValueArrayMask* mask);
// target += weight · (a − b); quaternions compose the weighted rotation from b to a (target counts).
void ValueArrayAddWeightedDifference(const ValueArray* a, const ValueArray* b, ValueArray* target,
                                     const ValueArrayMask* mask, float weight);
} // namespace kinetra
