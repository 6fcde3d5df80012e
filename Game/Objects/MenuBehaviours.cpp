/*
 * Four small behaviours that move, fade or turn menu objects. The edge follower and the backdrop
 * fader work from their own Update, while the two rotating ones register a callback with
 * UpdateDispatcher in Start. The fader holds the most state: SetScreen chooses the group and the
 * panel to follow, and Update turns that panel's alpha into the alphas of two backdrops, unless a
 * delay from StartDelay is still running.
 */
#include "Game/Objects/MenuBehaviours.h"

#include "Game/UI/SceneUtil.h"
#include "Game/UI/WidgetMath.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::WidgetEdgeFollower, "", "WidgetEdgeFollower")
{
    t.Method<&WidgetEdgeFollower::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::BackdropCrossFader, "", "BackdropCrossFader")
{
    // Doubles as Start, so the backdrops take the alphas that fit inGroup without waiting for a
    // screen change.
    t.Method<&BackdropCrossFader::ApplyImmediately>("Start", qv::kMethodAttrPrivate);
    t.Method<&BackdropCrossFader::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&BackdropCrossFader::SetScreen>("SetScreen");
    t.Method<&BackdropCrossFader::get_InGroup>("get_InGroup");
    t.Method<&BackdropCrossFader::StartDelay>("StartDelay");
    t.Method<&BackdropCrossFader::ApplyImmediately>("ApplyImmediately");
}
QV_DEFINE_TYPE(Game::ViewYawFollower, "", "ViewYawFollower")
{
    t.Method<&ViewYawFollower::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ViewYawFollower::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::MotionTilt, "", "MotionTilt")
{
    t.Method<&MotionTilt::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MotionTilt::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

void WidgetEdgeFollower::Update()
{
    if (!qv::IsLive(Target.get()))
        return;
    qv::Ref<TarvoEngine::Transform> widget = Target->get_transform();
    // Scaled by the target's own local scale only. Both positions are local too, so the follower
    // lines up when it shares the target's parent space.
    const float w = Target->get_RelativeSize().x * widget->get_localScale().x;
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    const Vector3 mine = own->get_localPosition();
    float x = widget->get_localPosition().x;
    if (Side == 0)
        x = x - w * 0.5f - Gap;
    else if (Side == 1)
        x = x + w * 0.5f + Gap;
    else
        x = mine.x;
    // The offsets above treat the target's position as its centre; pivots in the left or right
    // column shift that by half the width. With the target at 100, width 40, Gap 5 and Side 1, a
    // centre pivot gives 125, a left one 145 and a right one 105.
    switch (static_cast<int32_t>(Target->get_Pivot()))
    {
    case 0:
    case 3:
    case 6:
        x += w * 0.5f;
        break;
    case 2:
    case 5:
    case 8:
        x -= w * 0.5f;
        break;
    default:
        break;
    }
    own->set_localPosition(Vector3{x, mine.y, mine.z});
}

void BackdropCrossFader::SetWeights()
{
    firstWeight = inSecondGroup ? 0.0f : 1.0f;
    secondWeight = inSecondGroup ? 1.0f : 0.0f;
}

void BackdropCrossFader::SetScreen(qv::Ref<WidgetPanel> screen, qv::Ref<WidgetPanel> previous, bool instant)
{
    if (screen.IsNull())
        return;
    const bool first = FirstGroupScreens->Contains(screen);
    const bool second = SecondGroupScreens->Contains(screen);
    // A screen outside both groups is not followed itself; the previous one stays current, so that
    // Update can take the backdrops down with its alpha.
    currentScreen = first || second ? screen : previous;
    // A screen listed in both groups counts as one of the second.
    inSecondGroup = second;
    inGroup = first || second;
    // With instant set, weights and visibility stay as they are and Update moves them along with
    // the panel's alpha; without it they jump to their end values below, and Update applies those.
    if (instant)
        return;
    if (!inGroup)
    {
        visibility = 0.0f;
        firstWeight = 0.0f;
        secondWeight = 1.0f;
        return;
    }
    visibility = 1.0f;
    SetWeights();
}

void BackdropCrossFader::StartDelay(float seconds)
{
    // Both are set together, so while delay is above 0 the division in Update has a positive
    // divisor. A value of 0 ends a running delay.
    delay = delayTotal = seconds;
}

void BackdropCrossFader::ApplyImmediately()
{
    auto alpha = [](const qv::Ref<WidgetPanel>& panel, float value)
    {
        if (qv::IsLive(panel.get()))
            panel->SetAlpha(value);
    };
    if (inGroup)
    {
        visibility = 1.0f;
        SetWeights();
        alpha(SecondBackdrop, secondWeight);
        alpha(FirstBackdrop, visibility * firstWeight);
        return;
    }
    visibility = firstWeight = secondWeight = 0.0f;
    alpha(FirstBackdrop, 0.0f);
    alpha(SecondBackdrop, 0.0f);
}

void BackdropCrossFader::Update()
{
    if (delay > 0.0f)
    {
        delay = std::max(delay - TarvoEngine::Time::get_deltaTime(), 0.0f);
        visibility = 1.0f;
        // The delay overrides the screen logic: the second backdrop fades from 1 to 0 while the
        // first is held at 0. After 0.5 s of a 2 s delay its alpha is 0.75.
        SecondBackdrop->SetAlpha(delay / delayTotal);
        FirstBackdrop->SetAlpha(0.0f);
        return;
    }
    if (!qv::IsLive(currentScreen.get()))
        return;
    const float a = currentScreen->get_Alpha();
    if (inGroup)
    {
        if (inSecondGroup)
        {
            // The maximum keeps the weight from dropping if the panel's alpha dips. The first
            // backdrop keeps weight 1 until the second has reached 1, so one of them has full
            // weight throughout.
            secondWeight = std::max(secondWeight, a);
            firstWeight = secondWeight >= 1.0f ? 0.0f : 1.0f;
        }
        else
        {
            firstWeight = std::max(firstWeight, a);
            // In this direction the weights always add up to 1: a panel alpha of 0.4 reached from
            // 0 gives 0.4 and 0.6.
            secondWeight = 1.0f - firstWeight;
        }
        visibility = std::max(visibility, a);
        SecondBackdrop->SetAlpha(visibility * secondWeight);
        FirstBackdrop->SetAlpha(firstWeight * visibility);
        return;
    }
    visibility = std::min(visibility, a);
    // Fading out may only lower a backdrop: one already at 0.3 stays there while visibility is
    // still 0.8.
    FirstBackdrop->SetAlpha(std::min(visibility, FirstBackdrop->get_Alpha()));
    SecondBackdrop->SetAlpha(std::min(visibility, SecondBackdrop->get_Alpha()));
    // Read back so that the next change of screen starts from the alphas actually shown.
    firstWeight = FirstBackdrop->get_Alpha();
    secondWeight = SecondBackdrop->get_Alpha();
}

void ViewYawFollower::Start()
{
    if (!qv::IsLive(ViewCamera.get()))
        ViewCamera = SceneUtil::FindCameraForLayer(get_gameObject()->get_layer());
    // Follow uses this transform, so it is set before the callback is registered.
    cachedTransform = get_transform();
    UpdateDispatcher::AddRealTimeUpdate(this, UpdateOrder,
                                        qv::MakeDelegate<UpdateCallback, &ViewYawFollower::Follow>(this));
}

void ViewYawFollower::OnDisable()
{
    get_transform()->set_localRotation(Quaternion::get_identity());
}

void ViewYawFollower::Follow(float)
{
    if (!qv::IsLive(ViewCamera.get()))
        return;
    const Vector3 p = ViewCamera->WorldToViewportPoint(cachedTransform->get_position());
    // Maps the viewport's 0..1 to -1..1. With MaxYaw 30, the centre gives 0 degrees, 0.75 gives 15
    // and the left edge -30; a position outside the view turns further than MaxYaw, as nothing is
    // clamped.
    cachedTransform->set_localRotation(Quaternion::Euler(0.0f, MaxYaw * (p.x * 2.0f - 1.0f), 0.0f));
}

void MotionTilt::Start()
{
    UpdateDispatcher::AddRealTimeUpdate(this, UpdateOrder, qv::MakeDelegate<UpdateCallback, &MotionTilt::Tilt>(this));
}

void MotionTilt::Tilt(float deltaTime)
{
    // Taking the starting position on the first call makes its dx 0, so the object's initial
    // placement does not count as movement.
    if (needsInit)
    {
        needsInit = false;
        cachedTransform = get_transform();
        lastPosition = cachedTransform->get_position();
    }
    // World position, so movement of a parent tilts the object as well.
    const Vector3 now = cachedTransform->get_position();
    const float dx = now.x - lastPosition.x;
    lastPosition = now;
    angle += dx * DegreesPerUnit;
    // The pull towards 0 runs on every call, so the object swings back upright once it stops. A dx
    // of 20 at 0.1 degrees per unit adds 2 degrees before this pull.
    angle = WidgetMath::SpringTowards(angle, 0.0f, kSpringStrength, deltaTime);
    cachedTransform->set_localRotation(Quaternion::Euler(0.0f, 0.0f, -angle));
}
} // namespace Game
