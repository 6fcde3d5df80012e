#pragma once
// The timer behind the interpolation nodes: one pass of `duration` seconds, repeated or run back
// and forth `loopCount` times (-1 for ever) with a pause between passes, optionally eased. Each
// Update yields the fraction of the pass reached before this frame's advance and sets at most the
// per-frame flags that describe what happened; the nodes read them right after the call.
#include "Platform/Qorvex/Object.h"

#include <cstdint>

namespace Game
{
#define GAME_INTERPOLATOR_FIELDS(F)                                                                                    \
    F(private, float, m_Duration, )                                                                                    \
    F(private, float, m_Elapsed, )                                                                                     \
    F(private, float, m_LoopDelay, )                                                                                   \
    F(private, int32_t, m_LoopCount, )                                                                                 \
    F(private, int32_t, m_LoopIndex, )                                                                                 \
    F(private, float, m_DelayRemaining, )                                                                              \
    F(private, bool, m_Reverse, )                                                                                      \
    F(private, bool, m_Running, )                                                                                      \
    F(private, bool, m_Smooth, )                                                                                       \
    F(private, int32_t, m_LoopType, )                                                                                  \
    F(public, bool, Stopped, )                                                                                         \
    F(public, bool, Started, )                                                                                         \
    F(public, bool, Interpolating, )                                                                                   \
    F(public, bool, Finished, )
class Interpolator final : public System::Object
{
    QV_CLASS(Interpolator, System::Object)
    QV_FIELDS(Interpolator, GAME_INTERPOLATOR_FIELDS)
  public:
    // Loop types.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kRepeat = 1;
    static constexpr int32_t kPingPong = 2;

    // Starts a new run; None always makes one pass, a loop count of 0 runs nothing.
    void Setup(int32_t loopType, bool smooth, int32_t loopCount, float duration, float loopDelay);
    // True while the run is active or has just ended (the frame Finished is set), false when idle.
    bool Update(float& fraction);
    void Stop();
    // Running again while the pass has time left (Started), else Stopped.
    void Resume();
    bool get_Running() const { return m_Running; }

  private:
    void ClearFlags() { Stopped = Started = Interpolating = Finished = false; }
};
#undef GAME_INTERPOLATOR_FIELDS
} // namespace Game
