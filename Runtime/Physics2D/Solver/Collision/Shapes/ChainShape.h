#pragma once
#include "Runtime/Physics2D/Solver/Collision/Shapes/EdgeShape.h"

// A polyline whose children are edges: child i is m_vertices[i] to m_vertices[i + 1], with the
// neighbours (or the ghosts m_prevVertex and m_nextVertex at the ends) as its ghost vertices. The
// vertex array is a b2Alloc block the chain owns; Clone copies it.
class b2ChainShape : public b2Shape
{
  public:
    b2ChainShape() : b2Shape(e_chain, b2_polygonRadius) {}
    ~b2ChainShape() override;
    b2ChainShape(const b2ChainShape&) = delete;
    b2ChainShape& operator=(const b2ChainShape&) = delete;

    // Copies count >= 2 finite vertices, each farther than the linear slop from the one before;
    // false (the chain unchanged) otherwise. The end ghosts are cleared.
    bool CreateChain(const b2Vec2* vertices, int32_t count);
    void SetPrevVertex(const b2Vec2& prevVertex);
    void SetNextVertex(const b2Vec2& nextVertex);

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return m_count > 1 ? m_count - 1 : 0; }
    void GetChildEdge(b2EdgeShape* edge, int32_t index) const;
    // A chain encloses nothing.
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                 int32_t childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32_t childIndex, bool withRadius) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    float GetAABBRadius() const override { return b2RoundedAABBRadius(m_radius); }

    b2Vec2* m_vertices = nullptr;
    int32_t m_count = 0;
    b2Vec2 m_prevVertex, m_nextVertex;
    bool m_hasPrevVertex = false;
    bool m_hasNextVertex = false;
};
