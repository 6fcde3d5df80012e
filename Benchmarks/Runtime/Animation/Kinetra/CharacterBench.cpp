// Character passes against plain scalar loops doing the same arithmetic on plain structs:
// - LocalToGlobal of a 128-node pose (random parents first, unit quaternions, scales near 1)
//   against a loop composing the same transforms with scalar quaternion arithmetic. Goal: 1x.
// - HumanPoseToSkeletonPose of the test humanoid (root, the 15 required bones, chest, neck and
//   five three-phalanx fingers per hand; 48 nodes) against a loop doing the same limit mapping,
//   tangents, muscle-to-quaternion products, pre and post rotations, local-to-global pass and
//   mass-weighted body centre on scalar structs. Goal: 1.5x.
// - One IK pass with both feet and both hands at full position weight and the head's look-at,
//   against a loop doing the same four two-bone solves (the middle bone's twist taken out through
//   its muscle values and back, law of cosines, bend and aim rotations) and one aim rotation on
//   scalar structs. Goal: 1.5x.
// Nothing is allocated per pass. The pairs in Benchmarks/peers.txt.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Runtime/Animation/Kinetra/Human.h"
#include "Runtime/Animation/Kinetra/HumanIK.h"
#include "Runtime/Animation/Kinetra/Skeleton.h"
#include "Tests/Runtime/Animation/Kinetra/KinetraHumanoid.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
using namespace kinetra_test;

// The real part w comes last, so the identity is {0, 0, 0, 1} and a brace list written w-first
// would build a different rotation.
struct Q
{
    float x, y, z, w;
};
struct V
{
    float x, y, z;
};
struct T
{
    V t;
    Q q;
    V s;
};

// Hamilton product, which as a rotation applies b first and then a. The order matters: Compose
// puts the parent on the left, and the IK loop puts its world-space turns on the left of the
// rotation they change.
inline Q Mul(const Q& a, const Q& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Equals the inverse for a unit quaternion, which is how toLocal and the muscle conversions use
// it. For another length the result would also be off by the squared length.
inline Q Conj(const Q& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
// A squared length at or below 1e-30 yields the identity instead of a division by zero. FromTo
// relies on this when its four components all cancel.
inline Q Norm(const Q& q)
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float n = d <= 1e-30f ? 0.0f : 1.0f / std::sqrt(d);
    return d <= 1e-30f ? Q{0, 0, 0, 1} : Q{q.x * n, q.y * n, q.z * n, q.w * n};
}
inline V Cross(const V& a, const V& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V Add(const V& a, const V& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V Sub(const V& a, const V& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V Scale(const V& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
// Expands the quaternion sandwich product into two cross products, which holds for a unit q.
// Example: q = (0, 0, 0.7071, 0.7071) and v = (1, 0, 0) give uv = (0, 0.7071, 0) and uuv = (-0.5,
// 0, 0), so the result is (0, 1, 0), a quarter turn about z.
inline V Rotate(const Q& q, const V& v)
{
    const V u{q.x, q.y, q.z};
    const V uv = Cross(u, v), uuv = Cross(u, uv);
    return Add(v, Add(Scale(uv, 2.0f * q.w), Scale(uuv, 2.0f)));
}
// The child's translation is scaled by the parent, then rotated, then offset; another order would
// move the child elsewhere. With parent t = (1, 0, 0), scale 2 and no rotation, a child at (0, 3,
// 0) lands at (1, 6, 0). Scales multiply per component, so shear from a rotated child under a
// non-uniform scale is not represented.
inline T Compose(const T& p, const T& c)
{
    const V st{p.s.x * c.t.x, p.s.y * c.t.y, p.s.z * c.t.z};
    return {Add(p.t, Rotate(p.q, st)), Mul(p.q, c.q), {p.s.x * c.s.x, p.s.y * c.s.y, p.s.z * c.s.z}};
}
// Shortest rotation taking the direction of u to that of v, without trigonometry: adding the
// product of the lengths to the dot product makes the quaternion point at half the angle, and Norm
// fixes its length. For (1, 0, 0) to (0, 1, 0) the raw value is (0, 0, 1, 1), a quarter turn about
// z. Exactly opposite or zero vectors leave all four components zero and give the identity.
inline Q FromTo(const V& u, const V& v)
{
    const V c = Cross(u, v);
    return Norm({c.x, c.y, c.z, Dot(u, v) + std::sqrt(Dot(u, u) * Dot(v, v))});
}

// Drops the fourth component of the translation and scale, which the scalar arithmetic has no use
// for.
T ToScalar(const math::xform& x)
{
    return {{x.t.x, x.t.y, x.t.z}, {x.q.x, x.q.y, x.q.z, x.q.w}, {x.s.x, x.s.y, x.s.z}};
}

// ---- whole-pose local to global ----------------------------------------------------------------

struct Pose128
{
    static constexpr uint32_t kNodes = 128;
    Skeleton* skeleton = CreateSkeleton(kNodes, 0, TestAllocator());
    SkeletonPose* local = AllocateXformPose(kNodes, TestAllocator());
    SkeletonPose* global = AllocateXformPose(kNodes, TestAllocator());
    std::vector<int32_t> parents;
    std::vector<T> scalarLocal, scalarGlobal;

    // The generator has a fixed seed and the brace lists evaluate left to right, so each run draws
    // the same pose. Reordering the draws would change the data and make timings incomparable with
    // earlier ones.
    Pose128() : parents(kNodes), scalarLocal(kNodes), scalarGlobal(kNodes)
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f), s(0.9f, 1.1f);
        parents[0] = -1;
        for (uint32_t i = 0; i < kNodes; ++i)
        {
            // A parent is drawn from the up to eight nodes before its child: node 20 gets one of
            // 12 to 19, node 3 one of 0 to 2. The parent's index is therefore always the smaller,
            // which lets the scalar loop finish in one forward pass.
            if (i > 0)
                parents[i] =
                    std::uniform_int_distribution<int32_t>(int32_t(i) > 8 ? int32_t(i) - 8 : 0, int32_t(i) - 1)(rng);
            skeleton->m_Node[i].m_ParentId = parents[i];
            math::xform& x = (*local)[int32_t(i)];
            x.t = {u(rng), u(rng), u(rng), 0.0f};
            const Q q = Norm({u(rng), u(rng), u(rng), u(rng)});
            x.q = {q.x, q.y, q.z, q.w};
            x.s = {s(rng), s(rng), s(rng), 1.0f};
            // Converted from the value just stored, so both sides start from the same floats.
            scalarLocal[i] = ToScalar(x);
        }
    }
};
Pose128& GetPose128()
{
    // Built on the first call and then kept for the whole process, so the allocations fall outside
    // the timed loops and both benchmarks of the pair read the same input.
    static Pose128 pose;
    return pose;
}

void BM_SkeletonPoseComputeGlobal128(benchmark::State& state)
{
    Pose128& p = GetPose128();
    for (auto _ : state)
    {
        LocalToGlobal(*p.skeleton, *p.local, *p.global);
        // Letting the pointer escape and then clobbering memory forces the compiler to treat the
        // stored pose as read. Without the two calls it could drop or merge the work of passes
        // whose result nobody uses.
        benchmark::DoNotOptimize(p.global->m_X.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Pose128::kNodes);
}

void BM_SkeletonPoseComputeGlobal128BaselineScalar(benchmark::State& state)
{
    Pose128& p = GetPose128();
    for (auto _ : state)
    {
        // The root has parent -1 and would index out of range in the loop below, so it is copied
        // and the loop starts at 1.
        p.scalarGlobal[0] = p.scalarLocal[0];
        for (uint32_t i = 1; i < Pose128::kNodes; ++i)
            p.scalarGlobal[i] = Compose(p.scalarGlobal[p.parents[i]], p.scalarLocal[i]);
        benchmark::DoNotOptimize(p.scalarGlobal.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Pose128::kNodes);
}

// ---- retargeting and IK ---------------------------------------------------------------------------

struct Character
{
    // Must stay the first member: the pose initialisers below read its skeleton's node count, and
    // members are initialised in declaration order.
    Humanoid humanoid{HumanoidOptions{.fingers = true}};
    PosePtr local = MakePose(humanoid.skeleton->NodeCount());
    PosePtr global = MakePose(humanoid.skeleton->NodeCount());
    PosePtr scratch = MakePose(humanoid.skeleton->NodeCount());
    PosePtr solved = MakePose(humanoid.skeleton->NodeCount());
    // The muscle input stays as the constructor leaves it; the second pose is handed to the
    // retargeting as its working pose and later carries the IK goals and look-at.
    HumanPose pose, work;
    // The scalar side: per node its muscles, limits, pre and post rotations, parents, reference.
    struct Bone
    {
        int32_t node;
        float m[3], lo[3], hi[3];
        Q pre, post;
    };
    std::vector<Bone> bones;
    std::vector<int32_t> parents;
    std::vector<T> reference, scalarLocal, scalarGlobal;
    std::vector<float> masses;

    Character()
    {
        ClearHumanPose(pose);
        ClearHumanPose(work);
        // The muscle values stay within 0.3 of zero and take both signs, so both branches of the
        // limit mapping are exercised, well inside the limits.
        for (int k = 0; k < 55; ++k)
            pose.m_DoFArray[k] = 0.3f * std::sin(0.7f * float(k));
        for (int k = 0; k < 20; ++k)
            pose.m_LeftHandPose.m_DoFArray[k] = pose.m_RightHandPose.m_DoFArray[k] = 0.2f * std::cos(float(k));
        const Skeleton& sk = *humanoid.skeleton;
        const uint32_t n = sk.NodeCount();
        parents.resize(n);
        reference.resize(n);
        scalarLocal.resize(n);
        scalarGlobal.resize(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            parents[i] = sk.Parent(int32_t(i));
            reference[i] = ToScalar((*humanoid.reference)[int32_t(i)]);
        }
        auto addBone = [&](int32_t node, float mx, float my, float mz)
        {
            // The axes are dereferenced without a check, so each node passed in must have them.
            const skeleton::BoneAxes& a = *sk.Axes(node);
            bones.push_back({node,
                             {mx, my, mz},
                             {a.m_LimitMin.x, a.m_LimitMin.y, a.m_LimitMin.z},
                             {a.m_LimitMax.x, a.m_LimitMax.y, a.m_LimitMax.z},
                             {a.m_PreRotation.x, a.m_PreRotation.y, a.m_PreRotation.z, a.m_PreRotation.w},
                             {a.m_PostRotation.x, a.m_PostRotation.y, a.m_PostRotation.z, a.m_PostRotation.w}});
        };
        for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        {
            const int32_t node = humanoid.Node(bone);
            if (node < 0)
                continue;
            float m[3];
            // A negative muscle index means the axis has no muscle; it gets value 0, which
            // LimitToAngle maps to angle 0.
            for (int axis = 0; axis < 3; ++axis)
                m[axis] = kBoneMuscles[bone][axis] < 0 ? 0.0f : pose.m_DoFArray[kBoneMuscles[bone][axis]];
            addBone(node, m[0], m[1], m[2]);
        }
        for (int side = 0; side < 2; ++side)
        {
            const HandBones& hand = side ? *humanoid.human->m_RightHandBones : *humanoid.human->m_LeftHandBones;
            const float* fm = side ? pose.m_RightHandPose.m_DoFArray.values : pose.m_LeftHandPose.m_DoFArray.values;
            for (int f = 0; f < 5; ++f)
                for (int p = 0; p < 3; ++p)
                    addBone(hand.m_HandBoneIndex[f * 3 + p], 0.0f, p == 0 ? fm[4 * f + 1] : 0.0f,
                            fm[4 * f + (p == 0 ? 0 : p + 1)]);
        }
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            if (humanoid.Node(bone) >= 0)
                masses.push_back(humanoid.human->m_BoneMass[bone]);

        // The IK request on the retargeted pose: every limb goal a little off its current end.
        HumanPoseToSkeletonPose(*humanoid.human, pose, nullptr, math::xform(), work, *local, *global);
        // The goals below are offsets from world positions, so the global pose has to be brought
        // up to date with the retargeted local one first.
        LocalToGlobal(*humanoid.skeleton, *local, *global);
        for (int g = 0; g < 4; ++g)
        {
            const math::float3& end = (*global)[humanoid.Node(kGoalBones[g][2])].t;
            // The offset is about 0.12 long (the root of 0.0025 + 0.01 + 0.0025), so each limb has
            // a real bend and aim to solve. The goals are written after the retargeting call,
            // which takes the same pose as its working pose.
            work.m_GoalArray[g].m_X.t = {end.x + 0.05f, end.y + 0.1f, end.z - 0.05f, 0.0f};
            work.m_GoalArray[g].m_WeightT = 1.0f;
        }
        work.m_LookAtPosition = {0.5f, 1.8f, 2.0f, 0.0f};
        work.m_LookAtWeight = {0.5f, 0.0f, 1.0f, 0.0f};
        // Keeps the unsolved start pose, from which both IK benchmarks restore before each pass.
        CopyPose(*local, *solved);
    }
};
Character& GetCharacter()
{
    static Character character;
    return character;
}

// Each sign of the muscle scales by the limit on its own side. With limits -0.8 and 1.2, muscle
// 0.5 gives 0.6 and -0.5 gives -0.4. A zero limit locks that side at 0, and a limit on the wrong
// side of zero passes the muscle through as the angle.
float LimitToAngle(float m, float lo, float hi)
{
    if (m < 0.0f)
        return lo < 0.0f ? -lo * m : (lo > 0.0f ? m : 0.0f);
    return hi > 0.0f ? m * hi : (hi < 0.0f ? m : 0.0f);
}

// Inverse of LimitToAngle: with limits -0.8 and 1.2, angle -0.4 gives -0.5. The sign tests also
// keep a zero limit out of the division, so a locked side returns 0.
float AngleToLimit(float a, float lo, float hi)
{
    if (a < 0.0f)
        return lo < 0.0f ? a / -lo : (lo > 0.0f ? a : 0.0f);
    return hi > 0.0f ? a / hi : (hi < 0.0f ? a : 0.0f);
}

// A bone's local rotation from three muscle values (the retargeting's product).
Q MusclesToRotation(const Character::Bone& b, const float (&m)[3])
{
    float t[3];
    for (int k = 0; k < 3; ++k)
    {
        // Maps each angle into a half turn either way, then takes the tangent of its half. An
        // angle of 3.5 becomes 3.5 - 6.2832 = -2.7832. The clamp stops the half angle just short
        // of a quarter turn, where the tangent would run off to infinity.
        const float a = LimitToAngle(m[k], b.lo[k], b.hi[k]);
        const float wrapped =
            (a < 0.0f ? -1.0f : 1.0f) * (std::fmod(std::fabs(a) + 3.1415927f, 6.2831853f) - 3.1415927f);
        t[k] = std::tan(std::fmax(-1.5707954f, std::fmin(1.5707954f, 0.5f * wrapped)));
    }
    // With one axis in use, normalising (tan(a/2), 0, 0, 1) gives (sin(a/2), 0, 0, cos(a/2)), the
    // usual axis rotation. The pre rotation goes on the left and the inverse post rotation on the
    // right; RotationToMuscles undoes them in that arrangement.
    return Norm(Mul(Mul(b.pre, Norm({t[0], t[1], t[2], 1.0f})), Conj(b.post)));
}

// Its muscle values back from a local rotation.
void RotationToMuscles(const Character::Bone& b, const Q& q, float (&m)[3])
{
    // Solves the product in MusclesToRotation for its middle factor. Dividing x, y and z by w then
    // recovers the half-angle tangents whatever the quaternion's length, so no normalisation is
    // needed here.
    Q r = Mul(Mul(Conj(b.pre), q), b.post);
    if (r.w < 0.0f)
        r = {-r.x, -r.y, -r.z, -r.w};
    const float v[3] = {r.x, r.y, r.z};
    for (int k = 0; k < 3; ++k)
        m[k] = AngleToLimit(2.0f * std::atan(v[k] / r.w), b.lo[k], b.hi[k]);
}

void BM_HumanPoseToSkeletonPose(benchmark::State& state)
{
    Character& c = GetCharacter();
    for (auto _ : state)
    {
        HumanPoseToSkeletonPose(*c.humanoid.human, c.pose, nullptr, math::xform(), c.work, *c.local, *c.global);
        benchmark::DoNotOptimize(c.local->m_X.data());
        benchmark::ClobberMemory();
    }
}

void BM_HumanPoseToSkeletonPoseBaselineScalar(benchmark::State& state)
{
    Character& c = GetCharacter();
    const size_t n = c.reference.size();
    for (auto _ : state)
    {
        // Starting from the reference each pass restores the translations, scales and the
        // rotations of nodes without muscles; the bone loop then replaces rotations alone.
        for (size_t i = 0; i < n; ++i)
            c.scalarLocal[i] = c.reference[i];
        for (const Character::Bone& b : c.bones)
        {
            c.scalarLocal[b.node].q = MusclesToRotation(b, b.m);
        }
        c.scalarGlobal[0] = c.scalarLocal[0];
        for (size_t i = 1; i < n; ++i)
            c.scalarGlobal[i] = Compose(c.scalarGlobal[c.parents[i]], c.scalarLocal[i]);
        V centre{0, 0, 0};
        float mass = 0.0f;
        for (size_t k = 0; k < c.masses.size(); ++k)
        {
            // Mass k is paired with node k + 1, so the root at node 0 adds nothing to the centre.
            centre = Add(centre, Scale(c.scalarGlobal[k + 1].t, c.masses[k]));
            mass += c.masses[k];
        }
        const V body = Scale(centre, 1.0f / mass);
        const T& hips = c.scalarGlobal[1];
        c.scalarLocal[1].t = Sub(hips.t, body);
        benchmark::DoNotOptimize(c.scalarLocal.data());
        benchmark::ClobberMemory();
    }
}

void BM_HumanIKFourGoalsLookAt(benchmark::State& state)
{
    Character& c = GetCharacter();
    for (auto _ : state)
    {
        // Solving changes the local pose in place, so without this copy the next pass would start
        // from limbs already at their goals. The copy is timed here as its counterpart is in the
        // scalar loop.
        CopyPose(*c.solved, *c.local);
        LocalToGlobal(*c.humanoid.skeleton, *c.local, *c.global);
        SolveHumanIK(*c.humanoid.human, c.work, *c.local, *c.global, *c.scratch);
        benchmark::DoNotOptimize(c.local->m_X.data());
        benchmark::ClobberMemory();
    }
}

void BM_HumanIKFourGoalsLookAtBaselineScalar(benchmark::State& state)
{
    Character& c = GetCharacter();
    const size_t n = c.reference.size();
    // Each limb's middle bone, whose twist the pass takes out in muscle space as the engine does.
    const Character::Bone* middles[4] = {};
    for (int g = 0; g < 4; ++g)
        for (const Character::Bone& b : c.bones)
            if (b.node == c.humanoid.Node(kGoalBones[g][1]))
                middles[g] = &b;
    std::vector<T> solvedLocal(n);
    for (size_t i = 0; i < n; ++i)
        solvedLocal[i] = ToScalar((*c.solved)[int32_t(i)]);
    // Recomputes the global transforms from the root down to one node, leaving other branches
    // alone. The lambda receives itself as an argument because it cannot name itself, and needs
    // the explicit void because it calls itself before a return type could be deduced.
    auto refresh = [&](int32_t node, auto& self) -> void
    {
        if (c.parents[node] >= 0)
        {
            self(c.parents[node], self);
            c.scalarGlobal[node] = Compose(c.scalarGlobal[c.parents[node]], c.scalarLocal[node]);
        }
        else
            c.scalarGlobal[node] = c.scalarLocal[node];
    };
    // Writes a changed world rotation back as a local one. It must follow each such change, since
    // refresh rebuilds globals from locals and would otherwise discard it. The node needs a parent
    // whose global rotation is current.
    auto toLocal = [&](int32_t node)
    {
        const T& p = c.scalarGlobal[c.parents[node]];
        c.scalarLocal[node].q = Norm(Mul(Conj(p.q), c.scalarGlobal[node].q));
    };
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
            c.scalarLocal[i] = solvedLocal[i];
        c.scalarGlobal[0] = c.scalarLocal[0];
        for (size_t i = 1; i < n; ++i)
            c.scalarGlobal[i] = Compose(c.scalarGlobal[c.parents[i]], c.scalarLocal[i]);
        // The head's aim step.
        const int32_t head = c.humanoid.Node(kHead);
        const V target{c.work.m_LookAtPosition.x, c.work.m_LookAtPosition.y, c.work.m_LookAtPosition.z};
        for (int k = 0; k < 3; ++k)
        {
            T& h = c.scalarGlobal[head];
            // The head aims along its own negative y axis. The turn is about the head's position,
            // which does not move, so the first round already lines the aim up and the later ones
            // find an almost zero turn.
            const V aim = Sub(h.t, Rotate(h.q, V{0, 1, 0}));
            h.q = Norm(Mul(FromTo(Sub(aim, h.t), Sub(target, h.t)), h.q));
            toLocal(head);
        }
        for (int g = 0; g < 4; ++g)
        {
            const int32_t a = c.humanoid.Node(kGoalBones[g][0]), b = c.humanoid.Node(kGoalBones[g][1]),
                          e = c.humanoid.Node(kGoalBones[g][2]);
            const V goal{c.work.m_GoalArray[g].m_X.t.x, c.work.m_GoalArray[g].m_X.t.y, c.work.m_GoalArray[g].m_X.t.z};
            if (const Character::Bone* middle = middles[g])
            {
                float m[3];
                RotationToMuscles(*middle, c.scalarLocal[b].q, m);
                // The first muscle is kept, the second cleared and the third cut to nine tenths:
                // (0.2, 0.3, 0.5) becomes (0.2, 0, 0.45). This comes before refresh so that the
                // limb's positions below include it.
                const float kept[3] = {m[0], 0.0f, 0.9f * m[2]};
                c.scalarLocal[b].q = MusclesToRotation(*middle, kept);
            }
            refresh(e, refresh);
            const V pa = c.scalarGlobal[a].t, pb = c.scalarGlobal[b].t, pc = c.scalarGlobal[e].t;
            const V ab = Sub(pb, pa), bc = Sub(pc, pb), ac = Sub(pc, pa), at = Sub(goal, pa);
            const float la = std::sqrt(Dot(ab, ab)), lb = std::sqrt(Dot(bc, bc));
            // Law of cosines for the angle at the middle joint, now and as wanted. With both bones
            // 0.4 long, a squared reach of 0.32 gives a quarter turn and a goal 0.4 away gives
            // cosine 0.5, a sixth of a turn, so theta is 0.524 and the joint closes. The clamp
            // keeps acos defined; a goal out of reach gives -1, a straight limb.
            const float now = std::fmax(-1.0f, std::fmin(1.0f, (la * la + lb * lb - Dot(ac, ac)) / (2 * la * lb)));
            const float want = std::fmax(-1.0f, std::fmin(1.0f, (la * la + lb * lb - Dot(at, at)) / (2 * la * lb)));
            const float theta = std::acos(now) - std::acos(want);
            V axis = Cross(ab, bc);
            const float len = std::sqrt(Dot(axis, axis));
            // A straight limb has no bend plane: its cross product is zero, the axis stays zero
            // and the quaternion below normalises to the identity, so the joint is left as it is.
            axis = len > 0.0f ? Scale(axis, 1.0f / len) : V{0, 0, 0};
            const float s = std::sin(0.5f * theta);
            c.scalarGlobal[b].q =
                Norm(Mul(Q{axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * theta)}, c.scalarGlobal[b].q));
            toLocal(b);
            // The bend moved the limb's end, so its position is recomputed before the aim. The
            // upper joint has not moved, which keeps pa and the goal direction valid; turning it
            // then swings the end onto the line to the goal.
            refresh(e, refresh);
            c.scalarGlobal[a].q = Norm(Mul(FromTo(Sub(c.scalarGlobal[e].t, pa), at), c.scalarGlobal[a].q));
            toLocal(a);
        }
        benchmark::DoNotOptimize(c.scalarLocal.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

// Registration runs during static initialisation, but the shared poses are built when a benchmark
// first asks for them.
BENCHMARK(BM_SkeletonPoseComputeGlobal128);
BENCHMARK(BM_SkeletonPoseComputeGlobal128BaselineScalar);
BENCHMARK(BM_HumanPoseToSkeletonPose);
BENCHMARK(BM_HumanPoseToSkeletonPoseBaselineScalar);
BENCHMARK(BM_HumanIKFourGoalsLookAt);
BENCHMARK(BM_HumanIKFourGoalsLookAtBaselineScalar);
