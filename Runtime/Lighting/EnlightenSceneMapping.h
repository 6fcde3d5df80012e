#pragma once
// The realtime-GI scene mapping: which renderers form which GI system, which systems share an atlas
// (a realtime lightmap) and which systems are terrain chunks. Nothing builds one: it is read from
// the scene's lightmap settings and then only merged per additively loaded scene, cut per unloaded
// scene and queried. Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"

#include <cstdint>
#include <utility>

class BaseRenderer;

// A run of array entries contributed by one loaded scene.
struct SceneRange
{
    int32_t sceneHandle = 0;
    int32_t firstIndex = 0;
    int32_t count = 0;
};

// Lightmap or atlas indices at or above `end` move by `delta`; kNoShift moves nothing.
struct LightmapIndexShift
{
    uint32_t end = 0xFFFFFFFFu;
    int32_t delta = 0;
    bool IsEmpty() const { return end == 0xFFFFFFFFu && delta == 0; }
};

inline bool operator==(const SerializedHash128& a, const SerializedHash128& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.bytes[i] != b.bytes[i])
            return false;
    return true;
}

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem = Vector4f(0, 0, 0, 0);
    int32_t systemId = 0;
    SerializedHash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    SerializedHash128 inputSystemHash;
    SerializedHash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    SerializedHash128 atlasHash;
    int32_t firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

class EnlightenSceneMapping
{
  public:
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    // The five stored arrays; the readers then check the mapping (ValidateOrClear) and rebuild the
    // renderer index map. The system ranges are not stored.
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Lookups ----
    // Null (0) for an index outside the systems.
    const EnlightenRendererInformation* GetRenderersOfSystem(int systemIndex) const;
    uint32_t GetRendererCountOfSystem(int systemIndex) const;
    const EnlightenRendererInformation* GetRendererInformation(int32_t rendererInstanceID) const;
    // The zero hash when the renderer is not mapped.
    SerializedHash128 GetInputSystemHashOfRenderer(int32_t rendererInstanceID) const;
    void GetRadiositySystemHashes(dynamic_array<SerializedHash128>& out) const;
    void GetProbesetHashes(dynamic_array<SerializedHash128>& out) const;
    int FindSystemIndex(const SerializedHash128& inputSystemHash) const;
    const EnlightenSystemInformation* GetSystemInformation(const SerializedHash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasByHash(const SerializedHash128& inputSystemHash) const;
    bool GetTerrainChunks(int32_t rendererInstanceID, int& firstSystemId, int* chunksInX = nullptr,
                          int* chunksInY = nullptr) const;
    bool GetTerrainChunkLayout(const SerializedHash128& inputSystemHash, int& chunksInX, int& chunksInY) const;
    // The chunk's scale-offset inside the terrain; `uvst` is left alone when there is no match.
    bool GetTerrainChunkUVST(int32_t rendererInstanceID, const SerializedHash128& inputSystemHash,
                             Vector4f& uvst) const;
    // The entry's scale-offset, with a statically batched renderer's own realtime scale-offset
    // divided out.
    static Vector4f GetRealtimeLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& entry);
    int FindSceneRange(int32_t sceneHandle) const;

    // ---- Changes ----
    void AssignSingleSceneRange(int32_t sceneHandle);
    // Appends another scene's renderers, systems, atlases and terrain chunks and records its
    // system range; the probe sets are not merged.
    void MergeScene(int32_t sceneHandle, const EnlightenSceneMapping& other);
    // Removes one scene's share; answers the shift of the atlas (realtime lightmap) indices.
    LightmapIndexShift RemoveSceneRange(int rangeIndex);
    void RebuildRendererIndexMap();
    // Checks the invariants the lookups and the removal rely on; a mapping from a file that breaks
    // one is emptied (realtime GI off for that scene) with a logged error. True when it held.
    bool ValidateOrClear(int32_t ownerInstanceID);
    void Clear();

    size_t GetSystemCount() const { return m_Systems.size(); }
    size_t GetAtlasCount() const { return m_SystemAtlases.size(); }

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<SerializedHash128> m_Probesets;
    dynamic_array<SceneRange> m_SystemSceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    // (renderer instance ID, index in m_Renderers), sorted by ID; the first entry of an ID wins.
    dynamic_array<std::pair<int32_t, int32_t>> m_RendererIndexMap;

  private:
    bool IsValid() const;
};

struct GISettings
{
    float m_BounceScale;
    float m_IndirectOutputScale;
    float m_AlbedoBoost;
    float m_TemporalCoherenceThreshold;
    uint32_t m_EnvironmentLightingMode;
    bool m_EnableBakedLightmaps;
    bool m_EnableRealtimeLightmaps;

    GISettings() { Reset(); }
    void Reset();
    bool UsesRealtimeEnvironmentLighting() const
    {
        return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps);
    }

    static const char* GetTypeString() { return "GISettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// Weights of A, B and C for the point P in the plane of the triangle; not finite for a degenerate
// triangle.
Vector3f TriangleBarycentricCoordinates(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p);
