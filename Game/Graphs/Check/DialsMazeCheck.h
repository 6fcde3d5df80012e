#pragma once
// The player's check of the dials-and-maze room: it logs each change of the switch's side ("switch
// changed"), the switch's and the maze's solves ("switch solved", "maze solved"), and on the maze's
// solve asks the checkpoint-save node for a save (at `checkpoint`). At frame reportFrame it logs the
// switch's total angle and the token's corners and place. All through the graph runtime's
// information log, prefixed "dials check: ".
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateMaze.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"

namespace Game
{
#define GAME_DIALS_MAZE_CHECK_FIELDS(F)                                                                                \
    F(public, qv::Ref<PuzzleItemSwitch>, switchItem, )                                                                 \
    F(public, qv::Ref<PuzzleItemRotateMaze>, maze, )                                                                   \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, reportFrame, 400)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )
class DialsMazeCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DialsMazeCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(DialsMazeCheck, GAME_DIALS_MAZE_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnSwitchChanged(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnSwitchSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnMazeSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_DIALS_MAZE_CHECK_FIELDS
} // namespace Game
