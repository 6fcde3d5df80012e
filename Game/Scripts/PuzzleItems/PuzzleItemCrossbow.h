#pragma once
// The crossbow, a slider the player pulls back against a spring that fires its bolt when the latch is
// released. Least form: the Fired event its Temple relay hears and the step that reports a shot.
#include "Game/Scripts/Nodes/TempleCrossbowFiredEventArgs.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_CROSSBOW_FIELDS(F) F(private_nonserialized, qv::Ref<TempleCrossbowFiredEventHandler>, Fired, )
// Least form until its owner completes it.
class PuzzleItemCrossbow : public PuzzleItemSlider
{
    QV_CLASS(PuzzleItemCrossbow, PuzzleItemSlider)
    QV_FIELDS(PuzzleItemCrossbow, GAME_PUZZLE_ITEM_CROSSBOW_FIELDS)
  public:
    QV_EVENT_ACCESSORS(Fired, TempleCrossbowFiredEventHandler)
    // A shot left aimed at `target` (null: none in line): Fired, only when it has subscribers.
    void ReportShot(qv::Ref<TarvoEngine::GameObject> target);
};
#undef GAME_PUZZLE_ITEM_CROSSBOW_FIELDS
} // namespace Game
