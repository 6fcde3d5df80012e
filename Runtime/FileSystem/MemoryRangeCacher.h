#pragma once
// Bytes the caller already holds in memory, handed to a CachedBlockReader as one block. The bytes
// and the name are borrowed: they must outlive the cacher.
#include "Runtime/FileSystem/CachedBlockReader.h"

#include <cstddef>
#include <cstdint>

class MemoryRangeCacher : public MemoryCacherReadBlocks
{
  public:
    MemoryRangeCacher(const void* data, size_t size, const char* name = "MemoryStream")
        : MemoryCacherReadBlocks(&m_Block, data ? static_cast<int64_t>(size) : 0, size ? size : 1),
          m_Block(const_cast<uint8_t*>(static_cast<const uint8_t*>(data))), m_Name(name ? name : "")
    {
    }
    MemoryRangeCacher(const MemoryRangeCacher&) = delete;
    MemoryRangeCacher& operator=(const MemoryRangeCacher&) = delete;

    core::string GetSourceName() const override { return m_Name; }

  private:
    uint8_t* m_Block;
    const char* m_Name;
};
