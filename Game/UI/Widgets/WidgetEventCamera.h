#pragma once
// The widget layer's input front end. Every camera whose content answers the pointer carries one;
// all of them form one class-wide registry, front-most camera first. Only the first enabled and
// active one (the main handler) reads the frame's mouse, touches, keys and controller axes, for all
// of them: it casts a physics ray through each registered camera against the colliders of its
// layers (skipping hits their panel clips away) and sends the UI messages below by name to the
// object hit. Every pointer (three mouse buttons, each touch id, one for keys and controller) runs
// through one press/drag/click machine, UpdatePointer.
//
// A touch whose end never comes is released as cancelled once its id is missing from a frame's
// touches, so the touch map never outgrows the current touches. Receivers may destroy or disable
// event cameras while a message is delivered: the hit test and the main-handler search walk a copy
// of the registry.
#include "Game/Core/Data/FlatList.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
// The widget layer's fifteen UI messages, one constant each (RuntimeLiterals.inc).
namespace UiMessages
{
inline qv::Ref<System::String> Hover()
{
    return GraphRuntimeLiterals::HoverMessage();
}
inline qv::Ref<System::String> Press()
{
    return GraphRuntimeLiterals::PressMessage();
}
inline qv::Ref<System::String> Select()
{
    return GraphRuntimeLiterals::SelectMessage();
}
inline qv::Ref<System::String> Click()
{
    return GraphRuntimeLiterals::ClickMessage();
}
inline qv::Ref<System::String> DoubleClick()
{
    return GraphRuntimeLiterals::DoubleClickMessage();
}
inline qv::Ref<System::String> Drag()
{
    return GraphRuntimeLiterals::DragMessage();
}
inline qv::Ref<System::String> Drop()
{
    return GraphRuntimeLiterals::DropMessage();
}
inline qv::Ref<System::String> Input()
{
    return GraphRuntimeLiterals::InputMessage();
}
inline qv::Ref<System::String> Scroll()
{
    return GraphRuntimeLiterals::ScrollMessage();
}
inline qv::Ref<System::String> Key()
{
    return GraphRuntimeLiterals::KeyMessage();
}
inline qv::Ref<System::String> Tooltip()
{
    return GraphRuntimeLiterals::TooltipMessage();
}
inline qv::Ref<System::String> Activate()
{
    return GraphRuntimeLiterals::ActivateMessage();
}
inline qv::Ref<System::String> Submit()
{
    return GraphRuntimeLiterals::SubmitMessage();
}
inline qv::Ref<System::String> InputChanged()
{
    return GraphRuntimeLiterals::InputChangedMessage();
}
inline qv::Ref<System::String> Localize()
{
    return GraphRuntimeLiterals::LocalizeMessage();
}
} // namespace UiMessages

// When a release clicks: never, always (unless dropped elsewhere), or while the press stayed within
// the click distance.
enum class ClickMode : int32_t
{
    Off = 0,
    Always = 1,
    IfNotMoved = 2,
};
} // namespace Game
QV_ENUM(Game::ClickMode, "", "ClickMode")

namespace Game
{
inline constexpr float kNeverClicked = -1.0e9f;

#define GAME_POINTER_FIELDS(F)                                                                                         \
    F(public, TarvoEngine::Vector2, position, )                                                                        \
    F(public, TarvoEngine::Vector2, frameDelta, )                                                                      \
    F(public, TarvoEngine::Vector2, travel, )                                                                          \
    F(public, qv::Ref<TarvoEngine::Camera>, pressCamera, )                                                             \
    F(public, qv::Ref<TarvoEngine::GameObject>, currentObject, )                                                       \
    F(public, qv::Ref<TarvoEngine::GameObject>, pressedObject, )                                                       \
    F(public, qv::Ref<TarvoEngine::GameObject>, draggedObject, )                                                       \
    F(public, float, lastClickTime, kNeverClicked)                                                                     \
    F(public, ClickMode, clickMode, ClickMode::Always)                                                                 \
    F(public, bool, touchJustBegan, true)                                                                              \
    F(public, bool, pressActive, )                                                                                     \
    F(public, bool, dragActive, )
// One mouse button, touch id or the keys and controller. A pointer that never clicked has its last
// click far in the past: with 0 a first click in the program's first 0.35 s would be a double click.
class Pointer final : public System::Object
{
    QV_CLASS(Pointer, System::Object)
    QV_FIELDS(Pointer, GAME_POINTER_FIELDS)
};
#undef GAME_POINTER_FIELDS

#define GAME_HIGHLIGHT_ENTRY_FIELDS(F) F(public, qv::Ref<TarvoEngine::GameObject>, target, ) F(public, int32_t, count, )
// How many sources (the mouse, key selection) highlight one object.
class HighlightEntry final : public System::Object
{
    QV_CLASS(HighlightEntry, System::Object)
    QV_FIELDS(HighlightEntry, GAME_HIGHLIGHT_ENTRY_FIELDS)
};
#undef GAME_HIGHLIGHT_ENTRY_FIELDS

class WidgetEventCamera;
using EventCameraList = FlatList<qv::Ref<WidgetEventCamera>>;
using HighlightList = FlatList<qv::Ref<HighlightEntry>>;
using PointerMap = System::Collections::Generic::Dictionary<int32_t, qv::Ref<Pointer>>;
using PointerArray = qv::Array<qv::Ref<Pointer>>;
using EventCameraComparison = System::Comparison<qv::Ref<WidgetEventCamera>>;

// The three mouse buttons' pointers.
inline qv::Ref<PointerArray> NewMousePointers()
{
    qv::Ref<PointerArray> a = PointerArray::New(3);
    for (int32_t i = 0; i < 3; ++i)
        a->Data()[i] = qv::New<Pointer>();
    return a;
}

// Called once a frame by the main handler.
struct CustomInputHandler final : qv::DelegateOf<void()>
{
    QV_DELEGATE(CustomInputHandler, void())
};
} // namespace Game

#include "Game/UI/Widgets/WidgetEventCamera.api.h"

namespace Game
{
#define GAME_WIDGET_EVENT_CAMERA_FIELDS(F)                                                                             \
    F(public, bool, mouseInput, true)                                                                                  \
    F(public, bool, touchInput, true)                                                                                  \
    F(public, bool, multiTouch, true)                                                                                  \
    F(public, bool, keyboardInput, true)                                                                               \
    F(public, bool, controllerInput, true)                                                                             \
    F(public, bool, keepPressOnExit, true)                                                                             \
    F(public, int32_t, receiverLayers, -1)                                                                             \
    F(public, bool, onlyVisibleHits, true)                                                                             \
    F(public, float, tooltipWait, 1.0f)                                                                                \
    F(public, bool, tooltipStays, true)                                                                                \
    F(public, float, mouseDragDistance, 4.0f)                                                                          \
    F(public, float, mouseClickDistance, 10.0f)                                                                        \
    F(public, float, touchDragDistance, 40.0f)                                                                         \
    F(public, float, touchClickDistance, 40.0f)                                                                        \
    F(public, float, hitRange, -1.0f)                                                                                  \
    F(public, qv::Ref<System::String>, scrollAxis, GraphRuntimeLiterals::ScrollAxisName())                             \
    F(public, qv::Ref<System::String>, verticalAxis, GraphRuntimeLiterals::VerticalAxisName())                         \
    F(public, qv::Ref<System::String>, horizontalAxis, GraphRuntimeLiterals::HorizontalAxisName())                     \
    F(public, int32_t, submitKeyA, 13)                                                                                 \
    F(public, int32_t, submitKeyB, 330)                                                                                \
    F(public, int32_t, cancelKeyA, 27)                                                                                 \
    F(public, int32_t, cancelKeyB, 331)                                                                                \
    F(private_nonserialized, qv::Ref<TarvoEngine::GameObject>, tooltipObject, )                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Camera>, cameraCache, )                                              \
    F(private_nonserialized, float, tooltipDueTime, )                                                                  \
    F(private_nonserialized, bool, inEditor, )
class WidgetEventCamera final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WidgetEventCamera, TarvoEngine::GameBehaviour)
    QV_FIELDS(WidgetEventCamera, GAME_WIDGET_EVENT_CAMERA_FIELDS)
    QV_API_Game_WidgetEventCamera public :
        // Key and pointer ids the protocol names.
        static constexpr int32_t kControllerPointerId = -100;
    static constexpr float kDoubleClickTime = 0.35f;
    static constexpr float kAxisRepeatTime = 0.25f;
    static constexpr float kAxisThreshold = 0.75f;

    bool get_IsMainHandler();
    // The own Camera, fetched again whenever the kept one is null or destroyed.
    qv::Ref<TarvoEngine::Camera> get_OwnCamera();
    void SetTooltipShown(bool show);

    static qv::Ref<TarvoEngine::GameObject> get_Selected() { return S().selected; }
    static void set_Selected(qv::Ref<TarvoEngine::GameObject> value);
    // True selects the component's object; false clears the selection only when that object is the
    // selected one.
    static void SetSelection(qv::Ref<TarvoEngine::Component> component, bool select);
    static int32_t get_PressedPointerCount();
    static int32_t get_DraggedPointerCount();
    static void ClearHighlights() { S().highlights->Clear(); }
    static qv::Ref<TarvoEngine::Camera> get_MainHandlerCamera();
    // The first registered camera (front-most first) that is enabled and active, or null.
    static qv::Ref<WidgetEventCamera> get_MainHandler();
    // 1 when a's camera is behind b's, -1 when in front, 0 when level: sorting puts the front first;
    // an event camera without a camera counts as the farthest back.
    static int32_t CompareByDepth(qv::Ref<WidgetEventCamera> a, qv::Ref<WidgetEventCamera> b);
    static bool HitTest(TarvoEngine::Vector3 screenPosition, TarvoEngine::RaycastHit& hit);
    // No panel above the hit object, or the panel shows the hit point.
    static bool IsHitVisible(const TarvoEngine::RaycastHit& hit);
    // The first registered camera whose camera renders the layer, or null.
    static qv::Ref<WidgetEventCamera> FindCameraForLayer(int32_t layer);
    static int32_t GetKeyDirection(int32_t up, int32_t down);
    static int32_t GetKeyDirection(int32_t upA, int32_t upB, int32_t downA, int32_t downB);
    static int32_t GetAxisDirection(qv::Ref<System::String> axisName);
    static bool HasHighlight(qv::Ref<TarvoEngine::GameObject> target);
    // First source on: hover true; last source off: hover false.
    static void SetHighlight(qv::Ref<TarvoEngine::GameObject> target, bool on);
    // To a live target, and a copy to a live message observer other than the target.
    static void SendUiMessage(qv::Ref<TarvoEngine::GameObject> target, qv::Ref<System::String> message,
                              qv::Ref<System::Object> argument);
    static qv::Ref<Pointer> GetPointer(int32_t id);
    static void RemovePointer(int32_t id) { S().touches->Remove(id); }

    void Awake();
    void OnDestroy();
    void Start();
    void FixedUpdate();
    void Update();
    void PollMouse();
    void PollTouches();
    void PollKeys();
    void UpdatePointer(bool pressed, bool released);

  private:
    static int32_t CompareHitsByDistance(TarvoEngine::RaycastHit a, TarvoEngine::RaycastHit b);
    static qv::Ref<TarvoEngine::GameObject> ObjectUnderHit(bool hitSomething);
    static qv::Ref<qv::Array<qv::Ref<WidgetEventCamera>>> RegistrySnapshot();
    static bool IsUsable(const qv::Ref<WidgetEventCamera>& c);
    void UsePressCamera(bool pressed);
    void HideShownTooltip();
    // Touch ids missing from this frame's touches: released as cancelled and removed.
    void ReleaseLostTouches();
};
#undef GAME_WIDGET_EVENT_CAMERA_FIELDS
} // namespace Game
