/*
 * Takes motion samples and game-controller state from the host and passes them on in the engine's
 * terms. Motion data is turned to the content orientation: accelerometer samples are queued per
 * touch-input frame as they arrive, while the gyroscope state is a snapshot that SampleGyroscope
 * rebuilds from the last host sample. StartMotionUpdates must have run before either carries host
 * data. Controllers are polled instead: PollGameControllers walks the host's array and sends keys
 * and axes to the installed sink, or to the input manager when there is none.
 */
#include "Classes/Shell/Sensors.h"

#include "Classes/Shell/PlatformServices.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Classes/Shell/TouchInput.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstdio>

namespace
{
// Starts as portrait (1), for which no compensation is applied. This and the running flag are
// atomic because the accelerometer path reads them without a lock.
std::atomic<int32_t> g_ContentOrientation{1};
std::atomic<bool> g_AccelerometerRunning{false};

// The manager and the gyroscope are tracked apart: the gyroscope can stop while the manager stays,
// which leaves the accelerometer running. The gyroscope state starts with zero vectors and the
// identity attitude.
struct MotionState
{
    bool managerCreated = false;
    bool gyroRunning = false;
    bool hasHostSample = false;
    HostMotionSample hostSample = {};
    GyroscopeState gyro = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}};
    bool generatingOrientation = false;
};
MotionState& Motion()
{
    static MotionState state;
    return state;
}

// The controller array and the sink are borrowed pointers, so their owners must keep them alive
// while they are installed here.
struct ControllerState
{
    bool initialised = false;
    int aggregatedKeys[kAggregatedJoystickButtons] = {};
    bool aggregatedPressed[kAggregatedJoystickButtons] = {};
    bool pauseFlags[4] = {};
    HostGameController* controllers = nullptr;
    size_t count = 0;
    ControllerInputSink* sink = nullptr;
};
ControllerState& Controllers()
{
    static ControllerState state;
    return state;
}

void SetControllerKey(int keyCode, bool pressed)
{
    // Key codes of zero or less are dropped here, so callers can pass on the result of a name
    // lookup without checking it.
    if (keyCode <= 0)
        return;
    ControllerState& c = Controllers();
    if (c.sink != nullptr)
        c.sink->SetKeyPressed(keyCode, pressed);
    else if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(keyCode, pressed);
}

void SetControllerAxis(int joystick, int axis, float value)
{
    ControllerState& c = Controllers();
    if (c.sink != nullptr)
        c.sink->SetJoystickAxis(joystick, axis, value);
    else if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickAxis(joystick, axis, value);
}

// Joysticks are numbered from 1, controllers from 0. The axis with the button's number carries the
// same press as 0 or 1, so a half-pressed trigger of 0.5 reports 1.
void ReportControllerButton(int controllerIndex, int button, float value)
{
    ReportAggregatedJoystickButton(controllerIndex + 1, button, value > 0.0f);
    SetControllerAxis(controllerIndex + 1, button, value == 0.0f ? 0.0f : 1.0f);
}

// Quaternion product q * r. The order matters: ReorientAttitude puts its correction on the right,
// and swapping the operands would give a different attitude.
SensorQuaternion HamiltonProduct(SensorQuaternion q, SensorQuaternion r)
{
    return {q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y, q.w * r.y - q.x * r.z + q.y * r.w + q.z * r.x,
            q.w * r.z + q.x * r.y - q.y * r.x + q.z * r.w, q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z};
}
} // namespace

// Turns x and y about the z axis in quarter turns and leaves z alone. For (1, 0, 0), orientation 2
// gives (-1, 0, 0), 3 gives (0, 1, 0) and 4 gives (0, -1, 0).
SensorVector3 CompensateVector(SensorVector3 v, int32_t orientation)
{
    switch (orientation)
    {
    case 2:
        return {-v.x, -v.y, v.z};
    case 3:
        return {-v.y, v.x, v.z};
    case 4:
        return {v.y, -v.x, v.z};
    default:
        return v;
    }
}

SensorQuaternion ReorientAttitude(SensorQuaternion q, int32_t orientation)
{
    // Half the square root of two, the sine and cosine of 45 degrees: a quaternion holds half the
    // angle, so this makes a quarter turn about z.
    const float h = 0.70710677f;
    switch (orientation)
    {
    case 2:
        return HamiltonProduct(q, {0.0f, 0.0f, 1.0f, 0.0f});
    case 3:
        return HamiltonProduct(q, {0.0f, 0.0f, h, -h});
    case 4:
        return HamiltonProduct(q, {0.0f, 0.0f, -h, -h});
    default:
        return q;
    }
}

float CompensateHeading(float degrees, int32_t orientation)
{
    const float offset = orientation == 2 ? -180.0f : orientation == 3 ? -270.0f : orientation == 4 ? -90.0f : 0.0f;
    // Adding 360 first keeps the sum positive for headings from 0 to 360, since fmod keeps the
    // sign of its input. A heading of 10 in orientation 3 gives 10 + 360 - 270 = 100.
    return std::fmod(degrees + 360.0f + offset, 360.0f);
}

SensorQuaternion FromToRotation(SensorVector3 a, SensorVector3 b)
{
    const SensorQuaternion identity = {0.0f, 0.0f, 0.0f, 1.0f};
    const float la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const float lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    // A vector of almost no length has no direction, and dividing by its length would give huge or
    // invalid numbers.
    if (la < 1.1920929e-7f || lb < 1.1920929e-7f)
        return identity;
    a = {a.x / la, a.y / la, a.z / la};
    b = {b.x / lb, b.y / lb, b.z / lb};
    const float c = a.x * b.x + a.y * b.y + a.z * b.z;
    if (c >= 0.999999f)
        return identity;
    // For opposite vectors s below would approach zero, so this case must leave before the
    // division.
    if (c < -0.999999f)
        return {0.0f, 0.0f, 1.0f, 0.0f};
    // The half-angle form needs no trigonometry. From (1, 0, 0) to (0, 1, 0), c is 0 and s about
    // 1.414, giving (0, 0, 0.707, 0.707), a quarter turn about z.
    const float s = std::sqrt(2.0f * (1.0f + c));
    SensorQuaternion q = {(a.y * b.z - a.z * b.y) / s, (a.z * b.x - a.x * b.z) / s, (a.x * b.y - a.y * b.x) / s,
                          s / 2.0f};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

void SetContentOrientation(int32_t orientation)
{
    g_ContentOrientation.store(orientation, std::memory_order_relaxed);
}

int32_t GetContentOrientation()
{
    return g_ContentOrientation.load(std::memory_order_relaxed);
}

void AccelerationEvents::Push(float x, float y, float z, double timestamp, uint32_t frame)
{
    Mutex::AutoLock lock(m_Mutex);
    // The first sample of a new frame discards the events of the previous one, so the list holds
    // one frame's samples.
    if (m_Frame != frame)
    {
        m_Count = 0;
        m_Last = {0.0f, 0.0f, 0.0f};
    }
    // When the list is full the event is dropped, but the last value and the timestamp below still
    // advance. The time step is 0 for the first sample; timestamps 10.00 and 10.02 then give about
    // 0.02.
    if (m_Count < kMaxEvents)
        m_Events[m_Count++] = {x, y, z, m_PreviousTimestamp > 0.0 ? float(timestamp - m_PreviousTimestamp) : 0.0f};
    m_Last = {x, y, z};
    m_PreviousTimestamp = timestamp;
    m_Frame = frame;
}

// The previous timestamp survives, so the next sample's time step still counts from the last one
// pushed.
void AccelerationEvents::Clear()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Count = 0;
    m_Last = {0.0f, 0.0f, 0.0f};
}

size_t AccelerationEvents::GetCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Count;
}

bool AccelerationEvents::GetEvent(size_t index, AccelerationEvent* out)
{
    Mutex::AutoLock lock(m_Mutex);
    // The index is checked under this lock because a push may have changed the list since the
    // caller asked for the count.
    if (index >= m_Count || out == nullptr)
        return false;
    *out = m_Events[index];
    return true;
}

SensorVector3 AccelerationEvents::GetLastAcceleration()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Last;
}

AccelerationEvents& GetAccelerationEvents()
{
    static AccelerationEvents events;
    return events;
}

void TarvoAccelerometerSample(float x, float y, float z, double timestamp)
{
    // Samples that arrive while the accelerometer is stopped are dropped before they reach the
    // event list.
    if (!g_AccelerometerRunning.load(std::memory_order_acquire))
        return;
    const SensorVector3 v = CompensateVector({x, y, z}, GetContentOrientation());
    GetAccelerationEvents().Push(v.x, v.y, v.z, timestamp, GetTouchInput().GetFrame());
}

void StartMotionUpdates()
{
    MotionState& m = Motion();
    const bool created = !m.managerCreated;
    m.managerCreated = true;
    m.gyroRunning = true;
    // The accelerometer is considered just when the manager is created. Setting a frequency later
    // does not start it until StopMotionUpdates has run and updates are started again.
    if (created && GetAccelerometerFrequency() > 0)
        g_AccelerometerRunning.store(true, std::memory_order_release);
}

void StopGyroUpdates()
{
    Motion().gyroRunning = false;
}

void SetGyroEnabled(bool enabled)
{
    if (enabled)
        StartMotionUpdates();
    else
        StopGyroUpdates();
}

// Stops gyroscope and accelerometer together and forgets the manager, so the next start counts as
// a creation. The host sample and the last gyroscope state are kept.
void StopMotionUpdates()
{
    MotionState& m = Motion();
    m.gyroRunning = false;
    m.managerCreated = false;
    g_AccelerometerRunning.store(false, std::memory_order_release);
}

bool IsGyroAvailable()
{
    const MotionState& m = Motion();
    // Does not ask whether the gyroscope is running: after StopGyroUpdates it still counts as
    // available.
    return m.managerCreated && m.hasHostSample;
}

bool IsAccelerometerRunning()
{
    return g_AccelerometerRunning.load(std::memory_order_acquire);
}

void SetHostMotionSample(const HostMotionSample* sample)
{
    MotionState& m = Motion();
    m.hasHostSample = sample != nullptr;
    // The sample is copied, so the caller's need not outlive the call. Null marks it as absent.
    if (sample != nullptr)
        m.hostSample = *sample;
}

// Replaces the whole gyroscope state, so stopped updates read as zero vectors and not as the last
// motion. The resting attitude is reoriented too: in orientation 2 the identity becomes (0, 0, 1,
// 0).
void SampleGyroscope()
{
    MotionState& m = Motion();
    const int32_t o = GetContentOrientation();
    GyroscopeState g = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}};
    if (m.managerCreated && m.gyroRunning && m.hasHostSample)
    {
        const HostMotionSample& s = m.hostSample;
        g.rotationRate = s.rotationRate;
        g.unbiasedRotationRate = s.unbiasedRotationRate;
        g.gravity = s.gravity;
        g.userAcceleration = s.userAcceleration;
        g.attitude = s.attitude;
    }
    g.rotationRate = CompensateVector(g.rotationRate, o);
    g.unbiasedRotationRate = CompensateVector(g.unbiasedRotationRate, o);
    g.gravity = CompensateVector(g.gravity, o);
    g.userAcceleration = CompensateVector(g.userAcceleration, o);
    g.attitude = ReorientAttitude(g.attitude, o);
    m.gyro = g;
}

const GyroscopeState& GetGyroscopeState()
{
    return Motion().gyro;
}

// Asking has a side effect: it marks notifications as generating until
// StopDeviceOrientationNotifications. The answer is 0 until the shell has reported an orientation.
int32_t GetDeviceOrientation()
{
    MotionState& m = Motion();
    m.generatingOrientation = true;
    // The device lies as the screen is turned.
    return GetShellScreen().GetScreenOrientation();
}

void StopDeviceOrientationNotifications()
{
    Motion().generatingOrientation = false;
}

bool IsGeneratingDeviceOrientationNotifications()
{
    return Motion().generatingOrientation;
}

void SetControllerInputSink(ControllerInputSink* sink)
{
    Controllers().sink = sink;
}

void SetHostGameControllers(HostGameController* controllers, size_t count)
{
    ControllerState& c = Controllers();
    // Pointer and count are set together, so a null array or a zero count clears both. The array
    // is kept by reference, and polling writes to it.
    c.controllers = count > 0 ? controllers : nullptr;
    c.count = controllers != nullptr ? count : 0;
}

void InitGameControllers()
{
    ControllerState& c = Controllers();
    if (c.initialised)
        return;
    c.initialised = true;
    for (int i = 0; i < kAggregatedJoystickButtons; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "joystick button %d", i);
        // Names without a joystick number stand for the button on any joystick. The codes are
        // looked up once, sparing each poll the lookup.
        c.aggregatedKeys[i] = StringToKeyCode(name);
    }
}

void ReportHostKey(int keyCode, bool pressed)
{
    SetControllerKey(keyCode, pressed);
}

void ReportAggregatedJoystickButton(int joystick, int button, bool pressed)
{
    if (button < 0 || button >= kAggregatedJoystickButtons)
    {
        ErrorFormat("Joystick button %d is out of range.", button);
        return;
    }
    char name[48];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    SetControllerKey(StringToKeyCode(name), pressed);
    // Collects the button over all joysticks, so one controller releasing it does not hide another
    // still holding it.
    Controllers().aggregatedPressed[button] |= pressed;
}

void PollGameControllers()
{
    InitGameControllers();
    ControllerState& c = Controllers();
    // Cleared before the controllers are read, so the flags published at the end describe this
    // poll alone.
    for (bool& pressed : c.aggregatedPressed)
        pressed = false;
    for (size_t i = 0; i < c.count; ++i)
    {
        HostGameController& g = c.controllers[i];
        const int index = int(i);
        const int j = index + 1;
        // The pause handler inverts the flag: two presses between polls cancel out.
        if (g.pausePressed)
        {
            if (i < 4)
                c.pauseFlags[i] = !c.pauseFlags[i];
            // Acknowledges the press in the host's own record; otherwise each poll would toggle
            // the flag again.
            g.pausePressed = false;
        }
        if (g.extended)
        {
            SetControllerAxis(j, 0, g.leftStick[0]);
            // Vertical axes change sign: a stick value of 1 is reported as -1.
            SetControllerAxis(j, 1, -g.leftStick[1]);
            SetControllerAxis(j, 2, g.rightStick[0]);
            SetControllerAxis(j, 3, -g.rightStick[1]);
        }
        else
        {
            SetControllerAxis(j, 0, g.dpad[0]);
            SetControllerAxis(j, 1, -g.dpad[1]);
        }
        // Starts at 4 because these buttons also write the axis of the same number, and axes 0 to
        // 3 carry the sticks.
        for (int button = 4; button <= 15; ++button)
        {
            // The plain gamepad has no triggers.
            if (!g.extended && (button == 10 || button == 11))
                continue;
            ReportControllerButton(index, button, g.buttons[button]);
        }
        const bool paused = i < 4 && c.pauseFlags[i];
        // Pause is button 0 and skips ReportControllerButton, which would overwrite stick axis 0.
        // With the flag cleared below, a press lasts one poll and the next reports the release.
        ReportAggregatedJoystickButton(j, 0, paused);
        if (i < 4)
            c.pauseFlags[i] = false;
    }
    // Must follow the loop over the controllers, when every joystick has added its presses. It
    // also runs with no controllers, which releases the shared keys.
    for (int b = 0; b < kAggregatedJoystickButtons; ++b)
        SetControllerKey(c.aggregatedKeys[b], c.aggregatedPressed[b]);
}

// Hands out the one shared location record by reference, so a change made by one caller is seen by
// the others.
LocationState& GetLocationState()
{
    static LocationState state;
    return state;
}

bool IsHeadingAvailable()
{
    return false;
}
