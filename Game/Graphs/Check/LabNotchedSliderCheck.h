#pragma once
// The player's check of the Lab room's notched slider: it logs each release with the notch it was
// let go nearest ("released at notch N") and the solve ("slider solved in notch N"), and at frame
// reportFrame the slider's place along its track, its notch and its solved flag. All through the
// graph runtime's information log, prefixed "lab slider check: ".
#include "Game/Scripts/PuzzleItems/PuzzleItemNotchedSlider.h"

namespace Game
{
#define GAME_LAB_NOTCHED_SLIDER_CHECK_FIELDS(F)                                                                        \
    F(public, qv::Ref<PuzzleItemNotchedSlider>, slider, )                                                              \
    F(public, int32_t, reportFrame, 390)
class LabNotchedSliderCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabNotchedSliderCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabNotchedSliderCheck, GAME_LAB_NOTCHED_SLIDER_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnReleased(qv::Ref<System::Object> sender, qv::Ref<NotchedSliderEventArgs> args);
    void OnSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_LAB_NOTCHED_SLIDER_CHECK_FIELDS
} // namespace Game
