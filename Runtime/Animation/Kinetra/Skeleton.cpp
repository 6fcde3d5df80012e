/*
 * Creates, checks and frees skeletons and poses, and moves poses between local and global space.
 * The conversions lean on the node order that CheckSkeleton enforces, a parent index below its
 * child's, so one forward pass finds each parent's global already written. Whole-pose functions
 * run that pass, the node and chain functions follow parent links up to a stop node, and the
 * rotation forms touch just the quaternions. Indexing is unchecked in the conversions, so a
 * skeleton has to pass CheckSkeleton, and poses have to match its node count, before they are
 * used.
 */
#include "Runtime/Animation/Kinetra/Skeleton.h"

#include "Runtime/Animation/Kinetra/PoseMath.h"
#include "Runtime/Core/Format/Format.h"

#include <cmath>
#include <new>

namespace kinetra
{
namespace skeleton
{
using namespace pose;

namespace
{
bool Finite(const math::float4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
bool Finite(const math::float3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Allocates the header and then its element array; if the array fails the header is released, so
// the caller gets a whole pose or null.
template <typename T> SkeletonPoseT<T>* AllocatePose(uint32_t count, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(SkeletonPoseT<T>), 8);
    if (header == nullptr)
        return nullptr;
    SkeletonPoseT<T>* pose = new (header) SkeletonPoseT<T>();
    if (!ResizeOffsetArray(pose->m_X, count, &allocator))
    {
        allocator.Deallocate(header);
        return nullptr;
    }
    return pose;
}
template <typename T> void FreePose(SkeletonPoseT<T>* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    // The array goes first: its address is read from the header that the next line frees.
    allocator.Deallocate(pose->m_X.data());
    allocator.Deallocate(pose);
}

// The columns of c are turned by p's three columns, and c's translation is turned the same way
// before p's is added. The fourth lanes of c take no part, as apply reads just x, y and z.
math::affine ComposeAffine(const math::affine& p, const math::affine& c)
{
    const float4 m0 = Load(p.m0), m1 = Load(p.m1), m2 = Load(p.m2);
    auto apply = [&](const math::float4& v) { return m0 * Splat(v.x) + m1 * Splat(v.y) + m2 * Splat(v.z); };
    math::affine r;
    Store(r.m0, apply(c.m0));
    Store(r.m1, apply(c.m1));
    Store(r.m2, apply(c.m2));
    Store(r.t, Load(p.t) + apply(c.t));
    return r;
}
} // namespace

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(Skeleton), alignof(Skeleton));
    if (memory == nullptr)
        return nullptr;
    Skeleton* s = new (memory) Skeleton();
    if (!ResizeOffsetArray(s->m_Node, nodeCount, &allocator) || !ResizeOffsetArray(s->m_ID, nodeCount, &allocator) ||
        !ResizeOffsetArray(s->m_AxesArray, axesCount, &allocator))
    {
        // Runs on a partly built skeleton and releases whatever arrays were made before the
        // failure.
        DestroySkeleton(s, allocator);
        return nullptr;
    }
    return s;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    allocator.Deallocate(skeleton->m_Node.data());
    allocator.Deallocate(skeleton->m_ID.data());
    allocator.Deallocate(skeleton->m_AxesArray.data());
    allocator.Deallocate(skeleton);
}

bool CheckSkeleton(const Skeleton& skeleton, core::string& reason)
{
    const uint32_t n = skeleton.NodeCount();
    if (skeleton.m_ID.size() != n)
    {
        reason = Format("%u node identifiers for %u nodes", skeleton.m_ID.size(), n);
        return false;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        const SkeletonNode& node = skeleton.m_Node[i];
        // Node 3, for example, may have parent 0, 1 or 2. The sign is tested before the cast,
        // since a negative index cast to unsigned would become a huge one.
        const bool parentOk = i == 0 ? node.m_ParentId == -1 : node.m_ParentId >= 0 && uint32_t(node.m_ParentId) < i;
        if (!parentOk)
        {
            reason = Format("node %u has parent %d (parents come first, node 0 is the root)", i, node.m_ParentId);
            return false;
        }
        if (node.m_AxesId < -1 || (node.m_AxesId >= 0 && uint32_t(node.m_AxesId) >= skeleton.m_AxesArray.size()))
        {
            reason = Format("node %u has axes index %d of %u", i, node.m_AxesId, skeleton.m_AxesArray.size());
            return false;
        }
    }
    for (uint32_t a = 0; a < skeleton.m_AxesArray.size(); ++a)
    {
        const BoneAxes& axes = skeleton.m_AxesArray[a];
        if (!Finite(axes.m_PreRotation) || !Finite(axes.m_PostRotation) || !Finite(axes.m_AxisSign) ||
            !Finite(axes.m_LimitMin) || !Finite(axes.m_LimitMax) || !std::isfinite(axes.m_BoneLength) ||
            axes.m_Convention < 0 || axes.m_Convention > 3)
        {
            reason = Format("bone axes %u are not finite or have convention %d", a, axes.m_Convention);
            return false;
        }
    }
    return true;
}

bool CheckSkeletonPose(const SkeletonPose& pose, uint32_t nodeCount, core::string& reason)
{
    // The count comes first, so the loop below cannot index past the pose's elements.
    if (pose.Count() != nodeCount)
    {
        reason = Format("a pose of %u elements for %u nodes", pose.Count(), nodeCount);
        return false;
    }
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const math::xform& x = pose.m_X[i];
        if (!Finite(x.t) || !Finite(x.q) || !Finite(x.s))
        {
            reason = Format("pose element %u is not finite", i);
            return false;
        }
    }
    return true;
}

SkeletonPose* AllocateXformPose(uint32_t count, memory::Allocator& allocator)
{
    SkeletonPose* pose = AllocatePose<math::xform>(count, allocator);
    // The fourth lanes are set as Identity() in the pose arithmetic has them. Compose multiplies
    // the scale lanes (1 · 1 stays 1) and adds the scaled translation lane (0 + 1 · 0 stays 0), so
    // composing leaves them unchanged.
    if (pose != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            pose->m_X[i].t.unused = 0.0f, pose->m_X[i].s.unused = 1.0f;
    return pose;
}
AffinePose* AllocateAffinePose(uint32_t count, memory::Allocator& allocator)
{
    return AllocatePose<math::affine>(count, allocator);
}
void FreeXformPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    FreePose(pose, allocator);
}
void FreeAffinePose(AffinePose* pose, memory::Allocator& allocator)
{
    FreePose(pose, allocator);
}

void CopyPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t n = source.Count() < destination.Count() ? source.Count() : destination.Count();
    for (uint32_t i = 0; i < n; ++i)
        destination.m_X[i] = source.m_X[i];
}

math::affine XformToAffine(const math::xform& x)
{
    // Each column is a rotated unit axis times its scale, which holds for a unit quaternion. A
    // quarter turn about z, q = (0, 0, 0.7071, 0.7071), with scale (2, 1, 1) gives m0 = (0, 1, 0)
    // · 2 = (0, 2, 0).
    const float qx = x.q.x, qy = x.q.y, qz = x.q.z, qw = x.q.w;
    math::affine a;
    Store(a.m0,
          float4(1.0f - 2.0f * (qy * qy + qz * qz), 2.0f * (qx * qy + qw * qz), 2.0f * (qx * qz - qw * qy), 0.0f) *
              Splat(x.s.x));
    Store(a.m1,
          float4(2.0f * (qx * qy - qw * qz), 1.0f - 2.0f * (qx * qx + qz * qz), 2.0f * (qy * qz + qw * qx), 0.0f) *
              Splat(x.s.y));
    Store(a.m2,
          float4(2.0f * (qx * qz + qw * qy), 2.0f * (qy * qz - qw * qx), 1.0f - 2.0f * (qx * qx + qy * qy), 0.0f) *
              Splat(x.s.z));
    a.t = {x.t.x, x.t.y, x.t.z, x.t.unused};
    return a;
}

void PoseToAffine(const SkeletonPose& source, AffinePose& destination)
{
    const uint32_t n = source.Count() < destination.Count() ? source.Count() : destination.Count();
    for (uint32_t i = 0; i < n; ++i)
        destination.m_X[i] = XformToAffine(source.m_X[i]);
}

// Each map entry below count must be a valid destination index, as -1 is not skipped here; when
// two entries name the same element, the later source wins.
void ScatterPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map)
{
    for (uint32_t i = 0; i < count; ++i)
        destination[map[i]] = source.m_X[i];
}

void LocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    const SkeletonNode* nodes = skeleton.m_Node.data();
    const math::xform* l = local.m_X.data();
    math::xform* g = global.m_X.data();
    // The root has no parent to compose with, so it is copied and the loop starts at 1. Each local
    // is read before its global is stored, so both arguments may be the same pose.
    g[0] = l[0];
    const uint32_t n = skeleton.NodeCount();
    for (uint32_t i = 1; i < n; ++i)
        Store(g[i], Compose(Load(g[nodes[i].m_ParentId]), Load(l[i])));
}

void AffineLocalToGlobal(const Skeleton& skeleton, const AffinePose& local, AffinePose& global)
{
    global.m_X[0] = local.m_X[0];
    const uint32_t n = skeleton.NodeCount();
    for (uint32_t i = 1; i < n; ++i)
        global.m_X[i] = ComposeAffine(global[skeleton.Parent(int32_t(i))], local.m_X[i]);
}

void NodeLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                       int32_t stop)
{
    const int32_t parent = skeleton.Parent(node);
    if (parent < 0)
    {
        global[node] = local[node];
        return;
    }
    // The recursion climbs first and composes on the way back, so a parent's global is fresh
    // before its child reads it. At stop the climb ends and the global of stop's parent is used as
    // it stands: it has to be right already.
    if (node != stop)
        NodeLocalToGlobal(skeleton, local, global, parent, stop);
    Store(global[node], Compose(Load(global[parent]), Load(local[node])));
}

void ChainGlobalToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                        int32_t stop)
{
    for (;;)
    {
        const int32_t parent = skeleton.Parent(node);
        if (parent < 0)
        {
            local[node] = global[node];
            return;
        }
        // Each step reads the globals of node and parent and writes node's local. Going upwards,
        // later steps no longer read the element just written, so the two poses may be one.
        Store(local[node], InverseCompose(Load(global[node]), Load(global[parent])));
        if (node == stop)
            return;
        node = parent;
    }
}

void NodeRotationToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                          int32_t stop)
{
    const int32_t parent = skeleton.Parent(node);
    if (parent < 0)
    {
        global[node].q = local[node].q;
        return;
    }
    if (node != stop)
        NodeRotationToGlobal(skeleton, local, global, parent, stop);
    // Ancestor scale plays no part here, mirrored or not, unlike in AccumulateGlobalRotation.
    // Normalising at each level keeps the length from drifting down the chain.
    Store(global[node].q, Normalise(Multiply(Load(global[parent].q), Load(local[node].q))));
}

void ChainRotationToLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                          int32_t stop)
{
    for (;;)
    {
        const int32_t parent = skeleton.Parent(node);
        if (parent < 0)
        {
            local[node].q = global[node].q;
            return;
        }
        // For a parent that is not of unit length the conjugate differs from the inverse by a
        // positive factor, which Normalise removes.
        Store(local[node].q, Normalise(Multiply(Conjugate(Load(global[parent].q)), Load(global[node].q))));
        if (node == stop)
            return;
        node = parent;
    }
}

float4 AccumulateGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    float4 c = Load(local[node].q);
    for (int32_t p = skeleton.Parent(node); p >= 0; p = skeleton.Parent(p))
    {
        const math::float3& s = local[p].s;
        // The sign bits of the scale lanes; a lane of c flips when the other two differ in sign.
        const bool nx = std::signbit(s.x), ny = std::signbit(s.y), nz = std::signbit(s.z);
        // A scale of (-1, 1, 1) flips the y and z lanes of c and leaves x, which is the rotation
        // seen through that mirror. With all three scales negative no lane flips. signbit counts
        // -0.0 as negative.
        const float4 flip(ny != nz ? -0.0f : 0.0f, nx != nz ? -0.0f : 0.0f, nx != ny ? -0.0f : 0.0f, 0.0f);
        c = Multiply(Load(local[p].q), BitXor(c, flip));
    }
    return c;
}

int32_t FindNodeById(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t n = skeleton.NodeCount();
    for (uint32_t i = 0; i < n; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

void MapNodesById(int32_t* out, const Skeleton& source, const Skeleton& target)
{
    const uint32_t n = source.NodeCount();
    for (uint32_t i = 0; i < n; ++i)
        out[i] = FindNodeById(target, source.m_ID[i]);
}

// The out array needs one entry per target node. With three target nodes and map {2, -1, 2} the
// result is {-1, -1, 2}: source 0 is written first and then replaced by source 2.
void InvertNodeMap(int32_t* out, const int32_t* map, const Skeleton& source, const Skeleton& target)
{
    for (uint32_t j = 0; j < target.NodeCount(); ++j)
        out[j] = -1;
    for (uint32_t i = 0; i < source.NodeCount(); ++i)
        if (map[i] != -1)
            out[map[i]] = int32_t(i);
}
} // namespace skeleton
} // namespace kinetra
