#pragma once
// A saveable whose state is only its marked fields (the base stores them by name): its own record is
// a plain SavedState and its save and load steps do nothing. With the debug ray shown it draws a
// white unit line along its forward direction each frame.
#include "Game/Scripts/Saving/SaveableBehaviour.h"

namespace Game
{
#define GAME_PLAIN_SAVEABLE_FIELDS(F) F(public, bool, hideDebugRay, true)
class PlainSaveable : public SaveableBehaviour
{
    QV_CLASS(PlainSaveable, SaveableBehaviour)
    QV_FIELDS(PlainSaveable, GAME_PLAIN_SAVEABLE_FIELDS)
  public:
    void HideDebugRay() { hideDebugRay = true; }
    void Update();

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_PLAIN_SAVEABLE_FIELDS
} // namespace Game
