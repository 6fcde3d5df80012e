// Stand-ins for the component classes' code until it lands; that change deletes this file.
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsClassRegistration.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>

void RegisterRigidbodyClass() {}
void RegisterColliderClass() {}
void RegisterBoxColliderClass() {}
void RegisterSphereColliderClass() {}
void RegisterCapsuleColliderClass() {}

// False tells the caller that nothing was described; the description is not written.
bool DescribePrimitiveCollider(Collider&, ColliderDescription&)
{
    return false;
}
void SetCapsuleColliderHeight(Collider&, float) {}

// The binary search needs m_IgnoredColliders sorted by address, which SetIgnoreCollision
// maintains. The const_cast only matches the list's element type; nothing is modified through it.
bool Collider::IsIgnoring(const Collider& other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(&other));
}

void Collider::SetIgnoreCollision(Collider& other, bool ignore)
{
    // One search gives both the membership test and the insertion point that keeps the list
    // sorted. Asking twice for the same state changes nothing, so there are no duplicates.
    auto it = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), &other);
    const bool present = it != m_IgnoredColliders.end() && *it == &other;
    // Only this collider's list changes; PhysicsManager::IgnoreCollision makes the matching call
    // on the other one.
    if (ignore && !present)
        m_IgnoredColliders.insert(it, &other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(it);
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    return nullptr;
}

void Rigidbody::SetPosition(const Vector3f&) {}
void Rigidbody::SetRotation(const Quaternionf&) {}
void Rigidbody::SetVelocity(const Vector3f&) {}
void Rigidbody::SetAngularVelocity(const Vector3f&) {}

// Reports a miss and leaves the hit record unwritten.
bool PhysXRaycast::Raycast(const Vector3f&, const Vector3f&, RaycastHit&, float, int32_t, QueryTriggerInteraction)
{
    return false;
}
void PhysXRaycast::RaycastAll(const Vector3f&, const Vector3f&, float, int32_t, QueryTriggerInteraction,
                              dynamic_array<RaycastHit>& hits)
{
    // Hits left over from an earlier query must not pass for results of this one.
    hits.clear();
}
GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit&) const
{
    return nullptr;
}
// Finds no overlaps, so the callback is never called.
void OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, QueryTriggerInteraction,
                IOverlapCallback&)
{
}
