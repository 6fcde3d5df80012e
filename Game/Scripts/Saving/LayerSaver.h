#pragma once
// Savers of one property of their object: LayerSaver keeps the layer (of the object alone or of its
// whole subtree) by name, the last one applied through SetLayer; LightSaver keeps whether the
// object's Light is on. A record of another type is ignored.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"

namespace Game
{
#define GAME_LAYER_SAVER_STATE_FIELDS(F) F(public, qv::Ref<System::String>, layerName, )
class LayerSaverState final : public SavedState
{
    QV_CLASS(LayerSaverState, SavedState)
    QV_FIELDS(LayerSaverState, GAME_LAYER_SAVER_STATE_FIELDS)
};
#undef GAME_LAYER_SAVER_STATE_FIELDS

#define GAME_LAYER_SAVER_FIELDS(F)                                                                                     \
    F(public, qv::Ref<System::String>, layerName, System::String::FromUtf8(Names::kLayerSaverDefaultLayer))            \
    F(public, bool, includeChildren, true)                                                                             \
    F(private_nonserialized, qv::Ref<System::String>, currentLayerName, )
class LayerSaver final : public SaveableBehaviour
{
    QV_CLASS(LayerSaver, SaveableBehaviour)
    QV_FIELDS(LayerSaver, GAME_LAYER_SAVER_FIELDS)
  public:
    using State = LayerSaverState;
    void Start();
    // A name that is null, empty or no defined layer is asserted (naming it) and changes nothing.
    void SetLayer(qv::Ref<System::String> name);
    qv::Ref<System::String> get_CurrentLayerName() const { return currentLayerName; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_LAYER_SAVER_FIELDS

#define GAME_LIGHT_SAVER_STATE_FIELDS(F) F(public, bool, lightEnabled, )
class LightSaverState final : public SavedState
{
    QV_CLASS(LightSaverState, SavedState)
    QV_FIELDS(LightSaverState, GAME_LIGHT_SAVER_STATE_FIELDS)
};
#undef GAME_LIGHT_SAVER_STATE_FIELDS

// Without a Light on the object nothing is saved or restored.
class LightSaver final : public SaveableBehaviour
{
    QV_CLASS(LightSaver, SaveableBehaviour)
  public:
    LightSaver() = default;
    using State = LightSaverState;
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
} // namespace Game
