/*
 * Passes touches on to two other objects and keeps no state of its own. Landing and moving touches
 * take the same path, except that the scraper is told which of the two it was while the wipe
 * surface gets the same Brush call for both.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemScrapeRelay.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemScrapeRelay, "", Game::Names::kPuzzleItemScrapeRelayClass)
{
    t.Method<&PuzzleItemScrapeRelay::Start>("Start");
    t.Method<&PuzzleItemScrapeRelay::OnTouchAdded>("OnTouchAdded", qv::kMethodAttrPrivate);
    t.Method<&PuzzleItemScrapeRelay::OnTouchUpdate>("OnTouchUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
void PuzzleItemScrapeRelay::Start()
{
    PuzzleItem::Start();
    if (!qv::IsLive(scraper.get()))
        GameDebug::AssertAndWarn(Names::kScrapeRelayNoScraper, get_gameObject());
    if (!qv::IsLive(wipeSurface.get()))
        GameDebug::AssertAndWarn(Names::kScrapeRelayNoSurface, get_gameObject());
}

void PuzzleItemScrapeRelay::OnTouchAdded(qv::Ref<TouchInfo> touch)
{
    // Tested at each touch and not just at Start, so a part set or cleared later is respected.
    if (qv::IsLive(scraper.get()))
        scraper->OnTouchAdded(touch);
    if (qv::IsLive(wipeSurface.get()))
        wipeSurface->Brush(touch);
}

void PuzzleItemScrapeRelay::OnTouchUpdate(qv::Ref<TouchInfo> touch)
{
    if (qv::IsLive(scraper.get()))
        scraper->OnTouchUpdate(touch);
    if (qv::IsLive(wipeSurface.get()))
        wipeSurface->Brush(touch);
}
} // namespace Game
