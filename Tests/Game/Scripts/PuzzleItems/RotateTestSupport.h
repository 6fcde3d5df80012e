#pragma once
// The rotating items' world: the puzzle fixture's camera at (0, 0, -10) facing +z, physics for the
// items' colliders, fixed steps of 0.02 s, and touches that land on, move over and lift from an
// item through its TouchReceiver. RotateProbe is the base item with its hooks counted and a stop
// that a test sets (RotateProbe.h).
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateProbe.h"

#include <cmath>
#include <string>
#include <vector>

namespace GameTest
{
class RotateFixture : public PuzzleFixture
{
  public:
    static constexpr float kStep = 0.02f;

  protected:
    void SetUp() override;
    void TearDown() override;

  public:
    // An object at `at` with a unit box collider, a TouchReceiver and the item (not started).
    template <class T> qv::Ref<T> Item(const char* name, TarvoEngine::Vector3 at = TarvoEngine::Vector3{0, 0, 0})
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        go->AddComponent<TarvoEngine::BoxCollider>();
        Add<Game::TouchReceiver>(go);
        return Add<T>(go);
    }
    // Start, then active (which wakes it).
    template <class T> qv::Ref<T> Begin(qv::Ref<T> item)
    {
        item->Start();
        item->SetState(2);
        return item;
    }
    // n fixed steps of dt, as the engine runs them (none while switched off).
    static void Step(const qv::Ref<Game::PuzzleItemRotate>& item, int n = 1, float dt = kStep)
    {
        s_DeltaTime = dt;
        for (int i = 0; i < n; ++i)
            if (item->get_enabled())
                item->FixedUpdate();
    }
    // Turned there at rest (the transform too), as a restored record puts it.
    template <class T> static void Place(const qv::Ref<T>& item, float degrees)
    {
        qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(item->CreateState());
        item->SaveState(record);
        const float turns = std::floor(degrees / 360.0f);
        record->angle = degrees - turns * 360.0f;
        record->turns = int32_t(turns);
        item->LoadState(record, 1);
    }
    static qv::Ref<Game::TouchReceiver> Receiver(const qv::Ref<Game::PuzzleItemRotate>& item)
    {
        return item->get_gameObject()->GetComponent<Game::TouchReceiver>();
    }
    static qv::Ref<Game::TouchInfo> Grab(const qv::Ref<Game::PuzzleItemRotate>& item, TarvoEngine::Vector3 at);
    // The finger moves to `to` in a rendered frame of dt.
    static void Drag(const qv::Ref<Game::PuzzleItemRotate>& item, const qv::Ref<Game::TouchInfo>& touch,
                     TarvoEngine::Vector3 to, float dt = kStep);
    static void Lift(const qv::Ref<Game::PuzzleItemRotate>& item, const qv::Ref<Game::TouchInfo>& touch);
    // The warning lines of the log so far.
    static std::vector<std::string> Warnings();
    // The item's turn about world +z from its rest, in degrees (-180, 180].
    static float TurnAboutZ(const qv::Ref<Game::PuzzleItemRotate>& item);

  private:
    struct Physics;
    Physics* m_Physics = nullptr;
};
} // namespace GameTest
