#pragma once
// Type 7's render nodes: each node carries a copy of its renderer's draw state from the queue's
// per-frame allocator, and its draw callbacks read only that copy. Particle ranges of a node draw
// at most 16384 quads each (the shared quad indices); mesh particles one range per chunk with the
// system's matrix; material slot 1 draws the trails.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <cstdint>

struct BatchItem;
struct RenderNode;
struct RenderNodeFillArgs;

struct ParticleNodeData
{
    DynamicVBOChunk chunk;
    uint32_t vertexByteOffset = 0;
    uint32_t indexOffset = 0;
    uint32_t particleCount = 0;
    Matrix4x4f particleToWorld;
    MeshParticleChunks meshChunks; // the plan only: no references
    MeshVertexFormat* vertexFormat = nullptr;
    uint32_t drawStride = 0;
    uint32_t negativeScale = 0;
    DynamicVBOChunk trailChunk;
    uint32_t trailVertexCount = 0;
    uint32_t trailVertexByteOffset = 0;
    uint32_t renderMode = 0;
};

// The draw state copied into the node's block; false (no block) when the allocator is out.
ParticleNodeData* MakeParticleNodeData(const ParticleSystemRenderer& renderer, void* memory);
// The ranges of one node's particle pass and trail pass (what the draw callbacks hand the
// dynamic buffer): {first index byte, index count, base vertex, vertex count} per range.
int BuildParticleRanges(const ParticleNodeData& data, DrawBuffersRange* ranges, int capacity);
int BuildMeshParticleRanges(const ParticleNodeData& data, DrawBuffersRange* ranges, int capacity);
DrawBuffersRange BuildTrailRange(const ParticleNodeData& data);
// The transform type of a mesh node's draw: 4 when the system's scale mirrors.
int32_t MeshParticleTransformType(const ParticleNodeData& data);

// Draws of the mesh mode and of the other modes. Items of material slot 1 draw their trails, the
// others their particles; a batch draws all trails first, then the particles (the other modes
// in one call over the shared chunk).
void ParticleNodeRender(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int materialIndex);
void ParticleNodeRenderBatch(const RenderNode* nodes, const BatchItem* items, int count, uint32_t channelMask);
void MeshParticleNodeRender(const RenderNode* nodes, int nodeIndex, uint32_t channelMask, int materialIndex);
void MeshParticleNodeRenderBatch(const RenderNode* nodes, const BatchItem* items, int count, uint32_t channelMask);
// The custom-draw kind of particle nodes (their key is the renderer's stream-list hash).
constexpr uint32_t kParticleCustomDrawKind = 1;
// The fills the render node queue calls for type 7: the main thread's (the renderer's
// AddAsRenderNode, a missing material replaced by the default one) and the jobs', which takes
// only materials that are loaded and built and otherwise answers false, holding nothing, so that
// the main thread fills the renderer instead.
bool ParticleMainThreadFill(const RenderNodeFillArgs& args);
bool ParticleJobFill(const RenderNodeFillArgs& args);
void RegisterParticleRenderNodes();
