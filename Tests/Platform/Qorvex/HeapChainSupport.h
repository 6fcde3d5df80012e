#pragma once
// A chain of raw heap blocks that only the allocating thread's stack holds: each block names the
// one made before it and carries its thread and number, so a collection that freed or moved a
// live block shows as a broken chain.
#include "Platform/Qorvex/Heap.h"

#include <cstdint>

namespace QorvexTest
{
struct HeapBlockChain
{
    uint64_t thread = 0;
    void* last = nullptr;
    uint64_t made = 0;

    // `count` more blocks, block n of `sizeOf(n)` bytes.
    template <class SizeOf> void Grow(uint64_t count, SizeOf sizeOf)
    {
        for (uint64_t i = 0; i < count; ++i, ++made)
        {
            auto* words = static_cast<uint64_t*>(qv::Heap::AllocObject(sizeOf(made), true));
            words[0] = reinterpret_cast<uintptr_t>(last);
            words[1] = (thread << 32) | made;
            last = words;
        }
    }

    // Every block made is still there, newest first, as it was written.
    bool Intact() const
    {
        uint64_t expected = made;
        for (auto* words = static_cast<uint64_t*>(last); words != nullptr;
             words = reinterpret_cast<uint64_t*>(words[0]))
            if (expected == 0 || words[1] != ((thread << 32) | --expected))
                return false;
        return expected == 0;
    }
};
} // namespace QorvexTest
