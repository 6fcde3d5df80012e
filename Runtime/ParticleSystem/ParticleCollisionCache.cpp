/*
 * Remembers the surface hit found for a place and main direction of motion, so that a repeated
 * query costs one hash lookup. Insert and Lookup both go through KeyOf, which reduces the position
 * to a grid cell and the direction to one of six faces, and then hashes them. Both must be given
 * the same voxel size to meet at the same key. The hash map sits behind a pointer that the
 * constructor allocates and the destructor releases.
 */
#include "Runtime/ParticleSystem/ParticleCollisionCache.h"

#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cmath>
#include <cstring>
#include <new>
#include <sparsehash/dense_hash_map>

namespace particle_collision_cache_detail
{
// The upper 32 bits of the key, as the signed shift gives them: the face index in the low bits
// keeps the six faces of a cell in one probe sequence. (Named, not file-local: the table's type
// uses it.)
struct CollisionCacheKeyHash
{
    size_t operator()(CollisionCacheKey key) const { return static_cast<size_t>(static_cast<int64_t>(key) >> 32); }
};
} // namespace particle_collision_cache_detail

namespace
{

// Converting an out-of-range or NaN value to int32_t is undefined, so both ends saturate first.
// Floor rather than truncation keeps cells equally wide around zero: -0.4 gives -1, not 0.
int32_t FloorToCell(float value)
{
    const double f = std::floor(static_cast<double>(value));
    if (!(f > -2147483648.0))
        return INT32_MIN; // NaN included
    if (f > 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(f);
}
} // namespace

struct ParticleCollisionCache::Table
{
    google::dense_hash_map<CollisionCacheKey, CollisionCacheEntry,
                           particle_collision_cache_detail::CollisionCacheKeyHash>
        map{32};
};

ParticleCollisionCache::ParticleCollisionCache()
{
    void* memory = TARVO_MALLOC_ALIGNED(kMemParticles, sizeof(Table), 16);
    // Built in place in labelled memory, so the destructor has to run ~Table itself and free under
    // the same label.
    m_Table = new (memory) Table;
    // Nothing is ever erased, so no deleted-slot key is set.
    m_Table->map.set_empty_key(kEmptyKey);
}

ParticleCollisionCache::~ParticleCollisionCache()
{
    m_Table->~Table();
    TARVO_FREE(kMemParticles, m_Table);
}

float ParticleCollisionCache::SafeVoxelSize(float voxelSize)
{
    return std::isfinite(voxelSize) && voxelSize >= kMinVoxelSize ? voxelSize : kMinVoxelSize;
}

CollisionCacheCell ParticleCollisionCache::CellOf(const Vector3f& p, float voxelSize)
{
    const float size = SafeVoxelSize(voxelSize);
    // With voxel size 0.5, the point (1.3, 1.3, -0.2) becomes 2.6, 0.65 and -0.4, hence cell (2,
    // 0, -1).
    return {FloorToCell(p.x / size), FloorToCell(p.y / (4.0f * size)), FloorToCell(p.z / size)};
}

int ParticleCollisionCache::FaceIndexOf(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}

CollisionCacheKey ParticleCollisionCache::KeyOf(const Vector3f& position, const Vector3f& direction, float voxelSize)
{
    const CollisionCacheCell cell = CellOf(position, voxelSize);
    // Three little-endian int32, x first.
    unsigned char bytes[12];
    const int32_t words[3] = {cell.x, cell.y, cell.z};
    // Shifting the bytes out makes the key independent of the machine's byte order and of struct
    // padding.
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[w * 4 + b] = static_cast<unsigned char>(static_cast<uint32_t>(words[w]) >> (8 * b));
    // The face is 0 to 5, so it changes only the lowest three bits of the hash.
    return CityHash64(reinterpret_cast<const char*>(bytes), sizeof bytes) ^
           static_cast<uint64_t>(FaceIndexOf(direction));
}

bool ParticleCollisionCache::Insert(const Vector3f& position, const Vector3f& direction, const Vector3f& normal,
                                    const Vector3f& point, int32_t colliderInstanceID, int32_t receiverInstanceID,
                                    float voxelSize)
{
    const CollisionCacheKey key = KeyOf(position, direction, voxelSize);
    if (key == kEmptyKey)
        return false;
    auto& map = m_Table->map;
    // A full table is emptied only for a key it does not hold yet; refreshing a known one keeps
    // the rest.
    if (map.size() >= kMaxEntries && map.find(key) == map.end())
        map.clear();
    map[key] = CollisionCacheEntry{normal, point, colliderInstanceID, receiverInstanceID};
    return true;
}

bool ParticleCollisionCache::Lookup(const Vector3f& position, const Vector3f& direction, Vector3f& normal,
                                    Vector3f& point, int32_t& colliderInstanceID, int32_t& receiverInstanceID,
                                    float voxelSize) const
{
    const CollisionCacheKey key = KeyOf(position, direction, voxelSize);
    if (key == kEmptyKey)
        return false;
    const auto found = m_Table->map.find(key);
    if (found == m_Table->map.end())
        return false;
    normal = found->second.normal;
    point = found->second.point;
    colliderInstanceID = found->second.colliderInstanceID;
    receiverInstanceID = found->second.receiverInstanceID;
    return true;
}

size_t ParticleCollisionCache::Size() const
{
    return m_Table->map.size();
}
