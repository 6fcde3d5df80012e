// World matrices of 100,000 transforms after every local position changed: the hierarchy's one
// depth-first pass against the same computation over plain arrays (the roofline).
// Figures: release preset, `tarvo_objects_bench --benchmark_filter=WorldMatrices`.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/TransformHierarchy.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t kTransformCount = 100000;

enum TreeShape
{
    kWideTree = 0, // one root, every other node its child
    kDeepTree = 1, // one chain
};

inline int32_t ParentInShape(TreeShape shape, uint32_t node)
{
    if (node == 0)
        return -1;
    return shape == kWideTree ? 0 : static_cast<int32_t>(node) - 1;
}

inline Quaternionf SmallRotation(uint32_t i)
{
    const float angle = 0.001f * static_cast<float>(i % 97);
    return Quaternionf(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
}

// Rotation-scale columns and translation of one node, column-major 3x4.
inline void LocalAffine(const Vector3f& p, const Quaternionf& q, const Vector3f& s, float* m)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m[0] = (1.0f - (yy + zz)) * s.x;
    m[1] = (xy + wz) * s.x;
    m[2] = (xz - wy) * s.x;
    m[3] = (xy - wz) * s.y;
    m[4] = (1.0f - (xx + zz)) * s.y;
    m[5] = (yz + wx) * s.y;
    m[6] = (xz + wy) * s.z;
    m[7] = (yz - wx) * s.z;
    m[8] = (1.0f - (xx + yy)) * s.z;
    m[9] = p.x;
    m[10] = p.y;
    m[11] = p.z;
}

// A full block laid out as the engine's own builder lays out a tree.
TransformHierarchy* MakeTreeBlock(TreeShape shape)
{
    TransformHierarchy* h = TransformHierarchy::Create(kTransformCount);
    h->m_FirstFreeIndex = -1;
    // No system watches this block, whatever an earlier benchmark of the run registered: with one,
    // marking each node of the deep chain would walk its whole subtree and time the marks, not
    // the matrices.
    h->m_PositionInterest = h->m_RotationInterest = h->m_ScaleInterest = 0;
    for (uint32_t i = 0; i < kTransformCount; ++i)
    {
        TransformTRS& trs = h->m_LocalTRS[i];
        trs.position = Vector3f(0.01f * static_cast<float>(i % 13), 0.5f, 0.0f);
        trs.rotation = SmallRotation(i);
        trs.scale = Vector3f(1.0f, 1.0f, 1.0f);
        h->m_ParentIndices[i] = ParentInShape(shape, i);
        h->m_DeepChildCount[i] = shape == kWideTree ? (i == 0 ? kTransformCount : 1) : kTransformCount - i;
        h->m_Transforms[i] = nullptr;
        h->m_SystemInterested[i] = 0;
        h->m_SystemChanged[i] = 0;
        h->UpdateScaleFlags(i);
    }
    return h;
}

void BM_WorldMatrices_Hierarchy(benchmark::State& state)
{
    const TreeShape shape = static_cast<TreeShape>(state.range(0));
    TransformHierarchy* h = MakeTreeBlock(shape);
    std::vector<Matrix4x4f> world(kTransformCount);
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.001f;
        for (uint32_t i = 0; i < kTransformCount; ++i)
        {
            h->m_LocalTRS[i].position.z = step;
            h->MarkChangedSystems(i, kChangePosition);
        }
        h->CalculateAllLocalToWorldMatrices(world.data());
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
    TransformHierarchy::Destroy(h);
}
BENCHMARK(BM_WorldMatrices_Hierarchy)->Arg(kWideTree)->Arg(kDeepTree)->Unit(benchmark::kMillisecond);

// The roofline: the same local values in plain arrays, parents before children, each world
// matrix the parent's times the local one.
void BM_WorldMatrices_FlatArrays(benchmark::State& state)
{
    const TreeShape shape = static_cast<TreeShape>(state.range(0));
    std::vector<Vector3f> positions(kTransformCount);
    std::vector<Quaternionf> rotations(kTransformCount);
    std::vector<Vector3f> scales(kTransformCount, Vector3f(1.0f, 1.0f, 1.0f));
    std::vector<int32_t> parents(kTransformCount);
    for (uint32_t i = 0; i < kTransformCount; ++i)
    {
        positions[i] = Vector3f(0.01f * static_cast<float>(i % 13), 0.5f, 0.0f);
        rotations[i] = SmallRotation(i);
        parents[i] = ParentInShape(shape, i);
    }
    std::vector<Matrix4x4f> world(kTransformCount);
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.001f;
        for (uint32_t i = 0; i < kTransformCount; ++i)
            positions[i].z = step;
        for (uint32_t i = 0; i < kTransformCount; ++i)
        {
            float local[12];
            LocalAffine(positions[i], rotations[i], scales[i], local);
            Matrix4x4f& out = world[i];
            if (parents[i] < 0)
            {
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 3; ++r)
                        out.Get(r, c) = local[r + 3 * c];
            }
            else
            {
                const Matrix4x4f& p = world[parents[i]];
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 3; ++r)
                        out.Get(r, c) = p.Get(r, 0) * local[3 * c] + p.Get(r, 1) * local[3 * c + 1] +
                                        p.Get(r, 2) * local[3 * c + 2] + (c == 3 ? p.Get(r, 3) : 0.0f);
            }
            out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
            out.Get(3, 3) = 1.0f;
        }
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}
BENCHMARK(BM_WorldMatrices_FlatArrays)->Arg(kWideTree)->Arg(kDeepTree)->Unit(benchmark::kMillisecond);
} // namespace
