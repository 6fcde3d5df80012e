// Light-probe reads: empty scenes, outer cells, unused channels, and probe data from a file that
// names channels and probes it does not have (read as "no channel" and occlusion 1).
#include "Runtime/Cameras/RenderLoops/LightProbeSampling.h"

#include <gtest/gtest.h>

namespace
{
// Two probes with SH and occlusion, a third past every array; one inner cell over 0, 1, 2, 1 and
// one outer cell over 0, 1, 2.
struct HandMadeProbes
{
    LightProbeCell cells[2] = {{{0, 1, 2, 1}, 0}, {{0, 1, 2, -1}, 0}};
    float sh[2 * kProbeSHFloats] = {};
    LightProbeOcclusion occlusion[2] = {
        {{5, 6, -1, -1}, {0.25f, 0.5f, 0.0f, 0.0f}, {0, 7, -1, -1}}, // channel 7 does not exist
        {{5, -1, -1, -1}, {0.75f, 0.0f, 0.0f, 0.0f}, {1, -1, -1, -1}},
    };
    LightProbeData data;
    LightProbeSetup setup;

    HandMadeProbes()
    {
        for (int i = 0; i < kProbeSHFloats; ++i)
        {
            sh[i] = 1.0f;
            sh[kProbeSHFloats + i] = 3.0f;
        }
        data.cells = cells;
        data.cellCount = 2;
        data.sh = sh;
        data.shCount = 2;
        data.occlusion = occlusion;
        data.occlusionCount = 2;
        setup.probes = &data;
    }
};

LightProbeInterpolation Cell(int32_t cell, float w0, float w1, float w2, float w3)
{
    LightProbeInterpolation r;
    r.cell = cell;
    r.weights[0] = w0, r.weights[1] = w1, r.weights[2] = w2, r.weights[3] = w3;
    return r;
}
} // namespace

TEST(LightProbeSampling, WithoutProbesEverythingIsTheNeutralValue)
{
    LightProbeSetup none;
    LightProbeInterpolation record;
    EXPECT_FALSE(FindProbeCell(nullptr, Vector3f(1, 2, 3), 5, record));
    EXPECT_EQ(-1, record.cell);
    float sh[kProbeSHFloats];
    InterpolateProbeSH(none, record, sh);
    for (float v : sh)
        EXPECT_EQ(0.0f, v);
    float occlusion[4] = {0, 0, 0, 0};
    InterpolateProbeOcclusion(none, record, occlusion);
    for (float v : occlusion)
        EXPECT_EQ(1.0f, v);
    EXPECT_EQ(1.0f, InterpolateLightOcclusion(none, record, 5));
}

TEST(LightProbeSampling, BadChannelsAndProbesPastTheArraysReadAsNoOcclusion)
{
    HandMadeProbes p;
    float out[4];
    // Probe 0: slot 0 feeds channel 0, slot 1 names channel 7: not a channel.
    GetProbeOcclusion(p.setup, 0, out);
    EXPECT_EQ(0.25f, out[0]);
    EXPECT_EQ(0.0f, out[1]);
    EXPECT_EQ(0.0f, out[2]);
    EXPECT_EQ(0.0f, out[3]);
    // Probe 2 and beyond: past the occlusion array.
    for (int32_t probe : {2, 1000, -3})
    {
        GetProbeOcclusion(p.setup, probe, out);
        for (float v : out)
            EXPECT_EQ(1.0f, v) << "probe " << probe;
        EXPECT_EQ(1.0f, GetLightOcclusion(p.setup, probe, 5)) << "probe " << probe;
        float sh[kProbeSHFloats];
        GetProbeSH(p.setup, probe, sh);
        EXPECT_EQ(0.0f, sh[0]) << "probe " << probe;
    }
    // The inner cell's third probe (2) is past the arrays: it adds nothing; channel 7 is never
    // written, so components 2 and 3 keep their input values.
    float interpolated[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    InterpolateProbeOcclusion(p.setup, Cell(0, 0.5f, 0.25f, 0.25f, 0.0f), interpolated);
    EXPECT_FLOAT_EQ(0.5f * 0.25f, interpolated[0]);
    EXPECT_FLOAT_EQ(0.25f * 0.75f, interpolated[1]);
    EXPECT_EQ(9.0f, interpolated[2]);
    EXPECT_EQ(9.0f, interpolated[3]);
    // Light 6 is in probe 0's slot 1; probe 1 does not have it (1); probe 2 has no data (1).
    EXPECT_FLOAT_EQ(0.5f * 0.5f + 0.25f * 1.0f + 0.25f * 1.0f,
                    InterpolateLightOcclusion(p.setup, Cell(0, 0.5f, 0.25f, 0.25f, 0.0f), 6));
    EXPECT_EQ(1.0f, InterpolateLightOcclusion(p.setup, Cell(0, 0.5f, 0.25f, 0.25f, 0.0f), -1));
    // A cell index past the cells: neutral.
    InterpolateProbeOcclusion(p.setup, Cell(7, 1, 0, 0, 0), interpolated);
    EXPECT_EQ(1.0f, interpolated[0]);
}

TEST(LightProbeSampling, AnOuterCellNeverReadsItsFourthWeight)
{
    HandMadeProbes p;
    float sh[kProbeSHFloats];
    // The fourth weight is poison: an outer cell has three probes.
    InterpolateProbeSH(p.setup, Cell(1, 0.5f, 0.5f, 0.0f, 1000.0f), sh);
    EXPECT_FLOAT_EQ(0.5f * 1.0f + 0.5f * 3.0f, sh[0]);
    // The inner cell over 0, 1, 2, 1 (probe 2 has no SH).
    InterpolateProbeSH(p.setup, Cell(0, 0.25f, 0.25f, 0.25f, 0.25f), sh);
    EXPECT_FLOAT_EQ(0.25f * 1.0f + 0.25f * 3.0f + 0.25f * 3.0f, sh[26]);
}
