#pragma once
// A note or journal page lying in a room. A touch opens it in the inventory's examine view (through
// the inventory manager, with the inventory item on its own object) and solves it, so its graph
// learns it was read; a second touch opens it again. The examine view's exit for this page (the
// manager's ExitExamined naming its object) calls OnMessageDismissed, which raises
// MessageDismissed. It keeps the puzzle item's start-up.
#include "Game/Camera/TouchInterface.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_JOURNAL_ENTRY_FIELDS(F)                                                                       \
    F(private_nonserialized, qv::Ref<Handler>, MessageDismissed, )                                                     \
    F(private_nonserialized, qv::Ref<InventoryManager>, m_Manager, )                                                   \
    F(private_nonserialized, qv::Ref<InventoryManager::ExamineHandler>, m_Exit, )
class PuzzleItemJournalEntry final : public PuzzleItem
{
    QV_CLASS(PuzzleItemJournalEntry, PuzzleItem)
    QV_FIELDS(PuzzleItemJournalEntry, GAME_PUZZLE_ITEM_JOURNAL_ENTRY_FIELDS)
    GAME_NODE_EVENT(MessageDismissed)
  public:
    // Selects its inventory item in the manager (which may refuse while input is blocked), then
    // solves; the first touch also starts listening for the examine view's exit.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnMessageDismissed();
    void OnDestroy();

  private:
    void OnExitExamined(qv::Ref<System::Object> sender, qv::Ref<InventoryEventArgs> args);
};
#undef GAME_PUZZLE_ITEM_JOURNAL_ENTRY_FIELDS
} // namespace Game
