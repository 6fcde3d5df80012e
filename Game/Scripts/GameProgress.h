#pragma once
// Game progress: the nine slot records, the record for play outside the slots, the current slot,
// checkpoints and save requests handed to the save manager; next to each record a set of flags on
// what is known of its file, rescanned and reloaded every frame when the cloud reports a change or
// a reload is pending. The records are written into save files by the XML serializer, so their
// public fields are the file's form. Main thread only: the save manager's writer gets copies.
#include "Game/Core/Cloud/CloudSave.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Statics.h"

#include <string>

namespace Game
{
#define GAME_GAME_OPTIONS_FIELDS(F)                                                                                    \
    F(public, int32_t, Volume, 10)                                                                                     \
    F(public, bool, HintsEnabled, true)
// A slot's options: the sound volume 0..10 and whether hints are offered.
class GameOptions final : public System::Object
{
    QV_CLASS(GameOptions, System::Object)
    QV_FIELDS(GameOptions, GAME_GAME_OPTIONS_FIELDS)
  public:
    static constexpr int32_t kMaxVolume = 10;
    int32_t get_Volume() const { return Volume; }
    // Clamped to 0..10 (a file may hold any number; the setter is the one way in from the screens).
    void SetVolume(int32_t value);
    // The master volume and the interface sounds' volume both become Volume / 10.
    void ApplyVolume() const;
    bool get_HintsEnabled() const { return HintsEnabled; }
    void set_HintsEnabled(bool value) { HintsEnabled = value; }
};
#undef GAME_GAME_OPTIONS_FIELDS

#define GAME_SLOT_RECORD_FIELDS(F)                                                                                     \
    F(public, qv::Ref<System::String>, name, )                                                                         \
    F(public, int32_t, furthestLevel, -1)                                                                              \
    F(public, int32_t, currentLevel, -1)                                                                               \
    F(public, bool, oneShotShown, )                                                                                    \
    F(public, qv::Ref<System::Collections::Generic::List<int32_t>>, checkpoints, )                                     \
    F(public, qv::Ref<GameOptions>, options, )
// How far one game has got. The default constructor (a record rebuilt from a file) makes no options;
// the named one does.
class SlotRecord final : public System::Object
{
    QV_CLASS(SlotRecord, System::Object)
    QV_FIELDS(SlotRecord, GAME_SLOT_RECORD_FIELDS)
  public:
    void Constructor();
    explicit SlotRecord(qv::Ref<System::String> recordName);
    // A copy that shares nothing changeable with this record (what a background write takes).
    qv::Ref<SlotRecord> Clone() const;
    // A record read from a file gets the default name (cut to 20 units), an empty checkpoint list
    // and default options where they are missing.
    void FillMissing();
    // Further on: a higher furthestLevel, then a higher currentLevel, then more checkpoints.
    bool IsAheadOf(qv::Ref<SlotRecord> other) const;
    // The same game: name (ordinal), both levels, checkpoint count and options.
    bool SameAs(qv::Ref<SlotRecord> other) const;
    int32_t CheckpointCount() const { return checkpoints.IsNull() ? 0 : checkpoints->get_Count(); }
};
#undef GAME_SLOT_RECORD_FIELDS

// What is known of a slot's file (flags).
struct SlotState
{
    enum : int32_t
    {
        Downloading = 1,
        Ready = 2,
        ReloadNeeded = 4,
        Conflicted = 8,
        Stale = 16,
        Empty = 32,
        Unreadable = 64,
    };
    // "Ready|Conflicted", "None" for no flag.
    static std::string Names(int32_t flags);
};

class DebugMenuPage;
#define GAME_GAME_PROGRESS_FIELDS(F)                                                                                   \
    F(private, qv::Ref<SlotRecord>, defaultSlot, )                                                                     \
    F(private, qv::Ref<qv::Array<qv::Ref<SlotRecord>>>, slots, )                                                       \
    F(private, qv::Ref<qv::Array<int32_t>>, states, )                                                                  \
    F(private, int32_t, currentIndex, -1)                                                                              \
    F(private, bool, refreshPending, )                                                                                 \
    F(private, bool, loadWithoutWaiting, )                                                                             \
    F(private, bool, ready, )                                                                                          \
    F(private, float, lastRefreshTime, )                                                                               \
    F(private_nonserialized, bool, conflictKept, )                                                                     \
    F(private_nonserialized, qv::Ref<DebugMenuPage>, debugPage, )
#define GAME_GAME_PROGRESS_STATICS(F) F(private, qv::Ref<GameProgress>, s_Instance, )
class GameProgress final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GameProgress, TarvoEngine::GameBehaviour)
    QV_FIELDS(GameProgress, GAME_GAME_PROGRESS_FIELDS)
    QV_STATICS(GameProgress, GAME_GAME_PROGRESS_STATICS)
  public:
    static constexpr int32_t kSlotCount = 9;
    static constexpr int32_t kMaxNameLength = 20;
    static constexpr int32_t kConflictAttempts = 5;
    static qv::Ref<GameProgress> get_Instance() { return S().s_Instance; }
    // The checkpoint identifier files hold: h = h * 31 + unit over the UTF-16 units, wrapping.
    static int32_t CheckpointId(qv::Ref<System::String> name);

    // Engine messages.
    void Awake();
    void Start();
    // RefreshSlots (force false); the usual frame, nothing pending and no cloud to report a change,
    // returns here at once.
    void Update()
    {
        if (refreshPending || CloudSave::IsAvailable())
            RefreshSlots(false);
    }
    void OnDestroy();

    bool get_Ready() const { return ready; }
    float get_LastRefreshTime() const { return lastRefreshTime; }
    int32_t get_CurrentIndex() const { return currentIndex; }
    // Index checked by assertion, then clamped to 0..8.
    void SetCurrentSlot(int32_t index);
    void DeselectSlot() { currentIndex = -1; }
    qv::Ref<SlotRecord> get_CurrentSlot();
    qv::Ref<SlotRecord> get_DefaultSlot();
    qv::Ref<SlotRecord> GetSlot(int32_t index);
    void SetSlot(int32_t index, qv::Ref<SlotRecord> record);
    qv::Ref<System::String> GetSlotName(int32_t index);
    qv::Ref<System::String> get_CurrentSlotName() { return GetSlotName(currentIndex); }
    // The game identifier the cloud sync compares: the current record's name.
    qv::Ref<System::String> CurrentSlotIdentifier();
    int32_t UsedSlotCount();
    int32_t GetUsedSlotIndex(int32_t k);
    int32_t FirstFilledSlot();
    int32_t FirstFreeSlot();
    bool SlotNameExists(qv::Ref<System::String> slotName);
    // A new named record in the first free slot (not selected); -1 when none is free.
    int32_t CreateSlot(qv::Ref<System::String> slotName);
    // More than 20 UTF-16 units are cut to 20 (19 when the 20th is a high surrogate), with a warning.
    void SetCurrentSlotName(qv::Ref<System::String> slotName);
    int32_t get_FurthestLevel();
    int32_t get_CurrentLevel();
    void SetFurthestLevel(int32_t level);
    // A different level empties the checkpoint list; the stored one keeps it.
    void SetCurrentLevel(int32_t level);
    void ClearCurrentLevel();
    void AddCheckpoint(qv::Ref<System::String> checkpointName);
    // Hands the current slot to the save manager's next frame (ignored for a directly picked level).
    void RequestSave();
    // Writes the current record now (nothing without a selected slot).
    void SaveCurrentSlot(bool keepLevelState);
    // Resets both levels and the one-shot flag, waits for the writer, replaces the slot file with the
    // record alone (nothing is deleted first) and syncs it to the cloud.
    void ResetCurrentSlotProgress();
    // -1: the default record's file. Outside 0..8 (after the assertion): nothing.
    void DeleteSlot(int32_t index);
    // Outside 0..8 or without a selected slot (after the assertion): nothing.
    void MoveCurrentSlot(int32_t index);
    bool HasState(int32_t index, int32_t mask);
    int32_t GetState(int32_t index);
    bool AnyReloadNeeded();
    void SetReloadNeeded(int32_t index);
    void ClearReloadNeeded(int32_t index);
    int32_t CountSettledSlots();
    bool AllSlotsSettled();
    // The first readable cloud version of the slot's file, else null.
    qv::Ref<SlotRecord> GetCloudProgress(int32_t index);

    // Refreshing (per frame with force false).
    void Reinitialise(bool loadWithoutWaiting);
    void RefreshSlots(bool force);
    void UpdateSlotStates(bool force);
    void LoadAllSlots();
    qv::Ref<SlotRecord> ResolveConflict(int32_t slot);
    bool IsDuplicateOfLowerSlot(qv::Ref<SlotRecord> record, int32_t slot);
    void LogSlotStates();

    qv::Ref<DebugMenuPage> get_DebugPage() const { return debugPage; }

  private:
    static int32_t CheckIndex(int32_t index);
    static bool IsSlotIndex(int32_t index) { return index >= 0 && index < kSlotCount; }
    void EnsureRecords();
    void SetState(int32_t index, int32_t flags) { states->Data()[index] = flags; }
    void ReadSlot(int32_t index);
    void SetAsideUnreadable(int32_t index, const std::string& path);
    void AddDebugPage();
};
#undef GAME_GAME_PROGRESS_FIELDS
#undef GAME_GAME_PROGRESS_STATICS
} // namespace Game
