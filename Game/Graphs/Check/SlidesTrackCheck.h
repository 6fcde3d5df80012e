#pragma once
// The player's check of the slides-and-paths room's track slider, beside the room's own check: it
// logs the slider's solve ("track solved") and each re-parenting onto a new segment's parent
// ("track segment changed"), and at frame reportFrame the segment it rests on, its parent and its
// place on the track. Through the room check's log ("slides check: ").
#include "Game/Scripts/PuzzleItems/PuzzleItemTrackSlider.h"

namespace Game
{
#define GAME_SLIDES_TRACK_CHECK_FIELDS(F)                                                                              \
    F(public, qv::Ref<PuzzleItemTrackSlider>, track, )                                                                 \
    F(public, int32_t, reportFrame, 310)
class SlidesTrackCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SlidesTrackCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(SlidesTrackCheck, GAME_SLIDES_TRACK_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnTrackSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnSegmentChanged(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_SLIDES_TRACK_CHECK_FIELDS
} // namespace Game
