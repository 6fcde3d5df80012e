#pragma once
// The riddle board: an ordered list of riddles, each naming the three cards that must lie in the
// three slots of a tarot card area. Its graph asks CheckRiddle whenever the slots may have changed;
// the current riddle answered, the board raises that riddle's event (the first four riddles have
// one) and moves on to the next. The riddle index is saved after the puzzle item's record: the
// riddles' chains toggle what they show, so a board that started again after a load would toggle
// it back when its answered riddles are given again. A record without the index (a slot written
// before it was kept) starts at the first riddle; a saved index past the riddles or below 0 is
// warned about and taken as 0. A board without slots, or a null riddle, answers false (asserted once).
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCard.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_CHALKBOARD_STATE_FIELDS(F) F(public, int32_t, riddleIndex, )
class PuzzleItemChalkboardState final : public PuzzleItemState
{
    QV_CLASS(PuzzleItemChalkboardState, PuzzleItemState)
    QV_FIELDS(PuzzleItemChalkboardState, GAME_PUZZLE_ITEM_CHALKBOARD_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_CHALKBOARD_STATE_FIELDS

#define GAME_CHALKBOARD_RIDDLE_FIELDS(F)                                                                               \
    F(public, qv::Ref<PuzzleItemTarotCard>, first, )                                                                   \
    F(public, qv::Ref<PuzzleItemTarotCard>, second, )                                                                  \
    F(public, qv::Ref<PuzzleItemTarotCard>, third, )
class ChalkboardRiddle final : public System::Object
{
    QV_CLASS(ChalkboardRiddle, System::Object)
    QV_FIELDS(ChalkboardRiddle, GAME_CHALKBOARD_RIDDLE_FIELDS)
};
#undef GAME_CHALKBOARD_RIDDLE_FIELDS

using ChalkboardRiddleList = System::Collections::Generic::List<qv::Ref<ChalkboardRiddle>>;

#define GAME_PUZZLE_ITEM_CHALKBOARD_FIELDS(F)                                                                          \
    F(public, qv::Ref<ChalkboardRiddleList>, riddles, qv::New<ChalkboardRiddleList>())                                 \
    F(public, qv::Ref<PuzzleItemTarotCardArea>, slots, )                                                               \
    F(private_nonserialized, qv::Ref<Handler>, Riddle1Solved, )                                                        \
    F(private_nonserialized, qv::Ref<Handler>, Riddle2Solved, )                                                        \
    F(private_nonserialized, qv::Ref<Handler>, Riddle3Solved, )                                                        \
    F(private_nonserialized, qv::Ref<Handler>, Riddle4Solved, )                                                        \
    F(private_nonserialized, int32_t, riddleIndex, )                                                                   \
    F(private_nonserialized, bool, reported, )
class PuzzleItemChalkboard final : public PuzzleItem
{
    QV_CLASS(PuzzleItemChalkboard, PuzzleItem)
    QV_FIELDS(PuzzleItemChalkboard, GAME_PUZZLE_ITEM_CHALKBOARD_FIELDS)
    GAME_NODE_EVENT(Riddle1Solved)
    GAME_NODE_EVENT(Riddle2Solved)
    GAME_NODE_EVENT(Riddle3Solved)
    GAME_NODE_EVENT(Riddle4Solved)
  public:
    using State = PuzzleItemChalkboardState;
    // True when the current riddle has just been answered (slot occupants by identity).
    bool CheckRiddle();
    int32_t get_RiddleIndex() const { return riddleIndex; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    // The first fault is asserted and warned about, the later ones are not.
    void ReportOnce(const char* text);
};
#undef GAME_PUZZLE_ITEM_CHALKBOARD_FIELDS
} // namespace Game
