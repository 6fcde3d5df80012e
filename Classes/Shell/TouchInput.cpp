/*
 * Collects the host's touch events into live records during a frame and publishes them as a stable
 * snapshot once per frame. An event passes from TarvoTouchEvent, which supplies the previous
 * position, through UpdateTouchesFromEvent to UpdateTouch, which merges it into the record with
 * the same key. ProcessTouchFrame then settles the phases, copies the records to the snapshot,
 * advances the frame number and frees ended touches before calling the after-frame hook. Readers
 * see only the snapshot, so events arriving later do not change it until the next frame step. The
 * frame number stored in each record tells whether it was already updated in the current frame.
 */
#include "Classes/Shell/TouchInput.h"

#include "Classes/Shell/DeviceInfo.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Classes/Shell/Sensors.h"
#include "Runtime/Core/Logging/Log.h"

#include <cstring>

namespace
{
bool IsEndPhase(int32_t phase)
{
    return phase == 3 || phase == 4;
}
} // namespace

TouchInput::TouchInput()
{
    std::memset(m_Snapshot, 0, sizeof(m_Snapshot));
    std::memset(m_SnapshotKeys, 0, sizeof(m_SnapshotKeys));
    for (int i = 0; i < kMaxTouches; ++i)
    {
        Record& r = m_Live[i];
        std::memset(&r, 0, sizeof(r));
        r.touch.fingerId = i;
        // An unused slot carries the cancelled phase, so it does not look like a touch that is
        // down.
        r.touch.phase = 4;
    }
    afterFrame = &DefaultAfterTouchFrame;
}

const TouchInput::ViewEntry* TouchInput::FindView(int32_t view) const
{
    for (int i = 0; i < m_ViewCount; ++i)
        if (m_Views[i].view == view)
            return &m_Views[i];
    return nullptr;
}

// Returns null when the table is full, and the callers then skip the setting. A new entry starts
// with mode -1 (no special handling) and size 0, which makes the position conversion fall back to
// the screen size.
TouchInput::ViewEntry* TouchInput::FindOrAddView(int32_t view)
{
    if (const ViewEntry* found = FindView(view))
        return const_cast<ViewEntry*>(found);
    if (m_ViewCount == kMaxViews)
    {
        ErrorString("Too many touch views; the view's settings are ignored.");
        return nullptr;
    }
    ViewEntry& e = m_Views[m_ViewCount++];
    e.view = view;
    e.mode = -1;
    e.width = 0.0f;
    e.height = 0.0f;
    return &e;
}

void TouchInput::SetViewTouchMode(int32_t view, int32_t mode)
{
    // Mode 0 makes UpdateTouch drop the view's touches, and mode 1 converts them with the size of
    // view 0; any other value is stored as -1.
    if (ViewEntry* e = FindOrAddView(view))
        e->mode = (mode == 0 || mode == 1) ? mode : -1;
}

void TouchInput::SetMainViewSize(float width, float height)
{
    SetViewSize(0, width, height);
}

void TouchInput::SetViewSize(int32_t view, float width, float height)
{
    if (ViewEntry* e = FindOrAddView(view))
    {
        e->width = width;
        e->height = height;
    }
}

void TouchInput::TouchToScreenPosition(float x, float y, int32_t view, float* outX, float* outY) const
{
    const ShellScreen& screen = GetShellScreen();
    float screenWidth = float(screen.GetWidth());
    float screenHeight = float(screen.GetHeight());
    // A view without a size of its own is taken as the screen at one pixel per point, and a screen
    // the host has not reported yet as the view.
    const ViewEntry* e = FindView(view);
    // The view falls back to the screen before the screen falls back to the view; with neither
    // known, the input coordinate passes through. The y axis is flipped: in a 320 by 480 view on a
    // 640 by 960 screen, point (80, 120) becomes (160, 720).
    const float viewWidth = (e != nullptr && e->width > 0.0f) ? e->width : screenWidth;
    const float viewHeight = (e != nullptr && e->height > 0.0f) ? e->height : screenHeight;
    if (screenWidth <= 0.0f)
        screenWidth = viewWidth;
    if (screenHeight <= 0.0f)
        screenHeight = viewHeight;
    *outX = viewWidth > 0.0f ? screenWidth * (x / viewWidth) : x;
    *outY = viewHeight > 0.0f ? screenHeight * (1.0f - y / viewHeight) : y;
}

void TouchInput::ReleaseRecord(Record& r)
{
    r.hasTouch = false;
    r.key = 0;
}

void TouchInput::UpdateTouch(const HostTouch& t)
{
    const ViewEntry* view = FindView(t.view);
    if (view != nullptr && view->mode == 0)
        return;
    const uint32_t frame = GetFrame();

    // Looks for the record this touch already has. One with an end waiting in deferredPhase is
    // passed over as well, so a finger that taps twice within a frame gets two records.
    Record* r = nullptr;
    for (size_t i = 0; i < m_LiveCount; ++i)
    {
        Record& c = m_Live[i];
        // A touch that ended in this frame and comes back in the same frame gets a new record.
        if (c.hasTouch && c.key == t.key && (c.lastUpdateFrame != frame || !IsEndPhase(c.touch.phase)) &&
            !IsEndPhase(c.deferredPhase))
        {
            r = &c;
            break;
        }
    }
    if (r == nullptr)
    {
        // Takes the lowest free slot, and its index becomes the finger ID, so IDs are reused after
        // a touch ends. m_LiveCount stays one past the highest slot in use; slots below it may be
        // free.
        for (int i = 0; i < kMaxTouches; ++i)
        {
            if (!m_Live[i].hasTouch)
            {
                r = &m_Live[i];
                r->hasTouch = true;
                r->key = t.key;
                r->touch.fingerId = i;
                r->lastUpdateFrame = frame - 1; // not updated in this frame yet
                if (size_t(i) + 1 > m_LiveCount)
                    m_LiveCount = size_t(i) + 1;
                break;
            }
        }
        if (r == nullptr)
        {
            ErrorString("Out of free touches!");
            return;
        }
    }

    const int32_t p = t.phase;
    InputTouch& d = r->touch;
    const bool updatedThisFrame = r->lastUpdateFrame == frame;
    if (p == 0)
        r->lastTimestamp = t.timestamp;
    // The first event of a frame, or any begin, starts the per-frame values afresh and sets the
    // phase. Later events in the same frame only add to them: a move after a begin leaves the
    // phase at began, and a stationary after a move leaves it at moved.
    if (p == 0 || !updatedThisFrame)
    {
        d.positionDelta[0] = d.positionDelta[1] = 0.0f;
        d.timeDelta = 0.0f;
        d.tapCount = 0;
        d.phase = p;
        r->deferredPhase = 0;
        d.pressure = 1.0f;
        d.maximumPossiblePressure = 1.0f;
        d.altitudeAngle = 0.0f;
        d.azimuthAngle = 0.0f;
    }
    else if (IsEndPhase(p))
    {
        // An end in the frame the touch began in is delivered in the next frame.
        if (d.phase == 0)
            r->deferredPhase = p;
        else
            d.phase = p;
    }
    else if (p == 1 && d.phase == 2)
        d.phase = 1;

    const int32_t coordinateView = (view != nullptr && view->mode == 1) ? 0 : t.view;
    r->view = coordinateView;
    d.type = t.type;
    float sx, sy, px, py;
    TouchToScreenPosition(t.x, t.y, coordinateView, &sx, &sy);
    TouchToScreenPosition(t.previousX, t.previousY, coordinateView, &px, &py);
    d.position[0] = sx;
    d.position[1] = sy;
    d.rawPosition[0] = t.x;
    d.rawPosition[1] = t.y;
    // Deltas add up over the events of a frame: moves from 10 to 14 and then to 17 give 4 + 3 = 7.
    d.positionDelta[0] += sx - px;
    d.positionDelta[1] += sy - py;
    d.radius = t.majorRadius;
    d.radiusVariance = t.majorRadiusTolerance;
    d.tapCount = t.tapCount;
    // Only forward steps in time are added; an event stamped earlier than the last one contributes
    // nothing.
    const float dt = float(t.timestamp - r->lastTimestamp);
    if (dt > 0.0f)
        d.timeDelta += dt;
    r->lastTimestamp = t.timestamp;
    r->lastUpdateFrame = frame;
    // No force-touch screen here: only a stylus reports pressure.
    if (d.type == 2)
    {
        d.pressure = t.force;
        d.maximumPossiblePressure = t.maximumForce;
    }
    if (d.timeDelta < 0.0f)
        d.timeDelta = 0.0f;
    if (r->lastTimestamp < 0.0)
        r->lastTimestamp = 0.0;
}

void TouchInput::UpdateTouchesFromEvent(const HostTouch* changed, size_t changedCount, const int64_t* allTouches,
                                        size_t allCount)
{
    for (size_t i = 0; i < changedCount; ++i)
        UpdateTouch(changed[i]);
    // A touch the event no longer lists was lost without an end: it is cancelled.
    for (size_t i = 0; i < m_LiveCount; ++i)
    {
        Record& r = m_Live[i];
        // Touches already ended are left alone, as are those whose end is waiting: the host no
        // longer lists them, but their began phase still has to be delivered first.
        if (!r.hasTouch || IsEndPhase(r.touch.phase) || IsEndPhase(r.deferredPhase))
            continue;
        bool listed = false;
        for (size_t j = 0; j < allCount && !listed; ++j)
            listed = allTouches[j] == r.key;
        if (!listed)
            r.touch.phase = 4;
    }
}

void TouchInput::ProcessTouchFrame()
{
    const uint32_t frame = GetFrame();
    // With no touches the frame number still advances and the hook below still runs, so per-frame
    // work such as controller polling goes on.
    if (m_LiveCount == 0)
    {
        m_SnapshotCount = 0;
        SetFrame(frame + 1);
    }
    else
    {
        // Delivers ends held back from an earlier frame. A touch that began and ended in frame 7
        // shows phase 0 in that frame's snapshot and its end phase in frame 8. This has to come
        // before the stationary pass, which would mark the record as updated and postpone the end
        // again.
        for (size_t i = 0; i < m_LiveCount; ++i)
        {
            Record& r = m_Live[i];
            if (r.hasTouch && r.lastUpdateFrame < frame && !IsEndPhase(r.touch.phase) && IsEndPhase(r.deferredPhase))
            {
                r.touch.phase = r.deferredPhase;
                r.deferredPhase = 0;
                r.touch.positionDelta[0] = r.touch.positionDelta[1] = 0.0f;
                r.lastUpdateFrame = frame;
            }
        }
        // A touch that is down but had no event in this frame becomes stationary with no movement.
        for (size_t i = 0; i < m_LiveCount; ++i)
        {
            Record& r = m_Live[i];
            if (r.hasTouch && r.lastUpdateFrame < frame && !IsEndPhase(r.touch.phase))
            {
                r.touch.phase = 2;
                r.touch.positionDelta[0] = r.touch.positionDelta[1] = 0.0f;
                r.lastUpdateFrame = frame;
            }
        }
        // Packs the used slots together, so a snapshot index is not a finger ID.
        size_t count = 0;
        for (size_t i = 0; i < m_LiveCount; ++i)
        {
            if (!m_Live[i].hasTouch)
                continue;
            std::memcpy(&m_Snapshot[count], &m_Live[i].touch, sizeof(InputTouch));
            m_SnapshotKeys[count] = m_Live[i].key;
            ++count;
        }
        m_SnapshotCount = count;
        SetFrame(frame + 1);
        // Freed only after the copy, so an ended touch appears in exactly one snapshot with its
        // end phase.
        for (size_t i = 0; i < m_LiveCount; ++i)
        {
            Record& r = m_Live[i];
            if (!r.hasTouch || IsEndPhase(r.touch.phase))
                ReleaseRecord(r);
        }
        while (m_LiveCount > 0 && !m_Live[m_LiveCount - 1].hasTouch)
            --m_LiveCount;
    }
    if (afterFrame != nullptr)
        afterFrame(*this);
}

// Frees every slot and empties the snapshot but leaves the frame number alone; ResetInputState
// sets that itself.
void TouchInput::ResetTouches()
{
    m_LiveCount = 0;
    m_SnapshotCount = 0;
    for (int i = 0; i < kMaxTouches; ++i)
    {
        Record& r = m_Live[i];
        r.touch.fingerId = i;
        ReleaseRecord(r);
        r.lastUpdateFrame = 0;
        r.touch.phase = 4;
        r.deferredPhase = 0;
    }
}

bool TouchInput::GetTouch(size_t index, InputTouch* out) const
{
    // On failure nothing is written to out.
    if (index >= m_SnapshotCount || out == nullptr)
        return false;
    std::memcpy(out, &m_Snapshot[index], sizeof(InputTouch));
    return true;
}

// Counts the snapshot touches that are still down, leaving out those of type 1.
int TouchInput::CountTouchesForMouse() const
{
    int count = 0;
    for (size_t i = 0; i < m_SnapshotCount; ++i)
        if (!IsEndPhase(m_Snapshot[i].phase) && m_Snapshot[i].type != 1)
            ++count;
    return count;
}

TouchInput& GetTouchInput()
{
    static TouchInput touches;
    return touches;
}

void DefaultAfterTouchFrame(const TouchInput& touches)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SimulateMouseFromTouches(0, touches.GetSnapshot(), touches.GetTouchCount());
    // Runs even when there is no input manager to receive the simulated mouse.
    PollGameControllers();
}

namespace
{
// What the host knows of each touch that is down: its last position (the next event's previous
// position).
struct HostTouchTracker
{
    struct Entry
    {
        int64_t key;
        float x, y;
    };
    // One entry more than there are touch records.
    Entry entries[TouchInput::kMaxTouches + 1];
    size_t count = 0;
};
HostTouchTracker& HostTouches()
{
    static HostTouchTracker tracker;
    return tracker;
}
} // namespace

void TarvoTouchEvent(int64_t key, int32_t phase, float x, float y, double timestamp)
{
    HostTouchTracker& tracker = HostTouches();
    HostTouch t;
    t.key = key;
    t.phase = phase;
    t.x = x;
    t.y = y;
    t.previousX = x;
    t.previousY = y;
    t.timestamp = timestamp;
    // An index equal to the count means the key is not tracked.
    size_t found = tracker.count;
    for (size_t i = 0; i < tracker.count; ++i)
        if (tracker.entries[i].key == key)
            found = i;
    // A begin keeps its own position as the previous one, so it has no movement even if the key
    // was still tracked. A move from (100, 50) to (110, 50) reports 100 as previousX.
    if (found < tracker.count && phase != 0)
    {
        t.previousX = tracker.entries[found].x;
        t.previousY = tracker.entries[found].y;
    }
    if (IsEndPhase(phase))
    {
        // The last entry fills the gap, so the order of entries is not kept.
        if (found < tracker.count)
            tracker.entries[found] = tracker.entries[--tracker.count];
    }
    else if (found < tracker.count)
    {
        tracker.entries[found].x = x;
        tracker.entries[found].y = y;
    }
    else if (tracker.count < TouchInput::kMaxTouches + 1)
        tracker.entries[tracker.count++] = {key, x, y};
    int64_t all[TouchInput::kMaxTouches + 2];
    size_t allCount = 0;
    for (size_t i = 0; i < tracker.count; ++i)
        all[allCount++] = tracker.entries[i].key;
    // The ended key has just left the tracker, so it is added back for the list to name the touch
    // that changed; the array has one extra place for it.
    if (IsEndPhase(phase))
        all[allCount++] = key;
    GetTouchInput().UpdateTouchesFromEvent(&t, 1, all, allCount);
}

bool IsTouchPressureSupported()
{
    return TarvoIsStylusCapableDevice();
}

void ResetInputState()
{
    TouchInput& touches = GetTouchInput();
    // Records are reset to update frame 0, so starting at 1 makes them older than the current
    // frame.
    touches.SetFrame(1);
    touches.ResetTouches();
    HostTouches().count = 0;
    GetAccelerationEvents().Clear();
}

// Unlike ResetInputState, this keeps the frame number and also stops the orientation
// notifications.
void ShutdownInputState()
{
    GetTouchInput().ResetTouches();
    HostTouches().count = 0;
    GetAccelerationEvents().Clear();
    StopDeviceOrientationNotifications();
}
