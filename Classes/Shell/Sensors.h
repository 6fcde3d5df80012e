#pragma once
// Motion sensors, game controllers and location for the engine's input state. Linux has no motion
// hardware: acceleration samples come from the host (a replay file or the control channel, on any
// thread) into the mutex-guarded per-frame event list; gyroscope and device motion read a sample
// the host may set (zeros and the identity attitude otherwise); game controllers are the host's
// list (none by default, so every poll releases the aggregated buttons); location stays stopped.
// Vector readings are turned to the content orientation of the view.
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct SensorVector3
{
    float x, y, z;
};
struct SensorQuaternion
{
    float x, y, z, w;
};

// --- content-orientation compensation (1 portrait, 2 upside down, 3 and 4 landscape) ---
SensorVector3 CompensateVector(SensorVector3 v, int32_t orientation);
// q ⊗ r with the orientation's fixed rotation r.
SensorQuaternion ReorientAttitude(SensorQuaternion q, int32_t orientation);
float CompensateHeading(float degrees, int32_t orientation);
// The shortest-arc rotation from a to b (identity for vectors shorter than float epsilon).
SensorQuaternion FromToRotation(SensorVector3 a, SensorVector3 b);
// The orientation readings are turned to (the view's content orientation; any thread may read).
void SetContentOrientation(int32_t orientation);
int32_t GetContentOrientation();

// --- acceleration events ---
struct AccelerationEvent
{
    float x, y, z;
    float deltaTime;
};

class AccelerationEvents
{
  public:
    static constexpr size_t kMaxEvents = 120;

    // Under the mutex: a new frame empties the list first; at most 120 events a frame (the last
    // acceleration follows every sample, kept or not).
    void Push(float x, float y, float z, double timestamp, uint32_t frame);
    void Clear();
    size_t GetCount();
    // False (nothing written) for an index at or past the count.
    bool GetEvent(size_t index, AccelerationEvent* out);
    SensorVector3 GetLastAcceleration();

  private:
    Mutex m_Mutex;
    AccelerationEvent m_Events[kMaxEvents] = {};
    size_t m_Count = 0;
    SensorVector3 m_Last = {0.0f, 0.0f, 0.0f};
    double m_PreviousTimestamp = -1.0;
    uint32_t m_Frame = 0;
};

AccelerationEvents& GetAccelerationEvents();

// Host entry (any thread): one accelerometer sample in g and seconds, device axes. Dropped while
// the accelerometer is not running.
void TarvoAccelerometerSample(float x, float y, float z, double timestamp);

// --- motion updates ---
// At graphics start-up: starts gyro and device motion, and (first call only) the accelerometer
// when the player settings ask for a positive frequency.
void StartMotionUpdates();
void StopGyroUpdates();
void SetGyroEnabled(bool enabled);
void StopMotionUpdates();
bool IsGyroAvailable();
bool IsAccelerometerRunning();

// One device-motion sample from the host (device axes); the next SampleGyroscope reads it.
struct HostMotionSample
{
    SensorVector3 rotationRate;
    SensorVector3 unbiasedRotationRate;
    SensorVector3 gravity;
    SensorVector3 userAcceleration;
    SensorQuaternion attitude;
};
// Null: no gyroscope (readings zero, attitude identity).
void SetHostMotionSample(const HostMotionSample* sample);

struct GyroscopeState
{
    SensorVector3 rotationRate;
    SensorVector3 unbiasedRotationRate;
    SensorVector3 gravity;
    SensorVector3 userAcceleration;
    SensorQuaternion attitude;
};
// Per frame, before the touch frame step.
void SampleGyroscope();
const GyroscopeState& GetGyroscopeState();

// Device orientation (starts the notifications on first use).
int32_t GetDeviceOrientation();
void StopDeviceOrientationNotifications();
bool IsGeneratingDeviceOrientationNotifications();

// --- game controllers ---
// Where controller input goes: the input manager by default.
struct ControllerInputSink
{
    virtual ~ControllerInputSink() = default;
    virtual void SetKeyPressed(int keyCode, bool pressed) = 0;
    virtual void SetJoystickAxis(int joystick, int axis, float value) = 0;
};
// Null restores the input manager.
void SetControllerInputSink(ControllerInputSink* sink);
// A key the host reports held or let go (a replayed key line), through the same sink.
void ReportHostKey(int keyCode, bool pressed);

// A controller as the host reports it (extended gamepad, or the plain gamepad profile).
struct HostGameController
{
    bool extended = true;
    float leftStick[2] = {0.0f, 0.0f};
    float rightStick[2] = {0.0f, 0.0f};
    float dpad[2] = {0.0f, 0.0f};
    // Button values (0 released, up to 1) by button number: 4-7 d-pad up/right/down/left,
    // 8-9 shoulders, 10-11 triggers, 12 Y, 13 B, 14 A, 15 X.
    float buttons[16] = {};
    bool pausePressed = false; // the pause button's handler fired since the last poll
};
// The host's controllers, in order (null/0: none). The array must outlive the polls.
void SetHostGameControllers(HostGameController* controllers, size_t count);

constexpr int kAggregatedJoystickButtons = 17;
void InitGameControllers();
// Per frame, at the end of the touch frame step.
void PollGameControllers();
void ReportAggregatedJoystickButton(int joystick, int button, bool pressed);

// --- location ---
struct LocationState
{
    int32_t locationStatus = 0; // 0 stopped, 2 running, 3 failed
    int32_t headingStatus = 0;
};
LocationState& GetLocationState();
bool IsHeadingAvailable();
