#pragma once
// What the render loops draw and in which order: one record per visible node and material slot,
// the forward loop's pass entries, their comparators and the sort routine every loop shares (an
// introspective quick sort with an explicit depth budget: insertion sort up to 31 elements, a
// median-of-three or, above 65 elements, ninther pivot, heap sort when the budget runs out).
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Jobs/Jobs.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

class Shader;
namespace Pallastre
{
class Pass;
}

struct RenderObjectRecord
{
    Shader* shader = nullptr; // the replacement shader, else the material's
    uint32_t batchKey = 0;    // bits 20-31 material, 0-19 the node's property-block key
    uint32_t nodeIndex = 0;
    uint16_t renderQueue = 0;
    uint16_t subMeshIndex = 0;
    uint16_t subShaderIndex = 0xFFFF; // -1: no replacement
    uint16_t materialIndex = 0;
    float sortDistance = 0.0f; // larger is nearer
    float cameraDepth = 0.0f;  // minus the view-space z of the bounds centre
    uint32_t meshAndSubMesh = 0;
    uint32_t sortingValue = 0x80008000u;
    uint32_t sortingGroupWord = 0xFFFFF000u;
    int32_t shaderInstanceID = 0; // of shader, for the comparators
    // The node's keys, copied so that the comparators read no node (nodes are large and scattered
    // in memory: reading them made the sorts wait on memory).
    uint32_t lightmapWord = 0xFFFFFFFFu; // lightmap index, dynamic lightmap index in the high half
    uint32_t meshID = 0;
    int32_t subMeshStart = 0;
    uint16_t canvasOrder = 0;
    uint16_t staticBatched = 0; // 1: the node's sub-mesh count is not 0
};
static_assert(sizeof(RenderObjectRecord) == 64, "one cache line, no padding (records are compared as bytes)");

// Copies the node's keys the comparators read into its record.
void CopyNodeSortKeys(const RenderNode& node, RenderObjectRecord& record);

// ForwardPassEntry::flags
enum ForwardPassFlags : uint32_t
{
    kPassEntryIndexMask = 0xFF,
    kPassEntryTypeShift = 8,
    kPassEntryFirstPass = 1u << 24,
    kPassEntryMultiPass = 1u << 25,
    kPassEntryGrabAvailable = 1u << 26,
    kPassEntryLightmappedOrProbes = 1u << 27,
};

struct ForwardPassEntry
{
    Pallastre::Pass* pass = nullptr;
    int32_t objectIndex = 0;
    uint32_t flags = 0;
};

// What the comparators read besides the entries.
struct RenderObjectSortContext
{
    const RenderObjectRecord* objects = nullptr;
    bool depthBuckets = false;
};

bool ForwardOpaqueLess(const RenderObjectSortContext& context, const ForwardPassEntry& a, const ForwardPassEntry& b);
bool ForwardTransparentLess(const RenderObjectSortContext& context, const ForwardPassEntry& a,
                            const ForwardPassEntry& b);
void SortForwardOpaque(ForwardPassEntry* entries, size_t count, const RenderObjectSortContext& context);
void SortForwardTransparent(ForwardPassEntry* entries, size_t count, const RenderObjectSortContext& context);

// The deferred shading order of two records by index (sorting value, queue, the static rule, then
// the depth bucket when on, the lightmap word, and with equal batch keys mesh and sub-mesh
// descending and distance descending, else the batch key); ties by index.
bool DeferredShadingLess(const RenderObjectSortContext& context, int32_t a, int32_t b);
void SortDeferredShading(int32_t* order, size_t count, const RenderObjectSortContext& context);

// The depth bucket of a record: the top byte of its sort distance's bit pattern.
uint32_t DepthBucket(float sortDistance);

namespace RenderSort
{
constexpr ptrdiff_t kInsertionLimit = 31;
constexpr ptrdiff_t kNintherLimit = 65;

template <class T, class Less> void InsertionSort(T* a, ptrdiff_t n, Less& less)
{
    for (ptrdiff_t i = 1; i < n; ++i)
    {
        if (!less(a[i], a[i - 1]))
            continue;
        T value = std::move(a[i]);
        ptrdiff_t j = i;
        for (; j > 0 && less(value, a[j - 1]); --j)
            a[j] = std::move(a[j - 1]);
        a[j] = std::move(value);
    }
}

template <class T, class Less> void SiftDown(T* a, ptrdiff_t root, ptrdiff_t n, Less& less)
{
    T value = std::move(a[root]);
    for (ptrdiff_t child = 2 * root + 1; child < n; child = 2 * root + 1)
    {
        if (child + 1 < n && less(a[child], a[child + 1]))
            ++child;
        if (!less(value, a[child]))
            break;
        a[root] = std::move(a[child]);
        root = child;
    }
    a[root] = std::move(value);
}

template <class T, class Less> void HeapSort(T* a, ptrdiff_t n, Less& less)
{
    for (ptrdiff_t i = n / 2; i-- > 0;)
        SiftDown(a, i, n, less);
    for (ptrdiff_t end = n - 1; end > 0; --end)
    {
        std::swap(a[0], a[end]);
        SiftDown(a, 0, end, less);
    }
}

template <class T, class Less> ptrdiff_t Median3(T* a, ptrdiff_t x, ptrdiff_t y, ptrdiff_t z, Less& less)
{
    if (less(a[x], a[y]))
        return less(a[y], a[z]) ? y : (less(a[x], a[z]) ? z : x);
    return less(a[x], a[z]) ? x : (less(a[y], a[z]) ? z : y);
}

template <class T, class Less> void IntroSort(T* a, ptrdiff_t n, ptrdiff_t budget, Less& less)
{
    while (n > kInsertionLimit)
    {
        if (budget <= 0)
        {
            HeapSort(a, n, less);
            return;
        }
        const ptrdiff_t mid = n / 2;
        ptrdiff_t pivot;
        if (n > kNintherLimit)
        {
            const ptrdiff_t s = (n - 1) / 8;
            pivot = Median3(a, Median3(a, 0, s, 2 * s, less), Median3(a, mid - s, mid, mid + s, less),
                            Median3(a, n - 1 - 2 * s, n - 1 - s, n - 1, less), less);
        }
        else
            pivot = Median3(a, 0, mid, n - 1, less);
        std::swap(a[pivot], a[n - 1]);
        // Two indices moving towards each other; both stop on keys equal to the pivot, which
        // keeps runs of equal keys balanced.
        ptrdiff_t i = 0, j = n - 2;
        for (;;)
        {
            while (less(a[i], a[n - 1]))
                ++i;
            while (j > 0 && less(a[n - 1], a[j]))
                --j;
            if (i >= j)
                break;
            std::swap(a[i], a[j]);
            ++i;
            --j;
        }
        std::swap(a[i], a[n - 1]);
        budget = budget / 2 + budget / 4;
        const ptrdiff_t left = i, right = n - i - 1;
        if (left < right)
        {
            IntroSort(a, left, budget, less);
            a += i + 1;
            n = right;
        }
        else
        {
            IntroSort(a + i + 1, right, budget, less);
            n = left;
        }
    }
    InsertionSort(a, n, less);
}
} // namespace RenderSort

// Sorts [first, first + count) with `less`; the budget starts at the element count.
template <class T, class Less> void SortRenderRange(T* first, size_t count, Less less)
{
    if (count > 1)
        RenderSort::IntroSort(first, static_cast<ptrdiff_t>(count), static_cast<ptrdiff_t>(count), less);
}

namespace RenderSort
{
// Below this many elements one thread sorts faster than the jobs' set-up.
constexpr size_t kJobSortMinimum = 4096;
constexpr int kSamplesPerBucket = 32;

// A sample sort on the job system: splitters from an evenly spaced sample cut the range into
// buckets; jobs count each block's elements per bucket, move them to their buckets' places in a
// scratch copy and sort the buckets. For comparators under which no two distinct elements are
// equal (the forward orders end on the object index) the result is the serial sort's.
template <class T, class Less> struct JobSort
{
    static constexpr int kMaxParts = kMaxJobsForBlocks;

    T* data = nullptr;
    T* scratch = nullptr;
    uint8_t* bucketOf = nullptr;
    Less* less = nullptr;
    int parts = 0; // blocks of the input, and buckets of the output
    BlockRange blocks[kMaxParts];
    T splitters[kMaxParts - 1];
    // Per block and bucket: the count, then (after the prefix sums) where the block's first
    // element of that bucket goes. Rows are padded to cache lines: each block writes its own.
    alignas(64) uint32_t place[kMaxParts][kMaxParts + 16 - kMaxParts % 16];
    uint32_t bucketStart[kMaxParts + 1];

    int BucketOf(const T& value) const
    {
        int low = 0, high = parts - 1; // the first splitter above value, or parts - 1
        while (low < high)
        {
            const int middle = (low + high) / 2;
            if ((*less)(value, splitters[middle]))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }

    static void Classify(void* self, unsigned block)
    {
        JobSort& s = *static_cast<JobSort*>(self);
        uint32_t counts[kMaxParts] = {};
        const size_t end = s.blocks[block].start + s.blocks[block].count;
        for (size_t i = s.blocks[block].start; i < end; ++i)
        {
            const int bucket = s.BucketOf(s.data[i]);
            s.bucketOf[i] = static_cast<uint8_t>(bucket);
            ++counts[bucket];
        }
        std::memcpy(s.place[block], counts, sizeof counts);
    }

    static void Prefix(void* self)
    {
        JobSort& s = *static_cast<JobSort*>(self);
        uint32_t at = 0;
        for (int bucket = 0; bucket < s.parts; ++bucket)
        {
            s.bucketStart[bucket] = at;
            for (int block = 0; block < s.parts; ++block)
            {
                const uint32_t count = s.place[block][bucket];
                s.place[block][bucket] = at;
                at += count;
            }
        }
        s.bucketStart[s.parts] = at;
    }

    static void Scatter(void* self, unsigned block)
    {
        JobSort& s = *static_cast<JobSort*>(self);
        uint32_t places[kMaxParts];
        std::memcpy(places, s.place[block], sizeof places);
        const size_t end = s.blocks[block].start + s.blocks[block].count;
        for (size_t i = s.blocks[block].start; i < end; ++i)
            s.scratch[places[s.bucketOf[i]]++] = s.data[i];
    }

    static void SortBucket(void* self, unsigned bucket)
    {
        JobSort& s = *static_cast<JobSort*>(self);
        const uint32_t first = s.bucketStart[bucket], count = s.bucketStart[bucket + 1] - first;
        if (count > 1)
            IntroSort(s.scratch + first, static_cast<ptrdiff_t>(count), static_cast<ptrdiff_t>(count), *s.less);
        std::memcpy(static_cast<void*>(s.data + first), s.scratch + first, sizeof(T) * count);
    }

    void Run(size_t count)
    {
        // Splitters: every kSamplesPerBucket-th element of a sorted, evenly spaced sample.
        T sample[kMaxParts * kSamplesPerBucket];
        const int samples = parts * kSamplesPerBucket;
        for (int i = 0; i < samples; ++i)
            sample[i] = data[static_cast<size_t>(i) * count / static_cast<size_t>(samples)];
        IntroSort(sample, samples, samples, *less);
        for (int b = 1; b < parts; ++b)
            splitters[b - 1] = sample[b * kSamplesPerBucket];
        JobFence classified, scattered, sorted;
        ScheduleJobForEach(classified, &Classify, this, static_cast<unsigned>(parts), &Prefix);
        ScheduleJobForEachDepends(scattered, &Scatter, this, static_cast<unsigned>(parts), classified, nullptr);
        ScheduleJobForEachDepends(sorted, &SortBucket, this, static_cast<unsigned>(parts), scattered, nullptr);
        WaitForJobFence(sorted);
        ClearJobFence(classified);
        ClearJobFence(scattered);
    }
};
} // namespace RenderSort

// SortRenderRange on the job system's workers when there are any and the range is large; only
// for comparators that order every pair of distinct elements (see RenderSort::JobSort), so the
// result does not depend on the worker count. T is trivially copyable.
template <class T, class Less> void SortRenderRangeOnJobs(T* first, size_t count, Less less)
{
    const unsigned workers = GetJobWorkerCount();
    if (workers == 0 || count < RenderSort::kJobSortMinimum || count > 0xFFFFFFFFu)
    {
        SortRenderRange(first, count, less);
        return;
    }
    using Sort = RenderSort::JobSort<T, Less>;
    Sort* sort = TARVO_NEW(Sort, kMemTempJobAlloc)();
    sort->data = first;
    sort->less = &less;
    const int wanted = static_cast<int>(workers < 64 ? 2 * workers + 2 : 130);
    sort->parts = ConfigureBlockRangesWithJobCount(sort->blocks, static_cast<int>(count),
                                                   wanted < Sort::kMaxParts ? wanted : Sort::kMaxParts);
    sort->scratch = static_cast<T*>(TARVO_MALLOC(kMemTempJobAlloc, sizeof(T) * count));
    sort->bucketOf = static_cast<uint8_t*>(TARVO_MALLOC(kMemTempJobAlloc, count));
    sort->Run(count);
    TARVO_FREE(kMemTempJobAlloc, sort->bucketOf);
    TARVO_FREE(kMemTempJobAlloc, sort->scratch);
    TARVO_DELETE(sort, kMemTempJobAlloc);
}
