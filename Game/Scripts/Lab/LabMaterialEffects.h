#pragma once
// The Lab's material effects, with the operations its graphs call. LabMaterialFloatSwitch sets a
// float property of one of its renderer's own materials to 1 (on) or back to the value it read at
// start (off), and saves the switch. LabColourGrid lights one cell of a grid of renderers, seven a
// row: SetColumn and SetRow pick the cell, and a change fades the lit cell out over fadeTime and
// the new one in, with the change sound through the sound pool; the lit cell picked again does
// nothing. LabCorruptionEffect's BurstAndFade raises its intensity to the burst, which then falls
// by 0.5 a second until the effect stops; it saves that it has burst. A material index the
// renderer lacks (also from a saved state) is logged once and its writes skipped; a cell index
// outside the grid is logged and ignored.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
#define GAME_LAB_MATERIAL_FLOAT_SWITCH_STATE_FIELDS(F) F(public, bool, isOn, )
class LabMaterialFloatSwitchState final : public SavedState
{
    QV_CLASS(LabMaterialFloatSwitchState, SavedState)
    QV_FIELDS(LabMaterialFloatSwitchState, GAME_LAB_MATERIAL_FLOAT_SWITCH_STATE_FIELDS)
};
#undef GAME_LAB_MATERIAL_FLOAT_SWITCH_STATE_FIELDS

#define GAME_LAB_MATERIAL_FLOAT_SWITCH_FIELDS(F)                                                                       \
    F(public, qv::Ref<System::String>, propertyName, GraphRuntimeLiterals::LabSwitchProperty())                        \
    F(public, bool, startOn, false)                                                                                    \
    F(public, int32_t, materialIndex, 1)                                                                               \
    F(private_nonserialized, float, offValue, 0.0f)                                                                    \
    F(private_nonserialized, bool, isOn, false)                                                                        \
    F(private_nonserialized, bool, m_IndexReported, false)
class LabMaterialFloatSwitch final : public SaveableBehaviour
{
    QV_CLASS(LabMaterialFloatSwitch, SaveableBehaviour)
    QV_FIELDS(LabMaterialFloatSwitch, GAME_LAB_MATERIAL_FLOAT_SWITCH_FIELDS)
  public:
    using State = LabMaterialFloatSwitchState;
    void Start();
    void SetOn(bool on);
    bool get_IsOn() const { return isOn; }
    float get_OffValue() const { return offValue; }
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  private:
    qv::Ref<TarvoEngine::Material> SwitchedMaterial();
};
#undef GAME_LAB_MATERIAL_FLOAT_SWITCH_FIELDS

using LabRendererList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Renderer>>;

#define GAME_LAB_COLOUR_GRID_FIELDS(F)                                                                                 \
    F(public, qv::Ref<LabRendererList>, cells, qv::New<LabRendererList>())                                             \
    F(public, float, fadeTime, 0.2f)                                                                                   \
    F(public, qv::Ref<TarvoEngine::AudioClip>, changeClip, )                                                           \
    F(private_nonserialized, int32_t, column, 0)                                                                       \
    F(private_nonserialized, int32_t, row, 0)                                                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Renderer>, currentCell, )                                            \
    F(private_nonserialized, float, fade, 0.0f)                                                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Renderer>, targetCell, )                                             \
    F(private_nonserialized, TarvoEngine::Color, litColour, )
class LabColourGrid final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabColourGrid, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabColourGrid, GAME_LAB_COLOUR_GRID_FIELDS)
  public:
    static constexpr int32_t kColumns = 7;
    void Start();
    void Update();
    void SetColumn(int32_t value);
    void SetRow(int32_t value);
    qv::Ref<TarvoEngine::Renderer> get_CurrentCell() const { return currentCell; }
    qv::Ref<TarvoEngine::Renderer> get_TargetCell() const { return targetCell; }
    float get_Fade() const { return fade; }

  private:
    void Select();
};
#undef GAME_LAB_COLOUR_GRID_FIELDS

#define GAME_LAB_CORRUPTION_EFFECT_STATE_FIELDS(F) F(public, bool, fading, )
class LabCorruptionEffectState final : public SavedState
{
    QV_CLASS(LabCorruptionEffectState, SavedState)
    QV_FIELDS(LabCorruptionEffectState, GAME_LAB_CORRUPTION_EFFECT_STATE_FIELDS)
};
#undef GAME_LAB_CORRUPTION_EFFECT_STATE_FIELDS

#define GAME_LAB_CORRUPTION_EFFECT_FIELDS(F)                                                                           \
    F(public, float, burstIntensity, 3.0f)                                                                             \
    F(private_nonserialized, float, intensity, 1.0f)                                                                   \
    F(private_nonserialized, bool, fading, false)
class LabCorruptionEffect final : public SaveableBehaviour
{
    QV_CLASS(LabCorruptionEffect, SaveableBehaviour)
    QV_FIELDS(LabCorruptionEffect, GAME_LAB_CORRUPTION_EFFECT_FIELDS)
  public:
    using State = LabCorruptionEffectState;
    static constexpr float kFadeRate = 0.5f;
    void Update();
    void BurstAndFade();
    float get_Intensity() const { return intensity; }
    bool get_Fading() const { return fading; }
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A burst record shows the effect finished: intensity 0, stopped.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_LAB_CORRUPTION_EFFECT_FIELDS
} // namespace Game
