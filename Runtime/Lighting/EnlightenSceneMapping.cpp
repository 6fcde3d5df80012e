/*
 * The mapping is a set of arrays linked by position: a renderer names its system, a system names a
 * run of renderers and an atlas, and atlases and terrain entries name their first system. The
 * lookups follow these links, mostly without range checks, so stored data has to pass
 * ValidateOrClear first. MergeScene appends arrays and raises the new links, while
 * RemoveSceneRange cuts a run out and lowers the links behind it. Both end by rebuilding the
 * sorted map that GetRendererInformation searches. The GI setting defaults and a barycentric
 * helper stand apart from this.
 */
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Rendering/BaseRenderer.h"

#include <algorithm>
#include <cmath>

const EnlightenRendererInformation* EnlightenSceneMapping::GetRenderersOfSystem(int systemIndex) const
{
    if (systemIndex < 0 || static_cast<size_t>(systemIndex) >= m_Systems.size())
        return nullptr;
    // A system's renderers lie side by side, so this pointer and GetRendererCountOfSystem describe
    // the run. The pointer can be non-null for a system with no renderers, so the count decides
    // what may be read.
    return m_Renderers.data() + m_Systems[systemIndex].rendererIndex;
}

uint32_t EnlightenSceneMapping::GetRendererCountOfSystem(int systemIndex) const
{
    if (systemIndex < 0 || static_cast<size_t>(systemIndex) >= m_Systems.size())
        return 0;
    return m_Systems[systemIndex].rendererSize;
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformation(int32_t rendererInstanceID) const
{
    // The binary search needs the map sorted and up to date: after a direct change to m_Renderers,
    // RebuildRendererIndexMap has to run before this lookup.
    const auto it = std::lower_bound(m_RendererIndexMap.begin(), m_RendererIndexMap.end(), rendererInstanceID,
                                     [](const std::pair<int32_t, int32_t>& e, int32_t id) { return e.first < id; });
    if (it == m_RendererIndexMap.end() || it->first != rendererInstanceID)
        return nullptr;
    // The pointer leads into m_Renderers and does not survive a merge, a removal or Clear.
    return &m_Renderers[it->second];
}

SerializedHash128 EnlightenSceneMapping::GetInputSystemHashOfRenderer(int32_t rendererInstanceID) const
{
    const EnlightenRendererInformation* entry = GetRendererInformation(rendererInstanceID);
    return entry != nullptr ? m_Systems[entry->systemId].inputSystemHash : SerializedHash128();
}

void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<SerializedHash128>& out) const
{
    out.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

void EnlightenSceneMapping::GetProbesetHashes(dynamic_array<SerializedHash128>& out) const
{
    out = m_Probesets;
}

int EnlightenSceneMapping::FindSystemIndex(const SerializedHash128& inputSystemHash) const
{
    // Linear search; when several systems share a hash, the lowest index is returned.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return static_cast<int>(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetSystemInformation(const SerializedHash128& hash) const
{
    const int index = FindSystemIndex(hash);
    return index >= 0 ? &m_Systems[index] : nullptr;
}

const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    return system != nullptr ? &m_SystemAtlases[system->atlasIndex] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlasByHash(const SerializedHash128& hash) const
{
    return GetSystemAtlas(GetSystemInformation(hash));
}

bool EnlightenSceneMapping::GetTerrainChunks(int32_t rendererInstanceID, int& firstSystemId, int* chunksInX,
                                             int* chunksInY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenSystemInformation& first = m_Systems[terrain.firstSystemId];
        // A terrain is recognised by the first renderer of its first chunk. The size is tested
        // first because an empty system's rendererIndex may equal the end of m_Renderers.
        if (first.rendererSize == 0 || m_Renderers[first.rendererIndex].renderer.GetInstanceID() != rendererInstanceID)
            continue;
        firstSystemId = terrain.firstSystemId;
        if (chunksInX != nullptr)
            *chunksInX = terrain.numChunksInX;
        if (chunksInY != nullptr)
            *chunksInY = terrain.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkLayout(const SerializedHash128& inputSystemHash, int& chunksInX,
                                                  int& chunksInY) const
{
    // Just the first chunk's hash is compared, so the hash of a later chunk of the same terrain
    // does not find the layout here.
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
        if (m_Systems[terrain.firstSystemId].inputSystemHash == inputSystemHash)
        {
            chunksInX = terrain.numChunksInX;
            chunksInY = terrain.numChunksInY;
            return true;
        }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkUVST(int32_t rendererInstanceID, const SerializedHash128& inputSystemHash,
                                                Vector4f& uvst) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenSystemInformation& first = m_Systems[terrain.firstSystemId];
        if (first.rendererSize == 0 || m_Renderers[first.rendererIndex].renderer.GetInstanceID() != rendererInstanceID)
            continue;
        const int nx = terrain.numChunksInX;
        const int ny = terrain.numChunksInY;
        // Chunks are consecutive systems, stored row by row along X. In a 4 by 2 terrain, chunk 5
        // is column 1 of row 1, which gives scale (0.25, 0.5) and offset (0.25, 0.5).
        for (int j = 0; j < nx * ny; ++j)
            if (m_Systems[terrain.firstSystemId + j].inputSystemHash == inputSystemHash)
            {
                uvst = Vector4f(1.0f / nx, 1.0f / ny, static_cast<float>(j % nx) / nx, static_cast<float>(j / nx) / ny);
                return true;
            }
    }
    return false;
}

Vector4f EnlightenSceneMapping::GetRealtimeLightmapST(const BaseRenderer* renderer,
                                                      const EnlightenRendererInformation& entry)
{
    const Vector4f st = entry.dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->GetStaticBatchMeshID() == 0)
        return st;
    const Vector4f& r = renderer->GetTransformInfo().dynamicLightmapST;
    // Undoes r and then applies st, for coordinates that already have r in them. In x, with st
    // scale 0.5 and offset 0.25 and r scale 0.25 and offset 0.5, the result is scale 2 and offset
    // -0.75: 2 * (0.25u + 0.5) - 0.75 = 0.5u + 0.25, which is st applied to u.
    return Vector4f(st.x / r.x, st.y / r.y, st.z - st.x * r.z / r.x, st.w - st.y * r.w / r.y);
}

int EnlightenSceneMapping::FindSceneRange(int32_t sceneHandle) const
{
    for (size_t i = 0; i < m_SystemSceneRanges.size(); ++i)
        if (m_SystemSceneRanges[i].sceneHandle == sceneHandle)
            return static_cast<int>(i);
    return -1;
}

// Replaces all ranges by one that covers every system. A mapping without systems gets no range, so
// FindSceneRange then answers -1.
void EnlightenSceneMapping::AssignSingleSceneRange(int32_t sceneHandle)
{
    m_SystemSceneRanges.clear();
    if (!m_Systems.empty())
        m_SystemSceneRanges.push_back(SceneRange{sceneHandle, 0, static_cast<int32_t>(m_Systems.size())});
}

void EnlightenSceneMapping::MergeScene(int32_t sceneHandle, const EnlightenSceneMapping& other)
{
    // The sizes before appending are the amounts by which the new entries' links must rise, so
    // they are taken before the first insert.
    const size_t r = m_Renderers.size();
    const size_t s = m_Systems.size();
    const size_t a = m_SystemAtlases.size();
    const size_t t = m_TerrainChunks.size();
    // The range is recorded even when the other mapping has no systems; RemoveSceneRange copes
    // with a count of 0.
    m_SystemSceneRanges.push_back(
        SceneRange{sceneHandle, static_cast<int32_t>(s), static_cast<int32_t>(other.m_Systems.size())});
    m_Renderers.insert(m_Renderers.end(), other.m_Renderers.begin(), other.m_Renderers.end());
    m_Systems.insert(m_Systems.end(), other.m_Systems.begin(), other.m_Systems.end());
    m_SystemAtlases.insert(m_SystemAtlases.end(), other.m_SystemAtlases.begin(), other.m_SystemAtlases.end());
    m_TerrainChunks.insert(m_TerrainChunks.end(), other.m_TerrainChunks.begin(), other.m_TerrainChunks.end());
    // Just the appended entries are raised. With 3 systems already present, an incoming systemId
    // of 1 becomes 4.
    for (size_t i = r; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += static_cast<int32_t>(s);
    for (size_t i = s; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += static_cast<uint32_t>(r);
        m_Systems[i].atlasIndex += static_cast<int32_t>(a);
    }
    for (size_t i = a; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += static_cast<int32_t>(s);
    for (size_t i = t; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += static_cast<int32_t>(s);
    RebuildRendererIndexMap();
}

// Cuts the scene's systems with their renderers, atlases and terrain entries, then closes the gaps
// in the remaining links. This relies on each scene's entries lying together in every array, in
// the order of the ranges, as MergeScene appends them.
LightmapIndexShift EnlightenSceneMapping::RemoveSceneRange(int rangeIndex)
{
    if (rangeIndex < 0 || static_cast<size_t>(rangeIndex) >= m_SystemSceneRanges.size())
        return LightmapIndexShift();
    // A copy, because the entry is erased before its values are used.
    const SceneRange range = m_SystemSceneRanges[rangeIndex];
    const bool last = static_cast<size_t>(rangeIndex) + 1 == m_SystemSceneRanges.size();
    m_SystemSceneRanges.erase(m_SystemSceneRanges.begin() + rangeIndex);
    const int64_t s0 = range.firstIndex;
    const int64_t k = range.count;
    // A range without systems, or one that no longer fits the systems, takes nothing else along.
    if (k <= 0 || s0 < 0 || s0 + k > static_cast<int64_t>(m_Systems.size()))
    {
        RebuildRendererIndexMap();
        return LightmapIndexShift();
    }
    // After the erase, rangeIndex is the range that followed the removed one; it and those behind
    // it start k systems earlier.
    for (size_t i = rangeIndex; i < m_SystemSceneRanges.size(); ++i)
        m_SystemSceneRanges[i].firstIndex -= static_cast<int32_t>(k);

    // The renderer run reaches from the first system's start to the last system's end. It has to
    // be worked out before the systems are erased, since lastSystem refers into that array.
    const uint32_t r0 = m_Systems[s0].rendererIndex;
    const EnlightenSystemInformation& lastSystem = m_Systems[s0 + k - 1];
    const uint32_t rendererEnd = lastSystem.rendererIndex + lastSystem.rendererSize;
    const uint32_t g = rendererEnd > r0 ? rendererEnd - r0 : 0;
    // Starting the minimum at the array size and the maximum at 0 lets the first system set both.
    int32_t a0 = static_cast<int32_t>(m_SystemAtlases.size());
    int32_t a1 = 0;
    for (int64_t i = s0; i < s0 + k; ++i)
    {
        a0 = std::min(a0, m_Systems[i].atlasIndex);
        a1 = std::max(a1, m_Systems[i].atlasIndex);
    }
    // Turns the highest atlas index into an exclusive end.
    ++a1;
    const int32_t atlasCount = a1 > a0 ? a1 - a0 : 0;

    m_Renderers.erase(m_Renderers.begin() + r0, m_Renderers.begin() + r0 + g);
    m_Systems.erase(m_Systems.begin() + s0, m_Systems.begin() + s0 + k);
    if (atlasCount > 0)
        m_SystemAtlases.erase(m_SystemAtlases.begin() + a0, m_SystemAtlases.begin() + a1);
    // From r0 on, the entries now belong to later scenes, whose systems all moved down by k.
    for (size_t i = r0; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= static_cast<int32_t>(k);
    for (size_t i = static_cast<size_t>(s0); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= g;
        m_Systems[i].atlasIndex -= atlasCount;
    }
    for (size_t i = static_cast<size_t>(std::min<int64_t>(a0, m_SystemAtlases.size())); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= static_cast<int32_t>(k);
    // Compacts the list in place: kept never passes i, so no entry is overwritten before it is
    // read. Terrains that start before the cut keep their index.
    size_t kept = 0;
    for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
    {
        EnlightenTerrainChunksInformation terrain = m_TerrainChunks[i];
        if (terrain.firstSystemId >= s0 && terrain.firstSystemId < s0 + k)
            continue;
        if (terrain.firstSystemId >= s0 + k)
            terrain.firstSystemId -= static_cast<int32_t>(k);
        m_TerrainChunks[kept++] = terrain;
    }
    m_TerrainChunks.resize_uninitialized(kept);
    RebuildRendererIndexMap();
    // Nothing lies behind the last scene, so no atlas index has to move.
    if (last)
        return LightmapIndexShift();
    // The shift is given in the old indices. Removing atlases 2 and 3 gives end 4 and delta -2, so
    // old index 5 becomes 3.
    return LightmapIndexShift{static_cast<uint32_t>(a1), a0 - a1};
}

void EnlightenSceneMapping::RebuildRendererIndexMap()
{
    m_RendererIndexMap.clear();
    m_RendererIndexMap.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndexMap.push_back(std::make_pair(m_Renderers[i].renderer.GetInstanceID(), static_cast<int32_t>(i)));
    // Stable sorting keeps equal IDs in array order, so unique leaves the lowest position of each.
    // (7,0), (3,1), (7,2) sorts to (3,1), (7,0), (7,2) and ends as (3,1), (7,0).
    std::stable_sort(m_RendererIndexMap.begin(), m_RendererIndexMap.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto end = std::unique(m_RendererIndexMap.begin(), m_RendererIndexMap.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; });
    // std::unique just moves the kept entries forward; the leftover tail has to be cut off here.
    m_RendererIndexMap.resize_uninitialized(static_cast<size_t>(end - m_RendererIndexMap.begin()));
}

bool EnlightenSceneMapping::IsValid() const
{
    const uint64_t renderers = m_Renderers.size();
    const uint64_t systems = m_Systems.size();
    const uint64_t atlases = m_SystemAtlases.size();
    for (const EnlightenRendererInformation& renderer : m_Renderers)
        if (renderer.systemId < 0 || static_cast<uint64_t>(renderer.systemId) >= systems)
            return false;
    for (uint64_t s = 0; s < systems; ++s)
    {
        const EnlightenSystemInformation& system = m_Systems[s];
        // Added in 64 bits, because a 32-bit sum of a huge rendererIndex and rendererSize could
        // wrap to a small number and pass.
        if (static_cast<uint64_t>(system.rendererIndex) + system.rendererSize > renderers)
            return false;
        if (system.atlasIndex < 0 || static_cast<uint64_t>(system.atlasIndex) >= atlases)
            return false;
        // Each renderer in the run must name this system in return, so no two systems can claim
        // the same renderer.
        for (uint32_t i = 0; i < system.rendererSize; ++i)
            if (static_cast<uint64_t>(m_Renderers[system.rendererIndex + i].systemId) != s)
                return false;
    }
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        // Negative counts have to be rejected before the casts below, which would turn them into
        // huge unsigned values.
        if (terrain.numChunksInX < 1 || terrain.numChunksInY < 1 || terrain.firstSystemId < 0)
            return false;
        const uint64_t chunks =
            static_cast<uint64_t>(terrain.numChunksInX) * static_cast<uint64_t>(terrain.numChunksInY);
        if (static_cast<uint64_t>(terrain.firstSystemId) + chunks > systems)
            return false;
    }
    return true;
}

// On failure the whole mapping is emptied instead of repaired, so later lookups find nothing. On
// success nothing changes, and the renderer index map is not rebuilt here.
bool EnlightenSceneMapping::ValidateOrClear(int32_t ownerInstanceID)
{
    if (IsValid())
        return true;
    ErrorStringObject("The stored realtime GI scene mapping is inconsistent (an index lies outside its lists); "
                      "realtime GI is off for this scene",
                      ownerInstanceID);
    Clear();
    return false;
}

// The arrays hold positions in one another, so they are emptied together, including the scene
// ranges and the index map.
void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SystemSceneRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_RendererIndexMap.clear();
}

// The constructor relies on this to give every member a value. With these defaults
// UsesRealtimeEnvironmentLighting is true.
void GISettings::Reset()
{
    m_BounceScale = 1.0f;
    m_IndirectOutputScale = 1.0f;
    m_AlbedoBoost = 1.0f;
    m_TemporalCoherenceThreshold = 1.0f;
    m_EnvironmentLightingMode = 0;
    m_EnableBakedLightmaps = true;
    m_EnableRealtimeLightmaps = true;
}

Vector3f TriangleBarycentricCoordinates(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p)
{
    const Vector3f n = Cross(b - a, c - a);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The two axes of the plane the triangle projects onto with the largest area.
    int u = 0, v = 1;
    // Dropping the axis with the largest normal component keeps d as far from zero as the triangle
    // allows.
    if (ax >= ay && ax >= az)
        u = 1, v = 2;
    else if (ay >= az)
        u = 0, v = 2;
    const auto cross2 = [u, v](const Vector3f& s, const Vector3f& t) { return s[u] * t[v] - s[v] * t[u]; };
    const float d = cross2(b - a, c - a);
    // Each weight is a ratio of signed areas, so the winding cancels out. For a = (0,0,0), b =
    // (4,0,0), c = (0,4,0) and p = (1,2,0), d is 16 and both cross products are 4, giving weights
    // 0.25, 0.25 and 0.5.
    const float wa = cross2(p - b, b - c) / d;
    const float wb = cross2(p - c, c - a) / d;
    return Vector3f(wa, wb, 1.0f - wa - wb);
}
