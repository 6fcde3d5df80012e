/*
 * Runs single drawing and clearing commands against the device's current state. Clears choose
 * between the device's own clear and a quad drawn with the clear shader, which borrows the
 * matrices and wireframe state and puts them back. DrawMeshNow depends on the record left by the
 * last SetPass and on the camera hooks for its view. The global property setters split by ID, some
 * writing the context's sheet and some the device's built-in table.
 */
#include "Runtime/Graphics/ImmediateDrawing.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

namespace
{
// Both pointers are null until the cameras install theirs, so a caller has to test a hook before
// using it.
DrawingCameraHooks g_DrawingCameraHooks = {};

// The clear shader's pass for the flags, null when the shader is missing or does not have exactly
// its eight passes.
Pallastre::Pass* ClearShaderPass(uint32_t flags, Shader*& shader)
{
    shader = GetClearShader();
    Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
    Pallastre::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // An exact count is required because the flags index the list directly: the three bits reach
    // passes 0 to 7, and colour with depth and stencil, 1 + 2 + 4, picks pass 7.
    if (sub == nullptr || sub->passes.size() != kClearShaderPassCount)
        return nullptr;
    return sub->passes[flags & 7u];
}

void ClearWithQuad(GfxDevice& device, uint32_t flags, const ColorRGBAf& color, PassContext& context)
{
    Shader* shader = nullptr;
    Pallastre::Pass* pass = ClearShaderPass(flags, shader);
    if (pass == nullptr)
        return;
    // GLLoadOrtho replaces the matrices, so all three are kept first and restored at the end, also
    // when the pass could not be applied.
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    GLLoadOrtho(device);
    // -1 reports that the pass was not applied; the quad is then left out.
    const int32_t channels = pass->Apply(0, nullptr, context, shader, nullptr, nullptr);
    if (channels != -1)
    {
        // In wireframe the quad would colour just its outline, so the mode is off while it is
        // drawn and then returns to what it was.
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(false);
        device.ImmediateBegin(kPrimitiveQuads, 0xFFFFFFFFu);
        device.ImmediateColor(color.r, color.g, color.b, color.a);
        // With the matrices from GLLoadOrtho the unit square covers the viewport, so the clear
        // reaches as far as the viewport does.
        device.ImmediateVertex(0.0f, 0.0f, -100.0f);
        device.ImmediateVertex(0.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 0.0f, -100.0f);
        device.ImmediateEnd();
        device.SetWireframe(wireframe);
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}
} // namespace

void SetDrawingCameraHooks(const DrawingCameraHooks& hooks)
{
    // Counts as installed when both callbacks are present; the hooks are stored either way, and an
    // empty set removes them.
    NoteSeamInstalled("SetDrawingCameraHooks",
                      hooks.getWorldToCameraMatrix != nullptr && hooks.getBuiltinRenderTextures != nullptr);
    g_DrawingCameraHooks = hooks;
}

const DrawingCameraHooks& GetDrawingCameraHooks()
{
    return g_DrawingCameraHooks;
}

void ClearActiveTarget(uint32_t flags, const ColorRGBAf& color, uint32_t stencil, PassContext& context, float depth)
{
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    const int mip = device.GetActiveMipLevel();
    // The target's size at the active mip: 256 at mip 3 is 32. Shifting can reach 0 for the narrow
    // side of a long texture, while a mip is at least one pixel.
    const int width = std::max(1, device.GetCurrentTargetWidth() >> mip);
    const int height = std::max(1, device.GetCurrentTargetHeight() >> mip);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Any offset or difference in size counts, so a viewport larger than the mip is also treated
    // as partial.
    const bool partial = viewport.x != 0 || viewport.y != 0 || viewport.width != width || viewport.height != height;
    if ((partial && !caps.clearsPartialViewports) || caps.forcesQuadClears)
    {
        ClearWithQuad(device, flags, color, context);
        return;
    }
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    device.Clear(flags, rgba, depth, stencil);
}

void GLClearFromScript(bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth)
{
    PassContext* context = GetGlobalPassContextPtr();
    if (context == nullptr)
        return;
    // Both give 7 and depth alone 6. With neither, flags 0 are still passed on.
    const uint32_t flags = (clearColor ? 1u : 0u) | (clearDepth ? 6u : 0u);
    ClearActiveTarget(flags, color, 0, *context, depth);
}

void DrawMeshNow(const MeshBatchData& mesh, int subMeshIndex, const Matrix4x4f& matrix)
{
    const LastSetPassRecord& last = GetLastSetPass();
    // The record holds an instance ID, not a pointer, so a shader destroyed since SetPass comes
    // back as null here instead of being used. The lookup does not load anything.
    Object* shader = last.shaderInstanceID != 0 ? InstanceIDToObjectNoLoad(last.shaderInstanceID) : nullptr;
    if (shader == nullptr)
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return;
    }
    // A mask of -1 marks a SetPass that failed. It has to be caught before the cast below, which
    // would turn it into a mask with every channel set.
    if (last.channelMask == -1)
    {
        ErrorString("DrawMesh requires a successful material.SetPass before!");
        return;
    }
    if (subMeshIndex < -1)
    {
        ErrorFormat("DrawMesh: submesh index %d is negative; nothing is drawn", subMeshIndex);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The view is changed for this one draw and put back afterwards.
    const Matrix4x4f savedView = device.GetViewMatrix();
    Matrix4x4f worldToCamera;
    // With no hook, or when it answers false, the view already set on the device is used.
    if (g_DrawingCameraHooks.getWorldToCameraMatrix != nullptr &&
        g_DrawingCameraHooks.getWorldToCameraMatrix(worldToCamera))
        device.SetViewMatrix(worldToCamera);
    DrawMeshWithPass(device, static_cast<uint32_t>(last.channelMask), mesh, subMeshIndex, matrix, 1);
    device.SetViewMatrix(savedView);
}

void SetGlobalFloat(PassContext& context, int32_t id, float value)
{
    context.properties.SetFloat(id, 0, value);
}

// A built-in ID leaves the context's sheet alone: its index bits choose the slot, so index 5
// writes vectors[5] on the device.
void SetGlobalVector(PassContext& context, GfxDevice& device, int32_t id, const Vector4f& value)
{
    const uint32_t bits = static_cast<uint32_t>(id);
    if (id != -1 && (bits & kFastPropertyTypeMask) == kFastPropertyBuiltinVector)
    {
        const uint32_t index = bits & kFastPropertyIndexMask;
        // An index past the table is dropped; the return below keeps it out of the sheet as well.
        if (index < kBuiltinVectorParamCount)
        {
            float* entry = device.GetBuiltinParamValues().vectors[index];
            entry[0] = value.x;
            entry[1] = value.y;
            entry[2] = value.z;
            entry[3] = value.w;
        }
        return;
    }
    context.properties.SetVector(id, value, 0);
}

// Follows the same split as SetGlobalVector, with the device's matrix table in place of the vector
// table.
void SetGlobalMatrix(PassContext& context, GfxDevice& device, int32_t id, const Matrix4x4f& value)
{
    const uint32_t bits = static_cast<uint32_t>(id);
    if (id != -1 && (bits & kFastPropertyTypeMask) == kFastPropertyBuiltinMatrix)
    {
        const uint32_t index = bits & kFastPropertyIndexMask;
        // Copies the sixteen floats in the order the matrix stores them.
        if (index < kBuiltinMatrixParamCount)
            std::copy(value.GetPtr(), value.GetPtr() + 16, device.GetBuiltinParamValues().matrices[index]);
        return;
    }
    context.properties.SetMatrix(id, value, 0);
}

void SetGlobalTexture(PassContext& context, int32_t id, const Texture* texture)
{
    context.properties.SetTexture(id, texture);
}
