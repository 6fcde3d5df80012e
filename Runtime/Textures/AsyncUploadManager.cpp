/*
 * Moves streamed texture bytes from files to the graphics device in repeated passes. Each pass
 * collects finished reads, uploads what is ready, replaces or frees the staging buffer if nothing
 * is in flight, then starts new reads. A request travels from the free stack through the pending
 * queue, a read slot and the ready queue back to the free stack, where its changed sequence number
 * tells waiters it is finished. Counts of queued, issued and completed requests decide when
 * staging memory may be replaced. The free functions at the end own the single manager, its limits
 * and its hooks.
 */
#include "Runtime/Textures/AsyncUploadManager.h"

#include "Runtime/Assets/LoadOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <chrono>

namespace
{
// Starting size of the three pools, not a limit: when a stack is empty the taker allocates a new
// item, and used items go back to the pool instead of the heap.
constexpr int kPreallocated = 32;
// Exclusive limit of 2147483648 bytes for one request including its derived images. Sizes below it
// fit in 32 bits, and the capacity doubling in ResizeStagingBuffer can then stop at the top bit
// instead of shifting to zero and looping forever.
constexpr uint64_t kMaxStagedBytes = 1ull << 31;

AsyncUploadManager* g_AsyncUploadManager = nullptr;

AsyncUploadRequest* RequestOf(AtomicNode* node)
{
    return node != nullptr ? static_cast<AsyncUploadRequest*>(node->GetData(0)) : nullptr;
}

// The node is raw memory with no constructor run, so its link and data are set by hand. It must be
// released with TARVO_FREE, unlike the link embedded in a request, which goes away with the
// request.
AtomicNode* NewQueueNode()
{
    AtomicNode* node = static_cast<AtomicNode*>(TARVO_MALLOC(kMemThread, sizeof(AtomicNode)));
    node->SetNext(nullptr);
    node->SetData(0, nullptr);
    return node;
}

AtomicNode* TakeNode(AtomicStack& pool)
{
    AtomicNode* node = pool.Pop();
    return node != nullptr ? node : NewQueueNode();
}

// The free stack links requests through their own embedded node, so recycling one allocates
// nothing. Data slot 0 points back at the request, which is how RequestOf recovers it after a Pop.
void PushRequest(AtomicStack& pool, AsyncUploadRequest* request)
{
    request->link.SetData(0, request);
    pool.Push(&request->link);
}

void FreeNodes(AtomicStack& pool)
{
    while (AtomicNode* node = pool.Pop())
        TARVO_FREE(kMemThread, node);
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
uint64_t Align4(uint64_t value)
{
    return (value + 3) & ~uint64_t(3);
}

// Space for the images plus one pixel of slack. One image of 700 bytes at 3 bytes per pixel needs
// 703; a negative image count is taken as zero.
uint64_t DerivedImageBytes(const AsyncImageDescriptor& image)
{
    return static_cast<uint64_t>(std::max(image.imageCount, 0)) * image.imageSize +
           static_cast<uint64_t>(GetBytesPerPixel(image.format));
}

void PrepareUploadJob(void* data)
{
    PrepareStreamedTexture2D(*static_cast<AsyncUploadRequest*>(data));
}

// The status is stored last, with release order, so whoever sees the slot idle also sees its other
// fields cleared.
void ResetSlot(AsyncReadRequest& slot)
{
    slot.buffer = nullptr;
    slot.size = 0;
    slot.userData = nullptr;
    slot.waiter.store(false, std::memory_order_relaxed);
    slot.status.store(ReadIdle, std::memory_order_release);
}
} // namespace

// Blocks never split; reservations and releases come in the same order, all on the consumer.
struct AsyncUploadManager::StagingRing
{
    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    // While wrapped is 0 the live bytes run from read to write. While it is 1 they run from read
    // to wrapEnd and then from 0 to write, and the bytes from wrapEnd to capacity stay unused.
    uint32_t read = 0;
    uint32_t write = 0;
    uint32_t wrapped = 0;
    uint32_t wrapEnd = 0;

    // Reserves n contiguous bytes, or returns null and changes nothing.
    uint8_t* Allocate(uint32_t n)
    {
        uint32_t at = write;
        uint32_t space = 0;
        if (wrapped == 0)
        {
            const uint32_t tail = capacity - write;
            // The block goes to the start only if the tail is too short and the freed front is
            // long enough. With capacity 1024, read 600, write 900 and n 200, the tail has 124
            // bytes and the front 600, so the block lands at offset 0.
            if (tail >= n || read < n)
                space = tail;
            else
            {
                at = 0;
                space = read;
            }
        }
        else
            space = read > write ? read - write - 1 : 0;
        if (space < n)
            return nullptr;
        // True only when the block has just been moved to the front. In the example above wrapEnd
        // becomes 900 and write ends at 200.
        if (at == 0 && write != 0)
        {
            wrapEnd = write;
            write = 0;
            ++wrapped;
        }
        write += n;
        return data + at;
    }

    // Frees the oldest m bytes. Release takes no address, so callers must pass the sizes in the
    // order they were reserved.
    void Release(uint32_t m)
    {
        // The jump back to the start is delayed until the next release after read reaches wrapEnd.
        // In the example, releasing 300 moves read from 600 to 900; releasing the next 200 first
        // resets read to 0, then moves it to 200, which equals write.
        if (wrapped != 0 && read == wrapEnd && write != 0)
        {
            read = 0;
            --wrapped;
        }
        const uint32_t end = wrapped != 0 ? wrapEnd : write;
        // Clamped so that read cannot pass the end of the live bytes.
        read += std::min(m, end - read);
    }
};

AsyncUploadManager::AsyncUploadManager()
    : m_Pending(AtomicQueue::Create()), m_Ready(AtomicQueue::Create()), m_FreeRequests(AtomicStack::Create()),
      m_FreePendingNodes(AtomicStack::Create()), m_FreeReadyNodes(AtomicStack::Create())
{
    for (int i = 0; i < kPreallocated; ++i)
    {
        PushRequest(*m_FreeRequests, TARVO_NEW(AsyncUploadRequest, kMemGfxDevice)());
        m_FreePendingNodes->Push(NewQueueNode());
        m_FreeReadyNodes->Push(NewQueueNode());
    }
}

// Waits for the reads first, then drops requests, and frees the staging memory last, since reads
// and jobs may write into it until they have finished.
AsyncUploadManager::~AsyncUploadManager()
{
    // Reads and preparation jobs still running write into staging memory and requests.
    for (AsyncReadRequest& slot : m_Slots)
        if (slot.status.load(std::memory_order_acquire) == ReadQueued && GetAsyncReadManager() != nullptr)
            GetAsyncReadManager()->Wait(slot);
    // Ends one unfinished request. The fence is waited on before anything is freed because the job
    // holds a pointer to the request.
    auto drop = [](AsyncUploadRequest* request)
    {
        if (request == nullptr)
            return;
        if (!request->fence.IsEmpty())
            WaitForJobFence(request->fence);
        if (request->uploadData != nullptr)
            TARVO_FREE(kMemTempJobAlloc, request->uploadData);
        TARVO_DELETE(request, kMemGfxDevice);
    };
    // A slot returns to idle when its request moves to the ready queue, so no request is found
    // both here and in that queue and deleted twice.
    for (AsyncReadRequest& slot : m_Slots)
        if (slot.status.load(std::memory_order_acquire) != ReadIdle)
            drop(static_cast<AsyncUploadRequest*>(slot.userData));
    drop(m_Held);
    for (AtomicQueue* queue : {m_Pending, m_Ready})
    {
        while (AtomicNode* node = queue->Dequeue())
        {
            drop(RequestOf(node));
            TARVO_FREE(kMemThread, node);
        }
        AtomicQueue::Destroy(queue);
    }
    // The popped node lies inside the request, so deleting the request frees both.
    while (AtomicNode* node = m_FreeRequests->Pop())
        TARVO_DELETE(RequestOf(node), kMemGfxDevice);
    FreeNodes(*m_FreePendingNodes);
    FreeNodes(*m_FreeReadyNodes);
    for (AtomicStack* stack : {m_FreeRequests, m_FreePendingNodes, m_FreeReadyNodes})
        AtomicStack::Destroy(stack);
    if (m_Staging != nullptr)
    {
        TARVO_FREE(kMemGfxDevice, m_Staging->data);
        TARVO_DELETE(m_Staging, kMemGfxDevice);
    }
}

AsyncUploadRequest* AsyncUploadManager::GetFreeRequest()
{
    if (AsyncUploadRequest* request = RequestOf(m_FreeRequests->Pop()))
        return request;
    return TARVO_NEW(AsyncUploadRequest, kMemGfxDevice)();
}

// Returns the number the caller must keep to ask IsUploadDone later. The request belongs to the
// consumer after the enqueue, so the producer must have filled it in before this call.
uint32_t AsyncUploadManager::QueueUploadRequest(AsyncUploadRequest* request)
{
    // Read before the consumer can see the request and move the number on.
    const uint32_t sequence = request->sequence.load(std::memory_order_acquire);
    AtomicNode* node = TakeNode(*m_FreePendingNodes);
    node->SetData(0, request);
    m_Pending->Enqueue(node);
    m_Queued.fetch_add(1, std::memory_order_acq_rel);
    return sequence;
}

// Can be asked long after the upload, because retired requests are pooled and stay allocated until
// the manager is destroyed. A request queued as 5 moves to 6 when retired, so a waiter holding 5
// gets true even if the request is already in use again. A null request counts as done.
bool AsyncUploadManager::IsUploadDone(const AsyncUploadRequest* request, uint32_t sequence)
{
    return request == nullptr || request->sequence.load(std::memory_order_acquire) != sequence;
}

// Marks one use of the request rather than the request itself. If use 5 is cancelled after it was
// retired, the stored 5 does not match the next use, 6, which still uploads.
void AsyncUploadManager::CancelUploadRequest(const AsyncUploadRequest* request, uint32_t sequence)
{
    if (request != nullptr)
        const_cast<AsyncUploadRequest*>(request)->cancelledSequence.store(sequence, std::memory_order_release);
}

uint32_t AsyncUploadManager::GetStagingCapacity() const
{
    return m_Staging != nullptr ? m_Staging->capacity : 0;
}

AsyncUploadRequest* AsyncUploadManager::DequeuePending()
{
    AtomicNode* node = m_Pending->Dequeue();
    if (node == nullptr)
        return nullptr;
    AsyncUploadRequest* request = RequestOf(node);
    m_FreePendingNodes->Push(node);
    return request;
}

// The order matters: uploads release staging space that IssueReads can use in the same pass. The
// buffer may be replaced only when issued equals completed, because otherwise a read, a job or a
// waiting upload still points into it.
void AsyncUploadManager::AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB, int stopTextureID)
{
    CompleteReads();
    UploadReady(device, timeSliceMs, stopTextureID);
    if (m_Issued == m_Completed)
        ResizeStagingBuffer(bufferSizeMB);
    IssueReads();
}

void AsyncUploadManager::CompleteReads()
{
    // Visits slots in issue order and stops at the first unfinished one, so a read that finished
    // early waits behind an older one. The bound limits a pass to one trip round the slots.
    for (int visit = 0; visit < kReadSlots; ++visit)
    {
        AsyncReadRequest& slot = m_Slots[m_CompleteIndex];
        const int status = slot.status.load(std::memory_order_acquire);
        if (status != ReadDone && status != ReadFailed)
            return;
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(slot.userData);
        if (status == ReadFailed)
            request->readFailed = true;
        else if ((request->packed & kAsyncPrepareOnCPU) != 0)
        {
            // The flag keeps later passes from scheduling the job again while its fence is still
            // pending.
            if (!request->prepareScheduled)
            {
                request->prepareScheduled = true;
                ScheduleJob(request->fence, &PrepareUploadJob, request);
            }
            // Leaves the slot occupied and returns, so newer requests cannot overtake this one;
            // the next pass tests the fence again.
            if (!IsJobFenceDone(request->fence))
                return;
        }
        // Failed reads go through the ready queue too, so staging space is released in issue order.
        AtomicNode* node = TakeNode(*m_FreeReadyNodes);
        node->SetData(0, request);
        m_Ready->Enqueue(node);
        ResetSlot(slot);
        m_CompleteIndex = (m_CompleteIndex + 1) % kReadSlots;
    }
}

void AsyncUploadManager::PrintLoadFailure(const AsyncUploadRequest& request)
{
    ErrorFormat("async texture load: failed to load %s from %s", request.name.c_str(), request.path.c_str());
}

// Time is checked before each request and not during one, so a single large upload can overrun the
// slice. A slice of zero or less uploads nothing.
void AsyncUploadManager::UploadReady(GfxDevice& device, int timeSliceMs, int stopTextureID)
{
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::milliseconds(std::max(timeSliceMs, 0));
    while (std::chrono::steady_clock::now() - start < budget)
    {
        AtomicNode* node = m_Ready->Dequeue();
        if (node == nullptr)
            return;
        AsyncUploadRequest* request = RequestOf(node);
        m_FreeReadyNodes->Push(node);
        if (!request->fence.IsEmpty())
            WaitForJobFence(request->fence);
        // Copied now because Retire puts the request on the free stack, where another thread may
        // take it and refill it at once.
        const int32_t textureID = request->textureID.m_ID;
        const uint32_t sequence = request->sequence.load(std::memory_order_relaxed);
        if (request->readFailed)
            PrintLoadFailure(*request);
        else if (request->cancelledSequence.load(std::memory_order_acquire) != sequence)
        {
            if (!UploadRequest(device, *request))
                ErrorString("AsyncResourceUpload failed.");
            else if (!request->name.empty())
                device.SetTextureName(request->textureID, request->name.c_str());
        }
        // Runs for failed and cancelled requests too, since they reserved space as well. It must
        // come before Retire, which clears stagingReserved.
        if (m_Staging != nullptr)
            m_Staging->Release(request->stagingReserved);
        Retire(request);
        // Ends the pass early once the texture the caller asked for has been handled; an ID of 0
        // means no such texture.
        if (textureID == stopTextureID && stopTextureID != 0)
            return;
    }
}

// Returns false for a layout that does not fit or an unknown dimension. A texture kind the device
// lacks is skipped and still returns true, so it is retired without an error message.
bool AsyncUploadManager::UploadRequest(GfxDevice& device, AsyncUploadRequest& request)
{
    GLTextureSettings settings;
    // Each mask matches its field's width: anisotropy has bits 8 to 13, filter 22 to 24, wrap 25
    // and 26, colour space 27 and 28. A packed value of 0x400900 gives filter 1 and anisotropy 9.
    settings.m_FilterMode = static_cast<int>((request.packed >> kAsyncFilterShift) & 0x7u);
    settings.m_Aniso = static_cast<int>((request.packed >> kAsyncAnisoShift) & 0x3Fu);
    settings.m_WrapMode = static_cast<int>((request.packed >> kAsyncWrapShift) & 0x3u);
    settings.m_MipBias = request.mipBias;
    CorrectFilterForTextureFormat(settings, request.format);
    const bool mips = (request.packed & kAsyncHasMipMaps) != 0;
    const int colorSpace = static_cast<int>((request.packed >> kAsyncColorSpaceShift) & 0x3u);
    const int mipCount = request.MipCount();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const TextureDimension dimension = static_cast<TextureDimension>(request.Dimension());
    auto apply = [&](TextureID id, bool npot)
    { ApplyTextureSettings(settings, device, id, dimension, mips, colorSpace, 2, npot); };
    // The element layouts the device reads must lie inside what was read.
    auto fits = [&](uint64_t element, uint64_t count) { return count != 0 && element <= request.totalSize / count; };
    switch (dimension)
    {
    case kTexDim2D:
    {
        auto upload2D =
            [&](TextureID id, const uint8_t* data, uint64_t size, int width, int height, int format, int levels)
        {
            device.DeleteTexture(id);
            UploadTexture2DData(device, id, data, size, width, height, format, levels, request.uploadFlags,
                                static_cast<int>((request.packed >> kAsyncUsageShift) & 0xFu), colorSpace,
                                Texture::GetMasterTextureLimit());
            apply(id, !IsPowerOfTwoTextureSize(width) || !IsPowerOfTwoTextureSize(height));
        };
        auto uploadImage = [&](TextureID id, const AsyncImageDescriptor& image)
        { upload2D(id, image.data, image.imageSize, image.width, image.height, image.format, image.mipCount); };
        // Without preparation both textures get the same bytes, from uploadData when it is set.
        // With preparation the main texture gets the converted image and the secondary one the
        // padded image, except under kTextureUsageNoRescale, where the main texture gets the
        // padded one.
        if ((request.packed & kAsyncPrepareOnCPU) == 0)
        {
            const uint8_t* data = request.uploadData != nullptr ? request.uploadData : request.staging;
            upload2D(request.textureID, data, request.totalSize, request.width, request.height, request.format,
                     mipCount);
            if ((request.packed & kAsyncUploadSecondary) != 0)
                upload2D(request.secondaryID, data, request.totalSize, request.width, request.height, request.format,
                         mipCount);
        }
        else if (request.Usage() == kTextureUsageNoRescale)
            uploadImage(request.textureID, request.padded);
        else
        {
            uploadImage(request.textureID, request.converted);
            if ((request.packed & kAsyncUploadSecondary) != 0)
                uploadImage(request.secondaryID, request.padded);
        }
        return true;
    }
    case kTexDim3D:
        if (caps.has3DTextures)
        {
            device.UploadTexture3D(request.textureID, request.staging, request.totalSize, request.width, request.height,
                                   request.depth, request.format, mipCount, request.uploadFlags);
            apply(request.textureID, false);
        }
        return true;
    case kTexDimCube:
        // This also makes the cast of imageSize to int below lossless, since totalSize was held
        // under 2 GB when the read was issued.
        if (!fits(request.imageSize, 6))
            return false;
        device.UploadTextureCube(request.textureID, request.staging, request.totalSize,
                                 static_cast<int>(request.imageSize), request.width, request.format, mipCount,
                                 request.uploadFlags, colorSpace);
        apply(request.textureID, false);
        return true;
    case kTexDim2DArray:
        if (!fits(request.elementSize, static_cast<uint64_t>(std::max(request.depth, 0))))
            return false;
        if (caps.has2DArrayTextures)
        {
            device.UploadTexture2DArray(request.textureID, request.staging, request.elementSize, request.width,
                                        request.height, request.depth, request.format, mipCount, request.uploadFlags);
            apply(request.textureID, false);
        }
        return true;
    case kTexDimCubeArray:
        // Six faces per cube, multiplied in 64 bits; a negative cube count becomes zero and is
        // refused.
        if (!fits(request.elementSize, static_cast<uint64_t>(std::max(request.cubeCount, 0)) * 6))
            return false;
        if (caps.hasCubeArrayTextures)
        {
            device.UploadTextureCubeArray(request.textureID, request.staging, request.elementSize, request.width,
                                          request.cubeCount, request.format, mipCount, request.uploadFlags);
            apply(request.textureID, false);
        }
        return true;
    default:
        return false;
    }
}

// Fields are cleared before the sequence moves on, and the push comes last, so a producer that
// takes the request gets the new number and no leftover pointers. The count of completed requests
// rises here for refused requests too.
void AsyncUploadManager::Retire(AsyncUploadRequest* request)
{
    if (request->uploadData != nullptr)
        TARVO_FREE(kMemTempJobAlloc, request->uploadData);
    request->uploadData = nullptr;
    request->staging = nullptr;
    request->stagingReserved = 0;
    request->readFailed = false;
    request->fence = JobFence();
    ++m_Completed;
    request->sequence.fetch_add(1, std::memory_order_acq_rel);
    PushRequest(*m_FreeRequests, request);
}

// Call only when issued equals completed, since it may free the buffer.
void AsyncUploadManager::ResizeStagingBuffer(int bufferSizeMB)
{
    uint32_t expected = m_Issued;
    // Equal counts mean that all counted work is finished, so the buffer is freed and the counters
    // restart. The exchange is atomic because a producer may add a request at the same moment; it
    // then fails and the buffer is kept or grown.
    if (m_Queued.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
    {
        if (m_Staging != nullptr)
        {
            TARVO_FREE(kMemGfxDevice, m_Staging->data);
            TARVO_DELETE(m_Staging, kMemGfxDevice);
            m_Staging = nullptr;
        }
        m_StagingSize = m_WantedStagingSize = 0;
        m_Issued = m_Completed = 0;
        return;
    }
    // At least one megabyte (a pass without a buffer could never start a read), at most 2 GB.
    const uint32_t configured = static_cast<uint32_t>(std::clamp(bufferSizeMB, 1, 2048)) << 20;
    // The wanted size only grows while work remains, so a lowered setting takes effect after the
    // idle branch above has reset it.
    m_WantedStagingSize = std::max(m_WantedStagingSize, configured);
    if (m_WantedStagingSize <= m_StagingSize)
        return;
    if (m_Staging != nullptr)
    {
        TARVO_FREE(kMemGfxDevice, m_Staging->data);
        TARVO_DELETE(m_Staging, kMemGfxDevice);
    }
    m_StagingSize = m_WantedStagingSize;
    m_PeakStagingSize = std::max(m_PeakStagingSize, m_StagingSize);
    // Capacity is the next power of two: a wanted size of 5 MB gives 8 MB, while m_StagingSize
    // keeps the 5 MB.
    uint32_t capacity = 1;
    while (capacity < m_StagingSize)
        capacity <<= 1;
    m_Staging = TARVO_NEW(StagingRing, kMemGfxDevice)();
    m_Staging->data = static_cast<uint8_t*>(TARVO_MALLOC_ALIGNED(kMemGfxDevice, capacity, 16));
    m_Staging->capacity = capacity;
}

void AsyncUploadManager::IssueReads()
{
    if (m_Staging == nullptr)
        return;
    // A request held back by an earlier pass goes first, which keeps the queue's order.
    AsyncUploadRequest* request = m_Held != nullptr ? m_Held : DequeuePending();
    m_Held = nullptr;
    while (request != nullptr)
    {
        AsyncReadRequest& slot = m_Slots[m_IssueIndex];
        if (slot.status.load(std::memory_order_acquire) != ReadIdle)
        {
            m_Held = request;
            return;
        }
        const IssueResult result = IssueRead(request, slot);
        if (result == kWait)
        {
            m_Held = request;
            return;
        }
        // A refused request leaves its slot idle, so the index stays and the next request uses the
        // same slot.
        if (result == kIssued)
            m_IssueIndex = (m_IssueIndex + 1) % kReadSlots;
        request = DequeuePending();
    }
}

AsyncUploadManager::IssueResult AsyncUploadManager::IssueRead(AsyncUploadRequest* request, AsyncReadRequest& slot)
{
    // Path and sizes come from files: only a path the player may read, and exactly the stored bytes.
    uint64_t size = Align4(request->totalSize + static_cast<uint64_t>(GetExtraAllocationBytes(request->format)));
    uint64_t convertedAt = 0, paddedAt = 0;
    if ((request->packed & kAsyncPrepareOnCPU) != 0)
    {
        convertedAt = size;
        size = Align4(size + DerivedImageBytes(request->converted));
        paddedAt = size;
        size = Align4(size + DerivedImageBytes(request->padded));
    }
    // totalSize is tested by itself as well as within the sum, because a huge value could wrap
    // round when the extra bytes are added.
    if (request->pathRefused || request->totalSize == 0 || request->totalSize != request->streamSize ||
        request->totalSize >= kMaxStagedBytes || size >= kMaxStagedBytes)
    {
        PrintLoadFailure(*request);
        // Counted as issued although no read starts, so that issued and completed can still meet
        // and match the queued count.
        ++m_Issued;
        Retire(request);
        return kRetired;
    }
    const uint32_t bytes = static_cast<uint32_t>(size);
    // Asks for a larger buffer, which ResizeStagingBuffer can provide once nothing is in flight.
    if (bytes >= m_StagingSize)
        m_WantedStagingSize = std::max(m_WantedStagingSize, bytes);
    uint8_t* staging = m_Staging->Allocate(bytes);
    if (staging == nullptr)
        return kWait;
    // The whole block is recorded, not just the bytes read, because Release must get back exactly
    // what Allocate gave out.
    request->stagingReserved = bytes;
    request->staging = staging;
    if ((request->packed & kAsyncPrepareOnCPU) != 0)
    {
        request->converted.data = staging + convertedAt;
        request->padded.data = staging + paddedAt;
    }
    if (GetAsyncReadManager() == nullptr)
        CreateAsyncReadManager();
    // The slot must be complete before Request hands it over. Its size is the stored byte count,
    // without the extra or derived space.
    slot.fileName = request->path;
    slot.fileIdentity = FileIdentity();
    slot.buffer = staging;
    slot.size = request->totalSize;
    slot.offset = request->fileOffset;
    slot.userData = request;
    slot.cancelled.store(0, std::memory_order_relaxed);
    GetAsyncReadManager()->Request(slot);
    ++m_Issued;
    return kIssued;
}

// Blocks on the slot CompleteReads will look at next. It does not process the result; a later pass
// does that.
void AsyncUploadManager::WaitForCurrentRead()
{
    if (m_Queued.load(std::memory_order_acquire) == 0)
        return;
    AsyncReadRequest& slot = m_Slots[m_CompleteIndex];
    if (slot.status.load(std::memory_order_acquire) == ReadQueued)
        GetAsyncReadManager()->Wait(slot);
}

namespace
{
int g_UploadTimeSliceMs = AsyncUploadManager::kDefaultTimeSliceMs;
int g_UploadBufferSizeMB = AsyncUploadManager::kDefaultBufferSizeMB;
} // namespace

// Values are stored as given; the time slice and buffer size are clamped where a pass uses them.
void SetAsyncUploadLimits(int timeSliceMs, int bufferSizeMB)
{
    g_UploadTimeSliceMs = timeSliceMs;
    g_UploadBufferSizeMB = bufferSizeMB;
}

void GetAsyncUploadLimits(int& timeSliceMs, int& bufferSizeMB)
{
    timeSliceMs = g_UploadTimeSliceMs;
    bufferSizeMB = g_UploadBufferSizeMB;
}

void ProcessAsyncUploadsFromQualitySettings()
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().ProcessAsyncTextureUploads(g_UploadTimeSliceMs, g_UploadBufferSizeMB, 0);
}

namespace
{
// Preload thread: a streamed texture just read hands its pending request over to the load.
bool TakePendingTextureUpload(Object* object, UploadRecord* record)
{
    // The request and its number are kept together, because the pointer alone cannot tell this
    // upload from a later use of the same pooled request.
    uint64_t sequence = 0;
    const void* request = GetPendingTextureUpload(object, sequence);
    if (request == nullptr)
        return false;
    *record = UploadRecord{request, sequence, object->GetInstanceID()};
    return true;
}

bool IsTextureUploadComplete(const UploadRecord& record)
{
    // The record's size field holds the sequence number here, not a byte count.
    return AsyncUploadManager::IsUploadDone(static_cast<const AsyncUploadRequest*>(record.data),
                                            static_cast<uint32_t>(record.size));
}

// Loads wait for their textures' streamed uploads, and every preload step moves the uploads on.
void InstallTextureLoadingHooks(bool install)
{
    // Reads the current hooks and changes just its own entries, so hooks set by other code survive
    // both installing and removing.
    LoadOperationHooks loads = GetLoadOperationHooks();
    loads.takePendingUpload = install ? &TakePendingTextureUpload : nullptr;
    loads.isUploadComplete = install ? &IsTextureUploadComplete : nullptr;
    SetLoadOperationHooks(loads);
    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.mainThreadWork = install ? &ProcessAsyncUploadsFromQualitySettings : nullptr;
    SetPreloadManagerHooks(preload);
}
} // namespace

void CreateAsyncUploadManager()
{
    if (g_AsyncUploadManager != nullptr)
        return;
    g_AsyncUploadManager = TARVO_NEW(AsyncUploadManager, kMemDefault)();
    SetAsyncTextureUploadHooks(g_AsyncUploadManager);
    InstallTextureLoadingHooks(true);
}

void DestroyAsyncUploadManager()
{
    if (g_AsyncUploadManager == nullptr)
        return;
    // A device client runs upload passes on its render thread: every recorded one ends first.
    if (IsGfxDeviceCreated() && GetGfxDevice().IsDeviceClient())
        GetGfxDevice().FinishRendering();
    // Hooks that someone else has installed since are left in place. Ours must be gone before the
    // delete, or the device could call a destroyed manager.
    if (GetAsyncTextureUploadHooks() == g_AsyncUploadManager)
        SetAsyncTextureUploadHooks(nullptr);
    InstallTextureLoadingHooks(false);
    TARVO_DELETE(g_AsyncUploadManager, kMemDefault);
    g_AsyncUploadManager = nullptr;
}

AsyncUploadManager* GetAsyncUploadManagerPtr()
{
    return g_AsyncUploadManager;
}

const void* GetPendingTextureUpload(const Object* object, uint64_t& sequence)
{
    // Set first so that every early return leaves the pair as null and 0.
    sequence = 0;
    if (object == nullptr || !object->IsDerivedFrom<Texture>())
        return nullptr;
    const Texture* texture = static_cast<const Texture*>(object);
    sequence = texture->GetPendingAsyncSequence();
    return texture->GetPendingAsyncUpload();
}
