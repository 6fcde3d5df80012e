// Packing 1,000 observed transforms in delta mode into one state stream (change bits, tolerances,
// the kept state) against a plain loop writing the same floats with the same tolerance tests into
// a byte buffer. Figures: release preset, `tarvo_network_bench`; the pair is in Benchmarks/peers.txt.
#include "Platform/RakNet/BitStream.h"
#include "Runtime/Network/StatePacker.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Compares two ways of storing only what changed in a set of transforms. A PackingModel, built on
// first use and shared by both benchmarks, holds the previous transforms, the current ones and the
// packer's kept bytes for the previous ones. Both loops put their new kept state in a separate
// next array instead of the model, so every iteration meets the same 500 moved transforms;
// updating the model would leave nothing to send from the second iteration on.
constexpr int kTransforms = 1000;
// Position, rotation and scale of one transform, and their tolerances.
constexpr int kFloats = 10;
// Indexed like the floats of TransformState: 0 to 2 position, 3 to 6 rotation, 7 to 9 scale. Pack
// takes entries 0, 3 and 7 for whole groups, so the values within a group must stay equal for both
// benchmarks to test alike.
constexpr float kTolerances[kFloats] = {0.00001f, 0.00001f, 0.00001f, 0.0001f,  0.0001f,
                                        0.0001f,  0.0001f,  0.00001f, 0.00001f, 0.00001f};

// The plain loop copies this struct as ten consecutive floats, so it relies on the field order and
// on there being no padding.
struct TransformState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// Every other transform moved since the last pass, the rest stand still.
struct PackingModel
{
    PackingModel()
    {
        for (int i = 0; i < kTransforms; ++i)
        {
            TransformState s;
            s.position = Vector3f(0.1f * i, 1.0f, -0.05f * i);
            s.rotation = Quaternionf(0.0f, std::sin(0.001f * i), 0.0f, std::cos(0.001f * i));
            s.scale = Vector3f(1, 1, 1);
            TransformState now = s;
            if (i % 2 == 0)
                now.position.x += 0.01f;
            last.push_back(s);
            current.push_back(now);
            std::vector<uint8_t> kept;
            RakNet::BitStream scratch;
            // No base is given here: this pass serves to fill kept, the base of the timed passes,
            // and scratch is discarded.
            StatePacker p = StatePacker::ForWriting(scratch, &kept, nullptr, 0);
            Pack(p, s);
            bases.push_back(kept);
        }
    }
    static void Pack(StatePacker& p, TransformState s)
    {
        p.Serialize(s.position, kTolerances[0]);
        p.Serialize(s.rotation, kTolerances[3]);
        p.Serialize(s.scale, kTolerances[7]);
    }
    std::vector<TransformState> last;
    std::vector<TransformState> current;
    std::vector<std::vector<uint8_t>> bases;
};

PackingModel& Model()
{
    static PackingModel model;
    return model;
}

void BM_PackTransformsDelta1000(benchmark::State& state)
{
    PackingModel& m = Model();
    RakNet::BitStream stream;
    std::vector<std::vector<uint8_t>> next(kTransforms);
    for (auto _ : state)
    {
        stream.Reset();
        for (int i = 0; i < kTransforms; ++i)
        {
            StatePacker p =
                StatePacker::ForWriting(stream, &next[i], m.bases[i].data(), static_cast<uint32_t>(m.bases[i].size()));
            PackingModel::Pack(p, m.current[i]);
        }
        benchmark::DoNotOptimize(stream.GetData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTransforms);
}
BENCHMARK(BM_PackTransformsDelta1000);

void BM_PlainTransformDeltaLoop1000(benchmark::State& state)
{
    PackingModel& m = Model();
    std::vector<uint8_t> buffer;
    // The worst case is five bytes a float, a flag and the value, so the buffer never reallocates
    // while timed. The data here needs 10,000 flags and 500 values, 12,000 bytes.
    buffer.reserve(kTransforms * kFloats * 5);
    std::vector<float> next(static_cast<size_t>(kTransforms) * kFloats);
    for (auto _ : state)
    {
        buffer.clear();
        for (int i = 0; i < kTransforms; ++i)
        {
            float now[kFloats];
            float before[kFloats];
            std::memcpy(now, &m.current[i], sizeof now);
            std::memcpy(before, &m.last[i], sizeof before);
            for (int f = 0; f < kFloats; ++f)
            {
                const bool same = std::fabs(now[f] - before[f]) <= kTolerances[f];
                buffer.push_back(same ? 0 : 1);
                // An unsent value keeps its old base. Were next used as the following base, small
                // drifts would add up instead of being lost: three steps of 0.000004 reach
                // 0.000012, above the position tolerance.
                const float kept = same ? before[f] : now[f];
                next[static_cast<size_t>(i) * kFloats + f] = kept;
                if (!same)
                {
                    uint32_t bits = 0;
                    std::memcpy(&bits, &now[f], 4);
                    // On a little-endian machine this puts the high byte first: 1.0f is stored as
                    // 3F 80 00 00.
                    bits = __builtin_bswap32(bits);
                    const size_t at = buffer.size();
                    buffer.resize(at + 4);
                    std::memcpy(buffer.data() + at, &bits, 4);
                }
            }
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(next.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTransforms);
}
BENCHMARK(BM_PlainTransformDeltaLoop1000);
} // namespace
