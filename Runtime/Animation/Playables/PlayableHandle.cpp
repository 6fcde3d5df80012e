/*
 * Hands out and takes back the nodes behind versioned handles, with one free list per handle kind.
 * Recycling moves a node's version on before the node can be reused, which invalidates handles
 * that still hold the old version. While a kind has no list, its nodes are allocated and deleted
 * directly.
 */
#include "Runtime/Animation/Playables/PlayableHandle.h"

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>

namespace
{
AtomicStack* g_FreeNodes[kHandleNodeKindCount] = {};

HandleNode* NewNode(uint32_t version)
{
    HandleNode* node = TARVO_NEW(HandleNode, kMemDirector)();
    node->version = version;
    node->target = nullptr;
    return node;
}
} // namespace

static_assert(offsetof(HandleNode, link) == 0, "the free lists hold a node by its first member");

HandleNode* AcquireHandleNode(HandleNodeKind kind)
{
    if (g_FreeNodes[kind] != nullptr)
        if (AtomicNode* node = g_FreeNodes[kind]->Pop())
            return reinterpret_cast<HandleNode*>(node);
    return NewNode(10);
}

void RecycleHandleNode(HandleNodeKind kind, HandleNode* node)
{
    if (node == nullptr)
        return;
    node->target = nullptr;
    // Must precede the push, because another thread may pop the node as soon as it is on the list.
    // A handle made at version 11 stops matching once this becomes 12.
    ++node->version;
    if (g_FreeNodes[kind] != nullptr)
        g_FreeNodes[kind]->Push(&node->link);
    else
        TARVO_DELETE(node, kMemDirector);
}

void CreateHandleNodeLists()
{
    for (AtomicStack*& list : g_FreeNodes)
        if (list == nullptr)
            list = AtomicStack::Create();
    for (int i = 0; i < 128; ++i)
        g_FreeNodes[kPlayableHandleNode]->Push(&NewNode(11)->link);
}

void ReleaseHandleNodeLists()
{
    for (AtomicStack*& list : g_FreeNodes)
    {
        if (list == nullptr)
            continue;
        while (AtomicNode* node = list->Pop())
            TARVO_DELETE(reinterpret_cast<HandleNode*>(node), kMemDirector);
        AtomicStack::Destroy(list);
        list = nullptr;
    }
}
