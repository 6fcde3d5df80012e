/*
 * Replays on the back end, in order, the commands that the client wrote into the stream. Run takes
 * the device for its thread and loops over RunCommand, which reads an id, looks up a replay
 * function in a table and lets it read that command's items and call the back end. A replay
 * function must consume exactly the items the client wrote, in the same order, because the next
 * read is taken as a command id. The replay functions share the worker's scratch buffer and chunk
 * slots, while statistics go to the client through a copy under a mutex. Threads that wait on the
 * render thread are woken through three semaphores: present, fence and completion.
 */
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace
{
typedef void (*ReplayFunc)(GfxDeviceWorker& worker);
// Ids start here, so the table has no empty head: id 10001 is slot 0 and id 10004 is slot 3.
constexpr uint32_t kFirstCommand = 10001;
constexpr size_t kReplaySlots = kGfxCommandLimit - kFirstCommand;

// The stream holds only a pointer to the caller's WaitingCall, and any results go back through
// that object. The caller waits until the signal, so the call must not be touched after
// SignalCompletion: the caller may go on and drop it.
void ReplayWaiting(GfxDeviceWorker& worker)
{
    GfxDeviceClient::WaitingCall* call = GfxReadItem<GfxDeviceClient::WaitingCall*>(worker.GetStream());
    call->run(*call, worker.GetBackend());
    worker.GetStream().ReleaseReadData();
    worker.SignalCompletion();
}

// A recorded operation: its arguments in declaration order, each one item.
template <auto Method, class = decltype(Method)> struct ReplayRecorded;
template <auto Method, class R, class... P> struct ReplayRecorded<Method, R (GfxDevice::*)(P...)>
{
    // All items are read into the tuple before the call. Client objects are resolved only now, at
    // replay, when the earlier commands that create their back-end counterparts have already run.
    // The operation's return value is dropped, since nobody waits for it.
    static void Run(GfxDeviceWorker& worker)
    {
        ThreadedStreamBuffer& stream = worker.GetStream();
        // Braced initialisation reads the items left to right.
        std::tuple<GfxStoredArg<P>...> values{GfxReadItem<GfxStoredArg<P>>(stream)...};
        GfxDevice& backend = worker.GetBackend();
        std::apply([&](auto&... v) { (backend.*Method)(GfxResolveArg(backend, v)...); }, values);
    }
};

// Picks the replay function from the operation's client mode at compile time. Modes other than
// waiting and the three recording ones give null, so such an operation needs a hand-written entry
// in ReplayTable or its id ends in ReportUnhandledCommand.
template <GfxOperationId Op, auto Method> constexpr ReplayFunc GeneratedReplay()
{
    constexpr GfxClientMode mode = GfxClientModeOf(Op);
    if constexpr (mode == kClientWait)
        return &ReplayWaiting;
    else if constexpr (mode == kClientRecord || mode == kClientPublish || mode == kClientLocalRecord)
        return &ReplayRecorded<Method>::Run;
    else
        return nullptr;
}

// ---- hand-written commands ----

const uint8_t* ReadDataBlock(GfxDeviceWorker& worker, uint64_t size)
{
    ThreadedStreamBuffer& stream = worker.GetStream();
    if (size == 0)
    {
        // An empty block is still an item in the stream and has to be consumed.
        stream.ReleaseReadData();
        GfxReadBytes(stream, nullptr, 0);
        return nullptr;
    }
    uint8_t* scratch = worker.Scratch(size);
    // The stream takes a 32-bit length, so a larger block is read in pieces of 1 GiB: 2.5 GiB
    // becomes 1, 1 and 0.5 GiB.
    constexpr uint64_t kPiece = 0x40000000;
    for (uint64_t done = 0; done < size; done += kPiece)
        stream.ReadStreamingData(scratch + done, static_cast<uint32_t>(std::min(kPiece, size - done)), 4,
                                 GfxDataChunkSize(stream));
    return scratch;
}

// Fills in the record that the client has already handed out as the state object. Commands that
// use the state come later in the stream, so they find the back end's object in place when
// GfxResolveArg looks it up.
template <class Desc, class State, State* (GfxDevice::*Create)(const Desc&)> void ReplayCreateState(GfxDeviceWorker& w)
{
    auto* record = GfxReadItem<GfxClientStateRecord<Desc, State>*>(w.GetStream());
    record->backend = (w.GetBackend().*Create)(record->desc);
    w.GetStream().ReleaseReadData();
}

// Read as one item, so its layout has to match what the client writes. The colour is held by
// value, which leaves no pointer to the caller's array in the stream.
struct ClearRecord
{
    uint32_t flags;
    float color[4];
    float depth;
    uint32_t stencil;
};

void ReplayClear(GfxDeviceWorker& w)
{
    const ClearRecord r = GfxReadItem<ClearRecord>(w.GetStream());
    w.GetBackend().Clear(r.flags, r.color, r.depth, r.stencil);
    w.GetStream().ReleaseReadData();
}

// A bool travels as an int32_t item; any nonzero value counts as true.
void ReplayFlag(GfxDeviceWorker& w, void (GfxDevice::*method)(bool))
{
    const int32_t flag = GfxReadItem<int32_t>(w.GetStream());
    (w.GetBackend().*method)(flag != 0);
}

// The header holds the first stage and the number of bindings, and the bindings follow as one run
// of bytes.
void ReplaySetTextures(GfxDeviceWorker& w)
{
    ThreadedStreamBuffer& stream = w.GetStream();
    const auto header = GfxReadItem<std::array<int32_t, 2>>(stream);
    GfxTextureBinding* bindings =
        reinterpret_cast<GfxTextureBinding*>(w.Scratch(sizeof(GfxTextureBinding) * static_cast<size_t>(header[1])));
    GfxReadBytes(stream, bindings, sizeof(GfxTextureBinding) * static_cast<size_t>(header[1]));
    w.GetBackend().SetTextures(header[0], header[1], bindings);
}

// The command owns the sheet it points to: it is deleted here after use, with the same memory
// label it must have been allocated under.
void ReplayApplyShaderProperties(GfxDeviceWorker& w)
{
    ShaderPropertySheet* sheet = GfxReadItem<ShaderPropertySheet*>(w.GetStream());
    w.GetBackend().ApplyShaderProperties(*sheet);
    TARVO_DELETE(sheet, kMemGfxThread);
}

// One entry per shader stage, followed in the stream by a data block of `size` bytes. An offset is
// counted from the start of that block, and a negative one means the stage has no values.
struct ShaderHeader
{
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParameters* params[kShaderTypeCount];
    int64_t offsets[kShaderTypeCount];
    uint64_t size;
};

void ReplaySetShaders(GfxDeviceWorker& w)
{
    const ShaderHeader header = GfxReadItem<ShaderHeader>(w.GetStream());
    const uint8_t* block = ReadDataBlock(w, header.size);
    const uint8_t* values[kShaderTypeCount];
    // Turns offsets into pointers. With size 256 and offsets 0, 64 and -1, the stages get block,
    // block + 64 and null; an offset beyond the size also gives null, as does every stage when the
    // block is empty.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        values[stage] = header.offsets[stage] >= 0 && block != nullptr &&
                                static_cast<uint64_t>(header.offsets[stage]) <= header.size
                            ? block + header.offsets[stage]
                            : nullptr;
    GfxDevice& backend = w.GetBackend();
    // A back end that reports parameter blocks must derive from GfxThreadableDevice, because the
    // cast is not checked. Other back ends get the ordinary call without a property sheet, and the
    // values read above go unused.
    if (backend.UsesParameterBlocks())
        static_cast<GfxThreadableDevice&>(backend).SetShadersOnRenderThread(header.programs, header.params, values);
    else
        backend.SetShadersMainThread(header.programs, header.params, nullptr);
    backend.ClearTransformDirtyFlags();
}

// Has two forms: with `reference` set, the data stays in the caller's memory and nothing follows;
// with it null, `size` bytes follow in the stream.
struct BufferUpdateRecord
{
    GfxBuffer* buffer;
    uint64_t size;
    const void* reference;
};

void ReplayUpdateBuffer(GfxDeviceWorker& w)
{
    const BufferUpdateRecord r = GfxReadItem<BufferUpdateRecord>(w.GetStream());
    if (r.reference != nullptr)
    {
        // The back end reads the caller's memory directly, so completion is signalled only after
        // the update has returned. The other form has its own copy of the data and signals nobody.
        w.GetBackend().UpdateBuffer(r.buffer, r.reference);
        w.GetStream().ReleaseReadData();
        w.SignalCompletion();
        return;
    }
    const uint8_t* data = ReadDataBlock(w, r.size);
    w.GetBackend().UpdateBuffer(r.buffer, data);
}

struct BufferWriteRecord
{
    GfxBuffer* buffer;
    uint64_t offset;
    uint64_t mapped;
    uint64_t written; // at most mapped (the client clamps)
};

// The client's begin and end of a buffer write arrive as this one command, and the back end's
// buffer is opened, filled and closed here in one go.
void ReplayEndBufferWrite(GfxDeviceWorker& w)
{
    const BufferWriteRecord r = GfxReadItem<BufferWriteRecord>(w.GetStream());
    // Read before the range check, so that a rejected write still leaves the stream at the next
    // command.
    const uint8_t* data = ReadDataBlock(w, r.written);
    const uint64_t capacity = r.buffer != nullptr ? r.buffer->desc.size : 0;
    // Compared one by one so that offset + size cannot wrap unnoticed.
    if (r.offset > capacity || r.mapped > capacity || r.offset + r.mapped > capacity || r.written > r.mapped)
    {
        ErrorString("Illegal offset/size in BeginBufferWrite()");
        return;
    }
    GfxDevice& backend = w.GetBackend();
    void* destination = backend.BeginBufferWrite(r.buffer, r.offset, r.mapped);
    if (destination == nullptr)
        return;
    // For an empty write `data` is null, so the copy is left out, but the buffer is still closed
    // below.
    if (r.written != 0)
        std::memcpy(destination, data, r.written);
    backend.EndBufferWrite(r.buffer, r.written);
}

void ReplayDeleteBuffer(GfxDeviceWorker& w)
{
    w.GetBackend().DeleteBuffer(GfxReadItem<GfxBuffer*>(w.GetStream()));
    w.GetStream().ReleaseReadData();
}

// Followed by the vertex buffer pointers, then the strides, then the ranges. A list whose count is
// 0 is not in the stream at all.
struct DrawHeader
{
    GfxBuffer* indexBuffer;
    VertexDeclaration* declaration;
    int32_t streamCount;
    int32_t rangeCount;
};

void ReplayDrawBuffers(GfxDeviceWorker& w)
{
    ThreadedStreamBuffer& stream = w.GetStream();
    const DrawHeader h = GfxReadItem<DrawHeader>(stream);
    // ReportUnhandledCommand ends the process, so below this point the stream count fits the fixed
    // arrays and neither count is negative.
    if (h.streamCount < 0 || h.streamCount > kGfxMaxCommandListCount || h.rangeCount < 0)
        w.ReportUnhandledCommand(GfxCommandIdOf(kGfxOp_DrawBuffers));
    GfxBuffer* streams[kGfxMaxCommandListCount];
    int strides[kGfxMaxCommandListCount];
    if (h.streamCount > 0)
    {
        stream.ReadValue(streams, sizeof(GfxBuffer*) * static_cast<uint32_t>(h.streamCount), 8);
        int32_t stored[kGfxMaxCommandListCount];
        GfxReadBytes(stream, stored, sizeof(int32_t) * static_cast<size_t>(h.streamCount));
        for (int i = 0; i < h.streamCount; ++i)
            strides[i] = stored[i];
    }
    DrawBuffersRange* ranges = nullptr;
    if (h.rangeCount > 0)
    {
        ranges = reinterpret_cast<DrawBuffersRange*>(
            w.Scratch(sizeof(DrawBuffersRange) * static_cast<size_t>(h.rangeCount)));
        GfxReadBytes(stream, ranges, sizeof(DrawBuffersRange) * static_cast<size_t>(h.rangeCount));
    }
    GfxDevice& backend = w.GetBackend();
    backend.DrawBuffers(h.indexBuffer, streams, strides, h.streamCount, ranges, h.rangeCount,
                        GfxResolveDeclaration(backend, h.declaration));
}

// The setup is a local copy, so replacing its client surfaces with the back end's records leaves
// the client's own setup untouched.
void ReplaySetRenderTargets(GfxDeviceWorker& w)
{
    RenderTargetSetup setup = GfxReadItem<RenderTargetSetup>(w.GetStream());
    GfxResolveRenderTargets(w.GetBackend(), setup);
    w.GetBackend().SetRenderTargets(setup);
    w.GetStream().ReleaseReadData();
}

// ---- render surfaces ----

void ReplayAllocRenderSurface(GfxDeviceWorker& w)
{
    ClientRenderSurface* surface = GfxReadItem<ClientRenderSurface*>(w.GetStream());
    const int32_t isColor = GfxReadItem<int32_t>(w.GetStream());
    // The release store pairs with the acquire load in GfxClientSurfaceBackend: a thread that sees
    // the pointer also sees the record behind it as the back end filled it in.
    __atomic_store_n(&surface->backend, w.GetBackend().AllocRenderSurface(isColor != 0), __ATOMIC_RELEASE);
    w.GetStream().ReleaseReadData();
}

// The client's proxy is freed here and not when the client lets go of it, because earlier commands
// in the stream may still point to it. The back end's record goes first, since its address is read
// from the proxy.
void ReplayDeallocRenderSurface(GfxDeviceWorker& w)
{
    RenderSurfaceBase* surface = GfxReadItem<RenderSurfaceBase*>(w.GetStream());
    w.GetBackend().DeallocRenderSurface(GfxClientSurfaceBackend(surface));
    TARVO_FREE(kMemGfxDevice, surface);
    w.GetStream().ReleaseReadData();
}

// Carries a copy of the client's description, so the render thread need not read the description
// in the proxy, which belongs to the client's thread. `argument` is the format for colour and
// depth storage and the texture id for an alias.
struct SurfaceStorageRecord
{
    RenderSurfaceBase* surface;
    RenderSurfaceBase desc;
    int32_t argument;
};

// Kind 0 creates colour storage, 1 creates depth storage and 2 aliases a texture. A surface
// without a back-end record is passed over; its items have been read by then.
template <int Kind> void ReplaySurfaceStorage(GfxDeviceWorker& w)
{
    const SurfaceStorageRecord r = GfxReadItem<SurfaceStorageRecord>(w.GetStream());
    RenderSurfaceBase* real = GfxClientSurfaceBackend(r.surface);
    GfxDevice& backend = w.GetBackend();
    if (real != nullptr)
    {
        // Replaces the whole base part of the back end's record, including its flags, so this must
        // come before the creation that may set kSurfaceCreateFailed.
        std::memcpy(real, &r.desc, sizeof(RenderSurfaceBase));
        // A failed creation is marked on the back end's record only: the client's record is the
        // client thread's.
        if constexpr (Kind == 0)
        {
            if (!backend.CreateColorSurfaceStorage(real, r.argument))
                real->flags |= kSurfaceCreateFailed;
        }
        else if constexpr (Kind == 1)
        {
            if (!backend.CreateDepthSurfaceStorage(real, r.argument))
                real->flags |= kSurfaceCreateFailed;
        }
        else
        {
            TextureID source;
            source.m_ID = r.argument;
            backend.AliasRenderSurfaceStorage(real, source);
        }
    }
    w.GetStream().ReleaseReadData();
}

// ---- frame statistics ----

void ReplayBeginFrameStatsTiming(GfxDeviceWorker& w)
{
    w.GetBackend().BeginFrameStatsTiming();
    // Starts the wait count afresh, so that the end of timing subtracts only waits from within the
    // timed span.
    w.GetStream().ResetReaderWaitTime();
}

void ReplayEndFrameStatsTiming(GfxDeviceWorker& w)
{
    GfxDevice& backend = w.GetBackend();
    backend.EndFrameStatsTiming();
    // The time spent waiting for commands is not the replay's.
    GfxDeviceStats& stats = backend.GetFrameStats();
    // A total of 16 with 10 spent waiting leaves 6. The lower bound of 0 covers a measured wait
    // that comes out longer than the total.
    stats.timingTotal = std::max(0.0f, stats.timingTotal - static_cast<float>(w.GetStream().GetReaderWaitTime()));
}

void ReplaySynchronizeFrameStats(GfxDeviceWorker& w)
{
    w.PublishStats(w.GetBackend().GetFrameStats());
}

// ---- dynamic vertex buffer chunks ----

void ReadDataBlockInto(GfxDeviceWorker& w, void* destination, uint64_t size)
{
    ThreadedStreamBuffer& stream = w.GetStream();
    if (size == 0)
    {
        stream.ReleaseReadData();
        GfxReadBytes(stream, nullptr, 0);
        return;
    }
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    constexpr uint64_t kPiece = 0x40000000;
    for (uint64_t done = 0; done < size; done += kPiece)
        stream.ReadStreamingData(bytes + done, static_cast<uint32_t>(std::min(kPiece, size - done)), 4,
                                 GfxDataChunkSize(stream));
}

// Asks the back end for a chunk of the same shape as the client's, fills it and releases it. The
// slot then remembers it under the client's chunk id and frame, for the draws that follow.
void ReplayReleaseDynamicVBOChunk(GfxDeviceWorker& w)
{
    const GfxDynamicChunkRelease r = GfxReadItem<GfxDynamicChunkRelease>(w.GetStream());
    // Sizes are worked out in 64 bits. A stride of 32 with 100 vertices and 150 indices gives 3200
    // vertex bytes and 300 index bytes, as indices are 16-bit.
    const uint64_t vertexBytes = static_cast<uint64_t>(r.stride) * r.vertexCount;
    const uint64_t indexBytes = static_cast<uint64_t>(r.indexCount) * sizeof(uint16_t);
    GfxDevice& backend = w.GetBackend();
    // While the back end's state is not valid no chunk is requested; the slot is marked invalid
    // and later draws from it are skipped.
    DynamicVBO* vbo = backend.IsValidState() ? backend.GetDynamicVBO() : nullptr;
    GfxDeviceWorker::ClientChunk& slot = w.ChunkSlot(r.chunkId);
    slot.frame = r.frame;
    slot.valid = vbo != nullptr && vbo->GetChunk(r.stride, r.vertexCount, r.indexCount,
                                                 static_cast<GfxPrimitiveType>(r.topology), slot.chunk);
    // The blocks go straight into the back end's chunk, or are read and dropped.
    ReadDataBlockInto(w, slot.valid ? slot.chunk.vertices : w.Scratch(vertexBytes), vertexBytes);
    // Unlike the vertex block, which is present even when empty, an index block of size 0 is not
    // in the stream.
    if (indexBytes != 0)
        ReadDataBlockInto(w, slot.valid ? static_cast<void*>(slot.chunk.indices) : w.Scratch(indexBytes), indexBytes);
    if (slot.valid)
        vbo->ReleaseChunk(slot.chunk, r.vertexCount, r.indexCount);
}

void ReplayDrawDynamicVBOChunk(GfxDeviceWorker& w)
{
    ThreadedStreamBuffer& stream = w.GetStream();
    const GfxDynamicChunkDraw d = GfxReadItem<GfxDynamicChunkDraw>(stream);
    DrawBuffersRange* ranges = nullptr;
    if (d.rangeCount > 0)
    {
        ranges = reinterpret_cast<DrawBuffersRange*>(
            w.Scratch(sizeof(DrawBuffersRange) * static_cast<size_t>(d.rangeCount)));
        GfxReadBytes(stream, ranges, sizeof(DrawBuffersRange) * static_cast<size_t>(d.rangeCount));
    }
    // The draw record and its ranges are copies by now, so their stream space can go back to the
    // writer before the draw.
    stream.ReleaseReadData();
    GfxDevice& backend = w.GetBackend();
    // Looked up only after all items were read, so a skipped draw stays in step. Nothing is drawn
    // if the chunk could not be had or its slot belongs to another frame.
    const GfxDeviceWorker::ClientChunk* chunk = w.FindChunk(d.chunkId, d.frame);
    if (chunk == nullptr || !backend.IsValidState())
        return;
    if (DynamicVBO* vbo = backend.GetDynamicVBO())
        vbo->DrawChunk(chunk->chunk, d.channelMask, d.layout, GfxResolveDeclaration(backend, d.declaration), ranges,
                       d.rangeCount > 0 ? d.rangeCount : 0);
}

// One layout shared by the five kinds of upload. What each entry of `ints` means depends on the
// kind and follows the parameter order of the back end's call, without the texture, data, size and
// flags.
struct UploadRecord
{
    int32_t texture;
    int32_t ints[10];
    uint32_t uploadFlags;
    uint64_t dataSize;
};

// Kinds 0 to 4 are 2D, 2D sub-region, cube, 3D and sparse tile. A new kind needs its own order of
// `ints`, the same as on the client.
template <int Kind> void ReplayUpload(GfxDeviceWorker& w)
{
    const UploadRecord r = GfxReadItem<UploadRecord>(w.GetStream());
    // A sparse tile without data has no block in the stream, while the other kinds write an empty
    // item that must be read.
    const uint8_t* data = (Kind != 4 || r.dataSize != 0) ? ReadDataBlock(w, r.dataSize) : nullptr;
    TextureID texture;
    texture.m_ID = r.texture;
    const int* i = r.ints;
    GfxDevice& b = w.GetBackend();
    if constexpr (Kind == 0)
        b.UploadTexture2D(texture, static_cast<TextureDimension>(i[0]), data, r.dataSize, i[1], i[2], i[3], i[4],
                          r.uploadFlags, i[5], i[6]);
    else if constexpr (Kind == 1)
        b.UploadTextureSubData2D(texture, data, r.dataSize, i[0], i[1], i[2], i[3], i[4], i[5]);
    else if constexpr (Kind == 2)
        b.UploadTextureCube(texture, data, r.dataSize, i[0], i[1], i[2], i[3], r.uploadFlags, i[4]);
    else if constexpr (Kind == 3)
        b.UploadTexture3D(texture, data, r.dataSize, i[0], i[1], i[2], i[3], i[4], r.uploadFlags);
    else
        b.UploadSparseTextureTile(texture, i[0], i[1], i[2], data, r.dataSize, i[3]);
    w.GetStream().ReleaseReadData();
}

void ReplayDeleteTexture(GfxDeviceWorker& w)
{
    TextureID texture;
    texture.m_ID = GfxReadItem<int32_t>(w.GetStream());
    w.GetBackend().DeleteTexture(texture);
    w.GetStream().ReleaseReadData();
}

struct PresentRecord
{
    int32_t signal;
    int32_t target;
    int32_t presentCount;
};

void ReplayPresent(GfxDeviceWorker& w)
{
    const PresentRecord r = GfxReadItem<PresentRecord>(w.GetStream());
    // A negative target stands for the plain present; the client's PresentFrameCustom passes -1.
    if (r.target < 0)
        w.GetBackend().PresentFrame();
    else
        w.GetBackend().PresentFrameWithTarget(r.target);
    w.GetStream().ReleaseReadData();
    if (r.signal != 0)
        w.SignalPresent();
}

// Steps the executed counter once per fence command, so that it follows the client's count. 41
// becomes 42, and 0xFFFFFFFF becomes 1, so that 0 is not used for a fence. The counter is stored
// before the signal, so a woken thread finds the new value.
void ReplayInsertCpuFence(GfxDeviceWorker& w)
{
    const uint32_t fence = w.GetExecutedFence();
    w.SetExecutedFence(fence == 0xFFFFFFFFu ? 1u : fence + 1u);
    w.GetStream().ReleaseReadData();
    w.SignalFence();
}

// Gives the device up before signalling, because the waiting thread may take it as soon as it
// wakes.
void ReplayYieldDevice(GfxDeviceWorker& w)
{
    w.GetBackend().ReleaseDeviceFromThisThread();
    w.GetStream().ReleaseReadData();
    w.SignalCompletion();
}

// The counterpart of ReplayYieldDevice: the signal tells the waiting thread that the device
// belongs to the render thread again.
void ReplayReclaimDevice(GfxDeviceWorker& w)
{
    w.GetBackend().AcquireDeviceOnThisThread();
    w.GetStream().ReleaseReadData();
    w.SignalCompletion();
}

// Maps command ids to replay functions. A null slot marks an id that must not appear in the
// stream.
struct ReplayTable
{
    ReplayFunc slots[kReplaySlots] = {};
    // The id must lie from kFirstCommand up to but not including kGfxCommandLimit; it is not
    // checked here. A later call for the same id replaces the earlier entry.
    void Set(uint32_t id, ReplayFunc func) { slots[id - kFirstCommand] = func; }
    ReplayTable()
    {
// The generated entries go in first for every operation, so the hand-written ones below can
// override them. Moving this below them would undo the overrides.
#define TARVO_GFX_REPLAY_SLOT(kind, ret, name, params, args, fallback)                                                 \
    Set(GfxCommandIdOf(kGfxOp_##name), GeneratedReplay<kGfxOp_##name, &GfxDevice::name>());
        TARVO_GFX_DEVICE_OPERATIONS(TARVO_GFX_REPLAY_SLOT)
#undef TARVO_GFX_REPLAY_SLOT
        Set(GfxCommandIdOf(kGfxOp_Clear), &ReplayClear);
        Set(GfxCommandIdOf(kGfxOp_SetFlipProjectionY),
            [](GfxDeviceWorker& w) { ReplayFlag(w, &GfxDevice::SetFlipProjectionY); });
        Set(GfxCommandIdOf(kGfxOp_SetSRGBWrite), [](GfxDeviceWorker& w) { ReplayFlag(w, &GfxDevice::SetSRGBWrite); });
        Set(GfxCommandIdOf(kGfxOp_SetWireframe), [](GfxDeviceWorker& w) { ReplayFlag(w, &GfxDevice::SetWireframe); });
        Set(GfxCommandIdOf(kGfxOp_CreateBlendState),
            &ReplayCreateState<GfxBlendDesc, GfxBlendState, &GfxDevice::CreateBlendState>);
        Set(GfxCommandIdOf(kGfxOp_CreateDepthState),
            &ReplayCreateState<GfxDepthDesc, GfxDepthState, &GfxDevice::CreateDepthState>);
        Set(GfxCommandIdOf(kGfxOp_CreateStencilState),
            &ReplayCreateState<GfxStencilDesc, GfxStencilState, &GfxDevice::CreateStencilState>);
        Set(GfxCommandIdOf(kGfxOp_CreateRasterState),
            &ReplayCreateState<GfxRasterDesc, GfxRasterState, &GfxDevice::CreateRasterState>);
        Set(GfxCommandIdOf(kGfxOp_SetViewport),
            [](GfxDeviceWorker& w) { w.GetBackend().SetViewport(GfxReadItem<RectInt>(w.GetStream())); });
        Set(GfxCommandIdOf(kGfxOp_SetScissorRect),
            [](GfxDeviceWorker& w) { w.GetBackend().SetScissorRect(GfxReadItem<RectInt>(w.GetStream())); });
        Set(GfxCommandIdOf(kGfxOp_DisableScissor), [](GfxDeviceWorker& w) { w.GetBackend().DisableScissor(); });
        Set(GfxCommandIdOf(kGfxOp_SetTextures), &ReplaySetTextures);
        Set(GfxCommandIdOf(kGfxOp_ApplyShaderProperties), &ReplayApplyShaderProperties);
        Set(kGfxCommandSetShadersOnRenderThread, &ReplaySetShaders);
        Set(GfxCommandIdOf(kGfxOp_UpdateBuffer), &ReplayUpdateBuffer);
        Set(GfxCommandIdOf(kGfxOp_EndBufferWrite), &ReplayEndBufferWrite);
        Set(GfxCommandIdOf(kGfxOp_DeleteBuffer), &ReplayDeleteBuffer);
        Set(GfxCommandIdOf(kGfxOp_DrawBuffers), &ReplayDrawBuffers);
        Set(GfxCommandIdOf(kGfxOp_SetRenderTargetsImpl), &ReplaySetRenderTargets);
        Set(GfxCommandIdOf(kGfxOp_UploadTexture2D), &ReplayUpload<0>);
        Set(GfxCommandIdOf(kGfxOp_UploadTextureSubData2D), &ReplayUpload<1>);
        Set(GfxCommandIdOf(kGfxOp_UploadTextureCube), &ReplayUpload<2>);
        Set(GfxCommandIdOf(kGfxOp_UploadTexture3D), &ReplayUpload<3>);
        Set(GfxCommandIdOf(kGfxOp_UploadSparseTextureTile), &ReplayUpload<4>);
        Set(GfxCommandIdOf(kGfxOp_DeleteTexture), &ReplayDeleteTexture);
        Set(GfxCommandIdOf(kGfxOp_BeginFrame), [](GfxDeviceWorker& w) { w.GetBackend().BeginFrame(); });
        Set(GfxCommandIdOf(kGfxOp_EndFrame), [](GfxDeviceWorker& w) { w.GetBackend().EndFrame(); });
        Set(kGfxCommandPresentFrame, &ReplayPresent);
        Set(GfxCommandIdOf(kGfxOp_InsertCpuFence), &ReplayInsertCpuFence);
        Set(kGfxCommandYieldDevice, &ReplayYieldDevice);
        Set(kGfxCommandReclaimDevice, &ReplayReclaimDevice);
        Set(GfxCommandIdOf(kGfxOp_AllocRenderSurface), &ReplayAllocRenderSurface);
        Set(GfxCommandIdOf(kGfxOp_DeallocRenderSurface), &ReplayDeallocRenderSurface);
        Set(GfxCommandIdOf(kGfxOp_CreateColorSurfaceStorage), &ReplaySurfaceStorage<0>);
        Set(GfxCommandIdOf(kGfxOp_CreateDepthSurfaceStorage), &ReplaySurfaceStorage<1>);
        Set(GfxCommandIdOf(kGfxOp_AliasRenderSurfaceStorage), &ReplaySurfaceStorage<2>);
        Set(GfxCommandIdOf(kGfxOp_BeginFrameStatsTiming), &ReplayBeginFrameStatsTiming);
        Set(GfxCommandIdOf(kGfxOp_EndFrameStatsTiming), &ReplayEndFrameStatsTiming);
        Set(GfxCommandIdOf(kGfxOp_SynchronizeFrameStats), &ReplaySynchronizeFrameStats);
        Set(kGfxCommandReleaseDynamicVBOChunk, &ReplayReleaseDynamicVBOChunk);
        Set(kGfxCommandDrawDynamicVBOChunk, &ReplayDrawDynamicVBOChunk);
        // Answered on the client; never written.
        for (GfxOperationId op :
             {kGfxOp_GetNextCpuFence, kGfxOp_WaitOnCpuFence, kGfxOp_CreateDynamicVBO, kGfxOp_BeginBufferWrite,
              kGfxOp_GetViewport, kGfxOp_GetScissorRect, kGfxOp_IsScissorEnabled, kGfxOp_IsShaderActive,
              kGfxOp_GetSRGBWrite, kGfxOp_GetWireframe, kGfxOp_GetActiveRenderColorSurface,
              kGfxOp_GetActiveRenderDepthSurface, kGfxOp_GetActiveRenderTargetCount, kGfxOp_GetRenderSurfaceStructSize,
              kGfxOp_GetRealRenderSurface, kGfxOp_GetVertexDeclaration, kGfxOp_CommitVertexDeclarations})
            Set(GfxCommandIdOf(op), nullptr);
    }
};

// Built on the first call and only read afterwards, so it can be used from the render thread
// without a lock.
const ReplayTable& GetReplayTable()
{
    static const ReplayTable table;
    return table;
}
} // namespace

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* stream)
    : m_Stream(stream), m_Scratch(kMemGfxThread), m_Chunks(kMemGfxThread)
{
    CreateDispatchSemaphore(&m_PresentSemaphore);
    CreateDispatchSemaphore(&m_FenceSemaphore);
    CreateDispatchSemaphore(&m_CompletionSemaphore);
    // Builds the table now, on the creating thread, and not during the first replayed command.
    GetReplayTable();
}

// The thread has to be gone before the semaphores are destroyed, since it signals them. The wait
// ends only once the quit command has been replayed, so that command must have been written
// before.
GfxDeviceWorker::~GfxDeviceWorker()
{
    WaitForExit();
    DestroyDispatchSemaphore(&m_PresentSemaphore);
    DestroyDispatchSemaphore(&m_FenceSemaphore);
    DestroyDispatchSemaphore(&m_CompletionSemaphore);
}

// Without a thread this just keeps the back end, and the device stays with the caller. With one,
// the caller's thread gives the device up first, because Run takes it as its first step.
void GfxDeviceWorker::Startup(GfxDevice* backend, bool startThread)
{
    m_Backend = backend;
    if (!startThread)
        return;
    m_Thread.SetName("TarvoGfxDeviceWorker");
    m_Backend->ReleaseDeviceFromThisThread();
    m_Started = m_Thread.Run(&GfxDeviceWorker::ThreadEntry, this, 0x40000, -1);
    m_Thread.SetPriority(kNormalPriority);
}

// May be called again, or without a started thread: the flag is cleared after the join, so the
// destructor's call does nothing then.
void GfxDeviceWorker::WaitForExit()
{
    if (m_Started)
        m_Thread.WaitForExit(false);
    m_Started = false;
}

void* GfxDeviceWorker::ThreadEntry(void* data)
{
    static_cast<GfxDeviceWorker*>(data)->Run();
    return nullptr;
}

void GfxDeviceWorker::Run()
{
    m_Backend->AcquireDeviceOnThisThread();
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_Backend))
        threadable->OnThreadSwitch(true);
    // Counts commands and not bytes. Replay functions that release space themselves do not reset
    // it, so an extra release may follow soon after theirs.
    int sinceRelease = 0;
    while (RunCommand())
    {
        // Consumed space goes back to the writer regularly, not after every command.
        if (++sinceRelease == 128)
        {
            m_Stream->ReleaseReadData();
            sinceRelease = 0;
        }
    }
}

// Replays one command and returns false only for the quit command, which ends Run's loop.
bool GfxDeviceWorker::RunCommand()
{
    const uint32_t id = GfxReadItem<uint32_t>(*m_Stream);
    if (id == kGfxCommandQuitWorker)
    {
        // The device is given up and the stream space returned before the signal, so the thread
        // waiting for the worker's end can take over the back end at once.
        m_Backend->ReleaseDeviceFromThisThread();
        m_Stream->ReleaseReadData();
        m_LastCommand = id;
        SignalCompletion();
        return false;
    }
    ReplayFunc func =
        id >= kFirstCommand && id < kGfxCommandLimit ? GetReplayTable().slots[id - kFirstCommand] : nullptr;
    // Does not return for an unknown id, so `func` is not null below.
    if (func == nullptr)
        ReportUnhandledCommand(id);
    func(*this);
    // Set after the replay, so a report made during a command names the one that finished before
    // it.
    m_LastCommand = id;
    return true;
}

// Runs on the render thread and copies only the render thread's part of the statistics. The lock
// keeps CopyStats from reading a half-written copy.
void GfxDeviceWorker::PublishStats(const GfxDeviceStats& stats)
{
    Mutex::AutoLock lock(m_StatsMutex);
    m_Stats.renderThread = stats.renderThread;
}

// The rest of `destination` is left alone, so the main thread's own timings survive. The values
// are those of the last replayed synchronisation.
void GfxDeviceWorker::CopyStats(GfxDeviceStats& destination)
{
    Mutex::AutoLock lock(m_StatsMutex);
    destination.renderThread = m_Stats.renderThread;
}

// Returns the slot for a chunk id and grows the array when needed: id 5 with 3 slots resizes it to
// 6, the new ones in their default state. Growing may move the slots, so the reference must not be
// kept beyond the command. A negative id gets a throwaway slot that FindChunk will not find.
GfxDeviceWorker::ClientChunk& GfxDeviceWorker::ChunkSlot(int32_t id)
{
    if (id < 0)
    {
        m_DroppedChunk = ClientChunk{};
        return m_DroppedChunk;
    }
    if (m_Chunks.size() <= static_cast<size_t>(id))
        m_Chunks.resize_initialized(static_cast<size_t>(id) + 1, ClientChunk{});
    return m_Chunks[static_cast<size_t>(id)];
}

// A slot is overwritten when its id is released again, so the frame must match as well: a chunk
// stored for frame 7 is not found by a draw from frame 8.
const GfxDeviceWorker::ClientChunk* GfxDeviceWorker::FindChunk(int32_t id, uint32_t frame) const
{
    if (id < 0 || static_cast<size_t>(id) >= m_Chunks.size())
        return nullptr;
    const ClientChunk& chunk = m_Chunks[static_cast<size_t>(id)];
    return chunk.valid && chunk.frame == frame ? &chunk : nullptr;
}

// The same memory is handed out on each call and grows but does not shrink. The contents are not
// cleared, and a larger request may move the buffer, so earlier pointers must no longer be in use.
uint8_t* GfxDeviceWorker::Scratch(size_t size)
{
    if (m_Scratch.size() < size)
        m_Scratch.resize_uninitialized(size);
    return m_Scratch.data();
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t id)
{
    // The text with two numbers of 11 characters comes to 64 characters, which fits.
    char message[96];
    std::snprintf(message, sizeof(message), "Gfx command not handled: %d (Last command: %d)", static_cast<int>(id),
                  static_cast<int>(m_LastCommand));
    ErrorString(message);
    // _Exit skips the usual clean-up and need not flush, so open output streams are flushed here
    // to keep the message.
    std::fflush(nullptr);
    // Nothing after an unknown id can be read in step: stop before replaying anything else.
    std::_Exit(3);
}
