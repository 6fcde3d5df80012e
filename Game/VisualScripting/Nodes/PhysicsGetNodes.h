#pragma once
// Physics reads and collision switches: a game object's 3D or 2D body (null without one), its
// velocities and their length (zeros, silently, without a live target or body), a navigation hit
// record's fields, collisions between two objects' colliders switched off or on (nothing happens
// when either lacks a live collider), and between two layers. The 3D layer node passes its values
// unchanged (the physics manager refuses a layer outside 0..31 with one error); the 2D node skips
// equal values and passes 1 shifted by each value's low five bits. The two body nodes raise
// NullReferenceException on a null target, Ignore Collision on a null A, or a null B once A has a
// live collider.
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Physics2D.h"

#include <cstdint>

namespace Game
{
// The nodes: X(Class, the In parameters).
// clang-format off
#define GAME_PHYSICS_GET_NODES(X) \
    X(GetRigidbodyNode, qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TarvoEngine::Rigidbody>& rigidbody) \
    X(GetRigidbody2DNode, qv::Ref<TarvoEngine::GameObject> target, qv::Ref<TarvoEngine::Rigidbody2D>& rigidbody) \
    X(GetRigidbodyAngularVelocityNode, qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector3& velocity, \
      float& magnitude) \
    X(GetRigidbodyVelocityNode, qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector3& velocity, \
      float& magnitude) \
    X(GetRigidbodyVelocity2DNode, qv::Ref<TarvoEngine::GameObject> target, TarvoEngine::Vector2& velocity, \
      float& angularVelocity, float& magnitude) \
    X(GetNavMeshHitPropertiesNode, TarvoEngine::NavMeshHit navMeshHit, float& distance, bool& hit, int32_t& mask, \
      TarvoEngine::Vector3& normal, TarvoEngine::Vector3& position) \
    X(IgnoreCollisionNode, qv::Ref<TarvoEngine::GameObject> a, qv::Ref<TarvoEngine::GameObject> b, bool ignore) \
    X(IgnoreLayerCollisionNode, TarvoEngine::LayerMask layerA, TarvoEngine::LayerMask layerB, bool ignore) \
    X(IgnoreLayerCollision2DNode, TarvoEngine::LayerMask layerA, TarvoEngine::LayerMask layerB, bool ignore)
// clang-format on
// Each an Out-only node whose one input socket is In (SetterNodes.h).
GAME_PHYSICS_GET_NODES(GAME_OUT_NODE)

// clang-format off
#define GAME_PHYSICS_GET_NODE_CLASSES(X) \
    X(GetRigidbodyNode) X(GetRigidbody2DNode) X(GetRigidbodyAngularVelocityNode) X(GetRigidbodyVelocityNode) \
    X(GetRigidbodyVelocity2DNode) X(GetNavMeshHitPropertiesNode) X(IgnoreCollisionNode) X(IgnoreLayerCollisionNode) \
    X(IgnoreLayerCollision2DNode)
// clang-format on
} // namespace Game
