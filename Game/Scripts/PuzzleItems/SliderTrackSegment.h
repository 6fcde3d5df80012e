#pragma once
// One stretch of a track slider's chain: the neighbours linked at its start and far ends, and
// whether a slider is on it. It has no behaviour of its own; the sliders read and mark it.
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
class SliderTrackSegment;
#define GAME_SLIDER_TRACK_SEGMENT_FIELDS(F)                                                                            \
    F(public, qv::Ref<SliderTrackSegment>, previous, )                                                                 \
    F(public, qv::Ref<SliderTrackSegment>, next, )                                                                     \
    F(public, bool, free, true)
class SliderTrackSegment final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SliderTrackSegment, TarvoEngine::GameBehaviour)
    QV_FIELDS(SliderTrackSegment, GAME_SLIDER_TRACK_SEGMENT_FIELDS)
};
#undef GAME_SLIDER_TRACK_SEGMENT_FIELDS
} // namespace Game
