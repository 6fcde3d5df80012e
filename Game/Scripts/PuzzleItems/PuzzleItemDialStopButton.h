#pragma once
// A push button that drives a spinning dial: while the button is up the dial turns and the item is
// unsolved; while it is held the dial runs on to the segment ahead of it and settles there, and the
// item is solved exactly while that segment is the solution segment. A release never solves (the
// dial decides): the spin resumes and the item is unsolved at once. A segment count below 1 is
// reported at Start and the dial then only spins; a solution segment outside the count is reported.
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_DIAL_STOP_BUTTON_FIELDS(F)                                                                    \
    F(public, qv::Ref<TarvoEngine::Transform>, dial, )                                                                 \
    F(public, float, spinSpeed, 1.0f)                                                                                  \
    F(public, int32_t, segmentCount, 8)                                                                                \
    F(public, float, snapRate, 10.0f)                                                                                  \
    F(public, float, snapLead, 0.5f)                                                                                   \
    F(public, int32_t, solutionSegment, )                                                                              \
    F(public, bool, autoSpin, true)                                                                                    \
    F(public, float, dialAngle, )                                                                                      \
    F(protected_nonserialized, bool, spinOnly, )
class PuzzleItemDialStopButton : public PuzzleItemButton
{
    QV_CLASS(PuzzleItemDialStopButton, PuzzleItemButton)
    QV_FIELDS(PuzzleItemDialStopButton, GAME_PUZZLE_ITEM_DIAL_STOP_BUTTON_FIELDS)
  public:
    void Start();
    void Update();
    // The button's release without its solve; an active spinning dial unsolves at once.
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);
    // The segment the dial settles on from its angle now (half to even; past the last wraps to 0).
    int32_t SegmentAhead() const;
};
#undef GAME_PUZZLE_ITEM_DIAL_STOP_BUTTON_FIELDS
} // namespace Game
