/*
 * Eases transforms toward a goal by a share of the remaining gap per step. LagPosition and
 * LagRotation record the authored local pose in Start, hold their own smoothed world pose in
 * `absolute`, move it toward the parent's pose combined with the local one, and write it back.
 * Because that state is in world space, a moving parent does not carry the object along at once.
 * LookAtTarget holds no such state and eases from whatever rotation the transform has.
 */
#include "Game/Scripts/Scene/LagPosition.h"

#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LagPosition, "", "LagPosition")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Widgetry/Examples/Lag Position");
    t.Method<&LagPosition::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LagPosition::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&LagPosition::Step>("Step", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::LagRotation, "", "LagRotation")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Widgetry/Examples/Lag Rotation");
    t.Method<&LagRotation::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LagRotation::Step>("Step", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::LookAtTarget, "", "LookAtTarget")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Widgetry/Examples/Look At Target");
    t.Method<&LookAtTarget::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LookAtTarget::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// In real time when the time scale is to be ignored, else in the late update.
void RegisterFollowerStep(qv::Ref<TarvoEngine::GameBehaviour> owner, bool realTime, int32_t order,
                          qv::Ref<UpdateCallback> step)
{
    if (realTime)
        UpdateDispatcher::AddRealTimeUpdate(owner, order, step);
    else
        UpdateDispatcher::AddLateUpdate(owner, order, step);
}
} // namespace

void LagPosition::Start()
{
    cachedTransform = get_transform();
    // Read once, before the first step: after that the local position contains the lag and no
    // longer the authored offset.
    relative = cachedTransform->get_localPosition();
    RegisterFollowerStep(this, ignoreTimeScale, updateOrder,
                         qv::MakeDelegate<UpdateCallback, &LagPosition::Step>(this));
}

void LagPosition::OnEnable()
{
    cachedTransform = get_transform();
    // Only `absolute` is renewed on a later enable. `relative` keeps the offset from Start, so an
    // object disabled in mid-lag still heads for its authored place.
    absolute = cachedTransform->get_position();
}

void LagPosition::Step(float delta)
{
    qv::Ref<TarvoEngine::Transform> parent = cachedTransform->get_parent();
    if (!qv::IsLive(parent.get()))
        return;
    // The offset turns with the parent, but the parent's scale does not enter: an unrotated parent
    // at (5, 0, 0) and an offset of (0, 1, 0) give (5, 1, 0).
    const TarvoEngine::Vector3 target = parent->get_position() + parent->get_rotation() * relative;
    using TarvoEngine::Mathf;
    // Each axis closes its own share of the gap: speed 10 and a delta of 0.02 give 0.2, so a gap
    // of 1 shrinks to 0.8. The clamp makes a step longer than 0.1 s land on the goal instead of
    // overshooting it.
    absolute.x = Mathf::Lerp(absolute.x, target.x, Mathf::Clamp01(delta * speed.x));
    absolute.y = Mathf::Lerp(absolute.y, target.y, Mathf::Clamp01(delta * speed.y));
    absolute.z = Mathf::Lerp(absolute.z, target.z, Mathf::Clamp01(delta * speed.z));
    cachedTransform->set_position(absolute);
}

void LagRotation::Start()
{
    cachedTransform = get_transform();
    relative = cachedTransform->get_localRotation();
    // Read only here, so after a disable and enable the turn goes on from the last smoothed
    // rotation.
    absolute = cachedTransform->get_rotation();
    RegisterFollowerStep(this, ignoreTimeScale, updateOrder,
                         qv::MakeDelegate<UpdateCallback, &LagRotation::Step>(this));
}

void LagRotation::Step(float delta)
{
    qv::Ref<TarvoEngine::Transform> parent = cachedTransform->get_parent();
    if (!qv::IsLive(parent.get()))
        return;
    // The parent's rotation stands on the left so that the authored turn is applied within the
    // parent's frame; quaternion products do not commute.
    absolute = TarvoEngine::Quaternion::Slerp(absolute, parent->get_rotation() * relative,
                                              TarvoEngine::Mathf::Clamp01(speed * delta));
    cachedTransform->set_rotation(absolute);
}

void LookAtTarget::LateUpdate()
{
    if (!qv::IsLive(target.get()))
        return;
    const TarvoEngine::Vector3 d = target->get_position() - cachedTransform->get_position();
    // Compares squared lengths to spare a square root, and is written negated so that a NaN
    // distance returns as well.
    if (!(TarvoEngine::Vector3::Dot(d, d) > kMinDistance * kMinDistance))
        return;
    cachedTransform->set_rotation(
        TarvoEngine::Quaternion::Slerp(cachedTransform->get_rotation(), TarvoEngine::Quaternion::LookRotation(d),
                                       TarvoEngine::Mathf::Clamp01(speed * TarvoEngine::Time::get_deltaTime())));
}
} // namespace Game
