#pragma once
// The procedural-material system: the main thread posts requests that a worker thread executes in
// whole batches; the worker posts results that the main thread executes in its per-frame update,
// then uploads the generated outputs (at most kSubstanceMaxUploadsPerUpdate materials an update)
// and fences the device once all are uploaded. One system, reached through GetSubstanceSystem();
// every outside entry point does nothing without one.
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Procedural/ProceduralCache.h"
#include "Runtime/Procedural/ProceduralOutputInfo.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

class ImageBuffer;
class ProceduralMaterial;
struct ProceduralMaterialData;
struct SubstanceImageInput;
struct SubstanceLink;

constexpr int kSubstanceMaxUploadsPerUpdate = 40;

enum SubstanceCommandType : int32_t
{
    kSubstanceCommandAddLinkUser = 0,
    kSubstanceCommandReleaseBudget = 1,
    kSubstanceCommandLogError = 2,
    kSubstanceCommandPackPending = 3,
    kSubstanceCommandReady = 5,
    kSubstanceCommandGenerate = 6,
    kSubstanceCommandQueueRelease = 7,
    kSubstanceCommandAddToPack = 8,
    kSubstanceCommandApplyAndGenerate = 9,
    kSubstanceCommandReleaseHandle = 10,
    kSubstanceCommandApplyData = 11,
    kSubstanceCommandOutputReady = 12,
    kSubstanceCommandWaitOnFence = 13,
    kSubstanceCommandRequestDone = 14,
};

// One record for both queues: a pointer-sized first field (a pointer, or two int32 values) and a
// 16-byte block, read by the type.
struct SubstanceCommand
{
    int32_t type = 4;
    union
    {
        void* pointer;
        int32_t ints[2];
        uint32_t fence;
    } first = {nullptr};
    union
    {
        int32_t materialID;
        const char* message;
        SubstanceTextureResult result;
    } block = {0};
};
static_assert(sizeof(SubstanceCommand::block) == 16);

// A growable array of commands: pushing doubles the capacity when full (from 1); after execution a
// queue that held more than 32 commands gives its buffer back, a smaller one keeps it.
class SubstanceCommandQueue
{
  public:
    SubstanceCommandQueue() = default;
    ~SubstanceCommandQueue() { Release(); }
    SubstanceCommandQueue(const SubstanceCommandQueue&) = delete;
    SubstanceCommandQueue& operator=(const SubstanceCommandQueue&) = delete;

    // False (nothing pushed) when the buffer cannot grow.
    bool Push(const SubstanceCommand& command);
    void Swap(SubstanceCommandQueue& other);
    void ResetAfterExecution();
    size_t Count() const { return m_Count; }
    size_t Capacity() const { return m_Capacity; }
    SubstanceCommand& operator[](size_t i) { return m_Data[i]; }

  private:
    void Release();
    SubstanceCommand* m_Data = nullptr;
    size_t m_Count = 0;
    size_t m_Capacity = 0;
};

// Processor slots and budget of the kit's hardware-resource record: mode 1 leaves the kit only the
// first processor, mode 2 the first half, any other mode all; 64 MiB active, 1 byte inactive.
void FillSubstanceHardwareResources(unsigned char record[kSubstanceHardwareResourcesSize], int mode, int processorCount,
                                    bool active);

class SubstanceSystem
{
  public:
    // Starts the worker; `startWorker` false leaves batches to RunWorkerBatch (tests).
    explicit SubstanceSystem(bool startWorker = true);
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    void Update(bool waiting);
    bool IsProcessing() const;
    void WaitForCompletion();
    // Waits for the work in flight, then unloads the generated and baked device textures and/or
    // regenerates (behaviour 3 re-uploads its baked data), and waits again.
    void ReloadAll(bool unload, bool reload);

    // Main thread only: onto the request queue (the worker sees it after the next update's swap).
    void PostRequest(const SubstanceCommand& command);
    // Worker (or any thread): onto the result queue, under the result lock when `lock` is set.
    void PostResult(const SubstanceCommand& command, bool lock);
    // Executes a queue's commands in order, then resets it.
    void ProcessCommands(SubstanceCommandQueue& queue);

    enum QueueMode
    {
        kQueueGenerate = 0,
        kQueueRelease = 1,
    };
    // Main thread: a generation (refreshing the material's queued one) or a budget release for a
    // linked material; an unlinked one is queued for linking. Nothing for a failed material.
    void QueueSubstance(ProceduralMaterial& material, QueueMode mode);
    // Queues the material for linking; true when it already was (nothing queued then).
    bool RequestPack(ProceduralMaterial& material);
    // Hands the kit the link's processor slots and budget (large while active), and restarts it.
    void SetMemoryBudget(SubstanceLink* link, bool active);
    // The link being generated gets the large budget; the one before it is cut down.
    void SetActiveLink(SubstanceLink* link);
    // A link being freed stops being the active one.
    void ForgetLink(SubstanceLink* link);

    // Animated materials (flag 0x4) are updated by Update while the game plays.
    void AddAnimated(ProceduralMaterial& material);
    void RemoveAnimated(int32_t instanceID);
    const std::vector<int32_t>& GetAnimated() const { return m_Animated; }
    // For engine callers: true for a frozen material, whose error is logged once per material.
    bool SkipFrozen(ProceduralMaterial& material, const char* operation);

    SubstanceContext* GetEngineContext() const { return m_Engine; }
    void SetProcessorUsageMode(int mode) { m_ProcessorUsageMode = mode; }

    // Releases an engine handle now, or hands it to the worker while it is busy.
    void ReleaseEngineHandle(SubstanceHandle* handle);
    // The kits' allocation callback: the labelled path that returns null on failure, with an error.
    static void* OnMalloc(size_t size, size_t alignment);

    // Stops the worker (joined) and wakes a thread waiting for an image input, which then gives up.
    void Shutdown();
    // Worker: asks the main thread for the pixels of texture `textureID` (as RGBA32 at the texture's
    // size) for material `materialID`, and blocks until its update answers; an unreadable texture
    // answers opaque red. False, with `destination` untouched, when the system goes down first.
    bool RequestImageInput(int32_t materialID, int32_t textureID, ImageBuffer& destination);
    bool HasImageInputRequest() const { return __atomic_load_n(&m_ImageRequested, __ATOMIC_SEQ_CST) != 0; }
    // Main thread, every update: answers a pending image-input request.
    void ServiceImageInputRequest();
    // Frees the image-input pixels of every material that uses the handle.
    void ReleaseImageInputs(SubstanceHandle* handle);
    // The materials that use an engine handle (any thread).
    void AddLinkUser(SubstanceHandle* handle, int32_t materialID);
    void RemoveLinkUser(SubstanceHandle* handle, int32_t materialID);
    void ForgetLinkUsers(SubstanceHandle* handle);
    std::set<int32_t> GetLinkUsers(SubstanceHandle* handle);

    // Runs one handed-over batch on the calling thread; false when none was handed over.
    bool RunWorkerBatch();

    int32_t GetOutputsWaitingForUpload() const { return __atomic_load_n(&m_OutputsWaiting, __ATOMIC_SEQ_CST); }
    int32_t GetFencesWaiting() const { return __atomic_load_n(&m_FencesWaiting, __ATOMIC_SEQ_CST); }
    int32_t GetPendingCommands() const { return __atomic_load_n(&m_PendingCommands, __ATOMIC_SEQ_CST); }
    bool IsReady() const { return __atomic_load_n(&m_Ready, __ATOMIC_SEQ_CST) > 0; }
    size_t GetMaterialsWaitingForUpload() const { return m_ReadyOutputs.size(); }

  private:
    struct ReadyOutput
    {
        int32_t textureID;
        SubstanceTextureResult result;
    };

    static void* WorkerMain(void* data);
    void TakeResultLock();
    void ReleaseResultLock();
    void ExecuteCommand(SubstanceCommand& command);
    void UploadReadyOutputs();
    // The smallest budget for the record's link, then the record freed (command 1).
    void ReleaseBudget(ProceduralMaterialData* record);
    void PackPending();
    void Generate(ProceduralMaterialData* record);
    bool GenerateRecord(ProceduralMaterialData& record);
    // The worker's generation steps over the record's engine handle (pass 0 values, 1 hints).
    void ApplyInputs(ProceduralMaterialData& record, bool& any, int pass, std::set<uint32_t>& changed);
    // Reads an image input's pixels (asking the main thread the first time) and pushes them.
    int PushImageInput(ProceduralMaterialData& record, SubstanceImageInput& image, uint32_t index);
    void SelectOutputs(ProceduralMaterialData& record, bool& any, int pass, std::set<uint32_t>& changed,
                       const std::set<uint32_t>& cached);
    void PostError(const ProceduralMaterialData& record, const char* message, int code);
    static void OnOutputCompleted(SubstanceHandle* handle, void* userData, uint32_t outputUID,
                                  SubstanceTextureResult* result);
    void UpdateAnimated();
    void PostPackRequest();
    void HandOverRequests();
    void CompleteFrameLockedWork();
    ProceduralMaterial* ApplyData(ProceduralMaterialData* record);
    ProceduralMaterialData* FindQueuedRecord(int32_t type, int32_t materialID, const SubstanceLink* link);
    void PushRecord(int32_t type, ProceduralMaterial& material);
    static void DestroyCommandRecords(SubstanceCommandQueue& queue);

    PlatformSemaphore m_WorkPosted;
    PlatformSemaphore m_LockReleased;
    int32_t m_PendingCommands = 0;
    int32_t m_WorkerBusy = 0;
    int32_t m_ResultLock = 0;
    int32_t m_Waiter = 0;
    int32_t m_Ready = 0;
    int32_t m_OutputsWaiting = 0;
    int32_t m_FencesWaiting = 0;
    int32_t m_PackRequests = 0;
    int m_ProcessorUsageMode = 0;
    bool m_Quit = false;
    std::vector<ProceduralMaterialData*> m_PackList; // worker
    SubstanceContext* m_Engine = nullptr;
    std::map<uint32_t, ProceduralOutputInfo> m_ActiveOutputs; // worker: by linked UID
    SubstanceProducedOutputs m_Produced;                      // worker: by texture instance ID
    SubstanceLink* m_ActiveLink = nullptr;
    std::vector<int32_t> m_Animated;  // main thread
    std::set<int32_t> m_FrozenLogged; // main thread
    bool m_WaitingForCompletion = false;
    SubstanceCommandQueue m_Requests;
    SubstanceCommandQueue m_WorkerQueue;
    SubstanceCommandQueue m_Results;
    std::map<int32_t, std::vector<ReadyOutput>> m_ReadyOutputs; // main thread
    // The image-input request: written by the worker before the flag goes to 1, read by the main
    // thread after it takes the flag back to 0; `m_ImageAnswered` says the pixels are in.
    int32_t m_ImageMaterialID = 0;
    int32_t m_ImageTextureID = 0;
    ImageBuffer* m_ImageDestination = nullptr;
    int32_t m_ImageRequested = 0;
    int32_t m_ImageAnswered = 0;
    Mutex m_LinkUsersMutex;
    std::map<SubstanceHandle*, std::set<int32_t>> m_LinkUsers;
    Thread m_Worker;
    bool m_WorkerStarted = false;
};

SubstanceSystem* GetSubstanceSystem();
// Creates the one system (the player-loop step and the load operations' hook then reach it);
// destroying it waits for the worker and removes both.
void CreateSubstanceSystem(bool startWorker = true);
void DestroySubstanceSystem();
