/*
 * Pushes rigid bodies with forces and torques, and tells whether collisions between two layers are
 * ignored. The push nodes hand their inputs to PushBody, which finds the body through BodyOf,
 * scales the force, refuses values that are not finite and then runs the node's own lambda with
 * the engine call. The two layer checks share LayersIgnored and differ in the engine query they
 * pass to it. The In methods work from their arguments alone and keep nothing between calls.
 */
#include "Game/VisualScripting/Nodes/ForceNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

#include <bit>
#include <cmath>
#include <string>

// clang-format off
#define GAME_FORCE_NODE_META_(X) \
    X(AddForceNode, "Add Force", "Actions/Physics") \
    X(AddForceAtPositionNode, "Add Force At Position", "Actions/Physics") \
    X(AddRelativeForceNode, "Add Relative Force", "Actions/Physics") \
    X(AddTorqueNode, "Add Torque", "Actions/Physics") \
    X(AddRelativeTorqueNode, "Add Relative Torque", "Actions/Physics") \
    X(AddForce2DNode, "Add Force (2D)", "Actions/Physics (2D)") \
    X(AddForceAtPosition2DNode, "Add Force At Position (2D)", "Actions/Physics (2D)") \
    X(AddTorque2DNode, "Add Torque (2D)", "Actions/Physics (2D)") \
    X(CheckLayerCollisionNode, "Check Layer Collision", "Actions/Physics") \
    X(CheckLayerCollision2DNode, "Check Layer Collision (2D)", "Actions/Physics (2D)")
// clang-format on
#define GAME_DEFINE_FORCE_NODE_(Name, Friendly, Path)                                                                  \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
// Expands each row into a type definition. The friendly names are written again as literals in the
// In methods below, where they open the warnings, so a renamed node needs both places changed.
GAME_FORCE_NODE_META_(GAME_DEFINE_FORCE_NODE_)
#undef GAME_DEFINE_FORCE_NODE_
#undef GAME_FORCE_NODE_META_

namespace Game
{
namespace
{
using TarvoEngine::Rigidbody;
using TarvoEngine::Rigidbody2D;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The target must not be null, because its name is read; PushBody and BodyOf get here only after
// the null check in BodyOf.
void Warn(const char* node, const char* what, const qv::Ref<TarvoEngine::GameObject>& target)
{
    GraphRuntime::Log(System::String::FromUtf8(std::string(node) + what + target->get_name()->ToUtf8()), 1);
}

// The target's body of class B; null (after the warning, when warned) without one. A null target
// raises NullReferenceException.
template <class B> qv::Ref<B> BodyOf(const qv::Ref<TarvoEngine::GameObject>& target, const char* node, bool warn)
{
    if (target == nullptr)
        qv::ThrowNullReference();
    // A missing body comes back as null whether or not it was warned about, and PushBody takes
    // that as the sign to stop.
    qv::Ref<B> body = target->GetComponent<B>();
    if (body == nullptr && warn)
        Warn(node, kForceNoBodyWarning, target);
    return body;
}

// Scaling 10 by 0.5 gives 5, while a scale of 0 gives 10 again. A zero push therefore has to come
// from the force, not from the scale.
template <class V> V Scaled(V force, float scale)
{
    return scale != 0.0f ? force * scale : force;
}

// The three overloads let PushBody check a float torque, a 2D force or a 3D force with the same
// call.
bool Finite(float v)
{
    return std::isfinite(v);
}
bool Finite(const Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
bool Finite(const Vector3& v)
{
    return TarvoEngine::IsFinite(v);
}

// Pushes the body with the scaled force unless a value is not finite (warned, naming the target).
template <class B, class Value, class Push>
void PushBody(const qv::Ref<TarvoEngine::GameObject>& target, const char* node, bool warnWithoutBody, Value force,
              float scale, bool finiteRest, Push push)
{
    // The lookup comes first, so a null target raises and a missing body ends the call before the
    // numbers are looked at; one call thus logs at most one warning.
    qv::Ref<B> body = BodyOf<B>(target, node, warnWithoutBody);
    if (body == nullptr)
        return;
    // The check has to follow the scaling: a force of 1e30 with a scale of 1e10 is made of two
    // finite floats, but their product overflows to infinity and is refused. finiteRest carries
    // the caller's check of values that are not scaled, such as a position.
    const Value scaled = Scaled(force, scale);
    if (!Finite(scaled) || !finiteRest)
    {
        Warn(node, kForceNotFiniteWarning, target);
        return;
    }
    push(body, scaled);
}

// The layer a mask names: its lowest set bit; -1 for an empty mask.
int32_t LayerOf(TarvoEngine::LayerMask mask)
{
    // countr_zero accepts unsigned types only, hence the cast; it also keeps bit 31 usable. Mask
    // 12 (bits 2 and 3) gives 2. For 0 it would return 32, so the empty mask is handled apart.
    return mask.m_Mask == 0 ? -1 : int32_t(std::countr_zero(uint32_t(mask.m_Mask)));
}

template <class Query> bool LayersIgnored(TarvoEngine::LayerMask a, TarvoEngine::LayerMask b, Query query)
{
    // This compares whole masks, not layers: masks 1 and 5 both name layer 0 but differ, so the
    // engine is still asked about layer 0 against itself.
    if (a.m_Mask == b.m_Mask)
        return false;
    const int32_t la = LayerOf(a), lb = LayerOf(b);
    // The tests for 0 or above keep the -1 of an empty mask from reaching the engine as a layer
    // number.
    return la >= 0 && lb >= 0 && query(la, lb);
}
} // namespace

// The lambda may capture by reference because PushBody runs it before it returns. Without
// useForceMode the overload without a mode is called, so forceModeType has no effect.
#define GAME_DEFINE_FORCE_3D_NODE_(Name, Friendly, Call)                                                               \
    void Name::In(qv::Ref<TarvoEngine::GameObject> target, Vector3 force, float scale, bool useForceMode,              \
                  TarvoEngine::ForceMode forceModeType)                                                                \
    {                                                                                                                  \
        PushBody<Rigidbody>(target, Friendly, true, force, scale, true,                                                \
                            [&](const qv::Ref<Rigidbody>& body, Vector3 f)                                             \
                            {                                                                                          \
                                if (useForceMode)                                                                      \
                                    body->Call(f, forceModeType);                                                      \
                                else                                                                                   \
                                    body->Call(f);                                                                     \
                            });                                                                                        \
    }
GAME_DEFINE_FORCE_3D_NODE_(AddForceNode, "Add Force", AddForce)
GAME_DEFINE_FORCE_3D_NODE_(AddRelativeForceNode, "Add Relative Force", AddRelativeForce)
GAME_DEFINE_FORCE_3D_NODE_(AddTorqueNode, "Add Torque", AddTorque)
GAME_DEFINE_FORCE_3D_NODE_(AddRelativeTorqueNode, "Add Relative Torque", AddRelativeTorque)
#undef GAME_DEFINE_FORCE_3D_NODE_

void AddForceAtPositionNode::In(qv::Ref<TarvoEngine::GameObject> target, Vector3 force, Vector3 position, float scale,
                                bool useForceMode, TarvoEngine::ForceMode forceModeType)
{
    // The position is checked for being finite but is not scaled; scale applies to the force
    // alone.
    PushBody<Rigidbody>(target, "Add Force At Position", true, force, scale, Finite(position),
                        [&](const qv::Ref<Rigidbody>& body, Vector3 f)
                        {
                            if (useForceMode)
                                body->AddForceAtPosition(f, position, forceModeType);
                            else
                                body->AddForceAtPosition(f, position);
                        });
}

void AddForce2DNode::In(qv::Ref<TarvoEngine::GameObject> target, Vector2 force, float scale)
{
    // This has to come before PushBody, whose lookup raises on a null target. The false below
    // silences just the missing-body warning; a force that is not finite is still logged.
    if (target == nullptr)
        return;
    PushBody<Rigidbody2D>(target, "Add Force (2D)", false, force, scale, true,
                          [](const qv::Ref<Rigidbody2D>& body, Vector2 f) { body->AddForce(f); });
}

void AddForceAtPosition2DNode::In(qv::Ref<TarvoEngine::GameObject> target, Vector2 force, Vector2 position, float scale)
{
    PushBody<Rigidbody2D>(target, "Add Force At Position (2D)", true, force, scale, Finite(position),
                          [&](const qv::Ref<Rigidbody2D>& body, Vector2 f) { body->AddForceAtPosition(f, position); });
}

// The force is a single float here, so PushBody works with Value = float. The two unnamed
// parameters keep the sockets in the signature without being read.
void AddTorque2DNode::In(qv::Ref<TarvoEngine::GameObject> target, float force, float scale, bool,
                         TarvoEngine::ForceMode)
{
    PushBody<Rigidbody2D>(target, "Add Torque (2D)", true, force, scale, true,
                          [](const qv::Ref<Rigidbody2D>& body, float f) { body->AddTorque(f); });
}

void CheckLayerCollisionNode::In(TarvoEngine::LayerMask layerA, TarvoEngine::LayerMask layerB, bool& result)
{
    result = LayersIgnored(layerA, layerB,
                           [](int32_t a, int32_t b) { return TarvoEngine::Physics::GetIgnoreLayerCollision(a, b); });
}

// Same rule as the 3D check, but it asks Physics2D instead of Physics.
void CheckLayerCollision2DNode::In(TarvoEngine::LayerMask layerA, TarvoEngine::LayerMask layerB, bool& result)
{
    result = LayersIgnored(layerA, layerB,
                           [](int32_t a, int32_t b) { return TarvoEngine::Physics2D::GetIgnoreLayerCollision(a, b); });
}
} // namespace Game
