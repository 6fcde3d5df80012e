// Reading an animation clip of 300 curves x 120 keys (100 rotation, 100 position, 100 float
// curves) from bytes in memory into a new clip, against copying the same bytes with memcpy; the
// compressed form (rotations expanded from packed bit vectors) separately. Figures: release
// preset, `tarvo_animation_bench`; pairs in Benchmarks/peers.txt.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Runtime/Animation/AnimationBenchEngine.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kCurvesPerKind = 100;
// With 100 curves of each kind this makes 12,000 keys per kind and 36,000 in a clip.
constexpr int kKeys = 120;

struct Model
{
    // The engine start comes first because Write produces a clip object, and that needs the
    // animation classes registered.
    Model()
    {
        StartAnimationBenchEngine();
        plain = Write(false);
        compressed = Write(true);
    }

    // The caller owns the clip; Write and ReadClip both end its life with DestroySingleObject.
    static AnimationClip* NewClip()
    {
        return static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    }

    // Builds the test clip, serializes it and returns the bytes. Both forms get identical curves
    // and differ only in the compression flag, which is set before the transfer that writes the
    // clip out.
    static LabelVector<uint8_t> Write(bool compress)
    {
        AnimationClip* clip = NewClip();
        clip->SetName("Bench");
        clip->m_Compressed = compress;
        for (int c = 0; c < kCurvesPerKind; ++c)
        {
            QuaternionCurve q;
            Vector3Curve p;
            FloatCurve f;
            q.path = p.path = f.path = "Root/Spine/Chest/Arm";
            f.attribute = "m_Weight";
            for (int k = 0; k < kKeys; ++k)
            {
                // Keys lie 1/30 apart, so the last one, k = 119, is at about 3.97. The angle
                // shifts with the curve index, so no two curves of a kind are equal.
                const float t = k / 30.0f, a = 0.01f * static_cast<float>(c + k);
                // Sine and cosine of one angle give a quaternion of unit length, a valid rotation
                // about the y axis.
                KeyframeTpl<Quaternionf> qk(t, Quaternionf(0, std::sin(a), 0, std::cos(a)));
                // The slope is the derivative of the value with respect to a; the position slopes
                // (1, 2, 3) below follow the same rule.
                qk.inSlope = qk.outSlope = Quaternionf(0, std::cos(a), 0, -std::sin(a));
                q.curve.m_Curve.push_back(qk);
                KeyframeTpl<Vector3f> pk(t, Vector3f(a, 2 * a, 3 * a));
                pk.inSlope = pk.outSlope = Vector3f(1, 2, 3);
                p.curve.m_Curve.push_back(pk);
                f.curve.m_Curve.push_back(Keyframe(t, a));
            }
            clip->m_RotationCurves.push_back(q);
            clip->m_PositionCurves.push_back(p);
            clip->m_FloatCurves.push_back(f);
        }
        LabelVector<uint8_t> bytes;
        BinaryStreamWriter writer(0, bytes);
        clip->TransferBinaryStreamWriter(writer);
        DestroySingleObject(clip);
        return bytes;
    }

    LabelVector<uint8_t> plain;
    LabelVector<uint8_t> compressed;
};

// The model is built on the first call and then shared. The benchmarks call this before their
// loops, so engine start and clip writing are never timed.
Model& GetModel()
{
    static Model model;
    return model;
}

// Shared by both read benchmarks. Creating and destroying the clip fall inside the timed loop, so
// the figure covers a clip's whole life, not only the parsing.
void ReadClip(benchmark::State& state, const LabelVector<uint8_t>& bytes)
{
    for (auto _ : state)
    {
        AnimationClip* clip = Model::NewClip();
        BinaryStreamReader reader(0);
        MemoryRangeCacher source(bytes.data(), bytes.size(), "bench");
        // The cursor must be set on the source before the transfer reads through it, and it is
        // closed with End afterwards. The source covers the bytes already in memory.
        reader.GetCursor().Begin(source, 0, bytes.size());
        clip->TransferBinaryStreamReader(reader);
        benchmark::DoNotOptimize(reader.GetCursor().End());
        DestroySingleObject(clip);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_ClipRead(benchmark::State& state)
{
    ReadClip(state, GetModel().plain);
}

void BM_ClipReadCompressed(benchmark::State& state)
{
    ReadClip(state, GetModel().compressed);
}

// The same bytes copied into a fresh buffer.
void BM_ClipReadBaselineMemcpy(benchmark::State& state)
{
    // Copies the uncompressed stream, which makes BM_ClipRead the direct counterpart.
    const LabelVector<uint8_t>& bytes = GetModel().plain;
    for (auto _ : state)
    {
        // Allocated anew in every pass, so the baseline pays for fresh memory too.
        std::vector<uint8_t, bench::SystemAllocator<uint8_t>> copy(bytes.size());
        memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
} // namespace

BENCHMARK(BM_ClipRead);
BENCHMARK(BM_ClipReadCompressed);
BENCHMARK(BM_ClipReadBaselineMemcpy);
