#pragma once
// The player's check of the box spinner: it logs each slider's solve ("slider <name> solved"), the
// box's solve and its swap event ("box solved", "boxes swapped") and the lever's solve, and once the
// solved lever rests asks the checkpoint-save node for a save (at `checkpoint`): the lever solves
// within 2 degrees of its stop but settles within 1, and a record keeps no velocity, so a save taken
// while it settles would continue from rest to another pose. At frame reportFrame it
// logs the box's and the lever's total angles and each slider's fraction and world rotation. All
// through the graph runtime's information log, prefixed "box check: ".
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemBoxSpinner.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSnapLever.h"

namespace Game
{
#define GAME_BOX_SPINNER_CHECK_FIELDS(F)                                                                               \
    F(public, qv::Ref<PuzzleItemBoxSpinner>, box, )                                                                    \
    F(public, qv::Ref<PuzzleItemSnapLever>, lever, )                                                                   \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, reportFrame, 340)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )                                         \
    F(private_nonserialized, bool, m_SaveWhenLeverRests, )
class BoxSpinnerCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(BoxSpinnerCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(BoxSpinnerCheck, GAME_BOX_SPINNER_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnSliderSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnBoxSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnBoxesSwapped(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnLeverSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_BOX_SPINNER_CHECK_FIELDS
} // namespace Game
