// One write pass of 100 Animators' transform bindings (30 child transforms each, bound by position,
// rotation and scale) from their value arrays, against a plain loop storing the same values
// through pre-resolved pointers into plain position, rotation and scale records. Frames alternate
// between two value arrays so every store changes its target. The engine side writes each target's
// node in its block (resolved ahead, and again only after structure changes; here each Animator's
// nodes and places are consecutive, so no per-write record or range check), compares and stores
// each value, checks the rotation's length (normalising one that is not unit), marks a changed
// scale's flags for classifying when read and sets the change bits and the pending message
// flags; the peer only stores. The chain form binds the same transforms as one chain below the
// root, as a rig's bones are, so a changed transform marks the ones below it.
// Items are Animators. Figures: release preset,
// `tools/run-benchmarks.sh build/release --full --filter TransformBindings`; the pair in
// Benchmarks/peers.txt.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Benchmarks/Runtime/Animation/AnimationBenchEngine.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/ClipCurveBindings.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kAnimators = 100;
constexpr int kTransforms = 30;

struct Target
{
    Vector3f* position;
    Quaternionf* rotation;
    Vector3f* scale;
};

struct BindingsScene
{
    kinetra::memory::KinetraAllocator allocator{kMemAnimation};
    std::vector<TransformBindingKey> keys;
    kinetra::ValueArrayConstant* constant = nullptr;
    ClipSet clipSet;
    ClipCurveBindings set;
    std::vector<Transform*> roots;
    std::vector<GenericBindings*> bindings;
    kinetra::ValueArray* frames[2] = {nullptr, nullptr};
    // The baseline's records and pointers into them.
    std::vector<Vector3f> positions, scales;
    std::vector<Quaternionf> rotations;
    std::vector<Target> targets;
    int frame = 0;

    // chain: each transform the child of the one before (a rig's bone chain), not of the root.
    explicit BindingsScene(bool chain)
    {
        StartAnimationBenchEngine();
        std::string name;
        for (int c = 0; c < kTransforms; ++c)
        {
            const std::string own = "b" + std::to_string(c);
            name = chain && c > 0 ? name + "/" + own : own;
            const uint32_t path = ComputeCRC32(name.data(), name.size());
            for (uint32_t kind : {uint32_t(kBindPosition), uint32_t(kBindRotation), uint32_t(kBindScale)})
                keys.push_back(TransformBindingKey{path, kind});
        }
        constant = kinetra::CreateValueArrayConstant(kinetra::kPositionType, uint32_t(keys.size()), allocator);
        uint32_t inKind[3] = {0, 0, 0};
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const int slot = int(keys[i].attribute) - 1;
            kinetra::ValueConstant& v = constant->m_ValueArray[i];
            v.m_ID = keys[i].path;
            v.m_Type = slot == 0 ? kinetra::kPositionType : slot == 1 ? kinetra::kQuaternionType : kinetra::kScaleType;
            v.m_Index = inKind[slot]++;
        }
        clipSet.values = constant;
        set.animatedTransformCount = int64_t(keys.size());
        set.transformCount = keys.size();
        set.transformBindings = keys.data();
        set.clipSet = &clipSet;
        for (int f = 0; f < 2; ++f)
        {
            frames[f] = kinetra::CreateValueArray(constant, allocator);
            for (int c = 0; c < kTransforms; ++c)
            {
                const float a = 0.1f * float(c) + float(f);
                frames[f]->m_PositionValues[c] = ::float4(std::sin(a), std::cos(a), a, 0.0f);
                const Quaternionf q = EulerToQuaternion(Vector3f(a, 0.5f * a, 0.0f));
                frames[f]->m_QuaternionValues[c] = ::float4(q.x, q.y, q.z, q.w);
                frames[f]->m_ScaleValues[c] = ::float4(1.0f + 0.1f * a, 1.0f, 1.0f, 0.0f);
            }
        }
        positions.resize(size_t(kAnimators) * kTransforms);
        scales.resize(positions.size());
        rotations.resize(positions.size());
        for (int i = 0; i < kAnimators; ++i)
        {
            GameObject* root = MakeBenchGameObject("Root");
            Transform* parent = root->QueryTransform();
            for (int c = 0; c < kTransforms; ++c)
            {
                Transform* t = MakeBenchGameObject(("b" + std::to_string(c)).c_str())->QueryTransform();
                t->SetParent(parent);
                if (chain)
                    parent = t;
            }
            roots.push_back(root->QueryTransform());
            bindings.push_back(CreateGenericBindings(set, *roots.back(), nullptr, false, allocator));
        }
        for (size_t i = 0; i < positions.size(); ++i)
            targets.push_back(Target{&positions[i], &rotations[i], &scales[i]});
    }

    // The scene lives to process exit; its records go back so the leak check stays quiet.
    ~BindingsScene()
    {
        for (GenericBindings* b : bindings)
            DestroyGenericBindings(b, allocator);
        for (kinetra::ValueArray* f : frames)
            kinetra::DestroyValueArray(f, allocator);
        kinetra::DestroyValueArrayConstant(constant, allocator);
    }
};

BindingsScene& GetBindingsScene(bool chain = false)
{
    static BindingsScene flat(false);
    if (!chain)
        return flat;
    static BindingsScene chained(true);
    return chained;
}

void WriteAll(benchmark::State& state, BindingsScene& scene)
{
    for (auto _ : state)
    {
        const kinetra::ValueArray& values = *scene.frames[scene.frame ^= 1];
        for (int i = 0; i < kAnimators; ++i)
            WriteTransformBindings(*scene.bindings[i], values, *scene.roots[i]);
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

void BM_WriteTransformBindings(benchmark::State& state)
{
    WriteAll(state, GetBindingsScene());
}

// The same with each Animator's transforms in one chain: every written transform but the last has
// the rest below it, whose change bits it marks.
void BM_WriteTransformBindingsChain(benchmark::State& state)
{
    WriteAll(state, GetBindingsScene(true));
}

void BM_WriteTransformBindingsBaselinePointers(benchmark::State& state)
{
    BindingsScene& scene = GetBindingsScene();
    for (auto _ : state)
    {
        const kinetra::ValueArray& values = *scene.frames[scene.frame ^= 1];
        const Target* target = scene.targets.data();
        for (int i = 0; i < kAnimators; ++i)
            for (int c = 0; c < kTransforms; ++c, ++target)
            {
                float l[4];
                values.m_PositionValues[c].Store(l);
                *target->position = Vector3f(l[0], l[1], l[2]);
                values.m_QuaternionValues[c].Store(l);
                *target->rotation = Quaternionf(l[0], l[1], l[2], l[3]);
                values.m_ScaleValues[c].Store(l);
                *target->scale = Vector3f(l[0], l[1], l[2]);
            }
        benchmark::DoNotOptimize(scene.positions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
} // namespace

BENCHMARK(BM_WriteTransformBindings);
BENCHMARK(BM_WriteTransformBindingsChain);
BENCHMARK(BM_WriteTransformBindingsBaselinePointers);
