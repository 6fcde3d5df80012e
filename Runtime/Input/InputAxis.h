#pragma once
// One named virtual control of the input manager: two buttons driving a value in [-1, 1] (with
// sensitivity, gravity and snap), a mouse movement, or a joystick axis with a dead zone. Several
// axes may share a name; the manager's queries combine them.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

class InputManager;

enum InputAxisType : int32_t
{
    kInputAxisKeyOrMouseButton = 0,
    kInputAxisMouseMovement = 1,
    kInputAxisJoystick = 2,
};

class InputAxis
{
  public:
    InputAxis();
    explicit InputAxis(const char* name);

    // Advances the axis by one frame of `dt` seconds against the manager's key and device state.
    void Update(const InputManager& input, float dt);

    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name);
    uint32_t GetNameHash() const { return m_NameHash; }
    float GetValue() const { return m_Value; }
    float GetRawValue() const { return m_RawValue; }
    void ResetValue()
    {
        m_Value = 0.0f;
        m_RawValue = 0.0f;
    }

    // Serialized form, version 3: names, buttons as key names, gravity, dead, sensitivity, snap,
    // invert, (align), type, axis, joyNum.
    static const char* GetTypeString() { return "InputAxis"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    core::string descriptiveName;
    core::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kInputAxisKeyOrMouseButton;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

  private:
    core::string m_Name;
    uint32_t m_NameHash;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
};
