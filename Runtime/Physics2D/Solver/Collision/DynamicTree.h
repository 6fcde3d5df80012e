#pragma once
// A bounding-volume hierarchy of fat boxes: leaves are proxies (one per fixture child), inner
// nodes have two children, insertion picks the sibling by perimeter cost and rotations keep
// sibling heights within one. Nodes live in one array that grows by doubling, so proxy ids stay
// valid across growth.
#include "Runtime/Physics2D/Solver/Collision/Shapes/Shape.h"
#include "Runtime/Physics2D/Solver/Common/SolverMath.h"
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

#include <cmath>
#include <cstdint>

constexpr int32_t b2_nullNode = -1;

struct b2TreeNode
{
    bool IsLeaf() const { return child1 == b2_nullNode; }

    b2AABB aabb; // fat
    void* userData;
    union
    {
        int32_t parent;
        int32_t next; // free list
    };
    int32_t child1;
    int32_t child2;
    int32_t height; // leaf 0, free node -1
    // A leaf kept out of the hierarchy while its box is not finite.
    bool detached;
};

// A stack of node ids for the traversals: 256 entries inline, then the heap.
class b2GrowableStack
{
  public:
    b2GrowableStack() = default;
    ~b2GrowableStack();
    b2GrowableStack(const b2GrowableStack&) = delete;
    b2GrowableStack& operator=(const b2GrowableStack&) = delete;

    // Inline: the tree walks push once per visited node; only the growth is out of line.
    void Push(int32_t element)
    {
        if (m_count == m_capacity)
            Grow();
        m_stack[m_count++] = element;
    }
    int32_t Pop() { return m_stack[--m_count]; }
    int32_t GetCount() const { return m_count; }

  private:
    void Grow();

    static constexpr int32_t kInlineCapacity = 256;
    int32_t m_array[kInlineCapacity];
    int32_t* m_stack = m_array;
    int32_t m_count = 0;
    int32_t m_capacity = kInlineCapacity;
};

class b2DynamicTree
{
  public:
    b2DynamicTree();
    ~b2DynamicTree();
    b2DynamicTree(const b2DynamicTree&) = delete;
    b2DynamicTree& operator=(const b2DynamicTree&) = delete;

    // The leaf's fat box is aabb grown by b2_aabbExtension. A box that is not finite keeps the
    // leaf out of the hierarchy (no query finds it) until a finite box moves it in.
    int32_t CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32_t proxyId);
    // False while aabb stays inside the fat box, and for a box that is not finite (the leaf
    // keeps its place). Otherwise re-inserts with a box extended along twice the displacement.
    bool MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement);

    void* GetUserData(int32_t proxyId) const { return m_nodes[proxyId].userData; }
    const b2AABB& GetFatAABB(int32_t proxyId) const { return m_nodes[proxyId].aabb; }
    // Height of the root, 0 for an empty tree.
    int32_t GetHeight() const { return m_root == b2_nullNode ? 0 : m_nodes[m_root].height; }
    int32_t GetNodeCapacity() const { return m_nodeCapacity; }
    int32_t GetNodeCount() const { return m_nodeCount; }
    int32_t GetRoot() const { return m_root; }
    const b2TreeNode* GetNode(int32_t id) const { return &m_nodes[id]; }

    // Reports every leaf whose fat box overlaps aabb (touching counts) to
    // callback->QueryCallback(proxyId); a false answer ends the query.
    template <typename T> void Query(T* callback, const b2AABB& aabb) const;
    // Reports every leaf whose fat box the segment input.p1 -> p1 + maxFraction (p2 - p1) may
    // cross to callback->RayCastCallback(subInput, proxyId), which answers the new maximum
    // fraction: 0 ends the cast, a negative value goes on unchanged, a positive one clips it.
    template <typename T> void RayCast(T* callback, const b2RayCastInput& input) const;

  private:
    int32_t AllocateNode();
    void FreeNode(int32_t node);
    void InsertLeaf(int32_t leaf);
    void RemoveLeaf(int32_t leaf);
    int32_t Balance(int32_t index);

    int32_t m_root;
    b2TreeNode* m_nodes;
    int32_t m_nodeCount;
    int32_t m_nodeCapacity;
    int32_t m_freeList;
    int32_t m_insertionCount;
};

inline bool b2TestOverlap(const b2AABB& a, const b2AABB& b)
{
    // Touching boxes overlap.
    return !(b.lowerBound.x - a.upperBound.x > 0.0f || b.lowerBound.y - a.upperBound.y > 0.0f ||
             a.lowerBound.x - b.upperBound.x > 0.0f || a.lowerBound.y - b.upperBound.y > 0.0f);
}

template <typename T> inline void b2DynamicTree::Query(T* callback, const b2AABB& aabb) const
{
    // Only overlapping nodes are pushed (an inner node always has both children): the leaves come
    // in the same order as testing each node when it is popped, without the misses' round trips.
    if (m_root == b2_nullNode || !b2TestOverlap(m_nodes[m_root].aabb, aabb))
        return;
    b2GrowableStack stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        const b2TreeNode* node = m_nodes + nodeId;
        if (node->IsLeaf())
        {
            if (!callback->QueryCallback(nodeId))
                return;
            continue;
        }
        if (b2TestOverlap(m_nodes[node->child1].aabb, aabb))
            stack.Push(node->child1);
        if (b2TestOverlap(m_nodes[node->child2].aabb, aabb))
            stack.Push(node->child2);
    }
}

template <typename T> inline void b2DynamicTree::RayCast(T* callback, const b2RayCastInput& input) const
{
    const b2Vec2 p1 = input.p1;
    const b2Vec2 p2 = input.p2;
    b2Vec2 r = p2 - p1;
    // A zero-length ray keeps its unnormalised direction: the shapes decide.
    r.Normalize();
    const b2Vec2 v = b2Cross(1.0f, r);
    const b2Vec2 abs_v = b2Abs(v);

    float maxFraction = input.maxFraction;
    b2AABB segmentAABB;
    {
        const b2Vec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = b2Min(p1, t);
        segmentAABB.upperBound = b2Max(p1, t);
    }

    b2GrowableStack stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, segmentAABB))
            continue;
        // Separating axis of the segment: |dot(v, p1 - c)| > dot(|v|, h).
        const b2Vec2 c = node->aabb.GetCenter();
        const b2Vec2 h = node->aabb.GetExtents();
        const float separation = std::fabs(b2Dot(v, p1 - c)) - b2Dot(abs_v, h);
        if (separation > 0.0f)
            continue;
        if (node->IsLeaf())
        {
            b2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;
            const float value = callback->RayCastCallback(subInput, nodeId);
            if (value == 0.0f)
                return;
            if (value > 0.0f)
            {
                maxFraction = value;
                const b2Vec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = b2Min(p1, t);
                segmentAABB.upperBound = b2Max(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}
