#pragma once
// Cooking and reading of the kit's mesh bytes, apart from the kit's objects so each side can be
// tested alone. The format is little-endian: a 4-byte magic, a version word, the counts, the arrays
// and an FNV-1a checksum of every byte before it. Readers check every count and index before use and
// grow their arrays only as bytes actually arrive.
#include "Platform/PhysX/PxCooking.h"

#include <string>
#include <vector>

namespace physx::cooking
{
constexpr PxU32 kTriangleMeshMagic = 0x4D545654u; // "TVTM"
constexpr PxU32 kConvexMeshMagic = 0x56435654u;   // "TVCV"
constexpr PxU32 kFormatVersion = 1;
constexpr PxU32 kMaxMeshVertices = 1u << 22;
constexpr PxU32 kMaxMeshTriangles = 1u << 22;
constexpr PxU32 kMaxLeafTriangles = 4;
constexpr PxU32 kMaxHullVertices = 255;

bool CookTriangleMesh(const PxTriangleMeshDesc& desc, std::vector<PxU8>& bytes, std::string& error);
bool CookConvexMesh(const PxConvexMeshDesc& desc, const PxCookingParams& params, std::vector<PxU8>& bytes,
                    PxConvexMeshCookingResult::Enum& result, std::string& error);
bool ReadTriangleMesh(PxInputStream& stream, PxTriangleMesh& mesh, std::string& error);
bool ReadConvexMesh(PxInputStream& stream, PxConvexMesh& mesh, std::string& error);

// FNV-1a over the bytes; the last four bytes of a cooked mesh hold it for everything before them.
PxU32 Checksum(const PxU8* data, size_t size);
// Unit density mass, inertia about the centre of mass and the centre of a closed polygon mesh.
void ComputeHullMass(const std::vector<PxVec3>& vertices, const std::vector<PxHullPolygon>& polygons,
                     const std::vector<PxU8>& indices, PxReal& mass, PxMat33& inertia, PxVec3& centerOfMass);
} // namespace physx::cooking
