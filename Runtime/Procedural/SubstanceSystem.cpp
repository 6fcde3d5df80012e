/*
 * Runs procedural material requests in batches on a worker thread and brings their results back to
 * the main thread. Update sends the gathered requests to the worker by swapping queues, then
 * executes the results the worker pushed under a small spin lock. A material without an engine
 * handle is packed first; its record then comes back, is applied, and may be queued again for
 * generation, whose images are uploaded a few materials per update. Atomic counters of pending
 * commands, waiting outputs and fences tell waiters when all is done. Records and image buffers
 * have one owner at a time, and posting a command hands its payload on.
 */
#include "Runtime/Procedural/SubstanceSystem.h"

#include "Runtime/Assets/LoadOperation.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/FrameLockedWork.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/ImageBlit.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceLinking.h"
#include "Runtime/Textures/ProceduralTextureReload.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Set by CreateSubstanceSystem and cleared by DestroySubstanceSystem; the hooks below test it for
// null before each use.
SubstanceSystem* g_SubstanceSystem = nullptr;

// Capacity doubles from one, so a queue that never held more than 32 commands keeps at most 32
// slots between batches; a larger one gives its storage back.
constexpr size_t kQueueKeepLimit = 32;

// Frees under the label OnMalloc allocates with. The pointer is cleared, so a second call on the
// same result does nothing.
void FreeResult(SubstanceTextureResult& result)
{
    if (result.buffer != nullptr)
        FreeWithLabel(result.buffer, kMemSubstance);
    result.buffer = nullptr;
}

void SubstanceUpdateStep()
{
    if (g_SubstanceSystem != nullptr)
        g_SubstanceSystem->Update(false);
}

// Loading waits drive the system while it works (no animation), or the wait would never end.
bool IsSubstanceSystemBusy()
{
    // With nothing in progress the answer comes without an update, so an idle system costs a
    // loading wait very little.
    if (g_SubstanceSystem == nullptr || !g_SubstanceSystem->IsProcessing())
        return false;
    g_SubstanceSystem->Update(true);
    return g_SubstanceSystem->IsProcessing();
}

void WaitForSubstanceSystem()
{
    if (g_SubstanceSystem != nullptr)
        g_SubstanceSystem->WaitForCompletion();
}

void ReloadSubstances(bool unload, bool reload)
{
    if (g_SubstanceSystem != nullptr)
        g_SubstanceSystem->ReloadAll(unload, reload);
}

// Connects the system to the player loop, the loading waits and the texture reload, or takes it
// out again. On removal the loop step is cleared only if it is still this one, so a step installed
// by someone else stays.
void InstallSubstanceSeams(bool install)
{
    PlayerLoopStep* steps = GetPlayerLoopStepTable().steps;
    if (install)
        steps[kStepProceduralMaterialUpdate] = &SubstanceUpdateStep;
    else if (steps[kStepProceduralMaterialUpdate] == &SubstanceUpdateStep)
        steps[kStepProceduralMaterialUpdate] = nullptr;
    // The hooks are read, changed in two places and written back, so the other loading hooks keep
    // their values.
    LoadOperationHooks loads = GetLoadOperationHooks();
    loads.isProceduralMaterialBusy = install ? &IsSubstanceSystemBusy : nullptr;
    loads.waitForProceduralMaterials = install ? &WaitForSubstanceSystem : nullptr;
    SetLoadOperationHooks(loads);
    SetProceduralTextureReload(install ? &ReloadSubstances : nullptr);
}

// Answers true only to the caller that made the change. `expected` is passed by value, so the
// value found on failure is not reported. It is the strong form, which does not fail without
// cause.
template <typename T> bool CompareAndSwap(T* value, T expected, T desired)
{
    return __atomic_compare_exchange_n(value, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
// Tells which commands own a ProceduralMaterialData in `first.pointer`. A release-handle command
// also carries a pointer, but to an engine handle, so it must not be listed here. A new command
// type that carries a record has to be added, or its record leaks when dropped.
bool CarriesRecord(int32_t type)
{
    return type == kSubstanceCommandReleaseBudget || type == kSubstanceCommandGenerate ||
           type == kSubstanceCommandAddToPack || type == kSubstanceCommandApplyAndGenerate ||
           type == kSubstanceCommandApplyData;
}

// Frees what a command owns (a record or an output image) when it is dropped unexecuted.
void DestroyCommandPayload(SubstanceCommand& command)
{
    if (CarriesRecord(command.type))
        DestroyProceduralMaterialData(static_cast<ProceduralMaterialData*>(command.first.pointer));
    else if (command.type == kSubstanceCommandOutputReady)
        FreeResult(command.block.result);
}

// Commands hold instance IDs rather than pointers, because a material can be destroyed while its
// work is under way. Null then means it is gone, and callers skip it.
ProceduralMaterial* FindMaterial(int32_t instanceID)
{
    return dynamic_cast<ProceduralMaterial*>(InstanceIDToObjectNoLoad(instanceID));
}
} // namespace

// Appends a copy of the command. Returns false when memory runs out, with the queue unchanged and
// the payload still the caller's to free.
bool SubstanceCommandQueue::Push(const SubstanceCommand& command)
{
    if (m_Count == m_Capacity)
    {
        // Capacity goes 1, 2, 4, 8 and so on, so adding the fifth command moves four.
        const size_t capacity = m_Capacity == 0 ? 1 : m_Capacity * 2;
        auto* data = static_cast<SubstanceCommand*>(MallocWithLabel(capacity * sizeof(SubstanceCommand),
                                                                    alignof(SubstanceCommand), kMemSubstance,
                                                                    kAllocateOptionReturnNullIfOutOfMemory, "", 0));
        if (data == nullptr)
            return false;
        // Commands are moved as raw bytes, so SubstanceCommand must stay trivially copyable.
        if (m_Count != 0)
            std::memcpy(data, m_Data, m_Count * sizeof(SubstanceCommand));
        if (m_Data != nullptr)
            FreeWithLabel(m_Data, kMemSubstance);
        // The members change only after the new block is filled, which is what keeps the queue
        // intact when allocation fails.
        m_Data = data;
        m_Capacity = capacity;
    }
    m_Data[m_Count++] = command;
    return true;
}

// Exchanges storage without copying a command, so a handover costs the same for one request as for
// a thousand.
void SubstanceCommandQueue::Swap(SubstanceCommandQueue& other)
{
    std::swap(m_Data, other.m_Data);
    std::swap(m_Count, other.m_Count);
    std::swap(m_Capacity, other.m_Capacity);
}

// Forgets the commands without freeing what they own, so each must have been executed or had its
// payload destroyed before. With 33 commands the storage is freed, with 32 it is kept for the next
// batch.
void SubstanceCommandQueue::ResetAfterExecution()
{
    if (m_Count > kQueueKeepLimit)
        Release();
    m_Count = 0;
}

// Frees the storage only; payloads of commands still inside are not touched.
void SubstanceCommandQueue::Release()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemSubstance);
    m_Data = nullptr;
    m_Count = 0;
    m_Capacity = 0;
}

// Builds the resource record the kit reads: 32 bytes from offset 4, one per processor slot, then a
// 64-bit budget at offset 72. Mode 1 gives only slot 0 the value 9, mode 2 gives it to the first
// half of the processors, and other modes give it to all slots.
void FillSubstanceHardwareResources(unsigned char record[kSubstanceHardwareResourcesSize], int mode, int processorCount,
                                    bool active)
{
    std::memset(record, 0, kSubstanceHardwareResourcesSize);
    // The inner max guards against a count of zero or less, the outer one against a single
    // processor, where 1 / 2 would be 0. With 8 processors in mode 2, half is 4: bytes 4 to 7
    // become 9 and bytes 8 to 35 become 1.
    const int half = std::max(1, std::max(1, processorCount) / 2);
    for (int i = 0; i < 32; ++i)
        record[4 + i] = ((mode == 1 && i > 0) || (mode == 2 && i >= half)) ? 1 : 9;
    // Written lowest byte first whatever the platform's byte order. The active value 0x4000000
    // sets byte 75 to 4 and leaves the others zero; the inactive value sets byte 72 to 1.
    const uint64_t budget = active ? 0x4000000u : 1u;
    for (int i = 0; i < 8; ++i)
        record[72 + i] = static_cast<unsigned char>(budget >> (8 * i));
}

// The semaphores are created before the worker starts, since its first act is to wait on one. If
// the engine fails to initialise, m_Engine stays null and no ready command is posted, so Generate
// answers requests without computing.
SubstanceSystem::SubstanceSystem(bool startWorker)
{
    CreateDispatchSemaphore(&m_WorkPosted);
    CreateDispatchSemaphore(&m_LockReleased);
    if (substanceContextInit(&m_Engine, &OnMalloc, &OnOutputCompleted) != 0)
    {
        m_Engine = nullptr;
        ErrorString("Failed to initialize the substance engine");
    }
    if (startWorker)
    {
        m_Worker.SetName("Substance Worker");
        m_WorkerStarted = m_Worker.Run(&WorkerMain, this);
    }
    // Generation starts once the engine is usable.
    if (m_Engine != nullptr)
    {
        // The first request in the queue, so it reaches the worker ahead of any material's work.
        // The worker sees it only after an Update hands the queue over.
        SubstanceCommand ready;
        ready.type = kSubstanceCommandReady;
        PostRequest(ready);
    }
}

// Stops the worker first, because everything freed afterwards is state it may be using. Then each
// place that can hold an unfinished payload is emptied: waiting outputs, the three queues, the
// pack list and the produced images.
SubstanceSystem::~SubstanceSystem()
{
    Shutdown();
    for (auto& [materialID, outputs] : m_ReadyOutputs)
        for (ReadyOutput& output : outputs)
            FreeResult(output.result);
    DestroyCommandRecords(m_Requests);
    DestroyCommandRecords(m_WorkerQueue);
    DestroyCommandRecords(m_Results);
    for (ProceduralMaterialData* record : m_PackList)
        DestroyProceduralMaterialData(record);
    for (auto& [textureID, result] : m_Produced)
        FreeResult(result);
    __atomic_store_n(&m_ActiveLink, nullptr, __ATOMIC_SEQ_CST);
    if (m_Engine != nullptr)
        substanceContextRelease(m_Engine);
    DestroyDispatchSemaphore(&m_WorkPosted);
    DestroyDispatchSemaphore(&m_LockReleased);
}

// The quit flag is stored before either semaphore is signalled, so a worker that wakes up is
// certain to see it. It finishes the batch it is in before leaving.
void SubstanceSystem::Shutdown()
{
    // A worker waiting for an image input is woken too: nobody answers it any more.
    __atomic_store_n(&m_Quit, true, __ATOMIC_SEQ_CST);
    SignalDispatchSemaphore(&m_LockReleased);
    if (m_WorkerStarted)
    {
        SignalDispatchSemaphore(&m_WorkPosted);
        m_Worker.WaitForExit(false);
        // Cleared so that a later call, such as the destructor's after an explicit shutdown, does
        // not wait for the thread again.
        m_WorkerStarted = false;
    }
}

// Asks the main thread to fill `destination` with a texture's pixels and blocks until it has.
// There is one set of request fields, so only one request can be open at a time. Returns false
// only when the system is going down and the request was taken back; `destination` must then not
// be used.
bool SubstanceSystem::RequestImageInput(int32_t materialID, int32_t textureID, ImageBuffer& destination)
{
    m_ImageMaterialID = materialID;
    m_ImageTextureID = textureID;
    m_ImageDestination = &destination;
    // The old answer is cleared and the fields are filled before the request is raised. In another
    // order the main thread could read stale fields, or the wait could end on the previous answer.
    __atomic_store_n(&m_ImageAnswered, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_ImageRequested, 1, __ATOMIC_SEQ_CST);
    // Batches run on the main thread (no worker) answer their own request.
    if (IsMainThread())
        ServiceImageInputRequest();
    // Lock-released also wakes result-lock waiters, and theirs may wake this one: every wake
    // re-checks its own condition.
    while (__atomic_load_n(&m_ImageAnswered, __ATOMIC_SEQ_CST) == 0)
    {
        // Going down: take the request back unless the main thread is answering it already.
        if (__atomic_load_n(&m_Quit, __ATOMIC_SEQ_CST) && CompareAndSwap(&m_ImageRequested, 1, 0))
            return false;
        // The wait is limited to a millisecond because the semaphore is shared: another waiter may
        // use up the signal meant for this one.
        TimedWaitDispatchSemaphore(&m_LockReleased, 0.001);
    }
    return true;
}

// Answers an open image request, if there is one. It always leaves an image behind and always
// answers, even when the texture is missing, since the requester is blocked until then.
void SubstanceSystem::ServiceImageInputRequest()
{
    // Claims the request, so that it is either answered here or withdrawn by the requester at
    // shutdown, never both.
    if (!CompareAndSwap(&m_ImageRequested, 1, 0))
        return;
    // Safe to keep as a reference: once the request is claimed, the requester cannot return before
    // the answer is stored.
    ImageBuffer& destination = *m_ImageDestination;
    const ProceduralMaterial* material = FindMaterial(m_ImageMaterialID);
    const char* materialName = material != nullptr ? material->GetName() : "";
    auto* texture = dynamic_cast<Texture2D*>(DereferencePPtr(m_ImageTextureID));
    bool extracted = false;
    if (texture != nullptr)
    {
        // Checked here so that the one message names the material (extraction would log its own).
        if (texture->GetCPUImage() == nullptr)
            ErrorFormatObject(texture->GetInstanceID(),
                              "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport",
                              materialName);
        else
        {
            // Memory is allocated only for a buffer without pixels; one that already has them
            // keeps its size and format.
            if (destination.GetImageData() == nullptr)
                destination.Reallocate(texture->GetDataWidth(), texture->GetDataHeight(), kTexFormatRGBA32, true);
            extracted = texture->ExtractImage(destination, 2, true, 0);
            if (!extracted)
                ErrorFormatObject(texture->GetInstanceID(),
                                  "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you "
                                  "should switch it to RAW, then reimport the material",
                                  materialName);
        }
    }
    if (extracted)
    {
        if (texture->GetUsageMode() == 3)
            UnpackNormalMapImage(destination);
        FlipImageY(destination);
    }
    else
    {
        // The fallback is opaque red, a single pixel when the buffer was empty, so generation can
        // go on with a valid image.
        if (destination.GetImageData() == nullptr)
            destination.Reallocate(1, 1, kTexFormatRGBA32, true);
        ClearImage(destination, ColorRGBAf(1, 0, 0, 1).ToColorRGBA32(), kClearImageColor | kClearImageAlpha);
    }
    // Stored last, because from here on the requester reads the pixels on its own thread.
    __atomic_store_n(&m_ImageAnswered, 1, __ATOMIC_SEQ_CST);
    SignalDispatchSemaphore(&m_LockReleased);
}

// Drops the pixel copies held by each living material that shares the handle. The user set is a
// copy, so its mutex is not held while objects are looked up.
void SubstanceSystem::ReleaseImageInputs(SubstanceHandle* handle)
{
    for (int32_t materialID : GetLinkUsers(handle))
        if (ProceduralMaterial* material = FindMaterial(materialID))
            for (SubstanceImageInput& image : material->m_ImageInputs)
                image.ReleasePixels();
}

// Users are kept as a set of instance IDs, so adding a material twice has no effect.
void SubstanceSystem::AddLinkUser(SubstanceHandle* handle, int32_t materialID)
{
    if (handle == nullptr)
        return;
    Mutex::AutoLock lock(m_LinkUsersMutex);
    m_LinkUsers[handle].insert(materialID);
}

// The entry stays even when its last user leaves; ForgetLinkUsers removes it.
void SubstanceSystem::RemoveLinkUser(SubstanceHandle* handle, int32_t materialID)
{
    Mutex::AutoLock lock(m_LinkUsersMutex);
    const auto users = m_LinkUsers.find(handle);
    if (users != m_LinkUsers.end())
        users->second.erase(materialID);
}

// Needed when a handle goes away: a later handle at the same address would otherwise inherit its
// users.
void SubstanceSystem::ForgetLinkUsers(SubstanceHandle* handle)
{
    Mutex::AutoLock lock(m_LinkUsersMutex);
    m_LinkUsers.erase(handle);
}

// Returns a copy, so the caller can walk it without the lock while other threads add and remove
// users. An unknown handle gives an empty set.
std::set<int32_t> SubstanceSystem::GetLinkUsers(SubstanceHandle* handle)
{
    Mutex::AutoLock lock(m_LinkUsersMutex);
    const auto users = m_LinkUsers.find(handle);
    return users != m_LinkUsers.end() ? users->second : std::set<int32_t>();
}

// For commands that will not be executed: frees the payload of each, then empties the queue. It
// leaves the pending count alone, so it suits only teardown.
void SubstanceSystem::DestroyCommandRecords(SubstanceCommandQueue& queue)
{
    for (size_t i = 0; i < queue.Count(); ++i)
        DestroyCommandPayload(queue[i]);
    queue.ResetAfterExecution();
}

// Sleeps until work is posted and runs one batch per wake. Quit is tested after waking, because
// Shutdown uses the same semaphore to end the thread.
void* SubstanceSystem::WorkerMain(void* data)
{
    auto* system = static_cast<SubstanceSystem*>(data);
    for (;;)
    {
        WaitDispatchSemaphore(&system->m_WorkPosted);
        if (__atomic_load_n(&system->m_Quit, __ATOMIC_SEQ_CST))
            return nullptr;
        system->RunWorkerBatch();
    }
}

// Runs the batch handed over, on the worker or on a waiting thread when there is no worker.
// Returns false when no batch was handed over.
bool SubstanceSystem::RunWorkerBatch()
{
    if (__atomic_load_n(&m_WorkerBusy, __ATOMIC_SEQ_CST) <= 0)
        return false;
    ProcessCommands(m_WorkerQueue);
    // While the flag is 1, m_WorkerQueue belongs to the batch. It drops only after the queue has
    // been emptied, since HandOverRequests may swap the queue at once.
    CompareAndSwap(&m_WorkerBusy, 1, 0);
    return true;
}

// Takes over the command's payload, even when queueing fails. m_Requests has no lock, so this must
// be called on the thread that runs Update.
void SubstanceSystem::PostRequest(const SubstanceCommand& command)
{
    __atomic_add_fetch(&m_PendingCommands, 1, __ATOMIC_SEQ_CST);
    if (!m_Requests.Push(command))
    {
        __atomic_sub_fetch(&m_PendingCommands, 1, __ATOMIC_SEQ_CST);
        // A dropped request frees its record, and a dropped fence is no longer waited for (else the
        // system would count itself busy for ever).
        SubstanceCommand dropped = command;
        DestroyCommandPayload(dropped);
        if (dropped.type == kSubstanceCommandWaitOnFence)
            __atomic_sub_fetch(&m_FencesWaiting, 1, __ATOMIC_SEQ_CST);
        ErrorString("Could not queue a procedural material request (out of memory)");
    }
}

// The way back from the worker. Pass `lock` as false only when the result lock is already held, as
// Generate does; with true the caller would then wait for itself for ever, since the lock is not
// recursive.
void SubstanceSystem::PostResult(const SubstanceCommand& command, bool lock)
{
    // Counted before the push, as the main thread may execute the command and count it down as
    // soon as the lock is free.
    __atomic_add_fetch(&m_PendingCommands, 1, __ATOMIC_SEQ_CST);
    if (lock)
        TakeResultLock();
    const bool pushed = m_Results.Push(command);
    if (lock)
        ReleaseResultLock();
    if (!pushed)
    {
        __atomic_sub_fetch(&m_PendingCommands, 1, __ATOMIC_SEQ_CST);
        SubstanceCommand dropped = command;
        DestroyCommandPayload(dropped);
        ErrorString("Could not queue a procedural material result (out of memory)");
    }
}

void SubstanceSystem::TakeResultLock()
{
    // Every waiter re-checks the lock itself: a signal only says that it may be free now.
    while (!CompareAndSwap(&m_ResultLock, 0, 1))
    {
        // The lock is looked at again after the waiter flag is set. If it was released just before
        // that, the holder saw no flag and sent no signal, so sleeping at once would waste the
        // full millisecond.
        __atomic_store_n(&m_Waiter, 1, __ATOMIC_SEQ_CST);
        if (__atomic_load_n(&m_ResultLock, __ATOMIC_SEQ_CST) != 0)
            TimedWaitDispatchSemaphore(&m_LockReleased, 0.001);
    }
}

// The lock is freed before the waiter flag is read, so a woken waiter can take it at once. Nothing
// is signalled when nobody has asked.
void SubstanceSystem::ReleaseResultLock()
{
    __atomic_store_n(&m_ResultLock, 0, __ATOMIC_SEQ_CST);
    if (CompareAndSwap(&m_Waiter, 1, 0))
        SignalDispatchSemaphore(&m_LockReleased);
}

// Executes the commands in the order they were posted, then empties the queue. For m_Results the
// result lock is held throughout, so a command executed from there must not post a result itself.
void SubstanceSystem::ProcessCommands(SubstanceCommandQueue& queue)
{
    for (size_t i = 0; i < queue.Count(); ++i)
    {
        ExecuteCommand(queue[i]);
        // Counted down after execution, so whatever the command posted is already counted. The
        // total therefore cannot touch zero between a request and its result, and IsProcessing
        // does not report an early end.
        __atomic_sub_fetch(&m_PendingCommands, 1, __ATOMIC_SEQ_CST);
    }
    queue.ResetAfterExecution();
}

// Serves both directions. Packing, generating, budget releases, handle releases, fences and the
// ready mark arrive as requests and run in the worker's batch; the others arrive as results and
// run on the main thread. A record in the command belongs to the handler called here.
void SubstanceSystem::ExecuteCommand(SubstanceCommand& command)
{
    switch (command.type)
    {
    case kSubstanceCommandReleaseBudget:
        ReleaseBudget(static_cast<ProceduralMaterialData*>(command.first.pointer));
        break;
    case kSubstanceCommandPackPending:
        PackPending();
        break;
    case kSubstanceCommandGenerate:
        Generate(static_cast<ProceduralMaterialData*>(command.first.pointer));
        break;
    case kSubstanceCommandQueueRelease:
        if (ProceduralMaterial* material = FindMaterial(command.block.materialID))
            QueueSubstance(*material, kQueueRelease);
        break;
    case kSubstanceCommandAddToPack:
        // The record now belongs to the pack list, until PackPending posts it back.
        m_PackList.push_back(static_cast<ProceduralMaterialData*>(command.first.pointer));
        break;
    case kSubstanceCommandApplyAndGenerate:
        // The record is applied before the material is queued, so QueueSubstance decides on the
        // material's updated state.
        if (ProceduralMaterial* material = ApplyData(static_cast<ProceduralMaterialData*>(command.first.pointer)))
            QueueSubstance(*material, kQueueGenerate);
        break;
    case kSubstanceCommandApplyData:
        ApplyData(static_cast<ProceduralMaterialData*>(command.first.pointer));
        break;
    case kSubstanceCommandLogError:
    {
        const int32_t materialID = command.first.ints[0];
        const auto* material = dynamic_cast<ProceduralMaterial*>(InstanceIDToObjectNoLoad(materialID));
        ErrorFormatObject(materialID, "%s Material(%s) Error Code (%u)",
                          command.block.message != nullptr ? command.block.message : "",
                          material != nullptr ? material->GetName() : "INVALID",
                          static_cast<uint32_t>(command.first.ints[1]));
        break;
    }
    case kSubstanceCommandReady:
        // Sets the flag to 1 whatever it was; the loop repeats only if the value changes between
        // the load and the swap.
        while (!CompareAndSwap(&m_Ready, __atomic_load_n(&m_Ready, __ATOMIC_SEQ_CST), 1))
        {
        }
        break;
    case kSubstanceCommandReleaseHandle:
        substanceHandleRelease(static_cast<SubstanceHandle*>(command.first.pointer));
        break;
    case kSubstanceCommandOutputReady:
        // Outputs are grouped by material, so the textures of one material are uploaded in the
        // same update.
        m_ReadyOutputs[command.first.ints[0]].push_back({command.first.ints[1], command.block.result});
        __atomic_add_fetch(&m_OutputsWaiting, 1, __ATOMIC_SEQ_CST);
        break;
    case kSubstanceCommandWaitOnFence:
        if (GfxDevice* device = GetGfxDevicePtr())
            device->WaitOnCpuFence(command.first.fence);
        // Counted down even without a graphics device, or the system would stay busy.
        __atomic_sub_fetch(&m_FencesWaiting, 1, __ATOMIC_SEQ_CST);
        break;
    case kSubstanceCommandRequestDone:
        if (ProceduralMaterial* material = FindMaterial(command.block.materialID);
            material != nullptr && material->m_PendingRequests > 0)
            --material->m_PendingRequests;
        break;
    default:
        break;
    }
}

// One main-thread turn. Results are executed before requests are handed over, so follow-up work
// they ask for can reach the worker in the same turn. `waiting` keeps animation from adding new
// work while a loading wait is polling.
void SubstanceSystem::Update(bool waiting)
{
    PostPackRequest();
    // The lock is tried once, not waited for: if the worker holds it, the results stay for the
    // next update and the frame does not stall.
    if (CompareAndSwap(&m_ResultLock, 0, 1))
    {
        ProcessCommands(m_Results);
        ReleaseResultLock();
    }
    HandOverRequests();
    ServiceImageInputRequest();
    if (!m_WaitingForCompletion && !waiting && !m_Animated.empty() && IsGamePlaying())
        UpdateAnimated();
    if (m_WorkerStarted && IsFrameLockedWork())
        CompleteFrameLockedWork();
    UploadReadyOutputs();
}

// Turns any number of link requests since the last call into one pack command. Five materials
// queued in one frame are thus linked together, and the command follows their records in the
// queue.
void SubstanceSystem::PostPackRequest()
{
    if (__atomic_exchange_n(&m_PackRequests, 0, __ATOMIC_SEQ_CST) >= 1)
    {
        SubstanceCommand pack;
        pack.type = kSubstanceCommandPackPending;
        PostRequest(pack);
    }
}

// Gives the worker all gathered requests, but only when it is idle. Otherwise they stay in
// m_Requests, where QueueSubstance can still update them, and go with a later batch.
void SubstanceSystem::HandOverRequests()
{
    if (m_Requests.Count() != 0 && CompareAndSwap(&m_WorkerBusy, 0, 1))
    {
        // Winning the busy flag makes m_WorkerQueue the main thread's for the moment. It is empty
        // after the last batch, so the swap also leaves m_Requests empty. The signal must come
        // after the swap.
        m_Requests.Swap(m_WorkerQueue);
        SignalDispatchSemaphore(&m_WorkPosted);
    }
}

// Must run only with a worker thread, since nothing else clears the busy flag it waits for.
void SubstanceSystem::CompleteFrameLockedWork()
{
    // Under the fixed frame clock what a frame shows must not depend on the worker's speed: the
    // frame's requests, and what their results ask for in turn (linking, then generation), are
    // finished before its uploads. A fence goes to the worker without being waited for here.
    for (int round = 0; round < 4; ++round)
    {
        // The worker may be waiting for an image input meanwhile: answer it, or neither moves.
        while (__atomic_load_n(&m_WorkerBusy, __ATOMIC_SEQ_CST) > 0)
        {
            ServiceImageInputRequest();
            SleepSeconds(0.0001);
        }
        TakeResultLock();
        ProcessCommands(m_Results);
        ReleaseResultLock();
        PostPackRequest();
        bool work = false;
        // Fences alone do not count as work, so they stay queued for the next normal handover.
        for (size_t i = 0; i < m_Requests.Count(); ++i)
            work = work || m_Requests[i].type != kSubstanceCommandWaitOnFence;
        if (!work)
            return;
        HandOverRequests();
    }
}

// Advances each animated material to the current time. A frozen one stays in the list and is
// skipped; one that no longer exists is removed.
void SubstanceSystem::UpdateAnimated()
{
    const TimeManager* timeManager = GetTimeManagerPtr();
    if (timeManager == nullptr)
        return;
    const float time = float(timeManager->GetCurTime());
    // The index moves on only when an entry is kept, because erasing shifts the next one into its
    // place.
    for (size_t i = 0; i < m_Animated.size();)
    {
        if (ProceduralMaterial* material = FindMaterial(m_Animated[i]))
        {
            if (!SkipFrozen(*material, "UpdateAnimation"))
                material->UpdateAnimation(time);
            ++i;
        }
        else
            m_Animated.erase(m_Animated.begin() + std::ptrdiff_t(i));
    }
}

// Ignores materials without the animated flag and those already listed, so it may be called
// repeatedly; a duplicate would be updated twice a frame.
void SubstanceSystem::AddAnimated(ProceduralMaterial& material)
{
    if ((material.m_Flags & kProceduralAnimated) == 0)
        return;
    if (std::find(m_Animated.begin(), m_Animated.end(), material.GetInstanceID()) == m_Animated.end())
        m_Animated.push_back(material.GetInstanceID());
}

void SubstanceSystem::RemoveAnimated(int32_t instanceID)
{
    const auto at = std::find(m_Animated.begin(), m_Animated.end(), instanceID);
    if (at != m_Animated.end())
        m_Animated.erase(at);
}

bool SubstanceSystem::SkipFrozen(ProceduralMaterial& material, const char* operation)
{
    if ((material.m_Flags & kProceduralFrozen) == 0)
        return false;
    // The insert succeeds only the first time for an instance ID, which limits the message to one
    // per material instead of one per frame.
    if (m_FrozenLogged.insert(material.GetInstanceID()).second)
        ErrorFormatObject(material.GetInstanceID(),
                          "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be "
                          "used anymore.",
                          material.GetName(), operation);
    return true;
}

// Uploads finished images to their textures, for a limited number of materials per call; all
// outputs of a material taken up go together.
void SubstanceSystem::UploadReadyOutputs()
{
    const size_t n = std::min(m_ReadyOutputs.size(), size_t(kSubstanceMaxUploadsPerUpdate));
    for (size_t i = 0; i < n; ++i)
    {
        auto entry = m_ReadyOutputs.begin();
        std::vector<ReadyOutput>& outputs = entry->second;
        if (auto* material = dynamic_cast<ProceduralMaterial*>(InstanceIDToObjectNoLoad(entry->first)))
        {
            for (ReadyOutput& output : outputs)
                if (auto* texture = dynamic_cast<ProceduralTexture*>(InstanceIDToObjectNoLoad(output.textureID)))
                    texture->UploadGenerated(output.result);
            // The first upload after linking takes the material off its link's pending count.
            // Clearing the flag keeps later uploads from lowering the count again.
            if ((material->m_Flags & kProceduralCountedInLink) != 0)
            {
                material->m_Flags &= ~uint32_t(kProceduralCountedInLink);
                if (material->m_Link != nullptr)
                    __atomic_sub_fetch(&material->m_Link->pendingMaterials, 1, __ATOMIC_SEQ_CST);
            }
            --material->m_PendingRequests;
        }
        // Buffers are freed here whether or not the material and its textures still exist.
        for (ReadyOutput& output : outputs)
            FreeResult(output.result);
        __atomic_sub_fetch(&m_OutputsWaiting, static_cast<int32_t>(outputs.size()), __ATOMIC_SEQ_CST);
        m_ReadyOutputs.erase(entry);
    }
    // One fence covers a whole run of uploads: it is inserted only by the update that brings the
    // waiting count to zero, not by the earlier ones that stopped at the limit.
    if (n != 0 && GetOutputsWaitingForUpload() == 0)
    {
        GfxDevice* device = GetGfxDevicePtr();
        SubstanceCommand fence;
        fence.type = kSubstanceCommandWaitOnFence;
        fence.first.fence = device != nullptr ? device->InsertCpuFence() : 0;
        // Counted before posting, because PostRequest takes this count back if the command is
        // dropped.
        __atomic_add_fetch(&m_FencesWaiting, 1, __ATOMIC_SEQ_CST);
        PostRequest(fence);
    }
}

// Looks for a request that can still be changed or reused, so it searches only m_Requests, not
// what the worker already has. With a link it matches the link and ignores the material ID. `type`
// must be a command that carries a record.
ProceduralMaterialData* SubstanceSystem::FindQueuedRecord(int32_t type, int32_t materialID, const SubstanceLink* link)
{
    for (size_t i = 0; i < m_Requests.Count(); ++i)
    {
        if (m_Requests[i].type != type)
            continue;
        auto* record = static_cast<ProceduralMaterialData*>(m_Requests[i].first.pointer);
        if (link != nullptr ? record->link == link : record->materialID == materialID)
            return record;
    }
    return nullptr;
}

// Takes a snapshot of the material for the worker, which then never touches the material itself.
// If memory runs out, nothing is queued and an error is logged.
void SubstanceSystem::PushRecord(int32_t type, ProceduralMaterial& material)
{
    ProceduralMaterialData* record = CreateProceduralMaterialData(material);
    if (record == nullptr)
    {
        ErrorFormatObject(material.GetInstanceID(), "ProceduralMaterial(%s): out of memory for a request",
                          material.GetName());
        return;
    }
    SubstanceCommand command;
    command.type = type;
    command.first.pointer = record;
    PostRequest(command);
}

// Queues the next step a material needs: a link when it has no engine handle, otherwise generation
// or the release of its budget. Callers that want generation have already counted it in
// m_PendingRequests. Failed and frozen materials are ignored.
void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, QueueMode mode)
{
    if ((material.m_Flags & kProceduralFailed) != 0 || SkipFrozen(material, "QueueSubstance"))
        return;
    if (material.m_Link != nullptr && material.m_Link->handle != nullptr)
    {
        if (mode == kQueueRelease)
        {
            ReleaseImageInputs(material.m_Link->handle);
            // The budget belongs to the link, so one queued release serves all materials that
            // share it.
            if (FindQueuedRecord(kSubstanceCommandReleaseBudget, 0, material.m_Link) == nullptr)
                PushRecord(kSubstanceCommandReleaseBudget, material);
            return;
        }
        if (ProceduralMaterialData* queued =
                FindQueuedRecord(kSubstanceCommandGenerate, material.GetInstanceID(), nullptr))
        {
            // The queued record takes the latest values instead of a second generation being
            // queued, so several changes in a frame cost one computation.
            queued->CopyFromMaterial(material);
            --material.m_PendingRequests; // the caller counted a request that this one answers
            return;
        }
        PushRecord(kSubstanceCommandGenerate, material);
        return;
    }
    const bool playing = IsGamePlaying();
    // Set before RequestPack takes its snapshot: PackPending reads the flag from the record to
    // decide whether to generate after linking.
    if (playing && (material.m_LoadingBehavior == 0 || material.m_LoadingBehavior == 5))
        material.m_Flags |= kProceduralGenerateWhilePlaying;
    if (RequestPack(material) && !(playing && material.m_LoadingBehavior == 3))
        --material.m_PendingRequests;
}

// Queues the material for linking. Returns true only if a record was already waiting, which tells
// QueueSubstance that this request is covered by an earlier one; false covers a new record as well
// as nothing to do.
bool SubstanceSystem::RequestPack(ProceduralMaterial& material)
{
    if ((material.m_Flags & kProceduralFailed) != 0)
        return false;
    if (material.m_Link != nullptr && material.m_Link->handle != nullptr)
        return false;
    if (FindQueuedRecord(kSubstanceCommandAddToPack, material.GetInstanceID(), nullptr) != nullptr)
        return true;
    const size_t before = m_Requests.Count();
    PushRecord(kSubstanceCommandAddToPack, material);
    // A grown queue is the sign that the record was really added. If it was dropped for lack of
    // memory, no pack is asked for.
    if (m_Requests.Count() != before)
        __atomic_add_fetch(&m_PackRequests, 1, __ATOMIC_SEQ_CST);
    return false;
}

// Links all collected records in one go, then posts each back to the main thread, to be applied
// only or applied and generated.
void SubstanceSystem::PackPending()
{
    if (m_PackList.empty())
        return;
    PackSubstances(m_PackList, m_Engine, this);
    const bool playing = IsGamePlaying();
    bool generationRequested = false;
    // Read before posting: a posted record is the main thread's, which may already have freed it.
    const int32_t lastMaterialID = m_PackList.back()->materialID;
    for (ProceduralMaterialData* record : m_PackList)
    {
        const bool waits = record->loadingBehavior == 0 || record->loadingBehavior == 5;
        SubstanceCommand result;
        result.first.pointer = record;
        // Failed records are only applied, so the material learns of the failure. While playing, a
        // record with loading behavior 0 is generated only if it has the generate-while-playing
        // flag; with behavior 2 it is generated in any case.
        result.type = (record->flags & kProceduralFailed) != 0 ||
                              ((record->flags & kProceduralGenerateWhilePlaying) == 0 && playing && waits)
                          ? kSubstanceCommandApplyData
                          : kSubstanceCommandApplyAndGenerate;
        if (result.type == kSubstanceCommandApplyAndGenerate && !waits)
            generationRequested = true;
        const int32_t materialID = record->materialID;
        const bool failed = (record->flags & kProceduralFailed) != 0;
        PostResult(result, true);
        // A material that failed to link is answered: it will never be generated.
        if (failed)
        {
            SubstanceCommand done;
            done.type = kSubstanceCommandRequestDone;
            done.block.materialID = materialID;
            PostResult(done, true);
        }
    }
    // Results are executed in order, so this one comes after the batch's generations are queued
    // and its budget release follows them. The batch shares one link, so any of its materials can
    // stand for it.
    if (generationRequested)
    {
        SubstanceCommand release;
        release.type = kSubstanceCommandQueueRelease;
        release.block.materialID = lastMaterialID;
        PostResult(release, true);
    }
    // Drops the pointers only; the records were handed over when posted.
    m_PackList.clear();
}

// Computes one record and posts the record and its images back. Each path ends in a request-done
// command or in outputs whose upload counts the request down; otherwise the material would wait
// for ever.
void SubstanceSystem::Generate(ProceduralMaterialData* record)
{
    SubstanceCommand done;
    done.type = kSubstanceCommandRequestDone;
    done.block.materialID = record->materialID;
    if (!IsReady())
    {
        PostResult(done, true);
        DestroyProceduralMaterialData(record);
        return;
    }
    m_Produced.clear();
    const bool generated = GenerateRecord(*record);
    const int32_t materialID = record->materialID;
    // Held across the whole group, so the main thread never sees the record without its images.
    // The record is posted first and is therefore applied before any upload. The material ID is
    // read earlier, since the record is given away here.
    TakeResultLock();
    SubstanceCommand apply;
    apply.type = kSubstanceCommandApplyData;
    apply.first.pointer = record;
    PostResult(apply, false);
    // Nothing produced is answered as nothing generated, so the request is still counted down.
    if (generated && !m_Produced.empty())
        for (auto& [textureID, result] : m_Produced)
        {
            SubstanceCommand ready;
            ready.type = kSubstanceCommandOutputReady;
            ready.first.ints[0] = materialID;
            ready.first.ints[1] = textureID;
            ready.block.result = result;
            PostResult(ready, false);
        }
    else
        PostResult(done, false);
    ReleaseResultLock();
    // Each buffer now belongs to its command, or was freed by PostResult on failure, so the map is
    // cleared without freeing.
    m_Produced.clear();
}

// Fills m_Produced for a record from the cache or by running the engine. True does not promise
// images: a failed or unlinked record also gives true, and Generate then finds m_Produced empty.
bool SubstanceSystem::GenerateRecord(ProceduralMaterialData& record)
{
    if ((record.flags & kProceduralFailed) != 0 || record.link == nullptr || record.link->handle == nullptr)
        return true;
    std::set<uint32_t> cached;
    if (ProceduralCacheRead(record, m_Produced, cached))
    {
        // The cache answered the request, so the change marks are cleared as a computation would
        // have done.
        for (SubstanceInput& input : record.inputs)
            input.flags &= ~uint32_t(kSubstanceInputChanged);
        record.flags &= ~uint32_t(kProceduralAllDirty);
        return true;
    }
    SetActiveLink(record.link);
    std::set<uint32_t> changed;
    bool any = false;
    const bool allDirty = (record.flags & kProceduralAllDirty) != 0;
    record.flags &= ~uint32_t(kProceduralAllDirty);
    const bool readable = (record.flags & kProceduralReadable) != 0;
    // Two rounds of the same steps: pass 0 sets real values and selects the outputs they alter,
    // pass 1 repeats inputs and outputs as hints. Inputs come before outputs in each, because they
    // fill `changed`, from which outputs are chosen.
    ApplyInputs(record, any, 0, changed);
    // A fully dirty or readable record wants all its outputs, not just those its changed inputs
    // alter.
    if (allDirty || readable)
        for (const ProceduralOutputInfo& output : record.outputs)
            changed.insert(output.PackageUID());
    SelectOutputs(record, any, 0, changed, cached);
    ApplyInputs(record, any, 1, changed);
    SelectOutputs(record, any, 1, changed, cached);
    SubstanceHandle* handle = record.link->handle;
    if (readable || allDirty || any)
    {
        const int code = substanceHandleStart(handle, 0);
        if (code != 0)
            PostError(record, "Failed to start substance computation", code);
        substanceHandleFlush(handle);
        // Written after the flush, when OnOutputCompleted has put the new images into m_Produced.
        ProceduralCacheWrite(record, m_Produced, cached);
        return true;
    }
    substanceHandleFlush(handle);
    return false;
}

// The message pointer is stored, not copied, and read later on the main thread, so pass a string
// literal. It takes the result lock, which the caller must not hold.
void SubstanceSystem::PostError(const ProceduralMaterialData& record, const char* message, int code)
{
    SubstanceCommand error;
    error.type = kSubstanceCommandLogError;
    error.first.ints[0] = record.materialID;
    error.first.ints[1] = code;
    error.block.message = message;
    PostResult(error, true);
}

// Pass 0 pushes values and collects the package UIDs of the outputs they alter. Pass 1 pushes
// hints and clears the change marks, which pass 0 leaves set because pass 1 still needs them.
// `any` turns true once there is a reason to compute.
void SubstanceSystem::ApplyInputs(ProceduralMaterialData& record, bool& any, int pass, std::set<uint32_t>& changedSet)
{
    SubstanceHandle* handle = record.link->handle;
    size_t images = 0; // image inputs seen so far
    for (SubstanceInput& input : record.inputs)
    {
        // Position among the image inputs alone, used to index record.imageInputs. It is advanced
        // before any skip, so a skipped image does not shift those after it.
        const size_t image = images;
        if (input.internalType == int32_t(kSubstanceInputImage))
            ++images;
        // Such an input was built into the link and has nothing to push. If it is marked as
        // changed, its altered outputs are still collected.
        const bool fixed = (record.flags & kProceduralFixedSizeAndSeed) != 0 && input.IsFixedForLink();
        bool changed = false;
        if ((input.flags & kSubstanceInputChanged) != 0)
            any = changed = true;
        else if (fixed)
            continue;
        if (pass == 1)
        {
            if ((input.flags & (kSubstanceInputValueSet | kSubstanceInputPushHint)) != 0)
            {
                // An input the link fixed has no index to hint.
                if ((input.flags & kSubstanceInputNeverHint) == 0 && input.internalIndex != UINT32_MAX)
                {
                    const int code = substanceHandlePushSetInput(handle, kSubstanceHint, input.internalIndex,
                                                                 uint32_t(input.internalType), nullptr);
                    if (code != 0)
                        PostError(record, "Failed to apply substance input as hint", code);
                }
                any = true;
                input.flags &= ~uint32_t(kSubstanceInputValueSet);
            }
            if (changed)
            {
                any = true;
                input.flags &= ~uint32_t(kSubstanceInputChanged);
            }
            continue;
        }
        // Image inputs pass even when unchanged, so they are pushed on each computation.
        if (!changed && (input.flags & kSubstanceInputValueSet) == 0 &&
            input.internalType != int32_t(kSubstanceInputImage))
            continue;
        if (!fixed)
        {
            const int32_t type = input.internalType;
            int code = 0;
            if (type >= 0 && type <= 3)
                code = substanceHandlePushSetInput(handle, 0, input.internalIndex, uint32_t(type), input.value.scalar);
            else if (IsIntegerKitType(type))
            {
                // The kit reads integer inputs as 32-bit integers while the record stores floats.
                // All four components are converted; the kit takes as many as the type has.
                int32_t values[4];
                for (int c = 0; c < 4; ++c)
                    values[c] = TruncateToInt32(input.value.scalar[c]);
                code = substanceHandlePushSetInput(handle, 0, input.internalIndex, uint32_t(type), values);
            }
            else if (type == int32_t(kSubstanceInputImage))
            {
                if (image < record.imageInputs.size())
                    code = PushImageInput(record, record.imageInputs[image], input.internalIndex);
                else
                    PostError(record, "Failed to apply substance input image", 0);
            }
            else
                PostError(record, "Unsupported substance input type", 0);
            if (code != 0)
                PostError(record, "Failed to apply substance input", code);
        }
        changedSet.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
}

// Gives the kit an image input, fetching the pixels first if the record has none; that step can
// block until the main thread answers. Returns a kit code, and the caller logs any that is not
// zero.
int SubstanceSystem::PushImageInput(ProceduralMaterialData& record, SubstanceImageInput& image, uint32_t index)
{
    // The pixels come from the main thread, which owns the texture; a copy of a record reads them
    // again.
    if (image.pixels == nullptr)
    {
        image.pixels.reset(new (std::nothrow) ImageBuffer());
        if (image.pixels == nullptr)
            return kSubstanceNoMemory;
        if (!RequestImageInput(record.materialID, image.textureID, *image.pixels))
        {
            image.pixels.reset(); // going down: nothing to compute for
            return kSubstanceOK;
        }
    }
    SubstanceImageInputDesc desc = {};
    desc.width = uint32_t(image.pixels->GetWidth());
    desc.height = uint32_t(image.pixels->GetHeight());
    desc.rowBytes = uint32_t(image.pixels->GetRowBytes());
    desc.pixels = image.pixels->GetImageData();
    std::memcpy(image.descriptor, &desc, sizeof(desc));
    return substanceHandlePushSetInput(record.link->handle, 0, index, kSubstanceInputImage, &desc);
}

// Pushes the outputs to compute. `changed` and `cached` hold package UIDs while the kit is given
// linked UIDs, so the two must not be mixed. An output needs a texture, a change and no cached
// image to be chosen.
void SubstanceSystem::SelectOutputs(ProceduralMaterialData& record, bool& any, int pass, std::set<uint32_t>& changed,
                                    const std::set<uint32_t>& cached)
{
    if (pass == 0)
        for (const ProceduralOutputInfo& output : record.outputs)
            if (output.textureInstanceID != 0 && !output.hasContent)
            {
                changed.insert(output.PackageUID());
                any = true;
            }
    // Rebuilt in each pass. The key is the linked UID, because that is what the kit reports to
    // OnOutputCompleted.
    m_ActiveOutputs.clear();
    std::vector<uint32_t> list;
    for (const ProceduralOutputInfo& output : record.outputs)
        if (output.textureInstanceID != 0 && changed.count(output.PackageUID()) != 0 &&
            cached.count(output.PackageUID()) == 0)
        {
            m_ActiveOutputs[output.LinkedUID()] = output;
            list.push_back(output.LinkedUID());
        }
    if (list.empty())
    {
        // With nothing to compute, both results are reset so that changes already covered by the
        // cache do not start the engine.
        changed.clear();
        any = false;
        return;
    }
    const int code = substanceHandlePushOutputs(
        record.link->handle, pass == 0 ? kSubstanceOutputsPush : kSubstanceOutputsPush | kSubstanceHint, list.data(),
        list.size());
    if (code != 0)
        PostError(record, "Failed to apply substance texture outputs", code);
}

// Called by the kit with a finished image, whose buffer it takes over. `userData` is the system
// handed to PackSubstances. An image no active output asked for is freed at once.
void SubstanceSystem::OnOutputCompleted(SubstanceHandle*, void* userData, uint32_t outputUID,
                                        SubstanceTextureResult* result)
{
    auto* system = static_cast<SubstanceSystem*>(userData);
    if (result == nullptr)
        return;
    const auto at =
        system != nullptr ? system->m_ActiveOutputs.find(outputUID) : decltype(system->m_ActiveOutputs.end())();
    if (system == nullptr || at == system->m_ActiveOutputs.end() || at->second.textureInstanceID == 0)
    {
        FreeResult(*result);
        return;
    }
    // A new entry starts with a null buffer, so freeing it first does nothing.
    SubstanceTextureResult& slot = system->m_Produced[at->second.textureInstanceID];
    FreeResult(slot); // a second image for one texture replaces the first
    slot = *result;
}

void SubstanceSystem::ReleaseBudget(ProceduralMaterialData* record)
{
    SetMemoryBudget(record->link, false);
    DestroyProceduralMaterialData(record);
}

// Gives the full budget to the link about to compute and takes it from the previous one. The
// budget is set on the handle, so a previous link with the same handle is not lowered.
void SubstanceSystem::SetActiveLink(SubstanceLink* link)
{
    SubstanceLink* previous = __atomic_exchange_n(&m_ActiveLink, nullptr, __ATOMIC_SEQ_CST);
    if (previous != nullptr && previous != link && previous->handle != (link != nullptr ? link->handle : nullptr))
        SetMemoryBudget(previous, false);
    SetMemoryBudget(link, true);
    __atomic_store_n(&m_ActiveLink, link, __ATOMIC_SEQ_CST);
}

// Clears the active link only if it is this one. Call it before a link is destroyed, or
// SetActiveLink would later use a dead pointer.
void SubstanceSystem::ForgetLink(SubstanceLink* link)
{
    SubstanceLink* expected = link;
    __atomic_compare_exchange_n(&m_ActiveLink, &expected, nullptr, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

// Applies the record to its material and frees it in both cases. Returns null if the material is
// gone, so that no generation is queued for it.
ProceduralMaterial* SubstanceSystem::ApplyData(ProceduralMaterialData* record)
{
    ProceduralMaterial* material = FindMaterial(record->materialID);
    if (material != nullptr)
        material->SetData(*record);
    DestroyProceduralMaterialData(record);
    return material;
}

// Does nothing for a link without a handle, so callers need not check. The start after the change
// makes the handle take up the new budget.
void SubstanceSystem::SetMemoryBudget(SubstanceLink* link, bool active)
{
    if (link == nullptr || link->handle == nullptr)
        return;
    unsigned char record[kSubstanceHardwareResourcesSize];
    FillSubstanceHardwareResources(record, m_ProcessorUsageMode, GetProcessorCount(), active);
    if (substanceHandleSetHardResources(link->handle, record) != 0)
        ErrorString("Failed to set substance memory budget");
    if (substanceHandleStart(link->handle, 0) != 0)
        ErrorString("Failed to update substance memory budget");
}

// Work moves between the three counters, each raised before the one it came from is lowered, so a
// finished image stays counted from its command until its upload.
bool SubstanceSystem::IsProcessing() const
{
    return GetPendingCommands() > 0 || GetOutputsWaitingForUpload() > 0 || GetFencesWaiting() > 0;
}

// Drives the system until nothing is left. Off the main thread it only sleeps, apart from running
// batches without a worker, and relies on the main thread calling Update.
void SubstanceSystem::WaitForCompletion()
{
    // Stops Update from advancing animations, which would queue new work during the wait.
    m_WaitingForCompletion = true;
    while (IsProcessing())
    {
        if (IsMainThread())
            Update(false);
        // Without a worker thread the waiting thread runs the batches, or the wait would not end.
        if (!m_WorkerStarted && RunWorkerBatch())
            continue;
        SleepSeconds(0.001);
    }
    m_WaitingForCompletion = false;
}

// Releases the textures' device copies, regenerates them, or both. It waits before and after:
// first so that no late result lands on a released texture, then so that the textures are ready on
// return.
void SubstanceSystem::ReloadAll(bool unload, bool reload)
{
    std::vector<Object*> objects;
    FindObjectsOfType(TypeOf<ProceduralMaterial>(), objects, true);
    if (objects.empty())
        return;
    WaitForCompletion();
    for (Object* object : objects)
    {
        auto& material = static_cast<ProceduralMaterial&>(*object);
        bool keep = reload;
        for (PPtr<ProceduralTexture>& entry : material.m_Textures)
        {
            auto* texture = dynamic_cast<ProceduralTexture*>(InstanceIDToObjectNoLoad(entry.GetInstanceID()));
            // Textures that no longer exist are passed over; without `unload` none is released.
            if (!unload || texture == nullptr)
                continue;
            if (texture->m_UploadState == kProceduralUploadBaked ||
                texture->m_UploadState == kProceduralUploadGenerated)
            {
                texture->m_ContentValid = false;
                texture->ReleaseDeviceTexture();
            }
            else
                keep = false;
        }
        material.m_Flags |= kProceduralReloaded;
        if (!keep || !reload || SkipFrozen(material, "ReloadAll"))
            continue;
        if (material.m_LoadingBehavior == 3)
        {
            for (PPtr<ProceduralTexture>& entry : material.m_Textures)
                if (auto* texture = dynamic_cast<ProceduralTexture*>(InstanceIDToObjectNoLoad(entry.GetInstanceID())))
                    texture->UploadToGfxDevice();
            continue;
        }
        // Marking all inputs as changed and the material as dirty makes the next generation cover
        // all outputs, not only recent changes.
        for (SubstanceInput& input : material.m_Inputs)
            input.flags |= kSubstanceInputChanged;
        material.m_Flags |= kProceduralAllDirty;
        material.RebuildTextures();
    }
    WaitForCompletion();
}

// While a batch runs, the worker may be using the handle, so the main thread queues its release
// behind that batch. Other threads release directly, since the request queue is not theirs to push
// to.
void SubstanceSystem::ReleaseEngineHandle(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return;
    if (!IsMainThread() || __atomic_load_n(&m_WorkerBusy, __ATOMIC_SEQ_CST) <= 0)
    {
        substanceHandleRelease(handle);
        return;
    }
    SubstanceCommand release;
    release.type = kSubstanceCommandReleaseHandle;
    release.first.pointer = handle;
    PostRequest(release);
}

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    // The kit may ask for an alignment of zero, which is raised to one. Null is returned to the
    // kit when memory runs out.
    void* memory = MallocWithLabel(size, std::max(alignment, size_t(1)), kMemSubstance,
                                   kAllocateOptionReturnNullIfOutOfMemory, "", 0);
    if (memory == nullptr)
        ErrorFormat("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", static_cast<int>(size));
    return memory;
}

SubstanceSystem* GetSubstanceSystem()
{
    return g_SubstanceSystem;
}

// A second call does nothing, whatever `startWorker` says. The hooks are installed last, once
// there is a system for them to call.
void CreateSubstanceSystem(bool startWorker)
{
    if (g_SubstanceSystem != nullptr)
        return;
    g_SubstanceSystem = TARVO_NEW(SubstanceSystem, kMemSubstance)(startWorker);
    InstallSubstanceSeams(true);
}

void DestroySubstanceSystem()
{
    if (g_SubstanceSystem == nullptr)
        return;
    // The hooks go first, so that no loop step, loading wait or reload can enter a system that is
    // being destroyed.
    InstallSubstanceSeams(false);
    TARVO_DELETE(g_SubstanceSystem, kMemSubstance);
    g_SubstanceSystem = nullptr;
}
