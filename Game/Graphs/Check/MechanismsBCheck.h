#pragma once
// The player's check of the mechanisms-b room: it logs the pause item's solve and unsolve ("pause
// item solved" / "pause item unsolved", each once per change) and the trace board's solve ("trace
// board solved"); at frame saveFrame it asks the checkpoint-save node for a save (at `checkpoint`);
// at frame reportFrame it logs the pause item's animation time and speed and each stroke's state
// ("stroke <name> complete|open"). All through the graph runtime's information log, prefixed
// "mechanisms-b check: ". With a drawer, a lamp and a gyro item it also logs "drawer solved" and
// "gyro solved", switches the gyro's tilt on at frame 5 (the graph's part) and reports "drawer open
// <opening>" and "lamp angles <x> <y>" at reportFrame.
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemGyro.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemHingedDrawerHandle.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLampTurner.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPauseAnim.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTraceSymbol.h"

namespace Game
{
#define GAME_MECHANISMS_B_CHECK_FIELDS(F)                                                                              \
    F(public, qv::Ref<PuzzleItemPauseAnim>, pauseItem, )                                                               \
    F(public, qv::Ref<PuzzleItemTraceSymbol>, traceBoard, )                                                            \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, saveFrame, 300)                                                                                 \
    F(public, int32_t, reportFrame, 310)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )                                         \
    F(public, qv::Ref<PuzzleItemHingedDrawerHandle>, drawer, )                                                         \
    F(public, qv::Ref<PuzzleItemLampTurner>, lamp, )                                                                   \
    F(public, qv::Ref<PuzzleItemGyro>, gyro, )
class MechanismsBCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MechanismsBCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(MechanismsBCheck, GAME_MECHANISMS_B_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnPauseSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnPauseUnsolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnBoardSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnDrawerSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnGyroSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_MECHANISMS_B_CHECK_FIELDS
} // namespace Game
