#pragma once
// Versioned handles. A handle names a HandleNode that stands between it and its target; the node's
// version moves on whenever the target goes, so a stale handle is told apart without touching freed
// memory. Nodes are never freed while the director lives: they cycle through one lock-free free list
// per target kind.
#include "Runtime/Core/Threads/AtomicContainers.h"

#include <cstdint>

class Playable;
class PlayableGraph;
class PlayableOutput;

struct HandleNode
{
    AtomicNode link; // first: the free lists hold the node by it
    uint32_t version;
    void* target;
};

enum HandleNodeKind
{
    kPlayableHandleNode,
    kGraphHandleNode,
    kOutputHandleNode,
    kHandleNodeKindCount
};

// A node from its free list keeps its version; a fresh one (empty list) starts at 10.
HandleNode* AcquireHandleNode(HandleNodeKind kind);
// Target := null, version + 1, back to the free list.
void RecycleHandleNode(HandleNodeKind kind, HandleNode* node);
// The three free lists and the 128 playable nodes at version 11 (the director's start-up); freed again
// by ReleaseHandleNodes, nodes still handed out stay allocated.
void CreateHandleNodeLists();
void ReleaseHandleNodeLists();

template <typename T> struct VersionedHandle
{
    HandleNode* m_Node;
    uint32_t m_Version;

    bool IsValid() const { return m_Node != nullptr && m_Node->version == m_Version; }
    T* Resolve() const { return IsValid() ? static_cast<T*>(m_Node->target) : nullptr; }
    bool operator==(const VersionedHandle& other) const
    {
        return m_Node == other.m_Node && m_Version == other.m_Version;
    }
};

using PlayableHandle = VersionedHandle<Playable>;
using PlayableGraphHandle = VersionedHandle<PlayableGraph>;
using PlayableOutputHandle = VersionedHandle<PlayableOutput>;

static_assert(sizeof(PlayableHandle) == 16, "handles are 16 bytes (the managed struct has the same layout)");

constexpr PlayableHandle kNullPlayableHandle = {nullptr, 10};
constexpr PlayableGraphHandle kNullPlayableGraphHandle = {nullptr, 69};
constexpr PlayableOutputHandle kNullPlayableOutputHandle = {nullptr, 10};
