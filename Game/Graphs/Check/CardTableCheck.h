#pragma once
// The player's check of the card table: it logs the keypad's solve (which asks the checkpoint-save
// node for a save at `checkpoint`), and at frame reportFrame each slot of the area with the name of
// the card in it ("-" for none) and the screen rectangle of its box ("slot N CARD screen X0 Y0 X1
// Y1", whole pixels, y up), and whether the keypad is solved. All through the graph runtime's
// information log, prefixed "card table check: ".
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemKeypad.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTarotCard.h"

namespace Game
{
#define GAME_CARD_TABLE_CHECK_FIELDS(F)                                                                                \
    F(public, qv::Ref<PuzzleItemTarotCardArea>, area, )                                                                \
    F(public, qv::Ref<PuzzleItemKeypad>, keypad, )                                                                     \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, reportFrame, 280)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )
class CardTableCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CardTableCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(CardTableCheck, GAME_CARD_TABLE_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnKeypadSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_CARD_TABLE_CHECK_FIELDS
} // namespace Game
