#pragma once
// The riddle board: an ordered list of riddles, each naming the three cards that must lie in the
// three slots of a tarot card area. Its graph asks CheckRiddle whenever the slots may have changed;
// the current riddle answered, the board raises that riddle's event (the first four riddles have
// one) and moves on to the next. The riddle index is not saved: after a load the board starts at
// the first riddle again. A board without slots, or a null riddle, answers false (asserted once).
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCard.h"

namespace Game
{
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
    // True when the current riddle has just been answered (slot occupants by identity).
    bool CheckRiddle();
    int32_t get_RiddleIndex() const { return riddleIndex; }

  private:
    // The first fault is asserted and warned about, the later ones are not.
    void ReportOnce(const char* text);
};
#undef GAME_PUZZLE_ITEM_CHALKBOARD_FIELDS
} // namespace Game
