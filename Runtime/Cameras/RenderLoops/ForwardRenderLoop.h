#pragma once
// The forward render loop: one list of records of one camera, every object drawn once per usable
// pass of its sub-shader ("ALWAYS", "FORWARDBASE", and "FORWARDADD" for objects with pixel lights).
// Preparation picks the sub-shader and appends a pass entry per usable pass; a job sorts the
// entries (opaque front to back by depth bucket, transparent back to front); the entries are
// drawn in slices through the device's asynchronous path, each slice with its own NodeBatcher.
// Lit passes take the object's lights: "FORWARDBASE" the main light, vertex lights and the SH,
// "FORWARDADD" one draw per per-pixel light (Lights/ForwardLights.h).
#include "Runtime/Cameras/RenderLoops/RenderObjectSort.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class RenderLoopContext;
struct ObjectLightBlock;
struct CullResults;

// Calls as the dispatcher makes them: opaque list (true, false, true, 0), transparent list
// (false, false, false, 0).
void RenderForwardShaderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& objects,
                             CullResults& results, bool opaque, bool deferredLeftovers, bool clearFirst,
                             int cameraSetupFlags);

// The draw slices of a sorted entry list: one per job when graphics jobs are on (at least 128
// entries each, consecutive, the last ending at the count), one otherwise and whenever a grab pass
// occurs. An empty list still has one (empty) slice.
constexpr int kMaxForwardDrawSlices = 16;
constexpr uint32_t kMinForwardEntriesPerSlice = 128;
struct DrawSliceRange
{
    uint32_t first, end;
};
int SplitForwardDrawSlices(uint32_t entryCount, int jobCount, DrawSliceRange out[kMaxForwardDrawSlices]);

// Whether two objects' light blocks are equal but for their SH, so their base or vertex-lit passes
// may share one setup: main light, counts, lights, and factors and fades within 1e-6. Null: no.
bool SameObjectLights(const ObjectLightBlock& a, const ObjectLightBlock* b);

// The camera's shadow-distance fade: distance x scale + bias is 1 at the fade radius and 0 a fifth
// of the shadow distance nearer (scale 0 and bias 1 without a radius or a distance).
void CalculateShadowDistanceFade(float shadowDistance, float fadeRadius, float& scale, float& bias);
// What an object's baked light occlusion gains: 1 with a light-probe proxy volume; in the distance
// shadow-mask mode (2) 1 - clamp(distance x scale + bias, 0, 1), so near objects drop their baked
// occlusion where realtime shadows take over; else 0.
float CalculateOcclusionBias(bool hasProxyVolume, int32_t shadowMaskMode, float distance, float fadeScale,
                             float fadeBias);

// The pass entries the loop would draw for `objects` (after preparation and the sort), for tests
// of the orders.
void PrepareAndSortForwardPassEntries(RenderLoopContext& context, dynamic_array<RenderObjectRecord>& objects,
                                      bool opaque, int renderingPath, dynamic_array<ForwardPassEntry>& entries);
