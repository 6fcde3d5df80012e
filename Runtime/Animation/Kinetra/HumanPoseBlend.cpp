/*
 * Copies, masks, adds, subtracts, scales, mirrors and blends humanoid poses. The operations work
 * on the root and goal transforms, the body and finger muscles and the translation offsets; goal
 * weights, hints, look-at data and the other hand fields are left as they are. A weighted blend
 * clears an accumulator, accumulates the sources and then completes the sum. An additive pose
 * comes from a subtraction and goes back on top of a base through the add functions, where the
 * base must be the first operand.
 */
#include "Runtime/Animation/Kinetra/HumanPoseBlend.h"

#include "Runtime/Animation/Kinetra/PoseMath.h"

#include <cmath>
#include <utility>

namespace kinetra
{
namespace human
{
using namespace pose;

namespace
{
// These must equal the fixed array capacities in HumanPose, since the loops index without a bounds
// check.
constexpr int kMuscles = 55;
constexpr int kFingers = 20;
constexpr int kOffsets = 8;

// Calls f on the root's and each goal's transform, with its mask bit.
template <typename P, typename F> void ForEachTransform(P& pose, F f)
{
    // Goal bits follow one another from the first goal bit, so the callback can tell root, feet
    // and hands apart by the bit.
    f(pose.m_RootX, kMaskRootBit);
    for (int g = 0; g < 4; ++g)
        f(pose.m_GoalArray[g].m_X, kMaskFirstGoalBit + g);
}
void SetIdentity(math::xform& x)
{
    Store(x, Identity());
}
} // namespace

// 32 + 32 + 6 = 70 bits, matching one root, four goals, two hands, 55 muscles and eight offsets.
HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask m;
    m.m_Words[0] = 0xFFFFFFFFu;
    m.m_Words[1] = 0xFFFFFFFFu;
    m.m_Words[2] = 0x3Fu;
    return m;
}

// Neutral pose: identity transforms, zero muscles and offsets.
void HumanPoseResetValues(HumanPose& pose)
{
    ForEachTransform(pose, [](math::xform& x, int) { SetIdentity(x); });
    for (int k = 0; k < kMuscles; ++k)
        pose.m_DoFArray[k] = 0.0f;
    for (int k = 0; k < kFingers; ++k)
        pose.m_LeftHandPose.m_DoFArray[k] = pose.m_RightHandPose.m_DoFArray[k] = 0.0f;
    for (int k = 0; k < kOffsets; ++k)
        pose.m_TDoFArray[k] = {};
}

// Rotations start at all zeros, not identity, because HumanPoseAccumulate adds weighted
// quaternions; an identity start would count as an extra source of weight 1. Such a pose holds no
// valid rotations until HumanPoseCompleteBlend has run.
void HumanPoseClearAccumulator(HumanPose& pose)
{
    HumanPoseResetValues(pose);
    ForEachTransform(pose, [](math::xform& x, int) { x.q = {0.0f, 0.0f, 0.0f, 0.0f}; });
}

void HumanPoseCopy(HumanPose& destination, const HumanPose& source, uint32_t flags)
{
    // Bit 0 of the flags leaves the destination's root and goal transforms alone; other bits have
    // no effect.
    if ((flags & 1u) == 0)
    {
        destination.m_RootX = source.m_RootX;
        for (int g = 0; g < 4; ++g)
            destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
    }
    for (int k = 0; k < kMuscles; ++k)
        destination.m_DoFArray[k] = source.m_DoFArray[k];
    for (int k = 0; k < kFingers; ++k)
    {
        destination.m_LeftHandPose.m_DoFArray[k] = source.m_LeftHandPose.m_DoFArray[k];
        destination.m_RightHandPose.m_DoFArray[k] = source.m_RightHandPose.m_DoFArray[k];
    }
    for (int k = 0; k < kOffsets; ++k)
        destination.m_TDoFArray[k] = source.m_TDoFArray[k];
}

// Parts outside the mask are set to neutral instead of keeping the destination's values, unlike in
// the layer functions below.
void HumanPoseMaskedCopy(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    // A shortcut with the same result as the loops below. It needs exact equality, so a mask with
    // additional bits set takes the longer path.
    if (mask == FullHumanPoseMask())
    {
        HumanPoseCopy(destination, source, 0);
        return;
    }
    for (int k = 0; k < kMuscles; ++k)
        destination.m_DoFArray[k] = mask.Test(kMaskFirstMuscleBit + k) ? source.m_DoFArray[k] : 0.0f;
    const bool left = mask.Test(kMaskLeftHandBit), right = mask.Test(kMaskRightHandBit);
    for (int k = 0; k < kFingers; ++k)
    {
        destination.m_LeftHandPose.m_DoFArray[k] = left ? source.m_LeftHandPose.m_DoFArray[k] : 0.0f;
        destination.m_RightHandPose.m_DoFArray[k] = right ? source.m_RightHandPose.m_DoFArray[k] : 0.0f;
    }
    for (int g = 0; g < 4; ++g)
    {
        if (mask.Test(kMaskFirstGoalBit + g))
            destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
        else
            SetIdentity(destination.m_GoalArray[g].m_X);
    }
    if (mask.Test(kMaskRootBit))
        destination.m_RootX = source.m_RootX;
    else
        SetIdentity(destination.m_RootX);
    for (int k = 0; k < kOffsets; ++k)
        destination.m_TDoFArray[k] = mask.Test(kMaskFirstTDoFBit + k) ? source.m_TDoFArray[k] : math::float3{};
}

// In-place counterpart of HumanPoseMaskedCopy: selected parts stay, the others become neutral.
void HumanPoseResetUnmasked(HumanPose& pose, const HumanPoseMask& mask)
{
    ForEachTransform(pose,
                     [&](math::xform& x, int bit)
                     {
                         if (!mask.Test(bit))
                             SetIdentity(x);
                     });
    for (int k = 0; k < kMuscles; ++k)
        if (!mask.Test(kMaskFirstMuscleBit + k))
            pose.m_DoFArray[k] = 0.0f;
    for (int k = 0; k < kFingers; ++k)
    {
        if (!mask.Test(kMaskLeftHandBit))
            pose.m_LeftHandPose.m_DoFArray[k] = 0.0f;
        if (!mask.Test(kMaskRightHandBit))
            pose.m_RightHandPose.m_DoFArray[k] = 0.0f;
    }
    for (int k = 0; k < kOffsets; ++k)
        if (!mask.Test(kMaskFirstTDoFBit + k))
            pose.m_TDoFArray[k] = {};
}

namespace
{
// r = f(a, b) over every float of the muscles, finger muscles and offsets.
template <typename F> void CombineValues(HumanPose& r, const HumanPose& a, const HumanPose& b, F f)
{
    // Each element is read before it is written, so r may be the same object as a or b;
    // HumanPoseAccumulate depends on this.
    for (int k = 0; k < kMuscles; ++k)
        r.m_DoFArray[k] = f(a.m_DoFArray[k], b.m_DoFArray[k]);
    for (int k = 0; k < kFingers; ++k)
    {
        r.m_LeftHandPose.m_DoFArray[k] = f(a.m_LeftHandPose.m_DoFArray[k], b.m_LeftHandPose.m_DoFArray[k]);
        r.m_RightHandPose.m_DoFArray[k] = f(a.m_RightHandPose.m_DoFArray[k], b.m_RightHandPose.m_DoFArray[k]);
    }
    for (int k = 0; k < kOffsets; ++k)
    {
        const math::float3 &x = a.m_TDoFArray[k], &y = b.m_TDoFArray[k];
        // The padding float takes part too, so all four stored lanes go through f.
        r.m_TDoFArray[k] = {f(x.x, y.x), f(x.y, y.y), f(x.z, y.z), f(x.unused, y.unused)};
    }
}
template <typename F> void CombineTransforms(HumanPose& r, const HumanPose& a, const HumanPose& b, F f)
{
    // Both operands are loaded before the store, so aliasing is allowed here as well.
    Store(r.m_RootX, f(Load(a.m_RootX), Load(b.m_RootX)));
    for (int g = 0; g < 4; ++g)
        Store(r.m_GoalArray[g].m_X, f(Load(a.m_GoalArray[g].m_X), Load(b.m_GoalArray[g].m_X)));
}
} // namespace

// Transforms compose with b applied inside a's frame, so swapping the operands changes the result;
// muscles and offsets simply add.
void HumanPoseAdd(HumanPose& result, const HumanPose& a, const HumanPose& b)
{
    CombineTransforms(result, a, b,
                      [](const X& x, const X& y)
                      {
                          // The fourth lane of t: x.t.w + x.s.w·y.t.w (Rotate carries v's).
                          return X{x.t + Rotate(x.q, x.s * y.t), Multiply(x.q, y.q), x.s * y.s};
                      });
    CombineValues(result, a, b, [](float x, float y) { return x + y; });
}

// Expresses a relative to b: the translation difference is turned into b's frame and the rotation
// is b's inverse times a's. For a b of scale 1, HumanPoseAdd(b, difference) gives a back. A muscle
// of 0.8 against 0.5 yields 0.3, and adding 0.5 restores 0.8.
void HumanPoseSub(HumanPose& result, const HumanPose& a, const HumanPose& b)
{
    CombineTransforms(result, a, b,
                      [](const X& x, const X& y)
                      {
                          const float4 yc = Conjugate(y.q);
                          // Scale isn't differenced; the result has scale 1, so adding it leaves
                          // the base's scale unchanged.
                          return X{Rotate(yc, x.t - y.t), Multiply(yc, x.q), float4(1.0f)};
                      });
    CombineValues(result, a, b, [](float x, float y) { return x - y; });
}

// The source is passed twice to fit the two-operand helpers and the second is ignored. Rotations
// go through ScaleRotation because multiplying a whole quaternion by a number wouldn't change its
// angle.
void HumanPoseWeight(HumanPose& result, const HumanPose& source, float weight)
{
    CombineTransforms(result, source, source,
                      [weight](const X& x, const X&) {
                          return X{x.t * Splat(weight), ScaleRotation(x.q, weight), float4(1.0f)};
                      });
    CombineValues(result, source, source, [weight](float x, float) { return x * weight; });
}

// Reflects the pose across the x = 0 plane in place. For unit rotations a second call restores the
// pose, apart from rounding and the cleared fourth translation lanes.
void HumanPoseMirror(HumanPose& pose)
{
    static const float kSpineSigns[21] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    // The first 21 muscles have no partner on the other side, so they change sign or stay. The
    // rest swap in blocks, 21 to 28 with 29 to 36 and 37 to 45 with 46 to 54, which covers 55 in
    // total.
    for (int k = 0; k < 21; ++k)
        pose.m_DoFArray[k] *= kSpineSigns[k];
    for (int k = 0; k < 8; ++k)
        std::swap(pose.m_DoFArray[21 + k], pose.m_DoFArray[29 + k]);
    for (int k = 0; k < 9; ++k)
        std::swap(pose.m_DoFArray[37 + k], pose.m_DoFArray[46 + k]);
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    // A reflection in x negates a translation's x but a rotation's y and z: a 30 degree turn about
    // Y becomes -30, while a turn about X is kept.
    const float4 tMirror(-1.0f, 1.0f, 1.0f, 0.0f), qMirror(1.0f, -1.0f, -1.0f, 1.0f);
    ForEachTransform(pose,
                     [&](math::xform& x, int bit)
                     {
                         X v = Load(x);
                         v.t = v.t * tMirror;
                         v.q = v.q * qMirror;
                         // Goals 0 and 1 get another half turn about their own Y axis, goals 2 and
                         // 3 about their own Z. The product is on the right, so the turn is in the
                         // goal's local frame. The root needs none.
                         if (bit == kMaskFirstGoalBit || bit == kMaskFirstGoalBit + 1)
                             v.q = Normalise(Multiply(v.q, float4(0.0f, 1.0f, 0.0f, 0.0f)));
                         else if (bit != kMaskRootBit)
                             v.q = Normalise(Multiply(v.q, float4(0.0f, 0.0f, 1.0f, 0.0f)));
                         Store(x, v);
                     });
    for (int k = 0; k < kFingers; ++k)
        std::swap(pose.m_LeftHandPose.m_DoFArray[k], pose.m_RightHandPose.m_DoFArray[k]);
    // Each offset is reflected first. Offsets 4 to 7 then trade places in pairs, while 0 to 3 stay
    // in their slots.
    for (int k = 0; k < kOffsets; ++k)
        Store(pose.m_TDoFArray[k], Load(pose.m_TDoFArray[k]) * tMirror);
    std::swap(pose.m_TDoFArray[4], pose.m_TDoFArray[5]);
    std::swap(pose.m_TDoFArray[6], pose.m_TDoFArray[7]);
}

// Adds one weighted source to a pose prepared by HumanPoseClearAccumulator. Sources 0.4 at weight
// 0.25 and 0.8 at 0.75 sum to 0.1 + 0.6 = 0.7. Rotations are summed without normalising, which is
// left to HumanPoseCompleteBlend.
void HumanPoseAccumulate(HumanPose& accumulator, const HumanPose& source, float weight)
{
    const float4 w(weight);
    CombineTransforms(accumulator, accumulator, source,
                      [&](const X& acc, const X& src) {
                          // The source quaternion is flipped to the accumulator's sign first,
                          // since q and -q are the same rotation but would cancel in a sum. Scale
                          // isn't blended and stays as the accumulator had it.
                          return X{acc.t + w * src.t, acc.q + w * Signed(src.q, acc.q), acc.s};
                      });
    CombineValues(accumulator, accumulator, source, [weight](float acc, float src) { return acc + weight * src; });
}

// Gives the weight missing from 1 to the identity rotation, then normalises. With a sum of 0.75,
// 0.25 is added to w. Muscles, offsets and translations need no such step, as missing weight
// already pulls them toward zero; they aren't divided by the sum either.
void HumanPoseCompleteBlend(HumanPose& pose, const float* weightSum)
{
    float r = 1.0f - *weightSum;
    // Clamped to 0 .. 1; a NaN stays one.
    r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
    const float4 add(0.0f, 0.0f, 0.0f, r);
    ForEachTransform(pose, [&](math::xform& x, int) { Store(x.q, Normalise(Load(x.q) + add)); });
}

// Moves the masked parts of the destination toward the source and leaves the others untouched.
// Muscles at 0.4 and 0.8 with weight 0.25 give 0.3 + 0.2 = 0.5.
void HumanPoseBlendLayer(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    // The negated test also returns on a NaN weight.
    if (!(weight > 0.0f))
        return;
    // From 1 upward the source is copied exactly, so larger weights don't overshoot and rotations
    // aren't renormalised.
    const bool full = weight >= 1.0f;
    auto blend = [&](float d, float s) { return full ? s : (1.0f - weight) * d + weight * s; };
    for (int k = 0; k < kMuscles; ++k)
        if (mask.Test(kMaskFirstMuscleBit + k))
            destination.m_DoFArray[k] = blend(destination.m_DoFArray[k], source.m_DoFArray[k]);
    for (int k = 0; k < kFingers; ++k)
    {
        if (mask.Test(kMaskLeftHandBit))
            destination.m_LeftHandPose.m_DoFArray[k] =
                blend(destination.m_LeftHandPose.m_DoFArray[k], source.m_LeftHandPose.m_DoFArray[k]);
        if (mask.Test(kMaskRightHandBit))
            destination.m_RightHandPose.m_DoFArray[k] =
                blend(destination.m_RightHandPose.m_DoFArray[k], source.m_RightHandPose.m_DoFArray[k]);
    }
    const float4 w(weight);
    auto blendX = [&](math::xform& d, const math::xform& s, int bit)
    {
        if (!mask.Test(bit))
            return;
        if (full)
        {
            d = s;
            return;
        }
        X dv = Load(d);
        const X sv = Load(s);
        dv.t = dv.t + w * (sv.t - dv.t);
        // Sign matching makes the blend follow the shorter arc; normalising restores the unit
        // length that a linear blend loses.
        dv.q = Normalise(dv.q + w * (Signed(sv.q, dv.q) - dv.q));
        dv.s = dv.s + w * (sv.s - dv.s);
        Store(d, dv);
    };
    blendX(destination.m_RootX, source.m_RootX, kMaskRootBit);
    for (int g = 0; g < 4; ++g)
        blendX(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X, kMaskFirstGoalBit + g);
    for (int k = 0; k < kOffsets; ++k)
        if (mask.Test(kMaskFirstTDoFBit + k))
        {
            if (full)
                destination.m_TDoFArray[k] = source.m_TDoFArray[k];
            else
                Store(destination.m_TDoFArray[k],
                      Splat(1.0f - weight) * Load(destination.m_TDoFArray[k]) + w * Load(source.m_TDoFArray[k]));
        }
}

// Adds a weighted additive pose to the masked parts. The weight has no upper limit here: 2 adds
// the difference twice.
void HumanPoseAddLayer(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0.0f))
        return;
    for (int k = 0; k < kMuscles; ++k)
        if (mask.Test(kMaskFirstMuscleBit + k))
            destination.m_DoFArray[k] += weight * source.m_DoFArray[k];
    for (int k = 0; k < kFingers; ++k)
    {
        if (mask.Test(kMaskLeftHandBit))
            destination.m_LeftHandPose.m_DoFArray[k] += weight * source.m_LeftHandPose.m_DoFArray[k];
        if (mask.Test(kMaskRightHandBit))
            destination.m_RightHandPose.m_DoFArray[k] += weight * source.m_RightHandPose.m_DoFArray[k];
    }
    const float4 w(weight);
    auto addX = [&](math::xform& d, const math::xform& s, int bit)
    {
        if (!mask.Test(bit))
            return;
        X dv = Load(d);
        const X sv = Load(s);
        // The offset is scaled and turned by the destination's own transform, matching the frame
        // HumanPoseSub uses. It must come before the rotation update, because it needs the base
        // rotation. The source's scale is ignored and the destination's is kept.
        dv.t = dv.t + Rotate(dv.q, w * (sv.t * dv.s));
        dv.q = Multiply(dv.q, ScaleRotation(sv.q, weight));
        Store(d, dv);
    };
    addX(destination.m_RootX, source.m_RootX, kMaskRootBit);
    for (int g = 0; g < 4; ++g)
        addX(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X, kMaskFirstGoalBit + g);
    for (int k = 0; k < kOffsets; ++k)
        if (mask.Test(kMaskFirstTDoFBit + k))
            Store(destination.m_TDoFArray[k], Load(destination.m_TDoFArray[k]) + w * Load(source.m_TDoFArray[k]));
}
} // namespace human
} // namespace kinetra
