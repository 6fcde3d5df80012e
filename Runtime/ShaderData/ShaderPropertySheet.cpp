/*
 * Stores shader property values of five types in one packed byte block, with parallel arrays of
 * names and descriptors that are grouped by type. m_TypeStart marks where each type's group
 * begins, and a descriptor holds the value's byte offset, array size and flags. Setters find or
 * add an entry and then write its bytes; getters read them back, undoing the gamma conversion
 * where it applies. Textures also keep links to vector properties derived from their names. The
 * sheet can be written to a flat buffer and later view such a buffer in place; ComputeHashes must
 * be called after changes, as setters leave the hashes alone.
 */
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/ShaderData/FastPropertyName.h"

#include <cmath>
#include <cstring>

namespace
{
// Bytes per array element, indexed by property type. Each is a multiple of 4, so values appended
// to an empty sheet all start at multiples of 4.
const uint32_t kShaderPropElementBytes[kShaderPropTypeCount] = {4, 16, 64, 32, 4};
const uint32_t kShaderSheetHashSeed = 0x8F37154Bu;

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

const char* PropertyNameOf(int32_t id)
{
    FastPropertyName n;
    n.index = id;
    return n.GetName();
}

Vector4f LoadVector4(const uint8_t* p)
{
    Vector4f v;
    memcpy(&v.x, p, 16);
    return v;
}

void StoreVector4(uint8_t* p, const Vector4f& v)
{
    memcpy(p, &v.x, 16);
}

const Vector4f kNullTexelSize(1.0f, 1.0f, 1.0f, 1.0f);
// Decode values of usage mode 0 (gamma space): multiplier 1, exponent 1.
const Vector4f kDefaultHDRDecode(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
} // namespace

// The sRGB curve up to 1 and a plain power of 2.2 above it: 0.5 gives about 0.214 and 2 gives
// about 4.59. Negative input takes the linear branch and stays negative.
float ShaderGammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return powf((x + 0.055f) / 1.055f, 2.4f);
    if (x == 1.0f)
        return 1.0f;
    return powf(x, 2.2f);
}

// The inverse curve for positive input, with exponents 1/2.4 and 1/2.2: about 0.214 gives 0.5.
// Zero and negative input give 0, which also keeps powf away from negative bases.
float ShaderLinearToGamma(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return x * 12.92f;
    if (x < 1.0f)
        return 1.055f * powf(x, 0.41666669f) - 0.055f;
    if (x == 1.0f)
        return 1.0f;
    return powf(x, 0.45454547f);
}

ShaderPropertySheet* CreateShaderPropertySheet(MemLabel label)
{
    return TARVO_NEW(ShaderPropertySheet, label)(label);
}

ShaderPropertySheet::ShaderPropertySheet(MemLabel label)
    : m_RefCount(1), m_TypeStart{0, 0, 0, 0, 0, 0}, m_Names(label), m_Descs(label), m_Values(label), m_ContentHash(0),
      m_LayoutHash(0), m_Label(label)
{
}

// The copy starts with a reference count of 1 and the label given here; assignment copies neither
// from the source.
ShaderPropertySheet::ShaderPropertySheet(const ShaderPropertySheet& other, MemLabel label) : ShaderPropertySheet(label)
{
    *this = other;
}

ShaderPropertySheet& ShaderPropertySheet::operator=(const ShaderPropertySheet& other)
{
    if (this == &other)
        return *this;
    memcpy(m_TypeStart, other.m_TypeStart, sizeof(m_TypeStart));
    // Copies always own their memory, also when the source views a flat buffer; storage this sheet
    // owns is written over (a kept working copy is copied into again and again), a view is left
    // (the array takes storage of its own).
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Descs.assign(other.m_Descs.begin(), other.m_Descs.end());
    m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    m_ContentHash = other.m_ContentHash;
    m_LayoutHash = other.m_LayoutHash;
    return *this;
}

// Drops one reference. A new sheet starts at 1, so its creator owns one and must release it.
void ShaderPropertySheet::Release()
{
    if (--m_RefCount == 0)
    {
        // The label is a member of the object about to be destroyed, so it is copied out first.
        const MemLabel label = m_Label;
        ShaderPropertySheet* self = this;
        TARVO_DELETE(self, label);
    }
}

// Returns the position within the type's group, not the index into m_Names, or -1. The same id may
// exist under another type and is not found here; HasProperty looks across all types.
int ShaderPropertySheet::FindProperty(int32_t id, ShaderPropertyType type) const
{
    for (int i = m_TypeStart[type]; i < m_TypeStart[type + 1]; ++i)
        if (m_Names[static_cast<size_t>(i)] == id)
            return i - m_TypeStart[type];
    return -1;
}

bool ShaderPropertySheet::HasProperty(int32_t id) const
{
    for (int i = 0; i < m_TypeStart[kShaderPropTypeCount]; ++i)
        if (m_Names[static_cast<size_t>(i)] == id)
            return true;
    return false;
}

// Appends uninitialized room for the value at the end of the block and builds its descriptor.
// Whoever adds a property must therefore write its value. Array sizes are clamped to the allowed
// range, so 0 becomes 1.
bool ShaderPropertySheet::ReserveValue(int32_t id, ShaderPropertyType type, int arraySize, uint32_t& desc)
{
    if (arraySize < 1)
        arraySize = 1;
    if (arraySize > static_cast<int>(kShaderPropMaxArraySize))
        arraySize = kShaderPropMaxArraySize;
    const size_t bytes = static_cast<size_t>(arraySize) * kShaderPropElementBytes[type];
    const size_t offset = m_Values.size();
    // The descriptor holds a 20-bit offset: the value block stays within 1 MiB.
    if (offset + bytes > kShaderPropMaxValueBytes)
    {
        ErrorFormat("Property (%s) cannot be added: the property sheet's values would exceed %u bytes.",
                    PropertyNameOf(id), static_cast<unsigned>(kShaderPropMaxValueBytes));
        return false;
    }
    desc = static_cast<uint32_t>(offset) | (static_cast<uint32_t>(arraySize) << kShaderPropDescArrayShift);
    m_Values.resize_uninitialized(offset + bytes);
    return true;
}

// Inserts at the end of the type's group and moves the later groups up by one. With one float and
// two vectors the starts are {0, 1, 3, 3, 3, 3}; a second float goes in at index 1, the starts
// become {0, 2, 4, 4, 4, 4} and 1 is returned. Positions already handed out within any type stay
// valid, which the stored companion links depend on.
int ShaderPropertySheet::AddProperty(int32_t id, ShaderPropertyType type, int arraySize)
{
    uint32_t desc = 0;
    // Room is reserved before the arrays change, so a full value block leaves names and type
    // starts as they were.
    if (!ReserveValue(id, type, arraySize, desc))
        return -1;
    const int global = m_TypeStart[type + 1];
    for (int t = type + 1; t <= kShaderPropTypeCount; ++t)
        ++m_TypeStart[t];
    m_Names.insert(m_Names.begin() + global, id);
    m_Descs.insert(m_Descs.begin() + global, desc);
    return global - m_TypeStart[type];
}

// The known-absent flag saves the search. It may be passed only when the id is surely missing,
// because a second entry for it would be added behind the first and lookups would keep finding the
// first. An existing entry keeps its array size whatever arraySize says.
int ShaderPropertySheet::FindOrAddProperty(int32_t id, ShaderPropertyType type, int arraySize, int flags)
{
    if ((flags & kShaderPropFlagKnownAbsent) == 0)
    {
        const int found = FindProperty(id, type);
        if (found >= 0)
            return found;
    }
    return AddProperty(id, type, arraySize);
}

uint32_t ShaderPropertySheet::GetDescriptor(ShaderPropertyType type, int position) const
{
    return m_Descs[static_cast<size_t>(GlobalIndex(type, position))];
}

int32_t ShaderPropertySheet::GetName(ShaderPropertyType type, int position) const
{
    return m_Names[static_cast<size_t>(GlobalIndex(type, position))];
}

int ShaderPropertySheet::GetArraySize(ShaderPropertyType type, int position) const
{
    return static_cast<int>((GetDescriptor(type, position) & kShaderPropDescArrayMask) >> kShaderPropDescArrayShift);
}

// The pointer holds only until the next property is added, since growing m_Values can move the
// block.
uint8_t* ShaderPropertySheet::ValuePtr(ShaderPropertyType type, int position)
{
    return m_Values.data() + (GetDescriptor(type, position) & kShaderPropDescOffsetMask);
}

const uint8_t* ShaderPropertySheet::ValuePtr(ShaderPropertyType type, int position) const
{
    return m_Values.data() + (GetDescriptor(type, position) & kShaderPropDescOffsetMask);
}

const uint8_t* ShaderPropertySheet::GetValueBytes(ShaderPropertyType type, int position) const
{
    return ValuePtr(type, position);
}

void ShaderPropertySheet::SetGammaFlag(ShaderPropertyType type, int position)
{
    m_Descs[static_cast<size_t>(GlobalIndex(type, position))] |= kShaderPropDescGamma;
}

bool ShaderPropertySheet::IsGamma(ShaderPropertyType type, int position) const
{
    return (GetDescriptor(type, position) & kShaderPropDescGamma) != 0;
}

// The gamma mark stays on the property once set, so later calls without the flag convert as well.
// The conversion happens on storing and uses the colour space active at that moment. On an array
// property only the first element is written.
void ShaderPropertySheet::SetFloat(int32_t id, int flags, float value)
{
    const int pos = FindOrAddProperty(id, kShaderPropFloat, 1, flags);
    if (pos < 0)
        return;
    if (flags & kShaderPropFlagGammaColor)
        SetGammaFlag(kShaderPropFloat, pos);
    if (IsGamma(kShaderPropFloat, pos) && IsLinearColorSpace())
        value = ShaderGammaToLinear(value);
    memcpy(ValuePtr(kShaderPropFloat, pos), &value, 4);
}

void ShaderPropertySheet::SetVector(int32_t id, const Vector4f& value, int flags)
{
    const int pos = FindOrAddProperty(id, kShaderPropVector, 1, flags);
    if (pos < 0)
        return;
    if (flags & kShaderPropFlagGammaColor)
        SetGammaFlag(kShaderPropVector, pos);
    Vector4f v = value;
    // Only the first three components are converted; the fourth is stored as given.
    if (IsGamma(kShaderPropVector, pos) && IsLinearColorSpace())
        for (int i = 0; i < 3; ++i)
            v[i] = ShaderGammaToLinear(v[i]);
    StoreVector4(ValuePtr(kShaderPropVector, pos), v);
}

// Changes one component and keeps the others. Stored components are already converted, so only the
// default for a missing property and the new value go through the curve. In linear space with the
// gamma flag, a default of (0.5, 0.5, 0.5, 1) and the value 1 for component 1 store about (0.214,
// 1, 0.214, 1).
void ShaderPropertySheet::SetVectorComponent(int32_t id, int component, const Vector4f& defaultValue, int flags,
                                             float value)
{
    if (component < 0 || component > 3)
        return;
    Vector4f v;
    int pos = FindProperty(id, kShaderPropVector);
    if (pos >= 0)
        v = LoadVector4(ValuePtr(kShaderPropVector, pos));
    else
    {
        v = defaultValue;
        if ((flags & kShaderPropFlagGammaColor) && IsLinearColorSpace())
            for (int i = 0; i < 3; ++i)
                v[i] = ShaderGammaToLinear(v[i]);
        pos = AddProperty(id, kShaderPropVector, 1);
        if (pos < 0)
            return;
    }
    if (flags & kShaderPropFlagGammaColor)
        SetGammaFlag(kShaderPropVector, pos);
    if (component < 3 && IsGamma(kShaderPropVector, pos) && IsLinearColorSpace())
        value = ShaderGammaToLinear(value);
    v[component] = value;
    StoreVector4(ValuePtr(kShaderPropVector, pos), v);
}

void ShaderPropertySheet::SetMatrix(int32_t id, const Matrix4x4f& value, int flags)
{
    const int pos = FindOrAddProperty(id, kShaderPropMatrix, 1, flags);
    if (pos < 0)
        return;
    memcpy(ValuePtr(kShaderPropMatrix, pos), value.GetPtr(), 64);
}

void ShaderPropertySheet::SetBuffer(int32_t id, int32_t bufferID, int flags)
{
    const int pos = FindOrAddProperty(id, kShaderPropBuffer, 1, flags);
    if (pos < 0)
        return;
    memcpy(ValuePtr(kShaderPropBuffer, pos), &bufferID, 4);
}

// The first call fixes the array size. After 10 elements, a call with 16 writes 10 and warns, and
// a call with 4 leaves elements 4 to 9 as they were. Null data writes zeros. Values are stored
// without gamma conversion, and texture and buffer types are ignored.
void ShaderPropertySheet::SetArray(int32_t id, ShaderPropertyType type, const void* data, int count)
{
    if (count <= 0 || type > kShaderPropMatrix)
        return;
    if (count > static_cast<int>(kShaderPropMaxArraySize))
    {
        WarningFormat("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", PropertyNameOf(id), count,
                      static_cast<int>(kShaderPropMaxArraySize));
        count = kShaderPropMaxArraySize;
    }
    const int pos = FindOrAddProperty(id, type, count, 0);
    if (pos < 0)
        return;
    const int stored = GetArraySize(type, pos);
    if (stored < count)
    {
        WarningFormat("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.", PropertyNameOf(id),
                      count, stored);
        count = stored;
    }
    const size_t bytes = static_cast<size_t>(count) * kShaderPropElementBytes[type];
    if (data)
        memcpy(ValuePtr(type, pos), data, bytes);
    else
        memset(ValuePtr(type, pos), 0, bytes);
}

// Declares an array without disturbing one that exists: an id already present under this type
// keeps its size and values.
void ShaderPropertySheet::AddArray(int32_t id, ShaderPropertyType type, int count)
{
    if (count <= 0 || type > kShaderPropMatrix)
        return;
    if (FindProperty(id, type) >= 0)
        return;
    if (count > static_cast<int>(kShaderPropMaxArraySize))
    {
        WarningFormat("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", PropertyNameOf(id), count,
                      static_cast<int>(kShaderPropMaxArraySize));
        count = kShaderPropMaxArraySize;
    }
    // AddProperty leaves the bytes uninitialized, hence the zero fill.
    const int pos = AddProperty(id, type, count);
    if (pos >= 0)
        memset(ValuePtr(type, pos), 0, static_cast<size_t>(count) * kShaderPropElementBytes[type]);
}

float ShaderPropertySheet::GetFloat(int position) const
{
    float v;
    memcpy(&v, ValuePtr(kShaderPropFloat, position), 4);
    if (IsGamma(kShaderPropFloat, position) && IsLinearColorSpace())
        v = ShaderLinearToGamma(v);
    return v;
}

Vector4f ShaderPropertySheet::GetVector(int position) const
{
    Vector4f v = LoadVector4(ValuePtr(kShaderPropVector, position));
    if (IsGamma(kShaderPropVector, position) && IsLinearColorSpace())
        for (int i = 0; i < 3; ++i)
            v[i] = ShaderLinearToGamma(v[i]);
    return v;
}

// Points into the value block, so it must not be kept across an added property.
const float* ShaderPropertySheet::GetMatrixData(int position) const
{
    return reinterpret_cast<const float*>(ValuePtr(kShaderPropMatrix, position));
}

int32_t ShaderPropertySheet::GetBuffer(int position) const
{
    int32_t v;
    memcpy(&v, ValuePtr(kShaderPropBuffer, position), 4);
    return v;
}

const TexturePropertyValue& ShaderPropertySheet::GetTextureValue(int position) const
{
    return *reinterpret_cast<const TexturePropertyValue*>(ValuePtr(kShaderPropTexture, position));
}

// Returns a byte offset into the value block, or -1. Offsets outlast added properties because
// values are only appended, while pointers do not; the texture methods therefore pass offsets
// around.
int ShaderPropertySheet::FindTextureOffset(int32_t id) const
{
    const int pos = FindProperty(id, kShaderPropTexture);
    return pos < 0 ? -1 : static_cast<int>(GetDescriptor(kShaderPropTexture, pos) & kShaderPropDescOffsetMask);
}

TexturePropertyValue* ShaderPropertySheet::TextureAtOffset(int offset)
{
    return reinterpret_cast<TexturePropertyValue*>(m_Values.data() + offset);
}

// Writes a vector tied to a texture. The argument word picks one of the record's eight 32-bit
// words: 5, 6 and 7 hold the vector positions for _ST, _TexelSize and _HDR. A valid position is
// used directly; otherwise the vector is looked up or added by name and the link stored, so later
// writes skip the lookup.
void ShaderPropertySheet::WriteCompanion(int textureOffset, int word, const char* suffix, const Vector4f& value)
{
    int32_t* words = reinterpret_cast<int32_t*>(TextureAtOffset(textureOffset));
    int position = words[word];
    if (position < 0 || position >= GetCount(kShaderPropVector))
    {
        // The companion's name is the texture property's name plus the suffix.
        int32_t textureID = -1;
        // Only the offset is known here, so the texture's id is found by matching it against the
        // descriptors.
        for (int i = m_TypeStart[kShaderPropTexture]; i < m_TypeStart[kShaderPropTexture + 1]; ++i)
            if (static_cast<int>(m_Descs[static_cast<size_t>(i)] & kShaderPropDescOffsetMask) == textureOffset)
                textureID = m_Names[static_cast<size_t>(i)];
        core::string name(PropertyNameOf(textureID));
        name += suffix;
        position = FindOrAddProperty(PropertyIDFromName(name.c_str()), kShaderPropVector, 1, 0);
        // With no room for the vector the link stays unset and the value is dropped; the texture
        // itself remains.
        if (position < 0)
            return;
        m_Descs[static_cast<size_t>(GlobalIndex(kShaderPropVector, position))] |= kShaderPropDescCompanion;
        // The value block may have moved.
        reinterpret_cast<int32_t*>(TextureAtOffset(textureOffset))[word] = position;
    }
    StoreVector4(ValuePtr(kShaderPropVector, position), value);
}

int ShaderPropertySheet::AddTextureProperty(int32_t id, const TexturePropertyDefault* description)
{
    const int pos = AddProperty(id, kShaderPropTexture, 1);
    if (pos < 0)
        return -1;
    const int offset = static_cast<int>(GetDescriptor(kShaderPropTexture, pos) & kShaderPropDescOffsetMask);
    TexturePropertyValue v = {0, 0, kTexDimAny, 0, -1, -1, -1, -1};
    if (description)
    {
        v.requiredDimension = description->dimension;
        v.defaultName = description->defaultName ? PropertyIDFromName(description->defaultName) : -1;
    }
    // The record, with its links at -1, must be in place before WriteCompanion runs, since that
    // reads the link words from the block.
    memcpy(TextureAtOffset(offset), &v, sizeof v);
    WriteCompanion(offset, 5, "_ST", kDefaultScaleOffset);
    WriteCompanion(offset, 6, "_TexelSize", kNullTexelSize);
    WriteCompanion(offset, 7, "_HDR", kDefaultHDRDecode);
    return offset;
}

int ShaderPropertySheet::GetOrAddTexture(int32_t id)
{
    const int offset = FindTextureOffset(id);
    return offset >= 0 ? offset : AddTextureProperty(id, nullptr);
}

void ShaderPropertySheet::SetTextureScaleOffset(int32_t id, const float scale[2], const float offset[2])
{
    const int texture = GetOrAddTexture(id);
    if (texture < 0)
        return;
    // Scale and offset within 1e-6 of their defaults snap to them exactly: scale (1.0000005, 1)
    // becomes (1, 1), but (1.0000005, 2) is kept.
    Vector4f st(scale[0], scale[1], offset[0], offset[1]);
    // A pair snaps only as a whole.
    if (fabsf(st.x - 1.0f) <= 1e-6f && fabsf(st.y - 1.0f) <= 1e-6f)
        st.x = st.y = 1.0f;
    if (fabsf(st.z) <= 1e-6f && fabsf(st.w) <= 1e-6f)
        st.z = st.w = 0.0f;
    WriteCompanion(texture, 5, "_ST", st);
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(int32_t id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    const int texture = GetOrAddTexture(id);
    if (texture < 0)
        return;
    // Components 0 and 1 are the scale, 2 and 3 the offset. The current vector is read through the
    // link, and the result goes back through SetTextureScaleOffset so that the same snapping
    // applies.
    const int st = TextureAtOffset(texture)->stCompanion;
    Vector4f v = st >= 0 && st < GetCount(kShaderPropVector) ? LoadVector4(ValuePtr(kShaderPropVector, st))
                                                             : kDefaultScaleOffset;
    v[component] = value;
    const float scale[2] = {v.x, v.y};
    const float offset[2] = {v.z, v.w};
    SetTextureScaleOffset(id, scale, offset);
}

void ShaderPropertySheet::StoreNullTextureCompanions(int textureOffset)
{
    WriteCompanion(textureOffset, 6, "_TexelSize", kNullTexelSize);
    WriteCompanion(textureOffset, 7, "_HDR", kDefaultHDRDecode);
}

// A null record and one whose texture ID is 0 both clear the slot and give its size and decode
// vectors neutral values. Scale and offset are kept in either case.
void ShaderPropertySheet::SetTextureReference(int32_t id, const TextureReferenceRecord* record)
{
    const int texture = GetOrAddTexture(id);
    if (texture < 0)
        return;
    // The pointer is used up before the first WriteCompanion call, which may add a vector and move
    // the block.
    TexturePropertyValue* v = TextureAtOffset(texture);
    if (record && record->textureID != 0)
    {
        v->textureID = record->textureID;
        v->dimension = record->dimension;
        v->extra = record->extra;
        WriteCompanion(
            texture, 6, "_TexelSize",
            Vector4f(record->texelSize[0], record->texelSize[1], record->texelSize[2], record->texelSize[3]));
        WriteCompanion(texture, 7, "_HDR",
                       Vector4f(record->decodeValues[0], record->decodeValues[1], record->decodeValues[2],
                                record->decodeValues[3]));
        return;
    }
    v->textureID = 0;
    v->dimension = kTexDimNone;
    v->extra = 0;
    StoreNullTextureCompanions(texture);
}

// Sets only the texture fields. Unlike the setters that use GetOrAddTexture, it creates no
// companion vectors for a new texture and leaves existing ones unchanged.
void ShaderPropertySheet::SetTextureID(int32_t id, int32_t textureID, int32_t dimension, int32_t extra)
{
    int texture = FindTextureOffset(id);
    if (texture < 0)
    {
        const int pos = AddProperty(id, kShaderPropTexture, 1);
        if (pos < 0)
            return;
        texture = static_cast<int>(GetDescriptor(kShaderPropTexture, pos) & kShaderPropDescOffsetMask);
        const TexturePropertyValue init = {0, 0, kTexDimAny, 0, -1, -1, -1, -1};
        memcpy(TextureAtOffset(texture), &init, sizeof init);
    }
    TexturePropertyValue* v = TextureAtOffset(texture);
    v->textureID = textureID;
    v->dimension = dimension;
    v->extra = extra;
}

void ShaderPropertySheet::SetTextureIDAndSize(int32_t id, int32_t textureID, int width, int height, float texelX,
                                              float texelY)
{
    const int texture = GetOrAddTexture(id);
    if (texture < 0)
        return;
    // As above, all writes through the pointer come before the companions are written.
    TexturePropertyValue* v = TextureAtOffset(texture);
    v->textureID = textureID;
    v->dimension = textureID != 0 ? kTexDim2D : kTexDimNone;
    v->extra = 0;
    WriteCompanion(texture, 6, "_TexelSize",
                   textureID != 0 ? Vector4f(texelX, texelY, static_cast<float>(width), static_cast<float>(height))
                                  : kNullTexelSize);
    WriteCompanion(texture, 7, "_HDR", kDefaultHDRDecode);
}

// Copies the whole record, links included. Those are positions in this sheet's vector group, so
// the record must come with links that fit this sheet or are -1.
void ShaderPropertySheet::SetTextureRecord(int32_t id, const TexturePropertyValue& record)
{
    const int pos = FindOrAddProperty(id, kShaderPropTexture, 1, 0);
    if (pos < 0)
        return;
    memcpy(ValuePtr(kShaderPropTexture, pos), &record, sizeof record);
}

void ShaderPropertySheet::CopyTextureFrom(const ShaderPropertySheet& other, int32_t id)
{
    const int otherPos = other.FindProperty(id, kShaderPropTexture);
    if (otherPos < 0)
        return;
    const TexturePropertyValue source = other.GetTextureValue(otherPos);
    int texture = FindTextureOffset(id);
    if (texture < 0)
    {
        const int pos = AddProperty(id, kShaderPropTexture, 1);
        if (pos < 0)
            return;
        texture = static_cast<int>(GetDescriptor(kShaderPropTexture, pos) & kShaderPropDescOffsetMask);
    }
    TexturePropertyValue v = source;
    // The links are positions in the other sheet and mean nothing here. At -1 they make
    // WriteCompanion find or add the vectors by name in this sheet.
    v.stCompanion = v.texelSizeCompanion = v.hdrCompanion = -1;
    memcpy(TextureAtOffset(texture), &v, sizeof v);
    const int32_t companions[3] = {source.stCompanion, source.texelSizeCompanion, source.hdrCompanion};
    const char* const suffixes[3] = {"_ST", "_TexelSize", "_HDR"};
    for (int c = 0; c < 3; ++c)
    {
        const int op = companions[c];
        // A companion the source lacks is skipped, and its link stays at -1 until a later write
        // sets it.
        if (op < 0 || op >= other.GetCount(kShaderPropVector))
            continue;
        WriteCompanion(texture, 5 + c, suffixes[c], LoadVector4(other.ValuePtr(kShaderPropVector, op)));
        const int mine = reinterpret_cast<const int32_t*>(TextureAtOffset(texture))[5 + c];
        if (mine < 0)
            continue;
        // The vector's bytes were copied as stored, without conversion, so the gamma mark has to
        // travel with them for GetVector to read them the same way.
        const uint32_t flags =
            other.GetDescriptor(kShaderPropVector, op) & (kShaderPropDescGamma | kShaderPropDescCompanion);
        m_Descs[static_cast<size_t>(GlobalIndex(kShaderPropVector, mine))] |= flags;
    }
}

// Only the ID is zeroed; dimension, extra data and companion vectors keep their values.
void ShaderPropertySheet::ClearTextureReferences(int32_t textureID)
{
    for (int i = 0; i < GetCount(kShaderPropTexture); ++i)
    {
        TexturePropertyValue* v = reinterpret_cast<TexturePropertyValue*>(ValuePtr(kShaderPropTexture, i));
        if (v->textureID == textureID)
            v->textureID = 0;
    }
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    memset(m_TypeStart, 0, sizeof(m_TypeStart));
    m_ContentHash = m_LayoutHash = 0;
    // Storage is reused only when all three arrays own theirs; a view of a flat buffer is let go
    // instead.
    if (keepMemory && m_Names.owns_data() && m_Descs.owns_data() && m_Values.owns_data())
    {
        m_Names.clear();
        m_Descs.clear();
        m_Values.clear();
    }
    else
    {
        m_Names.clear_dealloc();
        m_Descs.clear_dealloc();
        m_Values.clear_dealloc();
    }
}

void ShaderPropertySheet::ReserveProperties(int count)
{
    if (count > 0)
    {
        m_Names.reserve(static_cast<size_t>(count));
        m_Descs.reserve(static_cast<size_t>(count));
    }
}

// Capped because ReserveValue never lets the block grow beyond this size.
void ShaderPropertySheet::ReserveValueBytes(size_t bytes)
{
    m_Values.reserve(bytes < size_t(kShaderPropMaxValueBytes) ? bytes : size_t(kShaderPropMaxValueBytes));
}

// Each hash seeds the next. The layout hash covers names and descriptors, the content hash also
// the values, so a changed float alters only the content hash. An empty sheet has 0 for both.
void ShaderPropertySheet::ComputeHashes()
{
    if (GetTotalCount() == 0)
    {
        m_ContentHash = m_LayoutHash = 0;
        return;
    }
    const uint32_t h1 = HashXXH32(m_Names.data(), m_Names.size() * 4, kShaderSheetHashSeed);
    const uint32_t h2 = HashXXH32(m_Descs.data(), m_Descs.size() * 4, h1);
    m_LayoutHash = h2;
    m_ContentHash = HashXXH32(m_Values.data(), m_Values.size(), h2);
}

// The fixed 32 bytes are six type starts and two hashes, and each property adds a name and a
// descriptor of 4 bytes each. One float and one vector take 20 + 16 + 32 = 68 bytes.
size_t ShaderPropertySheet::GetFlatSize() const
{
    return m_Values.size() + 8 * static_cast<size_t>(GetTotalCount()) + 32;
}

// Writes type starts, names, descriptors, values, content hash and layout hash, in that order and
// in native byte order. The buffer must hold GetFlatSize() bytes.
void ShaderPropertySheet::WriteFlat(void* buffer) const
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    const size_t count = static_cast<size_t>(GetTotalCount());
    memcpy(p, m_TypeStart, sizeof(m_TypeStart));
    p += sizeof(m_TypeStart);
    if (count)
    {
        memcpy(p, m_Names.data(), count * 4);
        memcpy(p + count * 4, m_Descs.data(), count * 4);
    }
    p += count * 8;
    if (!m_Values.empty())
        memcpy(p, m_Values.data(), m_Values.size());
    p += m_Values.size();
    memcpy(p, &m_ContentHash, 4);
    memcpy(p + 4, &m_LayoutHash, 4);
}

// Makes the sheet a view of the buffer, which must stay alive and unchanged in place until the
// sheet is cleared or assigned anew. All checks come before the first change, so a refused buffer
// leaves the sheet as it was.
bool ShaderPropertySheet::ReadFlat(const void* buffer, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    int typeStart[kShaderPropTypeCount + 1];
    // Names and descriptors are read in place as 32-bit integers, hence the 4-byte alignment; 32
    // bytes is the size of an empty sheet.
    if (p == nullptr || (reinterpret_cast<uintptr_t>(p) & 3) != 0 || size < 32)
        return false;
    memcpy(typeStart, p, sizeof(typeStart));
    if (typeStart[0] != 0)
        return false;
    // Starting at 0 and never falling, the starts cannot be negative, so the count below is valid.
    for (int t = 0; t < kShaderPropTypeCount; ++t)
        if (typeStart[t + 1] < typeStart[t])
            return false;
    const uint64_t count = static_cast<uint64_t>(typeStart[kShaderPropTypeCount]);
    if (8 * count + 32 > size)
        return false;
    // The value size is not stored but is what remains: 68 bytes with two properties leave 68 - 32
    // - 16 = 20. The size passed must be exact, since extra bytes would count as values and shift
    // the hashes.
    const size_t valueBytes = size - 32 - static_cast<size_t>(8 * count);
    const int32_t* names = reinterpret_cast<const int32_t*>(p + sizeof(typeStart));
    const uint32_t* descs = reinterpret_cast<const uint32_t*>(p + sizeof(typeStart) + 4 * count);
    for (int t = 0; t < kShaderPropTypeCount; ++t)
        for (int i = typeStart[t]; i < typeStart[t + 1]; ++i)
        {
            const uint32_t d = descs[i];
            // A vector array of 2 at offset 16 ends at 16 + 2 * 16 = 48, which must lie within the
            // value bytes.
            const uint64_t end =
                (d & kShaderPropDescOffsetMask) +
                uint64_t((d & kShaderPropDescArrayMask) >> kShaderPropDescArrayShift) * kShaderPropElementBytes[t];
            if (end > valueBytes)
                return false;
        }
    Clear(false);
    memcpy(m_TypeStart, typeStart, sizeof(typeStart));
    m_Names.assign_external(names, names + count);
    m_Descs.assign_external(descs, descs + count);
    const uint8_t* values = p + sizeof(typeStart) + 8 * count;
    m_Values.assign_external(values, values + valueBytes);
    // The stored hashes are taken over as they are, not recomputed from the data.
    memcpy(&m_ContentHash, values + valueBytes, 4);
    memcpy(&m_LayoutHash, values + valueBytes + 4, 4);
    return true;
}
