#pragma once
// Silent local writes for the animation output, which writes every bound transform each frame:
// inline, in four-float lanes, with one node look-up and one change mark per transform for its
// position, rotation and scale together, and a form that writes a run of one hierarchy's nodes
// straight from the value arrays, its changed inner nodes' subtrees marked in one walk (shaped
// once, such a run writes with no per-write checks: LocalValuesRunShape). The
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
    // A stored position or scale leaves its pad lane 0 (TransformTRS); the compares ignore it.
    uint32_t changes = 0;
    if (position != nullptr)
    {
        const float4 now = float4::Load(lanes);
        if ((LaneMask(CompareEqual(*position, now)) & 7) != 7)
        {
            ZeroLane3(*position).Store(lanes);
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
            ZeroLane3(s).Store(lanes + 8);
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
    TransformSubtreeMark subtrees[TransformHierarchy::kMaxSubtreeMarks];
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
                if (subtreeCount == TransformHierarchy::kMaxSubtreeMarks)
                {
                    h.MarkChangedSubtrees(subtrees, subtreeCount);
                    subtreeCount = 0;
                }
                subtrees[subtreeCount++] = TransformSubtreeMark{node, mask};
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
        h.MarkChangedSubtrees(subtrees, subtreeCount);
    h.m_CombinedSystemChanged |= combined;
}

// How a run's places lie, found once when it is resolved (ShapeLocalValuesRun): in kFull every
// write has all three places, in kConsecutive also the nodes and each kind's places follow on from
// the first write's. `needed` holds the counts each value array must reach for no write to fall
// outside it; a call whose arrays are shorter writes through the checked form. What the run's
// change marks touch (whether its nodes are all leaves, and the systems interested in any) is
// known again at the first write after the hierarchy's mark version moved.
enum class LocalValuesRunForm : uint32_t
{
    kChecked,
    kFull,
    kConsecutive,
};
struct LocalValuesRunShape
{
    LocalValuesRunForm form;
    uint32_t needed[3]; // positions, rotations, scales
    bool marksKnown;
    bool leaves;         // every node a leaf
    uint32_t interested; // the systems interested in any node
    uint32_t markVersion;
};

inline LocalValuesRunShape ShapeLocalValuesRun(const LocalValuesWrite* writes, size_t count)
{
    LocalValuesRunShape shape{
        count != 0 ? LocalValuesRunForm::kConsecutive : LocalValuesRunForm::kChecked, {0, 0, 0}, false, false, 0, 0};
    for (size_t i = 0; i < count && shape.form != LocalValuesRunForm::kChecked; ++i)
    {
        const LocalValuesWrite& w = writes[i];
        const int32_t places[3] = {w.position, w.rotation, w.scale};
        for (int k = 0; k < 3; ++k)
        {
            if (places[k] < 0)
                shape.form = LocalValuesRunForm::kChecked;
            else if (static_cast<uint32_t>(places[k]) >= shape.needed[k])
                shape.needed[k] = static_cast<uint32_t>(places[k]) + 1;
        }
        const int32_t first[3] = {writes[0].position, writes[0].rotation, writes[0].scale};
        const int64_t step = static_cast<int64_t>(i);
        if (shape.form == LocalValuesRunForm::kConsecutive &&
            (int64_t(w.node) != int64_t(writes[0].node) + step || int64_t(places[0]) != first[0] + step ||
             int64_t(places[1]) != first[1] + step || int64_t(places[2]) != first[2] + step))
            shape.form = LocalValuesRunForm::kFull;
    }
    return shape;
}

// How the fast run write marks: the nodes all leaves no system is interested in (nothing to mark),
// all leaves, or any nodes.
enum class LocalValuesRunMarks
{
    kNone,
    kLeaves,
    kAny,
};

// The run write above for a run of kFull or kConsecutive shape whose places all lie inside the
// arrays: the same results, with no per-write place checks (and, consecutive, no per-write
// records read).
template <bool kConsecutive, LocalValuesRunMarks kMarks>
[[gnu::noinline]] inline void WriteFullLocalValuesWithoutNotification(TransformHierarchy& h,
                                                                      const LocalValuesWrite* writes, size_t count,
                                                                      const LocalValueLanes& values)
{
    // Consecutive, the node arrays start at the first node and a write's index is its node's there.
    const uint32_t firstNode = kConsecutive ? writes[0].node : 0;
    TransformTRS* const trs = h.m_LocalTRS + firstNode;
    uint32_t* const scaleFlags = h.m_ScaleFlags + firstNode;
    uint8_t* const pending = h.m_PendingChangeFlags + firstNode;
    const uint32_t* const deepChildCount = h.m_DeepChildCount + firstNode;
    uint32_t* const systemChanged = h.m_SystemChanged + firstNode;
    const uint32_t* const systemInterested = h.m_SystemInterested + firstNode;
    // By what changed (bit 0 position, 1 rotation, 2 scale): the interests of the kinds marked (a
    // rotation marks the position's too, a scale all three) and the pending flags.
    const uint32_t positionInterest = h.InterestMask(kChangePosition);
    const uint32_t rotationInterest = h.InterestMask(kChangePositionRotation);
    const uint32_t allInterest = h.InterestMask(kChangeAll);
    const uint32_t interest[8] = {0,           positionInterest, rotationInterest, rotationInterest,
                                  allInterest, allInterest,      allInterest,      allInterest};
    static constexpr uint8_t flags[8] = {
        0,
        kTransformPositionChanged,
        kTransformRotationChanged,
        kTransformPositionChanged | kTransformRotationChanged,
        kTransformScaleChanged,
        kTransformPositionChanged | kTransformScaleChanged,
        kTransformRotationChanged | kTransformScaleChanged,
        kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged,
    };
    const float4* positions = values.positions;
    const float4* rotations = values.rotations;
    const float4* scales = values.scales;
    if constexpr (kConsecutive)
    {
        positions += writes[0].position;
        rotations += writes[0].rotation;
        scales += writes[0].scale;
    }
    uint32_t combined = 0;
    TransformSubtreeMark subtrees[kMarks == LocalValuesRunMarks::kAny ? TransformHierarchy::kMaxSubtreeMarks : 1];
    size_t subtreeCount = 0;
    for (size_t i = 0; i < count; ++i)
    {
        size_t node;
        float4 position, q, scale;
        if constexpr (kConsecutive)
        {
            node = i;
            position = positions[i];
            q = rotations[i];
            scale = scales[i];
        }
        else
        {
            const LocalValuesWrite& w = writes[i];
            node = w.node;
            position = positions[w.position];
            q = rotations[w.rotation];
            scale = scales[w.scale];
        }
        float* lanes = reinterpret_cast<float*>(&trs[node]);
        if (!IsUnitRotationLanes(q)) [[unlikely]]
            q = NormalizeSafeRotationLanes(q);
        const float4 nowPosition = float4::Load(lanes), nowScale = float4::Load(lanes + 8);
        // The lanes that differ: position 0-2, rotation 4-7, scale 8-10.
        const uint32_t differ =
            LaneMasks(CompareNotEqual(position, nowPosition), CompareNotEqual(q, float4::Load(lanes + 4)),
                      CompareNotEqual(scale, nowScale)) &
            0x7f7u;
        if (differ == 0)
            continue;
        // Whole vectors, the pad lanes 0 (TransformTRS).
        size_t what = 0;
        if ((differ & 0x7u) != 0)
        {
            ZeroLane3(position).Store(lanes);
            what |= 1;
        }
        if ((differ & 0xf0u) != 0)
        {
            q.Store(lanes + 4);
            what |= 2;
        }
        if ((differ & 0x700u) != 0)
        {
            ZeroLane3(scale).Store(lanes + 8);
            scaleFlags[node] = kScaleUnclassified;
            what |= 4;
        }
        pending[node] |= flags[what];
        if constexpr (kMarks == LocalValuesRunMarks::kLeaves)
        {
            // Most nodes concern no system: nothing to store.
            if (const uint32_t bits = interest[what] & systemInterested[node]; bits != 0)
            {
                systemChanged[node] |= bits;
                combined |= bits;
            }
        }
        else if constexpr (kMarks == LocalValuesRunMarks::kAny)
        {
            if (const uint32_t mask = interest[what]; mask != 0)
            {
                if (deepChildCount[node] == 1) [[likely]]
                {
                    if (const uint32_t bits = mask & systemInterested[node]; bits != 0)
                    {
                        systemChanged[node] |= bits;
                        combined |= bits;
                    }
                }
                else
                {
                    if (subtreeCount == TransformHierarchy::kMaxSubtreeMarks)
                    {
                        h.MarkChangedSubtrees(subtrees, subtreeCount);
                        subtreeCount = 0;
                    }
                    subtrees[subtreeCount++] = TransformSubtreeMark{firstNode + static_cast<uint32_t>(node), mask};
                }
            }
        }
    }
    if (subtreeCount != 0)
        h.MarkChangedSubtrees(subtrees, subtreeCount);
    h.m_CombinedSystemChanged |= combined;
}

template <bool kConsecutive>
inline void WriteFullLocalValuesWithoutNotification(TransformHierarchy& h, const LocalValuesWrite* writes, size_t count,
                                                    const LocalValueLanes& values, const LocalValuesRunShape& shape)
{
    if (!shape.leaves)
        WriteFullLocalValuesWithoutNotification<kConsecutive, LocalValuesRunMarks::kAny>(h, writes, count, values);
    else if (shape.interested != 0)
        WriteFullLocalValuesWithoutNotification<kConsecutive, LocalValuesRunMarks::kLeaves>(h, writes, count, values);
    else
        WriteFullLocalValuesWithoutNotification<kConsecutive, LocalValuesRunMarks::kNone>(h, writes, count, values);
}

// The run write above through its resolved shape: unchecked when the arrays hold every place. The
// shape's knowledge of the marks is brought up to date first.
inline void WriteLocalValuesWithoutNotification(TransformHierarchy& h, const LocalValuesWrite* writes, size_t count,
                                                const LocalValueLanes& values, LocalValuesRunShape& shape)
{
    const bool inside = values.positions != nullptr && values.rotations != nullptr && values.scales != nullptr &&
                        values.positionCount >= shape.needed[0] && values.rotationCount >= shape.needed[1] &&
                        values.scaleCount >= shape.needed[2];
    if (!inside || shape.form == LocalValuesRunForm::kChecked)
    {
        WriteLocalValuesWithoutNotification(h, writes, count, values);
        return;
    }
    if (!shape.marksKnown || shape.markVersion != h.m_MarkVersion)
    {
        shape.leaves = true;
        shape.interested = 0;
        for (size_t i = 0; i < count; ++i)
        {
            shape.leaves = shape.leaves && h.m_DeepChildCount[writes[i].node] == 1;
            shape.interested |= h.m_SystemInterested[writes[i].node];
        }
        shape.markVersion = h.m_MarkVersion;
        shape.marksKnown = true;
    }
    if (shape.form == LocalValuesRunForm::kConsecutive)
        WriteFullLocalValuesWithoutNotification<true>(h, writes, count, values, shape);
    else
        WriteFullLocalValuesWithoutNotification<false>(h, writes, count, values, shape);
}
