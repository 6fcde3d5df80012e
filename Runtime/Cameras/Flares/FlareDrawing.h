#pragma once
// The per-camera drawing of halos and lens flares, after the camera's image effects: halos in
// batches of 64 (21 strip vertices each) drawn at once, then, for a camera with an enabled flare
// layer, one quad per flare element, drawn in runs of flares that share a texture. Both build their
// vertices on the device's dynamic geometry jobs, in view space.
#include "Runtime/Cameras/Flares/Flare.h"
#include "Runtime/Cameras/Flares/FlareManager.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

class Camera;
class Material;

// What one flare's quads are built from.
struct FlareDrawRecord
{
    Matrix4x4f view;
    float brightness; // the record's brightness x this camera's visibility
    ColorRGBAf color;
    int32_t textureLayout;
    float fogDensity; // 0 without fog
    float directionalDistance;
    bool directional;
    bool useFog;
    bool linearColorSpace;
    Vector3f positionOrDirection;
    float halfTexelX, halfTexelY;
    const FlareElement* elements;
    uint32_t elementCount;
};

// Four vertices per element into `out` (mono: the quads lie in view space).
void BuildFlareQuads(const FlareDrawRecord& record, FlareVertex* out);
// The gamma-encoded brightness the element colours are faded by.
float FlareGammaBrightness(float brightness);

// The halos the camera sees (layer in its culling mask, at least their size in front of it), in
// batches of 64: their vertex counts (1,344 per full batch, 21 per halo of the last).
void CollectHaloBatches(dynamic_array<HaloRecord>& halos, const Matrix4x4f& view, uint32_t cullingMask,
                        dynamic_array<HaloRecord>& visible, dynamic_array<uint32_t>& batchVertexCounts);
// The end of the run of flares from `start` that share its texture: one draw per run.
size_t FlareRunEnd(const int32_t* textureIDs, size_t count, size_t start);
// The end of the batch of flares from `start` whose quads fit one geometry chunk (16-bit indices:
// at most kMaxDrawnFlareElements elements in all); a batch holds at least the flare at `start`.
size_t FlareBatchEnd(const FlareDrawRecord* draws, size_t count, size_t start);

// Halos, then flares when the camera's game object has an enabled flare layer; nothing with a
// replacement shader.
void RenderHalosAndFlares(Camera& camera, const Matrix4x4f& view, bool replacement);
void ReleaseHaloAndFlareMaterials();
