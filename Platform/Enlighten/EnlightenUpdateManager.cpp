// The update manager: one kit worker runs the queued commands in order; an update step waits for
// them, then solves every system on the host's thread group over fixed cluster ranges (each range
// reads only the previous step's radiosity and writes only its own clusters, so results do not
// depend on the worker count) and writes outputs and probe sets, on the caller's thread.
#include "Platform/Enlighten/EnlightenKit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Enlighten
{
namespace
{
// A range never holds more than 64 clusters, and Solve cuts each system from its first cluster on.
// The cut depends on cluster counts alone, so the number of threads changes who solves a range but
// not which clusters are in it.
constexpr uint32_t kRangeSize = 64;
// The brightest value RGBM can hold: PackRGBM scales channels so that 5.0 maps to a full
// multiplier, and anything above it is clipped.
constexpr float kRgbmRange = 5.0f;

// Before a thread sleeps on the queue's lock it polls for about a wake-up's time, giving way to
// other threads: commands come a few microseconds apart, and a sleeper's wake-up costs tens.
template <typename Condition> void PollWhile(Condition condition)
{
    // The wait ends when the condition turns false or after 50 microseconds, whichever comes
    // first, so returning proves nothing about the condition. Both callers test the real state
    // again under the lock.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (condition() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Linear lookup in the 33 samples, spread evenly from 0 to range. With range 10 and distance 2.6,
// x is 8.32, so the result lies 0.32 of the way from table[8] to table[9].
float SampleFalloff(const float table[kFalloffSamples], float distance, float range)
{
    // Written as a negated comparison so that a NaN range is turned away together with zero and
    // negative ones, before the division below.
    if (!(range > 0.0f) || distance >= range)
        return 0.0f;
    const float x = distance / range * static_cast<float>(kFalloffSamples - 1);
    // The cap at 31 keeps table[i + 1] inside the table.
    const int i = std::min(static_cast<int>(x), kFalloffSamples - 2);
    const float t = x - static_cast<float>(i);
    return table[i] + (table[i + 1] - table[i]) * t;
}

// Packs three 9-bit mantissas and one shared 5-bit exponent, red in the low bits and the exponent
// on top. The largest channel picks the exponent. For (1, 0.5, 0) the exponent is 16 and the scale
// 1/256, which gives mantissas 256, 128 and 0.
uint32_t PackRGB9E5(float r, float g, float b)
{
    // The largest value the format can express: mantissa 511 at exponent 31, where one step is
    // 128. Clamping to it keeps the exponent within five bits, and clamping at zero is needed
    // because the format has no sign.
    const float kMax = 65408.0f;
    r = std::clamp(r, 0.0f, kMax);
    g = std::clamp(g, 0.0f, kMax);
    b = std::clamp(b, 0.0f, kMax);
    const float m = std::max(r, std::max(g, b));
    // The 1e-30 floor keeps log2 away from zero, and the -16 floor stops the exponent at 0, so
    // black packs as all zero bits.
    int exponent = std::max(-16, static_cast<int>(std::floor(std::log2(std::max(m, 1e-30f))))) + 1 + 15;
    float scale = std::ldexp(1.0f, exponent - 15 - 9);
    // Rounding can lift the largest mantissa to 512, which needs a tenth bit and would be masked
    // to 0. A maximum of 0.9999 first gets scale 1/512 and rounds to 512; doubling the scale and
    // raising the exponent stores it as 256 at scale 1/256.
    if (static_cast<int>(std::floor(m / scale + 0.5f)) == 512)
    {
        scale *= 2.0f;
        ++exponent;
    }
    auto q = [&](float v) { return static_cast<uint32_t>(std::floor(v / scale + 0.5f)) & 0x1FFu; };
    return q(r) | (q(g) << 9) | (q(b) << 18) | (static_cast<uint32_t>(exponent & 31) << 27);
}

// Stores each colour divided by a shared multiplier, and the multiplier in alpha. For (2.5, 1, 0)
// the multiplier is 0.5, rounded up to 128/255, and the bytes are 254, 102, 0 and 128. Negative
// channels become 0.
void PackRGBM(const float rgb[3], uint8_t out[4])
{
    const float m = std::clamp(std::max(rgb[0], std::max(rgb[1], rgb[2])) / kRgbmRange, 0.0f, 1.0f);
    // Rounding the multiplier up, not to nearest, keeps every channel within the range at or below
    // 1 after the division. Rounding down would clip the brightest channel.
    const float mq = std::ceil(m * 255.0f) / 255.0f;
    for (int c = 0; c < 3; ++c)
    {
        // A black or negative texel has a zero multiplier, so the division is skipped and the
        // texel is written as four zero bytes.
        const float v = mq > 0.0f ? std::clamp(rgb[c] / (mq * kRgbmRange), 0.0f, 1.0f) : 0.0f;
        out[c] = static_cast<uint8_t>(std::lround(v * 255.0f));
    }
    out[3] = static_cast<uint8_t>(std::lround(mq * 255.0f));
}

// Turns a position on a cube face, s to the right and t downwards in -1 to 1, into a unit
// direction. The faces follow the +x, -x, +y, -y, +z, -z order that SetEnvironment requires of its
// pixels; swapping two cases would light clusters from the wrong side.
void FaceDirection(int face, float s, float t, float out[3])
{
    switch (face)
    {
    case 0:
        out[0] = 1;
        out[1] = -t;
        out[2] = -s;
        break;
    case 1:
        out[0] = -1;
        out[1] = -t;
        out[2] = s;
        break;
    case 2:
        out[0] = s;
        out[1] = 1;
        out[2] = t;
        break;
    case 3:
        out[0] = s;
        out[1] = -1;
        out[2] = -t;
        break;
    case 4:
        out[0] = s;
        out[1] = -t;
        out[2] = 1;
        break;
    default:
        out[0] = -s;
        out[1] = -t;
        out[2] = -1;
        break;
    }
    // One component is always 1 or -1 before this, so the length is at least 1 and the division
    // needs no guard.
    const float length = std::sqrt(Dot(out, out));
    for (int i = 0; i < 3; ++i)
        out[i] /= length;
}

// The bounce's gathers Σ F·B of `count` (at most kGatherRows) consecutive rows into out[row][0..2].
// A row's sum is latency-bound, one add waiting on the last, so the rows run side by side, their
// chains overlapping; each row still adds its entries in order, so every sum is the one a row on
// its own gives. A source's three channels are one unaligned four-float load (the radiosity
// carries a float past its end for the last cluster), the fourth lane unused.
constexpr uint32_t kGatherRows = 4;
#if defined(__SSE2__)
// Reads four floats from source although only three belong to the cluster. This is why the
// radiosity vectors carry one extra float: without it the last cluster would be read past the end.
inline __m128 AddFactor(__m128 sum, float factor, const float* source)
{
    return _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(factor), _mm_loadu_ps(source)));
}

// Source is the index type, 16 or 32 bits wide, so one body serves both layouts of the visibility
// data. Each row of out has four floats because the store writes a whole register; callers use the
// first three.
template <typename Source>
void GatherRows(const uint32_t* rowStart, const Source* sources, const float* factors, const float* previous,
                uint32_t first, uint32_t count, float out[kGatherRows][4])
{
    // Finishes one row from entry e on, carrying on from the sum it is given, and stores the
    // result. It also does whole rows when it starts from a zero sum.
    auto tail = [&](__m128 sum, uint32_t e, uint32_t end, float* to)
    {
        for (; e < end; ++e)
            sum = AddFactor(sum, factors[e], previous + static_cast<size_t>(sources[e]) * 3);
        _mm_storeu_ps(to, sum);
    };
    // The last batch of a range may have one to three rows. They go one by one, because the code
    // below reads five row starts and assumes that four rows exist.
    if (count < kGatherRows)
    {
        for (uint32_t row = 0; row < count; ++row)
            tail(_mm_setzero_ps(), rowStart[first + row], rowStart[first + row + 1], out[row]);
        return;
    }
    const uint32_t* start = rowStart + first;
    uint32_t e0 = start[0], e1 = start[1], e2 = start[2], e3 = start[3];
    // The length of the shortest of the four rows, up to which all of them can advance together.
    // Row lengths 5, 3, 7 and 4 give 3 shared steps and leave tails of 2, 0, 4 and 1 entries. An
    // empty row gives no shared steps at all.
    const uint32_t shared = std::min(std::min(start[1] - e0, start[2] - e1), std::min(start[3] - e2, start[4] - e3));
    __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
    for (uint32_t k = 0; k < shared; ++k, ++e0, ++e1, ++e2, ++e3)
    {
        s0 = AddFactor(s0, factors[e0], previous + static_cast<size_t>(sources[e0]) * 3);
        s1 = AddFactor(s1, factors[e1], previous + static_cast<size_t>(sources[e1]) * 3);
        s2 = AddFactor(s2, factors[e2], previous + static_cast<size_t>(sources[e2]) * 3);
        s3 = AddFactor(s3, factors[e3], previous + static_cast<size_t>(sources[e3]) * 3);
    }
    // Each tail continues its row's running sum, which keeps the entries in their stored order; a
    // separate sum for the tail could round differently.
    tail(s0, e0, start[1], out[0]);
    tail(s1, e1, start[2], out[1]);
    tail(s2, e2, start[3], out[2]);
    tail(s3, e3, start[4], out[3]);
}
#else
// The plain version for builds without SSE2. It fills only the first three floats of each output
// row, and those are the ones SolveRange reads.
template <typename Source>
void GatherRows(const uint32_t* rowStart, const Source* sources, const float* factors, const float* previous,
                uint32_t first, uint32_t count, float out[kGatherRows][4])
{
    for (uint32_t row = 0; row < count; ++row)
    {
        // Named sums stay in registers; an array of three would be kept in memory.
        float r = 0.0f, g = 0.0f, b = 0.0f;
        for (uint32_t e = rowStart[first + row]; e < rowStart[first + row + 1]; ++e)
        {
            const float f = factors[e];
            const float* source = previous + static_cast<size_t>(sources[e]) * 3;
            r += f * source[0];
            g += f * source[1];
            b += f * source[2];
        }
        out[row][0] = r;
        out[row][1] = g;
        out[row][2] = b;
    }
}
#endif
} // namespace

// The direction must have unit length: the 3z² - 1 term is the band 2 function only when x² + y² +
// z² is 1. Band 1 is stored in the order y, z, x. For (0, 0, 1) the only nonzero results are
// out[0] = 0.282095, out[2] = 0.488603 and out[6] = 0.630784. SetEnvironment and SolveRange share
// this order, so it cannot change in one of them alone.
void EvaluateSHBasis(const float d[3], float out[9])
{
    const float x = d[0], y = d[1], z = d[2];
    out[0] = 0.282095f;
    out[1] = 0.488603f * y;
    out[2] = 0.488603f * z;
    out[3] = 0.488603f * x;
    out[4] = 1.092548f * x * y;
    out[5] = 1.092548f * y * z;
    out[6] = 0.315392f * (3.0f * z * z - 1.0f);
    out[7] = 1.092548f * x * z;
    out[8] = 0.546274f * (x * x - y * y);
}

// Repeats the work function until it answers false, so one task may process many ranges. A task
// without a function ends at once.
bool ThreadGroupTask::RunToEnd() const
{
    while (work != nullptr && work(context, worker, index))
    {
    }
    return true;
}

// ---- Systems, solution spaces, probe sets ----
void BaseSystem::SetAlbedoData(const SystemAlbedoData& data)
{
    const size_t n = m_Albedo.size();
    if (data.albedo != nullptr && data.albedo->clusterCount * 3u == n)
        std::copy(data.albedo->rgb, data.albedo->rgb + n, m_Albedo.begin());
    if (data.emissive != nullptr && data.emissive->clusterCount * 3u == n)
        std::copy(data.emissive->rgb, data.emissive->rgb + n, m_Emission.begin());
}

CpuSystem::CpuSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility)
    : m_Workspace(workspace), m_Visibility(visibility)
{
    // The system keeps pointers to the workspace and visibility data and does not copy them, so
    // both must outlive it. Everything starts at zero, so the first step sees no bounced light;
    // each further step adds one more bounce from the radiosity of the step before.
    m_Id = workspace->systemId;
    const size_t n = workspace->clusters.size() * 3;
    m_Albedo.assign(n, 0.0f);
    m_Emission.assign(n, 0.0f);
    // One float past the last cluster: the bounce loads a cluster's three channels as four.
    m_Radiosity.assign(n + 1, 0.0f);
    // Needs the same extra float as m_Radiosity, because Solve swaps the two vectors after each
    // step.
    m_NextRadiosity.assign(n + 1, 0.0f);
    m_Irradiance.assign(n, 0.0f);
    m_InputLighting.assign(n, 0.0f);
}

CpuSystem::~CpuSystem()
{
    // The system owns the solution space attached to it. The space was built in aligned memory, so
    // it is destroyed by an explicit destructor call followed by the matching free, not by delete.
    if (m_SolutionSpace != nullptr)
    {
        m_SolutionSpace->~CpuSolutionSpace();
        Geo::GeoAlignedFree(m_SolutionSpace, "CpuSolutionSpace");
    }
}

void CpuSystem::UpdateOutput()
{
    if (m_SolutionSpace != nullptr && m_SolutionSpace->HasFreshOutput())
        m_SolutionSpace->WriteOutputTextures();
}

// A null outputs array, or a null entry in it, means that output is not written. The space takes
// over the textures it is given and releases them in its destructor. The core is only referenced
// and must outlive the space.
CpuSolutionSpace::CpuSolutionSpace(const RadSystemCore* core, IGpuTexture* const outputs[2], int32_t format)
    : m_Core(core), m_Format(format)
{
    m_Outputs[0] = outputs != nullptr ? outputs[0] : nullptr;
    m_Outputs[1] = outputs != nullptr ? outputs[1] : nullptr;
    const size_t texels = static_cast<size_t>(core->width) * static_cast<size_t>(core->height);
    m_Texels.assign(texels * 3, 0.0f);
    m_Direction.assign(texels * 4, 0.0f);
}

CpuSolutionSpace::~CpuSolutionSpace()
{
    for (IGpuTexture*& output : m_Outputs)
        if (output != nullptr)
        {
            output->Release();
            output = nullptr;
        }
}

// Blends the clusters' irradiance into texels using the core's weights. Solve calls it on its own
// thread after all ranges are done, so the irradiance is complete and no longer changing. A texel
// without weights becomes black with a zero direction.
void CpuSolutionSpace::Gather(const CpuSystem& system, bool directional, float scale)
{
    const float* h = system.GetIrradiance();
    const std::vector<Cluster>& clusters = system.m_Workspace->clusters;
    const size_t texels = m_Texels.size() / 3;
    for (size_t t = 0; t < texels; ++t)
    {
        float sum[3] = {0, 0, 0}, dir[3] = {0, 0, 0}, total = 0.0f;
        for (uint32_t w = m_Core->texelStart[t]; w < m_Core->texelStart[t + 1]; ++w)
        {
            const TexelWeight& tw = m_Core->weights[w];
            // An entry that names a cluster outside the system is skipped, so the texel gets less
            // light but nothing is read out of bounds.
            if (tw.cluster >= clusters.size())
                continue;
            const float* c = h + tw.cluster * 3;
            for (int k = 0; k < 3; ++k)
                sum[k] += scale * tw.weight * c[k];
            if (directional)
            {
                // The direction is a sum of cluster normals, each weighted by its luminance. The
                // output scale is left out here because it would cancel in the normalised
                // direction and in the weight.
                const float lum = tw.weight * (0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]);
                for (int k = 0; k < 3; ++k)
                    dir[k] += lum * clusters[tw.cluster].normal[k];
                total += std::fabs(lum);
            }
        }
        std::copy(sum, sum + 3, m_Texels.begin() + static_cast<ptrdiff_t>(t * 3));
        if (directional)
        {
            const float length = std::sqrt(Dot(dir, dir));
            for (int k = 0; k < 3; ++k)
                m_Direction[t * 4 + k] = length > 0.0f ? dir[k] / length : 0.0f;
            // The fourth value tells how far the normals agree. It is 1 when they all point the
            // same way, about 0.71 for two equally bright normals at right angles, and 0 for two
            // opposite ones.
            m_Direction[t * 4 + 3] = total > 0.0f ? length / total : 0.0f;
        }
    }
    // Remembered for WriteOutputTextures, which writes the second texture only when the last
    // gather filled the directions.
    m_Directional = directional;
    m_Fresh = true;
}

void CpuSolutionSpace::WriteOutputTextures()
{
    // The mark is cleared before anything is written, so output that no updater accepts is not
    // tried again until the next Gather sets it.
    m_Fresh = false;
    const int32_t width = m_Core->width, height = m_Core->height;
    if (IGpuTextureUpdater* updater = m_Outputs[0] != nullptr ? m_Outputs[0]->GetUpdater() : nullptr)
    {
        // An HDR space falls back to RGBM when the updater does not take RGB9e5. If it takes
        // neither, the texture is left alone and its valid flag keeps its earlier value.
        const bool hdr = m_Format == kSolutionHdr && updater->IsFormatSupported(kTextureRgb9e5);
        if (hdr || updater->IsFormatSupported(kTextureRgbm8))
        {
            updater->BeginUpdate();
            uint8_t* base = updater->GetTextureData();
            // A null data pointer skips all rows, but EndUpdate is still called below so that it
            // pairs with BeginUpdate. The output then counts as not valid.
            for (int32_t y = 0; base != nullptr && y < height; ++y)
            {
                // Rows are placed by the updater's pitch, which may be larger than width x 4
                // bytes.
                uint8_t* row = base + static_cast<ptrdiff_t>(y) * updater->GetRowPitch();
                for (int32_t x = 0; x < width; ++x)
                {
                    const float* v = &m_Texels[(static_cast<size_t>(y) * width + x) * 3];
                    if (hdr)
                    {
                        const uint32_t packed = PackRGB9E5(v[0], v[1], v[2]);
                        memcpy(row + x * 4, &packed, 4);
                    }
                    else
                        PackRGBM(v, row + x * 4);
                }
            }
            updater->EndUpdate();
            m_Valid[0] = base != nullptr;
        }
    }
    IGpuTextureUpdater* updater = m_Outputs[1] != nullptr ? m_Outputs[1]->GetUpdater() : nullptr;
    if (m_Directional && updater != nullptr && updater->IsFormatSupported(kTextureRgbm8))
    {
        updater->BeginUpdate();
        uint8_t* base = updater->GetTextureData();
        for (int32_t y = 0; base != nullptr && y < height; ++y)
        {
            uint8_t* row = base + static_cast<ptrdiff_t>(y) * updater->GetRowPitch();
            for (int32_t x = 0; x < width; ++x)
            {
                const float* d = &m_Direction[(static_cast<size_t>(y) * width + x) * 4];
                // Maps each component from -1..1 to 0..255, so a zero component is stored as 128.
                // The weight is already in 0..1 and is stored without the shift.
                for (int k = 0; k < 3; ++k)
                    row[x * 4 + k] =
                        static_cast<uint8_t>(std::lround(std::clamp(d[k] * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f));
                row[x * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(d[3], 0.0f, 1.0f) * 255.0f));
            }
        }
        updater->EndUpdate();
        m_Valid[1] = base != nullptr;
    }
}

// The output size is not kept here; AllocateProbeSet has already checked it against the probe
// count. The set writes into the host's buffer and never frees it.
BaseProbeSet::BaseProbeSet(const RadProbeSetCore* core, float* output, size_t) : m_Core(core), m_Output(output) {}

// ---- Commands of the manager itself ----
class ManagerCommand final : public Command
{
  public:
    // Wraps a lambda as a queue entry. The lambdas are written inside the manager's own methods,
    // which lets them reach its private lists. They run later, usually on the worker, so they must
    // capture values or pointers that will still be valid then.
    explicit ManagerCommand(std::function<void(MultithreadCpuUpdateManager&)> run) : m_Run(std::move(run)) {}
    void Execute(MultithreadCpuUpdateManager& manager) override { m_Run(manager); }

  private:
    std::function<void(MultithreadCpuUpdateManager&)> m_Run;
};

// ---- The manager ----
MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties)
{
}

// Destroys the object and returns its memory, so the manager must have been built in memory from
// GeoAlignedMalloc and must not be touched after this call.
void MultithreadCpuUpdateManager::Release()
{
    this->~MultithreadCpuUpdateManager();
    Geo::GeoAlignedFree(this, "MultithreadCpuUpdateManager");
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // Must come first: once the worker is joined, no command can touch the lists that are torn
    // down below.
    StopWorker();
    for (CpuSystem* system : m_Systems)
        DestroySystem(system);
    for (BaseProbeSet* set : m_ProbeSets)
        DestroyProbeSet(set);
    if (m_Properties.threadGroup != nullptr)
    {
        // The threads are told to stop before the group is released, whether or not a solve ever
        // started them.
        m_Properties.threadGroup->StopThreads();
        m_Properties.threadGroup->Release();
    }
}

// The worker's loop: take one command, run it without the lock, delete it, and repeat. Taking from
// the front keeps queue order, which callers rely on, for example when a system is removed and
// another with the same GUID is added right after.
void MultithreadCpuUpdateManager::WorkerMain()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        if (m_Queue.empty() && !m_Quit)
        {
            // The next step comes a frame later, or at once behind a few commands.
            lock.unlock();
            PollWhile([this] { return m_Outstanding.load(std::memory_order_relaxed) == 0; });
            lock.lock();
        }
        m_Wake.wait(lock, [&] { return m_Quit || !m_Queue.empty(); });
        // Quitting wins over pending commands. Whatever is still in the queue is deleted by
        // StopWorker and never runs.
        if (m_Quit)
            break;
        Command* command = m_Queue.front();
        m_Queue.pop_front();
        // Set before the lock is dropped. Between the pop and the end of Execute the queue may be
        // empty, and without this flag FlushAndWait would take the manager for idle.
        m_Running = true;
        lock.unlock();
        command->Execute(*this);
        delete command;
        lock.lock();
        m_Running = false;
        // Lowered only after the command has run, so the count covers the running command as well
        // as the waiting ones. It is changed only under the lock; the relaxed reads in the polling
        // loops are mere hints.
        m_Outstanding.fetch_sub(1, std::memory_order_relaxed);
        if (m_Queue.empty())
            m_Idle.notify_all();
    }
    m_Running = false;
    m_Idle.notify_all();
}

// Takes ownership of the command in all cases: it is queued, run on the spot, or deleted unrun
// once the manager has been stopped.
void MultithreadCpuUpdateManager::Post(Command* command)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Stopped)
    {
        delete command;
        return;
    }
    // No worker exists yet. The first command after a system or probe set is added starts one; the
    // new thread then waits for the lock held here.
    if (!m_Worker.joinable())
    {
        if (!m_Threaded)
        {
            // Nothing to solve yet: the command runs at once, and a manager that never gets a
            // system or probe set never starts a thread.
            lock.unlock();
            command->Execute(*this);
            delete command;
            return;
        }
        m_Worker = std::thread([this] { WorkerMain(); });
    }
    m_Queue.push_back(command);
    m_Outstanding.fetch_add(1, std::memory_order_relaxed);
    m_Wake.notify_one();
}

void MultithreadCpuUpdateManager::EnqueueCommand(Command* command)
{
    if (command != nullptr)
        Post(command);
}

void MultithreadCpuUpdateManager::FlushAndWait()
{
    // A short poll that usually avoids sleeping. The wait below decides, since it checks the queue
    // and the running flag under the lock.
    PollWhile([this] { return m_Outstanding.load(std::memory_order_relaxed) != 0; });
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Without a worker there is nothing to wait for. This must not be called from a command,
    // because m_Running stays true until that command returns and the wait would never end.
    m_Idle.wait(lock, [&] { return !m_Worker.joinable() || (m_Queue.empty() && !m_Running); });
}

// Ends the worker for good: m_Stopped and m_Quit are never reset, so later commands are deleted in
// Post. A second call finds no thread to join and an empty queue, and does nothing more.
void MultithreadCpuUpdateManager::StopWorker()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopped = true;
        m_Quit = true;
        // The thread is moved out under the lock and joined after the lock is released. The worker
        // needs the lock to leave its loop, so joining while holding it would deadlock. A waiting
        // FlushAndWait also sees from the moved-out member that no worker is left.
        worker = std::move(m_Worker);
        m_Wake.notify_all();
    }
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (Command* command : m_Queue)
        delete command;
    m_Queue.clear();
    m_Outstanding.store(0, std::memory_order_relaxed);
}

int32_t MultithreadCpuUpdateManager::IsBusy() const
{
    return m_Solving.load() ? 1 : 0;
}

int32_t MultithreadCpuUpdateManager::GetNumWorkerThreads() const
{
    // Without a thread group the answer is 1, since the caller's thread then solves all ranges
    // itself.
    return m_Properties.threadGroup != nullptr ? m_Properties.threadGroup->GetNumThreads() : 1;
}

bool MultithreadCpuUpdateManager::ContainsSystem(const GeoGuid& guid) const
{
    // Looks at the main thread's own list, which changes as soon as AddSystem or RemoveSystem is
    // called. It can therefore be ahead of m_Systems, which changes only when the queued command
    // runs.
    return std::find(m_AddedSystems.begin(), m_AddedSystems.end(), guid) != m_AddedSystems.end();
}

CpuSystem* MultithreadCpuUpdateManager::CreateCpuSystem(const InputWorkspace* workspace,
                                                        const PrecomputedVisibilityData* visibility)
{
    // DestroySystem ends a system with its destructor and GeoAlignedFree. An override of this
    // factory must allocate its derived object the same way.
    void* memory = Geo::GeoAlignedMalloc(sizeof(CpuSystem), 16, "CpuSystem");
    return memory != nullptr ? new (memory) CpuSystem(workspace, visibility) : nullptr;
}

CpuSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* workspace,
                                                       const PrecomputedVisibilityData* visibility, int32_t)
{
    // The visibility data must belong to this workspace and have the same cluster count, because
    // SolveRange uses one index for both without checking it.
    if (workspace == nullptr || visibility == nullptr || visibility->systemId != workspace->systemId ||
        visibility->clusterCount != workspace->clusters.size())
        return nullptr;
    return CreateCpuSystem(workspace, visibility);
}

// On success the manager owns the system and destroys it on removal or in its own destructor. On
// false, for null or a GUID already added, it stays with the caller.
bool MultithreadCpuUpdateManager::AddSystem(CpuSystem* system)
{
    if (system == nullptr || ContainsSystem(system->GetId()))
        return false;
    m_AddedSystems.push_back(system->GetId());
    // Set before Post, so that this very command starts the worker instead of running on the
    // caller's thread.
    m_Threaded = true;
    Post(new ManagerCommand([system](MultithreadCpuUpdateManager& m) { m.m_Systems.push_back(system); }));
    return true;
}

CpuSolutionSpace* MultithreadCpuUpdateManager::AllocateSolutionSpace(const RadSystemCore* core,
                                                                     IGpuTexture* const outputs[2], int32_t format)
{
    // When null is returned no space was built, so the textures still belong to the caller.
    if (core == nullptr || (format != kSolutionHdr && format != kSolutionRgbm))
        return nullptr;
    void* memory = Geo::GeoAlignedMalloc(sizeof(CpuSolutionSpace), 16, "CpuSolutionSpace");
    return memory != nullptr ? new (memory) CpuSolutionSpace(core, outputs, format) : nullptr;
}

// Hands the space over to the system once the command runs. A space that cannot be attached is
// destroyed with its textures, so the caller must not use it after this call unless it knows that
// the system accepted it. A null space detaches the current one.
void MultithreadCpuUpdateManager::SetSystemSolutionSpace(CpuSystem* system, CpuSolutionSpace* space)
{
    Post(new ManagerCommand(
        [system, space](MultithreadCpuUpdateManager& m)
        {
            // The system may have been removed by an earlier command. Only its pointer is compared
            // until it is found in the list, so a destroyed system is never read.
            const bool present = std::find(m.m_Systems.begin(), m.m_Systems.end(), system) != m.m_Systems.end();
            if (present && space != nullptr && space->GetCore()->clusterCount != system->GetClusterCount())
            {
                Geo::ReportError("SetSolutionSpace failed : the system core does not match the system");
                space->~CpuSolutionSpace();
                Geo::GeoAlignedFree(space, "CpuSolutionSpace");
                return;
            }
            if (!present)
            {
                if (space != nullptr)
                {
                    space->~CpuSolutionSpace();
                    Geo::GeoAlignedFree(space, "CpuSolutionSpace");
                }
                return;
            }
            // A space that was attached before is only replaced, not destroyed;
            // ReleaseSolutionSpaces destroys it.
            system->m_SolutionSpace = space;
        }));
}

void MultithreadCpuUpdateManager::ReleaseSolutionSpaces(CpuSolutionSpace* const* spaces, int32_t count)
{
    // The pointers are copied because the caller's array may be gone when the command runs. A
    // negative count gives an empty list.
    std::vector<CpuSolutionSpace*> list(spaces, spaces + std::max(count, 0));
    Post(new ManagerCommand(
        [list](MultithreadCpuUpdateManager& m)
        {
            for (CpuSolutionSpace* space : list)
            {
                if (space == nullptr)
                    continue;
                // The space is detached before it is destroyed. Otherwise the next step would
                // gather into freed memory, and the system's destructor would destroy the space a
                // second time.
                for (CpuSystem* system : m.m_Systems)
                    if (system->m_SolutionSpace == space)
                        system->m_SolutionSpace = nullptr;
                space->~CpuSolutionSpace();
                Geo::GeoAlignedFree(space, "CpuSolutionSpace");
            }
        }));
}

void MultithreadCpuUpdateManager::DestroySystem(CpuSystem* system)
{
    system->~CpuSystem();
    Geo::GeoAlignedFree(system, "CpuSystem");
}

void MultithreadCpuUpdateManager::ExecuteRemoveSystem(const GeoGuid& guid)
{
    for (auto it = m_Systems.begin(); it != m_Systems.end(); ++it)
        if ((*it)->GetId() == guid)
        {
            CpuSystem* system = *it;
            // The system leaves the list before it is destroyed. The erase invalidates the
            // iterator, so the function returns right after instead of looping on.
            m_Systems.erase(it);
            DestroySystem(system);
            return;
        }
}

void MultithreadCpuUpdateManager::RemoveSystem(const GeoGuid& guid, int32_t)
{
    // The main thread's view changes at once, so the same GUID may be added again straight away.
    // Queue order makes sure the old system is gone before the new one arrives.
    m_AddedSystems.erase(std::remove(m_AddedSystems.begin(), m_AddedSystems.end(), guid), m_AddedSystems.end());
    Post(new ManagerCommand([guid](MultithreadCpuUpdateManager& m) { m.ExecuteRemoveSystem(guid); }));
}

BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int32_t, const void*,
                                                            int32_t order, float* output, size_t outputBytes)
{
    // Each probe takes 27 floats, 9 coefficients for each of three colours, so 100 probes need at
    // least 10,800 bytes. SolveProbeSet copies that much without checking again. The order must be
    // 9 to match this layout.
    if (core == nullptr || order != 9 || output == nullptr ||
        outputBytes < static_cast<size_t>(core->probeCount) * 27 * sizeof(float))
        return nullptr;
    void* memory = Geo::GeoAlignedMalloc(sizeof(BaseProbeSet), 16, "ProbeSet");
    return memory != nullptr ? new (memory) BaseProbeSet(core, output, outputBytes) : nullptr;
}

// Unlike AddSystem this has no check for duplicates. Finding and removing by GUID act on the first
// match in the list.
bool MultithreadCpuUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    m_Threaded = true;
    Post(new ManagerCommand([probeSet](MultithreadCpuUpdateManager& m) { m.m_ProbeSets.push_back(probeSet); }));
    return true;
}

// Destroys the set at once on the calling thread, so from outside it is for sets that were never
// added. An added set goes through RemoveProbeSet, which takes it out of the list first.
void MultithreadCpuUpdateManager::DestroyProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return;
    probeSet->~BaseProbeSet();
    Geo::GeoAlignedFree(probeSet, "ProbeSet");
}

void MultithreadCpuUpdateManager::ExecuteRemoveProbeSet(const GeoGuid& guid)
{
    for (auto it = m_ProbeSets.begin(); it != m_ProbeSets.end(); ++it)
        if ((*it)->GetId() == guid)
        {
            BaseProbeSet* set = *it;
            m_ProbeSets.erase(it);
            DestroyProbeSet(set);
            return;
        }
}

void MultithreadCpuUpdateManager::RemoveProbeSet(const GeoGuid& guid, int32_t)
{
    Post(new ManagerCommand([guid](MultithreadCpuUpdateManager& m) { m.ExecuteRemoveProbeSet(guid); }));
}

void MultithreadCpuUpdateManager::RemoveLight(const GeoGuid& guid)
{
    Post(new ManagerCommand(
        [guid](MultithreadCpuUpdateManager& m)
        {
            m.m_Lights.erase(
                std::remove_if(m.m_Lights.begin(), m.m_Lights.end(), [&](const Light& l) { return l.guid == guid; }),
                m.m_Lights.end());
        }));
}

// Projects a cube map onto nine spherical harmonics for each colour and queues the result. The
// pixels are read only during this call, so the caller may free them when it returns.
void MultithreadCpuUpdateManager::SetEnvironment(const GeoGuid& guid, int32_t resolution, const float* pixels)
{
    // Projected here (a few hundred texels): the command carries 27 floats.
    Environment environment{};
    environment.guid = guid;
    // A resolution outside 1 to 256, or null pixels, leaves all coefficients at zero. The
    // environment is still stored under its GUID and acts as a black sky.
    if (resolution > 0 && resolution <= 256 && pixels != nullptr)
    {
        double sh[3][9] = {};
        double total = 0.0;
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < resolution; ++y)
                for (int x = 0; x < resolution; ++x)
                {
                    // Samples lie at texel centres: with resolution 2, x = 0 gives s = -0.5 and x
                    // = 1 gives s = 0.5.
                    const float s = (2.0f * (static_cast<float>(x) + 0.5f)) / static_cast<float>(resolution) - 1.0f;
                    const float t = (2.0f * (static_cast<float>(y) + 0.5f)) / static_cast<float>(resolution) - 1.0f;
                    const float d2 = 1.0f + s * s + t * t;
                    // Proportional to the solid angle of the texel, which shrinks towards the
                    // corners of a face: the weight is 1 at the centre and about 0.19 at a corner.
                    // Without it the cube's corners would count too much.
                    const double weight = 1.0 / (d2 * std::sqrt(d2));
                    float direction[3], basis[9];
                    FaceDirection(face, s, t, direction);
                    EvaluateSHBasis(direction, basis);
                    const float* texel = pixels + ((static_cast<size_t>(face) * resolution + y) * resolution + x) * 4;
                    for (int c = 0; c < 3; ++c)
                        for (int k = 0; k < 9; ++k)
                            sh[c][k] += weight * texel[c] * basis[k];
                    total += weight;
                }
        // Scales the weights so that together they cover the full sphere, 4 pi, which also cancels
        // the texel size that the weight leaves out. A constant sky of 1 therefore gives a first
        // coefficient of about 3.545 at any resolution.
        const double norm = 4.0 * 3.14159265358979 / total;
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 9; ++k)
                environment.sh[c][k] = static_cast<float>(sh[c][k] * norm);
    }
    Post(new ManagerCommand(
        [environment](MultithreadCpuUpdateManager& m)
        {
            // An environment with the same GUID is replaced where it stands, so the list holds one
            // entry for each GUID.
            for (Environment& e : m.m_Environments)
                if (e.guid == environment.guid)
                {
                    e = environment;
                    return;
                }
            m.m_Environments.push_back(environment);
        }));
}

void MultithreadCpuUpdateManager::RemoveEnvironment(const GeoGuid& guid)
{
    Post(new ManagerCommand(
        [guid](MultithreadCpuUpdateManager& m)
        {
            m.m_Environments.erase(std::remove_if(m.m_Environments.begin(), m.m_Environments.end(),
                                                  [&](const Environment& e) { return e.guid == guid; }),
                                   m.m_Environments.end());
        }));
}

void MultithreadCpuUpdateManager::RefreshProbeSets()
{
    Post(new ManagerCommand(
        [](MultithreadCpuUpdateManager& m)
        {
            // The mark makes the next step write the set's output and raise its counter even when
            // the values have not changed.
            for (BaseProbeSet* set : m.m_ProbeSets)
                set->m_NeedsSolve = true;
        }));
}

void MultithreadCpuUpdateManager::SetSystemPropertiesOfAll(const SystemProperties& properties)
{
    Post(new ManagerCommand([properties](MultithreadCpuUpdateManager& m) { m.m_SystemProperties = properties; }));
}

void MultithreadCpuUpdateManager::SetUpdateCounterOfAll(int32_t)
{
    RefreshProbeSets();
}

// A plain search of the worker-owned list. It may be used by a command on the worker, or by Solve
// while the worker is idle. The pointer holds only until a later command removes the system, so it
// should not be stored.
BaseSystem* MultithreadCpuUpdateManager::FindSystem(const GeoGuid& guid)
{
    for (CpuSystem* system : m_Systems)
        if (system->GetId() == guid)
            return system;
    return nullptr;
}

BaseProbeSet* MultithreadCpuUpdateManager::FindProbeSet(const GeoGuid& guid)
{
    for (BaseProbeSet* set : m_ProbeSets)
        if (set->GetId() == guid)
            return set;
    return nullptr;
}

// Replacing a light in place keeps its position in the list. The lights are summed in list order,
// so a moved light would also shift the rounding of the sum.
void MultithreadCpuUpdateManager::PutLight(const Light& light)
{
    for (Light& l : m_Lights)
        if (l.guid == light.guid)
        {
            l = light;
            return;
        }
    m_Lights.push_back(light);
}

void MultithreadCpuUpdateManager::SetLight(const PointLight& p)
{
    // Fields that a point light does not have stay zero, and SolveRange does not read them for
    // kind 0.
    Light light{};
    light.kind = 0;
    light.guid = p.guid;
    std::copy(p.position, p.position + 3, light.position);
    std::copy(p.color, p.color + 3, light.color);
    light.range = p.range;
    std::copy(p.falloff, p.falloff + kFalloffSamples, light.falloff);
    PutLight(light);
}

void MultithreadCpuUpdateManager::SetLight(const Spotlight& p)
{
    Light light{};
    light.kind = 1;
    light.guid = p.guid;
    std::copy(p.position, p.position + 3, light.position);
    // Copied as given. SolveRange takes the cosine of the cone angle straight from a dot product
    // with it, so the direction must have unit length.
    std::copy(p.direction, p.direction + 3, light.direction);
    std::copy(p.color, p.color + 3, light.color);
    light.range = p.range;
    light.cosInner = p.cosInner;
    light.cosOuter = p.cosOuter;
    std::copy(p.falloff, p.falloff + kFalloffSamples, light.falloff);
    PutLight(light);
}

void MultithreadCpuUpdateManager::SetLight(const DirectionalLight& p)
{
    Light light{};
    // Range, position and falloff stay zero, because SolveRange uses a constant scale of 1 for
    // this kind. The direction is not normalised later, so its length would scale the light.
    light.kind = 2;
    light.guid = p.guid;
    std::copy(p.direction, p.direction + 3, light.direction);
    std::copy(p.color, p.color + 3, light.color);
    PutLight(light);
}

const MultithreadCpuUpdateManager::Environment* MultithreadCpuUpdateManager::FindEnvironment(const GeoGuid& guid) const
{
    for (const Environment& e : m_Environments)
        if (e.guid == guid)
            return &e;
    return nullptr;
}

// Solves the clusters of one range: bounce, lights and sky are added up as irradiance, and albedo
// and emission turn that into the next radiosity. Many threads run this at once without a lock.
// That works because the shared inputs stay unchanged during a step and each range writes only the
// elements of its own clusters.
void MultithreadCpuUpdateManager::SolveRange(const WorkRange& range) const
{
    const CpuSystem& system = *range.system;
    const Cluster* clusters = system.m_Workspace->clusters.data();
    const PrecomputedVisibilityData& vis = *system.m_Visibility;
    const Environment* environment = FindEnvironment(system.GetEnvironmentId());
    const float bounce = m_SystemProperties.bounceScale;
    // Everything read once into locals: the stores below go through float pointers, which could
    // alias any member, so the compiler would reload each of them per cluster.
    const Light* const lightsBegin = m_Lights.data();
    const Light* const lightsEnd = lightsBegin + m_Lights.size();
    const float* previous = system.m_Radiosity.data();
    // The method and the system are const here because they are shared between threads. The casts
    // open only the four output vectors, and only indices from range.begin to range.end may be
    // written through them.
    float* next = const_cast<float*>(system.m_NextRadiosity.data());
    float* irradiance = const_cast<float*>(system.m_Irradiance.data());
    float* input = const_cast<float*>(system.m_InputLighting.data());
    const float* emission = system.m_Emission.data();
    const float* albedo = system.m_Albedo.data();
    const uint32_t* rowStart = vis.rowStart.data();
    const uint32_t* sources = vis.sources.data();
    const uint16_t* shortSources = vis.shortSources.data();
    const bool isShort = vis.sources.empty();
    const float* factors = vis.factors.data();
    const float* coverage = vis.coverage.data();
    // Turns sky radiance into diffuse irradiance by scaling the harmonic bands by 1, 2/3 and 1/4.
    // This is the cosine lobe divided by pi, so a constant sky of 1 yields an irradiance of 1, in
    // line with lights that have no pi either.
    static const float kConvolution[9] = {1.0f,  2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.25f,
                                          0.25f, 0.25f,       0.25f,       0.25f};
    float gathered[kGatherRows][4];
    for (uint32_t i = range.begin; i < range.end; ++i)
    {
        const uint32_t row = (i - range.begin) % kGatherRows;
        // The bounce is gathered for up to four clusters at a time and then used up one by one. In
        // a range from 64 to 70 it runs at cluster 64 for four rows and at 68 for the remaining
        // two.
        if (row == 0)
        {
            const uint32_t count = std::min(kGatherRows, range.end - i);
            if (isShort)
                GatherRows(rowStart, shortSources, factors, previous, i, count, gathered);
            else
                GatherRows(rowStart, sources, factors, previous, i, count, gathered);
        }
        const float* gather = gathered[row];
        const Cluster& c = clusters[i];
        float direct[3] = {0, 0, 0};
        for (const Light* light = lightsBegin; light != lightsEnd; ++light)
        {
            float toLight[3], scale;
            if (light->kind == 2)
            {
                for (int k = 0; k < 3; ++k)
                    toLight[k] = -light->direction[k];
                scale = 1.0f;
            }
            else
            {
                for (int k = 0; k < 3; ++k)
                    toLight[k] = light->position[k] - c.position[k];
                const float d2 = Dot(toLight, toLight);
                // A cluster exactly at the light's position has no direction to it and would
                // divide by zero, so it gets nothing from that light. NaN positions are turned
                // away too.
                if (!(d2 > 0.0f))
                    continue;
                const float d = std::sqrt(d2);
                for (float& v : toLight)
                    v /= d;
                scale = SampleFalloff(light->falloff, d, light->range) / d2;
                if (light->kind == 1)
                {
                    // The light's direction points away from the light and toLight points towards
                    // it, so the sign is flipped to get the cosine of the angle to the cone's
                    // axis.
                    const float cosAngle = -Dot(toLight, light->direction);
                    const float span = light->cosInner - light->cosOuter;
                    // Fades linearly in the cosine. With an inner cosine of 0.9 and an outer one
                    // of 0.7, a cluster at 0.8 gets half the light. When the two are equal or
                    // reversed there is no fade, and the outer cosine is a hard edge.
                    scale *= span > 0.0f ? std::clamp((cosAngle - light->cosOuter) / span, 0.0f, 1.0f)
                                         : (cosAngle >= light->cosOuter ? 1.0f : 0.0f);
                }
            }
            const float cosine = Dot(c.normal, toLight);
            // Skips surfaces that face away and clusters out of range or outside the cone. Without
            // the cosine test a light behind a surface would subtract light.
            if (cosine <= 0.0f || scale <= 0.0f)
                continue;
            for (int k = 0; k < 3; ++k)
                direct[k] += light->color[k] * scale * cosine;
        }
        const float seen = coverage[i];
        if (environment != nullptr && seen < 1.0f)
        {
            float basis[9];
            EvaluateSHBasis(c.normal, basis);
            for (int k = 0; k < 3; ++k)
            {
                float e = 0.0f;
                for (int j = 0; j < 9; ++j)
                    e += kConvolution[j] * environment->sh[k][j] * basis[j];
                // The sky reaches a cluster only through the part of its hemisphere that other
                // clusters leave open: a coverage of 0.25 lets in 0.75 of it. Nine coefficients
                // can dip below zero opposite a bright spot, hence the clamp.
                direct[k] += std::max(e, 0.0f) * (1.0f - seen);
            }
        }
        for (int k = 0; k < 3; ++k)
        {
            // The input lighting is stored before the bounce is added, so CopyInputLightingBuffer
            // returns only light from lights and sky.
            input[i * 3 + k] = direct[k];
            // With direct light 0.5, gathered light 0.2 and a bounce scale of 0.9 the irradiance
            // is 0.68. An albedo of 0.5 without emission then sends 0.34 on to the next step.
            const float h = direct[k] + bounce * gather[k];
            irradiance[i * 3 + k] = h;
            next[i * 3 + k] = emission[i * 3 + k] + albedo[i * 3 + k] * h;
        }
    }
}

// Solves a single range and answers true, or answers false when all runs are handed out. False
// does not mean that other threads have finished theirs; RunOnAllThreads waits for that.
bool MultithreadCpuUpdateManager::WorkOnRanges(void* context, int32_t, int32_t index)
{
    MultithreadCpuUpdateManager& m = *static_cast<MultithreadCpuUpdateManager*>(context);
    const size_t runs = m.m_Runs.size();
    // m_Runs must not be empty, or this would divide by zero. Solve sizes it to at least one run
    // before any task starts.
    const size_t own = static_cast<size_t>(std::max(index, 0)) % runs;
    for (size_t k = 0; k < runs; ++k)
    {
        RangeRun& run = m.m_Runs[(own + k) % runs];
        // A finished run is only read: taking from it would move its line for nothing.
        if (run.next.load(std::memory_order_relaxed) >= run.end)
            continue;
        // Two threads may pass the check above for the same last range. Each gets a different
        // number here, and the one that lands at or past the end moves on to the next run, so no
        // range is solved twice. The counter carries no data, so relaxed order is enough.
        const uint32_t range = run.next.fetch_add(1, std::memory_order_relaxed);
        if (range < run.end)
        {
            m.SolveRange(m.m_Ranges[range]);
            return true;
        }
    }
    return false;
}

// Builds the probes' values from the sky and the radiosity of the systems they see, and writes
// them only when something changed. It runs after Solve has swapped the radiosity vectors, so the
// probes show the current step.
void MultithreadCpuUpdateManager::SolveProbeSet(BaseProbeSet& set)
{
    const RadProbeSetCore& core = *set.m_Core;
    // Laid out by probe, then colour, then coefficient: probe 2, green, coefficient 3 is at 2 x 27
    // + 9 + 3 = 66. The values are collected here first so that they can be compared with the
    // host's buffer before it is touched.
    std::vector<float> values(static_cast<size_t>(core.probeCount) * 27, 0.0f);
    if (const Environment* environment = FindEnvironment(set.m_EnvironmentId))
        for (uint32_t p = 0; p < core.probeCount; ++p)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 9; ++k)
                    values[p * 27 + c * 9 + k] += core.environmentWeights[p * 9 + k] * environment->sh[c][k];
    for (const ProbeSource& source : core.sources)
    {
        const BaseSystem* base = FindSystem(source.systemId);
        // A set may refer to systems that are not loaded at the moment. They add no light until
        // they are added.
        if (base == nullptr)
            continue;
        // The cast holds because FindSystem searches m_Systems, a list of CpuSystem pointers.
        const CpuSystem& system = static_cast<const CpuSystem&>(*base);
        const float* b = system.GetRadiosity();
        for (const ProbeTransfer& e : source.entries)
        {
            if (e.cluster >= system.GetClusterCount())
                continue;
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 9; ++k)
                    values[e.probe * 27 + c * 9 + k] += e.weights[k] * b[e.cluster * 3 + c];
        }
    }
    // Compares the bytes with what is in the host's buffer. In steady light the buffer and the
    // counter stay as they are, so a host can tell from the counter whether it has to use the data
    // again.
    if (!set.m_NeedsSolve && memcmp(values.data(), set.m_Output, values.size() * sizeof(float)) == 0)
        return;
    memcpy(set.m_Output, values.data(), values.size() * sizeof(float));
    set.m_NeedsSolve = false;
    ++set.m_UpdateCounter;
}

// One full step: cut the ranges, share them out, solve them, and then swap, gather and write
// outputs on this thread. It may only run while the worker is idle, because it reads the
// worker-owned lists without a lock.
void MultithreadCpuUpdateManager::Solve()
{
    m_Ranges.clear();
    for (CpuSystem* system : m_Systems)
        for (uint32_t begin = 0; begin < system->GetClusterCount(); begin += kRangeSize)
            m_Ranges.push_back({system, begin, std::min(begin + kRangeSize, system->GetClusterCount())});
    if (!m_Ranges.empty())
    {
        IThreadGroup* group = m_Properties.threadGroup;
        const size_t tasks = group != nullptr ? static_cast<size_t>(std::max(group->GetNumThreads(), 1)) : 1;
        // RangeRun holds an atomic, which can be neither copied nor moved, so the vector cannot be
        // resized in place. It is built anew only when the number of tasks changes.
        if (m_Runs.size() != tasks)
            m_Runs = std::vector<RangeRun>(tasks);
        const size_t ranges = m_Ranges.size();
        for (size_t t = 0; t < tasks; ++t)
        {
            // Splits the ranges evenly without gaps or overlaps, since each run ends where the
            // next begins. Ten ranges on four tasks give 0-2, 2-5, 5-7 and 7-10. With fewer ranges
            // than tasks some runs are empty.
            m_Runs[t].next.store(static_cast<uint32_t>(ranges * t / tasks), std::memory_order_relaxed);
            m_Runs[t].end = static_cast<uint32_t>(ranges * (t + 1) / tasks);
        }
        if (group != nullptr)
        {
            if (!m_ThreadsStarted)
            {
                group->StartThreads();
                m_ThreadsStarted = true;
            }
            m_Tasks.resize(tasks);
            // Task i starts on run i, so a thread that is given the same task each step starts
            // with the same ranges.
            for (size_t i = 0; i < m_Tasks.size(); ++i)
                m_Tasks[i] = {&WorkOnRanges, this, static_cast<int32_t>(i), static_cast<int32_t>(i)};
            // The group's hand-off publishes the runs above to its threads.
            group->RunOnAllThreads(m_Tasks.data());
        }
        // Whatever the group left (or all of it without one) runs here.
        while (WorkOnRanges(this, 0, 0))
        {
        }
    }
    // Reached only when every range has been solved. Swapping earlier would let ranges still to be
    // solved read a mix of old and new radiosity.
    for (CpuSystem* system : m_Systems)
    {
        system->m_Radiosity.swap(system->m_NextRadiosity);
        if (system->m_SolutionSpace != nullptr)
        {
            system->m_SolutionSpace->Gather(*system, m_Properties.directional != 0,
                                            m_SystemProperties.indirectOutputScale);
            // Called only for systems with a solution space, and right after Gather has marked it
            // fresh, so an override finds the new texels ready.
            system->UpdateOutput();
        }
    }
    // The sets come after all systems have swapped, because one set can draw on several systems
    // and should see the same step of each.
    for (BaseProbeSet* set : m_ProbeSets)
        SolveProbeSet(*set);
    ++m_SolveCount;
}

// Meant to run as a queued command, so the destination and the count must stay valid until a
// flush. Unless the worker has not started yet it runs on the worker's thread, but never during a
// solve, because UpdateRadiosity flushes the queue first.
void CopyInputLightingBuffer(MultithreadCpuUpdateManager& manager, const CopyInputLightingBufferInfo& info)
{
    size_t copied = 0;
    if (const BaseSystem* base = manager.FindSystem(info.system))
    {
        const CpuSystem& system = static_cast<const CpuSystem&>(*base);
        // The capacity counts floats, not bytes or clusters, and a smaller buffer receives just
        // the first part. With a null destination nothing is copied, but the count is still
        // reported.
        copied = std::min(info.capacity, static_cast<size_t>(system.GetClusterCount()) * 3);
        if (info.destination != nullptr)
            std::copy(system.GetInputLighting(), system.GetInputLighting() + copied, info.destination);
    }
    if (info.copied != nullptr)
        *info.copied = copied;
}

void MultithreadCpuUpdateManager::UpdateRadiosity()
{
    // Raised before the flush, so IsBusy also reports the time spent waiting for commands as part
    // of the step.
    m_Solving.store(true);
    // The commands queued before run first, on the worker. Then the worker is idle and only this
    // thread queues, so the solve runs here: two hand-overs fewer, each a wake-up of tens of
    // microseconds on a step of a few hundred.
    FlushAndWait();
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // FlushAndWait also returns when the worker has been stopped, so this is checked
        // separately. It is read under the lock because StopWorker writes it there.
        stopped = m_Stopped;
    }
    if (!stopped)
        Solve();
    m_Solving.store(false);
}
} // namespace Enlighten
