/*
 * Turns the upper body and eyes toward a look-at target and then fits the four limbs to their
 * goals, editing the local pose with the global pose as a working copy. SolveHumanIK drives the
 * order: target cone, spine, neck and head, eyes, limb positions, and last the end bone rotations.
 * Steps read positions and rotations from the global pose and write results to the local one, so a
 * changed chain must be refreshed before the next step reads it. The global pose has to match the
 * local one on entry and may be stale on return.
 */
#include "Runtime/Animation/Kinetra/HumanIK.h"

#include "Runtime/Animation/Kinetra/PoseMath.h"

#include <cmath>

namespace kinetra
{
namespace human
{
using namespace pose;
using skeleton::BoneAxes;

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;
const float4 kUp(0.0f, 1.0f, 0.0f, 0.0f);
const float4 kEyeAxis(-1.0f, 0.0f, 0.0f, 0.0f);

float Clamp01(float v)
{
    // A NaN fails both comparisons and comes back as NaN; the `> 0` tests in SolveHumanIK then
    // skip the step it weights.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
// A node without axes gets the identity, so callers multiply without testing for it.
float4 Post(const Skeleton& sk, int32_t node)
{
    const BoneAxes* axes = sk.Axes(node);
    return axes ? Load(axes->m_PostRotation) : float4(0.0f, 0.0f, 0.0f, 1.0f);
}
float4 Pre(const Skeleton& sk, int32_t node)
{
    const BoneAxes* axes = sk.Axes(node);
    return axes ? Load(axes->m_PreRotation) : float4(0.0f, 0.0f, 0.0f, 1.0f);
}
float4 Pos(const SkeletonPose& pose, int32_t node)
{
    return Load(pose[node].t);
}
// acos(c) as the polynomial arc tangent of sqrt(1 - c^2) / c (pi minus it for negative c).
float Acos(float c)
{
    return FastAtan2(float4(Sqrt(1.0f - c * c)), float4(c)).Lane(0);
}
float Atan(float v)
{
    return FastAtan2(float4(v), float4(1.0f)).Lane(0);
}

// References to the caller's data for one solve; it owns nothing. The methods are const yet write
// through the pose references.
struct Context
{
    const Human& human;
    const Skeleton& sk;
    SkeletonPose& local;
    SkeletonPose& global;

    int32_t Node(int32_t bone) const { return human.m_BoneIndex[bone]; }
    // Rebuilds global transforms down a chain. The first argument is a human bone index, the
    // second a skeleton node index, so they can't be swapped.
    void Refresh(int32_t fromBone, int32_t toNode) const
    {
        skeleton::NodeLocalToGlobal(sk, local, global, toNode, Node(fromBone));
    }
    float4 HeadFrame() const
    {
        const int32_t head = Node(kHead);
        return Normalise(Multiply(Load(global[head].q), Post(sk, head)));
    }
    // The reference pose's eye translations are averaged and treated as an offset in head space,
    // then carried by the head's current global transform. Eye rotation therefore doesn't move the
    // result. If either eye is unmapped, the head position stands in.
    float4 EyeCentre() const
    {
        const int32_t head = Node(kHead), left = Node(kLeftEye), right = Node(kRightEye);
        const X h = Load(global[head]);
        if (left == -1 || right == -1)
            return h.t;
        const SkeletonPose& ref = *human.m_SkeletonPose;
        const float4 mid = (Pos(ref, left) + Pos(ref, right)) * Splat(0.5f);
        return h.t + Rotate(h.q, h.s * mid);
    }
    // One aim step on node n, then its local rotation from the new global.
    void Aim(int32_t n, float4 source, float4 frame, float4 axis, float4 target, float weight) const
    {
        const float4 delta = LookAtRotationDelta(global[n], source, frame, axis, target, Splat(weight));
        Store(global[n].q, Normalise(Multiply(delta, Load(global[n].q))));
        // The parent's global rotation must be current here. Descendants of n keep their old
        // global transforms until the caller refreshes them.
        skeleton::ChainRotationToLocal(sk, global, local, n, n);
    }
};
} // namespace

// Computes exp2(4 * log2(1 - w)) with polynomials. For w = 0.5, v = 0.5 gives e = -1 and m = 0, so
// y = -4, n = -4, f = 0 and the result is 0.0625. For w = 0 it is exactly 1.
float FastPow4OfComplement(float w)
{
    const float4 v(1.0f - w);
    const int4 bits = AsInt4(v);
    // Splits v into its unbiased exponent e and a fraction m in 0 .. 1, so log2 v is e plus a
    // polynomial in m.
    const float4 e = IntToFloat((ShiftRight(bits, 23) & int4(0xff)) - int4(127));
    const float4 m = AsFloat4((bits & int4(0x007fffff)) | int4(0x3f800000)) - float4(1.0f);
    const float4 log2v = e + m * float4(1.4379071f) - m * m * float4(0.6322882f) + m * m * m * float4(0.19438113f);
    // The floor of -127 keeps the exponent field built below from going negative. At w = 1, v is
    // 0, y is held at -127, the field becomes 0 and the result is exactly 0, which lets a full
    // weight drop the old rotation completely.
    const float4 y = Max(log2v * float4(4.0f), float4(-127.0f));
    const int4 truncated = SaturatingFloatToInt(y);
    // Conversion truncates toward zero, so a negative y with a fraction comes out one too high.
    // The comparison mask, reduced to 1, subtracts that, and f stays in 0 .. 1. For y = -2.5:
    // truncated -2, n = -3, f = 0.5.
    const float4 above = CompareGreater(IntToFloat(truncated), y);
    const int4 n = truncated - (AsInt4(above) & int4(1));
    const float4 f = y - IntToFloat(n);
    const float4 scale = AsFloat4(ShiftLeft(n + int4(127), 23));
    return ((float4(1.0f) + f * float4(0.6822701f) + f * f * float4(0.31772992f)) * scale).Lane(0);
}

// One quaternion per goal, in x, y, z, w order. Goals 0 and 1 share a value while 2 and 3 differ.
// The index must be 0 to 3.
float4 GoalAxesRotation(int goal)
{
    static const float kTable[4][4] = {
        {0.5f, -0.5f, 0.5f, 0.5f},
        {0.5f, -0.5f, 0.5f, 0.5f},
        {0.707107f, 0.0f, 0.707107f, 0.0f},
        {0.0f, 0.707107f, 0.0f, 0.707107f},
    };
    return float4::Load(kTable[goal]);
}

float4 LookAtRotationDelta(const math::xform& pivot, float4 source, float4 frame, float4 axis, float4 target,
                           float4 weight)
{
    const float4 c = Load(pivot.t);
    const float d = Length3(target - source);
    // The aim line runs along minus `axis`. Its end point is placed as far from the source as the
    // target is, and the rotation carries that point about the pivot toward the target. When
    // source and pivot differ, one step isn't exact, which is why the head is aimed repeatedly.
    const float4 aim = source - Rotate(frame, axis * Splat(d));
    const float4 f = FromTo(Xyz(aim - c), Xyz(target - c));
    // Scaling x, y, z and keeping w scales the tangent of the half angle, not the angle: a 90
    // degree turn at weight 0.5 becomes about 53 degrees. Weights of 0 and 1 give no turn and the
    // full turn.
    return Normalise(f * float4(weight.Lane(0), weight.Lane(1), weight.Lane(2), 1.0f));
}

void StretchLimb(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, float4 target, float4 stretch,
                 SkeletonPose& local, SkeletonPose& global)
{
    (void)skeleton;
    const float h = stretch.Lane(0);
    const float4 pa = Pos(global, a), pb = Pos(global, b), pc = Pos(global, c);
    const float r = Length3(target - pa) / (Length3(pb - pa) + Length3(pc - pb));
    // Written negated so that a NaN ratio also leaves the limb alone.
    if (!(r > 1.0f - h))
        return;
    // The gain rises quadratically, so there is no jump where stretching begins. With h = 0.1 and
    // r = 1.0, x = 0.5 and the factor is 1.025; from r = 1.1 on it stays at 1.1. With h = 0 the
    // factor is 1.
    const float x = Clamp01((r - (1.0f - h)) / (2.0f * h));
    const float4 factor(1.0f + h * x * x);
    // Local translations alone change, so the caller has to refresh the global pose from bone a
    // before solving.
    Store(local[b].t, Load(local[b].t) * factor);
    Store(local[c].t, Load(local[c].t) * factor);
}

// Sets the bend at b by the law of cosines so that the distance from a to c matches the goal's,
// then swings a to put c on the line to the goal. Both local rotations are blended with the
// incoming ones at the end. The global pose is left unblended, so refresh it from a before further
// use.
void SolveLimbTwoBone(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, float4 goal, SkeletonPose& local,
                      SkeletonPose& global, float weight)
{
    const float4 qA = Load(local[a].q), qB = Load(local[b].q);
    // The middle bone is rebuilt from its muscles with the second at zero and the third at 0.9 of
    // its value. The bend plane and current angle are measured on this pose; the original rotation
    // returns through qB in the blend.
    const float4 m = BoneRotationToMuscles(skeleton, local, b);
    MusclesToBoneRotation(skeleton, local, float4(m.Lane(0), 0.0f, 0.9f * m.Lane(2), 0.0f), b);
    skeleton::NodeLocalToGlobal(skeleton, local, global, c, b);

    const float4 pa = Pos(global, a), pb = Pos(global, b), pc = Pos(global, c);
    const float la = Length3(pb - pa), lb = Length3(pc - pb), lc = Length3(pc - pa), lt = Length3(goal - pa);
    const float denominator = 2.0f * la * lb;
    // Interior angles at b. With both bones 1 long, lc = 1.732 gives cosine -0.5 (120 degrees) and
    // a goal at distance 1 gives 0.5 (60 degrees), so theta closes the joint by 60 degrees. The
    // clamp makes an unreachable goal straighten the limb instead of passing acos a value outside
    // its domain.
    const float now = Clamp((la * la + lb * lb - lc * lc) / denominator, -1.0f, 1.0f);
    const float wanted = Clamp((la * la + lb * lb - lt * lt) / denominator, -1.0f, 1.0f);
    const float theta = Acos(now) - Acos(wanted);
    const float4 n = Normalise3(Cross(pb - pa, pc - pb));
    const float4 half(0.5f * theta);
    const float s = SinRadians(half).Lane(0), co = CosRadians(half).Lane(0);
    const float4 bend = n * Splat(s) + float4(0.0f, 0.0f, 0.0f, co);
    Store(global[b].q, Normalise(Multiply(bend, Load(global[b].q))));
    skeleton::ChainGlobalToLocal(skeleton, global, local, b, b);
    const float4 solved = Load(local[b].q);
    // q and -q are the same rotation; matching signs first makes the blend take the short way.
    const float4 kept = Signed(qB, solved);
    Store(local[b].q, Normalise(kept + (solved - kept) * Splat(weight)));

    // The blended bend has moved c, so its position must be rebuilt before the swing is measured.
    skeleton::NodeLocalToGlobal(skeleton, local, global, c, b);
    const float4 turn = FromTo(Xyz(Pos(global, c) - pa), Xyz(goal - pa));
    Store(global[a].q, Normalise(Multiply(turn, Load(global[a].q))));
    skeleton::ChainGlobalToLocal(skeleton, global, local, a, a);
    const float4 la4 = Load(local[a].q);
    const float4 keptA = Signed(qA, la4);
    // The old root rotation fades with the fourth power: at weight 0.5 just 0.0625 of it remains,
    // so the swing takes hold much sooner than the bend.
    Store(local[a].q, Normalise(la4 + (keptA - la4) * Splat(FastPow4OfComplement(weight))));
}

// Swivels the limb about the line from a to c until b leans toward the hint. The rotation axis
// passes through c, so the solved end position is kept. Global transforms below a aren't updated.
void ApplyLimbHint(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, float4 hint, SkeletonPose& local,
                   SkeletonPose& global, float weight, float slack)
{
    const float4 pa = Pos(global, a), pb = Pos(global, b), pc = Pos(global, c);
    const float v = Length3(pc - pa);
    if (!(v > 0.0f))
        return;
    const float4 x = Xyz(pc - pa) * Splat(1.0f / v);
    const float4 ab = Xyz(pb - pa), ah = Xyz(hint - pa);
    // Parts of the middle joint's and the hint's offsets at right angles to the limb line; the
    // swivel is the angle between them. If either is zero there is no direction to turn from or
    // to.
    const float4 g = ab - x * Splat(Dot3(ab, x));
    const float4 n = ah - x * Splat(Dot3(ah, x));
    const float m = Length3(g);
    if (!(m > 0.0f) || !(Length3(n) > 0.0f))
        return;
    const float e = slack * (Length3(pb - pa) + Length3(pc - pb));
    if (!(m > e))
        return;
    // A nearly straight limb has an unstable bend direction, so the swivel fades in between e and
    // 2e. With limb length 1 and slack 0.05, an offset of 0.075 gets half the weight.
    const float k = m > 2.0f * e ? weight : weight * (1.0f - (2.0f * e - m) / (2.0f * e - e));
    const float4 axis = Cross(g, n) * Splat(k);
    const float w = Dot3(g, n) + Sqrt(Dot3(g, g) * Dot3(n, n));
    const float4 rotation = Normalise(axis + float4(0.0f, 0.0f, 0.0f, w));
    Store(global[a].q, Normalise(Multiply(rotation, Load(global[a].q))));
    skeleton::ChainGlobalToLocal(skeleton, global, local, a, a);
}

// Shifts twist about the end bone's x axis into the middle bone while keeping the end bone's
// orientation relative to the middle bone's parent. Scratch rotations are overwritten.
void MoveEndTwistToLimb(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t middleBone,
                        int32_t endBone, int iterations, float thresholdDegrees)
{
    const Skeleton& sk = *human.m_Skeleton;
    const int32_t a = human.m_BoneIndex[middleBone], b = human.m_BoneIndex[endBone];
    const int32_t parent = sk.Parent(a);
    // An identity parent makes scratch rotations relative to that parent, so tb is the end
    // orientation to preserve and scratch[a] equals local[a].
    if (parent >= 0)
        scratch[parent].q = {0.0f, 0.0f, 0.0f, 1.0f};
    skeleton::NodeRotationToGlobal(sk, local, scratch, b, a);
    const float4 q0 = Load(local[a].q);
    const float4 tb = Load(scratch[b].q);
    const float4 preA = Pre(sk, a), postA = Post(sk, a), preB = Pre(sk, b), postB = Post(sk, b);
    // Rotations at which each bone's own axis frame reads as identity.
    const float4 ra = Normalise(Multiply(preA, Conjugate(postA)));
    const float4 rb = Normalise(Multiply(preB, Conjugate(postB)));
    float previous = 0.0f;
    for (int i = 0; i < iterations; ++i)
    {
        const float4 r = Normalise(Multiply(Multiply(Conjugate(preB), Load(local[b].q)), postB));
        float w = r.Lane(3);
        if (std::fabs(w) < 1e-6f)
            w = 1e-6f;
        const float angle = std::fabs(2.0f * Atan(r.Lane(0) / w)) * kRadiansToDegrees;
        // At i = 1 the stored angle still dates from before the first pass's reset, so growth is
        // tested from i = 2 on.
        if (angle < thresholdDegrees || (i > 1 && angle > previous))
            break;
        previous = angle;
        if (i == 0)
        {
            Store(local[a].q, ra);
            Store(local[b].q, rb);
            skeleton::NodeRotationToGlobal(sk, local, scratch, b, a);
        }
        else
        {
            const float vx = r.Lane(0) / w, vy = r.Lane(1) / w, vz = r.Lane(2) / w;
            const float d = 1.0f + vx * vx;
            // Removes the x twist by multiplying r by the inverse of (vx, 0, 0, 1), leaving a
            // rotation with no x part.
            const float4 swing = Normalise(float4(0.0f, (vy - vz * vx) / d, (vz + vy * vx) / d, 1.0f));
            Store(local[b].q, Normalise(Multiply(Multiply(preB, swing), Conjugate(postB))));
            skeleton::NodeRotationToGlobal(sk, local, scratch, b, b);
        }
        const float4 z = Load(scratch[b].q);
        // Turns the middle bone by whatever brings the end bone, carried rigidly, to tb. The
        // realignment then works against the entry rotation q0.
        Store(local[a].q, Normalise(Multiply(Multiply(tb, Conjugate(z)), Load(local[a].q))));
        Store(local[a].q, RealignBoneAxis(sk, q0, Load(local[a].q), a));
        skeleton::NodeRotationToGlobal(sk, local, scratch, b, a);
        // Puts the preserved orientation back and derives the end bone's local rotation from it,
        // so it absorbs what the middle bone could not take.
        Store(scratch[b].q, tb);
        skeleton::ChainRotationToLocal(sk, scratch, local, b, b);
    }
}

void SetGoalEndRotation(const Human& human, float4 rotation, int goal, SkeletonPose& local, SkeletonPose& global,
                        SkeletonPose& scratch)
{
    const Skeleton& sk = *human.m_Skeleton;
    const int32_t c = human.m_BoneIndex[kGoalBones[goal][2]];
    // The parent's global rotation must be current. One pass follows, so the twist transfer uses
    // its reset branch alone.
    Store(local[c].q, Normalise(Multiply(Conjugate(Load(global[sk.Parent(c)].q)), rotation)));
    MoveEndTwistToLimb(human, local, scratch, kGoalBones[goal][1], kGoalBones[goal][2], 1, 0.05f);
}

float4 DefaultGoalHint(const Human& human, const SkeletonPose& global, int goal)
{
    const Skeleton& sk = *human.m_Skeleton;
    const int32_t middle = human.m_BoneIndex[kGoalBones[goal][1]];
    // For hands the elbow itself is the hint, which yields no swivel. For feet it is the knee
    // moved against the foot's Y axis by a quarter of the human scale.
    if (goal >= 2)
        return Pos(global, middle);
    const int32_t foot = human.m_BoneIndex[kGoalBones[goal][2]];
    const float4 up = AxisY(Normalise(Multiply(Load(global[foot].q), Post(sk, foot))));
    return Pos(global, middle) - up * Splat(0.25f * human.m_HumanScale);
}

void SolveHumanIK(const Human& human, const HumanPose& work, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch)
{
    const Skeleton& sk = *human.m_Skeleton;
    const Context ctx{human, sk, local, global};
    // Lanes weight the cone limit, body, head and eyes in that order; a zero skips its stage.
    const float wx = Clamp01(work.m_LookAtWeight.x), wy = Clamp01(work.m_LookAtWeight.y);
    const float wz = Clamp01(work.m_LookAtWeight.z), ww = Clamp01(work.m_LookAtWeight.w);
    float4 target = Xyz(Load(work.m_LookAtPosition));
    const int32_t head = ctx.Node(kHead);

    if (wx > 0.0f)
    {
        const float4 p = ctx.EyeCentre();
        const float d = Length3(target - p);
        const float4 look = Rotate(ctx.HeadFrame(), float4(0.0f, -d, 0.0f, 0.0f));
        float4 q = FromTo(look, Xyz(target - p));
        if (q.Lane(3) < 0.0f)
            q = Negate(q);
        // Half of the allowed turn: x = 0.5 gives h = 45 degrees, so targets up to 90 degrees off
        // the head's forward line pass unchanged. As x is above 0 here, c is positive and the
        // division is defined.
        const float h = 0.5f * (1.0f - wx) * 180.0f * 0.017453292f;
        const float c = CosRadians(float4(h)).Lane(0);
        if (c > q.Lane(3))
        {
            // Beyond the cone the turn shrinks instead of stopping at the edge. Directly behind, w
            // = 0 gives k = 1 and the identity, so the target lands straight ahead and the pose
            // doesn't flip sides.
            const float k = (c - q.Lane(3)) / c;
            q = float4(q.Lane(0) * (1.0f - k), q.Lane(1) * (1.0f - k), q.Lane(2) * (1.0f - k), c + (1.0f - c) * k);
        }
        target = p + Rotate(q, look);
    }

    if (wy > 0.0f)
    {
        const int32_t body[3] = {kSpine, kChest, kUpperChest};
        for (int i = 0; i < 3; ++i)
        {
            const int32_t n = ctx.Node(body[i]);
            if (n == -1)
                break;
            // The previous bone's turn moved the head, so the chain is rebuilt before measuring
            // again.
            if (i > 0)
                ctx.Refresh(body[i - 1], head);
            // A bone with a successor takes half the weight, and the last mapped one takes it in
            // full.
            const bool next = i < 2 && ctx.Node(body[i + 1]) != -1;
            ctx.Aim(n, Pos(global, head), ctx.HeadFrame(), kUp, target, next ? 0.5f * wy : wy);
        }
    }

    if (wz > 0.0f)
    {
        ctx.Refresh(kSpine, head);
        if (const int32_t neck = ctx.Node(kNeck); neck != -1)
            ctx.Aim(neck, ctx.EyeCentre(), ctx.HeadFrame(), kUp, target, 0.5f * wz);
        // Three steps at the squared weight, each measuring the eye centre again because turning
        // the head moves it. A weight of 0.5 gives steps of 0.25.
        for (int i = 0; i < 3; ++i)
        {
            ctx.Aim(head, ctx.EyeCentre(), ctx.HeadFrame(), kUp, target, wz * wz);
            skeleton::NodeLocalToGlobal(sk, local, global, head, head);
        }
    }

    if (ww > 0.0f)
        for (int32_t eyeBone : {kLeftEye, kRightEye})
        {
            const int32_t eye = ctx.Node(eyeBone);
            if (eye == -1)
                continue;
            ctx.Refresh(kSpine, eye);
            const float4 frame = Normalise(Multiply(Load(global[eye].q), Post(sk, eye)));
            // Pivot and source coincide, so a single step at full weight points the eye exactly at
            // the target.
            ctx.Aim(eye, Pos(global, eye), frame, kEyeAxis, target, ww);
        }

    for (int g = 0; g < kGoalCount; ++g)
    {
        const HumanGoal& goal = work.m_GoalArray[g];
        const float t = Clamp01(goal.m_WeightT);
        if (!(t > 0.0f))
            continue;
        const int32_t a = ctx.Node(kGoalBones[g][0]), b = ctx.Node(kGoalBones[g][1]), c = ctx.Node(kGoalBones[g][2]);
        const float4 position = Xyz(Load(goal.m_X.t));
        ctx.Refresh(kHips, c);
        const float4 end = Pos(global, c);
        const float stretch = t * (g < 2 ? human.m_LegReachStretch : human.m_ArmReachStretch);
        // Stretch is judged against the position faded by t, while the solver below gets the full
        // goal and applies t itself.
        StretchLimb(sk, a, b, c, end + (position - end) * Splat(t), Splat(stretch), local, global);
        skeleton::NodeLocalToGlobal(sk, local, global, c, a);
        SolveLimbTwoBone(sk, a, b, c, position, local, global, t);
        const float hintWeight = Clamp01(goal.m_HintWeightT);
        if (hintWeight > 0.0f)
        {
            skeleton::NodeLocalToGlobal(sk, local, global, c, a);
            ApplyLimbHint(sk, a, b, c, Xyz(Load(goal.m_HintT)), local, global, hintWeight, 0.05f);
        }
    }

    // Rotations come after the position loop because bending and swinging a limb also turns its
    // end bone.
    for (int g = 0; g < kGoalCount; ++g)
    {
        const HumanGoal& goal = work.m_GoalArray[g];
        const float r = Clamp01(goal.m_WeightR);
        if (!(r > 0.0f))
            continue;
        const int32_t c = ctx.Node(kGoalBones[g][2]);
        ctx.Refresh(kHips, c);
        const float4 post = Post(sk, c);
        const float4 current = Normalise(Multiply(Load(global[c].q), post));
        // Blending happens in the end bone's axis frame, where the goal rotation is given; the
        // inverse post rotation then returns it to the bone's own frame.
        const float4 wanted = Signed(Load(goal.m_X.q), current);
        const float4 blended = Normalise(current + (wanted - current) * Splat(r));
        SetGoalEndRotation(human, Normalise(Multiply(blended, Conjugate(post))), g, local, global, scratch);
    }
}
} // namespace human
} // namespace kinetra
