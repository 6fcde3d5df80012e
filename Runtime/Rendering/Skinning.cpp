/*
 * Turns each renderer's current pose into a geometry job that writes deformed vertices into that
 * renderer's own vertex buffer. PrepareSkin runs first and gathers in one heap block what the job
 * needs: layout, skin matrices, blend weights and a reference on the mesh data. ScheduleSkinJobs
 * then hands such blocks to the device, and DeformSkinnedMeshJob deforms and drops the block's
 * reference. SkinAllRenderers does this for a whole frame and SkinImmediate for one renderer.
 * ComputeSkinnedRenderMatrix gives the matrix that places the result in the world, so it has to
 * agree with the space PrepareSkin skins into.
 */
#include "Runtime/Rendering/Skinning.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/SkinnedMeshRendererManager.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <new>

namespace
{
// Rounds the header up to a multiple of 64, so the matrices behind it start on a 64-byte boundary
// of the block: 200 bytes would become 256, and 256 stays 256.
constexpr size_t kHeaderBytes = (sizeof(SkinMeshInfo) + 63) & ~size_t(63);
// Geometry job entries live on the stack below this many bytes.
constexpr size_t kStackJobBytes = 2000;

bool IsOpenGLES(int renderer)
{
    return renderer == 8 || renderer == 11 || renderer == 17;
}

// Where the skinned channels sit in stream 0; false when the position is not three floats at its
// start (such data is re-laid when loaded, so only odd run-time data gets here).
bool ReadSkinLayout(const VertexData& vertices, SkinVertexLayout& layout, const uint8_t*& source)
{
    const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
    if (vertices.GetDataPtr() == nullptr || !position.IsValid() || position.stream != 0 || position.offset != 0 ||
        position.format != kChannelFormatFloat || position.dimension != 3)
        return false;
    const StreamInfo& stream = vertices.GetStream(0);
    layout = SkinVertexLayout();
    layout.stride = stream.stride;
    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    // A normal or tangent in another stream or format doesn't reject the mesh; its flag stays off
    // and the position is still deformed.
    if (normal.IsValid() && normal.stream == 0 && normal.format == kChannelFormatFloat && normal.dimension == 3)
    {
        layout.hasNormals = true;
        layout.normalOffset = normal.offset;
    }
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    if (tangent.IsValid() && tangent.stream == 0 && tangent.format == kChannelFormatFloat && tangent.dimension == 4)
    {
        layout.hasTangents = true;
        layout.tangentOffset = tangent.offset;
    }
    source = vertices.GetDataPtr() + stream.offset;
    // A position takes three 4-byte floats, so a stride below 12 can't hold one.
    return layout.stride >= 12;
}

SkinMeshInfo* AllocateSkinMeshInfo(int boneCount, int blendCount)
{
    // Room for one matrix is kept even without bones. The weights follow directly after the
    // matrices: with 3 bones and 2 weights they start at kHeaderBytes + 3 * sizeof(Matrix4x4f) and
    // take 8 bytes.
    const size_t matrixBytes = static_cast<size_t>(std::max(boneCount, 1)) * sizeof(Matrix4x4f);
    const size_t bytes = kHeaderBytes + matrixBytes + static_cast<size_t>(blendCount) * sizeof(float);
    void* block = TARVO_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 64);
    SkinMeshInfo* info = new (block) SkinMeshInfo();
    info->output = GeometryJobOutput{nullptr, nullptr, 0, 0};
    info->sourceData = nullptr;
    info->matrices = reinterpret_cast<Matrix4x4f*>(static_cast<uint8_t*>(block) + kHeaderBytes);
    info->weights = reinterpret_cast<float*>(static_cast<uint8_t*>(block) + kHeaderBytes + matrixBytes);
    info->outputBytes = 0;
    // This first reference passes to the job once it is scheduled; until then PrepareSkin has to
    // release it on its failure paths.
    info->refCount = 1;
    return info;
}
} // namespace

int CountActiveBlendShapes(const float* weights, int count)
{
    // Only trailing inactive weights are cut, so indices keep matching the mesh's channels: {0,
    // 50, 0} gives 2, with the zero at index 0 still counted. The negated comparison also treats a
    // NaN weight as inactive.
    int n = count;
    while (n > 0 && !(weights[n - 1] > kBlendShapeWeightEpsilon))
        --n;
    return n;
}

void ReleaseSkinMeshInfo(SkinMeshInfo* info)
{
    // The decrement is atomic because the release may come from a job thread. Whoever reaches zero
    // frees the block, after seeing the writes of the earlier holders.
    if (info == nullptr || __atomic_sub_fetch(&info->refCount, 1, __ATOMIC_ACQ_REL) != 0)
        return;
    // Still null when preparation failed before the mesh data was acquired.
    if (info->sourceData != nullptr)
        info->sourceData->Release(info->sourceData->GetMemLabel());
    // The block came from an aligned allocation with placement new, so the destructor is called by
    // hand before the memory goes back under the same label.
    info->~SkinMeshInfo();
    TARVO_FREE(kMemTempJobAlloc, info);
}

SkinMeshInfo* PrepareSkin(SkinnedMeshRenderer& renderer)
{
    renderer.ClearNeedsSkinning();
    Mesh* mesh = renderer.GetCachedMesh();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetVertexCount() == 0)
        return nullptr;
    SkinVertexLayout layout;
    const uint8_t* source = nullptr;
    if (!ReadSkinLayout(mesh->GetVertexData(), layout, source))
        return nullptr;
    const dynamic_array<float>& weights = renderer.GetBlendShapeWeights();
    const BlendShapeData& shapes = mesh->GetBlendShapes();
    // Mesh and renderer can disagree on the number of shapes; with 5 channels and 3 weights only
    // the first 3 are looked at.
    const int channels = static_cast<int>(std::min(shapes.channels.size(), weights.size()));
    const int blendCount = CountActiveBlendShapes(weights.data(), channels);

    const SharedMeshData& data = mesh->GetSharedData();
    int boneCount = static_cast<int>(std::min<size_t>(data.bindPoses.size(), 0x7FFFFFFF));
    if (boneCount > 0)
    {
        // The matrix array gets exactly boneCount entries, so a larger index in the skin data
        // would read past it.
        if (!mesh->ValidateBoneIndices(boneCount))
        {
            ErrorStringObject("Bone influences do not match bones.", renderer.GetInstanceID());
            return nullptr;
        }
        if (renderer.GetBones().empty() && mesh->GetBoneNameHashes().size() != data.bindPoses.size())
            ErrorStringObject("Bones do not match bindpose.", mesh->GetInstanceID());
        // Skinning needs one influence entry per vertex. Failing that, boneCount drops to 0 and
        // the record goes on without matrices, so blend shapes still apply and the buffer is still
        // filled.
        const bool weighted = !data.skin.empty() && data.skin.size() == mesh->GetVertexCount();
        // Without m_Bones the Animator would provide the bones; no Animator binds yet.
        if (!weighted || renderer.GetBones().empty())
            boneCount = 0;
    }

    SkinMeshInfo* info = AllocateSkinMeshInfo(boneCount, blendCount);
    SkinDeformation& d = info->deformation;
    d.vertexCount = static_cast<int>(mesh->GetVertexCount());
    d.layout = layout;
    d.source = source;
    if (boneCount > 0)
    {
        d.bonesPerVertex = renderer.GetBonesPerVertex();
        d.influences = mesh->GetSkinInfluences(d.bonesPerVertex);
        // The base takes out the root's position and rotation but not its scale.
        // ComputeSkinnedRenderMatrix puts back just position and rotation for a skinned mesh, so
        // the two must change together.
        Matrix4x4f base;
        Transform* root = renderer.GetActualRootBone();
        if (root != nullptr)
            root->GetWorldToLocalMatrixNoScale(base);
        else
            base.SetIdentity();
        if (d.influences == nullptr || !renderer.CalculateSkinMatrices(base, info->matrices, boneCount))
        {
            ReleaseSkinMeshInfo(info);
            return nullptr;
        }
        d.skinMatrices = info->matrices;
        d.boneCount = boneCount;
    }
    if (blendCount > 0)
    {
        // Copied into the block because the job may run after the renderer's own weights have
        // changed.
        std::copy(weights.data(), weights.data() + blendCount, info->weights);
        d.blendShapes = &shapes;
        d.blendWeights = info->weights;
        d.blendCount = blendCount;
    }
    // The output repeats stream 0's stride: 1000 vertices of 40 bytes need 40000.
    info->outputBytes = static_cast<uint32_t>(d.vertexCount) * static_cast<uint32_t>(layout.stride);
    // The deformation's source points into mesh data that the job reads later; this reference is
    // held until ReleaseSkinMeshInfo.
    info->sourceData = mesh->AcquireSharedMeshData();

    GfxBufferDesc desc;
    desc.size = info->outputBytes;
    desc.target = 1;
    desc.usage = 1;
    if (IsGfxDeviceCreated() && IsOpenGLES(GetGfxDevice().GetRenderer()) && GetGraphicsCaps().preferStreamingBuffers)
        desc.usage = 2;
    if (!renderer.EnsureSkinnedBuffer(desc))
    {
        ReleaseSkinMeshInfo(info);
        return nullptr;
    }
    return info;
}

void DeformSkinnedMeshJob(void* output)
{
    // ScheduleSkinJobs passes the address of `output`, so this cast holds only while that is the
    // record's first member.
    SkinMeshInfo* info = static_cast<SkinMeshInfo*>(output);
    if (info->output.vertices != nullptr && info->output.vertexSize >= info->outputBytes)
    {
        SkinDeformation d = info->deformation;
        d.destination = info->output.vertices;
        DeformSkinnedVertices(d);
    }
    // Runs even when nothing was written, since no one else would free the record.
    ReleaseSkinMeshInfo(info);
}

void ScheduleSkinJobs(SkinnedMeshRenderer* const* renderers, SkinMeshInfo* const* infos, int count)
{
    if (count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Small batches need no allocation. If an entry took 50 bytes, 40 would fit here and the 41st
    // would move the whole batch to the heap array.
    GeometryJobData stackRecords[kStackJobBytes / sizeof(GeometryJobData)];
    dynamic_array<GeometryJobData> heapRecords(kMemTempAlloc);
    GeometryJobData* records = stackRecords;
    if (static_cast<size_t>(count) > kStackJobBytes / sizeof(GeometryJobData))
    {
        heapRecords.resize_uninitialized(static_cast<size_t>(count));
        records = heapRecords.data();
    }
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer& renderer = *renderers[i];
        SkinMeshInfo* info = infos[i];
        // The old handle has to be given back before the new one is stored over it.
        renderer.ReleaseGeometryJob();
        const GeometryJobHandle handle = device.AllocateGeometryJobHandle();
        renderer.SetGeometryJob(handle);
        records[n++] = GeometryJobData{
            handle, &info->output, renderer.GetSkinnedBuffer()->GetBuffer(), 0, info->outputBytes, nullptr, 0, 0};
    }
    // The entries die with this function; only the SkinMeshInfo blocks live on until their jobs
    // release them.
    device.ScheduleGeometryJobs(&DeformSkinnedMeshJob, records, n);
}

// True means that the job was scheduled, not that the vertices are written yet.
bool SkinnedMeshRenderer::SkinImmediate()
{
    SkinMeshInfo* info = PrepareSkin(*this);
    if (info == nullptr)
        return false;
    SkinnedMeshRenderer* self = this;
    ScheduleSkinJobs(&self, &info, 1);
    return true;
}

bool SkinnedMeshRenderer::EnsureSkinnedBuffer(const GfxBufferDesc& desc)
{
    // A count above 1 means someone else still holds the buffer, and writing into it would change
    // their vertices, so a new one is made. The size must match exactly; a smaller mesh gets a new
    // buffer too.
    if (m_SkinnedBuffer != nullptr && m_SkinnedBuffer->GetRefCount() == 1 && m_SkinnedBuffer->GetBuffer() != nullptr)
    {
        const GfxBufferDesc& have = m_SkinnedBuffer->GetBuffer()->desc;
        if (have.size == desc.size && have.target == desc.target && have.usage == desc.usage &&
            have.flags == desc.flags)
            return true;
    }
    if (!IsGfxDeviceCreated())
        return false;
    // The pending job writes into the old buffer, so it is released before the buffer is.
    ReleaseGeometryJob();
    if (m_SkinnedBuffer != nullptr)
        m_SkinnedBuffer->Release(kMemGeometry);
    GfxBuffer* buffer = GetGfxDevice().CreateBuffer(desc, nullptr);
    // The wrapper is stored even around a null buffer; the null check at the top then makes the
    // next call try again.
    m_SkinnedBuffer = TARVO_NEW(SharedGfxBuffer, kMemGeometry)(buffer);
    return buffer != nullptr;
}

void SkinnedMeshRenderer::ReleaseGeometryJob()
{
    // Zero stands for no job, which makes repeated calls harmless. Without a device the handle is
    // simply forgotten.
    if (m_GeometryJob != 0 && IsGfxDeviceCreated())
        GetGfxDevice().ReleaseGeometryJob(m_GeometryJob);
    m_GeometryJob = 0;
}

void SkinAllRenderers()
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    if (manager == nullptr || !IsRenderingFrame() || !IsGfxDeviceCreated() || !GetGfxDevice().IsValidState())
        return;
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    manager->CollectRenderersToSkin(renderers);
    if (renderers.empty())
        return;
    dynamic_array<SkinMeshInfo*> infos(kMemTempAlloc);
    infos.reserve(renderers.size());
    size_t kept = 0;
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        SkinMeshInfo* info = PrepareSkin(*renderer);
        if (info == nullptr)
            continue;
        // Compacts in place so that renderers[i] and infos[i] stay a pair. If B fails among A, B,
        // C, the array reads A, C, C with kept at 2, which is why kept and not the array's size is
        // passed on. The write position never overtakes the read position.
        renderers[kept++] = renderer;
        infos.push_back(info);
    }
    ScheduleSkinJobs(renderers.data(), infos.data(), static_cast<int>(kept));
}

void InstallSkinningPlayerLoopStep()
{
    GetPlayerLoopStepTable().steps[kStepSkinningPrepare] = &SkinAllRenderers;
    NoteSeamInstalled("InstallSkinningPlayerLoopStep", true);
}

void UninstallSkinningPlayerLoopStep()
{
    PlayerLoopStep& step = GetPlayerLoopStepTable().steps[kStepSkinningPrepare];
    // Clears the slot only while it still holds this step, so a replacement installed by others
    // survives.
    if (step == &SkinAllRenderers)
        step = nullptr;
}

void ComputeSkinnedRenderMatrix(const TransformHierarchy& hierarchy, uint32_t root, const Matrix4x4f& rootWorld,
                                bool skinned, bool multiBone, Matrix4x4f& outMatrix, int32_t& outType)
{
    const uint32_t scale = hierarchy.CombinedScaleFlags(root);
    // A skinned mesh takes its scale from the bones through the skin matrices, so a scaled render
    // matrix would apply it twice. An unskinned mesh has no other place to get it from.
    if (!skinned && scale != 0)
    {
        outMatrix = rootWorld;
        outType = static_cast<int32_t>(scale);
    }
    else
    {
        Vector3f position;
        Quaternionf rotation;
        hierarchy.GetPositionAndRotation(root, position, rotation);
        outMatrix.SetTR(position, rotation);
        // The scale is no longer in the matrix, but mirroring still has to be reported, so only
        // that bit is kept.
        outType = static_cast<int32_t>(scale & kScaleMirrored);
    }
    if (multiBone)
        outType |= 2;
}
