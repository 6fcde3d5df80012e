/*
 * Queues consecutive nodes that can share one applied pass and draws them together once something
 * has to change. ApplyPass binds the pass and settles how nodes may be grouped, AddNode queues
 * them, and Flush sends the queue through RenderBatch to a node's own draw, the type's batch draw
 * or DrawBatchedNodes. The queue is drawn with whatever the device holds at that moment, so
 * setters such as SetSH compare with a cached value and flush before writing a new one.
 * BeginStraightDraws and EndStraightDraws bracket nodes the caller draws itself, keeping the state
 * that later AddNode calls continue from.
 */
#include "Runtime/Cameras/RenderLoops/NodeBatcher.h"

#include "Runtime/Cameras/Lights/PassLighting.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/GfxDevice/BatchIndices.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancedDrawing.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/TextureDimension.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>

namespace
{
// Slots of the built-in parameters, looked up by name once. A slot still at -1 after the lookup is
// skipped by the range checks before the writes here.
struct BuiltinSlots
{
    int worldTransformParams = -1, lodFade = -1, lightmapST = -1, dynamicLightmapST = -1, sh = -1, lightmapMatrix = -1;
    int probesOcclusion = -1, volumeMin = -1, volumeSizeInv = -1, volumeParams = -1, volumeWorldToObject = -1,
        volumeSH = -1;
    BuiltinSlots()
    {
        IsVectorParamName("tarvo_ProbesOcclusion", &probesOcclusion);
        IsVectorParamName("tarvo_ProbeVolumeMin", &volumeMin);
        IsVectorParamName("tarvo_ProbeVolumeSizeInv", &volumeSizeInv);
        IsVectorParamName("tarvo_ProbeVolumeParams", &volumeParams);
        IsMatrixParamName("tarvo_ProbeVolumeWorldToObject", &volumeWorldToObject);
        IsTextureParamName("tarvo_ProbeVolumeSH", &volumeSH);
        IsVectorParamName("tarvo_WorldTransformParams", &worldTransformParams);
        IsVectorParamName("tarvo_LODFade", &lodFade);
        IsVectorParamName("tarvo_LightmapST", &lightmapST);
        IsVectorParamName("tarvo_DynamicLightmapST", &dynamicLightmapST);
        // Only the first of the seven SH vectors is looked up; SetSH writes the others to the
        // slots right after it, so the seven must stay consecutive.
        IsVectorParamName("tarvo_SHAr", &sh);
        IsMatrixParamName("tarvo_LightmapMatrix", &lightmapMatrix);
    }
};

const BuiltinSlots& Slots()
{
    // Built on the first call and constant afterwards. C++ makes that first initialisation
    // thread-safe, so batchers on several draw jobs can share it.
    static const BuiltinSlots slots;
    return slots;
}

// Changes the device's value in place, so nodes still queued would be drawn with the new one. A
// setter that must not affect them flushes before calling this.
void WriteVector(GfxDevice& device, int slot, float x, float y, float z, float w)
{
    if (slot < 0 || slot >= kBuiltinVectorParamCount)
        return;
    float* v = device.GetBuiltinParamValues().vectors[slot];
    v[0] = x, v[1] = y, v[2] = z, v[3] = w;
}

// A volume record's values: the default one (index 0xFFFF) samples no volume.
void WriteProxyVolume(GfxDevice& device, const LightProbeProxyVolumeRecord& volume, bool usesVolume)
{
    const Vector3f& c = volume.center;
    const Vector3f& e = volume.extents;
    // The box is stored as its minimum corner and the inverse of its size. The size is twice the
    // extents, so 0.5 / e is 1 / size: centre 10 and extent 2 give minimum 8 and inverse size
    // 0.25.
    WriteVector(device, Slots().volumeMin, c.x - e.x, c.y - e.y, c.z - e.z, 0.0f);
    if (usesVolume && SqrMagnitude(e) > 1e-10f)
        WriteVector(device, Slots().volumeSizeInv, 0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0.0f);
    else
        WriteVector(device, Slots().volumeSizeInv, 1.0f, 1.0f, 1.0f, 0.0f);
    WriteVector(device, Slots().volumeParams, usesVolume ? 1.0f : 0.0f, volume.volumeLocal != 0 ? 1.0f : 0.0f,
                volume.texelSize, 0.0f);
    const int m = Slots().volumeWorldToObject;
    if (m >= 0 && m < kBuiltinMatrixParamCount)
        std::memcpy(device.GetBuiltinParamValues().matrices[m], volume.worldToVolume.GetPtr(), sizeof(float) * 16);
    SetBuiltinTexture(device, Slots().volumeSH, static_cast<uint32_t>(volume.shTexture), kTexDim3D, 0);
}

// The engine's default 3D texture is looked up each time: it belongs to the current device.
LightProbeProxyVolumeRecord DefaultProxyVolume()
{
    LightProbeProxyVolumeRecord volume;
    InitDefaultProxyVolume(volume, static_cast<int32_t>(GetDefaultTextureID(kTexDim3D).m_ID));
    return volume;
}

// Decides whether SetReflectionProbes may skip a write. A slot field that reaches the shader has
// to be compared here, or a change in it alone would leave the old value on the device.
bool SameProbeSlot(const ReflectionProbeBlendSlot& a, const ReflectionProbeBlendSlot& b)
{
    return a.boxCenter == b.boxCenter && a.boxExtents == b.boxExtents && a.textureID == b.textureID && a.hdr == b.hdr &&
           a.probePosition == b.probePosition;
}

// Pass bits
enum : uint8_t
{
    kPassMayBatch = 1,
    kPassMultiPass = 2,
    // The shader's disableBatching value sits above the two flag bits: 1 is stored as 4 and 2 as
    // 8, and DrawsAlone shifts it back down.
    kPassDisableBatchingShift = 2,
};
// State bits
enum : uint8_t
{
    kStateInstancingUsable = 1,
    // Batching flags 2 and 4 move up one bit to 4 and 8, which leaves bit 1 to the instancing flag
    // and 16 to the properties flag.
    kStateFlagsShift = 2, // batching flags 1-2 of the setup
    kStatePropertiesFit = 16,
};
} // namespace

NodeBatcher::NodeBatcher(const RenderNode* nodes, bool dynamicBatching, bool instancingAllowed, bool graphicsJobs)
    : m_Nodes(nodes), m_Device(GetGfxDevice()), m_DynamicBatching(dynamicBatching),
      m_InstancingAllowed(instancingAllowed && IsInstancingSupported()), m_GraphicsJobs(graphicsJobs)
{
    m_Batch.reserve(128);
    std::memset(m_LastSH, 0, sizeof m_LastSH);
    // These three writes bring the device in line with the caches' starting values (fade 0,
    // occlusion all ones, no volume). Without them a first SetLODFade(0) or SetProbeOcclusion of
    // ones would be skipped and leave the values of an earlier user of the device.
    WriteVector(m_Device, Slots().lodFade, 0.0f, 0.0f, 0.0f, 0.0f);
    WriteProxyVolume(m_Device, DefaultProxyVolume(), false);
    WriteVector(m_Device, Slots().probesOcclusion, 1.0f, 1.0f, 1.0f, 1.0f);
    m_State = kStatePropertiesFit;
}

NodeBatcher::~NodeBatcher()
{
    // Draws what is still queued, so the node array and the objects of the last setup must outlive
    // the batcher.
    Flush();
}

int32_t NodeBatcher::ApplyPass(PassContext& context, SharedMaterialData& material, Shader* shader,
                               Pallastre::Pass& pass, int passIndex, uint32_t batchingFlags, bool multiPass,
                               Pallastre::GrabRecords* grabs)
{
    // The queued nodes belong to the previous setup. They must go out before the pass word, the
    // state bits and the instancing layout change, since RenderBatch reads all of these.
    Flush();
    // Usable means that the device and loop, the material and the pass all allow instancing. It is
    // remembered even when this setup's flags leave instancing off, because CanJoinBatch must then
    // still tell nodes with other flags apart.
    const bool instancingUsable =
        m_InstancingAllowed && (material.flags & SharedMaterialData::kInstancing) != 0 && pass.hasInstancingVariant;
    m_State = static_cast<uint8_t>((m_State & kStatePropertiesFit) | (instancingUsable ? kStateInstancingUsable : 0) |
                                   ((batchingFlags & 6u) << (kStateFlagsShift - 1)));
    // The keywords change for this apply only; the caller's set is put back below so that one
    // setup's instancing choice does not leak into the next.
    const ShaderKeywordSet saved = context.keywords;
    const bool instancing = (batchingFlags & kNodeBatchNotStatic) != 0 && instancingUsable;
    if (instancing)
    {
        context.keywords.Enable(kKeywordInstancingOn);
        context.keywords.Disable(kKeywordProceduralInstancingOn);
    }
    else
    {
        context.keywords.Disable(kKeywordInstancingOn);
        // At most one of the two instancing keywords is on: flag 4 selects the procedural one only
        // when ordinary instancing was not chosen above.
        if (batchingFlags & 4u)
            context.keywords.Enable(kKeywordProceduralInstancingOn);
        else
            context.keywords.Disable(kKeywordProceduralInstancingOn);
    }
    // Taken before the context is restored, and joined with the material's keywords, so that it
    // records the set used for this apply.
    m_AppliedKeywords = context.keywords;
    m_AppliedKeywords.Or(material.keywords);
    Pallastre::SubProgram* programs[kShaderProgramStageCount] = {};
    m_PassWord = ApplyPassWithSharedData(material, context, shader, pass, passIndex, grabs, programs);
    context.keywords = saved;
    const Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
    const int disable = runtime != nullptr ? runtime->disableBatching : 0;
    m_PassBits = static_cast<uint8_t>((m_PassWord != -1 ? kPassMayBatch : 0) | (multiPass ? kPassMultiPass : 0) |
                                      (disable << kPassDisableBatchingShift));
    if (m_PassWord != -1 && instancing)
    {
        const GpuProgramParameters* stages[InstancingLayout::kStageCount] = {};
        bool same = true;
        for (int s = 0; s < InstancingLayout::kStageCount && s < kShaderProgramStageCount; ++s)
        {
            stages[s] = programs[s] != nullptr ? programs[s]->GetParametersPtr() : nullptr;
            same = same && stages[s] == m_LayoutStages[s];
        }
        // The layout depends on the stages' parameter blocks, so it is kept while their pointers
        // are unchanged. The maxInstances test forces a build when the pointers match but no
        // layout is active.
        if (!same || m_InstancingLayout.maxInstances == 0)
        {
            m_InstancingLayout.Reset();
            m_InstancingLayout.Build(stages);
            for (int s = 0; s < InstancingLayout::kStageCount; ++s)
                m_LayoutStages[s] = stages[s];
        }
    }
    else
    {
        // IsInstancingActive reads the layout, so it must not survive into a setup without
        // instancing. Clearing the stage pointers as well drops the key it was cached under.
        m_InstancingLayout.Reset();
        for (const void*& stage : m_LayoutStages)
            stage = nullptr;
    }
    return m_PassWord;
}

// Property keys are not compared here: the caller asks CanJoinBatch first and applies a new setup
// when the answer is not 0.
void NodeBatcher::AddNode(uint32_t nodeIndex, uint32_t subMesh)
{
    if (m_PassWord == -1)
        return; // the last apply failed: nothing is drawn until the next good one
    const RenderNode& node = m_Nodes[nodeIndex];
    if (!IsOfBatchKind(node))
    {
        // The flush comes first because RenderBatch draws the queue with the kind's batch
        // callback, which TakeBatchKind replaces.
        Flush();
        TakeBatchKind(node);
    }
    if (DrawsAlone(node))
    {
        // The first flush draws the earlier nodes and ends any straight run, so the second one
        // finds a batch of one and uses the node's own draw callback.
        Flush();
        m_PropertyKey = node.propertyKey;
        m_Batch.push_back({nodeIndex, subMesh});
        Flush();
        return;
    }
    // The first node sets the properties of the batch. With instancing on, its layout hash is kept
    // and tested against the instancing layout; a hash of 0 counts as fitting without a test.
    if (m_Batch.empty())
    {
        m_PropertyKey = node.propertyKey;
        if (IsInstancingActive())
        {
            m_InstancedPropertyHash = node.propertyLayoutHash;
            const bool fits = m_InstancedPropertyHash == 0 || m_InstancingLayout.CanInstance(node.sharedProperties);
            m_State = static_cast<uint8_t>(fits ? (m_State | kStatePropertiesFit) : (m_State & ~kStatePropertiesFit));
            // Properties that cannot go into the instance data are applied once for the whole
            // batch. CanJoinBatch then lets in only nodes with the same property key.
            if (!fits && node.sharedProperties != nullptr)
                m_Device.ApplySharedShaderProperties(node.sharedProperties);
        }
    }
    m_Batch.push_back({nodeIndex, subMesh});
}

bool NodeBatcher::IsOfBatchKind(const RenderNode& node) const
{
    return node.drawCallback == m_BatchDrawSingle && node.batchDrawCallback == m_BatchDrawMany &&
           node.batchFlags == m_BatchFlags && node.typeTag == m_BatchTypeTag &&
           node.customDrawKind == m_BatchCustomDrawKind && node.customDrawKey == m_BatchCustomDrawKey;
}

void NodeBatcher::TakeBatchKind(const RenderNode& node)
{
    m_BatchDrawSingle = node.drawCallback;
    m_BatchDrawMany = node.batchDrawCallback;
    m_BatchFlags = node.batchFlags;
    m_BatchTypeTag = node.typeTag;
    m_BatchCustomDrawKind = node.customDrawKind;
    m_BatchCustomDrawKey = node.customDrawKey;
}

// With instancing active no node is alone. Otherwise a node is alone when the apply failed, its
// flags forbid dynamic batching, or the shader disables batching: value 1 for every node, value 2
// only for nodes with a LOD fade other than 0.
bool NodeBatcher::DrawsAlone(const RenderNode& node) const
{
    const int disable = m_PassBits >> kPassDisableBatchingShift;
    return !IsInstancingActive() &&
           ((m_PassBits & kPassMayBatch) == 0 || (node.batchFlags & kNodeBatchDynamicAllowed) == 0 || disable == 1 ||
            (disable == 2 && node.lodFade != 0.0f));
}

// The first test has to agree with allowDynamicBatching in RenderBatch; if they drift apart, a
// straight run could take nodes that batching would have merged.
bool NodeBatcher::JoinsNoDynamicBatch(const RenderNode& node, uint32_t subMesh) const
{
    if (!m_DynamicBatching || (m_PassBits & kPassMultiPass) != 0 || DrawsAlone(node))
        return true;
    // Whatever the pass's channels, a dynamic batch neither starts with nor takes such a mesh.
    const MeshBatchData* mesh = node.rendererData.mesh;
    // The order matters: the null and sub-mesh count tests protect the reads of the mesh after
    // them. A sub-mesh with exactly kDynamicBatchMaxVertices vertices can still be merged.
    return (node.flags & kRenderNodeNeverBatch) != 0 || mesh == nullptr || mesh->subMeshCount <= 0 ||
           !mesh->hasVertexData || !mesh->batchable || mesh->GetSubMesh(subMesh).vertexCount > kDynamicBatchMaxVertices;
}

int32_t NodeBatcher::BeginStraightDraws(const RenderNode& first, uint32_t subMesh, bool lastOfSetup)
{
    // Each -1 is answered before anything is drawn or changed, so the caller can pass the same
    // node to AddNode instead.
    if (m_PassWord == -1 || (m_State & kStateInstancingUsable) != 0 || IsInstancingActive())
        return -1;
    const bool alone = DrawsAlone(first);
    // A batch of more than one node may merge its meshes: a node drawn straight is one no dynamic
    // batch takes, or one that would be alone in its batch (drawn by its own draw).
    if (m_DynamicBatching && !JoinsNoDynamicBatch(first, subMesh) &&
        !(lastOfSetup && ((m_Batch.empty() && !m_RunHeadDrawn) || !IsOfBatchKind(first))))
        return -1;
    // AddNode would put the node in the pending batch: that is drawn as the head of the longer one.
    if (!alone && !m_Batch.empty() && IsOfBatchKind(first))
    {
        // Drawn as joined, even a single queued node takes the batch path, as it would have with
        // the following nodes behind it. Clearing the queue by hand rather than through Flush
        // leaves the run unbroken.
        RenderBatch(true);
        m_Batch.clear();
    }
    else
        Flush();
    return m_PassWord;
}

void NodeBatcher::EndStraightDraws(const RenderNode& last)
{
    // Nothing is queued between Begin and End, so the kind can be replaced without a flush. Kind
    // and property key now describe the last node drawn, and the next node is compared with that
    // one.
    TakeBatchKind(last);
    m_PropertyKey = last.propertyKey;
    // Nodes added next join these in a batch unless they draw alone.
    m_RunHeadDrawn = !DrawsAlone(last);
}

// Besides 0, the answers are 1 for other batching flags, 2 for other properties without
// instancing, 3 for the same layout that does not fit, and 4 for a new layout where the old or the
// new one does not fit. Asking about a new layout also stores its hash and fit, so ask once per
// node, in drawing order.
int NodeBatcher::CanJoinBatch(const RenderNode& node, uint32_t batchingFlags)
{
    (void)batchingFlags;
    if ((m_State & kStateInstancingUsable) != 0 &&
        ((node.batchFlags & 6u) << (kStateFlagsShift - 1)) != (m_State & (6u << (kStateFlagsShift - 1))))
        return 1;
    if (node.propertyKey == m_PropertyKey)
        return 0;
    if (!IsInstancingActive())
        return 2;
    if (node.propertyLayoutHash == m_InstancedPropertyHash)
        return (m_State & kStatePropertiesFit) != 0 ? 0 : 3;
    const bool before = (m_State & kStatePropertiesFit) != 0;
    m_InstancedPropertyHash = node.propertyLayoutHash;
    const bool fits = m_InstancedPropertyHash == 0 || m_InstancingLayout.CanInstance(node.sharedProperties);
    m_State = static_cast<uint8_t>(fits ? (m_State | kStatePropertiesFit) : (m_State & ~kStatePropertiesFit));
    // Two different layouts can share a batch only if both fit the instance data; if either was
    // applied to the device as a whole, the other node needs its own setup.
    return before && fits ? 0 : 4;
}

void NodeBatcher::Flush()
{
    if (!m_Batch.empty())
    {
        RenderBatch(false);
        m_Batch.clear();
    }
    // Cleared even with an empty queue, since a flush ends the run, and only after RenderBatch,
    // which still reads it.
    m_RunHeadDrawn = false;
}

void NodeBatcher::RenderBatch(bool joined)
{
    // The word is never -1 here: AddNode and DrawNode queue nothing after a failed apply, and
    // ApplyPass and FailPass flush before they change it.
    const uint32_t passWord = static_cast<uint32_t>(m_PassWord);
    // One node uses its own draw only when it stands alone. As part of a straight run, or with
    // instancing active, it must go the way a longer batch goes.
    if (m_Batch.size() == 1 && !IsInstancingActive() && !joined && !m_RunHeadDrawn)
    {
        const BatchItem& item = m_Batch[0];
        const RenderNode& node = m_Nodes[item.nodeIndex];
        m_Device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        if (node.drawCallback != nullptr)
            node.drawCallback(m_Nodes, static_cast<int>(item.nodeIndex), passWord, static_cast<int>(item.subMeshIndex));
        return;
    }
    const int count = static_cast<int>(m_Batch.size());
    if (m_BatchDrawMany != nullptr && !IsInstancingActive())
    {
        m_BatchDrawMany(m_Nodes, m_Batch.data(), count, passWord);
        return;
    }
    // Mesh nodes: static-batch merging, dynamic batching or instancing.
    BatchList list;
    list.items = m_Batch.data();
    list.count = count;
    list.instancing = IsInstancingActive() ? &m_InstancingLayout : nullptr;
    list.allowDynamicBatching = m_DynamicBatching && (m_PassBits & kPassMultiPass) == 0;
    // After a straight run the first node's properties are not applied again, because it shares
    // them with the nodes already drawn.
    list.applyFirstProperties = !m_RunHeadDrawn;
    DrawBatchedNodes(m_Device, m_Nodes, list, passWord);
}

void NodeBatcher::DrawNode(PassContext& context, SharedMaterialData& material, Shader* shader, Pallastre::Pass& pass,
                           int passIndex, Pallastre::GrabRecords* grabs, uint32_t nodeIndex, uint32_t subMesh,
                           bool preferPropertiesCallback)
{
    Flush();
    const bool saved = m_InstancingAllowed;
    // Instancing is barred for this apply only. The layout is therefore reset, and the single node
    // queued below reaches its own draw callback whatever batch kind was taken last.
    m_InstancingAllowed = false;
    ApplyPass(context, material, shader, pass, passIndex, 0, false, grabs);
    m_InstancingAllowed = saved;
    if (m_PassWord == -1)
        return;
    const RenderNode& node = m_Nodes[nodeIndex];
    if (preferPropertiesCallback && node.drawWithPropertiesCallback != nullptr)
    {
        m_Device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        node.drawWithPropertiesCallback(m_Nodes, static_cast<int>(nodeIndex), static_cast<uint32_t>(m_PassWord),
                                        static_cast<int>(subMesh));
        return;
    }
    m_Batch.push_back({nodeIndex, subMesh});
    Flush();
}

void NodeBatcher::WriteLODFade(float fade)
{
    const float last = m_LastFade;
    // A change between zero, negative and positive fade always writes. Negative fades are
    // rewritten beyond a difference of 1e-6, positive ones only when they enter another sixteenth:
    // 0.30 and 0.26 both fall in step 4 and share the first one's value, while 0.32 is step 5.
    const bool sameSign = (fade < 0.0f) == (last < 0.0f) && (fade == 0.0f) == (last == 0.0f);
    if (sameSign && ((fade < 0.0f && std::fabs(last - fade) <= 1e-6f) || fade == 0.0f ||
                     (fade > 0.0f && std::floor(16.0f * last) == std::floor(16.0f * fade))))
        return;
    Flush();
    m_LastFade = fade;
    const float a = std::fabs(fade);
    // x holds the exact fade and y the fade rounded down to sixteenths: 0.30 gives 0.25. The cap
    // at 15 keeps a full fade of 1 at 0.9375 instead of 1.
    WriteVector(m_Device, Slots().lodFade, a, std::fmin(std::floor(16.0f * a), 15.0f) / 16.0f, 0.0f, 0.0f);
}

void NodeBatcher::SetLightmapST(const RenderNode& node)
{
    // Indices 0xFFFE and 0xFFFF mean no lightmap. Such nodes, and those in a static batch, share
    // the identity, which is written once and then lets them batch freely.
    const bool none = node.lightmapIndex > 0xFFFD && node.dynamicLightmapIndex > 0xFFFD;
    if (none || node.subMeshCount > 0)
    {
        if (m_LightmapIdentitySet)
            return;
        Flush();
        WriteVector(m_Device, Slots().lightmapST, 1.0f, 1.0f, 0.0f, 0.0f);
        WriteVector(m_Device, Slots().dynamicLightmapST, 1.0f, 1.0f, 0.0f, 0.0f);
        m_LightmapIdentitySet = true;
        return;
    }
    // A node with its own scale and offset flushes on each call, even when the values equal the
    // last ones.
    Flush();
    const Vector4f& s = node.lightmapST;
    const Vector4f& d = node.dynamicLightmapST;
    WriteVector(m_Device, Slots().lightmapST, s.x, s.y, s.z, s.w);
    WriteVector(m_Device, Slots().dynamicLightmapST, d.x, d.y, d.z, d.w);
    m_LightmapIdentitySet = false;
}

void NodeBatcher::SetLightmapMatrix(const RenderNode& node)
{
    Flush();
    Matrix4x4f m;
    m.SetIdentity();
    // Only the baked lightmap index counts here, not the dynamic one. With scale 0.5 in x and
    // offset 0.25 in z, a u of 1 maps to 1 * 0.5 + 0.25 = 0.75.
    if (node.lightmapIndex <= 0xFFFD && node.subMeshCount == 0)
    {
        m.Get(0, 0) = node.lightmapST.x;
        m.Get(1, 1) = node.lightmapST.y;
        m.Get(0, 3) = node.lightmapST.z;
        m.Get(1, 3) = node.lightmapST.w;
    }
    const int slot = Slots().lightmapMatrix;
    if (slot >= 0 && slot < kBuiltinMatrixParamCount)
        std::memcpy(m_Device.GetBuiltinParamValues().matrices[slot], m.GetPtr(), sizeof(float) * 16);
}

void NodeBatcher::SetSH(const float sh[kProbeSHFloats])
{
    // The cache starts as zeros, so the flag is what makes a first call with all-zero SH write.
    // Comparing bytes can at worst cause a needless write, as between 0 and -0.
    if (m_SHWritten && std::memcmp(sh, m_LastSH, sizeof m_LastSH) == 0)
        return;
    Flush();
    std::memcpy(m_LastSH, sh, sizeof m_LastSH);
    m_SHWritten = true;
    SphericalHarmonicsL2 harmonics;
    std::memcpy(harmonics.sh, sh, sizeof harmonics.sh);
    Vector4f constants[7];
    harmonics.ToShaderConstants(constants);
    for (int i = 0; i < 7 && Slots().sh >= 0; ++i)
        WriteVector(m_Device, Slots().sh + i, constants[i].x, constants[i].y, constants[i].z, constants[i].w);
}

void NodeBatcher::SetWorldTransformSign(bool oddNegativeScale)
{
    WriteVector(m_Device, Slots().worldTransformParams, 0.0f, 0.0f, 0.0f, oddNegativeScale ? -1.0f : 1.0f);
}

void NodeBatcher::SetProxyVolume(const RenderNode& node, const LightProbeProxyVolumeRecord* volumes, size_t volumeCount)
{
    const int32_t index = node.lightProbeVolumeIndex < volumeCount ? static_cast<int32_t>(node.lightProbeVolumeIndex)
                                                                   : int32_t{kNoProxyVolume};
    // Only the index is compared, so the same volumes array has to be passed for the batcher's
    // whole life.
    if (index == m_ProxyVolume)
        return;
    Flush();
    m_ProxyVolume = index;
    const bool usesVolume =
        index != kNoProxyVolume && ((node.rendererFlags & kLightProbeUsageField) >> kLightProbeUsageShift) == 2;
    WriteProxyVolume(m_Device, index == kNoProxyVolume ? DefaultProxyVolume() : volumes[index], usesVolume);
}

void NodeBatcher::SetReflectionProbes(const ReflectionProbeBlendRecord& record)
{
    if (m_ProbesWritten && record.blend == m_LastProbes.blend &&
        SameProbeSlot(record.probes[0], m_LastProbes.probes[0]) &&
        SameProbeSlot(record.probes[1], m_LastProbes.probes[1]))
        return;
    Flush();
    m_LastProbes = record;
    m_ProbesWritten = true;
    ApplyProbeBlendToDevice(m_Device, record);
}

void NodeBatcher::SetProbeOcclusion(const float occlusion[4])
{
    // The squared limit 1e-10 is a distance of 1e-5. It is measured from the last written value,
    // not the last one asked for, so small steps cannot add up unnoticed.
    float d2 = 0.0f;
    for (int i = 0; i < 4; ++i)
        d2 += (occlusion[i] - m_LastOcclusion[i]) * (occlusion[i] - m_LastOcclusion[i]);
    if (d2 <= 1e-10f)
        return;
    Flush();
    std::memcpy(m_LastOcclusion, occlusion, sizeof m_LastOcclusion);
    WriteVector(m_Device, Slots().probesOcclusion, occlusion[0], occlusion[1], occlusion[2], occlusion[3]);
}
