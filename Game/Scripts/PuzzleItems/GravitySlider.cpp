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
    return node->get_transform()->get_position();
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
        Constrain(SliderNodeAt(From), SliderNodeAt(To), get_transform()->get_position());
}

void GravitySlider::Constrain(Vector3 a, Vector3 b, Vector3 at)
{
    const Vector3 d = (b - a).get_normalized();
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
        get_transform()->set_position(Clamped(SliderNodeAt(From), SliderNodeAt(To), get_transform()->get_position()));
}

Vector3 GravitySlider::Clamped(Vector3 a, Vector3 b, Vector3 at) const
{
    const Vector3 edge = b - a;
    const float length = edge.get_magnitude();
    const Vector3 d = edge.get_normalized();
    const float along = Vector3::Dot(d, at - a);
    const float heading = Vector3::Dot(velocity, d);
    if (along < 0.0f)
        return heading < 0.0f ? a : at;
    if (along > length)
        return heading > 0.0f ? b : at;
    return a + d * along;
}

void GravitySlider::MoveTowardsTarget(Vector3)
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (!(dt > 0.0f) || !std::isfinite(dt) || !qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    const Vector3 at = t->get_position();
    const Vector3 a = SliderNodeAt(From);
    const Vector3 b = SliderNodeAt(To);
    velocity = velocity + Vector3::get_up() * (gravity * dt);
    velocity = velocity - velocity * (drag * dt);
    if (!IsHeld())
        Target = at;
    else if (const Vector3 follow = (Target - at) / dt; TarvoEngine::IsFinite(follow))
        velocity = follow;
    Constrain(a, b, at);
    velocity = Vector3::ClampMagnitude(velocity, maxSpeed);
    if (!TarvoEngine::IsFinite(velocity))
    {
        velocity = Vector3::get_zero();
        return;
    }
    t->set_position(Clamped(a, b, at + velocity * dt));
}

void GravitySlider::OnReachedPoint(qv::Ref<PathPoint> point)
{
    PathSlider::OnReachedPoint(point);
    if (!qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    const Vector3 along = (SliderNodeAt(To) - SliderNodeAt(From)).get_normalized();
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
    const Vector3 at = SliderNodeAt(point);
    const Vector3 travel = held ? Target - at : velocity;
    qv::Ref<PathPoint> pick;
    float best = 0.0f;
    for (int32_t i = 0; i < point->Neighbours->get_Count(); ++i)
    {
        qv::Ref<PathPoint> n = point->Neighbours->get_Item(i);
        if (!qv::IsLive(n.get()) || !n->Passable)
            continue;
        const Vector3 u = (SliderNodeAt(n) - at).get_normalized();
        if (!held && u.y < kSteepBranch)
        {
            pick = n;
            break;
        }
        const float dot = Vector3::Dot(u, travel);
        if (pick.IsNull() || dot > best)
        {
            pick = n;
            best = dot;
        }
    }
    if (pick.IsNull())
        return;
    From = point;
    To = pick;
    GameDebug::DrawCross(at, 0.2f, 0.0f);
    GameDebug::DrawCross(SliderNodeAt(pick), 0.2f, 0.0f);
}
} // namespace Game
