#pragma once
// The player's check of the rotating items: it logs the dial's segment changes ("SegmentChanged
// (old, new)"), the lever's arrival at its upper stop ("HitUpperLimit") and the solves of the lever
// and the key, and on the key's solve asks the checkpoint-save node for a save (at `checkpoint`). At
// frame reportFrame it logs each item's total angle and whether it sleeps. All through the graph
// runtime's information log, prefixed "rotating check: ".
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFreeRotate.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTurnKey.h"

namespace Game
{
#define GAME_ROTATING_ITEMS_CHECK_FIELDS(F)                                                                            \
    F(public, qv::Ref<PuzzleItemRotateSegments>, dial, )                                                               \
    F(public, qv::Ref<PuzzleItemRotateBetweenPoints>, lever, )                                                         \
    F(public, qv::Ref<PuzzleItemTurnKey>, key, )                                                                       \
    F(public, qv::Ref<PuzzleItemFreeRotate>, wheel, )                                                                  \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, reportFrame, 280)                                                                               \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )
class RotatingItemsCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RotatingItemsCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(RotatingItemsCheck, GAME_ROTATING_ITEMS_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnSegmentChanged(qv::Ref<System::Object> sender, qv::Ref<RotateSegmentChangedArgs> args);
    void OnHitUpperLimit(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnLeverSolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnKeySolved(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
};
#undef GAME_ROTATING_ITEMS_CHECK_FIELDS
} // namespace Game
