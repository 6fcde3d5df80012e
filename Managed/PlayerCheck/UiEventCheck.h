/*
 * Declares a raycaster that decides which objects a pointer is over, and two logs that print the
 * events which then reach those objects. The logs hold no state: each handler passes a fixed word
 * to PrintUiEvent, and that word is what appears in the output, so changing one changes the
 * printed line. What sets the two logs apart is the set of receiver interfaces they implement.
 */
#pragma once
// The UI event data's check scripts. RectRaycaster hits its targets whose screen rectangles (x0, y0,
// x1, y1 in pixels, four numbers a target) hold the pointer, in target order. EventLog prints every
// UI event kind its object receives ("EventLog: <frame> <object> <event>"); TapEventLog only the kinds
// a tap target takes (enter, exit, down, up, click and drop), so it never becomes a drag or
// selection handler.
#include "Managed/UI/Events/EventDispatch.h"
#include "Managed/UI/Events/RaycasterBase.h"

#include <string>

namespace PlayerCheck
{
using GameObjectArray = qv::Array<qv::Ref<TarvoEngine::GameObject>>;

// The arrays run in parallel: target i owns rects[4 * i] to rects[4 * i + 3], so target 2 uses
// numbers 8 to 11. If either array is null nothing is hit. A null target is skipped but still
// takes up its four numbers, so the later ones keep their places.
#define TARVO_RECT_RAYCASTER_FIELDS(F)                                                                                 \
    F(public, qv::Ref<GameObjectArray>, targets, )                                                                     \
    F(public, qv::Ref<qv::Array<float>>, rects, )
// Tests plain pixel rectangles, so a target needs no graphic or collider to be hit. Each rectangle
// is fixed data and does not follow its target when that moves.
class RectRaycaster : public TarvoEngine::UI::RaycasterBase
{
    QV_CLASS(RectRaycaster, TarvoEngine::UI::RaycasterBase)
    QV_FIELDS(RectRaycaster, TARVO_RECT_RAYCASTER_FIELDS)
  public:
    // Adds to `results` without clearing it. Where rectangles overlap, each target under the
    // pointer adds its own hit, lower index first.
    void Raycast(qv::Ref<TarvoEngine::UI::PointerEvent> pointer,
                 qv::Ref<TarvoEngine::UI::RaycastResultList> results) override;
    // No camera is needed, since the rectangles and the pointer's position are compared directly
    // in screen pixels.
    qv::Ref<TarvoEngine::Camera> GetEventCamera() override { return nullptr; }
};
#undef TARVO_RECT_RAYCASTER_FIELDS

// Prints one event of the object that holds `log`.
void PrintUiEvent(TarvoEngine::Component& log, const std::string& event);

// Implementing an interface makes the object a handler of that kind, so an object with this script
// also takes part in dragging and selection. The registration walks TARVO_UI_EVENT_KINDS, so a
// kind added to that list needs its base class and its override here as well.
class EventLog : public TarvoEngine::GameBehaviour,
                 public TarvoEngine::UI::IPointerEnterReceiver,
                 public TarvoEngine::UI::IPointerExitReceiver,
                 public TarvoEngine::UI::IPointerDownReceiver,
                 public TarvoEngine::UI::IPointerUpReceiver,
                 public TarvoEngine::UI::IPointerClickReceiver,
                 public TarvoEngine::UI::IPotentialDragReceiver,
                 public TarvoEngine::UI::IBeginDragReceiver,
                 public TarvoEngine::UI::IDragReceiver,
                 public TarvoEngine::UI::IEndDragReceiver,
                 public TarvoEngine::UI::IDropReceiver,
                 public TarvoEngine::UI::IScrollReceiver,
                 public TarvoEngine::UI::IUpdateSelectedReceiver,
                 public TarvoEngine::UI::ISelectReceiver,
                 public TarvoEngine::UI::IDeselectReceiver,
                 public TarvoEngine::UI::IMoveReceiver,
                 public TarvoEngine::UI::ISubmitReceiver,
                 public TarvoEngine::UI::ICancelReceiver
{
    // Names only the engine base; the interfaces are made known to the type system by the
    // registration in the .cpp file.
    QV_CLASS(EventLog, TarvoEngine::GameBehaviour)
  public:
    using Pointer = qv::Ref<TarvoEngine::UI::PointerEvent>;
    using Data = qv::Ref<TarvoEngine::UI::UIEventData>;
    EventLog() = default;
    void OnPointerEntered(Pointer) override { PrintUiEvent(*this, "enter"); }
    void OnPointerExited(Pointer) override { PrintUiEvent(*this, "exit"); }
    void OnPointerPressed(Pointer) override { PrintUiEvent(*this, "down"); }
    void OnPointerReleased(Pointer) override { PrintUiEvent(*this, "up"); }
    // Reads its event, unlike the other handlers, so the event must not be null. A click whose
    // m_ClickCount is 2 prints "click count 2".
    void OnPointerClicked(Pointer e) override { PrintUiEvent(*this, "click count " + std::to_string(e->m_ClickCount)); }
    void OnPotentialDrag(Pointer) override { PrintUiEvent(*this, "potential-drag"); }
    void OnDragStarted(Pointer) override { PrintUiEvent(*this, "begin-drag"); }
    void OnDragged(Pointer) override { PrintUiEvent(*this, "drag"); }
    void OnDragEnded(Pointer) override { PrintUiEvent(*this, "end-drag"); }
    void OnDropped(Pointer) override { PrintUiEvent(*this, "drop"); }
    void OnScrolled(Pointer) override { PrintUiEvent(*this, "scroll"); }
    void OnSelectedUpdate(Data) override { PrintUiEvent(*this, "update-selected"); }
    void OnSelected(Data) override { PrintUiEvent(*this, "select"); }
    void OnDeselected(Data) override { PrintUiEvent(*this, "deselect"); }
    void OnMoved(qv::Ref<TarvoEngine::UI::MoveEventData>) override { PrintUiEvent(*this, "move"); }
    void OnSubmitted(Data) override { PrintUiEvent(*this, "submit"); }
    void OnCancelled(Data) override { PrintUiEvent(*this, "cancel"); }
};

// The six bases match the six interfaces named in this type's registration, and the two lists have
// to change together. The printed words are the same as EventLog's, so a line does not tell which
// of the two scripts wrote it.
class TapEventLog : public TarvoEngine::GameBehaviour,
                    public TarvoEngine::UI::IPointerEnterReceiver,
                    public TarvoEngine::UI::IPointerExitReceiver,
                    public TarvoEngine::UI::IPointerDownReceiver,
                    public TarvoEngine::UI::IPointerUpReceiver,
                    public TarvoEngine::UI::IPointerClickReceiver,
                    public TarvoEngine::UI::IDropReceiver
{
    QV_CLASS(TapEventLog, TarvoEngine::GameBehaviour)
  public:
    using Pointer = qv::Ref<TarvoEngine::UI::PointerEvent>;
    TapEventLog() = default;
    void OnPointerEntered(Pointer) override { PrintUiEvent(*this, "enter"); }
    void OnPointerExited(Pointer) override { PrintUiEvent(*this, "exit"); }
    void OnPointerPressed(Pointer) override { PrintUiEvent(*this, "down"); }
    void OnPointerReleased(Pointer) override { PrintUiEvent(*this, "up"); }
    // Needs a non-null event, as it reads the count from it.
    void OnPointerClicked(Pointer e) override { PrintUiEvent(*this, "click count " + std::to_string(e->m_ClickCount)); }
    void OnDropped(Pointer) override { PrintUiEvent(*this, "drop"); }
};
} // namespace PlayerCheck
