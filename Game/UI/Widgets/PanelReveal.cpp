/*
 * Drives the reveal as a small state held in two numbers: remainingDelay counts down to below
 * zero, then progress runs from 0 to 1. Restart resets both, measures the content and closes the
 * clip region; Update spends the real time since its last run on the delay or the opening, and
 * drops clipping at the end. Start and OnEnable both go through Restart, so a reveal begins again
 * each time the object is enabled during play.
 */
#include "Game/UI/Widgets/PanelReveal.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/AnimationPlayer.h"
#include "Game/Objects/GameDebug.h"
#include "Game/UI/WidgetMath.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PanelReveal, "", "PanelReveal")
{
    t.Method<&PanelReveal::Restart>("Restart");
    t.Method<&PanelReveal::SetDuration>("SetDuration");
    t.Method<&PanelReveal::SetDelay>("SetDelay");
    t.Method<&PanelReveal::SetEdge>("SetEdge");
    t.Method<&PanelReveal::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&PanelReveal::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&PanelReveal::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PanelReveal::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

void PanelReveal::Awake()
{
    // Without this seed the first Update would count all the time since startup as one step and
    // finish the reveal at once.
    lastRealTime = TarvoEngine::Time::get_realtimeSinceStartup();
}

void PanelReveal::OnEnable()
{
    if (TarvoEngine::Application::get_isPlaying())
        Restart();
}

void PanelReveal::Start()
{
    if (!qv::IsLive(panel.get()))
        panel = get_gameObject()->GetComponent<WidgetPanel>();
    if (!qv::IsLive(content.get()))
        content = get_gameObject()->GetComponent<Widget>();
    // Repeated even if OnEnable has restarted already: panel or content may have been unset then,
    // and Restart would have left the region alone.
    Restart();
}

// Measured at Restart only, so content that changes size during a reveal keeps the old height
// until the next one.
void PanelReveal::ComputeContentRect()
{
    contentRect = WidgetMath::LocalWidgetRect(content);
}

void PanelReveal::Restart()
{
    remainingDelay = delay;
    progress = 0.0f;
    if (!animatedObjects.IsNull())
        for (int32_t i = 0; i < animatedObjects->Length(); ++i)
        {
            qv::Ref<TarvoEngine::GameObject> go = animatedObjects->Data()[i];
            if (!qv::IsLive(go.get()))
                continue;
            qv::Ref<qv::Array<qv::Ref<TarvoEngine::Component>>> widgets =
                go->GetComponentsInChildren(TarvoEngine::TypeObjectOf<Widget>(), true);
            for (int32_t k = 0; !widgets.IsNull() && k < widgets->Length(); ++k)
                if (qv::Ref<Widget> w = qv::As<Widget>(widgets->Data()[k]); qv::IsLive(w.get()))
                    w->set_Alpha(0.0f);
        }
    // The delay and the animations still run without a panel or content; only the clipping is
    // skipped.
    if (!qv::IsLive(panel.get()) || !qv::IsLive(content.get()))
        return;
    ComputeContentRect();
    panel->SetClipMode(kSoftClipping);
    const Vector4 region = panel->GetClipRegion();
    panel->SetClipRegion(Vector4{region.x, contentRect.m_Height * 0.5f + edge, region.z, edge});
    panel->SetClipSoftness(Vector2{1.0f, edge});
}

// Plays the Animation on each listed object itself, not on its children. Nothing in this class
// raises the alpha that Restart set to 0, so showing the widgets is left to these animations.
void PanelReveal::StartAnimations()
{
    if (animatedObjects.IsNull())
        return;
    for (int32_t i = 0; i < animatedObjects->Length(); ++i)
    {
        qv::Ref<TarvoEngine::GameObject> go = animatedObjects->Data()[i];
        if (!qv::IsLive(go.get()))
            continue;
        qv::Ref<TarvoEngine::Animation> animation = go->GetComponent<TarvoEngine::Animation>();
        if (qv::IsLive(animation.get()))
            AnimationPlayer::PlayOn(animation, PlayDirection::Forward);
    }
}

void PanelReveal::Update()
{
    if (!TarvoEngine::Application::get_isPlaying())
        return;
    const float now = TarvoEngine::Time::get_realtimeSinceStartup();
    const float dt = now - lastRealTime;
    // Kept current even after the reveal has ended, so a later Restart does not begin with a huge
    // step.
    lastRealTime = now;
    if (progress >= 1.0f)
        return;
    if (remainingDelay >= 0.0f)
    {
        remainingDelay -= dt;
        if (remainingDelay < 0.0f)
            StartAnimations();
    }
    if (remainingDelay < 0.0f)
    {
        // The frame that ends the delay already opens by its whole dt: 0.1 s at a duration of 0.5
        // adds 0.2.
        if (std::isfinite(duration) && duration > 0.0f)
            progress = TarvoEngine::Mathf::Clamp(progress + dt / duration, 0.0f, 1.0f);
        else
        {
            if (!warnedDuration)
                GameDebug::AssertAndWarnNaming(this, Names::kPanelRevealBadDuration);
            warnedDuration = true;
            progress = 1.0f;
        }
        const float H = contentRect.m_Height;
        if (qv::IsLive(panel.get()) && std::isfinite(progress) && H > 0.0f)
        {
            const Vector2 softness = panel->GetClipSoftness();
            const Vector4 region = panel->GetClipRegion();
            // The top edge stays at H / 2 + softness.y while the bottom moves down. With H 200 and
            // softness 50, progress 0.5 gives height 175 and centre 62.5, so 150 to -25; progress
            // 1 gives 150 to -150, the content plus a soft margin at both ends.
            const float height = softness.y + TarvoEngine::Mathf::Lerp(0.0f, H + softness.y, progress);
            panel->SetClipRegion(Vector4{region.x, H * 0.5f - height * 0.5f + softness.y, region.z, height});
        }
    }
    if (progress >= 1.0f && qv::IsLive(panel.get()))
        panel->SetClipMode(kNoClipping);
}
} // namespace Game
