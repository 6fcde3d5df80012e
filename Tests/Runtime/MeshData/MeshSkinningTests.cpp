/*
 * Checks the blend-shape and bone stages of mesh skinning on vertices small enough to work out by
 * hand. Helpers build a BlendShapeData record, whose channels index a run of frames and whose
 * frames index a run of vertex deltas, and Apply runs it over one zero vertex so that the output
 * is the delta itself. The skinning tests fill a SkinDeformation job with pointers to their own
 * source, destination, influences and matrices, then call DeformSkinnedVertices. The packed
 * kernels are compared with SkinVerticesGeneral, and the last test runs both stages in one job to
 * pin their order.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/MeshData/MeshSkinning.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
// One vertex (position, normal, tangent: 40 bytes) and channels of unit deltas on it.
struct Fixture
{
    BlendShapeData shapes;

    // A channel with frames at the given full weights; frame k moves the position by (k + 1) on x
    // and, when normals is set, the normal by (k + 1) on y.
    void AddChannel(const char* name, std::vector<float> fullWeights, bool normals = true, float scale = 1.0f)
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        // Must be read before the loop appends anything: the channel's run of frames starts at the
        // present end of the shapes. A second AddChannel call therefore places its frames straight
        // after the first channel's.
        channel.frameIndex = static_cast<int32_t>(shapes.shapes.size());
        channel.frameCount = static_cast<int32_t>(fullWeights.size());
        for (size_t k = 0; k < fullWeights.size(); ++k)
        {
            MeshBlendShape shape;
            shape.firstVertex = static_cast<uint32_t>(shapes.vertices.size());
            shape.vertexCount = 1;
            shape.hasNormals = normals;
            shape.hasTangents = normals;
            shapes.shapes.push_back(shape);
            const float d = scale * static_cast<float>(k + 1);
            // The record carries all three deltas even when normals is false, so only the frame's
            // flags can keep the normal and tangent parts from being applied. The last field is
            // the vertex index, here the single vertex 0.
            shapes.vertices.push_back(BlendShapeVertex{Vector3f(d, 0, 0), Vector3f(0, d, 0), Vector3f(0, 0, d), 0});
            // fullWeights runs parallel to shapes.shapes, one entry per frame, so both must grow
            // together.
            shapes.fullWeights.push_back(fullWeights[k]);
        }
        shapes.channels.push_back(channel);
    }
};

SkinVertexLayout FullLayout()
{
    SkinVertexLayout l;
    // Three floats of position, three of normal and four of tangent: 12 + 12 + 16 = 40 bytes.
    l.stride = 40;
    l.normalOffset = 12;
    l.tangentOffset = 24;
    l.hasNormals = l.hasTangents = true;
    return l;
}

std::vector<float> Apply(const BlendShapeData& shapes, const std::vector<float>& weights)
{
    // All zero except the tangent's w, so each output float is the applied delta and w shows
    // whether the fourth component was disturbed.
    const float source[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // Filled with a value no test expects, so a float the function fails to write shows up.
    std::vector<float> out(10, -7.0f);
    BlendShapeWeightsApply(source, out.data(), 1, FullLayout(), shapes, weights.data(),
                           static_cast<int>(weights.size()));
    return out;
}

Matrix4x4f Affine(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    Matrix4x4f m;
    m.SetIdentity();
    // Only the upper three rows are random; the bottom row keeps the identity's 0, 0, 0, 1, which
    // makes the matrix affine. Column 3 holds the translation.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = d(rng);
    return m;
}
} // namespace

TEST(BlendShapeApplication, ChannelWeightsGiveTheFramesOfTheTable)
{
    struct Case
    {
        const char* what;
        std::vector<float> fullWeights;
        float weight;
        float x;      // position delta applied
        float normal; // normal delta applied
    };
    // Frame k's delta is k + 1, so one frame at 1 adds 1, the second at 1 adds 2.
    const Case cases[] = {
        {"an inactive weight changes nothing", {100}, 0.00005f, 0, 0},
        {"a negative weight changes nothing", {100}, -40, 0, 0},
        {"one frame of full weight 100 at 50 adds half", {100}, 50, 0.5f, 0.5f},
        {"one frame above its full weight is capped at 1", {100}, 150, 1, 1},
        {"frames 50 and 100 at 75 apply half of each", {50, 100}, 75, 0.5f * 1 + 0.5f * 2, 1.5f},
        {"below the first frame only the first applies", {50, 100}, 30, 0.6f, 0.6f},
        {"at the last full weight the last frame applies fully", {50, 100}, 100, 2, 2},
        {"past the last full weight the last frame applies fully", {50, 100}, 250, 2, 2},
        {"three frames between the second and third", {10, 20, 40}, 30, 0.5f * 2 + 0.5f * 3, 2.5f},
    };
    for (const Case& c : cases)
    {
        Fixture f;
        f.AddChannel("A", c.fullWeights);
        // A neighbour whose frames follow: a frame past the first channel would land on it.
        f.AddChannel("B", {100}, true, 1000.0f);
        // B has weight 0, so its deltas of 1000 must not appear. With frames 50 and 100 and weight
        // 30, only the first frame counts, at 30 / 50 = 0.6; at 75 the weight lies halfway between
        // the two, giving 0.5 * 1 + 0.5 * 2 = 1.5.
        const std::vector<float> out = Apply(f.shapes, {c.weight, 0.0f});
        EXPECT_NEAR(c.x, out[0], 1e-5f) << c.what;
        EXPECT_NEAR(c.normal, out[4], 1e-5f) << c.what;
        EXPECT_NEAR(c.normal, out[8], 1e-5f) << c.what;
        EXPECT_EQ(1.0f, out[9]) << c.what << ": the tangent's w is never touched";
    }
}

TEST(BlendShapeApplication, FramesWithoutNormalsAndBuffersWithoutTangentsLeaveThoseChannels)
{
    Fixture f;
    f.AddChannel("NoNormals", {100}, false);
    // The stored deltas for normal y and tangent z are 1 here, so the zeros expected below prove
    // that the frame's flags are obeyed.
    const std::vector<float> out = Apply(f.shapes, {100});
    EXPECT_EQ(1.0f, out[0]);
    EXPECT_EQ(0.0f, out[4]);
    EXPECT_EQ(0.0f, out[8]);

    Fixture g;
    g.AddChannel("Full", {100});
    const float source[6] = {0, 0, 0, 0, 0, 0};
    // Only six floats long, with no room for a tangent: the layout has none although the frame
    // does, so the tangent delta must be dropped and not written at some offset.
    float out2[6];
    SkinVertexLayout l;
    l.stride = 24;
    l.normalOffset = 12;
    l.hasNormals = true;
    const float w = 100;
    BlendShapeWeightsApply(source, out2, 1, l, g.shapes, &w, 1);
    EXPECT_EQ(1.0f, out2[0]);
    EXPECT_EQ(1.0f, out2[4]);
}

TEST(BlendShapeApplication, FramesOutsideTheDataAndRecordsPastTheVerticesApplyNothing)
{
    Fixture f;
    f.AddChannel("A", {100});
    f.AddChannel("B", {100});
    f.shapes.channels[0].frameIndex = 5;          // past the shapes
    f.shapes.channels[1].frameCount = 0x7FFFFFFF; // a range that overflows 32 bits
    // This third record names vertex 1 while Apply passes a vertex count of 1, so only index 0
    // exists. Its delta of 9 would be easy to spot if it were applied anywhere.
    f.shapes.vertices.push_back(BlendShapeVertex{Vector3f(9, 9, 9), Vector3f(), Vector3f(), 1});
    MeshBlendShapeChannel c;
    c.frameIndex = 2;
    c.frameCount = 1;
    f.shapes.shapes.push_back(MeshBlendShape{2, 1, false, false}); // its record names vertex 1 of 1
    f.shapes.fullWeights.push_back(100);
    f.shapes.channels.push_back(c);
    const std::vector<float> out = Apply(f.shapes, {100, 100, 100});
    // All three channels have full weight, yet the output must equal the source: bad ranges are
    // skipped, and the vertex is still copied.
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), out);
}

TEST(BlendShapeApplication, ChosenVerticesFindTheirRecordsBySearch)
{
    BlendShapeData shapes;
    // Sparse records in ascending vertex order, each with a delta equal to its vertex number, so a
    // result tells which record was found.
    for (uint32_t v : {1u, 4u, 6u})
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(float(v), 0, 0), Vector3f(0, float(v), 0), Vector3f(), v});
    shapes.shapes.push_back(MeshBlendShape{0, 3, true, false});
    shapes.fullWeights.push_back(100);
    MeshBlendShapeChannel c;
    c.frameCount = 1;
    shapes.channels.push_back(c);
    // The wanted vertices are out of order and include 5, which has no record and must keep its
    // zeros.
    const int indices[4] = {4, 5, 1, 6};
    float positions[3][4] = {};
    float normals[3][4] = {};
    const float w = 50;
    BlendShapeWeightsApplyToVertices(shapes, &w, 1, indices, positions, normals, true);
    // Results are stored by axis, then by slot. Weight 50 of 100 halves the deltas: slot 0 is
    // vertex 4 and gets 2, slot 2 is vertex 1 and gets 0.5, and slot 3 is vertex 6 and gets 3 on
    // the normal's y.
    EXPECT_FLOAT_EQ(2.0f, positions[0][0]);
    EXPECT_FLOAT_EQ(0.0f, positions[0][1]);
    EXPECT_FLOAT_EQ(0.5f, positions[0][2]);
    EXPECT_FLOAT_EQ(3.0f, normals[1][3]);
}

TEST(SkinDeformation, TwoInfluencesAreSummedAsStoredWithoutRenormalising)
{
    Matrix4x4f bones[2];
    bones[0].SetIdentity();
    bones[0].Get(0, 3) = 10.0f;
    bones[1].SetIdentity();
    bones[1].Get(1, 3) = 20.0f;
    const float source[6] = {1, 2, 3, 0, 1, 0};
    // The weights deliberately sum to 0.9, so a kernel that rescaled them to 1 would fail the
    // checks below.
    BoneInfluence2 influence{{0.6f, 0.3f}, {0, 1}};
    float out[6];
    SkinDeformation job;
    job.source = source;
    job.destination = out;
    job.vertexCount = 1;
    job.layout.stride = 24;
    job.layout.normalOffset = 12;
    job.layout.hasNormals = true;
    job.bonesPerVertex = 2;
    job.influences = &influence;
    job.skinMatrices = bones;
    job.boneCount = 2;
    DeformSkinnedVertices(job);
    // 0.6 * (11, 2, 3) + 0.3 * (1, 22, 3)
    EXPECT_NEAR(0.6f * 11 + 0.3f * 1, out[0], 1e-5f);
    EXPECT_NEAR(0.6f * 2 + 0.3f * 22, out[1], 1e-5f);
    EXPECT_NEAR(0.9f * 3, out[2], 1e-5f);
    // The normal (0, 1, 0) is unaffected by translation and comes out with length 0.9, which shows
    // that it is not normalised either.
    EXPECT_NEAR(0.9f, out[4], 1e-6f);
}

TEST(SkinDeformation, TangentsWithoutNormalsSkinPositionsOnly)
{
    Matrix4x4f bone;
    bone.SetIdentity();
    bone.Get(0, 0) = 2.0f;
    bone.Get(2, 3) = 5.0f;
    // position + tangent: 28 bytes.
    const float source[14] = {1, 1, 1, 1, 0, 0, -1, 2, 2, 2, 0, 1, 0, 1};
    // With one bone per vertex an influence is a bare 32-bit bone index with no weight.
    const int32_t influences[2] = {0, 0};
    float out[14];
    SkinDeformation job;
    job.source = source;
    job.destination = out;
    job.vertexCount = 2;
    job.layout.stride = 28;
    job.layout.tangentOffset = 12;
    job.layout.hasTangents = true;
    job.bonesPerVertex = 1;
    job.influences = influences;
    job.skinMatrices = &bone;
    job.boneCount = 1;
    DeformSkinnedVertices(job);
    // The bone doubles x and adds 5 to z, so (1, 1, 1) becomes (2, 1, 6). The first tangent's x
    // would become 2 if it were skinned; both tangents must be copied through unchanged.
    EXPECT_EQ((std::vector<float>{2, 1, 6, 1, 0, 0, -1, 4, 2, 7, 0, 1, 0, 1}), std::vector<float>(out, out + 14));
}

TEST(SkinDeformation, PackedKernelsEqualTheGeneralKernelBitForBitAndStayInsideExactBuffers)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    Matrix4x4f bones[5];
    for (Matrix4x4f& m : bones)
        m = Affine(rng);
    const int count = 33;
    for (int bonesPerVertex : {1, 2, 4})
        for (int content = 0; content < 3; ++content)
        {
            // Content 0 is position only, 1 adds normals and 2 adds tangents as well, giving the
            // tightly packed strides 12, 24 and 40.
            const int stride = content == 2 ? 40 : (content == 1 ? 24 : 12);
            const size_t bytes = static_cast<size_t>(count * stride);
            // Exactly sized heap blocks: any byte past them is caught by the address sanitizer.
            std::unique_ptr<float[]> source(new float[bytes / 4]);
            for (size_t i = 0; i < bytes / 4; ++i)
                source[i] = d(rng);
            std::vector<uint8_t> influences(
                static_cast<size_t>(count * (bonesPerVertex == 1 ? 4 : bonesPerVertex * 8)));
            for (int v = 0; v < count; ++v)
            {
                // One bone takes 4 bytes per vertex. Two or four bones take all the weights first
                // and then all the indices, so 16 or 32 bytes; for two bones the indices start at
                // byte 8.
                uint8_t* at = influences.data() + v * (bonesPerVertex == 1 ? 4 : bonesPerVertex * 8);
                for (int k = 0; k < bonesPerVertex; ++k)
                {
                    // The weights are 0.1, 0.3, 0.5 and 0.7 and are not made to sum to 1; both
                    // kernels only have to treat them alike.
                    const float w = 0.1f + 0.2f * static_cast<float>(k);
                    const int32_t index = (v + k) % 5;
                    if (bonesPerVertex > 1)
                        std::memcpy(at + 4 * k, &w, 4);
                    std::memcpy(at + (bonesPerVertex > 1 ? 4 * bonesPerVertex : 0) + 4 * k, &index, 4);
                }
            }
            SkinDeformation job;
            job.source = source.get();
            job.vertexCount = count;
            job.layout.stride = stride;
            job.layout.normalOffset = 12;
            job.layout.tangentOffset = 24;
            job.layout.hasNormals = content >= 1;
            job.layout.hasTangents = content == 2;
            job.bonesPerVertex = bonesPerVertex;
            job.influences = influences.data();
            job.skinMatrices = bones;
            job.boneCount = 5;
            std::unique_ptr<uint8_t[]> packed(new uint8_t[bytes]);
            std::unique_ptr<uint8_t[]> general(new uint8_t[bytes]);
            job.destination = packed.get();
            DeformSkinnedVertices(job);
            // The same job is run again with only the destination changed, so any difference in
            // the bytes comes from the kernel.
            job.destination = general.get();
            SkinVerticesGeneral(job, content >= 1, content == 2);
            EXPECT_EQ(0, std::memcmp(packed.get(), general.get(), bytes))
                << bonesPerVertex << " bones, content " << content;
        }
}

TEST(SkinDeformation, BlendShapesApplyBeforeBonesAndAloneWithoutBones)
{
    Fixture f;
    f.AddChannel("A", {100});
    const float source[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const float weight = 100;
    Matrix4x4f bone;
    bone.SetIdentity();
    bone.Get(0, 0) = 3.0f;
    const int32_t influence = 0;
    float out[10];
    SkinDeformation job;
    job.source = source;
    job.destination = out;
    job.vertexCount = 1;
    job.layout = FullLayout();
    job.blendShapes = &f.shapes;
    job.blendWeights = &weight;
    job.blendCount = 1;
    // No bones are set yet, so this run covers blending alone.
    DeformSkinnedVertices(job);
    EXPECT_EQ(1.0f, out[0]);
    EXPECT_EQ(0.0f, source[0]) << "the source is never written";

    // The job keeps its blend fields. Blending first gives (0 + 1) * 3 = 3; the other order would
    // give 0 * 3 + 1 = 1.
    job.bonesPerVertex = 1;
    job.influences = &influence;
    job.skinMatrices = &bone;
    job.boneCount = 1;
    DeformSkinnedVertices(job);
    EXPECT_EQ(3.0f, out[0]) << "the blend shape moved the vertex before the bone scaled it";
    EXPECT_EQ(1.0f, out[9]);
}
