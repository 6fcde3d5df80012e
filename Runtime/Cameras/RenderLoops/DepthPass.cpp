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
#include <cstring>

namespace
{
constexpr int32_t kLastOpaqueQueue = 2500;

struct DepthEntry
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    int32_t materialIndex;
    uint32_t sortingValue; // replacement entries: sorting layer and order first
    uint16_t canvasOrder;
};

// What the sort moves (two fifths of an entry's bytes): the key, then the slot and the entry as
// one 128-bit word, so that the depth order is one comparison.
uint32_t EntryOf(unsigned __int128 word)
{
    return static_cast<uint32_t>(word);
}

struct DepthPassRun
{
    const RenderNode* nodes = nullptr;
    Matrix4x4f viewMatrix;
    dynamic_array<DepthEntry> entries{kMemTempJobAlloc};
    dynamic_array<unsigned __int128> order{kMemTempJobAlloc};
    bool dynamicBatching = false;
    bool replacement = false;     // draw every pass of the sub-shader instead of its shadow caster
    int32_t shadowProjection = 1; // the quality level's, for the casters' shadow variant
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

void SortDepthEntriesJob(void* data)
{
    DepthPassRun& run = *static_cast<DepthPassRun*>(data);
    run.order.resize_uninitialized(run.entries.size());
    for (size_t e = 0; e < run.entries.size(); ++e)
        run.order[e] = (static_cast<unsigned __int128>(run.entries[e].sortKey) << 64) |
                       (static_cast<unsigned __int128>(static_cast<uint32_t>(run.entries[e].materialIndex)) << 32) |
                       static_cast<uint32_t>(e);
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
                            if (a.sortKey != b.sortKey)
                                return a.sortKey < b.sortKey;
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
};

// Sorted entries reach their entries and nodes in no memory order: the entry is fetched well
// ahead, then its node (every line: the draw reads most of it) and its material slots.
constexpr uint32_t kEntryPrefetchDistance = 16;
constexpr uint32_t kNodePrefetchDistance = 8;
constexpr uint32_t kSlotPrefetchDistance = 3;
// A mesh node's draw record (its batch data and the mesh data behind it) is its own allocation,
// read first thing by the draw: fetched once the node's lines have arrived.
constexpr uint32_t kMeshRecordPrefetchDistance = 4;
constexpr size_t kMeshRecordPrefetchBytes = 192;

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
        // The draw reads none of the previous matrix, the bounds and the sorting words between.
        const RenderNode& ahead = run.nodes[run.entries[EntryOf(run.order[e + kNodePrefetchDistance])].nodeIndex];
        const char* node = reinterpret_cast<const char*>(&ahead);
        const char* skipFrom = reinterpret_cast<const char*>(&ahead.prevWorldMatrix);
        const char* skipTo = reinterpret_cast<const char*>(&ahead.lightmapST);
        for (const char* line = node; line < skipFrom; line += 64)
            PrefetchLine(line);
        PrefetchLine(skipFrom - 1);
        for (const char* line = skipTo; line < node + sizeof(RenderNode); line += 64)
            PrefetchLine(line);
        PrefetchLine(node + sizeof(RenderNode) - 1);
    }
    if (e + kMeshRecordPrefetchDistance < end)
    {
        const RenderNode& node = run.nodes[run.entries[EntryOf(run.order[e + kMeshRecordPrefetchDistance])].nodeIndex];
        if (const char* record = reinterpret_cast<const char*>(node.rendererData.mesh))
            for (size_t line = 0; line < kMeshRecordPrefetchBytes; line += 64)
                PrefetchLine(record + line);
    }
    if (e + kSlotPrefetchDistance < end)
    {
        const DepthEntry& ahead = run.entries[EntryOf(run.order[e + kSlotPrefetchDistance])];
        PrefetchLine(&run.nodes[ahead.nodeIndex].materials[ahead.materialIndex]);
    }
}

void DrawDepthSlice(void* record, void*)
{
    const DepthPassSlice& slice = *static_cast<DepthPassSlice*>(record);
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
    for (uint32_t e = slice.begin; e < slice.end; ++e)
    {
        PrefetchDepthEntries(run, e, slice.end);
        const DepthEntry& entry = run.entries[EntryOf(run.order[e])];
        const RenderNode& node = run.nodes[entry.nodeIndex];
        SharedMaterialData* material = node.materials[entry.materialIndex].data;
        const bool negative = (node.transformType & kTransformTypeNegativeScale) != 0;
        const uint32_t subMesh = DepthEntrySubMesh(node, entry.materialIndex);
        if (run.replacement)
        {
            // Every pass of the sub-shader, each node alone.
            batcher.SetLODFade(node.lodFade);
            batcher.SetWorldTransformSign(negative);
            const Pallastre::RuntimeShader* runtime = entry.shader->GetRuntime();
            const Pallastre::SubShader& sub = *runtime->subShaders[static_cast<size_t>(entry.subShaderIndex)];
            for (size_t p = 0; p < sub.passes.size(); ++p)
                batcher.DrawNode(passState, *material, entry.shader, *sub.passes[p], static_cast<int>(p), nullptr,
                                 entry.nodeIndex, subMesh, false);
            continue;
        }
        const uint32_t word = (static_cast<uint32_t>(entry.subShaderIndex) & 0x7FFFu) | (negative ? 1u << 15 : 0u) |
                              (node.lodFade != 0.0f ? 1u << 16 : 0u) | (node.lodFade < 0.0f ? 1u << 17 : 0u);
        batcher.SetLODFade(node.lodFade);
        if (material == lastMaterial && entry.shader == lastShader && word == lastWord &&
            batcher.CanJoinBatch(node, node.batchFlags) == 0)
        {
            batcher.AddNode(entry.nodeIndex, subMesh);
            continue;
        }
        batcher.Flush();
        lastMaterial = material;
        lastShader = entry.shader;
        lastWord = word;
        SetLODFadeKeywords(passState.keywords, node.lodFade);
        batcher.SetWorldTransformSign(negative);
        int passIndex = 0;
        Pallastre::Pass* pass = entry.shader->GetShadowCasterPassForSubShader(entry.subShaderIndex, passIndex);
        if (pass == nullptr)
        {
            batcher.FailPass();
            continue;
        }
        batcher.ApplyPass(passState, *material, entry.shader, *pass, passIndex, node.batchFlags, false, nullptr);
        batcher.AddNode(entry.nodeIndex, subMesh);
    }
    batcher.Flush();
    device.SetNegativeScaleWinding(false);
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
            slices[i] = DepthPassSlice{&run, begin[i], end[i]};
            records[i] = &slices[i];
        }
        JobFence drawFence = sortFence;
        GetGfxDevice().ExecuteAsync(count, &DrawDepthSlice, records, nullptr, drawFence);
        WaitForJobFence(drawFence);
        GetGfxDevice().SetViewMatrix(run.viewMatrix);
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

void SortDepthPassWords(unsigned __int128* items, size_t n)
{
    auto less = [](unsigned __int128 a, unsigned __int128 b) { return a < b; };
    if (n < 256)
    {
        SortRenderRange(items, n, less);
        return;
    }
    auto keyOf = [](unsigned __int128 item) { return static_cast<uint64_t>(item >> 64); };
    // Passes only over the span of key bits that differ between items, at most 11 bits a pass (a
    // depth pass's keys differ in about 18: two passes, not three bytes).
    const uint64_t firstKey = keyOf(items[0]);
    uint64_t varying = 0;
    for (size_t i = 1; i < n; ++i)
        varying |= keyOf(items[i]) ^ firstKey;
    if (varying != 0)
    {
        constexpr int kMaxDigitBits = 11;
        const int low = __builtin_ctzll(varying);
        const int span = 64 - __builtin_clzll(varying) - low;
        const int passes = (span + kMaxDigitBits - 1) / kMaxDigitBits;
        const int width = (span + passes - 1) / passes;
        const uint32_t buckets = 1u << width;
        uint32_t offsets[1u << kMaxDigitBits];
        dynamic_array<unsigned __int128> scratch(kMemTempJobAlloc);
        scratch.resize_uninitialized(n);
        unsigned __int128* from = items;
        unsigned __int128* to = scratch.data();
        for (int p = 0; p < passes; ++p)
        {
            const int shift = low + p * width;
            const uint64_t mask = buckets - 1;
            std::memset(offsets, 0, buckets * sizeof(uint32_t));
            for (size_t i = 0; i < n; ++i)
                ++offsets[(keyOf(from[i]) >> shift) & mask];
            uint32_t sum = 0;
            for (uint32_t d = 0; d < buckets; ++d)
            {
                const uint32_t count = offsets[d];
                offsets[d] = sum;
                sum += count;
            }
            for (size_t i = 0; i < n; ++i)
                to[offsets[(keyOf(from[i]) >> shift) & mask]++] = from[i];
            std::swap(from, to);
        }
        if (from != items)
            std::memcpy(items, from, n * sizeof(unsigned __int128));
    }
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
    // Mostly one entry a node: no regrowth copies.
    run.entries.reserve(static_cast<size_t>(queue.GetSize()));
    for (int i = 0; i < queue.GetSize(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if ((node.rendererFlags & kShadowCastingField) == kShadowCastingField || node.materialCount == 0)
            continue;
        const float depth = NodeViewDepth(viewMatrix, node.worldAABB.m_Center);
        for (int j = 0; j < node.materialCount; ++j)
        {
            const SharedMaterialData* material = node.materials[j].data;
            Shader* materialShader = material != nullptr ? material->shader : nullptr;
            const Pallastre::RuntimeShader* runtime =
                materialShader != nullptr ? materialShader->GetRuntime() : nullptr;
            if (runtime == nullptr)
                continue;
            const int32_t queueValue =
                node.materials[j].customRenderQueue >= 0 ? node.materials[j].customRenderQueue : runtime->renderQueue;
            if (queueValue > kLastOpaqueQueue)
                continue;
            int sub = 0;
            Shader* shader = FindShadowCasterShader(*material, *materialShader, replacement, sub);
            if (shader == nullptr)
                continue;
            run.entries.push_back(DepthEntry{DepthPassSortKey(node.meshID, node.subMeshStart, node.subMeshCount,
                                                              material->materialInstanceID, depth, sub),
                                             static_cast<uint32_t>(i), sub, shader, j, node.sortingValue,
                                             node.canvasOrder});
        }
    }
    return RunDepthOrReplacementPass(run);
}

DepthPassStats RenderReplacementPass(SharedRendererScene& scene, const Matrix4x4f& viewMatrix, Shader& shader,
                                     int32_t tag)
{
    DepthPassRun run;
    run.replacement = true;
    const RenderNodeQueue& queue = scene.renderNodeQueue;
    run.nodes = queue.GetNodes();
    run.viewMatrix = viewMatrix;
    run.dynamicBatching = DepthPassDynamicBatching();
    const ReplacementInfo replacement{&shader, tag};
    const Pallastre::RuntimeShader* replacementRuntime = shader.GetRuntime();
    if (replacementRuntime == nullptr)
        return DepthPassStats();
    for (int i = 0; i < queue.GetSize(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        const float depth = NodeViewDepth(viewMatrix, node.worldAABB.m_Center);
        for (int j = 0; j < node.materialCount; ++j)
        {
            const SharedMaterialData* material = node.materials[j].data;
            Shader* materialShader = material != nullptr ? material->shader : nullptr;
            if (materialShader == nullptr || materialShader->GetRuntime() == nullptr)
                continue;
            const int sub = GetReplacementSubShaderIndex(*materialShader, replacement,
                                                         MaterialTagValue(*material, *materialShader, tag));
            if (sub < 0 || static_cast<size_t>(sub) >= replacementRuntime->subShaders.size())
                continue;
            run.entries.push_back(DepthEntry{DepthPassSortKey(node.meshID, node.subMeshStart, node.subMeshCount,
                                                              material->materialInstanceID, depth, sub),
                                             static_cast<uint32_t>(i), sub, &shader, j, node.sortingValue,
                                             node.canvasOrder});
        }
    }
    return RunDepthOrReplacementPass(run);
}
