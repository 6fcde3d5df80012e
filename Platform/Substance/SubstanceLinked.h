#pragma once
// The linked data both kits share: what the linker writes and the engine reads back (hostile input,
// its size checked against what it holds).
#include "Platform/Substance/SubstanceStream.h"

#include <cstdint>
#include <vector>

namespace substance
{
struct LinkedInput
{
    uint32_t uid = 0;
    uint32_t type = 0;
    bool constant = false;
    // Floats for float kit types, int32 bits for integer ones.
    uint32_t value[4] = {0, 0, 0, 0};
};

struct LinkedRecipe
{
    uint32_t uid = 0;
    Recipe recipe = Recipe::kConstant;
    uint8_t log2Width = 8, log2Height = 8;
    uint32_t sizeInput = 0; // the package's "$outputsize" (0: none)
    uint32_t colourA = 0, colourB = 0, cells = 0, seed = 0;
};

struct LinkedOutput
{
    uint32_t uid = 0;
    uint32_t mipmaps = 0; // 0: the whole chain
    SubstanceLinkerOutputDesc desc = {};
};

struct LinkedData
{
    std::vector<LinkedInput> inputs;
    std::vector<LinkedRecipe> recipes;
    std::vector<LinkedOutput> outputs;
};

std::vector<unsigned char> WriteLinkedData(const LinkedData& data);
bool ReadLinkedData(const void* bytes, size_t size, LinkedData& data);
} // namespace substance
