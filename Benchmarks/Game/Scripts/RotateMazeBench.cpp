// An awake rotate maze in one frame: PuzzleItemRotateMaze::Update over 400 corners (each refills its
// coincident corners from 4 nearby ones; the corners stand in coincident pairs on a 20 x 10 grid
// under the board) plus one token drag (the camera's ray, the drag-plane cast, the projection onto
// the segment); against a plain C++ loop doing the same squared-distance tests and the same drag
// arithmetic on position arrays, with a counter of the managed bytes a frame allocates. Figures
// (release preset, the median of 5 repetitions, 5 rounds at a load average of 30-34 on 13 cores,
// CPU time): 10.2-15.1 us against 3.9-5.7 us, ratio 2.4-3.0 (best of the rounds 10.2 against 3.9 us,
// 2.6; goal 3); 0 managed bytes a frame. Before the corners' places came from the board's matrix
// (each corner's place in the board's frame, taken as the maze wakes) 22.2 us against 4.1 us, ratio
// 5.4 at load 7: the walk up the hierarchy for each of the 400 places was over half of the frame.
// The rest of the gap: the corners' fields scattered over the heap (the plain loop reads two
// contiguous arrays).
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateMaze.h"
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

constexpr int kColumns = 20, kRows = 10, kCorners = 2 * kColumns * kRows, kNearby = 4;
constexpr float kSpacing = 0.5f;
constexpr float kMazeFrame = 1.0f / 30.0f;
constexpr float kMazeWidth = 640.0f, kMazeHeight = 360.0f;
constexpr float kMazeCameraZ = -10.0f;

float MazeDeltaTime()
{
    return kMazeFrame;
}
int32_t MazeScreenWidth()
{
    return int32_t(kMazeWidth);
}
int32_t MazeScreenHeight()
{
    return int32_t(kMazeHeight);
}
class MazeScreen final : public ScreenManager
{
  public:
    int GetWidth() const override { return int(kMazeWidth); }
    int GetHeight() const override { return int(kMazeHeight); }
};

// Corner i's place: pairs share a grid point (the second a hair off it).
Vector3 CornerPlace(int i)
{
    const int cell = i / 2;
    return Vector3{float(cell % kColumns) * kSpacing - 4.75f, float(cell / kColumns) * kSpacing - 2.25f,
                   (i % 2) * 0.001f};
}
// Corner i's nearby corners: its twin and the first corners of the next three cells.
int NearbyOf(int i, int k)
{
    if (k == 0)
        return i ^ 1;
    return (2 * (i / 2 + k)) % kCorners;
}
// The finger along the token's segment (corner 0 to corner 2, one cell to the right), back and
// forth inside it.
Vector3 MazeFinger(int64_t n)
{
    const float t = 0.2f + 0.6f * (0.5f + 0.5f * std::sin(float(n % 60) * 6.2831853f / 60.0f));
    return CornerPlace(0) + (CornerPlace(2) - CornerPlace(0)) * t;
}

// Made by NewBenchRecords, where the collector scans them.
struct Maze
{
    qv::Ref<Game::PuzzleItemRotateMaze> maze;
    qv::Ref<Game::RotateMazeToken> token;
    qv::Ref<Game::TouchInfo> touch;
};
Maze* g_Maze = nullptr;

Maze& MazeWorld()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)> delta{
            TarvoEngine::icall::Time_get_deltaTime, &MazeDeltaTime};
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)> width{
            TarvoEngine::icall::Screen_get_width, &MazeScreenWidth};
        static GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)> height{
            TarvoEngine::icall::Screen_get_height, &MazeScreenHeight};
        InitScreenManager(new MazeScreen());
        if (GetManagerByIndexUnchecked(kTagManager) == nullptr)
            SetManagerByIndex(kTagManager, MakeBenchObject<TagManager>());
        if (GetManagerByIndexUnchecked(kPhysicsManager) == nullptr)
        {
            InitializePhysics();
            SetManagerByIndex(kPhysicsManager, MakeBenchObject<PhysicsManager>());
        }
        if (!qv::IsLive(TarvoEngine::Camera::get_main().get()))
        {
            qv::Ref<TarvoEngine::GameObject> camera = TarvoEngine::GameObject::Create(QV_STR(u"Main Camera"));
            camera->set_tag(QV_STR(u"MainCamera"));
            camera->get_transform()->set_position(Vector3{0, 0, kMazeCameraZ});
            camera->AddComponent<TarvoEngine::Camera>();
        }

        g_Maze = GameBench::NewBenchRecords<Maze>();
        qv::Ref<TarvoEngine::GameObject> mazeObject = TarvoEngine::GameObject::Create(QV_STR(u"Maze"));
        mazeObject->AddComponent<Game::TouchReceiver>();
        qv::Ref<TarvoEngine::GameObject> boardObject = TarvoEngine::GameObject::Create(QV_STR(u"Board"));
        boardObject->get_transform()->set_position(Vector3{0, 0, 0.5f});
        boardObject->AddComponent<TarvoEngine::BoxCollider>();
        boardObject->AddComponent<Game::TouchReceiver>();
        boardObject->get_transform()->SetParent(mazeObject->get_transform());
        qv::Ref<Game::PuzzleItemFreeRotate> board = boardObject->AddComponent<Game::PuzzleItemFreeRotate>();
        GameBench::BenchRefVector<Game::RotateMazeCorner> corners;
        for (int i = 0; i < kCorners; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(QV_STR(u"Corner"));
            go->get_transform()->SetParent(boardObject->get_transform());
            go->get_transform()->set_position(CornerPlace(i));
            corners.push_back(go->AddComponent<Game::RotateMazeCorner>());
        }
        for (int i = 0; i < kCorners; ++i)
        {
            for (int k = 0; k < kNearby; ++k)
                corners[size_t(i)]->nearbyCorners->Add(corners[size_t(NearbyOf(i, k))]);
            corners[size_t(i)]->links->Add(corners[size_t((i + 2) % kCorners)]);
        }
        corners[2]->links->Add(corners[0]);
        qv::Ref<TarvoEngine::GameObject> tokenObject = TarvoEngine::GameObject::Create(QV_STR(u"Token"));
        tokenObject->AddComponent<TarvoEngine::BoxCollider>();
        tokenObject->AddComponent<Game::TouchReceiver>();
        tokenObject->get_transform()->SetParent(mazeObject->get_transform());
        tokenObject->get_transform()->set_position(MazeFinger(0));
        qv::Ref<Game::RotateMazeToken> token = tokenObject->AddComponent<Game::RotateMazeToken>();
        token->from = corners[0];
        token->to = corners[2];
        token->speed = 100.0f;
        qv::Ref<Game::PuzzleItemRotateMaze> maze = mazeObject->AddComponent<Game::PuzzleItemRotateMaze>();
        for (const auto& c : corners)
            c->Start();
        board->Start();
        token->Start();
        maze->Start();
        // Awake and held: a finger on the token.
        maze->set_enabled(true);
        token->set_enabled(true);
        qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
        const Vector3 p = TarvoEngine::Camera::get_main()->WorldToScreenPoint(MazeFinger(0));
        touch->pixelPosition = touch->startPixelPosition = touch->previousPixelPosition =
            TarvoEngine::Vector2{p.x, p.y};
        tokenObject->GetComponent<Game::TouchReceiver>()->AddTouch(touch);
        g_Maze->maze = maze;
        g_Maze->token = token;
        g_Maze->touch = touch;
        return true;
    }();
    (void)built;
    return *g_Maze;
}

void BM_RotateMazeFrame400(benchmark::State& state)
{
    Maze& world = MazeWorld();
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    // The finger's pixels, taken once: the replay hands the game pixels, not world points.
    std::vector<TarvoEngine::Vector2> pixels;
    for (int64_t n = 0; n < 60; ++n)
    {
        const Vector3 p = camera->WorldToScreenPoint(MazeFinger(n));
        pixels.push_back(TarvoEngine::Vector2{p.x, p.y});
    }
    int64_t n = 0;
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        ++n;
        Game::TouchInfo& touch = *world.touch;
        touch.previousPixelPosition = touch.pixelPosition;
        touch.pixelPosition = pixels[size_t(n % 60)];
        world.token->OnTouchUpdate(world.touch);
        world.maze->Update();
    }
    state.counters["managed_bytes_per_frame"] = n > 0 ? double(GC_get_total_bytes() - before) / double(n) : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kCorners);
    state.SetLabel("vs BM_PlainMazeLoop400");
}
BENCHMARK(BM_RotateMazeFrame400);

// The same tests on plain arrays: each corner's 4 nearby squared distances into its own list (kept
// in place), and the token's drag (the pinhole camera's ray through the finger, the plane cast, the
// step toward the finger and the projection onto the segment).
void BM_PlainMazeLoop400(benchmark::State& state)
{
    MazeWorld();
    std::vector<Vector3> places(kCorners);
    std::vector<int> nearby(size_t(kCorners) * kNearby);
    std::vector<std::vector<int>> coincident(kCorners);
    for (int i = 0; i < kCorners; ++i)
    {
        places[size_t(i)] = CornerPlace(i);
        for (int k = 0; k < kNearby; ++k)
            nearby[size_t(i * kNearby + k)] = NearbyOf(i, k);
        coincident[size_t(i)].reserve(kNearby);
    }
    const float tanHalf = std::tan(30.0f / 57.29578f);
    const float aspect = kMazeWidth / kMazeHeight;
    const Vector3 eye{0, 0, kMazeCameraZ};
    Vector3 token = MazeFinger(0);
    float position = 0.0f;
    int64_t n = 0;
    for (auto _ : state)
    {
        ++n;
        // The drag.
        const Vector3 finger = MazeFinger(n % 60);
        const float sx = (finger.x / (finger.z - kMazeCameraZ)) / (tanHalf * aspect);
        const float sy = (finger.y / (finger.z - kMazeCameraZ)) / tanHalf;
        const Vector3 dir = Vector3::Normalize(Vector3{sx * tanHalf * aspect, sy * tanHalf, 1.0f});
        const float enter = (token.z - eye.z) / dir.z;
        const Vector3 h = eye + dir * enter;
        const Vector3 a = places[0], d = places[2] - a;
        const float length = d.get_magnitude();
        const Vector3 u = d * (1.0f / length);
        const float f = Vector3::Dot(h - token, u);
        const float step = 100.0f * kMazeFrame;
        const Vector3 target = std::fabs(f) > step ? token + u * (f < 0.0f ? -step : step) : h;
        position = std::fmin(std::fmax(Vector3::Dot(target - a, u) / length, 0.0f), 1.0f);
        token = a + d * position;
        // The corners.
        for (int i = 0; i < kCorners; ++i)
        {
            std::vector<int>& list = coincident[size_t(i)];
            list.clear();
            const Vector3 here = places[size_t(i)];
            for (int k = 0; k < kNearby; ++k)
            {
                const int other = nearby[size_t(i * kNearby + k)];
                if ((places[size_t(other)] - here).get_sqrMagnitude() < 0.0001f)
                    list.push_back(other);
            }
        }
        benchmark::DoNotOptimize(coincident.data());
        benchmark::DoNotOptimize(position);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCorners);
    state.SetLabel("baseline");
}
BENCHMARK(BM_PlainMazeLoop400);
} // namespace
