#pragma once
// One error for a saved record that fails its checks, naming the saver's key: the saver keeps its
// authored state (save files are outside data).
#include "Game/Scripts/Saving/SaveableBehaviour.h"

namespace Game
{
// "<class>: the saved record of <key> <what>" as an error with the saver as context.
void ReportBadRecord(const qv::Ref<SaveableBehaviour>& saver, qv::Ref<System::String> what);
} // namespace Game
