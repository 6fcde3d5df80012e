/*
 * Resolves a shader parameter ID to a pointer to its value, together with where it was found.
 * Sheets are searched in order, built-in IDs go straight to the current device's tables, and a
 * miss ends at static defaults, so callers can read the result without a null test. Textures and
 * buffers have paths of their own because an entry may exist and still not count, through a
 * missing texture, a wrong dimension or a zero buffer. Results point into sheets, device tables or
 * default records, so they last only as long as their source. The time built-ins are written into
 * the same device tables that the look-ups read.
 */
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/ShaderData/FastPropertyName.h"

#include <algorithm>
#include <cmath>

namespace
{
// Look-ups return pointers to these constants, so they need static lifetime. Sixteen floats cover
// a matrix-sized read.
const float kZeroValues[16] = {};
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const int32_t kZeroBuffer = 0;

enum
{
    kDimensionCount = kTexDimBuffer + 1,
};

// The "default TexEnvs": record d holds the default texture of dimension d (ID 0 until the texture
// layer makes them). Made on first use, so the name is interned only once something looks.
TextureEnvironment* DefaultTexEnvs()
{
    static const int32_t name = FastPropertyName("default TexEnvs").index;
    static TextureEnvironment records[kDimensionCount] = {
        {name, 0}, {name, 1}, {name, 2}, {name, 3}, {name, 4}, {name, 5}, {name, 6}, {name, 7},
    };
    return records;
}

int DimensionIndex(int dimension)
{
    // Any code outside the table falls back to the kTexDimNone record, so indexing with the result
    // stays in range.
    return dimension >= 0 && dimension < kDimensionCount ? dimension : kTexDimNone;
}

bool IsBuiltinID(int32_t id)
{
    // -1 has every bit set and so passes this test as well; callers must handle -1 first.
    return (static_cast<uint32_t>(id) & kFastPropertyTypeMask) != 0;
}

PropertyLookup Default(const void* value, uint8_t source)
{
    return PropertyLookup{value, -1, 1, source};
}

BuiltinShaderParamValues* DeviceBuiltins()
{
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
}

// Built-in IDs answer the device's value whatever type was asked for.
bool LookupBuiltin(int32_t id, PropertyLookup& out)
{
    BuiltinShaderParamValues* values = DeviceBuiltins();
    if (values == nullptr)
        return false;
    const uint32_t kind = static_cast<uint32_t>(id) & kFastPropertyTypeMask;
    const int index = static_cast<int>(static_cast<uint32_t>(id) & kFastPropertyIndexMask);
    // The index is checked against the table of its own kind. One past the end counts as a miss
    // and leaves `out` unwritten.
    if (kind == kFastPropertyBuiltinMatrix && index < kBuiltinMatrixParamCount)
        out = PropertyLookup{values->matrices[index], index, GetMatrixParamArraySize(index), kLookupBuiltin};
    else if (kind == kFastPropertyBuiltinTexture && index < kBuiltinTextureParamCount)
        out = PropertyLookup{values->textures[index], index, 1, kLookupBuiltin};
    else if (kind == kFastPropertyBuiltinVector && index < kBuiltinVectorParamCount)
        out = PropertyLookup{values->vectors[index], index, GetVectorParamArraySize(index), kLookupBuiltin};
    else
        return false;
    return true;
}

bool FindIn(const ShaderPropertySheet* sheet, int32_t id, ShaderPropertyType type, uint8_t source, PropertyLookup& out)
{
    if (sheet == nullptr)
        return false;
    const int position = sheet->FindProperty(id, type);
    if (position < 0)
        return false;
    const uint32_t desc = sheet->GetDescriptor(type, position);
    out = PropertyLookup{sheet->GetValueBytes(type, position), static_cast<int32_t>(desc & kShaderPropDescOffsetMask),
                         sheet->GetArraySize(type, position), source};
    return true;
}

bool DimensionMatches(int required, int actual)
{
    return required == kTexDimAny || required == actual;
}

// One sheet's answer for a texture: its own texture, or the built-in its default name stands for.
bool LookupTextureIn(const ShaderPropertySheet* sheet, int32_t id, int dimension, uint8_t source, PropertyLookup& out)
{
    if (sheet == nullptr)
        return false;
    const int position = sheet->FindProperty(id, kShaderPropTexture);
    if (position < 0)
        return false;
    const TexturePropertyValue& value = sheet->GetTextureValue(position);
    // A texture of the wrong dimension is treated like a missing one, so the default name below
    // still gets its chance.
    if (value.textureID != 0 && DimensionMatches(dimension, value.dimension))
    {
        out = PropertyLookup{
            &value,
            static_cast<int32_t>(sheet->GetDescriptor(kShaderPropTexture, position) & kShaderPropDescOffsetMask), 1,
            source};
        return true;
    }
    // The hit is reported as kLookupBuiltin although a sheet led to it. If the built-in slot does
    // not fit either, the function answers false and the caller moves on to the next sheet.
    if (value.defaultName != -1 && IsBuiltinID(value.defaultName))
        if (const int32_t* slot = GetBuiltinTexture(value.defaultName, dimension))
        {
            out = PropertyLookup{
                slot, static_cast<int32_t>(static_cast<uint32_t>(value.defaultName) & kFastPropertyIndexMask), 1,
                kLookupBuiltin};
            return true;
        }
    return false;
}

float ClampDelta(float dt)
{
    // The lower bound also keeps the reciprocals in SetTimeBuiltins finite.
    return std::clamp(dt, 0.005f, 0.2f);
}

void SetBuiltinVector(BuiltinShaderParamValues& values, const char* name, float x, float y, float z, float w)
{
    const FastPropertyName id(name);
    // Names that are not built-in vectors, or whose index exceeds the table, are ignored rather
    // than written out of bounds.
    if (!id.IsBuiltinVector() || id.BuiltinIndex() >= kBuiltinVectorParamCount)
        return;
    float* v = values.vectors[id.BuiltinIndex()];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}
} // namespace

PropertyLookup LookupPropertyAfterDrawSheet(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet,
                                            int32_t id, ShaderPropertyType type, bool drawSheetSearched)
{
    // A missing matrix reads as identity, so transforming by it changes nothing; other types read
    // as zeros.
    const void* defaultValue = type == kShaderPropMatrix ? kIdentityMatrix : kZeroValues;
    if (id == -1)
        return Default(defaultValue, kLookupNoProperty);
    PropertyLookup out;
    // Built-in IDs never fall through to the sheets, even when there is no device to answer.
    if (IsBuiltinID(id))
        return LookupBuiltin(id, out) ? out : Default(defaultValue, kLookupNotFound);
    // `drawSheetSearched` spares a second search of the draw's sheet after the inline look-up has
    // already missed there.
    if ((!drawSheetSearched && FindIn(sheet, id, type, kLookupDrawSheet, out)) ||
        FindIn(globalSheet, id, type, kLookupGlobalSheet, out))
        return out;
    return Default(defaultValue, kLookupNotFound);
}

PropertyLookup LookupBuffer(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, int32_t id)
{
    if (id == -1)
        return Default(&kZeroBuffer, kLookupNoProperty);
    const ShaderPropertySheet* sheets[2] = {sheet, globalSheet};
    // The loop index doubles as the reported source: 0 is kLookupDrawSheet and 1 is
    // kLookupGlobalSheet, so the array order must match the enum.
    for (uint8_t source = 0; source < 2; ++source)
    {
        PropertyLookup out;
        // A zero buffer in the draw's sheet does not hide a usable one in the global sheet.
        // Built-in IDs find nothing here and end at the zero default.
        if (!IsBuiltinID(id) && FindIn(sheets[source], id, kShaderPropBuffer, source, out) &&
            *static_cast<const int32_t*>(out.value) != 0)
            return out;
    }
    return Default(&kZeroBuffer, kLookupNotFound);
}

PropertyLookup LookupTexture(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, int32_t id,
                             int dimension)
{
    PropertyLookup out;
    // A built-in ID whose slot is empty or of another dimension goes directly to the default
    // texture, without a sheet search.
    if (id != -1 && IsBuiltinID(id))
    {
        if (const int32_t* slot = GetBuiltinTexture(id, dimension))
            return PropertyLookup{slot, static_cast<int32_t>(static_cast<uint32_t>(id) & kFastPropertyIndexMask), 1,
                                  kLookupBuiltin};
    }
    else if (LookupTextureIn(sheet, id, dimension, kLookupDrawSheet, out) ||
             LookupTextureIn(globalSheet, id, dimension, kLookupGlobalSheet, out))
        return out;
    return Default(&GetDefaultTextureValue(dimension), kLookupNotFound);
}

float LookupFloatValue(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, int32_t id)
{
    // The value pointer is never null, so no test is needed; on a miss it reads the first of the
    // zero defaults.
    return *static_cast<const float*>(LookupFloat(sheet, globalSheet, id).value);
}

const int32_t* GetBuiltinTexture(int32_t id, int dimension)
{
    BuiltinShaderParamValues* values = DeviceBuiltins();
    const int index = static_cast<int>(static_cast<uint32_t>(id) & kFastPropertyIndexMask);
    if (values == nullptr || index >= kBuiltinTextureParamCount)
        return nullptr;
    const int32_t* slot = values->textures[index];
    // Slot word 0 is the texture ID and word 1 its dimension. A registered slot with ID 0 counts
    // as empty.
    return slot[0] != 0 && DimensionMatches(dimension, slot[1]) ? slot : nullptr;
}

const TextureEnvironment& GetDefaultTexEnv(int dimension)
{
    return DefaultTexEnvs()[DimensionIndex(dimension)];
}

const TexturePropertyValue& GetDefaultTextureValue(int dimension)
{
    return GetDefaultTexEnv(dimension).value;
}

void SetDefaultTextureID(int dimension, int32_t textureID)
{
    // Out-of-range dimensions are ignored here, whereas reads map them to kTexDimNone; a bad
    // registration therefore cannot replace that fallback record.
    if (dimension >= 0 && dimension < kDimensionCount)
        DefaultTexEnvs()[dimension].Set(textureID, dimension);
}

GfxTextureBinding MakeTextureBinding(const TexturePropertyValue& value, int bindingIndex, int samplerIndex)
{
    // The fallback follows the value's own dimension, not the one the shader asked for. The
    // resulting ID can still be 0 until that default has been registered.
    const int32_t textureID =
        value.textureID != 0 ? value.textureID : GetDefaultTextureValue(value.dimension).textureID;
    return GfxTextureBinding{textureID, bindingIndex, samplerIndex};
}

void SetTimeBuiltins(float t)
{
    BuiltinShaderParamValues* values = DeviceBuiltins();
    if (values == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    // Time 0 is used when `t` is negative and no time manager exists.
    if (t < 0.0f)
        t = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    // A delta of 0 becomes 0.005 with reciprocal 200, and one of 0.5 becomes 0.2 with reciprocal
    // 5. Without a time manager both deltas take the lower bound.
    const float dt = ClampDelta(time != nullptr ? time->GetDeltaTime() : 0.0f);
    const float sdt = ClampDelta(time != nullptr ? time->GetSmoothDeltaTime() : 0.0f);
    const float pi = 3.1415927f;
    // For t = 40 the components are 2, 40, 80 and 120.
    SetBuiltinVector(*values, "_Time", t / 20.0f, t, 2.0f * t, 3.0f * t);
    SetBuiltinVector(*values, "_SinTime", std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    SetBuiltinVector(*values, "_CosTime", std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Each multiple of the time is wrapped on its own. For t = 4 the components are about 0.858,
    // 1.717, 2.575 and 0.292.
    SetBuiltinVector(*values, "_PiTime", std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi),
                     std::fmod(4.0f * t, pi));
    SetBuiltinVector(*values, "tarvo_DeltaTime", dt, 1.0f / dt, sdt, 1.0f / sdt);
}
