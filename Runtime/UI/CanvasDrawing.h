#pragma once
// Canvases in the frame: the player-loop steps and render hooks the canvas class installs, the
// scripts' chance to rebuild their meshes before the batch jobs start, overlay canvases drawn
// onto each display after its cameras, camera and world canvases handed to cameras as
// intermediate renderers, and the two default UI materials. Main thread only.
#include <cstdint>

class Camera;
class Canvas;
class Material;

// The scripts' "SendWillRenderCanvases", installed by the scripting side; null: none.
void SetCanvasWillRenderScriptHook(void (*hook)());
// Runs the script hook, then the frame update of every top-level canvas in order.
void PrepareCanvasesForRender();
// Every top-level overlay canvas of the display, in order; the first clears the stencil and sets
// the display's viewport.
void DrawOverlayCanvases(int display);
// The camera and world canvases as intermediate renderers of the cameras in list 1 (on screen)
// or 2 (off screen).
void EmitCanvasesToCameras(int listFlag);
// The same for one camera rendered on its own, whether or not it is enabled.
void EmitCanvasesToCamera(Camera& camera);

// The sort key word of a canvas batch renderer: the layer in the high half, the order offset to
// unsigned in the low half.
uint32_t GetCanvasBatchSortingKey(int16_t sortingLayerValue, int16_t sortingOrder);

// Made on first use from "UI/Default" / "UI/DefaultETC1" (the error shader when missing), kept
// for the run ("Default UI Material", "ETC1 Supported UI Material").
Material* GetDefaultCanvasMaterial();
Material* GetETC1SupportedCanvasMaterial();

// The global "tarvo_GUIZTestMode": 8 while overlays draw, 4 while cameras take canvases.
float GetCanvasZTestMode();

// The canvas class's steps and hooks in the player loop, and their removal.
void InstallCanvasFrameHooks();
void RemoveCanvasFrameHooks();
