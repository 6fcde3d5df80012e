#pragma once
// Nodes that carry game objects to a place over time (in a given time, following another object, or
// at a fixed speed), turn them towards a focus, and drive one object along its own axes with an
// optional coasting filter. Each has a driven Update the graph calls every frame. A non-finite time,
// speed or goal is refused with one warning naming the node, so no NaN reaches a transform.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace TarvoEngine
{
class CharacterController;
}

namespace Game
{
using MoveTargets = qv::Array<qv::Ref<TarvoEngine::GameObject>>;
// The moving nodes keep each target's transform from the start of a move, so a frame asks the
// engine for none of them (a target whose transform was replaced is asked again).
using MoveTransforms = qv::Array<qv::Ref<TarvoEngine::Transform>>;

inline constexpr const char kMovementNodePath[] = "Actions/GameObjects/Movement";
inline constexpr const char kCharacterControllerNodePath[] = "Actions/GameObjects";
// The warnings of refused inputs, one per node.
inline constexpr const char kMoveToLocationNotFinite[] = "Move To Location: the time or End Location is not a number";
inline constexpr const char kMoveToLocationRelativeNotFinite[] =
    "Move To Location Relative: the time or End Location is not a number";
inline constexpr const char kMoveToLocationFixedNotFinite[] =
    "Move To Location Fixed: the speed or End Location is not a number";
inline constexpr const char kLookAtNotFinite[] = "Look At: the time or Focus is not a number";

// "Move To Location".
#define GAME_MOVE_TO_LOCATION_FIELDS(F)                                                                                \
    F(private, qv::Ref<MoveTargets>, targets, )                                                                        \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector3>>, startPositions, )                                             \
    F(private, TarvoEngine::Vector3, endLocation, )                                                                    \
    F(private, bool, useAsOffset, )                                                                                    \
    F(private, float, transitionTime, )                                                                                \
    F(private, float, elapsed, )                                                                                       \
    F(private, bool, cancelled, )                                                                                      \
    F(private_nonserialized, qv::Ref<MoveTransforms>, transforms, )                                                    \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
class MoveToLocationNode final : public LogicNode
{
    QV_CLASS(MoveToLocationNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(MoveToLocationNode, GAME_MOVE_TO_LOCATION_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    void In(qv::Ref<MoveTargets> target, TarvoEngine::Vector3 endLocationValue, bool useAsOffsetValue,
            float transitionTimeValue);
    void Cancel(qv::Ref<MoveTargets> target, TarvoEngine::Vector3 endLocationValue, bool useAsOffsetValue,
                float transitionTimeValue);
    void Update();
    bool get_Out() const { return true; }
    bool get_Cancelled() const { return cancelled; }
    bool IsRunning() const { return elapsed != transitionTime; }
};
#undef GAME_MOVE_TO_LOCATION_FIELDS

// "Move To Location Relative": the goal follows the Source object, read anew every frame.
#define GAME_MOVE_TO_LOCATION_RELATIVE_FIELDS(F)                                                                       \
    F(private, qv::Ref<MoveTargets>, targets, )                                                                        \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector3>>, startPositions, )                                             \
    F(private, TarvoEngine::Vector3, endLocation, )                                                                    \
    F(private, qv::Ref<TarvoEngine::GameObject>, source, )                                                             \
    F(private, float, transitionTime, )                                                                                \
    F(private, float, elapsed, )                                                                                       \
    F(private, bool, cancelled, )                                                                                      \
    F(private_nonserialized, qv::Ref<MoveTransforms>, transforms, )                                                    \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
class MoveToLocationRelativeNode final : public LogicNode
{
    QV_CLASS(MoveToLocationRelativeNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(MoveToLocationRelativeNode, GAME_MOVE_TO_LOCATION_RELATIVE_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    void In(qv::Ref<MoveTargets> target, TarvoEngine::Vector3 endLocationValue,
            qv::Ref<TarvoEngine::GameObject> sourceValue, float transitionTimeValue);
    void Cancel(qv::Ref<MoveTargets> target, TarvoEngine::Vector3 endLocationValue,
                qv::Ref<TarvoEngine::GameObject> sourceValue, float transitionTimeValue);
    void Update();
    bool get_Out() const { return true; }
    bool get_Cancelled() const { return cancelled; }
    bool IsRunning() const { return elapsed != transitionTime; }
};
#undef GAME_MOVE_TO_LOCATION_RELATIVE_FIELDS

// "Move To Location Fixed": a constant speed; a target arrives when a step would overshoot it.
#define GAME_MOVE_TO_LOCATION_FIXED_FIELDS(F)                                                                          \
    F(private, qv::Ref<MoveTargets>, targets, )                                                                        \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector3>>, startPositions, )                                             \
    F(private, TarvoEngine::Vector3, endLocation, )                                                                    \
    F(private, bool, useAsOffset, )                                                                                    \
    F(private, float, speed, )                                                                                         \
    F(private, bool, done, true)                                                                                       \
    F(private, bool, cancelled, )                                                                                      \
    F(private_nonserialized, qv::Ref<MoveTransforms>, transforms, )                                                    \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
class MoveToLocationFixedNode final : public LogicNode
{
    QV_CLASS(MoveToLocationFixedNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(MoveToLocationFixedNode, GAME_MOVE_TO_LOCATION_FIXED_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    void In(qv::Ref<MoveTargets> target, TarvoEngine::Vector3 endLocationValue, bool useAsOffsetValue,
            float speedValue);
    void Cancel(qv::Ref<MoveTargets> target, TarvoEngine::Vector3 endLocationValue, bool useAsOffsetValue,
                float speedValue);
    void Update();
    bool get_Out() const { return true; }
    bool get_Cancelled() const { return cancelled; }
    bool IsRunning() const { return !done; }
};
#undef GAME_MOVE_TO_LOCATION_FIXED_FIELDS

// "Look At": Focus is a game object (followed while it moves) or a boxed Vector3; any other value
// looks towards (0, 0, 1). Lock Axis 1, 2 or 3 flattens the look direction along X, Y or Z.
#define GAME_LOOK_AT_FIELDS(F)                                                                                         \
    F(private, qv::Ref<MoveTargets>, targets, )                                                                        \
    F(private, qv::Ref<qv::Array<TarvoEngine::Quaternion>>, startRotations, )                                          \
    F(private, qv::Ref<qv::Array<TarvoEngine::Vector3>>, startPositions, )                                             \
    F(private, qv::Ref<TarvoEngine::GameObject>, focusObject, )                                                        \
    F(private, TarvoEngine::Vector3, focusPoint, )                                                                     \
    F(private, float, seconds, )                                                                                       \
    F(private, float, elapsed, )                                                                                       \
    F(private, int32_t, lockAxis, )                                                                                    \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
class LookAtNode final : public LogicNode
{
    QV_CLASS(LookAtNode, LogicNode)
    GAME_NODE_HANDLER
    QV_FIELDS(LookAtNode, GAME_LOOK_AT_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    void In(qv::Ref<MoveTargets> target, qv::Ref<System::Object> focus, float secondsValue, int32_t lockAxisValue);
    void Update();
    bool get_Out() const { return true; }
    bool IsRunning() const { return !targets.IsNull(); }
    float get_Elapsed() const { return elapsed; }
};
#undef GAME_LOOK_AT_FIELDS

// "Isometric Character Controller". Without a filter each input moves or turns the target for one
// frame; with one, a single input starts a motion that slows by (1 - constant) a frame and stops
// below 0.01 units (or degrees) per second.
#define GAME_ISOMETRIC_CHARACTER_CONTROLLER_FIELDS(F)                                                                  \
    F(private, qv::Ref<TarvoEngine::GameObject>, target, )                                                             \
    F(private, qv::Ref<TarvoEngine::CharacterController>, controller, )                                                \
    F(private, int32_t, advance, )                                                                                     \
    F(private, int32_t, strafe, )                                                                                      \
    F(private, int32_t, turn, )                                                                                        \
    F(private, float, translationSpeed, )                                                                              \
    F(private, float, rotationSpeed, )                                                                                 \
    F(private, float, currentTranslation, )                                                                            \
    F(private, float, currentRotation, )                                                                               \
    F(private, bool, filterTranslation, )                                                                              \
    F(private, bool, filterRotation, )                                                                                 \
    F(private, float, translationFilterConstant, 0.7f)                                                                 \
    F(private, float, rotationFilterConstant, 0.1f)
// The sockets every controller input shares, in socket order.
#define GAME_CHARACTER_CONTROLLER_SOCKETS                                                                              \
    qv::Ref<TarvoEngine::GameObject> targetValue, float translationUnitsPerSecond, float rotationUnitsPerSecond,       \
        bool filterTranslationValue, float translationFilterConstantValue, bool filterRotationValue,                   \
        float rotationFilterConstantValue
class IsometricCharacterControllerNode final : public LogicNode
{
    QV_CLASS(IsometricCharacterControllerNode, LogicNode)
    QV_FIELDS(IsometricCharacterControllerNode, GAME_ISOMETRIC_CHARACTER_CONTROLLER_FIELDS)
  public:
    void MoveLocalForward(GAME_CHARACTER_CONTROLLER_SOCKETS);
    void MoveLocalBackward(GAME_CHARACTER_CONTROLLER_SOCKETS);
    void StrafeLocalRight(GAME_CHARACTER_CONTROLLER_SOCKETS);
    void StrafeLocalLeft(GAME_CHARACTER_CONTROLLER_SOCKETS);
    void RotateLocalRight(GAME_CHARACTER_CONTROLLER_SOCKETS);
    void RotateLocalLeft(GAME_CHARACTER_CONTROLLER_SOCKETS);
    void Update();
    bool get_Out() const { return true; }
    bool IsIdle() const { return target.IsNull(); }

  private:
    // Which command the input sets: advance, strafe or turn, and its sign.
    enum Command : int32_t
    {
        kAdvance,
        kStrafe,
        kTurn
    };
    void Take(Command command, int32_t sign, GAME_CHARACTER_CONTROLLER_SOCKETS);
};
#undef GAME_CHARACTER_CONTROLLER_SOCKETS
#undef GAME_ISOMETRIC_CHARACTER_CONTROLLER_FIELDS

// Every class of this family, for the assembly's registration (each has its Handler but the last).
#define GAME_MOVE_AND_LOOK_NODE_WITH_HANDLER_CLASSES(X)                                                                \
    X(MoveToLocationNode) X(MoveToLocationRelativeNode) X(MoveToLocationFixedNode) X(LookAtNode)
#define GAME_MOVE_AND_LOOK_NODE_CLASSES(X) X(IsometricCharacterControllerNode)
} // namespace Game
