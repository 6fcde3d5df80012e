#pragma once
// Merges vertices with identical positions and rewrites a 16-bit index buffer to the merged ones.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

// Welding serves meshes of at most this many vertices (16-bit indices).
constexpr size_t kMaxWeldVertices = 65536;

// True when at least one vertex was merged (vertices shortened, indices rewritten); false when all
// positions were distinct (remap is the identity) or when the mesh has more vertices than 16-bit
// indices address (nothing changes, remap is left empty, an error is logged).
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
