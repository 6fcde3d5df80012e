// Registration steps of the physics components: each completes the stub record the object model's
// class list registered (identity only) with factory, size and class callbacks.
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

void RegisterRigidbodyClass();
void RegisterColliderClass();
void RegisterBoxColliderClass();
void RegisterSphereColliderClass();
void RegisterCapsuleColliderClass();

namespace physics_component_classes_detail
{
void ColliderClassInit()
{
    Collider::RegisterMessages();
}

void RigidbodyClassInit()
{
    RegisterRigidbodyMessages();
}
} // namespace physics_component_classes_detail

using namespace physics_component_classes_detail;

void RegisterRigidbodyClass()
{
    CompleteNativeClass({&TypeContainer<Rigidbody>::rtti, TypeOf<Component>(), "Rigidbody", "", 54, sizeof(Rigidbody),
                         &ProduceObjectOfClass<Rigidbody>, false, true, &RigidbodyClassInit, nullptr, nullptr});
}

void RegisterColliderClass()
{
    CompleteNativeClass({&TypeContainer<Collider>::rtti, TypeOf<Component>(), "Collider", "", 56, sizeof(Collider),
                         nullptr, true, false, &ColliderClassInit, nullptr, nullptr});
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
