#pragma once
// Items answered by a touch alone: the touch item is solved by its first touch (the later ones
// change nothing); the message item shows its remark in the HUD's message box at every touch and
// never solves. Either hears touches only while active, through its TouchReceiver.
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/TouchReceiver.h"

namespace Game
{
class PuzzleItemTouch final : public PuzzleItem
{
    QV_CLASS(PuzzleItemTouch, PuzzleItem)
  public:
    // Made by the scene with the base's initial values (a class without fields of its own has no
    // default constructor otherwise, and the scene's item would start with hint set 0).
    PuzzleItemTouch() = default;
    void OnTouchAdded(qv::Ref<TouchInfo>) { Solve(); }
};

#define GAME_PUZZLE_ITEM_NO_INTERACTION_MESSAGE_FIELDS(F)                                                              \
    F(public, qv::Ref<System::String>, message, )                                                                      \
    F(public, int32_t, messageMode, )
class PuzzleItemNoInteractionMessage final : public PuzzleItem
{
    QV_CLASS(PuzzleItemNoInteractionMessage, PuzzleItem)
    QV_FIELDS(PuzzleItemNoInteractionMessage, GAME_PUZZLE_ITEM_NO_INTERACTION_MESSAGE_FIELDS)
  public:
    void Start() { PuzzleItem::Start(); }
    // Without a HUD the touch shows nothing.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo>) {}
};
#undef GAME_PUZZLE_ITEM_NO_INTERACTION_MESSAGE_FIELDS
} // namespace Game
