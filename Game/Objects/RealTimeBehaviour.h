#pragma once
// The base of behaviours that animate in real time whatever the time scale (menus and the HUD move
// while the game is paused). Deltas are whole milliseconds; the fraction is carried to later calls,
// so their sum follows real time within half a millisecond, and one call hands out at most 1 s.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_REAL_TIME_BEHAVIOUR_FIELDS(F)                                                                             \
    F(protected_nonserialized, float, RealTime, )                                                                      \
    F(protected_nonserialized, float, LastTime, )                                                                      \
    F(protected_nonserialized, float, Delta, )                                                                         \
    F(protected_nonserialized, float, Remainder, )                                                                     \
    F(protected_nonserialized, bool, Started, )
class RealTimeBehaviour : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RealTimeBehaviour, TarvoEngine::GameBehaviour)
    QV_FIELDS(RealTimeBehaviour, GAME_REAL_TIME_BEHAVIOUR_FIELDS)
  public:
    // Seconds since the previous call: 0 on the first call after creation or a reset; a clock that
    // runs backwards adds nothing.
    float UpdateRealTimeDelta();
    // The next call measures from now.
    void ResetRealTime();
    float get_RealTime() const { return RealTime; }
    float get_RealTimeDelta() const { return Delta; }
};
#undef GAME_REAL_TIME_BEHAVIOUR_FIELDS
} // namespace Game
