#pragma once
// One fuzz input through the script-field readers: the first byte picks the reader (stream,
// swapped stream, version-tolerant) and the class; the rest are the stored fields. Shared by the
// libFuzzer target (tools/fuzz/ScriptFieldFuzzer.cpp) and the suite's bounded run.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace SerTest
{
void FuzzScriptFieldsOnce(const uint8_t* data, size_t size);
// Well-formed inputs of every reader and class, to start mutating from.
std::vector<std::vector<uint8_t>> ScriptFieldFuzzSeeds();
} // namespace SerTest
