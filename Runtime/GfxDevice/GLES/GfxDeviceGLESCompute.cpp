// Compute programs, compute buffers with their counters, random-write targets and the memory
// barriers between shader writes and later reads.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/GLESIncludes.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Pairs a linked program with its reflected parameters. GetComputeProgramParameters hands out the
// address of params, so that pointer is valid only until DestroyComputeProgram.
struct ComputeProgramHandle
{
    uint32_t program = 0;
    GpuProgramParameters params;
};

// Record behind a ComputeBufferID. The live counter value sits in one of two places: in the shared
// buffer while m_CounterOwners names this buffer for counterSlot, otherwise in the buffer's own
// counter. Code that reads or moves the counter has to check ownership first.
struct GfxDeviceGLES::ComputeBufferGLES
{
    // Stays null for a zero-sized buffer until SetComputeBufferData supplies some bytes.
    DataBufferGLES* data = nullptr;
    size_t size = 0; // count x stride: what the buffer holds, whatever the GL buffer's capacity
    uint32_t flags = 0;
    // Marks the last write to data. Later uses pass it to the barrier state, so it must be read
    // before a new write replaces it.
    uint64_t stamp = 0;
    DataBufferGLES* counter = nullptr; // append and counter buffers: their own 4-byte counter
    int32_t counterSlot = -1;          // the slot it owns in the shared counter buffer
    // The same kind of mark for shader writes to the counter, kept apart because counter and data
    // need different barriers.
    uint64_t counterStamp = 0;
};

namespace
{
constexpr uint32_t kComputeBufferIndirectArguments = 1u << 8;
// Either bit is enough: flags 0x104 have bit 2 set and so get a counter, and their bit 8 also
// makes the buffer a source of indirect arguments.
constexpr uint32_t kComputeBufferCounterKinds = (1u << 1) | (1u << 2);
constexpr int kSharedCounterBytes = 1024;

bool HasCounter(uint32_t flags)
{
    return (flags & kComputeBufferCounterKinds) != 0;
}
} // namespace

GfxDeviceGLES::ComputeBufferGLES* GfxDeviceGLES::FindComputeBufferGLES(ComputeBufferID id)
{
    const auto it = m_ComputeBuffers.find(id);
    return it != m_ComputeBuffers.end() ? it->second : nullptr;
}

// For CPU access and copies, which happen at once and can't wait for the next dispatch. Bindings
// call barriers.Need instead, and FlushBarriersGLES issues what they gathered.
void GfxDeviceGLES::IssueBarrierNowGLES(int kind, uint64_t stamp)
{
    m_State.barriers.IssueNow(kind, stamp, m_Api.gl.glMemoryBarrier);
}

void GfxDeviceGLES::FlushBarriersGLES()
{
    m_State.barriers.Flush(m_Api.gl.glMemoryBarrier);
}

// ---- Programs and uniforms ----

ComputeProgramHandle* GfxDeviceGLES::CreateComputeProgram(const uint8_t* source, size_t size)
{
    if (!GetGraphicsCaps().hasComputeShaders || source == nullptr || size == 0)
        return nullptr;
    // The source need not end in a terminator.
    core::string text(reinterpret_cast<const char*>(source), strnlen(reinterpret_cast<const char*>(source), size),
                      kMemTempAlloc);
    uint32_t shader = m_Api.CompileShader(5, text.c_str());
    if (!m_Api.CheckShader(shader))
        return nullptr;
    uint32_t program = m_Api.CreateComputeProgram(shader);
    // The program has been built from the shader by now, so the shader object is no longer needed
    // whether or not the link succeeded.
    m_Api.DeleteShader(shader);
    GLint linked = GL_FALSE;
    m_Api.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        ErrorString("ERROR: Unable to link compute shader!");
        m_Api.DeleteProgram(program);
        return nullptr;
    }
    ComputeProgramHandle* handle = TARVO_NEW(ComputeProgramHandle, kMemGfxDevice)();
    handle->program = program;
    // Reflection gives samplers their units, which needs the program current.
    SetDeviceProgramGLES(m_TextureUnits, program, false, 0, 0);
    ReflectProgramUniformsGLES(m_Api, program, handle->params, nullptr);
    return handle;
}

// Takes the caller's pointer by reference and nulls it, so a second call with the same variable
// does nothing.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle*& program)
{
    if (program == nullptr)
        return;
    // m_CurrentCompute is a plain pointer that UpdateComputeResources follows to reach the
    // reflection, so it must not outlive the handle.
    if (m_CurrentCompute == program)
        m_CurrentCompute = nullptr;
    // GL puts off deleting a program that is in use, so it is unbound first.
    if (m_Api.GetCurrentProgram() == program->program)
        m_Api.UseProgram(0, false);
    m_Api.DeleteProgram(program->program);
    TARVO_DELETE(program, kMemGfxDevice);
    program = nullptr;
}

const GpuProgramParameters* GfxDeviceGLES::GetComputeProgramParameters(const ComputeProgramHandle* program)
{
    return program != nullptr ? &program->params : nullptr;
}

// Finds the value by its reflected index, works out how many 4-byte elements it holds, then picks
// the setter by data type and shape. Excess data is dropped with a warning; too little data leaves
// the uniform unchanged. The glProgramUniform calls name their program, so it need not be current.
void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle* program, int parameter, size_t count, const void* data)
{
    if (program == nullptr || data == nullptr || parameter < 0)
        return;
    const GpuValueParameter* found = nullptr;
    for (const GpuValueParameter& value : program->params.defaultGroup.values)
        if (value.index == parameter)
            found = &value;
    if (found == nullptr)
        return;
    const GpuValueParameter& p = *found;
    // Vectors are reflected as one row of colCount; matrices as rowCount x colCount.
    const int rows = p.rowCount <= 1 ? p.colCount : p.rowCount;
    // A vector of 4 reflected as 1 x 4 becomes rows 4, columns 1. With an array size of 3 it
    // expects 12 elements, which is a count of 48 bytes, and goes out as three vec4 values.
    const int columns = p.rowCount <= 1 ? 1 : p.colCount;
    const int arraySize = std::max(p.arraySize, 1);
    const size_t expected = static_cast<size_t>(arraySize) * rows * columns;
    // The count arrives in bytes; each element is a 4-byte float, int or uint.
    const size_t elements = count / 4;
    if (elements > expected)
        WarningFormat("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The "
                      "excess data is being discarded.",
                      static_cast<int>(elements), static_cast<int>(expected));
    else if (elements < expected)
    {
        ErrorFormat("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set "
                    "uniform.",
                    static_cast<int>(elements), static_cast<int>(expected));
        return;
    }
    const GLuint name = program->program;
    // The reflected index doubles as the GL uniform location.
    const GLint location = p.index;
    const auto* f = static_cast<const GLfloat*>(data);
    const auto* i = static_cast<const GLint*>(data);
    const auto* u = static_cast<const GLuint*>(data);
    const GLFunctionTable& gl = m_Api.gl;
    if (p.dataType == 0 && columns == 1)
    {
        decltype(gl.glProgramUniform1fv) setters[] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv,
                                                      gl.glProgramUniform3fv, gl.glProgramUniform4fv};
        if (rows >= 1 && rows <= 4)
            setters[rows - 1](name, location, arraySize, f);
    }
    else if (p.dataType == 0)
    {
        // Indexed by columns - 2, then rows - 2, because GL names matrices columns first. Three
        // rows by four columns gives setters[2][1], glProgramUniformMatrix4x3fv.
        decltype(gl.glProgramUniformMatrix2fv) setters[3][3] = {
            {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix2x4fv},
            {gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix3x4fv},
            {gl.glProgramUniformMatrix4x2fv, gl.glProgramUniformMatrix4x3fv, gl.glProgramUniformMatrix4fv}};
        // GL_FALSE means the data is taken as column-major, without a transpose.
        if (columns >= 2 && columns <= 4 && rows >= 2 && rows <= 4)
            setters[columns - 2][rows - 2](name, location, arraySize, GL_FALSE, f);
    }
    else if (p.dataType == 1 && rows >= 1 && rows <= 4)
    {
        decltype(gl.glProgramUniform1iv) setters[] = {gl.glProgramUniform1iv, gl.glProgramUniform2iv,
                                                      gl.glProgramUniform3iv, gl.glProgramUniform4iv};
        setters[rows - 1](name, location, arraySize, i);
    }
    else if (p.dataType == 5 && rows >= 1 && rows <= 4)
    {
        decltype(gl.glProgramUniform1uiv) setters[] = {gl.glProgramUniform1uiv, gl.glProgramUniform2uiv,
                                                       gl.glProgramUniform3uiv, gl.glProgramUniform4uiv};
        setters[rows - 1](name, location, arraySize, u);
    }
}

// ---- Constant buffers ----

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID* handles)
{
    if (handles == nullptr || sizes == nullptr)
        return;
    const bool compute = GetGraphicsCaps().hasComputeShaders;
    for (int i = 0; i < count; ++i)
    {
        // Handle 0 stands for no buffer, so a skipped entry still leaves a defined value in the
        // caller's array.
        handles[i] = 0;
        if (!compute || sizes[i] == 0)
            continue;
        handles[i] = AllocateComputeBufferID();
        m_ComputeConstantBuffers[handles[i]] = DataBufferPoolGLES::Get().Acquire(sizes[i], kDataBufferConstants, true);
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, const ComputeBufferID* handles)
{
    for (int i = 0; handles != nullptr && i < count; ++i)
    {
        // A handle listed twice is released once: the first pass erases its entry and the second
        // finds nothing.
        const auto it = m_ComputeConstantBuffers.find(handles[i]);
        if (handles[i] == 0 || it == m_ComputeConstantBuffers.end())
            continue;
        if (it->second != nullptr)
            it->second->Release();
        m_ComputeConstantBuffers.erase(it);
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t dirtyMask,
                                                 const uint8_t* data, const uint32_t* sizes,
                                                 const uint32_t* dataOffsets, const int* bindIndices)
{
    if (buffers == nullptr || data == nullptr || sizes == nullptr || dataOffsets == nullptr || bindIndices == nullptr)
        return;
    // The dirty mask has 32 bits, which limits how many buffers one call can handle. A mask of 5
    // uploads buffers 0 and 2, while buffer 1 is only bound.
    for (int i = 0; i < count && i < 32; ++i)
    {
        const auto it = m_ComputeConstantBuffers.find(buffers[i]);
        if (bindIndices[i] < 0 || it == m_ComputeConstantBuffers.end() || it->second == nullptr)
            continue;
        // A reference into the map, so a buffer swapped in below replaces the old one for later
        // calls too.
        DataBufferGLES*& buffer = it->second;
        if (dirtyMask & (1u << i))
        {
            // A buffer the GPU still reads is swapped for another rather than waited for.
            if (buffer->IsInUse() || buffer->GetCapacity() < sizes[i])
            {
                buffer->Release();
                buffer = DataBufferPoolGLES::Get().Acquire(sizes[i], kDataBufferConstants, false);
            }
            buffer->Upload(0, sizes[i], data + dataOffsets[i]);
        }
        // Clean buffers are marked as well, since this binding lets the GPU read them again and
        // the next update must see that.
        buffer->MarkUsed();
        m_Api.BindUniformBuffer(bindIndices[i], buffer->GetName());
    }
}

// ---- Compute buffers ----

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (!GetGraphicsCaps().hasComputeShaders || id == 0)
        return;
    // Creating over an existing ID first releases the old buffers, its counter slot and any
    // random-write target that names it.
    DestroyComputeBuffer(id);
    ComputeBufferGLES* record = TARVO_NEW(ComputeBufferGLES, kMemGfxDevice)();
    record->size = count * stride;
    record->flags = flags;
    // A zero size still yields a record, with no data buffer. Binding then skips it, and
    // SetComputeBufferData can fill it later.
    if (record->size > 0)
        record->data = DataBufferPoolGLES::Get().Acquire(record->size, kDataBufferCompute, true);
    if (HasCounter(flags))
        record->counter = DataBufferPoolGLES::Get().Acquire(4, kDataBufferCompute, true);
    m_ComputeBuffers[id] = record;
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    const auto it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end())
        return;
    ComputeBufferGLES* record = it->second;
    if (record->data != nullptr)
        record->data->Release();
    if (record->counter != nullptr)
        record->counter->Release();
    // The slot is freed only if this buffer still owns it, as another buffer may have claimed it
    // since.
    if (record->counterSlot >= 0 && m_CounterOwners[record->counterSlot] == id)
        m_CounterOwners[record->counterSlot] = 0;
    // Random-write slots hold bare IDs, so one left behind would refer to whatever buffer is
    // created under that ID next.
    for (ComputeBufferID& target : m_RandomWriteBuffers)
        if (target == id)
            target = 0;
    TARVO_DELETE(record, kMemGfxDevice);
    m_ComputeBuffers.erase(it);
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    ComputeBufferGLES* record = FindComputeBufferGLES(id);
    if (record == nullptr || data == nullptr || size == 0)
        return;
    // New storage is taken when there is none, when the GPU still uses the current one or when it
    // is too small. Only reused storage needs a barrier against earlier shader writes, hence the
    // one in the else branch.
    if (record->data == nullptr || record->data->IsInUse() || record->data->GetCapacity() < size)
    {
        if (record->data != nullptr)
            record->data->Release();
        // The size can grow but never shrinks: 100 bytes sent to a 64-byte buffer make it 100,
        // while 16 bytes leave it at 64.
        record->size = std::max(record->size, size);
        record->data = DataBufferPoolGLES::Get().Acquire(record->size, kDataBufferCompute, false);
    }
    else
        IssueBarrierNowGLES(kBarrierBufferUpdateGLES, record->stamp);
    record->data->Upload(0, size, data);
    record->stamp = m_State.barriers.time;
    m_State.barriers.Need(kBarrierBufferUpdateGLES, record->stamp);
}

// Reads back on the CPU. Requests past the end and failed mappings give zeros for the bytes
// concerned, not leftover memory.
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    ComputeBufferGLES* record = FindComputeBufferGLES(id);
    if (record == nullptr || destination == nullptr || size == 0)
        return;
    if (size > record->size)
    {
        WarningFormat("ComputeBuffer: reading %zu bytes from a buffer of %zu bytes; only those are read", size,
                      record->size);
        // Asking for 100 bytes of a 64-byte buffer zeroes bytes 64 to 99 here and then reads the
        // first 64.
        std::memset(static_cast<uint8_t*>(destination) + record->size, 0, size - record->size);
        size = record->size;
    }
    if (record->data == nullptr || size == 0)
        return;
    // Shader writes become visible to the mapping only after this barrier, so it must come before
    // Map.
    IssueBarrierNowGLES(kBarrierBufferUpdateGLES, record->stamp);
    const void* mapped = record->data->Map(0, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
    {
        ErrorString("ComputeBuffer: the buffer could not be mapped for reading; its data reads as zeros");
        std::memset(destination, 0, size);
        return;
    }
    std::memcpy(destination, mapped, size);
    record->data->Unmap();
}

void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    ComputeBufferGLES* record = FindComputeBufferGLES(id);
    if (record == nullptr || record->counter == nullptr)
        return;
    // The buffer's own counter is written in either case, and the shared slot as well while this
    // buffer owns it, because that is the copy shaders and CopyComputeBufferCount then use.
    record->counter->Upload(0, 4, &value);
    if (record->counterSlot >= 0 && m_SharedCounters != nullptr && m_CounterOwners[record->counterSlot] == id)
        m_SharedCounters->Upload(static_cast<size_t>(record->counterSlot) * 4, 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID sourceID, ComputeBufferID destinationID, uint32_t offset)
{
    ComputeBufferGLES* source = FindComputeBufferGLES(sourceID);
    ComputeBufferGLES* destination = FindComputeBufferGLES(destinationID);
    if (source == nullptr || destination == nullptr || source->counter == nullptr || destination->data == nullptr ||
        static_cast<size_t>(offset) + 4 > destination->size)
        return;
    // The copy runs immediately, so earlier writes to the source, its counter and the destination
    // are settled first.
    IssueBarrierNowGLES(kBarrierBufferUpdateGLES, source->stamp);
    IssueBarrierNowGLES(kBarrierAtomicCounterGLES, source->counterStamp);
    IssueBarrierNowGLES(kBarrierBufferUpdateGLES, destination->stamp);
    const bool owns =
        source->counterSlot >= 0 && m_SharedCounters != nullptr && m_CounterOwners[source->counterSlot] == sourceID;
    // While the slot is owned, the shared copy is the current one; the buffer's own counter is
    // only brought up to date when the slot changes hands.
    if (owns)
        destination->data->CopyFrom(*m_SharedCounters, static_cast<size_t>(source->counterSlot) * 4, offset, 4);
    else
        destination->data->CopyFrom(*source->counter, 0, offset, 4);
}

void* GfxDeviceGLES::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    ComputeBufferGLES* record = FindComputeBufferGLES(id);
    if (record == nullptr || record->data == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(record->data->GetName()));
}

// ---- Binding ----

void GfxDeviceGLES::BindImageGLES(TextureID texture, int unit)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr || record->name == 0 || record->name == kInvalidGLName)
        return;
    // Uses the stamp of the previous write, so it must precede the line that replaces it.
    m_State.barriers.Need(kBarrierShaderImageAccessGLES, record->writeStamp);
    record->writeStamp = m_State.barriers.WriteStamp();
    const uint32_t format = m_Api.Tables().GetFormatDesc(record->formatRow).internalFormat;
    // Binds mip level 0 with all its layers, for writing only. The image format comes from the
    // texture's own format row.
    m_Api.gl.glBindImageTexture(static_cast<GLuint>(unit), record->name, 0, GL_TRUE, 0, GL_WRITE_ONLY, format);
}

// Gives the buffer's counter a place in the shared atomic counter buffer and binds that buffer.
// Each 4-byte slot has one owner in m_CounterOwners, and values are copied whenever a slot changes
// hands. Returns false only for an unusable offset, which makes the caller refuse the dispatch.
bool GfxDeviceGLES::ClaimCounterSlotGLES(ComputeBufferID id, ComputeBufferGLES& record, int binding, int offset)
{
    if (offset < 0 || offset >= kSharedCounterBytes || offset % 4 != 0)
    {
        WarningFormat("ComputeBuffer: counter offset %d is refused (a multiple of 4 below %d)", offset,
                      kSharedCounterBytes);
        return false;
    }
    // Created on first use and then kept until ReleaseComputeGLES.
    if (m_SharedCounters == nullptr)
        m_SharedCounters = DataBufferPoolGLES::Get().Acquire(kSharedCounterBytes, kDataBufferAtomicCounters, true);
    // Offset 8 is slot 2; the highest offset allowed, 1020, is slot 255.
    const int slot = offset / 4;
    const size_t slotByte = static_cast<size_t>(slot) * 4;
    ComputeBufferID& owner = m_CounterOwners[slot];
    if (owner != id)
    {
        // The slot's owner takes its counter home before this buffer moves in.
        if (ComputeBufferGLES* previous = owner != 0 ? FindComputeBufferGLES(owner) : nullptr)
        {
            // The evicted buffer's shader increments must land before its value is copied out of
            // the slot.
            IssueBarrierNowGLES(kBarrierAtomicCounterGLES, previous->counterStamp);
            if (previous->counter != nullptr)
                previous->counter->CopyFrom(*m_SharedCounters, slotByte, 0, 4);
            // With no slot on record, its next claim takes the value from its own counter, which
            // was just updated.
            previous->counterSlot = -1;
        }
        IssueBarrierNowGLES(kBarrierAtomicCounterGLES, record.counterStamp);
        const bool ownsOld = record.counterSlot >= 0 && m_CounterOwners[record.counterSlot] == id;
        if (ownsOld)
        {
            // The current value is in the old slot, so it moves within the shared buffer. The two
            // ranges cannot overlap, because the old slot belongs to this buffer and the new one
            // does not.
            m_SharedCounters->CopyFrom(*m_SharedCounters, static_cast<size_t>(record.counterSlot) * 4, slotByte, 4);
            m_CounterOwners[record.counterSlot] = 0;
        }
        else
            m_SharedCounters->CopyFrom(*record.counter, 0, slotByte, 4);
        // Ownership changes only after the copies, which relied on the previous owner and slot.
        owner = id;
        record.counterSlot = slot;
    }
    else
        m_State.barriers.Need(kBarrierAtomicCounterGLES, record.counterStamp);
    // Counts as a shader write whether the slot was moved or merely kept, so the next reader waits
    // for this use.
    record.counterStamp = m_State.barriers.WriteStamp();
    m_SharedCounters->MarkUsed();
    m_Api.BindAtomicCounterBuffer(binding, m_SharedCounters->GetName());
    return true;
}

// Binds a buffer as shader storage and, if the program reflects a counter for it, claims the
// counter slot. Unknown or empty buffers are skipped and still return true, so false means just
// one thing: the counter offset was refused.
bool GfxDeviceGLES::BindComputeBufferGLES(ComputeBufferID id, int binding, const GpuBufferParameter* reflected,
                                          bool written)
{
    ComputeBufferGLES* record = id != 0 ? FindComputeBufferGLES(id) : nullptr;
    if (record == nullptr || record->data == nullptr)
        return true;
    m_Api.BindStorageBuffer(binding, record->data->GetName());
    record->data->MarkUsed();
    m_State.barriers.Need(kBarrierShaderStorageGLES, record->stamp);
    // Argument buffers may also feed an indirect command, which needs a barrier kind of its own.
    if (record->flags & kComputeBufferIndirectArguments)
        m_State.barriers.Need(kBarrierCommandGLES, record->stamp);
    // Stamped after the needs above, which have to refer to the earlier write and not to this one.
    if (written)
        record->stamp = m_State.barriers.WriteStamp();
    // The program's "<name>_counter" atomic: its binding and byte offset in the shared buffer.
    if (reflected != nullptr && reflected->value0 >= 0 && record->counter != nullptr)
        return ClaimCounterSlotGLES(id, *record, reflected->value0, reflected->value1);
    return true;
}

void GfxDeviceGLES::UpdateComputeResources(int textureCount, const GfxTextureBinding* textures, int bufferCount,
                                           const ComputeBufferID* buffers)
{
    // A refusal belongs to the bindings it was made for, even when their dispatch never ran.
    m_ComputeBindingRefused = false;
    for (int i = 0; textures != nullptr && i < textureCount; ++i)
    {
        const GfxTextureBinding& b = textures[i];
        const TextureID id{b.textureID};
        // A negative unit names an image unit: the kernel writes the texture.
        if (b.unit < 0)
        {
            // Clearing the sign bit leaves the image unit: 0x80000002 becomes unit 2.
            BindImageGLES(id, static_cast<int>(static_cast<uint32_t>(b.unit) & 0x7FFFFFFFu));
            continue;
        }
        const TextureRecordGLES* record = FindTextureRecordGLES(id);
        if (record == nullptr || record->name == kInvalidGLName)
            continue;
        // Sampling a texture that a shader has written needs the fetch barrier; the dispatch
        // issues it.
        m_State.barriers.Need(kBarrierTextureFetchGLES, record->writeStamp);
        SetDeviceTextureGLES(m_TextureUnits, record->name, record->target, b.unit & 0xFFFF, b.sampler);
    }
    // Buffer i goes to storage binding i; the current program's reflection names its counter.
    const GpuProgramParameters* params = GetComputeProgramParameters(m_CurrentCompute);
    // Counters are looked up in m_CurrentCompute, so SetComputeProgram must run before this
    // method. With no program set, buffers are bound without their counters.
    for (int i = 0; buffers != nullptr && i < bufferCount; ++i)
    {
        const GpuBufferParameter* reflected = nullptr;
        if (params != nullptr)
            for (const GpuBufferParameter& p : params->buffers)
                if (p.index == i)
                    reflected = &p;
        // Buffers are treated as written on every bind, so the next use of each one asks for a
        // barrier. One refusal doesn't stop the loop; the remaining buffers are still bound.
        if (!BindComputeBufferGLES(buffers[i], i, reflected, true))
            m_ComputeBindingRefused = true;
    }
}

// ---- Random-write targets ----

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index > 7)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteTextures[index] = texture;
    // A slot holds a texture or a buffer, never both, so setting one clears the other.
    m_RandomWriteBuffers[index] = 0;
    // Remembers the highest slot set, so that binding and clearing walk only that far. Setting
    // slot 3 alone makes both visit slots 0 to 3.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index > 7)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = TextureID();
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        m_RandomWriteTextures[i] = TextureID();
        m_RandomWriteBuffers[i] = 0;
    }
    m_RandomWriteHighest = -1;
}

bool GfxDeviceGLES::HasRandomWriteTargets()
{
    // -1 means no slot was set since the last clear. Destroying a target buffer empties its slot
    // but doesn't lower this value.
    return m_RandomWriteHighest != -1;
}

// Graphics counterpart of UpdateComputeResources: textures go to the image unit of their slot
// number, buffers go through the reflection of the current graphics program.
void GfxDeviceGLES::BindRandomWriteTargetsGLES()
{
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        if (m_RandomWriteTextures[i].IsValid())
            BindImageGLES(m_RandomWriteTextures[i], i);
        else if (m_RandomWriteBuffers[i] != 0 && m_State.programParams != nullptr &&
                 static_cast<size_t>(i) < m_State.programParams->buffers.size())
        {
            // The slot picks an entry of the reflected list, and that entry's index is the storage
            // binding: slot 1 with buffers[1].index 4 is bound at 4.
            const GpuBufferParameter& p = m_State.programParams->buffers[static_cast<size_t>(i)];
            if (p.index >= 0)
                BindComputeBufferGLES(m_RandomWriteBuffers[i], p.index, &p, true);
        }
    }
}

void GfxDeviceGLES::NeedTextureFetchGLES(const TextureRecordGLES& record)
{
    // Only records the need, unlike BeforeTextureAccessGLES, which issues its barrier on the spot.
    m_State.barriers.Need(kBarrierTextureFetchGLES, record.writeStamp);
}

void GfxDeviceGLES::BeforeTextureAccessGLES(int kind, int32_t textureID)
{
    if (const TextureRecordGLES* record = FindTextureRecordGLES(TextureID{textureID}))
        IssueBarrierNowGLES(kind, record->writeStamp);
}

// ---- Dispatch ----

void GfxDeviceGLES::SetComputeProgram(ComputeProgramHandle* program)
{
    // A refusal came from the other program's counter layout, so it doesn't carry over to a new
    // one. Setting the same program again keeps it, which lets DispatchComputeProgram call this
    // without losing it.
    if (program != m_CurrentCompute)
        m_ComputeBindingRefused = false;
    m_CurrentCompute = program;
    if (program != nullptr)
        SetDeviceProgramGLES(m_TextureUnits, program->program, false, 0, 0);
}

// Expects SetComputeProgram and then UpdateComputeResources to have run for this program. Returns
// true only if the dispatch was issued.
bool GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle* program, int groupsX, int groupsY, int groupsZ)
{
    if (program == nullptr || groupsX <= 0 || groupsY <= 0 || groupsZ <= 0)
        return false;
    SetComputeProgram(program);
    // Reads the refusal and clears it in one step, so it cancels this dispatch alone.
    if (std::exchange(m_ComputeBindingRefused, false))
        return false;
    // The mask is shared state that indirect draws set differently, so it is assigned anew just
    // before the flush.
    m_State.barriers.mask = kBarrierMaskDispatchGLES;
    FlushBarriersGLES();
    m_Api.Dispatch(static_cast<uint32_t>(groupsX), static_cast<uint32_t>(groupsY), static_cast<uint32_t>(groupsZ));
    return true;
}

bool GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle* program, ComputeBufferID argsBuffer,
                                                   uint32_t offset)
{
    ComputeBufferGLES* record = FindComputeBufferGLES(argsBuffer);
    // The arguments are three 4-byte group counts, hence 12 bytes: a 16-byte buffer accepts offset
    // 4 but not 8.
    if (program == nullptr || record == nullptr || record->data == nullptr ||
        static_cast<size_t>(offset) + 12 > record->size)
        return false;
    SetComputeProgram(program);
    if (std::exchange(m_ComputeBindingRefused, false))
        return false;
    m_State.barriers.Need(kBarrierCommandGLES, record->stamp);
    // The command bit is added because the GPU reads the group counts from a buffer that a shader
    // may just have written.
    m_State.barriers.mask = kBarrierMaskDispatchGLES | kBarrierBitsGLES[kBarrierCommandGLES];
    FlushBarriersGLES();
    record->data->MarkUsed();
    m_Api.DispatchIndirect(record->data->GetName(), offset);
    return true;
}

// Readies an argument buffer for an indirect draw and returns its GL name, or 0 if the range
// doesn't fit. It records the need and sets the mask but issues no barrier, so a flush must follow
// before the draw.
uint32_t GfxDeviceGLES::PrepareIndirectArgumentsGLES(ComputeBufferID argsBuffer, uint32_t offset, size_t bytes)
{
    ComputeBufferGLES* record = FindComputeBufferGLES(argsBuffer);
    if (record == nullptr || record->data == nullptr || static_cast<size_t>(offset) + bytes > record->size)
        return 0;
    m_State.barriers.Need(kBarrierCommandGLES, record->stamp);
    m_State.barriers.mask = kBarrierMaskIndirectDrawGLES;
    record->data->MarkUsed();
    return record->data->GetName();
}

void GfxDeviceGLES::ReleaseComputeGLES()
{
    // DestroyComputeBuffer erases the entry, which would invalidate an iterator, so the loop takes
    // the first entry until none is left.
    while (!m_ComputeBuffers.empty())
        DestroyComputeBuffer(m_ComputeBuffers.begin()->first);
    for (auto& entry : m_ComputeConstantBuffers)
        if (entry.second != nullptr)
            entry.second->Release();
    m_ComputeConstantBuffers.clear();
    if (m_SharedCounters != nullptr)
        m_SharedCounters->Release();
    m_SharedCounters = nullptr;
    // Ownership refers to slots of the shared buffer just released; a stale owner would make a
    // later claim skip copying its counter in.
    std::fill(std::begin(m_CounterOwners), std::end(m_CounterOwners), 0u);
    ClearRandomWriteTargets();
    m_CurrentCompute = nullptr;
    // Comes last, once no record is left whose stamps refer to the old barrier state.
    m_State.barriers.Reset();
}
