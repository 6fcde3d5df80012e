/*
 * Fades and animates a pointer through two factors that meet in one material write: fade, driven
 * by the on/off state, and envelope, driven by the animation. Awake stores the start pose and
 * leaves the component disabled, so Update waits until SetIndicatorActive enables it. Update then
 * moves fade, lets Animate advance phase and envelope, and writes the product last. Once faded
 * out, it disables itself until the next switch on.
 */
#include "Game/Scripts/FadingIndicator.h"

#include "Game/Core/GameController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE(Game::FadingIndicator, "", "FadingIndicator")
{
    t.Method<&FadingIndicator::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&FadingIndicator::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&FadingIndicator::SetIndicatorActive>("SetIndicatorActive");
}

namespace Game
{
namespace
{
// Up over the first tenth of the length, down over the last tenth, 1 between.
float Ramp(float p, float length)
{
    // Half way into a ramp gives 0.5: with length 0.5, r is 0.05, so p = 0.025 gives 0.025 / 0.05
    // and p = 0.475 gives 1 - 0.025 / 0.05.
    const float r = 0.1f * length;
    if (p < r)
        return p / r;
    if (p > 0.9f * length)
        return 1.0f - (p - 0.9f * length) / r;
    return 1.0f;
}
} // namespace

void FadingIndicator::Awake()
{
    targetRenderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    const bool present = qv::IsLive(targetRenderer.get());
    qv::Ref<System::String> message =
        System::String::Concat(GraphRuntimeLiterals::IndicatorNoRenderer(), get_gameObject()->get_name());
    GameDebug::Assert(present, message);
    if (!present)
    {
        GameDebug::Warn(message, get_gameObject());
        // Null from here on, so the plain renderer tests in the other methods are enough.
        targetRenderer = nullptr;
    }
    fade = 0.0f;
    // Writes a fade of 0 now, so the material does not keep its own value until the first Update.
    ApplyMaterialValue();
    set_enabled(false);
    if (targetRenderer)
        targetRenderer->set_enabled(false);
    qv::Ref<TarvoEngine::Transform> transform = get_transform();
    startPosition = transform->get_localPosition();
    startRotation = transform->get_localRotation();
}

void FadingIndicator::SetIndicatorActive(bool on)
{
    if (on == active)
        return;
    active = on;
    set_enabled(true);
    if (targetRenderer)
        targetRenderer->set_enabled(true);
}

void FadingIndicator::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A fadeTime of 0.4 and a dt of 0.02 give 0.05, so 20 frames for a full fade; a fadeTime of 0
    // or less completes it in one.
    const float step = fadeTime > 0.0f ? dt / fadeTime : 1.0f;
    if (active && GameController::get_IsGameRunning())
        fade = std::min(fade + step, 1.0f);
    else
    {
        // Also taken while active but before the game runs: fade rests at 0 and the component
        // stays enabled, ready to rise.
        fade -= step;
        if (fade <= 0.0f)
        {
            fade = 0.0f;
            if (!active)
            {
                // Animate and the material write below still run this frame, so the material ends
                // at 0.
                set_enabled(false);
                if (targetRenderer)
                    targetRenderer->set_enabled(false);
            }
        }
    }
    Animate(dt);
    ApplyMaterialValue();
}

void FadingIndicator::Animate(float dt)
{
    // Every rate below divides by the period, and the ramps by the length.
    if (!(period > 0.0f))
        return;
    qv::Ref<TarvoEngine::Transform> transform = get_transform();
    switch (mode)
    {
    case kSpin:
        phase += 360.0f / period * dt;
        transform->set_localRotation(startRotation * TarvoEngine::Quaternion::AngleAxis(phase, axis));
        break;
    case kSlide:
        if (distance == 0.0f)
            return;
        phase += distance / period * dt;
        if (phase > distance)
            phase = 0.0f;
        envelope = Ramp(phase, distance);
        transform->set_localPosition(startPosition + (transform->get_localRotation() * axis) * phase);
        break;
    case kPulse:
    {
        // Half a period each way: period 1 and dt 0.02 give 0.04, 25 frames down and 25 up. As
        // envelope starts at 1 with rising set, the first step only clamps and turns it downward.
        const float pulseStep = dt / (period * 0.5f);
        if (rising)
        {
            envelope += pulseStep;
            if (envelope >= 1.0f)
            {
                envelope = 1.0f;
                rising = false;
            }
        }
        else
        {
            envelope -= pulseStep;
            if (envelope <= 0.0f)
            {
                envelope = 0.0f;
                rising = true;
            }
        }
        break;
    }
    case kSwing:
        if (angle == 0.0f)
            return;
        phase += angle / period * dt;
        if (phase > angle)
            phase = 0.0f;
        envelope = Ramp(phase, angle);
        transform->set_localRotation(startRotation * TarvoEngine::Quaternion::AngleAxis(phase, axis));
        break;
    default:
        break;
    }
}

void FadingIndicator::ApplyMaterialValue()
{
    if (!targetRenderer)
        return;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials = targetRenderer->get_materials();
    const int32_t count = materials.IsNull() ? 0 : materials->Length();
    if (materialIndex < 0 || materialIndex >= count || !qv::IsLive(materials->Data()[materialIndex].get()))
    {
        // Scene data: said once, not every frame.
        if (!m_IndexReported)
        {
            m_IndexReported = true;
            GameDebug::Warn(
                System::String::Concat(GraphRuntimeLiterals::IndicatorNoMaterial(), get_gameObject()->get_name()),
                get_gameObject());
        }
        return;
    }
    materials->Data()[materialIndex]->SetFloat(GraphRuntimeLiterals::IndicatorFadeProperty(), fade * envelope);
}
} // namespace Game
