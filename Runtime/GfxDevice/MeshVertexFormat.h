#pragma once
// The vertex format registry: one MeshVertexFormat per distinct channel layout (never moved or
// freed while the manager lives), each caching the device's declarations per requested channel
// mask and additional format until a declaration cache is cleared (a device's teardown). No lock:
// formats and declarations are made on the device's thread.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <cstdint>

class GfxDevice;
class GfxBuffer;
class VertexDeclaration;

class MeshVertexFormat
{
  public:
    int32_t GetID() const { return m_ID; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const VertexChannelLayout& GetLayout() const { return m_Layout; }
    int GetStreamCount() const;
    // The layout a declaration for these channels is built from (public for tests and the device).
    VertexChannelLayout BuildDeclarationLayout(uint32_t mask, const MeshVertexFormat* additional,
                                               uint32_t defaultStreamChannels) const;

  private:
    friend class MeshVertexFormatManager;
    friend VertexDeclaration* GetVertexDeclarationForChannels(MeshVertexFormat*, uint32_t, const MeshVertexFormat*);
    struct CacheEntry
    {
        uint64_t key;
        VertexDeclaration* declaration;
        // The serial of the device that answered no declaration (the null device), else 0: that
        // answer holds for that device alone.
        uint32_t noDeclarationDevice = 0;
    };
    int32_t m_ID = 0;
    uint32_t m_AvailableChannels = 0;
    VertexChannelLayout m_Layout;
    dynamic_array<CacheEntry> m_Cache{kMemGeometry};
    uint32_t m_CacheGeneration = 0; // the declaration caches' clear generation m_Cache was filled in
    bool m_UseRealDevice = false;
};

class MeshVertexFormatManager
{
  public:
    MeshVertexFormatManager() = default;
    ~MeshVertexFormatManager();
    MeshVertexFormat* GetVertexFormat(const VertexChannelLayout& layout);
    size_t GetFormatCount() const { return m_Formats.size(); }

  private:
    dynamic_array<MeshVertexFormat*> m_Formats{kMemGeometry}; // sorted by layout bytes
    int32_t m_LastID = 0;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();

struct StaticVertexFormat
{
    int32_t channelMask;
    MeshVertexFormat* format;
};
enum
{
    kMaxStaticVertexFormats = 20
};
// Static initialisers only; false (and not registered) once the table is full.
bool RegisterStaticVertexFormat(StaticVertexFormat& record, int32_t channelMask);
// Graphics start-up: every registered record gets the format of its single-stream default layout.
void ResolveStaticVertexFormats();

// The drawing code's one entry point: the declaration for the requested channels (limited to what
// the format has, what the device demands and the texture coordinates).
VertexDeclaration* GetVertexDeclarationForChannels(MeshVertexFormat* format, uint32_t channels,
                                                   const MeshVertexFormat* additional);

struct MeshBuffers
{
    enum
    {
        kMaxStreams = 8
    };
    GfxBuffer* indexBuffer = nullptr;
    int streamCount = 0;
    struct Stream
    {
        GfxBuffer* buffer;
        int stride;
    } streams[kMaxStreams];
};
// Appends the device's default streams for wanted channels the mesh lacks and the device demands.
void AddDefaultVertexStreams(GfxDevice& device, MeshBuffers& buffers, int vertexCount, uint32_t wanted,
                             uint32_t available);
