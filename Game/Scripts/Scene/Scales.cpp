/*
 * Simulates a balance beam as a damped spring: the weight difference sets a target angle, and
 * Update pulls the angle towards it, bounces it off the end stops and drives a creak from the
 * speed. The pose is rebuilt each frame from the rest rotation and the angle, so Start has to
 * record that rotation before Update runs. Weights, angle and velocity carry over between frames
 * and are saved with the world position.
 */
#include "Game/Scripts/Scene/Scales.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::ScalesState, "", Game::Names::kScalesStateRecord) {}
QV_DEFINE_TYPE(Game::Scales, "", Game::Names::kScalesClass)
{
    t.Method<&Scales::Start>("Start");
    t.Method<&Scales::Update>("Update");
    t.Method<&Scales::AddLeftWeight>("AddLeftWeight");
    t.Method<&Scales::AddRightWeight>("AddRightWeight");
}

namespace Game
{
using TarvoEngine::Vector3;

void Scales::Start()
{
    axis = Vector3::Normalize(axis);
    restRotation = get_transform()->get_localRotation();
    creakSource = SoundPool::AddLoopSource(get_gameObject(), creakSound, 0.0f);
}

// Both pans share this check on the sum, which also catches two finite values that overflow. A
// rejected amount leaves the pan as it was; otherwise a NaN would pass through the velocity into
// the angle and stay there. A negative amount takes weight off.
void Scales::AddWeight(float& pan, float amount)
{
    const float next = pan + amount;
    if (!std::isfinite(next))
    {
        GameDebug::AssertAndWarn(Names::kScalesBadValue, get_gameObject());
        return;
    }
    pan = next;
}

void Scales::AddLeftWeight(float amount)
{
    AddWeight(leftWeight, amount);
}

void Scales::AddRightWeight(float amount)
{
    AddWeight(rightWeight, amount);
}

float Scales::CreakVolume(float speed) const
{
    const float range = maxSoundSpeed - minSoundSpeed;
    // Written as a negation so that a NaN range also ends here, along with zero and reversed
    // limits, before the division.
    if (!(range > 0.0f))
        return 1.0f;
    return std::clamp(speed, minSoundSpeed, maxSoundSpeed) / range;
}

void Scales::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    // Raising to the power dt makes the loss independent of frame rate: damping 0.5 halves the
    // velocity over one second, whether in one step or in sixty. Damping above 1 would give pow a
    // negative base and, for a fractional dt, a NaN.
    angularVelocity *= std::pow(1.0f - damping, dt);
    // With weights of 3 right and 1 left and a gain of 5, the target is 10; at an angle of 4 the
    // remaining pull is 6 before stiffness and time are applied.
    angularVelocity += ((rightWeight - leftWeight) * balanceGain - angle) * stiffness * dt * dt;
    angle += angularVelocity * dt;
    if (angle > maxAngle)
    {
        angle = maxAngle;
        // Only motion into the stop is reversed, so a beam already swinging back keeps its
        // velocity. With bounce 0.3, a velocity of 20 becomes -6.
        if (angularVelocity > 0.0f)
            angularVelocity = -angularVelocity * bounce;
    }
    else if (angle < -maxAngle)
    {
        angle = -maxAngle;
        if (angularVelocity < 0.0f)
            angularVelocity = -angularVelocity * bounce;
    }
    if (qv::IsLive(creakSource.get()))
    {
        const float speed = std::fabs(angularVelocity);
        if (speed > minSoundSpeed)
        {
            if (!creakSource->get_isPlaying())
                creakSource->Play();
            creakSource->set_volume(CreakVolume(speed));
        }
        else
        {
            if (creakSource->get_isPlaying())
                creakSource->Stop();
            creakSource->set_volume(0.0f);
        }
    }
    get_transform()->set_localRotation(restRotation * TarvoEngine::Quaternion::AngleAxis(angle, axis));
}

qv::Ref<SavedState> Scales::CreateState()
{
    return qv::New<ScalesState>();
}

void Scales::SaveState(qv::Ref<SavedState> record)
{
    SaveableBehaviour::SaveState(record);
    qv::Ref<ScalesState> s = qv::As<ScalesState>(record);
    if (s.IsNull())
        return;
    s->position = get_transform()->get_position();
    s->leftWeight = leftWeight;
    s->rightWeight = rightWeight;
    s->angle = angle;
    s->angularVelocity = angularVelocity;
}

void Scales::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    SaveableBehaviour::LoadState(record, version);
    qv::Ref<ScalesState> s = qv::As<ScalesState>(record);
    if (s.IsNull())
        return;
    // Each value that is not finite keeps the current one: one report for the record.
    bool bad = false;
    // Checks each value separately, so one bad number does not discard the rest of the record.
    auto take = [&bad](float& into, float value)
    {
        if (std::isfinite(value))
            into = value;
        else
            bad = true;
    };
    if (TarvoEngine::IsFinite(s->position))
        get_transform()->set_position(s->position);
    else
        bad = true;
    take(leftWeight, s->leftWeight);
    take(rightWeight, s->rightWeight);
    // The rotation is not set here; the next Update rebuilds it from this angle.
    take(angle, s->angle);
    take(angularVelocity, s->angularVelocity);
    if (bad)
        GameDebug::AssertAndWarn(Names::kScalesBadValue, get_gameObject());
}
} // namespace Game
