#pragma once
// The records that travel through the UI event system: the used flag, the event-system-bound
// record, navigation steps, pointer state and raycast hits, with the enumerations they carry. The
// input modules make one record of each kind (one pointer record per pointer) and reuse them.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Primitives.h"

namespace TarvoEngine
{
class Camera;
}

namespace TarvoEngine::UI
{
class EventSystem;
class RaycasterBase;

enum class NavDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

// A mouse button's change within one frame.
enum class ButtonFrameState : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    NotChanged = 3,
};

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};
} // namespace TarvoEngine::UI

QV_ENUM(TarvoEngine::UI::NavDirection, "TarvoEngine.UI", "NavDirection")
QV_ENUM(TarvoEngine::UI::ButtonFrameState, "TarvoEngine.UI", "ButtonFrameState")
QV_ENUM(TarvoEngine::UI::PointerButton, "TarvoEngine.UI", "PointerButton")

namespace TarvoEngine::UI
{
// One hit, copied by value; the all-zero record is no hit.
struct RaycastResult
{
    QV_STRUCT(RaycastResult)
    qv::Ref<TarvoEngine::GameObject> m_GameObject;
    qv::Ref<RaycasterBase> m_Raycaster;
    float m_Distance;
    // The result list's count when the hit was added.
    float m_Index;
    int32_t m_Depth;
    int32_t m_SortingLayer;
    int32_t m_SortingOrder;
    TarvoEngine::Vector3 m_WorldPosition;
    TarvoEngine::Vector3 m_WorldNormal;
    TarvoEngine::Vector2 m_ScreenPosition;

    qv::Ref<TarvoEngine::GameObject> get_gameObject() const { return m_GameObject; }
    void set_gameObject(qv::Ref<TarvoEngine::GameObject> value) { m_GameObject = value; }
    // Both the raycaster and the object are alive.
    bool IsValid() const;
    // Empty when not valid (a destroyed raycaster is never asked for its priorities).
    qv::Ref<System::String> ToString() const;
};

#define TARVO_UI_EVENT_BASE_FIELDS(F) F(protected, bool, m_Used, )
class EventBase : public System::Object
{
    QV_CLASS(EventBase, System::Object)
    QV_FIELDS(EventBase, TARVO_UI_EVENT_BASE_FIELDS)
  public:
    virtual void ClearUsed() { m_Used = false; }
    virtual void MarkUsed() { m_Used = true; }
    virtual bool IsUsed() { return m_Used; }
};
#undef TARVO_UI_EVENT_BASE_FIELDS

// Bound to one event system for its whole life.
#define TARVO_UI_EVENT_DATA_FIELDS(F) F(protected, qv::Ref<EventSystem>, m_System, )
class UIEventData : public EventBase
{
    QV_CLASS(UIEventData, EventBase)
    QV_FIELDS(UIEventData, TARVO_UI_EVENT_DATA_FIELDS)
  public:
    explicit UIEventData(qv::Ref<EventSystem> system) : UIEventData() { m_System = system; }
    qv::Ref<EventSystem> GetEventSystem() const { return m_System; }
    // The selection change carries this record (a missing event system raises null reference).
    void SetSelectedObject(qv::Ref<TarvoEngine::GameObject> selected);
};
#undef TARVO_UI_EVENT_DATA_FIELDS

#define TARVO_UI_MOVE_EVENT_FIELDS(F)                                                                                  \
    F(private, TarvoEngine::Vector2, m_MoveVector, )                                                                   \
    F(private, NavDirection, m_MoveDirection, NavDirection::None)
class MoveEventData : public UIEventData
{
    QV_CLASS(MoveEventData, UIEventData)
    QV_FIELDS(MoveEventData, TARVO_UI_MOVE_EVENT_FIELDS)
  public:
    explicit MoveEventData(qv::Ref<EventSystem> system) : MoveEventData() { m_System = system; }
    TarvoEngine::Vector2 GetMoveVector() const { return m_MoveVector; }
    void SetMoveVector(TarvoEngine::Vector2 v) { m_MoveVector = v; }
    NavDirection GetMoveDirection() const { return m_MoveDirection; }
    void SetMoveDirection(NavDirection d) { m_MoveDirection = d; }
};
#undef TARVO_UI_MOVE_EVENT_FIELDS

using GameObjectList = System::Collections::Generic::List<qv::Ref<TarvoEngine::GameObject>>;

#define TARVO_UI_POINTER_EVENT_FIELDS(F)                                                                               \
    F(public, qv::Ref<TarvoEngine::GameObject>, m_EnteredObject, )                                                     \
    F(private, qv::Ref<TarvoEngine::GameObject>, m_PressedObject, )                                                    \
    F(private, qv::Ref<TarvoEngine::GameObject>, m_LastPressedObject, )                                                \
    F(public, qv::Ref<TarvoEngine::GameObject>, m_RawPressedObject, )                                                  \
    F(public, qv::Ref<TarvoEngine::GameObject>, m_DraggedObject, )                                                     \
    F(public, RaycastResult, m_CurrentRaycast, )                                                                       \
    F(public, RaycastResult, m_PressRaycast, )                                                                         \
    F(public, qv::Ref<GameObjectList>, m_HoveredObjects, qv::New<GameObjectList>())                                    \
    F(public, bool, m_ClickEligible, )                                                                                 \
    F(public, int32_t, m_PointerId, -1)                                                                                \
    F(public, TarvoEngine::Vector2, m_Position, )                                                                      \
    F(public, TarvoEngine::Vector2, m_Delta, )                                                                         \
    F(public, TarvoEngine::Vector2, m_PressPosition, )                                                                 \
    F(public, float, m_ClickTime, )                                                                                    \
    F(public, int32_t, m_ClickCount, )                                                                                 \
    F(public, TarvoEngine::Vector2, m_ScrollDelta, )                                                                   \
    F(public, bool, m_UseDragThreshold, true)                                                                          \
    F(public, bool, m_IsDragging, )                                                                                    \
    F(public, PointerButton, m_Button, PointerButton::Left)
// The fields are the modules' working state and are read and written directly; the pressed object
// changes only through SetPressedObject, which keeps the one before.
class PointerEvent : public UIEventData
{
    QV_CLASS(PointerEvent, UIEventData)
    QV_FIELDS(PointerEvent, TARVO_UI_POINTER_EVENT_FIELDS)
  public:
    explicit PointerEvent(qv::Ref<EventSystem> system) : PointerEvent() { m_System = system; }
    qv::Ref<TarvoEngine::GameObject> GetPressedObject() const { return m_PressedObject; }
    qv::Ref<TarvoEngine::GameObject> GetLastPressedObject() const { return m_LastPressedObject; }
    // An equal object (engine equality) changes nothing; another one moves the current one to the
    // last pressed object.
    void SetPressedObject(qv::Ref<TarvoEngine::GameObject> pressed)
    {
        if (pressed == m_PressedObject)
            return;
        m_LastPressedObject = m_PressedObject;
        m_PressedObject = pressed;
    }
    bool IsPointerMoving() const { return m_Delta.get_sqrMagnitude() > 0.0f; }
    // Null when the hit's raycaster is gone.
    qv::Ref<TarvoEngine::Camera> GetEnterEventCamera() const;
    qv::Ref<TarvoEngine::Camera> GetPressEventCamera() const;
    qv::Ref<System::String> ToString() override;
};
#undef TARVO_UI_POINTER_EVENT_FIELDS
} // namespace TarvoEngine::UI
