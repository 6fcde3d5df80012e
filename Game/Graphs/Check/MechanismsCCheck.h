#pragma once
// The player's check of the mechanisms-c room: it logs the sliding board's, the wipe surface's and
// the tilt slider's solves ("board solved at frame <n>", and "wipe", "tilt"); at its first frame it
// focuses faceItems (standing in for the face they sit on); at frame saveFrame it asks
// the checkpoint-save node for a save (at `checkpoint`); at frame reportFrame it logs each block's
// anchor cell ("block <name> on <cell>"), the wiped distance ("wiped <distance>"), the surface's
// centre in screen pixels ("wipe on screen <x> <y>") and the bead's place along its track ("bead at
// <fraction>"). All through the graph runtime's information log,
// prefixed "mechanisms-c check: ".
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlidingPieces.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTiltSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemWipeSurface.h"

namespace Game
{
#define GAME_MECHANISMS_C_CHECK_FIELDS(F)                                                                              \
    F(public, qv::Ref<PuzzleItemSlidingPieces>, board, )                                                               \
    F(public, qv::Ref<PuzzleItemWipeSurface>, wipeSurface, )                                                           \
    F(public, qv::Ref<PuzzleItemTiltSlider>, tiltSlider, )                                                             \
    F(public, qv::Ref<PuzzleItemList>, faceItems, qv::New<PuzzleItemList>())                                           \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, saveFrame, 250)                                                                                 \
    F(public, int32_t, reportFrame, 260)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )                                         \
    F(private_nonserialized, bool, m_Focused, )
class MechanismsCCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MechanismsCCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(MechanismsCCheck, GAME_MECHANISMS_C_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnBoardSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnWipeSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnTiltSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_MECHANISMS_C_CHECK_FIELDS
} // namespace Game
