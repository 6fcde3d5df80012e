// The quad generators: four world-space vertices per particle, four particles per group. One
// template serves every render mode; the choice is made once per job, so the per-particle loop
// never tests the mode.
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Named, not anonymous: unity batches share one anonymous namespace.
namespace particle_quads_detail
{
// Added to a particle's seed so that the U flip and the V flip are decided from different random
// inputs. Both quad paths use the same pair, so a particle flips alike whichever path draws it.
constexpr uint32_t kFlipUSeedOffset = 693089735u;
constexpr uint32_t kFlipVSeedOffset = 13945730u;
// Corner order is top left, top right, bottom right, bottom left, and kDefaultUV follows it. The
// flips depend on this order: index n ^ 1 swaps left and right, n ^ 3 swaps top and bottom.
// Reordering one table alone would break the match between corner, UV and flip.
constexpr float kQuadCornerX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
constexpr float kQuadCornerY[4] = {1.0f, 1.0f, -1.0f, -1.0f};
constexpr float kDefaultUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

struct V3
{
    // Three packed floats and nothing else: Store copies the first 12 bytes straight into a
    // vertex.
    float x, y, z;
};
inline V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 CrossV(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V3 NormalizedOr(V3 v, V3 fallback)
{
    // The threshold applies to the squared length, so vectors shorter than about 0.00316 take the
    // fallback. This also keeps a zero vector away from the division.
    const float l2 = Dot(v, v);
    return l2 > 0.00001f ? v * (1.0f / std::sqrt(l2)) : fallback;
}
inline V3 Column(const Matrix4x4f& m, int c)
{
    return {m.Get(0, c), m.Get(1, c), m.Get(2, c)};
}
inline V3 Point(const Matrix4x4f& m, V3 p)
{
    // Applies the translation in column 3, which Vector leaves out. PointOf adds its terms in this
    // same order; changing the order in one of them would change the rounding and part the two
    // paths.
    return Column(m, 0) * p.x + Column(m, 1) * p.y + Column(m, 2) * p.z + Column(m, 3);
}
inline V3 Vector(const Matrix4x4f& m, V3 v)
{
    return Column(m, 0) * v.x + Column(m, 1) * v.y + Column(m, 2) * v.z;
}

// The polynomial sine and cosine every lane uses (angles in radians).
inline float TurnRound(float x)
{
    // Adding 2^23 with the sign of x leaves no bits for a fraction, so the sum rounds to a whole
    // number, ties to even; subtracting it again gives x rounded. With x = 2.75 the sum becomes
    // 8388611 and the result is 3. It holds for magnitudes below 2^23 and needs the compiler to
    // keep both operations as written.
    const float big = std::copysign(8388608.0f, x);
    return (x + big) - big;
}
inline float TurnWave(float t)
{
    // An odd polynomial for sin(2 pi t), with t in turns. It is fitted for a quarter turn either
    // side of zero, so callers must fold their angle into -0.25 to 0.25 first.
    const float t2 = t * t;
    return t * (6.283185f + t2 * (-41.34166f + t2 * (81.60182f + t2 * (-76.56862f + t2 * 39.657032f))));
}
inline void SinCos(float angle, float& s, float& c)
{
    // Converts radians to turns. The distance to the nearest whole turn is at most 0.5, so a
    // quarter minus that distance lands in the range TurnWave accepts, and the sine of it is the
    // cosine of the angle. For pi, x is 0.5, the distance is 0.5, and TurnWave(-0.25) gives about
    // -1.
    const float x = angle * 0.15915494f;
    c = TurnWave(0.25f - std::fabs(x - TurnRound(x)));
    const float xs = x - 0.25f;
    s = TurnWave(0.25f - std::fabs(xs - TurnRound(xs))); // cos(a - 90 degrees)
}

// Values that hold for a whole job. GenerateParticleQuads fills them once, starting from zero, and
// the generators only read them.
struct QuadJobConstants
{
    V3 a0, a1, a2;   // the columns of T
    V3 axisA, axisB; // horizontal and vertical quads (camera space)
    V3 cameraPosition, cameraUp;
    V3 cameraVelocity; // camera space, already scaled
    // A corner's normal is normalBase plus or minus its outward direction times normalBlend. The
    // sum is not normalised again.
    V3 normalBase;
    float normalBlend;
    uint32_t tilesX, tilesY;
    // uv0Frames and uv1Frames count only while frames is set, since frames also tells that the
    // animation frame array exists.
    bool frames, uv0Frames, uv1Frames, randomFlip;
};

// The result for one particle. The caller reuses one instance for the whole loop, so uv may still
// hold an earlier particle's values; read the first UV set through UV(), which checks uvSheet.
struct QuadCorners
{
    V3 position[4];
    V3 normal[4];
    float uv[4][2];
    float uv2[4][2];
    bool uvSheet;
    V3 centre;
    const float (*UV() const)[2] { return uvSheet ? uv : kDefaultUV; }
};

// T = D x R, D = diag(scale.x, scale.z, scale.y).
void MakeAxes(const Matrix4x4f& rotation, const Vector3f& scale, QuadJobConstants& k)
{
    // The factors multiply rows, not columns, so the scale acts along the output axes after the
    // rotation has been applied.
    const float d[3] = {scale.x, scale.z, scale.y};
    V3* axes[3] = {&k.a0, &k.a1, &k.a2};
    for (int c = 0; c < 3; ++c)
        *axes[c] = {d[0] * rotation.Get(0, c), d[1] * rotation.Get(1, c), d[2] * rotation.Get(2, c)};
}

// Finds the UV rectangle of one sheet tile; step selects a tile further on. Rows count down from
// the top, where v is 1. With 4 x 2 tiles, tileCount 8 and frame 0.7, the product is 5.6: tile 5,
// row 1, column 1, so u runs from 0.25 to 0.5 and v from 0 to 0.5.
inline void SheetCorners(float frame, float tileCount, const QuadJobConstants& k, float step, float out[4][2])
{
    const float tx = static_cast<float>(k.tilesX), ty = static_cast<float>(k.tilesY);
    const float f = std::floor(frame * tileCount) + step;
    const float row = std::floor((frame * tileCount + step) / tx);
    const float uLeft = (f - tx * row) / tx;
    const float vBottom = (1.0f - 1.0f / ty) - row / ty;
    const float uRight = uLeft + 1.0f / tx, vTop = vBottom + 1.0f / ty;
    const float corners[4][2] = {{uLeft, vTop}, {uRight, vTop}, {uRight, vBottom}, {uLeft, vBottom}};
    std::memcpy(out, corners, sizeof corners);
}

// Computes one particle's corners, normals and UVs. The template arguments remove branches at
// compile time: General adds the pivot and a separate height, Rotation3D adds x and y rotation to
// the billboard branch. Vertices come out in the order of kQuadCornerX and kDefaultUV. A change to
// the billboard branch without General and Rotation3D must be repeated in
// GenerateUniformBillboards.
template <ParticleGenerator G, bool General, bool Rotation3D>
void CornersOf(const ParticleGeometryJobRecord& r, const QuadJobConstants& k, const ParticleArrays& p,
               const ParticleRenderScratch& s, size_t i, QuadCorners& q)
{
    const V3 local = {p.position[0][i], p.position[1][i], p.position[2][i]};
    const V3 P = Point(r.particleToWorld, local);
    q.centre = P;
    const float depth = r.depthRow[0] * local.x + r.depthRow[1] * local.y + r.depthRow[2] * local.z + r.depthRow[3];
    const float sizeX = s.sizes[0][i];
    const float sizeY = General ? s.sizes[1][i] : sizeX;
    // The larger side is what the size limits act on. The small floor keeps the division by m
    // below finite for particles of size zero.
    const float m = std::max(std::max(sizeX, sizeY), 0.000001f);
    // Both limits are linear in depth. A negative lower limit collapses the particle to nothing,
    // while a negative upper limit means no cap.
    const float lo = r.minSizeConstant + r.minSizePerDepth * depth;
    const float hi = r.maxSizeConstant + r.maxSizePerDepth * depth;
    // c is half the limited size, so scale already contains the factor of one half and hx, hy are
    // half extents. For size 2 with lo 0.1 and hi 1, c goes from 1 to 0.5, scale is 0.25 and hx is
    // 0.5: a quad 1 wide. Both sides share one scale, which keeps the aspect ratio.
    float c = lo >= 0.0f ? std::max(m, lo) * 0.5f : 0.0f;
    c = hi >= 0.0f ? std::min(c, hi * 0.5f) : c;
    // A particle at the end of its life gets zero extents instead of being skipped, so each slot
    // still fills four vertices and the output positions of later particles do not move.
    const float scale = p.agePercent[i] >= 100.0f ? 0.0f : c / m;
    const float hx = sizeX * scale, hy = sizeY * scale;
    const Vector3f& pivot = r.settings.pivot;
    float sinT, cosT;
    SinCos(p.rotation[2][i], sinT, cosT);

    if constexpr (G == ParticleGenerator::ViewWorldLocal || G == ParticleGenerator::Facing)
    {
        V3 a0 = k.a0, a1 = k.a1, a2 = k.a2;
        if constexpr (G == ParticleGenerator::Facing)
        {
            // Each particle gets its own basis, with d pointing from the camera to the particle.
            // The fallbacks cover a particle at the camera position and one seen straight along
            // the camera's up axis, where the cross product vanishes. With d = (0, 0, 1) and up =
            // (0, 1, 0), right is (1, 0, 0) and a1 is (0, 1, 0). The job's axes, and the system
            // scale in them, are replaced here.
            const V3 d = NormalizedOr(P - k.cameraPosition, V3{0, 0, 1});
            const V3 right = NormalizedOr(CrossV(k.cameraUp, d), V3{1, 0, 0});
            a0 = right;
            a1 = CrossV(d, right);
            a2 = d;
        }
        V3 r0, r1, f = a2;
        if constexpr (Rotation3D)
        {
            // M = Ry(-y) Rx(-x) Rz(-z): its first two columns and the third.
            float sx, cx, sy, cy;
            SinCos(-p.rotation[0][i], sx, cx);
            SinCos(-p.rotation[1][i], sy, cy);
            const float sz = -sinT, cz = cosT;
            // Rz(-z) columns: (cz, sz, 0), (-sz, cz, 0), (0, 0, 1); then Rx, then Ry.
            auto rotate = [&](V3 v)
            {
                // Applies the x rotation and then the y rotation to a column that already holds
                // the z rotation. The rotations do not commute, so this order has to stay.
                const V3 x = {v.x, cx * v.y - sx * v.z, sx * v.y + cx * v.z};
                return V3{cy * x.x + sy * x.z, x.y, -sy * x.x + cy * x.z};
            };
            const V3 m0 = rotate(V3{cz, sz, 0}), m1 = rotate(V3{-sz, cz, 0}), m2 = rotate(V3{0, 0, 1});
            r0 = a0 * m0.x + a1 * m0.y + a2 * m0.z;
            r1 = a0 * m1.x + a1 * m1.y + a2 * m1.z;
            f = a0 * m2.x + a1 * m2.y + a2 * m2.z;
        }
        else
        {
            // A positive angle turns the quad clockwise when a0 points right and a1 up: at 90
            // degrees r0 becomes -a1 and r1 becomes a0. The 3D branch negates its angles to turn
            // the same way.
            r0 = a0 * cosT - a1 * sinT;
            r1 = a0 * sinT + a1 * cosT;
        }
        for (int n = 0; n < 4; ++n)
        {
            // The pivot shift uses the full size before the limits, while the corner uses the
            // limited half extent. Both lie along the rotated axes, so the quad turns about the
            // particle position and not about its own middle.
            const float ox = (General ? pivot.x * sizeX : 0.0f) + kQuadCornerX[n] * hx;
            const float oy = (General ? pivot.y * sizeY : 0.0f) + kQuadCornerY[n] * hy;
            V3 corner = P + r0 * ox + r1 * oy;
            if constexpr (General)
                corner = corner + f * (pivot.z * sizeX);
            q.position[n] = corner;
        }
        // Directions are measured from the particle position, so a pivot shift tilts them. Corners
        // 2 and 3 reuse the negated directions of 0 and 1, which lie diagonally opposite. A
        // collapsed quad without a pivot gives zero directions and plain base normals.
        const V3 n0 = NormalizedOr(q.position[0] - P, V3{0, 0, 0});
        const V3 n1 = NormalizedOr(q.position[1] - P, V3{0, 0, 0});
        q.normal[0] = k.normalBase + n0 * k.normalBlend;
        q.normal[1] = k.normalBase + n1 * k.normalBlend;
        q.normal[2] = k.normalBase - n0 * k.normalBlend;
        q.normal[3] = k.normalBase - n1 * k.normalBlend;
    }
    else if constexpr (G == ParticleGenerator::Horizontal || G == ParticleGenerator::Vertical)
    {
        float sinP, cosP;
        // An eighth of a turn is added because e1 and e2 point at corners, not at edges. At zero
        // rotation with hx = hy = 1, e1 is about 0.707 (A + B) and e2 about 0.707 (B - A), a
        // quarter turn further on; the other two corners are their negatives.
        SinCos(p.rotation[2][i] + 0.7853982f, sinP, cosP);
        const V3 e1 = k.axisA * (hx * cosP) + k.axisB * (hy * sinP);
        const V3 e2 = k.axisB * (hy * cosP) - k.axisA * (hx * sinP);
        auto toWorld = [&](V3 v) { return k.a0 * v.x + k.a1 * v.y + k.a2 * v.z; };
        const V3 t1 = toWorld(e1), t2 = toWorld(e2);
        V3 offset = {0, 0, 0};
        if constexpr (General)
        {
            // The vertical generator turns its pivot with the opposite sine sign. The pivot shift
            // is built in camera space from the full sizes and then taken to world space with the
            // same axes as the corners.
            const float sign = G == ParticleGenerator::Vertical ? -1.0f : 1.0f;
            const float st = sinT * sign;
            offset = toWorld(V3{pivot.z * sizeX, pivot.x * sizeX * cosT - pivot.y * sizeY * st,
                                pivot.y * sizeY * cosT + pivot.x * sizeX * st});
        }
        q.position[0] = P + offset + t1;
        q.position[1] = P + offset + t2;
        q.position[2] = P + offset - t1;
        q.position[3] = P + offset - t2;
        // The directions come from the corner vectors before the pivot offset is added, so here,
        // unlike in the billboard branch, the pivot does not affect the normals.
        const V3 n0 = NormalizedOr(t1, V3{0, 0, 0}), n1 = NormalizedOr(t2, V3{0, 0, 0});
        q.normal[0] = k.normalBase + n0 * k.normalBlend;
        q.normal[1] = k.normalBase + n1 * k.normalBlend;
        q.normal[2] = k.normalBase - n0 * k.normalBlend;
        q.normal[3] = k.normalBase - n1 * k.normalBlend;
    }
    else // Stretched
    {
        // The streak is built in camera space, where the camera sits at the origin; the cross
        // product of head and tail below relies on that.
        const V3 pc = Point(r.worldToCamera, P);
        const V3 velocity = {p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                             p.velocity[2][i] + p.animatedVelocity[2][i]};
        // Subtracting the scaled camera velocity makes the streak follow the motion relative to
        // the camera, as far as the camera velocity scale asks for it.
        const V3 v = Vector(r.particleToCamera, velocity) - k.cameraVelocity;
        const float v2 = Dot(v, v);
        // The reciprocal square root estimate, refined by the constant the vector form uses.
        const float inv = v2 > 0.00001f ? 1.0f / std::sqrt(v2) : 0.0f;
        const V3 head = pc + v * ((General ? pivot.y * sizeY : 0.0f) * inv);
        // The velocity part grows with speed, while the length part is divided by speed and so
        // adds a fixed length. With speed 3, velocityScale 0.1, lengthScale 2, system scale 1 and
        // sizeY 0.5, the streak is 0.3 + 1 = 1.3 long. It uses sizeY and not hy, so the size
        // limits narrow a streak without shortening it.
        const V3 tail = head - v * (r.settings.velocityScale + r.settings.lengthScale * r.systemScale.x * sizeY * inv);
        // The cross product is perpendicular to the view rays through head and tail, so the width
        // runs across the streak as the camera sees it. Dropping z keeps the width parallel to the
        // image plane. A streak pointing straight at the camera gives a zero vector and therefore
        // no width.
        const V3 cross = CrossV(head, tail);
        V3 w = {-cross.x, -cross.y, 0.0f};
        w = NormalizedOr(w, V3{0, 0, 0}) * hx;
        V3 h = head, t = tail;
        if constexpr (General)
        {
            h = h + w * (pivot.x * sizeX);
            t = t + w * (pivot.x * sizeX);
        }
        // The width goes through the scaled axes, while head and tail go through the plain camera
        // matrix.
        const V3 tw = k.a0 * w.x + k.a1 * w.y + k.a2 * w.z;
        const V3 hw = Point(r.cameraToWorld, h), tWorld = Point(r.cameraToWorld, t);
        // Corners 0 and 1 run from head to tail along one edge, so U follows the length of the
        // streak and V its width.
        q.position[0] = hw + tw;
        q.position[1] = tWorld + tw;
        q.position[2] = tWorld - tw;
        q.position[3] = hw - tw;
        const V3 n = NormalizedOr(tw, V3{0, 0, 0});
        q.normal[0] = q.normal[1] = k.normalBase + n * k.normalBlend;
        q.normal[2] = q.normal[3] = k.normalBase - n * k.normalBlend;
    }

    // Texture coordinates.
    // The default corners are the constant table (q.uv stays unwritten for them).
    q.uvSheet = false;
    // The second UV set takes the tile after the first one's, so a shader can blend between the
    // two. Without frames it gets the default corners; it is written in each case because q is
    // reused between particles.
    if (k.frames)
    {
        const float frame = s.animationFrames[i];
        if (k.uv0Frames)
        {
            SheetCorners(frame, r.tileCount, k, 0.0f, q.uv);
            q.uvSheet = true;
        }
        if (k.uv1Frames)
            SheetCorners(frame, r.tileCount, k, 1.0f, q.uv2);
        else
            std::memcpy(q.uv2, kDefaultUV, sizeof kDefaultUV);
    }
    else
        std::memcpy(q.uv2, kDefaultUV, sizeof kDefaultUV);
}

inline void Store(uint8_t* out, V3 v)
{
    // A byte copy, because the vertex stride and offsets need not keep the target aligned for
    // floats.
    std::memcpy(out, &v, 12);
}

// Walks the particles in groups of four and writes four vertices for each slot, either in the
// fixed 36 byte format or in the custom stream layout. This is the general path; the plain
// billboards of the default format go to GenerateUniformBillboards.
template <ParticleGenerator G, bool General, bool Rotation3D>
void GenerateQuads(const ParticleGeometryJobRecord& r, const QuadJobConstants& k, const ParticleQuadSource& src,
                   uint8_t* out)
{
    const ParticleArrays& p = *src.arrays;
    const ParticleRenderScratch& s = *src.values;
    const size_t count = std::min(p.Count(), s.count);
    if (count == 0)
        return;
    // Rounds up to whole groups, and out must have room for all of them: 5 particles fill 8 slots,
    // which is 32 vertices or 1152 bytes at the default stride.
    const size_t padded = (count + 3) & ~size_t(3);
    const ParticleVertexLayout& layout = r.settings.layout;
    const bool custom = r.settings.useCustomVertexStreams;
    // The default vertex is position 12 bytes, normal 12, colour 4 and UV 8. The offsets 12, 24
    // and 28 below rest on this.
    const uint32_t stride = custom ? layout.vertexStride : 36u;
    const uint32_t recordBytes = layout.customStreamBytes;
    QuadCorners q;
    for (size_t g = 0; g < padded; g += 4)
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const size_t slot = g + lane;
            // Lanes past the last particle repeat it: their quads are written, never drawn.
            size_t i;
            // A sorted draw maps the slot through the entry list, whose indices must lie within
            // the particle arrays. The list needs at least one entry, since sortCount - 1 is
            // unsigned.
            if (src.sortEntries != nullptr)
                i = src.sortEntries[std::min(slot, src.sortCount - 1)].index;
            else
                i = std::min(slot, count - 1);
            CornersOf<G, General, Rotation3D>(r, k, p, s, i, q);
            // Without a colour array the particle is drawn with all bits set, which is opaque
            // white.
            const uint32_t colour = s.colors != nullptr ? *reinterpret_cast<const uint32_t*>(&s.colors[i]) : ~0u;
            if (!custom)
            {
                // flip is XORed into the corner index when the UV is read. Value 1 mirrors U and 3
                // mirrors V; both together give 2, which exchanges diagonal corners and so turns
                // the image by 180 degrees.
                int flip = 0;
                if (k.randomFlip)
                {
                    const uint32_t seed = p.randomSeed[i];
                    if (src.flipU > ParticleStreamRandom(seed + kFlipUSeedOffset))
                        flip ^= 1;
                    if (src.flipV > ParticleStreamRandom(seed + kFlipVSeedOffset))
                        flip ^= 3;
                }
                for (int n = 0; n < 4; ++n)
                {
                    Store(out, q.position[n]);
                    Store(out + 12, q.normal[n]);
                    std::memcpy(out + 24, &colour, 4);
                    std::memcpy(out + 28, q.UV()[n ^ flip], 8);
                    out += 36;
                }
                continue;
            }
            // The staging buffer holds one record per particle, found by particle index and not by
            // draw slot, so sorting does not disturb it.
            uint8_t* record = src.staging + i * recordBytes;
            auto slotOf = [&](int kind) -> uint8_t*
            {
                // A slot points into the first record, so its distance from the start of staging
                // is the offset inside every record. With 20 byte records and a slot at byte 12,
                // particle 3 uses byte 72. A null slot means the stream is not in use.
                uint8_t* base = src.slots[kind];
                return base != nullptr ? record + (base - src.staging) : nullptr;
            };
            if (uint8_t* centre = slotOf(kParticleStreamCenter))
                Store(centre, q.centre);
            uint8_t* velocitySlot = slotOf(kParticleStreamVelocity);
            uint8_t* speedSlot = slotOf(kParticleStreamSpeed);
            // Speed is the length of the world-space velocity, so the transform is needed when
            // either stream is present and skipped when neither is.
            if (velocitySlot != nullptr || speedSlot != nullptr)
            {
                const V3 v = Vector(r.particleToWorld, V3{p.velocity[0][i] + p.animatedVelocity[0][i],
                                                          p.velocity[1][i] + p.animatedVelocity[1][i],
                                                          p.velocity[2][i] + p.animatedVelocity[2][i]});
                if (velocitySlot != nullptr)
                    Store(velocitySlot, v);
                if (speedSlot != nullptr)
                {
                    const float speed = std::sqrt(Dot(v, v));
                    std::memcpy(speedSlot, &speed, 4);
                }
            }
            uint8_t* uvSlot = slotOf(kParticleStreamUV);
            uint8_t* uv2Slot = slotOf(kParticleStreamUV2);
            uint8_t* idSlot = slotOf(kParticleStreamVertexID);
            const bool hasNormal = layout.presentFixed & (1u << kParticleStreamNormal);
            const bool hasColour = layout.presentFixed & (1u << kParticleStreamColor);
            const bool hasTangent = layout.presentFixed & (1u << kParticleStreamTangent);
            // Follows the edge from corner 0 to corner 1, the direction in which U grows, and is
            // shared by all four vertices. It is zero when that edge has collapsed.
            const V3 tangent = NormalizedOr(q.position[1] - q.position[0], V3{0, 0, 0});
            for (int n = 0; n < 4; ++n)
            {
                // UV, second UV and vertex id differ per corner, so they are rewritten in the
                // shared record for each vertex. This has to happen before the record is copied
                // out below, or the vertex would carry the previous corner's values.
                if (uvSlot != nullptr)
                    std::memcpy(uvSlot, q.UV()[n], 8);
                if (uv2Slot != nullptr)
                    std::memcpy(uv2Slot, q.uv2[n], 8);
                if (idSlot != nullptr)
                {
                    // The id is the corner number 0 to 3 within the quad, stored as a float; it
                    // does not count through the whole buffer.
                    const float id = static_cast<float>(n);
                    std::memcpy(idSlot, &id, 4);
                }
                Store(out, q.position[n]);
                if (hasNormal)
                    Store(out + layout.normalOffset, q.normal[n]);
                if (hasColour)
                    std::memcpy(out + layout.colorOffset, &colour, 4);
                // Copies the whole custom block at once, including whatever other streams the
                // staging record already holds.
                if (recordBytes != 0)
                    std::memcpy(out + layout.customOffset, record, recordBytes);
                if (hasTangent)
                {
                    const float t[4] = {tangent.x, tangent.y, tangent.z, -1.0f};
                    std::memcpy(out + layout.tangentOffset, t, 16);
                }
                out += stride;
            }
        }
}

// Uniform billboards with z rotation only in the default format, four particles at once: each
// lane computes what CornersOf computes, operation for operation, so both paths give the same bits.
struct V3x4
{
    // One component of four particles per register, so each operator below does the work of four
    // V3 operations.
    float4 x, y, z;
};
// Correctly rounded, as std::sqrt (the kernels' FastSqrt is an estimate).
inline float4 ExactSqrt(float4 a)
{
#if TARVO_SIMD4_SSE2
    return float4(_mm_sqrt_ps(a.v));
#else
    return float4(std::sqrt(a.l[0]), std::sqrt(a.l[1]), std::sqrt(a.l[2]), std::sqrt(a.l[3]));
#endif
}
inline V3x4 Splat(V3 v)
{
    return {float4(v.x), float4(v.y), float4(v.z)};
}
inline V3x4 operator+(const V3x4& a, const V3x4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3x4 operator-(const V3x4& a, const V3x4& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3x4 operator*(const V3x4& a, float4 s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline V3x4 CrossV(const V3x4& a, const V3x4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V3x4 NormalizedOr(const V3x4& v, V3 fallback)
{
    const float4 l2 = (v.x * v.x + v.y * v.y) + v.z * v.z;
    // Short lanes may divide by zero here, but Select then replaces their result with the
    // fallback, so no infinity or NaN from that division gets through.
    const float4 longEnough = CompareGreater(l2, float4(0.00001f));
    const float4 inverse = float4(1.0f) / ExactSqrt(l2);
    return {Select(float4(fallback.x), v.x * inverse, longEnough),
            Select(float4(fallback.y), v.y * inverse, longEnough),
            Select(float4(fallback.z), v.z * inverse, longEnough)};
}
inline V3x4 PointOf(const Matrix4x4f& m, const V3x4& p)
{
    // The brackets spell out the order in which the scalar Point adds its terms. Regrouping them
    // would change the last bits.
    const V3 c0 = Column(m, 0), c1 = Column(m, 1), c2 = Column(m, 2), c3 = Column(m, 3);
    return {((float4(c0.x) * p.x + float4(c1.x) * p.y) + float4(c2.x) * p.z) + float4(c3.x),
            ((float4(c0.y) * p.x + float4(c1.y) * p.y) + float4(c2.y) * p.z) + float4(c3.y),
            ((float4(c0.z) * p.x + float4(c1.z) * p.y) + float4(c2.z) * p.z) + float4(c3.z)};
}

// Handles particles with a single size, no pivot and no x or y rotation, always in 36 byte
// vertices. Facing selects the per-particle basis in place of the job's axes. Output order and
// padding match GenerateQuads, so the caller can pick either path.
template <bool Facing>
void GenerateUniformBillboards(const ParticleGeometryJobRecord& r, const QuadJobConstants& k,
                               const ParticleQuadSource& src, uint8_t* out)
{
    const ParticleArrays& p = *src.arrays;
    const ParticleRenderScratch& s = *src.values;
    const size_t count = std::min(p.Count(), s.count);
    if (count == 0)
        return;
    const size_t padded = (count + 3) & ~size_t(3);
    const V3x4 a0Job = Splat(k.a0), a1Job = Splat(k.a1);
    const V3x4 cameraPosition = Splat(k.cameraPosition), cameraUp = Splat(k.cameraUp);
    const V3x4 normalBase = Splat(k.normalBase);
    const float4 blend(k.normalBlend);
    const float4 depth0(r.depthRow[0]), depth1(r.depthRow[1]), depth2(r.depthRow[2]), depth3(r.depthRow[3]);
    const float4 minConstant(r.minSizeConstant), minPerDepth(r.minSizePerDepth);
    const float4 maxConstant(r.maxSizeConstant), maxPerDepth(r.maxSizePerDepth);
    const float4 zero(0.0f), half(0.5f), hundred(100.0f), tiny(0.000001f), turns(0.15915494f);
    const bool direct = src.sortEntries == nullptr;
    // The corners' UVs by corner and lane: the default ones unless sheet frames or flips vary them.
    float us[4][4], vs[4][4];
    // With plain UVs the tables filled below serve all groups unchanged. Otherwise each group
    // overwrites every lane of them, so nothing carries over from the group before.
    const bool plainUV = !(k.frames && k.uv0Frames) && !k.randomFlip;
    for (int n = 0; n < 4; ++n)
        for (int lane = 0; lane < 4; ++lane)
        {
            us[n][lane] = kDefaultUV[n][0];
            vs[n][lane] = kDefaultUV[n][1];
        }
#if !TARVO_SIMD4_SSE2
    float px[4][4], py[4][4], pz[4][4], nx[4][4], ny[4][4], nz[4][4];
#endif
    for (size_t g = 0; g < padded; g += 4)
    {
        size_t index[4];
        // Slots past the end repeat the last particle or the last sort entry, as in GenerateQuads.
        for (size_t lane = 0; lane < 4; ++lane)
            index[lane] =
                direct ? std::min(g + lane, count - 1) : src.sortEntries[std::min(g + lane, src.sortCount - 1)].index;
        auto load = [&](const float* a)
        {
            // Four neighbouring values can be read at once only when the draw is unsorted and the
            // group is full. With 5 particles the second group would read past the arrays, so it
            // gathers through the clamped indices instead.
            if (direct && g + 4 <= count)
                return float4::Load(a + g);
            return float4(a[index[0]], a[index[1]], a[index[2]], a[index[3]]);
        };
        const V3x4 local = {load(p.position[0].data()), load(p.position[1].data()), load(p.position[2].data())};
        const V3x4 P = PointOf(r.particleToWorld, local);
        const float4 depth = ((depth0 * local.x + depth1 * local.y) + depth2 * local.z) + depth3;
        const float4 size = load(s.sizes[0]);
        // std::max(a, b) is Max(b, a) lane for lane, NaNs included; likewise std::min.
        const float4 m = Max(tiny, Max(size, size));
        const float4 lo = minConstant + minPerDepth * depth;
        const float4 hi = maxConstant + maxPerDepth * depth;
        // Each Select keeps its second argument where the comparison holds. A NaN limit compares
        // false and so takes the same way as in the scalar code.
        float4 c = Select(zero, Max(lo, m) * half, CompareGreaterEqual(lo, zero));
        c = Select(c, Min(hi * half, c), CompareGreaterEqual(hi, zero));
        // The division runs for finished particles too; their lanes are then set to zero.
        const float4 scale = Select(c / m, zero, CompareGreaterEqual(load(p.agePercent.data()), hundred));
        const float4 h = size * scale;
        const float4 x = load(p.rotation[2].data()) * turns;
        const float4 cosT = FastCosTurns(x), sinT = FastSinTurns(x);

        V3x4 a0 = a0Job, a1 = a1Job;
        if constexpr (Facing)
        {
            // The same basis and fallbacks as the Facing branch of CornersOf, chosen separately
            // for each lane.
            const V3x4 d = NormalizedOr(P - cameraPosition, V3{0, 0, 1});
            const V3x4 right = NormalizedOr(CrossV(cameraUp, d), V3{1, 0, 0});
            a0 = right;
            a1 = CrossV(d, right);
        }
        const V3x4 r0 = a0 * cosT - a1 * sinT;
        const V3x4 r1 = a0 * sinT + a1 * cosT;
        // Subtracting from zero gives +0 for a zero extent, just as the scalar path does by adding
        // its zero pivot term to the negated extent. A plain negation would give -0.
        const float4 minusH = zero - h;
        V3x4 corner[4];
        corner[0] = (P + r0 * minusH) + r1 * h;
        corner[1] = (P + r0 * h) + r1 * h;
        corner[2] = (P + r0 * h) + r1 * minusH;
        corner[3] = (P + r0 * minusH) + r1 * minusH;
        const V3x4 n0 = NormalizedOr(corner[0] - P, V3{0, 0, 0}) * blend;
        const V3x4 n1 = NormalizedOr(corner[1] - P, V3{0, 0, 0}) * blend;
        // Corners 2 and 3 lie opposite 0 and 1, so two normalisations serve all four normals.
        const V3x4 normal[4] = {normalBase + n0, normalBase + n1, normalBase - n0, normalBase - n1};
        // Per lane: the colour and, with sheet frames or flips, the corners' UVs.
        uint32_t colours[4];
        // Seeds, tiles and colours are looked up one lane at a time, since each lane can name a
        // different particle.
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const size_t i = index[lane];
            colours[lane] = ~0u;
            if (s.colors != nullptr)
                std::memcpy(&colours[lane], &s.colors[i], 4);
            if (plainUV)
                continue;
            float sheet[4][2];
            const float(*uv)[2] = kDefaultUV;
            if (k.frames && k.uv0Frames)
            {
                SheetCorners(s.animationFrames[i], r.tileCount, k, 0.0f, sheet);
                uv = sheet;
            }
            int flip = 0;
            if (k.randomFlip)
            {
                const uint32_t seed = p.randomSeed[i];
                if (src.flipU > ParticleStreamRandom(seed + kFlipUSeedOffset))
                    flip ^= 1;
                if (src.flipV > ParticleStreamRandom(seed + kFlipVSeedOffset))
                    flip ^= 3;
            }
            for (int n = 0; n < 4; ++n)
            {
                // The tables are indexed by corner first and lane second, so that one row loads as
                // a register for one corner of four particles.
                us[n][lane] = uv[n ^ flip][0];
                vs[n][lane] = uv[n ^ flip][1];
            }
        }
#if TARVO_SIMD4_SSE2
        // Vertex (lane, n) is 36 bytes at (4 lane + n) x 36: position and normal x, then normal
        // y and z, colour and u, then v; the rows come out of two 4 x 4 transposes per corner.
        const __m128 colour4 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colours)));
        // Each pass handles one corner of all four particles. The transposes turn registers
        // holding one component of four particles into rows holding neighbouring fields of one
        // vertex. The colour is only moved, never calculated with, so its bits survive in a float
        // register.
        for (int n = 0; n < 4; ++n)
        {
            __m128 a0 = corner[n].x.v, a1 = corner[n].y.v, a2 = corner[n].z.v, a3 = normal[n].x.v;
            _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
            __m128 b0 = normal[n].y.v, b1 = normal[n].z.v, b2 = colour4, b3 = _mm_loadu_ps(us[n]);
            _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
            const __m128 rowsA[4] = {a0, a1, a2, a3}, rowsB[4] = {b0, b1, b2, b3};
            for (int lane = 0; lane < 4; ++lane)
            {
                // The passes go by corner while the buffer is laid out by particle, hence the
                // computed address: lane 2, corner 1 is vertex 9, at byte 324.
                uint8_t* vertex = out + (4 * lane + n) * 36;
                _mm_storeu_ps(reinterpret_cast<float*>(vertex), rowsA[lane]);
                _mm_storeu_ps(reinterpret_cast<float*>(vertex + 16), rowsB[lane]);
                std::memcpy(vertex + 32, &vs[n][lane], 4);
            }
        }
        // Four particles of four vertices each, 576 bytes. The pointer moves only after all
        // corners are written, because the addresses above count from the start of the group.
        out += 16 * 36;
#else
        for (int n = 0; n < 4; ++n)
        {
            corner[n].x.Store(px[n]);
            corner[n].y.Store(py[n]);
            corner[n].z.Store(pz[n]);
            normal[n].x.Store(nx[n]);
            normal[n].y.Store(ny[n]);
            normal[n].z.Store(nz[n]);
        }
        // Lanes form the outer loop so that the four corners of one particle end up next to each
        // other, as in the path above.
        for (size_t lane = 0; lane < 4; ++lane)
            for (int n = 0; n < 4; ++n)
            {
                const float v[6] = {px[n][lane], py[n][lane], pz[n][lane], nx[n][lane], ny[n][lane], nz[n][lane]};
                std::memcpy(out, v, 24);
                std::memcpy(out + 24, &colours[lane], 4);
                const float uv[2] = {us[n][lane], vs[n][lane]};
                std::memcpy(out + 28, uv, 8);
                out += 36;
            }
#endif
    }
}

using QuadGenerator = void (*)(const ParticleGeometryJobRecord&, const QuadJobConstants&, const ParticleQuadSource&,
                               uint8_t*);

// Turns the two run-time choices into one of four compiled versions of a generator, so the
// decision costs one call through a pointer per job.
template <ParticleGenerator G> QuadGenerator PickFamily(bool general, bool rotation3D)
{
    if (rotation3D)
        return general ? &GenerateQuads<G, true, true> : &GenerateQuads<G, false, true>;
    return general ? &GenerateQuads<G, true, false> : &GenerateQuads<G, false, false>;
}
} // namespace particle_quads_detail

using namespace particle_quads_detail;

// Gives other code the generators' own sine and cosine, so that it can reproduce their results to
// the bit, which the standard library functions need not do.
void ParticleQuadSinCos(float angle, float& sine, float& cosine)
{
    SinCos(angle, sine, cosine);
}

// Entry point for one job: gathers the job constants, then runs the matching generator over all
// its particles. The out buffer must hold the particle count rounded up to a multiple of four,
// times four vertices of the layout's stride.
void GenerateParticleQuads(const ParticleGeometryJobRecord& r, const ParticleQuadSource& src, uint8_t* out)
{
    // Missing input ends the job with nothing written. Only the first size array is checked here;
    // the general family also reads the second one.
    if (out == nullptr || src.arrays == nullptr || src.values == nullptr || src.values->sizes[0] == nullptr)
        return;
    QuadJobConstants k{};
    const ParticleGeneratorChoice& choice = r.generator;
    // Only the ViewWorldLocal generator looks at the alignment setting: 0 uses the camera's axes,
    // 1 the world's and 2 the system's own rotation. The other generators take the camera's axes
    // whatever the setting says.
    const bool alignedToCamera =
        choice.generator != ParticleGenerator::ViewWorldLocal || r.settings.renderAlignment == 0;
    if (choice.generator == ParticleGenerator::ViewWorldLocal && r.settings.renderAlignment == 1)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        MakeAxes(identity, r.systemScale, k);
    }
    else if (choice.generator == ParticleGenerator::ViewWorldLocal && r.settings.renderAlignment == 2)
        MakeAxes(r.systemRotation, r.systemScale, k);
    else if (alignedToCamera)
        MakeAxes(r.cameraToWorld, r.systemScale, k);
    k.axisA = {r.axisA.x, r.axisA.y, r.axisA.z};
    k.axisB = {r.axisB.x, r.axisB.y, r.axisB.z};
    // Column 3 of the camera-to-world matrix is the camera's position and column 1 its up axis,
    // both in world space.
    k.cameraPosition = Column(r.cameraToWorld, 3);
    k.cameraUp = Column(r.cameraToWorld, 1);
    k.cameraVelocity = V3{r.cameraVelocity.x, r.cameraVelocity.y, r.cameraVelocity.z} *
                       (r.settings.cameraVelocityScale * r.systemScale.x);
    k.normalBase = {r.normalBase.x, r.normalBase.y, r.normalBase.z};
    k.normalBlend = r.normalBlend;
    // The tile counts are packed in twelve bits each: flags 0x2004 means 4 columns and 2 rows.
    // Zero is raised to 1 because SheetCorners divides by both.
    k.tilesX = std::max<uint32_t>(r.flags & 0xFFFu, 1);
    k.tilesY = std::max<uint32_t>((r.flags >> 12) & 0xFFFu, 1);
    // The flag alone is not enough: without the frame array the generators fall back to the
    // default UVs instead of reading through a null pointer.
    k.frames = (r.flags & kParticleFlagsHasFrames) != 0 && src.values->animationFrames != nullptr;
    k.uv0Frames = (r.flags >> kParticleFlagsUVChannelShift) & 1u;
    // The default vertex has room for one UV set only, so the second set's frames matter just with
    // custom streams.
    k.uv1Frames = r.settings.useCustomVertexStreams && ((r.flags >> (kParticleFlagsUVChannelShift + 1)) & 1u);
    k.randomFlip = (r.flags & kParticleFlagsRandomFlip) != 0;

    // The four-lane path covers just this combination. A pivot, a separate height, 3D rotation or
    // custom streams all need the general template.
    const bool uniformBillboards = !choice.generalFamily && !choice.rotation3D && !r.settings.useCustomVertexStreams;
    if (uniformBillboards && choice.generator == ParticleGenerator::ViewWorldLocal)
        return GenerateUniformBillboards<false>(r, k, src, out);
    if (uniformBillboards && choice.generator == ParticleGenerator::Facing)
        return GenerateUniformBillboards<true>(r, k, src, out);
    QuadGenerator generate = nullptr;
    switch (choice.generator)
    {
    case ParticleGenerator::ViewWorldLocal:
        generate = PickFamily<ParticleGenerator::ViewWorldLocal>(choice.generalFamily, choice.rotation3D);
        break;
    case ParticleGenerator::Facing:
        generate = PickFamily<ParticleGenerator::Facing>(choice.generalFamily, choice.rotation3D);
        break;
    // Stretched, horizontal and vertical quads ask for the version without 3D rotation, since
    // their branches read no x or y rotation.
    case ParticleGenerator::Stretched:
        generate = PickFamily<ParticleGenerator::Stretched>(choice.generalFamily, false);
        break;
    case ParticleGenerator::Horizontal:
        generate = PickFamily<ParticleGenerator::Horizontal>(choice.generalFamily, false);
        break;
    case ParticleGenerator::Vertical:
        generate = PickFamily<ParticleGenerator::Vertical>(choice.generalFamily, false);
        break;
    default:
        // A generator without a case here writes nothing to out.
        return;
    }
    generate(r, k, src, out);
}
