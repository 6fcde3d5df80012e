#pragma once
// The touch receiver of a rubbed surface that drives two effects at once: each touch that lands or
// moves goes to the scraper (the dented mesh) first, then to the wipe surface's Brush. It never
// solves itself; an unset part is reported at Start and skipped.
#include "Game/Scripts/PuzzleItems/PuzzleItemWipeSurface.h"
#include "Game/Scripts/Scene/TouchDentMesh.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_SCRAPE_RELAY_FIELDS(F)                                                                        \
    F(public, qv::Ref<TouchDentMesh>, scraper, )                                                                       \
    F(public, qv::Ref<PuzzleItemWipeSurface>, wipeSurface, )
class PuzzleItemScrapeRelay final : public PuzzleItem
{
    QV_CLASS(PuzzleItemScrapeRelay, PuzzleItem)
    QV_FIELDS(PuzzleItemScrapeRelay, GAME_PUZZLE_ITEM_SCRAPE_RELAY_FIELDS)
  public:
    void Start();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
};
#undef GAME_PUZZLE_ITEM_SCRAPE_RELAY_FIELDS
} // namespace Game
