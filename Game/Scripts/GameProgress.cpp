/*
 * Holds the save slots in memory and keeps them in step with the files and the cloud. Two arrays
 * run in parallel, the loaded records and a mask of state flags per slot; currentIndex picks the
 * record that the level, checkpoint and name methods work on, and -1 picks a default record
 * outside the array. Refreshing goes from RefreshSlots through UpdateSlotStates, which derives
 * flags from the files, to LoadAllSlots, which reads files or settles conflicts. Progress changes
 * stay in memory until a save is passed to SaveManager, and while that is busy a refresh is put
 * off to a later call.
 */
#include "Game/Scripts/GameProgress.h"

#include "Game/Core/Cloud/CloudSave.h"
#include "Game/Core/DebugMenu.h"
#include "Game/Core/GameNames.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Platform/Qorvex/Reflection.h"

// Setting and applying are separate: SetVolume only stores the clamped step, and nothing is heard
// until ApplyVolume passes it on.
QV_DEFINE_TYPE(Game::GameOptions, "", "GameOptions")
{
    t.Method<&GameOptions::get_Volume>("get_Volume");
    t.Method<&GameOptions::SetVolume>("SetVolume");
    t.Method<&GameOptions::ApplyVolume>("ApplyVolume");
    t.Method<&GameOptions::get_HintsEnabled>("get_HintsEnabled");
    t.Method<&GameOptions::set_HintsEnabled>("set_HintsEnabled");
}
// The data of one game. A level of -1 means none, and the list and the options may be null until
// FillMissing has run, so code that reads them tests first.
QV_DEFINE_TYPE(Game::SlotRecord, "", "SlotRecord") {}
QV_DEFINE_TYPE(Game::GameProgress, "", "GameProgress")
{
    t.Method<&GameProgress::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&GameProgress::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&GameProgress::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&GameProgress::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&GameProgress::SetCurrentSlot>("SetCurrentSlot");
    t.Method<&GameProgress::DeselectSlot>("DeselectSlot");
    t.Method<&GameProgress::CreateSlot>("CreateSlot");
    t.Method<&GameProgress::SetCurrentSlotName>("SetCurrentSlotName");
    t.Method<&GameProgress::SetFurthestLevel>("SetFurthestLevel");
    t.Method<&GameProgress::SetCurrentLevel>("SetCurrentLevel");
    t.Method<&GameProgress::ClearCurrentLevel>("ClearCurrentLevel");
    t.Method<&GameProgress::AddCheckpoint>("AddCheckpoint");
    t.Method<&GameProgress::RequestSave>("RequestSave");
    t.Method<&GameProgress::SaveCurrentSlot>("SaveCurrentSlot");
    t.Method<&GameProgress::ResetCurrentSlotProgress>("ResetCurrentSlotProgress");
    t.Method<&GameProgress::DeleteSlot>("DeleteSlot");
    t.Method<&GameProgress::Reinitialise>("Reinitialise");
}

namespace Game
{
namespace
{
namespace L = GraphRuntimeLiterals;
using System::IO::File;

qv::Ref<System::String> ProgressText(const std::string& s)
{
    return System::String::FromUtf8("GameProgress: " + s);
}

void ProgressLog(const std::string& s)
{
    TarvoEngine::Debug::Log(ProgressText(s));
}

// At most 20 UTF-16 units, one fewer when the cut would leave a lone high surrogate.
qv::Ref<System::String> CutName(qv::Ref<System::String> name, bool& cut)
{
    cut = false;
    if (name.IsNull() || name->Length() <= GameProgress::kMaxNameLength)
        return name;
    cut = true;
    std::u16string_view units = name->View();
    int32_t keep = GameProgress::kMaxNameLength;
    const char16_t last = units[size_t(keep - 1)];
    // The partner of a high surrogate at index 19 sits at index 20, which the cut drops; keeping
    // 19 units removes both halves and leaves valid text.
    if (last >= 0xD800 && last <= 0xDBFF)
        --keep;
    return System::String::FromUtf16(units.substr(0, size_t(keep)));
}

DebugMenuAction OnNextSlotItem(qv::Ref<DebugMenuItem>)
{
    if (qv::Ref<GameProgress> gp = GameProgress::get_Instance())
    {
        // With no slot selected the index is -1, so the first press selects slot 0; after the last
        // slot it wraps to 0.
        const int32_t next = gp->get_CurrentIndex() + 1;
        gp->SetCurrentSlot(next < GameProgress::kSlotCount ? next : 0);
    }
    return DebugMenuAction::None;
}

DebugMenuAction OnResetItem(qv::Ref<DebugMenuItem>)
{
    if (qv::Ref<GameProgress> gp = GameProgress::get_Instance())
        gp->ResetCurrentSlotProgress();
    return DebugMenuAction::None;
}

DebugMenuAction OnSaveItem(qv::Ref<DebugMenuItem>)
{
    if (qv::Ref<GameProgress> gp = GameProgress::get_Instance())
        gp->RequestSave();
    return DebugMenuAction::None;
}
} // namespace

std::string SlotState::Names(int32_t flags)
{
    // Indexed by bit position, so the order must follow the SlotState bits. A new flag needs a
    // name here and a higher loop limit, or it is not printed.
    static const char* const kNames[] = {"Downloading", "Ready", "ReloadNeeded", "Conflicted",
                                         "Stale",       "Empty", "Unreadable"};
    std::string out;
    // Mask 3 has bits 0 and 1 set and gives "Downloading|Ready"; mask 0 leaves the text empty and
    // gives "None".
    for (int32_t bit = 0; bit < 7; ++bit)
        if ((flags & (1 << bit)) != 0)
            out += (out.empty() ? "" : "|") + std::string(kNames[bit]);
    return out.empty() ? "None" : out;
}

void GameOptions::SetVolume(int32_t value)
{
    Volume = value < 0 ? 0 : (value > kMaxVolume ? kMaxVolume : value);
}

void GameOptions::ApplyVolume() const
{
    // Each volume step is a tenth, so a stored 5 becomes 0.5 for both the listener and the sound
    // volume.
    const float level = float(Volume) * 0.1f;
    TarvoEngine::AudioListener::set_volume(level);
    SceneUtil::set_SoundVolume(level);
}

void SlotRecord::Constructor()
{
    name = System::String::FromUtf8(Names::kDefaultSlotName);
    furthestLevel = -1;
    currentLevel = -1;
    checkpoints = qv::New<System::Collections::Generic::List<int32_t>>();
}

SlotRecord::SlotRecord(qv::Ref<System::String> recordName) : SlotRecord()
{
    // The delegated constructor has set the default name, the levels and the list; this one
    // replaces the name and adds the options, which Constructor leaves alone.
    name = recordName;
    options = qv::New<GameOptions>();
}

// The list and the options are copied into new objects, so later changes to either record do not
// reach the other. Null members stay null instead of being filled in.
qv::Ref<SlotRecord> SlotRecord::Clone() const
{
    qv::Ref<SlotRecord> copy = qv::New<SlotRecord>();
    copy->name = name;
    copy->furthestLevel = furthestLevel;
    copy->currentLevel = currentLevel;
    copy->oneShotShown = oneShotShown;
    if (!checkpoints.IsNull())
        for (int32_t i = 0; i < checkpoints->get_Count(); ++i)
            copy->checkpoints->Add(checkpoints->get_Item(i));
    else
        copy->checkpoints = nullptr;
    if (!options.IsNull())
    {
        copy->options = qv::New<GameOptions>();
        copy->options->Volume = options->Volume;
        copy->options->HintsEnabled = options->HintsEnabled;
    }
    return copy;
}

// Repairs a record with absent parts, so that name, list and options can be used without a null
// test. Levels are left as they are, and a name over the limit is shortened without a warning.
void SlotRecord::FillMissing()
{
    bool cut = false;
    if (name.IsNull())
        name = System::String::FromUtf8(Names::kDefaultSlotName);
    name = CutName(name, cut);
    if (checkpoints.IsNull())
        checkpoints = qv::New<System::Collections::Generic::List<int32_t>>();
    if (options.IsNull())
        options = qv::New<GameOptions>();
}

// Compares furthest level first, then current level, then the number of checkpoints; a later key
// counts only when the earlier ones tie. Furthest 3 with current 0 is ahead of furthest 2 with
// current 2. Equal records are not ahead of each other, which ResolveConflict needs to find a
// winner among ties.
bool SlotRecord::IsAheadOf(qv::Ref<SlotRecord> other) const
{
    if (other.IsNull())
        return true;
    if (furthestLevel != other->furthestLevel)
        return furthestLevel > other->furthestLevel;
    if (currentLevel != other->currentLevel)
        return currentLevel > other->currentLevel;
    return CheckpointCount() > other->CheckpointCount();
}

bool SlotRecord::SameAs(qv::Ref<SlotRecord> other) const
{
    if (other.IsNull() || !System::String::Equals(name, other->name) || furthestLevel != other->furthestLevel ||
        currentLevel != other->currentLevel || CheckpointCount() != other->CheckpointCount())
        return false;
    // Two records without options match here; one with and one without do not. Past this point
    // both can be dereferenced.
    if (options.IsNull() || other->options.IsNull())
        return options.IsNull() == other->options.IsNull();
    return options->HintsEnabled == other->options->HintsEnabled && options->Volume == other->options->Volume;
}

// Hashes the name with h * 31 + unit: "ab" gives 97 * 31 + 98 = 3105, and a null or empty name
// gives 0. Records hold these ids instead of names, so a changed formula would no longer match
// checkpoints already recorded.
int32_t GameProgress::CheckpointId(qv::Ref<System::String> checkpointName)
{
    // Unsigned, because long names overflow: unsigned arithmetic wraps, while signed overflow is
    // undefined.
    uint32_t h = 0;
    if (!checkpointName.IsNull())
        for (char16_t unit : checkpointName->View())
            h = h * 31u + uint32_t(unit);
    return int32_t(h);
}

// Creates only what is missing, so repeated calls keep existing data. The methods that touch the
// arrays call it first, directly or through a helper, and so do not depend on Awake having run.
void GameProgress::EnsureRecords()
{
    if (defaultSlot.IsNull())
        defaultSlot = qv::New<SlotRecord>(System::String::FromUtf8(Names::kDefaultSlotName));
    // New entries are null, which stands for a slot with no loaded record.
    if (slots.IsNull())
        slots = qv::Array<qv::Ref<SlotRecord>>::New(kSlotCount);
    if (states.IsNull())
    {
        states = qv::Array<int32_t>::New(kSlotCount);
        for (int32_t i = 0; i < kSlotCount; ++i)
            SetState(i, SlotState::ReloadNeeded);
    }
}

// -- lifecycle ------------------------------------------------------------------------------------

void GameProgress::Awake()
{
    // Keeps the loaded records and the selection across scene changes.
    TarvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    GameDebug::Assert(S().s_Instance.IsNull(), QV_STR(u"GameProgress: an instance exists already"));
    // The newest instance takes over, even when the assertion above has found an earlier one.
    S().s_Instance = this;
    EnsureRecords();
    // EnsureRecords marks the slots only when it creates the array; this covers an array that
    // existed before.
    for (int32_t i = 0; i < kSlotCount; ++i)
        SetState(i, SlotState::ReloadNeeded);
}

void GameProgress::Start()
{
    AddDebugPage();
}

void GameProgress::OnDestroy()
{
    // Another instance may have taken over since; its registration must survive the end of this
    // one.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void GameProgress::AddDebugPage()
{
    if (!DebugMenu::get_Exists() || DebugMenu::get_Instance().IsNull())
        return;
    debugPage = DebugMenu::get_Instance()->GetOrAddPage(L::ProgressMenuPage());
    struct Entry
    {
        qv::Ref<System::String> name;
        qv::Ref<DebugMenuItem::Callback> callback;
    };
    const Entry entries[] = {
        {L::ProgressMenuNextSlot(), qv::MakeDelegate<DebugMenuItem::Callback, &OnNextSlotItem>()},
        {L::ProgressMenuReset(), qv::MakeDelegate<DebugMenuItem::Callback, &OnResetItem>()},
        {L::ProgressMenuSave(), qv::MakeDelegate<DebugMenuItem::Callback, &OnSaveItem>()},
    };
    // Looking up the name first means that a page which already has these items does not get them
    // twice.
    for (const Entry& e : entries)
        if (debugPage->FindItem(e.name).IsNull())
            debugPage->AddItem(qv::New<DebugMenuItem>(e.name, e.callback));
}

// -- slots ----------------------------------------------------------------------------------------

int32_t GameProgress::CheckIndex(int32_t index)
{
    GameDebug::Assert(IsSlotIndex(index),
                      System::String::FromUtf8("GameProgress: slot index " + std::to_string(index) + " out of range"));
    return index < 0 ? 0 : (index >= kSlotCount ? kSlotCount - 1 : index);
}

void GameProgress::SetCurrentSlot(int32_t index)
{
    EnsureRecords();
    currentIndex = CheckIndex(index);
}

qv::Ref<SlotRecord> GameProgress::get_CurrentSlot()
{
    EnsureRecords();
    // Can be null: a selected slot need not have a record. Callers have to test the result, while
    // the default record exists once EnsureRecords has run.
    return currentIndex < 0 ? defaultSlot : slots->Data()[currentIndex];
}

qv::Ref<SlotRecord> GameProgress::get_DefaultSlot()
{
    EnsureRecords();
    return defaultSlot;
}

qv::Ref<SlotRecord> GameProgress::GetSlot(int32_t index)
{
    EnsureRecords();
    return slots->Data()[CheckIndex(index)];
}

void GameProgress::SetSlot(int32_t index, qv::Ref<SlotRecord> record)
{
    EnsureRecords();
    // Replaces the record only; the state flags of the slot stay as they were.
    slots->Data()[CheckIndex(index)] = record;
}

qv::Ref<System::String> GameProgress::GetSlotName(int32_t index)
{
    qv::Ref<SlotRecord> record = GetSlot(index);
    return record.IsNull() ? nullptr : record->name;
}

qv::Ref<System::String> GameProgress::CurrentSlotIdentifier()
{
    qv::Ref<SlotRecord> record = get_CurrentSlot();
    return record.IsNull() ? nullptr : record->name;
}

int32_t GameProgress::UsedSlotCount()
{
    int32_t n = 0;
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (GetUsedSlotIndex(n) == i)
            ++n;
    return n;
}

// Maps a position among the used slots, counted from 0, to a slot index, or -1 when there are not
// that many or k is negative. A loaded record makes a slot used at once; flags alone do so only
// after all slots have settled, as before that a file's presence is not yet known for each.
int32_t GameProgress::GetUsedSlotIndex(int32_t k)
{
    EnsureRecords();
    const bool settled = AllSlotsSettled();
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        const bool used =
            !slots->Data()[i].IsNull() || (settled && (states->Data()[i] & (SlotState::Empty | SlotState::Stale)) == 0);
        // The decrement runs only for used slots because of the short circuit, so unused ones do
        // not use up a position.
        if (used && k-- == 0)
            return i;
    }
    return -1;
}

int32_t GameProgress::FirstFilledSlot()
{
    EnsureRecords();
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (!slots->Data()[i].IsNull())
            return i;
    return -1;
}

int32_t GameProgress::FirstFreeSlot()
{
    EnsureRecords();
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (slots->Data()[i].IsNull() && (states->Data()[i] & SlotState::Empty) != 0)
            return i;
    return -1;
}

bool GameProgress::SlotNameExists(qv::Ref<System::String> slotName)
{
    EnsureRecords();
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (qv::Ref<SlotRecord> r = slots->Data()[i]; !r.IsNull() && System::String::Equals(r->name, slotName))
            return true;
    return false;
}

int32_t GameProgress::CreateSlot(qv::Ref<System::String> slotName)
{
    const int32_t free = FirstFreeSlot();
    if (free < 0)
        return -1;
    bool cut = false;
    // The state still says Empty after this, but the record now fills the slot, so a second call
    // picks another. Nothing is selected or saved here.
    slots->Data()[free] = qv::New<SlotRecord>(CutName(slotName.IsNull() ? L::DefaultSlotName() : slotName, cut));
    return free;
}

void GameProgress::SetCurrentSlotName(qv::Ref<System::String> slotName)
{
    // -1 is within the allowed range: the name then goes to the default record.
    GameDebug::Assert(currentIndex >= -1 && currentIndex < kSlotCount,
                      ProgressText("current slot " + std::to_string(currentIndex) + " out of range"));
    qv::Ref<SlotRecord> record = get_CurrentSlot();
    if (record.IsNull() || slotName.IsNull())
        return;
    bool cut = false;
    qv::Ref<System::String> kept = CutName(slotName, cut);
    if (cut)
        TarvoEngine::Debug::LogWarning(ProgressText("a slot name holds at most " + std::to_string(kMaxNameLength) +
                                                    " characters; cut: " + slotName->ToUtf8()));
    record->name = kept;
}

int32_t GameProgress::get_FurthestLevel()
{
    qv::Ref<SlotRecord> record = get_CurrentSlot();
    return record.IsNull() ? -1 : record->furthestLevel;
}

int32_t GameProgress::get_CurrentLevel()
{
    qv::Ref<SlotRecord> record = get_CurrentSlot();
    return record.IsNull() ? -1 : record->currentLevel;
}

void GameProgress::SetFurthestLevel(int32_t level)
{
    GameDebug::Assert(level >= 0, ProgressText("furthest level " + std::to_string(level) + " is negative"));
    // A negative level is stored as 0, because -1 is reserved for no level reached.
    if (qv::Ref<SlotRecord> record = get_CurrentSlot())
        record->furthestLevel = level < 0 ? 0 : level;
}

void GameProgress::SetCurrentLevel(int32_t level)
{
    GameDebug::Assert(level >= 0, ProgressText("current level " + std::to_string(level) + " is negative"));
    qv::Ref<SlotRecord> record = get_CurrentSlot();
    if (record.IsNull())
        return;
    const int32_t m = level < 0 ? 0 : level;
    // Checkpoints belong to the current level. Setting level 4 again while in level 4 keeps them;
    // moving to level 5 goes on to clear them.
    if (m == record->currentLevel)
        return;
    record->currentLevel = m;
    if (record->checkpoints.IsNull())
        record->checkpoints = qv::New<System::Collections::Generic::List<int32_t>>();
    record->checkpoints->Clear();
}

void GameProgress::ClearCurrentLevel()
{
    qv::Ref<SlotRecord> record = get_CurrentSlot();
    if (record.IsNull())
        return;
    // Written directly, since SetCurrentLevel would turn -1 into 0.
    record->currentLevel = -1;
    if (!record->checkpoints.IsNull())
        record->checkpoints->Clear();
}

void GameProgress::AddCheckpoint(qv::Ref<System::String> checkpointName)
{
    TarvoEngine::Debug::Log(System::String::Concat(QV_STR(u"GameProgress: checkpoint "), checkpointName));
    qv::Ref<SlotRecord> record = get_CurrentSlot();
    if (record.IsNull())
        return;
    if (record->checkpoints.IsNull())
        record->checkpoints = qv::New<System::Collections::Generic::List<int32_t>>();
    // The list holds ids, so the search below compares numbers and not names.
    const int32_t id = CheckpointId(checkpointName);
    for (int32_t i = 0; i < record->checkpoints->get_Count(); ++i)
        if (record->checkpoints->get_Item(i) == id)
        {
            // The assertion is silent on the player's platform: the warning tells it there too.
            qv::Ref<System::String> message =
                System::String::Concat(QV_STR(u"GameProgress: checkpoint already reached: "), checkpointName);
            GameDebug::Assert(false, message);
            GameDebug::Warn(message, this);
            return;
        }
    record->checkpoints->Add(id);
}

void GameProgress::RequestSave()
{
    qv::Ref<LevelLoader> loader = LevelLoader::get_Instance();
    if (!loader.IsNull() && loader->IsSingleLevelMode())
        return;
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    // The index is passed on even when it is -1, unlike in SaveCurrentSlot, which returns early
    // without a selected slot.
    if (!saver.IsNull())
        saver->RequestSave(currentIndex);
}

void GameProgress::SaveCurrentSlot(bool keepLevelState)
{
    // The default record belongs to no slot and is not written from here.
    if (currentIndex < 0)
        return;
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    if (!saver.IsNull())
        saver->SaveSlotProgress(get_CurrentSlot(), currentIndex, keepLevelState);
}

void GameProgress::ResetCurrentSlotProgress()
{
    qv::Ref<SlotRecord> record = get_CurrentSlot();
    if (record.IsNull())
        return;
    // Name and options are kept. Checkpoints are dropped by the next SetCurrentLevel, as any level
    // it stores differs from -1. For the default record the reset ends in memory, before any file
    // work.
    record->furthestLevel = -1;
    record->currentLevel = -1;
    record->oneShotShown = false;
    if (currentIndex < 0)
        return;
    // The record alone replaces the file atomically once the writer is idle (the level state goes
    // with it); deleting first would lose the game to a write still running.
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    if (saver.IsNull())
        return;
    saver->WaitForWriter();
    SaveCurrentSlot(false);
    saver->UploadSlot(currentIndex, true);
}

void GameProgress::DeleteSlot(int32_t index)
{
    EnsureRecords();
    // -1 is passed straight to SaveManager; no record, flag or selection changes here.
    if (index == -1)
    {
        SaveManager::DeleteSlot(-1);
        return;
    }
    GameDebug::Assert(IsSlotIndex(index),
                      ProgressText("slot index " + std::to_string(index) + " out of range; nothing deleted"));
    // Returns instead of clamping as CheckIndex does: a clamped index would delete some other
    // slot.
    if (!IsSlotIndex(index))
        return;
    SaveManager::DeleteSlot(index);
    slots->Data()[index] = nullptr;
    // Replaces the whole mask, so pending reload or conflict flags go too, and FirstFreeSlot can
    // offer the slot again.
    SetState(index, SlotState::Empty);
    if (currentIndex == index)
        currentIndex = -1;
}

void GameProgress::MoveCurrentSlot(int32_t index)
{
    EnsureRecords();
    GameDebug::Assert(currentIndex >= 0, ProgressText("no slot is selected to move"));
    GameDebug::Assert(IsSlotIndex(index),
                      ProgressText("slot index " + std::to_string(index) + " out of range; nothing moved"));
    if (currentIndex < 0 || !IsSlotIndex(index))
        return;
    // Moves the reference in memory only: no file and no state flag changes, and a record already
    // at the target is replaced.
    slots->Data()[index] = slots->Data()[currentIndex];
    // Moving a slot onto itself must not clear the record just stored.
    if (index != currentIndex)
        slots->Data()[currentIndex] = nullptr;
    currentIndex = index;
}

// -- states ---------------------------------------------------------------------------------------

int32_t GameProgress::GetState(int32_t index)
{
    EnsureRecords();
    // An index out of range yields 0, no flags, so flag tests on it simply fail.
    return IsSlotIndex(index) ? states->Data()[index] : 0;
}

bool GameProgress::HasState(int32_t index, int32_t mask)
{
    // Needs every bit of the mask, not just one of them: Ready alone does not satisfy Ready |
    // Conflicted.
    return (GetState(index) & mask) == mask;
}

bool GameProgress::AnyReloadNeeded()
{
    for (int32_t i = 0; i < kSlotCount; ++i)
        if ((GetState(i) & SlotState::ReloadNeeded) != 0)
            return true;
    return false;
}

void GameProgress::SetReloadNeeded(int32_t index)
{
    if (IsSlotIndex(index))
        SetState(index, GetState(index) | SlotState::ReloadNeeded);
}

void GameProgress::ClearReloadNeeded(int32_t index)
{
    if (IsSlotIndex(index))
        SetState(index, GetState(index) & ~SlotState::ReloadNeeded);
}

int32_t GameProgress::CountSettledSlots()
{
    int32_t n = 0;
    // Settled means the scan reached a final answer about the file. A slot that is still
    // downloading, or has only ReloadNeeded or Unreadable, does not count and holds back a waiting
    // load.
    for (int32_t i = 0; i < kSlotCount; ++i)
        if ((GetState(i) & (SlotState::Ready | SlotState::Stale | SlotState::Empty)) != 0)
            ++n;
    return n;
}

bool GameProgress::AllSlotsSettled()
{
    return CountSettledSlots() == kSlotCount;
}

qv::Ref<SlotRecord> GameProgress::GetCloudProgress(int32_t index)
{
    if (!IsSlotIndex(index))
        return nullptr;
    // Takes the first version that reads, in the order given, and returns it without storing it in
    // the slot.
    for (const std::string& path : SaveManager::GetCloudVersions(index))
    {
        qv::Ref<SlotRecord> read;
        if (SaveManager::TryReadProgress(path, read) == SaveManager::kReadOk)
            return read;
    }
    return nullptr;
}

// -- refreshing -----------------------------------------------------------------------------------

void GameProgress::Reinitialise(bool withoutWaiting)
{
    EnsureRecords();
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        slots->Data()[i] = nullptr;
        SetState(i, SlotState::ReloadNeeded);
    }
    ready = false;
    // Stays set until a load completes. If the call below returns early because SaveManager is
    // busy or slots have not settled, a later RefreshSlots picks the reload up again.
    refreshPending = true;
    loadWithoutWaiting = withoutWaiting;
    RefreshSlots(true);
}

void GameProgress::RefreshSlots(bool force)
{
    // The usual frame: nothing pending and no cloud to report a change, so nothing to scan or read.
    if (!force && !refreshPending && !CloudSave::IsAvailable())
        return;
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    // A pending refresh is not lost here, as refreshPending is cleared only after a load.
    if (!saver.IsNull() && saver->IsBusy())
        return;
    UpdateSlotStates(force || refreshPending);
    if (!refreshPending)
        return;
    ProgressLog("a reload of the slots is pending");
    // Waits while a slot is still downloading, since loading now would leave it without a record.
    // loadWithoutWaiting accepts that.
    if (!AllSlotsSettled() && !loadWithoutWaiting)
        return;
    LoadAllSlots();
    // LoadAllSlots ends with a new scan, which can raise ReloadNeeded again for a file that
    // changed meanwhile or is in conflict. One more pass handles that; a loop would spin on a
    // conflict that is kept.
    if (AnyReloadNeeded())
        LoadAllSlots();
    refreshPending = false;
    loadWithoutWaiting = false;
}

void GameProgress::UpdateSlotStates(bool force)
{
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    if (!saver.IsNull() && saver->IsBusy())
        return;
    const bool cloud = CloudSave::IsAvailable();
    const int32_t updated = cloud ? CloudSave::GetUpdatedFileCount() : 0;
    if (updated <= 0 && !force)
        return;
    EnsureRecords();
    if (cloud)
    {
        int32_t marked = 0;
        // Stops once as many slots are marked as files were reported: with one update, the search
        // ends at the first match. A forced scan with a count of 0 asks about each slot.
        for (int32_t i = 0; i < kSlotCount && (updated <= 0 || marked < updated); ++i)
            if (CloudSave::HasFileBeenUpdated(SaveManager::GetSaveSlotPath(i)))
            {
                SetReloadNeeded(i);
                ++marked;
            }
    }
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        // During play only the current slot, and only when it needs reloading, is rescanned.
        if (currentIndex >= 0 && (i != currentIndex || (GetState(i) & SlotState::ReloadNeeded) == 0))
            continue;
        const int32_t old = GetState(i);
        const std::string path = SaveManager::GetSaveSlotPath(i);
        int32_t flags = 0;
        if (CloudSave::IsCloudPath(path))
        {
            if (CloudSave::IsFileDownloaded(path))
                flags = SlotState::Ready |
                        (CloudSave::HasConflict(path) ? SlotState::Conflicted | SlotState::ReloadNeeded : 0);
            else if (CloudSave::IsFileDownloading(path))
                flags = SlotState::Downloading;
            else
                flags = File::Exists(path) ? SlotState::Stale : SlotState::Empty;
        }
        else
            flags = File::Exists(path) ? SlotState::Ready : SlotState::Empty;
        // The flags are built anew, so old Downloading, Ready or Conflicted bits vanish. The two
        // carried over cannot be seen from the file's presence: an unreadable file still exists
        // and becomes Ready | Unreadable, not plain Ready.
        SetState(i, flags | (old & (SlotState::ReloadNeeded | SlotState::Unreadable)));
    }
}

void GameProgress::SetAsideUnreadable(int32_t index, const std::string& path)
{
    // Never deleted: a read can fail for a while (permissions, descriptors) on a good save.
    std::string aside;
    // Looks for the first unused number from 1 up, so files set aside earlier keep their names.
    for (int32_t n = 1; n < 1000; ++n)
    {
        aside = path + Names::kUnreadableSlotSuffix + std::to_string(n);
        if (!File::Exists(aside))
            break;
    }
    std::string error;
    if (File::Move(path, aside, error))
    {
        TarvoEngine::Debug::LogError(ProgressText("slot " + std::to_string(index) + ": the unreadable file '" + path +
                                                  "' was moved to '" + aside + "'"));
        // The path is free again, so a new game may use the slot. In the other branch the file is
        // still in place, and without the Empty flag FirstFreeSlot passes the slot over.
        SetState(index, SlotState::Empty);
    }
    else
    {
        TarvoEngine::Debug::LogError(ProgressText("slot " + std::to_string(index) + ": the unreadable file '" + path +
                                                  "' cannot be moved to '" + aside + "': " + error));
        SetState(index, SlotState::Unreadable);
    }
}

void GameProgress::ReadSlot(int32_t i)
{
    // An earlier verdict must not outlive this read; the outcome below sets the flag again if
    // needed.
    SetState(i, GetState(i) & ~SlotState::Unreadable);
    const std::string path = SaveManager::GetSaveSlotPath(i);
    qv::Ref<SlotRecord> read;
    const int32_t result = SaveManager::TryReadProgress(path, read);
    GameDebug::Assert(result == SaveManager::kReadOk || (GetState(i) & SlotState::Stale) != 0,
                      ProgressText("slot " + std::to_string(i) + " cannot be read"));
    // Each outcome but success leaves the record null, as LoadAllSlots cleared it. A rejected file
    // stays where it is and is flagged. A failed read moves the file aside only without a cloud;
    // with one, or on any other result, the slot just becomes Stale.
    if (result == SaveManager::kReadOk)
        slots->Data()[i] = read;
    else if (result == SaveManager::kReadRejected)
        SetState(i, SlotState::Unreadable);
    else if (result == SaveManager::kReadFailed && !CloudSave::IsAvailable())
        SetAsideUnreadable(i, path);
    else
        SetState(i, SlotState::Stale);
}

void GameProgress::LoadAllSlots()
{
    EnsureRecords();
    ProgressLog("loading all slots");
    LogSlotStates();
    // Drops the selection, as the records are about to be replaced. It also lets the
    // UpdateSlotStates call at the end rescan all slots, which it does not do while one is
    // selected.
    currentIndex = -1;
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        slots->Data()[i] = nullptr;
        // Cleared before reading, so a change noticed afterwards sets the flag again and
        // RefreshSlots sees it.
        ClearReloadNeeded(i);
        const int32_t state = GetState(i);
        if ((state & SlotState::Conflicted) != 0)
        {
            const std::string path = SaveManager::GetSaveSlotPath(i);
            // Settling one conflict may leave or uncover another, so this repeats until the cloud
            // reports none. It also ends on an unreadable version or a kept conflict, which
            // another round would not change, and kConflictAttempts bounds it.
            for (int32_t attempt = 1;; ++attempt)
            {
                // ResolveConflict only ever sets this flag, so it has to be reset before each
                // call.
                conflictKept = false;
                slots->Data()[i] = ResolveConflict(i);
                if (attempt >= kConflictAttempts)
                {
                    GameDebug::Assert(false, ProgressText("slot " + std::to_string(i) + ": the conflict stays after " +
                                                          std::to_string(kConflictAttempts) + " attempts"));
                    break;
                }
                if ((GetState(i) & SlotState::Unreadable) != 0 || conflictKept || !CloudSave::HasConflict(path))
                    break;
            }
        }
        else if ((state & (SlotState::Ready | SlotState::Stale)) != 0)
            ReadSlot(i);
    }
    // Each slot is compared only with lower ones, so the lowest copy survives: if slots 0 and 1
    // hold the same game, 1 is deleted together with its file and 0 stays.
    for (int32_t i = kSlotCount - 1; i >= 0; --i)
        if (qv::Ref<SlotRecord> r = slots->Data()[i]; !r.IsNull() && IsDuplicateOfLowerSlot(r, i))
            DeleteSlot(i);
    // Brings the flags in line with the files after the reads, moves and deletions above.
    UpdateSlotStates(true);
    LogSlotStates();
    ready = true;
    lastRefreshTime = TarvoEngine::Time::get_time();
}

// Settles a cloud conflict and returns the record the slot shall show, or null. It reads all
// versions, moves those of other games to free slots, then keeps the version that is furthest
// ahead. The array of headers runs parallel to the versions; a null entry is one that could not be
// read or has been moved away.
qv::Ref<SlotRecord> GameProgress::ResolveConflict(int32_t slot)
{
    ProgressLog("resolving the conflict of slot " + std::to_string(slot));
    const std::string path = SaveManager::GetSaveSlotPath(slot);
    const auto versions = CloudSave::GetConflictVersions(path);
    if (!versions || versions->empty())
    {
        // The file went between the scan and the load: nothing to settle.
        SetState(slot, GetState(slot) & ~SlotState::Conflicted);
        return nullptr;
    }
    // Managed storage: the collector sees the records.
    const size_t count = versions->size();
    qv::Ref<qv::Array<qv::Ref<SlotRecord>>> headerArray = qv::Array<qv::Ref<SlotRecord>>::New(int32_t(count));
    qv::Ref<SlotRecord>* headers = headerArray->Data();
    for (size_t v = 0; v < count; ++v)
    {
        qv::Ref<SlotRecord> read;
        const int32_t result = SaveManager::TryReadProgress((*versions)[v].versionPath, read);
        if (result == SaveManager::kReadOk)
            headers[v] = read;
        else if (result == SaveManager::kReadRejected)
        {
            // One rejected version stops everything before any file is moved or any conflict
            // closed; the flag also ends the loop in LoadAllSlots.
            SetState(slot, GetState(slot) | SlotState::Unreadable);
            return nullptr;
        }
        else
            GameDebug::Assert(false, ProgressText("the version '" + (*versions)[v].versionPath + "' cannot be read"));
    }
    // Another game's version moves to a free slot; one that cannot move keeps the conflict, so no
    // game is discarded.
    for (size_t a = 0; a < count; ++a)
        for (size_t b = a + 1; b < count; ++b)
        {
            if (headers[a].IsNull() || headers[b].IsNull() ||
                System::String::Equals(headers[a]->name, headers[b]->name))
                continue;
            const int32_t free = SaveManager::FindFreeSlot();
            const std::string local = free < 0 ? std::string() : SaveManager::GetLocalSlotPath(free);
            std::vector<uint8_t> bytes;
            std::string error;
            // The test of free comes first, as local is empty without a free slot. An existing
            // file is not written over, and the raw bytes are copied so that the whole file goes
            // along, not only what SlotRecord holds.
            if (free < 0 || File::Exists(local) || !File::ReadAllBytes((*versions)[b].versionPath, bytes, error) ||
                !File::WriteAllBytesAtomic(local, bytes.data(), bytes.size(), error))
            {
                ProgressLog("slot " + std::to_string(slot) +
                            ": another game's version cannot move to a free slot; "
                            "the conflict is kept");
                // Tells the code below not to choose a winner and LoadAllSlots not to try again.
                conflictKept = true;
                continue;
            }
            CloudSave::MoveFileToCloud(local);
            slots->Data()[free] = headers[b];
            // If this slot is still ahead in the loop of LoadAllSlots, its record is cleared
            // there, and the Ready flag makes ReadSlot load it from the new file. If it was
            // already passed, the record stored here stands.
            SetState(free, SlotState::Ready);
            // Only after the copy is written: a null entry no longer competes for this slot.
            headers[b] = nullptr;
        }
    // A kept conflict stays for the player to settle: the slot shows its first readable version.
    if (conflictKept)
    {
        for (size_t a = 0; a < count; ++a)
            if (!headers[a].IsNull())
                return headers[a];
        return nullptr;
    }
    size_t winner = count;
    // The first version that no other is ahead of wins. With furthest levels 2, 5 and 5, version 0
    // is behind version 1, and version 1 is not behind its equal, so version 1 is kept.
    for (size_t a = 0; a < count; ++a)
    {
        if (headers[a].IsNull())
            continue;
        bool behind = false;
        for (size_t b = 0; b < count && !behind; ++b)
            behind = b != a && !headers[b].IsNull() && headers[b]->IsAheadOf(headers[a]);
        if (!behind)
        {
            winner = a;
            break;
        }
    }
    // Still count only when each header is null, since among readable versions at least one is not
    // behind.
    if (winner == count)
    {
        GameDebug::Assert(false, ProgressText("slot " + std::to_string(slot) + ": no version can be read"));
        CloudSave::ResolveConflict((*versions)[0]);
        return nullptr;
    }
    CloudSave::ResolveConflict((*versions)[winner]);
    return headers[winner];
}

bool GameProgress::IsDuplicateOfLowerSlot(qv::Ref<SlotRecord> record, int32_t slot)
{
    if (record.IsNull())
        return false;
    ProgressLog("duplicate check of '" + System::Utf8OrEmpty(record->name) + "'");
    // Stops below the slot itself, so a record is not compared with itself and slot 0 has no
    // duplicates.
    for (int32_t i = 0; i < slot && i < kSlotCount; ++i)
    {
        qv::Ref<SlotRecord> lower = slots->Data()[i];
        if (lower.IsNull())
            continue;
        ProgressLog("  slot " + std::to_string(i) + " '" + System::Utf8OrEmpty(lower->name) + "'");
        if (record->SameAs(lower))
        {
            ProgressLog("slot " + std::to_string(slot) + " duplicates slot " + std::to_string(i));
            return true;
        }
    }
    return false;
}

void GameProgress::LogSlotStates()
{
    EnsureRecords();
    std::string text = "slot states:";
    for (int32_t i = 0; i < kSlotCount; ++i)
        text += "\n  " + std::to_string(i) + ": " + SlotState::Names(states->Data()[i]);
    ProgressLog(text);
}
} // namespace Game
