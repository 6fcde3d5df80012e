#pragma once
// A typed container of shader property values keyed by FastPropertyName IDs. Properties are
// grouped by type (floats, vectors, matrices, textures, buffers) and keep their order of
// addition within a group; all values live in one block below 1 MiB. Colours flagged as authored
// in gamma space are stored in linear space when the active colour space is linear. Texture
// properties carry "_ST", "_TexelSize" and "_HDR" companion vectors. One thread at a time.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ShaderData/TextureDimension.h"

#include <cstdint>
#include <cstring>

class Matrix4x4f;
class Texture;

enum ShaderPropertyType
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropTypeCount = 5,
};

enum ShaderPropertyFlags
{
    kShaderPropFlagGammaColor = 1,  // the value is a colour authored in gamma space
    kShaderPropFlagKnownAbsent = 2, // skip the search: the caller knows the property is new
};

enum : uint32_t
{
    kShaderPropDescOffsetMask = 0x000FFFFFu,
    kShaderPropDescArrayShift = 20,
    kShaderPropDescArrayMask = 0x3FF00000u,
    kShaderPropDescGamma = 0x40000000u,
    kShaderPropDescCompanion = 0x80000000u,
    kShaderPropMaxArraySize = 1023,
    kShaderPropMaxValueBytes = 1u << 20,
};

struct TexturePropertyValue
{
    int32_t textureID;
    int32_t dimension;
    int32_t requiredDimension;
    int32_t extra;
    int32_t defaultName; // a FastPropertyName ID, -1 for none
    int32_t stCompanion; // positions counted from the start of the vector group, -1 for none
    int32_t texelSizeCompanion;
    int32_t hdrCompanion;
};
static_assert(sizeof(TexturePropertyValue) == 32, "texture values are eight words");

// What a texture supplies when assigned: reference, texel size and decode values.
struct TextureReferenceRecord
{
    int32_t textureID;
    int32_t dimension;
    int32_t extra;
    float texelSize[4];
    float decodeValues[4];
};

// A shader property's default texture (name and dimension), from the serialized shader.
struct TexturePropertyDefault
{
    const char* defaultName;
    int32_t dimension;
};

class ShaderPropertySheet
{
  public:
    explicit ShaderPropertySheet(MemLabel label = kMemShader);
    ShaderPropertySheet(const ShaderPropertySheet& other, MemLabel label);
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet& other);

    void AddRef() { ++m_RefCount; }
    // Frees the sheet (with its label) at the last reference.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    int FindProperty(int32_t id, ShaderPropertyType type) const;
    // The position in the type's group, or -1 when the value block would pass 1 MiB (logged).
    int AddProperty(int32_t id, ShaderPropertyType type, int arraySize);
    int FindOrAddProperty(int32_t id, ShaderPropertyType type, int arraySize, int flags);
    bool HasProperty(int32_t id) const;

    void SetFloat(int32_t id, int flags, float value);
    void SetVector(int32_t id, const Vector4f& value, int flags);
    void SetVectorComponent(int32_t id, int component, const Vector4f& defaultValue, int flags, float value);
    void SetMatrix(int32_t id, const Matrix4x4f& value, int flags);
    void SetBuffer(int32_t id, int32_t bufferID, int flags);
    // Floats, vectors or matrices; null data zeroes the elements.
    void SetArray(int32_t id, ShaderPropertyType type, const void* data, int count);
    void AddArray(int32_t id, ShaderPropertyType type, int count);

    // The vector of a property as GetVector gives it; false (out untouched) when absent. The
    // per-draw look-up: a scan of the vector group without a call for unflagged values.
    bool LookupVector(int32_t id, Vector4f& out) const
    {
        const int i = FindIndexInline(id, kShaderPropVector);
        if (i < 0)
            return false;
        const uint32_t desc = m_Descs[static_cast<size_t>(i)];
        if (desc & kShaderPropDescGamma)
            out = GetVector(i - m_TypeStart[kShaderPropVector]);
        else
            memcpy(&out.x, ValuesAt(desc), sizeof(Vector4f));
        return true;
    }
    // The index of a property of `type` among all properties, -1 when absent; for the per-draw
    // look-ups, with DescriptorAt and ValuesAt.
    int FindIndexInline(int32_t id, ShaderPropertyType type) const
    {
        const int32_t* names = m_Names.data();
        int i = m_TypeStart[type];
        const int e = m_TypeStart[type + 1];
        // Four names per branch: the per-draw look-ups scan short groups, where the loop's branches
        // cost more than the compares.
        for (; i + 4 <= e; i += 4)
            if ((names[i] == id) | (names[i + 1] == id) | (names[i + 2] == id) | (names[i + 3] == id))
                break;
        for (; i < e; ++i)
            if (names[i] == id)
                return i;
        return -1;
    }
    uint32_t DescriptorAt(int index) const { return m_Descs[static_cast<size_t>(index)]; }
    const uint8_t* ValuesAt(uint32_t descriptor) const
    {
        return m_Values.data() + (descriptor & kShaderPropDescOffsetMask);
    }

    // Positions are within the type's group.
    float GetFloat(int position) const;
    Vector4f GetVector(int position) const;
    const float* GetMatrixData(int position) const;
    int32_t GetBuffer(int position) const;
    const TexturePropertyValue& GetTextureValue(int position) const;
    int GetArraySize(ShaderPropertyType type, int position) const;
    uint32_t GetDescriptor(ShaderPropertyType type, int position) const;
    int32_t GetName(ShaderPropertyType type, int position) const;
    // Raw (stored) value bytes of a property.
    const uint8_t* GetValueBytes(ShaderPropertyType type, int position) const;
    int GetCount(ShaderPropertyType type) const { return m_TypeStart[type + 1] - m_TypeStart[type]; }
    int GetTotalCount() const { return m_TypeStart[kShaderPropTypeCount]; }
    size_t GetValueBytesSize() const { return m_Values.size(); }

    // Texture properties; the answers are value offsets, -1 when the property could not be added.
    int AddTextureProperty(int32_t id, const TexturePropertyDefault* description);
    int GetOrAddTexture(int32_t id);
    void SetTextureScaleOffset(int32_t id, const float scale[2], const float offset[2]);
    void SetTextureScaleOffsetComponent(int32_t id, int component, float value);
    void SetTextureReference(int32_t id, const TextureReferenceRecord* record);
    void SetTextureID(int32_t id, int32_t textureID, int32_t dimension, int32_t extra);
    void SetTextureIDAndSize(int32_t id, int32_t textureID, int width, int height, float texelX, float texelY);
    void SetTextureRecord(int32_t id, const TexturePropertyValue& record);
    void CopyTextureFrom(const ShaderPropertySheet& other, int32_t id);
    void ClearTextureReferences(int32_t textureID);
    // A texture object's reference, "_TexelSize" and "_HDR" ("_ST" unchanged); null clears the
    // reference. Without useMainID (immediate GUI drawing) the texture's unscaled ID and uploaded size
    // are used. Defined with the texture classes (Runtime/Textures), which callers then link.
    void SetTexture(int32_t id, const Texture* texture);
    void SetTextureWithScaleOffset(int32_t id, const Texture* texture, const float scale[2], const float offset[2],
                                   bool useMainID);

    void Clear(bool keepMemory);
    void ReserveProperties(int count);
    void ReserveValueBytes(size_t bytes);

    void ComputeHashes();
    uint32_t GetContentHash() const { return m_ContentHash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }

    // Flat copy for passing a sheet between threads; ReadFlat views the buffer without copying
    // (the sheet must then not be modified, nor outlive the buffer) and refuses a buffer whose
    // sizes do not add up.
    size_t GetFlatSize() const;
    void WriteFlat(void* buffer) const;
    bool ReadFlat(const void* buffer, size_t size);

    // Sheets are shared by reference count; destroy them through Release.
    ~ShaderPropertySheet() = default;

  private:
    // Takes a dynamic sheet's pending properties into the type groups.
    friend class DynamicPropertySheet;
    // Appends the value bytes of a property (array size clamped to 1..1023) and gives its
    // descriptor; false (logged) when the value block would pass 1 MiB.
    bool ReserveValue(int32_t id, ShaderPropertyType type, int arraySize, uint32_t& desc);
    int GlobalIndex(ShaderPropertyType type, int position) const { return m_TypeStart[type] + position; }
    uint8_t* ValuePtr(ShaderPropertyType type, int position);
    const uint8_t* ValuePtr(ShaderPropertyType type, int position) const;
    void SetGammaFlag(ShaderPropertyType type, int position);
    bool IsGamma(ShaderPropertyType type, int position) const;
    void WriteCompanion(int textureOffset, int word, const char* suffix, const Vector4f& value);
    int FindTextureOffset(int32_t id) const;
    TexturePropertyValue* TextureAtOffset(int offset);
    void StoreNullTextureCompanions(int textureOffset);

    int m_RefCount;
    int m_TypeStart[kShaderPropTypeCount + 1];
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descs;
    dynamic_array<uint8_t, 16> m_Values;
    uint32_t m_ContentHash;
    uint32_t m_LayoutHash;
    MemLabel m_Label;
};

ShaderPropertySheet* CreateShaderPropertySheet(MemLabel label);

// The gamma <-> linear conversions the sheet applies (alpha is never converted).
float ShaderGammaToLinear(float x);
float ShaderLinearToGamma(float x);
