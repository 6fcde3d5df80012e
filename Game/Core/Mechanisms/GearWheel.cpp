/*
 * Passes a wheel's turn on to the elements it drives in two passes over one list.
 * GetConstraintVelocity offers the planned turn to Limit and answers with the speed correction the
 * tightest element needs; FixedUpdate then hands the turn really made to Move. Wheel and elements
 * exchange amounts in teeth, which DrivenSlide converts to a fraction of its travel, 0 at the
 * start and 1 at the end. Limit leaves its verdict in atLimit, and Move reads it to decide on
 * snapping and events, so Limit has to come before Move in a step.
 */
#include "Game/Core/Mechanisms/GearWheel.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/FloatToInt.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <limits>

QV_DEFINE_TYPE(Game::GearWheel, "", Game::Names::kGearWheelClass)
{
    t.Method<&GearWheel::Start>("Start");
}
QV_DEFINE_TYPE(Game::DrivenSlideState, "", Game::Names::kDrivenSlideStateRecord) {}
QV_DEFINE_NESTED_DELEGATE(Game::DrivenSlide::Handler, "", "Handler", Game::DrivenSlide)
QV_DEFINE_TYPE(Game::DrivenSlide, "", Game::Names::kDrivenSlideClass)
{
    t.Method<&DrivenSlide::Start>("Start");
    t.Method<&DrivenSlide::add_ReachedEnd>("add_ReachedEnd");
    t.Method<&DrivenSlide::remove_ReachedEnd>("remove_ReachedEnd");
    t.Method<&DrivenSlide::add_ReachedStart>("add_ReachedStart");
    t.Method<&DrivenSlide::remove_ReachedStart>("remove_ReachedStart");
}

namespace Game
{
namespace
{
// The smallest positive float. The tests are written as !(dt > kGearSmallest), so a zero, a
// negative and a NaN frame time all take the early way out before anything is divided by dt.
constexpr float kGearSmallest = std::numeric_limits<float>::denorm_min();
} // namespace

void GearWheel::Start()
{
    PuzzleItemRotate::Start();
    if (teeth <= 0)
        FailSetUp("teeth of 0 or less; the wheel is switched off,");
}

void GearWheel::FixedUpdate()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (!(dt > kGearSmallest))
    {
        PuzzleItemRotate::FixedUpdate();
        return;
    }
    if (!IsHeld())
        Damp(kCoastDamping);
    // GetImpactVelocity answers from this field, so it is cleared before the base turn; otherwise
    // a step that asks for no constraint would still report the last step's correction.
    m_Correction = 0.0f;
    const float before = angle;
    PuzzleItemRotate::FixedUpdate();
    const int32_t clips = clickSounds.IsNull() ? 0 : clickSounds->get_Count();
    // A click is due when the count of 15 degree spans differs before and after the turn. The
    // counts are compared, not subtracted, so a fast step from 14 to 46 degrees still clicks once.
    if (clips > 0 && qv::FloatToInt32(before / kClickDegrees) != qv::FloatToInt32(angle / kClickDegrees))
    {
        // The upper bound is exclusive: of two or more clips the last one never plays.
        qv::Ref<TarvoEngine::AudioClip> clip = clickSounds->get_Item(TarvoEngine::Random::Range(0, clips - 1));
        if (!clip.IsNull())
            SoundPool::PlayClip(clip, nullptr, 1.0f);
    }
    // The turn actually made (the constrained speed over this step), so the train keeps in mesh.
    const float moved = frameRotation * (float(teeth) / 360.0f);
    // With 12 teeth a turn of 30 degrees is 30 * 12 / 360 = 1 tooth, and the elements get
    // Move(-1). A wheel held still by its constraint stops here.
    if (moved == 0.0f || drivenElements.IsNull())
        return;
    for (int32_t i = 0; i < drivenElements->get_Count(); ++i)
        if (qv::Ref<DrivenElement> e = drivenElements->get_Item(i); IsDriving(e))
            e->Move(-moved);
}

// Turns the velocity into teeth for this step, cuts that by the elements' limits and turns the
// rest back into a velocity. With 12 teeth, dt 0.02 and 1500 degrees a second, d is 1 tooth; if an
// element allows 0.4, the allowed speed is 0.4 * 30 / 0.02 = 600 and the correction is -900.
float GearWheel::GetConstraintVelocity()
{
    m_Correction = 0.0f;
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (!(dt > kGearSmallest) || teeth <= 0)
        return 0.0f;
    const float d = velocity * dt * (float(teeth) / 360.0f);
    float f = d;
    if (!drivenElements.IsNull())
        for (int32_t i = 0; i < drivenElements->get_Count(); ++i)
            if (qv::Ref<DrivenElement> e = drivenElements->get_Item(i); IsDriving(e))
            {
                // The element is asked in its own sense of rotation, so its answer is negated to
                // compare with d. Min for a positive and Max for a negative turn both keep the
                // value nearest to zero, so the most restricted element decides.
                const float m = e->Limit(-d);
                f = d > 0.0f ? TarvoEngine::Mathf::Min(f, -m) : TarvoEngine::Mathf::Max(f, -m);
            }
    const float allowed = f * (360.0f / float(teeth)) / dt;
    if (!std::isfinite(allowed))
    {
        GameDebug::Assert(false, Describe("an allowed speed that is not finite; the wheel is stopped,"));
        m_Correction = -velocity;
        return m_Correction;
    }
    m_Correction = allowed - velocity;
    return m_Correction;
}

void DrivenSlide::Start()
{
    if (steps <= 0)
    {
        m_BadSteps = true;
        Report("steps of 0 or less; the slide takes no move,");
    }
    direction = TarvoEngine::Vector3::Normalize(direction);
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The direction is given in the slide's own frame, but localPosition is measured in the
    // parent's, hence the turn by the local rotation. It is taken once, so a later rotation of the
    // object does not bend the path.
    axis = t->get_localRotation() * direction;
    if (startPosition == 0.0f)
    {
        position = 0.0f;
        return;
    }
    // The placed position counts as fraction 0, so a start further along shifts the object by that
    // share of the length.
    t->set_localPosition(t->get_localPosition() + axis * (length * startPosition));
    position = startPosition;
}

// Returns how many of the x teeth fit before an end. With 10 steps at position 0.95, x = 1 would
// reach 1.05, so the fraction is cut to 0.05 and the answer is 0.5 teeth. The flag is reset on
// entry and describes the latest request alone.
float DrivenSlide::Limit(float x)
{
    atLimit = false;
    if (m_BadSteps)
        return 0.0f;
    float fraction = x / float(steps);
    if (fraction > 0.0f && position + fraction > 1.0f)
    {
        atLimit = true;
        fraction = 1.0f - position;
    }
    else if (fraction < 0.0f && position + fraction < 0.0f)
    {
        atLimit = true;
        fraction = -position;
    }
    return fraction * float(steps);
}

void DrivenSlide::Move(float x)
{
    // A move of nothing is no arrival (a wheel held against an end turns by 0 every step).
    if (m_BadSteps || x == 0.0f || !std::isfinite(x))
        return;
    // There is no clamping here; staying between the ends rests on the caller having cut x by
    // Limit first.
    float next = position + x / float(steps);
    if (atLimit)
    {
        if (std::fabs(next - 1.0f) <= kEndSnap)
            next = 1.0f;
        else if (std::fabs(next) <= kEndSnap)
            next = 0.0f;
    }
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // Moves by the difference and not to an absolute place, so the transform and position have to
    // change together.
    t->set_localPosition(t->get_localPosition() + axis * (length * (next - position)));
    position = next;
    if (!atLimit)
        return;
    const float epsilon = TarvoEngine::Mathf::S().Epsilon;
    // atLimit tells that this slide would have overrun, but another element may have held the
    // wheel back further. The event therefore also needs the position to be at the end, which a
    // landing a rounding short reaches through the snap above.
    if (position >= 1.0f - epsilon)
        RaiseEvent(ReachedEnd, this);
    else if (position <= epsilon)
        RaiseEvent(ReachedStart, this);
}

qv::Ref<SavedState> DrivenSlide::CreateState()
{
    return qv::New<State>();
}

void DrivenSlide::SaveState(qv::Ref<SavedState> record)
{
    DrivenElement::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->localPosition = get_transform()->get_localPosition();
        s->position = position;
    }
}

void DrivenSlide::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    DrivenElement::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // The two values are checked separately, so one bad value does not discard the other. Loading
    // raises no end event.
    if (TarvoEngine::IsFinite(s->localPosition))
        get_transform()->set_localPosition(s->localPosition);
    else
        Report("a saved local position that is not finite; the current one is kept");
    if (std::isfinite(s->position))
        position = s->position;
    else
        Report("a saved position that is not finite; the current one is kept");
}
} // namespace Game
