/*
 * Builds triangle meshes, hulls and cooked bytes for the tests without needing a physics object.
 * Shape generators such as the cube and the bumpy grid fill plain vectors, a descriptor points
 * into those vectors, and cooking turns it into bytes. The mesh makers then read those bytes back
 * through an input stream into an object owned by a unique_ptr. A cooking or reading error in the
 * triangle path is recorded as a non-fatal test failure, so the helper still returns.
 */
#pragma once
// Meshes cooked straight into kit objects, byte streams over vectors and vector comparisons for
// the geometry and cooking tests.
#include "Platform/PhysX/Internal/MeshCooking.h"
#include "Platform/PhysX/PxGeometryQuery.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace geometrytest
{
using namespace physx;

class ByteInput : public PxInputStream
{
  public:
    // Keeps a reference to the vector, not a copy, so the vector must outlive the stream. The
    // limit is cut to the vector's size; a smaller one makes the stream end early, which is how
    // the tests imitate a truncated file.
    explicit ByteInput(const std::vector<PxU8>& bytes, size_t limit = SIZE_MAX)
        : m_Bytes(bytes), m_Limit(std::min(limit, bytes.size()))
    {
    }
    PxU32 read(void* destination, PxU32 count) override
    {
        // The position never passes the limit, so the subtraction cannot wrap. With 3 bytes left,
        // a request for 4 returns 3, and later requests return 0.
        const size_t n = std::min<size_t>(count, m_Limit - m_Position);
        if (n)
            std::memcpy(destination, m_Bytes.data() + m_Position, n);
        m_Position += n;
        return static_cast<PxU32>(n);
    }

  private:
    const std::vector<PxU8>& m_Bytes;
    size_t m_Limit;
    size_t m_Position = 0;
};

class ByteOutput : public PxOutputStream
{
  public:
    PxU32 write(const void* source, PxU32 count) override
    {
        const PxU8* p = static_cast<const PxU8*>(source);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    std::vector<PxU8> bytes;
};

// The descriptor only borrows the two vectors' storage. Both must stay alive and must not grow
// until cooking is done.
inline PxTriangleMeshDesc TriangleDesc(const std::vector<PxVec3>& vertices, const std::vector<PxU32>& indices)
{
    PxTriangleMeshDesc desc;
    desc.points.count = static_cast<PxU32>(vertices.size());
    desc.points.stride = sizeof(PxVec3);
    desc.points.data = vertices.data();
    // Three indices make one triangle, so 6 indices give 2; one or two left over at the end are
    // dropped by the division.
    desc.triangles.count = static_cast<PxU32>(indices.size() / 3);
    desc.triangles.stride = 3 * sizeof(PxU32);
    desc.triangles.data = indices.data();
    return desc;
}

inline std::vector<PxU8> CookTriangles(const PxTriangleMeshDesc& desc)
{
    std::vector<PxU8> bytes;
    std::string error;
    EXPECT_TRUE(cooking::CookTriangleMesh(desc, bytes, error)) << error;
    return bytes;
}

// The mesh is filled directly by the reader instead of a physics object, so the caller's
// unique_ptr is its sole owner. After a failed read the pointer is still not null, but the test is
// already marked as failed.
inline std::unique_ptr<PxTriangleMesh> MakeTriangleMesh(const std::vector<PxVec3>& vertices,
                                                        const std::vector<PxU32>& indices)
{
    const std::vector<PxU8> bytes = CookTriangles(TriangleDesc(vertices, indices));
    auto mesh = std::make_unique<PxTriangleMesh>();
    ByteInput input(bytes);
    std::string error;
    EXPECT_TRUE(cooking::ReadTriangleMesh(input, *mesh, error)) << error;
    return mesh;
}

inline std::vector<PxU8> CookHull(const std::vector<PxVec3>& points, PxU16 vertexLimit = 255, PxConvexFlags flags = 0,
                                  PxReal skinWidth = 0.025f, PxConvexMeshCookingResult::Enum* result = nullptr)
{
    PxConvexMeshDesc desc;
    desc.points.count = static_cast<PxU32>(points.size());
    desc.points.stride = sizeof(PxVec3);
    desc.points.data = points.data();
    // The flag that asks for a hull around loose points is always added, since no polygons are
    // given; callers pass just their extra flags.
    desc.flags = static_cast<PxConvexFlags>(flags | PxConvexFlag::eCOMPUTE_CONVEX);
    desc.vertexLimit = vertexLimit;
    PxCookingParams params{PxTolerancesScale()};
    params.skinWidth = skinWidth;
    std::vector<PxU8> bytes;
    std::string error;
    PxConvexMeshCookingResult::Enum condition;
    cooking::CookConvexMesh(desc, params, bytes, condition, error);
    if (result)
        *result = condition;
    return bytes;
}

inline std::unique_ptr<PxConvexMesh> MakeConvexMesh(const std::vector<PxVec3>& points, PxU16 vertexLimit = 255,
                                                    PxConvexFlags flags = 0, PxReal skinWidth = 0.025f)
{
    const std::vector<PxU8> bytes = CookHull(points, vertexLimit, flags, skinWidth);
    auto mesh = std::make_unique<PxConvexMesh>();
    ByteInput input(bytes);
    std::string error;
    EXPECT_TRUE(cooking::ReadConvexMesh(input, *mesh, error)) << error;
    return mesh;
}

inline std::vector<PxVec3> CubePoints(PxReal h)
{
    std::vector<PxVec3> points;
    // The three low bits of i pick the signs of x, y and z. For example i = 5 (binary 101) gives
    // (h, -h, h).
    for (int i = 0; i < 8; ++i)
        points.emplace_back(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
    return points;
}

// A square of side 2 in the plane y = 0 facing +Y, as two triangles.
inline void UnitQuad(std::vector<PxVec3>& vertices, std::vector<PxU32>& indices, PxReal y = 0, PxU32 base = 0)
{
    vertices.insert(vertices.end(), {{-1, y, -1}, {1, y, -1}, {1, y, 1}, {-1, y, 1}});
    // The order 0, 3, 2 winds so that the edge cross product points to +Y. Base is the number of
    // vertices already in the vector, so a second quad appended after the first passes 4.
    indices.insert(indices.end(), {base + 0, base + 3, base + 2, base + 0, base + 2, base + 1});
}

// A bumpy height grid of n x n cells (2 n^2 triangles) over [-size, size]^2 facing +Y.
inline void BumpyGrid(int n, PxReal size, std::vector<PxVec3>& vertices, std::vector<PxU32>& indices)
{
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
        {
            const PxReal fx = -size + 2 * size * x / n, fz = -size + 2 * size * z / n;
            vertices.emplace_back(fx, 0.3f * std::sin(fx * 1.7f) * std::cos(fz * 1.3f), fz);
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            // Each row holds n + 1 vertices. With n = 3, cell x = 2, z = 1 gives a = 6, b = 7, c =
            // 10 and d = 11. The indices count from 0, so the vertex vector must be empty on
            // entry.
            const PxU32 a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            indices.insert(indices.end(), {a, c, d, a, d, b});
        }
}

inline PxQuat RotationZ(PxReal degrees)
{
    // The quaternion takes radians, so 90 degrees becomes about 1.5708.
    return PxQuat(degrees * 3.14159265f / 180.0f, PxVec3(0, 0, 1));
}

// Copies both vectors first, so each argument is evaluated once, and reports each axis separately.
// The do/while wrapper lets the macro stand as one statement, even in an if without braces.
#define EXPECT_VEC_NEAR(expected, actual, tolerance)                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        const ::physx::PxVec3 e_ = (expected), a_ = (actual);                                                          \
        EXPECT_NEAR(e_.x, a_.x, tolerance);                                                                            \
        EXPECT_NEAR(e_.y, a_.y, tolerance);                                                                            \
        EXPECT_NEAR(e_.z, a_.z, tolerance);                                                                            \
    } while (0)
} // namespace geometrytest
