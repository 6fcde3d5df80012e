#pragma once
// Turning one culling result into render nodes. The visible entries of the five renderer lists are
// cut into job ranges (128 entries at least); each job fills nodes for the renderers its renderer
// type can fill on a worker and defers the rest; a combine job packs the job outputs into one
// dense prefix; finishing (main thread) fills the deferred renderers after them, so the order is
// job-filled nodes in visible-list order, then main-thread nodes in job and deferral order (their
// count is the queue's builtCount), then, with kRenderNodeBuildProjectors, one node per projector of
// the render manager in key order (ProjectorNodes.h; projectorCount). A type
// registers its fills in a 16-entry table; a type without them is always filled on the main thread
// (renderer record and materials only). Renderers pending removal get no node. Types that build
// their geometry per camera (lines, type 6) prepare their visible renderers before the build
// through the per-type renderer callbacks.
#include "Runtime/Cameras/RenderLoops/LightProbeSampling.h"
#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <cstdint>

class BaseRenderer;
class Camera;
class DeferredRetains;
class Matrix4x4f;
class RenderNodeQueue;
struct CullResults;
struct LODSelection;
struct MaterialLookupCache;
struct SceneEntry;
struct RenderNode;
struct RenderNodeBuildHeader;

enum RenderNodeBuildFlags : uint32_t
{
    kRenderNodeBuildProjectors = 1u << 0,
    kRenderNodeBuildProbes = 1u << 1,
};

// A fill gets RenderNodeFillArgs (BaseRenderer.h). True when the node is complete. A job fill
// answering false leaves nothing held: the renderer is filled on the main thread instead. A
// main-thread fill answering false makes no node.
typedef bool (*RenderNodeFillFunc)(const RenderNodeFillArgs& args);
typedef void* (*RenderNodePerJobInit)();
typedef void (*RenderNodePerJobCleanup)(void* data);

void RegisterRenderNodeCallbacks(int rendererType, RenderNodeFillFunc mainThreadFill, RenderNodeFillFunc jobFill,
                                 RenderNodePerJobInit perJobInit, RenderNodePerJobCleanup perJobCleanup);

// Main thread, before the build: the per-type renderer callbacks (GetRendererTypeCallbacks) of
// each type get its visible renderers (in list order, those pending removal left out), the camera
// (null when unknown) and the view to build for.
void PrepareVisibleRenderers(const CullResults& results, const Matrix4x4f& view, Camera* camera = nullptr);

// Null (nothing scheduled, the queue unchanged) when no renderer is visible.
RenderNodeBuildHeader* ScheduleRenderNodeQueueBuild(RenderNodeQueue& queue, const CullResults& results, uint32_t flags,
                                                    const LightProbeSetup& lighting,
                                                    const JobFence& dependsOn = JobFence());
// True when the node count now differs from the queue's built count before the build; false for
// a null header.
bool FinishRenderNodeQueueBuild(RenderNodeBuildHeader* header);
bool BuildRenderNodeQueue(const CullResults& results, uint32_t flags, RenderNodeQueue& queue,
                          const LightProbeSetup& lighting);

// A command buffer's renderer draw: the renderer of the instance ID brings its transform up to
// date, runs its per-type callbacks for `camera` (null: none is rendering) and fills node
// `nodeIndex` of the queue through its type's main-thread fill. 0, or -1 (the node left empty)
// when no renderer has the ID or it has nothing to draw. Main thread.
int FillCommandBufferRendererNode(int32_t rendererInstanceID, RenderNodeQueue& queue, int nodeIndex, Camera* camera);

// A fill's lighting step: the node's probe record (SetupNodeLightProbes) when the build asks for
// probes (kRenderNodeBuildProbes), else nothing. Call after the node's bounds are filled.
void AddRenderNodeLightingData(const RenderNodeFillArgs& args);

// A visible entry's LOD fade from the camera's LOD choice (0 without a group or a choice for it).
float NodeLODFade(const SceneEntry& entry, const LODSelection& lods);

// The node's probe record from the light-probe usage and hint (the found cell becomes the
// renderer's next start).
void SetupNodeLightProbes(BaseRenderer& renderer, RenderNode& node, const LightProbeSetup& lighting);
