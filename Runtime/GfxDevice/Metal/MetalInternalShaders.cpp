/*
 * Draws the device's two built-in quads: one copies a texture into an output texture, the other
 * clears parts of a pass that is already open. The blit encodes straight to Metal in a pass of its
 * own, so the caller's encoder is ended first, and its Prepare must have stored the target before
 * Blit runs. The clear goes through the device's ordinary state and immediate-draw calls instead,
 * so it records what is bound, draws, and binds it again. Both compile their shaders on first use
 * and keep them.
 */
#include "Runtime/GfxDevice/Metal/MetalInternalShaders.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/TextureDimension.h"

#include <algorithm>
#include <cstring>

// One float4 attribute carries both the clip-space position (xy) and the texture coordinate (zw),
// matching the single attribute Prepare describes. The names vprog and fshader are looked up as
// strings there, so they must change together.
const char* const kMetalBlitSource = R"(#include <metal_stdlib>
using namespace metal;
struct BlitIn
{
    float4 position [[attribute(0)]];
};
struct BlitOut
{
    float4 position [[position]];
    float2 uv;
};
vertex BlitOut vprog(BlitIn in [[stage_in]])
{
    BlitOut out;
    out.position = float4(in.position.xy, 0.0, 1.0);
    out.uv = in.position.zw;
    return out;
}
constexpr sampler blitSampler(address::clamp_to_edge, filter::linear);
fragment half4 fshader(BlitOut in [[stage_in]], texture2d<half> tex [[texture(0)]])
{
    return tex.sample(blitSampler, in.uv);
}
)";

// The order of the matrices in Globals_Type fixes the byte offsets that
// ClearProgramsMetal::Prepare registers. Each product is a sum of matrix columns scaled by the
// vector's components, first to world space, then to clip space.
const char* const kMetalClearSource = R"(#include <metal_stdlib>
using namespace metal;
struct Globals_Type
{
    float4 hlslcc_mtx4x4tarvo_ObjectToWorld[4];
    float4 hlslcc_mtx4x4tarvo_MatrixVP[4];
};
struct Mtl_VertexIn
{
    float4 POSITION0 [[attribute(0)]];
    half4 COLOR0 [[attribute(1)]];
};
struct Mtl_VertexOut
{
    float4 mtl_Position [[position]];
    half4 COLOR0;
};
vertex Mtl_VertexOut mtlClearVertexShader(Mtl_VertexIn input [[stage_in]],
                                          constant Globals_Type& Globals [[buffer(0)]])
{
    Mtl_VertexOut output;
    float4 u_xlat0 = input.POSITION0.yyyy * Globals.hlslcc_mtx4x4tarvo_ObjectToWorld[1];
    u_xlat0 = Globals.hlslcc_mtx4x4tarvo_ObjectToWorld[0] * input.POSITION0.xxxx + u_xlat0;
    u_xlat0 = Globals.hlslcc_mtx4x4tarvo_ObjectToWorld[2] * input.POSITION0.zzzz + u_xlat0;
    u_xlat0 = u_xlat0 + Globals.hlslcc_mtx4x4tarvo_ObjectToWorld[3];
    float4 u_xlat1 = u_xlat0.yyyy * Globals.hlslcc_mtx4x4tarvo_MatrixVP[1];
    u_xlat1 = Globals.hlslcc_mtx4x4tarvo_MatrixVP[0] * u_xlat0.xxxx + u_xlat1;
    u_xlat1 = Globals.hlslcc_mtx4x4tarvo_MatrixVP[2] * u_xlat0.zzzz + u_xlat1;
    output.mtl_Position = Globals.hlslcc_mtx4x4tarvo_MatrixVP[3] * u_xlat0.wwww + u_xlat1;
    output.COLOR0 = input.COLOR0;
    return output;
}
fragment half4 mtlClearFragmentShader(Mtl_VertexOut input [[stage_in]])
{
    return input.COLOR0;
}
)";

namespace
{
// Four corners of x, y, u, v. Clip-space y points up while v points down, so the top left corner
// (-1, 1) reads uv (0, 0) and the bottom left (-1, -1) reads (0, 1).
const float kQuad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// Two triangles sharing the diagonal between corners 0 and 2; Blit draws exactly these six
// indices.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
constexpr uint32_t kBlitTriangles = 3; // MTLPrimitiveTypeTriangle
} // namespace

MTLRef<MTLBuffer> NewMetalBuffer(MTLDevice& device, const void* bytes, size_t length)
{
    return bytes != nullptr ? device.newBufferWithBytes(bytes, length, 0) : device.newBufferWithLength(length, 0);
}

bool BlitProgramMetal::Prepare(MTLDevice& device, const MTLRef<MTLTexture>& targetTexture)
{
    // The two functions mark the one-time setup as done. When the library fails to compile they
    // stay null, so the next call tries again.
    if (vertexFunction == nullptr || fragmentFunction == nullptr)
    {
        MTLRef<MTLLibrary> library = NewMetalLibrary(device, kMetalBlitSource, std::strlen(kMetalBlitSource), true);
        if (library == nullptr)
            return false;
        vertexFunction = library->newFunctionWithName("vprog");
        fragmentFunction = library->newFunctionWithName("fshader");
        vertexBuffer = NewMetalBuffer(device, kQuad, sizeof(kQuad));
        indexBuffer = NewMetalBuffer(device, kQuadIndices, sizeof(kQuadIndices));
        vertexDescriptor = MTLVertexDescriptor();
        // One float4 at offset 0 of buffer 0. The 16-byte stride below is four floats, so the 16
        // floats of kQuad give four vertices.
        vertexDescriptor.attributes[0] = {MTLVertexFormatFloat4, 0, 0, true};
        vertexDescriptor.layouts[0] = {16, MTLVertexStepFunctionPerVertex, 1, true};
    }
    if (vertexFunction == nullptr || fragmentFunction == nullptr || targetTexture == nullptr)
        return false;
    // Only the last pipeline is kept. Two targets in a row with one pixel format share it and just
    // swap the target; formats A, B, A build three times.
    if (target != nullptr && target->pixelFormat() == targetTexture->pixelFormat() && pipelineBuilds > 0)
    {
        target = targetTexture;
        return true;
    }
    // A Metal pipeline is tied to the pixel format of its colour attachment, so the format comes
    // from the target about to be drawn into.
    MTLRenderPipelineDescriptor desc;
    desc.sampleCount = 1;
    desc.colorAttachmentCount = 1;
    desc.colorAttachments[0].pixelFormat = targetTexture->pixelFormat();
    desc.vertexFunction = vertexFunction;
    desc.fragmentFunction = fragmentFunction;
    desc.vertexDescriptor = vertexDescriptor;
    desc.label = "Final Blit";
    MTLRef<NSError> error;
    pipeline = device.newRenderPipelineStateWithDescriptor(desc, &error);
    ++pipelineBuilds;
    if (error != nullptr)
        PrintErrorToConsole("Metal: Error creating pipeline state: %s\n%s\n", error->localizedDescription.c_str(),
                            error->localizedFailureReason.c_str());
    target = targetTexture;
    return true;
}

MTLRef<MTLTexture> BlitProgramMetal::Blit(GfxDeviceMetal& device, const MTLRef<MTLTexture>& source,
                                          uint32_t sourceSlice, uint32_t sourceLevel, uint32_t targetSlice,
                                          uint32_t targetLevel)
{
    // The target is the one the last Prepare stored; without it there is nothing to draw into.
    if (source == nullptr || target == nullptr)
        return nullptr;
    MTLRef<MTLTexture> read = source;
    // The fragment shader takes a plain 2D texture and samples its base level. Any other slice,
    // level or texture type is therefore wrapped in a 2D view, where for example level 1 of slice
    // 2 appears as level 0 of a single image.
    if (sourceSlice != 0 || sourceLevel != 0 || source->textureType() != MTLTextureType2D)
    {
        if (!GetGraphicsCaps().metalHasTextureViews)
        {
            PrintToConsole("Metal: device doesn't support creating texture view with specific slice and level, "
                           "skipping blit\n");
            return nullptr;
        }
        read = MTLNewTextureView(source, source->pixelFormat(), MTLTextureType2D, sourceLevel, sourceSlice);
        if (read == nullptr)
            return nullptr;
    }
    // A command buffer can have only one open encoder, so the device's current one must end before
    // the blit starts its own.
    device.EndRenderEncoder();
    device.EnsureCommandBuffer();
    const MTLRef<MTLCommandBuffer>& buffer = device.GetCurrentCommandBuffer();
    if (buffer == nullptr)
        return nullptr;
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].slice = targetSlice;
    pass.colorAttachments[0].level = targetLevel;
    // The quad covers the whole attachment, so loading its old contents would be wasted work.
    pass.colorAttachments[0].loadAction = MTLLoadActionDontCare;
    pass.colorAttachments[0].storeAction = MTLStoreActionStore;
    MTLRef<MTLRenderCommandEncoder> encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setCullMode(MTLCullModeNone);
    encoder->setVertexBuffer(vertexBuffer, 0, 0);
    encoder->setFragmentTexture(read, 0);
    encoder->drawIndexedPrimitives(kBlitTriangles, 6, 0, indexBuffer, 0, 1);
    encoder->endEncoding();
    return read;
}

void BlitProgramMetal::BlitTextureID(GfxDeviceMetal& device, TextureID texture)
{
    Blit(device, device.GetTexture(texture), 0, 0, 0, 0);
}

bool ClearProgramsMetal::Prepare(MTLDevice& device)
{
    // The vertex program marks the set as ready, so the parameters and channel bindings below are
    // made once for it.
    if (vertex != nullptr)
        return true;
    const size_t length = std::strlen(kMetalClearSource);
    const struct
    {
        int stage;
        const char* entry;
        GpuProgramMetal** slot;
    } programs[] = {{kMetalStageVertex, "mtlClearVertexShader", &vertex},
                    {kMetalStageFragment, "mtlClearFragmentShader", &fragment}};
    for (const auto& p : programs)
    {
        GpuProgramMetal* program = TARVO_NEW(GpuProgramMetal, kMemGfxDevice)();
        if (!program->InitWithStage(device, p.stage, p.entry, kMetalClearSource, length))
        {
            TARVO_DELETE(program, kMemGfxDevice);
            continue;
        }
        program->SetName("Hidden/InternalClearMetal");
        *p.slot = program;
    }
    if (vertex == nullptr)
        return false;
    vertexParams = TARVO_NEW(GpuProgramParameters, kMemGfxDevice)();
    fragmentParams = TARVO_NEW(GpuProgramParameters, kMemGfxDevice)();
    GpuValueGroup globals;
    globals.nameID = -1;
    // Two 4x4 float matrices of 64 bytes each: object-to-world at offset 0 and view-projection at
    // 64, as in Globals_Type. Binding 0 is the shader's buffer(0).
    globals.size = 128;
    globals.binding = 0;
    globals.mode = 2; // filled by the engine, not from material properties
    vertexParams->constantBuffers.push_back(std::move(globals));
    AddMatrixParam(*vertexParams, "tarvo_ObjectToWorld", 0, 0, 0, 4, 4, 0, 1, nullptr);
    AddMatrixParam(*vertexParams, "tarvo_MatrixVP", 64, 0, 0, 4, 4, 0, 1, nullptr);
    FinalizeParameters(*vertexParams);
    // The fragment parameters hold no entries, because the fragment shader reads nothing but the
    // interpolated colour.
    FinalizeParameters(*fragmentParams);
    // These attribute numbers must match Mtl_VertexIn: POSITION0 is attribute 0 and COLOR0 is
    // attribute 1.
    vertex->SetChannelAttribute(kShaderChannelVertex, 0);
    vertex->SetChannelAttribute(kShaderChannelColor, 1);
    return true;
}

// Runs in a fixed order: record the device's state, bind the clear programs and matrices, choose
// states from the flags, draw, then restore. If the programs cannot be prepared it returns before
// touching the device.
void ClearProgramsMetal::ClearWithQuad(GfxDeviceMetal& device, uint32_t flags, const float color[4])
{
    if (!Prepare(device.GetMetalDevice()))
        return;
    // 1. What the quad changes.
    const GfxBlendState* blend = device.m_Blend;
    const GfxDepthState* depth = device.m_Depth;
    const GfxStencilState* stencil = device.m_Stencil;
    const GfxRasterState* raster = device.m_Raster;
    const int stencilRef = device.GetStencilRef();
    // Paired with the Restore near the end; a return added between the two would leave the clear's
    // constants in place.
    device.m_Constants.Save();
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParameters* params[kShaderTypeCount];
    // Only the pointers are copied, so the bound programs and parameters must outlive the draw to
    // be bound again afterwards.
    std::memcpy(programs, device.m_Programs, sizeof(programs));
    std::memcpy(params, device.m_Params, sizeof(params));

    // 2. The clear programs with their per-draw values.
    GpuProgram* clearPrograms[kShaderTypeCount] = {};
    const GpuProgramParameters* clearParams[kShaderTypeCount] = {};
    clearPrograms[kShaderVertex] = vertex;
    clearParams[kShaderVertex] = vertexParams;
    clearPrograms[kShaderFragment] = fragment;
    clearParams[kShaderFragment] = fragmentParams;
    const bool wireframe = device.GetWireframe();
    // In wireframe mode only the quad's edges would be filled, not its area.
    device.SetWireframe(false);
    const Matrix4x4f world = device.GetWorldMatrix(), view = device.GetViewMatrix(),
                     projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    // Maps x and y from 0..1 onto the full viewport, so the quad's corners can be plain zeros and
    // ones. The view looks along negative z, so with the far distance at 100 the vertices at z =
    // -100 lie on the far plane.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // Needed after the setters, since the combined matrix written below is read from the device's
    // built-in values.
    device.UpdateViewProjectionMatrix();
    GraphicsHelper::SetShaders(device, clearPrograms, clearParams, nullptr);
    // The quad's view-projection goes into its block now: the draw writes only what changed since.
    device.WriteBuiltinMatrix(
        5, *reinterpret_cast<const Matrix4x4f*>(device.GetBuiltinParamValues().matrices[kBuiltinMatrixViewProj]));

    // 3. States by the flags.
    GfxBlendDesc blendDesc = MakeOpaqueBlendDesc();
    // With colour not requested, a zero write mask on every target keeps the quad from touching
    // it. Flags 6, for instance, writes depth and stencil only.
    if ((flags & 1u) == 0)
        for (GfxBlendTargetDesc& target : blendDesc.targets)
            target.writeMask = 0;
    // Compare function 8 always passes, so geometry already nearer than the far plane cannot
    // reject the quad. Depth is written only with flag 2.
    const GfxDepthDesc depthDesc{static_cast<uint8_t>((flags & 2u) != 0 ? 1 : 0), 8};
    GfxStencilDesc stencilDesc = {};
    stencilDesc.enabled = (flags & 4u) != 0 ? 1 : 0;
    // Full masks let the clear reach all eight stencil bits. Front and back faces get the same
    // settings, so the quad's winding does not matter.
    stencilDesc.readMask = stencilDesc.writeMask = 255;
    stencilDesc.frontFunc = stencilDesc.backFunc = 8;
    stencilDesc.frontPass = stencilDesc.backPass = 1;
    const GfxRasterDesc rasterDesc = {};
    device.SetBlendState(device.CreateBlendState(blendDesc));
    device.SetDepthState(device.CreateDepthState(depthDesc));
    device.SetStencilState(device.CreateStencilState(stencilDesc), 0);
    device.SetRasterState(device.CreateRasterState(rasterDesc));

    // 5. The quad.
    device.ImmediateBegin(kPrimitiveQuads, channelMask);
    // Set once ahead of the four vertices, so the interpolated colour is the same across the quad.
    device.ImmediateColor(color[0], color[1], color[2], color[3]);
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();

    // 6. Back as it was.
    // Invalidated first: invalidation forgets the stencil reference, which is restored after.
    device.SetWireframe(wireframe);
    device.InvalidateState();
    device.SetShadersOnRenderThread(programs, params, nullptr);
    device.SetBlendState(blend);
    device.SetDepthState(depth);
    device.SetStencilState(stencil, stencilRef);
    device.SetRasterState(raster);
    device.m_Constants.Restore();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    // Recomputed last, once projection and view are back, so that the combined matrix agrees with
    // them.
    device.UpdateViewProjectionMatrix();
}

// Each pointer is checked, so this also works on a set that was never prepared or only partly
// made. Resetting the struct makes a second call do nothing and lets a later Prepare compile
// again.
void ClearProgramsMetal::Release(GfxDevice& device)
{
    if (vertex != nullptr)
        device.DestroyGpuProgram(vertex);
    if (fragment != nullptr)
        device.DestroyGpuProgram(fragment);
    if (vertexParams != nullptr)
        TARVO_DELETE(vertexParams, kMemGfxDevice);
    if (fragmentParams != nullptr)
        TARVO_DELETE(fragmentParams, kMemGfxDevice);
    *this = ClearProgramsMetal();
}

void SetAttachmentSlice(int dimension, int mipLevel, int cubeFace, int index,
                        MTLRenderPassAttachmentDescriptor& attachment)
{
    attachment.level = 0;
    if (attachment.texture != nullptr)
    {
        // With five levels the last is 4, so a request for 7 gives 4 and -1 gives 0. The inner max
        // keeps the clamp's upper bound from falling below its lower one if the texture reports no
        // levels. Without a texture the level stays 0.
        const int last = static_cast<int>(attachment.texture->mipmapLevelCount()) - 1;
        attachment.level = static_cast<uint32_t>(std::clamp(mipLevel, 0, std::max(last, 0)));
    }
    // Both selectors are cleared first, so a reused descriptor keeps nothing from an earlier
    // surface; dimensions not handled below stay at 0 in both. A 3D texture has no slices, so its
    // index picks a depth plane, while arrays and cubes use the slice.
    attachment.slice = 0;
    attachment.depthPlane = 0;
    if (dimension == kTexDim3D)
        attachment.depthPlane = static_cast<uint32_t>(std::max(index, 0));
    else if (dimension == kTexDim2DArray)
        attachment.slice = static_cast<uint32_t>(std::max(index, 0));
    else if (dimension == kTexDimCUBE)
        attachment.slice = static_cast<uint32_t>(std::clamp(cubeFace, 0, 5));
}
