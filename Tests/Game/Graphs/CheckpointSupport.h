#pragma once
// The checkpoints a room graph's chains saved, for the room-graph suites: the current slot's list in
// the order the progress keeps it, and the ids of checkpoint names to compare it with.
#include "Game/Scripts/GameProgress.h"

#include <initializer_list>
#include <vector>

namespace GameTest
{
inline std::vector<int32_t> SlotCheckpoints(Game::GameProgress& progress)
{
    std::vector<int32_t> ids;
    qv::Ref<Game::SlotRecord> record = progress.get_CurrentSlot();
    for (int32_t i = 0; !record->checkpoints.IsNull() && i < record->checkpoints->get_Count(); ++i)
        ids.push_back(record->checkpoints->get_Item(i));
    return ids;
}

inline std::vector<int32_t> CheckpointIds(std::initializer_list<const char*> names)
{
    std::vector<int32_t> ids;
    for (const char* n : names)
        ids.push_back(Game::GameProgress::CheckpointId(System::String::FromUtf8(n)));
    return ids;
}
} // namespace GameTest
