/*
 * Gathers moved proxy ids and the candidate pairs they produce. Creating or touching a proxy
 * buffers its id, and so does a move for which the tree returns true. UpdatePairs then queries the
 * tree with each id, and QueryCallback fills the pair buffer. Both buffers double when full and
 * never shrink.
 */
#include "Runtime/Physics2D/Solver/Collision/BroadPhase.h"

#include <cstring>

b2BroadPhase::b2BroadPhase()
{
    m_proxyCount = 0;
    m_pairCapacity = 16;
    m_pairCount = 0;
    m_pairBuffer = static_cast<b2Pair*>(b2Alloc(m_pairCapacity * static_cast<int32_t>(sizeof(b2Pair))));
    m_moveCapacity = 16;
    m_moveCount = 0;
    m_moveBuffer = static_cast<int32_t*>(b2Alloc(m_moveCapacity * static_cast<int32_t>(sizeof(int32_t))));
    m_queryProxyId = e_nullProxy;
}

b2BroadPhase::~b2BroadPhase()
{
    b2Free(m_moveBuffer);
    b2Free(m_pairBuffer);
}

int32_t b2BroadPhase::CreateProxy(const b2AABB& aabb, void* userData)
{
    const int32_t proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    BufferMove(proxyId);
    return proxyId;
}

void b2BroadPhase::DestroyProxy(int32_t proxyId)
{
    for (int32_t i = 0; i < m_moveCount; ++i)
    {
        // Nulled slots are skipped by UpdatePairs. The scan runs to the end because an id can be
        // buffered more than once.
        if (m_moveBuffer[i] == proxyId)
            m_moveBuffer[i] = e_nullProxy;
    }
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void b2BroadPhase::MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (m_tree.MoveProxy(proxyId, aabb, displacement))
        BufferMove(proxyId);
}

void b2BroadPhase::TouchProxy(int32_t proxyId)
{
    BufferMove(proxyId);
}

void b2BroadPhase::BufferMove(int32_t proxyId)
{
    if (m_moveCount == m_moveCapacity)
    {
        int32_t* oldBuffer = m_moveBuffer;
        m_moveCapacity *= 2;
        m_moveBuffer = static_cast<int32_t*>(b2Alloc(m_moveCapacity * static_cast<int32_t>(sizeof(int32_t))));
        std::memcpy(m_moveBuffer, oldBuffer, static_cast<size_t>(m_moveCount) * sizeof(int32_t));
        b2Free(oldBuffer);
    }
    // Duplicates are not checked here; the repeated pairs they cause are dropped after sorting.
    m_moveBuffer[m_moveCount++] = proxyId;
}

bool b2BroadPhase::QueryCallback(int32_t proxyId)
{
    // The tree also holds the querying proxy, so its query can find itself.
    if (proxyId == m_queryProxyId)
        return true;
    if (m_pairCount == m_pairCapacity)
    {
        b2Pair* oldBuffer = m_pairBuffer;
        m_pairCapacity *= 2;
        m_pairBuffer = static_cast<b2Pair*>(b2Alloc(m_pairCapacity * static_cast<int32_t>(sizeof(b2Pair))));
        std::memcpy(m_pairBuffer, oldBuffer, static_cast<size_t>(m_pairCount) * sizeof(b2Pair));
        b2Free(oldBuffer);
    }
    // Smaller id first makes mirrored finds identical: if 3 and 7 both moved, each query stores
    // (3, 7), and sorting makes them neighbours.
    m_pairBuffer[m_pairCount].proxyIdA = b2Min(proxyId, m_queryProxyId);
    m_pairBuffer[m_pairCount].proxyIdB = b2Max(proxyId, m_queryProxyId);
    ++m_pairCount;
    return true;
}
