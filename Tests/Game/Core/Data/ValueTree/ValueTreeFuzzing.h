#pragma once
// One input through every value-tree reader (text, binary, Base64) and, when a reader accepts it,
// back through every writer, for the libFuzzer target and the suite's mutation test. A crash, a
// sanitizer report or an exception other than the readers' refusals is the failure.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace GameTest
{
// Needs the game's scripting world. False when something other than a refusal came out.
bool FuzzValueTreeOnce(const uint8_t* data, size_t size);
// Texts and binary forms of real trees.
std::vector<std::vector<uint8_t>> ValueTreeFuzzSeeds();
} // namespace GameTest
