/*
 * Turns one time step of a clip into motion frames, velocities, a body pose and foot speeds, and
 * combines such results. ComputeClipMotion builds a result from the clip's curves sampled at the
 * previous and current time. BlendMotionResult lays one result over another; a weighted sum
 * instead starts from ZeroMotionResult, calls AccumulateMotionResult for each source and ends with
 * FinishMotionResult, given the total weight. All steps of one sum need the same rootMotion,
 * humanoid and mask values, because these select the parts touched. A step is stored as
 * velocities, which the MotionDelta functions turn back into a displacement through m_DeltaTime.
 */
#include "Runtime/Animation/Kinetra/MotionResult.h"

#include "Runtime/Animation/Kinetra/PoseMath.h"

#include <cmath>

namespace kinetra
{
namespace
{
using pose::X;

const float4 kUp(0.0f, 1.0f, 0.0f, 0.0f);

X Ld(const math::xform& x)
{
    return pose::Load(x);
}
math::xform St(const X& x)
{
    math::xform out;
    pose::Store(out, x);
    return out;
}

// inverse(a) · b with per-lane reciprocal of a's scale (lanes below 1e-9 taken as 1).
X InverseMul(const X& a, const X& b)
{
    return pose::InverseCompose(b, a);
}

// The rotation about the vertical axis left when the swing carrying up to its image is removed.
float4 TwistAboutUp(float4 q)
{
    // q is swing times twist, so multiplying by the conjugate of the swing from the left leaves
    // the twist. A pure turn about the vertical does not move up, so it comes back unchanged.
    const float4 swing = pose::FromTo(kUp, pose::Rotate(q, kUp));
    return pose::Normalise(pose::Multiply(pose::Conjugate(swing), q));
}

float4 YRotation(float degrees)
{
    // The factor is pi / 360, converting degrees straight to half the angle in radians: 90 gives
    // 0.785, and so y = w = 0.707.
    const float half = degrees * 0.0087266462f;
    return float4(0.0f, pose::SinRadians(float4(half)).Lane(0), 0.0f, pose::CosRadians(float4(half)).Lane(0));
}

// Brings an angle into -180 (included) to 180 (excluded); infinities and NaN become 0. 270 gives
// fmod(450, 360) = 90 and so -90; 180 itself gives -180.
float WrapDegrees(float a)
{
    if (!std::isfinite(a))
        return 0.0f;
    a = std::fmod(a + 180.0f, 360.0f);
    // fmod keeps the sign of its first argument: -200 leaves -20, which becomes 340 and then 160.
    if (a < 0.0f)
        a += 360.0f;
    return a - 180.0f;
}

float4 SetLane(float4 v, int lane, float value)
{
    float l[4] = {v.Lane(0), v.Lane(1), v.Lane(2), v.Lane(3)};
    l[lane] = value;
    return float4::Load(l);
}

// D scaled by t: translation times t, rotation's vector part times t, normalised.
X ScaleXform(const X& d, float t)
{
    // With t = 0 nothing is left but the identity. The vector part is scaled rather than the
    // angle, so intermediate rotations are approximate. The scale of d is dropped.
    return {d.t * float4(t), pose::ScaleRotation(d.q, t), float4(1.0f)};
}

// C^|n| · x, C the cycle start → stop (or back when n and the speed differ in sign).
X RepeatCycles(const X& x, const X& a, const X& b, int32_t n, float speed)
{
    if (n == 0)
        return x;
    // Cycles run forward when n and speed have the same sign: n = 1 with speed 1 and n = -1 with
    // speed -1 both do; n = -1 with speed 1 runs back.
    const bool back = (n < 0) != std::signbit(speed);
    const X inverseA{pose::Rotate(pose::Conjugate(a.q), pose::Negate(a.t)), pose::Conjugate(a.q), float4(1.0f)};
    const X inverseB{pose::Rotate(pose::Conjugate(b.q), pose::Negate(b.t)), pose::Conjugate(b.q), float4(1.0f)};
    // Forward, C is stop · inverse(start), the transform that carries the start onto the stop.
    // With the start at z = 0, the stop at z = 2, no rotation and n = 3, an x at z = 0.5 ends at
    // 6.5.
    X c = back ? X{a.t + pose::Rotate(a.q, inverseB.t), pose::Multiply(a.q, inverseB.q), float4(1.0f)}
               : X{b.t + pose::Rotate(b.q, inverseA.t), pose::Multiply(b.q, inverseA.q), float4(1.0f)};
    X acc = pose::Identity();
    // Widened to 64 bits before negation, because the lowest int32_t has no positive counterpart
    // in 32 bits.
    const uint32_t count = uint32_t(n < 0 ? -int64_t(n) : int64_t(n));
    for (uint32_t i = 0; i < count; ++i)
    {
        acc.t = acc.t + pose::Rotate(acc.q, c.t);
        acc.q = pose::Multiply(acc.q, c.q);
    }
    return {acc.t + pose::Rotate(acc.q, x.t), pose::Multiply(acc.q, x.q), x.s};
}

// The quaternion divided by its w (|w| below 1e-6 taken as ±1e-6).
float4 DivideByW(float4 q)
{
    // The result is the axis times the tangent of half the angle. q and -q give the same value, so
    // the sign of the quaternion does not matter to callers.
    float w = q.Lane(3);
    if (std::fabs(w) < 1e-6f)
        w = std::signbit(w) ? -1e-6f : 1e-6f;
    return q * float4(1.0f / w);
}

float AngleVectorLength(float4 q)
{
    const float4 d = DivideByW(q);
    // Takes twice the arctangent of each lane, giving an angle per axis in radians. A 90 degree
    // turn about one axis has tangent 1 and yields about 1.571.
    const float4 a = FastAtan2(pose::Xyz(d), float4(1.0f)) * float4(2.0f);
    return pose::Length3(a);
}

// Reflects in the plane x = 0 by flipping sign bits: a turn of 30 degrees about y becomes -30,
// while a turn about x stays. Applying it twice restores the input.
void MirrorX(X& x)
{
    x.t = BitXor(x.t, float4(-0.0f, 0.0f, 0.0f, 0.0f));
    x.q = BitXor(x.q, float4(0.0f, -0.0f, -0.0f, 0.0f));
}

struct Selection
{
    bool motion, target, left, right;
};
Selection SelectParts(bool rootMotion, bool humanoid, const human::HumanPoseMask& mask)
{
    // Without a humanoid the mask counts for nothing: the target and both feet are off, and the
    // motion part depends on rootMotion alone.
    const bool root = humanoid && mask.Test(human::kMaskRootBit);
    return {rootMotion || root, root, humanoid && human::HumanPoseMaskHasLeftFootGoal(mask),
            humanoid && human::HumanPoseMaskHasRightFootGoal(mask)};
}

void AccumulateXform(math::xform& d, const math::xform& s, float w)
{
    const X a = Ld(d), b = Ld(s);
    pose::Store(d.t, a.t + b.t * float4(w));
    // q and -q are the same rotation but would cancel in a sum, so the source's sign is matched to
    // the running sum first. The sum stays unnormalised until CompleteRotation, and the scale is
    // not accumulated.
    pose::Store(d.q, a.q + pose::Signed(b.q, a.q) * float4(w));
}

void CompleteRotation(math::xform& x, float fill)
{
    // The weight that no source supplied goes to the identity rotation: with a total of 0.6, fill
    // is 0.4. With no source at all, the zero sum plus 1 gives exactly the identity.
    pose::Store(x.q, pose::Normalise(pose::Load(x.q) + float4(0.0f, 0.0f, 0.0f, fill)));
}

void BlendXform(math::xform& d, const math::xform& s, float w)
{
    const X a = Ld(d), b = Ld(s);
    pose::Store(d.t, Lerp(a.t, b.t, float4(w)));
    pose::Store(d.s, Lerp(a.s, b.s, float4(w)));
    // A normalised linear blend along the shorter arc, with the source's sign matched to the
    // destination first.
    pose::Store(d.q, pose::Normalise(Lerp(a.q, pose::Signed(b.q, a.q), float4(w))));
}

float LerpF(float a, float b, float w)
{
    return a + (b - a) * w;
}

math::float4 LerpV(const math::float4& a, const math::float4& b, float w)
{
    return pose::Store4(Lerp(pose::Load(a), pose::Load(b), float4(w)));
}
} // namespace

void ClearMotionResult(MotionResult& result)
{
    result = MotionResult();
}

// The starting value for accumulation. Default transforms hold an identity rotation whose w of 1
// would act as an extra source of weight 1, so the quaternions are zeroed. The scales keep their
// default, since AccumulateXform never writes them.
void ZeroMotionResult(MotionResult& result)
{
    result = MotionResult();
    const math::float4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    for (math::xform* x : {&result.m_Body, &result.m_Motion, &result.m_Start, &result.m_Stop, &result.m_LeftFoot,
                           &result.m_RightFoot, &result.m_Target})
        x->q = zero;
}

void CopyMotionResult(MotionResult& d, const MotionResult& s, bool rootMotion, bool humanoid,
                      const human::HumanPoseMask& mask)
{
    const Selection sel = SelectParts(rootMotion, humanoid, mask);
    if (sel.motion)
    {
        d.m_Velocity = s.m_Velocity;
        d.m_AngularVelocity = s.m_AngularVelocity;
        d.m_GravityWeight = s.m_GravityWeight;
        d.m_Body = s.m_Body;
        d.m_Motion = s.m_Motion;
        d.m_Start = s.m_Start;
        d.m_Stop = s.m_Stop;
    }
    if (sel.target)
        d.m_Target = s.m_Target;
    if (sel.left)
    {
        d.m_LeftFoot = s.m_LeftFoot;
        d.m_LeftFootSpeed = s.m_LeftFootSpeed;
        d.m_LeftFootAngularSpeed = s.m_LeftFootAngularSpeed;
    }
    if (sel.right)
    {
        d.m_RightFoot = s.m_RightFoot;
        d.m_RightFootSpeed = s.m_RightFootSpeed;
        d.m_RightFootAngularSpeed = s.m_RightFootAngularSpeed;
    }
    // Copied whatever the selection, as the accumulating and blending functions also do.
    // m_DeltaTime is not carried over, so a delta taken from d uses the step d already holds.
    d.m_HorizontalFreedom = s.m_HorizontalFreedom;
}

void AccumulateMotionResult(MotionResult& d, const MotionResult& s, bool rootMotion, bool humanoid,
                            const human::HumanPoseMask& mask, float w)
{
    const Selection sel = SelectParts(rootMotion, humanoid, mask);
    if (sel.motion)
    {
        // Velocities and translations are plain weighted sums that FinishMotionResult does not
        // divide. Two sources of weight 0.25 moving at 4 give 2, as if the missing half stood
        // still.
        pose::Store(d.m_Velocity, pose::Load(d.m_Velocity) + pose::Load(s.m_Velocity) * float4(w));
        pose::Store(d.m_AngularVelocity, pose::Load(d.m_AngularVelocity) + pose::Load(s.m_AngularVelocity) * float4(w));
        d.m_GravityWeight += w * s.m_GravityWeight;
        AccumulateXform(d.m_Body, s.m_Body, w);
        AccumulateXform(d.m_Motion, s.m_Motion, w);
        AccumulateXform(d.m_Start, s.m_Start, w);
        AccumulateXform(d.m_Stop, s.m_Stop, w);
    }
    if (sel.target)
        AccumulateXform(d.m_Target, s.m_Target, w);
    if (sel.left)
    {
        AccumulateXform(d.m_LeftFoot, s.m_LeftFoot, w);
        // Foot speeds take the largest of the sources, without weight, so a slow or lightly
        // weighted source cannot lower them.
        d.m_LeftFootSpeed = std::fmax(d.m_LeftFootSpeed, s.m_LeftFootSpeed);
        d.m_LeftFootAngularSpeed = std::fmax(d.m_LeftFootAngularSpeed, s.m_LeftFootAngularSpeed);
    }
    if (sel.right)
    {
        AccumulateXform(d.m_RightFoot, s.m_RightFoot, w);
        d.m_RightFootSpeed = std::fmax(d.m_RightFootSpeed, s.m_RightFootSpeed);
        d.m_RightFootAngularSpeed = std::fmax(d.m_RightFootAngularSpeed, s.m_RightFootAngularSpeed);
    }
    d.m_HorizontalFreedom += w * s.m_HorizontalFreedom;
}

void FinishMotionResult(MotionResult& r, bool rootMotion, bool humanoid, const human::HumanPoseMask& mask, float total)
{
    const Selection sel = SelectParts(rootMotion, humanoid, mask);
    // Clamped to 0 to 1, so a total above 1 adds no identity.
    const float fill = std::fmin(std::fmax(1.0f - total, 0.0f), 1.0f);
    if (sel.motion)
    {
        // The gravity weight, like the horizontal freedom below, becomes a true average over the
        // supplied weight. Dividing is skipped at total 0, where the sums would turn into NaN.
        if (total > 0.0f)
            r.m_GravityWeight /= total;
        for (math::xform* x : {&r.m_Body, &r.m_Motion, &r.m_Start, &r.m_Stop})
            CompleteRotation(*x, fill);
    }
    if (sel.target)
        CompleteRotation(r.m_Target, fill);
    if (sel.left)
        CompleteRotation(r.m_LeftFoot, fill);
    if (sel.right)
        CompleteRotation(r.m_RightFoot, fill);
    if (total > 0.0f)
        r.m_HorizontalFreedom /= total;
}

void BlendMotionResult(MotionResult& d, const MotionResult& s, bool rootMotion, bool humanoid,
                       const human::HumanPoseMask& mask, float w)
{
    // A full weight copies instead of interpolating: a + (b - a) can miss b by rounding, and the
    // rotations would be normalised once more.
    if (w >= 1.0f)
    {
        CopyMotionResult(d, s, rootMotion, humanoid, mask);
        return;
    }
    const Selection sel = SelectParts(rootMotion, humanoid, mask);
    if (sel.motion)
    {
        d.m_Velocity = LerpV(d.m_Velocity, s.m_Velocity, w);
        d.m_AngularVelocity = LerpV(d.m_AngularVelocity, s.m_AngularVelocity, w);
        d.m_GravityWeight = LerpF(d.m_GravityWeight, s.m_GravityWeight, w);
        BlendXform(d.m_Body, s.m_Body, w);
        BlendXform(d.m_Motion, s.m_Motion, w);
        BlendXform(d.m_Start, s.m_Start, w);
        BlendXform(d.m_Stop, s.m_Stop, w);
    }
    if (sel.target)
        BlendXform(d.m_Target, s.m_Target, w);
    if (sel.left)
    {
        BlendXform(d.m_LeftFoot, s.m_LeftFoot, w);
        // Interpolated here, unlike in AccumulateMotionResult, which keeps the maximum.
        d.m_LeftFootSpeed = LerpF(d.m_LeftFootSpeed, s.m_LeftFootSpeed, w);
        d.m_LeftFootAngularSpeed = LerpF(d.m_LeftFootAngularSpeed, s.m_LeftFootAngularSpeed, w);
    }
    if (sel.right)
    {
        BlendXform(d.m_RightFoot, s.m_RightFoot, w);
        d.m_RightFootSpeed = LerpF(d.m_RightFootSpeed, s.m_RightFootSpeed, w);
        d.m_RightFootAngularSpeed = LerpF(d.m_RightFootAngularSpeed, s.m_RightFootAngularSpeed, w);
    }
    d.m_HorizontalFreedom = LerpF(d.m_HorizontalFreedom, s.m_HorizontalFreedom, w);
}

math::float4 MotionDeltaPosition(const MotionResult& r)
{
    // Reverses the division in SetVelocitiesFromDelta; a step of zero length gives no movement.
    return pose::Store4(pose::Xyz(pose::Load(r.m_Velocity)) * float4(r.m_DeltaTime));
}

math::float4 MotionDeltaRotation(const MotionResult& r)
{
    const float4 a = pose::Xyz(pose::Load(r.m_AngularVelocity)) * float4(r.m_DeltaTime);
    const float angle = pose::Length3(a);
    // Written as a negation so that a NaN angle also returns the identity; it also prevents
    // dividing by zero below.
    if (!(angle > 0.0f))
        return math::float4{0.0f, 0.0f, 0.0f, 1.0f};
    // The vector a is axis times angle. An angular velocity of pi about y over 0.5 s gives an
    // angle of pi / 2, and so y = w = 0.707.
    const float half = 0.5f * angle;
    const float s = pose::SinRadians(float4(half)).Lane(0), c = pose::CosRadians(float4(half)).Lane(0);
    return pose::Store4(pose::Normalise(a * float4(s / angle) + float4(0.0f, 0.0f, 0.0f, c)));
}

math::xform MotionDeltaXform(const MotionResult& r)
{
    math::xform x;
    const math::float4 t = MotionDeltaPosition(r);
    x.t = math::float3{t.x, t.y, t.z, 0.0f};
    x.q = MotionDeltaRotation(r);
    return x;
}

void SetAngularVelocityFromRotation(MotionResult& r, const math::float4& rotation)
{
    float4 q = pose::Normalise(pose::Load(rotation));
    q = BitXor(q, SignBits(float4(q.Lane(3)))); // the short way round
    const float4 v = pose::Xyz(q);
    const float length = pose::Length3(v);
    // Either case would divide by zero: no elapsed time, or no rotation and hence no axis.
    if (r.m_DeltaTime == 0.0f || !(length > 0.0f))
    {
        r.m_AngularVelocity = math::float4{};
        return;
    }
    const float half = FastAtan2(float4(length), float4(q.Lane(3))).Lane(0);
    pose::Store(r.m_AngularVelocity, v * float4(2.0f * half / (length * r.m_DeltaTime)));
}

// Reads m_DeltaTime, so that has to be set first. At zero the delta is discarded and both
// velocities are zero.
void SetVelocitiesFromDelta(MotionResult& r, const math::xform& delta)
{
    if (r.m_DeltaTime == 0.0f)
        r.m_Velocity = math::float4{};
    else
        pose::Store(r.m_Velocity, pose::Xyz(pose::Load(delta.t)) * float4(1.0f / r.m_DeltaTime));
    SetAngularVelocityFromRotation(r, delta.q);
}

void ComputeClipMotion(const ClipMuscleConstant& c, const ClipTimeInput& input, const float* previous,
                       const float* current, MotionResult& result, bool humanoid)
{
    // Cleared before the early return, so a clip that contributes nothing still leaves a defined
    // result rather than an earlier one.
    ClearMotionResult(result);
    const bool hasMotion = ClipHasMotionCurves(c), hasRoot = ClipHasRootCurves(c);
    if (!hasMotion && !hasRoot && !humanoid)
        return;

    const float cycleOffset = c.m_CycleOffset + input.m_CycleOffset;
    // The sign of the current time is used for both evaluations, so a step that crosses zero
    // treats its two ends alike.
    const bool negative = input.m_CurrentTime < 0.0f;
    float tPrev, tCur;
    int32_t loopsPrev, loopsCur;
    ComputeClipTime(c.m_LoopTime, tPrev, loopsPrev, negative, input.m_PreviousTime, 0.0f, 1.0f, cycleOffset,
                    input.m_Speed);
    ComputeClipTime(c.m_LoopTime, tCur, loopsCur, negative, input.m_CurrentTime, 0.0f, 1.0f, cycleOffset,
                    input.m_Speed);
    // An exclusive or: a mirrored clip played with mirroring requested comes out unmirrored.
    const bool mirror = c.m_Mirror != (input.m_Mirror != 0);

    const X bodyCur = Ld(XformFromClipSample(c, current, kRootCurveGroup));
    const X bodyPrev = Ld(XformFromClipSample(c, previous, kRootCurveGroup));
    const X startX = Ld(c.m_StartX), stopX = Ld(c.m_StopX);
    X footCur[2], footPrev[2];
    if (humanoid)
        for (int f = 0; f < 2; ++f)
        {
            // Each goal has seven consecutive curves, three of translation and four of rotation,
            // hence the stride.
            footCur[f] = Ld(XformFromClipSample(c, current, kGoalCurveGroup + 7 * f));
            footPrev[f] = Ld(XformFromClipSample(c, previous, kGoalCurveGroup + 7 * f));
        }

    X start, stop, prev, cur;
    result.m_HorizontalFreedom = 1.0f;
    // Authored motion curves are used as they are. The offsets, the pinning and the foot height
    // below apply just to a frame derived from the body.
    if (hasMotion)
    {
        start = Ld(XformFromClipStart(c, kMotionCurveGroup));
        stop = Ld(XformFromClipStop(c, kMotionCurveGroup));
        prev = Ld(XformFromClipSample(c, previous, kMotionCurveGroup));
        cur = Ld(XformFromClipSample(c, current, kMotionCurveGroup));
    }
    else
    {
        start = Ld(XformFromClipStart(c, kRootCurveGroup));
        stop = Ld(XformFromClipStop(c, kRootCurveGroup));
        prev = bodyPrev;
        cur = bodyCur;
        for (X* x : {&start, &stop, &prev, &cur})
        {
            // The derived frame keeps only the heading; lean and roll stay in the body pose, which
            // is later expressed relative to this frame.
            x->q = TwistAboutUp(x->q);
            x->s = float4(1.0f);
        }
        if (humanoid && c.m_HeightFromFeet)
        {
            const X leftStart = Ld(c.m_LeftFootStartX), rightStart = Ld(c.m_RightFootStartX);
            const auto lowest = [](X& frame, const X& body, const X& left, const X& right)
            {
                // Foot transforms are relative to the body, so they are composed with it before
                // heights are compared. A body at 1.0 with feet at 0.05 and 0.1 puts the frame at
                // 0.05.
                const float y = std::fmin(frame.t.Lane(1), std::fmin(pose::Compose(body, left).t.Lane(1),
                                                                     pose::Compose(body, right).t.Lane(1)));
                frame.t = SetLane(frame.t, 1, y);
            };
            lowest(start, startX, leftStart, rightStart);
            lowest(stop, stopX, leftStart, rightStart);
            lowest(prev, bodyPrev, footPrev[0], footPrev[1]);
            lowest(cur, bodyCur, footCur[0], footCur[1]);
        }
        float4 offsetT(0.0f, c.m_Level, 0.0f, 0.0f);
        // With this flag the start frame lands at height m_Level: a start at 0.9 and a level of
        // 0.1 give an offset of -0.8. Without it, all heights are raised by the level.
        if (c.m_KeepOriginalPositionY)
            offsetT = SetLane(offsetT, 1, c.m_Level - start.t.Lane(1));
        // Moves the start frame to x = z = 0, and the other three by the same amount.
        if (c.m_KeepOriginalPositionXZ)
            offsetT = SetLane(SetLane(offsetT, 0, -start.t.Lane(0)), 2, -start.t.Lane(2));
        float4 offsetQ = YRotation(WrapDegrees(c.m_OrientationOffsetY));
        // Cancels the start's heading first, so the start faces exactly the offset angle;
        // otherwise the offset is added to the heading it has.
        if (c.m_KeepOriginalOrientation)
            offsetQ = pose::Multiply(offsetQ, pose::Conjugate(start.q));
        for (X* x : {&start, &stop, &prev, &cur})
        {
            x->t = x->t + offsetT;
            x->q = pose::Normalise(pose::Multiply(offsetQ, x->q));
        }
        // Pinning a channel of the frame to its start value takes that movement out of the motion.
        // It then shows up in the body pose, which is measured against cur.
        if (c.m_LoopBlendOrientation)
            prev.q = stop.q = cur.q = start.q;
        if (c.m_LoopBlendPositionY)
            for (X* x : {&stop, &cur, &prev})
                x->t = SetLane(x->t, 1, start.t.Lane(1));
        if (c.m_LoopBlendPositionXZ)
        {
            for (X* x : {&stop, &cur, &prev})
                x->t = SetLane(SetLane(x->t, 0, start.t.Lane(0)), 2, start.t.Lane(2));
            // Tells later stages that this clip has no horizontal travel of its own.
            result.m_HorizontalFreedom = 0.0f;
        }
    }

    // The body relative to the motion frame, with the loop's discrepancy taken out.
    const float4 curConj = pose::Conjugate(cur.q);
    X body{pose::Rotate(curConj, bodyCur.t - cur.t), pose::Multiply(curConj, bodyCur.q), bodyCur.s};
    if (c.m_LoopTime && c.m_LoopBlend)
    {
        const X startRel = InverseMul(start, startX);
        const X stopRel = InverseMul(stop, stopX);
        // How far the body's relation to the frame has drifted between start and stop. Removing a
        // share of tCur leaves the pose untouched at 0 and, at 1, turns stopRel into startRel.
        const X discrepancy = InverseMul(startRel, stopRel);
        const X scaled = ScaleXform(discrepancy, tCur);
        // body · inverse(scaled): the relation at the loop's end matches its start.
        const X inverseScaled{pose::Rotate(pose::Conjugate(scaled.q), pose::Negate(scaled.t)),
                              pose::Conjugate(scaled.q), float4(1.0f)};
        body = pose::Compose(body, inverseScaled);
        if (humanoid)
            for (int f = 0; f < 2; ++f)
            {
                const X goal = Ld(c.m_DeltaPose.m_GoalArray[f].m_X);
                // Each sample gets the share for its own time; using tCur for both would add a
                // false foot movement to the step.
                footCur[f] = pose::Compose(footCur[f], ScaleXform(goal, tCur));
                footPrev[f] = pose::Compose(footPrev[f], ScaleXform(goal, tPrev));
            }
    }

    // The step's delta of the motion frame.
    X reported = cur;
    X delta = pose::Identity();
    if (c.m_LoopTime)
    {
        // Moves the current frame on by the cycles passed since the previous sample, so wrapping
        // does not look like a jump back. With a cycle of 2 along z, going from 0.9 to 0.1
        // compares 1.8 with 0.2 + 2, a step of 0.4.
        const X moved = RepeatCycles(cur, start, stop, loopsCur - loopsPrev, input.m_Speed);
        delta = InverseMul(prev, moved);
        // The speed is passed as 1 so that the sign of loopsCur alone decides the direction.
        if (input.m_AccumulateCycles)
            reported = RepeatCycles(cur, start, stop, loopsCur, 1.0f);
    }
    else if (input.m_CurrentTime != input.m_PreviousTime)
        delta = InverseMul(prev, cur);
    delta.s = float4(1.0f);
    // In this form a rotation axis can be removed by zeroing its lane; the rotation is rebuilt
    // below with w = 1 and normalised.
    float4 dq = DivideByW(delta.q);
    if (!hasMotion)
    {
        if (c.m_LoopBlendPositionY)
            delta.t = SetLane(delta.t, 1, 0.0f);
        if (c.m_LoopBlendPositionXZ)
            delta.t = SetLane(SetLane(delta.t, 0, 0.0f), 2, 0.0f);
        // A derived frame may only turn about y, or not at all when its orientation is pinned.
        dq = c.m_LoopBlendOrientation ? float4(0.0f) : float4(0.0f, dq.Lane(1), 0.0f, 0.0f);
    }
    delta.q = pose::Normalise(pose::Xyz(dq) + float4(0.0f, 0.0f, 0.0f, 1.0f));

    // Kept because the foot code below works on unmirrored samples and mirrors its own result at
    // the end; the mirrored delta would mix the two sides.
    const X unmirroredDelta = delta;
    if (humanoid && mirror)
        for (X* x : {&delta, &reported, &start, &stop, &body})
            MirrorX(*x);

    float dt = 0.0f;
    // The input times are fractions of the clip, so their difference is scaled by the clip's
    // length. From 0.2 to 0.3 in a 2 s clip at speed 2 gives 0.1 s. The absolute value leaves the
    // sign to the direction of time.
    if (input.m_Speed != 0.0f)
        dt = (input.m_CurrentTime - input.m_PreviousTime) * (c.m_StopTime - c.m_StartTime) / std::fabs(input.m_Speed);
    if (!std::isfinite(dt))
        dt = 0.0f;
    result.m_DeltaTime = dt;
    SetVelocitiesFromDelta(result, St(delta));

    result.m_Body = St(body);
    // Expresses the motion and the stop in the start frame, which therefore becomes the identity.
    if (input.m_RelativeToStart)
    {
        result.m_Motion = St(InverseMul(start, reported));
        result.m_Start = math::xform();
        result.m_Stop = St(InverseMul(start, stop));
    }
    else
    {
        result.m_Motion = St(reported);
        result.m_Start = St(start);
        result.m_Stop = St(stop);
    }

    // Foot speeds divide by dt, so with no elapsed time the feet keep their cleared values.
    if (humanoid && dt != 0.0f)
    {
        math::xform* feet[2] = {&result.m_LeftFoot, &result.m_RightFoot};
        float* speeds[2] = {&result.m_LeftFootSpeed, &result.m_RightFootSpeed};
        float* angular[2] = {&result.m_LeftFootAngularSpeed, &result.m_RightFootAngularSpeed};
        for (int f = 0; f < 2; ++f)
        {
            // Each foot in its own sample's motion frame, then its motion over the step.
            const X before = InverseMul(prev, pose::Compose(bodyPrev, footPrev[f]));
            const X after = InverseMul(cur, pose::Compose(bodyCur, footCur[f]));
            // The foot's movement once the frame's own advance is added back. For a planted foot
            // it vanishes: the frame moves 0.1 forward while the foot goes from 0.2 to 0.1 within
            // it, and 0.1 + 0.1 - 0.2 = 0.
            X own = InverseMul(before, pose::Compose(unmirroredDelta, after));
            own.s = float4(1.0f);
            if (mirror)
                MirrorX(own);
            *feet[f] = St(own);
            *speeds[f] = pose::Length3(own.t) / dt;
            *angular[f] = AngleVectorLength(own.q) / dt;
        }
    }
}
} // namespace kinetra
