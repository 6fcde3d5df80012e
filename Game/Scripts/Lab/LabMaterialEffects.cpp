/*
 * Writes gameplay state into renderers, materials and animation: a float property switched on and
 * off, a grid that lights one cell at a time, a burst of corruption that dies away, a scale passed
 * to a shader, and a clip posed by a rotary control. Setup in Start reads authored values such as
 * the off value, the lit colour and the normal colour, and later writes depend on those having
 * been read first. The grid and the corruption effect run from Update and disable themselves when
 * their fade is done. Missing renderers or materials are skipped, in some cases with a warning.
 */
#include "Game/Scripts/Lab/LabMaterialEffects.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::LabMaterialFloatSwitchState, "", "LabMaterialFloatSwitchState") {}
QV_DEFINE_TYPE(Game::LabMaterialFloatSwitch, "", "LabMaterialFloatSwitch")
{
    t.Method<&LabMaterialFloatSwitch::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabMaterialFloatSwitch::SetOn>("SetOn");
}
// Scene data: the grid's paired renderers.
QV_DEFINE_TYPE_FULL(Game::LabColourGridLink, "", "Link", &Game::LabColourGrid::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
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
    t.Method<&LabCorruptionEffect::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabCorruptionEffect::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LabCorruptionEffect::BurstAndFade>("BurstAndFade");
}
QV_DEFINE_TYPE(Game::LabScaleToMaterial, "", "LabScaleToMaterial")
{
    t.Method<&LabScaleToMaterial::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabScaleToMaterial::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::LabRotaryAnimation, "", "LabRotaryAnimation")
{
    t.Method<&LabRotaryAnimation::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabRotaryAnimation::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// The component must not be null, since its game object is read without a check.
qv::Ref<System::String> OnObject(qv::Ref<System::String> text, const qv::Ref<TarvoEngine::Component>& on)
{
    return System::String::Concat(text, on->get_gameObject()->get_name());
}

// Gives null when the object has no live renderer, so callers test the array before asking for its
// length; single entries still need their own live check.
qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> OwnMaterials(const qv::Ref<TarvoEngine::Component>& on)
{
    qv::Ref<TarvoEngine::Renderer> renderer = on->get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    return qv::IsLive(renderer.get()) ? renderer->get_materials() : nullptr;
}
} // namespace

void LabMaterialFloatSwitch::Start()
{
    if (qv::Ref<TarvoEngine::Material> material = SwitchedMaterial())
    {
        // A missing property is reported, but setup carries on.
        if (!material->HasProperty(propertyName))
            GameDebug::AssertAndWarnWithContext(
                System::String::Concat(GraphRuntimeLiterals::LabSwitchNoProperty(), propertyName,
                                       GraphRuntimeLiterals::LabOnObject(), get_gameObject()->get_name()),
                this);
        // Read before anything switches the property on; otherwise the authored value would be
        // lost. If the material holds 0.2, switching on writes 1 and switching off writes 0.2
        // again.
        offValue = material->GetFloat(propertyName);
    }
    if (startOn)
        SetOn(true);
}

// Looks the material up afresh on each call and gives null if there is no live renderer, the index
// is outside the array or the entry is destroyed, so callers must test the result.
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
    // The flag is stored before the material is looked up, so it is saved correctly even when
    // there is no material to show it.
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
    // Goes through SetOn so that the material is brought in line with the restored flag.
    if (qv::Ref<State> s = qv::As<State>(record))
        SetOn(s->isOn);
}

// Compares by identity and returns the first match, or null for a cell without a partner. It
// searches the whole list on each call, which Update does once a frame through ColourCell.
qv::Ref<TarvoEngine::Renderer> LabColourGrid::PairOf(const qv::Ref<TarvoEngine::Renderer>& cell) const
{
    for (int32_t i = 0; i < links->get_Count(); ++i)
        if (qv::Ref<Link> link = links->get_Item(i); !link.IsNull() && link->cell.get() == cell.get())
            return link->paired;
    return nullptr;
}

void LabColourGrid::SwitchCell(const qv::Ref<TarvoEngine::Renderer>& cell, bool on)
{
    if (qv::IsLive(cell.get()))
        cell->set_enabled(on);
    // The partner is handled apart from the cell, so it is still switched when the cell itself has
    // been destroyed.
    if (qv::Ref<TarvoEngine::Renderer> pair = PairOf(cell); qv::IsLive(pair.get()))
        pair->set_enabled(on);
}

void LabColourGrid::ColourCell(const qv::Ref<TarvoEngine::Renderer>& cell, TarvoEngine::Color colour)
{
    if (qv::IsLive(cell.get()))
        cell->get_material()->SetColor(GraphRuntimeLiterals::LabColourProperty(), colour);
    if (qv::Ref<TarvoEngine::Renderer> pair = PairOf(cell); qv::IsLive(pair.get()))
        pair->get_material()->SetColor(GraphRuntimeLiterals::LabColourProperty(), colour);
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
        // Only the entry at index 0 can become the starting cell; the other live cells are
        // switched off.
        if (i == 0)
        {
            // The lit colour has to be read before ColourCell paints this cell black a few lines
            // below.
            if (qv::Ref<TarvoEngine::Material> shared = cell->get_sharedMaterial(); qv::IsLive(shared.get()))
                litColour = shared->GetColor(GraphRuntimeLiterals::LabColourProperty());
            currentCell = targetCell = cell;
            SwitchCell(cell, true);
            // Starting at 0 means the first selection of another cell has nothing to fade out and
            // swaps in the first Update.
            fade = 0.0f;
            ColourCell(cell, TarvoEngine::Color::get_black());
        }
        else
            SwitchCell(cell, false);
    }
    set_enabled(false);
}

// Column and row are set separately, and each setter selects at once, so changing both passes
// through the cell where the new column meets the old row.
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
    // Cells are stored row by row: column 2 of row 3 is index 2 + 3 * kColumns. The 64-bit sum
    // keeps large inputs from wrapping round into the valid range.
    const int64_t index = static_cast<int64_t>(column) + static_cast<int64_t>(row) * kColumns;
    // A bad index leaves the current target alone, but column and row keep their new values and
    // count in the next selection.
    if (index < 0 || index >= cells->get_Count())
    {
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::LabNoCell(), get_gameObject()->get_name()),
                        get_gameObject());
        return;
    }
    targetCell = cells->get_Item(static_cast<int32_t>(index));
    // If the target goes back to the current cell during its fade-out, the component is still
    // enabled and Update simply brightens that cell again.
    if (targetCell.get() == currentCell.get())
        return;
    set_enabled(true);
    if (!changeClip.IsNull())
        SoundPool::PlayClip(changeClip, nullptr, 1.0f);
}

void LabColourGrid::Update()
{
    // A fade time of 0 or less switches at once (no division by it).
    const float step = fadeTime > 0.0f ? TarvoEngine::Time::get_deltaTime() / fadeTime : 1.0f;
    if (!std::isfinite(step))
        return;
    if (targetCell.get() == currentCell.get())
    {
        fade = std::min(fade + step, 1.0f);
        // Disabling does not cut this call short: the colour below is still written at full
        // strength.
        if (fade >= 1.0f)
            set_enabled(false);
    }
    else
    {
        fade -= step;
        if (fade <= 0.0f)
        {
            fade = 0.0f;
            // The old cell must be switched off while currentCell still refers to it.
            SwitchCell(currentCell, false);
            currentCell = targetCell;
            SwitchCell(currentCell, true);
        }
    }
    // Runs after the swap, so a new cell is painted black in the same frame in which it is
    // switched on.
    ColourCell(currentCell, TarvoEngine::Color::Lerp(TarvoEngine::Color::get_black(), litColour, fade));
}

void LabCorruptionEffect::Start()
{
    // All three components later advance by the same amount, so their different starting points
    // help keep the three noise samples apart.
    noisePosition = TarvoEngine::Vector3{0.0f, 0.3f, 0.6f};
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials = OwnMaterials(qv::Ref<TarvoEngine::Component>(this));
    // The colour of the first material stands for all of them when the fade writes normal colours
    // back.
    if (!materials.IsNull() && materials->Length() > 0 && qv::IsLive(materials->Data()[0].get()) &&
        materials->Data()[0]->HasProperty(GraphRuntimeLiterals::LabColourProperty()))
        normalColour = materials->Data()[0]->GetColor(GraphRuntimeLiterals::LabColourProperty());
}

// Only sets the starting values; the fade itself happens in Update and so needs the component to
// be enabled.
void LabCorruptionEffect::BurstAndFade()
{
    intensity = burstIntensity;
    fading = true;
}

void LabCorruptionEffect::Update()
{
    using TarvoEngine::Mathf;
    const float dt = TarvoEngine::Time::get_deltaTime();
    // Scaled by intensity, so the noise, and with it the texture scroll, slows as the effect
    // fades.
    const float advance = dt * noiseSpeed * intensity;
    if (std::isfinite(advance))
        noisePosition = noisePosition + TarvoEngine::Vector3{advance, advance, advance};
    // Subtracting 0.5 centres the noise on 0, so the axis can point either way. Samples of 0.7,
    // 0.5 and 0.5 give 0.2, 0 and 0, which normalizes to the x axis.
    TarvoEngine::Vector3 wobbleAxis{Mathf::PerlinNoise(noisePosition.x, 0.0f) - 0.5f,
                                    Mathf::PerlinNoise(noisePosition.y, 0.3f) - 0.5f,
                                    Mathf::PerlinNoise(noisePosition.z, 0.6f) - 0.5f};
    wobbleAxis = wobbleAxis.get_normalized();
    // The noise varies the turning speed over time: with intensity 2, a sample of 0.5 and a weight
    // of 1, the angle is 3 * wobbleSpeed * dt.
    const float angle = intensity *
                        (Mathf::PerlinNoise(0.0f, TarvoEngine::Time::get_time()) * wobbleNoiseWeight + 1.0f) *
                        wobbleSpeed * dt;
    // A zero axis (noise at its mid value on all three) or scene data that is not a number turns nothing.
    if (TarvoEngine::Vector3::SqrMagnitude(wobbleAxis) > 0.5f && TarvoEngine::IsFinite(wobbleAxis) &&
        std::isfinite(angle))
        get_transform()->Rotate(wobbleAxis, angle, TarvoEngine::Space::Self);

    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials = OwnMaterials(qv::Ref<TarvoEngine::Component>(this));
    const int32_t count = materials.IsNull() ? 0 : materials->Length();
    // The warning is given once, and a single material is still scrolled.
    if (count < 2 && !m_FewReported)
    {
        m_FewReported = true;
        GameDebug::Warn(
            OnObject(GraphRuntimeLiterals::LabCorruptionFewMaterials(), qv::Ref<TarvoEngine::Component>(this)),
            qv::Ref<TarvoEngine::Object>(this));
    }
    // The first material scrolls by x and the second by y, so the two layers drift at different
    // offsets; further materials are not scrolled.
    const float scroll[2] = {noisePosition.x, noisePosition.y};
    for (int32_t i = 0; i < std::min(count, 2); ++i)
    {
        qv::Ref<TarvoEngine::Material> material = materials->Data()[i];
        if (!qv::IsLive(material.get()) || !std::isfinite(scroll[i]))
            continue;
        material->SetTextureOffset(GraphRuntimeLiterals::LabScrollProperty(), TarvoEngine::Vector2{0.0f, scroll[i]});
        material->SetTextureOffset(GraphRuntimeLiterals::LabScrollSecondProperty(),
                                   TarvoEngine::Vector2{0.0f, scroll[i]});
    }

    // Without a burst the effect goes on at constant intensity and leaves the colours alone.
    if (!fading)
        return;
    intensity -= dt * kFadeRate;
    // The negated test also catches NaN. The rest of this call still runs after the component is
    // disabled, and with intensity at 0 no draw from a positive range falls below it, so this last
    // pass gives the materials their normal colour.
    if (!(intensity >= 0.0f))
    {
        intensity = 0.0f;
        set_enabled(false);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        qv::Ref<TarvoEngine::Material> material = materials->Data()[i];
        if (!qv::IsLive(material.get()) || !material->HasProperty(GraphRuntimeLiterals::LabColourProperty()))
            continue;
        // The chance of showing corruption is intensity / (2 * burstIntensity), drawn anew for
        // each material and frame: about one half just after the burst, and 3 in 8 when intensity
        // has dropped from 4 to 3.
        const bool corrupted = TarvoEngine::Random::Range(0.0f, 2.0f * burstIntensity) < intensity;
        material->SetColor(GraphRuntimeLiterals::LabColourProperty(), corrupted ? corruptionColour : normalColour);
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
    // A burst that was under way when saved is not replayed; it loads as already finished. A
    // record without one changes only the flag.
    fading = s->fading;
    if (fading)
    {
        intensity = 0.0f;
        set_enabled(false);
    }
}

void LabScaleToMaterial::Start()
{
    qv::Ref<TarvoEngine::MeshFilter> filter = get_gameObject()->GetComponent<TarvoEngine::MeshFilter>();
    if (!qv::IsLive(filter.get()))
        return;
    // Extents are half the size, so factor is half the mesh's height before scaling. Without a
    // live mesh it keeps the value it had.
    if (qv::Ref<TarvoEngine::Mesh> mesh = filter->get_mesh(); qv::IsLive(mesh.get()))
        factor = mesh->get_bounds().get_extents().y;
}

void LabScaleToMaterial::Update()
{
    // Half the height after the whole parent chain's scale: extents of 0.5 at a scale of 4 give 2.
    // It is worked out every frame, so a scale that changes is followed.
    const float value = factor * get_transform()->get_lossyScale().y;
    if (!std::isfinite(value))
        return;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials = OwnMaterials(qv::Ref<TarvoEngine::Component>(this));
    for (int32_t i = 0; !materials.IsNull() && i < materials->Length(); ++i)
        if (qv::Ref<TarvoEngine::Material> material = materials->Data()[i];
            qv::IsLive(material.get()) && material->HasProperty(GraphRuntimeLiterals::LabScaleProperty()))
            material->SetFloat(GraphRuntimeLiterals::LabScaleProperty(), value);
}

void LabRotaryAnimation::Start()
{
    qv::Ref<TarvoEngine::AnimationClip> clip = qv::IsLive(animation.get()) ? animation->get_clip() : nullptr;
    qv::Ref<TarvoEngine::AnimationState> state;
    if (qv::IsLive(clip.get()))
    {
        clipName = clip->get_name();
        state = animation->get_Item(clipName);
    }
    // A state object with no native operation behind it counts as missing, as it does in Update.
    if (!qv::IsLive(rotaryItem.get()) || state.IsNull() || state->GetNativeOperation() == 0)
    {
        GameDebug::Warn(OnObject(GraphRuntimeLiterals::LabRotaryMissing(), qv::Ref<TarvoEngine::Component>(this)),
                        qv::Ref<TarvoEngine::Object>(this));
        set_enabled(false);
        return;
    }
    // Speed 0 keeps the clip playing without moving on by itself, so the pose depends only on the
    // time that Update writes.
    state->set_speed(0.0f);
    animation->Play(clipName);
}

void LabRotaryAnimation::Update()
{
    if (!qv::IsLive(rotaryItem.get()) || !qv::IsLive(animation.get()))
        return;
    qv::Ref<TarvoEngine::AnimationState> state = animation->get_Item(clipName);
    // Turns the control's angle into a position in the clip: half of kTurnRange gives 0.5, the
    // middle. The value is not clamped, so a turn past kTurnRange goes above 1.
    const float value = rotaryItem->GetTotalAngle() / kTurnRange;
    if (state.IsNull() || state->GetNativeOperation() == 0 || !std::isfinite(value))
        return;
    state->set_normalizedTime(value);
    // Applies the pose for the new time right away instead of leaving it to the next animation
    // step.
    animation->Sample();
}
} // namespace Game
