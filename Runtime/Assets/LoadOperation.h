#pragma once
// Base of operations that load objects on the preload thread. Objects that need the main thread
// (texture uploads; animation clips, textures and meshes to awaken) are handed over while the rest
// of the file is still loading, and integrated a time slice per frame.
#include "Runtime/Assets/HandOverQueue.h"
#include "Runtime/Assets/PreloadManager.h"

#include <cstdint>

class Object;

struct UploadRecord
{
    const void* data;
    uint64_t size;
    int32_t instanceID;
};

// Functions the systems above install; each may stay null.
struct LoadOperationHooks
{
    // Preload thread: true when the object is a texture with upload data still pending (filled in).
    bool (*takePendingUpload)(Object* object, UploadRecord* record);
    // Main thread: true when the upload of the record has completed (null: complete).
    bool (*isUploadComplete)(const UploadRecord& record);
    // Main thread: tries the persistent manager's integration lock without waiting and, when taken,
    // awakens the object (which releases the lock); false when the lock was busy (null: nothing to
    // do, the record is dropped).
    bool (*tryIntegrateObject)(int32_t instanceID);
    // Main thread: moves the procedural-material system's work on and answers whether it still
    // works (null: idle).
    bool (*isProceduralMaterialBusy)();
    // Main thread: returns once the procedural-material system has nothing pending (null: nothing
    // to wait for); script loads of assets end with it.
    void (*waitForProceduralMaterials)();
};
void SetLoadOperationHooks(const LoadOperationHooks& hooks);
const LoadOperationHooks& GetLoadOperationHooks();

class LoadOperation : public PreloadManagerOperation
{
  public:
    static constexpr size_t kUploadQueueFirstBlockBytes = 4096;
    static constexpr size_t kAwakeQueueFirstBlockBytes = 32768;

    LoadOperation();
    ~LoadOperation() override;

    // Preload thread, once per loaded object (the signature of a loading progress callback; the
    // user data is the operation).
    static void OnObjectLoaded(Object* object, void* operation);
    void QueueUpload(const UploadRecord& record) { m_Uploads.Push(record); }
    void QueueAwake(int32_t instanceID) { m_Awake.Push(instanceID); }

    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

    // Main thread.
    bool HasPendingIntegration() { return !m_Uploads.IsEmpty() || !m_Awake.IsEmpty(); }

  private:
    HandOverQueue<UploadRecord> m_Uploads;
    HandOverQueue<int32_t> m_Awake;
};
