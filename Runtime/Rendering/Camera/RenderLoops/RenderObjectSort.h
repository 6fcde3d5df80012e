#pragma once
// What the render loops draw and in which order: one record per visible node and material slot,
// the forward loop's pass entries, their comparators and the sort routine every loop shares (an
// introspective quick sort with an explicit depth budget: insertion sort up to 31 elements, a
// median-of-three or, above 65 elements, ninther pivot, heap sort when the budget runs out).
#include "Runtime/GfxDevice/RenderNode.h"

#include <cstddef>
#include <cstdint>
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
};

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
    const RenderNode* nodes = nullptr;
    bool depthBuckets = false;
};

bool ForwardOpaqueLess(const RenderObjectSortContext& context, const ForwardPassEntry& a, const ForwardPassEntry& b);
bool ForwardTransparentLess(const RenderObjectSortContext& context, const ForwardPassEntry& a,
                            const ForwardPassEntry& b);
void SortForwardOpaque(ForwardPassEntry* entries, size_t count, const RenderObjectSortContext& context);
void SortForwardTransparent(ForwardPassEntry* entries, size_t count, const RenderObjectSortContext& context);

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
