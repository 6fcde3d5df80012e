// Vertex kernels against a plain scalar loop, and the per-call cost of the matrix, quaternion and
// curve routines. Compare the *_Scalar and *_Kernel pairs by items_per_second (vertices/s).
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Simd/TransformKernels.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
const int kVertexCount = 4096;

// The seed shifts the x translation and the first angle, so different seeds give different
// matrices; the scale stays non-uniform for all of them.
Matrix4x4f BenchMatrix(float seed)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1 + seed, -2, 3), EulerToQuaternion(Vector3f(0.3f + seed, -0.7f, 1.1f)),
             Vector3f(1.5f, 0.5f, 2.0f));
    return m;
}

// The generator is seeded afresh on each call, so equal sizes give equal data. The scalar and
// kernel halves of a pair therefore work on the same vertices.
std::vector<float> RandomFloats(size_t n)
{
    RandomGenerator r(1);
    std::vector<float> v(n);
    for (float& f : v)
        f = r.RangeFloat(-10.0f, 10.0f);
    return v;
}

// Strided source: position, normal, 8 bytes of extra data; 32-byte stride.
const int kStride = 32;

void BM_StridedTransformPosNormalExtra8_Scalar(benchmark::State& state)
{
    // 4096 * 32 / 4 = 32768 floats, which is 8 per vertex: 3 for position, 3 for normal and 2 that
    // fill the extra 8 bytes.
    const std::vector<float> in = RandomFloats(kVertexCount * kStride / 4);
    std::vector<uint8_t> out(kVertexCount * 32);
    const Matrix4x4f m = BenchMatrix(0);
    for (auto _ : state)
    {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(in.data());
        uint8_t* dst = out.data();
        for (int i = 0; i < kVertexCount; ++i, src += kStride, dst += 32)
        {
            Vector3f p, n;
            // memcpy moves the fields between raw bytes and vectors without relying on alignment
            // or breaking the aliasing rules.
            std::memcpy(&p, src, 12);
            std::memcpy(&n, src + 12, 12);
            // The transformed normal is stored as it comes out, with no renormalising step.
            const Vector3f tp = m.MultiplyPoint3(p), tn = m.MultiplyVector3(n);
            std::memcpy(dst, &tp, 12);
            std::memcpy(dst + 12, &tn, 12);
            // The extra bytes pass through untouched and complete the record: 12 + 12 + 8 = 32.
            std::memcpy(dst + 24, src + 24, 8);
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the output as read by someone else, so the stores of one
        // iteration cannot be dropped because the next overwrites them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_StridedTransformPosNormalExtra8_Scalar);

void BM_StridedTransformPosNormalExtra8_Kernel(benchmark::State& state)
{
    const std::vector<float> in = RandomFloats(kVertexCount * kStride / 4);
    std::vector<uint8_t> out(kVertexCount * 32);
    const Matrix4x4f m = BenchMatrix(0);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(in.data());
    for (auto _ : state)
    {
        // The entry for position and normal with 8 extra bytes. The source range is half open,
        // ending 4096 * 32 = 131072 bytes after src, and the extra data has its own pointer, which
        // starts at offset 24 of the first vertex.
        StridedTransformKernelTable[1][2](src, src + kVertexCount * kStride, src + 24, m, out.data(), kStride, nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_StridedTransformPosNormalExtra8_Kernel);

void BM_StridedTransformPosition_Scalar(benchmark::State& state)
{
    const std::vector<float> in = RandomFloats(kVertexCount * kStride / 4);
    // Tightly packed at 12 bytes per vertex, unlike the 32-byte source records, so source and
    // destination advance at different rates.
    std::vector<Vector3f> out(kVertexCount);
    const Matrix4x4f m = BenchMatrix(0);
    for (auto _ : state)
    {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(in.data());
        for (int i = 0; i < kVertexCount; ++i, src += kStride)
        {
            Vector3f p;
            std::memcpy(&p, src, 12);
            out[i] = m.MultiplyPoint3(p);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_StridedTransformPosition_Scalar);

void BM_StridedTransformPosition_Kernel(benchmark::State& state)
{
    const std::vector<float> in = RandomFloats(kVertexCount * kStride / 4);
    std::vector<Vector3f> out(kVertexCount);
    const Matrix4x4f m = BenchMatrix(0);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(in.data());
    for (auto _ : state)
    {
        // Entry [0][0] handles the position alone; with no extra data to copy, that pointer is
        // null.
        StridedTransformKernelTable[0][0](src, src + kVertexCount * kStride, nullptr, m, out.data(), kStride, nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_StridedTransformPosition_Kernel);

// Skinning of position + normal (24-byte records) with 1, 2 or 4 bones.
struct SkinData
{
    Matrix4x4f bones[32];
    std::vector<float> vertices;
    // A packed byte stream with one record per vertex: boneCount float weights followed by
    // boneCount 32-bit bone indices. With one bone the weight is left out. SkinScalar steps
    // through the same layout by hand, so a change here must be made there too.
    std::vector<uint8_t> influences;
    std::vector<float> out;

    explicit SkinData(int boneCount) : vertices(RandomFloats(kVertexCount * 6)), out(kVertexCount * 6)
    {
        for (int i = 0; i < 32; ++i)
            bones[i] = BenchMatrix(0.05f * i);
        RandomGenerator r(3);
        for (int v = 0; v < kVertexCount; ++v)
        {
            // The weights in use add up to 1 for either count: 0.4 + 0.3 + 0.2 + 0.1 for four
            // bones, 0.6 + 0.4 for two.
            float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            if (boneCount == 2)
                w[0] = 0.6f, w[1] = 0.4f;
            uint32_t idx[4];
            // Four indices are drawn whatever the bone count, so the generator stays in step and a
            // vertex gets the same first bones in the 1, 2 and 4 bone runs. The modulo keeps them
            // inside bones[32].
            for (int k = 0; k < 4; ++k)
                idx[k] = r.Next() % 32;
            if (boneCount > 1)
                influences.insert(influences.end(), reinterpret_cast<uint8_t*>(w),
                                  reinterpret_cast<uint8_t*>(w) + boneCount * 4);
            influences.insert(influences.end(), reinterpret_cast<uint8_t*>(idx),
                              reinterpret_cast<uint8_t*>(idx) + boneCount * 4);
        }
    }
};

// Blends the bone matrices element by element into one matrix, then transforms position and normal
// once with the result, instead of transforming per bone and blending the points.
void SkinScalar(benchmark::State& state, int boneCount)
{
    SkinData d(boneCount);
    // Gives 4 bytes for one bone, 16 for two and 32 for four, matching the records SkinData
    // writes.
    const int recordBytes = boneCount == 1 ? 4 : boneCount * 8;
    for (auto _ : state)
    {
        const uint8_t* inf = d.influences.data();
        for (int v = 0; v < kVertexCount; ++v, inf += recordBytes)
        {
            float w[4] = {1, 0, 0, 0};
            uint32_t idx[4] = {0, 0, 0, 0};
            if (boneCount > 1)
                std::memcpy(w, inf, boneCount * 4);
            // The indices follow the weights, so with four bones they start 16 bytes into the
            // record, and with one bone at its first byte.
            std::memcpy(idx, inf + (boneCount > 1 ? boneCount * 4 : 0), boneCount * 4);
            Matrix4x4f m;
            if (boneCount == 1)
                m = d.bones[idx[0]];
            else
                for (int e = 0; e < 16; ++e)
                {
                    // For two bones each element becomes 0.6 * first + 0.4 * second.
                    float s = w[0] * d.bones[idx[0]].m_Data[e];
                    for (int k = 1; k < boneCount; ++k)
                        s += w[k] * d.bones[idx[k]].m_Data[e];
                    m.m_Data[e] = s;
                }
            const float* src = &d.vertices[v * 6];
            const Vector3f p = m.MultiplyPoint3(Vector3f(src[0], src[1], src[2]));
            const Vector3f n = m.MultiplyVector3(Vector3f(src[3], src[4], src[5]));
            std::memcpy(&d.out[v * 6], &p, 12);
            std::memcpy(&d.out[v * 6 + 3], &n, 12);
        }
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void SkinKernel(benchmark::State& state, int boneCount)
{
    SkinData d(boneCount);
    // Maps 1, 2 and 4 bones to rows 0, 1 and 2. Any other count would also pick row 2 while
    // SkinData writes records of another size, so callers must pass 1, 2 or 4.
    const int row = boneCount == 1 ? 0 : (boneCount == 2 ? 1 : 2);
    for (auto _ : state)
    {
        // The vertex range ends 4096 * 6 = 24576 floats after its start. Influences and output are
        // passed without an end, so both must cover the same 4096 vertices.
        SkinningKernelTable[row][1](d.bones, d.vertices.data(), d.vertices.data() + kVertexCount * 6,
                                    d.influences.data(), d.out.data());
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}

void BM_Skin1Bone_Scalar(benchmark::State& s)
{
    SkinScalar(s, 1);
}
void BM_Skin1Bone_Kernel(benchmark::State& s)
{
    SkinKernel(s, 1);
}
void BM_Skin2Bones_Scalar(benchmark::State& s)
{
    SkinScalar(s, 2);
}
void BM_Skin2Bones_Kernel(benchmark::State& s)
{
    SkinKernel(s, 2);
}
void BM_Skin4Bones_Scalar(benchmark::State& s)
{
    SkinScalar(s, 4);
}
void BM_Skin4Bones_Kernel(benchmark::State& s)
{
    SkinKernel(s, 4);
}
BENCHMARK(BM_Skin1Bone_Scalar);
BENCHMARK(BM_Skin1Bone_Kernel);
BENCHMARK(BM_Skin2Bones_Scalar);
BENCHMARK(BM_Skin2Bones_Kernel);
BENCHMARK(BM_Skin4Bones_Scalar);
BENCHMARK(BM_Skin4Bones_Kernel);

void BM_Matrix4x4Multiply(benchmark::State& state)
{
    Matrix4x4f a = BenchMatrix(0.1f);
    const Matrix4x4f b = BenchMatrix(0.2f);
    for (auto _ : state)
    {
        // Works in place, so every product depends on the one before it and the runs cannot
        // overlap freely.
        a.Multiply(b);
        benchmark::DoNotOptimize(a);
        a.m_Data[0] = 1.0f; // keep values bounded
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4x4Multiply);

void BM_Matrix4x4InvertGaussJordan(benchmark::State& state)
{
    Matrix4x4f m;
    m.SetPerspective(60, 1.5f, 0.3f, 1000);
    // Perspective times an affine matrix is no longer affine, so this input needs the general
    // inverse.
    m.Multiply(BenchMatrix(0.3f));
    Matrix4x4f out;
    for (auto _ : state)
    {
        // Hides the value of m from the compiler, which could otherwise compute the inverse once
        // and reuse it.
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(Matrix4x4f::InvertGaussJordan(m, out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4x4InvertGaussJordan);

void BM_Matrix4x4InvertAffine(benchmark::State& state)
{
    Matrix4x4f m = BenchMatrix(0.3f);
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(Matrix4x4f::InvertAffineTransform(m, out));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix4x4InvertAffine);

void BM_QuaternionSlerp(benchmark::State& state)
{
    const Quaternionf a = EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f));
    const Quaternionf b = EulerToQuaternion(Vector3f(1.1f, -0.7f, 2.3f));
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Slerp(a, b, t));
        // Sweeps t in steps of 0.001, about a thousand calls per pass. The test comes after the
        // call, so one value just above 1 is also passed before t returns to 0.
        t = t > 1.0f ? 0.0f : t + 0.001f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuaternionSlerp);

// Builds 64 keys half a unit apart, from time 0 to 31.5, added in rising order. In and out slopes
// are equal at each key, and the fixed seed gives both curve benchmarks the same curve.
AnimationCurve MakeBenchCurve()
{
    AnimationCurve c;
    RandomGenerator r(9);
    for (int i = 0; i < 64; ++i)
    {
        Keyframe k(i * 0.5f, r.RangeFloat(-1, 1));
        k.inSlope = k.outSlope = r.RangeFloat(-2, 2);
        c.AddKey(k);
    }
    return c;
}

// Sequential sampling (the animation use): mostly cache hits.
void BM_CurveEvaluateCached(benchmark::State& state)
{
    AnimationCurve c = MakeBenchCurve();
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(c.Evaluate(t));
        // Steps of 0.01 put about 50 samples in a row between the same two keys, which is what
        // makes cache hits common. The jump back to 0 happens once per sweep.
        t = t > 31.5f ? 0.0f : t + 0.01f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveEvaluateCached);

// Uses the same curve and the same sample times as the cached run, so the difference between the
// two is the cost of skipping the cache.
void BM_CurveEvaluateUncached(benchmark::State& state)
{
    AnimationCurve c = MakeBenchCurve();
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(c.EvaluateUncached(t));
        t = t > 31.5f ? 0.0f : t + 0.01f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveEvaluateUncached);
} // namespace
