#pragma once
// GL buffer objects filled from the CPU, and the process-wide pool that recycles them. A buffer is
// never deleted by its owner: released, it waits until the GPU can no longer read it (frame
// numbers, and fences on ES 3) and is handed out again for a similar request, or pruned when unused
// for long. Replacing a buffer in use by a pooled one is how writers avoid waiting for the GPU.
// Context thread only; no locks.
#include "Runtime/Core/Containers/StlAllocator.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class DataBufferPoolGLES;

enum DataBufferUsageGLES
{
    kDataBufferStaticVertex = 0,
    kDataBufferDynamicVertex = 1,
    kDataBufferStreamVertex = 2,
    kDataBufferStaticCopyVertex = 3,
    kDataBufferStaticIndex = 4,
    kDataBufferDynamicIndex = 5,
    kDataBufferStreamIndex = 6,
    kDataBufferStaticOther = 7,
    kDataBufferConstants = 8,
    kDataBufferCompute = 9,
    kDataBufferAtomicCounters = 10,
    kDataBufferUsageCount = 11,
};

class DataBufferGLES
{
  public:
    DataBufferGLES(DataBufferPoolGLES& pool, size_t size, uint32_t usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    bool IsInUse() const;
    void Release();
    void RecreateStorage(size_t size, const void* data);
    void EnsureCapacity(size_t size);
    void Upload(size_t offset, size_t size, const void* data);
    void* Map(size_t offset, size_t length, uint32_t access);
    void FlushMappedRange(size_t offset, size_t length);
    void Unmap();
    void CopyFrom(const DataBufferGLES& source, size_t sourceOffset, size_t destinationOffset, size_t size);
    void MarkUsed();

    uint32_t GetName() const { return m_Name; }
    size_t GetCapacity() const { return m_Capacity; }
    uint32_t GetUsage() const { return m_Usage; }
    uint32_t GetLastUseFrame() const { return m_LastUseFrame; }
    bool HasStorage() const { return m_StorageAllocated; }
    int GetTargetIndex() const;

  private:
    friend class DataBufferPoolGLES;
    DataBufferPoolGLES* m_Pool;
    uint32_t m_Name = 0;
    size_t m_Capacity;
    uint32_t m_Usage;
    uint32_t m_GLUsage;
    bool m_StorageAllocated = false;
    uint32_t m_LastUseFrame = 0;
};

class DataBufferPoolGLES
{
  public:
    static DataBufferPoolGLES& Get();
    // Frees the process-wide pool with its buffers (their GL names deleted); the next Get makes a new one.
    static void Destroy();

    DataBufferGLES* Acquire(size_t size, uint32_t usage, bool clear);
    void Release(DataBufferGLES* buffer);
    void EndOfFrame();
    // After a lost context: forgets every pooled buffer and the fences without GL calls.
    void ForgetAll();

    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetFreeCount(uint32_t usage) const;
    size_t GetFenceCount() const { return m_Fences.size(); }

    DataBufferPoolGLES();
    ~DataBufferPoolGLES();

  private:
    friend class DataBufferGLES;
    void InsertFree(DataBufferGLES* buffer);
    void DestroyBuffer(DataBufferGLES* buffer);

    typedef std::multimap<uint64_t, DataBufferGLES*, std::less<uint64_t>,
                          stl_allocator<std::pair<const uint64_t, DataBufferGLES*>, kMemGfxDevice>>
        FreeMap;
    struct Fence
    {
        void* sync;
        uint32_t frame;
    };

    uint32_t m_CurrentFrame = 4;
    std::vector<DataBufferGLES*, stl_allocator<DataBufferGLES*, kMemGfxDevice>> m_Pending;
    FreeMap m_Free[kDataBufferUsageCount];
    std::vector<Fence, stl_allocator<Fence, kMemGfxDevice>> m_Fences;
    uint32_t m_CompletedFrame = 0;
};
