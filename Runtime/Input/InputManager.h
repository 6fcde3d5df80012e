#pragma once
// The engine's view of the input devices for the current frame: held / pressed / released keys
// (keyboard keys, mouse buttons and joystick buttons share one key-code space, 0..569), mouse
// position, movement and scroll, joystick axes, and the named virtual axes scripts read. The
// platform shell feeds it between frames; the player loop runs its per-frame steps.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>

// One touch as the shell delivers it (68 bytes, packed as the platform hands them out).
struct InputTouch
{
    int32_t fingerId;
    float position[2]; // screen pixels, origin bottom left
    float rawPosition[2];
    float positionDelta[2];
    float timeDelta;
    int32_t tapCount;
    int32_t phase; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    int32_t type;  // 0 direct, 1 indirect, 2 stylus
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};

class InputManager : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kKeyCount = 570;
    static constexpr int kMouseButton0 = 323;
    static constexpr int kJoystickRows = 12;
    static constexpr int kJoystickAxes = 28;

    explicit InputManager(MemLabel label);
    ~InputManager() override;

    void CheckConsistency() override { ResetInputAxes(); }
    void ResetDefaults() override;

    // Shell reports.
    void SetKeyState(int key, bool down);
    void SetJoystickAxis(int joystick, int axis, float value);
    float GetJoystickAxis(int joystick, int axis) const;

    // Key state; codes outside 1..569 read false.
    bool GetKey(int key) const { return TestBit(m_KeysDown, key) || TestBit(m_KeysPressed, key); }
    bool GetKeyDown(int key) const { return TestBit(m_KeysPressed, key); }
    bool GetKeyUp(int key) const { return TestBit(m_KeysReleased, key); }
    bool GetMouseButton(int button) const { return GetKey(kMouseButton0 + button); }
    bool GetAnyKey() const;

    // Axis queries by name; no match reads 0 / false.
    bool GetButton(const char* name) const;
    bool GetButtonDown(const char* name) const;
    float GetAxis(const char* name) const;
    float GetAxisRaw(const char* name) const;

    // Per-frame steps.
    void ProcessInput(float deltaTime);
    void ProcessInput();
    void ResetInputAxes();
    void InputEndFrame();

    // Mouse from touches: buttons 0..2 follow the number of active touches, the position the
    // average of the direct touches. Queues the mouse events of the display.
    void SimulateMouseFromTouches(int display, const InputTouch* touches, size_t count);

    dynamic_array<InputAxis>& GetAxes() { return m_Axes; }
    void SetDefaultAxes();

    const float* GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(float x, float y)
    {
        m_MousePosition[0] = x;
        m_MousePosition[1] = y;
    }
    const float* GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(float x, float y)
    {
        m_MouseDelta[0] = x;
        m_MouseDelta[1] = y;
    }
    const float* GetMouseScrollDelta() const { return m_MouseScrollDelta; }
    void SetMouseScrollDelta(float x, float y)
    {
        m_MouseScrollDelta[0] = x;
        m_MouseScrollDelta[1] = y;
    }
    const core::string& GetInputString() const { return m_InputString; }
    const core::string& GetCompositionString() const { return m_CompositionString; }
    // The input method's text being composed; no input method on this platform feeds it.
    void SetCompositionString(const core::string& text) { m_CompositionString = text; }
    float compositionCursorPosition[2] = {0.0f, 0.0f};
    bool textFieldHasFocus = false;
    int32_t imeCompositionMode = 0;
    bool GetShouldQuit() const { return m_QuitRequested[0]; }
    void SetShouldQuit(bool quit) { m_QuitRequested[0] = m_QuitRequested[1] = quit; }

    // Serialized form, version 2: "m_Axes". Data of version 1 or older gets the Submit and Cancel
    // axes appended.
    static const char* GetTypeString() { return "InputManager"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    static constexpr int kKeyWords = (kKeyCount + 31) / 32;
    static bool TestBit(const uint32_t* bits, int key)
    {
        return key > 0 && key < kKeyCount && (bits[key >> 5] & (1u << (key & 31))) != 0;
    }
    static void SetBit(uint32_t* bits, int key, bool value)
    {
        if (value)
            bits[key >> 5] |= 1u << (key & 31);
        else
            bits[key >> 5] &= ~(1u << (key & 31));
    }
    void AppendSubmitAndCancelAxes();

    dynamic_array<InputAxis> m_Axes;
    uint32_t m_KeysDown[kKeyWords];
    uint32_t m_KeysPressed[kKeyWords];
    uint32_t m_KeysReleased[kKeyWords];
    float m_MouseDelta[2];
    float m_MouseScrollDelta[2];
    float m_MousePosition[2];
    float m_Joysticks[kJoystickRows][kJoystickAxes];
    core::string m_InputString;
    core::string m_CompositionString;
    bool m_QuitRequested[2];
    // Touch-simulated mouse: active touches and the average position of the previous call.
    int m_PreviousTouchCount = 0;
    float m_PreviousTouchPosition[2] = {0.0f, 0.0f};
    // Buttons 0 and 1 as the last queued mouse events saw them.
    bool m_PreviousMouseEventButtons[2];
};

InputManager& GetInputManager();
InputManager* GetInputManagerPtr();
// Completes the InputManager class registered by the native class list (a class list of the
// registration unit; test suites name it with AddSuiteClassList).
void RegisterClass_InputManager();

// Key names ("space", "left ctrl", "joystick 3 button 4"...) and key codes. Unknown and empty
// names give 0; codes outside 0..569 give the empty name.
int StringToKeyCode(const char* name);
const char* KeyCodeToString(int code);
