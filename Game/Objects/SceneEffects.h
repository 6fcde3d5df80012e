#pragma once
// Scene effects that run without a graph: AnimationRewinder puts its object back on the first frame
// of a clip when a graph asks; PerlinLightFlicker drives a light and two material floats by smooth
// noise and dims the colours of nearby objects by distance; SpringSwing swings its object about an
// axis like an undamped spring; MaterialScroller loops a material value and takes a level from a
// mechanism. The shader property names are rows of RuntimeLiterals.inc (the generated shaders
// declare them).
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Renderer.h"

namespace Game
{
#define GAME_ANIMATION_REWINDER_FIELDS(F) F(public, qv::Ref<System::String>, clipName, QV_STR(u""))
class AnimationRewinder final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(AnimationRewinder, TarvoEngine::GameBehaviour)
    QV_FIELDS(AnimationRewinder, GAME_ANIMATION_REWINDER_FIELDS)
  public:
    // Stops the Animation and samples the clip at time 0. A clip the Animation lacks is warned about
    // (naming the object) and nothing is sampled, so the caller's chain goes on.
    void Rewind();
};
#undef GAME_ANIMATION_REWINDER_FIELDS

using TarvoEngine::ColorArray;
using TarvoEngine::MaterialArray;

#define GAME_PERLIN_LIGHT_FLICKER_FIELDS(F)                                                                            \
    F(public, float, intensityMin, 0.8f)                                                                               \
    F(public, float, intensityMax, 1.0f)                                                                               \
    F(public, float, ownValueMin, 0.2f)                                                                                \
    F(public, float, ownValueMax, 0.4f)                                                                                \
    F(public, float, noiseSpeed, 100.0f)                                                                               \
    F(public, qv::Ref<TarvoEngine::GameObject>, secondObject, )                                                        \
    F(public, float, secondValueMin, 0.2f)                                                                             \
    F(public, float, secondValueMax, 0.4f)                                                                             \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::GameObject>>>, litObjects, )                                      \
    F(public, float, farDistance, 7.0f)                                                                                \
    F(public, float, nearDistance, 5.0f)                                                                               \
    F(private_nonserialized, float, elapsed, 0.0f)                                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Light>, light, )                                                     \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, ownMaterial, )                                            \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, secondMaterial, )                                         \
    F(private_nonserialized, qv::Ref<MaterialArray>, litMaterials, )                                                   \
    F(private_nonserialized, qv::Ref<ColorArray>, baseColoursA, )                                                      \
    F(private_nonserialized, qv::Ref<ColorArray>, baseColoursB, )
class PerlinLightFlicker final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PerlinLightFlicker, TarvoEngine::GameBehaviour)
    QV_FIELDS(PerlinLightFlicker, GAME_PERLIN_LIGHT_FLICKER_FIELDS)
  public:
    // Without a Light: asserted with the object as context; Update then does nothing.
    void Start();
    void Update();
    // The share of its start colours an object at `distance` keeps: 1 within nearDistance, 0 at
    // farDistance and beyond, linear between; with farDistance <= nearDistance 1 within nearDistance,
    // else 0 (never a division by zero).
    float DimFactor(float distance) const;
    qv::Ref<TarvoEngine::Light> get_Light() const { return light; }
    qv::Ref<MaterialArray> get_LitMaterials() const { return litMaterials; }
};
#undef GAME_PERLIN_LIGHT_FLICKER_FIELDS

#define GAME_SPRING_SWING_FIELDS(F)                                                                                    \
    F(public, float, stiffness, 1.0f)                                                                                  \
    F(public, TarvoEngine::Vector3, axis, (TarvoEngine::Vector3{1.0f, 0.0f, 0.0f}))                                    \
    F(public, float, angularSpeed, 0.0f)                                                                               \
    F(private_nonserialized, TarvoEngine::Quaternion, restRotation, TarvoEngine::Quaternion::get_identity())           \
    F(private_nonserialized, float, angle, 0.0f)                                                                       \
    F(private_nonserialized, bool, resting, false)
class SpringSwing final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SpringSwing, TarvoEngine::GameBehaviour)
    QV_FIELDS(SpringSwing, GAME_SPRING_SWING_FIELDS)
  public:
    // A zero axis is warned about (naming the object) and the object rests at its rotation.
    void Start();
    void Update();
    float get_Angle() const { return angle; }
};
#undef GAME_SPRING_SWING_FIELDS

#define GAME_MATERIAL_SCROLLER_FIELDS(F)                                                                               \
    F(public, float, scrollSpeed, 0.0f)                                                                                \
    F(public, float, levelScale, 0.0f)                                                                                 \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, material, )                                               \
    F(private_nonserialized, float, scrollValue, 0.0f)                                                                 \
    F(private_nonserialized, float, level, 0.0f)
class MaterialScroller final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MaterialScroller, TarvoEngine::GameBehaviour)
    QV_FIELDS(MaterialScroller, GAME_MATERIAL_SCROLLER_FIELDS)
  public:
    void Start();
    // Above 1 after the step loses 1 once; below 0 is never wrapped.
    void Update();
    // Called by a mechanism: level = levelScale x value, written when the material is known.
    void SetLevel(float value);
    float get_ScrollValue() const { return scrollValue; }
    float get_Level() const { return level; }
    qv::Ref<TarvoEngine::Material> get_Material() const { return material; }
};
#undef GAME_MATERIAL_SCROLLER_FIELDS
} // namespace Game
