#pragma once
// A material's saved properties: texture slots, floats and colours keyed by property name. Stored
// with names as text (sorted by name when written), held with interned IDs. Between this and a
// built ShaderPropertySheet: applying saved values, completing saved values from the built sheet,
// and merging another saved sheet.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderData/FastPropertyName.h"

#include <cstdint>
#include <map>

class ShaderPropertySheet;
class Texture;
struct TextureReferenceRecord;

struct TarvoTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "TarvoTexEnv"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// What a saved texture reference gives a built sheet. The texture classes install the resolver;
// without one (or for a missing texture) the slot holds no texture.
typedef bool (*SavedTextureResolver)(int32_t instanceID, TextureReferenceRecord& out);
void SetSavedTextureResolver(SavedTextureResolver resolver);
SavedTextureResolver GetSavedTextureResolver();

struct TarvoPropertySheet
{
    std::map<FastPropertyName, TarvoTexEnv> m_TexEnvs;
    std::map<FastPropertyName, float> m_Floats;
    std::map<FastPropertyName, ColorRGBAf> m_Colors;

    static const char* GetTypeString() { return "TarvoPropertySheet"; }
    // Version 3; versions 1-2 (read only by the version-tolerant reader) store each name as a
    // "FastPropertyName" record. A reader keeps the first of two entries with one name.
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Saved values the built sheet holds with the same type: floats, colours, texture slots.
    void ApplyTo(ShaderPropertySheet& built) const;
    // Adds an entry for every built property the saved maps lack (texture companions excepted);
    // true when something was added.
    bool CompleteFrom(const ShaderPropertySheet& built);
    // Copies the entries of `other` whose names this sheet lacks.
    void AddMissingFrom(const TarvoPropertySheet& other);
    void Clear();
};
