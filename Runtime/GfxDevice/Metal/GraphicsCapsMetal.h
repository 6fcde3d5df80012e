#pragma once
// The capability record as a Metal device fills it: by name, feature sets, sample counts and the
// system version. Prints "Initializing Metal device caps: %s\n" first.
#include "Platform/Metal/Metal.h"

struct GraphicsCaps;

void InitMetalCaps(GraphicsCaps& caps, const MTLDevice& device);
// The shell's rule for multisampled targets: the device's answer when it answers, else 1 and 4.
bool SupportsSampleCount(const MTLDevice& device, uint32_t count);
