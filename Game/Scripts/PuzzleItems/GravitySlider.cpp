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

// Some connection of the node lies ahead of the velocity.
bool LeavesNode(const qv::Ref<PathPoint>& node, Vector3 velocity, Vector3 at)
{
    if (node->Neighbours.IsNull())
        return false;
    for (int32_t i = 0; i < node->Neighbours->get_Count(); ++i)
    {
        qv::Ref<PathPoint> n = node->Neighbours->get_Item(i);
        if (qv::IsLive(n.get()) && Vector3::Dot(velocity, SliderNodeAt(n) - at) > 0.0f)
            return true;
    }
    return false;
}
} // namespace

void GravitySlider::ReleaseAllTouches()
{
    velocity = Vector3::get_zero();
}

void GravitySlider::ConstrainVelocity()
{
    if (qv::IsLive(From.get()) && qv::IsLive(To.get()))
        Constrain(EdgeOf(SliderNodeAt(From), SliderNodeAt(To)), Place()->get_position());
}

void GravitySlider::Constrain(const Edge& e, Vector3 at)
{
    const Vector3 a = e.a, b = e.b, d = e.d;
    const float s = Vector3::Dot(velocity, d);
    if (s < 0.0f && StandsAt(at, a))
    {
        if (!LeavesNode(From, velocity, at))
            velocity = Vector3::get_zero();
    }
    else if (s > 0.0f && StandsAt(at, b))
    {
        if (!LeavesNode(To, velocity, at))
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

Vector3 GravitySlider::Clamped(const Edge& e, Vector3 at) const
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
    if (!(dt > 0.0f) || !std::isfinite(dt) || !qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    Vector3 a, b;
    EdgeEnds(a, b);
    velocity = velocity + Vector3::get_up() * (gravity * dt);
    velocity = velocity - velocity * (drag * dt);
    if (!IsHeld())
        Target = at;
    else if (const Vector3 follow = (Target - at) / dt; TarvoEngine::IsFinite(follow))
        velocity = follow;
    const Edge edge = EdgeOf(a, b);
    Constrain(edge, at);
    velocity = Vector3::ClampMagnitude(velocity, maxSpeed);
    if (!TarvoEngine::IsFinite(velocity))
    {
        velocity = Vector3::get_zero();
        return;
    }
    MoveFromTo(at, Clamped(edge, at + velocity * dt));
}

void GravitySlider::OnReachedPoint(qv::Ref<PathPoint> point)
{
    PathSlider::OnReachedPoint(point);
    if (!qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    Vector3 from, to;
    EdgeEnds(from, to);
    const Vector3 along = EdgeOf(from, to).d;
    const bool deadEnd = qv::IsLive(point.get()) && !point->Neighbours.IsNull() && point->Neighbours->get_Count() == 1;
    velocity = BounceAtNode(velocity, along, deadEnd, restitution);
    AttachToPoint(From);
}

void GravitySlider::AttachToPoint(qv::Ref<PathPoint> point)
{
    ArrivedAt = point;
    if (!qv::IsLive(point.get()) || point->Neighbours.IsNull())
        return;
    const bool held = IsHeld();
    const Vector3 at = PointAt(point);
    const Vector3 travel = held ? Target - at : velocity;
    qv::Ref<PathPoint> pick;
    Vector3 pickAt;
    float best = 0.0f;
    for (int32_t i = 0; i < point->Neighbours->get_Count(); ++i)
    {
        qv::Ref<PathPoint> n = point->Neighbours->get_Item(i);
        if (!qv::IsLive(n.get()) || !n->Passable)
            continue;
        const Vector3 nAt = PointAt(n);
        const Vector3 u = EdgeOf(at, nAt).d;
        if (!held && u.y < kSteepBranch)
        {
            pick = n;
            pickAt = nAt;
            break;
        }
        const float dot = Vector3::Dot(u, travel);
        if (pick.IsNull() || dot > best)
        {
            pick = n;
            pickAt = nAt;
            best = dot;
        }
    }
    if (pick.IsNull())
        return;
    From = point;
    To = pick;
    RememberEdge(at, pickAt);
    GameDebug::DrawCross(at, 0.2f, 0.0f);
    GameDebug::DrawCross(pickAt, 0.2f, 0.0f);
}
} // namespace Game
