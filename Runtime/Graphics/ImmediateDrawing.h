#pragma once
// Drawing outside the render loops: clearing the active target (through the device, or with a quad
// of the built-in clear shader where the device cannot clear a partial viewport), drawing a mesh
// with the pass the last Material::SetPass applied, and the global shader properties scripts set.
// The native halves of the GL, Graphics and Shader internal calls. Main thread.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

class GfxDevice;
class RenderTexture;
class Texture;
struct MeshBatchData;
struct PassContext;

enum
{
    kBuiltinRenderTextureTypeCount = 20,
};

// What drawing needs of the camera being rendered. The cameras install these; without them (or
// when they answer false) there is no current camera.
struct DrawingCameraHooks
{
    // The render manager's current camera's world-to-camera matrix.
    bool (*getWorldToCameraMatrix)(Matrix4x4f& out);
    // The current camera's built-in render textures by built-in type 0..19: 1 the active target,
    // 2 the camera's target texture (null: the back buffer), the others the render manager's
    // current table (null where it has none).
    bool (*getBuiltinRenderTextures)(RenderTexture* out[kBuiltinRenderTextureTypeCount]);
};
void SetDrawingCameraHooks(const DrawingCameraHooks& hooks);
const DrawingCameraHooks& GetDrawingCameraHooks();

// flags: bit 0 colour, bit 1 depth, bit 2 stencil. A viewport smaller than the active target on a
// device that cannot clear it by itself (or any clear on one that forces quads) clears with pass
// (flags & 7) of the built-in clear shader; that path ignores depth and stencil values.
void ClearActiveTarget(uint32_t flags, const ColorRGBAf& color, uint32_t stencil, PassContext& context, float depth);
// GL.Clear: colour flag 1, depth adds 6 (depth and stencil); stencil 0; the global pass context.
void GLClearFromScript(bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth);

// Graphics.DrawMeshNow: the pass of the last Material::SetPass, the current camera's view.
// Sub-mesh -1 draws all; another negative index draws nothing (logged).
void DrawMeshNow(const MeshBatchData& mesh, int subMeshIndex, const Matrix4x4f& matrix);

// Global properties in `context`'s sheet. A vector ID of the built-in vector range (top bits 01)
// or a matrix ID of the built-in matrix range (top bits 10) writes the device's built-in table.
void SetGlobalFloat(PassContext& context, int32_t id, float value);
void SetGlobalVector(PassContext& context, GfxDevice& device, int32_t id, const Vector4f& value);
void SetGlobalMatrix(PassContext& context, GfxDevice& device, int32_t id, const Matrix4x4f& value);
void SetGlobalTexture(PassContext& context, int32_t id, const Texture* texture);
