/*
 * Declares the module's settings, its state between frames and the steps of a frame. The settings
 * are serialized fields with accessors, and the timings and input names are read afresh at each
 * use, so a change takes effect from the next query. ProcessFrame drives the Send and Process
 * steps, some of which pass back whether an event was used or a touch exists. The deprecated
 * members answer from the same settings or with constants.
 */
#pragma once
// The input module for touches, the mouse and named-axis navigation in one: each frame the
// selection's update, then move or submit and cancel, then touches, or the mouse when no touch is
// down. Held navigation repeats after a first delay at a fixed rate; two presses on one object less
// than 0.3 s apart count as a double click.
#include "Managed/UI/Events/PointerInputModuleBase.h"

namespace TarvoEngine::UI
{
// The private entries are settings saved with the component, the private_nonserialized ones are
// state for one run; a renamed setting also needs its string changed in the type definition.
#define TARVO_UI_STANDALONE_FIELDS(F)                                                                                  \
    F(private, qv::Ref<System::String>, m_HorizontalAxisName, QV_STR(u"Horizontal"))                                   \
    F(private, qv::Ref<System::String>, m_VerticalAxisName, QV_STR(u"Vertical"))                                       \
    F(private, qv::Ref<System::String>, m_SubmitButtonName, QV_STR(u"Submit"))                                         \
    F(private, qv::Ref<System::String>, m_CancelButtonName, QV_STR(u"Cancel"))                                         \
    F(private, float, m_MovesPerSecond, 10.0f)                                                                         \
    F(private, float, m_FirstRepeatDelay, 0.5f)                                                                        \
    F(private, bool, m_ForceModuleActive, )                                                                            \
    F(private_nonserialized, float, m_LastMoveTime, )                                                                  \
    F(private_nonserialized, TarvoEngine::Vector2, m_LastMove, )                                                       \
    F(private_nonserialized, int32_t, m_MoveRepeatCount, )                                                             \
    F(private_nonserialized, TarvoEngine::Vector2, m_PreviousMousePosition, )                                          \
    F(private_nonserialized, TarvoEngine::Vector2, m_CurrentMousePosition, )                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::GameObject>, m_FocusedObject, )
class StandaloneInputModule : public PointerInputModuleBase
{
    QV_CLASS(StandaloneInputModule, PointerInputModuleBase)
    QV_FIELDS(StandaloneInputModule, TARVO_UI_STANDALONE_FIELDS)
  public:
    static constexpr float kDoubleClickTime = 0.3f;
    // Kept for GetInputMode, which answers Mouse in every case.
    enum class InputMode : int32_t
    {
        Mouse = 0,
        Buttons = 1,
    };

    qv::Ref<System::String> get_horizontalAxis() const { return m_HorizontalAxisName; }
    void set_horizontalAxis(qv::Ref<System::String> v) { m_HorizontalAxisName = v; }
    qv::Ref<System::String> get_verticalAxis() const { return m_VerticalAxisName; }
    void set_verticalAxis(qv::Ref<System::String> v) { m_VerticalAxisName = v; }
    qv::Ref<System::String> get_submitButton() const { return m_SubmitButtonName; }
    void set_submitButton(qv::Ref<System::String> v) { m_SubmitButtonName = v; }
    qv::Ref<System::String> get_cancelButton() const { return m_CancelButtonName; }
    void set_cancelButton(qv::Ref<System::String> v) { m_CancelButtonName = v; }
    float get_inputActionsPerSecond() const { return m_MovesPerSecond; }
    // Used as a divisor: 10 gives 0.1 s between repeats, 4 gives 0.25 s. At 0 the wait becomes
    // infinite, and a held direction stops after the move that follows the first delay.
    void set_inputActionsPerSecond(float v) { m_MovesPerSecond = v; }
    float get_repeatDelay() const { return m_FirstRepeatDelay; }
    // In seconds, and used only between the first and second move of a held direction.
    void set_repeatDelay(float v) { m_FirstRepeatDelay = v; }
    bool get_forceModuleActive() const { return m_ForceModuleActive; }
    // True makes IsSupported pass without a mouse or touch screen, and WantsActivation ask for
    // control whenever the base class allows it.
    void set_forceModuleActive(bool v) { m_ForceModuleActive = v; }
    // Older name for forceModuleActive; both work on one field, so they cannot differ.
    [[deprecated("allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (TarvoUpgradable) "
                 "-> forceModuleActive")]] bool
    get_allowActivationOnMobileDevice() const
    {
        return m_ForceModuleActive;
    }
    [[deprecated("allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (TarvoUpgradable) "
                 "-> forceModuleActive")]] void
    set_allowActivationOnMobileDevice(bool v)
    {
        m_ForceModuleActive = v;
    }
    [[deprecated(
        "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.")]] InputMode
    GetInputMode() const
    {
        return InputMode::Mouse;
    }
    [[deprecated("This method is no longer checked, overriding it with return true does nothing!")]] virtual bool
    ForcesAutoSelection()
    {
        return false;
    }
    // What lay under the left mouse pointer when ProcessMouse last ran, null if nothing did; touch
    // frames leave it as it was.
    qv::Ref<TarvoEngine::GameObject> GetFocusedObject() const { return m_FocusedObject; }

    void TickModule() override;
    bool IsSupported() override;
    bool WantsActivation() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void ProcessFrame() override;

    // True while any touch exists, even one that was skipped, and ProcessFrame then leaves out the
    // mouse.
    bool ProcessTouches();
    void HandleTouchPress(qv::Ref<PointerEvent> pointer, bool pressed, bool released);
    void ProcessMouse(int32_t id = 0);
    void HandleMouseButton(qv::Ref<MouseButtonFrameData> frameData);
    bool SendUpdateToSelection();
    // A move that was sent but not used returns false, and ProcessFrame then still tries submit
    // and cancel.
    bool SendMoveToSelection();
    bool SendSubmitAndCancel();
    TarvoEngine::Vector2 ReadMoveVector();

  private:
    // The event system is paused (focus lost) on a platform whose modules then stop.
    bool LostFocus();
    // Press bookkeeping shared by touches and mouse buttons; enter/exit on press only for touches.
    void HandlePress(qv::Ref<PointerEvent> pointer, qv::Ref<TarvoEngine::GameObject> target, bool updateEnter);
    // Needs the state HandlePress left in the pointer, and clears it, so a second release sends no
    // click or end-drag.
    void HandleRelease(qv::Ref<PointerEvent> pointer, qv::Ref<TarvoEngine::GameObject> target);
};
#undef TARVO_UI_STANDALONE_FIELDS
} // namespace TarvoEngine::UI
