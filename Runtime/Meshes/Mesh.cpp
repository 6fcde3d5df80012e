/*
 * Ties a mesh's CPU geometry to its GPU buffers, collision meshes and users. Loading converts
 * vertex formats the device lacks, uploads, and then drops the CPU copies that need not stay.
 * State bits mark what changed: UploadMeshData turns them into buffer updates and clears them, and
 * GetMeshBuffers may call it before handing buffers out. The rendering record is reference
 * counted, so code that changes it first makes it unshared, and render nodes keep the record they
 * hold. Users sit in a circular list and are messaged before teardown releases anything.
 */
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/PhysicsInterfaces.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Persistence/ObjectCopying.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Unique mesh IDs (render nodes carry them): 0 is none; returned IDs are reused.
dynamic_array<uint32_t>* g_FreeMeshIDs = nullptr;
uint32_t g_NextMeshID = 1;

// The last ID given back is reused first: with 1, 2 and 3 handed out and 2 freed, the next mesh
// gets 2 and the one after it 4.
uint32_t AllocateMeshID()
{
    if (g_FreeMeshIDs != nullptr && !g_FreeMeshIDs->empty())
    {
        const uint32_t id = g_FreeMeshIDs->back();
        g_FreeMeshIDs->pop_back();
        return id;
    }
    return g_NextMeshID++;
}

void FreeMeshID(uint32_t id)
{
    // A mesh that was not loaded still has ID 0; putting that in the free list would later hand
    // out "none" as a real ID.
    if (id == 0)
        return;
    if (g_FreeMeshIDs == nullptr)
        g_FreeMeshIDs = TARVO_NEW(dynamic_array<uint32_t>, kMemManager)(kMemManager);
    g_FreeMeshIDs->push_back(id);
}

void CleanupMeshClass()
{
    TARVO_DELETE(g_FreeMeshIDs, kMemManager);
    // FreeMeshID tests this pointer, so after the cleanup a late free makes a new list instead of
    // writing to the deleted one.
    g_FreeMeshIDs = nullptr;
}

// A vertex buffer description of the mesh's usage bits (dynamic: 1, hint: the flags field).
GfxBufferDesc MeshBufferDesc(uint32_t size, uint32_t target, uint8_t state, uint32_t stride)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    // Usage 1 is also what lets a later upload of the same size update the buffer in place instead
    // of making a new one.
    desc.usage = (state & kMeshDynamic) != 0 ? 1u : 0u;
    desc.stride = stride;
    desc.flags = (state & kMeshBufferHint) != 0 ? 1u : 0u;
    return desc;
}

Object* ProduceMesh(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(Mesh), 16, label)) Mesh(label);
}
} // namespace

void MeshUserNode::Unlink()
{
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    // Null links mark the node as unlinked, which makes a second Unlink do nothing.
    next = prev = nullptr;
}

Mesh::Mesh(MemLabel label)
    : NamedObject(label), MeshGeometry(label), m_RenderingData(TARVO_NEW(SharedMeshRenderingData, label)(label))
{
    // An empty list is the sentinel pointing at itself, so linking and unlinking need no null
    // checks for the ends.
    m_Users.next = m_Users.prev = &m_Users;
}

Mesh::~Mesh()
{
    // ReleaseBeforeDestroy gave everything back; a mesh destroyed without it still frees its records.
    if (m_RenderingData != nullptr)
    {
        // A count of 1 means this mesh holds the last reference. With more, render nodes still
        // refer to these buffers and they are left alone.
        if (GfxDevice* device = GetGfxDevicePtr(); device != nullptr && m_RenderingData->GetRefCount() == 1)
            m_RenderingData->ReleaseBuffers(*device);
        m_RenderingData->Release(m_RenderingData->GetMemLabel());
        m_RenderingData = nullptr;
    }
    while (m_Users.next != &m_Users)
        m_Users.next->Unlink();
}

void Mesh::ReleaseBeforeDestroy()
{
    // Sent while the users are still linked and the geometry, buffers and collision meshes still
    // exist, so a handler can detach from them.
    NotifyUsers(kOnDidModifyMeshDelete);
    while (m_Users.next != &m_Users)
        m_Users.next->Unlink();
    // The colliders dropped their shapes above; shapes still in a running step hold their own
    // references to the kit meshes.
    m_CollisionMeshData.Release();
    // Has to come before the record is released, since it works on m_RenderingData and returns at
    // once when that is null.
    DestroyMeshBuffers();
    if (m_RenderingData != nullptr)
        m_RenderingData->Release(m_RenderingData->GetMemLabel());
    // Null tells the destructor that the record has already been given back.
    m_RenderingData = nullptr;
    ReleaseSharedMeshData();
    FreeMeshID(m_MeshID);
    // With the ID back at 0, a repeated call cannot put the same ID in the free list twice.
    m_MeshID = 0;
    NamedObject::ReleaseBeforeDestroy();
}

void Mesh::OnAfterLoad(uint32_t mode)
{
    NamedObject::OnAfterLoad(mode);
    FinishLoading(false);
    // This can run again on a loaded mesh, as when InstantiateForMeshFilter claims one in place;
    // such a mesh keeps its ID.
    if (m_MeshID == 0)
        m_MeshID = AllocateMeshID();
}

void Mesh::PrepareLoadedData()
{
    NamedObject::PrepareLoadedData();
    // A kind already adopted from stored bytes is found in the cache and not cooked again.
    m_CollisionMeshData.Prepare(*this);
}

void Mesh::CollisionGeometryLoaded(const dynamic_array<uint8_t>& bakedConvex,
                                   const dynamic_array<uint8_t>& bakedTriangle)
{
    // What was cooked from the previous geometry goes; stored cooked meshes take its place.
    m_CollisionMeshData.Release();
    IPhysics* physics = GetPhysicsModule();
    if (physics == nullptr)
        return;
    // Empty bytes leave this kind uncached, to be cooked from the geometry when it is first asked
    // for.
    if (!bakedConvex.empty())
        m_CollisionMeshData.AdoptBaked(true, physics->CreateMeshFromBakedData(
                                                 true, bakedConvex.data(), static_cast<uint32_t>(bakedConvex.size())));
    if (!bakedTriangle.empty())
        m_CollisionMeshData.AdoptBaked(
            false,
            physics->CreateMeshFromBakedData(false, bakedTriangle.data(), static_cast<uint32_t>(bakedTriangle.size())));
}

// Leaves the mesh ID and the instance owner as they are; InstantiateForMeshFilter sets the owner
// itself afterwards.
void Mesh::ResetDefaults()
{
    Clear(false);
    m_IsReadable = true;
    m_KeepVertices = m_KeepIndices = false;
    m_MeshCompression = 0;
    m_MeshUsageFlags = 0;
    m_LocalAABB = AABB::Zero();
}

bool Mesh::DevicePrefersSwizzledColors() const
{
    return IsGfxDeviceCreated() && GetGraphicsCaps().swizzleVertexColors;
}

// ---- Users ----

void Mesh::AddUser(MeshUserNode& node)
{
    // A node can be in one list at a time. Taking it out first moves it here from another mesh, or
    // to the front if it was already in this list.
    node.Unlink();
    node.next = m_Users.next;
    node.prev = &m_Users;
    // Must run before m_Users.next changes, as it reaches the old first node through it. In an
    // empty list that node is the sentinel, whose prev then becomes the new node.
    m_Users.next->prev = &node;
    m_Users.next = &node;
}

void Mesh::NotifyUsers(const MessageDescriptor& message)
{
    MessageData data = MessageData::FromObject(TypeOf<Mesh>(), this);
    const MessageHandler& handler = GetMessageHandler();
    // Oldest first: from the back of the list; the next node is taken before each call.
    for (MeshUserNode* node = m_Users.prev; node != &m_Users;)
    {
        // Read before the call because Unlink nulls the node's own links. A handler may unlink its
        // own node but not the one saved here, which would leave the walk on a node with null
        // links.
        MeshUserNode* previous = node->prev;
        if (Object* owner = node->owner)
            handler.SendMessageTo(owner, owner->GetRuntimeTypeIndex(), message, data);
        node = previous;
    }
}

void Mesh::NotifyGeometryUsers(MeshNotification notification)
{
    NotifyUsers(notification == kMeshNotifyModified ? kOnDidModifyMesh : kOnDidModifyMeshBounds);
}

// ---- GPU side ----

SharedMeshRenderingData* Mesh::AcquireRenderingData()
{
    // The caller owes a Release for this reference. While it is held, the next upload writes to a
    // copy instead of this record.
    m_RenderingData->Retain();
    return m_RenderingData;
}

SharedMeshRenderingData* Mesh::AcquireRenderingData(DeferredRetains& retains)
{
    retains.Take(m_RenderingData, m_RenderingData->GetMemLabel());
    return m_RenderingData;
}

void Mesh::UnshareRenderingData()
{
    if (m_RenderingData->GetRefCount() == 1)
        return;
    // The copy holds the same buffer pointers; no GPU buffer is duplicated.
    SharedMeshRenderingData* copy =
        TARVO_NEW(SharedMeshRenderingData, m_RenderingData->GetMemLabel())(*m_RenderingData);
    m_RenderingData->Release(m_RenderingData->GetMemLabel());
    m_RenderingData = copy;
}

void Mesh::RefreshDrawRanges(SharedMeshRenderingData& rendering) const
{
    const SharedMeshData& data = GetSharedData();
    // The new elements are uninitialized, so a field added to SubMeshInfo has to be assigned in
    // the loop as well.
    rendering.subMeshes.resize_uninitialized(data.subMeshes.size());
    for (size_t i = 0; i < data.subMeshes.size(); ++i)
    {
        const SubMesh& sub = data.subMeshes[i];
        SubMeshInfo& info = rendering.subMeshes[i];
        info.firstByte = sub.firstByte;
        info.indexCount = sub.indexCount;
        info.topology = sub.topology;
        info.firstVertex = sub.firstVertex;
        info.vertexCount = sub.vertexCount;
        info.triangulatedFirstByte = sub.triangleFormFirstByte;
        info.triangulatedIndexCount = sub.triangleFormIndexCount;
    }
}

void Mesh::UploadMeshData()
{
    const Vector3f& center = m_LocalAABB.m_Center;
    // One test covers all three components, as a NaN or infinity in one of them makes the sum
    // non-finite. Huge finite values fail too: 2e19 squared is 4e38, beyond the float maximum of
    // about 3.4e38.
    if (!std::isfinite(center.x * center.x + center.y * center.y + center.z * center.z))
    {
        const Vector3f lo = m_LocalAABB.GetMin(), hi = m_LocalAABB.GetMax();
        ErrorFormatObject(GetInstanceID(),
                          "Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity "
                          "or NANs) due to errors exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, "
                          "%.2f). Please make sure the mesh is exported without any errors.",
                          GetName(), lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
        m_LocalAABB = AABB::Zero();
        Clear(true);
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return; // stays dirty until a device exists

    // Strips and quads get triangle-list forms appended to a copy of the indices; that copy is
    // what the device receives.
    dynamic_array<uint16_t> formed(kMemTempAlloc);
    const bool indicesChanged = (m_StateFlags & kMeshIndexDataDirty) != 0;
    if (indicesChanged && GetIndexCount() > 0)
    {
        bool needsForms = false;
        for (const SubMesh& sub : GetSharedData().subMeshes)
            needsForms |= sub.topology == kMeshTopologyQuads || sub.topology == kMeshTopologyTriangleStrip;
        if (needsForms)
        {
            // BuildTriangleForms gets the sub-mesh records for writing, so the data is unshared
            // first and other holders keep theirs unchanged. The index pointers are read after
            // this, since unsharing may move them.
            UnshareMeshData();
            formed.assign(GetSharedData().GetIndices(), GetSharedData().GetIndices() + GetIndexCount());
            BuildTriangleForms(GetWritableSharedData().subMeshes, formed);
        }
    }

    // The device reads the shared arrays by pointer: it keeps them alive until its commands ran.
    SharedMeshData* data = AcquireSharedMeshData();
    // Render nodes may still draw from the old record; the changes below go to one that this mesh
    // alone refers to.
    UnshareRenderingData();
    SharedMeshRenderingData& rendering = *m_RenderingData;
    const VertexData& vertices = data->vertexData;
    const char* name = GetName();
    if (m_StateFlags & kMeshVertexDataDirty)
    {
        // Skin buffers are sized by the old vertex count, so they cannot outlive a vertex change.
        DeleteSkinBuffers();
        const uint32_t count = vertices.GetVertexCount();
        for (int s = 0; s < kVertexStreamCount; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            SharedMeshRenderingData::Stream& target = rendering.streams[s];
            // The cleared record has a null buffer, which is where FillMeshBuffers and
            // GetStreamCount stop reading streams.
            if (stream.channelMask == 0 || count == 0)
            {
                if (target.buffer != nullptr)
                    device->DeleteBuffer(target.buffer);
                target = SharedMeshRenderingData::Stream();
                continue;
            }
            // Target 1 is a vertex buffer, 2 below an index buffer. A stride of 32 with 100
            // vertices gives 3200 bytes.
            const GfxBufferDesc desc = MeshBufferDesc(stream.stride * count, 1, m_StateFlags, stream.stride);
            const uint8_t* bytes = vertices.GetDataPtr() + stream.offset;
            // The buffer is rewritten in place when its description matches and its usage is 1 or
            // 2. Going from 100 to 101 vertices changes the size, so the old buffer is deleted and
            // a new one made.
            if (target.buffer != nullptr && SameBufferDesc(target.buffer->desc, desc) &&
                (target.buffer->desc.usage == 1 || target.buffer->desc.usage == 2))
                device->UpdateBuffer(target.buffer, bytes);
            else
            {
                if (target.buffer != nullptr)
                    device->DeleteBuffer(target.buffer);
                target.buffer = device->CreateBuffer(desc, bytes);
                if (target.buffer != nullptr)
                    device->SetBufferName(target.buffer, name);
            }
            // Stored for reused buffers too, because SameBufferDesc ignores the stride: 100
            // vertices of 32 bytes and 200 of 16 both take 3200 bytes and can share a buffer.
            target.stride = stream.stride;
        }
        // Streams are filled from the first: a gap ends the list.
        rendering.vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vertices.GetChannelLayout());
        rendering.vertexCount = count;
        rendering.channelMask = vertices.GetChannelMask();
    }
    if (indicesChanged)
    {
        // `formed` is filled just when some sub-mesh needs triangle forms; otherwise the mesh's
        // own indices are sent. Indices are 16-bit, so 36 of them make a 72-byte buffer.
        const size_t indexCount = formed.empty() ? data->GetIndexCount() : formed.size();
        if (indexCount == 0)
        {
            if (rendering.indexBuffer != nullptr)
                device->DeleteBuffer(rendering.indexBuffer);
            rendering.indexBuffer = nullptr;
        }
        else
        {
            const GfxBufferDesc desc = MeshBufferDesc(static_cast<uint32_t>(indexCount * 2), 2, m_StateFlags, 2);
            rendering.UpdateIndexBuffer(*device, desc, formed.empty() ? data->GetIndices() : formed.data());
            if (rendering.indexBuffer != nullptr)
                device->SetBufferName(rendering.indexBuffer, name);
        }
    }
    // Runs whichever bit was set, and after BuildTriangleForms, so that the triangulated ranges
    // copied here match the index buffer just sent.
    RefreshDrawRanges(rendering);
    // Gives up the reference AcquireSharedMeshData took. It goes through the device because a
    // direct release could free arrays that queued commands still read.
    device->ReleaseSharedObject(data, data->GetMemLabel());
    // Cleared at the very end, so the early return without a device keeps the mesh dirty and a
    // later call tries again.
    m_StateFlags &= ~(kMeshVertexDataDirty | kMeshIndexDataDirty);
    // Also covers an upload where just the indices changed: no skin buffer survives an upload.
    DeleteSkinBuffers();
}

void Mesh::DestroyMeshBuffers()
{
    if (m_RenderingData == nullptr)
        return;
    // The record render nodes hold keeps its fields; the one emptied below belongs to this mesh
    // alone.
    UnshareRenderingData();
    if (GfxDevice* device = GetGfxDevicePtr())
        m_RenderingData->ReleaseBuffers(*device);
    m_RenderingData->vertexCount = 0;
    DeleteSkinBuffers();
    // Marks both sides for rebuilding, which GetMeshBuffers does just for a mesh that is readable
    // or keeps its vertices.
    m_StateFlags |= kMeshVertexDataDirty | kMeshIndexDataDirty;
}

void Mesh::DeleteSkinBuffers()
{
    GfxDevice* device = GetGfxDevicePtr();
    for (GfxBuffer*& buffer : m_SkinBuffers)
    {
        if (buffer != nullptr && device != nullptr)
            device->DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

bool Mesh::GetMeshBuffers(PreparedMeshBuffers& out, uint32_t requiredChannels, Mesh* additional, uint32_t flags)
{
    // FinishLoading may have dropped the CPU vertices of a mesh that is neither readable nor
    // keeping them, so there may be nothing to upload from and the existing buffers are used as
    // they are.
    if ((m_IsReadable || m_KeepVertices) && IsDirty())
        UploadMeshData();
    if (additional != nullptr && (additional->m_IsReadable || additional->m_KeepVertices) && additional->IsDirty())
        additional->UploadMeshData();
    return FillMeshBuffers(*m_RenderingData, additional != nullptr ? additional->m_RenderingData : nullptr,
                           requiredChannels, flags, out);
}

DrawBuffersRange Mesh::GetSubMeshDrawParams(int subMesh, bool tessellation) const
{
    const dynamic_array<SubMeshInfo>& subs = m_RenderingData->subMeshes;
    if (subs.empty())
        return DrawBuffersRange{};
    // Out-of-range indices are clamped: with 3 sub-meshes, -1 selects 0 and 7 selects 2.
    const size_t index = subMesh < 0 ? 0 : std::min<size_t>(static_cast<size_t>(subMesh), subs.size() - 1);
    return GetSubMeshDrawRange(subs[index], tessellation);
}

GfxBuffer* Mesh::GetSkinInfluenceBuffer(int influencesPerVertex)
{
    const void* influences = GetSkinInfluences(influencesPerVertex);
    if (influences == nullptr)
        return nullptr;
    PreparedMeshBuffers buffers;
    // Must come before the slot is looked at, since the upload it can trigger deletes the skin
    // buffers. Failure matters just for a mesh that has indices.
    if (!GetMeshBuffers(buffers, GetChannelMask(), nullptr, 0) && GetIndexCount() > 0)
        return nullptr;
    if (buffers.buffers.indexBuffer == nullptr && GetIndexCount() > 0)
        return nullptr;
    const int slot = influencesPerVertex == 4 ? 0 : (influencesPerVertex == 2 ? 1 : 2);
    if (m_SkinBuffers[slot] == nullptr)
    {
        GfxDevice* device = GetGfxDevicePtr();
        if (device == nullptr)
            return nullptr;
        // Two influences over 1000 vertices make a 16000-byte buffer. Counts other than 4 and 2
        // are treated as one influence, here and in the slot choice.
        const uint32_t bytesPerVertex = influencesPerVertex == 4 ? 32 : (influencesPerVertex == 2 ? 16 : 4);
        GfxBufferDesc desc;
        desc.size = bytesPerVertex * GetVertexCount();
        desc.target = 1;
        desc.stride = bytesPerVertex;
        m_SkinBuffers[slot] = device->CreateBuffer(desc, influences);
    }
    return m_SkinBuffers[slot];
}

// ---- Loading ----

void Mesh::FixUnsupportedVertexFormats()
{
    // Without a device there are no capabilities to compare with, so the stored formats stay.
    if (!IsGfxDeviceCreated())
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const VertexData& data = GetVertexData();
    VertexChannelsLayout formats = data.GetChannelsLayout();
    uint32_t reformat = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!HasChannel(c))
            continue;
        const int format = data.GetChannel(c).format;
        if ((format == kChannelFormatFloat16 && !caps.hasHalfFloatVertexFormat) ||
            (format == kChannelFormatByte && !caps.hasVertexFormatByte))
        {
            formats.channels[c].format = kChannelFormatFloat;
            // Converted normals get exactly three floats, whatever dimension they were stored
            // with.
            if (c == kShaderChannelNormal)
                formats.channels[c].dimension = 3;
            // One bit per channel: converting channels 1 and 3 gives a mask of 10.
            reformat |= 1u << c;
        }
    }
    // The vertex count and channel mask stay the same; the call is there to rewrite the channels
    // in the mask in their new format.
    if (reformat != 0)
        ResizeVertices(GetVertexCount(), GetChannelMask(), reformat, formats, GetStreamLayout());
    ApplyDeviceColorOrder(true);
}

void Mesh::FinishLoading(bool clearReadable)
{
    if (clearReadable)
        m_IsReadable = false;
    ClearSkinCaches();
    // Has to precede the upload, which sends the vertex arrays exactly as they are stored.
    FixUnsupportedVertexFormats();
    if (IsDirty())
        UploadMeshData();
    // The CPU copies go only once the device has them.
    if (m_IsReadable || IsDirty() || !GetSharedData().skin.empty())
        return;
    // Other holders of the shared data keep their arrays; just this mesh's copy is emptied.
    UnshareMeshData();
    SharedMeshData& data = GetWritableSharedData();
    if (!m_KeepVertices)
    {
        // The swap moves the old vertex data into this local, which frees it at the end of the
        // block.
        VertexData empty;
        empty.SetMemLabel(data.vertexData.GetMemLabel());
        data.vertexData.Swap(empty);
    }
    if (!m_KeepIndices)
    {
        data.indexBuffer.clear_dealloc();
        data.indexBuffer.set_memory_label(kMemDynamicArray);
    }
}

Mesh* Mesh::InstantiateForMeshFilter(Mesh* mesh, int32_t filterInstanceID, const char* filterName)
{
    // Repeated calls for one filter get the same mesh back instead of a new copy each time.
    if (mesh != nullptr && mesh->m_InstanceOwner == filterInstanceID)
        return mesh;
    if (!IsGamePlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                          "Please use MeshFilter.sharedMesh instead.",
                          filterInstanceID);
    // A mesh without CPU vertices has nothing to copy, so it goes to the reset-in-place path
    // below.
    if (mesh != nullptr && mesh->GetVertexCount() > 0)
    {
        Mesh* copy = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (copy == nullptr)
            return mesh;
        CopySerializedObject(*mesh, *copy);
        const core::string name = core::string(mesh->GetName()) + " Instance";
        copy->SetName(name.c_str());
        copy->m_InstanceOwner = filterInstanceID;
        // Uploads the copied geometry and gives the copy a mesh ID of its own.
        copy->OnAfterLoad(4);
        return copy;
    }
    Mesh* target = mesh != nullptr
                       ? mesh
                       : static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (target == nullptr)
        return nullptr;
    // Comes before the name and owner are set, so the reset cannot undo them.
    target->ResetDefaults();
    target->SetName(filterName);
    target->m_InstanceOwner = filterInstanceID;
    target->OnAfterLoad(4);
    return target;
}

// ---- Stored form ----

template <typename TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    // This order is the stored order, base fields before geometry; swapping the calls would
    // misread existing binary data.
    NamedObject::Transfer(transfer);
    TransferGeometry(transfer);
}

// The template's body is in this source file, so each stream type it is used with needs an
// explicit instantiation here.
TARVO_IMPLEMENT_TRANSFERS(Mesh)
template void Mesh::Transfer<BinaryStreamWriter>(BinaryStreamWriter&);
template void Mesh::Transfer<BinaryStreamReader>(BinaryStreamReader&);
template void Mesh::Transfer<PPtrRemapper>(PPtrRemapper&);
template void Mesh::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void Mesh::Transfer<SwappedBinaryStreamReader>(SwappedBinaryStreamReader&);
template void Mesh::Transfer<VersionTolerantReader>(VersionTolerantReader&);

void RegisterMeshClasses()
{
    // CleanupMeshClass is registered along with the class so that the free ID list is deleted when
    // the class is cleaned up.
    CompleteNativeClass({&TypeContainer<Mesh>::rtti, TypeOf<NamedObject>(), "Mesh", "", 43, sizeof(Mesh), &ProduceMesh,
                         false, false, nullptr, nullptr, &CleanupMeshClass});
}
