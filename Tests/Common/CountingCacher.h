#pragma once
// A block cacher over memory that counts its blocks: how many were acquired, how many are locked
// now and the most locked at once (a reader holds at most one).
#include "Runtime/FileSystem/CachedBlockReader.h"

#include <algorithm>

struct CountingCacher : MemoryCacheReader
{
    using MemoryCacheReader::MemoryCacheReader;
    bool AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end) override
    {
        ++acquired;
        ++locked;
        maxLocked = std::max(maxLocked, locked);
        return MemoryCacheReader::AcquireBlock(block, start, end);
    }
    void ReleaseBlock(uint64_t block) override
    {
        --locked;
        MemoryCacheReader::ReleaseBlock(block);
    }
    int acquired = 0, locked = 0, maxLocked = 0;
};
