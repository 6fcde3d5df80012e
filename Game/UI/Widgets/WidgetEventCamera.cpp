/*
 * Turns raw input into named UI messages, and keeps the class-wide state behind S() that the
 * cameras share: registry, selection, highlights and pointers. Awake adds a camera to the registry
 * and Start sorts it, an order that the hit test and the main-handler search rely on. Each frame,
 * Update polls mouse and touches, then the custom handler, then text and keys for the selected
 * object. The polling methods fill in a pointer's position and the object under it, store it in
 * activePointer, and only then call UpdatePointer, which reads that shared field instead of taking
 * a parameter. The active camera and pointer fields therefore have meaning only while a poll or a
 * message is running.
 */
#include "Game/UI/Widgets/WidgetEventCamera.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/SceneUtil.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

QV_DEFINE_ENUM(Game::ClickMode, "", "ClickMode", qv::g_Int32Type, {{0, "Off"}, {1, "Always"}, {2, "IfNotMoved"}})
QV_DEFINE_TYPE(Game::Pointer, "", "Pointer") {}
QV_DEFINE_TYPE(Game::HighlightEntry, "", "HighlightEntry") {}
QV_DEFINE_DELEGATE(Game::CustomInputHandler, "", "CustomInputHandler")
QV_DEFINE_TYPE(Game::WidgetEventCamera, "", "WidgetEventCamera")
{
    t.Method<&WidgetEventCamera::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventCamera::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventCamera::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventCamera::FixedUpdate>("FixedUpdate", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventCamera::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&WidgetEventCamera::get_IsMainHandler>("get_IsMainHandler");
    t.Method<&WidgetEventCamera::get_OwnCamera>("get_OwnCamera");
    t.Method<&WidgetEventCamera::SetTooltipShown>("SetTooltipShown");
    t.Method<&WidgetEventCamera::get_Selected>("get_Selected");
    t.Method<&WidgetEventCamera::set_Selected>("set_Selected");
    t.Method<&WidgetEventCamera::SetSelection>("SetSelection");
    t.Method<&WidgetEventCamera::get_PressedPointerCount>("get_PressedPointerCount");
    t.Method<&WidgetEventCamera::get_DraggedPointerCount>("get_DraggedPointerCount");
    t.Method<&WidgetEventCamera::ClearHighlights>("ClearHighlights");
    t.Method<&WidgetEventCamera::get_MainHandlerCamera>("get_MainHandlerCamera");
    t.Method<&WidgetEventCamera::get_MainHandler>("get_MainHandler");
    t.Method<&WidgetEventCamera::CompareByDepth>("CompareByDepth");
    t.Method<&WidgetEventCamera::FindCameraForLayer>("FindCameraForLayer");
    t.Method<&WidgetEventCamera::HasHighlight>("HasHighlight");
    t.Method<&WidgetEventCamera::SetHighlight>("SetHighlight");
    t.Method<&WidgetEventCamera::SendUiMessage>("SendUiMessage");
    t.Method<&WidgetEventCamera::GetPointer>("GetPointer");
    t.Method<&WidgetEventCamera::RemovePointer>("RemovePointer");
}

namespace Game
{
using TarvoEngine::Camera;
using TarvoEngine::GameObject;
using TarvoEngine::Input;
using TarvoEngine::KeyCode;
using TarvoEngine::RaycastHit;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

namespace
{
// Tooltip waits, the double-click window and the axis repeat are all measured on this one
// real-time clock, so times stored by one method can be compared in another.
float RealNow()
{
    return TarvoEngine::Time::get_realtimeSinceStartup();
}
// Code 0 stands for an unassigned key: it reports false without asking the engine, so setting a
// key field to 0 turns that binding off.
bool KeyWentDown(int32_t key)
{
    return key != 0 && Input::GetKeyDown(static_cast<KeyCode>(key));
}
bool KeyWentUp(int32_t key)
{
    return key != 0 && Input::GetKeyUp(static_cast<KeyCode>(key));
}
// Message arguments travel as System::Object references, so a bool has to be boxed before it can
// be sent.
qv::Ref<System::Object> BoxedFlag(bool b)
{
    return qv::BoxOf(b);
}
bool IsSameObject(const qv::Ref<GameObject>& a, const qv::Ref<GameObject>& b)
{
    return qv::CompareRefs(a.get(), b.get());
}
} // namespace

// ---- registry ----

bool WidgetEventCamera::IsUsable(const qv::Ref<WidgetEventCamera>& c)
{
    // The order matters: the liveness test comes first so that nothing is called on a null or
    // destroyed camera.
    return qv::IsLive(c.get()) && c->get_enabled() && SceneUtil::GetActive(c->get_gameObject());
}

// Copies the references in registry order. Cameras added or removed during a walk show up only in
// the next copy, and a copied entry may be destroyed meanwhile, so callers test an entry for
// liveness before using it.
qv::Ref<qv::Array<qv::Ref<WidgetEventCamera>>> WidgetEventCamera::RegistrySnapshot()
{
    qv::Ref<EventCameraList> list = S().cameras;
    qv::Ref<qv::Array<qv::Ref<WidgetEventCamera>>> copy = qv::Array<qv::Ref<WidgetEventCamera>>::New(list->used);
    for (int32_t i = 0; i < list->used; ++i)
        copy->Data()[i] = list->Get(i);
    return copy;
}

// Nothing is cached: the search runs again on every call, so when the current main handler is
// disabled or destroyed the next usable camera takes over at the next call.
qv::Ref<WidgetEventCamera> WidgetEventCamera::get_MainHandler()
{
    qv::Ref<qv::Array<qv::Ref<WidgetEventCamera>>> all = RegistrySnapshot();
    for (int32_t i = 0; i < all->Length(); ++i)
        if (IsUsable(all->Data()[i]))
            return all->Data()[i];
    return nullptr;
}

bool WidgetEventCamera::get_IsMainHandler()
{
    qv::Ref<WidgetEventCamera> main = get_MainHandler();
    return qv::CompareRefs(main.get(), this);
}

// Null both when no camera is usable and when the main handler has no Camera of its own.
qv::Ref<Camera> WidgetEventCamera::get_MainHandlerCamera()
{
    qv::Ref<WidgetEventCamera> main = get_MainHandler();
    return qv::IsLive(main.get()) ? main->get_OwnCamera() : nullptr;
}

qv::Ref<Camera> WidgetEventCamera::get_OwnCamera()
{
    if (!qv::IsLive(cameraCache.get()))
        cameraCache = GetComponent<Camera>();
    return cameraCache;
}

int32_t WidgetEventCamera::CompareByDepth(qv::Ref<WidgetEventCamera> a, qv::Ref<WidgetEventCamera> b)
{
    // An event camera without a camera (or destroyed) sorts behind every camera.
    auto depthOf = [](const qv::Ref<WidgetEventCamera>& c)
    {
        qv::Ref<Camera> cam = qv::IsLive(c.get()) ? c->get_OwnCamera() : nullptr;
        return qv::IsLive(cam.get()) ? cam->get_depth() : -std::numeric_limits<float>::infinity();
    };
    // Depths 5 and 2 give -1, which places the camera of depth 5 first. Two entries without a
    // camera both count as minus infinity and compare as level.
    const float da = depthOf(a), db = depthOf(b);
    return da < db ? 1 : (da > db ? -1 : 0);
}

qv::Ref<WidgetEventCamera> WidgetEventCamera::FindCameraForLayer(int32_t layer)
{
    qv::Ref<qv::Array<qv::Ref<WidgetEventCamera>>> all = RegistrySnapshot();
    // Masking with 31 keeps the shift inside the 32 bits of the culling mask: layer 5 gives 32,
    // and layer 33 would wrap to the bit of layer 1.
    const int32_t bit = 1 << (layer & 31);
    for (int32_t i = 0; i < all->Length(); ++i)
    {
        qv::Ref<WidgetEventCamera> c = all->Data()[i];
        // Only liveness is required here, not IsUsable, so a disabled or inactive event camera can
        // still be the answer for its layer.
        if (!qv::IsLive(c.get()))
            continue;
        qv::Ref<Camera> cam = c->get_OwnCamera();
        if (qv::IsLive(cam.get()) && (cam->get_cullingMask() & bit) != 0)
            return c;
    }
    return nullptr;
}

void WidgetEventCamera::Awake()
{
    // Adds the camera to the list without sorting it; its place by depth is settled in Start.
    S().cameras->Add(this);
    qv::Ref<Camera> cam = get_OwnCamera();
    if (qv::IsLive(cam.get()))
        cam->set_eventMask(0);
    // The platform overrides the configured input flags. Value 11 swaps mouse for touch and leaves
    // keys and controller as set, 8 leaves touch alone, 9 and 10 leave the controller alone.
    // Values 7 and 0 change no flag but set inEditor, which Update consults when mouse input is
    // off; other values keep the configuration.
    switch (TarvoEngine::Application::get_platform())
    {
    case 11:
        mouseInput = false;
        touchInput = true;
        break;
    case 8:
        mouseInput = false;
        touchInput = true;
        keyboardInput = false;
        controllerInput = false;
        break;
    case 9:
    case 10:
        mouseInput = touchInput = keyboardInput = false;
        controllerInput = true;
        break;
    case 7:
    case 0:
        inEditor = true;
        break;
    default:
        break;
    }
    // Seeds the shared last position so that the first PollMouse measures real movement. Starting
    // from (0,0) with the mouse at (300,400) would look like a move of 500.
    const Vector3 mouse = Input::get_mousePosition();
    S().mousePointers->Data()[0]->position = Vector2{mouse.x, mouse.y};
    S().lastPointerPosition = Vector2{mouse.x, mouse.y};
    // -1 means not configured: the camera's culling mask at this moment is taken over. HitTest
    // combines both masks, so a layer added to the culling mask later gets no hits until
    // receiverLayers includes it too.
    if (receiverLayers == -1 && qv::IsLive(cam.get()))
        receiverLayers = cam->get_cullingMask();
}

void WidgetEventCamera::OnDestroy()
{
    S().cameras->Remove(this);
}

void WidgetEventCamera::Start()
{
    // One comparison delegate is created on first use and shared by the later sorts.
    if (S().depthComparer.IsNull())
        S().depthComparer = qv::MakeDelegate<EventCameraComparison, &WidgetEventCamera::CompareByDepth>();
    // Sorting happens only when some event camera starts. A depth changed at run time does not
    // move its camera in the registry until the next such sort.
    S().cameras->Sort(S().depthComparer);
}

// ---- hit test ----

int32_t WidgetEventCamera::CompareHitsByDistance(RaycastHit a, RaycastHit b)
{
    return a.m_Distance < b.m_Distance ? -1 : (a.m_Distance > b.m_Distance ? 1 : 0);
}

bool WidgetEventCamera::IsHitVisible(const RaycastHit& hit)
{
    qv::Ref<TarvoEngine::Collider> collider = hit.m_Collider;
    // Without a live collider there is no panel to look up, so the hit passes. ObjectUnderHit
    // tests the collider again and falls back to its other targets.
    if (!qv::IsLive(collider.get()))
        return true;
    qv::Ref<WidgetPanel> panel = SceneUtil::FindInParents<WidgetPanel>(collider->get_gameObject());
    return !qv::IsLive(panel.get()) || panel->IsPointVisible(hit.m_Point);
}

// Cameras are tried in registry order and the first one with an accepted hit ends the search, so a
// front camera covers those behind it. Use the return value to tell a hit from a miss: hit may
// still hold an earlier result after a miss.
bool WidgetEventCamera::HitTest(Vector3 screenPosition, RaycastHit& hit)
{
    qv::Ref<qv::Array<qv::Ref<WidgetEventCamera>>> all = RegistrySnapshot();
    for (int32_t i = 0; i < all->Length(); ++i)
    {
        qv::Ref<WidgetEventCamera> c = all->Data()[i];
        if (!IsUsable(c))
            continue;
        qv::Ref<Camera> cam = c->get_OwnCamera();
        // A side effect that callers depend on: the camera that produced the hit stays in
        // activeCamera, where UsePressCamera picks it up. After a miss it holds the last usable
        // entry's camera.
        S().activeCamera = cam;
        if (!qv::IsLive(cam.get()))
            continue;
        const Vector3 vp = cam->ScreenToViewportPoint(screenPosition);
        // A camera answers only for points inside its own viewport, edges included. Written as a
        // negated range test, it also rejects NaN coordinates, for which every comparison is
        // false.
        if (!(vp.x >= 0.0f && vp.x <= 1.0f && vp.y >= 0.0f && vp.y <= 1.0f))
            continue;
        const TarvoEngine::Ray ray = cam->ScreenPointToRay(screenPosition);
        const int32_t mask = cam->get_cullingMask() & c->receiverLayers;
        // A positive hitRange sets the ray length; otherwise it spans the clip planes, for example
        // near 0.5 and far 100 give 99.5.
        const float distance = c->hitRange > 0.0f ? c->hitRange : cam->get_farClipPlane() - cam->get_nearClipPlane();
        // With onlyVisibleHits off, one raycast result is accepted as it is and no panel is asked
        // whether it clips the point.
        if (!c->onlyVisibleHits)
        {
            if (TarvoEngine::Physics::Raycast(ray, hit, distance, mask))
                return true;
            continue;
        }
        qv::Ref<qv::Array<RaycastHit>> hits = TarvoEngine::Physics::RaycastAll(ray, distance, mask);
        const int32_t n = hits.IsNull() ? 0 : hits->Length();
        if (n > 1)
        {
            // Sorted nearest first, so a clipped hit gives way to the next one behind it. With
            // hits at distances 3, 1 and 2, and the one at 1 clipped by its panel, the hit at 2 is
            // returned.
            std::sort(hits->Data(), hits->Data() + n,
                      [](const RaycastHit& a, const RaycastHit& b) { return CompareHitsByDistance(a, b) < 0; });
            for (int32_t h = 0; h < n; ++h)
                if (IsHitVisible(hits->Data()[h]))
                {
                    hit = hits->Data()[h];
                    return true;
                }
        }
        else if (n == 1 && IsHitVisible(hits->Data()[0]))
        {
            hit = hits->Data()[0];
            return true;
        }
    }
    return false;
}

// Falls back in order: the collider's object, then missTarget, then messageObserver. The result is
// null only if the observer is null too, so a miss can still give a pointer an object to press.
qv::Ref<GameObject> WidgetEventCamera::ObjectUnderHit(bool hitSomething)
{
    if (hitSomething && qv::IsLive(S().latestHit.m_Collider.get()))
        return S().latestHit.m_Collider->get_gameObject();
    if (qv::IsLive(S().missTarget.get()))
        return S().missTarget;
    return S().messageObserver;
}

// ---- selection, highlights, messages ----

void WidgetEventCamera::set_Selected(qv::Ref<GameObject> value)
{
    // Selecting the current object again sends no messages.
    if (IsSameObject(value, S().selected))
        return;
    qv::Ref<GameObject> old = S().selected;
    if (qv::IsLive(old.get()))
    {
        // The messages go out in the context of the camera that renders the object's layer, which
        // need not be the main handler. If no camera renders it, the old object is dropped without
        // being told.
        qv::Ref<WidgetEventCamera> ec = FindCameraForLayer(old->get_layer());
        if (qv::IsLive(ec.get()))
        {
            S().activeEventCamera = ec;
            S().activeCamera = ec->get_OwnCamera();
            SendUiMessage(old, UiMessages::Select(), BoxedFlag(false));
            // Selection acts as a highlight source only where keys or a controller are in use;
            // with mouse or touch alone it sends no hover.
            if (ec->controllerInput || ec->keyboardInput)
                SetHighlight(old, false);
            S().activeEventCamera = nullptr;
        }
    }
    // Stored between the two halves: handlers of the old object's deselect message still read the
    // old selection, while handlers of the new object's messages read the new one.
    S().selected = value;
    if (!qv::IsLive(value.get()))
        return;
    qv::Ref<WidgetEventCamera> ec = FindCameraForLayer(value->get_layer());
    if (qv::IsLive(ec.get()))
    {
        S().activeEventCamera = ec;
        S().activeCamera = ec->get_OwnCamera();
        // The new object is highlighted before it hears of its selection; the old one above was
        // deselected first and lost its highlight afterwards.
        if (ec->controllerInput || ec->keyboardInput)
            SetHighlight(value, true);
        SendUiMessage(value, UiMessages::Select(), BoxedFlag(true));
        S().activeEventCamera = nullptr;
        return;
    }
    // The selection stays set even though no camera renders its layer; the object gets no message,
    // and the log states how many cameras are registered.
    TarvoEngine::Debug::Log(System::String::Concat(GraphRuntimeLiterals::NoEventCameraForLayer(),
                                                   System::String::FromUtf8(std::to_string(S().cameras->used))));
}

void WidgetEventCamera::SetSelection(qv::Ref<TarvoEngine::Component> component, bool select)
{
    // A null or destroyed component gives a null object: with select true that clears the
    // selection, with false nothing happens.
    qv::Ref<GameObject> go = qv::IsLive(component.get()) ? component->get_gameObject() : nullptr;
    if (select)
        set_Selected(go);
    else if (qv::IsLive(go.get()) && IsSameObject(go, S().selected))
        set_Selected(nullptr);
}

// Counts pointers, not objects: two mouse buttons held on the same object count as 2.
int32_t WidgetEventCamera::get_PressedPointerCount()
{
    int32_t n = 0;
    S().touches->ForEach([&](int32_t, const qv::Ref<Pointer>& p) { n += qv::IsLive(p->pressedObject.get()); });
    for (int32_t i = 0; i < 3; ++i)
        n += qv::IsLive(S().mousePointers->Data()[i]->pressedObject.get());
    n += qv::IsLive(S().controllerPointer->pressedObject.get());
    return n;
}

int32_t WidgetEventCamera::get_DraggedPointerCount()
{
    int32_t n = 0;
    S().touches->ForEach([&](int32_t, const qv::Ref<Pointer>& p) { n += qv::IsLive(p->draggedObject.get()); });
    for (int32_t i = 0; i < 3; ++i)
        n += qv::IsLive(S().mousePointers->Data()[i]->draggedObject.get());
    n += qv::IsLive(S().controllerPointer->draggedObject.get());
    return n;
}

bool WidgetEventCamera::HasHighlight(qv::Ref<GameObject> target)
{
    for (int32_t i = S().highlights->used - 1; i >= 0; --i)
        if (IsSameObject(S().highlights->Get(i)->target, target))
            return true;
    return false;
}

void WidgetEventCamera::SetHighlight(qv::Ref<GameObject> target, bool on)
{
    if (!qv::IsLive(target.get()))
        return;
    qv::Ref<HighlightList> list = S().highlights;
    // Walks backwards because entries of destroyed targets are removed on the way, and removal
    // shifts the entries after them.
    for (int32_t i = list->used - 1; i >= 0; --i)
    {
        qv::Ref<HighlightEntry> e = list->Get(i);
        if (!qv::IsLive(e->target.get()))
        {
            list->RemoveAt(i);
            continue;
        }
        if (!IsSameObject(e->target, target))
            continue;
        if (on)
        {
            ++e->count;
            return;
        }
        // An object both under the mouse and selected by key has a count of 2. When the mouse
        // leaves, it drops to 1 and nothing is sent; the deselection brings it to 0 and sends
        // hover false.
        if (--e->count > 0)
            return;
        // Removed before the message goes out, so a handler that asks HasHighlight already gets
        // false.
        list->RemoveAt(i);
        SendUiMessage(target, UiMessages::Hover(), BoxedFlag(false));
        return;
    }
    // Turning off an object that is not listed does nothing, so no entry with a zero or negative
    // count is created.
    if (!on)
        return;
    qv::Ref<HighlightEntry> e = qv::New<HighlightEntry>();
    e->target = target;
    e->count = 1;
    // Added before the message, so a handler that asks HasHighlight, or turns the highlight off
    // again, finds the entry.
    list->Add(e);
    SendUiMessage(target, UiMessages::Hover(), BoxedFlag(true));
}

void WidgetEventCamera::SendUiMessage(qv::Ref<GameObject> target, qv::Ref<System::String> message,
                                      qv::Ref<System::Object> argument)
{
    // Messages are broadcast by name, and an object without a handler for one of them is not an
    // error.
    constexpr auto kNoReceiverNeeded = TarvoEngine::SendMessageOptions::DontRequireReceiver;
    if (qv::IsLive(target.get()))
        target->SendMessage(message, argument, kNoReceiverNeeded);
    // The observer gets its copy after the target's handlers have run, and also when the target is
    // null or destroyed.
    qv::Ref<GameObject> observer = S().messageObserver;
    if (qv::IsLive(observer.get()) && !IsSameObject(observer, target))
        observer->SendMessage(message, argument, kNoReceiverNeeded);
}

// Creates the pointer the first time an id is seen. A new pointer starts with touchJustBegan set,
// which PollTouches takes as a press.
qv::Ref<Pointer> WidgetEventCamera::GetPointer(int32_t id)
{
    qv::Ref<Pointer> p;
    if (S().touches->TryGetValue(id, p))
        return p;
    p = qv::New<Pointer>();
    S().touches->set_Item(id, p);
    return p;
}

// ---- the frame ----

void WidgetEventCamera::SetTooltipShown(bool show)
{
    // 0 means that no tooltip is pending. Clearing it on showing keeps Update from showing the
    // same tooltip again in the next frame.
    tooltipDueTime = 0.0f;
    // The hide message is addressed to tooltipObject, so the field is released only after sending.
    SendUiMessage(tooltipObject, UiMessages::Tooltip(), BoxedFlag(show));
    if (!show)
        tooltipObject = nullptr;
}

// Does nothing when no tooltip is shown, and then leaves a pending tooltipDueTime alone, so
// callers can use it freely on every kind of pointer activity.
void WidgetEventCamera::HideShownTooltip()
{
    if (qv::IsLive(tooltipObject.get()))
        SetTooltipShown(false);
}

// Keeps the object under the mouse current between frames, so that PollMouse can skip its own ray
// in frames without button activity.
void WidgetEventCamera::FixedUpdate()
{
    if (!mouseInput || !TarvoEngine::Application::get_isPlaying() || !get_IsMainHandler())
        return;
    const Vector3 mouse = Input::get_mousePosition();
    S().objectUnderPointer = ObjectUnderHit(HitTest(mouse, S().latestHit));
    for (int32_t i = 0; i < 3; ++i)
        S().mousePointers->Data()[i]->currentObject = S().objectUnderPointer;
}

void WidgetEventCamera::Update()
{
    if (!TarvoEngine::Application::get_isPlaying() || !get_IsMainHandler())
        return;
    S().activeEventCamera = this;
    if (mouseInput)
    {
        PollMouse();
        if (touchInput)
            PollTouches();
    }
    else if (touchInput)
    {
        // With mouse input off, the editor still runs PollMouse to keep the pointer position
        // current; it returns there before any hover or button handling.
        if (inEditor)
            PollMouse();
        PollTouches();
    }
    // Runs after mouse and touches but before text and keys, so a selection made by the custom
    // handler receives this frame's typing.
    if (!S().customInput.IsNull())
        S().customInput->Invoke();
    // With mouse input on, a cancel key clears the selection here, so PollKeys is not reached and
    // the object gets no Key message for it. With mouse input off, PollKeys sends that message
    // instead.
    if (mouseInput && qv::IsLive(S().selected.get()) && (KeyWentDown(cancelKeyA) || KeyWentDown(cancelKeyB)))
        set_Selected(nullptr);
    if (qv::IsLive(S().selected.get()))
    {
        qv::Ref<System::String> text = Input::get_inputString();
        std::u16string typed = text.IsNull() ? std::u16string() : std::u16string(text->View());
        // Key code 127 is passed on as a backspace character after the typed text: typing "ab" in
        // the same frame gives "ab\b".
        if (keyboardInput && KeyWentDown(127))
            typed.push_back(u'\b');
        if (!typed.empty())
        {
            if (!tooltipStays && qv::IsLive(tooltipObject.get()))
                SetTooltipShown(false);
            SendUiMessage(S().selected, UiMessages::Input(), System::String::FromUtf16(typed));
        }
    }
    else
        S().textEntryActive = false;
    // Tested again because a handler of the input message may have cleared or destroyed the
    // selection.
    if (qv::IsLive(S().selected.get()))
        PollKeys();
    if (mouseInput && qv::IsLive(S().mouseHover.get()))
    {
        // A blank axis name turns scrolling off without querying the engine.
        const float value = System::String::IsNullOrEmpty(scrollAxis) ? 0.0f : Input::GetAxis(scrollAxis);
        if (value != 0.0f)
            SendUiMessage(S().mouseHover, UiMessages::Scroll(), qv::BoxOf(value));
        // A pending tooltip appears once its time has passed, or at once while key 304 or 303 is
        // held.
        if (S().tooltipsEnabled && tooltipDueTime != 0.0f &&
            (RealNow() > tooltipDueTime || Input::GetKey(static_cast<KeyCode>(304)) ||
             Input::GetKey(static_cast<KeyCode>(303))))
        {
            // Set first, because SetTooltipShown sends its message to tooltipObject.
            tooltipObject = S().mouseHover;
            SetTooltipShown(true);
        }
    }
    S().activeEventCamera = nullptr;
}

// A press remembers the camera that HitTest left active. While the press lasts, that camera is
// made active again, so drag and release handlers see the one the press began with even if the
// pointer is now over another camera's content. It must run before UpdatePointer, which clears
// pressedObject on release.
void WidgetEventCamera::UsePressCamera(bool pressed)
{
    qv::Ref<Pointer> p = S().activePointer;
    if (pressed)
        p->pressCamera = S().activeCamera;
    else if (qv::IsLive(p->pressedObject.get()))
        S().activeCamera = p->pressCamera;
}

void WidgetEventCamera::PollMouse()
{
    const bool anyHeld = Input::GetMouseButton(0) || Input::GetMouseButton(1) || Input::GetMouseButton(2);
    // FixedUpdate normally supplies the object under the mouse. A ray is also cast here when time
    // is slowed, a button is held or one was just released, so that presses and releases act on
    // this frame's object.
    const bool refresh = (mouseInput && TarvoEngine::Time::get_timeScale() < 0.9f) || anyHeld ||
                         Input::GetMouseButtonUp(0) || Input::GetMouseButtonUp(1) || Input::GetMouseButtonUp(2);
    qv::Ref<PointerArray> mice = S().mousePointers;
    qv::Ref<Pointer> p0 = mice->Data()[0];
    const Vector3 mouse = Input::get_mousePosition();
    p0->position = Vector2{mouse.x, mouse.y};
    // Taken before the last position is overwritten below: moving from (100,50) to (103,54) gives
    // (3,4).
    p0->frameDelta = p0->position - S().lastPointerPosition;
    const bool moved = p0->position != S().lastPointerPosition;
    S().lastPointerPosition = p0->position;
    if (refresh)
    {
        S().objectUnderPointer = ObjectUnderHit(HitTest(mouse, S().latestHit));
        p0->currentObject = S().objectUnderPointer;
    }
    // The three buttons share position, movement and current object; pressed object, travel and
    // click state stay separate for each button.
    for (int32_t b = 1; b < 3; ++b)
    {
        mice->Data()[b]->position = p0->position;
        mice->Data()[b]->frameDelta = p0->frameDelta;
        mice->Data()[b]->currentObject = p0->currentObject;
    }
    if (anyHeld)
        tooltipDueTime = 0.0f;
    else if (mouseInput && moved && (!tooltipStays || !IsSameObject(S().mouseHover, p0->currentObject)))
    {
        // Movement postpones a pending tooltip: with a wait of 1 second, moving at 10.4 sets it to
        // 11.4. With none pending, movement hides the one shown. When tooltipStays is set,
        // movement within the same object does neither.
        if (tooltipDueTime != 0.0f)
            tooltipDueTime = RealNow() + tooltipWait;
        else
            HideShownTooltip();
    }
    if (!mouseInput)
        return;
    // The old object loses its highlight before the buttons are handled, and the new one gains it
    // after them, so on a release the press, click or drop messages come before the new hover.
    // While a button is held, hover does not change.
    if (!anyHeld && qv::IsLive(S().mouseHover.get()) && !IsSameObject(S().mouseHover, p0->currentObject))
    {
        HideShownTooltip();
        SetHighlight(S().mouseHover, false);
        S().mouseHover = nullptr;
    }
    for (int32_t b = 0; b < 3; ++b)
    {
        // Both can be true in one frame; UpdatePointer then handles the press and the release in
        // the same call.
        const bool pressed = Input::GetMouseButtonDown(b), released = Input::GetMouseButtonUp(b);
        S().activePointer = mice->Data()[b];
        // Buttons 0, 1 and 2 get the ids -1, -2 and -3, apart from kControllerPointerId.
        S().activePointerId = -1 - b;
        UsePressCamera(pressed);
        UpdatePointer(pressed, released);
    }
    S().activePointer = nullptr;
    if (!anyHeld && !IsSameObject(S().mouseHover, p0->currentObject))
    {
        tooltipDueTime = RealNow() + tooltipWait;
        S().mouseHover = p0->currentObject;
        SetHighlight(S().mouseHover, true);
    }
}

void WidgetEventCamera::ReleaseLostTouches()
{
    if (S().touches->get_Count() == 0)
        return;
    const int32_t count = Input::get_touchCount();
    std::vector<int32_t> present;
    present.reserve(static_cast<size_t>(count > 0 ? count : 0));
    // In single-touch mode every touch goes by id 1, matching the id PollTouches uses, so the map
    // holds one touch pointer at most.
    for (int32_t i = 0; i < count; ++i)
        present.push_back(multiTouch ? Input::GetTouch(i).m_FingerId : 1);
    if (!multiTouch && present.size() > 1)
        present.resize(1);
    // Lost ids are collected first, because removing them inside ForEach would change the map
    // while it is being walked. With ids 0 and 1 in the map and fingers 1 and 2 present, only 0 is
    // lost; 2 gets its pointer later in PollTouches.
    std::vector<int32_t> lost;
    S().touches->ForEach(
        [&](int32_t id, const qv::Ref<Pointer>&)
        {
            for (int32_t seen : present)
                if (seen == id)
                    return;
            lost.push_back(id);
        });
    for (int32_t id : lost)
    {
        qv::Ref<Pointer> p = GetPointer(id);
        S().activePointerId = id;
        S().activePointer = p;
        // Cancelled: the press ends without a click or a drop.
        if (qv::IsLive(p->pressedObject.get()))
            SendUiMessage(p->pressedObject, UiMessages::Press(), BoxedFlag(false));
        p->pressActive = p->dragActive = false;
        p->pressedObject = p->draggedObject = nullptr;
        RemovePointer(id);
    }
    S().activePointer = nullptr;
}

void WidgetEventCamera::PollTouches()
{
    // Runs before the current touches are handled, so abandoned presses end before new ones begin.
    ReleaseLostTouches();
    const int32_t count = Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const TarvoEngine::Touch touch = Input::GetTouch(i);
        S().activePointerId = multiTouch ? touch.m_FingerId : 1;
        const int32_t id = S().activePointerId;
        qv::Ref<Pointer> p = GetPointer(id);
        S().activePointer = p;
        const int32_t phase = static_cast<int32_t>(touch.m_Phase);
        // A touch first seen in a later phase still counts as a press, so a missed first phase
        // does not leave the pointer without a pressed object.
        const bool pressed = phase == 0 || p->touchJustBegan;
        const bool released = phase == 3 || phase == 4;
        p->touchJustBegan = false;
        // The stored position is not meaningful for a touch that is just starting, so its movement
        // is zero; otherwise the difference must be taken before the position is replaced.
        p->frameDelta = pressed ? Vector2{0, 0} : touch.m_Position - p->position;
        p->position = touch.m_Position;
        S().objectUnderPointer =
            ObjectUnderHit(HitTest(Vector3{touch.m_Position.x, touch.m_Position.y, 0.0f}, S().latestHit));
        p->currentObject = S().objectUnderPointer;
        S().lastPointerPosition = p->position;
        UsePressCamera(pressed);
        // The pointer is removed at release and forgets its click time, so a second tap is
        // recognised by the tap count. Stamping the time now makes a click in this frame fall
        // inside the double-click window.
        if (touch.m_TapCount > 1)
            p->lastClickTime = RealNow();
        UpdatePointer(pressed, released);
        // Removed only after UpdatePointer has sent the release messages; the next touch with this
        // id starts from a new pointer.
        if (released)
            RemovePointer(id);
        S().activePointer = nullptr;
        if (!multiTouch)
            break;
    }
}

// Reacts to the moment a key goes down, so holding it does not repeat. If both go down in one
// frame, up wins.
int32_t WidgetEventCamera::GetKeyDirection(int32_t up, int32_t down)
{
    return KeyWentDown(up) ? 1 : (KeyWentDown(down) ? -1 : 0);
}

int32_t WidgetEventCamera::GetKeyDirection(int32_t upA, int32_t upB, int32_t downA, int32_t downB)
{
    return KeyWentDown(upA) || KeyWentDown(upB) ? 1 : (KeyWentDown(downA) || KeyWentDown(downB) ? -1 : 0);
}

int32_t WidgetEventCamera::GetAxisDirection(qv::Ref<System::String> axisName)
{
    const float now = RealNow();
    // Both axes share one timer: a step at 5.00 blocks either axis until the clock passes 5.25.
    // The vertical axis is read first, so in a frame where it steps the horizontal one yields 0.
    if (!(now > S().nextAxisTime))
        return 0;
    const float value = Input::GetAxis(axisName);
    if (value > kAxisThreshold)
    {
        S().nextAxisTime = now + kAxisRepeatTime;
        return 1;
    }
    if (value < -kAxisThreshold)
    {
        S().nextAxisTime = now + kAxisRepeatTime;
        return -1;
    }
    return 0;
}

void WidgetEventCamera::PollKeys()
{
    S().activePointerId = kControllerPointerId;
    qv::Ref<Pointer> pad = S().controllerPointer;
    S().activePointer = pad;
    qv::Ref<GameObject> sel = S().selected;
    // While a text field is selected only codes 273 to 276 give directions; 119, 115, 100 and 97
    // are left out, so they do not send direction messages during text entry.
    S().textEntryActive = qv::IsLive(sel.get()) && qv::IsLive(sel->GetComponent<TextInputWidget>().get());
    const bool submitDown = KeyWentDown(submitKeyA) || KeyWentDown(submitKeyB);
    const bool submitUp = KeyWentUp(submitKeyA) || KeyWentUp(submitKeyB);
    if (submitDown || submitUp)
    {
        // The selected object stands in for the object under a pointer, so a submit key goes
        // through the same press, release and click steps as a button. It is cleared afterwards so
        // that it does not outlast the call.
        pad->currentObject = sel;
        UpdatePointer(submitDown, submitUp);
        pad->currentObject = nullptr;
    }
    int32_t vertical = 0, horizontal = 0;
    if (keyboardInput)
    {
        if (S().textEntryActive)
        {
            vertical = GetKeyDirection(273, 274);
            horizontal = GetKeyDirection(275, 276);
        }
        else
        {
            vertical = GetKeyDirection(119, 273, 115, 274);
            horizontal = GetKeyDirection(100, 275, 97, 276);
        }
    }
    if (controllerInput)
    {
        if (!System::String::IsNullOrEmpty(verticalAxis))
            vertical += GetAxisDirection(verticalAxis);
        if (!System::String::IsNullOrEmpty(horizontalAxis))
            horizontal += GetAxisDirection(horizontalAxis);
    }
    // Only the sign counts: key and axis both up add to 2 and send one message, while opposite
    // directions cancel to 0 and send none. The selection is read anew because submit handlers may
    // have changed it.
    if (vertical != 0)
        SendUiMessage(S().selected, UiMessages::Key(), qv::BoxOf<int32_t>(vertical > 0 ? 273 : 274));
    if (horizontal != 0)
        SendUiMessage(S().selected, UiMessages::Key(), qv::BoxOf<int32_t>(horizontal > 0 ? 275 : 276));
    if (keyboardInput && KeyWentDown(9))
        SendUiMessage(S().selected, UiMessages::Key(), qv::BoxOf<int32_t>(9));
    // Either cancel key is reported as 27, whatever code its field holds.
    if (KeyWentDown(cancelKeyA))
        SendUiMessage(S().selected, UiMessages::Key(), qv::BoxOf<int32_t>(27));
    if (KeyWentDown(cancelKeyB))
        SendUiMessage(S().selected, UiMessages::Key(), qv::BoxOf<int32_t>(27));
    S().activePointer = nullptr;
}

void WidgetEventCamera::UpdatePointer(bool pressed, bool released)
{
    qv::Ref<Pointer> p = S().activePointer;
    bool isMouse = false;
    // Recognised by identity with the three mouse pointers; touches and the keys and controller
    // pointer share the touch distances and ClickMode::Always.
    for (int32_t i = 0; i < 3; ++i)
        isMouse = isMouse || qv::CompareRefs(p.get(), S().mousePointers->Data()[i].get());
    const float drag = isMouse ? mouseDragDistance : touchDragDistance;
    const float click = isMouse ? mouseClickDistance : touchClickDistance;
    const ClickMode mode = isMouse ? ClickMode::IfNotMoved : ClickMode::Always;
    if (pressed)
    {
        HideShownTooltip();
        p->pressActive = true;
        // If an earlier press was not ended, its object is told so before the new one replaces it.
        SendUiMessage(p->pressedObject, UiMessages::Press(), BoxedFlag(false));
        p->pressedObject = p->currentObject;
        p->draggedObject = p->currentObject;
        p->clickMode = mode;
        p->travel = Vector2{0, 0};
        p->dragActive = false;
        SendUiMessage(p->pressedObject, UiMessages::Press(), BoxedFlag(true));
        // Pressing anything other than the selected object ends the selection at once; the pressed
        // object becomes selected only at release.
        if (!IsSameObject(p->pressedObject, S().selected))
        {
            HideShownTooltip();
            set_Selected(nullptr);
        }
    }
    else
    {
        // With keepPressOnExit off, the press follows the pointer: the object left gets press
        // false and the one entered gets press true. draggedObject keeps the object where the
        // press began.
        if (!keepPressOnExit && !released && p->pressActive && !IsSameObject(p->pressedObject, S().objectUnderPointer))
        {
            S().dragInProgress = true;
            SendUiMessage(p->pressedObject, UiMessages::Press(), BoxedFlag(false));
            p->pressedObject = S().objectUnderPointer;
            SendUiMessage(p->pressedObject, UiMessages::Press(), BoxedFlag(true));
            S().dragInProgress = false;
        }
        if (qv::IsLive(p->pressedObject.get()) && p->frameDelta.get_magnitude() != 0.0f)
        {
            // Travel is the sum of the movement vectors, not the path length: moving out by 3 and
            // back by 3 gives 0.
            p->travel = p->travel + p->frameDelta;
            const float t = p->travel.get_magnitude();
            if (t > drag && !p->dragActive)
            {
                p->dragActive = true;
                // The first drag message carries all movement since the press. With a drag
                // distance of 4, two moves of (3,0) give travel 3, then 6; the drag starts at the
                // second and reports (6,0), so the dragged object does not lag behind the pointer.
                p->frameDelta = p->travel;
            }
            if (p->dragActive)
            {
                HideShownTooltip();
                S().dragInProgress = true;
                SendUiMessage(p->draggedObject, UiMessages::Drag(), qv::BoxOf(p->frameDelta));
                S().dragInProgress = false;
                // With the default mouse distances, a travel of 6 is a drag that may still click;
                // beyond 10 the click is off for the rest of this press, even if the pointer comes
                // back.
                if (p->clickMode == ClickMode::IfNotMoved && t > click)
                    p->clickMode = ClickMode::Off;
            }
        }
    }
    if (!released)
        return;
    p->pressActive = false;
    HideShownTooltip();
    qv::Ref<GameObject> pressedObject = p->pressedObject;
    if (qv::IsLive(pressedObject.get()))
    {
        SendUiMessage(pressedObject, UiMessages::Press(), BoxedFlag(false));
        // The mouse is still over the object, so it is told to show hover again after the press.
        // Sent directly, not through SetHighlight, so the highlight count is unchanged.
        if (mouseInput && IsSameObject(pressedObject, S().mouseHover))
            SendUiMessage(pressedObject, UiMessages::Hover(), BoxedFlag(true));
        // Releasing over the object where the press began selects it, and clicks if still allowed.
        // Releasing elsewhere does so only after a short travel: a finger that slips 20 onto a
        // neighbour, under the touch distance of 40, still clicks. Otherwise the object under the
        // pointer receives a drop with the dragged object.
        if (IsSameObject(p->draggedObject, p->currentObject) ||
            (p->clickMode != ClickMode::Off && p->travel.get_magnitude() < drag))
        {
            if (!IsSameObject(pressedObject, S().selected))
            {
                S().selected = pressedObject;
                SendUiMessage(pressedObject, UiMessages::Select(), BoxedFlag(true));
            }
            if (p->clickMode != ClickMode::Off)
            {
                const float now = RealNow();
                SendUiMessage(pressedObject, UiMessages::Click(), nullptr);
                // Clicks at 10.0 and 10.3 make a double click, since 10.3 is below 10.35. The
                // second click sends Click first and then DoubleClick, and a third at 10.5 counts
                // as double again.
                if (now < p->lastClickTime + kDoubleClickTime)
                    SendUiMessage(pressedObject, UiMessages::DoubleClick(), nullptr);
                p->lastClickTime = now;
            }
        }
        else
            SendUiMessage(p->currentObject, UiMessages::Drop(), p->draggedObject);
    }
    // Cleared last, so handlers of the release messages still find this pointer among the pressed
    // and dragged counts.
    p->dragActive = false;
    p->pressedObject = nullptr;
    p->draggedObject = nullptr;
}
} // namespace Game

#include "Game/UI/Widgets/WidgetEventCamera.api.inc"
