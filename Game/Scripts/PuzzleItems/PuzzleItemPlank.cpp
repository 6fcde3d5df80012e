/*
 * Tilts a plank when it is tapped and then swings it on a damped spring. A tap goes from
 * OnTouchAdded to TapAt, which sets swayAxis and swayAngle, while Kick sets swayAxis and
 * swayVelocity; Update then integrates velocity and angle, and ApplySway turns them into a
 * rotation. Start has to run first, because the pose is rebuilt from the restRotation it records.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemPlank.h"

#include "Game/Camera/SoundPool.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemPlank, "", "PuzzleItemPlank")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Plank");
    t.Method<&PuzzleItemPlank::Start>("Start");
    t.Method<&PuzzleItemPlank::Update>("Update");
    t.Method<&PuzzleItemPlank::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemPlank::Kick>("Kick");
    t.Method<&PuzzleItemPlank::add_Touched>("add_Touched");
    t.Method<&PuzzleItemPlank::remove_Touched>("remove_Touched");
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

void PuzzleItemPlank::Start()
{
    PuzzleItem::Start();
    restRotation = get_transform()->get_localRotation();
    kickAxis = kickAxis.get_normalized();
}

// Builds the pose from restRotation each time, so rounding errors do not add up over the frames.
void PuzzleItemPlank::ApplySway()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    if (swayAxis.get_sqrMagnitude() < kOriginDistance * kOriginDistance || !std::isfinite(swayAngle))
    {
        t->set_localRotation(restRotation);
        return;
    }
    t->set_localRotation(restRotation * Quaternion::AngleAxis(swayAngle, swayAxis));
}

void PuzzleItemPlank::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A negative base would give NaN for a fractional power.
    swayVelocity *= std::pow(1.0f - std::clamp(damping, 0.0f, 1.0f), dt);
    // The velocity changes before the angle is moved with it; moving the angle by the old velocity
    // would make an undamped swing grow from frame to frame.
    swayVelocity -= swayAngle * springStrength * dt;
    if (std::fabs(swayVelocity) < minimumSpeed)
        swayVelocity = TarvoEngine::Mathf::Sign(swayVelocity) * minimumSpeed;
    swayAngle += swayVelocity * dt;
    ApplySway();
}

void PuzzleItemPlank::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    TarvoEngine::RaycastHit hit{};
    if (TouchHitsCollider(touch, get_gameObject()->GetComponent<TarvoEngine::Collider>(), hit))
        TapAt(hit.get_point());
}

void PuzzleItemPlank::TapAt(Vector3 point)
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    Vector3 d = point - t->get_position();
    // Height is dropped, so only the horizontal offset sets the direction and size of the tilt.
    d.y = 0.0f;
    const float distance = d.get_magnitude();
    if (distance >= kOriginDistance)
    {
        // For a tap 2 units out along +x, up cross d is -z, and with tiltPerDistance 1 the angle
        // is 2. The axis is stored in local space because ApplySway multiplies on the right of
        // restRotation. swayVelocity is left alone, so a swing goes on from the new angle.
        const Vector3 worldAxis = Vector3::Normalize(Vector3::Cross(Vector3::get_up(), d / distance));
        swayAxis = t->InverseTransformDirection(worldAxis);
        swayAngle = tiltPerDistance * distance;
    }
    else
        swayAngle = 0.0f; // no direction to tilt away from: the rest pose, the axis kept
    ApplySway();
    RaiseEvent(Touched, this);
    const int32_t clips = creakSounds.IsNull() ? 0 : creakSounds->Length();
    if (clips == 0)
        return;
    qv::Ref<TarvoEngine::AudioClip> clip = (*creakSounds)[TarvoEngine::Random::Range(0, clips)];
    if (!clip.IsNull())
        SoundPool::PlayClip(clip, nullptr, 1.0f);
}

void PuzzleItemPlank::Kick()
{
    swayAxis = kickAxis;
    swayVelocity = kickSpeed;
}
} // namespace Game
