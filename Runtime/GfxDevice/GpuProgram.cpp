/*
 * Collects a program's reflected parameters, works out how much buffer their values need, and
 * serialises shader values into that buffer; it also chooses the factory that makes a program for
 * the current renderer. The Add functions fill a GpuProgramParameters, then FinalizeParameters
 * sorts its value groups and records a size to reserve, or marks the description invalid.
 * PrepareValues and PrepareGivenValues walk the finished description and append to a byte array.
 * Value headers name a parameter by its sorted position, so the groups must not change while a
 * prepared buffer is in use.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>

namespace
{
// Process-wide pointers, read without a lock. A back end has to install its factory before
// programs are made, since CreateGpuProgram answers null for its types until then.
GlslGpuProgramFactory g_GlslFactory = nullptr;
MetalGpuProgramFactory g_MetalFactory = nullptr;
SubProgramDeleter g_SubProgramDeleter = nullptr;

bool IsGLESRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES2 || renderer == kGfxRendererOpenGLES3 || renderer == kGfxRendererOpenGLCore;
}

bool IsSupportedProgramType(int type)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The cap keeps the loop within kMaxSupportedGpuProgramTypes entries even if the capabilities
    // report a larger count.
    const int count = std::min<int>(caps.supportedGpuProgramTypeCount, kMaxSupportedGpuProgramTypes);
    for (int i = 0; i < count; ++i)
        if (caps.supportedGpuProgramTypes[i] == type)
            return true;
    return false;
}

// Turns a name into its property ID and appends the ID to the used list unless the name is
// built-in. A name met twice is appended twice; a null list only skips the recording.
int32_t NoteName(const char* name, UsedPropertyNames* used)
{
    const FastPropertyName id(name);
    if (used != nullptr && !id.IsBuiltin())
        used->push_back(id.index);
    return id.index;
}

// Index -1 selects the default group, 0 and up a constant buffer; anything else gives null, which
// the Add functions turn into a refusal. The result points into p.constantBuffers, so it must not
// be kept while that array grows.
GpuValueGroup* GroupFor(GpuProgramParameters& p, int cbIndex)
{
    if (cbIndex == -1)
        return &p.defaultGroup;
    if (cbIndex < 0 || static_cast<size_t>(cbIndex) >= p.constantBuffers.size())
        return nullptr;
    return &p.constantBuffers[static_cast<size_t>(cbIndex)];
}

// Bytes one element takes in the prepared buffer. A matrix takes 64 whatever its rows and columns,
// and a two-component vector takes 16 like a four-component one. The size calculation and both
// writers use this, which keeps reserved and written sizes in step.
size_t ValueBytes(const GpuValueParameter& v)
{
    return (v.flags & 1) ? 64 : (v.colCount <= 1 ? 4 : 16);
}

// Group size in size_t with overflow checks: 4 for the end word, per value 4 + count * size.
bool GroupSize(const GpuValueGroup& g, size_t& out)
{
    size_t total = 4;
    for (const GpuValueParameter& v : g.values)
    {
        // With the count bounded here, one value needs at most 4 + 1023 * 64 = 65476 bytes, so
        // only the running total can overflow.
        if (v.arraySize < 0 || v.arraySize > kGpuProgramMaxArraySize)
            return false;
        const size_t count = v.arraySize == 0 ? 1 : static_cast<size_t>(v.arraySize);
        // Three four-component vectors need 4 + 3 * 16 = 52 bytes, which makes a group holding
        // just them 56 with its end word.
        const size_t bytes = 4 + count * ValueBytes(v);
        if (total > SIZE_MAX - bytes)
            return false;
        total += bytes;
    }
    out = total;
    return true;
}

// Sorts by rows, then columns, then the matrix bit, and counts the three kinds as consecutive
// runs. AddVectorParam stores one row, so its values come before matrices of two or more rows,
// with scalars first. The sort is stable: parameters of the same shape keep the order they were
// added in.
void SortAndCount(GpuValueGroup& g)
{
    std::stable_sort(g.values.begin(), g.values.end(),
                     [](const GpuValueParameter& a, const GpuValueParameter& b)
                     {
                         if (a.rowCount != b.rowCount)
                             return a.rowCount < b.rowCount;
                         if (a.colCount != b.colCount)
                             return a.colCount < b.colCount;
                         return (a.flags & 1) < (b.flags & 1);
                     });
    int scalars = 0, vectors = 0, matrices = 0;
    size_t i = 0;
    // Each loop stops at the first value of another kind, so the counts are right only on the
    // sorted list. Whatever remains after the second loop is counted as matrices.
    while (i < g.values.size() && g.values[i].colCount <= 1 && !(g.values[i].flags & 1))
        ++scalars, ++i;
    while (i < g.values.size() && !(g.values[i].flags & 1))
        ++vectors, ++i;
    matrices = static_cast<int>(g.values.size() - i);
    g.scalarCount = scalars;
    g.vectorCount = vectors;
    g.matrixCount = matrices;
}

void AppendWord(dynamic_array<uint8_t>& out, uint32_t word)
{
    // An offset is kept, not a pointer, because the resize may move the storage.
    const size_t at = out.size();
    out.resize_uninitialized(at + 4);
    std::memcpy(out.data() + at, &word, 4);
}

// Finds the values of a parameter: the sheet first, then the built-ins. Answers the bytes and
// how many elements of the parameter's size they hold.
const uint8_t* FindValues(const GpuValueParameter& v, const ShaderPropertySheet* sheet,
                          const BuiltinShaderParamValues* builtins, size_t& available)
{
    available = 0;
    const FastPropertyName name = [&]
    {
        FastPropertyName n;
        n.index = v.nameID;
        return n;
    }();
    const bool matrix = (v.flags & 1) != 0;
    // When built-in values are passed, a built-in name is answered from them alone and the sheet
    // is not asked. With null builtins the same name is looked up in the sheet like any other,
    // which is how the global sheet is searched.
    if (builtins != nullptr && name.IsBuiltin())
    {
        const int index = name.BuiltinIndex();
        if (matrix && name.IsBuiltinMatrix() && index < kBuiltinMatrixParamCount)
        {
            // An array parameter may run on into the built-in matrices that follow, so the count
            // reaches from this index to the end of the table.
            available = static_cast<size_t>(kBuiltinMatrixParamCount - index);
            return reinterpret_cast<const uint8_t*>(builtins->matrices[index]);
        }
        if (!matrix && name.IsBuiltinVector() && index < kBuiltinVectorParamCount)
        {
            // A scalar parameter sees each vector as four floats: with two vectors left, 8
            // elements are available to a scalar and 2 to a vector.
            available = static_cast<size_t>(kBuiltinVectorParamCount - index) * (v.colCount <= 1 ? 4 : 1);
            return reinterpret_cast<const uint8_t*>(builtins->vectors[index]);
        }
        return nullptr;
    }
    if (sheet == nullptr)
        return nullptr;
    // The type is part of the lookup, so a property stored under the same name but as another type
    // is not found.
    const ShaderPropertyType type =
        matrix ? kShaderPropMatrix : (v.colCount <= 1 ? kShaderPropFloat : kShaderPropVector);
    const int position = sheet->FindProperty(v.nameID, type);
    if (position < 0)
        return nullptr;
    const int arraySize = sheet->GetArraySize(type, position);
    // A plain value reports an array size below 1 or of 1; either way it counts as one element.
    available = static_cast<size_t>(std::max(arraySize, 1));
    return sheet->GetValueBytes(type, position);
}

// Writes each value of the group at its full declared length, so the size does not depend on what
// the sheets hold. An excluded group still gets its end word, because readers find the groups by
// order.
void WriteGroup(const GpuValueGroup& g, bool excluded, const ShaderPropertySheet* sheet,
                const ShaderPropertySheet* globalSheet, const BuiltinShaderParamValues* builtins,
                dynamic_array<uint8_t>& out)
{
    if (!excluded)
    {
        for (size_t i = 0; i < g.values.size(); ++i)
        {
            const GpuValueParameter& v = g.values[i];
            const size_t declared = v.arraySize == 0 ? 1 : static_cast<size_t>(v.arraySize);
            // The count sits in the high half and is at least 1, so a header can never equal the
            // end word 0xFFFF. A four-element array at sorted position 2 gives 0x00040002.
            AppendWord(out, static_cast<uint32_t>(declared << 16) | static_cast<uint32_t>(i));
            const size_t elementBytes = ValueBytes(v);
            size_t available = 0;
            const uint8_t* values = FindValues(v, sheet, builtins, available);
            // The global sheet is a fallback for the whole value: an array partly held by the
            // first sheet is not completed from the global one.
            if (values == nullptr && globalSheet != nullptr)
                values = FindValues(v, globalSheet, nullptr, available);
            const size_t copied = values != nullptr ? std::min(available, declared) : 0;
            const size_t at = out.size();
            out.resize_uninitialized(at + declared * elementBytes);
            if (copied > 0)
                std::memcpy(out.data() + at, values, copied * elementBytes);
            // The resize leaves the new bytes uninitialised, so the part not copied must be
            // cleared. With four vectors declared and three held, 48 bytes are copied and 16
            // zeroed.
            std::memset(out.data() + at + copied * elementBytes, 0, (declared - copied) * elementBytes);
        }
    }
    AppendWord(out, kPreparedGroupEnd);
}

// Only the values the sheet holds, each with min(its count, declared) elements; nothing zero-filled.
void WriteGivenGroup(const GpuValueGroup& g, bool excluded, const ShaderPropertySheet& sheet,
                     dynamic_array<uint8_t>& out)
{
    if (!excluded)
    {
        for (size_t i = 0; i < g.values.size(); ++i)
        {
            const GpuValueParameter& v = g.values[i];
            size_t available = 0;
            const uint8_t* values = FindValues(v, &sheet, nullptr, available);
            if (values == nullptr)
                continue;
            // The index written below is still the position in the sorted group, so skipped values
            // leave gaps in the indices and later ones keep their meaning.
            const size_t declared = v.arraySize == 0 ? 1 : static_cast<size_t>(v.arraySize);
            const size_t count = std::min(available, declared);
            AppendWord(out, static_cast<uint32_t>(count << 16) | static_cast<uint32_t>(i));
            const size_t bytes = count * ValueBytes(v);
            const size_t at = out.size();
            out.resize_uninitialized(at + bytes);
            std::memcpy(out.data() + at, values, bytes);
        }
    }
    AppendWord(out, kPreparedGroupEnd);
}
} // namespace

GpuProgram::GpuProgram()
{
    // The array has no initialiser in the class, so its four words are set here, to all bits one.
    for (uint64_t& w : m_BindingWords)
        w = ~0ull;
}

void SetGlslGpuProgramFactory(GlslGpuProgramFactory factory)
{
    g_GlslFactory = factory;
}

GlslGpuProgramFactory GetGlslGpuProgramFactory()
{
    return g_GlslFactory;
}

void SetMetalGpuProgramFactory(MetalGpuProgramFactory factory)
{
    g_MetalFactory = factory;
}

MetalGpuProgramFactory GetMetalGpuProgramFactory()
{
    return g_MetalFactory;
}

// Passing null removes the deleter again, after which DeleteSubProgram does nothing.
void SetSubProgramDeleter(SubProgramDeleter deleter)
{
    NoteSeamInstalled("SetSubProgramDeleter", deleter != nullptr);
    g_SubProgramDeleter = deleter;
}

void DeleteSubProgram(Pallastre::SubProgram* subProgram)
{
    if (subProgram != nullptr && g_SubProgramDeleter != nullptr)
        g_SubProgramDeleter(subProgram);
}

// Dispatches on the program type: 2 to 8 go to the GLSL factory, 23 and 24 to the Metal factory.
// Types 1, 9 to 22 and 25 are known but not made here and give null without a message; only an
// unknown type logs an error. GetGpuProgramTypeSupport repeats these ranges, so the two must be
// changed together.
GpuProgram* GfxDevice::CreateGpuProgram(int programType, const char* source, GpuProgramOutput* output)
{
    const int renderer = GetRealGfxDeviceOrThis().GetRenderer();
    if (programType == 1 || (programType >= 9 && programType <= 22) || programType == 25)
        return nullptr;
    if (programType >= 2 && programType <= 8)
    {
        if (IsGLESRenderer(renderer) && IsSupportedProgramType(programType) && g_GlslFactory != nullptr)
            return g_GlslFactory(source, output);
        return nullptr;
    }
    if (programType == 23 || programType == 24)
    {
        if (renderer != kGfxRendererMetal || g_MetalFactory == nullptr)
            return nullptr;
        // An explicit size wins because strlen would stop at the first NUL inside a binary blob.
        // It is measured only when no size is given, and a null source then counts as length 0.
        const size_t length = output != nullptr && output->sourceSize != 0
                                  ? output->sourceSize
                                  : (source != nullptr ? std::strlen(source) : 0);
        return g_MetalFactory(programType, reinterpret_cast<const uint8_t*>(source), length, output);
    }
    ErrorString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
                "shader asset from an old Tarvo version.");
    return nullptr;
}

// Answers from the renderer and its capabilities without asking whether a factory is installed, so
// a supported type can still get null from CreateGpuProgram.
int GetGpuProgramTypeSupport(int type)
{
    const int renderer = IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : kGfxRendererNone;
    // This comes before the type checks, so without a real device even an unknown type is reported
    // as supported.
    if (renderer == kGfxRendererNone)
        return kGpuProgramTypeSupported;
    if (type == 1 || type == 25 || (type >= 9 && type <= 22))
        return kGpuProgramTypeUnsupported;
    if (type >= 2 && type <= 8)
        return IsGLESRenderer(renderer) && IsSupportedProgramType(type) ? kGpuProgramTypeSupported
                                                                        : kGpuProgramTypeUnsupported;
    if (type == 23 || type == 24)
        return renderer == kGfxRendererMetal ? kGpuProgramTypeSupported : kGpuProgramTypeUnsupported;
    return kGpuProgramTypeUnknown;
}

bool AddVectorParam(GpuProgramParameters& p, const char* name, int index, int arraySize, int dataType, int colCount,
                    int cbIndex, UsedPropertyNames* used)
{
    // The checks come before NoteName, so a refused parameter leaves neither a value nor an entry
    // in the used list.
    GpuValueGroup* group = GroupFor(p, cbIndex);
    if (group == nullptr || arraySize < 0 || arraySize > kGpuProgramMaxArraySize)
    {
        ErrorFormat("GpuProgram: parameter '%s' refused (array size %d)", name, arraySize);
        return false;
    }
    GpuValueParameter v{NoteName(name, used), index, arraySize, dataType, 1, static_cast<uint8_t>(colCount), 0};
    group->values.push_back(v);
    return true;
}

bool AddMatrixParam(GpuProgramParameters& p, const char* name, int index, int arraySize, int dataType, int rowCount,
                    int colCount, int cbIndex, int flags, UsedPropertyNames* used)
{
    GpuValueGroup* group = GroupFor(p, cbIndex);
    if (group == nullptr || arraySize < 0 || arraySize > kGpuProgramMaxArraySize)
    {
        ErrorFormat("GpuProgram: parameter '%s' refused (array size %d)", name, arraySize);
        return false;
    }
    int perDraw = -1;
    // Per-draw matrices are also kept in a slot of their own, which records where the matrix goes.
    // A constant buffer index is stored only when there is one, so the default group leaves
    // cbBinding as it was.
    if (IsPerDrawMatrixParamName(name, &perDraw) && perDraw >= 0 && perDraw < kGpuProgramPerDrawMatrixCount)
    {
        GpuPerDrawMatrixSlot& slot = p.perDraw[perDraw];
        slot.location = index;
        slot.rowCount = static_cast<uint16_t>(rowCount);
        slot.colCount = static_cast<uint16_t>(colCount);
        if (cbIndex >= 0)
            slot.cbBinding = cbIndex;
        slot.flag = (flags & 2) ? 1 : 0;
        // Slots 0 and 1 live only in the slot: they get no group value and no entry in the used
        // list, so the prepared buffer does not carry them. Slots 2 to 5 go on and are added to
        // the group as well.
        if (perDraw < 2)
            return true;
    }
    GpuValueParameter v{NoteName(name, used),
                        index,
                        arraySize,
                        dataType,
                        static_cast<uint8_t>(rowCount),
                        static_cast<uint8_t>(colCount),
                        static_cast<uint8_t>(flags)};
    group->values.push_back(v);
    return true;
}

void AddTextureParam(GpuProgramParameters& p, const char* name, int index, int samplerIndex, int dimension,
                     UsedPropertyNames* used)
{
    p.textures.push_back(GpuTextureParameter{NoteName(name, used), index, samplerIndex, dimension});
}

void AddConstantBufferBinding(GpuProgramParameters& p, const char* name, int index, int value, UsedPropertyNames* used)
{
    p.cbBindings.push_back(GpuConstantBufferBinding{NoteName(name, used), index, value});
}

void AddBufferParam(GpuProgramParameters& p, const char* name, int index, UsedPropertyNames* used, int value0,
                    int value1)
{
    p.buffers.push_back(GpuBufferParameter{NoteName(name, used), index, value0, value1});
}

void AddUAVParam(GpuProgramParameters& p, const char* name, int index, UsedPropertyNames* used)
{
    p.uavs.push_back(GpuUAVParameter{NoteName(name, used), index});
}

// Call this after the last Add and before preparing values. A default group with one scalar and
// one matrix takes 4 + 8 + 68 = 80 bytes; with one texture and no buffers the tail adds 12 + 8, so
// preparedSize becomes 100.
bool FinalizeParameters(GpuProgramParameters& p)
{
    SortAndCount(p.defaultGroup);
    for (GpuValueGroup& g : p.constantBuffers)
        SortAndCount(g);
    size_t total = 0;
    bool ok = GroupSize(p.defaultGroup, total);
    for (const GpuValueGroup& g : p.constantBuffers)
    {
        // A constant buffer with a non-zero mode contributes just its end word.
        size_t size = 4;
        if (ok && g.mode == 0)
            ok = GroupSize(g, size);
        if (ok && total > SIZE_MAX - size)
            ok = false;
        total += size;
    }
    // The final 8 bytes are the texture count and the closing word.
    const size_t tail = 12 * p.textures.size() + 20 * p.buffers.size() + 8;
    if (ok && total > SIZE_MAX - tail)
        ok = false;
    p.invalid = !ok;
    p.preparedSize = ok ? total + tail : 0;
    if (!ok)
        ErrorString("GpuProgram: parameter description too large; program parameters refused");
    return ok;
}

// Appends to out without clearing it, so several stages can share one block. The order is fixed:
// default group, constant buffers, texture count, texture bindings, buffer pairs, closing word.
bool PrepareValues(const GpuProgramParameters& p, const ShaderPropertySheet* sheet,
                   const BuiltinShaderParamValues* builtins, dynamic_array<uint8_t>& out,
                   const ShaderPropertySheet* globalSheet)
{
    if (p.invalid)
        return false;
    out.reserve(out.size() + p.preparedSize);
    WriteGroup(p.defaultGroup, false, sheet, globalSheet, builtins, out);
    for (const GpuValueGroup& g : p.constantBuffers)
        WriteGroup(g, g.mode != 0, sheet, globalSheet, builtins, out);
    const size_t countAt = out.size();
    AppendWord(out, 0);
    uint32_t textureCount = 0;
    for (const GpuTextureParameter& t : p.textures)
    {
        // The result is dereferenced directly, so the lookup has to yield a value for names that
        // neither sheet holds.
        const PropertyLookup found = LookupTexture(sheet, globalSheet, t.nameID, t.dimension);
        const GfxTextureBinding binding =
            MakeTextureBinding(*static_cast<const TexturePropertyValue*>(found.value), t.index, t.samplerIndex);
        const size_t at = out.size();
        out.resize_uninitialized(at + sizeof(binding));
        std::memcpy(out.data() + at, &binding, sizeof(binding));
        ++textureCount;
    }
    // The count is patched in by offset, since appending the bindings may have moved the storage.
    std::memcpy(out.data() + countAt, &textureCount, 4);
    for (const GpuBufferParameter& b : p.buffers)
    {
        const int32_t value = *static_cast<const int32_t*>(LookupBuffer(sheet, globalSheet, b.nameID).value);
        AppendWord(out, static_cast<uint32_t>(b.index));
        AppendWord(out, static_cast<uint32_t>(value));
    }
    // Buffer pairs have no count of their own; this word, -1 where an index would stand, ends the
    // list.
    AppendWord(out, 0xFFFFFFFFu);
    return true;
}

bool PrepareGivenValues(const GpuProgramParameters& p, const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& out)
{
    if (p.invalid)
        return false;
    out.reserve(out.size() + p.preparedSize);
    WriteGivenGroup(p.defaultGroup, false, sheet, out);
    // Only mode 2 is excluded here, while preparedSize counts just an end word for any non-zero
    // mode. The output may therefore outgrow the reservation, which is only a hint.
    for (const GpuValueGroup& g : p.constantBuffers)
        WriteGivenGroup(g, g.mode == 2, sheet, out);
    const size_t countAt = out.size();
    AppendWord(out, 0);
    uint32_t textureCount = 0;
    for (const GpuTextureParameter& t : p.textures)
    {
        const int position = sheet.FindProperty(t.nameID, kShaderPropTexture);
        if (position < 0)
            continue;
        const TexturePropertyValue& value = sheet.GetTextureValue(position);
        // Dimension 1 accepts any texture. A mismatch is left out, not replaced, so the count
        // written later can be lower than the number of texture parameters.
        if (t.dimension != 1 && value.dimension != t.dimension)
            continue;
        const GfxTextureBinding binding{value.textureID, t.index, t.samplerIndex};
        const size_t at = out.size();
        out.resize_uninitialized(at + sizeof(binding));
        std::memcpy(out.data() + at, &binding, sizeof(binding));
        ++textureCount;
    }
    std::memcpy(out.data() + countAt, &textureCount, 4);
    for (const GpuBufferParameter& b : p.buffers)
    {
        const int position = sheet.FindProperty(b.nameID, kShaderPropBuffer);
        if (position < 0)
            continue;
        AppendWord(out, static_cast<uint32_t>(b.index));
        AppendWord(out, static_cast<uint32_t>(sheet.GetBuffer(position)));
    }
    AppendWord(out, 0xFFFFFFFFu);
    return true;
}
