// A camera's level-of-detail step of culling: the LOD group manager's choice for this camera
// becomes the culling parameters' masks, then idle cameras' caches are dropped.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Rendering/LODGroupManager.h"

#include <chrono>

namespace
{
// Seconds since start-up: the time manager's real time, else a steady clock of this process (so
// that caches still refresh where no time manager runs).
double LODClockNow()
{
    if (const TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtimeSinceStartup();
    static const auto s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}
} // namespace

void Camera::CalculateLODMasks(CullResults& results)
{
    CullingParameters& p = results.parameters;
    LODGroupManager* lods = GetLODGroupManagerPtr();
    if (lods == nullptr)
    {
        results.lodSelection = LODSelection();
        p.lodMasks = nullptr;
        p.lodCollectionCount = p.lodMaskCount = 0;
        return;
    }
    LODCullParameters lodParams;
    lodParams.orthographic = p.isOrthographic;
    lodParams.position = p.cameraPosition;
    lodParams.fieldOfView = p.fieldOfView;
    lodParams.orthographicSize = p.orthographicSize;
    const TimeManager* time = GetTimeManagerPtr();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const double now = LODClockNow();
    results.lodSelection = lods->ComputeCameraLODs(lodParams, this, deltaTime, now);
    results.lodMaskStorage[0] = results.lodSelection.masks;
    p.lodMasks = results.lodMaskStorage;
    p.lodCollectionCount = 1;
    p.lodMaskCount = results.lodSelection.count;
    lods->PruneCaches(now);
}
