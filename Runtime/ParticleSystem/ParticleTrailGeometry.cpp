// Trail ribbons: one triangle strip per system, a ribbon per particle through its head and its
// history points (newest first), ribbons joined by their repeated end vertices.
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace particle_trails_detail
{
// Offsets applied to a particle's randomSeed, so that lifetime colour, width and trail colour each
// get a random value of their own that is the same in every frame.
constexpr uint32_t kLifetimeColourSeed = 1494990940u;
constexpr uint32_t kWidthSeed = 19123109u;
constexpr uint32_t kTrailColourSeed = 1827843104u;

struct TrailPoint
{
    float x, y, z;
};

// Transforms a point by the upper three rows, translation included, with no perspective divide.
TrailPoint TrailTransform(const Matrix4x4f& m, const TrailPoint& p)
{
    return {m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
            m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
            m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3)};
}

// Multiplies two packed colours channel by channel. The + 1 makes 255 neutral: 200 * 256 >> 8 is
// 200, while 200 with 127 gives 200 * 128 >> 8 = 100.
uint32_t MultiplyChannels(uint32_t c, uint32_t g)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= ((((c >> s) & 0xFFu) * (((g >> s) & 0xFFu) + 1)) >> 8) << s;
    return out;
}

// Evaluate4 works on four values at once, so the single one is repeated and only the first result
// is used.
uint32_t EvaluateGradient(const MinMaxGradient& g, float t, float random)
{
    const float times[4] = {t, t, t, t}, randoms[4] = {random, random, random, random};
    ColorRGBA32 out[4];
    g.Evaluate4(times, randoms, out);
    uint32_t c;
    std::memcpy(&c, &out[0], 4);
    return c;
}

// Unit perpendicular, in the view plane, of the direction from a to b ((0, 0) when they meet).
void Perpendicular(const TrailPoint& a, const TrailPoint& b, float out[2])
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float l2 = dx * dx + dy * dy;
    // Points closer than about 1e-6 give no usable direction; returning zero avoids the division
    // and pinches the ribbon to no width there.
    if (l2 <= 1e-12f)
    {
        out[0] = out[1] = 0.0f;
        return;
    }
    const float inv = 1.0f / std::sqrt(l2);
    out[0] = -dy * inv;
    out[1] = dx * inv;
}

// Writes one vertex: position at byte 0, colour at 12, u at 16 and v at 20, then moves out on by
// the stride. The offset is added in view space before going back to world space, which keeps the
// ribbon facing the camera.
void Emit(uint8_t*& out, const Matrix4x4f& cameraToWorld, TrailPoint p, float ox, float oy, uint32_t colour, float u,
          float v)
{
    p.x += ox;
    p.y += oy;
    const TrailPoint w = TrailTransform(cameraToWorld, p);
    const float position[3] = {w.x, w.y, w.z};
    std::memcpy(out, position, 12);
    std::memcpy(out + 12, &colour, 4);
    std::memcpy(out + 16, &u, 4);
    std::memcpy(out + 20, &v, 4);
    out += kParticleTrailVertexStride;
}
} // namespace particle_trails_detail

using namespace particle_trails_detail;

// Writes the ribbons and returns the number of vertices. A ribbon with u history points has u + 1
// points of two vertices each plus two repeated ones: u = 3 gives 2 * (3 + 2) = 10.
uint32_t GenerateParticleTrails(const ParticleTrailJobRecord& r, uint8_t* out, uint32_t vertexCapacity)
{
    if (out == nullptr || r.shared.arrays == nullptr || r.shared.modules == nullptr)
        return 0;
    const ParticleArrays& p = *r.shared.arrays;
    const TrailModule& trail = r.shared.modules->trailModule;
    const ParticleTrails& rings = p.trails;
    if (!p.hasTrails)
        return 0;
    // The cube root of the scale's volume serves as one uniform width factor: a scale of (1, 1, 8)
    // gives 2.
    const float k = std::pow(std::fabs(r.systemScale.x * r.systemScale.y * r.systemScale.z), 0.33333334f);
    const size_t count = std::min({p.Count(), rings.count.size(), rings.start.size()});
    const uint32_t ring = rings.maxPoints;
    std::vector<TrailPoint> points, view;
    std::vector<float> along;
    uint32_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // A ring size of 0 gives u = 0 and skips the particle, so the modulo below cannot divide
        // by zero.
        const uint32_t u = static_cast<uint32_t>(std::min<uint64_t>(rings.count[i], ring));
        if (u == 0)
            continue;
        // A ribbon is written whole or not at all, and the first that does not fit ends the
        // output.
        if (uint64_t(written) + 2 * (uint64_t(u) + 2) > vertexCapacity)
            break; // the count the preparation scheduled bounds the output
        points.resize(u + 1);
        for (uint32_t s = 1; s <= u; ++s)
        {
            // Each particle owns ring consecutive slots, with its oldest point at start. With ring
            // = 4, start = 3 and u = 4, s = 1 reads slot 2, the newest, and s = 4 reads slot 3,
            // the oldest.
            const uint64_t at = i * ring + (rings.start[i] + (u - s)) % ring;
            const float* v = rings.points[at].values;
            points[s] = {v[0], v[1], v[2]};
        }
        TrailPoint head = {p.position[0][i], p.position[1][i], p.position[2][i]};
        // A dead particle kept for its trail has its head placed on the newest history point, so
        // the ribbon does not reach on to the particle.
        if (r.worldSpace && p.agePercent[i] > 100.0f)
            head = points[1];
        else if (r.worldSpace)
            head = TrailTransform(r.systemLocalToWorld, head);
        points[0] = head;

        float w = 1.0f;
        if (r.sizeAffectsWidth)
        {
            const float x = p.size[0][i];
            // Reduces several sizes to one width by their geometric mean: 4 and 9 give sqrt(36) =
            // 6.
            if (p.has3DSize)
                w = r.meshMode ? std::cbrt(x * p.size[1][i] * p.size[2][i]) : std::sqrt(x * p.size[1][i]);
            else
                w = x;
        }
        uint32_t c = r.inheritParticleColor ? p.color[i] : 0xFFFFFFFFu;
        const uint32_t seed = p.randomSeed[i];
        // The share of its lifetime the particle has lived.
        const float age = std::clamp(p.agePercent[i] * 0.01f, 0.0f, 1.0f);
        c = MultiplyChannels(
            c, EvaluateGradient(trail.colorOverLifetime, age, ParticleStreamRandom(seed + kLifetimeColourSeed)));

        // View-space points and the lengths along the ribbon from the head.
        view.resize(u + 1);
        along.resize(u + 1);
        for (uint32_t n = 0; n <= u; ++n)
            view[n] = TrailTransform(r.viewMatrix, points[n]);
        along[0] = 0.0f;
        for (uint32_t n = 1; n <= u; ++n)
        {
            const float dx = view[n].x - view[n - 1].x, dy = view[n].y - view[n - 1].y, dz = view[n].z - view[n - 1].z;
            along[n] = along[n - 1] + std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        const float total = along[u];
        const int mode = trail.textureMode;
        const float widthRandom = ParticleStreamRandom(seed - kWidthSeed);
        const float colourRandom = ParticleStreamRandom(seed + kTrailColourSeed);
        for (uint32_t n = 0; n <= u; ++n)
        {
            // Modes 2 and 3 space the points evenly by index, the others by length along the
            // ribbon. A ribbon of no length gets 0 throughout.
            const float e = mode == 2 || mode == 3 ? static_cast<float>(n) / static_cast<float>(u)
                                                   : (total > 0.0f ? along[n] / total : 0.0f);
            // For the third of five points (n = 2, u = 4), mode 2 gives 0.5 and mode 3 gives 2,
            // one unit per segment. Mode 1 gives the length from the head.
            const float texU = mode == 3 ? e * static_cast<float>(u) : mode == 1 ? e * total : e;
            const float clamped = std::clamp(e, 0.0f, 1.0f);
            const float half = 0.5f * k * w * trail.widthOverTrail.Evaluate(clamped, widthRandom);
            const uint32_t colour = MultiplyChannels(c, EvaluateGradient(trail.colorOverTrail, clamped, colourRandom));
            float perpendicular[2];
            if (n == 0 || n == u)
            {
                // The end points take the direction of their segment (the head the second point's).
                const uint32_t a = n == 0 ? 0 : u - 1, b = n == 0 ? 1 : u;
                Perpendicular(view[a], view[b], perpendicular);
                const float qx = half * perpendicular[0], qy = half * perpendicular[1];
                Emit(out, r.cameraToWorld, view[n], qx, qy, colour, texU, 1.0f);
                // The repeated first and last vertices make triangles of no area, which hide the
                // jump between ribbons. The vertex count of a ribbon is even, so the next one
                // starts with the same winding.
                if (n == 0)
                    Emit(out, r.cameraToWorld, view[n], qx, qy, colour, texU, 1.0f);
                Emit(out, r.cameraToWorld, view[n], -qx, -qy, colour, texU, 0.0f);
                if (n == u)
                    Emit(out, r.cameraToWorld, view[n], -qx, -qy, colour, texU, 0.0f);
            }
            else
            {
                // The joint: the negated perpendicular through both neighbours.
                Perpendicular(view[n - 1], view[n + 1], perpendicular);
                // Negated here and again in the first Emit, so the edge with v = 1 lies on the
                // same side as at the end points.
                const float jx = -half * perpendicular[0], jy = -half * perpendicular[1];
                Emit(out, r.cameraToWorld, view[n], -jx, -jy, colour, texU, 1.0f);
                Emit(out, r.cameraToWorld, view[n], jx, jy, colour, texU, 0.0f);
            }
        }
        written += 2 * (u + 2);
    }
    return written;
}
