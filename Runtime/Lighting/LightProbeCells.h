#pragma once
// The light-probe tetrahedralisation and the walk that finds the cell around a position: inner
// cells are tetrahedra of four probes, outer cells triangles of the hull extruded along the probes'
// hull normals. The cells come from files: a set whose probe or neighbour indices point outside its
// arrays is refused before use (ValidateLightProbeCells), and the walk stops at a neighbour it
// cannot follow. Read-only after loading; any thread may walk.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

struct LightProbeCellRecord
{
    // A negative fourth index marks an outer cell: -1 the cubic form, other negatives the quadratic.
    int32_t probes[4] = {0, 0, 0, 0};
    // The neighbour opposite each vertex; -1 none.
    int32_t neighbours[4] = {-1, -1, -1, -1};
    // Inner cells: rows giving the first three weights of (p - vertex 3). Outer cells: (a, b, c) of
    // the polynomial in t = matrix x p + offset.
    float matrix[9] = {};
    Vector3f offset = Vector3f(0.0f, 0.0f, 0.0f);
};

struct LightProbeCells
{
    dynamic_array<LightProbeCellRecord> cells{kMemDefault};
    dynamic_array<Vector3f> hullNormals{kMemDefault}; // one per probe
    dynamic_array<Vector3f> positions{kMemDefault};   // one per probe
};

// False, with an error naming `context`, when a probe index is outside [0, probe count) (the
// fourth of an outer cell aside), a neighbour outside [-1, cell count), or the normals and positions
// are not one per probe.
bool ValidateLightProbeCells(const LightProbeCells& cells, int32_t contextInstanceID);

// The cell around `position`, starting at `hint` (cell 0 when outside the cells), which receives
// the cell found; -1 with no cells. `weights` are the last weights computed (negative entries when
// the walk stopped early); `t` the outer cell's extrusion.
int32_t FindLightProbeCell(const LightProbeCells& cells, const Vector3f& position, int32_t& hint, float weights[4],
                           float& t);

// An outer cell's weights: (0, 0, 0, -1) below the triangle's plane, else the barycentric weights
// in the triangle moved out by t along the hull normals, fourth 0.
void GetOuterCellWeights(const LightProbeCells& cells, const LightProbeCellRecord& cell, const Vector3f& position,
                         float weights[4], float& t);
