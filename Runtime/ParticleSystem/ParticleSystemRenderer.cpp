/*
 * Keeps a particle system's drawing settings, meshes and bounds in the form that the geometry and
 * transform jobs consume. Loading fills the settings and the stored mesh references; RefreshMeshes
 * then resolves those references into a packed array with triangle lists and user links, and
 * UpdateVertexLayout derives the vertex layout from the result. World bounds arrive through
 * SetWorldBounds and are mapped into local space later, when UpdateTransform runs in the renderer
 * type's job. Because jobs read the strip caches, code that rebuilds or frees them first waits for
 * the rendering jobs.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/MeshData/SharedMeshData.h"
#include "Runtime/MeshData/TriangleStrips.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/NodeComponents.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleRenderNodes.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Rendering/RendererUpdateManager.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kPivotMetaFlag = 0x200000;
constexpr uint32_t kCustomStreamsMetaFlag = 0x800000;
// 27 is 1 + 2 + 8 + 16, so bits 0, 1, 3 and 4 are set, which StreamsFromMask expands to the kinds
// 0, 1, 3, 4, 5.
constexpr int32_t kDefaultStreamMask = 27;
const char* const kMeshFieldNames[kMaxParticleMeshes] = {"m_Mesh", "m_Mesh1", "m_Mesh2", "m_Mesh3"};

// Streams of each bit of the stream mask older data stored.
struct MaskStreams
{
    uint8_t count;
    uint8_t kinds[3];
};
constexpr MaskStreams kMaskBitStreams[14] = {
    {1, {0}},      {1, {1}},      {1, {2}},      {1, {3}},      {2, {4, 5}}, {3, {5, 8, 9}}, {2, {10, 11}},
    {2, {14, 12}}, {2, {16, 15}}, {2, {19, 31}}, {2, {21, 22}}, {1, {34}},   {1, {38}},      {2, {25, 27}},
};

// Expands the bits from lowest to highest, so the order of the streams comes from the table and
// not from the data. A mask of 0 gives an empty list, with the end marker in the first place.
void StreamsFromMask(int32_t mask, uint8_t* streams)
{
    int n = 0;
    for (int bit = 0; bit < 14; ++bit)
        if (mask & (1 << bit))
            for (int k = 0; k < kMaskBitStreams[bit].count && n < kMaxParticleStreams; ++k)
                streams[n++] = kMaskBitStreams[bit].kinds[k];
    streams[n] = kParticleStreamEnd;
}

void WarnLongStreamList(int64_t count, int32_t instanceID)
{
    char message[160];
    std::snprintf(message, sizeof message,
                  "The stored particle vertex stream list holds %lld entries; only the first %d are kept",
                  static_cast<long long>(count), kMaxParticleStreams);
    WarningStringObject(message, instanceID);
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemLabel label) : Renderer(label, kRendererType)
{
    SetFlagField(kShadowCastingField, kShadowCastingShift, 0);
    SetFlagField(kReceiveShadowsFlag, 8, 0);
    SetFlagField(kLightProbeUsageField, kLightProbeUsageShift, 0);
    SetFlagField(kReflectionProbeUsageField, kReflectionProbeUsageShift, 0);
    for (int i = 0; i < kMaxParticleMeshes; ++i)
    {
        // The owner must be set before RefreshMeshes hands a link to a mesh.
        m_MeshUserLinks[i].owner = this;
        m_MeshIndexCache[i].set_memory_label(kMemDynamicArray);
    }
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // The mesh jobs that read the strip caches were waited for in ReleaseBeforeDestroy.
    for (int i = kMaxParticleMeshes; i-- > 0;)
        m_MeshIndexCache[i].clear_dealloc();
}

void ParticleSystemRenderer::ReleaseBeforeDestroy()
{
    // Mesh jobs read the strip caches the destructor frees.
    ParticleSystem::SyncRenderingJobs();
    // The links are members of this object, so a mesh that outlives the renderer would keep a
    // dangling node in its user list if they stayed linked.
    for (MeshUserNode& link : m_MeshUserLinks)
        if (link.IsLinked())
            link.Unlink();
    Renderer::ReleaseBeforeDestroy();
}

void ParticleSystemRenderer::OnAfterLoad(uint32_t mode)
{
    Renderer::OnAfterLoad(mode);
    // Only raises the count: a renderer stored with one material gets a second slot, one with
    // three keeps all three.
    if (GetMaterialCount() < kMinMaterialCount)
        SetMaterialCount(kMinMaterialCount);
    RefreshMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    ParticleRenderSettings& s = m_Settings;
    // The comparisons are negated so that NaN fails them too and is replaced. The minimum is
    // settled first because the maximum is checked against it.
    if (!(s.minParticleSize > 0.0f))
        s.minParticleSize = 0.0f;
    // With a minimum of 0.7 and a maximum of 0.5, the maximum becomes 0.7; a NaN maximum also
    // becomes the minimum.
    if (!(s.minParticleSize < s.maxParticleSize))
        s.maxParticleSize = s.minParticleSize;
    if (!(s.normalDirection >= 0.0f))
        s.normalDirection = 0.0f; // NaN too
    else if (s.normalDirection > 1.0f)
        s.normalDirection = 1.0f;
    ClampEnumerations(false);
}

void ParticleSystemRenderer::ApplyDefaults()
{
    // The resolved meshes and their links stay until the next refresh.
    Mesh* meshes[kMaxParticleMeshes];
    std::copy_n(m_Settings.meshes, kMaxParticleMeshes, meshes);
    // Replaces the whole block, the derived layout included, which is why the resolved meshes are
    // saved and put back around it.
    m_Settings = ParticleRenderSettings();
    std::copy_n(meshes, kMaxParticleMeshes, m_Settings.meshes);
    // Only the stored references are cleared here, so GetMesh can still return the former meshes
    // until RefreshMeshes runs.
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_WorldBounds = AABB::Zero();
    m_HasWorldBounds = false;
}

void ParticleSystemRenderer::ResetDefaults()
{
    ApplyDefaults();
}

void ParticleSystemRenderer::ResetWithContext()
{
    Renderer::ResetWithContext();
    ApplyDefaults();
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Renderer::RendererBecameVisible();
    // The system is looked up at each call and not cached, so a game object without one is simply
    // passed over.
    if (ParticleSystem* system = GetParticleSystem())
        system->OnBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Renderer::RendererBecameInvisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->OnBecameInvisible();
}

ParticleSystem* ParticleSystemRenderer::GetParticleSystem() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

ParticleSystemRenderer* FindParticleSystemRenderer(const Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
}

void ParticleSystemRenderer::ClampEnumerations(bool fromFile)
{
    ParticleRenderSettings& s = m_Settings;
    // Generic because the fields differ in type: the two modes are unsigned 16-bit, the alignment
    // is signed 32-bit. A mode stored with the bits of -1 therefore arrives as 65535 and is caught
    // by the upper limit, not by the test for negatives.
    auto clamp = [&](auto& value, int limit, const char* what)
    {
        const int v = static_cast<int>(value);
        if (v >= 0 && v <= limit)
            return;
        if (fromFile)
        {
            char message[128];
            std::snprintf(message, sizeof message, "The particle renderer's stored %s %d is out of range; 0 is used",
                          what, v);
            WarningStringObject(message, GetInstanceID());
        }
        value = 0;
    };
    clamp(s.renderMode, kParticleRenderNone, "render mode");
    clamp(s.sortMode, kParticleSortOldestFirst, "sort mode");
    clamp(s.renderAlignment, 3, "alignment");
}

void ParticleSystemRenderer::SetRenderMode(int mode)
{
    // The range is tested on the int before narrowing: 65540 cut to 16 bits would be 4 and pass
    // for mesh mode, whereas here it gives 0.
    m_Settings.renderMode = static_cast<uint16_t>(mode >= 0 && mode <= kParticleRenderNone ? mode : 0);
}

void ParticleSystemRenderer::SetSortMode(int mode)
{
    m_Settings.sortMode = static_cast<uint16_t>(mode >= 0 && mode <= kParticleSortOldestFirst ? mode : 0);
}

void ParticleSystemRenderer::SetRenderAlignment(int alignment)
{
    m_Settings.renderAlignment = alignment >= 0 && alignment <= 3 ? alignment : 0;
}

void ParticleSystemRenderer::SetVertexStreams(const uint8_t* kinds, size_t count)
{
    const size_t n = std::min<size_t>(count, kMaxParticleStreams);
    std::copy_n(kinds, n, m_Settings.vertexStreams);
    // Fills all of the remaining storage, so the list is terminated even when 39 kinds are given
    // and no entry of a longer former list survives.
    std::fill(m_Settings.vertexStreams + n, m_Settings.vertexStreams + kParticleStreamStorage, kParticleStreamEnd);
}

void ParticleSystemRenderer::SetMesh(int index, Mesh* mesh)
{
    // Stores the reference only; the mesh that is drawn, its triangle list and its link change at
    // the next RefreshMeshes. Indices outside 0 to 3 are ignored.
    if (index >= 0 && index < kMaxParticleMeshes)
        m_Mesh[index] = PPtr<Mesh>(mesh);
}

template <typename TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    // Remembered to detect a mode change after reading. In that case the cached custom-streams
    // flag is set to the opposite of the current one, so the two are sure to differ at the next
    // layout update.
    const uint16_t modeBefore = m_Settings.renderMode;
    transfer.SetVersion(3);
    Renderer::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // After a failed base load the rest is not read, and the settings keep their previous
        // values.
        if (HasFailedLoad())
            return;
    }
    ParticleRenderSettings& s = m_Settings;
    // A pass that remaps object references has no use for plain values, so it goes straight to the
    // meshes. For the other passes the order of these calls is the stored order and must not
    // change.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(s.renderMode, "m_RenderMode");
        transfer.Transfer(s.sortMode, "m_SortMode");
        transfer.Transfer(s.minParticleSize, "m_MinParticleSize");
        transfer.Transfer(s.maxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(s.cameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(s.velocityScale, "m_VelocityScale");
        transfer.Transfer(s.lengthScale, "m_LengthScale");
        transfer.Transfer(s.sortingFudge, "m_SortingFudge");
        transfer.Transfer(s.normalDirection, "m_NormalDirection");
        transfer.Transfer(s.renderAlignment, "m_RenderAlignment");
        transfer.Transfer(s.pivot, "m_Pivot", kPivotMetaFlag);
        transfer.Transfer(s.useCustomVertexStreams, "m_UseCustomVertexStreams", kCustomStreamsMetaFlag);
        transfer.Align();
        TransferVertexStreams(transfer);
        transfer.Align();
    }
    for (int i = 0; i < kMaxParticleMeshes; ++i)
        transfer.Transfer(m_Mesh[i], kMeshFieldNames[i]);
    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            // Version 2 and older stored a bit mask in place of the list. The mask starts at the
            // default, so data without the field ends up with the streams of 27.
            if (transfer.IsVersionSmallerOrEqual(2))
            {
                int32_t mask = kDefaultStreamMask;
                ParticleSystemSettings::ReadIfStored(transfer, mask, "m_VertexStreamMask");
                StreamsFromMask(mask, s.vertexStreams);
                // Version 1 data whose mask differs from the default turns custom streams on, as
                // the chosen streams would otherwise not be marked as custom.
                if (transfer.IsVersionSmallerOrEqual(1) && mask != kDefaultStreamMask)
                    s.useCustomVertexStreams = true;
            }
        }
        // Runs before the mode comparison, so that compares the mode really used: a stored 9 read
        // over billboard mode becomes 0 and counts as unchanged.
        ClampEnumerations(true);
        // A new render mode needs a new layout even when the list is unchanged.
        if (s.renderMode != modeBefore)
            s.layout.cachedUseCustomStreams = !s.useCustomVertexStreams;
    }
}

template <typename TransferFunction> void ParticleSystemRenderer::TransferVertexStreams(TransferFunction& transfer)
{
    uint8_t* streams = m_Settings.vertexStreams;
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsVersionTolerant())
    {
        // The count is the file's: at most 39 entries are read, the rest is skipped.
        int32_t count = 0;
        transfer.TransferBasicData(count);
        auto& cursor = transfer.GetCursor();
        const uint64_t remaining = cursor.RemainingFrom(cursor.GetPosition());
        // Each entry takes one byte, so a count above the bytes left cannot be true. The cursor is
        // marked corrupted and the list left empty, before anything is read by that count.
        if (count < 0 || static_cast<uint64_t>(count) > remaining)
        {
            cursor.MarkCorrupted();
            streams[0] = kParticleStreamEnd;
            return;
        }
        const int keep = std::min(count, static_cast<int32_t>(kMaxParticleStreams));
        for (int i = 0; i < keep; ++i)
            transfer.TransferBasicData(streams[i]);
        std::fill(streams + keep, streams + kParticleStreamStorage, kParticleStreamEnd);
        if (count > keep)
        {
            // The surplus must be stepped over, or the following fields would be read from the
            // wrong place. A count of 45 keeps 39 entries and skips 6 bytes.
            cursor.Skip(static_cast<uint64_t>(count - keep));
            WarnLongStreamList(count, GetInstanceID());
        }
    }
    else if constexpr (TransferFunction::IsVersionTolerant())
    {
        // The reader bounds the array by the bytes left; only 39 entries are kept.
        dynamic_array<uint8_t> list(kMemTempAlloc);
        const int n = ParticleStreamCount(streams);
        // The list starts out as the current streams, so if the transfer leaves it alone the same
        // streams are copied back below.
        list.assign(streams, streams + n);
        transfer.Transfer(list, "m_VertexStreams");
        const size_t keep = std::min<size_t>(list.size(), kMaxParticleStreams);
        std::copy_n(list.data(), keep, streams);
        std::fill(streams + keep, streams + kParticleStreamStorage, kParticleStreamEnd);
        if (list.size() > keep)
            WarnLongStreamList(static_cast<int64_t>(list.size()), GetInstanceID());
    }
    else
    {
        // Writers and the type tree see the entries before the end marker.
        dynamic_array<uint8_t> list(kMemTempAlloc);
        list.assign(streams, streams + ParticleStreamCount(streams));
        transfer.Transfer(list, "m_VertexStreams");
    }
}

TARVO_IMPLEMENT_TRANSFERS(ParticleSystemRenderer)

void ParticleSystemRenderer::RefreshMeshes()
{
    ParticleSystem::SyncRenderingJobs(); // mesh jobs read the strip caches
    // Recomputed from nothing at each refresh, so a large mesh that was removed no longer widens
    // the bounds.
    m_Settings.maxMeshExtent = 0.0f;
    // The next packed slot, never ahead of i. Stored references {A, null, B, null} resolve to {A,
    // B, null, null}: B is read at i = 2 and written at k = 1.
    int k = 0;
    for (int i = 0; i < kMaxParticleMeshes; ++i)
    {
        m_Settings.meshes[i] = nullptr;
        Mesh* mesh = m_Mesh[i].Dereference();
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
        {
            // Slot i is at or beyond k here, so this cannot undo a mesh that was already packed.
            if (m_MeshUserLinks[i].IsLinked())
                m_MeshUserLinks[i].Unlink();
            m_MeshIndexCache[i].clear();
            continue;
        }
        m_Settings.meshes[k] = mesh;
        dynamic_array<uint16_t>& cache = m_MeshIndexCache[k];
        cache.clear();
        const SubMesh& sub = mesh->GetSubMesh(0);
        // The sub-mesh start is in bytes and the indices are 16 bits wide, so byte 12 is index 6.
        const size_t first = sub.firstByte / 2;
        // A strip whose range runs past the mesh's index count is not expanded, which keeps the
        // conversion from reading beyond the index data.
        if (sub.topology == kMeshTopologyTriangleStrip && first + sub.indexCount <= mesh->GetIndexCount())
        {
            const uint16_t* strip = mesh->GetSharedData().GetIndices() + first;
            const int count = static_cast<int>(sub.indexCount);
            // The triangles are counted first because the buffer must have its full size before
            // the conversion writes into it. A strip of 5 indices with none repeated makes 3
            // triangles, hence 9 indices.
            cache.resize_uninitialized(static_cast<size_t>(CountStripTriangles(strip, count)) * 3);
            StripToTriangles(strip, count, cache.data());
        }
        // One link per distinct mesh: a mesh listed twice hears its messages once.
        MeshUserNode& link = m_MeshUserLinks[k];
        // The node may still sit in the list of the mesh that held this slot before, so it leaves
        // that list before it can join another.
        if (link.IsLinked())
            link.Unlink();
        bool earlier = false;
        for (int j = 0; j < k; ++j)
            earlier |= m_Settings.meshes[j] == mesh;
        // One link is enough for a repeated mesh because OnMeshDeleted goes through every slot.
        if (!earlier)
            mesh->AddUser(link);
        ++k;
        // The length of the half-size vector, which is the radius of a sphere around the box: half
        // sizes (3, 4, 0) give 5. The largest over all meshes is kept, so it covers whichever mesh
        // a particle uses.
        m_Settings.maxMeshExtent = std::max(m_Settings.maxMeshExtent, Magnitude(mesh->GetLocalAABB().m_Extent));
    }
    // Packing can leave links beyond the last used slot attached from an earlier refresh; they are
    // released here.
    for (int i = k; i < kMaxParticleMeshes; ++i)
        if (m_MeshUserLinks[i].IsLinked())
            m_MeshUserLinks[i].Unlink();
}

void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    for (int i = 0; i < kMaxParticleMeshes; ++i)
        if (mesh != nullptr && m_Settings.meshes[i] == mesh)
        {
            // The slot becomes null in place, so a gap may remain between meshes until the next
            // refresh and readers have to expect null entries.
            m_Settings.meshes[i] = nullptr;
            // A slot that repeats an earlier mesh was never linked, hence the test.
            if (m_MeshUserLinks[i].IsLinked())
                m_MeshUserLinks[i].Unlink();
        }
}

void ParticleSystemRenderer::UpdateVertexLayout()
{
    // Outside mesh mode no mesh is passed. In mesh mode the first packed mesh stands for all of
    // them, and it can be null when none was resolved.
    const bool meshMode = m_Settings.renderMode == kParticleRenderMesh;
    UpdateParticleVertexLayout(m_Settings.layout, m_Settings.useCustomVertexStreams, m_Settings.vertexStreams, meshMode,
                               meshMode ? m_Settings.meshes[0] : nullptr);
}

void ParticleSystemRenderer::SetWorldBounds(const AABB& bounds, int32_t scalingMode)
{
    m_WorldBounds = bounds;
    // Only kept here; UpdateTransform reads it when it maps the box to local space.
    m_BoundsScalingMode = scalingMode;
    m_HasWorldBounds = true;
    BoundsChanged();
}

void ParticleSystemRenderer::ForgetWorldBounds()
{
    // Returns early so that repeated calls do not report a bounds change each time.
    if (!m_HasWorldBounds)
        return;
    m_HasWorldBounds = false;
    m_WorldBounds = AABB::Zero();
    BoundsChanged();
}

void ParticleSystemRenderer::UpdateTransform(const TransformAccess& transform, const RendererJobData& data)
{
    TransformInfo& info = GetTransformInfo();
    Matrix4x4f world;
    transform.hierarchy->GetLocalToWorldMatrix(transform.index, world);
    if (m_HasWorldBounds)
    {
        info.worldAABB = m_WorldBounds;
        // In scaling mode 0 the full matrix is inverted. A transform flattened by a zero scale has
        // no inverse; the identity is used then, and the local box equals the world box.
        Matrix4x4f toLocal;
        if (m_BoundsScalingMode != 0)
        {
            // The rigid pose only: scale magnitudes play no part, ancestors' signs still mirror.
            Vector3f position;
            Quaternionf rotation;
            transform.hierarchy->GetPositionAndRotation(transform.index, position, rotation);
            toLocal.SetInverseTR(position, rotation);
        }
        else if (!Matrix4x4f::Invert_Affine(world, toLocal))
            toLocal.SetIdentity();
        // Absolute matrix entries give the half sizes of the axis-aligned box around the turned
        // one. A quarter turn about z takes half sizes (1, 2, 3) to (2, 1, 3); with signed entries
        // the terms could cancel and the box would come out too small.
        const Vector3f& e = m_WorldBounds.m_Extent;
        Vector3f extent;
        for (int r = 0; r < 3; ++r)
            (&extent.x)[r] = std::fabs(toLocal.Get(r, 0)) * e.x + std::fabs(toLocal.Get(r, 1)) * e.y +
                             std::fabs(toLocal.Get(r, 2)) * e.z;
        info.localAABB = AABB(toLocal.MultiplyPoint3(m_WorldBounds.m_Center), extent);
    }
    else
    {
        // Without reported bounds the box is a point at the transform's position, so the renderer
        // has a place but no size.
        info.worldAABB = AABB(world.GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
        info.localAABB = AABB::Zero();
    }
    info.transformType = static_cast<int32_t>(transform.hierarchy->CombinedScaleFlags(transform.index));
    const int32_t last = GetTransformUpdateFrame();
    // The previous matrix moves on once per frame, however often this runs. With pose A in frame
    // 10 and poses B and then C in frame 11, the previous matrix stays A and the current one ends
    // as C.
    if (last != data.frame)
    {
        // Must come before worldMatrix is overwritten below. On the first update, marked by -1,
        // there is no earlier pose, so the current one is used and no motion appears.
        info.prevWorldMatrix = last == -1 ? world : info.worldMatrix;
        SetTransformUpdateFrame(data.frame);
    }
    info.worldMatrix = world;
    const int32_t handle = GetSceneHandle();
    // The handle indexes both arrays, so a renderer with a negative one has no element to write.
    if (data.nodeBounds != nullptr && handle >= 0)
    {
        data.nodeBounds[handle] = info.worldAABB;
        data.nodeFrames[handle] = data.frame;
    }
}

void ParticleSystemRenderer::UpdateTransformJob(RendererJobData* data, unsigned, const TransformAccess* transforms,
                                                unsigned count)
{
    ForEachComponentOfNodes<ParticleSystemRenderer>(
        transforms, count,
        [data](ParticleSystemRenderer& renderer, const TransformAccess& node)
        {
            // Without a manager every renderer found is updated; otherwise only those whose type
            // belongs to the system this job runs for.
            if (data->manager == nullptr || data->manager->GetSystemForType(renderer.GetRendererType()) == data->system)
                renderer.UpdateTransform(node, *data);
        });
}

void ParticleSystemRenderer::FillBoundsValues(ParticleBoundsRendererValues& values) const
{
    // Tells the reader of the values that a renderer supplied them.
    values.present = true;
    values.renderMode = m_Settings.renderMode;
    values.velocityScale = m_Settings.velocityScale;
    values.lengthScale = m_Settings.lengthScale;
    values.pivot = m_Settings.pivot;
    values.maxMeshExtent = m_Settings.maxMeshExtent;
}

namespace
{
// The receiver can be cast without a check because the callback is registered for this class
// alone; the message carries the deleted mesh as its object value.
void OnParticleRendererMeshDeleted(void* receiver, int, MessageData& data)
{
    auto* renderer = static_cast<ParticleSystemRenderer*>(receiver);
    renderer->OnMeshDeleted(static_cast<Mesh*>(data.value.objectValue));
}

void InitializeParticleSystemRendererClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<ParticleSystemRenderer>(), kOnDidModifyMeshDelete,
                                                &OnParticleRendererMeshDeleted, nullptr);
    RegisterParticleGeometryPreparation();
    RegisterParticleRenderNodes();
    // The cached transform data follow the system's bounds through the type's own job.
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->RegisterRendererType(ParticleSystemRenderer::kRendererType,
                                      &ParticleSystemRenderer::UpdateTransformJob, &BeginRendererJobData,
                                      &BeginSingleRendererJobData, &EndRendererJobData);
}

void CleanupParticleSystemRendererClass()
{
    UnregisterParticleGeometryPreparation();
}
} // namespace

// The init and cleanup functions go into the class record as callbacks and are not called directly
// here.
void RegisterParticleSystemRendererClass()
{
    CompleteNativeClass({&TypeContainer<ParticleSystemRenderer>::rtti, TypeOf<Renderer>(), "ParticleSystemRenderer", "",
                         199, sizeof(ParticleSystemRenderer), &ProduceObjectOfClass<ParticleSystemRenderer>, false,
                         true, &InitializeParticleSystemRendererClass, nullptr, &CleanupParticleSystemRendererClass});
}
