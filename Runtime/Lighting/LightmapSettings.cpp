/*
 * Keeps a scene's lightmaps, its light-probe reference and a reference-counted snapshot of texture
 * IDs for readers. Scene callbacks drive it: an additive load appends the new scene's lightmaps
 * and shifts its renderers' indices, an unload removes that scene's run and shifts the renderers
 * behind it, and a change of active scene carries the merged state to the next scene's settings.
 * Writes to the snapshot go through UnshareData, so one that a reader holds does not change.
 * Changes of the current probes are announced through one global callback list.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include "Runtime/Assets/RuntimeSceneManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Modules/GlobalIlluminationInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Persistence/AwakeFromLoadQueue.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdio>
#include <cstring>

// ---- The render snapshot ----

SharedLightmapSettingsData::SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
    : ThreadSharedObject(1), m_LightmapsMode(other.m_LightmapsMode), m_HasShadowMask(other.m_HasShadowMask)
{
    // Deep copies, so the two snapshots own separate arrays. The copy starts with one reference,
    // however many the source has.
    Assign(m_LightmapTextureIDs, m_LightmapCount, other.m_LightmapTextureIDs, other.m_LightmapCount);
    Assign(m_RealtimeLightmapTextureIDs, m_RealtimeLightmapCount, other.m_RealtimeLightmapTextureIDs,
           other.m_RealtimeLightmapCount);
}

SharedLightmapSettingsData::~SharedLightmapSettingsData()
{
    // A count of 0 makes Assign free the array and stop.
    Assign(m_LightmapTextureIDs, m_LightmapCount, nullptr, 0);
    Assign(m_RealtimeLightmapTextureIDs, m_RealtimeLightmapCount, nullptr, 0);
}

// Replaces an owned array. The old one is freed first, so `from` must not point into it. A null
// `from` with a positive n gives n zeroed entries; n <= 0 leaves null and 0.
void SharedLightmapSettingsData::Assign(LightmapTextureIDs*& ids, int32_t& count, const LightmapTextureIDs* from,
                                        int32_t n)
{
    TARVO_FREE(kMemDefault, ids);
    ids = nullptr;
    count = 0;
    if (n <= 0)
        return;
    ids = static_cast<LightmapTextureIDs*>(TARVO_MALLOC(kMemDefault, sizeof(LightmapTextureIDs) * n));
    if (from != nullptr)
        memcpy(ids, from, sizeof(LightmapTextureIDs) * n);
    else
        memset(ids, 0, sizeof(LightmapTextureIDs) * n);
    count = n;
}

// ---- The manager ----

LightmapSettings::LightmapSettings(MemLabel label) : LevelGameManager(label)
{
    m_SharedData = TARVO_NEW(SharedLightmapSettingsData, kMemDefault)();
}

void LightmapSettings::ReleaseBeforeDestroy()
{
    LevelGameManager::ReleaseBeforeDestroy();
    // Listeners drop what they made from the current probes.
    if (m_CurrentLightProbes == 0)
        return;
    // Cleared before the callbacks run, so a listener that asks for the current probes no longer
    // gets this manager's set.
    m_CurrentLightProbes = 0;
    GetLightProbesChangedCallbacks().Invoke();
}

LightmapSettings::~LightmapSettings()
{
    // Gives up this manager's reference alone; a reader that acquired the snapshot still has its
    // own.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemDefault);
    m_SharedData = nullptr;
}

void LightmapSettings::OnAfterLoad(uint32_t mode)
{
    (void)mode;
    RebuildLightmapTextureIDs();
    // Does nothing unless this is the registered manager, so settings that arrive with an additive
    // scene do not take over the current probes.
    RefreshCurrentLightProbes();
}

void LightmapSettings::ResetDefaults()
{
    m_ShadowMaskMode = 2;
    m_GISettings.Reset();
}

SharedLightmapSettingsData& LightmapSettings::GetSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = TARVO_NEW(SharedLightmapSettingsData, kMemDefault)();
    return *m_SharedData;
}

// The extra reference is what makes UnshareData copy before the next write. The caller must
// release it.
SharedLightmapSettingsData& LightmapSettings::AcquireSharedData()
{
    SharedLightmapSettingsData& data = GetSharedData();
    data.Retain();
    return data;
}

// Copy on write: call it before changing the snapshot, and fetch GetSharedData again afterwards,
// since an earlier reference may name the old one. With one reader the count is 2, so the manager
// moves to a copy with count 1 and the reader keeps the old data.
void LightmapSettings::UnshareData()
{
    SharedLightmapSettingsData& data = GetSharedData();
    if (data.GetRefCount() == 1)
        return;
    // Copied before the release: if the reader let go in the meantime, releasing first could free
    // the source.
    SharedLightmapSettingsData* copy = TARVO_NEW(SharedLightmapSettingsData, kMemDefault)(data);
    data.Release(kMemDefault);
    m_SharedData = copy;
}

namespace
{
// An unresolved reference gets the black texture's ID, so the slot still names a texture;
// `resolved` tells the two cases apart.
uint32_t LightmapTextureIDOrBlack(const PPtr<Texture2D>& reference, bool* resolved = nullptr)
{
    const Texture2D* texture = reference.Dereference();
    if (resolved != nullptr)
        *resolved = texture != nullptr;
    return static_cast<uint32_t>(texture != nullptr ? texture->GetTextureID().m_ID : GetBlackTextureID().m_ID);
}
} // namespace

// Entry i of the snapshot belongs to entry i of m_Lightmaps, so this must follow each change of
// that list. The realtime IDs are left alone.
void LightmapSettings::RebuildLightmapTextureIDs()
{
    UnshareData();
    SharedLightmapSettingsData& data = GetSharedData();
    SharedLightmapSettingsData::Assign(data.m_LightmapTextureIDs, data.m_LightmapCount, nullptr,
                                       static_cast<int32_t>(m_Lightmaps.size()));
    bool hasShadowMask = false;
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        LightmapTextureIDs& ids = data.m_LightmapTextureIDs[i];
        bool shadowMask = false;
        ids.lightmap = LightmapTextureIDOrBlack(m_Lightmaps[i].m_Lightmap);
        ids.dirLightmap = LightmapTextureIDOrBlack(m_Lightmaps[i].m_DirLightmap);
        ids.shadowMask = LightmapTextureIDOrBlack(m_Lightmaps[i].m_ShadowMask, &shadowMask);
        // One resolved shadow mask among the lightmaps is enough to set the flag.
        hasShadowMask |= shadowMask;
    }
    data.m_HasShadowMask = hasShadowMask;
}

// The IDs are copied. They must not be this manager's own realtime array, which is freed before
// the copy is made.
void LightmapSettings::SetRealtimeLightmapTextureIDs(const LightmapTextureIDs* ids, int32_t count)
{
    UnshareData();
    SharedLightmapSettingsData& data = GetSharedData();
    SharedLightmapSettingsData::Assign(data.m_RealtimeLightmapTextureIDs, data.m_RealtimeLightmapCount, ids, count);
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareData();
    GetSharedData().m_LightmapsMode = mode;
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    // The old runs describe entries that are gone. Until new ranges are made, RemoveLightmaps
    // finds nothing to remove for a scene.
    m_LightmapSceneRanges.clear();
    RebuildLightmapTextureIDs();
}

// Adds a scene's lightmaps behind the present ones and records the run, so that an unload can find
// it. An empty list succeeds without making a range. A refusal changes nothing.
bool LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const size_t n = lightmaps.size();
    if (n < 1)
        return true;
    const size_t c = m_Lightmaps.size();
    // Indices from kLightmapIndexReserved up are markers, so the total has to stay below it.
    if (n + c >= kLightmapIndexReserved)
    {
        ErrorFormat("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", static_cast<int>(n),
                    kMaxLightmapCount);
        return false;
    }
    m_Lightmaps.reserve(n + c);
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    // The size before the insert is the run's first index: 2 lightmaps added to 3 give first 3,
    // count 2.
    m_LightmapSceneRanges.push_back(SceneRange{sceneHandle, static_cast<int32_t>(c), static_cast<int32_t>(n)});
    RebuildLightmapTextureIDs();
    return true;
}

int LightmapSettings::FindLightmapSceneRange(int32_t sceneHandle) const
{
    for (size_t i = 0; i < m_LightmapSceneRanges.size(); ++i)
        if (m_LightmapSceneRanges[i].sceneHandle == sceneHandle)
            return static_cast<int>(i);
    return -1;
}

// Takes out a scene's run and tells the caller how to move the remaining renderer indices. With
// runs of 3, 2 and 4 lightmaps, removing the middle one moves the third run's start from 5 to 3
// and returns end 5, delta -2.
LightmapIndexShift LightmapSettings::RemoveLightmaps(int32_t sceneHandle)
{
    const int index = FindLightmapSceneRange(sceneHandle);
    if (index < 0)
        return LightmapIndexShift();
    // A copy, because the erase below invalidates the element.
    const SceneRange range = m_LightmapSceneRanges[index];
    const bool last = static_cast<size_t>(index) + 1 == m_LightmapSceneRanges.size();
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + index);
    // Ranges are made by this class, but a copied state is only as good as its source.
    const int64_t first = range.firstIndex;
    const int64_t count = range.count;
    if (first < 0 || count <= 0 || first + count > static_cast<int64_t>(m_Lightmaps.size()))
        return LightmapIndexShift();
    m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + first + count);
    // After the erase, `index` names the range that followed. Runs are appended in list order, so
    // the ranges from here on lie behind the gap.
    for (size_t i = index; i < m_LightmapSceneRanges.size(); ++i)
        m_LightmapSceneRanges[i].firstIndex -= range.count;
    RebuildLightmapTextureIDs();
    // Nothing lay behind the last run, so no index has to move.
    if (last)
        return LightmapIndexShift();
    return LightmapIndexShift{static_cast<uint32_t>(first + count), -range.count};
}

// After a load that is not additive, the whole content belongs to the one scene. Recording that
// lets a later unload of this scene remove its run and no other.
void LightmapSettings::AssignSceneRanges(int32_t sceneHandle)
{
    m_EnlightenSceneMapping.AssignSingleSceneRange(sceneHandle);
    if (!m_Lightmaps.empty())
    {
        m_LightmapSceneRanges.clear();
        m_LightmapSceneRanges.push_back(SceneRange{sceneHandle, 0, static_cast<int32_t>(m_Lightmaps.size())});
    }
}

// The buffer is used for an unknown mode alone, but the result may point into it, so it must live
// as long as the name is used.
const char* GetLightmapsModeName(int32_t mode, char (&buffer)[16])
{
    if (mode == kNonDirectionalLightmapsMode)
        return "Non-Directional";
    if (mode == kDirectionalLightmapsMode)
        return "Directional";
    snprintf(buffer, sizeof buffer, "%d", mode);
    return buffer;
}

namespace
{
// A loaded renderer's index moved past the current entries: the markers stay, a refused append
// or a result that would reach the markers means no lightmap.
uint16_t ShiftLoadedLightmapIndex(uint16_t index, uint32_t offset, bool refused)
{
    if (index >= kLightmapIndexReserved)
        return index;
    if (refused)
        return 0xFFFF;
    // Added in 32 bits, so the sum cannot wrap to a small index before the limit is tested. Index
    // 2 with offset 5 becomes 7.
    const uint32_t shifted = index + offset;
    return shifted >= kLightmapIndexReserved ? static_cast<uint16_t>(0xFFFF) : static_cast<uint16_t>(shifted);
}

// An index of a renderer that stays while an earlier scene's run goes.
uint16_t ShiftRemainingLightmapIndex(uint16_t index, const LightmapIndexShift& shift)
{
    // Entries below the gap did not move. With end 5 and delta -2, index 6 becomes 4 and index 2
    // stays.
    if (shift.delta == 0 || index < shift.end || index >= kLightmapIndexReserved)
        return index;
    const int32_t shifted = static_cast<int32_t>(index) + shift.delta;
    return shifted < 0 || shifted >= kLightmapIndexReserved ? static_cast<uint16_t>(0xFFFF)
                                                            : static_cast<uint16_t>(shifted);
}
} // namespace

// Folds the settings of an additively loaded scene into this manager. The offsets are read and the
// loaded renderers shifted before the append, since appending changes the size the baked offset
// comes from.
void LightmapSettings::MergeLoadedScene(int32_t sceneHandle, void* loadedObjects)
{
    const AwakeFromLoadQueue* queue = static_cast<const AwakeFromLoadQueue*>(loadedObjects);
    if (queue == nullptr)
        return;
    LightmapSettings* loaded = nullptr;
    for (int q = 0; q < AwakeFromLoadQueue::kQueueCount && loaded == nullptr; ++q)
        for (const AwakeFromLoadQueue::Item& item : queue->GetQueue(q))
        {
            // Looks up objects that already exist; the search itself loads nothing.
            Object* object = InstanceIDToObjectNoLoad(item.instanceID);
            if (object != nullptr && object->IsDerivedFrom<LightmapSettings>())
            {
                loaded = static_cast<LightmapSettings*>(object);
                break;
            }
        }
    if (loaded == nullptr || loaded == this)
        return;

    EnlightenSceneMapping& loadedMapping = loaded->m_EnlightenSceneMapping;
    if (!loaded->m_Lightmaps.empty() || loadedMapping.GetSystemCount() != 0)
    {
        const int32_t currentMode = GetLightmapsMode();
        const int32_t loadedMode = loaded->GetLightmapsMode();
        // A difference only warns: the loaded mode is not taken over.
        if (loadedMode != currentMode)
        {
            // Each name may point into its buffer, and all three are read in one call, so they
            // need separate buffers.
            char a[16], b[16], c[16];
            WarningFormat("The loaded level has a different lightmaps mode than the current one. Current: %s. "
                          "Loaded: %s. Will use: %s.",
                          GetLightmapsModeName(currentMode, a), GetLightmapsModeName(loadedMode, b),
                          GetLightmapsModeName(currentMode, c));
        }
        // Baked and realtime indices count different lists, the lightmaps and the atlases, so each
        // has its own offset.
        const uint32_t lightmapOffset = static_cast<uint32_t>(m_Lightmaps.size());
        const uint32_t atlasOffset = static_cast<uint32_t>(m_EnlightenSceneMapping.GetAtlasCount());
        // Decided before any index moves, so that a refusal leaves no index past the entries.
        const size_t appended = loaded->m_Lightmaps.size();
        // The same limit that AppendLightmaps tests. The two must stay in step, or renderers would
        // be shifted towards lightmaps that were not appended.
        const bool refused = appended != 0 && appended + lightmapOffset >= kLightmapIndexReserved;
        // With nothing in front the loaded indices are right already. A refusal still needs the
        // pass, to set them to no lightmap.
        if (lightmapOffset != 0 || atlasOffset != 0 || refused)
        {
            for (int q = 0; q < AwakeFromLoadQueue::kQueueCount; ++q)
            {
                for (const AwakeFromLoadQueue::Item& item : queue->GetQueue(q))
                {
                    // The type test also makes the cast to Renderer below valid.
                    if (item.type == nullptr || !item.type->IsDerivedFrom(TypeOf<Renderer>()))
                        continue;
                    Object* object = InstanceIDToObjectNoLoad(item.instanceID);
                    if (object == nullptr)
                        continue;
                    TransformInfo& info = static_cast<Renderer*>(object)->GetTransformInfo();
                    info.lightmapIndex = ShiftLoadedLightmapIndex(info.lightmapIndex, lightmapOffset, refused);
                    // The refusal concerns baked lightmaps; realtime indices are shifted
                    // regardless.
                    info.dynamicLightmapIndex = ShiftLoadedLightmapIndex(info.dynamicLightmapIndex, atlasOffset, false);
                }
            }
        }
        // The result is not needed: after a refusal the indices already say no lightmap, and the
        // error is logged there.
        AppendLightmaps(sceneHandle, loaded->m_Lightmaps);
        if (loadedMapping.GetSystemCount() != 0)
        {
            // A mapping without scene ranges is first given one for this scene, so that the merge
            // has a range to carry over.
            if (loadedMapping.m_SystemSceneRanges.empty())
                loadedMapping.AssignSingleSceneRange(sceneHandle);
            m_EnlightenSceneMapping.MergeScene(sceneHandle, loadedMapping);
        }
    }
    // A loaded scene without probes leaves the present reference in place.
    if (const LightProbes* probes = loaded->GetLightProbes(); probes != nullptr && probes->GetProbeCount() != 0)
        m_LightProbes = loaded->m_LightProbes;
    RefreshCurrentLightProbes();
}

// Brings the merged content of the previously active settings along. `previous` is not const
// because GetSharedData creates its snapshot when there is none.
void LightmapSettings::CopyMergedStateFrom(LightmapSettings& previous)
{
    m_LightProbes = previous.m_LightProbes;
    m_Lightmaps = previous.m_Lightmaps;
    m_LightmapSceneRanges = previous.m_LightmapSceneRanges;
    m_EnlightenSceneMapping = previous.m_EnlightenSceneMapping;
    RebuildLightmapTextureIDs();
    const SharedLightmapSettingsData& from = previous.GetSharedData();
    // The baked IDs can be rebuilt from m_Lightmaps; the realtime ones exist in the snapshot
    // alone, so they are copied from it.
    SetRealtimeLightmapTextureIDs(from.m_RealtimeLightmapTextureIDs, from.m_RealtimeLightmapCount);
    RefreshCurrentLightProbes();
}

void LightmapSettings::OnSceneLoaded(int32_t sceneHandle, void* loadedObjects, int32_t mode)
{
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        if (mode == kSceneLoadAdditive)
        {
            settings->MergeLoadedScene(sceneHandle, loadedObjects);
        }
        else
        {
            settings->AssignSceneRanges(sceneHandle);
            settings->RefreshCurrentLightProbes();
        }
    }
    // Called after the merge or the range assignment, so the GI module finds the scene in the
    // mapping. It runs without a settings manager too.
    if (IEnlighten* gi = GetGlobalIlluminationInterface())
        gi->LoadSceneGIData(sceneHandle);
}

// Removes the scene's atlas range and lightmap run, each with its own shift, and applies both to
// the renderers that remain. Either shift may be empty.
void LightmapSettings::OnSceneUnloaded(int32_t sceneHandle)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    LightmapIndexShift atlasShift;
    const int range = settings->m_EnlightenSceneMapping.FindSceneRange(sceneHandle);
    if (range >= 0)
    {
        atlasShift = settings->m_EnlightenSceneMapping.RemoveSceneRange(range);
        if (IEnlighten* gi = GetGlobalIlluminationInterface())
            gi->ApplySceneMapping(core::string());
    }
    const LightmapIndexShift lightmapShift = settings->RemoveLightmaps(sceneHandle);
    // No index moves when the scene came last in both lists or had no entries, which spares the
    // search through all renderers.
    if (lightmapShift.delta == 0 && atlasShift.delta == 0)
        return;
    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Renderer>(), renderers, false);
    for (Object* object : renderers)
    {
        if (object->IsPersistent())
            continue;
        TransformInfo& info = static_cast<Renderer*>(object)->GetTransformInfo();
        info.lightmapIndex = ShiftRemainingLightmapIndex(info.lightmapIndex, lightmapShift);
        info.dynamicLightmapIndex = ShiftRemainingLightmapIndex(info.dynamicLightmapIndex, atlasShift);
    }
}

namespace
{
LightmapSettings* LightmapSettingsOfScene(TarvoScene* scene)
{
    if (scene == nullptr)
        return nullptr;
    // The manager index is global, while a scene counts its own managers from
    // kOcclusionCullingSettings, hence the difference.
    Object* object = InstanceIDToObjectNoLoad(scene->GetLevelManager(kLightmapSettings - kOcclusionCullingSettings));
    return object != nullptr && object->IsDerivedFrom<LightmapSettings>() ? static_cast<LightmapSettings*>(object)
                                                                          : nullptr;
}
} // namespace

void LightmapSettings::OnActiveSceneChanged(TarvoScene* previous, TarvoScene* next)
{
    LightmapSettings* from = LightmapSettingsOfScene(previous);
    LightmapSettings* to = LightmapSettingsOfScene(next);
    // The merged state moves only when both scenes have settings of their own and these differ;
    // otherwise nothing is overwritten.
    if (from != nullptr && to != nullptr && from != to)
        to->CopyMergedStateFrom(*from);
}

// ---- Decode values ----

Vector4f GetLightmapDecodeValues(int lightmapFormat, int linearFlag)
{
    // With linearFlag set, the multipliers are the plain ones raised to 2.2: 2^2.2 = 4.5947938 and
    // 5^2.2 = 34.493244. Format 4 ignores the flag, and unlisted formats get a multiplier of 1.
    switch (lightmapFormat)
    {
    case 1:
    case 7:
        return linearFlag != 0 ? Vector4f(4.5947938f, 1.0f, 0.0f, 0.0f) : Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
    case 2:
    case 5:
        return linearFlag != 0 ? Vector4f(34.493244f, 2.2f, 0.0f, 1.0f) : Vector4f(5.0f, 1.0f, 0.0f, 1.0f);
    case 4:
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

Vector4f LightmapSettings::GetBakedLightmapDecodeValues() const
{
    // The first lightmap speaks for the whole list, so a list of mixed formats would share its
    // values. When it does not resolve, format 0 gives the neutral (1, 1, 0, 0).
    if (!m_Lightmaps.empty())
        if (const Texture2D* texture = m_Lightmaps[0].m_Lightmap.Dereference())
            return GetLightmapDecodeValues(texture->GetUsageMode(), texture->GetActiveTextureColorSpace());
    return GetLightmapDecodeValues(0, 0);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    // The GI module writes its irradiance in the shared-exponent format wherever the device has it,
    // else RGBM.
    const bool hdrOutput = GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float];
    // 0.45454547 is 1 / 2.2, used in colour space 0; otherwise the exponent of 1 changes nothing.
    const float gamma = GetActiveColorSpace() == 0 ? 0.45454547f : 1.0f;
    return Vector4f(hdrOutput ? 1.0f : 5.0f, gamma, 0.0f, 0.0f);
}

// ---- Access and registration ----

LightmapSettings* GetLightmapSettingsUnchecked()
{
    // The type is tested before the cast, so an empty slot or another class gives null.
    Object* manager = GetManagerByIndexUnchecked(kLightmapSettings);
    return manager != nullptr && manager->IsDerivedFrom<LightmapSettings>() ? static_cast<LightmapSettings*>(manager)
                                                                            : nullptr;
}

LightmapSettings* GetLightmapSettings()
{
    return GetLightmapSettingsUnchecked();
}

namespace
{
TarvoScene* LightmapSceneOfHandle(int handle)
{
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    // Handle 0 means no scene; the null it gives makes OnActiveSceneChanged leave everything as it
    // is.
    return manager != nullptr && handle != 0 ? manager->GetSceneByHandle(handle) : nullptr;
}

void LightmapActiveSceneChanged(int newHandle, int previousHandle)
{
    // The callback passes the new handle first, OnActiveSceneChanged takes the previous scene
    // first.
    LightmapSettings::OnActiveSceneChanged(LightmapSceneOfHandle(previousHandle), LightmapSceneOfHandle(newHandle));
}

void LightmapSceneLoaded(int handle, void* loadedObjects, int mode)
{
    LightmapSettings::OnSceneLoaded(handle, loadedObjects, mode);
}

void LightmapSceneUnloaded(int handle)
{
    LightmapSettings::OnSceneUnloaded(handle);
}

// The IsRegistered tests let this run more than once without handling a scene event twice, which
// would append its lightmaps twice.
void LightmapSettingsClassInit()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.sceneLoaded.IsRegistered(&LightmapSceneLoaded))
        callbacks.sceneLoaded.Register(&LightmapSceneLoaded);
    if (!callbacks.sceneUnloading.IsRegistered(&LightmapSceneUnloaded))
        callbacks.sceneUnloading.Register(&LightmapSceneUnloaded);
    if (!callbacks.activeSceneChanged.IsRegistered(&LightmapActiveSceneChanged))
        callbacks.activeSceneChanged.Register(&LightmapActiveSceneChanged);
}

void LightmapSettingsClassCleanup()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneLoaded.Unregister(&LightmapSceneLoaded);
    callbacks.sceneUnloading.Unregister(&LightmapSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&LightmapActiveSceneChanged);
}
} // namespace

// ---- The current light probes ----

CallbackArray<>& GetLightProbesChangedCallbacks()
{
    // Made on first use, so code may register during start-up whatever the order of
    // initialisation.
    static CallbackArray<> callbacks;
    return callbacks;
}

void LightmapSettings::SetLightProbesInstanceID(int32_t id)
{
    // The reference and the current set are separate; the refresh brings the second in line and
    // calls the listeners.
    m_LightProbes.instanceID = id;
    RefreshCurrentLightProbes();
}

void LightmapSettings::RefreshCurrentLightProbes()
{
    if (GetLightmapSettingsUnchecked() != this)
        return;
    LightProbes* probes = GetLightProbes();
    // A zero reference succeeds with null data and clears the current set. A reference to 42 that
    // yields no object fails, because ID 0 is not 42, and the code below drops the previous set.
    if (SetCurrentLightProbesData(*this, probes) || m_CurrentLightProbes == 0)
        return;
    // The reference names nothing that loads: no probes rather than the previous set.
    m_CurrentLightProbes = 0;
    GetLightProbesChangedCallbacks().Invoke();
}

// Accepts just the set that the settings reference, so an unrelated one cannot become current.
// Repeating the call for the same set announces it again.
bool SetCurrentLightProbesData(LightmapSettings& settings, LightProbes* data)
{
    const int32_t id = data != nullptr ? data->GetInstanceID() : 0;
    if (id != settings.m_LightProbes.instanceID)
        return false;
    settings.m_CurrentLightProbes = id;
    GetLightProbesChangedCallbacks().Invoke();
    return true;
}

// Clears the current set but keeps the reference, so a set loaded again under the same ID can
// become current through BecomeCurrentIfReferenced.
void ForgetCurrentLightProbes(const LightProbes& data)
{
    LightmapSettings* settings = GetLightmapSettingsUnchecked();
    if (settings == nullptr || settings->m_CurrentLightProbes == 0 ||
        settings->m_CurrentLightProbes != data.GetInstanceID())
        return;
    settings->m_CurrentLightProbes = 0;
    GetLightProbesChangedCallbacks().Invoke();
}

// Both IDs must agree, so a set whose reference has already moved on is not returned. The lookup
// loads nothing; a set that no longer exists gives null.
LightProbes* GetCurrentLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettingsUnchecked();
    if (settings == nullptr || settings->GetCurrentLightProbesInstanceID() == 0 ||
        settings->GetCurrentLightProbesInstanceID() != settings->GetLightProbesInstanceID())
        return nullptr;
    Object* object = InstanceIDToObjectNoLoad(settings->GetCurrentLightProbesInstanceID());
    return object != nullptr && object->IsDerivedFrom<LightProbes>() ? static_cast<LightProbes*>(object) : nullptr;
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    // Follows the reference, not the current set, so it can return a set that has not been made
    // current.
    return m_LightProbes.instanceID != 0 ? PPtr<LightProbes>(m_LightProbes.instanceID).Dereference() : nullptr;
}

bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetProbeCount() > 0;
}

// Probes can exist without cells, in which case FindCell returns -1; code that needs interpolation
// has to ask this rather than HasLightProbes.
bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetTetrahedronCount() > 0;
}

void RegisterLightingClasses()
{
    // The init and cleanup functions given here connect the class to the scene callbacks, so
    // without this entry no scene event would reach the settings.
    CompleteNativeClass({&TypeContainer<LightmapSettings>::rtti, TypeOf<LevelGameManager>(), "LightmapSettings", "",
                         157, sizeof(LightmapSettings), &ProduceObjectOfClass<LightmapSettings>, false, false,
                         &LightmapSettingsClassInit, nullptr, &LightmapSettingsClassCleanup});
    RegisterLightClass();
    RegisterLightProbesClass();
}
