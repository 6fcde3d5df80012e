/*
 * Moves puzzle pieces in answer to touches and mechanism calls, and saves the pose of the token
 * and the mover. A touch on a token runs its press handler; a turn method only sets a flag and
 * stores a handler, and Update advances the angle until its limit, where that handler is called.
 * The plate reacts wholly inside its touch methods, while the mover keeps a queue that Enqueue
 * fills and Update empties from the front. Start has to run before touches or turns, as it records
 * the rest pose they return to.
 */
#include "Game/Core/Mechanisms/TokenPath.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::TurnTokenState, "", Game::Names::kTurnTokenStateRecord) {}
QV_DEFINE_DELEGATE(Game::TurnTokenHandler, "", "TurnTokenHandler")
QV_DEFINE_DELEGATE(Game::TurnTokenPressHandler, "", "TurnTokenPressHandler")
QV_DEFINE_DELEGATE(Game::MechanismCallback, "", "MechanismCallback")
QV_DEFINE_TYPE(Game::TurnToken, "", "TurnToken")
{
    t.Method<&TurnToken::Start>("Start");
    t.Method<&TurnToken::Update>("Update");
    // Private to reflection, although the C++ class declares both touch methods public.
    t.Method<&TurnToken::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&TurnToken::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
    t.Method<&TurnToken::SetPressHandler>("SetPressHandler");
    t.Method<&TurnToken::SetPressEnabled>("SetPressEnabled");
    t.Method<&TurnToken::CanPress>("CanPress");
    t.Method<&TurnToken::SetPulsing>("SetPulsing");
    t.Method<&TurnToken::TurnForward>("TurnForward");
    t.Method<&TurnToken::TurnBackward>("TurnBackward");
    t.Method<&TurnToken::TurnHome>("TurnHome");
    t.Method<&TurnToken::Step>("Step");
    t.Method<&TurnToken::ResetPosition>("ResetPosition");
    t.Method<&TurnToken::IsNeighbour>("IsNeighbour");
}
QV_DEFINE_TYPE(Game::PushPlate, "", "PushPlate")
{
    t.Method<&PushPlate::Start>("Start");
    t.Method<&PushPlate::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PushPlate::OnTouchRemoved>("OnTouchRemoved", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::PathMoverState, "", Game::Names::kPathMoverStateRecord) {}
QV_DEFINE_TYPE(Game::PathMover, "", "PathMover")
{
    t.Method<&PathMover::Start>("Start");
    t.Method<&PathMover::Update>("Update");
    t.Method<&PathMover::Enqueue>("Enqueue");
    t.Method<&PathMover::Stop>("Stop");
    t.Method<&PathMover::SetParent>("SetParent");
    t.Method<&PathMover::RestoreParent>("RestoreParent");
}
QV_DEFINE_TYPE(Game::LinkSet, "", "LinkSet")
{
    t.Method<&LinkSet::Start>("Start");
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

namespace
{
// One NaN or infinite component is enough to refuse the rotation, since ApplyRotation starts from
// it at each call.
bool IsFiniteRotation(Quaternion q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
} // namespace

void TurnToken::Start()
{
    PuzzleItem::Start();
    if (neighbours.IsNull() || neighbours->Length() == 0)
        GameDebug::AssertAndWarnNaming(this, u"TurnToken: no neighbours on ");
    glowRenderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (!qv::IsLive(glowRenderer.get()))
        GameDebug::AssertAndWarnNaming(this, u"TurnToken: no renderer for the glow on ");
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    restPosition = t->get_localPosition();
    // Unit length, so that pushDistance alone sets how far a press goes: (0, 2, 0) becomes (0, 1,
    // 0) and the default shift stays 0.01.
    pushDirection = Vector3::Normalize(pushDirection);
    baseRotation = t->get_localRotation();
    if (startsTurned)
    {
        // The placed pose is the turned one. Half a turn back gives the base, half a turn forward
        // puts the token back as it stood, and base plus 180 describes that pose. A later TurnHome
        // counts from 180 down to 0 and ends at the base.
        t->Rotate(turnAxis, -180.0f);
        baseRotation = t->get_localRotation();
        t->Rotate(turnAxis, 180.0f);
        angle = 180.0f;
        turned = true;
    }
}

void TurnToken::SetPressHandler(qv::Ref<PressHandler> handler)
{
    if (!pressHandler.IsNull())
        TarvoEngine::Debug::LogError(
            System::String::Concat(QV_STR(u"TurnToken: a second press handler on "), get_gameObject()->get_name()),
            get_gameObject());
    pressHandler = handler;
}

// Resetting the phase starts the pulse from the middle: with the default glow values 0.5 and 0.75,
// a sine of 0 gives 0.625.
void TurnToken::SetPulsing(bool on)
{
    pulsing = on;
    phase = 0.0f;
}

void TurnToken::PlayOneOf(const qv::Ref<AudioClipArray>& clips)
{
    if (clips.IsNull() || clips->Length() == 0)
        return;
    // The upper bound is exclusive: of two or more clips the last is never drawn.
    qv::Ref<TarvoEngine::AudioClip> clip = clips->Data()[TarvoEngine::Random::Range(0, clips->Length() - 1)];
    if (clip.IsNull())
    {
        GameDebug::Assert(
            false, System::String::Concat(QV_STR(u"TurnToken: an empty clip entry on "), get_gameObject()->get_name()));
        return;
    }
    SoundPool::PlayClip(clip, nullptr, 1.0f);
}

// Only requests the turn. Update tests forward, backward, home and step in that order, so of
// several requests the later kinds wait, each with a handler of its own. Asking again for the same
// kind before it ends replaces its handler.
void TurnToken::TurnForward(qv::Ref<Handler> done)
{
    turningForward = true;
    forwardDone = done;
    PlayOneOf(turnClips);
}

void TurnToken::TurnBackward(qv::Ref<Handler> done)
{
    turningBackward = true;
    backwardDone = done;
    PlayOneOf(turnClips);
}

void TurnToken::TurnHome(qv::Ref<Handler> done)
{
    turningHome = true;
    homeDone = done;
    PlayOneOf(turnClips);
}

// Leaves turned and pushed as they are, unlike the other turns, which set or clear turned at their
// end.
void TurnToken::Step(qv::Ref<Handler> done)
{
    stepping = true;
    stepDone = done;
    PlayOneOf(turnClips);
}

// Goes back to the recorded position instead of undoing the push, so it can also run when nothing
// was pushed, as on the release after a refused press.
void TurnToken::ResetPosition()
{
    get_transform()->set_localPosition(restPosition);
    pushed = false;
}

bool TurnToken::IsNeighbour(qv::Ref<TarvoEngine::GameObject> other)
{
    for (int32_t i = 0; !neighbours.IsNull() && i < neighbours->Length(); ++i)
        if (neighbours->Data()[i].get() == other.get())
            return true;
    return false;
}

void TurnToken::OnTouchAdded(qv::Ref<TouchInfo>)
{
    if (pressHandler.IsNull())
    {
        TarvoEngine::Debug::LogError(System::String::Concat(QV_STR(u"TurnToken: pressed without a press handler on "),
                                                            get_gameObject()->get_name()),
                                     get_gameObject());
        return;
    }
    if (!CanPress())
        return;
    // Set before the handler runs, so CanPress is already false for the code it calls.
    pushed = true;
    // hold goes by reference and keeps its value between presses: after an earlier hold, a handler
    // that wants the token to spring back must write false.
    pressHandler->Invoke(this, hold);
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    t->set_localPosition(t->get_localPosition() + pushDirection * pushDistance);
    PlayOneOf(pressClips);
}

void TurnToken::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    if (!hold)
        ResetPosition();
}

// Rebuilds the rotation from the base instead of adding to the last frame's, so rounding errors do
// not pile up and angle alone decides the pose.
void TurnToken::ApplyRotation()
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    t->set_localRotation(baseRotation);
    t->Rotate(turnAxis, angle);
}

// done refers to the member itself. It is emptied before the call, so a handler that starts the
// same kind of turn can store a new one there without losing it. The rotation is applied first
// because the caller has already cleared its turning flag, and the handler then finds the final
// pose.
void TurnToken::Finish(qv::Ref<Handler>& done)
{
    if (done.IsNull())
        return;
    ApplyRotation();
    qv::Ref<Handler> handler = done;
    done = nullptr;
    handler->Invoke(this);
}

void TurnToken::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    const float limit = StepLimit();
    // Degrees for this frame: 20 at the default speed of 1000 and a frame of 0.02 s. From 0, the
    // ninth frame gives 180, which is not above the limit; the tenth gives 200 and is cut to 180.
    const float turn = turnSpeed * dt;
    if (turningForward)
    {
        angle += turn;
        if (angle > limit)
        {
            angle = limit;
            turningForward = false;
            turned = true;
            Finish(forwardDone);
        }
    }
    else if (turningBackward)
    {
        angle -= turn;
        if (angle < -limit)
        {
            // The positive limit: a later turn home counts down from +S.
            angle = limit;
            // With the limit of 180, -180 and 180 are the same pose, so the change of sign cannot
            // be seen.
            turningBackward = false;
            turned = true;
            Finish(backwardDone);
        }
    }
    else if (turningHome)
    {
        angle -= turn;
        if (angle < 0.0f || angle > 360.0f)
        {
            angle = 0.0f;
            turningHome = false;
            turned = false;
            // Done before the handler is called, which then sees a token neither pushed nor
            // turned.
            ResetPosition();
            Finish(homeDone);
        }
    }
    else if (stepping)
    {
        angle += turn;
        if (angle > 120.0f)
        {
            angle = 120.0f;
            stepping = false;
            if (!stepDone.IsNull())
            {
                ApplyRotation();
                // The 120 degrees move into the base and the angle restarts at 0, which leaves the
                // pose unchanged. The next step covers its own 120, and three steps close the
                // circle. pressEnabled is set before the handler, which can still override it.
                baseRotation = get_transform()->get_localRotation();
                angle = 0.0f;
                pressEnabled = enabledAfterStep;
                qv::Ref<Handler> handler = stepDone;
                stepDone = nullptr;
                handler->Invoke(this);
            }
        }
    }
    if (get_IsTurning())
        ApplyRotation();

    // The sine is mapped from -1..1 to 0..1, so a pulse swings between the normal and the
    // highlighted value. It writes glow itself, so easing later continues from the last pulse
    // value without a jump. Easing closes a share of the gap per frame: 4 percent at speed 2 and
    // 0.02 s.
    if (pulsing)
    {
        phase += glowPulseSpeed * dt;
        glow = glowNormal + (TarvoEngine::Mathf::Sin(phase) * 0.5f + 0.5f) * (glowHighlighted - glowNormal);
    }
    else
        glow =
            TarvoEngine::Mathf::Lerp(glow, pushed || startsTurned ? glowHighlighted : glowNormal, glowEaseSpeed * dt);
    if (qv::IsLive(glowRenderer.get()))
    {
        qv::Ref<TarvoEngine::Material> material = glowRenderer->get_material();
        if (qv::IsLive(material.get()))
            material->SetFloat(glowProperty, glow);
    }
}

qv::Ref<SavedState> TurnToken::CreateState()
{
    return qv::New<State>();
}

// A turn under way is saved only as the angle it has reached; the turning flags, handlers and
// pulsing stay out of the record.
void TurnToken::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItem::SaveState(record);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->restPosition = restPosition;
    s->baseRotation = baseRotation;
    s->angle = angle;
    s->hold = hold;
    s->pushed = pushed;
    s->turned = turned;
    s->pressEnabled = pressEnabled;
}

void TurnToken::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItem::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // Checked before the first assignment, so the token's own fields are taken over together or
    // not at all.
    if (!TarvoEngine::IsFinite(s->restPosition) || !IsFiniteRotation(s->baseRotation) || !std::isfinite(s->angle))
    {
        GameDebug::AssertAndWarnNaming(this, u"TurnToken: a saved record that is not finite (kept) on ");
        return;
    }
    restPosition = s->restPosition;
    baseRotation = s->baseRotation;
    angle = s->angle;
    hold = s->hold;
    pushed = s->pushed;
    turned = s->turned;
    pressEnabled = s->pressEnabled;
    // Needed here because Update rotates the token only while it is turning.
    ApplyRotation();
}

void PushPlate::Start()
{
    PuzzleItem::Start();
    restPosition = get_transform()->get_localPosition();
}

void PushPlate::OnTouchAdded(qv::Ref<TouchInfo>)
{
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The direction is in the plate's own axes: (0, 1, 0) on a plate turned 180 degrees about x
    // pushes along (0, -1, 0). It is not normalized, so its length scales the distance.
    t->set_localPosition(t->get_localPosition() + (t->get_localRotation() * pushDirection) * pushDistance);
    if (!pressClip.IsNull())
        SoundPool::PlayClip(pressClip, nullptr, 1.0f);
    if (!pressed.IsNull())
        pressed->Invoke();
    isPressed = true;
}

void PushPlate::OnTouchRemoved(qv::Ref<TouchInfo>)
{
    // An absolute position, so repeated presses add no drift.
    get_transform()->set_localPosition(restPosition);
    if (!releaseClip.IsNull())
        SoundPool::PlayClip(releaseClip, nullptr, 1.0f);
    isPressed = false;
}

void PathMover::Start()
{
    queue = qv::New<ComponentList>();
    startParent = get_transform()->get_parent();
    loop = SoundPool::AddLoopSource(get_gameObject(), moveClip);
}

// Shared by Enqueue and Update; the flag keeps a run of missing targets down to one warning.
void PathMover::ReportNullTarget()
{
    if (nullTargetReported)
        return;
    nullTargetReported = true;
    GameDebug::AssertAndWarnNaming(this, u"PathMover: a null target on ");
}

void PathMover::Enqueue(qv::Ref<TarvoEngine::Component> target)
{
    if (!qv::IsLive(target.get()))
    {
        ReportNullTarget();
        return;
    }
    if (queue.IsNull())
        queue = qv::New<ComponentList>();
    queue->Add(target);
    moving = true;
    // A target added during a walk must not restart the sound that is already playing.
    if (qv::IsLive(loop.get()) && !loop->get_isPlaying())
        loop->Play();
}

// Drops the remaining targets and leaves the object where it is, without calling arrived or
// playing the arrival clip.
void PathMover::Stop()
{
    GameDebug::Assert(moving, System::String::Concat(QV_STR(u"PathMover: stopped while not moving on "),
                                                     get_gameObject()->get_name()));
    if (!queue.IsNull())
        queue->Clear();
    moving = false;
    if (qv::IsLive(loop.get()) && loop->get_isPlaying())
        loop->Stop();
}

void PathMover::SetParent(qv::Ref<TarvoEngine::Component> child, qv::Ref<TarvoEngine::Component> parent)
{
    child->get_transform()->set_parent(parent->get_transform());
}

void PathMover::RestoreParent()
{
    get_transform()->set_parent(startParent);
}

void PathMover::Update()
{
    if (!moving || queue.IsNull())
        return;
    if (queue->get_Count() == 0)
    {
        moving = false;
        return;
    }
    qv::Ref<TarvoEngine::Component> target = queue->get_Item(0);
    if (!qv::IsLive(target.get()))
    {
        // Destroyed while queued: skipped, the walk goes on to the next one.
        ReportNullTarget();
        queue->RemoveAt(0);
        return;
    }
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // Read anew each frame, so a target that moves is followed. Clearing y keeps the mover's own
    // height.
    Vector3 d = target->get_transform()->get_position() - t->get_position();
    d.y = 0.0f;
    const Vector3 step = Vector3::Normalize(d) * (speed * TarvoEngine::Time::get_deltaTime());
    // Walks on only while outside the threshold and while the step does not overshoot. At speed 1
    // and 0.02 s, a distance of 0.06 shrinks to 0.04, and the next frame, below 0.05, covers the
    // rest at once.
    if (d.get_magnitude() >= arrivalThreshold && step.get_sqrMagnitude() <= d.get_sqrMagnitude())
    {
        t->set_position(t->get_position() + step);
        return;
    }
    t->set_position(t->get_position() + d);
    queue->RemoveAt(0);
    // An intermediate target ends silently; the next leg starts on the following frame.
    if (queue->get_Count() > 0)
        return;
    if (!arrived.IsNull())
        arrived->Invoke();
    moving = false;
    if (qv::IsLive(loop.get()) && loop->get_isPlaying())
        loop->Stop();
    if (!arrivalClip.IsNull())
        SoundPool::PlayClip(arrivalClip, nullptr, 1.0f);
}

qv::Ref<SavedState> PathMover::CreateState()
{
    return qv::New<State>();
}

void PathMover::SaveState(qv::Ref<SavedState> record)
{
    SaveableBehaviour::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->position = get_transform()->get_position();
}

void PathMover::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    SaveableBehaviour::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    if (!TarvoEngine::IsFinite(s->position))
    {
        GameDebug::AssertAndWarnNaming(this, u"PathMover: a saved position that is not finite (kept) on ");
        return;
    }
    // Sets the height too, and leaves the queue alone: a walk under way goes on from the loaded
    // position.
    get_transform()->set_position(s->position);
}

// Both checks run, so an object lacking both gets two reports.
void LinkSet::Start()
{
    if (!qv::IsLive(anchor.get()))
        GameDebug::AssertAndWarnNaming(this, u"LinkSet: no anchor on ");
    if (links.IsNull() || links->Length() == 0)
        GameDebug::AssertAndWarnNaming(this, u"LinkSet: no links on ");
}
} // namespace Game
