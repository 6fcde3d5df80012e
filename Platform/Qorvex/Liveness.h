#pragma once
// Conservative walk of the managed heap from chosen roots, reporting reachable objects of one
// class (used by the unloading of unused assets). The collector is disabled during the walk.
#include "Platform/Qorvex/Object.h"

#include <cstddef>
#include <cstdint>

namespace qv
{
struct LivenessState;
using LivenessCallback = void (*)(System::Object* object, void* userData);

LivenessState* LivenessBegin(const TypeInfo* filter, uint32_t maxCount, LivenessCallback callback, void* userData);
void LivenessFromRoot(System::Object* root, LivenessState* state);
void LivenessFromStatics(LivenessState* state); // statics blocks of initialised classes
void LivenessEnd(LivenessState* state);
} // namespace qv
