/*
 * Holds plain data with no behaviour; the swivel's and the tarot card area's records extend it.
 */
#pragma once
// The saved record of every puzzle item; the records of subclasses add their fields after these.
#include "Game/Scripts/Saving/SaveableBehaviour.h"

namespace Game
{
// HintSetIndex starts at -1, a value no zero-based index can take, so a fresh record does not
// point at entry 0.
#define GAME_PUZZLE_ITEM_STATE_FIELDS(F)                                                                               \
    F(public, bool, Solved, )                                                                                          \
    F(public, int32_t, State, )                                                                                        \
    F(public, bool, Enabled, )                                                                                         \
    F(public, int32_t, HintSetIndex, -1)                                                                               \
    F(public, bool, HintAvailable, )
// Savers receive a SavedState and cast it down, so a record of another type gives null there.
class PuzzleItemState : public SavedState
{
    QV_CLASS(PuzzleItemState, SavedState)
    QV_FIELDS(PuzzleItemState, GAME_PUZZLE_ITEM_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_STATE_FIELDS
} // namespace Game
