#pragma once
// The camera's share of lighting: light culling from its culling parameters into its culling
// results, and the per-object light lists of a shared renderer scene.
class Camera;
struct CullResults;
class SharedRendererScene;

// Main thread, after the scene culling of `results`.
void CullCameraLights(const Camera& camera, CullResults& results);
// Takes the active lightmap snapshot, copies the results' active lights into the scene and schedules the scene's
// per-object lists (the scene's fence; the scene waits for it before it is freed).
void PrepareSceneLights(CullResults& results, SharedRendererScene& scene);
// Gives back the scene's lightmap snapshot.
void ReleaseSceneLightmaps(SharedRendererScene& scene);
// The quality level's pixel light budget (4 without quality settings).
int GetPixelLightBudget();
