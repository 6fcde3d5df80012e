#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"

#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Reflection.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedPlatform.h"

#include <cstdio>

QV_DEFINE_TYPE(GameTest::UiProbe, "GameTest", "UiProbe")
{
    // A message sent by name finds its handler through these entries, so a new handler on the
    // probe needs a line here as well.
    t.Method<&UiProbe::OnHover>("OnHover", qv::kMethodAttrPrivate);
    t.Method<&UiProbe::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&UiProbe::OnSelect>("OnSelect", qv::kMethodAttrPrivate);
    t.Method<&UiProbe::OnClick>("OnClick", qv::kMethodAttrPrivate);
    t.Method<&UiProbe::OnDoubleClick>("OnDoubleClick", qv::kMethodAttrPrivate);
    t.Method<&UiProbe::OnDrag>("OnDrag", qv::kMethodAttrPrivate);
    t.Method<&UiProbe::OnDrop>("OnDrop", qv::kMethodAttrPrivate);
    t.Method<&UiProbe::OnInput>("OnInput", qv::kMethodAttrPrivate);
    t.Method<&UiProbe::OnScroll>("OnScroll", qv::kMethodAttrPrivate);
    t.Method<&UiProbe::OnKey>("OnKey", qv::kMethodAttrPrivate);
    t.Method<&UiProbe::OnTooltip>("OnTooltip", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(GameTest::HitBox, "GameTest", "HitBox") {}

namespace GameTest
{
using TarvoEngine::RaycastHit;
using TarvoEngine::Vector3;

std::vector<std::string>& UiCalls()
{
    // The log is shared by all probes, so it keeps the order of messages across objects. SetUp
    // empties it for each test.
    static std::vector<std::string> calls;
    return calls;
}

void UiProbe::Note(const char* message, const std::string& argument)
{
    std::string line = get_gameObject()->get_name()->ToUtf8() + " " + message;
    // An empty argument adds no trailing space, so a message without one reads \"Item OnClick\"
    // and can be compared as a whole.
    if (!argument.empty())
        line += " " + argument;
    UiCalls().push_back(line);
}

void UiProbe::OnPress(bool on)
{
    std::string arg = on ? "True" : "False";
    // A star marks a press message that arrives while a drag is in progress, as in \"Item OnPress
    // False*\".
    if (Game::WidgetEventCamera::S().dragInProgress)
        arg += "*";
    Note("OnPress", arg);
    // The hook runs after the line is logged, so messages it causes come later in the log than the
    // press itself.
    if (PressHook())
        PressHook()();
}

std::function<void()>& UiProbe::PressHook()
{
    // One hook serves all probes and outlives a test; TearDown empties it so that it cannot call
    // into a finished one.
    static std::function<void()> hook;
    return hook;
}

void UiProbe::OnDrag(TarvoEngine::Vector2 delta)
{
    char text[64];
    // %g drops trailing zeros, so a step of 10 and -2.5 is logged as (10, -2.5).
    std::snprintf(text, sizeof text, "(%g, %g)", delta.x, delta.y);
    Note("OnDrag", text);
}

void UiProbe::OnDrop(qv::Ref<TarvoEngine::GameObject> dragged)
{
    // A destroyed object is logged as \"null\" just like a missing one, because its name can no
    // longer be asked for.
    Note("OnDrop", qv::IsLive(dragged.get()) ? dragged->get_name()->ToUtf8() : "null");
}

// Named apart from the other suites' stand-ins, which share unity batches with this file.
namespace UiStandIns
{
UiDevice& D()
{
    return UiDevice::Get();
}
bool IsPlaying()
{
    return true;
}
float Realtime()
{
    // Time stands still unless a test or Frame moves it, which makes time-dependent results
    // repeatable.
    return D().now;
}
float TimeScale()
{
    return D().timeScale;
}
bool Listed(const std::set<int32_t>& keys, int32_t key)
{
    return keys.count(key) != 0;
}
bool KeyDown(int32_t key)
{
    return Listed(D().keysDown, key);
}
bool KeyUp(int32_t key)
{
    return Listed(D().keysUp, key);
}
bool KeyHeld(int32_t key)
{
    return Listed(D().keysHeld, key);
}
bool Button(int32_t b)
{
    // The device records three buttons; the range check comes first so that other numbers read as
    // not pressed instead of indexing past the arrays.
    return b >= 0 && b < 3 && D().held[b];
}
bool ButtonDown(int32_t b)
{
    return b >= 0 && b < 3 && D().down[b];
}
bool ButtonUp(int32_t b)
{
    return b >= 0 && b < 3 && D().up[b];
}
void MousePosition(Vector3& out)
{
    out = D().mouse;
}
float Axis(qv::Ref<System::String> name)
{
    // A null name is looked up as an empty one, and an axis the test did not set reads 0, as an
    // axis at rest would.
    auto it = D().axes.find(name.IsNull() ? std::string() : name->ToUtf8());
    return it == D().axes.end() ? 0.0f : it->second;
}
qv::Ref<System::String> Typed()
{
    return System::String::FromUtf8(D().typed);
}
int32_t TouchCount()
{
    return static_cast<int32_t>(D().touches.size());
}
void GetTouch(int32_t index, TarvoEngine::Touch& out)
{
    // An index outside the touch list throws instead of returning made-up data.
    out = D().touches.at(static_cast<size_t>(index));
}
void ToViewport(qv::Ref<TarvoEngine::Camera>, Vector3& p, Vector3& out)
{
    // Pixels are divided by the screen size, so on the 1000 x 500 screen the point (500, 250)
    // becomes (0.5, 0.5). The camera is ignored.
    out = Vector3{p.x / EventCameraFixture::kWidth, p.y / EventCameraFixture::kHeight, p.z};
}
void ToRay(qv::Ref<TarvoEngine::Camera>, Vector3& p, TarvoEngine::Ray& out)
{
    // The ray starts at the pixel's own coordinates and runs along z, so world x and y equal
    // screen x and y.
    out = TarvoEngine::Ray::Make(Vector3{p.x, p.y, 0}, Vector3{0, 0, 1});
}
// Every hit box under the ray's origin whose collider is enabled and on a masked layer.
std::vector<RaycastHit> HitsAt(const Vector3& origin, float maxDistance, int32_t mask)
{
    ++D().raycasts;
    std::vector<RaycastHit> hits;
    qv::Ref<qv::Array<qv::Ref<HitBox>>> boxes = TarvoEngine::Object::FindObjectsOfType<HitBox>();
    for (int32_t i = 0; i < boxes->Length(); ++i)
    {
        qv::Ref<HitBox> box = boxes->Data()[i];
        qv::Ref<TarvoEngine::Collider> collider = box->get_gameObject()->GetComponent<TarvoEngine::Collider>();
        // The mask has one bit for each layer: layer 3 is hit only if bit 3, value 8, is set. A
        // box exactly at the maximum distance still counts.
        if (!qv::IsLive(collider.get()) || !collider->get_enabled() ||
            (mask & (1 << box->get_gameObject()->get_layer())) == 0 || box->distance > maxDistance)
            continue;
        const TarvoEngine::Vector4 r = box->rect;
        // The rectangle holds the lower x and y, then the upper x and y. Its edges belong to it,
        // so two boxes that share an edge are both hit there.
        if (origin.x < r.x || origin.x > r.z || origin.y < r.y || origin.y > r.w)
            continue;
        RaycastHit hit{};
        hit.m_Point = Vector3{origin.x, origin.y, box->distance};
        hit.m_Distance = box->distance;
        hit.m_Collider = collider;
        hits.push_back(hit);
    }
    return hits;
}
qv::Ref<qv::Array<RaycastHit>> RaycastAll(Vector3& origin, Vector3&, float maxDistance, int32_t mask,
                                          TarvoEngine::QueryTriggerInteraction)
{
    // The hits keep the order in which the boxes were found and are not sorted by distance, so the
    // caller has to pick the nearest itself.
    std::vector<RaycastHit> hits = HitsAt(origin, maxDistance, mask);
    qv::Ref<qv::Array<RaycastHit>> out = qv::Array<RaycastHit>::New(static_cast<int32_t>(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
        out->Data()[i] = hits[i];
    return out;
}
bool Raycast(Vector3& origin, Vector3&, RaycastHit& hit, float maxDistance, int32_t mask,
             TarvoEngine::QueryTriggerInteraction)
{
    std::vector<RaycastHit> hits = HitsAt(origin, maxDistance, mask);
    // On a miss the caller's hit is left as it was.
    if (hits.empty())
        return false;
    hit = hits[0];
    for (const RaycastHit& h : hits)
        if (h.m_Distance < hit.m_Distance)
            hit = h;
    return true;
}
} // namespace UiStandIns

struct EventCameraFixture::Scopes
{
    ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)> playing{
        TarvoEngine::icall::Application_get_isPlaying, &UiStandIns::IsPlaying};
    ScopedPlatform platform{1};
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_realtimeSinceStartup)> realtime{
        TarvoEngine::icall::Time_get_realtimeSinceStartup, &UiStandIns::Realtime};
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeScale)> scale{TarvoEngine::icall::Time_get_timeScale,
                                                                               &UiStandIns::TimeScale};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetKeyDownInt)> keyDown{
        TarvoEngine::icall::Input_GetKeyDownInt, &UiStandIns::KeyDown};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetKeyUpInt)> keyUp{TarvoEngine::icall::Input_GetKeyUpInt,
                                                                              &UiStandIns::KeyUp};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetKeyInt)> key{TarvoEngine::icall::Input_GetKeyInt,
                                                                          &UiStandIns::KeyHeld};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetMouseButton)> button{
        TarvoEngine::icall::Input_GetMouseButton, &UiStandIns::Button};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetMouseButtonDown)> buttonDown{
        TarvoEngine::icall::Input_GetMouseButtonDown, &UiStandIns::ButtonDown};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetMouseButtonUp)> buttonUp{
        TarvoEngine::icall::Input_GetMouseButtonUp, &UiStandIns::ButtonUp};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_INTERNAL_get_mousePosition)> mouse{
        TarvoEngine::icall::Input_INTERNAL_get_mousePosition, &UiStandIns::MousePosition};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetAxis)> axis{TarvoEngine::icall::Input_GetAxis,
                                                                         &UiStandIns::Axis};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_get_inputString)> typed{
        TarvoEngine::icall::Input_get_inputString, &UiStandIns::Typed};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_get_touchCount)> count{
        TarvoEngine::icall::Input_get_touchCount, &UiStandIns::TouchCount};
    ScopedInternalCall<decltype(TarvoEngine::icall::Input_INTERNAL_CALL_GetTouch)> touch{
        TarvoEngine::icall::Input_INTERNAL_CALL_GetTouch, &UiStandIns::GetTouch};
    ScopedInternalCall<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_ScreenToViewportPoint)> viewport{
        TarvoEngine::icall::Camera_INTERNAL_CALL_ScreenToViewportPoint, &UiStandIns::ToViewport};
    ScopedInternalCall<decltype(TarvoEngine::icall::Camera_INTERNAL_CALL_ScreenPointToRay)> ray{
        TarvoEngine::icall::Camera_INTERNAL_CALL_ScreenPointToRay, &UiStandIns::ToRay};
    ScopedInternalCall<decltype(TarvoEngine::icall::Physics_INTERNAL_CALL_RaycastAll)> all{
        TarvoEngine::icall::Physics_INTERNAL_CALL_RaycastAll, &UiStandIns::RaycastAll};
    ScopedInternalCall<decltype(TarvoEngine::icall::Physics_INTERNAL_CALL_Internal_Raycast)> first{
        TarvoEngine::icall::Physics_INTERNAL_CALL_Internal_Raycast, &UiStandIns::Raycast};
};

void EventCameraFixture::ResetEventCameraState()
{
    // This state is static and would carry over from one test to the next, with references to
    // objects of a scene that is gone. It is therefore reset both before and after each test.
    auto& s = Game::WidgetEventCamera::S();
    s.cameras->Clear();
    s.highlights->Clear();
    s.touches->Clear();
    s.selected = nullptr;
    s.mouseHover = nullptr;
    s.messageObserver = nullptr;
    s.missTarget = nullptr;
    s.objectUnderPointer = nullptr;
    s.activeCamera = nullptr;
    s.activeEventCamera = nullptr;
    s.activePointer = nullptr;
    s.activePointerId = -1;
    s.customInput = nullptr;
    s.nextAxisTime = 0.0f;
    s.textEntryActive = false;
    s.dragInProgress = false;
    s.latestHit = RaycastHit{};
    s.lastPointerPosition = TarvoEngine::Vector2{0, 0};
    // The pointers are created anew instead of being cleared field by field, so no press, travel
    // or click data is left in them.
    s.mousePointers = Game::NewMousePointers();
    s.controllerPointer = qv::New<Game::Pointer>();
}

void EventCameraFixture::SetUp()
{
    WidgetFixture::SetUp();
    // SetUp runs for each test, but the types are to be registered once per process; the static
    // initializer sees to that.
    static const bool registered = []
    {
        qv::Assembly* dll = qv::GetOrCreateAssembly("GameTest.dll");
        qv::RegisterType(dll, UiProbe::s_Type);
        qv::RegisterType(dll, HitBox::s_Type);
        return true;
    }();
    (void)registered;
    UiDevice::Get() = UiDevice{};
    UiCalls().clear();
    ResetEventCameraState();
    m_Scopes = new Scopes();
}

void EventCameraFixture::TearDown()
{
    // The real engine calls return before the base tears down the scene. Clearing the pointer
    // leaves nothing that refers to the deleted object.
    delete m_Scopes;
    m_Scopes = nullptr;
    UiProbe::PressHook() = nullptr;
    ResetEventCameraState();
    WidgetFixture::TearDown();
}

void EventCameraFixture::SetPlatform(int32_t platform)
{
    // Works only between SetUp and TearDown, while the scopes exist. The change ends with the
    // test, since the platform scope is deleted with the others.
    m_Scopes->platform.Set(platform);
}

qv::Ref<Game::WidgetEventCamera> EventCameraFixture::MakeEventCamera(const char* name, int32_t cullingMask, float depth)
{
    qv::Ref<TarvoEngine::GameObject> go = Make(name);
    // The engine camera is added and set up before the event camera, whose Start is then called by
    // hand and finds it on the same object. A mask of -1 has every bit set and so takes in all
    // layers.
    qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(go);
    camera->set_cullingMask(cullingMask);
    camera->set_depth(depth);
    qv::Ref<Game::WidgetEventCamera> ec = Add<Game::WidgetEventCamera>(go);
    ec->Start();
    return ec;
}

qv::Ref<TarvoEngine::GameObject> EventCameraFixture::MakeButton(const char* name, int32_t layer,
                                                                TarvoEngine::Vector4 rect, float distance)
{
    qv::Ref<TarvoEngine::GameObject> go = Make(name);
    go->set_layer(layer);
    // The collider is what a hit reports and what can be disabled; its own shape is not used,
    // because the hit test goes by the box's rectangle.
    Add<TarvoEngine::BoxCollider>(go);
    Add<UiProbe>(go);
    qv::Ref<HitBox> box = Add<HitBox>(go);
    box->rect = rect;
    box->distance = distance;
    return go;
}

void EventCameraFixture::Frame(const qv::Ref<Game::WidgetEventCamera>& camera, float dt)
{
    // The update runs first, on the input as the test set it and at the time before the step; the
    // clock and the one-frame input change only afterwards.
    camera->Update();
    UiDevice& d = Device();
    d.now += dt;
    for (int i = 0; i < 3; ++i)
        d.down[i] = d.up[i] = false;
    d.keysDown.clear();
    d.keysUp.clear();
    d.typed.clear();
    std::vector<TarvoEngine::Touch> still;
    for (TarvoEngine::Touch t : d.touches)
        if (t.m_Phase != TarvoEngine::TouchPhase::Ended && t.m_Phase != TarvoEngine::TouchPhase::Canceled)
        {
            t.m_Phase = TarvoEngine::TouchPhase::Stationary;
            still.push_back(t);
        }
    d.touches = still;
}

TarvoEngine::Touch EventCameraFixture::DeviceTouch(int32_t finger, float x, float y, TarvoEngine::TouchPhase phase,
                                                   int32_t taps)
{
    // Fields not set below are zero.
    TarvoEngine::Touch t{};
    t.m_FingerId = finger;
    t.m_Position = TarvoEngine::Vector2{x, y};
    t.m_Phase = phase;
    t.m_TapCount = taps;
    return t;
}
} // namespace GameTest
