#pragma once
// The deferred shading loop's object pass preparation: the opaque records' draw order (sorted on a
// job) and their classification (a job after it): which objects lie inside the shadow distance,
// which go to the G-buffer and which to the forward loop afterwards (no deferred pass, baked
// lighting under a main light of bake usage 1, a static lightmap in shadow-mask mode 2), the
// bounds of the shadow receivers inside the distance, and the light layers' stencil bits. The
// G-buffer draw, the lights and the reflections build on these. The jobs read the records and the
// nodes only; the caller reads the results after their fences.
#include "Runtime/Cameras/RenderLoops/DeferredReflections.h"
#include "Runtime/Cameras/RenderLoops/RenderObjectSort.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>
#include <limits>

class Camera;
class Material;
class Shader;
struct RenderNode;

// DeferredRenderLoop::objectFlags bits.
enum : uint8_t
{
    kDeferredInsideShadowDistance = 1u << 0,
    kDeferredDrawnForward = 1u << 1,
};

// Snapshot flags of the scene's light probes (probe-lit nodes have baked lighting).
enum : uint8_t
{
    kDeferredSceneHasProbes = 1u << 0,
    kDeferredSceneHasProbeCells = 1u << 1,
};

// The stencil bits (3, 2, 1, 0) the G-buffer gives the objects of the first four layers some
// visible light excludes, so that such a light skips them; objects of further excluded layers get
// none (lit by every light).
struct LightLayerStencilTable
{
    int32_t layerMask = 0;  // the layers excluded by at least one visible light
    int32_t bitOfLayer[32]; // the stencil bit of the layer, -1 for none
    int32_t count = 0;      // excluded layers, those past the fourth too
};
void BuildLightLayerStencilBits(LightLayerStencilTable& table, int32_t mask);
// The layers at least one of the lights excludes: all ones and-ed with every nonzero culling mask,
// inverted; 0 without lights.
int32_t LightLayerExclusionMask(const int32_t* cullingMasks, size_t count);

struct DeferredRenderLoop
{
    const RenderNode* nodes = nullptr;
    dynamic_array<RenderObjectRecord> objects{kMemTempJobAlloc}; // the opaque list's copy
    dynamic_array<int32_t> order{kMemTempJobAlloc};              // draw order, indices into objects
    dynamic_array<uint8_t> objectFlags{kMemTempJobAlloc};        // one per draw position
    dynamic_array<RenderObjectRecord>* leftovers = nullptr;      // the forward loop's, appended to
    Matrix4x4f worldToCamera;
    float shadowDistance = 0.0f;
    bool depthBuckets = false;
    bool mainLightBakeUsage1 = false;
    int32_t shadowmaskMode = 0; // 1 a fifth target, 2 lightmapped objects go forward
    uint8_t probeFlags = 0;
    // Min xyz, max xyz of the shadow receivers inside the distance; infinite when there is none.
    float receiverBounds[6] = {std::numeric_limits<float>::infinity(),  std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::infinity(),  -std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    bool forwardReceivers = false; // a receiver inside the distance goes to the forward loop
};

// The sub-shader a material's shader draws into the G-buffer with: the active one when it has a
// "DEFERRED" pass, else -1.
int FindDeferredSubShader(const Shader& shader);
// Job bodies (data: the loop). The sort fills the order 0..n-1 and sorts it in the deferred
// shading order; the classification walks the order and must run after it.
void SortDeferredObjectsJob(void* loop);
void ClassifyDeferredObjects(void* loop);

// The deferred shading material from the graphics settings' deferred shader (at least 2 passes),
// made once and re-pointed when the setting's shader changes; null when the setting never had an
// acceptable shader. A refused shader after an accepted one keeps the earlier material.
Material* GetDeferredShadingMaterial();
// Whether a camera on the deferred path can light its G-buffer: without the material it renders
// forward (logged once) instead of losing its opaque objects.
bool HasDeferredShadingMaterial(const Camera& camera);
// The OpenGL ES 3 and core back ends copy the G-buffer's depth into "Deferred Depth", the camera's
// depth texture: a deferred camera there needs no depth pass for what the G-buffer holds.
bool DeviceCopiesDeferredDepth();

class CameraStackRenderingState;
class RenderLoopContext;
class RenderTexture;
struct CullResults;
struct PassContext;

// What one deferred frame of a camera made and drew (tests and frame checks).
struct DeferredShadingResult
{
    bool drawn = false;          // false: the camera renders forward this frame
    int targetCount = 0;         // G-buffer targets bound (4 or 5)
    uint32_t gbufferObjects = 0; // objects drawn into the G-buffer
    uint32_t lights = 0;         // lights drawn
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr; // with depth-texture mode bit 1: CombineDepthNormals's
    DeferredReflectionStats reflections;          // what the reflections pass drew
};

// The deferred shading loop over the camera's opaque records: the G-buffer (cleared, drawn between
// events 4 and 5), the camera depth texture, the lights into the lighting target and, in LDR, the
// final pass into the camera's target; objects that cannot go deferred are appended to
// `leftovers` for the forward loop. Nothing is drawn and the answer's `drawn` is false (one warning)
// when the camera has no target or the pool gives no G-buffer target: the camera then renders
// forward for the frame.
// The depth-normals combine's material, made once from "Hidden/Internal-CombineDepthNormals" of the
// script mapper (null without it).
Material* GetCombineDepthNormalsMaterial();
// The camera's depth and normals from the lit G-buffer ("Hidden/Internal-CombineDepthNormals",
// pass 0) into its "Camera DepthNormals" texture (built-in slot 4, cleared to (0.5, 0.5, 1, 1)),
// published as "_CameraDepthNormalsTexture"; null without the shader or a texture from the pool.
RenderTexture* CombineDepthNormals(Camera& camera, CameraStackRenderingState& stack, PassContext& global);

DeferredShadingResult RenderDeferredShading(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& opaque,
                                            dynamic_array<RenderObjectRecord>& leftovers, CullResults& results);
