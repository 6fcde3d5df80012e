/*
 * Swings doors, relays messages, registers a pair of saved flags and settles a released slider on
 * an end of its track. A door moves only while its component is enabled: Open and Close set the
 * state, zero the timer and enable it, Update turns the timer into an angle, and the update that
 * finishes the move disables it again. A relay's phase (0 idle, 1 timed, 2 with a value) decides
 * whether Update counts time, and a timed run finishes through the same End that callers use. In
 * the mover, IsDragging decides whether it is snapping, and GetSpeed reads that decision.
 */
#include "Game/Objects/DoorsAndRelays.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_TYPE(Game::AnimatedDoorSavedDoor, Game::AnimatedDoor, "SavedDoor") {}
QV_DEFINE_TYPE(Game::AnimatedDoor, "", "AnimatedDoor")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Misc/Animated Door");
    t.Method<&AnimatedDoor::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&AnimatedDoor::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&AnimatedDoor::Open>("Open");
    t.Method<&AnimatedDoor::Close>("Close");
}
QV_DEFINE_NESTED_DELEGATE(Game::MessageRelayEnded, "", "EndedHandler", Game::MessageRelay)
QV_DEFINE_TYPE(Game::MessageRelay, "", "MessageRelay")
{
    t.Method<&MessageRelay::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&MessageRelay::BeginTimed>("BeginTimed");
    t.Method<&MessageRelay::BeginWithValue>("BeginWithValue");
    t.Method<&MessageRelay::End>("End");
}
QV_DEFINE_TYPE(Game::SavedFlagPair, "", "SavedFlagPair")
{
    // The strings must match the field names in the header, so renaming a field means changing
    // both places.
    t.FieldAttr("FirstFlag", &SaveableAttribute::s_Type);
    t.FieldAttr("SecondFlag", &SaveableAttribute::s_Type);
    t.Method<&SavedFlagPair::SetFirstFlag>("SetFirstFlag");
    t.Method<&SavedFlagPair::SetSecondFlag>("SetSecondFlag");
}
QV_DEFINE_TYPE(Game::EndSnappingMover, "", "EndSnappingMover") {}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// The pose the object has when this runs counts as closed, so the door has to be placed shut in
// the scene.
void AnimatedDoor::Awake()
{
    closedRotation = get_transform()->get_localRotation();
    state = static_cast<int32_t>(DoorState::Closed);
    set_enabled(false);
}

void AnimatedDoor::Open()
{
    state = static_cast<int32_t>(DoorState::Opening);
    timer = 0.0f;
    set_enabled(true);
    if (!OpenSound.IsNull())
        SoundPool::PlayClip(OpenSound, nullptr, 1.0f);
}

void AnimatedDoor::Close()
{
    // A second Close while the door is already closing falls out here, so neither the timer nor
    // the sound restarts.
    if (get_State() != DoorState::Opening && get_State() != DoorState::Open)
        return;
    state = static_cast<int32_t>(DoorState::Closing);
    timer = 0.0f;
    set_enabled(true);
    if (!CloseSound.IsNull())
        SoundPool::PlayClip(CloseSound, nullptr, 1.0f);
}

void AnimatedDoor::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    float angle = 0.0f;
    switch (get_State())
    {
    case DoorState::Opening:
        timer += dt;
        // Written as a negated less-than so that a NaN time also ends the move, with the fallback
        // angle below.
        if (!(timer < OpenTime)) // also a time <= 0: the move completes now
        {
            // Clamping makes the last angle exact: with a time of 1 and an angle of 90, a timer of
            // 1.03 would otherwise give 92.7.
            timer = OpenTime;
            state = static_cast<int32_t>(DoorState::Open);
            // Disabling stops later updates but not this one, so the final angle still reaches
            // Pose below.
            set_enabled(false);
        }
        // With OpenTime 2 and OpenAngle 90, a timer of 0.5 gives 22.5 degrees. The test keeps a
        // zero time out of the division.
        angle = OpenTime > 0.0f ? timer / OpenTime * OpenAngle : OpenAngle;
        break;
    case DoorState::Closing:
        timer += dt;
        if (!(timer < CloseTime))
        {
            timer = CloseTime;
            state = static_cast<int32_t>(DoorState::Closed);
            set_enabled(false);
        }
        // Runs the other way: with CloseTime 2 and OpenAngle 90, a timer of 0.5 gives 67.5
        // degrees.
        angle = CloseTime > 0.0f ? OpenAngle - OpenAngle * (timer / CloseTime) : 0.0f;
        break;
    // A resting door that was enabled from elsewhere switches itself off again. Returning matters,
    // since falling through to Pose with the initial angle of 0 would shut an open door.
    default:
        set_enabled(false);
        return;
    }
    Pose(angle);
}

void AnimatedDoor::Pose(float angle)
{
    // The turn starts from the stored closed rotation, not the current one, so errors do not add
    // up over frames. With the closed rotation on the left, Axis is read in the door's own closed
    // frame.
    get_transform()->set_localRotation(closedRotation * Quaternion::AngleAxis(angle, Axis));
}

qv::Ref<SavedState> AnimatedDoor::CreateState()
{
    return qv::New<SavedDoor>();
}

void AnimatedDoor::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<SavedDoor> door = qv::As<SavedDoor>(record); !door.IsNull())
        door->State = state;
}

void AnimatedDoor::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<SavedDoor> door = qv::As<SavedDoor>(record);
    if (door.IsNull())
        return;
    int32_t loaded = door->State;
    // The range test relies on Opening being the lowest value and Closed the highest, with no
    // gaps; a state added outside that range would load as Closed.
    if (loaded < static_cast<int32_t>(DoorState::Opening) || loaded > static_cast<int32_t>(DoorState::Closed))
    {
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::DoorBadRecord(), get_gameObject()->get_name()),
                        get_gameObject());
        loaded = static_cast<int32_t>(DoorState::Closed);
    }
    state = loaded;
    // Needs closedRotation, so Awake must have run before. A door saved in mid-opening keeps the
    // Opening state, which Close accepts just like Open.
    if (get_State() == DoorState::Opening || get_State() == DoorState::Open)
        Pose(OpenAngle);
}

void MessageRelay::BeginTimed(float seconds)
{
    duration = seconds;
    elapsed = 0.0f;
    SendMessage(GraphRuntimeLiterals::RelayBeginMessage(), TarvoEngine::SendMessageOptions::DontRequireReceiver);
    // Set after the message, so receivers that ask for the phase during it still read the previous
    // one.
    phase = 1;
}

void MessageRelay::BeginWithValue(int32_t number)
{
    value = number;
    SendMessage(GraphRuntimeLiterals::RelayBeginMessage(), TarvoEngine::SendMessageOptions::DontRequireReceiver);
    // The number is boxed because a message carries an object, and it goes out as a float: 7
    // arrives as 7.0, so a handler must take a float.
    SendMessage(GraphRuntimeLiterals::RelayValueMessage(), qv::BoxOf(static_cast<float>(number)),
                TarvoEngine::SendMessageOptions::DontRequireReceiver);
    phase = 2;
}

void MessageRelay::End()
{
    SendMessage(GraphRuntimeLiterals::RelayEndMessage(), TarvoEngine::SendMessageOptions::DontRequireReceiver);
    // The local reference keeps the delegate alive even if a handler replaces OnEnded during the
    // call.
    if (qv::Ref<EndedHandler> ended = OnEnded; !ended.IsNull())
        ended->Invoke();
    phase = 0;
}

void MessageRelay::Update()
{
    switch (phase)
    {
    case 0:
    case 2:
        return;
    case 1:
        elapsed += TarvoEngine::Time::get_deltaTime();
        if (elapsed >= duration)
        {
            elapsed = 0.0f;
            duration = 0.0f;
            End();
        }
        return;
    default:
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::RelayBadPhase(), get_gameObject()->get_name()),
                        get_gameObject());
    }
}

float EndSnappingMover::GetSpeed(Vector3 offset)
{
    return snapping ? SnapSpeed : PathSlider::GetSpeed(offset);
}

bool EndSnappingMover::StandsOn(const qv::Ref<PathPoint>& point)
{
    return MathUtil::ApproxEqual(get_transform()->get_position(), point->get_transform()->get_position());
}

bool EndSnappingMover::IsDragging()
{
    // Cleared on each call, so the flag is true only if this very call chose an end to slide to.
    snapping = false;
    if (SnapDisabled || !qv::IsLive(From.get()) || !qv::IsLive(To.get()))
        return false;
    if (qv::IsLive(TouchReceiver.get()) && TouchReceiver->get_TouchCount() > 0)
        return true;
    const Vector3 here = get_transform()->get_position();
    // Squared lengths are enough to compare: distances of 1 and 3 become 1 and 9, which picks
    // From.
    const float toFrom = (From->get_transform()->get_position() - here).get_sqrMagnitude();
    const float toTo = (To->get_transform()->get_position() - here).get_sqrMagnitude();
    qv::Ref<PathPoint> nearer = toFrom < toTo ? From : To;
    if (StandsOn(nearer))
    {
        AttachToPoint(nearer);
        return false;
    }
    // Returning true with no touch keeps the piece counted as dragged, now towards the end point
    // and at SnapSpeed.
    Target = nearer->get_transform()->get_position();
    snapping = true;
    return true;
}

bool EndSnappingMover::HasGateEnd()
{
    return qv::Is<PathGatePoint>(From) || qv::Is<PathGatePoint>(To);
}

void EndSnappingMover::OnReachedPoint(qv::Ref<PathPoint> point)
{
    const bool held = qv::IsLive(TouchReceiver.get()) && TouchReceiver->get_TouchCount() > 0;
    // While a finger holds the piece, reaching a point other than From is ignored, so it cannot
    // settle there before it is let go.
    if (point.get() != From.get() && held)
        return;
    if (StandsOn(point))
        PathSlider::OnReachedPoint(point);
}
} // namespace Game
