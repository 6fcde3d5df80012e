#pragma once
// The named quality levels (manager slot 11, class 47) and the current one. Rendering reads the
// current level directly; applying a level pushes its texture, LOD and upload limits into the
// texture classes, the LOD group manager and the upload manager. The chosen level is kept in the
// preference "TarvoGraphicsQuality" (through the store the shell installs) and wins over the stored
// index at every start. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>

// One level: rendering budgets. Defaults are the "Fastest" level.
struct QualitySetting
{
    core::string name;
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f);
    int32_t blendWeights = 1;
    int32_t textureQuality = 1; // mip levels dropped (the master texture limit)
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;  // milliseconds
    int32_t asyncUploadBufferSize = 4; // megabytes

    // Clamps every field with a range rule into its range.
    void CheckConsistency();
    static const char* GetTypeString() { return "QualitySetting"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// The shell's preference store; without one reads answer the default and writes are dropped.
struct QualityPreferenceStore
{
    int32_t (*getInt)(const char* key, int32_t defaultValue);
    bool (*setInt)(const char* key, int32_t value);
};
void SetQualityPreferenceStore(const QualityPreferenceStore& store);

class QualitySettings : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kBuiltinLevelCount = 6;
    static constexpr int kDefaultLevel = 5;
    static constexpr const char* kPreferenceKey = "TarvoGraphicsQuality";

    explicit QualitySettings(MemLabel label);

    // The six built-in levels, current level 5.
    void ResetDefaults() override;
    // An empty list gets one level, a copy of "Good"; every level and the current index are clamped.
    void CheckConsistency() override;
    // Repairs first (the list may be empty), then the preference chooses the level, which is applied.
    void OnAfterLoad(uint32_t mode) override;
    static const char* GetTypeString() { return "QualitySettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // The built-in level of index 0-5 ("Fastest" .. "Fantastic").
    static QualitySetting GetBuiltinLevel(int index);

    int GetLevelCount() const { return static_cast<int>(m_QualitySettings.size()); }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    // The current level; with an empty list (before any repair) a "Good" level held aside.
    const QualitySetting& GetCurrent() const;
    QualitySetting& GetCurrentForEdit();
    // Level `index` clamped into the list (the held-aside level when empty).
    const QualitySetting& GetLevel(int index) const;
    const dynamic_array<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    dynamic_array<QualitySetting>& GetLevelsForEdit() { return m_QualitySettings; }

    // Clamps the index into the list, stores it in the preferences (even when unchanged) and
    // applies the level.
    void SetQualityLevel(int index, bool applyExpensiveChanges);
    // Pushes the current level into the textures, the LOD group manager and the upload manager;
    // with `applyExpensiveChanges`, re-applies the display when anti-aliasing or vertical sync
    // differ from level `previous` (-1: no previous level).
    void ApplySettings(int previous, bool applyExpensiveChanges);

    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    // Negative distances are stored as 0.
    void SetShadowDistance(float distance);

    // The script setters' rules: some only store, some repair, some also apply or re-apply the display.
    void SetPixelLightCount(int count);
    void SetSoftVegetation(bool enabled);
    void SetVSyncCount(int count);
    void SetAntiAliasing(int samples);
    void SetAnisotropicFiltering(int mode);
    void SetLODBias(float bias);
    void SetMaximumLODLevel(int level);
    void SetBlendWeights(int weights);
    void SetMasterTextureLimit(int limit);

    int32_t m_StrippedMaximumLODLevel = 0;

  private:
    template <typename TransferFunction> void TransferOlderLevels(TransferFunction& transfer, int storedVersion);
    // Stores through the setter rule "when the value differs": store, repair, then `then`.
    template <typename T> bool StoreAndRepair(T QualitySetting::*field, T value);

    dynamic_array<QualitySetting> m_QualitySettings{kMemDynamicArray};
    int32_t m_CurrentQuality = 0;
};

// Null before the global managers are loaded.
QualitySettings* GetQualitySettingsPtr();
QualitySettings& GetQualitySettings();
// The display's question: the current level's anti-aliasing; false without quality settings.
bool GetQualityAntiAliasingForDisplay(int* samples);
// Re-runs ApplySettings after a scene load (no previous level, no expensive changes).
void ApplyQualitySettingsAfterSceneLoad();

void RegisterQualitySettingsClass();
