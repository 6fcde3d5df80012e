/*
 * Decides whether two fixtures may form a contact and maintains the layer matrix that decision
 * reads. The filter reaches each fixture's collider through its user data and runs its checks in
 * order, the first refusal ending them. The matrix holds one 32-bit word per layer, and a set bit
 * means the two layers collide. Changes write both halves, so a lookup needs only one word. The
 * scripting entry points fetch the settings themselves, and a change there also refilters fixtures
 * already in the world.
 */
#include "Runtime/Physics2D/WorldContactFilter2D.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Fixture.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"

namespace
{
constexpr int kLastLayer = 31;

bool IsLayer(int layer)
{
    return layer >= 0 && layer <= kLastLayer;
}

// A body without a Rigidbody2D in its user data counts as not full kinematic.
bool FullKinematic(const b2Body& body)
{
    if (body.GetType() != b2_kinematicBody)
        return false;
    const auto* rigidbody = static_cast<const Rigidbody2D*>(body.GetUserData());
    return rigidbody != nullptr && rigidbody->m_UseFullKinematicContacts;
}
} // namespace

// Replaces the base class test outright: the solver's groups and category masks are not consulted
// here.
bool WorldContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    auto* a = static_cast<Collider2D*>(fixtureA->GetUserData());
    auto* b = static_cast<Collider2D*>(fixtureB->GetUserData());
    if (a == nullptr || b == nullptr || !a->GetEnabled() || !b->GetEnabled())
        return false;
    const b2Body& bodyA = *fixtureA->GetBody();
    const b2Body& bodyB = *fixtureB->GetBody();
    // One full kinematic body or one sensor is enough to let the pair through: full kinematic
    // against static passes this test, plain kinematic against static does not.
    if (bodyA.GetType() != b2_dynamicBody && bodyB.GetType() != b2_dynamicBody &&
        !(FullKinematic(bodyA) || FullKinematic(bodyB) || fixtureA->m_isSensor || fixtureB->m_isSensor))
        return false;
    // A masking effector on either side takes the place of the layer matrix for this pair, but the
    // ignored pairs below still apply. With neither an effector nor settings, no layer test is
    // made.
    if (a->HasMaskingEffector() || b->HasMaskingEffector())
    {
        if (!Collider2D::EffectorsAllowCollision(*a, *b))
            return false;
    }
    else if (const Physics2DSettings* settings = GetPhysics2DSettings())
    {
        if (GetIgnoreLayerCollision(*settings, static_cast<int>(a->GetGameObject().GetLayer()),
                                    static_cast<int>(b->GetGameObject().GetLayer())))
            return false;
    }
    return !IsColliderPairIgnored(a, b);
}

void IgnoreLayerCollision(Physics2DSettings& settings, int layer1, int layer2, bool ignore)
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        ErrorString(Format("Failed IgnoreLayerCollision : layer numbers must be between 0 and %d", kLastLayer).c_str());
        return;
    }
    std::vector<uint32_t>& matrix = settings.m_LayerCollisionMatrix;
    // Both words must exist before they are indexed. Added words have all bits set, so layers that
    // had no word collide with everything.
    if (matrix.size() < kLastLayer + 1)
        matrix.resize(kLastLayer + 1, 0xFFFFFFFFu);
    // Ignoring layers 3 and 8 clears bit 8 (0x100) in word 3 and bit 3 (0x8) in word 8. The
    // unsigned 1 keeps the shift by 31 well defined.
    const uint32_t bit1 = 1u << layer1;
    const uint32_t bit2 = 1u << layer2;
    if (ignore)
    {
        matrix[layer1] &= ~bit2;
        matrix[layer2] &= ~bit1;
    }
    else
    {
        matrix[layer1] |= bit2;
        matrix[layer2] |= bit1;
    }
}

bool GetIgnoreLayerCollision(const Physics2DSettings& settings, int layer1, int layer2)
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        ErrorString(
            Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLastLayer).c_str());
        return false;
    }
    const std::vector<uint32_t>& matrix = settings.GetLayerCollisionMatrix();
    // The consistency check keeps 32 words; a missing one collides with everything.
    if (static_cast<size_t>(layer1) >= matrix.size())
        return false;
    return (matrix[layer1] & (1u << layer2)) == 0;
}

void IgnoreLayerCollisionAndRefilter(int layer1, int layer2, bool ignore)
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings == nullptr)
        return;
    // Written before the refilter, because the filter judges the contacts by this matrix. Without
    // a world the setting is still stored.
    IgnoreLayerCollision(*settings, layer1, layer2, ignore);
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const auto* rigidbody = static_cast<const Rigidbody2D*>(body->GetUserData());
        if (rigidbody == nullptr || rigidbody->GetGameObjectPtr() == nullptr)
            continue;
        const int layer = static_cast<int>(rigidbody->GetGameObject().GetLayer());
        if (layer != layer1 && layer != layer2)
            continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            fixture->Refilter();
    }
}

bool GetIgnoreLayerCollisionFromSettings(int layer1, int layer2)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && GetIgnoreLayerCollision(*settings, layer1, layer2);
}

// A collider is never ignored against itself, and without a manager no pair is ignored.
bool IsColliderPairIgnored(Collider2D* a, Collider2D* b)
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    Physics2DManager* manager = GetPhysics2DManager();
    return manager != nullptr && manager->GetIgnoredPairs().Find(a, b) != nullptr;
}
