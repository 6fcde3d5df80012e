#pragma once
// Shape geometries: small value records naming a primitive or a cooked mesh with its scale.
#include "Platform/PhysX/PxMath.h"

namespace physx
{
// The kit's world limits: no geometry, cooked vertex or shape bound reaches further than this from
// its frame's origin (beyond it float spacing passes a decimetre and products overflow).
constexpr PxReal PX_MAX_GEOMETRY_EXTENT = 1.0e6f;

class PxConvexMesh;
class PxTriangleMesh;

struct PxGeometryType
{
    enum Enum : PxI32
    {
        eSPHERE,
        ePLANE,
        eCAPSULE,
        eBOX,
        eCONVEXMESH,
        eTRIANGLEMESH,
        eHEIGHTFIELD,
        eGEOMETRY_COUNT,
        eINVALID = -1
    };
};

class PxGeometry
{
  public:
    PxGeometryType::Enum getType() const { return mType; }

  protected:
    explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
    PxGeometryType::Enum mType;
};

class PxBoxGeometry : public PxGeometry
{
  public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& half) : PxGeometry(PxGeometryType::eBOX), halfExtents(half) {}
    PxBoxGeometry(PxReal hx, PxReal hy, PxReal hz) : PxBoxGeometry(PxVec3(hx, hy, hz)) {}
    bool isValid() const;
    PxVec3 halfExtents;
};

class PxSphereGeometry : public PxGeometry
{
  public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(PxReal r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    bool isValid() const;
    PxReal radius = 0;
};

// Along the local X axis: two hemispheres of `radius` at x = +-halfHeight.
class PxCapsuleGeometry : public PxGeometry
{
  public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(PxReal r, PxReal hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    bool isValid() const;
    PxReal radius = 0;
    PxReal halfHeight = 0;
};

// The plane x = 0 with +X as its normal; everything at x > 0 is outside.
class PxPlaneGeometry : public PxGeometry
{
  public:
    PxPlaneGeometry() : PxGeometry(PxGeometryType::ePLANE) {}
    bool isValid() const { return true; }
};

// Scale along the axes of `rotation`.
struct PxMeshScale
{
    PxVec3 scale{1.0f};
    PxQuat rotation;
    PxMeshScale() = default;
    explicit PxMeshScale(PxReal s) : scale(s) {}
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
    bool isIdentity() const { return scale == PxVec3(1.0f); }
    // The linear map vertex -> scaled vertex.
    PxMat33 toMat33() const;
};

class PxConvexMeshGeometry : public PxGeometry
{
  public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh)
    {
    }
    bool isValid() const;
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

struct PxMeshGeometryFlag
{
    enum Enum : PxU8
    {
        eDOUBLE_SIDED = 2
    };
};
using PxMeshGeometryFlags = PxU8;

class PxTriangleMeshGeometry : public PxGeometry
{
  public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale(),
                                    PxMeshGeometryFlags flags = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), meshFlags(flags), triangleMesh(mesh)
    {
    }
    bool isValid() const;
    PxMeshScale scale;
    PxMeshGeometryFlags meshFlags = 0;
    PxTriangleMesh* triangleMesh = nullptr;
};

// Whether the geometry of any kind is valid (false for kinds this kit does not have).
bool PxGeometryIsValid(const PxGeometry& geometry);

// Holds any one geometry by value.
class PxGeometryHolder
{
  public:
    PxGeometryHolder() : m_Box() {}
    PxGeometryHolder(const PxGeometry& geometry) { storeAny(geometry); }
    void storeAny(const PxGeometry& geometry);
    PxGeometryType::Enum getType() const { return any().getType(); }
    const PxGeometry& any() const { return m_Any; }
    PxBoxGeometry& box() { return m_Box; }
    const PxBoxGeometry& box() const { return m_Box; }
    PxSphereGeometry& sphere() { return m_Sphere; }
    const PxSphereGeometry& sphere() const { return m_Sphere; }
    PxCapsuleGeometry& capsule() { return m_Capsule; }
    const PxCapsuleGeometry& capsule() const { return m_Capsule; }
    PxPlaneGeometry& plane() { return m_Plane; }
    const PxPlaneGeometry& plane() const { return m_Plane; }
    PxConvexMeshGeometry& convexMesh() { return m_Convex; }
    const PxConvexMeshGeometry& convexMesh() const { return m_Convex; }
    PxTriangleMeshGeometry& triangleMesh() { return m_Triangle; }
    const PxTriangleMeshGeometry& triangleMesh() const { return m_Triangle; }

  private:
    union
    {
        PxGeometry m_Any;
        PxBoxGeometry m_Box;
        PxSphereGeometry m_Sphere;
        PxCapsuleGeometry m_Capsule;
        PxPlaneGeometry m_Plane;
        PxConvexMeshGeometry m_Convex;
        PxTriangleMeshGeometry m_Triangle;
    };
};
} // namespace physx
