#pragma once
// General-purpose allocator: system-heap blocks behind an 8-byte header, every block recorded in a
// pointer registry so that ownership questions never touch the block.
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/PointerRegistry.h"
#include "Runtime/Core/Threads/Mutex.h"

template<class LLAlloc>
class TarvoDefaultAllocator : public BaseAllocator
{
public:
    explicit TarvoDefaultAllocator(const char* name);
    ~TarvoDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetBlockSize(const void* block) const override;

private:
    bool RegisterBlock(void* block, size_t size);
    void UnregisterBlock(void* block, size_t size);

    PointerRegistry m_Registry;
    mutable Mutex m_Mutex;
};

extern template class TarvoDefaultAllocator<LowLevelAllocator>;

// Allocator behind global operator new and delete. Blocks come straight from the system heap
// (so that sanitizers see their exact size); its own registry answers ownership questions, since
// asking the system heap about a pointer it did not hand out is undefined. Statistics stay 0.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();
    ~IphoneNewLabelAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetBlockSize(const void* block) const override;

private:
    PointerRegistry m_Registry;
    mutable Mutex m_Mutex;
};

// Guard-page allocator ("-debugallocator"): every block has a mapping of its own and ends right
// before a protected page, so an overrun faults at once.
class DebugAllocator : public BaseAllocator
{
public:
    explicit DebugAllocator(const char* name);
    ~DebugAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) const override;
    size_t GetBlockSize(const void* block) const override;

    // 0 no guard page, 1 read-only guard page, 2 inaccessible guard page.
    void SetGuardMode(int mode) { m_GuardMode = mode; }
    int GetGuardMode() const { return m_GuardMode; }

private:
    void* Reserve(size_t length);

    size_t m_PageSize;
    size_t m_Granularity;
    int m_GuardMode;
    mutable Mutex m_Mutex;
    PointerRegistry m_Registry;
    uintptr_t m_NextAddressHint;
};
