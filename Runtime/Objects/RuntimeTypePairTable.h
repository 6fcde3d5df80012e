#pragma once
// Which native component class requires which other component on the same game object. Rows whose
// classes have no runtime index (not registered) are skipped by the reader.
#include "Runtime/Objects/TypeRecord.h"

#include <cstddef>

struct RuntimeTypePair
{
    const TypeRecord* component;
    const TypeRecord* required;
};

struct RuntimeTypePairTable
{
    const RuntimeTypePair* rows;
    size_t count;
};

const RuntimeTypePairTable& GetRuntimeTypePairTable();
