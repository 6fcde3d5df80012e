/*
 * Moves property values between a material's saved maps and a built sheet. ApplyTo pushes saved
 * values into the built sheet, CompleteFrom fills gaps in the saved maps from it, and
 * AddMissingFrom fills them from another saved sheet. Neither of the two filling methods
 * overwrites a saved entry. Saved texture references reach the built sheet through one
 * process-wide resolver, which has to be installed before ApplyTo for textures to be found.
 */
#include "Runtime/Shaders/TarvoPropertySheet.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

namespace
{
SavedTextureResolver g_SavedTextureResolver = nullptr;

// Map insert leaves an existing key untouched, so on a shared name the value already in `to` wins.
template <typename Map> void AddMissing(Map& to, const Map& from)
{
    for (const auto& entry : from)
        to.insert(entry);
}
} // namespace

void SetSavedTextureResolver(SavedTextureResolver resolver)
{
    g_SavedTextureResolver = resolver;
    NoteSeamInstalled("SetSavedTextureResolver", resolver != nullptr);
}

SavedTextureResolver GetSavedTextureResolver()
{
    return g_SavedTextureResolver;
}

void TarvoPropertySheet::ApplyTo(ShaderPropertySheet& built) const
{
    // A saved name that the built sheet lacks, or holds with another type, is skipped and stays in
    // the saved map.
    for (const auto& [name, value] : m_Floats)
        if (built.FindProperty(name.index, kShaderPropFloat) >= 0)
            built.SetFloat(name.index, 0, value);
    for (const auto& [name, color] : m_Colors)
        if (built.FindProperty(name.index, kShaderPropVector) >= 0)
            built.SetVector(name.index, Vector4f(color.r, color.g, color.b, color.a), 0);
    for (const auto& [name, slot] : m_TexEnvs)
    {
        if (built.FindProperty(name.index, kShaderPropTexture) < 0)
            continue;
        TextureReferenceRecord record;
        // The ID is tested first, so the resolver is called only for a nonzero reference and only
        // when one is installed. In every other case the slot is given a null reference.
        const bool resolved = slot.m_Texture.GetInstanceID() != 0 && g_SavedTextureResolver != nullptr &&
                              g_SavedTextureResolver(slot.m_Texture.GetInstanceID(), record);
        built.SetTextureReference(name.index, resolved ? &record : nullptr);
        // Scale and offset are applied even when the texture did not resolve.
        const float scale[2] = {slot.m_Scale.x, slot.m_Scale.y};
        const float offset[2] = {slot.m_Offset.x, slot.m_Offset.y};
        built.SetTextureScaleOffset(name.index, scale, offset);
    }
}

bool TarvoPropertySheet::CompleteFrom(const ShaderPropertySheet& built)
{
    bool added = false;
    for (int i = 0; i < built.GetCount(kShaderPropFloat); ++i)
    {
        FastPropertyName name;
        name.index = built.GetName(kShaderPropFloat, i);
        // The second member of emplace's result is true only for a new entry. The |= operator does
        // not short-circuit, so the emplace still runs once added is true.
        added |= m_Floats.emplace(name, built.GetFloat(i)).second;
    }
    for (int i = 0; i < built.GetCount(kShaderPropVector); ++i)
    {
        // A companion vector carries a texture's scale and offset. Those are saved in the texture
        // slot further down, so storing the vector as a colour too would keep the same value
        // twice.
        if (built.GetDescriptor(kShaderPropVector, i) & kShaderPropDescCompanion)
            continue;
        FastPropertyName name;
        name.index = built.GetName(kShaderPropVector, i);
        const Vector4f v = built.GetVector(i);
        added |= m_Colors.emplace(name, ColorRGBAf(v.x, v.y, v.z, v.w)).second;
    }
    for (int i = 0; i < built.GetCount(kShaderPropTexture); ++i)
    {
        FastPropertyName name;
        name.index = built.GetName(kShaderPropTexture, i);
        if (m_TexEnvs.count(name) != 0)
            continue;
        TarvoTexEnv slot;
        const TexturePropertyValue& value = built.GetTextureValue(i);
        // The companion is an index among the built vectors: x and y are the scale, z and w the
        // offset. A vector of (2, 2, 0.5, 0) gives scale (2, 2) and offset (0.5, 0). An index out
        // of range leaves the slot's defaults of scale 1 and offset 0.
        if (value.stCompanion >= 0 && value.stCompanion < built.GetCount(kShaderPropVector))
        {
            const Vector4f st = built.GetVector(value.stCompanion);
            slot.m_Scale = Vector2f(st.x, st.y);
            slot.m_Offset = Vector2f(st.z, st.w);
        }
        m_TexEnvs.emplace(name, slot);
        added = true;
    }
    return added;
}

void TarvoPropertySheet::AddMissingFrom(const TarvoPropertySheet& other)
{
    AddMissing(m_Floats, other.m_Floats);
    AddMissing(m_Colors, other.m_Colors);
    AddMissing(m_TexEnvs, other.m_TexEnvs);
}

void TarvoPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}
