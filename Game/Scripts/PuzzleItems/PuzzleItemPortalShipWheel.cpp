/*
 * Runs a steering puzzle: a handle turns two wheels and tilts a rocking ship, and keeping
 * aimReference lined up with a target long enough solves it. Update works in a fixed order: camera
 * drift, start of the fade, motion, aim check, volumes. UpdateAim sets triggered, the next Update
 * starts a fade to white, OnFadedWhite resets the run and fades back, and OnFadedClear solves the
 * item. Start has to run first, since it records the rest rotations from which the ship and wheels
 * are posed each frame.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemPortalShipWheel.h"

#include "Game/Camera/Goggles.h"
#include "Game/Camera/SoundPool.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/ScreenFader.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemPortalShipWheel, "", Game::Names::kPuzzleItemPortalShipWheelClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Portal Ship Wheel");
    t.Method<&PuzzleItemPortalShipWheel::Start>("Start");
    t.Method<&PuzzleItemPortalShipWheel::Update>("Update");
    t.Method<&PuzzleItemPortalShipWheel::StartSounds>("StartSounds");
    t.Method<&PuzzleItemPortalShipWheel::StopSounds>("StopSounds");
    t.Method<&PuzzleItemPortalShipWheel::OnFadedWhite>("OnFadedWhite");
    t.Method<&PuzzleItemPortalShipWheel::OnFadedClear>("OnFadedClear");
}

namespace Game
{
using TarvoEngine::Mathf;
using TarvoEngine::Vector3;

namespace
{
void ReportMissingShipWheelPart(PuzzleItemPortalShipWheel& wheel, const char* field)
{
    qv::Ref<TarvoEngine::GameObject> go = wheel.get_gameObject();
    GameDebug::AssertAndWarnWithContext(
        System::String::Concat(System::String::FromUtf8(std::string(Names::kShipWheelMissing) + field + " on "),
                               go->get_name()),
        go);
}

// Silent until the wheel turns.
qv::Ref<TarvoEngine::AudioSource> MakeShipWheelLoop(PuzzleItemPortalShipWheel& wheel,
                                                    const qv::Ref<TarvoEngine::AudioClip>& clip)
{
    qv::Ref<TarvoEngine::AudioSource> source = SoundPool::AddLoopSource(wheel.get_gameObject(), clip);
    if (!source.IsNull())
        source->set_volume(0.0f);
    return source;
}
} // namespace

void PuzzleItemPortalShipWheel::Start()
{
    PuzzleItem::Start();
    // A missing part is only reported; Start goes on, and the code that uses these parts checks
    // them again.
    const struct
    {
        const char* name;
        bool present;
    } required[] = {
        {"handle", qv::IsLive(handle.get())},
        {"ship", qv::IsLive(ship.get())},
        {"wheelA", qv::IsLive(wheelA.get())},
        {"wheelB", qv::IsLive(wheelB.get())},
        {"spinnerA", qv::IsLive(spinnerA.get())},
        {"spinnerB", qv::IsLive(spinnerB.get())},
        {"aimReference", qv::IsLive(aimReference.get())},
        {"alignEnd", qv::IsLive(alignEnd.get())},
        {"aimTargets", !aimTargets.IsNull() && aimTargets->Length() > 0},
    };
    for (const auto& r : required)
        if (!r.present)
            ReportMissingShipWheelPart(*this, r.name);
    if (qv::IsLive(ship.get()))
        shipRest = ship->get_localRotation();
    if (qv::IsLive(wheelA.get()))
        wheelARest = wheelA->get_localRotation();
    if (qv::IsLive(wheelB.get()))
        wheelBRest = wheelB->get_localRotation();
    rockAxisA.Normalize();
    rockAxisB.Normalize();
    spinAxis.Normalize();
    wheelAngle = startAngle;
    loopSource = MakeShipWheelLoop(*this, loopClip);
    motionSource = MakeShipWheelLoop(*this, motionClip);
    if (qv::IsLive(spinnerB.get()))
        if (qv::Ref<TarvoEngine::Renderer> r = spinnerB->GetComponent<TarvoEngine::Renderer>(); qv::IsLive(r.get()))
            if (qv::Ref<TarvoEngine::Material> m = r->get_material(); qv::IsLive(m.get()))
                m->set_renderQueue(kSpinnerRenderQueue);
}

void PuzzleItemPortalShipWheel::OnStateChanged(int32_t newState)
{
    if (qv::IsLive(handle.get()))
        handle->SetState(newState);
}

void PuzzleItemPortalShipWheel::StartSounds()
{
    soundOn = true;
    for (const qv::Ref<TarvoEngine::AudioSource>& source : {loopSource, motionSource})
        if (qv::IsLive(source.get()))
            source->Play();
}

// The sources stop at once, while volumeFade sinks over the following frames, so a quick restart
// comes in at whatever level it has reached.
void PuzzleItemPortalShipWheel::StopSounds()
{
    soundOn = false;
    for (const qv::Ref<TarvoEngine::AudioSource>& source : {loopSource, motionSource})
        if (qv::IsLive(source.get()))
            source->Stop();
}

// With no live face or no live controller the answer is false, so two nulls do not count as a
// match.
bool PuzzleItemPortalShipWheel::IsFaceCurrent()
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    return qv::IsLive(face.get()) && qv::IsLive(controller.get()) && controller->get_CurrentFace().get() == face.get();
}

void PuzzleItemPortalShipWheel::DriftCamera(float dt)
{
    // Once triggered, the drift goes on even if another face becomes current, until OnFadedWhite
    // clears triggered.
    if (!IsFaceCurrent() && !triggered)
        return;
    qv::Ref<Goggles> goggles = Goggles::get_Instance();
    if (!qv::IsLive(goggles.get()) || !goggles->IsOn())
        return;
    qv::Ref<GameController> controller = GameController::get_Instance();
    qv::Ref<TouchReceiver> receiver = qv::IsLive(controller.get()) ? controller->get_CameraTouchReceiver() : nullptr;
    if (qv::IsLive(receiver.get()) && receiver->get_TouchCount() > 0)
        return;
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()) || !qv::IsLive(cameraTarget.get()))
        return;
    qv::Ref<TarvoEngine::Transform> t = camera->get_transform();
    // A share of the remaining way, not a fixed step: cameraSpeed 2 at dt 0.02 covers 4 percent
    // per frame, so the camera slows as it nears the target.
    const float k = cameraSpeed * dt;
    const Vector3 position = Vector3::Lerp(t->get_position(), cameraTarget->get_position(), k);
    const Vector3 direction = Vector3::Slerp(t->get_forward(), cameraTarget->get_forward(), k);
    t->set_position(position);
    t->LookAt(position + direction);
}

void PuzzleItemPortalShipWheel::UpdateAim(float dt)
{
    if (solved || state != 2)
        return;
    bool aligned = false;
    if (IsFaceCurrent() && qv::IsLive(alignStart.get()) && qv::IsLive(alignEnd.get()) &&
        qv::IsLive(aimReference.get()) && !aimTargets.IsNull())
    {
        const Vector3 from = aimReference->get_position();
        const Vector3 right = aimReference->get_right();
        for (int32_t i = 0; i < aimTargets->Length() && !aligned; ++i)
        {
            const qv::Ref<TarvoEngine::Transform>& target = aimTargets->Data()[i];
            if (!qv::IsLive(target.get()))
                continue;
            const Vector3 d = Vector3::Normalize(target->get_position() - from);
            // The dot product is the sideways part of the direction, 0 when the target lies
            // neither left nor right. With aimTolerance 0.99 its size must stay below 0.01, about
            // 0.6 degrees, so a larger aimTolerance is stricter.
            aligned = 1.0f - std::fabs(Vector3::Dot(d, right)) > aimTolerance;
        }
    }
    if (!aligned)
    {
        // Alignment has to be unbroken: one frame off target starts the count again.
        aimTimer = 0.0f;
        return;
    }
    aimTimer += dt;
    if (aimTimer > aimTime)
        triggered = true;
}

void PuzzleItemPortalShipWheel::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    DriftCamera(dt);
    // triggered stays set until the screen is white, so fadeStarted keeps the fade from being
    // requested every frame. UpdateAim runs later in Update, so the fade begins one frame after
    // the trigger.
    if (triggered && qv::IsLive(cameraTarget.get()) && !fadeStarted)
    {
        ScreenFader::EnsureInstance();
        ScreenFader::get_Instance()->FadeTo(
            qv::MakeDelegate<ScreenFader::Callback, &PuzzleItemPortalShipWheel::OnFadedWhite>(this), false,
            TarvoEngine::Color::get_white(), kFadeSeconds);
        // The steering is cleared and the handle let go, so the wheels only coast while the screen
        // turns white.
        steering = 0.0f;
        if (qv::IsLive(handle.get()))
            handle->ReleaseTouches();
        fadeStarted = true;
    }
    if (qv::IsLive(ship.get()) && qv::IsLive(wheelA.get()) && qv::IsLive(wheelB.get()) && qv::IsLive(handle.get()))
    {
        rockClock = Mathf::Repeat(rockClock + dt, 360.0f);
        // Starting from the rest pose makes the rocking depend on rockClock alone; turning the
        // previous pose further would pile the angles up.
        ship->set_localRotation(shipRest);
        ship->Rotate(rockAxisA, rockAmplitudeA * (2.0f * std::sin(rockClock * rockFrequencyA) - 1.0f));
        ship->Rotate(rockAxisB, rockAmplitudeB * (2.0f * std::sin(rockClock * rockFrequencyB) - 1.0f));
        // A damping above 1 has no real power: the wheels stop instead of turning NaN.
        const float keep = 1.0f - damping;
        // Damping works per second at any frame rate: 0.5 leaves half the velocity after one
        // second.
        wheelVelocity = keep < 0.0f ? 0.0f : wheelVelocity * std::pow(keep, dt);
        const float goal = triggered ? 0.0f : handle->GetNormalizedPosition();
        steering = Mathf::Lerp(steering, goal, steerResponse * dt);
        // Steering accelerates the wheels rather than setting their angle: steering 0.5 with
        // steerGain 40 at dt 0.02 adds 0.4 to the velocity, and a centred handle lets them coast
        // while damping slows them.
        wheelVelocity += steering * steerGain * dt;
        wheelAngle += wheelVelocity * dt;
        wheelA->set_localRotation(wheelARest);
        wheelA->Rotate(wheelAxis, wheelAngle);
        wheelB->set_localRotation(wheelBRest);
        wheelB->Rotate(wheelAxis, wheelAngle);
        // Laid over the rocking already applied this frame; the next frame's reset to shipRest
        // removes it.
        ship->Rotate(rockAxisB, steering * tiltAmount);
    }
    if (qv::IsLive(spinnerA.get()) && qv::IsLive(spinnerB.get()))
    {
        spinnerA->Rotate(spinAxis, spinSpeed * dt);
        spinnerB->Rotate(spinAxis * -1.0f, spinSpeed * dt);
    }
    UpdateAim(dt);
    volumeFade = Mathf::Lerp(volumeFade, soundOn ? 1.0f : 0.0f, soundFadeSpeed * dt);
    if (qv::IsLive(loopSource.get()))
        loopSource->set_volume(volumeFade);
    if (qv::IsLive(motionSource.get()))
    {
        // A fullVolumeSpeed of 0 or less means full volume and avoids a division by zero.
        // Otherwise a wheel speed of 15 with fullVolumeSpeed 60 gives 0.25, times the fade.
        const float speed = fullVolumeSpeed > 0.0f ? std::fabs(wheelVelocity) / fullVolumeSpeed : 1.0f;
        motionSource->set_volume(Mathf::Min(1.0f, speed) * volumeFade);
    }
}

// The wheels are stopped under the white screen, where the jump to zero is not seen. Clearing
// triggered lets the steering follow the handle again.
void PuzzleItemPortalShipWheel::OnFadedWhite()
{
    triggered = false;
    aimTimer = 0.0f;
    wheelVelocity = 0.0f;
    ScreenFader::EnsureInstance();
    ScreenFader::get_Instance()->FadeClear(
        qv::MakeDelegate<ScreenFader::Callback, &PuzzleItemPortalShipWheel::OnFadedClear>(this), false, kFadeSeconds);
}

// Solving waits until the fade back has finished, not merely until the aim has been held.
void PuzzleItemPortalShipWheel::OnFadedClear()
{
    Solve();
    if (qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance; qv::IsLive(touches.get()))
        touches->ReleaseInput();
}
} // namespace Game
