#pragma once
// The rigid-body force nodes (a Scale of exactly 0 leaves the force unscaled; the force mode only
// with Use ForceMode) and the layer-collision checks (equal masks answer false without asking the
// engine). A null Target raises NullReferenceException, except for Add Force (2D), which, like a
// missing body there, returns silently; a missing body elsewhere warns once per call, naming the
// target. A force, torque or position that is not finite is refused with one warning per call,
// naming the target: nothing that is not finite reaches the physics world.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Physics2D.h"

namespace Game
{
// The warnings, each followed by the target's name.
inline constexpr const char kForceNoBodyWarning[] = ": the target has no rigid body: ";
inline constexpr const char kForceNotFiniteWarning[] = ": the force, torque or position is not finite; refused for ";

#define GAME_DECLARE_FORCE_NODE_(Name, ...)                                                                            \
    class Name final : public OutNode                                                                                  \
    {                                                                                                                  \
        QV_CLASS(Name, OutNode)                                                                                        \
      public:                                                                                                          \
        Name() = default;                                                                                              \
        void In(__VA_ARGS__);                                                                                          \
    };
// The five 3D nodes take (Target, Force[, Position], Scale, Use ForceMode, ForceMode Type).
#define GAME_FORCE_3D_SOCKETS                                                                                          \
    qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector3 force, float scale, bool useForceMode,               \
        TarvoEngine::ForceMode forceModeType
GAME_DECLARE_FORCE_NODE_(AddForceNode, GAME_FORCE_3D_SOCKETS)
GAME_DECLARE_FORCE_NODE_(AddForceAtPositionNode, qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector3 force,
                         TarvoEngine::Vector3 position, float scale, bool useForceMode,
                         TarvoEngine::ForceMode forceModeType)
GAME_DECLARE_FORCE_NODE_(AddRelativeForceNode, GAME_FORCE_3D_SOCKETS)
GAME_DECLARE_FORCE_NODE_(AddTorqueNode, GAME_FORCE_3D_SOCKETS)
GAME_DECLARE_FORCE_NODE_(AddRelativeTorqueNode, GAME_FORCE_3D_SOCKETS)
#undef GAME_FORCE_3D_SOCKETS
GAME_DECLARE_FORCE_NODE_(AddForce2DNode, qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector2 force,
                         float scale)
GAME_DECLARE_FORCE_NODE_(AddForceAtPosition2DNode, qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector2 force,
                         TarvoEngine::Vector2 position, float scale)
// Use ForceMode and ForceMode Type are ignored.
GAME_DECLARE_FORCE_NODE_(AddTorque2DNode, qv::Ref<TarvoEngine::GameObject> target, float force, float scale,
                         bool useForceMode, TarvoEngine::ForceMode forceModeType)
#undef GAME_DECLARE_FORCE_NODE_

// Result: whether the engine ignores collisions between the layers the masks name (each mask's
// lowest set bit); a mask naming no layer ignores nothing.
class CheckLayerCollisionNode final : public OutNode
{
    QV_CLASS(CheckLayerCollisionNode, OutNode)
  public:
    CheckLayerCollisionNode() = default;
    void In(TarvoEngine::LayerMask layerA, TarvoEngine::LayerMask layerB, bool& result);
};
class CheckLayerCollision2DNode final : public OutNode
{
    QV_CLASS(CheckLayerCollision2DNode, OutNode)
  public:
    CheckLayerCollision2DNode() = default;
    void In(TarvoEngine::LayerMask layerA, TarvoEngine::LayerMask layerB, bool& result);
};
} // namespace Game

// Every class of this family, for the assembly's registration.
#define GAME_FORCE_NODE_CLASSES(X)                                                                                     \
    X(AddForceNode)                                                                                                    \
    X(AddForceAtPositionNode)                                                                                          \
    X(AddRelativeForceNode)                                                                                            \
    X(AddTorqueNode)                                                                                                   \
    X(AddRelativeTorqueNode)                                                                                           \
    X(AddForce2DNode)                                                                                                  \
    X(AddForceAtPosition2DNode)                                                                                        \
    X(AddTorque2DNode)                                                                                                 \
    X(CheckLayerCollisionNode)                                                                                         \
    X(CheckLayerCollision2DNode)
