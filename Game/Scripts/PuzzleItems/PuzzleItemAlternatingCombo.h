#pragma once
// A compound puzzle item over segment dials set to one combination, then to the other, in turn.
// Each time the released dials show the combination asked for, the two change places, `switched`
// flips and the item is solved and at once unsolved, so the level's logic hears one solve per
// correct combination. Only `switched` is saved (not the puzzle item's own state); a combination
// shorter than the dial list never matches (reported once at Start).
#include "Game/Scripts/PuzzleItems/PuzzleItemCombo.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_ALTERNATING_COMBO_STATE_FIELDS(F) F(public, bool, switched, )
// Written as "PuzzleItemAlternatingCombo.State".
class PuzzleItemAlternatingComboState final : public SavedState
{
    QV_CLASS(PuzzleItemAlternatingComboState, SavedState)
    QV_FIELDS(PuzzleItemAlternatingComboState, GAME_PUZZLE_ITEM_ALTERNATING_COMBO_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_ALTERNATING_COMBO_STATE_FIELDS

using DialCombination = System::Collections::Generic::List<int32_t>;
using RotateSegmentsList = System::Collections::Generic::List<qv::Ref<PuzzleItemRotateSegments>>;

#define GAME_PUZZLE_ITEM_ALTERNATING_COMBO_FIELDS(F)                                                                   \
    F(public, qv::Ref<DialCombination>, combination, qv::New<DialCombination>())                                       \
    F(public, qv::Ref<DialCombination>, otherCombination, qv::New<DialCombination>())                                  \
    F(private_nonserialized, qv::Ref<Handler>, Switched, )                                                             \
    F(protected_nonserialized, qv::Ref<RotateSegmentsList>, dials, qv::New<RotateSegmentsList>())                      \
    F(protected_nonserialized, bool, switched, )
class PuzzleItemAlternatingCombo final : public PuzzleItemCombo
{
    QV_CLASS(PuzzleItemAlternatingCombo, PuzzleItemCombo)
    QV_FIELDS(PuzzleItemAlternatingCombo, GAME_PUZZLE_ITEM_ALTERNATING_COMBO_FIELDS)
  public:
    using State = PuzzleItemAlternatingComboState;
    QV_EVENT_ACCESSORS(Switched, Handler)

    // The compound's start, then the dials: those in the hierarchy, then the dials among `items`.
    void Start();
    void Update() { CheckSwitch(); }
    bool MatchesCombination();
    void CheckSwitch();
    // Swaps the combinations and flips `switched`, raising nothing.
    void Switch();
    void RaiseSwitched();
    bool get_IsSwitched() const { return switched; }
    qv::Ref<RotateSegmentsList> get_Dials() const { return dials; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Switches only when the record's side differs from the item's, so a switched item loaded
    // twice stays as saved.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    bool CombinationCovers(const qv::Ref<DialCombination>& list) const;
};
#undef GAME_PUZZLE_ITEM_ALTERNATING_COMBO_FIELDS
} // namespace Game
