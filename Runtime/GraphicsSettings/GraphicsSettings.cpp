/*
 * Loads, stores and answers lookups into the project-wide graphics settings: built-in shaders,
 * tier settings, preloaded shader variants and light switches. One Transfer template serves
 * reading and writing, so the order of its calls is the stored layout. After a load, OnAfterLoad
 * warms the preloaded collections up at once if the device and the global pass context exist;
 * otherwise it leaves a one-time callback for the end of graphics start-up. Rendering code reaches
 * the settings through the manager lookup at the end, which can give null.
 */
#include "Runtime/GraphicsSettings/GraphicsSettings.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <algorithm>

namespace
{
// Stored PPtr: file ID and path ID.
constexpr uint64_t kStoredReferenceBytes = 12;
// Hidden, not saved, not editable, not unloaded.

// The stored order of the built-in entries (screen-space shadows before legacy deferred).
struct BuiltinEntryName
{
    // Index into m_BuiltinShaders, so the order in memory and the stored order are independent.
    int type;
    const char* name;
};
// Moving a row changes the stored layout. A missing row would be filled with type 0 and a null
// name, so each built-in type needs its own.
constexpr BuiltinEntryName kBuiltinOrder[kBuiltinShaderTypeCount] = {
    {kBuiltinShaderDeferred, "m_Deferred"},
    {kBuiltinShaderDeferredReflections, "m_DeferredReflections"},
    {kBuiltinShaderScreenSpaceShadows, "m_ScreenSpaceShadows"},
    {kBuiltinShaderLegacyDeferred, "m_LegacyDeferred"},
    {kBuiltinShaderDepthNormals, "m_DepthNormals"},
    {kBuiltinShaderMotionVectors, "m_MotionVectors"},
    {kBuiltinShaderLightHalo, "m_LightHalo"},
    {kBuiltinShaderLensFlare, "m_LensFlare"},
};

// A light switch: read into a temporary and stored only when it changed (the swapped reader's byte
// is normalised first). No light component exists yet, so a change recomputes nothing else.
template <typename TF> void TransferLightSwitch(TF& transfer, bool& field, const char* name)
{
    if constexpr (TF::IsReading())
    {
        // Starts from the current value, so a reader that leaves the temporary alone leaves the
        // switch alone. Reading a byte also lets a stored 2 become a proper true.
        uint8_t stored = field ? 1 : 0;
        transfer.Transfer(stored, name);
        const bool value = stored != 0;
        if (value != field)
            field = value;
    }
    else
        transfer.Transfer(field, name);
}
} // namespace

template <typename TransferFunction> void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    // Goes through a 32-bit temporary, which fixes the stored width whatever type the member has.
    int32_t mode = m_Mode;
    transfer.Transfer(mode, "m_Mode");
    m_Mode = mode;
    transfer.Transfer(m_Shader, "m_Shader");
}

// On a null result the cached material is left as it was and may still use an earlier shader, so
// callers must test the returned shader before using the material.
Shader* BuiltinShaderSettings::GetShaderAndMaterial(Material*& cachedMaterial, int requiredPasses) const
{
    Shader* shader = m_Shader.Dereference();
    if (shader == nullptr)
        return nullptr;
    // A shader without a runtime form is reported with the same message as one with too few
    // passes.
    if (shader->GetRuntime() == nullptr || shader->GetPassCount() < requiredPasses)
    {
        ErrorFormatObject(shader->GetInstanceID(), "This custom render path shader needs to have at least %i passes.",
                          requiredPasses);
        return nullptr;
    }
    // The material is created once and kept in the caller's variable; when the setting names
    // another shader, the same material is switched over to it.
    if (cachedMaterial == nullptr)
        cachedMaterial = Material::CreateMaterial(shader, kHideFlagsHideAndDontSave);
    else if (cachedMaterial->GetShader() != shader)
        cachedMaterial->SetShader(shader);
    return shader;
}

template <typename TransferFunction> void TierGraphicsSettings::Transfer(TransferFunction& transfer)
{
    int32_t values[3] = {renderingPath, hdrMode, realtimeGICPUUsage};
    transfer.Transfer(values[0], "renderingPath");
    transfer.Transfer(values[1], "hdrMode");
    transfer.Transfer(values[2], "realtimeGICPUUsage");
    renderingPath = values[0];
    hdrMode = values[1];
    realtimeGICPUUsage = values[2];
    transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
    transfer.Transfer(enableLPPV, "enableLPPV");
    transfer.Transfer(useHDR, "useHDR");
    // Pads after the last switches so that whatever follows this tier starts at an aligned
    // position.
    transfer.Align();
}

GraphicsSettings::GraphicsSettings(MemLabel label) : GlobalGameManager(label) {}

void GraphicsSettings::ResetWithContext()
{
    for (BuiltinShaderSettings& entry : m_BuiltinShaders)
        entry.m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_Tiers)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

namespace
{
// Settings loaded before the device warm their collections up once graphics start-up is done.
void WarmUpPreloadedShadersAfterGraphicsStart()
{
    // Removes itself first, so the warm-up runs once per registration.
    GetGlobalCallbacks().initializedEngineGraphics.Unregister(&WarmUpPreloadedShadersAfterGraphicsStart);
    // The manager is looked up now, not remembered from the load, because it may be gone by this
    // time.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmUpPreloadedShaders();
}
} // namespace

void GraphicsSettings::OnAfterLoad(uint32_t mode)
{
    GlobalGameManager::OnAfterLoad(mode);
    // Reading wrote the field directly, so the loaded value is passed through the setter as well.
    SetLightsUseLinearIntensity(m_LightsUseLinearIntensity);
    // Warming up needs both the device and the pass context; with either missing, the work is put
    // off.
    if (IsGfxDeviceCreated() && GetGlobalPassContextPtr() != nullptr)
        WarmUpPreloadedShaders();
    else if (!m_PreloadedShaders.empty())
    {
        // Unregistering first keeps a single registration when settings are loaded several times
        // before graphics start-up.
        GetGlobalCallbacks().initializedEngineGraphics.Unregister(&WarmUpPreloadedShadersAfterGraphicsStart);
        GetGlobalCallbacks().initializedEngineGraphics.Register(&WarmUpPreloadedShadersAfterGraphicsStart);
    }
}

void GraphicsSettings::WarmUpPreloadedShaders()
{
    // An empty slot with ID 0 is skipped silently. An ID that finds no collection gives a warning,
    // and the loop goes on with the next one.
    for (const ForeignReference<VariantCollectionTag>& reference : m_PreloadedShaders)
    {
        ShaderVariantCollection* collection = PPtr<ShaderVariantCollection>(reference.instanceID).Dereference();
        if (collection != nullptr)
            collection->WarmUp();
        else if (reference.instanceID != 0)
            WarningStringObject("A preloaded shader variant collection of the graphics settings is missing; it was "
                                "not warmed up",
                                GetInstanceID());
    }
}

template <typename TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(12);
    // Entries are stored one after another in table order, each under its own field name.
    for (const BuiltinEntryName& entry : kBuiltinOrder)
        transfer.Transfer(m_BuiltinShaders[entry.type], entry.name);
    if constexpr (TransferFunction::IsReading())
    {
        // Counts are checked against the bytes left before anything is sized.
        TransferRecordArray(transfer, m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders", kStoredReferenceBytes);
        // At 12 bytes per reference, a count of 1000 claims 12000 bytes and cannot be true when
        // only 600 are left.
        TransferRecordArray(transfer, m_PreloadedShaders, "m_PreloadedShaders", kStoredReferenceBytes);
        // One check covers both lists. After a bad count the read position means nothing, so both
        // lists are emptied and the fields that follow keep the values they had.
        if (transfer.GetCursor().IsOutOfBounds())
        {
            m_AlwaysIncludedShaders.clear();
            m_PreloadedShaders.clear();
            ErrorStringObject("The graphics settings' stored shader lists are corrupt (a count exceeds the data); the "
                              "settings were not loaded",
                              GetInstanceID());
            return;
        }
    }
    else
    {
        transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
        transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    }
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis");
    // The stored names count from 1, the array from 0.
    transfer.Transfer(m_Tiers[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_Tiers[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_Tiers[2], "m_TierSettings_Tier3");
    TransferLightSwitch(transfer, m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
    TransferLightSwitch(transfer, m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        // Has to come after the switches are read, since it overrides them: data of version 10
        // with a stored true ends up false, while version 11 keeps it.
        if (transfer.IsVersionSmallerOrEqual(10))
            m_LightsUseLinearIntensity = m_LightsUseColorTemperature = false;
    }
}

TARVO_IMPLEMENT_TRANSFERS(GraphicsSettings)

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    // A type out of range gives entry 0 instead of reading past the array.
    return m_BuiltinShaders[type >= 0 && type < kBuiltinShaderTypeCount ? type : 0];
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    return m_BuiltinShaders[type >= 0 && type < kBuiltinShaderTypeCount ? type : 0];
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    // Tiers out of range go to the nearest valid one: -1 gives the first, a too large number the
    // last.
    return m_Tiers[std::clamp(tier, 0, kTierCount - 1)];
}

TierGraphicsSettings& GraphicsSettings::GetTierSettingsForEdit(int tier)
{
    // Returns the stored tier itself, so changes take effect in these settings directly.
    return m_Tiers[std::clamp(tier, 0, kTierCount - 1)];
}

const TierGraphicsSettings& GraphicsSettings::GetCurrentTierSettings() const
{
    return GetTierSettings(GetGraphicsCaps().activeTier);
}

bool GraphicsSettings::HasCustomRenderPipeline() const
{
    // Looks only among objects already in memory: asking does not load the pipeline, and one that
    // is assigned but not loaded counts as absent.
    return m_CustomRenderPipeline.instanceID != 0 &&
           InstanceIDToObjectNoLoad(m_CustomRenderPipeline.instanceID) != nullptr;
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    // Null while the manager does not exist. The cast is unchecked and relies on this index
    // holding a GraphicsSettings.
    return static_cast<GraphicsSettings*>(GetManagerByIndexUnchecked(kGraphicsSettings));
}

GraphicsSettings& GetGraphicsSettings()
{
    // Does not test for null, so call it only once the manager exists.
    return *GetGraphicsSettingsPtr();
}

int ResolveRenderingPath(int cameraPath)
{
    // -1 means that the camera follows the active tier's setting; any other value is returned
    // unchanged. Without settings the result is 0.
    if (cameraPath != -1)
        return cameraPath;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr ? settings->GetCurrentTierSettings().renderingPath : 0;
}
