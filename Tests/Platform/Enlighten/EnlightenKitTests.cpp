// The GI kit stand-in against independent math: form factors of parallel squares, a point light's
// inverse-square falloff, a probe inside a uniformly lit box; its readers on damaged blocks; where
// the update step runs.
#include "Platform/Enlighten/EnlightenBlockWriter.h"
#include "Platform/Enlighten/EnlightenKit.h"

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Enlighten;
constexpr float kPi = 3.14159265358979f;

// Where a solution space writes: RGB9e5 texels in memory.
class MemoryUpdater final : public IGpuTextureUpdater
{
  public:
    // Four zero bytes per texel, so a texel that was never written decodes to 0.
    MemoryUpdater(int width, int height, int32_t format)
        : pixels(size_t(width) * height * 4, 0), m_Width(width), m_Format(format)
    {
    }
    // Deletes itself, so an updater has to be created with new and given up through Release, not
    // delete.
    void Release() override { delete this; }
    uint8_t* GetTextureData() override { return pixels.data(); }
    // The pitch is in bytes and rows are packed: a 2-texel row takes 8.
    int32_t GetRowPitch() const override { return m_Width * 4; }
    int32_t GetDepthPitch() const override { return 0; }
    bool IsReady() const override { return true; }
    // Remembers the thread that writes the output, which a later test compares with the caller's.
    void BeginUpdate() override { writer = std::this_thread::get_id(); }
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool IsFormatSupported(int32_t code) const override { return code == m_Format; }
    std::vector<uint8_t> pixels;
    std::thread::id writer;

  private:
    int m_Width;
    int32_t m_Format;
};

// Owns its updater: Release gives up the updater first and then the texture itself, while
// GetUpdater only lends the pointer.
class MemoryTexture final : public IGpuTexture
{
  public:
    explicit MemoryTexture(MemoryUpdater* updater) : m_Updater(updater) {}
    void Release() override
    {
        m_Updater->Release();
        delete this;
    }
    IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

  private:
    MemoryUpdater* m_Updater;
};

// Three 9-bit mantissas fill the low 27 bits and share the 5-bit exponent above them. The 24 is
// the exponent bias of 15 plus the 9 mantissa bits: mantissa 256 with exponent 16 gives 256 x 2^-8
// = 1.
float DecodeRGB9E5(const uint8_t* texel, int channel)
{
    uint32_t v;
    memcpy(&v, texel, 4);
    const int exponent = int(v >> 27);
    return float((v >> (9 * channel)) & 511u) * std::ldexp(1.0f, exponent - 24);
}

// A flat patch subdivided into n x n square clusters.
void AddPatch(std::vector<Cluster>& clusters, const float origin[3], const float u[3], const float v[3],
              const float normal[3], int n)
{
    // The product of the edge lengths is the patch's area only if u and v are perpendicular.
    const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const float vl = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            Cluster c{};
            for (int k = 0; k < 3; ++k)
            {
                // Samples sit at cell centres: with n = 8 the first lies 1/16 of the way along
                // each edge. Clusters are appended row by row, so a patch's indices follow those
                // of the patches added before it.
                c.position[k] = origin[k] + u[k] * (i + 0.5f) / n + v[k] * (j + 0.5f) / n;
                c.normal[k] = normal[k];
            }
            c.area = ul * vl / float(n * n);
            clusters.push_back(c);
        }
}

// Point-to-point form factors between every pair of facing clusters.
std::vector<VisibilityEntry> FormFactors(const std::vector<Cluster>& clusters)
{
    std::vector<VisibilityEntry> entries;
    for (uint32_t i = 0; i < clusters.size(); ++i)
        for (uint32_t j = 0; j < clusters.size(); ++j)
        {
            float d[3], r2 = 0;
            for (int k = 0; k < 3; ++k)
            {
                d[k] = clusters[j].position[k] - clusters[i].position[k];
                r2 += d[k] * d[k];
            }
            // Skips a cluster paired with itself and coincident centres, either of which would
            // divide by zero below.
            if (i == j || r2 <= 0)
                continue;
            const float r = std::sqrt(r2);
            float ci = 0, cj = 0;
            for (int k = 0; k < 3; ++k)
            {
                ci += clusters[i].normal[k] * d[k] / r;
                // Subtracted because d points from receiver to source, while the source's cosine
                // is measured along the way back.
                cj -= clusters[j].normal[k] * d[k] / r;
            }
            // Both cosines must be positive, so clusters facing away from each other get no entry.
            // Two unit squares one unit apart, each a single cluster, give 1 x 1 x 1 / (pi x 1) =
            // 0.318. The outer loop keeps the entries grouped by receiver.
            if (ci > 0 && cj > 0)
                entries.push_back({i, j, ci * cj * clusters[j].area / (kPi * r2)});
        }
    return entries;
}

// One system made from clusters and materials, outputs in memory, and its manager.
struct Rig
{
    // The three blocks and the material command all carry this id; it is how the command finds its
    // system.
    Geo::GeoGuid id{0x1234, 0x5678};
    std::vector<uint8_t> iwsBytes, visBytes, rscBytes;
    InputWorkspace* iws = nullptr;
    PrecomputedVisibilityData* vis = nullptr;
    RadSystemCore* rsc = nullptr;
    std::unique_ptr<MultithreadCpuUpdateManager> manager;
    // Handed over inside a MemoryTexture, which releases it, so the rig only reads through this
    // pointer.
    MemoryUpdater* output = nullptr;
    // Three floats per cluster: cluster i's red is at 3i.
    std::vector<float> albedo, emission;
    // Members and not locals, because the queued command holds pointers to both buffers and may
    // run after SendMaterials has returned.
    AlbedoBuffer albedoBuffer{};
    EmissiveBuffer emissiveBuffer{};

    Rig(const std::vector<Cluster>& clusters, const std::vector<VisibilityEntry>& factors,
        const std::vector<CoreEntry>& texels, int width, int height)
    {
        // Writes each block and reads it back, so the tests go through the same readers as stored
        // data would.
        iwsBytes = WriteInputWorkspace(id, clusters);
        visBytes = WriteVisibility(id, uint32_t(clusters.size()), factors);
        rscBytes = WriteSystemCore(id, width, height, uint32_t(clusters.size()), texels);
        MemoryInputStream a(iwsBytes), b(visBytes), c(rscBytes);
        iws = ReadInputWorkspace(a);
        vis = ReadPrecomputedVisibility(b);
        rsc = ReadRadSystemCore(c);
        UpdateManagerProperties properties;
        properties.irradianceFormat = kSolutionHdr;
        manager.reset(new MultithreadCpuUpdateManager(properties));
        SystemProperties solve;
        solve.bounceScale = 1.0f;
        manager->SetSystemPropertiesOfAll(solve);
        CpuSystem* system = manager->AllocateSystem(iws, vis, 1);
        EXPECT_TRUE(manager->AddSystem(system));
        output = new MemoryUpdater(width, height, kTextureRgb9e5);
        IGpuTexture* outputs[2] = {new MemoryTexture(output), nullptr};
        manager->SetSystemSolutionSpace(system, manager->AllocateSolutionSpace(rsc, outputs, kSolutionHdr));
        // All black to begin with, so a test sets just the values it needs. Nothing reaches the
        // system until SendMaterials.
        albedo.assign(clusters.size() * 3, 0.0f);
        emission.assign(clusters.size() * 3, 0.0f);
    }
    ~Rig()
    {
        // The manager goes first because its systems and solution space were made from the
        // workspace, visibility and core released after it.
        manager.reset();
        ReleaseInputWorkspace(iws);
        ReleasePrecomputedVisibility(vis);
        ReleaseRadSystemCore(rsc);
    }
    // Queued; the buffers stay the rig's until the command has run.
    void SendMaterials(bool flush = true)
    {
        // Filled on every call from the vectors' current size and address; the count is in
        // clusters, hence the division by 3.
        albedoBuffer = {uint32_t(albedo.size() / 3), albedo.data()};
        emissiveBuffer = {uint32_t(emission.size() / 3), emission.data()};
        manager->EnqueueCommand(new SetParameterCommand<BaseSystem, SystemAlbedoData>(
            id, &BaseSystem::SetAlbedoData, SystemAlbedoData{&albedoBuffer, &emissiveBuffer}));
        if (flush)
            manager->FlushAndWait();
    }
    float Texel(int index, int channel = 0) const { return DecodeRGB9E5(&output->pixels[size_t(index) * 4], channel); }
};

// The analytic form factor between two equal a x b rectangles directly opposite each other at
// distance c. All three must be above zero, as c divides the sides and X and Y divide the result.
float ParallelRectangles(float a, float b, float c)
{
    const double X = a / c, Y = b / c;
    const double x1 = 1 + X * X, y1 = 1 + Y * Y;
    return float(2.0 / (M_PI * X * Y) *
                 (std::log(std::sqrt(x1 * y1 / (x1 + Y * Y))) + X * std::sqrt(y1) * std::atan(X / std::sqrt(y1)) +
                  Y * std::sqrt(x1) * std::atan(Y / std::sqrt(x1)) - X * std::atan(X) - Y * std::atan(Y)));
}
} // namespace

TEST(EnlightenSolve, ParallelSquaresExchangeTheirFormFactor)
{
    const int n = 8;
    std::vector<Cluster> clusters;
    const float u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, down[3] = {0, 0, -1}, up[3] = {0, 0, 1};
    const float floor[3] = {0, 0, 0}, ceiling[3] = {0, 0, 1};
    // The order matters: the floor takes clusters 0 to 63 and the ceiling 64 to 127, and the loops
    // below rely on those ranges.
    AddPatch(clusters, floor, u, v, up, n);     // receiver, albedo 0
    AddPatch(clusters, ceiling, u, v, down, n); // emitter
    std::vector<CoreEntry> texels;
    // The single texel averages the floor, each of its 64 clusters weighing 1/64.
    for (uint32_t i = 0; i < uint32_t(n * n); ++i)
        texels.push_back({0, i, 1.0f / float(n * n)});
    Rig rig(clusters, FormFactors(clusters), texels, 1, 1);
    // Only the ceiling's red is lit. The floor's albedo is 0, so the texel shows light arriving
    // there and not light sent back.
    for (int i = n * n; i < 2 * n * n; ++i)
        rig.emission[size_t(i) * 3] = 1.0f;
    rig.SendMaterials();
    // The first step turns emission into radiosity; the second gathers it.
    rig.manager->UpdateRadiosity();
    rig.manager->UpdateRadiosity();
    const float expected = ParallelRectangles(1, 1, 1);
    // Checks the formula against a known number before the solver is measured with it.
    EXPECT_NEAR(expected, 0.1998f, 0.0005f);
    // The 3% leaves room for treating 64 clusters a side as points and for rounding in the texel
    // format.
    EXPECT_NEAR(rig.Texel(0), expected, expected * 0.03f);
}

namespace
{
// Runs each task on a thread of its own, started for the run and joined before it returns.
class SpawningThreadGroup final : public IThreadGroup
{
  public:
    explicit SpawningThreadGroup(int32_t count) : m_Count(count) {}
    void Release() override { delete this; }
    void StartThreads() override {}
    void StopThreads() override {}
    int32_t GetNumThreads() const override { return m_Count; }
    void RunOnAllThreads(ThreadGroupTask* tasks) override
    {
        std::vector<std::thread> threads;
        // Each thread gets its own copy of its task, taken before the thread starts. The array
        // must hold one task per thread.
        for (int32_t i = 0; i < m_Count; ++i)
            threads.emplace_back([task = tasks[i]] { task.RunToEnd(); });
        for (std::thread& thread : threads)
            thread.join();
    }

  private:
    int32_t m_Count;
};

// A system of `count` clusters whose rows have 0 to `longest` random sources (the last cluster
// among them), with random materials; the rows in the block's order.
struct RandomSystem
{
    Geo::GeoGuid id;
    std::vector<Cluster> clusters;
    std::vector<VisibilityEntry> entries;
    std::vector<float> albedo, emission;
    AlbedoBuffer albedoBuffer{};
    EmissiveBuffer emissiveBuffer{};
    InputWorkspace* iws = nullptr;
    PrecomputedVisibilityData* vis = nullptr;
    RandomSystem(uint64_t guid, uint32_t count, uint32_t longest, std::mt19937& random) : id{guid, guid}
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // Positions and normals are mere fillers here, since the factors are drawn at random and
        // not computed from geometry.
        for (uint32_t i = 0; i < count; ++i)
            clusters.push_back({{float(i), 0, 0}, {0, 0, 1}, 1.0f});
        for (uint32_t i = 0; i < count; ++i)
        {
            // The modulus is longest + 1, so both an empty row and one of full length can occur.
            const uint32_t row = random() % (longest + 1);
            // The first source of every non-empty row is the last cluster, so the highest index is
            // sure to be used. Factors stay at or below 1 / longest, which keeps a row's sum at
            // about 1 at most and the bounces from growing.
            for (uint32_t k = 0; k < row; ++k)
                entries.push_back({i, k == 0 ? count - 1 : uint32_t(random() % count), unit(random) / float(longest)});
        }
        for (uint32_t i = 0; i < count * 3; ++i)
        {
            albedo.push_back(unit(random));
            // About one value in three emits; the others are exactly zero.
            emission.push_back(random() % 3 == 0 ? 4.0f * unit(random) : 0.0f);
        }
        const std::vector<uint8_t> iwsBytes = WriteInputWorkspace(id, clusters);
        const std::vector<uint8_t> visBytes = WriteVisibility(id, count, entries);
        MemoryInputStream a(iwsBytes), b(visBytes);
        iws = ReadInputWorkspace(a);
        vis = ReadPrecomputedVisibility(b);
    }
    // The manager given to Add must be gone by now, because its system was made from these two
    // objects. The test declares its manager after the systems for that reason.
    ~RandomSystem()
    {
        ReleaseInputWorkspace(iws);
        ReleasePrecomputedVisibility(vis);
    }
    // Returns without flushing. The command points at this object's buffers, so the object must
    // stay in place until a step or flush has run it.
    void Add(MultithreadCpuUpdateManager& manager)
    {
        ASSERT_TRUE(manager.AddSystem(manager.AllocateSystem(iws, vis, 1)));
        albedoBuffer = {uint32_t(clusters.size()), albedo.data()};
        emissiveBuffer = {uint32_t(clusters.size()), emission.data()};
        manager.EnqueueCommand(new SetParameterCommand<BaseSystem, SystemAlbedoData>(
            id, &BaseSystem::SetAlbedoData, SystemAlbedoData{&albedoBuffer, &emissiveBuffer}));
    }
    // The next radiosity by the formula, each row's sources added one after another in its order.
    std::vector<float> Step(const std::vector<float>& b, float bounce) const
    {
        std::vector<float> gather(b.size(), 0.0f), next(b.size());
        // Adds in the order of the entries, since float addition in another order can round
        // differently and the result is compared bit for bit.
        for (const VisibilityEntry& e : entries)
            for (int c = 0; c < 3; ++c)
                gather[e.receiver * 3 + c] += e.factor * b[e.source * 3 + c];
        // Every row reads the previous radiosity and writes to a separate vector, so the order in
        // which rows are finished cannot matter. With emission 1, albedo 0.5, bounce 0.75 and
        // gather 0.4 the result is 1 + 0.5 x 0.3 = 1.15.
        for (size_t i = 0; i < b.size(); ++i)
            next[i] = emission[i] + albedo[i] * (0.0f + bounce * gather[i]);
        return next;
    }
};
} // namespace

// Without lights the step is B' = E + rho (bounce x sum of F.B): on no thread group and on groups
// of 1, 3 and 6 threads, three systems (ranges of several share a thread's run; rows of every
// length, sizes no multiple of the range; one too large for 16-bit sources) end bit for bit where
// the formula does.
TEST(EnlightenSolve, TheBounceIsTheRowByRowSumOnAnyThreadCount)
{
    // 0 stands for no thread group at all.
    const int32_t groups[] = {0, 1, 3, 6};
    for (int32_t threads : groups)
    {
        // Seeded afresh in each pass, so every thread count solves the same three systems.
        std::mt19937 random(5);
        // The third system's last index, 65599, exceeds the 16-bit maximum of 65535.
        RandomSystem a(0x11, 203, 40, random), b(0x22, 70, 40, random), c(0x33, 65600, 3, random);
        UpdateManagerProperties properties;
        properties.threadGroup = threads > 0 ? new SpawningThreadGroup(threads) : nullptr;
        MultithreadCpuUpdateManager manager(properties);
        SystemProperties solve;
        solve.bounceScale = 0.75f;
        manager.SetSystemPropertiesOfAll(solve);
        a.Add(manager);
        b.Add(manager);
        c.Add(manager);
        RandomSystem* systems[] = {&a, &b, &c};
        // Starts from zero radiosity, so the first step yields the emission alone and the two
        // after it add bounces.
        std::vector<float> expected[3];
        for (int k = 0; k < 3; ++k)
            expected[k].assign(systems[k]->clusters.size() * 3, 0.0f);
        for (int step = 0; step < 3; ++step)
        {
            manager.UpdateRadiosity();
            for (int k = 0; k < 3; ++k)
                expected[k] = systems[k]->Step(expected[k], solve.bounceScale);
        }
        for (int k = 0; k < 3; ++k)
        {
            const RandomSystem* system = systems[k];
            const CpuSystem* solved = static_cast<const CpuSystem*>(manager.FindSystem(system->id));
            ASSERT_NE(solved, nullptr);
            // A byte comparison allows no tolerance, so even a changed order of summation would
            // show.
            EXPECT_EQ(memcmp(solved->GetRadiosity(), expected[k].data(), expected[k].size() * sizeof(float)), 0)
                << threads << " threads, system of " << system->clusters.size();
        }
    }
}

TEST(EnlightenSolve, APointLightFallsOffWithTheSquareOfItsHeight)
{
    std::vector<Cluster> clusters(1);
    clusters[0] = {{0, 0, 0}, {0, 0, 1}, 1.0f};
    // With one cluster and no visibility entries nothing can bounce, so the texel shows the
    // light's direct part alone.
    Rig rig(clusters, {}, {{0, 0, 1.0f}}, 1, 1);
    PointLight light{};
    light.guid = {7, 7};
    light.range = 10.0f;
    // The table spans distances from 0 to the range inclusive, so x runs from 0 to exactly 1 and
    // the last sample is 1/26.
    for (int i = 0; i < kFalloffSamples; ++i)
    {
        const float x = float(i) / float(kFalloffSamples - 1);
        light.falloff[i] = 1.0f / (1.0f + 25.0f * x * x);
    }
    const float intensity = 3.0f;
    light.color[0] = light.color[1] = light.color[2] = intensity;
    // Interpolates linearly between neighbouring samples. The distance must stay below the range,
    // or i + 1 would run past the table; 2 and 3.5 of 10 do.
    const auto falloff = [&](float d)
    {
        const float x = d / light.range * float(kFalloffSamples - 1);
        const int i = int(x);
        return light.falloff[i] + (light.falloff[i + 1] - light.falloff[i]) * (x - float(i));
    };
    for (const float height : {2.0f, 3.5f})
    {
        light.position[0] = light.position[1] = 0;
        light.position[2] = height;
        // The second pass sends the same guid, so the light has to be replaced; two lights would
        // add up and overshoot. At height 2 the expected value is about 3 x 0.5 / 4 = 0.375.
        rig.manager->EnqueueCommand(new UpdateLightCommandGeneric<PointLight>(light));
        rig.manager->UpdateRadiosity();
        const float expected = intensity * falloff(height) / (height * height);
        EXPECT_NEAR(rig.Texel(0, 1), expected, expected * 0.01f) << height;
        // The direct part alone, as the debug view copies it.
        float input[3] = {};
        size_t copied = 0;
        rig.manager->EnqueueCommand(new WorkerFunctionParameterCommand<CopyInputLightingBufferInfo>(
            &CopyInputLightingBuffer, CopyInputLightingBufferInfo{rig.id, input, 3, &copied}));
        // The command writes to locals of this loop, so it must have finished before they are read
        // or go out of scope.
        rig.manager->FlushAndWait();
        EXPECT_EQ(copied, 3u);
        // Far tighter than the 1% above because these are plain floats that never passed through
        // the packed texel format.
        EXPECT_NEAR(input[2], expected, expected * 1e-5f);
    }
    rig.manager->RemoveLight(light.guid);
    rig.manager->UpdateRadiosity();
    EXPECT_EQ(rig.Texel(0), 0.0f);
}

TEST(EnlightenSolve, AProbeInAUniformBoxSeesItsRadiosityEverywhere)
{
    const int n = 8;
    const float L = 0.75f;
    std::vector<Cluster> clusters;
    // A unit cube around the origin, faces looking in.
    for (int axis = 0; axis < 3; ++axis)
        for (const float side : {-0.5f, 0.5f})
        {
            float origin[3], u[3] = {0, 0, 0}, v[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
            // The two other axes in cyclic order; they span the face.
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            origin[axis] = side;
            origin[a] = origin[b] = -0.5f;
            u[a] = 1;
            v[b] = 1;
            // side is -0.5 or 0.5, so this gives a unit normal pointing back towards the centre.
            normal[axis] = -side * 2;
            AddPatch(clusters, origin, u, v, normal, n);
        }
    Rig rig(clusters, {}, {{0, 0, 1.0f}}, 1, 1);
    // Only blue is lit, so red can be checked for leaks between channels.
    for (size_t i = 0; i < clusters.size(); ++i)
        rig.emission[i * 3 + 2] = L;
    rig.SendMaterials();
    // Each cluster's projection onto the basis over the solid angle it covers from the centre.
    ProbeSource source;
    source.systemId = rig.id;
    for (uint32_t i = 0; i < clusters.size(); ++i)
    {
        const Cluster& c = clusters[i];
        const float r2 = c.position[0] * c.position[0] + c.position[1] * c.position[1] + c.position[2] * c.position[2];
        const float r = std::sqrt(r2);
        const float direction[3] = {c.position[0] / r, c.position[1] / r, c.position[2] / r};
        float cosine = 0;
        // Subtracted because the direction leads out from the centre while the normal looks back
        // in.
        for (int k = 0; k < 3; ++k)
            cosine -= c.normal[k] * direction[k];
        // Projected area over squared distance. Over all 6 x 64 = 384 clusters this adds up to
        // roughly 4 pi, the whole sphere, which is why the probe should see the same value in
        // every direction.
        const float solidAngle = c.area * cosine / r2;
        ProbeTransfer transfer{0, i, {}};
        EvaluateSHBasis(direction, transfer.weights);
        for (float& w : transfer.weights)
            w *= solidAngle;
        source.entries.push_back(transfer);
    }
    const std::vector<uint8_t> bytes = WriteProbeSetCore({9, 9}, 1, std::vector<float>(9, 0.0f), {source});
    MemoryInputStream stream(bytes);
    RadProbeSetCore* core = ReadRadProbeSetCore(stream);
    ASSERT_NE(core, nullptr);
    // Nine coefficients for each of three channels, one channel after another: red starts at 0 and
    // blue at 18.
    float output[27] = {};
    BaseProbeSet* set = rig.manager->AllocateProbeSet(core, 0, nullptr, 9, output, sizeof(output));
    ASSERT_TRUE(rig.manager->AddProbeSet(set));
    rig.manager->UpdateRadiosity();
    // As with the squares, the first step turns emission into radiosity and the second lets the
    // probe gather it.
    rig.manager->UpdateRadiosity();
    const float directions[][3] = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {0.577f, 0.577f, 0.577f}, {-0.6f, 0.8f, 0}};
    for (const auto& d : directions)
    {
        float basis[9], value = 0, red = 0;
        EvaluateSHBasis(d, basis);
        for (int k = 0; k < 9; ++k)
        {
            value += output[18 + k] * basis[k];
            red += output[k] * basis[k];
        }
        EXPECT_NEAR(value, L, L * 0.02f);
        EXPECT_EQ(red, 0.0f);
    }
    EXPECT_GE(set->GetUpdateCounter(), 1);
    // The probe set was made from the core, so the manager holding it goes before the core is
    // released. The rig's destructor then finds the manager already empty.
    rig.manager.reset();
    ReleaseRadProbeSetCore(core);
}

TEST(EnlightenBlocks, DamagedBlocksAreRefusedWithTheReadersMessage)
{
    // Static because the error handler is a lambda without captures and can reach only such a
    // variable.
    static std::vector<std::string> errors;
    Geo::SetErrorHandler([](const char* message) { errors.push_back(message); });
    const Geo::GeoGuid id{1, 2};
    std::vector<Cluster> two(2, Cluster{{0, 0, 0}, {0, 0, 1}, 1.0f});
    std::vector<uint8_t> wrongMagic = WriteInputWorkspace(id, two);
    wrongMagic[0] = 'X';
    std::vector<uint8_t> countPastData = WriteInputWorkspace(id, two);
    countPastData[24] = 0xFF; // cluster count 255 with two clusters of data
    std::vector<uint8_t> hugeCount = WriteInputWorkspace(id, two);
    // Sets the count's highest byte, making it 0x7F000002, over two billion clusters. The reader
    // has to refuse it before sizing anything by it.
    hugeCount[27] = 0x7F;
    const std::vector<uint8_t> sourcePastClusters = WriteVisibility(id, 2, {{0, 5, 0.1f}});
    // A 2 x 2 output has texels 0 to 3, so 4 is the first index out of range; the cluster index 2
    // in the next block is likewise one past the end.
    const std::vector<uint8_t> texelPastOutput = WriteSystemCore(id, 2, 2, 2, {{4, 0, 1.0f}});
    const std::vector<uint8_t> clusterPastCore = WriteSystemCore(id, 2, 2, 2, {{0, 2, 1.0f}});
    const std::vector<uint8_t> negativeSize = WriteSystemCore(id, -2, 2, 2, {});
    const std::vector<uint8_t> probePastSet =
        WriteProbeSetCore(id, 1, std::vector<float>(9, 0.0f), {{id, {{1, 0, {}}}}});
    const std::vector<uint8_t> shortImage = []
    {
        std::vector<uint8_t> b = WriteRGBX(4, 4, std::vector<uint8_t>(64, 1));
        b.resize(b.size() - 1);
        return b;
    }();
    struct Case
    {
        const char* name;
        // A reference, so each block has to be a named local that outlives the table.
        const std::vector<uint8_t>& bytes;
        bool (*read)(const std::vector<uint8_t>&);
        const char* message;
    };
    // On a damaged block the reader returns null, and that null goes on to the release call; the
    // same holds for the three lambdas after this one.
    const auto iws = [](const std::vector<uint8_t>& b)
    {
        MemoryInputStream s(b);
        InputWorkspace* r = ReadInputWorkspace(s);
        ReleaseInputWorkspace(r);
        return r != nullptr;
    };
    const auto vis = [](const std::vector<uint8_t>& b)
    {
        MemoryInputStream s(b);
        PrecomputedVisibilityData* r = ReadPrecomputedVisibility(s);
        ReleasePrecomputedVisibility(r);
        return r != nullptr;
    };
    const auto rsc = [](const std::vector<uint8_t>& b)
    {
        MemoryInputStream s(b);
        RadSystemCore* r = ReadRadSystemCore(s);
        ReleaseRadSystemCore(r);
        return r != nullptr;
    };
    const auto rpc = [](const std::vector<uint8_t>& b)
    {
        MemoryInputStream s(b);
        RadProbeSetCore* r = ReadRadProbeSetCore(s);
        ReleaseRadProbeSetCore(r);
        return r != nullptr;
    };
    const auto rgb = [](const std::vector<uint8_t>& b)
    {
        MemoryInputStream s(b);
        Geo::GeoRGBXTexture t;
        return t.Load(s, -1);
    };
    const Case cases[] = {
        {"wrong magic", wrongMagic, iws, "ReadInputWorkspace failed : invalid data format"},
        {"count past the data", countPastData, iws, "ReadInputWorkspace failed : corrupt data"},
        {"count past the bound", hugeCount, iws, "ReadInputWorkspace failed : corrupt data"},
        {"source past the clusters", sourcePastClusters, vis, "ReadPrecomputedVisibility failed : corrupt data"},
        {"texel past the output", texelPastOutput, rsc, "ReadRadSystemCore failed : corrupt data"},
        {"cluster past the core", clusterPastCore, rsc, "ReadRadSystemCore failed : corrupt data"},
        {"negative output size", negativeSize, rsc, "ReadRadSystemCore failed : corrupt data"},
        {"probe past the set", probePastSet, rpc, "ReadRadProbeSetCore failed : corrupt data"},
        {"short image", shortImage, rgb, "GeoRGBXTexture load failed : corrupt data"},
    };
    for (const Case& c : cases)
    {
        errors.clear();
        EXPECT_FALSE(c.read(c.bytes)) << c.name;
        // Each refusal must report exactly once. Stopping here also keeps the next line from
        // reading an empty vector.
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0], c.message) << c.name;
    }
    // The intact blocks read.
    EXPECT_TRUE(iws(WriteInputWorkspace(id, two)));
    // Texel 3 and cluster 1 are the last valid indices, so a bound that is one too strict would
    // fail here.
    EXPECT_TRUE(rsc(WriteSystemCore(id, 2, 2, 2, {{3, 1, 0.5f}})));
    Geo::SetErrorHandler(nullptr);
}

namespace
{
// Linux lists one entry per thread of the process in this directory; names starting with a dot are
// skipped. The result is 0 if it cannot be opened.
size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}
} // namespace

TEST(EnlightenUpdateManager, NoThreadStartsBeforeASystemOrProbeSet)
{
    // A baseline and not a fixed number, because threads started by earlier tests may still be
    // alive.
    const size_t before = ThreadCount();
    UpdateManagerProperties properties;
    MultithreadCpuUpdateManager manager(properties);
    manager.SetSystemPropertiesOfAll(SystemProperties());
    manager.SetUpdateCounterOfAll(-1);
    manager.UpdateRadiosity();
    manager.FlushAndWait();
    // A step counts as a solve even when there is no system to work on.
    EXPECT_EQ(manager.GetSolveCount(), 1) << "the commands ran at once";
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_EQ(manager.IsBusy(), 0);
}

// The kit worker runs the queued commands; a step waits for those queued before it, then solves and
// writes its outputs on the caller's thread.
TEST(EnlightenUpdateManager, AStepSolvesAfterTheQueuedCommandsOnTheCallersThread)
{
    std::vector<Cluster> clusters;
    const float u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, down[3] = {0, 0, -1}, up[3] = {0, 0, 1};
    const float floor[3] = {0, 0, 0}, ceiling[3] = {0, 0, 1};
    AddPatch(clusters, floor, u, v, up, 1);
    AddPatch(clusters, ceiling, u, v, down, 1);
    const std::vector<VisibilityEntry> factors = FormFactors(clusters);
    // One entry for each direction: the floor receiving from the ceiling and the ceiling from the
    // floor.
    ASSERT_EQ(factors.size(), 2u);
    const size_t threadsBefore = ThreadCount();
    Rig rig(clusters, factors, {{0, 0, 1.0f}}, 1, 1);
    // Index 3 is the red of cluster 1, the ceiling.
    rig.emission[3] = 1.0f;
    // Left unflushed on purpose, so that the step itself has to wait for the command.
    rig.SendMaterials(false);
    EXPECT_EQ(ThreadCount(), threadsBefore + 1) << "the kit worker runs the commands";
    rig.manager->UpdateRadiosity();
    rig.manager->UpdateRadiosity();
    // Had the first step overtaken the command, the ceiling would have had no radiosity for the
    // second step to gather and the texel would be 0. The expected value is the floor's factor,
    // about 0.318.
    EXPECT_NEAR(rig.Texel(0), factors[0].factor, factors[0].factor * 0.01f) << "the emission arrived first";
    EXPECT_EQ(rig.output->writer, std::this_thread::get_id());
}

// A stopped manager drops what is queued and solves nothing more: its systems may already be going.
TEST(EnlightenUpdateManager, AStepAfterTheWorkerStoppedSolvesNothing)
{
    std::vector<Cluster> clusters;
    const float u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, down[3] = {0, 0, -1}, up[3] = {0, 0, 1};
    const float floor[3] = {0, 0, 0}, ceiling[3] = {0, 0, 1};
    AddPatch(clusters, floor, u, v, up, 1);
    AddPatch(clusters, ceiling, u, v, down, 1);
    Rig rig(clusters, FormFactors(clusters), {{0, 0, 1.0f}}, 1, 1);
    rig.emission[3] = 1.0f;
    rig.SendMaterials();
    rig.manager->UpdateRadiosity();
    ASSERT_EQ(rig.manager->GetSolveCount(), 1);
    // After a single step the ceiling's light has not yet reached the floor's texel. A further
    // step would bring it there, so unchanged pixels show that none took place.
    const std::vector<uint8_t> written = rig.output->pixels;
    rig.emission[3] = 4.0f;
    rig.SendMaterials(false);
    // The worker may or may not have run the new materials by now; either way no solve may follow.
    rig.manager->StopWorker();
    rig.manager->UpdateRadiosity();
    // Has to return although no worker is left to empty the queue.
    rig.manager->FlushAndWait();
    EXPECT_EQ(rig.manager->GetSolveCount(), 1);
    EXPECT_EQ(rig.manager->IsBusy(), 0);
    EXPECT_EQ(rig.output->pixels, written);
}
