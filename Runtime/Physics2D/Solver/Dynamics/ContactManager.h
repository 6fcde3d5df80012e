#pragma once
// Turns broad-phase overlaps into contacts, updates them every pass and destroys them when their
// fat boxes part or the filter refuses them. A member of the world.
#include "Runtime/Physics2D/Solver/Collision/BroadPhase.h"

class b2BlockAllocator;
class b2Contact;
class b2ContactFilter;
class b2ContactListener;

class b2ContactManager
{
  public:
    b2ContactManager();
    b2ContactManager(const b2ContactManager&) = delete;
    b2ContactManager& operator=(const b2ContactManager&) = delete;

    // The pairs of every proxy moved since the last search, each distinct pair once.
    void FindNewContacts();
    // Consumes the pending moves without making contacts.
    void FlushNewPairs();
    // Both are b2FixtureProxy addresses (the tree's user data).
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    // The per-pass update of every contact.
    void Collide();
    // Reports EndContact for a touching contact, then unlinks and frees it.
    void Destroy(b2Contact* contact);

    b2BroadPhase m_broadPhase;
    b2Contact* m_contactList;
    int32_t m_contactCount;
    b2ContactFilter* m_contactFilter;
    b2ContactListener* m_contactListener;
    b2BlockAllocator* m_allocator;
    bool m_flushing;
};
