#pragma once
// A slider whose track is a chain of linked segments: close to either end of its track (within
// endZone) it moves on to the segment linked on that side, and once no finger holds it, it goes
// under that segment's parent so that it rides along when that part moves. It is solved while on
// its solution segment, and is touchable (state 2) only while a neighbouring segment is free.
// Without a currentSegment it is reported at Start and switched off; a saved segment or parent key
// that no longer resolves keeps the current one (one assertion and warning each).
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/Scripts/PuzzleItems/SliderTrackSegment.h"
#include "Platform/ClassLibrary/System/EventArgs.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_TRACK_SLIDER_STATE_FIELDS(F)                                                                  \
    F(public, qv::Ref<System::String>, segmentKey, )                                                                   \
    F(public, qv::Ref<System::String>, parentPath, )                                                                   \
    F(public, TarvoEngine::Vector3, axisInParent, )                                                                    \
    F(public, TarvoEngine::Vector3, startPoint, )                                                                      \
    F(public, TarvoEngine::Vector3, endPoint, )
// Written as "PuzzleItemTrackSlider.State".
class PuzzleItemTrackSliderState final : public PuzzleItemSliderState
{
    QV_CLASS(PuzzleItemTrackSliderState, PuzzleItemSliderState)
    QV_FIELDS(PuzzleItemTrackSliderState, GAME_PUZZLE_ITEM_TRACK_SLIDER_STATE_FIELDS)
};
#undef GAME_PUZZLE_ITEM_TRACK_SLIDER_STATE_FIELDS

struct PuzzleItemTrackSliderHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
{
    QV_DELEGATE(PuzzleItemTrackSliderHandler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
};

#define GAME_PUZZLE_ITEM_TRACK_SLIDER_FIELDS(F)                                                                        \
    F(private_nonserialized, qv::Ref<PuzzleItemTrackSliderHandler>, SegmentChanged, )                                  \
    F(public, qv::Ref<SliderTrackSegment>, currentSegment, )                                                           \
    F(public, qv::Ref<SliderTrackSegment>, solutionSegment, )                                                          \
    F(public, float, endZone, 0.1f)
class PuzzleItemTrackSlider final : public PuzzleItemSlider
{
    QV_CLASS(PuzzleItemTrackSlider, PuzzleItemSlider)
    QV_FIELDS(PuzzleItemTrackSlider, GAME_PUZZLE_ITEM_TRACK_SLIDER_FIELDS)
  public:
    using State = PuzzleItemTrackSliderState;
    using Handler = PuzzleItemTrackSliderHandler;
    QV_EVENT_ACCESSORS(SegmentChanged, Handler)

    void Start();
    // The slider's step, then the segment's flags and the item state, the hop into a linked
    // segment at an end zone, the re-parenting once let go, and the solve test by segment.
    void Update();
    bool IsInEndZone();

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // Segment, parent and track frame first (each kept when its saved value does not resolve or is
    // not finite), then the slider's own record.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    // Leaves the current segment free and takes `to`.
    void MoveTo(const qv::Ref<SliderTrackSegment>& to);
};
#undef GAME_PUZZLE_ITEM_TRACK_SLIDER_FIELDS
} // namespace Game
