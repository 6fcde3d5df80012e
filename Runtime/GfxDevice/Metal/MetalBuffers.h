#pragma once
// CPU-written GPU memory of the Metal back end. MetalScratchBuffer rings hand out pieces of pooled
// MTLBuffer chunks, each chunk serving one frame and reused once the frame that took it has
// completed on the GPU (its stamp below the completed frame number). BufferMetal (vertex, index
// and other buffers) and ComputeBufferMetal sit on rings of their own; per-frame geometry and
// constants come from the device's ring. Rings are used from the device's thread; each has a
// mutex for its chunk and pool.
#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <deque>

struct MetalScratchChunk
{
    int32_t ringID = 0;
    MTLRef<MTLBuffer> buffer;
    int32_t frameStamp = 0;
    uint32_t usedBytes = 0;
    uint32_t capacity = 0;
    uint8_t* contents = nullptr;
};

struct MetalScratchAllocation
{
    MTLRef<MTLBuffer> buffer;
    uint8_t* contents = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    int32_t frameStamp = 0;
};

// Where chunks go whose GPU use may not have ended when their ring does.
class MetalDeferredReleaseList
{
  public:
    void Add(MetalScratchChunk* chunk);
    // Releases the chunks stamped below the completed frame number; all of them with `all`.
    void Process(bool all);
    size_t Count() const;

  private:
    mutable Mutex m_Mutex;
    std::deque<MetalScratchChunk*> m_Chunks;
};
MetalDeferredReleaseList& GetMetalDeferredReleaseList();

class MetalScratchBuffer
{
  public:
    // A request above this cannot be rounded to a power of two in 32 bits.
    static constexpr uint64_t kMaxAllocation = 1ull << 31;

    MetalScratchBuffer(MTLDevice& device, int32_t ringID, int32_t minimumBufferSize, int32_t poolLimit,
                       int32_t poolFloor);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    // Null (logged) for a request above kMaxAllocation or when no buffer can be made.
    uint8_t* Allocate(uint64_t size, MetalScratchAllocation& allocation, uint32_t alignment);
    void FrameTick();
    void EndFrame();

    size_t GetPoolSize() const;
    int32_t GetSoftPoolSize() const { return m_SoftPoolSize; }
    int32_t GetBuffersCreated() const { return m_BuffersCreated + 1; }
    const MetalScratchChunk* GetCurrentChunk() const { return m_Current; }

  private:
    void Reset();
    bool AcquireChunk(uint64_t size);
    bool GiveNewBuffer(MetalScratchChunk& chunk, uint64_t size);
    void Trim();

    MTLDevice& m_Device;
    int32_t m_RingID;
    int32_t m_BuffersCreated = -1;
    int32_t m_LastFrameSeen = -1;
    int32_t m_MinimumBufferSize;
    int32_t m_PoolLimit;
    int32_t m_PoolFloor;
    int32_t m_SoftPoolSize = 0;
    int32_t m_FramesSampled = 0;
    int32_t m_ChunksSampled = 0;
    int32_t m_ChunksThisFrame = 0;
    int32_t m_AverageChunks = 0;
    double m_SampleStart = 0;
    int32_t m_TrimBudget = 1;
    int32_t m_FramesSinceTrim = 0;
    MetalScratchChunk* m_Current = nullptr;
    std::deque<MetalScratchChunk*> m_Pool;
    mutable Mutex m_Mutex;
};

class BufferMetal : public GfxBuffer
{
  public:
    // Size 0 is taken as 1 (logged). noStorage: a view whose storage is set by its maker.
    BufferMetal(MTLDevice& device, const GfxBufferDesc& desc, const void* initialData, bool noStorage,
                bool withCounter);
    ~BufferMetal() override;

    void Upload(const void* data, size_t length);
    uint8_t* BeginWrite(size_t offset, size_t size);
    void EndWrite();
    // Stamps the storage with the current frame (a write closing).
    void Stamp();
    // A draw or a native-pointer hand-out: the GPU may read the storage from now on, so the next
    // write of a dynamic buffer moves to new storage until that frame completes.
    void MarkUsed();
    void SetName(const char* name);
    const MetalScratchAllocation& GetStorage() const { return m_Storage; }
    void SetStorage(const MetalScratchAllocation& storage) { m_Storage = storage; }
    bool IsDynamic() const { return m_Dynamic; }
    bool StorageReplaced() const { return m_StorageReplaced; }
    uint64_t GetSize() const { return m_Size; }

  protected:
    void Label();

    uint64_t m_Size;
    MetalScratchAllocation m_Storage;
    MetalScratchBuffer* m_Ring = nullptr;
    int64_t m_WriteOffset = -1;
    int64_t m_WriteSize = -1;
    bool m_StorageReplaced = false;
    bool m_Fresh = true; // no GPU use since the storage was taken
    char* m_Name = nullptr;
    bool m_Dynamic = false;
    bool m_OwnsRing = false;
    uint32_t m_Extra = 0;
};

class ComputeBufferMetal : public BufferMetal
{
  public:
    ComputeBufferMetal(MTLDevice& device, ComputeBufferID id, size_t bytes, uint32_t flags);
    int32_t GetDataOffset() const { return m_DataOffset; }
    bool HasCounter() const { return m_HasCounter; }
    // Where `bytes` of indirect arguments at `offset` into the data start in the storage's buffer;
    // false, with one error, when they do not fit or `offset` is not a multiple of 4 (the call then
    // draws or dispatches nothing).
    bool IndirectArgumentsAt(uint32_t offset, size_t bytes, size_t& at) const;

  private:
    int32_t m_DataOffset = 4;
    bool m_HasCounter = false;
};
