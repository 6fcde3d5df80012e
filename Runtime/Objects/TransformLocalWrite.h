#pragma once
// Silent local writes for the animation output, which writes every bound transform each frame:
// inline, in four-float lanes, with one node look-up and one change mark per transform for its
// position, rotation and scale together, and a form that writes a run of one hierarchy's nodes
// straight from the value arrays, its changed inner nodes' subtrees marked in one walk. The
// results are the *WithoutNotification setters' (stored, marked and collected as pending only
// when a value changes), except that a rotation already of unit length to float rounding is stored
// as given: dividing it by its length again would move it by about one unit in the last place, and
// costs as much as the rest of the write; and a changed scale's flags are left for their reader to
// classify (TransformHierarchy::ScaleFlags).
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TransformHierarchy.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Whether the squared length, summed in pairs as Dot4 sums it (the shorter chain), is one to within
// a few units in the last place.
inline bool IsUnitRotationLanes(float4 q)
{
    // Dot4's lane 0, its last sum and the test in one lane: fewer instructions on every write.
    const float4 sq = q * q;
    const float4 pairs = sq + Swizzle<1, 0, 3, 2>(sq);
    return std::fabs((pairs.Lane(0) + pairs.Lane(2)) - 1.0f) <= 4.8e-7f;
}
inline bool IsUnitRotation(const Quaternionf& q)
{
    return IsUnitRotationLanes(float4(q.x, q.y, q.z, q.w));
}
// NormalizeSafeRotation in lanes, bit for bit: the squared length summed x, y, z, then w, its
// square root and the divisions.
inline float4 NormalizeSafeRotationLanes(float4 q)
{
    const float4 sq = q * q;
    const float4 s =
        ((Swizzle<0, 0, 0, 0>(sq) + Swizzle<1, 1, 1, 1>(sq)) + Swizzle<2, 2, 2, 2>(sq)) + Swizzle<3, 3, 3, 3>(sq);
    return Select(float4(0.0f, 0.0f, 0.0f, 1.0f), q / Sqrt(s), CompareGreater(s, float4(1e-30f)));
}

// A node's values from lanes (x, y, z of a position or scale, x, y, z, w of a rotation; null
// leaves a value as it is), any other rotation normalised as SetLocalRotation does; a changed
// scale marks `scaleFlags` unclassified. Answers the change kinds in the low byte and the pending
// flags above.
inline uint32_t WriteLocalLanes(TransformTRS& trs, uint32_t& scaleFlags, const float4* position, const float4* rotation,
                                const float4* scale)
{
    static_assert(offsetof(TransformTRS, rotation) == 16 && offsetof(TransformTRS, scale) == 32);
    float* lanes = reinterpret_cast<float*>(&trs);
    // A node's pad lanes keep what they hold.
    uint32_t changes = 0;
    if (position != nullptr)
    {
        const float4 now = float4::Load(lanes);
        if ((LaneMask(CompareEqual(*position, now)) & 7) != 7)
        {
            WithLane3(*position, now).Store(lanes);
            changes |= kChangePosition | kTransformPositionChanged << 8;
        }
    }
    if (rotation != nullptr)
    {
        float4 q = *rotation;
        if (!IsUnitRotationLanes(q))
            q = NormalizeSafeRotationLanes(q);
        if (LaneMask(CompareEqual(q, float4::Load(lanes + 4))) != 15)
        {
            q.Store(lanes + 4);
            changes |= kChangePositionRotation | kTransformRotationChanged << 8;
        }
    }
    if (scale != nullptr)
    {
        const float4 s = *scale, now = float4::Load(lanes + 8);
        if ((LaneMask(CompareEqual(s, now)) & 7) != 7)
        {
            WithLane3(s, now).Store(lanes + 8);
            scaleFlags = kScaleUnclassified;
            changes |= kChangeAll | kTransformScaleChanged << 8;
        }
    }
    return changes;
}

// Marks what WriteLocalLanes answered.
inline void MarkLocalChanges(TransformHierarchy& h, uint32_t node, uint32_t changes)
{
    if (changes == 0)
        return;
    h.MarkChangedSystems(node, changes & 0xff);
    h.m_PendingChangeFlags[node] |= static_cast<uint8_t>(changes >> 8);
}

// Null values are left as they are. Any other rotation is normalised as SetLocalRotation does.
// `access` is a transform's current one (see GetTransformStructureVersion).
inline void WriteLocalValuesWithoutNotification(TransformAccess access, const Vector3f* position,
                                                const Quaternionf* rotation, const Vector3f* scale)
{
    float4 p, r, s;
    if (position != nullptr)
        p = float4(position->x, position->y, position->z, 0.0f);
    if (rotation != nullptr)
        r = float4(rotation->x, rotation->y, rotation->z, rotation->w);
    if (scale != nullptr)
        s = float4(scale->x, scale->y, scale->z, 0.0f);
    TransformHierarchy& h = *access.hierarchy;
    const uint32_t changes =
        WriteLocalLanes(h.m_LocalTRS[access.index], h.m_ScaleFlags[access.index], position != nullptr ? &p : nullptr,
                        rotation != nullptr ? &r : nullptr, scale != nullptr ? &s : nullptr);
    MarkLocalChanges(h, access.index, changes);
}

inline void WriteLocalValuesWithoutNotification(Transform& transform, const Vector3f* position,
                                                const Quaternionf* rotation, const Vector3f* scale)
{
    WriteLocalValuesWithoutNotification(transform.EnsureHierarchy().GetTransformAccess(), position, rotation, scale);
}

// One node's places in the value arrays; a place outside its array (-1 for none) writes nothing.
struct LocalValuesWrite
{
    uint32_t node;
    int32_t position, rotation, scale;
};

// The value arrays a run writes from, in lanes as above.
struct LocalValueLanes
{
    const float4* positions;
    uint32_t positionCount;
    const float4* rotations;
    uint32_t rotationCount;
    const float4* scales;
    uint32_t scaleCount;
};

// The subtree marks of a run's changed inner nodes in one walk: each node gets the bits of every
// listed ancestor-or-self (mask & its interest), as MarkChangedSubtree per entry would give, but a
// listed node inside a walked subtree is not walked again. A rig's chain of n bones costs n
// instead of n * depth. Answers the bits set, for the combined mark.
struct SubtreeMark
{
    uint32_t node, mask;
};
// At most this many marks at once (a run lists more in turns); blocks above kSubtreeMarkNodes
// nodes are marked per entry.
constexpr size_t kMaxSubtreeMarks = 64;
constexpr uint32_t kSubtreeMarkNodes = 1024;
inline uint32_t MarkChangedSubtrees(TransformHierarchy& h, const SubtreeMark* marks, size_t count)
{
    if (count == 1 || h.m_Capacity > kSubtreeMarkNodes)
    {
        for (size_t i = 0; i < count; ++i)
            h.MarkChangedSubtree(marks[i].node, marks[i].mask);
        return 0; // MarkChangedSubtree sets the combined bits itself
    }
    // Per node, the masks listed for it, taken (zeroed) when its subtree is walked.
    uint32_t listed[kSubtreeMarkNodes];
    std::memset(listed, 0, sizeof(uint32_t) * h.m_Capacity);
    uint32_t combined = 0;
    for (size_t i = 0; i < count; ++i)
        listed[marks[i].node] |= marks[i].mask;
    // Each level: where its subtree ends (in walk steps) and the masks in force inside it; a level
    // is pushed only by a listed node adding bits, so there are at most count + 1.
    struct Level
    {
        uint32_t end, mask;
    };
    Level levels[kMaxSubtreeMarks + 1];
    const int32_t* const next = h.m_NextIndices;
    const uint32_t* const deepChildCount = h.m_DeepChildCount;
    const uint32_t* const interested = h.m_SystemInterested;
    uint32_t* const changed = h.m_SystemChanged;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t top = marks[i].node;
        if (listed[top] == 0)
            continue; // walked inside an earlier entry's subtree, or listed twice
        const uint32_t n = deepChildCount[top];
        levels[0] = Level{n, listed[top]};
        listed[top] = 0;
        size_t depth = 1;
        int32_t x = static_cast<int32_t>(top);
        for (uint32_t step = 0; step < n; ++step, x = next[x])
        {
            while (levels[depth - 1].end <= step)
                --depth;
            uint32_t mask = levels[depth - 1].mask;
            if (step != 0 && listed[x] != 0)
            {
                if ((listed[x] & ~mask) != 0)
                {
                    mask |= listed[x];
                    levels[depth++] = Level{step + deepChildCount[x], mask};
                }
                listed[x] = 0;
            }
            const uint32_t bits = mask & interested[x];
            changed[x] |= bits;
            combined |= bits;
        }
    }
    return combined;
}

// A run of nodes of one hierarchy, in order, each as the single write above; the block's arrays
// and interests are read once, and its combined change bits set once.
inline void WriteLocalValuesWithoutNotification(TransformHierarchy& h, const LocalValuesWrite* writes, size_t count,
                                                const LocalValueLanes& values)
{
    TransformTRS* const trs = h.m_LocalTRS;
    uint32_t* const scaleFlags = h.m_ScaleFlags;
    uint8_t* const pending = h.m_PendingChangeFlags;
    const uint32_t* const deepChildCount = h.m_DeepChildCount;
    uint32_t* const systemChanged = h.m_SystemChanged;
    const uint32_t* const systemInterested = h.m_SystemInterested;
    // The kinds a write answers: none, position, position and rotation, all.
    uint32_t interest[8];
    for (uint32_t kinds = 0; kinds < 8; ++kinds)
        interest[kinds] = h.InterestMask(kinds);
    const auto at = [](const float4* array, uint32_t n, int32_t place)
    { return static_cast<uint32_t>(place) < n ? array + place : nullptr; };
    uint32_t combined = 0;
    // Changed inner nodes' subtree marks, made together after the writes (the bits are ORs: the
    // order does not matter, and no one reads them before this returns).
    SubtreeMark subtrees[kMaxSubtreeMarks];
    size_t subtreeCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const LocalValuesWrite& w = writes[i];
        const uint32_t node = w.node;
        const uint32_t changes = WriteLocalLanes(
            trs[node], scaleFlags[node], at(values.positions, values.positionCount, w.position),
            at(values.rotations, values.rotationCount, w.rotation), at(values.scales, values.scaleCount, w.scale));
        if (changes == 0)
            continue;
        // MarkChangedSystems, its leaf case inline.
        if (const uint32_t mask = interest[changes & 7]; mask != 0)
        {
            if (deepChildCount[node] != 1)
            {
                if (subtreeCount == kMaxSubtreeMarks)
                {
                    combined |= MarkChangedSubtrees(h, subtrees, subtreeCount);
                    subtreeCount = 0;
                }
                subtrees[subtreeCount++] = SubtreeMark{node, mask};
            }
            else
            {
                const uint32_t bits = mask & systemInterested[node];
                systemChanged[node] |= bits;
                combined |= bits;
            }
        }
        pending[node] |= static_cast<uint8_t>(changes >> 8);
    }
    if (subtreeCount != 0)
        combined |= MarkChangedSubtrees(h, subtrees, subtreeCount);
    h.m_CombinedSystemChanged |= combined;
}
