#pragma once
// How cameras take in intermediate renderers: the two culling lists (the global one and the
// camera's own), the render nodes of canvas batches and their draw, and the end-of-frame clear of
// the global list.
#include "Runtime/Rendering/Camera/RenderLoops/RenderNodeQueueBuild.h"

struct CullingParameters;
class IntermediateRendererList;

// Renderer lists 2 (global) and 3 (the camera's).
void SetIntermediateCullLists(CullingParameters& parameters, const IntermediateRendererList& cameraList);

// The node of a canvas batch: the renderer record and its material, a copy of the sub-batches with
// references on the geometry holders and property blocks (released with the node). No sub-batch:
// no node. Main thread.
bool CanvasBatchMainThreadFill(const RenderNodeFillArgs& args);

// The player-loop step after presentation: the global list is cleared.
void ClearGlobalIntermediateRenderersStep();
