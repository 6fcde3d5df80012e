#pragma once
// Large 128-byte-aligned pages of one label, all freed at once, and a bump allocator that cuts
// small pieces off the current page (per-frame data).
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

class PageAllocator
{
  public:
    static constexpr int kMaxPages = 8192;

    PageAllocator() = default;
    PageAllocator(const char* name, MemLabel label) { Init(name, label); }
    ~PageAllocator() { ReleaseAll(); }
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    void Init(const char* name, MemLabel label);
    // Thread-safe. Null when the memory manager failed or every page slot is taken (logged).
    void* AllocatePage(size_t size);
    // Single-threaded: frees every page.
    void ReleaseAll();
    int GetPageCount() const { return __atomic_load_n(&m_PageCount, __ATOMIC_ACQUIRE); }

  private:
    MemLabel m_Label = kMemDefault;
    const char* m_Name = "";
    // Only the first m_PageCount slots are ever read, each written by AllocatePage first: left
    // unset, so a per-frame allocator costs no 64 KB clear at construction.
    void* m_Pages[kMaxPages];
    int m_PageCount = 0;
};

class LinearFrameAllocator
{
  public:
    static constexpr uint32_t kDefaultPageSize = 0x8000;

    // Takes a first page of 32 KB.
    void Init(PageAllocator* pages);
    // Starts a new page of the given size.
    void ResetBlock(uint32_t size);
    // Pieces are 8-byte multiples. Null when no page could be had; the next request tries again.
    void* Allocate(uint32_t size);

  private:
    char* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_Capacity = 0;
    PageAllocator* m_Pages = nullptr;
};
