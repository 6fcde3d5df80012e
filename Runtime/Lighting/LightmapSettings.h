#pragma once
// The scene's baked-lighting manager (class 157, manager slot 27): the baked lightmaps, the
// lightmaps mode, the light-probe set, the realtime-GI scene mapping, the GI settings and the
// shadow-mask mode. Every scene brings one; the engine reads only the active scene's (slot 27),
// which absorbs additively loaded scenes' lightmaps and systems, gives an unloaded scene's share
// back and hands the merged state to the next active scene's settings. Main thread only; render
// jobs read the reference-counted snapshot they acquired, which is never written (copy-on-write).
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Texture2D;
class TarvoScene;

// Lightmap indices the renderers use as markers; the array never reaches them.
constexpr uint16_t kLightmapIndexReserved = 0xFFFE;
constexpr int kMaxLightmapCount = 0xFFFD;

enum LightmapsMode : int32_t
{
    kNonDirectionalLightmapsMode = 0,
    kDirectionalLightmapsMode = 1,
};

// Colour, directional and shadow-mask texture IDs of one lightmap.
struct LightmapTextureIDs
{
    uint32_t lightmap;
    uint32_t dirLightmap;
    uint32_t shadowMask;
};

// The render snapshot. Never written while shared: the settings copy it first (UnshareData).
class SharedLightmapSettingsData : public ThreadSharedObject
{
  public:
    SharedLightmapSettingsData() = default;
    SharedLightmapSettingsData(const SharedLightmapSettingsData& other);
    SharedLightmapSettingsData& operator=(const SharedLightmapSettingsData&) = delete;
    ~SharedLightmapSettingsData() override;

    int32_t GetLightmapsMode() const { return m_LightmapsMode; }
    bool HasShadowMask() const { return m_HasShadowMask; }
    int32_t GetLightmapCount() const { return m_LightmapCount; }
    int32_t GetRealtimeLightmapCount() const { return m_RealtimeLightmapCount; }
    // Null for an index at or past the count: the render loops draw such a renderer without a
    // lightmap (the markers 0xFFFE and 0xFFFF among them).
    const LightmapTextureIDs* GetLightmap(uint32_t index) const
    {
        return index < static_cast<uint32_t>(m_LightmapCount) ? &m_LightmapTextureIDs[index] : nullptr;
    }
    const LightmapTextureIDs* GetRealtimeLightmap(uint32_t index) const
    {
        return index < static_cast<uint32_t>(m_RealtimeLightmapCount) ? &m_RealtimeLightmapTextureIDs[index] : nullptr;
    }

  private:
    friend class LightmapSettings;
    static void Assign(LightmapTextureIDs*& ids, int32_t& count, const LightmapTextureIDs* from, int32_t n);

    int32_t m_LightmapsMode = kDirectionalLightmapsMode;
    bool m_HasShadowMask = false;
    LightmapTextureIDs* m_LightmapTextureIDs = nullptr;
    int32_t m_LightmapCount = 0;
    LightmapTextureIDs* m_RealtimeLightmapTextureIDs = nullptr;
    int32_t m_RealtimeLightmapCount = 0;
};

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;

    static const char* GetTypeString() { return "LightmapData"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// The reference to the scene's light-probe set (class 258).
struct LightProbesReference
{
    using IsPPtrTag = void;
    int32_t instanceID = 0;
    int32_t GetInstanceID() const { return instanceID; }
    void SetInstanceID(int32_t id) { instanceID = id; }
    static const char* GetTypeString() { return "PPtr<LightProbes>"; }
};

class LightProbes;
class LightmapSettings : public LevelGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kVersion = 9;

    explicit LightmapSettings(MemLabel label);
    ~LightmapSettings() override;
    static const char* GetTypeString() { return "LightmapSettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;
    void ReleaseBeforeDestroy() override;

    // The snapshot (made at its defaults when there is none).
    SharedLightmapSettingsData& GetSharedData();
    // The snapshot with one more reference, for a render job; it gives it back with Release(kMemDefault).
    SharedLightmapSettingsData& AcquireSharedData();
    void UnshareData();
    void RebuildLightmapTextureIDs();
    void SetRealtimeLightmapTextureIDs(const LightmapTextureIDs* ids, int32_t count);

    // Refused (logged, nothing appended, false) when the result would reach 0xFFFE lightmaps.
    bool AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    LightmapIndexShift RemoveLightmaps(int32_t sceneHandle);
    int FindLightmapSceneRange(int32_t sceneHandle) const;

    // The light-probe set the reference names (loaded when needed), or null.
    LightProbes* GetLightProbes() const;
    // The set exists and has probes; has cells.
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;
    int32_t GetLightProbesInstanceID() const { return m_LightProbes.instanceID; }
    // Also makes the named set the current probes when these are the active settings.
    void SetLightProbesInstanceID(int32_t id);
    // The probe set the render code reads: the referenced set once it is loaded (see
    // SetCurrentLightProbesData); 0 none.
    int32_t GetCurrentLightProbesInstanceID() const { return m_CurrentLightProbes; }

    Vector4f GetBakedLightmapDecodeValues() const;
    Vector4f GetRealtimeLightmapDecodeValues() const;

    int32_t GetLightmapsMode() { return GetSharedData().m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode);
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Replaces the lightmaps (of no scene range) and rebuilds the snapshot.
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    const dynamic_array<SceneRange>& GetLightmapSceneRanges() const { return m_LightmapSceneRanges; }
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    GISettings& GetGISettings() { return m_GISettings; }
    int32_t GetShadowMaskMode() const { return m_ShadowMaskMode; }
    void SetShadowMaskMode(int32_t mode) { m_ShadowMaskMode = mode; }

    // ---- Scene events (registered by the class's start-up) ----
    static void OnSceneLoaded(int32_t sceneHandle, void* loadedObjects, int32_t mode);
    static void OnSceneUnloaded(int32_t sceneHandle);
    static void OnActiveSceneChanged(TarvoScene* previous, TarvoScene* next);

  private:
    // Gives the single scene ranges to a scene loaded on its own.
    void AssignSceneRanges(int32_t sceneHandle);
    // Absorbs an additively loaded scene's settings; `loadedObjects` is the load's queue.
    void MergeLoadedScene(int32_t sceneHandle, void* loadedObjects);
    void CopyMergedStateFrom(LightmapSettings& previous);
    // The referenced set (loaded when needed) becomes the current probes; none when it does not
    // resolve. Only for the active settings.
    void RefreshCurrentLightProbes();
    friend bool SetCurrentLightProbesData(LightmapSettings& settings, LightProbes* data);
    friend void ForgetCurrentLightProbes(const LightProbes& data);
    template <typename TransferFunction> void TransferFields(TransferFunction& transfer);

    SharedLightmapSettingsData* m_SharedData = nullptr;
    LightProbesReference m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneRange> m_LightmapSceneRanges;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int32_t m_ShadowMaskMode = 0;
    int32_t m_CurrentLightProbes = 0; // not stored
};

// Manager slot 27; null when there is none (the Unchecked form does not complain).
LightmapSettings* GetLightmapSettings();
LightmapSettings* GetLightmapSettingsUnchecked();

// HDR decode values of a lightmap format with the texture's linear flag.
Vector4f GetLightmapDecodeValues(int lightmapFormat, int linearFlag);
// The mismatch warning's name of a lightmaps mode ("Non-Directional", "Directional"; other values
// print as their number into `buffer`).
const char* GetLightmapsModeName(int32_t mode, char (&buffer)[16]);

// The active settings' current light-probe set when it is loaded and is still the one they
// reference, else null. Never loads.
LightProbes* GetCurrentLightProbes();
// When `data` is the set the settings reference (or both are none), it becomes their current probes
// and the light-probes-changed listeners hear of it; false (nothing changes) otherwise.
bool SetCurrentLightProbesData(LightmapSettings& settings, LightProbes* data);
// A set going away stops being current; the listeners hear of it.
void ForgetCurrentLightProbes(const LightProbes& data);
// Listeners to the current probes or their data changing (the proxy volumes, the render copy).
CallbackArray<>& GetLightProbesChangedCallbacks();

void RegisterLightingClasses();
