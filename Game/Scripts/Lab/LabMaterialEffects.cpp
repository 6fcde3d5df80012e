#include "Game/Scripts/Lab/LabMaterialEffects.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::LabMaterialFloatSwitchState, "", "LabMaterialFloatSwitchState") {}
QV_DEFINE_TYPE(Game::LabMaterialFloatSwitch, "", "LabMaterialFloatSwitch")
{
    t.Method<&LabMaterialFloatSwitch::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabMaterialFloatSwitch::SetOn>("SetOn");
}
QV_DEFINE_TYPE(Game::LabColourGrid, "", "LabColourGrid")
{
    t.Method<&LabColourGrid::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabColourGrid::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LabColourGrid::SetColumn>("SetColumn");
    t.Method<&LabColourGrid::SetRow>("SetRow");
}
QV_DEFINE_TYPE(Game::LabCorruptionEffectState, "", "LabCorruptionEffectState") {}
QV_DEFINE_TYPE(Game::LabCorruptionEffect, "", "LabCorruptionEffect")
{
    t.Method<&LabCorruptionEffect::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LabCorruptionEffect::BurstAndFade>("BurstAndFade");
}

namespace Game
{
void LabMaterialFloatSwitch::Start()
{
    if (qv::Ref<TarvoEngine::Material> material = SwitchedMaterial())
        offValue = material->GetFloat(propertyName);
    if (startOn)
        SetOn(true);
}

qv::Ref<TarvoEngine::Material> LabMaterialFloatSwitch::SwitchedMaterial()
{
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials =
        qv::IsLive(renderer.get()) ? renderer->get_materials() : nullptr;
    const int32_t count = materials.IsNull() ? 0 : materials->Length();
    if (materialIndex >= 0 && materialIndex < count && qv::IsLive(materials->Data()[materialIndex].get()))
        return materials->Data()[materialIndex];
    // Scene or save data: said once, and the switch still keeps its flag.
    if (!m_IndexReported)
    {
        m_IndexReported = true;
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::LabNoMaterial(), get_gameObject()->get_name()),
                        get_gameObject());
    }
    return nullptr;
}

void LabMaterialFloatSwitch::SetOn(bool on)
{
    isOn = on;
    if (qv::Ref<TarvoEngine::Material> material = SwitchedMaterial())
        material->SetFloat(propertyName, on ? 1.0f : offValue);
}

qv::Ref<SavedState> LabMaterialFloatSwitch::CreateState()
{
    return qv::New<State>();
}

void LabMaterialFloatSwitch::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record))
        s->isOn = isOn;
}

void LabMaterialFloatSwitch::LoadState(qv::Ref<SavedState> record, int32_t)
{
    if (qv::Ref<State> s = qv::As<State>(record))
        SetOn(s->isOn);
}

void LabColourGrid::Start()
{
    column = 0;
    row = 0;
    for (int32_t i = 0; i < cells->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Renderer> cell = cells->get_Item(i);
        if (!qv::IsLive(cell.get()))
            continue;
        if (i == 0)
        {
            if (qv::Ref<TarvoEngine::Material> shared = cell->get_sharedMaterial(); qv::IsLive(shared.get()))
                litColour = shared->GetColor(GraphRuntimeLiterals::LabColourProperty());
            currentCell = targetCell = cell;
            cell->set_enabled(true);
            fade = 0.0f;
            cell->get_material()->SetColor(GraphRuntimeLiterals::LabColourProperty(), TarvoEngine::Color::get_black());
        }
        else
            cell->set_enabled(false);
    }
    set_enabled(false);
}

void LabColourGrid::SetColumn(int32_t value)
{
    column = value;
    Select();
}

void LabColourGrid::SetRow(int32_t value)
{
    row = value;
    Select();
}

void LabColourGrid::Select()
{
    const int64_t index = static_cast<int64_t>(column) + static_cast<int64_t>(row) * kColumns;
    if (index < 0 || index >= cells->get_Count())
    {
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::LabNoCell(), get_gameObject()->get_name()),
                        get_gameObject());
        return;
    }
    targetCell = cells->get_Item(static_cast<int32_t>(index));
    if (targetCell.get() == currentCell.get())
        return;
    set_enabled(true);
    if (!changeClip.IsNull())
        SoundPool::PlayClip(changeClip, nullptr, 1.0f);
}

void LabColourGrid::Update()
{
    const float step = fadeTime > 0.0f ? TarvoEngine::Time::get_deltaTime() / fadeTime : 1.0f;
    if (targetCell.get() == currentCell.get())
    {
        fade = std::min(fade + step, 1.0f);
        if (fade >= 1.0f)
            set_enabled(false);
    }
    else
    {
        fade -= step;
        if (fade <= 0.0f)
        {
            fade = 0.0f;
            if (qv::IsLive(currentCell.get()))
                currentCell->set_enabled(false);
            currentCell = targetCell;
            if (qv::IsLive(currentCell.get()))
                currentCell->set_enabled(true);
        }
    }
    if (qv::IsLive(currentCell.get()))
        currentCell->get_material()->SetColor(
            GraphRuntimeLiterals::LabColourProperty(),
            TarvoEngine::Color::Lerp(TarvoEngine::Color::get_black(), litColour, fade));
}

void LabCorruptionEffect::BurstAndFade()
{
    intensity = burstIntensity;
    fading = true;
}

void LabCorruptionEffect::Update()
{
    if (!fading)
        return;
    intensity -= TarvoEngine::Time::get_deltaTime() * kFadeRate;
    if (intensity < 0.0f)
    {
        intensity = 0.0f;
        set_enabled(false);
    }
}

qv::Ref<SavedState> LabCorruptionEffect::CreateState()
{
    return qv::New<State>();
}

void LabCorruptionEffect::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record))
        s->fading = fading;
}

void LabCorruptionEffect::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    fading = s->fading;
    if (fading)
    {
        intensity = 0.0f;
        set_enabled(false);
    }
}
} // namespace Game
