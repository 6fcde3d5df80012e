#include "Runtime/Cameras/RenderLoops/DepthPass.h"

#include "Runtime/Cameras/RenderLoops/NodeBatcher.h"
#include "Runtime/Cameras/RenderLoops/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoops/RenderObjectSort.h"
#include "Runtime/Cameras/RenderLoops/ShadowKeywords.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace
{
constexpr int32_t kLastOpaqueQueue = 2500;

// What a material slot draws with, resolved once per material of a pass (a scene has few).
struct DepthCaster
{
    SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;        // null: the slot draws nothing
    Pallastre::Pass* pass = nullptr; // the depth pass's shadow-caster pass
    int32_t subShaderIndex = 0;
    int32_t passIndex = 0;
    int32_t renderQueue = 0; // the material shader's
};

// One slot to draw; the sorted walk reads this, its caster, the node's first lines and its mesh
// record (known here, so fetched as early as the node).
struct DepthEntry
{
    const void* drawData; // a plain mesh node's rendering data (drawn straight), else its mesh record
    uint32_t nodeIndex;
    uint32_t subMesh;
    uint32_t caster;       // index into DepthPassRun::casters
    uint32_t sortingValue; // replacement entries: sorting layer and order first
    uint16_t canvasOrder;
    bool plain;
};
static_assert(sizeof(DepthEntry) == 32, "two entries a cache line");

// What the sort moves, one an entry and written with it: the key, then the slot and the entry
// as one 128-bit word, so that the depth order is one comparison.
uint32_t EntryOf(unsigned __int128 word)
{
    return static_cast<uint32_t>(word);
}

uint64_t SortKeyOf(unsigned __int128 word)
{
    return static_cast<uint64_t>(word >> 64);
}

struct DepthPassRun
{
    const RenderNode* nodes = nullptr;
    Matrix4x4f viewMatrix;
    dynamic_array<DepthEntry> entries{kMemTempJobAlloc};
    dynamic_array<unsigned __int128> order{kMemTempJobAlloc};
    dynamic_array<DepthCaster> casters{kMemTempJobAlloc};
    bool dynamicBatching = false;
    bool straightDraws = true;    // plain mesh nodes drawn outside the batcher
    bool replacement = false;     // draw every pass of the sub-shader instead of its shadow caster
    int32_t shadowProjection = 1; // the quality level's, for the casters' shadow variant
};

// The casters of a pass by material: a direct-mapped table of record indices (a collision makes
// a second record of the same answer).
class DepthCasterCache
{
  public:
    template <typename Resolve> uint32_t Find(DepthPassRun& run, SharedMaterialData* material, Resolve&& resolve)
    {
        const uintptr_t bits = reinterpret_cast<uintptr_t>(material);
        uint32_t& slot = m_Slots[((bits >> 4) ^ (bits >> 10)) & (kSlots - 1)];
        if (slot < run.casters.size() && run.casters[slot].material == material)
            return slot;
        slot = static_cast<uint32_t>(run.casters.size());
        DepthCaster& caster = run.casters.emplace_back();
        caster.material = material;
        resolve(caster);
        return slot;
    }

  private:
    static constexpr uint32_t kSlots = 64;
    uint32_t m_Slots[kSlots] = {};
};

bool DepthPassDynamicBatching()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build == nullptr || build->enableDynamicBatching;
}

float NodeViewDepth(const Matrix4x4f& v, const Vector3f& c)
{
    return v.Get(2, 0) * c.x + v.Get(2, 1) * c.y + v.Get(2, 2) * c.z + v.Get(2, 3);
}

uint32_t DepthEntrySubMesh(const RenderNode& node, int32_t materialIndex)
{
    const int32_t count = node.subMeshCount;
    return static_cast<uint32_t>(node.subMeshStart + (count == 0 || materialIndex < count ? materialIndex : count - 1));
}

void AddDepthEntry(DepthPassRun& run, const RenderNode& node, uint32_t nodeIndex, int32_t materialIndex,
                   uint32_t caster, float depth)
{
    const DepthCaster& record = run.casters[caster];
    const uint64_t key = DepthPassSortKey(node.meshID, node.subMeshStart, node.subMeshCount,
                                          record.material->materialInstanceID, depth, record.subShaderIndex);
    run.order.push_back((static_cast<unsigned __int128>(key) << 64) |
                        (static_cast<unsigned __int128>(static_cast<uint32_t>(materialIndex)) << 32) |
                        static_cast<uint32_t>(run.entries.size()));
    const SharedMeshRenderingData* plain = run.straightDraws ? PlainMeshNodeRendering(node) : nullptr;
    run.entries.push_back(DepthEntry{plain != nullptr ? static_cast<const void*>(plain) : node.rendererData.mesh,
                                     nodeIndex, DepthEntrySubMesh(node, materialIndex), caster, node.sortingValue,
                                     node.canvasOrder, plain != nullptr});
}

void SortDepthEntriesJob(void* data)
{
    DepthPassRun& run = *static_cast<DepthPassRun*>(data);
    // Ties that no key separates keep the order the entries were collected in.
    if (run.replacement)
    {
        const DepthEntry* entries = run.entries.data();
        SortRenderRange(run.order.data(), run.order.size(),
                        [entries](unsigned __int128 x, unsigned __int128 y)
                        {
                            const DepthEntry& a = entries[EntryOf(x)];
                            const DepthEntry& b = entries[EntryOf(y)];
                            if (a.sortingValue != b.sortingValue)
                                return a.sortingValue < b.sortingValue;
                            if (SortKeyOf(x) != SortKeyOf(y))
                                return SortKeyOf(x) < SortKeyOf(y);
                            if (a.canvasOrder != b.canvasOrder)
                                return a.canvasOrder > b.canvasOrder;
                            return EntryOf(x) < EntryOf(y);
                        });
    }
    else
        SortDepthPassWords(run.order.data(), run.order.size());
}

struct DepthPassSlice
{
    DepthPassRun* run;
    uint32_t begin, end;
    uint32_t straightDraws;
};

// Sorted entries reach their entries, nodes and mesh records in no memory order: the entry is
// fetched well ahead, then its node's draw lines and its record (which the batch reads first).
constexpr uint32_t kEntryPrefetchDistance = 24;
constexpr uint32_t kNodePrefetchDistance = 12;
// What a draw reads of a node ends with its sub-mesh words.
constexpr size_t kNodeDrawBytes = offsetof(RenderNode, subMeshCount) + sizeof(int32_t);
static_assert(kNodeDrawBytes <= 192 && offsetof(RenderNode, materials) < kNodeDrawBytes &&
                  offsetof(RenderNode, batchFlags) < kNodeDrawBytes && offsetof(RenderNode, typeTag) < kNodeDrawBytes &&
                  offsetof(RenderNode, propertyKey) < kNodeDrawBytes,
              "the fields a draw reads lie in the node's first three lines");
constexpr size_t kPlainNodeDrawBytes = offsetof(RenderNode, lodFade) + sizeof(float);
static_assert(offsetof(RenderNode, transformType) < kPlainNodeDrawBytes &&
                  offsetof(RenderNode, propertyKey) < kPlainNodeDrawBytes,
              "a straight draw reads the matrix, the transform type, the property key and the fade");
// What a draw reads of a mesh node's record: the batch data's sub-mesh and format words, and the
// mesh data after the batch data.
constexpr size_t kMeshRecordLeadBytes = offsetof(MeshBatchData, vertexFormat) + sizeof(void*);
constexpr size_t kMeshRecordDataFrom = offsetof(MeshRenderNodeData, rendering);
constexpr size_t kMeshRecordDataTo = offsetof(MeshRenderNodeData, skinnedVertices) + sizeof(void*);

// The prefetch builtin comes out as no instruction in this unit (GCC 12): the instruction is written out.
void PrefetchLine(const void* p)
{
#if defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

void PrefetchDepthEntries(const DepthPassRun& run, uint32_t e, uint32_t end)
{
    if (e + kEntryPrefetchDistance < end)
        PrefetchLine(&run.entries[EntryOf(run.order[e + kEntryPrefetchDistance])]);
    if (e + kNodePrefetchDistance < end)
    {
        const DepthEntry& ahead = run.entries[EntryOf(run.order[e + kNodePrefetchDistance])];
        const char* node = reinterpret_cast<const char*>(&run.nodes[ahead.nodeIndex]);
        // A plain node drawn straight reads its matrix and the words after it.
        const size_t bytes = ahead.plain ? kPlainNodeDrawBytes : kNodeDrawBytes;
        for (size_t line = 0; line < bytes; line += 64)
            PrefetchLine(node + line);
        PrefetchLine(node + bytes - 1);
        if (ahead.plain)
            return;
        if (const char* record = static_cast<const char*>(ahead.drawData))
        {
            PrefetchLine(record);
            PrefetchLine(record + kMeshRecordLeadBytes - 1);
            PrefetchLine(record + kMeshRecordDataFrom);
            PrefetchLine(record + kMeshRecordDataTo - 1);
        }
    }
}

void DrawDepthSlice(void* record, void*)
{
    DepthPassSlice& slice = *static_cast<DepthPassSlice*>(record);
    DepthPassRun& run = *slice.run;
    PassContext* global = GetGlobalPassContextPtr();
    if (global == nullptr)
        return;
    DrawPassContext working(*global);
    PassContext& passState = working.Get();
    // Casters draw their variant for a directional light with hard shadows, as into a shadow map.
    if (!run.replacement)
        SetShadowKeywords(passState.keywords, kLightDirectional, 1, run.shadowProjection, false, false);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(run.viewMatrix);
    NodeBatcher batcher(run.nodes, run.dynamicBatching, true, passState.jobifiedRendering);
    // Sorted by mesh within each depth band: neighbours often draw the same mesh's buffers.
    ScopedMeshNodeDrawReuse meshReuse;
    const SharedMaterialData* lastMaterial = nullptr;
    const Shader* lastShader = nullptr;
    uint32_t lastWord = 0xFFFFFFFFu;
    uint32_t straight = 0;
    for (uint32_t e = slice.begin; e < slice.end; ++e)
    {
        PrefetchDepthEntries(run, e, slice.end);
        const DepthEntry& entry = run.entries[EntryOf(run.order[e])];
        const DepthCaster& caster = run.casters[entry.caster];
        const RenderNode& node = run.nodes[entry.nodeIndex];
        SharedMaterialData* material = caster.material;
        const bool negative = (node.transformType & kTransformTypeNegativeScale) != 0;
        if (run.replacement)
        {
            // Every pass of the sub-shader, each node alone.
            batcher.SetLODFade(node.lodFade);
            batcher.SetWorldTransformSign(negative);
            const Pallastre::RuntimeShader* runtime = caster.shader->GetRuntime();
            const Pallastre::SubShader& sub = *runtime->subShaders[static_cast<size_t>(caster.subShaderIndex)];
            for (size_t p = 0; p < sub.passes.size(); ++p)
                batcher.DrawNode(passState, *material, caster.shader, *sub.passes[p], static_cast<int>(p), nullptr,
                                 entry.nodeIndex, entry.subMesh, false);
            continue;
        }
        const uint32_t word = (static_cast<uint32_t>(caster.subShaderIndex) & 0x7FFFu) | (negative ? 1u << 15 : 0u) |
                              (node.lodFade != 0.0f ? 1u << 16 : 0u) | (node.lodFade < 0.0f ? 1u << 17 : 0u);
        batcher.SetLODFade(node.lodFade);
        // The node of a later entry draws with this setup: no new apply, the batcher would not
        // flush before it (CanJoinBatch 0 without instancing).
        auto sameSetup = [&](const DepthEntry& next, const RenderNode& nextNode)
        {
            const DepthCaster& nextCaster = run.casters[next.caster];
            return nextCaster.material == material && nextCaster.shader == caster.shader &&
                   nextCaster.subShaderIndex == caster.subShaderIndex &&
                   ((nextNode.transformType ^ node.transformType) & kTransformTypeNegativeScale) == 0 &&
                   nextNode.lodFade == node.lodFade && nextNode.propertyKey == node.propertyKey;
        };
        auto setupGoesOn = [&](uint32_t at)
        {
            if (at + 1 >= slice.end)
                return false;
            const DepthEntry& next = run.entries[EntryOf(run.order[at + 1])];
            return sameSetup(next, run.nodes[next.nodeIndex]);
        };
        // Plain mesh nodes of this setup, this one and those after it, drawn straight: the
        // matrix, the mesh bound when it changes, the range. Else the batcher takes the node.
        auto addNode = [&]
        {
            const int32_t channels =
                entry.plain ? batcher.BeginStraightDraws(node, entry.subMesh, run.dynamicBatching && !setupGoesOn(e))
                            : -1;
            if (channels == -1)
            {
                batcher.AddNode(entry.nodeIndex, entry.subMesh);
                return;
            }
            const uint32_t mask = static_cast<uint32_t>(channels);
            const RenderNode* last = &node;
            DrawPlainMeshNode(device, node, static_cast<const SharedMeshRenderingData*>(entry.drawData), mask,
                              static_cast<int>(entry.subMesh), meshReuse);
            ++straight;
            // Nodes that would join this setup without a new apply (AddNode after CanJoinBatch 0) and,
            // with dynamic batching, that no dynamic batch can take: after a node drawn alone the
            // batcher would still merge the ones that may be batched.
            while (e + 1 < slice.end)
            {
                PrefetchDepthEntries(run, e + 1, slice.end);
                const DepthEntry& next = run.entries[EntryOf(run.order[e + 1])];
                const RenderNode& nextNode = run.nodes[next.nodeIndex];
                if (!next.plain || !sameSetup(next, nextNode) ||
                    (run.dynamicBatching && !batcher.JoinsNoDynamicBatch(nextNode, next.subMesh)))
                    break;
                DrawPlainMeshNode(device, nextNode, static_cast<const SharedMeshRenderingData*>(next.drawData), mask,
                                  static_cast<int>(next.subMesh), meshReuse);
                ++straight;
                last = &nextNode;
                ++e;
            }
            batcher.EndStraightDraws(*last);
        };
        if (material == lastMaterial && caster.shader == lastShader && word == lastWord &&
            batcher.CanJoinBatch(node, node.batchFlags) == 0)
        {
            addNode();
            continue;
        }
        batcher.Flush();
        lastMaterial = material;
        lastShader = caster.shader;
        lastWord = word;
        SetLODFadeKeywords(passState.keywords, node.lodFade);
        batcher.SetWorldTransformSign(negative);
        if (caster.pass == nullptr)
        {
            batcher.FailPass();
            continue;
        }
        batcher.ApplyPass(passState, *material, caster.shader, *caster.pass, caster.passIndex, node.batchFlags, false,
                          nullptr);
        addNode();
    }
    batcher.Flush();
    device.SetNegativeScaleWinding(false);
    slice.straightDraws = straight;
}

DepthPassStats RunDepthOrReplacementPass(DepthPassRun& run)
{
    DepthPassStats stats;
    stats.entries = static_cast<uint32_t>(run.entries.size());
    if (run.entries.empty())
        return stats;
    JobFence sortFence;
    ScheduleJob(sortFence, &SortDepthEntriesJob, &run);
    const PassContext* global = GetGlobalPassContextPtr();
    if (IsGfxDeviceCreated() && global != nullptr)
    {
        const int limit = global->jobifiedRendering ? static_cast<int>(GetJobWorkerCount()) : 1;
        uint32_t begin[kMaxDepthPassSlices], end[kMaxDepthPassSlices];
        const int count = SplitDepthPassSlices(stats.entries, limit, begin, end);
        DepthPassSlice slices[kMaxDepthPassSlices];
        void* records[kMaxDepthPassSlices];
        for (int i = 0; i < count; ++i)
        {
            slices[i] = DepthPassSlice{&run, begin[i], end[i], 0};
            records[i] = &slices[i];
        }
        JobFence drawFence = sortFence;
        GetGfxDevice().ExecuteAsync(count, &DrawDepthSlice, records, nullptr, drawFence);
        WaitForJobFence(drawFence);
        GetGfxDevice().SetViewMatrix(run.viewMatrix);
        for (int i = 0; i < count; ++i)
            stats.straightDraws += slices[i].straightDraws;
    }
    WaitForJobFence(sortFence);
    return stats;
}
} // namespace

int SplitDepthPassSlices(uint32_t entries, int jobLimit, uint32_t begin[kMaxDepthPassSlices],
                         uint32_t end[kMaxDepthPassSlices])
{
    if (entries == 0)
        return 0;
    const uint32_t jobs = std::min({static_cast<uint32_t>(std::max(jobLimit, 1)), entries / 256u + 1u,
                                    static_cast<uint32_t>(kMaxDepthPassSlices)});
    const uint32_t share = entries / jobs;
    for (uint32_t j = 0; j < jobs; ++j)
    {
        begin[j] = j * share;
        end[j] = j + 1 == jobs ? entries : (j + 1) * share;
    }
    return static_cast<int>(jobs);
}

namespace
{
// Stable passes over the `span` key bits from bit `low`, at most 11 bits a pass (a depth pass's
// keys differ in about 18: two passes, not three bytes).
template <typename T, typename KeyOf> void RadixSortKeyBits(T* items, size_t n, int low, int span, KeyOf keyOf)
{
    constexpr int kMaxDigitBits = 11;
    // The quarters scatter through their own offsets (a bucket's first-quarter items first): four
    // chains of offset increments instead of one, which stalls on runs of one bucket.
    constexpr size_t kChains = 4;
    const int passes = (span + kMaxDigitBits - 1) / kMaxDigitBits;
    const int width = (span + passes - 1) / passes;
    const uint32_t buckets = 1u << width;
    uint32_t offsets[kChains][1u << kMaxDigitBits];
    dynamic_array<T> scratch(kMemTempJobAlloc);
    scratch.resize_uninitialized(n);
    T* from = items;
    T* to = scratch.data();
    const size_t quarter = n / kChains;
    for (int p = 0; p < passes; ++p)
    {
        const int shift = low + p * width;
        const uint64_t mask = buckets - 1;
        auto digit = [&](const T& item) { return static_cast<uint32_t>((keyOf(item) >> shift) & mask); };
        for (size_t c = 0; c < kChains; ++c)
            std::memset(offsets[c], 0, buckets * sizeof(uint32_t));
        for (size_t i = 0; i < quarter; ++i)
        {
            ++offsets[0][digit(from[i])];
            ++offsets[1][digit(from[quarter + i])];
            ++offsets[2][digit(from[2 * quarter + i])];
            ++offsets[3][digit(from[3 * quarter + i])];
        }
        for (size_t i = kChains * quarter; i < n; ++i)
            ++offsets[kChains - 1][digit(from[i])];
        uint32_t sum = 0;
        for (uint32_t d = 0; d < buckets; ++d)
            for (size_t c = 0; c < kChains; ++c)
            {
                const uint32_t count = offsets[c][d];
                offsets[c][d] = sum;
                sum += count;
            }
        for (size_t i = 0; i < quarter; ++i)
        {
            const T a = from[i], b = from[quarter + i], c = from[2 * quarter + i], d = from[3 * quarter + i];
            to[offsets[0][digit(a)]++] = a;
            to[offsets[1][digit(b)]++] = b;
            to[offsets[2][digit(c)]++] = c;
            to[offsets[3][digit(d)]++] = d;
        }
        for (size_t i = kChains * quarter; i < n; ++i)
            to[offsets[kChains - 1][digit(from[i])]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::memcpy(items, from, n * sizeof(T));
}

// Each run of equal keys in ascending order of the whole item.
template <typename T, typename KeyOf> void SortRunsOfEqualKeys(T* items, size_t n, KeyOf keyOf)
{
    auto less = [](T a, T b) { return a < b; };
    for (size_t i = 0; i < n;)
    {
        size_t j = i + 1;
        while (j < n && keyOf(items[j]) == keyOf(items[i]))
            ++j;
        // The stable passes leave a run in collection order, mostly the low words' order already.
        if (j - i > 1 && !std::is_sorted(items + i, items + j))
            SortRenderRange(items + i, j - i, less);
        i = j;
    }
}

// The span of the set bits of `varying` (the bits in which items differ): (lowest bit, width);
// width 0 when none is set.
std::pair<int, int> SpanOfBits(uint64_t varying)
{
    if (varying == 0)
        return {0, 0};
    const int low = __builtin_ctzll(varying);
    return {low, 64 - __builtin_clzll(varying) - low};
}

uint64_t LowBitsMask(int width)
{
    return width >= 64 ? ~0ull : (1ull << width) - 1;
}
// The bits in which the items differ, of both words, packed into one word of type P: fewer bytes
// to move, and the constant bits come back from the first item.
template <typename P>
void SortPackedWords(unsigned __int128* items, size_t n, int keyLow, int keySpan, int wordLow, int wordSpan)
{
    auto keyOf = [](unsigned __int128 item) { return static_cast<uint64_t>(item >> 64); };
    auto lowOf = [](unsigned __int128 item) { return static_cast<uint64_t>(item); };
    const uint64_t keyMask = LowBitsMask(keySpan), wordMask = LowBitsMask(wordSpan);
    dynamic_array<P> packed(kMemTempJobAlloc);
    packed.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        packed[i] = static_cast<P>((((keyOf(items[i]) >> keyLow) & keyMask) << wordSpan) |
                                   ((lowOf(items[i]) >> wordLow) & wordMask));
    auto packedKey = [wordSpan](P p) { return static_cast<uint64_t>(p) >> wordSpan; };
    RadixSortKeyBits(packed.data(), n, wordSpan, keySpan, [](P p) { return static_cast<uint64_t>(p); });
    // The stable passes leave ties in collection order, mostly the low words' order already: a
    // packed word never below the one before it is the whole order.
    if (!std::is_sorted(packed.data(), packed.data() + n))
        SortRunsOfEqualKeys(packed.data(), n, packedKey);
    const uint64_t keyBase = keyOf(items[0]) & ~(keyMask << keyLow);
    const uint64_t wordBase = lowOf(items[0]) & ~(wordMask << wordLow);
    for (size_t i = 0; i < n; ++i)
        items[i] = (static_cast<unsigned __int128>(keyBase | (packedKey(packed[i]) << keyLow)) << 64) |
                   (wordBase | ((static_cast<uint64_t>(packed[i]) & wordMask) << wordLow));
}
} // namespace

void SortDepthPassWords(unsigned __int128* items, size_t n)
{
    if (n < 256)
    {
        SortRenderRange(items, n, [](unsigned __int128 a, unsigned __int128 b) { return a < b; });
        return;
    }
    auto keyOf = [](unsigned __int128 item) { return static_cast<uint64_t>(item >> 64); };
    auto lowOf = [](unsigned __int128 item) { return static_cast<uint64_t>(item); };
    unsigned __int128 varying = 0;
    for (size_t i = 1; i < n; ++i)
        varying |= items[i] ^ items[0];
    const auto [keyLow, keySpan] = SpanOfBits(keyOf(varying));
    const auto [wordLow, wordSpan] = SpanOfBits(lowOf(varying));
    if (keySpan != 0 && keySpan + wordSpan <= 32)
    {
        SortPackedWords<uint32_t>(items, n, keyLow, keySpan, wordLow, wordSpan);
        return;
    }
    if (keySpan != 0 && keySpan + wordSpan <= 64)
    {
        SortPackedWords<uint64_t>(items, n, keyLow, keySpan, wordLow, wordSpan);
        return;
    }
    if (keySpan != 0)
        RadixSortKeyBits(items, n, keyLow, keySpan, keyOf);
    SortRunsOfEqualKeys(items, n, keyOf);
}

uint64_t DepthPassSortKey(uint32_t meshID, int32_t subMeshStart, int32_t subMeshCount, int32_t materialID, float depth,
                          int subShaderIndex)
{
    uint32_t depthBits;
    std::memcpy(&depthBits, &depth, sizeof depthBits);
    const uint64_t staticMesh = subMeshCount != 0 ? (meshID & 0x3FFFu) : 0x3FFFu;
    return static_cast<uint64_t>(meshID & 0xFFFFu) | (static_cast<uint64_t>(subMeshStart & 0xFF) << 16) |
           (static_cast<uint64_t>((static_cast<uint32_t>(materialID) >> 1) & 0xFFu) << 24) |
           (static_cast<uint64_t>(depthBits >> 22) << 32) | (staticMesh << 42) |
           (static_cast<uint64_t>(static_cast<uint32_t>(subShaderIndex) & 0xFFu) << 56);
}

int32_t MaterialTagValue(const SharedMaterialData& material, Shader& shader, int32_t tag)
{
    const int32_t own = material.GetTag(tag);
    if (own > 0)
        return own;
    const Pallastre::RuntimeShader* runtime = shader.GetRuntime();
    if (runtime == nullptr || runtime->subShaders.empty())
        return 0;
    const int active = shader.GetActiveSubShaderIndex();
    if (active < 0 || static_cast<size_t>(active) >= runtime->subShaders.size())
        return 0;
    return runtime->subShaders[static_cast<size_t>(active)]->tags.Get(tag);
}

Shader* FindShadowCasterShader(const SharedMaterialData& material, Shader& materialShader,
                               const ReplacementInfo& replacement, int& subShader)
{
    const int32_t tagValue =
        replacement.shader != nullptr ? MaterialTagValue(material, materialShader, replacement.tag) : 0;
    subShader = GetReplacementSubShaderIndex(materialShader, replacement, tagValue);
    if (subShader < 0)
        return nullptr;
    Shader* shader = replacement.shader != nullptr ? replacement.shader : &materialShader;
    int passIndex = 0;
    return shader->GetShadowCasterPassForSubShader(subShader, passIndex) != nullptr ? shader : nullptr;
}

int GetReplacementSubShaderIndex(Shader& materialShader, const ReplacementInfo& replacement, int32_t materialTagValue)
{
    if (replacement.shader == nullptr)
        return materialShader.GetActiveSubShaderIndex();
    if (replacement.tag <= 0)
        return 0;
    if (materialTagValue <= 0)
        return -1;
    return replacement.shader->FindSubShaderWithTagValue(replacement.tag, materialTagValue);
}

DepthPassStats RenderDepthPass(SharedRendererScene& scene, const Matrix4x4f& viewMatrix,
                               const ReplacementInfo& replacement, uint32_t passFlags)
{
    DepthPassRun run;
    const RenderNodeQueue& queue = scene.renderNodeQueue;
    run.nodes = queue.GetNodes();
    run.viewMatrix = viewMatrix;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        run.shadowProjection = quality->GetCurrent().shadowProjection;
    const PassContext* global = GetGlobalPassContextPtr();
    run.dynamicBatching = DepthPassDynamicBatching() && (passFlags & kDepthPassNoDynamicBatching) == 0 &&
                          (global == nullptr || !global->jobifiedRendering);
    run.straightDraws = (passFlags & kDepthPassNoStraightDraws) == 0;
    // Mostly one entry a node: no regrowth copies.
    run.entries.reserve(static_cast<size_t>(queue.GetSize()));
    run.order.reserve(static_cast<size_t>(queue.GetSize()));
    DepthCasterCache cache;
    auto resolve = [&replacement](DepthCaster& caster)
    {
        SharedMaterialData& material = *caster.material;
        Shader* materialShader = material.shader;
        const Pallastre::RuntimeShader* runtime = materialShader != nullptr ? materialShader->GetRuntime() : nullptr;
        if (runtime == nullptr)
            return;
        caster.renderQueue = runtime->renderQueue;
        caster.shader = FindShadowCasterShader(material, *materialShader, replacement, caster.subShaderIndex);
        if (caster.shader != nullptr)
            caster.pass = caster.shader->GetShadowCasterPassForSubShader(caster.subShaderIndex, caster.passIndex);
    };
    for (int i = 0; i < queue.GetSize(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if ((node.rendererFlags & kShadowCastingField) == kShadowCastingField || node.materialCount == 0)
            continue;
        const float depth = NodeViewDepth(viewMatrix, node.worldAABB.m_Center);
        for (int j = 0; j < node.materialCount; ++j)
        {
            SharedMaterialData* material = node.materials[j].data;
            if (material == nullptr)
                continue;
            const uint32_t index = cache.Find(run, material, resolve);
            const DepthCaster& caster = run.casters[index];
            if (caster.shader == nullptr)
                continue;
            const int32_t queueValue =
                node.materials[j].customRenderQueue >= 0 ? node.materials[j].customRenderQueue : caster.renderQueue;
            if (queueValue > kLastOpaqueQueue)
                continue;
            AddDepthEntry(run, node, static_cast<uint32_t>(i), j, index, depth);
        }
    }
    return RunDepthOrReplacementPass(run);
}

DepthPassStats RenderReplacementPass(SharedRendererScene& scene, const Matrix4x4f& viewMatrix, Shader& shader,
                                     int32_t tag)
{
    DepthPassRun run;
    run.replacement = true;
    run.straightDraws = false;
    const RenderNodeQueue& queue = scene.renderNodeQueue;
    run.nodes = queue.GetNodes();
    run.viewMatrix = viewMatrix;
    run.dynamicBatching = DepthPassDynamicBatching();
    const ReplacementInfo replacement{&shader, tag};
    const Pallastre::RuntimeShader* replacementRuntime = shader.GetRuntime();
    if (replacementRuntime == nullptr)
        return DepthPassStats();
    DepthCasterCache cache;
    auto resolve = [&replacement, &shader, replacementRuntime, tag](DepthCaster& caster)
    {
        SharedMaterialData& material = *caster.material;
        Shader* materialShader = material.shader;
        if (materialShader == nullptr || materialShader->GetRuntime() == nullptr)
            return;
        const int sub = GetReplacementSubShaderIndex(*materialShader, replacement,
                                                     MaterialTagValue(material, *materialShader, tag));
        if (sub < 0 || static_cast<size_t>(sub) >= replacementRuntime->subShaders.size())
            return;
        caster.shader = &shader;
        caster.subShaderIndex = sub;
    };
    for (int i = 0; i < queue.GetSize(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        const float depth = NodeViewDepth(viewMatrix, node.worldAABB.m_Center);
        for (int j = 0; j < node.materialCount; ++j)
        {
            SharedMaterialData* material = node.materials[j].data;
            if (material == nullptr)
                continue;
            const uint32_t index = cache.Find(run, material, resolve);
            if (run.casters[index].shader == nullptr)
                continue;
            AddDepthEntry(run, node, static_cast<uint32_t>(i), j, index, depth);
        }
    }
    return RunDepthOrReplacementPass(run);
}
