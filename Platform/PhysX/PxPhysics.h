#pragma once
// The physics object: makes scenes, actors, materials and meshes, and the extension library's
// start and end.
#include "Platform/PhysX/PxFoundation.h"
#include "Platform/PhysX/PxMath.h"

#include <vector>

namespace physx
{
class PxScene;
struct PxSceneDesc;
class PxRigidStatic;
class PxRigidDynamic;
class PxMaterial;
class PxTriangleMesh;
class PxConvexMesh;
class PxHeightField;
struct PxHeightFieldDesc;

struct PxTolerancesScale
{
    PxReal length = 1.0f;
    PxReal mass = 1000.0f;
    PxReal speed = 10.0f;
    bool isValid() const { return length > 0 && mass > 0; }
};

class PxPhysics
{
  public:
    void release();
    PxFoundation& getFoundation() const { return *m_Foundation; }
    const PxTolerancesScale& getTolerancesScale() const { return m_Scale; }

    PxScene* createScene(const PxSceneDesc& desc);
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    // At most 65535 live materials; null (with an error) past that, or for a negative or non-finite
    // friction or restitution (restitution above 1 is clamped).
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    PxU32 getNbMaterials() const { return static_cast<PxU32>(m_Materials.size()); }
    // In creation order: index 0 is the first material made.
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    // From cooked bytes; null (with an error) when the bytes are not a complete cooked mesh.
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
    PxConvexMesh* createConvexMesh(PxInputStream& stream);
    // Height fields are not supported by this kit: always null.
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc);

    // Kit-internal.
    PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale);
    ~PxPhysics();
    void forgetMaterial(PxMaterial* material);
    void forgetScene(PxScene* scene);
    std::vector<PxMaterial*> m_Materials;
    std::vector<PxScene*> m_Scenes;

  private:
    PxFoundation* m_Foundation;
    PxTolerancesScale m_Scale;
};

// Null when the version differs or a physics object exists already.
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
// Height-field collision is not part of this kit; registering it does nothing.
void PxRegisterHeightFields(PxPhysics& physics);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();
} // namespace physx
