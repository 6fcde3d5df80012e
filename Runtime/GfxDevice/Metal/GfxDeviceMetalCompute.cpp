// The Metal device's compute programs and random-write targets.
#include "Platform/Metal/MetalLibrary.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// A program's data ends in three 32-bit sizes, 12 bytes in all. With 512 bytes of data, the source
// text is the first 500 and the sizes start at byte 500.
constexpr size_t kComputeTrailer = 12; // thread-group size x, y, z after the source
constexpr int kRandomWriteSlots = 8;

// Slots 0 to 7 pass; an index of -1 or 8 logs an error and returns false, so the setters leave
// their arrays untouched.
bool RandomWriteIndexOk(int index)
{
    if (index >= 0 && index < kRandomWriteSlots)
        return true;
    ErrorString("Random write target index out of bounds");
    return false;
}
} // namespace

// Returns null on every failure. The handle is a ComputeProgramMetal behind an opaque type, owned
// by the caller until DestroyComputeProgram.
ComputeProgramHandle* GfxDeviceMetal::CreateComputeProgram(const uint8_t* source, size_t size)
{
    if (!GetGraphicsCaps().hasComputeShaders)
        return nullptr;
    if (source == nullptr || size < kComputeTrailer)
    {
        char message[120];
        std::snprintf(message, sizeof(message), "Metal: compute program data of %zu bytes is shorter than 12", size);
        ErrorString(message);
        return nullptr;
    }
    uint32_t group[3];
    // Copied rather than read through a cast pointer, because the source length can leave the
    // trailer at an address not aligned for uint32_t.
    std::memcpy(group, source + size - kComputeTrailer, sizeof(group));
    // The length passed leaves the trailer out, so the binary sizes are never compiled as source
    // text.
    MTLRef<MTLLibrary> library =
        NewMetalLibrary(*m_Device, reinterpret_cast<const char*>(source), size - kComputeTrailer, false);
    if (library == nullptr)
    {
        PrintErrorToConsole("Metal: Failed to create compute library\n");
        return nullptr;
    }
    // The entry point is looked up by this fixed name, so a kernel under another name fails here
    // even though its library compiled.
    MTLRef<MTLFunction> function = library->newFunctionWithName("computeMain");
    if (function == nullptr)
    {
        PrintErrorToConsole("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    MTLRef<MTLComputePipelineState> pipeline = GetComputePipelineState(function);
    if (pipeline == nullptr)
        return nullptr;
    // The product in 64 bits: three 32-bit sizes can wrap a 32-bit product below the limit.
    const uint64_t threads = uint64_t(group[0]) * uint64_t(group[1]) * uint64_t(group[2]);
    // The limit belongs to the finished pipeline, so this check can't move ahead of the pipeline's
    // creation. In 32 bits, 65536 x 65536 x 1 would wrap to 0; here it stays 4294967296.
    const uint32_t limit = pipeline->maxTotalThreadsPerThreadgroup();
    // One zero size makes the whole product zero, so the second test turns away a group with an
    // empty dimension. Sizes 8, 8, 1 give 64 and pass when the limit is 64 or more.
    if (threads > limit || threads == 0)
    {
        PrintErrorToConsole("Metal: Compute shader has %llu threads in a threadgroup which is more than the supported "
                            "max of %u in this device\n",
                            static_cast<unsigned long long>(threads), limit);
        return nullptr;
    }
    // Allocated only after the last check, so none of the early returns above has a program to
    // free.
    ComputeProgramMetal* program = TARVO_NEW(ComputeProgramMetal, kMemGfxDevice)();
    program->pipeline = pipeline;
    std::memcpy(program->threadGroup, group, sizeof(group));
    return reinterpret_cast<ComputeProgramHandle*>(program);
}

// Takes the handle by reference and nulls it, so a second call with the same variable returns at
// once.
void GfxDeviceMetal::DestroyComputeProgram(ComputeProgramHandle*& handle)
{
    ComputeProgramMetal* program = reinterpret_cast<ComputeProgramMetal*>(handle);
    if (program == nullptr)
        return;
    // Drops the cached entries that hold this pipeline. It has to run before the delete, since it
    // compares with program->pipeline, and erase supplies the next iterator because the erased one
    // is no longer valid.
    for (auto it = m_ComputePipelines.begin(); it != m_ComputePipelines.end();)
        it = it->second == program->pipeline ? m_ComputePipelines.erase(it) : std::next(it);
    TARVO_DELETE(program, kMemGfxDevice);
    handle = nullptr;
}

void GfxDeviceMetal::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!RandomWriteIndexOk(index))
        return;
    // The mark only rises here: after slot 5 and then slot 2 are set it stays 5, and
    // BindRandomWriteTargets visits slots 0 to 5, passing over empty ones.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteTextures[index] = texture.m_ID;
    // A slot holds a texture or a buffer, not both, so setting one kind clears the other.
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceMetal::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (!RandomWriteIndexOk(index))
        return;
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteBuffers[index] = buffer;
    // BindRandomWriteTargets tests the texture first, so an ID left here would hide the buffer
    // just set.
    m_RandomWriteTextures[index] = 0;
}

void GfxDeviceMetal::ClearRandomWriteTargets()
{
    std::memset(m_RandomWriteTextures, 0, sizeof(m_RandomWriteTextures));
    std::memset(m_RandomWriteBuffers, 0, sizeof(m_RandomWriteBuffers));
    // With -1 the binding loop ends before its first pass; 0 would still visit slot 0.
    m_RandomWriteHighest = -1;
}

void GfxDeviceMetal::BindRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteHighest && i < kRandomWriteSlots; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
        {
            // The slot number doubles as the texture unit, and the sampler index of -1 lies
            // outside the range that UpdateComputeResources accepts as a sampler.
            const GfxTextureBinding binding{m_RandomWriteTextures[i], i, -1};
            SetTextures(kShaderFragment, 1, &binding);
        }
        else if (m_RandomWriteBuffers[i] != 0 && m_Command.renderEncoder != nullptr)
        {
            auto found = m_ComputeBuffers.find(m_RandomWriteBuffers[i]);
            // An ID with no entry in the map costs only its own slot; the later slots are still
            // bound.
            if (found == m_ComputeBuffers.end())
                continue;
            found->second->MarkUsed();
            m_Command.renderEncoder->setFragmentBuffer(found->second->GetStorage().buffer,
                                                       found->second->GetStorage().offset, static_cast<uint32_t>(i));
        }
    }
}

// Can be called with no encoder open. Metal requires endEncoding before an encoder is released or
// another is begun on the same command buffer, and the null left behind is what the other methods
// test for.
void GfxDeviceMetal::EndComputeEncoder()
{
    if (m_ComputeEncoder == nullptr)
        return;
    m_ComputeEncoder->endEncoding();
    m_ComputeEncoder.reset();
}

// Opens the encoder that the resource, constant and dispatch calls need, so it comes before them.
// A null handle still opens an encoder, but sets no pipeline, and UpdateComputeResources then does
// nothing.
void GfxDeviceMetal::SetComputeProgram(ComputeProgramHandle* handle)
{
    // A Metal command buffer takes one open encoder at a time, so both the render and the compute
    // encoder must end before a new one is created.
    EndRenderPass();
    EndComputeEncoder();
    EnsureCommandBuffer();
    if (m_Command.commandBuffer != nullptr)
        m_ComputeEncoder = MTLNewComputeCommandEncoder(*m_Command.commandBuffer);
    InvalidateState();
    m_CurrentCompute = reinterpret_cast<ComputeProgramMetal*>(handle);
    if (m_ComputeEncoder != nullptr && m_CurrentCompute != nullptr)
        m_ComputeEncoder->setComputePipelineState(m_CurrentCompute->pipeline);
}

void GfxDeviceMetal::UpdateComputeResources(int textureCount, const GfxTextureBinding* textures, int bufferCount,
                                            const ComputeBufferID* buffers)
{
    if (m_CurrentCompute == nullptr || m_ComputeEncoder == nullptr)
        return;
    for (int i = 0; textures != nullptr && i < textureCount; ++i)
    {
        // Only the low 16 bits are the slot: 0x10003 gives 3. A unit of -1 becomes 65535 and is
        // dropped by the range test below.
        const int unit = textures[i].unit & 0xFFFF;
        if (textures[i].textureID == 0 || unit >= 31)
            continue;
        MTLRef<MTLTexture> texture;
        MetalSamplerKey key = {};
        // The lock covers just the map lookup. The texture reference and sampler key are copied
        // out, so the encoder calls after the unlock don't touch the map entry.
        m_TextureLock.ReadLock();
        auto it = m_Textures.find(textures[i].textureID);
        if (it != m_Textures.end())
        {
            texture = it->second.texture;
            std::copy(it->second.samplerKey, it->second.samplerKey + 8, key.begin());
        }
        m_TextureLock.ReadUnlock();
        if (texture == nullptr)
            continue;
        m_ComputeEncoder->setTexture(texture, static_cast<uint32_t>(unit));
        // The texture's own sampler state, at the kernel's sampler index.
        if (textures[i].sampler >= 0 && textures[i].sampler < 16)
            m_ComputeEncoder->setSamplerState(GetSamplerState(key), static_cast<uint32_t>(textures[i].sampler));
    }
    // The list restarts with each call and BindComputeBuffer refills it, so ReadIndirectArguments
    // can bind the same buffers on a replacement encoder.
    m_ComputeBound.clear();
    for (int i = 0; buffers != nullptr && i < bufferCount && i < 31; ++i)
        BindComputeBuffer(buffers[i], i);
}

void GfxDeviceMetal::UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                                  const uint8_t* data, const uint32_t* sizes,
                                                  const uint32_t* dataOffsets, const int* bindIndices)
{
    (void)buffers;
    (void)dirtyMask;
    if (m_ComputeEncoder == nullptr || data == nullptr || sizes == nullptr || dataOffsets == nullptr ||
        bindIndices == nullptr)
        return;
    // Entries whose bind index is outside 0 to kMetalBindIndices - 1 are skipped. Both loops must
    // use the same test, so that the second asks only for buffers the first one added.
    const auto bound = [&](int i) { return bindIndices[i] >= 0 && bindIndices[i] < kMetalBindIndices; };
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (!bound(i))
            continue;
        // The block is reset at the first entry that is bound, so a call with none leaves
        // m_Constants as it was.
        if (!any)
        {
            m_Constants.MarkUsed();
            m_Constants.ResetBlock();
            any = true;
        }
        m_Constants.AddBuffer(0, static_cast<int>(sizes[i]), bindIndices[i]);
    }
    if (!any)
        return;
    // Sizes are all declared before the layout is finished, and data is written only afterwards,
    // when each buffer has its place in the block.
    m_Constants.FinishLayout();
    for (int i = 0; i < count; ++i)
    {
        if (!bound(i))
            continue;
        uint8_t* block = m_Constants.BufferData(0, bindIndices[i]);
        if (block == nullptr)
            return;
        // Each source range starts at its own offset into the shared data: an offset of 64 and a
        // size of 16 copy bytes 64 to 79.
        std::memcpy(block, data + dataOffsets[i], sizes[i]);
        m_Constants.BindBuffer(*m_ComputeEncoder, bindIndices[i]);
    }
    m_Constants.MarkUsed();
}

// Does nothing for an unknown ID or without an encoder; otherwise it also records the binding for
// later waits and rebinding.
void GfxDeviceMetal::BindComputeBuffer(ComputeBufferID id, int index)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || m_ComputeEncoder == nullptr)
        return;
    ComputeBufferMetal& buffer = *found->second;
    buffer.MarkUsed();
    // Bound at its data: the kernel's element 0 is the buffer's first element, not its counter.
    m_ComputeEncoder->setBuffer(buffer.GetStorage().buffer,
                                buffer.GetStorage().offset + static_cast<size_t>(buffer.GetDataOffset()),
                                static_cast<uint32_t>(index));
    // Nothing here tells a read from a write, so every buffer bound counts as written by the
    // current command buffer, and later CPU access waits for it.
    m_ComputeWriters[id] = m_Command.commandBuffer;
    m_ComputeBound.emplace_back(id, index);
}

// Reads three group counts on the CPU. It may replace both the command buffer and the encoder, so
// callers must look at m_ComputeEncoder again afterwards.
bool GfxDeviceMetal::ReadIndirectArguments(ComputeBufferID buffer, uint32_t offset, uint32_t arguments[3])
{
    auto found = m_ComputeBuffers.find(buffer);
    if (found == m_ComputeBuffers.end())
        return false;
    // The GPU's writes first: a CPU read of arguments a dispatch is still to write reads stale bytes.
    const bool compute = m_ComputeEncoder != nullptr;
    // A copy, because the rebinding below clears m_ComputeBound and BindComputeBuffer appends to
    // it during the loop.
    const std::vector<std::pair<ComputeBufferID, int>> bound = m_ComputeBound;
    // The encoder must end before the wait, which may commit the command buffer it belongs to.
    // Without a recorded writer it stays open.
    if (compute && m_ComputeWriters.count(buffer) != 0)
        EndComputeEncoder();
    WaitForComputeWriter(buffer);
    // Also reached when the writer was an earlier command buffer: the current one then stays, but
    // its encoder was ended above and has to be opened anew.
    if (compute && m_ComputeEncoder == nullptr && m_Command.commandBuffer != nullptr)
    {
        // The wait went on in a new command buffer: the compute encoder and its buffers again.
        m_ComputeEncoder = MTLNewComputeCommandEncoder(*m_Command.commandBuffer);
        if (m_CurrentCompute != nullptr)
            m_ComputeEncoder->setComputePipelineState(m_CurrentCompute->pipeline);
        m_ComputeBound.clear();
        for (const auto& entry : bound)
            BindComputeBuffer(entry.first, entry.second);
    }
    const MetalScratchAllocation& storage = found->second->GetStorage();
    size_t at = 0;
    // The 12 bytes are three 32-bit counts. The resulting position is applied directly to
    // contents, without adding storage.offset here.
    if (!found->second->IndirectArgumentsAt(offset, 12, at) || storage.contents == nullptr)
        return false;
    std::memcpy(arguments, storage.contents + at, 12);
    return true;
}

bool GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgramHandle* handle, ComputeBufferID argumentsBufferID,
                                                    uint32_t offset)
{
    auto* program = reinterpret_cast<ComputeProgramMetal*>(handle);
    if (program == nullptr || m_ComputeEncoder == nullptr)
        return false;
    const MTLSize threadsPerThreadgroup{program->threadGroup[0], program->threadGroup[1], program->threadGroup[2]};
    // With this capability the GPU reads the counts itself when the dispatch runs, so the CPU
    // needn't wait. Otherwise they are read back first, which can stall until the writer has
    // finished.
    if (GetGraphicsCaps().metalHasIndirectArguments)
    {
        auto found = m_ComputeBuffers.find(argumentsBufferID);
        if (found == m_ComputeBuffers.end())
            return false;
        size_t at = 0;
        if (!found->second->IndirectArgumentsAt(offset, 12, at))
            return false;
        found->second->MarkUsed();
        m_ComputeEncoder->setComputePipelineState(program->pipeline);
        m_ComputeEncoder->dispatchThreadgroupsWithIndirectBuffer(found->second->GetStorage().buffer, at,
                                                                 threadsPerThreadgroup);
    }
    else
    {
        uint32_t groups[3];
        if (!ReadIndirectArguments(argumentsBufferID, offset, groups) || m_ComputeEncoder == nullptr)
            return false;
        // Set after the read, since a replacement encoder carries m_CurrentCompute's pipeline,
        // which need not be this handle's.
        m_ComputeEncoder->setComputePipelineState(program->pipeline);
        // A zero count skips the dispatch but still ends the encoder and returns true, whereas
        // DispatchComputeProgram returns false for one and leaves the encoder open.
        if (groups[0] != 0 && groups[1] != 0 && groups[2] != 0)
            m_ComputeEncoder->dispatchThreadgroups(MTLSize{groups[0], groups[1], groups[2]}, threadsPerThreadgroup);
    }
    EndComputeEncoder();
    return true;
}

bool GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle* handle, int groupsX, int groupsY, int groupsZ)
{
    auto* program = reinterpret_cast<ComputeProgramMetal*>(handle);
    if (program == nullptr || m_ComputeEncoder == nullptr || groupsX <= 0 || groupsY <= 0 || groupsZ <= 0)
        return false;
    m_ComputeEncoder->setComputePipelineState(program->pipeline);
    m_ComputeEncoder->dispatchThreadgroups(
        MTLSize{static_cast<uint32_t>(groupsX), static_cast<uint32_t>(groupsY), static_cast<uint32_t>(groupsZ)},
        MTLSize{program->threadGroup[0], program->threadGroup[1], program->threadGroup[2]});
    // Each successful dispatch closes its encoder, so another one returns false until an encoder
    // is opened again, as SetComputeProgram does.
    EndComputeEncoder();
    return true;
}

void GfxDeviceMetal::WaitForComputeWriter(ComputeBufferID buffer)
{
    auto found = m_ComputeWriters.find(buffer);
    if (found == m_ComputeWriters.end())
        return;
    // The map holds weak references: a command buffer that is already gone locks to null, and
    // there is nothing to wait for.
    MTLRef<MTLCommandBuffer> writer = found->second.lock();
    // Erased before waiting, so a second call for the same buffer returns at once unless it has
    // been bound or copied to again.
    m_ComputeWriters.erase(found);
    if (writer == nullptr)
        return;
    if (writer == m_Command.commandBuffer)
    {
        // The writer is still being encoded: commit it, wait, and go on in a new one.
        EndRenderPass();
        CommitCommandBuffer(true);
        StartCommandBuffer();
        return;
    }
    // Here the writer is not the command buffer being encoded, so waiting on it leaves the current
    // one in place.
    writer->waitUntilCompleted();
}

// Ignored for unknown buffers and those without a counter. The wait comes before the write, so
// that pending GPU work can't overwrite the new value or see it too early.
void GfxDeviceMetal::SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value)
{
    auto found = m_ComputeBuffers.find(buffer);
    if (found == m_ComputeBuffers.end() || !found->second->HasCounter())
        return;
    WaitForComputeWriter(buffer);
    const MetalScratchAllocation& storage = found->second->GetStorage();
    // The counter is the first four bytes of the storage, ahead of the elements.
    if (storage.contents != nullptr && storage.size >= 4)
        std::memcpy(storage.contents + storage.offset, &value, 4);
}

// The copy is done by the GPU, in order with the work already encoded, so the CPU never sees the
// count here.
void GfxDeviceMetal::CopyComputeBufferCount(ComputeBufferID sourceID, ComputeBufferID destinationID, uint32_t offset)
{
    auto source = m_ComputeBuffers.find(sourceID);
    auto destination = m_ComputeBuffers.find(destinationID);
    if (source == m_ComputeBuffers.end() || destination == m_ComputeBuffers.end())
        return;
    const MetalScratchAllocation& from = source->second->GetStorage();
    const MetalScratchAllocation& to = destination->second->GetStorage();
    // One 4 skips the destination's leading bytes, the other is the count's size. With 20 bytes of
    // storage, offset 12 gives 20 and fits, while 13 gives 21 and is refused. The 64-bit sum keeps
    // a huge offset from wrapping past the test.
    if (uint64_t(offset) + 4 + 4 > to.size)
    {
        ErrorString("Metal: compute buffer count copied past its destination's data; nothing copied");
        return;
    }
    EndRenderPass();
    EndComputeEncoder();
    EnsureCommandBuffer();
    if (m_Command.commandBuffer == nullptr)
        return;
    MTLRef<MTLBlitCommandEncoder> blit = m_Command.commandBuffer->blitCommandEncoder();
    blit->copyFromBuffer(from.buffer, from.offset, to.buffer, to.offset + 4 + offset, 4);
    blit->endEncoding();
    destination->second->MarkUsed();
    // Makes the blit count as a write, so ReadIndirectArguments on the destination waits for the
    // copied count.
    m_ComputeWriters[destinationID] = m_Command.commandBuffer;
}
