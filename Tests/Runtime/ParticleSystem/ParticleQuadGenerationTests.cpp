// Particle quads: size limits by depth, collapse behind the camera and at the end of life, the
// flat quads' diagonals, the two families agreeing, whole groups of four, sheet frames and flips,
// the custom streams' per-corner slots, and the job writing its output through the generator.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// GenerateParticleQuads writes raw bytes, and the tests read them back through this struct, so the
// field order and sizes have to match the vertex it emits: position at byte 0, normal at 12,
// colour at 24 and UV at 28. With no padding at 36 bytes, whole vertices can also be compared with
// memcmp.
struct QuadVertex
{
    float position[3];
    float normal[3];
    uint32_t colour;
    float uv[2];
};
static_assert(sizeof(QuadVertex) == 36, "the default particle vertex");

// Owns the inputs of one generator call and the vertices it produced. The constructor fills in
// plain defaults, a test overrides what it needs directly in p, scratch and record, and Run then
// generates from the current state. The same fixture can run again after further changes.
struct QuadFixture
{
    ParticleArrays p;
    ParticleJobScratch scratch;
    ParticleGeometryJobRecord record;
    std::vector<QuadVertex> out;

    explicit QuadFixture(size_t count, bool frames = false, bool rotation3D = false)
    {
        // Set ahead of Resize so the arrays are sized with the flag known; tests write rotation[0]
        // and rotation[1] only when it is on.
        p.has3DRotation = rotation3D;
        p.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                p.position[a][i] = 0.0f;
                p.velocity[a][i] = 0.0f;
                p.animatedVelocity[a][i] = 0.0f;
            }
            // Every particle gets its own depth in front of the camera, so a vertex's z tells
            // which particle it came from: index 4 sits at -14.
            p.position[2][i] = -10.0f - static_cast<float>(i);
            p.rotation[2][i] = 0.0f;
            p.agePercent[i] = 10.0f;
            p.randomSeed[i] = static_cast<uint32_t>(i * 7919u);
            p.size[0][i] = 1.0f;
        }
        EXPECT_TRUE(AllocateParticleRenderScratch(scratch, count, frames, false, false));
        for (size_t i = 0; i < count; ++i)
        {
            scratch.values.sizes[0][i] = 1.0f;
            scratch.values.colors[i] = ColorRGBA32(255, 0, 0, 255);
        }
        // Camera at the origin looking down -z; world = camera space.
        for (Matrix4x4f* m : {&record.worldToCamera, &record.cameraToWorld, &record.particleToWorld,
                              &record.particleToCamera, &record.systemRotation})
            m->SetIdentity();
        // With identity matrices this row makes a particle's depth its plain z, which is negative
        // in front of the camera.
        record.depthRow[2] = 1.0f;
        record.maxSizeConstant = 1e6f; // no upper limit in effect
        record.minSizeConstant = 0.0f;
        record.axisA = Vector3f(-1, 0, 0);
        record.axisB = Vector3f(0, 0, 1);
        record.normalBase = Vector3f(0, 0, 0);
        // This is 1/sqrt(2). A square billboard's corner direction has components of about 0.7071,
        // so with a zero normalBase the blended normal comes out at 0.7071 * 0.7071 = 0.5 per
        // axis.
        record.normalBlend = 0.70710677f;
        record.generator.generator = ParticleGenerator::ViewWorldLocal;
    }
    ~QuadFixture() { FreeParticleRenderScratch(scratch); }
    // The destructor frees the scratch, so a copied fixture would lead to a second free of the
    // same allocation.
    QuadFixture(const QuadFixture&) = delete;
    QuadFixture& operator=(const QuadFixture&) = delete;

    // Returns a reference to the member buffer, which the next Run overwrites. A test that
    // compares two runs has to copy the first result.
    const std::vector<QuadVertex>& Run(float flipU = 0.0f, float flipV = 0.0f)
    {
        // Output is written in groups of four quads, so the buffer is rounded up: 5 particles give
        // 2 groups, 32 vertices, plus one extra vertex at the end.
        const size_t groups = (p.Count() + 3) / 4;
        out.assign(groups * 16 + 1, QuadVertex{});
        // The extra vertex holds a byte pattern that must survive the call; a change there means
        // the generator wrote past its last group.
        std::memset(&out.back(), 0xAB, sizeof(QuadVertex));
        ParticleQuadSource source;
        source.arrays = &p;
        source.values = &scratch.values;
        source.flipU = flipU;
        source.flipV = flipV;
        GenerateParticleQuads(record, source, reinterpret_cast<uint8_t*>(out.data()));
        return out;
    }
};

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
} // namespace

TEST(ParticleQuads, TheSineAndCosineApproximationHoldsAroundTheCircle)
{
    // The list goes beyond one full turn in both directions (-7 and 12 radians), so the
    // approximation's range reduction is exercised as well as its accuracy inside the circle.
    for (float angle : {-7.0f, -3.14159265f, -1.0f, 0.0f, 0.3f, 1.5707963f, 2.5f, 3.14159265f, 12.0f})
    {
        float s, c;
        ParticleQuadSinCos(angle, s, c);
        EXPECT_NEAR(s, std::sin(angle), 2e-5f) << angle;
        EXPECT_NEAR(c, std::cos(angle), 2e-5f) << angle;
    }
}

TEST(ParticleQuads, SizeLimitsByDepthAndCollapsedQuads)
{
    // Near plane 0.3 across 0.6 world units: the view is twice its depth wide.
    const float viewWidth = 0.6f, nearPlane = 0.3f;
    QuadFixture f(3);
    // The factor is negative because depth is negative in front of the camera. Here it is 0.1 * -2
    // = -0.2, so at z = -1000 the minimum size is 200, far above the particle's own size of 1.
    f.record.minSizePerDepth = 0.1f * (-viewWidth / nearPlane);
    f.record.maxSizeConstant = 1e9f;
    f.p.position[2][0] = -1000.0f; // far: the minimum wins
    f.p.position[2][1] = 5.0f;     // behind the camera
    f.p.position[2][2] = -10.0f;
    f.p.agePercent[2] = 100.0f; // at the end of its life
    const auto& v = f.Run();
    // The view is 2000 wide at that depth. Corners 0 and 1 span a full edge of 200, so half of it
    // is compared with 0.05 * 2000 = 100.
    const float widthAtDepth = viewWidth / nearPlane * 1000.0f;
    EXPECT_NEAR(Distance(v[0].position, v[1].position) * 0.5f, 0.05f * widthAtDepth, 0.05f)
        << "half size at least 0.05 x the view width at its depth";
    for (int particle = 1; particle <= 2; ++particle)
        for (int n = 0; n < 4; ++n)
        {
            // A collapsed quad still occupies its four vertices, so later particles keep their
            // place in the buffer. All corners land exactly on the centre, which leaves a quad
            // without area, hence the exact comparisons.
            const float* corner = v[4 * particle + n].position;
            EXPECT_EQ(corner[0], 0.0f) << particle;
            EXPECT_EQ(corner[1], 0.0f) << particle;
            EXPECT_EQ(corner[2], f.p.position[2][particle]) << particle;
        }
}

TEST(ParticleQuads, AHorizontalQuadOfSizeTwoHasItsCornersOnTheXZDiagonals)
{
    QuadFixture f(1);
    f.scratch.values.sizes[0][0] = 2.0f;
    f.record.generator.generator = ParticleGenerator::Horizontal;
    f.record.normalBlend = 1.0f;
    const auto& v = f.Run();
    const float centre[3] = {0, 0, -10};
    for (int n = 0; n < 4; ++n)
    {
        // For this flat quad, size / 2 is the distance from centre to corner, not half an edge.
        // Size 2 puts the corners 1 away, at about 0.707 along X and Z; a billboard's corners
        // would be at 1 along each axis.
        EXPECT_NEAR(Distance(v[n].position, centre), 1.0f, 1e-4f) << n;
        EXPECT_NEAR(v[n].position[1], 0.0f, 1e-6f) << "flat in X-Z";
        EXPECT_NEAR(std::fabs(v[n].position[0]), std::fabs(v[n].position[2] + 10.0f), 1e-4f) << "on a diagonal";
    }
    // Corners 0 and 2 are opposite, as are 1 and 3. Mirroring about the centre at z = -10 means
    // the two z values add up to -20.
    EXPECT_NEAR(v[0].position[0], -v[2].position[0], 1e-5f);
    EXPECT_NEAR(v[1].position[2], -20.0f - v[3].position[2], 1e-5f);
}

TEST(ParticleQuads, TheUniformAndGeneralFamiliesAgreeOnSquareParticles)
{
    const ParticleGenerator generators[] = {ParticleGenerator::ViewWorldLocal, ParticleGenerator::Facing,
                                            ParticleGenerator::Horizontal, ParticleGenerator::Vertical,
                                            ParticleGenerator::Stretched};
    for (ParticleGenerator g : generators)
        for (bool rotation3D : {false, true})
        {
            // Three-axis rotation is compared only for the view-aligned and facing generators; the
            // other three run once, without it.
            if (rotation3D && g != ParticleGenerator::ViewWorldLocal && g != ParticleGenerator::Facing)
                continue;
            QuadFixture f(6, false, rotation3D);
            for (size_t i = 0; i < 6; ++i)
            {
                f.p.rotation[2][i] = 0.4f * static_cast<float>(i);
                if (rotation3D)
                    f.p.rotation[0][i] = f.p.rotation[1][i] = 0.1f * static_cast<float>(i);
                f.p.position[0][i] = static_cast<float>(i) - 2.0f;
                // A non-zero velocity gives the stretched generator a direction; without one its
                // quads would shrink to points and the comparison would show little.
                f.p.velocity[1][i] = 1.0f + static_cast<float>(i);
                f.scratch.values.sizes[0][i] = 0.5f + 0.25f * static_cast<float>(i);
            }
            // The generator's rotation flag has to go with the fixture's has3DRotation, since both
            // come from the same loop variable.
            f.record.generator = {g, false, rotation3D};
            // Copied on purpose: the second Run refills the same buffer, and a reference here
            // would compare the general family with itself.
            const std::vector<QuadVertex> uniform = f.Run();
            f.record.generator.generalFamily = true;
            const std::vector<QuadVertex>& general = f.Run();
            // Six particles make 24 vertices; the two padding quads that complete the second group
            // are left out.
            for (size_t k = 0; k < 24; ++k)
                for (int a = 0; a < 3; ++a)
                {
                    EXPECT_FLOAT_EQ(uniform[k].position[a], general[k].position[a])
                        << static_cast<int>(g) << " " << rotation3D << " " << k;
                    // Two equal infinities would pass the comparison above, so finiteness is
                    // checked separately.
                    EXPECT_TRUE(std::isfinite(uniform[k].position[a]));
                }
        }
}

TEST(ParticleQuads, FourLaneBillboardsMatchThePerParticleGeneratorBitForBit)
{
    // Uniform billboards run four lanes at once, the general family (zero pivot) one particle at a
    // time: the same bits, sorted or not, with sheet frames, flips and a camera off the axes.
    for (ParticleGenerator g : {ParticleGenerator::ViewWorldLocal, ParticleGenerator::Facing})
        for (bool sorted : {false, true})
        {
            // Seven particles leave the second group one short, so the four-lane path also has to
            // handle a padded lane.
            QuadFixture f(7, true);
            // The sheet is 4 columns (low bits) by 2 rows (from bit 12), which has to agree with
            // the tileCount of 8 set below. The UV channel value 1 asks for the first UV set
            // alone.
            f.record.flags = 4u | (2u << 12) | (1u << kParticleFlagsUVChannelShift) | kParticleFlagsHasFrames |
                             kParticleFlagsRandomFlip;
            f.record.tileCount = 8.0f;
            f.record.cameraToWorld.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), EulerToQuaternion(Vector3f(0.3f, -0.7f, 0.2f)),
                                          Vector3f(1, 1, 1));
            f.record.minSizePerDepth = -0.02f;
            f.record.normalBase = Vector3f(0.1f, 0.2f, 0.3f);
            for (size_t i = 0; i < 7; ++i)
            {
                f.p.position[0][i] = 0.7f * static_cast<float>(i) - 2.0f;
                f.p.position[1][i] = 0.3f * static_cast<float>(i);
                f.p.rotation[2][i] = -1.3f + 0.9f * static_cast<float>(i);
                // Particle 5 is at the end of its life, so one lane collapses while its neighbours
                // in the group stay normal. Unsorted, that group holds particles 4, 5, 6 and 6
                // again.
                f.p.agePercent[i] = i == 5 ? 100.0f : 12.0f * static_cast<float>(i);
                f.scratch.values.sizes[0][i] = 0.2f + 0.3f * static_cast<float>(i);
                f.scratch.values.animationFrames[i] = 0.13f * static_cast<float>(i);
                f.scratch.values.colors[i] = ColorRGBA32(static_cast<uint8_t>(30 * i), 7, 200, 255);
            }
            // The order is shuffled so that lanes gather from scattered indices. The last entry is
            // repeated to bring the list to a multiple of four.
            ParticleSortEntry entries[8] = {{6, 0}, {2, 0}, {4, 0}, {0, 0}, {5, 0}, {1, 0}, {3, 0}, {3, 0}};
            ParticleQuadSource source;
            source.arrays = &f.p;
            source.values = &f.scratch.values;
            source.flipU = 0.5f;
            source.flipV = 0.5f;
            if (sorted)
            {
                source.sortEntries = entries;
                source.sortCount = 8;
            }
            std::vector<QuadVertex> lanes(32), single(32);
            f.record.generator = {g, false, false};
            GenerateParticleQuads(f.record, source, reinterpret_cast<uint8_t*>(lanes.data()));
            f.record.generator.generalFamily = true;
            GenerateParticleQuads(f.record, source, reinterpret_cast<uint8_t*>(single.data()));
            // memcmp is stricter than comparing floats: it also tells 0 from -0, and it covers
            // normal, colour and UV along with the position.
            for (size_t k = 0; k < 32; ++k)
                EXPECT_EQ(std::memcmp(&lanes[k], &single[k], sizeof(QuadVertex)), 0)
                    << static_cast<int>(g) << " sorted " << sorted << " vertex " << k;
        }
}

TEST(ParticleQuads, FiveParticlesWriteTwoWholeGroupsAndTheLastLanesRepeatTheLastParticle)
{
    QuadFixture f(5);
    const auto& v = f.Run();
    ASSERT_EQ(v.size(), 33u);
    uint8_t sentinel[sizeof(QuadVertex)];
    std::memset(sentinel, 0xAB, sizeof sentinel);
    EXPECT_EQ(std::memcmp(&v[32], sentinel, sizeof sentinel), 0) << "eight quads, not one vertex more";
    // Particle 4 starts at vertex 16, and lanes 5 to 7 must be exact copies of its four vertices.
    for (size_t lane = 5; lane < 8; ++lane)
        EXPECT_EQ(std::memcmp(&v[4 * lane], &v[16], 4 * sizeof(QuadVertex)), 0) << lane;
    for (size_t k = 0; k < 20; ++k)
        EXPECT_EQ(v[k].colour, 0xFF0000FFu);
    // A billboard's corners in order: (-x, +y), (+x, +y), (+x, -y), (-x, -y); default UVs.
    const float expected[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int n = 0; n < 4; ++n)
    {
        EXPECT_NEAR(v[n].position[0], expected[n][0], 1e-6f);
        EXPECT_NEAR(v[n].position[1], expected[n][1], 1e-6f);
        EXPECT_EQ(v[n].uv[0], uvs[n][0]);
        EXPECT_EQ(v[n].uv[1], uvs[n][1]);
    }
    // Corner 0 points to (-0.707, 0.707); scaled by the blend of 0.7071, its x becomes -0.5.
    EXPECT_NEAR(v[0].normal[0], -0.5f, 1e-5f) << "the blend of the corner's direction";
    EXPECT_NEAR(v[2].normal[1], -0.5f, 1e-5f);

    // Sorted: the sort order, padded by the last entry.
    ParticleSortEntry entries[8] = {{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    ParticleQuadSource source;
    source.arrays = &f.p;
    source.values = &f.scratch.values;
    source.sortEntries = entries;
    source.sortCount = 8;
    std::vector<QuadVertex> sorted(32);
    GenerateParticleQuads(f.record, source, reinterpret_cast<uint8_t*>(sorted.data()));
    EXPECT_EQ(sorted[0].position[2], -14.0f);
    EXPECT_EQ(sorted[16].position[2], -10.0f);
    EXPECT_EQ(sorted[28].position[2], -10.0f);
}

TEST(ParticleQuads, SheetFramesAndRandomFlips)
{
    QuadFixture f(2, true);
    f.record.flags = 4u | (2u << 12) | (1u << kParticleFlagsUVChannelShift) | kParticleFlagsHasFrames;
    f.record.tileCount = 8.0f;
    // Frames are stored as a fraction of the sheet: 0.5 * 8 tiles = frame 4, which is column 0 of
    // the second row. Rows count from the top while v grows upwards, so it covers u 0 to 0.25 and
    // v 0 to 0.5.
    f.scratch.values.animationFrames[0] = 0.5f;
    f.scratch.values.animationFrames[1] = 0.0f;
    const auto& v = f.Run();
    const float expected[4][2] = {{0, 0.5f}, {0.25f, 0.5f}, {0.25f, 0}, {0, 0}};
    for (int n = 0; n < 4; ++n)
    {
        EXPECT_FLOAT_EQ(v[n].uv[0], expected[n][0]) << n;
        EXPECT_FLOAT_EQ(v[n].uv[1], expected[n][1]) << n;
    }
    EXPECT_FLOAT_EQ(v[4].uv[1], 1.0f) << "frame 0 is the top left tile";

    // Flips: certain with a chance of 1, each corner takes its mirrored corner's UV.
    QuadFixture g(1);
    g.record.flags |= kParticleFlagsRandomFlip;
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const struct
    {
        float u, v;
        int mask;
    } cases[] = {{1.0f, 0.0f, 1}, {0.0f, 1.0f, 3}, {1.0f, 1.0f, 2}, {0.0f, 0.0f, 0}};
    for (const auto& c : cases)
    {
        const auto& w = g.Run(c.u, c.v);
        for (int n = 0; n < 4; ++n)
        {
            EXPECT_EQ(w[n].uv[0], uvs[n ^ c.mask][0]) << c.mask << " " << n;
            EXPECT_EQ(w[n].uv[1], uvs[n ^ c.mask][1]) << c.mask << " " << n;
        }
    }
}

TEST(ParticleQuads, StretchedAndFacingQuads)
{
    // Stretched: moving up at 1 unit/s, length scale 2: from the particle back to 2 below it.
    QuadFixture f(2);
    f.record.generator.generator = ParticleGenerator::Stretched;
    f.record.settings.lengthScale = 2.0f;
    // Only particle 0 moves; particle 1 keeps zero velocity and serves as the degenerate case
    // below.
    f.p.velocity[1][0] = 1.0f;
    const auto& v = f.Run();
    EXPECT_NEAR(v[0].position[1], 0.0f, 1e-5f) << "the head";
    EXPECT_NEAR(v[1].position[1], -2.0f, 1e-5f) << "the tail";
    EXPECT_NEAR(Distance(v[0].position, v[3].position), 1.0f, 1e-4f) << "as wide as the particle";
    // 12 bytes cover the three position floats, so only the positions have to coincide.
    for (int n = 1; n < 4; ++n)
        EXPECT_EQ(std::memcmp(v[4].position, v[4 + n].position, 12), 0) << "no relative velocity: a point";

    // Facing a camera placed at the particle: the fallback direction keeps the quad finite.
    QuadFixture g(1);
    g.record.generator.generator = ParticleGenerator::Facing;
    // Particle and camera are both at the origin, so the direction between them has zero length
    // and normalising it would give NaN. The quad must also keep its full width of 1.
    g.p.position[2][0] = 0.0f;
    g.record.minSizeConstant = 0.0f;
    const auto& w = g.Run();
    for (int n = 0; n < 4; ++n)
        for (int a = 0; a < 3; ++a)
            EXPECT_TRUE(std::isfinite(w[n].position[a]));
    EXPECT_NEAR(Distance(w[0].position, w[1].position), 1.0f, 1e-5f);
}

TEST(ParticleQuads, CustomStreamsGetTheCentreCornerIndexAndBothUVSets)
{
    QuadFixture f(1, true);
    ParticleRenderSettings& s = f.record.settings;
    s.useCustomVertexStreams = true;
    // The list is read up to kParticleStreamEnd, so the terminator is copied into the settings
    // with the rest.
    const uint8_t streams[] = {kParticleStreamPosition, kParticleStreamColor,    kParticleStreamUV, kParticleStreamUV2,
                               kParticleStreamCenter,   kParticleStreamVertexID, kParticleStreamEnd};
    std::memcpy(s.vertexStreams, streams, sizeof streams);
    // The layout has to be computed before anything below: its customStreamBytes sizes the staging
    // buffer, and its stride and offsets locate the fields in the output.
    UpdateParticleVertexLayout(s.layout, true, s.vertexStreams, false, nullptr, false);
    ASSERT_EQ(s.layout.vertexStride, 12u + 4u + 8u + 8u + 12u + 4u);
    // Channel value 3 requests both UV sets, where the earlier sheet tests use 1 for the first
    // alone.
    f.record.flags = 4u | (2u << 12) | (3u << kParticleFlagsUVChannelShift) | kParticleFlagsHasFrames;
    f.record.tileCount = 8.0f;
    f.scratch.values.animationFrames[0] = 0.5f;

    // Room for a whole group of four, although there is one particle.
    std::vector<uint8_t> staging(4 * s.layout.customStreamBytes);
    uint8_t* slots[kMaxParticleStreams];
    const ParticleStreamInputs in{&f.p, &f.scratch.values, 8.0f, false};
    // Fills the staging data and the slot pointers, which the generator then receives through the
    // source. Staging has to stay alive until GenerateParticleQuads returns.
    WriteParticleStreams(s.vertexStreams, staging.data(), s.layout.customStreamBytes, 1, in, slots);
    ParticleQuadSource source;
    source.arrays = &f.p;
    source.values = &f.scratch.values;
    source.staging = staging.data();
    source.slots = slots;
    const uint32_t stride = s.layout.vertexStride;
    std::vector<uint8_t> out(16 * stride);
    GenerateParticleQuads(f.record, source, out.data());
    // The first set shows frame 0.5 * 8 = 4 and the second the frame after it. Frame 5 is column 1
    // of the lower row, hence u from 0.25 to 0.5.
    const float uv2Expected[4][2] = {{0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0.25f, 0}}; // frame 5
    for (int n = 0; n < 4; ++n)
    {
        const uint8_t* vertex = out.data() + n * stride;
        // The custom part is 32 bytes, the 48-byte stride less position and colour: UV in 0-1, UV2
        // in 2-3, the centre in 4-6 and the corner index in 7. It is copied out with memcpy
        // because the output is a plain byte buffer.
        float custom[8];
        std::memcpy(custom, vertex + s.layout.customOffset, sizeof custom);
        EXPECT_FLOAT_EQ(custom[2], uv2Expected[n][0]) << n;
        EXPECT_FLOAT_EQ(custom[3], uv2Expected[n][1]) << n;
        EXPECT_EQ(custom[4], 0.0f);
        EXPECT_EQ(custom[6], -10.0f) << "the centre";
        EXPECT_EQ(custom[7], static_cast<float>(n)) << "the corner index";
        uint32_t colour;
        std::memcpy(&colour, vertex + s.layout.colorOffset, 4);
        EXPECT_EQ(colour, 0xFF0000FFu);
    }
}
