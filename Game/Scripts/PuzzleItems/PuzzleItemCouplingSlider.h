#pragma once
// A notched lever that selects how its child links connect: resting in notch n, every NotchLink
// among its children takes candidate n; between notches they hold nothing. It may leave a notch
// only while every gating track slider stands in one of its end zones (else its speed bound is 0),
// and it is solved when all those sliders are, not by its own notch. Null gating entries are
// skipped.
#include "Game/Scripts/PuzzleItems/NotchLink.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemNotchedSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTrackSlider.h"

namespace Game
{
using TrackSliderList = System::Collections::Generic::List<qv::Ref<PuzzleItemTrackSlider>>;

#define GAME_PUZZLE_ITEM_COUPLING_SLIDER_FIELDS(F)                                                                     \
    F(public, qv::Ref<TrackSliderList>, sliders, qv::New<TrackSliderList>())                                           \
    F(public, float, notchTolerance, 0.01f)                                                                            \
    F(public, qv::Ref<NotchLinkList>, links, qv::New<NotchLinkList>())                                                 \
    F(private_nonserialized, qv::Ref<NotchLinkList>, childLinks, )                                                     \
    F(private_nonserialized, float, savedMaxSpeed, )
class PuzzleItemCouplingSlider final : public PuzzleItemNotchedSlider
{
    QV_CLASS(PuzzleItemCouplingSlider, PuzzleItemNotchedSlider)
    QV_FIELDS(PuzzleItemCouplingSlider, GAME_PUZZLE_ITEM_COUPLING_SLIDER_FIELDS)
  public:
    // The child links (the lever's own object first, engine child order) and the speed bound.
    void OnEnable();
    // The coupling step, once per frame after the base update: hold in the notch, then relink.
    void LateUpdate();
    // Solved once every gating slider is; nothing unsolves it here.
    void CheckSolved() override;
    bool IsInNotch();
    bool AllSlidersAtEnds();
    qv::Ref<NotchLinkList> get_ChildLinks() const { return childLinks; }
};
#undef GAME_PUZZLE_ITEM_COUPLING_SLIDER_FIELDS
} // namespace Game
