/*
 * Merges the curve bindings of several clips into one shared slot layout and records, for each
 * clip, where in its curve data a slot's value starts. The builder walks the clips twice: the
 * first walk collects the distinct bindings in a hash table and finds which of them vary; the
 * entries are then sorted and numbered, and the second walk fills each clip's offset arrays from
 * that numbering. Result memory comes from the caller's allocator, which must also be passed to
 * the destroy functions. When memory runs out, what was taken is handed back and the builder
 * returns null.
 */
#include "Runtime/Animation/ClipCurveBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"
#include "Runtime/Animation/Kinetra/NamedValues.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Scripting/GameScript.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kinetra
{
namespace memory
{
// Moves the cursor up to the alignment, then past the request: from 0x1003 with alignment 8 the
// result is 0x1008. An alignment of 0 or 1 leaves the cursor as it is, and a refused request does
// not move it.
void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    const uintptr_t cursor = reinterpret_cast<uintptr_t>(m_Cursor);
    const uintptr_t aligned = alignment > 1 ? (cursor + alignment - 1) & ~(uintptr_t(alignment) - 1) : cursor;
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Start) + m_Size;
    if (aligned < cursor || aligned > end || size > end - aligned)
        return nullptr;
    m_Cursor = reinterpret_cast<uint8_t*>(aligned + size);
    return reinterpret_cast<void*>(aligned);
}
} // namespace memory
} // namespace kinetra

namespace
{
constexpr int32_t kGenericTransformTypeID = 4;
constexpr int32_t kGenericAnimatorTypeID = 95;
constexpr uint8_t kMuscleCurveCustomType = 8;
constexpr uint8_t kEulerCustomTypeBase = 10;

// How a binding's value behaves over the clips. It only goes up while clips are read, and
// SortsBefore relies on the numeric order to put varying bindings ahead of constant ones.
enum Constancy : int32_t
{
    kUnseen = 0,
    kSameConstant = 2,
    kVarying = 3,
};

bool IsTransform(const GenericBinding& b)
{
    return b.typeID == kGenericTransformTypeID;
}

bool IsRotationChannel(uint32_t attribute)
{
    return attribute == 2 || attribute == 4;
}

// Curves a binding takes up in a clip: a transform's attribute 2 (quaternion) has four, its
// attributes 1, 3 and 4 three, everything else one. Both walks over the clips add these up to find
// offsets, so a wrong count shifts all later bindings.
int CurvesOf(const GenericBinding& b)
{
    if (!IsTransform(b))
        return 1;
    if (b.attribute == 2)
        return 4;
    return b.attribute == 1 || b.attribute == 3 || b.attribute == 4 ? 3 : 1;
}

// Two script references bind one field when they are the same or scripts of one managed class.
bool SameScript(const PPtr<Object>& a, const PPtr<Object>& b)
{
    if (a.GetInstanceID() == b.GetInstanceID())
        return true;
    if (a.GetInstanceID() == 0 || b.GetInstanceID() == 0)
        return false;
    // Different ids can still name scripts of one class, so the objects are compared by class; a
    // script without a class matches only its own id.
    const Object* x = a;
    const Object* y = b;
    if (x == nullptr || y == nullptr || !x->IsDerivedFrom<GameScript>() || !y->IsDerivedFrom<GameScript>())
        return false;
    const ScriptingClassPtr klass = static_cast<const GameScript*>(x)->GetClass();
    return klass != nullptr && klass == static_cast<const GameScript*>(y)->GetClass();
}

// Decides which bindings share a slot. The two rotation forms count as one channel, and customType
// is left out, so the entry keeps the customType of the first binding seen.
bool SameBinding(const GenericBinding& a, const GenericBinding& b)
{
    const bool sameAttribute =
        a.attribute == b.attribute || (IsRotationChannel(a.attribute) && IsRotationChannel(b.attribute));
    return a.path == b.path && sameAttribute && a.typeID == b.typeID && a.isPPtrCurve == b.isPPtrCurve &&
           SameScript(a.script, b.script);
}

// Must give equal bindings equal hashes. Attributes 2 and 4 therefore both give 0x20002, which is
// 2 * 65537. The script is left out because scripts with different ids may match; SameBinding
// tells such collisions apart.
uint32_t HashBinding(const GenericBinding& b)
{
    return b.path ^ (IsRotationChannel(b.attribute) ? 0x20002u : b.attribute * 65537u);
}

// One distinct binding over the clips. kind and slot are filled in after sorting, and slot stays
// -1 for a binding that gets none; value holds the constant of the first clip that had it, up to
// four floats.
struct BindingEntry
{
    GenericBinding binding;
    int32_t kind = kGenericNotEvaluated;
    int32_t slot = -1;
    int32_t constancy = kUnseen;
    float value[4] = {};
};

// Open addressing with quadratic probing over the distinct bindings; it doubles when more than
// half full. Entries are kept in a side list so that indices stay put while it grows.
class BindingTable
{
  public:
    // The bucket count stays a power of two because the probes wrap with a mask; -1 marks an empty
    // bucket.
    BindingTable() { m_Buckets.resize_initialized(32, -1); }

    // The returned reference is good only until the next Insert, which may move the entries.
    BindingEntry& Insert(const GenericBinding& binding)
    {
        if (BindingEntry* found = Find(binding))
            return *found;
        // Growing comes before the push, since Grow places every entry already in the list and the
        // new one is placed below. With 32 buckets the 17th entry triggers it: 17 * 2 = 34.
        if ((m_Entries.size() + 1) * 2 > m_Buckets.size())
            Grow();
        BindingEntry entry;
        entry.binding = binding;
        m_Entries.push_back(entry);
        Place(static_cast<int32_t>(m_Entries.size() - 1));
        return m_Entries.back();
    }
    // Steps grow by one, so a probe visits offsets 0, 1, 3, 6 and so on, which reaches each bucket
    // of a power-of-two table once. Entries are never removed, so an empty bucket ends the search.
    BindingEntry* Find(const GenericBinding& binding)
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t at = HashBinding(binding) & mask;
        for (size_t step = 1; step <= m_Buckets.size(); ++step)
        {
            const int32_t index = m_Buckets[at];
            if (index < 0)
                return nullptr;
            if (SameBinding(m_Entries[index].binding, binding))
                return &m_Entries[index];
            at = (at + step) & mask;
        }
        return nullptr;
    }
    dynamic_array<BindingEntry>& Entries() { return m_Entries; }
    // Buckets hold positions in the entry list, so any reordering of that list must be followed by
    // this.
    void Reindex()
    {
        std::fill(m_Buckets.begin(), m_Buckets.end(), -1);
        for (size_t i = 0; i < m_Entries.size(); ++i)
            Place(static_cast<int32_t>(i));
    }

  private:
    void Grow()
    {
        m_Buckets.resize_initialized(m_Buckets.size() * 2, -1);
        Reindex();
    }
    void Place(int32_t index)
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t at = HashBinding(m_Entries[index].binding) & mask;
        for (size_t step = 1; m_Buckets[at] >= 0; ++step)
            at = (at + step) & mask;
        m_Buckets[at] = index;
    }

    dynamic_array<int32_t> m_Buckets{kMemTempAlloc};
    dynamic_array<BindingEntry> m_Entries{kMemTempAlloc};
};

int ChannelRank(uint32_t attribute)
{
    switch (attribute)
    {
    case 1:
        return 0;
    case 2:
    case 4:
        return 1;
    case 3:
        return 2;
    default:
        return 3;
    }
}

uint32_t SortAttribute(uint32_t attribute)
{
    return attribute == 4 ? 2 : attribute;
}

// The order in which slots are handed out. Varying entries come first, and transforms are then
// grouped by channel and sorted by path. Only transforms can be constant, so the constant ones end
// up together at the end.
bool SortsBefore(const BindingEntry& x, const BindingEntry& y)
{
    if (x.constancy != y.constancy)
        return x.constancy > y.constancy;
    const GenericBinding& a = x.binding;
    const GenericBinding& b = y.binding;
    if (IsTransform(a) != IsTransform(b))
        return IsTransform(a);
    if (IsTransform(a))
    {
        if (ChannelRank(a.attribute) != ChannelRank(b.attribute))
            return ChannelRank(a.attribute) < ChannelRank(b.attribute);
        return a.path < b.path;
    }
    if (a.typeID != b.typeID)
        return a.typeID < b.typeID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script.GetInstanceID() != b.script.GetInstanceID())
        return a.script.GetInstanceID() < b.script.GetInstanceID();
    return SortAttribute(a.attribute) < SortAttribute(b.attribute);
}

// The clip's curve data: its constant when it has a muscle clip with curve blocks.
const Clip* CurveDataOf(const AnimationClip* clip)
{
    const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    return constant != nullptr ? constant->m_Clip.Get() : nullptr;
}

// failed stays set once an allocation was refused, and later calls then return null at once, so a
// caller can make several calls and test it afterwards. A count of 0 gives null without failing.
// The elements are not constructed.
template <typename T> T* AllocateArray(kinetra::memory::Allocator& allocator, uint64_t count, bool& failed)
{
    if (count == 0 || failed)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(T) * count, alignof(T));
    if (memory == nullptr)
    {
        failed = true;
        return nullptr;
    }
    return static_cast<T*>(memory);
}

template <typename T> T* CopyArray(kinetra::memory::Allocator& allocator, const dynamic_array<T>& from, bool& failed)
{
    T* to = AllocateArray<T>(allocator, from.size(), failed);
    if (to != nullptr)
        std::copy(from.begin(), from.end(), to);
    return to;
}

uint16_t* SlotArray(kinetra::memory::Allocator& allocator, uint32_t slots, bool& failed)
{
    uint16_t* array = AllocateArray<uint16_t>(allocator, slots, failed);
    if (array != nullptr)
        std::fill(array, array + slots, kNoCurveOffset);
    return array;
}

// Muscle curves that carry the root's motion (body and motion position and rotation, and the
// curves next to them).
constexpr int kRootMotionMuscles[] = {0, 2, 4, 6, 7, 8, 10, 12};

struct SlotCounts
{
    uint32_t position = 0, rotation = 0, scale = 0, floats = 0, references = 0;
};
} // namespace

ClipCurveBindings* BuildClipCurveBindings(AnimationClip* const* clips, size_t count,
                                          kinetra::memory::Allocator& allocator)
{
    bool failed = false;
    // The record first, so that a failure part way gives back everything taken so far.
    ClipCurveBindings* result = AllocateArray<ClipCurveBindings>(allocator, 1, failed);
    if (failed)
        return nullptr;
    new (result) ClipCurveBindings();
    auto fail = [&]() -> ClipCurveBindings*
    {
        DestroyClipCurveBindings(result, allocator);
        return nullptr;
    };
    ClipSet* set = count <= 0xFFFFFFFFu ? CreateClipBindingTable(static_cast<uint32_t>(count), allocator) : nullptr;
    if (set == nullptr)
        return fail();
    // Attached before anything else is allocated, so fail reaches the table and its maps.
    result->clipSet = set;
    ClipSlotMap* maps = set->maps;
    for (size_t j = 0; j < count; ++j)
        maps[j].clip = clips[j];

    // 1-2: the distinct bindings and whether each varies.
    BindingTable table;
    for (size_t j = 0; j < count; ++j)
    {
        const Clip* data = CurveDataOf(clips[j]);
        if (data == nullptr)
            continue;
        const ClipMuscleConstant& muscles = *clips[j]->GetMuscleClip();
        for (int muscle : kRootMotionMuscles)
            if (muscles.m_IndexArray[muscle] != -1)
                set->rootMotion = true;
        // Points into the clip instead of copying, so the clip's binding constant has to outlive
        // the set.
        maps[j].pptrCurveMapping = &clips[j]->m_ClipBindingConstant.pptrCurveMapping;
        // A clip's curves are numbered with the streamed and dense ones first, then the constant
        // ones. With 10 streamed and 4 dense curves, offset 14 is the first constant value, at
        // data[0].
        const uint64_t animated = uint64_t(data->m_StreamedClip.curveCount) + data->m_DenseClip.m_CurveCount;
        const uint64_t total = data->GetCurveCount();
        uint64_t offset = 0;
        for (const GenericBinding& binding : clips[j]->m_ClipBindingConstant.genericBindings)
        {
            // Offsets are running sums, so once a binding does not fit, the ones after it are left
            // out as well.
            const int n = CurvesOf(binding);
            // A binding whose curves the clip does not hold is dropped from this clip.
            if (offset + n > total)
                break;
            BindingEntry& entry = table.Insert(binding);
            if (offset < animated)
                entry.constancy = kVarying;
            else if (!IsTransform(binding))
                entry.constancy = kVarying;
            else
            {
                // If two clips hold scale (1, 1, 1) the entry stays constant; a third with (1, 2,
                // 1) makes it varying. The comparison is bitwise, so 0.0 and -0.0 differ. A clip
                // without the binding does not change it.
                const float* values = data->m_ConstantClip.data.data() + (offset - animated);
                if (entry.constancy == kUnseen)
                {
                    entry.constancy = kSameConstant;
                    std::memcpy(entry.value, values, sizeof(float) * n);
                }
                else if (entry.constancy == kSameConstant && std::memcmp(entry.value, values, sizeof(float) * n) != 0)
                    entry.constancy = kVarying;
            }
            offset += n;
        }
    }

    // 3-4: animated bindings first, then kinds and slots in that order.
    dynamic_array<BindingEntry>& entries = table.Entries();
    std::sort(entries.begin(), entries.end(), &SortsBefore);
    table.Reindex();
    SlotCounts slots;
    // Each kind counts its own slots: position A, position B and rotation A get 0, 1 and 0. An
    // entry that matches no case keeps slot -1 and has no place in the clips' arrays.
    for (BindingEntry& entry : entries)
    {
        const GenericBinding& b = entry.binding;
        if (IsTransform(b))
        {
            switch (b.attribute)
            {
            case 1:
                entry.kind = kGenericPosition;
                entry.slot = static_cast<int32_t>(slots.position++);
                break;
            case 2:
            case 4:
                entry.kind = kGenericRotation;
                entry.slot = static_cast<int32_t>(slots.rotation++);
                break;
            case 3:
                entry.kind = kGenericScale;
                entry.slot = static_cast<int32_t>(slots.scale++);
                break;
            default:
                break;
            }
        }
        else if (b.isPPtrCurve != 0)
        {
            entry.kind = kGenericReference;
            entry.slot = static_cast<int32_t>(slots.references++);
        }
        else if (!(b.typeID == kGenericAnimatorTypeID && b.customType == kMuscleCurveCustomType))
        {
            entry.kind = kGenericFloat;
            entry.slot = static_cast<int32_t>(slots.floats++);
        }
    }

    // 5: the result's lists.
    dynamic_array<GenericBinding> floatBindings(kMemTempAlloc), referenceBindings(kMemTempAlloc);
    dynamic_array<TransformBindingKey> transformBindings(kMemTempAlloc);
    dynamic_array<float> constants(kMemTempAlloc);
    int64_t animatedTransforms = 0;
    for (const BindingEntry& entry : entries)
    {
        if (IsTransform(entry.binding))
        {
            transformBindings.push_back({entry.binding.path, entry.binding.attribute});
            // Varying transforms come first in the order, so the list's length at the last one is
            // their number. The values of the others are appended in list order, each as long as
            // its channel.
            if (entry.constancy == kVarying)
                animatedTransforms = static_cast<int64_t>(transformBindings.size());
            else
                constants.insert(constants.end(), entry.value, entry.value + CurvesOf(entry.binding));
        }
        else if (entry.kind == kGenericReference)
            referenceBindings.push_back(entry.binding);
        else if (entry.kind == kGenericFloat)
            floatBindings.push_back(entry.binding);
    }

    // 6: each clip's slot arrays and the curves it evaluates.
    for (size_t j = 0; j < count && !failed; ++j)
    {
        const Clip* data = CurveDataOf(clips[j]);
        if (data == nullptr)
            continue;
        ClipSlotMap& map = maps[j];
        // Sized by the whole set's slots, so a slot number means the same binding in each clip.
        // Each array goes into the map as soon as it is made, where fail can find it.
        map.positions = SlotArray(allocator, slots.position, failed);
        map.rotations = SlotArray(allocator, slots.rotation, failed);
        map.eulers = SlotArray(allocator, slots.rotation, failed);
        map.eulerOrders = SlotArray(allocator, slots.rotation, failed);
        map.scales = SlotArray(allocator, slots.scale, failed);
        map.floats = SlotArray(allocator, slots.floats, failed);
        map.references = SlotArray(allocator, slots.references, failed);
        if (failed)
            break;
        const uint64_t total = data->GetCurveCount();
        uint64_t offset = 0;
        int64_t curveCount = 0;
        // Repeats the first walk with the same stop, so the offsets agree and each binding met
        // here is in the table.
        for (const GenericBinding& binding : clips[j]->m_ClipBindingConstant.genericBindings)
        {
            const int n = CurvesOf(binding);
            if (offset + n > total)
                break;
            const BindingEntry* entry = table.Find(binding);
            // Offsets are 16 bits; 0xFFFF means absent.
            const uint16_t at = offset < kNoCurveOffset ? static_cast<uint16_t>(offset) : kNoCurveOffset;
            if (entry != nullptr && entry->slot >= 0)
            {
                const int32_t slot = entry->slot;
                switch (entry->kind)
                {
                case kGenericFloat:
                    map.floats[slot] = at;
                    break;
                case kGenericReference:
                    map.references[slot] = at;
                    break;
                case kGenericPosition:
                    map.positions[slot] = at;
                    break;
                case kGenericScale:
                    map.scales[slot] = at;
                    break;
                case kGenericRotation:
                    // Tests this clip's binding, not the entry: one slot may hold a quaternion in
                    // one clip and Euler angles in another.
                    if (binding.attribute == 2)
                        map.rotations[slot] = at;
                    else
                    {
                        map.eulers[slot] = at;
                        map.eulerOrders[slot] = static_cast<uint16_t>(binding.customType - kEulerCustomTypeBase);
                    }
                    break;
                default:
                    break;
                }
            }
            // Counts curves up to the end of the last varying binding, so constants behind it are
            // left out. A varying position at offset 6 gives 9.
            if (entry != nullptr && entry->constancy == kVarying)
                curveCount = static_cast<int64_t>(offset + n);
            offset += n;
        }
        const ClipMuscleConstant& muscles = *clips[j]->GetMuscleClip();
        // Muscle curves must be covered as well: index 41 raises the count to at least 42, and an
        // absent one (-1) gives 0 and changes nothing.
        for (size_t m = 0; m < muscles.m_IndexArray.size(); ++m)
            curveCount = std::max<int64_t>(curveCount, int64_t(muscles.m_IndexArray[m]) + 1);
        map.curveCount = static_cast<int32_t>(std::min<int64_t>(curveCount, INT32_MAX));
    }
    if (failed)
        return fail();

    // 7: the set's value table: floats, references, then transforms.
    kinetra::ValueArrayConstant* values = AllocateArray<kinetra::ValueArrayConstant>(allocator, 1, failed);
    const uint64_t valueCount = floatBindings.size() + referenceBindings.size() + transformBindings.size();
    if (failed)
        return fail();
    new (values) kinetra::ValueArrayConstant();
    set->values = values;
    if (!ResizeOffsetArray(values->m_ValueArray, static_cast<uint32_t>(valueCount), &allocator))
        return fail();
    {
        uint32_t at = 0;
        // The position runs on over the three loops below, which together add exactly valueCount
        // entries. m_Index is the slot within the value's own kind, not its place in this table; a
        // transform without a slot gets 0xFFFFFFFF.
        auto add = [&](uint32_t id, uint32_t type, int32_t slot)
        {
            kinetra::ValueConstant& value = values->m_ValueArray[at++];
            value.m_ID = id;
            value.m_Type = type;
            value.m_Index = static_cast<uint32_t>(slot);
        };
        for (const BindingEntry& entry : entries)
            if (entry.kind == kGenericFloat)
                add(entry.binding.attribute, kGenericFloat, entry.slot);
        for (const BindingEntry& entry : entries)
            if (entry.kind == kGenericReference)
                add(entry.binding.attribute, kGenericReference, entry.slot);
        for (const BindingEntry& entry : entries)
            if (IsTransform(entry.binding))
                add(entry.binding.path, static_cast<uint32_t>(entry.kind), entry.slot);
    }
    // FindValueIndex gives a place in the table; what is kept is the slot read from there. Without
    // such a value the set's index stays as it was constructed.
    const int32_t gravity = kinetra::FindValueIndex(values, kinetra::GetNamedValueId(kinetra::kGravityWeightName));
    if (gravity != -1)
        set->gravityWeightIndex = static_cast<int32_t>(values->m_ValueArray[gravity].m_Index);

    // 8: the record's copies.
    result->floatCount = floatBindings.size();
    // Copied because the temporary lists end with this function. An empty list gives a null
    // pointer and a count of 0.
    result->floatBindings = CopyArray(allocator, floatBindings, failed);
    result->referenceCount = referenceBindings.size();
    result->referenceBindings = CopyArray(allocator, referenceBindings, failed);
    result->animatedTransformCount = animatedTransforms;
    result->transformCount = transformBindings.size();
    result->transformBindings = CopyArray(allocator, transformBindings, failed);
    result->constantValueCount = constants.size();
    result->constantValues = CopyArray(allocator, constants, failed);
    return failed ? fail() : result;
}

ClipCurveBindings* BuildClipCurveBindingsFromReferences(const PPtr<AnimationClip>* clips, size_t count,
                                                        kinetra::memory::Allocator& allocator)
{
    // A reference that resolves to null stays in the list, so indices match the caller's.
    dynamic_array<AnimationClip*> resolved(kMemTempAlloc);
    resolved.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        resolved[i] = clips[i];
    return BuildClipCurveBindings(resolved.data(), count, allocator);
}

void DestroyClipCurveBindings(ClipCurveBindings* bindings, kinetra::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // The record itself goes last, because its pointers are read up to then.
    DestroyClipBindingTable(bindings->clipSet, allocator);
    allocator.Deallocate(bindings->floatBindings);
    allocator.Deallocate(bindings->referenceBindings);
    allocator.Deallocate(bindings->transformBindings);
    allocator.Deallocate(bindings->constantValues);
    allocator.Deallocate(bindings);
}

ClipSet* CreateClipBindingTable(uint32_t clipCount, kinetra::memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ClipSet), alignof(ClipSet));
    if (memory == nullptr)
        return nullptr;
    ClipSet* set = new (memory) ClipSet();
    set->runtimeMode = 4;
    if (clipCount == 0)
        return set;
    void* entries = allocator.Allocate(sizeof(ClipSlotMap) * size_t(clipCount), 8);
    if (entries == nullptr)
    {
        allocator.Deallocate(set);
        return nullptr;
    }
    set->maps = static_cast<ClipSlotMap*>(entries);
    for (uint32_t j = 0; j < clipCount; ++j)
        new (set->maps + j) ClipSlotMap();
    // Set after the maps are constructed, because DestroyClipBindingTable walks this many of them.
    set->clipCount = clipCount;
    return set;
}

// Frees the slot arrays, the maps and the value table; the clips and their pptrCurveMapping are
// only pointed to and are left alone.
void DestroyClipBindingTable(ClipSet* set, kinetra::memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t j = 0; j < set->clipCount; ++j)
    {
        ClipSlotMap& map = set->maps[j];
        for (uint16_t* array :
             {map.positions, map.rotations, map.eulers, map.eulerOrders, map.scales, map.floats, map.references})
            allocator.Deallocate(array);
    }
    allocator.Deallocate(set->maps);
    kinetra::DestroyValueArrayConstant(set->values, allocator);
    allocator.Deallocate(set);
}

// Gathers pointers without copying, so the result must not be used after the set is destroyed.
// Offsets of reference curves go to the integer part, with the clip's own mapping as its table.
kinetra::ClipValueBinding GetClipValueBinding(const ClipSlotMap& map)
{
    kinetra::ClipValueBinding b;
    b.m_Positions = map.positions;
    b.m_Quaternions = map.rotations;
    b.m_Eulers = map.eulers;
    b.m_EulerOrders = map.eulerOrders;
    b.m_Scales = map.scales;
    b.m_Floats = map.floats;
    b.m_Integers = map.references;
    if (map.pptrCurveMapping != nullptr)
    {
        b.m_IntegerTable = map.pptrCurveMapping->data();
        b.m_IntegerTableCount = uint32_t(map.pptrCurveMapping->size());
    }
    return b;
}
