#pragma once
// Storage of one transform tree: a single block of per-node arrays (structure of arrays) shared
// by every Transform of the tree. Node 0 is the root; used nodes form one depth-first chain
// through next/prev indices (a subtree is the node and the deep-child-count - 1 nodes after it),
// free nodes a second chain. World values are never stored; they are computed by walking parent
// indices.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

class Matrix3x3f;
class Matrix4x4f;
class Renderer;
class Transform;
struct TransformHierarchy;

// Where a transform lives: its hierarchy and node index.
struct TransformAccess
{
    TransformHierarchy* hierarchy;
    uint32_t index;
};

// Counts every change of where transforms live: a transform given another block or node, a block
// made or freed. Whoever keeps a TransformAccess across frames resolves it again once the count
// moved. Relaxed: a subtree may be torn down on the deletion worker.
inline std::atomic<uint32_t> g_TransformStructureVersion{0};
inline void NoteTransformStructureChange()
{
    g_TransformStructureVersion.fetch_add(1, std::memory_order_relaxed);
}
inline uint32_t GetTransformStructureVersion()
{
    return g_TransformStructureVersion.load(std::memory_order_relaxed);
}

// The pad lanes are 0 when a block is built and whenever a four-lane write stores a position or
// scale (it stores whole vectors); no reader or compare takes them as part of a value.
struct alignas(16) TransformTRS
{
    Vector3f position;
    float positionPad;
    Quaternionf rotation;
    Vector3f scale;
    float scalePad;
};
static_assert(sizeof(TransformTRS) == 48, "node records are three 16-byte vectors");

enum TransformScaleFlags : uint32_t
{
    kScaleUniform = 1, // uniform, not one
    kScaleNonUniform = 2,
    kScaleMirrored = 4, // odd number of negative components
    // Stored instead of the flags by the animation output, which writes every bound scale each
    // frame while few are ever asked about: the reader classifies the scale (ScaleFlags).
    kScaleUnclassified = 0x80000000u,
};

// Inline: a reader of a scale the animation output left unclassified classifies it (ScaleFlags).
inline uint32_t ClassifyScale(const Vector3f& s)
{
    // Most scales are exactly one.
    if (s.x == 1.0f && s.y == 1.0f && s.z == 1.0f)
        return 0;
    const int negatives = int(std::signbit(s.x)) + int(std::signbit(s.y)) + int(std::signbit(s.z));
    if ((negatives & 1) != 0)
        return kScaleNonUniform | kScaleMirrored;
    const float eps = 1e-4f;
    if (std::fabs(s.x - s.y) > eps || std::fabs(s.y - s.z) > eps || std::fabs(s.z - s.x) > eps)
        return kScaleNonUniform;
    if (std::fabs(s.x - 1.0f) > eps || std::fabs(s.y - 1.0f) > eps || std::fabs(s.z - 1.0f) > eps)
        return kScaleUniform;
    return 0;
}

enum TransformChangeKind : uint32_t
{
    kChangePosition = 1,
    kChangeRotation = 2,
    kChangeScale = 4,
    kChangeExtra = 8,
    kChangePositionRotation = kChangePosition | kChangeRotation,
    kChangeAll = kChangePosition | kChangeRotation | kChangeScale,
};

// A changed node and the systems its change concerns (TransformHierarchy::MarkChangedSubtrees).
struct TransformSubtreeMark
{
    uint32_t node, mask;
};

struct TransformHierarchy
{
    uint32_t m_Capacity;
    int32_t m_FirstFreeIndex;
    TransformTRS* m_LocalTRS;
    int32_t* m_ParentIndices;
    uint32_t* m_DeepChildCount;
    uint32_t* m_HasTransformChangedMessage;
    Transform** m_Transforms;
    // Per node, the first scene renderer of the node's game object (the rest chain through
    // Renderer::GetNextOnTransformNode): the renderer update reaches renderers without walking
    // transform, game object and component list. Moves with its node; a new, cloned or freed node
    // has none.
    Renderer** m_Renderers;
    uint8_t* m_PendingChangeFlags;
    int32_t m_ChangeListIndex;
    uint32_t m_CombinedSystemChanged;
    uint32_t m_PositionInterest;
    uint32_t m_RotationInterest;
    uint32_t m_ScaleInterest;
    uint32_t* m_SystemChanged;
    uint32_t* m_SystemInterested;
    uint32_t* m_HierarchySystemInterested;
    uint32_t* m_ScaleFlags;
    int32_t* m_NextIndices;
    int32_t* m_PrevIndices;
    // Moves whenever a node's system interests or deep child count may have changed: whoever keeps
    // what the change marks of some nodes will touch knows it again once this moved.
    uint32_t m_MarkVersion;
    void NoteMarkChange() { ++m_MarkVersion; }

    // Blocks
    static TransformHierarchy* Create(uint32_t capacity);
    // Also leaves the changed list of the change dispatch. Null does nothing.
    static void Destroy(TransformHierarchy* hierarchy);
    static void CopySubtree(TransformHierarchy& src, uint32_t srcNode, TransformHierarchy& dst, uint32_t bits,
                            bool forClone);
    static void CopySubtreeToFreeNodes(TransformHierarchy& src, uint32_t srcNode, TransformHierarchy& dst,
                                       int32_t& first, int32_t& last, uint32_t bits, bool forClone);
    static void MoveNode(TransformHierarchy& src, uint32_t s, TransformHierarchy& dst, uint32_t d, uint32_t bits);
    static void CopyNodeForClone(TransformHierarchy& src, uint32_t s, TransformHierarchy& dst, uint32_t d,
                                 uint32_t bits);
    static void RebindTransforms(TransformHierarchy& hierarchy, uint32_t start);
    static void LinkAfter(TransformHierarchy& hierarchy, uint32_t node, int32_t first, int32_t last);
    static void AddToDeepChildCount(TransformHierarchy& hierarchy, int32_t node, int32_t delta);
    // Takes the run node .. last descendant out of the depth-first chain and puts it in front of
    // the free chain.
    void FreeSubtreeNodes(uint32_t node);
    // Takes the run node .. last descendant out of the depth-first chain (the nodes stay linked
    // to each other); returns the run's last node.
    int32_t UnlinkSubtree(uint32_t node);
    int32_t GetLastNodeOfSubtree(uint32_t node) const;
    uint32_t GetUsedCount() const { return m_DeepChildCount[0]; }

    // Message bit of a node (its game object handles "OnTransformChanged").
    bool HasChangedMessage(uint32_t node) const { return (m_HasTransformChangedMessage[node >> 5] >> (node & 31)) & 1; }
    void SetChangedMessage(uint32_t node, bool value)
    {
        const uint32_t bit = 1u << (node & 31);
        if (value)
            m_HasTransformChangedMessage[node >> 5] |= bit;
        else
            m_HasTransformChangedMessage[node >> 5] &= ~bit;
    }

    // Scale classification
    uint32_t CalculateScaleFlags(uint32_t node) const { return ClassifyScale(m_LocalTRS[node].scale); }
    void UpdateScaleFlags(uint32_t node) { m_ScaleFlags[node] = CalculateScaleFlags(node); }
    // The node's flags, classified here when the scale was written unclassified. Every reader of
    // the flags reads them through this (copies of a node carry the mark with its scale).
    uint32_t ScaleFlags(uint32_t node) const
    {
        const uint32_t f = m_ScaleFlags[node];
        return f != kScaleUnclassified ? f : CalculateScaleFlags(node);
    }
    uint32_t CombinedScaleFlags(uint32_t node) const;

    // Change bits
    // The systems interested in changes of these kinds.
    uint32_t InterestMask(uint32_t kinds) const
    {
        return ((kinds & kChangePosition) ? m_PositionInterest : 0) |
               ((kinds & kChangeRotation) ? m_RotationInterest : 0) | ((kinds & kChangeScale) ? m_ScaleInterest : 0);
    }
    void MarkChangedSystems(uint32_t node, uint32_t kinds)
    {
        const uint32_t mask = InterestMask(kinds);
        if (mask == 0)
            return;
        if (m_DeepChildCount[node] != 1)
        {
            MarkChangedSubtree(node, mask);
            return;
        }
        // A leaf, inline: every animated bone at the end of a chain is written each frame.
        const uint32_t bits = mask & m_SystemInterested[node];
        m_SystemChanged[node] |= bits;
        m_CombinedSystemChanged |= bits;
    }
    void MarkChangedSubtree(uint32_t node, uint32_t mask);
    // MarkChangedSubtree of each in one walk (up to kMaxSubtreeMarks; more are marked one by one):
    // a listed node inside a walked subtree is not walked again, so a chain of n changed nodes
    // costs n, not n * depth.
    static constexpr size_t kMaxSubtreeMarks = 64;
    void MarkChangedSubtrees(const TransformSubtreeMark* marks, size_t count);
    void SetSystemChanged(uint32_t node, uint32_t bit, bool value);
    // Sends "OnTransformChanged" to the subtree's handlers with the flags and what was pending.
    void SendTransformChanged(uint32_t node, uint32_t flags);

    // World space (walks parent indices). A root's position is its local one, inline.
    Vector3f GetPosition(uint32_t node) const
    {
        return m_ParentIndices[node] == -1 ? m_LocalTRS[node].position : GetChildPosition(node);
    }
    Quaternionf GetRotation(uint32_t node) const;
    void GetPositionAndRotation(uint32_t node, Vector3f& position, Quaternionf& rotation) const;
    // GetPosition of a node with a parent.
    Vector3f GetChildPosition(uint32_t node) const;
    Vector3f TransformPoint(uint32_t node, const Vector3f& point) const;
    // TransformPoint of n points in place in one walk, each result TransformPoint's (a zero's sign
    // aside).
    void TransformPoints(uint32_t node, Vector3f* points, size_t n) const;
    Vector3f TransformDirection(uint32_t node, const Vector3f& direction) const;
    Vector3f InverseTransformPoint(uint32_t node, const Vector3f& point) const;
    Vector3f InverseTransformDirection(uint32_t node, const Vector3f& direction) const;
    Quaternionf InverseTransformRotation(uint32_t node, const Quaternionf& rotation) const;
    void GetWorldRotationAndScale(uint32_t node, Matrix3x3f& out) const;
    void GetLocalToWorldMatrix(uint32_t node, Matrix4x4f& out) const;
    void CalculateWorldToLocalMatrix(uint32_t node, Matrix4x4f& out) const;
    // World matrices of every used node in one depth-first pass (parents before children);
    // out is indexed by node.
    void CalculateAllLocalToWorldMatrices(Matrix4x4f* out) const;

    // World pose into the space of the node's parent (node 0: unchanged).
    void WorldToParentSpace(uint32_t node, Vector3f& position, Quaternionf& rotation) const;
    // Stores a world pose and the local scale that best keeps the world scale matrix; marks what
    // changed. True when anything changed.
    bool SetWorldPositionAndRotation(uint32_t node, const Vector3f& position, const Quaternionf& rotation,
                                     const Matrix3x3f& worldScale);
    // Rotates about a world axis; true when the stored rotation changed.
    bool RotateAroundWorldAxis(uint32_t node, const Vector3f& axis, float angle);
};

// Rotation normalised, or the identity when its squared length is at most 1e-30.
Quaternionf NormalizeSafeRotation(const Quaternionf& q);
// Rotation seen through the reflection by the signs of s.
Quaternionf MirrorRotation(const Quaternionf& q, const Vector3f& s);
// 1/s per component, a component below 1e-9 in magnitude counting as 1.
Vector3f InverseScaleSafe(const Vector3f& s);
