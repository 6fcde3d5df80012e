#pragma once
// Touches reach the game here: each frame the platform poller feeds begins, moves and ends; a new
// touch goes to the nearest TouchReceiver up from the object under it (a physics ray from the main
// camera), else to the receiver on this component's own object. Capture, pause, a position filter,
// a veto, the averaged accelerometer and the last landscape orientation live here too.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Ray.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"

namespace TarvoEngine
{
class Camera;
class Collider;
struct RaycastHit;
} // namespace TarvoEngine

namespace Game
{
class TouchReceiver;

#define GAME_TOUCH_INFO_FIELDS(F)                                                                                      \
    F(public, int32_t, finger, )                                                                                       \
    F(public, TarvoEngine::Vector2, position, )                                                                        \
    F(public, TarvoEngine::Vector2, previousPosition, )                                                                \
    F(public, TarvoEngine::Vector2, startPosition, )                                                                   \
    F(public, TarvoEngine::Vector2, pixelPosition, )                                                                   \
    F(public, TarvoEngine::Vector2, previousPixelPosition, )                                                           \
    F(public, TarvoEngine::Vector2, startPixelPosition, )                                                              \
    F(public, qv::Ref<TouchReceiver>, receiver, )                                                                      \
    F(public, float, age, )                                                                                            \
    F(public, bool, released, )                                                                                        \
    F(public, bool, multi, )                                                                                           \
    F(public, bool, ended, )                                                                                           \
    F(public, TarvoEngine::Vector2, velocity, )                                                                        \
    F(public, int32_t, lastMoveFrame, )
// One tracked touch, the one touch record all game code takes. Positions are normalised (x by the
// screen width, y by its height) and filtered; the pixel positions are the platform's.
class TouchInfo final : public System::Object
{
    QV_CLASS(TouchInfo, System::Object)
    QV_FIELDS(TouchInfo, GAME_TOUCH_INFO_FIELDS)
};
#undef GAME_TOUCH_INFO_FIELDS

// The camera's ray through a pixel of the screen.
TarvoEngine::Ray ScreenPixelRay(const qv::Ref<TarvoEngine::Camera>& camera, TarvoEngine::Vector2 pixel);
// The main camera's ray through the pixel, or through the touch's pixel position; false without a
// main camera (or a touch).
bool MainCameraRay(TarvoEngine::Vector2 pixel, TarvoEngine::Ray& ray);
bool MainCameraRay(const qv::Ref<TouchInfo>& touch, TarvoEngine::Ray& ray);
// The touch's speed over the screen this frame (pixels a second); false for no touch, for a paused or
// broken clock (the speed would be infinite or NaN) and for a speed that is not finite.
bool TouchScreenSpeed(const qv::Ref<TouchInfo>& touch, float& speed);
// Whether that ray meets the collider, at any distance, and where; false without either.
bool TouchHitsCollider(const qv::Ref<TouchInfo>& touch, const qv::Ref<TarvoEngine::Collider>& collider,
                       TarvoEngine::RaycastHit& hit);

#define GAME_TOUCH_INTERFACE_FIELDS(F)                                                                                 \
    F(private_nonserialized, qv::Ref<System::Collections::Generic::List<qv::Ref<TouchInfo>>>, m_Touches,               \
      qv::New<System::Collections::Generic::List<qv::Ref<TouchInfo>>>())                                               \
    F(private_nonserialized, int32_t, m_RaycastMask, )                                                                 \
    F(private_nonserialized, int32_t, m_DeviceOrientation, )                                                           \
    F(private_nonserialized, bool, m_Paused, )                                                                         \
    F(private_nonserialized, qv::Ref<TarvoEngine::Behaviour>, m_TouchHandler, )                                        \
    F(private_nonserialized, qv::Ref<Callback>, m_CaptureCallback, )                                                   \
    F(private_nonserialized, qv::Ref<Callback>, m_WaitingCapture, )                                                    \
    F(private_nonserialized, qv::Ref<PositionFilter>, m_PositionFilter, )                                              \
    F(public_nonserialized, qv::Ref<TouchVeto>, touchVeto, )
#define GAME_TOUCH_INTERFACE_STATICS(F) F(public, qv::Ref<TouchInterface>, s_Instance, )
class TouchInterface : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TouchInterface, TarvoEngine::GameBehaviour)
  public:
    using TouchInfo = Game::TouchInfo;
    // A captured tap's normalised position.
    struct Callback final : qv::DelegateOf<void(TarvoEngine::Vector2)>
    {
        QV_DELEGATE(Callback, void(TarvoEngine::Vector2))
    };
    // Normalised position in, normalised position out.
    struct PositionFilter final : qv::DelegateOf<TarvoEngine::Vector2(TarvoEngine::Vector2)>
    {
        QV_DELEGATE(PositionFilter, TarvoEngine::Vector2(TarvoEngine::Vector2))
    };
    // True refuses a new touch at this pixel position.
    struct TouchVeto final : qv::DelegateOf<bool(TarvoEngine::Vector2)>
    {
        QV_DELEGATE(TouchVeto, bool(TarvoEngine::Vector2))
    };
    QV_FIELDS(TouchInterface, GAME_TOUCH_INTERFACE_FIELDS)
    QV_STATICS(TouchInterface, GAME_TOUCH_INTERFACE_STATICS)
  public:
    // The platform feeds these with pixel positions.
    void TouchBegan(int32_t finger, float x, float y);
    void TouchMoved(int32_t finger, float x, float y);
    void TouchEnded(int32_t finger, float x, float y);

    // A second capture while one is active asserts and replaces the first.
    void CaptureInput(qv::Ref<Callback> callback);
    // Captures at once when no owner holds the input, else as the owner releases it: a wait for a
    // tap that begins under a message box must not take the box's dismissing tap (the box could
    // then never close). One owner waits; a second asserts and replaces it.
    void CaptureInputWhenFree(qv::Ref<Callback> callback);
    // Hands the input to the waiting owner if there is one, else back to the touch handler.
    void ReleaseInput();
    bool get_IsInputCaptured() const { return !m_CaptureCallback.IsNull(); }
    // Pausing and resuming both end every held touch.
    void SetPaused(bool paused);
    bool get_IsPaused() const { return m_Paused; }
    void SetPositionFilter(qv::Ref<PositionFilter> filter) { m_PositionFilter = filter; }
    void set_TouchHandler(qv::Ref<TarvoEngine::Behaviour> handler) { m_TouchHandler = handler; }
    void set_RaycastMask(int32_t mask) { m_RaycastMask = mask; }
    // Every held touch that is not released moves to the receiver (removed, then added); a null
    // receiver raises NullReferenceException before anything changes.
    void TransferAllTouches(qv::Ref<TouchReceiver> receiver);
    bool get_HasTouches() const { return m_Touches->get_Count() > 0; }
    // 3 or 4 once a landscape orientation was seen, else 0.
    int32_t get_DeviceOrientation() const { return m_DeviceOrientation; }
    int32_t TouchCount() const { return m_Touches->get_Count(); }
    qv::Ref<TouchInfo> GetTouchInfo(int32_t index) { return m_Touches->get_Item(index); }

    virtual void Poll() {}
    virtual TarvoEngine::Vector3 GetAcceleration() { return TarvoEngine::Vector3{0, 0, 0}; }

    void Awake();
    void Update();

  protected:
    void EndAllTouches();

  private:
    static TarvoEngine::Vector2 Normalised(float x, float y);
    TarvoEngine::Vector2 Filtered(TarvoEngine::Vector2 p);
    qv::Ref<TouchInfo> FindTouch(int32_t finger);
    qv::Ref<TouchReceiver> FindReceiver(float x, float y);
    void RemoveDuplicate(int32_t finger);
};
#undef GAME_TOUCH_INTERFACE_STATICS
#undef GAME_TOUCH_INTERFACE_FIELDS

#define GAME_CONTROL_MANAGER_IOS_FIELDS(F)                                                                             \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, m_Samples,                                      \
      qv::Array<TarvoEngine::Vector3>::New(kSampleCount))                                                              \
    F(private_nonserialized, int32_t, m_WriteIndex, )                                                                  \
    F(private_nonserialized, TarvoEngine::Vector3, m_Mean, )                                                           \
    F(private_nonserialized, bool, m_MeanValid, )
// The touch screen: Input.touches in order, and a ring of the last ten accelerometer samples.
class ControlManagerIOS final : public TouchInterface
{
    QV_CLASS(ControlManagerIOS, TouchInterface)
  public:
    static constexpr int32_t kSampleCount = 10;
    QV_FIELDS(ControlManagerIOS, GAME_CONTROL_MANAGER_IOS_FIELDS)
  public:
    void Poll() override;
    // The mean of the ten samples (those not yet written count as zero).
    TarvoEngine::Vector3 GetAcceleration() override;
};
#undef GAME_CONTROL_MANAGER_IOS_FIELDS

// The left mouse button as finger 0 (the frame of the press sends begin and move).
class ControlManagerPC final : public TouchInterface
{
    QV_CLASS(ControlManagerPC, TouchInterface)
  public:
    ControlManagerPC() = default;
    void Poll() override;
};
} // namespace Game
