#pragma once
// Shows one material out of a list on its object's renderer and keeps which through the level save.
// An index outside the list never reaches the renderer: SetMaterial raises IndexOutOfRangeException,
// an authored initial index or a loaded one is reported once, and the renderer keeps its material.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Material.h"

namespace Game
{
#define GAME_SWITCH_MATERIAL_SAVER_STATE_FIELDS(F) F(public, int32_t, materialIndex, )
class SwitchMaterialSaverState final : public SavedState
{
    QV_CLASS(SwitchMaterialSaverState, SavedState)
    QV_FIELDS(SwitchMaterialSaverState, GAME_SWITCH_MATERIAL_SAVER_STATE_FIELDS)
};
#undef GAME_SWITCH_MATERIAL_SAVER_STATE_FIELDS

using TarvoEngine::MaterialArray;

#define GAME_SWITCH_MATERIAL_SAVER_FIELDS(F)                                                                           \
    F(public, qv::Ref<MaterialArray>, materials, )                                                                     \
    F(public, int32_t, initialIndex, )                                                                                 \
    F(public, int32_t, currentIndex, )
class SwitchMaterialSaver final : public SaveableBehaviour
{
    QV_CLASS(SwitchMaterialSaver, SaveableBehaviour)
    QV_FIELDS(SwitchMaterialSaver, GAME_SWITCH_MATERIAL_SAVER_FIELDS)
  public:
    using State = SwitchMaterialSaverState;
    void Start();
    // The renderer's shared material becomes entry `index`; an index outside the list (or no list)
    // raises before anything changes.
    void SetMaterial(int32_t index);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    bool HasEntry(int32_t index) const;
};
#undef GAME_SWITCH_MATERIAL_SAVER_FIELDS
} // namespace Game
