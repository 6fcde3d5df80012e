// Registration steps of the physics components: each completes the stub record the object model's
// class list registered (identity only) with factory, size and class callbacks.
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

// These declarations repeat those in PhysicsClassRegistration.h, which is not included here, so a
// signature changed there must be changed here as well.
void RegisterRigidbodyClass();
void RegisterColliderClass();
void RegisterBoxColliderClass();
void RegisterSphereColliderClass();
void RegisterCapsuleColliderClass();
void RegisterMeshColliderClass();
bool DescribePrimitiveCollider(Collider& collider, ColliderDescription& out);
void SetCapsuleColliderHeight(Collider& capsule, float height);

namespace physics_component_classes_detail
{
// Goes into the class record as a plain function pointer, as do the two functions below.
void ColliderClassInit()
{
    Collider::RegisterMessages();
}

// Registers the handlers for mesh changes and mesh deletion, which apply to mesh colliders and not
// to colliders in general.
void MeshColliderClassInit()
{
    MeshCollider::RegisterMessages();
}

void RigidbodyClassInit()
{
    RegisterRigidbodyMessages();
}
} // namespace physics_component_classes_detail

void RegisterRigidbodyClass()
{
    CompleteNativeClass({&TypeContainer<Rigidbody>::rtti, TypeOf<Component>(), "Rigidbody", "", 54, sizeof(Rigidbody),
                         &ProduceObjectOfClass<Rigidbody>, false, true,
                         &physics_component_classes_detail::RigidbodyClassInit, nullptr, nullptr});
}

void RegisterColliderClass()
{
    // Collider is only a base class, so its record has no factory and, unlike the other records
    // here, sets the first flag to true.
    CompleteNativeClass({&TypeContainer<Collider>::rtti, TypeOf<Component>(), "Collider", "", 56, sizeof(Collider),
                         nullptr, true, false, &physics_component_classes_detail::ColliderClassInit, nullptr, nullptr});
}

void RegisterBoxColliderClass()
{
    CompleteNativeClass({&TypeContainer<BoxCollider>::rtti, TypeOf<Collider>(), "BoxCollider", "", 65,
                         sizeof(BoxCollider), &ProduceObjectOfClass<BoxCollider>, false, true, nullptr, nullptr,
                         nullptr});
}

void RegisterSphereColliderClass()
{
    CompleteNativeClass({&TypeContainer<SphereCollider>::rtti, TypeOf<Collider>(), "SphereCollider", "", 135,
                         sizeof(SphereCollider), &ProduceObjectOfClass<SphereCollider>, false, true, nullptr, nullptr,
                         nullptr});
}

void RegisterCapsuleColliderClass()
{
    CompleteNativeClass({&TypeContainer<CapsuleCollider>::rtti, TypeOf<Collider>(), "CapsuleCollider", "", 136,
                         sizeof(CapsuleCollider), &ProduceObjectOfClass<CapsuleCollider>, false, true, nullptr, nullptr,
                         nullptr});
}

void RegisterMeshColliderClass()
{
    // The box, sphere and capsule records have no class callback; this one needs it for the mesh
    // messages.
    CompleteNativeClass({&TypeContainer<MeshCollider>::rtti, TypeOf<Collider>(), "MeshCollider", "", 64,
                         sizeof(MeshCollider), &ProduceObjectOfClass<MeshCollider>, false, true,
                         &physics_component_classes_detail::MeshColliderClassInit, nullptr, nullptr});
}

// Fills the description for a mesh collider. It returns false and leaves `out` untouched when the
// collider is of another class, has no transform or has no mesh.
bool DescribeMeshCollider(Collider& collider, ColliderDescription& out)
{
    if (!collider.IsDerivedFrom<MeshCollider>())
        return false;
    // GetGameObject is only called once the pointer is known to be set, so a collider without a
    // game object ends in the false return below.
    Transform* transform = collider.GetGameObjectPtr() != nullptr ? collider.GetGameObject().QueryTransform() : nullptr;
    Mesh* mesh = static_cast<MeshCollider&>(collider).GetSharedMesh();
    if (transform == nullptr || mesh == nullptr)
        return false;
    out.collider = &collider;
    out.kind = 0;
    out.center = transform->GetPosition();
    out.rotation = transform->GetRotation();
    // For kind 0 the size is the transform's world scale, with its sign, and not an extent; it is
    // meant to be applied to the mesh's own vertices.
    out.size = transform->GetWorldScaleLossy();
    out.mesh = mesh;
    return true;
}

// Fills the description for a box (kind 1), sphere (2) or capsule (3), with the size as full world
// extents. The shared fields are written before the class is known, so `out` means something only
// when the result is true.
bool DescribePrimitiveCollider(Collider& collider, ColliderDescription& out)
{
    Transform* transform = collider.GetGameObjectPtr() != nullptr ? collider.GetGameObject().QueryTransform() : nullptr;
    if (transform == nullptr)
        return false;
    out.collider = &collider;
    out.mesh = nullptr;
    out.rotation = transform->GetRotation();
    // A mirrored transform has negative scale components; the extents must stay positive.
    const Vector3f scale = Abs(transform->GetWorldScaleLossy());
    if (collider.IsDerivedFrom<BoxCollider>())
    {
        const BoxCollider& box = static_cast<BoxCollider&>(collider);
        out.kind = 1;
        out.center = transform->TransformPoint(box.GetCenter());
        // The outer Abs covers a negative box size. Size (1, -2, 1) under scale (-2, 1, 3) gives
        // (2, 2, 3).
        out.size = Abs(Scale(box.GetSize(), scale));
        return true;
    }
    if (collider.IsDerivedFrom<SphereCollider>())
    {
        const SphereCollider& sphere = static_cast<SphereCollider&>(collider);
        out.kind = 2;
        out.center = transform->TransformPoint(sphere.GetCenter());
        // A sphere cannot be stretched, so the largest scale axis decides. Radius 0.5 under scale
        // (1, 3, 2) gives a diameter of 3.
        const float d = 2.0f * std::fabs(sphere.GetRadius()) * std::max(scale.x, std::max(scale.y, scale.z));
        out.size = Vector3f(d, d, d);
        return true;
    }
    // Direction 1 already lies along Y and keeps the rotation. Direction 0 turns Y onto X by -90
    // degrees about Z, and direction 2 turns Y onto Z by 90 degrees about X. The turn is
    // multiplied on the right so that it happens in the collider's local space.
    if (collider.IsDerivedFrom<CapsuleCollider>())
    {
        const CapsuleCollider& capsule = static_cast<CapsuleCollider&>(collider);
        out.kind = 3;
        out.center = transform->TransformPoint(capsule.GetCenter());
        // The description's capsule stands along Y; turn it onto the collider's axis.
        if (capsule.GetDirection() == 0)
            out.rotation = Normalize(out.rotation * Quaternionf(0, 0, -0.70710677f, 0.70710677f));
        else if (capsule.GetDirection() == 2)
            out.rotation = Normalize(out.rotation * Quaternionf(0.70710677f, 0, 0, 0.70710677f));
        // The capsule applies the transform's scale itself, so `scale` is not used here.
        // halfHeight covers the cylinder without its caps: radius 0.5 and halfHeight 0.5 give a
        // size of (1, 2, 1).
        float radius = 0, halfHeight = 0;
        capsule.ComputeScaledGeometry(radius, halfHeight);
        out.size = Vector3f(2.0f * radius, 2.0f * halfHeight + 2.0f * radius, 2.0f * radius);
        return true;
    }
    // Mesh colliders end up here as well; DescribeMeshCollider handles them.
    return false;
}

// Takes the base class so that callers need not know CapsuleCollider; any other collider is
// silently left alone.
void SetCapsuleColliderHeight(Collider& capsule, float height)
{
    if (capsule.IsDerivedFrom<CapsuleCollider>())
        static_cast<CapsuleCollider&>(capsule).SetHeight(height);
}
