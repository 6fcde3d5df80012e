#pragma once
// One proxy per fixture child in a dynamic tree, plus the ids of proxies that moved since the last
// pair search: only those are queried for new pairs, so resting bodies cost nothing.
#include "Runtime/Physics2D/Solver/Collision/DynamicTree.h"

#include <algorithm>

struct b2Pair
{
    int32_t proxyIdA; // the smaller id
    int32_t proxyIdB;
};

inline bool b2PairLessThan(const b2Pair& pair1, const b2Pair& pair2)
{
    if (pair1.proxyIdA < pair2.proxyIdA)
        return true;
    if (pair1.proxyIdA == pair2.proxyIdA)
        return pair1.proxyIdB < pair2.proxyIdB;
    return false;
}

class b2BroadPhase
{
  public:
    enum
    {
        e_nullProxy = -1
    };

    b2BroadPhase();
    ~b2BroadPhase();
    b2BroadPhase(const b2BroadPhase&) = delete;
    b2BroadPhase& operator=(const b2BroadPhase&) = delete;

    int32_t CreateProxy(const b2AABB& aabb, void* userData);
    // A buffered move of the proxy is cancelled.
    void DestroyProxy(int32_t proxyId);
    void MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement);
    // Searches the proxy's pairs at the next update.
    void TouchProxy(int32_t proxyId);

    const b2AABB& GetFatAABB(int32_t proxyId) const { return m_tree.GetFatAABB(proxyId); }
    void* GetUserData(int32_t proxyId) const { return m_tree.GetUserData(proxyId); }
    bool TestOverlap(int32_t proxyIdA, int32_t proxyIdB) const
    {
        return b2TestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
    }
    int32_t GetProxyCount() const { return m_proxyCount; }
    int32_t GetMoveCount() const { return m_moveCount; }
    int32_t GetTreeHeight() const { return m_tree.GetHeight(); }
    const b2DynamicTree& GetTree() const { return m_tree; }

    // Queries the tree for every moved proxy, then hands each distinct pair once, in id order, to
    // callback->AddPair(userDataA, userDataB). The move buffer is empty afterwards.
    template <typename T> void UpdatePairs(T* callback);

    // The tree query's receiver during UpdatePairs.
    bool QueryCallback(int32_t proxyId);

  private:
    void BufferMove(int32_t proxyId);

    b2DynamicTree m_tree;
    int32_t m_proxyCount;
    int32_t* m_moveBuffer;
    int32_t m_moveCapacity;
    int32_t m_moveCount;
    b2Pair* m_pairBuffer;
    int32_t m_pairCapacity;
    int32_t m_pairCount;
    int32_t m_queryProxyId;
};

template <typename T> void b2BroadPhase::UpdatePairs(T* callback)
{
    m_pairCount = 0;
    for (int32_t i = 0; i < m_moveCount; ++i)
    {
        m_queryProxyId = m_moveBuffer[i];
        if (m_queryProxyId == e_nullProxy)
            continue;
        const b2AABB fatAABB = m_tree.GetFatAABB(m_queryProxyId);
        m_tree.Query(this, fatAABB);
    }
    m_moveCount = 0;

    std::sort(m_pairBuffer, m_pairBuffer + m_pairCount, b2PairLessThan);

    int32_t i = 0;
    while (i < m_pairCount)
    {
        const b2Pair* primaryPair = m_pairBuffer + i;
        callback->AddPair(m_tree.GetUserData(primaryPair->proxyIdA), m_tree.GetUserData(primaryPair->proxyIdB));
        ++i;
        while (i < m_pairCount)
        {
            const b2Pair* pair = m_pairBuffer + i;
            if (pair->proxyIdA != primaryPair->proxyIdA || pair->proxyIdB != primaryPair->proxyIdB)
                break;
            ++i;
        }
    }
}
