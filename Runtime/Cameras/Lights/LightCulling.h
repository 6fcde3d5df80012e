#pragma once
// Light culling: which lights of the light list matter for one view. Directional lights are always
// active (the most important one first, as the main light); spot and point lights are tested as
// spheres against the view's planes on the job system: inside (closer than their radius to the
// frustum) they are on screen with a screen rectangle, within twice their radius they fade with
// 1 - (distance - radius) / radius, farther they are dropped. Results do not depend on the worker
// count. Gathering and record building run on the main thread; the jobs only read the lights.
#include "Runtime/Cameras/Lights/ActiveLights.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>

class Light;
struct SceneEntry;

struct LightCullingSetup
{
    static constexpr int kMaxPlanes = 10;
    Plane planes[kMaxPlanes] = {};
    int planeCount = 0;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f cameraForward = Vector3f(0.0f, 0.0f, 1.0f);
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    // Shadows are possible when it is beyond the near distance (none are cast yet).
    float shadowDistance = 0.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // The renderers the view found visible: indices into the scene's entries (none without a
    // scene), for the modules that contribute lights of their renderers.
    const SceneEntry* sceneEntries = nullptr;
    const int32_t* visibleIndices = nullptr;
    int visibleCount = 0;
};

// Lights other modules contribute (particle lights): every callback of the engine-wide culling
// extension array is called with a LightCullingContribution, once for spot lights (type 0) and
// then once for point lights (type 2); it appends ready-made on-screen records of that type to
// `out` (each holding its own reference, as ActiveLights::Append makes them) and adds their number
// to `count`. They are listed after the culled on-screen lights of their type. Main thread.
struct LightCullingContribution
{
    const LightCullingSetup* setup;
    int32_t type;
    ActiveLights* out;
    int count;
};

// A spot or point light's bounding sphere for culling (centre, radius): a spot's reaches its
// cone's rim.
inline Vector4f LightCullingSphere(const SharedLightData& light)
{
    const Vector3f p = light.GetPosition();
    const float radius = light.m_Type == kLightSpot ? light.m_Range * light.spotInverseCosine : light.m_Range;
    return Vector4f(p.x, p.y, p.z, radius);
}

// A contributed spot or point light with its LightCullingSphere (kept beside the record by its
// module): appended to `out` as an on-screen record when the sphere reaches into the view and the
// light covers part of the screen; false (nothing appended) otherwise.
bool AppendContributedLight(const LightCullingSetup& setup, SharedLightData& light, const Vector4f& sphere,
                            ActiveLights& out);

// Culls the lights of the light list into `out` (cleared first).
void CullLights(const LightCullingSetup& setup, ActiveLights& out);
// The same for an explicit list of light records, in list order.
void CullLightRecords(const LightCullingSetup& setup, SharedLightData* const* lights, int count, ActiveLights& out);

// The light's rectangle on screen in viewport fractions, zero and false when it covers nothing.
bool CalculateLightScreenRect(const LightCullingSetup& setup, const SharedLightData& light, Rectf& out);

// The most important directional light of the light list, or null; with onlyRenderable only
// lights renderable for every layer qualify.
Light* FindMainDirectionalLight(bool onlyRenderable);
