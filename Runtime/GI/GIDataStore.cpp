/*
 * Loads precomputed GI objects from hash-named files and manages their lifetime in a store keyed
 * by the same hashes. A Load call goes through LoadInto to one of the file readers; that reader
 * goes through ReadGIFile, which builds the path, opens the file and hands a stream to a parsing
 * callback. The parsed pointer ends up in one field of the hash's record. Records have no
 * destructors that free what they point to, so the store calls Release on a record before dropping
 * it. Working buffers are a later step, built from objects already loaded.
 */
#include "Runtime/GI/GIDataStore.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Identifiers.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/FileSystem/FileEntry.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/GI/GIKitAdapters.h"

#include <cstring>
#include <new>

namespace
{
// The kit's allocations under label "GI".
class GIKitAllocator final : public Geo::IAllocator
{
  public:
    // A request for 0 bytes becomes 1 byte and alignments below 16 are raised to 16, so (0, 4)
    // allocates 1 byte at alignment 16. Larger alignments pass through unchanged.
    void* Allocate(size_t size, size_t alignment, const char*) override
    {
        return TARVO_MALLOC_ALIGNED(kMemGI, size == 0 ? 1 : size, alignment < 16 ? 16 : alignment);
    }
    // Uses the same label as Allocate, so that both sides of a block's life are booked to kMemGI.
    void Free(void* pointer, const char*) override { TARVO_FREE(kMemGI, pointer); }
};
// Static storage, because InstallGIKitAllocator hands the kit this object's address and the object
// has to outlive that use.
GIKitAllocator g_KitAllocator;

void ReportKitError(const char* message)
{
    ErrorString(message);
}

// Memory for objects and buffers that this code owns but frees through the kit. Release the result
// with Geo::GeoAlignedFree, not with TARVO_FREE or delete. Callers have to handle a null result.
void* KitAlloc(size_t size, const char* description)
{
    return Geo::GeoAlignedMalloc(size, 16, description);
}

// The shared pattern of the eight readers: open, read through a stream, report, close.
template <typename T, typename ReadFunction>
bool ReadGIFile(T*& out, const core::string& folder, const Hash128& hash, const core::string& extension, bool silent,
                ReadFunction read)
{
    // The relative path is kept in its own variable because the log message below names it without
    // the folder.
    const core::string relative = MakeGIFileRelativePath(hash, extension);
    FileAccessor accessor;
    // When the open fails, `out` is left untouched; OpenGIFile has already logged the failure
    // unless `silent` is set.
    if (!OpenGIFile(accessor, folder, relative, silent))
        return false;
    TarvoGeoStream stream(&accessor);
    // The callback also receives the file size, so a reader can check a stored element count
    // against the real length before allocating.
    T* result = read(stream, accessor.GetSize());
    // The stream holds a pointer to the accessor, so parsing has to be finished by now. The
    // returned object must not depend on the stream.
    accessor.Close();
    out = result;
    if (result == nullptr && !silent)
    {
        LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeError, 0, "Failed reading from: '%s'.\n", relative.c_str());
        return false;
    }
    return true;
}

// Joins kind and variant with a dot: ("iws", -1) gives "iws.neo" and ("rpc", 1) gives "rpc.sse".
core::string VariantExtension(const char* kind, int variant)
{
    return core::string(kind) + "." + GetSolverVariantName(variant);
}

// Stores one loaded pointer in one field of the hash's record. `field` is a pointer to member, so
// a single template serves both record types and every pointer field in them.
template <typename Value, typename Field, typename ReadCall>
bool LoadInto(GIHashMap<Value>& map, const Hash128& hash, Field Value::*field, ReadCall read)
{
    // The member access yields a reference type; stripping it leaves the plain pointer type that
    // the reader fills in.
    typename std::remove_reference<decltype(std::declval<Value>().*field)>::type result = nullptr;
    // The read comes before the insertion, so a failed read doesn't leave an empty record in the
    // map.
    if (!read(result))
        return false;
    // For a hash already present, InsertUnique keeps the existing node and returns its iterator.
    // Loading the workspace and then the visibility data of one hash therefore fills two fields of
    // the same record.
    auto inserted = map.InsertUnique(hash, Value());
    inserted.first->second.*field = result;
    return true;
}
} // namespace

// Has to run before the kit allocates, so that a block and its later free go through the same
// allocator.
void InstallGIKitAllocator()
{
    Geo::SetAllocator(&g_KitAllocator);
    Geo::SetErrorHandler(&ReportKitError);
}

// Undoes the install in reverse order. Release objects that hold kit memory first, while
// g_KitAllocator is still in place to take their frees.
void UninstallGIKitAllocator()
{
    Geo::SetErrorHandler(nullptr);
    Geo::SetAllocator(nullptr);
}

// ---- Texel id maps ----
TexelIdMap* CreateTexelIdMap(int32_t width, int32_t height)
{
    // With a width or height of 0 or less, the map stays 0 by 0 with null pixels.
    // ReadGITexelIdMapFile starts from such an empty map.
    TexelIdMap* map = TARVO_NEW(TexelIdMap, kMemGI)();
    if (width > 0 && height > 0)
    {
        // The factors are widened before multiplying, so the product isn't computed in 32-bit int.
        // The pixels are left uninitialized for the caller to fill.
        map->pixels = static_cast<uint32_t*>(
            TARVO_MALLOC_ALIGNED(kMemGI, static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 16));
        map->width = width;
        map->height = height;
    }
    return map;
}

// Layout: width and height as two 32-bit integers, then width * height 32-bit ids. A header that
// is rejected leaves the map as it was.
bool ReadTexelIdMap(TexelIdMap& map, Geo::IGeoInputStream& stream, uint64_t streamSize)
{
    int32_t size[2];
    if (stream.Read(size, 4, 2) != 2)
        return false;
    // Checked before the casts below, where a negative size would turn into a huge unsigned one.
    if (size[0] < 0 || size[1] < 0)
        return false;
    const uint64_t texels = static_cast<uint64_t>(size[0]) * static_cast<uint64_t>(size[1]);
    // A map such as 0 by 8 is valid: its dimensions are kept, and no pixels are allocated or read.
    if (texels == 0)
    {
        map.width = size[0];
        map.height = size[1];
        return true;
    }
    // Dividing the bytes left by 4, rather than multiplying the texel count, keeps the test free
    // of overflow. A 4 by 4 map needs 16 texels: with the 8-byte header read, a 72-byte stream
    // leaves 64 / 4 = 16 and passes, while 71 bytes leave 15 and fail.
    const int64_t at = stream.Tell();
    if (at < 0 || static_cast<uint64_t>(at) > streamSize || texels > (streamSize - static_cast<uint64_t>(at)) / 4)
        return false;
    // The old pixels are given up only after all size checks have passed.
    TARVO_FREE(kMemGI, map.pixels);
    map.pixels = static_cast<uint32_t*>(TARVO_MALLOC_ALIGNED(kMemGI, texels * 4, 16));
    map.width = size[0];
    map.height = size[1];
    // On a short read the map already holds the new block and dimensions, though the result is
    // false. The map still owns that block, so the caller has to destroy it.
    return stream.Read(map.pixels, 4, texels) == texels;
}

// Accepts null. The pixels are a separate allocation and go first, since the pointer to them lives
// in the map.
void DestroyTexelIdMap(TexelIdMap* map)
{
    if (map == nullptr)
        return;
    TARVO_FREE(kMemGI, map->pixels);
    TARVO_DELETE(map, kMemGI);
}

// ---- Paths and files ----
const char* GetSolverVariantName(int variant)
{
    // The name becomes part of the file name, so changing one makes existing files of that variant
    // impossible to find. The system and probe-set loaders below pass -1.
    switch (variant)
    {
    case -1:
        return "neo";
    case 0:
        return "ref";
    case 1:
        return "sse";
    case 5:
        return "neo";
    default:
        return "nil";
    }
}

core::string MakeGIFileRelativePath(const Hash128& hash, const core::string& extension)
{
    // The first two hex digits name the subfolder and are repeated in the file name: a hash
    // starting "ab12" with extension "vis" gives "ab/ab12....vis". An empty extension adds no dot.
    const core::string hex = Hash128ToString(hash.bytes);
    core::string path = hex.substr(0, 2) + "/" + hex;
    if (!extension.empty())
        path += "." + extension;
    return path;
}

core::string ResolveGIPath(const core::string& folder, const core::string& relativePath)
{
    const core::string joined = AppendPathName(folder, relativePath);
    // The folder decides, not the joined path: below an absolute folder the joined path is used as
    // it is, otherwise the file system resolves it.
    if (GetFileSystem().IsAbsolutePath(folder.c_str()))
        return joined;
    return GetFileSystem().ResolvePath(joined.c_str());
}

// Tries the given folder first, then the fallback for archive folders. An error is logged only
// after both have failed, so a hit in the fallback stays quiet.
bool OpenGIFile(FileAccessor& accessor, const core::string& folder, const core::string& relativePath, bool silent)
{
    if (accessor.Open(ResolveGIPath(folder, relativePath).c_str(), kFileOpenRead))
        return true;
    // The 9 compared characters are exactly the prefix "archive:/".
    if (strncmp(folder.c_str(), "archive:/", 9) == 0)
    {
        // Drops the last two components of the folder and appends "Lightmaps", so "archive:/a/b/c"
        // leads to "archive:/a/Lightmaps". The relative path below it stays the same.
        const core::string lightmaps =
            AppendPathName(DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder)), "Lightmaps");
        if (accessor.Open(ResolveGIPath(lightmaps, relativePath).c_str(), kFileOpenRead))
            return true;
    }
    if (!silent)
        LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeError, 0, "Failed opening GI file: '%s'.\n",
                         relativePath.c_str());
    return false;
}

bool ReadGIInputWorkspaceFile(Enlighten::InputWorkspace*& out, const core::string& folder, const Hash128& hash,
                              int variant, bool silent)
{
    return ReadGIFile(out, folder, hash, VariantExtension("iws", variant), silent,
                      [](Geo::IGeoInputStream& s, uint64_t) { return Enlighten::ReadInputWorkspace(s); });
}

bool ReadGIVisibilityFile(Enlighten::PrecomputedVisibilityData*& out, const core::string& folder, const Hash128& hash,
                          bool silent)
{
    return ReadGIFile(out, folder, hash, "vis", silent,
                      [](Geo::IGeoInputStream& s, uint64_t) { return Enlighten::ReadPrecomputedVisibility(s); });
}

bool ReadGIMaterialDataFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const core::string& folder,
                            const Hash128& hash, bool silent)
{
    return ReadGIFile(out, folder, hash, "caw", silent,
                      [](Geo::IGeoInputStream& s, uint64_t)
                      { return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s); });
}

bool ReadGIRadSystemCoreFile(Enlighten::RadSystemCore*& out, const core::string& folder, const Hash128& hash,
                             int variant, bool silent)
{
    return ReadGIFile(out, folder, hash, VariantExtension("rsc", variant), silent,
                      [](Geo::IGeoInputStream& s, uint64_t) { return Enlighten::ReadRadSystemCore(s); });
}

bool ReadGIRGBXTextureFile(Geo::GeoRGBXTexture*& out, const core::string& folder, const Hash128& hash, bool silent)
{
    return ReadGIFile(out, folder, hash, "rgb", silent,
                      [](Geo::IGeoInputStream& s, uint64_t) -> Geo::GeoRGBXTexture*
                      {
                          Geo::GeoRGBXTexture* texture = Enlighten::CreateRGBXTexture();
                          // Until it is returned, the texture belongs to this callback alone, so a
                          // failed load has to release it here.
                          if (texture != nullptr && !texture->Load(s, -1))
                          {
                              Enlighten::ReleaseRGBXTexture(texture);
                              return nullptr;
                          }
                          return texture;
                      });
}

bool ReadGITexelIdMapFile(TexelIdMap*& out, const core::string& folder, const Hash128& hash, bool silent)
{
    return ReadGIFile(out, folder, hash, "ecm", silent,
                      [](Geo::IGeoInputStream& s, uint64_t size) -> TexelIdMap*
                      {
                          // ReadTexelIdMap may fail after allocating pixels; destroying the whole
                          // map covers that case as well as a rejected header.
                          TexelIdMap* map = CreateTexelIdMap(0, 0);
                          if (!ReadTexelIdMap(*map, s, size))
                          {
                              DestroyTexelIdMap(map);
                              return nullptr;
                          }
                          return map;
                      });
}

bool ReadGIRadProbeSetCoreFile(Enlighten::RadProbeSetCore*& out, const core::string& folder, const Hash128& hash,
                               int variant, bool silent)
{
    return ReadGIFile(out, folder, hash, VariantExtension("rpc", variant), silent,
                      [](Geo::IGeoInputStream& s, uint64_t) { return Enlighten::ReadRadProbeSetCore(s); });
}

bool ReadGIProbeSetPositionsFile(ProbeSetPositions*& out, const core::string& folder, const Hash128& hash, bool silent)
{
    return ReadGIFile(out, folder, hash, "pos", silent,
                      [](Geo::IGeoInputStream& s, uint64_t size) -> ProbeSetPositions*
                      {
                          // Layout: a 32-bit count, then that many records of four floats, 16
                          // bytes each.
                          uint32_t count = 0;
                          if (s.Read(&count, 4, 1) != 1)
                              return nullptr;
                          // A 36-byte file has 32 bytes left after the count, so a count of 2
                          // passes and a count of 3 is refused.
                          const int64_t at = s.Tell();
                          // The count is checked against the bytes left before anything is allocated.
                          if (at < 0 || static_cast<uint64_t>(at) > size ||
                              count > (size - static_cast<uint64_t>(at)) / sizeof(ProbePositionRecord))
                              return nullptr;
                          void* memory = KitAlloc(sizeof(ProbeSetPositions), "ProbeSetPositions");
                          if (memory == nullptr)
                              return nullptr;
                          // Constructed in kit memory with placement new, so it must be destroyed
                          // by an explicit destructor call followed by GeoAlignedFree, here and in
                          // ProbeSetData::Release.
                          ProbeSetPositions* positions = new (memory) ProbeSetPositions();
                          // The elements can stay uninitialized because the read below must fill
                          // all of them or the object is thrown away.
                          positions->positions.resize_uninitialized(count);
                          if (count != 0 &&
                              s.Read(positions->positions.data(), sizeof(ProbePositionRecord), count) != count)
                          {
                              // The destructor runs first to give back the array's own storage;
                              // freeing the outer block alone would leak it.
                              positions->~ProbeSetPositions();
                              Geo::GeoAlignedFree(positions, "ProbeSetPositions");
                              return nullptr;
                          }
                          return positions;
                      });
}

// ---- Load requests ----
bool LoadSystemInputWorkspace(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map)
{
    return LoadInto(map, hash, &RadiosityData::inputWorkspace,
                    [&](auto& r) { return ReadGIInputWorkspaceFile(r, folder, hash, -1, false); });
}
bool LoadSystemVisibility(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map)
{
    return LoadInto(map, hash, &RadiosityData::visibilityData,
                    [&](auto& r) { return ReadGIVisibilityFile(r, folder, hash, false); });
}
bool LoadSystemMaterialData(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map)
{
    return LoadInto(map, hash, &RadiosityData::materialData,
                    [&](auto& r) { return ReadGIMaterialDataFile(r, folder, hash, false); });
}
bool LoadSystemRadSystemCore(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map)
{
    return LoadInto(map, hash, &RadiosityData::radSystemCore,
                    [&](auto& r) { return ReadGIRadSystemCoreFile(r, folder, hash, -1, false); });
}
bool LoadSystemRGBXTexture(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map)
{
    return LoadInto(map, hash, &RadiosityData::rgbxTexture,
                    [&](auto& r) { return ReadGIRGBXTextureFile(r, folder, hash, false); });
}
bool LoadSystemTexelIdMap(const core::string& folder, const Hash128& hash, GIHashMap<RadiosityData>& map)
{
    return LoadInto(map, hash, &RadiosityData::texelIdMap,
                    [&](auto& r) { return ReadGITexelIdMapFile(r, folder, hash, false); });
}
bool LoadProbeSetCore(const core::string& folder, const Hash128& hash, GIHashMap<ProbeSetData>& map)
{
    return LoadInto(map, hash, &ProbeSetData::core,
                    [&](auto& r) { return ReadGIRadProbeSetCoreFile(r, folder, hash, -1, false); });
}
bool LoadProbeSetPositions(const core::string& folder, const Hash128& hash, GIHashMap<ProbeSetData>& map)
{
    return LoadInto(map, hash, &ProbeSetData::positions,
                    [&](auto& r) { return ReadGIProbeSetPositionsFile(r, folder, hash, false); });
}

// ---- Records ----
bool RadiosityData::CreateBuffers()
{
    // These three inputs supply the sizes and contents of the buffers, so they have to be loaded
    // first. Visibility, RGBX texture and texel ids aren't needed here.
    if (radSystemCore == nullptr || materialData == nullptr || inputWorkspace == nullptr)
        return false;
    // The kit reports the size, this code supplies the memory, and the kit builds the object
    // inside it. The same pattern follows for the albedo and emissive buffers.
    const size_t workspaceSize = Enlighten::CalcDynamicMaterialWorkspaceSize(materialData);
    dynamicMaterialWorkspace =
        Enlighten::CreateDynamicMaterialWorkspace(materialData, KitAlloc(workspaceSize, "DynamicMaterialWorkspace"));
    albedoBuffer = Enlighten::CreateAlbedoBuffer(
        inputWorkspace, KitAlloc(Enlighten::CalcAlbedoBufferSize(inputWorkspace), "AlbedoBuffer"));
    emissiveBuffer = Enlighten::CreateEmissiveBuffer(
        inputWorkspace, KitAlloc(Enlighten::CalcEmissiveBufferSize(inputWorkspace), "EmissiveBuffer"));
    int32_t width = 0, height = 0;
    Enlighten::GetTextureSize(radSystemCore, 1, width, height);
    // Texture data from an earlier call is dropped before the new size is allocated.
    Geo::GeoAlignedFree(albedoTextureData, "AlbedoTextureData");
    Geo::GeoAlignedFree(emissiveTextureData, "EmissiveTextureData");
    // Four bytes per texel for each of the two textures: 64 by 32 gives 8192 bytes.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    albedoTextureData = static_cast<uint8_t*>(KitAlloc(bytes, "AlbedoTextureData"));
    emissiveTextureData = static_cast<uint8_t*>(KitAlloc(bytes, "EmissiveTextureData"));
    // Both textures start out as zeros instead of leftover memory; the null tests keep memset away
    // from a failed allocation.
    if (albedoTextureData != nullptr)
        memset(albedoTextureData, 0, bytes);
    if (emissiveTextureData != nullptr)
        memset(emissiveTextureData, 0, bytes);
    // False if any one of the five is missing. Those that were created stay in the record, so
    // ReleaseBuffers is still needed after a failure.
    return albedoTextureData != nullptr && emissiveTextureData != nullptr && dynamicMaterialWorkspace != nullptr &&
           albedoBuffer != nullptr && emissiveBuffer != nullptr;
}

void RadiosityData::ReleaseBuffers()
{
    // Each block was allocated at its record's own address.
    Geo::GeoAlignedFree(dynamicMaterialWorkspace, "DynamicMaterialWorkspace");
    Geo::GeoAlignedFree(albedoBuffer, "AlbedoBuffer");
    Geo::GeoAlignedFree(emissiveBuffer, "EmissiveBuffer");
    Geo::GeoAlignedFree(albedoTextureData, "AlbedoTextureData");
    Geo::GeoAlignedFree(emissiveTextureData, "EmissiveTextureData");
    // Cleared because the record can live on: CreateBuffers frees the texture pointers it finds,
    // and a stale one would be freed twice.
    dynamicMaterialWorkspace = nullptr;
    albedoBuffer = nullptr;
    emissiveBuffer = nullptr;
    albedoTextureData = nullptr;
    emissiveTextureData = nullptr;
}

void RadiosityData::Release()
{
    // Objects made by the kit's readers go back through the kit's matching release functions, not
    // through GeoAlignedFree.
    Enlighten::ReleaseInputWorkspace(inputWorkspace);
    Enlighten::ReleasePrecomputedVisibility(visibilityData);
    Enlighten::ReleaseRadSystemCore(radSystemCore);
    Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(materialData);
    Enlighten::ReleaseRGBXTexture(rgbxTexture);
    DestroyTexelIdMap(texelIdMap);
    inputWorkspace = nullptr;
    visibilityData = nullptr;
    radSystemCore = nullptr;
    materialData = nullptr;
    rgbxTexture = nullptr;
    texelIdMap = nullptr;
    // The working buffers are freed too, so the record ends up with every pointer null and can be
    // filled again.
    ReleaseBuffers();
}

void ProbeSetData::Release()
{
    Enlighten::ReleaseRadProbeSetCore(core);
    core = nullptr;
    if (positions != nullptr)
    {
        // Mirrors the placement new in ReadGIProbeSetPositionsFile: destructor first, then the
        // block, with the same description string.
        positions->~ProbeSetPositions();
        Geo::GeoAlignedFree(positions, "ProbeSetPositions");
        positions = nullptr;
    }
}

void GIDataStore::CommitPending()
{
    // AppendAll empties the source set. A hash that was already active is no problem, as the
    // target drops duplicates on its next sorted read.
    AppendAll(activeSystems, newSystems);
    AppendAll(activeProbeSets, newProbeSets);
}

// Pass a hash stored outside this store: erasing the map node destroys its key, and `hash` is read
// again for the two sets afterwards.
void GIDataStore::RemoveSystem(const Hash128& hash)
{
    // Release has to come before Erase, which would discard the only pointers to the loaded
    // objects. An unknown hash simply skips this step.
    if (RadiosityData* data = systems.Find(hash))
        data->Release();
    systems.Erase(hash);
    // Erased from both sets, since the system may be active already or still waiting for
    // CommitPending.
    activeSystems.Erase(hash);
    newSystems.Erase(hash);
}

void GIDataStore::RemoveProbeSet(const Hash128& hash)
{
    if (ProbeSetData* data = probeSets.Find(hash))
        data->Release();
    probeSets.Erase(hash);
    activeProbeSets.Erase(hash);
    newProbeSets.Erase(hash);
}

void GIDataStore::Clear()
{
    // All records release their objects before the maps are destroyed; dropping the nodes alone
    // would free none of it.
    for (auto& entry : systems)
        entry.second.Release();
    for (auto& entry : probeSets)
        entry.second.Release();
    systems.Destroy();
    probeSets.Destroy();
    activeSystems.Clear();
    newSystems.Clear();
    activeProbeSets.Clear();
    newProbeSets.Clear();
}
