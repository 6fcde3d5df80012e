/*
 * Keeps a whole tree of transforms in one allocated block of parallel arrays indexed by node, and
 * computes world-space values from the local position, rotation and scale held there. The next and
 * previous links thread each subtree as a contiguous depth-first run whose length is its deep
 * child count, so subtree work is a counted walk along the links. Unused nodes sit on a free list
 * built from those same links. Forward queries climb the parent indices from node to root; inverse
 * queries replay the chain root first. Setters compare, store the local value, then mark the
 * systems interested in the change.
 */
#include "Runtime/Objects/TransformHierarchy.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"

#include <cmath>
#include <cstring>
#include <new>

namespace transform_hierarchy_detail
{
// Rounds up to the next multiple of a power-of-two alignment; other alignments break the mask. For
// example 70 with 16 gives 85 & ~15 = 80, and 80 stays 80.
inline size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

inline Vector3f Mul(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

// Reads the sign bit instead of comparing with zero, so -0.0 counts as negative. Mirroring
// therefore survives a scale that has shrunk to negative zero.
inline bool SignBit(float f)
{
    return std::signbit(f);
}

// Column-major 3x3 (element (r, c) at r + 3c), kept local so the walks stay inline.
struct M3
{
    float m[9];

    // Builds R(q) * S(s): each column is a rotated axis multiplied by that axis's scale, so scale
    // acts before rotation. The formula assumes a unit quaternion; any other length adds an
    // unwanted scale or skew.
    static M3 FromRotationScale(const Quaternionf& q, const Vector3f& s)
    {
        const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
        const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
        const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
        const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
        M3 r;
        r.m[0] = (1.0f - (yy + zz)) * s.x;
        r.m[1] = (xy + wz) * s.x;
        r.m[2] = (xz - wy) * s.x;
        r.m[3] = (xy - wz) * s.y;
        r.m[4] = (1.0f - (xx + zz)) * s.y;
        r.m[5] = (yz + wx) * s.y;
        r.m[6] = (xz + wy) * s.z;
        r.m[7] = (yz - wx) * s.z;
        r.m[8] = (1.0f - (xx + yy)) * s.z;
        return r;
    }
    // S(s) * R(q): rows scaled.
    static M3 FromScaleRotation(const Vector3f& s, const Quaternionf& q)
    {
        // Start from the pure rotation, since passing s here would scale the columns, which is the
        // opposite order of operations.
        M3 r = FromRotationScale(q, Vector3f(1.0f, 1.0f, 1.0f));
        for (int c = 0; c < 3; ++c)
        {
            r.m[3 * c + 0] *= s.x;
            r.m[3 * c + 1] *= s.y;
            r.m[3 * c + 2] *= s.z;
        }
        return r;
    }
    // The right-hand matrix acts first on a vector, so a parent's matrix belongs on the left of
    // its child's.
    M3 operator*(const M3& b) const
    {
        M3 r;
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                r.m[row + 3 * c] = m[row] * b.m[3 * c] + m[row + 3] * b.m[3 * c + 1] + m[row + 6] * b.m[3 * c + 2];
        return r;
    }
    Vector3f operator*(const Vector3f& v) const
    {
        return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                        m[2] * v.x + m[5] * v.y + m[8] * v.z);
    }
    void To(Matrix3x3f& out) const
    {
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                out.Get(row, c) = m[row + 3 * c];
    }
    static M3 From(const Matrix3x3f& in)
    {
        M3 r;
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                r.m[row + 3 * c] = in.Get(row, c);
        return r;
    }
};

// Affine 3x4: linear part and translation.
struct Affine
{
    // The linear part carries rotation, scale and any shear that stacked non-uniform scales
    // produce, which a single position, rotation and scale could not hold.
    M3 a;
    Vector3f t;

    // Applies b first and then this: b's translation passes through this linear part before this
    // translation is added. With a linear part of 2 and t.x = 1, a b.t.x of 3 becomes 2 * 3 + 1 =
    // 7.
    Affine operator*(const Affine& b) const { return {a * b.a, a * b.t + t}; }
    void To(Matrix4x4f& out) const
    {
        for (int c = 0; c < 3; ++c)
        {
            for (int row = 0; row < 3; ++row)
                out.Get(row, c) = a.m[row + 3 * c];
            out.Get(3, c) = 0.0f;
        }
        out.Get(0, 3) = t.x;
        out.Get(1, 3) = t.y;
        out.Get(2, 3) = t.z;
        out.Get(3, 3) = 1.0f;
    }
};

// The chain node, parent, ..., root, walked root first. Deep trees do not recurse.
class AncestorPath
{
  public:
    // Collects indices while climbing, so the order stored is node first and root last. A start of
    // -1 gives an empty path, which is what the parent of a root yields.
    AncestorPath(const TransformHierarchy& h, int32_t node) : m_Heap(kMemTempAlloc), m_Count(0)
    {
        for (int32_t x = node; x != -1; x = h.m_ParentIndices[x])
        {
            if (m_Count < kInline)
                m_Inline[m_Count] = x;
            else
            {
                // On the 65th entry the 64 inline indices are copied to the heap first, so from
                // then on the heap alone holds the full path and FromRoot needs just one array.
                if (m_Heap.empty())
                    m_Heap.assign(m_Inline, m_Inline + kInline);
                m_Heap.push_back(x);
            }
            ++m_Count;
        }
    }
    size_t Count() const { return m_Count; }
    // i = 0 is the root.
    int32_t FromRoot(size_t i) const
    {
        // Reverses the climbing order. With three entries (node, parent, root), i = 0 reads slot
        // 2, the root, and i = 2 reads slot 0, the node. The index i must be below Count(), or the
        // unsigned subtraction wraps.
        const size_t k = m_Count - 1 - i;
        return m_Count <= kInline ? m_Inline[k] : m_Heap[k];
    }

  private:
    static const size_t kInline = 64;
    int32_t m_Inline[kInline];
    dynamic_array<int32_t> m_Heap;
    size_t m_Count;
};

// Applies just the signs of a scale to a direction, leaving its length alone. This is its own
// inverse, so the forward and inverse direction walks can share it.
inline Vector3f FlipNegative(const Vector3f& d, const Vector3f& s)
{
    return Vector3f(SignBit(s.x) ? -d.x : d.x, SignBit(s.y) ? -d.y : d.y, SignBit(s.z) ? -d.z : d.z);
}

// Stores the Transform pointer rather than a node index, so delivery does not have to look
// anything up in the hierarchy after the walk.
struct ChangedMessage
{
    Transform* transform;
    uint32_t flags;
};
} // namespace transform_hierarchy_detail

using namespace transform_hierarchy_detail;

// Divides by the length, or returns identity when the squared length is not above 1e-30. A NaN
// component also ends in identity, because the comparison is then false.
Quaternionf NormalizeSafeRotation(const Quaternionf& q)
{
    const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (s > 1e-30f)
    {
        const float l = std::sqrt(s);
        return Quaternionf(q.x / l, q.y / l, q.z / l, q.w / l);
    }
    return Quaternionf::identity();
}

// Conjugates a rotation by the signs of a scale, which is how a child's rotation appears through a
// mirrored parent. A component flips when the signs of the other two axes differ: a scale of (-1,
// 1, 1) turns (x, y, z, w) into (x, -y, -z, w). Negating all three axes changes nothing, and
// applying the same scale twice restores the input.
Quaternionf MirrorRotation(const Quaternionf& q, const Vector3f& s)
{
    const bool nx = SignBit(s.x), ny = SignBit(s.y), nz = SignBit(s.z);
    return Quaternionf(ny != nz ? -q.x : q.x, nx != nz ? -q.y : q.y, nx != ny ? -q.z : q.z, q.w);
}

// Treats an axis with magnitude below 1e-9 as having an inverse of 1, which avoids dividing by
// zero. A scale of (2, 0, -4) gives (0.5, 1, -0.25), so a flattened axis passes through unscaled
// and cannot be recovered by an inverse.
Vector3f InverseScaleSafe(const Vector3f& s)
{
    return Vector3f(std::fabs(s.x) < 1e-9f ? 1.0f : 1.0f / s.x, std::fabs(s.y) < 1e-9f ? 1.0f : 1.0f / s.y,
                    std::fabs(s.z) < 1e-9f ? 1.0f : 1.0f / s.z);
}

// One ancestor's step of the inverse walks, taking a point or a rotation into its local space.
Vector3f IntoLocalPoint(const TransformTRS& trs, const Vector3f& v)
{
    return Mul(InverseScaleSafe(trs.scale), RotateVectorByQuat(Conjugate(trs.rotation), v - trs.position));
}

// Inverse of the step in GetRotation, rotation * MirrorRotation(child, scale): the rotation is
// removed first, and mirroring a second time cancels the first.
Quaternionf IntoLocalRotation(const TransformTRS& trs, const Quaternionf& q)
{
    return MirrorRotation(Conjugate(trs.rotation) * q, trs.scale);
}

// Lays out the header and all per-node arrays in one block, sized in a first pass of offsets and
// then pointed into. The arrays go from the strictest alignment to the loosest (16-byte records,
// pointers, 32-bit values, bytes), so no padding is needed between them. A new member array has to
// respect that order. A capacity of 0 is raised to 1 so the free list has at least one node.
TransformHierarchy* TransformHierarchy::Create(uint32_t capacity)
{
    if (capacity == 0)
        capacity = 1;
    const size_t c = capacity;
    // One bit per node, rounded up to whole words: 32 nodes need one word, 33 need two.
    const size_t words = (c + 31) / 32;
    size_t offset = AlignUp(sizeof(TransformHierarchy), 16);
    const size_t trsOffset = offset;
    // Each TransformTRS gets a 48-byte stride here, so the type's size must match or the arrays
    // that follow would overlap it.
    offset += 48 * c;
    const size_t transformsOffset = offset;
    offset += sizeof(Transform*) * c;
    const size_t renderersOffset = offset;
    offset += sizeof(Renderer*) * c;
    const size_t parentOffset = offset;
    offset += 4 * c;
    const size_t deepOffset = offset;
    offset += 4 * c;
    const size_t messageOffset = offset;
    offset += 4 * words;
    const size_t u32Offset = offset; // scale flags, changed, interested, hierarchy-interested, next, prev
    offset += 4 * c * 6;
    const size_t pendingOffset = offset;
    offset += c;

    char* block = static_cast<char*>(MallocWithLabel(offset, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
    // Constructs just the header in place. The arrays behind it are raw memory.
    TransformHierarchy* h = new (block) TransformHierarchy();
    h->m_Capacity = capacity;
    h->m_LocalTRS = reinterpret_cast<TransformTRS*>(block + trsOffset);
    h->m_Transforms = reinterpret_cast<Transform**>(block + transformsOffset);
    h->m_Renderers = reinterpret_cast<Renderer**>(block + renderersOffset);
    h->m_ParentIndices = reinterpret_cast<int32_t*>(block + parentOffset);
    h->m_DeepChildCount = reinterpret_cast<uint32_t*>(block + deepOffset);
    h->m_HasTransformChangedMessage = reinterpret_cast<uint32_t*>(block + messageOffset);
    uint32_t* u32 = reinterpret_cast<uint32_t*>(block + u32Offset);
    h->m_ScaleFlags = u32;
    h->m_SystemChanged = u32 + c;
    h->m_SystemInterested = u32 + 2 * c;
    h->m_HierarchySystemInterested = u32 + 3 * c;
    h->m_NextIndices = reinterpret_cast<int32_t*>(u32 + 4 * c);
    h->m_PrevIndices = reinterpret_cast<int32_t*>(u32 + 5 * c);
    h->m_PendingChangeFlags = reinterpret_cast<uint8_t*>(block + pendingOffset);
    // These two arrays start cleared. The other per-node values stay undefined until a node is
    // filled, as MoveNode and CopyNodeForClone do, with RebindTransforms supplying the parent
    // index.
    memset(h->m_HasTransformChangedMessage, 0, 4 * words);
    memset(h->m_Renderers, 0, sizeof(Renderer*) * c);

    // Chains all nodes in index order into the free list: with capacity 3, next is 1, 2, -1 and
    // previous is -1, 0, 1. CopySubtree relies on this initial order.
    for (uint32_t i = 0; i < capacity; ++i)
    {
        h->m_NextIndices[i] = static_cast<int32_t>(i) + 1;
        h->m_PrevIndices[i] = static_cast<int32_t>(i) - 1;
    }
    h->m_NextIndices[capacity - 1] = -1;
    h->m_FirstFreeIndex = 0;
    // A negative index means the hierarchy is not registered with the change dispatch; Destroy
    // tests for that.
    h->m_ChangeListIndex = -1;
    h->m_CombinedSystemChanged = 0;
    h->m_MarkVersion = 0;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    // With no dispatch present the interest masks are 0.
    h->m_PositionInterest = dispatch != nullptr ? dispatch->GetKindMask(0) : 0;
    h->m_RotationInterest = dispatch != nullptr ? dispatch->GetKindMask(1) : 0;
    h->m_ScaleInterest = dispatch != nullptr ? dispatch->GetKindMask(2) : 0;
    NoteTransformStructureChange();
    return h;
}

// Unregisters from the change dispatch before freeing, so the dispatch does not keep a reference
// to released memory. The header sits at the start of the block, so one free releases the arrays
// too. Null is accepted. The Transform objects are not touched.
void TransformHierarchy::Destroy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    NoteTransformStructureChange();
    if (hierarchy->m_ChangeListIndex >= 0)
    {
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
            dispatch->RemoveHierarchy(*hierarchy);
    }
    FreeWithLabel(hierarchy, kMemDefault);
}

// Transfers a node's data to another slot but leaves out links and parent index, which depend on
// the destination: the copying caller handles the chain and RebindTransforms the parents. Change
// bits already set are kept, and the new bits are added just where a system is interested.
void TransformHierarchy::MoveNode(TransformHierarchy& src, uint32_t s, TransformHierarchy& dst, uint32_t d,
                                  uint32_t bits)
{
    dst.m_LocalTRS[d] = src.m_LocalTRS[s];
    dst.m_ScaleFlags[d] = src.m_ScaleFlags[s];
    dst.m_DeepChildCount[d] = src.m_DeepChildCount[s];
    dst.m_Transforms[d] = src.m_Transforms[s];
    dst.m_Renderers[d] = src.m_Renderers[s];
    dst.SetChangedMessage(d, src.HasChangedMessage(s));
    dst.m_SystemInterested[d] = src.m_SystemInterested[s];
    dst.m_HierarchySystemInterested[d] = src.m_HierarchySystemInterested[s];
    dst.m_PendingChangeFlags[d] = 0;
    dst.m_SystemChanged[d] = src.m_SystemChanged[s] | (bits & src.m_SystemInterested[s]);
    dst.m_CombinedSystemChanged |= dst.m_SystemChanged[d];
    dst.NoteMarkChange();
}

// Unlike MoveNode, the changed and interested masks are both set to bits instead of inherited, so
// change state of the source does not leak into the clone. The transform entry still points at the
// source's Transform; running RebindTransforms before it is replaced would re-point the source
// itself.
void TransformHierarchy::CopyNodeForClone(TransformHierarchy& src, uint32_t s, TransformHierarchy& dst, uint32_t d,
                                          uint32_t bits)
{
    dst.m_LocalTRS[d] = src.m_LocalTRS[s];
    dst.m_ScaleFlags[d] = src.m_ScaleFlags[s];
    dst.m_DeepChildCount[d] = src.m_DeepChildCount[s];
    dst.m_Transforms[d] = src.m_Transforms[s];
    // The clone's renderers link themselves when they join the scene.
    dst.m_Renderers[d] = nullptr;
    dst.SetChangedMessage(d, src.HasChangedMessage(s));
    dst.m_PendingChangeFlags[d] = 0;
    dst.m_SystemChanged[d] = bits;
    dst.m_SystemInterested[d] = bits;
    dst.m_HierarchySystemInterested[d] = 0;
    dst.NoteMarkChange();
}

// Fills a freshly created hierarchy, whose free list is still in index order, so the subtree's
// depth-first order becomes indices 0 to n - 1 with its top as root 0. For n = 3 in a capacity of
// 5, nodes 0 to 2 are used, the link from 2 is cut and the free list starts at 3. The capacity
// must be at least n.
void TransformHierarchy::CopySubtree(TransformHierarchy& src, uint32_t srcNode, TransformHierarchy& dst, uint32_t bits,
                                     bool forClone)
{
    const uint32_t n = src.m_DeepChildCount[srcNode];
    dst.m_FirstFreeIndex = dst.m_NextIndices[n - 1];
    if (dst.m_FirstFreeIndex != -1)
        dst.m_PrevIndices[dst.m_FirstFreeIndex] = -1;
    dst.m_NextIndices[n - 1] = -1;
    int32_t x = static_cast<int32_t>(srcNode);
    for (uint32_t i = 0; i < n; ++i, x = src.m_NextIndices[x])
    {
        if (forClone)
            CopyNodeForClone(src, static_cast<uint32_t>(x), dst, i, bits);
        else
            MoveNode(src, static_cast<uint32_t>(x), dst, i, bits);
    }
}

// Takes the first n nodes of the free list as they come, so indices may be scattered while their
// links still follow depth-first order. The free list must hold at least n nodes. The run is
// returned detached through first and last, ready for LinkAfter.
void TransformHierarchy::CopySubtreeToFreeNodes(TransformHierarchy& src, uint32_t srcNode, TransformHierarchy& dst,
                                                int32_t& first, int32_t& last, uint32_t bits, bool forClone)
{
    const uint32_t n = src.m_DeepChildCount[srcNode];
    first = dst.m_FirstFreeIndex;
    int32_t d = first;
    int32_t x = static_cast<int32_t>(srcNode);
    last = -1;
    for (uint32_t i = 0; i < n; ++i, x = src.m_NextIndices[x])
    {
        if (forClone)
            CopyNodeForClone(src, static_cast<uint32_t>(x), dst, static_cast<uint32_t>(d), bits);
        else
            MoveNode(src, static_cast<uint32_t>(x), dst, static_cast<uint32_t>(d), bits);
        last = d;
        d = dst.m_NextIndices[d];
    }
    // Whatever follows the last node taken becomes the new free list, or -1 when all were used.
    dst.m_FirstFreeIndex = d;
    if (d != -1)
        dst.m_PrevIndices[d] = -1;
    dst.m_NextIndices[last] = -1;
}

// Points each Transform at its new slot and derives parent indices from the Transform objects.
// Depth-first order matters: a parent is rebound before its children, so the index read from it is
// already the new one. If start is not the root, its parent must already be bound to this
// hierarchy.
void TransformHierarchy::RebindTransforms(TransformHierarchy& h, uint32_t start)
{
    const uint32_t n = h.m_DeepChildCount[start];
    int32_t x = static_cast<int32_t>(start);
    for (uint32_t i = 0; i < n; ++i, x = h.m_NextIndices[x])
    {
        Transform* t = h.m_Transforms[x];
        t->SetTransformAccessInternal(&h, static_cast<uint32_t>(x));
        Transform* father = t->GetParent();
        // Index 0 is reserved for the root, so it gets no parent whatever its Transform reports.
        if (x == 0)
            h.m_ParentIndices[x] = -1;
        else
            h.m_ParentIndices[x] = static_cast<int32_t>(father->GetTransformAccess().index);
    }
}

// Splices a detached run directly behind node. To keep subtrees contiguous, node must be the new
// parent itself or the last node of one of its child subtrees. Deep child counts are left to
// AddToDeepChildCount.
void TransformHierarchy::LinkAfter(TransformHierarchy& h, uint32_t node, int32_t first, int32_t last)
{
    const int32_t old = h.m_NextIndices[node];
    h.m_NextIndices[node] = first;
    h.m_PrevIndices[first] = static_cast<int32_t>(node);
    h.m_NextIndices[last] = old;
    if (old != -1)
        h.m_PrevIndices[old] = last;
}

// Adjusts node and all its ancestors, since each count includes the node itself and everything
// below it. Parent indices must be valid when this runs; a negative delta removes nodes.
void TransformHierarchy::AddToDeepChildCount(TransformHierarchy& h, int32_t node, int32_t delta)
{
    for (int32_t x = node; x != -1; x = h.m_ParentIndices[x])
        h.m_DeepChildCount[x] = static_cast<uint32_t>(static_cast<int32_t>(h.m_DeepChildCount[x]) + delta);
    h.NoteMarkChange();
}

// Follows count - 1 links, so a leaf, whose count is 1, returns itself.
int32_t TransformHierarchy::GetLastNodeOfSubtree(uint32_t node) const
{
    int32_t x = static_cast<int32_t>(node);
    for (uint32_t i = 1; i < m_DeepChildCount[node]; ++i)
        x = m_NextIndices[x];
    return x;
}

// Cuts the run out and joins its neighbours, keeping the links inside it intact. The last node has
// to be found first, while the links and the count still describe the subtree. Ancestors' counts
// and the parent indices stay as they were.
int32_t TransformHierarchy::UnlinkSubtree(uint32_t node)
{
    const int32_t last = GetLastNodeOfSubtree(node);
    const int32_t before = m_PrevIndices[node];
    const int32_t after = m_NextIndices[last];
    if (before != -1)
        m_NextIndices[before] = after;
    if (after != -1)
        m_PrevIndices[after] = before;
    m_PrevIndices[node] = -1;
    m_NextIndices[last] = -1;
    return last;
}

void TransformHierarchy::FreeSubtreeNodes(uint32_t node)
{
    // A free node links no renderer: the renderers may go before the node is used again.
    const uint32_t n = m_DeepChildCount[node];
    int32_t x = static_cast<int32_t>(node);
    for (uint32_t i = 0; i < n; ++i, x = m_NextIndices[x])
        m_Renderers[x] = nullptr;
    // The whole run goes to the front of the free list in one splice, so these nodes are the next
    // to be reused, in their depth-first order.
    const int32_t last = UnlinkSubtree(node);
    m_NextIndices[last] = m_FirstFreeIndex;
    if (m_FirstFreeIndex != -1)
        m_PrevIndices[m_FirstFreeIndex] = last;
    m_PrevIndices[node] = -1;
    m_FirstFreeIndex = static_cast<int32_t>(node);
}

// Merges flags from node to root. Mirroring combines by exclusive or, so two mirrored levels
// cancel and three do not; the other flags accumulate by or.
uint32_t TransformHierarchy::CombinedScaleFlags(uint32_t node) const
{
    uint32_t f = ScaleFlags(node);
    for (int32_t a = m_ParentIndices[node]; a != -1; a = m_ParentIndices[a])
    {
        const uint32_t af = ScaleFlags(a);
        f = ((f | af) & ~uint32_t(kScaleMirrored)) | ((f ^ af) & kScaleMirrored);
    }
    // One non-uniform level outweighs any uniform one, so the result does not carry both flags.
    if ((f & kScaleNonUniform) != 0)
        f &= ~uint32_t(kScaleUniform);
    return f;
}

// Each node records just the bits its interested systems ask for. The hierarchy-wide mask receives
// the union, so it covers what was set on the nodes.
void TransformHierarchy::MarkChangedSubtree(uint32_t node, uint32_t mask)
{
    const uint32_t n = m_DeepChildCount[node];
    uint32_t combined = 0;
    int32_t x = static_cast<int32_t>(node);
    for (uint32_t i = 0; i < n; ++i, x = m_NextIndices[x])
    {
        const uint32_t bits = mask & m_SystemInterested[x];
        m_SystemChanged[x] |= bits;
        combined |= bits;
    }
    m_CombinedSystemChanged |= combined;
}

// Gives the same bits as marking each entry in turn, but walks a nested subtree once when its
// ancestor is listed earlier. If the descendant comes first, it is walked twice, which is harmless
// because bits are merged by or.
void TransformHierarchy::MarkChangedSubtrees(const TransformSubtreeMark* marks, size_t count)
{
    // Blocks above this many nodes, and more marks than the level stack holds, are marked per
    // entry (the scratch below lives on the stack).
    constexpr uint32_t kScratchNodes = 1024;
    if (count == 1 || count > kMaxSubtreeMarks || m_Capacity > kScratchNodes)
    {
        for (size_t i = 0; i < count; ++i)
            MarkChangedSubtree(marks[i].node, marks[i].mask);
        return;
    }
    // Per node, the masks listed for it, taken (zeroed) when its subtree is walked.
    uint32_t listed[kScratchNodes];
    std::memset(listed, 0, sizeof(uint32_t) * m_Capacity);
    for (size_t i = 0; i < count; ++i)
        listed[marks[i].node] |= marks[i].mask;
    // Each level: where its subtree ends (in walk steps) and the masks in force inside it. Only a
    // listed node adding bits pushes one: at most count + 1.
    struct Level
    {
        uint32_t end, mask;
    };
    // Example: the top has 5 nodes and mask 1, and a listed node at step 2 has 2 nodes and mask 2.
    // The stack goes from {5, 1} to {4, 3}, so steps 2 and 3 use mask 3 and step 4 pops back to
    // mask 1.
    Level levels[kMaxSubtreeMarks + 1];
    uint32_t combined = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t top = marks[i].node;
        if (listed[top] == 0)
            continue; // walked inside an earlier entry's subtree, or listed twice
        const uint32_t n = m_DeepChildCount[top];
        levels[0] = Level{n, listed[top]};
        listed[top] = 0;
        size_t depth = 1;
        int32_t x = static_cast<int32_t>(top);
        for (uint32_t step = 0; step < n; ++step, x = m_NextIndices[x])
        {
            // Several nested subtrees may end at the same step, hence the loop. It cannot empty
            // the stack, because the bottom level ends at n and step stays below n.
            while (levels[depth - 1].end <= step)
                --depth;
            uint32_t mask = levels[depth - 1].mask;
            if (step != 0 && listed[x] != 0)
            {
                if ((listed[x] & ~mask) != 0)
                {
                    mask |= listed[x];
                    levels[depth++] = Level{step + m_DeepChildCount[x], mask};
                }
                listed[x] = 0;
            }
            const uint32_t bits = mask & m_SystemInterested[x];
            m_SystemChanged[x] |= bits;
            combined |= bits;
        }
    }
    m_CombinedSystemChanged |= combined;
}

// Clearing a bit leaves the combined mask alone, since another node may still have that bit set.
// The combined mask can therefore claim more than the nodes hold, but clearing here does not make
// it claim less.
void TransformHierarchy::SetSystemChanged(uint32_t node, uint32_t bit, bool value)
{
    if (value)
    {
        m_SystemChanged[node] |= bit;
        m_CombinedSystemChanged |= bit;
    }
    else
        m_SystemChanged[node] &= ~bit;
}

// Works in two passes before delivering: pending flags are first pushed down from parent to child,
// then messages are collected and the pending flags cleared. Delivery comes last, so handlers do
// not run while the links are being walked.
void TransformHierarchy::SendTransformChanged(uint32_t node, uint32_t flags)
{
    const uint32_t n = m_DeepChildCount[node];
    if (n == 1)
    {
        // A leaf (every animated bone at the end of a chain): its own flags, at most one message.
        const uint32_t pending = m_PendingChangeFlags[node];
        // Cleared before the message goes out, so a change made by the handler starts from empty
        // pending flags.
        m_PendingChangeFlags[node] = 0;
        if (HasChangedMessage(node))
            if (GameObject* go = m_Transforms[node]->GetGameObjectPtr())
            {
                MessageData data = MessageData::FromInt(static_cast<int32_t>(flags | pending));
                go->SendMessage(kOnTransformChanged, data);
            }
        return;
    }
    // The pending store is a byte and keeps the low six bits. The full flags are merged again when
    // each message is built, so higher bits still reach the receivers.
    m_PendingChangeFlags[node] |= static_cast<uint8_t>(flags & 0x3F);
    int32_t x = m_NextIndices[node];
    for (uint32_t i = 1; i < n; ++i, x = m_NextIndices[x])
    {
        const uint8_t own = m_PendingChangeFlags[x];
        // The parent comes earlier in the walk, so its value is already combined. With a parent at
        // 0x04, a child with nothing pending becomes 0x15, while a child with 0x02 pending becomes
        // 0x17 and then 0x07, because having its own flags removes 0x10.
        uint8_t combined = static_cast<uint8_t>(own | m_PendingChangeFlags[m_ParentIndices[x]] | 0x11);
        if (own != 0)
            combined &= static_cast<uint8_t>(~0x10);
        m_PendingChangeFlags[x] = combined;
    }

    const size_t kInline = 124;
    ChangedMessage inlineMessages[kInline];
    dynamic_array<ChangedMessage> heapMessages(kMemTempAlloc);
    size_t count = 0;
    x = static_cast<int32_t>(node);
    for (uint32_t i = 0; i < n; ++i, x = m_NextIndices[x])
    {
        if (HasChangedMessage(static_cast<uint32_t>(x)))
        {
            const ChangedMessage entry = {m_Transforms[x], flags | m_PendingChangeFlags[x]};
            if (count < kInline)
                inlineMessages[count] = entry;
            else
            {
                // The 125th message moves the 124 inline ones to the heap first, so a single array
                // holds them all in walk order.
                if (heapMessages.empty())
                    heapMessages.assign(inlineMessages, inlineMessages + kInline);
                heapMessages.push_back(entry);
            }
            ++count;
        }
        // Reset for nodes without a receiver as well, or stale flags would join the next change.
        m_PendingChangeFlags[x] = 0;
    }
    const ChangedMessage* messages = count <= kInline ? inlineMessages : heapMessages.data();
    for (size_t i = 0; i < count; ++i)
    {
        if (GameObject* go = messages[i].transform->GetGameObjectPtr())
        {
            MessageData data = MessageData::FromInt(static_cast<int32_t>(messages[i].flags));
            go->SendMessage(kOnTransformChanged, data);
        }
    }
}

// Starts from the local position, so the node's own rotation and scale play no part. Each ancestor
// then scales, rotates and translates: with an unrotated parent at x = 1 and scale 2, a local x of
// 3 gives 1 + 2 * 3 = 7.
Vector3f TransformHierarchy::GetChildPosition(uint32_t node) const
{
    Vector3f p = m_LocalTRS[node].position;
    for (int32_t a = m_ParentIndices[node]; a != -1; a = m_ParentIndices[a])
    {
        const TransformTRS& trs = m_LocalTRS[a];
        p = trs.position + RotateVectorByQuat(trs.rotation, Mul(trs.scale, p));
    }
    return p;
}

// Each ancestor contributes its rotation and the signs of its scale, not the magnitudes. The
// result is thus a pure rotation even under non-uniform scale.
Quaternionf TransformHierarchy::GetRotation(uint32_t node) const
{
    Quaternionf r = m_LocalTRS[node].rotation;
    for (int32_t a = m_ParentIndices[node]; a != -1; a = m_ParentIndices[a])
        r = m_LocalTRS[a].rotation * MirrorRotation(r, m_LocalTRS[a].scale);
    return r;
}

void TransformHierarchy::GetPositionAndRotation(uint32_t node, Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalTRS[node].position;
    Quaternionf r = m_LocalTRS[node].rotation;
    for (int32_t a = m_ParentIndices[node]; a != -1; a = m_ParentIndices[a])
    {
        const TransformTRS& trs = m_LocalTRS[a];
        p = trs.position + RotateVectorByQuat(trs.rotation, Mul(trs.scale, p));
        r = trs.rotation * MirrorRotation(r, trs.scale);
    }
    position = p;
    rotation = r;
}

// Begins at the node itself, unlike GetChildPosition, because the point is given in the node's
// local space. Passing a zero point yields the node's position.
Vector3f TransformHierarchy::TransformPoint(uint32_t node, const Vector3f& point) const
{
    Vector3f p = point;
    for (int32_t a = static_cast<int32_t>(node); a != -1; a = m_ParentIndices[a])
    {
        const TransformTRS& trs = m_LocalTRS[a];
        p = trs.position + RotateVectorByQuat(trs.rotation, Mul(trs.scale, p));
    }
    return p;
}

// Overwrites the points in place, one level at a time for the whole array, so each ancestor's data
// is loaded once rather than once per point.
void TransformHierarchy::TransformPoints(uint32_t node, Vector3f* points, size_t n) const
{
    for (int32_t a = static_cast<int32_t>(node); a != -1; a = m_ParentIndices[a])
    {
        const TransformTRS& trs = m_LocalTRS[a];
        bool finite = true;
        for (size_t i = 0; i < n; ++i)
        {
            points[i] = Mul(trs.scale, points[i]);
            finite = finite && std::isfinite(points[i].x) && std::isfinite(points[i].y) && std::isfinite(points[i].z);
        }
        // Most UI levels are not rotated: the identity leaves finite points as they are (a zero's
        // sign aside); an infinite one still turns to NaN through the rotation's zero terms.
        const Quaternionf& q = trs.rotation;
        if (!(finite && q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f))
            RotateVectorsByQuat(q, points, n);
        for (size_t i = 0; i < n; ++i)
            points[i] = trs.position + points[i];
    }
}

// Ignores positions and scale magnitudes, so the length is kept; a negative ancestor scale still
// flips the axis. The node's own scale is not applied.
Vector3f TransformHierarchy::TransformDirection(uint32_t node, const Vector3f& direction) const
{
    Vector3f d = RotateVectorByQuat(m_LocalTRS[node].rotation, direction);
    for (int32_t a = m_ParentIndices[node]; a != -1; a = m_ParentIndices[a])
        d = RotateVectorByQuat(m_LocalTRS[a].rotation, FlipNegative(d, m_LocalTRS[a].scale));
    return d;
}

// The outermost transform has to be undone first, so the path is replayed from the root down to
// the node.
Vector3f TransformHierarchy::InverseTransformPoint(uint32_t node, const Vector3f& point) const
{
    AncestorPath path(*this, static_cast<int32_t>(node));
    Vector3f v = point;
    for (size_t i = 0; i < path.Count(); ++i)
        v = IntoLocalPoint(m_LocalTRS[path.FromRoot(i)], v);
    return v;
}

// Mirrors TransformDirection backwards: at each ancestor it rotates back and then flips, and the
// node's own rotation comes off last. For a root the path is empty and just that final rotation
// applies.
Vector3f TransformHierarchy::InverseTransformDirection(uint32_t node, const Vector3f& direction) const
{
    AncestorPath path(*this, m_ParentIndices[node]);
    Vector3f d = direction;
    for (size_t i = 0; i < path.Count(); ++i)
    {
        const TransformTRS& trs = m_LocalTRS[path.FromRoot(i)];
        d = FlipNegative(RotateVectorByQuat(Conjugate(trs.rotation), d), trs.scale);
    }
    return RotateVectorByQuat(Conjugate(m_LocalTRS[node].rotation), d);
}

Quaternionf TransformHierarchy::InverseTransformRotation(uint32_t node, const Quaternionf& rotation) const
{
    AncestorPath path(*this, static_cast<int32_t>(node));
    Quaternionf q = rotation;
    for (size_t i = 0; i < path.Count(); ++i)
        q = IntoLocalRotation(m_LocalTRS[path.FromRoot(i)], q);
    return q;
}

// Multiplies out rotation and scale of the whole chain, then removes the world rotation from the
// left. What remains is the scale in the node's axes, with off-diagonal terms where the chain
// shears. For a lone root this is diag(scale).
void TransformHierarchy::GetWorldRotationAndScale(uint32_t node, Matrix3x3f& out) const
{
    M3 m = M3::FromRotationScale(m_LocalTRS[node].rotation, m_LocalTRS[node].scale);
    for (int32_t a = m_ParentIndices[node]; a != -1; a = m_ParentIndices[a])
        m = M3::FromRotationScale(m_LocalTRS[a].rotation, m_LocalTRS[a].scale) * m;
    const M3 inverseRotation = M3::FromRotationScale(Conjugate(GetRotation(node)), Vector3f(1.0f, 1.0f, 1.0f));
    (inverseRotation * m).To(out);
}

void TransformHierarchy::GetLocalToWorldMatrix(uint32_t node, Matrix4x4f& out) const
{
    Affine l = {M3::FromRotationScale(m_LocalTRS[node].rotation, m_LocalTRS[node].scale), m_LocalTRS[node].position};
    for (int32_t a = m_ParentIndices[node]; a != -1; a = m_ParentIndices[a])
    {
        const Affine parent = {M3::FromRotationScale(m_LocalTRS[a].rotation, m_LocalTRS[a].scale),
                               m_LocalTRS[a].position};
        l = parent * l;
    }
    l.To(out);
}

// Multiplies the inverse of each level on the right while climbing, giving inverse(node) *
// inverse(parent) * ... * inverse(root). No general matrix inversion is needed. Axes with
// near-zero scale use an inverse of 1, so there the result is not an exact inverse of the
// local-to-world matrix.
void TransformHierarchy::CalculateWorldToLocalMatrix(uint32_t node, Matrix4x4f& out) const
{
    Affine w;
    bool first = true;
    for (int32_t a = static_cast<int32_t>(node); a != -1; a = m_ParentIndices[a])
    {
        const TransformTRS& trs = m_LocalTRS[a];
        const M3 b = M3::FromScaleRotation(InverseScaleSafe(trs.scale), Conjugate(trs.rotation));
        // Inverts p -> R * S * p + t as b * p - b * t, where b is the inverse scale times the
        // inverse rotation.
        const Affine inverse = {b, -(b * trs.position)};
        w = first ? inverse : w * inverse;
        first = false;
    }
    w.To(out);
}

// Needs one matrix product per node instead of a climb for each. Results are stored by node index,
// not by walk order, so out must reach the highest index in use; the capacity is enough.
void TransformHierarchy::CalculateAllLocalToWorldMatrices(Matrix4x4f* out) const
{
    const uint32_t n = m_DeepChildCount[0];
    int32_t x = 0;
    for (uint32_t i = 0; i < n; ++i, x = m_NextIndices[x])
    {
        const TransformTRS& trs = m_LocalTRS[x];
        const Affine local = {M3::FromRotationScale(trs.rotation, trs.scale), trs.position};
        const int32_t parent = m_ParentIndices[x];
        if (parent == -1)
        {
            local.To(out[x]);
            continue;
        }
        // The parent's matrix is already written (depth-first order).
        const Matrix4x4f& pm = out[parent];
        Affine p;
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                p.a.m[row + 3 * c] = pm.Get(row, c);
        p.t = Vector3f(pm.Get(0, 3), pm.Get(1, 3), pm.Get(2, 3));
        (p * local).To(out[x]);
    }
}

// Converts in place. A root has no parent, so its world values are already its local ones and stay
// untouched.
void TransformHierarchy::WorldToParentSpace(uint32_t node, Vector3f& position, Quaternionf& rotation) const
{
    const int32_t parent = m_ParentIndices[node];
    if (node == 0 || parent == -1)
        return;
    // InverseTransformPoint and InverseTransformRotation of the parent in one walk of its ancestors
    // (the same steps in the same order): a re-parent under a deep chain walked it twice.
    AncestorPath path(*this, parent);
    Vector3f v = position;
    Quaternionf q = rotation;
    for (size_t i = 0; i < path.Count(); ++i)
    {
        const TransformTRS& trs = m_LocalTRS[path.FromRoot(i)];
        v = IntoLocalPoint(trs, v);
        q = IntoLocalRotation(trs, q);
    }
    position = v;
    rotation = q;
}

// Stores position and rotation in parent space first, because the scale that follows is solved
// against the new local rotation. Returns whether any stored value changed, and marks systems for
// the parts that did.
bool TransformHierarchy::SetWorldPositionAndRotation(uint32_t node, const Vector3f& position,
                                                     const Quaternionf& rotation, const Matrix3x3f& worldScale)
{
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    WorldToParentSpace(node, localPosition, localRotation);
    localRotation = NormalizeSafeRotation(localRotation);

    TransformTRS& trs = m_LocalTRS[node];
    const bool positionChanged = !(trs.position == localPosition);
    const bool rotationChanged = !(trs.rotation == localRotation);
    trs.position = localPosition;
    trs.rotation = localRotation;
    if (positionChanged || rotationChanged)
        MarkChangedSystems(node, rotationChanged ? kChangePositionRotation : kChangePosition);

    // Local scale that keeps the world scale: diag(R(conj(local)) * P^-1 * R(world) * K).
    M3 parentInverse = M3::FromRotationScale(Quaternionf::identity(), Vector3f(1.0f, 1.0f, 1.0f));
    // Accumulates the inverse linear part of the ancestors, nearest parent leftmost, as
    // CalculateWorldToLocalMatrix does but without translation.
    for (int32_t a = m_ParentIndices[node]; a != -1; a = m_ParentIndices[a])
    {
        const TransformTRS& at = m_LocalTRS[a];
        parentInverse = parentInverse * M3::FromScaleRotation(InverseScaleSafe(at.scale), Conjugate(at.rotation));
    }
    const M3 m = M3::FromRotationScale(Conjugate(localRotation), Vector3f(1.0f, 1.0f, 1.0f)) * parentInverse *
                 M3::FromRotationScale(rotation, Vector3f(1.0f, 1.0f, 1.0f)) * M3::From(worldScale);
    // Keeps the diagonal alone, since a local scale cannot store shear. With no rotation, a parent
    // scale of 2 and a world scale of 6, it gives 0.5 * 6 = 3.
    const Vector3f scale(m.m[0], m.m[4], m.m[8]);
    const bool scaleChanged = !(trs.scale == scale);
    if (scaleChanged)
    {
        trs.scale = scale;
        UpdateScaleFlags(node);
        MarkChangedSystems(node, kChangeAll);
    }
    return positionChanged || rotationChanged || scaleChanged;
}

// Takes the angle in radians and turns the node about its own origin, leaving its local position
// as it is. A near-zero axis or a zero angle uses the identity as the turn.
bool TransformHierarchy::RotateAroundWorldAxis(uint32_t node, const Vector3f& axis, float angle)
{
    const float axisSquared = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
    Quaternionf a = Quaternionf::identity();
    if (axisSquared > 1e-30f)
    {
        const float length = std::sqrt(axisSquared);
        const float radians = std::fabs(angle);
        if (radians > 0.0f)
        {
            // Dividing by the length here normalizes the axis along with the sine. An axis of (0,
            // 2, 0) and an angle of pi give s = 0.5 and a quaternion of about (0, 1, 0, 0).
            const float s = std::sin(radians * 0.5f) * (angle < 0.0f ? -1.0f : 1.0f) / length;
            a = Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
        }
    }
    // Multiplying on the left turns about a world axis; on the right it would be the node's local
    // axis. The product is a world rotation, so it must be brought into parent space before it is
    // stored.
    Quaternionf r = a * GetRotation(node);
    const int32_t parent = m_ParentIndices[node];
    if (node != 0 && parent != -1)
        r = InverseTransformRotation(static_cast<uint32_t>(parent), r);
    r = NormalizeSafeRotation(r);
    if (m_LocalTRS[node].rotation == r)
        return false;
    m_LocalTRS[node].rotation = r;
    MarkChangedSystems(node, kChangePositionRotation);
    return true;
}
