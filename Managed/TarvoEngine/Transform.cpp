/*
 * Builds parent assignment, rotation, orbiting and child iteration from several engine reads and
 * writes. No pose is cached here, so a read after a write sees what the engine then holds. The
 * axis-angle calls take degrees and hand radians to the engine.
 */
#include "Managed/TarvoEngine/Transform.h"

#include "Managed/TarvoEngine/GameObject.h"
#include "Runtime/Core/Logging/Log.h"

#include <string_view>

QV_DEFINE_TYPE(TarvoEngine::Transform, "TarvoEngine", "Transform") {}
// Managed name "Transform/Enumerator".
QV_DEFINE_NESTED_TYPE(TarvoEngine::TransformEnumerator, TarvoEngine::Transform, "Enumerator")
{
    t.Interface<System::Collections::IEnumerator>();
}

namespace TarvoEngine
{
void Transform::set_parent(qv::Ref<Transform> value)
{
    // Compares the exact class name; the warning does not stop the assignment that follows.
    if (GetClass()->name == std::string_view("RectTransform"))
        WarningStringObject("Parent of RectTransform is being set with parent property. Consider using the SetParent "
                            "method instead, with the worldPositionStays argument set to false. This will retain "
                            "local orientation and scale rather than world orientation and scale, which can prevent "
                            "common UI scaling issues.",
                            GetInstanceID());
    set_parentInternal(value);
}

void Transform::Rotate(Vector3 eulers, Space relativeTo)
{
    const Quaternion q = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the object's own axes. The other branch reduces to q *
    // rotation, since the rotation and its inverse cancel, and so turns about the world axes.
    if (relativeTo == Space::Self)
        set_localRotation(get_localRotation() * q);
    else
        set_rotation(get_rotation() * ((Quaternion::Inverse(get_rotation()) * q) * get_rotation()));
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo)
{
    if (relativeTo == Space::Self)
        axis = TransformDirection(axis);
    RotateAroundInternal(axis, angle * kDeg2Rad);
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    const Vector3 p = get_position();
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    // Turns the offset from the point: with point (1, 0, 0), position (3, 0, 0) and 180 degrees
    // about y, the offset (2, 0, 0) becomes (-2, 0, 0) and the position (-1, 0, 0).
    set_position(point + q * (p - point));
    RotateAroundInternal(axis, angle * kDeg2Rad);
}

void Transform::LookAt(qv::Ref<Transform> target, Vector3 worldUp)
{
    if (target)
        LookAt(target->get_position(), worldUp);
}

qv::Ref<System::Collections::IEnumerator> Transform::GetEnumerator()
{
    qv::Ref<TransformEnumerator> e = qv::New<TransformEnumerator>();
    e->outer = this;
    return e;
}
} // namespace TarvoEngine

// The forwarding methods generated from Transform.api.
#include "Managed/TarvoEngine/Transform.api.inc"
