/*
 * Fills, repairs, stores and applies the list of quality levels. Loading runs Transfer first, then
 * OnAfterLoad, which repairs the list, lets the stored preference pick the index and pushes that
 * level out through ApplySettings. Later changes come through SetQualityLevel, which switches
 * levels, or through the single-field setters, which edit the current level in place. The current
 * level is reached through GetLevel or GetCurrentForEdit, and both have a stand-by answer for an
 * empty list. The preference store is shared by the whole process and is read only during
 * OnAfterLoad, so it has to be installed before the settings load.
 */
#include "Runtime/GraphicsSettings/QualitySettings.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Rendering/LODGroupManager.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>

namespace
{
// Both pointers start null, so until a store is installed reads give the fallback and writes do
// nothing.
QualityPreferenceStore g_PreferenceStore = {};

// The order is the level index. The strings are also the keys under which data of version 3 and
// older keeps its six records, so changing one would stop those records from being found.
const char* const kLevelNames[QualitySettings::kBuiltinLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                      "Good",    "Beautiful", "Fantastic"};
constexpr int kGoodLevel = 3;

// Smallest stored level: an empty name (4 bytes), 18 four-byte fields, the split vector (12), the
// four flags with their alignment (4).
constexpr uint64_t kStoredLevelBytes = 4 + 18 * 4 + 12 + 4;

// One of 1, 2, 4: below 1 is 1, 3 is 2, above 4 is 4.
int32_t ClampToOneTwoFour(int32_t value)
{
    if (value < 1)
        return 1;
    // 3 has to be caught here, because the min below would let it through.
    if (value == 3)
        return 2;
    return std::min(value, 4);
}

int32_t ReadPreference(int32_t fallback)
{
    // The answer is not range-checked here; OnAfterLoad clamps it, since the saved index may come
    // from a longer list.
    return g_PreferenceStore.getInt != nullptr ? g_PreferenceStore.getInt(QualitySettings::kPreferenceKey, fallback)
                                               : fallback;
}

void WritePreference(int32_t value)
{
    if (g_PreferenceStore.setInt != nullptr)
        g_PreferenceStore.setInt(QualitySettings::kPreferenceKey, value);
}

// The screen re-applies its resolution so that a new sample count or swap interval takes effect.
// No VR module exists in this program, so there is nothing else to notify.
void ReapplyDisplay()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestCurrentResolution();
}

// The level repaired for access while the list is empty (before CheckConsistency has run).
const QualitySetting& EmptyListLevel()
{
    // Built on the first call and kept, so the returned reference stays valid while the list is
    // later filled.
    static const QualitySetting level = QualitySettings::GetBuiltinLevel(kGoodLevel);
    return level;
}
QualitySetting g_EmptyListScratch;
} // namespace

void SetQualityPreferenceStore(const QualityPreferenceStore& store)
{
    // The pointers are copied, and installing a store does not re-read the preference or change
    // the current level.
    g_PreferenceStore = store;
    NoteSeamInstalled("SetQualityPreferenceStore", store.getInt != nullptr && store.setInt != nullptr);
}

void QualitySetting::CheckConsistency()
{
    // Fields without a line here, such as the cascade splits and the upload limits, pass through
    // unchanged. Running the repair twice gives the same result as running it once, so
    // StoreAndRepair can call it after each edit.
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    shadowCascades = ClampToOneTwoFour(shadowCascades);
    shadowDistance = std::max(shadowDistance, 0.0f);
    shadowNearPlaneOffset = std::max(shadowNearPlaneOffset, 0.0f);
    blendWeights = ClampToOneTwoFour(blendWeights);
    textureQuality = std::clamp(textureQuality, 0, 10);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 2);
    // Rounds down to 0, 2, 4 or 8 samples: 1 becomes 0, 3 becomes 2, 6 becomes 4 and 16 becomes 8.
    if (antiAliasing < 2)
        antiAliasing = 0;
    else if (antiAliasing < 4)
        antiAliasing = 2;
    else if (antiAliasing < 8)
        antiAliasing = 4;
    else
        antiAliasing = 8;
    vSyncCount = std::clamp(vSyncCount, 0, 2);
    // Written as a negated comparison so that NaN, for which each comparison is false, also ends
    // up as 0.01.
    if (!(lodBias > 0.01f))
        lodBias = 0.01f;
    maximumLODLevel = std::clamp(maximumLODLevel, 0, 7);
}

template <typename TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    // The order of the calls is the stored layout, so a new or moved field needs a higher version
    // and a matching change to kStoredLevelBytes.
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kAlignBytesFlag);
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kNotEditableMetaFlag);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    // The four flags take one byte each, so they fill one four-byte unit and vSyncCount starts
    // aligned.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Align();
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        // Version 1 kept a vertical-sync switch instead of the count.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Starts as false, then overrides the vSyncCount handled above: a switch that was on
            // becomes a count of 1, off becomes 0.
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
    }
}

QualitySettings::QualitySettings(MemLabel label) : GlobalGameManager(label) {}

QualitySetting QualitySettings::GetBuiltinLevel(int index)
{
    // Starts from the member defaults, which are level 0, so each case lists only what differs
    // from "Fastest". A default changed in the struct therefore reaches each level that does not
    // set that field.
    QualitySetting level;
    level.name = kLevelNames[std::clamp(index, 0, kBuiltinLevelCount - 1)];
    switch (std::clamp(index, 0, kBuiltinLevelCount - 1))
    {
    case 0:
        break;
    case 1:
        level.shadowDistance = 20.0f;
        level.blendWeights = 2;
        level.textureQuality = 0;
        level.lodBias = 0.4f;
        level.particleRaycastBudget = 16;
        break;
    case 2:
        level.pixelLightCount = 1;
        level.shadows = 1;
        level.shadowDistance = 20.0f;
        level.blendWeights = 2;
        level.textureQuality = 0;
        level.anisotropicTextures = 1;
        level.vSyncCount = 1;
        level.lodBias = 0.7f;
        level.particleRaycastBudget = 64;
        break;
    case 3:
        level.pixelLightCount = 2;
        level.shadows = 2;
        level.shadowResolution = 1;
        level.shadowCascades = 2;
        level.shadowDistance = 40.0f;
        level.blendWeights = 2;
        level.textureQuality = 0;
        level.anisotropicTextures = 1;
        level.softVegetation = level.realtimeReflectionProbes = level.billboardsFaceCameraPosition = true;
        level.vSyncCount = 1;
        level.lodBias = 1.0f;
        level.particleRaycastBudget = 256;
        break;
    default:
    {
        // Levels 4 and 5 share this branch. The raw index is enough for the test: 9 is clamped to
        // 5 for the name and the switch, and is also >= 5 here.
        const bool fantastic = index >= 5;
        level.pixelLightCount = fantastic ? 4 : 3;
        level.shadows = 2;
        level.shadowResolution = 2;
        level.shadowCascades = fantastic ? 4 : 2;
        level.shadowDistance = fantastic ? 150.0f : 70.0f;
        level.blendWeights = 4;
        level.textureQuality = 0;
        level.anisotropicTextures = 2;
        level.antiAliasing = 2;
        level.softParticles = level.softVegetation = true;
        level.realtimeReflectionProbes = level.billboardsFaceCameraPosition = true;
        level.vSyncCount = 1;
        level.lodBias = fantastic ? 2.0f : 1.5f;
        level.particleRaycastBudget = fantastic ? 4096 : 1024;
        break;
    }
    }
    return level;
}

void QualitySettings::ResetDefaults()
{
    // Only the data is reset. Nothing is pushed to the texture or LOD classes until ApplySettings
    // runs.
    m_QualitySettings.clear();
    for (int i = 0; i < kBuiltinLevelCount; ++i)
        m_QualitySettings.push_back(GetBuiltinLevel(i));
    m_CurrentQuality = kDefaultLevel;
}

void QualitySettings::CheckConsistency()
{
    // Has to come before the clamp of the index below: with no levels its upper bound would be -1,
    // under the lower bound 0, which std::clamp does not allow.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetBuiltinLevel(kGoodLevel));
    for (QualitySetting& level : m_QualitySettings)
        level.CheckConsistency();
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, GetLevelCount() - 1);
}

void QualitySettings::OnAfterLoad(uint32_t mode)
{
    GlobalGameManager::OnAfterLoad(mode);
    CheckConsistency();
    // The preference wins over the loaded index, which serves as the fallback. A saved 5 with a
    // list of three levels gives 2.
    m_CurrentQuality = std::clamp(ReadPreference(m_CurrentQuality), 0, GetLevelCount() - 1);
    // With no previous level to compare, the display is left alone during loading.
    ApplySettings(-1, false);
}

const QualitySetting& QualitySettings::GetLevel(int index) const
{
    // Besides supplying a level, this keeps the clamp below from getting an upper bound of -1.
    if (m_QualitySettings.empty())
        return EmptyListLevel();
    return m_QualitySettings[static_cast<size_t>(std::clamp(index, 0, GetLevelCount() - 1))];
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    return GetLevel(m_CurrentQuality);
}

QualitySetting& QualitySettings::GetCurrentForEdit()
{
    if (m_QualitySettings.empty())
    {
        // Writes to a level that does not exist go nowhere.
        g_EmptyListScratch = EmptyListLevel();
        // The scratch level is refilled on each such call, so an earlier write to it is not seen
        // by the next caller.
        return g_EmptyListScratch;
    }
    return m_QualitySettings[static_cast<size_t>(std::clamp(m_CurrentQuality, 0, GetLevelCount() - 1))];
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges)
{
    // Taken before the index changes, because ApplySettings compares the old level with the new
    // one.
    const int previous = m_CurrentQuality;
    // The inner max keeps the upper bound at 0 for an empty list, which makes the index 0.
    m_CurrentQuality = std::clamp(index, 0, std::max(GetLevelCount() - 1, 0));
    WritePreference(m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int previous, bool applyExpensiveChanges)
{
    const QualitySetting& level = GetCurrent();
    Texture::SetAnisotropicFilteringMode(level.anisotropicTextures);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
    int maximumLOD = level.maximumLODLevel;
    // During play the larger of the two limits counts: a level value of 0 with a stripped value of
    // 2 gives 2. Outside play the level's own value is used.
    if (IsGamePlaying())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    if (LODGroupManager* lods = GetLODGroupManagerPtr())
    {
        lods->SetLODBias(level.lodBias);
        lods->SetMaximumLODLevel(maximumLOD);
    }
    SetAsyncUploadLimits(level.asyncUploadTimeSlice, level.asyncUploadBufferSize);
    SetSkinningBlendWeights(level.blendWeights);
    // The display is touched only for a real switch between stored levels. The callers that pass
    // -1 or false push just the cheap limits above.
    if (applyExpensiveChanges && previous >= 0 && !m_QualitySettings.empty())
    {
        // GetLevel clamps `previous` too. Choosing the level that is already current compares it
        // with itself, so the display is not re-applied.
        const QualitySetting& before = GetLevel(previous);
        if (before.antiAliasing != level.antiAliasing || before.vSyncCount != level.vSyncCount)
            ReapplyDisplay();
    }
}

void QualitySettings::SetShadowDistance(float distance)
{
    // Clamps here instead of calling CheckConsistency, and pushes nothing out; readers get the
    // value through GetShadowDistance or the level itself.
    GetCurrentForEdit().shadowDistance = std::max(distance, 0.0f);
}

template <typename T> bool QualitySettings::StoreAndRepair(T QualitySetting::*field, T value)
{
    QualitySetting& level = GetCurrentForEdit();
    // Compares the raw argument with the stored value, which is usually repaired already. With
    // vSyncCount at 2, a request for 5 differs, is stored, is clamped back to 2 and still returns
    // true, so the caller re-applies although the final value is the same.
    if (level.*field == value)
        return false;
    level.*field = value;
    // Repairs the whole list and the current index, not just this field. With an empty list the
    // value went to the scratch level, and this call then adds the built-in "Good" level.
    CheckConsistency();
    return true;
}

void QualitySettings::SetPixelLightCount(int count)
{
    // Stored as given, with no repair and no push.
    GetCurrentForEdit().pixelLightCount = count;
}

void QualitySettings::SetSoftVegetation(bool enabled)
{
    GetCurrentForEdit().softVegetation = enabled;
}

void QualitySettings::SetVSyncCount(int count)
{
    // Calls the display directly, because ApplySettings without a previous level never reaches
    // ReapplyDisplay.
    if (StoreAndRepair(&QualitySetting::vSyncCount, static_cast<int32_t>(count)))
        ReapplyDisplay();
}

void QualitySettings::SetAntiAliasing(int samples)
{
    // The result is not used: the count is stored and rounded, but neither ApplySettings nor
    // ReapplyDisplay is run from here.
    StoreAndRepair(&QualitySetting::antiAliasing, static_cast<int32_t>(samples));
}

void QualitySettings::SetAnisotropicFiltering(int mode)
{
    // Pushes all the cheap limits again, not only the filtering mode; -1 and false keep the
    // display out of it.
    if (StoreAndRepair(&QualitySetting::anisotropicTextures, static_cast<int32_t>(mode)))
        ApplySettings(-1, false);
}

void QualitySettings::SetLODBias(float bias)
{
    if (StoreAndRepair(&QualitySetting::lodBias, bias))
        ApplySettings(-1, false);
}

void QualitySettings::SetMaximumLODLevel(int level)
{
    // The pushed value can be higher than the one stored, since ApplySettings raises it to the
    // stripped limit during play.
    if (StoreAndRepair(&QualitySetting::maximumLODLevel, static_cast<int32_t>(level)))
        ApplySettings(-1, false);
}

void QualitySettings::SetBlendWeights(int weights)
{
    // The repaired value is what gets pushed: a request for 3 is stored and applied as 2.
    if (StoreAndRepair(&QualitySetting::blendWeights, static_cast<int32_t>(weights)))
        ApplySettings(-1, false);
}

void QualitySettings::SetMasterTextureLimit(int limit)
{
    if (StoreAndRepair(&QualitySetting::textureQuality, static_cast<int32_t>(limit)))
        ApplySettings(-1, false);
}

// Version 3 and older: six named records, each over a copy of its built-in level.
template <typename TransferFunction>
void QualitySettings::TransferOlderLevels(TransferFunction& transfer, int storedVersion)
{
    // Only readers that can match older layouts compile this part; for the others the function
    // does nothing.
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        if (storedVersion <= 3)
        {
            dynamic_array<QualitySetting> levels(kMemDynamicArray);
            for (int i = 0; i < kBuiltinLevelCount; ++i)
            {
                // Seeding with the built-in level means that a field the old record lacks keeps
                // that level's value instead of the "Fastest" default.
                QualitySetting level = GetBuiltinLevel(i);
                transfer.Transfer(level, kLevelNames[i]);
                // Set after the read, so a name taken from the record cannot replace the built-in
                // one.
                level.name = kLevelNames[i];
                // Overrides the struct default of 1 for data of version 2 and older.
                if (storedVersion <= 2)
                    level.shadowProjection = 0;
                levels.push_back(level);
            }
            // Replaces whatever the array transfer left in the list, which is why Transfer calls
            // this function after it.
            m_QualitySettings = levels;
        }
        if (storedVersion <= 4)
        {
            // Values used for indices the data does not hold. All four are read, but only the
            // mobile one becomes the current index.
            int32_t standalone = 3, webPlayer = 3, mobile = 2, editor = 3;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
            transfer.Transfer(mobile, "m_DefaultMobileQuality");
            transfer.Transfer(editor, "m_EditorQuality");
            m_CurrentQuality = mobile;
            // Matters for version 4, whose levels came from the array: a list of exactly six gets
            // the built-in names, while a list of another length keeps its stored ones.
            if (m_QualitySettings.size() == kBuiltinLevelCount)
                for (int i = 0; i < kBuiltinLevelCount; ++i)
                    m_QualitySettings[static_cast<size_t>(i)].name = kLevelNames[i];
        }
    }
    else
    {
        (void)transfer;
        (void)storedVersion;
    }
}

template <typename TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    constexpr int kVersion = 5;
    transfer.SetVersion(kVersion);
    int storedVersion = kVersion;
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        // Finds the lowest version that covers the data by asking upwards. For version 3 data, 1
        // and 2 fail and 3 succeeds; for version 5 data none does and kVersion stays, so
        // TransferOlderLevels skips both of its steps.
        for (int v = 1; v < kVersion; ++v)
            if (transfer.IsVersionSmallerOrEqual(v))
            {
                storedVersion = v;
                break;
            }
    }
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    // kStoredLevelBytes comes to 92 (4 + 72 + 12 + 4), the least one level can take. It has to
    // remain a lower bound, or valid lists with short names could be refused.
    TransferRecordArray(transfer, m_QualitySettings, "m_QualitySettings", kStoredLevelBytes);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.GetCursor().IsOutOfBounds())
        {
            // Leaves the list empty and skips the remaining fields. OnAfterLoad's repair then adds
            // one "Good" level and clamps the index to 0.
            m_QualitySettings.clear();
            ErrorStringObject("The stored quality settings are corrupt (the level count exceeds the data); the "
                              "levels were not loaded",
                              GetInstanceID());
            return;
        }
    }
    TransferOlderLevels(transfer, storedVersion);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

TARVO_IMPLEMENT_TRANSFERS(QualitySettings)

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerByIndexUnchecked(kQualitySettings));
}

QualitySettings& GetQualitySettings()
{
    // Dereferences without a check, so callers that may run before the managers are loaded need
    // GetQualitySettingsPtr.
    return *GetQualitySettingsPtr();
}

// Leaves *samples untouched when it returns false. The answer is capped at 4, so a level that
// stores 8 samples reports 4 here while its own field keeps 8.
bool GetQualityAntiAliasingForDisplay(int* samples)
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    if (settings == nullptr)
        return false;
    *samples = std::clamp(static_cast<int>(settings->GetCurrent().antiAliasing), 0, 4);
    return true;
}

void ApplyQualitySettingsAfterSceneLoad()
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->ApplySettings(-1, false);
}

namespace
{
void InitializeQualitySettingsClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The check keeps a repeated initialization from registering the callback twice, which would
    // apply the settings twice per scene load.
    if (!callbacks.afterSceneLoadCleanup.IsRegistered(&ApplyQualitySettingsAfterSceneLoad))
        callbacks.afterSceneLoadCleanup.Register(&ApplyQualitySettingsAfterSceneLoad);
}

void CleanupQualitySettingsClass()
{
    // Undoes the registration made by InitializeQualitySettingsClass, so the callback list does
    // not keep the function after the class is cleaned up.
    GetGlobalCallbacks().afterSceneLoadCleanup.Unregister(&ApplyQualitySettingsAfterSceneLoad);
}
} // namespace

void RegisterQualitySettingsClass()
{
    // The initialize and cleanup functions are handed over here, which ties the scene-load
    // callback to the lifetime of the class registration.
    CompleteNativeClass({&TypeContainer<QualitySettings>::rtti, TypeOf<GlobalGameManager>(), "QualitySettings", "", 47,
                         sizeof(QualitySettings), &ProduceObjectOfClass<QualitySettings>, false, false,
                         &InitializeQualitySettingsClass, nullptr, &CleanupQualitySettingsClass});
}
