/*
 * Runs a frame-driven state machine that borrows lights and visibility controllers for a short
 * effect and then gives them back. Trigger records what must be restored, applies the first flare
 * and enables the component; Update then moves the state on and disables the component once it
 * finds it idle. ShowFlare and SetIntensities work from the two recordings, hiddenSet and
 * normalIntensities, so each must be filled before it is used and both are dropped when settling
 * ends.
 */
#include "Game/Scripts/Lab/LabLightSurge.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::LabLightSurge, "", "LabLightSurge")
{
    t.Method<&LabLightSurge::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LabLightSurge::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LabLightSurge::Trigger>("Trigger");
}

namespace Game
{
void LabLightSurge::Start()
{
    state = kIdle;
    set_enabled(false);
}

void LabLightSurge::ShowFlare(bool flared)
{
    for (int32_t i = 0; !hiddenSet.IsNull() && i < hiddenSet->get_Count(); ++i)
        if (qv::Ref<VisibilityController> c = hiddenSet->get_Item(i); qv::IsLive(c.get()))
            c->SetVisible(!flared);
    // The surge group is handled second, so a controller that is in both lists gets this group's
    // setting last.
    for (int32_t i = 0; i < surgeGroup->get_Count(); ++i)
        if (qv::Ref<VisibilityController> c = surgeGroup->get_Item(i); qv::IsLive(c.get()))
            c->SetVisible(flared);
}

void LabLightSurge::SetIntensities(float factor)
{
    if (normalIntensities.IsNull())
        return;
    const int32_t n = std::min(lights->get_Count(), normalIntensities->get_Count());
    for (int32_t i = 0; i < n; ++i)
    {
        // Scales the recorded value, not the light's current one, so repeated calls do not
        // compound: a light recorded at 2 gets 10 at factor 5 and 2 again at factor 1.
        const float value = normalIntensities->get_Item(i) * factor;
        if (qv::Ref<TarvoEngine::Light> light = lights->get_Item(i); qv::IsLive(light.get()) && std::isfinite(value))
            light->set_intensity(value);
    }
}

void LabLightSurge::Trigger()
{
    const bool idle = state == kIdle;
    GameDebug::Assert(idle,
                      System::String::Concat(GraphRuntimeLiterals::LabSurgeRunning(), get_gameObject()->get_name()));
    if (!idle)
        return;
    // Only controllers visible at this moment are recorded, before ShowFlare changes them, so one
    // that was already hidden stays hidden when the flare ends.
    hiddenSet = qv::New<ControllerList>();
    for (int32_t i = 0; i < normalGroup->get_Count(); ++i)
        if (qv::Ref<VisibilityController> c = normalGroup->get_Item(i); qv::IsLive(c.get()) && c->IsVisible())
            hiddenSet->Add(c);
    state = kFirstFlare;
    ShowFlare(true);
    // One entry a light, so the indices stay paired; a destroyed light keeps a 0 it never gets.
    normalIntensities = qv::New<IntensityList>();
    for (int32_t i = 0; i < lights->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Light> light = lights->get_Item(i);
        normalIntensities->Add(qv::IsLive(light.get()) ? light->get_intensity() : 0.0f);
    }
    SetIntensities(flareFactor);
    // With 2 flare frames and 6 gap frames, a trigger in frame 100 ends the first flare in frame
    // 102, starts the second in 108 and ends that in 110, if no frame is skipped.
    nextFrame = TarvoEngine::Time::get_frameCount() + flareFrames;
    if (sounds->get_Count() > 0)
    {
        // The list can be shorter than at the last surge, so the index is brought into range
        // before it is used.
        soundIndex = std::clamp(soundIndex, 0, sounds->get_Count() - 1);
        SoundPool::PlayClip(sounds->get_Item(soundIndex), nullptr, 1.0f);
        soundIndex = (soundIndex + 1) % sounds->get_Count();
    }
    set_enabled(true);
}

void LabLightSurge::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    switch (state)
    {
    case kFirstFlare:
        if (frame >= nextFrame)
        {
            ShowFlare(false);
            SetIntensities(1.0f);
            state = kGap;
            nextFrame = frame + gapFrames;
        }
        break;
    case kGap:
        if (frame >= nextFrame)
        {
            // The restored intensities times the factor: both flares reach the same level.
            ShowFlare(true);
            SetIntensities(flareFactor);
            nextFrame = frame + flareFrames;
            state = kSecondFlare;
        }
        break;
    // The groups switch back here but the lights stay at the flare level; settling lowers them
    // from there, starting with the next Update.
    case kSecondFlare:
        if (frame >= nextFrame)
        {
            ShowFlare(false);
            state = kSettle;
            settleTimer = settleTime;
        }
        break;
    case kSettle:
    {
        settleTimer -= TarvoEngine::Time::get_deltaTime();
        // The negated comparisons are also true for NaN, so a bad time ends the surge instead of
        // keeping it in this state.
        if (!(settleTime > 0.0f) || !(settleTimer > 0.0f))
        {
            SetIntensities(1.0f);
            settleTimer = 0.0f;
            state = kIdle;
            hiddenSet = nullptr;
            normalIntensities = nullptr;
            break;
        }
        // k falls from 1 to 0, so the curve is read from 0 to 1; its value 1 means flare level and
        // 0 means normal. With settleTime 0.2 and 0.15 left, the curve is read at 0.25, and a
        // value of 0.5 there gives factor 3 for a flareFactor of 5.
        const float k = TarvoEngine::Mathf::Clamp01(settleTimer / settleTime);
        const float b = settleCurve.IsNull() ? 0.0f : settleCurve->Evaluate(1.0f - k);
        SetIntensities(TarvoEngine::Mathf::Lerp(1.0f, flareFactor, b));
        break;
    }
    default:
        set_enabled(false);
        break;
    }
}
} // namespace Game
