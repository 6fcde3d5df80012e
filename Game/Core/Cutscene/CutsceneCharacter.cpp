/*
 * Walks a physics-driven character to a target during a cutscene. Order checks a request and
 * stores it as a new move order; Start finds the components and may give the first order. Each
 * Update then snaps the body to the ground, picks the idle, walk or run loop from its speed and
 * turns it, while FixedUpdate pushes it along. Update leaves `far` and `grounded` for FixedUpdate,
 * which uses them to choose the speed and to decide whether to push at all. Nothing moves until
 * Start has set `complete`.
 */
#include "Game/Core/Cutscene/CutsceneCharacter.h"

#include "Game/Core/Cutscene/CutsceneActions.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_NESTED_TYPE(Game::CutsceneCharacterMoveOrder, Game::CutsceneCharacter, "MoveOrder")
{
    t.Method<&CutsceneCharacterMoveOrder::GetTargetPosition>("GetTargetPosition");
}
// Overloads in the order a cue's method index counts them.
QV_DEFINE_TYPE(Game::CutsceneCharacter, "", "CutsceneCharacter")
{
    DescribeCutsceneClass(t, "Cutscene/Character/Cutscene Character", "Cutscene Character");
    using Transform = TarvoEngine::Transform;
    using Vector3 = TarvoEngine::Vector3;
    // The casts pick one overload each. Both overloads share a registered name, so swapping these
    // lines would change which one a stored method index means.
    t.Method<static_cast<void (CutsceneCharacter::*)(qv::Ref<Transform>, qv::Ref<Transform>, float)>(
        &CutsceneCharacter::WalkTo)>("WalkTo");
    t.Method<static_cast<void (CutsceneCharacter::*)(qv::Ref<Transform>, float)>(&CutsceneCharacter::WalkTo)>("WalkTo");
    t.Method<static_cast<void (CutsceneCharacter::*)(qv::Ref<Transform>, Vector3, float)>(
        &CutsceneCharacter::WalkToPosition)>("WalkToPosition");
    t.Method<static_cast<void (CutsceneCharacter::*)(Vector3, float)>(&CutsceneCharacter::WalkToPosition)>(
        "WalkToPosition");
    t.Method<&CutsceneCharacter::StopWalking>("StopWalking");
    t.Method<&CutsceneCharacter::GetDistanceToTarget>("GetDistanceToTarget");
    t.Method<&CutsceneCharacter::SetAnimationEnabled>("SetAnimationEnabled");
    t.Method<&CutsceneCharacter::PlayLoop>("PlayLoop");
    t.Method<&CutsceneCharacter::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&CutsceneCharacter::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&CutsceneCharacter::FixedUpdate>("FixedUpdate", qv::kMethodAttrPrivate);
    t.Method<&CutsceneCharacter::OnDrawGizmos>("OnDrawGizmos", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Mathf;
using TarvoEngine::Vector3;

namespace
{
bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3 Flat(Vector3 v)
{
    return Vector3{v.x, 0.0f, v.z};
}
} // namespace

Vector3 CutsceneCharacterMoveOrder::GetTargetPosition()
{
    // Refreshes the stored position while the target lives, so the order follows a moving target
    // and keeps its last known place once the target is destroyed.
    if (qv::IsLive(target.get()))
        position = target->get_position();
    return position;
}

void CutsceneCharacter::Order(qv::Ref<TarvoEngine::Transform> target, qv::Ref<TarvoEngine::Transform> lookTarget,
                              Vector3 position, float speed)
{
    const bool targetAlive = qv::IsLive(target.get());
    // A live target overrides the position passed in, and this comes before the check below so
    // that the target's own position is tested too.
    if (targetAlive)
        position = target->get_position();
    // A refused order leaves the previous one running; only the first refusal is reported.
    if (!std::isfinite(speed) || !Finite(position))
    {
        if (!warnedNotFinite)
            GameDebug::AssertAndWarnNaming(this, Names::kCutsceneOrderNotFinite);
        warnedNotFinite = true;
        return;
    }
    qv::Ref<MoveOrder> next = qv::New<MoveOrder>();
    next->target = targetAlive ? target : nullptr;
    next->lookTarget = lookTarget;
    next->position = position;
    // A speed of 0 or less means the walking speed, which is how Start asks for it.
    next->speed = speed > 0.0f ? speed : walkSpeed;
    order = next;
}

void CutsceneCharacter::WalkTo(qv::Ref<TarvoEngine::Transform> target, qv::Ref<TarvoEngine::Transform> lookTarget,
                               float speed)
{
    Order(target, lookTarget, Vector3::get_zero(), speed);
}

void CutsceneCharacter::WalkToPosition(qv::Ref<TarvoEngine::Transform> lookTarget, Vector3 position, float speed)
{
    Order(nullptr, lookTarget, position, speed);
}

float CutsceneCharacter::GetDistanceToTarget()
{
    if (order.IsNull())
        return 0.0f;
    // Height is left out: an offset of (3, 5, 4) gives a distance of 5. Without an order the
    // answer is 0, which reads like having arrived, so callers test the order first.
    return Vector3::Magnitude(Flat(order->GetTargetPosition() - get_transform()->get_position()));
}

void CutsceneCharacter::PlayLoop(qv::Ref<System::String> name, float rate)
{
    if (animationLocked || !qv::IsLive(animation.get()))
        return;
    qv::Ref<TarvoEngine::AnimationState> state = animation->get_Item(name);
    if (!qv::IsLive(state.get()))
        return;
    // Set even when the loop is already playing, so that its rate keeps up with the body's
    // changing speed.
    state->set_speed(rate);
    state->set_wrapMode(TarvoEngine::WrapMode::Loop);
    qv::Ref<TarvoEngine::AnimationClip> current = animation->get_clip();
    // Called every frame, so a loop that is already running must not be faded in again.
    if (animation->get_isPlaying() && qv::IsLive(current.get()) && System::String::Equals(current->get_name(), name))
        return;
    animation->CrossFade(name);
    // The comparison above reads this clip on the next call to recognise the loop.
    animation->set_clip(state->get_clip());
}

void CutsceneCharacter::Start()
{
    capsule = get_gameObject()->GetComponent<TarvoEngine::CapsuleCollider>();
    body = get_gameObject()->GetComponent<TarvoEngine::Rigidbody>();
    animation = get_gameObject()->GetComponentInChildren<TarvoEngine::Animation>();
    // Cleared before the initial target is handled below, which may set a new order.
    order = nullptr;
    complete = qv::IsLive(capsule.get()) && qv::IsLive(body.get()) && qv::IsLive(animation.get());
    if (!complete)
    {
        GameDebug::AssertAndWarnNaming(this, Names::kCutsceneCharacterIncomplete);
        return;
    }
    // Read once; a later change to the collider's height is not picked up by the ground check.
    capsuleHeight = capsule->get_height();
    if (qv::IsLive(initialTarget.get()))
        WalkTo(initialTarget, initialLookTarget, 0.0f);
}

void CutsceneCharacter::Update()
{
    if (!complete || !qv::IsLive(body.get()))
        return;
    // Recomputed each frame, so the character drops back to the order's speed once it is near
    // enough.
    far = false;
    if (runWhenFar && !order.IsNull())
        far = GetDistanceToTarget() > farDistance;
    const float dt = TarvoEngine::Time::get_deltaTime();
    GroundAndAnimate(dt);
    if (!order.IsNull())
        Turn(dt);
}

void CutsceneCharacter::GroundAndAnimate(float dt)
{
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    const float half = capsuleHeight * 0.5f;
    TarvoEngine::RaycastHit hit{};
    // With capsuleHeight 2 and groundClearance 0.1 the ray is 1.11 long and the object is placed
    // 1.1 above the hit. The extra 0.01 lets the next frame's ray still reach the ground from that
    // height.
    if (TarvoEngine::Physics::Raycast(own->get_position(), Vector3{0.0f, -1.0f, 0.0f}, hit,
                                      groundClearance + half + 0.01f))
    {
        Vector3 at = hit.get_point();
        at.y += half + groundClearance;
        own->set_position(at);
        Vector3 v = body->get_velocity();
        // Drops the vertical speed so that falling does not build up while the character stands on
        // the ground.
        v.y = 0.0f;
        grounded = true;
        // Takes off a share of the speed each frame: with damping 5 and dt 0.02 it is a tenth, so
        // 3 becomes 2.7. This is what slows the character once FixedUpdate stops pushing.
        v.x = Mathf::Lerp(v.x, 0.0f, dt * damping);
        v.z = Mathf::Lerp(v.z, 0.0f, dt * damping);
        body->set_velocity(v);
    }
    else
        grounded = false;

    // Read again to include the damping. The full speed s chooses the clip and the horizontal
    // speed h sets its rate: h = 3 with a speed setting of 2 and a rate of 1 plays at 1.5.
    const Vector3 v = body->get_velocity();
    const float h = Vector3::Magnitude(Flat(v));
    const float s = Vector3::Magnitude(v);
    // A speed setting of 0 or less would divide by zero: the clip then plays at rate 0.
    auto rate = [h](float speed, float animationRate) { return speed > 0.0f ? h / speed * animationRate : 0.0f; };
    auto chosen = [](const qv::Ref<System::String>& over, const qv::Ref<System::String>& name)
    { return System::String::IsNullOrEmpty(over) ? name : over; };
    if (s >= kRunClipSpeed)
        PlayLoop(chosen(runAnimationOverride, runAnimationName), rate(runSpeed, runAnimationRate));
    else if (s < kIdleClipSpeed)
        PlayLoop(idleAnimationName, 1.0f);
    else
        PlayLoop(chosen(walkAnimationOverride, walkAnimationName), rate(walkSpeed, walkAnimationRate));
}

// Needs an order, which Update checks before calling.
void CutsceneCharacter::Turn(float dt)
{
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    const Vector3 aim =
        qv::IsLive(order->lookTarget.get()) ? order->lookTarget->get_position() : order->GetTargetPosition();
    const Vector3 d = Vector3::Normalize(aim - own->get_position());
    const Vector3 f = Vector3::Normalize(Flat(d));
    // Zero when the aim point is at the character's own position or straight above or below it,
    // where there is no heading to turn to.
    if (Vector3::Magnitude(d) == 0.0f || Vector3::Magnitude(f) == 0.0f)
        return;
    const Vector3 forward = own->get_forward();
    const float angle = Vector3::Angle(forward, f);
    // Turns faster the further it has to go: the bracket is 0.5 when aligned, 0.75 at 90 degrees
    // and 1 at 180. With turnRate 4, turnFactor 1 and dt 0.02, 90 degrees gives a step of 0.06.
    const float t = turnRate * order->turnFactor * dt * (0.5f + 0.5f * angle / 180.0f);
    const Vector3 next = Vector3::Slerp(forward, f, t);
    if (Finite(next) && Vector3::Magnitude(next) > 0.0f)
        own->set_forward(next);
}

void CutsceneCharacter::FixedUpdate()
{
    if (!complete || order.IsNull() || !qv::IsLive(body.get()))
        return;
    // Arriving only stops the push and keeps the order, so the character sets off again if the
    // target moves away. In the air it is not pushed either.
    if (GetDistanceToTarget() < kArrivedDistance || !grounded)
        return;
    const Vector3 d = Vector3::Normalize(order->GetTargetPosition() - get_transform()->get_position());
    // When far, the running speed replaces the order's own speed.
    const float speed = far ? runSpeed : order->speed;
    const Vector3 force = d * (speed * kForcePerSpeed);
    if (Finite(force))
        body->AddForce(force);
}

void CutsceneCharacter::OnDrawGizmos()
{
    // capsuleHeight is filled in by Start, so the ground line has no proper length before play.
    if (!TarvoEngine::Application::get_isPlaying())
        return;
    const Vector3 at = get_transform()->get_position();
    TarvoEngine::Gizmos::DrawLine(at, at - Vector3{0.0f, capsuleHeight * 0.5f + groundClearance, 0.0f});
    if (order.IsNull())
        return;
    TarvoEngine::Gizmos::DrawLine(at, order->GetTargetPosition());
    if (qv::IsLive(order->lookTarget.get()))
        TarvoEngine::Gizmos::DrawLine(at, order->lookTarget->get_position());
}
} // namespace Game
