#pragma once
// The realtime GI runtime: keeps the kit's systems and probe sets equal to what the loaded scenes'
// GI scene mapping names, loads their precomputed data, gives each system its region of a lightmap
// atlas, runs one kit update step per frame (the GI player-loop step) and publishes the realtime
// lightmaps to LightmapSettings and the probe coefficients to the current LightProbes. Main thread
// only; the kit's worker runs the update manager's queued commands (handed data only through the
// queue and its flush-and-wait) and the "EnlightenWorker" threads solve inside the update step.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GIHashSets.h"
#include "Runtime/GI/GIUpdateManager.h"
#include "Runtime/Modules/GlobalIlluminationInterfaces.h"

#include <cstdint>

class LightProbes;
class Texture2D;

struct GIProbeSetEntry
{
    Enlighten::BaseProbeSet* probeSet = nullptr;
    int32_t updateCounter = 0;
};

// A probe set's run in the coefficient array.
struct GIProbeSetLayoutEntry
{
    Hash128 hash;
    int32_t firstProbe = 0;
    int32_t count = 0;
};

class EnlightenRuntimeManager final : public IEnlighten
{
  public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager();

    // IEnlighten. Albedo and emission come from the systems' material data ("caw") here: the render
    // queue sends them as they are.
    bool SetRendererEmission(Object* renderer, const ColorRGBAf& color) override;
    bool RefreshRendererAlbedo(int32_t rendererInstanceID) override;
    void LoadSceneGIData(int32_t sceneHandle) override;
    void ApplySceneMapping(const core::string& folder) override;
    void RefreshAllAlbedo() override;

    // The GI player-loop step.
    void Update();
    bool AreOutputsReady();

    void CreateUpdateManager();
    void UpdateSystemProperties(bool force);
    bool NeedsUpdateManagerRecreate() const;

    // Systems, probe sets and atlases.
    void LoadMissingSystemData(const core::string& folder, GIHashSet<Hash128>& targets);
    void LoadMissingProbeSetData(const core::string& folder, GIHashSet<Hash128>& targets);
    void SyncSystems(GIHashSet<Hash128>& targets, bool dropData);
    void SyncProbeSets(GIHashSet<Hash128>& targets, bool dropData, const dynamic_array<GIProbeSetLayoutEntry>& layout);
    void AddRemoveSystems(GIHashSetDifference<HashWithGuid>& difference);
    void AddRemoveProbeSets(GIHashSetDifference<HashWithGuid>& difference,
                            const dynamic_array<GIProbeSetLayoutEntry>& layout);
    uint8_t* RegisterSystemOutput(const Hash128& systemGuid, AtlasedSystem& system, int kind);
    Texture2D* GetAtlasTexture(const Hash128& radiosityHash, int index);
    bool IsSystemActive(const Hash128& radiosityHash);
    void ResizeProbeOutput(int32_t count);
    void DropInactiveSystemData();
    // Releases an atlas record (its textures only when no system uses it).
    void ReleaseAtlas(const Hash128& atlasHash);

    // ---- State the tests read ----
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    GIDataStore& GetDataStore() { return m_DataStore; }
    GIHashSet<HashWithGuid>& GetSystemSet() { return m_SystemSet; }
    GIHashSet<HashWithGuid>& GetProbeSetSet() { return m_ProbeSetSet; }
    AtlasTextureRecord* FindAtlas(const Hash128& atlasHash);
    size_t GetAtlasCount() const { return m_Atlases.size(); }
    const dynamic_array<SphericalHarmonicsL2>& GetProbeCoefficients() const { return m_ProbeCoefficients; }
    int32_t GetWorkerCountInUse() const { return m_WorkerCount; }
    int64_t GetUpdateStepCounter() const { return m_UpdateStepCounter; }
    int32_t GetOutputUpdateCounter() const { return m_OutputUpdateCounter; }
    void SetProcessorCount(int32_t count) { m_ProcessorCount = count; }
    int32_t GetRealtimeGIWorkerCount() const;
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }
    const dynamic_array<Hash128>& GetAlbedoRenderQueue() const { return m_AlbedoRenderQueue; }

  private:
    void BuildProbeSetLayout(dynamic_array<GIProbeSetLayoutEntry>& layout) const;
    void PublishOutputs();
    void RenderQueuedAlbedo();
    void IssueQueuedAlbedo();
    void ClearAll();
    void RemoveAllFromKit();

    bool m_SynchronousUpdate = false;
    dynamic_array<Hash128> m_AlbedoRenderQueue{kMemGI};
    dynamic_array<Hash128> m_AlbedoIssueQueue{kMemGI};
    int32_t m_AlbedoUpdateCounter = 0;
    int32_t m_OutputUpdateCounter = 0;
    GIDataStore m_DataStore;
    int32_t m_WorkerCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::SystemProperties m_SystemProperties;
    GIHashMap<Hash128> m_GuidToHash;
    GIHashMap<AtlasedSystem*> m_Systems;
    GIHashMap<AtlasTextureRecord*> m_Atlases;
    GIHashSet<HashWithInstanceID> m_LightSet{kMemGI};
    GIHashMap<GIProbeSetEntry> m_ProbeSets;
    dynamic_array<SphericalHarmonicsL2> m_ProbeCoefficients{kMemDynamicArray};
    GIHashSet<HashWithGuid> m_SystemSet{kMemGI};
    GIHashSet<HashWithGuid> m_ProbeSetSet{kMemGI};
    Hash128 m_EnvironmentHash;
    int32_t m_EnvironmentResolution = 8;
    float* m_EnvironmentBuffer = nullptr;
    int32_t m_EnvironmentBufferSize = 0;
    Hash128 m_EnvironmentGuid = MakeHash128(0, 8);
    bool m_OutputsEnabled = true;
    int64_t m_UpdateStepCounter = 0;
    int32_t m_ProcessorCount = 1;
    float* m_LightFalloffTable = nullptr;
    int32_t m_OutputFormatInUse = 4;
    int32_t m_LightmapsModeInUse = 0;
    // The probe layout the coefficient array was last laid out for.
    dynamic_array<GIProbeSetLayoutEntry> m_ProbeLayout{kMemGI};
};

// The scene's folder, "GI", the scene's name without extension ("a/b/c.ext" gives "a/b/GI/c").
core::string MakeSceneGIDataFolder(const core::string& scenePath);

EnlightenRuntimeManager* GetEnlightenRuntimeManager();
// True when the irradiance output is the shared-exponent HDR format (22).
bool UsesHDROutput();
// The irradiance output format word: 22 when the device supports RGB9e5 textures, else 4.
int32_t GetGIIrradianceOutputFormat();
void UpdateGIOutputFormat();

// From the engine's module list; start-up and clean-up (the registry runs them; tests call them).
void RegisterGIModule();
void InitGIModule();
void CleanupGIModule();
