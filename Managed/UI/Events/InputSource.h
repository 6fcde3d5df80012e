#pragma once
// The one place the input modules read device input: each query forwards to the engine's input
// API, and a subclass may replace any of them.
#include "Managed/TarvoEngine/Input.h"
#include "Managed/UI/Events/UIBehaviourBase.h"

namespace TarvoEngine::UI
{
class InputSource : public UIBehaviourBase
{
    QV_CLASS(InputSource, UIBehaviourBase)
  public:
    InputSource() = default;
    virtual qv::Ref<System::String> GetCompositionString();
    virtual TarvoEngine::IMECompositionMode GetImeCompositionMode();
    virtual void SetImeCompositionMode(TarvoEngine::IMECompositionMode mode);
    virtual TarvoEngine::Vector2 GetCompositionCursorPos();
    virtual void SetCompositionCursorPos(TarvoEngine::Vector2 position);
    virtual bool IsMousePresent();
    virtual bool GetMouseButtonDown(int32_t button);
    virtual bool GetMouseButtonUp(int32_t button);
    virtual bool GetMouseButton(int32_t button);
    virtual TarvoEngine::Vector2 GetMousePosition();
    virtual TarvoEngine::Vector2 GetMouseScrollDelta();
    virtual bool IsTouchSupported();
    virtual int32_t GetTouchCount();
    virtual TarvoEngine::Touch GetTouch(int32_t index);
    virtual float GetAxisRaw(qv::Ref<System::String> axisName);
    virtual bool GetButtonDown(qv::Ref<System::String> buttonName);
};
} // namespace TarvoEngine::UI
