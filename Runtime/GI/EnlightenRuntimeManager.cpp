/*
 * Runs realtime global illumination: it loads precomputed system and probe set data, feeds it to
 * the kit's update manager and passes the results to lightmap textures and light probes.
 * ApplySceneMapping turns the scene mapping into target hashes, and the Sync methods add and
 * remove the difference. Update, installed as a player loop step, then sends albedo, steps the
 * radiosity and uploads changed atlases. Radiosity hashes key the loaded data, GUIDs key what runs
 * in the kit, and m_GuidToHash links the two. The kit works on pointers into this data, so it is
 * flushed before such memory is moved or dropped.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Assets/Scene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Utilities/Identifiers.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/GI/GIKitAdapters.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>

namespace
{
// Null outside the span between InitGIModule and CleanupGIModule, so users of
// GetEnlightenRuntimeManager must test it.
EnlightenRuntimeManager* g_Manager = nullptr;
// The format wanted now. The manager keeps the one it was built with in m_OutputFormatInUse, and a
// difference between them triggers a rebuild.
int32_t g_IrradianceOutputFormat = kTexFormatRGBA32;

// Word 0 goes to a and word 1 to b. FromGeoGuid must keep the same order, because GUIDs read from
// a core are converted back to address the running system.
Geo::GeoGuid ToGeoGuid(const Hash128& h)
{
    Geo::GeoGuid guid;
    guid.a = Hash128Word(h, 0);
    guid.b = Hash128Word(h, 1);
    return guid;
}

Hash128 FromGeoGuid(const Geo::GeoGuid& guid)
{
    return MakeHash128(guid.a, guid.b);
}

core::string HashText(const Hash128& h)
{
    return Hash128ToString(h.bytes);
}

void LogErrorText(const core::string& text)
{
    ErrorString(text.c_str());
}

// The pointer leads into the current LightmapSettings object, so it is fetched afresh where needed
// and not stored. Without settings it is null.
EnlightenSceneMapping* GetSceneMapping()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

bool RealtimeLightmapsEnabled()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr && settings->GetGISettings().m_EnableRealtimeLightmaps;
}

int32_t CurrentLightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightmapsMode() : kNonDirectionalLightmapsMode;
}

// Atlas records store instance IDs and not pointers, so a texture destroyed elsewhere shows up
// here as null. ID 0 and objects of another type give null as well.
Texture2D* TextureOf(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDToObjectNoLoad(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

// Null when the texture has no CPU image or an empty one; callers then have nowhere to write.
uint8_t* PixelsOf(Texture2D* texture)
{
    SharedTextureData* data = texture != nullptr ? texture->GetCPUImage() : nullptr;
    return data != nullptr && data->GetDataSize() != 0 ? data->GetData() : nullptr;
}

void GIUpdateStep()
{
    if (g_Manager != nullptr)
        g_Manager->Update();
}

// Without lightmap settings both sets stay empty, which makes the following sync take everything
// out of the kit.
void BuildTargets(GIHashSet<Hash128>& systems, GIHashSet<Hash128>& probeSets)
{
    if (EnlightenSceneMapping* mapping = GetSceneMapping())
    {
        for (const EnlightenSystemInformation& system : mapping->m_Systems)
            systems.Add(system.radiositySystemHash);
        for (const SerializedHash128& hash : mapping->m_Probesets)
            probeSets.Add(hash);
    }
}
} // namespace

// "Levels/Town.scene" gives "Levels/GI/Town", and "/Town.scene" gives "/GI/Town". A path without a
// slash gets a relative "GI" folder.
core::string MakeSceneGIDataFolder(const core::string& scenePath)
{
    core::string path = scenePath;
    // Trailing slashes would leave an empty last component. One character is kept so that "/"
    // itself survives.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    core::string parent;
    if (slash != core::string::npos)
    {
        // Skips doubled slashes: in "a//b" the last slash is at 2 and end moves to 1, so the
        // parent is "a".
        size_t end = slash;
        while (end > 0 && path[end - 1] == '/')
            --end;
        parent = end == 0 ? core::string("/") : path.substr(0, end);
    }
    return AppendPathName(AppendPathName(parent, "GI"), DeletePathNameExtension(GetLastPathNameComponent(path)));
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return g_Manager;
}

int32_t GetGIIrradianceOutputFormat()
{
    return g_IrradianceOutputFormat;
}

bool UsesHDROutput()
{
    return g_IrradianceOutputFormat == kTexFormatRGB9e5Float;
}

// Also registered as the callback for graphics device set-up. It changes only the global; the
// running manager picks the change up in its next Update through NeedsUpdateManagerRecreate.
void UpdateGIOutputFormat()
{
    g_IrradianceOutputFormat =
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] ? kTexFormatRGB9e5Float : kTexFormatRGBA32;
}

EnlightenRuntimeManager::EnlightenRuntimeManager() : m_ProcessorCount(GetProcessorCount()) {}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The probes were given a pointer into m_ProbeCoefficients, which goes away with this object,
    // so they have to let go of it first.
    if (LightProbes* probes = GetCurrentLightProbes())
        probes->SetRealtimeCoefficients(nullptr, 0);
    ClearAll();
    if (m_UpdateManager != nullptr)
    {
        // ClearAll has to run before this, while the manager still exists to take its systems out.
        // The data store is cleared last, once no worker can read from it.
        m_UpdateManager->StopWorker();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    TARVO_FREE(kMemGI, m_EnvironmentBuffer);
    TARVO_FREE(kMemGI, m_LightFalloffTable);
    m_DataStore.Clear();
}

// Empties the kit, the data store, the queues and the atlases but keeps the update manager itself,
// so another scene can be applied afterwards.
void EnlightenRuntimeManager::ClearAll()
{
    // Data that never made it into the kit is not listed in m_SystemSet, so the sync with an empty
    // target below would pass it by.
    DropInactiveSystemData();
    GIHashSet<Hash128> empty(kMemTempAlloc);
    dynamic_array<GIProbeSetLayoutEntry> noLayout(kMemTempAlloc);
    SyncSystems(empty, true);
    SyncProbeSets(empty, true, noLayout);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->UpdateRadiosity();
        ++m_UpdateStepCounter;
    }
    m_AlbedoRenderQueue.clear();
    m_AlbedoIssueQueue.clear();
    // The hashes are copied first because ReleaseAtlas erases from m_Atlases, which must not
    // happen while looping over it. An atlas whose use count is still above zero survives this
    // with an error message.
    dynamic_array<Hash128> atlases(kMemTempAlloc);
    for (auto& entry : m_Atlases)
        atlases.push_back(entry.first);
    for (const Hash128& hash : atlases)
        ReleaseAtlas(hash);
    m_LightSet.Clear();
    m_EnvironmentHash = Hash128();
}

int32_t EnlightenRuntimeManager::GetRealtimeGIWorkerCount() const
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const int usage = settings != nullptr ? settings->GetCurrentTierSettings().realtimeGICPUUsage : 0;
    // The :: selects the free function of the same name, which this member would otherwise hide.
    // Missing graphics settings count as usage 0.
    return ::GetRealtimeGIWorkerCount(m_ProcessorCount, usage);
}

// Compares the three values that CreateUpdateManager bakes into the manager's properties: thread
// count, irradiance format and directional mode. They are handed over at creation, so a change in
// one of them means building a new manager.
bool EnlightenRuntimeManager::NeedsUpdateManagerRecreate() const
{
    return GetRealtimeGIWorkerCount() != m_WorkerCount || g_IrradianceOutputFormat != m_OutputFormatInUse ||
           CurrentLightmapsMode() != m_LightmapsModeInUse;
}

// Passes false for dropData, so the loaded data stays in the store and CreateUpdateManager can add
// the same systems again without reading files.
void EnlightenRuntimeManager::RemoveAllFromKit()
{
    GIHashSet<Hash128> empty(kMemTempAlloc);
    dynamic_array<GIProbeSetLayoutEntry> noLayout(kMemTempAlloc);
    SyncSystems(empty, false);
    SyncProbeSets(empty, false, noLayout);
}

// Replaces the update manager while keeping the loaded data. Systems and probe sets leave the old
// manager first and are added to the new one from the store's active sets. If creation fails,
// m_UpdateManager stays null and Update does nothing until ApplySceneMapping tries again.
void EnlightenRuntimeManager::CreateUpdateManager()
{
    RemoveAllFromKit();
    if (m_UpdateManager != nullptr)
    {
        // Pending work is finished and the worker stopped before the manager is released, so no
        // thread is left running on it.
        m_UpdateManager->FlushAndWait();
        m_UpdateManager->StopWorker();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    m_LightSet.Clear();
    m_EnvironmentHash = Hash128();

    Enlighten::UpdateManagerProperties properties;
    properties.irradianceFormat = UsesHDROutput() ? Enlighten::kSolutionHdr : Enlighten::kSolutionRgbm;
    properties.directional = CurrentLightmapsMode() == kDirectionalLightmapsMode ? 1 : 0;
    // Remembered for NeedsUpdateManagerRecreate. If these three were not brought up to date here,
    // Update would rebuild the manager on each call.
    m_OutputFormatInUse = g_IrradianceOutputFormat;
    m_LightmapsModeInUse = CurrentLightmapsMode();
    m_WorkerCount = GetRealtimeGIWorkerCount();
    properties.threadGroup = TARVO_NEW(HLRTThreadGroup, kMemGI)(m_WorkerCount);
    properties.maxProbeSetsPerUpdate = 1;
    properties.commandBufferPages = 4;
    properties.updateCounterStart = -1;
    m_UpdateManager = HLRTManager::Create(properties);
    if (m_UpdateManager == nullptr)
    {
        // No manager took over the thread group, so the reference made above is given up here.
        properties.threadGroup->Release();
        return;
    }
    // Forced, because the stored properties may equal the settings although the new manager has
    // not been told them.
    UpdateSystemProperties(true);

    dynamic_array<GIProbeSetLayoutEntry> layout(kMemTempAlloc);
    BuildProbeSetLayout(layout);
    GIHashSet<Hash128> systems(kMemTempAlloc), probeSets(kMemTempAlloc);
    // The store's active set is the source, since RemoveAllFromKit has just emptied m_SystemSet.
    for (const Hash128* it = m_DataStore.activeSystems.begin(); it != m_DataStore.activeSystems.end(); ++it)
        systems.Add(*it);
    for (const Hash128* it = m_DataStore.activeProbeSets.begin(); it != m_DataStore.activeProbeSets.end(); ++it)
        probeSets.Add(*it);
    SyncSystems(systems, false);
    SyncProbeSets(probeSets, false, layout);
}

// Pushes the lighting settings to the kit only when one of them changed, or when forced. Without
// lightmap settings the three scales count as 1.
void EnlightenRuntimeManager::UpdateSystemProperties(bool force)
{
    float bounce = 1.0f, indirect = 1.0f, threshold = 1.0f;
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        const GISettings& gi = settings->GetGISettings();
        bounce = gi.m_BounceScale;
        indirect = gi.m_IndirectOutputScale;
        threshold = gi.m_TemporalCoherenceThreshold;
    }
    Enlighten::SystemProperties& p = m_SystemProperties;
    // Exact float comparison works here because the stored values are plain copies of the
    // settings. A bounce scale going from 1.0 to 1.5 gets past this test once, and the next call
    // returns early.
    if (!force && p.bounceScale == bounce && p.indirectOutputScale == indirect &&
        p.temporalCoherenceThreshold == threshold && (p.flags & 0x80) == 0 && p.state == 2)
        return;
    p.minimumUpdateInterval = 0.2f;
    p.flags = static_cast<uint16_t>(p.flags & ~0x80);
    p.bounceScale = bounce;
    p.indirectOutputScale = indirect;
    p.temporalCoherenceThreshold = threshold;
    p.state = 2;
    // Without a manager the values are only stored; CreateUpdateManager sends them later with
    // force.
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->SetSystemPropertiesOfAll(p);
        m_UpdateManager->SetUpdateCounterOfAll(-1);
    }
}

// The handle decides only the folder to load from. Which systems and probe sets are wanted comes
// from the current lightmap settings, read in ApplySceneMapping.
void EnlightenRuntimeManager::LoadSceneGIData(int32_t sceneHandle)
{
    core::string path;
    if (TarvoScene* scene = GetSceneManager().GetSceneByHandle(sceneHandle))
    {
        const int32_t index = scene->GetBuildIndex();
        BuildSettings* build = GetBuildSettingsPtr();
        // The path in the build settings is preferred; a scene with build index -1, or a missing
        // build settings object, falls back to the scene's own path. An unknown handle leaves the
        // path empty, and the mapping is still applied.
        path = index == -1 || build == nullptr ? scene->GetPath() : build->GetScenePathAt(index);
    }
    ApplySceneMapping(MakeSceneGIDataFolder(path));
}

// Lists where each probe set's run starts in the coefficient array. When a hash occurs more than
// once, the first record wins. Without light probes the layout is empty.
void EnlightenRuntimeManager::BuildProbeSetLayout(dynamic_array<GIProbeSetLayoutEntry>& layout) const
{
    layout.clear();
    LightProbes* probes = GetCurrentLightProbes();
    if (probes == nullptr)
        return;
    for (const LightProbeSetRecord& record : probes->GetProbeSets())
    {
        bool present = false;
        for (const GIProbeSetLayoutEntry& e : layout)
            present = present || e.hash == record.hash;
        if (!present)
            layout.push_back({record.hash, record.offset, record.count});
    }
}

// Brings the kit in line with the current scene mapping. The order matters: data is loaded before
// it is added, the coefficient array gets its final size before probe sets receive pointers into
// it, and textures are published after the added systems have created them.
void EnlightenRuntimeManager::ApplySceneMapping(const core::string& folder)
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    GIHashSet<Hash128> systemTargets(kMemTempAlloc), probeTargets(kMemTempAlloc);
    BuildTargets(systemTargets, probeTargets);
    LoadMissingSystemData(folder, systemTargets);
    LoadMissingProbeSetData(folder, probeTargets);

    LightProbes* probes = GetCurrentLightProbes();
    const int32_t probeCount = probes != nullptr ? probes->GetProbeCount() : 0;
    dynamic_array<GIProbeSetLayoutEntry> layout(kMemTempAlloc);
    BuildProbeSetLayout(layout);
    // Order and offsets count as well as content: runs A at 0 and B at 10 differ from B at 0 and A
    // at 5, because each running set holds a pointer that depends on its first probe.
    bool layoutChanged = layout.size() != m_ProbeLayout.size();
    for (size_t i = 0; !layoutChanged && i < layout.size(); ++i)
        layoutChanged = !(layout[i].hash == m_ProbeLayout[i].hash) ||
                        layout[i].firstProbe != m_ProbeLayout[i].firstProbe ||
                        layout[i].count != m_ProbeLayout[i].count;
    if (static_cast<size_t>(probeCount) != m_ProbeCoefficients.size() || layoutChanged ||
        !EqualContent(probeTargets, m_DataStore.activeProbeSets))
    {
        // Running probe sets write through pointers into the array: all leave the kit before it
        // moves and come back with new pointers below.
        GIHashSet<Hash128> empty(kMemTempAlloc);
        SyncProbeSets(empty, false, layout);
        ResizeProbeOutput(probeCount);
        m_ProbeLayout = layout;
    }

    // Null on the first scene, or when an earlier creation failed, so each applied scene gives it
    // another try.
    if (m_UpdateManager == nullptr)
        CreateUpdateManager();
    // With dropData set, data of systems that left the kit is removed from the store too. Systems
    // wanted before and now are left running.
    SyncSystems(systemTargets, true);
    SyncProbeSets(probeTargets, true, layout);

    m_DataStore.CommitPending();
    // SyncSystems goes by m_SystemSet, so it cannot see data that was loaded but failed to enter
    // the kit. This sweep removes what is left over, collecting first because removal changes the
    // container being looped over.
    dynamic_array<Hash128> drop(kMemTempAlloc);
    for (auto& entry : m_DataStore.systems)
        if (!systemTargets.Contains(entry.first))
            drop.push_back(entry.first);
    for (const Hash128& hash : drop)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->FlushAndWait();
        m_DataStore.RemoveSystem(hash);
    }
    drop.clear();
    for (auto& entry : m_DataStore.probeSets)
        if (!probeTargets.Contains(entry.first))
            drop.push_back(entry.first);
    for (const Hash128& hash : drop)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->FlushAndWait();
        m_DataStore.RemoveProbeSet(hash);
    }

    // The array may have been reallocated above, so the probes get its address and size anew each
    // time.
    if (probes != nullptr)
        probes->SetRealtimeCoefficients(m_ProbeCoefficients.data(), static_cast<int32_t>(m_ProbeCoefficients.size()));
    if (RealtimeLightmapsEnabled())
    {
        RefreshAllAlbedo();
        memset(m_EnvironmentHash.bytes, 0xFF, sizeof(m_EnvironmentHash.bytes));
    }
    // Comes last because the atlas textures it looks up are made while systems are added.
    PublishOutputs();
}

// Throws the old coefficients away and starts with default ones. Probe sets must be out of the kit
// beforehand, since their output pointers lead into the old block. A negative count gives an empty
// array.
void EnlightenRuntimeManager::ResizeProbeOutput(int32_t count)
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    m_ProbeCoefficients.clear_dealloc();
    m_ProbeCoefficients.resize_initialized(static_cast<size_t>(std::max(count, 0)), SphericalHarmonicsL2());
}

// Reads the parts of each system that the store does not hold yet. A system is marked as new only
// when its core, its texture and its texel map all loaded; a failure in another part is logged but
// does not take that mark away.
void EnlightenRuntimeManager::LoadMissingSystemData(const core::string& folder, GIHashSet<Hash128>& targets)
{
    for (const Hash128* it = targets.begin(); it != targets.end(); ++it)
    {
        const Hash128 hash = *it;
        if (m_DataStore.systems.Find(hash) != nullptr)
            continue;
        bool ok = LoadSystemInputWorkspace(folder, hash, m_DataStore.systems);
        // The call stands to the left of && so that it runs even when the previous part failed;
        // only the overall result remembers the failure.
        ok = LoadSystemVisibility(folder, hash, m_DataStore.systems) && ok;
        if (LoadSystemRadSystemCore(folder, hash, m_DataStore.systems))
        {
            if (LoadSystemRGBXTexture(folder, hash, m_DataStore.systems) &&
                LoadSystemTexelIdMap(folder, hash, m_DataStore.systems))
                m_DataStore.newSystems.Add(hash);
            else
            {
                // Removes the core together with the other parts, so AddRemoveSystems does not
                // start a system that lacks its texture or texel map.
                m_DataStore.RemoveSystem(hash);
                ok = false;
            }
        }
        else
            ok = false;
        ok = LoadSystemMaterialData(folder, hash, m_DataStore.systems) && ok;
        if (!ok)
            LogErrorText(Format("Failed loading Enlighten system data for hash: 0x%s", HashText(hash).c_str()));
    }
}

// A failed load is not logged here. The hash remains a target, so AddRemoveProbeSets finds its
// data missing and reports it.
void EnlightenRuntimeManager::LoadMissingProbeSetData(const core::string& folder, GIHashSet<Hash128>& targets)
{
    for (const Hash128* it = targets.begin(); it != targets.end(); ++it)
    {
        const Hash128 hash = *it;
        if (m_DataStore.probeSets.Find(hash) != nullptr)
            continue;
        if (!LoadProbeSetCore(folder, hash, m_DataStore.probeSets))
            continue;
        if (LoadProbeSetPositions(folder, hash, m_DataStore.probeSets))
            m_DataStore.newProbeSets.Add(hash);
        else
            m_DataStore.RemoveProbeSet(hash);
    }
}

// Makes the kit hold exactly the targets, as far as adding succeeds. With A and B running and
// targets B and C, A is removed, C is added and B is not touched. With dropData false the data of
// A stays loaded.
void EnlightenRuntimeManager::SyncSystems(GIHashSet<Hash128>& targets, bool dropData)
{
    GIHashSetDifference<HashWithGuid> difference;
    if (Difference(m_SystemSet, targets, difference) == 0)
        return;
    AddRemoveSystems(difference);
    if (!dropData)
        return;
    // Data is removed only after AddRemoveSystems has taken the system out, and after the worker
    // has gone idle, since the kit was given pointers to it.
    for (const HashWithGuid& item : difference.toRemove)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->FlushAndWait();
        m_DataStore.RemoveSystem(item.key);
    }
}

// Works like SyncSystems, with the layout passed on so that each added set finds its run in the
// coefficient array.
void EnlightenRuntimeManager::SyncProbeSets(GIHashSet<Hash128>& targets, bool dropData,
                                            const dynamic_array<GIProbeSetLayoutEntry>& layout)
{
    GIHashSetDifference<HashWithGuid> difference;
    if (Difference(m_ProbeSetSet, targets, difference) == 0)
        return;
    AddRemoveProbeSets(difference, layout);
    if (!dropData)
        return;
    for (const HashWithGuid& item : difference.toRemove)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->FlushAndWait();
        m_DataStore.RemoveProbeSet(item.key);
    }
}

// Removal cleans up the local tables even without an update manager, while adding needs one. A
// system that fails is logged and skipped, and as it stays out of m_SystemSet, the next sync tries
// it again.
void EnlightenRuntimeManager::AddRemoveSystems(GIHashSetDifference<HashWithGuid>& difference)
{
    HLRTManager* um = m_UpdateManager;
    bool changed = false;
    // The worker attaches solution spaces: read them once it is idle.
    if (um != nullptr && !difference.toRemove.empty())
        um->FlushAndWait();
    for (const HashWithGuid& item : difference.toRemove)
    {
        if (AtlasedSystem** system = m_Systems.Find(item.guid))
        {
            if (um != nullptr)
            {
                // The solution space is fetched and released while the system still exists; after
                // RemoveSystem the pointer to the system must not be used.
                Enlighten::CpuSolutionSpace* space = (*system)->GetSolutionSpace();
                um->ReleaseSolutionSpaces(&space, 1);
                um->RemoveSystem(ToGeoGuid(item.guid), 0);
            }
        }
        m_GuidToHash.Erase(item.guid);
        m_Systems.Erase(item.guid);
        m_SystemSet.Erase(item.key);
        changed = true;
    }
    if (um == nullptr)
        return;
    EnlightenSceneMapping* mapping = GetSceneMapping();
    for (const Hash128& hash : difference.toAdd)
    {
        const core::string text = HashText(hash);
        RadiosityData* data = m_DataStore.systems.Find(hash);
        if (data == nullptr || data->radSystemCore == nullptr)
        {
            LogErrorText(Format("Error adding Enlighten system data: %s. RadiosityData is missing.", text.c_str()));
            continue;
        }
        // The GUID comes from the loaded core, and the mapping is then searched with it. Hash and
        // GUID are kept as a pair from here on, because removal needs both.
        const Hash128 guid = FromGeoGuid(data->radSystemCore->systemId);
        // Where the output goes must lie inside the atlas (offsets and sizes come from files).
        const EnlightenSystemInformation* info = mapping != nullptr ? mapping->GetSystemInformation(guid) : nullptr;
        const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping->GetSystemAtlas(info) : nullptr;
        if (atlas != nullptr)
        {
            // Held in 64 bits so that an offset plus a width cannot overflow in the test below.
            // The limit of 16384 keeps the row size at 65536 bytes or less.
            const int64_t size = atlas->atlasSize;
            const Geo::GeoRGBXTexture* rgb = data->rgbxTexture;
            // In an atlas of 1024, a width of 128 fits at offset 896 (1024 in total) but not at
            // 900 (1028). The stored texture is tested too, because RegisterSystemOutput copies it
            // to the same offset.
            const bool inside = info->atlasOffsetX >= 0 && info->atlasOffsetY >= 0 && size > 0 && size <= 16384 &&
                                info->atlasOffsetX + int64_t(data->radSystemCore->width) <= size &&
                                info->atlasOffsetY + int64_t(data->radSystemCore->height) <= size &&
                                (rgb == nullptr || (info->atlasOffsetX + int64_t(rgb->GetWidth()) <= size &&
                                                    info->atlasOffsetY + int64_t(rgb->GetHeight()) <= size));
            if (!inside)
            {
                LogErrorText(
                    Format("Error adding Enlighten system %s: Its output does not fit its atlas.", text.c_str()));
                continue;
            }
        }
        Enlighten::CpuSystem* allocated = um->AllocateSystem(data->inputWorkspace, data->visibilityData, 1);
        if (allocated == nullptr)
        {
            LogErrorText(Format("Error adding Enlighten system %s: Failed to allocate system.", text.c_str()));
            continue;
        }
        AtlasedSystem* system = static_cast<AtlasedSystem*>(allocated);
        // The IDs must agree because later commands and the removal address the system by this
        // GUID; with another ID they would miss it.
        if (ToGeoGuid(guid) != system->GetId() || !um->AddSystem(system))
        {
            // Never added: destroyed here (a removal by GUID would take a running system with it).
            system->~AtlasedSystem();
            Geo::GeoAlignedFree(system, "AtlasedSystem");
            LogErrorText(Format("Error adding Enlighten system %s: Failed to add system to manager.", text.c_str()));
            continue;
        }
        changed = true;
        Enlighten::IGpuTexture* outputs[2] = {nullptr, nullptr};
        const int32_t colorSpace = GetPlayerSettings() != nullptr ? GetPlayerSettings()->GetColorSpace() : -1;
        for (int kind = 0; kind < 2; ++kind)
        {
            // Kind 0 is irradiance and follows the HDR choice; kind 1 is directionality and keeps
            // the RGBM format in both modes.
            const int32_t format = kind == 0 && UsesHDROutput() ? Enlighten::kTextureRgb9e5 : Enlighten::kTextureRgbm8;
            // The pitch is that of the whole atlas, not of the system, so that each output row
            // lands below the previous one: 1024 texels give 4096 bytes.
            const int32_t rowPitch = atlas != nullptr ? atlas->atlasSize * 4 : 0;
            uint8_t* pixels = RegisterSystemOutput(guid, *system, kind);
            // A system without an atlas or CPU pixels gets a null output here and is still added.
            if (pixels == nullptr)
                continue;
            outputs[kind] = TarvoGPUTexture::Create(TarvoGPUTextureUpdater::Create(
                format, rowPitch, data->radSystemCore->width, data->radSystemCore->height, pixels, colorSpace, kind));
        }
        Enlighten::CpuSolutionSpace* space = um->AllocateSolutionSpace(
            data->radSystemCore, outputs, UsesHDROutput() ? Enlighten::kSolutionHdr : Enlighten::kSolutionRgbm);
        if (space == nullptr)
        {
            // No solution space took the outputs over, so they are released here. The system
            // itself stays registered, without a space.
            for (Enlighten::IGpuTexture* output : outputs)
                if (output != nullptr)
                    output->Release();
            LogErrorText(
                Format("Error adding Enlighten system %s: Failed to allocate system solution space.", text.c_str()));
        }
        else
            um->SetSystemSolutionSpace(system, space);
        um->EnqueueCommand(new Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>(
            ToGeoGuid(guid), &Enlighten::BaseSystem::SetEnvironmentId, ToGeoGuid(m_EnvironmentGuid)));
        m_SystemSet.Add({hash, guid});
        m_Systems.InsertUnique(guid, system);
        m_GuidToHash.InsertUnique(guid, hash);
        // A new system has no albedo yet. Queueing its GUID makes the next working Update build
        // the buffers and send them.
        m_AlbedoRenderQueue.push_back(guid);
    }
    if (changed)
        um->SetUpdateCounterOfAll(-1);
}

// Points the system at its shared atlas record, creates missing textures and returns the address
// of the system's first texel, or null when there is no atlas or no CPU image. AddRemoveSystems
// must have checked the offsets before, since nothing here tests them again.
uint8_t* EnlightenRuntimeManager::RegisterSystemOutput(const Hash128& systemGuid, AtlasedSystem& system, int kind)
{
    EnlightenSceneMapping* mapping = GetSceneMapping();
    const EnlightenSystemInformation* info = mapping != nullptr ? mapping->GetSystemInformation(systemGuid) : nullptr;
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping->GetSystemAtlas(info) : nullptr;
    if (atlas == nullptr)
    {
        system.atlas = nullptr;
        return nullptr;
    }
    AtlasTextureRecord* record = nullptr;
    // Systems with the same atlas hash share one record, so only the first of them has to create
    // the textures.
    if (AtlasTextureRecord** found = m_Atlases.Find(atlas->atlasHash))
    {
        record = *found;
        record->useCount.fetch_add(1);
    }
    else
    {
        record = TARVO_NEW(AtlasTextureRecord, kMemGI)();
        record->secondUseCount.store(1);
        record->secondUseCount.fetch_sub(1);
        m_Atlases.InsertUnique(atlas->atlasHash, record);
    }
    const int index = kind == 1 ? 1 : 0;
    // True for a new record and also when the texture was destroyed in the meantime. The dirty
    // flag makes Update send the new texture to the device.
    if (TextureOf(record->textures[index]) == nullptr)
    {
        Texture2D* texture = BuildSystemTexture(atlas->atlasSize, atlas->atlasSize,
                                                index == 0 ? kGITextureIrradiance : kGITextureDirectionality);
        record->textures[index] = texture != nullptr ? texture->GetInstanceID() : 0;
        record->dirty[index] = true;
        record->uploaded[index] = false;
    }
    if (kind == 1)
    {
        // The third texture is not written by the kit: its content is copied below from the data
        // loaded with the system.
        if (TextureOf(record->textures[2]) == nullptr)
        {
            Texture2D* texture = BuildSystemTexture(atlas->atlasSize, atlas->atlasSize, kGITextureDirectionality);
            record->textures[2] = texture != nullptr ? texture->GetInstanceID() : 0;
        }
        RadiosityData* data = nullptr;
        if (Hash128* hash = m_GuidToHash.Find(systemGuid))
            data = m_DataStore.systems.Find(*hash);
        // While a system is being added, its GUID is not in m_GuidToHash yet, because
        // AddRemoveSystems inserts it after this call. The store is therefore searched for the
        // core with this GUID.
        for (auto& entry : m_DataStore.systems)
            if (data == nullptr && entry.second.radSystemCore != nullptr &&
                FromGeoGuid(entry.second.radSystemCore->systemId) == systemGuid)
                data = &entry.second;
        uint8_t* third = PixelsOf(TextureOf(record->textures[2]));
        const Geo::GeoRGBXTexture* rgb = data != nullptr ? data->rgbxTexture : nullptr;
        // Copies row by row because an atlas row is longer than a row of the source. With an atlas
        // of 1024 and offset (896, 2), the first row starts at (2 * 1024 + 896) * 4 = 11776 bytes.
        if (third != nullptr && rgb != nullptr && rgb->GetPixels() != nullptr)
            for (int32_t y = 0; y < rgb->GetHeight(); ++y)
                memcpy(third +
                           (static_cast<size_t>(info->atlasOffsetY + y) * atlas->atlasSize + info->atlasOffsetX) * 4,
                       rgb->GetPixels() + static_cast<size_t>(y) * rgb->GetWidth() * 4,
                       static_cast<size_t>(rgb->GetWidth()) * 4);
        record->dirty[2] = true;
        record->uploaded[2] = true;
    }
    system.atlas = record;
    uint8_t* pixels = PixelsOf(TextureOf(record->textures[index]));
    if (pixels == nullptr)
        return nullptr;
    // Four bytes per texel: offset (64, 2) in an atlas of 1024 gives 8192 + 256 = 8448 bytes from
    // the start.
    return pixels + static_cast<size_t>(info->atlasOffsetY) * atlas->atlasSize * 4 +
           static_cast<size_t>(info->atlasOffsetX) * 4;
}

// Counterpart of AddRemoveSystems for probe sets. Each added set writes straight into
// m_ProbeCoefficients, so that array must already have its final size and must not move while the
// set is running.
void EnlightenRuntimeManager::AddRemoveProbeSets(GIHashSetDifference<HashWithGuid>& difference,
                                                 const dynamic_array<GIProbeSetLayoutEntry>& layout)
{
    HLRTManager* um = m_UpdateManager;
    bool changed = false;
    for (const HashWithGuid& item : difference.toRemove)
    {
        if (um != nullptr)
            um->RemoveProbeSet(ToGeoGuid(item.guid), 0);
        m_GuidToHash.Erase(item.guid);
        m_ProbeSets.Erase(item.guid);
        m_ProbeSetSet.Erase(item.key);
        changed = true;
    }
    if (um == nullptr)
        return;
    for (const Hash128& hash : difference.toAdd)
    {
        const core::string text = HashText(hash);
        ProbeSetData* data = m_DataStore.probeSets.Find(hash);
        if (data == nullptr || data->core == nullptr || data->positions == nullptr)
        {
            LogErrorText(Format("Error adding Enlighten probeset %s: Data not available.", text.c_str()));
            continue;
        }
        const GIProbeSetLayoutEntry* entry = nullptr;
        // The layout comes from the light probes. A set they do not list has no place to write to
        // and is skipped without a message.
        for (const GIProbeSetLayoutEntry& e : layout)
            if (e.hash == hash)
                entry = &e;
        if (entry == nullptr)
            continue;
        const uint32_t count = Enlighten::GetProbeCount(data->core);
        // The set's run must lie inside the coefficient array and match its core.
        Enlighten::BaseProbeSet* set = nullptr;
        // The sum is made in 64 bits so that it cannot wrap. With 50 coefficients, a run of 10
        // fits from probe 40 (50 in total) but not from 41. Its output size is then 10 * 108 =
        // 1080 bytes.
        if (entry->firstProbe >= 0 && entry->count >= 0 && static_cast<uint32_t>(entry->count) == count &&
            static_cast<uint64_t>(entry->firstProbe) + count <= m_ProbeCoefficients.size())
            set = um->AllocateProbeSet(data->core, 0, data->positions, 9,
                                       m_ProbeCoefficients.size() != 0 ? m_ProbeCoefficients[entry->firstProbe].sh
                                                                       : nullptr,
                                       static_cast<size_t>(count) * 108);
        if (set == nullptr)
        {
            LogErrorText(Format("Error adding Enlighten probe set: Failed to allocate probe set %s.", text.c_str()));
            continue;
        }
        if (!um->AddProbeSet(set))
        {
            // The manager did not take the set, so it is destroyed directly and not by a removal
            // through its GUID.
            um->DestroyProbeSet(set);
            LogErrorText(Format("Error adding Enlighten probe set: Failed to add probe set %s to update manager.",
                                text.c_str()));
            continue;
        }
        changed = true;
        const Hash128 guid = FromGeoGuid(data->core->probeSetId);
        um->EnqueueCommand(new Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid>(
            ToGeoGuid(guid), &Enlighten::BaseProbeSet::SetEnvironmentId, ToGeoGuid(m_EnvironmentGuid)));
        auto inserted = m_ProbeSets.InsertUnique(guid, GIProbeSetEntry{set, 0});
        // InsertUnique may return an entry that was already there, still holding an older pointer,
        // so the pointer is written in either case. The counter beside it is what Update compares
        // to notice new coefficients.
        inserted.first->second.probeSet = set;
        // Systems and probe sets share this one map from GUID to hash.
        m_GuidToHash.InsertUnique(guid, hash);
        m_ProbeSetSet.Add({hash, guid});
    }
    if (changed)
        um->SetUpdateCounterOfAll(-1);
}

AtlasTextureRecord* EnlightenRuntimeManager::FindAtlas(const Hash128& atlasHash)
{
    AtlasTextureRecord** found = m_Atlases.Find(atlasHash);
    return found != nullptr ? *found : nullptr;
}

// Follows the hash to the GUID, the system, its atlas record and then the texture. Index 0 is
// irradiance, 1 directionality and 2 the copied texture. Systems of one atlas give the same
// textures.
Texture2D* EnlightenRuntimeManager::GetAtlasTexture(const Hash128& radiosityHash, int index)
{
    const HashWithGuid* item = m_SystemSet.Find(radiosityHash);
    if (item == m_SystemSet.end() || index < 0 || index > 2)
        return nullptr;
    AtlasedSystem** system = m_Systems.Find(item->guid);
    if (system == nullptr || (*system)->atlas == nullptr)
        return nullptr;
    return TextureOf((*system)->atlas->textures[index]);
}

// Asks the local set and the kit as well, so a system known only to the tables here does not count
// as active.
bool EnlightenRuntimeManager::IsSystemActive(const Hash128& radiosityHash)
{
    const HashWithGuid* item = m_SystemSet.Find(radiosityHash);
    return item != m_SystemSet.end() && m_UpdateManager != nullptr &&
           m_UpdateManager->ContainsSystem(ToGeoGuid(item->guid));
}

// Frees loaded data that no running system uses. Without an update manager no system counts as
// active, so all system data goes.
void EnlightenRuntimeManager::DropInactiveSystemData()
{
    dynamic_array<Hash128> drop(kMemTempAlloc);
    for (auto& entry : m_DataStore.systems)
        if (!IsSystemActive(entry.first))
            drop.push_back(entry.first);
    if (!drop.empty() && m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    for (const Hash128& hash : drop)
        m_DataStore.RemoveSystem(hash);
}

// Callers pass a hash copied out of m_Atlases, because a reference to the key would not outlive
// the Erase at the end.
void EnlightenRuntimeManager::ReleaseAtlas(const Hash128& atlasHash)
{
    AtlasTextureRecord** found = m_Atlases.Find(atlasHash);
    if (found == nullptr)
        return;
    AtlasTextureRecord* record = *found;
    if (record->useCount.load() > 0)
    {
        // Kept: a system still writes into its textures.
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (int32_t id : record->textures)
        if (Texture2D* texture = TextureOf(id))
            DestroySingleObject(texture);
    TARVO_DELETE(record, kMemGI);
    m_Atlases.Erase(atlasHash);
}

// Gives the lightmap settings one texture triple per atlas, in the order of the mapping. An atlas
// without textures still gets a triple of black ones, so the atlases after it keep their index.
void EnlightenRuntimeManager::PublishOutputs()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    dynamic_array<LightmapTextureIDs> ids(kMemTempAlloc);
    const uint32_t black = static_cast<uint32_t>(GetBlackTextureID().m_ID);
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        LightmapTextureIDs triple = {black, black, black};
        if (atlas.firstSystemId >= 0 && static_cast<size_t>(atlas.firstSystemId) < mapping.m_Systems.size())
        {
            // One system is enough to find the textures, as the systems of an atlas share its
            // record.
            const EnlightenSystemInformation& system = mapping.m_Systems[atlas.firstSystemId];
            Texture2D* textures[3];
            for (int i = 0; i < 3; ++i)
                textures[i] = GetAtlasTexture(system.radiositySystemHash, i);
            // Only a missing irradiance texture is worth a warning; the other two fall back to
            // black quietly.
            if (textures[0] == nullptr)
                WarningString(Format("GI output for inputsystem: %s (%s) is missing.",
                                     HashText(system.inputSystemHash).c_str(),
                                     HashText(system.radiositySystemHash).c_str())
                                  .c_str());
            uint32_t* slots[3] = {&triple.lightmap, &triple.dirLightmap, &triple.shadowMask};
            for (int i = 0; i < 3; ++i)
                if (textures[i] != nullptr)
                    *slots[i] = static_cast<uint32_t>(textures[i]->GetTextureID().m_ID);
        }
        ids.push_back(triple);
    }
    settings->SetRealtimeLightmapTextureIDs(ids.data(), static_cast<int32_t>(ids.size()));
}

// Queues the running systems that are not waiting already, so none is rendered twice in one pass.
void EnlightenRuntimeManager::RefreshAllAlbedo()
{
    for (const HashWithGuid* it = m_SystemSet.begin(); it != m_SystemSet.end(); ++it)
        if (std::find(m_AlbedoRenderQueue.begin(), m_AlbedoRenderQueue.end(), it->guid) == m_AlbedoRenderQueue.end())
            m_AlbedoRenderQueue.push_back(it->guid);
}

bool EnlightenRuntimeManager::SetRendererEmission(Object*, const ColorRGBAf&)
{
    return false;
}

// Only queues the work; buffers are filled in the next working Update. Returns false when the
// renderer belongs to no running system, and true also when that system was queued before.
bool EnlightenRuntimeManager::RefreshRendererAlbedo(int32_t rendererInstanceID)
{
    EnlightenSceneMapping* mapping = GetSceneMapping();
    if (mapping == nullptr)
        return false;
    const Hash128 guid = mapping->GetInputSystemHashOfRenderer(rendererInstanceID);
    if (IsZeroHash(guid) || m_Systems.Find(guid) == nullptr)
        return false;
    if (std::find(m_AlbedoRenderQueue.begin(), m_AlbedoRenderQueue.end(), guid) == m_AlbedoRenderQueue.end())
        m_AlbedoRenderQueue.push_back(guid);
    return true;
}

// First half of the albedo update: fills the material buffers on the CPU and moves the GUID to the
// issue queue. A system removed since it was queued is no longer in m_GuidToHash and drops out
// here.
void EnlightenRuntimeManager::RenderQueuedAlbedo()
{
    for (const Hash128& guid : m_AlbedoRenderQueue)
    {
        Hash128* hash = m_GuidToHash.Find(guid);
        RadiosityData* data = hash != nullptr ? m_DataStore.systems.Find(*hash) : nullptr;
        if (data == nullptr)
            continue;
        if (data->albedoBuffer == nullptr || data->emissiveBuffer == nullptr ||
            data->dynamicMaterialWorkspace == nullptr)
        {
            // Some of the three may exist while another is missing. Releasing them first lets
            // CreateBuffers start from nothing. If it fails, the request is gone until something
            // queues the system again.
            data->ReleaseBuffers();
            if (!data->CreateBuffers())
                continue;
        }
        Enlighten::InitialiseMaterialBuffers(data->dynamicMaterialWorkspace, data->albedoBuffer, data->emissiveBuffer);
        if (std::find(m_AlbedoIssueQueue.begin(), m_AlbedoIssueQueue.end(), guid) == m_AlbedoIssueQueue.end())
            m_AlbedoIssueQueue.push_back(guid);
    }
    m_AlbedoRenderQueue.clear();
}

// Second half: sends the buffers to the kit. The command carries pointers and no copy of the
// texels, so the buffers must stay alive until the kit has finished with them.
void EnlightenRuntimeManager::IssueQueuedAlbedo()
{
    for (const Hash128& guid : m_AlbedoIssueQueue)
    {
        Hash128* hash = m_GuidToHash.Find(guid);
        RadiosityData* data = hash != nullptr ? m_DataStore.systems.Find(*hash) : nullptr;
        if (data == nullptr || data->albedoBuffer == nullptr || m_UpdateManager == nullptr)
        {
            ErrorString("Failed to issue albedo update.");
            continue;
        }
        m_UpdateManager->EnqueueCommand(
            new Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(
                ToGeoGuid(guid), &Enlighten::BaseSystem::SetAlbedoData,
                Enlighten::SystemAlbedoData{data->albedoBuffer, data->emissiveBuffer}));
    }
    // Counts passes and not systems: three queued systems raise it by one.
    if (!m_AlbedoIssueQueue.empty())
        ++m_AlbedoUpdateCounter;
    m_AlbedoIssueQueue.clear();
}

// One step of realtime lighting. Albedo and settings are handed over before UpdateRadiosity so
// that this step can use them; uploads and notifications follow it.
void EnlightenRuntimeManager::Update()
{
    if (!RealtimeLightmapsEnabled() || m_UpdateManager == nullptr)
        return;
    if (NeedsUpdateManagerRecreate())
        CreateUpdateManager();
    // The rebuild above can leave no manager, hence the second null test. A busy worker makes this
    // call skip the step and not wait; queued albedo stays for a later one.
    if (m_UpdateManager == nullptr || m_UpdateManager->IsBusy() != 0)
        return;
    RenderQueuedAlbedo();
    UpdateSystemProperties(false);
    IssueQueuedAlbedo();
    m_UpdateManager->UpdateRadiosity();
    ++m_UpdateStepCounter;
    bool probesChanged = false;
    // While outputs are disabled the dirty flags stay set, so the pending textures go out once
    // outputs are enabled again.
    if (m_OutputsEnabled)
    {
        bool uploaded = false;
        for (auto& entry : m_Atlases)
        {
            AtlasTextureRecord* record = entry.second;
            for (int i = 0; i < 3; ++i)
            {
                if (!record->dirty[i])
                    continue;
                record->dirty[i] = false;
                if (Texture2D* texture = TextureOf(record->textures[i]))
                {
                    texture->UpdateImageDataDontTouchMipmap();
                    uploaded = true;
                }
            }
        }
        for (auto& entry : m_ProbeSets)
        {
            // The kit raises no event of its own here; a counter that differs from the remembered
            // one is taken as new coefficients.
            const int32_t counter = entry.second.probeSet->GetUpdateCounter();
            if (counter != entry.second.updateCounter)
            {
                entry.second.updateCounter = counter;
                probesChanged = true;
            }
        }
        if (uploaded)
            ++m_OutputUpdateCounter;
    }
    // Both counts must be zero. The hashes are gathered first because ReleaseAtlas erases from
    // m_Atlases.
    dynamic_array<Hash128> unused(kMemTempAlloc);
    for (auto& entry : m_Atlases)
        if (entry.second->useCount.load() == 0 && entry.second->secondUseCount.load() == 0)
            unused.push_back(entry.first);
    for (const Hash128& hash : unused)
        ReleaseAtlas(hash);
    // Invoked once however many sets changed, and only after the atlases are settled, so listeners
    // do not run in the middle of the loops above.
    if (probesChanged)
        GetLightProbesChangedCallbacks().Invoke();
}

// Blocks until the worker is idle, so this is no cheap query. Systems without an atlas are left
// out, and one system without valid output makes the answer false.
bool EnlightenRuntimeManager::AreOutputsReady()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    const bool directional = m_LightmapsModeInUse == kDirectionalLightmapsMode;
    for (auto& entry : m_Systems)
    {
        AtlasedSystem* system = entry.second;
        AtlasTextureRecord* atlas = system->atlas;
        if (atlas == nullptr)
            continue;
        Enlighten::CpuSolutionSpace* space = system->GetSolutionSpace();
        if (space == nullptr || !space->IsOutputValid(0) || (directional && !space->IsOutputValid(1)))
            return false;
        for (int i = 0; i < 3; ++i)
        {
            // Slot 1 holds directionality, which counts only in directional mode.
            if (i == 1 && !directional)
                continue;
            if (atlas->textures[i] != 0 && (atlas->dirty[i] || !atlas->uploaded[i]))
                return false;
        }
    }
    return true;
}

// ---- The module ----
void InitGIModule()
{
    // A second start is ignored, so the hooks below are not installed twice.
    if (g_Manager != nullptr)
        return;
    // The allocator has to be in place before the manager exists, because kit objects are
    // allocated through it. The format is settled next, so the first update manager is built with
    // the right one.
    InstallGIKitAllocator();
    UpdateGIOutputFormat();
    g_Manager = TARVO_NEW(EnlightenRuntimeManager, kMemGI)();
    SetGlobalIlluminationInterface(g_Manager);
    GetPlayerLoopStepTable().steps[kStepGlobalIlluminationUpdate] = &GIUpdateStep;
    GetGlobalCallbacks().graphicsDeviceSetUp.Register(&UpdateGIOutputFormat);
}

void CleanupGIModule()
{
    if (g_Manager == nullptr)
        return;
    // The interface and the loop step are cleared only if they still point here, so a replacement
    // installed by other code is left alone.
    if (GetGlobalIlluminationInterface() == g_Manager)
        SetGlobalIlluminationInterface(nullptr);
    PlayerLoopStepTable& table = GetPlayerLoopStepTable();
    if (table.steps[kStepGlobalIlluminationUpdate] == &GIUpdateStep)
        table.steps[kStepGlobalIlluminationUpdate] = nullptr;
    // The destructor still releases kit objects, so the allocator can be uninstalled only
    // afterwards. The loop step is already gone, so Update cannot be called on a dying manager.
    TARVO_DELETE(g_Manager, kMemGI);
    g_Manager = nullptr;
    UninstallGIKitAllocator();
    GetGlobalCallbacks().graphicsDeviceSetUp.Unregister(&UpdateGIOutputFormat);
}

namespace
{
void StartGIModule(ModuleRegistry&)
{
    InitGIModule();
}
void StopGIModule(ModuleRegistry&)
{
    CleanupGIModule();
}
} // namespace

// Only registers the two hooks; the manager is created when the registry runs its start-up
// callbacks.
void RegisterGIModule()
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.moduleStartup.Register(&StartGIModule);
    registry.moduleShutdown.Register(&StopGIModule);
}
