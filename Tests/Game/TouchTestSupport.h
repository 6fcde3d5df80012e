#pragma once
// The touch suites' world: a frame clock, a screen of 1000 x 500 pixels, the device's orientation,
// touches and accelerometer as stand-ins of their internal calls, and a probe that notes the
// receiver messages its object hears ("<object> <message> <finger>" in Calls()).
#include "Game/Camera/TouchInterface.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <vector>

namespace GameTest
{
class TouchProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TouchProbe, TarvoEngine::GameBehaviour)
  public:
    TouchProbe() = default;
    void OnTouchAdded(qv::Ref<Game::TouchInfo> t) { Note("OnTouchAdded", t); }
    void OnTouchUpdate(qv::Ref<Game::TouchInfo> t) { Note("OnTouchUpdate", t); }
    void OnTouchRemoved(qv::Ref<Game::TouchInfo> t) { Note("OnTouchRemoved", t); }

  private:
    void Note(const char* message, const qv::Ref<Game::TouchInfo>& t)
    {
        Calls().push_back(get_gameObject()->get_name()->ToUtf8() + " " + message + " " + std::to_string(t->finger));
    }
};

// What the stand-ins answer.
struct TouchDevice
{
    int32_t frame = 1;
    float deltaTime = 0.05f;
    int32_t orientation = 0;
    std::vector<TarvoEngine::Touch> touches;
    TarvoEngine::Vector3 acceleration{0, 0, 0};
    static TouchDevice& Get()
    {
        static TouchDevice device;
        return device;
    }
};

class TouchFixture : public GameFixture
{
  public:
    static constexpr float kWidth = 1000, kHeight = 500;

  protected:
    void SetUp() override;
    void TearDown() override;
    TouchDevice& Device() { return TouchDevice::Get(); }
    // The next frame: the clock advances by dt, then the interface's Update runs.
    void Frame(const qv::Ref<Game::TouchInterface>& ti, float dt = 0.05f)
    {
        Device().frame++;
        Device().deltaTime = dt;
        ti->Update();
    }
    static TarvoEngine::Touch DeviceTouch(int32_t finger, float x, float y, TarvoEngine::TouchPhase phase)
    {
        TarvoEngine::Touch t{};
        t.m_FingerId = finger;
        t.m_Position = TarvoEngine::Vector2{x, y};
        t.m_Phase = phase;
        return t;
    }

  private:
    struct Scopes;
    Scopes* m_Scopes = nullptr; // the stand-ins, from SetUp to TearDown
};
} // namespace GameTest
