/*
 * Turns finger or mouse input into TouchInfo records and gives each one to a TouchReceiver, which
 * is told when the touch is added, updated and removed. Update first ages the held touches, then
 * calls the subclass's Poll, which feeds TouchBegan, TouchMoved and TouchEnded, and last sends
 * UpdateTouch to the receivers. m_Touches is the shared state, looked up by finger; a touch marked
 * released gets no more messages from here but keeps its entry until its finger ends. Capturing
 * the input diverts new touches to a callback, while pausing stops the polling and ends what is
 * held.
 */
#include "Game/Camera/TouchInterface.h"

#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::TouchInfo, "", "TouchInfo") {}
QV_DEFINE_NESTED_DELEGATE(Game::TouchInterface::Callback, "", "Callback", Game::TouchInterface)
QV_DEFINE_NESTED_DELEGATE(Game::TouchInterface::PositionFilter, "", "PositionFilter", Game::TouchInterface)
QV_DEFINE_NESTED_DELEGATE(Game::TouchInterface::TouchVeto, "", "TouchVeto", Game::TouchInterface)
QV_DEFINE_TYPE(Game::TouchInterface, "", "TouchInterface")
{
    t.Method<&TouchInterface::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&TouchInterface::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&TouchInterface::set_RaycastMask>("set_RaycastMask");
}
QV_DEFINE_TYPE(Game::ControlManagerIOS, "", "ControlManagerIOS") {}
QV_DEFINE_TYPE(Game::ControlManagerPC, "", "ControlManagerPC") {}

namespace Game
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TouchList = System::Collections::Generic::List<qv::Ref<TouchInfo>>;

namespace
{
// The stopped-finger time after which a touch loses its velocity, and the longest gap a move
// still measures a velocity over (seconds).
constexpr float kVelocityHold = 0.1f;
constexpr float kLongestMoveGap = 1.0f;
constexpr int32_t kLandscapeLeft = 3;
constexpr int32_t kLandscapeRight = 4;
} // namespace

void TouchInterface::Awake()
{
    // The instance that woke last replaces an earlier one.
    S().s_Instance = this;
}

void TouchInterface::Update()
{
    if (m_Paused)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    const float unscaled = TarvoEngine::Time::get_unscaledDeltaTime();
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    for (int32_t i = 0; i < m_Touches->get_Count(); ++i)
    {
        qv::Ref<TouchInfo> touch = m_Touches->get_Item(i);
        touch->age += dt;
        // Saved before Poll moves the touch, so that position minus previousPosition is this
        // frame's movement; TouchScreenSpeed depends on that.
        touch->previousPosition = touch->position;
        touch->previousPixelPosition = touch->pixelPosition;
        // The time at rest is estimated as the frames since the last move times the current
        // frame's length. At 0.02 s a frame, 4 frames give 0.08 and keep the velocity, 6 give 0.12
        // and clear it.
        if (unscaled * static_cast<float>(frame - touch->lastMoveFrame) > kVelocityHold)
            touch->velocity = Vector2{0, 0};
    }
    Poll();
    // A snapshot: receivers may release, transfer or end touches from their messages.
    qv::Ref<qv::Array<qv::Ref<TouchInfo>>> held = m_Touches->ToArray();
    for (int32_t i = 0; i < held->Length(); ++i)
    {
        qv::Ref<TouchInfo> touch = held->Data()[i];
        // An earlier receiver in this loop may have released the touch after the snapshot was
        // taken.
        if (touch->released)
            continue;
        // A receiver destroyed while holding the touch: the touch is dropped without a message.
        if (!touch->receiver)
        {
            m_Touches->Remove(touch);
            continue;
        }
        touch->receiver->UpdateTouch(touch);
    }
    // Other orientations leave the last landscape value in place.
    const int32_t orientation = static_cast<int32_t>(TarvoEngine::Input::get_deviceOrientation());
    if (orientation == kLandscapeLeft || orientation == kLandscapeRight)
        m_DeviceOrientation = orientation;
}

// Pixels to fractions of the screen, each axis by its own size: x = 480 on a width of 1920 gives
// 0.25.
Vector2 TouchInterface::Normalised(float x, float y)
{
    const int32_t width = TarvoEngine::Screen::get_width();
    const int32_t height = TarvoEngine::Screen::get_height();
    // A zero-sized screen (no window yet) would divide by zero: positions then stay at 0.
    return Vector2{width > 0 ? x / static_cast<float>(width) : 0.0f,
                   height > 0 ? y / static_cast<float>(height) : 0.0f};
}

Vector2 TouchInterface::Filtered(Vector2 p)
{
    return m_PositionFilter ? m_PositionFilter->Invoke(p) : p;
}

TarvoEngine::Ray ScreenPixelRay(const qv::Ref<TarvoEngine::Camera>& camera, Vector2 pixel)
{
    return camera->ScreenPointToRay(Vector3{pixel.x, pixel.y, 0.0f});
}

// Without a live main camera the answer is false and ray is left as it was.
bool MainCameraRay(Vector2 pixel, TarvoEngine::Ray& ray)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return false;
    ray = ScreenPixelRay(camera, pixel);
    return true;
}

// Uses the raw pixel position, so a position filter does not bend the ray.
bool MainCameraRay(const qv::Ref<TouchInfo>& touch, TarvoEngine::Ray& ray)
{
    return !touch.IsNull() && MainCameraRay(touch->pixelPosition, ray);
}

// Speed in screen fractions per second over the last frame: a move of 0.05 in 0.02 s gives 2.5.
// Both axes are fractions of their own side, so on a wide screen the same number of pixels counts
// for more vertically. A zero delta time, as when game time stands still, gives false, and the
// negated test also catches NaN.
bool TouchScreenSpeed(const qv::Ref<TouchInfo>& touch, float& speed)
{
    if (touch.IsNull())
        return false;
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return false;
    speed = (touch->position - touch->previousPosition).get_magnitude() / dt;
    return std::isfinite(speed);
}

// Only this collider is tested, so another object in front of it does not block the hit.
bool TouchHitsCollider(const qv::Ref<TouchInfo>& touch, const qv::Ref<TarvoEngine::Collider>& collider,
                       TarvoEngine::RaycastHit& hit)
{
    TarvoEngine::Ray ray{};
    return qv::IsLive(collider.get()) && MainCameraRay(touch, ray) &&
           collider->Raycast(ray, hit, TarvoEngine::Mathf::Infinity);
}

// Released touches are found too, so callers check the flag themselves.
qv::Ref<TouchInfo> TouchInterface::FindTouch(int32_t finger)
{
    for (int32_t i = 0; i < m_Touches->get_Count(); ++i)
        if (m_Touches->get_Item(i)->finger == finger)
            return m_Touches->get_Item(i);
    return nullptr;
}

// Takes the object under the pixel, or its nearest ancestor, that has a TouchReceiver. A miss, or
// a hit with no receiver up to the root, falls back to the receiver on this object.
qv::Ref<TouchReceiver> TouchInterface::FindReceiver(float x, float y)
{
    qv::Ref<TarvoEngine::GameObject> candidate;
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (camera)
    {
        TarvoEngine::RaycastHit hit{};
        if (TarvoEngine::Physics::Raycast(camera->ScreenPointToRay(Vector3{x, y, 0}), hit, TarvoEngine::Mathf::Infinity,
                                          m_RaycastMask) &&
            hit.get_collider())
            candidate = hit.get_collider()->get_gameObject();
    }
    // Ends on an object with a receiver or on a root without one; the lookup below tells the two
    // apart.
    while (candidate && !candidate->GetComponent<TouchReceiver>())
    {
        qv::Ref<TarvoEngine::Transform> parent = candidate->get_transform()->get_parent();
        if (!parent)
            break;
        candidate = parent->get_gameObject();
    }
    if (candidate)
        if (qv::Ref<TouchReceiver> found = candidate->GetComponent<TouchReceiver>())
            return found;
    return GetComponent<TouchReceiver>();
}

// The steps see different coordinates: the capture callback gets the unfiltered fraction, the veto
// and the receiver search get raw pixels, and the touch stores the filtered fraction beside the
// pixels.
void TouchInterface::TouchBegan(int32_t finger, float x, float y)
{
    Vector2 p = Normalised(x, y);
    if (m_CaptureCallback)
    {
        // No TouchInfo is made, so this press sends no later messages to a receiver.
        m_CaptureCallback->Invoke(p);
        return;
    }
    p = Filtered(p);
    if (touchVeto && touchVeto->Invoke(Vector2{x, y}))
        return;
    qv::Ref<TouchReceiver> receiver = FindReceiver(x, y);
    if (!receiver)
    {
        // Bad scene data: asserted for the editor, warned so that the device's log shows it too.
        qv::Ref<System::String> text =
            QV_STR(u"TouchInterface: a new touch found no TouchReceiver, and this object has none");
        GameDebug::AssertAndWarnWithContext(text, get_gameObject());
        return;
    }
    qv::Ref<TouchInfo> touch = qv::New<TouchInfo>();
    touch->finger = finger;
    // All three start equal, so a new touch shows no movement in its first frame until it really
    // moves.
    touch->position = touch->previousPosition = touch->startPosition = p;
    touch->pixelPosition = touch->previousPixelPosition = touch->startPixelPosition = Vector2{x, y};
    touch->receiver = receiver;
    touch->lastMoveFrame = TarvoEngine::Time::get_frameCount();
    // Must come before Add: FindTouch returns the first match, so an old entry for this finger
    // would hide the new one.
    RemoveDuplicate(finger);
    m_Touches->Add(touch);
    // Marks the touches already held as well as the new one. The flag is not cleared here when the
    // count falls back to one.
    if (m_Touches->get_Count() > 1)
        for (int32_t i = 0; i < m_Touches->get_Count(); ++i)
            m_Touches->get_Item(i)->multi = true;
    // Told last, when the touch is already listed and its multi flag is set.
    receiver->AddTouch(touch);
}

void TouchInterface::RemoveDuplicate(int32_t finger)
{
    qv::Ref<TouchInfo> old = FindTouch(finger);
    if (!old)
        return;
    TarvoEngine::Debug::LogWarning(
        QV_STR(u"TouchInterface: a finger began again while held; the old touch is dropped"));
    // Unlike in TouchEnded, the ended flag stays unset here, because the finger was not seen to
    // lift.
    if (!old->released && old->receiver)
        old->receiver->RemoveTouch(old);
    m_Touches->Remove(old);
}

void TouchInterface::TouchMoved(int32_t finger, float x, float y)
{
    const Vector2 p = Filtered(Normalised(x, y));
    qv::Ref<TouchInfo> touch = FindTouch(finger);
    if (!touch || touch->released)
        return;
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    const int32_t frames = frame - touch->lastMoveFrame;
    const float unscaled = TarvoEngine::Time::get_unscaledDeltaTime();
    const float span = static_cast<float>(frames) * unscaled;
    // Velocity is averaged over the time since the last move: 0.1 of the screen after 2 frames of
    // 0.02 s gives 0.1 / 0.04 = 2.5 per second. A second move within one frame has a span of 0 and
    // keeps the old velocity, which avoids a division by zero; the position below is still
    // updated.
    if (frames > 0 && unscaled > 0.001f && span < kLongestMoveGap)
        touch->velocity = (p - touch->position) * (1.0f / span);
    touch->position = p;
    touch->pixelPosition = Vector2{x, y};
    touch->lastMoveFrame = frame;
}

// The end coordinates are ignored; the touch keeps the position of its last move.
void TouchInterface::TouchEnded(int32_t finger, float, float)
{
    qv::Ref<TouchInfo> touch = FindTouch(finger);
    if (!touch)
        return;
    if (!touch->released)
    {
        // Set before RemoveTouch so that the receiver can tell a lifted finger from a touch taken
        // away.
        touch->ended = true;
        // A destroyed receiver hears nothing.
        if (touch->receiver)
            touch->receiver->RemoveTouch(touch);
    }
    m_Touches->Remove(touch);
}

void TouchInterface::EndAllTouches()
{
    // TouchEnded removes the entry it finds, released or not, so the list shrinks without an index
    // to keep in step.
    while (m_Touches->get_Count() > 0)
    {
        qv::Ref<TouchInfo> first = m_Touches->get_Item(0);
        TouchEnded(first->finger, first->pixelPosition.x, first->pixelPosition.y);
    }
}

void TouchInterface::SetPaused(bool paused)
{
    if (paused == m_Paused)
        return;
    // While input is captured the handler has to stay off, so resuming turns it back on only when
    // nobody holds the capture.
    if (m_TouchHandler && (paused || !get_IsInputCaptured()))
        m_TouchHandler->set_enabled(!paused);
    m_Paused = paused;
    // Polling stops while paused, so a finger lifted then would go unnoticed and its touch would
    // stay held.
    EndAllTouches();
}

// Only new touches are diverted; those already held go on moving and ending with their receivers.
void TouchInterface::CaptureInput(qv::Ref<Callback> callback)
{
    GameDebug::Assert(!get_IsInputCaptured(), QV_STR(u"TouchInterface: input is already captured"));
    m_CaptureCallback = callback;
    if (m_TouchHandler)
        m_TouchHandler->set_enabled(false);
}

// Captures at once if the input is free. Otherwise the callback waits in a single slot until
// ReleaseInput passes the input on.
void TouchInterface::CaptureInputWhenFree(qv::Ref<Callback> callback)
{
    if (!get_IsInputCaptured())
    {
        CaptureInput(callback);
        return;
    }
    GameDebug::Assert(m_WaitingCapture.IsNull(), QV_STR(u"TouchInterface: an owner already waits for the input"));
    m_WaitingCapture = callback;
}

void TouchInterface::ReleaseInput()
{
    if (!m_WaitingCapture.IsNull())
    {
        // The touch handler stays off: the input goes straight to the next owner.
        m_CaptureCallback = m_WaitingCapture;
        // Emptied so that the next ReleaseInput really frees the input instead of handing it to
        // the same owner again.
        m_WaitingCapture = nullptr;
        return;
    }
    m_CaptureCallback = nullptr;
    if (m_TouchHandler)
        m_TouchHandler->set_enabled(true);
}

void TouchInterface::TransferAllTouches(qv::Ref<TouchReceiver> receiver)
{
    // Checked before the loop, so a null receiver leaves the touches untouched.
    if (receiver.IsNull())
        qv::ThrowNullReference();
    // Walks a copy, since receivers may change m_Touches from their messages.
    qv::Ref<qv::Array<qv::Ref<TouchInfo>>> held = m_Touches->ToArray();
    for (int32_t i = 0; i < held->Length(); ++i)
    {
        qv::Ref<TouchInfo> touch = held->Data()[i];
        if (touch->released)
            continue;
        if (touch->receiver)
        {
            // The old receiver lets go first and then passes the touch on itself. A destroyed one
            // cannot, so the other branch assigns the new receiver directly.
            touch->receiver->RemoveTouch(touch);
            touch->receiver->TransferTouch(touch, receiver);
        }
        else
        {
            touch->receiver = receiver;
            receiver->AddTouch(touch);
        }
    }
}

// Other phases, such as a resting finger, need no call: the touch stays listed and Update clears
// its velocity in time.
void ControlManagerIOS::Poll()
{
    const int32_t count = TarvoEngine::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const TarvoEngine::Touch t = TarvoEngine::Input::GetTouch(i);
        const Vector2 at = t.get_position();
        switch (t.get_phase())
        {
        case TarvoEngine::TouchPhase::Began:
            TouchBegan(t.get_fingerId(), at.x, at.y);
            break;
        case TarvoEngine::TouchPhase::Moved:
            TouchMoved(t.get_fingerId(), at.x, at.y);
            break;
        case TarvoEngine::TouchPhase::Ended:
        case TarvoEngine::TouchPhase::Canceled:
            TouchEnded(t.get_fingerId(), at.x, at.y);
            break;
        default:
            break;
        }
    }
    // A ring of samples, one per poll, in which the newest overwrites the oldest. The cached mean
    // is then out of date.
    m_Samples->Data()[m_WriteIndex] = TarvoEngine::Input::get_acceleration();
    m_WriteIndex = (m_WriteIndex + 1) % kSampleCount;
    m_MeanValid = false;
}

// The mean is worked out on the first request after a poll and reused until the next one. It
// divides by kSampleCount however many polls have run.
Vector3 ControlManagerIOS::GetAcceleration()
{
    if (m_MeanValid)
        return m_Mean;
    Vector3 sum{0, 0, 0};
    for (int32_t i = 0; i < kSampleCount; ++i)
        sum = sum + m_Samples->Data()[i];
    m_Mean = sum * (1.0f / kSampleCount);
    m_MeanValid = true;
    return m_Mean;
}

// The left mouse button plays finger 0. The release is handled before the press, so when both fall
// in one frame the old touch ends properly instead of being dropped as a duplicate. TouchMoved
// then runs in each frame the button is down, even with the mouse at rest, and does nothing if no
// touch was made.
void ControlManagerPC::Poll()
{
    const Vector3 pos = TarvoEngine::Input::get_mousePosition();
    if (TarvoEngine::Input::GetMouseButtonUp(0))
        TouchEnded(0, pos.x, pos.y);
    if (TarvoEngine::Input::GetMouseButtonDown(0))
        TouchBegan(0, pos.x, pos.y);
    if (TarvoEngine::Input::GetMouseButton(0))
        TouchMoved(0, pos.x, pos.y);
}
} // namespace Game
