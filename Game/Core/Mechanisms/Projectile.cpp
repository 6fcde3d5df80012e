/*
 * Moves one projectile by hand, frame by frame, in one of two modes chosen by flying. At rest,
 * Update pins it to the launcher at the offset Start measured and resets the state of the last
 * flight; in flight, FlightStep looks ahead, bounces or hands over, then moves and turns it.
 * EndFlight clears flying, so the next Update puts it back on the launcher, armed again.
 */
#include "Game/Core/Mechanisms/Projectile.h"

#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbowTarget.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cfloat>

QV_DEFINE_TYPE(Game::Projectile, "", Game::Names::kProjectileClass)
{
    t.Method<&Projectile::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Projectile::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector3;

bool Projectile::Present(const qv::Ref<TarvoEngine::Object>& reference, bool& reported, qv::Ref<System::String> what)
{
    if (qv::IsLive(reference.get()))
        return true;
    if (!reported)
    {
        reported = true;
        qv::Ref<TarvoEngine::GameObject> own = get_gameObject();
        GameDebug::Warn(System::String::Concat(QV_STR(u"Projectile: no "), what, QV_STR(u", its step is skipped, on "),
                                               own->get_name()),
                        own);
    }
    return false;
}

void Projectile::Start()
{
    // The offset is kept in the launcher's local space, so TransformPoint in Update follows the
    // launcher as it moves and turns.
    if (Present(launcher, reportedLauncher, QV_STR(u"launcher")))
        restOffset = launcher->get_transform()->InverseTransformPoint(get_transform()->get_position());
    if (!qv::IsLive(impactClip.get()))
        return;
    impactSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    impactSource->set_clip(impactClip);
    impactSource->set_playOnAwake(false);
}

void Projectile::Update()
{
    if (flying)
    {
        FlightStep();
        // Counted after the step, so the first step sees 0: at 0.25 seconds a frame and a limit of
        // 1, the sixth step sees 1.25 and ends the flight.
        flightTime += TarvoEngine::Time::get_deltaTime();
        return;
    }
    if (Present(launcher, reportedLauncher, QV_STR(u"launcher")))
    {
        qv::Ref<TarvoEngine::Transform> carrier = launcher->get_transform();
        get_transform()->set_position(carrier->TransformPoint(restOffset));
        AimAlong(carrier->get_right());
    }
    spinning = false;
    armed = true;
    flightTime = 0.0f;
}

void Projectile::AimAlong(Vector3 direction)
{
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    self->LookAt(self->get_position() + direction);
    // LookAt sets the rotation afresh, so this fixed turn for the model does not add up over
    // frames.
    self->Rotate(-90.0f, 0.0f, 180.0f);
}

void Projectile::FlightStep()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> self = get_transform();
    if (Present(companionItem, reportedCompanion, QV_STR(u"companion item")))
        companionItem->SetState(0);
    bool bounced = false;
    if (armed)
    {
        TarvoEngine::RaycastHit hit{};
        // The ray has no length limit; what counts is whether the hit falls within this frame. At
        // speed 20, a surface 0.3 away is 0.015 seconds off and is hit in a 0.02 second frame,
        // while one 0.5 away waits. Without a hit, FLT_MAX keeps the test false.
        float timeToImpact = FLT_MAX;
        if (TarvoEngine::Physics::Raycast(self->get_position(), velocity, hit, TarvoEngine::Mathf::Infinity,
                                          collisionLayers.m_Mask))
            timeToImpact = hit.get_distance() / Vector3::Magnitude(velocity);
        if (timeToImpact < dt)
        {
            qv::Ref<TarvoEngine::Collider> collider = hit.get_collider();
            qv::Ref<PuzzleItemCrossbowTarget> target =
                qv::IsLive(collider.get()) ? collider->GetComponent<PuzzleItemCrossbowTarget>() : nullptr;
            if (qv::IsLive(target.get()) && target->get_State() == 2)
            {
                target->OnBoltHit(self);
                // This stops the rays for the rest of the flight: unless the target now holds a
                // bolt, the projectile flies on through the step below until the time limit.
                armed = false;
                if (qv::IsLive(target->stuckBolt.get()))
                {
                    EndFlight();
                    return;
                }
            }
            else
            {
                const Vector3 normal = hit.get_normal();
                // With a damping of 0.1 and an upward normal, (10, -10, 0) becomes (1, 1, 0); the
                // part along the surface is (1, 0, 0), and a spin factor of 100 gives a spin of
                // (0, 0, -100).
                velocity = Vector3::Reflect(velocity, normal) * bounceDamping;
                const Vector3 along = velocity - normal * Vector3::Dot(velocity, normal);
                spin = Vector3::Cross(along, normal) * -spinFactor;
                spinning = true;
                if (qv::IsLive(impactSource.get()))
                    impactSource->Play();
                if (qv::IsLive(impactParticles.get()))
                {
                    qv::Ref<TarvoEngine::Transform> burst = impactParticles->get_transform();
                    burst->set_position(hit.get_point());
                    burst->LookAt(hit.get_point() + normal);
                    impactParticles->Play();
                }
                bounced = true;
            }
        }
    }
    // On a bounce the projectile keeps its place for this frame; the new velocity moves it from
    // the next one on.
    if (!bounced)
    {
        self->set_position(self->get_position() + velocity * dt);
        // One bounce keeps the low-speed gravity for the rest of the flight, as spinning is
        // cleared only at rest. The value is added along up, so a downward pull is negative.
        const float gravity = Vector3::Magnitude(velocity) < kLowSpeed || spinning ? lowSpeedGravity : flightGravity;
        velocity = velocity + Vector3::get_up() * (gravity * dt);
    }
    if (spinning)
        self->Rotate(spin * dt, TarvoEngine::Space::World);
    else
        AimAlong(velocity);
    if (flightTime > timeLimit)
        EndFlight();
}

void Projectile::EndFlight()
{
    flying = false;
    qv::Ref<VisibilityController> shown = get_gameObject()->GetComponent<VisibilityController>();
    if (Present(shown, reportedVisibility, QV_STR(u"VisibilityController")))
        shown->SetVisible(false);
    qv::Ref<PuzzleItem> own = get_gameObject()->GetComponent<PuzzleItem>();
    if (Present(own, reportedOwnItem, QV_STR(u"puzzle item of its own")))
        own->SetState(2);
    if (Present(companionItem, reportedCompanion, QV_STR(u"companion item")))
        companionItem->SetState(2);
    if (Present(launcher, reportedLauncher, QV_STR(u"launcher")))
        launcher->SetState(0);
}
} // namespace Game
