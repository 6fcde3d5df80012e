// Type 7's render nodes: particle ranges of at most 16384 quads over one shared index list,
// mesh chunks one range each, trails in their own pass, the node block copied from the renderer.
#include "Runtime/ParticleSystem/ParticleRenderNodes.h"

#include <gtest/gtest.h>
#include <vector>

TEST(ParticleRenderNodes, FortyThousandBillboardsDrawInRangesOfSixteenThousandQuads)
{
    ParticleNodeData data;
    data.particleCount = 40000;
    data.drawStride = 36;
    data.vertexByteOffset = 36 * 100;
    data.indexOffset = 240;
    data.renderMode = kParticleRenderBillboard;
    DrawBuffersRange ranges[8];
    ASSERT_EQ(BuildParticleRanges(data, ranges, 8), 3);
    const uint32_t quads[3] = {16384, 16384, 7232};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(ranges[k].vertexCount, 4 * quads[k]) << k;
        EXPECT_EQ(ranges[k].indexCount, 6 * quads[k]) << k;
        EXPECT_EQ(ranges[k].firstIndexByte, 240u) << "one shared index list";
        // In bytes: the offset steps by 65536 x stride.
        EXPECT_EQ(uint64_t(ranges[k].baseVertex) * data.drawStride, 36u * 100u + uint64_t(k) * 65536u * 36u) << k;
    }
}

TEST(ParticleRenderNodes, ModeNoneDrawsOnlyItsTrailsAndMeshChunksDrawOneRangeEach)
{
    ParticleNodeData trailsOnly;
    trailsOnly.particleCount = 10;
    trailsOnly.drawStride = 36;
    trailsOnly.renderMode = kParticleRenderNone;
    trailsOnly.trailVertexCount = 42;
    trailsOnly.trailVertexByteOffset = 24 * 6;
    DrawBuffersRange ranges[8];
    EXPECT_EQ(BuildParticleRanges(trailsOnly, ranges, 8), 0) << "no particle range";
    const DrawBuffersRange trail = BuildTrailRange(trailsOnly);
    EXPECT_EQ(trail.vertexCount, 42u);
    EXPECT_EQ(trail.firstVertex, 6u);
    EXPECT_EQ(trail.topology, kPrimitiveTriangleStrip);

    ParticleNodeData mesh;
    mesh.particleCount = 3000;
    mesh.drawStride = 28;
    mesh.vertexByteOffset = 28 * 10;
    mesh.indexOffset = 100;
    mesh.renderMode = kParticleRenderMesh;
    mesh.meshChunks.chunkCount = 2;
    mesh.meshChunks.chunkVertices[0] = 65520;
    mesh.meshChunks.chunkVertices[1] = 72000;
    mesh.meshChunks.chunkIndices[0] = 2730 * 36;
    mesh.meshChunks.chunkIndices[1] = 3000 * 36;
    ASSERT_EQ(BuildMeshParticleRanges(mesh, ranges, 8), 2);
    EXPECT_EQ(ranges[0].baseVertex, 10u);
    EXPECT_EQ(ranges[0].vertexCount, 65520u);
    EXPECT_EQ(ranges[1].baseVertex, 10u + 65520u);
    EXPECT_EQ(ranges[1].vertexCount, 72000u - 65520u);
    EXPECT_EQ(ranges[1].firstIndexByte, 100u + 2u * 2730u * 36u);
    EXPECT_EQ(ranges[1].indexCount, 270u * 36u);

    EXPECT_EQ(MeshParticleTransformType(mesh), 0);
    mesh.negativeScale = 1;
    EXPECT_EQ(MeshParticleTransformType(mesh), 4) << "a mirrored system flips the winding";
    ParticleNodeData empty;
    EXPECT_EQ(BuildParticleRanges(empty, ranges, 8), 0);
    EXPECT_EQ(BuildMeshParticleRanges(empty, ranges, 8), 0);
}
