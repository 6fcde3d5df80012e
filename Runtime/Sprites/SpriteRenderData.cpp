/*
 * Holds a sprite's mesh and texture placement and converts both to and from the stored form.
 * Copies share one reference-counted SharedMeshData, and code that changes it must first go
 * through UnshareMeshData, which gives this object its own copy. GPU buffers are not shared: each
 * object owns a SharedMeshRenderingData. Transfer reads the current layout and the older one with
 * separate vertex and index arrays, turning the latter into the same single-mesh form. The end of
 * the file registers the static vertex formats during static initialization.
 */
#include "Runtime/Sprites/SpriteRenderData.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/MeshData/VertexChannelLayout.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/ShaderData/FastPropertyName.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace
{
constexpr uint32_t kStoredMeshFlags = kNotEditableMetaFlag;
// Positions and the first texture coordinates: what version 1 vertices carry.
constexpr uint32_t kOldSpriteChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);

// The swapped reader says so by its type, at compile time. The version-tolerant reader serves both
// byte orders, so its flag has to be asked at run time.
template <class TF> bool ReadsOtherByteOrder(TF& transfer)
{
    if constexpr (std::is_same_v<TF, SwappedBinaryStreamReader>)
        return true;
    else if constexpr (TF::IsVersionTolerant())
        return (transfer.GetFlags() & kSwapEndianess) != 0;
    else
        return false;
}

// Exchanges the two bytes of each 16-bit index, 0x1234 becoming 0x3412. Running it twice restores
// the original, which the writing path relies on.
void SwapIndexBytes(SharedMeshData& data)
{
    uint16_t* indices = data.GetIndices();
    for (size_t i = 0; i < data.GetIndexCount(); ++i)
        indices[i] = static_cast<uint16_t>((indices[i] >> 8) | (indices[i] << 8));
}

// Whether the stored data holds a field of this name (any type).
bool IsStored(VersionTolerantReader& transfer, const char* name)
{
    ConversionFunction converter = nullptr;
    const int found = transfer.BeginTransfer(name, "", &converter, 1);
    // Only a field that was found has been opened, so only then is there a transfer to end.
    if (found != 0)
        transfer.EndTransfer();
    return found != 0;
}

// Must stay defined above s_SpriteStaticInit, whose constructor fills it, because objects within
// one source file are initialized in the order of their definitions.
StaticVertexFormat g_SpriteVertexFormats[4] = {};
} // namespace

template <class TF> void SpriteVertex::Transfer(TF& transfer)
{
    transfer.Transfer(pos, "pos");
    transfer.Transfer(uv, "uv");
}

// Both pointers are set from the start and stay set until the destructor, so the mesh methods use
// m_MeshData without a null check.
SpriteRenderData::SpriteRenderData()
    : m_MeshData(TARVO_NEW(SharedMeshData, kMemSprites)(kMemVertexData)),
      m_RenderingData(TARVO_NEW(SharedMeshRenderingData, kMemSprites)(kMemSprites))
{
}

// The copy shares the mesh data and takes a reference on it, but gets its own rendering data, so
// releasing one object's buffers does not touch the other's. The dirty flags are not carried over.
SpriteRenderData::SpriteRenderData(const SpriteRenderData& other)
    : texture(other.texture), alphaTexture(other.alphaTexture), textureRect(other.textureRect),
      textureRectOffset(other.textureRectOffset), atlasRectOffset(other.atlasRectOffset),
      uvTransform(other.uvTransform), settingsRaw(other.settingsRaw), m_MeshData(other.m_MeshData),
      m_RenderingData(TARVO_NEW(SharedMeshRenderingData, kMemSprites)(kMemSprites))
{
    m_MeshData->Retain();
}

SpriteRenderData::~SpriteRenderData()
{
    if (m_RenderingData != nullptr)
    {
        // The buffers go first, while m_RenderingData still points at the object that owns them.
        ReleaseRenderingBuffers();
        m_RenderingData->Release(kMemSprites);
        m_RenderingData = nullptr;
    }
    if (m_MeshData != nullptr)
    {
        m_MeshData->Release(kMemSprites);
        m_MeshData = nullptr;
    }
}

void SpriteRenderData::ReleaseRenderingBuffers()
{
    // Without a device there is nothing to release the buffers with, so the call does nothing.
    if (GfxDevice* device = GetGfxDevicePtr(); device != nullptr && m_RenderingData != nullptr)
        m_RenderingData->ReleaseBuffers(*device);
}

// Gives this object sole ownership of its mesh before a change. With two holders, the writer moves
// to a fresh copy and the other keeps the old data. The copy is made before the reference is given
// up, since the old data might be gone afterwards. The call can replace m_MeshData, so a reference
// to the mesh data taken earlier may no longer be this object's.
void SpriteRenderData::UnshareMeshData()
{
    if (m_MeshData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = TARVO_NEW(SharedMeshData, kMemSprites)(*m_MeshData);
    m_MeshData->Release(kMemSprites);
    m_MeshData = copy;
}

SharedMeshData& SpriteRenderData::GetWritableMeshData()
{
    UnshareMeshData();
    return *m_MeshData;
}

void SpriteRenderData::CreateVertexData(uint32_t vertexCount)
{
    GetWritableMeshData().vertexData.Resize(vertexCount, kOldSpriteChannels, 0, kVertexStreamsDefault,
                                            kDefaultVertexChannelsLayout);
}

void SpriteRenderData::ResizeIndexBuffer(uint32_t indexCount)
{
    dynamic_array<uint8_t, 16>& buffer = GetWritableMeshData().indexBuffer;
    // Indices are 16-bit, so 6 indices take 12 bytes. The new bytes are uninitialized and the
    // caller has to fill them.
    const size_t bytes = static_cast<size_t>(indexCount) * 2;
    if (bytes > buffer.capacity())
        buffer.reserve(bytes);
    buffer.resize_uninitialized(bytes);
}

// Empties this object's mesh only: unsharing comes first, so other holders of the same data keep
// theirs. The old vertex block ends up in the local `empty` and is freed with it on return. That
// local is given the old block's memory label beforehand because it takes the block's place.
void SpriteRenderData::ClearMesh()
{
    SharedMeshData& data = GetWritableMeshData();
    VertexData empty;
    empty.SetMemLabel(data.vertexData.GetMemLabel());
    data.vertexData.Swap(empty);
    data.indexBuffer.clear();
    data.subMeshes.clear();
}

template <class TF> void SpriteRenderData::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Reading overwrites the mesh, and writing for the other byte order swaps its bytes in place
    // for a while. Either would show through in other holders of shared data, so the mesh is made
    // this object's own first. The reference below must be taken after this step, since it can
    // replace m_MeshData.
    if constexpr (!TF::IsBuildingTypeTree() && !TF::IsRemapPPtrTransfer())
        UnshareMeshData();
    SharedMeshData& data = *m_MeshData;
    if constexpr (TF::IsRemapPPtrTransfer())
    {
        transfer.Transfer(data.vertexData, "m_VertexData", kStoredMeshFlags);
        return;
    }
    else
    {
        transfer.Transfer(data.subMeshes, "m_SubMeshes", kStoredMeshFlags);
        bool oldVertices = false;
        // The version alone does not decide. Data marked version 1 that already stores m_SubMeshes
        // is read with the current layout; only data without that field goes to the old vertex and
        // index arrays.
        if constexpr (TF::IsVersionTolerant())
            oldVertices = transfer.IsVersionSmallerOrEqual(1) && !IsStored(transfer, "m_SubMeshes");
        if (!oldVertices)
        {
            // Indices and the vertex block are bytes the stream does not reverse: written swapped for
            // a file of the other byte order and swapped back after.
            bool writeSwapped = false;
            if constexpr (TF::IsWriting())
                writeSwapped = (transfer.GetFlags() & kSwapEndianess) != 0;
            if (writeSwapped)
            {
                SwapIndexBytes(data);
                data.vertexData.SwapEndianess();
            }
            transfer.Transfer(data.indexBuffer, "m_IndexBuffer", kStoredMeshFlags);
            transfer.Align();
            transfer.Transfer(data.vertexData, "m_VertexData", kStoredMeshFlags);
            transfer.Align();
            if (writeSwapped)
            {
                SwapIndexBytes(data);
                data.vertexData.SwapEndianess();
            }
            if constexpr (TF::IsReading())
            {
                // The swap waits until both blocks are in, because the number of indices and the
                // vertex layout are known only from what was just read.
                if (ReadsOtherByteOrder(transfer))
                {
                    SwapIndexBytes(data);
                    data.vertexData.SwapEndianess();
                }
            }
        }
        else if constexpr (TF::IsVersionTolerant())
        {
            dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
            dynamic_array<uint16_t> indices(kMemTempAlloc);
            transfer.Transfer(vertices, "vertices");
            transfer.Transfer(indices, "indices");
            // If either array is empty, no mesh is built from them and the mesh data stays as it
            // was.
            if (!vertices.empty() && !indices.empty())
            {
                // This call and CreateVertexData both unshare again, but the mesh is already
                // unshared, so they keep the same object and `data` stays valid. Without the
                // earlier unsharing they could switch to a copy while `data` still named the old
                // one.
                ResizeIndexBuffer(static_cast<uint32_t>(indices.size()));
                std::memcpy(data.indexBuffer.data(), indices.data(), indices.size() * 2);
                const uint32_t count = static_cast<uint32_t>(vertices.size());
                CreateVertexData(count);
                uint32_t posStride = 0, uvStride = 0;
                uint8_t* pos = data.vertexData.GetChannelDataPointer(kShaderChannelVertex, 0, posStride);
                uint8_t* uv = data.vertexData.GetChannelDataPointer(kShaderChannelTexCoord0, 0, uvStride);
                // Position and coordinate each advance by their own stride, because the vertex
                // block decides how they are laid out. With a stride of 20, vertex 2 lies 40 bytes
                // past the first. A missing channel gives a null pointer and ends the loop before
                // anything is copied.
                for (uint32_t i = 0; i < count && pos != nullptr && uv != nullptr;
                     ++i, pos += posStride, uv += uvStride)
                {
                    std::memcpy(pos, &vertices[i].pos, sizeof(Vector3f));
                    std::memcpy(uv, &vertices[i].uv, sizeof(Vector2f));
                }
                // The old layout had no sub-meshes, so one covers everything: 4 vertices and 6
                // indices become a single sub-mesh of two triangles.
                SubMesh sub;
                sub.firstByte = 0;
                sub.indexCount = static_cast<uint32_t>(indices.size());
                sub.firstVertex = 0;
                sub.vertexCount = count;
                sub.topology = kMeshTopologyTriangles;
                data.subMeshes.clear();
                data.subMeshes.push_back(sub);
            }
        }
        // These follow the mesh in both layouts, so they are read after either branch.
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(atlasRectOffset, "atlasRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform");
    }
}

// The template's body is visible only in this source file, so each stream type used elsewhere,
// such as by Sprite::Transfer, needs its instantiation here. A new stream type without a line here
// would fail to link.
template void SpriteRenderData::Transfer(BinaryStreamWriter&);
template void SpriteRenderData::Transfer(BinaryStreamReader&);
template void SpriteRenderData::Transfer(SwappedBinaryStreamReader&);
template void SpriteRenderData::Transfer(TypeTreeBuilder&);
template void SpriteRenderData::Transfer(VersionTolerantReader&);
template void SpriteRenderData::Transfer(PPtrRemapper&);

// The vertex formats only: the property names are interned when first asked for, since the name
// registry is made and torn down by the engine's own start-up and shut-down.
SpriteStaticInit::SpriteStaticInit()
{
    // The position in this list is the index that GetSpriteStaticVertexFormat takes, so reordering
    // the masks changes which format callers get.
    const int32_t masks[4] = {13, 15, 141, 143};
    for (int i = 0; i < 4; ++i)
        RegisterStaticVertexFormat(g_SpriteVertexFormats[i], masks[i]);
}

namespace
{
const SpriteStaticInit s_SpriteStaticInit;
} // namespace

int32_t GetSpriteRendererColorProperty()
{
    // The name is looked up on every call and the index is not kept in a static, which could
    // outlive the registry that issued it.
    return FastPropertyName("_RendererColor").index;
}

int32_t GetSpriteFlipProperty()
{
    return FastPropertyName("_Flip").index;
}

const StaticVertexFormat& GetSpriteStaticVertexFormat(int which)
{
    // An index out of range is brought to the nearest end, -1 giving format 0 and 7 giving format
    // 3, so the array is never read outside its four entries.
    return g_SpriteVertexFormats[std::clamp(which, 0, 3)];
}
