/*
 * Blurs a reduced copy of the camera image and mixes it back, with a blend that Update moves and
 * OnRenderImage hands to the shader. The switch setters end in Recompute, which derives the
 * enabled state. `wanted` is the goal, while `active` keeps the component running: a fade out
 * clears `wanted` first and `active` only when the blend has run down. Disabling resets the blend,
 * so the next enabling fades in from 0.
 */
#include "Game/Scripts/DepthBlurEffect.h"

#include "Game/Camera/ImageEffects/EffectSupport.h"
#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::DepthBlurEffect, "", "DepthBlurEffect")
{
    t.Method<&DepthBlurEffect::SetActive>("SetActive");
    t.Method<&DepthBlurEffect::FadeOut>("FadeOut");
    t.Method<&DepthBlurEffect::SetGogglesOff>("SetGogglesOff");
    t.Method<&DepthBlurEffect::SetAllowedByProfile>("SetAllowedByProfile");
    t.Method<&DepthBlurEffect::IsAllowedByProfile>("IsAllowedByProfile");
    t.Method<&DepthBlurEffect::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&DepthBlurEffect::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&DepthBlurEffect::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&DepthBlurEffect::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&DepthBlurEffect::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&DepthBlurEffect::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}

namespace Game
{
void DepthBlurEffect::SetActive(bool on)
{
    active = on;
    wanted = on;
    Recompute();
}

void DepthBlurEffect::FadeOut()
{
    // Only an enabled component gets the Update calls that run the fade, so `active` stays set
    // here until Update has finished it.
    if (get_enabled())
    {
        wanted = false;
        return;
    }
    wanted = false;
    active = false;
    Recompute();
}

void DepthBlurEffect::SetGogglesOff(bool off)
{
    gogglesOff = off;
    Recompute();
}

void DepthBlurEffect::SetAllowedByProfile(bool allowed)
{
    allowedByProfile = allowed;
    Recompute();
}

void DepthBlurEffect::SetFocusTargets(float distance, float size)
{
    valueATarget = distance;
    valueBTarget = size;
}

void DepthBlurEffect::Recompute()
{
    set_enabled(active && gogglesOff && allowedByProfile);
}

namespace L = GraphRuntimeLiterals;
using TarvoEngine::RenderTexture;

bool DepthBlurEffect::CheckResources()
{
    // OnRenderImage calls this too, so a shader assigned after Start still gets its material; once
    // made, the material is kept even if the shader field changes.
    if (shader != nullptr && material == nullptr)
    {
        material = TarvoEngine::Material::Create(shader);
        if (material != nullptr)
            material->set_hideFlags(static_cast<TarvoEngine::HideFlags>(52));
    }
    return material != nullptr;
}

void DepthBlurEffect::SetDepthMode(int32_t mode)
{
    if (qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>())
        camera->set_depthTextureMode(static_cast<TarvoEngine::DepthTextureMode>(mode));
}

void DepthBlurEffect::Awake()
{
    SetDepthMode(0);
}

void DepthBlurEffect::Start()
{
    CheckResources();
    // A screen under 4 pixels still gets 1 x 1 targets.
    const int32_t w = std::max(TarvoEngine::Screen::get_width() / 4, 1);
    const int32_t h = std::max(TarvoEngine::Screen::get_height() / 4, 1);
    smallTarget = RenderTexture::Create(w, h, 0);
    smallTarget->Create();
    blurTarget = RenderTexture::Create(w, h, 0);
    blurTarget->Create();
    Recompute();
    const int32_t platform = TarvoEngine::Application::get_platform();
    flipForPlatform = platform == 7 || platform == 2 || platform == 5;
}

void DepthBlurEffect::OnEnable()
{
    SetDepthMode(1);
    active = wanted;
}

void DepthBlurEffect::OnDisable()
{
    SetDepthMode(0);
    blend = 0.0f;
    // If the effect is suppressed while wanted, `active` stays true and lifting the suppression
    // enables it again; if suppressed in the middle of a fade out, `active` becomes false and it
    // stays off.
    active = wanted;
}

void DepthBlurEffect::Update()
{
    GameDebug::Assert(get_enabled() == (active && gogglesOff && allowedByProfile), L::DepthBlurEnabledState());
    const float dt = TarvoEngine::Time::get_deltaTime();
    // No fade time to divide by: the fade's end at once.
    const bool instant = !(fadeTime > 0.0f) || !std::isfinite(fadeTime);
    // A frame of 0.02 s with a fade time of 0.5 s moves the blend by 0.04, so a full fade takes
    // about 25 frames.
    const float step = instant ? 1.0f : dt / fadeTime;
    if (!wanted)
    {
        blend -= step;
        // An instant fade from 1 lands exactly on 0, which is not below 0, so `instant` is tested
        // as well.
        if (blend < 0.0f || instant)
        {
            blend = 0.0f;
            wanted = false;
            active = false;
            Recompute();
        }
    }
    else if (blend < 1.0f)
        blend += step;
    blend = std::clamp(blend, 0.0f, 1.0f);
    // At 0.02 s and speed 4 the values cover 0.08 of the remaining gap; the upper limit of 1 keeps
    // a long frame from overshooting the target.
    const float k = std::clamp(dt * followSpeed, 0.0f, 1.0f);
    const auto follow = [&](float& value, float target)
    {
        // A target that is not finite would stick: once added, the value could not return to a
        // finite number even after the target did.
        if (!std::isfinite(target))
        {
            WarnOnce(L::DepthBlurNonFiniteTarget(), m_WarnedNonFinite, this);
            return;
        }
        value += (target - value) * k;
    };
    follow(valueA, valueATarget);
    follow(valueB, valueBTarget);
}

void DepthBlurEffect::OnRenderImage(qv::Ref<RenderTexture> source, qv::Ref<RenderTexture> destination)
{
    using TarvoEngine::Graphics;
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->GetComponent<TarvoEngine::Camera>();
    if (!CheckResources() || camera == nullptr || smallTarget == nullptr || blurTarget == nullptr)
    {
        Graphics::Blit(source, destination);
        return;
    }
    Graphics::Blit(source, smallTarget, material, 2);
    Graphics::Blit(smallTarget, blurTarget, material, 3);
    material->SetFloat(L::DepthBlurValueAProperty(), valueA);
    material->SetFloat(L::DepthBlurValueBProperty(), valueB);
    material->SetFloat(L::DepthBlurNearProperty(), camera->get_nearClipPlane());
    material->SetFloat(L::DepthBlurFarProperty(), camera->get_farClipPlane());
    material->SetFloat(L::DepthBlurBlendProperty(), blend);
    material->SetTexture(L::DepthBlurTextureProperty(), blurTarget);
    int32_t pass = alternatePasses ? 1 : 0;
    // On a flagged platform, drawing straight to the screen with antialiasing shifts the final
    // pass by 4: pass 0 becomes 4 and pass 1 becomes 5.
    if (flipForPlatform && camera->get_targetTexture() == nullptr &&
        TarvoEngine::QualitySettings::get_antiAliasing() > 0)
        pass += 4;
    Graphics::Blit(source, destination, material, pass);
    // Both targets are filled again before they are read on the next call, so their contents need
    // not be kept.
    smallTarget->DiscardContents();
    blurTarget->DiscardContents();
}
} // namespace Game
