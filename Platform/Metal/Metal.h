#pragma once
// The Metal stand-in: a device that keeps buffers and textures in CPU memory and really executes
// what command buffers carry (render-pass load, store and resolve actions, blit copies, mipmap
// generation) on a completion thread of its own, in commit order. Only what the back end calls is
// here, with the names it uses. What the device answers (name, feature sets, sample counts, system
// version, whether the framework is there at all) comes from MetalStandInConfig. Objects are
// reference counted (MTLRef: a strong reference); everything may be used from any thread, and a
// texture's storage is guarded so the completion thread and the CPU never tear a copy.
#include "Runtime/Core/Threads/Mutex.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

template <class T> using MTLRef = std::shared_ptr<T>;

// Pixel formats by their numbers (only those the back end names).
enum MTLPixelFormat : uint32_t
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatRG8Unorm = 30,
    MTLPixelFormatRG8Unorm_sRGB = 31,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatR32Sint = 53,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Unorm = 60,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRGB9E5Float = 93,
    MTLPixelFormatRG32Sint = 103,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Unorm = 110,
    MTLPixelFormatRGBA16Uint = 113,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Sint = 123,
    MTLPixelFormatRGBA32Float = 125,
    MTLPixelFormatGBGR422 = 240,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
};

// Storage of one pixel format: a block of blockWidth x blockHeight pixels takes bytesPerBlock.
struct MTLPixelFormatInfo
{
    uint32_t blockWidth, blockHeight, bytesPerBlock;
    bool renderable; // may be a render-pass attachment
    bool unorm8;     // 8-bit unsigned normalised channels (box filter and resolve average bytes)
    bool float32;    // 32-bit float channels
    bool float16;    // 16-bit float channels
};
// False for a format the stand-in does not know.
bool MTLGetPixelFormatInfo(uint32_t format, MTLPixelFormatInfo& info);

enum MTLTextureType : uint32_t
{
    MTLTextureType1D = 0,
    MTLTextureType2D = 2,
    MTLTextureType2DArray = 3,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureType3D = 7,
};

enum MTLTextureUsage : uint32_t
{
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
    MTLTextureUsagePixelFormatView = 16,
};

enum MTLLoadAction : uint32_t
{
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

enum MTLStoreAction : uint32_t
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
    MTLStoreActionStoreAndMultisampleResolve = 3,
};

enum MTLCommandBufferStatus : uint32_t
{
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
};

// iOS feature sets: GPU family 2 v1, family 3 v1, family 3 v2 (and family 1 v1 = 0).
enum
{
    MTLFeatureSet_iOS_GPUFamily1_v1 = 0,
    MTLFeatureSet_iOS_GPUFamily2_v1 = 1,
    MTLFeatureSet_iOS_GPUFamily3_v1 = 4,
    MTLFeatureSet_iOS_GPUFamily3_v2 = 7,
};

struct MTLOrigin
{
    uint32_t x = 0, y = 0, z = 0;
};
struct MTLSize
{
    uint32_t width = 0, height = 0, depth = 0;
};
struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};
inline MTLRegion MTLRegionMake2D(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return {{x, y, 0}, {width, height, 1}};
}
struct MTLClearColor
{
    double red = 0, green = 0, blue = 0, alpha = 1;
};

// What the stand-in answers. Changed by tests and, for the player, from the platform settings;
// devices made before a change keep what they were made with.
struct MetalStandInConfig
{
    bool frameworkPresent = false;
    std::string deviceName = "Stand-in GPU";
    // Which of the feature sets 1 (family 2), 4 (family 3) and 7 (family 3 v2) are supported.
    bool family2 = true, family3 = true, family3v2 = true;
    bool answersSampleCountQuery = true;
    // Bit n: sample count n accepted (1 always is).
    uint32_t sampleCountMask = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
    std::string systemVersion = "10.0";
    uint32_t maxTextureSize = 4096;
    // Class names the framework lacks (so that creation can be shown to fail).
    std::vector<std::string> missingClasses;
    // Whether the texture descriptor class declares the "usage" property.
    bool textureUsageProperty = true;
    // Off: draws are encoded and recorded only (benchmarks of the encoding path).
    bool executeDraws = true;
};
void SetMetalStandInConfig(const MetalStandInConfig& config);
MetalStandInConfig GetMetalStandInConfig();

// The framework bundle: whether it loads, and its classes by name (the sixteen descriptor classes
// and the texture descriptor's properties).
bool MetalFrameworkLoaded();
struct MTLClass
{
    const char* name;
};
// Null when the framework is absent or lacks the class.
const MTLClass* MTLClassNamed(const char* name);
bool MTLClassHasProperty(const MTLClass* cls, const char* property);
// The loaded framework bundle as native code reaches it: its path and its classes by name. One
// object for the process; null when the framework is absent.
struct NSBundle
{
    const char* bundlePath() const { return "/System/Library/Frameworks/Metal.framework"; }
    const MTLClass* classNamed(const char* name) const { return MTLClassNamed(name); }
};
const NSBundle* MetalFrameworkBundle();

class MTLDevice;
class MTLCommandBuffer;

class MTLBuffer
{
  public:
    MTLBuffer(size_t length, uint32_t options);
    void* contents() { return m_Bytes.data(); }
    size_t length() const { return m_Bytes.size(); }
    uint32_t options() const { return m_Options; }
    void setLabel(const char* label) { m_Label = label != nullptr ? label : ""; }
    const std::string& label() const { return m_Label; }

  private:
    std::vector<uint8_t> m_Bytes;
    uint32_t m_Options;
    std::string m_Label;
};

struct MTLTextureDescriptor
{
    MTLTextureType textureType = MTLTextureType2D;
    uint32_t pixelFormat = MTLPixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;
    uint32_t usage = 1; // shader read
    static MTLTextureDescriptor texture2DDescriptorWithPixelFormat(uint32_t pixelFormat, uint32_t width,
                                                                   uint32_t height, bool mipmapped);
};

class MTLTexture
{
  public:
    explicit MTLTexture(const MTLTextureDescriptor& descriptor);
    MTLTextureType textureType() const { return m_Desc.textureType; }
    uint32_t pixelFormat() const { return m_Desc.pixelFormat; }
    uint32_t width() const { return m_Desc.width; }
    uint32_t height() const { return m_Desc.height; }
    uint32_t depth() const { return m_Desc.depth; }
    uint32_t mipmapLevelCount() const { return m_Desc.mipmapLevelCount; }
    uint32_t sampleCount() const { return m_Desc.sampleCount; }
    uint32_t arrayLength() const { return m_Desc.arrayLength; }
    uint32_t usage() const { return m_Desc.usage; }
    const MTLTextureDescriptor& descriptor() const { return m_Desc; }
    void setLabel(const char* label);
    std::string label() const;

    // Regions are in pixels of the level; rows of compressed formats are rows of blocks.
    void replaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage);
    void replaceRegion(const MTLRegion& region, uint32_t level, const void* bytes, size_t bytesPerRow)
    {
        replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
    }
    void getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const MTLRegion& region, uint32_t level,
                  uint32_t slice) const;
    void getBytes(void* bytes, size_t bytesPerRow, const MTLRegion& region, uint32_t level) const
    {
        getBytes(bytes, bytesPerRow, 0, region, level, 0);
    }

    // Execution helpers of the command buffers (whole storage of one slice and level, samples
    // interleaved per pixel). Any thread; they take the storage lock.
    void FillLevel(uint32_t level, uint32_t slice, const void* pixelValue, size_t pixelBytes);
    std::vector<uint8_t> ReadLevel(uint32_t level, uint32_t slice) const;
    void WriteLevel(uint32_t level, uint32_t slice, const std::vector<uint8_t>& bytes);
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    uint32_t LevelDepth(uint32_t level) const;
    uint32_t SliceCount() const;

    // A view's parent and the level and slice of it the view shows (null for a texture of its
    // own). Views are read by draws only, which the stand-in records without running.
    const MTLRef<MTLTexture>& parentTexture() const { return m_Parent; }
    uint32_t parentRelativeLevel() const { return m_ParentLevel; }
    uint32_t parentRelativeSlice() const { return m_ParentSlice; }
    friend MTLRef<MTLTexture> MTLNewTextureView(const MTLRef<MTLTexture>& parent, uint32_t pixelFormat,
                                                MTLTextureType type, uint32_t level, uint32_t slice);

  private:
    MTLRef<MTLTexture> m_Parent;
    uint32_t m_ParentLevel = 0, m_ParentSlice = 0;
    size_t LevelBytes(uint32_t level) const;
    std::vector<uint8_t>& Storage(uint32_t level, uint32_t slice);
    const std::vector<uint8_t>& Storage(uint32_t level, uint32_t slice) const;

    MTLTextureDescriptor m_Desc;
    MTLPixelFormatInfo m_Info;
    mutable Mutex m_Mutex;
    std::string m_Label;
    std::vector<std::vector<uint8_t>> m_Levels; // slice-major: slice * levels + level
};

struct MTLRenderPassAttachmentDescriptor
{
    MTLRef<MTLTexture> texture;
    uint32_t level = 0, slice = 0, depthPlane = 0;
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    MTLStoreAction storeAction = MTLStoreActionDontCare;
    MTLRef<MTLTexture> resolveTexture;
    uint32_t resolveLevel = 0, resolveSlice = 0, resolveDepthPlane = 0;
};
struct MTLRenderPassColorAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    MTLClearColor clearColor;
};
struct MTLRenderPassDepthAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    double clearDepth = 1.0;
};
struct MTLRenderPassStencilAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    uint32_t clearStencil = 0;
};
struct MTLRenderPassDescriptor
{
    MTLRenderPassColorAttachmentDescriptor colorAttachments[8];
    MTLRenderPassDepthAttachmentDescriptor depthAttachment;
    MTLRenderPassStencilAttachmentDescriptor stencilAttachment;
};

struct MTLViewport
{
    double originX, originY, width, height, znear, zfar;
};
struct MTLScissorRect
{
    uint32_t x, y, width, height;
};

class MTLRenderPipelineState;
class MTLDepthStencilState;
class MTLSamplerState;

// Encoders append work to their command buffer; it runs when the buffer completes.
class MTLRenderCommandEncoder
{
  public:
    MTLRenderCommandEncoder(MTLCommandBuffer& owner, const MTLRenderPassDescriptor& descriptor);
    void setViewport(const MTLViewport& viewport)
    {
        m_Viewport = viewport;
        m_ViewportSet = true;
    }
    const MTLViewport& viewport() const { return m_Viewport; }
    void endEncoding();
    const MTLRenderPassDescriptor& descriptor() const { return m_Desc; }

    // Buffer bindings by stage (0 vertex, 1 fragment) and index 0..30; each call is counted.
    struct BufferBinding
    {
        MTLRef<MTLBuffer> buffer;
        size_t offset = 0;
    };
    void setVertexBuffer(const MTLRef<MTLBuffer>& buffer, size_t offset, uint32_t index);
    void setFragmentBuffer(const MTLRef<MTLBuffer>& buffer, size_t offset, uint32_t index);
    const BufferBinding& vertexBuffer(uint32_t index) const { return m_Buffers[0][index < 31 ? index : 30]; }
    const BufferBinding& fragmentBuffer(uint32_t index) const { return m_Buffers[1][index < 31 ? index : 30]; }
    int bufferBindCount() const { return m_BufferBinds; }

    // Render state and draws, recorded as encoded: the last value of each and how often each
    // operation was called (by its name, "setRenderPipelineState" ...). Each draw runs at commit
    // through the executor (MetalDraw.h) with the state it was encoded with; what the executor
    // does not run gives one error per pass naming it, and that draw draws nothing.
    void setRenderPipelineState(const MTLRef<MTLRenderPipelineState>& state);
    void setDepthStencilState(const MTLRef<MTLDepthStencilState>& state);
    void setStencilReferenceValue(uint32_t value);
    void setCullMode(uint32_t mode);
    void setFrontFacingWinding(uint32_t winding);
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setTriangleFillMode(uint32_t mode);
    void setScissorRect(const MTLScissorRect& rect);
    void setVertexTexture(const MTLRef<MTLTexture>& texture, uint32_t index);
    void setFragmentTexture(const MTLRef<MTLTexture>& texture, uint32_t index);
    void setVertexSamplerState(const MTLRef<MTLSamplerState>& sampler, uint32_t index);
    void setFragmentSamplerState(const MTLRef<MTLSamplerState>& sampler, uint32_t index);
    void drawPrimitives(uint32_t type, uint32_t vertexStart, uint32_t vertexCount, uint32_t instanceCount);
    void drawIndexedPrimitives(uint32_t type, uint32_t indexCount, uint32_t indexType,
                               const MTLRef<MTLBuffer>& indexBuffer, size_t indexBufferOffset, uint32_t instanceCount);
    // The indirect forms: the arguments stay in the buffer (recorded as its offset).
    void drawPrimitives(uint32_t type, const MTLRef<MTLBuffer>& indirectBuffer, size_t indirectBufferOffset);
    void drawIndexedPrimitives(uint32_t type, uint32_t indexType, const MTLRef<MTLBuffer>& indexBuffer,
                               size_t indexBufferOffset, const MTLRef<MTLBuffer>& indirectBuffer,
                               size_t indirectBufferOffset);
    struct Recorded
    {
        MTLRef<MTLRenderPipelineState> pipeline;
        MTLRef<MTLDepthStencilState> depthStencil;
        uint32_t stencilReference = 0, cullMode = 0, winding = 0, fillMode = 0;
        float depthBias = 0, slopeScale = 0;
        MTLScissorRect scissor{};
        MTLRef<MTLTexture> textures[2][31];
        MTLRef<MTLSamplerState> samplers[2][16];
        uint32_t lastPrimitive = 0, lastCount = 0, lastInstances = 0;
        size_t lastIndexOffset = 0;
        MTLRef<MTLBuffer> lastIndirectBuffer;
        size_t lastIndirectOffset = 0;
    };
    const Recorded& recorded() const { return m_Recorded; }
    int callCount(const std::string& operation) const;

  private:
    // Operations are counted by their literal's address: the two noted last answer first (a
    // draw's few operations repeat in turn), then the short list.
    void Note(const char* operation)
    {
        for (size_t i : {m_RecentCalls[0], m_RecentCalls[1]})
            if (i < m_Calls.size() && m_Calls[i].first == operation)
            {
                ++m_Calls[i].second;
                return;
            }
        size_t i = 0;
        while (i < m_Calls.size() && m_Calls[i].first != operation)
            ++i;
        if (i == m_Calls.size())
            m_Calls.emplace_back(operation, 0);
        ++m_Calls[i].second;
        m_RecentCalls[1] = m_RecentCalls[0];
        m_RecentCalls[0] = i;
    }
    MTLCommandBuffer& m_Owner;
    MTLRenderPassDescriptor m_Desc;
    MTLViewport m_Viewport{};
    bool m_Ended = false;
    BufferBinding m_Buffers[2][31];
    int m_BufferBinds = 0;
    Recorded m_Recorded;
    std::vector<std::pair<const char*, int>> m_Calls;
    size_t m_RecentCalls[2] = {0, 0};
    bool m_Drew = false;
    bool m_ViewportSet = false, m_ScissorSet = false, m_Execute = true;
    // Draws waiting for the pass's end, run in encoding order; the first failure of each kind
    // is said once per pass.
    std::shared_ptr<std::vector<std::string>> m_DrawErrors = std::make_shared<std::vector<std::string>>();
    void Draw(uint32_t type, uint32_t start, uint32_t count, uint32_t instances, bool indexed, uint32_t indexType,
              const MTLRef<MTLBuffer>& indexBuffer, size_t indexOffset, const MTLRef<MTLBuffer>& indirectBuffer,
              size_t indirectOffset);
};

class MTLBlitCommandEncoder
{
  public:
    explicit MTLBlitCommandEncoder(MTLCommandBuffer& owner) : m_Owner(owner) {}
    void copyFromTexture(const MTLRef<MTLTexture>& source, uint32_t sourceSlice, uint32_t sourceLevel,
                         MTLOrigin sourceOrigin, MTLSize sourceSize, const MTLRef<MTLTexture>& destination,
                         uint32_t destinationSlice, uint32_t destinationLevel, MTLOrigin destinationOrigin);
    void copyFromBuffer(const MTLRef<MTLBuffer>& source, size_t sourceOffset, const MTLRef<MTLBuffer>& destination,
                        size_t destinationOffset, size_t size);
    // Box-filters every level below 0 from the one above (8-bit and float formats).
    void generateMipmapsForTexture(const MTLRef<MTLTexture>& texture);
    void endEncoding() {}

  private:
    MTLCommandBuffer& m_Owner;
};

class CAMetalDrawable;
class MTLCommandQueue;

class MTLCommandBuffer : public std::enable_shared_from_this<MTLCommandBuffer>
{
  public:
    // A buffer committed after its queue went completes at once on the committing thread.
    explicit MTLCommandBuffer(const MTLRef<MTLCommandQueue>& queue) : m_Queue(queue) {}
    void enqueue();
    void commit();
    void waitUntilCompleted();
    MTLCommandBufferStatus status() const;
    void addCompletedHandler(std::function<void(MTLCommandBuffer&)> handler);
    void presentDrawable(const MTLRef<CAMetalDrawable>& drawable);
    MTLRef<MTLRenderCommandEncoder> renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor& descriptor);
    MTLRef<MTLBlitCommandEncoder> blitCommandEncoder();
    int renderEncoderCount() const { return m_RenderEncoders; }
    int blitEncoderCount() const { return m_BlitEncoders; }

    // The encoders' work (runs on the completion thread).
    void AddWork(std::function<void()> work);
    // Completion thread: runs the work, calls `retired` (the queue drops it from its pending count
    // there, so nobody woken by the completion sees it still pending), then marks the status and
    // calls the handlers.
    void Execute(const std::function<void()>& retired = nullptr);

  private:
    std::weak_ptr<MTLCommandQueue> m_Queue;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Completed;
    MTLCommandBufferStatus m_Status = MTLCommandBufferStatusNotEnqueued;
    std::vector<std::function<void()>> m_Work;
    std::vector<std::function<void(MTLCommandBuffer&)>> m_Handlers;
    std::vector<MTLRef<CAMetalDrawable>> m_Drawables;
    int m_RenderEncoders = 0;
    int m_BlitEncoders = 0;
};

// Runs committed command buffers in commit order on its own thread. Tests hold completion to keep
// buffers in flight and release them one at a time.
class MTLCommandQueue : public std::enable_shared_from_this<MTLCommandQueue>
{
  public:
    MTLCommandQueue();
    ~MTLCommandQueue(); // completes whatever is committed, held or not
    MTLCommandQueue(const MTLCommandQueue&) = delete;
    MTLCommandQueue& operator=(const MTLCommandQueue&) = delete;
    MTLRef<MTLCommandBuffer> commandBuffer();

    // Test hooks: while held, committed buffers wait; Release lets n more of them complete.
    void HoldCompletion();
    void ReleaseCompletion(int count);
    void ResumeCompletion();
    // Committed and not yet completed.
    int PendingCount() const;

    void Submit(const MTLRef<MTLCommandBuffer>& buffer);

  private:
    static void* CompletionThread(void* self);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<MTLRef<MTLCommandBuffer>> m_Pending;
    bool m_Held = false;
    int m_Released = 0;
    bool m_Quit = false;
    int m_Running = 0; // a buffer is executing
    struct ThreadHolder;
    std::unique_ptr<ThreadHolder> m_Thread;
};

// newTextureViewWithPixelFormat:textureType:levels:slices: with one level and one slice; null for
// a level or slice outside the parent.
MTLRef<MTLTexture> MTLNewTextureView(const MTLRef<MTLTexture>& parent, uint32_t pixelFormat, MTLTextureType type,
                                     uint32_t level, uint32_t slice);

class MTLLibrary;
class MTLFunction;
class MTLSamplerState;
class MTLRenderPipelineState;
class MTLComputePipelineState;
class MTLDepthStencilState;
struct MTLCompileOptions;
struct MTLSamplerDescriptor;
struct MTLRenderPipelineDescriptor;
struct MTLComputePipelineDescriptor;
struct MTLDepthStencilDescriptor;
struct NSError;

class MTLDevice
{
  public:
    explicit MTLDevice(const MetalStandInConfig& config) : m_Config(config) {}
    const std::string& name() const { return m_Config.deviceName; }
    bool supportsFeatureSet(int featureSet) const;
    bool respondsToSupportsTextureSampleCount() const { return m_Config.answersSampleCountQuery; }
    bool supportsTextureSampleCount(uint32_t count) const;
    const std::string& systemVersion() const { return m_Config.systemVersion; }
    uint32_t maxTextureSize() const { return m_Config.maxTextureSize; }

    MTLRef<MTLBuffer> newBufferWithLength(size_t length, uint32_t options);
    MTLRef<MTLBuffer> newBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    // Null for a descriptor the device refuses (unknown format, a size of 0 or above the limit,
    // more levels than the chain, an unsupported sample count), with one logged error.
    MTLRef<MTLTexture> newTextureWithDescriptor(const MTLTextureDescriptor& descriptor);
    MTLRef<MTLCommandQueue> newCommandQueue();
    // The shader library and sampler states (MetalLibrary.h). A library is null, with *error set,
    // when the source leaves the documented subset; an error may also come beside a library.
    MTLRef<MTLLibrary> newLibraryWithSource(const std::string& source, const MTLCompileOptions& options,
                                            MTLRef<NSError>* error);
    MTLRef<MTLSamplerState> newSamplerStateWithDescriptor(const MTLSamplerDescriptor& descriptor);
    // Null with *error set when a function is missing or not of its stage's kind, or an attribute
    // is described without a format.
    MTLRef<MTLRenderPipelineState> newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor& descriptor,
                                                                        MTLRef<NSError>* error);
    MTLRef<MTLComputePipelineState>
    newComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor& descriptor, MTLRef<NSError>* error);
    MTLRef<MTLDepthStencilState> newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor& descriptor);

    // Live objects the device made (tests check that nothing leaks or grows).
    static int LiveBufferCount();

  private:
    MetalStandInConfig m_Config;
};

// Null unless the framework is present.
MTLRef<MTLDevice> MTLCreateSystemDefaultDevice();

// The layer of a view: its drawables are CPU textures of the drawable size. Presenting hands the
// pixels (RGBA8, top row first) to the layer's present handler on the completion thread.
class CAMetalDrawable
{
  public:
    CAMetalDrawable(const MTLRef<MTLTexture>& texture, class CAMetalLayer& layer) : m_Texture(texture), m_Layer(layer)
    {
    }
    const MTLRef<MTLTexture>& texture() const { return m_Texture; }
    void Present();

  private:
    MTLRef<MTLTexture> m_Texture;
    CAMetalLayer& m_Layer;
};

class CAMetalLayer
{
  public:
    using PresentHandler = std::function<void(const uint8_t* rgbaTopFirst, int width, int height)>;
    void setDevice(const MTLRef<MTLDevice>& device) { m_Device = device; }
    const MTLRef<MTLDevice>& device() const { return m_Device; }
    void setPixelFormat(uint32_t format) { m_PixelFormat = format; }
    uint32_t pixelFormat() const { return m_PixelFormat; }
    void setFramebufferOnly(bool only) { m_FramebufferOnly = only; }
    bool framebufferOnly() const { return m_FramebufferOnly; }
    void setDrawsAsynchronously(bool value) { m_DrawsAsynchronously = value; }
    void setPresentsWithTransaction(bool value) { m_PresentsWithTransaction = value; }
    // Device RGB components.
    void setBackgroundColor(float red, float green, float blue, float alpha)
    {
        m_Background[0] = red;
        m_Background[1] = green;
        m_Background[2] = blue;
        m_Background[3] = alpha;
    }
    void setDrawableSize(uint32_t width, uint32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    uint32_t drawableWidth() const { return m_Width; }
    uint32_t drawableHeight() const { return m_Height; }
    // Null without a device or with an empty size.
    MTLRef<CAMetalDrawable> nextDrawable();
    void SetPresentHandler(PresentHandler handler);
    void Deliver(const MTLTexture& texture);
    int PresentedCount() const;

  private:
    MTLRef<MTLDevice> m_Device;
    uint32_t m_PixelFormat = MTLPixelFormatBGRA8Unorm;
    bool m_FramebufferOnly = true;
    bool m_DrawsAsynchronously = false;
    bool m_PresentsWithTransaction = false;
    float m_Background[4] = {0, 0, 0, 0};
    uint32_t m_Width = 0, m_Height = 0;
    mutable std::mutex m_Mutex;
    PresentHandler m_Handler;
    int m_Presented = 0;
};

// Compares "a.b.c" system versions numerically: true when version >= minimum.
bool MetalSystemVersionAtLeast(const std::string& version, const char* minimum);
