// Random pairs of every shape pair the contacts collide: whatever the geometry, a manifold has
// unit normals and no point farther apart than the shapes' radii allow, and shapes whose cores
// overlap always get one.
#include "Runtime/Physics2D/Solver/Collision/Collision.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CapsuleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/ChainShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/PolygonShape.h"
#include "Tests/Runtime/Physics2D/Solver/SolverTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using solvertest::MakeTransform;

namespace
{
// The twelve shape pairs that make contacts, by the routine each one runs.
enum class PairKind
{
    // The order matters twice: the test casts n modulo Count to this enum, and kPairNames uses the
    // same number as its index. A new kind goes before Count, with its name at the same place in
    // the table and a case in CollideRandomPair.
    Circles,
    PolygonCircle,
    Polygons,
    EdgeCircle,
    EdgePolygon,
    ChainCircle,
    ChainPolygon,
    Capsules,
    CapsuleCircle,
    PolygonCapsule,
    EdgeCapsule,
    ChainCapsule,
    Count
};

const char* const kPairNames[] = {"circle/circle",  "polygon/circle",  "polygon/polygon", "edge/circle",
                                  "edge/polygon",   "chain/circle",    "chain/polygon",   "capsule/capsule",
                                  "capsule/circle", "polygon/capsule", "edge/capsule",    "chain/capsule"};

// Draws shapes and transforms from one seeded generator. Every draw advances the shared state, so
// adding or removing one changes all later pairs. Where several draws are arguments of one call,
// the language leaves their order open, so a pair number from a failure is sure to name the same
// shapes only with the same toolchain.
class RandomShapes
{
  public:
    explicit RandomShapes(uint32_t seed) : m_random(seed) {}

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_random); }
    bool Coin() { return Uniform(0.0f, 1.0f) < 0.5f; }

    // Offsets stay within 0.8 so that many pairs meet, and angles up to 4 either way cover more
    // than a full turn.
    b2Transform Transform() { return MakeTransform(Uniform(-0.8f, 0.8f), Uniform(-0.8f, 0.8f), Uniform(-4, 4)); }

    // The contact offset half the time, else a radius well beyond it.
    float ThinOrRounded() { return Coin() ? b2_polygonRadius : Uniform(0.02f, 0.4f); }

    // The centre is moved off the origin so that the body's rotation matters for circles too.
    b2CircleShape Circle()
    {
        b2CircleShape circle;
        circle.m_radius = Uniform(0.05f, 0.8f);
        circle.m_p = b2Vec2(Uniform(-0.3f, 0.3f), Uniform(-0.3f, 0.3f));
        return circle;
    }

    // 3..8 points on an ellipse are always in convex position.
    b2PolygonShape Polygon(float radius, bool* built)
    {
        const int count = std::uniform_int_distribution<int>(3, 8)(m_random);
        const float a = Uniform(0.2f, 1.0f), b = Uniform(0.2f, 1.0f);
        const float spacing = 2.0f * b2_pi / static_cast<float>(count);
        const float start = Uniform(0.0f, spacing);
        b2Vec2 points[b2_maxPolygonVertices];
        for (int i = 0; i < count; ++i)
        {
            // Each angle moves by at most 0.3 of the spacing, so neighbours stay at least 0.4 of
            // it apart and keep their counter-clockwise order. With eight points the spacing is 45
            // degrees and the smallest gap is 18.
            const float angle = start + spacing * static_cast<float>(i) + Uniform(-0.3f, 0.3f) * spacing;
            points[i] = b2Vec2(a * std::cos(angle), b * std::sin(angle));
        }
        b2PolygonShape polygon;
        *built = polygon.SetConvex(points, count);
        // SetConvex takes no radius, so the caller's value is stored here.
        polygon.m_radius = radius;
        return polygon;
    }

    b2Vec2 Point() { return b2Vec2(Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f)); }

    // Two points at least 0.1 apart.
    void Segment(b2Vec2* p1, b2Vec2* p2)
    {
        *p1 = Point();
        // The test compares squared distances, so 0.01 stands for 0.1. Retrying avoids near-zero
        // segments, which have no usable direction and which a chain would refuse.
        do
            *p2 = Point();
        while (b2DistanceSquared(*p1, *p2) < 0.01f);
    }

    b2EdgeShape Edge(float radius)
    {
        b2EdgeShape edge;
        Segment(&edge.m_vertex1, &edge.m_vertex2);
        edge.m_radius = radius;
        edge.m_hasVertex0 = Coin();
        edge.m_hasVertex3 = Coin();
        // Both ghosts are filled in even when the coins say they are absent, because the chain
        // case uses all four vertices as chain points. Each ghost lies one edge length away, so it
        // is never too close to its neighbour.
        const b2Vec2 along = edge.m_vertex2 - edge.m_vertex1;
        // Ghosts roughly continue the edge, turned by up to 60 degrees either way.
        edge.m_vertex0 = edge.m_vertex1 - b2Mul(b2Rot(Uniform(-1.0f, 1.0f)), along);
        edge.m_vertex3 = edge.m_vertex2 + b2Mul(b2Rot(Uniform(-1.0f, 1.0f)), along);
        return edge;
    }

    b2PolygonShape SegmentPolygon(float radius)
    {
        b2Vec2 p1, p2;
        Segment(&p1, &p2);
        b2PolygonShape polygon;
        polygon.SetAsSegment(p1, p2);
        polygon.m_radius = radius;
        return polygon;
    }

  private:
    std::mt19937 m_random;
};

// Ghost vertices are lost here: the rounded collider sees a plain two-sided capsule.
b2PolygonShape SegmentPolygonOf(const b2EdgeShape& edge)
{
    b2PolygonShape polygon;
    polygon.SetAsSegment(edge.m_vertex1, edge.m_vertex2);
    polygon.m_radius = edge.m_radius;
    return polygon;
}

// Carries the manifold together with the radii and transforms it was made from, since the world
// manifold cannot be computed without them.
struct PairResult
{
    b2Manifold manifold;
    float radiusA = 0.0f, radiusB = 0.0f;
    b2Transform xfA, xfB;
    // The cores overlap outright, so the pair must touch (checked where the test is exact).
    bool mustTouch = false;
};

// Whether a point of B's core lies inside A's core.
bool CoreHolds(const b2PolygonShape& core, const b2Transform& xf, const b2Vec2& worldPoint)
{
    // The point must be at least 0.001 behind every face, so rounding at the border cannot raise a
    // false demand for contact.
    const b2Vec2 local = b2MulT(xf, worldPoint);
    for (int32_t i = 0; i < core.m_count; ++i)
        if (b2Dot(core.m_normals[i], local - core.m_vertices[i]) > -1e-3f)
            return false;
    // A two-vertex core has no interior, so for capsules the answer is no. An empty polygon would
    // pass the loop untested and is rejected here as well.
    return core.m_count >= 3;
}

// A yes proves overlap but a no proves nothing: two long boxes crossed like a plus sign overlap
// with no corner inside the other. Such a pair just goes without the mustTouch check.
bool PolygonsOverlap(const b2PolygonShape& a, const b2Transform& xfA, const b2PolygonShape& b, const b2Transform& xfB)
{
    for (int32_t i = 0; i < b.m_count; ++i)
        if (CoreHolds(a, xfA, b2Mul(xfB, b.m_vertices[i])))
            return true;
    for (int32_t i = 0; i < a.m_count; ++i)
        if (CoreHolds(b, xfB, b2Mul(xfA, a.m_vertices[i])))
            return true;
    return false;
}

// Follows the same pattern for each kind: draw the shapes, run the matching collider, record the
// radii. built starts as true and changes only where a polygon or a chain has to be built.
PairResult CollideRandomPair(PairKind kind, RandomShapes& random, bool* built)
{
    PairResult r;
    r.xfA = random.Transform();
    r.xfB = random.Transform();
    *built = true;
    b2Manifold* m = &r.manifold;
    switch (kind)
    {
    case PairKind::Circles:
    {
        const b2CircleShape a = random.Circle(), b = random.Circle();
        b2CollideCircles(m, &a, r.xfA, &b, r.xfB);
        r.radiusA = a.m_radius;
        r.radiusB = b.m_radius;
        // The margin of 0.1 percent keeps pairs that barely touch, where rounding decides, out of
        // the strict check.
        r.mustTouch = b2Distance(b2Mul(r.xfA, a.m_p), b2Mul(r.xfB, b.m_p)) < 0.999f * (a.m_radius + b.m_radius);
        break;
    }
    case PairKind::PolygonCircle:
    case PairKind::CapsuleCircle:
    {
        // Only the polygon can set mustTouch below, since CoreHolds refuses the capsule's
        // two-vertex core.
        const b2PolygonShape a = kind == PairKind::PolygonCircle ? random.Polygon(b2_polygonRadius, built)
                                                                 : random.SegmentPolygon(random.Uniform(0.05f, 0.5f));
        const b2CircleShape b = random.Circle();
        b2CollidePolygonAndCircle(m, &a, r.xfA, &b, r.xfB);
        r.radiusA = a.m_radius;
        r.radiusB = b.m_radius;
        r.mustTouch = CoreHolds(a, r.xfA, b2Mul(r.xfB, b.m_p));
        break;
    }
    case PairKind::Polygons:
    {
        // B reports into its own flag so that its success cannot hide a refusal of A.
        bool builtB = true;
        const b2PolygonShape a = random.Polygon(random.ThinOrRounded(), built);
        const b2PolygonShape b = random.Polygon(random.ThinOrRounded(), &builtB);
        *built = *built && builtB;
        // The plain collider is used only if both radii are within the contact offset; one rounded
        // shape is enough to need the other routine.
        if (a.m_radius <= b2_polygonRadius && b.m_radius <= b2_polygonRadius)
            b2CollidePolygons(m, &a, r.xfA, &b, r.xfB);
        else
            b2CollideRoundedPolygons(m, &a, r.xfA, &b, r.xfB);
        r.radiusA = a.m_radius;
        r.radiusB = b.m_radius;
        r.mustTouch = PolygonsOverlap(a, r.xfA, b, r.xfB);
        break;
    }
    case PairKind::EdgeCircle:
    case PairKind::ChainCircle:
    {
        b2EdgeShape edge = random.Edge(random.ThinOrRounded());
        if (kind == PairKind::ChainCircle)
        {
            b2ChainShape chain;
            // The random edge becomes the chain's middle segment, so child 1 comes back with both
            // ghosts present, whatever the coins chose.
            const b2Vec2 points[4] = {edge.m_vertex0, edge.m_vertex1, edge.m_vertex2, edge.m_vertex3};
            *built = chain.CreateChain(points, 4);
            // The radius has to be set before GetChildEdge, which hands the chain's radius on to
            // the child.
            chain.m_radius = edge.m_radius;
            if (*built)
                chain.GetChildEdge(&edge, 1);
        }
        const b2CircleShape b = random.Circle();
        b2CollideEdgeAndCircle(m, &edge, r.xfA, &b, r.xfB);
        r.radiusA = edge.m_radius;
        r.radiusB = b.m_radius;
        break;
    }
    case PairKind::EdgePolygon:
    case PairKind::ChainPolygon:
    {
        const b2EdgeShape edge = random.Edge(random.ThinOrRounded());
        const b2PolygonShape b = random.Polygon(random.ThinOrRounded(), built);
        // A lone edge uses the edge collider at any radius. A chain segment does so only while
        // both shapes are thin, and otherwise collides as a segment polygon.
        if (kind == PairKind::EdgePolygon || (edge.m_radius <= b2_polygonRadius && b.m_radius <= b2_polygonRadius))
        {
            b2CollideEdgeAndPolygon(m, &edge, r.xfA, &b, r.xfB);
        }
        else
        {
            const b2PolygonShape segment = SegmentPolygonOf(edge);
            b2CollideRoundedPolygons(m, &segment, r.xfA, &b, r.xfB);
        }
        r.radiusA = edge.m_radius;
        r.radiusB = b.m_radius;
        break;
    }
    case PairKind::Capsules:
    case PairKind::PolygonCapsule:
    case PairKind::EdgeCapsule:
    case PairKind::ChainCapsule:
    {
        // All four kinds share the rounded collider and differ only in how A is made. B is always
        // a capsule without an interior, so mustTouch stays false.
        const b2PolygonShape a = kind == PairKind::Capsules ? random.SegmentPolygon(random.Uniform(0.05f, 0.5f))
                                 : kind == PairKind::PolygonCapsule
                                     ? random.Polygon(random.ThinOrRounded(), built)
                                     : SegmentPolygonOf(random.Edge(random.ThinOrRounded()));
        const b2PolygonShape b = random.SegmentPolygon(random.Uniform(0.05f, 0.5f));
        b2CollideRoundedPolygons(m, &a, r.xfA, &b, r.xfB);
        r.radiusA = a.m_radius;
        r.radiusB = b.m_radius;
        break;
    }
    // Never drawn, because the kind is a remainder below Count.
    case PairKind::Count:
        break;
    }
    return r;
}
} // namespace

TEST(RandomPairs, ManifoldsHaveUnitNormalsAndNoGapBeyondTheRadii)
{
    // Shared among twelve kinds, this gives each one 833 or 834 pairs.
    constexpr int kPairs = 10000;
    constexpr int kKinds = static_cast<int>(PairKind::Count);
    RandomShapes random(0x2D50);
    int touching[kKinds] = {};
    int tried[kKinds] = {};
    for (int n = 0; n < kPairs; ++n)
    {
        const PairKind kind = static_cast<PairKind>(n % kKinds);
        const char* name = kPairNames[n % kKinds];
        bool built = false;
        PairResult r = CollideRandomPair(kind, random, &built);
        ASSERT_TRUE(built) << name << " pair " << n << ": the builders refused convex input";
        ++tried[n % kKinds];
        const b2Manifold& m = r.manifold;
        ASSERT_GE(m.pointCount, 0) << name << " pair " << n;
        ASSERT_LE(m.pointCount, b2_maxManifoldPoints) << name << " pair " << n;
        // Guards against missed contacts; the checks further down can only catch wrong ones.
        if (r.mustTouch)
        {
            ASSERT_GT(m.pointCount, 0) << name << " pair " << n << ": overlapping cores without a contact";
        }
        if (m.pointCount == 0)
            continue;
        ++touching[n % kKinds];
        b2WorldManifold world;
        world.Initialize(&m, r.xfA, r.radiusA, r.xfB, r.radiusB);
        ASSERT_NEAR(world.normal.Length(), 1.0f, 1e-4f) << name << " pair " << n << " type " << m.type;
        for (int i = 0; i < m.pointCount; ++i)
        {
            ASSERT_TRUE(std::isfinite(world.points[i].x) && std::isfinite(world.points[i].y)) << name << " " << n;
            // Both radii are already subtracted, so a positive value would be a contact across
            // open space. The small allowance covers rounding.
            ASSERT_LE(world.separations[i], 1e-4f) << name << " pair " << n << " point " << i << " type " << m.type;
        }
        // Two points of one manifold are told apart by their ids, except the edge collider's
        // polygon-face points: both ends of the edge carry the same clip id there.
        const bool edgeCollider = kind == PairKind::EdgePolygon || kind == PairKind::ChainPolygon;
        if (m.pointCount == 2 && !(edgeCollider && m.type == b2Manifold::e_faceB))
        {
            ASSERT_NE(m.points[0].id.key, m.points[1].id.key) << name << " pair " << n << ": two points, one id";
        }
    }
    // Each kind met often enough to mean something.
    for (int k = 0; k < kKinds; ++k)
        EXPECT_GT(touching[k], tried[k] / 10) << kPairNames[k] << " touched " << touching[k] << " of " << tried[k];
}
