/*
 * Records which nodes changed for which system and hands them out later in batches, while
 * structural events reach their callbacks at once. A change is held at two levels: a bit on the
 * node, and the same bit in the hierarchy's m_CombinedSystemChanged, so that a gather can pass
 * over a whole tree without walking it. m_ChangeListIndex ties a hierarchy to m_ChangedList: -1 is
 * not listed, 0 and up is its place, and -2 is kept by a gather job but not yet given its new
 * place. A gather compacts the list after its jobs end, so nothing may queue or remove hierarchies
 * while they run.
 */
#include "Runtime/Objects/TransformChangeDispatch.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Objects/Transform.h"

#include <atomic>
#include <new>

namespace
{
TransformChangeDispatch* g_TransformChangeDispatch = nullptr;
TransformHierarchyChangeDispatch* g_TransformHierarchyChangeDispatch = nullptr;
// Is -1 while no dispatch exists, an index that the range checks of SetSystemInterested ignore.
int g_HasChangedSystem = -1;

// Up to this many entries, the arrays of hierarchy events live on the stack.
const size_t kInlineHierarchyEvents = 124;

// Collects the nodes for one callback without heap use in the usual small case. The 125th entry
// copies the 124 inline ones to the heap, so that Data() is one contiguous array in either case.
class TransformAccessList
{
  public:
    TransformAccessList() : m_Heap(kMemTempAlloc), m_Count(0) {}
    void Add(TransformHierarchy* h, uint32_t node)
    {
        const TransformAccess entry = {h, node};
        if (m_Count < kInlineHierarchyEvents)
            m_Inline[m_Count] = entry;
        else
        {
            if (m_Heap.empty())
                m_Heap.assign(m_Inline, m_Inline + kInlineHierarchyEvents);
            m_Heap.push_back(entry);
        }
        ++m_Count;
    }
    // Emptying the heap array matters: Add copies the inline entries over only when it finds that
    // array empty, so leftovers would mix an earlier system's nodes into the next list.
    void Clear()
    {
        m_Count = 0;
        m_Heap.clear();
    }
    const TransformAccess* Data() const { return m_Count <= kInlineHierarchyEvents ? m_Inline : m_Heap.data(); }
    unsigned Count() const { return static_cast<unsigned>(m_Count); }

  private:
    TransformAccess m_Inline[kInlineHierarchyEvents];
    dynamic_array<TransformAccess> m_Heap;
    size_t m_Count;
};
} // namespace

// The state shared by the jobs of one gather. Each job works on its own range of the changed list
// and writes only its own entry of kept, so no lock is needed; the calling thread reads kept after
// the fence.
struct TransformGatherJobs
{
    TransformChangeDispatch* dispatch;
    int system;
    void* userData;
    TransformChangeDispatch::BatchCallback batch;
    uint32_t persistentMask;
    int jobCount;
    BlockRange ranges[kMaxJobsForBlocks];
    uint64_t kept[kMaxJobsForBlocks];

    static void Run(void* data, unsigned jobIndex)
    {
        TransformGatherJobs& jobs = *static_cast<TransformGatherJobs*>(data);
        TransformHierarchy** list = jobs.dispatch->m_ChangedList.data();
        const uint32_t bit = 1u << jobs.system;
        const BlockRange& range = jobs.ranges[jobIndex];
        TransformAccess batch[TransformChangeDispatch::kBatchSize];
        unsigned batchCount = 0;
        uint64_t kept = 0;
        const uint64_t end = range.start + range.count;
        // Each hierarchy is one block, touched here and by the batch: its first lines are fetched
        // a few hierarchies ahead (a root of one node fits in four).
        constexpr uint64_t kAhead = 8;
        for (uint64_t i = range.start; i < end; ++i)
        {
            if (i + kAhead < end)
            {
                const char* ahead = reinterpret_cast<const char*>(list[i + kAhead]);
                for (int line = 0; line < 4; ++line)
                    __builtin_prefetch(ahead + 64 * line, 1);
            }
            TransformHierarchy* h = list[i];
            // Persistent bits are masked out first, so they neither start a walk nor keep the
            // hierarchy listed. They also drop out of the combined mask below, while the bits on
            // the nodes stay for polling.
            uint32_t e = h->m_CombinedSystemChanged & ~jobs.persistentMask;
            if ((e & bit) != 0)
            {
                // The count at node 0 includes the root itself, so following m_NextIndices for n
                // steps from 0 visits the whole tree.
                const uint32_t n = h->m_DeepChildCount[0];
                int32_t x = 0;
                for (uint32_t k = 0; k < n; ++k, x = h->m_NextIndices[x])
                {
                    if ((h->m_SystemChanged[x] & bit) == 0)
                        continue;
                    // Cleared before the node is handed over, so each change is delivered once.
                    h->m_SystemChanged[x] &= ~bit;
                    batch[batchCount++] = {h, static_cast<uint32_t>(x)};
                    // A batch may span several hierarchies, and only the last may be short: 70
                    // changed nodes in a range go out as 32, 32 and 6.
                    if (batchCount == TransformChangeDispatch::kBatchSize)
                    {
                        jobs.batch(jobs.userData, jobIndex, batch, batchCount);
                        batchCount = 0;
                    }
                }
                e &= ~bit;
            }
            h->m_CombinedSystemChanged = e;
            if (e != 0)
            {
                // The final place depends on how many entries the earlier ranges keep, which this
                // job can't know. Any value other than -1 still counts as listed for
                // QueueHierarchy.
                h->m_ChangeListIndex = -2;
                // Compacts within the job's own range. kept never exceeds the number of entries
                // already read, so no unread entry is overwritten.
                list[range.start + kept] = h;
                ++kept;
            }
            else
                h->m_ChangeListIndex = -1;
        }
        if (batchCount > 0)
            jobs.batch(jobs.userData, jobIndex, batch, batchCount);
        jobs.kept[jobIndex] = kept;
    }
};

TransformChangeDispatch::TransformChangeDispatch()
    : m_ChangedList(kMemDynamicArray), m_KindMasks{0, 0, 0, 0}, m_RegisteredSystems(0), m_PersistentSystems(0),
      m_HasChangedMask(0)
{
    static std::atomic<uint64_t> serials{0};
    // The increment comes first, so the first dispatch gets serial 1.
    m_Serial = ++serials;
}

int TransformChangeDispatch::RegisterSystem(uint32_t kinds)
{
    for (int i = 0; i < 32; ++i)
    {
        const uint32_t bit = 1u << i;
        if ((m_RegisteredSystems & bit) != 0)
            continue;
        m_RegisteredSystems |= bit;
        // Files the system under each kind it asked for: system 2 with kinds 5 (bits 0 and 2) adds
        // the value 4 to m_KindMasks[0] and m_KindMasks[2].
        for (int k = 0; k < 4; ++k)
        {
            if ((kinds & (1u << k)) != 0)
                m_KindMasks[k] |= bit;
        }
        return i;
    }
    ErrorString("Only up to 32 systems are supported in TransformChangeDispatch");
    return -1;
}

uint32_t TransformChangeDispatch::GetSystemsInterestedIn(uint32_t kinds) const
{
    uint32_t mask = 0;
    for (int k = 0; k < 4; ++k)
    {
        if ((kinds & (1u << k)) != 0)
            mask |= m_KindMasks[k];
    }
    return mask;
}

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy& h, uint32_t node, int system, bool interested)
{
    if (system < 0 || system > 31)
        return;
    // The hierarchy holds its own copies of these masks. They are refreshed at each call, even
    // when the node's interest stays the same, so a system registered since the last call is
    // included.
    h.m_PositionInterest = m_KindMasks[0];
    h.m_RotationInterest = m_KindMasks[1];
    h.m_ScaleInterest = m_KindMasks[2];
    const uint32_t bit = 1u << system;
    // Followers that ask again each frame must not make shaped runs look at their nodes again.
    if (((h.m_SystemInterested[node] & bit) != 0) != interested)
        h.NoteMarkChange();
    if (interested)
        h.m_SystemInterested[node] |= bit;
    else
    {
        h.m_SystemInterested[node] &= ~bit;
        // A pending change goes with the interest, so a system that follows the node again later
        // gets no old change. The combined bit may stay set; the next gather then walks the tree,
        // finds nothing and clears it.
        h.m_SystemChanged[node] &= ~bit;
    }
}

bool TransformChangeDispatch::IsSystemInterested(const TransformHierarchy& h, uint32_t node, int system) const
{
    return system >= 0 && system <= 31 && (h.m_SystemInterested[node] & (1u << system)) != 0;
}

void TransformChangeDispatch::SetSystemInterested(Transform& transform, int system, bool interested)
{
    if (system < 0 || system > 31)
        return;
    // Non-null exactly while the transform has no block, so the node access below is valid
    // whenever this is null.
    Transform::KeptNode* kept = transform.GetKeptNode();
    if (kept == nullptr)
    {
        const TransformAccess node = transform.GetTransformAccess();
        SetSystemInterested(*node.hierarchy, node.index, system, interested);
        return;
    }
    const uint32_t bit = 1u << system;
    if (interested)
        kept->systemInterested |= bit;
    else
    {
        kept->systemInterested &= ~bit;
        kept->systemChanged &= ~bit;
    }
}

void TransformChangeDispatch::MarkChanged(Transform& transform, uint32_t systems)
{
    if (Transform::KeptNode* kept = transform.GetKeptNode())
    {
        // Nothing is queued here, since there is no hierarchy to list. Systems that don't follow
        // the transform are filtered out, as in the block case.
        kept->systemChanged |= systems & kept->systemInterested;
        return;
    }
    const TransformAccess node = transform.GetTransformAccess();
    TransformHierarchy& h = *node.hierarchy;
    const uint32_t bits = systems & h.m_SystemInterested[node.index];
    h.m_SystemChanged[node.index] |= bits;
    // Must be set along with the node's bit and before queueing: QueueHierarchy and the gather
    // look at the combined mask first, and would pass over a node marked alone.
    h.m_CombinedSystemChanged |= bits;
    QueueHierarchy(h);
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy& h)
{
    // Does nothing for a hierarchy already listed, or for one whose only changes belong to
    // persistent systems, so it can be called after every mark.
    if (h.m_ChangeListIndex != -1 || (h.m_CombinedSystemChanged & ~m_PersistentSystems) == 0)
        return;
    h.m_ChangeListIndex = static_cast<int32_t>(m_ChangedList.size());
    m_ChangedList.push_back(&h);
}

void TransformChangeDispatch::RemoveHierarchy(TransformHierarchy& h)
{
    const int32_t index = h.m_ChangeListIndex;
    // Covers the unlisted (-1) and kept (-2) states, and checks that the entry really is this
    // hierarchy before anything is moved.
    if (index < 0 || static_cast<size_t>(index) >= m_ChangedList.size() || m_ChangedList[index] != &h)
        return;
    // The last entry fills the gap, so removal takes constant time but changes the list's order.
    // When h is itself the last entry, its index is rewritten here, which is why -1 is set at the
    // very end.
    TransformHierarchy* last = m_ChangedList.back();
    m_ChangedList[index] = last;
    last->m_ChangeListIndex = index;
    m_ChangedList.pop_back();
    h.m_ChangeListIndex = -1;
}

void TransformChangeDispatch::GetAndClearChangedAsBatchedJobs(int system, BatchCallback batch, void* userData,
                                                              FinishCallback finish)
{
    const int n = static_cast<int>(m_ChangedList.size());
    if (n == 0 || system < 0 || system > 31)
    {
        // finish runs even when there is nothing to gather, so a caller can rely on it for its
        // completion work.
        if (finish != nullptr)
            finish(userData);
        return;
    }
    void* memory = MallocWithLabel(sizeof(TransformGatherJobs), alignof(TransformGatherJobs), kMemTempJobAlloc,
                                   kAllocateOptionNone, "", __LINE__);
    TransformGatherJobs* jobs = new (memory) TransformGatherJobs();
    jobs->dispatch = this;
    jobs->system = system;
    jobs->userData = userData;
    jobs->batch = batch;
    jobs->persistentMask = m_PersistentSystems;
    const int jobCount = CalculateJobCountForBlocks(n, 1);
    jobs->jobCount = ConfigureBlockRangesWithJobCount(jobs->ranges, n, jobCount);

    JobFence fence;
    {
        JobBatchDispatcher dispatcher;
        dispatcher.ScheduleJobForEach(fence, &TransformGatherJobs::Run, jobs, static_cast<unsigned>(jobs->jobCount),
                                      nullptr);
    }
    // The jobs use the shared block and the list entries, so compacting, finish and the release
    // below all have to wait for them.
    WaitForJobFence(fence);

    // Keep the hierarchies that still hold bits of other systems, in order.
    size_t write = 0;
    // Joins the kept entries, which sit at the front of each range. With two ranges of 4 that keep
    // 1 and 2 entries, places 0, 4 and 5 move to 0, 1 and 2, and each -2 becomes a real index
    // again.
    for (int k = 0; k < jobs->jobCount; ++k)
    {
        for (uint64_t i = 0; i < jobs->kept[k]; ++i)
        {
            TransformHierarchy* h = m_ChangedList[jobs->ranges[k].start + i];
            h->m_ChangeListIndex = static_cast<int32_t>(write);
            m_ChangedList[write++] = h;
        }
    }
    m_ChangedList.resize_uninitialized(write);

    if (finish != nullptr)
        finish(userData);
    jobs->~TransformGatherJobs();
    FreeWithLabel(jobs, kMemTempJobAlloc);
}

int TransformHierarchyChangeDispatch::RegisterSystem(uint32_t interest, Callback callback)
{
    for (int i = 0; i < kMaxSystems; ++i)
    {
        // A non-zero interest is what marks a slot as taken, so a system has to register with at
        // least one kind.
        if (m_Slots[i].interest != 0)
            continue;
        m_Slots[i].interest = interest;
        m_Slots[i].callback = callback;
        m_Occupied |= 1u << i;
        return i;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformHierarchy& h, uint32_t node, int slot,
                                                           bool interested)
{
    if (slot < 0 || slot >= kMaxSystems)
        return;
    if (interested)
        h.m_HierarchySystemInterested[node] |= 1u << slot;
    else
        h.m_HierarchySystemInterested[node] &= ~(1u << slot);
}

void TransformHierarchyChangeDispatch::SetSystemInterested(Transform& transform, int slot, bool interested)
{
    if (slot < 0 || slot >= kMaxSystems)
        return;
    Transform::KeptNode* kept = transform.GetKeptNode();
    if (kept == nullptr)
    {
        const TransformAccess node = transform.GetTransformAccess();
        SetSystemInterested(*node.hierarchy, node.index, slot, interested);
        return;
    }
    const uint32_t bit = 1u << slot;
    kept->hierarchySystemInterested =
        interested ? kept->hierarchySystemInterested | bit : kept->hierarchySystemInterested & ~bit;
}

void TransformHierarchyChangeDispatch::DispatchSelfAndAllChildren(TransformHierarchy& h, uint32_t node, uint32_t kinds)
{
    if (m_Occupied == 0)
        return;
    // Read once for all systems and, like the root's count, includes the node itself. Callbacks
    // must therefore leave the tree's structure alone while the event is being delivered.
    const uint32_t n = h.m_DeepChildCount[node];
    TransformAccessList nodes;
    for (int i = 0; i < kMaxSystems; ++i)
    {
        // Free slots have interest 0 and are skipped here too, so their null callback is never
        // called.
        if ((m_Slots[i].interest & kinds) == 0)
            continue;
        nodes.Clear();
        int32_t x = static_cast<int32_t>(node);
        for (uint32_t k = 0; k < n; ++k, x = h.m_NextIndices[x])
        {
            if ((h.m_HierarchySystemInterested[x] & (1u << i)) != 0)
                nodes.Add(&h, static_cast<uint32_t>(x));
        }
        // The array is reused for the next system, so a callback must copy what it wants to keep.
        if (nodes.Count() > 0)
            m_Slots[i].callback(nodes.Data(), nodes.Count());
    }
}

void TransformHierarchyChangeDispatch::DispatchSelfAndParents(TransformHierarchy& h, int32_t node, uint32_t kinds)
{
    // A node of -1 is accepted and sends nothing, which lets a caller pass a root's parent index
    // directly.
    if (m_Occupied == 0 || node < 0)
        return;
    TransformAccessList nodes;
    for (int i = 0; i < kMaxSystems; ++i)
    {
        if ((m_Slots[i].interest & kinds) == 0)
            continue;
        nodes.Clear();
        // Lists the node first and the root last, the root being the node whose parent index is
        // -1.
        for (int32_t x = node; x != -1; x = h.m_ParentIndices[x])
        {
            if ((h.m_HierarchySystemInterested[x] & (1u << i)) != 0)
                nodes.Add(&h, static_cast<uint32_t>(x));
        }
        if (nodes.Count() > 0)
            m_Slots[i].callback(nodes.Data(), nodes.Count());
    }
}

TransformChangeDispatch* GetTransformChangeDispatch()
{
    return g_TransformChangeDispatch;
}

TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch()
{
    return g_TransformHierarchyChangeDispatch;
}

int GetHasChangedSystemIndex()
{
    return g_HasChangedSystem;
}

void CreateTransformDispatches()
{
    // A repeated call keeps the existing dispatches and their registrations.
    if (g_TransformChangeDispatch != nullptr)
        return;
    g_TransformChangeDispatch = TARVO_NEW(TransformChangeDispatch, kMemDefault)();
    // The first registration on a new dispatch, so it gets index 0. Making it persistent on the
    // next line keeps its bits from ever listing a hierarchy.
    g_HasChangedSystem = g_TransformChangeDispatch->RegisterSystem(kChangeAll);
    g_TransformChangeDispatch->SetHasChangedSystem(g_HasChangedSystem);
    g_TransformHierarchyChangeDispatch = TARVO_NEW(TransformHierarchyChangeDispatch, kMemDefault)();
}

void DestroyTransformDispatches()
{
    TARVO_DELETE(g_TransformHierarchyChangeDispatch, kMemDefault);
    TARVO_DELETE(g_TransformChangeDispatch, kMemDefault);
    g_TransformHierarchyChangeDispatch = nullptr;
    g_TransformChangeDispatch = nullptr;
    g_HasChangedSystem = -1;
}
