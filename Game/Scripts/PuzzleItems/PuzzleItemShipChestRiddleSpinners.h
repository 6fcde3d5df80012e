#pragma once
// Two rings of riddle tokens (RiddleSpinner) sharing slots 4 and 5: after every move it rebuilds
// which slots are taken and narrows each token's stops to its free neighbouring slots, and it
// solves (and locks every token) once both key tokens stand in their target slots. Active (state
// 2) it activates every token, any other state locks them. It takes no touches itself. A
// slotCount below 1 switches it off at Start; a token slot or neighbour outside the slot tables
// counts as taken (one assertion per token).
#include "Game/Scripts/PuzzleItems/RiddleSpinner.h"

namespace Game
{
using RiddleSpinnerArray = qv::Array<qv::Ref<RiddleSpinner>>;
using RiddleSpinnerList = System::Collections::Generic::List<qv::Ref<RiddleSpinner>>;
using SlotTable = qv::Array<bool>;

#define GAME_RIDDLE_SPINNERS_FIELDS(F)                                                                                 \
    F(public, qv::Ref<RiddleSpinnerArray>, ringA, )                                                                    \
    F(public, qv::Ref<RiddleSpinnerArray>, ringB, )                                                                    \
    F(public, int32_t, slotCount, 6)                                                                                   \
    F(public, qv::Ref<RiddleSpinner>, keyTokenA, )                                                                     \
    F(public, qv::Ref<RiddleSpinner>, keyTokenB, )                                                                     \
    F(public, int32_t, keyTargetA, )                                                                                   \
    F(public, int32_t, keyTargetB, )                                                                                   \
    F(protected_nonserialized, qv::Ref<SlotTable>, occupiedA, )                                                        \
    F(protected_nonserialized, qv::Ref<SlotTable>, occupiedB, )                                                        \
    F(protected_nonserialized, float, slotAngle, )                                                                     \
    F(protected_nonserialized, bool, dirty, true)                                                                      \
    F(private_nonserialized, qv::Ref<RiddleSpinnerList>, m_Warned, )
class PuzzleItemShipChestRiddleSpinners final : public PuzzleItem
{
    QV_CLASS(PuzzleItemShipChestRiddleSpinners, PuzzleItem)
    QV_FIELDS(PuzzleItemShipChestRiddleSpinners, GAME_RIDDLE_SPINNERS_FIELDS)
  public:
    void Start();
    void Update();
    void OnTokenMoved(qv::Ref<RiddleSpinner> token);
    void OnStateChanged(int32_t newState) override;
    void RebuildSlots();
    void LockAllTokens();

    const qv::Ref<SlotTable>& get_OccupiedA() const { return occupiedA; }
    const qv::Ref<SlotTable>& get_OccupiedB() const { return occupiedB; }

  private:
    template <class F> void ForEachToken(F&& f);
    void Mark(const qv::Ref<RiddleSpinnerArray>& ring, const qv::Ref<SlotTable>& table);
    void Narrow(const qv::Ref<RiddleSpinnerArray>& ring, const qv::Ref<SlotTable>& table);
    void WarnOutside(const qv::Ref<RiddleSpinner>& token);
};
#undef GAME_RIDDLE_SPINNERS_FIELDS
} // namespace Game
