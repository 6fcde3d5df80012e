/*
 * Start records the unscaled colours and intensities, and each later step multiplies those stored
 * values by the current level, so the factors do not compound. A step runs Advance first, then
 * ApplyMaterials and ApplyLights, which read the level it computed. Update and OnWillRenderObject
 * both lead to UpdateIfNeeded, and `updateWhileVisible` lets one of the two through. `materials`
 * pairs with `baseColours` by index, and `lights` with `baseIntensities`, so their order has to
 * stay as it was in Start.
 */
#include "Game/Scripts/Scene/MaterialLightFlicker.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::MaterialLightFlicker, "", Game::Names::kMaterialLightFlickerClass)
{
    t.Method<&MaterialLightFlicker::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MaterialLightFlicker::OnWillRenderObject>("OnWillRenderObject", qv::kMethodAttrPrivate);
    t.Method<&MaterialLightFlicker::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&MaterialLightFlicker::UpdateIfNeeded>("UpdateIfNeeded");
}

namespace Game
{
using TarvoEngine::Color;

void MaterialLightFlicker::Start()
{
    // In this mode the steps come from the object's own renderer, so without one the flicker would
    // stand still after Start.
    if (updateWhileVisible && !qv::IsLive(get_gameObject()->GetComponent<TarvoEngine::Renderer>().get()))
        GameDebug::AssertAndWarnWithContext(
            System::String::Concat(System::String::FromUtf8(Names::kFlickerNoRenderer), get_gameObject()->get_name()),
            get_gameObject());
    materials = qv::New<FlickerMaterialList>();
    bool skipped = false;
    const int32_t objects = rendererObjects.IsNull() ? 0 : rendererObjects->get_Count();
    for (int32_t i = 0; i < objects; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> o = rendererObjects->get_Item(i);
        qv::Ref<TarvoEngine::Renderer> r =
            qv::IsLive(o.get()) ? o->GetComponent<TarvoEngine::Renderer>() : qv::Ref<TarvoEngine::Renderer>();
        if (!qv::IsLive(r.get()))
        {
            skipped = true;
            continue;
        }
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> own = r->get_materials();
        for (int32_t m = 0; own && m < own->Length(); ++m)
            if (qv::IsLive((*own)[m].get()))
                materials->Add((*own)[m]);
    }
    if (skipped)
        GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kFlickerSkippedObject),
                                               get_gameObject()->get_name()),
                        get_gameObject());
    if (lights.IsNull())
        lights = qv::New<FlickerLightList>();
    baseIntensities = qv::New<FlickerFloatList>();
    for (int32_t i = 0; i < lights->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Light> light = lights->get_Item(i);
        // A dead light still gets an entry, with 0, because skipping it would give every later
        // light its neighbour's base intensity.
        baseIntensities->Add(qv::IsLive(light.get()) ? light->get_intensity() : 0.0f);
    }
    const int32_t properties = colourProperties.IsNull() ? 0 : colourProperties->get_Count();
    baseColours = qv::New<FlickerColourLists>();
    for (int32_t i = 0; i < materials->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Material> material = materials->get_Item(i);
        // One colour per property name, with white where the name is null or the material lacks
        // the property, so that slot j belongs to property j.
        qv::Ref<qv::Array<Color>> colours = qv::Array<Color>::New(properties);
        for (int32_t j = 0; j < properties; ++j)
        {
            qv::Ref<System::String> name = colourProperties->get_Item(j);
            (*colours)[j] =
                !name.IsNull() && material->HasProperty(name) ? material->GetColor(name) : Color::get_white();
        }
        baseColours->Add(colours);
    }
    // Applied directly, without the test in UpdateIfNeeded. ApplyMaterials also records
    // `appliedBase`, so with a zero range the next update finds nothing to do.
    Advance();
    ApplyMaterials();
    ApplyLights();
}

void MaterialLightFlicker::OnWillRenderObject()
{
    if (updateWhileVisible)
        UpdateIfNeeded();
}

void MaterialLightFlicker::Update()
{
    if (!updateWhileVisible)
        UpdateIfNeeded();
}

void MaterialLightFlicker::UpdateIfNeeded()
{
    // `materials` is null until Start has run, so a render callback or an outside call before that
    // does nothing.
    if (materials.IsNull() || colourProperties.IsNull())
        return;
    // With a range the noise moves the level, so each call applies. At range 0 only `baseLevel` is
    // compared, and a change of `materialInfluence` alone waits for the next pass.
    if (baseLevel != appliedBase || range != 0.0f)
    {
        Advance();
        ApplyMaterials();
        ApplyLights();
    }
}

void MaterialLightFlicker::Advance()
{
    // Scaled time is accumulated, not total time multiplied by speed, so changing `speed` alters
    // the pace without a jump in the level. A base of 0.8, a range of 0.4 and a noise value of 0.5
    // give a level of 1.0.
    noiseTime += TarvoEngine::Time::get_deltaTime() * speed;
    level = baseLevel + TarvoEngine::Mathf::PerlinNoise(noiseTime, 0.0f) * range;
}

void MaterialLightFlicker::ApplyMaterials()
{
    // The influence blends the factor between 1 and the level: level 0.4 at influence 0.5 gives 1
    // - 0.6 x 0.5 = 0.7, and influence 0 leaves the base colours. The clamp keeps a level above 1
    // from brightening a colour past its base.
    const float f = TarvoEngine::Mathf::Clamp01(1.0f - (1.0f - level) * materialInfluence);
    const int32_t properties = colourProperties.IsNull() ? 0 : colourProperties->get_Count();
    for (int32_t i = 0; !materials.IsNull() && i < materials->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Material> material = materials->get_Item(i);
        qv::Ref<qv::Array<Color>> colours = baseColours->get_Item(i);
        if (!qv::IsLive(material.get()))
            continue;
        // Names added to the public list after Start have no stored colour, so the shorter of the
        // two lengths ends the loop.
        for (int32_t j = 0; j < properties && j < colours->Length(); ++j)
            if (qv::Ref<System::String> name = colourProperties->get_Item(j); !name.IsNull())
                material->SetColor(name, (*colours)[j] * f);
    }
    appliedBase = baseLevel;
}

void MaterialLightFlicker::ApplyLights()
{
    // Lights take the level unclamped, so a level of 1.2 raises them above their start intensity.
    // A light added after Start has no stored base and is left alone.
    for (int32_t i = 0; !lights.IsNull() && i < lights->get_Count() && i < baseIntensities->get_Count(); ++i)
        if (qv::Ref<TarvoEngine::Light> light = lights->get_Item(i); qv::IsLive(light.get()))
            light->set_intensity(baseIntensities->get_Item(i) * level);
}
} // namespace Game
