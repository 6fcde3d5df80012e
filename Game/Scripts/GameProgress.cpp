#include "Game/Scripts/GameProgress.h"

#include "Game/Core/GameNames.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/UI/SceneUtil.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::GameOptions, "", "GameOptions")
{
    t.Method<&GameOptions::get_Volume>("get_Volume");
    t.Method<&GameOptions::SetVolume>("SetVolume");
    t.Method<&GameOptions::ApplyVolume>("ApplyVolume");
    t.Method<&GameOptions::get_HintsEnabled>("get_HintsEnabled");
    t.Method<&GameOptions::set_HintsEnabled>("set_HintsEnabled");
}
QV_DEFINE_TYPE(Game::SlotRecord, "", "SlotRecord") {}
QV_DEFINE_TYPE(Game::GameProgress, "", "GameProgress")
{
    t.Method<&GameProgress::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&GameProgress::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&GameProgress::AddCheckpoint>("AddCheckpoint");
    t.Method<&GameProgress::RequestSave>("RequestSave");
    t.Method<&GameProgress::SaveCurrentSlot>("SaveCurrentSlot");
}

namespace Game
{
void GameOptions::SetVolume(int32_t value)
{
    Volume = value < 0 ? 0 : (value > kMaxVolume ? kMaxVolume : value);
}

void GameOptions::ApplyVolume() const
{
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
    name = recordName;
    options = qv::New<GameOptions>();
}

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

int32_t GameProgress::CheckpointId(qv::Ref<System::String> checkpointName)
{
    uint32_t h = 0;
    if (!checkpointName.IsNull())
        for (char16_t unit : checkpointName->View())
            h = h * 31u + uint32_t(unit);
    return int32_t(h);
}

void GameProgress::EnsureRecords()
{
    if (defaultSlot.IsNull())
        defaultSlot = qv::New<SlotRecord>(System::String::FromUtf8(Names::kDefaultSlotName));
    if (slots.IsNull())
        slots = qv::Array<qv::Ref<SlotRecord>>::New(kSlotCount);
    if (states.IsNull())
    {
        states = qv::Array<int32_t>::New(kSlotCount);
        for (int32_t i = 0; i < kSlotCount; ++i)
            states->Data()[i] = SlotStateReloadNeeded;
    }
}

void GameProgress::Awake()
{
    GameDebug::Assert(S().s_Instance.IsNull(), QV_STR(u"GameProgress: an instance exists already"));
    EnsureRecords();
    if (S().s_Instance.IsNull())
        S().s_Instance = this;
}

void GameProgress::OnDestroy()
{
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

int32_t GameProgress::CheckIndex(int32_t index)
{
    GameDebug::Assert(index >= 0 && index < kSlotCount,
                      System::String::FromUtf8("GameProgress: slot index " + std::to_string(index) + " out of range"));
    return index < 0 ? 0 : (index >= kSlotCount ? kSlotCount - 1 : index);
}

void GameProgress::SetCurrentSlot(int32_t index)
{
    currentIndex = CheckIndex(index);
}

qv::Ref<SlotRecord> GameProgress::get_CurrentSlot()
{
    EnsureRecords();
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
    slots->Data()[CheckIndex(index)] = record;
}

void GameProgress::AddCheckpoint(qv::Ref<System::String> checkpointName)
{
    TarvoEngine::Debug::Log(System::String::Concat(QV_STR(u"GameProgress: checkpoint "), checkpointName));
    qv::Ref<SlotRecord> record = get_CurrentSlot();
    if (record.IsNull())
        return;
    if (record->checkpoints.IsNull())
        record->checkpoints = qv::New<System::Collections::Generic::List<int32_t>>();
    const int32_t id = CheckpointId(checkpointName);
    for (int32_t i = 0; i < record->checkpoints->get_Count(); ++i)
        if (record->checkpoints->get_Item(i) == id)
        {
            GameDebug::Assert(
                false, System::String::Concat(QV_STR(u"GameProgress: checkpoint already reached: "), checkpointName));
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
    if (!saver.IsNull())
        saver->RequestSave(currentIndex);
}

void GameProgress::SaveCurrentSlot(bool keepLevelState)
{
    if (currentIndex < 0)
        return;
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    if (!saver.IsNull())
        saver->SaveSlotProgress(get_CurrentSlot(), currentIndex, keepLevelState);
}
} // namespace Game

// Least form until its owner completes it.
namespace Game
{
qv::Ref<System::String> GameProgress::GetSlotName(int32_t index)
{
    return GetSlot(index)->name;
}

bool GameProgress::IsUsed(int32_t index, bool allSettled)
{
    if (!slots->Data()[index].IsNull())
        return true;
    return allSettled && (states->Data()[index] & (SlotStateEmpty | SlotStateStale)) == 0;
}

int32_t GameProgress::UsedSlotCount()
{
    EnsureRecords();
    const bool settled = AllSlotsSettled();
    int32_t n = 0;
    for (int32_t i = 0; i < kSlotCount; ++i)
        n += IsUsed(i, settled) ? 1 : 0;
    return n;
}

int32_t GameProgress::GetUsedSlotIndex(int32_t k)
{
    EnsureRecords();
    const bool settled = AllSlotsSettled();
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (IsUsed(i, settled) && k-- == 0)
            return i;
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
        if (slots->Data()[i].IsNull() && (states->Data()[i] & SlotStateEmpty) != 0)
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
    const int32_t index = FirstFreeSlot();
    if (index >= 0)
        slots->Data()[index] = qv::New<SlotRecord>(slotName);
    return index;
}

void GameProgress::DeleteSlot(int32_t index)
{
    EnsureRecords();
    if (index == -1)
        return;
    GameDebug::Assert(index >= 0 && index < kSlotCount,
                      System::String::FromUtf8("GameProgress: slot index " + std::to_string(index) + " out of range"));
    if (index < 0 || index >= kSlotCount)
        return;
    slots->Data()[index] = nullptr;
    states->Data()[index] = SlotStateEmpty;
    if (currentIndex == index)
        currentIndex = -1;
}

bool GameProgress::HasState(int32_t index, int32_t mask)
{
    EnsureRecords();
    return (states->Data()[CheckIndex(index)] & mask) == mask;
}

bool GameProgress::AnyReloadNeeded()
{
    EnsureRecords();
    for (int32_t i = 0; i < kSlotCount; ++i)
        if ((states->Data()[i] & SlotStateReloadNeeded) != 0)
            return true;
    return false;
}

void GameProgress::ClearReloadNeeded(int32_t index)
{
    EnsureRecords();
    states->Data()[CheckIndex(index)] &= ~int32_t(SlotStateReloadNeeded);
}

int32_t GameProgress::CountSettledSlots()
{
    EnsureRecords();
    int32_t n = 0;
    for (int32_t i = 0; i < kSlotCount; ++i)
        n += (states->Data()[i] & (SlotStateReady | SlotStateStale | SlotStateEmpty)) != 0 ? 1 : 0;
    return n;
}

void GameProgress::Reinitialise(bool withoutWaiting)
{
    EnsureRecords();
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        slots->Data()[i] = nullptr;
        states->Data()[i] = SlotStateReloadNeeded;
    }
    ready = false;
    loadWithoutWaiting = withoutWaiting;
}

void GameProgress::SetState(int32_t index, int32_t state)
{
    EnsureRecords();
    states->Data()[CheckIndex(index)] = state;
}

void GameProgress::SetReady(bool value)
{
    ready = value;
    if (value)
        lastRefreshTime = TarvoEngine::Time::get_time();
}
} // namespace Game
