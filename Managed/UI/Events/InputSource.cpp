/*
 * Holds no state of its own: every answer is whatever the static Input class reports at the moment
 * of the call. Modules reach these methods through the instance that InputModuleBase::GetInput
 * returns, which is why they are instance methods over a static API.
 */
#include "Managed/UI/Events/InputSource.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(TarvoEngine::UI::InputSource, "TarvoEngine.UI", "InputSource") {}

namespace TarvoEngine::UI
{
using TarvoEngine::Input;

qv::Ref<System::String> InputSource::GetCompositionString()
{
    return Input::get_compositionString();
}
TarvoEngine::IMECompositionMode InputSource::GetImeCompositionMode()
{
    return Input::get_imeCompositionMode();
}
// The mode is stored in the static Input class, so a change made through one source is seen by
// every other source that forwards here.
void InputSource::SetImeCompositionMode(TarvoEngine::IMECompositionMode mode)
{
    Input::set_imeCompositionMode(mode);
}
TarvoEngine::Vector2 InputSource::GetCompositionCursorPos()
{
    return Input::get_compositionCursorPos();
}
void InputSource::SetCompositionCursorPos(TarvoEngine::Vector2 position)
{
    Input::set_compositionCursorPos(position);
}
bool InputSource::IsMousePresent()
{
    return Input::get_mousePresent();
}
// PointerInputModuleBase reads this together with GetMouseButtonUp and treats both being true as a
// press and release in one frame, so an override must allow that combination.
bool InputSource::GetMouseButtonDown(int32_t button)
{
    return Input::GetMouseButtonDown(button);
}
bool InputSource::GetMouseButtonUp(int32_t button)
{
    return Input::GetMouseButtonUp(button);
}
bool InputSource::GetMouseButton(int32_t button)
{
    return Input::GetMouseButton(button);
}
TarvoEngine::Vector2 InputSource::GetMousePosition()
{
    // The engine reports three components; z is dropped because pointer records work with
    // two-dimensional positions.
    const TarvoEngine::Vector3 p = Input::get_mousePosition();
    return TarvoEngine::Vector2(p.x, p.y);
}
TarvoEngine::Vector2 InputSource::GetMouseScrollDelta()
{
    return Input::get_mouseScrollDelta();
}
bool InputSource::IsTouchSupported()
{
    return Input::get_touchSupported();
}
int32_t InputSource::GetTouchCount()
{
    return Input::get_touchCount();
}
TarvoEngine::Touch InputSource::GetTouch(int32_t index)
{
    return Input::GetTouch(index);
}
float InputSource::GetAxisRaw(qv::Ref<System::String> axisName)
{
    return Input::GetAxisRaw(axisName);
}
bool InputSource::GetButtonDown(qv::Ref<System::String> buttonName)
{
    return Input::GetButtonDown(buttonName);
}
} // namespace TarvoEngine::UI
