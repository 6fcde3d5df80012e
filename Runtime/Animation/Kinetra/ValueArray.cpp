/*
 * Turns a list of typed value descriptions into storage for the values, and copies, masks and
 * remaps that storage. A constant holds one type and index per value; counting its entries per
 * kind gives the sizes from which value arrays, masks and weights are built, so objects made from
 * the same constant line up element by element. Value arrays live in a single block, while masks
 * and weights are a record plus one shared element block, and have no flags for bools and
 * triggers. The copy and mask functions do no bounds checks on indices, so a constant from outside
 * data should first pass through the checking functions here. What is created here must go back to
 * the same allocator through the matching destroy function.
 */
#include "Runtime/Animation/Kinetra/ValueArray.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"

#include <cstring>
#include <new>

namespace kinetra
{
namespace
{
// Rounds up to the next multiple of a power-of-two alignment; the mask trick fails for other
// alignments. With 16, a value of 20 becomes 35 and masks down to 32, while 32 stays 32.
uint64_t AlignUp(uint64_t v, uint64_t alignment)
{
    return (v + alignment - 1) & ~(alignment - 1);
}

// Byte positions of each kind inside a value array block.
struct ValueArrayLayout
{
    uint64_t positions, quaternions, scales, floats, ints, bools, size;
};

// Places the kinds back to back after the header, ordered by falling element size, so only the
// start needs aligning and no padding is needed between kinds. With P as the aligned header size
// and 16-byte float4, one position, two floats and three bools give floats at P+16, ints and bools
// at P+24 and a size of P+27. The 64-bit arithmetic keeps any 32-bit counts from wrapping, which
// lets callers compare the size with UINT32_MAX.
ValueArrayLayout LayOut(const ValueArrayCounts& c)
{
    ValueArrayLayout l;
    l.positions = AlignUp(sizeof(ValueArray), 16);
    l.quaternions = l.positions + uint64_t(c.position) * sizeof(float4);
    l.scales = l.quaternions + uint64_t(c.quaternion) * sizeof(float4);
    l.floats = l.scales + uint64_t(c.scale) * sizeof(float4);
    l.ints = l.floats + uint64_t(c.floats) * sizeof(float);
    l.bools = l.ints + uint64_t(c.ints) * sizeof(int32_t);
    l.size = l.bools + uint64_t(c.bools);
    return l;
}

// A kind without elements gets null, because its offset would otherwise be the address where the
// next kind starts.
template <typename T> void PointAt(OffsetPtr<T>& field, uint8_t* block, uint64_t offset, uint32_t count)
{
    field.Set(count != 0 ? reinterpret_cast<T*>(block + offset) : nullptr);
}

// Maps a type to the counter of the array that stores it, or null for a type with no array. It
// must group types the same way as CopyValue does: bools and triggers share one array and so one
// index range.
uint32_t* CountOf(ValueArrayCounts& c, uint32_t type)
{
    switch (type)
    {
    case kPositionType:
        return &c.position;
    case kQuaternionType:
        return &c.quaternion;
    case kScaleType:
        return &c.scale;
    case kFloatType:
        return &c.floats;
    case kIntType:
        return &c.ints;
    case kBoolType:
    case kTriggerType:
        return &c.bools;
    default:
        return nullptr;
    }
}

template <typename T>
void CopyElements(const OffsetPtr<T>& from, uint32_t fromCount, OffsetPtr<T>& to, uint32_t toCount)
{
    // The shorter side decides, so surplus destination elements keep their old values. Source and
    // destination must not overlap, as memcpy does not allow it.
    const uint32_t n = fromCount < toCount ? fromCount : toCount;
    if (n != 0)
        memcpy(static_cast<void*>(to.Get()), from.Get(), size_t(n) * sizeof(T));
}

// The element of value `entry` in the array of its kind; false for types of no array.
bool CopyValue(const ValueConstant& from, const ValueArray& source, const ValueConstant& to, ValueArray& destination)
{
    // Only the source type selects the array, so callers must make sure both entries have the same
    // type. Neither index is compared with the element counts.
    switch (from.m_Type)
    {
    case kPositionType:
        destination.m_PositionValues[to.m_Index] = source.m_PositionValues[from.m_Index];
        return true;
    case kQuaternionType:
        destination.m_QuaternionValues[to.m_Index] = source.m_QuaternionValues[from.m_Index];
        return true;
    case kScaleType:
        destination.m_ScaleValues[to.m_Index] = source.m_ScaleValues[from.m_Index];
        return true;
    case kFloatType:
        destination.m_FloatValues[to.m_Index] = source.m_FloatValues[from.m_Index];
        return true;
    case kIntType:
        destination.m_IntValues[to.m_Index] = source.m_IntValues[from.m_Index];
        return true;
    case kBoolType:
    case kTriggerType:
        destination.m_BoolValues[to.m_Index] = source.m_BoolValues[from.m_Index];
        return true;
    default:
        return false;
    }
}

// Rewrites each flag with op(index, current flag), which lets one loop serve setting, copying,
// combining and inverting. With a count of zero the pointer is never dereferenced, so it may be
// null.
template <typename T> void SetFlags(OffsetPtr<bool>& flags, uint32_t count, T op)
{
    bool* f = flags.Get();
    for (uint32_t i = 0; i < count; ++i)
        f[i] = op(i, f[i]);
}
} // namespace

// Counts entries by type and ignores their indices; types without an array are skipped. The tally
// depends on a default-constructed ValueArrayCounts starting at zero.
ValueArrayCounts CountValueArrayConstant(const ValueArrayConstant& constant)
{
    ValueArrayCounts counts;
    const ValueConstant* entries = constant.m_ValueArray.data();
    for (uint32_t i = 0; i < constant.m_ValueArray.size(); ++i)
        if (uint32_t* count = CountOf(counts, entries[i].m_Type))
            ++*count;
    return counts;
}

// The size includes the header, so it is above zero even when all counts are zero.
uint64_t GetValueArrayBlockSize(const ValueArrayCounts& counts)
{
    return LayOut(counts).size;
}

// Gives every entry the same type and numbers the indices in order: a count of 3 yields indices 0,
// 1 and 2, a dense range for that type. A count of zero succeeds with no entry block. Null means
// an allocation failed.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(ValueArrayConstant), 8);
    if (header == nullptr)
        return nullptr;
    ValueArrayConstant* constant = new (header) ValueArrayConstant();
    if (count == 0)
        return constant;
    void* block = allocator.Allocate(size_t(count) * sizeof(ValueConstant), 4);
    if (block == nullptr)
    {
        // The header is already allocated at this point and would leak if only null were returned.
        allocator.Deallocate(header);
        return nullptr;
    }
    ValueConstant* entries = static_cast<ValueConstant*>(block);
    for (uint32_t i = 0; i < count; ++i)
        new (entries + i) ValueConstant{0, type, i};
    constant->m_ValueArray.m_Count = count;
    constant->m_ValueArray.m_Data.Set(entries);
    return constant;
}

// The source must hold at least count entries; with a count of zero it is not read at all.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* source, uint32_t count,
                                           memory::Allocator& allocator)
{
    // The type passed here is only a placeholder, since the memcpy below overwrites every entry.
    ValueArrayConstant* constant = CreateValueArrayConstant(kLastType, count, allocator);
    if (constant != nullptr && count != 0)
        memcpy(constant->m_ValueArray.data(), source->m_ValueArray.data(), size_t(count) * sizeof(ValueConstant));
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The entries go first, because their address is stored inside the constant.
    allocator.Deallocate(constant->m_ValueArray.data());
    allocator.Deallocate(constant);
}

// Applies the same size limit as CreateValueArray, but logs the refusal, so oversized data can be
// reported before anything is allocated.
bool CheckValueArrayCounts(const ValueArrayCounts& counts)
{
    const uint64_t size = GetValueArrayBlockSize(counts);
    if (size <= UINT32_MAX)
        return true;
    ErrorString(Format("Value array constant refused: its values need %llu bytes", (unsigned long long)size).c_str());
    return false;
}

// Every index must be below the number of entries of its kind, since that number is the length of
// the array CreateValueArray makes. Two positions with indices 0 and 2 are refused, because 2 is
// not below 2. Repeated indices pass, so two values may share an element. Types without an array
// are not checked.
bool CheckValueArrayConstant(const ValueArrayConstant& constant)
{
    const ValueArrayCounts counts = CountValueArrayConstant(constant);
    if (!CheckValueArrayCounts(counts))
        return false;
    // CountOf takes a non-const reference, so the lookup works on a copy; nothing changes the
    // numbers.
    ValueArrayCounts bounds = counts;
    const ValueConstant* entries = constant.m_ValueArray.data();
    for (uint32_t i = 0; i < constant.m_ValueArray.size(); ++i)
    {
        const uint32_t* count = CountOf(bounds, entries[i].m_Type);
        if (count != nullptr && entries[i].m_Index >= *count)
        {
            ErrorString(Format("Value array constant refused: value %u (type %u) has index %u of %u", i,
                               entries[i].m_Type, entries[i].m_Index, *count)
                            .c_str());
            return false;
        }
    }
    return true;
}

// Checks the raw entries before copying them, so refused data costs no allocation. The result owns
// its own copy and the caller keeps ownership of the input. Null stands for either refused data or
// a failed allocation; only the former is logged here.
ValueArrayConstant* CreateValueArrayConstantFromData(const ValueConstant* entries, uint32_t count,
                                                     memory::Allocator& allocator)
{
    ValueArrayConstant view;
    view.m_ValueArray.m_Count = count;
    // The view merely borrows the entries, and the cast is needed to fit the pointer type; they
    // are only read. The view must never reach DestroyValueArrayConstant, which would deallocate
    // the caller's memory.
    view.m_ValueArray.m_Data.Set(const_cast<ValueConstant*>(entries));
    if (!CheckValueArrayConstant(view))
        return nullptr;
    return CopyValueArrayConstant(&view, count, allocator);
}

// Builds the header and all elements in one allocation and gives each value a neutral default. A
// null constant yields a valid array with zero counts. Null is returned when the block would
// exceed UINT32_MAX bytes or the allocation fails.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const ValueArrayCounts counts = constant ? CountValueArrayConstant(*constant) : ValueArrayCounts();
    const ValueArrayLayout layout = LayOut(counts);
    // Tested before the size is narrowed to size_t for the allocation.
    if (layout.size > UINT32_MAX)
        return nullptr;
    void* memory = allocator.Allocate(size_t(layout.size), 64);
    if (memory == nullptr)
        return nullptr;
    uint8_t* block = static_cast<uint8_t*>(memory);
    ValueArray* values = new (block) ValueArray();
    values->m_PositionCount = counts.position;
    values->m_QuaternionCount = counts.quaternion;
    values->m_ScaleCount = counts.scale;
    values->m_FloatCount = counts.floats;
    values->m_IntCount = counts.ints;
    values->m_BoolCount = counts.bools;
    PointAt(values->m_PositionValues, block, layout.positions, counts.position);
    PointAt(values->m_QuaternionValues, block, layout.quaternions, counts.quaternion);
    PointAt(values->m_ScaleValues, block, layout.scales, counts.scale);
    PointAt(values->m_FloatValues, block, layout.floats, counts.floats);
    PointAt(values->m_IntValues, block, layout.ints, counts.ints);
    PointAt(values->m_BoolValues, block, layout.bools, counts.bools);
    // Positions start at the origin, quaternions at the identity rotation (0, 0, 0, 1) and scales
    // at one, so an array that was never written still describes a neutral pose.
    for (uint32_t i = 0; i < counts.position; ++i)
        new (&values->m_PositionValues[i]) float4(0.0f, 0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < counts.quaternion; ++i)
        new (&values->m_QuaternionValues[i]) float4(0.0f, 0.0f, 0.0f, 1.0f);
    for (uint32_t i = 0; i < counts.scale; ++i)
        new (&values->m_ScaleValues[i]) float4(1.0f, 1.0f, 1.0f, 0.0f);
    // Floats, ints and bools are adjacent and end the block, so one memset clears all three.
    // Placing another kind after the floats in LayOut would have it zeroed here too.
    memset(block + layout.floats, 0, size_t(layout.size - layout.floats));
    return values;
}

// The header sits at the start of the block, so one deallocation releases the elements as well.
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values != nullptr)
        allocator.Deallocate(values);
}

// Shared builder for masks and weights: a record with the per-kind counts, plus one zeroed block
// holding positions, quaternions, scales, floats and ints in that order. Bools and triggers are
// not counted. A null constant, or one with only bools, gives a record without an element block.
template <typename Record, typename Element>
static Record* CreateFlagRecord(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const ValueArrayCounts counts = constant ? CountValueArrayConstant(*constant) : ValueArrayCounts();
    const uint64_t total = uint64_t(counts.position) + counts.quaternion + counts.scale + counts.floats + counts.ints;
    // The limit is in bytes, so it depends on the element: 2^30 values are too many for 4-byte
    // weights but fit for one-byte flags.
    if (total * sizeof(Element) > UINT32_MAX)
        return nullptr;
    void* header = allocator.Allocate(sizeof(Record), 8);
    if (header == nullptr)
        return nullptr;
    Record* record = new (header) Record();
    record->m_PositionCount = counts.position;
    record->m_QuaternionCount = counts.quaternion;
    record->m_ScaleCount = counts.scale;
    record->m_FloatCount = counts.floats;
    record->m_IntCount = counts.ints;
    if (total == 0)
        return record;
    void* memory = allocator.Allocate(size_t(total) * sizeof(Element), alignof(Element));
    if (memory == nullptr)
    {
        // Releases the record, which nobody else can reach yet.
        allocator.Deallocate(header);
        return nullptr;
    }
    memset(memory, 0, size_t(total) * sizeof(Element));
    Element* e = static_cast<Element*>(memory);
    // The position pointer addresses the block even without positions: it releases it.
    record->m_PositionValues.Set(e);
    e += counts.position;
    // The later kinds get null when empty, while e still advances by their count of zero, so the
    // following kinds stay in place.
    record->m_QuaternionValues.Set(counts.quaternion ? e : nullptr);
    e += counts.quaternion;
    record->m_ScaleValues.Set(counts.scale ? e : nullptr);
    e += counts.scale;
    record->m_FloatValues.Set(counts.floats ? e : nullptr);
    e += counts.floats;
    record->m_IntValues.Set(counts.ints ? e : nullptr);
    return record;
}

template <typename Record> static void DestroyFlagRecord(Record* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    // The position pointer is the start of the shared block, so this frees the elements of all
    // kinds. It has to happen before the record holding the pointer is released.
    allocator.Deallocate(record->m_PositionValues.Get());
    allocator.Deallocate(record);
}

// All flags start out false, so a new mask selects nothing until it is set.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    return CreateFlagRecord<ValueArrayMask, bool>(constant, allocator);
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    DestroyFlagRecord(mask, allocator);
}

// All weights start at 0.0f.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    return CreateFlagRecord<ValueArrayWeight, float>(constant, allocator);
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator)
{
    DestroyFlagRecord(weights, allocator);
}

void SetValueArrayMask(ValueArrayMask* mask, bool value)
{
    auto set = [value](uint32_t, bool) { return value; };
    SetFlags(mask->m_PositionValues, mask->m_PositionCount, set);
    SetFlags(mask->m_QuaternionValues, mask->m_QuaternionCount, set);
    SetFlags(mask->m_ScaleValues, mask->m_ScaleCount, set);
    SetFlags(mask->m_FloatValues, mask->m_FloatCount, set);
    SetFlags(mask->m_IntValues, mask->m_IntCount, set);
}

void ClearValueArrayMask(ValueArrayMask* mask)
{
    SetValueArrayMask(mask, false);
}

// The destination counts drive the loops, so the source needs at least as many flags of each kind.
// Extra source flags are ignored.
void CopyValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    SetFlags(destination->m_PositionValues, destination->m_PositionCount,
             [&](uint32_t i, bool) { return source->m_PositionValues[i]; });
    SetFlags(destination->m_QuaternionValues, destination->m_QuaternionCount,
             [&](uint32_t i, bool) { return source->m_QuaternionValues[i]; });
    SetFlags(destination->m_ScaleValues, destination->m_ScaleCount,
             [&](uint32_t i, bool) { return source->m_ScaleValues[i]; });
    SetFlags(destination->m_FloatValues, destination->m_FloatCount,
             [&](uint32_t i, bool) { return source->m_FloatValues[i]; });
    SetFlags(destination->m_IntValues, destination->m_IntCount,
             [&](uint32_t i, bool) { return source->m_IntValues[i]; });
}

// A flag stays true only if it is true in both masks. The source is read only where the
// destination flag is still set, but it must cover the destination counts all the same.
void AndValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    SetFlags(destination->m_PositionValues, destination->m_PositionCount,
             [&](uint32_t i, bool f) { return f && source->m_PositionValues[i]; });
    SetFlags(destination->m_QuaternionValues, destination->m_QuaternionCount,
             [&](uint32_t i, bool f) { return f && source->m_QuaternionValues[i]; });
    SetFlags(destination->m_ScaleValues, destination->m_ScaleCount,
             [&](uint32_t i, bool f) { return f && source->m_ScaleValues[i]; });
    SetFlags(destination->m_FloatValues, destination->m_FloatCount,
             [&](uint32_t i, bool f) { return f && source->m_FloatValues[i]; });
    SetFlags(destination->m_IntValues, destination->m_IntCount,
             [&](uint32_t i, bool f) { return f && source->m_IntValues[i]; });
}

void InvertValueArrayMask(ValueArrayMask* mask)
{
    auto invert = [](uint32_t, bool f) { return !f; };
    SetFlags(mask->m_PositionValues, mask->m_PositionCount, invert);
    SetFlags(mask->m_QuaternionValues, mask->m_QuaternionCount, invert);
    SetFlags(mask->m_ScaleValues, mask->m_ScaleCount, invert);
    SetFlags(mask->m_FloatValues, mask->m_FloatCount, invert);
    SetFlags(mask->m_IntValues, mask->m_IntCount, invert);
}

void ClearValueArrayWeight(ValueArrayWeight* weights)
{
    // One memset can cover every kind because CreateFlagRecord lays them out contiguously from the
    // position pointer. The pointer is valid even without positions, but with a total of zero
    // there is no block to clear.
    const uint64_t total = uint64_t(weights->m_PositionCount) + weights->m_QuaternionCount + weights->m_ScaleCount +
                           weights->m_FloatCount + weights->m_IntCount;
    if (total != 0)
        memset(weights->m_PositionValues.Get(), 0, size_t(total) * sizeof(float));
}

// Matches elements by position within each kind, not through a constant, so both arrays should
// come from the same or a compatible layout. Differing counts are allowed; the common part is
// copied.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination)
{
    CopyElements(source->m_PositionValues, source->m_PositionCount, destination->m_PositionValues,
                 destination->m_PositionCount);
    CopyElements(source->m_QuaternionValues, source->m_QuaternionCount, destination->m_QuaternionValues,
                 destination->m_QuaternionCount);
    CopyElements(source->m_ScaleValues, source->m_ScaleCount, destination->m_ScaleValues, destination->m_ScaleCount);
    CopyElements(source->m_FloatValues, source->m_FloatCount, destination->m_FloatValues, destination->m_FloatCount);
    CopyElements(source->m_IntValues, source->m_IntCount, destination->m_IntValues, destination->m_IntCount);
    CopyElements(source->m_BoolValues, source->m_BoolCount, destination->m_BoolValues, destination->m_BoolCount);
}

// The map has one entry per destination value and names the source value to read, with -1 for
// none. A map of {2, -1} fills destination value 0 from source value 2 and leaves value 1 as it
// was. Any other map entry must be a valid source position, as it is not checked.
void ValueArrayGather(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                      const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant->m_ValueArray.data();
    const ValueConstant* to = destinationConstant->m_ValueArray.data();
    for (uint32_t i = 0; i < destinationConstant->m_ValueArray.size(); ++i)
    {
        const int32_t s = map[i];
        // The -1 test must come first, since it guards the lookup in from. Values of differing
        // types are skipped silently, even a bool paired with a trigger, although those share an
        // array.
        if (s != -1 && from[s].m_Type == to[i].m_Type)
            CopyValue(from[s], *source, to[i], *destination);
    }
}

// The reverse direction of ValueArrayGather: the map has one entry per source value and names the
// destination value to write. If several source values name the same destination, the last one
// wins. Destination values that no entry names keep their contents.
void ValueArrayScatter(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                       const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant->m_ValueArray.data();
    const ValueConstant* to = destinationConstant->m_ValueArray.data();
    for (uint32_t i = 0; i < sourceConstant->m_ValueArray.size(); ++i)
    {
        const int32_t d = map[i];
        if (d != -1 && from[i].m_Type == to[d].m_Type)
            CopyValue(from[i], *source, to[d], *destination);
    }
}

// Copies only the elements whose flag is set and leaves the rest alone. Bools and triggers are
// never copied, since masks have no flags for them. Source and mask must have at least the
// destination's count of each kind.
void ValueArrayMaskedCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    for (uint32_t i = 0; i < destination->m_PositionCount; ++i)
        if (mask->m_PositionValues[i])
            destination->m_PositionValues[i] = source->m_PositionValues[i];
    for (uint32_t i = 0; i < destination->m_QuaternionCount; ++i)
        if (mask->m_QuaternionValues[i])
            destination->m_QuaternionValues[i] = source->m_QuaternionValues[i];
    for (uint32_t i = 0; i < destination->m_ScaleCount; ++i)
        if (mask->m_ScaleValues[i])
            destination->m_ScaleValues[i] = source->m_ScaleValues[i];
    for (uint32_t i = 0; i < destination->m_FloatCount; ++i)
        if (mask->m_FloatValues[i])
            destination->m_FloatValues[i] = source->m_FloatValues[i];
    for (uint32_t i = 0; i < destination->m_IntCount; ++i)
        if (mask->m_IntValues[i])
            destination->m_IntValues[i] = source->m_IntValues[i];
}
} // namespace kinetra
