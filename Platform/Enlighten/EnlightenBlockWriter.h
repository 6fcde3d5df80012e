/*
 * Builds blocks by appending values byte for byte to a growing vector: magic, version, then the
 * fields in exactly the order of the calls. A Write function returns the finished bytes, and its
 * field order has to match the reader of the same magic in EnlightenBlocks.cpp. Ranges and indices
 * are checked there, on reading. MemoryInputStream plays such bytes back to those readers.
 */
#pragma once
// The precompute side of the kit's blocks: their stored form (Platform/Enlighten/README.md) from
// plain arrays, for the data generator and tests.
#include "Platform/Enlighten/EnlightenKit.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Enlighten
{
class BlockWriter
{
  public:
    std::vector<uint8_t> bytes;

    // The magic is the vector's first contents, not an insert into an empty vector: GCC 12 at -O2
    // misreads the latter's relocation as an overflow.
    explicit BlockWriter(const char magic[4], uint32_t version = 1) : bytes(magic, magic + 4) { Put(version); }
    // Stores the value's own bytes, so T must be trivially copyable. The argument's type sets the
    // stored width, which is why callers cast size() to uint32_t: a 64-bit size_t would take eight
    // bytes and shift everything after it.
    template <typename T> BlockWriter& Put(const T& value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    BlockWriter& Guid(const Geo::GeoGuid& guid) { return Put(guid.a).Put(guid.b); }
    // Writes no count; where the reader needs one, the caller puts it first.
    template <typename T> BlockWriter& Array(const std::vector<T>& values)
    {
        for (const T& v : values)
            Put(v);
        return *this;
    }
};

// Stored whole by Put, so its layout is the format: change it together with Entry in
// ReadPrecomputedVisibility.
struct VisibilityEntry
{
    uint32_t receiver, source;
    float factor;
};
struct CoreEntry
{
    uint32_t texel, cluster;
    float weight;
};

inline std::vector<uint8_t> WriteInputWorkspace(const Geo::GeoGuid& id, const std::vector<Cluster>& clusters)
{
    BlockWriter w("TIWS");
    w.Guid(id).Put(static_cast<uint32_t>(clusters.size())).Array(clusters);
    return w.bytes;
}

// Entries may come in any order, as the reader sorts them into rows by receiver.
inline std::vector<uint8_t> WriteVisibility(const Geo::GeoGuid& id, uint32_t clusterCount,
                                            const std::vector<VisibilityEntry>& entries)
{
    BlockWriter w("TVIS");
    w.Guid(id).Put(clusterCount).Put(static_cast<uint32_t>(entries.size())).Array(entries);
    return w.bytes;
}

inline std::vector<uint8_t> WriteMaterialData(const Geo::GeoGuid& id, const std::vector<ClusterMaterial>& clusters)
{
    BlockWriter w("TCAW");
    w.Guid(id).Put(static_cast<uint32_t>(clusters.size())).Array(clusters);
    return w.bytes;
}

inline std::vector<uint8_t> WriteSystemCore(const Geo::GeoGuid& id, int32_t width, int32_t height,
                                            uint32_t clusterCount, const std::vector<CoreEntry>& entries)
{
    BlockWriter w("TRSC");
    w.Guid(id).Put(width).Put(height).Put(clusterCount).Put(static_cast<uint32_t>(entries.size())).Array(entries);
    return w.bytes;
}

// The reader derives the pixel bytes as width * height * 4, so a 2 by 2 image needs exactly 16.
inline std::vector<uint8_t> WriteRGBX(int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
{
    BlockWriter w("TRGB");
    w.Put(width).Put(height).Array(pixels);
    return w.bytes;
}

// The reader expects nine environment weights per probe: 18 floats for 2 probes.
inline std::vector<uint8_t> WriteProbeSetCore(const Geo::GeoGuid& id, uint32_t probeCount,
                                              const std::vector<float>& environmentWeights,
                                              const std::vector<ProbeSource>& sources)
{
    BlockWriter w("TRPC");
    w.Guid(id).Put(probeCount).Array(environmentWeights).Put(static_cast<uint32_t>(sources.size()));
    for (const ProbeSource& source : sources)
        w.Guid(source.systemId).Put(static_cast<uint32_t>(source.entries.size())).Array(source.entries);
    return w.bytes;
}

// A stream over bytes in memory (the kit's own readers in tests and tools).
class MemoryInputStream final : public Geo::IGeoInputStream
{
  public:
    // Keeps a reference, so the vector must outlive the stream.
    explicit MemoryInputStream(const std::vector<uint8_t>& data) : m_Data(data) {}
    size_t Read(void* destination, size_t size, size_t count) override
    {
        if (size == 0 || count == 0)
            return 0;
        const size_t left = m_Position < m_Data.size() ? m_Data.size() - m_Position : 0;
        // Whole elements only: with 10 bytes left, a request for 3 elements of 4 bytes copies 2,
        // leaves 2 bytes unread and clears m_Good.
        const size_t whole = left / size < count ? left / size : count;
        if (whole != 0)
            memcpy(destination, m_Data.data() + m_Position, whole * size);
        m_Position += whole * size;
        if (whole != count)
            m_Good = false;
        return whole;
    }
    int64_t Tell() const override { return static_cast<int64_t>(m_Position); }
    // Takes any position; outside the data, the next non-empty Read returns 0. Seeking back does
    // not set m_Good again.
    bool Seek(int64_t position) override
    {
        m_Position = static_cast<size_t>(position);
        return true;
    }
    bool IsEof() const override { return m_Position >= m_Data.size(); }
    bool IsOk() const override { return m_Good; }

  private:
    const std::vector<uint8_t>& m_Data;
    size_t m_Position = 0;
    bool m_Good = true;
};
} // namespace Enlighten
