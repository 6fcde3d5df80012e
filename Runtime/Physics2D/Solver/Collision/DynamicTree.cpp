/*
 * Keeps a balanced binary tree of enlarged boxes over moving proxies, stored in a pooled node
 * array and linked by index. Creating a proxy takes a node from the free list and inserts it as a
 * leaf; moving one touches the tree only when the tight box leaves the stored one. Insertion adds
 * one inner node beside a chosen sibling and removal takes one out, and both then walk to the
 * root, rebalancing and refreshing boxes and heights. Taking a node can reallocate the array, so
 * node pointers and references must not be held across an allocation or insertion.
 */
#include "Runtime/Physics2D/Solver/Collision/DynamicTree.h"

#include "Runtime/Core/Diagnostics/Assert.h"

#include <cmath>
#include <cstring>

namespace
{
// False for infinities as well as NaN in any of the four coordinates.
bool IsFiniteBox(const b2AABB& aabb)
{
    return std::isfinite(aabb.lowerBound.x) && std::isfinite(aabb.lowerBound.y) && std::isfinite(aabb.upperBound.x) &&
           std::isfinite(aabb.upperBound.y);
}

// The box of a detached leaf: empty and far away, so no overlap test passes against it.
b2AABB DetachedBox()
{
    b2AABB box;
    box.lowerBound.Set(b2_maxFloat, b2_maxFloat);
    box.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
    return box;
}

// Chains the nodes from first to capacity - 1 into a free list; first must be below capacity.
// Growing from 16 to 32 links 16 to 17 and so on up to 31, which ends the list. Height -1 marks
// each node as free.
void LinkFreeNodes(b2TreeNode* nodes, int32_t first, int32_t capacity)
{
    for (int32_t i = first; i < capacity - 1; ++i)
    {
        nodes[i].next = i + 1;
        nodes[i].height = -1;
    }
    nodes[capacity - 1].next = b2_nullNode;
    nodes[capacity - 1].height = -1;
}
} // namespace

b2GrowableStack::~b2GrowableStack()
{
    // The inline array belongs to the object; only a buffer made by Grow came from b2Alloc.
    if (m_stack != m_array)
        b2Free(m_stack);
}

// Push calls this when the stack is full, so the first growth goes from 256 to 512 entries. The
// old buffer must be copied before it is released, and it is released only if it was itself on the
// heap.
void b2GrowableStack::Grow()
{
    int32_t* old = m_stack;
    m_capacity *= 2;
    m_stack = static_cast<int32_t*>(b2Alloc(m_capacity * static_cast<int32_t>(sizeof(int32_t))));
    std::memcpy(m_stack, old, static_cast<size_t>(m_count) * sizeof(int32_t));
    if (old != m_array)
        b2Free(old);
}

b2DynamicTree::b2DynamicTree()
{
    m_root = b2_nullNode;
    m_nodeCapacity = 16;
    m_nodeCount = 0;
    m_nodes = static_cast<b2TreeNode*>(b2Alloc(m_nodeCapacity * static_cast<int32_t>(sizeof(b2TreeNode))));
    std::memset(static_cast<void*>(m_nodes), 0, static_cast<size_t>(m_nodeCapacity) * sizeof(b2TreeNode));
    LinkFreeNodes(m_nodes, 0, m_nodeCapacity);
    m_freeList = 0;
    m_insertionCount = 0;
}

b2DynamicTree::~b2DynamicTree()
{
    b2Free(m_nodes);
}

// Pops the head of the free list, doubling the array when the list is empty. The node comes back
// as an unlinked leaf of height 0; its box is left for the caller to set.
int32_t b2DynamicTree::AllocateNode()
{
    if (m_freeList == b2_nullNode)
    {
        // An empty free list means each slot is in use, so copying m_nodeCount nodes copies the
        // whole old array and the first new slot has index m_nodeCount.
        TARVO_ASSERT(m_nodeCount == m_nodeCapacity);
        b2TreeNode* oldNodes = m_nodes;
        m_nodeCapacity *= 2;
        m_nodes = static_cast<b2TreeNode*>(b2Alloc(m_nodeCapacity * static_cast<int32_t>(sizeof(b2TreeNode))));
        std::memcpy(static_cast<void*>(m_nodes), oldNodes, static_cast<size_t>(m_nodeCount) * sizeof(b2TreeNode));
        std::memset(static_cast<void*>(m_nodes + m_nodeCount), 0,
                    static_cast<size_t>(m_nodeCapacity - m_nodeCount) * sizeof(b2TreeNode));
        b2Free(oldNodes);
        LinkFreeNodes(m_nodes, m_nodeCount, m_nodeCapacity);
        m_freeList = m_nodeCount;
    }

    const int32_t nodeId = m_freeList;
    b2TreeNode& node = m_nodes[nodeId];
    // next shares storage with parent, so it must be read before the line below overwrites it.
    m_freeList = node.next;
    node.parent = b2_nullNode;
    node.child1 = b2_nullNode;
    node.child2 = b2_nullNode;
    node.height = 0;
    node.userData = nullptr;
    node.detached = false;
    ++m_nodeCount;
    return nodeId;
}

// Pushes the node on the front of the free list. Writing next destroys parent, so callers read the
// links they still need beforehand.
void b2DynamicTree::FreeNode(int32_t nodeId)
{
    TARVO_ASSERT(0 <= nodeId && nodeId < m_nodeCapacity && m_nodeCount > 0);
    m_nodes[nodeId].next = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

int32_t b2DynamicTree::CreateProxy(const b2AABB& aabb, void* userData)
{
    const int32_t proxyId = AllocateNode();
    b2TreeNode& node = m_nodes[proxyId];
    node.userData = userData;
    node.height = 0;
    if (!IsFiniteBox(aabb))
    {
        // One NaN leaf would spread through every ancestor's box and hide healthy subtrees.
        node.aabb = DetachedBox();
        // The leaf has an id but no place in the tree; DestroyProxy and MoveProxy test this flag
        // before unlinking.
        node.detached = true;
        return proxyId;
    }
    const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    node.aabb.lowerBound = aabb.lowerBound - r;
    node.aabb.upperBound = aabb.upperBound + r;
    // The node reference above must not be used after this call, which may move the array.
    InsertLeaf(proxyId);
    return proxyId;
}

void b2DynamicTree::DestroyProxy(int32_t proxyId)
{
    TARVO_ASSERT(0 <= proxyId && proxyId < m_nodeCapacity && m_nodes[proxyId].IsLeaf());
    // A detached leaf has no parent, so RemoveLeaf would index the array with b2_nullNode.
    if (!m_nodes[proxyId].detached)
        RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

bool b2DynamicTree::MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    TARVO_ASSERT(0 <= proxyId && proxyId < m_nodeCapacity && m_nodes[proxyId].IsLeaf());
    if (!IsFiniteBox(aabb))
        return false;
    b2TreeNode& node = m_nodes[proxyId];
    // The cheap common case: small motion inside the enlarged box leaves the tree untouched.
    if (!node.detached && node.aabb.Contains(aabb))
        return false;

    if (node.detached)
        node.detached = false;
    else
        RemoveLeaf(proxyId);

    b2AABB b = aabb;
    const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    b.lowerBound = b.lowerBound - r;
    b.upperBound = b.upperBound + r;

    // Predict the motion; a displacement that is not finite predicts nothing.
    b2Vec2 d = b2_aabbMultiplier * displacement;
    if (!std::isfinite(d.x) || !std::isfinite(d.y))
        d.SetZero();
    // Only the side facing the motion is extended. With a multiplier of 2, a displacement of -0.5
    // in x lowers the lower bound by 1 and leaves the upper bound alone.
    if (d.x < 0.0f)
        b.lowerBound.x += d.x;
    else
        b.upperBound.x += d.x;
    if (d.y < 0.0f)
        b.lowerBound.y += d.y;
    else
        b.upperBound.y += d.y;

    // Must precede InsertLeaf, which reads the box from the node to choose the sibling.
    m_nodes[proxyId].aabb = b;
    InsertLeaf(proxyId);
    return true;
}

// Expects a leaf whose box is set and which is not linked into the tree. It pairs the leaf with a
// sibling under a new inner node, then repairs the ancestors.
void b2DynamicTree::InsertLeaf(int32_t leaf)
{
    ++m_insertionCount;
    if (m_root == b2_nullNode)
    {
        m_root = leaf;
        m_nodes[m_root].parent = b2_nullNode;
        return;
    }

    // The cheapest sibling by perimeter, descending while a child is cheaper.
    const b2AABB leafAABB = m_nodes[leaf].aabb;
    int32_t index = m_root;
    while (!m_nodes[index].IsLeaf())
    {
        const int32_t child1 = m_nodes[index].child1;
        const int32_t child2 = m_nodes[index].child2;

        const float area = m_nodes[index].aabb.GetPerimeter();
        b2AABB combinedAABB;
        combinedAABB.Combine(m_nodes[index].aabb, leafAABB);
        const float combinedArea = combinedAABB.GetPerimeter();

        // cost is the price of pairing the leaf with this whole node; inheritanceCost is the
        // growth this node suffers if the leaf goes further down. With a perimeter of 10 that
        // becomes 12 they are 24 and 4.
        const float cost = 2.0f * combinedArea;
        const float inheritanceCost = 2.0f * (combinedArea - area);

        auto descendCost = [&](int32_t child)
        {
            b2AABB aabb;
            aabb.Combine(leafAABB, m_nodes[child].aabb);
            // A leaf child would need a new parent, so its full combined perimeter counts; an
            // inner child pays only its growth. With an inheritance cost of 4, a leaf child
            // combining to 9 costs 13, while an inner child growing from 8 to 11 costs 7 and wins.
            if (m_nodes[child].IsLeaf())
                return aabb.GetPerimeter() + inheritanceCost;
            return aabb.GetPerimeter() - m_nodes[child].aabb.GetPerimeter() + inheritanceCost;
        };
        const float cost1 = descendCost(child1);
        const float cost2 = descendCost(child2);

        // Stops only when strictly cheaper than both children, so a tie goes on down.
        if (cost < cost1 && cost < cost2)
            break;
        index = cost1 < cost2 ? child1 : child2;
    }

    const int32_t sibling = index;
    const int32_t oldParent = m_nodes[sibling].parent;
    // May move the array; leafAABB is a copy and nodes are reached by index, so both stay valid.
    const int32_t newParent = AllocateNode();
    m_nodes[newParent].parent = oldParent;
    m_nodes[newParent].userData = nullptr;
    m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    // The new leaf has height 0, so the sibling is never the lower of the two.
    m_nodes[newParent].height = m_nodes[sibling].height + 1;

    if (oldParent != b2_nullNode)
    {
        if (m_nodes[oldParent].child1 == sibling)
            m_nodes[oldParent].child1 = newParent;
        else
            m_nodes[oldParent].child2 = newParent;
    }
    else
    {
        m_root = newParent;
    }
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    // Goes bottom-up, so child heights are current when Balance compares them. Balance may put
    // another node on top of this subtree, and the walk must go on from the one it returns.
    index = m_nodes[leaf].parent;
    while (index != b2_nullNode)
    {
        index = Balance(index);
        const int32_t child1 = m_nodes[index].child1;
        const int32_t child2 = m_nodes[index].child2;
        m_nodes[index].height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
        index = m_nodes[index].parent;
    }
}

// Unlinks the leaf and frees its parent, but not the leaf itself: MoveProxy inserts the same node
// again, which keeps the proxy id, and DestroyProxy frees it afterwards.
void b2DynamicTree::RemoveLeaf(int32_t leaf)
{
    if (leaf == m_root)
    {
        m_root = b2_nullNode;
        return;
    }

    const int32_t parent = m_nodes[leaf].parent;
    const int32_t grandParent = m_nodes[parent].parent;
    // An inner node always has two children, so once the leaf is gone the sibling can take the
    // parent's place.
    const int32_t sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;

    if (grandParent == b2_nullNode)
    {
        // The parent was the root, so no ancestor is left to refresh.
        m_root = sibling;
        m_nodes[sibling].parent = b2_nullNode;
        FreeNode(parent);
        return;
    }

    if (m_nodes[grandParent].child1 == parent)
        m_nodes[grandParent].child1 = sibling;
    else
        m_nodes[grandParent].child2 = sibling;
    m_nodes[sibling].parent = grandParent;
    // This slot is now first on the free list, so the insertion that follows in MoveProxy reuses
    // it without growing the array.
    FreeNode(parent);

    // The ancestors lost a box and perhaps a level; the walk shrinks their boxes and restores the
    // balance up to the root.
    int32_t index = grandParent;
    while (index != b2_nullNode)
    {
        index = Balance(index);
        const int32_t child1 = m_nodes[index].child1;
        const int32_t child2 = m_nodes[index].child2;
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
        m_nodes[index].height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
        index = m_nodes[index].parent;
    }
}

// Does at most one rotation and returns the index of the node now on top of the subtree. The
// heights of both children must be current; those of the ancestors are left to the caller.
int32_t b2DynamicTree::Balance(int32_t iA)
{
    b2TreeNode* A = m_nodes + iA;
    // Below height 2 both children are leaves, so there is nothing to rotate.
    if (A->IsLeaf() || A->height < 2)
        return iA;

    const int32_t iB = A->child1;
    const int32_t iC = A->child2;
    b2TreeNode* B = m_nodes + iB;
    b2TreeNode* C = m_nodes + iC;
    const int32_t balance = C->height - B->height;

    // Rotate C up.
    if (balance > 1)
    {
        const int32_t iF = C->child1;
        const int32_t iG = C->child2;
        b2TreeNode* F = m_nodes + iF;
        b2TreeNode* G = m_nodes + iG;

        C->child1 = iA;
        // C must take over A's parent before the next line points A at C.
        C->parent = A->parent;
        A->parent = iC;
        if (C->parent != b2_nullNode)
        {
            if (m_nodes[C->parent].child1 == iA)
                m_nodes[C->parent].child1 = iC;
            else
                m_nodes[C->parent].child2 = iC;
        }
        else
        {
            m_root = iC;
        }

        // The taller grandchild stays under C and the shorter one moves down to A. With heights B
        // 0, F 1 and G 0, A gets B and G at height 1 and C ends at height 2, where A stood at 3.
        if (F->height > G->height)
        {
            C->child2 = iF;
            A->child2 = iG;
            G->parent = iA;
            // A's box comes first because C's box encloses it; the heights below follow the same
            // order.
            A->aabb.Combine(B->aabb, G->aabb);
            C->aabb.Combine(A->aabb, F->aabb);
        }
        else
        {
            C->child2 = iG;
            A->child2 = iF;
            F->parent = iA;
            A->aabb.Combine(B->aabb, F->aabb);
            C->aabb.Combine(A->aabb, G->aabb);
        }
        A->height = 1 + b2Max(m_nodes[A->child1].height, m_nodes[A->child2].height);
        C->height = 1 + b2Max(m_nodes[C->child1].height, m_nodes[C->child2].height);
        return iC;
    }

    // Rotate B up.
    if (balance < -1)
    {
        // The mirror case: A keeps C as its second child and takes the shorter of D and E as its
        // first, in the place B held.
        const int32_t iD = B->child1;
        const int32_t iE = B->child2;
        b2TreeNode* D = m_nodes + iD;
        b2TreeNode* E = m_nodes + iE;

        B->child1 = iA;
        B->parent = A->parent;
        A->parent = iB;
        if (B->parent != b2_nullNode)
        {
            if (m_nodes[B->parent].child1 == iA)
                m_nodes[B->parent].child1 = iB;
            else
                m_nodes[B->parent].child2 = iB;
        }
        else
        {
            m_root = iB;
        }

        if (D->height > E->height)
        {
            B->child2 = iD;
            A->child1 = iE;
            E->parent = iA;
            A->aabb.Combine(C->aabb, E->aabb);
            B->aabb.Combine(A->aabb, D->aabb);
        }
        else
        {
            B->child2 = iE;
            A->child1 = iD;
            D->parent = iA;
            A->aabb.Combine(C->aabb, D->aabb);
            B->aabb.Combine(A->aabb, E->aabb);
        }
        A->height = 1 + b2Max(m_nodes[A->child1].height, m_nodes[A->child2].height);
        B->height = 1 + b2Max(m_nodes[B->child1].height, m_nodes[B->child2].height);
        return iB;
    }
    // The child heights differ by at most one, so A stays on top.
    return iA;
}
