#pragma once
// Per-object light lists: for every visible render node the active lights that touch it, as
// (active-light index, importance) pairs sorted by falling importance. Jobs of about 500
// node-light pairs each fill their own pair array and offset slice; a combine step joins them in
// job order, so the result does not depend on the worker count.
#include "Runtime/Cameras/Lights/ActiveLights.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Jobs/JobTypes.h"

#include <cstdint>

struct ObjectLightPair
{
    int32_t lightIndex;
    float importance;
};

// Bit 31 of an offset: the node got at least one off-screen (fading) light.
constexpr uint32_t kObjectLightsOffScreenBit = 0x80000000u;

struct ObjectLightLists
{
    dynamic_array<ObjectLightPair> pairs{kMemTempJobAlloc};
    // One entry per node plus the total: node i's pairs are [offset(i) & 0x7FFFFFFF, offset(i + 1) & ...).
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};

    uint32_t Begin(int node) const { return offsets[static_cast<size_t>(node)] & ~kObjectLightsOffScreenBit; }
    uint32_t End(int node) const { return offsets[static_cast<size_t>(node) + 1] & ~kObjectLightsOffScreenBit; }
};

struct ObjectLightsJob;

// Schedules the lists of `nodes` (kept alive by the caller until the fence is done) into `out`;
// wait for `fence` before reading. Nothing is scheduled without nodes or lights (the offsets are
// then all zero). Rendering paths below 2 give every node its lights.
void AssignObjectLights(int renderingPath, const RenderNode* nodes, int nodeCount, const ActiveLights& lights,
                        ObjectLightLists& out, JobFence& fence);

// Importance of an active light for a node whose world box is centred at `center`.
float GetObjectLightImportance(const ActiveLight& light, const Vector3f& center);
// 0 automatic, +1000 important, -1000 not important.
float GetRenderModeImportanceBias(int32_t renderMode);
