#pragma once
// How a deferred camera draws its reflection probes into the reflections texture: the probes'
// order (ascending importance; of equal ones the larger first, so smaller ones blend over it)
// and, per probe, its volume (a quad, the cube's back faces behind the surface, or the cube with
// its volume stencil-marked) with the stencil state of the draw.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"

#include <cstddef>
#include <cstdint>

struct ReflectionProbe;

// The probe's box in the world: centre and half extents (absolute values of half its size).
struct DeferredProbeBox
{
    Vector3f center;
    Vector3f halfExtents;
};
// A negative box size is drawn by its absolute value, with one warning naming the probe.
DeferredProbeBox GetDeferredProbeBox(const ReflectionProbe& probe);

// Sorts probe pointers (null entries allowed: importance 1, size 0) in drawing order.
void SortDeferredProbes(const ReflectionProbe** probes, size_t count);

struct DeferredProbePlan
{
    bool asQuad = false; // the box holds the camera and passes the far plane
    bool mark = false;   // inside the depth range: the volume is stencil-marked first
    bool backFaces = false;
    uint8_t cullMode = 2;  // 1 front for the back faces, else back
    uint8_t depthFunc = 4; // greater for the back faces, else less-equal
    GfxStencilDesc stencil{};
    uint8_t stencilReference = 128;
    Matrix4x4f world; // the unit cube scaled to the box grown by the blend distance
};

// near, far: the camera's clip distances; forward: its viewing direction; cameraDepth: the camera
// position's depth along it.
DeferredProbePlan PlanDeferredProbe(const DeferredProbeBox& box, float blendDistance, float nearClip, float farClip,
                                    const Vector3f& forward, float cameraDepth);
