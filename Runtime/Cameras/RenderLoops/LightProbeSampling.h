#pragma once
// Reading the scene's light probes: the cell that holds a position, probe SH and probe occlusion
// interpolated over it, the occlusion of one baked light, and the proxy volume a renderer uses.
// Probe data comes from files: every index is checked against its array (a probe index past an
// array gives zero SH or occlusion 1) and an occlusion channel outside 0..3 counts as no channel.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/RenderNode.h"

#include <cstddef>
#include <cstdint>

enum
{
    kProbeSHFloats = 27, // three colour channels x nine coefficients
    kNoProxyVolume = 0xFFFF,
};

struct LightProbeCell
{
    int32_t probes[4]; // a negative fourth index: an outer cell of three probes
    int32_t extra;
};

struct LightProbeOcclusion
{
    int32_t lightIndex[4]; // the baked light each slot belongs to
    float occlusion[4];
    int8_t channel[4]; // the shadow-mask channel of each slot; outside 0..3 none
};

// A position's cell search (the tetrahedral walk of the probe set); answers the cell, -1 none.
typedef int32_t (*LightProbeCellSearch)(const void* userData, const Vector3f& position, int32_t startCell,
                                        LightProbeInterpolation& out);

struct LightProbeData
{
    const LightProbeCell* cells = nullptr;
    size_t cellCount = 0;
    const float* sh = nullptr; // kProbeSHFloats per probe
    size_t shCount = 0;
    const LightProbeOcclusion* occlusion = nullptr;
    size_t occlusionCount = 0;
    const float* additionalSH = nullptr;
    size_t additionalSHCount = 0;
    LightProbeCellSearch search = nullptr;
    const void* searchData = nullptr;
};

// What the probe readers need of the loop's light setup.
struct LightProbeSetup
{
    const LightProbeData* probes = nullptr; // null: the scene has no usable light probes
    float additionalScale = 1.0f;           // m_IndirectOutputScale
    float ambientSH[kProbeSHFloats] = {};
};

bool FindProbeCell(const LightProbeData* probes, const Vector3f& position, int32_t startCell,
                   LightProbeInterpolation& out);
void ResetProbeInterpolation(int32_t cell, LightProbeInterpolation& out);
void GetProbeSH(const LightProbeSetup& setup, int32_t probe, float out[kProbeSHFloats]);
void InterpolateProbeSH(const LightProbeSetup& setup, const LightProbeInterpolation& record, float out[kProbeSHFloats]);
void GetProbeOcclusion(const LightProbeSetup& setup, int32_t probe, float out[4]);
void InterpolateProbeOcclusion(const LightProbeSetup& setup, const LightProbeInterpolation& record, float inOut[4]);
float GetLightOcclusion(const LightProbeSetup& setup, int32_t probe, int32_t lightIndex);
float InterpolateLightOcclusion(const LightProbeSetup& setup, const LightProbeInterpolation& record,
                                int32_t lightIndex);

struct LightProbeProxyVolumeRecord
{
    int32_t shTexture = 0;
    float texelSize = 1.0f;
    Vector3f center = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f extents = Vector3f(0.0f, 0.0f, 0.0f);
    Matrix4x4f worldToVolume;
    uint8_t volumeLocal = 1;
};
// The engine's default 3D texture, texel size 1, centre 0, infinite extents, identity, local.
void InitDefaultProxyVolume(LightProbeProxyVolumeRecord& out, int32_t default3DTexture);
