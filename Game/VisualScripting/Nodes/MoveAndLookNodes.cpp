/*
 * Moves and turns game objects a step per frame. An In or controller input checks its values and
 * stores a motion; Update then advances it and goes idle when it ends. The two timed moves share
 * StartTimedMove and StepTimedMove and count as idle when elapsed equals transitionTime, while the
 * fixed-speed move uses a done flag, and the look-at and controller nodes clear their targets.
 * Start positions, targets and kept transforms are parallel arrays, so one index must mean the
 * same object in each of them.
 */
#include "Game/VisualScripting/Nodes/MoveAndLookNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

// Registers a node class with its friendly name and movement path, and tags Update with
// MetaDrivenUpdate. The nested Handler delegate is defined along with it, so the macro only suits
// classes that declare a Handler.
#define GAME_DEFINE_MOVE_NODE_(Name, Friendly)                                                                         \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, kMovementNodePath);                                                                  \
        t.Method<&Game::Name::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);                                       \
    }                                                                                                                  \
    QV_DEFINE_NESTED_DELEGATE(Game::Name::Handler, "", "Handler", Game::Name)
GAME_DEFINE_MOVE_NODE_(MoveToLocationNode, "Move To Location")
GAME_DEFINE_MOVE_NODE_(MoveToLocationRelativeNode, "Move To Location Relative")
GAME_DEFINE_MOVE_NODE_(MoveToLocationFixedNode, "Move To Location Fixed")
GAME_DEFINE_MOVE_NODE_(LookAtNode, "Look At")
#undef GAME_DEFINE_MOVE_NODE_
QV_DEFINE_TYPE(Game::IsometricCharacterControllerNode, "", "IsometricCharacterControllerNode")
{
    using Node = Game::IsometricCharacterControllerNode;
    // Registered by hand because this class has no Handler, has a path of its own, and gives six
    // input methods a friendly name each.
    DescribeNode(t, "Isometric Character Controller", kCharacterControllerNodePath);
    t.Method<&Node::MoveLocalForward>("MoveLocalForward").Attr(&MetaFriendlyName::s_Type, "Move Local Forward");
    t.Method<&Node::MoveLocalBackward>("MoveLocalBackward").Attr(&MetaFriendlyName::s_Type, "Move Local Backward");
    t.Method<&Node::StrafeLocalRight>("StrafeLocalRight").Attr(&MetaFriendlyName::s_Type, "Strafe Local Right");
    t.Method<&Node::StrafeLocalLeft>("StrafeLocalLeft").Attr(&MetaFriendlyName::s_Type, "Strafe Local Left");
    t.Method<&Node::RotateLocalRight>("RotateLocalRight").Attr(&MetaFriendlyName::s_Type, "Rotate Local Right");
    t.Method<&Node::RotateLocalLeft>("RotateLocalLeft").Attr(&MetaFriendlyName::s_Type, "Rotate Local Left");
    t.Method<&Node::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}

namespace Game
{
namespace
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;
using Vector3Array = qv::Array<Vector3>;

// False as soon as one component is NaN or infinite. The In methods use it to refuse a goal, and
// LookAtNode::Update uses it to ignore a bad position of the followed object.
bool FiniteVector(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void WarnMoveRefused(const char* warning)
{
    GraphRuntime::Log(System::String::FromUtf8(warning), 1);
}

// Dereferences go without a test, so the reference must not be null.
qv::Ref<TarvoEngine::Transform> TransformOf(const qv::Ref<TarvoEngine::GameObject>& go)
{
    return go->get_transform();
}

// The positions of the live targets now (zero for the others), as long as the array, and their
// transforms.
qv::Ref<Vector3Array> StartPositionsOf(const qv::Ref<MoveTargets>& targets, qv::Ref<MoveTransforms>& transforms)
{
    const int32_t n = targets->Length();
    // Indexes follow the target array, gaps included: with targets {A, null, B}, B's start is at
    // index 2 and index 1 stays zero.
    qv::Ref<Vector3Array> positions = Vector3Array::New(n);
    transforms = MoveTransforms::New(n);
    for (int32_t i = 0; i < n; ++i)
        if (qv::Ref<TarvoEngine::GameObject> go = targets->Data()[i])
        {
            qv::Ref<TarvoEngine::Transform> transform = TransformOf(go);
            transforms->Data()[i] = transform;
            positions->Data()[i] = transform->get_position();
        }
    return positions;
}

// A timed move's start on `target`: a null one fails here once and leaves the node idle (its time at
// its end), rather than failing in every later frame.
void StartTimedMove(const qv::Ref<MoveTargets>& target, qv::Ref<MoveTargets>& targets,
                    qv::Ref<Vector3Array>& startPositions, qv::Ref<MoveTransforms>& transforms, float& elapsed,
                    float transitionTime)
{
    // Replaces the targets of an earlier move even when the new ones are null, so the old move
    // cannot go on.
    targets = target;
    if (target.IsNull())
    {
        // Must come before the throw: the caller has just set elapsed to 0, and leaving it there
        // would make Update take the move as running.
        elapsed = transitionTime;
        qv::ThrowNullReference();
    }
    // Start positions and transforms are rebuilt together from the same array, which keeps their
    // indexes matched.
    startPositions = StartPositionsOf(target, transforms);
}

// The kept transforms of a move whose fields were restored without them: found again, one by one.
void EnsureKeptTransforms(qv::Ref<MoveTransforms>& transforms, int32_t n)
{
    // Only the array is made here; its entries start out empty and KeptTransform fills each one
    // when its target is first moved. An array of another length belongs to other targets and is
    // dropped.
    if (transforms.IsNull() || transforms->Length() != n)
        transforms = MoveTransforms::New(n);
}

// The kept transform of live target i.
TarvoEngine::Transform& KeptTransform(const qv::Ref<TarvoEngine::GameObject>& go, MoveTransforms& transforms, int32_t i)
{
    // A reference into the array, not a copy, so the transform found below is stored for the next
    // frames.
    qv::Ref<TarvoEngine::Transform>& kept = transforms.Data()[i];
    if (!kept)
        kept = TransformOf(go);
    // The array entry holds the transform, so use the result only while that entry is unchanged.
    return *kept;
}

// One frame of a timed move: elapsed advances (capped at the time) and every live target is put
// between its start and its goal. Whether the move ended in this frame.
template <class Goal>
bool StepTimedMove(const qv::Ref<MoveTargets>& targets, const qv::Ref<Vector3Array>& startPositions,
                   qv::Ref<MoveTransforms>& transforms, float& elapsed, float transitionTime, Goal goalOf)
{
    // Capped at the time: a negative time completes in the first frame.
    elapsed = std::min(elapsed + TarvoEngine::Time::get_deltaTime(), transitionTime);
    // The division needs a time other than 0, which holds because a zero time equals the elapsed 0
    // and Update returns first. With a time of 2 and frames of 0.5, the first frame gives t =
    // 0.25, and a target going from x = 0 to x = 8 is put at 2. With a time of -1, elapsed becomes
    // -1 and t is 1 at once.
    const float t = elapsed / transitionTime;
    // Thrown after elapsed has advanced, so a move without targets still runs out and goes idle
    // instead of failing forever.
    if (targets.IsNull())
        qv::ThrowNullReference();
    const int32_t n = targets->Length();
    EnsureKeptTransforms(transforms, n);
    for (int32_t i = 0; i < n; ++i)
        if (qv::Ref<TarvoEngine::GameObject> go = targets->Data()[i])
        {
            const Vector3 start = startPositions->Data()[i];
            // Interpolates from the stored start, not the current position, so rounding does not
            // add up over frames and any other change to the position during the move is
            // overwritten.
            KeptTransform(go, *transforms, i).set_position(Vector3::Lerp(start, goalOf(start), t));
        }
    // Exact comparison works here because min returns transitionTime itself once the cap is
    // reached.
    return elapsed == transitionTime;
}
} // namespace

// ---- Move To Location -------------------------------------------------------------------------

void MoveToLocationNode::In(qv::Ref<MoveTargets> target, Vector3 endLocationValue, bool useAsOffsetValue,
                            float transitionTimeValue)
{
    if (!std::isfinite(transitionTimeValue) || !FiniteVector(endLocationValue))
    {
        WarnMoveRefused(kMoveToLocationNotFinite);
        // Ends any move in progress: its targets stay where they are, Finished is not raised and
        // cancelled keeps its value.
        elapsed = transitionTime;
        return;
    }
    cancelled = false;
    transitionTime = transitionTimeValue;
    elapsed = 0.0f;
    // A zero time skips the stored motion and places the targets below. Elapsed and time are then
    // both 0, so Update stays idle and Finished is not raised.
    if (transitionTimeValue != 0.0f)
    {
        endLocation = endLocationValue;
        useAsOffset = useAsOffsetValue;
        StartTimedMove(target, targets, startPositions, transforms, elapsed, transitionTime);
        return;
    }
    if (target.IsNull())
        qv::ThrowNullReference();
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
        if (qv::Ref<TarvoEngine::GameObject> go = target->Data()[i])
        {
            qv::Ref<TarvoEngine::Transform> transform = TransformOf(go);
            // Here the offset is added to the position read at this moment; a timed move adds it
            // to the start position taken by StartPositionsOf.
            transform->set_position(useAsOffsetValue ? transform->get_position() + endLocationValue : endLocationValue);
        }
}

// The socket values are ignored. Making elapsed equal to the time is what stops Update; targets
// stay where the last frame put them and Finished is not raised. An idle node is left as it is, so
// cancelled becomes true only when a move was really cut short.
void MoveToLocationNode::Cancel(qv::Ref<MoveTargets>, Vector3, bool, float)
{
    if (elapsed == transitionTime)
        return;
    cancelled = true;
    elapsed = transitionTime;
}

void MoveToLocationNode::Update()
{
    if (elapsed == transitionTime)
        return;
    const Vector3 end = endLocation;
    const bool offset = useAsOffset;
    // The step has already brought elapsed to the time when Finished is raised, and nothing is
    // written afterwards, so a handler may call In again and its new move is kept.
    if (StepTimedMove(targets, startPositions, transforms, elapsed, transitionTime,
                      [&](Vector3 start) { return offset ? start + end : end; }))
        RaiseEvent(Finished, this);
}

// ---- Move To Location Relative ----------------------------------------------------------------

void MoveToLocationRelativeNode::In(qv::Ref<MoveTargets> target, Vector3 endLocationValue,
                                    qv::Ref<TarvoEngine::GameObject> sourceValue, float transitionTimeValue)
{
    // Comes before any field is touched, so an input without a Source leaves a running move going,
    // unlike a non-finite value, which ends it.
    if (!sourceValue)
        return;
    if (!std::isfinite(transitionTimeValue) || !FiniteVector(endLocationValue))
    {
        WarnMoveRefused(kMoveToLocationRelativeNotFinite);
        elapsed = transitionTime;
        return;
    }
    cancelled = false;
    transitionTime = transitionTimeValue;
    elapsed = 0.0f;
    source = sourceValue;
    endLocation = endLocationValue;
    if (transitionTimeValue != 0.0f)
    {
        StartTimedMove(target, targets, startPositions, transforms, elapsed, transitionTime);
        return;
    }
    if (target.IsNull())
        qv::ThrowNullReference();
    // Read once before the loop: if the Source is also a target, moving it does not shift the goal
    // of the targets after it.
    const Vector3 goal = TransformOf(sourceValue)->get_position() + endLocationValue;
    const int32_t n = target->Length();
    for (int32_t i = 0; i < n; ++i)
        if (qv::Ref<TarvoEngine::GameObject> go = target->Data()[i])
            TransformOf(go)->set_position(goal);
}

// Works as in MoveToLocationNode: elapsed is set to the time, and only a running move is marked as
// cancelled.
void MoveToLocationRelativeNode::Cancel(qv::Ref<MoveTargets>, Vector3, qv::Ref<TarvoEngine::GameObject>, float)
{
    if (elapsed == transitionTime)
        return;
    cancelled = true;
    elapsed = transitionTime;
}

void MoveToLocationRelativeNode::Update()
{
    if (elapsed == transitionTime)
        return;
    const qv::Ref<TarvoEngine::GameObject> followed = source;
    const Vector3 end = endLocation;
    // A Source destroyed during the move fails each frame when its position is read.
    if (StepTimedMove(targets, startPositions, transforms, elapsed, transitionTime,
                      [&](Vector3)
                      {
                          if (!followed)
                              qv::ThrowNullReference();
                          // The goal is read anew while t keeps growing, so a target can speed up
                          // when the Source moves. From x = 0 with no offset, a Source at 10 and t
                          // = 0.5 give 5; if it is at 20 when t = 0.75, the target is put at 15.
                          return TransformOf(followed)->get_position() + end;
                      }))
        RaiseEvent(Finished, this);
}

// ---- Move To Location Fixed -------------------------------------------------------------------

void MoveToLocationFixedNode::In(qv::Ref<MoveTargets> target, Vector3 endLocationValue, bool useAsOffsetValue,
                                 float speedValue)
{
    if (!std::isfinite(speedValue) || !FiniteVector(endLocationValue))
    {
        WarnMoveRefused(kMoveToLocationFixedNotFinite);
        // Stops a running move too, without marking it as cancelled or raising Finished.
        done = true;
        return;
    }
    speed = speedValue;
    useAsOffset = useAsOffsetValue;
    targets = target;
    endLocation = endLocationValue;
    cancelled = false;
    if (target.IsNull())
    {
        // Set before the throw, so Update never walks a null target array.
        done = true;
        qv::ThrowNullReference();
    }
    // From here on Update treats the move as running. There is no immediate path: even a target
    // already at its goal waits for the next Update.
    done = false;
    startPositions = StartPositionsOf(target, transforms);
}

void MoveToLocationFixedNode::Cancel(qv::Ref<MoveTargets>, Vector3, bool, float)
{
    if (done)
        return;
    done = true;
    cancelled = true;
}

void MoveToLocationFixedNode::Update()
{
    if (done)
        return;
    const float step = speed * TarvoEngine::Time::get_deltaTime();
    // Stays true when there is no live target, so such a move finishes in its first frame.
    bool allArrived = true;
    const int32_t n = targets->Length();
    EnsureKeptTransforms(transforms, n);
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = targets->Data()[i];
        if (!go)
            continue;
        // The offset counts from the stored start; adding it to the current position would push
        // the goal ahead on each frame.
        const Vector3 goal = useAsOffset ? endLocation + startPositions->Data()[i] : endLocation;
        TarvoEngine::Transform& transform = KeptTransform(go, *transforms, i);
        const Vector3 position = transform.get_position();
        const Vector3 delta = goal - position;
        // Compares squares to avoid a root, and strictly: with a step of 1, a target 0.5 away is
        // put on the goal (1 > 0.25), while one exactly 1 away takes a normal step and arrives in
        // the next frame.
        if (step * step > delta.get_sqrMagnitude())
            transform.set_position(goal);
        else
        {
            transform.set_position(position + Vector3::Normalize(delta) * step);
            allArrived = false;
        }
    }
    if (allArrived)
    {
        // Set before the event, so a move that a handler starts through In is not marked as done
        // afterwards.
        done = true;
        RaiseEvent(Finished, this);
    }
}

// ---- Look At ----------------------------------------------------------------------------------

void LookAtNode::In(qv::Ref<MoveTargets> target, qv::Ref<System::Object> focus, float secondsValue,
                    int32_t lockAxisValue)
{
    // A null focus changes nothing, so a turn in progress goes on with its old settings.
    if (!focus.IsNull())
    {
        // Used for a focus of any other type. It is a point in the world, not a direction: Update
        // subtracts each target's start position from it.
        Vector3 point{0.0f, 0.0f, 1.0f};
        qv::Ref<TarvoEngine::GameObject> focusGameObject;
        if (focus->GetClass() == qv::TypeOf<TarvoEngine::GameObject>())
        {
            focusGameObject = qv::Cast<TarvoEngine::GameObject>(focus);
            point = TransformOf(focusGameObject)->get_position();
        }
        else if (focus->GetClass() == qv::TypeOf<Vector3>())
            point = qv::Unbox<Vector3>(focus);
        if (!std::isfinite(secondsValue) || !FiniteVector(point))
        {
            WarnMoveRefused(kLookAtNotFinite);
            // A null array is this node's idle state, so a refused input also ends the turn in
            // progress.
            targets = nullptr;
            return;
        }
        seconds = secondsValue;
        elapsed = 0.0f;
        // Cleared before the null check, so the throw leaves the node idle; the new targets are
        // stored only once they are known to exist.
        targets = nullptr;
        focusObject = focusGameObject;
        lockAxis = lockAxisValue;
        focusPoint = point;
        if (target.IsNull())
            qv::ThrowNullReference();
        targets = target;
        const int32_t n = target->Length();
        startRotations = qv::Array<Quaternion>::New(n);
        startPositions = Vector3Array::New(n);
        for (int32_t i = 0; i < n; ++i)
            if (qv::Ref<TarvoEngine::GameObject> go = target->Data()[i])
            {
                qv::Ref<TarvoEngine::Transform> transform = TransformOf(go);
                startRotations->Data()[i] = transform->get_rotation();
                startPositions->Data()[i] = transform->get_position();
            }
    }
    // A zero time is carried out at once: Update takes t as 1, sets the final rotations, raises
    // Finished and clears the targets, all before In returns.
    if (seconds == 0.0f)
        Update();
}

void LookAtNode::Update()
{
    if (targets.IsNull())
        return;
    // Elapsed is advanced at the end of Update, so the first frame of a timed turn has t = 0 and
    // shows the start rotation. The zero case is split off to avoid dividing by 0.
    const float t = seconds == 0.0f ? 1.0f : elapsed / seconds;
    const float s = std::min(t, 1.0f);
    if (focusObject)
    {
        const Vector3 followed = TransformOf(focusObject)->get_position();
        // A non-finite position is skipped and the last good point stays in use, as it does when
        // the focus object is gone.
        if (FiniteVector(followed))
            focusPoint = followed;
    }
    const int32_t n = targets->Length();
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = targets->Data()[i];
        if (!go)
            continue;
        // Measured from the position stored by In, so a target that moves during the turn does not
        // change its look direction.
        Vector3 dir = focusPoint - startPositions->Data()[i];
        Vector3 up{0.0f, 1.0f, 0.0f};
        switch (lockAxis)
        {
        case 0:
            break;
        case 1:
            dir.x = 0.0f;
            // The direction now lies in the YZ plane, so X is perpendicular to it and serves as
            // up. Case 3 does the same with Z, and case 2 can keep the default Y.
            up = Vector3{1.0f, 0.0f, 0.0f};
            break;
        case 2:
            dir.y = 0.0f;
            break;
        case 3:
            dir.z = 0.0f;
            up = Vector3{0.0f, 0.0f, 1.0f};
            break;
        default:
            break;
        }
        if (lockAxis != 0)
            dir = Vector3::Normalize(dir);
        TransformOf(go)->set_rotation(
            Quaternion::Slerp(startRotations->Data()[i], Quaternion::LookRotation(dir, up), s));
    }
    if (s == 1.0f)
    {
        // Raised while targets is still set, so IsRunning is true inside the handlers.
        RaiseEvent(Finished, this, [] { return System::EventArgs::get_Empty(); });
        targets = nullptr;
    }
    elapsed += TarvoEngine::Time::get_deltaTime();
}

// ---- Isometric Character Controller -----------------------------------------------------------

void IsometricCharacterControllerNode::Take(Command command, int32_t sign, qv::Ref<TarvoEngine::GameObject> targetValue,
                                            float translationUnitsPerSecond, float rotationUnitsPerSecond,
                                            bool filterTranslationValue, float translationFilterConstantValue,
                                            bool filterRotationValue, float rotationFilterConstantValue)
{
    (command == kAdvance ? advance : command == kStrafe ? strafe : turn) = sign;
    // Each input replaces the target and all settings, but only its own command's sign, so a
    // forward input and a turn given before the same Update both take effect. Forward and backward
    // share one field, so the later one wins.
    target = targetValue;
    translationSpeed = translationUnitsPerSecond;
    rotationSpeed = rotationUnitsPerSecond;
    filterTranslation = filterTranslationValue;
    filterRotation = filterRotationValue;
    translationFilterConstant = translationFilterConstantValue;
    rotationFilterConstant = rotationFilterConstantValue;
    // Restarts only the filtered speed that belongs to this command; a turn does not bring a
    // coasting translation back to full speed.
    if (command == kTurn)
        currentRotation = rotationUnitsPerSecond;
    else
        currentTranslation = translationUnitsPerSecond;
    if (targetValue)
        controller = targetValue->GetComponent<TarvoEngine::CharacterController>();
}

// The six inputs differ only in the command and its sign; Take does the work, and Update applies
// the motion.
#define GAME_CHARACTER_CONTROLLER_INPUT_(Name, Command, Sign)                                                          \
    void IsometricCharacterControllerNode::Name(qv::Ref<TarvoEngine::GameObject> targetValue,                          \
                                                float translationUnitsPerSecond, float rotationUnitsPerSecond,         \
                                                bool filterTranslationValue, float translationFilterConstantValue,     \
                                                bool filterRotationValue, float rotationFilterConstantValue)           \
    {                                                                                                                  \
        Take(Command, Sign, targetValue, translationUnitsPerSecond, rotationUnitsPerSecond, filterTranslationValue,    \
             translationFilterConstantValue, filterRotationValue, rotationFilterConstantValue);                        \
    }
GAME_CHARACTER_CONTROLLER_INPUT_(MoveLocalForward, kAdvance, 1)
GAME_CHARACTER_CONTROLLER_INPUT_(MoveLocalBackward, kAdvance, -1)
GAME_CHARACTER_CONTROLLER_INPUT_(StrafeLocalRight, kStrafe, 1)
GAME_CHARACTER_CONTROLLER_INPUT_(StrafeLocalLeft, kStrafe, -1)
GAME_CHARACTER_CONTROLLER_INPUT_(RotateLocalRight, kTurn, 1)
GAME_CHARACTER_CONTROLLER_INPUT_(RotateLocalLeft, kTurn, -1)
#undef GAME_CHARACTER_CONTROLLER_INPUT_

void IsometricCharacterControllerNode::Update()
{
    if (!target)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    float g = translationSpeed;
    if (filterTranslation)
    {
        // The filter acts before the first use and per frame, not per second. With a speed of 10
        // and a constant of 0.7, the frames run at 3, 0.9, 0.27, 0.081, 0.0243 and 0.00729, and
        // the sixth is the last.
        currentTranslation *= 1.0f - translationFilterConstant;
        g = currentTranslation;
    }
    float r = rotationSpeed;
    if (filterRotation)
    {
        currentRotation *= 1.0f - rotationFilterConstant;
        r = currentRotation;
    }
    qv::Ref<TarvoEngine::Transform> transform = TransformOf(target);
    // Turns first, so the forward and right axes read below already include this frame's rotation.
    if (turn != 0)
        transform->Rotate(Vector3{0.0f, 1.0f, 0.0f}, float(turn) * (r * dt), TarvoEngine::Space::Self);
    Vector3 m{0.0f, 0.0f, 0.0f};
    // Advance takes precedence: strafe is ignored while advance is set, so the two do not add up
    // to a diagonal.
    if (advance != 0)
        m = transform->get_forward() * (float(advance) * g * dt);
    else if (strafe != 0)
        m = transform->get_right() * (float(strafe) * g * dt);
    if (controller)
        controller->Move(m);
    else
        transform->set_position(transform->get_position() + m);
    // Tested after the move, so an unfiltered input still gets its one frame and a coasting one
    // its last small step.
    if (!filterTranslation || std::fabs(g) <= 0.01f)
    {
        advance = 0;
        strafe = 0;
    }
    if (filterRotation)
    {
        if (std::fabs(r) <= 0.01f)
            turn = 0;
        else if (turn != 0)
            return;
    }
    else
        turn = 0;
    // Dropping the target makes the node idle, and this happens only once translation and turn
    // have both ended.
    if (advance == 0 && strafe == 0)
        target = nullptr;
}
} // namespace Game
