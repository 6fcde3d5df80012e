#pragma once
// Shadow-caster culling: the part of a camera's view that can receive shadows (ShadowCullSetup), and
// per shadowed light the renderers whose shadows can fall into it: the frustum and the light become
// caster planes (the planes the light sees plus planes through the silhouette edges), every entry of
// the renderer lists is tested against them on jobs (at least 4096 entries a batch, results in
// ascending order and independent of the worker count), then the caster test (casting mode,
// lightmapped casters of baked lights, layer, layer distance) and the spot's volume or the point
// light's sphere. Directional casters are later assigned to the cascades they can touch.
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Jobs/JobTypes.h"

#include <cstdint>

class Camera;
class SharedLightData;
struct ShadowCascade;

struct ShadowCullSetup
{
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    Matrix4x4f cullWorldToClip = Matrix4x4f::identity;
    Matrix4x4f cameraWorldToClip = Matrix4x4f::identity;
    Matrix4x4f standardProjection = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f viewDirection = Vector3f(0.0f, 0.0f, 0.0f);
    float pixelWidth = 0.0f, pixelHeight = 0.0f;
    bool stereo = false, orthographic = false;
    float orthographicSize = 5.0f;
    int32_t pixelHeightInt = 0;
    float farPlaneOffset = 0.0f;
    Plane cameraPlanes[6] = {};
    Plane shadowPlanes[6] = {};
    Vector3f sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float sphereRadius = 1e15f, sphereRadiusSq = 1e30f;
    bool useSphere = false;
    float shadowDistance = 0.0f, nearClip = 0.3f, farClip = 1000.0f, fieldOfView = 60.0f, aspect = 1.0f;
    float shadowDistanceOverFar = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    const CullingParameters* sceneParameters = nullptr;
};

// The view of a camera that the setup is made from (what BuildShadowCullSetup reads of a camera).
struct ShadowCullView
{
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f forward = Vector3f(0.0f, 0.0f, 1.0f);
    float pixelWidth = 0.0f, pixelHeight = 0.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    float nearClip = 0.3f, farClip = 1000.0f, fieldOfView = 60.0f, aspect = 1.0f;
    const float* layerCullDistances = nullptr;
    bool layerCullSpherical = false;
    uint32_t cullingMask = 0xFFFFFFFFu;
};
ShadowCullView MakeShadowCullView(const Camera& camera);

void BuildShadowCullSetup(const ShadowCullView& view, Shader* replacement, int32_t replacementTag,
                          const CullingParameters& parameters, int projection, ShadowCullSetup& setup,
                          float shadowDistance);
void BuildShadowCullSetup(const Camera& camera, Shader* replacement, int32_t replacementTag,
                          const CullingParameters& parameters, int projection, ShadowCullSetup& setup,
                          float shadowDistance);

// The planes of one light's casters from the six planes of `planes` (left, right, bottom, top,
// near, far) of which those with bit i of enabledMask set take part. L is the direction the light
// travels (directional) or its position. Edge points on the near side of the view scale about the
// camera by nearScale, those on the far side by farScale (perspective cameras). At most 10 planes;
// returns their number.
int CalculateShadowCasterPlanes(const ShadowCullSetup& setup, const Plane planes[6], unsigned enabledMask,
                                bool directional, const Vector3f& light, float nearScale, float farScale,
                                Plane out[CullingParameters::kMaxPlanes]);

bool LightTouchesShadowRange(const ShadowCullSetup& setup, const AABB& lightBox);
bool ExcludeLightmappedCasters(const SharedLightData& light, bool shadowMaskModeIs1);

// One per active light that casts shadows in this view.
struct ShadowedLight
{
    int32_t lightIndex = -1;
    CullingParameters parameters;
    JobFence fence;
    VisibleIndexList casters[kCullListCount];
    MinMaxAABB casterBounds;
    struct ShadowCasterCullJob* job = nullptr;
};

// The shadow part of a culling result (CullResults::shadows), "TempJobAlloc".
struct ShadowCullData
{
    ShadowCullSetup setup;
    dynamic_array<ShadowedLight*> lights{kMemTempJobAlloc};
    ~ShadowCullData();
    void WaitForJobs();
};

// The results' shadow part, made on first use (its jobs waited for).
ShadowCullData& AcquireShadowCullData(CullResults& results);
// A shadowed-light record for each active light in [first, end) that is on screen with visible
// shadows of a type other than 0 (its shadow index set, -1 for the others). Returns the first new
// record's index.
int AddShadowedLights(CullResults& results, int first, int end);
// The casters of the first `count` shadowed lights (the directional ones); the combined fence.
JobFence CullShadowCasters(int count, const CullingParameters& parameters, CullResults& results);
// The casters of shadowed lights [first, end), spot and point lights with their volume tests.
void CullShadowCastersForLights(int first, int end, bool shadowMaskModeIs1, CullResults& results);
// Camera culling's shadow step after light culling: the setup, the records and the caster culling of
// every shadowed light, finished before it returns. Nothing when shadows are off.
void CullCameraShadowCasters(const Camera& camera, CullResults& results);

struct ShadowCasterNode
{
    const AABB* worldAABB;
    uint32_t nodeIndex;
    uint32_t cascadeMask;
    uint32_t firstItem, endItem;
};
void AssignCastersToCascades(ShadowCasterNode* casters, int casterCount, const ShadowCascade* cascades,
                             int cascadeCount, const Matrix4x4f& lightMatrix, const Vector3f& lightDirection,
                             const ShadowCullSetup& setup, int projection);
