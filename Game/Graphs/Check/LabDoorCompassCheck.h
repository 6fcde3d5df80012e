#pragma once
// The player's check of the Lab room's door and eye compass: it logs the door's and the compass's
// solves as they come ("door solved past N", "compass solved, eye at rest 1" — the eye's state at
// the moment of the solve), each wrong word, asks the checkpoint-save node for a save at frame
// saveFrame, and at frame reportFrame logs the poses: the door's and the dial's angles, the letter
// wheels' angles, the eye's forward axis and both solved flags. All through the graph runtime's
// information log, prefixed "lab compass check: ".
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemDoor.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemEyeCompass.h"

namespace Game
{
#define GAME_LAB_DOOR_COMPASS_CHECK_FIELDS(F)                                                                          \
    F(public, qv::Ref<PuzzleItemDoor>, door, )                                                                         \
    F(public, qv::Ref<PuzzleItemEyeCompass>, compass, )                                                                \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, saveFrame, 330)                                                                                 \
    F(public, int32_t, reportFrame, 390)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )
class LabDoorCompassCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabDoorCompassCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabDoorCompassCheck, GAME_LAB_DOOR_COMPASS_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnDoorSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnCompassSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnWrongWord(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_LAB_DOOR_COMPASS_CHECK_FIELDS
} // namespace Game
