/*
 * Checks a probe tetrahedralisation once and then walks it per position. FindLightProbeCell starts
 * at the caller's hint, computes the position's four weights in the current cell and steps across
 * the face opposite the lowest one until no weight is negative. Inner cells get their weights from
 * a stored matrix; outer cells first solve a polynomial for the extrusion t. The walk indexes
 * probes unchecked, so ValidateLightProbeCells must have accepted the set beforehand.
 */
#include "Runtime/Lighting/LightProbeCells.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include <cmath>
#include <cstdio>

bool ValidateLightProbeCells(const LightProbeCells& set, int32_t contextInstanceID)
{
    // Signed 64-bit counts keep the comparisons below signed, so a negative index stays negative
    // instead of turning into a huge unsigned one.
    const int64_t probeCount = static_cast<int64_t>(set.positions.size());
    const int64_t cellCount = static_cast<int64_t>(set.cells.size());
    const char* problem = nullptr;
    if (static_cast<int64_t>(set.hullNormals.size()) != probeCount)
        problem = "the hull normals are not one per probe";
    for (int64_t c = 0; c < cellCount && problem == nullptr; ++c)
    {
        const LightProbeCellRecord& cell = set.cells[static_cast<size_t>(c)];
        // The fourth entry of an outer cell is a marker, not an index: with 10 probes {4, 7, 9,
        // -1} passes and {4, 7, 10, -1} fails.
        const int corners = cell.probes[3] < 0 ? 3 : 4;
        for (int k = 0; k < corners; ++k)
            if (cell.probes[k] < 0 || cell.probes[k] >= probeCount)
                problem = "a cell names a probe that does not exist";
        for (int k = 0; k < 4; ++k)
            if (cell.neighbours[k] < -1 || cell.neighbours[k] >= cellCount)
                problem = "a cell names a neighbour that does not exist";
    }
    if (problem == nullptr)
        return true;
    char message[160];
    std::snprintf(message, sizeof message, "The light probe data is damaged (%s); it is not used.", problem);
    ErrorStringObject(message, contextInstanceID);
    return false;
}

namespace
{
double CubeRoot(double v)
{
    return v < 0.0 ? -std::cbrt(-v) : std::cbrt(v);
}

// The non-negative root of t^3 + a t^2 + b t + c (the smallest; the largest when none is).
float SolveCubic(double a, double b, double c)
{
    // Substituting t = x - B removes the square term and leaves x^3 + 3C x + 2E = 0; the sign of D
    // + E^2 tells how many real roots there are.
    const double B = a / 3.0;
    const double C = b / 3.0 - B * B;
    const double D = C * C * C;
    const double E = B * B * B - a * b / 6.0 + c / 2.0;
    // One real root, returned whatever its sign. For t^3 - 8: E = -4, s = 8, F = 2, result 2.
    if (D + E * E > 0.0)
    {
        const double s = std::sqrt(D + E * E) - E;
        const double F = CubeRoot(s);
        if (F == 0.0)
            return static_cast<float>(-B);
        return static_cast<float>(F - B - C / F);
    }
    const double r = CubeRoot(std::sqrt(-D));
    // Three real roots in trigonometric form. Rounding can push the quotient just past 1, where
    // acos gives NaN, hence the clamp. t^3 - 7t + 6 has the roots 2, -3 and 1, and 1 is returned.
    const double theta = std::acos(std::fmax(-1.0, std::fmin(1.0, -E / std::sqrt(-D))));
    double best = -1.0, largest = -1e300;
    for (int k = 0; k < 3; ++k)
    {
        const double root = (r - C / r) * std::cos((theta + 2.0 * M_PI * k) / 3.0) - B;
        largest = std::fmax(largest, root);
        if (root >= 0.0 && (best < 0.0 || root < best))
            best = root;
    }
    return static_cast<float>(best >= 0.0 ? best : largest);
}

// Takes the root with the positive square root, the larger one when a > 0: (1, -3, 2) gives 2. A
// near-zero a falls back to the linear equation; without a real root the triangle stays unmoved at
// t = 0.
float SolveQuadratic(float a, float b, float c)
{
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0.0f;
    return (std::sqrt(discriminant) - b) / (2.0f * a);
}
} // namespace

void GetOuterCellWeights(const LightProbeCells& set, const LightProbeCellRecord& cell, const Vector3f& p,
                         float weights[4], float& t)
{
    const Vector3f& A = set.positions[static_cast<size_t>(cell.probes[0])];
    const Vector3f& B = set.positions[static_cast<size_t>(cell.probes[1])];
    const Vector3f& C = set.positions[static_cast<size_t>(cell.probes[2])];
    // Weight 3 is the sole negative one here, which sends the walk through neighbours[3]. t keeps
    // the caller's value.
    if (Dot(p - A, Cross(C - A, B - A)) < 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        return;
    }
    const float* m = cell.matrix;
    // The cubic form reads these as t^3 + a t^2 + b t + c, the quadratic one as a t^2 + b t + c.
    const float a = m[0] * p.x + m[1] * p.y + m[2] * p.z + cell.offset.x;
    const float b = m[3] * p.x + m[4] * p.y + m[5] * p.z + cell.offset.y;
    const float c = m[6] * p.x + m[7] * p.y + m[8] * p.z + cell.offset.z;
    t = cell.probes[3] == -1 ? SolveCubic(a, b, c) : SolveQuadratic(a, b, c);
    const Vector3f w = TriangleBarycentricCoordinates(A + set.hullNormals[static_cast<size_t>(cell.probes[0])] * t,
                                                      B + set.hullNormals[static_cast<size_t>(cell.probes[1])] * t,
                                                      C + set.hullNormals[static_cast<size_t>(cell.probes[2])] * t, p);
    weights[0] = w.x, weights[1] = w.y, weights[2] = w.z, weights[3] = 0.0f;
}

int32_t FindLightProbeCell(const LightProbeCells& set, const Vector3f& p, int32_t& hint, float weights[4], float& t)
{
    const int32_t count = static_cast<int32_t>(set.cells.size());
    weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
    t = 0.0f;
    if (count == 0)
    {
        hint = -1;
        return -1;
    }
    int32_t cellIndex = hint >= 0 && hint < count ? hint : 0;
    int32_t previous = -1, beforePrevious = -1;
    for (int32_t step = 0; step < count; ++step)
    {
        const LightProbeCellRecord& cell = set.cells[static_cast<size_t>(cellIndex)];
        if (cell.probes[3] < 0)
            GetOuterCellWeights(set, cell, p, weights, t);
        else
        {
            const Vector3f d = p - set.positions[static_cast<size_t>(cell.probes[3])];
            const float* m = cell.matrix;
            weights[0] = m[0] * d.x + m[1] * d.y + m[2] * d.z;
            weights[1] = m[3] * d.x + m[4] * d.y + m[5] * d.z;
            weights[2] = m[6] * d.x + m[7] * d.y + m[8] * d.z;
            // The four weights sum to 1, so the last is what the others leave: 0.2, 0.3 and 0.4
            // give 0.1.
            weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        }
        hint = cellIndex;
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            break;
        // On a walk 5, 8, 5 the second visit to 5 stops here; longer loops end at the step limit.
        if (cellIndex == beforePrevious)
            break; // oscillating between two cells
        // The lowest weight names the face to cross: (0.6, -0.3, 0.9, -0.2) leaves through side 1.
        int side;
        if (weights[0] < weights[1] && weights[0] < weights[2] && weights[0] < weights[3])
            side = 0;
        else if (weights[1] < weights[2] && weights[1] < weights[3])
            side = 1;
        else
            side = weights[3] > weights[2] ? 2 : 3;
        const int32_t next = cell.neighbours[side];
        if (next < 0 || next >= count)
            break; // the hull's outside, or a neighbour that does not exist
        beforePrevious = previous;
        previous = cellIndex;
        cellIndex = next;
    }
    // The hint, not cellIndex: when the steps run out, cellIndex already names a cell whose
    // weights were not computed.
    return hint;
}
