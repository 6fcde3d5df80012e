#pragma once
// The precomputed GI data of a scene's systems and probe sets: files named by hash in the scene's
// GI data folder ("hh/<32 hex>.<kind>[.neo]", with the "Lightmaps" fallback for archive folders),
// read through TarvoGeoStream by the kit's readers or, for "ecm" and "pos", by the engine; and the
// store the runtime manager keeps them in. Main thread only.
#include "Platform/Enlighten/EnlightenKit.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/GI/GIHashSets.h"

#include <cstdint>

class FileAccessor;

// One id per texel of a system's albedo render.
struct TexelIdMap
{
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
TexelIdMap* CreateTexelIdMap(int32_t width, int32_t height);
// `streamSize`: the stream's length in bytes; sizes that are negative, overflow or pass the bytes
// left fail the read.
bool ReadTexelIdMap(TexelIdMap& map, Geo::IGeoInputStream& stream, uint64_t streamSize = UINT64_MAX);
void DestroyTexelIdMap(TexelIdMap* map);

struct ProbePositionRecord
{
    float values[4];
};
struct ProbeSetPositions
{
    dynamic_array<ProbePositionRecord, 16> positions{kMemDynamicArray};
};

struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* radSystemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* rgbxTexture = nullptr;
    TexelIdMap* texelIdMap = nullptr;
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissiveTextureData = nullptr;
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    bool CreateBuffers();
    void ReleaseBuffers();
    void Release();
};

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* core = nullptr;
    ProbeSetPositions* positions = nullptr;
    void Release();
};

struct GIDataStore
{
    GIHashSet<Hash128> activeSystems;
    GIHashSet<Hash128> newSystems;
    GIHashMap<RadiosityData> systems;
    GIHashSet<Hash128> activeProbeSets;
    GIHashSet<Hash128> newProbeSets;
    GIHashMap<ProbeSetData> probeSets;

    // Moves the newly loaded lists into the active ones.
    void CommitPending();
    void RemoveSystem(const Hash128& hash);
    void RemoveProbeSet(const Hash128& hash);
    // Frees everything.
    void Clear();
};

// -1 "neo", 0 "ref", 1 "sse", 5 "neo", anything else "nil".
const char* GetSolverVariantName(int variant);
core::string MakeGIFileRelativePath(const Hash128& hash, const core::string& extension);
core::string ResolveGIPath(const core::string& folder, const core::string& relativePath);
bool OpenGIFile(FileAccessor& accessor, const core::string& folder, const core::string& relativePath, bool silent);

bool ReadGIInputWorkspaceFile(Enlighten::InputWorkspace*& out, const core::string& folder, const Hash128& hash,
                              int variant, bool silent);
bool ReadGIVisibilityFile(Enlighten::PrecomputedVisibilityData*& out, const core::string& folder, const Hash128& hash,
                          bool silent);
bool ReadGIMaterialDataFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const core::string& folder,
                            const Hash128& hash, bool silent);
bool ReadGIRadSystemCoreFile(Enlighten::RadSystemCore*& out, const core::string& folder, const Hash128& hash,
                             int variant, bool silent);
bool ReadGIRGBXTextureFile(Geo::GeoRGBXTexture*& out, const core::string& folder, const Hash128& hash, bool silent);
bool ReadGITexelIdMapFile(TexelIdMap*& out, const core::string& folder, const Hash128& hash, bool silent);
bool ReadGIRadProbeSetCoreFile(Enlighten::RadProbeSetCore*& out, const core::string& folder, const Hash128& hash,
                               int variant, bool silent);
bool ReadGIProbeSetPositionsFile(ProbeSetPositions*& out, const core::string& folder, const Hash128& hash, bool silent);

// Load requests: read the file (not silent), then store it in the hash's entry (made when absent),
// replacing the pointer there. False (nothing stored) when the read failed.
bool LoadSystemInputWorkspace(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map);
bool LoadSystemVisibility(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map);
bool LoadSystemMaterialData(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map);
bool LoadSystemRadSystemCore(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map);
bool LoadSystemRGBXTexture(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map);
bool LoadSystemTexelIdMap(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map);
bool LoadProbeSetCore(const core::string& folder, const Hash128& hash, GIHashMap<ProbeSetData>& map);
bool LoadProbeSetPositions(const core::string& folder, const Hash128& hash, GIHashMap<ProbeSetData>& map);

// Installs the engine's allocator (label "GI") and error sink into the kit; and takes them out.
void InstallGIKitAllocator();
void UninstallGIKitAllocator();
