#pragma once
// The player's check of the game room's fading indicator: at frame onFrame it turns the indicator
// on, at frame offFrame off, and writes "indicator on|off at frame <n>" through the graph
// runtime's information log.
#include "Game/Scripts/FadingIndicator.h"

namespace Game
{
#define GAME_INDICATOR_CHECK_FIELDS(F)                                                                                 \
    F(public, qv::Ref<FadingIndicator>, indicator, )                                                                   \
    F(public, int32_t, onFrame, 20)                                                                                    \
    F(public, int32_t, offFrame, 80)
class IndicatorCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(IndicatorCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(IndicatorCheck, GAME_INDICATOR_CHECK_FIELDS)
  public:
    void Update();
};
#undef GAME_INDICATOR_CHECK_FIELDS
} // namespace Game
