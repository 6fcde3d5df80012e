#pragma once
// The display link stand-in: calls its target on the display's refresh ticks (60 a second, counted
// by the host's timer), once every `frameInterval` ticks. The target pauses the link while its frame
// runs; ticks that pass meanwhile, or while the link is paused, never queue a second call. Main
// thread only.
#include <cstdint>

class CADisplayLink
{
  public:
    using Target = void (*)(void* user);

    CADisplayLink(Target target, void* user) : m_Target(target), m_User(user) {}

    // Values below 1 mean 1 (every tick).
    void SetFrameInterval(int interval) { m_FrameInterval = interval < 1 ? 1 : interval; }
    int FrameInterval() const { return m_FrameInterval; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    // The target is never called again.
    void Invalidate() { m_Target = nullptr; }
    bool IsValid() const { return m_Target != nullptr; }

    // `ticks` refresh ticks passed (the timer's expirations since the last call). Calls the target
    // at most once, when a whole frame interval has passed since the last call; answers whether it
    // did.
    bool Tick(uint64_t ticks);
    uint64_t TicksSinceCall() const { return m_TicksSinceCall; }

  private:
    Target m_Target;
    void* m_User;
    int m_FrameInterval = 1;
    bool m_Paused = false;
    uint64_t m_TicksSinceCall = 0;
};
