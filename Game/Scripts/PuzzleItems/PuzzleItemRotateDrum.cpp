/*
 * A handle that turns a drum through a gear ratio, with a detent that the drum settles into when
 * let go. The linked item's Solved event unlocks the drum, which moves the detent from
 * lockedDetent to unlockedDetent and lets the glow rise near it. UpdateUntouched sets settled, and
 * FixedUpdate acts on it: it solves this item when unlocked and otherwise sets the linked item's
 * state. drumAngle is the drum's own running angle, kept apart from the handle's total, and is
 * saved with the flags and the glow.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateDrum.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <utility>

QV_DEFINE_TYPE(Game::PuzzleItemRotateDrumState, "", Game::Names::kPuzzleItemRotateDrumStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemRotateDrum, "", Game::Names::kPuzzleItemRotateDrumClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Rotate Drum");
    t.Method<&PuzzleItemRotateDrum::Start>("Start");
    t.Method<&PuzzleItemRotateDrum::SetGlow>("SetGlow");
    t.Method<&PuzzleItemRotateDrum::OnLinkedItemSolved>("OnLinkedItemSolved");
}

namespace Game
{
void PuzzleItemRotateDrum::Start()
{
    PuzzleItemRotate::Start();
    // The stops divide by the ratio, and every step drives the linked item.
    if (gearRatio == 0.0f || !std::isfinite(gearRatio))
    {
        FailSetUp(Names::kDrumBadGearRatio);
        return;
    }
    if (!qv::IsLive(linkedItem.get()))
    {
        FailSetUp(Names::kDrumNoLinkedItem);
        return;
    }
    // Subscribed only after both checks, so an item that failed its set-up never unlocks.
    linkedItem->add_Solved(qv::MakeDelegate<Handler, &PuzzleItemRotateDrum::OnLinkedItemSolved>(this));
    SetGlow(0.0f);
    // LoadState rebuilds the drum's pose from this rotation, so it must be taken before the drum
    // is turned.
    if (qv::IsLive(drum.get()))
        drumRestRotation = drum->get_localRotation();
}

void PuzzleItemRotateDrum::OnLinkedItemSolved(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)
{
    unlocked = true;
    SetHintSet(0);
}

void PuzzleItemRotateDrum::SetGlow(float value)
{
    // A NaN is dropped here, so glow and the materials keep their last value.
    if (std::isnan(value))
        return;
    const float x = TarvoEngine::Mathf::Clamp01(value);
    qv::Ref<System::String> property = System::String::FromUtf8(Names::kRotateDrumGlowProperty);
    // The two renderers fade against each other: a value of 0.25 gives A 0.75 and B 0.25.
    for (auto [renderer, v] : {std::pair{glowRendererA, 1.0f - x}, std::pair{glowRendererB, x}})
        if (qv::IsLive(renderer.get()))
            if (qv::Ref<TarvoEngine::Material> m = renderer->get_material(); qv::IsLive(m.get()))
                m->SetFloat(property, v);
    // Stored before the early returns below, so the value is saved even without a linked item.
    glow = x;
    if (!qv::IsLive(linkedItem.get()))
        return;
    qv::Ref<TarvoEngine::Renderer> renderer = linkedItem->get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (!qv::IsLive(renderer.get()))
        return;
    qv::Ref<System::String> linked = System::String::FromUtf8(Names::kRotateDrumLinkedGlowProperty);
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials = renderer->get_materials();
    for (int32_t i = 0; !materials.IsNull() && i < materials->Length(); ++i)
    {
        qv::Ref<TarvoEngine::Material> m = materials->Data()[i];
        if (qv::IsLive(m.get()) && m->HasProperty(linked))
            m->SetFloat(linked, x);
    }
}

float PuzzleItemRotateDrum::GetConstraintVelocity()
{
    const float total = GetTotalAngle();
    // The stops belong to the drum, so the drum travel left is converted into handle travel and
    // added to the total. With drumMaxAngle 90, drumAngle 60, a ratio of 0.5 and a total of 100,
    // the upper stop is 30 / 0.5 + 100 = 160.
    const float c = GetLowerStopVelocity((drumMinAngle - drumAngle) / gearRatio + total);
    return c == 0.0f ? GetUpperStopVelocity((drumMaxAngle - drumAngle) / gearRatio + total) : c;
}

void PuzzleItemRotateDrum::FixedUpdate()
{
    const bool linked = qv::IsLive(linkedItem.get());
    if (IsHeld())
    {
        settled = false;
        if (linked)
            linkedItem->SetState(0);
    }
    else if (settled)
    {
        if (unlocked)
            Solve();
        else if (linked)
            linkedItem->SetState(2);
    }
    PuzzleItemRotate::FixedUpdate();
    // The handle's turn in this step, geared: 4 degrees at a ratio of 0.5 turn the drum by 2.
    // drumAngle follows even when there is no drum object to turn.
    const float a = frameRotation * gearRatio;
    if (a != 0.0f)
    {
        if (qv::IsLive(drum.get()))
            drum->Rotate(drumAxis, a, TarvoEngine::Space::Self);
        drumAngle += a;
    }
    float g = 0.0f;
    if (unlocked)
    {
        const float e = std::fabs(drumAngle - unlockedDetent);
        // Falls off evenly from the detent: 5 degrees away with a glowRange of 20 gives 0.75. A
        // glowRange of 0 fails the test, so it never divides.
        if (e < glowRange)
            g = 1.0f - e / glowRange;
    }
    SetGlow(g);
}

void PuzzleItemRotateDrum::UpdateUntouched()
{
    // Once settled the drum stays at rest until FixedUpdate finds it held and clears the flag.
    if (settled)
    {
        velocity = 0.0f;
        return;
    }
    const float detent = unlocked ? unlockedDetent : lockedDetent;
    // FixedUpdate adds this turn to drumAngle only after the base step, so it is counted in ahead
    // here.
    const float p = drumAngle + frameRotation * gearRatio;
    if (!(std::fabs(p - detent) < detentRange))
    {
        Damp(0.99f);
        return;
    }
    // The distance left in handle degrees: 3 drum degrees at a ratio of 0.5 are 6.
    const float d = (detent - p) / gearRatio;
    velocity += TarvoEngine::Mathf::Sign(d) * detentAcceleration;
    const float dt = TarvoEngine::Time::get_deltaTime();
    // Settles only when moving towards the detent and about to pass it. With 0.1 left, a velocity
    // of 20 and a dt of 0.02, the step would cover 0.4, so the velocity becomes 5 and lands on the
    // detent.
    if ((velocity < 0.0f) == (d < 0.0f) && std::fabs(velocity) * dt > std::fabs(d))
    {
        settled = true;
        velocity = d / dt;
    }
}

qv::Ref<SavedState> PuzzleItemRotateDrum::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemRotateDrum::SaveState(qv::Ref<SavedState> record)
{
    PuzzleItemRotate::SaveState(record);
    // With a record of another type only the base's part is saved.
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    s->drumAngle = drumAngle;
    s->unlocked = unlocked;
    s->settled = settled;
    s->glow = glow;
}

void PuzzleItemRotateDrum::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    // Each value is checked alone: one that is not finite leaves the current value in place, and
    // the other is still taken.
    if (std::isfinite(s->drumAngle))
        drumAngle = s->drumAngle;
    if (std::isfinite(s->glow))
        glow = s->glow;
    if (!std::isfinite(s->drumAngle) || !std::isfinite(s->glow))
        GameDebug::AssertAndWarnWithContext(Describe(Names::kDrumBadSavedValue), get_gameObject());
    unlocked = s->unlocked;
    settled = s->settled;
    SetGlow(glow);
    if (qv::IsLive(drum.get()))
    {
        // drumAngle is the whole turn from rest, so the drum goes back to rest first. Loading 40
        // on a drum standing at 30 would otherwise leave it at 70.
        drum->set_localRotation(drumRestRotation);
        drum->Rotate(drumAxis, drumAngle, TarvoEngine::Space::Self);
    }
}
} // namespace Game
