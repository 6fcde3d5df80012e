/*
 * Runs the rotating items' tests on a physics world of their own. SetUp starts physics after the
 * puzzle fixture and puts a fresh PhysicsManager in the manager table; TearDown undoes this in
 * reverse. In between, touches go through the item's TouchReceiver, and the shared s_DeltaTime
 * holds the step last asked for.
 */
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cmath>

namespace GameTest
{
struct RotateFixture::Physics
{
    ::Object* previous = nullptr;
    ::Object* manager = nullptr;
};

void RotateFixture::SetUp()
{
    PuzzleFixture::SetUp();
    {
        ConsoleCapture quiet;
        InitializePhysics();
    }
    m_Physics = new Physics();
    m_Physics->previous = GetManagerByIndex(kPhysicsManager);
    m_Physics->manager = ::Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
    m_Physics->manager->ResetDefaults();
    SetManagerByIndex(kPhysicsManager, m_Physics->manager);
    s_DeltaTime = kStep;
}

void RotateFixture::TearDown()
{
    // The scene goes first, while the physics that its colliders belong to still exists.
    PuzzleFixture::TearDown();
    SetManagerByIndex(kPhysicsManager, m_Physics->previous);
    DestroySingleObject(m_Physics->manager);
    CleanupPhysics();
    delete m_Physics;
    m_Physics = nullptr;
}

qv::Ref<Game::TouchInfo> RotateFixture::Grab(const qv::Ref<Game::PuzzleItemRotate>& item, TarvoEngine::Vector3 at)
{
    qv::Ref<Game::TouchInfo> touch = TouchAt(at);
    // With both positions equal, the touch lands without any movement.
    touch->previousPixelPosition = touch->pixelPosition;
    Receiver(item)->AddTouch(touch);
    return touch;
}

void RotateFixture::Drag(const qv::Ref<Game::PuzzleItemRotate>& item, const qv::Ref<Game::TouchInfo>& touch,
                         TarvoEngine::Vector3 to, float dt)
{
    s_DeltaTime = dt;
    MoveTo(touch, to);
    Receiver(item)->UpdateTouch(touch);
}

void RotateFixture::Lift(const qv::Ref<Game::PuzzleItemRotate>& item, const qv::Ref<Game::TouchInfo>& touch)
{
    Receiver(item)->RemoveTouch(touch);
}

std::vector<std::string> RotateFixture::Warnings()
{
    return WarningLines();
}

float RotateFixture::TurnAboutZ(const qv::Ref<Game::PuzzleItemRotate>& item)
{
    const TarvoEngine::Vector3 right = item->get_transform()->get_rotation() * TarvoEngine::Vector3{1, 0, 0};
    // The turned x axis gives the angle: (1, 0) reads 0 and (0, 1) reads 90.
    return std::atan2(right.y, right.x) * 57.29578f;
}
} // namespace GameTest
