#pragma once
// The drawable part of a sprite: the texture region it shows, its own small mesh (vertices, 16-bit
// indices, sub-meshes) and the numbers the sprite renderer places it with. The mesh sits in
// reference-counted shared data, so sprites copied from one another share it until one of them
// changes it: every reading or writing transfer first takes a private copy.
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/MeshData/SharedMeshData.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class SharedMeshRenderingData;
class Texture2D;

// The vertex of version 1 data (read only).
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TF> void Transfer(TF& transfer);
};

// settingsRaw: bit 0 packed; bits 0-1 equal to 1: packed but not as a rectangle.
enum SpritePackingBits : uint32_t
{
    kSpritePacked = 1,
    kSpritePackingMask = 3,
    kSpritePackedTight = 1,
};

class SpriteRenderData
{
  public:
    SpriteRenderData();
    // Shares the other's mesh data (one more reference); the GPU buffers are this one's own.
    SpriteRenderData(const SpriteRenderData& other);
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;
    // Releases the GPU buffers, then both references.
    ~SpriteRenderData();

    // A private copy of the mesh data when another holder shares it.
    void UnshareMeshData();
    const SharedMeshData& GetMeshData() const { return *m_MeshData; }
    // Unshares first.
    SharedMeshData& GetWritableMeshData();
    SharedMeshData* GetSharedMeshDataPointer() const { return m_MeshData; }
    SharedMeshRenderingData* GetRenderingData() const { return m_RenderingData; }

    // Vertex data of `count` vertices with positions and first texture coordinates.
    void CreateVertexData(uint32_t vertexCount);
    // 2 bytes per index; the buffer's capacity grows when needed.
    void ResizeIndexBuffer(uint32_t indexCount);
    // An empty mesh: no vertices, indices or sub-meshes.
    void ClearMesh();
    // The GPU buffers made from the mesh (the mesh data stays).
    void ReleaseRenderingBuffers();

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TF> void Transfer(TF& transfer);

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset = Vector2f(0.0f, 0.0f);
    Vector2f atlasRectOffset = Vector2f(-1.0f, -1.0f);
    Vector4f uvTransform = Vector4f(1.0f, 0.0f, 1.0f, 0.0f);
    uint32_t settingsRaw = 0;
    // Not stored: make the renderer rebuild its mesh.
    uint8_t meshDirty = 1;
    uint8_t renderDataDirty = 1;

  private:
    SharedMeshData* m_MeshData;
    SharedMeshRenderingData* m_RenderingData;
};

// The sprite renderer's static vertex formats, registered at static initialisation, and its property
// names.
struct SpriteStaticInit
{
    SpriteStaticInit();
};
// "_RendererColor", "_Flip" (property indices) and the formats of channel masks 13, 15, 141 and 143.
int32_t GetSpriteRendererColorProperty();
int32_t GetSpriteFlipProperty();
struct StaticVertexFormat;
const StaticVertexFormat& GetSpriteStaticVertexFormat(int which);
