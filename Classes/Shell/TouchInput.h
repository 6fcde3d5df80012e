#pragma once
// Touch input: the host's touch events fill a live table of 128 touch records; once per frame the
// frame step ages them (stationary touches, ends deferred from the frame a touch began in), copies
// the records that hold a touch into the frame's snapshot, frees finished records, then lets the
// input manager derive the mouse from the snapshot and polls game controllers. A touch is named by
// an integer key from the host in place of the platform's touch object. Main thread only, no
// allocation per touch or per frame.
#include "Runtime/Input/InputManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

static_assert(sizeof(InputTouch) == 68, "the delivered touch is 68 packed bytes");

// One changed touch of a host event. Positions are in the view's points, origin top left.
struct HostTouch
{
    int64_t key = 0;   // stable for the touch's life
    int32_t phase = 0; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    float x = 0.0f;
    float y = 0.0f;
    float previousX = 0.0f;
    float previousY = 0.0f;
    double timestamp = 0.0; // seconds
    int32_t tapCount = 1;
    int32_t type = 0;   // 0 direct, 1 indirect, 2 stylus
    float force = 0.0f; // stylus only
    float maximumForce = 0.0f;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
    int32_t view = 0; // 0 the main view
};

class TouchInput
{
  public:
    static constexpr int kMaxTouches = 128;

    TouchInput();

    // The touch update of one event: `changed` touches, and the keys of every touch the event
    // still lists (a live touch missing from it is cancelled).
    void UpdateTouchesFromEvent(const HostTouch* changed, size_t changedCount, const int64_t* allTouches,
                                size_t allCount);
    // Mode 0: the view's touches are ignored; 1: reported in the main view's coordinates; any
    // other mode: neither.
    void SetViewTouchMode(int32_t view, int32_t mode);
    // The main view's size in points (the screen size in pixels comes from the screen manager).
    void SetMainViewSize(float width, float height);
    void SetViewSize(int32_t view, float width, float height);

    // The per-frame step (before the player loop).
    void ProcessTouchFrame();
    // Every record cancelled and released; counts 0.
    void ResetTouches();

    size_t GetTouchCount() const { return m_SnapshotCount; }
    // Copies the 68 delivered bytes of snapshot record `index`; false (nothing written) past the
    // count.
    bool GetTouch(size_t index, InputTouch* out) const;
    // Snapshot touches that are not ended, cancelled or indirect.
    int CountTouchesForMouse() const;
    const InputTouch* GetSnapshot() const { return m_Snapshot; }
    size_t GetLiveCount() const { return m_LiveCount; }

    // The touch frame counter: 0 at load, 1 after the input reset, +1 every frame step. Read by the
    // accelerometer's thread too.
    uint32_t GetFrame() const { return m_Frame.load(std::memory_order_acquire); }
    void SetFrame(uint32_t frame) { m_Frame.store(frame, std::memory_order_release); }

    // Screen position of a point in a view: origin bottom left, in screen pixels.
    void TouchToScreenPosition(float x, float y, int32_t view, float* outX, float* outY) const;

    // The frame step's last part: the input manager's touch-to-mouse step (when one exists), then
    // the game-controller poll. Replaceable for tests; null skips.
    void (*afterFrame)(const TouchInput& touches) = nullptr;

  private:
    struct Record
    {
        InputTouch touch;
        int64_t key;
        bool hasTouch;
        int32_t view;
        uint32_t lastUpdateFrame;
        double lastTimestamp;
        int32_t deferredPhase;
    };
    struct ViewEntry
    {
        int32_t view;
        int32_t mode; // -1 none
        float width, height;
    };
    static constexpr int kMaxViews = 16;

    void UpdateTouch(const HostTouch& t);
    const ViewEntry* FindView(int32_t view) const;
    ViewEntry* FindOrAddView(int32_t view);
    void ReleaseRecord(Record& r);

    Record m_Live[kMaxTouches];
    InputTouch m_Snapshot[kMaxTouches];
    int64_t m_SnapshotKeys[kMaxTouches];
    size_t m_LiveCount = 0;
    size_t m_SnapshotCount = 0;
    std::atomic<uint32_t> m_Frame{0};
    ViewEntry m_Views[kMaxViews];
    int m_ViewCount = 0;
};

// The player's touch table.
TouchInput& GetTouchInput();

// The default last part of the frame step: touches as mouse for the input manager, then the
// game-controller poll.
void DefaultAfterTouchFrame(const TouchInput& touches);

// Host entry: one touch event (main thread). The host keeps the set of touches that are down: the
// event lists them all, so a touch the host lost is cancelled.
void TarvoTouchEvent(int64_t key, int32_t phase, float x, float y, double timestamp);
// No force-touch screen here: pressure comes only from a stylus on a stylus-capable model.
bool IsTouchPressureSupported();
inline bool IsMultipleTouchEnabled()
{
    return true;
}

// Frame-input entry points of the engine entry API.
void ResetInputState();
void ShutdownInputState();
