/*
 * Loads compute shaders stored as variants per renderer and level, builds the device programs of
 * the variant that fits the current device, and runs them. After loading, CreateKernels picks the
 * variant, validates its records and creates programs and constant buffers. The setters record
 * values and bindings, except that loose uniforms go to the device at once. A dispatch binds the
 * recorded state through PrepareDispatch, runs the program and lets Finish clear dirty bits.
 * Constant-buffer contents are shared by all kernels, while texture and buffer bindings belong to
 * one kernel. ComputeBuffer owns a device buffer for its lifetime.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"

#include <algorithm>
#include <cstring>

namespace
{
// The kinds whose variants are also told apart by level; for the others GetVariantForPlatform
// compares the kind alone.
bool IsOpenGLRenderer(int kind)
{
    return kind == 8 || kind == 11 || kind == 17;
}

// Levels 1 to 4 form one family and all other levels the second; the fallback in
// GetVariantForPlatform does not cross between them.
bool IsESLevel(int level)
{
    return level >= 1 && level <= 4;
}

// Bytes a value takes in its buffer: matrices and array elements are padded to 16 per column.
size_t ValueParamBytes(const ComputeShaderValueParam& p)
{
    // A matrix of 4 columns takes 64 bytes and an array of 3 such matrices 192; an array size of 0
    // counts as one element.
    if (p.rowCount >= 2)
        return 16u * static_cast<size_t>(std::max(p.columnCount, 0)) *
               static_cast<size_t>(p.arraySize > 0 ? p.arraySize : 1);
    // Each element takes a full 16 bytes whatever its column count, so an array of 5 floats takes
    // 80.
    if (p.arraySize > 0)
        return 16u * static_cast<size_t>(p.arraySize);
    // A lone scalar or vector is packed: 3 columns take 12 bytes. Clamping a negative count to 0
    // keeps the cast from wrapping to a huge size.
    return 4u * static_cast<size_t>(std::max(p.columnCount, 0));
}

// The first resource of a name, or null.
template <typename T> T* FindByName(std::vector<T>& list, int32_t nameID)
{
    for (T& entry : list)
        if (entry.nameID == nameID)
            return &entry;
    return nullptr;
}
} // namespace

// Smallest stored sizes of the records, against which stored counts are checked before sizing.
constexpr uint64_t kStoredResourceBytes = 8;
// An empty name's 4-byte length and five 4-byte integers: 4 + 5 x 4 = 24. These minimums must
// follow the Transfer routines below, since one that is too large would refuse valid data.
constexpr uint64_t kStoredValueBytes = 24;
// Name length, size and parameter count, 4 bytes each.
constexpr uint64_t kStoredConstantBufferBytes = 12;
// Seven lengths or counts of 4 bytes: name, code and the five resource lists, all empty.
constexpr uint64_t kStoredKernelBytes = 28;
// Renderer kind, level and the counts of two empty lists.
constexpr uint64_t kStoredVariantBytes = 16;

// Property IDs depend on the order names are first seen: the stored form keeps the name.
template <typename TF> void TransferPropertyName(TF& transfer, int32_t& nameID, const char* field)
{
    FastPropertyName name;
    name.index = nameID;
    // When reading, nameID does not hold the record's ID yet, so it is not looked up; the ID is
    // made from the text once that has been read.
    core::string text(TF::IsReading() ? "" : name.GetName());
    transfer.Transfer(text, field, kAlignBytesFlag);
    if constexpr (TF::IsReading())
        nameID = PropertyIDFromName(text.c_str());
}

// Reading and writing share this one routine, so the order of calls here and in the Transfers
// below is the stored layout. Reordering them makes existing data unreadable.
template <typename TF> void ComputeShaderValueParam::Transfer(TF& transfer)
{
    TransferPropertyName(transfer, nameID, "m_Name");
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(offset, "m_Offset");
    transfer.Transfer(arraySize, "m_ArraySize");
    transfer.Transfer(rowCount, "m_RowCount");
    transfer.Transfer(columnCount, "m_ColCount");
}

template <typename TF> void ComputeShaderConstantBuffer::Transfer(TF& transfer)
{
    TransferPropertyName(transfer, nameID, "m_Name");
    transfer.Transfer(size, "m_Size");
    TransferRecordArray(transfer, params, "m_Params", kStoredValueBytes);
}

template <typename TF> void ComputeShaderResource::Transfer(TF& transfer)
{
    TransferPropertyName(transfer, nameID, "m_Name");
    transfer.Transfer(slot, "m_BindPoint");
}

template <typename TF> void ComputeShaderKernelDesc::Transfer(TF& transfer)
{
    transfer.Transfer(name, "name", kAlignBytesFlag);
    transfer.Transfer(code, "code", kAlignBytesFlag);
    TransferRecordArray(transfer, constantBuffers, "cbs", kStoredResourceBytes);
    TransferRecordArray(transfer, textures, "textures", kStoredResourceBytes);
    TransferRecordArray(transfer, buffers, "buffers", kStoredResourceBytes);
    TransferRecordArray(transfer, randomWrites, "randomWrites", kStoredResourceBytes);
    TransferRecordArray(transfer, looseParams, "looseParams", kStoredValueBytes);
}

template <typename TF> void ComputeShaderVariant::Transfer(TF& transfer)
{
    transfer.Transfer(rendererKind, "targetRenderer");
    transfer.Transfer(rendererLevel, "targetLevel");
    TransferRecordArray(transfer, kernels, "kernels", kStoredKernelBytes);
    TransferRecordArray(transfer, constantBuffers, "constantBuffers", kStoredConstantBufferBytes);
}

ComputeShader::ComputeShader(MemLabel label) : NamedObject(label) {}

ComputeShader::ComputeShader(const char* name) : NamedObject(kMemShader)
{
    SetName(name);
}

ComputeShader::~ComputeShader()
{
    DestroyKernels();
}

template <typename TransferFunction> void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only reading takes the checked path, because only stored counts can be wrong; writing uses
    // the counts of the vectors in memory.
    if constexpr (TransferFunction::IsReading())
    {
        TransferRecordArray(transfer, m_Variants, "variants", kStoredVariantBytes);
        if (transfer.GetCursor().IsOutOfBounds())
        {
            // Partly read variants are dropped as a whole, so OnAfterLoad, which skips an empty
            // list, builds no programs from them.
            m_Variants.clear();
            ErrorFormatObject(GetInstanceID(),
                              "Compute shader (%s): the stored variants are corrupt (a count exceeds the data); the "
                              "shader has no kernels",
                              GetName());
        }
    }
    else
        transfer.Transfer(m_Variants, "variants");
}

TARVO_IMPLEMENT_TRANSFERS(ComputeShader)

void ComputeShader::OnAfterLoad(uint32_t mode)
{
    Super::OnAfterLoad(mode);
    // A damaged record has already been reported, and emptied.
    // Without compute a dispatch refuses, once it is asked for.
    if (IsGfxDeviceCreated() && GetGraphicsCaps().hasComputeShaders && !m_Variants.empty())
        CreateKernels();
}

void RegisterComputeShaderClass()
{
    RegisterNativeClass({&TypeContainer<ComputeShader>::rtti, TypeOf<NamedObject>(), "ComputeShader", "",
                         ComputeShader::kClassID, sizeof(ComputeShader), &ProduceObjectOfClass<ComputeShader>, false,
                         false, nullptr, nullptr, nullptr});
}

// Finds the variant for a renderer, or appends an empty one and returns that, so the result is
// always a valid reference. Appending may move the elements of m_Variants, which ends the life of
// references obtained earlier.
ComputeShaderVariant& ComputeShader::GetVariantForPlatform(int rendererKind, int level)
{
    bool fromDevice = false;
    if (rendererKind == kComputeShaderCurrentDevice)
    {
        rendererKind = GetGfxDevice().GetRenderer();
        level = IsOpenGLRenderer(rendererKind) ? GetGraphicsCaps().glesLevel : 0;
        fromDevice = true;
    }
    if (IsOpenGLRenderer(rendererKind))
    {
        // An exact level wins at once. Failing that, a device request takes the highest lower
        // level of the same family: at level 4, variants 2 and 3 give 3, while a device at level 5
        // would not fall back to either. An explicitly named renderer gets no fallback.
        ComputeShaderVariant* best = nullptr;
        for (ComputeShaderVariant& v : m_Variants)
        {
            if (v.rendererKind != rendererKind)
                continue;
            if (v.rendererLevel == level)
                return v;
            // Only the device's own family, and only below its level.
            if (fromDevice && IsESLevel(v.rendererLevel) == IsESLevel(level) && v.rendererLevel < level &&
                (best == nullptr || v.rendererLevel > best->rendererLevel))
                best = &v;
        }
        if (best != nullptr)
            return *best;
    }
    else
    {
        for (ComputeShaderVariant& v : m_Variants)
            if (v.rendererKind == rendererKind)
                return v;
    }
    ComputeShaderVariant empty;
    // The empty variant carries the requested kind and level, so the same request finds it again
    // instead of appending another, and CreateKernels can name both in its error.
    empty.rendererKind = rendererKind;
    empty.rendererLevel = level;
    m_Variants.push_back(std::move(empty));
    return m_Variants.back();
}

// Null when the index names no variant. An index stays right when GetVariantForPlatform appends to
// the list, where a stored pointer could dangle.
ComputeShaderVariant* ComputeShader::CurrentVariant()
{
    return m_VariantIndex >= 0 && static_cast<size_t>(m_VariantIndex) < m_Variants.size()
               ? &m_Variants[static_cast<size_t>(m_VariantIndex)]
               : nullptr;
}

// Checks list lengths as well as slots, because both are used as array indices later:
// SetTextureParam and SetBufferParam index by position in the list, PrepareDispatch by slot. The
// first violation is logged and rejects the kernel.
bool ComputeShader::ValidateKernel(const ComputeShaderKernelDesc& desc) const
{
    const struct
    {
        const char* what;
        const std::vector<ComputeShaderResource>* list;
        int limit;
    } lists[] = {{"constant buffer", &desc.constantBuffers, kComputeShaderMaxSlots},
                 {"texture", &desc.textures, kComputeShaderMaxSlots},
                 {"buffer", &desc.buffers, kComputeShaderMaxSlots},
                 {"random write", &desc.randomWrites, kComputeShaderMaxRandomWrites}};
    for (const auto& l : lists)
    {
        if (l.list->size() > static_cast<size_t>(l.limit))
        {
            ErrorFormatObject(GetInstanceID(),
                              "Compute shader (%s): kernel %s variant unsupported (%zu %s slots, at most %d)",
                              GetName(), desc.name.c_str(), l.list->size(), l.what, l.limit);
            return false;
        }
        for (const ComputeShaderResource& r : *l.list)
            if (r.slot < 0 || r.slot >= l.limit)
            {
                ErrorFormatObject(GetInstanceID(),
                                  "Compute shader (%s): kernel %s variant unsupported (%s slot %d outside 0..%d)",
                                  GetName(), desc.name.c_str(), l.what, r.slot, l.limit - 1);
                return false;
            }
    }
    return true;
}

// Repairs the variant in place rather than rejecting it: surplus buffers are cut, negative sizes
// become 0 and values that do not fit are removed. The result is false when buffers were cut or
// values removed; a corrected size alone does not count.
bool ComputeShader::ValidateConstantBuffers(ComputeShaderVariant& variant)
{
    bool clean = true;
    if (variant.constantBuffers.size() > kComputeShaderMaxSlots)
    {
        ErrorFormatObject(GetInstanceID(), "Compute shader (%s): %zu constant buffers, only the first %d are used",
                          GetName(), variant.constantBuffers.size(), static_cast<int>(kComputeShaderMaxSlots));
        variant.constantBuffers.resize(kComputeShaderMaxSlots);
        clean = false;
    }
    for (ComputeShaderConstantBuffer& cb : variant.constantBuffers)
    {
        if (cb.size < 0)
            cb.size = 0;
        // A value outside its buffer would write past the block: it is dropped, never written.
        const auto outside = [&](const ComputeShaderValueParam& p)
        {
            // The sign is tested first, since a negative offset cast to size_t would become huge
            // and the sum could wrap. In a buffer of 16 bytes, a 2-column vector at offset 8 ends
            // at 16 and stays, while a 4-column one ends at 24 and is dropped.
            const bool past =
                p.offset < 0 || static_cast<size_t>(p.offset) + ValueParamBytes(p) > static_cast<size_t>(cb.size);
            if (past)
            {
                FastPropertyName name;
                name.index = p.nameID;
                ErrorFormatObject(GetInstanceID(),
                                  "Compute shader (%s): value %s at offset %d passes its constant buffer of %d bytes",
                                  GetName(), name.GetName(), p.offset, cb.size);
            }
            return past;
        };
        const size_t before = cb.params.size();
        cb.params.erase(std::remove_if(cb.params.begin(), cb.params.end(), outside), cb.params.end());
        clean &= cb.params.size() == before;
    }
    return clean;
}

// Rebuilds everything from the variant for the current device, dropping earlier programs, bindings
// and values first. True when at least one kernel got a program; the kernels that failed are
// logged one by one.
bool ComputeShader::CreateKernels()
{
    DestroyKernels();
    ComputeShaderVariant& variant = GetVariantForPlatform(kComputeShaderCurrentDevice, 0);
    // Taken before the check for kernels, so after a failure the index refers to a variant without
    // kernels and FindKernel returns -1.
    m_VariantIndex = static_cast<int>(&variant - m_Variants.data());
    if (variant.kernels.empty())
    {
        ErrorFormatObject(GetInstanceID(), "Compute shader (%s): no variant for this device (renderer %d, level %d)",
                          GetName(), variant.rendererKind, variant.rendererLevel);
        return false;
    }
    // Must come before the layout below: it limits the buffer count that indexes the per-buffer
    // arrays and makes each size non-negative before its cast to unsigned. The result is not
    // needed, as the variant is usable after the repair.
    ValidateConstantBuffers(variant);
    GfxDevice& device = GetGfxDevice();

    m_ConstantBufferCount = static_cast<int>(variant.constantBuffers.size());
    uint32_t total = 0;
    for (int i = 0; i < m_ConstantBufferCount; ++i)
    {
        // Buffers lie one after another in a single block: sizes 64, 16 and 32 get offsets 0, 64
        // and 80, for a total of 112.
        m_ConstantBufferOffsets[i] = total;
        m_ConstantBufferSizes[i] = static_cast<uint32_t>(variant.constantBuffers[static_cast<size_t>(i)].size);
        total += m_ConstantBufferSizes[i];
    }
    m_ConstantBufferData.resize_initialized(total, 0);
    if (m_ConstantBufferCount > 0)
        device.CreateComputeConstantBuffers(m_ConstantBufferCount, m_ConstantBufferSizes, m_ConstantBufferIDs);
    // One bit per buffer, all set so that the initial zeros count as changes to send: 3 buffers
    // give 8 - 1 = 7. With 32 buffers a shift by 32 would be undefined, so 0 - 1 wraps to all ones
    // instead.
    m_DirtyConstantBuffers = (m_ConstantBufferCount >= 32 ? 0u : (1u << m_ConstantBufferCount)) - 1u;

    // One entry per stored kernel, even for those that fail below, so that the indices FindKernel
    // takes from the variant also fit m_Kernels. A failed entry keeps a null program, which
    // PrepareDispatch refuses.
    m_Kernels.resize(variant.kernels.size());
    bool any = false;
    for (size_t k = 0; k < variant.kernels.size(); ++k)
    {
        const ComputeShaderKernelDesc& desc = variant.kernels[k];
        Kernel& kernel = m_Kernels[k];
        // -1 marks a constant buffer this kernel does not bind; Finish relies on it.
        std::fill(std::begin(kernel.constantBufferSlots), std::end(kernel.constantBufferSlots), -1);
        if (!ValidateKernel(desc))
            continue;
        // Translates the kernel's bindings by name into slots indexed by the variant's buffer
        // order: if the kernel binds the second buffer at slot 3, entry 1 becomes 3. A name
        // without a matching buffer is ignored.
        for (const ComputeShaderResource& r : desc.constantBuffers)
            for (int i = 0; i < m_ConstantBufferCount; ++i)
                if (variant.constantBuffers[static_cast<size_t>(i)].nameID == r.nameID)
                    kernel.constantBufferSlots[i] = r.slot;
        kernel.textures = desc.textures;
        kernel.buffers = desc.buffers;
        for (const ComputeShaderResource& r : desc.randomWrites)
        {
            RandomWrite write;
            write.nameID = r.nameID;
            write.slot = r.slot;
            kernel.randomWrites.push_back(write);
        }
        kernel.looseParams = desc.looseParams;
        kernel.program = device.CreateComputeProgram(desc.code.data(), desc.code.size());
        if (kernel.program == nullptr)
            ErrorFormatObject(GetInstanceID(),
                              "Compute shader (%s): kernel %s variant unsupported (the device refused its program)",
                              GetName(), desc.name.c_str());
        any |= kernel.program != nullptr;
    }
    return any;
}

// The device is fetched only when something was created, so a shader that never built kernels can
// be destroyed without one. The counts are reset at the end, which makes a second call harmless.
void ComputeShader::DestroyKernels()
{
    if (!m_Kernels.empty() || m_ConstantBufferCount > 0)
    {
        GfxDevice& device = GetGfxDevice();
        for (Kernel& kernel : m_Kernels)
            if (kernel.program != nullptr)
                device.DestroyComputeProgram(kernel.program);
        if (m_ConstantBufferCount > 0)
            device.DestroyComputeConstantBuffers(m_ConstantBufferCount, m_ConstantBufferIDs);
    }
    m_Kernels.clear();
    m_ConstantBufferCount = 0;
    m_ConstantBufferData.clear();
    m_DirtyConstantBuffers = 0;
}

// Returns the index of the first kernel with this name, or -1 when there is none or no variant was
// chosen. A kernel whose program failed is still found, and a dispatch of it then reports the
// failure.
int ComputeShader::FindKernel(const char* name) const
{
    const ComputeShaderVariant* variant =
        m_VariantIndex >= 0 ? &m_Variants[static_cast<size_t>(m_VariantIndex)] : nullptr;
    for (size_t k = 0; variant != nullptr && k < variant->kernels.size(); ++k)
        if (variant->kernels[k].name == name)
            return static_cast<int>(k);
    return -1;
}

// Looks in the constant buffers first and stops at the first match; only a name absent from them
// is tried as a loose uniform. An unknown name, null data or a missing variant is silently
// ignored, and the result is 1 in every case.
int ComputeShader::SetValueParam(int32_t nameID, size_t byteCount, const void* data)
{
    ComputeShaderVariant* variant = CurrentVariant();
    if (variant == nullptr || data == nullptr)
        return 1;
    for (int i = 0; i < m_ConstantBufferCount; ++i)
    {
        for (const ComputeShaderValueParam& p : variant->constantBuffers[static_cast<size_t>(i)].params)
        {
            if (p.nameID != nameID)
                continue;
            // Load kept only values inside their buffer.
            const size_t bytes = std::min(ValueParamBytes(p), byteCount);
            std::memcpy(m_ConstantBufferData.data() + m_ConstantBufferOffsets[i] + p.offset, data, bytes);
            // The copy stays in memory; the bit makes the next dispatch pass it to the device.
            // Input shorter than the value leaves the remaining bytes as they were.
            m_DirtyConstantBuffers |= 1u << i;
            return 1;
        }
    }
    GfxDevice& device = GetGfxDevice();
    // Loose uniforms belong to a program, so the value is set in every kernel that declares the
    // name and has a program.
    for (Kernel& kernel : m_Kernels)
        for (const ComputeShaderValueParam& p : kernel.looseParams)
            if (p.nameID == nameID && kernel.program != nullptr)
                device.SetComputeUniform(kernel.program, p.offset, byteCount, data);
    return 1;
}

// Records the texture for one kernel, both where it is sampled and where it is written under that
// name. An invalid kernel index returns 0 without a message, unlike SetBufferParam; an unknown
// name still returns 1.
int ComputeShader::SetTextureParam(int kernel, int32_t nameID, int32_t textureID, int32_t extra)
{
    if (kernel < 0 || kernel >= GetKernelCount())
        return 0;
    Kernel& k = m_Kernels[static_cast<size_t>(kernel)];
    for (size_t i = 0; i < k.textures.size(); ++i)
        if (k.textures[i].nameID == nameID)
        {
            // textureIDs and textureExtras run parallel to the textures list, which ValidateKernel
            // has limited in length. The loop goes on after a match, so a name listed at several
            // slots is set at each.
            k.textureIDs[i] = textureID;
            k.textureExtras[i] = extra;
        }
    if (RandomWrite* write = FindByName(k.randomWrites, nameID))
    {
        // A random-write entry holds either a texture or a buffer, and the last setter called
        // decides which one PrepareDispatch binds.
        write->texture = true;
        write->textureID = textureID;
        write->extra = extra;
    }
    return 1;
}

// Only the first sampled buffer and the first random write of this name are set. The binding takes
// effect at the next dispatch of this kernel, and no other kernel sees it.
int ComputeShader::SetBufferParam(int kernel, int32_t nameID, ComputeBufferID buffer)
{
    if (kernel < 0 || kernel >= GetKernelCount())
    {
        ErrorFormatObject(GetInstanceID(), "Kernel index (%i) out of range", kernel);
        return 0;
    }
    Kernel& k = m_Kernels[static_cast<size_t>(kernel)];
    for (size_t i = 0; i < k.buffers.size(); ++i)
        if (k.buffers[i].nameID == nameID)
        {
            k.bufferIDs[i] = buffer;
            break;
        }
    if (RandomWrite* write = FindByName(k.randomWrites, nameID))
    {
        write->texture = false;
        write->buffer = buffer;
    }
    return 1;
}

// Performs every check before touching the device, so a refused dispatch changes no device state.
// It returns 0 after logging the reason, and callers must then not go on to Finish, which indexes
// m_Kernels unchecked.
int ComputeShader::PrepareDispatch(int kernel)
{
    if (!GetGraphicsCaps().hasComputeShaders)
    {
        ErrorFormatObject(GetInstanceID(), "Compute shader (%s): Platform does not support compute shaders", GetName());
        return 0;
    }
    if (kernel < 0 || kernel >= GetKernelCount())
    {
        ErrorFormatObject(GetInstanceID(), "Kernel index (%i) out of range", kernel);
        return 0;
    }
    Kernel& k = m_Kernels[static_cast<size_t>(kernel)];
    if (k.program == nullptr)
    {
        ErrorFormatObject(GetInstanceID(), "Kernel at index (%i) is invalid", kernel);
        return 0;
    }
    GfxDevice& device = GetGfxDevice();
    device.SetComputeProgram(k.program);
    if (m_ConstantBufferCount > 0)
        device.UpdateComputeConstantBuffers(m_ConstantBufferCount, m_ConstantBufferIDs, m_DirtyConstantBuffers,
                                            m_ConstantBufferData.data(), m_ConstantBufferSizes, m_ConstantBufferOffsets,
                                            k.constantBufferSlots);
    // Sampled textures at their units; random-write textures as images (a negative unit); buffers
    // by binding, random-write buffers among them.
    GfxTextureBinding textures[kComputeShaderMaxSlots + kComputeShaderMaxRandomWrites];
    int textureCount = 0;
    // Slots that nothing fills stay 0, since the array is passed by position up to the highest
    // slot in use: buffers at slots 0 and 3 give a count of 4, with zeros at 1 and 2.
    ComputeBufferID buffers[kComputeShaderMaxSlots] = {};
    int bufferCount = 0;
    // Neither list can overrun the textures array, whose size is the sum of the two limits
    // ValidateKernel enforces.
    for (size_t i = 0; i < k.textures.size(); ++i)
        textures[textureCount++] = GfxTextureBinding{k.textureIDs[i], k.textures[i].slot, 4};
    for (size_t i = 0; i < k.buffers.size(); ++i)
    {
        buffers[k.buffers[i].slot] = k.bufferIDs[i];
        bufferCount = std::max(bufferCount, k.buffers[i].slot + 1);
    }
    // Random writes come after the plain buffers, so one that shares a slot with a plain buffer
    // replaces it.
    for (const RandomWrite& w : k.randomWrites)
    {
        // The top bit makes the unit negative while the low bits keep the slot: slot 2 becomes
        // 0x80000002.
        if (w.texture)
            textures[textureCount++] =
                GfxTextureBinding{w.textureID, static_cast<int32_t>(static_cast<uint32_t>(w.slot) | 0x80000000u), 4};
        else
        {
            buffers[w.slot] = w.buffer;
            bufferCount = std::max(bufferCount, w.slot + 1);
        }
    }
    device.UpdateComputeResources(textureCount, textures, bufferCount, buffers);
    return 1;
}

// Clears the dirty bits of the buffers this kernel binds and leaves the others for a kernel that
// does bind them. With mask 7 and a kernel using buffers 0 and 2, mask 2 remains, so buffer 1 is
// still pending.
void ComputeShader::Finish(int kernel)
{
    const Kernel& k = m_Kernels[static_cast<size_t>(kernel)];
    for (int i = 0; i < m_ConstantBufferCount; ++i)
        if (k.constantBufferSlots[i] >= 0)
            m_DirtyConstantBuffers &= ~(1u << i);
}

int ComputeShader::Dispatch(int kernel, int x, int y, int z)
{
    if (!PrepareDispatch(kernel))
        return 0;
    const bool ran = GetGfxDevice().DispatchComputeProgram(m_Kernels[static_cast<size_t>(kernel)].program, x, y, z);
    // Done even when the device reports failure, because PrepareDispatch has already handed over
    // the changed buffers.
    Finish(kernel);
    return ran ? 1 : 0;
}

// Same sequence as Dispatch, but the group counts come from the arguments buffer at the given
// offset.
int ComputeShader::DispatchIndirect(int kernel, ComputeBufferID arguments, uint32_t offset)
{
    if (!PrepareDispatch(kernel))
        return 0;
    const bool ran = GetGfxDevice().DispatchComputeProgramIndirect(m_Kernels[static_cast<size_t>(kernel)].program,
                                                                   arguments, offset);
    Finish(kernel);
    return ran ? 1 : 0;
}

// ---- Compute buffers ----

ComputeBuffer::ComputeBuffer(size_t count, size_t stride, uint32_t flags)
    : m_Count(count), m_Stride(stride), m_Flags(flags)
{
    GfxDevice& device = GetGfxDevice();
    // The ID is reserved first, as the device creates the buffer under it; the destructor undoes
    // the two steps in reverse, so the ID is released only after its buffer is destroyed.
    m_Buffer = device.AllocateComputeBufferID();
    device.CreateComputeBuffer(m_Buffer, count, stride, flags);
}

ComputeBuffer::~ComputeBuffer()
{
    GfxDevice& device = GetGfxDevice();
    device.DestroyComputeBuffer(m_Buffer);
    device.FreeComputeBufferID(m_Buffer);
}

void ComputeBuffer::SetData(const void* data, size_t size)
{
    // Input longer than the buffer is cut to its size: 10 elements of 16 bytes accept at most 160
    // bytes. Shorter input is passed on with its own size.
    GetGfxDevice().SetComputeBufferData(m_Buffer, data, std::min(size, m_Count * m_Stride));
}

void ComputeBuffer::GetData(void* destination, size_t size)
{
    GetGfxDevice().GetComputeBufferData(m_Buffer, destination, size);
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    GetGfxDevice().SetComputeBufferCounterValue(m_Buffer, value);
}

// Does nothing, without a message, when either buffer is null or has no ID, or when the source was
// created with neither the append nor the counter flag and so has no count to copy. The
// destination's flags are not checked.
void ComputeBuffer::CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t offset)
{
    if (source == nullptr || destination == nullptr || source->m_Buffer == 0 || destination->m_Buffer == 0 ||
        (source->m_Flags & (kAppend | kCounter)) == 0)
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_Buffer, destination->m_Buffer, offset);
}
