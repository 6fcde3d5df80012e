#pragma once
// Game progress in the least form the save system calls: the nine slot records, the record for play
// outside the slots, the current slot, checkpoints, and save requests handed to the save manager.
// Its own issue adds slot states, refreshing and cloud comparison. The records are written into save
// files by the XML serializer, so their public fields are the file's form.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Statics.h"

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
};
#undef GAME_SLOT_RECORD_FIELDS

#define GAME_GAME_PROGRESS_FIELDS(F)                                                                                   \
    F(private, qv::Ref<SlotRecord>, defaultSlot, )                                                                     \
    F(private, qv::Ref<qv::Array<qv::Ref<SlotRecord>>>, slots, )                                                       \
    F(private, int32_t, currentIndex, -1)                                                                              \
    F(private_nonserialized, qv::Ref<qv::Array<int32_t>>, states, )                                                    \
    F(private_nonserialized, bool, ready, )                                                                            \
    F(private_nonserialized, bool, loadWithoutWaiting, )                                                               \
    F(private_nonserialized, float, lastRefreshTime, )
#define GAME_GAME_PROGRESS_STATICS(F) F(private, qv::Ref<GameProgress>, s_Instance, )
// Least form until its owner completes it: what is known about a slot's file, as flags.
enum SlotState : int32_t
{
    SlotStateDownloading = 1,
    SlotStateReady = 2,
    SlotStateReloadNeeded = 4,
    SlotStateConflicted = 8,
    SlotStateStale = 16,
    SlotStateEmpty = 32,
    SlotStateUnreadable = 64,
};

class GameProgress final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(GameProgress, TarvoEngine::GameBehaviour)
    QV_FIELDS(GameProgress, GAME_GAME_PROGRESS_FIELDS)
    QV_STATICS(GameProgress, GAME_GAME_PROGRESS_STATICS)
  public:
    static constexpr int32_t kSlotCount = 9;
    static qv::Ref<GameProgress> get_Instance() { return S().s_Instance; }
    // The checkpoint identifier files hold: h = h * 31 + unit over the UTF-16 units, wrapping.
    static int32_t CheckpointId(qv::Ref<System::String> name);

    void Awake();
    void OnDestroy();
    int32_t get_CurrentIndex() const { return currentIndex; }
    // Index checked by assertion, then clamped to 0..8.
    void SetCurrentSlot(int32_t index);
    void DeselectSlot() { currentIndex = -1; }
    qv::Ref<SlotRecord> get_CurrentSlot();
    qv::Ref<SlotRecord> get_DefaultSlot();
    qv::Ref<SlotRecord> GetSlot(int32_t index);
    void SetSlot(int32_t index, qv::Ref<SlotRecord> record);
    void AddCheckpoint(qv::Ref<System::String> checkpointName);
    // Hands the current slot to the save manager's next frame (ignored for a directly picked level).
    void RequestSave();
    // Writes the current record now (nothing without a selected slot).
    void SaveCurrentSlot(bool keepLevelState);

    // Least form until its owner completes it: the slot states and the queries the front end
    // makes of them. Nothing reads or rescans slot files yet: Reinitialise only forgets the records
    // and marks every slot for a reload; SetState and SetReady stand for what a refresh finds.
    bool get_Ready() const { return ready; }
    float get_LastRefreshTime() const { return lastRefreshTime; }
    bool get_LoadWithoutWaiting() const { return loadWithoutWaiting; }
    int32_t get_FurthestLevel() { return get_CurrentSlot()->furthestLevel; }
    qv::Ref<System::String> GetSlotName(int32_t index);
    int32_t UsedSlotCount();
    int32_t GetUsedSlotIndex(int32_t k);
    int32_t FirstFilledSlot();
    int32_t FirstFreeSlot();
    bool SlotNameExists(qv::Ref<System::String> slotName);
    int32_t CreateSlot(qv::Ref<System::String> slotName);
    // -1 and indices outside 0..8 delete nothing.
    void DeleteSlot(int32_t index);
    bool HasState(int32_t index, int32_t mask);
    bool AnyReloadNeeded();
    void ClearReloadNeeded(int32_t index);
    int32_t CountSettledSlots();
    bool AllSlotsSettled() { return CountSettledSlots() == kSlotCount; }
    void Reinitialise(bool withoutWaiting);
    void SetState(int32_t index, int32_t state);
    void SetReady(bool value);

  private:
    static int32_t CheckIndex(int32_t index);
    void EnsureRecords();
    bool IsUsed(int32_t index, bool allSettled);
};
#undef GAME_GAME_PROGRESS_FIELDS
#undef GAME_GAME_PROGRESS_STATICS
} // namespace Game
