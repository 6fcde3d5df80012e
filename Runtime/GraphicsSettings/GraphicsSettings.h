#pragma once
// The project's rendering choices (manager slot 6, class 30): the shader of each built-in rendering
// feature, the shaders to keep and warm up, the transparency sort settings, three tiers of
// per-hardware settings and two light-colour switches. Loaded once with the global managers and
// read by cameras and render loops; nothing writes it at run time.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Shader;
class Material;

enum BuiltinShaderType : int
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
    kBuiltinShaderTypeCount = 8,
};

struct BuiltinShaderSettings
{
    int32_t m_Mode = 1; // 0 switches the feature off (where the feature allows it)
    PPtr<Shader> m_Shader;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
    // The feature's shader with the cached material made or re-pointed for it (kHideFlagsHideAndDontSave);
    // null without a shader or when its active sub-shader has fewer passes than required (logged).
    Shader* GetShaderAndMaterial(Material*& cachedMaterial, int requiredPasses) const;
};

struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0;
    bool useCascadedShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// A stored reference to a class this library does not see (Tag::kTypeName names it): kept and
// stored as an instance ID.
template <typename Tag> struct ForeignReference
{
    using IsPPtrTag = void;
    int32_t instanceID = 0;
    int32_t GetInstanceID() const { return instanceID; }
    void SetInstanceID(int32_t id) { instanceID = id; }
    static const char* GetTypeString() { return Tag::kTypeName; }
};
struct VariantCollectionTag
{
    static constexpr const char* kTypeName = "PPtr<ShaderVariantCollection>";
};
struct RenderPipelineTag
{
    static constexpr const char* kTypeName = "PPtr<GameBehaviour>";
};

class GraphicsSettings : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kTierCount = 3;

    explicit GraphicsSettings(MemLabel label);

    void ResetWithContext() override;
    // Hands the linear-intensity switch to the lights (which recompute their colours on a change).
    // Also warms the preloaded collections up, at once when a device and the global pass context
    // exist, else when graphics start-up is done.
    void OnAfterLoad(uint32_t mode) override;
    void WarmUpPreloadedShaders();
    static const char* GetTypeString() { return "GraphicsSettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // Entry 0 for a type outside the table.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    // The tier of the current graphics capabilities (0 when none are known).
    const TierGraphicsSettings& GetTierSettings(int tier) const;
    const TierGraphicsSettings& GetCurrentTierSettings() const;
    TierGraphicsSettings& GetTierSettingsForEdit(int tier);
    bool HasCustomRenderPipeline() const;

    // The stored record, read by cameras and loops.
    BuiltinShaderSettings m_BuiltinShaders[kBuiltinShaderTypeCount];
    dynamic_array<PPtr<Shader>> m_AlwaysIncludedShaders{kMemDynamicArray};
    dynamic_array<ForeignReference<VariantCollectionTag>> m_PreloadedShaders{kMemDynamicArray};
    PPtr<Material> m_SpritesDefaultMaterial;
    ForeignReference<RenderPipelineTag> m_CustomRenderPipeline;
    TierGraphicsSettings m_Tiers[kTierCount];
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;
};

// Null before the global managers are loaded.
GraphicsSettings* GetGraphicsSettingsPtr();
GraphicsSettings& GetGraphicsSettings();
// The rendering path of a camera's stored path: -1 takes the current tier's (0 without settings).
int ResolveRenderingPath(int cameraPath);

void RegisterGraphicsSettingsClass();
