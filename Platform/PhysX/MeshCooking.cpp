// Triangle mesh trees, convex hulls and the cooked byte format.
//
// In this file: little-endian byte writing and checked reading; triangle mesh tree; convex hulls.
#include "Platform/PhysX/Internal/MeshCooking.h"

#include "Platform/PhysX/PxGeometry.h"

#include <LinearMath/btConvexHullComputer.h>
#include <algorithm>
#include <cstring>
#include <tuple>
#include <unordered_map>

namespace physx
{
namespace cooking
{
namespace
{
// ---- Little-endian byte writing and checked reading -------------------------------------------

struct ByteWriter
{
    // The caller's array, appended to in place. It must be empty when writing starts, since
    // finish() hashes it from its first byte.
    std::vector<PxU8>& out;
    void u8(PxU8 v) { out.push_back(v); }
    void u16(PxU16 v)
    {
        out.push_back(static_cast<PxU8>(v));
        out.push_back(static_cast<PxU8>(v >> 8));
    }
    void u32(PxU32 v)
    {
        // Shifting, rather than copying the word, fixes the byte order whatever the host's is:
        // 0x4D545654 goes out as 54 56 54 4D.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<PxU8>(v >> (8 * i)));
    }
    void f32(PxReal f)
    {
        PxU32 v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void vec(const PxVec3& v) { f32(v.x), f32(v.y), f32(v.z); }
    void bounds(const PxBounds3& b) { vec(b.minimum), vec(b.maximum); }
    // Must be the last call. The size is taken before u32() appends, so the checksum does not
    // cover itself.
    void finish() { u32(Checksum(out.data(), out.size())); }
};

constexpr PxU32 kFnvOffset = 2166136261u;
constexpr PxU32 kFnvPrime = 16777619u;

// The running hash goes in and comes out, so hashing a stream piece by piece gives the same value
// as hashing it whole. The reader relies on this to match what Checksum() gave the writer.
PxU32 FnvAppend(PxU32 hash, const PxU8* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * kFnvPrime;
    return hash;
}

// Reads a cooked mesh with an error that sticks: after the first failure further reads leave the
// stream alone and give zeros. Callers can therefore chain many reads and test ok() or checksum()
// once before they use the values.
class ByteReader
{
  public:
    ByteReader(PxInputStream& stream, std::string& error) : m_Stream(stream), m_Error(error) {}
    bool ok() const { return m_Ok; }
    bool fail(const char* message)
    {
        // The first message wins, as later failures merely follow from it. Returning false lets
        // callers write `return r.fail(...)`.
        if (m_Ok)
            m_Error = message;
        m_Ok = false;
        return false;
    }
    bool bytes(PxU8* destination, PxU32 count)
    {
        if (!m_Ok)
            return false;
        PxU32 done = 0;
        while (done < count)
        {
            // A stream may hand over less than asked, so the loop goes on until all has arrived.
            // Zero bytes means the end, and a count above the request is refused before it can
            // push `done` past `count`.
            const PxU32 got = m_Stream.read(destination + done, count - done);
            if (got == 0 || got > count - done)
                return fail("the cooked mesh is truncated");
            done += got;
        }
        m_Hash = FnvAppend(m_Hash, destination, count);
        return true;
    }
    PxU32 u32()
    {
        // Zeroed because bytes() writes nothing once the reader has failed.
        PxU8 b[4] = {};
        bytes(b, 4);
        return PxU32(b[0]) | PxU32(b[1]) << 8 | PxU32(b[2]) << 16 | PxU32(b[3]) << 24;
    }
    PxU16 u16()
    {
        PxU8 b[2] = {};
        bytes(b, 2);
        return static_cast<PxU16>(b[0] | b[1] << 8);
    }
    PxReal f32()
    {
        const PxU32 v = u32();
        PxReal f;
        std::memcpy(&f, &v, 4);
        // Every float of a cooked mesh comes through here, so the range tests after loading work
        // on finite numbers.
        if (m_Ok && !std::isfinite(f))
            fail("the cooked mesh holds a number that is not finite");
        return f;
    }
    PxVec3 vec()
    {
        // The declarators of one declaration are evaluated left to right, so the reads follow the
        // x, y, z order in which the writer put them.
        const PxReal x = f32(), y = f32(), z = f32();
        return {x, y, z};
    }
    PxBounds3 bounds()
    {
        const PxVec3 lo = vec(), hi = vec();
        return {lo, hi};
    }
    // Reads `count` items with `readOne`, growing the array only with bytes that arrived.
    template <typename T, typename F> bool array(std::vector<T>& out, PxU32 count, F readOne)
    {
        out.clear();
        constexpr PxU32 kChunk = 4096;
        for (PxU32 i = 0; i < count && m_Ok; ++i)
        {
            // Room is made for one chunk at a time, so a false count of four million costs one
            // chunk's memory before the stream runs dry. For 10000 items the room asked for is
            // 4096, then 8192, then 10000.
            if (i % kChunk == 0)
                out.reserve(out.size() + std::min(kChunk, count - i));
            out.push_back(readOne());
        }
        return m_Ok;
    }
    // The stored checksum must match every byte read before it.
    bool checksum()
    {
        // Copied first, because reading the stored word moves the running hash on as well.
        const PxU32 expected = m_Hash;
        const PxU32 stored = u32();
        if (m_Ok && stored != expected)
            return fail("the cooked mesh is damaged (checksum mismatch)");
        return m_Ok;
    }

  private:
    PxInputStream& m_Stream;
    std::string& m_Error;
    PxU32 m_Hash = kFnvOffset;
    bool m_Ok = true;
};

// ---- Triangle mesh tree ---------------------------------------------------------------------

struct TreeBuild
{
    const std::vector<PxVec3>& vertices;
    std::vector<PxU32> order; // source triangle per slot
    // `centroids` and `boxes` are indexed by source triangle and stay put while the build permutes
    // `order` alone; hence the lookups through `order[i]`.
    std::vector<PxVec3> centroids;
    std::vector<PxBounds3> boxes;
    std::vector<PxMeshTreeNode> nodes;
};

// Median split along the longest axis of the centroids: children follow their parent, so node
// indices only grow downwards.
void BuildTree(TreeBuild& build, PxU32 triangleCount)
{
    // A node that already exists and the run of slots in `order` it has to cover.
    struct Task
    {
        PxU32 node, first, count;
    };
    // A stack of its own instead of recursion; the children pushed last are built first.
    std::vector<Task> tasks;
    build.nodes.reserve(2 * size_t(triangleCount)); // a binary tree over them has fewer nodes
    build.nodes.emplace_back();
    tasks.push_back({0, 0, triangleCount});
    while (!tasks.empty())
    {
        const Task task = tasks.back();
        tasks.pop_back();
        // `bounds` covers whole triangles and is what the node stores; `centres` covers the
        // centroids and serves to choose the split.
        PxBounds3 bounds, centres;
        for (PxU32 i = task.first; i < task.first + task.count; ++i)
        {
            bounds.include(build.boxes[build.order[i]]);
            centres.include(build.centroids[build.order[i]]);
        }
        build.nodes[task.node].bounds = bounds;
        if (task.count <= kMaxLeafTriangles)
        {
            // A leaf names slots, not source triangles. The cooker writes the triangles in slot
            // order, so a leaf's triangles lie side by side in the cooked array.
            build.nodes[task.node].firstTriangle = task.first;
            build.nodes[task.node].triangleCount = task.count;
            continue;
        }
        const PxVec3 size = centres.maximum - centres.minimum;
        // On equal lengths x goes before y and y before z, so a mesh cooks the same way each time.
        const unsigned axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
        // More than four triangles are left here, so both halves get at least two: 5 splits into 2
        // and 3. Splitting by count also ends when all centroids coincide, where a split by
        // position would not.
        const PxU32 half = task.count / 2;
        auto begin = build.order.begin() + task.first;
        // Only the partition about the middle matters, so the halves are not sorted within, which
        // is cheaper than a full sort.
        std::nth_element(begin, begin + half, begin + task.count,
                         [&](PxU32 a, PxU32 b) { return build.centroids[a][axis] < build.centroids[b][axis]; });
        // Both children are appended after their parent and next to each other. ReadTriangleMesh
        // refuses a tree whose children do not have higher indices than their parent, so this
        // order is part of the format.
        const PxU32 left = static_cast<PxU32>(build.nodes.size());
        build.nodes.emplace_back();
        build.nodes.emplace_back();
        build.nodes[task.node].left = left;
        build.nodes[task.node].right = left + 1;
        tasks.push_back({left, task.first, half});
        tasks.push_back({left + 1, task.first + half, task.count - half});
    }
}

// Within the kit's world limits (NaN never is).
bool WithinWorld(const PxVec3& v)
{
    // Written as "inside" rather than "not outside": a NaN fails each comparison and is refused
    // along with infinities.
    return std::fabs(v.x) <= PX_MAX_GEOMETRY_EXTENT && std::fabs(v.y) <= PX_MAX_GEOMETRY_EXTENT &&
           std::fabs(v.z) <= PX_MAX_GEOMETRY_EXTENT;
}

bool WithinWorld(const std::vector<PxVec3>& points)
{
    return std::all_of(points.begin(), points.end(), [](const PxVec3& v) { return WithinWorld(v); });
}

// Stored bounds hold every vertex (a hair of rounding allowed) and stay within the world limits.
bool BoundsHold(const PxBounds3& bounds, const std::vector<PxVec3>& vertices)
{
    if (!WithinWorld(bounds.minimum) || !WithinWorld(bounds.maximum))
        return false;
    // A ten-thousandth of the size plus a fixed 1e-5: a side 10 long gets 0.00101. The fixed part
    // is what a flat mesh has on the axis where its size is zero.
    const PxVec3 slack = (bounds.maximum - bounds.minimum).abs() * 1e-4f + PxVec3(1e-5f);
    return std::all_of(vertices.begin(), vertices.end(),
                       [&](const PxVec3& v)
                       {
                           return v.x >= bounds.minimum.x - slack.x && v.y >= bounds.minimum.y - slack.y &&
                                  v.z >= bounds.minimum.z - slack.z && v.x <= bounds.maximum.x + slack.x &&
                                  v.y <= bounds.maximum.y + slack.y && v.z <= bounds.maximum.z + slack.z;
                       });
}

// Gives false for an index beyond the points. `triangle` and `corner` are not checked here, so the
// caller keeps them below the triangle count and 3.
bool ReadIndex(const PxTriangleMeshDesc& desc, PxU32 triangle, PxU32 corner, PxU32& index)
{
    // Widened before the multiplication, which could overflow 32 bits with a large stride.
    const PxU8* base = static_cast<const PxU8*>(desc.triangles.data) + size_t(triangle) * desc.triangles.stride;
    if (desc.flags & PxMeshFlag::e16_BIT_INDICES)
    {
        // Copied byte by byte, since the host's stride may leave indices unaligned.
        PxU16 v;
        std::memcpy(&v, base + corner * 2, 2);
        index = v;
    }
    else
        std::memcpy(&index, base + corner * 4, 4);
    return index < desc.points.count;
}

PxVec3 ReadPoint(const PxBoundedData& points, PxU32 i)
{
    PxVec3 v;
    // The stride may exceed the point's size, for points interleaved with other data, and the
    // address need not be aligned.
    std::memcpy(&v, static_cast<const PxU8*>(points.data) + size_t(i) * points.stride, sizeof(PxVec3));
    return v;
}

// ---- Convex hulls (Bullet's, in exact arithmetic) ---------------------------------------------

PxReal HullEpsilon(const std::vector<PxVec3>& points)
{
    PxBounds3 box;
    for (const PxVec3& p : points)
        box.include(p);
    const PxVec3 size = box.maximum - box.minimum;
    // A hundred-thousandth of the box's three sides added up, and at least 1e-6: a 2 x 2 x 2 box
    // gives 6e-5. Merging, welding and the convexity test below all measure by this length.
    return std::max(1e-6f, 1e-5f * (std::fabs(size.x) + std::fabs(size.y) + std::fabs(size.z)));
}

// Each polygon is a run of `indices`, from mIndexBase for mNbVerts entries, each an index into
// `vertices`. One-byte indices cap the corners, so a hull with too many is handed around as
// vertices alone, with `polygons` empty.
struct Hull
{
    std::vector<PxVec3> vertices;
    std::vector<PxHullPolygon> polygons;
    std::vector<PxU8> indices;
};

// A face of Bullet's hull: its corners (indices into the points it was made of), plane n.x = d and
// normal weighted by area.
struct HullFace
{
    std::vector<PxU32> corners;
    PxVec3 normal, weighted;
    PxReal d = 0;
};

// Bullet gives its corners back rounded: each is the input point nearest to it.
bool BulletFaces(const std::vector<PxVec3>& points, std::vector<HullFace>& faces)
{
    // Fewer than four points span no volume (and an empty list has no first point to hand on).
    if (points.size() < 4)
        return false;
    btConvexHullComputer computer;
    computer.compute(&points[0].x, sizeof(PxVec3), static_cast<int>(points.size()), 0, 0);
    // Flat or collinear points end here, as Bullet then finds no solid.
    if (computer.vertices.size() < 4 || computer.faces.size() < 4)
        return false;
    // The mean of the corners lies inside the hull; below it tells which side of a face is the
    // outer one.
    PxVec3 centre;
    for (int v = 0; v < computer.vertices.size(); ++v)
        centre += PxVec3(computer.vertices[v].x(), computer.vertices[v].y(), computer.vertices[v].z());
    centre = centre / PxReal(computer.vertices.size());
    std::vector<PxU32> source(static_cast<size_t>(computer.vertices.size()));
    for (size_t v = 0; v < source.size(); ++v)
    {
        const PxVec3 c(computer.vertices[int(v)].x(), computer.vertices[int(v)].y(), computer.vertices[int(v)].z());
        // Every hull corner is compared with every input point. The strict comparison keeps the
        // first of equal points, so duplicates in the input resolve to one index.
        PxReal best = PX_MAX_F32;
        for (size_t i = 0; i < points.size(); ++i)
            if ((points[i] - c).magnitudeSquared() < best)
                best = (points[i] - c).magnitudeSquared(), source[v] = static_cast<PxU32>(i);
    }
    faces.clear();
    for (int f = 0; f < computer.faces.size(); ++f)
    {
        HullFace& face = faces.emplace_back();
        const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[f]];
        const btConvexHullComputer::Edge* e = first;
        do
        {
            face.corners.push_back(source[static_cast<size_t>(e->getSourceVertex())]);
            e = e->getNextEdgeOfFace();
        } while (e != first);
        // Newell's normal in double (thin faces keep an accurate one), turned outwards.
        double n[3] = {0, 0, 0};
        // The sum of cross products round the loop has twice the face's area as its length.
        // `weighted` keeps that length, both to rank faces by size and to average normals over a
        // merged face.
        for (size_t i = 0; i < face.corners.size(); ++i)
        {
            const PxVec3& a = points[face.corners[i]];
            const PxVec3& b = points[face.corners[(i + 1) % face.corners.size()]];
            n[0] += double(a.y) * b.z - double(a.z) * b.y;
            n[1] += double(a.z) * b.x - double(a.x) * b.z;
            n[2] += double(a.x) * b.y - double(a.y) * b.x;
        }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        face.weighted = PxVec3(PxReal(n[0]), PxReal(n[1]), PxReal(n[2]));
        // A face without area gets a zero normal instead of a division by zero.
        face.normal =
            length > 0 ? PxVec3(PxReal(n[0] / length), PxReal(n[1] / length), PxReal(n[2] / length)) : PxVec3();
        // Both vectors turn together, but the order of the corners is left alone: the neighbour
        // search in HullWithTolerance needs the winding shared by all of Bullet's faces.
        if (face.weighted.dot(points[face.corners[0]] - centre) < 0)
            face.weighted = -face.weighted, face.normal = -face.normal;
        // The plane goes through the furthest corner, so rounding leaves none of the face's
        // corners in front of it.
        face.d = -PX_MAX_F32;
        for (PxU32 c : face.corners)
            face.d = std::max(face.d, face.normal.dot(points[c]));
    }
    return true;
}

// The hull with faces that agree within a hair merged into polygons; points Bullet kept on such a
// merged face or straight edge (rounding lifts them off it) are dropped and the hull made again.
bool HullWithTolerance(std::vector<PxVec3> points, PxReal eps, Hull& hull)
{
    // Each pass either finishes or drops points and starts over with the rest, since removing a
    // corner can change the faces around it.
    for (int pass = 0; pass < 8; ++pass)
    {
        std::vector<HullFace> faces;
        if (!BulletFaces(points, faces))
            return false;
        // Faces grow from the largest into neighbours whose corners lie within the tolerance of the
        // first one's plane (a sliver along an edge joins one side, never both).
        std::unordered_map<PxU64, PxU32> edgeFace;
        // Keyed by directed edge, from corner in the high half and to corner in the low half. With
        // one winding throughout, the face across an edge lists it the other way round.
        for (PxU32 f = 0; f < faces.size(); ++f)
            for (size_t i = 0; i < faces[f].corners.size(); ++i)
                edgeFace[PxU64(faces[f].corners[i]) << 32 | faces[f].corners[(i + 1) % faces[f].corners.size()]] = f;
        // ~0u marks a face that has no group yet; afterwards the entry is the group's seed face.
        std::vector<PxU32> bySize(faces.size()), group(faces.size(), ~0u);
        for (PxU32 i = 0; i < bySize.size(); ++i)
            bySize[i] = i;
        std::sort(bySize.begin(), bySize.end(),
                  [&](PxU32 a, PxU32 b)
                  { return faces[a].weighted.magnitudeSquared() > faces[b].weighted.magnitudeSquared(); });
        for (PxU32 seed : bySize)
        {
            if (group[seed] != ~0u)
                continue;
            group[seed] = seed;
            std::vector<PxU32> open{seed};
            while (!open.empty())
            {
                // Refers into `faces`, not into `open`, so the pop that follows does not
                // invalidate it.
                const HullFace& face = faces[open.back()];
                open.pop_back();
                for (size_t i = 0; i < face.corners.size(); ++i)
                {
                    // The reversed edge finds the neighbour.
                    const auto other =
                        edgeFace.find(PxU64(face.corners[(i + 1) % face.corners.size()]) << 32 | face.corners[i]);
                    if (other == edgeFace.end() || group[other->second] != ~0u)
                        continue;
                    const HullFace& next = faces[other->second];
                    // Measured against the seed's plane, not that of the face just reached.
                    // Otherwise the tolerance would add up from face to face, and a finely divided
                    // curve could merge into one polygon.
                    if (std::all_of(next.corners.begin(), next.corners.end(),
                                    [&](PxU32 c)
                                    { return std::fabs(faces[seed].normal.dot(points[c]) - faces[seed].d) <= eps; }))
                    {
                        group[other->second] = seed;
                        open.push_back(other->second);
                    }
                }
            }
        }
        auto find = [&](PxU32 f) { return group[f]; };
        // `groupsOf` lists the different merged faces that meet at a corner, `members` the faces
        // of each group. Points inside the hull belong to no face and so do not appear in either.
        std::unordered_map<PxU32, std::vector<PxU32>> groupsOf, members;
        for (PxU32 f = 0; f < faces.size(); ++f)
        {
            members[find(f)].push_back(f);
            for (PxU32 c : faces[f].corners)
                if (std::find(groupsOf[c].begin(), groupsOf[c].end(), find(f)) == groupsOf[c].end())
                    groupsOf[c].push_back(find(f));
        }
        std::vector<PxVec3> corners;
        // A true corner joins at least three merged faces. A point in the middle of a cube's edge
        // touches two and one within a side touches one, so both are dropped, while the eight
        // corners stay.
        for (const auto& [c, groups] : groupsOf)
            if (groups.size() >= 3)
                corners.push_back(points[c]);
        if (corners.size() < groupsOf.size())
        {
            // Points that lie within the tolerance of one plane keep no corner where three faces
            // meet: they span no volume at this tolerance.
            if (corners.size() < 4)
                return false;
            // An unordered map's order depends on the library; sorting gives Bullet the same input
            // everywhere, and so the same cooked bytes.
            std::sort(corners.begin(), corners.end(),
                      [](const PxVec3& a, const PxVec3& b)
                      { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
            points.swap(corners);
            continue;
        }
        hull = Hull();
        // This counts `points`, which on the first pass still include those inside the hull: a
        // cube's 8 corners among 300 points take this way too, and HullOf then picks from all 300.
        if (points.size() > kMaxHullVertices)
        {
            // Too many corners for the format: the caller picks fewer.
            hull.vertices = points;
            return true;
        }
        // Polygons: each group's corners in turn about its normal.
        std::unordered_map<PxU32, PxU32> vertexIndex;
        // Sorted for the same reason as the corners above: the order of the polygons must not
        // depend on the map's.
        std::vector<PxU32> roots;
        for (const auto& entry : members)
            roots.push_back(entry.first);
        std::sort(roots.begin(), roots.end());
        for (PxU32 root : roots)
        {
            PxVec3 normal, centre;
            std::vector<PxU32> loop;
            for (PxU32 f : members[root])
            {
                // Adding the area-weighted normals lets a large face outweigh the slivers merged
                // into it, whose own normals are poor.
                normal += faces[f].weighted;
                // Faces of one group share corners along their inner edges, so each corner is
                // taken once.
                for (PxU32 c : faces[f].corners)
                    if (std::find(loop.begin(), loop.end(), c) == loop.end())
                        loop.push_back(c), centre += points[c];
            }
            normal = normal.getNormalized();
            centre = centre / PxReal(loop.size());
            // `u` and `w` span the polygon's plane, with w = normal x u. Sorting by angle in that
            // frame puts the corners counter-clockwise as seen from outside, which ComputeHullMass
            // needs for positive volumes.
            const PxVec3 u = (points[loop[0]] - centre).getNormalized(), w = normal.cross(u);
            std::sort(loop.begin(), loop.end(),
                      [&](PxU32 a, PxU32 b)
                      {
                          const PxVec3 da = points[a] - centre, db = points[b] - centre;
                          return std::atan2(da.dot(w), da.dot(u)) < std::atan2(db.dot(w), db.dot(u));
                      });
            PxHullPolygon polygon{};
            PxReal far = -PX_MAX_F32;
            // The furthest corner sets the plane, so the polygon's own corners lie on it or behind
            // it. Inside means n.x + d <= 0: a cube's side at x = 1 is stored as (1, 0, 0, -1).
            for (PxU32 c : loop)
                far = std::max(far, normal.dot(points[c]));
            polygon.mPlane[0] = normal.x, polygon.mPlane[1] = normal.y, polygon.mPlane[2] = normal.z;
            polygon.mPlane[3] = -far;
            polygon.mNbVerts = static_cast<PxU16>(loop.size());
            polygon.mIndexBase = static_cast<PxU16>(hull.indices.size());
            for (PxU32 c : loop)
            {
                // Corners are numbered when a polygon first uses them, so points inside the hull
                // drop out here. The check for too many points above keeps each number within a
                // byte.
                auto [it, added] = vertexIndex.emplace(c, static_cast<PxU32>(hull.vertices.size()));
                if (added)
                    hull.vertices.push_back(points[c]);
                hull.indices.push_back(static_cast<PxU8>(it->second));
            }
            hull.polygons.push_back(polygon);
        }
        if (hull.polygons.size() < 4)
            return false;
        // Every corner must lie behind every face: a hull that is not closed and convex is refused.
        for (const PxHullPolygon& polygon : hull.polygons)
            for (const PxVec3& v : hull.vertices)
                if (polygon.mPlane[0] * v.x + polygon.mPlane[1] * v.y + polygon.mPlane[2] * v.z + polygon.mPlane[3] >
                    10 * eps)
                    return false;
        return true;
    }
    // Still dropping corners after eight passes counts as failure.
    return false;
}

// Points closer than eps become one.
std::vector<PxVec3> Weld(const std::vector<PxVec3>& points, PxReal eps)
{
    std::vector<PxVec3> out;
    // Each point is compared with those already kept, so the first of a cluster stands for it. Of
    // points at 0, 0.8 and 1.6 eps the first and last stay. The cost grows with the square of the
    // count.
    for (const PxVec3& p : points)
        if (std::none_of(out.begin(), out.end(),
                         [&](const PxVec3& q) { return (q - p).magnitudeSquared() <= eps * eps; }))
            out.push_back(p);
    return out;
}

// The hull of at most `limit` corners: beyond it, the corners furthest along evenly spread directions.
bool HullOf(const std::vector<PxVec3>& input, PxU32 limit, Hull& hull)
{
    // Measured once on the whole input and kept for the reduced hull, so both are judged by the
    // same tolerance.
    const PxReal eps = HullEpsilon(input);
    if (!HullWithTolerance(input, eps, hull))
        return false;
    // Skipped when the hull already fits. This also takes up the bare vertex list
    // HullWithTolerance returns when there are too many points for the format.
    for (PxU32 directions = limit; hull.vertices.size() > limit && directions >= 4; directions -= 1 + directions / 8)
    {
        // A copy, since the call below overwrites `hull`.
        const std::vector<PxVec3> all = hull.vertices;
        std::vector<PxVec3> chosen;
        // The golden angle, about 2.4 radians: turning by it at each step spreads the directions
        // over the sphere without lining them up.
        const PxReal golden = 3.14159265f * (3 - std::sqrt(5.0f));
        for (PxU32 i = 0; i < directions; ++i)
        {
            // Heights are evenly spaced and avoid the poles: four directions give y = 0.75, 0.25,
            // -0.25 and -0.75.
            const PxReal y = 1 - 2 * (PxReal(i) + 0.5f) / PxReal(directions), r = std::sqrt(1 - y * y);
            const PxVec3 d(r * std::cos(golden * PxReal(i)), y, r * std::sin(golden * PxReal(i)));
            const PxVec3* best = &all[0];
            for (const PxVec3& v : all)
                if (v.dot(d) > best->dot(d))
                    best = &v;
            // Several directions may pick the same corner, which is kept once. At most
            // `directions` corners are chosen, and that starts at `limit`, so their hull fits.
            if (std::find(chosen.begin(), chosen.end(), *best) == chosen.end())
                chosen.push_back(*best);
        }
        if (!HullWithTolerance(chosen, eps, hull))
            return false;
        if (hull.vertices.size() > limit)
            hull.vertices.assign(all.begin(), all.end());
    }
    // The polygon test refuses a hull that came back as bare vertices.
    return hull.vertices.size() <= limit && !hull.polygons.empty();
}

// Every plane pushed out by `skin`: the faces stay (an outward offset only grows them) and a corner
// where more than three faces met splits into the points where three of them meet now, kept where
// they lie behind every plane.
bool InflateHull(const Hull& hull, PxReal skin, Hull& inflated)
{
    const PxReal eps = HullEpsilon(hull.vertices);
    auto planeOf = [&](size_t p)
    { return PxVec3(hull.polygons[p].mPlane[0], hull.polygons[p].mPlane[1], hull.polygons[p].mPlane[2]); };
    // The stored d is the negated distance, so the sign turns: a side at x = 1 has d = -1, and
    // with a skin of 0.1 its new distance is 1.1.
    auto offsetOf = [&](size_t p) { return -hull.polygons[p].mPlane[3] + skin; };
    // For each old corner, the polygons that meet there.
    std::vector<std::vector<PxU32>> planesAt(hull.vertices.size());
    for (PxU32 p = 0; p < hull.polygons.size(); ++p)
        for (PxU32 i = 0; i < hull.polygons[p].mNbVerts; ++i)
            planesAt[hull.indices[hull.polygons[p].mIndexBase + i]].push_back(p);
    std::vector<PxVec3> corners;
    // Every three of a corner's planes are tried: three planes give one point, four give 4
    // candidates and six give 20.
    for (const std::vector<PxU32>& planes : planesAt)
        for (size_t a = 0; a < planes.size(); ++a)
            for (size_t b = a + 1; b < planes.size(); ++b)
                for (size_t c = b + 1; c < planes.size(); ++c)
                {
                    const PxVec3 na = planeOf(planes[a]), nb = planeOf(planes[b]), nc = planeOf(planes[c]);
                    const PxReal det = na.dot(nb.cross(nc));
                    // Planes that are nearly parallel, or share a direction, meet in no single
                    // point.
                    if (std::fabs(det) < 1e-6f)
                        continue;
                    // Cramer's rule for the point on all three moved planes. At a cube's corner
                    // (1, 1, 1) with a skin of 0.1 the determinant is 1 and the point (1.1, 1.1,
                    // 1.1).
                    const PxVec3 x = (nb.cross(nc) * offsetOf(planes[a]) + nc.cross(na) * offsetOf(planes[b]) +
                                      na.cross(nb) * offsetOf(planes[c])) /
                                     det;
                    bool inside = true;
                    // Tested against every plane of the hull, as a point where three planes meet
                    // can still stick out past a fourth.
                    for (size_t p = 0; p < hull.polygons.size() && inside; ++p)
                        inside = planeOf(p).dot(x) <= offsetOf(p) + eps;
                    if (inside)
                        corners.push_back(x);
                }
    inflated = Hull();
    // When four or more moved planes still meet in one point, several triples give that same
    // point; welding leaves one.
    inflated.vertices = Weld(corners, eps);
    // The vertices stay in `inflated` on this failure: CookConvexMesh uses their count to choose a
    // smaller hull.
    if (inflated.vertices.size() > kMaxHullVertices)
        return false;
    for (size_t p = 0; p < hull.polygons.size(); ++p)
    {
        const PxVec3 n = planeOf(p);
        std::vector<PxU32> loop;
        PxVec3 middle;
        // The loop is gathered afresh from the points on the moved plane, because a split corner
        // has no counterpart in the old loop.
        for (PxU32 v = 0; v < inflated.vertices.size(); ++v)
            if (std::fabs(n.dot(inflated.vertices[v]) - offsetOf(p)) <= eps)
                loop.push_back(v), middle += inflated.vertices[v];
        if (loop.size() < 3)
            return false;
        middle = middle / PxReal(loop.size());
        // The same counter-clockwise order about the outward normal as in HullWithTolerance.
        const PxVec3 u = (inflated.vertices[loop[0]] - middle).getNormalized(), w = n.cross(u);
        std::sort(loop.begin(), loop.end(),
                  [&](PxU32 a, PxU32 b)
                  {
                      const PxVec3 da = inflated.vertices[a] - middle, db = inflated.vertices[b] - middle;
                      return std::atan2(da.dot(w), da.dot(u)) < std::atan2(db.dot(w), db.dot(u));
                  });
        PxHullPolygon polygon = hull.polygons[p];
        // Agrees with offsetOf: d = -1 and a skin of 0.1 give -1.1. The normal is kept from the
        // old polygon.
        polygon.mPlane[3] -= skin;
        polygon.mNbVerts = static_cast<PxU16>(loop.size());
        polygon.mIndexBase = static_cast<PxU16>(inflated.indices.size());
        for (PxU32 c : loop)
            inflated.indices.push_back(static_cast<PxU8>(c));
        inflated.polygons.push_back(polygon);
    }
    return true;
}

// The order of the writes is the format and must match ReadConvexMesh field by field; a change
// needs a new kFormatVersion. Mass, inertia and centre are worked out here so that loading need
// not. A cube of 8 corners, 6 polygons and 24 indices takes 340 bytes.
void WriteConvex(const Hull& hull, std::vector<PxU8>& bytes)
{
    PxReal mass;
    PxMat33 inertia;
    PxVec3 centre;
    ComputeHullMass(hull.vertices, hull.polygons, hull.indices, mass, inertia, centre);
    PxBounds3 bounds;
    for (const PxVec3& v : hull.vertices)
        bounds.include(v);
    ByteWriter w{bytes};
    w.u32(kConvexMeshMagic);
    w.u32(kFormatVersion);
    w.u32(static_cast<PxU32>(hull.vertices.size()));
    w.u32(static_cast<PxU32>(hull.polygons.size()));
    w.u32(static_cast<PxU32>(hull.indices.size()));
    for (const PxVec3& v : hull.vertices)
        w.vec(v);
    for (const PxHullPolygon& p : hull.polygons)
    {
        for (PxReal f : p.mPlane)
            w.f32(f);
        w.u16(p.mNbVerts);
        w.u16(p.mIndexBase);
    }
    for (PxU8 i : hull.indices)
        w.u8(i);
    w.bounds(bounds);
    w.f32(mass);
    w.vec(inertia.column0), w.vec(inertia.column1), w.vec(inertia.column2);
    w.vec(centre);
    w.finish();
}
} // namespace

PxU32 Checksum(const PxU8* data, size_t size)
{
    return FnvAppend(kFnvOffset, data, size);
}

bool CookTriangleMesh(const PxTriangleMeshDesc& desc, std::vector<PxU8>& bytes, std::string& error)
{
    // Emptied before any check, so a failed call leaves no old bytes behind, and the checksum
    // covers this mesh alone.
    bytes.clear();
    if (!desc.isValid())
    {
        error = "invalid triangle mesh descriptor";
        return false;
    }
    const PxU32 triangleCount = desc.triangles.count;
    std::vector<PxVec3> vertices(desc.points.count);
    for (PxU32 i = 0; i < desc.points.count; ++i)
        vertices[i] = ReadPoint(desc.points, i);
    if (!WithinWorld(vertices))
    {
        error = "triangle mesh points are not finite or lie beyond the world limits";
        return false;
    }
    std::vector<PxU32> source(size_t(triangleCount) * 3);
    for (PxU32 t = 0; t < triangleCount; ++t)
        for (PxU32 c = 0; c < 3; ++c)
            if (!ReadIndex(desc, t, c, source[t * 3 + c]))
            {
                error = "triangle index out of range";
                return false;
            }
    // Swapping two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1). Done before the
    // triangles are written, so readers need not know of the flag.
    if (desc.flags & PxMeshFlag::eFLIPNORMALS)
        for (PxU32 t = 0; t < triangleCount; ++t)
            std::swap(source[t * 3 + 1], source[t * 3 + 2]);

    TreeBuild build{vertices, {}, {}, {}, {}};
    build.order.resize(triangleCount);
    build.centroids.resize(triangleCount);
    build.boxes.resize(triangleCount);
    for (PxU32 t = 0; t < triangleCount; ++t)
    {
        build.order[t] = t;
        PxBounds3 box;
        for (PxU32 c = 0; c < 3; ++c)
            box.include(vertices[source[t * 3 + c]]);
        build.boxes[t] = box;
        // The centre of the triangle's box stands in for its centroid; the split needs no more
        // than a representative point.
        build.centroids[t] = box.getCenter();
    }
    BuildTree(build, triangleCount);

    PxBounds3 bounds;
    for (const PxVec3& v : vertices)
        bounds.include(v);
    // Header, vertices, triangles, remap, nodes (two boxes' worth of floats and four words), bounds,
    // checksum: one block, never grown.
    bytes.reserve(5 * 4 + vertices.size() * 12 + size_t(triangleCount) * 16 + build.nodes.size() * 40 + 24 + 4);
    ByteWriter w{bytes};
    w.u32(kTriangleMeshMagic);
    w.u32(kFormatVersion);
    w.u32(static_cast<PxU32>(vertices.size()));
    w.u32(triangleCount);
    w.u32(static_cast<PxU32>(build.nodes.size()));
    for (const PxVec3& v : vertices)
        w.vec(v);
    // Triangles go out in tree order, so that a leaf's slots index them directly.
    for (PxU32 slot = 0; slot < triangleCount; ++slot)
        for (PxU32 c = 0; c < 3; ++c)
            w.u32(source[build.order[slot] * 3 + c]);
    // The remap table leads from a slot back to the host's triangle: if source triangle 7 ended up
    // in slot 0, the table starts with 7.
    for (PxU32 slot = 0; slot < triangleCount; ++slot)
        w.u32(build.order[slot]);
    for (const PxMeshTreeNode& node : build.nodes)
    {
        w.bounds(node.bounds);
        w.u32(node.left), w.u32(node.right), w.u32(node.firstTriangle), w.u32(node.triangleCount);
    }
    w.bounds(bounds);
    w.finish();
    return true;
}

// Reads into `mesh` directly, so after a false return it may be partly filled and must be
// discarded. The steps go from cheap to thorough: header, counts, arrays, checksum, then the
// structure, which a matching checksum does not vouch for.
bool ReadTriangleMesh(PxInputStream& stream, PxTriangleMesh& mesh, std::string& error)
{
    ByteReader r(stream, error);
    // A stream that ended early is left to the ok() test below, so that it is reported as
    // truncated and not as a wrong magic.
    if (r.u32() != kTriangleMeshMagic && r.ok())
        return r.fail("not a cooked triangle mesh (bad magic)");
    if (r.u32() != kFormatVersion && r.ok())
        return r.fail("unsupported cooked triangle mesh version");
    const PxU32 vertexCount = r.u32(), triangleCount = r.u32(), nodeCount = r.u32();
    if (!r.ok())
        return false;
    // The upper limits are tested before the doubling here and the tripling below, so neither can
    // overflow 32 bits.
    if (vertexCount < 3 || vertexCount > kMaxMeshVertices || triangleCount == 0 || triangleCount > kMaxMeshTriangles ||
        nodeCount == 0 || nodeCount > 2 * triangleCount)
        return r.fail("cooked triangle mesh counts out of range");
    // The results are not tested one by one: a failure sticks, makes the arrays after it stop at
    // once and comes out at checksum().
    r.array(mesh.m_Vertices, vertexCount, [&] { return r.vec(); });
    r.array(mesh.m_Triangles, triangleCount * 3, [&] { return r.u32(); });
    r.array(mesh.m_Remap, triangleCount, [&] { return r.u32(); });
    r.array(mesh.m_Tree, nodeCount,
            [&]
            {
                PxMeshTreeNode node;
                node.bounds = r.bounds();
                node.left = r.u32(), node.right = r.u32(), node.firstTriangle = r.u32(), node.triangleCount = r.u32();
                return node;
            });
    mesh.m_Bounds = r.bounds();
    if (!r.checksum())
        return false;
    // From here on every triangle index can be used on m_Vertices without a test.
    for (PxU32 index : mesh.m_Triangles)
        if (index >= vertexCount)
            return r.fail("cooked triangle index out of range");
    std::vector<PxU8> seen(triangleCount, 0);
    for (PxU32 source : mesh.m_Remap)
    {
        // There are as many entries as triangles, so being in range and free of repeats means that
        // each triangle occurs exactly once.
        if (source >= triangleCount || seen[source])
            return r.fail("cooked triangle remap table is not a permutation");
        seen[source] = 1;
    }
    // The nodes must form one tree: every node but the root has exactly one parent below it in
    // index order, and leaves cover triangles that exist.
    std::vector<PxU8> parents(nodeCount, 0);
    for (PxU32 i = 0; i < nodeCount; ++i)
    {
        const PxMeshTreeNode& node = mesh.m_Tree[i];
        if (node.isLeaf())
        {
            // Compared by subtraction, since firstTriangle + triangleCount could wrap around; the
            // test before it keeps the difference positive.
            if (node.triangleCount > kMaxLeafTriangles || node.firstTriangle >= triangleCount ||
                node.triangleCount > triangleCount - node.firstTriangle)
                return r.fail("cooked triangle mesh leaf out of range");
            continue;
        }
        // The order matters: the range tests come before the indices are used on `parents`. The
        // increment yields the old count, so a second parent is caught as it claims the node.
        // Children above their parent rule out cycles, so a walk down the tree ends.
        if (node.left <= i || node.right <= i || node.left >= nodeCount || node.right >= nodeCount ||
            node.left == node.right || parents[node.left]++ || parents[node.right]++)
            return r.fail("cooked triangle mesh tree is malformed");
    }
    // A node without a parent could not be reached. With the tests above, each node leads up to
    // the root by one path.
    for (PxU32 i = 1; i < nodeCount; ++i)
        if (!parents[i])
            return r.fail("cooked triangle mesh tree is malformed");
    if (!WithinWorld(mesh.m_Vertices) || !BoundsHold(mesh.m_Bounds, mesh.m_Vertices) ||
        !std::all_of(mesh.m_Tree.begin(), mesh.m_Tree.end(),
                     [](const PxMeshTreeNode& node)
                     { return WithinWorld(node.bounds.minimum) && WithinWorld(node.bounds.maximum); }))
        return r.fail("cooked triangle mesh lies beyond the world limits");
    return true;
}

bool CookConvexMesh(const PxConvexMeshDesc& desc, const PxCookingParams& params, std::vector<PxU8>& bytes,
                    PxConvexMeshCookingResult::Enum& result, std::string& error)
{
    bytes.clear();
    // Set first, so that each early return reports a failure unless it sets a more exact result.
    result = PxConvexMeshCookingResult::eFAILURE;
    if (!desc.isValid())
    {
        error = "invalid convex mesh descriptor";
        return false;
    }
    // The hull is always computed from the points: a given polygon list would only be trusted
    // when it is convex, which the hull checks anyway.
    std::vector<PxVec3> points(desc.points.count);
    for (PxU32 i = 0; i < desc.points.count; ++i)
        points[i] = ReadPoint(desc.points, i);
    if (!WithinWorld(points))
    {
        error = "convex mesh points are not finite or lie beyond the world limits";
        return false;
    }
    // The descriptor allows up to 256 corners but the format holds 255, so 256 is cut to 255 here.
    const PxU32 limit = std::clamp<PxU32>(desc.vertexLimit, 4, kMaxHullVertices);
    Hull hull;
    if (!HullOf(points, limit, hull))
    {
        result = PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED;
        error = "the points span no volume";
        return false;
    }
    if ((desc.flags & PxConvexFlag::eINFLATE_CONVEX) && params.skinWidth > 0)
    {
        // Inflating splits corners where more than three faces meet: start from a smaller hull
        // until the inflated one fits the limit.
        PxU32 sourceLimit = limit;
        Hull inflated;
        bool done = false;
        // At most eight smaller source hulls are tried.
        for (int attempt = 0; attempt < 8 && !done; ++attempt)
        {
            done = InflateHull(hull, params.skinWidth, inflated) && inflated.vertices.size() <= limit;
            // With four corners no smaller hull is left to try.
            if (done || sourceLimit <= 4)
                break;
            // At least one above the limit, so the next source hull shrinks even when inflating
            // failed with few or no vertices.
            const PxU32 over = std::max<PxU32>(static_cast<PxU32>(inflated.vertices.size()), limit + 1);
            // Shrinks in proportion to the overshoot and by one more: with a limit of 32 and 48
            // inflated corners, 32 * 32 / 48 - 1 gives 20 for the next try.
            sourceLimit = std::max<PxU32>(4, sourceLimit * limit / over - 1);
            if (!HullOf(points, sourceLimit, hull))
                break;
        }
        // `result` stays eFAILURE here, unlike the flat input above.
        if (!done)
        {
            error = "the inflated hull failed";
            return false;
        }
        hull = std::move(inflated);
    }
    WriteConvex(hull, bytes);
    result = PxConvexMeshCookingResult::eSUCCESS;
    return true;
}

bool ReadConvexMesh(PxInputStream& stream, PxConvexMesh& mesh, std::string& error)
{
    ByteReader r(stream, error);
    if (r.u32() != kConvexMeshMagic && r.ok())
        return r.fail("not a cooked convex mesh (bad magic)");
    if (r.u32() != kFormatVersion && r.ok())
        return r.fail("unsupported cooked convex mesh version");
    // For scale, a cube's 8 corners allow up to 12 faces and 36 face corners; it has 6 and 24.
    const PxU32 vertexCount = r.u32(), polygonCount = r.u32(), indexCount = r.u32();
    if (!r.ok())
        return false;
    // A closed hull of V corners has at most 2V - 4 faces and 6V - 12 face corners.
    if (vertexCount < 4 || vertexCount > kMaxHullVertices || polygonCount < 4 || polygonCount > 2 * vertexCount - 4 ||
        indexCount < 3 * polygonCount || indexCount > 6 * vertexCount - 12)
        return r.fail("cooked convex mesh counts out of range");
    r.array(mesh.m_Vertices, vertexCount, [&] { return r.vec(); });
    r.array(mesh.m_Polygons, polygonCount,
            [&]
            {
                PxHullPolygon p{};
                for (PxReal& f : p.mPlane)
                    f = r.f32();
                p.mNbVerts = r.u16();
                p.mIndexBase = r.u16();
                return p;
            });
    r.array(mesh.m_Indices, indexCount,
            [&]
            {
                // Starts at zero because a failed read leaves it untouched.
                PxU8 b = 0;
                r.bytes(&b, 1);
                return b;
            });
    mesh.m_Bounds = r.bounds();
    mesh.m_Mass = r.f32();
    mesh.m_Inertia.column0 = r.vec(), mesh.m_Inertia.column1 = r.vec(), mesh.m_Inertia.column2 = r.vec();
    mesh.m_CenterOfMass = r.vec();
    if (!r.checksum())
        return false;
    // Each polygon's run must lie within m_Indices, and its normal must have unit length to a
    // thousandth, as plane distances rest on it.
    for (const PxHullPolygon& p : mesh.m_Polygons)
    {
        const PxVec3 n(p.mPlane[0], p.mPlane[1], p.mPlane[2]);
        if (p.mNbVerts < 3 || PxU32(p.mIndexBase) + p.mNbVerts > indexCount || std::fabs(n.magnitude() - 1) > 1e-3f)
            return r.fail("cooked convex mesh polygon out of range");
    }
    for (PxU8 index : mesh.m_Indices)
        if (index >= vertexCount)
            return r.fail("cooked convex mesh index out of range");
    if (!WithinWorld(mesh.m_Vertices) || !BoundsHold(mesh.m_Bounds, mesh.m_Vertices) ||
        !WithinWorld(mesh.m_CenterOfMass))
        return r.fail("cooked convex mesh lies beyond the world limits");
    // A unit normal and a point at the world's corner give a distance of up to about 1.73 times
    // the extent, so twice the extent lets every possible plane through.
    for (const PxHullPolygon& p : mesh.m_Polygons)
        if (!(std::fabs(p.mPlane[3]) <= 2 * PX_MAX_GEOMETRY_EXTENT))
            return r.fail("cooked convex mesh lies beyond the world limits");
    // Zero and negative masses are refused; ComputeHullMass gives zero for a mesh that encloses no
    // volume.
    if (!(mesh.m_Mass > 0))
        return r.fail("cooked convex mesh has no volume");
    return true;
}

void ComputeHullMass(const std::vector<PxVec3>& vertices, const std::vector<PxHullPolygon>& polygons,
                     const std::vector<PxU8>& indices, PxReal& mass, PxMat33& inertia, PxVec3& centerOfMass)
{
    // Signed tetrahedra from a point inside to each fan triangle; second moments from the
    // covariance of the canonical tetrahedron, taken about that reference point.
    PxVec3 ref;
    // The mean corner as origin keeps the products small, and so exact, for a hull far from its
    // frame's origin.
    for (const PxVec3& v : vertices)
        ref += v;
    if (!vertices.empty())
        ref = ref / PxReal(vertices.size());
    double volume = 0, c[3] = {}, cov[3][3] = {};
    for (const PxHullPolygon& polygon : polygons)
    {
        // Polygons that reach past the index array are skipped, as are triangles with an index
        // beyond the vertices further down, so nothing is read out of range.
        if (polygon.mNbVerts < 3 || size_t(polygon.mIndexBase) + polygon.mNbVerts > indices.size())
            continue;
        const PxU8* loop = &indices[polygon.mIndexBase];
        // Fans out from the first corner: a quad gives (0, 1, 2) and (0, 2, 3).
        for (PxU32 i = 1; i + 1 < polygon.mNbVerts; ++i)
        {
            if (loop[0] >= vertices.size() || loop[i] >= vertices.size() || loop[i + 1] >= vertices.size())
                continue;
            const PxVec3 a = vertices[loop[0]] - ref, b = vertices[loop[i]] - ref, d = vertices[loop[i + 1]] - ref;
            // Six times the tetrahedron's signed volume, positive when the corners run
            // counter-clockwise as seen from outside.
            const double det = a.dot(b.cross(d));
            volume += det / 6.0;
            const PxVec3 sum = a + b + d;
            // The tetrahedron's centroid is sum / 4, since its fourth corner is the origin; times
            // its volume det / 6 this makes det / 24.
            for (int k = 0; k < 3; ++k)
                c[k] += det / 24.0 * sum[k];
            // The integral of x[r] * x[s] over the tetrahedron. With unit axes as corners (det =
            // 1) it gives 1/60 on the diagonal and 1/120 off it.
            for (int r = 0; r < 3; ++r)
                for (int s = 0; s < 3; ++s)
                    cov[r][s] +=
                        det / 120.0 *
                        (double(a[r]) * a[s] + double(b[r]) * b[s] + double(d[r]) * d[s] + double(sum[r]) * sum[s]);
        }
    }
    mass = static_cast<PxReal>(volume);
    // An empty, flat or inward-wound mesh ends here, before the divisions by the volume.
    if (!(volume > 0))
    {
        inertia = PxMat33();
        centerOfMass = ref;
        mass = 0;
        return;
    }
    const double com[3] = {c[0] / volume, c[1] / volume, c[2] / volume};
    // The parallel axis step: moves the second moments from the reference point to the centre of
    // mass.
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            cov[r][s] -= volume * com[r] * com[s];
    // Inertia is trace * identity - covariance, so the x entry is the yy and zz moments added. A
    // cube of side 2 has volume 8 and moments of 8/3 on each axis, which gives 16/3.
    const double trace = cov[0][0] + cov[1][1] + cov[2][2];
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            inertia[col][row] = static_cast<PxReal>((row == col ? trace : 0.0) - cov[row][col]);
    // `com` was measured from the reference point, so that point is added back.
    centerOfMass = ref + PxVec3(PxReal(com[0]), PxReal(com[1]), PxReal(com[2]));
}
} // namespace cooking

bool PxTriangleMeshDesc::isValid() const
{
    // Sets the smallest stride allowed: 6 bytes a triangle with 16-bit indices, else 12.
    const PxU32 indexSize = (flags & PxMeshFlag::e16_BIT_INDICES) ? 2 : 4;
    if (points.count < 3 || points.count > cooking::kMaxMeshVertices || !points.data || points.stride < sizeof(PxVec3))
        return false;
    if (triangles.count == 0 || triangles.count > cooking::kMaxMeshTriangles || !triangles.data ||
        triangles.stride < 3 * indexSize)
        return false;
    // Runs after the count, pointer and stride tests, which it needs to read the points. Index
    // range and world limits are left to CookTriangleMesh.
    for (PxU32 i = 0; i < points.count; ++i)
        if (!cooking::ReadPoint(points, i).isFinite())
            return false;
    return true;
}

bool PxConvexMeshDesc::isValid() const
{
    // A limit of 256 passes here; CookConvexMesh cuts it to what the format holds. Whether the
    // points span a volume shows when the hull is made.
    if (points.count < 4 || points.count > cooking::kMaxMeshVertices || !points.data ||
        points.stride < sizeof(PxVec3) || vertexLimit < 4 || vertexLimit > 256)
        return false;
    for (PxU32 i = 0; i < points.count; ++i)
        if (!cooking::ReadPoint(points, i).isFinite())
            return false;
    return true;
}
} // namespace physx
