/*
 * Evaluates a clip at a time into a flat array with one float per curve, then spreads those floats
 * into human poses or value arrays. A caller creates a cache and a sample for the clip, gets the
 * time from ComputeClipTime and calls SampleClip; the conversions then read the sample, through
 * the muscle index table for poses and through the slot maps of a binding for value arrays. The
 * array keeps the clip's curve order of streamed, dense, constant. The cache carries the stream
 * position and the current cubics from call to call, so it must stay with the clip it was made
 * for.
 */
#include "Runtime/Animation/Kinetra/ClipSample.h"

#include "Runtime/Animation/Kinetra/HumanPoseBlend.h"
#include "Runtime/Animation/Kinetra/MotionResult.h"
#include "Runtime/Animation/Kinetra/PoseMath.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace kinetra
{
namespace
{
using pose::X;

float ReadFloat(const uint32_t* words, uint64_t index)
{
    float f;
    memcpy(&f, &words[index], sizeof(f));
    return f;
}

// Curve k's value from a per-curve array, `fallback` when no curve drives it.
float CurveValue(const ClipMuscleConstant& c, const float* values, uint32_t humanCurve, float fallback)
{
    // The index is used without a bounds check, so the constant must satisfy
    // ValidateClipMuscleConstant and the values must cover the clip's curves.
    const int32_t index = c.m_IndexArray[humanCurve];
    return index < 0 ? fallback : values[index];
}

// The same from the start or stop values; a clip without them reads 0.
float DeltaValue(const ClipMuscleConstant& c, uint32_t humanCurve, bool stop, float fallback)
{
    const int32_t index = c.m_IndexArray[humanCurve];
    if (index < 0)
        return fallback;
    // A driven curve without stored values reads 0 and not the fallback; the fallback is only for
    // muscles that no curve drives.
    if (uint32_t(index) >= c.m_ValueArrayDelta.size())
        return 0.0f;
    const ValueDelta& d = c.m_ValueArrayDelta[index];
    return stop ? d.m_Stop : d.m_Start;
}

// Builds a transform from seven consecutive human curves, three for the translation and four for
// the rotation. The reader gets the curve number and the value to use when it is undriven. Only
// the rotation's last part falls back to 1, so a wholly undriven group gives the identity; the
// scale is left as the identity has it.
template <typename Read> math::xform XformFrom(uint32_t k, Read read)
{
    X x = pose::Identity();
    x.t = float4(read(k, 0.0f), read(k + 1, 0.0f), read(k + 2, 0.0f), 0.0f);
    // The four parts are interpolated separately and drift from unit length between keys.
    x.q = pose::Normalise(float4(read(k + 3, 0.0f), read(k + 4, 0.0f), read(k + 5, 0.0f), read(k + 6, 1.0f)));
    math::xform out;
    pose::Store(out, x);
    return out;
}

// Fills a pose from whatever source the reader stands for: sampled values, start values or a
// reference pose. Sharing this one layout keeps poses from different sources comparable part by
// part.
template <typename Read> void HumanPoseFrom(HumanPose& pose, Read read)
{
    pose.m_RootX = XformFrom(kRootCurveGroup, read);
    // Goals follow each other seven curves apart, so goal 2 starts 14 curves after the first.
    for (uint32_t g = 0; g < 4; ++g)
        pose.m_GoalArray[g].m_X = XformFrom(kGoalCurveGroup + 7 * g, read);
    for (uint32_t j = 0; j < 55; ++j)
        pose.m_DoFArray[j] = read(kBodyMuscleCurve + j, 0.0f);
    for (uint32_t j = 0; j < 20; ++j)
    {
        pose.m_LeftHandPose.m_DoFArray[j] = read(kLeftFingerCurve + j, 0.0f);
        pose.m_RightHandPose.m_DoFArray[j] = read(kRightFingerCurve + j, 0.0f);
    }
    for (uint32_t k = 0; k < 8; ++k)
    {
        const uint32_t c = kTDoFCurve + 3 * k;
        pose.m_TDoFArray[k] = math::float3{read(c, 0.0f), read(c + 1, 0.0f), read(c + 2, 0.0f), 0.0f};
    }
}

float4 AxisRotation(int axis, float degrees)
{
    // A quaternion holds the sine and cosine of half the angle, so the factor converts to radians
    // and halves at once: 90 degrees gives about 0.785.
    const float half = degrees * 0.0087266462f;
    const float s = pose::SinRadians(float4(half)).Lane(0);
    const float c = pose::CosRadians(float4(half)).Lane(0);
    float lanes[4] = {0.0f, 0.0f, 0.0f, c};
    lanes[axis] = s;
    return float4::Load(lanes);
}

// Euler angles (degrees) composed by rotation-order code; the rightmost rotation applies first.
float4 EulerToQuaternion(float x, float y, float z, uint32_t order)
{
    const float4 qx = AxisRotation(0, x), qy = AxisRotation(1, y), qz = AxisRotation(2, z);
    using pose::Multiply;
    // Code 4, for example, turns about z first, then x, then y. Code 0 and unknown codes take the
    // default, x first and z last.
    switch (order)
    {
    case 1:
        return Multiply(Multiply(qy, qz), qx);
    case 2:
        return Multiply(Multiply(qx, qz), qy);
    case 3:
        return Multiply(Multiply(qz, qx), qy);
    case 4:
        return Multiply(Multiply(qy, qx), qz);
    case 5:
        return Multiply(Multiply(qx, qy), qz);
    default:
        return Multiply(Multiply(qz, qy), qx);
    }
}

bool Animated(const uint16_t* map, uint32_t slot)
{
    // A missing map counts as one in which no slot is animated.
    return map != nullptr && map[slot] != kNotAnimated;
}

// The rotation of quaternion slot i from per-curve values; false when no curve drives it.
template <typename Values> bool RotationFromValues(const ClipValueBinding& b, uint32_t i, const Values& v, float4& q)
{
    // Quaternion curves win over Euler curves when a slot has both. The map names the first of
    // four or three consecutive curves, and q is left untouched when neither map has the slot.
    if (Animated(b.m_Quaternions, i))
    {
        const uint32_t k = b.m_Quaternions[i];
        q = pose::Normalise(float4(v[k], v[k + 1], v[k + 2], v[k + 3]));
        return true;
    }
    if (Animated(b.m_Eulers, i))
    {
        const uint32_t k = b.m_Eulers[i];
        // Without an order table the default rotation order applies.
        const uint32_t order = b.m_EulerOrders != nullptr ? b.m_EulerOrders[i] : 0;
        q = EulerToQuaternion(v[k], v[k + 1], v[k + 2], order);
        return true;
    }
    return false;
}

void SetMask(OffsetPtr<bool>& flags, uint32_t i, bool value)
{
    if (!flags.IsNull())
        flags[i] = value;
}

// Positions, quaternions, scales and floats of masked animated slots from per-curve values.
template <typename Values>
void ValuesFrom(const ClipValueBinding& b, const ValueArrayMask& mask, const Values& v, ValueArray& out)
{
    // A missing flag array masks out all its slots. Slots that are masked out or not animated keep
    // what the output already held, so the caller must have filled it. Integer slots are not
    // handled here.
    const auto masked = [](const OffsetPtr<bool>& flags, uint32_t i) { return !flags.IsNull() && flags[i]; };
    for (uint32_t i = 0; i < out.m_PositionCount; ++i)
        if (masked(mask.m_PositionValues, i) && Animated(b.m_Positions, i))
        {
            const uint32_t k = b.m_Positions[i];
            out.m_PositionValues[i] = float4(v[k], v[k + 1], v[k + 2], 0.0f);
        }
    for (uint32_t i = 0; i < out.m_QuaternionCount; ++i)
    {
        float4 q;
        if (masked(mask.m_QuaternionValues, i) && RotationFromValues(b, i, v, q))
            out.m_QuaternionValues[i] = q;
    }
    for (uint32_t i = 0; i < out.m_ScaleCount; ++i)
        if (masked(mask.m_ScaleValues, i) && Animated(b.m_Scales, i))
        {
            const uint32_t k = b.m_Scales[i];
            out.m_ScaleValues[i] = float4(v[k], v[k + 1], v[k + 2], 0.0f);
        }
    for (uint32_t i = 0; i < out.m_FloatCount; ++i)
        if (masked(mask.m_FloatValues, i) && Animated(b.m_Floats, i))
            out.m_FloatValues[i] = v[b.m_Floats[i]];
}
} // namespace

StreamedClipCache* CreateStreamedClipCache(const Clip& clip, memory::Allocator& allocator)
{
    // The clamped total covers the constants too, so a cache made this way copies all of them
    // unless the clip has more curves than 32 bits count.
    const uint64_t used = clip.GetCurveCount();
    return CreateStreamedClipCacheForCurves(clip, used > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(used), allocator);
}

// Only the number of constants depends on the requested curve count; streamed and dense curves are
// evaluated in full even if fewer were asked for.
StreamedClipCache* CreateStreamedClipCacheForCurves(const Clip& clip, uint32_t usedCurves, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(StreamedClipCache), alignof(StreamedClipCache));
    if (memory == nullptr)
        return nullptr;
    StreamedClipCache* cache = new (memory) StreamedClipCache();
    const uint32_t s = clip.m_StreamedClip.curveCount;
    if (s > 0)
    {
        void* entries = allocator.Allocate(sizeof(StreamedCacheEntry) * size_t(s), alignof(StreamedCacheEntry));
        if (entries == nullptr)
        {
            allocator.Deallocate(cache);
            return nullptr;
        }
        cache->m_Entries = static_cast<StreamedCacheEntry*>(entries);
        for (uint32_t i = 0; i < s; ++i)
            new (cache->m_Entries + i) StreamedCacheEntry();
    }
    cache->m_CurveCount = s;
    // Lies before any finite time, so the first sample reads the stream from its start and is not
    // taken for a repeat.
    cache->m_LastTime = -std::numeric_limits<float>::infinity();
    cache->m_ReadPosition = 0;
    // A caller asking for fewer curves than the sampled parts copies no constants; never more
    // constants than the clip has.
    const uint64_t sampled = uint64_t(s) + clip.m_DenseClip.m_CurveCount;
    // With 10 streamed and 5 dense curves, a request for 18 leaves 3 constants. A request for 12
    // leaves none, and the comparison keeps the unsigned subtraction from wrapping.
    const uint64_t constants = usedCurves > sampled ? usedCurves - sampled : 0;
    cache->m_ConstantCount =
        uint32_t(constants < clip.m_ConstantClip.data.size() ? constants : clip.m_ConstantClip.data.size());
    return cache;
}

void DestroyStreamedClipCache(StreamedClipCache* cache, memory::Allocator& allocator)
{
    if (cache == nullptr)
        return;
    allocator.Deallocate(cache->m_Entries);
    allocator.Deallocate(cache);
}

// The values start at zero, which is what constants that the cache does not copy keep reading. On
// failure the half-made sample is given back.
ClipSample* CreateClipSample(uint32_t curveCount, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ClipSample), alignof(ClipSample));
    if (memory == nullptr)
        return nullptr;
    ClipSample* sample = new (memory) ClipSample();
    if (curveCount > 0)
    {
        void* values = allocator.Allocate(sizeof(float) * size_t(curveCount), 16);
        if (values == nullptr)
        {
            allocator.Deallocate(sample);
            return nullptr;
        }
        sample->m_Values = static_cast<float*>(values);
        memset(sample->m_Values, 0, sizeof(float) * size_t(curveCount));
    }
    return sample;
}

ClipSample* CreateClipSampleForClip(const Clip& clip, memory::Allocator& allocator)
{
    const uint64_t n = clip.GetCurveCount();
    // A total too large for the 32-bit count gives null, since a cut-off count would make the
    // array too small.
    return n > 0xFFFFFFFFu ? nullptr : CreateClipSample(uint32_t(n), allocator);
}

void DestroyClipSample(ClipSample* sample, memory::Allocator& allocator)
{
    if (sample == nullptr)
        return;
    allocator.Deallocate(sample->m_Values);
    allocator.Deallocate(sample);
}

uint32_t ClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    // The narrowing loses nothing for a validated clip, which has at most 65534 curves.
    return clip == nullptr ? 0 : uint32_t(clip->GetCurveCount());
}

// The sample must have room for the streamed and dense curves and for the constants the cache
// counts. Moving forwards costs only the frames passed since the last call, while moving backwards
// reads the stream again from its start.
void SampleClip(const Clip& clip, float time, StreamedClipCache& cache, ClipSample& sample)
{
    float* out = sample.m_Values;
    const uint32_t s = cache.m_CurveCount;
    if (s > 0)
    {
        // At the same time as before the cached cubics are still the right ones, and only the
        // evaluation below is repeated.
        if (time != cache.m_LastTime)
        {
            // Applied keys overwrite their predecessors, so an earlier cubic can only be found
            // again by replaying from the first frame.
            if (time < cache.m_LastTime)
            {
                cache.m_LastTime = -std::numeric_limits<float>::infinity();
                cache.m_ReadPosition = 0;
            }
            const uint32_t* words = clip.m_StreamedClip.data.data();
            const uint64_t wordCount = clip.m_StreamedClip.data.size();
            // The cache keeps the position in bytes, while the stream is indexed in words.
            uint64_t pos = cache.m_ReadPosition / 4;
            // The loaded stream is checked whole; the bounds here only keep a truncated one safe.
            while (pos + 2 <= wordCount && ReadFloat(words, pos) <= time)
            {
                const float frameTime = ReadFloat(words, pos);
                const uint64_t keys = words[pos + 1];
                // Jumping to the end keeps later calls from parsing the broken frame again.
                if (keys * 5 > wordCount - pos - 2)
                {
                    pos = wordCount;
                    break;
                }
                const uint32_t* key = words + pos + 2;
                for (uint64_t k = 0; k < keys; ++k, key += 5)
                {
                    const uint32_t curve = key[0];
                    if (curve >= s)
                        continue;
                    // Later keys replace earlier ones, so the entry ends up with the curve's last
                    // key at or before the time.
                    StreamedCacheEntry& e = cache.m_Entries[curve];
                    e.time = frameTime;
                    memcpy(e.coeff, key + 1, sizeof(e.coeff));
                }
                pos += 2 + keys * 5;
            }
            cache.m_LastTime = time;
            // The position stays on the first frame later than this time. With frames at 0, 1 and
            // infinity, sampling at 0.5 stops before the frame at 1, and a later call at 1 applies
            // it.
            cache.m_ReadPosition = uint32_t(pos * 4);
        }
        const StreamedCacheEntry* e = cache.m_Entries;
        for (uint32_t i = 0; i < s; ++i)
        {
            // The cubic is evaluated in time since its own key: coefficients 0, 0, 2, 5 keyed at 1
            // give 2 * 0.5 + 5 = 6 at time 1.5.
            const float d = time - e[i].time;
            out[i] = ((e[i].coeff[0] * d + e[i].coeff[1]) * d + e[i].coeff[2]) * d + e[i].coeff[3];
        }
    }
    const DenseClip& dense = clip.m_DenseClip;
    const uint32_t dc = dense.m_CurveCount;
    if (dc > 0 && dense.m_FrameCount > 0)
    {
        // Time in frames: at 30 frames a second, 0.05 seconds after the begin time is 1.5, halfway
        // between frames 1 and 2.
        float x = (time - dense.m_BeginTime) * dense.m_SampleRate;
        // A time that gives no usable number reads the first frame.
        if (!std::isfinite(x))
            x = 0.0f;
        // Clamped before the integer conversion; the frame indices clamp the same way.
        const float last = float(dense.m_FrameCount - 1);
        if (x < -2.0f)
            x = -2.0f;
        else if (x > last + 2.0f)
            x = last + 2.0f;
        const float w = std::trunc(x);
        const float f = x - w;
        const int32_t lastFrame = dense.m_FrameCount - 1;
        const auto clampFrame = [lastFrame](int32_t i) { return i < 0 ? 0 : (i > lastFrame ? lastFrame : i); };
        // At the upper clamp of last + 2 both indices become the last frame and the weight is 0,
        // so the last sample is held.
        const int32_t i0 = clampFrame(int32_t(w)), i1 = clampFrame(int32_t(w) + 1);
        const float* s0 = dense.m_SampleArray.data() + size_t(i0) * dc;
        const float* s1 = dense.m_SampleArray.data() + size_t(i1) * dc;
        // Dense values follow the streamed ones, and constants follow both.
        float* o = out + s;
        for (uint32_t c = 0; c < dc; ++c)
            o[c] = s0[c] + f * (s1[c] - s0[c]);
    }
    if (cache.m_ConstantCount > 0)
        memcpy(out + s + dc, clip.m_ConstantClip.data.data(), sizeof(float) * cache.m_ConstantCount);
}

// Turns a time in units of the clip's length into seconds between start and stop, and also reports
// the position in the cycle and the number of whole cycles. Any non-finite input gives position 0,
// that is the start time.
float ComputeClipTime(bool loop, float& normalisedTime, int32_t& loopCount, bool timeIsNegative, float time,
                      float startTime, float stopTime, float cycleOffset, float speed)
{
    float t = 0.0f;
    int32_t loops = 0;
    if (std::isfinite(time) && std::isfinite(cycleOffset) && std::isfinite(speed))
    {
        if (loop)
        {
            // Time 2.25 with an offset of 0.5 gives 2.75, which is 2 loops and position 0.75. The
            // offset counts only when looping.
            const float shifted = time + cycleOffset;
            const float whole = std::trunc(shifted);
            t = shifted - whole;
            // Counts beyond what a float holds exactly mean nothing; keep them in range.
            loops = whole > 1e9f ? 1000000000 : (whole < -1e9f ? -1000000000 : int32_t(whole));
            // Truncation leaves a negative remainder for negative times; with no offset, -0.25
            // becomes position 0.75.
            if (timeIsNegative)
                t += 1.0f;
        }
        else
            t = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
        // Reverse playback mirrors the position, 0.75 to 0.25. The sign bit is tested, so a speed
        // of negative zero also runs backwards.
        if (std::signbit(speed))
            t = 1.0f - t;
    }
    normalisedTime = t;
    loopCount = loops;
    return startTime + (stopTime - startTime) * t;
}

bool ClipHasMotionCurves(const ClipMuscleConstant& constant)
{
    return constant.HasMotionCurves();
}

bool ClipHasRootCurves(const ClipMuscleConstant& constant)
{
    return constant.HasRootCurves();
}

// The first curve is a human curve number, which the index table maps to the clip's own curve; the
// same holds for the two functions below.
math::xform XformFromClipStart(const ClipMuscleConstant& constant, uint32_t firstCurve)
{
    return XformFrom(firstCurve, [&](uint32_t k, float f) { return DeltaValue(constant, k, false, f); });
}

math::xform XformFromClipStop(const ClipMuscleConstant& constant, uint32_t firstCurve)
{
    return XformFrom(firstCurve, [&](uint32_t k, float f) { return DeltaValue(constant, k, true, f); });
}

math::xform XformFromClipSample(const ClipMuscleConstant& constant, const float* values, uint32_t firstCurve)
{
    return XformFrom(firstCurve, [&](uint32_t k, float f) { return CurveValue(constant, values, k, f); });
}

void HumanPoseFromClipValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    HumanPoseFrom(pose, [&](uint32_t k, float f) { return CurveValue(constant, values, k, f); });
}

// Reads the given start values, not the constant's own, through the constant's index table.
void HumanPoseFromClipStart(const ClipMuscleConstant& constant, const OffsetArray<ValueDelta>& deltas, HumanPose& pose)
{
    HumanPoseFrom(pose,
                  [&](uint32_t k, float f)
                  {
                      const int32_t index = constant.m_IndexArray[k];
                      if (index < 0)
                          return f;
                      // The bounds test lets an empty array through; driven curves then read 0.
                      return uint32_t(index) < deltas.size() ? deltas[index].m_Start : 0.0f;
                  });
}

// Makes the pose relative to the clip's reference pose, which is the stored one if present and
// otherwise the pose at the clip's start.
void SubtractHumanReferencePose(const ClipMuscleConstant& constant, HumanPose& pose)
{
    HumanPose reference;
    const OffsetArray<float>& stored = constant.m_ValueArrayReferencePose;
    if (stored.size() != 0)
        HumanPoseFrom(reference,
                      [&](uint32_t k, float f)
                      {
                          const int32_t index = constant.m_IndexArray[k];
                          if (index < 0)
                              return f;
                          return uint32_t(index) < stored.size() ? stored[index] : 0.0f;
                      });
    else
        HumanPoseFromClipStart(constant, constant.m_ValueArrayDelta, reference);
    // Mirrored before its root is read below, so that the root and the muscles of the reference
    // agree.
    if (constant.m_Mirror)
        human::HumanPoseMirror(reference);
    const X r = pose::Load(reference.m_RootX), p = pose::Load(pose.m_RootX);
    const auto rc = pose::Conjugate(r.q);
    // The offset is expressed in the reference's own axes. With an unrotated reference at x = 1, a
    // root at x = 3 becomes x = 2.
    const X root{pose::Rotate(rc, p.t - r.t), pose::Multiply(rc, p.q), p.s * r.s};
    human::HumanPoseSub(pose, pose, reference);
    // The root was worked out before the subtraction, which overwrites the pose in place, and is
    // stored after it so that this result stands.
    pose::Store(pose.m_RootX, root);
    // Goals carry no difference and are set back to the default transform.
    for (uint32_t i = 0; i < 4; ++i)
        pose.m_GoalArray[i].m_X = math::xform();
}

// Turns values already sampled from the clip into a pose placed by the motion result. The time
// input serves only to find the position in the cycle and does not sample anything.
void ClipToHumanPose(const ClipMuscleConstant& constant, const ClipTimeInput& input, const float* values,
                     const MotionResult& motion, HumanPose& pose)
{
    float t;
    int32_t loops;
    // Called with a range of 0 to 1 for its position output; the returned time and the loop count
    // are not needed.
    ComputeClipTime(constant.m_LoopTime, t, loops, input.m_CurrentTime < 0.0f, input.m_CurrentTime, 0.0f, 1.0f,
                    constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed);
    HumanPoseFromClipValues(constant, values, pose);
    // The clip's delta pose is added with the cycle position as its weight, so the correction
    // grows through each loop.
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        HumanPose delta;
        human::HumanPoseWeight(delta, constant.m_DeltaPose, t);
        human::HumanPoseAdd(pose, pose, delta);
    }
    // Mirroring asked for by both the clip and the input cancels out.
    if (constant.m_Mirror != (input.m_Mirror != 0))
        human::HumanPoseMirror(pose);
    // The body transform replaces the sampled root. This comes after mirroring, which therefore
    // does not touch the motion result.
    pose.m_RootX = motion.m_Body;
    const X root = pose::Load(motion.m_Body);
    for (uint32_t g = 0; g < 4; ++g)
    {
        math::xform& goal = pose.m_GoalArray[g].m_X;
        const float4 gt = pose::Load(goal.t), gq = pose::Load(goal.q);
        // Goals are sampled relative to the root and are moved along with it: a goal at (1, 0, 0)
        // under an unrotated root at (0, 1, 0) with scale 2 ends at (2, 1, 0).
        pose::Store(goal.t, root.t + pose::Rotate(root.q, root.s * gt));
        pose::Store(goal.q, pose::Multiply(root.q, gq));
    }
}

// Writes every slot the target counts, from the sample where a curve drives it and from the
// defaults elsewhere, so the defaults need at least as many slots as the target. The mask, if
// given, marks driven slots true and the others as defaultsValid says.
void ClipValuesToValueArray(const ValueArray& defaults, const ClipMuscleConstant& constant, const ClipSample& sample,
                            const ClipValueBinding& binding, uint32_t integerStride, ValueArray& target,
                            ValueArrayMask* targetMask, bool defaultsValid)
{
    (void)constant;
    const float* v = sample.m_Values;
    // Naming the flag array by member pointer lets one helper serve all value kinds and keeps the
    // test for a missing mask in one place.
    const auto mark = [targetMask](OffsetPtr<bool> ValueArrayMask::*flags, uint32_t i, bool value)
    {
        if (targetMask != nullptr)
            SetMask(targetMask->*flags, i, value);
    };
    for (uint32_t i = 0; i < target.m_PositionCount; ++i)
    {
        if (Animated(binding.m_Positions, i))
        {
            const uint32_t k = binding.m_Positions[i];
            target.m_PositionValues[i] = float4(v[k], v[k + 1], v[k + 2], 0.0f);
            mark(&ValueArrayMask::m_PositionValues, i, true);
        }
        else
        {
            target.m_PositionValues[i] = defaults.m_PositionValues[i];
            mark(&ValueArrayMask::m_PositionValues, i, defaultsValid);
        }
    }
    for (uint32_t i = 0; i < target.m_QuaternionCount; ++i)
    {
        float4 q;
        if (RotationFromValues(binding, i, v, q))
        {
            target.m_QuaternionValues[i] = q;
            mark(&ValueArrayMask::m_QuaternionValues, i, true);
        }
        else
        {
            target.m_QuaternionValues[i] = defaults.m_QuaternionValues[i];
            mark(&ValueArrayMask::m_QuaternionValues, i, defaultsValid);
        }
    }
    for (uint32_t i = 0; i < target.m_ScaleCount; ++i)
    {
        if (Animated(binding.m_Scales, i))
        {
            const uint32_t k = binding.m_Scales[i];
            target.m_ScaleValues[i] = float4(v[k], v[k + 1], v[k + 2], 0.0f);
            mark(&ValueArrayMask::m_ScaleValues, i, true);
        }
        else
        {
            target.m_ScaleValues[i] = defaults.m_ScaleValues[i];
            mark(&ValueArrayMask::m_ScaleValues, i, defaultsValid);
        }
    }
    for (uint32_t i = 0; i < target.m_FloatCount; ++i)
    {
        if (Animated(binding.m_Floats, i))
        {
            target.m_FloatValues[i] = v[binding.m_Floats[i]];
            mark(&ValueArrayMask::m_FloatValues, i, true);
        }
        else
        {
            target.m_FloatValues[i] = defaults.m_FloatValues[i];
            mark(&ValueArrayMask::m_FloatValues, i, defaultsValid);
        }
    }
    for (uint32_t i = 0; i < target.m_IntCount; ++i)
    {
        // The curve holds an index into the reference table: rounded, and only an entry of it.
        bool found = false;
        // Without a table the curve's number has no meaning, and the slot takes its default.
        if (Animated(binding.m_Integers, i) && binding.m_IntegerTable != nullptr)
        {
            const float f = v[binding.m_Integers[i]];
            if (std::isfinite(f))
            {
                // Rounds halves up, so 2.5 picks entry 3 and -0.4 picks entry 0. Staying in double
                // until the range test avoids converting a number too large for an integer.
                const double r = std::floor(double(f) + 0.5);
                if (r >= 0.0 && r < double(binding.m_IntegerTableCount))
                {
                    int32_t value;
                    // The stride is in bytes and the integer comes first in each entry: entry 3
                    // with a stride of 12 is read at byte 36. Copying the bytes puts no alignment
                    // demand on the table.
                    memcpy(&value, static_cast<const uint8_t*>(binding.m_IntegerTable) + size_t(r) * integerStride,
                           sizeof(value));
                    target.m_IntValues[i] = value;
                    found = true;
                }
            }
        }
        if (found)
            mark(&ValueArrayMask::m_IntValues, i, true);
        else
        {
            target.m_IntValues[i] = defaults.m_IntValues[i];
            mark(&ValueArrayMask::m_IntValues, i, defaultsValid);
        }
    }
}

void ClipStartStopReferenceValues(const ClipMuscleConstant& constant, const ClipValueBinding& binding,
                                  const ValueArrayMask& mask, ValueArray& start, ValueArray& stop,
                                  ValueArray& reference)
{
    const uint32_t n = ClipCurveCount(constant);
    const OffsetArray<ValueDelta>& deltas = constant.m_ValueArrayDelta;
    // Without a start and stop value for each curve all three outputs stay as the caller filled
    // them.
    if (n == 0 || deltas.size() != n)
        return;
    // Lets ValuesFrom index the start or the stop values like a plain float array, without copying
    // them out.
    struct Deltas
    {
        const ValueDelta* d;
        bool stop;
        float operator[](uint32_t c) const { return stop ? d[c].m_Stop : d[c].m_Start; }
    };
    const Deltas startValues{deltas.data(), false}, stopValues{deltas.data(), true};
    ValuesFrom(binding, mask, startValues, start);
    ValuesFrom(binding, mask, stopValues, stop);
    // The stored reference pose counts only when it covers all curves; otherwise the start values
    // serve as the reference.
    if (constant.m_ValueArrayReferencePose.size() == n)
        ValuesFrom(binding, mask, constant.m_ValueArrayReferencePose.data(), reference);
    else
        ValuesFrom(binding, mask, startValues, reference);
}
} // namespace kinetra
