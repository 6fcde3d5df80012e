#pragma once
// Streamed texture pixels: textures hand in requests (any thread, lock-free), the one consumer (the
// thread running the device's upload operations) reads them through the asynchronous read manager
// into a power-of-two staging ring, prepares resized copies on a job where needed, and uploads them
// in time-sliced passes. A request's sequence number moves on when it is retired, which is what
// waiters test. Reads complete, and staging space is released, in issue order.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/AtomicContainers.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/GfxDevice/AsyncTextureUploadHooks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"

#include <atomic>
#include <cstdint>

class GfxDevice;
class Texture;

// A derived image placed in staging memory by the preparation job.
struct AsyncImageDescriptor
{
    uint8_t* data = nullptr;
    uint64_t imageSize = 0;
    int width = 0, height = 0, imageCount = 0, format = 0, mipCount = 0;
};

// Bits of AsyncUploadRequest::packed.
enum : uint32_t
{
    kAsyncMipCountMask = 0xFFu,
    kAsyncAnisoShift = 8,
    kAsyncDimensionShift = 14,
    kAsyncUsageShift = 18,
    kAsyncFilterShift = 22,
    kAsyncWrapShift = 25,
    kAsyncColorSpaceShift = 27,
    kAsyncPrepareOnCPU = 1u << 29,
    kAsyncUploadSecondary = 1u << 30,
    kAsyncHasMipMaps = 1u << 31,
};

struct AsyncUploadRequest
{
    AtomicNode link; // while on the free list
    TextureID textureID;
    TextureID secondaryID;
    uint64_t totalSize = 0;   // bytes read
    uint64_t imageSize = 0;   // cube faces
    uint64_t elementSize = 0; // array slices, cube-array faces
    int imageCount = 1;
    int cubeCount = 0;
    int width = 0, height = 0, depth = 0;
    int fullWidth = 0, fullHeight = 0;
    uint32_t uploadFlags = 0;
    float mipBias = 0.0f;
    int format = 0;
    uint32_t packed = 0;
    uint8_t* staging = nullptr;
    uint8_t* uploadData = nullptr; // uploaded instead of the staging bytes, then freed (TempJobAlloc)
    AsyncImageDescriptor padded;
    AsyncImageDescriptor converted;
    Texture* owner = nullptr;
    uint64_t fileOffset = 0;
    uint64_t streamSize = 0; // what the file says it stores
    std::atomic<uint32_t> sequence{1};
    // The sequence a destroyed texture gave up; such a request is read but never uploaded.
    std::atomic<uint32_t> cancelledSequence{0};
    uint32_t stagingReserved = 0;
    uint32_t skip = 0;
    JobFence fence;
    core::string path; // as read (the stored path when refused)
    core::string name;
    bool prepareScheduled = false;
    bool pathRefused = false; // the stored path is not one the player may read
    bool readFailed = false;

    int MipCount() const { return static_cast<int>(packed & kAsyncMipCountMask); }
    int Dimension() const { return static_cast<int>((packed >> kAsyncDimensionShift) & 0xF); }
    int Usage() const { return static_cast<int>((packed >> kAsyncUsageShift) & 0xF); }
};

class AsyncUploadManager : public AsyncTextureUploadHooks
{
  public:
    static constexpr int kReadSlots = 32;
    // Quality defaults: milliseconds per pass and staging megabytes.
    static constexpr int kDefaultTimeSliceMs = 2;
    static constexpr int kDefaultBufferSizeMB = 4;

    AsyncUploadManager();
    ~AsyncUploadManager() override;
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Producers (any thread).
    AsyncUploadRequest* GetFreeRequest();
    uint32_t QueueUploadRequest(AsyncUploadRequest* request);
    static bool IsUploadDone(const AsyncUploadRequest* request, uint32_t sequence);
    // The texture that handed the request in goes away: its pixels are not uploaded.
    static void CancelUploadRequest(const AsyncUploadRequest* request, uint32_t sequence);

    // The consumer: one processing pass, and blocking on the oldest read in flight.
    void AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB, int stopTextureID);
    void WaitForCurrentRead();

    // AsyncTextureUploadHooks.
    void Run(GfxDevice& device, int timeSliceMs, int bufferSize, int flags) override
    {
        AsyncResourceUpload(device, timeSliceMs, bufferSize, flags);
    }
    void WaitForCurrentReadToFinish() override { WaitForCurrentRead(); }
    bool IsRequestFinished(const void* request, uint64_t tag) override
    {
        return IsUploadDone(static_cast<const AsyncUploadRequest*>(request), static_cast<uint32_t>(tag));
    }

    // Inspection.
    uint32_t GetIssuedCount() const { return m_Issued; }
    uint32_t GetCompletedCount() const { return m_Completed; }
    uint32_t GetQueuedCount() const { return m_Queued.load(std::memory_order_acquire); }
    uint32_t GetStagingSize() const { return m_StagingSize; }
    uint32_t GetStagingCapacity() const;
    uint32_t GetPeakStagingSize() const { return m_PeakStagingSize; }
    bool HasStagingBuffer() const { return m_Staging != nullptr; }
    bool HasHeldRequest() const { return m_Held != nullptr; }

    struct StagingRing;

  private:
    void CompleteReads();
    void UploadReady(GfxDevice& device, int timeSliceMs, int stopTextureID);
    void ResizeStagingBuffer(int bufferSizeMB);
    void IssueReads();
    enum IssueResult
    {
        kIssued,
        kRetired, // refused: retired without a read
        kWait,    // no staging space yet
    };
    IssueResult IssueRead(AsyncUploadRequest* request, AsyncReadRequest& slot);
    bool UploadRequest(GfxDevice& device, AsyncUploadRequest& request);
    void Retire(AsyncUploadRequest* request);
    void PrintLoadFailure(const AsyncUploadRequest& request);
    AsyncUploadRequest* DequeuePending();

    uint32_t m_Issued = 0;
    uint32_t m_Completed = 0;
    std::atomic<uint32_t> m_Queued{0};
    uint32_t m_StagingSize = 0;
    uint32_t m_WantedStagingSize = 0;
    uint32_t m_CompleteIndex = 0;
    uint32_t m_IssueIndex = 0;
    uint32_t m_PeakStagingSize = 0;
    AtomicQueue* m_Pending;
    AtomicQueue* m_Ready;
    AsyncUploadRequest* m_Held = nullptr;
    AsyncReadRequest m_Slots[kReadSlots];
    StagingRing* m_Staging = nullptr;
    AtomicStack* m_FreeRequests;
    AtomicStack* m_FreePendingNodes;
    AtomicStack* m_FreeReadyNodes;
};

// The one manager: made by the texture classes' start-up and destroyed at their clean-up, which
// also install it as the device's upload hooks, and the loading hooks (loads wait for their
// textures' uploads, preload steps run upload passes), and remove them again.
void CreateAsyncUploadManager();
void DestroyAsyncUploadManager();
AsyncUploadManager* GetAsyncUploadManagerPtr();
// One upload pass with the current quality level's time slice and staging size (the player-loop
// step and every step of the preload manager run it).
void ProcessAsyncUploadsFromQualitySettings();
// The current quality level's time slice (ms) and staging size (MB), pushed when quality settings
// apply a level; the defaults until then.
void SetAsyncUploadLimits(int timeSliceMs, int bufferSizeMB);
void GetAsyncUploadLimits(int& timeSliceMs, int& bufferSizeMB);
// The pending (request, sequence) of a texture; (null, 0) for other objects.
const void* GetPendingTextureUpload(const class Object* object, uint64_t& sequence);
