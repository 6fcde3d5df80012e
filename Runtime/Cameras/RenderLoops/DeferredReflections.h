#pragma once
// How a deferred camera draws its reflection probes into the reflections texture: the probes'
// order (ascending importance; of equal ones the larger first, so smaller ones blend over it)
// and, per probe, its volume (a quad, the cube's back faces behind the surface, or the cube with
// its volume stencil-marked) with the stencil state of the draw.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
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

class Camera;
class Material;
class RenderTexture;

// The graphics settings' deferred reflections material (pass 0 one probe, pass 1 the composite);
// null without that shader.
Material* GetDeferredReflectionsMaterial();

struct DeferredReflectionsSetup
{
    Camera* camera = nullptr;
    Material* material = nullptr;
    RenderTexture* cameraTarget = nullptr;
    RenderSurfaceHandle depth = nullptr; // the G-buffer's depth and stencil
    Vector3f cameraPosition;
    const float* ambientSH = nullptr; // the lighting snapshot's 27 floats, null for none
    bool hdr = false;
};
// Counts of what the reflections drew (tests and frame checks).
struct DeferredReflectionStats
{
    bool defaultDrawn = false;
    uint32_t probes = 0;
    uint32_t asQuads = 0;
    uint32_t marked = 0;
};

// The default reflection, then every probe in drawing order, into the "Deferred Reflections"
// texture (events 21 and 22 around them). Null, with nothing drawn, when the texture cannot be had.
RenderTexture* RenderDeferredReflections(const DeferredReflectionsSetup& setup, DeferredReflectionStats* stats);
// Adds the reflections texture into the lighting buffer (pass 1); false when the material's shader
// has no second pass, a texture is missing or the pass fails.
bool CompositeDeferredReflections(const DeferredReflectionsSetup& setup, RenderTexture* reflections,
                                  RenderTexture* lightingBuffer);
