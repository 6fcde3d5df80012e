/*
 * Runs two independent timers for scene objects: one picks idle variations, the other turns clock
 * hands. The idle component sorts the Animation's clips by name in Start, then Update compares the
 * game time with nextTime, which every variation played pushes forward. The clock reads the device
 * time once in Start, and from then on Update advances the hands by fixed angles from frame time.
 * The two marker types here only register a component menu entry.
 */
#include "Game/Scripts/Scene/IdleVariationsAndClock.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::IdleAnimationVariations, "", "IdleAnimationVariations")
{
    t.Method<&IdleAnimationVariations::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&IdleAnimationVariations::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::RealTimeClock, "", "RealTimeClock")
{
    t.Method<&RealTimeClock::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&RealTimeClock::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::PreventMaterialRevert, "", "PreventMaterialRevert")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Misc/Prevent Material Revert");
}
QV_DEFINE_TYPE(Game::PreventTransformRevert, "", "PreventTransformRevert")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Misc/Prevent Transform Revert");
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

void IdleAnimationVariations::Start()
{
    animationComponent = get_gameObject()->GetComponentInChildren<TarvoEngine::Animation>();
    if (!qv::IsLive(animationComponent.get()))
    {
        GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kIdleVariationsNoAnimation),
                                               SceneUtil::GetHierarchyName(get_gameObject())),
                        get_gameObject());
        TarvoEngine::Object::Destroy(this);
        return;
    }
    qv::Ref<System::String> base = System::String::FromUtf8(Names::kIdleBaseClip);
    const int32_t count = animationComponent->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TarvoEngine::AnimationState> s = animationComponent->GetStateAtIndex(i);
        qv::Ref<TarvoEngine::AnimationClip> clip = s.IsNull() ? nullptr : s->get_clip();
        if (!qv::IsLive(clip.get()))
            continue;
        qv::Ref<System::String> name = clip->get_name();
        // The exact match is tested first because the base name also begins with itself and would
        // otherwise land among the variations. Clips are matched by clip name, while Play takes
        // the state's name.
        if (System::String::Equals(name, base))
        {
            s->set_layer(0);
            baseClip = clip;
            animationComponent->Play(s->get_name());
        }
        else if (name->StartsWith(base))
        {
            s->set_layer(1);
            variations->Add(clip);
        }
    }
    if (variations->get_Count() == 0)
        TarvoEngine::Object::Destroy(this);
}

void IdleAnimationVariations::Update()
{
    // These guards cover an Update that runs although Start has asked for the component to be
    // destroyed.
    if (TarvoEngine::Time::get_time() > nextTime && qv::IsLive(animationComponent.get()) && variations->get_Count() > 0)
        PlayNextVariation();
}

// A lone variation waits 5 to 15 seconds after it ends; with several, the wait is 2 to 8 seconds
// and the same index is not used twice running.
void IdleAnimationVariations::PlayNextVariation()
{
    const int32_t count = variations->get_Count();
    int32_t index = 0;
    float shortest = 5.0f;
    float longest = 15.0f;
    if (count > 1)
    {
        index = TarvoEngine::Random::Range(0, count - 1);
        // With 3 clips the draw gives 0 or 1; a 1 drawn after 1 moves on to 2.
        if (index == lastIndex)
            index = (index + 1) % count;
        lastIndex = index;
        shortest = 2.0f;
        longest = 8.0f;
    }
    qv::Ref<TarvoEngine::AnimationClip> clip = variations->get_Item(index);
    // nextTime has not moved yet, so after a dead clip the next Update tries again.
    if (!qv::IsLive(clip.get()))
        return;
    // The clip's length is included so the pause starts when the clip ends: at time 10 with a 3
    // second clip and a wait of 2 to 8, the next one comes between 15 and 21.
    nextTime = TarvoEngine::Time::get_time() + clip->get_length() + TarvoEngine::Random::Range(shortest, longest);
    animationComponent->CrossFade(clip->get_name());
}

namespace
{
void SetHand(const qv::Ref<TarvoEngine::Transform>& hand, float degrees)
{
    if (qv::IsLive(hand.get()))
        hand->set_localRotation(Quaternion::AngleAxis(degrees, Vector3::get_up()));
}

// Turns the hand on from where it stands, whereas SetHand replaces its rotation.
void TickHand(const qv::Ref<TarvoEngine::Transform>& hand, float degrees)
{
    if (qv::IsLive(hand.get()))
        hand->set_localRotation(Quaternion::AngleAxis(degrees, Vector3::get_up()) * hand->get_localRotation());
}
} // namespace

// At 15:30:20 the second hand stands at 120 degrees, the minute hand at (30 + 20/60) * 6 = 182 and
// the hour hand at 15.5 * 30 = 465, which is 105 after a full turn.
void RealTimeClock::Start()
{
    const System::DateTime now = System::DateTime::get_Now();
    const float h = static_cast<float>(now.get_Hour());
    const float m = static_cast<float>(now.get_Minute());
    const float s = static_cast<float>(now.get_Second());
    SetHand(secondHand, s * 6.0f);
    SetHand(minuteHand, (m + s / 60.0f) * 6.0f);
    SetHand(hourHand, (h + m / 60.0f) * 30.0f);
    tickTimer = 1.0f;
}

void RealTimeClock::Update()
{
    tickTimer -= TarvoEngine::Time::get_deltaTime();
    if (tickTimer > 0.0f)
        return;
    // Adding 1 instead of setting 1 keeps the overshoot: -0.02 becomes 0.98, so the ticks do not
    // drift. After a long frame the timer stays negative and the following frames tick once each
    // until it has caught up.
    tickTimer += 1.0f;
    TickHand(secondHand, 6.0f);
    // Per second the minute hand moves 6 / 60 = 0.1 degrees and the hour hand 30 / 3600 = 1/120.
    TickHand(minuteHand, 0.1f);
    TickHand(hourHand, 1.0f / 120.0f);
}
} // namespace Game
