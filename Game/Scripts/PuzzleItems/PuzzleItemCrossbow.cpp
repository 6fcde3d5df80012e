/*
 * Steps a spring-loaded crossbow and its trigger once per frame: Update latches, adds the spring,
 * lets the slider base move the piece, then pins it while latched and passes the result to a blend
 * weight and a follower. The trigger acts on the crossbow only through ReleaseLatch, which
 * restarts the clock sinceRelease that firing depends on. Velocity and axisInParent are in the
 * parent's space; Fire rotates the velocity to world space for the bolt and the target search.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbow.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbowTarget.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemCrossbowState, "", Game::Names::kPuzzleItemCrossbowStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemCrossbow, "", Game::Names::kPuzzleItemCrossbowClass)
{
    t.Method<&PuzzleItemCrossbow::Start>("Start");
    t.Method<&PuzzleItemCrossbow::Update>("Update");
    t.Method<&PuzzleItemCrossbow::ReleaseLatch>("ReleaseLatch");
    t.Method<&PuzzleItemCrossbow::add_Fired>("add_Fired");
    t.Method<&PuzzleItemCrossbow::remove_Fired>("remove_Fired");
    t.Method<&PuzzleItemCrossbow::add_LatchEngaged>("add_LatchEngaged");
    t.Method<&PuzzleItemCrossbow::remove_LatchEngaged>("remove_LatchEngaged");
}
QV_DEFINE_TYPE(Game::PuzzleItemCrossbowTrigger, "", Game::Names::kPuzzleItemCrossbowTriggerClass)
{
    t.Method<&PuzzleItemCrossbowTrigger::Start>("Start");
    t.Method<&PuzzleItemCrossbowTrigger::Update>("Update");
}

namespace Game
{
using TarvoEngine::Vector3;

void PuzzleItemCrossbow::Start()
{
    PuzzleItemSlider::Start();
    if (!qv::IsLive(bolt.get()))
        GameDebug::AssertAndWarn(Names::kCrossbowNoBolt, get_gameObject());
    if (!qv::IsLive(blendTarget.get()))
        GameDebug::AssertAndWarn(Names::kCrossbowNoBlendTarget, get_gameObject());
    if (!qv::IsLive(linkedItem.get()))
        GameDebug::AssertAndWarn(Names::kCrossbowNoLinkedItem, get_gameObject());
    // The rest position is read once, and Update rebuilds the follower's place from it, so
    // per-frame offsets never add up.
    if (qv::IsLive(follower.get()))
        followerRest = follower->get_localPosition();
    else
        GameDebug::AssertAndWarn(Names::kCrossbowNoFollower, get_gameObject());
}

// The clock restarts on every call, latched or not. With the default hold at 0.95 and latch at
// 0.97, a crossbow resting on its latch does not latch again at once.
void PuzzleItemCrossbow::ReleaseLatch()
{
    latched = false;
    sinceRelease = 0.0f;
}

void PuzzleItemCrossbow::ReportShot(qv::Ref<TarvoEngine::GameObject> target)
{
    RaiseEvent(Fired, this, [&] { return qv::New<TempleCrossbowFiredEventArgs>(target); });
}

qv::Ref<TarvoEngine::GameObject> PuzzleItemCrossbow::TargetInLine(Vector3 direction)
{
    const Vector3 shot = Vector3::Normalize(direction);
    const Vector3 from = get_transform()->get_position();
    qv::Ref<TarvoEngine::GameObject> chosen;
    qv::Ref<qv::Array<qv::Ref<PuzzleItemCrossbowTarget>>> targets =
        TarvoEngine::Object::FindObjectsOfType<PuzzleItemCrossbowTarget>();
    for (int32_t i = 0; targets && i < targets->get_Length(); ++i)
    {
        qv::Ref<PuzzleItemCrossbowTarget> target = (*targets)[i];
        const Vector3 way = Vector3::Normalize(target->get_transform()->get_position() - from);
        // Both vectors have unit length, so the dot product is the cosine of the angle between
        // them: an aimAngle of 10 sets the limit near 0.985, which takes a target 5 degrees off
        // (0.996) and not one 15 degrees off (0.966).
        if (Vector3::Dot(way, shot) > std::cos(target->aimAngle * TarvoEngine::kDeg2Rad))
            chosen = target->get_gameObject();
    }
    return chosen;
}

void PuzzleItemCrossbow::Fire()
{
    // Update tests this flag right after Fire returns, so the crossbow rebounds in the same frame
    // as the shot.
    bolt->flying = true;
    qv::Ref<TarvoEngine::Transform> parent = get_transform()->get_parent();
    bolt->velocity = qv::IsLive(parent.get()) ? parent->get_rotation() * velocity : velocity;
    if (!fireSounds.IsNull() && fireSounds->get_Count() > 0)
    {
        qv::Ref<TarvoEngine::AudioClip> clip =
            fireSounds->get_Item(TarvoEngine::Random::Range(0, fireSounds->get_Count()));
        if (qv::IsLive(clip.get()))
            SoundPool::PlayClip(clip, nullptr, 1.0f);
    }
    if (HasSubscribers(Fired))
        ReportShot(TargetInLine(bolt->velocity));
}

void PuzzleItemCrossbow::Update()
{
    // Written as a negation so that a NaN length is turned away too.
    if (!(slideLength > 0.0f))
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    sinceRelease += dt;
    const float p = GetPosition();
    if (p > latchPosition && !latched)
    {
        // Handlers run before latched is set, so get_IsLatched still returns false for them.
        RaiseEvent(LatchEngaged, this);
        if (qv::IsLive(latchSound.get()))
            SoundPool::PlayClip(latchSound, nullptr, 1.0f);
        latched = true;
    }

    bool stepped = false;
    const bool held = IsTouchHeld();
    if (!held)
    {
        // Per frame, as the spring was tuned.
        velocity = velocity - axisInParent * (springStrength * p);
        if (GetPredictedPosition() < 0.0f)
        {
            const bool hasBolt = qv::IsLive(bolt.get());
            // Fire reads the velocity, so it has to come before the rebound below reverses it.
            if (hasBolt && velocity.get_magnitude() > fireSpeed && sinceRelease < fireWindow && !latched &&
                !bolt->flying)
                Fire();
            if (hasBolt && bolt->flying)
            {
                t->set_localPosition(startPoint);
                // With the default values an arrival at speed 4 rebounds at 3.6, one at 10 would
                // give 9 and is cut to 5, and one below 0.1 stops dead.
                if (velocity.get_sqrMagnitude() >= minBounceSpeed * minBounceSpeed)
                    velocity = Vector3::ClampMagnitude(velocity * -bounceFactor, maxBounceSpeed);
                else
                    velocity = Vector3::get_zero();
                PuzzleItemSlider::Update();
                // The base step may have moved the crossbow by the rebound velocity; this keeps it
                // on the stop for the current frame.
                t->set_localPosition(startPoint);
                stepped = true;
            }
        }
    }
    if (!stepped)
    {
        // Only a pull away from the start is limited, not a push back. With speeds 2 at the start
        // and 1 at the end, the limit halfway out is 1.5.
        if (held && Vector3::Dot(velocity, axisInParent) > 0.0f)
            velocity = Vector3::ClampMagnitude(velocity, TarvoEngine::Mathf::Lerp(pullSpeedAtStart, pullSpeedAtEnd, p));
        PuzzleItemSlider::Update();
    }

    // Tested on the position after the step, so neither spring nor finger can leave a latched
    // crossbow below the hold point.
    if (latched && GetPosition() < latchHoldPosition)
    {
        velocity = Vector3::get_zero();
        t->set_localPosition(startPoint + axisInParent * (latchHoldPosition * slideLength));
        if (qv::IsLive(slideAudio.get()))
            slideAudio->Stop();
    }

    if (qv::IsLive(blendTarget.get()) && !blendTarget->weights.IsNull() && blendTarget->weights->get_Length() > 0)
    {
        (*blendTarget->weights)[0] = GetPosition();
        blendTarget->ApplyWeights();
    }

    if (qv::IsLive(follower.get()))
    {
        follower->set_localPosition(followerRest + (t->get_localPosition() - startPoint));
        // With the defaults, latching lifts the offset from -0.2 to 0 at once, since a small step
        // still leaves it negative and the maximum cuts it off; from there it grows by 0.3 a
        // second, backwards along the follower's forward axis.
        followerOffset = latched ? std::max(followerOffset + followerCreepSpeed * dt, 0.0f) : followerIdleOffset;
        follower->set_position(follower->get_position() - follower->get_forward() * followerOffset);
    }
}

qv::Ref<SavedState> PuzzleItemCrossbow::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemCrossbow::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemSlider::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->latched = latched;
    s->linkedActive = qv::IsLive(linkedItem.get()) && linkedItem->get_IsActive();
}

void PuzzleItemCrossbow::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemSlider::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    latched = s->latched;
    if (qv::IsLive(linkedItem.get()))
        linkedItem->SetState(s->linkedActive ? 2 : 0);
}

void PuzzleItemCrossbowTrigger::Start()
{
    PuzzleItemSlider::Start();
    if (!qv::IsLive(crossbow.get()))
        GameDebug::AssertAndWarn(Names::kCrossbowTriggerNoCrossbow, get_gameObject());
}

void PuzzleItemCrossbowTrigger::Update()
{
    PuzzleItemSlider::Update();
    if (get_IsSolved())
    {
        if (qv::IsLive(crossbow.get()))
            crossbow->ReleaseLatch();
        Unsolve();
        // The solved state is cleared each time, so clicked alone remembers a push lasting several
        // frames.
        if (!clicked)
        {
            if (qv::IsLive(clickSound.get()))
                SoundPool::PlayClip(clickSound, nullptr, 1.0f);
            clicked = true;
        }
    }
    else
        clicked = false;
    // Added after the step, so it acts from the next frame, and scaled by frame time, unlike the
    // crossbow's spring.
    velocity = velocity - axisInParent * (fallAcceleration * TarvoEngine::Time::get_deltaTime());
}
} // namespace Game
