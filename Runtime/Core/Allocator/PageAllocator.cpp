/*
 * Hands out pages by atomic slot number and cuts frame data from them by moving an offset. Pieces
 * are not freed one by one: ReleaseAll frees the pages under them, after which a
 * LinearFrameAllocator needs ResetBlock before its next use.
 */
#include "Runtime/Core/Allocator/PageAllocator.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdio>

void PageAllocator::Init(const char* name, MemLabel label)
{
    m_Name = name ? name : "";
    m_Label = label;
    m_PageCount = 0;
}

void* PageAllocator::AllocatePage(size_t size)
{
    // The counter also rises on refused requests, which is why ReleaseAll caps it before walking
    // the slots.
    const int slot = __atomic_fetch_add(&m_PageCount, 1, __ATOMIC_ACQ_REL);
    if (slot >= kMaxPages)
    {
        ErrorFormat("%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name,
                    FormatBytes(static_cast<int64_t>(0x10000000)).c_str());
        return nullptr;
    }
    void* page = MallocWithLabel(size, 128, m_Label, kAllocateOptionNone, "", __LINE__);
    m_Pages[slot] = page;
    return page;
}

void PageAllocator::ReleaseAll()
{
    int count = __atomic_load_n(&m_PageCount, __ATOMIC_ACQUIRE);
    if (count > kMaxPages)
        count = kMaxPages;
    for (int i = 0; i < count; ++i)
    {
        FreeWithLabel(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    __atomic_store_n(&m_PageCount, 0, __ATOMIC_RELEASE);
}

void LinearFrameAllocator::Init(PageAllocator* pages)
{
    m_Pages = pages;
    ResetBlock(kDefaultPageSize);
}

void LinearFrameAllocator::ResetBlock(uint32_t size)
{
    m_Used = 0;
    m_Page = static_cast<char*>(m_Pages->AllocatePage(size));
    // A refused page leaves nothing to cut from; the next request asks for a page again.
    m_Capacity = m_Page ? size : 0;
}

void* LinearFrameAllocator::Allocate(uint32_t size)
{
    // Rounds up to 8 bytes, so 13 becomes 16.
    size = (size + 7u) & ~7u;
    // The 64-bit sum cannot wrap. The rest of the old page stays unused until ReleaseAll, and a
    // piece above 32 KB gets a page of its own size.
    if (m_Page == nullptr || static_cast<uint64_t>(m_Used) + size > m_Capacity)
    {
        ResetBlock(size > kDefaultPageSize ? size : kDefaultPageSize);
        if (m_Page == nullptr)
            return nullptr;
    }
    void* piece = m_Page + m_Used;
    m_Used += size;
    return piece;
}
