/*
 * Welds vertices in one pass: each position is hashed into chained buckets over the vertices kept
 * so far, and either maps to an equal earlier one or is moved down to the next free slot. The
 * remap written along the way then renumbers the index buffer. For positions A, B, A, C the remap
 * is 0, 1, 0, 2 and three vertices remain.
 */
#include "Runtime/Core/Math/Geometry/VertexWelding.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
inline uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
} // namespace

bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t count = vertices.size();
    if (count > kMaxWeldVertices)
    {
        // Remap entries and indices are 16-bit: larger meshes would get wrapped, wrong indices.
        ErrorString("WeldVertices: mesh has more vertices than 16-bit indices can address; left unchanged");
        remap.resize_uninitialized(0);
        return false;
    }
    // A power of two, so that a mask can stand in for a modulo; five vertices give 8 buckets.
    size_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    const uint32_t mask = uint32_t(buckets - 1);
    remap.resize_uninitialized(count);

    // Bucket heads (-1 = empty) followed by one chain link per kept vertex.
    auto* work = static_cast<int32_t*>(TARVO_MALLOC(kMemTempAlloc, sizeof(int32_t) * (buckets + count)));
    int32_t* heads = work;
    int32_t* next = work + buckets;
    for (size_t b = 0; b < buckets; ++b)
        heads[b] = -1;

    Vector3f* v = vertices.data();
    uint32_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f p = v[i];
        // The final mask clears bit 31, the only bit in which -0 and 0 make the sum differ, so
        // both zeros land in the same bucket and can match.
        uint32_t key = (Bits(p.x) + 11u * Bits(p.y) - 17u * Bits(p.z)) & 0x7FFFFFFFu;
        uint32_t bucket = (key ^ (key >> 12) ^ (key >> 22)) & mask;
        int32_t match = -1;
        for (int32_t k = heads[bucket]; k >= 0; k = next[k])
        {
            const Vector3f& q = v[k];
            if (q.x == p.x && q.y == p.y && q.z == p.z) // float compare: -0 == 0, NaN never matches
            {
                match = k;
                break;
            }
        }
        if (match >= 0)
        {
            remap[i] = uint16_t(match);
            continue;
        }
        remap[i] = uint16_t(kept);
        // kept never exceeds i, so this overwrites no vertex still to be read.
        v[kept] = p;
        next[kept] = heads[bucket];
        heads[bucket] = int32_t(kept);
        kept++;
    }
    TARVO_FREE(kMemTempAlloc, work);

    if (kept == count)
        return false;
    vertices.resize_uninitialized(kept);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        uint16_t old = indices[i];
        indices[i] = old < count ? remap[old] : old;
    }
    return true;
}
