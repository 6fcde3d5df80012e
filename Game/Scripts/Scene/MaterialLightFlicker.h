#pragma once
// Lights and material colours that flicker together: Perlin noise advanced at `speed` gives a level
// around `baseLevel`; light intensities follow the level, the chosen colour properties of the
// renderers' own material copies follow it by `materialInfluence` (clamped to 0..1). With no
// `range` it re-applies only when `baseLevel` changes, so scripts and animations can dim the group.
// While `updateWhileVisible` it advances from its own renderer's will-render callback (once per
// rendering camera), otherwise every frame. Missing objects, renderers or lights are skipped (one
// warning naming the object); no update throws.
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
using FlickerObjectList = System::Collections::Generic::List<qv::Ref<TarvoEngine::GameObject>>;
using FlickerNameList = System::Collections::Generic::List<qv::Ref<System::String>>;
using FlickerLightList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Light>>;
using FlickerMaterialList = System::Collections::Generic::List<qv::Ref<TarvoEngine::Material>>;
using FlickerColourLists = System::Collections::Generic::List<qv::Ref<qv::Array<TarvoEngine::Color>>>;
using FlickerFloatList = System::Collections::Generic::List<float>;

#define GAME_MATERIAL_LIGHT_FLICKER_FIELDS(F)                                                                          \
    F(public, qv::Ref<FlickerObjectList>, rendererObjects, qv::New<FlickerObjectList>())                               \
    F(public, qv::Ref<FlickerNameList>, colourProperties, qv::New<FlickerNameList>())                                  \
    F(public, float, baseLevel, 1.0f)                                                                                  \
    F(public, float, range, )                                                                                          \
    F(public, float, speed, )                                                                                          \
    F(public, float, materialInfluence, 1.0f)                                                                          \
    F(public, bool, updateWhileVisible, true)                                                                          \
    F(public, qv::Ref<FlickerLightList>, lights, qv::New<FlickerLightList>())                                          \
    F(private_nonserialized, qv::Ref<FlickerMaterialList>, materials, )                                                \
    F(private_nonserialized, float, appliedBase, )                                                                     \
    F(private_nonserialized, qv::Ref<FlickerColourLists>, baseColours, )                                               \
    F(private_nonserialized, float, noiseTime, )                                                                       \
    F(private_nonserialized, float, level, 1.0f)                                                                       \
    F(private_nonserialized, qv::Ref<FlickerFloatList>, baseIntensities, qv::New<FlickerFloatList>())
class MaterialLightFlicker final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MaterialLightFlicker, TarvoEngine::GameBehaviour)
    QV_FIELDS(MaterialLightFlicker, GAME_MATERIAL_LIGHT_FLICKER_FIELDS)
  public:
    // Collects the material copies, the start colours and intensities, then applies once.
    void Start();
    void OnWillRenderObject();
    void Update();

    void UpdateIfNeeded();
    // noiseTime += delta time x speed; level = baseLevel + noise x range.
    void Advance();
    void ApplyMaterials();
    void ApplyLights();

    float get_Level() const { return level; }
    qv::Ref<FlickerMaterialList> get_Materials() const { return materials; }
};
#undef GAME_MATERIAL_LIGHT_FLICKER_FIELDS
} // namespace Game
