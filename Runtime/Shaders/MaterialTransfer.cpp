// The stored form of materials: Material version 6, its saved property sheet version 3 (1-2 read
// by the version-tolerant reader) and texture slots. Names are stored as text and interned when
// read; tags and disabled passes are stored by name. Files are outside data: a count that passes
// the bytes left fails the read with an error, and of two entries with one name the first stays.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TransferInstantiation.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <map>
#include <vector>

namespace
{
// The key of saved sheets before version 3: a record holding the name.
struct StoredPropertyName
{
    core::string name;

    // The stored type name of the key differs from the struct's own name.
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", kAlignBytesFlag);
    }
    // Orders the keys by text, so a std::map holds one entry for each distinct name.
    bool operator<(const StoredPropertyName& o) const { return name < o.name; }
};

template <typename TransferFunction> bool ReadFailed(TransferFunction& transfer)
{
    // Only readers have a cursor to ask. The constexpr test drops this branch for the other
    // transfers, which therefore need no GetCursor.
    if constexpr (TransferFunction::IsReading())
        return transfer.GetCursor().IsOutOfBounds();
    else
        return false;
}

template <typename TransferFunction, typename Value>
void TransferSavedMap(TransferFunction& transfer, std::map<FastPropertyName, Value>& map, const char* field,
                      bool storedNameRecords)
{
    // A remap visits the values in place: the names hold no object references, so the map keeps
    // its keys and is never rebuilt.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (auto& entry : map)
            transfer.Transfer(entry.second, "second");
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // Entries held before the read do not survive it, even when the stored map turns out
        // empty.
        map.clear();
        if constexpr (TransferFunction::IsVersionTolerant())
            if (storedNameRecords)
            {
                // The old key form is read into a map of its own, then interned. Entries with an
                // empty name are skipped, and emplace never overwrites, so when two keys intern to
                // one ID the first one visited stays.
                std::map<StoredPropertyName, Value> stored;
                transfer.Transfer(stored, field);
                for (const auto& [key, value] : stored)
                    if (!key.name.empty())
                        map.emplace(FastPropertyName(key.name.c_str()), value);
                return;
            }
        // Current sheets use the plain name as the key. IDs belong to one run, so the text is
        // interned again on each read.
        std::map<core::string, Value> stored;
        transfer.Transfer(stored, field);
        for (const auto& [name, value] : stored)
            map.emplace(FastPropertyName(name.c_str()), value);
    }
    else
    {
        // Written sorted by name, whatever the IDs.
        std::map<core::string, Value> stored;
        for (const auto& [name, value] : map)
            stored.emplace(name.GetName(), value);
        transfer.Transfer(stored, field);
    }
}
} // namespace

template <typename TransferFunction> void TarvoTexEnv::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_Offset, "m_Offset");
}

template <typename TransferFunction> void TarvoPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    // Asked once for the sheet, because its three maps share one version and so one key form.
    const bool storedNameRecords = transfer.IsVersionSmallerOrEqual(2);
    TransferSavedMap(transfer, m_TexEnvs, "m_TexEnvs", storedNameRecords);
    TransferSavedMap(transfer, m_Floats, "m_Floats", storedNameRecords);
    TransferSavedMap(transfer, m_Colors, "m_Colors", storedNameRecords);
}

template <typename TransferFunction> void Material::TransferTagsAndPasses(TransferFunction& transfer)
{
    // Both directions go through these name containers: writers fill them first, readers empty
    // them into the shared data afterwards. A material without shared data writes them empty, so
    // the fields are present either way.
    std::map<core::string, core::string> tags;
    std::vector<core::string> passes;
    if constexpr (!TransferFunction::IsReading())
        if (m_SharedData != nullptr)
        {
            for (const auto& [tag, value] : m_SharedData->stringTags)
                tags.emplace(ShaderTagRegistry::GetName(tag), ShaderTagRegistry::GetName(value));
            for (int32_t pass : m_SharedData->disabledPasses)
                passes.emplace_back(ShaderTagRegistry::GetName(pass));
        }
    transfer.Transfer(tags, "stringTagMap");
    transfer.Transfer(passes, "disabledShaderPasses");
    if constexpr (TransferFunction::IsReading())
    {
        // The order matters: there must be shared data before it can be unshared, and it must be
        // unshared before the lists change, or render commands holding a reference would see their
        // tags replaced.
        CreateSharedDataIfNeeded();
        UnshareData();
        // The stored order is by name; the IDs of a run may sort otherwise.
        m_SharedData->stringTags.clear();
        for (const auto& [tag, value] : tags)
        {
            // StoreTag rather than SetTag, which would take a value ID of 0 as a request to remove
            // the tag.
            m_SharedData->StoreTag(ShaderTagRegistry::GetID(tag.c_str()), ShaderTagRegistry::GetID(value.c_str()));
        }
        m_SharedData->disabledPasses.clear();
        // Unlike the tags, passes keep their stored order, and repeated names are not merged.
        for (const core::string& pass : passes)
            m_SharedData->disabledPasses.push_back(ShaderTagRegistry::GetID(pass.c_str()));
    }
}

template <typename TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    // A remap only needs the object references, which sit in m_Shader and in the texture slots of
    // the saved sheet, so the plain values between them are left out.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords", kAlignBytesFlag);
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
        // The alignment follows the second of two adjacent bools, so the pair is stored together
        // before the padding.
        transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI", kAlignBytesFlag);
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
        TransferTagsAndPasses(transfer);
    }
    if constexpr (TransferFunction::IsWriting())
    {
        // Files carry an entry for every declared property.
        const Shader* shader = m_Shader.Dereference();
        const Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
        // Skipped when the sheet is already built or the shader has no state sheet to complete
        // from. The completion works on the member itself, not on a copy, so it lasts after the
        // write.
        if ((m_SharedData == nullptr || !m_SharedData->IsBuilt()) && runtime != nullptr &&
            runtime->stateSheet != nullptr)
            m_SavedProperties.CompleteFrom(*runtime->stateSheet);
    }
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    // Checked after the last field. The shader reference, keywords and flags keep what was read;
    // only the sheet, tags and disabled passes are dropped.
    if (ReadFailed(transfer))
    {
        ErrorFormatObject(GetInstanceID(),
                          "Material '%s' could not be read: its data is cut short or a stored count passes the "
                          "bytes left. Its saved properties and tags are dropped.",
                          GetName());
        m_SavedProperties.Clear();
        // TransferTagsAndPasses has unshared the data earlier in this same read, so clearing it
        // here does not reach other holders.
        if (m_SharedData != nullptr)
        {
            m_SharedData->stringTags.clear();
            m_SharedData->disabledPasses.clear();
        }
    }
}

TARVO_IMPLEMENT_TRANSFERS(Material)

// Derived materials transfer the base first.
TARVO_INSTANTIATE_TRANSFER(Material)
