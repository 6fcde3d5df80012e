/*
 * Reads baked light probes for a position. FindProbeCell runs the probe set's search to fill an
 * interpolation record, and the Interpolate functions blend the SH or occlusion of that cell's
 * three or four probes by the record's weights, while the Get functions read a single probe.
 * Occlusion comes either per shadow-mask channel or for one baked light. Missing data falls back
 * to zero SH and to occlusion 1. No state is kept between calls.
 */
#include "Runtime/Cameras/RenderLoops/LightProbeSampling.h"

#include <cstring>
#include <limits>

namespace
{
// The probes of a valid cell (three for an outer cell), null for an invalid one.
const LightProbeCell* CellOf(const LightProbeSetup& setup, const LightProbeInterpolation& record, int& count)
{
    const LightProbeData* p = setup.probes;
    if (p == nullptr || record.cell < 0 || static_cast<size_t>(record.cell) >= p->cellCount)
        return nullptr;
    // The count is written only for a valid cell, so callers test the pointer first; with a count
    // of 3 the fourth weight is never read.
    const LightProbeCell& cell = p->cells[record.cell];
    count = cell.probes[3] < 0 ? 3 : 4;
    return &cell;
}

bool HasOcclusion(const LightProbeSetup& setup)
{
    return setup.probes != nullptr && setup.probes->occlusion != nullptr && setup.probes->occlusionCount > 0;
}

const LightProbeOcclusion* OcclusionOf(const LightProbeSetup& setup, int32_t probe)
{
    // Dereferences setup.probes untested, so callers must have passed HasOcclusion first.
    if (probe < 0 || static_cast<size_t>(probe) >= setup.probes->occlusionCount)
        return nullptr;
    return &setup.probes->occlusion[probe];
}

int ChannelOf(const LightProbeOcclusion& o, int slot)
{
    const int c = o.channel[slot];
    return c >= 0 && c < 4 ? c : -1;
}

float OcclusionForLight(const LightProbeOcclusion* o, int32_t lightIndex)
{
    if (o == nullptr)
        return 1.0f;
    // The first slot that names the light wins; a probe that doesn't list it leaves the light
    // unoccluded.
    for (int slot = 0; slot < 4; ++slot)
        if (o->lightIndex[slot] == lightIndex)
            return o->occlusion[slot];
    return 1.0f;
}
} // namespace

// True means that a search ran, not that it found a cell: the caller still has to look at
// out.cell, which is -1 when there is none.
bool FindProbeCell(const LightProbeData* probes, const Vector3f& position, int32_t startCell,
                   LightProbeInterpolation& out)
{
    if (probes == nullptr || probes->cellCount == 0 || probes->search == nullptr)
    {
        ResetProbeInterpolation(-1, out);
        return false;
    }
    out.cell = probes->search(probes->searchData, position, startCell, out);
    // Any answer outside the array becomes -1: with 10 cells, both 10 and -5 do.
    if (out.cell < -1 || (out.cell >= 0 && static_cast<size_t>(out.cell) >= probes->cellCount))
        out.cell = -1;
    return true;
}

void ResetProbeInterpolation(int32_t cell, LightProbeInterpolation& out)
{
    out = LightProbeInterpolation();
    out.cell = cell;
}

void GetProbeSH(const LightProbeSetup& setup, int32_t probe, float out[kProbeSHFloats])
{
    std::memset(out, 0, sizeof(float) * kProbeSHFloats);
    const LightProbeData* p = setup.probes;
    if (p == nullptr || probe < 0)
        return;
    const size_t index = static_cast<size_t>(probe);
    if (p->sh != nullptr && index < p->shCount)
        std::memcpy(out, p->sh + index * kProbeSHFloats, sizeof(float) * kProbeSHFloats);
    // The additional SH has its own length and is added even when the base array ends before this
    // probe. Probe 5 reads floats 135 to 161 of either array.
    if (p->additionalSH != nullptr && index < p->additionalSHCount)
        for (int i = 0; i < kProbeSHFloats; ++i)
            out[i] += p->additionalSH[index * kProbeSHFloats + i] * setup.additionalScale;
}

void InterpolateProbeSH(const LightProbeSetup& setup, const LightProbeInterpolation& record, float out[kProbeSHFloats])
{
    std::memset(out, 0, sizeof(float) * kProbeSHFloats);
    int count = 0;
    const LightProbeCell* cell = CellOf(setup, record, count);
    if (cell == nullptr)
        return;
    float probeSH[kProbeSHFloats];
    for (int v = 0; v < count; ++v)
    {
        GetProbeSH(setup, cell->probes[v], probeSH);
        // The weights are used as they come and are not normalised here.
        for (int i = 0; i < kProbeSHFloats; ++i)
            out[i] += record.weights[v] * probeSH[i];
    }
}

void GetProbeOcclusion(const LightProbeSetup& setup, int32_t probe, float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = 1.0f;
    if (!HasOcclusion(setup))
        return;
    const LightProbeOcclusion* o = OcclusionOf(setup, probe);
    if (o == nullptr)
        return;
    // Once the probe has a record, a channel that no slot names is 0, not the 1 used when there is
    // no data.
    for (int c = 0; c < 4; ++c)
        out[c] = 0.0f;
    // Slots that share a channel add up.
    for (int slot = 0; slot < 4; ++slot)
        if (const int c = ChannelOf(*o, slot); c >= 0)
            out[c] += o->occlusion[slot];
}

// A channel that no probe of the cell names keeps the caller's value, so inOut must be filled
// before the call. With weights 0.25 and 0.75 on occlusions 1 and 0.4 in one channel, that channel
// becomes 0.25 + 0.3 = 0.55.
void InterpolateProbeOcclusion(const LightProbeSetup& setup, const LightProbeInterpolation& record, float inOut[4])
{
    int count = 0;
    const LightProbeCell* cell = HasOcclusion(setup) ? CellOf(setup, record, count) : nullptr;
    if (cell == nullptr)
    {
        for (int c = 0; c < 4; ++c)
            inOut[c] = 1.0f;
        return;
    }
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool used[4] = {false, false, false, false};
    for (int v = 0; v < count; ++v)
    {
        const LightProbeOcclusion* o = OcclusionOf(setup, cell->probes[v]);
        if (o == nullptr)
            continue;
        for (int slot = 0; slot < 4; ++slot)
            if (const int c = ChannelOf(*o, slot); c >= 0)
            {
                sum[c] += record.weights[v] * o->occlusion[slot];
                used[c] = true;
            }
    }
    for (int c = 0; c < 4; ++c)
        if (used[c])
            inOut[c] = sum[c];
}

float GetLightOcclusion(const LightProbeSetup& setup, int32_t probe, int32_t lightIndex)
{
    // A negative index stands for no baked light; leaving here also keeps it from matching a slot
    // that stores a negative index.
    if (lightIndex < 0 || !HasOcclusion(setup))
        return 1.0f;
    return OcclusionForLight(OcclusionOf(setup, probe), lightIndex);
}

float InterpolateLightOcclusion(const LightProbeSetup& setup, const LightProbeInterpolation& record, int32_t lightIndex)
{
    int count = 0;
    const LightProbeCell* cell = lightIndex >= 0 && HasOcclusion(setup) ? CellOf(setup, record, count) : nullptr;
    if (cell == nullptr)
        return 1.0f;
    float sum = 0.0f;
    // A probe without a record, or without this light, counts as 1 with its full weight, so it
    // pulls the result towards unoccluded.
    for (int v = 0; v < count; ++v)
        sum += record.weights[v] * OcclusionForLight(OcclusionOf(setup, cell->probes[v]), lightIndex);
    return sum;
}

void InitDefaultProxyVolume(LightProbeProxyVolumeRecord& out, int32_t default3DTexture)
{
    const float infinity = std::numeric_limits<float>::infinity();
    out.shTexture = default3DTexture;
    out.texelSize = 1.0f;
    out.center = Vector3f(0.0f, 0.0f, 0.0f);
    out.extents = Vector3f(infinity, infinity, infinity);
    out.worldToVolume.SetIdentity();
    out.volumeLocal = 1;
}
