// The kit's allocator, error handler and block readers. Blocks are outside data: every count is
// bounded, arrays grow only as their bytes really arrive, and every index is checked against what
// it indexes.
#include "Platform/Enlighten/EnlightenKit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Geo
{
namespace
{
AnsiAllocator g_DefaultAllocator;
std::atomic<IAllocator*> g_Allocator{&g_DefaultAllocator};
std::atomic<void (*)(const char*)> g_ErrorHandler{nullptr};
} // namespace

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*)
{
    // posix_memalign refuses alignments smaller than a pointer, so those are raised. One that is
    // not a power of two still fails and gives null.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* pointer = nullptr;
    // A request for zero bytes asks for one, because posix_memalign may answer zero with a null
    // pointer, which callers would take for a failure.
    if (posix_memalign(&pointer, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return pointer;
}

void AnsiAllocator::Free(void* pointer, const char*)
{
    free(pointer);
}

void SetAllocator(IAllocator* allocator)
{
    // Null brings the default back, so GetAllocator always has an object to return. Blocks are
    // freed through the allocator installed at that moment, not the one that made them: switch
    // only while no block is alive.
    g_Allocator.store(allocator != nullptr ? allocator : &g_DefaultAllocator);
}

IAllocator* GetAllocator()
{
    return g_Allocator.load();
}

void* GeoAlignedMalloc(size_t size, size_t alignment, const char* description)
{
    return GetAllocator()->Allocate(size, alignment, description);
}

void GeoAlignedFree(void* pointer, const char* description)
{
    if (pointer != nullptr)
        GetAllocator()->Free(pointer, description);
}

void SetErrorHandler(void (*handler)(const char* message))
{
    g_ErrorHandler.store(handler);
}

void ReportError(const char* message)
{
    // Loaded once into a local, so a SetErrorHandler(nullptr) on another thread cannot slip in
    // between the test and the call.
    if (void (*handler)(const char*) = g_ErrorHandler.load())
        handler(message);
}

// Skips by reading into a scratch buffer, so it needs nothing but Read: 600 bytes go as 256, 256
// and 88. A short read ends the loop, and the result is the number of bytes really passed over.
size_t IGeoInputStream::Skip(size_t bytes)
{
    uint8_t scratch[256];
    size_t skipped = 0;
    while (skipped < bytes)
    {
        const size_t chunk = bytes - skipped < sizeof(scratch) ? bytes - skipped : sizeof(scratch);
        const size_t got = Read(scratch, 1, chunk);
        skipped += got;
        if (got != chunk)
            break;
    }
    return skipped;
}
} // namespace Geo

namespace Enlighten
{
namespace
{
// Counts above these are refused before anything is read.
constexpr uint32_t kMaxClusters = 1u << 22;
// 67,108,864: far enough below the uint32_t limit that the running sums and cursors built from
// entry counts cannot wrap.
constexpr uint32_t kMaxEntries = 1u << 26;
constexpr int32_t kMaxTextureSize = 16384;
constexpr uint32_t kVersion = 1;

// Reads elements into a vector that grows only as data arrives.
class BlockReader
{
  public:
    explicit BlockReader(Geo::IGeoInputStream& stream) : m_Stream(stream) {}
    // Once false it stays false: later Get calls return zeros and Array reads nothing. The readers
    // also clear it for values out of range, so a single test at the end covers the whole block.
    bool ok = true;

    template <typename T> T Get()
    {
        T value{};
        if (ok && m_Stream.Read(&value, sizeof(T), 1) != 1)
            ok = false;
        return value;
    }
    Geo::GeoGuid Guid()
    {
        Geo::GeoGuid guid;
        guid.a = Get<uint64_t>();
        guid.b = Get<uint64_t>();
        return guid;
    }
    template <typename T> void Array(std::vector<T>& out, uint64_t count)
    {
        out.clear();
        constexpr uint64_t kChunk = 4096;
        // A count of 10,000 is read as 4096, 4096 and 1808 elements, so a false count costs at
        // most one chunk more than the data that arrived. After a short read the vector still has
        // the full size of that chunk, so test ok before using the contents.
        while (ok && out.size() < count)
        {
            const uint64_t n = count - out.size() < kChunk ? count - out.size() : kChunk;
            const size_t at = out.size();
            out.resize(at + n);
            if (m_Stream.Read(out.data() + at, sizeof(T), n) != n)
                ok = false;
        }
    }
    // Has to be the first read of a block. A version other than kVersion fails just like a wrong
    // magic, and the readers report both as a format error.
    bool Header(const char magic[4])
    {
        char got[4] = {};
        if (m_Stream.Read(got, 1, 4) != 4 || memcmp(got, magic, 4) != 0)
            return ok = false;
        return ok = ok && Get<uint32_t>() == kVersion;
    }

  private:
    Geo::IGeoInputStream& m_Stream;
};

// The memory comes from the kit's allocator, so the object must go back through DeleteBlock and
// not through delete. Null when the allocator has none; the readers then return null without
// reporting an error.
template <typename T> T* NewBlock(const char* description)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(T), 16, description);
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <typename T> void DeleteBlock(T* block, const char* description)
{
    if (block == nullptr)
        return;
    // Placement new needs an explicit destructor call; it frees the vectors inside the block
    // before the block's own memory goes.
    block->~T();
    Geo::GeoAlignedFree(block, description);
}

void Fail(const char* reader, bool format)
{
    char message[128];
    snprintf(message, sizeof(message), "%s failed : %s", reader, format ? "invalid data format" : "corrupt data");
    Geo::ReportError(message);
}

// The reader's verdict: a bad header is a format error, anything after it corrupt data.
template <typename T>
T* Finish(T* block, bool headerOk, bool bodyOk, Geo::IGeoInputStream& stream, const char* reader,
          const char* description)
{
    // Takes over the block: it is either handed to the caller complete or destroyed here, so no
    // partly filled block gets out. The stream's own state counts too, even when every read
    // delivered its elements.
    if (headerOk && bodyOk && stream.IsOk())
        return block;
    Fail(reader, !headerOk);
    DeleteBlock(block, description);
    return nullptr;
}

bool Finite(float v)
{
    // NaN fails the first test; infinity passes it but fails the second, as infinity minus itself
    // is NaN. Compiler options that assume finite math would break both.
    return v == v && v - v == 0.0f;
}
} // namespace

InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream)
{
    BlockReader r(stream);
    InputWorkspace* block = NewBlock<InputWorkspace>("InputWorkspace");
    if (block == nullptr)
        return nullptr;
    const bool header = r.Header("TIWS");
    if (header)
    {
        block->systemId = r.Guid();
        const uint32_t count = r.Get<uint32_t>();
        // Clearing ok is enough to refuse the block: Array then reads and allocates nothing, and
        // Finish deletes the block.
        if (count > kMaxClusters)
            r.ok = false;
        r.Array(block->clusters, count);
        // Finite comes first because a NaN area would pass the comparison with zero.
        for (const Cluster& c : block->clusters)
            if (!Finite(c.area) || c.area < 0.0f)
                r.ok = false;
    }
    return Finish(block, header, r.ok, stream, "ReadInputWorkspace", "InputWorkspace");
}

PrecomputedVisibilityData* ReadPrecomputedVisibility(Geo::IGeoInputStream& stream)
{
    struct Entry
    {
        uint32_t receiver, source;
        float factor;
    };
    BlockReader r(stream);
    PrecomputedVisibilityData* block = NewBlock<PrecomputedVisibilityData>("PrecomputedVisibility");
    if (block == nullptr)
        return nullptr;
    const bool header = r.Header("TVIS");
    if (header)
    {
        block->systemId = r.Guid();
        block->clusterCount = r.Get<uint32_t>();
        const uint32_t count = r.Get<uint32_t>();
        if (block->clusterCount > kMaxClusters || count > kMaxEntries)
            r.ok = false;
        std::vector<Entry> entries;
        r.Array(entries, count);
        if (r.ok)
        {
            // Sorts the entries into rows by receiver, counting one slot late so that the sums
            // below leave row i between rowStart[i] and rowStart[i + 1]. With 3 clusters and
            // receivers 2, 0, 2 the counts {0, 1, 0, 2} become {0, 1, 1, 3}: one entry in row 0,
            // none in row 1, two in row 2.
            block->rowStart.assign(block->clusterCount + 1, 0);
            for (const Entry& e : entries)
            {
                if (e.receiver >= block->clusterCount || e.source >= block->clusterCount || !Finite(e.factor))
                {
                    r.ok = false;
                    break;
                }
                ++block->rowStart[e.receiver + 1];
            }
        }
        if (r.ok)
        {
            for (uint32_t i = 0; i < block->clusterCount; ++i)
                block->rowStart[i + 1] += block->rowStart[i];
            // With 65536 clusters the largest index is 65535, which still fits in 16 bits. Just
            // one of the two source vectors is filled, so code that walks the rows has to pick the
            // right one.
            const bool isShort = block->clusterCount <= 65536u;
            if (isShort)
                block->shortSources.resize(entries.size());
            else
                block->sources.resize(entries.size());
            block->factors.resize(entries.size());
            // One write cursor per row, in a copy so that rowStart keeps the row starts. The last
            // element is the end of the table, not a row, and is left out. Entries of one receiver
            // keep their stored order.
            std::vector<uint32_t> fill(block->rowStart.begin(), block->rowStart.end() - 1);
            for (const Entry& e : entries)
            {
                const uint32_t at = fill[e.receiver]++;
                if (isShort)
                    block->shortSources[at] = static_cast<uint16_t>(e.source);
                else
                    block->sources[at] = e.source;
                block->factors[at] = e.factor;
            }
            // The sum of a row's factors: 0.25 and 0.5 give 0.75, and a receiver without entries
            // keeps 0.
            block->coverage.assign(block->clusterCount, 0.0f);
            for (uint32_t i = 0; i < block->clusterCount; ++i)
                for (uint32_t e = block->rowStart[i]; e < block->rowStart[i + 1]; ++e)
                    block->coverage[i] += block->factors[e];
        }
    }
    return Finish(block, header, r.ok, stream, "ReadPrecomputedVisibility", "PrecomputedVisibility");
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream)
{
    BlockReader r(stream);
    ClusterAlbedoWorkspaceMaterialData* block = NewBlock<ClusterAlbedoWorkspaceMaterialData>("MaterialData");
    if (block == nullptr)
        return nullptr;
    const bool header = r.Header("TCAW");
    if (header)
    {
        block->systemId = r.Guid();
        const uint32_t count = r.Get<uint32_t>();
        if (count > kMaxClusters)
            r.ok = false;
        r.Array(block->clusters, count);
    }
    if (!(header && r.ok && stream.IsOk()))
    {
        // This reader reports only the format error the kit names; corrupt data reads the same.
        Fail("ReadClusterAlbedoWorkspaceMaterialData", true);
        DeleteBlock(block, "MaterialData");
        return nullptr;
    }
    return block;
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream)
{
    // The stored form of an entry, field for field the CoreEntry that WriteSystemCore puts; change
    // both together.
    struct Entry
    {
        uint32_t texel, cluster;
        float weight;
    };
    BlockReader r(stream);
    RadSystemCore* block = NewBlock<RadSystemCore>("RadSystemCore");
    if (block == nullptr)
        return nullptr;
    const bool header = r.Header("TRSC");
    if (header)
    {
        block->systemId = r.Guid();
        block->width = r.Get<int32_t>();
        block->height = r.Get<int32_t>();
        block->clusterCount = r.Get<uint32_t>();
        const uint32_t count = r.Get<uint32_t>();
        // Sizes must be positive before they are cast to uint64_t below, where a negative one
        // would become huge. At the limit there are 16384 * 16384 = 268,435,456 texels, which
        // 32-bit indices can still address.
        if (block->width <= 0 || block->height <= 0 || block->width > kMaxTextureSize ||
            block->height > kMaxTextureSize || block->clusterCount > kMaxClusters || count > kMaxEntries)
            r.ok = false;
        std::vector<Entry> entries;
        r.Array(entries, count);
        if (r.ok)
        {
            const uint64_t texels = static_cast<uint64_t>(block->width) * static_cast<uint64_t>(block->height);
            // The same counting as for the visibility rows, keyed by texel: the weights of texel t
            // end up from texelStart[t] up to, but not including, texelStart[t + 1]. A texel
            // without entries gets an empty range.
            block->texelStart.assign(texels + 1, 0);
            for (const Entry& e : entries)
            {
                if (e.texel >= texels || e.cluster >= block->clusterCount || !Finite(e.weight))
                {
                    r.ok = false;
                    break;
                }
                ++block->texelStart[e.texel + 1];
            }
            if (r.ok)
            {
                for (uint64_t t = 0; t < texels; ++t)
                    block->texelStart[t + 1] += block->texelStart[t];
                block->weights.resize(entries.size());
                std::vector<uint32_t> fill(block->texelStart.begin(), block->texelStart.end() - 1);
                for (const Entry& e : entries)
                    block->weights[fill[e.texel]++] = {e.cluster, e.weight};
            }
        }
    }
    return Finish(block, header, r.ok, stream, "ReadRadSystemCore", "RadSystemCore");
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream)
{
    BlockReader r(stream);
    RadProbeSetCore* block = NewBlock<RadProbeSetCore>("RadProbeSetCore");
    if (block == nullptr)
        return nullptr;
    const bool header = r.Header("TRPC");
    if (header)
    {
        block->probeSetId = r.Guid();
        block->probeCount = r.Get<uint32_t>();
        if (block->probeCount > kMaxClusters)
            r.ok = false;
        // The product is taken in 64 bits, so it cannot wrap even for a probeCount that was just
        // refused; Array reads nothing in that case.
        r.Array(block->environmentWeights, static_cast<uint64_t>(block->probeCount) * 9);
        const uint32_t sources = r.Get<uint32_t>();
        if (sources > 4096)
            r.ok = false;
        // A source that fails ends the loop but is still pushed; Finish then destroys it along
        // with the block.
        for (uint32_t s = 0; r.ok && s < sources; ++s)
        {
            ProbeSource source;
            source.systemId = r.Guid();
            const uint32_t count = r.Get<uint32_t>();
            if (count > kMaxEntries)
                r.ok = false;
            r.Array(source.entries, count);
            for (const ProbeTransfer& e : source.entries)
                if (e.probe >= block->probeCount)
                    r.ok = false;
            block->sources.push_back(std::move(source));
        }
    }
    return Finish(block, header, r.ok, stream, "ReadRadProbeSetCore", "RadProbeSetCore");
}

// Like the other Release functions, takes null and does nothing. Pass each block to the function
// for its own type, since that type decides which destructor runs.
void ReleaseInputWorkspace(InputWorkspace* block)
{
    DeleteBlock(block, "InputWorkspace");
}
void ReleasePrecomputedVisibility(PrecomputedVisibilityData* block)
{
    DeleteBlock(block, "PrecomputedVisibility");
}
void ReleaseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* block)
{
    DeleteBlock(block, "MaterialData");
}
void ReleaseRadSystemCore(RadSystemCore* block)
{
    DeleteBlock(block, "RadSystemCore");
}
void ReleaseRadProbeSetCore(RadProbeSetCore* block)
{
    DeleteBlock(block, "RadProbeSetCore");
}

// Returns an empty texture for Load to fill, or null when the allocator has no memory. It belongs
// to the caller until ReleaseRGBXTexture.
GeoRGBXTexture* CreateRGBXTexture()
{
    return NewBlock<Geo::GeoRGBXTexture>("GeoRGBXTexture");
}

void ReleaseRGBXTexture(GeoRGBXTexture* texture)
{
    DeleteBlock(texture, "GeoRGBXTexture");
}

// The unnamed int has no effect on the result. Without a core, width and height are left as they
// were.
bool GetTextureSize(const RadSystemCore* core, int, int32_t& width, int32_t& height)
{
    if (core == nullptr)
        return false;
    width = core->width;
    height = core->height;
    return true;
}

uint32_t GetProbeCount(const RadProbeSetCore* core)
{
    return core != nullptr ? core->probeCount : 0;
}

// Header and cluster array share one piece of memory: the caller provides this many bytes and
// passes them to CreateDynamicMaterialWorkspace. The material must not be null here, although the
// create function accepts that.
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* material)
{
    return sizeof(DynamicMaterialWorkspace) + material->clusters.size() * sizeof(ClusterMaterial);
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* material,
                                                         void* memory)
{
    if (material == nullptr || memory == nullptr)
        return nullptr;
    // Laid straight over the caller's memory, which must be aligned for the struct; ws + 1 is the
    // first byte after the header, where the clusters go. The pointer refers to this same memory,
    // so a byte copy of the workspace would still point into the original. The clusters are
    // copied, so the material may be released afterwards.
    DynamicMaterialWorkspace* ws = static_cast<DynamicMaterialWorkspace*>(memory);
    ws->clusterCount = static_cast<uint32_t>(material->clusters.size());
    ws->clusters = reinterpret_cast<ClusterMaterial*>(ws + 1);
    // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
    if (ws->clusterCount != 0)
        memcpy(ws->clusters, material->clusters.data(), ws->clusterCount * sizeof(ClusterMaterial));
    return ws;
}

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    // Three floats per cluster after the header: 10 clusters add 120 bytes.
    return sizeof(AlbedoBuffer) + workspace->clusters.size() * 3 * sizeof(float);
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    if (workspace == nullptr || memory == nullptr)
        return nullptr;
    AlbedoBuffer* buffer = static_cast<AlbedoBuffer*>(memory);
    buffer->clusterCount = static_cast<uint32_t>(workspace->clusters.size());
    buffer->rgb = reinterpret_cast<float*>(buffer + 1);
    // Zeroed because InitialiseMaterialBuffers writes only the clusters its workspace has; the
    // others stay black.
    for (uint32_t i = 0; i < buffer->clusterCount * 3; ++i)
        buffer->rgb[i] = 0.0f;
    return buffer;
}

size_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    return CalcAlbedoBufferSize(workspace);
}

// Size and creation both go through the albedo functions, so the two kinds of buffer share one
// layout; give one its own and both calls must change.
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    return CreateAlbedoBuffer(workspace, memory);
}

void InitialiseMaterialBuffers(const DynamicMaterialWorkspace* workspace, AlbedoBuffer* albedo,
                               EmissiveBuffer* emissive)
{
    if (workspace == nullptr)
        return;
    // Either buffer may be null, and each is bounded by its own clusterCount: with 5 clusters in
    // the workspace and 3 in the buffer, clusters 0 to 2 are written. Component 1 of cluster 2
    // lands at 2 * 3 + 1 = 7.
    for (uint32_t i = 0; i < workspace->clusterCount; ++i)
        for (int c = 0; c < 3; ++c)
        {
            if (albedo != nullptr && i < albedo->clusterCount)
                albedo->rgb[i * 3 + c] = workspace->clusters[i].albedo[c];
            if (emissive != nullptr && i < emissive->clusterCount)
                emissive->rgb[i * 3 + c] = workspace->clusters[i].emission[c];
        }
}
} // namespace Enlighten

namespace Geo
{
bool GeoRGBXTexture::Load(IGeoInputStream& stream, int)
{
    Enlighten::BlockReader r(stream);
    const bool header = r.Header("TRGB");
    if (header)
    {
        m_Width = r.Get<int32_t>();
        m_Height = r.Get<int32_t>();
        // Zero is allowed here, unlike in ReadRadSystemCore: the product below is then 0 and the
        // texture loads without pixels.
        if (m_Width < 0 || m_Height < 0 || m_Width > Enlighten::kMaxTextureSize ||
            m_Height > Enlighten::kMaxTextureSize)
            r.ok = false;
        if (r.ok)
            r.Array(m_Pixels, static_cast<uint64_t>(m_Width) * static_cast<uint64_t>(m_Height) * 4);
    }
    if (header && r.ok && stream.IsOk())
        return true;
    ReportError(header ? "GeoRGBXTexture load failed : corrupt data"
                       : "GeoRGBXTexture load failed : invalid data format");
    // The sizes may already be overwritten, so a failed load leaves the texture empty; an image it
    // held before is lost too.
    Release();
    return false;
}

void GeoRGBXTexture::Release()
{
    m_Width = m_Height = 0;
    m_Pixels.clear();
    // clear() alone keeps the capacity; this asks the vector to give the memory back while the
    // texture object lives on.
    m_Pixels.shrink_to_fit();
}
} // namespace Geo
