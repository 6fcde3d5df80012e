/*
 * Polls the member toggles on each Update and turns a change in how many are on into a sound, a
 * solve or a reset. Start copies the usable entries of subItems into toggles, the list that
 * CountOn and Update read. Update compares a fresh count with lastOn, so Start has to run first.
 */
#include "Game/Core/Mechanisms/ToggleCombination.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::ToggleCombination, "", "ToggleCombination")
{
    t.Method<&ToggleCombination::Start>("Start");
    t.Method<&ToggleCombination::Update>("Update");
}

namespace Game
{
void ToggleCombination::Start()
{
    PuzzleItemCombo::Start();
    toggles->Clear();
    for (int32_t i = 0; i < subItems->get_Count(); ++i)
    {
        qv::Ref<MaterialToggleButton> toggle = qv::As<MaterialToggleButton>(subItems->get_Item(i));
        if (qv::IsLive(toggle.get()))
            toggles->Add(toggle);
        else
            GameDebug::AssertAndWarnNaming(subItems->get_Item(i), u"ToggleCombination: a member that is no toggle: ");
    }
    // Zero even if toggles are already on: the first Update then treats them as just switched on.
    lastOn = 0;
}

int32_t ToggleCombination::CountOn() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < toggles->get_Count(); ++i)
        if (qv::IsLive(toggles->get_Item(i).get()) && toggles->get_Item(i)->get_IsOn())
            ++n;
    return n;
}

void ToggleCombination::Update()
{
    const int32_t n = CountOn();
    const int32_t wanted = required.IsNull() ? 0 : required->get_Count();
    qv::Ref<TarvoEngine::AudioClip> clip;
    if (n > lastOn)
    {
        // With three required, the second one only steps; identities are compared at three.
        if (n != wanted)
            clip = stepClip;
        else
        {
            bool all = true;
            for (int32_t i = 0; i < wanted && all; ++i)
                all = qv::IsLive(required->get_Item(i).get()) && required->get_Item(i)->get_IsOn();
            if (all)
            {
                Solve();
                clip = solvedClip;
            }
            else
            {
                for (int32_t i = 0; i < toggles->get_Count(); ++i)
                    if (qv::IsLive(toggles->get_Item(i).get()))
                        toggles->get_Item(i)->set_IsOn(false);
                clip = failClip;
            }
        }
    }
    else if (n < lastOn)
        clip = unstepClip;
    if (!clip.IsNull())
        SoundPool::PlayClip(clip, nullptr, 1.0f);
    // After a wrong set of three this stores 0, not 3, so the next frame sees no fall.
    lastOn = CountOn();
}
} // namespace Game
