#pragma once
// The managed Transform: position, rotation and scale of a game object and its place in the
// hierarchy. Its state lives in the engine; every read and write is an internal call (Transform.api)
// and the members here are the conveniences built from them.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Transform.api.h"
#include "Platform/Qorvex/Iterator.h"

namespace TarvoEngine
{
class Transform : public Component
{
    QV_CLASS(Transform, Component)
    // position, rotation (world) and their local forms, localScale, lossyScale, the matrices,
    // parentInternal (the parent; setting it keeps the world pose), SetParent, the direction and
    // point conversions, LookAt, root, childCount, DetachChildren, SetAsFirstSibling, Find (a path
    // below this transform, inactive children included), IsChildOf, hasChanged and GetChild (out of
    // range raises "Transform child out of bounds").
    QV_API_TarvoEngine_Transform Transform() = default;

    qv::Ref<Transform> get_parent() { return get_parentInternal(); }
    // Keeps the world pose; a RectTransform warns first.
    void set_parent(qv::Ref<Transform> value);
    void SetParent(qv::Ref<Transform> parent) { SetParent(parent, true); }

    Vector3 get_eulerAngles() { return get_rotation().get_eulerAngles(); }
    void set_eulerAngles(Vector3 value) { set_rotation(Quaternion::Euler(value)); }
    Vector3 get_localEulerAngles() { return get_localRotation().get_eulerAngles(); }
    void set_localEulerAngles(Vector3 value) { set_localRotation(Quaternion::Euler(value)); }
    Vector3 get_right() { return get_rotation() * Vector3::get_right(); }
    void set_right(Vector3 value) { set_rotation(Quaternion::FromToRotation(Vector3::get_right(), value)); }
    Vector3 get_up() { return get_rotation() * Vector3::get_up(); }
    Vector3 get_forward() { return get_rotation() * Vector3::get_forward(); }
    void set_forward(Vector3 value) { set_rotation(Quaternion::LookRotation(value)); }

    Vector3 TransformPoint(float x, float y, float z) { return TransformPoint(Vector3{x, y, z}); }
    void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
    void Rotate(float x, float y, float z, Space relativeTo = Space::Self) { Rotate(Vector3{x, y, z}, relativeTo); }
    // Degrees about the axis; in local space the axis is converted to world space first.
    void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
    // Moves the position about the point and turns the orientation, about a world axis.
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    // Nothing when the target is null or destroyed.
    void LookAt(qv::Ref<Transform> target, Vector3 worldUp = Vector3::get_up());

    // The children in order; childCount is read on every step.
    qv::Ref<System::Collections::IEnumerator> GetEnumerator();
};

// The enumerator of a transform's children.
#define TARVO_TRANSFORM_ENUMERATOR_FIELDS(F)                                                                           \
    F(public, qv::Ref<Transform>, outer, )                                                                             \
    F(public, int32_t, currentIndex, -1)
class TransformEnumerator final : public System::Object, public System::Collections::IEnumerator
{
    QV_CLASS(TransformEnumerator, System::Object)
    QV_FIELDS(TransformEnumerator, TARVO_TRANSFORM_ENUMERATOR_FIELDS)
  public:
    qv::Ref<System::Object> get_Current() override { return outer->GetChild(currentIndex); }
    bool MoveNext() override
    {
        const int32_t n = outer->get_childCount();
        return ++currentIndex < n;
    }
    void Reset() override { currentIndex = -1; }
};
#undef TARVO_TRANSFORM_ENUMERATOR_FIELDS
} // namespace TarvoEngine
