/*
 * Simulates a target hanging on a rope from an anchor, with an optional counterweight that sinks
 * as the rope shortens. Start measures the rope, Hit adds speed and sets the motion going, and
 * Update advances it until the rope reaches its minimum length with little energy left. Saving
 * covers positions but not motion, so a loaded target rests until the next hit.
 */
#include "Game/Scripts/Scene/SwingingTarget.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::SwingingTargetState, "", Game::Names::kSwingingTargetStateRecord) {}
QV_DEFINE_TYPE(Game::SwingingTarget, "", Game::Names::kSwingingTargetClass)
{
    t.Method<&SwingingTarget::Start>("Start");
    t.Method<&SwingingTarget::Update>("Update");
    t.Method<&SwingingTarget::Hit>("Hit");
}

namespace Game
{
using TarvoEngine::Vector3;

void SwingingTarget::Start()
{
    // Taken once so that LookAt in Update keeps the same up reference while the target swings.
    upDirection = get_transform()->get_up();
    if (!qv::IsLive(anchor.get()))
    {
        // Every step measures the rope from the anchor.
        GameDebug::AssertAndWarn(Names::kSwingingTargetNoAnchor, get_gameObject());
        set_enabled(false);
        return;
    }
    // Both lengths start equal and later change by opposite amounts, so their sum stays at twice
    // the starting distance.
    ropeLength = counterweightDrop = Vector3::Distance(get_transform()->get_position(), anchor->get_position());
    // The top lies one rope length above the counterweight, so the first drop puts it exactly
    // where it was placed.
    if (HasCounterweight())
        counterweightTop = counterweight->get_position() + Vector3::get_up() * ropeLength;
    else
        GameDebug::AssertAndWarn(Names::kSwingingTargetNoCounterweight, get_gameObject());
}

void SwingingTarget::Hit(Vector3 direction)
{
    // A bad value would stay in the velocity and spread to the position, so the hit is refused
    // before anything changes.
    if (!TarvoEngine::IsFinite(direction))
    {
        GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kSwingingTargetBadHit),
                                               get_gameObject()->get_name()),
                        get_gameObject());
        return;
    }
    // Hits add up; one during a swing changes the present motion instead of replacing it.
    velocity = velocity + direction * impulseScale;
    if (qv::IsLive(hitSound.get()))
        SoundPool::PlayClip(hitSound, nullptr, 1.0f);
    active = true;
    if (qv::IsLive(hitParticles.get()))
        hitParticles->Play(true);
}

void SwingingTarget::Update()
{
    if (!active)
    {
        if (qv::IsLive(swingParticles.get()))
            swingParticles->Stop();
        return;
    }
    // The anchor can be destroyed after Start has checked it.
    if (!qv::IsLive(anchor.get()))
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    energy = std::max(0.0f, energy - energyDecay * dt);
    velocity = velocity - velocity * (damping * dt);
    // The pull grows as energy fades: none at energy 1, three quarters of pullStrength at 0.25,
    // all of it at 0.
    ropeSpeed += (pullStrength - pullStrength * energy) * dt;
    ropeLength -= ropeSpeed * dt;
    counterweightDrop += ropeSpeed * dt;
    velocity = velocity + Vector3::get_down() * (gravity * dt);

    const Vector3 pivot = anchor->get_position();
    const Vector3 r = Vector3::Normalize(self->get_position() - pivot);
    // Removes the part of the velocity along the rope, leaving the sideways swing. With r (0, -1,
    // 0) and velocity (2, -3, 0) the dot product is 3 and (2, 0, 0) remains. Gravity has to be
    // added before this.
    velocity = velocity - r * Vector3::Dot(r, velocity);
    Vector3 offset = self->get_position() + velocity * dt - pivot;
    // A straight step ends slightly outside the circle: 0.5 sideways on a rope of 5 gives about
    // 5.02, cut back to 5. A long frame can make ropeLength negative before the minimum is
    // enforced below, hence the floor of 0.
    offset = Vector3::ClampMagnitude(offset, std::max(ropeLength, 0.0f));
    self->set_position(pivot + offset);
    self->LookAt(anchor, upDirection);
    if (HasCounterweight())
        counterweight->set_position(counterweightTop + Vector3::get_down() * counterweightDrop);
    if (qv::IsLive(swingParticles.get()))
        swingParticles->Play(true);

    if (ropeLength < minLength)
    {
        // The overshoot goes back to both sides to keep their sum. Starting from 5 with a minimum
        // of 1, a rope at 0.9 and a drop of 9.1 become 1 and 9.
        const float gap = minLength - ropeLength;
        ropeLength = minLength;
        counterweightDrop -= gap;
        // Only a shortening rope is turned round; one already lengthening keeps its direction.
        if (ropeSpeed > 0.0f)
            ropeSpeed = -ropeSpeed * bounce;
        // Tested only at the minimum length, so the motion does not stop halfway up.
        if (energy < stopEnergy)
            active = false;
    }
}

qv::Ref<SavedState> SwingingTarget::CreateState()
{
    return qv::New<SwingingTargetState>();
}

void SwingingTarget::SaveState(qv::Ref<SavedState> record)
{
    SaveableBehaviour::SaveState(record);
    qv::Ref<SwingingTargetState> s = qv::As<SwingingTargetState>(record);
    if (s.IsNull())
        return;
    s->position = get_transform()->get_position();
    // Zero merely fills the field; LoadState does not apply it while there is no counterweight.
    s->counterweightPosition = HasCounterweight() ? counterweight->get_position() : Vector3::get_zero();
}

void SwingingTarget::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    SaveableBehaviour::LoadState(record, version);
    // A record of another type gives null here, after the base class has already handled its part.
    qv::Ref<SwingingTargetState> s = qv::As<SwingingTargetState>(record);
    if (s.IsNull())
        return;
    active = false;
    velocity = Vector3::get_zero();
    const bool finite = TarvoEngine::IsFinite(s->position) && TarvoEngine::IsFinite(s->counterweightPosition);
    if (!finite)
        GameDebug::AssertAndWarn(Names::kSwingingTargetBadRecord, get_gameObject());
    // Each position is checked on its own, so one bad value does not discard the other.
    if (TarvoEngine::IsFinite(s->position))
        get_transform()->set_position(s->position);
    if (HasCounterweight() && TarvoEngine::IsFinite(s->counterweightPosition))
        counterweight->set_position(s->counterweightPosition);
}
} // namespace Game
