#pragma once
// Collision meshes of Mesh assets: the collision data is taken from the mesh (strips made lists,
// indices checked against the data, positions welded) and cooked into the kit's triangle mesh or
// convex hull. The physics module offers CreateKitMesh and CookMeshToBytes to the engine; the
// mesh's collision cache and mesh colliders use them. Safe on any thread: the cooking parameters
// are changed and put back under one lock.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

class Mesh;
class Matrix4x4f;
namespace physx
{
class PxOutputStream;
}

// "Mesh asset path \"\" Mesh name \"<name>\"", after the scene path of the mesh's owner when it
// has one (the context of every collision-data message).
core::string MeshCollisionContextText(Mesh& mesh);

// Positions (welded), triangle-list indices of every sub-mesh, and the remap of each extracted
// vertex to its welded one. False, with an error naming the mesh, for data that cannot collide.
// A mesh of more than kMaxWeldVertices vertices is not welded (one warning per mesh naming it):
// its positions as they are, the remap empty.
bool ExtractCollisionData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                          dynamic_array<uint16_t>& remap);

// Extracts, transforms by `matrix` when `scaleFlags` is non-zero and cooks into `stream`.
bool CookMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int32_t scaleFlags,
              physx::PxOutputStream& stream);

// A kit convex mesh or triangle mesh (the caller owns the creator's reference), or null.
void* CreateKitMeshFromMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int32_t scaleFlags,
                            float skinWidth);

// The cooked bytes of the unscaled mesh; `out` is emptied on failure.
bool CookMeshToByteArray(Mesh& mesh, bool convex, bool inflate, bool forTarget, dynamic_array<uint8_t>& out);
