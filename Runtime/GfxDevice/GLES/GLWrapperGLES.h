#pragma once
// The one object through which the OpenGL ES back end calls GL: the resolved entry points, the
// context level and capability block, the enum tables, and a cache of GL state that skips
// redundant calls. Only the thread that owns the current GL context uses it; there is no locking.
#include "Runtime/GfxDevice/GLES/GLEnumTablesGLES.h"
#include "Runtime/GfxDevice/GLES/GLFunctionTable.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstddef>
#include <cstdint>

typedef uintptr_t PlatformContextGLES;
constexpr PlatformContextGLES kNoPlatformContext = static_cast<PlatformContextGLES>(0xDEADDEADDEADDEADull);
constexpr uint32_t kInvalidGLName = 0xFFFFFFFF;

// A framebuffer or vertex-array name with the context that made it: such names mean nothing in
// another context.
struct GLObjectHandle
{
    uint32_t name = 0;
    PlatformContextGLES context = 0xFFFFFFFF;

    bool operator==(const GLObjectHandle& other) const { return name == other.name && context == other.context; }
    bool operator!=(const GLObjectHandle& other) const { return !(*this == other); }
    static GLObjectHandle Invalid() { return GLObjectHandle{kInvalidGLName, kNoPlatformContext}; }
};

// The current GL context of the calling thread as a platform handle, or kNoPlatformContext.
PlatformContextGLES GetCurrentPlatformContextGLES();

enum GLEnableCapability
{
    kGLBlend = 0,
    kGLCullFace = 1,
    kGLDepthTest = 4,
    kGLDither = 5,
    kGLMultisample = 8,
    kGLPolygonOffsetFill = 9,
    kGLPolygonOffsetLine = 10,
    kGLRasterizerDiscard = 11,
    kGLSampleAlphaToCoverage = 12,
    kGLScissorTest = 13,
    kGLStencilTest = 14,
    kGLTextureCubeMapSeamless = 15,
};

enum GLBufferTargetIndex
{
    kGLElementArrayBufferIndex = 0,
    kGLArrayBufferIndex = 1,
    kGLCopyWriteBufferIndex = 2,
    kGLCopyReadBufferIndex = 3,
    kGLDispatchIndirectBufferIndex = 4,
    kGLDrawIndirectBufferIndex = 5,
    kGLUniformBufferBase = 6,
    kGLStorageBufferBase = 70,
    kGLAtomicCounterBufferBase = 94,
    kGLBufferBindingCount = 102,
};

constexpr int kGLMaxTextureUnits = 32;
constexpr int kGLMaxVertexAttributes = 15;

class GLWrapperGLES
{
  public:
    GLWrapperGLES();
    ~GLWrapperGLES();
    GLWrapperGLES(const GLWrapperGLES&) = delete;
    GLWrapperGLES& operator=(const GLWrapperGLES&) = delete;

    // Start-up on the thread that owns the context; the level may be lowered to what the context
    // offers. Fills the capability record (the device passes the engine's, GetGraphicsCaps(); without
    // one the wrapper keeps a record of its own). Then ResetState puts GL and the cache into a known
    // state.
    void Init(int& level, GraphicsCaps* caps = nullptr);
    void LoadEntryPoints(int level);
    bool HasExtension(const char* name) const;
    // Level 1: the extension string; others: " name" per extension. Caller frees with TARVO_FREE
    // (kMemGfxDevice); null when there is none.
    char* GetExtensionList() const;
    const char* GetDriverString(int which) const;
    void Submit(int kind);
    PlatformContextGLES GetContext() const { return m_Context; }
    bool SetContext(PlatformContextGLES context);
    void SetObjectLabel(int kind, uint32_t name, const char* label);
    void GetObjectLabel(int kind, uint32_t name, int bufferSize, int* length, char* label);

    int GetLevel() const { return m_Level; }
    GraphicsCaps& Caps() { return *m_Caps; }
    const GraphicsCaps& Caps() const { return *m_Caps; }
    const GLEnumTablesGLES& Tables() const { return m_Tables; }
    // Rebuilds the enum tables from the capability block (after a test changed it).
    void RebuildTables() { m_Tables.Build(*m_Caps, m_Level); }
    void SetLevel(int level) { m_Level = level; }

    // The calling thread's wrapper (null on a thread that set none), as GL's current context is the
    // calling thread's. Init makes a wrapper current on its thread; a wrapper must not outlive its
    // being current on another thread (a device clears it when it leaves a thread).
    static GLWrapperGLES* GetCurrent();
    static void SetCurrent(GLWrapperGLES* wrapper);
    // Different for every Init in the process: what GL objects were made on this wrapper's context
    // are kept apart from those of an earlier wrapper that lived at the same address.
    uint64_t GetSerial() const { return m_Serial; }

    GLFunctionTable gl;

    // --- State cache ---
    void ResetState();
    void SetCaching(bool on) { m_Caching = on; }
    bool IsCaching() const { return m_Caching; }
    // The context's own default framebuffer and vertex array (zero names by default).
    void SetDefaultHandles(GLObjectHandle framebuffer, GLObjectHandle vertexArray);

    // The cached comparisons are inline: the draw path makes many redundant calls.
    void Enable(int capability)
    {
        if (!(m_Caching && (m_EnabledCapabilities & (1u << capability))))
            EnableNow(capability);
    }
    void Disable(int capability)
    {
        if (!(m_Caching && !(m_EnabledCapabilities & (1u << capability))))
            DisableNow(capability);
    }
    bool IsEnabledCached(int capability) const { return (m_EnabledCapabilities >> capability) & 1u; }
    void SetCullMode(int mode)
    {
        if (!(m_Caching && m_CullMode == mode))
            SetCullModeNow(mode);
    }
    void SetWireframe(bool on);
    void SetClipDistances(uint32_t mask);
    void SetPatchVertices(int count);
    // description: 12 engine bytes (enabled, read mask, write mask, -, front func/pass/fail/zfail,
    // back func/pass/fail/zfail); compared by pointer and reference whether or not caching is on.
    void SetStencilState(const uint8_t* description, uint32_t reference);

    void UseProgram(uint32_t program, bool usesPatches)
    {
        if (!(m_Caching && m_CurrentProgram == program))
            UseProgramNow(program, usesPatches);
    }
    uint32_t GetCurrentProgram() const { return m_CurrentProgram; }

    void ActiveTexture(int unit)
    {
        if (!(m_Caching && m_ActiveUnit == unit))
            ActiveTextureNow(unit);
    }
    // Cached on the name of the active unit only: the same name with another target is not rebound.
    void BindTexture(uint32_t texture, uint32_t target)
    {
        if (!(m_Caching && static_cast<unsigned>(m_ActiveUnit) < kGLMaxTextureUnits &&
              m_UnitTextures[m_ActiveUnit] == texture))
            BindTextureNow(texture, target);
    }
    void BindTextureOnUnit(int unit, uint32_t texture, uint32_t target)
    {
        ActiveTexture(unit);
        BindTexture(texture, target);
    }
    void DeleteTexture(uint32_t& texture);
    void BindSampler(int unit, uint32_t sampler);
    int GetActiveUnit() const { return m_ActiveUnit; }
    uint32_t GetUnitTexture(int unit) const { return m_UnitTextures[unit]; }
    uint32_t GetUnitTarget(int unit) const { return m_UnitTargets[unit]; }

    // Returns the GL target used (every buffer but Mali's goes through the one upload target).
    uint32_t BindBuffer(uint32_t buffer, int targetIndex)
    {
        const int index = m_Caps->glesUsesMaliWorkarounds ? targetIndex : m_Caps->glesBufferCopyMode;
        if (m_Caching && m_BufferBindings[index] == buffer)
            return m_Tables.GetBufferTarget(index);
        return BindBufferNow(buffer, index);
    }
    void UnbindBuffer(int targetIndex);
    void BindElementBuffer(uint32_t buffer)
    {
        if (!(m_Caching && m_BufferBindings[kGLElementArrayBufferIndex] == buffer))
            BindElementBufferNow(buffer);
    }
    void BindUniformBuffer(int point, uint32_t buffer);
    void BindStorageBuffer(int point, uint32_t buffer);
    void BindAtomicCounterBuffer(int point, uint32_t buffer);
    void DeleteBuffer(uint32_t& buffer);
    uint32_t GetBufferBinding(int index) const { return m_BufferBindings[index]; }

    GLObjectHandle GenVertexArray();
    void BindVertexArray(GLObjectHandle handle);
    bool IsVertexArray(GLObjectHandle handle);
    void SetVertexAttrib(int index, uint32_t buffer, int kind, int components, int vertexFormat, int stride,
                         const void* pointer);
    void DisableVertexAttrib(int index);

    GLObjectHandle GenFramebuffer();
    void BindFramebuffer(int index, GLObjectHandle handle);
    GLObjectHandle GetBoundFramebuffer(int index) const { return m_Framebuffers[index & 1]; }
    void DeleteFramebuffer(GLObjectHandle& handle, GLObjectHandle fallback);
    bool CheckFramebufferStatus(GLObjectHandle handle);
    void SetDrawBuffers(int count, const uint32_t* buffers);
    uint32_t CreateRenderbuffer(int samples, int formatRow, int width, int height);
    void DeleteRenderbuffer(uint32_t& name);
    struct Rect
    {
        int x, y, width, height;
    };
    void BlitFramebuffer(GLObjectHandle source, int readBuffer, GLObjectHandle destination, GLObjectHandle temporary,
                         const Rect& sourceRect, const Rect& destinationRect, int maskIndex);
    void Blit(GLObjectHandle source, int readBuffer, GLObjectHandle destination, int width, int height, int maskIndex);
    void GetFramebufferBits(int32_t bits[10]);
    int32_t GetInteger(uint32_t pname);

    void DrawArrays(int topology, int first, int count, int instances);
    void DrawElements(int topology, size_t byteOffset, int count, int baseVertex, int instances);
    void Clear(uint32_t mask, const float color[4], bool alphaOnly, int stencil, float depth);
    void DrawArraysIndirect(int topology, uint32_t argumentBuffer, size_t byteOffset);
    void DrawElementsIndirect(int topology, uint32_t argumentBuffer, size_t byteOffset);
    void Dispatch(uint32_t x, uint32_t y, uint32_t z);
    void DispatchIndirect(uint32_t argumentBuffer, size_t byteOffset);

    // Counts the calls that may write pixels of an attachment or change what draws land in: draws,
    // dispatches, clears, blits, texture and renderbuffer storage and uploads, framebuffer binds,
    // context switches and state resets. An equal count means no such call came in between; GL work
    // done outside the wrapper that writes pixels notes itself with NoteWrite.
    uint64_t GetWriteCount() const { return m_WriteCount; }
    void NoteWrite() { ++m_WriteCount; }

    // --- Diagnostics ---
    bool CheckErrors(const char* prefix, const char* file, int line);

    // --- Shaders and programs (stages: 0 vertex ... 4 fragment, 5 compute) ---
    uint32_t CompileShader(int stage, const char* source);
    bool CheckShader(uint32_t& shader);
    void DeleteShader(uint32_t& shader);
    uint32_t CreateProgram(uint32_t vertex, uint32_t hull, uint32_t domain, uint32_t geometry, uint32_t fragment);
    void LinkProgram(uint32_t program);
    bool CheckProgram(uint32_t& program);
    void DeleteProgram(uint32_t& program);
    uint32_t CreateComputeProgram(uint32_t shader);

    // --- Textures and samplers (dimensions 2 2D, 3 3D, 4 cube, 5 array, 6 cube array, 7 buffer) ---
    uint32_t GenTexture();
    uint32_t CreateTexture(uint32_t target, int formatRow, int mipCount, int width, int height, int depth);
    // `immutable` asks for immutable storage whatever the row says (an image binding needs it).
    int CreateTextureStorage(uint32_t texture, uint32_t target, int formatRow, int mipCount, int width, int height,
                             int depth, bool immutable = false);
    static int GetUsableMipCount(int formatRow, uint32_t formatFlags, int dimension, int mipCount);
    bool CreateSparseTexture(uint32_t target, int formatRow, int mipCount, int width, int height, int* tileWidth,
                             int* tileHeight, int* firstTailLevel);
    void CommitTexturePages(uint32_t target, int level, int x, int y, int z, int width, int height, int depth,
                            bool commit);
    void CreateTextureBuffer(uint32_t texture, int formatRow, uint32_t buffer);
    void SetTextureSamplerParams(uint32_t target, int filter, int wrap, int anisotropy, bool hasMipMaps,
                                 int compareMode, float mipBias, bool skipSRGBDecode);
    void SetTextureSwizzle(uint32_t target, int swizzleIndex);
    void UploadTextureImage(uint32_t texture, uint32_t target, int faceOrSlice, int formatRow, int level, int width,
                            int height, int depth, size_t imageSize, const void* data);
    void UploadTextureSubImage(uint32_t texture, uint32_t target, int formatRow, int level, int x, int y, int z,
                               int width, int height, int depth, size_t imageSize, const void* data);
    void CopyTextureImage(uint32_t source, uint32_t sourceTarget, int sourceLevel, int sourceX, int sourceY,
                          int sourceZ, uint32_t destination, uint32_t destinationTarget, int destinationLevel,
                          int destinationX, int destinationY, int destinationZ, int sliceCount, int mipCount, int width,
                          int height, int depth);
    void GenerateMipmaps(uint32_t texture, uint32_t target);
    uint32_t CreateSampler(int filter, int wrap, int anisotropy);
    void DeleteSampler(uint32_t& sampler);
    uint32_t GetTextureTargetOf(int dimension, uint32_t texture) const;

    // --- Buffers ---
    uint32_t CreateBuffer(int targetIndex, size_t size, const void* data, uint32_t usage);
    uint32_t BufferData(uint32_t buffer, int targetIndex, size_t size, const void* data, uint32_t usage);
    void BufferSubData(uint32_t buffer, int targetIndex, size_t offset, size_t size, const void* data);
    void* MapBufferRange(uint32_t buffer, int targetIndex, size_t offset, size_t length, uint32_t access);
    void UnmapBuffer(uint32_t buffer, int targetIndex);
    void FlushMappedBufferRange(uint32_t buffer, int targetIndex, size_t offset, size_t length);
    void CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                           size_t size);
    void ClearBuffer(uint32_t buffer, int targetIndex, size_t size);

  private:
    void EnableNow(int capability);
    void DisableNow(int capability);
    void SetCullModeNow(int mode);
    void UseProgramNow(uint32_t program, bool usesPatches);
    void ActiveTextureNow(int unit);
    void BindTextureNow(uint32_t texture, uint32_t target);
    uint32_t BindBufferNow(uint32_t buffer, int resolvedIndex);
    void BindElementBufferNow(uint32_t buffer);
    uint32_t ContextName(const GLObjectHandle& handle) const;
    int ResolveTargetIndex(int targetIndex) const;
    // Binds texture on the active unit, remembering what was there.
    struct SavedBinding
    {
        uint32_t texture, target;
    };
    SavedBinding BindForWork(uint32_t texture, uint32_t target);
    void RestoreBinding(const SavedBinding& saved);

    GraphicsCaps m_OwnCaps;
    GraphicsCaps* m_Caps = &m_OwnCaps;
    GLEnumTablesGLES m_Tables;
    int m_Level = 0;

    uint32_t m_CurrentProgram = 0;
    bool m_ProgramUsesPatches = false;
    GLObjectHandle m_Framebuffers[2];
    uint32_t m_BufferBindings[kGLBufferBindingCount] = {};
    GLObjectHandle m_CurrentVertexArray;
    struct AttribRecord
    {
        const void* pointer;
        uint32_t stride;
        uint32_t buffer;
        uint8_t format;
        bool operator==(const AttribRecord& o) const
        {
            return pointer == o.pointer && stride == o.stride && buffer == o.buffer && format == o.format;
        }
    };
    AttribRecord m_Attribs[kGLMaxVertexAttributes] = {};
    GLObjectHandle m_DefaultVertexArray;
    GLObjectHandle m_DefaultFramebuffer = GLObjectHandle{0, kNoPlatformContext};
    bool m_DefaultHandlesSet = false;
    uint32_t m_EnabledAttribs = 0;
    int m_CullMode = 0;
    int m_PatchVertices = 0;
    const uint8_t* m_StencilState = nullptr;
    uint32_t m_StencilReference = 0;
    uint32_t m_EnabledCapabilities = 0;
    bool m_Wireframe = false;
    uint32_t m_ClipDistances = 0;
    int m_ActiveUnit = 0;
    uint32_t m_UnitTextures[kGLMaxTextureUnits] = {};
    uint32_t m_UnitTargets[kGLMaxTextureUnits] = {};
    uint32_t m_UnitSamplers[kGLMaxTextureUnits] = {};
    PlatformContextGLES m_Context = kNoPlatformContext;
    uint64_t m_Serial = 0;
    bool m_Caching = false;
    uint64_t m_WriteCount = 0;
};
