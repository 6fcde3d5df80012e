#pragma once
// Triangle strips of 16-bit indices as indexed triangle lists. Degenerate triangles (two equal
// indices) are dropped; odd strip positions swap their first two indices so every triangle keeps
// the winding of the strip's first one.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

int CountStripTriangles(const uint16_t* indices, int count);
// Writes 3 x CountStripTriangles indices.
void StripToTriangles(const uint16_t* indices, int count, uint16_t* out);
// Appends the triangles as 32-bit indices; the list is unchanged when the strip has none.
void AppendStripTriangles(const uint16_t* indices, int count, dynamic_array<int32_t>& out);
