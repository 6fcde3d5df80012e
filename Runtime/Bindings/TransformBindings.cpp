// The natives of Transform that do more than forward one engine call: parenting, children, paths,
// matrices, LookAt, the position and rotation read together and the positions of several.
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Bindings/MathBindings.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstring>

using ManagedTransform = qv::Ref<TarvoEngine::Transform>;

namespace
{
// Root, Find and GetChild return through here. Find's pointer arrives unchecked and can be null
// when no child matches, so this path has to accept null.
ManagedTransform TransformWrapperOf(Transform* native)
{
    return WrapperOf<TarvoEngine::Transform>(native);
}

// An optional parent: null or destroyed means none.
Transform* TransformOptionalNative(const ManagedTransform& parent)
{
    // The null test comes first because the cached pointer is looked up on the managed object
    // itself. The class test guards the static_cast: a native object that is not a Transform
    // counts as no parent.
    Object* native = parent.IsNull() ? nullptr : GetCachedNativePointer(parent.get());
    return native != nullptr && native->IsDerivedFrom<Transform>() ? static_cast<Transform*>(native) : nullptr;
}

// The bytes are copied as they lie, with no reordering, so both matrix types must store their
// elements in the same order; the assert covers just the size.
TarvoEngine::Matrix4x4 TransformManagedMatrix(const Matrix4x4f& m)
{
    TarvoEngine::Matrix4x4 out;
    static_assert(sizeof out == sizeof m);
    std::memcpy(&out, m.GetPtr(), sizeof out);
    return out;
}
} // namespace

void Transform_GetPositionAndRotation(ManagedTransform self, TarvoEngine::Vector3& position,
                                      TarvoEngine::Quaternion& rotation)
{
    // One engine call fills both values. They go into native locals first, so a receiver that
    // raises leaves the caller's position and rotation as they were.
    Vector3f p;
    Quaternionf q;
    NativeReceiverOf<Transform>(self).GetPositionAndRotation(p, q);
    position = ManagedValueOf(p);
    rotation = ManagedValueOf(q);
}

// A null or destroyed transform raises as its own read would; the places before it are written.
void Transform_GetPositions(qv::Ref<qv::Array<ManagedTransform>> transforms,
                            qv::Ref<qv::Array<TarvoEngine::Vector3>> positions)
{
    // Both arrays and their lengths are checked before the loop, so these errors leave positions
    // untouched.
    CheckArgumentNotNull(transforms.get());
    CheckArgumentNotNull(positions.get());
    // The number of transforms decides how much is written: with 3 transforms and 5 places, places
    // 0 to 2 are set and the last two keep their values.
    const int32_t count = transforms->Length();
    if (positions->Length() < count)
        RaiseArgumentException("positions holds fewer places than there are transforms");
    for (int32_t i = 0; i < count; ++i)
        positions->Data()[i] = ManagedValueOf(NativeReceiverOf<Transform>(transforms->Data()[i]).GetPosition());
}

void Transform_INTERNAL_get_worldToLocalMatrix(ManagedTransform self, TarvoEngine::Matrix4x4& value)
{
    // The engine fills a native matrix and its bytes are copied out afterwards, so value changes
    // only once the read has succeeded.
    Matrix4x4f m;
    NativeReceiverOf<Transform>(self).GetWorldToLocalMatrix(m);
    value = TransformManagedMatrix(m);
}

void Transform_INTERNAL_get_localToWorldMatrix(ManagedTransform self, TarvoEngine::Matrix4x4& value)
{
    Matrix4x4f m;
    NativeReceiverOf<Transform>(self).GetLocalToWorldMatrix(m);
    value = TransformManagedMatrix(m);
}

void Transform_set_parentInternal(ManagedTransform self, ManagedTransform value)
{
    // This gives the same result as SetParent with worldPositionStays set to true.
    NativeReceiverOf<Transform>(self).SetParent(TransformOptionalNative(value), Transform::kWorldPositionStays);
}

void Transform_SetParent(ManagedTransform self, ManagedTransform parent, bool worldPositionStays)
{
    // A missing parent is a valid argument and leaves the transform without one, while a missing
    // self raises. The flag picks whether the world or the local placement is kept.
    NativeReceiverOf<Transform>(self).SetParent(TransformOptionalNative(parent), worldPositionStays
                                                                                     ? Transform::kWorldPositionStays
                                                                                     : Transform::kLocalPositionStays);
}

// Towards the point; a direction not longer than 1e-5 leaves the rotation as it is.
void Transform_INTERNAL_CALL_LookAt(ManagedTransform self, TarvoEngine::Vector3& worldPosition,
                                    TarvoEngine::Vector3& worldUp)
{
    Transform& transform = NativeReceiverOf<Transform>(self);
    // The vector runs from the transform to the point: from (1, 0, 0) towards (1, 0, 5) it is (0,
    // 0, 5).
    const Vector3f direction = ToNative(worldPosition) - transform.GetPosition();
    // The test is written as a negated "greater than" so that a NaN length returns as well; "less
    // or equal" would be false for NaN and let it through.
    if (!(Magnitude(direction) > 1e-5f))
        return;
    Quaternionf rotation;
    // The rotation is applied only when the helper reports that it produced one.
    if (LookRotationOrTurnFromZ(direction, ToNative(worldUp), rotation))
        transform.SetRotation(rotation);
}

ManagedTransform Transform_get_root(ManagedTransform self)
{
    return TransformWrapperOf(&NativeReceiverOf<Transform>(self).GetRoot());
}

void Transform_DetachChildren(ManagedTransform self)
{
    Transform& transform = NativeReceiverOf<Transform>(self);
    // Detaching a child takes it out of the list, so the next one moves to index 0 and the count
    // is read again each time. Counting upwards would skip children: of A, B and C, removing A
    // puts C at index 1 and B would stay.
    while (transform.GetChildrenCount() > 0)
        transform.GetChild(0).SetParent(nullptr, Transform::kWorldPositionStays);
}

void Transform_SetAsFirstSibling(ManagedTransform self)
{
    Transform& transform = NativeReceiverOf<Transform>(self);
    // A transform without a parent is left where it is, with no error.
    if (transform.GetParent() != nullptr)
        transform.SetSiblingIndex(0);
}

ManagedTransform Transform_Find(ManagedTransform self, qv::Ref<System::String> name)
{
    Transform& transform = NativeReceiverOf<Transform>(self);
    // The converted name is a temporary that lives until the end of this full expression, which
    // keeps its c_str valid during Find.
    return TransformWrapperOf(transform.Find(ScriptingStringObjectToCoreString(name.get()).c_str(), false));
}

bool Transform_IsChildOf(ManagedTransform self, ManagedTransform parent)
{
    Transform& transform = NativeReceiverOf<Transform>(self);
    // Here the parent is resolved like a receiver, so unlike in SetParent a missing one raises
    // instead of meaning none.
    return transform.IsChildOf(&NativeReceiverOf<Transform>(parent));
}

ManagedTransform Transform_GetChild(ManagedTransform self, int32_t index)
{
    Transform& transform = NativeReceiverOf<Transform>(self);
    // The sign is tested before the conversion to size_t. With 3 children, 0 to 2 pass, while 3
    // and -1 raise.
    if (index < 0 || size_t(index) >= transform.GetChildrenCount())
        RaiseTarvoException("Transform child out of bounds");
    return TransformWrapperOf(&transform.GetChild(size_t(index)));
}

// The native adaptors and table generated from Transform.api.
#include "Managed/TarvoEngine/Transform.natives.inc"
