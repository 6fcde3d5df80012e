#pragma once
// Cooking: turns source vertices and triangles into the kit's mesh data, written to a stream in the
// kit's own byte format, which PxPhysics::createTriangleMesh / createConvexMesh read back (and
// refuse when damaged).
#include "Platform/PhysX/PxMeshes.h"
#include "Platform/PhysX/PxPhysics.h"

namespace physx
{
struct PxBoundedData
{
    PxU32 count = 0;
    PxU32 stride = 0;
    const void* data = nullptr;
};

struct PxMeshFlag
{
    enum Enum : PxU16
    {
        eFLIPNORMALS = 1,
        e16_BIT_INDICES = 2
    };
};
using PxMeshFlags = PxU16;

struct PxTriangleMeshDesc
{
    PxBoundedData points;    // PxVec3
    PxBoundedData triangles; // three indices, 16 or 32 bits each (flags)
    PxMeshFlags flags = 0;
    PxReal convexEdgeThreshold = 0.001f;
    bool isValid() const;
};

struct PxConvexFlag
{
    enum Enum : PxU16
    {
        eCOMPUTE_CONVEX = 4,
        eINFLATE_CONVEX = 8
    };
};
using PxConvexFlags = PxU16;

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxBoundedData polygons;
    PxBoundedData indices;
    PxConvexFlags flags = 0;
    PxU16 vertexLimit = 256;
    bool isValid() const;
};

struct PxConvexMeshCookingResult
{
    enum Enum
    {
        eSUCCESS,
        eZERO_AREA_TEST_FAILED,
        ePOLYGONS_LIMIT_REACHED,
        eFAILURE
    };
};

struct PxPlatform
{
    enum Enum
    {
        ePC,
        eXENON,
        ePLAYSTATION3,
        eARM
    };
};

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale)
        : skinWidth(0.025f * scale.length), areaTestEpsilon(0.06f * scale.length * scale.length), scale(scale)
    {
    }
    PxReal skinWidth;
    PxReal areaTestEpsilon;
    PxPlatform::Enum targetPlatform = PxPlatform::eARM;
    PxReal meshWeldTolerance = 0;
    PxTolerancesScale scale;
};

class PxCooking
{
  public:
    void release();
    void setParams(const PxCookingParams& params) { m_Params = params; }
    const PxCookingParams& getParams() const { return m_Params; }
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const;
    // The hull of the points (quickhull), at most vertexLimit vertices; inflation by skinWidth.
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream,
                        PxConvexMeshCookingResult::Enum* condition = nullptr) const;

  private:
    friend PxCooking* PxCreateCooking(PxU32, PxFoundation&, const PxCookingParams&);
    explicit PxCooking(const PxCookingParams& params) : m_Params(params) {}
    PxCookingParams m_Params;
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);
} // namespace physx
