#pragma once
// What the world collision of one collision module has learnt: for a grid cell of world space and
// the face (dominant signed axis) of a particle's motion, the surface the last physics query from
// there hit. Used only by the module's own update job, so there is no lock.
#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

// The CityHash64 of a cell's three int32 XOR the face index of the motion.
using CollisionCacheKey = uint64_t;

struct CollisionCacheEntry
{
    Vector3f normal;
    Vector3f point;
    int32_t colliderInstanceID;
    int32_t receiverInstanceID;
};

struct CollisionCacheCell
{
    int32_t x, y, z;
};

class ParticleCollisionCache
{
  public:
    // The table's empty-slot key: a computed key equal to it is neither stored nor found.
    static constexpr CollisionCacheKey kEmptyKey = 0xFFFFFFFFFFFFFFFFull;
    // Past this many entries the cache starts again (its memory stays bounded; only queries are
    // lost).
    static constexpr size_t kMaxEntries = 65536;
    // The smallest cell size; a smaller or non-finite one is raised to it.
    static constexpr float kMinVoxelSize = 0.0001f;

    ParticleCollisionCache();
    ~ParticleCollisionCache();
    ParticleCollisionCache(const ParticleCollisionCache&) = delete;
    ParticleCollisionCache& operator=(const ParticleCollisionCache&) = delete;

    // Cells measure voxelSize in x and z and 4 x voxelSize in y, rounded toward minus infinity
    // (saturating at the int32 range).
    static CollisionCacheCell CellOf(const Vector3f& position, float voxelSize);
    // 0/1 +x/-x, 2/3 +y/-y, 4/5 +z/-z; ties go to x, then y; a zero component counts as negative.
    static int FaceIndexOf(const Vector3f& direction);
    static CollisionCacheKey KeyOf(const Vector3f& position, const Vector3f& direction, float voxelSize);
    static float SafeVoxelSize(float voxelSize);

    // The newest hit of the key wins. False only for the empty-slot key.
    bool Insert(const Vector3f& position, const Vector3f& direction, const Vector3f& normal, const Vector3f& point,
                int32_t colliderInstanceID, int32_t receiverInstanceID, float voxelSize);
    // On a hit the entry's fields are copied out; otherwise they are left alone.
    bool Lookup(const Vector3f& position, const Vector3f& direction, Vector3f& normal, Vector3f& point,
                int32_t& colliderInstanceID, int32_t& receiverInstanceID, float voxelSize) const;
    size_t Size() const;

  private:
    struct Table;
    Table* m_Table;
};
