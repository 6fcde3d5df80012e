/*
 * Orders render objects for drawing with three comparators: forward opaque, forward transparent
 * and deferred shading. Each goes through the record keys from most to least significant and stops
 * at the first that differs, starting with sorting value and render queue. They share StaticRule,
 * which puts statically batched objects ahead of others and groups them by batch key and mesh. The
 * sorts move only pass entries or indices, while the records they refer to stay in place.
 */
#include "Runtime/Cameras/RenderLoops/RenderObjectSort.h"

#include <cstring>

// Keeps the sign and the upper seven exponent bits, so one bucket spans a factor of four: 2.0 and
// 7.9 both give 0x40, while 1.0 gives 0x3F. Negative values land after positive ones, and their
// bucket rises away from zero: -1.0 gives 0xBF and -2.0 gives 0xC0.
uint32_t DepthBucket(float sortDistance)
{
    uint32_t bits;
    std::memcpy(&bits, &sortDistance, sizeof bits);
    return bits >> 24;
}

void CopyNodeSortKeys(const RenderNode& node, RenderObjectRecord& record)
{
    // The baked index takes the low half and the dynamic one the high half: 3 and 1 give
    // 0x00010003.
    record.lightmapWord =
        static_cast<uint32_t>(node.lightmapIndex) | (static_cast<uint32_t>(node.dynamicLightmapIndex) << 16);
    record.meshID = node.meshID;
    record.subMeshStart = node.subMeshStart;
    record.canvasOrder = node.canvasOrder;
    // This flag alone decides whether StaticRule treats the object as batched.
    record.staticBatched = node.subMeshCount > 0 ? 1 : 0;
}

namespace
{
// The shared static-batching rule. Answers -1 (A first), 1 (B first), 0 (neither is statically
// batched: the comparator's own keys decide) or 2 (both batched and equal under the rule).
int StaticRule(const RenderObjectRecord& a, const RenderObjectRecord& b)
{
    const bool sa = a.staticBatched != 0, sb = b.staticBatched != 0;
    if (sa != sb)
        return sa ? -1 : 1;
    if (!sa)
        return 0;
    if (a.batchKey != b.batchKey)
        return a.batchKey < b.batchKey ? -1 : 1;
    if (a.meshID != b.meshID)
        return a.meshID < b.meshID ? -1 : 1;
    if (a.subMeshStart != b.subMeshStart)
        return a.subMeshStart < b.subMeshStart ? -1 : 1;
    // The batch keys are equal here, so a caller's later batch key test cannot separate such a
    // pair.
    return 2;
}

// Compared as signed: a stored 0xFFFF counts as -1 and sorts before 0.
int16_t Queue(const RenderObjectRecord& r)
{
    return static_cast<int16_t>(r.renderQueue);
}

uint32_t PassIndex(const ForwardPassEntry& e)
{
    return e.flags & kPassEntryIndexMask;
}

// True when the upper 20 bits are all set; the low 12 bits do not matter.
bool WithoutGroup(uint32_t word)
{
    return word >= 0xFFFFF000u;
}
} // namespace

bool ForwardOpaqueLess(const RenderObjectSortContext& context, const ForwardPassEntry& ea, const ForwardPassEntry& eb)
{
    const RenderObjectRecord& a = context.objects[ea.objectIndex];
    const RenderObjectRecord& b = context.objects[eb.objectIndex];
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (Queue(a) != Queue(b))
        return Queue(a) < Queue(b);
    // Tested before StaticRule, so within one sorting value and queue the first-pass entries
    // precede the others, batched or not.
    const bool fa = (ea.flags & kPassEntryFirstPass) != 0, fb = (eb.flags & kPassEntryFirstPass) != 0;
    if (fa != fb)
        return fa;
    const int rule = StaticRule(a, b);
    if (rule == -1 || rule == 1)
        return rule == -1;
    if (rule == 0)
    {
        // The coarse bucket goes ahead of lightmap and shader, so objects at roughly the same
        // depth can still be grouped by state. The exact distance is compared only near the end.
        if (context.depthBuckets && DepthBucket(a.sortDistance) != DepthBucket(b.sortDistance))
            return DepthBucket(a.sortDistance) < DepthBucket(b.sortDistance);
        if (a.lightmapWord != b.lightmapWord)
            return a.lightmapWord < b.lightmapWord;
        // Different shaders must have different instance IDs: with equal IDs neither entry would
        // be less, and the keys below would not be reached.
        if (a.shader != b.shader)
            return a.shaderInstanceID < b.shaderInstanceID;
    }
    if (a.batchKey != b.batchKey)
        return a.batchKey < b.batchKey;
    if (PassIndex(ea) != PassIndex(eb))
        return PassIndex(ea) < PassIndex(eb);
    if (a.meshAndSubMesh != b.meshAndSubMesh)
        return a.meshAndSubMesh > b.meshAndSubMesh;
    // Larger distance first, the reverse of the transparent order. For negative distances this
    // agrees with the rising buckets above.
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    if (a.canvasOrder != b.canvasOrder)
        return a.canvasOrder > b.canvasOrder;
    return ea.objectIndex < eb.objectIndex;
}

bool ForwardTransparentLess(const RenderObjectSortContext& context, const ForwardPassEntry& ea,
                            const ForwardPassEntry& eb)
{
    const RenderObjectRecord& a = context.objects[ea.objectIndex];
    const RenderObjectRecord& b = context.objects[eb.objectIndex];
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (Queue(a) != Queue(b))
        return Queue(a) < Queue(b);
    // The exact distance comes this early because blending depends on draw order. Lightmap, shader
    // and batch key only get a say between entries at equal distance.
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance < b.sortDistance;
    // Two words without a group count as equal even if their low bits differ, as with 0xFFFFF001
    // and 0xFFFFF002. Against a grouped word, the one without a group is larger and sorts later.
    if (a.sortingGroupWord != b.sortingGroupWord &&
        !(WithoutGroup(a.sortingGroupWord) && WithoutGroup(b.sortingGroupWord)))
        return a.sortingGroupWord < b.sortingGroupWord;
    if (a.canvasOrder != b.canvasOrder)
        return a.canvasOrder < b.canvasOrder;
    if (a.nodeIndex == b.nodeIndex && a.batchKey != b.batchKey)
        return a.materialIndex < b.materialIndex;
    const bool fa = (ea.flags & kPassEntryFirstPass) != 0, fb = (eb.flags & kPassEntryFirstPass) != 0;
    if (fa != fb)
        return fa;
    const int rule = StaticRule(a, b);
    if (rule == -1 || rule == 1)
        return rule == -1;
    if (rule == 0)
    {
        if (a.lightmapWord != b.lightmapWord)
            return a.lightmapWord < b.lightmapWord;
        if (a.shader != b.shader)
            return a.shaderInstanceID < b.shaderInstanceID;
    }
    if (a.batchKey == b.batchKey)
    {
        if (PassIndex(ea) != PassIndex(eb))
            return PassIndex(ea) < PassIndex(eb);
        return ea.objectIndex < eb.objectIndex;
    }
    return a.batchKey < b.batchKey;
}

// The comparison may run on several jobs at once, so the records in context must not change during
// the sort.
void SortForwardOpaque(ForwardPassEntry* entries, size_t count, const RenderObjectSortContext& context)
{
    SortRenderRangeOnJobs(entries, count,
                          [&context](const ForwardPassEntry& a, const ForwardPassEntry& b)
                          { return ForwardOpaqueLess(context, a, b); });
}

void SortForwardTransparent(ForwardPassEntry* entries, size_t count, const RenderObjectSortContext& context)
{
    SortRenderRangeOnJobs(entries, count,
                          [&context](const ForwardPassEntry& a, const ForwardPassEntry& b)
                          { return ForwardTransparentLess(context, a, b); });
}

// Compares record indices directly, so there is no pass to look at. A batched pair that ties under
// StaticRule goes straight to the index, without comparing distance.
bool DeferredShadingLess(const RenderObjectSortContext& context, int32_t ia, int32_t ib)
{
    const RenderObjectRecord& a = context.objects[ia];
    const RenderObjectRecord& b = context.objects[ib];
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (Queue(a) != Queue(b))
        return Queue(a) < Queue(b);
    const int rule = StaticRule(a, b);
    if (rule == -1 || rule == 1)
        return rule == -1;
    if (rule == 0)
    {
        if (context.depthBuckets && DepthBucket(a.sortDistance) != DepthBucket(b.sortDistance))
            return DepthBucket(a.sortDistance) < DepthBucket(b.sortDistance);
        if (a.lightmapWord != b.lightmapWord)
            return a.lightmapWord < b.lightmapWord;
        if (a.batchKey != b.batchKey)
            return a.batchKey < b.batchKey;
        if (a.meshAndSubMesh != b.meshAndSubMesh)
            return a.meshAndSubMesh > b.meshAndSubMesh;
        if (a.sortDistance != b.sortDistance)
            return a.sortDistance > b.sortDistance;
    }
    return ia < ib;
}

// order holds indices into context.objects and is rearranged in place.
void SortDeferredShading(int32_t* order, size_t count, const RenderObjectSortContext& context)
{
    SortRenderRange(order, count, [&context](int32_t a, int32_t b) { return DeferredShadingLess(context, a, b); });
}
