/*
 * Turns keyframed curves into a clip's stored blocks and can wrap that clip in a muscle constant
 * with each curve's value at both ends. BuildClip merges the keys of the streamed curves into one
 * time-sorted word stream, samples the dense curves frame by frame and reads the constant curves
 * once. BuildClipMuscleConstant builds the clip first, then runs the finished clip through
 * SampleClip, so the stored start and stop values are the ones playback gives. Results live in the
 * caller's allocator, and a failed build gives back what it took before returning null.
 */
#include "Runtime/Animation/Kinetra/ClipBuilder.h"

#include "Runtime/Animation/Kinetra/ClipSample.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace kinetra
{
namespace
{
// One cubic of one curve, valid from its time until the curve's next key. The coefficients run
// from the cubed term down to the constant, the order SampleClip evaluates them in.
struct StreamKey
{
    float time;
    uint32_t curve;
    float coeff[4];
};

void CurveKeys(const AnimationCurve& curve, uint32_t index, float startTime, dynamic_array<StreamKey>& out)
{
    const int n = curve.GetKeyCount();
    // A curve without keys still gets one zero cubic at the start, so its cache entry is set by
    // the stream.
    if (n == 0)
    {
        out.push_back({startTime, index, {0.0f, 0.0f, 0.0f, 0.0f}});
        return;
    }
    const float first = curve.GetKey(0).time;
    // Together with the keys below, this gives the curve a key at or before the start time, so
    // sampling at the start finds a cubic for it.
    if (startTime < first)
        out.push_back({startTime, index, {0.0f, 0.0f, 0.0f, curve.GetKey(0).value}});
    for (int k = 0; k + 1 < n; ++k)
    {
        const float t = curve.GetKey(k).time;
        // Segments without length are skipped, since no time falls inside them: keys at 0, 1, 1
        // and 2 give entries at 0, 1 and 2, the last from the hold below.
        if (!(t < curve.GetKey(k + 1).time))
            continue;
        // The curve's own polynomial of the segment starting at this key.
        AnimationCurve::Cache cache;
        curve.EvaluateClamped(t, &cache);
        out.push_back({t, index, {cache.coeff[0], cache.coeff[1], cache.coeff[2], cache.coeff[3]}});
    }
    // A flat cubic holds the last value for later times. For a curve with a single key the loop
    // adds nothing and this is its main entry.
    out.push_back({curve.GetKey(n - 1).time, index, {0.0f, 0.0f, 0.0f, curve.GetKey(n - 1).value}});
}

// Refuses counts that the 32-bit array size would cut off, and passes on a failed allocation as
// false.
template <typename T> bool Resize(OffsetArray<T>& array, size_t count, memory::Allocator& allocator)
{
    return count <= 0xFFFFFFFFu && ResizeOffsetArray(array, uint32_t(count), &allocator);
}

// The bits of the float, not its converted value; ReadFloat in the sampler turns them back.
uint32_t Word(float f)
{
    uint32_t w;
    memcpy(&w, &f, sizeof(w));
    return w;
}
} // namespace

Clip* BuildClip(const ClipBuildInput& in, memory::Allocator& allocator)
{
    // Written as a negated comparison so that a NaN rate fails too. The test comes before the
    // first allocation, so there is nothing to give back.
    if (!std::isfinite(in.startTime) || !std::isfinite(in.stopTime) || in.stopTime < in.startTime ||
        (in.denseCount > 0 && !(in.sampleRate > 0.0f && std::isfinite(in.sampleRate))))
        return nullptr;
    void* memory = allocator.Allocate(sizeof(Clip), alignof(Clip));
    if (memory == nullptr)
        return nullptr;
    Clip* clip = new (memory) Clip();

    dynamic_array<StreamKey> keys(kMemTempAlloc);
    for (uint32_t i = 0; i < in.streamedCount; ++i)
        CurveKeys(*in.streamed[i], i, in.startTime, keys);
    // Playback reads the stream forwards only, so the keys of all curves must be in time order.
    // The stable sort keeps keys of equal time in curve order.
    std::stable_sort(keys.begin(), keys.end(), [](const StreamKey& a, const StreamKey& b) { return a.time < b.time; });
    dynamic_array<uint32_t> words(kMemTempAlloc);
    // Keys of equal time share one frame: two curves keyed at 0 give 2 + 2 * 5 = 12 words. The
    // inner loop moves k on to the next frame.
    for (size_t k = 0; k < keys.size();)
    {
        size_t end = k;
        while (end < keys.size() && keys[end].time == keys[k].time)
            ++end;
        words.push_back(Word(keys[k].time));
        words.push_back(uint32_t(end - k));
        for (; k < end; ++k)
        {
            words.push_back(keys[k].curve);
            for (float c : keys[k].coeff)
                words.push_back(Word(c));
        }
    }
    if (in.streamedCount > 0)
    {
        // The stop frame: later than any sampled time.
        words.push_back(Word(std::numeric_limits<float>::infinity()));
        words.push_back(0);
    }
    bool ok = Resize(clip->m_StreamedClip.data, words.size(), allocator);
    if (ok && !words.empty())
        memcpy(clip->m_StreamedClip.data.data(), words.data(), words.size() * sizeof(uint32_t));
    clip->m_StreamedClip.curveCount = in.streamedCount;

    DenseClip& dense = clip->m_DenseClip;
    if (ok && in.denseCount > 0)
    {
        const double span = double(in.stopTime - in.startTime) * in.sampleRate;
        // One frame more than the number of steps, so both ends are sampled: 1 second at 30 gives
        // 31. The small tolerance keeps a rounding error, such as a span of 30.00001, from adding
        // a frame.
        const double frames = std::ceil(span - 1e-4) + 1.0;
        // The limit is tested before the conversions to integers, so an infinite span from
        // overflowing times fails here.
        ok = frames < 1e7 && Resize(dense.m_SampleArray, size_t(frames) * in.denseCount, allocator);
        if (ok)
        {
            dense.m_FrameCount = int32_t(frames);
            dense.m_CurveCount = in.denseCount;
            dense.m_SampleRate = in.sampleRate;
            dense.m_BeginTime = in.startTime;
            // Samples lie frame by frame, as SampleClip reads them. When the span is no whole
            // number of steps the last frame lies past the stop time: 1.01 seconds at 30 gives 32
            // frames, the last at about 1.033.
            for (int32_t f = 0; f < dense.m_FrameCount; ++f)
                for (uint32_t c = 0; c < in.denseCount; ++c)
                    dense.m_SampleArray[size_t(f) * in.denseCount + c] =
                        in.dense[c]->Evaluate(in.startTime + float(f) / in.sampleRate);
        }
    }
    if (ok && in.constantCount > 0)
    {
        ok = Resize(clip->m_ConstantClip.data, in.constantCount, allocator);
        for (uint32_t c = 0; ok && c < in.constantCount; ++c)
            clip->m_ConstantClip.data[c] = in.constants[c]->Evaluate(in.startTime);
    }
    if (!ok)
    {
        DestroyBuiltClip(clip, allocator);
        return nullptr;
    }
    return clip;
}

void DestroyBuiltClip(Clip* clip, memory::Allocator& allocator)
{
    if (clip == nullptr)
        return;
    // The arrays are reached through offsets inside the clip, so the clip itself must go last.
    allocator.Deallocate(clip->m_StreamedClip.data.data());
    allocator.Deallocate(clip->m_DenseClip.m_SampleArray.data());
    allocator.Deallocate(clip->m_ConstantClip.data.data());
    allocator.Deallocate(clip);
}

void DestroyBuiltClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The clip is found through the constant, so it is destroyed while the constant still exists.
    DestroyBuiltClip(constant->m_Clip.Get(), allocator);
    allocator.Deallocate(constant->m_ValueArrayDelta.data());
    allocator.Deallocate(constant->m_ValueArrayReferencePose.data());
    allocator.Deallocate(constant);
}

ClipMuscleConstant* BuildClipMuscleConstant(const ClipBuildInput& input, memory::Allocator& allocator)
{
    Clip* clip = BuildClip(input, allocator);
    if (clip == nullptr)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(ClipMuscleConstant), alignof(ClipMuscleConstant));
    if (memory == nullptr)
    {
        DestroyBuiltClip(clip, allocator);
        return nullptr;
    }
    ClipMuscleConstant* constant = new (memory) ClipMuscleConstant();
    // From here the constant owns the clip, and destroying the constant on failure covers both.
    constant->m_Clip.Set(clip);
    constant->m_StartTime = input.startTime;
    constant->m_StopTime = input.stopTime;
    const uint32_t n = uint32_t(clip->GetCurveCount());
    if (n == 0)
        return constant;
    if (!Resize(constant->m_ValueArrayDelta, n, allocator))
    {
        DestroyBuiltClipMuscleConstant(constant, allocator);
        return nullptr;
    }
    StreamedClipCache* cache = CreateStreamedClipCache(*clip, allocator);
    ClipSample* sample = CreateClipSampleForClip(*clip, allocator);
    const bool ok = cache != nullptr && sample != nullptr;
    if (ok)
    {
        // Start before stop lets the one cache read on through the stream without a rewind.
        SampleClip(*clip, input.startTime, *cache, *sample);
        for (uint32_t c = 0; c < n; ++c)
            constant->m_ValueArrayDelta[c].m_Start = sample->m_Values[c];
        SampleClip(*clip, input.stopTime, *cache, *sample);
        for (uint32_t c = 0; c < n; ++c)
            constant->m_ValueArrayDelta[c].m_Stop = sample->m_Values[c];
    }
    // The cache and the sample are only working memory and go on success and failure alike.
    DestroyClipSample(sample, allocator);
    DestroyStreamedClipCache(cache, allocator);
    if (!ok)
    {
        DestroyBuiltClipMuscleConstant(constant, allocator);
        return nullptr;
    }
    return constant;
}
} // namespace kinetra
