/*
 * Turns input into UI events for the event system. TickModule samples the mouse, WantsActivation
 * uses that sample and the other inputs to ask for control, and ProcessFrame does the work of a
 * frame. Navigation goes to the selected object, and a used event stops the later navigation steps
 * but not the pointers. Touches and mouse buttons meet in HandlePress and HandleRelease, which
 * keep their state in the PointerEvent between frames, so a release relies on what the press
 * stored there.
 */
#include "Managed/UI/Events/StandaloneInputModule.h"

#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/UI/Events/EventDispatch.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(TarvoEngine::UI::StandaloneInputModule, "TarvoEngine.UI", "StandaloneInputModule")
{
    // These strings have to match the field names in the header; the fields left out here are the
    // ones declared nonserialized there.
    for (const char* field : {"m_HorizontalAxisName", "m_VerticalAxisName", "m_SubmitButtonName", "m_CancelButtonName",
                              "m_MovesPerSecond", "m_FirstRepeatDelay", "m_ForceModuleActive"})
        t.FieldAttr(field, &TarvoEngine::SerializeField::s_Type);
    t.FieldAttr("m_ForceModuleActive", &TarvoEngine::Serialization::FormerlySerializedAsAttribute::s_Type,
                "m_AllowActivationOnMobileDevice");
}

namespace TarvoEngine::UI
{
using TarvoEngine::GameObject;
using TarvoEngine::Mathf;
using TarvoEngine::Vector2;

bool StandaloneInputModule::LostFocus()
{
    qv::Ref<EventSystem> system = GetEventSystem();
    if (system == nullptr || !system->IsPaused())
        return false;
    const auto family = static_cast<int32_t>(TarvoEngine::SystemInfo::get_operatingSystemFamily());
    return family == 2 || family == 3 || family == 1;
}

void StandaloneInputModule::TickModule()
{
    if (LostFocus())
        return;
    // The old position must be saved before the new one is read; the other way round the
    // difference would be zero and WantsActivation would never see the mouse move.
    m_PreviousMousePosition = m_CurrentMousePosition;
    m_CurrentMousePosition = GetInput()->GetMousePosition();
}

bool StandaloneInputModule::IsSupported()
{
    return m_ForceModuleActive || GetInput()->IsMousePresent() || GetInput()->IsTouchSupported();
}

bool StandaloneInputModule::WantsActivation()
{
    if (!PointerInputModuleBase::WantsActivation())
        return false;
    qv::Ref<InputSource> input = GetInput();
    // Every query runs, in this order, whatever the earlier ones said.
    bool wants = m_ForceModuleActive;
    wants |= input->GetButtonDown(m_SubmitButtonName);
    wants |= input->GetButtonDown(m_CancelButtonName);
    wants |= !Mathf::Approximately(input->GetAxisRaw(m_HorizontalAxisName), 0.0f);
    wants |= !Mathf::Approximately(input->GetAxisRaw(m_VerticalAxisName), 0.0f);
    wants |= (m_CurrentMousePosition - m_PreviousMousePosition).get_sqrMagnitude() > 0.0f;
    wants |= input->GetMouseButtonDown(0);
    wants |= input->GetTouchCount() > 0;
    return wants;
}

void StandaloneInputModule::OnActivate()
{
    if (LostFocus())
        return;
    // Both samples restart at the present position, which discards movement from before the
    // activation.
    m_CurrentMousePosition = GetInput()->GetMousePosition();
    m_PreviousMousePosition = GetInput()->GetMousePosition();
    qv::Ref<EventSystem> system = GetEventSystem();
    qv::Ref<GameObject> selected = system->get_currentSelectedGameObject();
    if (selected == nullptr)
        selected = system->get_firstSelectedGameObject();
    system->SelectObject(selected, GetUIEventData());
}

void StandaloneInputModule::OnDeactivate()
{
    ClearPointersAndSelection();
}

void StandaloneInputModule::ProcessFrame()
{
    if (LostFocus())
        return;
    bool used = SendUpdateToSelection();
    if (GetEventSystem()->get_sendNavigationEvents())
    {
        if (!used)
            used = SendMoveToSelection();
        if (!used)
            SendSubmitAndCancel();
    }
    // Touches are processed whether or not navigation was used; the mouse gets its turn only when
    // ProcessTouches returns false.
    if (!ProcessTouches() && GetInput()->IsMousePresent())
        ProcessMouse();
}

bool StandaloneInputModule::SendUpdateToSelection()
{
    qv::Ref<GameObject> selected = GetEventSystem()->get_currentSelectedGameObject();
    if (selected == nullptr)
        return false;
    qv::Ref<UIEventData> e = GetUIEventData();
    EventDispatch::Execute(selected, e, EventDispatch::UpdateSelectedCall());
    return e->IsUsed();
}

Vector2 StandaloneInputModule::ReadMoveVector()
{
    qv::Ref<InputSource> input = GetInput();
    Vector2 m(input->GetAxisRaw(m_HorizontalAxisName), input->GetAxisRaw(m_VerticalAxisName));
    // On the frame of a press a partial value becomes a full step: -0.2 turns into -1, while 0
    // stays 0.
    if (input->GetButtonDown(m_HorizontalAxisName))
        m.x = m.x < 0.0f ? -1.0f : (m.x > 0.0f ? 1.0f : m.x);
    if (input->GetButtonDown(m_VerticalAxisName))
        m.y = m.y < 0.0f ? -1.0f : (m.y > 0.0f ? 1.0f : m.y);
    return m;
}

bool StandaloneInputModule::SendMoveToSelection()
{
    const float now = TarvoEngine::Time::get_unscaledTime();
    const Vector2 m = ReadMoveVector();
    if (Mathf::Approximately(m.x, 0.0f) && Mathf::Approximately(m.y, 0.0f))
    {
        // Letting go resets the count, so the next press in the same direction gets the first
        // delay again; m_LastMove is kept.
        m_MoveRepeatCount = 0;
        return false;
    }
    qv::Ref<InputSource> input = GetInput();
    const bool fresh = input->GetButtonDown(m_HorizontalAxisName) || input->GetButtonDown(m_VerticalAxisName);
    // A positive dot product means less than 90 degrees from the last move: (1, 0) after (1, 1) is
    // the same direction, (0, 1) after (1, 0) is not.
    const bool same = Vector2::Dot(m, m_LastMove) > 0.0f;
    // With the defaults, a press at 10.0 s moves at once and sets the count to 1; held on, it
    // moves again after 10.5 s, and from then on, with the count at 2 or more, 0.1 s after the
    // previous move.
    if (!fresh)
    {
        // Timings as loaded: a NaN wait never passes, so only a fresh button-down moves.
        const float wait = same && m_MoveRepeatCount == 1 ? m_FirstRepeatDelay : 1.0f / m_MovesPerSecond;
        if (!(now > m_LastMoveTime + wait))
            return false;
    }
    qv::Ref<MoveEventData> e = GetMoveEventData(m.x, m.y, kDefaultDeadZone);
    if (e->GetMoveDirection() == NavDirection::None)
        m_MoveRepeatCount = 0;
    else
    {
        EventDispatch::Execute(GetEventSystem()->get_currentSelectedGameObject(), e, EventDispatch::MoveCall());
        // A turn restarts the count, which the increment below brings to 1, so a new held
        // direction also begins with the first delay.
        if (!same)
            m_MoveRepeatCount = 0;
        ++m_MoveRepeatCount;
        m_LastMoveTime = now;
        m_LastMove = m;
    }
    return e->IsUsed();
}

bool StandaloneInputModule::SendSubmitAndCancel()
{
    qv::Ref<EventSystem> system = GetEventSystem();
    if (system->get_currentSelectedGameObject() == nullptr)
        return false;
    qv::Ref<UIEventData> e = GetUIEventData();
    qv::Ref<InputSource> input = GetInput();
    if (input->GetButtonDown(m_SubmitButtonName))
        EventDispatch::Execute(system->get_currentSelectedGameObject(), e, EventDispatch::SubmitCall());
    // The selection is read again, since the submit handler may have changed it; both calls share
    // one event, so use by either shows in the result.
    if (input->GetButtonDown(m_CancelButtonName))
        EventDispatch::Execute(system->get_currentSelectedGameObject(), e, EventDispatch::CancelCall());
    return e->IsUsed();
}

bool StandaloneInputModule::ProcessTouches()
{
    qv::Ref<InputSource> input = GetInput();
    for (int32_t i = 0; i < input->GetTouchCount(); ++i)
    {
        const TarvoEngine::Touch touch = input->GetTouch(i);
        // Indirect touches are skipped here but still counted in the return value, so they too
        // keep the mouse from being processed.
        if (touch.m_Type == TarvoEngine::TouchType::Indirect)
            continue;
        bool pressed = false;
        bool released = false;
        qv::Ref<PointerEvent> pointer = GetTouchPointer(touch, pressed, released);
        HandleTouchPress(pointer, pressed, released);
        if (!released)
        {
            HandleMove(pointer);
            HandleDrag(pointer);
        }
        else
            RemovePointer(pointer);
    }
    return input->GetTouchCount() > 0;
}

void StandaloneInputModule::HandlePress(qv::Ref<PointerEvent> pointer, qv::Ref<GameObject> target, bool updateEnter)
{
    pointer->m_ClickEligible = true;
    pointer->m_Delta = Vector2();
    pointer->m_IsDragging = false;
    pointer->m_UseDragThreshold = true;
    pointer->m_PressPosition = pointer->m_Position;
    pointer->m_PressRaycast = pointer->m_CurrentRaycast;
    DeselectIfPressedElsewhere(target, pointer);
    if (updateEnter && pointer->m_EnteredObject != target)
    {
        UpdateEnterAndExit(pointer, target);
        pointer->m_EnteredObject = target;
    }
    // The object that took the pointer-down counts as pressed; if none did, the click receiver
    // does, so that a plain click target still gets its click.
    qv::Ref<GameObject> pressed = EventDispatch::ExecuteUpHierarchy(target, pointer, EventDispatch::PointerDownCall());
    if (pressed == nullptr)
        pressed = EventDispatch::FindReceiverObject<IPointerClickReceiver>(target);
    const float now = TarvoEngine::Time::get_unscaledTime();
    if (pressed == pointer->GetLastPressedObject())
    {
        // Counts presses on one object: at 1.0, 1.2 and 1.6 s the count is 1, 2, 1, as the last
        // gap of 0.4 s is not below kDoubleClickTime.
        pointer->m_ClickCount = now - pointer->m_ClickTime < kDoubleClickTime ? pointer->m_ClickCount + 1 : 1;
        pointer->m_ClickTime = now;
    }
    else
        pointer->m_ClickCount = 1;
    pointer->SetPressedObject(pressed);
    pointer->m_RawPressedObject = target;
    pointer->m_ClickTime = now;
    // Finds who would be dragged and tells it so; m_IsDragging stays false, as a press alone
    // starts no drag.
    pointer->m_DraggedObject = EventDispatch::FindReceiverObject<IDragReceiver>(target);
    if (pointer->m_DraggedObject != nullptr)
        EventDispatch::Execute(pointer->m_DraggedObject, pointer, EventDispatch::PotentialDragCall());
}

void StandaloneInputModule::HandleRelease(qv::Ref<PointerEvent> pointer, qv::Ref<GameObject> target)
{
    EventDispatch::Execute(pointer->GetPressedObject(), pointer, EventDispatch::PointerUpCall());
    // A click needs the release to find the same receiver that was pressed: down on A and up over
    // B gives no click. A drop is tried only when no click was sent.
    qv::Ref<GameObject> clickHandler = EventDispatch::FindReceiverObject<IPointerClickReceiver>(target);
    if (pointer->GetPressedObject() == clickHandler && pointer->m_ClickEligible)
        EventDispatch::Execute(pointer->GetPressedObject(), pointer, EventDispatch::PointerClickCall());
    else if (pointer->m_DraggedObject != nullptr && pointer->m_IsDragging)
        EventDispatch::ExecuteUpHierarchy(target, pointer, EventDispatch::DropCall());
    pointer->m_ClickEligible = false;
    pointer->SetPressedObject(nullptr);
    pointer->m_RawPressedObject = nullptr;
    // The drag fields are cleared last, because the end-drag call still needs them; its handler
    // already finds the pressed object cleared.
    if (pointer->m_DraggedObject != nullptr && pointer->m_IsDragging)
        EventDispatch::Execute(pointer->m_DraggedObject, pointer, EventDispatch::EndDragCall());
    pointer->m_IsDragging = false;
    pointer->m_DraggedObject = nullptr;
}

void StandaloneInputModule::HandleTouchPress(qv::Ref<PointerEvent> pointer, bool pressed, bool released)
{
    qv::Ref<GameObject> target = pointer->m_CurrentRaycast.m_GameObject;
    if (pressed)
        HandlePress(pointer, target, true);
    if (released)
    {
        HandleRelease(pointer, target);
        // The exit call starts from m_EnteredObject, so the field can be cleared only afterwards.
        EventDispatch::ExecuteUpHierarchy(pointer->m_EnteredObject, pointer, EventDispatch::PointerExitCall());
        pointer->m_EnteredObject = nullptr;
    }
}

void StandaloneInputModule::HandleMouseButton(qv::Ref<MouseButtonFrameData> frameData)
{
    qv::Ref<PointerEvent> pointer = frameData->m_Pointer;
    qv::Ref<GameObject> target = pointer->m_CurrentRaycast.m_GameObject;
    if (frameData->WasPressedThisFrame())
        HandlePress(pointer, target, false);
    if (frameData->WasReleasedThisFrame())
    {
        HandleRelease(pointer, target);
        if (target != pointer->m_EnteredObject)
        {
            // Sets the hover to nothing first and then to the target, so the old object is left
            // before the new one is entered.
            UpdateEnterAndExit(pointer, nullptr);
            UpdateEnterAndExit(pointer, target);
        }
    }
}

void StandaloneInputModule::ProcessMouse(int32_t id)
{
    qv::Ref<MouseButtonsState> state = GetMouseState(id);
    qv::Ref<MouseButtonFrameData> left = state->GetButton(PointerButton::Left)->m_FrameData;
    m_FocusedObject = left->m_Pointer->m_CurrentRaycast.m_GameObject;
    HandleMouseButton(left);
    // Only the left button's pointer drives movement and scrolling; the right and middle ones
    // handle just presses, releases and drags.
    HandleMove(left->m_Pointer);
    HandleDrag(left->m_Pointer);
    qv::Ref<MouseButtonFrameData> right = state->GetButton(PointerButton::Right)->m_FrameData;
    HandleMouseButton(right);
    HandleDrag(right->m_Pointer);
    qv::Ref<MouseButtonFrameData> middle = state->GetButton(PointerButton::Middle)->m_FrameData;
    HandleMouseButton(middle);
    HandleDrag(middle->m_Pointer);
    if (!Mathf::Approximately(left->m_Pointer->m_ScrollDelta.get_sqrMagnitude(), 0.0f))
    {
        qv::Ref<GameObject> handler =
            EventDispatch::FindReceiverObject<IScrollReceiver>(left->m_Pointer->m_CurrentRaycast.m_GameObject);
        EventDispatch::ExecuteUpHierarchy(handler, left->m_Pointer, EventDispatch::ScrollCall());
    }
}
} // namespace TarvoEngine::UI
