// The CPU side of a mesh: strips, script operations and their checks, derived data.
#include "Runtime/MeshData/MeshGeometry.h"
#include "Runtime/MeshData/TriangleStrips.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/MeshData/MeshGeometryBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Copies into a std::vector so that a failed comparison with an expected list can show both sides
// element by element.
std::vector<int32_t> ToVector(const dynamic_array<int32_t>& values)
{
    return std::vector<int32_t>(values.begin(), values.end());
}

// A geometry that records what it tells its owner.
class RecordingGeometry : public MeshGeometry
{
  public:
    RecordingGeometry() : MeshGeometry(kMemVertexData) {}
    // The counters start at zero with each object and are not reset, so a test that builds the
    // mesh with setters first has those notifications counted as well.
    int modified = 0;
    int boundsModified = 0;

  protected:
    void NotifyGeometryUsers(MeshNotification n) override
    {
        // Whatever is not a plain modification is counted as a bounds change, so a further
        // notification value would land in the bounds counter unless it gets its own branch.
        if (n == kMeshNotifyModified)
            ++modified;
        else
            ++boundsModified;
    }
    const char* GetGeometryName() const override { return "Recorded"; }
};

// A quad of four vertices in the XY plane with two triangles (counter-clockwise from +Z).
void MakeQuad(MeshGeometry& mesh)
{
    // The square spans 0 to 1 in x and y, so its bounds have extent 0.5 on both axes. Several
    // tests rely on that number.
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 4);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // A fatal assertion in a helper leaves only the helper. A test that called it goes on with
    // whatever the mesh holds by then.
    ASSERT_TRUE(mesh.SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
}
} // namespace

// The three strip functions have to agree: the count sizes the output, one conversion fills a
// buffer of that size and the other appends to a list. Each case runs through all of them.
TEST(TriangleStrips, DropsDegenerateTrianglesAndKeepsTheWinding)
{
    struct Case
    {
        std::vector<uint16_t> strip;
        std::vector<int32_t> triangles;
    };
    // In the first strip the second triangle starts at an odd place, so (1, 2, 3) is written as
    // (2, 1, 3) to keep the facing. In the second, (1, 2, 2) and (2, 2, 3) repeat a vertex and
    // vanish, yet they still count for parity: (2, 3, 4) starts at place 3 and comes out as (3, 2,
    // 4). Fewer than three indices give nothing.
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1}, {}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        const int count = static_cast<int>(c.strip.size());
        EXPECT_EQ(static_cast<int>(c.triangles.size() / 3), CountStripTriangles(c.strip.data(), count));
        // The buffer has exactly the expected length, which is what makes the count checked above
        // matter: a conversion that emitted more triangles would write past its end.
        std::vector<uint16_t> narrow(c.triangles.size());
        StripToTriangles(c.strip.data(), count, narrow.data());
        EXPECT_EQ(std::vector<int32_t>(narrow.begin(), narrow.end()), c.triangles);
        dynamic_array<int32_t> list(kMemTempAlloc);
        // A value already in the list must survive in front, since the function appends and does
        // not replace.
        list.push_back(-7);
        AppendStripTriangles(c.strip.data(), count, list);
        std::vector<int32_t> expected = {-7};
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(expected, ToVector(list));
    }
}

// Both refusals leave the mesh as large as it was: a count past the limit, and a count so small
// that a stored index would name a vertex that is gone.
TEST(MeshGeometry, VertexCountLimitAndShrinkingBelowAnIndexInUse)
{
    RecordingGeometry mesh;
    std::vector<Vector3f> positions(65536, Vector3f(1, 2, 3));
    ConsoleCapture log;
    // 65535 is the largest count accepted, which keeps vertex numbers between 0 and 65534. One
    // vertex more is refused with a message and the count stays.
    mesh.SetVertices(positions.data(), 65535);
    EXPECT_EQ(65535u, mesh.GetVertexCount());
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    mesh.SetVertices(positions.data(), 65536);
    EXPECT_TRUE(log.Contains("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
    EXPECT_EQ(65535u, mesh.GetVertexCount());

    RecordingGeometry quad;
    MakeQuad(quad);
    log.Clear();
    // The quad's second triangle names vertex 3, so with three vertices that index would point
    // past the end.
    quad.SetVertices(positions.data(), 3);
    EXPECT_TRUE(log.Contains("Mesh.vertices is too small."));
    EXPECT_EQ(4u, quad.GetVertexCount());
}

// Bounds follow the vertex count, not the positions: writing new positions over the same number of
// vertices leaves the box alone, so a caller that moves points has to ask for a recalculation.
TEST(MeshGeometry, SameVertexCountKeepsBoundsAndAnotherCountRecalculates)
{
    RecordingGeometry mesh;
    MakeQuad(mesh);
    EXPECT_FLOAT_EQ(0.5f, mesh.GetLocalAABB().m_Extent.x);
    // Two corners move from x = 1 to x = 4, which would make the extent 2 if the bounds were
    // recalculated.
    const Vector3f moved[4] = {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}};
    mesh.SetVertices(moved, 4);
    EXPECT_FLOAT_EQ(0.5f, mesh.GetLocalAABB().m_Extent.x) << "same count: bounds stay";
    const Vector3f five[5] = {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    mesh.SetVertices(five, 5);
    // Five vertices in place of four trigger the recalculation: x now runs from 0 to 4, and half
    // of that is 2.
    EXPECT_FLOAT_EQ(2.0f, mesh.GetLocalAABB().m_Extent.x);
}

namespace
{
// Compares floats by pattern instead of by value. With == a positive and a negative zero are equal
// and a NaN differs from itself, so neither a lost sign nor a matching NaN could be checked.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Long lists of positions whose walk goes in runs: spread values, then the lowest corner first with a
// NaN in the second quarter after it (the NaN's run must stand alone), NaNs on the quarters' edges and
// at the end, and zeros of both signs in turn.
std::vector<std::vector<Vector3f>> LongPositionLists(uint32_t n)
{
    // The multipliers scatter the values so that the extremes are not simply at the ends of the
    // list. x stays within -50 to 50, y within -11 to 11 and z within -6 to 6, which lets the
    // planted values of 500 and 900 stand out.
    std::vector<Vector3f> spread(n);
    for (uint32_t i = 0; i < n; ++i)
        spread[i] =
            Vector3f(float((i * 37) % 101) - 50.0f, float((i * 53) % 89) * 0.25f - 11.0f, float((i * 7) % 13) - 6.0f);
    // The planted places and the division by this number below need a list long enough that a
    // quarter is not 0 and 2 * quarter + 3 is still inside. The shortest list used, 31, gives a
    // quarter of 7 and a last planted place of 21.
    const uint32_t quarter = n / 4;
    std::vector<std::vector<Vector3f>> lists(5, spread);
    // With 32 vertices the quarter is 8, so x turns NaN at vertex 9 and y at vertex 19. The -500
    // in x and in y must be forgotten from there on, while the -500 in z must last to the end. A
    // walk that merged its runs without regard to the NaN would bring the old corner back.
    lists[1][0] = Vector3f(-500, -500, -500);
    lists[1][quarter + 1].x = NAN;
    lists[1][2 * quarter + 3].y = NAN;
    // With 32 vertices these are 7, 8, 16, 23 and 24: the last vertex of one quarter and the first
    // of the next. Odd places lose y as well, even ones carry an extreme y, so the axes do not
    // reset together.
    for (uint32_t at : {quarter - 1, quarter, 2 * quarter, 3 * quarter - 1, 3 * quarter})
        lists[2][at] = Vector3f(NAN, at % 2 ? NAN : -900.0f, 900.0f);
    // No vertex follows to restart the corner after this NaN, so the extremes put just before it
    // must not show up in the result.
    lists[3][n - 1] = Vector3f(NAN, NAN, NAN);
    lists[3][n - 2] = Vector3f(-900, 900, -900);
    // x changes sign at each vertex, y has a negative zero at every third, and z keeps one sign
    // for a whole quarter and then flips. The choice between equal zeros is thereby tested inside
    // a run and between runs.
    for (uint32_t i = 0; i < n; ++i)
        lists[4][i] = Vector3f(i % 2 ? -0.0f : 0.0f, i % 3 ? 0.0f : -0.0f, (i / quarter) % 2 ? -0.0f : 0.0f);
    return lists;
}
} // namespace

// The bounds walk keeps the one-lane Min and Max choices: on ties of zeros of either sign and on NaN
// positions (which reset the running corner) it gives the bits of the plain fold, for positions alone,
// interleaved with normals and set with texture coordinates together, the extremes at the first and
// the last vertex, short lists and long ones walked in runs (NaNs on the runs' edges and the copy's
// blocks).
TEST(MeshGeometry, BoundsGiveThePlainFoldsBits)
{
    // Short lists put ties of both zeros, NaNs on different axes and a single vertex where the
    // outcome can be worked out by hand.
    std::vector<std::vector<Vector3f>> cases = {
        {{-5, 0, 3}, {1, 2, 0}, {0, -0.0f, 1}, {2, 9, -0.0f}},
        {{0, 0, 0}, {-0.0f, -0.0f, -0.0f}, {0, 0, 0}},
        {{1, 1, 1}, {NAN, 2, -3}, {0.5f, NAN, 4}, {-1, 0, NAN}, {3, 3, 3}},
        {{7, 8, 9}},
    };
    // 31, 32 and 33 are just below, at and just above a power of two, and 1027 is not a multiple
    // of four, so leftovers after whole groups of vertices are covered too.
    for (uint32_t n : {31u, 32u, 33u, 1000u, 1027u})
        for (std::vector<Vector3f>& list : LongPositionLists(n))
            cases.push_back(std::move(list));
    // The modes differ in how positions lie in memory and in which call computes the box, while
    // the expected bits are the same for all of them.
    enum Mode
    {
        kAlone,
        kWithNormals,
        kTogether
    };
    for (Mode mode : {kAlone, kWithNormals, kTogether})
        for (size_t c = 0; c < cases.size(); ++c)
        {
            const std::vector<Vector3f>& v = cases[c];
            const bool withNormals = mode == kWithNormals;
            RecordingGeometry mesh;
            if (mode == kTogether)
            {
                const std::vector<float> uv(2 * v.size(), 0.5f);
                // Each source gives the channel, its first float, the floats per vertex and the
                // vertex count. Passing the address of the first x reads the vectors as tightly
                // packed floats and needs a list that is not empty.
                const MeshGeometry::FloatChannelSource sources[2] = {{kShaderChannelVertex, &v[0].x, 3, v.size()},
                                                                     {kShaderChannelTexCoord0, uv.data(), 2, v.size()}};
                // There is no call to recalculate here: on a new mesh this call has to leave the
                // right bounds by itself.
                mesh.SetFloatChannels(sources, 2);
            }
            else
            {
                mesh.SetVertices(v.data(), v.size());
                if (withNormals)
                {
                    const std::vector<Vector3f> normals(v.size(), Vector3f(0, 0, 1));
                    mesh.SetNormals(normals.data(), normals.size());
                }
                // Asked for after the normals are in, so that in the second mode the walk has to
                // step over them to reach each position.
                mesh.RecalculateBounds();
            }
            // Starting from the first vertex and folding it in once more changes nothing, and a
            // list of one vertex needs no special case. The order of the arguments below matters,
            // because it decides which zero wins and what a NaN does.
            Vector3f lo = v[0], hi = v[0];
            for (const Vector3f& p : v)
            {
                lo = Min(lo, p);
                hi = Max(hi, p);
            }
            const Vector3f center = (lo + hi) * 0.5f, extent = (hi - lo) * 0.5f;
            const AABB& box = mesh.GetLocalAABB();
            for (int a = 0; a < 3; ++a)
            {
                EXPECT_EQ(Bits(box.m_Center[a]), Bits(center[a])) << "case " << c << " axis " << a << " " << mode;
                EXPECT_EQ(Bits(box.m_Extent[a]), Bits(extent[a])) << "case " << c << " axis " << a << " " << mode;
            }
        }
}

// One call after another breaks a single rule, and each must be refused with its own message and
// without touching the six indices already stored.
TEST(MeshGeometry, SetIndicesChecksInOrder)
{
    RecordingGeometry mesh;
    MakeQuad(mesh);
    const uint16_t four[4] = {0, 1, 2, 3};
    const uint32_t past[3] = {0, 1, 4};
    struct Case
    {
        const void* indices;
        uint32_t count;
        int subMesh;
        int topology;
        uint32_t flags;
        const char* message;
    };
    // The mesh has four vertices and one sub-mesh, so sub-mesh 1 and vertex 4 are each the first
    // value out of range. The last case passes no flags, because its indices are 32 bits wide.
    const Case cases[] = {
        {nullptr, 3, 0, 0, kMeshIndices16Bit, "failed setting triangles. triangles is NULL"},
        {four, 3, 1, 0, kMeshIndices16Bit, "Failed setting triangles. Submesh index is out of bounds."},
        {four, 4, 0, kMeshTopologyTriangles, kMeshIndices16Bit,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {past, 3, 0, 0, 0,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: "
         "4"},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture log;
        EXPECT_FALSE(mesh.SetIndices(c.indices, c.count, c.subMesh, c.topology, c.flags));
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        EXPECT_EQ(6u, mesh.GetIndexCount());
    }
    // The four indices refused as triangles are accepted as one quad: divisibility is judged by
    // the topology passed in, although the sub-mesh still holds triangles at that moment.
    EXPECT_TRUE(mesh.SetIndices(four, 4, 0, kMeshTopologyQuads, kMeshIndices16Bit)) << "the call's topology counts";
}

// A sub-mesh's vertex range spans the indices it stores, its bounds only the vertices they name (the
// ones between them and outside left out), folded as the plain Min and Max do (a NaN resets the corner),
// whether the indices come 32 or 16 bits wide.
TEST(MeshGeometry, SubMeshRangeAndBoundsFollowTheIndicesTheyName)
{
    // Vertices 0 and 6 lie outside the range the indices span and vertex 2 lies inside it but is
    // not named. Their large coordinates would show at once if the box were taken over the range.
    const Vector3f positions[7] = {{-90, -90, -90}, {1, 2, 3},  {40, 40, 40}, {-1, 5, NAN},
                                   {2, -0.0f, 0},   {0, 0, -4}, {90, 90, 90}};
    // The smallest index is 1 and the largest 5, hence a first vertex of 1 and a count of 5.
    // Vertex 3 is named first, so its NaN in z is replaced by later vertices and z ends between -4
    // and 3.
    const uint32_t wide[6] = {3, 1, 4, 4, 1, 5};
    const uint16_t narrow[6] = {3, 1, 4, 4, 1, 5};
    for (const void* indices : {static_cast<const void*>(wide), static_cast<const void*>(narrow)})
    {
        RecordingGeometry mesh;
        mesh.SetVertices(positions, 7);
        ASSERT_TRUE(mesh.SetIndices(indices, 6, 0, kMeshTopologyTriangles,
                                    indices == narrow ? uint32_t(kMeshIndices16Bit) : 0u));
        EXPECT_EQ(1u, mesh.GetSubMesh(0).firstVertex);
        EXPECT_EQ(5u, mesh.GetSubMesh(0).vertexCount);
        // An inside-out infinite box is the neutral start: the first vertex replaces both corners.
        // Starting from a vertex would also work, but this follows the order of the indices alone.
        Vector3f lo(INFINITY, INFINITY, INFINITY), hi = lo * -1.0f;
        for (uint32_t i : wide)
        {
            lo = Min(lo, positions[i]);
            hi = Max(hi, positions[i]);
        }
        const AABB& box = mesh.GetSubMesh(0).localAABB;
        for (int a = 0; a < 3; ++a)
        {
            const float center = (lo[a] + hi[a]) * 0.5f, extent = (hi[a] - lo[a]) * 0.5f;
            // A NaN is unequal to itself, so whether both sides are NaN is compared first and the
            // values only when they are numbers.
            EXPECT_EQ(std::isnan(center), std::isnan(box.m_Center[a])) << a;
            if (!std::isnan(center))
            {
                EXPECT_EQ(center, box.m_Center[a]) << a;
                EXPECT_EQ(extent, box.m_Extent[a]) << a;
            }
        }
        // Storage is 16 bits per index whichever width was passed, so both runs are compared with
        // the narrow list.
        uint16_t stored[6];
        std::memcpy(stored, mesh.GetSubMeshIndexData(0), sizeof stored);
        EXPECT_EQ(0, std::memcmp(stored, narrow, sizeof stored));
    }
}

// A list of quads (4q, 4q+1, 4q+2, 4q+1, 4q+2, 4q+3 from a first vertex) has its bounds walked along
// its vertices, not through its indices: the bits are the fold through the indices for every list of
// positions (NaNs on the runs' edges, zeros of both signs), from the first vertex or a later one, whole
// or part of the mesh, a few quads or many; a list one index off takes the walk through the indices.
TEST(MeshGeometry, QuadListBoundsAreTheFoldThroughItsIndices)
{
    struct Case
    {
        uint32_t first, quads;
        int offAt; // an index moved one vertex on, or none
    };
    // 250 quads from vertex 0 use all 1000 vertices, and the others start later or stop earlier.
    // The offsets break the pattern in different places: place 5 turns index 3 of the first quad
    // into 4, place 700 falls in quad 116 and turns 466 into 467, and place 599 is the last index
    // of 100 quads and turns 407 into 408.
    const Case cases[] = {{0, 250, -1}, {0, 1, -1},    {0, 5, -1},  {4, 200, -1},
                          {3, 9, -1},   {0, 250, 700}, {0, 250, 5}, {8, 100, 599}};
    for (const std::vector<Vector3f>& positions : LongPositionLists(1000))
        for (const Case& c : cases)
            for (bool wide : {false, true})
            {
                std::vector<uint32_t> indices;
                for (uint32_t q = 0; q < c.quads; ++q)
                    for (uint32_t k : {0u, 1u, 2u, 1u, 2u, 3u})
                        indices.push_back(c.first + 4 * q + k);
                // The moved index still names an existing vertex, so the call succeeds and only
                // the shortcut for regular quads must be given up.
                if (c.offAt >= 0)
                    ++indices[size_t(c.offAt)];
                const std::vector<uint16_t> narrow(indices.begin(), indices.end());
                RecordingGeometry mesh;
                mesh.SetVertices(positions.data(), positions.size());
                ASSERT_TRUE(mesh.SetIndices(wide ? static_cast<const void*>(indices.data()) : narrow.data(),
                                            uint32_t(indices.size()), 0, kMeshTopologyTriangles,
                                            wide ? 0u : uint32_t(kMeshIndices16Bit)));
                Vector3f lo(INFINITY, INFINITY, INFINITY), hi = lo * -1.0f;
                // The fold runs over the changed indices, not over the vertices, so it is the
                // right answer for the regular lists and the altered ones alike.
                for (uint32_t i : indices)
                {
                    lo = Min(lo, positions[i]);
                    hi = Max(hi, positions[i]);
                }
                const Vector3f center = (lo + hi) * 0.5f, extent = (hi - lo) * 0.5f;
                // Written as a negation so that a NaN corner counts as empty too, since a
                // comparison with NaN is false. This happens when the last vertex named is the NaN
                // at the end of a list; the sub-mesh then has a box of positive zeros on all axes.
                const bool empty = !(lo.x <= hi.x);
                const AABB& box = mesh.GetSubMesh(0).localAABB;
                for (int a = 0; a < 3; ++a)
                {
                    EXPECT_EQ(Bits(box.m_Center[a]), empty ? 0u : Bits(center[a]))
                        << c.first << " " << c.quads << " " << c.offAt << " " << wide << " axis " << a;
                    EXPECT_EQ(Bits(box.m_Extent[a]), empty ? 0u : Bits(extent[a]))
                        << c.first << " " << c.quads << " " << c.offAt << " " << wide << " axis " << a;
                }
            }
}

// Sub-mesh 1 is filled first and sub-mesh 0 afterwards, so the second call has to open a gap in
// front of data that is already there. The reads that follow show that it moved whole.
TEST(MeshGeometry, GrowingOneSubMeshMovesTheNextAndTrianglesFollowTopology)
{
    RecordingGeometry mesh;
    std::vector<Vector3f> positions(8, Vector3f(0, 0, 0));
    mesh.SetVertices(positions.data(), 8);
    mesh.SetSubMeshCount(2, false);
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(mesh.SetIndices(quads, 8, 1, kMeshTopologyQuads, kMeshIndices16Bit));
    const uint16_t strip[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh.SetIndices(strip, 4, 0, kMeshTopologyTriangleStrip, kMeshIndices16Bit));
    // Four indices of two bytes went in ahead of it, so its data begins at byte 8.
    EXPECT_EQ(8u, mesh.GetSubMesh(1).firstByte) << "sub-mesh 1 moved by the growth";
    dynamic_array<int32_t> out(kMemTempAlloc);
    ASSERT_TRUE(mesh.GetTriangles(out, 1));
    EXPECT_EQ(12u, out.size());
    // Each quad a, b, c, d comes out as a, b, c and a, c, d, which turns eight stored indices into
    // twelve. Reading does not change what is stored.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), ToVector(out));
    ASSERT_TRUE(mesh.GetTriangles(out, 0));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 2, 1, 3}), ToVector(out));
    // Two triangles from the strip and two from each of the two quads.
    EXPECT_EQ(2 + 4, mesh.GetPrimitiveCount());

    ConsoleCapture log;
    EXPECT_FALSE(mesh.GetTriangles(out, 2));
    EXPECT_TRUE(log.Contains("Failed getting triangles. Submesh index is out of bounds."));
    const uint16_t lines[2] = {0, 1};
    ASSERT_TRUE(mesh.SetIndices(lines, 2, 0, kMeshTopologyLines, kMeshIndices16Bit));
    // Without a sub-mesh number the triangles of all sub-meshes are gathered. One made of lines is
    // reported and skipped, and the rest is still delivered.
    mesh.GetTriangles(out);
    EXPECT_TRUE(log.Contains("Failed getting triangles. Submesh topology is lines or points."));
    EXPECT_EQ(12u, out.size()) << "the quad sub-mesh still contributes";
}

// A bare resize grows the sub-mesh with zero indices (never what the new memory held) and moves the next.
TEST(MeshGeometry, ResizeOnlyGrowthAddsZeroIndices)
{
    RecordingGeometry mesh;
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 4);
    mesh.SetSubMeshCount(2, false);
    const uint16_t first[3] = {1, 2, 3}, second[3] = {3, 2, 1};
    ASSERT_TRUE(mesh.SetIndices(first, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, kMeshTopologyTriangles, kMeshIndices16Bit));
    // With the resize flag a null array is not an error: the count alone is used. The three
    // indices already there stay in front and 1797 are added.
    ASSERT_TRUE(mesh.SetIndices(nullptr, 3 * 600, 0, kMeshTopologyTriangles,
                                uint32_t(kMeshIndices16Bit) | uint32_t(kMeshIndicesResizeOnly)));
    dynamic_array<int32_t> out(kMemTempAlloc);
    ASSERT_TRUE(mesh.GetIndices(out, 0));
    std::vector<int32_t> expected(3 * 600, 0);
    expected[0] = 1, expected[1] = 2, expected[2] = 3;
    EXPECT_EQ(expected, ToVector(out));
    // The added zeros name vertex 0, so the range widens from vertices 1 to 3 to vertices 0 to 3
    // even though no index was supplied.
    EXPECT_EQ(0u, mesh.GetSubMesh(0).firstVertex);
    EXPECT_EQ(4u, mesh.GetSubMesh(0).vertexCount);
    // The next sub-mesh was pushed back by 3594 bytes and must still read as it was written.
    ASSERT_TRUE(mesh.GetIndices(out, 1));
    EXPECT_EQ((std::vector<int32_t>{3, 2, 1}), ToVector(out));
}

// The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), so the triangle's corners
// face +Z. Vertex 3 belongs to no triangle and gets a zero normal, not a NaN from normalising a
// zero length.
TEST(MeshGeometry, RecalculateNormalsOfACounterClockwiseTriangle)
{
    RecordingGeometry mesh;
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    mesh.SetVertices(positions, 4);
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(indices, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    mesh.RecalculateNormals();
    uint32_t stride = 0;
    const uint8_t* normals = mesh.GetVertexData().GetChannelDataPointer(kShaderChannelNormal, 0, stride);
    ASSERT_NE(normals, nullptr);
    for (int v = 0; v < 4; ++v)
    {
        // Normals are interleaved with other channels, so the step between them is the stride
        // handed back by the call and not the size of a vector.
        const Vector3f& n = *reinterpret_cast<const Vector3f*>(normals + stride * v);
        EXPECT_FLOAT_EQ(0.0f, n.x);
        EXPECT_FLOAT_EQ(0.0f, n.y);
        EXPECT_FLOAT_EQ(v < 3 ? 1.0f : 0.0f, n.z) << "vertex " << v;
    }
}

namespace
{
std::vector<uint8_t> GeometryBytes(const MeshGeometry& mesh)
{
    return MeshGeometryBytes(mesh);
}
} // namespace

// Channels set together leave the geometry, byte for byte, and the log as the setters called in turn do:
// laid out once (a new mesh, one that grows under its indices, the same count, extremes and a NaN on
// both sides of the copy's blocks), or set in turn (a channel the call does not give, counts that
// disagree, a count that cuts off an index or passes the limit, a missing array).
TEST(MeshGeometry, ChannelsSetTogetherLeaveWhatTheSettersInTurnLeave)
{
    const uint32_t kMany = 300;
    // Sized for the case past the limit. Only the first 300 entries are filled in; that case is to
    // be refused, so its remaining zeros do not matter.
    std::vector<Vector3f> positions(65536);
    std::vector<float> uv(2 * 65536), uv2(2 * 65536);
    for (uint32_t i = 0; i < kMany; ++i)
    {
        positions[i] = Vector3f(float(i % 17) - 8.0f, float(i % 5) * 0.5f, i % 2 ? -0.0f : 0.0f);
        uv[2 * i] = float(i) / kMany;
        uv[2 * i + 1] = 1.0f - float(i) / kMany;
        uv2[2 * i] = float(i % 3);
        uv2[2 * i + 1] = float(i % 7);
    }
    // The extremes sit on the first vertex, on 255 and 256, and on the last one. The NaN in x at
    // 256 makes the -20 and 30 before it drop out of the bounds, while the -9 in y at 255 and the
    // 70 in z at 299 have to remain.
    positions[0] = Vector3f(-20, 3, 1);
    positions[255] = Vector3f(30, -9, 2);
    positions[256] = Vector3f(NAN, 40, -5);
    positions[299] = Vector3f(5, 6, 70);
    const auto quad = [](MeshGeometry& mesh) { MakeQuad(mesh); };
    const auto fresh = [](MeshGeometry&) {};
    const auto withNormals = [](MeshGeometry& mesh)
    {
        MakeQuad(mesh);
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        mesh.SetNormals(normals, 4);
    };
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas assigned to it must not capture anything.
        void (*prepare)(MeshGeometry&);
        size_t counts[3];
        bool uvGiven;
    };
    // The three counts belong to positions, first and second texture coordinates. 7 against 300
    // disagrees, 3 would cut off the quad's index 3, and 65536 is one past the limit. In the last
    // case the first uv array is null with a count of 0.
    const Case cases[] = {
        {"new mesh", fresh, {kMany, kMany, kMany}, true},
        {"one vertex", fresh, {1, 1, 1}, true},
        {"grows under its indices", quad, {kMany, kMany, kMany}, true},
        {"same count", quad, {4, 4, 4}, true},
        {"keeps normals", withNormals, {kMany, kMany, kMany}, true},
        {"counts disagree", quad, {kMany, kMany, 7}, true},
        {"cuts off an index", quad, {3, 3, 3}, true},
        {"past the limit", fresh, {65536, 65536, 65536}, true},
        {"no positions", quad, {0, 0, 0}, true},
        {"no first uv array", fresh, {kMany, 0, kMany}, false},
    };
    for (const Case& c : cases)
    {
        // Two meshes prepared alike, since the comparison only means something if both start from
        // the same state.
        RecordingGeometry together, inTurn;
        c.prepare(together);
        c.prepare(inTurn);
        const float* firstUV = c.uvGiven ? uv.data() : nullptr;
        std::string togetherLog, inTurnLog;
        {
            // The capture lives in its own block so that it ends before the next begins and each
            // log holds only its own calls.
            ConsoleCapture log;
            const MeshGeometry::FloatChannelSource sources[3] = {
                {kShaderChannelVertex, &positions[0].x, 3, c.counts[0]},
                {kShaderChannelTexCoord0, firstUV, 2, c.counts[1]},
                {kShaderChannelTexCoord1, uv2.data(), 2, c.counts[2]}};
            together.SetFloatChannels(sources, 3);
            togetherLog = log.Text();
        }
        {
            ConsoleCapture log;
            // Positions go first because the other setters check their counts against the number
            // of vertices the mesh has by then.
            inTurn.SetVertices(positions.data(), c.counts[0]);
            inTurn.SetUVs(0, firstUV, 2, c.counts[1]);
            inTurn.SetUVs(1, uv2.data(), 2, c.counts[2]);
            inTurnLog = log.Text();
        }
        EXPECT_TRUE(GeometryBytes(together) == GeometryBytes(inTurn)) << c.name;
        EXPECT_EQ(togetherLog, inTurnLog) << c.name;
        // Only whether a notification came is compared, not how often: setting channels in turn
        // may notify once per call where the joint call needs fewer.
        EXPECT_EQ(together.modified > 0, inTurn.modified > 0) << c.name;
        EXPECT_EQ(together.boundsModified > 0, inTurn.boundsModified > 0) << c.name;
    }
}

// 32-bit triangles are ranged and narrowed a few at a time: an index past the vertices (or past the
// sign bit) is refused wherever it sits, the lanes and the tail alike, and the largest and smallest
// 16-bit values are stored as given with the sub-mesh's range.
TEST(MeshGeometry, WideIndicesAreCheckedAndNarrowedAtEveryPosition)
{
    RecordingGeometry mesh;
    // With 65535 vertices the largest valid index is 65534, so 65535 is refused for being out of
    // range although it fits in 16 bits.
    std::vector<Vector3f> positions(65535, Vector3f(0, 0, 0));
    mesh.SetVertices(positions.data(), 65535);
    for (uint32_t count : {3u, 6u, 9u, 12u, 15u, 24u, 27u})
    {
        for (uint32_t at = 0; at < count; ++at)
            for (uint32_t bad : {65535u, 65536u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
            {
                // The other indices are a harmless 7, so a refusal can come only from the planted
                // value.
                std::vector<uint32_t> indices(count, 7);
                indices[at] = bad;
                ConsoleCapture log;
                EXPECT_FALSE(mesh.SetIndices(indices.data(), count, 0, kMeshTopologyTriangles, 0))
                    << count << " " << at << " " << bad;
                EXPECT_TRUE(log.Contains("Some indices are referencing out of bounds vertices"));
            }
        std::vector<uint32_t> indices(count);
        // Spreads the values over 1 to 65533, which leaves the largest valid index to be planted
        // in the middle and makes the 1 at the end the smallest. The range is then 1 to 65534, a
        // vertex count of 65534. The two places differ even for three indices: 1 and 2.
        for (uint32_t i = 0; i < count; ++i)
            indices[i] = (i * 40503u + 32767u) % 65533u + 1u;
        indices[count / 2] = 65534;
        indices[count - 1] = 1;
        ASSERT_TRUE(mesh.SetIndices(indices.data(), count, 0, kMeshTopologyTriangles, 0)) << count;
        const uint16_t* stored = mesh.GetSubMeshIndexData(0);
        const auto range = std::minmax_element(indices.begin(), indices.end());
        // Compares 32-bit input with 16-bit storage by value, so an index that lost its upper bits
        // would show.
        EXPECT_TRUE(std::equal(indices.begin(), indices.end(), stored)) << count;
        EXPECT_EQ(*range.first, mesh.GetSubMesh(0).firstVertex) << count;
        EXPECT_EQ(*range.second - *range.first + 1, mesh.GetSubMesh(0).vertexCount) << count;
    }
}

// Colors are clamped before they become bytes, and a channel setter whose count or shape does not
// fit leaves the mesh without that channel.
TEST(MeshGeometry, ColorsConvertAndChannelSettersCheckCounts)
{
    RecordingGeometry mesh;
    MakeQuad(mesh);
    // 1.5 is cut to 1 and gives 255, -0.2 is cut to 0, and 0.5 times 255 is 127.5, which rounds up
    // to 128.
    const ColorRGBAf colors[4] = {{1.5f, -0.2f, 0.5f, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}};
    mesh.SetColors(colors, 4);
    ColorRGBA32 bytes[4];
    mesh.GetColors32(bytes);
    EXPECT_EQ(255, bytes[0].r);
    EXPECT_EQ(0, bytes[0].g);
    EXPECT_EQ(128, bytes[0].b);
    EXPECT_EQ(255, bytes[0].a);

    ConsoleCapture log;
    const Vector3f normals[3] = {};
    // Three normals for four vertices are refused outright, not padded, and no empty normal
    // channel is left behind.
    mesh.SetNormals(normals, 3);
    EXPECT_TRUE(log.Contains("Mesh.normals is out of bounds. The supplied array needs to be the same size as the "
                             "Mesh.vertices array."));
    EXPECT_FALSE(mesh.HasChannel(kShaderChannelNormal));
    log.Clear();
    const float uv[8] = {};
    // A uv set number of 4 and a width of 5 floats are ignored in silence, unlike a wrong count,
    // which logs. The array is long enough only for two floats per vertex, so the second call must
    // return before it reads.
    mesh.SetUVs(4, uv, 2, 4);
    mesh.SetUVs(0, uv, 5, 4);
    EXPECT_TRUE(log.Text().empty());
    EXPECT_FALSE(mesh.HasChannel(kShaderChannelTexCoord0));
    // The second set can exist without the first; the channels do not have to be filled in order.
    mesh.SetUVs(1, uv, 2, 4);
    EXPECT_TRUE(mesh.HasChannel(kShaderChannelTexCoord1));
}

// A holder of the shared data keeps seeing the old vertices and indices after the mesh is cleared,
// which means a clear has to detach from data in use and not empty it in place.
TEST(MeshGeometry, ClearKeepsOrDropsTheLayoutAndSharedCopiesStayApart)
{
    RecordingGeometry mesh;
    MakeQuad(mesh);
    SharedMeshData* held = mesh.AcquireSharedMeshData();
    mesh.Clear(true);
    EXPECT_EQ(0u, mesh.GetVertexCount());
    EXPECT_TRUE(mesh.HasChannel(kShaderChannelVertex));
    EXPECT_EQ(4u, held->GetVertexCount()) << "the reader's snapshot is untouched";
    EXPECT_EQ(6u, held->GetIndexCount());
    // The acquired reference belongs to the caller, who must give it back with the label of the
    // data itself.
    held->Release(held->GetMemLabel());
    MakeQuad(mesh);
    // Passing false drops the channels too, where the first clear kept the position channel with
    // no vertices in it. One sub-mesh remains in any case, so sub-mesh 0 stays addressable.
    mesh.Clear(false);
    EXPECT_EQ(0u, mesh.GetChannelMask());
    EXPECT_EQ(1, mesh.GetSubMeshCount());
}

// The two-bone form is derived from the four-bone skin and kept, and so are the results tied to
// it. Whoever writes the skin directly has to clear those caches before asking.
TEST(MeshGeometry, SkinInfluencesAndBoneIndexValidation)
{
    RecordingGeometry mesh;
    // Without a skin no bone index can be out of range, so validation passes, while a request for
    // influences yields null.
    EXPECT_TRUE(mesh.ValidateBoneIndices(1));
    EXPECT_EQ(nullptr, mesh.GetSkinInfluences(2));
    mesh.SetVertices(std::vector<Vector3f>(2, Vector3f(0, 0, 0)).data(), 2);
    SharedMeshData& data = mesh.GetWritableSharedData();
    // Weights come first, then bone numbers. This vertex has its weight only on the third and
    // fourth bone, so cutting it to two leaves a sum of 0, and dividing by that would give NaN.
    data.skin.push_back(BoneInfluence{{0, 0, 0.5f, 0.5f}, {3, 4, 5, 6}});
    data.skin.push_back(BoneInfluence{{0.25f, 0.75f, 0, 0}, {1, 2, 0, 0}});
    mesh.ClearSkinCaches(); // a new skin forgets what was derived from the old one
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh.GetSkinInfluences(2));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(1.0f, two[0].weight[0]) << "both weights 0: the first bone takes it all";
    EXPECT_EQ(0.0f, two[0].weight[1]);
    EXPECT_FLOAT_EQ(0.75f, two[1].weight[1]);
    // Three influences per vertex is not a form that can be asked for.
    EXPECT_EQ(nullptr, mesh.GetSkinInfluences(3));
    // The highest bone number is 6, so six bones, numbered 0 to 5, are too few and seven are
    // enough. The caches are cleared between the two questions so that the second is worked out
    // afresh.
    EXPECT_FALSE(mesh.ValidateBoneIndices(6));
    mesh.ClearSkinCaches();
    EXPECT_TRUE(mesh.ValidateBoneIndices(7));
}

// Strips and quads get an extra plain triangle list behind all the stored indices, and each
// sub-mesh records where its list starts. The stored indices keep their places, so the first bytes
// of the sub-meshes stay valid.
TEST(MeshGeometry, BuildTriangleFormsOfStripsAndQuads)
{
    dynamic_array<SubMesh> subs(kMemTempAlloc);
    subs.resize_initialized(3, SubMesh());
    subs[0].topology = kMeshTopologyTriangleStrip;
    subs[0].indexCount = 6;
    subs[1].topology = kMeshTopologyQuads;
    subs[1].firstByte = 12;
    subs[1].indexCount = 6;
    subs[2].firstByte = 24;
    subs[2].indexCount = 3;
    // Fifteen indices of two bytes fill bytes 0 to 29, so the first list starts at byte 30. It
    // takes six indices, or 12 bytes, which puts the second at 42. The two indices left after the
    // quad 5, 6, 7, 8 are dropped, and the plain triangles need no list.
    dynamic_array<uint16_t> indices({0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 9, 1, 2, 3}, kMemTempAlloc);
    MeshGeometry::BuildTriangleForms(subs, indices);
    EXPECT_EQ(30u, subs[0].triangleFormFirstByte);
    EXPECT_EQ(6u, subs[0].triangleFormIndexCount);
    EXPECT_EQ(42u, subs[1].triangleFormFirstByte);
    EXPECT_EQ(6u, subs[1].triangleFormIndexCount) << "only the first complete quad";
    EXPECT_EQ(0u, subs[2].triangleFormIndexCount);
    const std::vector<uint16_t> forms(indices.begin() + 15, indices.end());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 2, 4, 5, 6, 7, 5, 7, 8}), forms);
}

// Each bone gets a box around the vertices it influences, measured after its bind pose has moved
// them into the bone's space.
TEST(MeshGeometry, BoneBoundsInBoneSpace)
{
    RecordingGeometry mesh;
    const Vector3f positions[3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}};
    mesh.SetVertices(positions, 3);
    SharedMeshData& data = mesh.GetWritableSharedData();
    Matrix4x4f identity, shifted;
    identity.SetIdentity();
    shifted.SetIdentity();
    shifted.Get(0, 3) = 10.0f; // bone 1's space is moved by +10 in x
    data.bindPoses.push_back(identity);
    data.bindPoses.push_back(shifted);
    data.bindPoses.push_back(identity);
    // Vertex 0 belongs to bone 0, vertex 1 to bones 0 and 1, and vertex 2 to bone 1. Bone 0 thus
    // sees x = 0 and 2. Bone 1 sees (2, 0, 0) and (0, 4, 0) moved to (12, 0, 0) and (10, 4, 0). No
    // vertex names bone 2.
    data.skin.push_back(BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    data.skin.push_back(BoneInfluence{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}});
    data.skin.push_back(BoneInfluence{{1, 0, 0, 0}, {1, 0, 0, 0}});
    mesh.ClearSkinCaches();
    const dynamic_array<MinMaxAABB>& boxes = mesh.GetBonesBounds();
    ASSERT_EQ(3u, boxes.size());
    EXPECT_FLOAT_EQ(0.0f, boxes[0].m_Min.x);
    EXPECT_FLOAT_EQ(2.0f, boxes[0].m_Max.x);
    EXPECT_FLOAT_EQ(10.0f, boxes[1].m_Min.x);
    EXPECT_FLOAT_EQ(12.0f, boxes[1].m_Max.x);
    EXPECT_FLOAT_EQ(4.0f, boxes[1].m_Max.y);
    EXPECT_GT(boxes[2].m_Min.x, boxes[2].m_Max.x) << "an unused bone keeps the empty box";

    // With three bones the number 3 is one too many. The whole result is then empty, not just the
    // box of that bone, so callers must check the size before they index it.
    data.skin[2].boneIndex[0] = 3;
    mesh.ClearSkinCaches();
    ConsoleCapture log;
    EXPECT_TRUE(mesh.GetBonesBounds().empty());
    EXPECT_TRUE(log.Contains("Bone influences index is not within the number of bones."));
}

// Points take the full matrix, while normals need the inverse transpose: under uneven scaling the
// plain matrix would tilt them off the surface.
TEST(MeshGeometry, CopyTransformedMovesPointsAndTurnsNormals)
{
    RecordingGeometry source;
    MakeQuad(source);
    const float d = std::sqrt(0.5f);
    const Vector3f normals[4] = {{d, d, 0}, {d, d, 0}, {d, d, 0}, {d, d, 0}};
    source.SetNormals(normals, 4);
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2.0f; // x doubled
    m.Get(1, 3) = 5.0f; // moved up by 5
    RecordingGeometry target;
    // The target starts empty and takes over vertices, indices and normals from the source.
    target.CopyTransformed(source, m);
    ASSERT_EQ(4u, target.GetVertexCount());
    EXPECT_EQ(6u, target.GetIndexCount());
    std::vector<Vector3f> moved(4);
    target.ExtractPositions(moved.data());
    // The corner (1, 1, 0) becomes 2 * 1 = 2 in x and 1 + 5 = 6 in y.
    EXPECT_FLOAT_EQ(2.0f, moved[2].x);
    EXPECT_FLOAT_EQ(6.0f, moved[2].y);
    uint32_t stride = 0;
    const Vector3f* n = reinterpret_cast<const Vector3f*>(
        target.GetVertexData().GetChannelDataPointer(kShaderChannelNormal, 0, stride));
    // The inverse transpose halves x: (0.5, 1, 0) normalised.
    EXPECT_NEAR(0.5f / std::sqrt(1.25f), n->x, 1e-5f);
    EXPECT_NEAR(1.0f / std::sqrt(1.25f), n->y, 1e-5f);
    // The transformed points span 0 to 2 in x, an extent of 1, but the copied 0.5 remains, so a
    // caller that needs fitting bounds has to recalculate them.
    EXPECT_FLOAT_EQ(source.GetLocalAABB().m_Extent.x, target.GetLocalAABB().m_Extent.x) << "bounds as they were";
}

// A grid of texel quads written straight into the geometry leaves it, byte for byte, with the same log
// and messages, as the grid's arrays set in turn (positions, both uv sets, one sub-mesh's triangles): grids
// within a row, across rows and across many, the count's limit, texels out of order (a negative start,
// width or height, a start that wraps past the int range), a height of 0 (NaN positions); on a new mesh,
// one that grows under its indices, one with sub-meshes to drop and one whose normals keep the setters in
// turn. Counts and widths it cannot divide by change nothing.
TEST(MeshGeometry, TexelQuadGridIsWhatItsArraysGiveSetInTurn)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Grid
    {
        uint32_t quads;
        int32_t first, width, height;
    };
    // 7 quads from texel 3 of a row of 5 start in the first row and end in the second, while 3
    // from texel 1 stay in one row. 16383 quads make 65532 vertices, the most that fit below
    // 65536. From one below the largest int the third texel wraps to the smallest. With a height
    // of 0, row 0 gives 0 / 0, a NaN, and row 1 gives infinity.
    const Grid grids[] = {
        {10833, 0, 240, 135}, {1167, 21666, 240, 135}, {7, 3, 5, 3},         {3, 1, 5, 3},  {4, 3, 5, 3},
        {1, 0, 1, 1},         {12000, 17, 97, 131},    {16383, 0, 128, 128}, {5, -7, 4, 4}, {6, 2, -3, 5},
        {6, 0, 4, 0},         {6, 0, 4, -2},           {3, kMax - 1, 4, 4},  {9, 5, 3, 7},
    };
    const auto fresh = [](MeshGeometry&) {};
    const auto quad = [](MeshGeometry& mesh) { MakeQuad(mesh); };
    const auto subMeshes = [](MeshGeometry& mesh)
    {
        MakeQuad(mesh);
        // Leaves sub-mesh 1 empty and indices in sub-mesh 2, so the grid has both to get rid of.
        mesh.SetSubMeshCount(3, false);
        const uint16_t indices[3] = {1, 2, 3};
        ASSERT_TRUE(mesh.SetIndices(indices, 3, 2, kMeshTopologyTriangles, kMeshIndices16Bit));
    };
    const auto withNormals = [](MeshGeometry& mesh)
    {
        MakeQuad(mesh);
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        mesh.SetNormals(normals, 4);
    };
    void (*const prepares[])(MeshGeometry&) = {fresh, quad, subMeshes, withNormals};
    for (const Grid& g : grids)
        for (size_t p = 0; p < std::size(prepares); ++p)
        {
            const std::string name = std::to_string(g.quads) + " quads from " + std::to_string(g.first) + " of " +
                                     std::to_string(g.width) + " x " + std::to_string(g.height) + ", mesh " +
                                     std::to_string(p);
            const uint32_t n = 4 * g.quads;
            std::vector<Vector3f> positions(n);
            std::vector<float> uv(2 * n), uv2(2 * n);
            std::vector<uint32_t> triangles(6 * g.quads);
            for (uint32_t q = 0; q < g.quads; ++q)
            {
                // Added as unsigned because signed overflow is undefined in C++, while this wraps
                // around and gives the same texel number on both sides of the comparison.
                const int32_t texel = static_cast<int32_t>(static_cast<uint32_t>(g.first) + q);
                // Integer remainder and quotient round towards zero, so texel -7 in a width of 4
                // has column -3 and row -1, giving x = -0.75 and y = -0.25. The height divides as
                // a float, which is why 0 is allowed there but not for the width.
                const float x = float(texel % g.width) / float(g.width), y = float(texel / g.width) / float(g.height);
                for (uint32_t k = 0; k < 4; ++k)
                {
                    // The quad's four vertices all share one position, mapped from 0 to 1 onto -1
                    // to 1. Only the first uv set tells the corners apart: (0, 0), (1, 0), (0, 1),
                    // (1, 1).
                    positions[4 * q + k] = Vector3f(2.0f * x - 1.0f, 2.0f * y - 1.0f, 1.0f);
                    uv[2 * (4 * q + k)] = float(k % 2);
                    uv[2 * (4 * q + k) + 1] = float(k / 2);
                    uv2[2 * (4 * q + k)] = x;
                    uv2[2 * (4 * q + k) + 1] = y;
                }
                const uint32_t t[6] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 1, 4 * q + 2, 4 * q + 3};
                std::copy(std::begin(t), std::end(t), triangles.begin() + 6 * q);
            }
            RecordingGeometry grid, inTurn;
            prepares[p](grid);
            prepares[p](inTurn);
            std::string gridLog, inTurnLog;
            {
                ConsoleCapture log;
                EXPECT_TRUE(grid.SetTexelQuadGrid(g.quads, g.first, g.width, g.height)) << name;
                gridLog = log.Text();
            }
            {
                ConsoleCapture log;
                inTurn.SetVertices(positions.data(), n);
                inTurn.SetUVs(0, uv.data(), 2, n);
                inTurn.SetUVs(1, uv2.data(), 2, n);
                // The old sub-meshes go before the triangles are set, so that the grid's indices
                // are the only ones left in the mesh.
                inTurn.SetSubMeshCount(1, false);
                inTurn.SetIndices(triangles.data(), 6 * g.quads, 0, kMeshTopologyTriangles, 0);
                inTurnLog = log.Text();
            }
            EXPECT_TRUE(GeometryBytes(grid) == GeometryBytes(inTurn)) << name;
            EXPECT_EQ(grid.GetSubMesh(0).topology, kMeshTopologyTriangles) << name;
            EXPECT_EQ(gridLog, inTurnLog) << name;
            EXPECT_EQ(grid.modified > 0, inTurn.modified > 0) << name;
            EXPECT_EQ(grid.boundsModified > 0, inTurn.boundsModified > 0) << name;
            // The block's slack (the bounds walk reads into it) stays clear.
            const VertexData& data = grid.GetVertexData();
            // Looks at the 16 bytes straight after the used part of the block, which the byte
            // comparison above does not cover.
            const uint8_t zeros[16] = {};
            EXPECT_EQ(std::memcmp(data.GetDataPtr() + data.GetDataSize(), zeros, sizeof zeros), 0) << name;
        }
    // No quads at all; 16384 quads, which need 65536 vertices; a width of 0; and the smallest int
    // divided by -1, whose quotient does not fit an int. The last entry reaches that same division
    // only at its third texel, after wrapping, so checking the start alone would not be enough.
    const Grid refused[] = {{0, 0, 4, 4},
                            {16384, 0, 4, 4},
                            {1, 0, 0, 4},
                            {1, std::numeric_limits<int32_t>::min(), -1, 4},
                            {3, kMax - 1, -1, 4}};
    for (const Grid& g : refused)
    {
        RecordingGeometry mesh, untouched;
        MakeQuad(mesh);
        MakeQuad(untouched);
        EXPECT_FALSE(mesh.SetTexelQuadGrid(g.quads, g.first, g.width, g.height)) << g.quads << " " << g.first;
        // A refusal has to come before anything is written, so the mesh must equal a quad that
        // never saw the call.
        EXPECT_TRUE(GeometryBytes(mesh) == GeometryBytes(untouched)) << g.quads << " " << g.first;
    }
}
