#pragma once
// Watches the segment dials below it and writes, every frame, the index of the combination they
// show into its output label (the last matching index wins; "-" when none does). A combination is
// shown when every dial stands at the same offset from the first dial as in the combination, so the
// whole set may be turned together. A combination with fewer entries than there are dials never
// matches (reported once at Start). It never solves itself.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/UI/Widgets/LabelWidget.h"

namespace Game
{
using SegmentList = System::Collections::Generic::List<int32_t>;

#define GAME_SEGMENT_COMBINATION_FIELDS(F) F(public, qv::Ref<SegmentList>, segments, qv::New<SegmentList>())
// One segment per dial, in the order of the watcher's dials.
class SegmentCombination final : public System::Object
{
    QV_CLASS(SegmentCombination, System::Object)
    QV_FIELDS(SegmentCombination, GAME_SEGMENT_COMBINATION_FIELDS)
};
#undef GAME_SEGMENT_COMBINATION_FIELDS

using SegmentCombinationList = System::Collections::Generic::List<qv::Ref<SegmentCombination>>;
using RotateSegmentsList = System::Collections::Generic::List<qv::Ref<PuzzleItemRotateSegments>>;

#define GAME_PUZZLE_ITEM_SEGMENT_COMBINATION_FIELDS(F)                                                                 \
    F(public, qv::Ref<SegmentCombinationList>, combinations, qv::New<SegmentCombinationList>())                        \
    F(public, qv::Ref<LabelWidget>, output, )                                                                          \
    F(private_nonserialized, qv::Ref<RotateSegmentsList>, dials, )
class PuzzleItemSegmentCombination final : public PuzzleItem
{
    QV_CLASS(PuzzleItemSegmentCombination, PuzzleItem)
    QV_FIELDS(PuzzleItemSegmentCombination, GAME_PUZZLE_ITEM_SEGMENT_COMBINATION_FIELDS)
  public:
    void Start();
    void Update();
    // The result text of this frame's dials.
    qv::Ref<System::String> Evaluate();
    bool Matches(const qv::Ref<SegmentCombination>& combination);
    qv::Ref<RotateSegmentsList> get_Dials() const { return dials; }
};
#undef GAME_PUZZLE_ITEM_SEGMENT_COMBINATION_FIELDS
} // namespace Game
