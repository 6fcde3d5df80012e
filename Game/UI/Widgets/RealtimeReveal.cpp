/*
 * Drives two eases from differences between successive readings of the real-time clock, both
 * through the shared Advance, which turns elapsed seconds into a progress from 0 to 1. Each
 * component keeps lastTime and progress between frames: its Update measures the time since the
 * last reading, advances, and writes a position or a clip width. The title also passes its time
 * scale down to the followers at Start, and repeats its last reveal step when the language changes
 * after the reveal has finished.
 */
#include "Game/UI/Widgets/RealtimeReveal.h"

#include "Game/Objects/AnimationPlayer.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::RealtimeFollower, "", "RealtimeFollower")
{
    t.Method<&RealtimeFollower::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&RealtimeFollower::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&RealtimeFollower::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&RealtimeFollower::SetTimeScale>("SetTimeScale");
}
QV_DEFINE_TYPE(Game::ClipRevealTitle, "", "ClipRevealTitle")
{
    t.Method<&ClipRevealTitle::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ClipRevealTitle::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&ClipRevealTitle::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&ClipRevealTitle::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&ClipRevealTitle::OnLanguageChanged>("OnLanguageChanged", qv::kMethodAttrPrivate);
    t.Method<&ClipRevealTitle::ApplyTimeScale>("ApplyTimeScale");
    t.Method<&ClipRevealTitle::MeasureLabel>("MeasureLabel");
}

namespace Game
{
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

namespace
{
float RealNow()
{
    return TarvoEngine::Time::get_realtimeSinceStartup();
}

// The progress after `elapsed` seconds of real time; a step that is no finite number of 0 or more
// completes at once.
float Advance(float progress, float elapsed, float timeScale, float duration)
{
    // With elapsed 0.1, scale 2 and duration 0.5 the step is 0.1, so progress 0.2 becomes 0.3; at
    // that scale the ease takes one real second.
    const float step = elapsed / timeScale / duration;
    // A positive time over 0 gives infinity and 0 over 0 gives NaN, so the finite test catches
    // both; a single negative divisor gives a negative step.
    if (!std::isfinite(step) || step < 0.0f)
        return 1.0f;
    return TarvoEngine::Mathf::Clamp(progress + step, 0.0f, 1.0f);
}
} // namespace

void RealtimeFollower::OnEnable()
{
    // Read again here so that time spent disabled does not count as elapsed in the next Update.
    lastTime = RealNow();
    // Start is what looks the anchor up, so an enabling before it finds one only if the field was
    // already set.
    if (qv::IsLive(anchor.get()))
        anchor->Refresh();
    progress = 0.0f;
}

void RealtimeFollower::Start()
{
    anchor = get_gameObject()->GetComponent<WidgetAnchor>();
    if (qv::IsLive(anchor.get()))
    {
        anchor->set_enabled(false);
        anchor->Refresh();
    }
    progress = 0.0f;
}

void RealtimeFollower::Update()
{
    const float now = RealNow();
    // Progress and clock move on before the target is checked, so a target assigned late is
    // approached with the progress reached by then.
    progress = Advance(progress, now - lastTime, timeScale, duration);
    lastTime = now;
    if (!qv::IsLive(target.get()))
        return;
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    const Vector3 goal = target->get_transform()->get_position();
    // The lerp starts from the current position, not a remembered one, so the steps compound:
    // progress 0.1, 0.2 and 0.3 leave 0.9, 0.72 and 0.504 of the distance to a still target. At 1
    // the object lands on the target and keeps following it.
    own->set_position(Vector3::Lerp(own->get_position(), goal, progress));
}

void ClipRevealTitle::Start()
{
    lastTime = RealNow();
    // The state speeds are set before the animation is played, so it starts at the scaled rate.
    ApplyTimeScale();
    qv::Ref<TarvoEngine::Animation> animation = get_gameObject()->GetComponent<TarvoEngine::Animation>();
    if (qv::IsLive(animation.get()))
        AnimationPlayer::PlayOn(animation, nullptr, PlayDirection::Forward, InactiveTargetRule::SkipIfInactive,
                                DeactivateRule::Never);
    // Rewound here and not in OnEnable, so enabling the title again does not replay the reveal.
    progress = 0.0f;
    if (qv::IsLive(panel.get()))
    {
        const Vector4 region = panel->GetClipRegion();
        panel->SetClipRegion(Vector4{region.x, region.y, 1.0f, region.w});
    }
}

void ClipRevealTitle::OnEnable()
{
    // Localised before measuring, so that labelRect belongs to the text of the current language.
    Localize();
    MeasureLabel();
    if (onLanguageChanged.IsNull())
        onLanguageChanged = qv::MakeDelegate<LanguageManagerHandler, &ClipRevealTitle::OnLanguageChanged>(this);
    // Subscribed once however often it is enabled, so that one OnDisable always ends it.
    LanguageManager::remove_LanguageChanged(onLanguageChanged);
    LanguageManager::add_LanguageChanged(onLanguageChanged);
}

void ClipRevealTitle::OnDisable()
{
    if (!onLanguageChanged.IsNull())
        LanguageManager::remove_LanguageChanged(onLanguageChanged);
}

void ClipRevealTitle::Localize()
{
    if (!qv::IsLive(label.get()))
        return;
    qv::Ref<LocalizeComponent> localize = label->get_gameObject()->GetComponent<LocalizeComponent>();
    if (qv::IsLive(localize.get()))
        localize->Localize();
}

void ClipRevealTitle::OnLanguageChanged()
{
    Localize();
    MeasureLabel();
    // A reveal still running picks up the new labelRect in its next Update; only a finished one
    // needs the extra step.
    if (progress == 1.0f)
    {
        // Lets RevealStep past its early return. Progress stays clamped at 1, so the step writes
        // the full new width.
        forceStep = true;
        RevealStep();
        forceStep = false;
    }
}

void ClipRevealTitle::ApplyTimeScale()
{
    qv::Ref<qv::Array<qv::Ref<RealtimeFollower>>> followers =
        get_gameObject()->GetComponentsInChildren<RealtimeFollower>(true);
    for (int32_t i = 0; !followers.IsNull() && i < followers->Length(); ++i)
        if (qv::IsLive(followers->Data()[i].get()))
            followers->Data()[i]->SetTimeScale(timeScale);
    // The followers divide their step by the scale; the animation slows alike.
    const float speed = 1.0f / timeScale;
    qv::Ref<TarvoEngine::Animation> animation = get_gameObject()->GetComponent<TarvoEngine::Animation>();
    // A scale of 2 gives speed 0.5. A scale of 0 gives infinity and a negative one a negative
    // speed; the followers have taken the value by then, but the states are left alone.
    if (!qv::IsLive(animation.get()) || !std::isfinite(speed) || speed <= 0.0f)
        return;
    for (int32_t i = 0; i < animation->GetStateCount(); ++i)
        if (qv::Ref<TarvoEngine::AnimationState> state = animation->GetStateAtIndex(i); !state.IsNull())
            state->set_speed(speed);
}

void ClipRevealTitle::MeasureLabel()
{
    // Without a live label, labelRect keeps its last measurement.
    if (qv::IsLive(label.get()))
        labelRect = WidgetMath::LocalWidgetRect(label);
}

void ClipRevealTitle::Update()
{
    RevealStep();
}

void ClipRevealTitle::RevealStep()
{
    const float now = RealNow();
    const float elapsed = now - lastTime;
    // Stored before the early return, so that the clock stays current after the reveal has
    // finished.
    lastTime = now;
    if (progress >= 1.0f && !forceStep)
        return;
    progress = Advance(progress, elapsed, timeScale, duration);
    if (!qv::IsLive(panel.get()))
        return;
    const Vector4 region = panel->GetClipRegion();
    const float softness = panel->GetClipSoftness().x;
    // The full width adds the softness on both sides of the label: width 200 with softness 10
    // opens to 220, and stands at 110 when progress is 0.5.
    const float width = TarvoEngine::Mathf::Lerp(0.0f, labelRect.m_Width + 2.0f * softness, progress);
    panel->SetClipRegion(Vector4{region.x, region.y, width, region.w});
}
} // namespace Game
