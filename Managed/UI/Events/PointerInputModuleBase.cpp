/*
 * Turns touches and the mouse into pointer records kept by id, then drives hover and drag events
 * from them. GetTouchPointer and GetMouseState refresh a record's position, delta and raycast;
 * HandleMove and HandleDrag act on what they stored, so the refresh has to come first. The table
 * of records, the raycast list and the mouse button state are reused between calls, which makes
 * returned objects live views rather than snapshots. Raycasting needs an event system, so these
 * paths assume the module has been enabled beside one.
 */
#include "Managed/UI/Events/PointerInputModuleBase.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Managed/UI/Events/EventDispatch.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(TarvoEngine::UI::MouseButtonFrameData, "TarvoEngine.UI", "MouseButtonFrameData") {}
QV_DEFINE_TYPE(TarvoEngine::UI::TrackedMouseButton, "TarvoEngine.UI", "TrackedMouseButton") {}
QV_DEFINE_TYPE(TarvoEngine::UI::MouseButtonsState, "TarvoEngine.UI", "MouseButtonsState") {}
QV_DEFINE_ABSTRACT_TYPE(TarvoEngine::UI::PointerInputModuleBase, "TarvoEngine.UI", "PointerInputModuleBase") {}

namespace TarvoEngine::UI
{
using TarvoEngine::GameObject;
using TarvoEngine::Vector2;

namespace
{
// Asked anew at each use. While the cursor is locked the mouse position is parked, hover has no
// target and drags do not advance.
bool CursorLocked()
{
    return TarvoEngine::Cursor::get_lockState() == TarvoEngine::CursorLockMode::Locked;
}
} // namespace

// A linear search is enough for a handful of buttons, and appending only after it fails keeps one
// entry per button.
qv::Ref<TrackedMouseButton> MouseButtonsState::GetButton(PointerButton button)
{
    for (int32_t i = 0; i < m_Buttons->Count(); ++i)
        if ((*m_Buttons)[i]->m_Button == button)
            return (*m_Buttons)[i];
    qv::Ref<TrackedMouseButton> tracked = qv::New<TrackedMouseButton>();
    tracked->m_Button = button;
    tracked->m_FrameData = qv::New<MouseButtonFrameData>();
    m_Buttons->Add(tracked);
    return tracked;
}

// Overwrites the existing entry in place, so a state object obtained earlier shows the new values
// too.
void MouseButtonsState::SetButton(PointerButton button, ButtonFrameState state, qv::Ref<PointerEvent> pointer)
{
    qv::Ref<MouseButtonFrameData> data = GetButton(button)->m_FrameData;
    data->m_FrameState = state;
    data->m_Pointer = pointer;
}

// False does not mean failure: a record that already existed is also returned with false. Test the
// pointer for null to learn whether one was found.
bool PointerInputModuleBase::GetPointer(int32_t id, qv::Ref<PointerEvent>& pointer, bool create)
{
    if (m_Pointers->TryGetValue(id, pointer))
        return false;
    if (!create)
    {
        pointer = nullptr;
        return false;
    }
    pointer = qv::New<PointerEvent>(GetEventSystem());
    pointer->m_PointerId = id;
    m_Pointers->Add(id, pointer);
    return true;
}

// Removal goes by the id stored in the record, so m_PointerId must not change while the record is
// in the table.
void PointerInputModuleBase::RemovePointer(qv::Ref<PointerEvent> pointer)
{
    m_Pointers->Remove(pointer->m_PointerId);
}

void PointerInputModuleBase::RaycastPointer(qv::Ref<PointerEvent> pointer)
{
    GetEventSystem()->RaycastAllRaycasters(pointer, m_RaycastResults);
    // The winning hit is stored in the record before the shared list is cleared for the next
    // pointer.
    pointer->m_CurrentRaycast = FirstValidRaycast(m_RaycastResults);
    m_RaycastResults->Clear();
}

qv::Ref<PointerEvent> PointerInputModuleBase::GetTouchPointer(TarvoEngine::Touch touch, bool& pressed, bool& released)
{
    qv::Ref<PointerEvent> pointer;
    const bool created = GetPointer(touch.m_FingerId, pointer, true);
    pointer->ClearUsed();
    // A new record counts as a press even if the Began phase was never seen, so a touch picked up
    // midway still starts properly.
    pressed = created || touch.m_Phase == TarvoEngine::TouchPhase::Began;
    released = touch.m_Phase == TarvoEngine::TouchPhase::Canceled || touch.m_Phase == TarvoEngine::TouchPhase::Ended;
    if (created)
        pointer->m_Position = touch.m_Position;
    // The delta must be taken before the position is overwritten. A held touch going from (10, 20)
    // to (13, 24) gives (3, 4); a press gives zero, so a reused finger id does not report a jump
    // from its old place.
    pointer->m_Delta = pressed ? Vector2() : touch.m_Position - pointer->m_Position;
    pointer->m_Position = touch.m_Position;
    pointer->m_Button = PointerButton::Left;
    RaycastPointer(pointer);
    return pointer;
}

// Id, button, press and drag state are not copied, so each mouse button keeps its own press and
// drag while sharing the position and hit.
void PointerInputModuleBase::CopyPointerState(qv::Ref<PointerEvent> from, qv::Ref<PointerEvent> to)
{
    to->m_Position = from->m_Position;
    to->m_Delta = from->m_Delta;
    to->m_ScrollDelta = from->m_ScrollDelta;
    to->m_CurrentRaycast = from->m_CurrentRaycast;
    to->m_EnteredObject = from->m_EnteredObject;
}

ButtonFrameState PointerInputModuleBase::ButtonFrameStateOf(int32_t button)
{
    qv::Ref<InputSource> input = GetInput();
    const bool down = input->GetMouseButtonDown(button);
    const bool up = input->GetMouseButtonUp(button);
    // The combined case is tested first; otherwise a click that starts and ends within one frame
    // would be reported as a press alone.
    if (down && up)
        return ButtonFrameState::PressedAndReleased;
    if (down)
        return ButtonFrameState::Pressed;
    if (up)
        return ButtonFrameState::Released;
    return ButtonFrameState::NotChanged;
}

// The argument is not used: the same state object is refreshed and returned for any id.
qv::Ref<MouseButtonsState> PointerInputModuleBase::GetMouseState(int32_t)
{
    qv::Ref<PointerEvent> left;
    const bool created = GetPointer(kLeftMousePointerId, left, true);
    left->ClearUsed();
    qv::Ref<InputSource> input = GetInput();
    // Seeding a new record with the current position makes its first delta zero instead of the
    // distance from the origin.
    if (created)
        left->m_Position = input->GetMousePosition();
    const Vector2 p = input->GetMousePosition();
    if (CursorLocked())
    {
        // A locked cursor is placed at (-1, -1) with no movement.
        left->m_Position = Vector2(-1.0f, -1.0f);
        left->m_Delta = Vector2();
    }
    else
    {
        left->m_Delta = p - left->m_Position;
        left->m_Position = p;
    }
    left->m_ScrollDelta = input->GetMouseScrollDelta();
    left->m_Button = PointerButton::Left;
    RaycastPointer(left);
    qv::Ref<PointerEvent> right;
    GetPointer(kRightMousePointerId, right, true);
    // One raycast serves all three buttons, so the copying has to follow RaycastPointer on the
    // left record.
    CopyPointerState(left, right);
    right->m_Button = PointerButton::Right;
    qv::Ref<PointerEvent> middle;
    GetPointer(kMiddleMousePointerId, middle, true);
    CopyPointerState(left, middle);
    middle->m_Button = PointerButton::Middle;
    m_MouseState->SetButton(PointerButton::Left, ButtonFrameStateOf(0), left);
    m_MouseState->SetButton(PointerButton::Right, ButtonFrameStateOf(1), right);
    m_MouseState->SetButton(PointerButton::Middle, ButtonFrameStateOf(2), middle);
    return m_MouseState;
}

// Never creates a record; an unknown id gives null.
qv::Ref<PointerEvent> PointerInputModuleBase::GetLastPointer(int32_t id)
{
    qv::Ref<PointerEvent> pointer;
    GetPointer(id, pointer, false);
    return pointer;
}

bool PointerInputModuleBase::ShouldBeginDrag(Vector2 pressPosition, Vector2 position, float threshold,
                                             bool useThreshold)
{
    if (!useThreshold)
        return true;
    // The limit itself counts as a drag: with a threshold of 10, moving from (100, 100) to (106,
    // 108) gives 36 + 64 = 100, which is enough.
    return (pressPosition - position).get_sqrMagnitude() >= threshold * threshold;
}

void PointerInputModuleBase::HandleMove(qv::Ref<PointerEvent> pointer)
{
    // A null target makes UpdateEnterAndExit send exits for everything hovered, so locking the
    // cursor ends the hover.
    qv::Ref<GameObject> target = CursorLocked() ? nullptr : pointer->m_CurrentRaycast.m_GameObject;
    UpdateEnterAndExit(pointer, target);
}

void PointerInputModuleBase::HandleDrag(qv::Ref<PointerEvent> pointer)
{
    if (!pointer->IsPointerMoving() || CursorLocked() || pointer->m_DraggedObject == nullptr)
        return;
    if (!pointer->m_IsDragging)
    {
        // The stored threshold as float, squared in float.
        const float threshold = static_cast<float>(GetEventSystem()->get_pixelDragThreshold());
        // Until the threshold is reached nothing is sent and the press stays intact, so small
        // movements can still end as a click.
        if (!ShouldBeginDrag(pointer->m_PressPosition, pointer->m_Position, threshold, pointer->m_UseDragThreshold))
            return;
        EventDispatch::Execute(pointer->m_DraggedObject, pointer, EventDispatch::BeginDragCall());
        // The flag lasts beyond this call, so the threshold is not tested again and the drag goes
        // on even if the pointer returns to where it was pressed.
        pointer->m_IsDragging = true;
    }
    // When another object takes the drag, such as a scroll area around a pressed button, the press
    // is ended with a pointer-up and loses its click. An object that is both pressed and dragged
    // keeps its press.
    if (pointer->GetPressedObject() != pointer->m_DraggedObject)
    {
        EventDispatch::Execute(pointer->GetPressedObject(), pointer, EventDispatch::PointerUpCall());
        pointer->m_ClickEligible = false;
        pointer->SetPressedObject(nullptr);
        pointer->m_RawPressedObject = nullptr;
    }
    EventDispatch::Execute(pointer->m_DraggedObject, pointer, EventDispatch::DragCall());
}

bool PointerInputModuleBase::IsPointerOverObject(int32_t pointerId)
{
    qv::Ref<PointerEvent> pointer = GetLastPointer(pointerId);
    // Reports the hover left by the last enter and exit update; no new raycast is made.
    return pointer != nullptr && pointer->m_EnteredObject != nullptr;
}

void PointerInputModuleBase::ClearPointersAndSelection()
{
    qv::Ref<UIEventData> e = GetUIEventData();
    // Exit events may run receivers that touch the table: walk a copy of its records.
    qv::Ref<System::Collections::Generic::List<qv::Ref<PointerEvent>>> records =
        qv::New<System::Collections::Generic::List<qv::Ref<PointerEvent>>>();
    m_Pointers->ForEach([&](int32_t, qv::Ref<PointerEvent> record) { records->Add(record); });
    for (int32_t i = 0; i < records->Count(); ++i)
        UpdateEnterAndExit((*records)[i], nullptr);
    // The table is emptied only after the exits, so receivers can still look up their pointers
    // while they run.
    m_Pointers->Clear();
    if (GetEventSystem() != nullptr)
        GetEventSystem()->SelectObject(nullptr, e);
}

void PointerInputModuleBase::DeselectIfPressedElsewhere(qv::Ref<GameObject> pressed, qv::Ref<UIEventData> eventData)
{
    qv::Ref<GameObject> handler = EventDispatch::FindReceiverObject<ISelectReceiver>(pressed);
    // The selection survives when the press resolves to the selected object itself, for example
    // through a child of it. A press that finds no select receiver clears an existing selection.
    if (handler != GetEventSystem()->get_currentSelectedGameObject())
        GetEventSystem()->SelectObject(nullptr, eventData);
}

// Builds a header with the module's full type name, then adds each non-null record under its id.
qv::Ref<System::String> PointerInputModuleBase::ToString()
{
    std::u16string s = Literals::kModuleLabel;
    const std::string type = qv::FullNameOf(GetClass());
    s.append(type.begin(), type.end());
    s += u"\n";
    qv::Ref<System::String> text = System::String::FromUtf16(s);
    m_Pointers->ForEach(
        [&](int32_t id, qv::Ref<PointerEvent> record)
        {
            if (record.IsNull())
                return;
            text = System::String::Concat(
                qv::Ref<System::Object>(text),
                qv::Ref<System::Object>(System::String::Concat(
                    qv::Ref<System::Object>(System::String::FromUtf16(Literals::kPointerLabel)), qv::BoxOf(id))));
            text = System::String::Concat(qv::Ref<System::Object>(text),
                                          qv::Ref<System::Object>(System::String::FromUtf16(u"\n")));
            text = System::String::Concat(qv::Ref<System::Object>(text), qv::Ref<System::Object>(record->ToString()));
            text = System::String::Concat(qv::Ref<System::Object>(text),
                                          qv::Ref<System::Object>(System::String::FromUtf16(u"\n")));
        });
    return text;
}
} // namespace TarvoEngine::UI
