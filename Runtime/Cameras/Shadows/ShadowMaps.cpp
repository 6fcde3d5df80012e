/*
 * Builds a light's shadow map in two phases that share one heap-allocated job header.
 * PrepareShadowMap checks the light and settings, fills the header and schedules a job that
 * collects casters and fits the light's matrices. RenderShadowMap waits for that job, takes a
 * texture from the pool and draws the casters pass by pass: cascades, cube faces or one spot view.
 * ReleaseShadowMapJobHeader must end each header's life. The last functions serve the receiving
 * side, writing matrices, split data, offsets and keywords for shaders that sample a finished map.
 */
#include "Runtime/Cameras/Shadows/ShadowMaps.h"

#include "Runtime/Cameras/BillboardParams.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Lights/ActiveLights.h"
#include "Runtime/Cameras/RenderLoops/DepthPass.h"
#include "Runtime/Cameras/RenderLoops/LightProbeSampling.h"
#include "Runtime/Cameras/RenderLoops/NodeBatcher.h"
#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"
#include "Runtime/Cameras/RenderLoops/RenderObjectSort.h"
#include "Runtime/Cameras/RenderLoops/ShadowKeywords.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Cameras/Shadows/ShadowSettings.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GraphicsSettings/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace
{
// Looks up the built-in shader parameters once by name, so that drawing code can write them by
// index. An index left at -1 marks a parameter without a slot, which SetVector and SetMatrix skip.
struct ShadowParamSlots
{
    int worldSpaceLightPos0 = -1, lightShadowBias = -1, lightShadowData = -1, lightmapFade = -1,
        lightPositionRange = -1, worldToShadow0 = -1;
    int shadowOffsets[4] = {-1, -1, -1, -1};
    // This is a property ID for a property sheet, not an index into the device's built-in arrays
    // like the other members, so it must not be passed to SetVector or SetMatrix.
    int32_t shadowMapTexture = PropertyIDFromName("_ShadowMapTexture");
    int worldToShadow[4] = {-1, -1, -1, -1}, splitSpheres[4] = {-1, -1, -1, -1};
    int splitsNear = -1, splitsFar = -1, splitSqRadii = -1, cascadeScales = -1, fadeCenterAndType = -1;
    ShadowParamSlots()
    {
        for (int i = 0; i < 4; ++i)
        {
            // Builds the numbered names, for example tarvo_WorldToShadow2 for i = 2. Entry 0 has
            // the same name as the separate worldToShadow0 lookup below, so both refer to one
            // matrix.
            const std::string m = "tarvo_WorldToShadow" + std::to_string(i);
            const std::string v = "tarvo_ShadowSplitSpheres" + std::to_string(i);
            IsMatrixParamName(m.c_str(), &worldToShadow[i]);
            IsVectorParamName(v.c_str(), &splitSpheres[i]);
        }
        IsVectorParamName("_LightSplitsNear", &splitsNear);
        IsVectorParamName("_LightSplitsFar", &splitsFar);
        IsVectorParamName("tarvo_ShadowSplitSqRadii", &splitSqRadii);
        IsVectorParamName("tarvo_ShadowCascadeScales", &cascadeScales);
        IsVectorParamName("tarvo_ShadowFadeCenterAndType", &fadeCenterAndType);
        IsVectorParamName("_WorldSpaceLightPos0", &worldSpaceLightPos0);
        IsVectorParamName("tarvo_LightShadowBias", &lightShadowBias);
        IsVectorParamName("_LightShadowData", &lightShadowData);
        IsVectorParamName("tarvo_LightmapFade", &lightmapFade);
        IsVectorParamName("_LightPositionRange", &lightPositionRange);
        IsMatrixParamName("tarvo_WorldToShadow0", &worldToShadow0);
        const char* offsets[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
        for (int i = 0; i < 4; ++i)
            IsVectorParamName(offsets[i], &shadowOffsets[i]);
    }
};

// The static local is built on the first call, and C++ guarantees that concurrent first calls
// build it once. It is const afterwards, so drawing jobs can read it without a lock.
const ShadowParamSlots& ShadowSlots()
{
    static const ShadowParamSlots s_Slots;
    return s_Slots;
}

void SetVector(GfxDevice& device, int slot, const Vector4f& v)
{
    // An index outside the array would write over other device values, so such a parameter is
    // dropped without an error.
    if (slot < 0 || slot >= kBuiltinVectorParamCount)
        return;
    float* out = device.GetBuiltinParamValues().vectors[slot];
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

void SetMatrix(GfxDevice& device, int slot, const Matrix4x4f& m)
{
    if (slot >= 0 && slot < kBuiltinMatrixParamCount)
        std::copy(m.GetPtr(), m.GetPtr() + 16, device.GetBuiltinParamValues().matrices[slot]);
}

// Tests for a valid box and negates the result, so a box with NaN in any corner coordinate counts
// as empty too. A box whose minimum equals its maximum, such as a single point, is not empty.
bool IsEmpty(const MinMaxAABB& box)
{
    return !(box.m_Min.x <= box.m_Max.x && box.m_Min.y <= box.m_Max.y && box.m_Min.z <= box.m_Max.z);
}

// Caster items and caster nodes of the caster queue; the caster box (directional lights: from the
// nodes in the camera's view when there are any).
void CollectCasters(ShadowMapJobHeader& h)
{
    const ReplacementInfo replacement{h.cullSetup.replacementShader, h.cullSetup.replacementTag};
    MinMaxAABB inView, outside;
    inView.Init();
    outside.Init();
    const RenderNodeQueue& queue = h.casterQueue;
    for (int i = 0; i < queue.GetSize(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // Items of one node are stored next to each other, so the half-open range from first to
        // end is enough to find them again.
        const uint32_t first = static_cast<uint32_t>(h.casterItems.size());
        for (int j = 0; j < node.materialCount; ++j)
        {
            SharedMaterialData* material = node.materials[j].data;
            Shader* materialShader = material != nullptr ? material->shader : nullptr;
            if (materialShader == nullptr || materialShader->GetRuntime() == nullptr)
                continue;
            int sub = 0;
            Shader* shader = FindShadowCasterShader(*material, *materialShader, replacement, sub);
            if (shader == nullptr)
                continue;
            // Materials beyond the last submesh draw that last submesh again: two submeshes with
            // four materials use slots 0, 1, 1, 1. With a submesh count of 0 the material index is
            // used unchanged.
            const int32_t count = node.subMeshCount;
            const int32_t slot = count == 0 || j < count ? j : count - 1;
            h.casterItems.push_back(ShadowCasterItem{node.subMeshStart + slot, sub, shader, material});
        }
        // A node for which no material gave an item is left out, so it neither costs a draw test
        // nor enlarges the caster box.
        const uint32_t end = static_cast<uint32_t>(h.casterItems.size());
        if (end == first)
            continue;
        // The box is referenced, not copied, so the queue must not change while the caster nodes
        // are in use. The mask starts as 1, which puts the node into pass 0, the only pass of a
        // spot light. Directional lights hand the nodes to AssignCastersToCascades later, and
        // point lights use separate face masks.
        h.casterNodes.push_back(ShadowCasterNode{&node.worldAABB, static_cast<uint32_t>(i), 1u, first, end});
        const AABB& b = node.worldAABB;
        // Only directional lights sort casters by the camera's planes. For the other types the
        // first half of the condition is true, so their nodes all grow inView.
        MinMaxAABB& grow =
            h.lightType != kLightDirectional || IntersectAABBPlanes(b, h.cullSetup.cameraPlanes, 6) ? inView : outside;
        grow.Encapsulate(b.m_Center - b.m_Extent);
        grow.Encapsulate(b.m_Center + b.m_Extent);
    }
    // Casters outside the view count only when none is inside. They can still throw shadows into
    // it, so the fit needs their box rather than an empty one.
    h.casterBounds = inView;
    if (IsEmpty(inView) && !IsEmpty(outside))
        h.casterBounds = outside;
}

// Runs as a job between PrepareShadowMap and the wait on jobFence, and is the only writer of the
// header in that time. Casters are collected first because both the directional fit and the
// cascade assignment read them.
void ShadowMapPrepareJob(void* data)
{
    ShadowMapJobHeader& h = *static_cast<ShadowMapJobHeader*>(data);
    CollectCasters(h);
    // The matrices get their no-shadow values before the early return, so a header without casters
    // still holds defined ones.
    SetNoShadowMatrices(h.worldToShadow, h.reversedZ);
    if (h.casterNodes.empty())
        return;
    const SharedLightData& light = *h.light;
    if (h.lightType == kLightDirectional)
    {
        DirectionalShadowFitSetup fit;
        fit.projection = h.projection;
        fit.splits = h.splits;
        fit.grid = h.grid;
        fit.clipToWorld = h.cullSetup.clipToWorld;
        const ShadowCullSetup& s = h.cullSetup;
        // The fit needs the way back from clip space to camera space. An orthographic camera gets
        // it by chaining camera to world to clip and inverting the product, a perspective camera
        // by inverting its standard projection.
        if (s.orthographic)
        {
            Matrix4x4f clip;
            MultiplyMatrices4x4(s.cullWorldToClip, s.cameraToWorld, clip);
            Matrix4x4f::InvertGaussJordan(clip, fit.clipToCamera);
        }
        else
            Matrix4x4f::InvertGaussJordan(s.standardProjection, fit.clipToCamera);
        fit.cameraToWorld = s.cameraToWorld;
        fit.orthographic = s.orthographic;
        fit.fieldOfView = s.fieldOfView;
        fit.nearClip = s.nearClip;
        fit.farClip = s.farClip;
        fit.shadowDistance = s.shadowDistance;
        fit.receiverBounds = h.receiverBounds;
        fit.casterBounds = h.casterBounds;
        // The axes are normalized so that a scale in the light's matrix does not change lengths
        // measured along them.
        fit.lightX = Normalize(light.lightToWorld.GetAxisX());
        fit.lightY = Normalize(light.lightToWorld.GetAxisY());
        fit.lightZ = Normalize(light.lightToWorld.GetAxisZ());
        fit.nearPlaneOffset = h.nearPlaneOffset;
        fit.reversedZ = h.reversedZ;
        h.validCascadeCount = FitDirectionalCascades(fit, h.cascades, h.worldToShadow);
        Matrix4x4f lightMatrix;
        lightMatrix.SetBasis(fit.lightX, fit.lightY, fit.lightZ);
        // Must follow the fit, because it takes the cascades that the fit has just filled. The
        // light matrix is built from the same normalized axes, so both steps work in one light
        // space.
        AssignCastersToCascades(h.casterNodes.data(), static_cast<int>(h.casterNodes.size()), h.cascades,
                                h.splits.count, lightMatrix, fit.lightZ, h.cullSetup, h.projection);
    }
    else if (h.lightType == kLightSpot)
        CalculateSpotShadowMatrices(light.worldToLight, light.m_SpotAngle, light.m_Range, light.m_Shadows.m_NearPlane,
                                    h.reversedZ, h.spotView, h.spotProjection, h.worldToShadow[0]);
    else if (h.lightType == kLightPoint)
        CalculatePointShadowFaces(light.GetPosition(), light.m_Range, light.m_Shadows.m_NearPlane, h.faceViews,
                                  h.faceProjection);
}

// One material of one caster in one pass. It holds indices rather than copies to keep sorting
// cheap: casterIndex leads back to the render node, itemIndex to the submesh, shader and material.
struct ShadowDrawRecord
{
    uint64_t key;
    uint32_t casterIndex;
    uint32_t itemIndex;
};

// One drawing job of a pass (a cascade, a cube face or the spot's map): its share of the caster
// nodes, read from the header, which every job of the pass shares read-only.
struct ShadowMapJobHeaderScratch
{
    ShadowMapJobHeader* header;
    // Doubles as the bit number tested in the caster masks and as the pass number given to
    // ShadowPassMask.
    int index;
    Matrix4x4f view, projection;
    Vector4f shadowBias;
    // Point-light faces: per caster node, bit f set when its box is inside face f's side planes
    // (null: the nodes' cascade masks decide).
    const uint32_t* casterMasks = nullptr;
    // Half-open range into casterNodes, set for each job by RunShadowDrawJob. The pass record
    // itself leaves both at 0.
    uint32_t casterBegin = 0, casterEnd = 0;
};

// One pass of a map: the casters whose cascade mask has bit k, sorted, batched, drawn with their
// shadow-caster pass; the depth bias and cull mode come back afterwards.
void DrawShadowCasters(void* record, void*)
{
    ShadowMapJobHeaderScratch& job = *static_cast<ShadowMapJobHeaderScratch*>(record);
    ShadowMapJobHeader& h = *job.header;
    PassContext* global = GetGlobalPassContextPtr();
    if (global == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(job.projection);
    device.SetViewMatrix(job.view);
    const RenderNode* nodes = h.casterQueue.GetNodes();
    // The list is local to the call, so jobs of the same pass sort and draw without sharing
    // anything they write.
    dynamic_array<ShadowDrawRecord> records(kMemTempAlloc);
    const uint32_t bit = 1u << job.index;
    for (uint32_t c = job.casterBegin; c < job.casterEnd; ++c)
    {
        const ShadowCasterNode& caster = h.casterNodes[c];
        // Face masks are parallel to casterNodes, so the same index c fits both sources.
        if (((job.casterMasks != nullptr ? job.casterMasks[c] : caster.cascadeMask) & bit) == 0)
            continue;
        for (uint32_t i = caster.firstItem; i < caster.endItem; ++i)
        {
            const ShadowCasterItem& item = h.casterItems[i];
            // The material's instance ID stands in for a hash. It only groups equal materials in
            // the sort order, so different materials that share the kept bits must still be told
            // apart when batches are formed.
            const uint32_t hash =
                item.material != nullptr ? static_cast<uint32_t>(item.material->materialInstanceID) : 0u;
            records.push_back(ShadowDrawRecord{
                ShadowCasterSortKey(nodes[caster.nodeIndex], item, hash, h.cullSetup.cullWorldToClip), c, i});
        }
    }
    // Leaving here is fine without any cleanup of bias or cull mode, since neither has been
    // touched yet.
    if (records.empty())
        return;
    // Equal keys are common, for example for several items of one node that has submeshes. The
    // item index is unique, so the order is fully defined and does not depend on the sort being
    // stable.
    SortRenderRange(records.data(), records.size(),
                    [](const ShadowDrawRecord& a, const ShadowDrawRecord& b)
                    { return a.key != b.key ? a.key < b.key : a.itemIndex < b.itemIndex; });
    DrawPassContext working(*global);
    PassContext& passState = working.Get();
    SetShadowKeywords(passState.keywords, h.lightType, 1, h.projection, false, false);
    SetVector(device, ShadowSlots().lightShadowBias, job.shadowBias);
    if (h.lightType == kLightPoint) // the casters write their distance over the range
        SetVector(device, ShadowSlots().lightPositionRange,
                  Vector4f(h.lightPosition.x, h.lightPosition.y, h.lightPosition.z, 1.0f / h.range));
    device.SetGlobalDepthBias(1.0f, 1.0f);
    SetLODFadeKeywords(passState.keywords, 0.0f);
    NodeBatcher batcher(nodes, false, false, passState.jobifiedRendering);
    // Neither start value can occur in a record: the break bits have at most 24 bits set, and
    // twoSided is 0 or 1. The first record therefore always opens a batch and sets the cull mode.
    uint64_t lastBreakBits = ~uint64_t{0};
    int lastTwoSided = -1;
    for (const ShadowDrawRecord& r : records)
    {
        const ShadowCasterItem& item = h.casterItems[r.itemIndex];
        const uint32_t nodeIndex = h.casterNodes[r.casterIndex].nodeIndex;
        const RenderNode& node = nodes[nodeIndex];
        batcher.SetLODFade(node.lodFade);
        // Keeps the material bits and the two-sided flag and drops mesh, submesh and depth, so a
        // change of mesh alone does not force a new batch here. The shift must match the layout in
        // ShadowCasterSortKey.
        const uint64_t breakBits = r.key >> 40;
        if (breakBits != lastBreakBits || batcher.CanJoinBatch(node, node.batchFlags) != 0)
        {
            // The nodes collected so far belong to the old state, so they are flushed before
            // keywords, cull mode or shader pass change.
            batcher.Flush();
            SetLODFadeKeywords(passState.keywords, node.lodFade);
            // Bit 63 is the two-sided flag, the highest bit of the key, so the sorted list
            // switches cull mode at most once.
            const int twoSided = (r.key >> 63) != 0 ? 1 : 0;
            if (twoSided != lastTwoSided)
            {
                device.SetForcedCullMode(twoSided != 0 ? 0 : -1);
                lastTwoSided = twoSided;
            }
            lastBreakBits = breakBits;
            batcher.SetWorldTransformSign((node.transformType & kTransformTypeNegativeScale) != 0);
            int passIndex = 0;
            Pallastre::Pass* pass = item.shader->GetShadowCasterPassForSubShader(item.subShaderIndex, passIndex);
            if (pass == nullptr || item.material == nullptr)
            {
                // Without a pass or material there is nothing to apply, so this record is skipped
                // without being added to the batcher.
                batcher.FailPass();
                continue;
            }
            batcher.ApplyPass(passState, *item.material, item.shader, *pass, passIndex, node.batchFlags, false,
                              nullptr);
        }
        batcher.AddNode(nodeIndex, static_cast<uint32_t>(item.subMesh));
    }
    // Draws the last batch, which no later record would flush, while the bias and cull mode of the
    // pass are still set.
    batcher.Flush();
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForcedCullMode(-1);
    device.SetNegativeScaleWinding(false);
}

// Draws one pass: with graphics jobs a job per worker at most (SplitShadowDrawJobs), else one.
// Depth keeps the nearest caster whatever the jobs' order, so the map does not depend on it.
void RunShadowDrawJob(const ShadowMapJobHeaderScratch& pass)
{
    GfxDevice& device = GetGfxDevice();
    // UpdateCameraClipPlanes receives only the device, so the matrices of the pass have to be in
    // place before it is called.
    device.SetProjectionMatrix(pass.projection);
    device.SetViewMatrix(pass.view);
    Camera::UpdateCameraClipPlanes(device);
    const PassContext* global = GetGlobalPassContextPtr();
    // Without a pass context the limit is one job, which then returns at once because
    // DrawShadowCasters needs the context as well.
    const uint32_t limit = global != nullptr && global->jobifiedRendering ? GetJobWorkerCount() : 1u;
    uint32_t begin[kMaxShadowDrawJobs], end[kMaxShadowDrawJobs];
    const int jobs = SplitShadowDrawJobs(static_cast<uint32_t>(pass.header->casterNodes.size()), limit, begin, end);
    // The jobs get pointers to these locals, so the records may be used only until this function
    // returns. Each is a copy of the pass with its own caster range; the header and face masks
    // behind the pointers are shared.
    ShadowMapJobHeaderScratch scratches[kMaxShadowDrawJobs];
    void* records[kMaxShadowDrawJobs];
    for (int j = 0; j < jobs; ++j)
    {
        scratches[j] = pass;
        scratches[j].casterBegin = begin[j];
        scratches[j].casterEnd = end[j];
        records[j] = &scratches[j];
    }
    // An empty caster list gives zero jobs, and then no drawing call is made at all.
    if (jobs != 0)
        device.ExecuteAsync(jobs, &DrawShadowCasters, records, nullptr, JobFence());
    // Sets the matrices of the pass once more after the jobs, so that the light's command buffers
    // for the after-pass event run with them.
    device.SetProjectionMatrix(pass.projection);
    device.SetViewMatrix(pass.view);
}

float LightBias(const ShadowMapJobHeader& h)
{
    return h.bias;
}

// The light's command buffers of `event` whose pass mask shares a bit with `mask`.
void RunLightShadowEvent(ShadowMapJobHeader& h, int event, uint32_t mask)
{
    // A light without command buffers, or a missing pass context, makes the event do nothing.
    PassContext* context = GetGlobalPassContextPtr();
    if (h.light->commandBuffers != nullptr && context != nullptr)
        h.light->commandBuffers->ExecuteCommandBuffers(event, mask, *context, h.casterQueue);
}

// One pass with the light's buffers before (event 4) and after (event 5) it.
void RunShadowPass(const ShadowMapJobHeaderScratch& pass)
{
    ShadowMapJobHeader& h = *pass.header;
    // Only the bit of this one pass, so command buffers meant for another face or cascade do not
    // run here.
    const uint32_t bit = ShadowPassMask(h.lightType, pass.index);
    RunLightShadowEvent(h, kLightEventBeforeShadowPass, bit);
    RunShadowDrawJob(pass);
    RunLightShadowEvent(h, kLightEventAfterShadowPass, bit);
}

// The billboard vectors of the shadow views, the camera's put back when the map is drawn (no
// scope without a pass context).
class ShadowBillboards
{
  public:
    // The scope opens with the object and closes when the object is destroyed, so the object must
    // live for as long as the map is being drawn.
    ShadowBillboards()
    {
        if (PassContext* context = GetGlobalPassContextPtr())
            m_Scope.emplace(context->keywords, GetGfxDevice().GetBuiltinParamValues());
    }
    void Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position)
    {
        if (m_Scope)
            m_Scope->Set(faceCameraPosition, view, position);
    }

  private:
    std::optional<BillboardShadowScope> m_Scope;
};

// The six faces of a point light's cube map, each cleared and drawn with the casters inside its
// side planes; the winding is inverted while the faces draw.
void RenderCubeShadowFaces(ShadowMapJobHeader& h, RenderTexture& texture, ShadowBillboards& billboards)
{
    GfxDevice& device = GetGfxDevice();
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // One mask per caster node, in the same order. The array belongs to this function and is read
    // by the drawing of the six faces, so it has to outlive the loop.
    dynamic_array<uint32_t> masks(h.casterNodes.size(), kMemTempAlloc);
    CalculateCubeFaceCasterMasks(h.faceViews, h.faceProjection, h.casterNodes.data(), h.casterNodes.size(),
                                 masks.data());
    const Vector4f bias(h.bias, 0.0f, 0.0f, 0.0f);
    // The previous setting is remembered and put back after the loop instead of assuming it was
    // off.
    const bool invert = device.GetInvertWinding();
    device.SetInvertWinding(!invert);
    for (int f = 0; f < 6; ++f)
    {
        // A face that cannot be made active is passed over, and the remaining faces are still
        // tried.
        if (!RenderTexture::SetActive(&texture, 0, f))
            continue;
        // The clear comes before the check for casters, so a cube map without casters still has
        // its faces filled with white and depth 1 instead of old pool contents.
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, white, 1.0f, 0);
        if (h.casterNodes.empty())
            continue;
        // The event belongs to the whole map, so it runs with face 0 only and its mask holds the
        // bits of all six faces.
        if (f == 0)
            RunLightShadowEvent(h, kLightEventBeforeShadowMap, ShadowPassMask(h.lightType, -1));
        // Cube faces are square, so the width serves as the height too.
        device.SetViewport({0, 0, h.width, h.width});
        billboards.Set(true, Matrix4x4f::identity, h.lightPosition);
        ShadowMapJobHeaderScratch job{&h, f, h.faceViews[f], h.faceProjection, bias, masks.data()};
        RunShadowPass(job);
    }
    device.SetInvertWinding(invert);
    if (!h.casterNodes.empty())
        RunLightShadowEvent(h, kLightEventAfterShadowMap, ShadowPassMask(h.lightType, -1));
}
} // namespace

// Projects each face's frustum into planes and tests each caster box against them. A box that
// crosses the border between faces gets several bits: one seen by faces 0 and 4 ends with 1 + 16 =
// 17. The caller provides room for count masks.
void CalculateCubeFaceCasterMasks(const Matrix4x4f views[6], const Matrix4x4f& projection,
                                  const ShadowCasterNode* casters, size_t count, uint32_t* masks)
{
    // The loops below only add bits, so the array must start at zero.
    std::fill(masks, masks + count, 0u);
    for (int f = 0; f < 6; ++f)
    {
        Plane planes[6];
        Matrix4x4f worldToClip;
        MultiplyMatrices4x4(projection, views[f], worldToClip);
        ExtractFrustumPlanes(worldToClip, planes);
        for (size_t c = 0; c < count; ++c)
            if (IntersectAABBPlanes(*casters[c].worldAABB, planes, 4))
                masks[c] |= 1u << f;
    }
}

// Gives each kind of pass its own bits, so one mask can select passes across light types. Cube
// faces use bits 0 to 5 (63 together), cascades bits 6 to 9 (960 together), and any other type bit
// 10. Cascade 2 is 64 << 2 = 256. A negative pass means the whole map. A pass number past the
// type's last one would run into the bits of the next type.
uint32_t ShadowPassMask(int lightType, int pass)
{
    if (lightType == kLightPoint)
        return pass < 0 ? 63u : 1u << pass;
    if (lightType == kLightDirectional)
        return pass < 0 ? 960u : 64u << pass;
    return 1024u;
}

// Divides the casters into consecutive ranges that cover each caster exactly once. The job count
// is the smallest of the limit, the casters divided by the casters per job rounded up, and the
// array size. Ten casters in three jobs give a share of 3 and the ranges 0-3, 3-6 and 6-10, the
// last taking the remainder. With no casters it returns 0 and writes no range.
int SplitShadowDrawJobs(uint32_t casters, uint32_t jobLimit, uint32_t begin[kMaxShadowDrawJobs],
                        uint32_t end[kMaxShadowDrawJobs])
{
    const uint32_t jobs = std::min({std::max(jobLimit, 1u), (casters + kCastersPerDrawJob - 1) / kCastersPerDrawJob,
                                    static_cast<uint32_t>(kMaxShadowDrawJobs)});
    const uint32_t share = jobs != 0 ? casters / jobs : 0;
    for (uint32_t j = 0; j < jobs; ++j)
    {
        begin[j] = j * share;
        end[j] = j + 1 == jobs ? casters : (j + 1) * share;
    }
    return static_cast<int>(jobs);
}

// Packs the sort order into 64 bits, most significant first: two-sided flag in bit 63, material in
// bits 40 to 62, mesh in bits 24 to 39, and a 24-bit low part. Sorting by it places draws that can
// share state next to each other. DrawShadowCasters splits the key at bit 40 and reads bit 63, so
// a new layout has to be changed there too.
uint64_t ShadowCasterSortKey(const RenderNode& node, const ShadowCasterItem& item, uint32_t materialHash,
                             const Matrix4x4f& cullWorldToClip)
{
    uint64_t low;
    // Nodes with submeshes use their first submesh number as the low part, without any depth, so
    // nodes that share a mesh range stay together.
    if (node.subMeshCount != 0)
        low = static_cast<uint64_t>(node.subMeshStart) & 0xFFFFFFu;
    else
    {
        // Only the z and w rows of the transform are needed to get the depth of the box centre.
        const Vector3f& c = node.worldAABB.m_Center;
        const float z = cullWorldToClip.Get(2, 0) * c.x + cullWorldToClip.Get(2, 1) * c.y +
                        cullWorldToClip.Get(2, 2) * c.z + cullWorldToClip.Get(2, 3);
        const float w = cullWorldToClip.Get(3, 0) * c.x + cullWorldToClip.Get(3, 1) * c.y +
                        cullWorldToClip.Get(3, 2) * c.z + cullWorldToClip.Get(3, 3);
        // A w of zero would divide by zero, so it counts as depth 0.
        float depth = w != 0.0f ? z / w : 0.0f;
        depth = std::min(depth, 1.0f);
        // Depth takes 14 bits: 0.5 becomes 8191 and 1 becomes 16383. Negative values and NaN fail
        // the comparison and become 0, which avoids an undefined conversion to an unsigned
        // integer.
        const uint64_t depthKey = depth > 0.0f ? static_cast<uint64_t>(depth * 16383.0f) : 0u;
        low = depthKey | ((static_cast<uint64_t>(item.subMesh) & 0xFFu) << 16);
    }
    const bool twoSided = ((node.rendererFlags & kShadowCastingField) >> kShadowCastingShift) == 2;
    return low | ((static_cast<uint64_t>(node.meshID) & 0xFFFFu) << 24) |
           ((static_cast<uint64_t>(materialHash) & 0x7FFFFFu) << 40) | (twoSided ? uint64_t{1} << 63 : 0u);
}

// Returns null when the light gets no map: no shadow record, an empty receiver box, shadows off in
// the quality level, non-finite inputs or no usable format. Otherwise the caller owns the header
// and must pass it to ReleaseShadowMapJobHeader, whether or not the map is drawn.
ShadowMapJobHeader* PrepareShadowMap(CullResults& results, const ActiveLight& active, const MinMaxAABB& receiverBounds)
{
    if (results.shadows == nullptr || active.shadowIndex < 0 ||
        active.shadowIndex >= static_cast<int>(results.shadows->lights.size()) || IsEmpty(receiverBounds))
        return nullptr;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetCurrent().shadows == 0)
        return nullptr;
    const QualitySetting& q = quality->GetCurrent();
    const SharedLightData& light = *active.light;
    ShadowedLight& record = *results.shadows->lights[static_cast<size_t>(active.shadowIndex)];
    // The record is filled under this fence, so its caster lists and parameters may be read only
    // after the wait.
    WaitForJobFence(record.fence);
    if (!CheckShadowInputsFinite(light, q.shadowDistance))
        return nullptr;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int format = ChooseShadowMapFormat(caps, light.m_Type);
    if (format < 0)
        return nullptr;

    // Allocated only after the last check that can fail, so the early returns have nothing to
    // free. ReleaseShadowMapJobHeader deletes it with the same memory label, and the two must stay
    // matched.
    ShadowMapJobHeader* h = TARVO_NEW(ShadowMapJobHeader, kMemTempJobAlloc)();
    h->light = active.light;
    // The job and the later drawing read the light through this pointer. The reference keeps it
    // alive until ReleaseShadowMapJobHeader gives it back.
    h->light->Retain();
    h->receiverBounds = receiverBounds;
    h->projection = q.shadowProjection;
    h->resolutionShift = GetShadowResolutionShift(light.m_Shadows.m_Resolution, q.shadowResolution);
    h->customResolution = light.m_Shadows.m_CustomResolution;
    h->nearPlaneOffset = q.shadowNearPlaneOffset;
    h->format = format;
    h->isCube = light.m_Type == kLightPoint;
    h->cullSetup = results.shadows->setup;
    h->lightType = light.m_Type;
    h->shadowType = light.m_Shadows.m_Type;
    h->range = light.m_Range;
    h->bias = light.m_Shadows.m_Bias;
    h->normalBias = light.m_Shadows.m_NormalBias;
    h->lightPosition = light.GetPosition();
    h->lightDirection = light.GetForward();
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    // Missing graphics settings mean no cascades, whereas missing build settings below count as
    // having both shadow kinds.
    h->tierCascades = graphics != nullptr && graphics->GetCurrentTierSettings().useCascadedShadowMaps;
    const BuildSettings* build = GetBuildSettingsPtr();
    h->hasShadows = build == nullptr || build->hasShadows;
    h->hasSoftShadows = build == nullptr || build->hasSoftShadows;
    h->reversedZ = caps.usesReversedZ;
    h->qualityShadows = q.shadows;
    h->shadowDistance = h->cullSetup.shadowDistance;
    h->cameraToWorld = h->cullSetup.cameraToWorld;
    h->cameraProjection = h->cullSetup.standardProjection;

    // The casters become render nodes of the header's own queue.
    {
        // The queue builder takes culling results, so a temporary one carries the record's
        // parameters and caster lists to it. The queue has to be complete before the job is
        // scheduled, because the job reads it.
        CullResults casters;
        casters.parameters = record.parameters;
        for (int i = 0; i < kCullListCount; ++i)
            casters.visible[i] = record.casters[i];
        BuildRenderNodeQueue(casters, 0, h->casterQueue, LightProbeSetup());
        for (VisibleIndexList& list : casters.visible)
            list = VisibleIndexList(); // the record keeps its lists
    }

    const float split4[3] = {q.shadowCascade4Split.x, q.shadowCascade4Split.y, q.shadowCascade4Split.z};
    // The splits come before the size and grid because the cascade count decides the map's height
    // and the number of cells.
    h->splits = CalculateShadowCascadeSplits(light.m_Type, h->cullSetup.orthographic, h->tierCascades, q.shadowCascades,
                                             h->cullSetup.nearClip, h->shadowDistance, q.shadowCascade2Split, split4);
    ShadowMapSizeSetup size;
    size.cameraPixelWidth = h->cullSetup.pixelWidth;
    size.cameraPixelHeight = h->cullSetup.pixelHeight;
    // Directional lights keep the default fractions of 1, the full viewport. Other lights are
    // sized by the screen area they cover, so a small distant light gets a small map.
    if (light.m_Type != kLightDirectional)
    {
        size.projectedWidth = active.screenRects[0].width;
        size.projectedHeight = active.screenRects[0].height;
    }
    size.videoMemoryMB = caps.videoMemoryMB;
    size.maxTextureSize = caps.maxTextureSize;
    size.maxCubeMapSize = caps.maxCubeMapSize;
    const int32_t edge = GetShadowMapSize(size, light.m_Type, h->resolutionShift, h->customResolution);
    GetShadowMapDimensions(edge, h->splits.count, h->width, h->height);
    h->grid = GetShadowCascadeGrid(h->splits.count, h->width, h->height);
    // Scheduled last, once the job's inputs are complete. From here until jobFence has been waited
    // for, the header belongs to the job.
    ScheduleJob(h->jobFence, &ShadowMapPrepareJob, h);
    return h;
}

// Returns null when there is no pool, device or texture, or when a spot or directional map cannot
// be made active. A map without casters is still returned, cleared. The texture comes from the
// pool and is not given back here on success.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& h)
{
    // The cascades, matrices and caster nodes read below are written by the prepare job.
    WaitForJobFence(h.jobFence);
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr || !IsGfxDeviceCreated())
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(h.width, h.isCube ? h.width : h.height, kDepthFormat16, h.format,
                                                 h.isCube ? kRBCreateCube : 0u, 1, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    // Looks at the tier's cascade setting and not at this light's cascade count, so a spot light's
    // native shadow map also gets mode 1 on a tier with cascades.
    texture->SetFilterMode(h.format == kRTFormatShadowMap && (h.tierCascades || h.shadowType > 1) ? 1 : 0);
    // Declared before the paths split, so that it covers cube maps as well as flat ones and
    // restores the camera's vectors on each return below.
    ShadowBillboards billboards;
    if (h.isCube)
    {
        RenderCubeShadowFaces(h, *texture, billboards);
        return texture;
    }
    if (!RenderTexture::SetActive(texture))
    {
        // The texture would otherwise stay taken from the pool, as the caller receives only null.
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Pool textures may hold an earlier map. Clearing the full target here also gives cells of
    // skipped cascades a defined content.
    device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, white, 1.0f, 0);
    if (h.casterNodes.empty())
        return texture;
    const Vector3f d = h.lightDirection, p = h.lightPosition;
    // The w component tells the two meanings apart: 0 for a direction, 1 for a position.
    SetVector(device, ShadowSlots().worldSpaceLightPos0,
              h.lightType == kLightDirectional ? Vector4f(d.x, d.y, d.z, 0.0f) : Vector4f(p.x, p.y, p.z, 1.0f));
    RunLightShadowEvent(h, kLightEventBeforeShadowMap, ShadowPassMask(h.lightType, -1));
    if (h.lightType == kLightDirectional)
    {
        for (int k = 0; k < h.splits.count; ++k)
        {
            const ShadowCascade& c = h.cascades[k];
            // A cascade without a valid fit is not drawn, and its cell keeps the cleared value
            // while the others stay in their places.
            if (!c.valid)
                continue;
            // Cells fill row by row: with two columns, cascade 3 lands in column 1, row 1, which
            // starts at (2048, 2048) for cells of 2048 texels.
            const int column = k % h.grid.columns, row = k / h.grid.columns;
            const RectInt cell = {column * h.grid.cellWidth, row * h.grid.cellHeight, h.grid.cellWidth,
                                  h.grid.cellHeight};
            device.SetViewport(cell);
            const bool single = h.splits.count == 1;
            // A single cascade is drawn one texel inside the map's edge, so the border keeps its
            // cleared value: a 2048 map draws texels 1 to 2046. Clamped lookups beyond the edge
            // then find no caster.
            if (single)
                device.SetScissorRect({cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 2});
            billboards.Set(false, c.view, Vector3f(0, 0, 0));
            // The bias is multiplied by the projection's depth scale, which turns a distance along
            // the light into clip depth. The normal bias is scaled by the larger texel side, so it
            // grows with a coarser cascade. The y component is 1 only for directional passes.
            ShadowMapJobHeaderScratch job{&h, k, c.view, c.projection,
                                          Vector4f(-LightBias(h) * c.projection.Get(2, 2), 1.0f,
                                                   h.normalBias * std::max(c.texelSizeX, c.texelSizeY), 0.0f)};
            RunShadowPass(job);
            // The next cascade or event must not inherit the inset rectangle.
            if (single)
                device.DisableScissor();
        }
    }
    else
    {
        device.SetViewport({0, 0, h.width, h.height});
        billboards.Set(false, h.spotView, Vector3f(0, 0, 0));
        // A spot light's bias is used without scaling, and its sign turns with the depth
        // direction, so that it pushes casters the same way on both kinds of device.
        ShadowMapJobHeaderScratch job{&h, 0, h.spotView, h.spotProjection,
                                      Vector4f(h.reversedZ ? -LightBias(h) : LightBias(h), 0.0f, 0.0f, 0.0f)};
        RunShadowPass(job);
    }
    RunLightShadowEvent(h, kLightEventAfterShadowMap, ShadowPassMask(h.lightType, -1));
    return texture;
}

// Ends the life of a header from PrepareShadowMap and accepts null. It waits first because the job
// may still be using both the header and the light, which matters when the map was never drawn.
void ReleaseShadowMapJobHeader(ShadowMapJobHeader* header)
{
    if (header == nullptr)
        return;
    WaitForJobFence(header->jobFence);
    if (header->light != nullptr)
        header->light->Release();
    TARVO_DELETE(header, kMemTempJobAlloc);
}

// Uploads all four cascades whatever cascadeCount says, so the caller's arrays must be filled to
// the end, unused entries included. The count decides only the single-cascade keyword.
void SetCascadeShaderParams(GfxDevice& device, const Matrix4x4f worldToShadow[kMaxShadowCascades], int cascadeCount,
                            const float splitDistances[kMaxShadowCascades + 1],
                            const ShadowCascade cascades[kMaxShadowCascades], ShaderKeywordSet& keywords)
{
    const ShadowParamSlots& slots = ShadowSlots();
    float scale[4];
    for (int i = 0; i < 4; ++i)
    {
        SetMatrix(device, slots.worldToShadow[i], worldToShadow[i]);
        const Vector3f& c = cascades[i].sphereCenter;
        const float r = cascades[i].sphereRadius;
        SetVector(device, slots.splitSpheres[i], Vector4f(c.x, c.y, c.z, r * r));
        // The length of the first axis measures how strongly the matrix scales. The small constant
        // keeps the divisions below defined when a matrix is all zero.
        scale[i] = 0.000001f + Magnitude(worldToShadow[i].GetAxisX());
    }
    const float* d = splitDistances;
    // Slice i runs from distance i to distance i + 1, so the two vectors are the same list shifted
    // by one entry.
    SetVector(device, slots.splitsNear, Vector4f(d[0], d[1], d[2], d[3]));
    SetVector(device, slots.splitsFar, Vector4f(d[1], d[2], d[3], d[4]));
    auto sq = [&](int i) { return cascades[i].sphereRadius * cascades[i].sphereRadius; };
    SetVector(device, slots.splitSqRadii, Vector4f(sq(0), sq(1), sq(2), sq(3)));
    // Expresses each cascade's scale relative to the first: axis lengths of 0.1 and 0.05 give
    // about 2 for the second cascade, whose texels cover twice the length.
    SetVector(device, slots.cascadeScales,
              Vector4f(1.0f, scale[0] / scale[1], scale[0] / scale[2], scale[0] / scale[3]));
    const int single = ShaderKeywordRegistry::GetIndex("SHADOWS_SINGLE_CASCADE");
    // Both branches write the keyword, so a value left by an earlier light cannot survive.
    if (cascadeCount < 2)
        keywords.Enable(single);
    else
        keywords.Disable(single);
}

// Does two things: writes the fade centre for the shaders and returns the distance to go with it.
// With a culling sphere these are its centre and radius and w is 1, otherwise the camera position
// and shadow distance with w 0.
float GetShadowFadeCenterAndType(GfxDevice& device, const ShadowCullSetup& setup)
{
    const Vector3f c = setup.useSphere ? setup.sphereCenter : setup.cameraPosition;
    SetVector(device, ShadowSlots().fadeCenterAndType, Vector4f(c.x, c.y, c.z, setup.useSphere ? 1.0f : 0.0f));
    return setup.useSphere ? setup.sphereRadius : setup.shadowDistance;
}

void SetLightShadowProperties(GfxDevice& device, const ShadowReceiverData* data, ShaderPropertySheet& properties,
                              ShaderKeywordSet& keywords, int projection, bool softShadows)
{
    // Without a map only the keywords are cleared. The matrix, texture and vectors keep their
    // earlier values, so shaders must rely on the keywords.
    if (data == nullptr || data->map == nullptr)
    {
        ClearShadowKeywords(keywords);
        return;
    }
    const ShadowParamSlots& slots = ShadowSlots();
    SetMatrix(device, slots.worldToShadow0, data->worldToShadow);
    // The texture goes into the caller's property sheet, while the matrix and vectors around it go
    // straight into the device.
    properties.SetTexture(slots.shadowMapTexture, data->map);
    SetVector(device, slots.lightShadowData, data->shadowData);
    SetVector(device, slots.lightmapFade, data->shadowData);
    if (data->lightType == kLightPoint && data->light != nullptr)
    {
        const Vector3f p = data->light->GetPosition();
        // Stores one over the range, so a shader can normalize a distance with a multiplication,
        // matching the value set while the casters were drawn.
        SetVector(device, slots.lightPositionRange, Vector4f(p.x, p.y, p.z, 1.0f / data->light->m_Range));
    }
    // The offsets point half a texel to each corner around a lookup, in texture coordinates: for a
    // 2048-texel edge that is 0.5 / 2048, about 0.00024. Width and height are kept apart because a
    // map with two cascades is not square.
    const float w = static_cast<float>(data->map->GetWidth()), h = static_cast<float>(data->map->GetHeight());
    const Vector4f offsets[4] = {Vector4f(-0.5f / w, -0.5f / h, 0, 0), Vector4f(0.5f / w, -0.5f / h, 0, 0),
                                 Vector4f(-0.5f / w, 0.5f / h, 0, 0), Vector4f(0.5f / w, 0.5f / h, 0, 0)};
    for (int i = 0; i < 4; ++i)
        SetVector(device, slots.shadowOffsets[i], offsets[i]);
    SetShadowKeywords(keywords, data->lightType, data->shadowType, projection, data->screenSpace, softShadows);
}
