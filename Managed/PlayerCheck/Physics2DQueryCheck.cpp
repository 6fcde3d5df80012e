/*
 * Runs a fixed set of 2D physics queries once and prints the answers in four lines: plain casts,
 * array and 3D-ray casts, filters, and lookups by instance ID. The inputs include edge cases such
 * as a null result array, a ray parallel to the 2D plane and reversed limits.
 */
#include "Managed/PlayerCheck/Physics2DQueryCheck.h"

#include "Managed/TarvoEngine/GameObject.h"
#include "Runtime/Core/Logging/Log.h"

#include <cmath>

QV_DEFINE_TYPE(PlayerCheck::Physics2DQueryCheck, "PlayerCheck", "Physics2DQueryCheck")
{
    t.Method<&Physics2DQueryCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void Physics2DQueryCheck::Update()
{
    using namespace TarvoEngine;
    // The counter moves on every call, so only the first gets past this line.
    if (++m_Frame != 1)
        return;
    // A miss should print hit 0 and collider null 1: the two values describe the same result from
    // opposite sides.
    const RaycastHit2D ray = Physics2D::Raycast(Vector2{0.0f, 0.0f}, Vector2{0.0f, 1.0f});
    const RaycastHit2D line = Physics2D::Linecast(Vector2{-5.0f, 3.0f}, Vector2{5.0f, 3.0f}, -1);
    PrintToConsole("Physics2DQueryCheck: raycast hit %d collider null %d linecast hit %d\n",
                   RaycastHit2D::op_Implicit(ray) ? 1 : 0, ray.get_collider().IsNull() ? 1 : 0,
                   RaycastHit2D::op_Implicit(line) ? 1 : 0);

    ContactFilter2D filter{};
    // Passes no result array at all, while the next call offers two slots and limits the distance
    // to 10.
    const int32_t none = Physics2D::Raycast(Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f}, filter, nullptr);
    const int32_t two =
        Physics2D::Raycast(Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f}, filter, qv::Array<RaycastHit2D>::New(2), 10.0f);
    // This ray keeps z at -10 and so never crosses the plane z = 0. The print gives -1 for a null
    // array, which keeps it apart from an empty one of length 0.
    const qv::Ref<qv::Array<RaycastHit2D>> parallel =
        Physics2D::GetRayIntersectionAll(Ray{Vector3{0.0f, 0.0f, -10.0f}, Vector3{1.0f, 0.0f, 0.0f}});
    // This one runs along z from -10 to 90 and crosses z = 0 at the point (0, 3). The mask -5 has
    // every bit set except bit 2.
    const RaycastHit2D across =
        Physics2D::GetRayIntersection(Ray{Vector3{0.0f, 3.0f, -10.0f}, Vector3{0.0f, 0.0f, 1.0f}}, 100.0f, -5);
    PrintToConsole("Physics2DQueryCheck: nonalloc null %d two %d parallel length %d intersection hit %d\n",
                   static_cast<int>(none), static_cast<int>(two), parallel.IsNull() ? -1 : parallel->Length(),
                   RaycastHit2D::op_Implicit(across) ? 1 : 0);

    // The depth limits go in with the larger first, and the angles below are reversed and also lie
    // outside 0 to 360. The printed values show what the filter code makes of them.
    const ContactFilter2D legacy = ContactFilter2D::CreateLegacyFilter(-5, 10.0f, -10.0f);
    ContactFilter2D angles{};
    angles.minNormalAngle = 400.0f;
    angles.maxNormalAngle = -20.0f;
    angles.Validate();
    PrintToConsole("Physics2DQueryCheck: legacy depth %.4f %.4f triggers %d angles %.4f %.4f\n",
                   static_cast<double>(legacy.minDepth), static_cast<double>(legacy.maxDepth),
                   legacy.useTriggers ? 1 : 0, static_cast<double>(angles.minNormalAngle),
                   static_cast<double>(angles.maxNormalAngle));

    // One ID goes to both lookups. It belongs to a Rigidbody2D, so the body lookup should print 1
    // and the collider lookup 0; without a body the ID is 0.
    const qv::Ref<Rigidbody2D> body = get_gameObject()->GetComponent<Rigidbody2D>();
    const int32_t id = body.IsNull() ? 0 : body->GetInstanceID();
    PrintToConsole("Physics2DQueryCheck: body by id %d collider by id %d\n",
                   Physics2D::GetRigidbodyFromInstanceID(id).IsNull() ? 0 : 1,
                   Physics2D::GetColliderFromInstanceID(id).IsNull() ? 0 : 1);
}
} // namespace PlayerCheck
