#pragma once
// The frozen picture one culling result hands to the render loops (SharedRendererScene: the
// render nodes and copies of the lighting and sorting state, shared by reference between the
// culling result and every context drawing from it) and the per-render context of one camera
// (RenderLoopContext: the camera's parameters and the two record lists the dispatcher builds).
// Both are reference counted with atomic counts; the last holder frees them on any thread.
#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/Lights/ObjectLights.h"
#include "Runtime/Cameras/RenderLoops/LightProbeSampling.h"
#include "Runtime/Cameras/RenderLoops/RenderObjectSort.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Rendering/SortingGroup.h"

#include <cstdint>

class Camera;
class SceneLightProbes;
class Shader;
class ShadowMapCache;
class SharedLightmapSettingsData;

class SharedRendererScene : public ThreadSharedObject
{
  public:
    SharedRendererScene();
    ~SharedRendererScene() override;

    // The scene of the culling result, built on first use (main thread); the result holds it.
    static SharedRendererScene* Build(CullResults& results);
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    RenderNodeQueue renderNodeQueue{kMemTempJobAlloc};
    RenderNodeQueue secondNodeQueue{kMemTempJobAlloc};
    dynamic_array<LightProbeProxyVolumeRecord> proxyVolumes{kMemTempJobAlloc};
    dynamic_array<SortingGroupRecord> sortingGroups{kMemTempJobAlloc};
    // The reflection probes as the scene was built (copies: the manager may change while earlier
    // frames still draw) and the record of objects that blend none.
    dynamic_array<AABB> reflectionProbeBounds{kMemTempJobAlloc};
    dynamic_array<ReflectionProbeData> reflectionProbeData{kMemTempJobAlloc};
    ReflectionProbeBlendRecord defaultReflectionProbes;
    ReflectionProbeSnapshot GetReflectionProbes() const
    {
        return ReflectionProbeSnapshot{reflectionProbeBounds.data(), reflectionProbeData.data(),
                                       static_cast<int>(reflectionProbeData.size())};
    }
    // Copies the manager's probe arrays and default record (the defaults without a manager).
    void CopyReflectionProbes(const ReflectionProbeManager* manager);
    // Ambient SH and the scene's probe data (null probes without a current probe set).
    LightProbeSetup lightingSnapshot;
    // The current probes' render copy lightingSnapshot.probes points into (one reference).
    SceneLightProbes* lightProbes = nullptr;
    // A copy of the culling result's active lights and the nodes' light lists (ready after
    // objectLightsFence).
    ActiveLights activeLights;
    ObjectLightLists objectLights;
    JobFence objectLightsFence;
    // The active scene's lightmaps as the scene was built (one reference; null without settings).
    SharedLightmapSettingsData* lightmaps = nullptr;
};

enum TransparencySortMode : int32_t
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
    kTransparencySortCustomAxis = 3,
};

class RenderLoopContext : public ThreadSharedObject
{
  public:
    RenderLoopContext() = default;
    ~RenderLoopContext() override;
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    Camera* camera = nullptr;
    CullResults* cullResults = nullptr;
    Matrix4x4f viewMatrix;
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Rectf cameraRect = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t transparencySortMode = kTransparencySortPerspective;
    Vector3f transparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    uint8_t passFlag = 0;
    uint8_t hasReplacementShader = 0;
    Shader* replacementShader = nullptr; // the culling result's, with its tag ID
    int32_t replacementTag = 0;
    int32_t stereoMode = 2;
    int32_t opaqueSortMode = 0;                 // 1 front to back, 2 no depth sort, 0 the device's choice
    SharedRendererScene* sharedScene = nullptr; // one reference held
    RenderNodeQueue* nodeQueue = nullptr;
    RenderNodeQueue* secondNodeQueue = nullptr;
    ShadowMapCache* shadowMapCache = nullptr; // the camera's: maps one loop drew for the next
    dynamic_array<RenderObjectRecord> opaqueObjects{kMemTempJobAlloc};
    dynamic_array<RenderObjectRecord> transparentObjects{kMemTempJobAlloc};
};

// A context for the camera's render of the culling result's scene (one reference, the caller's).
RenderLoopContext* CreateRenderLoopContext(Camera& camera, CullResults& results, SharedRendererScene& scene);

// One record per node and material slot (the key words, distance and depth) for the sort mode;
// no record for a slot that draws nothing (no material data or shader) or, with a replacement
// shader, whose material's tag value no replacement sub-shader has (records then draw with the
// replacement shader, its matching sub-shader and that sub-shader's queue).
void BuildRenderObjectRecords(RenderLoopContext& context);
// The sort distance of a bounds centre for the context's sort mode and a node's fudge.
float CalculateSortDistance(const RenderLoopContext& context, const Vector3f& center, float fudge);

// The path a camera is drawn with: deferred paths fall back to forward (1) without the device's
// support, for orthographic cameras and for oblique projections; every other value draws forward.
int CalculateRenderingPath(const Camera& camera, int path);
// The dispatcher: records, the opaque loop, the skybox, then the transparent loop.
void DispatchRenderLoop(RenderLoopContext& context, int renderingPath, CullResults& results, uint8_t passFlag);
