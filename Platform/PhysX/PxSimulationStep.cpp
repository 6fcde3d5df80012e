// The step's stages over the snapshot: sort-and-sweep broad phase with the filter shader, contacts
// from the narrow phase's penetration, a sequential-impulse solver, integration, sleeping, and the
// contact and trigger events the pairs asked for.
#include "Platform/PhysX/Internal/SimulationState.h"
#include "Platform/PhysX/PxGeometryQuery.h"
#include "Platform/PhysX/PxMeshes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace physx
{
namespace simstep
{
constexpr PxReal kSupportTolerance = 0.02f; // points this close to the deepest one share the contact
constexpr PxReal kEdgeNudge = 1e-3f;
constexpr PxReal kCorrelationDistance = 0.05f; // warm start: a new point takes an old point's impulses
constexpr PxReal kBaumgarte = 0.3f;
constexpr PxU32 kMinIterations = 8;
constexpr PxReal kPenetrationSlop = 0.005f;
constexpr PxReal kMaxDepenetrationVelocity = 5.0f;
constexpr PxReal kStaticFrictionSpeed = 0.1f; // below this sliding speed static friction holds
constexpr PxPairFlags kTouchNotifies =
    PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST;

PxVec3 Reciprocal(const PxVec3& v)
{
    return {v.x > 0 ? 1.0f / v.x : 0.0f, v.y > 0 ? 1.0f / v.y : 0.0f, v.z > 0 ? 1.0f / v.z : 0.0f};
}

PxMat33 WorldInverseInertia(const PxQuat& frame, const PxVec3& invInertia)
{
    const PxMat33 rotation(frame);
    return rotation * PxMat33::createDiagonal(invInertia) * rotation.getTranspose();
}

// Grows the geometry by `margin` on every side where its kind allows it.
bool Inflate(PxGeometryHolder& geometry, PxReal margin)
{
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
        geometry.sphere().radius += margin;
        return true;
    case PxGeometryType::eCAPSULE:
        geometry.capsule().radius += margin;
        return true;
    case PxGeometryType::eBOX:
        geometry.box().halfExtents += PxVec3(margin);
        return true;
    default:
        return false;
    }
}

// The points of the shape furthest along `dir` (within the tolerance), in world space. Planes and
// triangle meshes have none: the other shape's points describe such a contact.
void SupportPoints(const PxGeometryHolder& geometry, const PxTransform& pose, const PxVec3& dir,
                   std::vector<PxVec3>& out)
{
    out.clear();
    PxReal round = 0;
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE:
        out.push_back(pose.p + dir * geometry.sphere().radius);
        return;
    case PxGeometryType::eCAPSULE:
    {
        const PxReal h = geometry.capsule().halfHeight;
        out.push_back(pose.transform(PxVec3(h, 0, 0)));
        out.push_back(pose.transform(PxVec3(-h, 0, 0)));
        round = geometry.capsule().radius;
        break;
    }
    case PxGeometryType::eBOX:
    {
        const PxVec3 e = geometry.box().halfExtents;
        for (int i = 0; i < 8; ++i)
            out.push_back(pose.transform(PxVec3(i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z)));
        break;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const PxConvexMeshGeometry& convex = geometry.convexMesh();
        if (!convex.convexMesh)
            return;
        const PxMat33 scale = convex.scale.toMat33();
        for (const PxVec3& v : convex.convexMesh->m_Vertices)
            out.push_back(pose.transform(scale * v));
        break;
    }
    default:
        return;
    }
    PxReal best = -PX_MAX_F32;
    for (const PxVec3& p : out)
        best = std::max(best, p.dot(dir));
    std::erase_if(out, [&](const PxVec3& p) { return p.dot(dir) < best - kSupportTolerance; });
    for (PxVec3& p : out)
        p += dir * round;
}

// At most four points spanning the contact area, the deepest first.
void ReduceContacts(std::vector<SimContact>& contacts)
{
    if (contacts.size() <= 4)
        return;
    std::vector<SimContact> kept;
    auto pick = [&](auto score)
    {
        size_t best = 0;
        PxReal bestScore = -PX_MAX_F32;
        for (size_t i = 0; i < contacts.size(); ++i)
        {
            const PxReal s = score(contacts[i]);
            if (s > bestScore)
                bestScore = s, best = i;
        }
        kept.push_back(contacts[best]);
        contacts.erase(contacts.begin() + static_cast<std::ptrdiff_t>(best));
    };
    pick([](const SimContact& c) { return -c.separation; });
    const PxVec3 a = kept[0].position;
    pick([&](const SimContact& c) { return (c.position - a).magnitudeSquared(); });
    const PxVec3 b = kept[1].position;
    pick([&](const SimContact& c) { return (b - a).cross(c.position - a).magnitudeSquared(); });
    const PxVec3 centre = (a + b + kept[2].position) / 3.0f;
    pick([&](const SimContact& c) { return (c.position - centre).magnitudeSquared(); });
    contacts.swap(kept);
}

void TangentBasis(const PxVec3& n, PxVec3& t0, PxVec3& t1)
{
    t0 = std::fabs(n.x) < 0.57735f ? PxVec3(1, 0, 0).cross(n) : PxVec3(0, 1, 0).cross(n);
    t0.normalize();
    t1 = n.cross(t0);
}

struct SolverRow
{
    PxI32 body0 = -1, body1 = -1; // bodies the solver moves, -1 for a fixed side
    SimContact* contact = nullptr;
    SimPair* pair = nullptr;
    PxVec3 r0, r1, n, t[2];
    PxVec3 v0Fixed, w0Fixed, v1Fixed, w1Fixed; // velocities of fixed sides (kinematic bodies)
    PxReal normalMass = 0, tangentMass[2] = {0, 0};
    PxReal target = 0, biasTarget = 0, biasImpulse = 0;
    PxReal friction = 0;
};

struct UnionFind
{
    std::vector<PxU32> parent;
    explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    PxU32 find(PxU32 i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    void unite(PxU32 a, PxU32 b) { parent[find(a)] = find(b); }
};
} // namespace simstep

void SceneSimulation::AppendTriggerPair(std::vector<PxTriggerPair>& out, const SimPair& pair, PxPairFlag::Enum status,
                                        PxTriggerPairFlags flags)
{
    const bool firstIsTrigger = (pair.attributes0 & PxFilterObjectFlag::eTRIGGER) != 0;
    PxTriggerPair& t = out.emplace_back();
    t.triggerShape = firstIsTrigger ? pair.shape0 : pair.shape1;
    t.triggerActor = firstIsTrigger ? pair.actor0 : pair.actor1;
    t.otherShape = firstIsTrigger ? pair.shape1 : pair.shape0;
    t.otherActor = firstIsTrigger ? pair.actor1 : pair.actor0;
    t.status = status;
    t.flags = flags;
}

void SceneSimulation::snapshotBody(PxRigidDynamic& actor, SimBody& body)
{
    body.pose = actor.m_GlobalPose;
    body.cmLocal = actor.m_CMassLocalPose;
    body.linearVelocity = actor.m_LinearVelocity;
    body.angularVelocity = actor.m_AngularVelocity;
    body.invMass = actor.getInvMass();
    body.invInertia = simstep::Reciprocal(actor.m_Inertia);
    body.invInertiaWorld = simstep::WorldInverseInertia(body.centreOfMass().q, body.invInertia);
    body.linearAcceleration = actor.m_LinearAcceleration;
    body.angularAcceleration = actor.m_AngularAcceleration;
    body.linearImpulse = actor.m_LinearImpulse;
    body.angularImpulse = actor.m_AngularImpulse;
    // Forces act on one step.
    actor.m_LinearAcceleration = actor.m_AngularAcceleration = actor.m_LinearImpulse = actor.m_AngularImpulse =
        PxVec3();
    body.linearDamping = actor.m_LinearDamping;
    body.angularDamping = actor.m_AngularDamping;
    body.wakeCounter = actor.m_WakeCounter;
    body.sleepThreshold = actor.m_SleepThreshold;
    body.positionIterations = actor.m_PositionIterations;
    body.velocityIterations = actor.m_VelocityIterations;
    body.kinematic = (actor.m_BodyFlags & PxRigidBodyFlag::eKINEMATIC) != 0;
    body.gravity = !(actor.getActorFlags() & PxActorFlag::eDISABLE_GRAVITY);
    body.sendSleepNotifies = (actor.getActorFlags() & PxActorFlag::eSEND_SLEEP_NOTIFIES) != 0;
    body.sleeping = body.wasSleeping = actor.m_Sleeping;
    body.hasTarget = body.kinematic && actor.m_HasKinematicTarget;
    body.target = actor.m_KinematicTarget;
}

void SceneSimulation::writeBackBody(PxRigidDynamic& actor, const SimBody& body)
{
    actor.m_GlobalPose = body.pose;
    actor.m_LinearVelocity = body.linearVelocity;
    actor.m_AngularVelocity = body.angularVelocity;
    actor.m_Sleeping = body.sleeping;
    actor.m_WakeCounter = body.wakeCounter;
    if (body.hasTarget)
        actor.m_HasKinematicTarget = false;
}

void SceneSimulation::filterPair(SimPair& pair, const SimShape& s0, const SimShape& s1)
{
    const PxPairFlags oldFlags = pair.pairFlags;
    const bool wasReporting = !pair.filtered && pair.touching;
    PxPairFlags flags = 0;
    // The scene always has a shader (its own default when the descriptor names none).
    const PxFilterFlags result = m_FilterShader(s0.attributes, s0.filter, s1.attributes, s1.filter, flags,
                                                m_FilterShaderData, m_FilterShaderDataSize);
    pair.filterFlags = result;
    pair.pairFlags = flags;
    pair.filtered = (result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) != 0;
    pair.epoch0 = s0.epoch;
    pair.epoch1 = s1.epoch;
    pair.attributes0 = s0.attributes;
    pair.attributes1 = s1.attributes;
    pair.trigger = s0.trigger || s1.trigger;

    // A touching pair that the filter now drops ends as its old flags asked.
    if (pair.filtered && wasReporting)
    {
        if (oldFlags & PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            if (pair.trigger)
            {
                AppendTriggerPair(m_StepTriggers, pair, PxPairFlag::eNOTIFY_TOUCH_LOST, 0);
            }
            else
                emitContactEvent(pair, PxPairFlag::eNOTIFY_TOUCH_LOST, true);
        }
        pair.touching = false;
        pair.contacts.clear();
    }
}

void SceneSimulation::broadPhase()
{
    m_Work.clear();
    m_Seen.clear();
    for (auto& [key, pair] : m_Pairs)
        pair.seen = pair.active = false;

    std::vector<PxU32> order(m_Shapes.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](PxU32 a, PxU32 b) { return m_Shapes[a].bounds.minimum.x < m_Shapes[b].bounds.minimum.x; });

    auto kindOf = [&](const SimShape& s)
    {
        if (s.body < 0)
            return 0; // static
        return m_Bodies[static_cast<size_t>(s.body)].kinematic ? 1 : 2;
    };
    // Kinematic bodies count as awake here: a host may move one by setting its pose, which does not
    // wake it, and its triggers must still see the move.
    auto awake = [&](const SimShape& s)
    {
        if (s.body < 0)
            return false;
        const SimBody& body = m_Bodies[static_cast<size_t>(s.body)];
        return !body.sleeping || body.kinematic;
    };

    for (size_t oi = 0; oi < order.size(); ++oi)
    {
        const PxU32 i = order[oi];
        const SimShape& a = m_Shapes[i];
        for (size_t oj = oi + 1; oj < order.size(); ++oj)
        {
            const PxU32 j = order[oj];
            const SimShape& b = m_Shapes[j];
            if (b.bounds.minimum.x > a.bounds.maximum.x)
                break;
            if (a.actor == b.actor || !a.bounds.intersects(b.bounds))
                continue;
            const int ka = kindOf(a), kb = kindOf(b);
            if (a.trigger && b.trigger)
                continue;
            if (a.trigger || b.trigger)
            {
                // A trigger sees every non-static shape, and static ones when it moves itself.
                const int triggerKind = a.trigger ? ka : kb, otherKind = a.trigger ? kb : ka;
                if (triggerKind == 0 && otherKind == 0)
                    continue;
            }
            else if (ka != 2 && kb != 2)
                continue; // static and kinematic bodies do not collide with each other

            const PxU32 first = std::min(i, j), second = std::max(i, j);
            const SimShape& s0 = m_Shapes[first];
            const SimShape& s1 = m_Shapes[second];
            const auto key = std::minmax(s0.shape, s1.shape, std::less<PxShape*>());
            auto [it, inserted] = m_Pairs.try_emplace(std::make_pair(key.first, key.second));
            SimPair& pair = it->second;
            if (inserted)
            {
                pair.shape0 = s0.shape;
                pair.shape1 = s1.shape;
                pair.actor0 = s0.actor;
                pair.actor1 = s1.actor;
            }
            const bool straight = pair.shape0 == s0.shape;
            pair.index0 = static_cast<PxI32>(straight ? first : second);
            pair.index1 = static_cast<PxI32>(straight ? second : first);
            const SimShape& p0 = m_Shapes[static_cast<size_t>(pair.index0)];
            const SimShape& p1 = m_Shapes[static_cast<size_t>(pair.index1)];
            pair.seen = true;
            m_Seen.push_back(&pair);
            if (inserted || p0.refilter || p1.refilter || pair.epoch0 != p0.epoch || pair.epoch1 != p1.epoch ||
                pair.attributes0 != p0.attributes || pair.attributes1 != p1.attributes)
                filterPair(pair, p0, p1);
            pair.wasTouching = pair.touching;
            if (pair.filtered)
                continue;
            const PxPairFlags wanted = pair.trigger
                                           ? (PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST)
                                           : (PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT |
                                              simstep::kTouchNotifies | PxPairFlag::eNOTIFY_CONTACT_POINTS);
            if (!(pair.pairFlags & wanted))
                continue;
            // Pairs between resting bodies keep what they had.
            if (awake(p0) || awake(p1))
            {
                pair.active = true;
                m_Work.push_back(&pair);
            }
        }
    }
    // The solver and the events walk the pairs in the scene's order, whatever the shapes' addresses.
    std::sort(m_Seen.begin(), m_Seen.end(),
              [](const SimPair* a, const SimPair* b)
              { return std::minmax(a->index0, a->index1) < std::minmax(b->index0, b->index1); });
}

void SceneSimulation::narrowPhase(PxU32 part, PxU32 parts)
{
    for (size_t i = part; i < m_Work.size(); i += parts)
    {
        SimPair& pair = *m_Work[i];
        if (pair.trigger)
        {
            const SimShape& s0 = m_Shapes[static_cast<size_t>(pair.index0)];
            const SimShape& s1 = m_Shapes[static_cast<size_t>(pair.index1)];
            pair.touching = PxGeometryQuery::overlap(s0.geometry.any(), s0.world, s1.geometry.any(), s1.world);
        }
        else
        {
            generateContacts(pair);
            const SimShape& s0 = m_Shapes[static_cast<size_t>(pair.index0)];
            const SimShape& s1 = m_Shapes[static_cast<size_t>(pair.index1)];
            const PxReal touchMargin = s0.contactOffset + s1.contactOffset;
            pair.touching = std::any_of(pair.contacts.begin(), pair.contacts.end(),
                                        [&](const SimContact& c) { return c.separation <= touchMargin; });
        }
    }
}

void SceneSimulation::generateContacts(SimPair& pair)
{
    const SimShape& s0 = m_Shapes[static_cast<size_t>(pair.index0)];
    const SimShape& s1 = m_Shapes[static_cast<size_t>(pair.index1)];
    std::vector<SimContact> previous;
    previous.swap(pair.contacts);

    // Shapes are tested grown by their contact offsets, so resting contacts stay found, and by the
    // distance their bodies may cover in this step, so fast ones are seen before they meet (a positive
    // separation the solver lets close, not more).
    PxReal margin = s0.contactOffset + s1.contactOffset + s0.reach + s1.reach;
    PxGeometryHolder g0 = s0.geometry, g1 = s1.geometry;
    if (!simstep::Inflate(g0, margin) && !simstep::Inflate(g1, margin))
        margin = 0;
    PxVec3 direction;
    PxReal depth = 0;
    if (!PxGeometryQuery::computePenetration(direction, depth, g0.any(), s0.world, g1.any(), s1.world))
        return;
    const PxVec3 n = direction.getNormalized();
    if (!std::isfinite(depth) || n.isZero() || !n.isFinite())
        return;
    const PxReal separation = margin - depth - (s0.restOffset + s1.restOffset);

    // Candidate points: the deepest features of each shape towards the other. A candidate counts
    // where a ray along the normal from it meets the other shape, which keeps points inside the
    // other's footprint and gives each its own separation.
    std::vector<PxVec3> points0, points1;
    simstep::SupportPoints(s0.geometry, s0.world, -n, points0);
    simstep::SupportPoints(s1.geometry, s1.world, n, points1);
    const PxReal restOffsets = s0.restOffset + s1.restOffset;
    const PxReal backOff = std::max(0.0f, -separation) + margin + simstep::kSupportTolerance;
    auto addPoints = [&](const std::vector<PxVec3>& points, const PxVec3& into, const SimShape& other)
    {
        for (const PxVec3& p : points)
        {
            // Faces that line up exactly would make the rays graze edges: each starts a hair towards
            // the other shape's centre.
            PxVec3 inward = other.world.p - p;
            inward = (inward - into * inward.dot(into)).getNormalized() * simstep::kEdgeNudge;
            PxRaycastHit hit;
            if (PxGeometryQuery::raycast(p + inward - into * backOff, into, other.geometry.any(), other.world,
                                         2 * backOff, PxHitFlag::eDEFAULT, 1, &hit) == 0)
                continue;
            const PxReal gap = (hit.position - p).dot(into) - restOffsets;
            if (!std::isfinite(gap) || gap > margin)
                continue;
            bool duplicate = false;
            for (const SimContact& c : pair.contacts)
                duplicate |= (c.position - p).magnitudeSquared() < 1e-6f;
            if (duplicate)
                continue;
            SimContact& c = pair.contacts.emplace_back();
            c.position = p;
            c.normal = n;
            c.separation = gap;
        }
    };
    addPoints(points0, -n, s1);
    addPoints(points1, n, s0);
    if (pair.contacts.empty())
    {
        // No feature point reaches the other shape (curved or edge contacts): one point at the deepest.
        SimContact& c = pair.contacts.emplace_back();
        c.normal = n;
        c.separation = separation;
        // Between the middles of the two deepest features (crossing edges meet about there).
        auto middle = [](const std::vector<PxVec3>& points)
        {
            PxVec3 sum;
            for (const PxVec3& p : points)
                sum += p;
            return sum / static_cast<PxReal>(points.size());
        };
        if (!points0.empty() && !points1.empty())
            c.position = (middle(points0) + middle(points1)) * 0.5f;
        else if (!points0.empty())
            c.position = middle(points0);
        else if (!points1.empty())
            c.position = middle(points1);
        else
        {
            PxBounds3 overlap(s0.bounds.minimum.maximum(s1.bounds.minimum),
                              s0.bounds.maximum.minimum(s1.bounds.maximum));
            c.position = overlap.getCenter();
        }
    }
    simstep::ReduceContacts(pair.contacts);

    // Warm start from the nearest old point.
    for (SimContact& c : pair.contacts)
    {
        PxReal best = simstep::kCorrelationDistance * simstep::kCorrelationDistance;
        for (const SimContact& old : previous)
        {
            const PxReal d = (old.position - c.position).magnitudeSquared();
            if (d < best && old.normal.dot(n) > 0.9f)
            {
                best = d;
                c.normalImpulse = old.normalImpulse;
                c.tangentImpulse[0] = old.tangentImpulse[0];
                c.tangentImpulse[1] = old.tangentImpulse[1];
            }
        }
    }
}

void SceneSimulation::emitContactEvent(const SimPair& pair, PxPairFlags events, bool lost)
{
    SimContactEvent& e = m_StepContacts.emplace_back();
    e.actors[0] = pair.actor0;
    e.actors[1] = pair.actor1;
    e.shapes[0] = pair.shape0;
    e.shapes[1] = pair.shape1;
    e.events = events;
    if (events & PxPairFlag::eNOTIFY_TOUCH_FOUND)
        e.flags |= PxContactPairFlag::eACTOR_PAIR_HAS_FIRST_TOUCH;
    if (lost)
        e.flags |= PxContactPairFlag::eACTOR_PAIR_LOST_TOUCH;
    if (!lost && (pair.pairFlags & PxPairFlag::eNOTIFY_CONTACT_POINTS))
    {
        const bool impulses = pair.active && (pair.pairFlags & PxPairFlag::eSOLVE_CONTACT);
        if (impulses)
            e.flags |= PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
        for (const SimContact& c : pair.contacts)
        {
            PxContactPairPoint& p = e.points.emplace_back();
            p.position = c.position;
            p.separation = c.separation;
            p.normal = c.normal;
            p.impulse = impulses ? c.normal * c.normalImpulse : PxVec3();
        }
    }
}

void SceneSimulation::solve()
{
    const PxReal dt = m_Dt;
    const PxReal invDt = 1.0f / dt;

    // Velocities before contacts: kinematic bodies head for their targets, the others take gravity,
    // forces and damping.
    for (SimBody& body : m_Bodies)
    {
        if (body.kinematic)
        {
            body.linearVelocity = body.angularVelocity = PxVec3();
            if (!body.hasTarget)
                continue;
            const PxTransform from = body.centreOfMass(), to = body.target * body.cmLocal;
            body.linearVelocity = (to.p - from.p) * invDt;
            PxQuat delta = to.q * from.q.getConjugate();
            if (delta.w < 0)
                delta = -delta;
            const PxReal s = delta.getImaginaryPart().magnitude();
            if (s > 1e-7f)
                body.angularVelocity = delta.getImaginaryPart() * (2.0f * std::atan2(s, delta.w) / s * invDt);
            wakeBody(body);
            continue;
        }
        if (body.sleeping || body.invMass <= 0)
            continue;
        const PxVec3 gravity = body.gravity ? m_Gravity : PxVec3();
        body.linearVelocity += (gravity + body.linearAcceleration) * dt + body.linearImpulse;
        body.angularVelocity += body.angularAcceleration * dt + body.angularImpulse;
        body.linearVelocity *= std::max(0.0f, 1.0f - body.linearDamping * dt);
        body.angularVelocity *= std::max(0.0f, 1.0f - body.angularDamping * dt);
    }

    // Islands of touching bodies: a sleeping body wakes when its island holds a body that is not
    // ready to sleep, or a moving kinematic body touches it.
    auto bodyOf = [&](PxI32 shapeIndex) -> SimBody*
    {
        const PxI32 b = m_Shapes[static_cast<size_t>(shapeIndex)].body;
        return b < 0 ? nullptr : &m_Bodies[static_cast<size_t>(b)];
    };
    auto solved = [](const SimPair& pair)
    {
        return pair.seen && !pair.filtered && !pair.trigger && !pair.contacts.empty() &&
               (pair.pairFlags & PxPairFlag::eSOLVE_CONTACT);
    };
    simstep::UnionFind islands(m_Bodies.size());
    std::vector<bool> stirred(m_Bodies.size(), false);
    for (SimPair* seen : m_Seen)
    {
        const SimPair& pair = *seen;
        if (!solved(pair))
            continue;
        SimBody* b0 = bodyOf(pair.index0);
        SimBody* b1 = bodyOf(pair.index1);
        const bool d0 = b0 && b0->simulated(), d1 = b1 && b1->simulated();
        const auto i0 = static_cast<PxU32>(b0 ? b0 - m_Bodies.data() : 0);
        const auto i1 = static_cast<PxU32>(b1 ? b1 - m_Bodies.data() : 0);
        if (d0 && d1)
            islands.unite(i0, i1);
        auto movingKinematic = [](const SimBody* b)
        { return b && b->kinematic && (!b->linearVelocity.isZero() || !b->angularVelocity.isZero()); };
        if (d0 && movingKinematic(b1))
            stirred[i0] = true;
        if (d1 && movingKinematic(b0))
            stirred[i1] = true;
    }
    std::vector<bool> wakeIsland(m_Bodies.size(), false);
    for (size_t i = 0; i < m_Bodies.size(); ++i)
    {
        const SimBody& body = m_Bodies[i];
        if (body.simulated() && (stirred[i] || (!body.sleeping && body.wakeCounter > 0)))
            wakeIsland[islands.find(static_cast<PxU32>(i))] = true;
    }
    for (size_t i = 0; i < m_Bodies.size(); ++i)
        if (m_Bodies[i].simulated() && m_Bodies[i].sleeping && wakeIsland[islands.find(static_cast<PxU32>(i))])
            wakeBody(m_Bodies[i]);

    // Contact rows.
    auto moving = [](const SimBody* body) { return body && body->simulated() && !body->sleeping; };
    std::vector<simstep::SolverRow> rows;
    PxU32 positionIterations = 1, velocityIterations = 1;
    for (SimPair* seen : m_Seen)
    {
        SimPair& pair = *seen;
        if (!solved(pair))
            continue;
        SimBody* b0 = bodyOf(pair.index0);
        SimBody* b1 = bodyOf(pair.index1);
        if (!moving(b0) && !moving(b1))
            continue;
        for (SimBody* b : {b0, b1})
            if (moving(b))
            {
                positionIterations = std::max(positionIterations, b->positionIterations);
                velocityIterations = std::max(velocityIterations, b->velocityIterations);
            }
        const SimShape& s0 = m_Shapes[static_cast<size_t>(pair.index0)];
        const SimShape& s1 = m_Shapes[static_cast<size_t>(pair.index1)];
        const PxReal restitution =
            PxMaterial::combine(s0.restitution, s0.restitutionCombine, s1.restitution, s1.restitutionCombine);
        const PxReal staticFriction =
            PxMaterial::combine(s0.staticFriction, s0.frictionCombine, s1.staticFriction, s1.frictionCombine);
        const PxReal dynamicFriction =
            PxMaterial::combine(s0.dynamicFriction, s0.frictionCombine, s1.dynamicFriction, s1.frictionCombine);
        const PxVec3 com0 = b0 ? b0->centreOfMass().p : PxVec3(), com1 = b1 ? b1->centreOfMass().p : PxVec3();
        for (SimContact& c : pair.contacts)
        {
            simstep::SolverRow& row = rows.emplace_back();
            row.contact = &c;
            row.pair = &pair;
            row.n = c.normal;
            simstep::TangentBasis(row.n, row.t[0], row.t[1]);
            row.body0 = moving(b0) ? static_cast<PxI32>(b0 - m_Bodies.data()) : -1;
            row.body1 = moving(b1) ? static_cast<PxI32>(b1 - m_Bodies.data()) : -1;
            row.r0 = b0 ? c.position - com0 : PxVec3();
            row.r1 = b1 ? c.position - com1 : PxVec3();
            if (b0 && !moving(b0) && b0->kinematic)
                row.v0Fixed = b0->linearVelocity, row.w0Fixed = b0->angularVelocity;
            if (b1 && !moving(b1) && b1->kinematic)
                row.v1Fixed = b1->linearVelocity, row.w1Fixed = b1->angularVelocity;

            auto inverseMass = [&](const PxVec3& dir)
            {
                PxReal k = 0;
                if (row.body0 >= 0)
                    k += b0->invMass + dir.dot((b0->invInertiaWorld * row.r0.cross(dir)).cross(row.r0));
                if (row.body1 >= 0)
                    k += b1->invMass + dir.dot((b1->invInertiaWorld * row.r1.cross(dir)).cross(row.r1));
                return k > 0 ? 1.0f / k : 0.0f;
            };
            row.normalMass = inverseMass(row.n);
            row.tangentMass[0] = inverseMass(row.t[0]);
            row.tangentMass[1] = inverseMass(row.t[1]);

            const PxVec3 v0 = row.body0 >= 0 ? b0->linearVelocity + b0->angularVelocity.cross(row.r0)
                                             : row.v0Fixed + row.w0Fixed.cross(row.r0);
            const PxVec3 v1 = row.body1 >= 0 ? b1->linearVelocity + b1->angularVelocity.cross(row.r1)
                                             : row.v1Fixed + row.w1Fixed.cross(row.r1);
            const PxVec3 relative = v0 - v1;
            const PxReal vn = relative.dot(row.n);
            const PxVec3 sliding = relative - row.n * vn;
            row.friction = sliding.magnitude() < simstep::kStaticFrictionSpeed ? staticFriction : dynamicFriction;

            // Bounce when the approach is fast enough and the shapes meet within this step (early by at
            // most the distance covered in one step: that keeps the energy).
            const bool bounce = -vn > m_BounceThreshold && restitution > 0 && -vn * dt > c.separation;
            if (bounce)
                row.target = -restitution * vn;
            else if (c.separation > 0)
                row.target = -c.separation * invDt; // may close the gap, not more
            else
                row.target = 0;
            // Penetration is pushed out by a separate pseudo-velocity that moves the pose only.
            row.biasTarget =
                std::min(simstep::kMaxDepenetrationVelocity,
                         simstep::kBaumgarte * std::max(0.0f, -c.separation - simstep::kPenetrationSlop) * invDt);
        }
    }

    auto applyImpulse = [&](simstep::SolverRow& row, const PxVec3& impulse, bool pseudo)
    {
        if (row.body0 >= 0)
        {
            SimBody& b = m_Bodies[static_cast<size_t>(row.body0)];
            (pseudo ? b.biasLinear : b.linearVelocity) += impulse * b.invMass;
            (pseudo ? b.biasAngular : b.angularVelocity) += b.invInertiaWorld * row.r0.cross(impulse);
        }
        if (row.body1 >= 0)
        {
            SimBody& b = m_Bodies[static_cast<size_t>(row.body1)];
            (pseudo ? b.biasLinear : b.linearVelocity) -= impulse * b.invMass;
            (pseudo ? b.biasAngular : b.angularVelocity) -= b.invInertiaWorld * row.r1.cross(impulse);
        }
    };
    auto relativeVelocity = [&](const simstep::SolverRow& row, bool pseudo)
    {
        PxVec3 v0, v1;
        if (!pseudo)
            v0 = row.v0Fixed + row.w0Fixed.cross(row.r0), v1 = row.v1Fixed + row.w1Fixed.cross(row.r1);
        if (row.body0 >= 0)
        {
            const SimBody& b = m_Bodies[static_cast<size_t>(row.body0)];
            v0 = pseudo ? b.biasLinear + b.biasAngular.cross(row.r0)
                        : b.linearVelocity + b.angularVelocity.cross(row.r0);
        }
        if (row.body1 >= 0)
        {
            const SimBody& b = m_Bodies[static_cast<size_t>(row.body1)];
            v1 = pseudo ? b.biasLinear + b.biasAngular.cross(row.r1)
                        : b.linearVelocity + b.angularVelocity.cross(row.r1);
        }
        return v0 - v1;
    };

    // Warm start with last step's impulses, then velocity iterations (friction, then the normal).
    for (simstep::SolverRow& row : rows)
    {
        SimContact& c = *row.contact;
        applyImpulse(row, row.n * c.normalImpulse + row.t[0] * c.tangentImpulse[0] + row.t[1] * c.tangentImpulse[1],
                     false);
    }
    const PxU32 iterations =
        std::min<PxU32>(std::max<PxU32>(positionIterations + velocityIterations, simstep::kMinIterations), 255);
    for (PxU32 iteration = 0; iteration < iterations && !rows.empty(); ++iteration)
    {
        for (simstep::SolverRow& row : rows)
        {
            SimContact& c = *row.contact;
            for (int k = 0; k < 2; ++k)
            {
                const PxReal vt = relativeVelocity(row, false).dot(row.t[k]);
                const PxReal limit = row.friction * c.normalImpulse;
                const PxReal old = c.tangentImpulse[k];
                c.tangentImpulse[k] = std::clamp(old - row.tangentMass[k] * vt, -limit, limit);
                applyImpulse(row, row.t[k] * (c.tangentImpulse[k] - old), false);
            }
            const PxReal vn = relativeVelocity(row, false).dot(row.n);
            const PxReal old = c.normalImpulse;
            c.normalImpulse = std::max(0.0f, old - row.normalMass * (vn - row.target));
            applyImpulse(row, row.n * (c.normalImpulse - old), false);
        }
    }
    // Position iterations on the pseudo-velocities.
    for (PxU32 iteration = 0; iteration < std::max<PxU32>(positionIterations, 4) && !rows.empty(); ++iteration)
        for (simstep::SolverRow& row : rows)
        {
            if (row.biasTarget <= 0)
                continue;
            const PxReal vn = relativeVelocity(row, true).dot(row.n);
            const PxReal old = row.biasImpulse;
            row.biasImpulse = std::max(0.0f, old - row.normalMass * (vn - row.biasTarget));
            applyImpulse(row, row.n * (row.biasImpulse - old), true);
        }

    // A speculative point that had to push touched, even if the shapes never came within the offsets.
    for (const simstep::SolverRow& row : rows)
        if (row.contact->normalImpulse > 0)
            row.pair->touching = true;

    // Integration.
    for (SimBody& body : m_Bodies)
    {
        if (body.sleeping)
            continue;
        if (body.kinematic)
        {
            if (body.hasTarget)
                body.pose = body.target;
            continue;
        }
        if (body.invMass <= 0)
        {
            body.linearVelocity = body.angularVelocity = PxVec3();
            continue;
        }
        const PxTransform before = body.pose;
        PxTransform com = body.centreOfMass();
        com.p += (body.linearVelocity + body.biasLinear) * dt;
        const PxVec3 w = body.angularVelocity + body.biasAngular;
        const PxQuat spin(w.x, w.y, w.z, 0);
        com.q = (com.q + spin * com.q * (0.5f * dt)).getNormalized();
        body.pose = com * body.cmLocal.getInverse();
        if (!body.pose.isFinite() || !body.linearVelocity.isFinite() || !body.angularVelocity.isFinite())
        {
            body.pose = before;
            body.linearVelocity = body.angularVelocity = PxVec3();
            ++m_Faults;
        }
        body.invInertiaWorld = simstep::WorldInverseInertia(body.centreOfMass().q, body.invInertia);
    }

    // Sleeping: an island sleeps once all its bodies stayed below their energy threshold for the
    // wake-counter time.
    for (SimBody& body : m_Bodies)
    {
        if (body.sleeping)
            continue;
        if (body.kinematic)
        {
            if (!body.hasTarget)
                body.wakeCounter = std::max(0.0f, body.wakeCounter - dt);
            continue;
        }
        if (body.invMass <= 0)
            continue;
        const PxVec3 local = body.centreOfMass().q.rotateInv(body.angularVelocity);
        const PxVec3 inertia = simstep::Reciprocal(body.invInertia);
        const PxReal energy =
            0.5f * body.linearVelocity.magnitudeSquared() + 0.5f * local.multiply(local).dot(inertia) * body.invMass;
        if (energy < body.sleepThreshold)
            body.wakeCounter = std::max(0.0f, body.wakeCounter - dt);
        else
            body.wakeCounter = std::max(body.wakeCounter, m_WakeCounterReset);
    }
    std::vector<bool> restless(m_Bodies.size(), false);
    for (size_t i = 0; i < m_Bodies.size(); ++i)
        if (m_Bodies[i].simulated() && !m_Bodies[i].sleeping && m_Bodies[i].wakeCounter > 0)
            restless[islands.find(static_cast<PxU32>(i))] = true;
    for (size_t i = 0; i < m_Bodies.size(); ++i)
    {
        SimBody& body = m_Bodies[i];
        if (body.sleeping)
            continue;
        const bool sleeps = body.kinematic ? (!body.hasTarget && body.wakeCounter <= 0)
                                           : (body.simulated() && !restless[islands.find(static_cast<PxU32>(i))]);
        if (sleeps)
        {
            body.sleeping = true;
            body.wakeCounter = 0;
            body.linearVelocity = body.angularVelocity = PxVec3();
        }
    }

    // Events: pairs whose bounds parted end (a touching pair reports the loss), then the others in
    // the scene's order.
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        SimPair& pair = it->second;
        if (pair.seen)
        {
            ++it;
            continue;
        }
        if (!pair.filtered && pair.touching && (pair.pairFlags & PxPairFlag::eNOTIFY_TOUCH_LOST))
        {
            pair.touching = false;
            if (pair.trigger)
                AppendTriggerPair(m_StepTriggers, pair, PxPairFlag::eNOTIFY_TOUCH_LOST, 0);
            else
                emitContactEvent(pair, PxPairFlag::eNOTIFY_TOUCH_LOST, true);
        }
        it = m_Pairs.erase(it);
    }
    for (SimPair* seen : m_Seen)
    {
        const SimPair& pair = *seen;
        if (pair.filtered || !pair.active)
            continue;
        const bool found = pair.touching && !pair.wasTouching, lost = !pair.touching && pair.wasTouching;
        if (pair.trigger)
        {
            const PxPairFlag::Enum status = found ? PxPairFlag::eNOTIFY_TOUCH_FOUND : PxPairFlag::eNOTIFY_TOUCH_LOST;
            if ((found || lost) && (pair.pairFlags & status))
                AppendTriggerPair(m_StepTriggers, pair, status, 0);
            continue;
        }
        PxPairFlags events = 0;
        if (found)
            events |= PxPairFlag::eNOTIFY_TOUCH_FOUND;
        if (pair.touching && pair.wasTouching)
            events |= PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        if (lost)
            events |= PxPairFlag::eNOTIFY_TOUCH_LOST;
        events &= pair.pairFlags;
        if (events)
            emitContactEvent(pair, events, lost);
    }
}
} // namespace physx
