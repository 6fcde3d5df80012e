#pragma once
// The native allocators' own static tables (allocator objects, span indices): native records
// only, never a managed reference, so a tracing collector need not scan them as roots.
#include <cstddef>

struct NativeStaticRange
{
    const void* begin;
    const void* end;
};

// Fills up to `capacity` ranges and answers how many there are.
size_t GetNativeStaticRanges(NativeStaticRange* out, size_t capacity);

// Each allocator's part (its tables are local to its own file).
NativeStaticRange GetMemoryManagerStaticRange();
size_t GetSmallBlockHeapStaticRanges(NativeStaticRange* out, size_t capacity);
