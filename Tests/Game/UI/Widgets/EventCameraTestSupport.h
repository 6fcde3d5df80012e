#pragma once
// The event camera's world: a screen of 1000 x 500 pixels seen straight down the z axis, the
// frame's mouse, keys, axes, typed text and touches, the real-time clock and the platform code as
// stand-ins of their internal calls, and ray casts answered by hit boxes (a screen rectangle at a
// distance on a collider's object). A probe notes every UI message its object hears as
// "<object> <message>[ <argument>]" in UiCalls().
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Managed/TarvoEngine/Input.h"
#include "Tests/Game/UI/WidgetTestSupport.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace GameTest
{
std::vector<std::string>& UiCalls();

class UiProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(UiProbe, TarvoEngine::GameBehaviour)
  public:
    void OnHover(bool on) { Note("OnHover", on ? "True" : "False"); }
    // "*" marks a press message sent while dragInProgress is set.
    void OnPress(bool on);
    // Run at each press message (a test's receiver that changes the registry).
    static std::function<void()>& PressHook();
    void OnSelect(bool on) { Note("OnSelect", on ? "True" : "False"); }
    void OnClick() { Note("OnClick", ""); }
    void OnDoubleClick() { Note("OnDoubleClick", ""); }
    void OnDrag(TarvoEngine::Vector2 delta);
    void OnDrop(qv::Ref<TarvoEngine::GameObject> dragged);
    void OnInput(qv::Ref<System::String> text) { Note("OnInput", text.IsNull() ? "" : text->ToUtf8()); }
    void OnScroll(float value) { Note("OnScroll", std::to_string(value)); }
    void OnKey(int32_t key) { Note("OnKey", std::to_string(key)); }
    void OnTooltip(bool on) { Note("OnTooltip", on ? "True" : "False"); }

  private:
    void Note(const char* message, const std::string& argument);
};

#define GAME_TEST_HIT_BOX_FIELDS(F) F(public, TarvoEngine::Vector4, rect, ) F(public, float, distance, 10.0f)
// Hit where a screen point lies inside rect (x0, y0, x1, y1, edges inside) at `distance`.
class HitBox final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(HitBox, TarvoEngine::GameBehaviour)
    QV_FIELDS(HitBox, GAME_TEST_HIT_BOX_FIELDS)
};
#undef GAME_TEST_HIT_BOX_FIELDS

struct UiDevice
{
    float now = 10.0f;
    float timeScale = 1.0f;
    TarvoEngine::Vector3 mouse{0, 0, 0};
    bool held[3] = {}, down[3] = {}, up[3] = {};
    std::set<int32_t> keysDown, keysUp, keysHeld;
    std::map<std::string, float> axes;
    std::string typed;
    std::vector<TarvoEngine::Touch> touches;
    int32_t raycasts = 0;
    static UiDevice& Get()
    {
        static UiDevice device;
        return device;
    }
};

class EventCameraFixture : public WidgetFixture
{
  public:
    static constexpr float kWidth = 1000, kHeight = 500;

  protected:
    void SetUp() override;
    void TearDown() override;
    UiDevice& Device() { return UiDevice::Get(); }
    // The platform code the game reads (1 unless set).
    void SetPlatform(int32_t platform);
    // A camera object (layer mask, depth) with its event camera, awake and started.
    qv::Ref<Game::WidgetEventCamera> MakeEventCamera(const char* name, int32_t cullingMask, float depth);
    // A box collider object on the layer with a probe and the hit rectangle.
    qv::Ref<TarvoEngine::GameObject> MakeButton(const char* name, int32_t layer, TarvoEngine::Vector4 rect,
                                                float distance = 10.0f);
    // The next frame's input edges are cleared after `Update` of the main handler.
    void Frame(const qv::Ref<Game::WidgetEventCamera>& camera, float dt = 1.0f / 60.0f);
    static void ResetEventCameraState();
    static TarvoEngine::Touch DeviceTouch(int32_t finger, float x, float y, TarvoEngine::TouchPhase phase,
                                          int32_t taps = 1);

  private:
    struct Scopes;
    Scopes* m_Scopes = nullptr;
};
} // namespace GameTest
