#pragma once
// The player's check of the slides-and-paths room's path chase: it logs each change of the chase
// state ("chase step" when the chaser starts a step, "chase caught" when the tokens meet, "chase
// home" when both stand home again), and at frame reportFrame the point each token stands on, the
// chase state and both tokens' places. Through the slides check's log (SlidesAndPathsCheck::Log).
#include "Game/Scripts/PuzzleItems/PuzzleItemPathChase.h"

namespace Game
{
#define GAME_SLIDES_CHASE_CHECK_FIELDS(F)                                                                              \
    F(public, qv::Ref<PuzzleItemPathChase>, chase, )                                                                   \
    F(public, int32_t, reportFrame, 310)                                                                               \
    F(private_nonserialized, int32_t, m_Last, )
class SlidesChaseCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SlidesChaseCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(SlidesChaseCheck, GAME_SLIDES_CHASE_CHECK_FIELDS)
  public:
    void Update();

  private:
    void ReportChase();
};
#undef GAME_SLIDES_CHASE_CHECK_FIELDS
} // namespace Game
