#pragma once
// The base of the modules that drive pointers: one record per pointer id for the module's life,
// touches and the mouse turned into those records each frame, the mouse buttons' frame states, and
// the move (enter/exit) and drag processing both subclasses share.
#include "Managed/UI/Events/InputModuleBase.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"

namespace TarvoEngine::UI
{
#define TARVO_UI_FRAME_DATA_FIELDS(F)                                                                                  \
    F(public, ButtonFrameState, m_FrameState, )                                                                        \
    F(public, qv::Ref<PointerEvent>, m_Pointer, )
class MouseButtonFrameData : public System::Object
{
    QV_CLASS(MouseButtonFrameData, System::Object)
    QV_FIELDS(MouseButtonFrameData, TARVO_UI_FRAME_DATA_FIELDS)
  public:
    bool WasPressedThisFrame() const
    {
        return m_FrameState == ButtonFrameState::Pressed || m_FrameState == ButtonFrameState::PressedAndReleased;
    }
    bool WasReleasedThisFrame() const
    {
        return m_FrameState == ButtonFrameState::Released || m_FrameState == ButtonFrameState::PressedAndReleased;
    }
};
#undef TARVO_UI_FRAME_DATA_FIELDS

#define TARVO_UI_TRACKED_BUTTON_FIELDS(F)                                                                              \
    F(public, PointerButton, m_Button, PointerButton::Left)                                                            \
    F(public, qv::Ref<MouseButtonFrameData>, m_FrameData, )
class TrackedMouseButton : public System::Object
{
    QV_CLASS(TrackedMouseButton, System::Object)
    QV_FIELDS(TrackedMouseButton, TARVO_UI_TRACKED_BUTTON_FIELDS)
};
#undef TARVO_UI_TRACKED_BUTTON_FIELDS

using TrackedButtonList = System::Collections::Generic::List<qv::Ref<TrackedMouseButton>>;
#define TARVO_UI_BUTTONS_STATE_FIELDS(F) F(private, qv::Ref<TrackedButtonList>, m_Buttons, qv::New<TrackedButtonList>())
class MouseButtonsState : public System::Object
{
    QV_CLASS(MouseButtonsState, System::Object)
    QV_FIELDS(MouseButtonsState, TARVO_UI_BUTTONS_STATE_FIELDS)
  public:
    // The button's entry, appended when missing.
    qv::Ref<TrackedMouseButton> GetButton(PointerButton button);
    void SetButton(PointerButton button, ButtonFrameState state, qv::Ref<PointerEvent> pointer);
};
#undef TARVO_UI_BUTTONS_STATE_FIELDS

using PointerTable = System::Collections::Generic::Dictionary<int32_t, qv::Ref<PointerEvent>>;
#define TARVO_UI_POINTER_MODULE_FIELDS(F)                                                                              \
    F(protected_nonserialized, qv::Ref<PointerTable>, m_Pointers, qv::New<PointerTable>())                             \
    F(private_nonserialized, qv::Ref<MouseButtonsState>, m_MouseState, qv::New<MouseButtonsState>())
class PointerInputModuleBase : public InputModuleBase
{
    QV_CLASS(PointerInputModuleBase, InputModuleBase)
    QV_FIELDS(PointerInputModuleBase, TARVO_UI_POINTER_MODULE_FIELDS)
  public:
    static constexpr int32_t kLeftMousePointerId = -1;
    static constexpr int32_t kRightMousePointerId = -2;
    static constexpr int32_t kMiddleMousePointerId = -3;

    // True only when this call made the record.
    bool GetPointer(int32_t id, qv::Ref<PointerEvent>& pointer, bool create);
    void RemovePointer(qv::Ref<PointerEvent> pointer);
    // The touch's record updated for this frame: a touch seen for the first time counts as pressed.
    qv::Ref<PointerEvent> GetTouchPointer(TarvoEngine::Touch touch, bool& pressed, bool& released);
    static void CopyPointerState(qv::Ref<PointerEvent> from, qv::Ref<PointerEvent> to);
    ButtonFrameState ButtonFrameStateOf(int32_t button);
    virtual qv::Ref<MouseButtonsState> GetMouseState() { return GetMouseState(0); }
    virtual qv::Ref<MouseButtonsState> GetMouseState(int32_t id);
    qv::Ref<PointerEvent> GetLastPointer(int32_t id);
    // Squared in float: a stored threshold of any size neither overflows nor wraps.
    static bool ShouldBeginDrag(TarvoEngine::Vector2 pressPosition, TarvoEngine::Vector2 position, float threshold,
                                bool useThreshold);
    virtual void HandleMove(qv::Ref<PointerEvent> pointer);
    virtual void HandleDrag(qv::Ref<PointerEvent> pointer);
    bool IsPointerOverObject(int32_t pointerId) override;
    void ClearPointersAndSelection();
    void DeselectIfPressedElsewhere(qv::Ref<TarvoEngine::GameObject> pressed, qv::Ref<UIEventData> eventData);
    qv::Ref<System::String> ToString() override;

  protected:
    // The record's hit for this frame from every raycaster.
    void RaycastPointer(qv::Ref<PointerEvent> pointer);
};
#undef TARVO_UI_POINTER_MODULE_FIELDS
} // namespace TarvoEngine::UI
