/*
 * Sorts objects loaded on the preload thread into two queues and works these off on the main
 * thread within a time budget. OnObjectLoaded is the producer and IntegrateTimeSliced the
 * consumer; IntegrateMainThread empties both queues at the end, once nothing is pushed any more.
 */
#include "Runtime/Assets/LoadOperation.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Objects/Object.h"

class AnimationClip;
class Texture;
class Mesh;

namespace
{
LoadOperationHooks g_LoadOperationHooks = {};

int LoadOperationElapsedMs(uint64_t start)
{
    // Whole milliseconds, rounded down: 1,999,999 ns count as 1, so a budget of 2 still lets
    // another record start.
    return static_cast<int>((GetPreloadClockNanoseconds() - start) / 1000000ull);
}
} // namespace

void SetLoadOperationHooks(const LoadOperationHooks& hooks)
{
    NoteSeamInstalled("SetLoadOperationHooks", hooks.takePendingUpload != nullptr);
    g_LoadOperationHooks = hooks;
}

const LoadOperationHooks& GetLoadOperationHooks()
{
    return g_LoadOperationHooks;
}

LoadOperation::LoadOperation()
    : m_Uploads(kUploadQueueFirstBlockBytes, kMemSerialization), m_Awake(kAwakeQueueFirstBlockBytes, kMemSerialization)
{
}

LoadOperation::~LoadOperation() {}

void LoadOperation::OnObjectLoaded(Object* object, void* operation)
{
    LoadOperation* self = static_cast<LoadOperation*>(operation);
    UploadRecord upload;
    if (g_LoadOperationHooks.takePendingUpload != nullptr && g_LoadOperationHooks.takePendingUpload(object, &upload))
    {
        self->QueueUpload(upload);
        // A texture with a pending upload would also pass the type test below; returning here
        // keeps it out of the second queue.
        return;
    }
    const TypeRecord* type = object->GetTypeRecord();
    if (type->IsDerivedFrom<AnimationClip>() || type->IsDerivedFrom<Texture>() || type->IsDerivedFrom<Mesh>())
        self->QueueAwake(object->GetInstanceID());
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    if (m_Uploads.IsEmpty() && m_Awake.IsEmpty())
        return true;
    const uint64_t start = GetPreloadClockNanoseconds();
    const LoadOperationHooks& hooks = g_LoadOperationHooks;
    while (LoadOperationElapsedMs(start) < budgetMs)
    {
        const UploadRecord* upload = m_Uploads.Front();
        if (upload == nullptr)
            break;
        // Records leave in order, so an unfinished upload holds back those behind it, but not the
        // awake queue below.
        if (hooks.isUploadComplete != nullptr && !hooks.isUploadComplete(*upload))
            break;
        if (hooks.tryIntegrateObject != nullptr && !hooks.tryIntegrateObject(upload->instanceID))
            break;
        // Popped only after success: a refused record stays at the front for the next call.
        m_Uploads.Pop();
    }
    // Shares the start time with the uploads, so this loop gets only what they left of the budget.
    while (LoadOperationElapsedMs(start) < budgetMs)
    {
        const int32_t* instanceID = m_Awake.Front();
        if (instanceID == nullptr)
            break;
        if (hooks.tryIntegrateObject != nullptr && !hooks.tryIntegrateObject(*instanceID))
            break;
        m_Awake.Pop();
    }
    bool finished = m_Uploads.IsEmpty() && m_Awake.IsEmpty();
    if (hooks.isProceduralMaterialBusy != nullptr && hooks.isProceduralMaterialBusy())
        finished = false;
    return finished;
}

void LoadOperation::IntegrateMainThread()
{
    // Records still queued are dropped without being awakened here.
    m_Uploads.FreeAll();
    m_Awake.FreeAll();
}
