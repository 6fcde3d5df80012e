/*
 * Moves a slider along linked path points as a falling body. Each frame MoveTowardsTarget updates
 * velocity, has Constrain fit it to the edge and moves to the position Clamped allows. On arrival
 * OnReachedPoint has Attach choose an edge, bounces the velocity and chooses again. The edge
 * direction runs from From to To, so a negative speed along it means travel back towards From.
 */
#include "Game/Scripts/PuzzleItems/GravitySlider.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::GravitySlider, "", "GravitySlider")
{
    t.Method<&GravitySlider::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&GravitySlider::ConstrainVelocity>("ConstrainVelocity");
    t.Method<&GravitySlider::ClampToEdge>("ClampToEdge");
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
Vector3 SliderNodeAt(const qv::Ref<PathPoint>& node)
{
    return node->Position();
}

bool StandsAt(Vector3 at, Vector3 node)
{
    const Vector3 d = at - node;
    return std::fabs(d.x) <= GravitySlider::kAtNode && std::fabs(d.y) <= GravitySlider::kAtNode &&
           std::fabs(d.z) <= GravitySlider::kAtNode;
}
} // namespace

// A connection lies ahead when its angle to the velocity is under 90 degrees; a perpendicular link
// or a zero velocity gives false.
bool GravitySlider::LeavesNode(const qv::Ref<PathPoint>& node, Vector3 at)
{
    if (node->Neighbours.IsNull())
        return false;
    for (int32_t i = 0; i < node->Neighbours->get_Count(); ++i)
    {
        qv::Ref<PathPoint> n = node->Neighbours->get_Item(i);
        // PointAt: the other end of the edge is already read.
        if (qv::IsLive(n.get()) && Vector3::Dot(velocity, PointAt(n) - at) > 0.0f)
            return true;
    }
    return false;
}

void GravitySlider::ReleaseAllTouches()
{
    velocity = Vector3::get_zero();
}

void GravitySlider::ConstrainVelocity()
{
    if (qv::IsLive(From.get()) && qv::IsLive(To.get()))
        Constrain(EdgeOf(SliderNodeAt(From), SliderNodeAt(To)), Place()->get_position());
}

// Inline in the step: its edge stays in registers.
[[gnu::always_inline]] inline void GravitySlider::Constrain(const Edge& e, Vector3 at)
{
    const Vector3 a = e.a, b = e.b, d = e.d;
    // d has unit length, so s is the signed speed along the edge: with d = (1, 0, 0) and velocity
    // (3, -4, 0), s is 3 and (3, 0, 0) is kept.
    const float s = Vector3::Dot(velocity, d);
    // Heading out past an end, the velocity keeps its full direction if a link lies ahead;
    // projecting it here would lose the part the next edge needs.
    if (s < 0.0f && StandsAt(at, a))
    {
        if (!LeavesNode(From, at))
            velocity = Vector3::get_zero();
    }
    else if (s > 0.0f && StandsAt(at, b))
    {
        if (!LeavesNode(To, at))
            velocity = Vector3::get_zero();
    }
    else
        velocity = d * s;
}

void GravitySlider::ClampToEdge()
{
    if (qv::IsLive(From.get()) && qv::IsLive(To.get()))
        Place()->set_position(Clamped(EdgeOf(SliderNodeAt(From), SliderNodeAt(To)), Place()->get_position()));
}

// Past an end, the position snaps back only while the velocity heads outward; a slider already
// heading back is left to return by itself. In between, projection removes sideways drift. On an
// edge from (0, 0, 0) to (2, 0, 0), the point (1, 0.1, 0) becomes (1, 0, 0).
[[gnu::always_inline]] inline Vector3 GravitySlider::Clamped(const Edge& e, Vector3 at) const
{
    const float along = Vector3::Dot(e.d, at - e.a);
    const float heading = Vector3::Dot(velocity, e.d);
    if (along < 0.0f)
        return heading < 0.0f ? e.a : at;
    if (along > e.length)
        return heading > 0.0f ? e.b : at;
    return e.a + e.d * along;
}

void GravitySlider::MoveTowardsTarget(Vector3 at)
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    // The negated comparison also rejects NaN, and a zero time would break the division by dt
    // below.
    if (!(dt > 0.0f) || !std::isfinite(dt) || !qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    Vector3 a, b;
    EdgeEnds(a, b);
    // A negative gravity pulls down. From rest with gravity -10, drag 0.5 and dt 0.02, velocity.y
    // becomes -0.2 and, after drag, -0.198.
    velocity = velocity + Vector3::get_up() * (gravity * dt);
    velocity = velocity - velocity * (drag * dt);
    // While held, the speed that closes the gap to Target in one frame replaces the result of
    // gravity and drag: 0.1 units at dt 0.02 gives 5.
    if (!IsHeld())
        Target = at;
    else if (const Vector3 follow = (Target - at) / dt; TarvoEngine::IsFinite(follow))
        velocity = follow;
    const Edge edge = EdgeOf(a, b);
    Constrain(edge, at);
    velocity = Vector3::ClampMagnitude(velocity, maxSpeed);
    // The velocity carries over between frames, so a NaN kept here would spoil the later steps
    // too.
    if (!TarvoEngine::IsFinite(velocity))
    {
        velocity = Vector3::get_zero();
        return;
    }
    MoveFromTo(at, Clamped(edge, at + velocity * dt));
}

void GravitySlider::OnReachedPoint(qv::Ref<PathPoint> point)
{
    Junction junction;
    Attach(point, junction);
    // With read at 0, the second Attach reads the links and the hold state afresh.
    if (NotifyReached(point))
        junction.read = 0;
    if (!qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    Vector3 from, to;
    EdgeEnds(from, to);
    // The direction of the edge just chosen is the one worked out for the choice (same bits).
    const bool chosen = junction.read > 0 && From.get() == junction.point.get() && To.get() == junction.chosen.get();
    const Vector3 along = chosen ? junction.chosenU : EdgeOf(from, to).d;
    const bool deadEnd = qv::IsLive(point.get()) && !point->Neighbours.IsNull() && point->Neighbours->get_Count() == 1;
    velocity = BounceAtNode(velocity, along, deadEnd, restitution);
    // The bounce may have reversed the velocity and with it the best branch. From is passed
    // because a failed first choice leaves the old edge in place.
    Attach(From, junction);
}

void GravitySlider::AttachToPoint(qv::Ref<PathPoint> point)
{
    Junction junction;
    Attach(point, junction);
}

void GravitySlider::Attach(const qv::Ref<PathPoint>& point, Junction& junction)
{
    ArrivedAt = point;
    if (!qv::IsLive(point.get()) || point->Neighbours.IsNull())
        return;
    const Vector3 at = PointAt(point);
    junction.chosen = nullptr;
    if (junction.point.get() != point.get() || junction.at.x != at.x || junction.at.y != at.y ||
        junction.at.z != at.z || junction.read == 0)
    {
        junction.point = point;
        junction.at = at;
        junction.read = 0;
        junction.held = IsHeld();
    }
    const bool held = junction.held;
    const Vector3 travel = held ? Target - at : velocity;
    const qv::Ref<PathPointList> links = point->Neighbours;
    qv::Ref<PathPoint> pick;
    Vector3 pickAt, pickU;
    float best = 0.0f;
    for (int32_t i = 0; i < links->get_Count(); ++i)
    {
        // Each link in locals, the junction only written (a link copied through memory right
        // after its parts were stored stalls the read).
        qv::Ref<PathPoint> node;
        Vector3 nAt = Vector3::get_zero(), u = Vector3::get_zero();
        if (i < junction.read)
        {
            const Junction::Link& kept = junction.links[i];
            node = kept.node;
            nAt = kept.at;
            u = kept.u;
        }
        else
        {
            qv::Ref<PathPoint> n = links->get_Item(i);
            if (qv::IsLive(n.get()) && n->Passable)
            {
                node = n;
                nAt = PointAt(n);
                u = EdgeOf(at, nAt).d;
            }
            // Unusable links are stored as null entries too, so slot i always matches list index
            // i; links past the eighth are read again each time.
            if (i == junction.read && i < Junction::kKept)
                junction.links[junction.read++] = Junction::Link{node, nAt, u};
        }
        if (node.IsNull())
            continue;
        // This ends the search, so list order decides between several steep branches. A 45 degree
        // descent, about -0.707, just qualifies.
        if (!held && u.y < kSteepBranch)
        {
            pick = node;
            pickAt = nAt;
            pickU = u;
            break;
        }
        const float dot = Vector3::Dot(u, travel);
        // The first usable link is taken even with a negative dot, so a lone link behind the
        // slider is still chosen; on a tie the earlier one stays.
        if (pick.IsNull() || dot > best)
        {
            pick = node;
            pickAt = nAt;
            pickU = u;
            best = dot;
        }
    }
    if (pick.IsNull())
        return;
    From = point;
    To = pick;
    junction.chosen = pick;
    junction.chosenU = pickU;
    RememberEdge(at, pickAt);
    if (GameDebug::DrawsDebugLines())
    {
        GameDebug::DrawCross(at, 0.2f, 0.0f);
        GameDebug::DrawCross(pickAt, 0.2f, 0.0f);
    }
}
} // namespace Game
