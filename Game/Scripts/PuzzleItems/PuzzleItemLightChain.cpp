/*
 * Runs a chain of lights only while the item's state is 2. Start and each state change hand the
 * state to the dials and then switch this component on or off to match. While active, Update first
 * evaluates the lights, then reads the dials' touches, and decides anew each frame between Solve
 * and Unsolve.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemLightChain.h"

#include "Game/Camera/SoundPool.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemLightChain, "", "PuzzleItemLightChain")
{
    t.Method<&PuzzleItemLightChain::Start>("Start");
    t.Method<&PuzzleItemLightChain::Update>("Update");
}

namespace Game
{
void PuzzleItemLightChain::PassStateToDials(int32_t newState)
{
    if (dials.IsNull())
        return;
    for (int32_t i = 0; i < dials->get_Count(); ++i)
    {
        qv::Ref<PuzzleItemPointSlider> dial = dials->get_Item(i);
        if (qv::IsLive(dial.get()))
            dial->SetState(newState);
    }
}

void PuzzleItemLightChain::ApplyState()
{
    // Reads the state member, not an argument, so the member must already hold the new state when
    // this is called.
    const bool active = state == 2;
    // Set before the hum source is checked, so an item without one is still switched on and off.
    set_enabled(active);
    if (!qv::IsLive(humSource.get()))
        return;
    if (active)
        humSource->Play();
    else
        humSource->Stop();
}

void PuzzleItemLightChain::Start()
{
    PuzzleItem::Start();
    PassStateToDials(state);
    ApplyState();
    humSource = SoundPool::AddLoopSource(get_gameObject(), humClip);
}

void PuzzleItemLightChain::OnStateChanged(int32_t newState)
{
    PuzzleItem::OnStateChanged(newState);
    PassStateToDials(newState);
    ApplyState();
}

void PuzzleItemLightChain::Update()
{
    if (state != 2)
        return;
    bool changed = false;
    const int32_t count = lights.IsNull() ? 0 : lights->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        // A dead entry is skipped without counting as a change.
        qv::Ref<SliderPointIndicator> light = lights->get_Item(i);
        // Evaluate stands to the left of the ||, so it runs for each live light. With the operands
        // swapped, the first light that changed would keep the later ones from being evaluated in
        // that frame.
        if (qv::IsLive(light.get()))
            changed = light->Evaluate() || changed;
    }
    if (changed && !clickClip.IsNull())
        SoundPool::PlayClip(clickClip, nullptr, 1.0f);
    bool touched = false;
    for (int32_t i = 0; !dials.IsNull() && i < dials->get_Count(); ++i)
    {
        qv::Ref<PuzzleItemPointSlider> dial = dials->get_Item(i);
        // Stopping at the first touched dial is fine here, since the rest of the list could not
        // alter the result.
        touched = touched || (qv::IsLive(dial.get()) && dial->get_IsTouched());
    }
    // Solved is not final while the chain is active: grabbing a dial or losing the final light
    // calls Unsolve. A missing final light can never lead to Solve.
    if (qv::IsLive(finalLight.get()) && finalLight->get_IsLit() && !touched)
        Solve();
    else
        Unsolve();
}
} // namespace Game
