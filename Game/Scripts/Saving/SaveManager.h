#pragma once
// Save files and the save manager. A save file is one LZF block holding a 16-byte header (four
// little-endian int32: version, progressLength, levelStateLength, levelStateOffset), the slot
// record as XML and, optionally, the level's state (a LevelStateDocument) as XML. Files are read as
// hostile: every length is checked against the decompressed size before use, and a bad file is a
// logged warning naming it and a failed read, never a crash. Writes replace a file atomically.
//
// The manager keeps the table of the current level's saveable components; a save request is
// captured on the main thread in the next Tick and handed to the writer thread, which serializes,
// compresses and writes it. The hand-over: the main thread queues a job only while the writer is
// idle (`busy` clear), stores the job, sets `busy` (release) and signals; the writer reads the job
// after the signal and clears `busy` (release) when done.
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Threading/Threading.h"
#include "Platform/Qorvex/Delegate.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Game
{
#define GAME_LEVEL_STATE_DOCUMENT_FIELDS(F)                                                                            \
    F(public, int32_t, version, 1)                                                                                     \
    F(public, qv::Ref<System::String>, levelName, )                                                                    \
    F(public, qv::Ref<System::Collections::Generic::List<qv::Ref<SavedState>>>, states,                                \
      qv::New<System::Collections::Generic::List<qv::Ref<SavedState>>>())
// The saved state of one level: one record per registered component, in registration order.
class LevelStateDocument final : public System::Object
{
    QV_CLASS(LevelStateDocument, System::Object)
    QV_FIELDS(LevelStateDocument, GAME_LEVEL_STATE_DOCUMENT_FIELDS)
};
#undef GAME_LEVEL_STATE_DOCUMENT_FIELDS

struct SaveFileHeader
{
    static constexpr int32_t kCurrentVersion = 2;
    static constexpr size_t kSize = 16;
    int32_t version = kCurrentVersion;
    int32_t progressLength = 0;
    int32_t levelStateLength = 0;
    int32_t levelStateOffset = 0;
    void Write(uint8_t* out) const;
    static SaveFileHeader Read(const uint8_t* in);
};

// The background writer: one job at a time, on a collector-attached thread.
class SaveWriter
{
  public:
    SaveWriter();
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Waits until idle, then hands the job over.
    void QueueSave(int32_t slot, qv::Ref<SlotRecord> progress, qv::Ref<class LevelStateDocument> levelState,
                   const std::string& localPath);
    // Waits until idle, then hands over a cloud sync of the slot: a copy of the slot's record (taken
    // here, on the main thread) against the cloud's.
    void QueueCloudSync(int32_t slot, bool force);
    void WaitIdle();
    // Waits at most `milliseconds` for the running job; false when it is still running then.
    bool WaitIdleFor(int32_t milliseconds);
    bool IsBusy() const { return busy.load(std::memory_order_acquire); }
    std::string LastError() const;
    bool HasConflict() const { return conflict.load(std::memory_order_acquire); }
    void SetConflict(bool v) { conflict.store(v, std::memory_order_release); }
    // Ends the thread after the running job (bounded by `milliseconds`; false when it had to leave
    // the thread running).
    bool Shutdown(int32_t milliseconds);

  private:
    static void Run(void* self);
    void RunJob();
    // The cloud-sync job: the local file goes to the cloud unless the cloud's record belongs to
    // another game (a conflict), is unreadable, or (without force) is further on.
    void SyncSlotToCloud(int32_t slot);

    // Job fields: written by the main thread only while idle, read by the writer only while busy.
    // The handles keep their whole 64 bits: the high ones are the slot's generation.
    int64_t progressHandle = -1;
    int64_t levelStateHandle = -1;
    std::string localPath;
    std::string cloudPath;
    int32_t slot = -1;
    bool force = false;
    bool cloudSync = false;

    std::atomic<bool> busy{false};
    std::atomic<bool> conflict{false};
    std::atomic<bool> stop{false};
    mutable std::mutex errorLock;
    std::string lastError;
    System::Threading::AutoResetEvent wakeEvent{false};
    System::Threading::Thread thread;
};

#define GAME_SAVE_MANAGER_FIELDS(F)                                                                                    \
    F(private_nonserialized, qv::Ref<Handler>, levelStateLoaded, )                                                     \
    F(private_nonserialized, bool, saveRequested, )                                                                    \
    F(private_nonserialized, int32_t, pendingSlot, -1)                                                                 \
    F(private_nonserialized, int64_t, writer, )                                                                        \
    F(private_nonserialized, float, lastSaveTime, )                                                                    \
    F(private_nonserialized, float, lastCloudSyncTime, )                                                               \
    F(private_nonserialized, bool, waitingForAlert, )                                                                  \
    F(private_nonserialized, bool, levelStateUnreadable, )                                                             \
    F(private_nonserialized, bool, levelStateOfAnotherLevel, )                                                         \
    F(private_nonserialized,                                                                                           \
      (qv::Ref<System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<SaveableBehaviour>>>),        \
      saveables, )                                                                                                     \
    F(private_nonserialized, qv::Ref<System::Collections::Generic::List<qv::Ref<SaveableBehaviour>>>, saveableOrder, ) \
    F(private_nonserialized, qv::Ref<System::String>, lastReportedError, )
#define GAME_SAVE_MANAGER_STATICS(F) F(private, qv::Ref<SaveManager>, s_Instance, )
class SaveManager final : public TarvoEngine::GameBehaviour
{
  public:
    struct Handler final : qv::DelegateOf<void()>
    {
        QV_DELEGATE(Handler, void())
    };

  private:
    QV_CLASS(SaveManager, TarvoEngine::GameBehaviour)
    QV_FIELDS(SaveManager, GAME_SAVE_MANAGER_FIELDS)
    QV_STATICS(SaveManager, GAME_SAVE_MANAGER_STATICS)
  public:
    static constexpr int32_t kSlotCount = 9;
    static constexpr int32_t kQuitWaitMilliseconds = 5000;
    // TryReadProgress results.
    static constexpr int32_t kReadOk = 0, kReadRejected = 1, kReadFailed = 2, kReadMissing = 3;

    static qv::Ref<SaveManager> get_Instance() { return S().s_Instance; }

    // Engine messages.
    void Awake();
    void OnDestroy();
    void OnGUI();
    void OnApplicationQuit();
    // Forgets the cloud's cached answers; pausing flushes the pending slot to the cloud.
    void OnApplicationPause(bool paused);

    void Tick();
    void RequestSave(int32_t slot);
    // Uploads the pending slot now when it is the current one, then forgets it.
    void FlushSlotToCloud(bool force);
    // False at once without the cloud; else a cloud sync of the slot, waited for.
    bool UploadSlot(int32_t slot, bool force);
    // The periodic sync: at most once a minute of game time, and only after a newer save.
    void UpdateCloudSync();
    // Keeps the local save of a game whose cloud slot another game took: the current record and its
    // local file move to a free slot.
    bool MoveToFreeSlot();
    int32_t get_PendingSlot() const { return pendingSlot; }
    bool get_WaitingForAlert() const { return waitingForAlert; }
    bool HasCloudConflict() const;
    static constexpr float kCloudSyncInterval = 60.0f;
    bool IsBusy() const;
    bool IsSaveRequested() const { return saveRequested; }
    void WaitForWriter();
    void CollectSaveables();
    void RegisterSaveable(qv::Ref<SaveableBehaviour> component);
    // False when nothing was applied: the file is missing, holds no level state (a slot saved between
    // levels: no error), or is there but cannot be read (get_LevelStateUnreadable() true until the
    // next load).
    bool LoadLevelState(const std::string& path);
    // The current slot's level state. The default slot (no slot selected) is not read with the
    // numbered ones: the checkpoints saved beside its level state come back with it (not when the
    // state is another level's), so that a later save keeps them.
    bool LoadCurrentLevelState();
    bool get_LevelStateUnreadable() const { return levelStateUnreadable; }
    // Debug-menu named states; names are checked (IsValidStateName) and nothing is written for a bad one.
    bool SaveNamedLevelState(const std::string& name);
    bool LoadNamedLevelState(const std::string& fileName);
    void SaveSlotProgress(qv::Ref<SlotRecord> progress, int32_t slot, bool keepLevelState);
    void add_levelStateLoaded(qv::Ref<Handler> h);
    void remove_levelStateLoaded(qv::Ref<Handler> h);
    // The level state the next save would write (the components' captured records).
    qv::Ref<LevelStateDocument> CaptureLevelState();

    // File names and folders.
    static std::string GetSlotFileName(int32_t slot);
    static std::string GetLocalFolder();
    static std::string GetSaveFolder();
    static std::string GetLocalSlotPath(int32_t slot);
    static std::string GetSaveSlotPath(int32_t slot);
    static std::string GetLevelStateFolder();

    // Writing and reading files.
    static bool WriteSaveFile(const std::string& path, qv::Ref<SlotRecord> progress,
                              qv::Ref<LevelStateDocument> levelState, std::string& error);
    // From a decompressed file: the header checked against `size`, and the progress part.
    static bool ReadHeader(const uint8_t* data, size_t size, SaveFileHeader& header, qv::Ref<SlotRecord>& progress,
                           std::string& error);
    // Null without error when the file has no level state; null with `error` when it is unreadable.
    static qv::Ref<LevelStateDocument> ReadLevelState(const uint8_t* data, size_t size, const SaveFileHeader& header,
                                                      std::string& error);
    // Null without a warning when the file has no level state; with `unreadable` set (and the
    // file's fault warned) when the file is there but it or its level state cannot be read.
    static qv::Ref<LevelStateDocument> LoadLevelStateFile(const std::string& path, bool* unreadable = nullptr);
    static int32_t TryReadProgress(const std::string& path, qv::Ref<SlotRecord>& progress);
    static int32_t LoadSlotProgress(int32_t slot, qv::Ref<SlotRecord>& progress);

    // Slots.
    static void DeleteSlot(int32_t slot);
    static bool SlotExists(int32_t slot);
    static bool IsSlotReady(int32_t slot);
    static int32_t FindFreeSlot();
    // The paths of the cloud's versions of the slot's file (the current one first, a "_local" copy
    // last); none while the file is missing or the cloud is unavailable.
    static std::vector<std::string> GetCloudVersions(int32_t slot);
    static std::vector<std::string> ListLevelStates();
    static bool DeleteLevelState(const std::string& fileName);
    // 1-64 characters of [A-Za-z0-9 _.-], not starting with ".".
    static bool IsValidStateName(const std::string& name);
    // Deletes the temporary files an interrupted atomic write of a slot file left in `folder`
    // ("." + the slot's file name + "." + six letters or digits) and nothing else; answers how many.
    static int32_t RemoveStaleTemporaries(const std::string& folder);

    // The classes a level state may hold: every registered SavedState class and the boxed values of
    // saved fields.
    static std::vector<const qv::TypeInfo*> DeclaredRecordTypes();

  private:
    SaveWriter* Writer() const { return reinterpret_cast<SaveWriter*>(writer); }
    // The pending request captured and handed to the idle writer.
    void QueueRequestedSave(SaveWriter& w);
    void FinishIfFrameLocked(SaveWriter& w);
    void AlertStep();
    // The cloud check of the current slot; true when it ran (it ends the frame's work).
    bool CheckCurrentSlotInCloud();
    static void ApplyRecord(qv::Ref<SaveableBehaviour> component, qv::Ref<SavedState> record, int32_t version);
    qv::Ref<System::String> CurrentLevelName() const;
};
#undef GAME_SAVE_MANAGER_FIELDS
#undef GAME_SAVE_MANAGER_STATICS
} // namespace Game
