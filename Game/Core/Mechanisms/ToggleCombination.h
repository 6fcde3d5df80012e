#pragma once
// A group of material toggle buttons solved when exactly the required ones are on: each toggle
// going on steps (or solves, on the exact set, or switches every member off with the fail sound
// when the count is reached with a wrong one), each going off unsteps. The count is taken again
// after the reactions, so the switch-off after a failure plays no unstep. A member that is no
// toggle is reported once at Start and left out.
#include "Game/Camera/SmallComponents.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCombo.h"

namespace Game
{
using MaterialToggleButtonList = System::Collections::Generic::List<qv::Ref<MaterialToggleButton>>;

#define GAME_TOGGLE_COMBINATION_FIELDS(F)                                                                              \
    F(public, qv::Ref<MaterialToggleButtonList>, required, qv::New<MaterialToggleButtonList>())                        \
    F(public, qv::Ref<TarvoEngine::AudioClip>, stepClip, )                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, solvedClip, )                                                           \
    F(public, qv::Ref<TarvoEngine::AudioClip>, failClip, )                                                             \
    F(public, qv::Ref<TarvoEngine::AudioClip>, unstepClip, )                                                           \
    F(protected_nonserialized, int32_t, lastOn, )                                                                      \
    F(protected_nonserialized, qv::Ref<MaterialToggleButtonList>, toggles, qv::New<MaterialToggleButtonList>())
class ToggleCombination : public PuzzleItemCombo
{
    QV_CLASS(ToggleCombination, PuzzleItemCombo)
    QV_FIELDS(ToggleCombination, GAME_TOGGLE_COMBINATION_FIELDS)
  public:
    void Start();
    void Update();
    int32_t CountOn() const;
    qv::Ref<MaterialToggleButtonList> get_Toggles() const { return toggles; }
};
#undef GAME_TOGGLE_COMBINATION_FIELDS
} // namespace Game
