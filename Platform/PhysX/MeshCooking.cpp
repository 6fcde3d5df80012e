// Triangle mesh trees, convex hulls and the cooked byte format.
#include "Platform/PhysX/Internal/MeshCooking.h"

#include <algorithm>
#include <cstring>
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
    std::vector<PxU8>& out;
    void u8(PxU8 v) { out.push_back(v); }
    void u16(PxU16 v)
    {
        out.push_back(static_cast<PxU8>(v));
        out.push_back(static_cast<PxU8>(v >> 8));
    }
    void u32(PxU32 v)
    {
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
    void finish() { u32(Checksum(out.data(), out.size())); }
};

constexpr PxU32 kFnvOffset = 2166136261u;
constexpr PxU32 kFnvPrime = 16777619u;

PxU32 FnvAppend(PxU32 hash, const PxU8* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * kFnvPrime;
    return hash;
}

class ByteReader
{
  public:
    ByteReader(PxInputStream& stream, std::string& error) : m_Stream(stream), m_Error(error) {}
    bool ok() const { return m_Ok; }
    bool fail(const char* message)
    {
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
        if (m_Ok && !std::isfinite(f))
            fail("the cooked mesh holds a number that is not finite");
        return f;
    }
    PxVec3 vec()
    {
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
            if (i % kChunk == 0)
                out.reserve(out.size() + std::min(kChunk, count - i));
            out.push_back(readOne());
        }
        return m_Ok;
    }
    // The stored checksum must match every byte read before it.
    bool checksum()
    {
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
    std::vector<PxVec3> centroids;
    std::vector<PxBounds3> boxes;
    std::vector<PxMeshTreeNode> nodes;
};

// Median split along the longest axis of the centroids: children follow their parent, so node
// indices only grow downwards.
void BuildTree(TreeBuild& build, PxU32 triangleCount)
{
    struct Task
    {
        PxU32 node, first, count;
    };
    std::vector<Task> tasks;
    build.nodes.emplace_back();
    tasks.push_back({0, 0, triangleCount});
    while (!tasks.empty())
    {
        const Task task = tasks.back();
        tasks.pop_back();
        PxBounds3 bounds, centres;
        for (PxU32 i = task.first; i < task.first + task.count; ++i)
        {
            bounds.include(build.boxes[build.order[i]]);
            centres.include(build.centroids[build.order[i]]);
        }
        build.nodes[task.node].bounds = bounds;
        if (task.count <= kMaxLeafTriangles)
        {
            build.nodes[task.node].firstTriangle = task.first;
            build.nodes[task.node].triangleCount = task.count;
            continue;
        }
        const PxVec3 size = centres.maximum - centres.minimum;
        const unsigned axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
        const PxU32 half = task.count / 2;
        auto begin = build.order.begin() + task.first;
        std::nth_element(begin, begin + half, begin + task.count,
                         [&](PxU32 a, PxU32 b) { return build.centroids[a][axis] < build.centroids[b][axis]; });
        const PxU32 left = static_cast<PxU32>(build.nodes.size());
        build.nodes.emplace_back();
        build.nodes.emplace_back();
        build.nodes[task.node].left = left;
        build.nodes[task.node].right = left + 1;
        tasks.push_back({left, task.first, half});
        tasks.push_back({left + 1, task.first + half, task.count - half});
    }
}

bool ReadIndex(const PxTriangleMeshDesc& desc, PxU32 triangle, PxU32 corner, PxU32& index)
{
    const PxU8* base = static_cast<const PxU8*>(desc.triangles.data) + size_t(triangle) * desc.triangles.stride;
    if (desc.flags & PxMeshFlag::e16_BIT_INDICES)
    {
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
    std::memcpy(&v, static_cast<const PxU8*>(points.data) + size_t(i) * points.stride, sizeof(PxVec3));
    return v;
}

// ---- Convex hull (quickhull) ----------------------------------------------------------------

struct HullFace
{
    PxU32 v[3];
    PxVec3 normal;
    PxReal d = 0;                   // plane: normal . x = d
    double plane[4] = {0, 0, 0, 0}; // the same in double: thin faces keep an accurate normal
    std::vector<PxU32> outside;
    bool alive = true;
    bool visible = false;
    PxReal distance(const PxVec3& p) const
    {
        return static_cast<PxReal>(plane[0] * p.x + plane[1] * p.y + plane[2] * p.z - plane[3]);
    }
};

PxU64 EdgeKey(PxU32 a, PxU32 b)
{
    return PxU64(a) << 32 | b;
}

PxReal HullEpsilon(const std::vector<PxVec3>& points)
{
    PxBounds3 box;
    for (const PxVec3& p : points)
        box.include(p);
    const PxVec3 size = box.maximum - box.minimum;
    return std::max(1e-6f, 1e-5f * (std::fabs(size.x) + std::fabs(size.y) + std::fabs(size.z)));
}

class QuickHull
{
  public:
    QuickHull(const std::vector<PxVec3>& points, PxU32 vertexLimit, PxReal eps)
        : m_Points(points), m_Limit(vertexLimit), m_Eps(eps)
    {
    }

    // Faces of the hull as triangles (indices into the points); false when the points span no volume.
    bool build(std::vector<HullFace>& facesOut)
    {
        PxU32 tetra[4];
        if (!initialSimplex(tetra))
            return false;
        m_VertexCount = 4;
        const PxVec3 inside =
            (m_Points[tetra[0]] + m_Points[tetra[1]] + m_Points[tetra[2]] + m_Points[tetra[3]]) * 0.25f;
        const PxU32 faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
        for (const auto& f : faces)
        {
            PxU32 a = tetra[f[0]], b = tetra[f[1]], c = tetra[f[2]];
            HullFace face = makeFace(a, b, c);
            if (face.distance(inside) > 0)
                face = makeFace(a, c, b);
            addFace(std::move(face));
        }
        std::vector<PxU32> pending;
        for (PxU32 i = 0; i < m_Points.size(); ++i)
            if (i != tetra[0] && i != tetra[1] && i != tetra[2] && i != tetra[3])
                pending.push_back(i);
        assign(pending, 0);
        while (m_VertexCount < m_Limit)
        {
            PxU32 faceIndex = ~0u;
            for (PxU32 i = 0; i < m_Faces.size(); ++i)
                if (m_Faces[i].alive && !m_Faces[i].outside.empty())
                {
                    faceIndex = i;
                    break;
                }
            if (faceIndex == ~0u)
                break;
            addPoint(faceIndex);
        }
        facesOut.clear();
        for (HullFace& f : m_Faces)
            if (f.alive)
                facesOut.push_back(std::move(f));
        return true;
    }

  private:
    HullFace makeFace(PxU32 a, PxU32 b, PxU32 c) const
    {
        HullFace f;
        f.v[0] = a, f.v[1] = b, f.v[2] = c;
        const PxVec3 &pa = m_Points[a], &pb = m_Points[b], &pc = m_Points[c];
        const double ux = double(pb.x) - pa.x, uy = double(pb.y) - pa.y, uz = double(pb.z) - pa.z;
        const double wx = double(pc.x) - pa.x, wy = double(pc.y) - pa.y, wz = double(pc.z) - pa.z;
        double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length > 0)
            nx /= length, ny /= length, nz /= length;
        f.plane[0] = nx, f.plane[1] = ny, f.plane[2] = nz;
        f.plane[3] = nx * pa.x + ny * pa.y + nz * pa.z;
        f.normal = PxVec3(PxReal(nx), PxReal(ny), PxReal(nz));
        f.d = PxReal(f.plane[3]);
        return f;
    }
    void addFace(HullFace&& face)
    {
        const PxU32 index = static_cast<PxU32>(m_Faces.size());
        for (int e = 0; e < 3; ++e)
            m_Edges[EdgeKey(face.v[e], face.v[(e + 1) % 3])] = index;
        m_Faces.push_back(std::move(face));
    }
    bool initialSimplex(PxU32 tetra[4]) const
    {
        PxU32 extremes[6] = {};
        for (PxU32 i = 0; i < m_Points.size(); ++i)
            for (unsigned axis = 0; axis < 3; ++axis)
            {
                if (m_Points[i][axis] < m_Points[extremes[axis * 2]][axis])
                    extremes[axis * 2] = i;
                if (m_Points[i][axis] > m_Points[extremes[axis * 2 + 1]][axis])
                    extremes[axis * 2 + 1] = i;
            }
        PxReal best = -1;
        for (unsigned i = 0; i < 6; ++i)
            for (unsigned j = i + 1; j < 6; ++j)
            {
                const PxReal d = (m_Points[extremes[i]] - m_Points[extremes[j]]).magnitudeSquared();
                if (d > best)
                    best = d, tetra[0] = extremes[i], tetra[1] = extremes[j];
            }
        if (best <= m_Eps * m_Eps)
            return false;
        const PxVec3 a = m_Points[tetra[0]], ab = m_Points[tetra[1]] - a;
        best = 0;
        for (PxU32 i = 0; i < m_Points.size(); ++i)
        {
            const PxReal d = ab.cross(m_Points[i] - a).magnitudeSquared();
            if (d > best)
                best = d, tetra[2] = i;
        }
        if (best <= m_Eps * m_Eps * ab.magnitudeSquared())
            return false;
        const PxVec3 n = ab.cross(m_Points[tetra[2]] - a).getNormalized();
        best = 0;
        for (PxU32 i = 0; i < m_Points.size(); ++i)
        {
            const PxReal d = std::fabs(n.dot(m_Points[i] - a));
            if (d > best)
                best = d, tetra[3] = i;
        }
        return best > m_Eps;
    }
    // Gives each point to the first new face it lies above; the others are inside.
    void assign(const std::vector<PxU32>& points, PxU32 firstFace)
    {
        for (PxU32 p : points)
            for (PxU32 f = firstFace; f < m_Faces.size(); ++f)
                if (m_Faces[f].alive && m_Faces[f].distance(m_Points[p]) > m_Eps)
                {
                    m_Faces[f].outside.push_back(p);
                    break;
                }
    }
    void addPoint(PxU32 seed)
    {
        HullFace& seedFace = m_Faces[seed];
        PxU32 eye = seedFace.outside[0];
        PxReal far = -1;
        for (PxU32 p : seedFace.outside)
            if (seedFace.distance(m_Points[p]) > far)
                far = seedFace.distance(m_Points[p]), eye = p;
        const PxVec3 eyePoint = m_Points[eye];
        // The faces the eye sees, found across neighbours from the seed; their rim is the horizon.
        std::vector<PxU32> visible{seed}, stack{seed};
        m_Faces[seed].visible = true;
        std::vector<std::pair<PxU32, PxU32>> horizon;
        while (!stack.empty())
        {
            const PxU32 f = stack.back();
            stack.pop_back();
            for (int e = 0; e < 3; ++e)
            {
                const PxU32 a = m_Faces[f].v[e], b = m_Faces[f].v[(e + 1) % 3];
                auto it = m_Edges.find(EdgeKey(b, a));
                if (it == m_Edges.end())
                    continue;
                HullFace& other = m_Faces[it->second];
                if (other.visible)
                    continue;
                if (other.distance(eyePoint) > m_Eps)
                {
                    other.visible = true;
                    visible.push_back(it->second);
                    stack.push_back(it->second);
                }
            }
        }
        // A new face (a, b, eye) must bend outward against the kept face across a-b. Where the eye
        // lies nearly on that face (within eps, or near the edge's line) the two would fold in,
        // and the fold grows with the kept face's size: that face goes as well, until every
        // horizon edge is convex.
        for (bool grown = true; grown;)
        {
            grown = false;
            horizon.clear();
            for (size_t i = 0; i < visible.size() && !grown; ++i)
                for (int e = 0; e < 3 && !grown; ++e)
                {
                    const PxU32 f = visible[i];
                    const PxU32 a = m_Faces[f].v[e], b = m_Faces[f].v[(e + 1) % 3];
                    auto it = m_Edges.find(EdgeKey(b, a));
                    if (it != m_Edges.end() && m_Faces[it->second].visible)
                        continue;
                    if (it != m_Edges.end())
                    {
                        HullFace& kept = m_Faces[it->second];
                        PxU32 third = kept.v[0];
                        for (PxU32 v : kept.v)
                            if (v != a && v != b)
                                third = v;
                        if (makeFace(a, b, eye).distance(m_Points[third]) > -m_Eps)
                        {
                            kept.visible = true;
                            visible.push_back(it->second);
                            grown = true;
                            continue;
                        }
                    }
                    horizon.emplace_back(a, b);
                }
        }
        if (horizon.size() < 3)
        {
            // Nothing left to hang the eye on (it sits on the whole hull): it is no corner.
            for (PxU32 f : visible)
                m_Faces[f].visible = false;
            std::vector<PxU32>& outside = m_Faces[seed].outside;
            outside.erase(std::find(outside.begin(), outside.end(), eye));
            return;
        }
        std::vector<PxU32> orphans;
        for (PxU32 f : visible)
        {
            HullFace& face = m_Faces[f];
            for (PxU32 p : face.outside)
                if (p != eye)
                    orphans.push_back(p);
            face.outside.clear();
            face.alive = false;
            for (int e = 0; e < 3; ++e)
            {
                auto it = m_Edges.find(EdgeKey(face.v[e], face.v[(e + 1) % 3]));
                if (it != m_Edges.end() && it->second == f)
                    m_Edges.erase(it);
            }
        }
        const PxU32 firstNew = static_cast<PxU32>(m_Faces.size());
        for (const auto& [a, b] : horizon)
            addFace(makeFace(a, b, eye));
        ++m_VertexCount;
        assign(orphans, firstNew);
    }

    const std::vector<PxVec3>& m_Points;
    PxU32 m_Limit;
    PxReal m_Eps;
    PxU32 m_VertexCount = 0;
    std::vector<HullFace> m_Faces;
    std::unordered_map<PxU64, PxU32> m_Edges;
};

struct Hull
{
    std::vector<PxVec3> vertices;
    std::vector<PxHullPolygon> polygons;
    std::vector<PxU8> indices;
};

// Merges coplanar hull triangles into polygons with their vertices in order about the normal.
void MakePolygons(const std::vector<PxVec3>& points, const std::vector<HullFace>& faces, Hull& hull)
{
    const PxU32 n = static_cast<PxU32>(faces.size());
    std::vector<PxU32> group(n);
    for (PxU32 i = 0; i < n; ++i)
        group[i] = i;
    auto find = [&](PxU32 i)
    {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    std::unordered_map<PxU64, PxU32> edges;
    for (PxU32 i = 0; i < n; ++i)
        for (int e = 0; e < 3; ++e)
            edges[EdgeKey(faces[i].v[e], faces[i].v[(e + 1) % 3])] = i;
    for (PxU32 i = 0; i < n; ++i)
        for (int e = 0; e < 3; ++e)
        {
            auto it = edges.find(EdgeKey(faces[i].v[(e + 1) % 3], faces[i].v[e]));
            if (it != edges.end() && faces[i].normal.dot(faces[it->second].normal) > 0.99999f)
                group[find(i)] = find(it->second);
        }
    std::unordered_map<PxU32, PxU32> vertexIndex;
    std::unordered_map<PxU32, std::vector<PxU32>> members;
    for (PxU32 i = 0; i < n; ++i)
        members[find(i)].push_back(i);
    std::vector<PxU32> roots;
    for (const auto& entry : members)
        roots.push_back(entry.first);
    std::sort(roots.begin(), roots.end());
    for (PxU32 root : roots)
    {
        const std::vector<PxU32>& list = members[root];
        PxVec3 normal;
        std::vector<PxU32> corners;
        for (PxU32 f : list)
        {
            const HullFace& face = faces[f];
            normal += (points[face.v[1]] - points[face.v[0]]).cross(points[face.v[2]] - points[face.v[0]]);
            for (PxU32 v : face.v)
                if (std::find(corners.begin(), corners.end(), v) == corners.end())
                    corners.push_back(v);
        }
        normal = normal.getNormalized();
        if (normal.isZero() || corners.size() < 3)
            continue;
        PxVec3 centre;
        for (PxU32 v : corners)
            centre += points[v];
        centre = centre / PxReal(corners.size());
        const PxVec3 u = (points[corners[0]] - centre).getNormalized();
        const PxVec3 w = normal.cross(u);
        std::sort(corners.begin(), corners.end(),
                  [&](PxU32 a, PxU32 b)
                  {
                      const PxVec3 da = points[a] - centre, db = points[b] - centre;
                      return std::atan2(da.dot(w), da.dot(u)) < std::atan2(db.dot(w), db.dot(u));
                  });
        PxHullPolygon polygon{};
        PxReal far = -PX_MAX_F32;
        for (PxU32 v : corners)
            far = std::max(far, normal.dot(points[v]));
        polygon.mPlane[0] = normal.x, polygon.mPlane[1] = normal.y, polygon.mPlane[2] = normal.z;
        polygon.mPlane[3] = -far;
        polygon.mNbVerts = static_cast<PxU16>(corners.size());
        polygon.mIndexBase = static_cast<PxU16>(hull.indices.size());
        for (PxU32 v : corners)
        {
            auto [it, added] = vertexIndex.emplace(v, static_cast<PxU32>(hull.vertices.size()));
            if (added)
                hull.vertices.push_back(points[v]);
            hull.indices.push_back(static_cast<PxU8>(it->second));
        }
        hull.polygons.push_back(polygon);
    }
}

// Points closer than eps become one, so near-duplicates make no sliver faces with made-up normals.
std::vector<PxVec3> Weld(const std::vector<PxVec3>& points, PxReal eps)
{
    // Clamped: far points with a fine tolerance would overflow the cell number.
    auto cell = [eps](PxReal v) { return static_cast<int64_t>(std::clamp(std::floor(double(v) / eps), -1e15, 1e15)); };
    auto key = [](int64_t x, int64_t y, int64_t z)
    { return (PxU64(x) * 73856093u) ^ (PxU64(y) * 19349663u) ^ (PxU64(z) * 83492791u); };
    std::unordered_multimap<PxU64, PxU32> cells;
    std::vector<PxVec3> out;
    for (const PxVec3& p : points)
    {
        const int64_t cx = cell(p.x), cy = cell(p.y), cz = cell(p.z);
        bool duplicate = false;
        for (int64_t dx = -1; dx <= 1 && !duplicate; ++dx)
            for (int64_t dy = -1; dy <= 1 && !duplicate; ++dy)
                for (int64_t dz = -1; dz <= 1 && !duplicate; ++dz)
                {
                    auto range = cells.equal_range(key(cx + dx, cy + dy, cz + dz));
                    for (auto it = range.first; it != range.second && !duplicate; ++it)
                        duplicate = (out[it->second] - p).magnitudeSquared() <= eps * eps;
                }
        if (duplicate)
            continue;
        cells.emplace(key(cx, cy, cz), static_cast<PxU32>(out.size()));
        out.push_back(p);
    }
    return out;
}

bool HullWithTolerance(const std::vector<PxVec3>& input, PxU32 limit, PxReal eps, Hull& hull)
{
    const std::vector<PxVec3> points = Weld(input, eps);
    std::vector<HullFace> faces;
    QuickHull builder(points, limit, eps);
    if (!builder.build(faces))
        return false;
    hull = Hull();
    MakePolygons(points, faces, hull);
    if (hull.polygons.size() < 4 || hull.vertices.size() > kMaxHullVertices)
        return false;
    // Every corner must lie behind every face: a hull that is not closed and convex is refused.
    for (const PxHullPolygon& polygon : hull.polygons)
        for (const PxVec3& v : hull.vertices)
            if (polygon.mPlane[0] * v.x + polygon.mPlane[1] * v.y + polygon.mPlane[2] * v.z + polygon.mPlane[3] >
                10 * eps)
                return false;
    return true;
}

// Many nearly coplanar points can tilt thin faces past the tolerance; a coarser tolerance merges
// them instead.
bool HullOf(const std::vector<PxVec3>& input, PxU32 limit, Hull& hull)
{
    const PxReal eps = HullEpsilon(input);
    for (PxReal scale : {1.0f, 10.0f, 100.0f})
        if (HullWithTolerance(input, limit, eps * scale, hull))
            return true;
    return false;
}

// Every plane pushed out by `skin`: the faces stay (an outward offset only grows them) and the
// corners come from the dual. About a point inside, plane n.x = e maps to the point n / e; each
// face m.y = f of the hull of those points is a corner m / f, shared by the planes at its three
// dual vertices. Building the polygons from that incidence avoids a second hull of the corners,
// which come in tight, exactly coplanar clusters.
bool InflateHull(const Hull& hull, PxReal skin, Hull& inflated)
{
    PxVec3 centre;
    for (const PxVec3& v : hull.vertices)
        centre += v;
    centre = centre / PxReal(hull.vertices.size());
    const PxU32 planeCount = static_cast<PxU32>(hull.polygons.size());
    std::vector<PxVec3> dual;
    for (const PxHullPolygon& polygon : hull.polygons)
    {
        const PxVec3 n(polygon.mPlane[0], polygon.mPlane[1], polygon.mPlane[2]);
        const PxReal offset = -polygon.mPlane[3] + skin - n.dot(centre);
        if (!(offset > 0))
            return false;
        dual.push_back(n / offset);
    }
    std::vector<HullFace> faces;
    QuickHull builder(dual, ~0u, 0.1f * HullEpsilon(dual));
    if (!builder.build(faces))
        return false;
    // Corners, welded: coplanar dual triangles give the same corner.
    std::vector<PxVec3> corners;
    for (const HullFace& face : faces)
    {
        if (!(face.d > 1e-12f))
            return false;
        corners.push_back(centre + PxVec3(PxReal(face.plane[0] / face.plane[3]), PxReal(face.plane[1] / face.plane[3]),
                                          PxReal(face.plane[2] / face.plane[3])));
    }
    const std::vector<PxVec3> welded = Weld(corners, HullEpsilon(corners));
    if (welded.size() > kMaxHullVertices)
        return false;
    auto cornerIndex = [&](const PxVec3& c)
    {
        PxU32 best = 0;
        for (PxU32 i = 1; i < welded.size(); ++i)
            if ((welded[i] - c).magnitudeSquared() < (welded[best] - c).magnitudeSquared())
                best = i;
        return best;
    };
    std::vector<std::vector<PxU32>> cornersOf(planeCount);
    for (size_t f = 0; f < faces.size(); ++f)
    {
        const PxU32 corner = cornerIndex(corners[f]);
        for (PxU32 plane : faces[f].v)
            if (plane < planeCount &&
                std::find(cornersOf[plane].begin(), cornersOf[plane].end(), corner) == cornersOf[plane].end())
                cornersOf[plane].push_back(corner);
    }
    inflated = Hull();
    inflated.vertices = welded;
    for (PxU32 p = 0; p < planeCount; ++p)
    {
        std::vector<PxU32>& loop = cornersOf[p];
        if (loop.size() < 3)
            return false;
        const PxVec3 n(hull.polygons[p].mPlane[0], hull.polygons[p].mPlane[1], hull.polygons[p].mPlane[2]);
        PxVec3 middle;
        for (PxU32 c : loop)
            middle += welded[c];
        middle = middle / PxReal(loop.size());
        const PxVec3 u = (welded[loop[0]] - middle).getNormalized(), w = n.cross(u);
        std::sort(loop.begin(), loop.end(),
                  [&](PxU32 a, PxU32 b)
                  {
                      const PxVec3 da = welded[a] - middle, db = welded[b] - middle;
                      return std::atan2(da.dot(w), da.dot(u)) < std::atan2(db.dot(w), db.dot(u));
                  });
        PxHullPolygon polygon = hull.polygons[p];
        polygon.mPlane[3] -= skin;
        polygon.mNbVerts = static_cast<PxU16>(loop.size());
        polygon.mIndexBase = static_cast<PxU16>(inflated.indices.size());
        for (PxU32 c : loop)
            inflated.indices.push_back(static_cast<PxU8>(c));
        inflated.polygons.push_back(polygon);
    }
    const PxReal eps = 10 * HullEpsilon(welded);
    for (const PxHullPolygon& polygon : inflated.polygons)
        for (const PxVec3& v : inflated.vertices)
            if (polygon.mPlane[0] * v.x + polygon.mPlane[1] * v.y + polygon.mPlane[2] * v.z + polygon.mPlane[3] > eps)
                return false;
    return true;
}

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
    std::vector<PxU32> source(size_t(triangleCount) * 3);
    for (PxU32 t = 0; t < triangleCount; ++t)
        for (PxU32 c = 0; c < 3; ++c)
            if (!ReadIndex(desc, t, c, source[t * 3 + c]))
            {
                error = "triangle index out of range";
                return false;
            }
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
        build.centroids[t] = box.getCenter();
    }
    BuildTree(build, triangleCount);

    PxBounds3 bounds;
    for (const PxVec3& v : vertices)
        bounds.include(v);
    ByteWriter w{bytes};
    w.u32(kTriangleMeshMagic);
    w.u32(kFormatVersion);
    w.u32(static_cast<PxU32>(vertices.size()));
    w.u32(triangleCount);
    w.u32(static_cast<PxU32>(build.nodes.size()));
    for (const PxVec3& v : vertices)
        w.vec(v);
    for (PxU32 slot = 0; slot < triangleCount; ++slot)
        for (PxU32 c = 0; c < 3; ++c)
            w.u32(source[build.order[slot] * 3 + c]);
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

bool ReadTriangleMesh(PxInputStream& stream, PxTriangleMesh& mesh, std::string& error)
{
    ByteReader r(stream, error);
    if (r.u32() != kTriangleMeshMagic && r.ok())
        return r.fail("not a cooked triangle mesh (bad magic)");
    if (r.u32() != kFormatVersion && r.ok())
        return r.fail("unsupported cooked triangle mesh version");
    const PxU32 vertexCount = r.u32(), triangleCount = r.u32(), nodeCount = r.u32();
    if (!r.ok())
        return false;
    if (vertexCount < 3 || vertexCount > kMaxMeshVertices || triangleCount == 0 || triangleCount > kMaxMeshTriangles ||
        nodeCount == 0 || nodeCount > 2 * triangleCount)
        return r.fail("cooked triangle mesh counts out of range");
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
    for (PxU32 index : mesh.m_Triangles)
        if (index >= vertexCount)
            return r.fail("cooked triangle index out of range");
    std::vector<PxU8> seen(triangleCount, 0);
    for (PxU32 source : mesh.m_Remap)
    {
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
            if (node.triangleCount > kMaxLeafTriangles || node.firstTriangle >= triangleCount ||
                node.triangleCount > triangleCount - node.firstTriangle)
                return r.fail("cooked triangle mesh leaf out of range");
            continue;
        }
        if (node.left <= i || node.right <= i || node.left >= nodeCount || node.right >= nodeCount ||
            node.left == node.right || parents[node.left]++ || parents[node.right]++)
            return r.fail("cooked triangle mesh tree is malformed");
    }
    for (PxU32 i = 1; i < nodeCount; ++i)
        if (!parents[i])
            return r.fail("cooked triangle mesh tree is malformed");
    return true;
}

bool CookConvexMesh(const PxConvexMeshDesc& desc, const PxCookingParams& params, std::vector<PxU8>& bytes,
                    PxConvexMeshCookingResult::Enum& result, std::string& error)
{
    bytes.clear();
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
        for (int attempt = 0; attempt < 8 && !done; ++attempt)
        {
            done = InflateHull(hull, params.skinWidth, inflated) && inflated.vertices.size() <= limit;
            if (done || sourceLimit <= 4)
                break;
            const PxU32 over = std::max<PxU32>(static_cast<PxU32>(inflated.vertices.size()), limit + 1);
            sourceLimit = std::max<PxU32>(4, sourceLimit * limit / over - 1);
            if (!HullOf(points, sourceLimit, hull))
                break;
        }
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
    for (const PxHullPolygon& p : mesh.m_Polygons)
    {
        const PxVec3 n(p.mPlane[0], p.mPlane[1], p.mPlane[2]);
        if (p.mNbVerts < 3 || PxU32(p.mIndexBase) + p.mNbVerts > indexCount || std::fabs(n.magnitude() - 1) > 1e-3f)
            return r.fail("cooked convex mesh polygon out of range");
    }
    for (PxU8 index : mesh.m_Indices)
        if (index >= vertexCount)
            return r.fail("cooked convex mesh index out of range");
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
    for (const PxVec3& v : vertices)
        ref += v;
    if (!vertices.empty())
        ref = ref / PxReal(vertices.size());
    double volume = 0, c[3] = {}, cov[3][3] = {};
    for (const PxHullPolygon& polygon : polygons)
    {
        if (polygon.mNbVerts < 3 || size_t(polygon.mIndexBase) + polygon.mNbVerts > indices.size())
            continue;
        const PxU8* loop = &indices[polygon.mIndexBase];
        for (PxU32 i = 1; i + 1 < polygon.mNbVerts; ++i)
        {
            if (loop[0] >= vertices.size() || loop[i] >= vertices.size() || loop[i + 1] >= vertices.size())
                continue;
            const PxVec3 a = vertices[loop[0]] - ref, b = vertices[loop[i]] - ref, d = vertices[loop[i + 1]] - ref;
            const double det = a.dot(b.cross(d));
            volume += det / 6.0;
            const PxVec3 sum = a + b + d;
            for (int k = 0; k < 3; ++k)
                c[k] += det / 24.0 * sum[k];
            for (int r = 0; r < 3; ++r)
                for (int s = 0; s < 3; ++s)
                    cov[r][s] +=
                        det / 120.0 *
                        (double(a[r]) * a[s] + double(b[r]) * b[s] + double(d[r]) * d[s] + double(sum[r]) * sum[s]);
        }
    }
    mass = static_cast<PxReal>(volume);
    if (!(volume > 0))
    {
        inertia = PxMat33();
        centerOfMass = ref;
        mass = 0;
        return;
    }
    const double com[3] = {c[0] / volume, c[1] / volume, c[2] / volume};
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            cov[r][s] -= volume * com[r] * com[s];
    const double trace = cov[0][0] + cov[1][1] + cov[2][2];
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            inertia[col][row] = static_cast<PxReal>((row == col ? trace : 0.0) - cov[row][col]);
    centerOfMass = ref + PxVec3(PxReal(com[0]), PxReal(com[1]), PxReal(com[2]));
}
} // namespace cooking

bool PxTriangleMeshDesc::isValid() const
{
    const PxU32 indexSize = (flags & PxMeshFlag::e16_BIT_INDICES) ? 2 : 4;
    if (points.count < 3 || points.count > cooking::kMaxMeshVertices || !points.data || points.stride < sizeof(PxVec3))
        return false;
    if (triangles.count == 0 || triangles.count > cooking::kMaxMeshTriangles || !triangles.data ||
        triangles.stride < 3 * indexSize)
        return false;
    for (PxU32 i = 0; i < points.count; ++i)
        if (!cooking::ReadPoint(points, i).isFinite())
            return false;
    return true;
}

bool PxConvexMeshDesc::isValid() const
{
    if (points.count < 4 || points.count > cooking::kMaxMeshVertices || !points.data ||
        points.stride < sizeof(PxVec3) || vertexLimit < 4 || vertexLimit > 256)
        return false;
    for (PxU32 i = 0; i < points.count; ++i)
        if (!cooking::ReadPoint(points, i).isFinite())
            return false;
    return true;
}
} // namespace physx
