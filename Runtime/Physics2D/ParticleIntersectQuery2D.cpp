/*
 * Finds where moving particles hit the 2D world and writes one hit record for a particle that
 * does. ComputeBounds boxes the particles' paths, the world's proxy query on that box calls
 * ReportProxy to fill m_Proxies, and CollideParticles then tests the particles against this list,
 * so the three must run in that order. Within a block of four particles, cheap box tests pick
 * candidates, a time of impact search finds the earliest one, and a temporary solver contact
 * supplies the normal and the depth.
 */
#include "Runtime/Physics2D/ParticleIntersectQuery2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Solver/Collision/Collision.h"
#include "Runtime/Physics2D/Solver/Collision/Distance.h"
#include "Runtime/Physics2D/Solver/Collision/DynamicTree.h"
#include "Runtime/Physics2D/Solver/Collision/Shapes/CircleShape.h"
#include "Runtime/Physics2D/Solver/Collision/TimeOfImpact.h"
#include "Runtime/Physics2D/Solver/Common/BlockAllocator.h"
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kBoundsPad = 0.00001f;
constexpr float kMinParticleRadius = 0.0001f;
constexpr float kMinTravel = 0.00001f;
constexpr float kPushOutThreshold = 0.0000011920929f;

bool LaneIsFinite(const ParticleSegmentBlock& block, int lane)
{
    return std::isfinite(block.startX[lane]) && std::isfinite(block.startY[lane]) && std::isfinite(block.endX[lane]) &&
           std::isfinite(block.endY[lane]) && std::isfinite(block.radius[lane]);
}
} // namespace

ParticleIntersectQuery2D::ParticleIntersectQuery2D(int32_t layerMask, int32_t maxProxies, int64_t particleCount)
    : m_LayerMask(layerMask), m_MaxProxies(maxProxies), m_ParticleCount(particleCount), m_Proxies(kMemTempAlloc)
{
    const float inf = std::numeric_limits<float>::infinity();
    m_Bounds.lowerBound.Set(inf, inf);
    m_Bounds.upperBound.Set(-inf, -inf);
}

void ParticleIntersectQuery2D::ComputeBounds(const ParticleSegmentBlock* blocks, size_t blockCount)
{
    const float inf = std::numeric_limits<float>::infinity();
    b2Vec2 lower(inf, inf), upper(-inf, -inf);
    float radius = 0.0f;
    for (size_t b = 0; b < blockCount; ++b)
        for (int k = 0; k < 4; ++k)
        {
            const ParticleSegmentBlock& block = blocks[b];
            if (!LaneIsFinite(block, k))
                continue;
            lower.x = std::min({lower.x, block.startX[k], block.endX[k]});
            lower.y = std::min({lower.y, block.startY[k], block.endY[k]});
            upper.x = std::max({upper.x, block.startX[k], block.endX[k]});
            upper.y = std::max({upper.y, block.startY[k], block.endY[k]});
            radius = std::max(radius, block.radius[k]);
        }
    // One pad from the largest radius serves the whole box: positions from 0 to 2 with radius 0.5
    // give -0.50001 to 2.50001. With no finite lane the limits stay inverted, as infinity less a
    // finite pad is still infinity.
    const float pad = radius + kBoundsPad;
    m_Bounds.lowerBound.Set(lower.x - pad, lower.y - pad);
    m_Bounds.upperBound.Set(upper.x + pad, upper.y + pad);
}

// The return value steers the world's walk: true goes on to the next proxy, also after a rejected
// one, and false ends it.
bool ParticleIntersectQuery2D::ReportProxy(b2FixtureProxy* proxy)
{
    const b2Fixture* fixture = proxy->fixture;
    if (fixture->IsSensor())
    {
        const Physics2DSettings* settings = GetPhysics2DSettings();
        if (settings == nullptr || !settings->GetQueriesHitTriggers())
            return true;
    }
    const Collider2D* collider = static_cast<const Collider2D*>(fixture->GetUserData());
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
        return true;
    const uint32_t layer = collider->GetGameObject().GetLayer() & 31u;
    if ((static_cast<uint32_t>(m_LayerMask) & (1u << layer)) == 0)
        return true;
    m_Proxies.push_back({proxy->aabb, fixture, proxy->childIndex, {0, 0, 0, 0}});
    // The entry is stored before the limit is tested: with a maximum of 2 the second accepted
    // proxy ends the walk. Children of one fixture count separately.
    return static_cast<int32_t>(m_Proxies.size()) < m_MaxProxies;
}

// The lane masks live in m_Proxies and are rewritten for each block, so one query object must not
// run this on two threads at once; concurrent jobs need a query of their own.
void ParticleIntersectQuery2D::CollideParticles(const ParticleSegmentBlock* blocks, size_t blockCount,
                                                dynamic_array<ParticleCollisionHit>& events)
{
    b2BlockAllocator allocator; // this call's own: contacts and manifolds, freed as a whole
    b2CircleShape circle;
    // Lends the circle to the contact code, which works on fixtures. It has no body, so nothing
    // called on it may reach for one; Evaluate gets the poses as arguments instead.
    b2Fixture particleFixture;
    particleFixture.m_shape = &circle;
    particleFixture.m_body = nullptr;
    particleFixture.m_userData = nullptr;
    particleFixture.m_isSensor = false;
    dynamic_array<int32_t> active(kMemTempAlloc);

    for (size_t b = 0; b < blockCount; ++b)
    {
        const ParticleSegmentBlock& block = blocks[b];
        // The largest of the four radii widens all four boxes; a smaller particle merely gets more
        // candidates for the exact test.
        const float r = std::max({block.radius[0], block.radius[1], block.radius[2], block.radius[3]});
        b2AABB swept[4];
        for (int k = 0; k < 4; ++k)
        {
            swept[k].lowerBound.Set(std::min(block.startX[k], block.endX[k]) - r,
                                    std::min(block.startY[k], block.endY[k]) - r);
            swept[k].upperBound.Set(std::max(block.startX[k], block.endX[k]) + r,
                                    std::max(block.startY[k], block.endY[k]) + r);
        }
        int32_t batchMask[4] = {0, 0, 0, 0};
        // The entries any lane may touch, in list order: the exact tests below walk only these.
        active.clear();
        b2AABB record = swept[0];
        for (int k = 1; k < 4; ++k)
            record.Combine(swept[k]);
        for (size_t e = 0; e < m_Proxies.size(); ++e)
        {
            ProxyEntry& entry = m_Proxies[e];
            // Most proxies are far from all four lanes: one test of the record's box rules them out.
            if (!b2TestOverlap(record, entry.aabb))
            {
                entry.laneMask[0] = entry.laneMask[1] = entry.laneMask[2] = entry.laneMask[3] = 0;
                continue;
            }
            int32_t any = 0;
            for (int k = 0; k < 4; ++k)
            {
                // The values -1 and 0 let OR gather them two ways: batchMask per lane over the
                // proxies, any per proxy over the lanes.
                entry.laneMask[k] = b2TestOverlap(swept[k], entry.aabb) ? -1 : 0;
                batchMask[k] |= entry.laneMask[k];
                any |= entry.laneMask[k];
            }
            if (any != 0)
                active.push_back(static_cast<int32_t>(e));
        }
        if (active.empty())
            continue;

        for (int k = 0; k < 4; ++k)
        {
            // Written as a negated comparison, the radius test also rejects NaN.
            if (block.index[k] < 0 || block.index[k] >= m_ParticleCount || batchMask[k] == 0 ||
                !(block.radius[k] > kMinParticleRadius) || !LaneIsFinite(block, k))
                continue;
            const b2Vec2 from(block.startX[k], block.startY[k]);
            const b2Vec2 to(block.endX[k], block.endY[k]);
            circle.m_radius = block.radius[k];

            b2TOIInput input;
            input.proxyA.Set(&circle, 0);
            input.sweepA.localCenter.SetZero();
            // The circle's centre moves in a line from the old to the new position. The body's
            // sweep below has equal start and end, so the body counts as standing still at its
            // current pose.
            input.sweepA.c0 = from;
            input.sweepA.c = to;
            input.sweepA.a0 = input.sweepA.a = 0.0f;
            input.sweepA.alpha0 = 0.0f;
            input.tMax = 1.0f;
            float bestT = 1.0f;
            const ProxyEntry* best = nullptr;
            b2Transform bestTransform;
            for (int32_t e : active)
            {
                const ProxyEntry& entry = m_Proxies[static_cast<size_t>(e)];
                if (entry.laneMask[k] == 0)
                    continue;
                const b2Body* body = entry.fixture->GetBody();
                input.sweepB.localCenter = body->GetLocalCenter();
                input.sweepB.c0 = input.sweepB.c = body->GetWorldCenter();
                input.sweepB.a0 = input.sweepB.a = body->GetAngle();
                input.sweepB.alpha0 = 0.0f;
                input.proxyB.Set(entry.fixture->GetShape(), entry.childIndex);
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);
                // A separated or failed result is no hit. Lowering tMax makes the later searches
                // stop at the best time so far: after a hit at 0.6, a fixture reached at 0.8 comes
                // back as separated, while one reached at 0.3 takes over. At equal times the later
                // entry wins.
                if ((output.state == b2TOIOutput::e_overlapped || output.state == b2TOIOutput::e_touching) &&
                    !(output.t > bestT))
                {
                    bestT = output.t;
                    best = &entry;
                    bestTransform = body->GetTransform();
                    input.tMax = output.t;
                }
            }
            if (best == nullptr)
                continue;

            b2Vec2 p = from + bestT * (to - from);
            b2Fixture* other = const_cast<b2Fixture*>(best->fixture); // read only: the contact evaluates shapes
            b2Contact* contact = b2Contact::Create(&particleFixture, 0, other, best->childIndex, &allocator);
            if (contact == nullptr)
                continue;
            // Box2D may swap the fixtures to suit its contact type: against a polygon the circle
            // becomes B. Poses and radii must follow the contact's order, not the order given to
            // Create.
            const bool particleIsA = contact->GetFixtureA() == &particleFixture;
            b2Transform particleTransform;
            particleTransform.Set(p, 0.0f);
            const b2Transform& xfA = particleIsA ? particleTransform : bestTransform;
            const b2Transform& xfB = particleIsA ? bestTransform : particleTransform;
            const float radiusA = contact->GetFixtureA()->GetShape()->m_radius;
            const float radiusB = contact->GetFixtureB()->GetShape()->m_radius;
            b2Manifold* manifold = contact->GetManifold();
            contact->Evaluate(manifold, xfA, xfB);
            if (manifold->pointCount > 0)
            {
                b2WorldManifold world;
                world.Initialize(manifold, xfA, radiusA, xfB, radiusB);
                // The solver's normal points from A to B; the sign change makes the reported one
                // point from the collider towards the particle in both orders.
                const b2Vec2 normal = particleIsA ? -world.normal : world.normal;
                const float s = world.separations[0];
                if (s < kPushOutThreshold)
                {
                    // C is zero or negative, so subtracting it moves p out along the normal. With
                    // a factor of 0.2 and a slop of 0.005, a separation of -0.105 gives C = -0.02,
                    // a push of 0.02; an overlap within the slop gives 0 and p stays.
                    float C = std::min(b2_baumgarte * (s + b2_linearSlop), 0.0f);
                    if (C < -b2_maxLinearCorrection)
                        C = -b2_maxLinearCorrection;
                    p -= C * normal;
                }
                b2Vec2 travel = to - from;
                const float length = travel.Length();
                travel = length > kMinTravel ? (1.0f / length) * travel : b2Vec2(0.0f, 0.0f);
                const Collider2D* collider = static_cast<const Collider2D*>(best->fixture->GetUserData());
                const Rigidbody2D* rigidbody = collider->GetAttachedRigidbody(true);
                ParticleCollisionHit hit;
                // The position is where the particle set out, while the point is the circle's
                // centre at impact after the push, not a spot on the collider's surface.
                hit.particleIndex = block.index[k];
                hit.position = Vector3f(block.startX[k], block.startY[k], block.startZ[k]);
                hit.direction = Vector3f(travel.x, travel.y, 0.0f);
                hit.normal = Vector3f(normal.x, normal.y, 0.0f);
                hit.point = Vector3f(p.x, p.y, block.startZ[k]);
                hit.colliderInstanceID = collider->GetInstanceID();
                hit.receiverInstanceID = rigidbody != nullptr ? rigidbody->GetInstanceID() : collider->GetInstanceID();
                events.push_back(hit);
            }
            // Box2D's Destroy wakes the bodies of both fixtures when the manifold still has
            // points. The particle's fixture has no body and the world may only be read here, so
            // the count must be zero first.
            manifold->pointCount = 0;
            b2Contact::Destroy(contact, &allocator);
        }
    }
}
