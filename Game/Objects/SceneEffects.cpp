/*
 * Drives scene objects through their animation, light, materials and rotation. Rewind acts only
 * when it is called, while the other three types advance by the frame's delta time in Update.
 * Their Start must come first, because it captures the materials, base colours or rest rotation
 * that Update works from.
 */
#include "Game/Objects/SceneEffects.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::AnimationRewinder, "", "AnimationRewinder")
{
    t.Method<&AnimationRewinder::Rewind>("Rewind");
}
QV_DEFINE_TYPE(Game::PerlinLightFlicker, "", "PerlinLightFlicker")
{
    t.Method<&PerlinLightFlicker::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PerlinLightFlicker::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::SpringSwing, "", "SpringSwing")
{
    t.Method<&SpringSwing::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SpringSwing::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::MaterialScroller, "", "MaterialScroller")
{
    t.Method<&MaterialScroller::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MaterialScroller::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&MaterialScroller::SetLevel>("SetLevel");
}

namespace Game
{
using TarvoEngine::Color;
using TarvoEngine::Vector3;

namespace
{
qv::Ref<TarvoEngine::Material> SceneEffectMaterialOf(const qv::Ref<TarvoEngine::GameObject>& go)
{
    qv::Ref<TarvoEngine::Renderer> renderer = go->GetComponent<TarvoEngine::Renderer>();
    return qv::IsLive(renderer.get()) ? renderer->get_material() : nullptr;
}
} // namespace

void AnimationRewinder::Rewind()
{
    qv::Ref<TarvoEngine::Animation> animation = get_gameObject()->GetComponent<TarvoEngine::Animation>();
    if (!qv::IsLive(animation.get()))
        return;
    if (System::String::Equals(clipName, QV_STR(u"")))
        return;
    // Stopping comes before the clip lookup, so the animation is stopped even when the clip turns
    // out to be missing. Sampling at time 0 then puts the object in the clip's first pose without
    // playing it.
    animation->Stop();
    qv::Ref<TarvoEngine::AnimationClip> clip = animation->GetClip(clipName);
    if (!qv::IsLive(clip.get()))
    {
        // A graph's ending calls this on its way to the cutscenes: a missing clip must not end it.
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::RewinderNoClip(), get_gameObject()->get_name()),
                        get_gameObject());
        return;
    }
    clip->SampleAnimation(get_gameObject(), 0.0f);
}

void PerlinLightFlicker::Start()
{
    light = get_gameObject()->GetComponent<TarvoEngine::Light>();
    GameDebug::AssertWithContext(
        qv::IsLive(light.get()),
        System::String::Concat(GraphRuntimeLiterals::FlickerNoLight(), get_gameObject()->get_name()), get_gameObject());
    ownMaterial = get_gameObject()->GetComponent<TarvoEngine::Renderer>()->get_material();
    if (qv::IsLive(secondObject.get()))
        secondMaterial = SceneEffectMaterialOf(secondObject);
    if (litObjects.IsNull())
        return;
    // These arrays share their index with litObjects. An object without a live material leaves its
    // slot unfilled rather than shifting later ones, and Update passes over it.
    const int32_t count = litObjects->Length();
    litMaterials = MaterialArray::New(count);
    baseColoursA = ColorArray::New(count);
    baseColoursB = ColorArray::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> lit = litObjects->Data()[i];
        if (!qv::IsLive(lit.get()))
            continue;
        qv::Ref<TarvoEngine::Material> m = SceneEffectMaterialOf(lit);
        if (!qv::IsLive(m.get()))
            continue;
        litMaterials->Data()[i] = m;
        baseColoursA->Data()[i] = m->GetColor(GraphRuntimeLiterals::FlickerColourAProperty());
        baseColoursB->Data()[i] = m->GetColor(GraphRuntimeLiterals::FlickerColourBProperty());
    }
}

float PerlinLightFlicker::DimFactor(float distance) const
{
    // Equal or reversed distances would make the divisor below zero or negative, so the factor
    // becomes a step instead. Otherwise it falls in a straight line: with near 2 and far 10,
    // distance 4 gives 1 - 2/8 = 0.75.
    if (!(farDistance > nearDistance))
        return distance <= nearDistance ? 1.0f : 0.0f;
    const float c = TarvoEngine::Mathf::Clamp(distance, nearDistance, farDistance);
    return 1.0f - (c - nearDistance) / (farDistance - nearDistance);
}

void PerlinLightFlicker::Update()
{
    if (!qv::IsLive(light.get()))
        return;
    elapsed += TarvoEngine::Time::get_deltaTime();
    // One noise sample drives the light and both materials, so they change in step. With a minimum
    // of 1 and a maximum of 3, n = 0.5 gives an intensity of 2.
    const float n = TarvoEngine::Mathf::PerlinNoise(elapsed * noiseSpeed, 0.0f);
    light->set_intensity(intensityMin + n * (intensityMax - intensityMin));
    if (qv::IsLive(ownMaterial.get()))
        ownMaterial->SetFloat(GraphRuntimeLiterals::FlickerOwnProperty(),
                              ownValueMin + n * (ownValueMax - ownValueMin));
    if (qv::IsLive(secondMaterial.get()))
        secondMaterial->SetFloat(GraphRuntimeLiterals::FlickerSecondProperty(),
                                 secondValueMin + n * (secondValueMax - secondValueMin));
    if (litObjects.IsNull() || litMaterials.IsNull())
        return;
    const Vector3 here = get_transform()->get_position();
    const int32_t count = std::min(litObjects->Length(), litMaterials->Length());
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> lit = litObjects->Data()[i];
        qv::Ref<TarvoEngine::Material> m = litMaterials->Data()[i];
        if (!qv::IsLive(lit.get()) || !qv::IsLive(m.get()))
            continue;
        // Lit objects follow distance, not the noise. The factor is applied to the colours saved
        // in Start; scaling the material's current colour would darken it further every frame.
        const float f = DimFactor(Vector3::Distance(lit->get_transform()->get_position(), here));
        const Color a = baseColoursA->Data()[i];
        const Color b = baseColoursB->Data()[i];
        m->SetColor(GraphRuntimeLiterals::FlickerColourAProperty(), Color{a.r * f, a.g * f, a.b * f, a.a * f});
        m->SetColor(GraphRuntimeLiterals::FlickerColourBProperty(), Color{b.r * f, b.g * f, b.b * f, b.a * f});
    }
}

void SpringSwing::Start()
{
    restRotation = get_transform()->get_localRotation();
    // The negated comparison catches a NaN axis along with a zero one; neither these nor an
    // infinite axis can be normalised.
    if (!(axis.get_sqrMagnitude() > 0.0f) || !std::isfinite(axis.get_sqrMagnitude()))
    {
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::SwingZeroAxis(), get_gameObject()->get_name()),
                        get_gameObject());
        resting = true;
        return;
    }
    axis = axis.get_normalized();
}

void SpringSwing::Update()
{
    if (resting)
        return;
    const float dt = TarvoEngine::Time::get_deltaTime();
    // The speed is updated first and the angle uses the new speed, which keeps this undamped swing
    // from growing at small steps. From angle 10 at rest, stiffness 4 and a step of 0.1 s give
    // speed -4 and angle 9.6.
    angularSpeed -= angle * stiffness * dt;
    angle += angularSpeed * dt;
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The angle is measured from rest, so the rest rotation is put back first; otherwise each
    // frame's turn would add to the last.
    t->set_localRotation(restRotation);
    t->Rotate(axis, angle);
}

void MaterialScroller::Start()
{
    material = get_gameObject()->GetComponent<TarvoEngine::Renderer>()->get_material();
}

void MaterialScroller::Update()
{
    if (!qv::IsLive(material.get()))
        return;
    scrollValue += scrollSpeed * TarvoEngine::Time::get_deltaTime();
    // Subtracting keeps the overshoot: 0.98 plus a step of 0.05 becomes 0.03, not 0.
    if (scrollValue > 1.0f)
        scrollValue -= 1.0f;
    material->SetFloat(GraphRuntimeLiterals::ScrollerValueProperty(), scrollValue);
}

void MaterialScroller::SetLevel(float value)
{
    // Each call replaces the level: a scale of 0.5 and a value of 0.8 give 0.4.
    level = levelScale * value;
    if (!material.IsNull())
        material->SetFloat(GraphRuntimeLiterals::ScrollerLevelProperty(), level);
}
} // namespace Game
