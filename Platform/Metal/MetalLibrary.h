#pragma once
// The stand-in's shader library: newLibraryWithSource:options:error: checks source against the
// shading-language subset of README.md (declarations, statements, expressions, every name resolved)
// and answers a library of its entry points, or an error with the line and its text. Sampler states
// and their descriptors beside it.
#include "Platform/Metal/Metal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum MTLFunctionType
{
    MTLFunctionTypeVertex = 1,
    MTLFunctionTypeFragment = 2,
    MTLFunctionTypeKernel = 3,
};

struct MTLCompileOptions
{
    bool fastMathEnabled = true;
    void setFastMathEnabled(bool enabled) { fastMathEnabled = enabled; }
};

// What a failed compile answers: the description names the failure, the reason holds
// "line N: what" and the offending line's text.
struct NSError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
    int line = 0;
};

// The checked source a library's functions run from (kernels only, MetalLibrary.cpp).
struct MetalProgramImage;

class MTLFunction
{
  public:
    MTLFunction(std::string name, MTLFunctionType type, std::shared_ptr<const MetalProgramImage> image = nullptr)
        : m_Name(std::move(name)), m_Type(type), m_Image(std::move(image))
    {
    }
    const std::string& name() const { return m_Name; }
    MTLFunctionType functionType() const { return m_Type; }
    const std::shared_ptr<const MetalProgramImage>& image() const { return m_Image; }

  private:
    std::string m_Name;
    MTLFunctionType m_Type;
    std::shared_ptr<const MetalProgramImage> m_Image;
};

class MTLLibrary
{
  public:
    struct Entry
    {
        std::string name;
        MTLFunctionType type;
    };
    explicit MTLLibrary(std::vector<Entry> entries, std::shared_ptr<const MetalProgramImage> image = nullptr)
        : m_Entries(std::move(entries)), m_Image(std::move(image))
    {
    }
    // Null when the source has no entry point of that name.
    MTLRef<MTLFunction> newFunctionWithName(const char* name) const;
    const std::vector<Entry>& entries() const { return m_Entries; }

  private:
    std::vector<Entry> m_Entries;
    std::shared_ptr<const MetalProgramImage> m_Image;
};

enum MTLSamplerMinMagFilter
{
    MTLSamplerMinMagFilterNearest = 0,
    MTLSamplerMinMagFilterLinear = 1,
};
enum MTLSamplerMipFilter
{
    MTLSamplerMipFilterNotMipmapped = 0,
    MTLSamplerMipFilterNearest = 1,
    MTLSamplerMipFilterLinear = 2,
};
enum MTLSamplerAddressMode
{
    MTLSamplerAddressModeClampToEdge = 0,
    MTLSamplerAddressModeRepeat = 2,
};

struct MTLSamplerDescriptor
{
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilterNotMipmapped;
    uint32_t maxAnisotropy = 1;
    void setMaxAnisotropy(uint32_t anisotropy) { maxAnisotropy = anisotropy; }
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode rAddressMode = MTLSamplerAddressModeClampToEdge;
    std::string label;
};

class MTLSamplerState
{
  public:
    explicit MTLSamplerState(const MTLSamplerDescriptor& descriptor) : m_Desc(descriptor) {}
    const MTLSamplerDescriptor& descriptor() const { return m_Desc; }
    const std::string& label() const { return m_Desc.label; }

  private:
    MTLSamplerDescriptor m_Desc;
};

// Pipeline and depth-stencil states: descriptors kept as given; creation checks what the stand-in
// needs (both functions of the right kinds, every described attribute with a format).
enum MTLVertexFormat
{
    MTLVertexFormatInvalid = 0,
    MTLVertexFormatUChar2 = 1,
    MTLVertexFormatUChar3 = 2,
    MTLVertexFormatUChar4 = 3,
    MTLVertexFormatUChar4Normalized = 9,
    MTLVertexFormatHalf2 = 25,
    MTLVertexFormatHalf3 = 26,
    MTLVertexFormatHalf4 = 27,
    MTLVertexFormatFloat = 28,
    MTLVertexFormatFloat2 = 29,
    MTLVertexFormatFloat3 = 30,
    MTLVertexFormatFloat4 = 31,
};
enum MTLVertexStepFunction
{
    MTLVertexStepFunctionConstant = 0,
    MTLVertexStepFunctionPerVertex = 1,
};
enum MTLBlendFactor
{
    MTLBlendFactorZero = 0,
    MTLBlendFactorOne = 1,
    MTLBlendFactorSourceColor = 2,
    MTLBlendFactorOneMinusSourceColor = 3,
    MTLBlendFactorSourceAlpha = 4,
    MTLBlendFactorOneMinusSourceAlpha = 5,
    MTLBlendFactorDestinationColor = 6,
    MTLBlendFactorOneMinusDestinationColor = 7,
    MTLBlendFactorDestinationAlpha = 8,
    MTLBlendFactorOneMinusDestinationAlpha = 9,
    MTLBlendFactorSourceAlphaSaturated = 10,
};
enum MTLBlendOperation
{
    MTLBlendOperationAdd = 0,
    MTLBlendOperationSubtract = 1,
    MTLBlendOperationReverseSubtract = 2,
    MTLBlendOperationMin = 3,
    MTLBlendOperationMax = 4,
};
enum MTLStencilOperation
{
    MTLStencilOperationKeep = 0,
    MTLStencilOperationZero = 1,
    MTLStencilOperationReplace = 2,
    MTLStencilOperationIncrementClamp = 3,
    MTLStencilOperationDecrementClamp = 4,
    MTLStencilOperationInvert = 5,
    MTLStencilOperationIncrementWrap = 6,
    MTLStencilOperationDecrementWrap = 7,
};
enum MTLCullMode
{
    MTLCullModeNone = 0,
    MTLCullModeFront = 1,
    MTLCullModeBack = 2,
};
enum MTLPrimitiveType
{
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};
enum MTLCompareFunction
{
    MTLCompareFunctionNever = 0,
    MTLCompareFunctionLess = 1,
    MTLCompareFunctionEqual = 2,
    MTLCompareFunctionLessEqual = 3,
    MTLCompareFunctionGreater = 4,
    MTLCompareFunctionNotEqual = 5,
    MTLCompareFunctionGreaterEqual = 6,
    MTLCompareFunctionAlways = 7,
};

struct MTLVertexAttributeDescriptor
{
    uint32_t format = MTLVertexFormatInvalid;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
    bool used = false;
};
struct MTLVertexBufferLayoutDescriptor
{
    uint32_t stride = 0;
    uint32_t stepFunction = MTLVertexStepFunctionPerVertex;
    uint32_t stepRate = 1;
    bool used = false;
};
struct MTLVertexDescriptor
{
    MTLVertexAttributeDescriptor attributes[31];
    MTLVertexBufferLayoutDescriptor layouts[31];
};

struct MTLRenderPipelineColorAttachmentDescriptor
{
    uint32_t pixelFormat = 0;
    bool blendingEnabled = false;
    uint32_t rgbBlendOperation = 0, alphaBlendOperation = 0;
    uint32_t sourceRGBBlendFactor = 1, destinationRGBBlendFactor = 0;
    uint32_t sourceAlphaBlendFactor = 1, destinationAlphaBlendFactor = 0;
    uint32_t writeMask = 15;
};

struct MTLRenderPipelineDescriptor
{
    MTLRenderPipelineColorAttachmentDescriptor colorAttachments[8];
    int colorAttachmentCount = 0;
    uint32_t depthAttachmentPixelFormat = 0, stencilAttachmentPixelFormat = 0;
    uint32_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    MTLRef<MTLFunction> vertexFunction, fragmentFunction;
    MTLVertexDescriptor vertexDescriptor;
    std::string label;
};

class MTLRenderPipelineState
{
  public:
    explicit MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor) : m_Desc(descriptor) {}
    const MTLRenderPipelineDescriptor& descriptor() const { return m_Desc; }

  private:
    MTLRenderPipelineDescriptor m_Desc;
};

struct MTLComputePipelineDescriptor
{
    MTLRef<MTLFunction> computeFunction;
};
class MTLComputePipelineState
{
  public:
    explicit MTLComputePipelineState(const MTLRef<MTLFunction>& function) : m_Function(function) {}
    const MTLRef<MTLFunction>& function() const { return m_Function; }
    uint32_t maxTotalThreadsPerThreadgroup() const { return 1024; }

  private:
    MTLRef<MTLFunction> m_Function;
};

struct MTLStencilDescriptor
{
    uint32_t stencilCompareFunction = MTLCompareFunctionAlways;
    uint32_t stencilFailureOperation = 0, depthFailureOperation = 0, depthStencilPassOperation = 0;
    uint32_t readMask = 0xFF, writeMask = 0xFF;
};
struct MTLDepthStencilDescriptor
{
    uint32_t depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    bool hasFrontFaceStencil = false, hasBackFaceStencil = false;
    MTLStencilDescriptor frontFaceStencil, backFaceStencil;
    std::string label;
};
class MTLDepthStencilState
{
  public:
    explicit MTLDepthStencilState(const MTLDepthStencilDescriptor& descriptor) : m_Desc(descriptor) {}
    const MTLDepthStencilDescriptor& descriptor() const { return m_Desc; }
    const std::string& label() const { return m_Desc.label; }

  private:
    MTLDepthStencilDescriptor m_Desc;
};

// Compute work: kernels run at commit, in encoding order, on the completion thread, one thread
// after another over the grid. The shader executor runs what the subset's kernels use on
// buffers of scalars and vectors (arithmetic, comparisons, locals, if, for, the math functions,
// swizzles, constructors, indexing of device and constant pointers, constant structs, texture
// read and write); anything else stops the
// dispatch with one error naming it.
class MTLComputeCommandEncoder
{
  public:
    explicit MTLComputeCommandEncoder(MTLCommandBuffer& owner) : m_Owner(owner) {}
    void setComputePipelineState(const MTLRef<MTLComputePipelineState>& state) { m_State = state; }
    void setBuffer(const MTLRef<MTLBuffer>& buffer, size_t offset, uint32_t index);
    // Kernels read and write level 0 of a bound texture (RGBA8, R32 or RGBA32 float).
    void setTexture(const MTLRef<MTLTexture>& texture, uint32_t index);
    // `sample` in a kernel reads level 0 of an RGBA8 texture (no derivatives) through this sampler.
    void setSamplerState(const MTLRef<MTLSamplerState>& sampler, uint32_t index);
    void dispatchThreadgroups(MTLSize groups, MTLSize threadsPerThreadgroup);
    // The group counts are three uint32 read from the buffer when the dispatch runs.
    void dispatchThreadgroupsWithIndirectBuffer(const MTLRef<MTLBuffer>& indirectBuffer, size_t indirectBufferOffset,
                                                MTLSize threadsPerThreadgroup);
    void endEncoding() {}
    int dispatchCount() const { return m_Dispatches; }

  private:
    MTLCommandBuffer& m_Owner;
    MTLRef<MTLComputePipelineState> m_State;
    struct Bound
    {
        MTLRef<MTLBuffer> buffer;
        size_t offset = 0;
    };
    Bound m_Buffers[31];
    MTLRef<MTLTexture> m_Textures[31];
    MTLRef<MTLSamplerState> m_Samplers[16];
    int m_Dispatches = 0;
    void Dispatch(std::function<MTLSize()> groups, MTLSize threadsPerThreadgroup);
};
MTLRef<MTLComputeCommandEncoder> MTLNewComputeCommandEncoder(MTLCommandBuffer& buffer);

// Render stages run by the stand-in's draw executor through the shader executor: struct
// inputs and outputs member by member, constant buffers of structs, textures sampled through a
// hook. Anything else fails with `error` naming it.
struct MetalStageValue
{
    std::string name;
    int width = 4;
    double c[4] = {0, 0, 0, 0};
};
struct MetalStageBindings
{
    const MTLRef<MTLBuffer>* buffers = nullptr; // 31, with their offsets
    const size_t* offsets = nullptr;
    const MTLRef<MTLTexture>* textures = nullptr;      // 31
    const MTLRef<MTLSamplerState>* samplers = nullptr; // 16
    std::function<void(int texture, const MTLSamplerDescriptor& sampler, const double uv[2], double out[4])> sample;
};
// The program-scope and function-scope constexpr samplers of the function's source.
std::vector<MTLSamplerDescriptor> MetalFunctionConstantSamplers(const MTLFunction& function);
// A vertex function's [[stage_in]] attributes (attribute index per member, in member order).
std::vector<int> MetalVertexFunctionAttributes(const MTLFunction& function);
// attributes[n]: attribute n's four components. outputs: the returned struct's members but the
// [[position]] one, which goes to `position`.
bool MetalRunVertexFunction(const MTLFunction& function, const double (*attributes)[4], uint32_t vertexId,
                            uint32_t instanceId, const MetalStageBindings& bindings,
                            std::vector<MetalStageValue>& outputs, double position[4], std::string& error);
// inputs: the interpolated members (by name) of the [[stage_in]] struct; its [[position]] member
// gets `fragCoord`. color: the returned value (colour 0).
bool MetalRunFragmentFunction(const MTLFunction& function, const std::vector<MetalStageValue>& inputs,
                              const double fragCoord[4], const MetalStageBindings& bindings, double color[4],
                              bool& discarded, std::string& error);
