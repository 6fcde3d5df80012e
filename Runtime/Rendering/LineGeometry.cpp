/*
 * Widens a polyline into triangle-strip vertices, written as pairs across the line. BuildLine has
 * PrepareLinePoints transform the points and find a normal per segment and a miter per join, then
 * works out texture coordinate, sampling position and colour per point, and lastly emits caps,
 * corners and plain joins in line order. The same template runs with fast polynomials or with the
 * C library's functions. LineVertexCount has to follow each change in what is emitted, because the
 * emitter is given no buffer size.
 */
#include "Runtime/Rendering/LineGeometry.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kPi = 3.14159265358979f;

struct Float4
{
    float x, y, z, w;
};
struct Float2
{
    float x, y;
};

// Works on the ratio of the smaller to the larger magnitude, so a starts in [0, 1], and undoes the
// folding afterwards. For y = 1, x = -1, a = 1 reduces to 0 with r = pi/4, and the negative x
// turns that into 3pi/4.
inline float Atan2Polynomial(float y, float x)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float big = std::max(ax, ay);
    if (big == 0.0f)
        return std::signbit(x) ? std::copysign(kPi, y) : std::copysign(0.0f, y);
    float a = std::min(ax, ay) / big;
    // Into [-tan(pi/8), tan(pi/8)], then the odd polynomial of atan there.
    float r = 0.0f;
    if (a > 0.41421356f)
    {
        r = 0.25f * kPi;
        a = (a - 1.0f) / (a + 1.0f);
    }
    const float z = a * a;
    r += (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * a + a;
    if (ay > ax)
        r = 1.57079632679f - r;
    if (std::signbit(x))
        r = kPi - r;
    return std::signbit(y) ? -r : r;
}

inline void SinCosPolynomial(float angle, float& s, float& c)
{
    // Into [-pi, pi], then [-pi/2, pi/2] with the cosine's sign.
    float x = angle;
    if (x > kPi || x < -kPi)
        x -= 2.0f * kPi * std::nearbyint(x / (2.0f * kPi));
    float sign = 1.0f;
    // sin(pi - x) equals sin(x) while the cosine changes sign: 2.5 becomes 0.64 with sign -1. The
    // series below is accurate only on such a short range.
    if (x > 0.5f * kPi)
    {
        x = kPi - x;
        sign = -1.0f;
    }
    else if (x < -0.5f * kPi)
    {
        x = -kPi - x;
        sign = -1.0f;
    }
    const float x2 = x * x;
    s = x * (1.0f + x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880 - x2 / 39916800)))));
    c = sign * (1.0f + x2 * (-0.5f + x2 * (1.0f / 24 + x2 * (-1.0f / 720 + x2 * (1.0f / 40320 - x2 / 3628800)))));
}

// The fast trigonometry (polynomials, errors around 1e-6); arcs are stepped by rotating the
// previous direction (one sine and cosine per arc) and colours are evaluated four points at a time.
struct FastLineMath
{
    static constexpr bool kStepArcs = true;
    static float Atan2(float y, float x) { return Atan2Polynomial(y, x); }
    static void SinCos(float a, float& s, float& c) { SinCosPolynomial(a, s, c); }
    static float InverseSqrt(float v) { return 1.0f / std::sqrt(v); }
};

// The C library's forms.
struct LibmLineMath
{
    static constexpr bool kStepArcs = false;
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static void SinCos(float a, float& s, float& c)
    {
        s = std::sin(a);
        c = std::cos(a);
    }
    static float InverseSqrt(float v) { return 1.0f / std::sqrt(v); }
};

Float4 TransformPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float* d = m.GetPtr();
    return {d[0] * p.x + d[4] * p.y + d[8] * p.z + d[12], d[1] * p.x + d[5] * p.y + d[9] * p.z + d[13],
            d[2] * p.x + d[6] * p.y + d[10] * p.z + d[14], d[3] * p.x + d[7] * p.y + d[11] * p.z + d[15]};
}

float Length2(const Float4& d)
{
    return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
}

Float4 Sub(const Float4& a, const Float4& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

// Pushes a value at least 0.01 away from zero on its own side: 0.001 becomes 0.01 and -0 becomes
// -0.01.
float SignedAtLeast(float v)
{
    // sign(+0) is +.
    const float m = std::max(std::fabs(v), 0.01f);
    return std::signbit(v) ? -m : m;
}

// Finds where the two ribbon edges of a join meet, for half-width 1. a and b are unit normals; the
// edge through each runs at right angles to it, with slopes s1 and s2, and the result is their
// crossing. For a = (0, 1) and b = (1, 0) that is about (1, 1).
Float2 Miter(Float2 a, Float2 b)
{
    const float s1 = std::clamp(a.x / -a.y, -1e5f, 1e5f);
    const float s2 = std::clamp(-b.x / b.y, -1e5f, 1e5f);
    Float2 r = a;
    // A NaN slope (never for unit vectors) keeps the plain perpendicular.
    if (!(std::fabs(s1 - s2) < 1e-5f) && std::fabs(s1 - s2) == std::fabs(s1 - s2))
    {
        const float x = (b.y - s2 * b.x - (a.y - s1 * a.x)) / (s1 - s2);
        const float y = a.y - s1 * a.x + s1 * x;
        const float dx = a.x - b.x, dy = a.y - b.y, sx = a.x + b.x, sy = a.y + b.y;
        // Nearly equal or nearly opposite normals make the crossing unstable, so the two weights
        // blend the result back to a. They reach 1 once the squared lengths of the difference and
        // the sum are 0.02.
        const float w1 = std::clamp(50.0f * (dx * dx + dy * dy), 0.0f, 1.0f);
        const float w2 = std::clamp(50.0f * (sx * sx + sy * sy), 0.0f, 1.0f);
        r = {a.x + (x - a.x) * w1 * w2, a.y + (y - a.y) * w1 * w2};
    }
    const float l2 = r.x * r.x + r.y * r.y;
    // A sharp turn would throw a long spike; the offset stops at four half-widths.
    if (l2 > 16.0f)
    {
        const float scale = 4.0f / std::sqrt(l2);
        r = {r.x * scale, r.y * scale};
    }
    return r;
}

// The working arrays of one line, in one temporary block.
struct LineWork
{
    // P, len and nrm are indexed by working point i, and entry i of len and nrm belongs to the
    // segment from i - 1 to i. miter[k] belongs to point k + 1.
    Float4* P;
    float* len;
    Float2* nrm;
    Float2* miter;
    float* u;        // per drawn point
    float* t;        // per drawn point
    uint32_t* color; // per drawn point
    void* block;
    int c;
};

// Fills P, len, nrm and miter and returns the total length, at least 1e-6 so that the caller can
// divide by it even when points coincide.
template <typename Math>
float PrepareLinePoints(LineWork& w, const Matrix4x4f& forward, const Vector3f* points, int n, bool loop, int alignment)
{
    const int L = loop ? 1 : 0;
    const int c = w.c;
    for (int k = 0; k < n; ++k)
        w.P[L + k] = TransformPoint(forward, points[k]);
    if (loop)
    {
        // A loop is padded with its last point in front and its first two behind, so joins at the
        // seam find both neighbours: A, B, C becomes C, A, B, C, A, B.
        w.P[0] = w.P[n];
        w.P[n + 1] = w.P[1];
        w.P[n + 2] = w.P[2];
    }
    float total = 0.0f;
    Float4 lastGood = {1.0f, 0.0f, 0.0f, 0.0f};
    Float2 lastNormal = {0.0f, 1.0f};
    for (int i = 0; i < c; ++i)
    {
        const int j = std::max(i, 1);
        Float4 d = Sub(w.P[j - 1], w.P[j]);
        const float d2 = Length2(d);
        // In a loop the first and last padded segments repeat others, and counting them would make
        // the total too long.
        const bool noLength = loop ? (i <= 1 || i >= c - 1) : i == 0;
        w.len[i] = noLength ? 0.0f : std::sqrt(d2);
        total += w.len[i];
        // Points closer than about 0.001 give no usable direction: the next segment's is taken, or
        // failing that the last good one.
        if (d2 >= 1e-6f)
            lastGood = d;
        else
        {
            Float4 next = j < c - 1 ? Sub(w.P[j], w.P[j + 1]) : Float4{0, 0, 0, 0};
            if (j < c - 1 && Length2(next) >= 1e-6f)
                lastGood = next;
            d = lastGood;
        }
        Float2 t;
        if (alignment == 1)
            t = {d.y, -d.x};
        else
        {
            // The point is read as a view ray from the origin, kept off zero in each component,
            // and t is the x and y of its cross product with the segment. From (0, 0, -5) to (1,
            // 0, -5), d is (-1, 0, 0) and the normal becomes (0, 1).
            const Float4 q = {SignedAtLeast(w.P[i].x), SignedAtLeast(w.P[i].y), SignedAtLeast(w.P[i].z),
                              SignedAtLeast(w.P[i].w)};
            t = {q.y * d.z - q.z * d.y, q.z * d.x - q.x * d.z};
        }
        const float t2 = t.x * t.x + t.y * t.y;
        // A segment parallel to the view has no perpendicular: keep the last good one.
        if (t2 > 0.0f && t2 == t2 && t2 < 3.0e38f)
        {
            const float inv = Math::InverseSqrt(t2);
            lastNormal = {t.x * inv, t.y * inv};
        }
        w.nrm[i] = lastNormal;
    }
    // The normals are negated so that miters point to the v = 1 side, like the offset at open
    // ends.
    for (int k = 0; k + 2 < c; ++k)
        w.miter[k] = Miter({-w.nrm[k + 1].x, -w.nrm[k + 1].y}, {-w.nrm[k + 2].x, -w.nrm[k + 2].y});
    return std::max(total, 1e-6f);
}

struct Emitter
{
    LineVertex* out;
    const Matrix4x4f* back;
    float z;
    uint32_t color;
    float u;

    void Vertex(float x, float y, float v)
    {
        const float* d = back->GetPtr();
        out->x = d[0] * x + d[4] * y + d[8] * z + d[12];
        out->y = d[1] * x + d[5] * y + d[9] * z + d[13];
        out->z = d[2] * x + d[6] * y + d[10] * z + d[14];
        out->color = color;
        out->u = u;
        out->v = v;
        ++out;
    }
    void Pair(Float2 a, float va, Float2 b, float vb)
    {
        Vertex(a.x, a.y, va);
        Vertex(b.x, b.y, vb);
    }
};

Float2 Rotate(Float2 n, float s, float c)
{
    return {n.x * c - n.y * s, n.x * s + n.y * c};
}

// The directions of an arc: `normal` turned by (first + i) * step for i = 0, 1, ...
template <typename Math> struct ArcSteps
{
    Float2 current = {0.0f, 0.0f};
    Float2 normal;
    float stepSin = 0.0f, stepCos = 1.0f, step;
    int index;

    // The fast form needs one sine and cosine for the step, and a second pair only when the arc
    // does not begin at the normal; Next then just rotates. The other form computes each angle
    // anew, so rounding does not build up.
    ArcSteps(Float2 n, float stepAngle, int first) : normal(n), step(stepAngle), index(first)
    {
        if constexpr (Math::kStepArcs)
        {
            Math::SinCos(stepAngle, stepSin, stepCos);
            float s0 = 0.0f, c0 = 1.0f;
            if (first != 0)
                Math::SinCos(static_cast<float>(first) * stepAngle, s0, c0);
            current = Rotate(n, s0, c0);
        }
    }
    Float2 Next()
    {
        if constexpr (Math::kStepArcs)
        {
            const Float2 r = current;
            current = Rotate(current, stepSin, stepCos);
            return r;
        }
        else
        {
            float s, c;
            Math::SinCos(static_cast<float>(index++) * step, s, c);
            return Rotate(normal, s, c);
        }
    }
};

// Draws half a circle from normal to -normal as caps + 2 pairs of rim and centre: one cap vertex
// gives rims at 0, 90 and 180 degrees. A camera-facing normal flips with the sign of z, so the
// turn flips too and the arc still bulges away from the line.
template <typename Math> void EmitCap(Emitter& e, const Float4& p, Float2 normal, float h, int caps, bool end)
{
    const bool f = p.z > 0.0f ? end : !end;
    const float step = (f ? kPi : -kPi) / static_cast<float>(caps + 1);
    const Float2 centre = {p.x, p.y};
    ArcSteps<Math> arc(normal, step, 0);
    for (int j = 0; j <= caps + 1; ++j)
    {
        const Float2 r = arc.Next();
        const Float2 rim = {p.x + h * r.x, p.y + h * r.y};
        const float v = static_cast<float>(j) / static_cast<float>(caps + 1);
        if (f)
            e.Pair(rim, v, centre, 0.5f);
        else
            e.Pair(centre, 0.5f, rim, v);
    }
}

template <typename Math>
uint32_t BuildLine(LineVertex* out, const LineParameters& params, const Matrix4x4f& forward, const Matrix4x4f& back,
                   const Vector3f* points, uint32_t count, bool loop)
{
    if (count < 2 || out == nullptr)
        return 0;
    const int n = static_cast<int>(count);
    const int L = loop ? 1 : 0;
    const int C = std::clamp(params.numCornerVertices, 0, LineParameters::kMaxRoundVertices);
    const int K = std::clamp(params.numCapVertices, 0, LineParameters::kMaxRoundVertices);
    LineWork w;
    w.c = loop ? n + 3 : n;
    const size_t c = static_cast<size_t>(w.c);
    // This comes to 48 bytes per working point, so 5 points take 240; the arrays are cut from the
    // block in the order below and freed together.
    const size_t bytes = c * (sizeof(Float4) + 2 * sizeof(Float2) + 3 * sizeof(float) + sizeof(uint32_t));
    w.block = TARVO_MALLOC(kMemTempAlloc, bytes);
    w.P = static_cast<Float4*>(w.block);
    w.nrm = reinterpret_cast<Float2*>(w.P + c);
    w.miter = w.nrm + c;
    w.len = reinterpret_cast<float*>(w.miter + c);
    w.u = w.len + c;
    w.t = w.u + c;
    w.color = reinterpret_cast<uint32_t*>(w.t + c);
    const float total = PrepareLinePoints<Math>(w, forward, points, n, loop, params.alignment);

    // A loop draws its first point again to close the strip, so drawn is segments + 1 in both
    // cases.
    const int drawn = n + L;
    const int segments = loop ? n : n - 1;
    const int first = L;
    // Texture coordinate, sampling parameter and colour of each drawn point.
    float distance = 0.0f;
    for (int k = 0; k < drawn; ++k)
    {
        distance += w.len[first + k]; // 0 at the first drawn point
        float o, u;
        // o places the point along the width curve and gradient, u is the texture coordinate. With
        // segment lengths 2 and 6, u runs 0, 0.25, 1 by default; 0, 2, 8 in mode 1; 0, 0.5, 1 in
        // mode 2; and 0, 1, 2 in mode 3.
        switch (params.textureMode)
        {
        case 1:
            o = distance / total;
            u = distance;
            break;
        case 2:
            o = static_cast<float>(k) / static_cast<float>(segments);
            u = o;
            break;
        case 3:
            o = static_cast<float>(k) / static_cast<float>(segments);
            u = static_cast<float>(k);
            break;
        default:
            o = distance / total;
            u = o;
            break;
        }
        w.u[k] = u;
        w.t[k] = std::clamp(o, 0.0f, 1.0f);
    }
    if constexpr (Math::kStepArcs)
    {
        for (int k = 0; k < drawn; k += 4)
        {
            // The last batch fills its spare lanes with the final point, and only lanes of drawn
            // points are stored.
            float lanes[4];
            for (int l = 0; l < 4; ++l)
                lanes[l] = w.t[std::min(k + l, drawn - 1)];
            ColorRGBA32 colors[4];
            params.colorGradient.EvaluateFourBytes(lanes, colors);
            for (int l = 0; l < 4 && k + l < drawn; ++l)
                w.color[k + l] = colors[l].AsUInt32();
        }
    }
    else
    {
        for (int k = 0; k < drawn; ++k)
            w.color[k] = params.colorGradient.EvaluateColor32(w.t[k]).AsUInt32();
    }
    Emitter e{out, &back, 0.0f, 0, 0.0f};
    int angleIndex = -1; // the fast form keeps the angle of the last perpendicular it measured
    float angleAtIndex = 0.0f;
    AnimationCurve::Cache widthCache; // job-local: the shared curve's own cache is never written
    for (int k = 0; k < drawn; ++k)
    {
        const int i = first + k;
        e.color = w.color[k];
        e.u = w.u[k];
        e.z = w.P[i].z;
        const float h = params.widthCurve.Evaluate(w.t[k], &widthCache) * params.widthMultiplier * 0.5f;
        const Float4& p = w.P[i];
        const bool isEnd = !loop && (i == 0 || i == w.c - 1);
        // The start cap must come before the first pair and the end cap after the last, because a
        // strip joins vertices in writing order.
        if (!loop && K >= 1 && i == 0)
            EmitCap<Math>(e, p, w.nrm[i], h, K, false);
        if (isEnd)
        {
            const Float2 s = {-w.nrm[std::min(i + 1, w.c - 1)].x, -w.nrm[std::min(i + 1, w.c - 1)].y};
            e.Pair({p.x + s.x * h, p.y + s.y * h}, 1.0f, {p.x - s.x * h, p.y - s.y * h}, 0.0f);
        }
        else if (C >= 1)
        {
            const float here = Math::kStepArcs && angleIndex == i ? angleAtIndex : Math::Atan2(w.nrm[i].y, w.nrm[i].x);
            const float next = Math::Atan2(w.nrm[i + 1].y, w.nrm[i + 1].x);
            angleIndex = i + 1;
            angleAtIndex = next;
            // Takes the short way round: from 3.0 to -3.0 the difference -6 becomes 0.283.
            float delta = next - here;
            if (delta < -kPi)
                delta += 2.0f * kPi;
            if (delta > kPi)
                delta -= 2.0f * kPi;
            float sigma = delta < 0.0f || (delta == 0.0f && std::signbit(delta)) ? 1.0f : -1.0f;
            if (p.z > 0.0f)
                sigma = -sigma;
            // The inner side of the turn stays at one miter point while the outer side sweeps from
            // the old normal to the new one, a full width away, in C + 1 pairs. sigma tells on
            // which side the inner point lies.
            const Float2 m = w.miter[i - 1];
            const Float2 inner = {p.x + sigma * m.x * h, p.y + sigma * m.y * h};
            const float reach = sigma * 2.0f * h;
            // The first point of a loop writes just the final pair of its corner; the whole corner
            // follows when the point is drawn again at the end.
            const int q0 = loop && k == 0 ? C : 0;
            ArcSteps<Math> turn(w.nrm[i], delta / static_cast<float>(C), q0);
            for (int q = q0; q <= C; ++q)
            {
                const Float2 r = turn.Next();
                const Float2 outer = {inner.x + reach * r.x, inner.y + reach * r.y};
                // Swaps the pair so that v = 1 stays on the same side of the ribbon whichever way
                // the line turns.
                if (reach < 0.0f)
                    e.Pair(outer, 1.0f, inner, 0.0f);
                else
                    e.Pair(inner, 1.0f, outer, 0.0f);
            }
        }
        else
        {
            Float2 m = w.miter[i - 1];
            // Next to a segment shorter than half the width, the miter is averaged with the one at
            // its other end, which brings the two pairs closer to parallel so that they are less
            // likely to cross. The index tests keep to miters that exist.
            if (h > w.len[i + 1] && i < w.c - 2)
                m = {(m.x + w.miter[i].x) * 0.5f, (m.y + w.miter[i].y) * 0.5f};
            else if (i >= 2 && h > w.len[i])
                m = {(w.miter[i - 2].x + m.x) * 0.5f, (w.miter[i - 2].y + m.y) * 0.5f};
            e.Pair({p.x + m.x * h, p.y + m.y * h}, 1.0f, {p.x - m.x * h, p.y - m.y * h}, 0.0f);
        }
        if (!loop && K >= 1 && i == w.c - 1)
            EmitCap<Math>(e, p, w.nrm[i], h, K, true);
    }
    TARVO_FREE(kMemTempAlloc, w.block);
    return static_cast<uint32_t>(e.out - out);
}
} // namespace

LineParameters::LineParameters(const LineParameters& other, MemLabel label)
    : ThreadSharedObject(1), widthMultiplier(other.widthMultiplier), colorGradient(other.colorGradient),
      numCornerVertices(other.numCornerVertices), numCapVertices(other.numCapVertices), alignment(other.alignment),
      textureMode(other.textureMode), m_Label(label)
{
    // Assign is given just the keys, so wrap modes and rotation order are carried over one by one.
    widthCurve.Assign(other.widthCurve.GetKeys().begin(), other.widthCurve.GetKeys().end());
    widthCurve.SetPreInfinityInternal(other.widthCurve.GetPreInfinityInternal());
    widthCurve.SetPostInfinityInternal(other.widthCurve.GetPostInfinityInternal());
    widthCurve.SetRotationOrder(other.widthCurve.GetRotationOrder());
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    const Keyframe one(0.0f, 1.0f);
    widthCurve.Assign(&one, &one + 1);
    widthCurve.SetPreInfinityInternal(kCurveWrapClamp);
    widthCurve.SetPostInfinityInternal(kCurveWrapClamp);
    widthCurve.SetRotationOrder(4);
    colorGradient = Gradient();
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = 0;
    textureMode = 0;
}

// Each drawn point costs one pair, each rounded corner adds C pairs, and each cap takes caps + 2.
// An open line of 3 points with 2 corner and 1 cap vertices needs 6 + 4 + 12 = 22; as a loop it
// has no caps and needs 8 + 12 = 20.
uint64_t LineVertexCount(uint64_t n, bool loop, int corners, int caps)
{
    if (n < 2)
        return 0;
    const uint64_t L = loop ? 1 : 0;
    const uint64_t C = static_cast<uint64_t>(std::max(corners, 0));
    uint64_t count = 2 * (n + L) + 2 * C * (loop ? n : n - 2);
    if (!loop && caps >= 1)
        count += 4 * static_cast<uint64_t>(caps) + 8;
    return count;
}

void WriteLineVertex(LineVertex*& out, const Matrix4x4f& matrix, const Vector3f& point, uint32_t color, float u,
                     float v)
{
    const Float4 p = TransformPoint(matrix, point);
    *out = LineVertex{p.x, p.y, p.z, color, u, v};
    ++out;
}

uint32_t BuildLineGeometry(LineVertex* out, const LineParameters& parameters, const Matrix4x4f& forward,
                           const Matrix4x4f& back, const Vector3f* points, uint32_t count, bool loop)
{
    return BuildLine<FastLineMath>(out, parameters, forward, back, points, count, loop);
}

uint32_t BuildLineGeometryReference(LineVertex* out, const LineParameters& parameters, const Matrix4x4f& forward,
                                    const Matrix4x4f& back, const Vector3f* points, uint32_t count, bool loop)
{
    return BuildLine<LibmLineMath>(out, parameters, forward, back, points, count, loop);
}

float FastAtan2(float y, float x)
{
    return Atan2Polynomial(y, x);
}

void FastSinCos(float angle, float& s, float& c)
{
    SinCosPolynomial(angle, s, c);
}
