/*
 * Caches one render copy of the current light probes, shared by reference count. The first acquire
 * after a change builds it, and the changed callback only drops the cache's own reference, so
 * scenes still holding the old copy keep valid data. The constructor converts the probe set into
 * flat arrays and then points m_Data at them, which makes the object own everything its readers
 * touch.
 */
#include "Runtime/Cameras/RenderLoops/SceneLightProbes.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"

#include <cstring>

namespace
{
SceneLightProbes* g_SceneProbesCopy = nullptr;
bool g_SceneProbesStale = true;

int32_t SearchCopiedProbeCells(const void* userData, const Vector3f& position, int32_t startCell,
                               LightProbeInterpolation& out)
{
    // userData is the searchData set in the constructor, the copy's own m_Cells, so the cast must
    // change together with that assignment.
    const LightProbeCells& cells = *static_cast<const LightProbeCells*>(userData);
    int32_t hint = startCell;
    return FindLightProbeCell(cells, position, hint, out.weights, out.t);
}

void DropSceneProbesCopy()
{
    if (g_SceneProbesCopy != nullptr)
        g_SceneProbesCopy->Release();
    g_SceneProbesCopy = nullptr;
    // Rebuilding waits for the next acquire, so several changes in a row cost one copy.
    g_SceneProbesStale = true;
}
} // namespace

SceneLightProbes::SceneLightProbes(const LightProbes& probes) : m_Cells(probes.GetCells())
{
    for (const LightProbeCellRecord& record : m_Cells.cells)
    {
        LightProbeCell cell;
        std::memcpy(cell.probes, record.probes, sizeof cell.probes);
        cell.extra = 0;
        m_RenderCells.push_back(cell);
    }
    const dynamic_array<SphericalHarmonicsL2>& coefficients = probes.GetBakedCoefficients();
    // One flat float array: probe p starts at p * kProbeSHFloats, so probe 2 begins after two full
    // blocks.
    m_SH.resize_uninitialized(coefficients.size() * kProbeSHFloats);
    for (size_t p = 0; p < coefficients.size(); ++p)
        std::memcpy(m_SH.data() + p * kProbeSHFloats, coefficients[p].sh, sizeof(float) * kProbeSHFloats);
    for (const LightProbeOcclusionRecord& record : probes.GetBakedOcclusion())
    {
        LightProbeOcclusion occlusion;
        std::memcpy(occlusion.lightIndex, record.lightIndex, sizeof occlusion.lightIndex);
        std::memcpy(occlusion.occlusion, record.occlusion, sizeof occlusion.occlusion);
        std::memcpy(occlusion.channel, record.channel, sizeof occlusion.channel);
        m_Occlusion.push_back(occlusion);
    }
    // Pointers are taken only once the arrays are full, since push_back may move their storage.
    // Growing an array later would leave m_Data dangling.
    m_Data.cells = m_RenderCells.data();
    m_Data.cellCount = m_RenderCells.size();
    m_Data.sh = m_SH.data();
    m_Data.shCount = coefficients.size();
    m_Data.occlusion = m_Occlusion.empty() ? nullptr : m_Occlusion.data();
    m_Data.occlusionCount = m_Occlusion.size();
    m_Data.search = &SearchCopiedProbeCells;
    m_Data.searchData = &m_Cells;
}

SceneLightProbes* AcquireSceneLightProbes()
{
    // The function-local static registers the callback once, on the first acquire; before that
    // there is no copy to drop.
    static const bool s_Listening = GetLightProbesChangedCallbacks().Register(&DropSceneProbesCopy);
    (void)s_Listening;
    if (g_SceneProbesStale)
    {
        // Cleared even when no copy gets made, so a scene without probes answers null without
        // looking again until the next change.
        g_SceneProbesStale = false;
        const LightProbes* probes = GetCurrentLightProbes();
        if (probes != nullptr && probes->GetProbeCount() > 0)
            g_SceneProbesCopy = TARVO_NEW(SceneLightProbes, kMemRenderer)(*probes);
    }
    if (g_SceneProbesCopy != nullptr)
        g_SceneProbesCopy->Retain();
    return g_SceneProbesCopy;
}
