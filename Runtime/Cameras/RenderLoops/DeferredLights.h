#pragma once
// How one light of a deferred camera is drawn into the lighting buffer: quad or volume, the
// volume's mesh, the stencil mark of its volume, the light draw's stencil, cull and depth states,
// and whether its shadows are rendered. The plan reads the light and the G-buffer's light-layer
// stencil bits only, so every rule is checked without a device; the light draws follow it.
#include "Runtime/Cameras/Shadows/ShadowMaps.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"

#include <cstdint>

class SharedLightData;
struct LightLayerStencilTable;

enum DeferredLightMesh : int
{
    kDeferredLightQuad = 0, // a viewport quad over the light's screen rectangle
    kDeferredLightIcosahedron = 1,
    kDeferredLightIcosphere = 2,
    kDeferredLightPyramid = 3,
};

// What the light draw reads of its light-culling entry.
struct DeferredLightInput
{
    const SharedLightData* light = nullptr;
    int32_t bakeUsage = 0; // 0 realtime, 1 mixed
    bool crossesNearPlane = false;
    bool crossesFarPlane = false;
    float screenRectHeight = 0.0f; // viewport units
    bool hasShadowData = false;    // shadow-map job data or cached shadow data
};

struct DeferredLightPlan
{
    bool asQuad = false;
    bool mark = false;            // the volume is stencil-marked before the light draw
    uint8_t excludedBits = 0;     // L: the stencil bits of the layers the light excludes
    uint8_t drawReference = 0x80; // the light draw's stencil reference
    uint8_t markReference = 0;    // the volume mark's stencil reference
    GfxStencilDesc drawStencil{}; // lightDraw, or lightDrawMarked after a mark
    GfxStencilDesc markStencil{}; // volumeMark
    uint8_t cullMode = 2;         // 0 off, 1 front, 2 back
    uint8_t depthFunc = 4;        // less-equal, or greater for the back faces of a volume holding the camera
    int mesh = kDeferredLightQuad;
    bool renderShadows = false;
    int32_t shadowType = 0; // after the quality lowering: 0 none, 1 hard, 2 soft
};

// A light with a non-finite range, spot angle or cookie size is never drawn: one warning naming
// its object, then false.
bool IsDeferredLightDrawable(const SharedLightData& light);

// The plan for a drawable light; `qualityShadows` is the quality level's `shadows` (0 off, 1 hard
// only, 2 all).
DeferredLightPlan PlanDeferredLight(const DeferredLightInput& input, const LightLayerStencilTable& layers,
                                    int qualityShadows);

class GfxDevice;
struct PassContext;
// The stencil-write material's pass with colour writes off and the plan's volume mark states: both
// faces invert bit 4 where they lie behind the surface. The pass's channels, -1 when it failed.
int32_t SetupLightVolumeStencilMark(GfxDevice& device, PassContext& passState, const DeferredLightPlan& plan);
// Colour writes back on after a mark.
void RestoreColorWrites(GfxDevice& device);

class Camera;
class Material;
class RenderTexture;
struct ActiveLight;
struct ActiveLights;
struct CullResults;
class MinMaxAABB;
class ShadowMapCache;
struct ShadowMapJobHeader;

// One light the deferred loop draws, with its shadow map's preparation or the map an earlier loop
// of the camera's render cached (both null: unshadowed).
struct DeferredLightEntry
{
    const ActiveLight* active = nullptr;
    ShadowMapJobHeader* shadowJob = nullptr;
    ShadowReceiverData cached; // a copy (the cache grows while the lights draw); map null: none
};
struct DeferredLightEntries
{
    dynamic_array<DeferredLightEntry> additional{kMemTempAlloc}; // list order
    DeferredLightEntry main;                                     // active null without a main light
    float shadowFadeRadius = 0.0f;
};
// The entries of the list's on-screen lights (the fading lights at its end are not drawn), the main
// light apart; a shadowed light's map is taken from `cache` or else prepared for the receivers in
// `receiverBounds`, unless the quality level's shadows are off.
void PrepareDeferredLights(DeferredLightEntries& entries, const ActiveLights& lights, CullResults& results,
                           const MinMaxAABB& receiverBounds, const ShadowMapCache* cache = nullptr);
// Releases every entry's shadow preparation and empties the list.
void ReleaseDeferredLights(DeferredLightEntries& entries);

// What the light draws of one deferred camera read: the lit G-buffer's lighting target (its
// colour the light draws add into, the camera's depth and the G-buffer's stencil bits with it) and
// the deferred shading material, whose pass 0 lights a pixel.
struct DeferredLightsSetup
{
    Camera* camera = nullptr;
    Material* material = nullptr;
    const DeferredLightEntries* lights = nullptr;
    const LightLayerStencilTable* layers = nullptr;
    RenderTexture* lightingBuffer = nullptr;
    RenderSurfaceHandle depth = nullptr;
    bool hdr = false;
    // Where the maps drawn here are kept for the forward loop when it has shadow receivers (a sun's
    // only as its screen-space mask); without either they go back to the pool after their light.
    ShadowMapCache* shadowCache = nullptr;
    bool forwardReceivers = false;
};
// Counts of what the lights drew (tests and frame checks).
struct DeferredLightStats
{
    uint32_t drawn = 0;
    uint32_t asQuads = 0;
    uint32_t marked = 0;
    uint32_t skipped = 0;  // not drawable (non-finite sizes)
    uint32_t shadowed = 0; // drawn with a shadow map
};

// Draws every entry (the additional lights in list order, the main light last) into the lighting
// buffer, a shadowed one after its shadow map; events 6 and 7 around them. A light whose volume mesh is not
// among the built-in resources is drawn as a quad over its screen rectangle instead.
DeferredLightStats RenderDeferredLights(const DeferredLightsSetup& setup);

// The light's tarvo_WorldToLight: the world-to-light matrix (point), its cookie projection over
// the cookie size (directional) or its cone's projection into the unit square (spot).
Matrix4x4f DeferredWorldToLightMatrix(const SharedLightData& light);
