#pragma once
// A camera at the origin looking down +z (60°, square, 0.3 to 100) as light culling sees it.
#include "Runtime/Cameras/Lights/LightCulling.h"
#include "Runtime/Cameras/SceneCulling.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

inline LightCullingSetup FrontCameraLightCulling()
{
    LightCullingSetup setup;
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    setup.worldToClip = projection;
    setup.worldToClip *= view;
    ExtractFrustumPlanes(setup.worldToClip, setup.planes);
    setup.planeCount = 6;
    setup.nearDistance = 0.3f;
    setup.farDistance = 100.0f;
    return setup;
}
