/*
 * Moves nothing itself: each item lets its base class move it, then reacts to the velocity left
 * behind. The slider reads it once per rendered frame; the forward part decides emission and
 * solving, the full length sets particle rate and sound. The flint reads it once per physics step
 * and latches a strike until the touch ends.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemFlickSlider.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemFlickSlider, "", Game::Names::kPuzzleItemFlickSliderClass)
{
    t.Method<&PuzzleItemFlickSlider::Start>("Start");
    t.Method<&PuzzleItemFlickSlider::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}
QV_DEFINE_NESTED_DELEGATE(Game::PuzzleItemFlint::SparkedHandler, "", "SparkedHandler", Game::PuzzleItemFlint)
QV_DEFINE_TYPE(Game::PuzzleItemFlint, "", Game::Names::kPuzzleItemFlintClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Flint");
    t.Method<&PuzzleItemFlint::EmitSparks>("EmitSparks");
    t.Method<&PuzzleItemFlint::add_Sparked>("add_Sparked");
    t.Method<&PuzzleItemFlint::remove_Sparked>("remove_Sparked");
}

namespace Game
{
using TarvoEngine::Vector3;

namespace
{
void PlayRandomClip(const qv::Ref<AudioClipList>& clips)
{
    if (clips.IsNull() || clips->get_Count() == 0)
        return;
    SoundPool::PlayClip(clips->get_Item(TarvoEngine::Random::Range(0, clips->get_Count())), nullptr, 1.0f);
}
} // namespace

void PuzzleItemFlickSlider::Start()
{
    PuzzleItemSlider::Start();
    // Read before LateUpdate first overwrites the emission rate; taken later, the base would
    // already be scaled.
    if (qv::IsLive(particles.get()))
        baseEmissionRate = particles->get_emissionRate();
    // Without it every fast push counts as hidden: said once, here.
    if (!qv::IsLive(requiredVisible.get()))
        GameDebug::AssertAndWarn(Names::kFlickSliderNoVisibility, get_gameObject());
}

void PuzzleItemFlickSlider::LateUpdate()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    // Starts at the largest float, so the first message needs no wait; adding a frame's time there
    // rounds back to the same value.
    messageTimer += dt;
    soundTimer += dt;
    const Vector3 v = velocity;
    const float f = Vector3::Dot(v, get_transform()->get_forward());
    const float speed = v.get_magnitude();
    if (qv::IsLive(particles.get()))
    {
        particles->set_enableEmission(f > 0.0f);
        if (f > 0.0f)
        {
            // A speed of 0.25 against minSpeed 1 and a base rate of 40 emits 10. A minSpeed of 0
            // gives the full rate instead of dividing by zero.
            const float k = TarvoEngine::Mathf::Clamp01(minSpeed > 0.0f ? speed / minSpeed : 1.0f);
            particles->set_emissionRate(k * baseEmissionRate);
            if (!particles->get_isPlaying() && k > 0.0f)
                particles->Play();
            else if (particles->get_isPlaying() && k < 0.0001f)
                particles->Stop();
            if (speed > minSpeed && soundTimer > soundInterval && !strokeSounds.IsNull() &&
                strokeSounds->get_Count() > 0)
            {
                PlayRandomClip(strokeSounds);
                soundTimer = 0.0f;
            }
        }
    }
    if (f > minSpeed)
    {
        if (qv::IsLive(requiredVisible.get()) && requiredVisible->get_IsVisible())
            visibleTime += dt;
        else if (messageTimer > kMessageInterval)
        {
            if (qv::Ref<HUD> hud = HUD::get_Instance(); qv::IsLive(hud.get()))
                hud->ShowMessage(hiddenMessage, nullptr, 0, 0.0f);
            messageTimer = 0.0f;
        }
    }
    // visibleTime stays above the limit after solving, so done keeps this to one run. With
    // requiredTime 0.5 and frames of 0.2 it fires on the third, at 0.6.
    if (visibleTime > requiredTime && !done)
    {
        if (qv::IsLive(touchReceiver.get()))
            touchReceiver->ReleaseAllTouches();
        Solve();
        done = true;
    }
}

void PuzzleItemFlint::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    const bool held = IsHeld();
    // Either direction counts. After a strike at 400 against 360, slowing down and speeding up
    // again in the same touch stays quiet.
    if (!struck && held && std::fabs(velocity) > strikeSpeed)
    {
        EmitSparks();
        struck = true;
    }
    if (!held)
        struck = false;
}

// Leaves struck alone, so a direct call does not use up the touch's strike.
void PuzzleItemFlint::EmitSparks()
{
    if (qv::IsLive(sparks.get()))
        sparks->Play();
    RaiseEvent(Sparked, this);
    PlayRandomClip(strikeSounds);
}
} // namespace Game
