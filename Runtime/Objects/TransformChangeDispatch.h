#pragma once
// Who learns that transforms moved. Up to 32 change systems own a bit each: setters OR it into the
// nodes whose world values moved, and a system gathers and clears its bits in parallel jobs over
// the hierarchies listed as changed. Up to 31 hierarchy systems receive structural events.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/TransformHierarchy.h"

#include <cstdint>

class Transform;

enum TransformChangedFlags : uint32_t
{
    kTransformPositionChanged = 0x01,
    kTransformRotationChanged = 0x02,
    kTransformScaleChanged = 0x08,
    kTransformChangedByParent = 0x10,
    kTransformPositionedByCanvas = 0x20,
    kTransformAnimationFlush = 0x40,
    kTransformParentChanged = 0x80,
    kTransformLayoutUpdate = 0x100,
    kTransformChildrenChanged = 0x200,
};

enum HierarchyChangeKind : uint32_t
{
    kHierarchyChangeStorage = 1,
    kHierarchyChangeChildren = 2,
    kHierarchyChangeParent = 4,
    kHierarchyChangeDestroy = 8,
};

class TransformChangeDispatch
{
  public:
    // userData, job index, batch, count (at most 32). Runs on job threads.
    typedef void (*BatchCallback)(void* userData, unsigned jobIndex, const TransformAccess* batch, unsigned count);
    typedef void (*FinishCallback)(void* userData);
    static constexpr unsigned kBatchSize = 32;

    TransformChangeDispatch();
    // Distinct for every dispatch of the process: a system index learnt from one is void in another.
    uint64_t GetSerial() const { return m_Serial; }

    // The lowest free system index, or -1 (logged) when all 32 are taken.
    int RegisterSystem(uint32_t kinds);
    uint32_t GetSystemsInterestedIn(uint32_t kinds) const;
    void SetSystemInterested(TransformHierarchy& hierarchy, uint32_t node, int system, bool interested);
    bool IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t node, int system) const;
    // The way every system follows a transform: in its block's node, or, while it has no block,
    // kept by the transform for its next one (which takes it over).
    void SetSystemInterested(Transform& transform, int system, bool interested);
    // Marks the transform's node changed for the systems of `systems` that follow it and queues its
    // block; without one the change is kept and the next block delivers it.
    void MarkChanged(Transform& transform, uint32_t systems);
    void QueueHierarchy(TransformHierarchy& hierarchy);
    void RemoveHierarchy(TransformHierarchy& hierarchy);
    uint32_t GetHasChangedMask() const { return m_HasChangedMask; }
    // A persistent system polls its bits node by node and never gathers them, so its bits never
    // keep a hierarchy in the changed list. The has-changed system is one.
    void AddPersistentSystem(int system) { m_PersistentSystems |= 1u << system; }
    void SetHasChangedSystem(int system)
    {
        m_HasChangedMask = 1u << system;
        AddPersistentSystem(system);
    }
    uint32_t GetKindMask(int kindBit) const { return m_KindMasks[kindBit]; }
    size_t GetChangedListSize() const { return m_ChangedList.size(); }
    TransformHierarchy* GetChangedListEntry(size_t i) const { return m_ChangedList[i]; }

    // Delivers every changed node of the system once (then clears its bit), in batches on job
    // threads; finish runs on the calling thread at the end. No transform may change meanwhile.
    void GetAndClearChangedAsBatchedJobs(int system, BatchCallback batch, void* userData, FinishCallback finish);

  private:
    friend struct TransformGatherJobs;
    dynamic_array<TransformHierarchy*> m_ChangedList;
    uint32_t m_KindMasks[4];
    uint32_t m_RegisteredSystems;
    uint32_t m_PersistentSystems;
    uint32_t m_HasChangedMask;
    uint64_t m_Serial;
};

class TransformHierarchyChangeDispatch
{
  public:
    typedef void (*Callback)(const TransformAccess* nodes, unsigned count);
    static constexpr int kMaxSystems = 31;

    // The first free slot, or -1 (logged) when all 31 are taken.
    int RegisterSystem(uint32_t interest, Callback callback);
    static void SetSystemInterested(TransformHierarchy& hierarchy, uint32_t node, int slot, bool interested);
    // As the change dispatch's: in the block, else kept by the transform for its next one.
    static void SetSystemInterested(Transform& transform, int slot, bool interested);
    void DispatchSelfAndAllChildren(TransformHierarchy& hierarchy, uint32_t node, uint32_t kinds);
    void DispatchSelfAndParents(TransformHierarchy& hierarchy, int32_t node, uint32_t kinds);

  private:
    uint32_t m_Occupied = 0;
    struct Slot
    {
        uint32_t interest;
        Callback callback;
    } m_Slots[kMaxSystems] = {};
};

// Created by the Transform class's initialisation, destroyed by its cleanup; null outside.
TransformChangeDispatch* GetTransformChangeDispatch();
TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch();
int GetHasChangedSystemIndex();
void CreateTransformDispatches();
void DestroyTransformDispatches();
