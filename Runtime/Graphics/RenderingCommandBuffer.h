#pragma once
// Recorded rendering commands replayed at fixed points of a camera's or a light's rendering. A
// buffer is a byte stream of records (a 32-bit code 0..32 at a 4-byte aligned offset, then its
// parameter record, aligned to 8 for the codes holding pointers; layouts in the .cpp), the property
// blocks its draws name by index, and while it executes the temporary render textures it made and
// the material data its draws hold. Cameras keep 23 event lists, lights 6. Streams hold raw
// pointers (codes 10, 30): they are built in memory, never stored or loaded. Execution runs on the
// thread that renders the camera; reference counts are atomic because light data crosses threads.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Graphics/ImmediateDrawing.h"

#include <cstdint>

class RenderNodeQueue;
class RenderTexture;
class ShaderPropertySheet;
class SharedMaterialData;
struct MeshBatchData;
struct PassContext;

enum RenderingCommandCode : int32_t
{
    kRCDrawRenderer = 0,
    kRCDrawMesh = 1,
    kRCDrawProcedural = 2,
    kRCDrawProceduralIndirect = 3,
    kRCDrawMeshInstanced = 4,
    kRCDrawMeshInstancedIndirect = 5,
    kRCSetComputeValueParam = 6,
    kRCSetComputeTextureParam = 7,
    kRCSetComputeBufferParam = 8,
    kRCDispatchCompute = 9,
    kRCCopyComputeBufferCount = 10,
    kRCSetRenderTarget = 11,
    kRCSetRenderTargetMulti = 12,
    kRCSetViewport = 13,
    kRCCopyTexture = 14,
    kRCBlit = 15,
    kRCClearRenderTarget = 16,
    kRCGetTempRT = 17,
    kRCSetGlobalFloat = 18,
    kRCSetGlobalVector = 19,
    kRCSetGlobalMatrix = 20,
    kRCSetGlobalTexture = 21,
    kRCSetGlobalBuffer = 22,
    kRCSetGlobalFloatArray = 23,
    kRCSetGlobalVectorArray = 24,
    kRCSetGlobalMatrixArray = 25,
    kRCSetViewProjectionMatrices = 26,
    kRCSetShadowSamplingMode = 27,
    kRCSetGlobalDepthBias = 28,
    kRCSetShaderKeyword = 29,
    kRCInvokePluginCallback = 30,
    kRCReserved31 = 31,
    kRCReserved32 = 32,
    kRCCommandCount = 33, // also "no previous command"
};

// Built-in target types of a RenderTargetRef; others name a texture or a temporary.
enum
{
    kRTRefActiveTarget = 1,
    kRTRefCameraTarget = 2,
    kRTRefLastBuiltin = 19,
};

// A render target inside command records: texture instance ID (0 none), built-in type, property
// name ID of a temporary (-1 none).
struct RenderTargetRef
{
    int32_t instanceID;
    int32_t type;
    int32_t nameID;
};
static_assert(sizeof(RenderTargetRef) == 12, "render target references are three words");

struct CommandBufferTempRT
{
    int32_t nameID;
    RenderTexture* texture;
};
typedef dynamic_array<CommandBufferTempRT> CommandBufferTempRTs;

// What the executor cannot reach by itself; the mesh and renderer code install these. Without them
// meshes and renderers count as missing.
struct CommandBufferObjectHooks
{
    // The drawing data of a mesh by instance ID, null when there is none. One reference on its
    // `sharedVertexData` (when set) passes to the executor, which releases it after the command.
    const MeshBatchData* (*findMesh)(int32_t meshInstanceID);
    // Brings the renderer's transform up to date, runs its per-type callbacks for the current
    // camera and fills node `nodeIndex` (world matrix and type, callbacks, sub-mesh start and
    // count). -1 when the renderer does not exist or has nothing to draw.
    int (*prepareRendererNode)(int32_t rendererInstanceID, RenderNodeQueue& queue, int nodeIndex);
};
// Installed by the graphics settings' class init (meshes by the mesh renderer code, renderer nodes
// by the render-node build).
void SetCommandBufferObjectHooks(const CommandBufferObjectHooks& hooks);

class RenderingCommandBuffer : public ThreadSharedObject
{
  public:
    RenderingCommandBuffer(MemLabel label, const char* name);
    // Copies stream, counts, block references, temporaries and name; the built-in table is empty.
    RenderingCommandBuffer(const RenderingCommandBuffer& other);
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;
    ~RenderingCommandBuffer() override;

    // What a recording side writes: the stream, the render nodes its draws need, the blocks they
    // name (the buffer takes one reference on each).
    dynamic_array<uint8_t, 64>& GetCommandStream() { return m_Stream; }
    void SetRenderNodeCount(int count) { m_RenderNodeCount = count; }
    int AddPropertyBlock(ShaderPropertySheet* block);
    const core::string& GetName() const { return m_Name; }
    MemLabel GetMemLabel() const { return m_Label; }

    // Replays the stream (nothing at all when it is empty). Without `tempRTs` the buffer's own
    // table holds the temporaries.
    void ExecuteCommandBuffer(PassContext& context, RenderNodeQueue& queue, bool skipRestore = false,
                              CommandBufferTempRTs* tempRTs = nullptr);
    // `texture` holds the texture of the ref's instance ID (or null) on entry.
    bool ResolveRenderTarget(int type, int32_t nameID, const char* label, RenderTexture*& texture);
    // First entry of the active table with the name; null (logged) outside execution.
    RenderTexture* FindTempRT(int32_t nameID);
    // Temporaries back to the pool, material data released (after the camera has rendered).
    void ReleaseExecutionResources();

    int GetMaterialDataCount() const { return static_cast<int>(m_MaterialData.size()); }
    const CommandBufferTempRTs& GetOwnTempRTs() const { return m_OwnTempRTs; }

    // What one execution carries from command to command (defined in the .cpp).
    struct Execution;

  private:
    // Draws and blits apart: the other commands stay a small, fast switch.
    void RunDrawCommand(Execution& run, int32_t code, const uint8_t* record);
    void RunCommand(Execution& run, int32_t code, const uint8_t* record);

    dynamic_array<uint8_t, 64> m_Stream;
    int32_t m_RenderNodeCount = 0;
    dynamic_array<ShaderPropertySheet*> m_PropertyBlocks;
    dynamic_array<SharedMaterialData*> m_MaterialData;
    RenderTexture* m_BuiltinTextures[kBuiltinRenderTextureTypeCount] = {};
    CommandBufferTempRTs m_OwnTempRTs;
    CommandBufferTempRTs* m_ActiveTempRTs = nullptr;
    core::string m_Name;
    MemLabel m_Label;
};

enum
{
    kCameraCommandBufferEventCount = 23,
    kLightCommandBufferEventCount = 6,
};

// The buffers of each event of one camera or light, each with its pass mask.
class CommandBufferEventLists
{
  public:
    explicit CommandBufferEventLists(int eventCount);
    // Same buffers and masks; `other` gets fresh copies of its buffers in their place (it is about to
    // be released by its holders).
    CommandBufferEventLists(CommandBufferEventLists& other);
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;
    ~CommandBufferEventLists();

    int GetEventCount() const { return m_EventCount; }
    // Takes a reference on the buffer.
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask);
    void RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers();
    int GetCommandBufferCount() const;
    RenderingCommandBuffer* GetCommandBuffer(int event, int index) const;
    // The pass mask the buffer was added with; 0 for none.
    uint32_t GetPassMask(int event, int index) const;
    // Every buffer of the event's list in order whose mask shares a bit with `passMask`.
    void ExecuteCommandBuffers(int event, uint32_t passMask, PassContext& context, RenderNodeQueue& queue);
    void ReleaseExecutionResources();

  private:
    struct EventList
    {
        // Parentheses: braces would take the label as the masks' first element.
        dynamic_array<RenderingCommandBuffer*> buffers = dynamic_array<RenderingCommandBuffer*>(kMemRenderer);
        dynamic_array<uint32_t> masks = dynamic_array<uint32_t>(kMemRenderer);
    };
    int m_EventCount;
    dynamic_array<EventList> m_Events{kMemRenderer};
};
