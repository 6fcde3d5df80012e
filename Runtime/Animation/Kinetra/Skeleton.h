#pragma once
// Skeletons and their poses: a transform hierarchy in parents-first node order (node 0 the root)
// with one identifier and one optional limb-axes record per node, and poses of one `xform` (or
// `affine`) per node. The pose operations convert between local and global space for a whole pose,
// one node or a chain of ancestors, and map nodes between skeletons by identifier. They check no
// index and allocate nothing but the poses they create: a skeleton from data is checked once where
// it is built or loaded (CheckSkeleton).
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Animation/Kinetra/MathRecords.h"
#include "Runtime/Animation/Kinetra/OffsetPtr.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

namespace kinetra
{
namespace skeleton
{
// A limb's muscle frame: rotations before and after the muscle rotation, axis signs, angle limits
// (radians, lanes x, y, z), bone length and the muscle convention (0 tangent, 1 swing then roll,
// 2 roll then swing, 3 Euler).
struct BoneAxes
{
    math::float4 m_PreRotation{0.0f, 0.0f, 0.0f, 1.0f};
    math::float4 m_PostRotation{0.0f, 0.0f, 0.0f, 1.0f};
    math::float4 m_AxisSign{1.0f, 1.0f, 1.0f, 1.0f};
    math::float4 m_LimitMin{-1.0f, -1.0f, -1.0f, 0.0f};
    math::float4 m_LimitMax{1.0f, 1.0f, 1.0f, 0.0f};
    float m_BoneLength = 1.0f;
    int32_t m_Convention = 0;

    static const char* GetTypeString() { return "BoneAxes"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_PreRotation, "m_PreRotation");
        t.Transfer(m_PostRotation, "m_PostRotation");
        t.Transfer(m_AxisSign, "m_AxisSign");
        t.Transfer(m_LimitMin, "m_LimitMin");
        t.Transfer(m_LimitMax, "m_LimitMax");
        t.Transfer(m_BoneLength, "m_BoneLength");
        t.Transfer(m_Convention, "m_Convention");
    }
};

struct SkeletonNode
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    static const char* GetTypeString() { return "Node"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_ParentId, "m_ParentId");
        t.Transfer(m_AxesId, "m_AxesId");
    }
};

// The node count is m_Node's; m_ID holds as many identifiers.
struct Skeleton
{
    OffsetArray<SkeletonNode> m_Node;
    OffsetArray<uint32_t> m_ID;
    OffsetArray<BoneAxes> m_AxesArray;

    uint32_t NodeCount() const { return m_Node.m_Count; }
    int32_t Parent(int32_t node) const { return m_Node[node].m_ParentId; }
    // Null for a node without axes.
    const BoneAxes* Axes(int32_t node) const
    {
        const int32_t a = m_Node[node].m_AxesId;
        return a < 0 ? nullptr : &m_AxesArray[a];
    }

    static const char* GetTypeString() { return "Skeleton"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(m_Node, "m_Node");
        t.Transfer(m_ID, "m_ID");
        t.Transfer(m_AxesArray, "m_AxesArray");
    }
};

// One element per node, in node order (16-byte header: count and offset).
template <typename T> struct SkeletonPoseT
{
    OffsetArray<T> m_X;

    uint32_t Count() const { return m_X.m_Count; }
    T& operator[](int32_t i) const { return m_X[static_cast<size_t>(i)]; }

    static const char* GetTypeString() { return "SkeletonPose"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(m_X, "m_X"); }
};
using SkeletonPose = SkeletonPoseT<math::xform>;
using AffinePose = SkeletonPoseT<math::affine>;
static_assert(sizeof(SkeletonPose) == 16 && sizeof(AffinePose) == 16);

// A skeleton of `nodeCount` root-parented nodes without axes and `axesCount` default axes; null
// without memory. Released by DestroySkeleton (null allowed).
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);

// The invariants every operation here relies on: as many identifiers as nodes, node 0 the only
// root, every other parent below its node, every axes index -1 or inside the axes array, and
// finite axes. False with the reason otherwise.
bool CheckSkeleton(const Skeleton& skeleton, core::string& reason);
// A pose of as many elements as the skeleton has nodes, every lane finite.
bool CheckSkeletonPose(const SkeletonPose& pose, uint32_t nodeCount, core::string& reason);

// Every element the identity; no element array for a count of 0. Null without memory.
SkeletonPose* AllocateXformPose(uint32_t count, memory::Allocator& allocator);
AffinePose* AllocateAffinePose(uint32_t count, memory::Allocator& allocator);
inline SkeletonPose* AllocateXformPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return AllocateXformPose(skeleton.NodeCount(), allocator);
}
inline AffinePose* AllocateAffinePose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return AllocateAffinePose(skeleton.NodeCount(), allocator);
}
void FreeXformPose(SkeletonPose* pose, memory::Allocator& allocator);
void FreeAffinePose(AffinePose* pose, memory::Allocator& allocator);

// Elements 0 .. min(counts) - 1.
void CopyPose(const SkeletonPose& source, SkeletonPose& destination);
void PoseToAffine(const SkeletonPose& source, AffinePose& destination);
math::affine XformToAffine(const math::xform& x);
// destination[map[i]] = source[i] for i below count.
void ScatterPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map);

// The whole pose, parents first; the skeleton has at least one node.
void LocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void AffineLocalToGlobal(const Skeleton& skeleton, const AffinePose& local, AffinePose& global);
// The globals of the chain from `stop` (or the root, when stop is no ancestor) down to `node`.
void NodeLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                       int32_t stop);
// The locals of the chain from `node` up to and including `stop` (or the root).
void ChainGlobalToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                        int32_t stop);
// Rotation-only, normalised forms of the two above; t and s of the output untouched.
void NodeRotationToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                          int32_t stop);
void ChainRotationToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                          int32_t stop);
// The node's global rotation from the local pose, mirrored by the sign of each ancestor's scale;
// not normalised.
float4 AccumulateGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);

// The first node with that identifier, -1 when none.
int32_t FindNodeById(const Skeleton& skeleton, uint32_t id);
// out[i] = FindNodeById(target, source identifier i) for every source node.
void MapNodesById(int32_t* out, const Skeleton& source, const Skeleton& target);
// out[j] = the last source node i with map[i] = j, -1 when none, for every target node.
void InvertNodeMap(int32_t* out, const int32_t* map, const Skeleton& source, const Skeleton& target);
} // namespace skeleton
} // namespace kinetra
