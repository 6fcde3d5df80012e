/*
 * Two followers read a rotating item's total angle each frame and turn it into a pose, one through
 * a clip's time and the other through a local position. Both compute the result afresh from the
 * angle instead of adding up steps, so turning the item back retraces the same poses. Start has to
 * run first, as it fetches the animation state or records the rest position and direction.
 */
#include "Game/Scripts/Scene/RotationDrivenAnimation.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::RotationDrivenAnimation, "", Game::Names::kRotationDrivenAnimationClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Misc/Rotation Driven Animation");
    t.Method<&RotationDrivenAnimation::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&RotationDrivenAnimation::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::RotationDrivenTranslation, "", Game::Names::kRotationDrivenTranslationClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Misc/Rotation Driven Translation");
    t.Method<&RotationDrivenTranslation::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&RotationDrivenTranslation::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void RotationDrivenAnimation::Start()
{
    // The angle is divided by the rate every frame.
    if (degreesPerSecond == 0.0f || !std::isfinite(degreesPerSecond))
    {
        GameDebug::AssertAndWarn(Names::kDrivenAnimationBadRate, get_gameObject());
        set_enabled(false);
        return;
    }
    if (!qv::IsLive(animation.get()))
        return;
    qv::Ref<TarvoEngine::AnimationClip> clip = animation->get_clip();
    if (qv::IsLive(clip.get()))
        state = animation->get_Item(clip->get_name());
}

void RotationDrivenAnimation::LateUpdate()
{
    if (!qv::IsLive(source.get()) || state.IsNull() || !qv::IsLive(animation.get()))
        return;
    if (!animation->get_isPlaying())
        animation->Play();
    // With a rate of 60 and an offset of 30, a total angle of 90 gives (90 + 30) / 60 = 2 seconds.
    const float time = (source->GetTotalAngle() + angleOffset) / degreesPerSecond;
    if (std::isfinite(time))
        state->set_time(time);
    // Zero speed stops the clip from advancing by itself, so the angle alone sets the time.
    state->set_speed(0.0f);
    animation->Sample();
}

void RotationDrivenTranslation::Start()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    startPosition = t->get_localPosition();
    // Taken once, so later rotation of the object does not bend its path. The axis is not
    // normalized: a length of 2 doubles the travel.
    travelDirection = t->get_localRotation() * axis;
    if (angleRange == 0.0f || !std::isfinite(angleRange))
    {
        GameDebug::AssertAndWarn(Names::kDrivenTranslationBadRange, get_gameObject());
        set_enabled(false);
    }
}

void RotationDrivenTranslation::Update()
{
    if (!qv::IsLive(source.get()))
        return;
    // With distance 2 and range 360, an angle of -90 gives 2 * 90 / 360 = 0.5. A negative distance
    // would break std::clamp's rule that the lower bound is not above the upper.
    const float d = std::clamp(distance * std::fabs(source->GetTotalAngle()) / angleRange, 0.0f, distance);
    if (std::isfinite(d))
        get_transform()->set_localPosition(startPosition + travelDirection * d);
}
} // namespace Game
