// The light-probe cell walk: a position inside a tetrahedron gets non-negative weights summing to
// 1 after walking from another cell; hints outside the cells start at cell 0; no cells give no
// cell; outer cells answer (0, 0, 0, -1) below their triangle and t = 0 for a flat quadratic; and
// damaged cell data (probe or neighbour indices outside the arrays) is refused before any walk.
#include "Runtime/Lighting/LightProbeCells.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace
{
// Rows of the inverse of the matrix whose columns are a, b, c.
void InverseColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c, float out[9])
{
    const Vector3f r0 = Cross(b, c), r1 = Cross(c, a), r2 = Cross(a, b);
    const float det = Dot(a, r0);
    const Vector3f rows[3] = {r0 / det, r1 / det, r2 / det};
    for (int r = 0; r < 3; ++r)
    {
        out[r * 3 + 0] = rows[r].x;
        out[r * 3 + 1] = rows[r].y;
        out[r * 3 + 2] = rows[r].z;
    }
}

LightProbeCellRecord Tetrahedron(const LightProbeCells& set, int p0, int p1, int p2, int p3)
{
    LightProbeCellRecord cell;
    const int p[4] = {p0, p1, p2, p3};
    for (int k = 0; k < 4; ++k)
        cell.probes[k] = p[k];
    const Vector3f& v3 = set.positions[static_cast<size_t>(p3)];
    InverseColumns(set.positions[static_cast<size_t>(p0)] - v3, set.positions[static_cast<size_t>(p1)] - v3,
                   set.positions[static_cast<size_t>(p2)] - v3, cell.matrix);
    return cell;
}

// Two tetrahedra sharing the face (1, 2, 3): cell 0 with apex 0 at the origin side, cell 1 with
// apex 4 beyond the face.
LightProbeCells TwoTetrahedra()
{
    LightProbeCells set;
    for (const Vector3f& p :
         {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 1, 1)})
    {
        set.positions.push_back(p);
        set.hullNormals.push_back(Vector3f(0, 0, 0));
    }
    set.cells.push_back(Tetrahedron(set, 0, 1, 2, 3));
    set.cells.push_back(Tetrahedron(set, 4, 1, 2, 3));
    set.cells[0].neighbours[0] = 1; // opposite probe 0
    set.cells[1].neighbours[0] = 0;
    return set;
}
} // namespace

TEST(LightProbeCells, APositionInsideATetrahedronGetsNonNegativeWeightsSummingToOne)
{
    const LightProbeCells set = TwoTetrahedra();
    ASSERT_TRUE(ValidateLightProbeCells(set, 0));
    const struct
    {
        Vector3f position;
        int32_t hint, cell;
    } cases[] = {
        {Vector3f(0.1f, 0.2f, 0.3f), 0, 0},  {Vector3f(0.5f, 0.5f, 0.5f), 0, 1}, // walks across the shared face
        {Vector3f(0.5f, 0.5f, 0.5f), -5, 1}, {Vector3f(0.1f, 0.1f, 0.1f), 99, 0}, {Vector3f(0.1f, 0.1f, 0.1f), 1, 0},
    };
    for (const auto& c : cases)
    {
        int32_t hint = c.hint;
        float w[4], t;
        EXPECT_EQ(FindLightProbeCell(set, c.position, hint, w, t), c.cell) << c.hint;
        EXPECT_EQ(hint, c.cell);
        float sum = 0.0f;
        for (float v : w)
        {
            EXPECT_GE(v, -1e-6f);
            sum += v;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    // Outside every cell: the walk stops at the hull (no neighbour) with a negative weight.
    int32_t hint = 0;
    float w[4], t;
    EXPECT_EQ(FindLightProbeCell(set, Vector3f(-1, -1, -1), hint, w, t), 0);
    EXPECT_LT(std::min(std::min(w[0], w[1]), std::min(w[2], w[3])), 0.0f);
}

TEST(LightProbeCells, NoCellsGiveNoCell)
{
    LightProbeCells set;
    int32_t hint = 3;
    float w[4], t;
    EXPECT_EQ(FindLightProbeCell(set, Vector3f(0, 0, 0), hint, w, t), -1);
    EXPECT_EQ(hint, -1);
    EXPECT_TRUE(ValidateLightProbeCells(set, 0));
}

TEST(LightProbeCells, OuterCellsBelowTheirTriangleAndTheFlatQuadratic)
{
    LightProbeCells set;
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)})
    {
        set.positions.push_back(p);
        set.hullNormals.push_back(Vector3f(0, 0, -1));
    }
    LightProbeCellRecord cell;
    cell.probes[0] = 0, cell.probes[1] = 1, cell.probes[2] = 2, cell.probes[3] = -2; // quadratic
    set.cells.push_back(cell);
    ASSERT_TRUE(ValidateLightProbeCells(set, 0));
    float w[4], t = 5.0f;
    // dot(p - A, cross(C - A, B - A)) < 0: cross((0,1,0),(1,0,0)) = (0,0,-1), so z > 0 is below.
    GetOuterCellWeights(set, set.cells[0], Vector3f(0.2f, 0.2f, 1.0f), w, t);
    EXPECT_EQ(w[3], -1.0f);
    EXPECT_EQ(w[0] + w[1] + w[2], 0.0f);
    // a = b = 0 (a zero matrix and offset): t = 0, the triangle unmoved.
    GetOuterCellWeights(set, set.cells[0], Vector3f(0.2f, 0.3f, -1.0f), w, t);
    EXPECT_EQ(t, 0.0f);
    EXPECT_NEAR(w[1], 0.2f, 1e-6f);
    EXPECT_NEAR(w[2], 0.3f, 1e-6f);
    EXPECT_EQ(w[3], 0.0f);
}

TEST(LightProbeCells, DamagedCellDataIsRefusedWithAnError)
{
    const struct
    {
        const char* name;
        void (*damage)(LightProbeCells&);
    } cases[] = {
        {"probe index past the probes", [](LightProbeCells& s) { s.cells[0].probes[2] = 5; }},
        {"negative probe index of an inner corner", [](LightProbeCells& s) { s.cells[1].probes[1] = -7; }},
        {"neighbour past the cells", [](LightProbeCells& s) { s.cells[0].neighbours[3] = 2; }},
        {"neighbour below -1", [](LightProbeCells& s) { s.cells[1].neighbours[2] = -2; }},
        {"normals not one per probe", [](LightProbeCells& s) { s.hullNormals.pop_back(); }},
    };
    for (const auto& c : cases)
    {
        LightProbeCells set = TwoTetrahedra();
        c.damage(set);
        ConsoleCapture console;
        EXPECT_FALSE(ValidateLightProbeCells(set, 0)) << c.name;
        EXPECT_NE(console.Text().find("The light probe data is damaged"), std::string::npos) << c.name;
    }
    // The walk itself never follows a neighbour outside the cells.
    LightProbeCells set = TwoTetrahedra();
    set.cells[0].neighbours[0] = 40;
    int32_t hint = 0;
    float w[4], t;
    EXPECT_EQ(FindLightProbeCell(set, Vector3f(0.5f, 0.5f, 0.5f), hint, w, t), 0);
}
