#pragma once
// How cameras take in intermediate renderers: the two culling lists (the global one and the
// camera's own), the render nodes of canvas batches and their draw, and the end-of-frame clear of
// the global list.
#include "Runtime/Cameras/RenderLoops/RenderNodeQueueBuild.h"

struct CullingParameters;
struct CullResults;
class IntermediateRendererList;

// Renderer lists 2 (global) and 3 (the camera's).
void SetIntermediateCullLists(CullingParameters& parameters, const IntermediateRendererList& cameraList);

// The node of a canvas batch: the renderer record and its material, a copy of the sub-batches with
// references on the geometry holders and property blocks (released with the node). No sub-batch:
// no node. Main thread.
bool CanvasBatchMainThreadFill(const RenderNodeFillArgs& args);

// After a camera's culling, visibility changes of lists 2 and 3 reach their renderers once per
// change. The camera's own renderers are culled by that camera only: found ones become visible, the
// others invisible. Global renderers are culled by every camera: one found by any camera of the
// frame becomes visible; one no camera found becomes invisible when the frame's end step clears the
// list (a camera that misses it cannot know whether a later one will find it). Main thread.
void ReportIntermediateVisibility(const CullResults& results, const IntermediateRendererList& cameraList);

// The player-loop step after presentation (kStepRenderManagerEndFrame): in batch mode, where no
// camera renders and so none clears its own list, every camera's list; then the global list, after
// the invisible reports of the global renderers no camera found this frame.
void ClearIntermediateRenderersEndFrameStep();
void ClearGlobalIntermediateRenderersStep();
// The global list, then the list of every off-screen and on-screen camera: when the engine exits
// and before a graphics device is made (their geometry belongs to the device they were made for).
void ClearAllIntermediateRenderers();
