/*
 * Checks an intrusive stack, a queue and a tagged pointer word, first on one thread against exact
 * results and then with several threads at once. The stack hands back the very nodes it was given,
 * so its tests keep them in local arrays or a vector. The queue hands a payload out in a different
 * node from the one that brought it in, so its tests allocate nodes one by one and free whichever
 * node Dequeue returns. The threaded tests number their items and, once the threads are joined,
 * check that nothing was lost, repeated or, with a single consumer, reordered.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicContainers.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// The payload is two integers stored in pointer slots. Nodes come from kMemThread with 16-byte
// alignment, and whoever dequeues one must free it under that same label.
AtomicNode* NewNode(intptr_t a, intptr_t b = 0)
{
    AtomicNode* node = static_cast<AtomicNode*>(
        MallocWithLabel(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    // No constructor runs on this block, so the link and the data words are set by hand. The null
    // link also makes a new node a valid end of a chain.
    node->_next = nullptr;
    node->data[0] = reinterpret_cast<void*>(a);
    node->data[1] = reinterpret_cast<void*>(b);
    node->data[2] = nullptr;
    return node;
}

// Reverses the integer-to-pointer cast of NewNode; the slot holds a number and must not be
// dereferenced.
intptr_t Payload(const AtomicNode* node, int index)
{
    return reinterpret_cast<intptr_t>(node->GetData(index));
}
} // namespace

TEST(AtomicStack, PushPopIsLastInFirstOut)
{
    AtomicStack* stack = AtomicStack::Create();
    EXPECT_TRUE(stack->IsEmpty());
    // Later tags are compared with this one, so the test does not depend on the starting value.
    const uint64_t tag = stack->GetTag();
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->GetTag(), tag); // an empty pop changes nothing

    AtomicNode nodes[4] = {};
    for (AtomicNode& node : nodes)
        stack->Push(&node);
    // Each push moves the tag by one, so two states with the same head pointer can still be told
    // apart.
    EXPECT_EQ(stack->GetTag(), tag + 4);
    EXPECT_EQ(stack->Pop(), &nodes[3]);
    // A chain linked by hand goes on in one step.
    nodes[3]._next = &nodes[2] + 0;
    AtomicNode chain[2] = {};
    chain[0]._next = &chain[1];
    // PushAll takes the first and last node of a chain. It joins the last one to the old head,
    // which is why nodes[2] is on top again once both chain nodes are popped.
    stack->PushAll(&chain[0], &chain[1]);
    EXPECT_EQ(stack->Pop(), &chain[0]);
    EXPECT_EQ(stack->Pop(), &chain[1]);
    // PopAll empties the stack in one step and returns the old head with its links intact:
    // nodes[2], then nodes[1].
    AtomicNode* all = stack->PopAll();
    ASSERT_EQ(all, &nodes[2]);
    EXPECT_EQ(all->Next(), &nodes[1]);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->PopAll(), nullptr);
    AtomicStack::Destroy(stack);
}

// Popping two nodes and pushing them back in the opposite stacking order makes the same addresses
// return to the head with different successors. A swap that compared the pointer alone could then
// install a stale link.
TEST(AtomicStack, SameNodesPushedAndPoppedByManyThreadsStayIntact)
{
    AtomicStack* stack = AtomicStack::Create();
    constexpr int kNodes = 16;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<AtomicNode> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        nodes[i].SetData(0, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        stack->Push(&nodes[i]);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [stack]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    // Four threads hold at most two nodes each, so at least 8 of the 16 stay on
                    // the stack. The checks below keep a null from being pushed.
                    AtomicNode* a = stack->Pop();
                    AtomicNode* b = stack->Pop();
                    if (a)
                        stack->Push(a);
                    if (b)
                        stack->Push(b);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // Every node is there exactly once.
    std::vector<int> seen(kNodes, 0);
    // The threads are joined, so this drain runs alone. A lost node leaves its slot in seen at 0.
    while (AtomicNode* node = stack->Pop())
        ++seen[Payload(node, 0)];
    for (int i = 0; i < kNodes; ++i)
        EXPECT_EQ(seen[i], 1) << i;
    AtomicStack::Destroy(stack);
}

TEST(AtomicQueue, DequeueGivesPayloadsInOrder)
{
    AtomicQueue* queue = AtomicQueue::Create();
    EXPECT_TRUE(queue->IsEmpty());
    AtomicNode* a = NewNode(1);
    AtomicNode* b = NewNode(2);
    AtomicNode* c = NewNode(3);
    queue->Enqueue(a);
    queue->Enqueue(b);
    queue->Enqueue(c);
    EXPECT_FALSE(queue->IsEmpty());
    // The caller must free the node it got back and not the one it enqueued: after payload 1 comes
    // out, node a has not been handed back yet.
    for (intptr_t expected = 1; expected <= 3; ++expected)
    {
        AtomicNode* node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Payload(node, 0), expected);
        EXPECT_NE(node, expected == 1 ? a : expected == 2 ? b : c); // the dummy carries it out
        FreeWithLabel(node, kMemThread);
    }
    // The dummy does not count as an item, so a drained queue answers null.
    EXPECT_EQ(queue->Dequeue(), nullptr);
    // A pre-linked chain.
    AtomicNode* d = NewNode(4);
    AtomicNode* e = NewNode(5);
    d->_next = e;
    // EnqueueAll takes both ends of the chain; e ends it because NewNode left its link null.
    queue->EnqueueAll(d, e);
    AtomicNode* first = queue->Dequeue();
    EXPECT_EQ(Payload(first, 0), 4);
    FreeWithLabel(first, kMemThread);
    AtomicNode* last = queue->Dequeue();
    EXPECT_EQ(Payload(last, 0), 5);
    FreeWithLabel(last, kMemThread);
    AtomicQueue::Destroy(queue);
}

// Items carry the producer's number and a running index. Producers may interleave freely, but the
// indices of any one producer must arrive as 0, 1, 2 and so on.
TEST(AtomicQueue, ManyProducersKeepTheirOwnOrder)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 20000;
    AtomicQueue* queue = AtomicQueue::Create();
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [queue, p]
            {
                for (int i = 0; i < kPerProducer; ++i)
                    queue->Enqueue(NewNode(p, i));
            });
    // One consumer sees every producer's items in that producer's order.
    std::vector<intptr_t> next(kProducers, 0);
    int received = 0;
    bool ordered = true;
    while (received < kProducers * kPerProducer)
    {
        // Null means the queue is empty at this moment, not that the producers are done, so the
        // loop ends on the number received.
        AtomicNode* node = queue->Dequeue();
        if (node == nullptr)
            continue;
        const intptr_t producer = Payload(node, 0);
        ordered = ordered && Payload(node, 1) == next[producer];
        next[producer] = Payload(node, 1) + 1;
        // Freeing at once works here because there is no second consumer that could still be
        // reading the node.
        FreeWithLabel(node, kMemThread);
        ++received;
    }
    for (std::thread& thread : producers)
        thread.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(queue->IsEmpty());
    AtomicQueue::Destroy(queue);
}

TEST(AtomicQueue, ConcurrentConsumersReceiveEveryItemOnce)
{
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr int kPerProducer = 10000;
    AtomicQueue* queue = AtomicQueue::Create();
    // Sized once, since atomics cannot be moved by a growing vector. The counters start at zero.
    std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
    std::atomic<int> received{0};
    // Another consumer may still read a node that was just handed out (its swap then fails), so
    // nodes are kept until every consumer is done, as a node pool would.
    std::vector<std::vector<AtomicNode*>> returned(kConsumers);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back(
            [queue, p]
            {
                // The payload is unique across producers and doubles as an index into seen:
                // producer 2, item 5 gives 20005.
                for (int i = 0; i < kPerProducer; ++i)
                    queue->Enqueue(NewNode(p * kPerProducer + i));
            });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back(
            [&, c]
            {
                while (received.load() < kProducers * kPerProducer)
                {
                    if (AtomicNode* node = queue->Dequeue())
                    {
                        seen[Payload(node, 0)]++;
                        // Each consumer appends to a vector of its own, so this needs no lock.
                        returned[c].push_back(node);
                        received++;
                    }
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (std::vector<AtomicNode*>& nodes : returned)
        for (AtomicNode* node : nodes)
            FreeWithLabel(node, kMemThread);
    for (std::atomic<int>& count : seen)
        ASSERT_EQ(count.load(), 1);
    AtomicQueue::Destroy(queue);
}

TEST(TaggedAtomicPointer, OperationsCheckPointerAndTagTogether)
{
    TaggedAtomicPointer word;
    word.Clear();
    int a = 0, b = 0;
    word.Store(&a, 5);
    EXPECT_EQ(word.LoadPointer(), &a);
    EXPECT_EQ(word.LoadTag(), 5u);
    void* old = nullptr;
    // Only the tag is compared here. The old pointer comes back through the last argument and the
    // tag stays 5, as the later take with tag 5 shows.
    EXPECT_TRUE(word.ReplacePointerIfTag(&b, 5, &old));
    EXPECT_EQ(old, &a);
    EXPECT_FALSE(word.ReplacePointerIfTag(&a, 6, &old));
    EXPECT_EQ(word.TakeIfUnchanged(&a, 5), nullptr); // the pointer differs
    // A successful take leaves null behind and raises the tag from 5 to 6.
    EXPECT_EQ(word.TakeIfUnchanged(&b, 5), &b);
    AtomicWord2 both = word.Load();
    EXPECT_EQ(both.pointer, nullptr);
    EXPECT_EQ(both.tag, 6u);
    word.Store(&a, 9);
    // TakePointer compares nothing: it takes what is there and stores the given tag.
    EXPECT_EQ(word.TakePointer(10), &a);
    EXPECT_EQ(word.LoadTag(), 10u);
    AtomicNode x = {}, y = {}, z = {};
    x._next = &y;
    EXPECT_EQ(TaggedAtomicPointer::SwapNext(&x, &z), &y);
    EXPECT_EQ(x._next, &z);
    TaggedAtomicPointer::Pause();
}
