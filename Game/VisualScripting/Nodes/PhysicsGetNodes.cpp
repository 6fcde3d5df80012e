/*
 * Fetches physics bodies and their velocities from game objects, unpacks navigation hit records
 * and switches collision ignoring between colliders or layers. One table of rows generates the
 * type descriptions, and the In bodies after it do the work, handing results back through their
 * reference parameters. The three velocity nodes share the helper LiveBodyOf, which folds a
 * missing target and a missing body into a single null result. None of these In methods keeps
 * anything in its node, so calls may come in any order.
 */
#include "Game/VisualScripting/Nodes/PhysicsGetNodes.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

// clang-format off
#define GAME_PHYSICS_GET_NODE_META_(X) \
    X(GetRigidbodyNode, "Get Rigidbody", "Actions/Physics") \
    X(GetRigidbody2DNode, "Get Rigidbody (2D)", "Actions/Physics (2D)") \
    X(GetRigidbodyAngularVelocityNode, "Get Rigidbody Angular Velocity", "Actions/Physics") \
    X(GetRigidbodyVelocityNode, "Get Rigidbody Velocity", "Actions/Physics") \
    X(GetRigidbodyVelocity2DNode, "Get Rigidbody Velocity (2D)", "Actions/Physics (2D)") \
    X(GetNavMeshHitPropertiesNode, "Get NavMeshHit Properties", "Actions/Physics") \
    X(IgnoreCollisionNode, "Ignore Collision", "Actions/Physics") \
    X(IgnoreLayerCollisionNode, "Ignore Layer Collision", "Actions/Physics") \
    X(IgnoreLayerCollision2DNode, "Ignore Layer Collision (2D)", "Actions/Physics (2D)")
// clang-format on
#define GAME_DEFINE_PHYSICS_GET_NODE_(Name, Friendly, Path)                                                            \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
// Expanded at global scope, which is why the macro qualifies the class as Game::Name. A row here
// needs a class of the same name from the header's node list, and a new node also belongs in the
// header's class list.
GAME_PHYSICS_GET_NODE_META_(GAME_DEFINE_PHYSICS_GET_NODE_)
#undef GAME_DEFINE_PHYSICS_GET_NODE_
#undef GAME_PHYSICS_GET_NODE_META_

namespace Game
{
using TarvoEngine::GameObject;
using TarvoEngine::Rigidbody;
using TarvoEngine::Rigidbody2D;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

void GetRigidbodyNode::In(qv::Ref<GameObject> target, qv::Ref<Rigidbody>& rigidbody)
{
    // Takes whatever GetComponent returns, without the liveness test that LiveBodyOf applies for
    // the velocity nodes.
    rigidbody = target->GetComponent<Rigidbody>();
}

void GetRigidbody2DNode::In(qv::Ref<GameObject> target, qv::Ref<Rigidbody2D>& rigidbody)
{
    rigidbody = target->GetComponent<Rigidbody2D>();
}

namespace
{
// The target's live body, or null for a missing target or body.
template <class Body> qv::Ref<Body> LiveBodyOf(const qv::Ref<GameObject>& target)
{
    // Tested before the dereference below, so the velocity nodes give zeros for a missing target
    // instead of raising.
    if (!target)
        return nullptr;
    qv::Ref<Body> body = target->GetComponent<Body>();
    // A reference that fails the truth test becomes a plain null here, so callers need only check
    // IsNull().
    return body ? body : nullptr;
}
} // namespace

void GetRigidbodyAngularVelocityNode::In(qv::Ref<GameObject> target, Vector3& velocity, float& magnitude)
{
    const qv::Ref<Rigidbody> body = LiveBodyOf<Rigidbody>(target);
    velocity = body.IsNull() ? Vector3{0, 0, 0} : body->get_angularVelocity();
    // Measured from the output just written, so it must follow that assignment: (3, 0, 4) gives 5,
    // and the zero vector used without a body gives 0.
    magnitude = velocity.get_magnitude();
}

void GetRigidbodyVelocityNode::In(qv::Ref<GameObject> target, Vector3& velocity, float& magnitude)
{
    const qv::Ref<Rigidbody> body = LiveBodyOf<Rigidbody>(target);
    velocity = body.IsNull() ? Vector3{0, 0, 0} : body->get_velocity();
    magnitude = velocity.get_magnitude();
}

void GetRigidbodyVelocity2DNode::In(qv::Ref<GameObject> target, Vector2& velocity, float& angularVelocity,
                                    float& magnitude)
{
    const qv::Ref<Rigidbody2D> body = LiveBodyOf<Rigidbody2D>(target);
    velocity = body.IsNull() ? Vector2{0, 0} : body->get_velocity();
    // The 2D angular velocity is a single float, with its own fallback to zero because it is read
    // from the body separately.
    angularVelocity = body.IsNull() ? 0.0f : body->get_angularVelocity();
    // Length of the linear velocity only: (3, 4) gives 5 whatever the angular velocity is.
    magnitude = velocity.get_magnitude();
}

void GetNavMeshHitPropertiesNode::In(TarvoEngine::NavMeshHit navMeshHit, float& distance, bool& hit, int32_t& mask,
                                     Vector3& normal, Vector3& position)
{
    // The record arrives by value, so these reads need no null test, and the fields are copied
    // even when the hit flag is false.
    distance = navMeshHit.get_distance();
    hit = navMeshHit.get_hit();
    mask = navMeshHit.get_mask();
    normal = navMeshHit.get_normal();
    position = navMeshHit.get_position();
}

void IgnoreCollisionNode::In(qv::Ref<GameObject> a, qv::Ref<GameObject> b, bool ignore)
{
    // A before B: a null B is only reached once A has a live collider.
    const qv::Ref<TarvoEngine::Collider> colliderA = a->GetComponent<TarvoEngine::Collider>();
    if (!colliderA)
        return;
    const qv::Ref<TarvoEngine::Collider> colliderB = b->GetComponent<TarvoEngine::Collider>();
    // Both colliders have passed the truth test beyond this point, and an early return leaves the
    // pair's current setting untouched.
    if (!colliderB)
        return;
    TarvoEngine::Physics::IgnoreCollision(colliderA, colliderB, ignore);
}

void IgnoreLayerCollisionNode::In(TarvoEngine::LayerMask layerA, TarvoEngine::LayerMask layerB, bool ignore)
{
    TarvoEngine::Physics::IgnoreLayerCollision(layerA.get_value(), layerB.get_value(), ignore);
}

void IgnoreLayerCollision2DNode::In(TarvoEngine::LayerMask layerA, TarvoEngine::LayerMask layerB, bool ignore)
{
    const int32_t a = layerA.get_value();
    const int32_t b = layerB.get_value();
    // Two equal values return before the physics call, so the ignore flag has no effect for them,
    // whether true or false.
    if (a == b)
        return;
    TarvoEngine::Physics2D::IgnoreLayerCollision(int32_t(1u << (uint32_t(a) & 31u)), int32_t(1u << (uint32_t(b) & 31u)),
                                                 ignore);
}
} // namespace Game
