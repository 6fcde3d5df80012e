#pragma once
// The VR module's face to the cameras: whether it renders stereo, the eyes' matrices, aspect and
// textures, and the moments of a stereo frame. No module ships in this program (`GetVRModule`
// answers null unless a test installs one): every stereo branch is skipped without it.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"

class Camera;
class RenderTexture;

// What the eye textures are made like (the stereo intermediates take their size and samples).
struct VREyeTextureDesc
{
    int width = 0;
    int height = 0;
    int samples = 1;
    int dimension = 2; // 2 a 2D texture, 5 a 2D array of both eyes
};

class IVRModule
{
  public:
    virtual ~IVRModule() = default;
    // Stereo rendering is active (the cameras ask before anything else).
    virtual bool IsStereoActive() const = 0;
    // The module renders the eyes: stereo cameras go through the camera's stereo render.
    virtual bool RendersEyes() const = 0;
    // 1 multi-pass, 2 single-pass.
    virtual int GetRenderingMode() const = 0;
    virtual float GetEyeAspect(int eye, const Rectf& viewport) const = 0;
    virtual Matrix4x4f GetEyeViewMatrix(const Camera& camera, int eye) const = 0;
    virtual Matrix4x4f GetEyeProjectionMatrix(const Camera& camera, int eye) const = 0;
    // One culling view and projection for both eyes.
    virtual void GetCombinedCullingMatrices(const Camera& camera, Matrix4x4f& view, Matrix4x4f& projection) const = 0;
    virtual void SetCombinedCulling(bool combined) = 0;
    virtual void BeginEye(Camera& camera, int eye) = 0;
    virtual void EndEye(Camera& camera, int eye) = 0;
    virtual VREyeTextureDesc GetEyeTextureDesc() const = 0;
    virtual RenderTexture* GetEyeTexture(int eye) const = 0;
    // The device resolves multisampled textures of the dimension itself (no intermediate needed).
    virtual bool DeviceResolvesMultisampled(int dimension) const = 0;
    // The stack's current camera finished; the frame's stereo rendering ends.
    virtual void CameraFinished(Camera& camera) = 0;
    virtual void EndStereoFrame() = 0;
};
