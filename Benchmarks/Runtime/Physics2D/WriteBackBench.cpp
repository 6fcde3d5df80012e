// The fixed step's write-back (the world step left out) of 1,000 awake dynamic bodies in chains of
// four (depths 0-3), against 1,000 direct Transform::SetPositionAndRotation calls on transforms of
// the same shape in the same parents-first order. Both sides move every transform each iteration
// (alternating between two poses), so every write changes something. Figures: release preset,
// `tarvo_physics2d_bench`; the pair in Benchmarks/peers.txt (aim 2x).
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Runtime/Physics2D/Physics2DBenchSupport.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Compares the manager's write-back of solver poses with direct writes to equally shaped
// transforms. One model, built on first use, holds both sets and is shared by the two benchmarks.
// The write-back side shifts the solver bodies with the timer paused and then times
// WriteBackPoses; the baseline times its own loop of transform calls. Each side flips between two
// x positions half a unit apart.
constexpr int kChains = 250;
constexpr int kDepth = 4;

struct WriteBackModel
{
    std::vector<Rigidbody2D*> bodies;     // parents first
    std::vector<Transform*> plain;        // parents first
    std::vector<Vector3f> plainPositions; // the bodies' start positions, for the baseline

    WriteBackModel()
    {
        StartPhysics2DBench();
        // Objects are created chain by chain, so they are first gathered by depth. Joining the
        // groups puts the 250 roots at indices 0 to 249, their children at 250 to 499 and so on,
        // which keeps each parent ahead of its child.
        std::vector<Rigidbody2D*> byDepth[kDepth];
        std::vector<Transform*> plainByDepth[kDepth];
        for (int c = 0; c < kChains; ++c)
        {
            GameObject* parent = nullptr;
            GameObject* plainParent = nullptr;
            for (int d = 0; d < kDepth; ++d)
            {
                const Vector3f p(static_cast<float>(c), static_cast<float>(d), 0.0f);
                GameObject& go = CreateGameObject("Body", {"Transform", "Rigidbody2D"});
                GameObject& other = CreateGameObject("Plain", {"Transform"});
                if (parent != nullptr)
                {
                    go.QueryTransform()->SetParent(parent->QueryTransform(), 0);
                    other.QueryTransform()->SetParent(plainParent->QueryTransform(), 0);
                }
                // Set after parenting, so that p is the final world position. Chain 3 at depth 2
                // ends at (3, 2, 0), one unit above its parent.
                go.QueryTransform()->SetPosition(p);
                other.QueryTransform()->SetPosition(p);
                auto* body = go.QueryComponent<Rigidbody2D>();
                // The solver body starts at its transform's x and y, so the offset added later is
                // the only difference.
                body->GetBody()->SetTransform(b2Vec2(p.x, p.y), 0.0f);
                byDepth[d].push_back(body);
                plainByDepth[d].push_back(other.QueryTransform());
                parent = &go;
                plainParent = &other;
            }
        }
        for (int d = 0; d < kDepth; ++d)
        {
            bodies.insert(bodies.end(), byDepth[d].begin(), byDepth[d].end());
            plain.insert(plain.end(), plainByDepth[d].begin(), plainByDepth[d].end());
        }
        for (Transform* t : plain)
            plainPositions.push_back(t->GetPosition());
    }
};

WriteBackModel& Model()
{
    static WriteBackModel model;
    return model;
}

void BM_Physics2DWriteBack(benchmark::State& state)
{
    // Model() comes before the manager is fetched, because its constructor starts the physics
    // set-up.
    WriteBackModel& m = Model();
    Physics2DManager& manager = *GetPhysics2DManager();
    float offset = 0.5f;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (Rigidbody2D* body : m.bodies)
        {
            b2Body* b = body->GetBody();
            b->SetAwake(true);
            // The pose is edited in place, without a world step. A body at x = 3 goes to 3.5, back
            // to 3, and so on as the offset changes sign.
            b->m_xf.p.x += offset;
        }
        offset = -offset;
        state.ResumeTiming();
        manager.WriteBackPoses();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.bodies.size()));
}
BENCHMARK(BM_Physics2DWriteBack);

void BM_TransformSetPositionAndRotation(benchmark::State& state)
{
    WriteBackModel& m = Model();
    float offset = 0.5f;
    const Quaternionf rotation = Quaternionf::identity();
    for (auto _ : state)
    {
        state.PauseTiming();
        offset = -offset;
        state.ResumeTiming();
        for (size_t i = 0; i < m.plain.size(); ++i)
        {
            const Vector3f& p = m.plainPositions[i];
            // Only the sign of offset counts here. It is flipped before the first write, so a
            // transform with p.x = 3 gets 3, then 3.5, then 3 again.
            m.plain[i]->SetPositionAndRotation(Vector3f(p.x + (offset > 0.0f ? 0.5f : 0.0f), p.y, p.z), rotation);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.plain.size()));
}
BENCHMARK(BM_TransformSetPositionAndRotation);
} // namespace
