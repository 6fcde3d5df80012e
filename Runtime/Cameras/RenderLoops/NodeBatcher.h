#pragma once
// The one component every render loop draws nodes through. A loop applies a pass once, then adds
// nodes; consecutive nodes that can share the setup are drawn together (static batches, dynamic
// batches and instancing are the node type's batch draw), single nodes through their own draw.
// Next to it, the per-draw built-in values (LOD fade, lightmap scale-offsets, SH, proxy volume,
// probe occlusion, the world transform's sign), each written only when it changed and flushing the batch first. One
// batcher per draw job, on its stack; never shared.
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/RenderLoops/LightProbeSampling.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/InstancingLayout.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

#include <cstdint>

class GfxDevice;
class Shader;
class SharedMaterialData;
struct PassContext;
namespace Pallastre
{
class Pass;
struct GrabRecords;
} // namespace Pallastre

enum
{
    kKeywordLODFadePercentage = 23,
    kKeywordLODFadeCrossfade = 24,
    kKeywordInstancingOn = 25,
    kKeywordProceduralInstancingOn = 26,
};

// The LOD fade keyword of a node's fade: percentage below 0, cross-fade above, neither at 0.
inline void SetLODFadeKeywords(ShaderKeywordSet& keywords, float lodFade)
{
    keywords.Disable(kKeywordLODFadePercentage);
    keywords.Disable(kKeywordLODFadeCrossfade);
    if (lodFade < 0.0f)
        keywords.Enable(kKeywordLODFadePercentage);
    else if (lodFade > 0.0f)
        keywords.Enable(kKeywordLODFadeCrossfade);
}

class NodeBatcher
{
  public:
    NodeBatcher(const RenderNode* nodes, bool dynamicBatching, bool instancingAllowed, bool graphicsJobs);
    ~NodeBatcher();
    NodeBatcher(const NodeBatcher&) = delete;
    NodeBatcher& operator=(const NodeBatcher&) = delete;

    // Applies the pass (keywords set for instancing as the batching flags and the material allow;
    // the context's keywords come back afterwards). Answers the pass word (the vertex channels the
    // pass reads), -1 when the apply failed: every node added until the next good apply is dropped.
    int32_t ApplyPass(PassContext& context, SharedMaterialData& material, Shader* shader, Pallastre::Pass& pass,
                      int passIndex, uint32_t batchingFlags, bool multiPass, Pallastre::GrabRecords* grabs);
    void AddNode(uint32_t nodeIndex, uint32_t subMesh);
    void Flush();
    // Applies the pass without instancing and draws one node alone; `preferPropertiesCallback`
    // takes the node's drawWithPropertiesCallback when it has one.
    void DrawNode(PassContext& context, SharedMaterialData& material, Shader* shader, Pallastre::Pass& pass,
                  int passIndex, Pallastre::GrabRecords* grabs, uint32_t nodeIndex, uint32_t subMesh,
                  bool preferPropertiesCallback);
    // 0 when the node may join the batch without a new setup.
    int CanJoinBatch(const RenderNode& node, uint32_t batchingFlags);

    // Plain mesh nodes (PlainMeshNodeRendering) the caller draws itself (DrawPlainMeshNode) in place of
    // AddNode, each sharing the last setup as AddNode requires (after one drawn alone, none the batcher
    // would merge: JoinsNoDynamicBatch): the device sees what adding them
    // would send, in the same order. Begin answers the pass word to draw `first` and the nodes after
    // it with, the batch pending before it drawn as it would be with them; -1 when the node must be
    // added (a failed apply, instancing, a dynamic batch that could take it). `lastOfSetup`: the
    // node after `first` (if any) needs a new setup, so `first` alone in its batch merges with
    // nothing. End takes the last node drawn.
    int32_t BeginStraightDraws(const RenderNode& first, uint32_t subMesh, bool lastOfSetup);
    void EndStraightDraws(const RenderNode& last);
    // No dynamic batch of this setup takes the node (batching off, the node drawn alone, or a mesh
    // that never merges): a straight run may go on with it.
    bool JoinsNoDynamicBatch(const RenderNode& node, uint32_t subMesh) const;

    // Per-draw built-in values.
    void SetLODFade(float fade)
    {
        // Most nodes do not fade: nothing to compare or write.
        if (fade != 0.0f || m_LastFade != 0.0f)
            WriteLODFade(fade);
    }
    void SetLightmapST(const RenderNode& node);
    // "tarvo_LightmapMatrix" of the vertex-lit lightmapped passes: the node's lightmap scale in the
    // diagonal and its offset in the translation (identity without a lightmap or in a static
    // batch); written every time, after the pending batch.
    void SetLightmapMatrix(const RenderNode& node);
    void SetSH(const float sh[kProbeSHFloats]);
    void SetWorldTransformSign(bool oddNegativeScale);
    // The node's light-probe proxy volume (its index into `volumes`; 0xFFFF or an index past them:
    // the default volume), written when the index differs from the last written one.
    void SetProxyVolume(const RenderNode& node, const LightProbeProxyVolumeRecord* volumes, size_t volumeCount);
    // "tarvo_ProbesOcclusion", written when it moved by more than 1e-10 (squared distance).
    void SetProbeOcclusion(const float occlusion[4]);
    // The node's reflection probes (the "tarvo_SpecCube0/1" values and cubes), written when the
    // record differs from the last written one; the first call always writes.
    void SetReflectionProbes(const ReflectionProbeBlendRecord& record);

    // The setup cannot be applied (its material lost its shader): nodes are dropped until the
    // next good apply.
    void FailPass()
    {
        Flush();
        m_PassWord = -1;
    }
    bool LastApplyFailed() const { return m_PassWord == -1; }
    bool IsInstancingActive() const { return m_InstancingLayout.maxInstances > 0; }
    // The keywords the last apply selected its variant with (tests read INSTANCING_ON here).
    const ShaderKeywordSet& GetAppliedKeywords() const { return m_AppliedKeywords; }

  private:
    // `joined`: more nodes of the run follow straight (the batch is drawn as part of a longer one).
    void RenderBatch(bool joined);
    // A node AddNode draws alone (not kept for a batch).
    bool DrawsAlone(const RenderNode& node) const;
    // The node draws by the callbacks, flags and kind of the batch (else it starts another).
    bool IsOfBatchKind(const RenderNode& node) const;
    void TakeBatchKind(const RenderNode& node);
    void WriteLODFade(float fade);

    const RenderNode* m_Nodes;
    GfxDevice& m_Device;
    dynamic_array<BatchItem> m_Batch{kMemTempJobAlloc};
    bool m_DynamicBatching;
    bool m_InstancingAllowed;
    bool m_GraphicsJobs;
    RenderNodeDrawCallback m_BatchDrawSingle = nullptr;
    RenderNodeBatchDrawCallback m_BatchDrawMany = nullptr;
    uint32_t m_BatchFlags = 0, m_BatchTypeTag = 0;
    uint32_t m_BatchCustomDrawKind = 0, m_BatchCustomDrawKey = 0;
    int32_t m_PassWord = -1;
    uint8_t m_PassBits = 0;
    uint32_t m_PropertyKey = 0;
    InstancingLayout m_InstancingLayout;
    const void* m_LayoutStages[InstancingLayout::kStageCount] = {};
    uint32_t m_InstancedPropertyHash = 0;
    uint8_t m_State = 0;
    // The run the pending batch belongs to began with nodes drawn straight: drawn as part of it.
    bool m_RunHeadDrawn = false;
    ShaderKeywordSet m_AppliedKeywords;
    // Per-draw state caches.
    float m_LastFade = 0.0f;
    bool m_LightmapIdentitySet = false;
    float m_LastSH[kProbeSHFloats];
    bool m_SHWritten = false;
    int32_t m_ProxyVolume = -1;
    float m_LastOcclusion[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ReflectionProbeBlendRecord m_LastProbes;
    bool m_ProbesWritten = false;
};
