#pragma once
// The transform component: places a game object in space and links it into a tree of parents and
// children. While the transform belongs to a TransformHierarchy (one block per tree) the block's
// node holds the authoritative local position, rotation and scale; the three serialized copies
// here are authoritative only before that (construction, loading) and are refreshed before
// writing. World values are computed on demand from the parent chain.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/SceneRootList.h"
#include "Runtime/Objects/TransformHierarchy.h"

#include <cstddef>

class Matrix3x3f;
class Matrix4x4f;
class Renderer;

class Transform : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(Transform, Component)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    enum SetParentFlags : uint32_t
    {
        kWorldPositionStays = 1,
        kLocalPositionStays = 2,
    };

    explicit Transform(MemLabel label);
    ~Transform() override;

    // Object and Component operations
    void ReleaseBeforeDestroy() override;
    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;
    uint32_t GetMessageMask() const override;
    void OnMessageMaskChanged(uint32_t newMask) override;
    // Called when this transform replaced another one on its game object.
    virtual void ResetReplacement() {}

    static const char* GetTypeString() { return "Transform"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Tree (on m_Father and m_Children; no hierarchy needed)
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t i) const { return *m_Children[i]; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    Transform& GetRoot();
    bool IsChildOf(const Transform* other) const;
    int GetDepth() const;
    size_t CountSubtree() const;
    size_t FindChildEntry(const Transform* child) const;
    SceneRootList* GetScene() const;
    SceneRootList* GetRootListScene() const { return m_Scene; }
    bool IsSceneRootLinked() const { return m_SceneRootNode.IsLinked(); }

    // Parenting and tree operations. False (nothing changed) when refused.
    bool SetParent(Transform* newParent, uint32_t flags = kWorldPositionStays);
    // Mode 1: the transform's game object is being destroyed (its nodes are freed).
    void RemoveFromParent(int mode);
    // Destruction of a subtree already detached with RemoveFromParent(1): frees the block it owns
    // and leaves every transform of it without block, parent or children, so that each can be
    // torn down and freed in any order, on any thread.
    void ReleaseSubtreeForDestroy();
    // Cloning: gives this new transform (no block, parent or children yet) the local values of
    // `source` and appends it to `parent`'s children without notification. Once a copied subtree
    // is linked, BuildHierarchy on its root gives it (and the parent's tree) one block.
    void LinkAsCloneOf(const Transform& source, Transform* parent);
    void SetSiblingIndex(int index, bool notify = true);
    int GetSiblingIndex() const;
    Transform* Find(const char* path, bool activeOnly = false);
    core::string GetPath(const Transform* ancestor = nullptr) const;

    // Hierarchy storage
    TransformAccess GetTransformAccess() const { return {m_Hierarchy, m_HierarchyIndex}; }
    TransformHierarchy* GetHierarchy() const { return m_Hierarchy; }
    int32_t GetHierarchyIndex() const { return m_Hierarchy != nullptr ? static_cast<int32_t>(m_HierarchyIndex) : -1; }
    void SetTransformAccessInternal(TransformHierarchy* hierarchy, uint32_t index)
    {
        m_Hierarchy = hierarchy;
        m_HierarchyIndex = index;
        NoteTransformStructureChange();
    }
    void BuildHierarchy();
    Transform& EnsureHierarchy()
    {
        if (m_Hierarchy == nullptr)
            BuildHierarchy();
        return *this;
    }
    void SetHierarchyCapacity(uint32_t capacity);
    void EnsureHierarchyCapacity(uint32_t additional);
    // Copies every node's values back into its transform and frees the block; the tree's
    // transforms then have no hierarchy until one is built again.
    void DestroyHierarchy();
    // Where the head of this transform's renderer chain lives: its node's slot, or while it has no
    // block the one it keeps for the next block.
    Renderer** GetRendererLink()
    {
        return m_Hierarchy != nullptr ? &m_Hierarchy->m_Renderers[m_HierarchyIndex] : &m_Kept.renderers;
    }
    // A node's renderer link and systems' bits, kept by the transform while it has no block.
    struct KeptNode
    {
        Renderer* renderers = nullptr;
        uint32_t systemInterested = 0;
        uint32_t systemChanged = 0;
        uint32_t hierarchySystemInterested = 0;
    };
    // What the next block gets for this node, to edit while there is none (null with a block): a
    // renderer or system joining or leaving meanwhile.
    KeptNode* GetKeptNode() { return m_Hierarchy == nullptr ? &m_Kept : nullptr; }
    // Takes what `other` keeps into what this transform keeps (neither has a block): the bits of
    // both, and the renderer chain of the one that has one.
    void TakeKeptNodeOf(Transform& other);
    void CopyTRSToSerializedFields();
    int32_t GetLastDescendantIndex();

    // Local values
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    void SetLocalPosition(const Vector3f& position);
    void SetLocalPositionWithoutNotification(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalScaleWithoutNotification(const Vector3f& scale);
    void SetLocalPositionRotationAndScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    uint32_t GetCombinedScaleFlags();
    // Takes over `from`'s local position, rotation and scale when two transforms of one game
    // object are merged; a RectTransform also takes its 2D position from the position's x and y.
    virtual void CopyLocalValuesForMerge(const Transform& from);

    // World space
    // Inline: scripts read positions across the managed boundary more than anything else.
    Vector3f GetPosition() { return Hierarchy().GetPosition(m_HierarchyIndex); }
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    Vector3f TransformPoint(const Vector3f& point);
    // TransformPoint of n points in place, the ancestors walked once.
    void TransformPoints(Vector3f* points, size_t n);
    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformPoint(const Vector3f& point);
    Vector3f InverseTransformDirection(const Vector3f& direction);
    void GetWorldRotationAndScale(Matrix3x3f& out);
    Vector3f GetWorldScaleLossy();
    void GetLocalToWorldMatrix(Matrix4x4f& out);
    void GetWorldToLocalMatrix(Matrix4x4f& out);
    void GetLocalToWorldMatrixNoScale(Matrix4x4f& out);
    // World position and rotation, each axis mirrored by the sign of the scales above and here
    // (magnitudes ignored): orthonormal, its inverse the transpose of the rotation part.
    void GetRigidLocalToWorld(Matrix4x4f& out);
    void GetWorldToLocalMatrixNoScale(Matrix4x4f& out);
    void SetPosition(const Vector3f& position);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void MoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint);
    void RotateAround(const Vector3f& axis, float angle);

    // Change notification
    bool GetHasChanged();
    void SetHasChanged(bool changed);
    void SendTransformChanged(uint32_t flags);
    // SendTransformChanged(flags) on each listed transform in order (each subtree's collected silent
    // changes go out with it, one message per transform that listens), looking the dispatch up once.
    static void SendTransformChanged(Transform* const* transforms, size_t count, uint32_t flags);
    void SendTransformChangedAndHierarchyMessages(uint32_t flags);
    void SendPendingTransformChanged(uint32_t extraFlags);

  protected:
    friend class GameObject;
    friend class SceneRootList;
    void TakeHierarchyPlaceOf(Transform& old);
    TransformHierarchy& Hierarchy()
    {
        EnsureHierarchy();
        return *m_Hierarchy;
    }
    // After a local write: mark, then either collect (silent) or send and queue.
    void FinishLocalChange(uint32_t kinds, uint32_t flags, bool notify)
    {
        TransformHierarchy& h = *m_Hierarchy;
        h.MarkChangedSystems(m_HierarchyIndex, kinds);
        if (!notify)
            h.m_PendingChangeFlags[m_HierarchyIndex] |= static_cast<uint8_t>(flags);
        else
            SendTransformChanged(flags);
    }
    void UnlinkFromParentList();
    // Keeps the node's renderer link and systems' bits as the transform leaves its block (the slot
    // is emptied); the block built next gives them back.
    void KeepNodeState(TransformHierarchy& hierarchy, uint32_t node);
    void JoinSceneRootList(SceneRootList* scene);
    // The load check's look-up of a child in this father's list (see m_ChildSearchStart).
    bool ListsChildFromLastFound(const Transform* child);
    static constexpr size_t kShortChildList = 64;

    TransformHierarchy* m_Hierarchy = nullptr;
    uint32_t m_HierarchyIndex = static_cast<uint32_t>(-1);
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    // Kept while the transform has no block (KeepNodeState), in memory only.
    KeptNode m_Kept;
    // Where the load check's next look-up of a child starts (the entry after the one found last).
    uint32_t m_ChildSearchStart = 0;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father = nullptr;
    SceneRootNode m_SceneRootNode;
    SceneRootList* m_Scene = nullptr;
    // Added by the load repair to a game object that listed none: a loaded transform that names
    // the game object takes its place.
    bool m_IsRepairStandIn = false;
};

// Path lookup that starts at the active game objects ("/" first: roots only).
Transform* FindActiveTransformByPath(const char* path);
