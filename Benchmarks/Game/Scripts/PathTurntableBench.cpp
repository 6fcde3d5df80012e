// A touched path turntable in one frame: PuzzleItemPathTurntable::Update over 64 link points (16 on
// the dial, 48 around it, in pairs 0.05 apart), 6 arms and 4 track tokens lying along the first 4
// arms: the free test (each marker against every token), the solve test (4 arms filled, the fifth
// empty) and the relinking by squared distance of every point against every other, O(n^2); against
// a plain C++ loop doing the same on position arrays and index lists that keep their capacity, with
// a counter of the managed bytes a frame allocates. Figures (release preset, the median of 5
// repetitions, 2 runs on a machine at load 45): 37.0-38.6 us against 19.7-20.3 us wall time, CPU time
// 20.3-21.4 us against 11.0-11.5 us, ratio 1.9 (goal 3); 0 managed bytes a frame.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPathJunctions.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Settings/TagManager.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <gc/gc.h>
#include <vector>

namespace
{
using TarvoEngine::Vector3;

constexpr int kTablePoints = 64, kOnDial = 16, kArms = 6, kTokens = 4;
constexpr float kArmLength = 2.0f, kTokenAt = 1.5f, kTokenRadius = 0.4f, kLinkRadius = 0.1f;
constexpr float kTableFrame = 1.0f / 30.0f;

float TableDeltaTime()
{
    return kTableFrame;
}
int32_t TableScreenWidth()
{
    return 640;
}
int32_t TableScreenHeight()
{
    return 360;
}
class TableScreen final : public ScreenManager
{
  public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 360; }
};

Vector3 ArmDirection(int arm)
{
    const float a = float(arm) * 6.2831853f / float(kArms);
    return Vector3{std::cos(a), std::sin(a), 0};
}
// Pairs 0.05 apart: the first 8 pairs straddle the dial's rim (one point on the dial, one beside),
// the other 24 pairs lie around the dial.
Vector3 TablePointAt(int i)
{
    const int pair = i / 2;
    const float a = float(pair) * 6.2831853f / 32.0f;
    const float r = pair < 8 ? 2.4f : 3.0f + float(pair % 3) * 0.5f;
    return Vector3{r * std::cos(a), r * std::sin(a), 0} + Vector3{(i % 2) * 0.05f, 0, 0};
}

// Made by NewBenchRecords, where the collector scans them.
struct Table
{
    qv::Ref<Game::PuzzleItemPathTurntable> table;
};
Table* g_Table = nullptr;

Table& TableWorld()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)> delta{
            TarvoEngine::icall::Time_get_deltaTime, &TableDeltaTime};
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)> width{
            TarvoEngine::icall::Screen_get_width, &TableScreenWidth};
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)> height{
            TarvoEngine::icall::Screen_get_height, &TableScreenHeight};
        InitScreenManager(new TableScreen());
        if (GetManagerByIndexUnchecked(kTagManager) == nullptr)
            SetManagerByIndex(kTagManager, MakeBenchObject<TagManager>());
        // The dial takes its touch through its collider.
        if (GetManagerByIndexUnchecked(kPhysicsManager) == nullptr)
        {
            InitializePhysics();
            SetManagerByIndex(kPhysicsManager, MakeBenchObject<PhysicsManager>());
        }
        if (!qv::IsLive(TarvoEngine::Camera::get_main().get()))
        {
            qv::Ref<TarvoEngine::GameObject> camera = TarvoEngine::GameObject::Create(QV_STR(u"Main Camera"));
            camera->set_tag(QV_STR(u"MainCamera"));
            camera->get_transform()->set_position(Vector3{0, 0, -10});
            camera->AddComponent<TarvoEngine::Camera>();
        }
        g_Table = GameBench::NewBenchRecords<Table>();
        qv::Ref<TarvoEngine::GameObject> dialObject = TarvoEngine::GameObject::Create(QV_STR(u"Dial"));
        dialObject->AddComponent<TarvoEngine::BoxCollider>();
        qv::Ref<Game::TouchReceiver> dialReceiver = dialObject->AddComponent<Game::TouchReceiver>();
        qv::Ref<Game::PuzzleItemRotateSegments> dial = dialObject->AddComponent<Game::PuzzleItemRotateSegments>();
        dial->segmentCount = kArms;
        for (int arm = 0; arm < kArms; ++arm)
        {
            qv::Ref<TarvoEngine::GameObject> marker = TarvoEngine::GameObject::Create(QV_STR(u"Arm"));
            marker->get_transform()->SetParent(dialObject->get_transform());
            marker->get_transform()->set_position(ArmDirection(arm) * kArmLength);
            marker->AddComponent<Game::PathTurntableArmMarker>();
        }
        qv::Ref<TarvoEngine::GameObject> tableObject = TarvoEngine::GameObject::Create(QV_STR(u"Turntable"));
        tableObject->AddComponent<Game::TouchReceiver>();
        qv::Ref<Game::PuzzleItemPathTurntable> table = tableObject->AddComponent<Game::PuzzleItemPathTurntable>();
        table->junction = dial;
        table->linkRadius = kLinkRadius;
        for (int i = 0; i < kTablePoints; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Link point"));
            // Every even point of the rim pairs rides the dial.
            if (i < kOnDial && i % 2 == 0)
                go->get_transform()->SetParent(dialObject->get_transform());
            go->get_transform()->set_position(TablePointAt(i));
            table->linkPoints->Add(go->AddComponent<Game::PathPoint>());
        }
        for (int k = 0; k < kTokens; ++k)
        {
            const Vector3 along = ArmDirection(k);
            qv::Ref<TarvoEngine::GameObject> a = TarvoEngine::GameObject::Create(QV_STR(u"Track a"));
            qv::Ref<TarvoEngine::GameObject> b = TarvoEngine::GameObject::Create(QV_STR(u"Track b"));
            a->get_transform()->set_position(along * 0.5f);
            b->get_transform()->set_position(along * kArmLength);
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Token"));
            go->get_transform()->set_position(along * kTokenAt);
            // Up (the token's long axis) along the arm.
            go->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(0, 0, float(k) * 360.0f / kArms - 90.0f));
            go->AddComponent<Game::TouchReceiver>();
            qv::Ref<Game::TrackSliderToken> token = go->AddComponent<Game::TrackSliderToken>();
            token->radius = kTokenRadius;
            token->InitialFrom = a->AddComponent<Game::TrackNode>();
            token->InitialTo = b->AddComponent<Game::TrackNode>();
            token->Start();
            if (k == 0)
                table->pathSlider = token;
            else
                table->extraSliders->Add(token);
        }
        dial->Start();
        dial->SetState(2);
        table->Start();
        table->SetState(2);
        // Touched once: from then on the table relinks every frame.
        qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
        const Vector3 p = TarvoEngine::Camera::get_main()->WorldToScreenPoint(Vector3{0.3f, 0, 0});
        touch->pixelPosition = touch->startPixelPosition = touch->previousPixelPosition =
            TarvoEngine::Vector2{p.x, p.y};
        dialReceiver->AddTouch(touch);
        dial->FixedUpdate();
        dialReceiver->ReleaseAllTouches();
        g_Table->table = table;
        return true;
    }();
    (void)built;
    return *g_Table;
}

void BM_PathTurntableFrame64(benchmark::State& state)
{
    Table& world = TableWorld();
    if (!world.table->junction->get_HasBeenTouched())
        state.SkipWithError("the dial was never touched");
    // Warm: the link table's arrays reach their size in the first frame.
    world.table->Update();
    int64_t n = 0;
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        ++n;
        world.table->Update();
    }
    state.counters["managed_bytes_per_frame"] = n > 0 ? double(GC_get_total_bytes() - before) / double(n) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kTablePoints);
    state.SetLabel("vs BM_PlainTurntableLoop64");
}
BENCHMARK(BM_PathTurntableFrame64);

// The same tests on plain arrays: markers against tokens, the arms' fill test, and each point's
// links to the other points rebuilt by squared distance into lists that keep their capacity.
void BM_PlainTurntableLoop64(benchmark::State& state)
{
    TableWorld();
    std::vector<Vector3> places(kTablePoints), markers(kArms), tokens(kTokens), ups(kTokens);
    std::vector<std::vector<int>> links(kTablePoints);
    for (int i = 0; i < kTablePoints; ++i)
    {
        places[size_t(i)] = TablePointAt(i);
        links[size_t(i)].reserve(8);
    }
    for (int arm = 0; arm < kArms; ++arm)
        markers[size_t(arm)] = ArmDirection(arm) * kArmLength;
    for (int k = 0; k < kTokens; ++k)
    {
        tokens[size_t(k)] = ArmDirection(k) * kTokenAt;
        ups[size_t(k)] = ArmDirection(k);
    }
    const Vector3 centre{0, 0, 0};
    const float r2 = kLinkRadius * kLinkRadius;
    for (auto _ : state)
    {
        bool blocked = false;
        for (int m = 0; m < kArms; ++m)
        {
            int nearest = -1;
            float best = 0.0f;
            for (int k = 0; k < kTokens; ++k)
            {
                const float d = (tokens[size_t(k)] - markers[size_t(m)]).get_magnitude();
                if (nearest < 0 || d < best)
                {
                    nearest = k;
                    best = d;
                }
            }
            blocked = blocked || best < kTokenRadius * 0.95f;
        }
        bool solved = !blocked;
        for (int m = 0; m < kArms && solved; ++m)
        {
            const Vector3 r = markers[size_t(m)] - centre;
            const float dm = r.get_magnitude();
            const Vector3 u = r.get_normalized();
            bool filled = false, overshoots = false;
            for (int k = 0; k < kTokens && !overshoots; ++k)
            {
                if (Vector3::Dot((tokens[size_t(k)] - centre).get_normalized(), u) <= 0.95f)
                    continue;
                const Vector3 half = ups[size_t(k)] * kTokenRadius;
                if ((tokens[size_t(k)] + half - centre).get_magnitude() > dm ||
                    (tokens[size_t(k)] - half - centre).get_magnitude() > dm)
                    overshoots = true;
                else
                    filled = true;
            }
            solved = filled && !overshoots;
        }
        for (int i = 0; i < kTablePoints; ++i)
        {
            std::vector<int>& list = links[size_t(i)];
            list.clear();
            const Vector3 at = places[size_t(i)];
            for (int j = 0; j < kTablePoints; ++j)
                if (j != i && (places[size_t(j)] - at).get_sqrMagnitude() < r2)
                    list.push_back(j);
        }
        benchmark::DoNotOptimize(links.data());
        benchmark::DoNotOptimize(solved);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTablePoints);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainTurntableLoop64);
} // namespace
