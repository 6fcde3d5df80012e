#pragma once
// Device types shared by the device interface and its back ends.
#include "Runtime/ShaderData/TextureDimension.h"

#include <cstddef>
#include <cstdint>

// Engine-wide texture identifier; 0 is no texture.
struct TextureID
{
    int32_t m_ID = 0;
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const TextureID& other) const { return m_ID == other.m_ID; }
    bool operator!=(const TextureID& other) const { return m_ID != other.m_ID; }
};

typedef TextureDimensionCode TextureDimension;

enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
};

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

enum ShaderType
{
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderTypeCount = 6,
};

struct RectInt
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// One texture bound to a stage: 12 bytes.
struct GfxTextureBinding
{
    int32_t textureID;
    int32_t unit;
    int32_t sampler;
};

struct GfxTextureParams
{
    int32_t filter = 0;
    int32_t wrap = 0;
    int32_t anisotropy = 1;
    float mipBias = 0.0f;
    bool hasMips = false;
    int32_t colorSpace = 0;
    int32_t shadowMode = 0;
};

// Creation description of a GPU buffer: size, then the four fields of its kind.
struct GfxBufferDesc
{
    uint32_t size = 0;
    uint32_t target = 0;
    uint32_t usage = 0;
    uint32_t stride = 0;
    uint32_t flags = 0;
};

// Device-owned GPU buffer; every live one is on its device's intrusive list.
class GfxBuffer
{
  public:
    virtual ~GfxBuffer() {}
    GfxBufferDesc desc;
    GfxBuffer* listPrev = nullptr;
    GfxBuffer* listNext = nullptr;
};

// Base part of every render-surface record; back ends append their own fields.
struct RenderSurfaceBase
{
    int32_t textureID;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t flags;
    int32_t dimension;
    uint8_t loadAction;
    uint8_t storeAction;
    uint8_t colorSurface;
    uint8_t backBuffer;
};
static_assert(sizeof(RenderSurfaceBase) == 32, "surface base record layout");
typedef RenderSurfaceBase* RenderSurfaceHandle;

enum
{
    kMaxSupportedRenderTargets = 8,
    kSurfaceCreateFailed = 0x40,
    kSurfaceLoadDontCare = 2,
};

// One bound render-target setup (the client copies it as one 112-byte block).
struct RenderTargetSetup
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets];
    RenderSurfaceBase* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
    uint32_t flags;
    uint8_t colorLoadAction[kMaxSupportedRenderTargets];
    uint8_t colorStoreAction[kMaxSupportedRenderTargets];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
};
static_assert(sizeof(RenderTargetSetup) == 112, "render-target setup crosses the command stream as 112 bytes");

// Back-end state objects: created and cached by the back end, opaque here.
struct GfxBlendState;
struct GfxDepthState;
struct GfxStencilState;
struct GfxRasterState;
struct GfxBlendDesc;
struct GfxDepthDesc;
struct GfxStencilDesc;
struct GfxRasterDesc;

class VertexDeclaration;
class DynamicVBO;
class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
class ThreadSharedObject;
struct JobFence;
struct GpuProgramOutput;
struct VertexChannelLayout;
struct DrawBuffersRange;
struct GfxDeviceMatrixState;
class SharedTextureData;
struct ImageReference;
struct GpuSkinPoseBuffer;
struct GpuSkinningInfo;
struct ComputeProgramHandle;
namespace Pallastre
{
class SubProgram;
}
struct GeometryJobData;
struct DynamicGeometryJobData;
struct DynamicVBOChunk;

// A whole pass for ApplyPass: what CountSetPassCall, GraphicsHelper::SetShaders and the render-state
// setters take, one entry per shader stage for the programs and their parameters.
struct GfxPassApplication
{
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParameters* params[kShaderTypeCount];
    const ShaderPropertySheet* sheet;
    const ShaderPropertySheet* globalSheet;
    const GfxBlendState* blend;
    const GfxDepthState* depth;
    const GfxRasterState* raster;
    const GfxStencilState* stencil;
    int stencilRef;
    // Without it only the stencil reference is set (SetStencilRef, not SetStencilState).
    bool applyStencilState;
};

// One draw of DrawBuffers: the device's draw record (32 bytes, crosses the command stream as is).
struct DrawBuffersRange
{
    int32_t topology;        // GfxPrimitiveType
    uint32_t firstIndexByte; // into the index buffer
    uint32_t indexCount;     // 0: not indexed
    uint32_t baseVertex;     // added to every index
    uint32_t firstVertex;    // not indexed: the first vertex drawn
    uint32_t vertexCount;
    uint32_t instanceCount; // 0 draws once, not instanced
    uint32_t baseInstance;
};
static_assert(sizeof(DrawBuffersRange) == 32, "draw records are 32 bytes");

// One mesh handed to the device's dynamic batch: its single-stream vertices (see
// TransformVertices), its 16-bit indices and the default-channel flags of the batch layout.
struct DynamicBatchMesh
{
    const uint8_t* vertices;
    int normalOffset;
    int tangentOffset;
    int stride;
    const uint8_t* extra;
    uint64_t extraLayout;
    uint32_t firstVertex;
    uint32_t vertexCount;
    const uint16_t* indices;
    uint32_t indexCount;
    uint64_t transformFlags;
};

// Geometry jobs run on job-system threads. A geometry job receives its GeometryJobOutput; a dynamic
// geometry job receives the records array and its index, the release function the records array.
typedef void (*GeometryJobFunc)(void* output);
typedef void (*DynamicGeometryJobFunc)(void* records, unsigned index);
typedef void (*DynamicGeometryReleaseFunc)(void* records);
typedef JobFence (*DynamicGeometryContinuation)(const JobFence& fence);
typedef void (*DeviceAsyncFunc)(void* record, void* userData);
typedef void (*PluginRenderCallback)(int eventID);
typedef uint32_t GeometryJobHandle;
typedef uint32_t ComputeBufferID;
