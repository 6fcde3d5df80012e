/*
 * Checks a linked list of event listeners whose nodes come from a shared block pool. Listeners are
 * added at the head, so a notification reaches the newest first. The callback records each call
 * and can remove its own node or another one during the walk, which the list has to survive.
 * Blocks taken straight from the pool afterwards show whether removed nodes were really given
 * back.
 */
#include "Runtime/Core/Callbacks/EventManager.h"
#include "Runtime/Core/Containers/BlockPool.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace
{
struct Recorder
{
    std::vector<std::pair<int, int>> calls; // (listener id, kind)
};

struct Listener
{
    int id;
    Recorder* recorder;
    // Points at the test's head variable and not at a node, because a removal may have to change
    // the head itself.
    EventListenerNode** head;
    Listener* removeOther;
    bool removeSelf;
};

void OnEvent(void* userData, Object*, int kind)
{
    Listener* l = static_cast<Listener*>(userData);
    l->recorder->calls.push_back({l->id, kind});
    // Frees the node the walk is standing on. The Listener belongs to the test and not to the
    // node, so l can still be read afterwards.
    if (l->removeSelf)
        EventManager::RemoveEvent(*l->head, OnEvent, l);
    if (l->removeOther)
        EventManager::RemoveEvent(*l->head, OnEvent, l->removeOther);
}

TEST(EventManager, DuplicatesAndRemoval)
{
    EventListenerNode* head = nullptr;
    Recorder r;
    Listener a{1, &r, &head, nullptr, false};
    EventManager::AddEvent(head, OnEvent, &a);
    // The same pair is added twice and gets two nodes, so it takes two removals to get rid of it.
    EventManager::AddEvent(head, OnEvent, &a);
    EventListenerNode* newer = head;
    EventManager::RemoveEvent(head, OnEvent, &a);
    // One removal drops one node, the newer, and the head moves on to the older.
    EXPECT_NE(newer, head);
    EXPECT_TRUE(EventManager::HasEvent(head, OnEvent, &a));
    EventManager::RemoveEvent(head, OnEvent, &a);
    EXPECT_FALSE(EventManager::HasEvent(head, OnEvent, &a));
    EventManager::RemoveEvent(head, OnEvent, &a); // not registered: nothing happens
    EXPECT_EQ(nullptr, head);
    EventManager::InvokeEvents(head, nullptr, 0); // no listeners: nothing
    EXPECT_TRUE(r.calls.empty());
}

TEST(EventManager, TearDownOrderAndRemovalDuringNotification)
{
    EventListenerNode* head = nullptr;
    Recorder r;
    Listener l1{1, &r, &head, nullptr, false};
    Listener l2{2, &r, &head, nullptr, false};
    Listener l3{3, &r, &head, nullptr, false};
    EventManager::AddEvent(head, OnEvent, &l1);
    EventManager::AddEvent(head, OnEvent, &l2);
    EventManager::AddEvent(head, OnEvent, &l3);
    // The addresses are noted while the nodes are alive, only to be compared with pool blocks
    // later.
    EventListenerNode* nodes[3] = {head, head->next, head->next->next};
    EventManager::InvokeEvents(head, nullptr, kEventWillDestroy);
    EventManager::ReleaseAll(head);
    // Newest first: l3, l2, l1, each with kind 2, the value of kEventWillDestroy.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 2}, {2, 2}, {1, 2}}), r.calls);
    // All three blocks are back in the pool: the next three allocations reuse them.
    FixedSizeBlockPool& pool = EventManager::GetPool();
    std::vector<void*> again = {pool.AllocateBlock(), pool.AllocateBlock(), pool.AllocateBlock()};
    for (EventListenerNode* n : nodes)
        EXPECT_NE(std::find(again.begin(), again.end(), n), again.end());
    // The pool is shared, so the borrowed blocks go back before the list is used again.
    for (void* p : again)
        pool.Deallocate(p);

    // l3 (newest) removes itself, l2 removes l1 before the walk reaches it.
    r.calls.clear();
    l3.removeSelf = true;
    l2.removeOther = &l1;
    EventManager::AddEvent(head, OnEvent, &l1);
    EventManager::AddEvent(head, OnEvent, &l2);
    EventManager::AddEvent(head, OnEvent, &l3);
    // The list runs l3, l2, l1, so the third node is l1's. Both addresses must be taken before the
    // notification removes these nodes.
    EventListenerNode* n1 = head->next->next;
    EventListenerNode* n3 = head;
    EventManager::InvokeEvents(head, nullptr, kEventBecameVisible);
    // There is no entry for l1: it was removed before its turn, so the walk must not hold on to a
    // next node fetched too early.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 0}, {2, 0}}), r.calls);
    EXPECT_EQ(head->callback, OnEvent);
    EXPECT_EQ(head->userData, &l2);
    EXPECT_EQ(nullptr, head->next);
    // Both removed nodes went back to the pool.
    void* x = pool.AllocateBlock();
    void* y = pool.AllocateBlock();
    // Either order of reuse is accepted, as long as the two blocks are the two removed nodes.
    EXPECT_TRUE((x == n1 || x == n3) && (y == n1 || y == n3) && x != y);
    pool.Deallocate(x);
    pool.Deallocate(y);
    EventManager::ReleaseAll(head);
}
} // namespace
