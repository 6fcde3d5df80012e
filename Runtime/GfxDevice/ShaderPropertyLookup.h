#pragma once
// Where a shader parameter's value comes from: the draw's sheet, then the global sheet of the pass
// context, then (for built-in IDs) the current device's built-in values, else a default. Look-ups
// only read: any thread that owns the sheets (flat copies on the render thread and in jobs).
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/ShaderData/TextureEnvironment.h"

#include <cstdint>

struct GfxTextureBinding;

enum PropertyLookupSource : uint8_t
{
    kLookupDrawSheet = 0,
    kLookupGlobalSheet = 1,
    kLookupBuiltin = 2,
    kLookupNoProperty = 3, // the ID was -1
    kLookupNotFound = 4,   // the default value
};

struct PropertyLookup
{
    const void* value; // never null
    int32_t offset;    // value-block offset, built-in index, or -1 for defaults
    int32_t arraySize; // element count
    uint8_t source;    // PropertyLookupSource
};

// What follows a miss in the draw's sheet (`drawSheetSearched`), or everything for an ID the
// sheets never hold (-1, built-ins).
PropertyLookup LookupPropertyAfterDrawSheet(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet,
                                            int32_t id, ShaderPropertyType type, bool drawSheetSearched);

// A hit in the draw's sheet is answered inline: it is the per-draw case.
inline PropertyLookup LookupInSheets(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet,
                                     int32_t id, ShaderPropertyType type)
{
    const bool interned = (static_cast<uint32_t>(id) & 0xC0000000u) == 0;
    if (sheet != nullptr && interned)
    {
        const int index = sheet->FindIndexInline(id, type);
        if (index >= 0)
        {
            const uint32_t desc = sheet->DescriptorAt(index);
            return PropertyLookup{sheet->ValuesAt(desc), static_cast<int32_t>(desc & kShaderPropDescOffsetMask),
                                  static_cast<int32_t>((desc & kShaderPropDescArrayMask) >> kShaderPropDescArrayShift),
                                  0};
        }
    }
    return LookupPropertyAfterDrawSheet(sheet, globalSheet, id, type, interned);
}

inline PropertyLookup LookupFloat(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, int32_t id)
{
    return LookupInSheets(sheet, globalSheet, id, kShaderPropFloat);
}
inline PropertyLookup LookupVector(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, int32_t id)
{
    return LookupInSheets(sheet, globalSheet, id, kShaderPropVector);
}
inline PropertyLookup LookupMatrix(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, int32_t id)
{
    return LookupInSheets(sheet, globalSheet, id, kShaderPropMatrix);
}
// A buffer property that holds 0 does not count as found.
PropertyLookup LookupBuffer(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, int32_t id);
// A texture of another dimension than `dimension` (1: any) is skipped; a property without a
// texture may stand for a built-in texture through its default name.
PropertyLookup LookupTexture(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, int32_t id,
                             int dimension);

// The float a state value reads: LookupFloat's, 0 when nothing has it.
float LookupFloatValue(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, int32_t id);

// The current device's built-in texture slot of a built-in texture ID (its words start like a
// texture value's: texture ID, dimension, ...), when it holds a texture of `dimension` (1: any);
// else null.
const int32_t* GetBuiltinTexture(int32_t id, int dimension);

// The device's default texture of a dimension (what a missing texture property binds): the
// "default TexEnvs" records, one per dimension code, each holding its own dimension. The texture
// layer registers the textures; until then their IDs are 0.
const TextureEnvironment& GetDefaultTexEnv(int dimension);
const TexturePropertyValue& GetDefaultTextureValue(int dimension);
void SetDefaultTextureID(int dimension, int32_t textureID);

// Binding of a looked-up texture; a value without texture binds its dimension's default.
GfxTextureBinding MakeTextureBinding(const TexturePropertyValue& value, int bindingIndex, int samplerIndex);

// "_Time", "_SinTime", "_CosTime", "_PiTime" and "tarvo_DeltaTime" of the current device for time
// `t` (below 0: the time manager's time); delta times clamped to 0.005..0.2. Main thread.
void SetTimeBuiltins(float t);
