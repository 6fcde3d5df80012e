#pragma once
// Puts one of a list of materials on its object's renderer by index and saves the chosen index
// with the game; -1 means none chosen yet, so a load of -1 keeps the authored material. Graph
// relays call SetMaterial directly. An index outside the list does nothing; a saved one outside
// -1..count-1 keeps the authored material (one warning naming the save key).
#include "Game/Scripts/PuzzleItems/PuzzleItemState.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
#define GAME_MATERIAL_SWITCHER_STATE_FIELDS(F) F(public, int32_t, materialIndex, -1)
class MaterialSwitcherState final : public PuzzleItemState
{
    QV_CLASS(MaterialSwitcherState, PuzzleItemState)
    QV_FIELDS(MaterialSwitcherState, GAME_MATERIAL_SWITCHER_STATE_FIELDS)
};
#undef GAME_MATERIAL_SWITCHER_STATE_FIELDS

using SwitcherMaterialList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Material>>;

#define GAME_MATERIAL_SWITCHER_FIELDS(F)                                                                               \
    F(public, qv::Ref<SwitcherMaterialList>, materials, qv::New<SwitcherMaterialList>())                               \
    F(public, int32_t, currentIndex, -1)
class MaterialSwitcher final : public SaveableBehaviour
{
    QV_CLASS(MaterialSwitcher, SaveableBehaviour)
    QV_FIELDS(MaterialSwitcher, GAME_MATERIAL_SWITCHER_FIELDS)
  public:
    // Without a renderer (an index in range) it warns, naming the object, and changes nothing.
    void SetMaterial(int32_t index);
    int32_t get_CurrentIndex() const { return currentIndex; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_MATERIAL_SWITCHER_FIELDS
} // namespace Game
