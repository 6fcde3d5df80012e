#pragma once
// The Lab's material and animation effects, with the operations its graphs call.
// LabMaterialFloatSwitch sets a float property of one of its renderer's own materials to 1 (on) or
// back to the value it read at start (off), and saves the switch. LabColourGrid lights one cell of
// a grid of renderers, seven a row, each with its optional paired renderer: SetColumn and SetRow
// pick the cell, and a change fades the lit cell out to black over fadeTime and the new one in,
// with the change sound through the sound pool; the lit cell picked again does nothing.
// LabScaleToMaterial feeds its mesh's half-height times the world scale y into its materials.
// LabCorruptionEffect wobbles its object on noise and scrolls two textures; BurstAndFade raises its
// intensity to the burst, which then falls by 0.5 a second (the colour flickering to the corruption
// colour ever more rarely) until the effect stops; it saves that it has burst. LabRotaryAnimation
// scrubs its animation's default clip by a rotary item's turn. A material index the renderer lacks
// (also from a saved state) is logged once and its writes skipped; a cell index outside the grid
// is logged and ignored; missing set-up is logged once.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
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

#define GAME_LAB_COLOUR_GRID_LINK_FIELDS(F)                                                                            \
    F(public, qv::Ref<TarvoEngine::Renderer>, paired, )                                                                \
    F(public, qv::Ref<TarvoEngine::Renderer>, cell, )
// A renderer switched and coloured together with its cell.
class LabColourGridLink final : public System::Object
{
    QV_CLASS(LabColourGridLink, System::Object)
    QV_FIELDS(LabColourGridLink, GAME_LAB_COLOUR_GRID_LINK_FIELDS)
};
#undef GAME_LAB_COLOUR_GRID_LINK_FIELDS

using LabGridLinkList = System::Collections::Generic::List<qv::Ref<LabColourGridLink>>;

#define GAME_LAB_COLOUR_GRID_FIELDS(F)                                                                                 \
    F(public, qv::Ref<LabRendererList>, cells, qv::New<LabRendererList>())                                             \
    F(public, float, fadeTime, 0.2f)                                                                                   \
    F(public, qv::Ref<TarvoEngine::AudioClip>, changeClip, )                                                           \
    F(public, qv::Ref<LabGridLinkList>, links, qv::New<LabGridLinkList>())                                             \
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
    using Link = LabColourGridLink;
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
    // The renderer linked to this cell, or null.
    qv::Ref<TarvoEngine::Renderer> PairOf(const qv::Ref<TarvoEngine::Renderer>& cell) const;
    void SwitchCell(const qv::Ref<TarvoEngine::Renderer>& cell, bool on);
    void ColourCell(const qv::Ref<TarvoEngine::Renderer>& cell, TarvoEngine::Color colour);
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
    F(public, float, wobbleSpeed, 180.0f)                                                                              \
    F(public, float, noiseSpeed, 100.0f)                                                                               \
    F(public, float, wobbleNoiseWeight, 0.5f)                                                                          \
    F(public, float, burstIntensity, 3.0f)                                                                             \
    F(public, TarvoEngine::Color, corruptionColour, (TarvoEngine::Color{0.0f, 0.0f, 1.0f, 1.0f}))                      \
    F(private_nonserialized, TarvoEngine::Vector3, noisePosition, (TarvoEngine::Vector3{0.0f, 0.3f, 0.6f}))            \
    F(private_nonserialized, bool, fading, false)                                                                      \
    F(private_nonserialized, float, intensity, 1.0f)                                                                   \
    F(private_nonserialized, TarvoEngine::Color, normalColour, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))           \
    F(private_nonserialized, bool, m_FewReported, false)
class LabCorruptionEffect final : public SaveableBehaviour
{
    QV_CLASS(LabCorruptionEffect, SaveableBehaviour)
    QV_FIELDS(LabCorruptionEffect, GAME_LAB_CORRUPTION_EFFECT_FIELDS)
  public:
    using State = LabCorruptionEffectState;
    static constexpr float kFadeRate = 0.5f;
    void Start();
    void Update();
    void BurstAndFade();
    float get_Intensity() const { return intensity; }
    bool get_Fading() const { return fading; }
    TarvoEngine::Vector3 get_NoisePosition() const { return noisePosition; }
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A burst record shows the effect finished: intensity 0, stopped.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_LAB_CORRUPTION_EFFECT_FIELDS

#define GAME_LAB_SCALE_TO_MATERIAL_FIELDS(F) F(public, float, factor, 1.0f)
class LabScaleToMaterial final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabScaleToMaterial, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabScaleToMaterial, GAME_LAB_SCALE_TO_MATERIAL_FIELDS)
  public:
    // The factor becomes the mesh's half-height when the object has a mesh filter with a mesh.
    void Start();
    void Update();
};
#undef GAME_LAB_SCALE_TO_MATERIAL_FIELDS

#define GAME_LAB_ROTARY_ANIMATION_FIELDS(F)                                                                            \
    F(public, qv::Ref<PuzzleItemRotate>, rotaryItem, )                                                                 \
    F(public, qv::Ref<TarvoEngine::Animation>, animation, )                                                            \
    F(private_nonserialized, qv::Ref<System::String>, clipName, )
class LabRotaryAnimation final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabRotaryAnimation, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabRotaryAnimation, GAME_LAB_ROTARY_ANIMATION_FIELDS)
  public:
    // One full turn of the item runs the clip once.
    static constexpr float kTurnRange = 360.0f;
    // Holds the default clip's state still and plays it; without item, animation or clip it logs
    // once and switches itself off.
    void Start();
    void Update();
    qv::Ref<System::String> get_ClipName() const { return clipName; }
};
#undef GAME_LAB_ROTARY_ANIMATION_FIELDS
} // namespace Game
