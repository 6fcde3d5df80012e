#pragma once
// The player's check of the Lab room's rotors and letter wheel: it steps the rotor sequence at its
// step frames while rotors are left to start (a run continued from a save starts with them
// running), turns the wheel to wheelIndex at wheelFrame unless it already stands there, and at
// earlyFrame and reportFrame logs each rotor's speed and whether it spins, the steps done and the
// wheel's angles, through the graph runtime's information log, prefixed "lab rotors: ".
#include "Game/Scripts/Lab/LabMachinery.h"
#include "Game/Scripts/PuzzleItems/LetterWheel.h"

namespace Game
{
#define GAME_LAB_ROTORS_CHECK_FIELDS(F)                                                                                \
    F(public, qv::Ref<LabRotorSequence>, sequence, )                                                                   \
    F(public, qv::Ref<LetterWheel>, wheel, )                                                                           \
    F(public, qv::Ref<qv::Array<int32_t>>, stepFrames, )                                                               \
    F(public, int32_t, wheelFrame, 10)                                                                                 \
    F(public, int32_t, wheelIndex, 2)                                                                                  \
    F(public, int32_t, earlyFrame, 10)                                                                                 \
    F(public, int32_t, reportFrame, 280)
class LabRotorsCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabRotorsCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabRotorsCheck, GAME_LAB_ROTORS_CHECK_FIELDS)
  public:
    void Update();

  private:
    void Report(const char* moment);
};
#undef GAME_LAB_ROTORS_CHECK_FIELDS
} // namespace Game
