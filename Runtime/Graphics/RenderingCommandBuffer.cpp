// In this file: recording commands; event lists.

#include "Runtime/Graphics/RenderingCommandBuffer.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDrawing.h"
#include "Runtime/GfxDevice/InstancingLayout.h"
#include "Runtime/GfxDevice/MeshBatchData.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// Parameter records, byte for byte as the stream holds them (offsets from the record's start).
namespace
{
// Replays a recorded stream of rendering commands on the graphics device and keeps lists of such
// buffers per event. ExecuteCommandBuffer walks the stream, where a 4-byte code precedes each
// parameter record, and checks a record's extent before RunDrawCommand or RunCommand copies it out
// and acts on it. Draws with a material go through ForEachSelectedPass, and render target
// references through ResolveRenderTarget. Temporaries and material data taken during replay stay
// held until ReleaseExecutionResources. CommandBufferEventLists holds a reference on each buffer,
// with a pass mask that decides when it runs.
struct DrawRendererRecord
{
    int32_t renderer, material;
    uint32_t packed; // low 16 bits sub-mesh (signed), high 16 bits pass (0xFFFF every pass)
};
struct DrawMeshRecord
{
    float matrix[16];
    int32_t mesh, material;
    int16_t subMesh, pass;
    // Index into m_PropertyBlocks, or -1 for none. It sits at offset 76 (64 + 4 + 4 + 2 + 2), a
    // number RecordBlockIndex repeats, so moving a field here means changing it there too.
    int32_t block;
};
struct DrawProceduralRecord
{
    float matrix[16];
    int32_t material, pass, topology, vertexCount, instanceCount, block;
};
// Agrees with DrawProceduralRecord in its first 76 bytes (matrix, material, pass, topology) and in
// block at offset 84. RunDrawCommand relies on this when it takes the common fields of either
// command from the direct layout.
struct DrawProceduralIndirectRecord
{
    float matrix[16];
    int32_t material, pass, topology;
    uint32_t args, argsOffset;
    int32_t block;
};
// Has no matrix: the instances come from the property block, so a record without a block draws
// nothing.
struct DrawMeshInstancedRecord
{
    int32_t mesh, material;
    int16_t subMesh, pass;
    int32_t block;
};
struct DrawMeshInstancedIndirectRecord
{
    int32_t mesh, material;
    int16_t subMesh, pass;
    uint32_t args, argsOffset;
    int32_t block;
};
// The payload starts right behind these 12 bytes. byteCount is its length, which
// CountedRecordBytes adds when the walk steps over the record.
struct ComputeValueHeader
{
    int32_t shader, name, byteCount; // the bytes follow
};
struct ComputeTextureRecord
{
    int32_t shader, kernel, name;
    RenderTargetRef texture;
};
struct ComputeBufferRecord
{
    int32_t shader, kernel, name;
    uint32_t buffer;
};
struct DispatchComputeRecord
{
    int32_t shader, kernel, x, y, z;
    uint32_t args, argsOffset; // args 0: a direct dispatch
};
// The two raw pointers need 8-byte alignment, which is why HoldsPointers names this command. The
// stream holds plain addresses, so both buffers must still exist when the record is replayed.
struct CopyCountRecord
{
    const ComputeBuffer *source, *destination;
    uint32_t offset, padding;
};
struct SetRenderTargetRecord
{
    RenderTargetRef target;
    int32_t mip, face, slice;
};
// The size is fixed: the three arrays have room for eight targets whatever count says, giving 4 +
// 96 + 12 + 12 = 124 bytes. Entry i of the three arrays together describes target i by instance
// ID, type and name.
struct SetRenderTargetMultiRecord
{
    int32_t count;
    int32_t colorIDs[8], colorTypes[8], colorNames[8];
    RenderTargetRef depth;
    int32_t mip, face, slice;
};
struct ViewportRecord
{
    int32_t x, y, width, height;
};
struct CopyTextureRecord
{
    RenderTargetRef source;
    int32_t sourceElement, sourceMip, sourceX, sourceY, width, height;
    RenderTargetRef destination;
    // The mode decides how much of the record is used: 1 the whole textures, 2 one element, 3 one
    // element and mip, 4 a rectangle. Other modes copy nothing, and unused fields still take up
    // their space.
    int32_t destinationElement, destinationMip, destinationX, destinationY, mode;
};
struct BlitRecord
{
    RenderTargetRef source, destination;
    int32_t material;
    int16_t pass, padding;
};
struct ClearRecord
{
    float color[4];
    uint32_t flags;
    float depth;
    uint32_t stencil;
};
// The desc array follows the first eight fields of RenderTextureDesc in order, so index 4 is the
// colour format and index 5 the depth format. The stored form of RenderTexture has those two the
// other way round.
struct GetTempRTRecord
{
    int32_t name;
    int32_t desc[8];
    int32_t vrUsage;
    uint32_t flags;
    int32_t filterMode;
    // Non-zero lets the device's stereo state at replay decide the VR usage instead of the
    // recorded value.
    uint8_t followStereo, padding[3];
};
struct GlobalFloatRecord
{
    int32_t name;
    float value;
};
struct GlobalVectorRecord
{
    int32_t name;
    float value[4];
};
struct GlobalMatrixRecord
{
    int32_t name;
    float value[16];
};
struct GlobalTextureRecord
{
    int32_t name;
    RenderTargetRef texture;
};
struct GlobalBufferRecord
{
    int32_t name, buffer;
};
// Here count is in elements, not bytes: 4, 16 or 64 bytes each for floats, vectors and matrices.
struct GlobalArrayHeader
{
    int32_t name, count;
};
// Both matrices take up their space even when a flag is zero; only the flagged ones are applied.
struct ViewProjectionRecord
{
    float projection[16], view[16];
    uint8_t hasProjection, hasView, padding[2];
};
struct ShadowSamplingRecord
{
    RenderTargetRef target;
    int32_t mode;
};
struct DepthBiasRecord
{
    float bias, slopeBias;
};
struct KeywordRecord
{
    int32_t index;
    uint8_t enable, padding[3];
};
// The function's address is stored in the stream, hence the 8-byte alignment; the padding rounds
// the record up to 16 bytes.
struct PluginCallbackRecord
{
    PluginRenderCallback callback;
    int32_t eventID, padding;
};
// Replay copies these structs straight out of the stream, while kRecordBytes and RecordBlockIndex
// repeat their sizes and offsets as plain numbers. A changed size in one of the structs listed
// here stops the build before the two can drift apart.
static_assert(sizeof(ComputeValueHeader) == 12 && sizeof(ComputeTextureRecord) == 24 &&
                  sizeof(ComputeBufferRecord) == 16 && sizeof(DispatchComputeRecord) == 28 &&
                  sizeof(CopyCountRecord) == 24 && sizeof(DrawMeshRecord) == 80 && sizeof(DrawProceduralRecord) == 88 &&
                  sizeof(DrawProceduralIndirectRecord) == 88 && sizeof(DrawMeshInstancedRecord) == 16 &&
                  sizeof(DrawMeshInstancedIndirectRecord) == 24 && sizeof(SetRenderTargetMultiRecord) == 124 &&
                  sizeof(CopyTextureRecord) == 68 && sizeof(BlitRecord) == 32 && sizeof(ClearRecord) == 28 &&
                  sizeof(GetTempRTRecord) == 52 && sizeof(ViewProjectionRecord) == 132 &&
                  sizeof(PluginCallbackRecord) == 16,
              "command records keep the stream layout");

// Parameter bytes per code; the counted records (6, 23-25) add their payload to this.
const uint32_t kRecordBytes[kRCCommandCount] = {12, 80, 88, 88, 16, 24, 12, 24, 16, 28,  24, 24, 124, 16, 68, 32, 28,
                                                52, 8,  20, 68, 16, 8,  8,  8,  8,  132, 16, 8,  8,   16, 8,  8};

// Names the codes whose parameters start at the next multiple of 8 instead of directly after the
// code word. For such a code at offset 8 the parameters would begin at 12 and move to 16, and the
// recording side has to pad in the same way.
bool HoldsPointers(int32_t code)
{
    return code == kRCCopyComputeBufferCount || code >= kRCInvokePluginCallback;
}

// Copies the bytes out instead of casting the address, because a record may start at any multiple
// of 4 and a cast would also break the aliasing rules. Record must be trivially copyable, and the
// caller must already know that the bytes exist.
template <typename Record> Record ReadRecord(const uint8_t* bytes)
{
    Record record;
    std::memcpy(&record, bytes, sizeof(record));
    return record;
}

int32_t ReadWord(const uint8_t* bytes)
{
    return ReadRecord<int32_t>(bytes);
}

// The record's size, or false when its count is negative. `bytes` holds at least the fixed part.
bool CountedRecordBytes(int32_t code, const uint8_t* bytes, uint64_t& size)
{
    // Starting from the fixed size means a code without a payload is finished once the switch
    // reaches its default.
    size = kRecordBytes[code];
    int64_t count = 0, element = 0;
    switch (code)
    {
    case kRCSetComputeValueParam:
        // The length is the third word of ComputeValueHeader, at offset 8, and already counts
        // bytes.
        count = ReadWord(bytes + 8), element = 1;
        break;
    case kRCSetGlobalFloatArray:
        // In GlobalArrayHeader the count is the second word, at offset 4, for each of the three
        // array commands.
        count = ReadWord(bytes + 4), element = 4;
        break;
    case kRCSetGlobalVectorArray:
        count = ReadWord(bytes + 4), element = 16;
        break;
    case kRCSetGlobalMatrixArray:
        count = ReadWord(bytes + 4), element = 64;
        break;
    default:
        return true;
    }
    // A negative count has to stop here, since the unsigned product below would turn it into a
    // huge size.
    if (count < 0)
        return false;
    // Computed in 64 bits, so no 32-bit count can wrap it. Two matrices give 8 + 2 * 64 = 136
    // bytes.
    size += static_cast<uint64_t>(count) * static_cast<uint64_t>(element);
    return true;
}

// The property block index a record names, for the records that name one.
bool RecordBlockIndex(int32_t code, const uint8_t* bytes, int32_t& block)
{
    switch (code)
    {
    case kRCDrawMesh:
        block = ReadWord(bytes + 76);
        return true;
    case kRCDrawProcedural:
    case kRCDrawProceduralIndirect:
        // In both procedural records, 64 bytes of matrix and five 4-byte fields come before the
        // block index.
        block = ReadWord(bytes + 84);
        return true;
    case kRCDrawMeshInstanced:
        block = ReadWord(bytes + 12);
        return true;
    case kRCDrawMeshInstancedIndirect:
        block = ReadWord(bytes + 20);
        return true;
    default:
        // The caller's block stays as it was, and the caller skips its range check.
        return false;
    }
}

// The command's name in messages about its passes.
const char* DrawCommandName(int32_t code)
{
    static const char* const kNames[] = {"DrawRenderer",           "DrawMesh",          "DrawProcedural",
                                         "DrawProceduralIndirect", "DrawMeshInstanced", "DrawMeshInstancedIndirect"};
    // Codes 0 to 5 index the table. The one other command that selects passes is the blit.
    return code >= 0 && code <= kRCDrawMeshInstancedIndirect ? kNames[code] : "Blit";
}

// The entries are null until SetCommandBufferObjectHooks runs, so a hook is tested before it is
// called.
CommandBufferObjectHooks g_CommandBufferObjectHooks = {};

Matrix4x4f MatrixFrom(const float values[16])
{
    return Matrix4x4f(values);
}

// Applies the passes a draw command selects (-1 every pass) with the material's shared data and
// calls draw(channels, programs) after each one that applied. Logged once and nothing drawn for a
// pass the sub-shader does not have. The context's keywords come back afterwards.
template <typename Draw>
void ForEachSelectedPass(Material& material, int pass, int32_t command, int extraKeyword, PassContext& context,
                         dynamic_array<SharedMaterialData*>& heldData, Draw&& draw)
{
    // The reference goes into heldData before any early return, so each acquire is matched by a
    // release in ReleaseExecutionResources, and the data stays alive after this function ends.
    SharedMaterialData* data = material.AcquireSharedDataForRender();
    heldData.push_back(data);
    Shader* shader = material.GetShader();
    Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
    Pallastre::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (sub == nullptr)
        return;
    const int passCount = static_cast<int>(sub->passes.size());
    // The only negative value allowed is -1. With three passes, 0 to 2 are accepted while 3 and -2
    // are reported.
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        LogMessageOnce(
            Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, DrawCommandName(command)).c_str(),
            kLogModeError, 0);
        return;
    }
    // The material's keywords and extraKeyword are added to the context's own for these passes
    // only. Without the saved copy, one draw's keywords would reach the commands after it.
    const ShaderKeywordSet saved = context.keywords;
    context.keywords.Or(data->keywords);
    if (extraKeyword >= 0)
        context.keywords.Enable(extraKeyword);
    // With three passes, -1 gives the range 0 to 2 and pass 1 gives 1 to 1. A sub-shader without
    // passes gives 0 to -1, so the loop does not run.
    const int first = pass == -1 ? 0 : pass;
    const int last = pass == -1 ? passCount - 1 : pass;
    for (int p = first; p <= last; ++p)
    {
        // Reset for each pass, because the instanced draw takes a null entry to mean a stage
        // without a program.
        Pallastre::SubProgram* programs[kShaderProgramStageCount] = {};
        const int32_t channels =
            ApplyPassWithSharedData(*data, context, shader, *sub->passes[static_cast<size_t>(p)], p, nullptr, programs);
        // A result of -1 means this pass was not applied; the remaining passes are still tried.
        if (channels != -1)
            draw(static_cast<uint32_t>(channels), programs);
    }
    context.keywords = saved;
}

// Widens a stored 16-bit pass for the range check in ForEachSelectedPass. -1 keeps its meaning of
// every pass, and the other negative values are read as unsigned, so -2 becomes 65534.
int SixteenBitPass(int16_t pass)
{
    return pass == -1 ? -1 : static_cast<int>(static_cast<uint16_t>(pass));
}

enum
{
    kKeywordInstancingOn = 25,
    kKeywordProceduralInstancingOn = 26,
};
} // namespace

void SetCommandBufferObjectHooks(const CommandBufferObjectHooks& hooks)
{
    // Replaces the whole table. An entry left null turns its draws off: without findMesh the mesh
    // commands clear their node, and without prepareRendererNode DrawRenderer does the same.
    g_CommandBufferObjectHooks = hooks;
    NoteSeamInstalled("SetCommandBufferObjectHooks", hooks.findMesh != nullptr && hooks.prepareRendererNode != nullptr);
}

// What one execution of a buffer carries from command to command.
struct RenderingCommandBuffer::Execution
{
    PassContext& context;
    RenderNodeQueue& queue;
    GfxDevice& device;
    // The next node to hand out. It starts at the index Grow returned, and NextNode moves it on.
    int nodeIndex;
    // Set by the two target commands and by the blit. While it is false the final restore leaves
    // the bound targets alone.
    bool targetsChanged = false;
    RenderTexture* shadowTexture = nullptr;
    int shadowFilterMode = 0;
};

namespace
{
// The node of the next node-using command. A stream with more of them than its recorded node count
// gets further nodes instead of writing past the queue.
int NextNode(RenderingCommandBuffer::Execution& run)
{
    const int index = run.nodeIndex++;
    // If the first node is 10 and two were reserved, the queue holds 12. A third command gets
    // index 12, and the queue grows by 12 + 1 - 12 = 1.
    if (index >= run.queue.GetSize())
        run.queue.Grow(index + 1 - run.queue.GetSize());
    return index;
}
} // namespace

namespace
{
// A copy's texture: the one of the instance ID, else what the reference resolves to (null when it
// does not).
Texture* CopyTextureSide(RenderingCommandBuffer& buffer, const RenderTargetRef& ref, const char* label)
{
    // An instance ID that finds a texture wins over type and name and may be any kind of texture;
    // the lookup below yields render textures only.
    if (Texture* texture = PPtr<Texture>(ref.instanceID))
        return texture;
    RenderTexture* resolved = nullptr;
    // Success can still give null, when the reference stands for the back buffer; the copy is then
    // skipped.
    return buffer.ResolveRenderTarget(ref.type, ref.nameID, label, resolved) ? resolved : nullptr;
}
} // namespace

RenderingCommandBuffer::RenderingCommandBuffer(MemLabel label, const char* name)
    : m_Stream(label), m_PropertyBlocks(label), m_MaterialData(label), m_OwnTempRTs(label), m_Name(label),
      m_Label(label)
{
    if (name != nullptr)
        m_Name = name;
}

// Duplicates the stream, node count and name but shares the property blocks, taking one reference
// on each. A later change to a block is therefore seen by both buffers.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : ThreadSharedObject(), m_Stream(other.m_Stream), m_RenderNodeCount(other.m_RenderNodeCount),
      m_PropertyBlocks(other.m_PropertyBlocks), m_MaterialData(other.m_Label), m_OwnTempRTs(other.m_Label),
      m_Name(other.m_Name), m_Label(other.m_Label)
{
    // The copy starts idle: temporaries and material data stay with the buffer that made them, so
    // neither is released twice.
    for (ShaderPropertySheet* block : m_PropertyBlocks)
        if (block != nullptr)
            block->AddRef();
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    // Temporaries and material data must be handed back through their own calls; destroying the
    // arrays would only drop the pointers.
    ReleaseExecutionResources();
    for (ShaderPropertySheet* block : m_PropertyBlocks)
        if (block != nullptr)
            block->Release();
}

// Keeps a reference and returns the index that draw records store. A null block takes up an entry
// too, and replay treats it like no block. Adding the same block twice makes two entries with a
// reference each, matching the destructor's one release per entry.
int RenderingCommandBuffer::AddPropertyBlock(ShaderPropertySheet* block)
{
    if (block != nullptr)
        block->AddRef();
    m_PropertyBlocks.push_back(block);
    return static_cast<int>(m_PropertyBlocks.size()) - 1;
}

// Works only while a list of temporaries is attached: ExecuteCommandBuffer attaches it and
// ReleaseExecutionResources detaches it. If a name was entered twice, the earliest entry is
// returned. A null result for an unknown name is not logged here but by ResolveRenderTarget.
RenderTexture* RenderingCommandBuffer::FindTempRT(int32_t nameID)
{
    if (m_ActiveTempRTs == nullptr)
    {
        FastPropertyName name;
        name.index = nameID;
        ErrorFormat("CommandBuffer %s FindTempRT %s called while command buffer is not setup for execution "
                    "(m_ActiveTempRTs is NULL)",
                    m_Name.c_str(), name.GetName());
        return nullptr;
    }
    for (const CommandBufferTempRT& entry : *m_ActiveTempRTs)
        if (entry.nameID == nameID)
            return entry.texture;
    return nullptr;
}

// Turns a recorded reference into a render texture. The result tells whether the reference was
// understood, not whether a texture was found: true with null stands for the back buffer. Callers
// look up the instance ID first and pass that texture in, because one path here leaves it
// untouched.
bool RenderingCommandBuffer::ResolveRenderTarget(int type, int32_t nameID, const char* label, RenderTexture*& texture)
{
    if (type == kRTRefActiveTarget)
    {
        texture = RenderTexture::GetActive(0);
        return true;
    }
    if (type >= kRTRefCameraTarget && type <= kRTRefLastBuiltin)
    {
        // The range test above makes type a valid index into the table filled at the start of the
        // execution. Null is a proper answer for the camera target, but a failure for the other
        // built-in types.
        texture = m_BuiltinTextures[type];
        if (texture != nullptr || type == kRTRefCameraTarget)
            return true;
        LogMessageOnce(Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", type,
                              m_Name.c_str(), label)
                           .c_str(),
                       kLogModeWarning, 0);
        return false;
    }
    // No name was recorded, so the texture the caller found by instance ID stays, even if it is
    // null.
    if (nameID == -1)
        return true;
    // This overwrites the caller's texture, so a recorded name takes precedence over an instance
    // ID.
    texture = FindTempRT(nameID);
    if (texture != nullptr)
        return true;
    FastPropertyName name;
    name.index = nameID;
    LogMessageOnce(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                          name.GetName(), m_Name.c_str(), label)
                       .c_str(),
                   kLogModeWarning, 0);
    return false;
}

// Ends the hold on what earlier executions took. Only the buffer's own temporaries go back to the
// pool; those in a list passed to ExecuteCommandBuffer are left to whoever owns that list. Both
// arrays end up empty, so a second call releases nothing twice.
void RenderingCommandBuffer::ReleaseExecutionResources()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (const CommandBufferTempRT& entry : m_OwnTempRTs)
        if (pool != nullptr)
            pool->ReleaseTempBuffer(entry.texture);
    m_OwnTempRTs.clear();
    // From here a lookup by name fails until the next execution attaches a list.
    m_ActiveTempRTs = nullptr;
    for (SharedMaterialData* data : m_MaterialData)
        data->Release(kMemMaterial);
    m_MaterialData.clear();
}

// Replays the whole stream once. New temporaries go into tempRTs if given, so buffers executed
// with the same list can find each other's names, and into the buffer's own list otherwise. With
// skipRestore the device stays as the last command left it.
void RenderingCommandBuffer::ExecuteCommandBuffer(PassContext& context, RenderNodeQueue& queue, bool skipRestore,
                                                  CommandBufferTempRTs* tempRTs)
{
    if (m_Stream.empty())
        return;
    m_ActiveTempRTs = tempRTs != nullptr ? tempRTs : &m_OwnTempRTs;
    // Built-in textures from an earlier execution must not be found again. The second fill
    // discards whatever the hook wrote before it returned false.
    std::fill(std::begin(m_BuiltinTextures), std::end(m_BuiltinTextures), nullptr);
    const DrawingCameraHooks& camera = GetDrawingCameraHooks();
    if (camera.getBuiltinRenderTextures == nullptr || !camera.getBuiltinRenderTextures(m_BuiltinTextures))
        std::fill(std::begin(m_BuiltinTextures), std::end(m_BuiltinTextures), nullptr);

    GfxDevice& device = GetGfxDevice();
    float savedBias = 0.0f, savedSlopeBias = 0.0f;
    device.GetGlobalDepthBias(savedBias, savedSlopeBias);
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    RenderSurfaceHandle savedColors[kMaxSupportedRenderTargets] = {};
    RenderSurfaceHandle savedDepth = nullptr;
    // The clamp keeps the loop below and the later rebind inside the fixed arrays.
    const int savedCount =
        std::clamp(device.GetActiveRenderTargets(savedColors, &savedDepth), 0, int(kMaxSupportedRenderTargets));
    RenderTexture* savedTextures[kMaxSupportedRenderTargets] = {};
    // Surfaces alone are not enough: SetActiveSurfaces also takes the texture behind each one,
    // with null for the back buffer.
    for (int i = 0; i < savedCount; ++i)
        savedTextures[i] = RenderTexture::GetActive(i);
    const int savedFace = device.GetActiveCubemapFace();
    const bool savedStencil = context.applyStencilState;
    // The commands run with stencil state applied. The caller's setting returns in the restore
    // block, so skipRestore leaves this true.
    context.applyStencilState = true;

    // Reserves the recorded number of nodes in one step; the value Grow returns is used as the
    // first node's index.
    Execution run{context, queue, device, queue.Grow(m_RenderNodeCount)};
    const uint8_t* stream = m_Stream.data();
    const uint64_t size = m_Stream.size();
    uint64_t offset = 0;
    // Lies just past the last valid code, so a message about the first command shows that nothing
    // came before it.
    int32_t previous = kRCCommandCount;
    while (offset < size)
    {
        // Codes start at multiples of 4, but a payload may end between them: after one that ends
        // at 30, the next code is at 32.
        offset = (offset + 3) & ~uint64_t(3);
        // With fewer than four bytes left the code becomes -1. That bypasses the unknown-code
        // message and fails the intact test instead.
        const int32_t code = offset + 4 <= size ? ReadWord(stream + offset) : -1;
        if (offset + 4 <= size && (code < 0 || code >= kRCCommandCount))
        {
            LogMessageOnce(Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", code,
                                  previous, m_Name.c_str())
                               .c_str(),
                           kLogModeError, 0);
            break;
        }
        uint64_t params = offset + 4;
        if (code >= 0 && HoldsPointers(code))
            params = (params + 7) & ~uint64_t(7);
        uint64_t recordBytes = 0;
        int32_t block = -1;
        // A record cut short, a negative count or an index outside its table ends the walk.
        bool intact = code >= 0 && params + kRecordBytes[code] <= size &&
                      CountedRecordBytes(code, stream + params, recordBytes) && params + recordBytes <= size;
        // The count will index fixed arrays in RunCommand. The unsigned cast rejects negative
        // counts with the same comparison, as -1 becomes 4294967295.
        if (intact && code == kRCSetRenderTargetMulti)
            intact = static_cast<uint32_t>(ReadWord(stream + params)) <= kMaxSupportedRenderTargets;
        // RunCommand passes the index straight to the keyword set, so its range has to be settled
        // here.
        if (intact && code == kRCSetShaderKeyword)
            intact = static_cast<uint32_t>(ReadWord(stream + params)) < kMaxShaderKeywords;
        // -1 means no block. Any other value must name an existing entry, because RunDrawCommand
        // indexes the array without testing the upper end.
        if (intact && RecordBlockIndex(code, stream + params, block))
            intact = block >= -1 && block < static_cast<int32_t>(m_PropertyBlocks.size());
        // The walk cannot resume after damage, since the next record's position depends on this
        // one's size. Commands that already ran keep their effect, and the restore below still
        // takes place.
        if (!intact)
        {
            LogMessageOnce(
                Format("RenderingCommandBuffer: damaged command %d at byte %llu (previous command: %d) in %s", code,
                       static_cast<unsigned long long>(offset), previous, m_Name.c_str())
                    .c_str(),
                kLogModeError, 0);
            break;
        }
        // Draw codes occupy the start of the numbering, and the blit is the one such command
        // further along.
        if (code <= kRCDrawMeshInstancedIndirect || code == kRCBlit)
            RunDrawCommand(run, code, stream + params);
        else
            RunCommand(run, code, stream + params);
        // Advances by the checked size, not by what the command read, so a command that gave up
        // early does not upset the walk.
        offset = params + recordBytes;
        previous = code;
    }

    // Global shader properties and keywords set by the buffer are not among the things put back;
    // they stay in the context for later rendering.
    if (!skipRestore)
    {
        if (run.shadowTexture != nullptr)
        {
            run.shadowTexture->SetShadowSamplingMode(0);
            run.shadowTexture->SetFilterMode(run.shadowFilterMode);
        }
        // Comes before the matrices are written, so the saved matrices stand whatever the rebind
        // does to them.
        if (run.targetsChanged && savedCount > 0)
            RenderTexture::SetActiveSurfaces(savedCount, savedColors, savedDepth, savedTextures, 0, savedFace, 0, 0);
        context.applyStencilState = savedStencil;
        device.SetGlobalDepthBias(savedBias, savedSlopeBias);
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        device.SetWorldMatrix(savedWorld);
    }
}

// Runs the draws and the blit. The walk has already checked that the record is complete and its
// block index valid. A draw that cannot run gives up its own work only, and the buffer goes on.
void RenderingCommandBuffer::RunDrawCommand(Execution& run, int32_t code, const uint8_t* record)
{
    GfxDevice& device = run.device;
    PassContext& context = run.context;
    const CommandBufferObjectHooks& hooks = g_CommandBufferObjectHooks;
    // Gives null both for -1 and for an entry that was added as a null block.
    auto blockAt = [this](int32_t index)
    { return index >= 0 ? m_PropertyBlocks[static_cast<size_t>(index)] : nullptr; };
    auto findMesh = [&hooks](int32_t id) { return hooks.findMesh != nullptr ? hooks.findMesh(id) : nullptr; };
    switch (code)
    {
    case kRCDrawRenderer:
    {
        const DrawRendererRecord r = ReadRecord<DrawRendererRecord>(record);
        // Taken before anything can fail, so a refused draw uses up its node as well and the later
        // commands keep the nodes meant for them.
        const int index = NextNode(run);
        Material* material = PPtr<Material>(r.material);
        // Sub-mesh and pass share one word. 0xFFFF0002 means sub-mesh 2 with every pass, while
        // 0x0001FFFF means pass 1 with sub-mesh -1, which is refused below.
        const int subMesh = static_cast<int16_t>(r.packed & 0xFFFFu);
        const int pass = (r.packed >> 16) == 0xFFFFu ? -1 : static_cast<int>(r.packed >> 16);
        if (material == nullptr || subMesh < 0 || hooks.prepareRendererNode == nullptr ||
            hooks.prepareRendererNode(r.renderer, run.queue, index) == -1)
        {
            // The node already belongs to the queue, so it is cleared instead of being left half
            // set up.
            run.queue.ClearNode(index);
            break;
        }
        const RenderNode& node = run.queue.GetNode(index);
        device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        const int count = node.subMeshCount;
        // A sub-mesh past the end falls back to the last one: start 4, count 3 and sub-mesh 5 give
        // 4 + 2 = 6. A count of 0 switches the clamp off, and the same sub-mesh gives 9.
        const int drawn = node.subMeshStart + (count > 0 && subMesh >= count ? count - 1 : subMesh);
        ForEachSelectedPass(*material, pass, code, -1, context, m_MaterialData,
                            [&](uint32_t channels, Pallastre::SubProgram* const*)
                            {
                                const RenderNode& current = run.queue.GetNode(index);
                                if (current.drawCallback != nullptr)
                                    current.drawCallback(run.queue.GetNodes(), index, channels, drawn);
                            });
        break;
    }
    case kRCDrawMesh:
    case kRCDrawMeshInstanced:
    case kRCDrawMeshInstancedIndirect:
    {
        int32_t meshID, materialID, block;
        int subMesh, pass;
        uint32_t args = 0, argsOffset = 0;
        Matrix4x4f matrix;
        matrix.SetIdentity();
        if (code == kRCDrawMesh)
        {
            const DrawMeshRecord r = ReadRecord<DrawMeshRecord>(record);
            meshID = r.mesh, materialID = r.material, block = r.block, subMesh = r.subMesh;
            pass = SixteenBitPass(r.pass);
            matrix = MatrixFrom(r.matrix);
        }
        else if (code == kRCDrawMeshInstanced)
        {
            const DrawMeshInstancedRecord r = ReadRecord<DrawMeshInstancedRecord>(record);
            meshID = r.mesh, materialID = r.material, block = r.block, subMesh = r.subMesh;
            pass = SixteenBitPass(r.pass);
        }
        else
        {
            const DrawMeshInstancedIndirectRecord r = ReadRecord<DrawMeshInstancedIndirectRecord>(record);
            meshID = r.mesh, materialID = r.material, block = r.block, subMesh = r.subMesh;
            pass = SixteenBitPass(r.pass);
            args = r.args, argsOffset = r.argsOffset;
        }
        const int index = NextNode(run);
        const MeshBatchData* mesh = findMesh(meshID);
        // The hook hands over one reference on the mesh's data; a node that keeps the mesh takes
        // its own.
        struct HandedOverReference
        {
            // The object lives until the case block is left, so the reference outlasts the draws
            // and is also dropped when the command breaks out early.
            const MeshBatchData* mesh;
            ~HandedOverReference()
            {
                if (mesh != nullptr && mesh->sharedVertexData != nullptr)
                    mesh->sharedVertexData->Release(mesh->sharedVertexDataLabel);
            }
        } handedOver{mesh};
        Material* material = PPtr<Material>(materialID);
        ShaderPropertySheet* properties = blockAt(block);
        bool usable = mesh != nullptr && material != nullptr && subMesh >= 0;
        if (usable && code == kRCDrawMeshInstanced && !material->GetEnableInstancingVariants())
        {
            LogMessageOnce(Format("CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it "
                                  "doesn't enable instancing.",
                                  material->GetName())
                               .c_str(),
                           kLogModeError, material->GetInstanceID());
            usable = false;
        }
        if (usable && code == kRCDrawMeshInstanced && properties == nullptr)
            usable = false; // the block holds the instances
        if (!usable)
        {
            run.queue.ClearNode(index);
            break;
        }
        RenderNode& node = run.queue.GetNode(index);
        SetMeshNodeData(node, *mesh);
        if (code == kRCDrawMesh)
        {
            // MeshNodeRender gets the matrix and the block through the node; the device is given
            // the same matrix before the passes are applied.
            node.worldMatrix = matrix;
            node.transformType = ComputeTransformTypeFromMatrix(matrix);
            node.sharedProperties = properties;
            device.SetWorldMatrixAndType(matrix, node.transformType);
            ForEachSelectedPass(*material, pass, code, -1, context, m_MaterialData,
                                [&](uint32_t channels, Pallastre::SubProgram* const*)
                                { MeshNodeRender(run.queue.GetNodes(), index, channels, subMesh); });
            break;
        }
        const int keyword = code == kRCDrawMeshInstanced ? kKeywordInstancingOn : kKeywordProceduralInstancingOn;
        ForEachSelectedPass(
            *material, pass, code, keyword, context, m_MaterialData,
            [&](uint32_t channels, Pallastre::SubProgram* const* programs)
            {
                PreparedMeshBuffers buffers;
                DrawBuffersRange range;
                // The channels come from the pass, so the buffers are prepared inside the
                // callback. If that fails, this pass is skipped and the others go on.
                if (!PrepareMeshBuffers(*mesh, channels, static_cast<uint32_t>(subMesh), buffers, range))
                    return;
                if (code == kRCDrawMeshInstanced)
                {
                    const GpuProgramParameters* stages[kShaderProgramStageCount] = {};
                    // The layout is built from the programs of the current pass, so it cannot be
                    // reused for the next one. A stage without a program contributes null.
                    for (int s = 0; s < kShaderProgramStageCount; ++s)
                        stages[s] = programs[s] != nullptr ? programs[s]->GetParametersPtr() : nullptr;
                    InstancingLayout layout;
                    layout.Build(stages);
                    // Dereferencing properties is valid here because the usable test above refused
                    // this command without a block.
                    DrawInstancedFromPropertySheet(device, layout, *properties, buffers, range, channels);
                    return;
                }
                // The pass has already been applied, so the block's values are set after the
                // material's.
                if (properties != nullptr)
                    device.ApplySharedShaderProperties(properties);
                GfxBuffer* streams[MeshBuffers::kMaxStreams] = {};
                // The indirect draw wants a plain array of buffers, so they are copied out of the
                // stream descriptions; entries past streamCount stay null.
                for (int s = 0; s < buffers.buffers.streamCount; ++s)
                    streams[s] = buffers.buffers.streams[s].buffer;
                device.DrawBuffersIndirect(buffers.buffers.indexBuffer, streams, buffers.buffers.streamCount,
                                           buffers.declaration, channels, range.topology, args, argsOffset);
            });
        break;
    }
    case kRCDrawProcedural:
    case kRCDrawProceduralIndirect:
    {
        const bool indirect = code == kRCDrawProceduralIndirect;
        // Both layouts are read from the same 88 bytes. Fields the two do not share hold
        // meaningless values in the layout of the other command, so only the common ones may be
        // used without looking at indirect.
        const DrawProceduralRecord direct = ReadRecord<DrawProceduralRecord>(record);
        const DrawProceduralIndirectRecord viaBuffer = ReadRecord<DrawProceduralIndirectRecord>(record);
        Material* material = PPtr<Material>(direct.material);
        // Procedural draws take no render node, so there is none to clear.
        if (material == nullptr)
            break;
        device.SetWorldMatrixAndType(MatrixFrom(direct.matrix), 1);
        ShaderPropertySheet* properties = blockAt(direct.block);
        ForEachSelectedPass(
            *material, direct.pass, code, -1, context, m_MaterialData,
            [&](uint32_t, Pallastre::SubProgram* const*)
            {
                if (properties != nullptr)
                    device.ApplySharedShaderProperties(properties);
                if (indirect)
                    DrawProceduralIndirectNow(device, viaBuffer.topology, viaBuffer.args, viaBuffer.argsOffset);
                else
                    DrawProceduralNow(device, direct.topology, direct.vertexCount, direct.instanceCount);
            });
        break;
    }
    case kRCBlit:
    {
        const BlitRecord r = ReadRecord<BlitRecord>(record);
        RenderTexture* source = PPtr<RenderTexture>(r.source.instanceID);
        // A source found by its instance ID is used as it is. After a successful lookup it can
        // still be null, when it stands for the back buffer.
        if (source == nullptr && !ResolveRenderTarget(r.source.type, r.source.nameID, "Blit source", source))
            break;
        RenderTexture* destination = PPtr<RenderTexture>(r.destination.instanceID);
        // Unlike the source, the destination is resolved even if its ID was found, so an
        // active-target, built-in or named reference overrides the ID.
        if (!ResolveRenderTarget(r.destination.type, r.destination.nameID, "Blit destination", destination))
            break;
        // Read before SetActive rebinds: a blit to the current target keeps the slice that was
        // active, and other destinations get slice 0.
        const int slice = r.destination.type == kRTRefActiveTarget ? device.GetActiveDepthSlice() : 0;
        Material* material = PPtr<Material>(r.material);
        // The destination stays bound after the blit, drawn or not, until another command or the
        // final restore changes it.
        RenderTexture::SetActive(destination, 0, -1, slice, 0);
        run.targetsChanged = true;
        if (material == nullptr)
            break; // no built-in copy material exists: only material blits draw
        // The quad needs the matrices that GLLoadOrtho sets up. They are saved here and written
        // back below, so later draws in the buffer do not inherit them.
        const Matrix4x4f world = device.GetWorldMatrix(), view = device.GetViewMatrix();
        const Matrix4x4f projection = device.GetProjectionMatrix();
        GLLoadOrtho(device);
        const int32_t mainTex = FastPropertyName("_MainTex").index;
        ForEachSelectedPass(*material, SixteenBitPass(r.pass), code, -1, context, m_MaterialData,
                            [&](uint32_t, Pallastre::SubProgram* const*)
                            {
                                // Applied after the pass, so the source replaces whatever the
                                // material supplied as _MainTex.
                                ShaderPropertySheet sheet(kMemTempAlloc);
                                sheet.SetTexture(mainTex, source);
                                device.ApplyShaderProperties(sheet);
                                const float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
                                DrawBlitQuad(device, false, rect);
                            });
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        break;
    }
    default:
        break;
    }
}

// Runs the commands that neither draw nor blit. A missing object or an unresolved reference drops
// that command alone, and the walk carries on with the next.
void RenderingCommandBuffer::RunCommand(Execution& run, int32_t code, const uint8_t* record)
{
    GfxDevice& device = run.device;
    PassContext& context = run.context;
    switch (code)
    {
    case kRCSetComputeValueParam:
    {
        const ComputeValueHeader r = ReadRecord<ComputeValueHeader>(record);
        // The value bytes are read in place behind the header. The walk has already checked that
        // byteCount is not negative and that the bytes lie inside the stream.
        if (ComputeShader* shader = PPtr<ComputeShader>(r.shader))
            shader->SetValueParam(r.name, static_cast<size_t>(r.byteCount), record + sizeof r);
        break;
    }
    case kRCSetComputeTextureParam:
    {
        const ComputeTextureRecord r = ReadRecord<ComputeTextureRecord>(record);
        ComputeShader* shader = PPtr<ComputeShader>(r.shader);
        Texture* texture = PPtr<Texture>(r.texture.instanceID);
        if (shader == nullptr)
            break;
        if (texture == nullptr)
        {
            // A back buffer result is of no use here, since there is no texture object to take an
            // ID from, so null drops the command.
            RenderTexture* target = nullptr;
            if (!ResolveRenderTarget(r.texture.type, r.texture.nameID, "SetComputeTextureParam", target) ||
                target == nullptr)
                break;
            texture = target;
        }
        shader->SetTextureParam(r.kernel, r.name, texture->GetTextureID().m_ID, texture->GetDimension());
        break;
    }
    case kRCSetComputeBufferParam:
    {
        const ComputeBufferRecord r = ReadRecord<ComputeBufferRecord>(record);
        if (ComputeShader* shader = PPtr<ComputeShader>(r.shader))
            shader->SetBufferParam(r.kernel, r.name, r.buffer);
        break;
    }
    case kRCDispatchCompute:
    {
        const DispatchComputeRecord r = ReadRecord<DispatchComputeRecord>(record);
        ComputeShader* shader = PPtr<ComputeShader>(r.shader);
        // The args field picks the form: 0 dispatches x, y, z groups, and any other value goes to
        // DispatchIndirect, which ignores those three.
        if (shader != nullptr && r.args == 0)
            shader->Dispatch(r.kernel, r.x, r.y, r.z);
        else if (shader != nullptr)
            shader->DispatchIndirect(r.kernel, r.args, r.argsOffset);
        break;
    }
    case kRCCopyComputeBufferCount:
    {
        const CopyCountRecord r = ReadRecord<CopyCountRecord>(record);
        ComputeBuffer::CopyCount(r.source, r.destination, r.offset);
        break;
    }
    case kRCSetRenderTarget:
    {
        const SetRenderTargetRecord r = ReadRecord<SetRenderTargetRecord>(record);
        RenderTexture* texture = PPtr<RenderTexture>(r.target.instanceID);
        if (!ResolveRenderTarget(r.target.type, r.target.nameID, "SetRenderTarget", texture))
            break;
        RenderTexture::SetActive(texture, r.mip, r.face, r.slice, 0);
        run.targetsChanged = true;
        break;
    }
    case kRCSetRenderTargetMulti:
    {
        const SetRenderTargetMultiRecord r = ReadRecord<SetRenderTargetMultiRecord>(record);
        RenderSurfaceHandle colors[kMaxSupportedRenderTargets] = {};
        RenderTexture* textures[kMaxSupportedRenderTargets] = {};
        // Once one reference fails, the remaining ones are not looked up, so a single message is
        // logged. The loop still runs to its end, and the test after it drops the command.
        bool resolved = true;
        for (int i = 0; i < r.count; ++i)
        {
            RenderTexture* texture = PPtr<RenderTexture>(r.colorIDs[i]);
            resolved = resolved &&
                       ResolveRenderTarget(r.colorTypes[i], r.colorNames[i], "SetRenderTarget color buffer", texture);
            // Surfaces have to exist before their handles are read. A texture that cannot be
            // created is treated as null, and its slot gets the back buffer's colour surface.
            if (texture != nullptr && (!texture->CreateIfNeeded() || (texture->GetColorSurfaceHandle() == nullptr &&
                                                                      texture->GetDepthSurfaceHandle() == nullptr)))
                texture = nullptr;
            textures[i] = texture;
            colors[i] = texture != nullptr ? texture->GetColorSurfaceHandle() : device.GetBackBufferColorSurface();
        }
        RenderTexture* depthTexture = PPtr<RenderTexture>(r.depth.instanceID);
        resolved =
            resolved && ResolveRenderTarget(r.depth.type, r.depth.nameID, "SetRenderTarget depth buffer", depthTexture);
        if (depthTexture != nullptr && !depthTexture->CreateIfNeeded())
            depthTexture = nullptr;
        RenderSurfaceHandle depth =
            depthTexture != nullptr ? depthTexture->GetDepthSurfaceHandle() : device.GetBackBufferDepthSurface();
        // One unresolved reference leaves the bound targets unchanged instead of binding some of
        // them. A count of 0 gets through the walk's range check and is dropped here.
        if (!resolved || r.count <= 0)
            break;
        RenderTexture::SetActiveSurfaces(r.count, colors, depth, textures, r.mip, r.face, r.slice, 0);
        run.targetsChanged = true;
        break;
    }
    case kRCSetViewport:
    {
        const ViewportRecord r = ReadRecord<ViewportRecord>(record);
        device.SetViewport(RectInt{r.x, r.y, r.width, r.height});
        break;
    }
    case kRCCopyTexture:
    {
        const CopyTextureRecord r = ReadRecord<CopyTextureRecord>(record);
        Texture* source = CopyTextureSide(*this, r.source, "Copy source");
        Texture* destination = CopyTextureSide(*this, r.destination, "Copy destination");
        if (source == nullptr || destination == nullptr)
            break;
        const TextureID from = source->GetTextureID(), to = destination->GetTextureID();
        if (r.mode == 1)
            device.CopyTexture(from, to);
        else if (r.mode == 2)
            device.CopyTextureElement(from, r.sourceElement, -1, 0, to, r.destinationElement, -1, 0);
        else if (r.mode == 3)
            device.CopyTextureElement(from, r.sourceElement, r.sourceMip, 0, to, r.destinationElement, r.destinationMip,
                                      0);
        else if (r.mode == 4)
            device.CopyTextureRegion(from, r.sourceElement, r.sourceMip, r.sourceX, r.sourceY, r.width, r.height, to,
                                     r.destinationElement, r.destinationMip, r.destinationX, r.destinationY);
        break;
    }
    case kRCClearRenderTarget:
    {
        const ClearRecord r = ReadRecord<ClearRecord>(record);
        ClearActiveTarget(r.flags, ColorRGBAf(r.color[0], r.color[1], r.color[2], r.color[3]), r.stencil, context,
                          r.depth);
        break;
    }
    case kRCGetTempRT:
    {
        const GetTempRTRecord r = ReadRecord<GetTempRTRecord>(record);
        RenderBufferManager* pool = GetRenderBufferManagerPtr();
        if (pool == nullptr)
            break;
        RenderTextureDesc desc;
        desc.width = r.desc[0], desc.height = r.desc[1], desc.samples = r.desc[2], desc.volumeDepth = r.desc[3];
        desc.colorFormat = r.desc[4], desc.depthFormat = r.desc[5], desc.dimension = r.desc[6];
        desc.shadowSamplingMode = r.desc[7];
        // With followStereo the recorded usage is ignored: single-pass stereo at replay gives 2,
        // anything else 0. The same recording can therefore ask for different descriptions from
        // one replay to the next.
        desc.vrUsage = r.followStereo ? (device.GetSinglePassStereo() != 0 ? 2 : 0) : r.vrUsage;
        desc.flags = r.flags;
        RenderTexture* texture = pool->GetTempBuffer(desc);
        // Without a texture the name is not entered, so later commands that use it are reported as
        // not finding it.
        if (texture == nullptr)
            break;
        texture->SetFilterMode(r.filterMode);
        // ExecuteCommandBuffer attached this list before the walk, so it is not null. The entry
        // lets later commands find the texture by name, and in the buffer's own list it is also
        // what returns the texture to the pool.
        m_ActiveTempRTs->push_back(CommandBufferTempRT{r.name, texture});
        SetGlobalTexture(context, r.name, texture);
        break;
    }
    case kRCSetGlobalFloat:
        // The name is the record's first word, and the value is read from its own offset, here 4.
        SetGlobalFloat(context, ReadWord(record), ReadRecord<float>(record + offsetof(GlobalFloatRecord, value)));
        break;
    case kRCSetGlobalVector:
        // The four floats are read in place: replaying globals is the hot path of most buffers.
        SetGlobalVector(context, device, ReadWord(record),
                        ReadRecord<Vector4f>(record + offsetof(GlobalVectorRecord, value)));
        break;
    case kRCSetGlobalMatrix:
    {
        const GlobalMatrixRecord r = ReadRecord<GlobalMatrixRecord>(record);
        SetGlobalMatrix(context, device, r.name, MatrixFrom(r.value));
        break;
    }
    case kRCSetGlobalTexture:
    {
        const GlobalTextureRecord r = ReadRecord<GlobalTextureRecord>(record);
        // Type -1 marks a texture given by instance ID alone, of any texture class. An ID that
        // finds nothing passes null on instead of dropping the command.
        if (r.texture.type == -1)
        {
            SetGlobalTexture(context, r.name, PPtr<Texture>(r.texture.instanceID));
            break;
        }
        RenderTexture* texture = PPtr<RenderTexture>(r.texture.instanceID);
        if (ResolveRenderTarget(r.texture.type, r.texture.nameID, "SetGlobalTexture", texture))
            SetGlobalTexture(context, r.name, texture);
        break;
    }
    case kRCSetGlobalBuffer:
    {
        const GlobalBufferRecord r = ReadRecord<GlobalBufferRecord>(record);
        context.properties.SetBuffer(r.name, r.buffer, 0);
        break;
    }
    case kRCSetGlobalFloatArray:
    case kRCSetGlobalVectorArray:
    case kRCSetGlobalMatrixArray:
    {
        const GlobalArrayHeader r = ReadRecord<GlobalArrayHeader>(record);
        const ShaderPropertyType type = code == kRCSetGlobalFloatArray    ? kShaderPropFloat
                                        : code == kRCSetGlobalVectorArray ? kShaderPropVector
                                                                          : kShaderPropMatrix;
        // The elements start right after the 8-byte header, and the walk used this same count to
        // check that they end inside the stream.
        context.properties.SetArray(r.name, type, record + sizeof(r), r.count);
        break;
    }
    case kRCSetViewProjectionMatrices:
    {
        const ViewProjectionRecord r = ReadRecord<ViewProjectionRecord>(record);
        if (r.hasProjection)
        {
            device.SetProjectionMatrix(MatrixFrom(r.projection));
            // The projection is written first. If no view follows, the combined matrix is brought
            // up to date by an explicit call.
            if (r.hasView)
                device.SetViewMatrix(MatrixFrom(r.view));
            else
                device.UpdateViewProjectionMatrix();
        }
        else if (r.hasView)
        {
            device.SetViewMatrix(MatrixFrom(r.view));
        }
        break;
    }
    case kRCSetShadowSamplingMode:
    {
        const ShadowSamplingRecord r = ReadRecord<ShadowSamplingRecord>(record);
        RenderTexture* texture = PPtr<RenderTexture>(r.target.instanceID);
        // The change applies only to a render texture in the shadow-map format; the back buffer
        // and other formats are left alone.
        if (!ResolveRenderTarget(r.target.type, r.target.nameID, "Shadowmap", texture) || texture == nullptr ||
            texture->GetColorFormat() != kRTFormatShadowMap)
            break;
        texture->SetShadowSamplingMode(r.mode);
        run.shadowFilterMode = texture->GetFilterMode();
        if (r.mode == 1)
            texture->SetFilterMode(0);
        run.shadowTexture = texture;
        break;
    }
    case kRCSetGlobalDepthBias:
    {
        const DepthBiasRecord r = ReadRecord<DepthBiasRecord>(record);
        // Holds for the commands that follow. ExecuteCommandBuffer writes the caller's bias back
        // at the end unless skipRestore is set.
        device.SetGlobalDepthBias(r.bias, r.slopeBias);
        break;
    }
    case kRCSetShaderKeyword:
    {
        const KeywordRecord r = ReadRecord<KeywordRecord>(record);
        // Changes the context itself, so it lasts for later commands and beyond the buffer.
        // ForEachSelectedPass undoes only what it added.
        if (r.enable)
            context.keywords.Enable(r.index);
        else
            context.keywords.Disable(r.index);
        break;
    }
    case kRCInvokePluginCallback:
    {
        const PluginCallbackRecord r = ReadRecord<PluginCallbackRecord>(record);
        if (r.callback != nullptr)
            device.InvokePluginCallback(r.callback, r.eventID);
        break;
    }
    default:
        break;
    }
}

// ---- Event lists ----

CommandBufferEventLists::CommandBufferEventLists(int eventCount) : m_EventCount(std::max(0, eventCount))
{
    // A negative event count was turned into 0. No event is then valid, and the methods below
    // return early or loop zero times.
    m_Events.resize_initialized(static_cast<size_t>(m_EventCount), EventList(), true);
}

// Hands the existing buffers, with the references on them, to the new lists and leaves other with
// fresh copies in the same order and under the same masks; this is why other is not const.
// Temporaries and material data still held go along with the existing buffers, while the copies
// start idle.
CommandBufferEventLists::CommandBufferEventLists(CommandBufferEventLists& other)
    : CommandBufferEventLists(other.m_EventCount)
{
    for (int e = 0; e < m_EventCount; ++e)
    {
        EventList& mine = m_Events[static_cast<size_t>(e)];
        EventList& theirs = other.m_Events[static_cast<size_t>(e)];
        mine.buffers = theirs.buffers;
        mine.masks = theirs.masks;
        // The new lists have already stored the pointer, so overwriting it loses nothing. No
        // Retain or Release is needed, as the reference moves with the pointer.
        for (RenderingCommandBuffer*& buffer : theirs.buffers)
            buffer = TARVO_NEW(RenderingCommandBuffer, kMemRenderer)(*buffer);
    }
}

CommandBufferEventLists::~CommandBufferEventLists()
{
    // Gives back the reference of each entry; a buffer that is still retained elsewhere lives on.
    RemoveAllCommandBuffers();
}

// Appends to the event, so its buffers run in the order they were added. The same buffer may be
// added again, and each entry then has its own reference and mask. An invalid event or a null
// buffer is ignored.
void CommandBufferEventLists::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask)
{
    if (event < 0 || event >= m_EventCount || buffer == nullptr)
        return;
    // Taken before the pointer is stored, so the caller may drop its own reference afterwards.
    buffer->Retain();
    m_Events[static_cast<size_t>(event)].buffers.push_back(buffer);
    // The two arrays run in parallel and must change together, since one index means the same
    // entry in both.
    m_Events[static_cast<size_t>(event)].masks.push_back(passMask);
}

void CommandBufferEventLists::RemoveCommandBuffers(int event)
{
    if (event < 0 || event >= m_EventCount)
        return;
    EventList& list = m_Events[static_cast<size_t>(event)];
    // Each entry drops the one reference it holds, so a buffer added twice is released twice.
    for (RenderingCommandBuffer* buffer : list.buffers)
        buffer->Release(buffer->GetMemLabel());
    list.buffers.clear_dealloc();
    list.masks.clear_dealloc();
}

void CommandBufferEventLists::RemoveAllCommandBuffers()
{
    for (int e = 0; e < m_EventCount; ++e)
        RemoveCommandBuffers(e);
}

int CommandBufferEventLists::GetCommandBufferCount() const
{
    // Counts entries, so a buffer added to two events counts twice.
    int count = 0;
    for (int e = 0; e < m_EventCount; ++e)
        count += static_cast<int>(m_Events[static_cast<size_t>(e)].buffers.size());
    return count;
}

RenderingCommandBuffer* CommandBufferEventLists::GetCommandBuffer(int event, int index) const
{
    // The order of the tests matters: event must be known to be valid before the last one uses it
    // to index m_Events.
    if (event < 0 || event >= m_EventCount || index < 0 ||
        index >= static_cast<int>(m_Events[static_cast<size_t>(event)].buffers.size()))
        return nullptr;
    return m_Events[static_cast<size_t>(event)].buffers[static_cast<size_t>(index)];
}

uint32_t CommandBufferEventLists::GetPassMask(int event, int index) const
{
    // AddCommandBuffer never stores null, so a null result here means an index out of range. The 0
    // returned then matches no pass.
    return GetCommandBuffer(event, index) != nullptr
               ? m_Events[static_cast<size_t>(event)].masks[static_cast<size_t>(index)]
               : 0u;
}

void CommandBufferEventLists::ExecuteCommandBuffers(int event, uint32_t passMask, PassContext& context,
                                                    RenderNodeQueue& queue)
{
    if (event < 0 || event >= m_EventCount)
        return;
    EventList& list = m_Events[static_cast<size_t>(event)];
    // One shared bit is enough to run a buffer: a mask of 6 runs for passMask 2 or 4 but not for
    // 1, and a mask of 0 never runs.
    for (size_t i = 0; i < list.buffers.size(); ++i)
        if ((list.masks[i] & passMask) != 0)
            list.buffers[i]->ExecuteCommandBuffer(context, queue);
}

void CommandBufferEventLists::ReleaseExecutionResources()
{
    // Visits the buffers of each event whether or not they ran; one that holds nothing has nothing
    // to give back.
    for (int e = 0; e < m_EventCount; ++e)
        for (RenderingCommandBuffer* buffer : m_Events[static_cast<size_t>(e)].buffers)
            buffer->ReleaseExecutionResources();
}
