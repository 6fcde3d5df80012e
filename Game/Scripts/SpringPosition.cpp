/*
 * Each frame moves a transform one spring step nearer a target and finishes the run once the
 * remaining distance is small enough. Begin hands the set-up to WidgetMath, Start caches the
 * transform, and Update does the stepping, snapping, reporting and disabling. Reading and writing
 * must use the same space, world or local, because target is given in that space.
 */
#include "Game/Scripts/SpringPosition.h"

#include "Game/UI/WidgetMath.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::SpringPosition::FinishedCallback, "", "OnFinished", Game::SpringPosition)
QV_DEFINE_TYPE(Game::SpringPosition, "", "SpringPosition")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Widgetry/Tween/Spring Position");
    t.Method<&SpringPosition::Begin>("Begin");
    t.Method<&SpringPosition::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SpringPosition::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;

qv::Ref<SpringPosition> SpringPosition::Begin(qv::Ref<TarvoEngine::GameObject> go, Vector3 position, float strength)
{
    return WidgetMath::BeginSpring<SpringPosition>(go, position, strength);
}

void SpringPosition::Start()
{
    cachedTransform = get_transform();
}

void SpringPosition::Update()
{
    // Covers an Update with no transform cached yet and a cached one that is no longer live.
    if (!qv::IsLive(cachedTransform.get()))
        Start();
    const float delta = ignoreTimeScale ? UpdateRealTimeDelta() : TarvoEngine::Time::get_deltaTime();
    const Vector3 from = worldSpace ? cachedTransform->get_position() : cachedTransform->get_localPosition();
    // Zero means this run has not measured its start yet. Beginning 200 units away gives 0.2,
    // which stays fixed while the distance shrinks; starting on the target leaves 0, and the
    // strict comparison below counts a distance of 0 as arrived.
    if (threshold == 0.0f)
        threshold = Vector3::Distance(from, target) * 0.001f;
    const Vector3 to = WidgetMath::SpringTowards(from, target, strength, delta);
    if (strength > 0.0f && Vector3::Distance(to, target) > threshold)
    {
        if (worldSpace)
            cachedTransform->set_position(to);
        else
            cachedTransform->set_localPosition(to);
        return;
    }
    if (worldSpace)
        cachedTransform->set_position(target);
    else
        cachedTransform->set_localPosition(target);
    if (!onFinished.IsNull())
        onFinished->Invoke(this);
    if (qv::IsLive(eventReceiver.get()) && !System::String::IsNullOrEmpty(callWhenFinished))
        eventReceiver->SendMessage(callWhenFinished, this, TarvoEngine::SendMessageOptions::DontRequireReceiver);
    set_enabled(false);
}
} // namespace Game
