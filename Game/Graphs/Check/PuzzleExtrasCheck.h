#pragma once
// The player's check of the last puzzle items: it logs the solves of the two dials and the start
// button ("<name> solved"), starts the timer chain at the button's solve (the last stage counting
// down, the first armed), logs the chain's TimedOut with the frame and saves then (at
// `endCheckpoint`) and at saveFrame while the countdown runs (at `checkpoint`). At that saveFrame
// and at reportFrame it logs ("frame N: ...") the swivel's angles, the dials' angles, the
// countdown, the slider's place, the clock's hands (their turn about their up axis) and each of
// `watched`'s world rotation. All through the graph
// runtime's information log, prefixed "extras check: ".
#include "Game/Objects/Face.h"
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/GravitySlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotaryDial.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwivel.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTouch.h"
#include "Game/Scripts/PuzzleItems/TimerPuzzle.h"
#include "Game/Scripts/Scene/IdleVariationsAndClock.h"

namespace Game
{
#define GAME_PUZZLE_EXTRAS_CHECK_FIELDS(F)                                                                             \
    F(public, qv::Ref<PuzzleItemSwivel>, swivel, )                                                                     \
    F(public, qv::Ref<PuzzleItemRotaryDial>, rotaryDial, )                                                             \
    F(public, qv::Ref<PuzzleItemRotateDial>, segmentDial, )                                                            \
    F(public, qv::Ref<PuzzleItemTouch>, startButton, )                                                                 \
    F(public, qv::Ref<GravitySlider>, slider, )                                                                        \
    F(public, qv::Ref<TimerPuzzle>, firstStage, )                                                                      \
    F(public, qv::Ref<TimerPuzzle>, lastStage, )                                                                       \
    F(public, qv::Ref<RealTimeClock>, wallClock, )                                                                     \
    F(public, qv::Ref<TransformList>, watched, qv::New<TransformList>())                                               \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, qv::Ref<System::String>, endCheckpoint, )                                                                \
    F(public, int32_t, saveFrame, -1)                                                                                  \
    F(public, int32_t, reportFrame, 600)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )
class PuzzleExtrasCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PuzzleExtrasCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(PuzzleExtrasCheck, GAME_PUZZLE_EXTRAS_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnStart(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnTimedOut(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void Report(int32_t frame);
};
#undef GAME_PUZZLE_EXTRAS_CHECK_FIELDS
} // namespace Game
