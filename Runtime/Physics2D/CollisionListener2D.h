#pragma once
// The solver world's contact listener: during a step it records, per pair of touching colliders,
// whether the pair began, stays or ended and what its points look like; after the step the
// manager turns the records into the collision and trigger messages (never from inside the step).
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"
#include "Runtime/Physics2D/Solver/Dynamics/WorldCallbacks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class b2Contact;
class b2Fixture;
class Collider2D;
class Rigidbody2D;

// One solver contact of a pair, fixtures and children ordered first (lower instance ID), second.
struct Collision2DContact
{
    uint8_t ended = 0;
    uint8_t enabled = 1;
    b2Fixture* fixtures[2] = {nullptr, nullptr};
    int32_t children[2] = {0, 0};
    int32_t pointCount = 0;
    b2Vec2 normal; // from the second collider towards the first
    b2Vec2 points[2];
    b2Vec2 relativeVelocities[2]; // second body's point velocity minus the first's
    float separations[2] = {0.0f, 0.0f};
    float normalImpulses[2] = {0.0f, 0.0f};
    float tangentImpulses[2] = {0.0f, 0.0f};
};

enum Collision2DState : int32_t
{
    kCollision2DNone = 0,
    kCollision2DEntered = 1,
    kCollision2DExited = 2,
    kCollision2DEnteredAndExited = 3,
    kCollision2DStaying = 4,
};

// The record of a pair (also the argument of the OnCollision*2D messages).
struct Collision2D
{
    std::vector<Collision2DContact> contacts;
    int32_t state = kCollision2DNone;
    int32_t touchCount = 0;
    Rigidbody2D* rigidbodies[2] = {nullptr, nullptr};
    Collider2D* colliders[2] = {nullptr, nullptr};
    bool enabled = true;
    bool trigger = false;
    bool expiring = false;
    // The collider whose game object is being sent the current message.
    Collider2D* receiver = nullptr;
};

// Open addressing over colliders, lower instance ID first, quadratic probing (the i-th retry adds
// i); never under 32 slots, grown past half, shrunk under a fifth. The same table keys the
// manager's ignored pair set.
template <typename Value> class ColliderPairTable2D
{
  public:
    static constexpr uint32_t kMinimumSlots = 32;
    struct Slot
    {
        Collider2D* first = nullptr;
        Collider2D* second = nullptr;
        int32_t firstID = 0;
        int32_t secondID = 0;
        uint8_t kind = 0; // 0 empty, 1 used, 2 erased
        Value value{};
    };

    ColliderPairTable2D() { m_Slots.resize(kMinimumSlots); }

    static uint32_t StartSlot(int32_t a, int32_t b, uint32_t slotCount);

    // Null when absent; the pair in any order.
    Value* Find(Collider2D* a, Collider2D* b);
    // The existing or a new default value; `inserted` says which.
    Value& Insert(Collider2D* a, Collider2D* b, bool& inserted);
    void EraseAt(size_t slot);
    // Shrinks when live elements fell under a fifth (outside any walk of the slots).
    void Compact();
    void Clear();

    size_t SlotCount() const { return m_Slots.size(); }
    size_t Size() const { return m_Used; }
    Slot& At(size_t i) { return m_Slots[i]; }
    const Slot& At(size_t i) const { return m_Slots[i]; }

  private:
    void Rehash(size_t slotCount);
    std::vector<Slot> m_Slots;
    size_t m_Used = 0;
    size_t m_Erased = 0;
};

class CollisionListener2D : public b2ContactListener
{
  public:
    using PairTable = ColliderPairTable2D<Collision2D>;

    ~CollisionListener2D() override = default;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    // After every fixed step with no filter and send on. A filter limits the walk to its pairs.
    void ProcessContacts(Collider2D* filter, bool send);
    void DispatchMessages(std::vector<Collision2D>& events);
    // The collider's pairs send only their Exit, once nothing touches any more.
    void ExpireColliderPairs(Collider2D* collider);
    // A collider going away: every pair naming it is erased, nothing is sent about it.
    void EraseColliderPairs(Collider2D* collider);
    // A rigid body going away: the pairs (and a dispatch under way) stop naming it.
    void ForgetRigidbody(Rigidbody2D* rigidbody);
    void Clear() { m_Pairs.Clear(); }

    PairTable& GetPairs() { return m_Pairs; }

  private:
    PairTable m_Pairs;
};

// Orders two colliders by instance ID (lower first); true when `a` came second.
bool OrderColliders2D(Collider2D*& a, Collider2D*& b);
