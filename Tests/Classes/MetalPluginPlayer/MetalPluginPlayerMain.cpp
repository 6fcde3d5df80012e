// tarvo-player with a test rendering plug-in. The plug-in finds the engine only through the plug-in
// registry: the graphics interface's device events, then on Metal the Metal interface. At the end
// of every frame (after the cameras and the GUI, before the present) the player sends it a render
// event; on the device's thread it draws a red quad over clip space x -0.9..-0.5, y 0.5..0.9
// through the current encoder, with a pipeline of its own for the pass's formats.
#include "Classes/PlayerMain.h"
#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalLibrary.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxPluginEvents.h"
#include "Runtime/GfxDevice/Metal/GraphicsMetalInterface.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Scripting/PluginInterfaceRegistry.h"

#include <cstdio>

namespace
{
constexpr int kDrawQuadEvent = 1;
constexpr int32_t kRendererMetal = 16;

const char* const kQuadSource = R"(#include <metal_stdlib>
using namespace metal;
struct VIn
{
    float4 position [[attribute(0)]];
};
struct VOut
{
    float4 position [[position]];
};
vertex VOut quadVertex(VIn in [[stage_in]])
{
    VOut out;
    out.position = in.position;
    return out;
}
fragment half4 quadFragment(VOut in [[stage_in]])
{
    return half4(1.0, 0.0, 0.0, 1.0);
}
)";
// Two triangles as six unindexed vertices, each row being x, y, z, w. With w at 1 the perspective
// divide changes nothing, and z 0.5 lies inside Metal's 0..1 clip depth.
const float kQuad[6][4] = {{-0.9f, 0.5f, 0.5f, 1}, {-0.5f, 0.5f, 0.5f, 1}, {-0.9f, 0.9f, 0.5f, 1},
                           {-0.5f, 0.5f, 0.5f, 1}, {-0.5f, 0.9f, 0.5f, 1}, {-0.9f, 0.9f, 0.5f, 1}};

// One instance holds everything the callbacks share, since they are plain functions with no
// context argument. The MTLRef members are made when first needed by a draw and dropped at device
// shutdown; the raw interface pointers come from the registry and are not released here.
struct Plugin
{
    PluginGraphicsInterface* graphics = nullptr;
    GraphicsMetalInterface* metal = nullptr;
    PlayerLoopStep endOfFrame = nullptr;
    MTLRef<MTLLibrary> library;
    MTLRef<MTLRenderPipelineState> pipeline;
    uint32_t pipelineFormats[3] = {};
    MTLRef<MTLDepthStencilState> depthStencil;
    MTLRef<MTLBuffer> vertices;
    int quadsDrawn = 0;
} g_Plugin;

// An attachment without a texture gives 0, Metal's invalid format, which tells the pipeline that
// the pass has no such attachment.
uint32_t FormatOf(const MTLRef<MTLTexture>& texture)
{
    return texture != nullptr ? texture->pixelFormat() : 0;
}

// Leaves in g_Plugin a pipeline for the pass's formats, or returns false if the library or the
// pipeline cannot be made. Metal wants a pipeline's attachment formats to match the encoder's
// pass, so changed formats build a new pipeline, while the library, depth state and vertices are
// kept. The caller must first check that color attachment 0 has a texture, because its sample
// count is read here.
bool MakePipeline(MTLDevice& device, const MTLRenderPassDescriptor& pass)
{
    const uint32_t formats[3] = {FormatOf(pass.colorAttachments[0].texture), FormatOf(pass.depthAttachment.texture),
                                 FormatOf(pass.stencilAttachment.texture)};
    if (g_Plugin.pipeline != nullptr && formats[0] == g_Plugin.pipelineFormats[0] &&
        formats[1] == g_Plugin.pipelineFormats[1] && formats[2] == g_Plugin.pipelineFormats[2])
        return true;
    MTLRef<NSError> error;
    if (g_Plugin.library == nullptr)
        g_Plugin.library = device.newLibraryWithSource(kQuadSource, MTLCompileOptions(), &error);
    if (g_Plugin.library == nullptr)
        return false;
    MTLRenderPipelineDescriptor desc;
    desc.vertexFunction = g_Plugin.library->newFunctionWithName("quadVertex");
    desc.fragmentFunction = g_Plugin.library->newFunctionWithName("quadFragment");
    desc.colorAttachments[0].pixelFormat = formats[0];
    desc.colorAttachmentCount = 1;
    desc.depthAttachmentPixelFormat = formats[1];
    desc.stencilAttachmentPixelFormat = formats[2];
    desc.sampleCount = pass.colorAttachments[0].texture->sampleCount();
    desc.vertexDescriptor.attributes[0] = {MTLVertexFormatFloat4, 0, 0, true};
    desc.vertexDescriptor.layouts[0] = {sizeof(kQuad[0]), MTLVertexStepFunctionPerVertex, 1, true};
    g_Plugin.pipeline = device.newRenderPipelineStateWithDescriptor(desc, &error);
    // The formats are stored even when the pipeline came back null; the null test at the top still
    // makes the next event try again.
    for (int i = 0; i < 3; ++i)
        g_Plugin.pipelineFormats[i] = formats[i];
    if (g_Plugin.depthStencil == nullptr)
        g_Plugin.depthStencil = device.newDepthStencilStateWithDescriptor(MTLDepthStencilDescriptor());
    if (g_Plugin.vertices == nullptr)
        g_Plugin.vertices = device.newBufferWithBytes(kQuad, sizeof(kQuad), 0);
    return g_Plugin.pipeline != nullptr;
}

// Draws into the encoder the engine already has open, so it neither creates nor ends one.
void OnRenderEvent(int eventID)
{
    if (eventID != kDrawQuadEvent || g_Plugin.metal == nullptr)
        return;
    MTLDevice* device = g_Plugin.metal->MetalDevice();
    MTLRenderCommandEncoder* encoder = g_Plugin.metal->CurrentCommandEncoder();
    if (device == nullptr || encoder == nullptr || encoder->descriptor().colorAttachments[0].texture == nullptr)
    {
        std::fprintf(stderr, "metal plug-in: no encoder to draw into\n");
        return;
    }
    if (!MakePipeline(*device, encoder->descriptor()))
    {
        std::fprintf(stderr, "metal plug-in: no pipeline for the pass\n");
        return;
    }
    encoder->setRenderPipelineState(g_Plugin.pipeline);
    encoder->setDepthStencilState(g_Plugin.depthStencil);
    encoder->setCullMode(MTLCullModeNone);
    encoder->setVertexBuffer(g_Plugin.vertices, 0, 0);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 6, 1);
    if (++g_Plugin.quadsDrawn == 1)
        std::printf("metal plug-in: drew its first quad\n");
}

// Stands in the loop's table for the step it displaced and runs that step first, so its work
// precedes the event. The device check matters because this step stays in the table after a device
// shutdown.
void EndOfFrameStep()
{
    if (g_Plugin.endOfFrame != nullptr)
        g_Plugin.endOfFrame();
    if (IsGfxDeviceCreated())
        GetGfxDevice().SendPluginEvent(kDrawQuadEvent);
}

void OnDeviceEvent(int eventType)
{
    // Shutdown unregisters the render callback before clearing what it uses. MakePipeline makes
    // the released objects again for a later device, and the stored formats need no clearing
    // because a null pipeline never counts as a match.
    if (eventType == kGfxDeviceEventShutdown)
    {
        UnregisterPluginRenderEventCallback(&OnRenderEvent);
        g_Plugin.metal = nullptr;
        g_Plugin.pipeline.reset();
        g_Plugin.library.reset();
        g_Plugin.depthStencil.reset();
        g_Plugin.vertices.reset();
        return;
    }
    if (eventType != kGfxDeviceEventInitialize || g_Plugin.graphics->GetRenderer() != kRendererMetal)
        return;
    g_Plugin.metal = static_cast<GraphicsMetalInterface*>(
        GetPluginInterfaceRegistry()->GetInterfaceSplit(kGraphicsMetalInterfaceHigh, kGraphicsMetalInterfaceLow));
    if (g_Plugin.metal == nullptr)
    {
        std::fprintf(stderr, "metal plug-in: no Metal interface\n");
        return;
    }
    std::printf("metal plug-in: took the Metal interface\n");
    RegisterPluginRenderEventCallback(&OnRenderEvent);
    // Made at start-up, before the device: the plug-in's event follows the frame's end-of-frame calls.
    PlayerLoopStep& step = GetPlayerLoopStepTable().steps[kStepDelayedCallsEndOfFrame];
    // A second initialize event finds EndOfFrameStep already in the slot. Saving it again would
    // make endOfFrame point at EndOfFrameStep itself, which would then call itself without end.
    if (step != &EndOfFrameStep)
    {
        g_Plugin.endOfFrame = step;
        step = &EndOfFrameStep;
    }
}

// The graphics pointer has to be set before the callback is registered, since OnDeviceEvent reads
// the renderer through it on an initialize event.
void LoadPlugin()
{
    g_Plugin.graphics = static_cast<PluginGraphicsInterface*>(
        GetPluginInterfaceRegistry()->GetInterfaceSplit(kPluginGraphicsInterfaceHigh, kPluginGraphicsInterfaceLow));
    g_Plugin.graphics->RegisterDeviceEventCallback(&OnDeviceEvent);
}
} // namespace

int main(int argc, char** argv)
{
    return RunPlayerMain(argc, argv, "tarvo-metal-plugin-player", &LoadPlugin);
}
