#pragma once
// Scene culling: which entries of the renderer lists one camera sees. The camera fills the
// parameters; CullScene cuts every list into batches by the job system's block rule (256 entries
// at least, 16 batches at most), and each batch keeps, in ascending order, the entries that pass
// the base test (layer, empty slot, pending removal, level of detail, shadows only), the frustum
// test and the layer-distance test. Results do not depend on the worker count. The scene must not
// change while the jobs run (the camera waits on the fence before it calls scripts).
#include "Runtime/Cameras/Lights/ActiveLights.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Rendering/LODGroupManager.h"
#include "Runtime/Rendering/RenderableScene.h"

#include <cstddef>
#include <cstdint>

class BaseRenderer;
class Shader;

enum CullingRendererList : int
{
    kCullListOcclusion = 0,    // scene entries in the occlusion data (none: no occlusion service exists)
    kCullListScene = 1,        // every other scene entry
    kCullListIntermediate = 2, // intermediate renderers of every camera
    kCullListCameraIntermediate = 3,
    kCullListProvider = 4, // an extra renderer provider's (none is installed)
    kCullListCount = 5,
};

enum LayerCullMode : int32_t
{
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

struct RendererCullList
{
    const AABB* bounds = nullptr;
    const SceneEntry* entries = nullptr;
    size_t count = 0;
};

// Called after the built-in tests of a batch; may shrink the batch's index list.
typedef void (*CustomCullFunction)(const SceneEntry* entries, const AABB* bounds, int32_t* indices, int32_t& count,
                                   void* userData);

struct CullingParameters
{
    static constexpr int kMaxPlanes = 10;
    // Level-of-detail inputs.
    bool isOrthographic = false;
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
    int32_t cameraPixelHeight = 0;

    Plane cullingPlanes[kMaxPlanes] = {};
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Prepared: spherical as stored (0 = no limit); planar as far-plane offset + distance (the far
    // clip distance for 0).
    float layerCullDistances[32] = {};
    int32_t layerCullMode = kLayerCullPlanar;
    Matrix4x4f worldToClip;
    // The view the renderers that build geometry per camera (lines) prepare for.
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    RendererCullList rendererLists[kCullListCount];
    // Per level-of-detail collection, the active masks by group index; null: no LOD system (groups
    // are then not tested). A collection or group index past the counts has no active level.
    const uint8_t* const* lodMasks = nullptr;
    int32_t lodCollectionCount = 0;
    int32_t lodMaskCount = 0; // masks per collection (the one collection's group count)
    bool shadowMaskModeIs1 = false;
    bool cullShadowCasters = false;
    bool stereo = false;
    int32_t renderingPath = 1;
    CustomCullFunction customCull = nullptr;
    void* customCullUserData = nullptr;
};

// Indices into one renderer list ("TempJobAlloc"), ascending after the combine.
struct VisibleIndexList
{
    int32_t* indices = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

struct SceneCullJob;
class SharedRendererScene;
struct ShadowCullData;
// Frees the shadow part of a culling result (Shadows/ShadowCasterCulling.h); null does nothing.
void DestroyShadowCullData(ShadowCullData* data);

// One camera's culling output; owns what culling allocated for it.
struct CullResults
{
    static constexpr int kRendererTypeCount = 10;

    CullResults() = default;
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Waits for every job that writes into these results.
    void WaitForJobs();
    // Sizes each visible list to its renderer list's count.
    void AllocateVisibleLists();

    JobFence sceneCullFence;
    VisibleIndexList visible[kCullListCount];
    CullingParameters parameters;
    // Renderers that want "OnWillRenderObject", and renderers per type whose type has callbacks.
    dynamic_array<BaseRenderer*> willRender{kMemTempJobAlloc};
    dynamic_array<BaseRenderer*> perType[kRendererTypeCount] = {
        dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
        dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
        dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
        dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
        dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc)};
    int32_t renderingPath = 1;
    // The camera's LOD choice (the manager's cache; valid until the manager's next computation for
    // this camera) and the array behind parameters.lodMasks.
    LODSelection lodSelection;
    const uint8_t* lodMaskStorage[1] = {};
    bool culled = false;
    SceneCullJob* job = nullptr;
    // The lights that matter for this view (filled when lights are culled).
    ActiveLights activeLights;
    // The render nodes and lighting state drawn from these results, built on first use.
    SharedRendererScene* sharedScene = nullptr;
    // The replacement shader this culling's render draws with (null: none) and its tag ID.
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    // The shadow-caster culling of this view (null while no light casts shadows in it).
    ShadowCullData* shadows = nullptr;
};

// Schedules the culling of the five lists of results.parameters into results.visible (sized first
// when not yet) after dependsOn; the fence is stored in results.sceneCullFence and returned.
JobFence CullScene(CullResults& results, const JobFence& dependsOn = JobFence());

// The six normalised planes of a world-to-clip matrix (left, right, bottom, top, near, far); a point
// is inside where normal . p + distance >= 0.
void ExtractFrustumPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);

// The per-entry tests, also used by shadow-caster culling (which keeps shadows-only renderers).
bool PassesBaseCullTest(const SceneEntry& entry, const CullingParameters& parameters, bool keepShadowsOnly = false);
bool PassesLayerDistanceTest(const SceneEntry& entry, const AABB& bounds, const CullingParameters& parameters);
