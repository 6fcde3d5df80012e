#pragma once
// Two small loops over the whole node queue of a shared renderer scene, one shader pass per
// material slot and nothing else: the depth pass draws the shadow-caster pass of every opaque
// object (queue 2500 at most, not shadows only; with the shadow keywords of a directional light's
// hard shadows under the quality level's shadow projection) and the replacement pass draws every pass of the
// replacement shader's sub-shader whose tag value matches the material's. Entries are collected
// on the main thread, sorted on a job and drawn in slices through the device's asynchronous path
// (one per worker with graphics jobs, 256 entries at least each; one without), like the forward
// loop; in the depth pass, runs of plain mesh nodes of one setup are drawn straight, with the calls
// the batcher would make (with dynamic batching, those no dynamic batch can take). The caller has set the target,
// viewport and projection.
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

class SharedRendererScene;
class Shader;
class SharedMaterialData;

enum DepthPassFlags : uint32_t
{
    kDepthPassNoDynamicBatching = 1u << 0,
    // Every node through the batcher, plain mesh nodes too (tests compare the two paths).
    kDepthPassNoStraightDraws = 1u << 1,
};

// Draw counts of one pass run (entries collected, for tests and statistics).
struct DepthPassStats
{
    uint32_t entries = 0;
    uint32_t straightDraws = 0; // plain mesh nodes drawn outside the batcher
};

// The replacement shader (null: the material's own, its active sub-shader) and its tag name ID.
struct ReplacementInfo
{
    Shader* shader = nullptr;
    int32_t tag = 0;
};

// The sub-shader of the shader to use for a material slot: without a replacement the material
// shader's active one; with one and tag 0 or less sub-shader 0; else the replacement's sub-shader
// whose tag value equals the material's (its own override first, then its shader's), -1 for none.
int GetReplacementSubShaderIndex(Shader& materialShader, const ReplacementInfo& replacement, int32_t materialTagValue);
// A material's value for a tag: its own override, else its shader's active sub-shader's (0 none).
int32_t MaterialTagValue(const SharedMaterialData& material, Shader& shader, int32_t tag);
// The shader a material slot draws its shadow-caster pass with under `replacement` (the depth and
// caster passes), with that sub-shader in `subShader`; null when no sub-shader qualifies or it has
// no shadow-caster pass.
Shader* FindShadowCasterShader(const SharedMaterialData& material, Shader& materialShader,
                               const ReplacementInfo& replacement, int& subShader);

DepthPassStats RenderDepthPass(SharedRendererScene& scene, const Matrix4x4f& viewMatrix,
                               const ReplacementInfo& replacement, uint32_t passFlags);
DepthPassStats RenderReplacementPass(SharedRendererScene& scene, const Matrix4x4f& viewMatrix, Shader& shader,
                                     int32_t tag);

// `count` words in ascending order: the high 64 bits (the sort keys) through a stable radix sort,
// which keeps equal keys in their given order, then each run of equal keys by its low 64 bits.
// Five thousand casters cost a quarter of the pass through comparisons.
void SortDepthPassWords(unsigned __int128* words, size_t count);

// The slices of a pass of `entries` entries over at most `jobLimit` jobs: min(jobLimit,
// entries / 256 + 1) slices of entries / slices each, the last to the end. Answers the count.
constexpr int kMaxDepthPassSlices = 16;
int SplitDepthPassSlices(uint32_t entries, int jobLimit, uint32_t begin[kMaxDepthPassSlices],
                         uint32_t end[kMaxDepthPassSlices]);

// The 64-bit order of a depth or replacement entry (statically batched meshes together, then
// coarse front-to-back depth buckets, then the mesh, sub-mesh and material).
uint64_t DepthPassSortKey(uint32_t meshID, int32_t subMeshStart, int32_t subMeshCount, int32_t materialID, float depth,
                          int subShaderIndex);
