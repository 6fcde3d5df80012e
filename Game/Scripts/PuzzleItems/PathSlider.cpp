#include "Game/Scripts/PuzzleItems/PathSlider.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PathPoint, "", "PathPoint")
{
    t.Method<&PathPoint::set_Passable>("set_Passable");
}
QV_DEFINE_TYPE(Game::PathGatePoint, "", "PathGatePoint") {}
QV_DEFINE_NESTED_DELEGATE(Game::PathSliderReachedPoint, "", "ReachedPoint", Game::PathSlider)
QV_DEFINE_TYPE(Game::PathSlider, "", "PathSlider")
{
    t.Method<&PathSlider::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PathSlider::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;

void PathSlider::Start()
{
    TouchReceiver = get_gameObject()->GetComponent<Game::TouchReceiver>();
    Target = get_transform()->get_position();
}

bool PathSlider::IsDragging()
{
    return qv::IsLive(TouchReceiver.get()) && TouchReceiver->get_TouchCount() > 0 && qv::IsLive(From.get()) &&
           qv::IsLive(To.get());
}

float PathSlider::GetSpeed(Vector3)
{
    return Speed;
}

void PathSlider::Update()
{
    const Vector3 before = get_transform()->get_position();
    if (!IsDragging())
    {
        Target = before;
        return;
    }
    MoveTowardsTarget(before);
    if (!qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return;
    const Vector3 after = get_transform()->get_position();
    const Vector3 from = From->get_transform()->get_position();
    const Vector3 to = To->get_transform()->get_position();
    const float along = Vector3::Dot((to - from).get_normalized(), (after - before).get_normalized());
    const float r2 = ArriveDistance * ArriveDistance;
    const bool nearTo = (to - after).get_sqrMagnitude() < r2;
    const bool nearFrom = (from - after).get_sqrMagnitude() < r2;
    qv::Ref<PathPoint> reached;
    if (along > 0.0f)
        reached = nearTo ? To : nearFrom ? From : nullptr;
    else
        reached = nearFrom ? From : nearTo ? To : nullptr;
    if (!reached.IsNull())
        OnReachedPoint(reached);
}

void PathSlider::MoveTowardsTarget(Vector3 before)
{
    const Vector3 from = From->get_transform()->get_position();
    const Vector3 edge = To->get_transform()->get_position() - from;
    const float length = edge.get_magnitude();
    const float t =
        length > 0.0f ? TarvoEngine::Mathf::Clamp01(Vector3::Dot(Target - from, edge.get_normalized()) / length) : 0.0f;
    const Vector3 offset = from + edge * t - before;
    const float reach = GetSpeed(offset) * TarvoEngine::Time::get_deltaTime();
    get_transform()->set_position(before + Vector3::ClampMagnitude(offset, reach > 0.0f ? reach : 0.0f));
}

void PathSlider::OnReachedPoint(qv::Ref<PathPoint> point)
{
    AttachToPoint(point);
    if (qv::Ref<ReachedPointHandler> handler = ReachedPoint; !handler.IsNull())
        handler->Invoke(point);
}

void PathSlider::AttachToPoint(qv::Ref<PathPoint> point)
{
    ArrivedAt = point;
}
} // namespace Game
