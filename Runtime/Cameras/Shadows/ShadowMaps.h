#pragma once
// Shadow maps of one camera's shadowed lights: preparation (size, format, cascade splits, the
// caster render nodes, then one job per light that collects the caster items and computes the
// light matrices), drawing of the casters into a temporary depth texture, and the receivers'
// parameters. A header lives for one frame: made by PrepareShadowMap, consumed by
// RenderShadowMap, released by the loop after the light is drawn.
#include "Runtime/Cameras/Shadows/ShadowCasterCulling.h"
#include "Runtime/Cameras/Shadows/ShadowMapLayout.h"
#include "Runtime/Cameras/Shadows/ShadowMatrices.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

#include <cstddef>
#include <cstdint>

class Camera;
class GfxDevice;
class RenderTexture;
class SharedMaterialData;
class ShaderPropertySheet;
class Shader;
struct ActiveLight;

struct ShadowCasterItem
{
    int32_t subMesh;
    int32_t subShaderIndex;
    Shader* shader;
    SharedMaterialData* material;
};

struct ShadowMapJobHeader
{
    SharedLightData* light = nullptr; // one reference held
    MinMaxAABB receiverBounds;
    int32_t projection = 1;
    int32_t width = 0, height = 0;
    bool isCube = false;
    int32_t resolutionShift = 0;
    int32_t customResolution = 0;
    float nearPlaneOffset = 0.0f;
    int32_t format = 3;
    Matrix4x4f cameraProjection = Matrix4x4f::identity, cameraToWorld = Matrix4x4f::identity;
    MinMaxAABB casterBounds;
    ShadowCullSetup cullSetup;
    dynamic_array<ShadowCasterNode> casterNodes{kMemTempJobAlloc};
    dynamic_array<ShadowCasterItem> casterItems{kMemTempJobAlloc};
    int32_t lightType = 0, shadowType = 0;
    float range = 0.0f, bias = 0.0f, normalBias = 0.0f;
    Vector3f lightPosition = Vector3f(0, 0, 0), lightDirection = Vector3f(0, 0, 1);
    RenderNodeQueue casterQueue{kMemTempJobAlloc};
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    JobFence jobFence;
    ShadowCascade cascades[kMaxShadowCascades];
    ShadowCascadeSplits splits;
    int32_t validCascadeCount = 0;
    ShadowCascadeGrid grid;
    Matrix4x4f faceViews[6];
    Matrix4x4f faceProjection = Matrix4x4f::identity;
    Matrix4x4f spotView = Matrix4x4f::identity, spotProjection = Matrix4x4f::identity;
    bool tierCascades = false, hasShadows = true, hasSoftShadows = true, reversedZ = false;
    int32_t qualityShadows = 0;
    float shadowDistance = 0.0f;
};

// The shadow map of `light` for the receivers in `receiverBounds`, or null: shadows off, an empty
// box, no caster culling for the light, inputs that are not finite (warned once), or no usable
// format. Main thread; the preparation job runs on the header's fence.
ShadowMapJobHeader* PrepareShadowMap(CullResults& results, const ActiveLight& light, const MinMaxAABB& receiverBounds);
// Waits for the preparation and draws the casters into a temporary texture "Shadowmap" (a cube of
// distances to the light for point lights, depth otherwise); null when the texture cannot be made.
// The caller restores the camera's target and matrices afterwards.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header);
// Waits for the job and frees the header (its light reference too); null does nothing.
void ReleaseShadowMapJobHeader(ShadowMapJobHeader* header);

// Per caster, bit f set when its world box is not entirely outside one of the left, right, bottom
// and top planes of cube face f (near and far are left to the depth test): the faces it is drawn in.
void CalculateCubeFaceCasterMasks(const Matrix4x4f views[6], const Matrix4x4f& projection,
                                  const ShadowCasterNode* casters, size_t count, uint32_t* masks);

// The light's command-buffer events around its shadow map: 0 before the first pass and 1 after the
// last with the map's mask, 4 before and 5 after each pass with the pass's bit; 2 and 3 around the
// screen-space collection with every pass bit.
enum
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenSpaceMask = 2,
    kLightEventAfterScreenSpaceMask = 3,
    kLightEventBeforeShadowPass = 4,
    kLightEventAfterShadowPass = 5,
};
// The pass bit of cascade or cube face `pass` (point faces 1 << f, directional cascades 64 << k, the
// spot's map 1024); a negative pass gives the map's whole mask (63, 960, 1024).
uint32_t ShadowPassMask(int lightType, int pass);

// The drawing jobs of one pass: min(jobLimit (at least 1), casters / 128 rounded up, 16) jobs, job j
// drawing casters [begin[j], end[j]): even shares, the last taking the rest. 0 jobs without casters.
constexpr uint32_t kCastersPerDrawJob = 128;
constexpr int kMaxShadowDrawJobs = 16;
int SplitShadowDrawJobs(uint32_t casters, uint32_t jobLimit, uint32_t begin[kMaxShadowDrawJobs],
                        uint32_t end[kMaxShadowDrawJobs]);

// The 64-bit draw order of a caster item: statically batched nodes by their first sub-mesh, others
// by the depth of their bounds centre under `cullWorldToClip` (z/w clamped to 0..1, x 16383) with the
// sub-mesh's low bits; then the mesh, the material and two-sided casters last.
uint64_t ShadowCasterSortKey(const RenderNode& node, const ShadowCasterItem& item, uint32_t materialHash,
                             const Matrix4x4f& cullWorldToClip);

// The cascades' receiver values: "tarvo_WorldToShadow0-3", "_LightSplitsNear" / "_LightSplitsFar",
// "tarvo_ShadowSplitSpheres0-3" (centre, r squared), "tarvo_ShadowSplitSqRadii",
// "tarvo_ShadowCascadeScales" (1, s0 / si with si the length of matrix i's first column) and
// "SHADOWS_SINGLE_CASCADE" with fewer than two cascades.
void SetCascadeShaderParams(GfxDevice& device, const Matrix4x4f worldToShadow[kMaxShadowCascades], int cascadeCount,
                            const float splitDistances[kMaxShadowCascades + 1],
                            const ShadowCascade cascades[kMaxShadowCascades], ShaderKeywordSet& keywords);
// "tarvo_ShadowFadeCenterAndType": the culling sphere's centre with type 1 for the stable fit, else
// the camera position with type 0; answers the fade radius (the sphere's, else the shadow distance).
float GetShadowFadeCenterAndType(GfxDevice& device, const ShadowCullSetup& setup);

// What receivers sample: the shadow matrix, the texture and the shadow data of a light's map.
struct ShadowReceiverData
{
    const SharedLightData* light = nullptr;
    RenderTexture* map = nullptr;
    Matrix4x4f worldToShadow = Matrix4x4f::identity;
    Vector4f shadowData = Vector4f(0, 0, 0, 0);
    int32_t lightType = 0, shadowType = 0;
    bool screenSpace = false; // map is the screen-space shadow texture
};
// Binds a receiver's map ("tarvo_WorldToShadow0", "_ShadowMapTexture", "_LightShadowData",
// "_ShadowOffsets0-3") and switches the light's shadow keywords on; null switches them off.
void SetLightShadowProperties(GfxDevice& device, const ShadowReceiverData* data, ShaderPropertySheet& properties,
                              ShaderKeywordSet& keywords, int projection, bool softShadows);
