#pragma once
// Small stateless helpers: bit arrays, string splitting and searching, the process-wide copy
// buffer, the weak-pointer control block.
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Bit i is bit (i mod 32) of word i / 32.
inline size_t BitArrayWordCount(size_t bits)
{
    return (bits + 31) / 32;
}
void ClearBitArray(uint32_t* words, size_t bits);
void CopyBitArray(const uint32_t* source, size_t bits, uint32_t* target);
// Clears in the target every bit set in the source.
void BitArrayAndNot(const uint32_t* source, size_t bits, uint32_t* target);
inline bool IsBitSet(const uint32_t* words, size_t i)
{
    return (words[i >> 5] >> (i & 31)) & 1;
}
inline void SetBit(uint32_t* words, size_t i)
{
    words[i >> 5] |= 1u << (i & 31);
}
inline void ClearBit(uint32_t* words, size_t i)
{
    words[i >> 5] &= ~(1u << (i & 31));
}

// The non-empty pieces between separators, in order.
std::vector<core::string> SplitString(const char* text, size_t length, char separator);
// -1 results as size_t npos.
size_t FindFirstNotOf(const core::string& s, const char* set, size_t start);
size_t FindLastNotOf(const core::string& s, const char* set, size_t start);
size_t FindLastOf(const core::string& s, const char* set, size_t start);

// The immediate-mode GUI's clipboard text (main thread only).
core::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const core::string& text);

struct PointerAndCount
{
    void* pointer;
    int32_t count;
};
inline void ClearPointerAndCount(PointerAndCount& record)
{
    record.pointer = nullptr;
    record.count = 0;
}

// Shared control block of weak pointers; typed weak pointers derive and add their target.
class WeakPtrSharedData
{
  public:
    explicit WeakPtrSharedData(MemLabel label) : m_RefCount(1), m_Label(label) {}
    virtual ~WeakPtrSharedData() {}
    int32_t m_RefCount;
    MemLabel m_Label;
};

// The 64-byte present record; nothing writes it, so it reads as zeros.
struct PresentStatsRecord
{
    unsigned char bytes[64];
};
const PresentStatsRecord& GetPresentStatsRecord();
