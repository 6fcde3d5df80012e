#pragma once
// One save-file input through every reader (LZF, header, progress XML, level-state XML), for the
// libFuzzer target and the suite's mutation test. A crash, a sanitizer report or an exception out of
// the readers is the failure; a refused file is the expected answer.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace GameTest
{
// Needs the game's scripting world.
void FuzzSaveFileOnce(const uint8_t* data, size_t size);
// Whole save files (packed) written by the save manager.
std::vector<std::vector<uint8_t>> SaveFileFuzzSeeds();
} // namespace GameTest
