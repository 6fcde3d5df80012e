/*
 * Each fixed step runs the base rotation, turns the resulting speed into a charge between 0 and 1,
 * and drives the arc, light, sparks and hum from that one value. Letting go reads the charge to
 * decide on solving, and CanSleep reads it to keep the steps coming. Start clears the charge, so a
 * loaded full charge survives only if LoadState runs after it.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemCrank.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemCrankState, "", Game::Names::kPuzzleItemCrankStateRecord) {}
QV_DEFINE_TYPE(Game::PuzzleItemCrank, "", Game::Names::kPuzzleItemCrankClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Crank");
    t.Method<&PuzzleItemCrank::Start>("Start");
    t.Method<&PuzzleItemCrank::SetLimited>("SetLimited");
    t.Method<&PuzzleItemCrank::Discharge>("Discharge");
}

namespace Game
{
// The arc's renderer is looked up through the animation's object on each call, so without a live
// animation there is none.
qv::Ref<TarvoEngine::Renderer> PuzzleItemCrank::ArcRenderer()
{
    if (!qv::IsLive(arcAnimation.get()))
        return nullptr;
    return arcAnimation->get_gameObject()->GetComponent<TarvoEngine::Renderer>();
}

void PuzzleItemCrank::Start()
{
    PuzzleItemRotate::Start();
    charge = 0.0f;
    // The charge is divided by the speed band: without one the crank cannot charge at all.
    if (!(fullChargeSpeed > minChargeSpeed))
        FailSetUp(Names::kCrankBadSpeeds);
    // A null array counts as missing, an empty one doesn't.
    bool partsMissing = !qv::IsLive(ArcRenderer().get()) || !qv::IsLive(arcLight.get()) ||
                        !qv::IsLive(chargeEffect.get()) || arcRenderers.IsNull();
    if (!arcRenderers.IsNull())
        for (int32_t i = 0; i < arcRenderers->Length(); ++i)
            partsMissing = partsMissing || !qv::IsLive(arcRenderers->Data()[i].get());
    // A crank that already failed its set-up isn't warned about a second time.
    if (partsMissing && !get_SetUpFailed())
        WarnOnce(Names::kCrankMissingParts);
    // Each part is optional from here on: the effects skip what is absent.
    ShowArc(false);
    // Sparks and hum need separate sources: the hum's pitch and volume follow the charge, which
    // would distort the sparks.
    sparkSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    sparkSource->set_playOnAwake(false);
    humSource = get_gameObject()->AddComponent<TarvoEngine::AudioSource>();
    humSource->set_clip(humSound);
    humSource->set_loop(true);
    humSource->set_playOnAwake(false);
}

void PuzzleItemCrank::ShowArc(bool lit)
{
    if (qv::Ref<TarvoEngine::Renderer> r = ArcRenderer(); qv::IsLive(r.get()))
        r->set_enabled(lit);
    // Only the dark case is handled here; when lit, FixedUpdate picks the intensity.
    if (qv::IsLive(arcLight.get()) && !lit)
        arcLight->set_intensity(0.0f);
    if (!arcRenderers.IsNull())
        for (int32_t i = 0; i < arcRenderers->Length(); ++i)
            if (qv::Ref<TarvoEngine::Renderer> r = arcRenderers->Data()[i]; qv::IsLive(r.get()))
                r->set_enabled(lit);
}

float PuzzleItemCrank::GetConstraintVelocity()
{
    if (!limited)
        return 0.0f;
    const float c = GetLowerStopVelocity(lowerStop);
    // Zero from the lower stop means it doesn't push, so the upper stop is asked.
    return c == 0.0f ? GetUpperStopVelocity(upperStop) : c;
}

void PuzzleItemCrank::UpdateUntouched()
{
    Damp(damping);
}

void PuzzleItemCrank::FixedUpdate()
{
    PuzzleItemRotate::FixedUpdate();
    const float dt = TarvoEngine::Time::get_deltaTime();
    const float v = std::fabs(velocity);
    // At 720 with the defaults the fraction is 360 / 720 = 0.5, times 0.2 gives 0.1 per second:
    // ten seconds to full. Speeds above fullChargeSpeed charge faster still, as only the charge is
    // capped.
    if (v > minChargeSpeed && IsHeld() && !limited && !discharging)
        charge = std::min(1.0f, charge + (v - minChargeSpeed) / (fullChargeSpeed - minChargeSpeed) * dt * chargeRate);
    else if (charge < 1.0f || discharging)
    {
        // Reached by a partial charge or after Discharge; a full charge otherwise matches neither
        // branch and holds. At the default rate 0.6 drains in 0.6 seconds.
        charge -= dt * dischargeRate;
        if (charge < 0.0f)
        {
            charge = 0.0f;
            // Cleared only once the charge has run out, so turning the crank during a discharge
            // adds nothing.
            discharging = false;
        }
    }
    if (qv::IsLive(chargeEffect.get()))
        chargeEffect->SetLevel(charge);
    if (charge > 0.0f)
    {
        if (qv::IsLive(arcAnimation.get()) && !arcAnimation->get_isPlaying())
            arcAnimation->Play();
        if (qv::IsLive(humSource.get()) && !humSource->get_isPlaying() && !humSound.IsNull())
            humSource->Play();
        // The charge is the chance of being lit in this step: at 0.25 about one step in four,
        // which makes the flicker denser as it grows.
        const bool lit = TarvoEngine::Random::get_value() < charge;
        ShowArc(lit);
        if (lit)
        {
            if (qv::IsLive(arcLight.get()))
                arcLight->set_intensity(TarvoEngine::Random::Range(3.0f, 8.0f));
            const float now = TarvoEngine::Time::get_time();
            if (qv::IsLive(sparkSource.get()) && !sparkSource->get_isPlaying() && now > nextSparkTime &&
                !sparkSounds.IsNull() && sparkSounds->get_Count() > 0)
            {
                sparkSource->PlayOneShot(sparkSounds->get_Item(TarvoEngine::Random::Range(0, sparkSounds->get_Count())),
                                         1.0f);
                // With the default interval the next spark waits 0.2 to 0.4 seconds.
                nextSparkTime = now + TarvoEngine::Random::Range(sparkInterval, 2.0f * sparkInterval);
            }
        }
        if (qv::IsLive(humSource.get()))
        {
            humSource->set_pitch(charge);
            humSource->set_volume(charge);
        }
        // What follows is the shutdown for zero charge and must not run while any is left.
        return;
    }
    if (qv::IsLive(humSource.get()) && humSource->get_isPlaying())
        humSource->Stop();
    if (qv::IsLive(arcAnimation.get()))
        arcAnimation->Stop();
    ShowArc(false);
}

void PuzzleItemCrank::OnTouchRemoved(qv::Ref<TouchInfo> touch)
{
    PuzzleItemRotate::OnTouchRemoved(touch);
    // Tested after the base has handled the release; reaching full charge while still held doesn't
    // solve.
    if (charge >= 1.0f)
        Solve();
}

void PuzzleItemCrank::SetLimited(bool value)
{
    limited = value;
    Unsolve();
}

qv::Ref<SavedState> PuzzleItemCrank::CreateState()
{
    return qv::New<State>();
}

void PuzzleItemCrank::SaveState(qv::Ref<SavedState> record)
{
    // The base fills its part whatever the record's type; the crank's fields follow only if the
    // record is its own kind.
    PuzzleItemRotate::SaveState(record);
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
    {
        s->limited = limited;
        // The exact comparison works because charging caps at 1.0f and loading assigns it.
        s->fullyCharged = charge == 1.0f;
    }
}

void PuzzleItemCrank::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    limited = s->limited;
    // A partial charge isn't recorded: saved at 0.7, it isn't restored and the charge stays as it
    // is.
    if (!s->fullyCharged)
        return;
    charge = 1.0f;
    // Arc and effect are shown at once; the hum is left to the next FixedUpdate, which starts it
    // on seeing a charge.
    if (qv::IsLive(arcAnimation.get()) && !arcAnimation->get_isPlaying())
        arcAnimation->Play();
    if (qv::Ref<TarvoEngine::Renderer> r = ArcRenderer(); qv::IsLive(r.get()))
        r->set_enabled(true);
    if (qv::IsLive(chargeEffect.get()))
        chargeEffect->SetLevel(1.0f);
    // A charged crank never sleeps: the flicker runs from the first step.
    WakeUp();
}
} // namespace Game
