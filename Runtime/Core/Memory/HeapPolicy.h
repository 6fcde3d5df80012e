#pragma once
// The process-wide policy of the C library's heap, the one place both the player and every
// benchmark program take it from (a benchmark that measured under other settings than the player
// would measure another program).
#include <malloc.h>

// Large blocks (the engine's arrays and tables above the small-block heap's 384 bytes) come from
// the C library. By default it unmaps blocks from 128 KB up when they are freed and trims the
// heap top beyond 128 KB, so the next scene load faults the same pages in again (about 1,700
// faults of ~20 us for 10 MB). Kept instead: blocks up to 32 MB stay in the heap, the top is
// never trimmed below 1 GB, and the heap grows 16 MB at a time. Call before any thread starts;
// a no-op under the sanitizers, whose allocators ignore these settings.
inline bool ApplyProcessHeapPolicy()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 16 << 20);
    return true;
}
