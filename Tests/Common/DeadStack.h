#pragma once
// Overwrites the stack below the caller, so that no dead frame keeps a stale copy of a reference
// that would hold an object through a collection the test expects to reclaim it.
#include <cstring>

[[gnu::noinline]] inline void ClearDeadStack()
{
    char pad[64 * 1024];
    std::memset(pad, 0, sizeof(pad));
    // Nothing reads the array afterwards, so without this the optimiser drops the stores.
    asm volatile("" : : "r"(pad) : "memory");
}
