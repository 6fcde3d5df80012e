#pragma once
// Class-ID lookup used by the conversions to "Type*" (installed by the object model: the
// registered class record, or a placeholder for an unknown ID).
#include <cstdint>

typedef const void* (*ClassIDLookupFunction)(int32_t classID);
void SetClassIDLookup(ClassIDLookupFunction lookup);
