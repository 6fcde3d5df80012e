/*
 * Draws immediate-mode quads whose corners carry camera-space rays. The near-plane variant sets up
 * its own matrices around the general one, which leaves projection and units to its caller.
 */
#include "Runtime/Cameras/RenderLoops/ViewportQuad.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void DrawViewportQuadWithRays(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& rect,
                              float depth, float unitsX, float unitsY)
{
    const float corners[4][2] = {{rect.x, rect.y},
                                 {rect.x, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (const float* corner : corners)
    {
        // The corner is used unscaled for the ray and the texture coordinate; unitsX and unitsY
        // stretch only the vertex position.
        const Vector3f ray = camera.ViewportToCameraPoint(Vector3f(corner[0], corner[1], depth));
        device.ImmediateNormal(ray.x, ray.y, ray.z);
        device.ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0] * unitsX, corner[1] * unitsY, 0.0f);
    }
    device.ImmediateEnd();
}

void DrawNearPlaneQuadWithRays(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& rect)
{
    GfxDeviceMatrixState saved;
    device.SaveMatrixState(saved);
    Matrix4x4f ortho;
    // A 0 to 1 orthographic range makes viewport units the vertex coordinates, so the default
    // units of 1 fit.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, camera.GetFar());
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // The factor puts the ray points just beyond the near plane: a near distance of 0.3 gives
    // 0.3003.
    DrawViewportQuadWithRays(device, camera, channels, rect, camera.GetNear() * 1.001f);
    device.RestoreMatrixState(saved);
}
